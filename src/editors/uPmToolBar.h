// The platform's tool bar: it keeps the names of the named image lists for its normal and
// disabled images; whoever prepares the form turns them into lists.
#pragma once

#include "editors/uNCLToolBar.h"

class TPmToolBar : public TNCLToolBar {
  PM_CLASS(TPmToolBar, TNCLToolBar)
 public:
  explicit TPmToolBar(TComponent* owner = nullptr) : TNCLToolBar(owner) {}
  const String& ImageListName() const { return fImageListName; }
  // At design time a name clears the directly assigned list: the two never stand together.
  void SetImageListName(const String& value);
  const String& DisableImageListName() const { return fDisableImageListName; }
  void SetDisableImageListName(const String& value);

 private:
  String fImageListName;
  String fDisableImageListName;
};

void InitializePmToolBar();
void FinalizePmToolBar();
