// The platform's string functions (ZOZString), tokens (ZOZToken), Base64
// (ZOZBase64), 8-bit lower-casing (ZOZAnsiString) and UTF-16 buffers (ZOZMem).
// Positions count characters from 1; 0 means "not found".
#pragma once

#include <bitset>
#include <functional>

#include "sys/system/Types.h"
#include "sys/system/Variant.h"

class TStrings;
class TStream;
template <class T>
struct IPmList;
struct IPmListString;
template <class T>
struct IPmHashSet;

enum TNRLSROption : unsigned { srWord = 1, srCase = 2, srAll = 4 };
using TNRLSROptions = unsigned;  // a set of TNRLSROption bits

// A set of 8-bit characters.
using TPmCharPattern = std::bitset<256>;

class ZOZString {
 public:
  ZOZString() = delete;

  // --- Passed on to the run-time library ---
  static String CurrToStr(Currency value);
  // Raises EConvertError for text that is no number.
  static Currency StrToCurr(const String& s);
  static Currency StrToCurrDef(const String& s, Currency def);
  static String IntToStr(Integer value);
  static String IntToStr(Int64 value);
  static Integer StrToInt(const String& s);
  static Int64 StrToInt64(const String& s);
  static Integer StrToIntDef(const String& s, Integer def);
  static Int64 StrToInt64Def(const String& s, Int64 def);
  static bool TryStrToInt(const String& s, Integer& value);
  static bool StrToBool(const String& s);
  static String VarToStr(const Variant& v);
  static String DupeString(const String& text, Integer count);
  static String AnsiUpperCase(const String& s);
  static String AnsiLowerCase(const String& s);
  static Integer Pos(const String& subStr, const String& str);
  static Integer PosEx(const String& subStr, const String& s, Integer offset);
  static String StringOfChar(Char ch, Integer count);
  static Integer StrLen(const char* str);
  static Integer StrLen(const Char* str);
  static void SetLength(String& s, Integer newLength);
  static void SetLength(AnsiString& s, Integer newLength);
  static TBytes BytesOf(const String& s);
  static TBytes AnsiBytesOf(const AnsiString& s);

  // --- The platform's own ---
  static String LineBreak() { return u"\r\n"; }
  static String LineBreak(Integer count);
  // String-sort order (hyphen and apostrophe ordinary); -1, 0 or 1.
  static Integer CompareStrWithStringSort(const String& s1, const String& s2, bool useLocale);
  static Integer CompareTextWithStringSort(const String& s1, const String& s2, bool useLocale);
  // Ordinal when case-sensitive, else ignoring the case of A to Z.
  static bool Same(const String& text1, const String& text2, bool caseSensitive = false);
  static Integer DigitCount(const String& s);
  static Integer CapsLetterCount(const String& s);
  static Integer LowLetterCount(const String& s);
  static Integer SpecCharCount(const String& s);
  static Integer CharPos(const String& chars, const String& str);
  static Integer CharPosR(const String& chars, const String& str);
  static Integer CharPosInv(const String& chars, const String& str);
  static Integer CharPosInvR(const String& chars, const String& str);
  static Integer PosAtR(const String& subStr, const String& str);
  static Integer CharCount(Char ch, const String& str);
  static String Left(const String& text, Integer len);
  static String Right(const String& text, Integer len);
  static String Rest(const String& str, Integer pos);
  static String EnsureNoPrefix(const String& prefix, const String& text);
  static String EnsureNoSuffix(const String& suffix, const String& text);
  // The prefix/suffix must be given in upper case (only A to Z of the text are raised).
  static String RemovePrefix(const String& prefix, const String& text);
  static String RemoveSufix(const String& sufix, const String& text);
  static String AddSuffix(const String& suffix, const String& text);
  static bool IsBlank(const String& str);
  static bool IsBlankEx(const String& str);
  static bool IsNumeric(const String& str);
  static bool IsInteger(const String& str);
  static bool IsHexString(const String& str);
  static bool IsWideHexString(const String& str);
  static String PadL(const String& str, Integer len, Char ch = u' ');
  static String PadR(const String& str, Integer len, Char ch = u' ');
  static String PadC(const String& str, Integer len, Char ch = u' ');
  static String Replicate(Char ch, Integer len);
  static String FillChar(const String& str, Integer index, Integer count, Char ch);
  static String Trim(const String& str, const String& chars);
  static String TrimL(const String& str, const String& chars);
  static String TrimR(const String& str, const String& chars);
  static String StripNonAlphaNumeric(const String& str);
  static String RemoveDuplicateCharacters(const String& str, const String& chars);
  static String UpperFirstCharacter(const String& text);
  static String SortChars(const String& s);
  static bool ValidateThruPattern(const String& text, const TPmCharPattern& pattern);
  static String Random(Integer len);
  static Integer ByteLength(const AnsiString& text);
  static Integer ByteLength(const String& text);
  static AnsiString AnsiStringOf(const TBytes& bytes);
  static AnsiString PmAnsiStringOf(const TBytes& bytes);
  static String UnicodeStringOf(const TBytes& bytes);
  static String StringOf(const TBytes& bytes);
  // Between apostrophes / double quotes, nothing doubled inside.
  static String QuotedStr(const String& value);
  static String DoubleQuotedStr(const String& value);
  static String QuotedStrIfNeed(const String& value);
  static String DeQuotedStr(const String& value);
  // The run-time library's QuotedStr (inner apostrophes doubled) when str holds one of chars.
  static String SysQuotedStrWhenContainsChars(const String& str, const String& chars);
  static String EncodeNotAsciiAsHex(const String& s, const String& hexPrefix);

  // Position of searchStr in str from firstSearchChar, counted from there (1 = at it).
  static Integer Search(const String& str, const String& searchStr, TNRLSROptions options,
                        Integer firstSearchChar = 1);
  static String SearchReplace(const String& str, const String& searchStr, const String& replaceStr,
                              TNRLSROptions options, Integer& count);
  static String SearchReplace(const String& str, const String& searchStr, const String& replaceStr,
                              TNRLSROptions options);

  static void Split(const String& text, const String& delimiter, TStrings* list);
  static String Join(TStrings* list, const String& delimiter);
  // A new list of the platform's collections (see iGenericsCollections).
  static IPtr<IPmListString> Split(const String& text, const String& delimiter);
  // As with TStrings; each item between apostrophes when addApostrophe.
  static String Join(const IPtr<IPmList<String>>& list, const String& delimiter, bool addApostrophe);
  // The set's items in its order, each through modifyValue when given, the delimiter
  // between every two of them.
  static String Join(const IPtr<IPmHashSet<String>>& set, const String& delimiter,
                     const std::function<String(const String&)>& modifyValue = nullptr);
  static String GetDelimitedSubstr(const String& str, const String& leftDelimiter, const String& rightDelimiter,
                                   bool allowOpenEnd = false);
  static String TrapStr(String& str, const String& separator);
  static String TrapStrTrim(String& str, const String& separator);
  static void TrapStrToStrings(const String& str, const String& separator, TStrings* list);
};

class ZOZToken {
 public:
  ZOZToken() = delete;
  // Collapses runs of separators; never yields an empty token unless str is used up.
  static String GetToken(String& str, const String& separators);
  // May yield empty tokens between adjacent separators unless ignoreBlank.
  static bool GetToken(String& str, const String& separators, String& token, bool ignoreBlank);
  static String GetTokenR(String& str, const String& separators);
  static void TokenToStrings(const String& str, Char separator, TStrings* list, bool ignoreBlank);
  static void TokenToStringsX(const String& str, const String& separators, TStrings* list, bool clear = true);
  static String TokenFromStrings(Char separator, TStrings* list);
  static String TokenFromStringsX(const String& separator, TStrings* list);
  // The tokens (separated by ";" or ",") sorted and counted: "a; b(3); c".
  static String CompactTokenedString(const String& str);
};

class ZOZBase64 {
 public:
  ZOZBase64() = delete;
  static String EncodeBase64(const TBytes& data);
  // The whole content from position 0; the position is kept.
  static String EncodeBase64(TStream* stream);
  // Lenient: characters outside the alphabet are skipped, a lone last character dropped.
  static TBytes DecodeBase64(const String& text);
};

class ZOZAnsiString {
 public:
  ZOZAnsiString() = delete;
  // A to Z become a to z; other bytes stay.
  static AnsiString LowerCase(const AnsiString& s);
};

// Buffers of UTF-16 characters; sizes are in characters.
class ZOZMem {
 public:
  ZOZMem() = delete;
  static Char* CharAllocMem(NativeUInt size);
  static void CharGetMem(Char*& p, NativeUInt length);
  static void CharReallocMem(Char*& p, NativeUInt length);
  static void CharFreeMem(Char*& p);
  static void CharFreeMem(Char*& p, NativeUInt length);
};
