#pragma once
// Objects handed to scripts as integers. A script holds an object as its address; the
// address becomes an object again only while that object lives and was handed out, so a
// forged or stale integer is refused instead of followed.
#include <cstdint>

#include "sys/system/Object.h"
#include "sys/system/Types.h"

namespace ScriptObjects {

// Enters the object (once) and gives the integer a script sees; 0 for nil.
long long Enter(TObject* AObject);
// The object of a script integer: nil for 0, else the entered live object; anything else
// raises "Invalid object reference: N".
TObject* Resolve(Int64 AValue);
// The entry of a live entered object (never reused), 0 when it is not entered.
uint64_t EntryOf(const TObject* AObject);
// Live entries, for tests and diagnostics.
size_t Count();

// Told of each entered object as it is freed, after its entry is gone. Listeners are called
// on the freeing thread, outside the registry's lock; removing one waits for a running call.
class IFreeListener {
 public:
  virtual void ScriptObjectFreed(uint64_t AEntry) = 0;

 protected:
  ~IFreeListener() = default;
};
void AddFreeListener(IFreeListener* AListener);
void RemoveFreeListener(IFreeListener* AListener);

}  // namespace ScriptObjects
