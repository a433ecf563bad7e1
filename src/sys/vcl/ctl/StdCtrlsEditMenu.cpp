#include "sys/vcl/ctl/StdCtrlsEditMenu.h"

#include <iterator>

#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/win/NativeClasses.h"

PM_CLASS_IMPL(TEditMenu)

namespace {

// The items in the platform's order; a line's message is 0.
struct TEditMenuCommand {
  const Char* Caption;
  UINT Msg;
};
constexpr TEditMenuCommand kEditMenuCommands[] = {
    {u"Zpět", WM_UNDO},      {u"-", 0},          {u"Vyjmout", WM_CUT}, {u"Kopírovat", WM_COPY},
    {u"Vložit", WM_PASTE},   {u"Odstranit", WM_CLEAR}, {u"-", 0},     {u"Vybrat vše", EM_SETSEL},
};

}  // namespace

TEditMenu::TEditMenu(TComponent* owner) : TPopupMenu(owner), fEdit(dynamic_cast<TCustomEdit*>(owner)) {
  for (const TEditMenuCommand& c : kEditMenuCommands) {
    auto* item = New<TMenuItem>(this);
    item->SetCaption(c.Caption);
    if (c.Msg) item->OnClick = TNotifyEvent(this, &TEditMenu::ItemClick);
    fItems->Add(item);
  }
}

void TEditMenu::UpdateItems() {
  if (!fEdit || !fEdit->HandleAllocated()) return;
  const HWND h = fEdit->Handle();
  TNativeFields n;
  if (!GetNativeFields(h, &n)) return;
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
  // A field disabled or hidden since the menu opened takes no choice, as it takes no key.
  if (!fEdit || !fEdit->HandleAllocated() || !WindowTakesInput(fEdit->Handle()) || index < 0 ||
      index >= static_cast<Integer>(std::size(kEditMenuCommands)))
    return;
  const UINT msg = kEditMenuCommands[index].Msg;
  // Through the window, so the control's own handling of each message runs.
  if (msg == EM_SETSEL)
    SendMessage(fEdit->Handle(), EM_SETSEL, 0, static_cast<LPARAM>(-1));
  else
    SendMessage(fEdit->Handle(), msg, 0, 0);
}

void PopupEditMenu(TCustomEdit* edit, TPoint screenPt) {
  if (!edit->Focused() && edit->CanFocus()) edit->SetFocus();
  TEditMenu* menu = nullptr;
  for (Integer i = 0; i < edit->ComponentCount() && !menu; ++i) menu = dynamic_cast<TEditMenu*>(edit->Components(i));
  if (!menu) menu = New<TEditMenu>(edit);
  menu->PopupComponent = edit;
  // From the keyboard: under the caret.
  if (screenPt.X == -1 && screenPt.Y == -1) {
    const TRect caret = edit->CaretRect();
    screenPt = edit->ClientToScreen(TPoint{caret.Left, caret.Bottom});
  }
  menu->Popup(screenPt.X, screenPt.Y);
}

void TCustomEdit::WMContextMenu(TMessage& msg) {
  // As any control: its OnContextPopup, then its PopupMenu; the edit's own menu in their
  // place, and the parent is not asked.
  const TPoint pt = PointFromLParam(msg.LParam);
  const bool keyboard = pt.X == -1 && pt.Y == -1;
  bool handled = false;
  if (OnContextPopup) OnContextPopup(this, keyboard ? pt : ScreenToClient(pt), handled);
  if (handled || PopupContextMenu(pt)) return;
  PopupEditMenu(this, pt);
}
