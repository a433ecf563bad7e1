// SQL text as the servers' lexers see it: literals, quoted names, comments, separators.
// The action and entity routines use it to put macro values into descriptor texts (only
// whole tokens outside literals and comments, in one pass), to refuse values that could
// change what the statement does, and to find the kind of a statement.
#pragma once

#include <utility>
#include <vector>

#include "sys/system/Types.h"

enum class TSqlTokenKind {
  Blank,        // white space
  Comment,      // -- to the line's end, /* ... */
  Literal,      // '...' with '', Oracle's q'<...>'
  QuotedName,   // "..." with "", [...] with ]], `...` with ``
  Word,         // a name or key word: letters, digits, "_", "$" and characters beyond ASCII
  Placeholder,  // {Name}: a macro's place in a descriptor text
  Parameter,    // :name, @name, $name, ?, ?NNN
  Number,
  Separator,    // ;
  Nul,          // a NUL character: a server's text would end there
  OpenParen,
  CloseParen,
  Other,        // any other single character
};

struct TSqlToken {
  TSqlTokenKind Kind;
  size_t Pos, Len;
  bool Closed = true;  // false for a literal, quoted name or block comment left open
};

// Which quoting forms a server's lexer knows besides '...' and "...".
enum TSqlDialect : unsigned {
  sqdPlain = 0,           // InterBase/Firebird
  sqdBrackets = 1,        // [...] with ]] (SQL Server)
  sqdBracketsSingle = 2,  // [...] up to the first ] (SQLite)
  sqdBackticks = 4,       // `...` with `` (SQLite)
  sqdOracleQuotes = 8,    // q'<...>', nq'<...>'
  sqdAll = sqdBrackets | sqdBackticks,  // the form a descriptor's own text is read in
};

class TSqlLexer {
 public:
  TSqlLexer(const String& text, unsigned dialect = sqdAll) : fText(text), fDialect(dialect) {}
  // The next token; false at the end of the text.
  bool Next(TSqlToken& token);

 private:
  size_t QuotedEnd(size_t from, Char close, bool doubled, bool& closed) const;
  const String& fText;
  unsigned fDialect;
  size_t fPos = 0;
};

// Why a macro value is no plain fragment of a statement under some server's lexer (a
// separator, a comment, a NUL, a literal, name or comment left open, or parentheses that
// close what the value did not open or stay open); empty when it is one.
String SqlFragmentFault(const String& value);

// A macro name: an identifier (letters, digits, "_") in braces, "{SQL}". A bare word is
// none: it could stand for any column or key word of the descriptor's text.
bool IsSqlMacroName(const String& name);

// The text with every placeholder token of a macro name (letter case ignored) outside
// literals, quoted names and comments replaced by its value, in one pass: values are never
// read again. Pairs of name and value; the last of equal names wins.
String ExpandSqlMacros(const String& text, const std::vector<std::pair<String, String>>& macros);

// The first word of the statement after blanks and comments, upper-cased (ASCII).
String SqlStatementKind(const String& text);
