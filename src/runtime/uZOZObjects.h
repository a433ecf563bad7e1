// The runtime library's reference-counted object bases.
#pragma once

#include <atomic>

#include "runtime/iAppContext.h"
#include "runtime/uComObj.h"
#include "sys/system/Interfaces.h"

// The platform's counted base: a release that arrives while the object destroys
// itself neither counts nor destroys a second time, and an exception out of the last
// release is reported to the debugger output and passed on.
class TNRLInterfacedObject : public TInterfacedObject {
  PM_CLASS(TNRLInterfacedObject, TInterfacedObject)
 public:
  Integer _Release() override;
  virtual String GetDebugText();
  virtual bool IsValid() { return true; }
  bool Destroying() const { return fDestroying.load(); }

 private:
  std::atomic<bool> fDestroying{false};  // written by every releasing thread
};

// A counted base that knows its application context.
class TNRLInterfacedObject2
    : public TImplements<TNRLInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable> {
  PM_CLASS(TNRLInterfacedObject2, TImplements<TNRLInterfacedObject, IPmAppContext2, IPmAppContext, IPmDisposable>)
 public:
  void ConnectToAppContext(const IPtr<IPmApplicationContext>& appContext) override;
  IPtr<IPmApplicationContext> GetAppContext() override { return fAppContext; }
  void Dispose() override;
  // The destructor's two steps (DoFinalize, drop the context) run here, where the
  // overrides of DoFinalize are still reached.
  void BeforeDestruction() override;

 protected:
  virtual void DoFinalize() {}
  virtual void DoInitialize() {}

 private:
  IPtr<IPmApplicationContext> fAppContext;
};

// The platform's COM object base, with the same guarded release.
class TNRLCOMObject : public TComObject {
  PM_CLASS(TNRLCOMObject, TComObject)
 public:
  using TComObject::TComObject;
  Integer ObjAddRef() override { return TComObject::ObjAddRef(); }
  Integer ObjRelease() override;
  virtual String GetDebugText();
  virtual bool IsValid() { return true; }
  // True when the class's own name is exactly `name` (case-sensitive).
  static bool FastClassNameIs(TClass cls, const char* name);

 private:
  std::atomic<bool> fDestroying{false};  // written by every releasing thread
};
