/*
 * Keeps a table of the objects given to scripts, keyed by address, each with a serial number.
 * Enter fills it, Resolve and EntryOf look objects up, and the free hook runs ObjectFreed, which
 * drops the entry and then passes its number to the listeners. Table and listener list have
 * separate locks, so listeners run with the table unlocked.
 */
#include "scripting/uScLiveObjects.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"

namespace ScriptObjects {
namespace {

struct TRegistry {
  // Objects freed after the library's own teardown must no longer reach it.
  ~TRegistry() { SetObjectFreeHook(nullptr); }
  std::mutex Lock;
  std::unordered_map<const TObject*, uint64_t> Entries;
  uint64_t LastEntry = 0;
  std::recursive_mutex ListenerLock;  // a listener may free objects while it is told
  std::vector<IFreeListener*> Listeners;
};

TRegistry& Registry() {
  static TRegistry r;
  return r;
}

void ObjectFreed(TObject* AObject) {
  TRegistry& r = Registry();
  uint64_t entry = 0;
  {
    std::lock_guard guard(r.Lock);
    auto it = r.Entries.find(AObject);
    if (it == r.Entries.end()) return;
    entry = it->second;
    r.Entries.erase(it);
    // The hook costs every object's destruction something; it is off while nothing is entered.
    if (r.Entries.empty()) SetObjectFreeHook(nullptr);
  }
  std::lock_guard guard(r.ListenerLock);
  // The recursive lock lets a listener add or remove listeners during its call. Walking a copy
  // keeps the iterators valid, and the search skips one removed meanwhile.
  const std::vector<IFreeListener*> listeners = r.Listeners;
  for (IFreeListener* l : listeners)
    if (std::find(r.Listeners.begin(), r.Listeners.end(), l) != r.Listeners.end()) l->ScriptObjectFreed(entry);
}

}  // namespace

long long Enter(TObject* AObject) {
  if (!AObject) return 0;
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  auto [it, added] = r.Entries.try_emplace(AObject, 0);
  if (added) {
    // Numbers start at 1, leaving 0 to mean not entered. An address reused after a free gets a new
    // number.
    it->second = ++r.LastEntry;
    // Installed on the step from none to one entry, under the same lock that covers its removal.
    if (r.Entries.size() == 1) SetObjectFreeHook(&ObjectFreed);
  }
  return static_cast<long long>(reinterpret_cast<intptr_t>(AObject));
}

TObject* Resolve(Int64 AValue) {
  if (AValue == 0) return nullptr;
  TRegistry& r = Registry();
  auto* obj = reinterpret_cast<TObject*>(static_cast<intptr_t>(AValue));
  {
    std::lock_guard guard(r.Lock);
    // The address is only compared as a key, so a stale integer is tested without touching freed
    // memory.
    if (r.Entries.count(obj)) return obj;
  }
  throw Exception(Format(u"Invalid object reference: %d", {AValue}));
}

uint64_t EntryOf(const TObject* AObject) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  auto it = r.Entries.find(AObject);
  return it == r.Entries.end() ? 0 : it->second;
}

size_t Count() {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  return r.Entries.size();
}

void AddFreeListener(IFreeListener* AListener) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.ListenerLock);
  r.Listeners.push_back(AListener);
}

void RemoveFreeListener(IFreeListener* AListener) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.ListenerLock);
  std::erase(r.Listeners, AListener);
}

}  // namespace ScriptObjects
