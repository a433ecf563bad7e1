// The platform's directory edit: the data set is asked about typed characters as well.
#pragma once

#include "editors/uNCLFileNameEdit.h"

class TPmDirectoryEdit : public TNCLDirectoryEdit {
  PM_CLASS(TPmDirectoryEdit, TNCLDirectoryEdit)
 public:
  explicit TPmDirectoryEdit(TComponent* owner = nullptr) : TNCLDirectoryEdit(owner) {}

 protected:
  bool IsValidInputChar(Char Key) override;
};

void InitializePmDirectoryEdit();
void FinalizePmDirectoryEdit();
