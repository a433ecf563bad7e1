/*
 * Compares, sorts, case-maps and normalises text with ICU. Comparisons by language rules use one
 * of four collators kept per thread, opened on first use and chosen by locale and case handling.
 * AnsiCompareStr and AnsiCompareText go through WordSort, which first compares without hyphens and
 * apostrophes; CompareStringSort and the sort keys use the collator directly, so the two orders
 * can differ. A thread gives its collators back through ReleaseThreadTextServices, which
 * FinalizeTextServices also calls before it shuts ICU down.
 */
#include "sys/system/LocaleText.h"

#include <unicode/uchar.h>
#include <unicode/uclean.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "sys/system/Encoding.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/Strings.h"

namespace {

std::string IcuLocale() {
  std::string n = ToAscii(SystemLocaleName());
  // Turns a name such as de-DE into ICU's de_DE.
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
}

// Collators are not shared between threads: each thread opens its own.
struct TCollators {
  UCollator* c[4] = {};  // [useLocale * 2 + ignoreCase]
  ~TCollators() { Close(); }
  void Close() {
    for (UCollator*& x : c) {
      if (x) ucol_close(x);
      x = nullptr;
    }
  }
  UCollator* Get(bool ignoreCase, bool useLocale) {
    UCollator*& x = c[(useLocale ? 2 : 0) + (ignoreCase ? 1 : 0)];
    if (!x) {
      UErrorCode err = U_ZERO_ERROR;
      x = ucol_open(useLocale ? IcuLocale().c_str() : "", &err);
      // A locale ICU cannot open falls back to the root collation; if that fails too, the slot
      // stays null and the next call tries again.
      if (U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        x = ucol_open("", &err);
      }
      if (U_FAILURE(err) || !x) throw EConvertError(u"Collation is not available");
      // Secondary strength still tells accents apart but not case; tertiary tells both.
      ucol_setStrength(x, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    }
    return x;
  }
};

// A plain pointer: no thread-exit destructor may point into this module after it
// is unloaded. Platform threads release it through their finalizers.
thread_local TCollators* tCollators = nullptr;

TCollators& ThreadCollators() {
  if (!tCollators) tCollators = new TCollators;
  return *tCollators;
}

UCollator* Collator(bool ignoreCase, bool useLocale) { return ThreadCollators().Get(ignoreCase, useLocale); }

Integer Collate(const String& a, const String& b, bool ignoreCase, bool useLocale) {
  UCollationResult r = ucol_strcoll(Collator(ignoreCase, useLocale), a.data(), static_cast<int32_t>(a.size()),
                                    b.data(), static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

String WithoutHyphens(const String& s) {
  String r;
  r.reserve(s.size());
  for (Char c : s)
    if (c != u'-' && c != u'\'') r.push_back(c);
  return r;
}

Integer WordSort(const String& a, const String& b, bool ignoreCase) {
  if (a.find_first_of(u"-'") != String::npos || b.find_first_of(u"-'") != String::npos) {
    // co-op and coop are equal once stripped, so the length decides: 5 against 4 puts co-op
    // second.
    Integer r = Collate(WithoutHyphens(a), WithoutHyphens(b), ignoreCase, true);
    if (r != 0) return r;
    // Otherwise equal: fewer hyphens and apostrophes first.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  }
  return Collate(a, b, ignoreCase, true);
}

// One character for one, as the system's case mapping does, so positions in the
// mapped text stay those of the original.
String MapCase(const String& s, bool upper) {
  String out(s);
  int32_t n = static_cast<int32_t>(out.size());
  for (int32_t i = 0; i < n;) {
    // ASCII maps the same in every locale: spared the library's call (names, keys, tags).
    if (out[i] < 0x80) {
      Char& a = out[i++];
      if (upper ? (a >= u'a' && a <= u'z') : (a >= u'A' && a <= u'Z')) a ^= 0x20;
      continue;
    }
    int32_t start = i;
    UChar32 c;
    U16_NEXT(out.data(), i, n, c);
    UChar32 m = upper ? u_toupper(c) : u_tolower(c);
    // Written back only at the same UTF-16 length, since another length would overrun the next
    // character or leave half a pair. The mapping gives one code point for one, so a sharp s stays
    // as it is in upper case.
    if (m != c && U16_LENGTH(m) == i - start) {
      int32_t k = start;
      U16_APPEND_UNSAFE(out.data(), k, m);
    }
  }
  return out;
}

}  // namespace

String AnsiUpperCase(const String& s) { return MapCase(s, true); }
String AnsiLowerCase(const String& s) { return MapCase(s, false); }

Integer AnsiCompareStr(const String& a, const String& b) { return WordSort(a, b, false); }
Integer AnsiCompareText(const String& a, const String& b) { return WordSort(a, b, true); }
// Compares code units: an e-acute written as one character differs here from e with a combining
// accent, though AnsiCompareStr can give 0 for them.
bool AnsiSameStr(const String& a, const String& b) { return a == b; }
bool AnsiSameText(const String& a, const String& b) { return AnsiCompareText(a, b) == 0; }

bool AnsiStartsText(const String& sub, const String& s) {
  // Takes as many code units of s as sub has; an empty sub matches every text.
  return s.size() >= sub.size() && AnsiSameText(s.substr(0, sub.size()), sub);
}
bool AnsiEndsText(const String& sub, const String& s) {
  return s.size() >= sub.size() && AnsiSameText(s.substr(s.size() - sub.size()), sub);
}

Integer CompareStringSort(const String& a, const String& b, bool ignoreCase, bool useLocale) {
  return Collate(a, b, ignoreCase, useLocale);
}

// The byte order of two keys made with the same flags is the order CompareStringSort gives.
std::string StringSortKey(const String& s, bool ignoreCase, bool useLocale) {
  std::string key;
  AppendStringSortKey(s, ignoreCase, useLocale, key);
  return key;
}

void AppendStringSortKey(std::u16string_view s, bool ignoreCase, bool useLocale, std::string& out) {
  UCollator* collator = Collator(ignoreCase, useLocale);
  // Most keys fit a buffer on the stack: no zeroed room in `out`, no second call.
  uint8_t local[512];
  // Returns the full length needed even when the buffer is too small, so a key of 600 bytes is
  // noticed here and written by the second call.
  int32_t n = ucol_getSortKey(collator, s.data(), static_cast<int32_t>(s.size()), local, sizeof local);
  // The length counts the terminating zero, which the byte order does not need.
  if (n <= static_cast<int32_t>(sizeof local)) {
    if (n > 1) out.append(reinterpret_cast<const char*>(local), static_cast<size_t>(n - 1));
    return;
  }
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(n));
  n = ucol_getSortKey(collator, s.data(), static_cast<int32_t>(s.size()), reinterpret_cast<uint8_t*>(out.data() + start), n);
  // With 10 bytes already in out and n = 600, out grew to 610 and now drops to 609, without the
  // zero.
  out.resize(start + (n > 0 ? static_cast<size_t>(n - 1) : 0));
}

String NormalizeText(const String& s, TNormalizationForm form) {
  if (s.empty()) return s;
  UErrorCode err = U_ZERO_ERROR;
  const UNormalizer2* n = nullptr;
  switch (form) {
    case TNormalizationForm::NFC: n = unorm2_getNFCInstance(&err); break;
    case TNormalizationForm::NFD: n = unorm2_getNFDInstance(&err); break;
    case TNormalizationForm::NFKC: n = unorm2_getNFKCInstance(&err); break;
    case TNormalizationForm::NFKD: n = unorm2_getNFKDInstance(&err); break;
  }
  if (U_FAILURE(err)) throw EConvertError(u"Normalisation is not available");
  // A first guess, 28 units for a text of 10; if it is too small, ICU reports the exact length and
  // the second attempt has that room.
  String out(s.size() * 2 + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    err = U_ZERO_ERROR;
    int32_t len = unorm2_normalize(n, s.data(), static_cast<int32_t>(s.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(len), u'\0');
      continue;
    }
    if (U_FAILURE(err)) break;
    out.resize(static_cast<size_t>(len));
    return out;
  }
  throw EConvertError(u"The text cannot be normalised");
}

// These four tests look at one UTF-16 unit, so half of a surrogate pair answers false to each.
bool IsUpperLetter(Char c) { return u_charType(c) == U_UPPERCASE_LETTER; }
bool IsLowerLetter(Char c) { return u_charType(c) == U_LOWERCASE_LETTER; }
bool IsNonSpacingMark(Char c) { return u_charType(c) == U_NON_SPACING_MARK; }
bool IsDecimalDigit(Char c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }

void ReleaseThreadTextServices() {
  TCollators* c = tCollators;
  tCollators = nullptr;
  delete c;
  ReleaseThreadConverters();
}

// Other threads must have released their collators before this call: only the calling thread's are
// closed here, and u_cleanup needs every ICU object closed first.
void FinalizeTextServices() {
  ReleaseThreadTextServices();
  ReleaseEncodingCaches();
  // ICU's caches would otherwise be lost when the module is unloaded with ICU.
  u_cleanup();
}
