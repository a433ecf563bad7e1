/*
 * Tests the Pascal lexer by its token texts and positions, and the parser by the order in which
 * its virtual methods are entered. TRecorder overrides those methods, notes the current token and
 * then calls the base, which does the parsing; TNames narrows that to names for the recovery
 * tests. The logged strings therefore fix both the grammar and the point at which each method
 * runs: a change that consumes a token earlier shows up as a different token in the log.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/paspar/PasParser.h"
#include "sys/system/Streams.h"

namespace {

using K = TPasTokenKind;

// Renders each token as kind:text. The lexer stands before the first token after SetText, so Next
// comes once before the first check for the end.
String Kinds(const String& text) {
  TPasLexer lex;
  lex.SetText(text);
  String out;
  for (lex.Next(); !lex.AtEnd(); lex.Next()) {
    // Indexed by the numeric value of the token kind, so the order has to follow the enumeration.
    static const char16_t* const names[] = {u"end", u"id", u"kw", u"num", u"str", u"sym"};
    if (!out.empty()) out += u" ";
    out += String(names[static_cast<int>(lex.Kind())]) + u":" + lex.Token().Text;
  }
  return out;
}

TEST(PasLexer, Tokens) {
  struct Case {
    const char16_t* text;
    const char16_t* tokens;
  };
  // Words such as string, Out and private stay identifiers, since they are reserved only in some
  // places. In "1..5" the number stops before the two dots. A string keeps its quotes and takes
  // adjoining # codes with it. An unclosed comment swallows the rest, an unclosed string still
  // counts, and a control character yields no token.
  const Case cases[] = {
      {u"Begin x END", u"kw:Begin id:x kw:END"},
      {u"string Out private", u"id:string id:Out id:private"},
      {u"12 3.5 1e10 2.5E-3 $FF $ 1..5", u"num:12 num:3.5 num:1e10 num:2.5E-3 num:$FF sym:$ num:1 sym:.. num:5"},
      {u"'it''s' #13#$0A'x' 'open", u"str:'it''s' str:#13#$0A'x' str:'open"},
      {u"a{c}b(*c*)c//d\ne", u"id:a id:b id:c id:e"},
      {u":= .. <= >= <> < > = ( ) [ ] ; : , . ^ @", u"sym::= sym:.. sym:<= sym:>= sym:<> sym:< sym:> sym:= sym:( sym:) "
                                                    u"sym:[ sym:] sym:; sym:: sym:, sym:. sym:^ sym:@"},
      {u"x { never closed", u"id:x"},
      {u"(* never closed *", u""},
      {u"Přílohy_1 \x01 \\ ?", u"id:Přílohy_1 sym:\\ sym:?"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(Kinds(c.text)), U8(c.tokens)) << U8(c.text);
}

TEST(PasLexer, PositionsAndStream) {
  // Lines end with CR LF, LF or a lone CR; a comment's line breaks count too.
  const String text = u"\xFEFF" u"a\r\n  b { x\n y } c\rd";
  std::string bytes;
  for (Char ch : text) {
    // Low byte first, so the stream holds UTF-16 in little-endian order.
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  bytes.push_back('\x41');  // an odd last byte is dropped
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<Int64>(bytes.size()));
  // Writing left the position at the end; loading has to start at the mark.
  stream.SetPosition(0);
  TPasLexer lex;
  lex.LoadFromStream(&stream);
  struct Want {
    const char16_t* text;
    Integer line, lineStart, runPos;
  };
  const Want want[] = {{u"a", 0, 0, 2}, {u"b", 1, 4, 7}, {u"c", 2, 12, 18}, {u"d", 3, 19, 20}};
  lex.Next();
  for (const Want& w : want) {
    EXPECT_EQ(U8(lex.Token().Text), U8(w.text));
    EXPECT_EQ(lex.Line(), w.line) << U8(w.text);
    EXPECT_EQ(lex.LineStart(), w.lineStart) << U8(w.text);
    EXPECT_EQ(lex.RunPos(), w.runPos) << U8(w.text);
    // Peek must show the following token without moving, or the next round would compare the wrong
    // one. Behind the last token it gives an empty text.
    EXPECT_EQ(U8(lex.Peek().Text), U8(&w == &want[3] ? u"" : (&w)[1].text));
    lex.Next();
  }
  EXPECT_TRUE(lex.AtEnd());
}

// Records every grammar position with the token it is entered at.
class TRecorder : public TPasParser {
 public:
  String Log;
  std::vector<String> Messages;
  TRecorder() {
    // The handler holds a pointer to this recorder, so the object has to stay where it was built
    // while it parses.
    OnMessage = [this](const String& m, Integer line, Integer column) {
      Messages.push_back(IntToStr(line) + u":" + IntToStr(column) + u" " + m);
    };
  }

 protected:
  // Reads the current token, so the caller decides by its place before or after the base call
  // which token is logged.
  void Mark(const char16_t* what) {
    if (!Log.empty()) Log += u" ";
    Log += String(what) + u"(" + Token().Text + u")";
  }
// Marks first, because the base method consumes the tokens of its construct. The two operators
// turn the name into a string and put u in front, giving a char16_t literal.
#define PM_HOOK(Name)   \
  void Name() override { \
    Mark(u## #Name);     \
    TPasParser::Name();   \
  }
  PM_HOOK(UsesUnitName)
  PM_HOOK(ConstDeclaration)
  PM_HOOK(ConstName)
  PM_HOOK(ConstValue)
  PM_HOOK(VarDeclaration)
  PM_HOOK(VarName)
  PM_HOOK(TypeDeclaration)
  PM_HOOK(TypeName)
  PM_HOOK(TypeDefinition)
  PM_HOOK(TypeIdentifier)
  PM_HOOK(ClassType)
  PM_HOOK(AncestorId)
  PM_HOOK(ClassMethodHeading)
  PM_HOOK(ClassMethodName)
  PM_HOOK(ClassProperty)
  PM_HOOK(PropertyName)
  PM_HOOK(FunctionHeading)
  PM_HOOK(ProcedureHeading)
  PM_HOOK(RoutineName)
  PM_HOOK(RoutineWithoutBody)
  PM_HOOK(FormalParameterGroup)
  PM_HOOK(FormalParameterName)
  PM_HOOK(ImplementationSection)
#undef PM_HOOK
  void FormalParameterList() override {
    // The other way round from the macro: the list is parsed first, and the mark proves that the
    // parser stopped right behind its closing bracket.
    TPasParser::FormalParameterList();
    Mark(u"/FormalParameterList");  // at the token after the list
  }
};

TEST(PasParser, HooksInReadingOrder) {
  TRecorder p;
  p.RunText(
      u"unit U; interface uses A, 'B';\n"
      u"const C: Integer = 5;\n"
      u"type TFoo = class(TBase, IBar) private F: string; public\n"
      u"  class function Make(X, Y: Integer; const Z): TFoo; virtual; property P[I: Integer]: string read F; default;\n"
      u"end;\n"
      u"procedure Run(S: string);\n"
      u"implementation\n"
      u"var V, W: array of TFoo;\n"
      u"function Twice(N: Integer): Integer; forward;\n"
      u"procedure Run(S: string); type TE = (a, b); begin if S = '' then begin end; end;\n"
      u"end.");
  EXPECT_TRUE(p.Messages.empty()) << U8(p.Messages.empty() ? String() : p.Messages[0]);
  // A method that parses nothing of its own is entered at the next token: the interface heading of
  // Run logs RoutineWithoutBody(implementation), and the forward one logs
  // RoutineWithoutBody(procedure). "class function" is entered at function, with class already
  // read. An array type logs only its element type, and the index of a property goes through the
  // same parameter methods as a routine.
  EXPECT_EQ(U8(p.Log),
            "UsesUnitName(A) UsesUnitName('B') "
            "ConstDeclaration(C) ConstName(C) TypeIdentifier(Integer) ConstValue(5) "
            "TypeDeclaration(TFoo) TypeName(TFoo) TypeDefinition(class) ClassType(class) AncestorId(TBase) "
            "AncestorId(IBar) TypeIdentifier(string) "
            "ClassMethodHeading(function) ClassMethodName(Make) FormalParameterGroup(X) FormalParameterName(X) "
            "FormalParameterName(Y) TypeIdentifier(Integer) FormalParameterGroup(const) FormalParameterName(Z) "
            "/FormalParameterList(:) TypeIdentifier(TFoo) "
            "ClassProperty(property) PropertyName(P) FormalParameterGroup(I) FormalParameterName(I) "
            "TypeIdentifier(Integer) /FormalParameterList(:) TypeIdentifier(string) "
            "ProcedureHeading(procedure) RoutineName(Run) FormalParameterGroup(S) FormalParameterName(S) "
            "TypeIdentifier(string) /FormalParameterList(;) RoutineWithoutBody(implementation) "
            "ImplementationSection(implementation) "
            "VarDeclaration(V) VarName(V) VarName(W) TypeIdentifier(TFoo) "
            "FunctionHeading(function) RoutineName(Twice) FormalParameterGroup(N) FormalParameterName(N) "
            "TypeIdentifier(Integer) /FormalParameterList(:) TypeIdentifier(Integer) RoutineWithoutBody(procedure) "
            "ProcedureHeading(procedure) RoutineName(Run) FormalParameterGroup(S) FormalParameterName(S) "
            "TypeIdentifier(string) /FormalParameterList(;) "
            "TypeDeclaration(TE) TypeName(TE) TypeDefinition(()");

  // Only the interface part: the implementation is skipped whole.
  TRecorder q;
  // Set before RunText. ImplementationSection is still entered, but B is not logged.
  q.SetInterfaceOnly(true);
  q.RunText(u"unit U; interface var A: Integer; implementation var B: Integer; end.");
  EXPECT_EQ(U8(q.Log), "VarDeclaration(A) VarName(A) TypeIdentifier(Integer) ImplementationSection(implementation)");
}

// Records the names of routines, variables and methods only.
struct TNames : TRecorder {
  String Names;
  // Has to run before the base method, which moves past the name.
  void Name() {
    if (!Names.empty()) Names += u" ";
    Names += Token().Text;
  }
  void RoutineName() override {
    Name();
    // Calls TPasParser directly and bypasses TRecorder, so routine names land in Names and not in
    // Log.
    TPasParser::RoutineName();
  }
  void VarName() override {
    Name();
    TPasParser::VarName();
  }
  void ClassMethodName() override {
    Name();
    TPasParser::ClassMethodName();
  }
};

TEST(PasParser, RecoversAndReachesTheEnd) {
  struct Case {
    const char16_t* text;
    const char16_t* names;  // those after the error are still met
    size_t messages;
  };
  // One mistake gives one message, not a chain of them, and parsing resumes at the next
  // declaration. In the first text the constant without a name is reported and B is still found.
  // "Late" is missing from its row because the period after end closes the program. A lone "var"
  // is accepted as an empty section.
  const Case cases[] = {
      {u"var A: Integer;\nconst = 5 +;\nvar B: string;", u"A B", 1},
      {u"procedure P; begin x := (1; end;\nvar B: Integer;", u"P B", 1},
      {u"procedure P; begin if x then\nprocedure Q; begin end;", u"P Q", 1},
      {u"type T = class F: ; procedure M; end;\nvar B: Integer;", u"M B", 1},
      {u"type R = record A: Integer C: string end; var B: Integer;", u"B", 1},
      {u"x y; var A: Integer; begin end. var Late: Integer;", u"A", 1},
      {u"var", u"", 0},
      {u"type T = class(", u"", 1},
      {u"procedure", u"", 1},
  };
  for (const Case& c : cases) {
    TNames p;
    p.RunText(c.text);
    EXPECT_EQ(U8(p.Names), U8(c.names)) << U8(c.text);
    EXPECT_EQ(p.Messages.size(), c.messages) << U8(c.text) << " first: " << (p.Messages.empty() ? "" : U8(p.Messages[0]));
    // A run may stop at the final period without reading what follows it, but nowhere else.
    EXPECT_TRUE(p.Lexer().AtEnd() || p.Lexer().Token().Text == u".") << U8(c.text);
  }
}

TEST(PasParser, DeepNestingIsSkipped) {
  // Far deeper than the bound, and closed again: nothing overflows the stack and the
  // declaration behind the construct is still met.
  const int depth = 20000;
  struct Case {
    const char16_t *head, *open, *middle, *close, *tail;
  };
  const Case cases[] = {
      {u"", u"begin ", u"", u"end ", u"."},
      {u"begin x := ", u"(", u"1", u")", u" end."},
      {u"type R = ", u"record A: ", u"Integer;", u" end;", u""},
      {u"", u"procedure P; ", u"", u"begin end; ", u""},
  };
  for (const Case& c : cases) {
    // Builds head, 20000 openings, middle, 20000 closings and tail; the second case becomes "begin
    // x := (((1))) end." with that many brackets.
    String text = c.head;
    for (int i = 0; i < depth; ++i) text += c.open;
    text += c.middle;
    for (int i = 0; i < depth; ++i) text += c.close;
    text += String(c.tail) + u" var After: Integer;";
    // For the two texts ending in a period the declaration has to stand in front, since one behind
    // it would not be read.
    if (EndsStr(u".", c.tail)) text = u"var After: Integer; " + text;  // nothing counts after "end."
    TRecorder p;
    p.RunText(text);
    EXPECT_NE(U8(p.Log).find("VarName(After)"), std::string::npos) << U8(c.open);
  }
}

}  // namespace
