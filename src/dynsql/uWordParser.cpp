/*
 * Finds the delimiter words in a text and keeps them as a sorted list of points, each item running
 * from one point to the next. Parse collects the hits through FindOccurrences, sorts them by
 * position, then drops those that lie in a phrase or overlap an earlier word. Token and TokenText
 * read the item under fPointPos. The points hold indices into fDelimWords, so once the words are
 * cleared, Parse must run again before an item is read.
 */
#include "dynsql/uWordParser.h"

#include <algorithm>

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TDelimWordExt)
PM_CLASS_IMPL(TPmWordParser)

namespace {
bool IsWhite(Char c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }
bool IsSign(Char c) { return c == u'(' || c == u')' || c == u'+' || c == u'-'; }
}  // namespace

void TPmDelimPointList::InsertValue(Integer Index, const TPmDelimPoint& Value) {
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  fItems.insert(fItems.begin() + Index, Value);
}

TPmDelimPoint TPmDelimPointList::Point(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) RaiseListIndexError(AIndex);
  return fItems[AIndex];
}

void TPmDelimPointList::DeleteAndFree(Integer AIndex) {
  PM_ASSERT(AIndex >= 0 && AIndex < Count());
  fItems.erase(fItems.begin() + AIndex);
}

void TPmWordParser::AddDelimWord(const String& ADelimWord, bool AWhiteSpaceBeforeWord) {
  for (const TDelimWord& word : fDelimWords)
    if (SameText(word.Word, ADelimWord)) return;
  fDelimWords.push_back({ADelimWord, std::make_unique<TDelimWordExt>(AWhiteSpaceBeforeWord)});
}

void TPmWordParser::FindOccurrences(const String& AWord, Integer ADelimIndex, bool AWordEndTest, bool AWhiteBefore) {
  const size_t n = AWord.size();
  if (n == 0) return;
  const size_t len = fText.size();
  for (size_t at = fText.find(AWord); at != String::npos; at = fText.find(AWord, at + n)) {
    const Integer i = static_cast<Integer>(at) + 1;
    // A word that only begins a longer one is no delimiter: AND in "ANDY" is followed by Y and
    // skipped, while at the very end of the text it counts.
    if (AWordEndTest && at + n < len && !IsWhite(fText[at + n])) continue;
    if (i > 1 && fEscapeChar != 0 && fText[at - 1] == fEscapeChar) {
      // Position i - 1 is the escape character itself, which TokenText then leaves out; the word
      // after it stays in the text.
      fEscPoss[i - 1] = true;
      continue;
    }
    if (i == 1 || !AWhiteBefore || IsWhite(fText[at - 1])) fPoints.AddValue({i, ADelimIndex});
  }
}

void TPmWordParser::Parse(const String& AText) {
  fText = AText;
  // Longer words get the lower index, so at one position they sort first and the shorter hit falls
  // out as an overlap: with AND NOT and AND, the text "AND NOT x" keeps only the point of AND NOT.
  std::stable_sort(fDelimWords.begin(), fDelimWords.end(),
                   [](const TDelimWord& a, const TDelimWord& b) { return a.Word.size() > b.Word.size(); });
  fPoints.Clear();
  fEscPoss.assign(fText.size() + 2, false);

  for (size_t k = 0; k < fDelimWords.size(); ++k) {
    const String& word = fDelimWords[k].Word;
    const bool wordEndTest = !word.empty() && !IsWhite(word[0]) && !IsSign(word[0]);
    FindOccurrences(word, static_cast<Integer>(k), wordEndTest, fDelimWords[k].Ext->FWhiteBefore);
  }
  if (fPhraseChar != 0) FindOccurrences(String(1, fPhraseChar), -2, false, false);

  std::vector<TPmDelimPoint>& points = fPoints.Items();
  std::sort(points.begin(), points.end(), [](const TPmDelimPoint& a, const TPmDelimPoint& b) {
    return a.fPos != b.fPos ? a.fPos < b.fPos : a.DelimIndex < b.DelimIndex;
  });
  // The loop below starts at the second point, so a leading phrase character is handled only with
  // a plain start point before it. Text ahead of the first delimiter gets its item the same way.
  if (points.empty() || points.front().fPos > 1 || points.front().DelimIndex < 0) fPoints.InsertValue(0, {1, -1});
  const TPmDelimPoint endPoint{Length(fText) + 1, -1};
  fPoints.AddValue(endPoint);

  bool inPhrase = false;
  // After a deletion i stays put, because the next point slides into its place.
  for (Integer i = 1; i < fPoints.Count();) {
    const TPmDelimPoint point = fPoints.Point(i);
    const TPmDelimPoint before = fPoints.Point(i - 1);
    if (point.DelimIndex == -2) {
      fEscPoss[point.fPos] = true;
      fPoints.DeleteAndFree(i);
      inPhrase = !inPhrase;
    } else if (inPhrase) {
      fPoints.DeleteAndFree(i);
    } else if (before.DelimIndex >= 0 &&
               point.fPos < before.fPos + Length(fDelimWords[before.DelimIndex].Word)) {
      fPoints.DeleteAndFree(i);
    } else {
      ++i;
    }
  }
  // A phrase left open runs to the end of the text rather than taking the rest with it.
  if (inPhrase) fPoints.AddValue(endPoint);
  First();
}

String TPmWordParser::Token() const {
  if (Bof() || Eof()) return {};
  const Integer index = fPoints.Point(fPointPos).DelimIndex;
  return index < 0 ? String() : fDelimWords[index].Word;
}

String TPmWordParser::TokenText() const {
  if (Bof() || Eof()) return {};
  const Integer a = fPoints.Point(fPointPos).fPos;
  const Integer b = fPoints.Point(fPointPos + 1).fPos;
  const Integer from = a + Length(Token());
  String result;
  for (Integer pos = from; pos < b && pos <= Length(fText); ++pos)
    if (!fEscPoss[pos]) result += fText[pos - 1];
  return result;
}

// Past the last item this gives the text length plus one.
Integer TPmWordParser::TokenPos() const { return fPointPos >= 0 ? fPoints.Point(fPointPos).fPos : 0; }
