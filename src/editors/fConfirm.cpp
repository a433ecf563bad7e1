/*
 * Asks yes/no/cancel questions during a batch and remembers answers, then reports the collected
 * errors. The master finds or creates an item for each question and hands the item's record to
 * ShowConfirmation, which either answers from the record or shows the form and writes the choice
 * back. Answers are remembered only between Start and Stop; outside that span the question is
 * asked without a record. Errors are gathered separately and survive Stop, so the usual order is
 * Start, questions and errors, Stop, ShowResultDialog.
 */
#include "editors/fConfirm.h"

#include "controls/iNCLDialogs.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmWaitWin.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmLabel.h"
#include "editors/uPmMemo.h"
#include "editors/uPmPanel.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmAutoConfirmationItem)
PM_CLASS_IMPL(TPmAutoConfirmationMaster)
PM_CLASS_IMPL(TPmConfirmationMessageForm)
PM_CLASS_IMPL(TPmConfirmationResultMessageForm)

namespace {
// The first is what a suppressed question returns, the second is the answer that is never stored
// in a record.
constexpr Integer mrOKResult = 1, mrCancelResult = 2;
constexpr Integer kControlsPanelHeight = 56;

Integer S(Integer AValue) { return CFxDPIScaling::ScaleValue(AValue); }

TPmPanel* NewPlainPanel(TWinControl* AParent, const String& AName, TAlign AAlign) {
  auto* panel = New<TPmPanel>(AParent);
  panel->SetName(AName);
  // Cleared after naming, because a VCL control whose caption still equals its name takes a new
  // name over as its caption.
  panel->SetCaption(String());
  panel->SetParent(AParent);
  panel->SetAlign(AAlign);
  panel->SetBevelOuter(bvNone);
  panel->SetTabOrder(1);
  return panel;
}
}  // namespace

// --- The question form ---

TPmConfirmationMessageForm::TPmConfirmationMessageForm(const String& ACaption, const String& AText, Integer ADefault)
    : TNCLMessageBoxForm(ACaption, AText, String(), ZOZMessageBox::mdConfirm, ZOZMessageBox::mdbYesNoCancel, ADefault, 0,
                         0) {
  FBottomControlsPanel = NewPlainPanel(this, u"BottomControlsPanel", alBottom);
  FBottomControlsPanel->SetHeight(S(kControlsPanelHeight));
  // Controls aligned to the bottom are stacked by their position, so a place just above the base's
  // bottom panel keeps this one over it. With that panel at 300 and no scaling, the result is 300
  // - 56 - 1 = 243.
  FBottomControlsPanel->SetTop(BottomPanel()->Top() - S(kControlsPanelHeight) - 1);
  FBottomControlsPanel->Padding()->SetTop(8);
  FBottomControlsPanel->Padding()->SetLeft(8);
  // NewPlainPanel gave the check box panel tab order 1, so the boxes are reached before the base's
  // bottom panel.
  BottomPanel()->SetTabOrder(2);
  FCheckBoxWarnAtEnd = New<TPmCheckBox>(this);
  FCheckBoxAllInOne = New<TPmCheckBox>(this);
  // Both at the top: the one placed last goes above, so "applies to all" is placed second.
  for (auto [box, name] : {std::pair{FCheckBoxWarnAtEnd, u"CheckBoxWarnAtEnd"}, std::pair{FCheckBoxAllInOne, u"CheckBoxALLinOne"}}) {
    box->SetName(name);
    box->SetParent(FBottomControlsPanel);
    box->SetHeight(S(17));
    box->SetTop(0);
    box->SetAlign(alTop);
  }
  FCheckBoxAllInOne->SetCaption(u"&Platí pro všechny");
  // The base laid the box out before this panel existed.
  Layout();
}

Integer TPmConfirmationMessageForm::GetBottomPanelHeight() {
  // The panel pointer is null until the constructor has assigned it, and a layout asking before
  // then gets the base height alone. Afterwards the panel adds its own height, 56 when unscaled.
  return inherited::GetBottomPanelHeight() + (FBottomControlsPanel ? FBottomControlsPanel->Height() : 0);
}

// --- The result form ---

TPmConfirmationResultMessageForm::TPmConfirmationResultMessageForm()
    : TNCLMessageBoxForm(String(), String(), String(), ZOZMessageBox::mdInformation, ZOZMessageBox::mdbOk, 1, 0, 0) {
  SetHeight(500);
  SetWidth(600);
  FControlsPanel = NewPlainPanel(this, u"pnControlsPanel", alTop);
  FControlsPanel->SetTop(0);
  FControlsPanel->SetHeight(S(kControlsPanelHeight));
  FControlsPanel->Padding()->SetTop(8);
  FControlsPanel->Padding()->SetLeft(8);
  // Aligned to the client area, it takes whatever height the controls panel above leaves, so the
  // error list grows with the form.
  FMemoPanel = NewPlainPanel(this, u"pnMemoPanel", alClient);
  FMemoPanel->SetTop(FControlsPanel->Height());
  FMemoPanel->Padding()->SetLeft(8);
  FResultLabel = New<TPmLabel>(this);
  FResultLabel->SetName(u"lblResult");
  FResultLabel->SetParent(FControlsPanel);
  FResultLabel->SetTop(8);
  FResultLabel->SetLeft(8);
  // The style set holds one bit per style; the shift turns the enumerator into a set with only
  // bold in it.
  FResultLabel->Font()->SetStyle(static_cast<TFontStyles>(1u << fsBold));
  FResultLabel->SetAutoSize(true);
  FWarningsLabel = New<TPmLabel>(this);
  FWarningsLabel->SetName(u"lblWarnings");
  FWarningsLabel->SetParent(FControlsPanel);
  // The label's own height stands in for that of the result label above: 8 over that label, one
  // line, and 8 between them. With a height of 13 the top is 29.
  FWarningsLabel->SetTop(FWarningsLabel->Height() + 16);
  FWarningsLabel->SetLeft(8);
  FWarningsLabel->SetAutoSize(true);
  FWarningsMemo = New<TPmMemo>(this);
  FWarningsMemo->SetName(u"memWarnings");
  FWarningsMemo->SetParent(FMemoPanel);
  FWarningsMemo->SetTop(0);
  FWarningsMemo->SetLeft(8);
  FWarningsMemo->SetAlign(alClient);
  FWarningsMemo->SetScrollBars(ssBoth);
  FWarningsMemo->SetReadOnly(true);
}

// --- One question ---

Integer ShowConfirmation(TCustomForm* AParentForm, const String& ACaption, const String& AText, Integer ADefault,
                         TPmAutoConfirmationRec* ARec, TNotifyEvent AOnShowDialog, bool AShowWarnAtEnd) {
  Integer result = 0;
  // Both parts are needed: a Result stored without ApplyToAll is not reused, and 0 means that no
  // answer is stored yet. A record with Result 1 and ApplyToAll set returns 1 without a form.
  if (ARec && ARec->ApplyToAll) result = ARec->Result;
  if (result != 0) return result;
  // Called only when the form is really about to be shown, not for a remembered answer. The sender
  // is null, so handlers must not use it.
  if (AOnShowDialog) AOnShowDialog(nullptr);
  TOwned<TPmConfirmationMessageForm> form{New<TPmConfirmationMessageForm>(ACaption, AText, ADefault)};
  form->CheckBoxAllInOne()->SetCaption(u"&Platí pro všechny");
  form->CheckBoxWarnAtEnd()->SetCaption(u"Varování vypsat až na &konci operace");
  // Without a record there is nowhere to keep the choices, so the boxes are disabled.
  form->CheckBoxAllInOne()->SetEnabled(ARec != nullptr);
  form->CheckBoxWarnAtEnd()->SetEnabled(ARec != nullptr);
  form->CheckBoxWarnAtEnd()->SetVisible(AShowWarnAtEnd);
  BreakWaitWin();
  {
    // Pairs with BreakWaitWin even when the modal dialog throws.
    TScopeExit atEnd([&] { UnBreakWaitWin(); });
    result = ShowDialogModal(form.get(), AParentForm);
  }
  // Cancel leaves the record as it was, so the same question can be asked again. The boxes are
  // read here while the form, owned by this function, still exists.
  if (result != mrCancelResult && ARec) {
    ARec->Result = result;
    ARec->ApplyToAll = form->CheckBoxAllInOne()->Checked();
    // A hidden box counts as not ticked.
    ARec->WarnAtEnd = AShowWarnAtEnd && form->CheckBoxWarnAtEnd()->Checked();
  }
  return result;
}

// --- The master ---

TPmAutoConfirmationMaster::TPmAutoConfirmationMaster(bool AStarted) : FStarted(AStarted) {}

void TPmAutoConfirmationMaster::BeforeDestruction() {
  // Closes a wait window this master opened, which would otherwise outlive it.
  Stop();
  ClearItems();
  inherited::BeforeDestruction();
}

void TPmAutoConfirmationMaster::ClearItems() {
  // The vector holds owning raw pointers, so the items must be freed before the entries are
  // dropped.
  for (TPmAutoConfirmationItem*& item : FItems) FreeAndNil(item);
  FItems.clear();
}

void TPmAutoConfirmationMaster::Start(const String& AWaitWinCaption, const String& AWaitWinText) {
  ClearItems();
  FErrorMsgList.clear();
  FStarted = true;
  if (!AWaitWinCaption.empty() && !AWaitWinText.empty()) {
    // Remembers that this master opened the window, so that Stop closes it only in that case.
    FWait = true;
    StartWaitWin(AWaitWinCaption, AWaitWinText, 0);
  }
}

void TPmAutoConfirmationMaster::Stop() {
  ClearItems();
  FStarted = false;
  if (FWait) {
    StopWaitWin(100);
    FWait = false;
  }
}

void TPmAutoConfirmationMaster::Update() { UpdateWaitWin(); }

Integer TPmAutoConfirmationMaster::ShowDialog(TCustomForm* AParentForm, const String& ACaption,
                                              const String& ADescription, Integer ADefault, const TGUID& AType,
                                              TNotifyEvent AOnShowDialog) {
  // Descriptions that RemoveQuotedText reduces to the same text count as the same question when no
  // type is given.
  const String key = RemoveQuotedText(ADescription);
  const bool untyped = AType == TGUID{};
  TPmAutoConfirmationItem* item = nullptr;
  // With a type, only the GUID decides and the wording is ignored: two different texts of one type
  // share an answer. With the zero GUID the reduced texts are compared, and items created with a
  // type can match too.
  for (TPmAutoConfirmationItem* i : FItems)
    if (untyped ? CFxString::AnsiSame(i->FConfirmationMessage, key) : ZOZGuid::Compare(i->FConfirmationType, AType)) {
      item = i;
      break;
    }
  if (!item) {
    item = New<TPmAutoConfirmationItem>(AType, key);
    FItems.push_back(item);
  }
  // Tested before FStarted, so it also holds outside a batch. The caller gets 1 at once, with no
  // form and no AOnShowDialog call.
  if (FWarnAtEnd) {
    item->FAutoConfirmationRec.ApplyToAll = true;
    item->FAutoConfirmationRec.WarnAtEnd = true;
    return mrOKResult;
  }
  if (!FStarted) return ShowConfirmation(AParentForm, ACaption, ADescription, ADefault, nullptr, AOnShowDialog, false);
  const Integer result =
      ShowConfirmation(AParentForm, ACaption, ADescription, ADefault, &item->FAutoConfirmationRec, AOnShowDialog, false);
  // This can only switch the flag on; SetWarnAtEnd is what can switch it off.
  FWarnAtEnd = FWarnAtEnd || item->FAutoConfirmationRec.WarnAtEnd;
  return result;
}

Integer TPmAutoConfirmationMaster::ShowDialogUntyped(TCustomForm* AParentForm, const String& ACaption,
                                                     const String& ADescription, Integer ADefault,
                                                     TNotifyEvent AOnShowDialog) {
  // The zero GUID makes ShowDialog match by text.
  return ShowDialog(AParentForm, ACaption, ADescription, ADefault, TGUID{}, AOnShowDialog);
}

void TPmAutoConfirmationMaster::AddErrorMsg(const String& AMsg) { FErrorMsgList.push_back(AMsg); }

void TPmAutoConfirmationMaster::AddConvertedError(const Exception& E, const String& AObjectDesc) {
  String text = E.Message();
  // The cast gives null for other exception classes, which then keep their plain message.
  if (auto* pm = dynamic_cast<const PmError*>(&E); pm && pm->Known() && !CFxString::IsBlank(pm->ExtendedText()))
    text = pm->ExtendedText();
  // An object "A" with the text "B" is stored as "A: B", or just "B" when the description is
  // blank.
  if (!CFxString::IsBlank(AObjectDesc)) text = AObjectDesc + u": " + text;
  AddErrorMsg(text);
}

void TPmAutoConfirmationMaster::ShowResultDialog(TCustomForm* AParentForm, const String& ACaption,
                                                 const String& AResultText) {
  if (FErrorMsgList.empty()) return ShowPlainMessage(AResultText, AParentForm);
  TOwned<TPmConfirmationResultMessageForm> form{New<TPmConfirmationResultMessageForm>()};
  form->SetHeight(500);
  form->SetWidth(600);
  form->SetCaption(ACaption);
  form->ResultLabel()->SetCaption(AResultText);
  form->WarningsLabel()->SetCaption(u"Chyby nastalé během operace:");
  String text;
  // Errors "a" and "b" become the lines "- a" and "- b", each closed by CRLF. The list is only
  // read, so the dialog can be shown again until the next Start.
  for (const String& error : FErrorMsgList) text += u"- " + error + u"\r\n";
  form->WarningsMemo()->SetText(text);
  ShowDialogModal(form.get(), AParentForm);
}
