/*
 * Hosts a site in a window through two cooperating objects: the container, which the site talks
 * to, and the form, which owns the menu and panels. InitSite hands a new container to the site;
 * linking then makes the form remember the container and load its stored properties, and unlinking
 * saves them and closes the window. The first show applies the site command, and keys go on to the
 * site unless the container is frozen. Each side holds a plain pointer to the other, so whichever
 * goes first must clear it: UnlinkContainer on the form, FormGone on the container.
 */
#include "frames/fSiteCnt.h"

#include "controls/iApp.h"
#include "editors/uCtlFunc.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TPmFormSiteContainer)
PM_CLASS_IMPL(TSiteContainerForm)

namespace {
constexpr UINT kRedrawFlags = 0x495;  // invalidate, erase, no internal paint, all children, frame
}

// --- TPmFormSiteContainer ---

TPmFormSiteContainer::TPmFormSiteContainer(TSiteContainerForm* AForm)
    : fForm(AForm),
      fMenu(New<TPmMenuContainerPin>(AForm->mnuMenu)),
      fPanel(New<TPmControlContainerPin>(AForm->pnPanel)),
      fStatusbar(New<TPmControlContainerPin>(AForm->pnStatusbar)) {
  SetPins({fMenu, fPanel, fStatusbar});
}

void TPmFormSiteContainer::PinComponent(Integer AType, TComponent* AComponent) {
  // Types other than 0, 1 and 2 are ignored, so a site may offer parts this window has no place
  // for.
  switch (AType) {
    case 0:
      fMenu->SetMenu(As<TMenu>(AComponent));
      break;
    case 1:
      fPanel->SetControl(As<TControl>(AComponent));
      break;
    case 2:
      fStatusbar->SetControl(As<TControl>(AComponent));
      break;
    default:
      break;
  }
}

void TPmFormSiteContainer::LinkSite() {
  // The base goes first because the form loads its properties at once, under a key built from
  // Site().
  inherited::LinkSite();
  if (fForm) fForm->LinkContainer(this);
}

void TPmFormSiteContainer::UnlinkSite() {
  // Reverse order of LinkSite: the form's save still needs the site for its key and its cache.
  if (fForm) fForm->UnlinkContainer(this);
  inherited::UnlinkSite();
}

void TPmFormSiteContainer::BeforeVisibleChange() {
  if (!fForm) return;
  // The bottom panel takes the height of the site's status bar, so a bar 22 high gives a panel of
  // 22. With no bar, or while not visible, the height is 0 and the panel takes no room.
  fForm->pnStatusbar->SetHeight(Visible() && fStatusbar->Control() ? fStatusbar->Control()->Height() : 0);
}

TWinControl* TPmFormSiteContainer::GetFocusedControl() { return fForm ? fForm->ActiveControl() : nullptr; }

TMenuItem* TPmFormSiteContainer::MenuItemByName(const String& AName) {
  if (!Visible() && fMenu->Menu())
    if (TMenuItem* item = FindMenuItemByName(AName, fMenu->Menu()->Items())) return item;
  return fForm ? FindMenuItemByName(AName, fForm->mnuMenu->Items()) : nullptr;
}

void TPmFormSiteContainer::PostNotify(Integer ACode) {
  // Posted, not sent: the form acts on the code later, from its message loop, so a site that asks
  // to be closed can first return from its own call.
  if (fForm) PostMessage(fForm->Handle(), PM_SITE_CONTAINER_NOTIFY, static_cast<WPARAM>(ACode), 0);
}

void TPmFormSiteContainer::UpdateContainer() {
  if (IPtr<IPmSite> site = Site(); site && fForm) fForm->SetHelpContext(site->GetHelpContext());
}

// The layer docks no form, so the form's dock site is never assigned; only the two host
// panels are switched.
void TPmFormSiteContainer::Freeze(const String&, TNotifyEvent) {
  // Checked before anything is stored. A second pass would record the already disabled hosts as
  // false, and UnFreeze would then leave them disabled.
  if (fFrozen) throw PmError(4700, u"SiteContainerAlreadyFrozen", esSerious);
  fFrozen = true;
  if (TWinControl* host = fPanel->HostControl()) {
    fPanelHostControlEnabled = host->Enabled();
    host->SetEnabled(false);
  }
  if (TWinControl* host = fStatusbar->HostControl()) {
    fStatusbarHostControlEnabled = host->Enabled();
    host->SetEnabled(false);
  }
}

void TPmFormSiteContainer::UnFreeze() {
  // Puts back the recorded state and not plain true, so a host that was disabled before Freeze
  // stays disabled.
  if (TWinControl* host = fPanel->HostControl()) host->SetEnabled(fPanelHostControlEnabled);
  if (TWinControl* host = fStatusbar->HostControl()) host->SetEnabled(fStatusbarHostControlEnabled);
  fFrozen = false;
}

void TPmFormSiteContainer::FormGone() {
  // Each step has its own try, so a failure while hiding does not keep the pins from being reset,
  // and the form pointer is cleared in either case. From then on the methods that test fForm do
  // nothing or return nil.
  try {
    SetVisible(false);
  } catch (...) {
  }
  try {
    GetPins()->Reset();
  } catch (...) {
  }
  fForm = nullptr;
}

// --- TSiteContainerForm ---

TSiteContainerForm::TSiteContainerForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(u"SiteContainerForm");
  // Lets the form's key handlers see keys before the focused control does; the site gets its key
  // events through them.
  SetKeyPreview(true);
  SetColor(clBtnFace);
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetHeight(-11);
  SetClientSize(366, 309);
  mnuMenu = New<TPmMainMenu>(this);
  mnuMenu->SetName(u"mnuMenu");
  SetMenu(mnuMenu);
  pnStatusbar = New<TPmPanel>(this);
  pnStatusbar->SetName(u"pnStatusbar");
  pnStatusbar->SetCaption(u"");
  pnStatusbar->SetParent(this);
  pnStatusbar->SetAlign(alBottom);
  pnStatusbar->SetHeight(19);
  pnStatusbar->SetTabOrder(1);
  pnPanel = New<TPmPanel>(this);
  pnPanel->SetName(u"pnPanel");
  pnPanel->SetCaption(u"");
  pnPanel->SetParent(this);
  pnPanel->SetAlign(alClient);
  pnPanel->SetTabOrder(0);
  OnCloseQuery = TCloseQueryEvent(this, &TSiteContainerForm::FormCloseQuery);
  OnCreate = TNotifyEvent(this, &TSiteContainerForm::FormCreate);
  OnHide = TNotifyEvent(this, &TSiteContainerForm::FormHide);
  OnKeyDown = TKeyEvent(this, &TSiteContainerForm::FormKeyDown);
  OnKeyPress = TKeyPressEvent(this, &TSiteContainerForm::FormKeyPress);
  OnKeyUp = TKeyEvent(this, &TSiteContainerForm::FormKeyUp);
  OnShortCut = TShortCutEvent(this, &TSiteContainerForm::FormShortCut);
  OnShow = TNotifyEvent(this, &TSiteContainerForm::FormShow);
}

void TSiteContainerForm::BeforeDestruction() {
  if (fContainer) {
    // fContainer does not count as a reference, and closing the site can drop the last one. This
    // keeps the container alive until the block ends. Errors from CloseSite are swallowed so that
    // destruction goes on.
    IPtr<IPmSiteContainer> hold(static_cast<IPmSiteContainer*>(fContainer));
    try {
      fContainer->CloseSite();
    } catch (...) {
    }
    // A site that stayed must not lose its panels with this form.
    if (fContainer) fContainer->FormGone();
    fContainer = nullptr;
  }
  inherited::BeforeDestruction();
}

void TSiteContainerForm::LinkContainer(TPmFormSiteContainer* AContainer) {
  // Set before loading, since both the key and the cache are reached through fContainer.
  fContainer = AContainer;
  LoadStoredProperties();
}

void TSiteContainerForm::UnlinkContainer(TPmFormSiteContainer*) {
  // Must come before the pointer is cleared: without a container SaveStoredProperties returns
  // before it writes.
  SaveStoredProperties();
  fContainer = nullptr;
  // When FormCloseQuery started the unlinking, the form is closing already and a second Close
  // would nest inside the first. When the site leaves by itself, the window closes after it.
  if (!fClosing) Close();
}

String TSiteContainerForm::GetPropertiesKey() {
  return GetPropertiesSection() + u"\\" + ZOZGuid::Pack(AsIntf<IPmCOMObject>(fContainer->Site())->GetCOMCLSID());
}

IPtr<IPmCompanyCache> TSiteContainerForm::CompanyCache() {
  return AsIntf<IPmContextualObject>(fContainer->Site())->GetContext()->GetCompanyCache();
}

void TSiteContainerForm::LoadStoredProperties() {
  TOwned<TPmParameters> params(New<TPmParameters>());
  CompanyCache()->LoadProperties(GetPropertiesKey(), params.get());
  LoadingProperties(params.get());
}

void TSiteContainerForm::SaveStoredProperties() {
  TOwned<TPmParameters> params(New<TPmParameters>());
  SavingProperties(params.get());
  if (!fContainer) return;
  CompanyCache()->SaveProperties(GetPropertiesKey(), params.get());
}

IPtr<IPmSiteContainer> TSiteContainerForm::NewContainer() {
  return IPtr<IPmSiteContainer>(static_cast<IPmSiteContainer*>(New<TPmFormSiteContainer>(this)));
}

void TSiteContainerForm::InitSite(const IPtr<IPmSite>& ASite, const String& ASiteCommand) {
  // A form used before lets its former site go first, so that site's properties are saved under
  // its own key.
  if (fContainer) fContainer->SetSite(nullptr);
  IPtr<IPmSiteContainer> container = NewContainer();
  TScopeExit onFailure([&] {
    // A link that failed half way let the site go; the container goes with the last reference
    // here, so the form must not keep pointing at it.
    if (fContainer && static_cast<IPmSiteContainer*>(fContainer) == container.get()) {
      fContainer->FormGone();
      fContainer = nullptr;
    }
  });
  // The form's fContainer is not set in this method but by LinkContainer, which the container's
  // LinkSite calls.
  ASite->SetContainer(container);
  onFailure.Dismiss();
  // Only kept here; FormShow applies it once the container is visible.
  fSiteCommand = ASiteCommand;
}

IPtr<IPmSite> TSiteContainerForm::LiveSite() {
  // The gate for the key handlers: a nil result means that the key is not passed to a site.
  if (!fContainer || fContainer->GetFrozen()) return nullptr;
  return fContainer->Site();
}

void TSiteContainerForm::WndProc(TMessage& msg) {
  switch (msg.Msg) {
    case WM_HELP:
      // Help requests are dropped while frozen and do not reach the inherited handling.
      if (fContainer && fContainer->GetFrozen()) return;
      break;
    case PM_SITE_CONTAINER_NOTIFY:
      // Codes other than 1 are consumed without effect.
      if (msg.WParam == 1) Close();
      return;
    case PM_REPAINT_REQUEST:
      RedrawWindow(Handle(), nullptr, 0, kRedrawFlags);
      return;
    default:
      break;
  }
  inherited::WndProc(msg);
}

void TSiteContainerForm::FormShow(TObject*) {
  if (!fContainer) return;
  // The site is made visible before it gets its command, and is focused only after OpenDone. The
  // command is not cleared, so a later show applies it again.
  fContainer->SetVisible(true);
  if (IPtr<IPmSite> site = fContainer->Site()) {
    site->ApplySiteCommand(fSiteCommand);
    site->OpenDone();
  }
  fContainer->SetFocused(true);
}

void TSiteContainerForm::FormHide(TObject*) {
  // A frozen container keeps its visible and focused state when the form hides.
  if (!fContainer || fContainer->GetFrozen()) return;
  fContainer->SetFocused(false);
  fContainer->SetVisible(false);
}

void TSiteContainerForm::FormCloseQuery(TObject*, bool& CanClose) {
  // A nested query leaves CanClose as it came. The flag also tells UnlinkContainer, which
  // CloseSite can reach, not to call Close again; the scope exit resets it even when the site
  // raises.
  if (fClosing) return;
  fClosing = true;
  TScopeExit atEnd([&] { fClosing = false; });
  if (fContainer) {
    // The site can refuse here, and then it is not closed and the form stays. Without a container
    // CanClose keeps its incoming value.
    CanClose = fContainer->CanCloseSiteNow();
    if (CanClose) fContainer->CloseSite();
  }
}

void TSiteContainerForm::FormKeyPress(TObject*, Char& Key) {
  if (IPtr<IPmSite> site = LiveSite()) AsIntf<IPmWindowEvents>(site)->KeyPress(Key);
}

void TSiteContainerForm::FormKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (IPtr<IPmSite> site = LiveSite()) AsIntf<IPmWindowEvents>(site)->KeyDown(Key, Shift);
}

void TSiteContainerForm::FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
  // Key releases go to the main form's handler first and to the site second. Frozen stops both;
  // with no container the main form still gets them.
  TCustomForm* main = Application()->MainForm();
  // As the main form itself, its handler is this one.
  if (main && main != this && main->OnKeyUp && !(fContainer && fContainer->GetFrozen()))
    main->OnKeyUp(Sender, Key, Shift);
  if (IPtr<IPmSite> site = LiveSite()) AsIntf<IPmWindowEvents>(site)->KeyUp(Key, Shift);
}

void TSiteContainerForm::FormShortCut(TMessage& Msg, bool& Handled) {
  // Without a live site Handled stays untouched, so the usual shortcut handling goes on.
  if (IPtr<IPmSite> site = LiveSite()) Handled = AsIntf<IPmWindowEvents>(site)->IsShortCut(Msg);
}

void InitializeSiteContainerForm() { RegisterComponentClass<TSiteContainerForm>(); }

void FinalizeSiteContainerForm() {
  UnregisterComponentFactory(TSiteContainerForm::StaticClass());
  UnRegisterClass(TSiteContainerForm::StaticClass());
}
