// The window that shows a site: its menu takes the site's menu items, its client panel the
// site's panel and its bottom panel the site's status bar; its events go to the site.
#pragma once

#include "editors/uNCLMainMenu.h"
#include "editors/uPmPanel.h"
#include "frames/uSiteContainer.h"
#include "sys/vcl/ctl/Forms.h"

class TSiteContainerForm;

// Posted to the form with a code in wParam; code 1 closes the form.
constexpr UINT PM_SITE_CONTAINER_NOTIFY = 1579;
// The platform's repaint request.
constexpr UINT PM_REPAINT_REQUEST = 17449;

class TPmFormSiteContainer : public TPmCustomSiteContainer {
  PM_CLASS(TPmFormSiteContainer, TPmCustomSiteContainer)
 public:
  explicit TPmFormSiteContainer(TSiteContainerForm* AForm);
  TSiteContainerForm* Form() const { return fForm; }
  TPmControlContainerPin* Panel() const { return fPanel; }
  TPmControlContainerPin* Statusbar() const { return fStatusbar; }
  TPmMenuContainerPin* MenuPin() const { return fMenu; }

  void PinComponent(Integer AType, TComponent* AComponent) override;
  void LinkSite() override;
  void UnlinkSite() override;
  void BeforeVisibleChange() override;
  TWinControl* GetFocusedControl() override;
  // The site's own menu while hidden, else (or when it has no such item) the form's.
  TMenuItem* MenuItemByName(const String& AName) override;
  void PostCloseSiteMessage() override { PostNotify(1); }
  void PostNotify(Integer ACode) override;
  void UpdateContainer() override;
  bool GetFrozen() override { return fFrozen; }
  // Disables the form's hosts; a second Freeze raises 4700 and changes nothing.
  void Freeze(const String& AUserCaption, TNotifyEvent AUserEvent) override;
  void UnFreeze() override;
  // The form is going away while the site stays: the parts go back and the form is forgotten.
  void FormGone();

 private:
  TSiteContainerForm* fForm;
  TPmMenuContainerPin* fMenu;
  TPmControlContainerPin* fPanel;
  TPmControlContainerPin* fStatusbar;
  bool fFrozen = false;

 protected:
  bool fFormHostDockSiteEnabled = true;
  bool fPanelHostControlEnabled = true;
  bool fStatusbarHostControlEnabled = true;
};

class TSiteContainerForm : public TForm {
  PM_CLASS(TSiteContainerForm, TForm)
 public:
  explicit TSiteContainerForm(TComponent* AOwner = nullptr);
  // With a container: its CloseSite first.
  void BeforeDestruction() override;
  TPmFormSiteContainer* Container() const { return fContainer; }

  virtual void LinkContainer(TPmFormSiteContainer* AContainer);
  virtual void UnlinkContainer(TPmFormSiteContainer* AContainer);
  // "SiteContainers\<packed COM class ID of the site>".
  virtual String GetPropertiesKey();
  virtual String GetPropertiesSection() { return u"SiteContainers"; }
  virtual void LoadStoredProperties();
  virtual void SaveStoredProperties();
  virtual void LoadingProperties(TPmParameters* AParams) {}
  virtual void SavingProperties(TPmParameters* AParams) {}
  virtual IPtr<IPmSiteContainer> NewContainer();
  // The way in: called once after creating the form, before showing it.
  virtual void InitSite(const IPtr<IPmSite>& ASite, const String& ASiteCommand);

  TPmMainMenu* mnuMenu;
  TPmPanel* pnPanel;
  TPmPanel* pnStatusbar;

 protected:
  void WndProc(TMessage& msg) override;
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormCreate(TObject* Sender) {}
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, Char& Key);
  void FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  void FormShortCut(TMessage& Msg, bool& Handled);
  void FormShow(TObject* Sender);

  TPmFormSiteContainer* fContainer = nullptr;
  bool fClosing = false;
  String fSiteCommand;

 private:
  // A container that holds a site and is not frozen.
  IPtr<IPmSite> LiveSite();
  IPtr<IPmCompanyCache> CompanyCache();
};

void InitializeSiteContainerForm();
void FinalizeSiteContainerForm();
