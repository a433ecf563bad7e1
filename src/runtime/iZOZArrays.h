// Element counts of arrays.
#pragma once

#include <initializer_list>
#include <vector>

#include "sys/system/Types.h"

class ZOZArray {
 public:
  ZOZArray() = delete;
  template <class T>
  static Integer Length(std::initializer_list<T> a) {
    return static_cast<Integer>(a.size());
  }
  template <class T>
  static Integer Length(const std::vector<T>& a) {
    return static_cast<Integer>(a.size());
  }
  // A byte array that is none (null) has length 0.
  static Integer Length(const TBytes* a) { return a ? static_cast<Integer>(a->size()) : 0; }
};
