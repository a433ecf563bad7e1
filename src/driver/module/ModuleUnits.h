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
// Starts the units of every library the module holds on ARunner, in the library order. A
// library that fails to start stops the start there (the libraries after it need it): it is
// named in the debugger output and its error passes on.
void StartModuleLibraries(TUnitRunner& ARunner, std::span<const TModuleLibrary> ALibraries);
// The unit lists of ModuleLibraries in their order, libraries without units left out.
std::vector<std::span<const TUnitInfo>> ModuleUnitLists();
