// Reference-counted interfaces identified by GUID.
//
// An interface is a struct deriving (singly) from IInterface with pure virtual
// methods and `static constexpr TGUID IID`. A class lists the interfaces it implements
// once: `class TFoo : public TImplements<TInterfacedObject, IFoo, IBar>`; the template
// answers QueryInterface for exactly those GUIDs (and IInterface), as an interface
// table does. IPtr<I> is the counted reference.
#pragma once

#include <atomic>
#include <type_traits>

#include "sys/system/Object.h"

struct IInterface {
  static constexpr TGUID IID = "{00000000-0000-0000-C000-000000000046}"_guid;
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual Integer _AddRef() = 0;
  virtual Integer _Release() = 0;

 protected:
  ~IInterface() = default;
};

// A release that happens in a destructor (IPtr going out of scope) cannot pass an
// exception on; it is reported to the debugger output instead.
void ReportReleaseError() noexcept;

template <class T>
class IPtr {
 public:
  IPtr() noexcept = default;
  IPtr(std::nullptr_t) noexcept {}
  IPtr(T* p) : fPtr(p) {
    if (fPtr) fPtr->_AddRef();
  }
  IPtr(const IPtr& o) : IPtr(o.fPtr) {}
  IPtr(IPtr&& o) noexcept : fPtr(o.fPtr) { o.fPtr = nullptr; }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(const IPtr<U>& o) : IPtr(static_cast<T*>(o.get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(IPtr<U>&& o) noexcept : fPtr(o.Detach()) {}

  ~IPtr() {
    if (fPtr) {
      T* p = fPtr;
      fPtr = nullptr;
      try {
        p->_Release();
      } catch (...) {
        ReportReleaseError();
      }
    }
  }

  // Assignment adds the new reference before it drops the old one; a release that
  // raises passes the exception on (the reference is dropped all the same).
  IPtr& operator=(const IPtr& o) {
    Assign(o.fPtr);
    return *this;
  }
  IPtr& operator=(IPtr&& o) {
    if (this != &o) {
      T* old = fPtr;
      fPtr = o.fPtr;
      o.fPtr = nullptr;
      if (old) old->_Release();
    }
    return *this;
  }
  IPtr& operator=(T* p) {
    Assign(p);
    return *this;
  }
  IPtr& operator=(std::nullptr_t) {
    Assign(nullptr);
    return *this;
  }

  T* operator->() const noexcept { return fPtr; }
  T& operator*() const noexcept { return *fPtr; }
  T* get() const noexcept { return fPtr; }
  explicit operator bool() const noexcept { return fPtr != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) noexcept { return a.fPtr == b.fPtr; }
  friend bool operator==(const IPtr& a, std::nullptr_t) noexcept { return a.fPtr == nullptr; }

  // For QueryInterface-style out parameters: clears this reference and returns the slot,
  // which the callee fills with a pointer that already carries its reference.
  void** out() {
    Assign(nullptr);
    return reinterpret_cast<void**>(&fPtr);
  }
  T* Detach() noexcept {
    T* p = fPtr;
    fPtr = nullptr;
    return p;
  }
  static IPtr Attach(T* p) noexcept {
    IPtr r;
    r.fPtr = p;
    return r;
  }

 private:
  void Assign(T* p) {
    if (p) p->_AddRef();
    T* old = fPtr;
    fPtr = p;
    if (old) old->_Release();
  }
  T* fPtr = nullptr;
};

// --- Interface queries ---
inline bool Supports(IInterface* intf, const TGUID& iid, void** obj) {
  return intf && intf->QueryInterface(iid, obj) == S_OK;
}
inline bool Supports(IInterface* intf, const TGUID& iid) {
  void* p = nullptr;
  if (!Supports(intf, iid, &p)) return false;
  static_cast<IInterface*>(p)->_Release();
  return true;
}
template <class I>
bool Supports(IInterface* intf, IPtr<I>& out) {
  IPtr<I> r;
  if (!Supports(intf, I::IID, r.out())) return false;
  out = std::move(r);
  return true;
}
template <class I, class J>
bool Supports(const IPtr<J>& intf, IPtr<I>& out) {
  return Supports<I>(static_cast<IInterface*>(intf.get()), out);
}
template <class J>
bool Supports(const IPtr<J>& intf, const TGUID& iid) {
  return Supports(static_cast<IInterface*>(intf.get()), iid);
}
template <class I>
bool Supports(TObject* obj, IPtr<I>& out) {
  IPtr<I> r;
  if (!obj || !obj->GetInterface(I::IID, r.out())) return false;
  out = std::move(r);
  return true;
}
inline bool Supports(TObject* obj, const TGUID& iid) {
  void* p = nullptr;
  if (!obj || !obj->GetInterface(iid, &p)) return false;
  static_cast<IInterface*>(p)->_Release();
  return true;
}

// The classic "as" on interfaces: raises EIntfCastError "Interface not supported".
[[noreturn]] void RaiseIntfCastError();
template <class I>
IPtr<I> AsIntf(IInterface* intf) {
  IPtr<I> r;
  if (!intf) return r;
  if (intf->QueryInterface(I::IID, r.out()) != S_OK) RaiseIntfCastError();
  return r;
}
template <class I, class J>
IPtr<I> AsIntf(const IPtr<J>& intf) {
  return AsIntf<I>(static_cast<IInterface*>(intf.get()));
}
template <class I>
IPtr<I> AsIntf(TObject* obj) {
  IPtr<I> r;
  if (!obj) return r;
  if (!obj->GetInterface(I::IID, r.out())) RaiseIntfCastError();
  return r;
}

// --- The interface table template ---
namespace pm_detail {
template <class Self, class I, class... Rest>
bool FindIntf(Self* self, const TGUID& iid, void** obj) {
  if (iid == I::IID) {
    I* p = static_cast<I*>(self);
    p->_AddRef();
    *obj = p;
    return true;
  }
  if constexpr (sizeof...(Rest) > 0)
    return FindIntf<Self, Rest...>(self, iid, obj);
  else
    return false;
}
}  // namespace pm_detail

// Base must provide QueryInterface, _AddRef and _Release (TInterfacedObject, or a class
// that answers them without counting).
template <class Base, class... Intfs>
class TImplements : public Base, public Intfs... {
 public:
  using Base::Base;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return Base::QueryInterface(iid, obj); }
  Integer _AddRef() override { return Base::_AddRef(); }
  Integer _Release() override { return Base::_Release(); }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (pm_detail::FindIntf<TImplements, Intfs...>(this, iid, obj)) return true;
    return Base::GetInterface(iid, obj);
  }
};

// The counted base. A new object carries one construction reference until
// AfterConstruction (New<T> runs it), so passing `this` as an interface from a
// constructor does not destroy it.
class TInterfacedObject : public TObject, public IInterface {
  PM_CLASS(TInterfacedObject, TObject)
 public:
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override;
  Integer _Release() override;
  void AfterConstruction() override;
  // Freed directly while references are still counted: BeforeDestruction runs now, and
  // the object itself goes with the last reference, so no holder is left dangling.
  void Destroy() override;
  // The construction's own reference, if AfterConstruction failed before dropping it, is
  // dropped first: the object then goes now, or with the last reference handed out meanwhile.
  void DestroyAfterFailedConstruction() override;
  bool GetInterface(const TGUID& iid, void** obj) override;

  // The count without the destroying mark.
  Integer RefCount() const;

 protected:
  // Set in the count while the object is being destroyed, so that references taken
  // and dropped by its destructor never reach zero again.
  static constexpr Integer kDestroyingMark = 0x40000000;
  std::atomic<Integer> fRefCount{1};

 private:
  void DestroyNow(bool runBeforeDestruction);
  bool fFreed = false;
  bool fConstructionReleased = false;
};

// Returns the object's IInterface (its identity for comparisons), or null.
IPtr<IInterface> ObjectAsUnknown(TObject* obj);
