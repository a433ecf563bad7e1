// What registration makes in a script besides classes and variables: type items, enumeration
// and set items, registration modules, and its errors.
#pragma once

#include "scripting/uScItems.h"
#include "sys/system/Exceptions.h"

class TscScript;

class ERegistrationDuplicityError : public Exception {
  PM_EXCEPTION(ERegistrationDuplicityError, Exception)
};
class ERegistrationDuplicityConstantError : public ERegistrationDuplicityError {
  PM_EXCEPTION(ERegistrationDuplicityConstantError, ERegistrationDuplicityError)
};
class ETypeRegistrationError : public Exception {
  PM_EXCEPTION(ETypeRegistrationError, Exception)
};

// A registered type name.
class TscTypeVariable : public TscCustomVariable {
  PM_CLASS(TscTypeVariable, TscCustomVariable)
 public:
  using TscCustomVariable::TscCustomVariable;
};

// An enumeration or set type with the names of its values.
class TscCustomEnumVariable : public TscVariable {
  PM_CLASS(TscCustomEnumVariable, TscVariable)
 public:
  using TscVariable::TscVariable;
  const String& Names() const { return fNames; }
  void SetNames(const String& v) { fNames = v; }

 private:
  String fNames;
};
class TscEnumVariable : public TscCustomEnumVariable {
  PM_CLASS(TscEnumVariable, TscCustomEnumVariable)
 public:
  using TscCustomEnumVariable::TscCustomEnumVariable;
};
class TscEnumSetVariable : public TscCustomEnumVariable {
  PM_CLASS(TscEnumSetVariable, TscCustomEnumVariable)
 public:
  using TscCustomEnumVariable::TscCustomEnumVariable;
};
// A set over an enumeration registered elsewhere (Names holds that enumeration's name).
class TscEnumSetExVariable : public TscCustomEnumVariable {
  PM_CLASS(TscEnumSetExVariable, TscCustomEnumVariable)
 public:
  using TscCustomEnumVariable::TscCustomEnumVariable;
};

// The base of objects that register a group of symbols when made; a script keeps them across
// Clear.
class TscRTTIModule : public TObject {
  PM_CLASS(TscRTTIModule, TObject)
 public:
  explicit TscRTTIModule(TscScript* AScript = nullptr) : FScript(AScript) {}
  TscScript* Script() const { return FScript; }

 private:
  TscScript* FScript;
};
