#pragma once

#include <string>
#include <vector>

#include "sys/system/Types.h"

// One log shared by the fakes of a test, in call order.
struct TCallLog {
  std::vector<std::string> Lines;
  void Add(const std::string& s) { Lines.push_back(s); }
  void Add(const String& s);
};

std::string Narrow(const String& s);
