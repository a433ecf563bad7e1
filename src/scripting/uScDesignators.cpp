/*
 * Evaluates designators, the chains of steps such as a.b(1).c that scripts read, write and call.
 * DoCalc walks the steps from left to right and hands the value and item of one step to the next
 * as its parent; TscDesignatorCalc supplies the parts of a step: compute arguments, set the
 * parent, call or read, copy var arguments back, clean up. Arguments and locals are stored in the
 * shared items themselves, so a recursive call has to save them in TscLocalValues first and
 * restore them afterwards. Finalize sorts out simple forms, and a late-bound designator is parsed
 * from its XML on first use.
 */
#include "scripting/uScDesignators.h"

#include "scripting/uARCData.h"
#include "scripting/uScClasses.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "scripting/uScTypes.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(TscCustomExpression)
PM_CLASS_IMPL(TscDesignatorItem)
PM_CLASS_IMPL(TscDesignator)
PM_CLASS_IMPL(TscVariableDesignator)
PM_CLASS_IMPL(TscStringDesignator)
PM_CLASS_IMPL(TscArrayDesignator)
PM_CLASS_IMPL(TscSetExpression)

// --- TscDesignator ---

TscDesignator::TscDesignator(TscScript* AProgram) : TscCustomVariable(u"", svtInt64, u""), FProgram(AProgram) {
  // The main program is the nearest one up the Parent chain, starting with AProgram itself. If
  // none is marked as main, AProgram stands in; with a null program FMainProg is null too.
  FMainProg = AProgram;
  for (TscScript* s = AProgram; s; s = s->Parent())
    if (s->MainProg()) {
      FMainProg = s;
      break;
    }
  // A unit's program takes over the main program's late-binding setting; for the main program
  // itself this changes nothing.
  if (AProgram && FMainProg) AProgram->SetUseClassLateBinding(FMainProg->UseClassLateBinding());
}

TscDesignatorItem::~TscDesignatorItem() {
  // A step usually points at an item that belongs to a program or class, so the item goes with the
  // step only when the step was told that it owns it.
  if (FOwnsRef) FreeObj(FRef);
}

TscDesignator::~TscDesignator() {
  // The XML is still here only if the designator was never resolved; ResolveLateBinding takes it
  // out before parsing.
  if (FLate) FreeObj(FLate->Xml);
  delete FLate;
}

// The list keeps the step; it is returned so that the caller can add the argument expressions to
// it.
TscDesignatorItem* TscDesignator::AddStep(TscCustomVariable* ARef, const String& ASourcePos) {
  auto* step = New<TscDesignatorItem>(ARef, ASourcePos);
  Add(step);
  return step;
}

// Index must lie between 0 and Count(), where Count() appends; it is not checked. Insert before
// Finalize, which derives the kind and its references from the positions of the steps.
TscDesignatorItem* TscDesignator::InsertStep(Integer Index, TscCustomVariable* ARef, const String& ASourcePos) {
  auto* step = New<TscDesignatorItem>(ARef, ASourcePos);
  FItems.insert(FItems.begin() + Index, step);
  return step;
}

// Takes ownership of AItem and frees a source set earlier. Clearing the error makes the next use
// parse again instead of raising the old failure.
void TscDesignator::SetLateBindingXmlSource(TscXMLItem* AItem) {
  if (!FLate) FLate = new TLate;
  FreeObj(FLate->Xml);
  FLate->Xml = AItem;
  FLate->Error.clear();
}

void TscDesignator::ResolveLateBinding() {
  // With FLate set, a missing XML means that an earlier attempt failed.
  if (!FLate->Xml) throw Exception(FLate->Error);
  TscXMLItem* xml = FLate->Xml;
  // Detached before parsing: if the parser throws, FLate stays behind with a null Xml and the
  // message, which is the state tested above. The owner below frees the XML on either way out.
  FLate->Xml = nullptr;
  TOwned<TscXMLItem> kept(xml);
  // A failure is kept for the next use, which raises it again.
  TscDesignator* built = WithErrorNote(
      [&] {
        TOwned<TscILParser> parser = NewOwned<TscILParser>(FProgram);
        return parser->DoDesignator(xml, FProgram, emNone);
      },
      [&](const Exception& e) { FLate->Error = e.Message(); });
  // The parsed steps move into this object, so pointers held elsewhere to this designator remain
  // valid.
  Borrow(built);
  if (built->FLate && built->FLate->Xml) {  // still unresolved (its object is still Null): next use tries again
    // The used-up state goes to built and is deleted with it.
    std::swap(FLate, built->FLate);
  } else {
    // A null FLate marks the designator as resolved, and later reads and writes skip this method.
    delete FLate;
    FLate = nullptr;
  }
  FreeObj(built);
}

// Derives type, read-only flag and kind from the steps. Call it once the steps and their arguments
// are complete, as later changes are not noticed; without steps it leaves the defaults alone.
void TscDesignator::Finalize() {
  if (Count() == 0) return;
  TscCustomVariable* last = GetItem(Count() - 1)->Ref();
  FTyp = last->Typ();
  FTypeName = last->TypeName();
  if (FTyp == svtConstructor && Count() >= 2) {  // a constructor call yields an object of its class
    // For TFoo.Create the last item has type svtConstructor and the one before it is the class, so
    // the result becomes svtClass with the type name of TFoo.
    FTyp = svtClass;
    FTypeName = GetItem(Count() - 2)->Ref()->TypeName();
  }
  FIsReadOnly = last->IsReadOnly();
  TscCustomVariable* first = GetItem(0)->Ref();
  // A parameter without arguments reads and writes like a variable (the steps of a full
  // evaluation would only push and pop a call-stack entry around the same read).
  if (Count() == 1 && (dynamic_cast<TscVariable*>(first) ||
                       (dynamic_cast<TscParamItem*>(first) && GetItem(0)->Count() == 0))) {
    FKind = dkVariable;
    FRefItem = first;
  } else if (Count() == 2 && dynamic_cast<TscStringVariable*>(first)) {
    // For s[i], FRef1 is the expression i itself, or null if the step has no argument.
    FKind = dkStringArray;
    FRefItem = first;
    FRef1 = GetItem(1)->Count() > 0 ? GetItem(1)->GetItem(0) : nullptr;
  } else if (Count() == 2 && dynamic_cast<TscVariable*>(first) && first->Typ() == svtArray) {
    // For a[i, j], FRef1 is the array's element helper and FRef2 the step that holds the index
    // expressions i and j.
    FKind = dkArray;
    FRefItem = first;
    FRef1 = first->RefItem();
    FRef2 = GetItem(1);
  } else {
    FKind = dkOther;
  }
}

// Takes over the steps together with everything Finalize derived from them; a new derived field
// has to be added here as well. The steps are swapped, not copied, so each keeps one owner and the
// references into them stay valid.
void TscDesignator::Borrow(TscDesignator* ADesignator) {
  std::swap(FItems, ADesignator->FItems);
  FKind = ADesignator->FKind;
  FRef1 = ADesignator->FRef1;
  FRef2 = ADesignator->FRef2;
  FTyp = ADesignator->FTyp;
  FTypeName = ADesignator->FTypeName;
  FIsReadOnly = ADesignator->FIsReadOnly;
  FRefItem = ADesignator->FRefItem;
}

void TscDesignator::SetDoNewInstance(TscClassVariable* Item) {
  if (Item->NewInstanceBeforeConstructor()) Item->SetDoNewInstance(true);
}

Variant TscDesignator::GetValue() {
  if (FLate) [[unlikely]]
    ResolveLateBinding();
  // The value passed is a placeholder, ignored because AAssign is false.
  return DoCalc(ScNull(), false);
}

void TscDesignator::SetValue(const Variant& Value) {
  if (FLate) [[unlikely]]
    ResolveLateBinding();
  DoCalc(Value, true);
}

// Carries two things from step to step: val, the value so far, and ref, the item it came from. For
// a.b := 5, step 0 reads a into val, and step 1 gets that as its parent value and has SetValue(5)
// called instead of being read.
Variant TscDesignator::DoCalc(const Variant& AValue, bool AAssign) {
  Variant val = ScNull();
  TscCustomVariable* ref = nullptr;
  TScriptingContext* context = GetScriptingContext();
  context->CheckStack();  // arguments nest designators in designators
  TObject* newInstance = nullptr;  // made for the constructor of the next step
  // Lets a failure be tied to the constructor. In TFoo.Create.Run the object is made at step 0; a
  // failure in step 1 frees it, one in step 2 does not.
  Integer newInstanceStep = -1;
  for (Integer i = 0; i < Count(); ++i) {
    auto* step = static_cast<TscDesignatorItem*>(At(i));
    TscCustomVariable* item = step->Ref();
    const uint16_t itemKind = item->ItemKind();
    // A nested designator runs its own steps with their own call-stack entries, so just its value
    // and item are carried on.
    if (itemKind & ikDesignator) {
      ref = item;
      val = item->GetValue();
      continue;
    }
    const String& pos = step->SourcePos();
    context->PushCallstack(item, &pos);
    auto* routine = itemKind & ikProc ? static_cast<TscProcVariable*>(item) : nullptr;
    // A routine has one set of parameters and locals. If it is already running, this call would
    // overwrite those of the outer one: when Fact(3) calls Fact(2), n = 3 must be saved and put
    // back.
    const bool recursive = routine && routine->Executing();
    // Made only for a call from inside the routine: most steps save nothing.
    struct TSaved {
      alignas(TscLocalValues) unsigned char Raw[sizeof(TscLocalValues)];
      TscLocalValues* Values = nullptr;
      // Placement new leaves the destructor call to this struct.
      ~TSaved() {
        if (Values) Values->~TscLocalValues();
      }
    } saved;
    if (recursive) (saved.Values = new (saved.Raw) TscLocalValues)->Save(routine);
    // The recursive path cleans up early, and WithCleanup calls cleanUp again. A second Restore
    // would overwrite a caller's local that had just received a var argument.
    bool cleaned = false;
    auto cleanUp = [&] {
      if (cleaned) return;
      cleaned = true;
      if (routine && routine->ValuesArePlain()) {
        // Its parameters, result and locals are all in its scope: nothing to clear but the log line.
        if (ARCEnabled) routine->LogClearing(pos);
      } else {
        if (ARCEnabled) {
          try {
            // An error while clearing is dropped so that it neither replaces the step's own
            // outcome nor keeps Restore from running.
            item->ClearARCVariables(pos);
          } catch (...) {
          }
        }
        TscDesignatorCalc::CleanDispatchVariables(item);
        TscDesignatorCalc::CleanDispatchParams(item);
      }
      // Restoring comes last; clean-up after it would clear the outer call's values instead of the
      // finished call's.
      if (recursive) saved.Values->Restore();
    };
    auto work = [&] {
      try {
        // Arguments come before the parent is set, because evaluating one may use the same helper
        // and leave another parent in it.
        TscDesignatorCalc::CalculateItemParams(item, step, this);
        TscDesignatorCalc::CopyValueAndVarRefence(item, val, ref, this);
        // Moved on only now, since the line above needs the item of the previous step.
        ref = item;
        // A routine is called unless it is the target of the assignment; in that case it goes the
        // SetValue way like other items.
        if (routine && (!AAssign || i != Count() - 1))
          val = TscDesignatorCalc::CallRoutine(routine, this, i, context);
        else
          TscDesignatorCalc::AssignValueToLastDesignatorNode(item, this, i, AValue, AAssign, val);
        if (itemKind & ikClass)
          if (auto* cls = static_cast<TscClassVariable*>(item); cls->DoNewInstance()) {
            // Noted as soon as it exists, so that the handler below can free it if the constructor
            // step throws.
            newInstance = ObjectOfValue(val);
            newInstanceStep = i;
          }
        if (!recursive) {
          // A routine without var parameters skips the scan; other items are scanned parameter by
          // parameter.
          if (!routine || routine->HasVarParams()) TscDesignatorCalc::CopyBackVarParams(item, step);
        } else {
          // The caller's locals come back first, then the var arguments get what the call left
          // in its parameters (an argument may be one of those locals).
          std::vector<Variant> passed;
          if (routine->HasVarParams()) TscDesignatorCalc::TakeVarParams(item, passed);
          cleanUp();
          if (routine->HasVarParams())
            TscDesignatorCalc::CopyBackVarParams(item, step, passed.empty() ? nullptr : passed.data());
        }
      } catch (Exception& e) {
        // An instance whose constructor failed belongs to nobody.
        if (newInstance && i == newInstanceStep + 1) FreeAndNil(newInstance);
        // Only the innermost failing designator adds the stack.
        if (e.Message().find(u"scripting callstack:") == String::npos)
          e.SetMessage(e.Message() + u"\r\n\r\nscripting callstack:\r\n" + context->Callstack());
        // Passes on the same exception object, now with the call stack in its message.
        throw;
      }
    };
    // Each clean-up runs on every way out, the call stack's entry last.
    WithCleanup([&] { WithCleanup(work, cleanUp); }, [context] { context->PopCallstack(); });
  }
  return val;
}

// Wraps a variable without building steps, so the fields Finalize would derive are filled in
// directly. For a null variable the name is empty and the base type stays.
TscVariableDesignator::TscVariableDesignator(TscCustomVariable* AVariable) : TscDesignator(nullptr) {
  FName = AVariable ? AVariable->Name() : String();
  FRefItem = AVariable;
  FKind = dkVariable;
  if (AVariable) {
    FTyp = AVariable->Typ();
    FTypeName = AVariable->TypeName();
    FIsReadOnly = AVariable->IsReadOnly();
  }
}

// --- String and array designators ---

size_t TscStringDesignator::Index(const String& text) {
  // Script strings count from 1: in "abc", index 3 gives position 2, while 0 and 4 raise
  // ERangeError. FRef1 must be set, so the step needs an index argument.
  const Integer i = FRef1->GetValue().AsInteger();
  if (i < 1 || static_cast<size_t>(i) > text.size()) throw ERangeError();
  return static_cast<size_t>(i - 1);
}

Variant TscStringDesignator::GetValue() {
  auto* s = static_cast<TscStringVariable*>(FRefItem);
  const String& text = s->Str();
  return String(1, text[Index(text)]);
}

// Replaces one character in a copy and stores the whole text back. Just the first character of the
// value counts: with s = "cat", s[1] := "bo" gives "bat". An empty value raises ERangeError.
void TscStringDesignator::SetValue(const Variant& Value) {
  auto* s = static_cast<TscStringVariable*>(FRefItem);
  String text = s->Str();
  const size_t at = Index(text);
  const String v = VarToStr(Value);
  if (v.empty()) throw ERangeError();
  text[at] = v[0];
  s->SetValue(text);  // the string variable keeps no other state than its text
}

// The element helper belongs to the array and not to one expression, so the parent and the indices
// are written into it ahead of every read or write. Surplus indices are ignored.
TscArrayHelper* TscArrayDesignator::Prepare() {
  auto* element = static_cast<TscArrayHelper*>(FRef1);
  element->SetParentRef(FRefItem);
  for (Integer k = 0; k < FRef2->Count() && k < element->Count(); ++k)
    element->GetParam(k)->SetValue(FRef2->GetItem(k)->GetValue());
  return element;
}

Variant TscArrayDesignator::GetValue() { return Prepare()->GetValue(); }
void TscArrayDesignator::SetValue(const Variant& Value) { Prepare()->SetValue(Value); }

// --- TscSetExpression ---

bool TscSetExpression::Check(const Variant& Value) {
  // A range is stored as three entries, the middle one null: [1, 5..8] is 1, 5, null, 8. For 6,
  // entry 1 does not match; entry 5 is followed by null, so 5 <= 6 <= 8 is tested and succeeds.
  for (Integer i = 0; i < Count(); ++i) {
    TscCustomExpression* entry = GetItem(i);
    if (!entry) continue;
    // An entry is a single value if it is the last one or another entry follows it directly.
    if (i == Count() - 1 || GetItem(i + 1)) {
      if (VarCompareOp(Value, entry->GetValue(), opCmpEQ)) return true;
      continue;
    }
    // entry, range mark, upper bound
    if (VarCompareOp(Value, entry->GetValue(), opCmpGE) && i + 2 < Count() && GetItem(i + 2) &&
        VarCompareOp(Value, GetItem(i + 2)->GetValue(), opCmpLE))
      return true;
    // Together with the loop's own step this passes the mark and the upper bound, which would
    // otherwise be tested as a single value.
    i += 2;
  }
  return false;
}

// Keeps the layout that Check uses, with Null as the range mark: [1, 5..8] becomes the four
// elements 1, 5, Null, 8.
Variant TscSetExpression::GetValue() {
  CheckScriptStack();  // an entry may be a set again
  Variant a = Variant::CreateArray({TVarArrayBound{0, Count()}}, varVariant);
  for (Integer i = 0; i < Count(); ++i) a.PutElement({i}, GetItem(i) ? GetItem(i)->GetValue() : Variant::Null());
  return a;
}

// --- TscLocalValues ---

void TscLocalValues::Save(TscProcVariable* AProc) {
  TscScript* prog = AProc->Prog();
  for (size_t i = 0; i < prog->ValueItems().size(); ++i) {
    TscCustomVariable* v = prog->ValueItems()[i];
    Variant* slot;
    // The first kInline values go into storage inside the object; the rest spill into fMore.
    if (fCount < kInline) {
      fItems[fCount] = v;
      slot = Value(fCount);
      // The slot is raw memory, so a variant is constructed in it before use. It is counted before
      // the value is read, which keeps the count right if that read throws.
      ScPutPlain(*new (slot) Variant, varNull, 0);
      ++fCount;
    } else {
      slot = &fMore.emplace_back(v, Variant()).second;
    }
    // A directly stored value is copied without a GetValue call; items that have none are read the
    // normal way.
    if (const Variant* stored = ScStoredValue(v)) ScCopy(*slot, *stored);
    else *slot = v->GetValue();
  }
}

void TscLocalValues::Restore() {
  for (size_t i = 0; i < fCount; ++i) ScAssign(fItems[i], *Value(i));
  for (auto& [item, value] : fMore) ScAssign(item, value);
}

// --- The steps ---

void TscDesignatorCalc::SaveLocalVariables(TscCustomVariable* AItem, TscDesignator* ADesignator,
                                           TPmTempVariables* AList) {
  // Adds to AList only if AItem is a routine that is already running; otherwise there is nothing
  // to protect.
  auto* routine = AItem->IsKind(TscCustomVariable::ikProc) ? static_cast<TscProcVariable*>(AItem) : nullptr;
  if (routine && routine->Executing()) routine->Prog()->SaveLocals(routine, AList);
}

// AValues must hold one Null per parameter. The loop goes by parameters, so surplus arguments are
// not evaluated and missing ones leave their Null.
[[gnu::always_inline]] inline void TscDesignatorCalc::CalculateParams(TscCustomVariable* AItem, TscDesignatorItem* AStep, Variant* AValues) {
  const Integer count = AItem->Count();
  for (Integer k = 0; k < count; ++k) {
    auto* arg = k < AStep->Count() ? static_cast<TscCustomExpression*>(AStep->At(k)) : nullptr;
    if (!arg) continue;  // stays Null
    if (AItem->IsMacro()) AValues[k] = arg->SourceText();  // macros get source text
    else if (const Variant* stored = arg->StoredOperand()) ScCopy(AValues[k], *stored);
    else AValues[k] = arg->GetValue();
  }
}

[[gnu::always_inline]] inline void TscDesignatorCalc::CopyCalculated(TscCustomVariable* AItem, TscDesignatorItem* AStep, const Variant* AValues,
                                       Integer ACount, TscDesignator* ADesignator) {
  for (Integer k = 0; k < AItem->Count() && k < ACount; ++k) {
    auto* arg = k < AStep->Count() ? static_cast<TscCustomExpression*>(AStep->At(k)) : nullptr;
    const Variant& v = AValues[k];
    // This is a typecast such as TFoo(x), where a class item receives an argument of class type.
    // Method helpers and items with a RefItem are left out.
    if (arg && arg->Typ() == svtClass && AItem->Typ() == svtClass && !AItem->IsKind(TscCustomVariable::ikMethodHelper) &&
        !AItem->RefItem()) {
      // Only a value that stands for an object is checked: a counted one, or a nonzero number.
      // Null, empty, 0 and strings pass, so nil can be cast to a class; testing for strings first
      // also avoids converting them to a number.
      const bool holdsObject = TARCData::IsARC(v) || (!v.IsNull() && !v.IsEmpty() && v.VarType() != varUString &&
                                                      v.VarType() != varString && v.AsInt64() != 0);
      if (holdsObject && !IsOfType(v, arg, AItem, ADesignator->Program()))
        throw Exception(Format(u"Invalid scripting classes type cast %s to %s.",
                               {arg->GetAliasName(ADesignator->Program()),
                                AItem->TypeName().empty() ? AItem->Name() : AItem->TypeName()}));
    }
    // Missing arguments are assigned as Null too, which removes what the previous call left in the
    // parameter.
    ScAssign(static_cast<TscCustomVariable*>(AItem->At(k)), v);
  }
}

void TscDesignatorCalc::CalculateItemParams(TscCustomVariable* AItem, TscDesignatorItem* AStep,
                                            TscDesignator* ADesignator) {
  const Integer count = AItem->Count();
  if (count == 0) return;
  // Every argument is evaluated before any parameter is set (an argument may read one).
  constexpr Integer kOnStack = 8;
  // Up to 8 values live in a stack buffer; with a ninth parameter all of them go into the vector
  // below.
  if (count <= kOnStack) {
    // Only as many values as there are parameters are made and destroyed.
    struct TValues {
      alignas(Variant) unsigned char Raw[kOnStack * sizeof(Variant)];
      Integer N;
      explicit TValues(Integer n) : N(n) {
        // Starts the slots as Null, as CalculateParams requires.
        for (Integer k = 0; k < N; ++k) ScPutPlain(*new (At(k)) Variant, varNull, 0);
      }
      ~TValues() {
        for (Integer k = 0; k < N; ++k) At(k)->~Variant();
      }
      Variant* At(Integer k) { return reinterpret_cast<Variant*>(Raw) + k; }
    } values(count);
    CalculateParams(AItem, AStep, values.At(0));
    CopyCalculated(AItem, AStep, values.At(0), count, ADesignator);
    return;
  }
  std::vector<Variant> values(static_cast<size_t>(count), Variant::Null());
  CalculateParams(AItem, AStep, values.data());
  CopyCalculated(AItem, AStep, values.data(), count, ADesignator);
}

void TscDesignatorCalc::CopyValueAndVarRefence(TscCustomVariable* AItem, const Variant& AVal, TscCustomVariable* ARef,
                                               TscDesignator* ADesignator) {
  const uint16_t itemKind = AItem->ItemKind();
  // Other items take no parent.
  if (!(itemKind & TscCustomVariable::ikHelper)) return;
  auto* helper = static_cast<TscCustomHelper*>(AItem);
  helper->SetParentRef(ARef);
  if (itemKind & TscCustomVariable::ikArrayHelper) {
    // An array helper reaches its elements through the parent item, so the value is put into that
    // item instead of being set as a parent value.
    if (ARef) *ARef->PValue() = AVal;
  } else {
    helper->SetParentValue(AVal);
  }
  helper->SetProg(ADesignator->Program());
}

Variant TscDesignatorCalc::CallRoutine(TscProcVariable* ARoutine, TscDesignator* ADesignator, Integer AStep,
                                       TScriptingContext* AContext) {
  // A middle step needs its result as the parent of the next one; the last step needs it only if
  // the designator's user does.
  ARoutine->SetNeedResult(AStep == ADesignator->Count() - 1 ? ADesignator->NeedResult() : true);
  return ARoutine->Call(AContext);
}

void TscDesignatorCalc::AssignValueToLastDesignatorNode(TscCustomVariable* AItem, TscDesignator* ADesignator,
                                                        Integer AStep, const Variant& AValue, bool AAssign,
                                                        Variant& AVal) {
  const bool last = AStep == ADesignator->Count() - 1;
  if (AAssign && last) {
    AItem->SetValue(AValue);
    // AVal keeps the value of the step before.
    return;
  }
  AItem->SetNeedResult(last ? ADesignator->NeedResult() : true);
  auto* cls = AItem->IsKind(TscCustomVariable::ikClass) ? static_cast<TscClassVariable*>(AItem) : nullptr;
  // The class item is shared, so a request left by an earlier use is cleared first; it is then set
  // again if a constructor follows, and must be in place before GetValue.
  if (cls) cls->SetDoNewInstance(false);
  if (cls && !last && ADesignator->GetItem(AStep + 1)->Ref()->Typ() == svtConstructor) ADesignator->SetDoNewInstance(cls);
  AVal = AItem->GetValue();
}

namespace {
// Null for a missing item, one that is not a parameter, and a parameter passed by value.
TscParamItem* VarParamAt(TscCustomVariable* AItem, Integer k) {
  auto* item = static_cast<TscCustomVariable*>(AItem->At(k));
  if (!item || !item->IsKind(TscCustomVariable::ikParam)) return nullptr;
  auto* p = static_cast<TscParamItem*>(item);
  return p->IsVarParam() ? p : nullptr;
}
}  // namespace

// Leaves AValues empty if there are no var parameters. Otherwise it has one slot per parameter, so
// slot k belongs to parameter k and those of value parameters go unused.
void TscDesignatorCalc::TakeVarParams(TscCustomVariable* AItem, std::vector<Variant>& AValues) {
  for (Integer k = 0; k < AItem->Count(); ++k)
    if (TscParamItem* p = VarParamAt(AItem, k)) {
      AValues.resize(static_cast<size_t>(AItem->Count()));
      AValues[static_cast<size_t>(k)] = p->GetValue();
    }
}

// ATaken is given when the parameters have already been restored to the outer call's values.
// Writing to an argument evaluates its designator again, so for a[f(x)] the index expression runs
// a second time.
void TscDesignatorCalc::CopyBackVarParams(TscCustomVariable* AItem, TscDesignatorItem* AStep, const Variant* ATaken) {
  for (Integer k = 0; k < AItem->Count() && k < AStep->Count(); ++k) {
    TscParamItem* p = VarParamAt(AItem, k);
    auto* arg = static_cast<TscCustomExpression*>(AStep->At(k));
    if (p && arg) arg->SetValue(ATaken ? ATaken[k] : p->GetValue());
  }
}

// Releases a dispatch or counted reference and leaves other values as they are. Errors are dropped
// because this runs during clean-up.
void TscDesignatorCalc::CleanCountedValue(Variant& AValue) {
  try {
    if (AValue.VarType() == varDispatch) AValue = Variant::Null();
    else if (TARCData::IsARC(AValue)) AValue.Clear();
  } catch (...) {
  }
}

// A helper outlives the step, so a reference left as its parent value would keep the object alive
// until the next use. Array helpers are skipped, as they were not given a parent value.
void TscDesignatorCalc::CleanDispatchVariables(TscCustomVariable* AItem) {
  const uint16_t itemKind = AItem->ItemKind();
  if (!(itemKind & TscCustomVariable::ikHelper) || (itemKind & TscCustomVariable::ikArrayHelper)) return;
  auto* helper = static_cast<TscCustomHelper*>(AItem);
  const Variant& v = helper->ParentValue();
  if (v.VarType() == varDispatch || TARCData::IsARC(v)) helper->SetParentValue(Variant::Null());
}

// Does the same for a routine's parameters and a function's result item; the result has been
// handed to the caller by then.
void TscDesignatorCalc::CleanDispatchParams(TscCustomVariable* AItem) {
  if (!AItem->IsKind(TscCustomVariable::ikProc)) return;
  auto* routine = static_cast<TscProcVariable*>(AItem);
  for (Integer k = 0; k < routine->Count(); ++k) CleanValue(*static_cast<TscCustomVariable*>(routine->At(k))->PValue());
  if (routine->IsFunc() && routine->RefItem()) CleanValue(*routine->RefItem()->PValue());
}
