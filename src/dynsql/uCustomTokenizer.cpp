/*
 * Scans one text with a table of regular expressions, all run through a single regex object that
 * holds the scan position. Next either replays the pushed-back token or calls FindToken until the
 * kind is not an ignored one, then remembers kind and text. The error methods report that
 * remembered token together with the scan position, so they belong after a call of Next.
 */
#include "dynsql/uCustomTokenizer.h"

#include <algorithm>

#include "dynsql/uRegExTokenizerRule.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"

const char16_t* const SPmTokenExpected =
    u"Byl očekáván symbol \"%s\", ale byl vrácen symbol \"%s\" s hodnotou \"%s\" - řádek %d, sloupec %d.\r\n\r\n%s";
const char16_t* const SPmTokenUnknown = u"Neznámý symbol \"%s\" - řádek %d, sloupec %d\r\n\r\n%s";
const char16_t* const SPmTokenUnexpected =
    u"Symbol \"%s\" s hodnotou \"%s\" nebyl očekáván - řádek %d, sloupec %d.\r\n\r\n%s";

PM_CLASS_IMPL(EPmTokenError)
PM_CLASS_IMPL(TPmCustomTokenizer)

TPmCustomTokenizer::TPmCustomTokenizer(const String& text) : fRegEx(New<TPmRegEx>()), fText(text) {
  fRegEx->SetOptions(kTokenizerRegExOptions);
  fRegEx->SetSubject(text);
}

TPmCustomTokenizer::~TPmCustomTokenizer() { FreeObj(fRegEx); }

TPmRegEx::TPmPerlRegExOption TPmCustomTokenizer::GetRegExOptions() { return kTokenizerRegExOptions; }

// Tries the table in order and takes the first entry that matches, not the longest, so an entry
// that also matches the start of another's text must stand behind it.
Integer TPmCustomTokenizer::FindToken() {
  const Integer count = static_cast<Integer>(fTokens.size());
  fLastMatched = false;
  for (Integer i = 0; i < count; ++i) {
    if (fTokens[i].RegEx.empty()) continue;
    fRegEx->SetRegEx(fTokens[i].RegEx);
    if (fRegEx->MatchAgain()) {
      fLastMatched = true;
      return i;
    }
  }
  // Nothing matched: a scan position behind the text means the end, kind 0, and otherwise the last
  // entry is given. The count test keeps an empty table from returning -1.
  if (fRegEx->Start() > Length(fText) || count == 0) return 0;
  return count - 1;
}

Integer TPmCustomTokenizer::Next(String& value) {
  // A replay does not scan, so the regex position and fLastMatched still belong to the replayed
  // token.
  if (fReturnLastToken) {
    fReturnLastToken = false;
    value = fLastValue;
    return fLastToken;
  }
  Integer token;
  do token = FindToken();
  while (IgnoreToken(token));
  value = fLastMatched ? fRegEx->MatchedExpression() : String();
  fLastToken = token;
  fLastValue = value;
  return token;
}

void TPmCustomTokenizer::CheckNext(Integer token, String& value) {
  if (Next(value) != token) UnexpectedToken(token);
}

void TPmCustomTokenizer::PushLastTokenBack() {
  PM_ASSERT(!fReturnLastToken, u"Only one token can be pushed back");
  fReturnLastToken = true;
}

String TPmCustomTokenizer::TokenName(Integer token) const {
  return token >= 0 && token < static_cast<Integer>(fTokens.size()) ? fTokens[token].Name : String();
}

void TPmCustomTokenizer::UnknownToken() {
  throw EPmTokenError(Format(SPmTokenUnknown, {fLastValue, Line(), Column(), fText}));
}

void TPmCustomTokenizer::UnexpectedToken(Integer expectedToken) {
  throw EPmTokenError(
      Format(SPmTokenExpected, {TokenName(expectedToken), TokenName(fLastToken), fLastValue, Line(), Column(), fText}));
}

void TPmCustomTokenizer::UnexpectedToken() {
  throw EPmTokenError(Format(SPmTokenUnexpected, {TokenName(fLastToken), fLastValue, Line(), Column(), fText}));
}

Integer TPmCustomTokenizer::Line() const {
  const Integer pos = fRegEx->Start();
  Integer line = 1;
  for (Integer i = 1; i < pos && i < Length(fText); ++i)
    if (fText[i - 1] == u'\r' && fText[i] == u'\n') ++line;
  return line;
}

Integer TPmCustomTokenizer::Column() const {
  const Integer pos = fRegEx->Start();
  // Walks back to the nearest CR LF: in "ab", CR, LF, "cd", position 5 finds the LF at 4 and gives
  // column 1.
  for (Integer i = std::min(pos, Length(fText)); i >= 2; --i)
    if (fText[i - 2] == u'\r' && fText[i - 1] == u'\n') return pos - i;
  return pos;
}

Integer TPmCustomTokenizer::ActualOffset() const { return fRegEx->MatchedOffset(); }

String TPmCustomTokenizer::RemainingText() const {
  // A pushed-back end or unknown token has no text: the scan position did not move.
  if (fReturnLastToken && fLastMatched) return Copy(fText, ActualOffset());
  return Copy(fText, fRegEx->Start());
}
