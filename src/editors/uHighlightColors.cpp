/*
 * Maps each highlighting purpose to a named colour looked up through OstrelColor, on every call,
 * so no colour is stored here.
 */
#include "editors/uHighlightColors.h"

#include "editors/uNCLButtonedEdit.h"
#include "sys/vcl/style/Themes.h"

TColor CFxHighlightColors::Highlight() { return OstrelColor(u"acl_ActiveEditedComponentBackgroundColor"); }

TColor CFxHighlightColors::Validation() {
  // Under visual styles the active style's own highlight colour takes precedence; the named colour
  // serves only when styles are off.
  if (TStyleManager::Enabled()) return TStyleManager::ActiveStyle()->GetSystemColor(clHighlight);
  return OstrelColor(u"acl_ActiveRecordHavingFocusBack");
}

TColor CFxHighlightColors::GroupingColor() { return OstrelColor(u"acl_GridGroupingColor"); }

TColor CFxHighlightColors::GridDynamicGroupingColor() { return OstrelColor(u"acl_GridDynamicGroupingColor"); }

TColor CFxHighlightColors::SCMSuppliersColors(Integer AColorType) {
  switch (AColorType) {
    case 0:
      return OstrelColor(u"acl_SignalColor_Green");
    case 1:
      return OstrelColor(u"acl_SignalColor_Yellow");
    case 2:
      return OstrelColor(u"acl_SignalColor_Red");
    default:
      return 0xFFFFFF;
  }
}
