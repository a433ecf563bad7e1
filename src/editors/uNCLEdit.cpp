/*
 * Ties a masked edit to a dataset field through a data link and to an optional popup window. The
 * link's events bring the field's text in through DataChange; typing asks the link for edit mode
 * and marks it modified; Enter or leaving the edit calls UpdateRecord, which comes back through
 * LinkUpdateData to validate and write the text. The link is made by the first SetDataField or
 * SetDataSource and the popup by the first GetPopup, so the methods must cope with either being
 * null. Closing the popup ends in CloseUp, which hides it, restores the edit and takes the value
 * over if accepted.
 */
#include "editors/uCtlFunc.h"
#include "editors/uNCLEdit.h"

#include "appservices/uPmLog.h"
#include "controls/iDatasetDataProtection.h"
#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLPopupWindow.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/win/TypedPair.h"

PM_CLASS_IMPL(TNCLCustEdit)

TNCLCustEdit::TNCLCustEdit(TComponent* owner) : TImplements(owner) { fControlStyle |= csReplicatable; }

TNCLCustEdit::~TNCLCustEdit() = default;

void TNCLCustEdit::BeforeDestruction() {
  // Done here and not in the destructor, while the overrides of derived classes can still be
  // called by the link's events. The pointers become null, so later tests see neither link nor
  // popup.
  FreeAndNil(fDataLink);
  FreePopup();
  inherited::BeforeDestruction();
}

// --- The link ---

void TNCLCustEdit::CreateDataLink() {
  // Both property setters call this, in whatever order they come; the first one makes the link and
  // the other finds it.
  if (fDataLink) return;
  fDataLink = New<TPmFieldDataLink>();
  fDataLink->SetControl(this);
  fDataLink->OnDataChange = {this, &TNCLCustEdit::LinkDataChange};
  fDataLink->OnEditingChange = {this, &TNCLCustEdit::LinkEditingChange};
  fDataLink->OnActiveChange = {this, &TNCLCustEdit::LinkActiveChange};
  fDataLink->OnUpdateData = {this, &TNCLCustEdit::LinkUpdateData};
}

// The hook runs for an unbound edit too. DataChange uses the link without a test and therefore
// runs only when bound.
void TNCLCustEdit::LinkDataChange(TObject*) {
  DataChangeHook();
  if (Bound()) DataChange();
}

void TNCLCustEdit::LinkEditingChange(TObject*) {
  EditingChangeHook();
  if (Bound()) EditingChange();
}

void TNCLCustEdit::LinkActiveChange(TObject*) {
  ActiveChange();
  if (Bound() && fDataLink->Active()) ActiveChangeBound();
}

void TNCLCustEdit::LinkUpdateData(TObject*) {
  // Validation comes before the write, so a validation that throws leaves the field as it was.
  PM_ASSERT(Bound(), u"The edit is not bound to a field");
  ValidateForUpdate();
  UpdateFieldData();
}

String TNCLCustEdit::DataField() const { return fDataLink ? fDataLink->FieldName() : String(); }

void TNCLCustEdit::SetDataField(const String& value) {
  CreateDataLink();
  fDataLink->SetFieldName(value);
  DataFieldChanged();
}

TDataSource* TNCLCustEdit::DataSource() const { return fDataLink ? fDataLink->DataSource() : nullptr; }

void TNCLCustEdit::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // The free notification moves from the old source to the new one. It is what lets Notification
  // drop the source before the link would point at a freed object.
  if (TDataSource* old = fDataLink->DataSource()) old->RemoveFreeNotification(this);
  fDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
  DataSourceChanged();
}

TField* TNCLCustEdit::Field() const { return Bound() ? fDataLink->Field() : nullptr; }

bool TNCLCustEdit::Bound() const {
  return TComponentHelper::IsDataLinkBound(const_cast<TNCLCustEdit*>(this), fDataLink);
}

bool TNCLCustEdit::Accessible() const {
  return TComponentHelper::IsDataLinkFieldAccessible(const_cast<TNCLCustEdit*>(this), fDataLink);
}

bool TNCLCustEdit::InEditingState() const { return LinkInEditingState(fDataLink); }

// Asks Windows, unlike fFocused, which follows CMEnter and CMExit; the two can differ while the
// focus is moving.
bool TNCLCustEdit::HasInputFocus() const { return fHandle && GetFocus() == fHandle; }

void TNCLCustEdit::ValidateForUpdate() { ValidateEdit(); }

void TNCLCustEdit::ValidateEdit() { inherited::ValidateEdit(); }

void TNCLCustEdit::UpdateFieldData() {
  PM_ASSERT(Bound() && fDataLink->Field(), u"The edit is not bound to a field");
  fDataLink->Field()->SetText(MaskedText());
}

void TNCLCustEdit::DataChange() {
  TField* field = fDataLink->Field();
  // Without a field the edit is empty at run time and shows its own name in the designer.
  if (!field) {
    SetAlignment(taLeftJustify);
    SetEditMask(String());
    SetEditText((ComponentState() & csDesigning) ? Name() : String());
    return;
  }
  // Returns before the field's text, mask or length is touched; the edit holds only the
  // placeholder.
  if (!Accessible()) {
    SetEditText(rsProtectedValue);
    return;
  }
  if (Alignment() != field->Alignment()) {
    // Emptying the text makes the set below a real change even for an equal value, so it is shown
    // again in the new alignment.
    SetEditText(String());
    SetAlignment(field->Alignment());
  }
  SetEditMask(field->EditMask());
  // A MaxLength of 0 means no limit has been set, and only then does the field's size count: a
  // string field of size 30 gives 30, while a limit of 10 stays 10.
  if (!(ComponentState() & csDesigning) && field->InheritsFrom(TStringField::StaticClass()) && MaxLength() == 0)
    SetMaxLength(field->Size());
  // The focused, modifiable edit gets the plain text for editing; otherwise the field's formatted
  // display text is shown.
  if (HasInputFocus() && fDataLink->CanModify()) {
    SetMaskedText(field->Text());
  } else {
    SetEditText(field->DisplayText());
    if (fDataLink->Editing()) SetModified(true);
  }
}

void TNCLCustEdit::EditingChange() { SetInnerReadOnly(fDataLink->ReadOnly()); }

void TNCLCustEdit::SetInnerReadOnly(bool Value) { TCustomEdit::SetReadOnly(Value); }

// --- Read-only rules ---

bool TNCLCustEdit::ReadOnly() const {
  // With a data source the link decides; the edit's own flag counts only without one.
  if (fDataLink && fDataLink->DataSource())
    return TComponentHelper::GetDataLinkReadOnly(const_cast<TNCLCustEdit*>(this), fDataLink, false);
  return TCustomEdit::ReadOnly();
}

void TNCLCustEdit::SetReadOnly(bool value) {
  // The caller's wish is kept apart from the effective state. SetReadOnly(false) on an
  // inaccessible field stores false but sets true, and CorrectAccessible can later apply the
  // stored false once access is given.
  fBaseReadOnly = value;
  const bool effective = value || !Accessible();
  SetInnerReadOnly(effective);
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, fDataLink, effective);
}

void TNCLCustEdit::CorrectAccessible() { SetReadOnly(fBaseReadOnly); }

bool TNCLCustEdit::IsDataLinkBound() { return Bound(); }
bool TNCLCustEdit::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, fDataLink); }
void TNCLCustEdit::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, fDataLink, Value); }

bool TNCLCustEdit::IsTextStored() const {
  return TComponentHelper::IsDataCaptionStored(const_cast<TNCLCustEdit*>(this), fDataLink,
                                               const_cast<TNCLCustEdit*>(this)->Text());
}

// Access also limits this: an edit whose field is not accessible stays disabled even when asked to
// be enabled.
void TNCLCustEdit::SetEnabled(bool value) { inherited::SetEnabled(value && Accessible()); }

// For a bound edit this is more than a question: it tries to put the dataset into edit mode, and
// false means the text must not change.
bool TNCLCustEdit::EditCanModify() { return Bound() ? fDataLink->Edit() : inherited::EditCanModify(); }

void TNCLCustEdit::Reset() {
  if (!Bound()) return inherited::Reset();
  fDataLink->Reset();
  SelectAll();
}

void TNCLCustEdit::Change() {
  // UpdateRecord writes only what has been marked as modified, so without this call typed text
  // would not reach the field.
  if (Bound()) fDataLink->Modified();
  inherited::Change();
}

void TNCLCustEdit::Loaded() {
  inherited::Loaded();
  TComponentHelper::SetDataLinkReadOnly(this, fDataLink, TCustomEdit::ReadOnly());
  // In the designer the link may have no event of its own to fire, so the first display is started
  // by hand.
  if ((ComponentState() & csDesigning) && fDataLink) LinkDataChange(fDataLink);
}

void TNCLCustEdit::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && fDataLink && component == fDataLink->DataSource()) SetDataSource(nullptr);
}

void TNCLCustEdit::SetName(const String& newName) {
  inherited::SetName(newName);
  if (TComponentHelper::CaptionFollowsName(this, fDataLink, Text())) SetText(newName);
}

bool TNCLCustEdit::UpdateAction(TBasicAction* action) {
  if (inherited::UpdateAction(action)) return true;
  return Bound() && fDataLink->UpdateAction(action);
}

bool TNCLCustEdit::ExecuteAction(TBasicAction* action) {
  if (inherited::ExecuteAction(action)) return true;
  return Bound() && fDataLink->ExecuteAction(action);
}

// The layer shows no right-to-left text: neither the edit nor its field asks for it.
bool TNCLCustEdit::UseRightToLeftAlignment() const { return false; }

// --- Keys ---

void TNCLCustEdit::KeyDown(Word& key, TShiftState shift) {
  // An open popup gets the key, and the edit does nothing with it. The zero keeps the caller from
  // acting on it as well.
  if (IsPopupVisible()) {
    fPopup->PopupKeyDown(key, shift);
    key = 0;
    return;
  }
  DataLinkKeyDown(key, shift);
  inherited::KeyDown(key, shift);
}

void TNCLCustEdit::DataLinkKeyDown(Word& key, TShiftState shift) {
  // Delete sends no character message and Shift+Insert pastes, so DataLinkKeyPress would not see
  // them; edit mode is asked for here.
  if (Bound() && (key == VK_DELETE || (key == VK_INSERT && (shift & ssShift)))) fDataLink->Edit();
}

void TNCLCustEdit::KeyPress(Char& key) {
  ProcessReturnEscape(key);
  // A pair is judged whole at its high half, with its low half waiting behind it: one refusal,
  // one beep, and neither half typed; the low half of a pair let through follows unjudged, and
  // a low half alone is judged as any character.
  const Char typed = key;
  const Char low = HandleAllocated() ? PendingLowHalf(Handle(), typed) : Char(0);
  const bool valid = (HandleAllocated() && CompletesHeldPair(Handle(), key)) ||
                     (IsValidInputChar(key) && (!low || IsValidInputChar(low)));
  DataLinkKeyPress(key, valid);
  inherited::KeyPress(key);
  // The copy in typed is needed because key is 0 by now; it still names the high half whose low
  // half has to go too.
  if (low && key == 0) PendingLowHalf(Handle(), typed, true);
}

void TNCLCustEdit::ProcessReturnEscape(Char& key) {
  const bool popupVisible = IsPopupVisible();
  // 10 is what Ctrl+Enter sends. It counts only with an open popup, where it accepts like Enter;
  // 27 closes without accepting.
  if (key != 13 && key != 27 && !(key == 10 && popupVisible)) return;
  if (popupVisible) {
    CloseUp(key != 27);
    key = 0;
    return;
  }
  if (TCustomForm* form = GetParentForm(this); form && form->HandleAllocated())
    PostMessage(form->Handle(), CM_DIALOGKEY, key, 0);
  // Escape keeps its value, so that DataLinkKeyPress can reset a bound edit.
  if (key == 27) return;
  if (!ReadOnly()) {
    // A refused exit keeps the value out of the record; Enter is consumed either way.
    if (CanExit() && Bound() && !ReadOnly() && InEditingState()) fDataLink->UpdateRecord();
  }
  Char enter = 13;
  // The inherited handling sees Enter through a copy, and key is cleared whatever becomes of that
  // copy.
  inherited::KeyPress(enter);
  key = 0;
}

void TNCLCustEdit::DataLinkKeyPress(Char& key, bool valid) {
  if (!Bound() || key == 0) return;
  if (key >= 32 && !valid) {
    MessageBeep(0);
    key = 0;
    return;
  }
  if (key == 27) {
    fDataLink->Reset();
    SelectAll();
    key = 0;
    return;
  }
  // 8, 22 and 24 are Backspace, Ctrl+V and Ctrl+X, the control characters that change the text.
  // Ctrl+C (3) passes without edit mode. If the dataset refuses, the key is dropped.
  if (key == 8 || key == 22 || key == 24 || key >= 32) {
    if (!fDataLink->Edit()) key = 0;
  }
}

bool TNCLCustEdit::IsValidInputChar(Char Key) {
  if (Bound() && fDataLink->Field()) return fDataLink->Field()->IsValidChar(Key);
  return true;
}

void TNCLCustEdit::WMGetDlgCode(TMessage& msg) { msg.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

// --- Focus ---

void TNCLCustEdit::SetFocused(bool value) {
  if (fFocused == value) return;
  fFocused = value;
  if (Alignment() != taLeftJustify && !IsMasked()) Invalidate();
}

void TNCLCustEdit::CMEnter(TMessage& msg) {
  SetFocused(true);
  FocusChanged();
  VCL_INHERITED(msg);
  if (Bound() && !fDataLink->CanModify()) SetInnerReadOnly(true);
  // Posted, so that it runs after the rest of the focus change, such as the caret placed by the
  // mouse click that brought the focus.
  if (fAutoSelectOnEnter && !ReadOnly() && HandleAllocated()) PostMessage(Handle(), EM_SETSEL, 0, -1);
}

void TNCLCustEdit::SelectAllAndFocus() {
  SelectAll();
  if (CanFocus()) SetFocus();
}

void TNCLCustEdit::CMExit(TMessage& msg) {
  if (ReadOnly()) {
    // No validation, no record update, no OnExit; but the edit no longer has the focus.
    fFocused = false;
    return;
  }
  {
    // An exception before Dismiss, such as a value the field rejects, puts the focus back into the
    // edit with its text selected.
    TScopeExit undo([&] { SelectAllAndFocus(); });
    const bool ok = CanExit();
    DoExitEdit();
    if (Bound() && InEditingState() && !ReadOnly()) {
      // EAbort is a silent refusal and does not stop the exit; other exceptions leave through the
      // guard above.
      try {
        fDataLink->UpdateRecord();
      } catch (const EAbort&) {
      }
    }
    // The inherited handling runs only when the exit is allowed; otherwise the focus comes back to
    // the edit.
    if (ok) {
      SetFocused(false);
      DoCheckCursor();
      FocusChanged();
      VCL_INHERITED(msg);
    } else {
      SelectAllAndFocus();
    }
    undo.Dismiss();
  }
}

void TNCLCustEdit::WMKillFocus(TMessage& msg) {
  VCL_INHERITED(msg);
  ValidateEdit();
  // The focus is on its way to another window; without this CloseUp would pull it back.
  fForcedFocusOnPopupClose = false;
  CloseUp(AcceptOnFocusLoss());
}

void TNCLCustEdit::CMCancelMode(TMessage& msg) {
  VCL_INHERITED(msg);
  auto* sender = reinterpret_cast<TControl*>(msg.LParam);
  // A click on a control inside the edit keeps the popup open. A click on the edit itself,
  // elsewhere or with no sender closes it.
  const bool inside = sender && sender != this && ContainsControl(sender);
  if (!inside && fPopup && fPopup->Visible()) CloseUp(AcceptOnFocusLoss());
}

void TNCLCustEdit::CMGetDataLink(TMessage& msg) {
  msg.Result = Bound() ? reinterpret_cast<LRESULT>(fDataLink) : 0;
}

// --- Clipboard and undo guards ---

void TNCLCustEdit::BeforePaste() {
  if (ReadOnly()) throw EAbort();
}
void TNCLCustEdit::BeforeCut() {
  if (ReadOnly()) throw EAbort();
}
void TNCLCustEdit::BeforeUndo() {
  if (ReadOnly()) throw EAbort();
}
void TNCLCustEdit::BeforeClear() {
  if (ReadOnly()) throw EAbort();
}

// Paste, cut, undo and clear share this path. A Before method vetoes by throwing EAbort, and the
// message then ends here with the text unchanged. A bound edit passes it on only if the link
// enters edit mode.
void TNCLCustEdit::GuardedEdit(TMessage& msg, char kind) {
  try {
    switch (kind) {
      case 'P': BeforePaste(); break;
      case 'X': BeforeCut(); break;
      case 'U': BeforeUndo(); break;
      default: BeforeClear(); break;
    }
  } catch (const EAbort&) {
    return;
  }
  // Taken after the veto and before the change; the handler below puts it back if the edit or its
  // After step throws.
  const String before = EditText();
  try {
    if (!Bound()) {
      VCL_INHERITED(msg);
      if (kind != 'X') {
        AfterUnboundEdit();
        FocusChanged();
      }
    } else if (fDataLink->Edit()) {
      VCL_INHERITED(msg);
      switch (kind) {
        case 'P': AfterPaste(); break;
        case 'X': AfterCut(); break;
        case 'U': AfterUndo(); break;
        default: AfterClear(); break;
      }
    }
  } catch (...) {
    // Rolled back and not propagated, but not invisible either.
    TOwned<Exception> e{AcquireCurrentException()};
    CFxLog::Log(SysLog(), llException, Name() + u": " + e->Message());
    SetEditText(before);
    SelectAllAndFocus();
    AfterEditFailure();
  }
}

// --- The popup protocol ---

TNCLPopupWindow* TNCLCustEdit::GetPopup() {
  // CreatePopupWindow may return null for an edit without a popup; it is then asked again on each
  // call. A popup that closes itself reports to CloseUp.
  if (!fPopup) {
    fPopup = CreatePopupWindow();
    if (fPopup) fPopup->OnCloseUp = {this, &TNCLCustEdit::CloseUp};
  }
  return fPopup;
}

void TNCLCustEdit::FreePopup() { FreeAndNil(fPopup); }

// Goes through GetPopup, so even the first key press creates the popup window, though it stays
// hidden.
bool TNCLCustEdit::IsPopupVisible() {
  TNCLPopupWindow* popup = GetPopup();
  return popup && popup->Visible();
}

void TNCLCustEdit::DropDown(bool ADisableEdit) {
  if (Bound()) fDataLink->Edit();
  // Must be set before ShowPopup, which reads it once the window is open.
  fDisableEditOnPopup = ADisableEdit;
  ShowPopup();
}

void TNCLCustEdit::ShowPopup() {
  TNCLPopupWindow* popup = GetPopup();
  // Each of these conditions leaves the popup closed without an error, among them an edit that
  // lacks the input focus.
  if (!popup || ReadOnly() || !Enabled() || popup->Visible() || !HasInputFocus()) return;
  BeforeDropDown();
  if (CanFocus()) SetFocus();
  popup->Show(GetPopupPosition(popup));
  if (fDisableEditOnPopup) {
    // Keeps typing out of the text while the popup is open; CloseUp lifts the flag and brings back
    // the caret.
    SetInnerReadOnly(true);
    HideCaret(Handle());
  }
}

TPoint TNCLCustEdit::GetPopupPosition(TNCLPopupWindow* APopup) {
  const TPoint topLeft = ClientToScreen(TPoint{0, 0});
  const TPoint bottomRight = ClientToScreen(TPoint{Width(), Height()});
  return NCLRect::GetHappyPosition(Rect(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y), APopup->Width(),
                                   APopup->Height(), false);
}

void TNCLCustEdit::CloseUp(bool Accept) {
  if (fPopup && fPopup->Visible()) {
    // Ends a mouse capture, for example a drag inside the popup, before the window that may hold
    // it is hidden.
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
    BeforeCloseUp();
    fPopup->Hide();
    try {
      if (CanFocus() && fForcedFocusOnPopupClose) {
        SetFocus();
        if (GetFocus() == Handle()) RestoreCaret();
      }
    } catch (...) {
      // A close-up never fails because of the focus.
      FreeObj(AcquireCurrentException());
    }
    // A request not to take the focus lasts for one close-up; the next one returns the focus
    // again.
    fForcedFocusOnPopupClose = true;
    // Lifts the flag ShowPopup may have set, and has to come before EditCanModify and the new
    // value. An inaccessible field stays read-only even so.
    SetReadOnly(false);
    Invalidate();
    const bool saved = fDisableWhispererWindowUpdate;
    fDisableWhispererWindowUpdate = true;
    {
      // Puts back the earlier value, not plain false, and does so even if taking over the popup
      // value throws.
      TScopeExit atEnd([&] { fDisableWhispererWindowUpdate = saved; });
      if (Accept && EditCanModify() && TryAcceptPopupValue() && HasInputFocus()) SelectAll();
    }
    return;
  }
  // With no popup open, a pending value can still be accepted; the calls run from left to right,
  // so edit mode is asked for only when there is something to accept.
  if (IsPopupUpdatePending() && Accept && EditCanModify() && TryAcceptPopupValue() && HasInputFocus()) SelectAll();
}

bool TNCLCustEdit::TryAcceptPopupValue() {
  if (!CanAcceptPopupValue()) return false;
  DoAcceptPopupValue();
  return true;
}

void TNCLCustEdit::DoAcceptPopupValue() {
  // Edit mode comes first, so that the dataset is already editing when the new value changes the
  // text.
  if (Bound()) fDataLink->Edit();
  AcceptPopupValue();
  SelectAll();
}

Integer TNCLCustEdit::GetFontHeight() {
  // Measures on the screen's device context, so it works without a window handle. The inner block
  // ends the canvas, with its handle detached, before the context is released.
  HDC dc = GetDC(0);
  TEXTMETRIC tm{};
  {
    TOwned<TCanvas> canvas{New<TCanvas>()};
    canvas->SetHandle(dc);
    canvas->Font()->Assign(Font());
    canvas->GetTextMetrics(tm);
    canvas->SetHandle(nullptr);
  }
  ReleaseDC(0, dc);
  return tm.tmHeight;
}

void TNCLCustEdit::RestoreCaret() {
  // Creating a caret replaces the one the window had, so height and width are given again: 2
  // pixels wide for a bold font, otherwise 1.
  CreateCaret(Handle(), nullptr, (Font()->Style() & (1u << fsBold)) ? 2 : 1, GetFontHeight());
  ShowCaret(Handle());
}

// --- Numeric keys ---

void CFxNumEditKeyFunc::CorrectCzechCharAsNumber(Char& AKey) {
  // The position in the row is the digit: "é" at 0 gives 0, "+" at 1 gives 1 and "č" at 4 gives 4.
  // Other characters, digits included, stay as they are.
  static const String row = u"é+ěščřžýáí";
  const auto p = row.find(AKey);
  if (p != String::npos) AKey = static_cast<Char>(u'0' + p);
}

void CFxNumEditKeyFunc::CorrectDecimalSeparator(Char& AKey, const TFormatSettings& AFrmtSettings) {
  if (AKey > 255) return;
  // With "," as decimal and a space as thousand separator, "." becomes ",". If "." is the thousand
  // separator, it stays as typed.
  if ((AKey == u'.' || AKey == u',') && AKey != AFrmtSettings.ThousandSeparator) AKey = AFrmtSettings.DecimalSeparator;
}

// --- Unit ---

void TNCLCustEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_PASTE, TNCLCustEdit::WMPaste),
                                          PM_MESSAGE(WM_CUT, TNCLCustEdit::WMCut),
                                          PM_MESSAGE(WM_UNDO, TNCLCustEdit::WMUndo),
                                          PM_MESSAGE(WM_CLEAR, TNCLCustEdit::WMClear),
                                          PM_MESSAGE(WM_KILLFOCUS, TNCLCustEdit::WMKillFocus),
                                          PM_MESSAGE(WM_GETDLGCODE, TNCLCustEdit::WMGetDlgCode),
                                          PM_MESSAGE(CM_ENTER, TNCLCustEdit::CMEnter),
                                          PM_MESSAGE(CM_EXIT, TNCLCustEdit::CMExit),
                                          PM_MESSAGE(CM_CANCELMODE, TNCLCustEdit::CMCancelMode),
                                          PM_MESSAGE(CM_GETDATALINK, TNCLCustEdit::CMGetDataLink)});
}

void InitializeNCLEdit() {
  TNCLCustEdit::RegisterMessages();
  // Lets the class be found by its name when a form is read from a stream; FinalizeNCLEdit takes
  // back both registrations.
  RegisterClass(TNCLCustEdit::StaticClass());
}

void FinalizeNCLEdit() {
  UnregisterMessageHandlers(TNCLCustEdit::StaticClass());
  UnRegisterClass(TNCLCustEdit::StaticClass());
}
