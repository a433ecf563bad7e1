/*
 * Checks Pascal source by recursive descent without building a tree. Run and RunText load the
 * lexer and call ParseFile, which loops over sections, routines and blocks; each rule starts at
 * the current token and consumes what belongs to it through Next and Expect. A mismatch goes to
 * Error, which counts, reports and throws; the loops over declarations, members and statements
 * catch that and resume through Recover or RecoverMember. Names and types have small rules of
 * their own, the positions where a descendant can collect something, while expressions are skipped
 * by counting brackets.
 */
#include "sys/paspar/PasParser.h"

#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPasParser)

namespace {
using K = TPasTokenKind;

// Unwinds a rule to the nearest recovery point; the message has been reported.
struct EPasSyntax {};

bool OneOf(const String& upper, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (upper == w) return true;
  return false;
}
}  // namespace

// Counts the nesting of the recursive rules; a rule entered too deep skips its construct.
struct TPasParser::TNesting {
  explicit TNesting(TPasParser* p) : fParser(p), fLevel(p->fNesting, p->fNesting + 1) {}
  // Routines, types and blocks share this one counter, so a mixture of them counts towards the
  // same limit. A level equal to kMaxNesting is still accepted.
  bool TooDeep() const { return fParser->fNesting > kMaxNesting; }
  TPasParser* fParser;
  TValueRollback<Integer> fLevel;
};

void TPasParser::Run(TStream* stream) {
  fLexer.LoadFromStream(stream);
  ParseFile();
}

void TPasParser::RunText(const String& text) {
  fLexer.SetText(text);
  ParseFile();
}

// Rules advance through here and not through the lexer, because Recover compares fTokenIndex to
// tell whether a failed rule consumed anything.
void TPasParser::Next() {
  fLexer.Next();
  ++fTokenIndex;
}

// Consumes the current token if it fits and throws otherwise. Without a text any token of the kind
// will do, as for identifiers.
void TPasParser::Expect(TPasTokenKind kind, const char16_t* upper) {
  if (Token().Kind != kind || (upper && Token().Upper != upper)) {
    String want = upper ? String(upper) : kind == K::ptIdentifier ? String(u"identifier") : String(u"token");
    Error(u"'" + want + u"' expected but '" + (AtEnd() ? String(u"end of text") : Token().Text) + u"' found");
  }
  Next();
}

bool TPasParser::IsKeyword(const char16_t* upper) const {
  return Token().Kind == K::ptKeyword && Token().Upper == upper;
}

bool TPasParser::IsSymbol(const char16_t* text) const {
  return Token().Kind == K::ptSymbol && Token().Text == text;
}

void TPasParser::Error(const String& message) {
  ++fErrorCount;
  if (OnMessage) OnMessage(message, Token().Line + 1, Token().Start - Token().LineStart + 1);
  throw EPasSyntax();
}

// "begin", "end", "interface" and "class" are not in this list; loops that must stop at them test
// for them separately.
bool TPasParser::IsSectionKeyword() const {
  return Token().Kind == K::ptKeyword &&
         OneOf(Token().Upper, {u"CONST", u"TYPE", u"VAR", u"LABEL", u"RESOURCESTRING", u"THREADVAR", u"PROCEDURE",
                               u"FUNCTION", u"CONSTRUCTOR", u"DESTRUCTOR", u"IMPLEMENTATION", u"INITIALIZATION",
                               u"FINALIZATION", u"USES"});
}

// Skips to the next synchronising token: past a ";", or up to "begin", "end" or a section
// keyword. The failed rule's first token is consumed at least, so no loop repeats it.
void TPasParser::Recover(Integer startIndex) {
  // An equal index means that the rule failed on its first token. Leaving that token in place
  // would let the calling loop fail on it again without end.
  if (fTokenIndex == startIndex && !AtEnd()) Next();
  while (!AtEnd()) {
    if (IsSymbol(u";")) {
      Next();
      return;
    }
    if (IsKeyword(u"BEGIN") || IsKeyword(u"END") || IsSectionKeyword()) return;
    Next();
  }
}

// Skips the construct that starts at the current token to its closing token, without
// descending into it.
void TPasParser::SkipNested() {
  Integer balance = 0;
  // The body runs before the test, so the opening token is counted first: "begin ( ) end" gives 1,
  // 2, 1, 0 and stops behind "end". At a token that opens nothing, just that token is skipped.
  do {
    if (Token().Kind == K::ptKeyword &&
        OneOf(Token().Upper, {u"BEGIN", u"CASE", u"TRY", u"ASM", u"RECORD", u"OBJECT", u"REPEAT"}))
      ++balance;
    else if (IsSymbol(u"(") || IsSymbol(u"["))
      ++balance;
    else if (IsKeyword(u"END") || IsKeyword(u"UNTIL") || IsSymbol(u")") || IsSymbol(u"]"))
      --balance;
    Next();
  } while (balance > 0 && !AtEnd());
}

void TPasParser::ParseFile() {
  fNesting = 0;
  fTokenIndex = 0;
  fErrorCount = 0;
  fInterfacePart = false;
  // Loads the first token; until then the lexer holds an empty end token and AtEnd would be true.
  Next();
  try {
    if (IsKeyword(u"UNIT") || IsKeyword(u"PROGRAM") || IsKeyword(u"LIBRARY")) {
      Next();
      SkipToSemicolon();
    }
  } catch (EPasSyntax&) {
    // No token has the index -1, so Recover is not forced to consume one and can stop at a section
    // keyword right here.
    Recover(-1);
  }
  while (!AtEnd()) {
    Integer start = fTokenIndex;
    try {
      if (IsKeyword(u"INTERFACE")) {
        // From here to "implementation" routines are read as headings alone, without a body.
        fInterfacePart = true;
        Next();
        continue;
      }
      if (IsKeyword(u"IMPLEMENTATION")) {
        ImplementationSection();
        continue;
      }
      if (DeclSection(fInterfacePart)) continue;
      if (IsKeyword(u"BEGIN")) {
        Block();
        // "end." finishes the source, and text behind it is not looked at. With another token the
        // loop goes on.
        if (IsSymbol(u".")) return;
        continue;
      }
      if (IsKeyword(u"INITIALIZATION") || IsKeyword(u"FINALIZATION")) {
        Next();
        // The list stops in front of "finalization" or "end", which the next rounds of this loop
        // take.
        StatementList();
        continue;
      }
      if (IsKeyword(u"END")) {
        Next();
        if (IsSymbol(u".")) return;
        continue;
      }
      if (IsSymbol(u";")) {
        Next();
        continue;
      }
      Error(u"Declaration expected but '" + Token().Text + u"' found");
    } catch (EPasSyntax&) {
      Recover(start);
    }
  }
}

void TPasParser::ImplementationSection() {
  if (fInterfaceOnly) {
    // The current token becomes the end of the text, which also ends the loop in ParseFile.
    fLexer.SkipToEnd();
    return;
  }
  fInterfacePart = false;
  Next();
}

void TPasParser::UsesClause() {
  Next();
  for (;;) {
    // A unit may also be named by a string; anything else must be an identifier before
    // UsesUnitName is entered.
    if (Token().Kind != K::ptString) RequireIdentifier();
    UsesUnitName();
    if (!IsSymbol(u",")) break;
    Next();
  }
  Expect(K::ptSymbol, u";");
}

void TPasParser::UsesUnitName() {
  if (Token().Kind == K::ptString) {
    Next();
    return;
  }
  Expect(K::ptIdentifier);
  while (IsSymbol(u".")) {
    Next();
    Expect(K::ptIdentifier);
  }
  // Takes forms such as "Forms.Main in 'Main.pas'".
  if (IsKeyword(u"IN")) {
    Next();
    Expect(K::ptString);
  }
}

// One section or routine at the current token; false when the token starts none.
bool TPasParser::DeclSection(bool headingsOnly) {
  const TPasToken& t = Token();
  if (t.Kind != K::ptKeyword) return false;
  // Runs one rule for each declaration behind the section keyword. Errors are caught per
  // declaration, so a bad one does not cost the rest of the section. "class" ends the loop because
  // a class method's body, "class procedure TFoo.Run", may follow directly.
  auto items = [this](void (TPasParser::*item)()) {
    Next();
    while (!AtEnd() && !IsSectionKeyword() && !IsKeyword(u"BEGIN") && !IsKeyword(u"END") &&
           !IsKeyword(u"IMPLEMENTATION") && !IsKeyword(u"INTERFACE") && !IsKeyword(u"CLASS")) {
      Integer start = fTokenIndex;
      try {
        RequireIdentifier();
        (this->*item)();
      } catch (EPasSyntax&) {
        Recover(start);
      }
    }
  };
  if (OneOf(t.Upper, {u"CONST", u"RESOURCESTRING"})) {
    items(&TPasParser::ConstDeclaration);
  } else if (t.Upper == u"TYPE") {
    items(&TPasParser::TypeDeclaration);
  } else if (OneOf(t.Upper, {u"VAR", u"THREADVAR"})) {
    items(&TPasParser::VarDeclaration);
  } else if (t.Upper == u"LABEL") {
    SkipToSemicolon();
  } else if (t.Upper == u"USES") {
    UsesClause();
  } else if (OneOf(t.Upper, {u"PROCEDURE", u"FUNCTION", u"CONSTRUCTOR", u"DESTRUCTOR"})) {
    RoutineDeclaration(headingsOnly);
  } else if (t.Upper == u"CLASS") {
    // Looks ahead before consuming "class", since a result of false must leave the current token
    // untouched for the caller.
    TPasToken next = fLexer.Peek();
    if (next.Kind != K::ptKeyword || !OneOf(next.Upper, {u"PROCEDURE", u"FUNCTION", u"CONSTRUCTOR", u"DESTRUCTOR"}))
      return false;
    Next();
    RoutineDeclaration(headingsOnly);
  } else {
    return false;
  }
  return true;
}

void TPasParser::RoutineDeclaration(bool headingsOnly) {
  TNesting nesting(this);
  if (nesting.TooDeep()) {
    Next();
    Error(u"Routines nested too deeply");
  }
  // Set before the heading is read, because Directives may turn it on for "forward" or "external".
  // Local routines overwrite it, so it has to be tested before the local declarations are parsed.
  fWithoutBody = headingsOnly;
  if (IsKeyword(u"FUNCTION"))
    FunctionHeading();
  else
    ProcedureHeading();
  if (fWithoutBody) {
    RoutineWithoutBody();
    return;
  }
  // The local declarations, then the body.
  for (;;) {
    Integer start = fTokenIndex;
    try {
      // Routines declared inside a body need bodies themselves, even though they use the same rule
      // as those of the interface part. DeclSection returns false at "begin" or "asm", which ends
      // the loop.
      if (!DeclSection(false)) break;
    } catch (EPasSyntax&) {
      Recover(start);
    }
  }
  if (IsKeyword(u"ASM") || IsKeyword(u"BEGIN")) {
    Block();
    if (IsSymbol(u";")) Next();
  } else {
    Error(u"'BEGIN' expected but '" + (AtEnd() ? String(u"end of text") : Token().Text) + u"' found");
  }
}

void TPasParser::FunctionHeading() { HeadingRest(true); }
void TPasParser::ProcedureHeading() { HeadingRest(false); }

void TPasParser::HeadingRest(bool isFunction) {
  Next();
  // A method's qualifier: "TFoo.Run" names Run.
  while (Token().Kind == K::ptIdentifier && fLexer.Peek().Text == u".") {
    Next();
    Next();
  }
  RequireIdentifier();
  RoutineName();
  if (IsSymbol(u"(")) FormalParameterList();
  if (IsSymbol(u":")) {
    Next();
    TypeIdentifierAt();
  }
  Expect(K::ptSymbol, u";");
  Directives();
}

void TPasParser::RoutineName() { Expect(K::ptIdentifier); }

// The directives behind a heading; "forward" and "external" mean no body follows.
void TPasParser::Directives() {
  // Each round takes one directive with its semicolon, so "overload; stdcall;" needs two. These
  // words are ordinary identifiers to the lexer, and one that is not in the list ends the loop.
  while (Token().Kind == K::ptIdentifier) {
    const String& u = Token().Upper;
    if (!OneOf(u, {u"FORWARD",  u"EXTERNAL", u"OVERLOAD", u"VIRTUAL",  u"OVERRIDE", u"ABSTRACT", u"DYNAMIC",
                   u"REINTRODUCE", u"STATIC", u"STDCALL", u"CDECL",   u"REGISTER", u"SAFECALL", u"PASCAL",
                   u"INLINE",   u"FINAL",    u"MESSAGE",  u"DEPRECATED", u"PLATFORM", u"ASSEMBLER", u"EXPORT",
                   u"VARARGS",  u"DISPID",   u"DEFAULT"}))
      return;
    TPasToken next = fLexer.Peek();
    if (next.Text == u":" || next.Text == u"," || next.Text == u"=") return;  // a field of that name
    if (OneOf(u, {u"FORWARD", u"EXTERNAL"})) fWithoutBody = true;
    // Also passes the directive's arguments, as in "external 'lib' name 'f';".
    SkipToSemicolon();
  }
}

void TPasParser::FormalParameterList() {
  // Serves routines with "(" and indexed properties with "[". The closer is chosen before the
  // opening token is consumed.
  bool bracket = IsSymbol(u"[");
  const char16_t* closer = bracket ? u"]" : u")";
  Next();
  if (!IsSymbol(closer)) {
    for (;;) {
      FormalParameterGroup();
      if (!IsSymbol(u";")) break;
      Next();
    }
  }
  Expect(K::ptSymbol, closer);
}

void TPasParser::FormalParameterGroup() {
  // "out" and "constref" are identifiers to the lexer and count as modifiers only in front of
  // another identifier. In "(out: Integer)" the parameter itself is called out.
  if (IsKeyword(u"CONST") || IsKeyword(u"VAR") ||
      (Token().Kind == K::ptIdentifier && OneOf(Token().Upper, {u"OUT", u"CONSTREF"}) &&
       fLexer.Peek().Kind == K::ptIdentifier))
    Next();
  RequireIdentifier();
  FormalParameterName();
  while (IsSymbol(u",")) {
    Next();
    RequireIdentifier();
    FormalParameterName();
  }
  // The type is optional, because "const Buffer" is a valid untyped parameter.
  if (IsSymbol(u":")) {
    Next();
    if (IsKeyword(u"ARRAY")) {
      Next();
      Expect(K::ptKeyword, u"OF");
      if (IsKeyword(u"CONST"))
        Next();
      else
        TypeIdentifierAt();
    } else {
      TypeIdentifierAt();
    }
  }
  if (IsSymbol(u"=")) {
    Next();
    // Stops in front of the ";" or ")" that follows the default value, which FormalParameterList
    // then reads.
    SkipExpression();
  }
}

void TPasParser::FormalParameterName() { Expect(K::ptIdentifier); }

// A grammar position is entered only at a token it can take, so that a descendant's work
// never records a stray symbol as a name.
void TPasParser::RequireIdentifier() {
  if (Token().Kind != K::ptIdentifier)
    Error(u"Identifier expected but '" + (AtEnd() ? String(u"end of text") : Token().Text) + u"' found");
}

void TPasParser::TypeIdentifierAt() {
  if (!IsKeyword(u"FILE")) RequireIdentifier();
  TypeIdentifier();
}

void TPasParser::TypeIdentifier() {
  if (IsKeyword(u"FILE"))
    Next();
  else
    Expect(K::ptIdentifier);
  while (IsSymbol(u".")) {
    Next();
    Expect(K::ptIdentifier);
  }
  if (IsSymbol(u"[")) SkipParens();  // string[20]
  if (IsSymbol(u"<")) {
    // Type arguments.
    Integer depth = 0;
    // The lexer returns ">>" as two symbols, so nested arguments balance: "TMap<A, TList<B>>"
    // gives depth 1, 2, 1, 0. A semicolon or block word inside means that the ">" is missing, and
    // the error keeps the loop from running through the following declarations.
    do {
      if (IsSymbol(u"<")) ++depth;
      else if (IsSymbol(u">")) --depth;
      else if (IsSymbol(u";") || IsSectionKeyword() || IsKeyword(u"BEGIN") || IsKeyword(u"END")) Error(u"'>' expected");
      Next();
    } while (depth > 0 && !AtEnd());
  }
}

void TPasParser::ConstDeclaration() {
  RequireIdentifier();
  ConstName();
  if (IsSymbol(u":")) {
    Next();
    // In "X: 1..5 = 3" the type skips its upper bound as an expression, which stops at "=" and
    // leaves it for the next line.
    TypeRef();
  }
  Expect(K::ptSymbol, u"=");
  ConstValue();
  Expect(K::ptSymbol, u";");
}

void TPasParser::ConstName() { Expect(K::ptIdentifier); }
void TPasParser::ConstValue() { SkipExpression(); }

void TPasParser::VarDeclaration() {
  RequireIdentifier();
  VarName();
  while (IsSymbol(u",")) {
    Next();
    RequireIdentifier();
    VarName();
  }
  Expect(K::ptSymbol, u":");
  TypeRef();
  // "absolute" is not in the keyword table, so it is recognised by its text as an identifier.
  if (IsSymbol(u"=") || (Token().Kind == K::ptIdentifier && Token().Upper == u"ABSOLUTE")) {
    Next();
    SkipExpression();
  }
  Expect(K::ptSymbol, u";");
}

void TPasParser::VarName() { Expect(K::ptIdentifier); }

void TPasParser::TypeDeclaration() {
  RequireIdentifier();
  TypeName();
  Expect(K::ptSymbol, u"=");
  // The second "type" in "TId = type Integer" makes a distinct type and is passed over.
  if (IsKeyword(u"TYPE")) Next();
  TypeDefinition();
  Directives();
  Expect(K::ptSymbol, u";");
}

void TPasParser::TypeName() {
  Expect(K::ptIdentifier);
  // Generic parameters are skipped without being collected. Stopping at "=" and ";" keeps a
  // missing ">" an error of this declaration.
  if (IsSymbol(u"<")) {
    while (!AtEnd() && !IsSymbol(u">") && !IsSymbol(u"=") && !IsSymbol(u";")) Next();
    Expect(K::ptSymbol, u">");
  }
}

void TPasParser::TypeDefinition() {
  if (IsKeyword(u"CLASS")) {
    // "class of TFoo" is a class reference without a body; one token of lookahead separates it
    // from a class with members.
    TPasToken next = fLexer.Peek();
    if (next.Kind == K::ptKeyword && next.Upper == u"OF") {
      Next();
      Next();
      TypeIdentifierAt();
    } else {
      ClassType();
    }
  } else if (IsKeyword(u"INTERFACE") || IsKeyword(u"DISPINTERFACE")) {
    Next();
    // A forward declaration has no "end", so the search below must not start.
    if (IsSymbol(u";")) return;
    // Its methods and properties declare nothing to collect.
    while (!AtEnd() && !IsKeyword(u"END")) {
      if (IsKeyword(u"BEGIN") || IsKeyword(u"IMPLEMENTATION")) Error(u"'END' expected");
      Next();
    }
    Expect(K::ptKeyword, u"END");
  } else {
    TypeRef();
  }
}

void TPasParser::TypeRef() {
  TNesting nesting(this);
  if (nesting.TooDeep()) {
    // The whole construct is skipped before the error is thrown, so that recovery goes on behind
    // it and does not stop at one of its inner tokens.
    SkipNested();
    Error(u"Types nested too deeply");
  }
  if (IsKeyword(u"PACKED")) Next();
  const TPasToken& t = Token();
  if (t.Kind == K::ptIdentifier) {
    TypeIdentifierAt();
    // The name was the lower bound of a subrange, as in "Low..High"; the upper bound is skipped as
    // an expression.
    if (IsSymbol(u"..")) {
      Next();
      SkipExpression();
    }
  } else if (IsKeyword(u"FILE")) {
    Next();
    if (IsKeyword(u"OF")) {
      Next();
      TypeRef();
    }
  } else if (IsKeyword(u"RECORD") || IsKeyword(u"OBJECT")) {
    RecordBody();
  } else if (IsKeyword(u"ARRAY")) {
    Next();
    // The bounds are skipped as a whole, so type names in "array[TColor] of Byte" do not reach
    // TypeIdentifier, while the element type does.
    if (IsSymbol(u"[")) SkipParens();
    Expect(K::ptKeyword, u"OF");
    if (IsKeyword(u"CONST"))
      Next();
    else
      TypeRef();
  } else if (IsKeyword(u"SET")) {
    Next();
    Expect(K::ptKeyword, u"OF");
    TypeRef();
  } else if (IsSymbol(u"^")) {
    Next();
    TypeIdentifierAt();
  } else if (IsKeyword(u"CLASS")) {
    // Only the reference form "class of" is accepted here. A class with members is parsed from
    // TypeDefinition, that is, directly behind the "=" of a type declaration.
    Next();
    Expect(K::ptKeyword, u"OF");
    TypeIdentifierAt();
  } else if (IsKeyword(u"PROCEDURE") || IsKeyword(u"FUNCTION")) {
    // Read before Next, since IsKeyword looks at the current token. A result type is accepted for
    // functions alone.
    bool isFunction = IsKeyword(u"FUNCTION");
    Next();
    if (IsSymbol(u"(")) FormalParameterList();
    if (isFunction && IsSymbol(u":")) {
      Next();
      TypeIdentifierAt();
    }
    if (IsKeyword(u"OF")) {
      Next();
      Expect(K::ptKeyword, u"OBJECT");
    }
  } else if (IsSymbol(u"(")) {
    SkipParens();  // an enumeration
  } else if (t.Kind == K::ptNumber || t.Kind == K::ptString || IsSymbol(u"-") || IsSymbol(u"+")) {
    SkipExpression();  // a subrange
  } else {
    Error(u"Type expected but '" + (AtEnd() ? String(u"end of text") : t.Text) + u"' found");
  }
}

void TPasParser::RecordBody() {
  Next();
  FieldList();
  Expect(K::ptKeyword, u"END");
}

// Fields up to "end": their names are not declarations to collect, their types are.
void TPasParser::FieldList() {
  while (!AtEnd() && !IsKeyword(u"END")) {
    Integer start = fTokenIndex;
    try {
      if (IsKeyword(u"BEGIN") || IsKeyword(u"IMPLEMENTATION") || IsKeyword(u"INITIALIZATION"))
        Error(u"'END' expected but '" + Token().Text + u"' found");
      if (IsKeyword(u"CASE")) {
        // The variant part runs to the record's end.
        Integer balance = 0;
        // Each variant has its fields in parentheses, so an "end" at balance 0 closes the record,
        // whereas one inside, as in "(R: record X: Byte end)", does not. The "end" is left for
        // RecordBody.
        while (!AtEnd() && !(balance == 0 && IsKeyword(u"END"))) {
          if (IsSymbol(u"(")) ++balance;
          else if (IsSymbol(u")")) --balance;
          else if (IsKeyword(u"BEGIN") || IsSectionKeyword()) Error(u"'END' expected");
          Next();
        }
        continue;
      }
      if (Token().Kind != K::ptIdentifier) Error(u"Field expected but '" + Token().Text + u"' found");
      FieldDeclaration();
    } catch (EPasSyntax&) {
      RecoverMember(start);
    }
  }
}

// Names, a colon and a type; the last field before "end" needs no ";".
void TPasParser::FieldDeclaration() {
  Expect(K::ptIdentifier);
  while (IsSymbol(u",")) {
    Next();
    Expect(K::ptIdentifier);
  }
  Expect(K::ptSymbol, u":");
  TypeRef();
  if (IsSymbol(u";")) Next();
  else if (!IsKeyword(u"END")) Error(u"';' expected but '" + Token().Text + u"' found");
}

// Inside a record or class: resumes at the next member, or leaves the body when the error
// is beyond it.
void TPasParser::RecoverMember(Integer startIndex) {
  auto beyond = [this] {
    return AtEnd() || IsKeyword(u"BEGIN") || IsKeyword(u"IMPLEMENTATION") || IsKeyword(u"INITIALIZATION") ||
           IsKeyword(u"USES");
  };
  // Rethrows the exception being handled, so this method may be called only from within a catch
  // block. The test comes before Recover, which could otherwise consume the token that belongs to
  // the enclosing rule.
  if (beyond()) throw;
  Recover(startIndex);
  // Skipping may have run into the code behind an unclosed body, so the same test is needed again.
  if (beyond()) throw;
}

void TPasParser::ClassType() {
  Next();
  if (Token().Kind == K::ptIdentifier && OneOf(Token().Upper, {u"ABSTRACT", u"SEALED"})) Next();
  if (IsSymbol(u"(")) {
    Next();
    for (;;) {
      // An empty list "()" is allowed: AncestorId returns at once on the closing parenthesis.
      if (!IsSymbol(u")")) RequireIdentifier();
      AncestorId();
      if (!IsSymbol(u",")) break;
      Next();
    }
    Expect(K::ptSymbol, u")");
  }
  if (IsSymbol(u";")) return;  // forward, or no members
  ClassBody();
}

// Its own position, not a type identifier's: the ancestor list is the class's type text.
void TPasParser::AncestorId() {
  if (IsSymbol(u")")) return;
  Expect(K::ptIdentifier);
  while (IsSymbol(u".")) {
    Next();
    Expect(K::ptIdentifier);
  }
}

void TPasParser::ClassBody() {
  while (!AtEnd() && !IsKeyword(u"END")) {
    Integer start = fTokenIndex;
    try {
      const TPasToken& t = Token();
      // None of these can occur among members, so the class lacks its "end". RecoverMember passes
      // the error on, and the outer loop continues at this token.
      if (IsKeyword(u"BEGIN") || IsKeyword(u"IMPLEMENTATION") || IsKeyword(u"INITIALIZATION") || IsKeyword(u"USES"))
        Error(u"'END' expected but '" + t.Text + u"' found");
      // Visibility words are identifiers too, so this test must come before the one for fields.
      // "strict private" takes two rounds.
      if (t.Kind == K::ptIdentifier &&
          OneOf(t.Upper, {u"PRIVATE", u"PROTECTED", u"PUBLIC", u"PUBLISHED", u"AUTOMATED", u"STRICT"})) {
        Next();
      } else if (IsKeyword(u"CLASS") || IsKeyword(u"VAR") || IsKeyword(u"THREADVAR")) {
        // Drops just the prefix; the method or field behind "class" or "var" is handled in the
        // next round.
        Next();
      } else if (IsKeyword(u"CONST") || IsKeyword(u"TYPE")) {
        // Nested constants and types: nothing of theirs is collected.
        Next();
        while (Token().Kind == K::ptIdentifier && fLexer.Peek().Text == u"=") SkipToSemicolon();
      } else if (IsKeyword(u"PROCEDURE") || IsKeyword(u"FUNCTION") || IsKeyword(u"CONSTRUCTOR") ||
                 IsKeyword(u"DESTRUCTOR")) {
        ClassMethodHeading();
      } else if (IsKeyword(u"PROPERTY")) {
        ClassProperty();
      } else if (t.Kind == K::ptIdentifier) {
        FieldDeclaration();
      } else {
        Error(u"Member expected but '" + t.Text + u"' found");
      }
    } catch (EPasSyntax&) {
      RecoverMember(start);
    }
  }
  // Outside the try above, so a class cut off by the end of the text reports its error to the
  // caller.
  Expect(K::ptKeyword, u"END");
}

void TPasParser::ClassMethodHeading() {
  bool isFunction = IsKeyword(u"FUNCTION");
  Next();
  RequireIdentifier();
  ClassMethodName();
  if (IsSymbol(u"(")) FormalParameterList();
  if (isFunction && IsSymbol(u":")) {
    Next();
    TypeIdentifierAt();
  }
  if (IsSymbol(u"=")) {  // an interface method's mapping
    Next();
    SkipExpression();
  }
  Expect(K::ptSymbol, u";");
  Directives();
}

void TPasParser::ClassMethodName() {
  Expect(K::ptIdentifier);
  // A dotted name occurs when a class maps an interface's method, as in "procedure IFoo.Run =
  // DoRun;".
  while (IsSymbol(u".")) {
    Next();
    Expect(K::ptIdentifier);
  }
}

void TPasParser::ClassProperty() {
  Next();
  RequireIdentifier();
  PropertyName();
  if (IsSymbol(u"[")) FormalParameterList();
  // A property redeclared to change its visibility, such as "property Caption;", has no type.
  if (IsSymbol(u":")) {
    Next();
    TypeIdentifierAt();
  }
  // Passes the "read" and "write" parts unexamined. What may follow the semicolon, such as
  // "default;" on an indexed property, is left to Directives.
  SkipToSemicolon();
  Directives();
}

void TPasParser::PropertyName() { Expect(K::ptIdentifier); }

// Tokens up to and with the next ";" of this level; an unbalanced block word is an error.
void TPasParser::SkipToSemicolon() {
  Integer balance = 0;
  while (!AtEnd()) {
    // A semicolon inside brackets does not count: in "(A; B);" the first is met at balance 1 and
    // the second at 0. Reaching the end of the text is not reported here.
    if (balance == 0 && IsSymbol(u";")) {
      Next();
      return;
    }
    if (IsSymbol(u"(") || IsSymbol(u"[")) ++balance;
    else if ((IsSymbol(u")") || IsSymbol(u"]")) && balance > 0) --balance;
    else if (IsKeyword(u"BEGIN") || IsKeyword(u"END") || IsSectionKeyword()) Error(u"';' expected but '" + Token().Text + u"' found");
    Next();
  }
}

// An expression: tokens up to a ";", ",", ")", "]", "=" or "of" outside brackets.
void TPasParser::SkipExpression() {
  Integer balance = 0;
  while (!AtEnd()) {
    // The ending token is left for the caller. Inside brackets separators are passed over, so "(X:
    // 1; Y: 2)" is skipped as one value.
    if (IsSymbol(u"(") || IsSymbol(u"[")) {
      ++balance;
    } else if (IsSymbol(u")") || IsSymbol(u"]")) {
      // This bracket was opened by the caller, for example by the parameter list around a default
      // value.
      if (balance == 0) return;
      --balance;
    } else if (balance == 0 && (IsSymbol(u";") || IsSymbol(u",") || IsSymbol(u"=") || IsKeyword(u"OF"))) {
      return;
    } else if (IsKeyword(u"BEGIN") || IsKeyword(u"END") || IsSectionKeyword()) {
      if (balance > 0) Error(u"')' expected but '" + Token().Text + u"' found");
      return;
    }
    Next();
  }
}

// A bracketed part of a statement or type, at any depth, without recursion.
void TPasParser::SkipParens() {
  Integer balance = 0;
  // Must start at an opening bracket: "[a(1)]" gives 1, 2, 1, 0 and ends behind the last one.
  // Unlike SkipExpression it treats a semicolon inside as an error, so a missing bracket costs no
  // more than its own statement or type.
  do {
    if (IsSymbol(u"(") || IsSymbol(u"[")) ++balance;
    else if (IsSymbol(u")") || IsSymbol(u"]")) --balance;
    else if (IsSymbol(u";") || IsKeyword(u"BEGIN") || IsKeyword(u"END") || IsSectionKeyword())
      Error(u"')' expected but '" + Token().Text + u"' found");
    Next();
  } while (balance > 0 && !AtEnd());
  if (balance > 0) Error(u"')' expected but end of text found");
}

// "begin", "case", "try" or "asm" up to its "end"; "repeat" up to its "until".
void TPasParser::Block() {
  TNesting nesting(this);
  if (nesting.TooDeep()) {
    SkipNested();
    Error(u"Blocks nested too deeply");
  }
  if (IsKeyword(u"ASM")) {
    // Assembler text does not follow the statement rules, so its tokens are passed over up to
    // "end".
    Next();
    while (!AtEnd() && !IsKeyword(u"END")) Next();
    Expect(K::ptKeyword, u"END");
    return;
  }
  // Both must be read before Next replaces the opening keyword.
  bool isTry = IsKeyword(u"TRY"), isRepeat = IsKeyword(u"REPEAT");
  Next();
  StatementList();
  // The first list has stopped at "except" or "finally". A "try" that has neither is accepted and
  // goes straight to its "end".
  if (isTry && (IsKeyword(u"EXCEPT") || IsKeyword(u"FINALLY"))) {
    Next();
    StatementList();
  }
  // The condition behind "until" is not read here; the enclosing StatementList takes it token by
  // token.
  Expect(K::ptKeyword, isRepeat ? u"UNTIL" : u"END");
}

void TPasParser::StatementList() {
  for (;;) {
    // A section keyword inside a body suggests a missing "end". Returning there lets Block report
    // it and keeps the next routine from being swallowed.
    if (AtEnd() || IsSectionKeyword() ||
        (Token().Kind == K::ptKeyword && OneOf(Token().Upper, {u"END", u"UNTIL", u"EXCEPT", u"FINALLY"})))
      return;
    Integer start = fTokenIndex;
    try {
      Statement();
    } catch (EPasSyntax&) {
      Recover(start);
    }
  }
}

// Works on tokens rather than whole statements: "x := 1;" takes four calls. Only blocks and
// brackets are followed as units, because they are what must balance for the end of the body to be
// found.
void TPasParser::Statement() {
  if (Token().Kind == K::ptKeyword && OneOf(Token().Upper, {u"BEGIN", u"CASE", u"TRY", u"ASM", u"REPEAT"}))
    Block();
  else if (IsSymbol(u"(") || IsSymbol(u"["))
    SkipParens();
  else
    Next();
}
