/*
 * Holds one site at a time and drives it through linking, showing, focusing and closing. SetSite
 * is the centre: it unlinks the old site before linking the new one, and rolls back when linking
 * raises. Linking pins the site's components, and visibility then switches those pins on and off.
 * Focus implies visibility, so focusing shows first and hiding drops the focus first.
 */
#include "frames/uSiteContainer.h"

#include "appservices/uPmLog.h"
#include "appservices/uPmLogKinds.h"
#include "businessobjects/uHierarchicalComponents.h"
#include "controls/iApp.h"
#include "controls/iNCLDialogs.h"
#include "editors/uCtlFunc.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmCustomSiteContainer)

const Char* const rsSiteContainerEmpty = u"Prázdný";

TPmCustomSiteContainer::TPmCustomSiteContainer() : fActiveControl(New<TPmComponentHolder>(nullptr)) {}

void TPmCustomSiteContainer::BeforeDestruction() {
  // Detaching and clearing are guarded separately, so the pins are still cleared when the site
  // fails to leave.
  try {
    SetSite(nullptr);
  } catch (...) {
  }
  try {
    ClearPins();
  } catch (...) {
  }
  FreeObj(fPins);
  fPins = nullptr;
  FreeObj(fActiveControl);
  fActiveControl = nullptr;
  inherited::BeforeDestruction();
}

String TPmCustomSiteContainer::Caption() { return fSite ? fSite->GetCaption() : String(rsSiteContainerEmpty); }

TPmContainerPinList* TPmCustomSiteContainer::GetPins() {
  // Without AutoDelete, the Reset in UnlinkSite puts the parts back but keeps the pins for the
  // next site.
  if (!fPins) fPins = New<TPmContainerPinList>(false);
  return fPins;
}

void TPmCustomSiteContainer::SetPins(std::initializer_list<TPmCustomContainerPin*> APins) {
  ClearPins();
  for (TPmCustomContainerPin* pin : APins) GetPins()->Add(pin);
}

void TPmCustomSiteContainer::ClearPins() {
  if (!fPins) return;
  fPins->Reset();
  fPins->DeleteAll();
}

void TPmCustomSiteContainer::SetSite(const IPtr<IPmSite>& Value) {
  const String name = ClassName() + u".SetSite";
  CFxLog::WithLogProc(SiteOperationLog(), name, [&] {
    // A SetSite call made from within the link or unlink steps is ignored, as is setting the same
    // site again.
    if (fConnecting || Value.get() == fSite.get()) return;
    fConnecting = true;
    TScopeExit atEnd([&] { fConnecting = false; });
    if (fSite) {
      // Runs while fSite is still the old site, because UnlinkSite reaches it through that field.
      UnlinkSite();
      IPtr<IPmSite> old = fSite;
      old->SetContainer(nullptr);
    }
    fSite = Value;
    if (Value) {
      // A site that fails to link is told to destroy itself: the container forgets it and what
      // it pinned, so that nothing reaches it later.
      TScopeExit destroy([&] { Value->DestroyForm(true); });
      // Guards run in reverse order of declaration: on failure the site loses its container, fSite
      // is cleared, the pins are reset, and only then is the form destroyed.
      TScopeExit unpin([&] {
        if (fPins) fPins->Reset();
      });
      TScopeExit forget([&] { fSite = nullptr; });
      TScopeExit detach([&] { Value->SetContainer(nullptr); });
      Value->SetContainer(IPtr<IPmSiteContainer>(static_cast<IPmSiteContainer*>(this)));
      TPmCustomLog* log = SiteOperationLog();
      if (log && log->GetActive()) {
        CFxLog::WithLogProc(log, name + u".Link", [&] {
          log->WriteEventFmt(logInfo, u"FormClass: %s", {AsIntf<IPmSiteFormClass>(Value)->GetFormClassName()});
          LinkSite();
        });
      } else {
        LinkSite();
      }
      detach.Dismiss();
      forget.Dismiss();
      unpin.Dismiss();
      destroy.Dismiss();
    }
  });
}

void TPmCustomSiteContainer::LinkSite() {
  // The parts are pinned before the site hears that it is linked.
  fSite->EnumComponents(-1, TPmEnumComponentsProc(this, &TPmCustomSiteContainer::PinComponent));
  fSite->AfterContainerLink();
}

void TPmCustomSiteContainer::UnlinkSite() {
  // Hiding comes first, while the site can still receive its events and the pins still know their
  // parts.
  if (fVisible) SetVisible(false);
  fSite->BeforeContainerUnlink();
  if (fPins) fPins->Reset();
  // A close answer and a remembered control belong to the leaving site and must not carry over to
  // the next one.
  fClosePrepared = false;
  fActiveControl->SetComponent(nullptr);
}

void TPmCustomSiteContainer::GetDefaultSize(Integer& AWidth, Integer& AHeight) {
  AWidth = 0;
  AHeight = 0;
  if (fSite) fSite->GetDefaultSize(AWidth, AHeight);
}

TPmSiteContainerStatus TPmCustomSiteContainer::GetStatus() {
  TPmSiteContainerStatus s = 0;
  if (fSite) s |= SiteContainerStatusOf({scActive});
  if (fVisible) s |= SiteContainerStatusOf({scVisible});
  if (fFocused) s |= SiteContainerStatusOf({scFocused});
  return s;
}

void TPmCustomSiteContainer::SetVisible(bool Value) {
  if (Value == fVisible) return;
  // The focused control has to be remembered before the pins move it out of the host.
  if (!Value && fFocused) SetFocused(false);
  fVisible = Value;
  if (!Value && fSite) AsIntf<IPmWindowEvents>(fSite)->Hide();
  BeforeVisibleChange();
  {
    // AfterVisibleChange runs even when a pin raises, so it pairs with BeforeVisibleChange.
    TScopeExit atEnd([&] { AfterVisibleChange(); });
    if (fPins) fPins->SetActive(fVisible);
  }
  if (fVisible && fSite) AsIntf<IPmWindowEvents>(fSite)->Show();
}

void TPmCustomSiteContainer::SetFocused(bool Value) {
  if (Value == fFocused) return;
  if (Value && !fVisible) SetVisible(true);
  fFocused = Value;
  if (!fSite) return;
  if (Value) {
    AsIntf<IPmWindowEvents>(fSite)->Activate();
    if (TComponent* c = fActiveControl->Component()) {
      TrySetFocus(dynamic_cast<TWinControl*>(c));
    } else if (!fActiveControl->ComponentName().empty()) {
      if (auto* w = dynamic_cast<TWinControl*>(FindControl(fActiveControl->ComponentName(),
                                                           fActiveControl->ComponentClass())))
        TrySetFocus(w);
    }
  } else {
    // Taken before Deactivate, whose handling in the site could move the focus.
    fActiveControl->SetComponent(GetFocusedControl());
    AsIntf<IPmWindowEvents>(fSite)->Deactivate();
  }
}

TWinControl* TPmCustomSiteContainer::GetActiveControl() {
  if (fFocused) return GetFocusedControl();
  return dynamic_cast<TWinControl*>(fActiveControl->Component());
}

void TPmCustomSiteContainer::SetActiveControl(TWinControl* Value) {
  if (!Value) return;
  // Without focus the control is only remembered for the next SetFocused(true), and only if it
  // lies within a pinned part.
  if (fFocused)
    TWinControlHelper::RevealAndFocus(Value);
  else if (fPins && fPins->ContainsControl(Value))
    fActiveControl->SetComponent(Value);
}

bool TPmCustomSiteContainer::CanCloseSiteNow() {
  bool result = true;
  // The answer starts as true and the site can veto it through the reference; being frozen
  // overrides a yes.
  if (fSite) AsIntf<IPmWindowEvents>(fSite)->CloseQuery(result);
  if (GetFrozen()) result = false;
  fClosePrepared = result;
  return result;
}

void TPmCustomSiteContainer::CloseSite() {
  // The steps may drop the last outside reference.
  IPtr<IPmSiteContainer> self(static_cast<IPmSiteContainer*>(this));
  DoCloseSite();
}

void TPmCustomSiteContainer::DoCloseSite() {
  // A prepared yes short-circuits the query, so the site is not asked twice. The roll takes the
  // site only while its own slot is empty.
  if (fSite && fRoll && !fRoll->GetRollSite() && (fClosePrepared || CanCloseSiteNow())) {
    fRoll->SetRollSite(fSite);
    // The roll already holds the site, so it survives this. With fSite now empty, the closing
    // branch below is skipped.
    SetSite(nullptr);
    AsIntf<IPmRollSite>(fRoll->GetRollSite())->StopDetailed();
  }
  if (fSite && (fClosePrepared || CanCloseSiteNow())) {
    // Keeps the site alive through Close, even if detaching makes the container drop its own
    // reference.
    IPtr<IPmSite> site = fSite;
    site->SetContainer(nullptr);
    site->Close();
  }
}
