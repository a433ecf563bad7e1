// The platform's list box: a multi-selection outlives a re-created window.
#pragma once

#include "editors/uNCLListBox.h"
#include "runtime/iGenericsCollections.h"

class TPmListBox : public TNCLListBox {
  PM_CLASS(TPmListBox, TNCLListBox)
 public:
  explicit TPmListBox(TComponent* owner = nullptr) : TNCLListBox(owner) {}

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  IPtr<IPmList<Integer>> fRestoreSelectedList;
};

void InitializePmListBox();
void FinalizePmListBox();
