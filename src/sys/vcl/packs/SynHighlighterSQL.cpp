/*
 * Cuts a line of SQL into tokens and gives each a kind and a display attribute. Next first
 * continues whatever an earlier line left open, then chooses a branch by the first character with
 * up to two characters of look-ahead. ScanTo and ScanComment consume the constructs that may cross
 * lines, and record in fRange whether they were closed. The order of the branches matters:
 * comments, numbers and variables are tried before the symbol list that also holds their first
 * characters.
 */
#include "sys/vcl/packs/SynHighlighterSQL.h"

#include "sys/system/Strings.h"

PM_CLASS_IMPL(TSynSQLSyn)

namespace {
// Counts the no-break space (0xA0) as a blank too, so that text pasted from a web page or a
// document does not show it as an unknown character.
bool IsSpace(Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }
}  // namespace

// Creates the attributes and fills one keyword table with three groups of words, each under its
// own token kind. The attribute pointers have no initial value in the class, so all are assigned
// here.
TSynSQLSyn::TSynSQLSyn(TComponent* owner) : TSynCustomHighlighter(owner) {
  fCommentAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Comment"));
  fCommentAttri->SetStyle(1 << fsItalic);
  fCommentAttri->SetForeground(clGreen);
  fDataTypeAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Datatype", u"Data type"));
  fDataTypeAttri->SetStyle(1 << fsBold);
  fFunctionAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Function"));
  fIdentifierAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Identifier"));
  fKeyAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Reserved word"));
  fKeyAttri->SetStyle(1 << fsBold);
  fKeyAttri->SetForeground(clNavy);
  fNumberAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Number"));
  fNumberAttri->SetForeground(clMaroon);
  fSpaceAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Space"));
  fStringAttri = AddAttribute(New<TSynHighlighterAttributes>(u"String"));
  fStringAttri->SetForeground(clBlue);
  fSymbolAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Symbol"));
  fVariableAttri = AddAttribute(New<TSynHighlighterAttributes>(u"Variable"));
  fVariableAttri->SetForeground(clPurple);
  fDelimitedIdentifierAttri = AddAttribute(New<TSynHighlighterAttributes>(u"DelimitedIdentifier", u"Delimited identifier"));
  // No word stands in more than one of the three groups, so its kind does not depend on the order
  // of the Add calls. Keep that when adding words: LEFT and RIGHT, which some dialects also have
  // as functions, are listed only here.
  fKeywords.Add({u"ADD", u"ALL", u"ALTER", u"AND", u"ANY", u"AS", u"ASC", u"BEGIN", u"BETWEEN", u"BY",
                 u"CASCADE", u"CASE", u"CHECK", u"COLUMN", u"COMMIT", u"CONSTRAINT", u"CREATE", u"CROSS",
                 u"CURRENT", u"CURSOR", u"DECLARE", u"DEFAULT", u"DELETE", u"DESC", u"DISTINCT", u"DROP", u"ELSE",
                 u"END", u"ESCAPE", u"EXCEPT", u"EXECUTE", u"EXISTS", u"FETCH", u"FOR", u"FOREIGN", u"FROM",
                 u"FULL", u"GRANT", u"GROUP", u"HAVING", u"IF", u"IN", u"INDEX", u"INNER", u"INSERT",
                 u"INTERSECT", u"INTO", u"IS", u"JOIN", u"KEY", u"LEFT", u"LIKE", u"LIMIT", u"NOT", u"NULL",
                 u"OF", u"OFFSET", u"ON", u"OR", u"ORDER", u"OUTER", u"PRIMARY", u"PROCEDURE", u"REFERENCES",
                 u"RETURNS", u"REVOKE", u"RIGHT", u"ROLLBACK", u"ROWS", u"SELECT", u"SET", u"TABLE", u"THEN",
                 u"TO", u"TOP", u"TRANSACTION", u"TRIGGER", u"UNION", u"UNIQUE", u"UPDATE", u"USING", u"VALUES",
                 u"VIEW", u"WHEN", u"WHERE", u"WITH"},
                tkKey);
  fKeywords.Add({u"BIGINT", u"BINARY", u"BIT", u"BLOB", u"BOOLEAN", u"CHAR", u"CHARACTER", u"CLOB", u"DATE",
                 u"DATETIME", u"DECIMAL", u"DOUBLE", u"FLOAT", u"INT", u"INTEGER", u"MONEY", u"NCHAR", u"NUMERIC",
                 u"NVARCHAR", u"REAL", u"SMALLINT", u"TEXT", u"TIME", u"TIMESTAMP", u"TINYINT", u"VARBINARY",
                 u"VARCHAR"},
                tkDatatype);
  fKeywords.Add({u"ABS", u"AVG", u"CAST", u"COALESCE", u"CONCAT", u"CONVERT", u"COUNT", u"DATEADD", u"DATEDIFF",
                 u"GETDATE", u"ISNULL", u"LEN", u"LENGTH", u"LOWER", u"LTRIM", u"MAX", u"MIN", u"NULLIF", u"ROUND",
                 u"RTRIM", u"SUBSTRING", u"SUM", u"TRIM", u"UPPER"},
                tkFunction);
}

TSynHighlighterAttributes* TSynSQLSyn::GetDefaultAttribute(Integer index) const {
  switch (index) {
    case SYN_ATTR_COMMENT: return fCommentAttri;
    case SYN_ATTR_IDENTIFIER: return fIdentifierAttri;
    case SYN_ATTR_KEYWORD: return fKeyAttri;
    case SYN_ATTR_STRING: return fStringAttri;
    case SYN_ATTR_WHITESPACE: return fSpaceAttri;
    case SYN_ATTR_SYMBOL: return fSymbolAttri;
    // Data types, functions, numbers, variables and delimited identifiers have no index here, so
    // callers must expect null.
    default: return nullptr;
  }
}

TSynHighlighterAttributes* TSynSQLSyn::GetTokenAttribute() const {
  switch (fTokenKind) {
    case tkComment: return fCommentAttri;
    case tkDatatype: return fDataTypeAttri;
    case tkFunction: return fFunctionAttri;
    case tkIdentifier: return fIdentifierAttri;
    case tkKey: return fKeyAttri;
    case tkNumber: return fNumberAttri;
    case tkSpace: return fSpaceAttri;
    case tkString: return fStringAttri;
    case tkSymbol: return fSymbolAttri;
    case tkVariable: return fVariableAttri;
    case tkDelimitedIdentifier: return fDelimitedIdentifierAttri;
    // Reached for tkUnknown and tkNull, which have no attribute of their own.
    default: return fIdentifierAttri;
  }
}

// A quoted run up to its closing quote (doubled quotes stay inside); open at the line's end.
void TSynSQLSyn::ScanTo(Char close, TSynRange range) {
  // fRun must already be past the opening quote, or that quote would be taken for the closing one.
  // The caller sets fTokenKind, as the same scan serves strings and quoted names.
  const Integer len = static_cast<Integer>(fLine.size());
  while (fRun < len) {
    if (fLine[static_cast<size_t>(fRun)] == close) {
      // A doubled quote stands for one quote inside the text. In 'a''b' the scan starts at 1,
      // jumps from 2 to 4, finds the single quote at 5 and ends at 6.
      if (At(fRun + 1) == close) {
        fRun += 2;
        continue;
      }
      ++fRun;
      fRange = rsUnknown;
      return;
    }
    ++fRun;
  }
  // No closing quote on this line: the caller's range is kept so that Next resumes with the same
  // kind of token on the next line.
  fRange = range;
}

void TSynSQLSyn::ScanComment() {
  const Integer len = static_cast<Integer>(fLine.size());
  fTokenKind = tkComment;
  while (fRun < len) {
    if (fLine[static_cast<size_t>(fRun)] == u'*' && At(fRun + 1) == u'/') {
      fRun += 2;
      fRange = rsUnknown;
      return;
    }
    ++fRun;
  }
  fRange = rsComment;
}

void TSynSQLSyn::Next() {
  // When there is no token to read, fRange is left untouched, so an open comment or string stays
  // open.
  if (!StartToken()) return;
  const Integer len = static_cast<Integer>(fLine.size());
  // A comment, string or quoted name left open by an earlier line goes on.
  switch (fRange) {
    case rsComment: ScanComment(); return;
    case rsString:
      fTokenKind = tkString;
      ScanTo(u'\'', rsString);
      return;
    case rsDelimited:
      fTokenKind = tkDelimitedIdentifier;
      ScanTo(u'"', rsDelimited);
      return;
    default: break;
  }
  const Char c = fLine[static_cast<size_t>(fRun)];
  if (IsSpace(c)) {
    fTokenKind = tkSpace;
    while (fRun < len && IsSpace(fLine[static_cast<size_t>(fRun)])) ++fRun;
    return;
  }
  // Ends with the line, so fRange is not changed. A single "-" falls through to the symbols.
  if (c == u'-' && At(fRun + 1) == u'-') {
    fTokenKind = tkComment;
    fRun = len;
    return;
  }
  if (c == u'/' && At(fRun + 1) == u'*') {
    fRun += 2;
    ScanComment();
    return;
  }
  if (c == u'\'') {
    fTokenKind = tkString;
    ++fRun;
    ScanTo(u'\'', rsString);
    return;
  }
  if (c == u'"') {
    fTokenKind = tkDelimitedIdentifier;
    ++fRun;
    ScanTo(u'"', rsDelimited);
    return;
  }
  // A leading dot needs a digit after it: ".5" is a number, while the dot in "t.name" is left for
  // the symbols.
  if (IsDigit(c) || (c == u'.' && IsDigit(At(fRun + 1)))) {
    fTokenKind = tkNumber;
    while (fRun < len && (IsDigit(fLine[static_cast<size_t>(fRun)]) || fLine[static_cast<size_t>(fRun)] == u'.')) ++fRun;
    // The exponent is taken only if a digit follows the "e" or its sign. In "1.5e-3" the first
    // loop stops at 3, the step of 2 passes "e-", and the last loop takes the "3". In "2e" the
    // number is just "2", and the "e" starts the next token.
    if ((At(fRun) == u'e' || At(fRun) == u'E') &&
        (IsDigit(At(fRun + 1)) || ((At(fRun + 1) == u'+' || At(fRun + 1) == u'-') && IsDigit(At(fRun + 2))))) {
      fRun += 2;
      while (fRun < len && IsDigit(fLine[static_cast<size_t>(fRun)])) ++fRun;
    }
    return;
  }
  // Without a name after it, as in ":=", the colon is left to the symbols below.
  if ((c == u':' || c == u'@') && IsIdentChar(At(fRun + 1))) {
    fTokenKind = tkVariable;
    ++fRun;
    while (fRun < len && IsIdentChar(fLine[static_cast<size_t>(fRun)])) ++fRun;
    return;
  }
  if (IsIdentChar(c)) {
    while (fRun < len && IsIdentChar(fLine[static_cast<size_t>(fRun)])) ++fRun;
    // tkIdentifier is passed as the kind for a word that is in none of the three groups.
    fTokenKind = fKeywords.Find(fLine.data() + fTokenPos, fRun - fTokenPos, tkIdentifier);
    return;
  }
  // Moves on before the kind is decided, so that every remaining character is consumed and
  // At(fRun) below looks at the one after c.
  ++fRun;
  switch (c) {
    // Square brackets are plain symbols here, so a name written as [name] is cut into a bracket, a
    // word and a bracket, not one delimited identifier.
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u',': case u';': case u'.':
    case u'+': case u'-': case u'*': case u'/': case u'%': case u'=': case u'<': case u'>': case u'!':
    case u'|': case u'&': case u'^': case u'~': case u':': case u'?': case u'@':
      fTokenKind = tkSymbol;
      break;
    default:
      // A surrogate pair stays one token.
      if (c >= 0xD800 && c <= 0xDBFF && At(fRun) >= 0xDC00 && At(fRun) <= 0xDFFF) ++fRun;
      fTokenKind = tkUnknown;
  }
}
