/*
 * Wraps the 16-bit PCRE library: Compile builds a pattern, Match searches a text with it, and the
 * last match is kept as offsets into the caller's text. Compile must succeed before Match, and it
 * sizes the offset vector handed to the library. Match works in a second vector and swaps it in on
 * success, so after a failed search the capture readers still see the previous match.
 */
#include "sys/system/WideRegEx.h"

#include "sys/system/Pcre16Api.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TWideRegEx)

namespace {
// These bits of fOptions go to exec and are masked out for compile, so changing one takes effect
// at the next Match without compiling again.
constexpr uint32_t kSearchFlags = PCRE_NOTEMPTY | PCRE_NOTBOL | PCRE_NOTEOL | PCRE_NOTEMPTY_ATSTART;

PCRE_SPTR16 Ptr(const String& s) { return reinterpret_cast<PCRE_SPTR16>(s.c_str()); }
}  // namespace

TWideRegEx::~TWideRegEx() { Free(); }

void TWideRegEx::Free() {
  // After the library is gone its memory cannot be given back to it.
  if (Pcre16().free_var) {
    if (fExtra) Pcre16().free_study(static_cast<pcre16_extra*>(fExtra));
    if (fCode) (*Pcre16().free_var)(fCode);
  }
  fExtra = nullptr;
  fCode = nullptr;
}

void TWideRegEx::Compile(const String& pattern, bool study) {
  const char* error = nullptr;
  int errorOffset = 0;
  pcre16* code = Pcre16().compile(Ptr(pattern), static_cast<int>(fOptions & ~kSearchFlags), &error, &errorOffset, nullptr);
  if (!code)
    throw EPCREError(UTF8ToString(error ? error : "compile error") + u" at offset " + IntToStr(errorOffset));
  // The old pattern is freed only once the new one has compiled, so a rejected pattern leaves the
  // object as it was.
  Free();
  fCode = code;
  if (study) {
    error = nullptr;
    fExtra = Pcre16().study(code, 0, &error);
    if (error) throw EPCREError(UTF8ToString(error));
  }
  int groups = 0;
  Pcre16().fullinfo(code, static_cast<pcre16_extra*>(fExtra), PCRE_INFO_CAPTURECOUNT, &groups);
  fGroups = groups;
  fCaptureCount = groups;
  // The library wants three ints per slot, the whole match included: a pattern with 2 groups gets
  // 9, of which 6 hold start and end pairs.
  fOffsets.assign(static_cast<size_t>(3 * (groups + 1)), -1);
}

bool TWideRegEx::Match(const String& subject, Integer start, Integer firstChar) {
  if (!fCode) throw EPCREError(u"Pattern not compiled");
  // A start of Length + 1 is let through, since an empty match can stand at the very end.
  if (start < 1 || start - 1 > Length(subject)) return false;
  if (firstChar < 1 || firstChar > start) throw EArgumentOutOfRangeException();
  const int skipped = firstChar - 1;
  fScratch.assign(fOffsets.size(), -1);
  // With firstChar 5 and start 7 the library gets the text from its fifth unit and a start offset
  // of 2. A match found right there comes back as 2 and is shifted by 4 to 6, which CaptureFirst
  // reports as 7.
  int rc = Pcre16().exec(static_cast<pcre16*>(fCode), static_cast<pcre16_extra*>(fExtra), Ptr(subject) + skipped,
                         Length(subject) - skipped, start - 1 - skipped, static_cast<int>(fOptions & kSearchFlags),
                         fScratch.data(), static_cast<int>(fScratch.size()));
  if (rc == PCRE_ERROR_NOMATCH) return false;
  if (rc < 0) throw EPCREError(u"PCRE error " + IntToStr(rc));
  if (skipped)
    for (size_t i = 0; i < fScratch.size() / 3 * 2; ++i)  // the last third is the library's workspace
      if (fScratch[i] >= 0) fScratch[i] += skipped;
  fOffsets.swap(fScratch);
  fSubject = &subject;
  // A result of 0 means the vector was too small for every slot; those it has are filled, so the
  // count is the full one.
  fCaptureCount = rc == 0 ? fGroups + 1 : rc;
  return true;
}

void TWideRegEx::CheckIndex(Integer index) const {
  if (index < 0 || index >= fCaptureCount || static_cast<size_t>(2 * index + 1) >= fOffsets.size())
    throw EArgumentOutOfRangeException();
}

String TWideRegEx::Capture(Integer index) const {
  CheckIndex(index);
  int a = fOffsets[static_cast<size_t>(2 * index)], b = fOffsets[static_cast<size_t>(2 * index + 1)];
  if (!fSubject || a < 0 || b < a || static_cast<size_t>(b) > fSubject->size()) return String();
  return fSubject->substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}

Integer TWideRegEx::CaptureFirst(Integer index) const {
  CheckIndex(index);
  int a = fOffsets[static_cast<size_t>(2 * index)];
  return a < 0 ? 0 : a + 1;
}

Integer TWideRegEx::CaptureLast(Integer index) const {
  CheckIndex(index);
  // The library's end offset is 0-based and exclusive, which equals the 1-based last position:
  // "bc" in "abcd" has offsets 1 and 3, so first is 2 and last is 3.
  int b = fOffsets[static_cast<size_t>(2 * index + 1)];
  return b < 0 ? -1 : b;
}

Integer TWideRegEx::MaxLookBehind() const {
  int n = -1;
  if (!fCode || Pcre16().fullinfo(static_cast<const pcre16*>(fCode), static_cast<const pcre16_extra*>(fExtra),
                                  PCRE_INFO_MAXLOOKBEHIND, &n) != 0)
    return -1;
  return n;
}

Integer TWideRegEx::NamedGroup(const String& name) const {
  if (!fCode) return -1;
  int n = Pcre16().get_stringnumber(static_cast<const pcre16*>(fCode), Ptr(name));
  return n < 0 ? -1 : n;
}

bool TWideRegEx::FirstCodeUnits(std::bitset<128>& units) const {
  if (!fCode) return false;
  auto code = static_cast<const pcre16*>(fCode);
  auto extra = static_cast<const pcre16_extra*>(fExtra);
  units.reset();
  int flags = 0;
  if (Pcre16().fullinfo(code, extra, PCRE_INFO_FIRSTCHARACTERFLAGS, &flags) != 0) return false;
  if (flags == 1) {
    int c = 0;
    Pcre16().fullinfo(code, extra, PCRE_INFO_FIRSTCHARACTER, &c);
    // Without letter case, a character from 128 on may stand for an ASCII letter (KELVIN
    // SIGN for "k").
    if (c >= 128) return !(fOptions & reIgnoreCase);
    units.set(static_cast<size_t>(c));
    if ((fOptions & reIgnoreCase) && IsAsciiLetter(static_cast<Char>(c))) units.set(static_cast<size_t>(c ^ 0x20));
    return true;
  }
  if (flags != 0) return false;  // a match at line starts
  const unsigned char* table = nullptr;
  if (Pcre16().fullinfo(code, extra, PCRE_INFO_FIRSTTABLE, &table) != 0 || !table) return false;
  // The table holds one bit per code unit, lowest bit first: "A" (65) is bit 1 of byte 8.
  for (size_t c = 0; c < 128; ++c) units[c] = (table[c / 8] >> (c % 8)) & 1;
  return true;
}
