// A counted holder of one object: its last reference disposes of the object with the given
// procedure, or frees it. Commands and replies hold their row buffers in it.
#pragma once

#include <functional>
#include <type_traits>

#include "sys/system/Interfaces.h"

template <class T>
struct IRc : IInterface {
  static constexpr TGUID IID = "{5E0C2B7A-91D4-4F3E-8A61-C7B2D90E4F15}"_guid;
  virtual T* Get() = 0;
  virtual void Use(const std::function<void(T*)>& proc) = 0;
};

template <class T>
class TRc : public TImplements<TInterfacedObject, IRc<T>> {
 public:
  TRc(T* obj, std::function<void(T*)> dispose) : fObj(obj), fDispose(std::move(dispose)) {}
  T* Get() override { return fObj; }
  void Use(const std::function<void(T*)>& proc) override { proc(fObj); }
  // Disposal may raise: it runs before destruction, not in the destructor.
  void BeforeDestruction() override {
    T* obj = fObj;
    fObj = nullptr;
    if (fDispose)
      fDispose(obj);
    else if constexpr (std::is_base_of_v<TObject, T>)
      FreeObj(obj);
    else
      delete obj;
    TImplements<TInterfacedObject, IRc<T>>::BeforeDestruction();
  }
  static IPtr<IRc<T>> New(T* obj, std::function<void(T*)> dispose = nullptr) {
    return IPtr<IRc<T>>(::New<TRc<T>>(obj, std::move(dispose)));
  }

 private:
  T* fObj;
  std::function<void(T*)> fDispose;
};
