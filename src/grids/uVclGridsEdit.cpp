// The in-place editor and the grid's side of editing: when the editor shows, how the text
// flows between editor and cell, and which keys the editor leaves to the grid.
#include <climits>

#include "grids/uVclGrids.h"
#include "sys/os/Clock.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/TypedPair.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNVclInplaceEdit)

// --- Grid side ---

TNVclInplaceEdit* TNVclCustomGrid::CreateEditor() { return New<TNVclInplaceEdit>(this); }

HWND TNVclCustomGrid::EditorHandle() const {
  return FInplaceEdit && FInplaceEdit->HandleAllocated() ? FInplaceEdit->Handle() : HWND{};
}

void TNVclCustomGrid::UpdateEdit() {
  if (!CanEditShow()) return;
  auto load = [this] {
    FInplaceCol = Col();
    FInplaceRow = Row();
    FInplaceEdit->UpdateContents();
    FCanEditModify = FInplaceEdit->MaxLength() != -1;
    FInplaceEdit->SetColor(Color());
    FInplaceEdit->Font()->Assign(Font());
    FInplaceEdit->SelectAll();
  };
  if (!FInplaceEdit) {
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetGrid(this);
    FInplaceEdit->SetParent(this);
    load();
  } else if (Col() != FInplaceCol || Row() != FInplaceRow) {
    HideEdit();
    load();
  }
  if (CanEditShow()) FInplaceEdit->Move(CellRect(Col(), Row()));
}

void TNVclCustomGrid::UpdateText() {
  if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1) SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->Text());
}

void TNVclCustomGrid::HideEdit() {
  if (!FInplaceEdit) return;
  // The editor leaves its cell also when the cell refuses the text.
  TScopeExit leave([this] {
    FInplaceCol = FInplaceRow = -1;
    FInplaceEdit->Hide();
  });
  UpdateText();
}

void TNVclCustomGrid::InvalidateEditor() {
  FInplaceCol = FInplaceRow = -1;
  UpdateEdit();
}

void TNVclCustomGrid::ShowEditorChar(Char Ch) {
  ShowEditor();
  // The character stays the editor's: an editor the cell keeps hidden drops it, as a hidden
  // window takes no keys.
  if (FInplaceEdit && FInplaceEdit->HandleAllocated()) PostMessage(FInplaceEdit->Handle(), WM_CHAR, Ch, 0);
}

void TNVclCustomGrid::WMLButtonDown(TMessage& Message) {
  VCL_INHERITED(Message);
  // A second press that lands on the editor the first one opened is a double click.
  if (FInplaceEdit) FInplaceEdit->FClickTime = os::GetTickCount();
}

void TNVclCustomGrid::TopLeftChanged() {
  if (FEditorMode && FInplaceEdit) FInplaceEdit->UpdateLoc(CellRect(Col(), Row()));
}

// --- The editor ---

TNVclInplaceEdit::TNVclInplaceEdit(TComponent* owner) : TCustomMaskEdit(owner) {
  SetTabStop(false);
  SetAutoSelect(false);
  SetVisible(false);
}

void TNVclInplaceEdit::UpdateContents() {
  // Text set by the program is no edit: the cell must not take it back while loading.
  FLoading = true;
  TScopeExit atEnd([&] { FLoading = false; });
  SetText(String());
  SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
  SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
  SetMaxLength(FGrid->GetEditLimit());
  // The editor never sees entering (the grid does): the edit starts from the text loaded.
  KeepOldValue();
}

void TNVclInplaceEdit::InternalMove(const TRect& Loc, bool Redraw) {
  // A huge fixed extent can put the cell near Integer's end; the editor goes no further than
  // a window's side beyond the grid (where it cannot show), so window positions stay sums.
  const TRect at = BoundToWindow(Loc);
  if (at.IsEmpty()) {
    Hide();
    return;
  }
  HandleNeeded();
  SetBounds(at.Left, at.Top, at.Width(), at.Height());
  SetVisible(true);
  BoundsChanged();
  if (Redraw) Invalidate();
  if (FGrid->Focused()) SetFocus();
}

void TNVclInplaceEdit::Hide() {
  if (!HandleAllocated() || !Visible()) return;
  // The grid takes the focus straight from the editor: a hidden editor would hand it to the
  // form first, and the grid would see an exit and an enter.
  if (Focused() && FGrid->CanFocus()) FGrid->SetFocus();
  SetVisible(false);
}

bool TNVclInplaceEdit::PosEqual(const TRect& Rect) { return BoundsRect() == Rect; }

bool TNVclInplaceEdit::EditorVisible() { return HandleAllocated() && Visible(); }

void TNVclInplaceEdit::Deselect() {
  // Caret at the end, nothing selected.
  SetSelStart(INT_MAX);
  SetSelLength(0);
}

bool TNVclInplaceEdit::EditCanModify() { return FGrid->CanEditModify(); }

void TNVclInplaceEdit::SetFormatRect(const TRect& R) {
  if (!HandleAllocated()) return;
  SendMessage(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&R));
  SendMessage(Handle(), EM_SCROLLCARET);
}

void TNVclInplaceEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Borderless: the grid's cell lines frame it.
  Params.Style &= ~WS_BORDER;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TNVclInplaceEdit::BoundsChanged() { SetFormatRect(Rect(2, 2, Width() - 2, Height())); }

void TNVclInplaceEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS) {
    // The form counts the grid as focused while its editor has the keys: the grid, not the
    // editor, sees entering and leaving, and moving between grid and editor is neither.
    if (TCustomForm* form = GetParentForm(this); form && FGrid && !form->SetFocusedControl(FGrid)) return;
    Dispatch(&Message);
    return;
  }
  if (Message.Msg == WM_LBUTTONDOWN) {
    if (FClickTime != 0 && os::GetTickCount() - FClickTime < kDoubleClickTime) Message.Msg = WM_LBUTTONDBLCLK;
    FClickTime = 0;
  }
  inherited::WndProc(Message);
}

void TNVclInplaceEdit::WMGetDlgCode(TMessage& Message) {
  VCL_INHERITED(Message);
  if (FGrid && FGrid->HasOption(goTabs)) Message.Result |= DLGC_WANTTAB;
}

void TNVclInplaceEdit::WMClipboard(TMessage& Message) {
  if (EditCanModify()) VCL_INHERITED(Message);
}

void TNVclInplaceEdit::KeyUp(Word& Key, TShiftState Shift) { FGrid->KeyUp(Key, Shift); }

void TNVclInplaceEdit::DblClick() { FGrid->DblClick(); }

bool TNVclInplaceEdit::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  return FGrid->DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TNVclInplaceEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_GETDLGCODE, TNVclInplaceEdit::WMGetDlgCode),
                                          PM_MESSAGE(WM_PASTE, TNVclInplaceEdit::WMClipboard),
                                          PM_MESSAGE(WM_CUT, TNVclInplaceEdit::WMClipboard),
                                          PM_MESSAGE(WM_CLEAR, TNVclInplaceEdit::WMClipboard)});
}

void TNVclInplaceEdit::Change() {
  inherited::Change();
  // The grid sees every change at once.
  if (FGrid && !FLoading) FGrid->UpdateText();
}

void TNVclInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
  auto forward = [&] {
    FGrid->KeyDown(Key, Shift);
    Key = 0;
  };
  const Integer len = static_cast<Integer>(Text().size());
  const Integer selStart = SelStart(), selLen = SelLength();
  const bool always = FGrid->HasOption(goAlwaysShowEditor);
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: forward(); break;
    case VK_TAB:
      if (!(Shift & ssAlt)) forward();
      break;
    case VK_INSERT:
      if ((Shift & (ssShift | ssAlt | ssCtrl)) == 0)
        forward();
      else if (Shift == ssShift && !FGrid->CanEditModify())
        Key = 0;
      break;
    case VK_LEFT:
    case VK_HOME:
      if (always && ((Shift & ssCtrl) || (selStart == 0 && (selLen == 0 || selLen == len)))) forward();
      break;
    case VK_RIGHT:
    case VK_END:
      if (always && ((Shift & ssCtrl) || (selStart + selLen == len && (selLen == 0 || selStart == 0)))) forward();
      break;
    case VK_DELETE:
      if (Shift & ssCtrl)
        forward();
      else if (!FGrid->CanEditModify())
        Key = 0;
      break;
    case VK_F2:
      if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
      if (Key == VK_F2) {
        Deselect();
        return;
      }
      break;
    default: break;
  }
  if (Key != 0) {
    if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
    inherited::KeyDown(Key, Shift);
  }
}

void TNVclInplaceEdit::KeyPress(Char& Key) {
  FGrid->KeyPress(Key);
  // A pair is judged whole at its high half, with its low half waiting behind it: one refusal,
  // one beep, and neither half typed; the low half of a pair let through follows unjudged, and
  // a low half alone is judged as any other character.
  const Char typed = Key;
  const Char low = HandleAllocated() ? PendingLowHalf(Handle(), typed) : Char(0);
  if (Key >= u' ' && !(HandleAllocated() && CompletesHeldPair(Handle(), Key)) && (!FGrid->CanEditAcceptKey(Key) || (low && !FGrid->CanEditAcceptKey(low)))) {
    Key = 0;
    MessageBeep(0);
  }
  switch (Key) {
    case u'\t':
    case 27: Key = 0; break;
    case u'\r':
      if (SelStart() == 0 && SelLength() == static_cast<Integer>(Text().size()))
        Deselect();
      else
        SelectAll();
      Key = 0;
      break;
    case u'\b':
    case 22:  // Ctrl+V
    case 24:  // Ctrl+X
      if (!FGrid->CanEditModify()) Key = 0;
      break;
    default:
      if (Key >= u' ' && !FGrid->CanEditModify()) Key = 0;
      break;
  }
  if (Key != 0)
    inherited::KeyPress(Key);
  else if (low)
    PendingLowHalf(Handle(), typed, true);
}
