/*
 * Registers the image list as a component class and later withdraws that registration.
 */
#include "editors/uPmImageList.h"

PM_CLASS_IMPL(TPmImageList)

void InitializePmImageList() { RegisterComponentClass<TPmImageList>(); }

void FinalizePmImageList() {
  UnregisterComponentFactory(TPmImageList::StaticClass());
  UnRegisterClass(TPmImageList::StaticClass());
}
