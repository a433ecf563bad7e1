/*
 * Looks up published properties by name and class attributes by class. Reading and writing go
 * through Require, which turns a null instance or an unknown name into EPropertyError, while the
 * Has methods answer false for a null argument or no match.
 */
#include "runtime/uRTTI.h"

PM_CLASS_IMPL(TCustomAttribute)

namespace {
const TPropInfo* Require(TObject* instance, const String& name) {
  const TPropInfo* p = instance ? GetPropInfo(instance->ClassType(), name) : nullptr;
  if (!p) throw EPropertyError(u"Property " + name + u" does not exist");
  return p;
}
}  // namespace

String CFxRTTI::EnumName(const TTypeInfo* typeInfo, Integer ix) { return GetEnumName(typeInfo, ix); }

bool CFxRTTI::HasProp(TObject* instance, const String& name) {
  return instance && GetPropInfo(instance->ClassType(), name) != nullptr;
}

Variant CFxRTTI::GetPropValue(TObject* instance, const String& name) {
  // The leading :: selects the global function; without it the name would resolve to this class's
  // own member.
  return ::GetPropValue(instance, Require(instance, name), true);
}

void CFxRTTI::SetPropValue(TObject* instance, const String& name, const Variant& value) {
  ::SetPropValue(instance, Require(instance, name), value);
}

bool CFxRTTI::HasAttribute(TClass classType, TClass attribute) {
  if (!classType) return false;
  for (TClass a : GetClassAttributes(classType))
    if (a->InheritsFrom(attribute)) return true;
  return false;
}

bool CFxRTTI::HasAttribute(IInterface* intf, TClass attribute) {
  // Every implementing class derives from TObject, so the cast finds the object.
  TObject* obj = intf ? dynamic_cast<TObject*>(intf) : nullptr;
  // A null interface or a failed cast gives false.
  return obj && HasAttribute(obj->ClassType(), attribute);
}
