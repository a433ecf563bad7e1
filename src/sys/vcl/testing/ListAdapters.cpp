/*
 * Picks an item of a combo box, list box or tab control by text or by number, in functions that
 * fit the driver's TAdapter. Each finds the index, refuses a missing item or a disabled control
 * with EGuiDriverError, and then sends the messages a user's action would cause, so that the
 * control's own handling runs.
 */
#include "sys/vcl/testing/ListAdapters.h"

#include "sys/system/Strings.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/NativeTabs.h"

namespace {
// The text wins over the number: with items 10 and 20, "10" finds index 0, while "1" matches no
// text and is taken as index 1. Any negative result means not found.
Integer ItemFor(TCustomListControl* list, const String& value) {
  Integer index = list->Items()->IndexOf(value);
  if (index < 0) index = StrToIntDef(value, -1);
  return index < list->Items()->Count() ? index : -1;
}
}  // namespace

void ChooseComboItem(TControl* control, const String& value) {
  auto* combo = static_cast<TCustomComboBox*>(control);
  const Integer index = ItemFor(combo, value);
  const bool editable = combo->Style() == csDropDown || combo->Style() == csSimple;
  if (index < 0 && !editable) throw EGuiDriverError(u"No item '" + value + u"' in " + combo->Name());
  if (!combo->Enabled()) throw EGuiDriverError(combo->Name() + u" is disabled");
  if (index < 0) {
    // Not an item: the text is typed into the edit part.
    HWND edit = combo->EditHandle();
    // Selects the whole text, so that the replacement below overwrites it rather than inserting at
    // the caret.
    SendMessage(edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    SendMessage(edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(value.c_str()));
    return;
  }
  // Open the list, pick the item in it and let the list tell the combo box, as a click does.
  combo->SetDroppedDown(true);
  HWND list = combo->ListHandle();
  // LB_SETCURSEL sends no notification, hence the WM_COMMAND that follows.
  SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(combo->Handle(), WM_COMMAND, MakeWParam(0, LBN_DBLCLK), static_cast<LPARAM>(list));
}

void ChooseListItem(TControl* control, const String& value) {
  auto* list = static_cast<TCustomListBox*>(control);
  const Integer index = ItemFor(list, value);
  if (index < 0) throw EGuiDriverError(u"No item '" + value + u"' in " + list->Name());
  if (!list->Enabled()) throw EGuiDriverError(list->Name() + u" is disabled");
  list->SetItemIndex(index);
  HWND h = list->Handle();
  // Goes to the parent, where a list box sends its notifications.
  SendMessage(GetParent(h), WM_COMMAND, MakeWParam(0, LBN_SELCHANGE), static_cast<LPARAM>(h));
}

void ChooseTab(TControl* control, const String& value) {
  auto* tabs = static_cast<TWinControl*>(control);
  HWND h = tabs->Handle();
  const auto count = static_cast<Integer>(SendMessage(h, TCM_GETITEMCOUNT, 0, 0));
  Integer index = -1;
  for (Integer i = 0; i < count && index < 0; ++i) {
    Char text[256] = {};
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessage(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (value == text) index = i;
  }
  // As in ItemFor, a number counts only when no caption matches; the range is checked next.
  if (index < 0) index = StrToIntDef(value, -1);
  if (index < 0 || index >= count) throw EGuiDriverError(u"No tab '" + value + u"' in " + tabs->Name());
  if (!tabs->Enabled()) throw EGuiDriverError(tabs->Name() + u" is disabled");
  TRect rc;
  SendMessage(h, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc));
  // The tab's centre in client coordinates. A tab from (10, 2) to (70, 22) gives (40, 12), packed
  // below with X in the low and Y in the high 16 bits.
  const TPoint at{(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, static_cast<LPARAM>((at.X & 0xFFFF) | ((at.Y & 0xFFFF) << 16)));
  SendMessage(h, WM_LBUTTONUP, 0, static_cast<LPARAM>((at.X & 0xFFFF) | ((at.Y & 0xFFFF) << 16)));
}
