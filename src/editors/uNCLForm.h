// The library's form: it may ask its style hook for a caption bar without icon and title.
#pragma once

#include "sys/vcl/ctl/Forms.h"

class TNCLForm : public TForm {
  PM_CLASS(TNCLForm, TForm)
 public:
  explicit TNCLForm(TComponent* owner = nullptr) : TForm(owner) {}
  bool SuppressIconAndTitle() const { return fSuppressIconAndTitle; }
  void SetSuppressIconAndTitle(bool value) { fSuppressIconAndTitle = value; }

 private:
  bool fSuppressIconAndTitle = false;
};

void InitializeNCLForm();
void FinalizeNCLForm();
