// The standard modal dialog: a client panel, a bottom bar with OK, Cancel and Help, the input
// checked before it closes with OK, help on F1.
#pragma once

#include <initializer_list>

#include "frames/fCustomModalDialog.h"

class TNCLPanel;
class TNCLButton;
class TCustomComboBox;

class TModalDialog : public TPmCustomModalDialog {
  PM_CLASS(TModalDialog, TPmCustomModalDialog)
 public:
  explicit TModalDialog(TComponent* AComponent = nullptr);

  virtual void CancelClosing(bool& AKeepOpen) {}
  virtual void OKClosing(bool& AKeepOpen) {}
  virtual bool Validate() { return true; }
  virtual void FillComboBox(TCustomComboBox* ACombo, std::initializer_list<String> AItems, Integer AItemIndex);

  Integer GetHelpContext() const { return fHelpContext; }
  void SetHelpContext(Integer AValue);
  void ActualizeButtonsPanel();
  void HideCancel();
  // Validate, with any exception taken as False.
  bool DoValidate();
  void ShowHelp();

  void btnOKClick(TObject* Sender);
  void btnHelpClick(TObject* Sender) { ShowHelp(); }
  void FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  TNCLPanel* pnClient;
  TNCLPanel* pnBottom;
  TNCLPanel* pnButtons;
  TNCLButton* btnOK;
  TNCLButton* btnCancel;
  TNCLButton* btnHelp;

 private:
  Integer fHelpContext = 0;
};
