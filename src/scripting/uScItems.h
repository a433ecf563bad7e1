// The interpreter's items: everything a compiled script names (variables, constants,
// parameters, script routines, registered types and members, and the statement and
// expression nodes) is an item, and every item is a list of its parameter items.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "scripting/uScAttributes.h"
#include "sys/system/Method.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Variant.h"

class TscScript;
class TscParamItem;
class TScriptingContext;

// The value kinds; the ordinals are fixed.
enum TscVarType : uint8_t {
  svtInt, svtBool, svtFloat, svtChar, svtString, svtClass, svtArray, svtVariant, svtEnum, svtConstructor,
  svtInt64, svtUnknown
};

using TscGetVariableValueEvent = TMethodPtr<Variant(const String& VarName, TscVarType VarTyp, const Variant& OldValue)>;

// Owns its items and frees them first to last.
class TscItemList : public TObject {
  PM_CLASS(TscItemList, TObject)
 public:
  TscItemList() = default;
  ~TscItemList() override;
  TscItemList(const TscItemList&) = delete;
  TscItemList& operator=(const TscItemList&) = delete;
  void BeforeDestruction() override;
  virtual void Clear();
  Integer Count() const { return static_cast<Integer>(FItems.size()); }
  virtual void Add(TObject* Item);
  // Takes the first occurrence out without freeing it.
  void Remove(TObject* Item);
  TObject* GetItem(Integer Index) const;
  // Without the index check, for loops that keep within Count().
  TObject* At(Integer Index) const { return FItems[static_cast<size_t>(Index)]; }

 protected:
  std::vector<TObject*> FItems;
};

class TscCustomVariable : public TscItemList {
  PM_CLASS(TscCustomVariable, TscItemList)
 public:
  TscCustomVariable(const String& AName, TscVarType ATyp, const String& ATypeName);
  ~TscCustomVariable() override;

  virtual String GetCallstackInfo(const String& ASourcePos) const { return u""; }
  // A handle that addresses the value (see ResolveValuePointer), never a machine address.
  virtual Variant GetValuePointer();
  virtual void SetValue(const Variant& Value);
  virtual Variant GetValue();
  virtual void ClearARCVariables(const String& ASourcePos) {}

  Variant Value() { return GetValue(); }
  void SetValueProp(const Variant& v) { SetValue(v); }
  Variant ValuePointer() { return GetValuePointer(); }
  TscParamItem* GetParam(Integer Index) const;
  Integer GetNumberOfRequiredParams() const;
  TScriptingAttribute* GetAttribute(Integer AIndex) const;
  Integer AttributeCount() const { return fAttributeList->Count(); }
  // The item takes the attributes over.
  void AddAttributes(std::initializer_list<TScriptingAttribute*> AAtributes);
  String GetFullTypeName() const;
  String GetAliasName(TscScript* AScript);

  TObject* AddedBy() const { return FAddedBy; }
  void SetAddedBy(TObject* v) { FAddedBy = v; }
  bool IsMacro() const { return FIsMacro; }
  void SetIsMacro(bool v) { FIsMacro = v; }
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool v) { FIsReadOnly = v; }
  const String& Name() const { return FName; }
  const String& UppercaseName() const { return FUppercaseName; }
  bool NeedResult() const { return FNeedResult; }
  void SetNeedResult(bool v) { FNeedResult = v; }
  Variant* PValue() { return &FValue; }
  TscCustomVariable* RefItem() const { return FRefItem; }
  void SetRefItem(TscCustomVariable* v) { FRefItem = v; }
  const String& SourcePos() const { return FSourcePos; }
  void SetSourcePos(const String& v) { FSourcePos = v; }
  const String& SourceUnit() const { return FSourceUnit; }
  void SetSourceUnit(const String& v) { FSourceUnit = v; }
  TscVarType Typ() const { return FTyp; }
  void SetTyp(TscVarType v) { FTyp = v; }
  const String& TypeName() const { return FTypeName; }
  void SetTypeName(const String& v) { FTypeName = v; }
  const Variant& InitValue() const { return fInitValue; }
  void SetInitValue(const Variant& v) { fInitValue = v; }
  const String& Description() const { return fDescription; }
  void SetDescription(const String& v) { fDescription = v; }
  TscGetVariableValueEvent OnGetVarValue;

  // What kind of item this is, worked out once: the run-time paths ask it on every call,
  // where a cast through the class tree would cost more than the work itself.
  enum : uint16_t {
    ikKnown = 1, ikVariable = 2, ikParam = 4, ikProc = 8, ikHelper = 16, ikArrayHelper = 32, ikClass = 64,
    ikMethodHelper = 128, ikDesignator = 256,
    // Of exactly that class: reads and writes need no virtual call (see ScStoredValue, ScAssign).
    ikPlainVariable = 512, ikPlainParam = 1024
  };
  [[gnu::always_inline]] uint16_t ItemKind() const {
    const uint16_t k = fItemKind.load(std::memory_order_relaxed);
    return k ? k : ComputeItemKind();
  }
  bool IsKind(uint16_t AKind) const { return (ItemKind() & AKind) != 0; }

 protected:
  TObject* FAddedBy = nullptr;
  bool FIsMacro = false;
  bool FIsReadOnly = false;
  String FName;
  bool FNeedResult = true;
  TscCustomVariable* FRefItem = nullptr;
  String FSourcePos;
  String FSourceUnit;
  TscVarType FTyp;
  String FTypeName;
  String FUppercaseName;
  Variant FValue;
  Variant fInitValue;
  String fDescription;
  TScriptingAttributeList* fAttributeList;

 private:
  friend Int64 ValueHandleOf(TscCustomVariable* AItem);
  uint16_t ComputeItemKind() const;
  Int64 fHandle = 0;  // the value handle given out, 0 when none
  mutable std::atomic<uint16_t> fItemKind{0};
};

// The handle of an item's value, made on first use and dropped with the item.
Int64 ValueHandleOf(TscCustomVariable* AItem);
// The item a value handle stands for; raises a script error for an integer that is no live
// handle (so that no script value reaches memory it should not).
TscCustomVariable* ResolveValuePointer(Int64 AHandle);

// Stores Value into ASlot converted to the kind (Integer, Boolean, Double, String, Int64; others
// as they are); a failing conversion raises and leaves the slot.
void StoreTyped(TscVarType ATyp, Variant& ASlot, const Variant& Value);

// A declared variable or constant: writes convert to its kind.
class TscVariable : public TscCustomVariable {
  PM_CLASS(TscVariable, TscCustomVariable)
 public:
  using TscCustomVariable::TscCustomVariable;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
};

class TscStringVariable : public TscVariable {
  PM_CLASS(TscStringVariable, TscVariable)
 public:
  using TscVariable::TscVariable;
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  Variant GetValuePointer() override;  // 0 for the empty text
  const String& Str() const { return FStr; }
  // s += text in place (what reading, joining and writing back would give, without the copies).
  void Append(const String& AText) { FStr += AText; }

 private:
  String FStr;
};

class TscParamItem : public TscCustomVariable {
  PM_CLASS(TscParamItem, TscCustomVariable)
 public:
  TscParamItem(const String& AName, TscVarType ATyp, const String& ATypeName, bool AIsOptional, bool AIsVarParam)
      : TscCustomVariable(AName, ATyp, ATypeName), FIsOptional(AIsOptional), FIsVarParam(AIsVarParam) {
    FDefValue = Variant::Null();
  }
  const Variant& DefValue() const { return FDefValue; }
  void SetDefValue(const Variant& v) { FDefValue = v; }
  bool IsOptional() const { return FIsOptional; }
  bool IsVarParam() const { return FIsVarParam; }
  // A script routine's parameter converts what it is given as a variable of its kind does;
  // a host's parameter keeps the value as given.
  void SetValue(const Variant& Value) override;
  bool Typed() const { return FTyped; }
  void SetTyped(bool v) { FTyped = v; }

 private:
  Variant FDefValue;
  bool FIsOptional, FIsVarParam;
  bool FTyped = false;
};

// A script procedure or function with its own scope; reading its value calls it.
class TscProcVariable : public TscCustomVariable {
  PM_CLASS(TscProcVariable, TscCustomVariable)
 public:
  TscProcVariable(const String& AName, TscVarType ATyp, const String& ATypeName, TscScript* AParent, bool AIsFunc);
  ~TscProcVariable() override;
  void BeforeDestruction() override;
  Variant GetValue() override;
  // The call (what reading the value does) on the calling thread's context.
  Variant Call(TScriptingContext* AContext);
  Variant GetValuePointer() override { return FName; }
  String GetCallstackInfo(const String& ASourcePos) const override;
  void ClearARCVariables(const String& ASourcePos) override;
  // ClearARCVariables' log line alone (nothing raises).
  void LogClearing(const String& ASourcePos) noexcept;
  // A parameter is an item of the routine and of its scope.
  void AddParam(TscParamItem* AParam);
  void Add(TObject* Item) override;
  // False only when no parameter passes by reference (a call then writes nothing back).
  bool HasVarParams() const { return FHasVarParams; }
  // The parameters, result and locals hold plain values only: a finished call clears nothing.
  bool ValuesArePlain();
  bool Executing() const { return FExecuting; }
  bool IsFunc() const { return FIsFunc; }
  TscScript* Prog() const { return FProgram; }

 private:
  void NoteParam(TObject* Item);
  void LogClearingLine(const String& ASourcePos);
  // Frees the scope, which holds the parameters too, before the parameters themselves go.
  void ReleaseProgram();
  bool FExecuting = false;
  bool FIsFunc;
  bool FHasVarParams = false;
  bool FParamsOutsideScope = false;  // an item was added to the routine but not to its scope
  TscScript* FProgram;
};

// Holds the name of another item and yields that item's value handle.
class TscPointerVariable : public TscCustomVariable {
  PM_CLASS(TscPointerVariable, TscCustomVariable)
 public:
  using TscCustomVariable::TscCustomVariable;
  Variant GetValue() override;
  TscScript* Prog() const { return fProg; }
  void SetProg(TscScript* v) { fProg = v; }

 private:
  TscScript* fProg = nullptr;
};

// A member of a host object: the designator tells it the object (ParentValue), the item
// that produced it (ParentRef) and the program it runs in before each use.
class TscCustomHelper : public TscCustomVariable {
  PM_CLASS(TscCustomHelper, TscCustomVariable)
 public:
  using TscCustomVariable::TscCustomVariable;
  ~TscCustomHelper() override;
  String GetCallstackInfo(const String& ASourcePos) const override;
  TscCustomVariable* ParentRef() const { return FParentRef; }
  void SetParentRef(TscCustomVariable* v) { FParentRef = v; }
  const Variant& ParentValue() const { return FParentValue; }
  void SetParentValue(const Variant& v) { FParentValue = v; }
  TscScript* Prog() const { return FProgram; }
  void SetProg(TscScript* v) { FProgram = v; }

 protected:
  TscCustomVariable* FParentRef = nullptr;
  Variant FParentValue;
  TscScript* FProgram = nullptr;
};

// The array helper under a function's array "Result": its dimensions and element type (the
// designators complete it).
class TscArrayHelper : public TscCustomHelper {
  PM_CLASS(TscArrayHelper, TscCustomHelper)
 public:
  // DimCount index parameters; -1 gives three, the last two optional.
  TscArrayHelper(const String& AName, Integer ADimCount, TscVarType AElemType, const String& AElemTypeName);
  // The element of the parent item's stored array at the index parameters (1 to 3 dimensions).
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  Integer DimCount() const { return fDimCount; }
  TscVarType ElemType() const { return fElemType; }

 private:
  Integer fDimCount;
  TscVarType fElemType;
};

// The object a script value holds: a counted variant's instance, or the object whose address
// the integer is; none for Null and 0. Every conversion of a script value to an object goes
// through here.
TObject* ObjectOfValue(const Variant& AValue);
// A one-element variant array, bounds 0 to 0.
Variant NewResultArray();

// The operators' integer case inline, for two 32-bit operands (the counters and sums of most
// scripts): the same result and kind as the generic operator, whose dispatch costs more than
// the arithmetic (a result past 32 bits becomes Int64, as there).
// A number, date, Boolean, Null or nothing: a value without a counted payload.
inline bool ScIsPlainScalar(TVarType AType) {
  switch (AType) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varBoolean: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
    case varUInt64: return true;
    default: return false;
  }
}
// Writes a plain value whole: the first 16 bytes in one store, so that the next read of
// the variant (a 16-byte copy) is served from that store instead of stalling on the
// narrower writes a field-by-field fill would leave behind.
inline void ScPutPlain(Variant& ATarget, TVarType AType, uint64_t APayload) {
  unsigned char* d = reinterpret_cast<unsigned char*>(&ATarget.Data());
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                   _mm_set_epi64x(static_cast<long long>(APayload), static_cast<long long>(AType)));
#else
  const uint64_t head[2] = {AType, APayload};
  std::memcpy(d, head, sizeof head);
#endif
  const uint64_t zero = 0;
  std::memcpy(d + 16, &zero, sizeof zero);
}
inline uint64_t ScInt32Payload(int32_t AValue) { return static_cast<uint32_t>(AValue); }

// Null, made inline.
[[gnu::always_inline]] inline Variant ScNull() {
  Variant r;
  ScPutPlain(r, varNull, 0);
  return r;
}
// ADst = ASrc, inline for two plain values.
[[gnu::always_inline]] inline void ScCopy(Variant& ADst, const Variant& ASrc) {
  if (ScIsPlainScalar(ADst.VarType()) && ScIsPlainScalar(ASrc.VarType())) ADst.Data() = ASrc.Data();
  else ADst = ASrc;
}

inline Variant ScIntResult(int64_t AValue) {
  Variant r;
  if (AValue >= INT32_MIN && AValue <= INT32_MAX)
    ScPutPlain(r, varInteger, ScInt32Payload(static_cast<int32_t>(AValue)));
  else
    ScPutPlain(r, varInt64, static_cast<uint64_t>(AValue));
  return r;
}
inline Variant ScBoolResult(bool AValue) {
  Variant r;
  ScPutPlain(r, varBoolean, AValue ? 0xFFFF : 0);
  return r;
}
// Both operands signed 32- or 64-bit integers.
inline bool ScBothInt(const Variant& ALeft, const Variant& ARight) {
  const TVarType l = ALeft.VarType(), r = ARight.VarType();
  return (l == varInteger || l == varInt64) && (r == varInteger || r == varInt64);
}
inline int64_t ScIntOf(const Variant& AValue) {
  return AValue.VarType() == varInteger ? AValue.Data().VInteger : AValue.Data().VInt64;
}
// +, - or * of two such integers; false when the generic operator must decide (another
// operator, or a 64-bit overflow, which it reports). AWide: the result is Int64 (an operand
// was, or the result does not fit 32 bits).
[[gnu::always_inline]] inline bool ScIntCompute(const Variant& ALeft, const Variant& ARight, TVarOp AOp, int64_t& AResult, bool& AWide) {
  const int64_t x = ScIntOf(ALeft), y = ScIntOf(ARight);
  switch (AOp) {
    case opAdd: if (__builtin_add_overflow(x, y, &AResult)) return false; break;
    case opSubtract: if (__builtin_sub_overflow(x, y, &AResult)) return false; break;
    case opMultiply: if (__builtin_mul_overflow(x, y, &AResult)) return false; break;
    default: return false;
  }
  AWide = ALeft.VarType() != varInteger || ARight.VarType() != varInteger || AResult < INT32_MIN ||
          AResult > INT32_MAX;
  return true;
}
// Stores an integer in place (the variant held a plain value or nothing).
[[gnu::always_inline]] inline void ScSetInt(Variant& ATarget, int64_t AValue, bool AWide) {
  if (!ScIsPlainScalar(ATarget.VarType())) ATarget.Clear();
  if (AWide)
    ScPutPlain(ATarget, varInt64, static_cast<uint64_t>(AValue));
  else
    ScPutPlain(ATarget, varInteger, ScInt32Payload(static_cast<int32_t>(AValue)));
}
[[gnu::always_inline]] inline bool ScIntArith(const Variant& ALeft, const Variant& ARight, TVarOp AOp, Variant& AResult) {
  int64_t r;
  bool wide;
  if (!ScIntCompute(ALeft, ARight, AOp, r, wide)) return false;
  ScSetInt(AResult, r, wide);
  return true;
}
// Whether StoreTyped keeps a value of kind AType as it is (no conversion, no temporary).
inline bool ScStoresAsIs(TscVarType ATyp, TVarType AType) {
  return (ATyp == svtVariant && ScIsPlainScalar(AType)) || (ATyp == svtInt && (AType == varInteger || AType == varInt64));
}
// The stored value of an item whose GetValue yields it unchanged (a parameter of its own
// class, a declared variable without a read hook), else nullptr: read in place, not copied.
[[gnu::always_inline]] inline Variant* ScStoredValue(TscCustomVariable* AItem) {
  const uint16_t k = AItem->ItemKind();
  if ((k & TscCustomVariable::ikPlainParam) || ((k & TscCustomVariable::ikPlainVariable) && !AItem->OnGetVarValue))
    return AItem->PValue();
  return nullptr;
}
// AItem->SetValue(AValue), in place when that would store the value unchanged.
[[gnu::always_inline]] inline void ScAssign(TscCustomVariable* AItem, const Variant& AValue) {
  const uint16_t k = AItem->ItemKind();
  if ((k & (TscCustomVariable::ikPlainParam | TscCustomVariable::ikPlainVariable)) && !AItem->IsReadOnly()) {
    const TVarType t = AValue.VarType();
    if (ScStoresAsIs(AItem->Typ(), t) ||
        ((k & TscCustomVariable::ikPlainParam) && (!static_cast<TscParamItem*>(AItem)->Typed() || t == varNull))) {
      ScCopy(*AItem->PValue(), AValue);
      return;
    }
  }
  AItem->SetValue(AValue);
}

// A Boolean's truth without the generic conversion.
inline bool ScTruth(const Variant& AValue) {
  return AValue.VarType() == varBoolean ? AValue.Data().VBoolean != 0 : AValue.AsBoolean();
}

