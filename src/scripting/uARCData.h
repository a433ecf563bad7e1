// Reference-counted object variants: an object handed to a script travels in a
// variant of a custom type that counts its copies and frees the object with the last
// one, unless its ownership was given up. With counting switched off the object's
// address travels as a plain 64-bit integer variant.
#pragma once

#include "runtime/uHelperTObject.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Variant.h"

class EVariantARC : public Exception {
  PM_EXCEPTION(EVariantARC, Exception)
};
class EVariantARCUnsupportedCastTo : public EVariantARC {
  PM_EXCEPTION(EVariantARCUnsupportedCastTo, EVariantARC)
};
class EVariantARCInvalidUse : public EVariantARC {
  PM_EXCEPTION(EVariantARCInvalidUse, EVariantARC)
};
class EVariantARCUseAfterScriptingFreeCall : public EVariantARCInvalidUse {
  PM_EXCEPTION(EVariantARCUseAfterScriptingFreeCall, EVariantARCInvalidUse)
};
class EVariantARCUseAfterInstanceRelease : public EVariantARCInvalidUse {
  PM_EXCEPTION(EVariantARCUseAfterInstanceRelease, EVariantARCInvalidUse)
};

// Process-wide switches; nothing changes them after start.
extern bool ARCEnabled;            // initially true
extern bool ARCCheckUseAfterFree;  // initially false

// The record shared by all copies of one counted variant.
struct TARCInfo {
  TARCFreeProc fARCFreeProc;
  String fClassName;
  bool fExpropriated = false;
  bool fInstanceIsReleased = false;
  bool fScriptingFreeCalled = false;
  Integer fRefCounter = 1;
  TObject* fInstance = nullptr;

  static TARCInfo* New(TObject* instance, TARCFreeProc freeProc);
  void Expropriate() { fExpropriated = true; }
  void MarkAsReleased() { fInstanceIsReleased = true; }
  void MarkAsFreeByScripting() { fScriptingFreeCalled = true; }
  String DebugInfo() const;
};

class TARCData {
 public:
  TARCData() = delete;
  static Variant New(TObject* obj);
  static Variant NewWithFreeProc(TObject* obj, const TARCFreeProc& freeProc);
  // Marks the wrapped object as not owned; other variants are left alone.
  static void ExpropriateOwnership(Variant& v);
  static Integer RefCount(const Variant& v);
  static TVarType VarType();
  static bool IsARC(const Variant& v);
  static TObject* Instance(const Variant& v);
  static void CheckUse(const Variant& v);
};

void InitializeARCData();
void FinalizeARCData();
