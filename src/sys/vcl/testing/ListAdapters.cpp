#include "sys/vcl/testing/ListAdapters.h"

#include "sys/system/Strings.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace {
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
    SendMessage(edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    SendMessage(edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(value.c_str()));
    return;
  }
  // Open the list, pick the item in it and let the list tell the combo box, as a click does.
  combo->SetDroppedDown(true);
  HWND list = combo->ListHandle();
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
  SendMessage(GetParent(h), WM_COMMAND, MakeWParam(0, LBN_SELCHANGE), static_cast<LPARAM>(h));
}
