// The code editor's lines: a string list that keeps, beside each line, the highlighter's
// range at the line's end, and tells its editor what changed (inserted, deleted or replaced
// lines) so that only those lines are highlighted again.
#pragma once

#include <vector>

#include "sys/system/StringList.h"
#include "sys/vcl/packs/SynEditTypes.h"

// The lines of a text split at CR LF, CR or LF; a text ending in a break ends in an empty part.
std::vector<String> SynSplitLines(const String& text);

class ISynEditLinesListener {
 public:
  virtual void LinesInserted(Integer index, Integer count) = 0;
  virtual void LinesDeleted(Integer index, Integer count) = 0;
  virtual void LinesPutted(Integer index, Integer count) = 0;
  virtual void LinesCleared() = 0;
  // The outermost EndUpdate, and every change outside an update.
  virtual void LinesChanged() = 0;

 protected:
  ~ISynEditLinesListener() = default;
};

class TSynEditStringList : public TStrings {
  PM_CLASS(TSynEditStringList, TStrings)
 public:
  TSynEditStringList() = default;
  void Insert(Integer index, const String& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  // Several lines at once, one notification.
  void InsertLines(Integer index, const std::vector<String>& lines);
  void DeleteLines(Integer index, Integer count);
  // The highlighter's range at the end of a line, and whether it was worked out.
  TSynRange Ranges(Integer index) const { return fItems.at(static_cast<size_t>(index)).Range; }
  bool RangeValid(Integer index) const { return fItems.at(static_cast<size_t>(index)).RangeValid; }
  void SetRange(Integer index, TSynRange range);
  void InvalidateRanges();
  // The line without a copy; an empty line for an index the list does not hold, so that a
  // position past the text reads as an empty line and never past the list.
  const String& LineRef(Integer index) const {
    static const String empty;
    return index >= 0 && static_cast<size_t>(index) < fItems.size() ? fItems[static_cast<size_t>(index)].S : empty;
  }
  // The longest line's length (tabs as one character) since the last Clear or text: it only
  // grows, so that an edit never walks all lines (the horizontal range may stay a little wide).
  Integer LengthOfLongestLine();
  void SetListener(ISynEditLinesListener* listener) { fListener = listener; }

 protected:
  String Get(Integer index) const override;
  void Put(Integer index, const String& s) override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* obj) override;
  Integer GetCount() const override { return static_cast<Integer>(fItems.size()); }
  // The lines joined by LineBreak, without one after the last (as the editor's Text).
  String GetTextStr() const override;
  void SetTextStr(const String& text) override;
  void SetUpdateState(bool updating) override;

 private:
  struct TLine {
    String S;
    TObject* Obj = nullptr;
    TSynRange Range = 0;
    bool RangeValid = false;
  };
  void Changed();
  void CheckIndex(Integer index, Integer count) const;
  std::vector<TLine> fItems;
  ISynEditLinesListener* fListener = nullptr;
  Integer fLongest = 0;
};
