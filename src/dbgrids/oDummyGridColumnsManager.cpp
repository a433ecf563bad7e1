/*
 * Makes the null manager's empty layouts and layout lists on first request and keeps them, so
 * repeated getter calls return the same object.
 */
#include "dbgrids/oDummyGridColumnsManager.h"

PM_CLASS_IMPL(TPmDummyGridColumnsManager)

IPtr<IPmGridLayout> TPmDummyGridColumnsManager::TPmDummyGridLayouts::New() {
  return IPtr<IPmGridLayout>(::New<TPmDummyGridLayout>());
}

IPtr<IPmGridLayouts> TPmDummyGridColumnsManager::GetLayouts() {
  if (!fLayouts) fLayouts = IPtr<IPmGridLayouts>(::New<TPmDummyGridLayouts>());
  return fLayouts;
}

IPtr<IPmGridLayouts> TPmDummyGridColumnsManager::GetVolatileLayouts() {
  if (!fVolatileLayouts) fVolatileLayouts = IPtr<IPmGridLayouts>(::New<TPmDummyGridLayouts>());
  return fVolatileLayouts;
}

// ALayout is one of the manager's own fields, so the assignment stores the new layout there.
IPtr<IPmGridLayout> TPmDummyGridColumnsManager::LazyLayout(IPtr<IPmGridLayout>& ALayout) {
  if (!ALayout) ALayout = GetLayouts()->New();
  return ALayout;
}
