// Published properties: type information and a per-class registry of the properties
// that are reachable by name (persistence, scripting, grids and the property helpers
// read and write them without knowing the class).
//
// A unit registers its classes' published properties in its initialisation and
// removes them in its finalisation:
//
//   RegisterPublishedProperties(TFoo::StaticClass(), {
//       PublishedProperty<TFoo>(u"Caption", &TFoo::GetCaption, &TFoo::SetCaption),
//       PublishedProperty<TFoo>(u"Align", AlignTypeInfo(), &TFoo::GetAlign, &TFoo::SetAlign),
//       PublishedProperty<TFoo>(u"OnChange", &TFoo::GetOnChange, &TFoo::SetOnChange)});
//
// Names are looked up without regard to case; a class sees its ancestors' properties.
#pragma once

#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "sys/system/Exceptions.h"
#include "sys/system/Method.h"
#include "sys/system/Variant.h"

enum TTypeKind : uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
  tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString
};

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  std::vector<String> EnumNames;       // tkEnumeration: the value names by ordinal
  const TTypeInfo* ElemType = nullptr;  // tkSet: the enumeration of its elements
  TClass ClassType = nullptr;           // tkClass
};

// Type information of the basic types, and makers for enumerations, sets and classes
// (a unit keeps what it makes in a function-level static).
const TTypeInfo* TypeInfoInteger();
const TTypeInfo* TypeInfoInt64();
const TTypeInfo* TypeInfoBoolean();  // enumeration False, True
const TTypeInfo* TypeInfoWideChar();
const TTypeInfo* TypeInfoDouble();
const TTypeInfo* TypeInfoString();
const TTypeInfo* TypeInfoVariant();
const TTypeInfo* TypeInfoMethod();   // any event type
TTypeInfo MakeEnumTypeInfo(const String& name, std::initializer_list<const char16_t*> names);
TTypeInfo MakeSetTypeInfo(const String& name, const TTypeInfo* elements);
const TTypeInfo* TypeInfoClass(TClass cls);  // one per class, kept for the process

// The name of an enumeration value; EArgumentOutOfRangeException for an ordinal the
// type lacks.
String GetEnumName(const TTypeInfo* type, Integer ordinal);
// The ordinal of a value name (case-insensitive), -1 when unknown.
Integer GetEnumValue(const TTypeInfo* type, const String& name);
// A set (bit n = ordinal n) as "a,b" or "[a,b]", and back; an unknown element
// raises EPropertyConvertError "Invalid property element: %s".
String SetToString(const TTypeInfo* setType, Int64 value, bool brackets = false);
Int64 StringToSet(const TTypeInfo* setType, const String& text);

// "Property %s does not exist", "Property %s is read-only" ...
PM_DECLARE_EXCEPTION(EPropertyError, Exception, u"")
// "Invalid property type: %s", "Invalid property element: %s" ...
PM_DECLARE_EXCEPTION(EPropertyConvertError, Exception, u"")

// One published property: its name, type and the accessors of its kind. The ordinal
// accessors serve integers, characters, enumerations, sets (bit masks) and object
// references (the address). A property without setter is read-only.
struct TPropInfo {
  String Name;
  const TTypeInfo* PropType = nullptr;
  std::function<Int64(TObject*)> GetOrd;
  std::function<void(TObject*, Int64)> SetOrd;
  std::function<double(TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<String(TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TMethod(TObject*)> GetMethod;
  std::function<void(TObject*, const TMethod&)> SetMethod;
  std::function<Variant(TObject*)> GetVariant;
  std::function<void(TObject*, const Variant&)> SetVariant;
};

// --- The registry ---
// Registers (or replaces) the published properties of a class; an empty list marks a
// class as having type information with no properties of its own.
void RegisterPublishedProperties(TClass cls, std::vector<TPropInfo> props);
void UnregisterPublishedProperties(TClass cls);
// True when the class or one of its ancestors is registered.
bool HasTypeInfo(TClass cls);
// The property of that name of the class or its nearest ancestor; null when none.
const TPropInfo* GetPropInfo(TClass cls, const String& name);
// All published properties, the root class's first.
std::vector<const TPropInfo*> GetPropList(TClass cls);
// Attribute classes declared on a class itself (not inherited by descendants).
void RegisterClassAttributes(TClass cls, std::vector<TClass> attributes);
std::vector<TClass> GetClassAttributes(TClass cls);

// --- Access through the property record (kinds checked: EPropertyConvertError) ---
Int64 GetOrdProp(TObject* obj, const TPropInfo* prop);
void SetOrdProp(TObject* obj, const TPropInfo* prop, Int64 value);
double GetFloatProp(TObject* obj, const TPropInfo* prop);
void SetFloatProp(TObject* obj, const TPropInfo* prop, double value);
String GetStrProp(TObject* obj, const TPropInfo* prop);
void SetStrProp(TObject* obj, const TPropInfo* prop, const String& value);
TMethod GetMethodProp(TObject* obj, const TPropInfo* prop);
void SetMethodProp(TObject* obj, const TPropInfo* prop, const TMethod& value);
String GetEnumProp(TObject* obj, const TPropInfo* prop);
void SetEnumProp(TObject* obj, const TPropInfo* prop, const String& name);  // unknown name: EPropertyConvertError
String GetSetProp(TObject* obj, const TPropInfo* prop, bool brackets = false);
void SetSetProp(TObject* obj, const TPropInfo* prop, const String& text);
// Any kind as a variant: enumerations and sets as their names when preferStrings is
// set, objects as their address (varInt64), methods not at all (EPropertyConvertError).
Variant GetPropValue(TObject* obj, const TPropInfo* prop, bool preferStrings = true);
// Converts the variant to the property's kind; texts name enumeration values and sets.
void SetPropValue(TObject* obj, const TPropInfo* prop, const Variant& value);

// --- Building property records from accessors ---
namespace pm_detail {
template <class T>
struct IsMethodPtr : std::false_type {};
template <class Sig>
struct IsMethodPtr<TMethodPtr<Sig>> : std::true_type {};

template <class V>
const TTypeInfo* DefaultTypeInfo() {
  if constexpr (std::is_same_v<V, bool>) return TypeInfoBoolean();
  else if constexpr (std::is_same_v<V, Char>) return TypeInfoWideChar();
  else if constexpr (std::is_integral_v<V> && sizeof(V) > 4) return TypeInfoInt64();
  else if constexpr (std::is_integral_v<V>) return TypeInfoInteger();
  else if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, TDateTime>) return TypeInfoDouble();
  else if constexpr (std::is_same_v<V, String>) return TypeInfoString();
  else if constexpr (std::is_same_v<V, Variant>) return TypeInfoVariant();
  else if constexpr (IsMethodPtr<V>::value) return TypeInfoMethod();
  else if constexpr (std::is_pointer_v<V>) return TypeInfoClass(std::remove_cv_t<std::remove_pointer_t<V>>::StaticClass());
  else return nullptr;  // enumerations and sets name their type
}
}  // namespace pm_detail

// Get is a const member function, a field pointer or a callable of (const C*); Set a
// member function or a callable of (C*, value), or nullptr for a read-only property.
template <class C, class Get, class Set = std::nullptr_t>
TPropInfo PublishedProperty(const String& name, const TTypeInfo* type, Get get, Set set = nullptr) {
  using V = std::remove_cv_t<std::remove_reference_t<std::invoke_result_t<Get, const C*>>>;
  constexpr bool hasSet = !std::is_same_v<Set, std::nullptr_t>;
  TPropInfo p;
  p.Name = name;
  p.PropType = type ? type : pm_detail::DefaultTypeInfo<V>();
  auto self = [](TObject* o) { return static_cast<C*>(o); };
  if constexpr (std::is_same_v<V, String>) {
    p.GetStr = [get, self](TObject* o) { return String(std::invoke(get, self(o))); };
    if constexpr (hasSet) p.SetStr = [set, self](TObject* o, const String& v) { std::invoke(set, self(o), v); };
  } else if constexpr (std::is_same_v<V, Variant>) {
    p.GetVariant = [get, self](TObject* o) { return Variant(std::invoke(get, self(o))); };
    if constexpr (hasSet) p.SetVariant = [set, self](TObject* o, const Variant& v) { std::invoke(set, self(o), v); };
  } else if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, TDateTime>) {
    p.GetFloat = [get, self](TObject* o) { return static_cast<double>(std::invoke(get, self(o))); };
    if constexpr (hasSet) p.SetFloat = [set, self](TObject* o, double v) { std::invoke(set, self(o), V(v)); };
  } else if constexpr (pm_detail::IsMethodPtr<V>::value) {
    p.GetMethod = [get, self](TObject* o) { return std::invoke(get, self(o)).ToMethod(); };
    if constexpr (hasSet)
      p.SetMethod = [set, self](TObject* o, const TMethod& m) { std::invoke(set, self(o), V::FromMethod(m)); };
  } else if constexpr (std::is_pointer_v<V>) {
    using T = std::remove_cv_t<std::remove_pointer_t<V>>;
    p.GetOrd = [get, self](TObject* o) {
      return static_cast<Int64>(reinterpret_cast<NativeInt>(static_cast<const TObject*>(std::invoke(get, self(o)))));
    };
    if constexpr (hasSet)
      p.SetOrd = [set, self](TObject* o, Int64 v) {
        TObject* target = reinterpret_cast<TObject*>(static_cast<NativeInt>(v));
        T* typed = target ? dynamic_cast<T*>(target) : nullptr;
        if (target && !typed) RaiseInvalidCast();
        std::invoke(set, self(o), typed);
      };
  } else {
    static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "unsupported property type");
    p.GetOrd = [get, self](TObject* o) { return static_cast<Int64>(std::invoke(get, self(o))); };
    if constexpr (hasSet) p.SetOrd = [set, self](TObject* o, Int64 v) { std::invoke(set, self(o), static_cast<V>(v)); };
  }
  return p;
}
template <class C, class Get, class Set = std::nullptr_t>
  requires(!std::is_convertible_v<Get, const TTypeInfo*>)
TPropInfo PublishedProperty(const String& name, Get get, Set set = nullptr) {
  return PublishedProperty<C>(name, nullptr, get, set);
}
