// The IoC registry's interface: factories by type name.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"

// A counted factory: copies share one function object (and what it captured).
class TIOCFunc {
 public:
  using TFunction = std::function<IPtr<IInterface>()>;
  TIOCFunc() = default;
  TIOCFunc(std::nullptr_t) {}
  // Accepts callables only and leaves TIOCFunc and nullptr to the other constructors. The callable
  // must be copyable, because std::function demands it.
  template <class F, class = std::enable_if_t<std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, TIOCFunc> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  TIOCFunc(F f) : fFunc(std::make_shared<const TFunction>(TFunction(std::move(f)))) {
    // A null function pointer or an empty std::function ends up as an empty TFunction; dropping it
    // makes the bool test false, the same state as construction from nullptr.
    if (!*fFunc) fFunc.reset();
  }
  // Precondition: the factory is not empty, as fFunc is dereferenced without a test.
  IPtr<IInterface> operator()() const { return (*fFunc)(); }
  explicit operator bool() const noexcept { return fFunc != nullptr; }
  // Compares identity, not behaviour: copies of one TIOCFunc are equal, two made separately from
  // the same lambda are not, and two empty ones are.
  friend bool operator==(const TIOCFunc& a, const TIOCFunc& b) noexcept { return a.fFunc == b.fFunc; }

 private:
  std::shared_ptr<const TFunction> fFunc;
};

struct IPmSimpleIOC : IInterface {
  static constexpr TGUID IID = "{8B2DF6C4-A307-403F-A3B2-27E662B9551B}"_guid;
  virtual void RegisterType(const String& name, const TIOCFunc& proc) = 0;
  virtual IPtr<IInterface> New(const String& name) = 0;
  // The lookup that holders of the interface call; behaves exactly as New.
  virtual IPtr<IInterface> Resolve(const String& name) = 0;
  virtual void Exchange(const String& name, const TIOCFunc& proc) = 0;
  virtual void RestoreAll() = 0;
};

// The specific errors share ESimpleIOC as their base, so one handler can catch them all.
PM_DECLARE_EXCEPTION(ESimpleIOC, Exception, u"")
PM_DECLARE_EXCEPTION(ESimpleIOC_EmptyTypeName, ESimpleIOC, u"")
PM_DECLARE_EXCEPTION(ESimpleIOC_NilProc, ESimpleIOC, u"")
PM_DECLARE_EXCEPTION(ESimpleIOC_AlreadyRegistered, ESimpleIOC, u"")
PM_DECLARE_EXCEPTION(ESimpleIOC_HaveNotBeenRegistered, ESimpleIOC, u"")

extern const Char* const rsIOCEmptyTypeName;
extern const Char* const rsIOCNilProc;
extern const Char* const rsIOCAlreadyRegistered;
extern const Char* const rsIOCHaveNotBeenRegistered;
