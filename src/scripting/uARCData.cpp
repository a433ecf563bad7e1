#include "scripting/uARCData.h"

#include "runtime/iZOZSystem.h"
#include "runtime/uHelperTObject.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(EVariantARC)
PM_CLASS_IMPL(EVariantARCUnsupportedCastTo)
PM_CLASS_IMPL(EVariantARCInvalidUse)
PM_CLASS_IMPL(EVariantARCUseAfterScriptingFreeCall)
PM_CLASS_IMPL(EVariantARCUseAfterInstanceRelease)

bool ARCEnabled = true;
bool ARCCheckUseAfterFree = false;

namespace {

const char16_t* const SARCUnsupportedCastTo = u"Konverze z variant ARC typu do variant typu %0:d není podporovaná";
const char16_t* const SARCUseAfterScriptingFree = u"Objekt je použit poté, co se na něm ve skriptingu zavolala metoda Free";
const char16_t* const SARCUseAfterRelease = u"Objekt je použit po svém uvolnění";

TObject* InstanceOf(const TVarData& d) { return static_cast<TObject*>(d.VAny.VPtr1); }
TARCInfo* InfoOf(const TVarData& d) { return static_cast<TARCInfo*>(d.VAny.VPtr2); }

// Frees the object, except a counted object that still has interface references:
// that one is left to them.
void DefaultFree(TObject* obj) {
  if (auto* io = dynamic_cast<TInterfacedObject*>(obj); io && io->RefCount() != 0) return;
  FreeObj(obj);
}

void FreeInstance(TARCInfo* info) {
  if (info->fInstanceIsReleased || info->fExpropriated) return;
  try {
    if (info->fARCFreeProc) info->fARCFreeProc(info->fInstance);
  } catch (...) {
    // A failing free routine does not stop the release.
  }
}

void Drop(TARCInfo* info) {
  if (info->fInstance) FreeInstance(info);
  delete info;
}

void CheckUseOf(const TARCInfo* info) {
  String msg;
  if (ARCCheckUseAfterFree && info->fScriptingFreeCalled) {
    throw EVariantARCUseAfterScriptingFreeCall(String(SARCUseAfterScriptingFree) + u"\r\n\r\n" + info->DebugInfo());
  }
  if (info->fInstanceIsReleased)
    throw EVariantARCUseAfterInstanceRelease(String(SARCUseAfterRelease) + u"\r\n\r\n" + info->DebugInfo());
}

class TARCDataVariantType : public TCustomVariantType {
  PM_CLASS(TARCDataVariantType, TCustomVariantType)
 public:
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
    CheckUseOf(InfoOf(src));
    if (target != varInt64)
      throw EVariantARCUnsupportedCastTo(ZOZSystem::Format(SARCUnsupportedCastTo, {static_cast<int>(target)}));
    dest.VType = varInt64;
    dest.VInt64 = reinterpret_cast<intptr_t>(InstanceOf(src));
  }
  void Clear(TVarData& v) const override {
    TARCInfo* info = InfoOf(v);
    if (info && --info->fRefCounter == 0) Drop(info);
  }
  void Copy(TVarData& dest, const TVarData& src, bool) const override {
    dest = src;
    if (TARCInfo* info = InfoOf(src)) ++info->fRefCounter;
  }
  bool CompareOp(const TVarData& l, const TVarData& r, TVarOp op) const override {
    if (op != opCmpEQ && op != opCmpNE) RaiseVarInvalidOp();
    auto address = [this](const TVarData& d) -> uintptr_t {
      if (d.VType == VarType()) return reinterpret_cast<uintptr_t>(InstanceOf(d));
      if (d.VType == varByte) return d.VByte;
      RaiseVarInvalidOp();
    };
    bool eq = address(l) == address(r);
    return op == opCmpEQ ? eq : !eq;
  }
};

TARCDataVariantType* gType = nullptr;

Variant Make(TObject* obj, const TARCFreeProc* freeProc) {
  if (!ARCEnabled || !gType) return Variant(static_cast<long long>(reinterpret_cast<intptr_t>(obj)));
  TARCInfo* info = TARCInfo::New(obj, freeProc ? *freeProc : TARCFreeProc(DefaultFree));
  Variant r;
  r.Data().VType = gType->VarType();
  r.Data().VAny.VPtr1 = obj;
  r.Data().VAny.VPtr2 = info;
  return r;
}

}  // namespace

PM_CLASS_IMPL(TARCDataVariantType)

TARCInfo* TARCInfo::New(TObject* instance, TARCFreeProc freeProc) {
  auto* info = new TARCInfo;
  info->fARCFreeProc = std::move(freeProc);
  info->fInstance = instance;
  if (instance) info->fClassName = instance->ClassName();
  return info;
}

String TARCInfo::DebugInfo() const {
  String s = ZOZSystem::Format(u"ARC: class: %0:s, rc: %1:d, owned: %2:s", {fClassName, fRefCounter, String(u"-1")});
  if (fExpropriated) s += u", ownership expropriated";
  if (fInstanceIsReleased) s += u", already released !!!";
  return s;
}

Variant TARCData::New(TObject* obj) { return Make(obj, nullptr); }

Variant TARCData::NewWithFreeProc(TObject* obj, const TARCFreeProc& freeProc) { return Make(obj, &freeProc); }

bool TARCData::IsARC(const Variant& v) { return gType && v.VarType() == gType->VarType(); }

void TARCData::ExpropriateOwnership(Variant& v) {
  if (IsARC(v)) InfoOf(v.Data())->Expropriate();
}

Integer TARCData::RefCount(const Variant& v) {
  if (!IsARC(v)) RaiseVarInvalidOp();
  return InfoOf(v.Data())->fRefCounter;
}

TVarType TARCData::VarType() { return gType ? gType->VarType() : varEmpty; }

TObject* TARCData::Instance(const Variant& v) {
  if (!IsARC(v)) RaiseVarInvalidOp();
  return InstanceOf(v.Data());
}

void TARCData::CheckUse(const Variant& v) {
  if (IsARC(v)) CheckUseOf(InfoOf(v.Data()));
}

void InitializeARCData() {
  gType = New<TARCDataVariantType>();
  SetARCNewHook(&Make);
  SetARCExpropriateHook(&TARCData::ExpropriateOwnership);
}

void FinalizeARCData() {
  SetARCNewHook(nullptr);
  SetARCExpropriateHook(nullptr);
  TARCDataVariantType* t = gType;
  gType = nullptr;
  FreeObj(t);
}
