/*
 * Writes and reads property lists on a stream: names as length-prefixed text without a tag, values
 * behind a one-byte tag. One declaration callback serves both directions. WriteProperties runs it
 * once, and each declared property that has data is written in turn; ReadProperties runs it again
 * for every name it meets, and the declaration whose name matches consumes the value. The reader
 * keeps the current name and a found flag between these calls. A zero byte closes a list, standing
 * where the next name length or value tag would be, so the reader peeks before each item.
 */
#include "sys/system/Filer.h"

#include <algorithm>

#include "sys/system/Format.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TFiler)
PM_CLASS_IMPL(TWriter)
PM_CLASS_IMPL(TReader)

namespace {

[[noreturn]] void InvalidValue() { throw EReadError(String(u"Invalid property value")); }

void StoreLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void TWriter::WriteValue(TFilerValue AValue) {
  const auto b = static_cast<uint8_t>(AValue);
  fStream->WriteBuffer(&b, 1);
}

// Text with all characters below 0x80 takes one byte each, behind a one-byte length up to 255 and
// a four-byte length beyond: "abc" is 6, 3, "abc". Any other text takes two bytes per character.
void TWriter::WriteString(const String& AValue) {
  const size_t n = AValue.size();
  uint8_t head[5];
  if (std::all_of(AValue.begin(), AValue.end(), [](Char c) { return c < 0x80; })) {
    std::string bytes(AValue.begin(), AValue.end());
    if (n <= 255) {
      head[0] = static_cast<uint8_t>(TFilerValue::String);
      head[1] = static_cast<uint8_t>(n);
      fStream->WriteBuffer(head, 2);
    } else {
      head[0] = static_cast<uint8_t>(TFilerValue::LString);
      StoreLE32(head + 1, static_cast<uint32_t>(n));
      fStream->WriteBuffer(head, 5);
    }
    fStream->WriteBuffer(bytes.data(), static_cast<Int64>(n));
    return;
  }
  head[0] = static_cast<uint8_t>(TFilerValue::WString);
  // The length counts characters, not bytes; ReadString doubles it.
  StoreLE32(head + 1, static_cast<uint32_t>(n));
  fStream->WriteBuffer(head, 5);
  std::string bytes(2 * n, '\0');
  for (size_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<char>(AValue[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(AValue[i] >> 8);
  }
  fStream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

void TWriter::WriteProperties(const TDefineProperties& ADefine) {
  ADefine(this);
  WriteListEnd();
}

void TWriter::DefineProperty(const String& AName, const TReaderProc&, const TWriterProc& AWriteData, bool AHasData) {
  if (!AHasData) return;
  // The name as a short string without a tag.
  const AnsiString name = StringToAnsi(AName);
  // An empty name would give a zero length, the same byte as the end-of-list tag, so a name needs
  // at least one character.
  const auto n = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
  fStream->WriteBuffer(&n, 1);
  fStream->WriteBuffer(name.data(), n);
  AWriteData(this);
}

uint8_t TReader::ReadByte() {
  uint8_t b;
  fStream->ReadBuffer(&b, 1);
  return b;
}

// Peeks by reading a byte and stepping back, so the stream must be able to seek.
uint8_t TReader::NextValue() {
  const uint8_t b = ReadByte();
  fStream->Seek(-1, soCurrent);
  return b;
}

void TReader::CheckValue(TFilerValue AValue) {
  if (ReadByte() != static_cast<uint8_t>(AValue)) InvalidValue();
}

Int64 TReader::ReadLength() {
  uint8_t b[4];
  fStream->ReadBuffer(b, 4);
  const auto n = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  // Refused here, a negative length never reaches an allocation; the wider result lets ReadString
  // double it without overflow.
  if (n < 0) InvalidValue();
  return n;
}

String TReader::ReadString() {
  const uint8_t tag = ReadByte();
  Int64 n;
  switch (static_cast<TFilerValue>(tag)) {
    case TFilerValue::String: n = ReadByte(); break;
    case TFilerValue::LString:
    case TFilerValue::UTF8String: n = ReadLength(); break;
    case TFilerValue::WString: n = 2 * ReadLength(); break;
    default: InvalidValue();
  }
  // A length beyond what is left is refused before anything is allocated for it.
  if (n > fStream->GetSize() - fStream->GetPosition()) throw EReadError();
  std::string bytes(static_cast<size_t>(n), '\0');
  fStream->ReadBuffer(bytes.data(), n);
  switch (static_cast<TFilerValue>(tag)) {
    case TFilerValue::UTF8String: return UTF8ToString(bytes);
    case TFilerValue::WString: {
      String s(static_cast<size_t>(n / 2), u'\0');
      for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<Char>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
      return s;
    }
    default: return AnsiToString(bytes);
  }
}

void TReader::ReadProperties(const TDefineProperties& ADefine) {
  while (!EndOfList()) {
    const uint8_t n = ReadByte();
    std::string name(n, '\0');
    fStream->ReadBuffer(name.data(), n);
    fPropName = AnsiToString(name);
    fPropFound = false;
    ADefine(this);
    // The value's extent is unknown without its reader, so an undeclared property cannot be
    // skipped.
    if (!fPropFound) throw EReadError(Format(u"Property %s does not exist", {fPropName}));
  }
  ReadListEnd();
}

void TReader::DefineProperty(const String& AName, const TReaderProc& AReadData, const TWriterProc&, bool) {
  // The callback declares all its properties for every name read, so the ones that do not match
  // must leave the stream untouched.
  if (fPropFound || !SameText(AName, fPropName)) return;
  fPropFound = true;
  AReadData(this);
}

void DefineStringsProperty(TFiler* AFiler, TStrings* AStrings) {
  AFiler->DefineProperty(
      u"Strings",
      [AStrings](TReader* r) {
        // The tag is checked before Clear, so a value of another kind leaves the lines as they
        // were.
        r->ReadListBegin();
        {
          TUpdateBracket updating(AStrings);
          AStrings->Clear();
          while (!r->EndOfList()) AStrings->Add(r->ReadString());
        }
        r->ReadListEnd();
      },
      [AStrings](TWriter* w) {
        // No count is stored. The lines "a" and "" become 1, 6 1 "a", 6 0, 0: an empty line still
        // has its tag, so it does not end the list.
        w->WriteListBegin();
        for (Integer i = 0; i < AStrings->Count(); ++i) w->WriteString(AStrings->Strings(i));
        w->WriteListEnd();
      },
      AStrings->Count() > 0);
}
