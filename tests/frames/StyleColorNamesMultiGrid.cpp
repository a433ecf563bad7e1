// The multi-column grid for the style colour names test, apart from the data-aware grid,
// whose header declares some of the same names.
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "sys/data/DataSource.h"

TWinControl* NewMultiGrid(TForm* AForm, TDataSource* ASource) {
  auto* grid = New<TPmMultiGrid>(AForm);
  grid->SetParent(AForm);
  grid->SetBounds(8, 0, 300, 200);
  auto* column = New<TPmMultiGridColumn>(AForm);
  column->SetFieldName(u"Name");
  grid->AddColumn(column);
  grid->SetDataSource(ASource);
  return grid;
}

// The colour table in every combination of its row flags, and the lines, frames and headers.
void AskMultiGridColorsOfEveryRowState() {
  using C = TPmMultiGridColors;
  for (int flags = 0; flags < 64; ++flags) {
    TColor brush = 0, pen = 0, font = 0;
    C::GetColorsForRow(flags & 1, flags & 2, flags & 4, flags & 8, flags & 16, flags & 32, brush, pen, font);
  }
  C::GetBackgroundColor();
  for (bool a : {false, true}) {
    C::GetColorForHorizontalLineRow(a);
    C::GetFocusedRowFrameColor(a);
    for (bool b : {false, true}) C::GetHeaderFontColor(a, b);
  }
}
