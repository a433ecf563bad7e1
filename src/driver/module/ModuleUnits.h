// Every library the module links, in the order its units start at the module's load (and
// stop, reversed, at its unload). The module and the driver's test program start exactly
// this list; a test compares it with the libraries the build links into the module.
#pragma once

#include <span>
#include <vector>

#include "sys/system/UnitInit.h"

struct TModuleLibrary {
  const char* Library;                    // the build's name of the library
  std::span<const TUnitInfo> (*Units)();  // nil for a library without units
};

std::span<const TModuleLibrary> ModuleLibraries();
// The unit lists of ModuleLibraries in their order, libraries without units left out.
std::vector<std::span<const TUnitInfo>> ModuleUnitLists();
