/*
 * Keeps listener pointers without duplicates and sends a message by walking a snapshot of them,
 * checked against the live list.
 */
#include "dynsql/uDynamicSQLEventDispatcher.h"

#include <algorithm>

PM_CLASS_IMPL(TPmEventDispatcher)

void TPmEventDispatcher::AddListener(TObject* AListener) {
  if (AListener && std::find(fListeners.begin(), fListeners.end(), AListener) == fListeners.end()) fListeners.push_back(AListener);
}

void TPmEventDispatcher::AddListener(IInterface* AListener) {
  // An object that is not a TObject casts to null, which the other overload ignores.
  if (AListener) AddListener(dynamic_cast<TObject*>(AListener));
}

void TPmEventDispatcher::RemoveListener(TObject* AListener) {
  auto it = std::find(fListeners.begin(), fListeners.end(), AListener);
  if (it != fListeners.end()) fListeners.erase(it);
}

void TPmEventDispatcher::DispatchEvent(TMessage& AEvent) {
  TMessage copy = AEvent;
  // A listener may add or remove listeners, itself included, while it handles the message.
  const std::vector<TObject*> listeners = fListeners;
  for (TObject* listener : listeners) {
    // Compares pointers only, so a listener removed and destroyed earlier in this loop is not
    // dereferenced.
    if (std::find(fListeners.begin(), fListeners.end(), listener) == fListeners.end()) continue;
    listener->Dispatch(&copy);
  }
}
