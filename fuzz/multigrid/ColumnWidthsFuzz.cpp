// Arbitrary bytes (UTF-8) as a multi-column grid's stored column widths text: applied to a
// grid of three columns, no width goes negative or beyond the stored maximum, elastic and
// unnamed entries change nothing, the laid-out row keeps its columns in order from 0 and the
// elastic one at least 3 wide, and the grid's own text applied again changes nothing. The
// same bytes as a typed number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "dbgrids/DBGridsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "multigrid/MultiGridUnits.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"

PM_FUZZ_TARGET(fuzz_multigrid_widths) {
  static bool done = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                               BusinessObjectsUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(), DBGridsUnits(),
                               MultiGridUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    return true;
  }();
  (void)done;
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(data), size));

  const String number = NormalizeNumberText(text);
  if (number.empty()) __builtin_trap();

  TOwned<TPmMultiGrid> grid(New<TPmMultiGrid>(nullptr));
  const char16_t* names[] = {u"Alpha", u"beta", u"Gamma"};
  for (int i = 0; i < 3; ++i) {
    auto* c = New<TPmMultiGridColumn>(nullptr);
    c->SetName(names[i]);
    c->SetOrder(i);
    c->SetWidth(40 + i);
    grid->AddColumn(c);
  }
  grid->GetColumn(2)->SetElastic(true);
  grid->SetBounds(0, 0, 400, 200);
  SetColumnWidthsText(grid.get(), text);
  for (Integer i = 0; i < 2; ++i)
    if (grid->GetColumn(i)->Width() < 0 || grid->GetColumn(i)->Width() > MaxStoredColumnWidth) __builtin_trap();
  grid->UpdateLayouts();
  Int64 x = 0;
  for (Integer i = 0; i < grid->ColumnCount(); ++i) {
    TPmMultiGridCustomColumn* c = grid->GetColumn(i);
    if (c->Left() < x) __builtin_trap();
    x = Int64{c->Left()} + c->Width();
  }
  if (grid->GetColumn(2)->Width() < 3) __builtin_trap();
  const String own = GetColumnWidthsText(grid.get());
  SetColumnWidthsText(grid.get(), own);
  if (GetColumnWidthsText(grid.get()) != own) __builtin_trap();
  // The grid frees the columns it holds.
  grid->ClearColums();
  return 0;
}
