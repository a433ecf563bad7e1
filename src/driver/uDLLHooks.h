// The libraries loaded as hooks into the process, freed when the application finalises.
#pragma once

#include <utility>
#include <vector>

#include "sys/system/Types.h"

class CFxDllHooks {
 public:
  CFxDllHooks() = delete;
  // Frees every listed library that was loaded, then empties the list.
  static void FreeHookLibraries();
  // A library name and its loaded handle (null for none).
  static void Add(const String& aName, void* aHandle);
  static size_t Count();
};

void InitializeuDLLHooks();
void FinalizeuDLLHooks();
