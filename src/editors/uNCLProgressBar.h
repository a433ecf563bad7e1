// The library's progress bar: 17 pixels high when created.
#pragma once

#include "sys/vcl/ctl/ComCtrls.h"

class TNCLCustProgressBar : public TProgressBar {
  PM_CLASS(TNCLCustProgressBar, TProgressBar)
 public:
  explicit TNCLCustProgressBar(TComponent* owner = nullptr);
};

class TNCLProgressBar : public TNCLCustProgressBar {
  PM_CLASS(TNCLProgressBar, TNCLCustProgressBar)
 public:
  using TNCLCustProgressBar::TNCLCustProgressBar;
};
