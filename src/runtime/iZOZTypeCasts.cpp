/*
 * Converts between the program's String and its 8-bit forms by wrapping characters, pointers and
 * counted buffers in views and passing them to the code-page and UTF-8 helpers.
 */
#include "runtime/iZOZTypeCasts.h"

#include <cstring>

#include "sys/system/Strings.h"

String ZOZTypeCast::AnsiCharToString(char c) { return AnsiToString(std::string_view(&c, 1)); }
String ZOZTypeCast::AnsiStringToString(const AnsiString& s) { return AnsiToString(s); }
String ZOZTypeCast::PAnsiCharToString(const char* p) { return p ? AnsiToString(p) : String(); }

String ZOZTypeCast::ShortStringToString(const ShortString& s) {
  // A full 255-byte value leaves no room for a terminator, so the length byte alone bounds the
  // view.
  return AnsiToString(std::string_view(s.Data, s.Length));
}

ShortString ZOZTypeCast::StringToShortString(const String& s) {
  AnsiString a = StringToAnsi(StringView(s).substr(0, 255));
  ShortString r;
  // The earlier cut counts characters, while this one counts bytes: whatever the conversion
  // yields, Length stays within Data and within what a Byte can hold.
  r.Length = static_cast<Byte>(std::min<size_t>(a.size(), 255));
  std::memcpy(r.Data, a.data(), r.Length);
  return r;
}

AnsiString ZOZTypeCast::StringToAnsiString(const String& s) { return StringToAnsi(s); }
AnsiString ZOZTypeCast::WideCharToAnsiString(Char c) { return StringToAnsi(StringView(&c, 1)); }
AnsiString ZOZTypeCast::PWideCharToAnsiString(const Char* p) { return p ? StringToAnsi(p) : AnsiString(); }
TPmAnsiString ZOZTypeCast::StringToPmAnsiString(const String& s) { return StringToAnsi(s); }
TPmAnsiString ZOZTypeCast::WideCharToPmAnsiString(Char c) { return WideCharToAnsiString(c); }
TPmAnsiString ZOZTypeCast::PWideCharToPmAnsiString(const Char* p) { return PWideCharToAnsiString(p); }
UTF8String ZOZTypeCast::StringToUTF8String(const String& s) { return StringToUTF8(s); }
String ZOZTypeCast::UTF8StringToString(const UTF8String& s) { return UTF8ToString(s); }
