// The default look of the wait windows: a small tool window of its own with the text, the
// application's icon and, for an item with a maximum, a progress bar.
#pragma once

#include "controls/uNCLImage.h"
#include "controls/uNCLLabel.h"
#include "controls/uPmWaitWin.h"
#include "editors/uNCLProgressBar.h"
#include "sys/vcl/ctl/StdCtrls.h"

class TWaitWinForm;

struct IPmFormWaitWinBoard : IInterface {
  static constexpr TGUID IID = "{3280750E-93D2-4D0E-9369-D099A99E9F6C}"_guid;
  virtual void SetForm(TWaitWinForm* AForm) = 0;
};

class TPmFormWaitWinBoard : public TImplements<TPmWaitWinBoard, IPmFormWaitWinBoard> {
  PM_CLASS(TPmFormWaitWinBoard, TImplements<TPmWaitWinBoard, IPmFormWaitWinBoard>)
 public:
  void ShowItem(TPmWaitWinItem* AItem) override;
  // Not while the form is being shown.
  void HideItem() override;
  void SetForm(TWaitWinForm* AForm) override { fForm = AForm; }
  TWaitWinForm* Form() const { return fForm; }

 protected:
  void DoFinalize() override;
  void EnsureForm();
  TWaitWinForm* fForm = nullptr;
};

class TWaitWinForm : public TImplements<TForm, IPmWaitWinProcessMessages> {
  PM_CLASS(TWaitWinForm, TImplements<TForm, IPmWaitWinProcessMessages>)
 public:
  explicit TWaitWinForm(TComponent* AOwner = nullptr);
  // Dispatches the paint messages queued for the form's window; other messages stay queued.
  bool ProcessPaintMessages();
  void ProcessMessages() override { ProcessPaintMessages(); }

  TNCLLabel* lblText;
  TNCLProgressBar* barProgress;
  TNCLImage* img;

 protected:
  friend class TPmFormWaitWinBoard;
  void WndProc(TMessage& msg) override;
  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  IPtr<IPmWaitWinBoard> fBoard;
};

// The loader thread's default board, installed by the unit; nil outside the unit's life.
IPtr<IPmWaitWinBoard> FormWaitWinBoard();

void InitializeWaitWinForm();
void FinalizeWaitWinForm();
