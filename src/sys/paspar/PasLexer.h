// The lexer of the Pascal-syntax stand-in: UTF-16 source, one significant token at a time.
// It never fails: an unterminated comment or string ends at the end of the text (a string
// also at the end of its line), and a character it does not know is a symbol of its own.
#pragma once

#include <cstdint>

#include "sys/system/Streams.h"
#include "sys/system/Types.h"

enum class TPasTokenKind : uint8_t { ptEnd, ptIdentifier, ptKeyword, ptNumber, ptString, ptSymbol };

struct TPasToken {
  TPasTokenKind Kind = TPasTokenKind::ptEnd;
  String Text;       // as written
  String Upper;      // Text in upper case (ASCII), for keyword and name comparisons
  Integer Line = 0;  // 0-based
  Integer LineStart = 0;  // offset of the line's first character
  Integer Start = 0;      // offset of the token's first character
  Integer RunPos = 0;     // offset just behind the token: where the lexer goes on
};

class TPasLexer {
 public:
  void SetText(const String& text);
  // The whole stream as UTF-16 little-endian; a leading byte-order mark is skipped and an
  // odd last byte dropped.
  void LoadFromStream(TStream* stream);
  const String& Text() const { return fText; }

  // Scans the next significant token (comments and white space skipped).
  void Next();
  // The token after the current one, the lexer unmoved.
  TPasToken Peek();
  // Makes the current token the end of the text.
  void SkipToEnd();

  const TPasToken& Token() const { return fToken; }
  TPasTokenKind Kind() const { return fToken.Kind; }
  bool AtEnd() const { return fToken.Kind == TPasTokenKind::ptEnd; }
  Integer RunPos() const { return fToken.RunPos; }
  Integer Line() const { return fToken.Line; }
  Integer LineStart() const { return fToken.LineStart; }

  static bool IsKeyword(const String& upper);

 private:
  Char At(Integer i) const { return i < static_cast<Integer>(fText.size()) ? fText[i] : Char(0); }
  bool More(Integer i) const { return i < static_cast<Integer>(fText.size()); }
  void NewLine(Integer& i);
  void SkipBlanksAndComments();
  void ScanString(Integer& i);

  String fText;
  Integer fPos = 0;
  Integer fLine = 0;
  Integer fLineStart = 0;
  TPasToken fToken;
};
