// The library's bevel: every line in one colour, from the style while one is active, and
// optionally in the named bevel colours whatever the style.
#pragma once

#include "sys/vcl/ctl/ExtCtrls.h"

enum TPmBevelVisualStyle { bvsDefault, bvsVisibleInAllStyles };

class TNCLBevel : public TBevel {
  PM_CLASS(TNCLBevel, TBevel)
 public:
  explicit TNCLBevel(TComponent* owner = nullptr) : TBevel(owner) {}
  TPmBevelVisualStyle VisualStyle() const { return FVisualStyle; }
  // Shows at the next painting.
  void SetVisualStyle(TPmBevelVisualStyle value) { FVisualStyle = value; }
  // The one colour the bevel is drawn in.
  TColor LineColor() const;

 protected:
  void Paint() override;

 private:
  TPmBevelVisualStyle FVisualStyle = bvsDefault;
};

void InitializeNCLBevel();
void FinalizeNCLBevel();
