// The system's usual message box: a form of its own with the icon of the kind, the wrapped
// text, a row of buttons, an optional details button and a copy-to-clipboard button, sized
// between fixed limits. Any thread may ask; the form lives on the main thread.
#pragma once

#include <functional>
#include <vector>

#include "controls/iNCLDialogs.h"
#include "controls/iPmParentForm.h"
#include "controls/iZOZMessageBox.h"
#include "controls/uPmWaitWin.h"
#include "sys/vcl/ctl/Forms.h"

class TNCLPanel;
class TNCLButton;
class TNCLImage;

class TGraphic;
class TScrollBox;
class TControlCanvas;
class TNCLSpeedButton;
class TNCLLabel;
class TCustomLabel;

enum TMsgDlgBtn : uint8_t {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose
};

// Platform messages of the box: a full redraw, and taking over the thread's wait-window board.
constexpr UINT WM_NCL_MSGBOXREDRAW = 0x4429;
constexpr UINT WM_NCL_MSGBOXWAITWIN = 0x442E;

class TNCLMessageBoxForm : public TImplements<TForm, IPmShowTopMostForm, IPmShowWithoutPopupForm> {
  PM_CLASS(TNCLMessageBoxForm, TImplements<TForm, IPmShowTopMostForm, IPmShowWithoutPopupForm>)
 public:
  using TMsgDlgType = ZOZMessageBox::TMsgDlgType;
  using TMsgDlgButtons = ZOZMessageBox::TMsgDlgButtons;
  using TMsgDlgParams = ZOZMessageBox::TMsgDlgParams;

  TNCLMessageBoxForm(const String& ACaption, const String& AText, const String& AAdvancedText, TMsgDlgType AType,
                     TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams, Integer AHelpContext);
  void BeforeDestruction() override;
  ~TNCLMessageBoxForm() override;

  // The icon of the kind: a stock icon, or under a custom style the image of
  // "MessageBoxTypeImages" on fuchsia. The caller owns it.
  static TGraphic* CreateIcon(TMsgDlgType AType);
  // The buttons of a set in display order (mbHelp appended with mdpHelp).
  static std::vector<TMsgDlgBtn> ButtonsOf(TMsgDlgButtons AButtons, TMsgDlgParams AParams);
  static String ButtonCaption(TMsgDlgBtn AButton);
  static TModalResult ButtonResult(TMsgDlgBtn AButton);

  virtual Integer GetBottomPanelHeight();
  virtual void CreateControls();
  virtual void CreateDetailsButton(Integer AIndex);
  // The box as text: caption, message and buttons between lines of dashes.
  virtual String GetCopyText();
  // Copies GetCopyText as UTF-16 text; a busy clipboard gets the error box, the form stays.
  void CopyToClipboard();

  bool CloseDisabled() const { return FDisableExitButton; }
  TNCLButton* HelpButton() const { return FButtonHelp; }
  TCustomLabel* MessageLabel() const;
  TNCLPanel* BottomPanel() const { return FBottomPanel; }
  TNCLPanel* ClientPanel() const { return FClientPanel; }

  // IPmShowTopMostForm, IPmShowWithoutPopupForm
  bool GetShowTopMostForm() override { return fTopMostForm; }
  void SetShowTopMostForm(bool AValue) override { fTopMostForm = AValue; }
  bool GetShowWithoutPopupForm() override { return fWithoutPopupForm; }
  void SetShowWithoutPopupForm(bool AValue) override { fWithoutPopupForm = AValue; }

  void WndProc(TMessage& msg) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  // After activation: the close item follows the buttons; a system-modal box stays on top.
  virtual void Activate();
  void Layout();

 private:
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void HelpClick(TObject* Sender);
  void DetailsClick(TObject* Sender);
  void CopyClick(TObject* Sender);
  Integer CaptionWidth();
  bool HasButton(TMsgDlgBtn AButton) const;

  bool fWithoutPopupForm = false;
  bool fTopMostForm = false;
  TNCLPanel* FBottomPanel = nullptr;
  TNCLPanel* FClientPanel = nullptr;
  TNCLPanel* FButtonsLeftPanel = nullptr;
  TNCLImage* FImage = nullptr;
  TNCLLabel* FLabel = nullptr;
  TNCLSpeedButton* FBtnCtrlC = nullptr;
  TNCLButton* FButtonHelp = nullptr;
  bool FDisableExitButton = false;
  std::vector<TMsgDlgBtn> FButtons;
  TGraphic* FIcon = nullptr;
  String FText;
  String FAdvancedText;
  TMsgDlgBtn FDefaultButton = mbYes;
  TMsgDlgParams FParams = 0;
  IPtr<IPmWaitWinBoard> fWaitWinBoard;
  IPtr<IPmWaitWinBoard> fOldWaitWinBoard;
  TScrollBox* fScrollBox = nullptr;
  TControlCanvas* fCanvas = nullptr;  // the form has no canvas of its own in the layer
};

class NCLMessageBox {
 public:
  NCLMessageBox() = delete;
  using TMsgDlgType = ZOZMessageBox::TMsgDlgType;
  using TMsgDlgButtons = ZOZMessageBox::TMsgDlgButtons;
  using TMsgDlgParams = ZOZMessageBox::TMsgDlgParams;

  // The form's modal result. AParentForm: a form, nil or a sentinel.
  static Integer Show(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                      Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, TCustomForm* AParentForm,
                      Integer AHelpContext = 0);
  // Shown through the holder's ShowModalOnMe; a nil holder is a nil parent form.
  static Integer Show(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                      Integer ADefault, TMsgDlgParams AParams, const IPtr<IPmParentForm>& AParentForm,
                      bool AWithBeep, Integer AHelpContext = 0);
  static Integer ShowFmt(const String& ACaption, const String& AText, TOpenArray AArgs, TMsgDlgType AType,
                         TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams, bool AWithBeep,
                         TCustomForm* AParentForm, Integer AHelpContext = 0);
  static void ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType, bool AWithBeep,
                          TCustomForm* AParentForm, Integer AHelpContext = 0);
  static void ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType,
                          const IPtr<IPmParentForm>& AParentForm, bool AWithBeep, Integer AHelpContext = 0);
  // The application title, information, no beep.
  static void ShowSimpleMessage(const String& AText, TCustomForm* AParentForm);
  static TGraphic* CreateIcon(TMsgDlgType AType) { return TNCLMessageBoxForm::CreateIcon(AType); }

 private:
  static Integer InternalShow(const String& ACaption, const String& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                              Integer ADefault, TMsgDlgParams AParams, bool AWithBeep, Integer AHelpContext,
                              const std::function<Integer(TCustomForm*)>& AShowModal);
};

// Either box's answer as the form's modal result: the system box answers "yes to all" of
// mdbYesYesAllCancel with IDNO's code, the form with mrYesToAll.
TModalResult MessageBoxAnswerToModalResult(Integer AAnswer, ZOZMessageBox::TMsgDlgButtons AButtons, bool AFromForm);

extern const Char* const rsMsgBoxDetails;
extern const Char* const rsMsgBoxAdditionalInfo;
extern const Char* const rsMsgBoxCopyHint;
extern const Char* const rsMsgBoxClipboardFailed;
