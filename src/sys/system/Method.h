// Method pointers ("procedure of object"): an object and one of its member functions.
// Two delegates are equal when they name the same object and the same member
// function, so handler lists can add and remove them by identity.
//
//   TMethodPtr<void(TObject*)> OnChange;
//   OnChange = TMethodPtr<void(TObject*)>(this, &TForm1::ListChanged);
//   if (OnChange) OnChange(sender);
#pragma once

#include <cstring>
#include <type_traits>

// A method pointer of any signature, as type information hands it around: the
// object (Data), the call stub (Code) and the member function. Empty when Code is null.
struct TMethod {
  void* Data = nullptr;
  void* Code = nullptr;
  alignas(void*) unsigned char Target[2 * sizeof(void*)] = {};
  bool IsEmpty() const noexcept { return Code == nullptr; }
};

template <class Sig>
class TMethodPtr;

template <class R, class... A>
class TMethodPtr<R(A...)> {
 public:
  TMethodPtr() noexcept = default;
  TMethodPtr(std::nullptr_t) noexcept {}

  template <class C, class M>
  TMethodPtr(C* obj, M C::*method) noexcept {
    static_assert(sizeof(method) <= sizeof(fMethod), "member pointer too large");
    fObj = obj;
    std::memcpy(fMethod, &method, sizeof(method));
    fStub = &CallMember<C, M>;
  }
  template <class C, class M>
  TMethodPtr(const C* obj, M C::*method) noexcept : TMethodPtr(const_cast<C*>(obj), method) {}

  // A plain function with a data pointer; equal when both are the same.
  TMethodPtr(void* data, R (*fn)(void*, A...)) noexcept {
    fObj = data;
    std::memcpy(fMethod, &fn, sizeof(fn));
    fStub = &CallPlain;
  }

  R operator()(A... args) const { return fStub(fObj, fMethod, static_cast<A&&>(args)...); }
  explicit operator bool() const noexcept { return fStub != nullptr; }
  void* Data() const noexcept { return fObj; }  // the object (the classic TMethod.Data)

  // To and from the signature-free form; the caller vouches for the signature.
  TMethod ToMethod() const noexcept {
    TMethod m;
    m.Data = fObj;
    m.Code = reinterpret_cast<void*>(fStub);
    std::memcpy(m.Target, fMethod, sizeof(fMethod));
    return m;
  }
  static TMethodPtr FromMethod(const TMethod& m) noexcept {
    TMethodPtr p;
    p.fObj = m.Data;
    p.fStub = reinterpret_cast<Stub>(m.Code);
    std::memcpy(p.fMethod, m.Target, sizeof(p.fMethod));
    return p;
  }

  friend bool operator==(const TMethodPtr& a, const TMethodPtr& b) noexcept {
    return a.fObj == b.fObj && a.fStub == b.fStub && std::memcmp(a.fMethod, b.fMethod, sizeof(a.fMethod)) == 0;
  }
  friend bool operator==(const TMethodPtr& a, std::nullptr_t) noexcept { return !a.fStub; }

 private:
  using Stub = R (*)(void*, const unsigned char*, A...);

  template <class C, class M>
  static R CallMember(void* obj, const unsigned char* raw, A... args) {
    M C::*method;
    std::memcpy(&method, raw, sizeof(method));
    return (static_cast<C*>(obj)->*method)(static_cast<A&&>(args)...);
  }
  static R CallPlain(void* data, const unsigned char* raw, A... args) {
    R (*fn)(void*, A...);
    std::memcpy(&fn, raw, sizeof(fn));
    return fn(data, static_cast<A&&>(args)...);
  }

  void* fObj = nullptr;
  Stub fStub = nullptr;
  alignas(void*) unsigned char fMethod[2 * sizeof(void*)] = {};
};

// Notification event of the object model.
class TObject;
using TNotifyEvent = TMethodPtr<void(TObject*)>;
