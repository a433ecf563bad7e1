// A small highlighter for the Pascal-like script language: reserved words, identifiers,
// numbers ($hex too), strings ('...' and #nn characters), comments ("//", "{ }" and "(* *)",
// the last two across lines) and symbols.
#pragma once

#include "sys/vcl/packs/SynEditHighlighter.h"

// Highlighter whose whole memory between lines is fRange. After a line's tokens have been read
// with Next, GetRange gives the state at its end, and SetRange with that value prepares the
// following line; ResetRange prepares the first line of a text.
class TSynPasSyn : public TSynCustomHighlighter {
  PM_CLASS(TSynPasSyn, TSynCustomHighlighter)
 public:
  // Nested in the class, so these names can live beside the SQL highlighter's global ones. The
  // numbers differ too: tkKey is 2 here and 4 there.
  enum TTokenKind { tkComment, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol, tkUnknown };
  // No open comment, an open "{" comment, and an open "(*" comment. Zero is also what a new line
  // record in the text buffer holds.
  static constexpr TSynRange rsUnknown = 0, rsBor = 1, rsAnsi = 2;

  explicit TSynPasSyn(TComponent* owner = nullptr);
  TSynHighlighterAttributes* GetDefaultAttribute(Integer index) const override;
  void Next() override;
  TSynHighlighterAttributes* GetTokenAttribute() const override;
  Integer GetTokenKind() const override { return fTokenKind; }
  TSynRange GetRange() const override { return fRange; }
  void SetRange(TSynRange value) override { fRange = value; }
  void ResetRange() override { fRange = rsUnknown; }

  // These hand out the live attribute objects, so a style changed through them applies to later
  // GetTokenAttribute results as well.
  TSynHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TSynHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TSynHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TSynHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TSynHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TSynHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TSynHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }

 private:
  void ScanComment();
  TSynHighlighterAttributes *fCommentAttri, *fIdentifierAttri, *fKeyAttri, *fNumberAttri, *fSpaceAttri,
      *fStringAttri, *fSymbolAttri;
  TSynKeywordTable fKeywords;
  // An Integer rather than the enum, as it also takes the kinds that the keyword table returns.
  Integer fTokenKind = tkNull;
  TSynRange fRange = rsUnknown;
};
