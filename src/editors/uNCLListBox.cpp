/*
 * Colours list box items to match the active style and tracks the item under the mouse. When the
 * window is created, a standard list is switched to owner drawing if a custom style is active;
 * each item drawn then gets its colours set on the canvas before the base class paints it. Mouse
 * moves and the mouse leaving change one shared index, the hot item, and a repaint carries the
 * change to the screen. Message handlers must be registered before the leave message can arrive.
 */
#include "editors/uNCLListBox.h"

#include "editors/uNCLButtonedEdit.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/style/StyleHooks.h"

PM_CLASS_IMPL(TNCLCustListBox)
PM_CLASS_IMPL(TNCLListBox)

namespace {
bool CustomStyleActive() { return TStyleManager::Enabled() && TStyleManager::IsCustomStyleActive(); }
}  // namespace

void TNCLCustListBox::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(CM_MOUSELEAVE, TNCLCustListBox::CMMouseLeave)});
}

void TNCLCustListBox::CreateParams(TCreateParams& params) {
  // The base fills the style bits first, so the owner-draw bit is added to a complete set. It
  // takes effect only when the window is created.
  inherited::CreateParams(params);
  // Under a custom style the items take the named colours, so the control draws them.
  if (CustomStyleActive() && Style() == lbStandard) params.Style |= LBS_OWNERDRAWFIXED;
}

void TNCLCustListBox::SetItemColors(Integer Index, TOwnerDrawStates State, bool AAsFocused) {
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  const bool manager = HasOstrelStyleManager();
  // The test for a non-negative index matters: -1 means no hot item, and an Index of -1 would
  // otherwise match it.
  const bool hot = fHighLightIndex >= 0 && Index == fHighLightIndex;
  auto set = [&](TColor brush, TColor font) {
    canvas->Brush()->SetColor(brush);
    canvas->Font()->SetColor(font);
  };
  if (!CustomStyleActive()) {
    // Without a custom style only the hot row is recoloured; other rows keep the colours already
    // on the canvas.
    if (!hot) return;
    if (manager)
      set(OstrelColor(u"acl_InactiveSelectedRecordHavingFocusBack"), OstrelColor(u"acl_InactiveSelectedRecordHavingFocusFont"));
    else
      set(clHighlight, clHighlightText);
    return;
  }
  TCustomStyleServices* style = TStyleManager::ActiveStyle();
  if (hot) {
    if (manager)
      set(OstrelColor(u"acl_InactiveSelectedRecordHavingFocusBack"), OstrelColor(u"acl_InactiveSelectedRecordHavingFocusFont"));
    else
      set(style->GetSystemColor(clHighlight), style->GetStyleFontColor(sfListItemTextHot));
    return;
  }
  // An index outside the items is never treated as selected: with five items, 5 and -1 both end
  // with the list's normal colours.
  const bool selected = Index >= 0 && Index < Items()->Count() && (State & odSelected);
  if (selected && manager) {
    // AAsFocused lets a caller ask for the focused colours while the focus is elsewhere.
    if (Focused() || AAsFocused)
      set(OstrelColor(u"acl_ActiveRecordHavingFocusBack"), OstrelColor(u"acl_ActiveRecordHavingFocusFont"));
    else
      set(OstrelColor(u"acl_ActiveSelectedRecordWithoutFocusBack"), OstrelColor(u"acl_InactiveSelectedRecordHavingFocusFont"));
    return;
  }
  set(style->GetStyleColor(scListBox), style->GetStyleFontColor(sfListItemTextNormal));
}

void TNCLCustListBox::DrawItem(Integer index, const TRect& rect, TOwnerDrawStates state) {
  // The colours must be on the canvas before the base draws with them.
  SetItemColors(index, state, false);
  inherited::DrawItem(index, rect, state);
}

void TNCLCustListBox::MouseMove(TShiftState shift, Integer x, Integer y) {
  inherited::MouseMove(shift, x, y);
  if (!fHighLightRow || !HandleAllocated()) return;
  // Passing true makes a point below the last item answer -1, so moving into the empty area clears
  // the hot row.
  const Integer index = ItemAtPos(TPoint{x, y}, true);
  // Without this test each mouse move inside one item would repaint the whole list.
  if (index == fHighLightIndex) return;
  fHighLightIndex = index;
  Invalidate();
}

void TNCLCustListBox::CMMouseLeave(TMessage& msg) {
  inherited::CMMouseLeave(msg);
  if (!fHighLightRow || fHighLightIndex < 0) return;
  fHighLightIndex = -1;
  Invalidate();
}

void InitializeNCLListBox() {
  TNCLCustListBox::RegisterMessages();
  RegisterClass(TNCLCustListBox::StaticClass());
  RegisterComponentClass<TNCLListBox>();
  TCustomStyleEngine::RegisterStyleHook(TNCLListBox::StaticClass(), TListBoxStyleHook::StaticClass());
}

void FinalizeNCLListBox() {
  // Teardown removes the hook first and the message handlers last, after both classes are gone
  // from the registry.
  TCustomStyleEngine::UnRegisterStyleHook(TNCLListBox::StaticClass(), TListBoxStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLListBox::StaticClass());
  UnRegisterClass(TNCLListBox::StaticClass());
  UnRegisterClass(TNCLCustListBox::StaticClass());
  UnregisterMessageHandlers(TNCLCustListBox::StaticClass());
}
