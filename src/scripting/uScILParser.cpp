/*
 * Turns script text into an XML program tree by interpreting a grammar that is itself an XML
 * document. SelectLanguage loads the grammar and sets up the tokenizer; it has to run before
 * MakeILScript unless the text starts with a #language line. MakeILScript then walks the grammar
 * from its "program" rule through Evaluate, a recursive descent with backtracking that collects
 * output tags as text lines in a TRun. Those lines are finally parsed into FILScript. Used units
 * are compiled on the way by nested parsers that share the list of units already taken, and their
 * output is spliced into the lines of the including script.
 */
#include "scripting/uScILParser.h"

#include <unordered_map>
#include <string>
#include <vector>

#include "scripting/uScScript.h"
#include "scripting/uScTypes.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Exceptions.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"

PM_CLASS_IMPL(TscILParser)

namespace {

TStringList* gLanguages = nullptr;

const Char* const SSyntaxError = u"Syntax error";
const Char* const SInvalidUnitName = u"Invalid unit name: '%s'";

// Thrown through the rule evaluation when a limit is reached; never leaves MakeILScript.
struct TTooComplex {};

// Element names the compiler writes come from the grammar: anything that would break the tag
// makes the grammar invalid.
const String& CheckedName(const String& name) {
  // An empty name passes, which ElementOf relies on: an element without "node" or "add" is legal.
  for (Char c : name)
    if (c <= 32 || c == u'<' || c == u'>' || c == u'/' || c == u'"' || c == u'\'' || c == u'&' || c == u'=' ||
        c == u'?' || c == u'!')
      throw Exception(SInvalidLanguage);
  return name;
}

// The value of an attribute of one written line (as written, still escaped).
String LineAttribute(const String& line, const String& name) {
  // The leading space and the trailing equals sign and quote make this match a whole attribute
  // name, so a search for "pos" does not stop at "pos1".
  const String key = u" " + name + u"=\"";
  size_t at = line.find(key);
  if (at == String::npos) return String();
  at += key.size();
  size_t end = line.find(u'"', at);
  return line.substr(at, end == String::npos ? String::npos : end - at);
}

// Tells an absent attribute from an empty one, as LineAttribute returns an empty string for both.
bool HasLineAttribute(const String& line, const String& name) { return line.find(u" " + name + u"=\"") != String::npos; }

// A unit name from script text names a file inside an include folder, nothing else.
bool ValidUnitName(const String& name) {
  // Two dots are refused anywhere, so "a..b" fails as well as "../a", while "Forms.pas" passes.
  if (name.empty() || name.find(u'/') != String::npos || name.find(u'\\') != String::npos ||
      name.find(u"..") != String::npos || name.find(u':') != String::npos)
    return false;
  for (Char c : name)
    if (c < 32) return false;
  return true;
}

void LoadDocument(TscXMLDocument* doc, const std::string& utf8) {
  TMemoryStream stream;
  if (!utf8.empty()) stream.WriteBuffer(utf8.data(), static_cast<Int64>(utf8.size()));
  // Writing leaves the position at the end of the data; without the rewind the document would read
  // nothing.
  stream.SetPosition(0);
  doc->LoadFromStream(&stream);
}

String SaveDocument(TscXMLDocument* doc) {
  TMemoryStream stream;
  doc->SaveToStream(&stream);
  return UTF8ToString(std::string_view(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize())));
}

}  // namespace

// Null before InitializeScILParser and after FinalizeScILParser.
TStringList* LanguageRegistry() { return gLanguages; }

String GrammarOfLanguage(const String& Name) {
  // Each entry is a name=value pair whose value is the complete grammar text. A missing registry
  // and an unknown name end in the same exception.
  if (gLanguages) {
    Integer i = gLanguages->IndexOfName(Name);
    if (i >= 0) return gLanguages->ValueFromIndex(i);
  }
  throw Exception(Format(SLangNotFound, {Name}));
}

void InitializeScILParser() {
  if (!gLanguages) gLanguages = New<TStringList>();
}

// Also resets the pointer, so a later InitializeScILParser can build a new registry.
void FinalizeScILParser() { FreeAndNil(gLanguages); }

// ---------------------------------------------------------------- one compilation

struct TscILParser::TRun {
  std::vector<String> Lines;  // one IL tag per entry
  // The first message recorded stays until a loop clears it; see RecordError and EvaluateLoop.
  String ErrorMsg, ErrorPos;
  // Set when the recorded error comes from an element with term="1"; an enclosing loop that has
  // matched at least once may then drop that error.
  bool TermError = false;
  // A unit that failed or was refused: the compilation fails whatever a loop clears later.
  bool UnitFailed = false;
  String UnitMsg, UnitPos;
  String Token;  // the token last read, for the element's "add"
  // Depth counts nested Evaluate calls and starts at the includer's depth for a unit. RuleDepth
  // counts only rules and starts at zero in each run.
  Integer Depth = 0, RuleDepth = 0;
  Int64 Visits = 0, MaxVisits = 0;
  std::vector<Integer> ExprOperators;  // per expression being read, the innermost last

  // Only the first failure is kept. It lives apart from ErrorMsg because loops clear that one.
  void FailUnit(const String& msg, const String& pos) {
    if (UnitFailed) return;
    UnitFailed = true;
    UnitMsg = msg;
    UnitPos = pos;
  }
};

enum TElementKind {
  ekRule, ekChar, ekKeyword, ekIdent, ekNumber, ekString, ekFRString, ekEol, ekSequence, ekSwitch,
  ekOptionalSwitch, ekOptional, ekLoop, ekOptionalLoop, ekReference
};

// An element's kind and attributes, read once per grammar: a compilation visits the same
// elements over and over.
struct TscILParser::TElement {
  TElementKind Kind = ekReference;
  TscXMLItem* Rule = nullptr;  // of a reference
  // The expected text of a token, or the separator of a loop.
  String Text;                  // lower case
  String Node;                  // lower case
  String Add, AddText, Err;
  // HasAddText keeps an empty "addtext" distinct from an absent one, which means the token is
  // written instead. NoSkip and Skip are the values "0" and "1" of the same attribute: the first
  // matters to a char, the second to a loop.
  bool HasAddText = false, Term = false, NoSkip = false, Skip = false;
  bool Expression = false;  // a rule whose node is an expression
  bool Operator = false;    // adds an operator
};

struct TscILParser::TElements {
  // Keyed by item address, so the map is valid only as long as the loaded grammar and must be
  // emptied before another one is loaded.
  std::unordered_map<const TscXMLItem*, TElement> Map;
};

TscILParser::TscILParser(TscScript* AProgram)
    : FProgram(AProgram),
      FGrammar(New<TscXMLDocument>()),
      FILScript(New<TscXMLDocument>()),
      FParser(New<TscParser>()),
      FUsesList(New<TStringList>()),
      FWithList(New<TStringList>()) {
  FRoot = FGrammar->Root();
  FElements = std::make_unique<TElements>();
}

TscILParser::~TscILParser() {
  FreeObj(FWithList);
  FreeObj(FUsesList);
  FreeObj(FParser);
  FreeObj(FILScript);
  FreeObj(FGrammar);
}

void TscILParser::SelectLanguage(const String& LangName) {
  FParser->Clear();
  FElements->Map.clear();
  FLangName = LangName;
  const String text = GrammarOfLanguage(LangName);
  LoadDocument(FGrammar, StringToUTF8(text));
  // The root is fetched again after loading, since everything else reaches the grammar through
  // FRoot.
  FRoot = FGrammar->Root();

  TscXMLItem* keywords = FRoot->FindItem(u"keywords");
  // The element names themselves are the keywords; their attributes are not read.
  for (Integer i = 0; i < keywords->Count(); ++i) FParser->Keywords()->Add(keywords->Items(i)->Name());

  TscXMLItem* settings = FRoot->FindItem(u"parser");
  for (Integer i = 0; i < settings->Count(); ++i) {
    TscXMLItem* item = settings->Items(i);
    const String name = LowerCase(item->Name());
    const String v = item->GetProp(u"text");
    if (name == u"identchars") {
      FParser->ConstructCharset(v);
    } else if (name == u"commentline1") {
      FParser->SetCommentLine1(v);
    } else if (name == u"commentline2") {
      FParser->SetCommentLine2(v);
    } else if (name == u"commentblock1") {
      FParser->SetCommentBlock1(v);
    } else if (name == u"commentblock2") {
      FParser->SetCommentBlock2(v);
    } else if (name == u"stringquotes") {
      FParser->SetStringQuotes(v);
    } else if (name == u"hexsequence") {
      FParser->SetHexSequence(v);
    } else if (name == u"skipchar") {
      FParser->SetSkiPChar(v);
    } else if (name == u"specstrchar") {
      // The on/off settings react to one value only; any other text leaves the current state as it
      // is.
      if (v == u"1") FParser->SetSpecStrChar(true);
    } else if (name == u"declarevars") {
      if (v == u"0") FNeedDeclareVars = false;
    } else if (name == u"skipeol") {
      if (v == u"0") FParser->SetSkipEOL(false);
    } else if (name == u"casesensitive") {
      if (v == u"1") FParser->SetCaseSensitive(true);
    }
  }
}

String TscILParser::PositionAfterSpaces(Integer S) {
  // Moves past blanks so that an error or tag points at the token rather than at the space before
  // it, then restores the position, so it can be called in the middle of parsing.
  const Integer saved = FParser->Position();
  FParser->SetPosition(S);
  FParser->SkipSpaces();
  String r = FParser->GetXYPosition();
  FParser->SetPosition(saved);
  return r;
}

bool TscILParser::MakeILScript(const String& Text) {
  TRun run;
  run.Depth = FDepthBase;
  // The work allowed grows linearly with the text, which stops a grammar that backtracks heavily.
  // A unit gets its own allowance from its own length.
  run.MaxVisits = VisitsBase + VisitsPerChar * static_cast<Int64>(Text.size());
  bool result = false;

  FParser->SetText(Text);
  Integer start = 1;
  if (FParser->GetChar() == u"#" && SameText(FParser->GetIdent(), u"language")) {
    const size_t from = static_cast<size_t>(FParser->Position() - 1);
    const size_t cr = Text.find(u'\r', from);
    SelectLanguage(Trim(Text.substr(from, cr == String::npos ? String::npos : cr - from)));
    // The index is zero-based and parser positions are one-based, so +3 steps over CR and LF. In
    // "#language X" the CR has index 11, the LF 12, and the next line starts at position 14. The
    // minimum covers a CR at the very end.
    start = cr == String::npos ? FParser->Size() + 1
                               : std::min<Integer>(static_cast<Integer>(cr) + 3, FParser->Size() + 1);
  }
  // Needed without a directive too, because testing for one has already consumed characters.
  FParser->SetPosition(start);

  bool ok = false;
  try {
    // Only the limit exception is caught here; an invalid grammar raises an ordinary exception
    // that goes on to the caller.
    ok = Evaluate(run, FRoot->FindItem(u"program"));
  } catch (const TTooComplex&) {
    run.FailUnit(STooComplex, FParser->GetXYPosition());
  }

  // Tested first, since a loop may have ended successfully around a failed unit and left ok true
  // and ErrorMsg empty.
  if (run.UnitFailed) {
    run.ErrorMsg = run.UnitMsg;
    run.ErrorPos = run.UnitPos;
  } else if (!ok && run.ErrorMsg.empty()) {
    // Rejected without a message of the grammar's: still a failure, never an empty success.
    run.ErrorMsg = SSyntaxError;
    run.ErrorPos = PositionAfterSpaces(start);
  } else if (ok && run.ErrorMsg.empty()) {
    // Needs an empty ErrorMsg as well as a match: an error recorded inside an optional part that
    // was then skipped still fails the compilation unless a loop cleared it.
    std::string utf8 = "<?xml version=\"1.0\"?>\r\n<program>\r\n";
    for (const String& line : run.Lines) (utf8 += StringToUTF8(line)) += "\r\n";
    utf8 += "</program>\r\n";
    try {
      LoadDocument(FILScript, utf8);
      // The grammar's type declarations become the last child of the program.
      FILScript->Root()->Add()->Assign(FRoot->FindItem(u"types"));
      result = true;
    } catch (const Exception&) {
      // The lines are well formed; only nesting beyond the reader's limit is refused.
      FILScript->Clear();
      run.ErrorMsg = STooComplex;
      run.ErrorPos = PositionAfterSpaces(start);
    }
  }
  if (FProgram) {
    // Written on success too, so that empty strings replace the error of an earlier compilation.
    FProgram->SetErrorPos(run.ErrorPos);
    FProgram->SetErrorMsg(run.ErrorMsg);
  }
  return result;
}

const TscILParser::TElement& TscILParser::ElementOf(TscXMLItem* E) {
  auto found = FElements->Map.find(E);
  if (found != FElements->Map.end()) return found->second;
  static const std::pair<const Char*, TElementKind> names[] = {
      {u"char", ekChar}, {u"keyword", ekKeyword}, {u"ident", ekIdent}, {u"number", ekNumber},
      {u"string", ekString}, {u"frstring", ekFRString}, {u"eol", ekEol}, {u"sequence", ekSequence},
      {u"switch", ekSwitch}, {u"optionalswitch", ekOptionalSwitch}, {u"optional", ekOptional},
      {u"loop", ekLoop}, {u"optionalloop", ekOptionalLoop}};
  TElement e;
  // A direct child of the root is a rule whatever its name; deeper down, a name from the table is
  // a built-in element and any other name refers to a rule.
  if (E->Parent() == FRoot) {
    e.Kind = ekRule;
  } else {
    const String name = LowerCase(E->Name());
    for (const auto& [text, k] : names)
      if (name == text) e.Kind = k;
    if (e.Kind == ekReference) {
      const Integer rule = FRoot->Find(E->Name());
      // A reference to a missing rule is noticed when the element is first visited, not when the
      // grammar is loaded.
      if (rule < 0) throw Exception(SInvalidLanguage);
      e.Rule = FRoot->Items(rule);
    }
  }
  e.Text = LowerCase(E->GetProp(u"text"));
  e.Node = LowerCase(E->GetProp(u"node"));
  CheckedName(e.Node);
  e.Add = E->GetProp(u"add");
  CheckedName(e.Add);
  e.HasAddText = E->PropExists(u"addtext");
  e.AddText = E->GetProp(u"addtext");
  e.Err = E->GetProp(u"err");
  e.Term = E->GetProp(u"term") == u"1";
  e.Expression = e.Kind == ekRule && e.Node == u"expr";
  e.Operator = e.Add == u"op";
  const String skip = E->GetProp(u"skip");
  e.NoSkip = skip == u"0";
  e.Skip = skip == u"1";
  // Evaluate holds this reference while nested calls add entries. That works because an
  // unordered_map does not move its elements when it grows.
  return FElements->Map.emplace(E, std::move(e)).first->second;
}

// Kept small: its frame is paid once per nesting level of the grammar and the source.
bool TscILParser::Evaluate(TRun& run, TscXMLItem* E) {
  if (++run.Visits > run.MaxVisits || run.Depth >= MaxElementDepth) throw TTooComplex();
  // Every few levels: the host's thread may have less stack than the depth limit needs.
  if ((run.Depth & 7) == 0 && StackLeft() < kScriptStackReserve) throw TTooComplex();
  // Restored on every way out, including the many early returns and exceptions.
  TValueRollback depth(run.Depth, run.Depth + 1);
  const Integer S = FParser->Position();
  // Marks where this element's output begins; Wrap inserts its opening tag there or cuts back to
  // it.
  const size_t N = run.Lines.size();
  const TElement& info = ElementOf(E);
  const TElementKind kind = info.Kind;
  if (kind == ekRule && run.RuleDepth >= MaxRuleDepth) throw TTooComplex();
  TValueRollback ruleDepth(run.RuleDepth, run.RuleDepth + (kind == ekRule ? 1 : 0));
  bool matched = true;

  switch (kind) {
    case ekRule:
      break;
    case ekChar: case ekKeyword: case ekIdent: case ekNumber: case ekString: case ekFRString:
      matched = ReadToken(run, info);
      break;
    case ekEol:
      matched = FParser->GetEOL();
      break;
    case ekSequence:
      break;
    case ekSwitch: case ekOptionalSwitch:
      // Order decides: the first alternative that matches wins. A failed one has put the position
      // back itself, so the next starts at S. Returning here also bypasses WriteMatched and the
      // common ending.
      for (Integer i = 0; i < E->Count(); ++i)
        if (Evaluate(run, E->Items(i))) return true;
      if (kind == ekOptionalSwitch) return true;
      RecordError(run, info, S);
      FParser->SetPosition(S);
      return false;
    case ekOptional:
      for (Integer i = 0; i < E->Count(); ++i)
        if (!Evaluate(run, E->Items(i))) {
          // Gives back what earlier children read: if the first of two matches and the second
          // fails, the text is read again from S, yet the result is still true.
          FParser->SetPosition(S);
          break;
        }
      return true;
    case ekLoop: case ekOptionalLoop:
      return EvaluateLoop(run, E, info, S);
    default:
      matched = Evaluate(run, info.Rule);
      // The last token belongs to the inside of the rule, so an "add" on the reference without
      // "addtext" writes an empty text.
      run.Token.clear();
  }

  bool ok = matched;
  if (matched) {
    // Runs before the children, so the node of a non-rule element encloses only what the element
    // itself produced, and the children's output follows it. A rule's node is added at the end and
    // encloses everything.
    WriteMatched(run, info, N, S);
    if (info.Expression) run.ExprOperators.push_back(0);  // a limit throws the whole run away
    for (Integer i = 0; i < E->Count() && ok; ++i) ok = Evaluate(run, E->Items(i));
    if (info.Expression) run.ExprOperators.pop_back();
  }
  if (!ok) {
    // Nested elements have failed and reported before this point, so the innermost message is the
    // one kept.
    RecordError(run, info, S);
    FParser->SetPosition(S);
  }
  if (kind == ekRule && !info.Node.empty()) Wrap(run, info.Node, N, ok, S);
  return ok;
}

bool TscILParser::ReadToken(TRun& run, const TElement& E) {
  String& token = run.Token;
  switch (E.Kind) {
    case ekChar:
      // With skip="0" the character must follow directly, and a blank can itself be matched.
      if (!E.NoSkip) FParser->SkipSpaces();
      token = FParser->GetChar();
      break;
    case ekKeyword: token = FParser->GetWord(); break;
    case ekIdent: token = FParser->GetIdent(); break;
    case ekNumber: token = FParser->GetNumber(); break;
    case ekString: token = FParser->GetString(); break;
    default: {
      token = FParser->GetFRString();
      // Six lines for one visit: counted, so that the output too stays within the allowance.
      run.Visits += 5;
      const String pos = u" pos=\"" + FParser->GetXYPosition() + u"\"";
      // A call of "Get" with the bracket text as its argument.
      run.Lines.push_back(u"<dsgn" + pos + u">");
      run.Lines.push_back(u"<node text=\"Get\"" + pos + u"/>");
      run.Lines.push_back(u"<expr" + pos + u">");
      run.Lines.push_back(u"<string text=\"" + scXMLEscape(u"'" + token + u"'") + u"\"" + pos + u"/>");
      run.Lines.push_back(u"</expr>");
      run.Lines.push_back(u"</dsgn>");
    }
  }
  if (token.empty()) return false;
  // Without a "text" attribute any token of the right kind matches.
  if (E.Text.empty()) return true;
  return FParser->CaseSensitive() ? token == E.Text : SameText(token, E.Text);
}

void TscILParser::WriteMatched(TRun& run, const TElement& E, size_t N, Integer S) {
  // Rules are left out because Evaluate wraps them after their children.
  if (E.Kind != ekRule && !E.Node.empty()) Wrap(run, E.Node, N, true, S);
  if (E.Add.empty()) return;
  // Counts for the innermost open expression only; an operator outside any expression is not
  // limited here.
  if (E.Operator && !run.ExprOperators.empty() && ++run.ExprOperators.back() > MaxExpressionOperators)
    throw TTooComplex();
  // This position is the one reached after reading, whereas Wrap writes the start of the element.
  run.Lines.push_back(u"<" + E.Add + u" text=\"" + scXMLEscape(E.HasAddText ? E.AddText : run.Token) + u"\" pos=\"" +
                      FParser->GetXYPosition() + u"\"/>");
}

bool TscILParser::EvaluateLoop(TRun& run, TscXMLItem* E, const TElement& info, Integer S) {
  const String& separator = info.Text;
  Integer iterations = 0, A = S;
  bool ok = true;
  for (;;) {
    ++iterations;
    // Compared after the iteration: one that matches without reading anything would otherwise
    // repeat until the visit limit.
    const Integer B = FParser->Position();
    ok = true;
    for (Integer i = 0; i < E->Count() && ok; ++i) ok = Evaluate(run, E->Items(i));
    A = FParser->Position();
    if (ok && !separator.empty()) {
      // A found separator stays consumed and asks for another iteration. If another character
      // follows, the position returns to A, before the skipped blanks.
      FParser->SkipSpaces();
      if (FParser->GetChar() != separator) {
        FParser->SetPosition(A);
        break;
      }
    }
    if (!ok || FParser->Position() == B) break;
  }
  // A second iteration starts only after a complete first one, so the loop has matched even if the
  // last attempt failed.
  if (iterations > 1) {
    // A failed attempt is the usual way for a loop to end, and its error may be dropped here.
    // Without skip="1" or a term error the message stays, and MakeILScript later fails although
    // this returns true.
    if (info.Skip || run.TermError) {
      run.ErrorMsg.clear();
      run.ErrorPos.clear();
      run.TermError = false;
    }
    FParser->SetPosition(A);
    return true;
  }
  if (ok) return true;
  // A failed single iteration gives back what it read, so that an alternative starts afresh.
  FParser->SetPosition(S);
  if (info.Kind == ekOptionalLoop) return true;
  RecordError(run, info, S);
  return false;
}

void TscILParser::RecordError(TRun& run, const TElement& E, Integer S) {
  if (E.Err.empty() || !run.ErrorMsg.empty()) return;
  TscXMLItem* errors = FRoot->FindItem(u"parser")->FindItem(u"errors");
  const Integer i = errors->Find(E.Err);
  // An unknown key leaves the message empty, so an outer element can still supply one, or
  // MakeILScript falls back to the general syntax error.
  run.ErrorMsg = i >= 0 ? errors->Items(i)->GetProp(u"text") : String();
  run.ErrorPos = PositionAfterSpaces(S);
  run.TermError = E.Term;
}

void TscILParser::Wrap(TRun& run, const String& W, size_t N, bool success, Integer S) {
  // Comes before the success test: the lines are replaced by units in either case.
  if (W == u"uses") {
    IncludeUnits(run, N);
    return;
  }
  if (!success) {
    run.Lines.resize(N);
    return;
  }
  String open = u"<" + W + u" pos=\"" + PositionAfterSpaces(S) + u"\"";
  if (W == u"expr") open += u" pos1=\"" + FParser->GetXYPosition() + u"\"";
  // The opening tag goes in front of lines already written, because only now is it known that the
  // element matched. Start marks held by enclosing calls are not above N and stay valid.
  run.Lines.insert(run.Lines.begin() + static_cast<std::ptrdiff_t>(N), open + u">");
  run.Lines.push_back(u"</" + W + u">");
}

void TscILParser::IncludeUnits(TRun& run, size_t N) {
  // Copied out first, as the names are not output themselves but are replaced by the compiled
  // units.
  std::vector<String> written(run.Lines.begin() + static_cast<std::ptrdiff_t>(N), run.Lines.end());
  run.Lines.resize(N);
  // From the last name: the units of one clause come out in reverse order.
  for (auto it = written.rbegin(); it != written.rend(); ++it) {
    if (!HasLineAttribute(*it, u"text")) continue;
    const String quoted = scXMLUnescape(LineAttribute(*it, u"text"));
    // Drops the quotes: 'Forms' with quotes has 7 characters, and 5 taken from index 1 give Forms.
    // Anything shorter than 2 becomes empty and is refused below.
    const String U = quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : String();
    if (!ValidUnitName(U)) {
      run.FailUnit(Format(SInvalidUnitName, {U}), LineAttribute(*it, u"pos"));
      continue;
    }
    if (FUsesList->IndexOf(U) >= 0) continue;
    // Entered before the unit is compiled, so a unit that uses itself, directly or through others,
    // finds its name and is skipped.
    FUsesList->Add(U);
    const String il = IncludeUnit(run, U, LineAttribute(*it, u"pos"));
    const auto at = run.Lines.begin() + static_cast<std::ptrdiff_t>(N);
    run.Lines.insert(at, {u"<uses unit=\"" + scXMLEscape(U) + u"\">", il, u"</uses>"});
    // Each unit takes three entries, the middle one holding its whole output, and the next goes
    // behind it: a clause naming A, B yields B, then A.
    N += 3;
  }
}

String TscILParser::IncludeUnit(TRun& run, const String& U, const String& Pos) {
  String text;
  if (FProgram && FProgram->OnGetUnit) {
    FProgram->OnGetUnit(FProgram, U, text);
  } else {
    // The bare name is used when there are no folders. If no folder has the file, the last path
    // tried remains and loading it produces the error message.
    String file = U;
    if (TStrings* folders = FProgram ? FProgram->IncludePath() : nullptr)
      for (Integer i = 0; i < folders->Count(); ++i) {
        String folder = folders->Strings(i);
        if (!folder.empty() && folder.back() != u'/') folder += u'/';
        file = folder + U;
        if (FileExists(file)) break;
      }
    try {
      TStringList lines;
      lines.LoadFromFile(file);
      text = lines.Text();
    } catch (const Exception& e) {
      run.FailUnit(e.Message(), Pos);
      // The innermost failing unit sets this first; the units around it leave it alone.
      if (FProgram && FProgram->ErrorUnit().empty()) FProgram->SetErrorUnit(U);
      return String();
    }
  }
  if (text.empty()) return String();

  TOwned<TscILParser> unit = NewOwned<TscILParser>(FProgram);
  unit->FUnitName = U;
  // Nested units count towards the same depth limit as the script that includes them.
  unit->FDepthBase = run.Depth;
  unit->SelectLanguage(FLangName);
  // The unit gets the names taken so far and hands back its extended list after success, so a unit
  // reached by two routes is compiled once.
  unit->FUsesList->Assign(FUsesList);
  if (!unit->MakeILScript(text)) {
    // The nested MakeILScript has left its error in the program object; it is copied into this
    // run, which writes it back at its own end.
    run.FailUnit(FProgram ? FProgram->ErrorMsg() : String(), FProgram ? FProgram->ErrorPos() : String());
    if (FProgram && FProgram->ErrorUnit().empty()) FProgram->SetErrorUnit(U);
    return String();
  }
  FUsesList->Assign(unit->FUsesList);
  String il = SaveDocument(unit->FILScript);
  // An XML declaration may stand only at the start of a document, and this text goes into the
  // middle of one. The 2 steps over the closing characters.
  const size_t header = il.find(u"?>");
  return header == String::npos ? il : il.substr(header + 2);
}
