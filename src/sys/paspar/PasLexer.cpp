/*
 * Splits UTF-16 Pascal text into tokens, one for each call of Next. Loading the text resets the
 * position and leaves an empty end token, so Next must run once before the first real token can be
 * read. Next skips blanks and comments, scans by the first character, and then stores the token
 * and the new position together. The line number and line start move only while blanks and
 * comments are skipped, since no token spans a line break.
 */
#include "sys/paspar/PasLexer.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {
// Every code unit from 0x80 up counts as a letter, so accented letters and both halves of a
// surrogate pair stay inside one identifier.
bool IsIdentStart(Char c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80; }
bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
bool IsHex(Char c) { return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }
bool IsIdentChar(Char c) { return IsIdentStart(c) || IsDigit(c); }

String Upper(const String& s) {
  String r = s;
  for (Char& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return r;
}

// Sorted, for the binary search. "STRING" and the directives are names, not keywords.
constexpr std::u16string_view kKeywords[] = {
    u"AND",          u"ARRAY",     u"AS",          u"ASM",           u"BEGIN",       u"CASE",
    u"CLASS",        u"CONST",     u"CONSTRUCTOR", u"DESTRUCTOR",    u"DISPINTERFACE", u"DIV",
    u"DO",           u"DOWNTO",    u"ELSE",        u"END",           u"EXCEPT",      u"EXPORTS",
    u"FILE",         u"FINALIZATION", u"FINALLY",  u"FOR",           u"FUNCTION",    u"GOTO",
    u"IF",           u"IMPLEMENTATION", u"IN",     u"INHERITED",     u"INITIALIZATION", u"INTERFACE",
    u"IS",           u"LABEL",     u"LIBRARY",     u"MOD",           u"NIL",         u"NOT",
    u"OBJECT",       u"OF",        u"OR",          u"PACKED",        u"PROCEDURE",   u"PROGRAM",
    u"PROPERTY",     u"RAISE",     u"RECORD",      u"REPEAT",        u"RESOURCESTRING", u"SET",
    u"SHL",          u"SHR",       u"THEN",        u"THREADVAR",     u"TO",          u"TRY",
    u"TYPE",         u"UNIT",      u"UNTIL",       u"USES",          u"VAR",         u"WHILE",
    u"WITH",         u"XOR"};
}  // namespace

bool TPasLexer::IsKeyword(const String& upper) {
  if (upper.empty()) return false;
  // The search compares code units exactly, so the argument must already be in upper case; a
  // lower-case word is not found.
  return std::binary_search(std::begin(kKeywords), std::end(kKeywords), std::u16string_view(upper));
}

void TPasLexer::SetText(const String& text) {
  fText = text;
  fPos = 0;
  if (!fText.empty() && fText[0] == 0xFEFF) fPos = 1;
  fLine = 0;
  fLineStart = 0;
  fToken = TPasToken();
}

void TPasLexer::LoadFromStream(TStream* stream) {
  String text;
  if (stream) {
    Int64 size = stream->GetSize() - stream->GetPosition();
    if (size > 0) {
      std::string bytes(static_cast<size_t>(size), '\0');
      size = stream->Read(bytes.data(), size);
      // Read may deliver fewer bytes than asked for, so the length follows its result: 5 bytes
      // give 2 characters.
      text.resize(static_cast<size_t>(size / 2));
      for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<Char>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
  }
  SetText(text);
}

void TPasLexer::NewLine(Integer& i) {
  // CR LF, LF and a lone CR each end a line.
  if (At(i) == u'\r' && At(i + 1) == u'\n') ++i;
  ++i;
  ++fLine;
  fLineStart = i;
}

void TPasLexer::SkipBlanksAndComments() {
  // A reference, so the scan moves fPos itself, in step with the line fields that NewLine updates.
  Integer& i = fPos;
  while (More(i)) {
    Char c = fText[i];
    if (c == u'\r' || c == u'\n') {
      NewLine(i);
    } else if (c <= u' ' || c == 0xFEFF) {
      ++i;
    } else if (c == u'/' && At(i + 1) == u'/') {
      while (More(i) && fText[i] != u'\r' && fText[i] != u'\n') ++i;
    } else if (c == u'{' || (c == u'(' && At(i + 1) == u'*')) {
      // Comments do not nest, and one kind does not close the other: a "*)" inside braces is plain
      // comment text.
      bool brace = c == u'{';
      i += brace ? 1 : 2;
      while (More(i)) {
        Char d = fText[i];
        if (brace && d == u'}') { ++i; break; }
        if (!brace && d == u'*' && At(i + 1) == u')') { i += 2; break; }
        if (d == u'\r' || d == u'\n') NewLine(i);
        else ++i;
      }
    } else {
      break;
    }
  }
}

void TPasLexer::ScanString(Integer& i) {
  // Quoted parts and #codes, adjacent ones forming one constant.
  for (;;) {
    if (At(i) == u'\'') {
      ++i;
      while (More(i)) {
        Char c = fText[i];
        // The line break stays unread, so that the next blank skipping counts the line.
        if (c == u'\r' || c == u'\n') break;
        ++i;
        if (c == u'\'') {
          // A doubled quote is a quote inside the string: 'it''s' stays one token.
          if (At(i) == u'\'') ++i;
          else break;
        }
      }
    } else if (At(i) == u'#') {
      ++i;
      if (At(i) == u'$') {
        ++i;
        while (IsHex(At(i))) ++i;
      } else {
        while (IsDigit(At(i))) ++i;
      }
    } else {
      return;
    }
  }
}

void TPasLexer::Next() {
  SkipBlanksAndComments();
  TPasToken t;
  t.Line = fLine;
  t.LineStart = fLineStart;
  t.Start = fPos;
  Integer i = fPos;
  if (!More(i)) {
    t.Kind = TPasTokenKind::ptEnd;
    t.RunPos = i;
    fToken = std::move(t);
    return;
  }
  Char c = fText[i];
  if (IsIdentStart(c)) {
    while (IsIdentChar(At(i))) ++i;
    t.Kind = TPasTokenKind::ptIdentifier;
  } else if (IsDigit(c)) {
    while (IsDigit(At(i))) ++i;
    // The dot needs a digit behind it, so "1..5" gives "1", ".." and "5" rather than a fraction.
    if (At(i) == u'.' && IsDigit(At(i + 1))) {
      ++i;
      while (IsDigit(At(i))) ++i;
    }
    // Without digits behind it the "e" starts the next token. The step of 2 passes the "e" and the
    // sign or first digit.
    if ((At(i) == u'e' || At(i) == u'E') &&
        (IsDigit(At(i + 1)) || ((At(i + 1) == u'+' || At(i + 1) == u'-') && IsDigit(At(i + 2))))) {
      i += 2;
      while (IsDigit(At(i))) ++i;
    }
    t.Kind = TPasTokenKind::ptNumber;
  } else if (c == u'$' && IsHex(At(i + 1))) {
    ++i;
    while (IsHex(At(i))) ++i;
    t.Kind = TPasTokenKind::ptNumber;
  } else if (c == u'\'' || c == u'#') {
    ScanString(i);
    t.Kind = TPasTokenKind::ptString;
  } else {
    Char d = At(i + 1);
    bool pair = (c == u':' && d == u'=') || (c == u'.' && d == u'.') || (c == u'<' && (d == u'=' || d == u'>')) ||
                (c == u'>' && d == u'=');
    i += pair ? 2 : 1;
    t.Kind = TPasTokenKind::ptSymbol;
  }
  t.Text = fText.substr(t.Start, i - t.Start);
  t.Upper = Upper(t.Text);
  if (t.Kind == TPasTokenKind::ptIdentifier && IsKeyword(t.Upper)) t.Kind = TPasTokenKind::ptKeyword;
  t.RunPos = i;
  // At the end of the text fPos stays where it is, so further calls give the end token again.
  fPos = i;
  fToken = std::move(t);
}

// Scans ahead with Next and then puts the old state back. Any new member that Next changes must be
// saved and restored here too.
TPasToken TPasLexer::Peek() {
  Integer pos = fPos, line = fLine, lineStart = fLineStart;
  TPasToken current = fToken;
  Next();
  TPasToken next = std::move(fToken);
  fToken = std::move(current);
  fPos = pos;
  fLine = line;
  fLineStart = lineStart;
  return next;
}

void TPasLexer::SkipToEnd() {
  fPos = static_cast<Integer>(fText.size());
  Next();
}
