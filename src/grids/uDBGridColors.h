// The row colours of the component-library data grid, by row state: current or other row,
// marked or not, grid focused or not, read by name from the style manager.
#pragma once

#include "controls/iOstrelStylesACeManager.h"

class TPmDBGridColors : public TObject {
  PM_CLASS(TPmDBGridColors, TObject)
 public:
  virtual void Init(IPmOstrelStyleManagerACe* AStyleManager) {}
  // Active: the current row; Selected: marked; HavingFocus/WithoutFocus: the grid's focus.
  // No colour exists for an unmarked other row without focus: InactiveRecordHavingFocus serves.
  TColor fActiveSelectedRecordHavingFocus = clNone;
  TColor fInactiveSelectedRecordHavingFocus = clNone;
  TColor fActiveRecordHavingFocus = clNone;
  TColor fInactiveSelectedRecordWithoutFocus = clNone;
  TColor fInactiveRecordHavingFocus = clNone;
  TColor fActiveSelectedRecordWithoutFocus = clNone;
  TColor fActiveRecordWithoutFocus = clNone;

 protected:
  // The seven names in the field order, each followed by the set's suffix.
  void InitFrom(IPmOstrelStyleManagerACe* AStyleManager, const Char* ASuffix);
};

class TPmDBGridFontColors : public TPmDBGridColors {
  PM_CLASS(TPmDBGridFontColors, TPmDBGridColors)
 public:
  void Init(IPmOstrelStyleManagerACe* AStyleManager) override { InitFrom(AStyleManager, u"Font"); }
};

class TPmDBGridBackgroundColors : public TPmDBGridColors {
  PM_CLASS(TPmDBGridBackgroundColors, TPmDBGridColors)
 public:
  void Init(IPmOstrelStyleManagerACe* AStyleManager) override { InitFrom(AStyleManager, u"Back"); }
};
