// Integer values kept in the object slots of a string list.
#pragma once

#include <vector>

#include "sys/system/StringList.h"

class TStringsHelper {
 public:
  TStringsHelper() = delete;
  static Integer AddInteger(TStrings* list, const String& s, Integer value);
  // Raises EArgumentOutOfRangeException before adding anything when the lengths differ.
  static void AddStrings(TStrings* list, const std::vector<String>& strings, const std::vector<Integer>& integers);
  static void InsertInteger(TStrings* list, Integer index, const String& s, Integer value);
  static Integer GetIntegers(const TStrings* list, Integer index);
  static void SetIntegers(TStrings* list, Integer index, Integer value);
  static Integer IndexOfInteger(const TStrings* list, Integer value);
  static std::vector<Integer> ToIntegerArray(const TStrings* list);
  // The name of the first item whose value equals value exactly; empty when none.
  static String GetNameFromValue(const TStrings* list, const String& value);
  static String GetNameFromValue(const TStrings* list, Integer value);
};
