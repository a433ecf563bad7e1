#include "grids/uDBGridColors.h"

PM_CLASS_IMPL(TPmDBGridColors)
PM_CLASS_IMPL(TPmDBGridFontColors)
PM_CLASS_IMPL(TPmDBGridBackgroundColors)

void TPmDBGridColors::InitFrom(IPmOstrelStyleManagerACe* AStyleManager, const Char* ASuffix) {
  if (!AStyleManager) return;
  auto c = [&](const Char* name) { return AStyleManager->GetOSTRELColor(String(u"acl_") + name + ASuffix); };
  fActiveSelectedRecordHavingFocus = c(u"ActiveSelectedRecordHavingFocus");
  fInactiveSelectedRecordHavingFocus = c(u"InactiveSelectedRecordHavingFocus");
  fActiveRecordHavingFocus = c(u"ActiveRecordHavingFocus");
  fInactiveSelectedRecordWithoutFocus = c(u"InactiveSelectedRecordWithoutFocus");
  fInactiveRecordHavingFocus = c(u"InactiveRecordHavingFocus");
  fActiveSelectedRecordWithoutFocus = c(u"ActiveSelectedRecordWithoutFocus");
  fActiveRecordWithoutFocus = c(u"ActiveRecordWithoutFocus");
}
