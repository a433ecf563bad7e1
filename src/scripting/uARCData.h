// Reference-counted object variants: an object handed to a script travels in a
// variant of a custom type that counts its copies and frees the object with the last
// one, unless its ownership was given up or another component owns it. A guard notices
// a counted component destroyed by someone else, so that later use is reported instead
// of touching freed memory. With counting switched off the object's address travels as
// a plain 64-bit integer variant.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "runtime/uHelperTObject.h"
#include "sys/system/Component.h"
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

using TARCObserverNotify = std::function<void(TObject*)>;
class TARCObservers;

class TARCObserver : public TObject {
  PM_CLASS(TARCObserver, TObject)
 public:
  // Attaches itself to AOwner.
  TARCObserver(TARCObservers* AOwner, const TARCObserverNotify& AOnNotify);
  // Leaves its owner's list when it still has an owner.
  ~TARCObserver() override;

 private:
  friend class TARCObservers;
  TARCObservers* fOwner;
  TARCObserverNotify fOnNotify;
};

// Owns its observers.
class TARCObservers : public TObject {
  PM_CLASS(TARCObservers, TObject)
 public:
  TARCObservers() = default;
  ~TARCObservers() override;
  TARCObserver* New(const TARCObserverNotify& AOnNotify);
  void Attach(TARCObserver* AObserver);
  void Detach(TARCObserver* AObserver);
  // Every observer in order; an observer's exception is swallowed.
  void Notify(TObject* AInstance);
  Integer Count() const { return static_cast<Integer>(fObservers.size()); }

 private:
  std::vector<TARCObserver*> fObservers;
};

struct TARCInfo;

// Watches a counted component for its destruction by someone else.
class TARCGuardComponent : public TComponent {
  PM_CLASS(TARCGuardComponent, TComponent)
 public:
  TARCGuardComponent(TComponent* AGuardedComponent, TARCInfo* ARCInfo);
  void BeforeDestruction() override;
  TARCInfo* ARCInfo() const { return fARCInfo; }
  void SetARCInfo(TARCInfo* value) { fARCInfo = value; }
  // The guarded component has an owner, or is a control with a parent.
  bool IsOwned() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TARCInfo* fARCInfo;
  TComponent* fGuardedComponent;
};

// The record shared by all copies of one counted variant.
struct TARCInfo {
  TARCFreeProc fARCFreeProc;
  String fClassName;
  TARCObservers* fFreeObservers = nullptr;  // made on first use
  bool fExpropriated = false;
  bool fInstanceIsReleased = false;
  bool fScriptingFreeCalled = false;
  // Copies on several threads (variants are made on pool threads) count exactly.
  std::atomic<int32_t> fRefCounter{1};
  TARCGuardComponent* fARCGuard = nullptr;  // owned
  TObject* fInstance = nullptr;
  TARCInfo* fGroupInfo = nullptr;  // the enclosing record of a group
  String fScriptingCallstack;
  String fScriptingType;
  String fCallstack;

  static TARCInfo* New(TObject* AInstance, const TARCFreeProc& AFreeProc);
  // Along the group chain.
  void IncRefCounter();
  // Along the group chain; returns the outermost record's new count.
  int32_t DecRefCounter();
  // The outermost record's count.
  int32_t GetRefCounter() const;
  void Drop();
  void DropInfo();
  void ReleaseResources();
  void FreeInstance();
  void Expropriate() { fExpropriated = true; }
  void MarkAsReleased() { fInstanceIsReleased = true; }
  void MarkAsFreeByScripting() { fScriptingFreeCalled = true; }
  void NotifyFree(TObject* AInstance);
  void ReleasedByARCGuard(TComponent* AComponent);
  bool IsGuardOwned() const;
  String DebugInfo() const;
  String ScriptingInfo() const;
};

class TARCData {
 public:
  TARCData() = delete;
  static Variant New(TObject* obj);
  static Variant NewWithFreeProc(TObject* obj, const TARCFreeProc& freeProc);
  // Marks the wrapped object as not owned; other variants are left alone.
  static void ExpropriateOwnership(Variant& v);
  static Integer RefCount(const Variant& v);
  // The observer belongs to the record's list.
  static TARCObserver* AddFreeObserver(const Variant& v, const TARCObserverNotify& AOnNotify);
  static TVarType VarType();
  static bool IsARC(const Variant& v);
  static TObject* Instance(const Variant& v);
  // The record of a counted variant; raises for others.
  static TARCInfo* Info(const Variant& v);
  // Raises EVariantARCInvalidUse's kinds for a variant whose object may not be used.
  static void CheckUse(const Variant& v);
  [[noreturn]] static void RaiseInvalidUse(const TARCInfo* info);
};

void InitializeARCData();
void FinalizeARCData();
