// The generic event handler and handler list. A list fires over its live entries (see
// TPmDataSetNotifyEventHandlers), so handlers may add, remove or dispose themselves or
// each other while it fires.
#pragma once

#include "controls/iEventHandlers.h"
#include "runtime/iAppContext.h"
#include "runtime/iGenericsCollectionsFactory.h"

// Intf is the handler interface a descendant answers (IPmEventHandler<T> or one derived from it).
template <class T, class Intf = IPmEventHandler<T>>
class TPmEventHandler : public TImplements<TInterfacedObject, IPmDisposable, Intf> {
  using TBase = TImplements<TInterfacedObject, IPmDisposable, Intf>;
  PM_CLASS_INLINE(TPmEventHandler, u"TPmEventHandler<T>", TBase)
 public:
  TPmEventHandler(const T AType, bool AActive) : fType(AType), fActive(AActive) {}
  ~TPmEventHandler() override = default;
  void BeforeDestruction() override {
    Dispose();
    TBase::BeforeDestruction();
  }

  T EventType() override { return fType; }
  bool GetActive() override { return fActive; }
  void SetActive(bool AValue) override { fActive = AValue; }
  void Dispose() override { fActive = false; }

 private:
  T fType;
  bool fActive;
};

template <class T, class Intf = IPmEventHandlers<T>>
class TPmEventHandlers : public TImplements<TInterfacedObject, IPmDisposable, Intf> {
  using TBase = TImplements<TInterfacedObject, IPmDisposable, Intf>;
  PM_CLASS_INLINE(TPmEventHandlers, u"TPmEventHandlers<T>", TBase)
 public:
  TPmEventHandlers() : fEventHandlers(CFxCollectionsFactory<IPtr<IPmEventHandler<T>>>::NewList()) {}
  void BeforeDestruction() override {
    Dispose();
    TBase::BeforeDestruction();
  }

  void Add(IPmEventHandler<T>* AEvent) override {
    IPtr<IPmEventHandler<T>> e(AEvent);
    if (fEventHandlers && fEventHandlers->IndexOf(e) == -1) fEventHandlers->Add(e);
  }
  void Remove(IPmEventHandler<T>* AEvent) override {
    if (fEventHandlers) fEventHandlers->Remove(IPtr<IPmEventHandler<T>>(AEvent));
  }
  void Dispose() override {
    // Released through a local: a handler's destructor may reach back into this list.
    IPtr<IPmList<IPtr<IPmEventHandler<T>>>> list = fEventHandlers;
    fEventHandlers = nullptr;
  }

 protected:
  // Calls AFire on each active handler of AType, walking the live list by position: the
  // count is read again at each step and the handler being called is held.
  template <class F>
  void Fire(T AType, F&& AFire) {
    // Scrolls fire twice a row, mostly to nobody: no counted copy of an empty list.
    if (!fEventHandlers || fEventHandlers->GetCount() == 0) return;
    IPtr<IPmList<IPtr<IPmEventHandler<T>>>> list = fEventHandlers;
    // A list disposed by a handler stops the walk.
    for (Integer i = 0; fEventHandlers == list && i < list->GetCount(); ++i) {
      IPtr<IPmEventHandler<T>> handler = list->GetItem(i);
      if (handler && handler->GetActive() && handler->EventType() == AType) AFire(handler);
    }
  }

 private:
  IPtr<IPmList<IPtr<IPmEventHandler<T>>>> fEventHandlers;
};
