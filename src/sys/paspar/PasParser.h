// The Pascal-syntax stand-in parser: recursive descent over a unit, a program or a script
// of declarations, with one virtual rule per grammar position, so that a descendant can do
// its work before or after the inherited rule. Statements and expressions are read only to
// find where blocks start and end.
//
// It never rejects a text: a syntax error goes to OnMessage and the parse resumes at the
// next synchronising token (";", "begin", "end", a section keyword), so a parse always
// reaches the end. Constructs nested deeper than kMaxNesting are skipped to their closing
// token without descending, and every step consumes a token or leaves its rule, so the
// time stays linear in the text.
#pragma once

#include <functional>

#include "sys/paspar/PasLexer.h"
#include "sys/system/Object.h"

class TPasParser : public TObject {
  PM_CLASS(TPasParser, TObject)
 public:
  static constexpr Integer kMaxNesting = 256;
  using TMessageEvent = std::function<void(const String& message, Integer line, Integer column)>;

  // Parses the UTF-16 text of the stream from its current position.
  void Run(TStream* stream);
  void RunText(const String& text);

  // Stops at the implementation section of a unit.
  bool InterfaceOnly() const { return fInterfaceOnly; }
  void SetInterfaceOnly(bool value) { fInterfaceOnly = value; }
  TMessageEvent OnMessage;
  const TPasLexer& Lexer() const { return fLexer; }
  Integer ErrorCount() const { return fErrorCount; }

 protected:
  // Steps a descendant can wrap.
  virtual void Next();
  // Requires a token of the kind (and, when given, of that upper-case text), then moves on.
  virtual void Expect(TPasTokenKind kind, const char16_t* upper = nullptr);

  // Grammar positions: each is entered with its first token current.
  virtual void UsesUnitName();
  virtual void ConstDeclaration();
  virtual void ConstName();
  virtual void ConstValue();
  virtual void VarDeclaration();
  virtual void VarName();
  virtual void TypeDeclaration();
  virtual void TypeName();
  virtual void TypeDefinition();
  virtual void TypeIdentifier();
  virtual void ClassType();
  virtual void AncestorId();
  virtual void ClassMethodHeading();
  virtual void ClassMethodName();
  virtual void ClassProperty();
  virtual void PropertyName();
  // `function` resp. `procedure`, `constructor`, `destructor` outside a class body: the
  // heading up to its directives.
  virtual void FunctionHeading();
  virtual void ProcedureHeading();
  virtual void RoutineName();
  // After a heading that has no body (forward, external, a unit's interface part).
  virtual void RoutineWithoutBody() {}
  virtual void FormalParameterList();
  virtual void FormalParameterGroup();
  virtual void FormalParameterName();
  virtual void ImplementationSection();

  void RequireIdentifier();
  bool IsKeyword(const char16_t* upper) const;
  bool IsSymbol(const char16_t* text) const;
  const TPasToken& Token() const { return fLexer.Token(); }
  [[noreturn]] void Error(const String& message);

 private:
  struct TNesting;
  void ParseFile();
  void UsesClause();
  bool DeclSection(bool headingsOnly);
  void RoutineDeclaration(bool headingsOnly);
  void HeadingRest(bool isFunction);
  void Directives();
  void TypeIdentifierAt();
  void TypeRef();
  void RecordBody();
  void ClassBody();
  void FieldList();
  void FieldDeclaration();
  // Called in a handler: rethrows when the error lies beyond the body.
  void RecoverMember(Integer startIndex);
  void Block();
  void StatementList();
  void Statement();
  void SkipParens();
  void SkipExpression();
  void SkipToSemicolon();
  void SkipNested();
  void Recover(Integer startIndex);
  bool IsSectionKeyword() const;
  bool AtEnd() const { return fLexer.AtEnd(); }

  TPasLexer fLexer;
  bool fInterfaceOnly = false;
  bool fInterfacePart = false;
  bool fWithoutBody = false;
  Integer fNesting = 0;
  Integer fTokenIndex = 0;
  Integer fErrorCount = 0;
};
