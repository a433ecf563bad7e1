// The platform's radio group: paints its own frame, which may start at the top edge when the
// group has no caption.
#pragma once

#include "editors/uNCLRadioGroup.h"

class TPmRadioGroup : public TNCLRadioGroup {
  PM_CLASS(TPmRadioGroup, TNCLRadioGroup)
 public:
  explicit TPmRadioGroup(TComponent* owner = nullptr) : TNCLRadioGroup(owner) {}
  bool DrawFrameFromTop() const { return fDrawFrameFromTop; }
  void SetDrawFrameFromTop(bool value);
  // The frame of the themed (style services on) or the classic drawing.
  TRect FrameRect(bool themed);

 protected:
  void Paint() override;

 private:
  bool fDrawFrameFromTop = false;
};

class TPmRadioGrouptStyleHook : public TNCLRadioGrouptStyleHook {
  PM_CLASS(TPmRadioGrouptStyleHook, TNCLRadioGrouptStyleHook)
 public:
  bool IsFrameFromTop() override;
};

void InitializePmRadioGroup();
void FinalizePmRadioGroup();
