// Text encodings: UTF-16 text to bytes of a code page and back.
//
// Code pages other than the Unicode forms go through ICU's converters. A character
// the target page lacks gets the closest character the page has (its base letter,
// a few letters with stroke), else "?"; bytes that do not decode become U+FFFD.
// The standard instances are shared and never freed by their users (FreeObj on
// them does nothing).
#pragma once

#include <string_view>

#include "sys/system/Exceptions.h"

// The code page of 8-bit texts that carry none of their own: 1250 unless changed
// (the platform sets it to 1250 at start). AnsiString texts are always 1250.
Integer DefaultSystemCodePage();
void SetDefaultSystemCodePage(Integer codePage);

// Drops the cached data of the code pages and closes every thread's converters (they
// are made again on use). Run when no other thread converts.
void ReleaseEncodingCaches();
// Closes the calling thread's converters (a thread that converted calls it as it ends).
void ReleaseThreadConverters();

class TEncoding : public TObject {
  PM_CLASS(TEncoding, TObject)
 public:
  TBytes GetBytes(std::u16string_view s) const;
  String GetString(const TBytes& bytes) const;
  // A part of the bytes; raises EArgumentOutOfRangeException when it lies outside.
  String GetString(const TBytes& bytes, Integer index, Integer count) const;
  String GetString(const void* bytes, size_t count) const;
  Integer GetByteCount(std::u16string_view s) const;
  Integer GetCharCount(const TBytes& bytes) const;

  virtual Integer GetMaxByteCount(Integer charCount) const = 0;
  virtual Integer GetMaxCharCount(Integer byteCount) const = 0;
  // The byte-order mark, empty when the encoding has none.
  virtual TBytes GetPreamble() const { return {}; }
  virtual Integer CodePage() const = 0;
  virtual String EncodingName() const;
  virtual bool IsSingleByte() const { return false; }
  // A new instance of the same encoding, owned by the caller.
  virtual TEncoding* Clone() const = 0;

  void Destroy() override;

  // Shared instances.
  static TEncoding* ASCII();
  static TEncoding* UTF8();
  static TEncoding* Unicode();
  static TEncoding* BigEndianUnicode();
  static TEncoding* ANSI();     // code page 1250, the platform's 8-bit default
  static TEncoding* Default();  // the same as ANSI
  static bool IsStandardEncoding(const TEncoding* e);
  static void FreeEncoding(TEncoding* e);

  // A new encoding owned by the caller; raises EEncodingError for an unknown page/name.
  static TEncoding* GetEncoding(Integer codePage);
  static TEncoding* GetEncoding(const String& name);
  // The ICU converter name behind a code page, empty when there is none.
  static std::string ConverterName(Integer codePage);

  static TBytes Convert(const TEncoding* source, const TEncoding* destination, const TBytes& bytes);
  // Recognises a byte-order mark: when encoding is null it is set to the shared
  // encoding of the mark (Default when there is none) and the mark's length is
  // returned; when encoding is given, the length of its preamble when the bytes
  // start with it, else 0.
  static Integer GetBufferEncoding(const TBytes& bytes, TEncoding*& encoding, TEncoding* defaultEncoding = nullptr);

 protected:
  virtual TBytes DoGetBytes(std::u16string_view s) const = 0;
  virtual String DoGetString(const Byte* bytes, size_t count) const = 0;

 private:
  bool fStandard = false;
  friend struct TEncodingAccess;
};

// A code page served by an ICU converter (single- or multi-byte). Each thread keeps its
// own converter per page; single-byte pages convert through tables made once, and ASCII
// runs of pages that keep them as they are need no converter.
class TMBCSEncoding : public TEncoding {
  PM_CLASS(TMBCSEncoding, TEncoding)
 public:
  // Raises EEncodingError when the code page has no converter.
  explicit TMBCSEncoding(Integer codePage);
  TMBCSEncoding(Integer codePage, const std::string& converterName);
  Integer GetMaxByteCount(Integer charCount) const override;
  Integer GetMaxCharCount(Integer byteCount) const override { return byteCount + 1; }
  Integer CodePage() const override { return fCodePage; }
  String EncodingName() const override;
  bool IsSingleByte() const override { return fMaxCharSize == 1; }
  TEncoding* Clone() const override;

 protected:
  TBytes DoGetBytes(std::u16string_view s) const override;
  String DoGetString(const Byte* bytes, size_t count) const override;

 private:
  Integer fCodePage;
  std::string fConverter;
  Integer fMaxCharSize = 1;
};

class TUTF8Encoding : public TEncoding {
  PM_CLASS(TUTF8Encoding, TEncoding)
 public:
  Integer GetMaxByteCount(Integer charCount) const override { return (charCount + 1) * 3; }
  Integer GetMaxCharCount(Integer byteCount) const override { return byteCount + 1; }
  TBytes GetPreamble() const override { return {0xEF, 0xBB, 0xBF}; }
  Integer CodePage() const override { return 65001; }
  TEncoding* Clone() const override;

 protected:
  TBytes DoGetBytes(std::u16string_view s) const override;
  String DoGetString(const Byte* bytes, size_t count) const override;
};

// UTF-16 little-endian.
class TUnicodeEncoding : public TEncoding {
  PM_CLASS(TUnicodeEncoding, TEncoding)
 public:
  Integer GetMaxByteCount(Integer charCount) const override { return (charCount + 1) * 2; }
  Integer GetMaxCharCount(Integer byteCount) const override { return byteCount / 2 + byteCount % 2 + 1; }
  TBytes GetPreamble() const override { return {0xFF, 0xFE}; }
  Integer CodePage() const override { return 1200; }
  TEncoding* Clone() const override;

 protected:
  TBytes DoGetBytes(std::u16string_view s) const override;
  String DoGetString(const Byte* bytes, size_t count) const override;
};

class TBigEndianUnicodeEncoding : public TUnicodeEncoding {
  PM_CLASS(TBigEndianUnicodeEncoding, TUnicodeEncoding)
 public:
  TBytes GetPreamble() const override { return {0xFE, 0xFF}; }
  Integer CodePage() const override { return 1201; }
  TEncoding* Clone() const override;

 protected:
  TBytes DoGetBytes(std::u16string_view s) const override;
  String DoGetString(const Byte* bytes, size_t count) const override;
};
