// A memory stream over the bytes of a text in one encoding.
#pragma once

#include "sys/system/Streams.h"

class TEncoding;

class TStringStream : public TBytesStream {
  PM_CLASS(TStringStream, TBytesStream)
 public:
  // The shared code-page-1250 encoding unless one is given; with ownsEncoding the
  // stream frees a non-shared encoding it was given.
  TStringStream();
  explicit TStringStream(const String& s, TEncoding* encoding = nullptr, bool ownsEncoding = false);
  explicit TStringStream(const TBytes& bytes);
  ~TStringStream() override;

  // The whole content decoded.
  String DataString() const;
  // Decodes up to count bytes from the position on and moves past them.
  String ReadString(Integer count);
  // Writes the text's bytes at the position.
  void WriteString(const String& s);
  TEncoding* Encoding() const { return fEncoding; }

 private:
  TEncoding* fEncoding;
  bool fOwnsEncoding;
};
