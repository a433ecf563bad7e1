/*
 * Builds the dialog's controls in code and runs its closing in two stages. btnOKClick first moves
 * the focus, then sets mrOk. FormCloseQuery then calls Validate, and FormClose calls OKClosing or
 * CancelClosing, either of which can still keep the dialog open. Descendants plug in through these
 * three virtual methods. The Help button and F1 both depend on fHelpContext, and a negative value
 * turns them off.
 */
#include "frames/fModalDialog.h"

#include "controls/uNCLButton.h"
#include "controls/uNCLPanel.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/win/Messages.h"

PM_CLASS_IMPL(TModalDialog)

namespace {
constexpr NativeInt HELP_CONTEXT = 1;

TNCLPanel* NewPanel(TComponent* AOwner, TWinControl* AParent, const String& AName, TAlign AAlign) {
  auto* panel = New<TNCLPanel>(AOwner);
  panel->SetName(AName);
  panel->SetParent(AParent);
  panel->SetAlign(AAlign);
  panel->SetCaption(u" ");
  return panel;
}

TNCLButton* NewButton(TComponent* AOwner, TWinControl* AParent, const String& AName, Integer ALeft,
                      const String& ACaption) {
  auto* button = New<TNCLButton>(AOwner);
  button->SetName(AName);
  button->SetParent(AParent);
  button->SetBounds(ALeft, 5, 75, 23);
  button->SetCaption(ACaption);
  return button;
}
}  // namespace

TModalDialog::TModalDialog(TComponent* AComponent) : inherited(AComponent) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  SetCaption(u"ModalDialog");
  SetClientSize(320, 308);
  // Lets the form see keys before the focused control does; without it FormKeyUp would miss F1
  // while an edit has the focus.
  SetKeyPreview(true);
  OnClose = TCloseEvent(this, &TModalDialog::FormClose);
  OnKeyUp = TKeyEvent(this, &TModalDialog::FormKeyUp);
  // FormCloseQuery is not virtual, so the event is bound to this class's version, which calls the
  // inherited one itself.
  OnCloseQuery = TCloseQueryEvent(this, &TModalDialog::FormCloseQuery);
  pnClient = NewPanel(this, this, u"pnClient", alClient);
  pnClient->SetBorderWidth(5);
  pnBottom = NewPanel(this, this, u"pnBottom", alBottom);
  pnBottom->SetHeight(33);
  pnBottom->SetBottomInModalDialog(true);
  pnButtons = NewPanel(this, pnBottom, u"pnButtons", alRight);
  pnButtons->SetWidth(243);
  btnOK = NewButton(this, pnButtons, u"btnOK", 0, u"&OK");
  btnOK->SetDefault(true);
  btnOK->OnClick = TNotifyEvent(this, &TModalDialog::btnOKClick);
  btnCancel = NewButton(this, pnButtons, u"btnCancel", 81, u"Storno");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  // Buttons are 75 wide and start every 81, leaving gaps of 6; the last one ends at 237 in the
  // panel's 243.
  btnHelp = NewButton(this, pnButtons, u"btnHelp", 162, u"Nápověda");
  btnHelp->OnClick = TNotifyEvent(this, &TModalDialog::btnHelpClick);
  fHelpContext = 0;
  // Differs from the 0 set just before, so the setter does not return early: it hides btnHelp and
  // adjusts the bar. Both must exist by now.
  SetHelpContext(-1);
}

void TModalDialog::SetHelpContext(Integer AValue) {
  if (AValue == fHelpContext) return;
  fHelpContext = AValue;
  btnHelp->SetVisible(AValue >= 0);
  ActualizeButtonsPanel();
}

void TModalDialog::ActualizeButtonsPanel() { pnBottom->BottomInModalDialogAdjust(); }

void TModalDialog::HideCancel() {
  btnCancel->SetVisible(false);
  ActualizeButtonsPanel();
}

bool TModalDialog::DoValidate() {
  try {
    return Validate();
  } catch (...) {
    return false;
  }
}

void TModalDialog::ShowHelp() {
  if (fHelpContext >= 0) Application()->HelpCommand(HELP_CONTEXT, fHelpContext);
}

void TModalDialog::FormKeyUp(TObject*, Word& Key, TShiftState Shift) {
  // F1 with Shift, Ctrl or Alt is left alone.
  if (Key != VK_F1 || Shift != 0) return;
  ShowHelp();
  Key = 0;
}

void TModalDialog::btnOKClick(TObject*) {
  // Enter can fire the default button without moving the focus, so the edited control would not
  // run its exit.
  SetActiveControl(btnOK);
  // A control that keeps the focus (its exit refused) keeps the dialog open.
  if (ActiveControl() == btnOK) SetModalResult(mrOk);
}

void TModalDialog::FormCloseQuery(TObject* Sender, bool& CanClose) {
  inherited::FormCloseQuery(Sender, CanClose);
  CanClose = true;
  // Only mrOk is validated; cancelling closes even with bad input.
  if (ModalResult() == mrOk && !Validate()) CanClose = false;
}

void TModalDialog::FormClose(TObject*, TCloseAction& Action) {
  bool keepOpen = false;
  if (ModalResult() == mrOk)
    OKClosing(keepOpen);
  else
    CancelClosing(keepOpen);
  if (keepOpen) Action = caNone;
}

void TModalDialog::FillComboBox(TCustomComboBox* ACombo, std::initializer_list<String> AItems, Integer AItemIndex) {
  if (!ACombo) return;
  ACombo->Items()->Clear();
  for (const String& item : AItems) ACombo->Items()->Add(item);
  // Comes after the items are in, since the index refers to the new list.
  ACombo->SetItemIndex(AItemIndex);
}
