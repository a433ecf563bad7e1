// What a host registers before compiling, for the fuzz targets that build programs: the type
// items, the string and array element helpers, "TObject" with "Free", a class with members and
// a global routine. The handlers do nothing: built programs are not run.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "appservices/AppServicesUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scripting/uScClasses.h"
#include "scripting/uScRegistration.h"
#include "scripting/uScScript.h"
#include "sys/os/OsUnits.h"

namespace fuzzhost {
// The units the interpreter stands on, started once for the process.
inline void StartUnits() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), ScriptingUnits()});
}

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

struct THandlers {
  Variant Call(TObject*, TClass, const String&, Variant&) { return Variant::Null(); }
  Variant Get(TObject*, TClass, const String&) { return Variant::Null(); }
};

inline void Register(TscScript& script) {
  static THandlers h;
  for (auto [name, kind] : std::initializer_list<std::pair<const Char*, TscVarType>>{
           {u"Integer", svtInt}, {u"Double", svtFloat}, {u"String", svtString}, {u"Char", svtChar},
           {u"Boolean", svtBool}, {u"Variant", svtVariant}, {u"Int64", svtInt64}, {u"Constructor", svtConstructor},
           {u"void", svtVariant}})
    script.AddType(name, kind);
  script.Add(u"__StringHelper", New<TscArrayHelper>(u"__StringHelper", 1, svtString, u"String"));
  script.Add(u"__ArrayHelper", New<TscArrayHelper>(u"__ArrayHelper", -1, svtVariant, u""));
  TscClassVariable* object = script.AddClass(TObject::StaticClass(), u"");
  object->AddMethod(u"procedure Free", TscCallMethodEvent(&h, &THandlers::Call));
  TscClassVariable* component = script.AddClass(TComponent::StaticClass(), u"TObject");
  component->AddConstructor(u"constructor Create", TscCallMethodEvent(&h, &THandlers::Call));
  component->AddProperty(u"Name", u"String", TscGetValueEvent(&h, &THandlers::Get));
  component->AddDefaultProperty(u"Items", u"Integer", u"Variant", TscCallMethodEvent(&h, &THandlers::Call), false);
  script.AddMethod(u"function Max(a: Integer; b: Integer = 0): Integer", TscCallMethodEvent(&h, &THandlers::Call));
  script.AddConst(u"True", u"Boolean", true);
  script.AddConst(u"False", u"Boolean", false);
}
}  // namespace fuzzhost
