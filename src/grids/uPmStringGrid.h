// The platform's string grid: row and title heights by the grids' row-height mode, vertical
// lines by the display switch.
#pragma once

#include "grids/uNCLStringGrid.h"

class TPmStringGrid : public TNCLStringGrid {
  PM_CLASS(TPmStringGrid, TNCLStringGrid)
 public:
  explicit TPmStringGrid(TComponent* owner = nullptr) : TNCLStringGrid(owner) {}
  Integer GetDefaultRowHeight() override;
  Integer GetDefaultHeaderHeight() override;

 protected:
  bool VertLinesVisible() override;
};

void InitializePmStringGrid();
void FinalizePmStringGrid();
