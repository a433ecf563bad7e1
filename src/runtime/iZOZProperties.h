// Published properties by name, skipping those an object does not have.
#pragma once

#include "runtime/uHelperTObject.h"
#include "sys/system/PropInfo.h"

class ZOZProperty {
 public:
  ZOZProperty() = delete;
  // Asserts that the object is given and that its class has type information.
  static bool HasProperty(TObject* testedObject, const String& propertyName);
  // The getters give 0, false, none or empty and the setters do nothing when the
  // object lacks the property; a property of an unsuitable kind raises
  // EPropertyConvertError.
  static Integer GetOrdProp(TObject* testedObject, const String& propertyName);
  static void SetOrdProp(TObject* testedObject, const String& propertyName, Integer value);
  static bool GetBooleanProp(TObject* testedObject, const String& propertyName);
  static void SetBooleanProp(TObject* testedObject, const String& propertyName, bool value);
  static TObject* GetObjectProp(TObject* testedObject, const String& propertyName);
  static void SetObjectProp(TObject* testedObject, const String& propertyName, TObject* value);
  static String GetStrProp(TObject* testedObject, const String& propertyName);
  static void SetStrProp(TObject* testedObject, const String& propertyName, const String& value);
  static String GetEnumProp(TObject* testedObject, const String& propertyName);
  // An unknown value name raises EPropertyConvertError.
  static void SetEnumProp(TObject* testedObject, const String& propertyName, const String& value);
  static double GetFloatProp(TObject* testedObject, const String& propertyName);
  static void SetFloatProp(TObject* testedObject, const String& propertyName, double value);
  static TMethod GetMethodProp(TObject* testedObject, const String& propertyName);
  static void SetMethodProp(TObject* testedObject, const String& propertyName, const TMethod& value);

  // The object helpers.
  static TObject* ToScriptingInstance(TObject* obj) { return ::ToScriptingInstance(obj); }
  static NativeInt PmToNativeInt(TObject* obj) { return ::PmToNativeInt(obj); }
  static void* ToPointer(TObject* obj) { return ::ToPointer(obj); }
  static Variant ToARCScriptingInstance(TObject* obj) { return ::ToARCScriptingInstance(obj); }
  static Variant ToARCScriptingInstance(TObject* obj, const TARCFreeProc& freeProc) {
    return ::ToARCScriptingInstance(obj, freeProc);
  }
};
