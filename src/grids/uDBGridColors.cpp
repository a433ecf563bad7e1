/*
 * Fills one set of row colours, from the style manager by name or, without a manager, from system
 * colours. The font and background sets share this code and differ only in the suffix they pass.
 */
#include "grids/uDBGridColors.h"

PM_CLASS_IMPL(TPmDBGridColors)
PM_CLASS_IMPL(TPmDBGridFontColors)
PM_CLASS_IMPL(TPmDBGridBackgroundColors)

void TPmDBGridColors::InitFrom(IPmOstrelStyleManagerACe* AStyleManager, const Char* ASuffix) {
  if (!AStyleManager) {
    // No style services (yet): the system's selection colours, so that rows stay readable.
    const bool font = ASuffix == String(u"Font");
    const TColor selected = font ? clHighlightText : clHighlight;
    const TColor dimmed = font ? clWindowText : clBtnFace;
    const TColor plain = font ? clWindowText : clWindow;
    fActiveSelectedRecordHavingFocus = fActiveRecordHavingFocus = selected;
    // A marked other row shows the dimmed background under the system style.
    fInactiveSelectedRecordHavingFocus = font ? clWindowText : clHighlight;
    fInactiveSelectedRecordWithoutFocus = fActiveSelectedRecordWithoutFocus = fActiveRecordWithoutFocus = dimmed;
    fInactiveRecordHavingFocus = plain;
    return;
  }
  // Builds the name from prefix, state and suffix: ActiveRecordHavingFocus with Font asks for
  // acl_ActiveRecordHavingFocusFont.
  auto c = [&](const Char* name) { return AStyleManager->GetOSTRELColor(String(u"acl_") + name + ASuffix); };
  fActiveSelectedRecordHavingFocus = c(u"ActiveSelectedRecordHavingFocus");
  fInactiveSelectedRecordHavingFocus = c(u"InactiveSelectedRecordHavingFocus");
  fActiveRecordHavingFocus = c(u"ActiveRecordHavingFocus");
  fInactiveSelectedRecordWithoutFocus = c(u"InactiveSelectedRecordWithoutFocus");
  fInactiveRecordHavingFocus = c(u"InactiveRecordHavingFocus");
  fActiveSelectedRecordWithoutFocus = c(u"ActiveSelectedRecordWithoutFocus");
  fActiveRecordWithoutFocus = c(u"ActiveRecordWithoutFocus");
}
