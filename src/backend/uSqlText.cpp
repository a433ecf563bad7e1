/*
 * Cuts SQL text into tokens under a chosen set of quoting forms and answers questions about the
 * text from those tokens. Each successful Next takes at least one character and starts where the
 * last token ended, so the tokens cover the text without gaps and a loop over them ends. Tokens
 * carry only a position and a length, and the lexer refers to the caller's string, which must
 * outlive it unchanged. The fragment check reads a value once per dialect, while macro expansion
 * and the statement kind read it once in the default one.
 */
#include "backend/uSqlText.h"

#include "sys/system/Strings.h"

namespace {

bool IsBlankChar(Char c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }
// Words may hold characters from 0x80 up, but identifiers are ASCII only. So č1 is a word, yet
// {č1} is no placeholder.
bool IsWordStart(Char c) { return IsAsciiLetter(c) || c == u'_' || c >= 0x80; }
bool IsWordChar(Char c) { return IsWordStart(c) || IsDigit(c) || c == u'$'; }
bool IsIdentStart(Char c) { return IsAsciiLetter(c) || c == u'_'; }
bool IsIdentChar(Char c) { return IsIdentStart(c) || IsDigit(c); }

// Checks the half-open range from..to. An empty range fails, so {} is not a placeholder.
bool IsIdentifier(const String& s, size_t from, size_t to) {
  if (from >= to || !IsIdentStart(s[from])) return false;
  for (size_t i = from + 1; i < to; ++i)
    if (!IsIdentChar(s[i])) return false;
  return true;
}

// Small ASCII letters lie 32 above the capitals, as in 97 for a and 65 for A. Other letters stay
// as they are, so č and Č do not match.
Char AsciiUpper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }

bool SameTextAscii(const String& text, size_t pos, size_t len, const String& name) {
  if (len != name.size()) return false;
  for (size_t i = 0; i < len; ++i)
    if (AsciiUpper(text[pos + i]) != AsciiUpper(name[i])) return false;
  return true;
}

// Oracle's alternative quoting: the closing character of q'<open>.
Char QClose(Char open) {
  switch (open) {
    case u'[': return u']';
    case u'{': return u'}';
    case u'<': return u'>';
    case u'(': return u')';
    default: return open;
  }
}

}  // namespace

// Starts after the opening quote and returns the position after the closing one, or the text's
// size with closed false. For 'a''b' it starts at 1, skips the pair at 2 and 3, finds the end at 5
// and returns 6.
size_t TSqlLexer::QuotedEnd(size_t from, Char close, bool doubled, bool& closed) const {
  size_t i = from;
  while (i < fText.size()) {
    if (fText[i] == close) {
      if (doubled && i + 1 < fText.size() && fText[i + 1] == close) {
        i += 2;
        continue;
      }
      closed = true;
      return i + 1;
    }
    ++i;
  }
  closed = false;
  return i;
}

bool TSqlLexer::Next(TSqlToken& token) {
  const String& t = fText;
  const size_t n = t.size();
  if (fPos >= n) return false;
  size_t start = fPos, i = fPos;
  Char c = t[i];
  Char next = i + 1 < n ? t[i + 1] : Char(0);
  TSqlTokenKind kind = TSqlTokenKind::Other;
  bool closed = true;
  if (IsBlankChar(c)) {
    while (i < n && IsBlankChar(t[i])) ++i;
    kind = TSqlTokenKind::Blank;
  } else if (c == u'-' && next == u'-') {
    while (i < n && t[i] != u'\n') ++i;
    // The line feed is left for the following blank token. A line comment that runs to the end of
    // the text still counts as closed.
    kind = TSqlTokenKind::Comment;
  } else if (c == u'/' && next == u'*') {
    size_t end = t.find(u"*/", i + 2);
    closed = end != String::npos;
    i = closed ? end + 2 : n;
    kind = TSqlTokenKind::Comment;
  } else if (c == u'\'') {
    i = QuotedEnd(i + 1, u'\'', true, closed);
    kind = TSqlTokenKind::Literal;
  } else if (c == u'"') {
    i = QuotedEnd(i + 1, u'"', true, closed);
    kind = TSqlTokenKind::QuotedName;
  } else if (c == u'[' && (fDialect & (sqdBrackets | sqdBracketsSingle))) {
    // With sqdBrackets [a]]b] is one name; with sqdBracketsSingle alone the name is [a] and the
    // rest is read as further tokens.
    i = QuotedEnd(i + 1, u']', (fDialect & sqdBrackets) != 0, closed);
    kind = TSqlTokenKind::QuotedName;
  } else if (c == u'`' && (fDialect & sqdBackticks)) {
    i = QuotedEnd(i + 1, u'`', true, closed);
    kind = TSqlTokenKind::QuotedName;
  } else if (IsWordStart(c)) {
    while (i < n && IsWordChar(t[i])) ++i;
    kind = TSqlTokenKind::Word;
    // q'<...>' and nq'<...>': the word ends right at the quote.
    size_t len = i - start;
    // In q'[it's]' the word loop stops at 1, the closing character is ] and the scan starts at 3.
    // The quote at 5 is passed over because no ] precedes it; the pair at 7 and 8 ends the
    // literal, so i becomes 9.
    if ((fDialect & sqdOracleQuotes) && i + 1 < n && t[i] == u'\'' &&
        ((len == 1 && AsciiUpper(t[start]) == u'Q') ||
         (len == 2 && AsciiUpper(t[start]) == u'N' && AsciiUpper(t[start + 1]) == u'Q')) &&
        !IsBlankChar(t[i + 1])) {
      Char close = QClose(t[i + 1]);
      size_t j = i + 2;
      closed = false;
      for (; j + 1 < n; ++j)
        if (t[j] == close && t[j + 1] == u'\'') {
          closed = true;
          break;
        }
      i = closed ? j + 2 : n;
      kind = TSqlTokenKind::Literal;
    }
  } else if (IsDigit(c) || (c == u'.' && IsDigit(next))) {
    while (i < n && (IsWordChar(t[i]) || t[i] == u'.')) ++i;
    // Deliberately loose: 1.2.3 is one number, while 1e-5 comes out as 1e, a minus sign and 5.
    kind = TSqlTokenKind::Number;
  } else if (c == u'{') {
    size_t end = i + 1;
    while (end < n && IsIdentChar(t[end])) ++end;
    if (end < n && t[end] == u'}' && IsIdentifier(t, i + 1, end)) {
      i = end + 1;
      kind = TSqlTokenKind::Placeholder;
    } else {
      // Without an identifier and a closing brace only the brace itself is taken, so what follows
      // is still read for quotes, comments and separators.
      ++i;
    }
  } else if ((c == u':' || c == u'@' || c == u'$') && IsWordStart(next)) {
    // The mark needs a word start after it. In a::b the first colon is therefore a token of its
    // own and the second begins the parameter :b.
    ++i;
    while (i < n && IsWordChar(t[i])) ++i;
    kind = TSqlTokenKind::Parameter;
  } else if (c == u'?') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i;
    kind = TSqlTokenKind::Parameter;
  } else {
    ++i;
    kind = c == u';'   ? TSqlTokenKind::Separator
           : c == 0    ? TSqlTokenKind::Nul
           : c == u'(' ? TSqlTokenKind::OpenParen
           : c == u')' ? TSqlTokenKind::CloseParen
                       : TSqlTokenKind::Other;
  }
  fPos = i;
  token = {kind, start, i - start, closed};
  return true;
}

String SqlFragmentFault(const String& value) {
  // Tested before the lexers run, so the loop below needs no case for the Nul kind.
  if (value.find(Char(0)) != String::npos) return u"nulový znak";
  // Every server's lexer must see the same harmless fragment: a form one of them quotes
  // may hide a comment or separator from another.
  for (unsigned dialect : {unsigned(sqdPlain), unsigned(sqdBrackets), unsigned(sqdBracketsSingle | sqdBackticks),
                           unsigned(sqdOracleQuotes)}) {
    // The value [;] shows why one reading is not enough: with brackets it is a quoted name, but
    // the plain lexer sees a separator and the value is refused.
    TSqlLexer lexer(value, dialect);
    TSqlToken token;
    Integer depth = 0;
    while (lexer.Next(token)) {
      if (!token.Closed) return u"neukončený řetězec nebo komentář";
      switch (token.Kind) {
        case TSqlTokenKind::Separator: return u"oddělovač příkazů";
        case TSqlTokenKind::Comment: return u"komentář";
        case TSqlTokenKind::OpenParen: ++depth; break;
        case TSqlTokenKind::CloseParen:
          // Testing at each closing parenthesis refuses )( although its total is zero.
          if (--depth < 0) return u"neotevřená závorka";
          break;
        default: break;
      }
    }
    if (depth != 0) return u"neuzavřená závorka";
  }
  return String();
}

bool IsSqlMacroName(const String& name) {
  // Three characters are the least, as in {a}; the identifier test covers the part between the
  // braces.
  return name.size() >= 3 && name.front() == u'{' && name.back() == u'}' && IsIdentifier(name, 1, name.size() - 1);
}

String ExpandSqlMacros(const String& text, const std::vector<std::pair<String, String>>& macros) {
  if (macros.empty()) return text;
  String out;
  out.reserve(text.size());
  TSqlLexer lexer(text);
  TSqlToken token;
  while (lexer.Next(token)) {
    // Names are compared with their braces, so a macro has to be given as {SQL}. A placeholder
    // that matches none is copied unchanged.
    const String* value = nullptr;
    if (token.Kind == TSqlTokenKind::Placeholder)
      for (const auto& m : macros)
        if (SameTextAscii(text, token.Pos, token.Len, m.first)) value = &m.second;
    if (value)
      out += *value;
    else
      out.append(text, token.Pos, token.Len);
  }
  return out;
}

String SqlStatementKind(const String& text) {
  TSqlLexer lexer(text);
  TSqlToken token;
  while (lexer.Next(token)) {
    if (token.Kind == TSqlTokenKind::Blank || token.Kind == TSqlTokenKind::Comment) continue;
    if (token.Kind != TSqlTokenKind::Word) return String();
    String word = text.substr(token.Pos, token.Len);
    for (Char& ch : word) ch = AsciiUpper(ch);
    return word;
  }
  return String();
}
