// The site container: holds one of the host's sites (forms) and shows it, moving its menu and
// panels into a host form through container pins, passing the window events on, remembering
// its active control, and at close time handing it back to its roll or closing it.
#pragma once

#include <initializer_list>

#include "backend/iPellam.h"
#include "dynsql/Roll.Interfaces.h"
#include "frames/uPmContainers.h"
#include "runtime/uPmObjects.h"

class TPmComponentHolder;

// The host's view of a site's form class; the second operation names it (for the log only).
struct IPmSiteFormClass : IInterface {
  static constexpr TGUID IID = "{C3EDB8CA-AD29-4BA6-99E3-8615B53676A5}"_guid;
  virtual void Reserved1() = 0;
  virtual String GetFormClassName() = 0;
};

// "Prázdný": the caption of a container without a site.
extern const Char* const rsSiteContainerEmpty;

class TPmCustomSiteContainer
    : public TImplements<TPmInterfacedObject, IPmSiteContainer, IPmRollKeeper, IPmRollInjection> {
  PM_CLASS(TPmCustomSiteContainer,
           TImplements<TPmInterfacedObject, IPmSiteContainer, IPmRollKeeper, IPmRollInjection>)
 public:
  TPmCustomSiteContainer();
  // Detaches the site (its errors swallowed) and frees the pins.
  void BeforeDestruction() override;

  IPtr<IPmSite> Site() { return fSite; }
  String Caption();
  bool Visible() const { return fVisible; }
  void SetVisible(bool Value);
  bool Focused() const { return fFocused; }
  void SetFocused(bool Value);
  // Asks the site (and answers no while frozen); the answer is kept for CloseSite.
  bool CanCloseSiteNow();
  // Hands the site to the roll that has none cached yet, else closes it when it may close.
  void CloseSite();
  TPmContainerPinList* GetPins();
  void SetPins(std::initializer_list<TPmCustomContainerPin*> APins);
  void ClearPins();

  // IPmSiteContainer
  TWinControl* GetActiveControl() override;
  void SetActiveControl(TWinControl* Value) override;
  IPtr<IPmSite> GetSite() override { return fSite; }
  void SetSite(const IPtr<IPmSite>& Value) override;
  // IPmRollKeeper, IPmRollInjection
  IPtr<IPmRoll> GetRoll() override { return fRoll; }
  void SetRoll(const IPtr<IPmRoll>& ARoll) override { fRoll = ARoll; }

  // In slot order.
  virtual void PinComponent(Integer AType, TComponent* AComponent) = 0;
  virtual void LinkSite();
  virtual void UnlinkSite();
  virtual void BeforeVisibleChange() {}
  virtual void AfterVisibleChange() {}
  virtual void GetDefaultSize(Integer& AWidth, Integer& AHeight);
  virtual TWinControl* GetFocusedControl() { return nullptr; }
  virtual TControl* FindControl(const String& AName, TClass AClass) { return nullptr; }
  TMenuItem* MenuItemByName(const String& AName) override = 0;
  void PostCloseSiteMessage() override = 0;
  void PostNotify(Integer ACode) override = 0;
  IPtr<IPmSiteContainerProvider> CreateProvider() override { return nullptr; }
  void MakeVisible() override {}
  TPmSiteContainerStatus GetStatus() override;
  void UpdateContainer() override {}
  bool GetFrozen() override = 0;
  void Freeze(const String& AUserCaption, TNotifyEvent AUserEvent) override = 0;
  void UnFreeze() override = 0;

 protected:
  TPmComponentHolder* ActiveControlHolder() const { return fActiveControl; }

 private:
  void DoCloseSite();
  TPmContainerPinList* fPins = nullptr;
  IPtr<IPmSite> fSite;
  bool fConnecting = false;
  bool fVisible = false;
  bool fFocused = false;
  bool fClosePrepared = false;
  TPmComponentHolder* fActiveControl;
  IPtr<IPmRoll> fRoll;
};
