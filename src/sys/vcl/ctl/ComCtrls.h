// Common controls over their native classes: the progress bar.
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"

enum TProgressBarOrientation { pbHorizontal, pbVertical };

// The range and position live in the window (and survive RecreateWnd); without a window in
// the object.
class TProgressBar : public TWinControl {
  PM_CLASS(TProgressBar, TWinControl)
 public:
  explicit TProgressBar(TComponent* owner = nullptr);
  Integer Min() const { return fMin; }
  void SetMin(Integer value) { SetParams(value, fMax); }
  Integer Max() const { return fMax; }
  void SetMax(Integer value) { SetParams(fMin, value); }
  // Raises EInvalidOperation when max < min.
  void SetParams(Integer min, Integer max);
  Integer Position();
  void SetPosition(Integer value);
  Integer Step() const { return fStep; }
  void SetStep(Integer value);
  TProgressBarOrientation Orientation() const { return fOrientation; }
  void SetOrientation(TProgressBarOrientation value);
  // Past Max the bar starts again from Min.
  void StepIt();
  void StepBy(Integer delta);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // Draws the flat face on the paint DC, then the native class has the message.
  void PaintWindow(HDC dc) override;

 private:
  Integer fMin = 0, fMax = 100, fPosition = 0, fStep = 10;
  TProgressBarOrientation fOrientation = pbHorizontal;
};

void InitializeComCtrls();
void FinalizeComCtrls();

#include "sys/vcl/ctl/ComCtrlsUpDown.h"
#include "sys/vcl/ctl/ComCtrlsTabs.h"
#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/ctl/ComCtrlsListView.h"
