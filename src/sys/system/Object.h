// The root object class, metaclasses and object lifetime.
//
// Every class of the object model declares itself with PM_CLASS in its body and
// PM_CLASS_IMPL in its source file. Objects are created with New<T>(...) (which runs
// AfterConstruction, as a classic constructor call does) and freed with FreeObj /
// FreeAndNil / TOwned (which run BeforeDestruction first); an object whose AfterConstruction
// fails is freed the same way. Destructors never throw: a class whose teardown may fail does
// that work in BeforeDestruction.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "sys/system/Guid.h"
#include "sys/system/Types.h"

class TObject;
struct TClassInfo;
using TClass = const TClassInfo*;

// The metaclass: one static record per class.
struct TClassInfo {
  const char16_t* Name;
  TClass Parent;
  TObject* (*Factory)();  // default construction + AfterConstruction; null when abstract
  size_t InstanceSize;

  String ClassName() const { return Name; }
  bool InheritsFrom(TClass ancestor) const;
  // The virtual constructor without arguments; raises EAbstractError when the class has none.
  TObject* Create() const;
};

class TObject {
 public:
  using inherited = void;
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  String ClassName() const;
  bool ClassNameIs(const String& name) const;  // case-insensitive, as the classic one is
  bool InheritsFrom(TClass c) const { return ClassType()->InheritsFrom(c); }

  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // Frees the object: BeforeDestruction, then the destructor. Reference-counted objects
  // override it (see TInterfacedObject). Use FreeObj, which accepts null.
  virtual void Destroy();
  // Frees an object whose AfterConstruction failed, as Destroy frees a finished one (New<T>
  // calls it). Reference-counted objects override it to drop the construction's own reference.
  virtual void DestroyAfterFailedConstruction() { Destroy(); }

  // Interface table lookup: on success *obj holds the interface with a reference added.
  virtual bool GetInterface(const TGUID& iid, void** obj);

  // Message dispatch: `message` points to a record that starts with its Cardinal number.
  // The handlers registered for the class and its ancestors (sys/system/MessageMap.h) are
  // searched from the object's class upwards; the first one found runs, else DefaultHandler.
  void Dispatch(void* message);
  // Resumes the search above handlerClass (a handler's "inherited" call; VCL_INHERITED).
  void DispatchInherited(TClass handlerClass, void* message);
  // What no handler took; plain objects ignore it.
  virtual void DefaultHandler(void* message) {}
};

namespace pm_detail {
template <class T>
TObject* DefaultFactory();
// Frees an object whose AfterConstruction failed; an error of that destruction is reported and
// dropped, so that the construction's own error is the one that goes on.
void DestroyFailedConstruction(TObject* obj) noexcept;
template <class T>
constexpr TObject* (*FactoryFor())() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    return &DefaultFactory<T>;
  else
    return nullptr;
}
}  // namespace pm_detail

#define PM_U_(s) u##s
#define PM_U(s) PM_U_(s)

// In the class body: declares the metaclass accessors and `inherited`.
#define PM_CLASS(Cls, ...)                                   \
 public:                                                     \
  using inherited = __VA_ARGS__;                             \
  static TClass StaticClass();                               \
  TClass ClassType() const override { return StaticClass(); }

// In the source file: defines the metaclass record.
#define PM_CLASS_IMPL(Cls)                                                                              \
  TClass Cls::StaticClass() {                                                                           \
    static const TClassInfo info{PM_U(#Cls), inherited::StaticClass(), ::pm_detail::FactoryFor<Cls>(), \
                                 sizeof(Cls)};                                                          \
    return &info;                                                                                       \
  }

// For class templates and header-only classes: the metaclass defined inline under a given name.
#define PM_CLASS_INLINE(Cls, NameLiteral, ...)                                                                \
 public:                                                                                                      \
  using inherited = __VA_ARGS__;                                                                              \
  static TClass StaticClass() {                                                                               \
    static const TClassInfo info{NameLiteral, inherited::StaticClass(), ::pm_detail::FactoryFor<Cls>(), sizeof(Cls)}; \
    return &info;                                                                                             \
  }                                                                                                           \
  TClass ClassType() const override { return StaticClass(); }

// Creates an object as a classic constructor call does: construction, then AfterConstruction.
template <class T, class... A>
T* New(A&&... args) {
  T* obj = new T(std::forward<A>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {  // the half-made object goes as a freed one does; a catch, as in TObject::Destroy
    pm_detail::DestroyFailedConstruction(obj);
    throw;
  }
  return obj;
}

template <class T>
TObject* pm_detail::DefaultFactory() {
  return New<T>();
}

inline void FreeObj(TObject* obj) {
  if (obj) obj->Destroy();
}

// Told of every object at the end of its destruction (only its address is valid then).
// One process-wide slot, empty unless a library watches objects; null removes it.
using TObjectFreeHook = void (*)(TObject*);
void SetObjectFreeHook(TObjectFreeHook hook);

template <class T>
void FreeAndNil(T*& p) {
  T* t = p;
  p = nullptr;
  FreeObj(t);
}

// An owned local object, freed with FreeObj (the classic try/finally Free).
struct TObjectDeleter {
  void operator()(TObject* o) const noexcept;
};
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

template <class T, class... A>
TOwned<T> NewOwned(A&&... args) {
  return TOwned<T>(New<T>(std::forward<A>(args)...));
}

// Checked downcast (the classic "as" on objects): raises EInvalidCast when obj is not a T.
[[noreturn]] void RaiseInvalidCast();
template <class T>
T* As(TObject* obj) {
  if (!obj) return nullptr;
  T* r = dynamic_cast<T*>(obj);
  if (!r) RaiseInvalidCast();
  return r;
}
template <class T>
bool Is(const TObject* obj) {
  return dynamic_cast<const T*>(obj) != nullptr;
}

// Registry of classes by name, filled by unit initialisation (for streams, IoC, scripting).
void RegisterClass(TClass c);
void UnRegisterClass(TClass c);
TClass GetClass(const String& name);   // null when unknown; case-insensitive
TClass FindClass(const String& name);  // raises EClassNotFound "Class %s not found"
