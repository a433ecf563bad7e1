/*
 * Registration keeps one handler list per class, edited under a lock, and after each change
 * flattens all lists into a new hash table published through an atomic pointer. Look-ups load that
 * pointer and never take the lock. Dispatch reads the number at the start of the record, searches
 * from the object's class upwards and calls DefaultHandler when the search finds nothing.
 */
#include "sys/system/MessageMap.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Key {
  TClass Cls;
  Cardinal Msg;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const noexcept {
    return std::hash<const void*>()(k.Cls) ^ (static_cast<size_t>(k.Msg) * 0x9E3779B97F4A7C15ull);
  }
};
using Table = std::unordered_map<Key, TMessageHandler, KeyHash>;

// Readers take the published table without a lock; writers build a new one. Replaced
// tables stay alive for the process, since a reader may still be walking one.
struct Registry {
  std::mutex lock;
  std::map<TClass, std::vector<TMessageMapEntry>> byClass;
  std::vector<std::unique_ptr<Table>> tables;
  std::atomic<const Table*> current{nullptr};

  void Publish() {
    auto t = std::make_unique<Table>();
    for (auto& [cls, entries] : byClass)
      for (auto& e : entries) (*t)[Key{cls, e.Msg}] = e.Handler;
    // Pairs with the acquire loads in the finders: a reader that sees the pointer also sees the
    // filled table.
    current.store(t.get(), std::memory_order_release);
    tables.push_back(std::move(t));
  }
};
Registry& Maps() {
  static Registry r;
  return r;
}

TMessageHandler Lookup(const Table* t, TClass cls, Cardinal msg) {
  auto it = t->find(Key{cls, msg});
  return it == t->end() ? nullptr : it->second;
}

}  // namespace

void RegisterMessageHandlers(TClass cls, std::initializer_list<TMessageMapEntry> entries) {
  auto& r = Maps();
  std::lock_guard g(r.lock);
  auto& list = r.byClass[cls];
  for (const auto& e : entries) {
    bool replaced = false;
    // Keeps each number once per class; a number repeated within one call ends with its last
    // handler.
    for (auto& old : list)
      if (old.Msg == e.Msg) {
        old.Handler = e.Handler;
        replaced = true;
      }
    if (!replaced) list.push_back(e);
  }
  r.Publish();
}

void UnregisterMessageHandlers(TClass cls) {
  auto& r = Maps();
  std::lock_guard g(r.lock);
  // Publishes only when something was removed, as each table published stays in memory.
  if (r.byClass.erase(cls)) r.Publish();
}

TMessageHandler FindMessageHandler(TClass cls, Cardinal msg) {
  const Table* t = Maps().current.load(std::memory_order_acquire);
  return t ? Lookup(t, cls, msg) : nullptr;
}

TMessageHandler FindMessageHandlerUp(TClass cls, Cardinal msg, TClass* owner) {
  const Table* t = Maps().current.load(std::memory_order_acquire);
  if (!t || t->empty()) {
    if (owner) *owner = nullptr;
    return nullptr;
  }
  // Every message walks the class chain, a hash look-up per level; a small per-thread memo
  // keyed by the published table (never freed, so never reused) answers repeats directly.
  struct Memo {
    const Table* Tab;
    TClass Cls;
    Cardinal Msg;
    TMessageHandler Handler;
    TClass Owner;
  };
  thread_local Memo memo[256] = {};
  Memo& m = memo[((reinterpret_cast<uintptr_t>(cls) >> 4) ^ (msg * 0x9E3779B1u)) % 256];
  // Different pairs can share a slot, so all three fields must match. A zeroed slot cannot match
  // because t is not null here, and a new publication changes t, which makes older entries stale.
  // Misses are remembered too, as a null handler.
  if (m.Tab != t || m.Cls != cls || m.Msg != msg) {
    m = Memo{t, cls, msg, nullptr, nullptr};
    for (TClass c = cls; c; c = c->Parent)
      if (TMessageHandler h = Lookup(t, c, msg)) {
        m.Handler = h, m.Owner = c;
        break;
      }
  }
  if (owner) *owner = m.Owner;
  return m.Handler;
}

void TObject::Dispatch(void* message) {
  Cardinal msg = *static_cast<const Cardinal*>(message);
  if (TMessageHandler h = FindMessageHandlerUp(ClassType(), msg))
    h(this, message);
  else
    DefaultHandler(message);
}

void TObject::DispatchInherited(TClass handlerClass, void* message) {
  Cardinal msg = *static_cast<const Cardinal*>(message);
  // If TFoo derives from TBar and both handle message 5, the call from TFoo's handler starts at
  // TBar, so it cannot find itself again.
  if (TMessageHandler h = handlerClass ? FindMessageHandlerUp(handlerClass->Parent, msg) : nullptr)
    h(this, message);
  else
    DefaultHandler(message);
}
