/*
 * Builds a modal message box at run time and runs it on the main thread. The static Show calls end
 * in InternalShow, which checks that a window may be shown, beeps, creates the form, hands it to a
 * caller-supplied modal call and frees it. The form's constructor settles buttons, icon and texts
 * first, then creates the controls, then measures them in Layout; asking for details changes the
 * label and runs Layout again. While the box is open it puts its own wait-window board in place of
 * the current one and gives the old one back on closing.
 */
#include "controls/uNCLMessageBox.h"

#include <algorithm>

#include "appservices/iAppContextGlobal.h"
#include "appservices/iInteractiveACe.h"
#include "controls/iPmImageListACe.h"
#include "controls/uNCLButton.h"
#include "controls/uNCLImage.h"
#include "controls/uNCLLabel.h"
#include "controls/uNCLPanel.h"
#include "controls/uNCLSpeedButton.h"
#include "controls/uPmImageListACe.h"
#include "sys/vcl/gfx/Canvas.h"
#include "runtime/iZOZStyle.h"
#include "runtime/iZOZSystem.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/gfx/Resources.h"
#include "sys/vcl/style/Themes.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLMessageBoxForm)

const Char* const rsMsgBoxDetails = u"Více";
const Char* const rsMsgBoxAdditionalInfo = u"Doplňující informace:";
const Char* const rsMsgBoxCopyHint = u"Zkopírovat do schránky Ctrl+C";
const Char* const rsMsgBoxClipboardFailed = u"Nepodařilo se uložit text do schránky.";

namespace {

struct TButtonInfo {
  const Char* Caption;
  TModalResult Result;
};
// Indexed directly by TMsgDlgBtn, so the rows must keep the order of that enum. The help row
// carries mrNone, which leaves the box open after a click.
const TButtonInfo cButtons[] = {
    {u"&Ano", mrYes},       {u"&Ne", mrNo},          {u"OK", mrOk},           {u"&Storno", mrCancel},
    {u"&Přerušit", mrAbort}, {u"&Opakovat", mrRetry}, {u"&Ignorovat", mrIgnore}, {u"&Vše", mrAll},
    {u"Ne &vše", mrNoToAll}, {u"Ano &vše", mrYesToAll}, {u"Nápověda", mrNone},  {u"&Zavřít", mrClose},
};

const Char* const cCrLf = u"\r\n";

// Takes off one line break at most: "a\r\n" becomes "a", while "a\n\n" becomes "a\n". The pair is
// tested first, otherwise a CR would be left behind.
String WithoutTrailingBreak(const String& AText) {
  if (AText.size() >= 2 && AText.compare(AText.size() - 2, 2, cCrLf) == 0) return AText.substr(0, AText.size() - 2);
  if (!AText.empty() && (AText.back() == u'\r' || AText.back() == u'\n')) return AText.substr(0, AText.size() - 1);
  return AText;
}

// The message label treats an ampersand as an accelerator mark. "A&B" is passed as "A&&B" and
// painted as "A&B".
String DoubledAmpersands(const String& AText) {
  String r;
  r.reserve(AText.size());
  for (Char c : AText) {
    r.push_back(c);
    if (c == u'&') r.push_back(u'&');
  }
  return r;
}

String WithoutAmpersands(const String& AText) {
  String r;
  for (Char c : AText)
    if (c != u'&') r.push_back(c);
  return r;
}

bool CustomStyleActive() {
  TCustomStyleServices* style = TStyleManager::ActiveStyle();
  return style && style->Enabled() && !style->IsSystemStyle();
}

// Layout sizes are written unscaled and go through here. Measured text and the icon's own size are
// in real pixels already and must not be scaled a second time.
Integer S(Integer AValue) { return CFxDPIScaling::ScaleValue(AValue); }

// The message label: a word wider than the label is cut where the line ends. The box is
// measured so that only a word wider than the screen meets that.
class TMessageLabel : public TNCLLabel {
 public:
  using TNCLLabel::TNCLLabel;

 protected:
  void DoDrawText(TRect& rect, UINT flags) override {
    TNCLLabel::DoDrawText(rect, (flags & DT_WORDBREAK) ? flags | DT_EDITCONTROL : flags);
  }
};

// Kinds without a case of their own, such as confirmation and information, share the default
// sound.
UINT BeepOf(ZOZMessageBox::TMsgDlgType AType) {
  switch (AType) {
    case ZOZMessageBox::mdError:
    case ZOZMessageBox::mdStop: return 0x10;
    case ZOZMessageBox::mdWarning:
    case ZOZMessageBox::mdExclamation: return 0x30;
    default: return 0x40;
  }
}

}  // namespace

std::vector<TMsgDlgBtn> TNCLMessageBoxForm::ButtonsOf(TMsgDlgButtons AButtons, TMsgDlgParams AParams) {
  std::vector<TMsgDlgBtn> r;
  switch (AButtons) {
    case ZOZMessageBox::mdbOk: r = {mbOK}; break;
    case ZOZMessageBox::mdbOkCancel: r = {mbOK, mbCancel}; break;
    case ZOZMessageBox::mdbRetryCancel: r = {mbRetry, mbCancel}; break;
    case ZOZMessageBox::mdbYesNo: r = {mbYes, mbNo}; break;
    case ZOZMessageBox::mdbYesNoCancel: r = {mbYes, mbNo, mbCancel}; break;
    case ZOZMessageBox::mdbAbortRetryIgnore: r = {mbAbort, mbRetry, mbIgnore}; break;
    case ZOZMessageBox::mdbYesYesAllCancel: r = {mbYes, mbYesToAll, mbCancel}; break;
    default: PM_ASSERT(false, u"Unknown message box button set"); break;
  }
  // Help goes last, so the 1-based default numbers of the other buttons stay the same with or
  // without it.
  if (AParams & ZOZMessageBox::Param(ZOZMessageBox::mdpHelp)) r.push_back(mbHelp);
  return r;
}

String TNCLMessageBoxForm::ButtonCaption(TMsgDlgBtn AButton) { return cButtons[AButton].Caption; }
TModalResult TNCLMessageBoxForm::ButtonResult(TMsgDlgBtn AButton) { return cButtons[AButton].Result; }

TGraphic* TNCLMessageBoxForm::CreateIcon(TMsgDlgType AType) {
  PM_ASSERT(AType <= ZOZMessageBox::mdStop, u"Unknown message box kind");
  if (!CustomStyleActive()) {
    // The order follows TMsgDlgType, since the kind is the index; the assertion above keeps it
    // within the six entries.
    static const Integer ids[] = {IDI_HAND, IDI_EXCLAMATION, IDI_QUESTION, IDI_ASTERISK, IDI_EXCLAMATION, IDI_HAND};
    TIcon* icon = New<TIcon>();
    {
      // Frees the icon if loading raises. Once it is loaded, Dismiss leaves it to the caller, who
      // owns the returned graphic.
      TScopeExit undo([&] { FreeObj(icon); });
      LoadStockIcon(ids[AType], icon);
      undo.Dismiss();
    }
    return icon;
  }
  TBitmap* bitmap = New<TBitmap>();
  bitmap->SetSize(32, 32);
  // The background is filled with the same colour that is later named as transparent, so what the
  // image list leaves unpainted does not show. If the list is missing or too short, the result is
  // a fully transparent 32 by 32 bitmap and the layout still holds.
  bitmap->Canvas()->Brush()->SetColor(static_cast<TColor>(0xFF00FF));
  bitmap->Canvas()->FillRect(Rect(0, 0, 32, 32));
  // The named lists are served by the style context.
  IPtr<IPmStyle> style = GetPmStyle();
  IPtr<IPmImageListACe> registry;
  if (style && style->QueryInterface(IPmImageListACe::IID, registry.out()) == S_OK && registry)
    if (TNCLImageList* list = registry->GetImageList(u"MessageBoxTypeImages"); list && list->Count() > AType)
      list->Draw(bitmap->Canvas(), 0, 0, AType);
  bitmap->SetTransparent(true);
  bitmap->SetTransparentMode(tmFixed);
  bitmap->SetTransparentColor(static_cast<TColor>(0xFF00FF));
  return bitmap;
}

TNCLMessageBoxForm::TNCLMessageBoxForm(const String& ACaption, const String& AText, const String& AAdvancedText,
                                       TMsgDlgType AType, TMsgDlgButtons AButtons, Integer ADefault,
                                       TMsgDlgParams AParams, Integer AHelpContext)
    : TImplements(Application()) {
  OnShow = TNotifyEvent(this, &TNCLMessageBoxForm::FormShow);
  OnClose = TCloseEvent(this, &TNCLMessageBoxForm::FormClose);
  fWaitWinBoard = IPtr<IPmWaitWinBoard>(New<TPmDialogWaitWinBoard>(this));
  Font()->Assign(Screen()->MessageFont());
  SetPosition(poScreenCenter);
  // Asking for Handle creates the window at this point, and its number keeps the names of boxes
  // open at the same time apart.
  SetName(u"MessageForm_" + IntToStr(static_cast<Int64>(static_cast<NativeInt>(Handle()))));
  fCanvas = New<TControlCanvas>();
  fCanvas->SetControl(this);
  fCanvas->Font()->Assign(Font());
  // Lets the form see keys before the focused button does; Escape, Ctrl+C and the Alt+F4 block in
  // KeyDown depend on it.
  SetKeyPreview(true);
  SetPopupMode(pmAuto);
  SetCaption(WithoutTrailingBreak(ACaption));
  SetHelpContext(AHelpContext);
  SetBorderStyle(bsDialog);
  FButtons = ButtonsOf(AButtons, AParams);
  FIcon = CreateIcon(AType);
  FText = WithoutTrailingBreak(AText);
  FAdvancedText = AAdvancedText;
  FParams = AParams;
  // ADefault counts from 1 in the order of the row: 2 in a Yes, No, Cancel box picks No. Zero or a
  // number past the end leaves the field at its initial value. This has to come before
  // CreateControls, which marks the default button.
  if (ADefault >= 1 && ADefault <= static_cast<Integer>(FButtons.size())) FDefaultButton = FButtons[ADefault - 1];
  CreateControls();
  Layout();
}

void TNCLMessageBoxForm::BeforeDestruction() {
  DisposeWaitWinBoard(fWaitWinBoard);
  inherited::BeforeDestruction();
}

TNCLMessageBoxForm::~TNCLMessageBoxForm() {
  // Icon and canvas have no owner component, so they are freed by hand. The controls are created
  // with the form as owner and go with it.
  FreeObj(FIcon);
  FreeObj(fCanvas);
}

bool TNCLMessageBoxForm::HasButton(TMsgDlgBtn AButton) const {
  return std::find(FButtons.begin(), FButtons.end(), AButton) != FButtons.end();
}

void TNCLMessageBoxForm::CreateControls() {
  FClientPanel = New<TNCLPanel>(this);
  FClientPanel->SetName(u"ClientPanel");
  FClientPanel->SetCaption(u"");
  FClientPanel->SetParent(this);
  FClientPanel->SetColor(static_cast<TColor>(0xFFFFFF));
  FClientPanel->SetPanelColor(TNCLCustPanel::pcWizardWhite);
  FClientPanel->SetBevelOuter(bvNone);
  FClientPanel->SetAlign(alClient);
  FClientPanel->SetTabOrder(0);

  FBottomPanel = New<TNCLPanel>(this);
  FBottomPanel->SetName(u"BottomPanel");
  FBottomPanel->SetCaption(u"");
  FBottomPanel->SetParent(this);
  FBottomPanel->SetAlign(alBottom);
  FBottomPanel->SetBevelOuter(bvNone);
  FBottomPanel->SetTabOrder(1);
  FButtonHelp = nullptr;

  for (size_t i = 0; i < FButtons.size(); ++i) {
    const TMsgDlgBtn b = FButtons[i];
    TNCLButton* button = New<TNCLButton>(this);
    button->SetParent(FBottomPanel);
    button->SetLeft(static_cast<Integer>(i) + 1);  // the order of the row
    button->SetTabOrder(static_cast<Integer>(i));
    button->SetName(Format(u"btn%d", {static_cast<Integer>(i)}));
    button->SetCaption(ButtonCaption(b));
    button->SetModalResult(ButtonResult(b));
    button->SetDefault(b == FDefaultButton);
    // The form is not shown yet, where the layer's setter refuses; it takes the focus on showing.
    if (b == FDefaultButton) fActiveControl = button;
    // Help has no result that closes the box, so it needs a click handler; the other buttons of
    // the set work through their modal result alone.
    if (b == mbHelp) {
      FButtonHelp = button;
      button->OnClick = TNotifyEvent(this, &TNCLMessageBoxForm::HelpClick);
    }
  }
  // Continues the row after the last button. With two buttons the index is 3, which gives tab
  // order 2 and the name btn3, clear of btn0 and btn1.
  CreateDetailsButton(static_cast<Integer>(FButtons.size()) + 1);

  FButtonsLeftPanel = New<TNCLPanel>(this);
  FButtonsLeftPanel->SetName(u"ButtonsLeftPanel");
  FButtonsLeftPanel->SetLeft(0);
  FButtonsLeftPanel->SetCaption(u"");
  FButtonsLeftPanel->SetParent(FBottomPanel);
  FButtonsLeftPanel->SetAlign(alLeft);
  FButtonsLeftPanel->SetBevelOuter(bvNone);
  // The copy button: a plain button stands in for the library's speed button.
  FBtnCtrlC = New<TNCLSpeedButton>(this);
  FBtnCtrlC->SetName(u"btnCopy");
  FBtnCtrlC->SetParent(FButtonsLeftPanel);
  FBtnCtrlC->SetCaption(u"");
  FBtnCtrlC->SetShowHint(true);
  FBtnCtrlC->SetHint(rsMsgBoxCopyHint);
  FBtnCtrlC->SetBounds(0, 0, 25, 25);
  FBtnCtrlC->OnClick = TNotifyEvent(this, &TNCLMessageBoxForm::CopyClick);
  FBottomPanel->SetBottomInModalDialog(true);

  FImage = New<TNCLImage>(this);
  FImage->SetBounds(0, 0, 0, 0);
  if (FIcon) {
    FImage->SetName(u"Image");
    FImage->SetParent(FClientPanel);
    const Integer h = FIcon->Height();
    // The icon is not scaled but centred in the space a scaled one would take. At 150 percent a
    // 32-pixel icon has 48 pixels of room and moves down by (48 - 32) / 2 = 8.
    FImage->SetBounds(S(25), S(25) + (S(h) - h) / 2, FIcon->Width(), h);
    FImage->Picture()->Assign(FIcon);
  }

  FLabel = New<TMessageLabel>(this);
  FLabel->SetName(u"Message");
  FLabel->SetParent(FClientPanel);
  FLabel->SetWordWrap(true);
  FLabel->SetCaption(DoubledAmpersands(FText));
}

void TNCLMessageBoxForm::CreateDetailsButton(Integer AIndex) {
  // Without additional text there is no details button, and DetailsClick can never run.
  if (FAdvancedText.empty()) return;
  TNCLButton* button = New<TNCLButton>(this);
  button->SetParent(FBottomPanel);
  button->SetLeft(AIndex);
  button->SetTabOrder(AIndex - 1);
  button->SetName(Format(u"btn%d", {AIndex}));
  button->SetCaption(rsMsgBoxDetails);
  button->SetModalResult(mrNone);
  button->SetDefault(false);
  button->OnClick = TNotifyEvent(this, &TNCLMessageBoxForm::DetailsClick);
}

void TNCLMessageBoxForm::DetailsClick(TObject* Sender) {
  // The button is hidden for good, so the details are added once. Layout must follow, because the
  // longer text may need a taller box or a scroll box.
  static_cast<TControl*>(Sender)->SetVisible(false);
  FLabel->SetCaption(DoubledAmpersands(FText + cCrLf + cCrLf + rsMsgBoxAdditionalInfo + cCrLf + FAdvancedText));
  Layout();
}

void TNCLMessageBoxForm::HelpClick(TObject*) { Application()->HelpContext(HelpContext()); }

TCustomLabel* TNCLMessageBoxForm::MessageLabel() const { return FLabel; }

void TNCLMessageBoxForm::CopyClick(TObject*) {
  MessageBeep(0);
  CopyToClipboard();
}

Integer TNCLMessageBoxForm::GetBottomPanelHeight() { return FBottomPanel->Height(); }

// Estimates the width the title bar needs. With the system look, a title of 200 pixels, a caption
// height of 23 and a border of 1 give 200 + 23 + 2 = 225, or 248 when system modal. It measures
// with fCanvas, which must hold the form's font at that moment.
Integer TNCLMessageBoxForm::CaptionWidth() {
  const bool systemModal = FParams & ZOZMessageBox::Param(ZOZMessageBox::mdpSystemModal);
  if (!CustomStyleActive()) {
    // The caption font is the layer's form font; its caption buttons are a caption high.
    const Integer button = GetSystemMetrics(SM_CYCAPTION);
    return fCanvas->TextWidth(Caption()) + button + 2 * GetSystemMetrics(SM_CXBORDER) + (systemModal ? button : 0);
  }
  const Integer b = 22;
  return fCanvas->TextWidth(Caption()) + b + (Width() - ClientWidth()) / 2 + (systemModal ? b : 0);
}

// Can be run again: it measures the label's present caption and places everything anew. The order
// matters, as the width is fixed before the bottom panel adjusts itself, and the panel's height is
// needed for the height of the box.
void TNCLMessageBoxForm::Layout() {
  const Integer imageWidth = FImage->Width();
  const Integer margins = S(25) + S(10) + S(40) + imageWidth;
  // Without scaling and with a 32-pixel icon the margins are 25 + 10 + 40 + 32 = 107, which leaves
  // 375 for the text and makes a full box 482 wide.
  const Integer textWidth = S(482) - margins;
  TRect textRect = Rect(0, 0, textWidth, 0);
  String caption = FLabel->Caption();
  // Measured in the label's font, as the label wraps it when it paints, through the canvas's
  // own call: a bare DrawText on its handle measures in whatever font the DC held last, and a
  // narrower measure leaves the last words below the label.
  fCanvas->Font()->Assign(FLabel->Font());
  fCanvas->TextRect(textRect, caption, TextFormat({tfCalcRect, tfWordBreak, tfExpandTabs}));
  // A word wider than the screen would put the buttons off it (and a box as wide as a long
  // word costs its whole width on every paint): such a text is cut inside its words at the
  // widest line the screen holds, as the label cuts it.
  const Integer widest = std::max(textWidth, SatSub(Screen()->Width(), Int64{margins} + (Width() - ClientWidth())));
  if (textRect.Width() > widest) {
    textRect = Rect(0, 0, widest, 0);
    fCanvas->TextRect(textRect, caption, TextFormat({tfCalcRect, tfWordBreak, tfExpandTabs, tfEditControl}));
  }
  // Back to the form's font, which CaptionWidth measures with a few lines further down.
  fCanvas->Font()->Assign(Font());

  Integer w = std::max(S(140), FBottomPanel->GetOptimalWidth());
  w = std::max(w, S(25) + imageWidth + S(10) + textRect.Width() + S(40));
  // The title can widen the box only up to the normal width; a longer one does not stretch it
  // further.
  w = std::max(w, std::min(S(482), CaptionWidth()));
  SetClientSize(w, ClientHeight());
  FBottomPanel->BottomInModalDialogAdjust();
  const Integer bottom = GetBottomPanelHeight();
  // The floor of 82 equals 25 + 32 + 25, room for one 32-pixel icon with its margins. The screen
  // height is the ceiling, and text that does not fit below it goes into the scroll box.
  SetClientSize(ClientWidth(), std::min(Screen()->Height(), std::max(S(82) + bottom, S(25) + textRect.Height() + S(25) + bottom)));

  // Keep the box inside the work area of the active form's monitor.
  TCustomForm* active = Screen()->ActiveForm();
  if (TMonitor* monitor = active && active != this ? active->Monitor() : nullptr) {
    const TRect wa = monitor->WorkareaRect();
    // Counted from the work area's edges, so a monitor away from the origin fits too.
    if (!(Top() >= wa.Top && Top() + Height() <= wa.Bottom && Left() >= wa.Left && Left() + Width() <= wa.Right)) {
      // With poScreenCenter still set, the form would be centred again on showing and the bounds
      // given next would be lost. For a work area from 1920 to 3840, a box 482 wide lands at 1920
      // + (1920 - 482) / 2 = 2639.
      SetPosition(poDesigned);
      const Integer fw = std::min(Width(), wa.Width()), fh = std::min(Height(), wa.Height());
      SetBounds(wa.Left + (wa.Width() - fw) / 2, wa.Top + (wa.Height() - fh) / 2, fw, fh);
    }
  }

  const Integer labelLeft = S(25) + imageWidth + S(10);
  // Short text is centred in the space above the buttons: 16 pixels in a space of 82 start at 33.
  // Taller text never starts above the top margin.
  const Integer labelTop = std::max(S(25), (ClientHeight() - bottom - textRect.Height()) / 2);
  if (fScrollBox) {  // a second pass: out of the old box first
    // A parent control destroys its children, so freeing the box with the label still inside would
    // take the label with it.
    FLabel->SetParent(FClientPanel);
    FreeObj(fScrollBox);
  }
  FLabel->SetBounds(labelLeft, labelTop, textRect.Width(), textRect.Height());
  if (textRect.Height() > FClientPanel->Height()) {
    fScrollBox = New<TScrollBox>(this);
    fScrollBox->SetName(u"ScrollBox");
    fScrollBox->SetParent(FClientPanel);
    fScrollBox->SetBorderStyle(bsNone);
    fScrollBox->HorzScrollBar()->SetVisible(false);
    fScrollBox->SetBounds(labelLeft, labelTop, FClientPanel->Width() - labelLeft, FClientPanel->Height() - labelTop);
    FLabel->SetParent(fScrollBox);
    // The position now counts from the scroll box, which already sits at the label's place. The
    // label keeps its full height, and that is what makes the box scroll.
    FLabel->SetBounds(0, 0, textRect.Width(), textRect.Height());
  }
}

void TNCLMessageBoxForm::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  if (fWithoutPopupForm) CFxShowWindows::CreateModalFormParamsWithoutPopupForm(this, params);
  else CFxShowWindows::CreateModalFormParams(this, params);
  // Comes after either variant has filled the parameters, so it works on their final state.
  if (fTopMostForm) CFxShowWindows::CreateModalFormTopMostForm(this, params);
}

void TNCLMessageBoxForm::Activate() {
  const bool systemModal = FParams & ZOZMessageBox::Param(ZOZMessageBox::mdpSystemModal);
  if (systemModal) {
    // Changing border style and icons can change the window's size, so the bounds are kept and put
    // back.
    const TRect b = BoundsRect();
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    SetBoundsRect(b);
  }
  // A box with neither OK nor Cancel, such as Yes and No, has no answer that plain closing could
  // stand for. The flag makes KeyDown swallow Alt+F4 and WndProc drop the close command.
  FDisableExitButton = !HasButton(mbOK) && !HasButton(mbCancel);
  if (systemModal) SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void TNCLMessageBoxForm::KeyDown(Word& key, TShiftState shift) {
  if (FDisableExitButton && key == VK_F4 && shift == ssAlt) {
    // Clearing the key stops its further handling; returning alone would leave it with the caller.
    key = 0;
    return;
  }
  inherited::KeyDown(key, shift);
  if (key == VK_ESCAPE && shift == 0) {
    // Cancel wins over OK when both are present. With neither, Escape does nothing and the user
    // has to pick a button.
    if (HasButton(mbCancel)) SetModalResult(mrCancel);
    else if (HasButton(mbOK)) SetModalResult(mrOk);
  } else if (key == u'C' && shift == ssCtrl) {
    FBtnCtrlC->Click();
  }
}

void TNCLMessageBoxForm::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the system command for itself, so they are masked off
      // before comparing.
      if ((msg.WParam & 0xFFF0) == SC_CLOSE && FDisableExitButton) return;
      break;
    case WM_NCL_MSGBOXREDRAW:
      RedrawWindow(Handle(), nullptr, 0, 0x495);
      return;
    case WM_NCL_MSGBOXWAITWIN:
      // The old board is saved before the box installs its own, as FormClose needs it to put
      // things back. Focus is set here too, since the form is visible by the time the posted
      // message arrives.
      fOldWaitWinBoard = GetWaitWinManager()->fBoard;
      SetWaitWinBoard(fWaitWinBoard);
      if (CanFocus()) SetFocus();
      return;
    default: break;
  }
  inherited::WndProc(msg);
  // Runs after the inherited handling, and on each activation, not just the first.
  if (msg.Msg == CM_ACTIVATE) Activate();
}

// Posted rather than called, so the boards are swapped only after the showing has finished and
// messages are being handled again.
void TNCLMessageBoxForm::FormShow(TObject*) { PostMessage(Handle(), WM_NCL_MSGBOXWAITWIN, 0, 0); }

void TNCLMessageBoxForm::FormClose(TObject*, TCloseAction&) {
  // If the box closes before the posted message was handled, no old board is saved and the current
  // one is not ours, so it is left alone. Otherwise the saved board returns, which may also be
  // none.
  if (fOldWaitWinBoard || GetWaitWinManager()->fBoard == fWaitWinBoard) SetWaitWinBoard(fOldWaitWinBoard);
  fOldWaitWinBoard = nullptr;
}

String TNCLMessageBoxForm::GetCopyText() {
  const String sep = String(27, u'-') + cCrLf;
  String buttons;
  for (TMsgDlgBtn b : FButtons) buttons += ButtonCaption(b) + u"   ";
  if (FButtonHelp) buttons += FButtonHelp->Caption() + u"   ";
  return sep + Caption() + cCrLf + sep + FLabel->Caption() + cCrLf + sep + WithoutAmpersands(buttons) + cCrLf + sep;
}

void TNCLMessageBoxForm::CopyToClipboard() {
  const String text = GetCopyText();
  // Another program may hold the clipboard open. The failure is then reported in a second box on
  // top of this one, and nothing is emptied or closed.
  if (!OpenClipboard(0)) {
    ZOZMessageBox::ShowMessage(Caption(), rsMsgBoxClipboardFailed, ZOZMessageBox::mdError, false, this);
    return;
  }
  // Closes the clipboard on every way out from here, also when writing raises; left open, it would
  // be blocked for other programs.
  TScopeExit atEnd([&] { CloseClipboard(); });
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, text);
}

// --- NCLMessageBox ---

Integer NCLMessageBox::InternalShow(const String& ACaption, const String& AText, TMsgDlgType AType,
                                    TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams, bool AWithBeep,
                                    Integer AHelpContext, const std::function<Integer(TCustomForm*)>& AShowModal) {
  PM_ASSERT(AType <= ZOZMessageBox::mdStop, u"Unknown message box kind");
  PM_ASSERT(AButtons <= ZOZMessageBox::mdbYesYesAllCancel, u"Unknown message box button set");
  // Asked before the beep and before any form exists, so if the check raises, the user neither
  // hears nor sees anything.
  AsIntf<IPmInteractiveACe>(GetGlobalApplicationContext())
      ->CheckCanShowWindow(Format(u"%0:s: %1:s\r\n%2:s", {ACaption, AText, String()}), nullptr);
  // Turning the beep off silences confirmations only; the other kinds sound regardless.
  if (AWithBeep || AType != ZOZMessageBox::mdConfirm) MessageBeep(BeepOf(AType));
  Integer result = mrNone;
  // Callers may be on another thread, but forms belong to the main one. The lambda holds the
  // arguments and the result by reference, so this depends on the call returning only after the
  // lambda has run. The form is freed inside it too, even when the modal call raises.
  ZOZThreadHelper::CallOnMainThread([&] {
    TNCLMessageBoxForm* form =
        New<TNCLMessageBoxForm>(ACaption, AText, String(), AType, AButtons, ADefault, AParams, AHelpContext);
    TScopeExit atEnd([&] { FreeObj(form); });
    result = AShowModal(form);
  });
  return result;
}

Integer NCLMessageBox::Show(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                            Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, TCustomForm* AParentForm,
                            Integer AHelpContext) {
  return InternalShow(ACaption, AText, AType, AButtons, ADefault, AParams, AWithBeep, AHelpContext,
                      [&](TCustomForm* form) { return NCLDialog::ShowModal(form, AParentForm); });
}

Integer NCLMessageBox::Show(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                            Integer ADefault, TMsgDlgParams AParams, const IPtr<IPmParentForm>& AParentForm,
                            bool AWithBeep, Integer AHelpContext) {
  return InternalShow(ACaption, AText, AType, AButtons, ADefault, AParams, AWithBeep, AHelpContext,
                      [&](TCustomForm* form) {
                        // A given parent interface runs the box itself; without one it is shown as
                        // an ordinary dialog with no parent form.
                        return AParentForm ? AParentForm->ShowModalOnMe(form) : NCLDialog::ShowModal(form, static_cast<TCustomForm*>(nullptr));
                      });
}

Integer NCLMessageBox::ShowFmt(const String& ACaption, const String& AText, TOpenArray AArgs, TMsgDlgType AType,
                               TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams, bool AWithBeep,
                               TCustomForm* AParentForm, Integer AHelpContext) {
  // AText is a format pattern here, so a literal percent sign has to be doubled. The other calls
  // take the text as it is.
  return Show(ACaption, Format(AText, AArgs), AType, AButtons, ADefault, AParams, AWithBeep, AParentForm, AHelpContext);
}

void NCLMessageBox::ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType, bool AWithBeep,
                                TCustomForm* AParentForm, Integer AHelpContext) {
  // A default of 0 lies outside the 1-based range, so the form picks no button by number.
  Show(ACaption, AText, AType, ZOZMessageBox::mdbOk, 0, 0, AWithBeep, AParentForm, AHelpContext);
}

void NCLMessageBox::ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType,
                                const IPtr<IPmParentForm>& AParentForm, bool AWithBeep, Integer AHelpContext) {
  Show(ACaption, AText, AType, ZOZMessageBox::mdbOk, 0, 0, AParentForm, AWithBeep, AHelpContext);
}

void NCLMessageBox::ShowSimpleMessage(const String& AText, TCustomForm* AParentForm) {
  ShowMessage(Application()->Title(), AText, ZOZMessageBox::mdInformation, false, AParentForm, 0);
}

TModalResult MessageBoxAnswerToModalResult(Integer AAnswer, ZOZMessageBox::TMsgDlgButtons AButtons, bool AFromForm) {
  // In the Yes, Yes to all, Cancel set a system answer of IDNO stands for the middle button and
  // becomes mrYesToAll. Answers that came from the form are modal results already and pass
  // unchanged, as do those of the other sets.
  if (!AFromForm && AButtons == ZOZMessageBox::mdbYesYesAllCancel && AAnswer == IDNO) return mrYesToAll;
  return AAnswer;
}
