// The area that makes a viewer form, and the base viewer: a panel that the profiler window
// docks into its method-detail panel, saying there is nothing more to show.
#pragma once

#include "profiler/iProfilerOutput.h"
#include "profiler/uProfilerArea.h"
#include "sys/vcl/ctl/Forms.h"

class TNCLPanel;
class TNCLLabel;

class TPmProfilerAreaFrame : public TImplements<TPmProfilerArea, IPmProfilerAreaFrame> {
  PM_CLASS(TPmProfilerAreaFrame, TImplements<TPmProfilerArea, IPmProfilerAreaFrame>)
 public:
  using inherited::inherited;

  // A new viewer of GetFormClass owned by AOwner; a class that is no viewer form is an
  // invalid cast.
  TPmProfilerAreaForm* CreateForm(TComponent* AOwner) override;

 protected:
  virtual TClass GetFormClass();
};

// The area of a code that no area class serves: everything as the base does,
// with the base viewer.
class TPmNullProfilerArea : public TPmProfilerAreaFrame {
  PM_CLASS(TPmNullProfilerArea, TPmProfilerAreaFrame)
 public:
  using TPmProfilerAreaFrame::TPmProfilerAreaFrame;
};

class TPmProfilerAreaForm : public TForm {
  PM_CLASS(TPmProfilerAreaForm, TForm)
 public:
  explicit TPmProfilerAreaForm(TComponent* AOwner = nullptr);

  void SetProfilerArea(const IPtr<IPmProfilerAreaFrame>& AValue) { fProfilerArea = AValue; }
  TWinControl* GetDockTo() const;
  // Moves the panel into AValue; the form's own window goes, the form is never shown.
  void SetDockTo(TWinControl* AValue);
  void ActivateFrameForm();
  void DeactivateFrameForm();
  // Statistics are required.
  void UpdateData(const IPtr<IPmMethodStatistics>& AMS);

  virtual void DoAfterCreate() {}
  // The control that the window's detail label focuses; none here.
  virtual TWinControl* GetFocusControl() { return nullptr; }

  TNCLPanel* pnFrame = nullptr;
  TNCLLabel* lblDescription = nullptr;

 protected:
  virtual void DoUpdateData(const IPtr<IPmMethodStatistics>& AMS) {}
  IPtr<IPmProfilerAreaFrame> fProfilerArea;
};

// A viewer that adds nothing to the base one.
#define PM_PROFILER_AREA_FORM(Cls)                                          \
  class Cls : public TPmProfilerAreaForm {                                  \
    PM_CLASS(Cls, TPmProfilerAreaForm)                                      \
   public:                                                                  \
    explicit Cls(TComponent* AOwner = nullptr) : TPmProfilerAreaForm(AOwner) {} \
  };
