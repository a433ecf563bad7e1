/*
 * Wraps objects in a custom variant whose two pointers hold the object and a shared, counted
 * TARCInfo record. Make builds the pair; Copy and Clear then move the count, and when it reaches
 * zero Release goes through Drop to FreeInstance, which tells the observers and runs the free
 * routine. A component also gets a guard that hears of its destruction from elsewhere and marks
 * the record, so that CheckUse and CastTo raise. InitializeARCData has to run before Make can
 * count; before that and after FinalizeARCData, Make returns a plain variant of
 * ScriptObjects::Enter's result.
 */
#include "scripting/uARCData.h"

#include <algorithm>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iPellamClientACe.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogKinds.h"
#include "runtime/iZOZSystem.h"
#include "scripting/uScLiveObjects.h"
#include "scripting/uScriptingContext.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Strings.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Controls.h"

PM_CLASS_IMPL(EVariantARC)
PM_CLASS_IMPL(EVariantARCUnsupportedCastTo)
PM_CLASS_IMPL(EVariantARCInvalidUse)
PM_CLASS_IMPL(EVariantARCUseAfterScriptingFreeCall)
PM_CLASS_IMPL(EVariantARCUseAfterInstanceRelease)
PM_CLASS_IMPL(TARCObserver)
PM_CLASS_IMPL(TARCObservers)
PM_CLASS_IMPL(TARCGuardComponent)

bool ARCEnabled = true;
bool ARCCheckUseAfterFree = false;

namespace {

const char16_t* const SARCUnsupportedCastTo = u"Konverze z variant ARC typu do variant typu %0:d není podporovaná";
const char16_t* const SARCUseAfterScriptingFree = u"Objekt je použit poté, co se na něm ve skriptingu zavolala metoda Free";
const char16_t* const SARCUseAfterRelease = u"Objekt je použit po svém uvolnění";

// The texts are built only when the log admits the level.
void LogDeferred(TPmFineLogLevel level, const CFxLog::TGetText& text) {
  // Without a scripting log the text callback is not run.
  if (TPmCustomLog* log = ARCScriptingLog()) CFxLog::Log(log, level, text);
}

String Hex(const void* p) { return IntToHex(static_cast<Int64>(reinterpret_cast<intptr_t>(p)), 1); }

String Describe(const TObject* obj) {
  if (!obj) return u"nil";
  return u"instance " + Hex(obj) + u" of type " + obj->ClassName();
}

TObject* InstanceOf(const TVarData& d) { return static_cast<TObject*>(d.VAny.VPtr1); }
TARCInfo* InfoOf(const TVarData& d) { return static_cast<TARCInfo*>(d.VAny.VPtr2); }

// Frees the object, except a counted object that still has interface references:
// that one is left to them.
void DefaultFree(TObject* obj) {
  if (auto* io = dynamic_cast<TInterfacedObject*>(obj); io && io->RefCount() != 0) return;
  FreeObj(obj);
}

// Yields false when there is no application context or it lacks the client extension, so
// TARCInfo::New then records no native call stack.
bool CallstackWanted() {
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  IPtr<IPmPellamClientACe> client;
  return ctx && ctx->SupportsExtension(IPmPellamClientACe::IID, client.out()) && client &&
         client->GetScriptingARCELogCallstackWhenCreated();
}

// The count returned is the outermost record's. With an inner count of 1 in a group counting 3,
// the decrement leaves 0 and 2: the inner record goes and the object stays. Only an outer count of
// 0 leads to Drop.
void Release(TARCInfo* info) {
  int32_t outer = info->DecRefCounter();
  if (outer == 0)
    info->Drop();
  else if (info->fGroupInfo && info->fRefCounter.load(std::memory_order_acquire) == 0)
    info->DropInfo();  // the group keeps the object
}

// The script's own Free counts as misuse only while ARCCheckUseAfterFree is on; a released
// instance is refused regardless of that switch.
void CheckUseOf(const TARCInfo* info) {
  if ((ARCCheckUseAfterFree && info->fScriptingFreeCalled) || info->fInstanceIsReleased) TARCData::RaiseInvalidUse(info);
}

class TARCDataVariantType : public TCustomVariantType {
  PM_CLASS(TARCDataVariantType, TCustomVariantType)
 public:
  // Leaves a counted or varByte operand in its own type, so CompareOp can meet either kind on
  // either side. Other types are refused.
  bool LeftPromotion(const TVarData& v, TVarOp, TVarType& required) const override {
    if (v.VType == VarType() || v.VType == varByte) {
      required = v.VType;
      return true;
    }
    return false;
  }
  bool RightPromotion(const TVarData& v, TVarOp op, TVarType& required) const override {
    return LeftPromotion(v, op, required);
  }
  void CastTo(TVarData& dest, const TVarData& src, TVarType target) const override {
    if (src.VType != VarType()) RaiseVarCastError(src.VType, target);
    // Checked before the target type, so a released object reports its use error even when the
    // cast itself is unsupported.
    CheckUseOf(InfoOf(src));
    if (target != varInt64)
      throw EVariantARCUnsupportedCastTo(ZOZSystem::Format(SARCUnsupportedCastTo, {static_cast<int>(target)}));
    dest.VType = varInt64;
    dest.VInt64 = ScriptObjects::Enter(InstanceOf(src));
  }
  void Clear(TVarData& v) const override {
    if (TARCInfo* info = InfoOf(v)) Release(info);
  }
  void Copy(TVarData& dest, const TVarData& src, bool) const override {
    // The bitwise copy makes both variants share one record, which is why its count has to rise
    // with it.
    dest = src;
    if (TARCInfo* info = InfoOf(src)) info->IncRefCounter();
  }
  bool CompareOp(const TVarData& l, const TVarData& r, TVarOp op) const override {
    if (op != opCmpEQ && op != opCmpNE) RaiseVarInvalidOp();
    // A byte is compared by its numeric value with the object's address, so a varByte 0 equals a
    // counted variant whose object is null.
    auto address = [this](const TVarData& d) -> uintptr_t {
      if (d.VType == VarType()) return reinterpret_cast<uintptr_t>(InstanceOf(d));
      if (d.VType == varByte) return d.VByte;
      RaiseVarInvalidOp();
    };
    bool eq = address(l) == address(r);
    return op == opCmpEQ ? eq : !eq;
  }
};

// Null outside the span between InitializeARCData and FinalizeARCData; Make, IsARC and VarType
// test it before use.
TARCDataVariantType* gType = nullptr;

Variant Make(TObject* obj, const TARCFreeProc* freeProc) {
  if (!ARCEnabled || !gType) return Variant(ScriptObjects::Enter(obj));
  // The record starts with a count of 1, which belongs to r, so no IncRefCounter follows. A null
  // freeProc selects DefaultFree.
  TARCInfo* info = TARCInfo::New(obj, freeProc ? *freeProc : TARCFreeProc(DefaultFree));
  Variant r;
  r.Data().VType = gType->VarType();
  r.Data().VAny.VPtr1 = obj;
  r.Data().VAny.VPtr2 = info;
  return r;
}

}  // namespace

PM_CLASS_IMPL(TARCDataVariantType)

// ---------------------------------------------------------------- observers

TARCObserver::TARCObserver(TARCObservers* AOwner, const TARCObserverNotify& AOnNotify)
    : fOwner(AOwner), fOnNotify(AOnNotify) {
  if (fOwner) fOwner->Attach(this);
}

TARCObserver::~TARCObserver() {
  if (fOwner) fOwner->Detach(this);
}

TARCObservers::~TARCObservers() {
  // The list is moved out and each owner link cleared before the free; otherwise an observer's
  // destructor would call Detach on the list being walked.
  std::vector<TARCObserver*> list = std::move(fObservers);
  for (TARCObserver* o : list) {
    o->fOwner = nullptr;
    FreeObj(o);
  }
}

// The constructor attaches the observer, so the returned pointer already belongs to this list.
TARCObserver* TARCObservers::New(const TARCObserverNotify& AOnNotify) { return ::New<TARCObserver>(this, AOnNotify); }

void TARCObservers::Attach(TARCObserver* AObserver) {
  // A second Attach of the same observer changes nothing, so it is told once and freed once.
  if (std::find(fObservers.begin(), fObservers.end(), AObserver) == fObservers.end()) fObservers.push_back(AObserver);
}

void TARCObservers::Detach(TARCObserver* AObserver) {
  auto it = std::find(fObservers.begin(), fObservers.end(), AObserver);
  if (it != fObservers.end()) fObservers.erase(it);
}

void TARCObservers::Notify(TObject* AInstance) {
  // A copy: an observer may free itself or another one while it is told.
  std::vector<TARCObserver*> list = fObservers;
  for (TARCObserver* o : list) {
    // An earlier callback may have freed this observer; its pointer is then still in the copy but
    // no longer in fObservers, and must not be followed.
    if (std::find(fObservers.begin(), fObservers.end(), o) == fObservers.end()) continue;
    try {
      if (o->fOnNotify) o->fOnNotify(AInstance);
    } catch (...) {
      // The next observer is still told.
    }
  }
}

// ---------------------------------------------------------------- guard

TARCGuardComponent::TARCGuardComponent(TComponent* AGuardedComponent, TARCInfo* ARCInfo)
    : TComponent(nullptr), fARCInfo(ARCInfo), fGuardedComponent(AGuardedComponent) {
  // Makes the component report its destruction to Notification with opRemove.
  AGuardedComponent->FreeNotification(this);
  LogDeferred(llSeriousText, [AGuardedComponent] { return u"create guard for " + Describe(AGuardedComponent); });
}

void TARCGuardComponent::BeforeDestruction() {
  LogDeferred(llSeriousText, [this] { return u"guard destroyed " + Describe(this); });
  inherited::BeforeDestruction();
}

bool TARCGuardComponent::IsOwned() const {
  if (fGuardedComponent->Owner()) return true;
  // A control is freed by its parent even when it has no owner, so a parent counts as ownership
  // too.
  auto* control = dynamic_cast<TControl*>(fGuardedComponent);
  return control && control->Parent();
}

void TARCGuardComponent::Notification(TComponent* AComponent, TOperation Operation) {
  LogDeferred(llSeriousText, [AComponent, Operation] {
    return u"guard notification for " + Describe(AComponent) + u", operation " +
           (Operation == opRemove ? u"opRemove" : u"opInsert");
  });
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fGuardedComponent && fARCInfo) {
    TARCInfo* info = fARCInfo;
    // Cleared before the call, because ReleasedByARCGuard may delete the record.
    fARCInfo = nullptr;
    info->ReleasedByARCGuard(AComponent);
    // Goes together with the component.
    AComponent->InsertComponent(this);
    LogDeferred(llSeriousText, [AComponent] { return u"guard notified of freeing " + Describe(AComponent); });
  }
}

// ---------------------------------------------------------------- TARCInfo

TARCInfo* TARCInfo::New(TObject* AInstance, const TARCFreeProc& AFreeProc) {
  auto* info = new TARCInfo;
  info->fARCFreeProc = AFreeProc;
  info->fInstance = AInstance;
  // A thread that has run no script has an empty call stack and no type: nothing to make.
  if (TScriptingContext* ctx = PeekScriptingContext()) {
    info->fScriptingCallstack = ctx->Callstack();
    info->fScriptingType = ctx->LastNewType();
  }
  if (CallstackWanted()) info->fCallstack = ZOZSystem::GetCallstack(TThread::CurrentThreadId());
  // Only components can announce their destruction, so other objects get no guard.
  if (auto* component = dynamic_cast<TComponent*>(AInstance)) info->fARCGuard = ::New<TARCGuardComponent>(component, info);
  if (AInstance) {
    info->fClassName = AInstance->ClassName();
    // Its collection frees it.
    if (dynamic_cast<TCollectionItem*>(AInstance)) info->Expropriate();
  }
  return info;
}

void TARCInfo::IncRefCounter() {
  // Relaxed order is enough here: the caller already holds a counted copy, so the record cannot
  // vanish meanwhile.
  for (TARCInfo* i = this; i; i = i->fGroupInfo) i->fRefCounter.fetch_add(1, std::memory_order_relaxed);
}

int32_t TARCInfo::DecRefCounter() {
  int32_t last = 0;
  // The chain ends at the outermost record, so last is that record's count. The acquire-release
  // order lets the thread that reaches zero see what other threads wrote before their release.
  for (TARCInfo* i = this; i; i = i->fGroupInfo) last = i->fRefCounter.fetch_sub(1, std::memory_order_acq_rel) - 1;
  return last;
}

int32_t TARCInfo::GetRefCounter() const {
  const TARCInfo* i = this;
  while (i->fGroupInfo) i = i->fGroupInfo;
  return i->fRefCounter.load(std::memory_order_acquire);
}

// In a group the outermost record decides about the object and each inner one then deletes only
// itself. For an owned component the record stays alive with a count of 0 until ReleasedByARCGuard
// deletes it.
void TARCInfo::Drop() {
  if (fGroupInfo) {
    fGroupInfo->Drop();
    DropInfo();
    return;
  }
  // An owned component stays with its owner; the guard reports its destruction.
  if (IsGuardOwned()) return;
  if (fInstance) FreeInstance();
  DropInfo();
}

// Deletes the record but leaves the object alone. Callers must not touch the record afterwards.
void TARCInfo::DropInfo() {
  ReleaseResources();
  delete this;
}

void TARCInfo::ReleaseResources() {
  fClassName.clear();
  // Each pointer is cleared before its object is freed, so a call that comes back here finds
  // nothing to free again.
  TARCObservers* observers = fFreeObservers;
  fFreeObservers = nullptr;
  FreeObj(observers);
  TARCGuardComponent* guard = fARCGuard;
  fARCGuard = nullptr;
  FreeObj(guard);
}

void TARCInfo::FreeInstance() {
  if (fInstanceIsReleased) {
    LogDeferred(llText, [this] { return u"instance of type " + fClassName + u" already released"; });
    return;
  }
  if (fExpropriated) {
    LogDeferred(llText, [this] { return u"instance of type " + fClassName + u" is expropriated from freeing by ARC"; });
    return;
  }
  // A script has freed it already: never twice.
  if (fScriptingFreeCalled) {
    LogDeferred(llText, [this] { return u"instance of type " + fClassName + u" already freed by scripting"; });
    return;
  }
  // Observers are told while the object still exists. The early returns above tell nobody.
  NotifyFree(fInstance);
  // The guard must forget the record first. Otherwise it would take this destruction for one from
  // elsewhere, and with the count at 0 ReleasedByARCGuard would delete the record that Drop still
  // uses.
  if (fARCGuard) fARCGuard->SetARCInfo(nullptr);
  try {
    LogDeferred(llText, [this] { return u"arc free instance " + Hex(fInstance) + u": " + fClassName; });
    fARCFreeProc(fInstance);
  } catch (...) {
    // A failing free routine does not stop the release.
  }
}

void TARCInfo::NotifyFree(TObject* AInstance) {
  if (fFreeObservers) fFreeObservers->Notify(AInstance);
}

void TARCInfo::ReleasedByARCGuard(TComponent* AComponent) {
  // The guard is about to hand itself to the dying component, so ReleaseResources must not free it
  // as well.
  fARCGuard = nullptr;
  NotifyFree(AComponent);
  // A count of 0 means that the variants went first and Drop left the component to its owner; the
  // record has no further use and is deleted below.
  if (GetRefCounter() != 0) {
    MarkAsReleased();  // the variants that still refer to it fail the use check
    return;
  }
  ReleaseResources();
  delete this;
}

bool TARCInfo::IsGuardOwned() const { return fARCGuard && fARCGuard->IsOwned(); }

String TARCInfo::ScriptingInfo() const {
  return u"Scripting type: " + fScriptingType + u"\r\nScripting callstack when created:\r\n" + fScriptingCallstack;
}

// Shows this record's own count, while TARCData::RefCount gives the outermost one.
String TARCInfo::DebugInfo() const {
  // "owned" is always the text of a true Boolean.
  String s = ZOZSystem::Format(u"ARC: class: %0:s, rc: %1:d, owned: %2:s",
                               {fClassName, static_cast<int>(fRefCounter.load()), String(u"-1")});
  if (fExpropriated) s += u", ownership expropriated";
  if (fInstanceIsReleased) s += u", already released !!!";
  if (!fCallstack.empty()) s += u"\r\ncallstack when created:\r\n" + fCallstack;
  return s;
}

// ---------------------------------------------------------------- TARCData

Variant TARCData::New(TObject* obj) { return Make(obj, nullptr); }

Variant TARCData::NewWithFreeProc(TObject* obj, const TARCFreeProc& freeProc) { return Make(obj, &freeProc); }

bool TARCData::IsARC(const Variant& v) { return gType && v.VarType() == gType->VarType(); }

TARCInfo* TARCData::Info(const Variant& v) {
  if (!IsARC(v)) RaiseVarInvalidOp();
  return InfoOf(v.Data());
}

void TARCData::ExpropriateOwnership(Variant& v) {
  if (IsARC(v)) InfoOf(v.Data())->Expropriate();
}

Integer TARCData::RefCount(const Variant& v) { return Info(v)->GetRefCounter(); }

// The observer is told by FreeInstance or by the guard. When the last variant of an expropriated
// object goes, the observers are freed without being told.
TARCObserver* TARCData::AddFreeObserver(const Variant& v, const TARCObserverNotify& AOnNotify) {
  TARCInfo* info = Info(v);
  if (!info->fFreeObservers) info->fFreeObservers = ::New<TARCObservers>();
  return info->fFreeObservers->New(AOnNotify);
}

TVarType TARCData::VarType() { return gType ? gType->VarType() : varEmpty; }

// Makes no use check of its own; CheckUse is a separate call.
TObject* TARCData::Instance(const Variant& v) {
  Info(v);  // counted variants only
  return InstanceOf(v.Data());
}

void TARCData::CheckUse(const Variant& v) {
  if (IsARC(v)) CheckUseOf(InfoOf(v.Data()));
}

void TARCData::RaiseInvalidUse(const TARCInfo* info) {
  String details = u"\r\n\r\n" + info->ScriptingInfo() + u"\r\n\r\n" + info->DebugInfo();
  // With both flags set, the script's own Free is reported in preference to the release. The
  // general exception at the end is for a record with neither case.
  if (ARCCheckUseAfterFree && info->fScriptingFreeCalled)
    throw EVariantARCUseAfterScriptingFreeCall(SARCUseAfterScriptingFree + details);
  if (info->fInstanceIsReleased) throw EVariantARCUseAfterInstanceRelease(SARCUseAfterRelease + details);
  throw EVariantARCInvalidUse(info->DebugInfo());
}

void InitializeARCData() {
  // The type comes before the hooks, since Make needs gType to build a counted variant.
  gType = ::New<TARCDataVariantType>();
  SetARCNewHook(&Make);
  SetARCExpropriateHook(&TARCData::ExpropriateOwnership);
}

void FinalizeARCData() {
  // Taken down in reverse: the hooks go first, then gType is cleared before the type is freed, so
  // Make and IsARC do not reach a dying type.
  SetARCNewHook(nullptr);
  SetARCExpropriateHook(nullptr);
  TARCDataVariantType* t = gType;
  gType = nullptr;
  FreeObj(t);
}
