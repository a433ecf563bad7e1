#include "sys/system/WideRegEx.h"

#include "sys/system/Pcre16Api.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TWideRegEx)

namespace {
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
  fOffsets.assign(static_cast<size_t>(3 * (groups + 1)), -1);
}

bool TWideRegEx::Match(const String& subject, Integer start) {
  if (!fCode) throw EPCREError(u"Pattern not compiled");
  if (start < 1 || start - 1 > Length(subject)) return false;
  fScratch.assign(fOffsets.size(), -1);
  int rc = Pcre16().exec(static_cast<pcre16*>(fCode), static_cast<pcre16_extra*>(fExtra), Ptr(subject),
                         Length(subject), start - 1, static_cast<int>(fOptions & kSearchFlags), fScratch.data(),
                         static_cast<int>(fScratch.size()));
  if (rc == PCRE_ERROR_NOMATCH) return false;
  if (rc < 0) throw EPCREError(u"PCRE error " + IntToStr(rc));
  fOffsets.swap(fScratch);
  fSubject = &subject;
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
  int b = fOffsets[static_cast<size_t>(2 * index + 1)];
  return b < 0 ? -1 : b;
}

Integer TWideRegEx::NamedGroup(const String& name) const {
  if (!fCode) return -1;
  int n = Pcre16().get_stringnumber(static_cast<const pcre16*>(fCode), Ptr(name));
  return n < 0 ? -1 : n;
}
