#include "sys/system/Object.h"

#include <atomic>
#include <map>
#include <mutex>

#include "sys/system/Exceptions.h"
#include "sys/system/Interfaces.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

bool TClassInfo::InheritsFrom(TClass ancestor) const {
  for (TClass c = this; c; c = c->Parent)
    if (c == ancestor) return true;
  return false;
}

TObject* TClassInfo::Create() const {
  if (!Factory) throw EAbstractError();
  return Factory();
}

TClass TObject::StaticClass() {
  static const TClassInfo info{u"TObject", nullptr, pm_detail::FactoryFor<TObject>(), sizeof(TObject)};
  return &info;
}

namespace {
std::atomic<TObjectFreeHook> gObjectFreeHook{nullptr};
}

TObject::~TObject() {
  if (TObjectFreeHook hook = gObjectFreeHook.load(std::memory_order_acquire)) hook(this);
}

void SetObjectFreeHook(TObjectFreeHook hook) { gObjectFreeHook.store(hook, std::memory_order_release); }

String TObject::ClassName() const { return ClassType()->Name; }

bool TObject::ClassNameIs(const String& name) const { return SameText(ClassType()->Name, name); }

void TObject::Destroy() {
  // A catch, not a guard: a deep tree frees through here once per level, and the guard's frame
  // would take the stack a deep tree is allowed.
  try {
    BeforeDestruction();
  } catch (...) {  // freed all the same; the error goes on
    delete this;
    throw;
  }
  delete this;
}

void pm_detail::DestroyFailedConstruction(TObject* obj) noexcept {
  try {
    obj->DestroyAfterFailedConstruction();
  } catch (...) {  // a second error in flight: reported and dropped, the construction's goes on
    ReportDroppedCleanupError(u"Error destroying an object whose construction failed, dropped");
  }
}

bool TObject::GetInterface(const TGUID&, void**) { return false; }

void TObjectDeleter::operator()(TObject* o) const noexcept {
  try {
    FreeObj(o);
  } catch (...) {
    ReportReleaseError();
  }
}

void RaiseInvalidCast() { throw EInvalidCast(); }

namespace {
struct ClassRegistry {
  std::mutex lock;
  std::map<String, TClass> byName;  // key: upper-cased name
};
ClassRegistry& Registry() {
  static ClassRegistry r;
  return r;
}
}  // namespace

void RegisterClass(TClass c) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  r.byName[UpperCase(c->Name)] = c;
}

void UnRegisterClass(TClass c) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  auto it = r.byName.find(UpperCase(c->Name));
  if (it != r.byName.end() && it->second == c) r.byName.erase(it);
}

TClass GetClass(const String& name) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  auto it = r.byName.find(UpperCase(name));
  return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(const String& name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound(u"Class " + name + u" not found");
  return c;
}
