// The in-place editor of the multi-column grid and its pick list.
#include "multigrid/uPmMultiGridEditor.h"

#include <algorithm>
#include <cmath>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iPellamClientACe.h"
#include "controls/uNCLDlgFunc.h"
#include "editors/uNCLPopupCalendar.h"
#include "editors/uNCLPopupWindow.h"
#include "editors/uPmCustRollComboEdit.h"
#include "editors/uCtlFunc.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "persistence/uParams.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/data/DB.h"
#include "sys/data/DataSet.h"
#include "sys/os/Clock.h"
#include "sys/system/DateUtils.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/TypedPair.h"
#include "sys/vcl/win/WinApi.h"

// Drives the single edit control laid over the grid's current cell, and the list or popup that
// drops from it. UpdateContents() takes style, mask, text and limits from the selected column;
// typed text then passes the key handlers and Change() before the grid writes it to the field. An
// open list gets the keys first, then date handling, then the grid, and the edit control last.
// fBlock marks texts set by the code so that they are not completed, and FListVisible decides
// where keys go. Message handlers and the style hook are registered once by the unit's
// initialization.
PM_CLASS_IMPL(TPmPopupListbox)
PM_CLASS_IMPL(TPmInplaceEdit)
PM_CLASS_IMPL(TPmInplaceEditStyleHook)

using enum TPmEditStyle;
using enum TPmMultiGridOption;

namespace {
// Used both as the item height of the pick list and in DropList() to work out the list's height,
// so the two agree.
constexpr Integer kPickItemHeight = 11;
// Milliseconds of rest after the last change before suggestions are looked up; a client that
// offers its own delay overrides it.
constexpr Cardinal kDefaultWhispererDelay = 600;
constexpr TShiftState kModifiers = ssShift | ssAlt | ssCtrl;
constexpr Word kVkAdd = 0x6B, kVkSubtract = 0x6D;

// Nil when the global context does not offer it.
template <class I>
IPtr<I> GlobalExtension() {
  IPtr<I> r;
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  if (context && QueryExtension(context.get(), r)) return r;
  return nullptr;
}
}  // namespace

// --- Pick list ---

TPmPopupListbox::TPmPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) { SetVisible(false); }

void TPmPopupListbox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_BORDER;
  // Assigned outright, dropping inherited extended styles: a tool window gets no taskbar button,
  // and a topmost one stays above the form it drops from.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.WindowClassStyle = CS_SAVEBITS;
}

void TPmPopupListbox::CreateWnd() {
  inherited::CreateWnd();
  // Floats as a top-level window and draws as focused while the editor keeps the focus.
  ::SetParent(Handle(), 0);
  TMessage focus = MakeMessage(WM_SETFOCUS);
  DefaultHandler(&focus);
}

void TPmPopupListbox::KeyPress(Char& Key) {
  // Backspace and Escape start the search over but are not consumed, so the list box still
  // receives them.
  if (Key == 8 || Key == 27) {
    FSearchText.clear();
  } else if (Key >= 32) {
    const Cardinal now = os::GetTickCount();
    // Keys within two seconds extend the search: "P" and, 500 ms later, "r" look for "Pr"; after
    // three seconds "r" starts anew. The unsigned difference stays right when the tick count wraps
    // round.
    if (now - FSearchTickCount > 2000) FSearchText.clear();
    FSearchTickCount = now;
    // A pair searches whole, at its low half.
    if (AddTypedChar(FSearchText, Key, 32) && HandleAllocated())
      SendMessage(Handle(), LB_SELECTSTRING, 65535, reinterpret_cast<LPARAM>(FSearchText.c_str()));
    // Consumed, or the list box would run its own one-letter search and move away from the item
    // just found.
    Key = 0;
  }
  inherited::KeyPress(Key);
}

void TPmPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // The inherited call fires OnMouseUp, so ListMouseUp() may already have closed the list; the
  // second CloseList() then returns at once.
  inherited::MouseUp(Button, Shift, X, Y);
  if (auto* edit = dynamic_cast<TPmInplaceEdit*>(Owner()))
    edit->CloseList(X >= 0 && Y >= 0 && X < Width() && Y < Height());
}

// --- Editor: life cycle ---

TPmInplaceEdit::TPmInplaceEdit(TComponent* AOwner) : TNCLEdit(AOwner) {
  fFS = ZOZFormatSettings::New();
  SetTabStop(false);
  SetBorderStyle(bsNone);
  // Owned by the editor and connected to a data set only while the lookup list is open: DropList()
  // sets it and CloseList() clears it.
  FLookupSource = New<TDataSource>(this);
  FEditStyle = esSimple;
  OnChange = TNotifyEvent(this, &TPmInplaceEdit::NoChange);
  SetShowFrameOnFocus(false);
  // Starts as if the focus had just arrived, so the first mouse release selects the whole text,
  // see WMLButtonUp().
  fIsFocusing = true;
  if (TCustomImageList* images = reinterpret_cast<TCustomImageList*>(ComponentImages())) SetImages(images);
  FButton->SetImageIndex(2);
  FButton->SetDisabledImageIndex(0);
  FButton->SetHotImageIndex(4);
  FButton->SetPressedImageIndex(4);
}

void TPmInplaceEdit::BeforeDestruction() {
  // Freed ahead of the inherited teardown, so that no timer event reaches a half-destroyed editor.
  FreeAndNil(fChangeTimer);
  inherited::BeforeDestruction();
}

void TPmInplaceEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Multiline is needed even for one line of text: BoundsChanged() places the text with
  // EM_SETRECTNP, which Windows honours only for multiline edits.
  Params.Style |= ES_MULTILINE | WS_CLIPCHILDREN;
}

void TPmInplaceEdit::CreateWnd() { inherited::CreateWnd(); }

// --- Contents ---

void TPmInplaceEdit::InitValue(const String& Value) {
  // SetText() leads to Change(), which must not complete a text that nobody typed. The scope exit
  // clears the flag even when SetText() throws.
  fBlock = true;
  TScopeExit atEnd([&] { fBlock = false; });
  SetText(Value);
  // An unmodified text lets Escape go on to the grid; with the flag set, PassKeyToGrid() would
  // hold the key back.
  SetModified(false);
}

IPmInplaceDateColumn* TPmInplaceEdit::DateColumn() {
  TPmMultiGridCustomColumn* c = FGrid ? FGrid->SelectedColumn() : nullptr;
  // The grid's own date column is reached through one shared adapter, while other columns may
  // implement the interface themselves. The caller does not own the result, and a later call can
  // point the same adapter at another column. Null doubles as the answer "not a date column".
  if (auto* date = dynamic_cast<TPmMultiGridDateColumn*>(c)) {
    fDateAdapter.Column = date;
    return &fDateAdapter;
  }
  return dynamic_cast<IPmInplaceDateColumn*>(c);
}

void TPmInplaceEdit::TDateColumnAdapter::DatePopupKeyDown(Word& Key, TShiftState Shift) {
  Column->PopupWindow()->PopupKeyDown(Key, Shift);
}

void TPmInplaceEdit::TDateColumnAdapter::DatePopupKeyPress(Char& Key) {
  // The key travels as a message parameter, so the popup cannot change the caller's Key;
  // DateKeyPress() clears it itself.
  Column->PopupWindow()->Perform(WM_CHAR, Key);
}

void TPmInplaceEdit::TDateColumnAdapter::DatePopupAccept() { Column->PopupWindow()->DoCloseUp(true); }

IPmInplaceRollColumn* TPmInplaceEdit::RollColumn() {
  TPmMultiGridCustomColumn* c = FGrid ? FGrid->SelectedColumn() : nullptr;
  // Same scheme as DateColumn(): a shared adapter for the grid's roll columns, the interface for
  // others, null for the rest.
  if (auto* roll = dynamic_cast<TPmMultiGridCustomRollColumn*>(c)) {
    fRollAdapter.Column = roll;
    return &fRollAdapter;
  }
  return dynamic_cast<IPmInplaceRollColumn*>(c);
}

bool TPmInplaceEdit::IsRollColumn() { return RollColumn() != nullptr; }

void TPmInplaceEdit::UpdateContents() {
  TPmMultiGridCustomColumn* c = FGrid ? FGrid->SelectedColumn() : nullptr;
  // With no column the editor is emptied completely, so that the text, mask or length limit of the
  // last cell does not stay behind.
  if (!c) {
    SetEditMask(String());
    InitValue(String());
    SetMaxLength(0);
    return;
  }
  TPmEditStyle style = esSimple;
  switch (c->ButtonStyle()) {
    case cbsEllipsis: style = esEllipsis; break;
    case cbsNone: style = esSimple; break;
    case cbsAuto:
      if (c->Kind() == ckLookup || c->Kind() == ckCombo) {
        style = esPickList;
      } else if (c->Kind() == ckUser) {
        style = esEllipsis;
      } else if (TField* field = c->Field(); field && field->FieldKind() == fkLookup && field->DataSet()) {
        // A lookup field drops its data list only if the key field, the column, the grid and the
        // link all allow writing. If one of them does not, the style stays simple and no button
        // shows.
        TField* key = field->DataSet()->FindField(field->KeyFields());
        if (key && key->CanModify() && !c->ReadOnly() && !FGrid->ReadOnly() && FGrid->DataLink()->Active() &&
            !FGrid->DataLink()->ReadOnly())
          style = esDataList;
      }
      break;
  }
  SetEditStyle(style);
  SetReadOnly(c->ReadOnly());
  // The mask goes in before the text, so the new text is laid out with this column's mask and not
  // with the previous one.
  SetEditMask(c->GetEditMask());
  const String text = FGrid->GetEditText();
  // Grid and editor start from the same text, fetched once.
  FGrid->SetPendingEditText(text);
  InitValue(text);
  TField* field = c->Field();
  // 0 also switches off the whole-number-text check in KeyPress() and in pasting. Date columns get
  // 0 even on a float field, as their text is a date.
  fDecimalPlaces = dynamic_cast<TFloatField*>(field) && !DateColumn() ? GetDecimalPlaces(c) : 0;
  SetMaxLength(c->GetEditLimit());
}

void TPmInplaceEdit::SetEditStyle(TPmEditStyle Value) {
  if (Value == FEditStyle) return;
  FEditStyle = Value;
  // A list from the former style must not stay active; the simple and ellipsis styles leave it
  // null, which makes DropList() return at once.
  FActiveList = nullptr;
  if (Value == esPickList) {
    // Each list is made when first needed, owned by the editor and kept for later columns, so
    // DropList() has to refill it on each opening.
    if (!FPickList) {
      FPickList = New<TPmPopupListbox>(this);
      FPickList->SetIntegralHeight(true);
      FPickList->SetItemHeight(kPickItemHeight);
      FPickList->OnMouseUp = TMouseEvent(this, &TPmInplaceEdit::ListMouseUp);
      FPickList->SetParent(this);
    }
    FActiveList = FPickList;
  } else if (Value == esDataList) {
    if (!FDataList) {
      FDataList = New<TPopupDataList>(this);
      FDataList->OnMouseUp = TMouseEvent(this, &TPmInplaceEdit::ListMouseUp);
      FDataList->SetParent(this);
    }
    FActiveList = FDataList;
  }
  FButton->SetVisible(Value != esSimple);
  if (FGrid && FGrid->SelectedColumn()) SetReadOnly(FGrid->SelectedColumn()->ReadOnly());
}

Byte TPmInplaceEdit::GetDecimalPlaces(TPmMultiGridCustomColumn* AColumn) {
  auto* field = dynamic_cast<TFloatField*>(AColumn->Field());
  // The field's precision is only a starting value, cut to its low byte; the grid's handler may
  // replace it per cell.
  Integer decimals = field ? (field->Precision() & 0xFF) : 0;
  if (FGrid->OnGetCellDecimalPlaces) {
    TPmMultiGridCustomColumn* column = AColumn;
    FGrid->OnGetCellDecimalPlaces(FGrid, column, decimals);
  }
  // Clamped before the cast, which would wrap: a handler's 300 becomes 255 and -1 becomes 0.
  return static_cast<Byte>(std::clamp(decimals, 0, 255));
}

// --- Placing ---

void TPmInplaceEdit::Move(const TRect& Loc) {
  // Everything tied to the cell being left goes first: a waiting timer, an open list, the
  // suggestions. A timer left running would fire over the new cell.
  StopChangeTimer();
  CloseList(false);
  ClearWhisperer();
  InternalMove(Loc, true);
  // InternalMove() may give the editor the focus, and WMSetFocus() then sets this flag. It is
  // cleared afterwards so that the release of the click that moved the editor does not select the
  // whole text.
  fIsFocusing = false;
}

void TPmInplaceEdit::InternalMove(const TRect& Loc, bool Redraw) {
  // A one-character control text that typing does not produce, so Change() does not take the first
  // text in the new cell for one it has already completed.
  FLastText = String(1, Char(1));
  if (Loc.IsEmpty()) {
    Hide();
    return;
  }
  UpdateContents();
  HandleNeeded();
  // Asked before SetWindowPos() shows the window: that call is told not to redraw, so a newly
  // shown editor must be painted explicitly.
  Redraw = Redraw || !IsWindowVisible(Handle());
  // Before the move, while BoundsRect() still gives the old place, so the grid repaints the cell
  // the editor leaves.
  Invalidate();
  SetWindowPos(Handle(), 0, Loc.Left, Loc.Top, Loc.Width(), Loc.Height(), SWP_SHOWWINDOW | SWP_NOREDRAW);
  SetVisible(true);
  BoundsChanged();
  if (Redraw) Invalidate();
  // The editor takes over a focus the grid already has. If another control has it, moving the
  // editor leaves it there.
  if (FGrid && FGrid->HandleAllocated() && FGrid->Focused()) ::SetFocus(Handle());
}

void TPmInplaceEdit::BoundsChanged() {
  if (!HandleAllocated()) return;
  const TRect client = GetClientRect();
  const Integer textHeight = GetFontHeight();
  TRect r;
  r.Left = client.Left + 2;
  // A visible button takes its width plus one pixel from the text area; otherwise the right margin
  // is 2 pixels, as on the left.
  r.Right = FButton && FButton->Visible() ? client.Right - FButton->Width() - 1 : client.Right - 2;
  // Centres the line: a client height of 20 and a text height of 14 give top 3 and bottom 17.
  r.Top = (client.Height() - textHeight) / 2;
  r.Bottom = r.Top + textHeight;
  SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessage(Handle(), EM_SCROLLCARET, 0, 0);
}

void TPmInplaceEdit::Hide() {
  if (!HandleAllocated()) return;
  Invalidate();
  // The grid takes the focus straight from the editor, before it hides: a hidden editor would
  // hand it to the form, and the grid would see an exit and an enter. An editor without the
  // focus leaves it where it is.
  if (Focused() && FGrid && FGrid->HandleAllocated()) ::SetFocus(FGrid->Handle());
  SetWindowPos(Handle(), 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  SetVisible(false);
}

void TPmInplaceEdit::Invalidate() {
  if (!HandleAllocated()) return;
  // Pending paint areas are dropped first and then the whole client area is marked, with erasing.
  // The grid's area beneath is marked without erasing.
  ValidateRect(Handle(), nullptr);
  InvalidateRect(Handle(), nullptr, true);
  if (FGrid && FGrid->HandleAllocated()) {
    TRect r = BoundsRect();
    InvalidateRect(FGrid->Handle(), &r, false);
  }
}

bool TPmInplaceEdit::PosEqual(const TRect& Rect) { return BoundsRect() == Rect; }

bool TPmInplaceEdit::IsVisible() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TPmInplaceEdit::SetFocus() {
  if (IsVisible()) ::SetFocus(Handle());
  if (FGrid) FGrid->RepaintGrid();
}

void TPmInplaceEdit::Deselect() {
  // Both ends lie beyond the text, so nothing is selected and the caret ends up behind the last
  // character.
  if (HandleAllocated()) SendMessage(Handle(), EM_SETSEL, 0x7FFFFFFF, static_cast<LPARAM>(-1));
}

void TPmInplaceEdit::SetShowCaret() {
  if (!HandleAllocated()) return;
  // The caret is as high as the editor, and 2 pixels wide instead of 1 for a bold font.
  CreateCaret(Handle(), 0, Font()->Style() & fsBold ? 2 : 1, Height());
  ShowCaret(Handle());
}

void TPmInplaceEdit::SetHideCaret() {
  if (HandleAllocated()) HideCaret(Handle());
}

void TPmInplaceEdit::ResetColors(bool AUseTransparent) {
  if (AUseTransparent) {
    fEditButtonNormalColor = fEditButtonDisabledColor = fEditButtonHotColor = kNoButtonColor;
  } else {
    UpdateStyleColors();
  }
}

// --- Text changes ---

void TPmInplaceEdit::Change() {
  inherited::Change();
  TPmMultiGridCustomColumn* c = FGrid ? FGrid->SelectedColumn() : nullptr;
  if (!c) return;
  // The column is told of each change, including texts set by the code; only the completion below
  // depends on fBlock.
  c->Change();
  const String text = Text();
  if (!fBlock && (c->Complete() || c->Kind() == ckLookup) && text != FLastText) {
    if (RollColumn()) {
      // Roll columns do not complete in place. A change starts the delay after which suggestions
      // drop, except while the grid itself is updating the editor.
      if (!FGrid->InplaceEditUpdating()) WhispererTextChanged();
    } else if (FKey == VK_BACK || FKey == VK_DELETE) {
      // After Backspace or Delete the text is only remembered. Completing it would put back at
      // once what the user has just removed.
      FLastText = text;
    } else if (!text.empty()) {
      String completed = text;
      if (c->CompleteText(completed)) {
        fBlock = true;
        SetText(completed);
        // The proposed part is left selected: "Pr" completed to "Praha" selects positions 2 to 5,
        // so the next typed character replaces "aha".
        SendMessage(Handle(), EM_SETSEL, text.size(), completed.size());
        // Holds the typed part, not the completed one, so the same typed text is not completed
        // twice in a row.
        FLastText = text;
        fBlock = false;
      }
    }
  }
  TField* field = c->Field();
  // Float fields are regrouped unless a date column shows them; integer fields only if their
  // display format contains a comma, the mark for thousand separators.
  const bool grouped = (dynamic_cast<TFloatField*>(field) && !DateColumn()) ||
                       (dynamic_cast<TIntegerField*>(field) &&
                        static_cast<TIntegerField*>(field)->DisplayFormat().find(u',') != String::npos);
  if (!grouped || c->Kind() == ckLookup || FFormatting) return;
  // SetText() below comes back into Change(); the flag stops that inner call before it regroups
  // again.
  FFormatting = true;
  TScopeExit atEnd([this] { FFormatting = false; });
  TScopeExit onFailure([this] { fBlock = false; });
  // Read again, as the completion above may have replaced the text. A lone minus is left alone,
  // being the start of a negative number.
  const String current = Text();
  if (!current.empty() && current != u"-") {
    const String regrouped = InsertThousandSeparators(RemoveThousandSeparators(current), true);
    if (regrouped != current) {
      const Integer caret = SelStart();
      fBlock = true;
      SetText(regrouped);
      fBlock = false;
      if (HasInputFocus() || Focused()) {
        // Keeps the caret's distance from the end of the text. With a space as separator, "1234"
        // and caret 4 become "1 234" and 4 + 5 - 4 = 5; the clamp covers texts that shrink past
        // the caret.
        const Integer pos = std::clamp(caret + static_cast<Integer>(regrouped.size()) - static_cast<Integer>(current.size()),
                                       0, static_cast<Integer>(regrouped.size()));
        SetSelStart(pos);
        SetSelLength(0);
      }
    }
  }
  // Reached on the normal way out, where fBlock is already settled; the guard is there for an
  // exception while the text is being replaced.
  onFailure.Dismiss();
}

// --- Lists ---

void TPmInplaceEdit::DropList() {
  if (FListVisible || !FActiveList || !FGrid) return;
  TPmMultiGridCustomColumn* c = FGrid->SelectedColumn();
  if (!c) return;
  // Typed text is handed to the grid before the list opens, so the list starts from the cell's
  // current state.
  FGrid->UpdateText();
  FActiveList->SetWidth(Width());
  if (FActiveList == FDataList) {
    FDataList->SetColor(Color());
    FDataList->Font()->Assign(Font());
    FDataList->SetRowCount(static_cast<Integer>(c->DropDownRows()));
    TField* field = c->Field();
    if (field) {
      FLookupSource->SetDataSet(field->LookupDataSet());
      FDataList->SetKeyField(field->LookupKeyFields());
      FDataList->SetListField(field->LookupResultField());
      FDataList->SetListSource(FLookupSource);
      // Places the list on the row that belongs to the record's present key.
      if (TField* key = field->DataSet()->FindField(field->KeyFields())) FDataList->SetKeyValue(key->Value());
    }
  } else {
    FPickList->SetColor(Color());
    FPickList->Font()->Assign(Font());
    FPickList->Items()->Clear();
    // HasPickList() is asked first because PickList() would create an empty list for a column that
    // has none.
    if (c->HasPickList()) FPickList->Items()->Assign(c->PickList());
    const Integer count = FPickList->Items()->Count();
    const Integer rows = static_cast<Integer>(c->DropDownRows());
    // As high as the items, but at most DropDownRows() of them: 3 items give 3 * 11 + 4 = 37
    // pixels, 20 items with 7 rows give 7 * 11 + 4 = 81.
    FPickList->SetHeight((count < rows ? count : rows) * kPickItemHeight + 4);
    TField* field = c->Field();
    // A null field preselects nothing, even if the list has an item that equals the text shown for
    // null.
    FPickList->SetItemIndex(!field || field->IsNull() ? -1 : FPickList->Items()->IndexOf(c->GetText()));
    Integer widest = FPickList->ClientWidth();
    for (Integer i = 0; i < count; ++i)
      widest = std::max(widest, GetTextPixelWidth(FPickList, FPickList->Items()->Strings(i)));
    // The list is at least as wide as the editor and grows for long items. With a client width of
    // 96 in a width of 100, an item of 150 pixels gives 150 + 100 - 96 = 154.
    FPickList->SetWidth(widest + FPickList->Width() - FPickList->ClientWidth());
  }
  FActiveList->HandleNeeded();
  TPoint p = ClientToScreen(TPoint{0, 0});
  const Integer listHeight = FActiveList->Height();
  Integer y = p.Y + Height();
  // Opens upwards when there is no room below: on a screen 1080 high, an editor ending at 1050
  // with a list of 81 would reach 1131, so the list is put above the editor.
  if (y + listHeight > GetSystemMetrics(SM_CYSCREEN)) y = p.Y - listHeight;
  SetWindowPos(FActiveList->Handle(), HWND_TOP, p.X, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (FActiveList == FPickList && static_cast<Integer>(c->DropDownRows()) < FPickList->Items()->Count()) {
    ShowScrollBar(FPickList->Handle(), SB_VERT, false);
    ShowScrollBar(FPickList->Handle(), SB_VERT, true);
  }
  FListVisible = true;
  Invalidate();
  // The focus stays in the editor while the list is open; WndProc() forwards the keys to the list.
  if (HandleAllocated()) ::SetFocus(Handle());
}

void TPmInplaceEdit::CloseList(bool Accept) {
  if (!FListVisible) return;
  // A list that still holds the mouse must let go of it before it is hidden, or it would keep
  // receiving the clicks.
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  Variant value;
  bool hasValue = false;
  if (FActiveList && FActiveList == FDataList) {
    // The choice is read before the list loses its data source further down. A null key counts as
    // no choice.
    value = FDataList->KeyValue();
    hasValue = !value.IsNull();
  } else if (FPickList && FPickList->ItemIndex() >= 0) {
    value = Variant(FPickList->Items()->Strings(FPickList->ItemIndex()));
    hasValue = true;
  }
  // Hides the active list and the pick list, which may be the same window or not exist at all.
  for (TWinControl* list : {FActiveList, static_cast<TWinControl*>(FPickList)})
    if (list && list->HandleAllocated())
      SetWindowPos(list->Handle(), 0, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // Cleared before anything is written: if the writing leads back here, the second call returns at
  // once.
  FListVisible = false;
  if (FDataList) FDataList->SetListSource(nullptr);
  FLookupSource->SetDataSet(nullptr);
  Invalidate();
  // Up to here accepting and cancelling are the same. Cancelling, or closing without a chosen
  // item, leaves cell and field as they were.
  if (!Accept || !hasValue || !FGrid) return;
  TPmMultiGridCustomColumn* c = FGrid->SelectedColumn();
  if (FActiveList && FActiveList == FDataList) {
    TField* field = c ? c->Field() : nullptr;
    TField* key = field ? field->DataSet()->FindField(field->KeyFields()) : nullptr;
    // With a lookup list it is the key field that must be writable, so that one is asked and not
    // the shown field.
    if (!key || !key->CanModify()) return;
    field->DataSet()->Edit();
    InitValue(value.AsString());
  } else {
    if (!EditCanModify()) return;
    if (c && c->Field()) c->Field()->DataSet()->Edit();
    InitValue(value.AsString());
  }
  // Text first, data second: the grid must hold the chosen value before it writes it out.
  FGrid->UpdateText();
  FGrid->UpdateData();
}

void TPmInplaceEdit::ListMouseUp(TObject*, TMouseButton Button, TShiftState, Integer X, Integer Y) {
  if (Button != mbLeft || !FActiveList) return;
  // A release outside the client area, such as after dragging off the list, closes it without
  // taking the item.
  CloseList(FActiveList->GetClientRect().Contains(TPoint{X, Y}));
}

// --- Popup protocol ---

bool TPmInplaceEdit::IsPopupVisible() {
  // The two lists have a flag of their own, and only roll columns use the inherited popup. An
  // ellipsis column without a roll answers false, so Return and Escape are not caught for it.
  if (FEditStyle == esPickList || FEditStyle == esDataList) return FListVisible;
  if (FEditStyle == esEllipsis && IsRollColumn()) return inherited::IsPopupVisible();
  return false;
}

void TPmInplaceEdit::DropDown(bool ADisableEdit) {
  if (FEditStyle == esPickList || FEditStyle == esDataList)
    DropList();
  else if (FEditStyle == esEllipsis && IsRollColumn())
    inherited::DropDown(ADisableEdit);
  else if (FGrid)
    FGrid->EditButtonClick();
}

void TPmInplaceEdit::CloseUp(bool Accept) {
  if (FEditStyle == esPickList || FEditStyle == esDataList) {
    CloseList(Accept);
    return;
  }
  if (FEditStyle != esEllipsis || !IsRollColumn()) return;
  // A running timer means the text has changed since the suggestions were fetched, so the item
  // marked in the popup may not fit it any more.
  const bool pending = fChangeTimer && fChangeTimer->Enabled();
  TNCLPopupWindow* popup = fPopup;
  if (popup && popup->Visible() && !pending) {
    inherited::CloseUp(Accept);
    return;
  }
  if (popup && popup->Visible()) popup->Hide();
  // With outdated or hidden suggestions, the roll is asked directly for the present text and its
  // first item is taken. An untouched text is left alone, so merely closing does not change the
  // cell.
  if (FGrid && FGrid->EditTextModified() && Accept && EditCanModify()) {
    IPtr<IPmRoll> roll = RollColumn()->GetRoll();
    if (!roll) return;
    IPtr<IPmWhispererItems> items = roll->GetWhispererItems(Text(), true, DataObject());
    if (!items) return;
    items->First();
    if (!items->Eof()) ApplyWhispererItem(items->GetItem());
  }
}

void TPmInplaceEdit::TogglePopup() {
  if (FEditStyle == esEllipsis && IsRollColumn()) {
    // A pending or open suggestion is settled first, so the button's action starts from the
    // accepted value.
    CloseUp(true);
    if (FGrid) FGrid->EditButtonClick();
    return;
  }
  if (FEditStyle == esEllipsis || FEditStyle == esSimple) {
    if (FGrid) FGrid->EditButtonClick();
    return;
  }
  inherited::TogglePopup();
}

bool TPmInplaceEdit::EditCanModify() { return FGrid && FGrid->CanEditModify(); }

void TPmInplaceEdit::CheckModify() {
  // EAbort stops the change without showing a message.
  if (!EditCanModify()) throw EAbort();
}

// Null is a regular result: the column is no roll column, its roll has no suggestions, or no hook
// is set to build the popup. WhispererTextChanged() then does not start the timer.
TNCLPopupWindow* TPmInplaceEdit::CreatePopupWindow() {
  IPmInplaceRollColumn* column = RollColumn();
  if (!column) return nullptr;
  IPtr<IPmRoll> roll = column->GetRoll();
  if (!roll || !roll->HasWhisperer()) return nullptr;
  TPmRollComboEditHooks hooks = RollComboEditHooks();
  TNCLPopupWindow* popup = hooks.CreateRollPopup ? hooks.CreateRollPopup(this) : nullptr;
  if (!popup) return nullptr;
  IPtr<IPmOnSetTextToEditEventInjection> injection;
  if (Supports(static_cast<TObject*>(popup), injection))
    injection->SetOnSetTextToEditEvent(TPmOnSetTextToEditEvent(this, &TPmInplaceEdit::SetTextFromPopup));
  return popup;
}

void TPmInplaceEdit::SetTextFromPopup(TObject*, const String& AText) {
  SetText(AText);
  // Leaves the caret behind the new text with nothing selected, so typing goes on from there.
  SetSelLength(0);
  SetSelStart(static_cast<Integer>(AText.size()));
}

void TPmInplaceEdit::AcceptPopupValue() {
  if (!fPopup) return;
  IPtr<IPmWhispererItem> item;
  // If the popup has no value, or one of another kind, the item stays null and
  // ApplyWhispererItem() ignores it.
  if (IPtr<IInterface> value = fPopup->GetValue()) Supports(value.get(), item);
  ApplyWhispererItem(item);
}

// --- Suggestions of roll columns ---

IPtr<IPmBusinessObject> TPmInplaceEdit::DataObject() {
  // The current object of an object data set; plain data sets have none.
  return nullptr;
}

void TPmInplaceEdit::WhispererTextChanged() {
  if (fDisableWhispererWindowUpdate || !GetPopup() || !Enabled() || !IsVisible() || ReadOnly()) return;
  // Settings are renewed only while the popup is hidden; one already on screen keeps those it was
  // opened with.
  if (!fPopup->Visible()) ConfigureWhisperer();
  RestartChangeTimer();
}

void TPmInplaceEdit::ConfigureWhisperer() {
  IPmInplaceRollColumn* column = RollColumn();
  IPtr<IPmRoll> roll = column ? column->GetRoll() : nullptr;
  if (!roll || !roll->HasWhisperer()) {
    // The popup outlives a change of column. If the present column's roll has no suggestions, it
    // must not stay around with the former one's.
    FreePopup();
    return;
  }
  IPtr<IPmOnGetRollEventInjection> injection;
  if (fPopup && Supports(static_cast<TObject*>(fPopup), injection)) {
    // The popup gets a way to ask for the roll, not the roll itself, so it finds the one of the
    // column selected at that moment.
    injection->SetOnGetRollEvent(TPmOnGetRollEvent(this, &TPmInplaceEdit::CurrentRoll));
  }
  // The parameters are filled by the column, may be used by the roll during the call and are freed
  // when this method returns.
  TOwned<TPmParameters> params(New<TPmParameters>());
  column->FillWhispererParams(params.get());
  roll->ConfigWhisperer(params->ParamAsString(u"_TextField", u""), params.get());
}

IPtr<IPmRoll> TPmInplaceEdit::CurrentRoll() {
  IPmInplaceRollColumn* column = RollColumn();
  return column ? column->GetRoll() : nullptr;
}

void TPmInplaceEdit::RestartChangeTimer() {
  // There is nothing to suggest for a blank text: the wait ends and an open popup closes without
  // taking an item.
  if (ZOZString::IsBlank(Text())) {
    StopChangeTimer();
    CloseUp(false);
    return;
  }
  if (fChangeTimer) {
    // Switching off and on again restarts the full interval. With 600 ms, changes at 0, 300 and
    // 500 ms lead to one lookup at 1100 ms.
    fChangeTimer->SetEnabled(false);
  } else {
    fChangeTimer = New<TTimer>(this);
    fChangeTimer->SetEnabled(false);
    fChangeTimer->SetOnTimer(TNotifyEvent(this, &TPmInplaceEdit::ProcessChangeTimer));
  }
  // The client's setting replaces the default. Negative values are raised to 0 before the cast to
  // unsigned, where -1 would become a wait of weeks.
  Cardinal delay = kDefaultWhispererDelay;
  if (IPtr<IPmPellamClientACe> client = GlobalExtension<IPmPellamClientACe>())
    delay = static_cast<Cardinal>(std::max<Integer>(0, client->GetDelayToShowWhisperer()));
  fChangeTimer->SetInterval(delay);
  fChangeTimer->SetEnabled(true);
}

void TPmInplaceEdit::StopChangeTimer() {
  // Freed, not just switched off; CloseUp() and CMChildKey() therefore test the pointer before
  // asking whether a lookup is pending.
  FreeAndNil(fChangeTimer);
  IPtr<IPmRollComboEditPopup> popup;
  // A lookup the popup has already begun is stopped as well, not only the one still waiting for
  // its time.
  if (fPopup && Supports(static_cast<TObject*>(fPopup), popup)) popup->StopUpdateWhisperer();
}

void TPmInplaceEdit::ProcessChangeTimer(TObject* Sender) {
  if (!fProfiler)
    if (IPtr<IPmProfilerACe> ace = GlobalExtension<IPmProfilerACe>()) fProfiler = ace->GetCPNTProfiler();
  // A local reference, so that entry and exit are reported to the same profiler even if the member
  // changes in between.
  IPtr<IPmProfiler> profiler = fProfiler;
  if (profiler) profiler->EnterProc(ClassName(), u"ProcessChangeTimer", nullptr);
  TScopeExit atEnd([&] { if (profiler) profiler->ExitProc(ClassName(), u"ProcessChangeTimer", nullptr); });
  // Must come before the refill: CloseUp() takes the popup's own item only when no timer is
  // pending.
  StopChangeTimer();
  // The timer passes itself as sender. A null sender comes from CMChildKey(), where a key has
  // forced the lookup and a single suggestion may be accepted at once.
  RefillWhisperer(Sender == nullptr);
}

void TPmInplaceEdit::RefillWhisperer(bool AAcceptSingle) {
  IPtr<IPmRollComboEditPopup> popup;
  if (!fPopup || !Supports(static_cast<TObject*>(fPopup), popup)) return;
  if (popup->UpdateWhisperer(Text(), DataObject())) {
    IPtr<IPmWhispererPopupItems> count;
    // A popup that cannot count its items gives 0, so it drops down and no item is accepted
    // unseen.
    const Integer items = Supports(static_cast<TObject*>(fPopup), count) ? count->WhispererItemCount() : 0;
    if (AAcceptSingle && items == 1)
      CloseUp(true);
    else
      DropDown(false);
  } else {
    StopChangeTimer();
    CloseUp(false);
  }
}

void TPmInplaceEdit::ApplyWhispererItem(const IPtr<IPmWhispererItem>& AItem) {
  // A chosen suggestion is written whatever list the editor used before.
  if (!AItem || uCoreFunc::IsEmptyOID(AItem->GetID()) || !FGrid) return;
  TPmMultiGridCustomColumn* c = FGrid->SelectedColumn();
  TField* field = c ? c->Field() : nullptr;
  if (!field) return;
  field->DataSet()->Edit();
  // The field stores the item's identifier; the text to show is then read back through the grid.
  field->SetAsString(AItem->GetID());
  FGrid->SetSuspendedEditMode(false);
  const String text = FGrid->GetEditText();
  // If the chosen value shows as blank there is no text to write, and clearing the flag keeps the
  // typed part from being written over the field.
  if (ZOZString::IsBlank(text)) {
    FGrid->SetEditTextModified(false);
  } else {
    // The editor shows the chosen value, so the grid's own Enter does not write the typed part back.
    InitValue(text);
    FGrid->SetEditText(c, text);
    FGrid->UpdateData();
  }
  Repaint();
}

void TPmInplaceEdit::ClearWhisperer() {
  IPtr<IPmRollComboEditPopup> popup;
  if (fPopup && Supports(static_cast<TObject*>(fPopup), popup)) popup->UpdateWhisperer(String(), nullptr);
}

// Counts only what the user can see: a hidden popup gives 0 even if it still holds items.
Integer TPmInplaceEdit::GetWhispererItemCount() {
  IPtr<IPmWhispererPopupItems> count;
  if (fPopup && fPopup->Visible() && Supports(static_cast<TObject*>(fPopup), count)) return count->WhispererItemCount();
  return 0;
}

// --- Typing checks ---

bool TPmInplaceEdit::IsValidChar(Char Key) {
  // Judges the text as it would be after the key, since a character alone says little: "5" fits
  // behind "1.2" but is one digit too many behind "1.25" when two decimals are allowed.
  const String text = Text();
  // Both ends of the selection are held inside the text, because substr() throws when it starts
  // beyond the end.
  const Integer start = std::clamp(SelStart(), 0, static_cast<Integer>(text.size()));
  const Integer end = std::clamp(start + SelLength(), start, static_cast<Integer>(text.size()));
  const String would = NormalizeNumberText(text.substr(0, static_cast<size_t>(start)) + String(1, Key) +
                                               text.substr(static_cast<size_t>(end)),
                                           fFS);
  const size_t sep = would.find(fFS.DecimalSeparator);
  if (sep != String::npos) {
    const size_t e = would.find(u'E', sep);
    const size_t decimals = e != String::npos ? e - sep : would.size() - sep - 1;
    if (decimals > fDecimalPlaces) return false;
  }
  double value = 0;
  if (!TryTextToFloat(would, value, &fFS.DecimalSeparator)) return false;
  TPmMultiGridCustomColumn* c = FGrid ? FGrid->SelectedColumn() : nullptr;
  if (c && FGrid->OnGetBoundaryValues) {
    // The handler fills in the limits. They are compared only for float and integer fields, and
    // for floats only outside date columns, whose value is not a plain number to the user.
    double low = 0, high = 0;
    TPmMultiGridCustomColumn* column = c;
    FGrid->OnGetBoundaryValues(FGrid, column, low, high);
    TField* field = c->Field();
    if (dynamic_cast<TFloatField*>(field) && !DateColumn())
      return CFxFloat::Between(low, value, high, fDecimalPlaces);
    if (dynamic_cast<TIntegerField*>(field)) return CFxFloat::Between(low, value, high, 0);
  }
  return true;
}

// --- Keys ---

void TPmInplaceEdit::RemoveCharMessage() {
  // Windows queues the character message along with the key press. Once the key has been used as a
  // command, that character would still be typed if it stayed in the queue.
  if (HandleAllocated()) RemovePendingMessage(Handle(), WM_CHAR);
}

void TPmInplaceEdit::WndProc(TMessage& Message) {
  // A simple editor has nothing to drop, so its messages go straight to the inherited handling.
  if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_CHAR || Message.Msg == WM_SYSKEYDOWN) && FEditStyle != esSimple) {
    Word key = static_cast<Word>(Message.WParam);
    if (Message.Msg != WM_CHAR) {
      DoDropDownKeys(key, GetShiftState());
      // The key opened, closed or moved a popup; the edit control must not act on it too.
      if (key == 0) return;
    }
    if (FListVisible && FActiveList && FActiveList->HandleAllocated()) {
      if (Message.Msg == WM_CHAR && FActiveList == FPickList) {
        Char ch = static_cast<Char>(Message.WParam);
        // Characters go to the pick list's own search, which also handles surrogate pairs. Other
        // keys are sent on as messages, and in both cases the edit text stays as it is.
        FPickList->KeyPress(ch);
        return;
      }
      SendMessage(FActiveList->Handle(), Message.Msg, Message.WParam, Message.LParam);
      return;
    }
  }
  inherited::WndProc(Message);
}

void TPmInplaceEdit::DoDropDownKeys(Word& Key, TShiftState Shift) {
  const TShiftState s = Shift & kModifiers;
  switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
      // Return accepts and Escape cancels. The key is consumed, or the grid would also move on or
      // leave the cell. With Alt held it passes through.
      if (!(s & ssAlt) && IsPopupVisible()) {
        CloseUp(Key == VK_RETURN);
        Key = 0;
      }
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_END:
      // Alt with Up, Down or End toggles the list, and closing this way accepts. In the ellipsis
      // style an open roll popup is settled first and the button's action follows.
      if (s == ssAlt) {
        if (FEditStyle == esPickList || FEditStyle == esDataList) {
          if (IsPopupVisible())
            CloseUp(true);
          else
            DropDown(false);
        } else if (FEditStyle == esEllipsis) {
          if (IsRollColumn() && IsPopupVisible()) CloseUp(true);
          if (FGrid) FGrid->EditButtonClick();
        }
        Key = 0;
      } else if (s == 0 && FEditStyle == esEllipsis && IsRollColumn() && fPopup && fPopup->Visible()) {
        // Without a modifier the keys move the mark in an open roll popup, not the caret or the
        // grid's row.
        fPopup->PopupKeyDown(Key, Shift);
        Key = 0;
      }
      break;
    default: break;
  }
}

bool TPmInplaceEdit::DateKeyDown(Word& Key, TShiftState Shift) {
  IPmInplaceDateColumn* date = DateColumn();
  if (!date) return false;
  // An open calendar takes the movement keys and plus and minus. Other keys return false and go
  // through the normal handling.
  if (date->DatePopupVisible()) {
    switch (Key) {
      case VK_PRIOR:
      case VK_NEXT:
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN:
      case kVkAdd:
      case kVkSubtract:
        date->DatePopupKeyDown(Key, Shift);
        Key = 0;
        return true;
      default: return false;
    }
  }
  // With the calendar closed, plus and minus on the numeric pad step the date directly, provided
  // the cell may be changed.
  if ((Key != kVkAdd && Key != kVkSubtract) || !EditCanModify()) return false;
  TDateTime base;
  try {
    base = CFxMonthCalendarNvl(FGrid->SelectedColumn()->GetText());
  } catch (const EConvertError&) {
    // A text that is no date raises EConvertError, and stepping then starts from the current day.
    base = Now();
  }
  const bool up = Key == kVkAdd;
  // No modifier steps a day, Shift a month, Shift with Ctrl a year: 15 March becomes 16 March, 15
  // April or 15 March of the next year. Other combinations are not handled here.
  const TShiftState s = Shift & kModifiers;
  if (s == 0)
    base = TDateTime(base.Value + (up ? 1 : -1));
  else if (s == ssShift)
    base = IncMonth(base, up ? 1 : -1);
  else if (s == (ssShift | ssCtrl))
    base = IncMonth(base, up ? 12 : -12);
  else
    return false;
  // The column gets the date first; the editor then shows it as a text set by the code, so no
  // completion starts.
  date->ApplyDate(base);
  InitValue(DateToStr(base, fFS));
  SelectAll();
  Key = 0;
  return true;
}

TDateTime TPmInplaceEdit::CFxMonthCalendarNvl(const String& AText) {
  const TDateTime parsed = StrToDate(AText, fFS);
  // Day zero of TDateTime stands for "no date" here, so stepping begins at the present day and not
  // in 1899.
  return parsed == 0 ? Now() : parsed;
}

bool TPmInplaceEdit::DateKeyPress(Char& Key) {
  IPmInplaceDateColumn* date = DateColumn();
  if (!date) return false;
  const bool open = date->DatePopupVisible();
  switch (Key) {
    case u',':
    case u'.':
    case u'/':
      if (open) {
        Key = 0;
        return true;
      }
      // With the whole text selected, a separator would replace the entire date. The selection is
      // dropped and the caret goes to the start.
      if (SelStart() == 0 && SelLength() == static_cast<Integer>(Text().size()) && !Text().empty()) {
        SetSelLength(0);
        SetSelStart(0);
      }
      // Comma, point and slash all become the separator of the date format. False is returned so
      // that the changed key still passes the usual checks.
      Key = fFS.DateSeparator;
      return false;
    case 13:
      if (!open) return false;
      date->DatePopupAccept();
      Key = 0;
      return true;
    case u'+':
    case u'-':
    case u'T':
    case u't':
      if (open) {
        date->DatePopupKeyPress(Key);
      } else if ((Key == u'T' || Key == u't') && EditCanModify()) {
        // Now() carries the time as a fraction; cutting it off leaves midnight of today.
        const TDateTime today = std::trunc(Now());
        date->ApplyDate(today);
        InitValue(DateToStr(today, fFS));
        SelectAll();
      }
      // Consumed with the calendar closed as well: the numeric pad's plus and minus have already
      // stepped the date in DateKeyDown(), and their characters must not end up in the text.
      Key = 0;
      return true;
    default: return false;
  }
}

// The keys the grid takes over from the editor, or that the editor keeps from the grid;
// true when the key is done with.
bool TPmInplaceEdit::PassKeyToGrid(Word& Key, TShiftState Shift) {
  const TShiftState s = Shift & kModifiers;
  // Clearing Key after the grid has had it makes KeyDown() stop, so the key does not act twice.
  auto toGrid = [&]() {
    FGrid->KeyDown(Key, Shift);
    Key = 0;
  };
  // The handler may change Key. The code after this call acts only if the key came back unchanged.
  auto gridEvent = [&]() {
    if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
  };
  const String text = Text();
  const Integer length = static_cast<Integer>(text.size());
  const Integer start = SelStart(), end = SelStart() + SelLength();
  const bool wholeSelected = start == 0 && end == length && length > 0;
  const bool always = FGrid->HasOption(goAlwaysShowEditor);
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      if (s == (ssShift | ssAlt)) {
        toGrid();
        RemoveCharMessage();
        return true;
      }
      // With the whole text selected an arrow first drops the selection, putting the caret at the
      // start or the end, and does not leave the cell.
      if (wholeSelected) {
        const Word was = Key;
        gridEvent();
        if (Key == was) {
          Deselect();
          SetSelStart(was == VK_LEFT ? 0 : length);
          return true;
        }
      }
      break;
    case VK_TAB:
      if (!(s & ssAlt)) toGrid();
      break;
    case VK_ESCAPE:
      // A changed text holds Escape back from the grid. The character 27 that follows reaches
      // KeyPress(), which restores the cell's text; only the next Escape gets to the grid.
      if (Modified())
        Key = 0;
      else
        toGrid();
      break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case 'A':
    // Only the key press goes to the grid. Letters typed with A or F still arrive in KeyPress() as
    // characters.
    case 'F': toGrid(); break;
    case VK_END:
      // Needs an editor that is shown permanently. In "abc" the grid gets End when the caret is at
      // 3 or all is selected; with the caret at 1 the key moves within the text. Home works the
      // same way at the other end.
      if (always && ((s & ssCtrl) || (end == length && (start == 0 || start == length)))) toGrid();
      break;
    case VK_HOME:
      if (always && ((s & ssCtrl) || (start == 0 && (end == 0 || end == length)))) toGrid();
      break;
    case VK_INSERT:
      if (s == ssAlt && !EditCanModify())
        Key = 0;
      else
        toGrid();
      break;
    case VK_DELETE:
      // Plain Delete stays with the editor; KeyDown() drops it if the cell may not be changed.
      if (s != 0) {
        if (s == ssAlt && !EditCanModify())
          Key = 0;
        else
          toGrid();
      }
      break;
    case 'C':
      // With rows selected in the grid, Ctrl+C belongs to the grid. Its character message is
      // removed, or the edit control would copy its own text as well.
      if (s == ssCtrl && FGrid->SelectedRows()->Count() > 0) {
        toGrid();
        RemoveCharMessage();
        return true;
      }
      break;
    case VK_F2: {
      gridEvent();
      if (Key == VK_F2) {
        Deselect();
        return true;
      }
      break;
    }
    default: break;
  }
  return false;
}

void TPmInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  const TShiftState s = Shift & kModifiers;
  // The space that follows Ctrl+Space is a command, not text; KeyPress() reads the flag and drops
  // it.
  fWasCtrlSpace = (s & ssCtrl) && Key == VK_SPACE;
  if (DateKeyDown(Key, Shift)) return;
  if (FEditStyle == esEllipsis && Key == VK_RETURN && s == ssCtrl) {
    if (FGrid) FGrid->EditButtonClick();
    // Without this the character belonging to Ctrl+Return would still reach the multiline edit
    // after the button's action.
    RemoveCharMessage();
    return;
  }
  // Change() reads the key to tell deleting from typing, so it is stored before the key is handed
  // to anything that changes the text.
  FKey = Key;
  if (!FGrid) {
    inherited::KeyDown(Key, Shift);
    return;
  }
  if (PassKeyToGrid(Key, Shift)) return;
  if (Key == VK_DELETE && s == 0 && !EditCanModify()) Key = 0;
  if (Key == 0) return;
  // Keys passed to the grid have returned above, so the grid's handler is called here only for
  // those the editor keeps.
  if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
  if (Key != 0) inherited::KeyDown(Key, Shift);
}

void TPmInplaceEdit::KeyUp(Word& Key, TShiftState Shift) {
  if (FGrid) FGrid->KeyUp(Key, Shift);
}

void TPmInplaceEdit::DblClick() {
  if (FGrid) FGrid->DblClick();
}

void TPmInplaceEdit::KeyPress(Char& Key) {
  if (fWasCtrlSpace && Key == u' ') {
    fWasCtrlSpace = false;
    Key = 0;
    return;
  }
  fWasCtrlSpace = false;
  TPmMultiGridCustomColumn* c = FGrid ? FGrid->SelectedColumn() : nullptr;
  if (TField* field = c ? c->Field() : nullptr) {
    if (field->DataType() == ftFloat) {
      // Corrected before the checks below, which then judge the character that will really be
      // inserted.
      CFxNumEditKeyFunc::CorrectDecimalSeparator(Key, fFS);
      CFxNumEditKeyFunc::CorrectCzechCharAsNumber(Key);
    } else if (field->DataType() == ftInteger || field->DataType() == ftLargeint) {
      CFxNumEditKeyFunc::CorrectCzechCharAsNumber(Key);
    }
  }
  // Date handling comes first and the grid second; either may consume the key, and the checks
  // below see only what is left.
  if (DateKeyPress(Key)) return;
  if (FGrid) {
    FGrid->KeyPress(Key);
    if (Key == 0) return;
  }
  // A pair is judged whole at its high half (the grid looks at the low one waiting behind it):
  // one refusal, one beep, and neither half typed; the low half of a pair let through follows,
  // and a low half alone is judged as any other character.
  if (Key >= 32 && FGrid && !(HandleAllocated() && CompletesHeldPair(Handle(), Key)) &&
      (!FGrid->CanEditAcceptKey(Key) || (fDecimalPlaces != 0 && !IsValidChar(Key)))) {
    if (HandleAllocated()) PendingLowHalf(Handle(), Key, true);
    MessageBeep(0);
    Key = 0;
    return;
  }
  switch (Key) {
    // Ctrl+A and Tab characters are dropped, as a multiline edit would otherwise take the tab as
    // text.
    case 1:
    case 9: Key = 0; return;
    case 13:
      // Return does not break the line; it switches between the whole text selected and nothing
      // selected.
      if (SelStart() == 0 && SelLength() == static_cast<Integer>(Text().size()))
        Deselect();
      else
        SelectAll();
      Key = 0;
      return;
    case 27:
      // Escape discards the typed text by filling the editor from the grid again.
      UpdateContents();
      SelectAll();
      Key = 0;
      return;
    default: break;
  }
  // Backspace, Ctrl+V, Ctrl+X and printable characters change the text and need a cell that may be
  // changed. Ctrl+C, character 3, passes, so copying works in a read-only cell.
  if ((Key == 8 || Key == 22 || Key == 24 || Key >= 32) && !EditCanModify()) {
    Key = 0;
    return;
  }
  inherited::KeyPress(Key);
}

void TPmInplaceEdit::CMWantSpecialKey(TMessage& Message) {
  VCL_INHERITED(Message);
  // Claims Return while a list or the calendar is open, so the key closes it and does not press
  // the form's default button.
  if (Message.WParam == VK_RETURN && (FListVisible || DatePopupVisible())) Message.Result = 1;
}

void TPmInplaceEdit::CMChildKey(TMessage& Message) {
  const Word key = static_cast<Word>(Message.WParam);
  IPmInplaceRollColumn* column = RollColumn();
  if (column && (key == VK_RETURN || key == VK_UP || key == VK_DOWN)) {
    IPtr<IPmRoll> roll = column->GetRoll();
    const bool pending = fChangeTimer && fChangeTimer->Enabled();
    // Noted before CloseUp(), which hides the popup; the result further down depends on whether it
    // was visible when the key came.
    const bool popupShown = fPopup && fPopup->Visible();
    if (key != VK_RETURN && roll && roll->HasWhisperer() && !roll->HasOnlyAutoCompleteDataSource()) {
      if (pending) {
        // Up or Down during the wait looks the suggestions up at once. With several of them the
        // key is consumed and the popup stays for choosing; a single one has already been
        // accepted.
        ProcessChangeTimer(nullptr);
        if (GetWhispererItemCount() > 1) {
          Message.Result = 1;
          return;
        }
      }
    } else if (pending || popupShown) {
      // Return takes the current suggestion, as do Up and Down when the branch above does not
      // apply. Return is consumed only if a popup was visible; after a mere pending lookup it goes
      // on to the normal handling.
      CloseUp(true);
      if (key == VK_RETURN && popupShown) {
        Message.Result = 1;
        return;
      }
    }
  }
  VCL_INHERITED(Message);
}

void TPmInplaceEdit::WMGetDlgCode(TMessage& Message) {
  VCL_INHERITED(Message);
  // A multiline edit asks for all keys. With the bit cleared, dialog keys such as Tab follow the
  // form's normal path.
  Message.Result &= ~DLGC_WANTALLKEYS;
}

// --- Clipboard and undo ---

void TPmInplaceEdit::WMClipboard(TMessage& Message) {
  const String before = Text();
  if (Message.Msg == WM_PASTE && FGrid && FGrid->SelectedColumn()) {
    // Pasted text must pass the same checks as typed text, or none of it is taken.
    VCL_INHERITED(Message);
    const String after = Text();
    bool valid = true;
    // Character by character through the column's own check; one refused character refuses the
    // whole paste. Control characters are not judged.
    for (Char ch : after)
      if (ch >= 32 && !FGrid->SelectedColumn()->IsValidChar(ch)) valid = false;
    if (valid && fDecimalPlaces != 0 && !after.empty()) {
      SetText(String());
      SetText(before);
      SetSelStart(0);
      SetSelLength(0);
      // The whole text as one would-be value.
      double value = 0;
      const String normal = NormalizeNumberText(after, fFS);
      valid = TryTextToFloat(normal, value, &fFS.DecimalSeparator);
      if (valid) {
        // Counts the digits behind the separator: with two places, "1.234" has 5 - 1 - 1 = 3 and
        // is refused.
        const size_t sep = normal.find(fFS.DecimalSeparator);
        if (sep != String::npos && normal.size() - sep - 1 > fDecimalPlaces) valid = false;
      }
      if (valid) InitValue(after);
    }
    if (!valid) {
      // A refused paste puts the old text back and returns before the grid is told, so the cell
      // does not count as changed.
      InitValue(before);
      SelectAll();
      MessageBeep(0);
      return;
    }
  } else {
    VCL_INHERITED(Message);
  }
  // Cut, clear and undo arrive here too. They bypass KeyPress(), so the grid has to be told of the
  // new text explicitly, and only if it differs.
  if (FGrid && Text() != before) FGrid->SetEditText(FGrid->SelectedColumn(), Text());
}

// --- Focus and mouse ---

void TPmInplaceEdit::WMSetFocus(TMessage& Message) {
  VCL_INHERITED(Message);
  // Remembers that the focus has just arrived, so that the click which brought it selects the
  // whole text on release, but a later click only places the caret.
  fIsFocusing = true;
}

void TPmInplaceEdit::WMLButtonUp(TMessage& Message) {
  VCL_INHERITED(Message);
  if (fIsFocusing) {
    SelectAll();
    fIsFocusing = false;
  }
}

void TPmInplaceEdit::WMKillFocus(TMessage& Message) {
  // First, so that no suggestions drop down once the focus has gone elsewhere.
  StopChangeTimer();
  if (FGrid) {
    if (TPmMultiGridCustomColumn* c = FGrid->SelectedColumn()) c->EditorExit();
    const HWND to = reinterpret_cast<HWND>(Message.WParam);
    // Focus moving to the grid itself keeps edit mode as it is. Going anywhere else suspends it,
    // and the editor is closed unless the grid shows it permanently.
    if (FGrid->EditMode() && (!FGrid->HandleAllocated() || to != FGrid->Handle())) {
      FGrid->SetSuspendedEditMode(true);
      if (!FGrid->HasOption(goAlwaysShowEditor)) FGrid->CloseEditor();
    }
  }
  // An open list closes without accepting: leaving the editor is not a choice.
  CloseList(false);
  Deselect();
  VCL_INHERITED(Message);
  if (FGrid) FGrid->InvalidateCurrentRow();
}

void TPmInplaceEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_SETFOCUS, TPmInplaceEdit::WMSetFocus),
                                          PM_MESSAGE(WM_KILLFOCUS, TPmInplaceEdit::WMKillFocus),
                                          PM_MESSAGE(WM_LBUTTONUP, TPmInplaceEdit::WMLButtonUp),
                                          PM_MESSAGE(WM_GETDLGCODE, TPmInplaceEdit::WMGetDlgCode),
                                          PM_MESSAGE(WM_CUT, TPmInplaceEdit::WMClipboard),
                                          PM_MESSAGE(WM_PASTE, TPmInplaceEdit::WMClipboard),
                                          PM_MESSAGE(WM_CLEAR, TPmInplaceEdit::WMClipboard),
                                          PM_MESSAGE(WM_UNDO, TPmInplaceEdit::WMClipboard),
                                          PM_MESSAGE(CM_SHOWINGCHANGED, TPmInplaceEdit::CMShowingChanged),
                                          PM_MESSAGE(CM_WANTSPECIALKEY, TPmInplaceEdit::CMWantSpecialKey),
                                          PM_MESSAGE(CM_CHILDKEY, TPmInplaceEdit::CMChildKey)});
}

// --- Column operations that touch the editor ---

void TPmMultiGridCustomColumn::RefreshEditor() {
  // Data notices can arrive while the grid has no editor or is not editing, so each is tested
  // before the editor is refilled.
  if (FColumnLink->Active() && FGrid && FGrid->EditMode() && FGrid->InplaceEdit())
    FGrid->InplaceEdit()->UpdateContents();
}

void TPmMultiGridCustomColumn::AfterSetInplaceEdit() {
  TPmInplaceEdit* edit = FGrid ? FGrid->InplaceEdit() : nullptr;
  if (!edit) return;
  TNCLEditButton* button = edit->Button();
  // The same images the constructor sets. They are put back here because one editor, and so one
  // button, serves all columns of the grid.
  button->SetImageIndex(2);
  button->SetDisabledImageIndex(0);
  button->SetHotImageIndex(4);
  button->SetPressedImageIndex(4);
  edit->ResetColors(false);
  button->SetVisible(edit->EditStyle() != TPmEditStyle::esSimple);
}

// --- Unit ---

namespace {
// Counts the initializations still open, so the class-wide registrations are made once and stay
// until the last user has finished.
Integer gEditorInitCount = 0;
}  // namespace

void InitializeuPmMultiGridEditor() {
  if (gEditorInitCount++ > 0) return;
  TPmInplaceEdit::RegisterMessages();
  TCustomStyleEngine::RegisterStyleHook(TPmInplaceEdit::StaticClass(), TPmInplaceEditStyleHook::StaticClass());
}

void FinalizeuPmMultiGridEditor() {
  // Surplus calls are ignored and the count does not drop below zero. Only the call that brings it
  // to zero removes the registrations, in the reverse of the order in which they were made.
  if (gEditorInitCount <= 0 || --gEditorInitCount > 0) return;
  TCustomStyleEngine::UnRegisterStyleHook(TPmInplaceEdit::StaticClass(), TPmInplaceEditStyleHook::StaticClass());
  UnregisterMessageHandlers(TPmInplaceEdit::StaticClass());
}
