// Published properties and class attributes for the script-variant and control layers.
#pragma once

#include "sys/system/Interfaces.h"
#include "sys/system/PropInfo.h"

// Base of the classes used as class attributes (RegisterClassAttributes).
class TCustomAttribute : public TObject {
  PM_CLASS(TCustomAttribute, TObject)
};

class CFxRTTI {
 public:
  CFxRTTI() = delete;
  // EArgumentOutOfRangeException for an ordinal the type lacks.
  static String EnumName(const TTypeInfo* typeInfo, Integer ix);
  static bool HasProp(TObject* instance, const String& name);
  // Enumerations and sets as their names; EPropertyError when there is no such property.
  static Variant GetPropValue(TObject* instance, const String& name);
  static void SetPropValue(TObject* instance, const String& name, const Variant& value);
  // True when an attribute declared on the class itself is of that class or a descendant.
  static bool HasAttribute(TClass classType, TClass attribute);
  // The same for the class of the object behind the interface (false for none).
  static bool HasAttribute(IInterface* intf, TClass attribute);
};
