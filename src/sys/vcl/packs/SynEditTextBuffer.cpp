/*
 * Holds the text as a vector of line records and tells one listener about each change to it. The
 * edits change fItems first, then send the notice for that kind of change, and the general
 * LinesChanged comes last, so the listener already finds the new lines in place. Inside an update
 * the general notice waits for SetUpdateState(false). Inserted and replaced lines carry no valid
 * range until SetRange stores one.
 */
#include "sys/vcl/packs/SynEditTextBuffer.h"
#include "sys/system/ScopeExit.h"

#include <algorithm>

PM_CLASS_IMPL(TSynEditStringList)

std::vector<String> SynSplitLines(const String& text) {
  // With "a\r\nb\n" the CR at 1 ends "a" and the LF at 2 is skipped, the LF at 4 ends "b", and
  // start becomes 5, the text's size, so the last part is empty. The result therefore has at least
  // one part, even for an empty text.
  std::vector<String> parts;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    parts.emplace_back(text, start, i - start);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  parts.emplace_back(text, start, text.size() - start);
  return parts;
}

// Callers index fItems straight after this check, so it relies on IndexError not returning.
void TSynEditStringList::CheckIndex(Integer index, Integer count) const {
  if (index < 0 || index >= count) IndexError(index);
}

String TSynEditStringList::Get(Integer index) const {
  CheckIndex(index, Count());
  return fItems[static_cast<size_t>(index)].S;
}

TObject* TSynEditStringList::GetObject(Integer index) const {
  CheckIndex(index, Count());
  return fItems[static_cast<size_t>(index)].Obj;
}

void TSynEditStringList::PutObject(Integer index, TObject* obj) {
  CheckIndex(index, Count());
  fItems[static_cast<size_t>(index)].Obj = obj;
}

void TSynEditStringList::Put(Integer index, const String& s) {
  CheckIndex(index, Count());
  TLine& line = fItems[static_cast<size_t>(index)];
  fLongest = std::max(fLongest, static_cast<Integer>(s.size()));
  line.S = s;
  // The range was worked out from the old text. Only the flag is cleared; Range keeps its stale
  // value, so readers must ask RangeValid first.
  line.RangeValid = false;
  if (fListener) fListener->LinesPutted(index, 1);
  Changed();
}

void TSynEditStringList::Insert(Integer index, const String& s) { InsertLines(index, {s}); }

void TSynEditStringList::InsertLines(Integer index, const std::vector<String>& lines) {
  // An index equal to Count is allowed here and appends.
  if (index < 0 || index > Count()) IndexError(index);
  if (lines.empty()) return;
  std::vector<TLine> items(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    items[i].S = lines[i];
    fLongest = std::max(fLongest, static_cast<Integer>(lines[i].size()));
  }
  fItems.insert(fItems.begin() + index, std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  if (fListener) fListener->LinesInserted(index, static_cast<Integer>(lines.size()));
  Changed();
}

void TSynEditStringList::Delete(Integer index) { DeleteLines(index, 1); }

void TSynEditStringList::DeleteLines(Integer index, Integer count) {
  if (count <= 0) return;
  CheckIndex(index, Count());
  // With 10 lines, index 8 and count 5 give min(5, 2) = 2, and the listener is told 2.
  count = std::min(count, Count() - index);
  fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
  if (fListener) fListener->LinesDeleted(index, count);
  Changed();
}

void TSynEditStringList::Clear() {
  fItems.clear();
  fLongest = 0;
  if (fListener) fListener->LinesCleared();
  Changed();
}

String TSynEditStringList::GetTextStr() const {
  size_t size = 0;
  for (const TLine& line : fItems) size += line.S.size() + LineBreak().size();
  String text;
  text.reserve(size);
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (i > 0) text += LineBreak();
    text += fItems[i].S;
  }
  return text;
}

void TSynEditStringList::SetTextStr(const String& text) {
  // Split in one pass: a text of 100,000 lines must not notify line by line.
  std::vector<String> lines = SynSplitLines(text);
  // "a\n" becomes one line, and an empty text becomes none.
  if (lines.back().empty()) lines.pop_back();
  // Keeps the Changed call in InsertLines quiet; LinesChanged follows when the outermost update
  // ends, even if no line was inserted.
  TUpdateBracket updating(this);
  fItems.clear();
  fLongest = 0;
  if (fListener) fListener->LinesCleared();
  InsertLines(0, lines);
}

void TSynEditStringList::SetRange(Integer index, TSynRange range) {
  TLine& line = fItems.at(static_cast<size_t>(index));
  line.Range = range;
  line.RangeValid = true;
}

void TSynEditStringList::InvalidateRanges() {
  for (TLine& line : fItems) line.RangeValid = false;
}

Integer TSynEditStringList::LengthOfLongestLine() { return fLongest; }

void TSynEditStringList::SetUpdateState(bool updating) {
  if (!updating && fListener) fListener->LinesChanged();
}

void TSynEditStringList::Changed() {
  if (UpdateCount() == 0 && fListener) fListener->LinesChanged();
}
