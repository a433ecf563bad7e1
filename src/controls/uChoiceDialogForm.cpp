/*
 * Builds a modal dialog of radio buttons in code, with a hint text that follows the selection, and
 * returns the position of the accepted choice. The constructor lays the controls out at a base
 * size; ShowChoiceDialog then fills them, fits the form to its contents and runs it. Empty choices
 * are left out, so an index in the radio group can differ from the caller's position, and a table
 * built while filling translates it back. Hints must be loaded before the first SetHintIndex, and
 * the sizing steps build on each other's results, so their order matters.
 */
#include "controls/uChoiceDialogForm.h"

#include <cmath>

#include "controls/iNCLDialogs.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uNCLPanel.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Canvas.h"

PM_CLASS_IMPL(TChoiceDialogForm)

namespace {

// The form owns the panel and frees it. The caption is cleared after naming because setting a name
// can also set the caption. Once aligned, alBottom keeps only the given height and alRight only
// the width.
TNCLPanel* NewPanel(TChoiceDialogForm* AForm, TWinControl* AParent, const String& AName, TAlign AAlign, Integer AWidth,
                    Integer AHeight) {
  TNCLPanel* p = New<TNCLPanel>(AForm);
  p->SetName(AName);
  p->SetCaption(u"");
  p->SetBevelOuter(bvNone);
  p->SetParent(AParent);
  p->SetBounds(0, 0, AWidth, AHeight);
  p->SetAlign(AAlign);
  return p;
}

TNCLButton* NewButton(TChoiceDialogForm* AForm, TWinControl* AParent, const String& AName, const String& ACaption,
                      Integer ALeft) {
  TNCLButton* b = New<TNCLButton>(AForm);
  b->SetName(AName);
  b->SetParent(AParent);
  b->SetCaption(ACaption);
  b->SetBounds(ALeft, 4, 75, 25);
  return b;
}

}  // namespace

TChoiceDialogForm::TChoiceDialogForm(TComponent* AOwner) : TForm(AOwner) {
  SetName(u"ChoiceDialogForm");
  SetBorderStyle(bsDialog);
  SetPosition(poDesigned);
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetHeight(-11);
  // The base heights add up: 77 for pnAllBottom and 62 for pnClient make 139, and the 77 splits
  // into 33 for the button row and 44 for the hint.
  SetClientSize(295, 139);

  pnAllBottom = NewPanel(this, this, u"pnAllBottom", alBottom, 295, 77);
  pnClient = NewPanel(this, this, u"pnClient", alClient, 295, 62);
  pnClient->SetBorderWidth(5);
  rgChoices = New<TRadioGroup>(this);
  rgChoices->SetName(u"rgChoices");
  rgChoices->SetParent(pnClient);
  rgChoices->SetAlign(alClient);
  rgChoices->OnClick = TNotifyEvent(this, &TChoiceDialogForm::rgChoicesClick);

  pnBottom = NewPanel(this, pnAllBottom, u"pnBottom", alBottom, 295, 33);
  pnButtons = NewPanel(this, pnBottom, u"pnButtons", alRight, 168, 33);
  btnOK = NewButton(this, pnButtons, u"btnOK", u"OK", 8);
  btnOK->SetDefault(true);
  // OK has a handler instead of a modal result so that it can refuse to close without a selection;
  // Storno closes directly through its mrCancel.
  btnOK->OnClick = TNotifyEvent(this, &TChoiceDialogForm::btnOKClick);
  btnCancel = NewButton(this, pnButtons, u"btnCancel", u"Storno", 88);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  pnHelp = NewPanel(this, pnBottom, u"pnHelp", alRight, 81, 33);
  btnHelp = NewButton(this, pnHelp, u"btnHelp", u"Nápověda", 0);
  btnHelp->OnClick = TNotifyEvent(this, &TChoiceDialogForm::btnHelpClick);
  pnBottom->SetBottomInModalDialog(true);

  pnInfo = NewPanel(this, pnAllBottom, u"pnInfo", alClient, 295, 44);
  pnInfo->SetBorderWidth(2);
  lblInfo = New<TLabel>(this);
  lblInfo->SetName(u"lblInfo");
  lblInfo->SetParent(pnInfo);
  lblInfo->SetAutoSize(false);
  lblInfo->SetWordWrap(true);
  lblInfo->SetCaption(u"");
  lblInfo->SetBounds(8, 2, 277, 40);

  fHints = New<TStringList>();
}

TChoiceDialogForm::~TChoiceDialogForm() { FreeObj(fHints); }

void TChoiceDialogForm::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  CFxShowWindows::CreateModalFormParams(this, params);
}

// AIndex is the radio group's index and is clamped to the hint lines: with three hints, -1 shows
// the first and 5 the last. An empty line leaves the previous hint standing.
void TChoiceDialogForm::SetHintIndex(Integer AIndex) {
  if (fHints->Count() == 0) return;
  String hint;
  if (AIndex < 0) hint = fHints->Strings(0);
  else if (AIndex < fHints->Count()) hint = fHints->Strings(AIndex);
  else hint = fHints->Strings(fHints->Count() - 1);
  if (!hint.empty()) lblInfo->SetCaption(hint);
}

void TChoiceDialogForm::btnOKClick(TObject*) {
  if (rgChoices->ItemIndex() >= 0) SetModalResult(mrOk);
}

void TChoiceDialogForm::btnHelpClick(TObject*) { Application()->HelpContext(fHelpContext); }

void TChoiceDialogForm::rgChoicesClick(TObject*) { SetHintIndex(rgChoices->ItemIndex()); }

// Goes through the OK button, so a double click passes the same selection check.
void TChoiceDialogForm::ChoiceDblClick(TObject*) { btnOK->Click(); }

Integer ShowChoiceDialog(TCustomForm* AParentForm, const String& ACaption, const std::vector<String>& AChoices,
                         Integer AIndex, Integer AHelpContext, const String& AHints) {
  TOwned<TChoiceDialogForm> form{New<TChoiceDialogForm>(nullptr)};
  std::vector<Integer> positions;
  if (!AHints.empty()) {
    form->fHints->SetText(AHints);
  } else {
    // Form and bottom panel shrink by the same amount, 77 - 44 = 33 for the panel, so the radio
    // group keeps its height.
    const Integer h = form->pnInfo->Height();
    form->pnInfo->SetVisible(false);
    form->pnAllBottom->SetHeight(form->pnAllBottom->Height() - h);
    form->SetHeight(form->Height() - h);
  }
  form->SetCaption(ACaption);
  TControlCanvas canvas;
  canvas.SetControl(form.get());
  canvas.Font()->Assign(form->Font());
  Integer width = canvas.TextWidth(ACaption) + 50;

  // Empty texts are not offered; the preselected index follows the caller's positions.
  Integer index = AIndex;
  TCanvas* groupCanvas = form->rgChoices->Canvas();
  for (size_t i = 0; i < AChoices.size(); ++i) {
    const Integer pos = static_cast<Integer>(i);
    // With "A", "", "C" and AIndex 2, the gap lowers index to 1 and positions becomes {0, 2}, so
    // "C" is preselected and returned as 2. If the preselected text itself is empty, index becomes
    // -1 and the first offered choice is taken below.
    if (AChoices[i].empty()) {
      if (pos == AIndex) index = -1;
      else if (pos < AIndex && index > 0) --index;
      continue;
    }
    form->rgChoices->Items()->Add(AChoices[i]);
    positions.push_back(pos);
    width = std::max(width, groupCanvas->TextWidth(AChoices[i]));
  }
  // The group creates its buttons from the items, so the handlers can only be attached once all
  // the choices are added.
  for (Integer i = 0; i < form->rgChoices->ButtonCount(); ++i)
    form->rgChoices->Buttons(i)->SetOnDblClick(TNotifyEvent(form.get(), &TChoiceDialogForm::ChoiceDblClick));
  if (index < 0) index = 0;
  form->rgChoices->SetItemIndex(index);
  form->SetHintIndex(index);

  form->fHelpContext = AHelpContext;
  // A context below 1 means no help. The width is cut before the fitting below, which then
  // measures the group at its final starting width.
  if (AHelpContext < 1) {
    form->SetWidth(form->Width() - form->pnHelp->Width());
    form->pnHelp->SetVisible(false);
  }
  width += 60;
  // The group fills the client area, so widening the form by the shortfall widens the group
  // equally: 285 wide with 320 needed adds 35.
  if (form->rgChoices->Width() < width) form->SetWidth(form->Width() + width - form->rgChoices->Width());
  const Integer count = static_cast<Integer>(positions.size());
  // The base height already holds one choice. Each further one adds 1.8 text heights: at 13 pixels
  // that rounds to 23, so three choices add 46.
  if (count > 1)
    form->SetHeight(form->Height() + (count - 1) * static_cast<Integer>(std::lround(1.8 * groupCanvas->TextHeight(u"Wy"))));

  // Centred in the work area of the monitor nearest the parent (or the dialog).
  const TPoint ref = AParentForm && !IsParentFormSentinel(AParentForm) ? TPoint{AParentForm->Left(), AParentForm->Top()}
                                                                       : TPoint{form->Left(), form->Top()};
  // The whole screen serves as the area when no monitor is found.
  TRect wa = Rect(0, 0, Screen()->Width(), Screen()->Height());
  if (TMonitor* monitor = Screen()->MonitorFromPoint(ref)) wa = monitor->WorkareaRect();
  auto place = [&] {
    form->SetTop(wa.Top + (wa.Height() - form->Height()) / 2);
    form->SetLeft(wa.Left + (wa.Width() - form->Width()) / 2);
  };
  place();

  if (form->pnInfo->Visible() && form->fHints->Count() > 0) {
    // Room is made for the hint with the most characters, so changing the selection need not
    // resize the dialog.
    String longest;
    for (Integer i = 0; i < form->fHints->Count(); ++i)
      if (form->fHints->Strings(i).size() > longest.size()) longest = form->fHints->Strings(i);
    TLabel* label = form->lblInfo;
    const String shown = label->Caption();
    label->SetVisible(false);
    label->SetCaption(u"");
    // The width must be set before auto-sizing, since the wrapped text's height depends on it.
    // Auto-size goes off again before the shown caption returns, or the label would shrink to that
    // text; the width is set anew because auto-sizing may have narrowed it.
    label->SetWidth(form->pnInfo->ClientWidth() - 10);
    label->SetCaption(longest);
    label->SetAutoSize(true);
    const Integer h = label->Height() + 5;
    label->SetAutoSize(false);
    label->SetCaption(shown);
    label->SetWidth(form->pnInfo->ClientWidth() - 10);
    label->SetVisible(true);
    // pnInfo's old height must be read before the panel is resized. With h = 65 and 44 before, the
    // form grows by 21 and the panel becomes 65 + 33 = 98, also 21 more, which leaves the radio
    // group's height unchanged.
    form->SetHeight(form->Height() + h - form->pnInfo->Height());
    form->pnAllBottom->SetHeight(h + form->pnBottom->Height());
    label->SetHeight(h);
  }
  // A dialog too tall for the work area is cut to its height and placed again, which puts its top
  // at the area's top edge.
  if (form->Height() > wa.Height()) {
    form->SetHeight(wa.Height());
    place();
  }

  if (ShowDialogModal(form.get(), AParentForm) != mrOk) return -1;
  const Integer chosen = form->rgChoices->ItemIndex();
  // Translates the group's index into the caller's position; -1 stands for no valid choice, as it
  // does for a cancelled dialog.
  return chosen >= 0 && chosen < count ? positions[static_cast<size_t>(chosen)] : -1;
}
