// Hands a message to every listener of a dynamic SQL through the listener's own message
// dispatch. Listeners are held without ownership and must be removed before they die.
#pragma once

#include <vector>

#include "sys/system/Interfaces.h"
#include "sys/system/Messages.h"

class TPmEventDispatcher : public TObject {
  PM_CLASS(TPmEventDispatcher, TObject)
 public:
  TPmEventDispatcher() = default;
  // Adds the listener unless it is already there.
  void AddListener(TObject* AListener);
  // Adds the object behind the interface; no reference is kept.
  void AddListener(IInterface* AListener);
  // Removes the first occurrence; nothing happens when it is not there.
  void RemoveListener(TObject* AListener);
  // Every listener, in the order added, gets one copy of the message, so a later one sees
  // what an earlier one wrote into its result; the caller's record stays as it was. A
  // listener removed while the dispatch runs gets nothing more.
  void DispatchEvent(TMessage& AEvent);

  Integer ListenerCount() const { return static_cast<Integer>(fListeners.size()); }

 private:
  std::vector<TObject*> fListeners;
};
