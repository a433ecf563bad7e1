// Outside patterns, subjects and replacement templates through the regular expressions.
// The input is "pattern\nreplacement\nsubject".
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "runtime/uRegex.h"
#include "sys/system/Strings.h"

PM_FUZZ_TARGET(fuzz_regex) {
  static const bool loaded = LoadPcre16();
  if (!loaded) return 0;
  String s = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  size_t a = s.find(u'\n');
  size_t b = a == String::npos ? String::npos : s.find(u'\n', a + 1);
  if (b == String::npos) return 0;
  String pattern = s.substr(0, a), replacement = s.substr(a + 1, b - a - 1), subject = s.substr(b + 1);
  // Replacing all is quadratic in the number of matches by design; a short subject keeps
  // each run short while the templates still reach every path.
  if (subject.size() > 1024) subject.resize(1024);
  try {
    (void)ZOZRegEx::FindAll(subject, pattern);
    (void)TPmRegEx::EscapeRegExChars(subject);
  } catch (const Exception&) {
  }
  // Replacing all keeps the rest of the subject in place: it must end as replacing one
  // match after the other does.
  String all, one;
  bool allFound = false, oneFound = false;
  try {
    all = subject;
    allFound = ZOZRegEx::Replace(all, pattern, replacement);
    TOwned<TPmRegEx> re(New<TPmRegEx>());
    re->SetRegEx(pattern);
    re->SetReplacement(replacement);
    re->SetSubject(subject);
    if ((oneFound = re->Match())) {
      do {
        re->Replace();
      } while (re->MatchAgain());
    }
    one = oneFound ? re->Subject() : subject;
  } catch (const Exception&) {
    return 0;
  }
  if (allFound != oneFound || all != one) __builtin_trap();
  return 0;
}
