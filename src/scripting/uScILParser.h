// The grammar-driven front end of the interpreter: a language is an XML grammar registered
// by name; the compiler runs the grammar's rules over the source with the tokenizer and
// writes what they recognise as the intermediate document (root "program").
#pragma once

#include <memory>

#include "scripting/uScParser.h"
#include "scripting/uScXML.h"
#include "sys/system/StringList.h"

class TscScript;
class TscDesignator;

// What a designator adds at its end: nothing, a constructor call ("new") or a "Free" call ("delete").
enum TscEmitOp : uint8_t { emNone, emCreate, emFree };

// Stored IL that breaks the builder's expectations (a missing position, text or child, a
// literal that does not convert).
extern const Char* const SInvalidIL;  // "Invalid IL document"
// A source or document nested deeper than the compiler (or the thread's stack) allows.
extern const Char* const STooComplex;  // "Program too complex"

// The process-wide registry of grammars: "name=grammar text" pairs, names compared ignoring
// case. Empty at start; hosts fill it before the first compilation. Nil outside the life of
// the scripting units.
TStringList* LanguageRegistry();
// Raises "Language '%s' not found" when nothing is registered under the name.
String GrammarOfLanguage(const String& Name);

void InitializeScILParser();
void FinalizeScILParser();

class TscILParser : public TObject {
  PM_CLASS(TscILParser, TObject)
 public:
  // Limits that keep a hostile grammar or source from exhausting the stack or the time:
  // nested rule evaluations, nested elements of any kind, and element visits (per source
  // character plus a fixed allowance).
  static constexpr Integer MaxRuleDepth = 1000;
  static constexpr Integer MaxElementDepth = 4000;
  static constexpr Int64 VisitsPerChar = 2000;
  static constexpr Int64 VisitsBase = 1000000;
  // Operators of one expression (those of the expressions nested in it count for those): far
  // beyond what a program writes, and what keeps a runaway chain's time and memory small.
  static constexpr Integer MaxExpressionOperators = 16384;

  explicit TscILParser(TscScript* AProgram);
  ~TscILParser() override;

  void SelectLanguage(const String& LangName);
  // Compiles the source into ILScript; sets the script's ErrorMsg and ErrorPos in every case.
  bool MakeILScript(const String& Text);

  // Builds the IL document into the script's items and statements; a compile error goes to
  // the script's ErrorMsg, ErrorPos and ErrorUnit (items built before it stay).
  void ParseILScript();
  // One designator of a "dsgn" element for the script Prog (also at run time, for a late-bound
  // one); raises on errors.
  TscDesignator* DoDesignator(TscXMLItem* xi, TscScript* Prog, TscEmitOp EmitOp);
  // Declarations must name their variables ("declarevars").
  void SetNeedDeclareVars(bool v) { FNeedDeclareVars = v; }

  TscXMLDocument* ILScript() const { return FILScript; }
  TscXMLDocument* Grammar() const { return FGrammar; }
  TscParser* Parser() const { return FParser; }
  const String& LangName() const { return FLangName; }
  bool NeedDeclareVars() const { return FNeedDeclareVars; }
  TStringList* UsesList() const { return FUsesList; }
  const String& UnitName() const { return FUnitName; }

 protected:
  TscScript* FProgram;
  TscXMLDocument* FGrammar;
  TscXMLItem* FRoot = nullptr;
  TscXMLDocument* FILScript;
  TscParser* FParser;
  String FLangName;
  bool FNeedDeclareVars = true;
  TStringList* FUsesList;
  String FUnitName;
  TStringList* FWithList;
  TscXMLItem* FProgRoot = nullptr;
  String FErrorPos;

 private:
  struct TBuilder;
  friend struct TBuilder;
  struct TRun;
  struct TElement;
  struct TElements;
  const TElement& ElementOf(TscXMLItem* E);
  bool Evaluate(TRun& run, TscXMLItem* E);
  bool EvaluateLoop(TRun& run, TscXMLItem* E, const TElement& info, Integer S);
  [[gnu::noinline]] bool ReadToken(TRun& run, const TElement& E);
  [[gnu::noinline]] void WriteMatched(TRun& run, const TElement& E, size_t N, Integer S);
  [[gnu::noinline]] void RecordError(TRun& run, const TElement& E, Integer S);
  void Wrap(TRun& run, const String& W, size_t N, bool success, Integer S);
  void IncludeUnits(TRun& run, size_t N);
  String IncludeUnit(TRun& run, const String& U, const String& Pos);
  String PositionAfterSpaces(Integer S);
  std::unique_ptr<TElements> FElements;
  // Elements evaluated by the units' own compilations count toward this one's depth.
  Integer FDepthBase = 0;
};
