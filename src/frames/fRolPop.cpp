/*
 * Runs a small tool window around a site and keeps a small width and height for it. The form
 * creates its own container type, so the base form's load and save of stored properties end in the
 * overrides here.
 */
#include "frames/fRolPop.h"

#include "persistence/uParams.h"
#include "runtime/uMixFunc.h"

PM_CLASS_IMPL(TPmRollPopupContainer)
PM_CLASS_IMPL(TRollPopupForm)

void TPmRollPopupContainer::PinComponent(Integer AType, TComponent* AComponent) {
  // The popup shows the site's list alone: no menu, panels or status bar of the site.
  if (AType == 4) Panel()->SetControl(As<TControl>(AComponent));
}

void TPmRollPopupContainer::GetDefaultSmallSize(Integer& AWidth, Integer& AHeight) {
  AsIntf<IPmRollSite>(Site())->GetDefaultSmallSize(AWidth, AHeight);
}

TRollPopupForm::TRollPopupForm(TComponent* AOwner) : TImplements<TRollForm, IPmModalDialogLook, INCLRollPopupForm>(AOwner) {
  SetBorderStyle(bsSizeToolWin);
  SetCaption(u"RollPopupForm");
  SetClientSize(ClientWidth(), 294);
  OnCreate = TNotifyEvent(this, &TRollPopupForm::PopupFormCreate);
}

void TRollPopupForm::PopupFormCreate(TObject* Sender) {
  // OnCreate holds one handler and the constructor pointed it here, so the inherited step has to
  // be called by hand.
  FormCreate(Sender);
  uMixFunc::SetRollFormConstraints(Constraints(), 1);
}

void TRollPopupForm::LoadingProperties(TPmParameters* AParams) {
  Integer width = 0, height = 0;
  // The site supplies the fallback for a size the store lacks, so the container must already be
  // linked.
  Container()->GetDefaultSmallSize(width, height);
  fWidth = AParams->ParamAsInteger(u"SmallWidth", width);
  fHeight = AParams->ParamAsInteger(u"SmallHeight", height);
}

void TRollPopupForm::SavingProperties(TPmParameters* AParams) {
  AParams->GetOrCreateParam(dtInteger, u"SmallWidth")->SetAsInteger(fWidth);
  AParams->GetOrCreateParam(dtInteger, u"SmallHeight")->SetAsInteger(fHeight);
}

// Container() casts without a check and relies on this type.
IPtr<IPmSiteContainer> TRollPopupForm::NewContainer() {
  return IPtr<IPmSiteContainer>(static_cast<IPmSiteContainer*>(New<TPmRollPopupContainer>(this)));
}
