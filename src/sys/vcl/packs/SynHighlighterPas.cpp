/*
 * Cuts one line at a time into tokens of the Pascal-like script and gives each a kind and a
 * display attribute. Each call of Next scans one token from fRun, choosing the branch by the first
 * character and one character of look-ahead. The only state that outlives a line is fRange, which
 * says whether a brace or a parenthesis-star comment is still open. A caller that starts in the
 * middle of a text must therefore set the range of the previous line's end before scanning.
 */
#include "sys/vcl/packs/SynHighlighterPas.h"

#include "sys/system/Strings.h"

PM_CLASS_IMPL(TSynPasSyn)

namespace {
bool IsHexDigit(Char c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }
}  // namespace

TSynPasSyn::TSynPasSyn(TComponent* owner) : TSynCustomHighlighter(owner) {
  // The attribute pointers have no initial value in the class, so each must be assigned here
  // before a getter can return it.
  fCommentAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Comment"));
  fCommentAttri->SetStyle(1 << fsItalic);
  fIdentifierAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Identifier"));
  fKeyAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Reserved word"));
  fKeyAttri->SetStyle(1 << fsBold);
  fNumberAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Number"));
  fSpaceAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Space"));
  fStringAttri = AddAttribute(New<TSynHighlighterAttributes>(u"String"));
  fSymbolAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Symbol"));
  // "exit" and "result" are ordinary identifiers in standard Pascal, but are listed here so that
  // they look like reserved words.
  fKeywords.Add({u"and", u"array", u"as", u"begin", u"case", u"const", u"div", u"do", u"downto", u"else", u"end",
                 u"except", u"exit", u"finally", u"for", u"function", u"if", u"in", u"is", u"mod", u"nil", u"not",
                 u"of", u"or", u"procedure", u"program", u"raise", u"record", u"repeat", u"result", u"shl",
                 u"shr", u"then", u"to", u"try", u"type", u"until", u"uses", u"var", u"while", u"with", u"xor"},
                tkKey);
}

TSynHighlighterAttributes* TSynPasSyn::GetDefaultAttribute(Integer index) const {
  switch (index) {
    case SYN_ATTR_COMMENT: return fCommentAttri;
    case SYN_ATTR_IDENTIFIER: return fIdentifierAttri;
    case SYN_ATTR_KEYWORD: return fKeyAttri;
    case SYN_ATTR_STRING: return fStringAttri;
    case SYN_ATTR_WHITESPACE: return fSpaceAttri;
    case SYN_ATTR_SYMBOL: return fSymbolAttri;
    // Numbers have no index of their own here, so callers must expect null for any index not
    // listed.
    default: return nullptr;
  }
}

TSynHighlighterAttributes* TSynPasSyn::GetTokenAttribute() const {
  switch (fTokenKind) {
    case tkComment: return fCommentAttri;
    case tkKey: return fKeyAttri;
    case tkNumber: return fNumberAttri;
    case tkSpace: return fSpaceAttri;
    case tkString: return fStringAttri;
    case tkSymbol: return fSymbolAttri;
    // Kinds without an attribute of their own, such as tkUnknown, are drawn as identifiers.
    default: return fIdentifierAttri;
  }
}

// Runs from fRun to the closing mark that matches fRange, or to the line's end. Without a closing
// mark fRange is left as it is, and the next line goes on in the same comment. Each style ignores
// the other's end: a "*)" inside a brace comment is plain text.
void TSynPasSyn::ScanComment() {
  const Integer len = static_cast<Integer>(fLine.size());
  fTokenKind = tkComment;
  while (fRun < len) {
    const Char c = fLine[static_cast<size_t>(fRun)];
    if (fRange == rsBor && c == u'}') {
      ++fRun;
      fRange = rsUnknown;
      return;
    }
    if (fRange == rsAnsi && c == u'*' && At(fRun + 1) == u')') {
      fRun += 2;
      fRange = rsUnknown;
      return;
    }
    ++fRun;
  }
}

void TSynPasSyn::Next() {
  if (!StartToken()) return;
  // Must come before all other tests, since inside an open comment quotes, digits and slashes have
  // no meaning.
  if (fRange == rsBor || fRange == rsAnsi) {
    ScanComment();
    return;
  }
  const Integer len = static_cast<Integer>(fLine.size());
  const Char c = fLine[static_cast<size_t>(fRun)];
  if (c == u' ' || c == u'\t') {
    fTokenKind = tkSpace;
    while (fRun < len && (fLine[static_cast<size_t>(fRun)] == u' ' || fLine[static_cast<size_t>(fRun)] == u'\t')) ++fRun;
    return;
  }
  if (c == u'/' && At(fRun + 1) == u'/') {
    fTokenKind = tkComment;
    fRun = len;
    return;
  }
  if (c == u'{' || (c == u'(' && At(fRun + 1) == u'*')) {
    fRange = c == u'{' ? rsBor : rsAnsi;
    // Skips the whole opening mark, so that the star of "(*" cannot also serve as the star of
    // "*)": "(*)" leaves the comment open.
    fRun += c == u'{' ? 1 : 2;
    ScanComment();
    return;
  }
  if (c == u'\'' || c == u'#') {
    // A string: quoted runs ('' inside) and #nn characters, joined.
    fTokenKind = tkString;
    while (fRun < len) {
      const Char d = fLine[static_cast<size_t>(fRun)];
      if (d == u'\'') {
        ++fRun;
        // Stops at a quote that is not followed by another one. In 'it''s' the quote at 3 is
        // doubled and both are skipped, the quote at 6 ends the run, and the token is 7 characters
        // long. An unclosed string ends with the line and leaves fRange alone.
        while (fRun < len && !(fLine[static_cast<size_t>(fRun)] == u'\'' && At(fRun + 1) != u'\'')) {
          fRun += fLine[static_cast<size_t>(fRun)] == u'\'' ? 2 : 1;
        }
        if (fRun < len) ++fRun;
      } else if (d == u'#' && (IsDigit(At(fRun + 1)) || At(fRun + 1) == u'$')) {
        fRun += 2;
        while (fRun < len && IsHexDigit(fLine[static_cast<size_t>(fRun)])) ++fRun;
      } else {
        break;
      }
    }
    // Only a "#" without a digit or "$" after it gets here unmoved. It must be taken as one
    // symbol, or the token would be empty and scanning would not advance.
    if (fRun == fTokenPos) {
      ++fRun;
      fTokenKind = tkSymbol;
    }
    return;
  }
  if (IsDigit(c) || (c == u'$' && IsHexDigit(At(fRun + 1)))) {
    fTokenKind = tkNumber;
    ++fRun;
    // A dot counts only before a digit, so "1..10" gives "1", two dots as symbols, and "10", while
    // "1.5" is one number.
    while (fRun < len && (IsHexDigit(fLine[static_cast<size_t>(fRun)]) ||
                          (fLine[static_cast<size_t>(fRun)] == u'.' && IsDigit(At(fRun + 1)))))
      ++fRun;
    return;
  }
  if (IsIdentChar(c)) {
    while (fRun < len && IsIdentChar(fLine[static_cast<size_t>(fRun)])) ++fRun;
    fTokenKind = fKeywords.Find(fLine.data() + fTokenPos, fRun - fTokenPos, tkIdentifier);
    return;
  }
  ++fRun;
  // Both halves of a surrogate pair go into one token, so a character is not split between two.
  if (c >= 0xD800 && c <= 0xDBFF && At(fRun) >= 0xDC00 && At(fRun) <= 0xDFFF) {
    ++fRun;
    fTokenKind = tkUnknown;
    return;
  }
  fTokenKind = (c > u' ' && c < 0x7F) ? tkSymbol : tkUnknown;
}
