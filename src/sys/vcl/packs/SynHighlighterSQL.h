// The SQL highlighter: reserved words, data types, functions, identifiers (plain, quoted,
// :parameters and @variables), numbers, strings, comments ("--" to the line's end and
// "/* */" across lines) and symbols.
#pragma once

#include "sys/vcl/packs/SynEditHighlighter.h"

// Declared outside the class, so these names are visible to every file that includes this header,
// and another global enum with the same names would clash. GetTokenKind returns these numbers;
// they mean nothing for another highlighter's tokens.
enum TSynSQLTokenKind {
  tkComment, tkDatatype, tkFunction, tkIdentifier, tkKey, tkNull, tkNumber, tkSpace, tkString, tkSymbol,
  tkUnknown, tkVariable, tkDelimitedIdentifier
};

// Highlighter that carries one value, fRange, from line to line. Lines must be scanned in order,
// or started with SetRange and the value GetRange gave at the end of the line before. Next sets
// the token kind, and GetTokenAttribute turns it into an attribute.
class TSynSQLSyn : public TSynCustomHighlighter {
  PM_CLASS(TSynSQLSyn, TSynCustomHighlighter)
 public:
  explicit TSynSQLSyn(TComponent* owner = nullptr);
  TSynHighlighterAttributes* GetDefaultAttribute(Integer index) const override;
  void Next() override;
  TSynHighlighterAttributes* GetTokenAttribute() const override;
  Integer GetTokenKind() const override { return fTokenKind; }
  TSynRange GetRange() const override { return fRange; }
  void SetRange(TSynRange value) override { fRange = value; }
  void ResetRange() override { fRange = rsUnknown; }

  TSynHighlighterAttributes* CommentAttri() const { return fCommentAttri; }
  TSynHighlighterAttributes* DataTypeAttri() const { return fDataTypeAttri; }
  TSynHighlighterAttributes* FunctionAttri() const { return fFunctionAttri; }
  TSynHighlighterAttributes* IdentifierAttri() const { return fIdentifierAttri; }
  TSynHighlighterAttributes* KeyAttri() const { return fKeyAttri; }
  TSynHighlighterAttributes* NumberAttri() const { return fNumberAttri; }
  TSynHighlighterAttributes* SpaceAttri() const { return fSpaceAttri; }
  TSynHighlighterAttributes* StringAttri() const { return fStringAttri; }
  TSynHighlighterAttributes* SymbolAttri() const { return fSymbolAttri; }
  TSynHighlighterAttributes* VariableAttri() const { return fVariableAttri; }
  TSynHighlighterAttributes* DelimitedIdentifierAttri() const { return fDelimitedIdentifierAttri; }

  // What was left open at the line's end: nothing, a block comment, a string or a quoted name. The
  // same numbers mean other things in the Pascal highlighter, where 2 is an open "(*" comment, so
  // ranges stored with one cannot be used with the other.
  static constexpr TSynRange rsUnknown = 0, rsComment = 1, rsString = 2, rsDelimited = 3;

 private:
  // Takes the closing quote and the range to store if the line ends before it.
  void ScanTo(Char close, TSynRange range);
  void ScanComment();
  TSynHighlighterAttributes *fCommentAttri, *fDataTypeAttri, *fFunctionAttri, *fIdentifierAttri, *fKeyAttri,
      *fNumberAttri, *fSpaceAttri, *fStringAttri, *fSymbolAttri, *fVariableAttri, *fDelimitedIdentifierAttri;
  TSynKeywordTable fKeywords;
  Integer fTokenKind = tkNull;
  // Starts with nothing open, the state needed for the first line of a text.
  TSynRange fRange = rsUnknown;
};
