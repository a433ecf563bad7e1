// What the data code shows a user in passing (question and message boxes, wait windows)
// goes through one replaceable service: a host without a screen, or a test, installs its own
// to answer or record them. While none is installed the controls' own boxes and the calling
// thread's wait-window manager serve.
#pragma once

#include "controls/iZOZMessageBox.h"

class TPmDialogService {
 public:
  virtual ~TPmDialogService() = default;
  virtual Integer ShowMessageBox(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                                 ZOZMessageBox::TMsgDlgButtons AButtons, Integer ADefault,
                                 ZOZMessageBox::TMsgDlgParams AParams, TCustomForm* AParentForm, bool AWithBeep,
                                 Integer AHelpContext) = 0;
  virtual void ShowMessageDialog(const String& ACaption, const String& AText, ZOZMessageBox::TMsgDlgType AType,
                                 TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext) = 0;
  // AMax negative: no progress.
  virtual void StartWaitWin(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) = 0;
  virtual void StopWaitWin(Integer ATimeOut) = 0;
  virtual void SetWaitWinText(const String& AText) = 0;
};

// Any thread. The installer keeps the service alive until it has put the previous one back
// (the returned value); nil restores the controls' own.
TPmDialogService* SetDialogService(TPmDialogService* AService);
TPmDialogService* GetDialogService();
