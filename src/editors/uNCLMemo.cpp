/*
 * Edits plain text, or the text of a dataset field when a data link is attached. The link is
 * created on demand and calls back when data, editing state or record need attention; the memo
 * shows the field, loads blobs at once or on request, and writes its text back on update. One
 * shared flag, fMemoLoaded, says whether the window holds real data rather than a label or
 * message, and it governs typing, modification marks and the read-only state. Keys, clipboard and
 * undo messages first ask the link to enter editing. The style hook derives background, font and
 * frame colours from the memo's current state.
 */
#include "editors/uNCLMemo.h"

#include "appservices/uPmLog.h"
#include "controls/iDatasetDataProtection.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uCtlFunc.h"
#include "editors/uNCLButtonedEdit.h"
#include "sys/system/Format.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/TypedPair.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNCLCustMemo)
PM_CLASS_IMPL(TNCLMemo)
PM_CLASS_IMPL(TNCLCustMemoStyleHook)

namespace {
constexpr Word kKeyA = 65;
}  // namespace

TNCLCustMemo::TNCLCustMemo(TComponent* owner) : TImplements(owner) { fControlStyle |= csReplicatable; }

void TNCLCustMemo::BeforeDestruction() {
  // The link goes first and its pointer becomes null, so whatever still runs during destruction
  // finds no link rather than a dead one.
  FreeAndNil(fDataLink);
  inherited::BeforeDestruction();
}

// --- The link ---

void TNCLCustMemo::CreateDataLink() {
  // A memo that is never given a field or source stays without a link, which is why the getters
  // test for null.
  if (fDataLink) return;
  fDataLink = New<TPmFieldDataLink>();
  fDataLink->SetControl(this);
  fDataLink->OnDataChange = {this, &TNCLCustMemo::LinkDataChange};
  fDataLink->OnEditingChange = {this, &TNCLCustMemo::LinkEditingChange};
  fDataLink->OnUpdateData = {this, &TNCLCustMemo::LinkUpdateData};
}

String TNCLCustMemo::DataField() const { return fDataLink ? fDataLink->FieldName() : String(); }

void TNCLCustMemo::SetDataField(const String& value) {
  CreateDataLink();
  fDataLink->SetFieldName(value);
}

TDataSource* TNCLCustMemo::DataSource() const { return fDataLink ? fDataLink->DataSource() : nullptr; }

void TNCLCustMemo::SetDataSource(TDataSource* value) {
  CreateDataLink();
  // The old source is released from its notification before it is replaced. The new one is asked
  // to report its destruction, and Notification then detaches it.
  if (TDataSource* old = fDataLink->DataSource()) old->RemoveFreeNotification(this);
  fDataLink->SetDataSource(value);
  if (value) value->FreeNotification(this);
}

TField* TNCLCustMemo::Field() const { return Bound() ? fDataLink->Field() : nullptr; }

bool TNCLCustMemo::Bound() const {
  return TComponentHelper::IsDataLinkBound(const_cast<TNCLCustMemo*>(this), fDataLink);
}

bool TNCLCustMemo::Accessible() const {
  return TComponentHelper::IsDataLinkFieldAccessible(const_cast<TNCLCustMemo*>(this), fDataLink);
}

// Needs a link with a field. A field labelled Notes shows as "(Notes)".
void TNCLCustMemo::ShowBlobLabel() { SetText(Format(u"(%s)", {fDataLink->Field()->DisplayLabel()})); }

void TNCLCustMemo::DataChange() {
  TField* field = Bound() ? fDataLink->Field() : nullptr;
  if (field) {
    // A blob shows its text when AutoDisplay is on, or when it was loaded by hand and the record
    // is being edited. Without the second case, a data change during an edit would replace the
    // text with the label.
    const bool blobShown = field->IsBlob() && (fAutoDisplay || (fDataLink->Editing() && fMemoLoaded));
    // Access is checked before the field's content is read, so a protected field yields only the
    // placeholder.
    if (!Accessible()) {
      if (blobShown)
        Lines()->SetText(rsProtectedValue);
      else
        SetText(rsProtectedValue);
      // Cleared after the text is set, because Change turns the flag on. While it is off, KeyPress
      // swallows typing.
      fMemoLoaded = false;
      return;
    }
    if (field->IsBlob()) {
      if (blobShown) {
        // LoadMemo returns at once when the flag is set, so it must be cleared to force a fresh
        // read.
        fMemoLoaded = false;
        LoadMemo();
      } else {
        ShowBlobLabel();
        fMemoLoaded = false;
        // Runs after the flag is cleared, which makes the window read-only; the label can't be
        // edited as if it were data.
        EditingChange();
      }
    } else {
      // A focused, modifiable field shows its editable form, otherwise the formatted one.
      SetText(fFocused && fDataLink->CanModify() ? field->Text() : field->DisplayText());
      fMemoLoaded = true;
    }
  }
  // The frame is included because its colour depends on the read-only state, which can change with
  // the record.
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TNCLCustMemo::LoadMemo() {
  // Loading happens once; a second call does nothing until DataChange clears the flag.
  if (fMemoLoaded || !Bound() || !fDataLink->Field() || !fDataLink->Field()->IsBlob()) return;
  // Scope exits run in reverse order: the text is cleared first if loading failed, then
  // EditingChange sees the final flag, even when an exception passes through.
  TScopeExit changed([&] { EditingChange(); });
  // Nothing half-read stays on show.
  TScopeExit clear([&] { Lines()->Clear(); });
  try {
    // The flag is still off while the text goes in, so Change does not report the load as a user's
    // modification.
    Lines()->SetText(ProtectedAsString(fDataLink->Field()));
    fMemoLoaded = true;
  } catch (const EInvalidOperation& e) {
    Lines()->SetText(Format(u"(%s)", {e.Message()}));
    // Set again here because showing the message can run Change, which turns the flag on. The
    // message stays read-only.
    fMemoLoaded = false;
  }
  // Reached with either the full text or the error message on show; other exceptions skip it and
  // leave the memo empty.
  clear.Dismiss();
}

void TNCLCustMemo::EditingChange() {
  // Goes to the base setter on purpose: the memo's own SetReadOnly would overwrite the requested
  // value in fBaseReadOnly.
  if (Bound()) TCustomEdit::SetReadOnly(!(fDataLink->Editing() && fMemoLoaded));
}

void TNCLCustMemo::UpdateData() {
  if (Bound() && fDataLink->Field()) fDataLink->Field()->SetText(Text());
}

void TNCLCustMemo::Change() {
  // The flag is tested before it is set, so a change made while nothing is loaded does not mark
  // the record as modified.
  if (Bound() && fMemoLoaded) fDataLink->Modified();
  fMemoLoaded = true;
  inherited::Change();
}

// --- Read-only rules ---

bool TNCLCustMemo::ReadOnly() const {
  // With a data source the link decides, since the window is also read-only while the record is
  // merely browsed.
  if (fDataLink && fDataLink->DataSource())
    return TComponentHelper::GetDataLinkReadOnly(const_cast<TNCLCustMemo*>(this), fDataLink, false);
  return TCustomEdit::ReadOnly();
}

void TNCLCustMemo::SetReadOnly(bool value) {
  // Keeps what the caller asked for apart from what applies. If false is requested while the field
  // is inaccessible, the memo is read-only; CorrectAccessible later reapplies false once access
  // returns.
  fBaseReadOnly = value;
  const bool effective = value || !Accessible();
  TCustomEdit::SetReadOnly(effective);
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(this, fDataLink, effective);
}

void TNCLCustMemo::CorrectAccessible() { SetReadOnly(fBaseReadOnly); }

bool TNCLCustMemo::IsDataLinkBound() { return Bound(); }
bool TNCLCustMemo::GetDataLinkEnabled() { return TComponentHelper::GetDataLinkEnabled(this, fDataLink); }
void TNCLCustMemo::SetDataLinkEnabled(bool Value) { TComponentHelper::SetDataLinkEnabled(this, fDataLink, Value); }

void TNCLCustMemo::SetAutoDisplay(bool value) {
  if (fAutoDisplay == value) return;
  fAutoDisplay = value;
  // Switching on loads the blob at once; switching off leaves the text until the next data change.
  if (value) LoadMemo();
}

bool TNCLCustMemo::UpdateAction(TBasicAction* action) {
  if (inherited::UpdateAction(action)) return true;
  return Bound() && fDataLink->UpdateAction(action);
}

bool TNCLCustMemo::ExecuteAction(TBasicAction* action) {
  if (inherited::ExecuteAction(action)) return true;
  return Bound() && fDataLink->ExecuteAction(action);
}

void TNCLCustMemo::Loaded() {
  inherited::Loaded();
  // Passes the window's read-only state to the link once the component's properties have been
  // read.
  TComponentHelper::SetDataLinkReadOnly(this, fDataLink, TCustomEdit::ReadOnly());
  if ((ComponentState() & csDesigning) && fDataLink) DataChange();
}

void TNCLCustMemo::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && fDataLink && component == fDataLink->DataSource()) SetDataSource(nullptr);
}

void TNCLCustMemo::CMGetDataLink(TMessage& msg) {
  // The receiver gets a borrowed pointer; the memo still owns the link. An unbound memo answers 0.
  msg.Result = Bound() ? reinterpret_cast<LRESULT>(fDataLink) : 0;
}

// --- Keys and mouse ---

void TNCLCustMemo::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  // Delete and Shift+Insert produce no character, so KeyPress never sees them and editing has to
  // start here.
  if (Bound() && fMemoLoaded && (key == VK_DELETE || (key == VK_INSERT && (shift & ssShift)))) fDataLink->Edit();
  if (key == kKeyA && (shift & ssCtrl)) {
    // Only plain Ctrl+A selects all; the window would take any Ctrl+A for it.
    if ((shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl)
      SelectAll();
    else
      key = 0;
  }
}

void TNCLCustMemo::KeyPress(Char& key) {
  // Escape neither resets the record nor reaches the key-press event.
  if (key == 27) {
    key = 0;
    return;
  }
  inherited::KeyPress(key);
  // A zero key means the inherited handling or an event has already consumed it.
  if (!Bound() || key == 0) return;
  if (!fMemoLoaded) {
    // Enter asks for the blob to be loaded. It is swallowed like the other keys, so no line break
    // lands in the text.
    if (key == 13) LoadMemo();
    key = 0;
    return;
  }
  TField* field = fDataLink->Field();
  // A pair is judged whole at its high half, with its low half waiting behind it: one refusal,
  // one beep, and neither half typed; the low half of a pair let through follows unjudged, and
  // a low half alone is judged as any character.
  const Char typed = key;
  // A character such as U+1F600 arrives as D83D, then DE00. At D83D this finds DE00 waiting, and
  // both are checked together.
  const Char low = HandleAllocated() ? PendingLowHalf(Handle(), typed) : Char(0);
  const bool heldPair = HandleAllocated() && CompletesHeldPair(Handle(), key);
  if (key >= 32 && !heldPair && field && (!field->IsValidChar(key) || (low && !field->IsValidChar(low)))) {
    MessageBeep(0);
    key = 0;
  } else {
    // Backspace, Tab, line feed, Enter, Ctrl+V (22), Ctrl+X (24) and printable characters start an
    // edit. Ctrl+C (3) is left out, so copying does not.
    const bool editing = key == 8 || key == 9 || key == 10 || key == 13 || key == 22 || key == 24 || key >= 32;
    // When the link refuses to edit, the key is dropped.
    if (editing && field && !fDataLink->Edit()) key = 0;
  }
  // Uses the saved character, because key is already 0. The waiting low half is taken away too, so
  // no lone half gets typed.
  if (low && key == 0) PendingLowHalf(Handle(), typed, true);
}

void TNCLCustMemo::WMLButtonDblClk(TMessage& msg) {
  // The first double-click loads the blob; once loaded, a double-click acts as usual.
  if (fMemoLoaded)
    VCL_INHERITED(msg);
  else
    LoadMemo();
}

// --- Focus ---

void TNCLCustMemo::SetFocused(bool value) {
  if (fFocused == value) return;
  // Set before Reset, because the data change that follows reads it to choose between editable and
  // display text. Blobs are left out: they have no such second form.
  fFocused = value;
  if (Bound() && !(fDataLink->Field() && fDataLink->Field()->IsBlob())) fDataLink->Reset();
}

void TNCLCustMemo::CMEnter(TMessage& msg) {
  SetFocused(true);
  VCL_INHERITED(msg);
  // Opens the window for input before the record is in editing state; the first key or clipboard
  // action then starts the edit.
  if (Bound() && fDataLink->CanModify()) TCustomEdit::SetReadOnly(false);
}

void TNCLCustMemo::CMExit(TMessage& msg) {
  if (Bound() && LinkInEditingState(fDataLink) && !ReadOnly()) {
    // A record that cannot take the value keeps the focus here; an abort was answered already.
    TScopeExit refocus([&] {
      if (CanFocus()) SetFocus();
    });
    try {
      // An error other than an abort leaves this method through the refocus guard, so fFocused
      // stays true, in keeping with the focus. After an abort the exit goes on.
      fDataLink->UpdateRecord();
    } catch (const EAbort&) {
    }
    refocus.Dismiss();
  }
  SetFocused(false);
  VCL_INHERITED(msg);
}

// --- Clipboard and undo guards ---

void TNCLCustMemo::BeforePaste() {
  // Raising EAbort is the veto: GuardedEdit catches it and drops the message. The three guards
  // below work the same way, and an override can refuse by raising it too.
  if (ReadOnly()) throw EAbort();
}
void TNCLCustMemo::BeforeCut() {
  if (ReadOnly()) throw EAbort();
}
void TNCLCustMemo::BeforeUndo() {
  if (ReadOnly()) throw EAbort();
}
void TNCLCustMemo::BeforeClear() {
  if (ReadOnly()) throw EAbort();
}

// Runs one clipboard or undo message between a Before and an After step. The kind is 'P' for
// paste, 'X' for cut, 'U' for undo, and anything else means clear. A bound memo must enter editing
// first; if the link refuses, the window never gets the message.
void TNCLCustMemo::GuardedEdit(TMessage& msg, char kind) {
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
  // Taken before the window changes anything, as the text to go back to on failure.
  const String before = Text();
  try {
    if (!Bound()) {
      VCL_INHERITED(msg);
      // An unbound memo gets this one step whatever the kind; the separate After steps are for
      // bound edits.
      AfterUnboundEdit();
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
    // Rolled back and not propagated, but written to the log.
    TOwned<Exception> e{AcquireCurrentException()};
    CFxLog::Log(SysLog(), llException, Name() + u": " + e->Message());
    // Text first, then selection, since replacing the text would lose the selection.
    SetText(before);
    SelectAll();
    if (CanFocus()) SetFocus();
    AfterEditFailed();
  }
}

// --- The style hook ---

void TNCLCustMemoStyleHook::UpdateColors() {
  inherited::UpdateColors();
  if (!TStyleManager::IsCustomStyleActive() || !Control()) return;
  TCustomStyleServices* style = TStyleManager::ActiveStyle();
  auto* memo = dynamic_cast<TNCLCustMemo*>(Control());
  // Read-only and disabled memos share the disabled colours, whatever Color says.
  if ((memo && memo->ReadOnly()) || !Control()->Enabled()) {
    Brush()->SetColor(style->GetStyleColor(scEditDisabled));
    FontColor = style->GetStyleFontColor(sfEditBoxTextDisabled);
    return;
  }
  // System colours such as clWindow are negative as a TColor and give way to the style's edit
  // colour; an explicit RGB value like $00C0FFFF is zero or above and is kept.
  Brush()->SetColor(memo && memo->Color() >= 0 ? memo->Color() : style->GetStyleColor(scEdit));
  FontColor = style->GetStyleFontColor(sfEditBoxTextNormal);
}

bool TNCLCustMemoStyleHook::HandleMessage(TMessage& msg) {
  const UINT m = msg.Msg;
  if ((m == CM_ENABLEDCHANGED || m == CM_COLORCHANGED || m == EM_SETREADONLY) && TStyleManager::IsCustomStyleActive()) {
    UpdateColors();
    InvalidateNC();
    // False leaves the message unconsumed, so the control still handles it after the colours are
    // refreshed.
    return false;
  }
  // The memo asks before it paints; a bound memo turns read-only with its link, unannounced.
  if (m >= CN_CTLCOLOREDIT && m <= CN_CTLCOLORSTATIC && TStyleManager::IsCustomStyleActive()) UpdateColors();
  return inherited::HandleMessage(msg);
}

String TNCLCustMemoStyleHook::FrameColorName(TWinControl* AControl) {
  auto* memo = dynamic_cast<TNCLCustMemo*>(AControl);
  if (!memo) return u"acl_EditFrameUnfocused";
  const bool usable = !memo->ReadOnly() && memo->Enabled();
  const bool focused = memo->HandleAllocated() && GetFocus() == memo->Handle();
  // Focus is judged first: a focused memo that is read-only, disabled or not meant to show focus
  // gets the disabled frame, never the unfocused one.
  if (focused) return memo->ShowFrameOnFocus() && usable ? u"acl_EditFocusFrame" : u"acl_EditFrameDisabled";
  return usable ? u"acl_EditFrameUnfocused" : u"acl_EditFrameDisabled";
}

void TNCLCustMemoStyleHook::PaintNC(TCanvas* canvas) {
  if (!Control()->Visible()) return;
  // The base paints first, so that the styled frame lands on top.
  inherited::PaintNC(canvas);
  if (!TStyleManager::IsCustomStyleActive()) return;
  UpdateColors();
  // The layer's memo always has a single border.
  PaintStyledEditFrame(canvas, Control(), FrameColorName(Control()), 0, true);
}

// --- Unit ---

void TNCLCustMemo::RegisterMessages() {
  // Ties each message to its method. The four edit messages are intercepted here so that they can
  // pass the read-only guards before the window acts.
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_PASTE, TNCLCustMemo::WMPaste),
                                          PM_MESSAGE(WM_CUT, TNCLCustMemo::WMCut),
                                          PM_MESSAGE(WM_UNDO, TNCLCustMemo::WMUndo),
                                          PM_MESSAGE(WM_CLEAR, TNCLCustMemo::WMClear),
                                          PM_MESSAGE(WM_LBUTTONDBLCLK, TNCLCustMemo::WMLButtonDblClk),
                                          PM_MESSAGE(CM_ENTER, TNCLCustMemo::CMEnter),
                                          PM_MESSAGE(CM_EXIT, TNCLCustMemo::CMExit),
                                          PM_MESSAGE(CM_GETDATALINK, TNCLCustMemo::CMGetDataLink)});
}

void InitializeNCLMemo() {
  TNCLCustMemo::RegisterMessages();
  using M = TNCLMemo;
  // Only TNCLMemo publishes these properties. They go through the setters, so assigning DataField
  // or DataSource by name also creates the link.
  RegisterPublishedProperties(
      M::StaticClass(),
      {PublishedProperty<M>(u"DataField", &M::DataField, &M::SetDataField),
       PublishedProperty<M>(u"DataSource", &M::DataSource, &M::SetDataSource),
       PublishedProperty<M>(u"ReadOnly", &M::ReadOnly, &M::SetReadOnly),
       PublishedProperty<M>(u"AutoDisplay", &M::AutoDisplay, &M::SetAutoDisplay),
       PublishedProperty<M>(u"OnChange", &M::OnChange, [](M* m, const TNotifyEvent& v) { m->OnChange = v; })});
  // The style hook is registered for the base class as well as for the final one.
  for (TClass c : {TNCLCustMemo::StaticClass(), TNCLMemo::StaticClass()}) {
    RegisterClass(c);
    TCustomStyleEngine::RegisterStyleHook(c, TNCLCustMemoStyleHook::StaticClass());
  }
}

void FinalizeNCLMemo() {
  // Undoes the registrations class by class, hook before class; properties and message handlers
  // follow.
  for (TClass c : {TNCLCustMemo::StaticClass(), TNCLMemo::StaticClass()}) {
    TCustomStyleEngine::UnRegisterStyleHook(c, TNCLCustMemoStyleHook::StaticClass());
    UnRegisterClass(c);
  }
  UnregisterPublishedProperties(TNCLMemo::StaticClass());
  UnregisterMessageHandlers(TNCLCustMemo::StaticClass());
}
