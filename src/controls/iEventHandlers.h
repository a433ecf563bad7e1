// Generic event-handler interfaces: a handler bound to one event type, and a list of them.
// They sit below the data sets so that the data-set notify interfaces can derive from them.
#pragma once

#include "sys/system/Interfaces.h"

template <class T>
struct IPmEventHandler : IInterface {
  static constexpr TGUID IID = "{B4D58520-300F-4E56-9569-A827F7E21A63}"_guid;
  virtual T EventType() = 0;
  virtual bool GetActive() = 0;
  virtual void SetActive(bool AValue) = 0;
};

template <class T>
struct IPmEventHandlers : IInterface {
  static constexpr TGUID IID = "{EF6B43EC-4472-4A40-898B-1AC75C897E0F}"_guid;
  virtual void Add(IPmEventHandler<T>* AEvent) = 0;
  virtual void Remove(IPmEventHandler<T>* AEvent) = 0;
};
