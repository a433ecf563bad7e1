/*
 * Keeps a script's scope, compiles its source and runs it. The scope is a list sorted by
 * upper-cased name, and lookups that miss go on to the parent script. Compile turns the source
 * into an intermediate script and parses that into scope items and the root statement, which
 * Execute then runs; host code can also call single routines through CallFunction and its
 * variants. Success of a compile is read from FErrorMsg, so it is emptied before each one. Hooks
 * for lines, errors and the call stack are searched up the same parent chain, which lets a nested
 * script report to the one that has the handler.
 */
#include "scripting/uScScript.h"

#include <algorithm>

#include "appservices/uPmLogKinds.h"
#include "scripting/uARCData.h"
#include "scripting/uScClasses.h"
#include "scripting/uScILParser.h"
#include "scripting/uScRegistration.h"
#include "scripting/uScStatements.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TscScript)

namespace {
// Items added while AddedBy was this tag are the registered ones that Clear keeps.
TObject* const kPermanent = reinterpret_cast<TObject*>(1);

bool IsRTTIModule(TObject* o) { return dynamic_cast<TscRTTIModule*>(o) != nullptr; }
}  // namespace

// The lists and the root statement made here are plain pointers that the destructor frees one by
// one, so a new one needs a line there too.
TscScript::TscScript(TComponent* AOwner)
    : TComponent(AOwner), FLines(New<TStringList>()), FMacros(New<TStringList>()),
      FStatement(New<TscStatement>(this, u"", u"")), FIncludePath(New<TStringList>()), FCallStack(New<TStringList>()), fUnRegisteredTypes(New<TStringList>()) {
  FIncludePath->Add(u"");
}

TscScript::~TscScript() {
  // The script's own items go first and the registered ones after them. FStatement must still
  // exist at this point because Clear empties it.
  Clear();
  ClearRTTI();
  for (TEntry& e : fItems) FreeObj(e.Object);  // what Clear and ClearRTTI keep
  fItems.clear();
  FreeObj(FLines);
  FreeObj(FMacros);
  FreeObj(FStatement);
  FreeObj(FIncludePath);
  FreeObj(FCallStack);
  FreeObj(fUnRegisteredTypes);
  // Classes made by Placeholder are not in fItems, so neither the clearing calls nor the loop
  // above reaches them.
  for (TscClassVariable* c : fUnregisteredClasses) FreeObj(c);
}

// --- The scope ---

Integer TscScript::FindIndex(const String& Name) const {
  // Names are matched without regard to case, whatever the script's language. Of several equal
  // keys lower_bound gives the first, which is the one added last; -1 means there is none.
  const String key = AnsiUpperCase(Name);
  auto it = std::lower_bound(fItems.begin(), fItems.end(), key,
                             [](const TEntry& e, const String& k) { return e.Key < k; });
  return it != fItems.end() && it->Key == key ? static_cast<Integer>(it - fItems.begin()) : -1;
}

// A linear search, because the list is ordered by name and not by object.
Integer TscScript::IndexOfObject(TObject* Item) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].Object == Item) return static_cast<Integer>(i);
  return -1;
}

void TscScript::Add(const String& Name, TObject* Item) {
  String key = AnsiUpperCase(Name);
  auto it = std::lower_bound(fItems.begin(), fItems.end(), key,
                             [](const TEntry& e, const String& k) { return e.Key < k; });
  // An item that is no TscCustomVariable, such as a registration module, is stored with a null
  // Var. It gets no AddedBy mark, and a lookup by name returns null for it.
  auto* v = dynamic_cast<TscCustomVariable*>(Item);
  fItems.insert(it, TEntry{std::move(key), Item, v});  // before its equals: a lookup finds the latest
  fValueItemsKnown = false;
  // The mark decides who removes the item later: RemoveItems compares it with an owner, and Clear
  // keeps the items marked kPermanent.
  if (v) v->SetAddedBy(FAddedBy);
}

// Aliases hold bare pointers, so they must go together with the item, or FindAliasClass would
// return a freed one. A class can have several aliases, hence all matches are erased.
void TscScript::RemoveFromAliases(TObject* Item) {
  std::erase_if(fRegisteredClasses, [Item](const auto& p) { return p.second == Item; });
}

// Takes the entry out without freeing the object. The clearing loops free it afterwards, so code
// that runs in its destructor no longer finds it in the scope.
void TscScript::DeleteEntry(Integer index) {
  RemoveFromAliases(fItems[index].Object);
  fItems.erase(fItems.begin() + index);
  fValueItemsKnown = false;
}

// Rebuilds the list of variables and parameters. Add and DeleteEntry mark it as out of date, and a
// new way to change fItems has to do the same.
void TscScript::FindValueItems() {
  fValueItems.clear();
  for (const TEntry& e : fItems)
    if (e.Var && e.Var->IsKind(TscCustomVariable::ikVariable | TscCustomVariable::ikParam)) fValueItems.push_back(e.Var);
  fValueItemsKnown = true;
}

// The object is not freed and from here on belongs to the caller. An object that is not in the
// scope is ignored.
void TscScript::Remove(TObject* Item) {
  const Integer i = IndexOfObject(Item);
  if (i >= 0) DeleteEntry(i);
}

void TscScript::RemoveItems(TObject* Owner) {
  // Goes from the end so that a deletion does not shift the entries still to be visited.
  for (Integer i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;  // freeing an item may have taken others with it
    auto* v = dynamic_cast<TscCustomVariable*>(fItems[i].Object);
    if (!v || v->AddedBy() != Owner) continue;
    DeleteEntry(i);
    FreeObj(v);
  }
}

void TscScript::Clear() {
  for (Integer i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TObject* o = fItems[i].Object;
    auto* v = dynamic_cast<TscCustomVariable*>(o);
    // Keeps the modules and registered items, which are just the ones ClearRTTI removes; the two
    // tests must stay opposites. The source lines, macros and event classes are not touched by
    // Clear either, so the script can be compiled again.
    if (IsRTTIModule(o) || (v && v->AddedBy() == kPermanent)) continue;
    DeleteEntry(i);
    FreeObj(o);
  }
  FStatement->Clear();
  FUnitLines.clear();
  FErrorPos.clear();
  FErrorMsg.clear();
  FErrorUnit.clear();
}

// Removes the items of one owner, but empties the whole root statement and the line table. Unlike
// Clear it leaves the error fields alone.
void TscScript::ClearItems(TObject* Owner) {
  RemoveItems(Owner);
  FStatement->Clear();
  FUnitLines.clear();
}

void TscScript::ClearRTTI() {
  for (Integer i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TObject* o = fItems[i].Object;
    auto* v = dynamic_cast<TscCustomVariable*>(o);
    if (!IsRTTIModule(o) && !(v && v->AddedBy() == kPermanent)) continue;
    DeleteEntry(i);
    FreeObj(o);
  }
}

// An index out of range raises an error. The result can still be null, for an entry that is no
// TscCustomVariable.
TscCustomVariable* TscScript::Items(Integer index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return fItems[index].Var;
}

// Goes through all entries with this name, latest first, before climbing to the parent. That
// reaches items that FindLocal cannot, such as an enumeration type that lies behind the variable
// of the same name.
TscCustomVariable* TscScript::FindWhere(const String& Name, bool (*Accept)(const TscCustomVariable*)) const {
  const String key = AnsiUpperCase(Name);
  for (const TscScript* s = this; s; s = s->FParent)
    for (Integer i = s->FindIndex(Name); i >= 0 && i < s->Count() && s->fItems[i].Key == key; ++i)
      if (TscCustomVariable* v = s->fItems[i].Var; v && Accept(v)) return v;
  return nullptr;
}

TscCustomVariable* TscScript::FindLocal(const String& Name) const {
  const Integer i = FindIndex(Name);
  return i < 0 ? nullptr : fItems[i].Var;
}

// The nearest script wins, so a name in this script hides the same name in its parents.
TscCustomVariable* TscScript::Find(const String& Name) const {
  for (const TscScript* s = this; s; s = s->FParent)
    if (TscCustomVariable* v = s->FindLocal(Name)) return v;
  return nullptr;
}

void TscScript::RegisterAliasClass(const String& ClassName, TscCustomVariable* AClass) {
  fRegisteredClasses.emplace_back(AnsiUpperCase(ClassName), AClass);
}

TscCustomVariable* TscScript::FindAliasClassLocal(const String& Name) const {
  const String key = AnsiUpperCase(Name);
  // Searches from the back, so the alias registered last wins.
  for (auto it = fRegisteredClasses.rbegin(); it != fRegisteredClasses.rend(); ++it)
    if (it->first == key) return it->second;
  return nullptr;
}

TscCustomVariable* TscScript::FindAliasClass(const String& Name) const {
  TscCustomVariable* c = FindAliasClassLocal(Name);
  // A local class without members gives way to the parent's answer. Without a parent it is
  // returned as it is.
  if ((!c || c->Count() == 0) && FParent) return FParent->FindAliasClass(Name);
  return c;
}

// The cast comes after the lookup, so an item of another kind in a nearer script hides a class of
// that name in a parent, and the result is null.
TscClassVariable* TscScript::FindClass(const String& Name) const { return dynamic_cast<TscClassVariable*>(Find(Name)); }

TscEventClass TscScript::FindEventClass(const String& ATypeName) const {
  for (const TscScript* s = this; s; s = s->FParent)
    for (auto it = s->fEventClasses.rbegin(); it != s->fEventClasses.rend(); ++it)
      if (SameText((*it)->TypeName, ATypeName)) return *it;
  return nullptr;
}


// On true the attributes stay with the caller. On false all of them are freed, not just the one
// that caused the refusal, so the caller must not use them again. Without settings everything is
// accepted.
bool TscScript::AcceptAttributes(std::initializer_list<TScriptingAttribute*> AAtributes) {
  IPtr<IPmPellamScriptingACe> settings = GetScriptingACe();
  bool accept = true;
  if (settings)
    for (TScriptingAttribute* a : AAtributes) {
      if ((dynamic_cast<TDeprecatedSA*>(a) && settings->GetHideDeprecated()) ||
          (dynamic_cast<TMalfunctionSA*>(a) && settings->GetHideMalfunction()) ||
          (dynamic_cast<TExperimentalSA*>(a) && settings->GetHideExperimental()))
        accept = false;
    }
  if (!accept)
    for (TScriptingAttribute* a : AAtributes) FreeObj(a);
  return accept;
}

// --- Compiling ---

bool TscScript::Compile() { return Compile(nullptr); }

bool TscScript::Compile(TStream* AILCode) {
  // Emptied first because the result is judged by this text alone; a message left from an earlier
  // compile would count as a failure.
  FErrorMsg.clear();
  TOwned<TscILParser> parser = NewOwned<TscILParser>(this);
  parser->SelectLanguage(FSyntaxType);
  if (parser->MakeILScript(FLines->Text())) {
    parser->ParseILScript();
    // The intermediate script is written once parsing has been done, even when the parse left an
    // error. A null stream just skips this.
    if (AILCode) {
      parser->ILScript()->SetAutoIndent(true);
      parser->ILScript()->SaveToStream(AILCode);
    }
  }
  // On failure FErrorPos is left in place for the caller to read; it is emptied only after
  // success.
  if (!FErrorMsg.empty()) return false;
  FErrorPos.clear();
  return true;
}

// Does the first half of Compile alone: the source becomes an intermediate script, but
// ParseILScript is not called. Nothing is written to the stream on failure.
bool TscScript::GetILCode(TStream* Stream) {
  FErrorMsg.clear();
  TOwned<TscILParser> parser = NewOwned<TscILParser>(this);
  parser->SelectLanguage(FSyntaxType);
  if (!parser->MakeILScript(FLines->Text())) return false;
  parser->ILScript()->SetAutoIndent(false);
  parser->ILScript()->SaveToStream(Stream);
  return true;
}

// The second half of Compile: it starts from a stored intermediate script and does not use FLines.
bool TscScript::SetILCode(TStream* Stream) {
  FErrorMsg.clear();
  TOwned<TscILParser> parser = NewOwned<TscILParser>(this);
  // The grammar, when it is registered, still gives its type aliases and "declarevars".
  if (LanguageRegistry() && LanguageRegistry()->IndexOfName(FSyntaxType) >= 0) parser->SelectLanguage(FSyntaxType);
  // A stream that cannot be loaded ends as an error message and false, not as an exception.
  // Position and unit are emptied, since they would belong to an earlier error.
  try {
    parser->ILScript()->LoadFromStream(Stream);
  } catch (const Exception& e) {
    FErrorMsg = e.Message();
    FErrorPos.clear();
    FErrorUnit.clear();
    return false;
  }
  parser->ParseILScript();
  if (!FErrorMsg.empty()) return false;
  FErrorPos.clear();
  return true;
}

// False means that the compile failed. An exception that leaves Execute is not caught here and
// reaches the caller.
bool TscScript::Run() {
  if (!Compile()) return false;
  Execute();
  return true;
}

// Wraps an expression in a function without parameters that returns its value. In PascalScript a +
// 1 becomes "function scEvaluateFUNC: Variant; begin Result := a + 1 end; begin end." The function
// name must match the one Evaluate looks up.
String TscScript::EvaluateSource(const String& ASyntaxType, const String& Expression) {
  if (SameText(ASyntaxType, u"PascalScript"))
    return u"function scEvaluateFUNC: Variant; begin Result := " + Expression + u" end; begin end.";
  if (SameText(ASyntaxType, u"C++Script")) return u"Variant scEvaluateFUNC() { return " + Expression + u"; } {}";
  if (SameText(ASyntaxType, u"BasicScript"))
    return u"function scEvaluateFUNC\r\nreturn " + Expression + u"\r\nend function";
  if (SameText(ASyntaxType, u"JScript")) return u"function scEvaluateFUNC() { return (" + Expression + u"); }";
  return u"";
}

// Supports PascalScript alone. For x and 5 the body is "x := 5; Result := x;", so the caller gets
// the value read back after the assignment.
String TscScript::ModifySource(const String& ASyntaxType, const String& Expression, const String& Value) {
  if (!SameText(ASyntaxType, u"PascalScript")) return u"";
  return u"function __modify__: Variant; begin " + Expression + u" := " + Value + u"; Result := " + Expression +
         u"; end; begin end.";
}

namespace {
// Takes a handler away from the first script up the chain that has one, and gives it back.
template <class E>
[[nodiscard]] auto HandlerAway(TscScript* AFrom, E TscScript::*AField) {
  // Stops at the nearest script that has the handler, the one FirstUp would call. The returned
  // guard puts the handler back when it goes out of scope, so the caller has to keep it in a
  // variable, and the owner must outlive it.
  TscScript* owner = AFrom;
  while (owner && !(owner->*AField)) owner = owner->Parent();
  E saved;
  if (owner) saved = std::exchange(owner->*AField, E());
  return TScopeExit([owner, AField, saved = std::move(saved)] {
    if (owner) owner->*AField = saved;
  });
}
}  // namespace

Variant TscScript::Evaluate(const String& Expression) {
  FEvaluteRiseError = false;
  // The routine that is running becomes the parent when there is one, so the expression sees its
  // parameters and local variables as well as the globals above it.
  TscScript* parent = FProgRunning ? FProgRunning : this;
  TOwned<TscScript> temp = NewOwned<TscScript>(nullptr);
  temp->SetParent(parent);
  temp->OnGetVarValue = parent->OnGetVarValue;
  temp->SetSyntaxType(FSyntaxType);
  // The temporary script climbs to its parents for hooks, so without this the lines of the wrapper
  // function would be reported as lines of the user's script.
  auto runLine = HandlerAway(this, &TscScript::OnRunLine);
  temp->Lines()->SetText(EvaluateSource(FSyntaxType, Expression));
  if (!temp->Compile()) {
    // A compile error is not raised but returned as text. This flag tells the caller that the
    // result is a message and not a value.
    FEvaluteRiseError = true;
    return temp->ErrorMsg();
  }
  // Looks in the temporary script alone, so a function of the same name in a parent is not run by
  // mistake. GetValue on the function is what runs it.
  TscCustomVariable* func = temp->FindLocal(u"scEvaluateFUNC");
  return func ? func->GetValue() : Variant::Null();
}

Variant TscScript::Modify(const String& Expression, const String& Value) {
  TscScript* parent = FProgRunning ? FProgRunning : this;
  TOwned<TscScript> temp = NewOwned<TscScript>(nullptr);
  temp->SetParent(parent);
  temp->SetSyntaxType(FSyntaxType);
  auto runLine = HandlerAway(this, &TscScript::OnRunLine);
  // Unlike Evaluate, this also takes OnError away, and it sets no flag: a compile error comes back
  // as the result and the handler that was taken away does not see it.
  auto error = HandlerAway(this, &TscScript::OnError);
  temp->Lines()->SetText(ModifySource(FSyntaxType, Expression, Value));
  if (!temp->Compile()) return temp->ErrorMsg();
  TscCustomVariable* func = temp->FindLocal(u"__modify__");
  return func ? func->GetValue() : Variant::Null();
}

// --- Running ---

void TscScript::ClearLocalARCVariables() {
  TPmCustomLog* log = nullptr;
  bool logKnown = false;  // looked up when a value needs clearing
  // By index: clearing a value may free an object whose code changes the scope.
  for (size_t i = 0; i < ValueItems().size(); ++i) {
    TscCustomVariable* v = fValueItems[i];
    const uint16_t itemKind = v->ItemKind();
    auto* param = itemKind & TscCustomVariable::ikParam ? static_cast<TscParamItem*>(v) : nullptr;
    // A var parameter stands for a variable of the caller, so its value is not cleared here.
    if (param && param->IsVarParam()) continue;
    Variant* value = v->PValue();  // the stored value itself: a copy would count once more
    // The plain scalar test comes first and spares most simple values the ARC test. Arrays go on
    // in either case, as their elements may need to be released.
    if (v->Typ() != svtArray && (ScIsPlainScalar(value->VarType()) || !TARCData::IsARC(*value))) continue;
    if (!logKnown) {
      log = ARCScriptingLog();
      logKnown = true;
    }
    const String kind = param ? u"  par" : u"  var";
    if (TARCData::IsARC(*value)) {
      if (log)
        CFxLog::Log(log, llDebug, [&] {
          return kind + u" " + Format(u"%0:s: %1:s, rc %2:d", {v->Name(), v->TypeName(), TARCData::RefCount(*value)});
        });
      // A failure while one value is released is dropped so that the variables after it are still
      // cleared.
      try {
        value->Clear();
      } catch (const Exception&) {
      }
    } else if (v->Typ() == svtArray) {
      // An array is set back to its initial value and not emptied, so it keeps its shape for the
      // next run while its old elements are let go.
      if (log)
        CFxLog::Log(log, llDebug, [&] { return kind + u"(array) " + Format(u"%0:s: %1:s", {v->Name(), v->TypeName()}); });
      *value = v->InitValue();
    }
  }
}

void TscScript::Execute() {
  SetExitCalled(false);
  SetTerminated(false);
  FIsRunning = true;
  FMainProg = true;
  // Runs on a normal end and on an exception alike. Values are cleared before FIsRunning falls, so
  // code that runs while they are released still sees a running script.
  TScopeExit done{[this] {
    if (ARCEnabled) {
      if (TPmCustomLog* log = ARCScriptingLog()) CFxLog::Log(log, llDebug, [] { return String(u"clear script execute"); });
      ClearLocalARCVariables();
    }
    SetExitCalled(false);
    SetTerminated(false);
    FIsRunning = false;
  }};
  TScriptingContext* context = GetScriptingContext();
  context->PushFrame(fScriptID, u"", ClassName() + u".Execute");
  // Declared after the other guard and therefore run before it: the frame is gone by the time the
  // variables are cleared.
  TScopeExit pop{[context] { context->PopFrame(); }};
  FStatement->Execute();
}

// Sets flags on this script and, through each routine's own script, on nested routines as well.
// Execute resets this script's flags when it starts, so a call made before that has no effect on
// them.
void TscScript::Terminate() {
  SetExitCalled(true);
  SetTerminated(true);
  for (const TEntry& e : fItems)
    if (auto* proc = dynamic_cast<TscProcVariable*>(e.Object)) proc->Prog()->Terminate();
}

Variant TscScript::CallRoutine(TscProcVariable* Func, const Variant* Params, Variant* WriteBack) {
  if (!Func) return Variant::Null();
  TscLocalValues saved;
  // Parameters and local variables live in the routine itself, not in a frame for each call. When
  // the routine is already running, its values must be saved before the new arguments overwrite
  // them and put back afterwards.
  const bool recursive = Func->Executing();
  if (recursive) saved.Save(Func);
  TScopeExit restore{[&] {
    if (recursive) saved.Restore();
  }};
  // Arguments come as an array indexed from 0. If it has fewer elements than the routine has
  // parameters, the others are not set; a value that is no array sets none.
  if (Params && Params->IsArray())
    for (Integer i = 0; i <= Params->ArrayHighBound(1); ++i) Func->GetParam(i)->SetValue(Params->GetElement({i}));
  if (Func->SourceUnit().empty()) Func->SetSourceUnit(fScriptID);
  Variant result;
  {
    // The inner block makes this guard run after the result has been taken and before the
    // write-back and the restore of saved values.
    TScopeExit clear{[&] {
      if (ARCEnabled) Func->ClearARCVariables(Func->SourcePos());
    }};
    result = Func->GetValue();
  }
  // Copies the parameters back into the caller's array, up to the shorter of the two counts, so
  // changes made to them by the routine become visible.
  if (WriteBack && WriteBack->IsArray())
    for (Integer i = 0; i < Func->Count() && i <= WriteBack->ArrayHighBound(1); ++i)
      WriteBack->PutElement({i}, Func->GetParam(i)->GetValue());
  return result;
}

// With sGlobal the parents are searched too. A name that is unknown or is no routine gives Null
// without an error.
Variant TscScript::CallFunction(const String& Name, const Variant& Params, bool sGlobal) {
  SetErrorReported(false);
  return CallRoutine(dynamic_cast<TscProcVariable*>(sGlobal ? Find(Name) : FindLocal(Name)), &Params, nullptr);
}

// Params is both input and output: after the call it holds the parameters' final values. The error
// mark is not reset here, unlike in the other two variants.
Variant TscScript::CallFunction1(const String& Name, Variant& Params, bool sGlobal) {
  return CallRoutine(dynamic_cast<TscProcVariable*>(sGlobal ? Find(Name) : FindLocal(Name)), &Params, &Params);
}

Variant TscScript::CallFunction2(TscProcVariable* Func, const Variant& Params) {
  SetErrorReported(false);
  return CallRoutine(Func, &Params, nullptr);
}

// Takes name and value pairs of the variables and parameters; nested routines and other items are
// passed over.
void TscScript::SaveLocals(TscProcVariable* AProc, TPmTempVariables* AList) {
  TscScript* prog = AProc->Prog();
  for (Integer i = 0; i < prog->Count(); ++i) {
    TscCustomVariable* v = prog->fItems[i].Var;
    if (!v || !v->IsKind(TscCustomVariable::ikVariable | TscCustomVariable::ikParam)) continue;
    AList->Add(New<TPmVariableDescriptor>(v->Name(), v->GetValue()));
  }
}

void TscScript::RestoreLocals(TscProcVariable* AProc, TPmTempVariables* AList) {
  TscScript* prog = AProc->Prog();
  for (Integer i = 0; i < prog->Count(); ++i) {
    TscCustomVariable* v = prog->fItems[i].Var;
    if (!v || !v->IsKind(TscCustomVariable::ikVariable | TscCustomVariable::ikParam)) continue;
    // Matches by name and not by position, so the scope may have changed since SaveLocals. A
    // variable missing from the list keeps its present value.
    const Integer at = AList->IndexOfVarName(v->Name());
    if (at >= 0) v->SetValue(AList->Items(at)->Value);
  }
}

// Null can mean an unknown name as well as a variable that holds Null.
Variant TscScript::Variables(const String& Name) const {
  TscCustomVariable* v = Find(Name);
  return v ? v->GetValue() : Variant::Null();
}

// Sets the nearest item of this name, which may belong to a parent. An unknown name becomes a new
// Variant variable in this script.
void TscScript::SetVariables(const String& Name, const Variant& Value) {
  if (TscCustomVariable* v = Find(Name))
    v->SetValue(Value);
  else
    AddVariable(Name, u"Variant", Value);
}

void TscScript::SetCreateExceptionBeforeNextStatementExecute(const String& AMessage) {
  fCreateExceptionBeforeNextStatementExecuteMessage = AMessage;
  fCreateExceptionBeforeNextStatementExecute = true;
}

void TscScript::RaisePendingException() {
  if (!fCreateExceptionBeforeNextStatementExecute) return;
  // The flag is lowered before the throw, so one request raises one exception.
  fCreateExceptionBeforeNextStatementExecute = false;
  throw Exception(fCreateExceptionBeforeNextStatementExecuteMessage);
}

void TscScript::AddCodeLine(const String& UnitName, const String& APos) {
  const size_t colon = APos.find(u':');
  const Integer line = StrToIntDef(colon == String::npos ? APos : APos.substr(0, colon), -1);
  std::vector<Integer>& lines = FUnitLines[AnsiUpperCase(UnitName)];
  // Keeps the lines sorted and free of duplicates. IsExecutableLine relies on that order for its
  // binary search.
  auto it = std::lower_bound(lines.begin(), lines.end(), line);
  if (it == lines.end() || *it != line) lines.insert(it, line);
}

bool TscScript::IsExecutableLine(Integer LineN, const String& UnitName) const {
  auto it = FUnitLines.find(AnsiUpperCase(UnitName));
  return it != FUnitLines.end() && std::binary_search(it->second.begin(), it->second.end(), LineN);
}

IPtr<IPmApplicationContext> TscScript::GetAppContext() const {
  for (const TscScript* s = this; s; s = s->FParent)
    if (s->fAppContext) return s->fAppContext;
  return nullptr;
}

IPtr<IPmPellamScriptingACe> TscScript::GetScriptingACe() {
  // The settings are kept once found. A failed attempt is not remembered, so a context set later
  // still takes effect.
  if (!fScriptingACe)
    if (IPtr<IPmApplicationContext> ctx = GetAppContext()) QueryExtension(ctx.get(), fScriptingACe);
  return fScriptingACe;
}

// --- Hooks ---

template <class F>
bool TscScript::FirstUp(F&& f) {
  // Calls f from this script upwards until it returns true; false passes the turn to the parent.
  for (TscScript* s = this; s; s = s->FParent)
    if (f(s)) return true;
  return false;
}

void TscScript::DoRunLine(const String& UnitName, const String& SourcePos) {
  FirstUp([&](TscScript* s) {
    if (!s->OnRunLine) return false;
    // The handler gets the script in which the line runs, which need not be the one that owns the
    // handler.
    s->OnRunLine(this, UnitName, SourcePos);
    return true;
  });
}

void TscScript::DoError(const String& UnitName, const String& SourcePos, const String& ErrorMessage) {
  FirstUp([&](TscScript* s) {
    if (!s->OnError) return false;
    s->OnError(this, UnitName, SourcePos, ErrorMessage);
    return true;
  });
}

TscScript* TscScript::CallStackOwner() {
  // The lines are kept in the script that has the handler, so calls made in nested scripts gather
  // in one list. Without a handler nothing is recorded.
  for (TscScript* s = this; s; s = s->FParent)
    if (s->OnCallStackChange) return s;
  return nullptr;
}

void TscScript::CallStackAdd(const String& Text, const String& Pos) {
  TscScript* owner = CallStackOwner();
  if (!owner) return;
  owner->FCallStack->Add(Text + u"\t" + Pos);
  owner->OnCallStackChange(this, owner->GetCallStackText());
}

void TscScript::CallStackDelete() {
  TscScript* owner = CallStackOwner();
  if (!owner) return;
  // An empty list is left alone, but the handler is called all the same.
  if (owner->FCallStack->Count() > 0) owner->FCallStack->Delete(owner->FCallStack->Count() - 1);
  owner->OnCallStackChange(this, owner->GetCallStackText());
}

void TscScript::CallStackSetPos(const String& Pos) {
  TscScript* owner = CallStackOwner();
  if (!owner || owner->FCallStack->Count() == 0) return;  // no line to move: nothing fires
  const Integer last = owner->FCallStack->Count() - 1;
  const String line = owner->FCallStack->Strings(last);
  const size_t tab = line.find(u'\t');
  if (tab == String::npos) return;
  // Replaces what follows the first tab: "Foo", tab, "3:1" with the new position "4:1" becomes
  // "Foo", tab, "4:1". The text given to CallStackAdd must therefore hold no tab of its own.
  owner->FCallStack->SetStrings(last, line.substr(0, tab + 1) + Pos);
  owner->OnCallStackChange(this, owner->GetCallStackText());
}

String TscScript::GetCallStackText() const {
  for (const TscScript* s = this; s; s = s->FParent)
    if (s->OnCallStackChange) {
      String text;
      // The oldest call comes first, and each line ends with a line break, the last one too.
      for (Integer i = 0; i < s->FCallStack->Count(); ++i) text += s->FCallStack->Strings(i) + u"\r\n";
      return text;
    }
  return u"";
}

void InitializeScScript() {
  using S = TscScript;
  // Makes the properties and events reachable by name. The events are plain fields without
  // setters, so small functions stand in for them. FinalizeScScript takes the registration back.
  RegisterPublishedProperties(
      S::StaticClass(),
      {PublishedProperty<S>(u"Lines", TypeInfoClass(TStrings::StaticClass()), &S::Lines, &S::SetLines),
       PublishedProperty<S>(u"SyntaxType", &S::SyntaxType, &S::SetSyntaxType),
       PublishedProperty<S>(u"ScriptID", &S::ScriptID, &S::SetScriptID),
       PublishedProperty<S>(u"OnGetILUnit", &S::OnGetILUnit, [](S* s, TscGetUnitEvent e) { s->OnGetILUnit = e; }),
       PublishedProperty<S>(u"OnGetUnit", &S::OnGetUnit, [](S* s, TscGetUnitEvent e) { s->OnGetUnit = e; }),
       PublishedProperty<S>(u"OnRunLine", &S::OnRunLine, [](S* s, TscRunLineEvent e) { s->OnRunLine = e; }),
       PublishedProperty<S>(u"OnGetVarValue", &S::OnGetVarValue,
                            [](S* s, TscGetVariableValueEvent e) { s->OnGetVarValue = e; }),
       PublishedProperty<S>(u"OnError", &S::OnError, [](S* s, TscErrorEvent e) { s->OnError = e; }),
       PublishedProperty<S>(u"OnCallStackChange", &S::OnCallStackChange,
                            [](S* s, TscCallStackEvent e) { s->OnCallStackChange = e; })});
}

void FinalizeScScript() { UnregisterPublishedProperties(TscScript::StaticClass()); }
