/*
 * Picks the row and title heights from GridRowHeightMode, 25 and 30 for mode 0 or 20 and 25 for
 * mode 1, with the base grid's heights for other modes, and registers the class with its scrolling
 * style hook.
 */
#include "grids/uPmStringGrid.h"

#include "editors/uNCLScrollingStyleHook.h"
#include "editors/uVisualEffects.h"

PM_CLASS_IMPL(TPmStringGrid)

Integer TPmStringGrid::GetDefaultRowHeight() {
  switch (GridRowHeightMode()) {
    case 0: return 25;
    case 1: return 20;
    default: return inherited::GetDefaultRowHeight();
  }
}

Integer TPmStringGrid::GetDefaultHeaderHeight() {
  switch (GridRowHeightMode()) {
    case 0: return 30;
    case 1: return 25;
    default: return inherited::GetDefaultHeaderHeight();
  }
}

bool TPmStringGrid::VertLinesVisible() { return GetDrawHorizontalGridLines(); }

void InitializePmStringGrid() {
  RegisterComponentClass<TPmStringGrid>();
  TCustomStyleEngine::RegisterStyleHook(TPmStringGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
}

void FinalizePmStringGrid() {
  // The hook is taken off while the class is still registered, the reverse of the initialization.
  TCustomStyleEngine::UnRegisterStyleHook(TPmStringGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  UnregisterComponentFactory(TPmStringGrid::StaticClass());
  UnRegisterClass(TPmStringGrid::StaticClass());
}
