// The script object: one program's source and language, the scope of names it declares
// and the host registers, the main block's statements, and the hooks through which a host
// follows a run. Every script routine owns a nested script as its scope.
#pragma once

#include <atomic>
#include <map>
#include <vector>

#include "runtime/iAppContext.h"
#include "scripting/iScripting.h"
#include "scripting/uScClasses.h"
#include "scripting/uScItems.h"
#include "sys/system/PropInfo.h"
#include "sys/system/Component.h"
#include "sys/system/StringList.h"
#include "sys/system/Streams.h"

class TscStatement;
class TscClassVariable;

using TscGetUnitEvent = TMethodPtr<void(TscScript* Sender, const String& UnitName, String& UnitText)>;
using TscRunLineEvent = TMethodPtr<void(TscScript* Sender, const String& UnitName, const String& SourcePos)>;
using TscErrorEvent =
    TMethodPtr<void(TscScript* Sender, const String& UnitName, const String& SourcePos, const String& ErrorMessage)>;
using TscCallStackEvent = TMethodPtr<void(TscScript* Sender, const String& CallStack)>;

class TscScript : public TComponent {
  PM_CLASS(TscScript, TComponent)
 public:
  // Yields the entries' objects in list order; entries added or removed meanwhile are seen by index.
  class TscScriptEnumerator {
   public:
    explicit TscScriptEnumerator(TscScript* AScript) : fScript(AScript) {}
    bool MoveNext() { return ++fIndex < fScript->Count(); }
    TObject* Current() const { return fScript->fItems[fIndex].Object; }

   private:
    TscScript* fScript;
    Integer fIndex = -1;
  };

  explicit TscScript(TComponent* AOwner = nullptr);
  ~TscScript() override;

  // --- The scope ---
  void Add(const String& Name, TObject* Item);
  void Remove(TObject* Item);
  void RemoveItems(TObject* Owner);
  void Clear();
  void ClearItems(TObject* Owner);
  void ClearRTTI();
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  TscScriptEnumerator GetEnumerator() { return TscScriptEnumerator(this); }
  TscCustomVariable* Items(Integer index) const;
  TscCustomVariable* Find(const String& Name) const;
  TscCustomVariable* FindLocal(const String& Name) const;
  // The most recent of the items named Name that satisfies Accept, here or up the chain
  // (Find sees only the most recent of equal names).
  TscCustomVariable* FindWhere(const String& Name, bool (*Accept)(const TscCustomVariable*)) const;
  // The class item registered for a platform class name, here (Local) or up the chain.
  TscCustomVariable* FindAliasClassLocal(const String& Name) const;
  TscCustomVariable* FindAliasClass(const String& Name) const;
  // Where the registration puts a class item for a platform class name.
  void RegisterAliasClass(const String& ClassName, TscCustomVariable* AClass);
  // The class item of that name (Find, when it is one).
  TscClassVariable* FindClass(const String& Name) const;
  TscEventClass FindEventClass(const String& ATypeName) const;
  // The least of the registration's attribute filter: what the settings extension hides is
  // refused (and its attributes freed); without the extension everything is accepted.
  bool AcceptAttributes(std::initializer_list<TScriptingAttribute*> AAtributes);
  // Item name -> type name of members registered with a type not registered yet.
  TStrings* UnRegisteredTypes() const { return fUnRegisteredTypes; }

  // --- Compiling ---
  // Source to items and statements under the grammar of SyntaxType ("Language '%s' not found"
  // raises); adds to what the script holds. With a stream, the IL is written to it indented.
  bool Compile();
  bool Compile(TStream* AILCode);
  // The IL only (no items, no statements), unindented.
  bool GetILCode(TStream* Stream);
  // Items and statements from a stored IL document.
  bool SetILCode(TStream* Stream);
  bool Run();
  // The value of an expression in the scope of the running program; a compile error gives
  // its text (EvaluteRiseError then True).
  Variant Evaluate(const String& Expression);
  // Assigns Value, given as program text, to the designator Expression and returns its new
  // value. A debugger's operation: it runs the caller's text, so only trusted text belongs here.
  Variant Modify(const String& Expression, const String& Value);
  // The temporary programs of Evaluate and Modify for a language ('' for one they do not know).
  static String EvaluateSource(const String& ASyntaxType, const String& Expression);
  static String ModifySource(const String& ASyntaxType, const String& Expression, const String& Value);

  // --- Running ---
  void Execute();
  void Terminate();
  Variant CallFunction(const String& Name, const Variant& Params, bool sGlobal);
  Variant CallFunction1(const String& Name, Variant& Params, bool sGlobal);
  Variant CallFunction2(TscProcVariable* Func, const Variant& Params);
  Variant Variables(const String& Name) const;
  void SetVariables(const String& Name, const Variant& Value);
  // --- Registration (the host's world made visible to scripts) ---
  using TAttributes = std::initializer_list<TScriptingAttribute*>;
  virtual TscClassVariable* AddClass(TClass AClass, const String& Ancestor, const String& Description = u"",
                                     bool ANewInstanceBeforeConstructor = true);
  virtual TscClassVariable* AddClass(TClass AClass, const String& Ancestor, TAttributes AAtributes,
                                     const String& Description = u"", bool ANewInstanceBeforeConstructor = true);
  virtual TscClassVariable* AddClass(TClass AClass, const String& ATypeName, const String& Ancestor,
                                     TAttributes AAtributes, const String& Description = u"",
                                     bool ANewInstanceBeforeConstructor = true);
  virtual void AddConst(const String& Name, const String& Typ, const Variant& Value, const String& Description = u"");
  virtual void AddConst(const String& Name, const String& Typ, const Variant& Value, TAttributes AAtributes,
                        const String& Description = u"");
  virtual void AddEnum(const String& Typ, const String& Names, const String& Description = u"");
  virtual void AddEnumSet(const String& Typ, const String& Names, const String& Description = u"");
  virtual void AddEnumSet(const String& Typ, const String& Names, TAttributes AAtributes,
                          const String& Description = u"");
  virtual void AddComponent(TComponent* Form, const String& Description = u"");
  virtual void AddForm(TComponent* Form, const String& Description = u"");
  virtual TscMethodHelper* AddMethod(const String& Syntax, TscCallMethodNewEvent CallEvent,
                                     const String& Category = u"", const String& Description = u"");
  virtual TscMethodHelper* AddMethod(const String& Syntax, TscCallMethodEvent CallEvent, const String& Category = u"",
                                     const String& Description = u"");
  virtual TscMethodHelper* AddMethod(const String& Syntax, TscCallMethodNewEvent CallEvent, TAttributes AAtributes,
                                     const String& Category = u"", const String& Description = u"");
  virtual TscMethodHelper* AddMethod(const String& Syntax, TscCallMethodEvent CallEvent, TAttributes AAtributes,
                                     const String& Category = u"", const String& Description = u"");
  virtual void AddObject(const String& Name, TObject* Obj, const String& Description = u"");
  virtual TscVariable* AddVariable(const String& Name, const String& Typ, const Variant& Value,
                                   const String& Description = u"");
  virtual void AddType(const String& TypeName, TscVarType ParentType, const String& Description = u"");
  virtual void AddType(const String& TypeName, const String& ASubTypeName, TscVarType ParentType,
                       const String& Description = u"");
  // An enumeration from its type information, with a caption per value for the description.
  void AddEnumType(const TTypeInfo* TypeInfo, const String& Description, std::initializer_list<String> ANames);
  void AddEnumSetEx(const String& Typ, const String& EnumName, const String& Description = u"");
  void AddEventClass(TscEventClass AEventClass);
  void ConnectDelphiToScriptigClass(TClass AClass, TscClassVariable* AClassVariable);
  // Settles the items registered with a type registered later; ETypeRegistrationError lists the rest.
  void CheckUnRegisteredTypes();
  void SetCreateExceptionBeforeNextStatementExecute(const String& AMessage);
  bool ExceptionPending() const { return fCreateExceptionBeforeNextStatementExecute; }
  // Whether a script up the chain follows the lines run or the call stack.
  bool LinesFollowed() const {
    for (const TscScript* s = this; s; s = s->FParent)
      if (s->OnRunLine || s->OnCallStackChange) return true;
    return false;
  }
  void RaisePendingException();
  void AddCodeLine(const String& UnitName, const String& APos);
  bool IsExecutableLine(Integer LineN, const String& UnitName) const;
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) { fAppContext = AAppContext; }
  virtual IPtr<IPmApplicationContext> GetAppContext() const;
  // None without a context or when the context has none (then nothing is hidden).
  virtual IPtr<IPmPellamScriptingACe> GetScriptingACe();
  void SaveLocals(TscProcVariable* AProc, TPmTempVariables* AList);
  void RestoreLocals(TscProcVariable* AProc, TPmTempVariables* AList);
  void ClearLocalARCVariables();
  // No variable or parameter of the scope holds more than a plain value (nor is of an array
  // type): clearing its counted values after a call would change nothing.
  bool ValuesArePlain() {
    const std::vector<TscCustomVariable*>& items = ValueItems();
    for (TscCustomVariable* v : items)
      if (v->Typ() == svtArray || !ScIsPlainScalar(v->PValue()->VarType())) return false;
    return true;
  }
  // The scope's variables and parameters in scope order (what a call from inside the routine
  // saves and a finished call clears), worked out again after an item came or went.
  const std::vector<TscCustomVariable*>& ValueItems() {
    if (!fValueItemsKnown) [[unlikely]]
      FindValueItems();
    return fValueItems;
  }

  // --- Hooks, fired on the first script up the chain that has a handler ---
  void DoRunLine(const String& UnitName, const String& SourcePos);
  void DoError(const String& UnitName, const String& SourcePos, const String& ErrorMessage);
  void CallStackAdd(const String& Text, const String& Pos);
  // Whether a script up the chain follows the call stack (else adding to it does nothing).
  bool CallStackFollowed() const {
    for (const TscScript* s = this; s; s = s->FParent)
      if (s->OnCallStackChange) return true;
    return false;
  }
  void CallStackDelete();
  void CallStackSetPos(const String& Pos);
  String GetCallStackText() const;

  // --- Properties ---
  TObject* AddedBy() const { return FAddedBy; }
  void SetAddedBy(TObject* v) { FAddedBy = v; }
  TStrings* Lines() const { return FLines; }
  void SetLines(TStrings* v) { FLines->Assign(v); }
  TStrings* Macros() const { return FMacros; }
  TStrings* IncludePath() const { return FIncludePath; }
  const String& SyntaxType() const { return FSyntaxType; }
  void SetSyntaxType(const String& v) { FSyntaxType = v; }
  const String& ScriptID() const { return fScriptID; }
  void SetScriptID(const String& v) { fScriptID = v; }
  const String& ErrorMsg() const { return FErrorMsg; }
  const String& ErrorPos() const { return FErrorPos; }
  const String& ErrorUnit() const { return FErrorUnit; }
  // Written by the compiler.
  void SetErrorMsg(const String& v) { FErrorMsg = v; }
  void SetErrorPos(const String& v) { FErrorPos = v; }
  void SetErrorUnit(const String& v) { FErrorUnit = v; }
  bool ExtendedCharset() const { return FExtendedCharset; }
  void SetExtendedCharset(bool v) { FExtendedCharset = v; }
  bool UseClassLateBinding() const { return FUseClassLateBinding; }
  void SetUseClassLateBinding(bool v) { FUseClassLateBinding = v; }
  bool IsRunning() const { return FIsRunning; }
  void SetIsRunning(bool v) { FIsRunning = v; }
  bool MainProg() const { return FMainProg; }
  TscScript* Parent() const { return FParent; }
  void SetParent(TscScript* v) { FParent = v; }
  TscScript* ProgRunning() const { return FProgRunning; }
  void SetProgRunning(TscScript* v) { FProgRunning = v; }
  TscStatement* Statement() const { return FStatement; }
  bool EvaluteRiseError() const { return FEvaluteRiseError; }
  TStrings* CallStack() const { return FCallStack; }

  // The scope flags: a host may terminate from another thread.
  bool BreakCalled() const { return FBreakCalled.load(std::memory_order_relaxed); }
  void SetBreakCalled(bool v) { FBreakCalled.store(v, std::memory_order_relaxed); }
  bool ContinueCalled() const { return FContinueCalled.load(std::memory_order_relaxed); }
  void SetContinueCalled(bool v) { FContinueCalled.store(v, std::memory_order_relaxed); }
  bool ExitCalled() const { return FExitCalled.load(std::memory_order_relaxed); }
  void SetExitCalled(bool v) { FExitCalled.store(v, std::memory_order_relaxed); }
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
  void SetTerminated(bool v) { FTerminated.store(v, std::memory_order_relaxed); }

  TscGetUnitEvent OnGetILUnit, OnGetUnit;
  TscRunLineEvent OnRunLine;
  TscGetVariableValueEvent OnGetVarValue;
  TscErrorEvent OnError;
  TscCallStackEvent OnCallStackChange;

 private:
  struct TEntry {
    String Key;  // upper case
    TObject* Object;
    TscCustomVariable* Var;  // Object as an item, nullptr for another object
  };
  Integer FindIndex(const String& Name) const;
  Integer IndexOfObject(TObject* Item) const;
  void DeleteEntry(Integer index);
  void RemoveFromAliases(TObject* Item);
  const TscScript* ParentScript() const { return FParent; }
  TscScript* CallStackOwner();
  template <class F>
  bool FirstUp(F&& f);
  Variant CallRoutine(TscProcVariable* Func, const Variant* Params, Variant* WriteBack);
  void FindValueItems();
  std::vector<TscCustomVariable*> fValueItems;
  bool fValueItemsKnown = false;

  TObject* FAddedBy = nullptr;
  std::atomic<bool> FBreakCalled{false}, FContinueCalled{false}, FExitCalled{false}, FTerminated{false};
  String FErrorMsg, FErrorPos, FErrorUnit;
  bool FExtendedCharset = false;
  std::vector<TEntry> fItems;  // sorted by key; a new entry goes before its equals
  bool FIsRunning = false;
  TStringList* FLines;
  TStringList* FMacros;
  bool FMainProg = false;
  TscScript* FParent = nullptr;
  TscScript* FProgRunning = nullptr;
  TscStatement* FStatement;
  String FSyntaxType = u"PascalScript";
  std::map<String, std::vector<Integer>> FUnitLines;  // unit -> executable lines
  TStringList* FIncludePath;
  bool FUseClassLateBinding = false;
  bool FEvaluteRiseError = false;
  String fScriptID;
  TStringList* FCallStack;
  bool fCreateExceptionBeforeNextStatementExecute = false;
  String fCreateExceptionBeforeNextStatementExecuteMessage;
  IPtr<IPmApplicationContext> fAppContext;
  IPtr<IPmPellamScriptingACe> fScriptingACe;
  std::vector<std::pair<String, TscCustomVariable*>> fRegisteredClasses;  // upper-case class name
  std::vector<TscEventClass> fEventClasses;
  std::vector<TscClassVariable*> fUnregisteredClasses;  // placeholders of refused classes (owned)
  TscVarType TypeOf(const String& Typ) const;
  TscClassVariable* Placeholder();
  template <class E>
  TscMethodHelper* AddMethodOf(const String& Syntax, E CallEvent, TAttributes AAtributes, const String& Category,
                               const String& Description);
  template <class V>
  void AddEnumOf(const String& Typ, const String& Names, TAttributes AAtributes, const String& Description,
                 const Char* DuplicateType, const Char* DuplicateName);
  TStringList* fUnRegisteredTypes;
};

// The script object's published properties (Lines, SyntaxType, ScriptID and the events).
void InitializeScScript();
void FinalizeScScript();

