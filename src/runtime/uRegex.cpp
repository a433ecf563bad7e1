#include "runtime/uRegex.h"

#include <locale.h>
#include <wctype.h>

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {
// 4 Mi characters: far beyond any text the platform replaces in.
constexpr size_t kMaxSubjectLength = size_t{1} << 22;
// Characters of replaced text a search sees beyond the pattern's lookbehinds.
constexpr Integer kContextMargin = 16;
}  // namespace

PM_CLASS_IMPL(EPmRegex)
PM_CLASS_IMPL(TPmRegEx)

namespace {

// Option members and their library flags, in member order.
constexpr uint32_t kOptionFlags[] = {reIgnoreCase, reMultiLine, reDotAll, reExtended, reAnchored, reUnGreedy, reNoAutoCapture};

// Case mapping of the full character set (the plain helpers map ASCII only).
locale_t CaseLocale() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

Char MapCase(Char c, bool upper) {
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  locale_t loc = CaseLocale();
  if (!loc) return upper ? UpCase(c) : (c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c);
  wint_t r = upper ? towupper_l(static_cast<wint_t>(c), loc) : towlower_l(static_cast<wint_t>(c), loc);
  return r <= 0xFFFF ? static_cast<Char>(r) : c;
}

String MapCase(const String& s, bool upper) {
  String r = s;
  for (Char& c : r) c = MapCase(c, upper);
  return r;
}

bool IsLetter(Char c) {
  locale_t loc = CaseLocale();
  if (!loc || c >= 0xD800) return IsAsciiLetter(c);
  return iswalpha_l(static_cast<wint_t>(c), loc) != 0;
}

// Characters after which \I capitalises the next letter.
bool StartsWord(Char c) {
  return c <= 0x26 || c == u'(' || c == u'*' || c == u'+' || c == u',' || c == u'-' || c == u'.' || c == u'<' ||
         c == u'?' || c == u'[' || c == u'{' || c == 0x00B7;
}

String ConvertCase(const String& text, Char mode) {
  switch (mode) {
    case u'U': return MapCase(text, true);
    case u'L': return MapCase(text, false);
    case u'F': {
      String r = MapCase(text, false);
      if (!r.empty()) r[0] = MapCase(r[0], true);
      return r;
    }
    case u'I': {
      String r = MapCase(text, false);
      bool capital = true;
      for (Char& c : r) {
        if (c == u'\'') continue;  // "o'neil" keeps its inner letter small
        if (capital && IsLetter(c)) c = MapCase(c, true);
        capital = StartsWord(c);
      }
      return r;
    }
    default: return text;
  }
}

bool IsNameStart(Char c) { return IsAsciiLetter(c) || c == u'_'; }
bool IsNameChar(Char c) { return IsNameStart(c) || IsDigit(c); }

}  // namespace

TPmRegEx::TPmRegEx() : fRE(New<TWideRegEx>()) {}

TPmRegEx::~TPmRegEx() = default;

void TPmRegEx::SetRegEx(const String& value) {
  if (value == fRegEx) return;
  fRegEx = value;
  fRE.reset(New<TWideRegEx>());
  fCompiled = false;
  fMatched = false;
}

void TPmRegEx::SetSubject(const String& value) {
  fSubject = value;
  fStart = 1;
  fMatched = false;
}

TPmRegEx::TPmPerlRegExOption TPmRegEx::Options() const {
  TPmPerlRegExOption r = 0;
  for (size_t i = 0; i < std::size(kOptionFlags); ++i)
    if (fOptions & kOptionFlags[i]) r |= 1u << i;
  return r;
}

void TPmRegEx::SetOptions(TPmPerlRegExOption value) {
  fOptions = 0;
  for (size_t i = 0; i < std::size(kOptionFlags); ++i)
    if (value & (1u << i)) fOptions |= kOptionFlags[i];
}

uint32_t TPmRegEx::AdjustOptions(uint32_t flags) { return (flags | reUCP | reNewLineAny | reNotEmpty) & ~reUTF16; }

void TPmRegEx::Compile() {
  // A compiled pattern was not blank and has not changed since.
  if (fCompiled) return;
  if (Trim(fRegEx).empty()) throw EPmRegex(u"Není zadaný regulární výraz");
  fOptions = AdjustOptions(fOptions);
  fRE->SetOptions(fOptions);
  fRE->Compile(fRegEx, true);
  fCompiled = true;
  fMatched = false;
}

void TPmRegEx::Study() { Compile(); }

bool TPmRegEx::FirstCodeUnits(const String& pattern, TPmPerlRegExOption options, std::bitset<128>& units) {
  // The library describes the first characters of unanchored patterns only.
  TPmRegEx probe;
  probe.SetOptions(options & ~Opt(preAnchored));
  probe.SetRegEx(pattern);
  probe.Compile();
  return probe.fRE->FirstCodeUnits(units);
}

bool TPmRegEx::Search(Integer from, Integer firstChar, const String* text) {
  Compile();
  bool found;
  try {
    found = fRE->Match(text ? *text : fSubject, from, firstChar);
  } catch (const Exception& e) {
    throw EPmRegex(Format(u"Chyba při provádění regulárního výrazu (%s)", {e.Message()}));
  }
  // A failed search leaves no captures behind for Replace to work on.
  fMatched = found;
  if (found) {
    Integer first = fRE->CaptureFirst(0), last = fRE->CaptureLast(0);
    fStart = last + 1;
    if (first == last + 1) ++fStart;  // the same empty match is not found again
  }
  return found;
}

bool TPmRegEx::Match() { return Search(1); }
bool TPmRegEx::MatchAgain() { return Search(fStart); }
bool TPmRegEx::MatchAgainIn(const String& text) { return Search(fStart, 1, &text); }

bool TPmRegEx::FoundMatch() const { return fCompiled && fMatched && fRE->CaptureCount() > 0; }

String TPmRegEx::MatchedExpression() const { return FoundMatch() ? fRE->Capture(0) : String(); }
Integer TPmRegEx::MatchedOffset() const { return FoundMatch() ? fRE->CaptureFirst(0) : 0; }
Integer TPmRegEx::MatchedLength() const { return FoundMatch() ? fRE->CaptureLast(0) - fRE->CaptureFirst(0) + 1 : 0; }

Integer TPmRegEx::SubExpressionCount() const {
  if (!FoundMatch()) throw EPmRegex(u"Zjištění počtu nalezených skupin je možné po předchozím nalezení shody");
  return fRE->CaptureCount() - 1;
}

String TPmRegEx::SubExpressions(Integer index) const {
  if (!FoundMatch()) return String();
  return fRE->Capture(index);
}

Integer TPmRegEx::SubExpressionOffsets(Integer index) const {
  if (!FoundMatch()) return 0;
  return fRE->CaptureFirst(index);
}

String TPmRegEx::ComputeReplacement() {
  String s = fReplacement;
  const Integer groups = SubExpressionCount();
  size_t i = 0;
  // Deletes the reference [i, end) and inserts text at i; scanning goes on after it.
  auto put = [&](size_t end, const String& text) {
    // Templates that repeat the subject ("$_", "$`") many times are refused past the
    // subject limit of Replace rather than exhausting memory.
    if (s.size() - (end - i) + text.size() > kMaxSubjectLength) throw EOutOfMemory();
    s.replace(i, end - i, text);
    i += text.size();
  };
  auto putGroup = [&](size_t end, Integer group, Char mode) {
    String text;
    if (group >= 0 && group <= groups) text = fRE->Capture(group);
    put(end, text.empty() ? text : ConvertCase(text, mode));
  };
  while (i + 1 < s.size()) {
    const Char c = s[i];
    if (c != u'\\' && c != u'$') {
      ++i;
      continue;
    }
    const Char n = s[i + 1];
    if ((c == u'\\' && (n == u'\\' || n == u'$')) || (c == u'$' && n == u'$')) {
      s.erase(i, 1);
      ++i;  // the next character stays literal
      continue;
    }
    if (c == u'\\' && n == u'g') {
      size_t j = i + 2;
      if (j + 1 < s.size() && s[j] == u'<' && IsNameStart(s[j + 1])) {
        size_t k = j + 2;
        while (k < s.size() && IsNameChar(s[k])) ++k;
        if (k < s.size() && s[k] == u'>') {
          putGroup(k + 1, fRE->NamedGroup(s.substr(j + 1, k - j - 1)), 0);
        } else {
          i = k;  // no closing ">": literal
        }
      } else {
        ++i;
      }
      continue;
    }
    Char mode = 0;
    size_t j = i + 1;
    if (c == u'\\' && (n == u'F' || n == u'f' || n == u'I' || n == u'i' || n == u'L' || n == u'l' || n == u'U' || n == u'u')) {
      mode = UpCase(n);
      j = i + 2;
    }
    const Char r = j < s.size() ? s[j] : 0;
    if (IsDigit(r)) {
      Integer group = r - u'0';
      size_t end = j + 1;
      if (end < s.size() && IsDigit(s[end]) && group * 10 + (s[end] - u'0') <= groups) {
        group = group * 10 + (s[end] - u'0');
        ++end;
      }
      putGroup(end, group, mode);
    } else if (mode) {
      ++i;  // a case mode needs a group number
    } else if (c == u'$' && r == u'{') {
      size_t close = s.find(u'}', j + 1);
      String inner = close == String::npos ? String() : s.substr(j + 1, close - j - 1);
      bool digits = !inner.empty(), name = !inner.empty() && IsNameStart(inner[0]);
      for (Char ch : inner) {
        digits = digits && IsDigit(ch);
        name = name && IsNameChar(ch);
      }
      if (digits) {
        Integer group = 0;
        for (Char ch : inner) group = group > 100000 ? group : group * 10 + (ch - u'0');
        putGroup(close + 1, group, 0);
      } else if (name) {
        putGroup(close + 1, fRE->NamedGroup(inner), 0);
      } else {
        ++i;
      }
    } else if (r == u'&') {
      putGroup(j + 1, 0, 0);
    } else if (r == u'+') {
      putGroup(j + 1, groups, 0);
    } else if (r == u'`') {
      put(j + 1, fSubject.substr(0, static_cast<size_t>(MatchedOffset() - 1)));
    } else if (r == u'\'') {
      put(j + 1, fSubject.substr(static_cast<size_t>(MatchedOffset() - 1 + MatchedLength())));
    } else if (c == u'$' && r == u'_') {
      put(j + 1, fSubject);
    } else {
      ++i;
    }
  }
  return s;
}

String TPmRegEx::Replace() {
  if (!FoundMatch()) throw EPmRegex(u"Pro nahrazení je vyžadováno předchozí nalezení shody");
  String text = ComputeReplacement();
  Integer offset = MatchedOffset(), length = MatchedLength();
  // "$_" inserts the whole subject, so replacing all can double the text per match: a
  // subject past the limit is refused rather than exhausting memory.
  if (fSubject.size() - static_cast<size_t>(length) + text.size() > kMaxSubjectLength) throw EOutOfMemory();
  fSubject.replace(static_cast<size_t>(offset - 1), static_cast<size_t>(length), text);
  fStart += Length(text) - length;
  fCompiled = false;
  fMatched = false;
  return text;
}

bool TPmRegEx::ReplaceAll() {
  if (!Match()) return false;
  // "$_" and "$`" insert the subject as replaced so far: such templates take the plain way.
  if (fReplacement.find_first_of(u"_`") == String::npos) {
    ReplaceRest();
    return true;
  }
  do {
    Replace();
  } while (MatchAgain());
  return true;
}

Integer TPmRegEx::SearchContext() const {
  const Integer behind = fRE->MaxLookBehind();
  // In UTF-16 mode lookbehinds count characters, not code units, and the library checks
  // the text it is shown: such a pattern sees the whole subject.
  if (behind < 0 || fRegEx.find(u"(*UTF") != String::npos) return -1;
  // The library gives the longest single lookbehind; nested ones add up, and one reached
  // through a subroutine call cannot be counted from the text.
  Integer lookbehinds = 0;
  for (size_t i = fRegEx.find(u"(?"); i != String::npos; i = fRegEx.find(u"(?", i + 2)) {
    const Char c = i + 2 < fRegEx.size() ? fRegEx[i + 2] : 0;
    const Char d = i + 3 < fRegEx.size() ? fRegEx[i + 3] : 0;
    if (c == u'<' && (d == u'=' || d == u'!')) ++lookbehinds;
    if (c == u'R' || c == u'&' || c == u'P' || c == u'+' || c == u'-' || IsDigit(c)) return behind ? -1 : kContextMargin;
  }
  if (behind && (fRegEx.find(u"\\g") != String::npos)) return -1;
  // The margin covers \b, ^ after a line end of two characters and the like.
  return std::max<Integer>(lookbehinds, 1) * behind + kContextMargin;
}

// The replaced text grows in a string of its own while the rest stays where it is in
// fSubject; right before the rest, a search is shown as much of the replaced text as
// the pattern can look back at. The result and the state are those of Replace and
// MatchAgain in turn.
void TPmRegEx::ReplaceRest() {
  String done;        // the subject up to the end of the last replacement
  size_t rest = 0;    // where the unreplaced rest begins in fSubject
  Integer skip = 0;   // Start beyond the end of the match (an empty match skips one)
  auto join = [&] {
    fSubject = done + fSubject.substr(rest);
    fStart = Length(done) + 1 + skip;
  };
  TScopeExit atEnd([&] { join(); });
  Integer firstChar;
  do {
    String text = ComputeReplacement();
    const size_t first = static_cast<size_t>(MatchedOffset() - 1), end = first + static_cast<size_t>(MatchedLength());
    if (done.size() + (first - rest) + text.size() + (fSubject.size() - end) > kMaxSubjectLength) throw EOutOfMemory();
    const size_t before = done.size();
    {
      TScopeExit undo([&] { done.resize(before); });
      done.append(fSubject, rest, first - rest);
      done += text;
      undo.Dismiss();
    }
    rest = end;
    skip = fStart - static_cast<Integer>(end) - 1;
    fCompiled = false;  // compiled again before every search, as after Replace
    fMatched = false;
    Compile();
    const Integer reach = SearchContext();
    const size_t context = reach < 0 ? done.size() : std::min(done.size(), static_cast<size_t>(reach));
    if (context > rest) {
      fSubject.replace(0, rest, done, done.size() - context, context);
      rest = context;
    } else {
      fSubject.replace(rest - context, context, done, done.size() - context, context);
    }
    firstChar = static_cast<Integer>(rest - context + 1);
    fStart = static_cast<Integer>(rest + 1) + skip;
  } while (Search(fStart, firstChar));
}

String TPmRegEx::EscapeRegExChars(const String& s) {
  static const String meta = u".[]()?*+{}^$|\\";
  String r;
  r.reserve(s.size() + s.size() / 4);
  for (Char c : s) {
    if (c == 0) {
      r += u"\\0";
    } else {
      if (meta.find(c) != String::npos) r.push_back(u'\\');
      r.push_back(c);
    }
  }
  return r;
}

bool ZOZRegEx::Match(const String& subject, const String& regExpression) {
  TOwned<TPmRegEx> re(New<TPmRegEx>());
  re->SetRegEx(regExpression);
  re->SetSubject(subject);
  return re->Match();
}

TPmRegExFuncFindResult ZOZRegEx::FindAll(const String& subject, const String& regEx) {
  TOwned<TPmRegEx> re(New<TPmRegEx>());
  re->SetRegEx(regEx);
  re->SetSubject(subject);
  TPmRegExFuncFindResult result;
  if (re->Match())
    for (Integer i = 1; i <= re->SubExpressionCount(); ++i) result.push_back(re->SubExpressions(i));
  return result;
}

String ZOZRegEx::FindFirst(const String& subject, const String& regEx) {
  TOwned<TPmRegEx> re(New<TPmRegEx>());
  re->SetRegEx(regEx);
  re->SetSubject(subject);
  if (re->Match() && re->SubExpressionCount() >= 1) return re->SubExpressions(1);
  return String();
}

bool ZOZRegEx::Replace(String& subject, const String& from, const String& to, TPmRegEx::TPmPerlRegExOption options) {
  TOwned<TPmRegEx> re(New<TPmRegEx>());
  if (options) re->SetOptions(options);
  re->SetRegEx(from);
  re->SetReplacement(to);
  re->SetSubject(subject);
  if (!re->ReplaceAll()) return false;
  subject = re->Subject();
  return true;
}

void InitializeRegex() { LoadPcre16(); }
void FinalizeRegex() { UnloadPcre16(); }
