// The application context (a service locator by interface GUID) and the base of the
// extensions it hands out.
#pragma once

#include <atomic>
#include <unordered_map>
#include <vector>

#include "appservices/iAppContextGlobal.h"
#include "runtime/iZOZStyle.h"
#include "sys/system/SyncObjs.h"

// Also the style marker: a context answers it itself, before any extension.
class TPmApplicationContext : public TImplements<TInterfacedObject, IPmDisposable, IPmApplicationContextInternals,
                                                IPmApplicationContext, IPmStyle> {
  PM_CLASS(TPmApplicationContext, TImplements<TInterfacedObject, IPmDisposable, IPmApplicationContextInternals,
                                              IPmApplicationContext, IPmStyle>)
 public:
  // parent: null for the top context.
  explicit TPmApplicationContext(const IPtr<IPmApplicationContext>& parent);

  // The context's own interfaces first; any other GUID is looked up as an extension.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;

  // IPmApplicationContext
  void GetExtension(const TGUID& iid, void** obj) override;
  bool SupportsExtension(const TGUID& iid, void** obj) override;
  HRESULT QueryExtension(const TGUID& iid, void** obj) override;
  // IPmApplicationContextInternals
  void RegisterExtension(const TGUID& iid, IInterface* extension) override;
  void UnregisterExtension(const TGUID& iid, bool dispose) override;
  IPtr<IPmApplicationContext> CreateChildContext() override;
  void CheckNotInParent(const TGUID& iid) override;
  // IPmDisposable
  void Dispose() override;

  void BeforeDestruction() override;

 private:
  HRESULT Lookup(const TGUID& iid, void** obj);

  std::vector<IPtr<IInterface>> fExtensions;  // registration order; an unregistered slot stays null
  std::unordered_map<TGUID, Integer> fIIDs;   // GUID -> index in fExtensions
  IPtr<IPmApplicationContext> fParent;
  IPtr<IPmApplicationContextInternals> fParentInternals;
  TCriticalSection fLock;
  std::vector<IPtr<IPmApplicationContextExtensionInternals>> fInitOrder;
  std::vector<TGUID> fInitializing;  // GUIDs whose Init runs now (required-extension cycles)
  bool fDisposed = false;
};

// The base of every extension. Derived classes that serve an interface derived from
// IPmApplicationContextExtension list it through TACeImplements (below).
class TPmApplicationContextExtension
    : public TImplements<TInterfacedObject, IPmDisposable, IPmApplicationContextExtensionInternals,
                         IPmApplicationContextExtension> {
  PM_CLASS(TPmApplicationContextExtension,
           TImplements<TInterfacedObject, IPmDisposable, IPmApplicationContextExtensionInternals,
                       IPmApplicationContextExtension>)
 public:
  TPmApplicationContextExtension() = default;

  // IPmApplicationContextExtensionInternals
  bool GetInitialized() override { return fIntialized.load(); }
  bool Init(const IPtr<IPmApplicationContext>& appContext) override;
  // IPmApplicationContextExtension: the extension's own lock, for its users and derived classes.
  void Lock() override { fLock.Enter(); }
  void Unlock() override { fLock.Leave(); }
  // IPmDisposable: DoDispose, then the context reference is dropped. A context's teardown
  // calls it twice on an initialised extension.
  void Dispose() override;

  // The context given to Init; null before Init and after Dispose.
  IPtr<IPmApplicationContext> GetAppContext() const;

 protected:
  virtual void DoInitialize() {}
  // Must tolerate a second call and a call without DoInitialize: release by take-and-clear.
  virtual void DoDispose() {}
  // Adds the braced GUIDs of the extensions that must be available before this one.
  virtual void GetRequiredExtensions(std::vector<String>& list) {}

 private:
  std::atomic<bool> fIntialized{false};
  IPtr<IPmApplicationContext> fAppContext;
  TCriticalSection fLock;
  mutable TCriticalSection fContextLock;  // guards fAppContext
};

// An extension class that serves the extension interfaces Intfs (each derived from
// IPmApplicationContextExtension): forwards their Lock/Unlock to the base.
template <class Base, class... Intfs>
class TACeImplements : public TImplements<Base, Intfs...> {
 public:
  using TImplements<Base, Intfs...>::TImplements;
  void Lock() override { Base::Lock(); }
  void Unlock() override { Base::Unlock(); }
};
