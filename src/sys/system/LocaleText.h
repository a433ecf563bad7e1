// Text operations by the locale this machine stands in for (Czech by default, see
// SystemLocaleName): case mapping, collation and Unicode normalisation.
#pragma once

#include <string>
#include <string_view>

#include "sys/system/Types.h"

// Character by character (the length stays), by Unicode's simple case mapping.
String AnsiUpperCase(const String& s);
String AnsiLowerCase(const String& s);

// Word sort: hyphen and apostrophe weigh only when the texts are otherwise equal.
// Results are <0, 0, >0.
Integer AnsiCompareStr(const String& a, const String& b);
Integer AnsiCompareText(const String& a, const String& b);
bool AnsiSameStr(const String& a, const String& b);
bool AnsiSameText(const String& a, const String& b);
bool AnsiStartsText(const String& sub, const String& s);
bool AnsiEndsText(const String& sub, const String& s);

// String sort: hyphen and apostrophe are ordinary characters. In the user's locale
// when useLocale, else in the invariant one. Returns -1, 0 or 1.
Integer CompareStringSort(const String& a, const String& b, bool ignoreCase, bool useLocale);
// The collation key of CompareStringSort: keys compared by their bytes order as the texts
// do, so a sort of many texts collates each one once.
std::string StringSortKey(const String& s, bool ignoreCase, bool useLocale);
// The same key appended to `out`: a sort of many texts keeps all keys in one buffer.
void AppendStringSortKey(std::u16string_view s, bool ignoreCase, bool useLocale, std::string& out);

enum class TNormalizationForm { NFC, NFD, NFKC, NFKD };
// Raises EConvertError when the text cannot be normalised (unpaired surrogates are
// carried over as they are by the normaliser, so this is rare).
String NormalizeText(const String& s, TNormalizationForm form);

// Unicode general categories of one UTF-16 code unit.
bool IsUpperLetter(Char c);
bool IsLowerLetter(Char c);
bool IsNonSpacingMark(Char c);
bool IsDecimalDigit(Char c);

// Frees the calling thread's collators and converters (a thread that compared or
// converted texts calls it as it ends).
void ReleaseThreadTextServices();
// Frees the calling thread's collators and every cache of the text services (ICU's
// included). Run once at the end, when no other thread uses them.
void FinalizeTextServices();
