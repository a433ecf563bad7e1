// The second half of compilation: the intermediate document becomes the script's items
// (variables, constants, routines, parameters) and its statement tree, with the language's
// compile-time checks. Stored IL is outside input: what the builder needs and does not find
// is refused with SInvalidIL, never dereferenced.
#include <algorithm>
#include <exception>
#include <iterator>
#include <set>
#include <vector>

#include "scripting/uScClasses.h"
#include "scripting/uScExpressions.h"
#include "scripting/uScILParser.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScScript.h"
#include "sys/system/ScopeExit.h"
#include "scripting/uScStatements.h"
#include "scripting/uScTypes.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"
#include "sys/system/StringList.h"
#include "sys/system/Threads.h"

// Walks the parsed IL tree recursively and creates the matching script objects. ParseILScript
// starts a TBuilder at the root, where BuildProgram first declares routine headers and then builds
// statements through a table of element names; routine bodies and used units go through the same
// two passes. Statements ask for expressions, expressions for designators and sets, and these come
// back for arguments, indexes and entries. The parser object holds the shared state: the current
// unit, the position last visited and the open with statements, so an exception raised at any
// depth can be reported with its place.
const Char* const SInvalidIL = u"Invalid IL document";
const Char* const STooComplex = u"Program too complex";

namespace {
// Keeps an object under construction until it is handed over; frees it when building raises.
template <class T>
using TPending = TFreedAtScopeEnd<T>;

[[noreturn]] void Invalid() { throw Exception(SInvalidIL); }

String Quoted(const Char* text, const String& name) { return String(text) + u"'" + name + u"'"; }

[[noreturn]] void Incompatible(const TscCustomVariable* target, const TscCustomVariable* source) {
  throw Exception(String(SIncompatibleTypes) + u": '" + target->GetFullTypeName() + u"', '" +
                  source->GetFullTypeName() + u"'");
}

bool Is(const TscXMLItem* e, const Char* name) { return SameText(e->Name(), name); }

// Element names are matched as SameText does: ASCII letters in any case. The tables below
// hold their keys in lower case, sorted.
int CompareFolded(StringView name, StringView key) {
  const size_t n = std::min(name.size(), key.size());
  for (size_t i = 0; i < n; ++i) {
    Char c = name[i];
    // Folds the element name but not the key, so a key containing a capital could never match.
    // LowerCaseSorted rules that out while compiling.
    if (c >= u'A' && c <= u'Z') c = static_cast<Char>(c - u'A' + u'a');
    if (c != key[i]) return c < key[i] ? -1 : 1;
  }
  // Equal up to the shorter length, so the length decides: "If" against "ifstmt" gives -1,
  // "IfStmt" against "ifstmt" gives 0.
  return name.size() < key.size() ? -1 : name.size() > key.size() ? 1 : 0;
}

// Evaluated in static_assert beside each table. The strict comparison of neighbours rejects
// duplicates as well as wrong order, both of which would break the binary search in FindByName.
template <class Entry, size_t N>
constexpr bool LowerCaseSorted(const Entry (&table)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (Char c : table[i].Name)
      if (c >= u'A' && c <= u'Z') return false;
    if (i > 0 && !(table[i - 1].Name < table[i].Name)) return false;
  }
  return true;
}

// The table's entry for an element name, nullptr when there is none.
template <class Entry, size_t N>
const Entry* FindByName(const Entry (&table)[N], StringView name) {
  // The lambda answers whether the entry sorts before the searched name, hence the swapped
  // arguments and the "> 0".
  const Entry* at = std::lower_bound(std::begin(table), std::end(table), name, [](const Entry& e, StringView n) {
    return CompareFolded(n, e.Name) > 0;
  });
  // lower_bound stops at the first entry not below the name, which may be merely the next larger
  // one, so equality has to be tested separately.
  return at != std::end(table) && CompareFolded(name, at->Name) == 0 ? at : nullptr;
}

// "line:column", both numbers.
bool WellFormedPosition(const String& p) {
  const size_t colon = p.find(u':');
  // "12:5" passes, while ":5", "12:" and "125" fail here. A second colon, as in "1:2:3", fails in
  // the loop below because it is not a digit.
  if (colon == String::npos || colon == 0 || colon + 1 >= p.size() || p.size() > 24) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (i != colon && (p[i] < u'0' || p[i] > u'9')) return false;
  return true;
}

// Arrays larger than this are refused (a stored document could otherwise ask for any size).
constexpr Int64 kMaxArrayElements = Int64(1) << 20;

const Char* const SConstantExpected = u"Constant expression expected";

// Whether evaluating the item would run a script routine.
bool CallsRoutine(TscCustomVariable* x);

// Operator nodes hand on their two operands, and a constant's missing children arrive as null and
// are skipped. Designators and sets go back to CallsRoutine, so calls hidden in arguments, indexes
// or set entries are found too.
bool NodeCallsRoutine(TscExpressionNode* root) {
  std::vector<TscExpressionNode*> pending{root};  // without recursion: chains may be long
  while (!pending.empty()) {
    TscExpressionNode* n = pending.back();
    pending.pop_back();
    if (!n) continue;
    if (auto* d = dynamic_cast<TscDesignatorNode*>(n)) {
      if (CallsRoutine(d->Designator())) return true;
    } else if (auto* set = dynamic_cast<TscSetNode*>(n)) {
      if (CallsRoutine(set->SetExpression())) return true;
    } else {
      pending.push_back(n->Right());
      pending.push_back(n->Left());
    }
  }
  return false;
}

// A designator counts as a call when one of its steps refers to a script routine, when that
// reference itself calls one, or when an argument of a step does. Anything that is not an
// expression, designator or set answers false, as does null, which stands for a range in a set's
// entries.
bool CallsRoutine(TscCustomVariable* x) {
  if (!x) return false;
  if (auto* e = dynamic_cast<TscExpression*>(x)) return NodeCallsRoutine(e->Root());
  if (auto* d = dynamic_cast<TscDesignator*>(x)) {
    for (Integer i = 0; i < d->Count(); ++i) {
      TscDesignatorItem* step = d->GetItem(i);
      if (dynamic_cast<TscProcVariable*>(step->Ref()) || CallsRoutine(step->Ref())) return true;
      for (Integer k = 0; k < step->Count(); ++k)
        if (CallsRoutine(step->GetItem(k))) return true;
    }
    return false;
  }
  if (auto* set = dynamic_cast<TscSetExpression*>(x)) {
    for (Integer i = 0; i < set->Count(); ++i)
      if (CallsRoutine(set->GetItem(i))) return true;
  }
  return false;
}

// The value of an expression evaluated while compiling (constants, bounds, defaults): script
// routines have no place in it, since a stored document could make the load run for ever.
Variant CompileTimeValue(TscExpression* x) {
  // The check must come before GetValue, because evaluating the expression is what would run the
  // routine.
  if (CallsRoutine(x)) throw Exception(SConstantExpected);
  return x->GetValue();
}
}  // namespace

struct TscILParser::TBuilder {
  TscILParser& P;
  String ErrorUnit;  // the unit being built when the error was raised
  // A separate flag, because the unit name may itself be empty. Once set, it keeps the outer units
  // from overwriting the innermost one while the exception passes through their scopes.
  bool ErrorUnitSet = false;
  std::set<String> UnitsBuilding;  // upper-case names of the units under construction

  explicit TBuilder(TscILParser& AParser) : P(AParser) {}

  // One level of the document's nesting (a statement, an expression, a designator, a set):
  // refused where the thread's stack would not hold the next. Statements count apart, so that
  // every so many nested ones check the stack at run time as well.
  Integer StatementDepth = 0;
  static constexpr Integer kStatementCheckEvery = 8;
  class TLevel {
   public:
    // The depth is raised inside the initialiser of fLeave. When Enter throws, fLeave was never
    // constructed and the count was not yet raised, so the counter stays balanced. Without a
    // counter the object does no more than check the stack.
    explicit TLevel(Integer* ADepth = nullptr) : fLeave(TLeave{Enter(ADepth)}) {}

   private:
    static Integer* Enter(Integer* ADepth) {
      if (StackLeft() < kScriptStackReserve) throw Exception(STooComplex);
      if (ADepth) ++*ADepth;
      return ADepth;
    }
    struct TLeave {
      Integer* Depth;
      void operator()() const {
        if (Depth) --*Depth;
      }
    };
    TScopeExit<TLeave> fLeave;
  };

  // --- Reading the document ---

  String PosOf(const TscXMLItem* e) {
    // A missing position is allowed and gives an empty text, but a "pos" property that is present
    // and not "line:column" invalidates the document, even when it is empty.
    if (!e->PropExists(u"pos")) return u"";
    String p = e->GetProp(u"pos");
    if (!WellFormedPosition(p)) Invalid();
    return p;
  }
  // FErrorPos follows every element with a position.
  void Visit(const TscXMLItem* e) {
    // An element without a position leaves the previous one standing, so an error inside it is
    // reported at the last positioned element visited.
    String p = PosOf(e);
    if (!p.empty()) P.FErrorPos = p;
  }
  String RequiredPos(const TscXMLItem* e) {
    String p = PosOf(e);
    if (p.empty()) Invalid();
    return p;
  }
  static String TextOf(const TscXMLItem* e) {
    // Tests for presence, not content: an empty text is returned as it is.
    if (!e->PropExists(u"text")) Invalid();
    return e->GetProp(u"text");
  }
  // Callers may pass an index they have not checked, including -1; anything out of range ends the
  // build instead of reaching Items.
  static TscXMLItem* Child(const TscXMLItem* e, Integer i) {
    if (i < 0 || i >= e->Count()) Invalid();
    return e->Items(i);
  }
  static Integer FindChild(const TscXMLItem* e, const Char* name, Integer from = 0) {
    for (Integer i = from; i < e->Count(); ++i)
      if (Is(e->Items(i), name)) return i;
    return -1;
  }

  // --- Names and types ---

  void CheckNotLocal(TscScript* S, const String& name) {
    if (S->FindLocal(name)) throw Exception(Quoted(SIdentRedeclared, name));
  }

  // Never returns null: an unknown name raises. Callers therefore use the result directly, and
  // KindOf calls it merely for that check.
  TscClassVariable* ClassOfType(TscScript* S, const String& typeName) {
    if (auto* c = dynamic_cast<TscClassVariable*>(S->FindAliasClass(typeName))) return c;
    if (TscClassVariable* c = S->FindClass(typeName)) return c;
    throw Exception(Quoted(SUnknownType, typeName));
  }

  // An alias of the program being built, else of the grammar.
  String Unalias(const String& typeName) {
    // Searches the element that the innermost BuildProgram is working on before the grammar's
    // root, so a program's alias wins over one of the same name in the grammar. One step is
    // resolved; the type found is not looked up again.
    for (TscXMLItem* root : {P.FProgRoot, P.FRoot}) {
      if (!root) continue;
      const Integer t = FindChild(root, u"types");
      if (t < 0) continue;
      TscXMLItem* types = root->Items(t);
      const Integer a = types->Find(typeName);
      if (a >= 0) return types->Items(a)->GetProp(u"type");
    }
    return typeName;
  }

  TscVarType KindOf(TscScript* S, const String& typeName, String* resolved = nullptr) {
    const String name = Unalias(typeName);
    if (resolved) *resolved = name;
    const TscVarType kind = VarTypeOfTypeName(name, S);
    if (kind == svtClass) ClassOfType(S, name);
    return kind;
  }

  // --- Programs and statements ---

  void BuildProgram(TscXMLItem* X, TscScript* S) {
    // Headers come first so that a statement can call a routine whose declaration stands further
    // down, and so that BuildBody finds the routine it fills. FProgRoot is put back on an
    // exception too, since Unalias depends on it for the enclosing program.
    const TLevel level;
    TscXMLItem* saved = P.FProgRoot;
    P.FProgRoot = X;
    TScopeExit restore{[&] { P.FProgRoot = saved; }};
    DeclareHeaders(X, S);
    for (Integer i = 0; i < X->Count(); ++i) BuildStatement(X->Items(i), S->Statement(), S);
  }

  // Descends into compound blocks but not into routines. A routine nested in another one is
  // declared in the outer routine's own script, when BuildBody runs BuildProgram for that body.
  void DeclareHeaders(TscXMLItem* X, TscScript* S) {
    const TLevel level;
    for (Integer i = 0; i < X->Count(); ++i) {
      TscXMLItem* c = X->Items(i);
      if (Is(c, u"procedure") || Is(c, u"function")) DeclareRoutine(c, S);
      else if (Is(c, u"compoundstmt")) DeclareHeaders(c, S);
    }
  }

  // Returns a statement that nobody owns yet: the caller adds it to a list at once or holds it in
  // a TPending until it is complete. An element without a position is refused here.
  template <class T>
  T* NewStmt(TscScript* S, TscXMLItem* E) {
    T* st = New<T>(S, P.FUnitName, RequiredPos(E));
    // The outermost statement is built at depth 1, so statements at depths 8, 16, 24 and so on get
    // the check. Blocks and other elements that go through BuildStatement count as levels too.
    st->SetCheckStack(StatementDepth % kStatementCheckEvery == 0);
    return st;
  }

  // A statement whose first child is its condition.
  template <class T>
  T* NewConditional(TscScript* S, TscXMLItem* E) {
    TPending<T> st(NewStmt<T>(S, E));
    st->SetCondition(BuildExpression(Child(E, 0), S));
    return st.Release();
  }

  // A counting loop: its variable and start value are its first two children.
  template <class T>
  T* NewCounting(TscScript* S, TscXMLItem* E) {
    TPending<T> st(NewStmt<T>(S, E));
    TscCustomVariable* v = LoopVariable(Child(E, 0), S);
    // Set before the start value is built; the derived loops read it back with Variable() to check
    // their end and step values against the same variable.
    st->SetVariable(v);
    st->SetBeginValue(Bound(v, Child(E, 1), S));
    return st.Release();
  }

  // Builds the children of E as statements into L.
  void BuildChildren(TscXMLItem* E, TscStatement* L, TscScript* S, Integer from = 0, Integer to = -1) {
    // The range is half open, [from, to), and a negative "to" means up to the last child.
    if (to < 0) to = E->Count();
    for (Integer i = from; i < to; ++i) BuildStatement(E->Items(i), L, S);
  }

  // One kind of statement element; Line: the statement is a line a debugger may stop on
  // (declarations and blocks are not).
  using TStatementBuild = void (TBuilder::*)(TscXMLItem*, TscStatement*, TscScript*);
  struct TStatementKind {
    StringView Name;
    TStatementBuild Build;
    bool Line;
  };

  void BuildStatement(TscXMLItem* E, TscStatement* L, TscScript* S) {
    static constexpr TStatementKind kKinds[] = {
        {u"assignstmt", &TBuilder::AssignStmt, true},
        {u"break", &TBuilder::PlainStmt<TscBreakStmt>, true},
        {u"callstmt", &TBuilder::CallStmt, true},
        {u"casestmt", &TBuilder::CaseStmt, true},
        {u"compoundstmt", &TBuilder::CompoundStmt, false},
        {u"const", &TBuilder::ConstDeclaration, false},
        {u"continue", &TBuilder::PlainStmt<TscContinueStmt>, true},
        {u"cppforstmt", &TBuilder::CppForStmt, true},
        {u"delete", &TBuilder::DeleteStmt, true},
        {u"exit", &TBuilder::PlainStmt<TscExitStmt>, true},
        {u"forstmt", &TBuilder::ForStmt, true},
        {u"function", &TBuilder::FunctionBody, false},
        {u"ifstmt", &TBuilder::IfStmt, true},
        {u"procedure", &TBuilder::ProcedureBody, false},
        {u"repeatstmt", &TBuilder::RepeatStmt, true},
        {u"return", &TBuilder::ReturnStmt, true},
        {u"trystmt", &TBuilder::TryStmt, true},
        {u"uses", &TBuilder::UsesUnit, false},
        {u"var", &TBuilder::VarDeclaration, false},
        {u"vbforstmt", &TBuilder::VbForStmt, true},
        {u"whilestmt", &TBuilder::WhileStmt, true},
        {u"with", &TBuilder::BuildWith, true},
    };
    // A new element has to be entered at its alphabetical place in lower case, otherwise the build
    // stops here.
    static_assert(LowerCaseSorted(kKinds));
    const TLevel level(&StatementDepth);
    Visit(E);
    const TStatementKind* kind = FindByName(kKinds, E->Name());
    if (!kind) return;  // not a statement: passed over
    (this->*kind->Build)(E, L, S);
    // Registered after the build, so a statement that raised leaves no line behind. The position
    // is read from E again because visiting the children has moved FErrorPos on.
    if (kind->Line) P.FProgram->AddCodeLine(P.FUnitName, RequiredPos(E));  // where a debugger asks
  }

  void AssignStmt(TscXMLItem* E, TscStatement* L, TscScript* S) { BuildAssignment(E, L, S, nullptr); }

  template <class T>
  void PlainStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    L->Add(NewStmt<T>(S, E));
  }

  void CallStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscCallStmt> st(NewStmt<TscCallStmt>(S, E));
    st->SetDesignator(DoDesignator(Child(E, 0), S, emNone));
    if (E->Count() > 1) {
      // A second child turns the call into one that modifies its target, which is why the target
      // must then be writable. The exception leaves the statement in its TPending, which frees it.
      st->SetModificator(TextOf(E->Items(1)));
      if (st->Designator()->IsReadOnly()) throw Exception(SLeftCantAssigned);
    }
    L->Add(st.Release());
  }

  void DeleteStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscCallStmt> st(NewStmt<TscCallStmt>(S, E));
    // emFree makes CompleteDesignator append a call of Free as the last step, so deleting an
    // object becomes an ordinary call statement.
    st->SetDesignator(DoDesignator(Child(E, 0), S, emFree));
    L->Add(st.Release());
  }

  void IfStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscIfStmt> st(NewConditional<TscIfStmt>(S, E));
    // Child 0 is the condition. The statements of the "then" branch become children of the if
    // statement itself, those of the "else" branch go into its separate ElseStmt.
    for (Integer i = 1; i < E->Count(); ++i) {
      TscXMLItem* c = E->Items(i);
      if (Is(c, u"thenstmt")) BuildChildren(c, st.get(), S);
      else if (Is(c, u"elsestmt")) BuildChildren(c, st->ElseStmt(), S);
    }
    L->Add(st.Release());
  }

  void CaseStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscCaseStmt> st(NewConditional<TscCaseStmt>(S, E));
    // A selector consists of a set and one statement, and one with another number of children is
    // passed over. A child that is not a selector counts as the "else" branch if it is the last
    // child; elsewhere it is ignored.
    for (Integer i = 1; i < E->Count(); ++i) {
      TscXMLItem* c = E->Items(i);
      if (Is(c, u"caseselector")) {
        if (c->Count() != 2) continue;
        Visit(c);
        TPending<TscCaseSelector> sel(NewStmt<TscCaseSelector>(S, c));
        sel->SetSetExpression(BuildSet(c->Items(0), S));
        BuildStatement(c->Items(1), sel.get(), S);
        st->Add(sel.Release());
      } else if (i == E->Count() - 1) {
        BuildStatement(c, st->ElseStmt(), S);
      }
    }
    L->Add(st.Release());
  }

  void ForStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscForStmt> st(NewCounting<TscForStmt>(S, E));
    TscCustomVariable* v = st->Variable();
    // The children are variable, start, optional "downto", end, optional body. For "for i := 10
    // downto 1" the marker sits at index 2, so the end value is read at 3 and the body at 4;
    // without it they are at 2 and 3.
    Integer next = 2;
    if (Is(Child(E, 2), u"downto")) {
      st->SetDown(true);
      next = 3;
    }
    st->SetEndValue(Bound(v, Child(E, next), S));
    if (next + 1 < E->Count()) BuildStatement(E->Items(next + 1), st.get(), S);
    L->Add(st.Release());
  }

  void VbForStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscVbForStmt> st(NewCounting<TscVbForStmt>(S, E));
    TscCustomVariable* v = st->Variable();
    st->SetEndValue(Bound(v, Child(E, 2), S));
    // The body is at index 3 unless an "expr" stands there. That one is the step, which must be
    // assignable to the loop variable like the bounds, and moves the body to index 4.
    Integer body = 3;
    if (E->Count() >= 4 && Is(E->Items(3), u"expr")) {
      st->SetStep(Bound(v, E->Items(3), S));
      body = 4;
    }
    if (body < E->Count()) BuildStatement(E->Items(body), st.get(), S);
    L->Add(st.Release());
  }

  // The children are the starting statement, the condition, the statement run between passes and
  // an optional body. The first three are required: Child refuses the document when one is
  // missing.
  void CppForStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscCppForStmt> st(NewStmt<TscCppForStmt>(S, E));
    BuildStatement(Child(E, 0), st->FirstStmt(), S);
    st->SetExpression(BuildExpression(Child(E, 1), S));
    BuildStatement(Child(E, 2), st->SecondStmt(), S);
    if (E->Count() > 3) BuildStatement(E->Items(3), st.get(), S);
    L->Add(st.Release());
  }

  void WhileStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscWhileStmt> st(NewConditional<TscWhileStmt>(S, E));
    if (E->Count() > 1) BuildStatement(E->Items(1), st.get(), S);
    L->Add(st.Release());
  }

  void RepeatStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscRepeatStmt> st(NewStmt<TscRepeatStmt>(S, E));
    // The condition is the last child, or the one before a closing "inverse". With children body,
    // condition, "inverse", cond goes from 2 to 1 and the body is the range [0, 1).
    Integer cond = E->Count() - 1;
    if (cond >= 0 && Is(E->Items(cond), u"inverse")) {
      st->SetInverseCondition(true);
      --cond;
    }
    // The lower limit of 0 matters because BuildChildren takes a negative end as "all children".
    // With cond at -1 nothing is built, and Child refuses the missing condition on the next line.
    BuildChildren(E, st.get(), S, 0, std::max<Integer>(cond, 0));
    st->SetCondition(BuildExpression(Child(E, cond), S));
    L->Add(st.Release());
  }

  // "except" and "finally" share the ExceptStmt block and differ in the IsExcept flag alone. Other
  // children are the protected statements and go into the try statement itself.
  void TryStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    TPending<TscTryStmt> st(NewStmt<TscTryStmt>(S, E));
    for (Integer i = 0; i < E->Count(); ++i) {
      TscXMLItem* c = E->Items(i);
      if (Is(c, u"exceptstmt")) {
        st->SetIsExcept(true);
        BuildChildren(c, st->ExceptStmt(), S);
      } else if (Is(c, u"finallystmt")) {
        BuildChildren(c, st->ExceptStmt(), S);
      } else {
        BuildStatement(c, st.get(), S);
      }
    }
    L->Add(st.Release());
  }

  void ReturnStmt(TscXMLItem* E, TscStatement* L, TscScript* S) {
    const String pos = RequiredPos(E);
    // With exactly one child the routine's result is assigned first; the exit statement is added
    // after it in either case, so at run time the value is stored before the routine ends.
    if (E->Count() == 1) {
      // "Result := value" without touching the document, which may be written out later.
      TOwned<TscXMLItem> target = NewOwned<TscXMLItem>();
      target->SetName(u"dsgn");
      TscXMLItem* node = target->Add();
      node->SetName(u"node");
      node->SetProp(u"text", u"Result");
      const String childPos = PosOf(E->Items(0));
      // Falls back to the statement's position because PosOf would refuse a "pos" property with an
      // empty text.
      node->SetProp(u"pos", childPos.empty() ? pos : childPos);
      BuildAssignment(E, L, S, target.get());
    }
    L->Add(NewStmt<TscExitStmt>(S, E));
  }

  void CompoundStmt(TscXMLItem* E, TscStatement* L, TscScript* S) { BuildChildren(E, L, S); }
  void UsesUnit(TscXMLItem* E, TscStatement*, TscScript* S) { BuildUnit(E, S); }
  void VarDeclaration(TscXMLItem* E, TscStatement* L, TscScript* S) { DeclareVariables(E, L, S); }
  void ConstDeclaration(TscXMLItem* E, TscStatement*, TscScript* S) { DeclareConstant(E, S); }
  void ProcedureBody(TscXMLItem* E, TscStatement*, TscScript* S) { BuildBody(E, TextOf(Child(E, 0)), S); }
  void FunctionBody(TscXMLItem* E, TscStatement*, TscScript* S) {
    // The name is searched for by element name, since a function also has a "type" child and the
    // order of the two is not fixed.
    const Integer n = FindChild(E, u"name");
    if (n < 0) Invalid();
    BuildBody(E, TextOf(E->Items(n)), S);
  }

  // E's children: designator, optional "modificator", expression; with target set (a "return"),
  // the designator is target and the expression E's only child.
  void BuildAssignment(TscXMLItem* E, TscStatement* L, TscScript* S, TscXMLItem* target) {
    TPending<TscDesignator> D(DoDesignator(target ? target : Child(E, 0), S, emNone));
    const Integer first = target ? 0 : 1;
    String M = u" ";
    TscXMLItem* exprElement = Child(E, first);
    if (!target && Is(exprElement, u"modificator")) {
      // An explicit operator stands between target and expression, so the expression moves on by
      // one child.
      M = TextOf(exprElement);
      exprElement = Child(E, first + 1);
    }
    TPending<TscExpression> X(BuildExpression(exprElement, S));
    if (D->IsReadOnly()) throw Exception(SLeftCantAssigned);
    if (!CanAssign(D.get(), X.get(), S)) Incompatible(D.get(), X.get());
    // Optimize comes after CanAssign because it rewrites X. For "x := x + 1" the check sees the
    // whole sum; then Optimize returns "+", X keeps just the 1, and the statement chosen below
    // adds it to x. A result of " " leaves a plain assignment.
    if (M == u" ") M = X->Optimize(D.get());
    const Char c = M.empty() ? u' ' : M[0];
    TscAssignmentStmt* st = c == u'*'   ? New<TscAssignMulStmt>(S, P.FUnitName, RequiredPos(E))
                            : c == u'+' ? New<TscAssignPlusStmt>(S, P.FUnitName, RequiredPos(E))
                            : c == u'-' ? New<TscAssignMinusStmt>(S, P.FUnitName, RequiredPos(E))
                            : c == u'/' ? New<TscAssignDivStmt>(S, P.FUnitName, RequiredPos(E))
                                        : New<TscAssignmentStmt>(S, P.FUnitName, RequiredPos(E));
    // The list takes the statement before it is filled. Designator and expression stay in their
    // TPending holders until the setters receive them, so each object has one owner at a time.
    L->Add(st);
    st->SetDesignator(D.Release());
    st->SetExpression(X.Release());
    st->Optimize();
  }

  // The loop variable named by the element's text: a numeric plain variable.
  TscCustomVariable* LoopVariable(TscXMLItem* e, TscScript* S) {
    Visit(e);
    // Where declarations are not required, an unknown name is created here as a Variant, which the
    // check below accepts.
    TscCustomVariable* v = FirstName(TextOf(e), S);
    const TscVarType k = v->Typ();
    if (!dynamic_cast<TscVariable*>(v) || (k != svtInt && k != svtFloat && k != svtVariant && k != svtInt64))
      throw Exception(SForError);
    return v;
  }

  // Builds a start, end or step value and refuses it when the loop variable could not take it. The
  // result belongs to the caller.
  TscExpression* Bound(TscCustomVariable* v, TscXMLItem* e, TscScript* S) {
    TPending<TscExpression> x(BuildExpression(e, S));
    if (!CanAssign(v, x.get(), S)) Incompatible(v, x.get());
    return x.Release();
  }

  // A first name that no with statement decides.
  TscCustomVariable* FirstName(const String& T, TscScript* S) {
    if (TscCustomVariable* v = S->Find(T)) return v;
    // Without this demand an unknown name declares itself as a Variant in S, and later uses of the
    // same name find that variable instead of making another.
    if (P.FNeedDeclareVars) throw Exception(Quoted(SIdentUndeclared, T));
    auto* v = New<TscVariable>(T, svtVariant, u"");
    S->Add(T, v);
    return v;
  }

  void BuildBody(TscXMLItem* E, const String& name, TscScript* S) {
    auto* routine = dynamic_cast<TscProcVariable*>(S->FindLocal(name));
    if (!routine) Invalid();  // its header is declared before any statement
    // The body is built into the routine's own script, not into the statement list of the place
    // where it is declared.
    BuildProgram(E, routine->Prog());
  }

  // --- With statements ---

  void BuildWith(TscXMLItem* W, TscStatement* L, TscScript* S) {
    if (W->Count() == 0) Invalid();
    const String pos = RequiredPos(W);
    // Counts the entries this statement has put on the shared list. The scope exit removes exactly
    // that many from the end, after an exception as well, so the entries of enclosing with
    // statements stay.
    Integer added = 0;
    TScopeExit pop{[&] {
      for (; added > 0; --added) P.FWithList->Delete(P.FWithList->Count() - 1);
    }};
    // The last child is the body, the ones before it are objects. In "with a, b do" the entry for
    // a is already on the list when b is resolved, so b may be a member of a.
    for (Integer i = 0; i + 1 < W->Count(); ++i) {
      TPending<TscDesignator> D(DoDesignator(W->Items(i), S, emNone));
      if (D->Typ() != svtClass && D->Typ() != svtVariant) throw Exception(SClassRequired);
      String name;
      for (Integer n = 0;; ++n) {
        name = u"_WithList_" + IntToStr(n);
        // The hidden variable stays in S after the with statement ends, so a second with in the
        // same script finds _WithList_0 taken and uses _WithList_1. The list is checked too,
        // because it may hold names from another script.
        if (!S->FindLocal(name) && P.FWithList->IndexOf(name) < 0) break;
      }
      auto* v = New<TscVariable>(name, D->Typ(), D->TypeName());
      S->Add(name, v);
      auto* st = New<TscWithStmt>(S, P.FUnitName, pos);
      st->SetVariable(v);
      st->SetDesignator(D.Release());
      L->Add(st);
      P.FWithList->AddObject(name, st);
      ++added;
    }
    BuildStatement(W->Items(W->Count() - 1), L, S);
  }

  enum class TWith { Undecided, Decided, LateBound };

  TWith WithLookup(TscDesignator* D, TscDesignatorItem* I, const String& T, TscScript* S, TscXMLItem* xi) {
    // Runs from the end, so the innermost object is asked first. It is called before the script's
    // own names are tried, which lets a member of a class object hide a variable of the same name.
    for (Integer i = P.FWithList->Count() - 1; i >= 0; --i) {
      const String name = P.FWithList->Strings(i);
      TscCustomVariable* W = S->FindLocal(name);
      // The list is shared by all scripts of the program; an entry whose variable is not local to
      // S belongs to another one and is skipped.
      if (!W) continue;
      if (W->Typ() == svtVariant) {
        // The members of a Variant are unknown while compiling, so a name the script already knows
        // wins. An unknown name is taken as a member to be resolved later.
        if (S->Find(T)) return TWith::Undecided;
        I->SetRef(W);
        D->Finalize();
        // The stored copy gets the hidden variable as its first node: "Caption" inside the with
        // becomes the element for "_WithList_0.Caption". The original element is left as it was.
        auto* copy = New<TscXMLItem>();
        copy->Assign(xi);
        TscXMLItem* node = New<TscXMLItem>();
        node->SetName(u"node");
        node->SetProp(u"text", name);
        node->SetProp(u"pos", I->SourcePos());
        copy->InsertItem(0, node);
        D->SetLateBindingXmlSource(copy);
        return TWith::LateBound;
      }
      if (TscCustomHelper* member = ClassOfType(S, W->TypeName())->Find(T)) {
        // Puts the object before the member already added, so the designator reads object, then
        // member.
        D->InsertStep(0, W, I->SourcePos());
        I->SetRef(member);
        return TWith::Decided;
      }
    }
    return TWith::Undecided;
  }

  // --- Declarations ---

  void DeclareVariables(TscXMLItem* V, TscStatement* L, TscScript* S) {
    for (Integer i = 0; i < V->Count(); ++i) {
      TscXMLItem* c = V->Items(i);
      if (!Is(c, u"ident")) continue;
      Visit(c);
      const String N = TextOf(c);
      CheckNotLocal(S, N);
      TscCustomVariable* v = BuildVariable(N, V, L, S, false, false);
      // The variable joins the script after its initialiser has been built, so its own name in
      // that initialiser does not refer to it.
      S->Add(N, v);
    }
  }

  Variant DefaultOf(TscVarType kind) {
    switch (kind) {
      case svtBool: return false;
      case svtChar:
      case svtString: return String();
      case svtInt:
      case svtFloat:
      case svtClass:
      case svtInt64: return 0;
      default: return Variant::Null();
    }
  }

  // The variable (or parameter) N of the declaration V.
  TscCustomVariable* BuildVariable(const String& N, TscXMLItem* V, TscStatement* L, TscScript* S, bool isParam,
                                   bool byRef) {
    // Saved now because visiting the type, the dimensions and the initialiser moves FErrorPos away
    // from the name.
    const String position = P.FErrorPos;
    const Integer typeAt = FindChild(V, u"type");
    String typeName = u"Variant";
    if (typeAt >= 0) {
      Visit(V->Items(typeAt));
      typeName = TextOf(V->Items(typeAt));
    }
    // With the type in front, as in "int a[3], b", an array or initialiser belongs to the name
    // before it, so the search below stops at the next name. With the type behind the names, the
    // search runs past the other names and they share what follows.
    const bool typeFirst = typeAt == 0;
    TscVarType kind = KindOf(S, typeName);
    Variant value = DefaultOf(kind);

    Integer own = -1;
    for (Integer i = 0; i < V->Count() && own < 0; ++i)
      if (SameText(V->Items(i)->GetProp(u"text"), N) && V->Items(i)->PropExists(u"text")) own = i;
    TscXMLItem* arrayElement = nullptr;
    TscXMLItem* init = nullptr;
    for (Integer i = own + 1; own >= 0 && i < V->Count(); ++i) {
      TscXMLItem* c = V->Items(i);
      if (typeFirst && Is(c, u"ident")) break;
      if (!arrayElement && (Is(c, u"array") || (Is(c, u"type") && kind == svtArray))) arrayElement = c;
      else if (!init && Is(c, u"init")) init = c;
    }

    TscArrayHelper* helper = nullptr;
    if (arrayElement) {
      String elemTypeName = typeName;
      TscVarType elemKind = kind;
      bool makeArray = true;
      if (kind == svtArray) {
        TscCustomVariable* arrayType = FirstName(Unalias(typeName), S);
        // An array type without an element type gives nothing to build from: the variable keeps
        // its Null value and gets no helper.
        if (arrayType->TypeName().empty()) {
          makeArray = false;
        } else {
          elemTypeName = arrayType->TypeName();
          elemKind = KindOf(S, elemTypeName);
        }
      }
      if (makeArray) {
        Visit(arrayElement);
        value = NewArrayValue(arrayElement, S);
        // The helper carries the number of dimensions and the element type. It is attached to the
        // variable as RefItem, which TypedStep later uses to resolve "[".
        helper = New<TscArrayHelper>(u"", value.ArrayDimCount(), elemKind, elemTypeName);
        S->Add(u"", helper);
        kind = svtArray;
      }
    }

    bool hasInit = init != nullptr;
    // Parameters come without a statement list, so their default must be a value known now. A
    // declared variable gets an assignment statement further down instead, and its initialiser is
    // evaluated when the script runs.
    if (hasInit && !L) {
      Visit(init);
      TPending<TscExpression> x(BuildExpression(Child(init, 0), S));
      // Stands in for the parameter, which does not exist yet, so that CanAssign can check the
      // default against its type.
      TOwned<TscVariable> probe = NewOwned<TscVariable>(u"", kind, typeName);
      if (!CanAssign(probe.get(), x.get(), S)) Incompatible(probe.get(), x.get());
      value = CompileTimeValue(x.get());
    }

    TPending<TscCustomVariable> v(isParam ? static_cast<TscCustomVariable*>(
                                                New<TscParamItem>(N, kind, typeName, hasInit, byRef))
                                  : kind == svtChar || kind == svtString
                                      ? static_cast<TscCustomVariable*>(New<TscStringVariable>(N, kind, typeName))
                                      : New<TscVariable>(N, kind, typeName));
    if (helper) v->SetInitValue(value);
    v->SetValue(value);
    v->SetRefItem(helper);
    v->SetSourcePos(position);
    v->SetSourceUnit(P.FUnitName);
    v->OnGetVarValue = P.FProgram->OnGetVarValue;

    if (hasInit && L) {
      Visit(init);
      TPending<TscExpression> x(BuildExpression(Child(init, 0), S));
      if (!CanAssign(v.get(), x.get(), S)) Incompatible(v.get(), x.get());
      // The assignment goes into the list at the place of the declaration, so it runs in order
      // with the statements around it.
      auto* st = New<TscAssignmentStmt>(S, P.FUnitName, RequiredPos(V));
      L->Add(st);
      st->SetDesignator(New<TscVariableDesignator>(v.get()));
      st->SetExpression(x.Release());
      st->Optimize();
    }
    return v.Release();
  }

  Variant NewArrayValue(TscXMLItem* A, TscScript* S) {
    std::vector<TVarArrayBound> bounds;
    Int64 elements = 1;
    for (Integer i = 0; i < A->Count(); ++i) {
      TscXMLItem* dim = A->Items(i);
      Visit(dim);
      Int64 low = 0, high;
      // Two children are the lower and upper bound: 1 and 10 give 10 elements from 1. A single
      // child is a size: 5 gives 0 to 4.
      const Int64 first = ConstantOf(Child(dim, 0), S).AsInt64();
      if (dim->Count() >= 2) {
        low = first;
        high = ConstantOf(dim->Items(1), S).AsInt64();
      } else {
        high = first - 1;
      }
      const Int64 count = high - low + 1;
      // A count of 0 is allowed, a lower bound more than one above the upper is not. The 32-bit
      // limits make the casts below exact and keep the count at 2^32 or less.
      if (count < 0 || low < INT32_MIN || high > INT32_MAX) throw ERangeError();
      // An empty dimension counts as 1, or it would turn the product to 0 and hide the size of the
      // others. The product is at most 2^20 before each step, so it reaches 2^52 at most and
      // cannot overflow.
      elements *= std::max<Int64>(count, 1);
      if (elements > kMaxArrayElements || bounds.size() >= 64) throw ERangeError();
      bounds.push_back(TVarArrayBound{static_cast<Integer>(low), static_cast<Integer>(count)});
    }
    // No dimensions at all gives an array of one element at index 0.
    if (bounds.empty()) bounds.push_back(TVarArrayBound{0, 1});
    return Variant::CreateArray(bounds, varVariant);
  }

  Variant ConstantOf(TscXMLItem* e, TscScript* S) {
    TPending<TscExpression> x(BuildExpression(e, S));
    return CompileTimeValue(x.get());
  }

  void DeclareConstant(TscXMLItem* C, TscScript* S) {
    TscXMLItem* nameElement = Child(C, 0);
    Visit(nameElement);
    const String name = TextOf(nameElement);
    CheckNotLocal(S, name);
    TPending<TscExpression> x(BuildExpression(Child(C, 1), S));
    // Evaluated before the constant is added to S, so it cannot be defined through itself. Its
    // type is taken from the expression.
    const Variant value = CompileTimeValue(x.get());
    TPending<TscVariable> v(New<TscVariable>(name, x->Typ(), x->TypeName()));
    v->SetValue(value);
    v->SetIsReadOnly(true);
    S->Add(name, v.Release());
  }

  void DeclareRoutine(TscXMLItem* R, TscScript* S) {
    String name, typeName;
    TscVarType kind = svtInt64;
    bool isFunc = false;
    if (Is(R, u"procedure")) {
      TscXMLItem* n = Child(R, 0);
      Visit(n);
      name = TextOf(n);
    } else {
      kind = svtVariant;
      const Integer t = FindChild(R, u"type");
      if (t >= 0) {
        Visit(R->Items(t));
        typeName = TextOf(R->Items(t));
        kind = KindOf(S, typeName);
      }
      const Integer n = FindChild(R, u"name");
      if (n < 0) Invalid();
      Visit(R->Items(n));
      name = TextOf(R->Items(n));
      // A "function" element whose type is void is treated as a routine without a result, as in
      // C-like sources. One without any type remains a function and returns a Variant.
      isFunc = !SameText(typeName, u"void");
    }
    CheckNotLocal(S, name);
    const String pos = PosOf(R);
    auto* routine = New<TscProcVariable>(name, kind, typeName, S, isFunc);
    routine->SetSourcePos(pos);
    routine->SetSourceUnit(P.FUnitName);
    S->Add(name, routine);
    for (Integer i = 0; i < R->Count(); ++i)
      if (Is(R->Items(i), u"parameters")) DeclareParameters(R->Items(i), routine);
  }

  void DeclareParameters(TscXMLItem* Ps, TscProcVariable* R) {
    // "varparams" makes the whole next group pass by reference, "varparam" just the next name.
    // With children varparams, var(a, b), var(c), both a and b are by reference and c is by value,
    // since the flag is cleared after each group.
    bool groupByRef = false;
    for (Integer i = 0; i < Ps->Count(); ++i) {
      TscXMLItem* group = Ps->Items(i);
      if (Is(group, u"varparams")) {
        groupByRef = true;
        continue;
      }
      if (!Is(group, u"var")) continue;
      bool nameByRef = false;
      for (Integer j = 0; j < group->Count(); ++j) {
        TscXMLItem* c = group->Items(j);
        if (Is(c, u"varparam")) {
          nameByRef = true;
          continue;
        }
        if (!Is(c, u"ident")) continue;
        Visit(c);
        const String N = TextOf(c);
        CheckNotLocal(R->Prog(), N);
        // The cast holds because BuildVariable creates a TscParamItem whenever isParam is true.
        // The null list makes it evaluate a default immediately.
        auto* param = static_cast<TscParamItem*>(BuildVariable(N, group, nullptr, R->Prog(), true,
                                                               groupByRef || nameByRef));
        R->AddParam(param);
        param->SetTyped(true);
        if (param->IsOptional()) param->SetValue(Variant(*param->PValue()));  // the default as the kind holds it
        // Taken after the value has been stored back, so the default is the one CheckArguments
        // inserts for an omitted argument.
        param->SetDefValue(*param->PValue());
        nameByRef = false;
      }
      groupByRef = false;
    }
  }

  void BuildUnit(TscXMLItem* U, TscScript* S) {
    const String saved = P.FUnitName;
    const String unit = U->GetProp(u"unit");
    // Upper case makes the guard independent of how a source spells the unit's name.
    const String key = AnsiUpperCase(unit);
    if (UnitsBuilding.count(key)) return;  // a unit using itself, directly or through others
    UnitsBuilding.insert(key);
    P.FUnitName = unit;
    TScopeExit restore{[&] {
      // Runs while the exception leaves the unit, before FUnitName is put back. If A uses B and B
      // fails, B is recorded first and A finds the flag already set.
      if (std::uncaught_exceptions() && !ErrorUnitSet) {
        ErrorUnit = P.FUnitName;
        ErrorUnitSet = true;
      }
      P.FUnitName = saved;
      UnitsBuilding.erase(key);
    }};
    if (P.FProgram->OnGetILUnit) {
      String text;
      P.FProgram->OnGetILUnit(P.FProgram, unit, text);
      // An empty answer from the handler means there is nothing to build, and the unit is passed
      // over without an error.
      if (text.empty()) return;
      TOwned<TscXMLDocument> doc = NewOwned<TscXMLDocument>();
      const std::string bytes = StringToUTF8(text);
      TMemoryStream stream;
      stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
      stream.SetPosition(0);
      doc->LoadFromStream(&stream);
      // The unit's items are declared in the script that uses it. The document is freed on return,
      // so nothing built here may point into it; designators bound late hold copies of their
      // elements.
      BuildProgram(doc->Root(), S);
      return;
    }
    // Without a handler the unit's programs are taken from the element's own children.
    for (Integer i = 0; i < U->Count(); ++i) BuildProgram(U->Items(i), S);
  }

  // --- Expressions and sets ---

  struct TShape {  // what may come next, so that a stored document cannot build a broken tree
    // For "(a + b)" the pair ExpectOperand/Brackets goes true/1 at "(", false/1 at a, true/1 at
    // "+", false/1 at b and false/0 at ")". A complete expression ends with false and 0.
    bool ExpectOperand = true;
    Integer Brackets = 0;
    Integer Operators = 0;
    // Stays false for an expression without any element, which BuildExpression accepts.
    bool Any = false;
  };

  TscExpression* BuildExpression(TscXMLItem* X, TscScript* S) {
    Visit(X);
    TPending<TscExpression> e(New<TscExpression>(S));
    TShape shape;
    AddElements(X, e.get(), S, shape);
    if (shape.Any && (shape.ExpectOperand || shape.Brackets != 0)) Invalid();
    e->SetSource(SourceBetween(X->GetProp(u"pos"), X->GetProp(u"pos1")));
    const String invalid = e->Finalize();
    if (!invalid.empty()) {
      // Finalize names the operator's place, which is more exact than the last element visited.
      P.FErrorPos = invalid;
      throw Exception(SIncompatibleTypes);
    }
    return e.Release();
  }

  void Operand(TShape& shape) {
    if (!shape.ExpectOperand) Invalid();
    shape.ExpectOperand = false;
    shape.Any = true;
  }

  void AddElements(TscXMLItem* X, TscExpression* e, TscScript* S, TShape& shape) {
    // Nested "expr" elements add to the same expression and share one shape, so brackets may span
    // them and the operator limit holds for the whole expression.
    const TLevel level;
    for (Integer i = 0; i < X->Count(); ++i) {
      TscXMLItem* c = X->Items(i);
      Visit(c);
      e->SetSourcePos(P.FErrorPos);
      const String name = LowerCase(c->Name());
      if (name == u"op") {
        const String op = LowerCase(TextOf(c));
        // An operator at the end of its element has no operand after it there and is passed over.
        // A closing bracket needs none and is kept.
        if (i == X->Count() - 1 && op != u")") continue;
        // Prefix operators are allowed where an operand is due and still leave one due, so "not
        // not a" is accepted while "a not b" is refused.
        const bool prefix = op == u"(" || op == u"not" || op == u"unminus";
        if (prefix) {
          if (!shape.ExpectOperand) Invalid();
          if (op == u"(") ++shape.Brackets;
        } else if (op == u")") {
          if (shape.ExpectOperand || shape.Brackets == 0) Invalid();
          --shape.Brackets;
        } else {
          if (shape.ExpectOperand) Invalid();
          shape.ExpectOperand = true;
        }
        shape.Any = true;
        if (++shape.Operators > TscILParser::MaxExpressionOperators) throw Exception(STooComplex);
        e->AddOperator(op);
      } else if (name == u"number" || name == u"string") {
        Operand(shape);
        Variant v;
        try {
          v = LiteralToVariant(TextOf(c));
        } catch (const Exception&) {
          // A literal that cannot be converted is reported as a broken document instead of with
          // the conversion's own message.
          Invalid();
        }
        e->AddConst(v);
      } else if (name == u"dsgn") {
        Operand(shape);
        e->AddDesignator(DoDesignator(c, S, emNone));
      } else if (name == u"set") {
        Operand(shape);
        e->AddSet(BuildSet(c, S));
      } else if (name == u"new") {
        Operand(shape);
        e->AddDesignator(DoDesignator(Child(c, 0), S, emCreate));
      } else if (name == u"expr") {
        AddElements(c, e, S, shape);
      }
    }
  }

  // The source between two positions, '' when either lies outside it.
  String SourceBetween(const String& from, const String& to) {
    if (!WellFormedPosition(from) || !WellFormedPosition(to)) return u"";
    const Integer a = P.FParser->GetPlainPosition(PositionTextToPoint(from));
    const Integer b = P.FParser->GetPlainPosition(PositionTextToPoint(to));
    const Integer size = P.FParser->Size();
    // Plain positions count from 1, and b is the position after the last character, so size + 1 is
    // still valid. In a text of 10 characters, a = 8 and b = 11 give substr(7, 3), the last three.
    if (a < 1 || b < a || b > size + 1) return u"";
    return P.FParser->Text().substr(static_cast<size_t>(a - 1), static_cast<size_t>(b - a));
  }

  TscSetExpression* BuildSet(TscXMLItem* Sx, TscScript* S) {
    const TLevel level;
    Visit(Sx);
    TPending<TscSetExpression> set(New<TscSetExpression>());
    for (Integer i = 0; i < Sx->Count(); ++i) {
      TscXMLItem* c = Sx->Items(i);
      if (Is(c, u"expr")) set->AddEntry(BuildExpression(c, S));
      else if (Is(c, u"range")) set->AddEntry(nullptr);
    }
    return set.Release();
  }

  // --- Designators ---

  // What reading one child of a designator element leaves to do.
  enum class TStep {
    Next,      // read the next child
    Last,      // no child after this one counts: complete the designator
    Complete,  // the designator stands as it is (bound late, or through OLE)
  };
  struct TDesignatorBuild {
    TscDesignator* D;
    TscXMLItem* Source;  // the designator element
    Integer At;          // the child being read
    TscScript* S;
    TscEmitOp EmitOp;
  };
  using TDesignatorRead = TStep (TBuilder::*)(TDesignatorBuild&, TscXMLItem*);
  struct TDesignatorPart {
    StringView Name;
    TDesignatorRead Read;
  };

  TscDesignator* DoDesignator(TscXMLItem* xi, TscScript* S, TscEmitOp EmitOp) {
    static constexpr TDesignatorPart kParts[] = {
        {u"addr", &TBuilder::AddressPart},
        {u"expr", &TBuilder::ArgumentPart},
        {u"node", &TBuilder::NamePart},
    };
    static_assert(LowerCaseSorted(kParts));
    const TLevel level;
    TPending<TscDesignator> D(New<TscDesignator>(S));
    TDesignatorBuild b{D.get(), xi, 0, S, EmitOp};
    for (; b.At < xi->Count(); ++b.At) {
      TscXMLItem* C = xi->Items(b.At);
      Visit(C);
      const TDesignatorPart* part = FindByName(kParts, C->Name());
      if (!part) continue;  // other children carry nothing for the designator
      const TStep step = (this->*part->Read)(b, C);
      // Skips CompleteDesignator: the late-binding and OLE paths have already finalized the
      // designator, and its arguments are not checked here.
      if (step == TStep::Complete) return D.Release();
      if (step == TStep::Last) break;
    }
    CompleteDesignator(D, S, EmitOp);
    return D.Release();
  }

  TStep ArgumentPart(TDesignatorBuild& b, TscXMLItem* C) {
    // An argument belongs to the last step, so one that comes before any name has nothing to
    // attach to.
    if (b.D->Count() == 0) Invalid();
    b.D->GetItem(b.D->Count() - 1)->Add(BuildExpression(C, b.S));
    return TStep::Next;
  }

  TStep AddressPart(TDesignatorBuild& b, TscXMLItem*) {
    // The element must hold the "addr" mark and one name, nothing more. The pointer variable
    // stores that name as text together with the script to look it up in, not the variable itself.
    if (b.Source->Count() != 2) throw Exception(SVarRequired);
    TscXMLItem* target = b.Source->Items(1);
    const String text = TextOf(target);
    auto* pointer = New<TscPointerVariable>(u"", svtString, u"");
    pointer->SetValue(text);
    pointer->SetProg(b.S);
    b.S->Add(u"", pointer);
    b.D->AddStep(pointer, PosOf(target));
    return TStep::Last;
  }

  TStep NamePart(TDesignatorBuild& b, TscXMLItem* C) {
    const String T = TextOf(C);
    // The step is added before it is known what it refers to, so the functions below see it as the
    // last step and must either set its reference or drop it.
    TscDesignatorItem* I = b.D->AddStep(nullptr, P.FErrorPos);
    return b.D->Count() == 1 ? FirstStep(b, I, T) : NextStep(b, I, T);
  }

  // The first name: a member of a with statement's object, else a name of the script.
  TStep FirstStep(TDesignatorBuild& b, TscDesignatorItem* I, const String& T) {
    const TWith with = WithLookup(b.D, I, T, b.S, b.Source);
    if (with == TWith::LateBound) return TStep::Complete;
    if (with == TWith::Undecided) I->SetRef(FirstName(T, b.S));
    if (b.EmitOp == emCreate) {
      auto* cls = dynamic_cast<TscClassVariable*>(I->Ref());
      if (!cls) throw Exception(SClassRequired);
      TscCustomHelper* ctor = cls->Find(u"Create");
      if (!ctor) throw Exception(Quoted(SIdentUndeclared, u"Create"));
      // "new T(x)" becomes the steps T and Create. Arguments read afterwards attach to the last
      // step and so reach the constructor.
      b.D->AddStep(ctor, P.FErrorPos);
    }
    return TStep::Next;
  }

  // A name or "[" after another step: what it selects depends on the step before.
  TStep NextStep(TDesignatorBuild& b, TscDesignatorItem* I, const String& T) {
    // The new step is already at the end, so the one before it is at Count() - 2.
    TscDesignatorItem* Prev = b.D->GetItem(b.D->Count() - 2);
    TscCustomVariable* R = Prev->Ref();
    auto* method = dynamic_cast<TscMethodHelper*>(R);
    // The flag records that the method already has its index. In "Items[1][2]" the first "["
    // supplies the arguments of Items and sets the flag; the second then becomes a step on the
    // value Items returns.
    const bool indexed = method && method->IndexMethod() && !Prev->Flag();
    const TscVarType K = R->Typ();
    if (indexed) {
      // The "[" brings the indexed method's arguments, not a step of its own.
      Prev->SetFlag(true);
      DropStep(b.D, I);
      P.FErrorPos = Prev->SourcePos();
      if (T != u"[") throw Exception(SIndexRequired);
      return TStep::Next;
    }
    if (K == svtVariant) return VariantStep(b, I, R, T);
    return TypedStep(b, I, R, T, K);
  }

  // After a variant the value it holds while compiling decides, if it holds one.
  TStep VariantStep(TDesignatorBuild& b, TscDesignatorItem* I, TscCustomVariable* R, const String& T) {
    if (dynamic_cast<TscProcVariable*>(R)) throw Exception(SVariantFuncResultError);
    const Variant V = ValueAtCompileTime(R);
    // With no value to look at, the step is dropped and a copy of the whole element is kept, from
    // which the designator can be resolved once there is a value.
    if (V.IsNull() || V.IsEmpty()) {
      DropStep(b.D, I);
      b.D->Finalize();
      b.D->SetLateBindingXmlSource(Copy(b.Source));
      return TStep::Complete;
    }
    if (V.VarType() == varDispatch) {
      DropStep(b.D, I);
      // Starts again at the current child, because BuildOLE makes its own step for the name just
      // dropped.
      BuildOLE(b.D, b.Source, b.At, b.S);
      b.D->Finalize();
      return TStep::Complete;
    }
    if (V.VarType() == varUString || V.VarType() == varString) return TypedStep(b, I, R, T, svtString);
    if (V.IsArray()) {
      if (T != u"[") throw Exception(SIndexRequired);
      I->SetRef(FirstName(u"__ArrayHelper", b.S));
      return TStep::Next;
    }
    TObject* obj = ObjectOfValue(V);
    if (!obj) throw Exception(SClassRequired);
    // Records the class of the object now held, since ClassStep looks the class up by R's type
    // name.
    R->SetTypeName(obj->ClassName());
    return TypedStep(b, I, R, T, svtClass);
  }

  TStep TypedStep(TDesignatorBuild& b, TscDesignatorItem* I, TscCustomVariable* R, const String& T, TscVarType K) {
    switch (K) {
      case svtString:
        if (T != u"[") throw Exception(SStringError);
        I->SetRef(FirstName(u"__StringHelper", b.S));
        return TStep::Next;
      case svtArray:
        if (!R->RefItem()) throw Exception(SArrayRequired);
        I->SetRef(R->RefItem());
        return TStep::Next;
      case svtClass: return ClassStep(b, I, R, T);
      default: throw Exception(SArrayRequired);
    }
  }

  // A member of the class, its default property ("["), or a component the value owns.
  TStep ClassStep(TDesignatorBuild& b, TscDesignatorItem* I, TscCustomVariable* R, const String& T) {
    TscClassVariable* cls = ClassOfType(b.S, R->TypeName());
    if (T == u"[") {
      // Marks the index as already given, so that NextStep does not ask for another "[" when the
      // default property is an indexed method.
      I->SetFlag(true);
      if (!cls->DefProperty()) throw Exception(Format(SClassError, {cls->Name()}));
      I->SetRef(cls->DefProperty());
      return TStep::Next;
    }
    if (TscCustomHelper* member = cls->Find(T)) {
      I->SetRef(member);
      return TStep::Next;
    }
    const Variant RV = ValueAtCompileTime(R);
    const bool nothing = IsNothing(RV);
    // The variable holds no object yet, so an unknown name may be a component that exists at run
    // time. The designator is cut back to its first step, typed as Variant and bound later from
    // the copied element.
    if (nothing && !b.S->IsRunning() && b.S->UseClassLateBinding()) {
      while (b.D->Count() > 1) DropStep(b.D, b.D->GetItem(b.D->Count() - 1));
      b.D->Finalize();
      b.D->SetTyp(svtVariant);
      b.D->SetLateBindingXmlSource(Copy(b.Source));
      return TStep::Complete;
    }
    auto* owner = nothing ? nullptr : dynamic_cast<TComponent*>(ObjectOfValue(RV));
    TComponent* found = owner ? owner->FindComponent(T) : nullptr;
    if (!found) throw Exception(Quoted(SIdentUndeclared, T));
    const Variant entered = ScriptObjects::Enter(found);
    // A nameless variable of the component's class serves as the step's reference, so further
    // steps can go on from it. The step owns it, because it is not added to the script.
    auto* holder = New<TscCustomVariable>(u"", svtClass, found->ClassName());
    holder->SetValue(entered);
    I->SetRef(holder);
    I->SetOwnsRef(true);
    return TStep::Next;
  }

  // After the last step: "delete" adds the call of Free, and the designator becomes the class of
  // its kind.
  void CompleteDesignator(TPending<TscDesignator>& D, TscScript* S, TscEmitOp EmitOp) {
    if (D->Count() == 0) Invalid();
    if (EmitOp == emFree) {
      const TscVarType k = D->GetItem(D->Count() - 1)->Ref()->Typ();
      if (k != svtClass && k != svtVariant) throw Exception(SClassRequired);
      TscCustomHelper* free = ClassOfType(S, u"TObject")->Find(u"Free");
      if (!free) throw Exception(Quoted(SIdentUndeclared, u"Free"));
      D->AddStep(free, P.FErrorPos);
    }
    // Must follow the "Free" step and precede the switch, which reads the kind of the complete
    // designator.
    D->Finalize();
    TscDesignator* special = nullptr;
    switch (D->Kind()) {
      case dkVariable: special = New<TscVariableDesignator>(S); break;
      case dkStringArray: special = New<TscStringDesignator>(S); break;
      case dkArray: special = New<TscArrayDesignator>(S); break;
      default: break;
    }
    if (special) {
      // The specialised designator takes over what D holds, then Reset frees the emptied one. D is
      // a reference to the caller's holder, so the caller releases the replacement.
      special->Borrow(D.get());
      D.Reset(special);
    }
    CheckArguments(D.get(), S);
  }

  // A step's value as the compiler may read it: routines and host members would have to run.
  static Variant ValueAtCompileTime(TscCustomVariable* R) {
    if (dynamic_cast<TscProcVariable*>(R) || dynamic_cast<TscCustomHelper*>(R) || dynamic_cast<TscDesignator*>(R) ||
        dynamic_cast<TscClassVariable*>(R))
      return Variant::Null();
    // Null for the kinds excluded above sends VariantStep to late binding. Other items are read
    // directly.
    return R->GetValue();
  }

  static bool IsNothing(const Variant& V) {
    if (V.IsNull() || V.IsEmpty()) return true;
    // Texts, arrays and dispatch values are settled before the conversion, so that a text like "0"
    // is not mistaken for an empty object reference. A value that cannot be converted counts as
    // something.
    if (V.IsArray() || V.VarType() == varUString || V.VarType() == varString || V.VarType() == varDispatch)
      return false;
    try {
      return V.AsInt64() == 0;
    } catch (const Exception&) {
      return false;
    }
  }

  static void DropStep(TscDesignator* D, TscDesignatorItem* I) {
    D->Remove(I);
    FreeObj(I);
  }

  static TscXMLItem* Copy(const TscXMLItem* xi) {
    auto* copy = New<TscXMLItem>();
    copy->Assign(xi);
    return copy;
  }

  void BuildOLE(TscDesignator* D, TscXMLItem* xi, Integer from, TscScript* S) {
    for (Integer i = from; i < xi->Count(); ++i) {
      TscXMLItem* C = xi->Items(i);
      Visit(C);
      if (Is(C, u"node")) {
        const String T = TextOf(C);
        // The bracket makes no step, since the arguments after it belong to the name before.
        // "Cells[1, 2].Value" gives a Cells step with two arguments and a Value step.
        if (T == u"[") continue;
        auto* helper = New<TscOLEHelper>(T);
        S->Add(u"", helper);
        D->AddStep(helper, P.FErrorPos);
      } else if (Is(C, u"expr")) {
        TscDesignatorItem* last = D->GetItem(D->Count() - 1);
        auto* helper = dynamic_cast<TscOLEHelper*>(last->Ref());
        if (!helper) Invalid();
        last->Add(BuildExpression(C, S));
        helper->AddArgument();
      }
    }
  }

  void CheckArguments(TscDesignator* D, TscScript* S) {
    for (Integer s = 0; s < D->Count(); ++s) {
      TscDesignatorItem* I = D->GetItem(s);
      TscCustomVariable* ref = I->Ref();
      if (!ref || dynamic_cast<TscDesignator*>(ref)) continue;
      P.FErrorPos = I->SourcePos();
      const Integer given = I->Count();
      if (given < ref->GetNumberOfRequiredParams()) throw Exception(SNotEnoughParams);
      if (given > ref->Count()) throw Exception(STooManyParams);
      // Fills omitted arguments with constants holding the defaults. With three parameters and one
      // argument given, entries 1 and 2 are appended, so the step ends up with one argument for
      // each parameter.
      for (Integer k = given; k < ref->Count(); ++k) {
        auto* param = dynamic_cast<TscParamItem*>(ref->GetItem(k));
        TPending<TscExpression> def(New<TscExpression>(S));
        def->AddConst(param ? param->DefValue() : Variant::Null());
        def->Finalize();
        I->Add(def.Release());
      }
      for (Integer k = 0; k < I->Count(); ++k) {
        auto* param = dynamic_cast<TscParamItem*>(ref->GetItem(k));
        TscCustomExpression* arg = I->GetItem(k);
        if (!param || !arg) continue;
        // Points an error at the argument; one without a position keeps the step's.
        if (!arg->SourcePos().empty()) P.FErrorPos = arg->SourcePos();
        // nil as 0 only for a constant: the check reads the argument's value.
        auto* x = dynamic_cast<TscExpression*>(arg);
        // Compares the exact class, because designator and set nodes derive from TscOperandNode
        // and a dynamic_cast would take them for constants.
        const bool constant = x && x->Root() && x->Root()->ClassType() == TscOperandNode::StaticClass();
        if (!CanPassAsParameter(param, arg, S, constant)) Incompatible(param, arg);
      }
    }
  }
};

void TscILParser::ParseILScript() {
  // Entries left by an earlier run would otherwise take part in name lookup.
  FWithList->Clear();
  FProgram->SetErrorUnit(u"");
  FUnitName.clear();
  TBuilder b(*this);
  try {
    b.BuildProgram(FILScript->Root(), FProgram);
    FProgram->SetErrorPos(u"");
  } catch (const Exception& e) {
    // A failure is reported through the program's error fields and does not leave this method. On
    // success the error position and unit are empty.
    FProgram->SetErrorMsg(e.Message());
    FProgram->SetErrorPos(FErrorPos);
    // When a used unit failed, unwinding has already put FUnitName back, so the name saved by
    // BuildUnit is needed.
    FProgram->SetErrorUnit(b.ErrorUnitSet ? b.ErrorUnit : FUnitName);
  }
}

TscDesignator* TscILParser::DoDesignator(TscXMLItem* xi, TscScript* Prog, TscEmitOp EmitOp) {
  // Starts with a fresh builder but works on the parser's shared state, such as its with list and
  // error position. Unlike ParseILScript it lets exceptions reach the caller, who also owns the
  // designator returned.
  TBuilder b(*this);
  return b.DoDesignator(xi, Prog, EmitOp);
}
