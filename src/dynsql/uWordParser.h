// Cuts a user's search text into items: a delimiter word (the token) and the text after it
// up to the next delimiter. An escape character makes the next delimiter plain text; text
// between two phrase characters holds no delimiters. One caller at a time.
#pragma once

#include <memory>
#include <vector>

#include "sys/system/Object.h"

struct TPmDelimPoint {
  Integer fPos = 0;         // 1-based position of the delimiter's first character
  Integer DelimIndex = -1;  // index in the sorted delimiter list; -1 start or end; -2 phrase character
};

class TPmDelimPointList {
 public:
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  void AddValue(const TPmDelimPoint& Value) { fItems.push_back(Value); }
  void InsertValue(Integer Index, const TPmDelimPoint& Value);
  TPmDelimPoint Point(Integer AIndex) const;
  void DeleteAndFree(Integer AIndex);
  void Clear() { fItems.clear(); }
  std::vector<TPmDelimPoint>& Items() { return fItems; }

 private:
  std::vector<TPmDelimPoint> fItems;
};

// The setting of one delimiter word.
class TDelimWordExt : public TObject {
  PM_CLASS(TDelimWordExt, TObject)
 public:
  explicit TDelimWordExt(bool AWhiteBefore) : FWhiteBefore(AWhiteBefore) {}
  // The word counts only at the start of the text or right after a white character.
  bool FWhiteBefore = false;
};

class TPmWordParser : public TObject {
  PM_CLASS(TPmWordParser, TObject)
 public:
  TPmWordParser() = default;

  // Adds the word unless it is there already, letter case ignored.
  void AddDelimWord(const String& ADelimWord, bool AWhiteSpaceBeforeWord);
  void ClearDelimWords() { fDelimWords.clear(); }
  // Finds the items of AText and stands on the first.
  void Parse(const String& AText);

  void First() { fPointPos = fPoints.Count() > 0 ? 0 : -1; }
  void Last() { fPointPos = fPoints.Count() - 1; }
  void Next() {
    if (fPointPos < fPoints.Count() - 1) ++fPointPos;
  }
  void Previous() {
    if (fPointPos >= 0) --fPointPos;
  }
  bool Bof() const { return fPointPos < 0; }
  // The last point is the end of the text and is never read.
  bool Eof() const { return fPointPos >= fPoints.Count() - 1; }
  String Token() const;
  String TokenText() const;
  Integer TokenPos() const;

  Char EscapeChar() const { return fEscapeChar; }
  void SetEscapeChar(Char AValue) { fEscapeChar = AValue; }
  Char PhraseChar() const { return fPhraseChar; }
  void SetPhraseChar(Char AValue) { fPhraseChar = AValue; }

 private:
  struct TDelimWord {
    String Word;
    std::unique_ptr<TDelimWordExt> Ext;
  };

  void FindOccurrences(const String& AWord, Integer ADelimIndex, bool AWordEndTest, bool AWhiteBefore);

  TPmDelimPointList fPoints;
  std::vector<TDelimWord> fDelimWords;
  Char fEscapeChar = 0;
  Char fPhraseChar = 0;
  std::vector<bool> fEscPoss;  // by position: characters dropped from token texts
  String fText;
  Integer fPointPos = -1;
};
