// The publishing edit and the platform's edit, both buttoned edits whose button stays hidden
// unless it is made visible.
#pragma once

#include "editors/uNCLButtonedEdit.h"

class TNCLEdit : public TNCLCustButtonedEdit {
  PM_CLASS(TNCLEdit, TNCLCustButtonedEdit)
 public:
  explicit TNCLEdit(TComponent* owner = nullptr) : TNCLCustButtonedEdit(owner) {}
};

// Asks the data set (IPmValidationCharObject) about each typed character as well.
class TPmEdit : public TNCLEdit {
  PM_CLASS(TPmEdit, TNCLEdit)
 public:
  explicit TPmEdit(TComponent* owner = nullptr) : TNCLEdit(owner) {}

 protected:
  bool IsValidInputChar(Char Key) override;
};

// The platform's character rule: a bound edit asks its data set (IPmValidationCharObject) too.
bool DataSetAcceptsChar(TNCLCustEdit* AEdit, Char AKey);

void InitializePmEdit();
void FinalizePmEdit();
