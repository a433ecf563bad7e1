/*
 * Reads and writes an object's published properties by name, on top of the global property
 * functions. The methods look the name up through Find and hand the entry found to the global
 * function of the same kind; without an entry a getter returns its neutral value and a setter does
 * nothing. A caller that must tell a missing property from a zero one has to ask HasProperty
 * first. No lookup is cached, so repeated access pays for the search again.
 */
#include "runtime/iZOZProperties.h"

#include "runtime/iZOZTypeCasts.h"

namespace {
// Calls ClassType on the object at once, so obj must not be null; of the callers only HasProperty
// asserts this.
const TPropInfo* Find(TObject* obj, const String& name) { return GetPropInfo(obj->ClassType(), name); }
}  // namespace

bool ZOZProperty::HasProperty(TObject* testedObject, const String& propertyName) {
  PM_ASSERT(testedObject != nullptr);
  PM_ASSERT(HasTypeInfo(testedObject->ClassType()));
  return Find(testedObject, propertyName) != nullptr;
}

Integer ZOZProperty::GetOrdProp(TObject* testedObject, const String& propertyName) {
  const TPropInfo* p = Find(testedObject, propertyName);
  // The "::" is needed: without it the name would resolve to this class's own method, which takes
  // a property name.
  return p ? static_cast<Integer>(::GetOrdProp(testedObject, p)) : 0;
}

void ZOZProperty::SetOrdProp(TObject* testedObject, const String& propertyName, Integer value) {
  if (const TPropInfo* p = Find(testedObject, propertyName)) ::SetOrdProp(testedObject, p, value);
}

bool ZOZProperty::GetBooleanProp(TObject* testedObject, const String& propertyName) {
  // Booleans travel as ordinals: nonzero reads as true, and true is written as 1.
  return GetOrdProp(testedObject, propertyName) != 0;
}

void ZOZProperty::SetBooleanProp(TObject* testedObject, const String& propertyName, bool value) {
  SetOrdProp(testedObject, propertyName, value ? 1 : 0);
}

TObject* ZOZProperty::GetObjectProp(TObject* testedObject, const String& propertyName) {
  const TPropInfo* p = Find(testedObject, propertyName);
  if (!p) return nullptr;
  // Calls the global GetOrdProp instead of the method above, whose 32-bit Integer result would cut
  // a 64-bit object address.
  return ZOZTypeCast::NativeIntToTObject(static_cast<NativeInt>(::GetOrdProp(testedObject, p)));
}

void ZOZProperty::SetObjectProp(TObject* testedObject, const String& propertyName, TObject* value) {
  if (const TPropInfo* p = Find(testedObject, propertyName))
    ::SetOrdProp(testedObject, p, ZOZTypeCast::TObjectToNativeInt(value));
}

String ZOZProperty::GetStrProp(TObject* testedObject, const String& propertyName) {
  const TPropInfo* p = Find(testedObject, propertyName);
  return p ? ::GetStrProp(testedObject, p) : String();
}

void ZOZProperty::SetStrProp(TObject* testedObject, const String& propertyName, const String& value) {
  if (const TPropInfo* p = Find(testedObject, propertyName)) ::SetStrProp(testedObject, p, value);
}

String ZOZProperty::GetEnumProp(TObject* testedObject, const String& propertyName) {
  const TPropInfo* p = Find(testedObject, propertyName);
  return p ? ::GetEnumProp(testedObject, p) : String();
}

void ZOZProperty::SetEnumProp(TObject* testedObject, const String& propertyName, const String& value) {
  if (const TPropInfo* p = Find(testedObject, propertyName)) ::SetEnumProp(testedObject, p, value);
}

double ZOZProperty::GetFloatProp(TObject* testedObject, const String& propertyName) {
  const TPropInfo* p = Find(testedObject, propertyName);
  return p ? ::GetFloatProp(testedObject, p) : 0.0;
}

void ZOZProperty::SetFloatProp(TObject* testedObject, const String& propertyName, double value) {
  if (const TPropInfo* p = Find(testedObject, propertyName)) ::SetFloatProp(testedObject, p, value);
}

TMethod ZOZProperty::GetMethodProp(TObject* testedObject, const String& propertyName) {
  const TPropInfo* p = Find(testedObject, propertyName);
  // The default TMethod stands for "no handler" when the property is missing.
  return p ? ::GetMethodProp(testedObject, p) : TMethod();
}

void ZOZProperty::SetMethodProp(TObject* testedObject, const String& propertyName, const TMethod& value) {
  if (const TPropInfo* p = Find(testedObject, propertyName)) ::SetMethodProp(testedObject, p, value);
}
