// Names of element types as the platform's type information gives them ("Integer",
// "string", "TGUID"), for messages that name a generic instantiation.
#pragma once

#include <type_traits>
#include <typeinfo>

#include "sys/system/Interfaces.h"

String TypeInfoName(const std::type_info& ti);

template <class T>
String TypeName() {
  if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
    return std::remove_cv_t<std::remove_pointer_t<T>>::StaticClass()->Name;
  else
    return TypeInfoName(typeid(T));
}

