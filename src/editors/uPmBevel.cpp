/*
 * Registers the bevel class at start-up and withdraws it at shutdown.
 */
#include "editors/uPmBevel.h"

PM_CLASS_IMPL(TPmBevel)

void InitializePmBevel() { RegisterComponentClass<TPmBevel>(); }

void FinalizePmBevel() {
  UnregisterComponentFactory(TPmBevel::StaticClass());
  UnRegisterClass(TPmBevel::StaticClass());
}
