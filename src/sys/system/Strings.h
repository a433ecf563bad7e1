// The run-time library's core string functions over UTF-16 strings.
// Positions are 1-based where the classic function is; 0 means "not found".
#pragma once

#include <string_view>

#include "sys/system/Types.h"

using StringView = std::u16string_view;

// --- Encoding between UTF-16 and UTF-8 (invalid sequences become U+FFFD) ---
String UTF8ToString(std::string_view s);
UTF8String StringToUTF8(StringView s);
// Literal convenience for tests and messages written in UTF-8 source.
inline String S(const char* utf8) { return UTF8ToString(utf8); }

// --- Length and slicing ---
inline Integer Length(const String& s) { return static_cast<Integer>(s.size()); }
// Copy(s, index, count): index 1-based; out-of-range parts are clamped, never raise.
String Copy(const String& s, Integer index, Integer count = 0x7FFFFFFF);
// Pos of sub in s from offset (1-based); 0 when not found or sub is empty.
Integer Pos(const String& sub, const String& s, Integer offset = 1);
Integer PosEx(const String& sub, const String& s, Integer offset = 1);
// Delete/Insert modify the string in place, clamping like the classic procedures.
void Delete(String& s, Integer index, Integer count);
void Insert(const String& sub, String& s, Integer index);
String StringOfChar(Char c, Integer count);
String DupeString(const String& s, Integer count);

// --- Case (ASCII only, as UpperCase/LowerCase/SameText/CompareText are) ---
String UpperCase(const String& s);
String LowerCase(const String& s);
Char UpCase(Char c);
Integer CompareStr(const String& a, const String& b);    // ordinal, <0 / 0 / >0
Integer CompareText(const String& a, const String& b);   // ASCII case-insensitive
bool SameStr(const String& a, const String& b);
bool SameText(const String& a, const String& b);

// --- Trimming (characters <= U+0020) ---
String Trim(const String& s);
String TrimLeft(const String& s);
String TrimRight(const String& s);

// --- Quoting and replacing ---
String QuotedStr(const String& s, Char quote = u'\'');
String AnsiQuotedStr(const String& s, Char quote);
enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
String StringReplace(const String& s, const String& oldPattern, const String& newPattern,
                     unsigned flags);
bool StartsStr(const String& sub, const String& s);
bool EndsStr(const String& sub, const String& s);
bool StartsText(const String& sub, const String& s);
bool EndsText(const String& sub, const String& s);

// --- Integers ---
String IntToStr(Int64 v);
String UIntToStr(UInt64 v);
String IntToHex(Int64 v, Integer digits);
String IntToHex(UInt64 v, Integer digits);
String IntToHex(Integer v, Integer digits = 8);
// Decimal, or hexadecimal after "$", "0x", "0X", "x" or "X"; optional sign and
// leading blanks. StrToInt raises EConvertError "'%s' is not a valid integer value".
Integer StrToInt(const String& s);
Int64 StrToInt64(const String& s);
Integer StrToIntDef(const String& s, Integer def);
Int64 StrToInt64Def(const String& s, Int64 def);
bool TryStrToInt(const String& s, Integer& out);
bool TryStrToInt64(const String& s, Int64& out);
bool TryStrToUInt64(const String& s, UInt64& out);
// Boolean texts: "True"/"False" by default, "-1"/"0" when useBoolStrs is false.
String BoolToStr(bool b, bool useBoolStrs = false);
bool TryStrToBool(const String& s, bool& out);
bool StrToBool(const String& s);

// Characters
inline bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
inline bool IsAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Narrow a UTF-16 text known to be ASCII (identifiers, numbers); other code units become '?'.
std::string ToAscii(StringView s);
// Widen ASCII / Latin-1 bytes code unit by code unit.
String FromAscii(std::string_view s);

// --- The "ANSI" code page (1250), the default of every 8-bit text of the platform ---
// Through the shared encoding of the page: characters it lacks get their closest
// form (base letter) or "?".
String AnsiToString(std::string_view bytes);
AnsiString StringToAnsi(StringView s);
