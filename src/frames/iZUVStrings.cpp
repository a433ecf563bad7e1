#include "frames/iZUVStrings.h"

#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uRegex.h"
#include "sys/system/Strings.h"

namespace {

const char16_t* const kTokenPattern = u"\\s*((?:[^'][^,']*|'(?:[^']*(?:'')?[^']*)*'))\\s*,?";

// A text that starts and ends with the apostrophe loses them and its doubled apostrophes
// become single; anything else stays as it is.
String DequotedByApostrophe(const String& AText) {
  if (AText.empty() || AText.front() != u'\'') return AText;
  const Char* p = AText.c_str();
  String result = ZOZSystem::AnsiExtractQuotedStr(p, u'\'');
  if ((result.empty() || *p == 0) && AText.back() != u'\'') return AText;
  return result;
}

}  // namespace

String ZUVToken::GetTokenFromMultiChoiceText(String& AText, TPmRegEx* ARegEx) {
  ARegEx->SetSubject(AText);
  ARegEx->SetRegEx(kTokenPattern);
  if (!ARegEx->Match()) return String();
  String token = ARegEx->MatchedExpression();
  // The match is taken as starting at the first character.
  AText = ZOZString::Rest(AText, static_cast<Integer>(token.size()) + 1);
  if (ZOZString::Trim(AText, u" ,'").empty()) AText.clear();
  token = ZOZString::TrimR(token, u",");
  return DequotedByApostrophe(token);
}

String ZUVToken::CompactTokenedMultiChoiceString(const String& AString) {
  IPtr<IPmStrings<Integer>> tokens = CFxCollectionsFactory<Integer>::NewStrings();
  tokens->SetSorted(true);
  tokens->SetDuplicates(dupIgnore);
  TOwned<TPmRegEx> regEx(New<TPmRegEx>());
  String rest = AString;
  while (!Trim(rest).empty()) {
    const String before = rest;
    const String token = GetTokenFromMultiChoiceText(rest, regEx.get());
    // A step that cuts nothing (a lone apostrophe) ends with what was collected.
    if (rest == before) break;
    Integer index = -1;
    if (tokens->Find(token, index))
      tokens->SetDataValue(index, tokens->GetDataValue(index) + 1);
    else
      tokens->AddData(token, 1);
  }
  String result;
  for (Integer i = 0; i < tokens->GetCount(); ++i) {
    if (i > 0) result += u"; ";
    result += tokens->GetString(i);
    const Integer count = tokens->GetDataValue(i);
    if (count > 1) result += u"(" + IntToStr(count) + u")";
  }
  return result;
}
