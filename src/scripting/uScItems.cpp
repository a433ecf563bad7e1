/*
 * Implements the items a running script works on: variables, parameters, routines and the helper
 * that reaches array elements, read and written through GetValue and SetValue. Every such item is
 * also an owning list, whose children are its parameters. A routine has its own TscScript as
 * scope; a call runs that scope's statement and returns what is left in its Result variable.
 * Parameters added with AddParam stand in both the routine's list and its scope, so teardown takes
 * them out of the scope before freeing it. The table of value handles is shared by the whole
 * process and guarded by a lock.
 */
#include "scripting/uScItems.h"

#include <mutex>
#include <unordered_map>

#include "appservices/uPmLogKinds.h"
#include "scripting/uARCData.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScScript.h"
#include "scripting/uScStatements.h"
#include "scripting/uScTypes.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"

PM_CLASS_IMPL(TscItemList)
PM_CLASS_IMPL(TscCustomVariable)
PM_CLASS_IMPL(TscVariable)
PM_CLASS_IMPL(TscStringVariable)
PM_CLASS_IMPL(TscParamItem)
PM_CLASS_IMPL(TscProcVariable)
PM_CLASS_IMPL(TscPointerVariable)
PM_CLASS_IMPL(TscCustomHelper)
PM_CLASS_IMPL(TscArrayHelper)

namespace {

// Value handles: scripts see numbers, never addresses; a number resolves only while its
// item lives. Items of scripts on several threads may hand out handles at once.
struct THandles {
  std::mutex Lock;
  std::unordered_map<Int64, TscCustomVariable*> Items;
  // Numbers only go up and are not reused, so a handle of a dead item cannot resolve to a later
  // one. Starting above zero leaves 0 free to mean "no handle".
  Int64 Next = 0x1000;
};
THandles& Handles() {
  static THandles* h = new THandles;  // items may outlive static destruction order
  return *h;
}

void DropHandle(Int64 handle) {
  THandles& h = Handles();
  std::lock_guard g(h.Lock);
  h.Items.erase(handle);
}


}  // namespace

// The number is given out on the first request and kept in the item, so later requests return the
// same one: the first item asked gets 4096, the next 4097.
Int64 ValueHandleOf(TscCustomVariable* AItem) {
  if (AItem->fHandle) return AItem->fHandle;
  THandles& h = Handles();
  std::lock_guard g(h.Lock);
  AItem->fHandle = h.Next++;
  h.Items[AItem->fHandle] = AItem;
  return AItem->fHandle;
}

// The lock covers the lookup alone; the item must outlive the caller's use of the returned
// pointer.
TscCustomVariable* ResolveValuePointer(Int64 AHandle) {
  THandles& h = Handles();
  std::lock_guard g(h.Lock);
  auto it = h.Items.find(AHandle);
  if (it == h.Items.end()) throw Exception(Format(u"Invalid value pointer %d", {AHandle}));
  return it->second;
}

// --- TscItemList ---

TscItemList::~TscItemList() { TscItemList::Clear(); }

// Frees the children while the object is still whole, before any destructor has run; the Clear in
// the destructor then finds an empty list.
void TscItemList::BeforeDestruction() {
  Clear();
  TObject::BeforeDestruction();
}

void TscItemList::Clear() {
  // Each child leaves the list before it is freed, so code run by its destructor finds no dangling
  // pointer here.
  while (!FItems.empty()) {
    TObject* first = FItems.front();
    FItems.erase(FItems.begin());
    FreeObj(first);
  }
}

// Takes ownership, since Clear frees the item. Duplicates are not checked, so an item must be
// added once only.
void TscItemList::Add(TObject* Item) { FItems.push_back(Item); }

// Takes out the first match without freeing it, which hands ownership back to the caller; an item
// not in the list is ignored.
void TscItemList::Remove(TObject* Item) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (*it == Item) {
      FItems.erase(it);
      return;
    }
}

TObject* TscItemList::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FItems[Index];
}

// --- TscCustomVariable ---

TscCustomVariable::TscCustomVariable(const String& AName, TscVarType ATyp, const String& ATypeName)
    : FName(AName), FTyp(ATyp), FTypeName(ATypeName), FUppercaseName(AnsiUpperCase(AName)),
      fAttributeList(New<TScriptingAttributeList>()) {
  FValue = Variant::Null();
}

TscCustomVariable::~TscCustomVariable() {
  // Without this the table would keep a pointer to freed memory. Items never asked for a handle
  // skip the lock.
  if (fHandle) DropHandle(fHandle);
  FreeObj(fAttributeList);
}

Variant TscCustomVariable::GetValuePointer() { return ValueHandleOf(this); }

// Caches the results of the casts as one bit mask; a class gets the bits of its bases too. Call it
// only on a fully constructed item: within a base constructor the casts see the base type, and an
// incomplete mask would be stored.
uint16_t TscCustomVariable::ComputeItemKind() const {
  uint16_t k = ikKnown;
  if (dynamic_cast<const TscVariable*>(this)) k |= ikVariable;
  if (dynamic_cast<const TscParamItem*>(this)) k |= ikParam;
  if (dynamic_cast<const TscProcVariable*>(this)) k |= ikProc;
  if (dynamic_cast<const TscCustomHelper*>(this)) k |= ikHelper;
  if (dynamic_cast<const TscArrayHelper*>(this)) k |= ikArrayHelper;
  if (dynamic_cast<const TscClassVariable*>(this)) k |= ikClass;
  if (dynamic_cast<const TscMethodHelper*>(this)) k |= ikMethodHelper;
  if (dynamic_cast<const TscDesignator*>(this)) k |= ikDesignator;
  // Exact class comparison, unlike the casts above: a class derived from TscVariable gets
  // ikVariable but not ikPlainVariable.
  if (ClassType() == TscVariable::StaticClass()) k |= ikPlainVariable;
  if (ClassType() == TscParamItem::StaticClass()) k |= ikPlainParam;
  // Relaxed order is enough: an item's class does not change, so threads computing this at once
  // store the same mask.
  fItemKind.store(k, std::memory_order_relaxed);
  return k;
}

// A store to a read-only item is dropped silently, without an error.
void TscCustomVariable::SetValue(const Variant& Value) {
  if (!FIsReadOnly) FValue = Value;
}

Variant TscCustomVariable::GetValue() { return FValue; }

// Returns nullptr for a child that is not a TscParamItem; an index out of range raises in GetItem.
TscParamItem* TscCustomVariable::GetParam(Integer Index) const {
  return dynamic_cast<TscParamItem*>(TscItemList::GetItem(Index));
}

Integer TscCustomVariable::GetNumberOfRequiredParams() const {
  Integer n = 0;
  for (TObject* item : FItems)
    if (auto* p = dynamic_cast<TscParamItem*>(item); p && !p->IsOptional()) ++n;
  return n;
}

TScriptingAttribute* TscCustomVariable::GetAttribute(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= AttributeCount()) throw EArgumentOutOfRangeException();
  return fAttributeList->Items(AIndex);
}

void TscCustomVariable::AddAttributes(std::initializer_list<TScriptingAttribute*> AAtributes) {
  for (TScriptingAttribute* a : AAtributes) fAttributeList->Add(a);
}

// For the simple kinds the stored type name is ignored; only classes and enums report it, and an
// array does not name its element type.
String TscCustomVariable::GetFullTypeName() const {
  switch (FTyp) {
    case svtInt: return u"Integer";
    case svtBool: return u"Boolean";
    case svtFloat: return u"Extended";
    case svtChar: return u"Char";
    case svtString: return u"String";
    case svtClass:
    case svtEnum: return FTypeName;
    case svtArray: return u"Array";
    case svtInt64: return u"Int64";
    default: return u"Variant";
  }
}

String TscCustomVariable::GetAliasName(TscScript* AScript) {
  if (FTyp != svtClass || !AScript) return FTypeName;
  // Looks at the object actually held, not the declared class. Reading the value has its usual
  // effects: for a routine it means a call.
  TObject* obj = ObjectOfValue(GetValue());
  if (!obj) return FTypeName;
  TscCustomVariable* cls = AScript->FindAliasClass(obj->ClassName());
  return cls ? cls->TypeName() : FTypeName;
}

// --- TscVariable ---

Variant TscVariable::GetValue() {
  // The host's hook may replace the value for this read without storing it. Null from the hook
  // means "not handled", so the stored value is returned.
  if (!OnGetVarValue) return FValue;
  Variant v = OnGetVarValue(FName, FTyp, FValue);
  return v.IsNull() ? FValue : v;
}

void TscVariable::SetValue(const Variant& Value) {
  if (!FIsReadOnly) StoreTyped(FTyp, FValue, Value);
}

void StoreTyped(TscVarType ATyp, Variant& ASlot, const Variant& Value) {
  const TVarType t = Value.VarType();
  // The common cases store the value as it is, without a temporary.
  if (ScStoresAsIs(ATyp, t)) {
    ASlot = Value;
    return;
  }
  Variant converted;  // the old value stays when the conversion fails
  switch (ATyp) {
    case svtInt:
      // A 64-bit value stays whole in an Integer variable: 5000000000 would not fit the 32 bits of
      // AsInteger. ARC data keeps its wrapper instead of being turned into a number.
      if (TARCData::IsARC(Value) || Value.VarType() == varInt64) converted = Value;
      else converted = Value.AsInteger();
      break;
    case svtBool: converted = Value.AsBoolean(); break;
    case svtFloat: converted = Value.AsDouble(); break;
    case svtString: converted = Value.AsString(); break;
    case svtInt64:
      converted = TARCData::IsARC(Value) ? Value : Variant(static_cast<long long>(Value.AsInt64()));
      break;
    default: converted = Value; break;
  }
  ASlot = std::move(converted);
}

// --- TscParamItem ---

void TscParamItem::SetValue(const Variant& Value) {
  if (FIsReadOnly) return;
  if (FTyped && !Value.IsNull())  // Null stays: "no value" reaches the routine as such
    StoreTyped(FTyp, FValue, Value);
  else
    FValue = Value;
}

// --- TscStringVariable ---

Variant TscStringVariable::GetValue() {
  // The text lives in FStr rather than FValue, and the hook receives it as the current value.
  if (!OnGetVarValue) return FStr;
  Variant v = OnGetVarValue(FName, FTyp, FStr);
  return v.IsNull() ? Variant(FStr) : v;
}

void TscStringVariable::SetValue(const Variant& Value) { FStr = VarToStr(Value); }

Variant TscStringVariable::GetValuePointer() {
  // Empty text gives 0, the script's nil pointer, which ValueHandleOf never hands out.
  return FStr.empty() ? Variant(static_cast<long long>(0)) : Variant(static_cast<long long>(ValueHandleOf(this)));
}

// --- TscProcVariable ---

TscProcVariable::TscProcVariable(const String& AName, TscVarType ATyp, const String& ATypeName, TscScript* AParent,
                                 bool AIsFunc)
    : TscCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc), FProgram(New<TscScript>(nullptr)) {
  FIsReadOnly = true;
  FProgram->SetParent(AParent);
  if (AParent) FProgram->SetUseClassLateBinding(AParent->UseClassLateBinding());
  // A procedure gets no Result variable, hence the checks of FIsFunc or FRefItem before the result
  // is used.
  if (!AIsFunc) return;
  TscVariable* result;
  if (ATyp == svtArray) {
    // For an array function ATypeName names the array type, and that item's TypeName is the
    // element type. An unknown array type leaves the element name empty.
    TscCustomVariable* arrayType = FProgram->Find(ATypeName);
    const String elemTypeName = arrayType ? arrayType->TypeName() : String();
    result = New<TscVariable>(u"Result", svtArray, elemTypeName);
    result->SetRefItem(New<TscArrayHelper>(u"", 1, VarTypeOfTypeName(elemTypeName, FProgram), elemTypeName));
    result->SetValue(NewResultArray());
  } else {
    result = New<TscVariable>(u"Result", ATyp, ATypeName);
  }
  // The scope holds Result from here on; FRefItem only points at it and must be cleared when the
  // scope goes.
  FProgram->Add(u"Result", result);
  FRefItem = result;
}

TscProcVariable::~TscProcVariable() { ReleaseProgram(); }

void TscProcVariable::BeforeDestruction() {
  // Must come before the inherited step, which frees the parameters while the scope would still
  // list them.
  ReleaseProgram();
  TscCustomVariable::BeforeDestruction();
}

// Runs from both BeforeDestruction and the destructor; the second run finds FProgram null and
// returns.
void TscProcVariable::ReleaseProgram() {
  if (!FProgram) return;
  if (FRefItem && dynamic_cast<TscArrayHelper*>(FRefItem->RefItem())) {
    TscCustomVariable* helper = FRefItem->RefItem();
    // Result must let go of the helper first, or it would point at freed memory while the scope is
    // torn down.
    FRefItem->SetRefItem(nullptr);
    FreeObj(helper);
  }
  // The parameters belong to this item's own list. Left in the scope, they would be freed with it
  // and again by Clear.
  for (TObject* param : FItems) FProgram->Remove(param);
  FreeAndNil(FProgram);
  FRefItem = nullptr;
}

void TscProcVariable::AddParam(TscParamItem* AParam) {
  NoteParam(AParam);
  TscItemList::Add(AParam);
  FProgram->Add(AParam->Name(), AParam);
}

// Unlike AddParam, this does not put the item into the scope, so the body cannot find it there by
// name; the flag makes ValuesArePlain answer no.
void TscProcVariable::Add(TObject* Item) {
  NoteParam(Item);
  FParamsOutsideScope = true;
  TscItemList::Add(Item);
}

// A child that is not a TscParamItem also counts as a possible var parameter.
void TscProcVariable::NoteParam(TObject* Item) {
  // Stays set once set: a stale "yes" only costs the look for var parameters.
  if (auto* p = dynamic_cast<TscParamItem*>(Item); !p || p->IsVarParam()) FHasVarParams = true;
}

// Parameters outside the scope would escape the scope's own check, so they settle the answer at
// once.
bool TscProcVariable::ValuesArePlain() {
  if (FParamsOutsideScope) return false;
  if (FRefItem && (FRefItem->Typ() == svtArray || !ScIsPlainScalar(FRefItem->PValue()->VarType()))) return false;
  return FProgram->ValuesArePlain();
}

Variant TscProcVariable::GetValue() { return Call(GetScriptingContext()); }

Variant TscProcVariable::Call(TScriptingContext* AContext) {
  // Saved rather than simply cleared at the end: when a routine calls itself, the inner call puts
  // back true, and only the outermost one puts back false.
  const bool wasExecuting = FExecuting;
  FExecuting = true;
  TscScript* main = nullptr;
  TscScript* savedRunning = nullptr;
  auto restore = [&] {
    if (main) main->SetProgRunning(savedRunning);
    FExecuting = wasExecuting;
  };
  // Asked once: the entry added is the one taken off.
  const bool followed = FProgram->CallStackFollowed();
  auto unlist = [&] {
    if (followed) FProgram->CallStackDelete();
  };
  auto leave = [&] {
    FProgram->SetExitCalled(false);
    FProgram->SetTerminated(false);
    FProgram->SetIsRunning(false);
  };
  // Each clean-up runs on every way out (WithCleanup costs nothing while nothing is raised).
  Variant result;
  auto run = [&] {
    // The Result variable outlives the call, so it is reset each time; otherwise a body that
    // assigns nothing would return the previous call's value.
    if (FIsFunc) {
      if (FRefItem->Typ() == svtArray) FRefItem->SetValue(NewResultArray());
      else ScAssign(FRefItem, Variant());
    }
    // Climbs from the routine's scope through its parents to the main program. If there is none,
    // main stays null and restore leaves ProgRunning alone.
    for (TscScript* s = FProgram; s; s = s->Parent())
      if (s->MainProg()) {
        main = s;
        break;
      }
    if (main) {
      // When A calls B, the end of B makes A's scope the running one again.
      savedRunning = main->ProgRunning();
      main->SetProgRunning(FProgram);
    }
    FProgram->SetExitCalled(false);
    FProgram->SetTerminated(false);
    FProgram->SetIsRunning(true);
    auto body = [&] {
      // The entry is added before the frame is pushed. If the push raises at its limit, unlist
      // still removes the entry, while PopFrame is not run because its WithCleanup has not been
      // entered.
      if (followed) FProgram->CallStackAdd(FName + u" " + FSourceUnit, FSourcePos);
      AContext->PushFrameOf(FSourceUnit, FName);  // past the limit it raises and pushes nothing
      // the scope's block, a plain one
      WithCleanup([&] { FProgram->Statement()->RunStatements(); }, [AContext] { AContext->PopFrame(); });
    };
    // The way out runs inside out: the frame is popped, the call stack entry removed, the scope's
    // flags reset. The result is read after that, and restore comes last.
    WithCleanup([&] { WithCleanup(body, unlist); }, leave);
    if (FIsFunc) {
      if (const Variant* stored = ScStoredValue(FRefItem)) ScCopy(result, *stored);
      else result = FRefItem->GetValue();
    } else {
      ScPutPlain(result, varNull, 0);
    }
  };
  WithCleanup(run, restore);
  return result;
}

String TscProcVariable::GetCallstackInfo(const String& ASourcePos) const {
  return Format(u"%0:s (%1:s)", {FName, ASourcePos});
}

void TscProcVariable::ClearARCVariables(const String& ASourcePos) {
  LogClearingLine(ASourcePos);
  FProgram->ClearLocalARCVariables();
}

void TscProcVariable::LogClearingLine(const String& ASourcePos) {
  if (TPmCustomLog* log = ARCScriptingLog(); log && log->Active())  // no text closure per call for an idle log
    CFxLog::Log(log, llDebug, [&] {
      return Format(u"clear procedure %0:s.%1:s (%2:s, called from %3:s)", {FSourceUnit, FName, FSourcePos, ASourcePos});
    });
}

// For callers that must not let an exception out: a failure to log is swallowed.
void TscProcVariable::LogClearing(const String& ASourcePos) noexcept {
  try {
    LogClearingLine(ASourcePos);
  } catch (...) {
  }
}

// --- TscCustomHelper ---

TscCustomHelper::~TscCustomHelper() {
  // An automation interface held as the parent goes without a failing release taking us down.
  if (FParentValue.VarType() == varDispatch) {
    try {
      // Released here, inside the try. Left to the member's own destruction, an exception would
      // leave a destructor and end the process.
      FParentValue = Variant::Null();
    } catch (...) {
    }
  }
}

String TscCustomHelper::GetCallstackInfo(const String& ASourcePos) const {
  // With parent "List", name "Add" and position "5:3" the text is "List.Add (5:3)"; without a
  // parent the type name stands in front.
  return Format(u"%0:s.%1:s (%2:s)", {FParentRef ? FParentRef->Name() : FTypeName, FName, ASourcePos});
}

// --- TscArrayHelper ---

namespace {

bool ScIsIntegerVarType(TVarType AType) {
  switch (AType) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varUInt64: return true;
    default: return false;
  }
}

// An element stores what it is given, except that an integer given to an element of any float
// type becomes a double, as a typed float variable keeps it, so that arithmetic on the element
// stays float arithmetic (an integer kept there would overflow).
Variant ScArrayElementValue(TscVarType AKind, const Variant& AValue) {
  // An integer 3 given to a float element is kept as 3.0. Other values, Booleans included, pass
  // unchanged.
  if (AKind != svtFloat || !ScIsIntegerVarType(AValue.VarType())) return AValue;
  return Variant(AValue.AsDouble());
}

}  // namespace

TscArrayHelper::TscArrayHelper(const String& AName, Integer ADimCount, TscVarType AElemType,
                               const String& AElemTypeName)
    : TscCustomHelper(AName, AElemType, AElemTypeName), fDimCount(ADimCount), fElemType(AElemType) {
  // A negative count means the dimensions are not known yet: three index parameters are made, the
  // most that GetValue and SetValue use.
  const Integer count = ADimCount < 0 ? 3 : ADimCount;
  for (Integer i = 0; i < count; ++i)
    Add(New<TscParamItem>(u"", svtInt64, u"Int64", ADimCount < 0 && i > 0, false));
}

Variant TscArrayHelper::GetValue() {
  if (!FParentRef) return Variant::Null();
  const Variant& a = *FParentRef->PValue();
  // The array itself decides how many indexes are used, not fDimCount. A helper with one index
  // over a two-dimensional array therefore raises an index error in GetParam(1). Anything but an
  // array of one to three dimensions reads as Null.
  const Integer dims = a.IsArray() ? a.ArrayDimCount() : 0;
  auto at = [&](Integer k) { return GetParam(k)->GetValue().AsInteger(); };
  switch (dims) {
    case 1: return a.GetElement({at(0)});
    case 2: return a.GetElement({at(0), at(1)});
    case 3: return a.GetElement({at(0), at(1), at(2)});
    default: return Variant::Null();
  }
}

void TscArrayHelper::SetValue(const Variant& Value) {
  if (!FParentRef) return;
  // A reference to the parent's own slot, so PutElement changes that array and not a copy.
  Variant& a = *FParentRef->PValue();
  const Integer dims = a.IsArray() ? a.ArrayDimCount() : 0;
  auto at = [&](Integer k) { return GetParam(k)->GetValue().AsInteger(); };
  const Variant element = ScArrayElementValue(fElemType, Value);
  switch (dims) {
    case 1: a.PutElement({at(0)}, element); break;
    case 2: a.PutElement({at(0), at(1)}, element); break;
    case 3: a.PutElement({at(0), at(1), at(2)}, element); break;
    default: break;
  }
}

// --- TscPointerVariable ---

Variant TscPointerVariable::GetValue() {
  if (!fProg) return Variant::Null();
  // FValue holds the target's name, looked up again at each read, so the handle is that of the
  // item now found under the name.
  TscCustomVariable* item = fProg->Find(VarToStr(FValue));
  return item ? item->GetValuePointer() : Variant::Null();
}

// --- Helpers ---

TObject* ObjectOfValue(const Variant& AValue) {
  // ARC data carries its instance and is tested first; what remains after Null and Empty is taken
  // as a number that ScriptObjects resolves.
  if (TARCData::IsARC(AValue)) return TARCData::Instance(AValue);
  if (AValue.IsNull() || AValue.IsEmpty()) return nullptr;
  return ScriptObjects::Resolve(AValue.AsInt64());
}

// One bound makes one dimension, matching the helper the TscProcVariable constructor gives to
// Result.
Variant NewResultArray() { return Variant::CreateArray({TVarArrayBound{0, 1}}, varVariant); }
