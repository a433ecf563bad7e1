#include "sys/vcl/ctl/StdCtrlsEditMenu.h"

#include <iterator>

#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/win/NativeClasses.h"

PM_CLASS_IMPL(TEditMenu)

namespace {

// The items in the platform's order, each with its letter; a line's message is 0.
struct TEditMenuCommand {
  const Char* Caption;
  UINT Msg;
};
constexpr TEditMenuCommand kEditMenuCommands[] = {
    {u"&Zpět", WM_UNDO},    {u"-", 0},
    {u"Vyj&mout", WM_CUT},  {u"&Kopírovat", WM_COPY},
    {u"V&ložit", WM_PASTE}, {u"&Odstranit", WM_CLEAR},
    {u"-", 0},              {u"Vybrat &vše", EM_SETSEL},
};

}  // namespace

TEditMenu::TEditMenu(TComponent* owner) : TPopupMenu(owner), fField(dynamic_cast<TWinControl*>(owner)) {
  for (const TEditMenuCommand& c : kEditMenuCommands) {
    auto* item = New<TMenuItem>(this);
    item->SetCaption(c.Caption);
    if (c.Msg) item->OnClick = TNotifyEvent(this, &TEditMenu::ItemClick);
    fItems->Add(item);
  }
}

HWND TEditMenu::EditWindow() const {
  if (!fField || !fField->HandleAllocated()) return 0;
  if (auto* combo = dynamic_cast<TCustomComboBox*>(fField)) return combo->EditHandle();
  return dynamic_cast<TCustomEdit*>(fField) ? fField->Handle() : 0;
}

void TEditMenu::UpdateItems() {
  const HWND h = EditWindow();
  TNativeFields n;
  if (!h || !GetNativeFields(h, &n)) return;
  // The window's own state decides, as it decides what the keys do.
  const bool readOnly = n.Style & ES_READONLY;
  const bool hidden = n.PasswordChar || (n.Style & ES_PASSWORD);
  const bool selected = n.SelLength > 0;
  const auto length = static_cast<Integer>(SendMessage(h, WM_GETTEXTLENGTH, 0, 0));
  for (Integer i = 0; i < fItems->Count(); ++i) {
    bool enabled = true;
    switch (kEditMenuCommands[i].Msg) {
      case WM_UNDO: enabled = !readOnly && SendMessage(h, EM_CANUNDO, 0, 0); break;
      case WM_CUT: enabled = !readOnly && selected && !hidden; break;
      case WM_COPY: enabled = selected && !hidden; break;
      case WM_PASTE: enabled = !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT); break;
      case WM_CLEAR: enabled = !readOnly && selected; break;
      case EM_SETSEL: enabled = length > 0 && n.SelLength < length; break;
      default: break;
    }
    fItems->Items(i)->SetEnabled(enabled);
  }
}

void TEditMenu::Popup(Integer x, Integer y) {
  UpdateItems();
  inherited::Popup(x, y);
}

void TEditMenu::ItemClick(TObject* sender) {
  const Integer index = fItems->IndexOf(dynamic_cast<TMenuItem*>(sender));
  const HWND h = EditWindow();
  // A field disabled or hidden since the menu opened takes no choice, as it takes no key.
  if (!h || !WindowTakesInput(h) || index < 0 || index >= static_cast<Integer>(std::size(kEditMenuCommands))) return;
  const UINT msg = kEditMenuCommands[index].Msg;
  // Through the window, so the control's own handling of each message runs.
  if (msg == EM_SETSEL)
    SendMessage(h, EM_SETSEL, 0, static_cast<LPARAM>(-1));
  else
    SendMessage(h, msg, 0, 0);
}

namespace {

// Where the keyboard's request opens the menu: under the caret, in screen points.
TPoint UnderCaret(TWinControl* field, HWND edit) {
  if (auto* e = dynamic_cast<TCustomEdit*>(field)) {
    const TRect caret = e->CaretRect();
    return e->ClientToScreen(TPoint{caret.Left, caret.Bottom});
  }
  const TRect caret = TEditLineView(edit, field->Font()->LogFont()).CaretRect();
  TPoint pt{caret.Left, caret.Bottom};
  ::ClientToScreen(edit, &pt);
  return pt;
}

}  // namespace

void FieldContextMenu(TWinControl* field, TMessage& msg) {
  TPoint pt = PointFromLParam(msg.LParam);
  const bool keyboard = pt.X == -1 && pt.Y == -1;
  bool handled = false;
  if (field->OnContextPopup) field->OnContextPopup(field, keyboard ? pt : field->ScreenToClient(pt), handled);
  if (handled || field->PopupContextMenu(pt)) return;
  if (!field->Focused() && field->CanFocus()) field->SetFocus();
  TEditMenu* menu = nullptr;
  for (Integer i = 0; i < field->ComponentCount() && !menu; ++i) menu = dynamic_cast<TEditMenu*>(field->Components(i));
  if (!menu) menu = New<TEditMenu>(field);
  const HWND edit = menu->EditWindow();
  if (!edit) return;
  menu->PopupComponent = field;
  if (keyboard) pt = UnderCaret(field, edit);
  menu->Popup(pt.X, pt.Y);
}

void TCustomEdit::WMContextMenu(TMessage& msg) { FieldContextMenu(this, msg); }

void TCustomComboBox::WMContextMenu(TMessage& msg) {
  // The edit part's request, or the keyboard's: a list style and the button are no edit.
  const HWND part = HandleAllocated() ? EditHandle() : HWND{};
  const TPoint pt = PointFromLParam(msg.LParam);
  const bool keyboard = pt.X == -1 && pt.Y == -1;
  if (part && (keyboard || reinterpret_cast<HWND>(msg.WParam) == part))
    FieldContextMenu(this, msg);
  else
    VCL_INHERITED(msg);
}
