// The dialog of the threads to record: one thread id in decimal on each memo line.
#pragma once

#include "sys/vcl/ctl/Forms.h"

class TPmMemo;
class TNCLButton;

class TfrmThreadsEditor : public TForm {
  PM_CLASS(TfrmThreadsEditor, TForm)
 public:
  explicit TfrmThreadsEditor(TComponent* AOwner = nullptr);
  void FormShow(TObject* Sender);

  TPmMemo* memThreads = nullptr;
  TNCLButton* btnOK = nullptr;
  TNCLButton* btnCancel = nullptr;
};
