/*
 * Makes the viewer for an area and implements the plain base viewer. CreateForm builds a form of
 * the class that the area names, links it to the area and then runs the form's own set-up hook.
 * From then on the form serves as the owner of its panel: the panel is what gets docked, shown and
 * hidden, while UpdateData passes statistics on to the subclass.
 */
#include "profiler/rProfilerArea.h"

#include "controls/uNCLLabel.h"
#include "controls/uNCLPanel.h"

PM_CLASS_IMPL(TPmProfilerAreaFrame)
PM_CLASS_IMPL(TPmProfilerAreaForm)
PM_CLASS_IMPL(TPmNullProfilerArea)

TClass TPmProfilerAreaFrame::GetFormClass() { return TPmProfilerAreaForm::StaticClass(); }

TPmProfilerAreaForm* TPmProfilerAreaFrame::CreateForm(TComponent* AOwner) {
  TComponent* made = CreateComponent(GetFormClass(), AOwner);
  auto* form = dynamic_cast<TPmProfilerAreaForm*>(made);
  if (!form) {
    FreeObj(made);
    RaiseInvalidCast();
  }
  // The area is set before DoAfterCreate, so an override can already use fProfilerArea there.
  form->SetProfilerArea(AsIntf<IPmProfilerAreaFrame>(static_cast<TObject*>(this)));
  form->DoAfterCreate();
  return form;
}

TPmProfilerAreaForm::TPmProfilerAreaForm(TComponent* AOwner) : TForm(AOwner) {
  pnFrame = New<TNCLPanel>(this);
  pnFrame->SetName(u"pnFrame");
  pnFrame->SetCaption(u"");
  pnFrame->SetBevelOuter(bvNone);
  pnFrame->SetParent(this);
  pnFrame->SetAlign(alClient);
  lblDescription = New<TNCLLabel>(this);
  lblDescription->SetName(u"lblDescription");
  lblDescription->SetParent(pnFrame);
  lblDescription->SetLeft(12);
  lblDescription->SetTop(9);
  lblDescription->SetCaption(u"No detail avaliable.");
}

TWinControl* TPmProfilerAreaForm::GetDockTo() const { return pnFrame->Parent(); }

void TPmProfilerAreaForm::SetDockTo(TWinControl* AValue) {
  // The panel changes its parent but not its owner, so the form must outlive the docked panel.
  pnFrame->SetParent(AValue);
  DestroyHandle();
}

void TPmProfilerAreaForm::ActivateFrameForm() { pnFrame->Show(); }

void TPmProfilerAreaForm::DeactivateFrameForm() { pnFrame->Hide(); }

void TPmProfilerAreaForm::UpdateData(const IPtr<IPmMethodStatistics>& AMS) {
  PM_ASSERT(AMS != nullptr);
  DoUpdateData(AMS);
}
