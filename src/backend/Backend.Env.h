// Name-to-value environments: a reply names its values so that a nested child command can
// refer to them as "variable.name".
#pragma once

#include "sys/system/Interfaces.h"
#include "sys/system/Variant.h"

struct IEnv : IInterface {
  static constexpr TGUID IID = "{878911A3-6C99-4C3D-BB44-02ED5127C2B6}"_guid;
  // The empty variant for a name the environment does not know (Null is a value).
  virtual Variant Apply(const String& name) = 0;
};

// The builders live in a namespace because the object maker `New<T>` is global.
namespace BackendEnv {
class New {
 public:
  New() = delete;
  static IPtr<IEnv> Empty();
  // Answers from ext, falling back to orig when ext answers the empty variant.
  static IPtr<IEnv> Extend(const IPtr<IEnv>& ext, const IPtr<IEnv>& orig);
  static IPtr<IEnv> Value(const String& name, const Variant& value);
  // Answers "name.rest" with env's answer for rest.
  static IPtr<IEnv> Nested(const String& name, const IPtr<IEnv>& env);
};
}  // namespace BackendEnv
