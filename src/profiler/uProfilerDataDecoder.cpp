/*
 * Takes recorded method texts apart with regular expressions: each subclass supplies its pattern,
 * and the base class runs it. The pattern is set at the first Match and kept for later ones. The
 * getters read the last match's groups, so Match has to come first.
 */
#include "profiler/uProfilerDataDecoder.h"

#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmCustomDataDecoder)
PM_CLASS_IMPL(TPmPADecoder)
PM_CLASS_IMPL(TPmSRVDecoder)
PM_CLASS_IMPL(TPmTCPDecoder)

TPmCustomDataDecoder::~TPmCustomDataDecoder() { FreeObj(fRegex); }

bool TPmCustomDataDecoder::Match(const String& AValue) {
  if (!fRegex) {
    fRegex = New<TPmRegEx>();
    DoInitRegEx(fRegex);
  }
  fRegex->SetSubject(AValue);
  return fRegex->Match();
}

String TPmCustomDataDecoder::Group(Integer AIndex) const {
  if (!fRegex || !fRegex->FoundMatch() || AIndex > fRegex->SubExpressionCount()) return String();
  return fRegex->SubExpressions(AIndex);
}

Integer TPmCustomDataDecoder::GroupNumber(Integer AIndex) const {
  Integer value = 0;
  return TryStrToInt(Group(AIndex), value) ? value : -1;
}

// The first group is greedy, so the last "?O" or "?C" with digits splits the text: "Load?O12Id=5"
// gives Load, O, 12 and Id=5.
void TPmPADecoder::DoInitRegEx(TPmRegEx* ARegEx) { ARegEx->SetRegEx(u"(?s)(.*)\\?(O|C)(\\d+)(.*)$"); }

void TPmSRVDecoder::DoInitRegEx(TPmRegEx* ARegEx) { ARegEx->SetRegEx(u"(?s)(.*)\\?(O|C)(\\d+)(.*)|(.*)$"); }

// A text without an action part matches the pattern's second alternative, which leaves group 1
// empty.
String TPmSRVDecoder::GetMethodName() const {
  String name = Group(1);
  return name.empty() ? Group(5) : name;
}

void TPmTCPDecoder::DoInitRegEx(TPmRegEx* ARegEx) { ARegEx->SetRegEx(u"(.*)\\?(.*)\\?(\\d+)\\?(.*)"); }

String TPmTCPDecoder::GetCallKindName() const {
  static const char16_t* const kNames[] = {u"CreateObject", u"DropObject", u"CallMethod", u"CastObject",
                                           u"Ping",         u"Result",     u"Check"};
  Integer kind = GetCallKind();
  return kind >= 1 && kind <= 7 ? String(kNames[kind - 1]) : String(u"Unknown");
}
