/*
 * Keeps a text as encoded bytes in a memory stream: strings are converted on the way in and out by
 * the encoding chosen at construction, while position, size and counts stay in bytes.
 */
#include "sys/system/StringStream.h"

#include <algorithm>

#include "sys/system/Encoding.h"

PM_CLASS_IMPL(TStringStream)

TStringStream::TStringStream() : TStringStream(String()) {}

TStringStream::TStringStream(const String& s, TEncoding* encoding, bool ownsEncoding)
    : TBytesStream((encoding ? encoding : TEncoding::Default())->GetBytes(s)),
      fEncoding(encoding ? encoding : TEncoding::Default()),
      fOwnsEncoding(encoding && ownsEncoding) {}

TStringStream::TStringStream(const TBytes& bytes)
    : TBytesStream(bytes), fEncoding(TEncoding::Default()), fOwnsEncoding(false) {}

TStringStream::~TStringStream() {
  // A shared standard encoding survives even when ownership was requested.
  if (fOwnsEncoding && !TEncoding::IsStandardEncoding(fEncoding)) {
    try {
      FreeObj(fEncoding);
    } catch (...) {
    }
  }
}

String TStringStream::DataString() const {
  return fEncoding->GetString(static_cast<const Byte*>(Memory()), static_cast<size_t>(fSize));
}

String TStringStream::ReadString(Integer count) {
  // Capped at the bytes left: with size 10 and position 8, a count of 5 reads 2; a position past
  // the end gives an empty string.
  Int64 n = std::min<Int64>(std::max<Integer>(count, 0), fSize - fPosition);
  if (n <= 0) return String();
  String r = fEncoding->GetString(static_cast<const Byte*>(Memory()) + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return r;
}

void TStringStream::WriteString(const String& s) {
  TBytes b = fEncoding->GetBytes(s);
  if (!b.empty()) WriteBuffer(b);
}
