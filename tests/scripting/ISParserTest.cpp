/*
 * Checks what the script parser builds from source text and what its lookups answer from the
 * result: type chains, completion lists, parameter texts and entities made from bare headings.
 * Parse feeds a text to a TCcPasPar, and Dump and Children turn the entity tree into one string
 * that is compared whole. Lookups take a line and often a module, which decide whether the locals
 * of a routine are in reach. The parser also remembers its last completion list and parameter
 * text, so some tests change or clear the tree between two lookups to see what is still answered.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/TestSupport.h"
#include "scripting/uISParser.h"
#include "sys/system/Exceptions.h"

namespace {

// Indexed directly by the value of StatementKind, so the order must match that enumeration; a kind
// inserted in the middle would shift the names after it.
const char* const kKindNames[] = {
    "root",     "uses",      "function", "procedure", "param",      "var",        "type",     "const",
    "localvar", "localtype", "localconst", "class",   "constructor", "destructor", "classfunction",
    "classprocedure", "event", "property", "indexproperty", "enum", "enumset", "enumvar", "enumsetvar",
    "method",   "reserved",  "unknown",  "datafield", "dataclass"};

// name<kind>:type=value[start-end]{children}, the parts that are set only.
std::string Dump(const TCcParEntity* e) {
  std::string s = U8(e->NameEnt()) + "<" + kKindNames[e->StatementKind()] + ">";
  if (!e->TypeEnt().empty()) s += ":" + U8(e->TypeEnt());
  if (!e->ValueEnt().empty()) s += "=" + U8(e->ValueEnt());
  // An end line of 0 means that no closing end was recorded, so variables, classes and method
  // headings show no range, while a one-line routine shows one such as [3-3].
  if (e->EndLineNumber()) s += "[" + std::to_string(e->StartLineNumber()) + "-" + std::to_string(e->EndLineNumber()) + "]";
  if (e->KindPars().Count()) {
    s += "{";
    // Children are written depth first in list order, so a tree with the right entities in the
    // wrong order fails as well.
    for (Integer i = 0; i < e->KindPars().Count(); ++i) s += (i ? "," : "") + Dump(e->KindPars().Items(i));
    s += "}";
  }
  return s;
}

std::string Children(const TCcPasPar& p) {
  std::string s;
  const TCcParEntities& kids = p.RootEntity()->KindPars();
  for (Integer i = 0; i < kids.Count(); ++i) s += (i ? "," : "") + Dump(kids.Items(i));
  return s;
}

std::unique_ptr<TStringList> Lines(const String& text) {
  std::unique_ptr<TStringList> list(New<TStringList>());
  list->SetText(text);
  return list;
}

void Parse(TCcPasPar& p, const String& text, const String& module = u"-loc-") {
  // The temporary list is destroyed at the end of this statement, so the parser can be used
  // afterwards only because its entities do not depend on the list.
  p.Parse(Lines(text).get(), module, true);
}

std::string Keys(const TStrings& list) {
  std::string s;
  for (Integer i = 0; i < list.Count(); ++i) s += (i ? "|" : "") + U8(list.Strings(i));
  return s;
}

TEST(ISParser, EntityTrees) {
  struct Case {
    const char16_t* source;
    const char* tree;
  };
  const Case cases[] = {
      {u"var A, B: Integer;", "A<var>:Integer,B<var>:Integer"},
      {u"procedure P(X, Y: string);\nvar L: Integer;\nbegin\n  if X = Y then begin end;\nend;",
       "P<procedure>[1-5]{X<param>:string,Y<param>:string,L<localvar>:Integer}"},
      // The second A is the first one again: its kind stays, its type follows.
      {u"const A = 1; var B, A: string;", "A<const>:string=1,B<var>:string"},
      {u"type TColor = (Red, Green);", "TColor<type>:("},
      {u"type TFoo = class(TBase, IBar) end;", "TFoo<class>:TBase,IBar"},
      {u"type TFoo = class procedure Run; end;", "TFoo<class>{Run<classprocedure>}"},
      {u"type TFoo = class(TBase) F: Integer; class function Make: TFoo; property P: string read F; end;",
       "TFoo<class>:Integer{Make<classfunction>:TFoo,P<property>:string}"},
      {u"var A: Integer;\nconst = 5 +;\nprocedure Q(Z: Integer); begin end;\nvar B: string;",
       "A<var>:Integer,Q<procedure>[3-3]{Z<param>:Integer},B<var>:string"},
      {u"function F(N: Integer): Boolean;\n  procedure Inner; const K = 2; begin end;\nbegin\nend;\nvar After: Byte;",
       "F<function>:Boolean[1-4]{N<param>:Integer,Inner<procedure>[2-2]{K<localconst>=2}},After<var>:Byte"},
      {u"unit U; interface uses Lib, 'Other'; procedure A; procedure B; implementation end.",
       "Lib<uses>,Other<uses>,A<procedure>,B<procedure>"},
      // Names met again, in any order and after renames: the first entity of the name, in place.
      {u"var A, B, A, C, B: Integer; const C = 3; type A = class procedure A; procedure A; end; var a: Byte;",
       "A<var>:Integer,B<var>:Integer,C<var>:Integer,C<const>=3,A<class>{A<classprocedure>,A<procedure>},a<var>:Byte"},
      {u"type T = class procedure P; procedure Q; procedure P; end;\ntype T = class procedure Q; procedure R; end;",
       "T<class>{P<classprocedure>,Q<procedure>,P<procedure>},T<class>{Q<classprocedure>,R<procedure>}"},
  };
  for (const Case& c : cases) {
    // A fresh parser for each case, since names left from an earlier source could merge with those
    // of the next.
    TCcPasPar p;
    Parse(p, c.source);
    EXPECT_EQ(Children(p), c.tree) << U8(c.source);
  }
}

const char16_t* const kScript =
    u"uses Lib;\n"                                                                       // 1
    u"var Count: Integer;\n"                                                             // 2
    u"procedure Proc(Par: string);\n"                                                    // 3
    u"var Loc: Integer;\n"                                                               // 4
    u"begin\n"                                                                           // 5
    u"end;\n"                                                                            // 6
    u"type TCustomEdit = class procedure Clear; end;\n"                                  // 7
    u"  TEdit = class(TCustomEdit) procedure SetText(S: string); procedure SetText(I: Integer); end;\n"  // 8
    u"  TInner = class procedure Run(A: Integer); end;\n"                                // 9
    u"  TOuter = class property Inner: TInner read FInner; end;\n"                       // 10
    u"var E: TEdit; O: TOuter;\n";                                                       // 11

TEST(ISParser, TypeChains) {
  TCcPasPar p;
  Parse(p, kScript, u"M");
  String last;
  // Each link is a two-digit distance, a class name and a semicolon, and a bare number closes the
  // chain. Here e is a TEdit at 00, its ancestor TCustomEdit follows at 01, and 02 has no class.
  // The last argument receives the type the name resolved to.
  EXPECT_EQ(U8(p.TypeChain(u"e", 5, u"M", last)), "00TEdit;01TCustomEdit;02");
  EXPECT_EQ(U8(last), "TEdit");
  EXPECT_EQ(U8(p.TypeChain(u"TEdit", 5, u"M", last)), "00TEdit;01TCustomEdit;02");
  // For a dotted name the chain starts at the type of its last part: O is a TOuter, whose property
  // Inner is a TInner.
  EXPECT_EQ(U8(p.TypeChain(u"O.Inner", 5, u"M", last)), "00TInner;01");
  EXPECT_EQ(U8(last), "TInner");
  EXPECT_EQ(U8(p.TypeChain(u"Nothing", 5, u"M", last)), "");
  EXPECT_EQ(U8(p.GetParameters(u"O.Inner.Run", 11)), "(A: Integer)");

  // Ancestors naming each other end at the level cap; compatibility tests stop too.
  TCcPasPar q;
  Parse(q, u"type TA = class(TB) procedure M; end; TB = class(TA) end; var X: TA;");
  std::string chain = U8(q.TypeChain(u"X", 1, u"", last));
  // These 17 characters cover three links and the number of the fourth, enough to show TA and TB
  // taking turns.
  EXPECT_EQ(chain.substr(0, 17), "00TA;01TB;02TA;03");
  EXPECT_NE(chain.find(";19"), std::string::npos);
  // Neither class has a member Y, so the search through the ancestors must give up instead of
  // circling between TA and TB.
  EXPECT_EQ(U8(q.TypeChain(u"X.Y.M", 1, u"", last)), "");
}

TEST(ISParser, Completion) {
  TCcPasPar p;
  Parse(p, kScript, u"M");
  TStringList list;
  struct Case {
    const char16_t *filter, *identifier, *module;
    Integer line;
    // When true, the name must begin with the filter, so "t" gives the four T classes. When false,
    // the filter may stand anywhere in the name: "edit" finds TCustomEdit and TEdit. Case is
    // ignored in both.
    bool atBegin;
    // A leading space marks a local or parameter. Two leading digits mark a member and give the
    // distance of its class, so SetText of TEdit is 00 and Clear of TCustomEdit is 01.
    const char* keys;
    // True for COUNT, where the filter is the whole name. A single partial match is not enough:
    // "lo" finds just Loc and still returns false.
    bool result;
  };
  const Case cases[] = {
      // Every child of the root but the uses entries, and the locals around the line.
      {u"", u"", u"M", 5, false, "Count|Proc| Par| Loc|TCustomEdit|TEdit|TInner|TOuter|E|O", false},
      {u"", u"", u"M", 6, false, "Count|Proc|TCustomEdit|TEdit|TInner|TOuter|E|O", false},
      {u"", u"", u"Other", 5, false, "Count|Proc|TCustomEdit|TEdit|TInner|TOuter|E|O", false},
      // A method heading never ends, so its parameters count as locals below it.
      {u"", u"", u"M", 9, false, "Count|Proc|TCustomEdit|TEdit| S| I|TInner| A|TOuter|E|O", false},
      {u"t", u"", u"M", 5, true, "TCustomEdit|TEdit|TInner|TOuter", false},
      {u"edit", u"", u"M", 5, false, "TCustomEdit|TEdit", false},
      {u"COUNT", u"", u"M", 5, true, "Count", true},
      {u"lo", u"", u"M", 5, false, " Loc", false},
      // Members by the distance of their class; the overloads give one key.
      {u"", u"E", u"M", 11, false, "00SetText|01Clear", false},
      {u"set", u"e", u"M", 11, true, "00SetText", false},
      {u"", u"O.Inner", u"M", 11, false, "00Run", false},
      {u"", u"Proc", u"M", 9, false, "01Par|01Loc", false},
  };
  for (const Case& c : cases) {
    bool r = p.CorrrectCompletion(c.filter, c.identifier, u"", c.module, c.line, c.atBegin, &list);
    EXPECT_EQ(Keys(list), c.keys) << U8(c.filter) << "/" << U8(c.identifier) << "@" << c.line;
    EXPECT_EQ(r, c.result) << U8(c.filter) << "/" << U8(c.identifier);
    EXPECT_EQ(Keys(*p.LastResultList()), c.keys);
    // The object stored beside each key is the entity itself. The key may carry a prefix in front
    // of the name, which is why the ends are compared and not the whole strings.
    for (Integer i = 0; i < list.Count(); ++i)
      EXPECT_TRUE(EndsText(static_cast<TCcParEntity*>(list.Objects(i))->NameEnt(), list.Strings(i)));
  }
}

TEST(ISParser, Parameters) {
  TCcPasPar p;
  Parse(p, kScript, u"M");
  EXPECT_EQ(U8(p.GetParameters(u"proc", 5)), "(Par: string)");
  EXPECT_EQ(U8(p.GetParameters(u"E.SetText", 11)), "(S: string)");
  // For something that is not a routine the answer is its type with a colon in front.
  EXPECT_EQ(U8(p.GetParameters(u"Count", 11)), ": Integer");
  EXPECT_EQ(U8(p.GetParameters(u"Loc", 5)), ": Integer");  // inside Proc's lines
  EXPECT_EQ(U8(p.GetParameters(u"Loc", 9)), "");
  EXPECT_EQ(U8(p.GetParameters(u"", 9)), "");
  TCcParEntity* max = p.CreateNewEntityByHeadFunc(u"-sys-", nullptr, u"FUNCTION Max(A, B: Numeric): Numeric");
  // An entity made from a heading answers without the brackets, unlike Proc above, while Arguments
  // keeps them.
  EXPECT_EQ(U8(p.GetParameters(u"max", 1)), "A, B: Numeric");
  EXPECT_EQ(U8(max->Arguments()), "(A, B: Numeric)");

  // The same name and line again: the remembered text, even though the tree changed.
  max->SetParam(u"function Max(X: Variable): Variable");
  EXPECT_EQ(U8(p.GetParameters(u"MAX", 1)), "A, B: Numeric");
  EXPECT_EQ(U8(p.GetParameters(u"MAX", 2)), "X: Variable");
}

TEST(ISParser, EntityTexts) {
  struct Case {
    const char16_t* param;
    TCcStatementType kind;
    const char *type, *name, *formal, *result, *arguments;
  };
  // The parts are cut out of the heading by its brackets. Without them, as in "procedure Beep", no
  // name is found and Arguments falls back to the entity's type, ": T". An opening bracket alone
  // gives the name Odd but no parameters and the same fallback. The event with an empty text gets
  // no fallback.
  const Case cases[] = {
      {u"function Name(A: Integer): Boolean", stFunction, "function", "Name", "A: Integer", "Boolean",
       "(A: Integer): Boolean"},
      {u"procedure Beep", stProcedure, "procedure", "", "", "", ": T"},
      {u"function Now: TDateTime", stMethod, "function", "", "", "TDateTime", ": T"},
      {u"function Odd(", stFunction, "function", "Odd", "", "", ": T"},
      {u"", stEvent, "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Declared in this order, e is destroyed before the root it points to.
    TCcParEntity root(nullptr), e(&root);
    e.SetStatementKind(c.kind);
    e.SetTypeEnt(u"T");
    e.SetParam(c.param);
    EXPECT_EQ(U8(e.ParamTypeMethod()), c.type) << U8(c.param);
    EXPECT_EQ(U8(e.ParamNameMethod()), c.name) << U8(c.param);
    EXPECT_EQ(U8(e.ParamFormalParMethod()), c.formal) << U8(c.param);
    EXPECT_EQ(U8(e.ParamResultMethod()), c.result) << U8(c.param);
    EXPECT_EQ(U8(e.Arguments()), c.arguments) << U8(c.param);
  }

  TCcPasPar p;
  Parse(p, kScript, u"M");
  TCcParEntity* par = p.FindEntityByName(nullptr, u"PAR", 5);
  ASSERT_TRUE(par);
  EXPECT_EQ(U8(par->FullPath()), "Proc.Par");
  // Par lies under Proc and Proc under the root, which makes 2; the root does not appear in the
  // full path.
  EXPECT_EQ(par->Level(), 2);
  EXPECT_TRUE(par->IsLocalParam());
  EXPECT_TRUE(par->IsLocalParamAtLine(5, u"M"));
  EXPECT_FALSE(par->IsLocalParamAtLine(6, u"M"));
  // Module names are compared with their case, unlike the entity names.
  EXPECT_FALSE(par->IsLocalParamAtLine(5, u"m"));
  TCcParEntity* clear = p.FindEntityByName(p.FindEntityByName(nullptr, u"TCustomEdit", 0), u"Clear", 0);
  ASSERT_TRUE(clear);
  EXPECT_EQ(U8(clear->NameWithParent()), "TCustomEdit.Clear");
  EXPECT_EQ(U8(clear->ParentClass()), "TCustomEdit");
  Integer level = -1;
  // Looks for the class of the member, TCustomEdit, in the chain and hands back the number in
  // front of it, 1. The next call passes a chain without that class and fails.
  EXPECT_TRUE(clear->IsCorrectParentClass(u"00TEdit;01TCustomEdit;02", u"E", level));
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(clear->IsCorrectParentClass(u"00TEdit;01", u"E", level));
  // Parts before the last are replaced by their types, e by TEdit and Inner by TInner, while the
  // last stays as written. A part that already names a type is kept.
  EXPECT_EQ(U8(p.CorrectTextForNameFull(u"e.Inner.x")), "TEdit.TInner.x");
  EXPECT_EQ(U8(p.CorrectTextForNameFull(u"TEdit.Clear")), "TEdit.Clear");
  EXPECT_EQ(U8(p.RootEntity()->NameEnt()), "ROOT");
}

TEST(ISParser, EntitiesFromHeads) {
  struct Case {
    const char16_t* head;
    const char *name, *param, *type;  // name nullptr: nothing made
  };
  // The leading word is optional. Nested brackets are matched, so "( A ( B ) )" stays whole; an
  // unclosed one takes the rest of the text and leaves no type. Type names come out in a fixed
  // spelling, boolean as Boolean.
  const Case cases[] = {
      {u"FUNCTION Max(A, B: Numeric): Numeric", "Max", "(A, B: Numeric)", "Numeric"},
      {u"  procedure Beep", "Beep", "", ""},
      {u"function IsOk(): boolean", "IsOk", "()", "Boolean"},
      {u"Name(X: String): Text", "Name", "(X: String)", "TRUE"},
      {u"Calc( A ( B ) ) : variable", "Calc", "( A ( B ) )", "Variable"},
      {u"Open(X", "Open", "(X", ""},
      {u"(X)", nullptr, nullptr, nullptr},
      {u"FUNCTION ", nullptr, nullptr, nullptr},
      {u"", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TCcPasPar p;
    TCcParEntity* e = p.CreateNewEntityByHeadFunc(u"-func-", nullptr, c.head);
    if (!c.name) {
      EXPECT_EQ(e, nullptr) << U8(c.head);
      // A heading without a name must not leave a half-made entity under the root.
      EXPECT_EQ(p.RootEntity()->KindPars().Count(), 0);
      continue;
    }
    ASSERT_NE(e, nullptr) << U8(c.head);
    EXPECT_EQ(e->Parent(), p.RootEntity());
    // Holds for "procedure Beep" too: the kind does not follow the leading word.
    EXPECT_EQ(e->StatementKind(), stFunction);
    EXPECT_EQ(U8(e->ModuleName()), "-func-");
    EXPECT_EQ(U8(e->NameEnt()), c.name);
    EXPECT_EQ(U8(e->Param()), c.param) << U8(c.head);
    EXPECT_EQ(U8(e->TypeEnt()), c.type) << U8(c.head);
    // A head of the same name gives the same entity.
    EXPECT_EQ(p.CreateNewEntityByHeadFunc(u"-func-", nullptr, c.head), e);
  }
}

TEST(ISParser, UsedUnitsAndClearing) {
  TCcPasPar p;
  std::vector<std::string> asked;
  // Called with the name of each unit in the uses clause and a list to fill. For Loaded the list
  // stays empty, so just its uses entry appears in the tree.
  p.OnGetUsesStreamEvent = [&](const String& name, TStrings* list) {
    asked.push_back(U8(name));
    if (name == u"Two") list->SetText(u"uses Deeper;\nvar InTwo: Integer;");
    if (name == u"One") list->SetText(u"var InOne: Integer;");  // one line: not parsed
  };
  Parse(p, u"uses One, Two, Loaded; var A: Integer;", u"M");
  EXPECT_EQ(asked, (std::vector<std::string>{"One", "Two", "Loaded"}));  // not the unit Two uses
  EXPECT_TRUE(p.IsModuleLoaded(u"Two"));
  EXPECT_FALSE(p.IsModuleLoaded(u"One"));
  // What Two declares is added under the same root, after the entities of the unit that uses it.
  EXPECT_EQ(Children(p), "One<uses>,Two<uses>,Loaded<uses>,A<var>:Integer,Deeper<uses>,InTwo<var>:Integer");
  p.CreateNewEntity(nullptr, stReserved, u"begin")->SetModuleName(u"-reserved-");
  p.CreateNewEntity(nullptr, stFunction, u"ShowMessage")->SetModuleName(u"-sys-");

  struct Case {
    void (*clear)(TCcPasPar&);
    const char* left;
  };
  // Clearing unit M also takes what came in through its uses clause, while clearing module Two
  // takes just Deeper and InTwo, because the entry Two itself belongs to M. An empty module name
  // clears the whole tree.
  const Case cases[] = {
      {[](TCcPasPar& q) { q.ClearEntitiesByUnitName(u"M"); }, "begin<reserved>,ShowMessage<function>"},
      {[](TCcPasPar& q) { q.ClearEntitiesByModuleName(u"Two"); },
       "One<uses>,Two<uses>,Loaded<uses>,A<var>:Integer,begin<reserved>,ShowMessage<function>"},
      {[](TCcPasPar& q) { q.ClearEntitiesWithoutBasic(); }, "begin<reserved>,ShowMessage<function>"},
      {[](TCcPasPar& q) { q.ClearReserved(); },
       "One<uses>,Two<uses>,Loaded<uses>,A<var>:Integer,Deeper<uses>,InTwo<var>:Integer,ShowMessage<function>"},
      {[](TCcPasPar& q) { q.ClearEntitiesByModuleName(u""); }, ""},
  };
  for (const Case& c : cases) {
    TCcPasPar q;
    // The copied handler still appends to asked, which was compared before this loop.
    q.OnGetUsesStreamEvent = p.OnGetUsesStreamEvent;
    Parse(q, u"uses One, Two, Loaded; var A: Integer;", u"M");
    q.CreateNewEntity(nullptr, stReserved, u"begin")->SetModuleName(u"-reserved-");
    q.CreateNewEntity(nullptr, stFunction, u"ShowMessage")->SetModuleName(u"-sys-");
    // What the last lookups remember must not outlive what they point to.
    TStringList list;
    // This call and the next fill both memories, the result list and the last parameter text,
    // before the tree is cleared.
    q.CorrrectCompletion(u"", u"", u"", u"M", 1, false, &list);
    EXPECT_EQ(q.GetParameters(u"A", 1), u": Integer");
    c.clear(q);
    EXPECT_EQ(Children(q), c.left);
    EXPECT_EQ(q.LastResultList()->Count(), 0);
    // Same name and line as before the clearing, so a stale memory would show here. Two of the
    // cases keep A and must still answer with its type; the others must give an empty text.
    EXPECT_EQ(q.GetParameters(u"A", 1), q.FindEntityByName(nullptr, u"A", 1) ? u": Integer" : u"");
    Parse(q, u"var A: string;", u"N");  // no freed entity is reached by the new parse
  }
}

TEST(ISParser, MisuseAndEdges) {
  TCcPasPar p;
  try {
    p.Parse(nullptr, u"M", true);
    // ADD_FAILURE and not FAIL, which would return and skip the remaining checks of this test.
    ADD_FAILURE();
  } catch (EAssertionFailed& e) {
    EXPECT_EQ(U8(e.Message()), "Assertion failure (uISParser, line 594)");
  }
  try {
    p.CorrrectCompletion(u"", u"", u"", u"", 1, false, nullptr);
    ADD_FAILURE();
  } catch (EAssertionFailed& e) {
    EXPECT_EQ(U8(e.Message()), "Assertion failure (uISParser, line 532)");
  }
  // Moving an entity; the root keeps its name.
  TCcParEntity* a = p.CreateNewEntity(nullptr, stVar, u"A");
  TCcParEntity* b = p.CreateNewEntity(nullptr, stClass, u"B");
  // A must leave the root's list as it enters B's, or it would show up twice in the dump.
  a->SetParent(b);
  EXPECT_EQ(Children(p), "B<class>{A<var>}");
  p.RootEntity()->SetNameEnt(u"X");
  EXPECT_EQ(U8(p.RootEntity()->NameEnt()), "ROOT");
  // Gives the entity's name until a text of its own is set.
  EXPECT_EQ(U8(a->ResultText()), "A");
  a->SetResultText(u"A()");
  EXPECT_EQ(U8(a->ResultText()), "A()");

  // Routines that never close nest no deeper than a bound.
  String text;
  // Each line opens a routine inside the one before. Without a bound the tree would be some 3000
  // levels deep, and code that walks it by recursion, as Dump does, needs stack for every level.
  for (int i = 0; i < 3000; ++i) text += u"procedure P; begin\n";
  Parse(p, text);
  Integer depth = 0;
  // Follows the last child down in a loop, so measuring the depth needs no recursion itself.
  for (const TCcParEntity* e = p.RootEntity(); e->KindPars().Count(); e = e->KindPars().Items(e->KindPars().Count() - 1))
    ++depth;
  // An upper limit, not the exact depth, so the parser's own bound may change below it.
  EXPECT_LE(depth, 600);
}

}  // namespace
