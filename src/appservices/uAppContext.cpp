/*
 * Resolves a GUID first among this context's extensions and then up the chain of parents. The
 * first lookup that finds an extension initialises it, and that in turn looks up whatever it
 * requires. fLock guards the lists and stays held during Init, so the nested lookups rely on the
 * same thread being able to enter it again. Dispose walks back through the initialisation order,
 * then the registration order, and lets go of the parent last.
 */
#include "appservices/uAppContext.h"

#include <algorithm>

#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmApplicationContext)
PM_CLASS_IMPL(TPmApplicationContextExtension)

namespace {
[[noreturn]] void RaiseAC(const Char* text, const TGUID& iid) {
  throw EApplicationContext(Format(text, {iid.ToString()}));
}
}  // namespace

// --- TPmApplicationContext ---

TPmApplicationContext::TPmApplicationContext(const IPtr<IPmApplicationContext>& parent) : fParent(parent) {
  // Kept so that registration can check the ancestors; when the parent lacks this interface, that
  // check is skipped.
  if (fParent) Supports(fParent, fParentInternals);
}

HRESULT TPmApplicationContext::QueryInterface(const TGUID& iid, void** obj) {
  if (inherited::QueryInterface(iid, obj) == S_OK) return S_OK;
  return Lookup(iid, obj);
}

HRESULT TPmApplicationContext::Lookup(const TGUID& iid, void** obj) {
  IPtr<IPmApplicationContext> parent;
  {
    TLockGuard guard(fLock);
    auto it = fIIDs.find(iid);
    if (it != fIIDs.end()) {
      // Copied out of the vector because Init may register more extensions and so move the
      // vector's storage.
      IPtr<IInterface> ext = fExtensions[it->second];
      auto ints = AsIntf<IPmApplicationContextExtensionInternals>(ext);
      if (!ints) RaiseIntfCastError();
      if (!ints->GetInitialized()) {
        // A lookup that comes back for an extension whose Init is under way on this
        // thread would recurse without end.
        if (std::find(fInitializing.begin(), fInitializing.end(), iid) != fInitializing.end())
          RaiseAC(rsACCyclicRequirement, iid);
        // If A requires B and B requires A, the list holds A, B when A is asked for again, and
        // that lookup raises. The scope exit also pops after a throw, so a later lookup can try
        // again.
        fInitializing.push_back(iid);
        bool didInit;
        {
          TScopeExit atEnd([&] { fInitializing.pop_back(); });
          didInit = ints->Init(IPtr<IPmApplicationContext>(this));
        }
        // Added after Init returns, so required extensions come first: if A requires B, the order
        // is B, A, and teardown disposes A before B.
        if (didInit) fInitOrder.push_back(ints);
      }
      return ext->QueryInterface(iid, obj);
    }
    // The copied reference keeps the parent alive during the call below, even if another thread
    // disposes this context.
    parent = fParent;
  }
  if (!parent) return E_NOINTERFACE;
  return parent->QueryExtension(iid, obj);
}

void TPmApplicationContext::GetExtension(const TGUID& iid, void** obj) {
  if (QueryExtension(iid, obj) != S_OK) RaiseAC(rsACNotRegistered, iid);
}

bool TPmApplicationContext::SupportsExtension(const TGUID& iid, void** obj) { return QueryExtension(iid, obj) == S_OK; }

HRESULT TPmApplicationContext::QueryExtension(const TGUID& iid, void** obj) { return Lookup(iid, obj); }

void TPmApplicationContext::RegisterExtension(const TGUID& iid, IInterface* extension) {
  IPtr<IPmApplicationContextInternals> parent;
  {
    TLockGuard guard(fLock);
    if (fDisposed) throw EApplicationContext(rsACDisposed);
    parent = fParentInternals;
  }
  // Ancestors are asked with this lock released, hence the second test of fDisposed below.
  if (parent) parent->CheckNotInParent(iid);
  TLockGuard guard(fLock);
  if (fDisposed) throw EApplicationContext(rsACDisposed);
  if (fIIDs.count(iid)) RaiseAC(rsACAlreadyRegistered, iid);
  fExtensions.emplace_back(extension);
  {
    // If the map insertion throws, the new slot is removed again, keeping vector and map in step.
    TScopeExit undo([&] { fExtensions.pop_back(); });
    fIIDs.emplace(iid, static_cast<Integer>(fExtensions.size() - 1));
    undo.Dismiss();
  }
}

void TPmApplicationContext::UnregisterExtension(const TGUID& iid, bool dispose) {
  IPtr<IPmApplicationContextExtensionInternals> removed;
  {
    TLockGuard guard(fLock);
    if (fDisposed) throw EApplicationContext(rsACDisposed);
    auto it = fIIDs.find(iid);
    if (it == fIIDs.end()) return;
    Integer i = it->second;
    fIIDs.erase(it);
    removed = AsIntf<IPmApplicationContextExtensionInternals>(fExtensions[i]);
    // The slot is cleared, not erased, because fIIDs stores indexes: after removing index 1 of
    // three, the last extension is still found at 2.
    fExtensions[i] = nullptr;
    auto pos = std::find(fInitOrder.begin(), fInitOrder.end(), removed);
    if (pos != fInitOrder.end()) fInitOrder.erase(pos);
  }
  if (dispose && removed) AsIntf<IPmDisposable>(removed)->Dispose();
}

IPtr<IPmApplicationContext> TPmApplicationContext::CreateChildContext() {
  return IPtr<IPmApplicationContext>(New<TPmApplicationContext>(IPtr<IPmApplicationContext>(this)));
}

// Looks only upwards, from the top context down to this one. A GUID already registered in a child
// goes unnoticed, and the child's lookups keep finding its own extension.
void TPmApplicationContext::CheckNotInParent(const TGUID& iid) {
  IPtr<IPmApplicationContextInternals> parent;
  {
    TLockGuard guard(fLock);
    parent = fParentInternals;
  }
  if (parent) parent->CheckNotInParent(iid);
  TLockGuard guard(fLock);
  if (fIIDs.count(iid)) RaiseAC(rsACInParent, iid);
}

namespace {
// Each failure is swallowed so that one extension cannot keep the rest from being disposed.
template <class T>
void DisposeAllReversed(std::vector<T>& list) noexcept {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!*it) continue;
    try {
      AsIntf<IPmDisposable>(*it)->Dispose();
    } catch (...) {
    }
  }
}
}  // namespace

void TPmApplicationContext::Dispose() {
  // The extensions' Dispose drops their references to this context; keep it alive
  // until the walk is over.
  IPtr<IInterface> self(static_cast<IPmDisposable*>(this));
  IPtr<IPmApplicationContext> parent;
  IPtr<IPmApplicationContextInternals> parentInternals;
  std::vector<IPtr<IInterface>> extensions;
  std::vector<IPtr<IPmApplicationContextExtensionInternals>> initOrder;
  {
    TLockGuard guard(fLock);
    // Set before the walks, so an extension that tries to register another from its Dispose gets
    // rsACDisposed.
    fDisposed = true;
    DisposeAllReversed(fInitOrder);
    fIIDs.clear();
    initOrder.swap(fInitOrder);
    // This walk also reaches the extensions that no lookup ever initialised.
    DisposeAllReversed(fExtensions);
    extensions.swap(fExtensions);
    parent = std::move(fParent);
    parentInternals = std::move(fParentInternals);
  }
  // The references go after the lock is released: a last release may run teardown
  // that asks this context again.
  try {
    initOrder.clear();
    extensions.clear();
    parentInternals = nullptr;
    parent = nullptr;
  } catch (...) {
  }
}

void TPmApplicationContext::BeforeDestruction() {
  // Harmless after an explicit Dispose: the lists are then empty.
  Dispose();
  inherited::BeforeDestruction();
}

// --- TPmApplicationContextExtension ---

bool TPmApplicationContextExtension::Init(const IPtr<IPmApplicationContext>& appContext) {
  // Dispose leaves this flag set, so a disposed extension is not initialised again.
  if (fIntialized.load()) return false;
  {
    TLockGuard guard(fContextLock);
    fAppContext = appContext;
  }
  std::vector<String> required;
  GetRequiredExtensions(required);
  for (const String& text : required) {
    TGUID iid = StringToGUID(text);
    IPtr<IInterface> found;
    // This lookup also initialises the required extension, so it is ready before DoInitialize
    // runs.
    if (!appContext->SupportsExtension(iid, found.out()))
      throw EApplicationContextDependenceNotFound(Format(rsACRequires, {iid.ToString()}));
  }
  DoInitialize();
  // Set last: if a requirement is missing or DoInitialize throws, the next lookup runs Init again.
  fIntialized.store(true);
  return true;
}

void TPmApplicationContextExtension::Dispose() {
  DoDispose();
  // Declared outside the guarded block, so the reference is released after fContextLock is left.
  IPtr<IPmApplicationContext> ctx;
  {
    TLockGuard guard(fContextLock);
    ctx = std::move(fAppContext);
  }
}

IPtr<IPmApplicationContext> TPmApplicationContextExtension::GetAppContext() const {
  TLockGuard guard(fContextLock);
  return fAppContext;
}
