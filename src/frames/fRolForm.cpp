/*
 * Shows a roll's site in a modal form until its request is answered, or docks it into the host's
 * window and leaves the answer for later. The entry points take a TPmShowRoll from the IOC; its
 * Execute readies the site and the request, then makes a new form for each pass, with TDisplay
 * carrying the state between the steps. TRollForm keeps its own placement and swaps the wait
 * window board while it is up. InitializeRollForm has to run before ShowRoll, which uses
 * gShowRollIOC unchecked; it also installs the combo edit's hooks, and FinalizeRollForm takes them
 * out again.
 */
#include "frames/fRolForm.h"

#include "appservices/uPmLogKinds.h"
#include "appservices/uSimpleIOC.h"
#include "controls/iApp.h"
#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/uNCLDlgFunc.h"
#include "editors/uCtlFunc.h"
#include "editors/uPmCustRollComboEdit.h"
#include "frames/iCmplPellam.h"
#include "frames/iZUVStrings.h"
#include "frames/fRolPop.h"
#include "frames/uSiteRequest.h"
#include "frames/uSiteRequestMessanger.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uMixFunc.h"
#include "runtime/uRegex.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TRollForm)
PM_CLASS_IMPL(TPmShowRoll)

namespace {

TPmSimpleIOC* gShowRollIOC = nullptr;

// Indexed by the request's status, so the order must follow that enumeration.
const char16_t* const kStatusNames[] = {u"srsWaiting", u"srsAnswered", u"srsCanceled"};

void Log(TPmFineLogLevel ALevel, const String& AText) { CFxLog::Log(RollOperationLog(), ALevel, AText); }

// Asked before costly log text, such as a dump of the parameters, is built.
bool LogActive() {
  TPmCustomLog* log = RollOperationLog();
  return log && log->Active();
}

// Enter and leave lines around a scope, the leave line also when it is left by an exception.
[[nodiscard]] auto LogSection(const String& AName) {
  // Keep the returned guard in a local variable: dropped at once, it would write the leave line
  // before the work starts. It holds its own copy of the name.
  Log(llEnter, AName);
  return TScopeExit([AName] { Log(llLeave, AName); });
}

}  // namespace

// --- TRollForm ---

TRollForm::TRollForm(TComponent* AOwner) : TSiteContainerForm(AOwner) {
  SetPosition(poDesigned);
  SetCaption(u"RollForm");
  SetClientSize(339, 291);
  OnCreate = TNotifyEvent(this, &TRollForm::FormCreate);
  OnShow = TNotifyEvent(this, &TRollForm::FormShow);
  OnActivate = TNotifyEvent(this, &TRollForm::FormActivate);
  OnClose = TCloseEvent(this, &TRollForm::FormClose);
  OnResize = TNotifyEvent(this, &TRollForm::FormResize);
  // During this constructor a virtual call reaches TRollForm's own NewWaitWinBoard, so a
  // descendant's override is not used here.
  fWaitWinBoard = NewWaitWinBoard();
}

void TRollForm::BeforeDestruction() {
  // The board was made over this form, so it goes first, while the form is still whole.
  DisposeWaitWinBoard(fWaitWinBoard);
  inherited::BeforeDestruction();
}

void TRollForm::FormCreate(TObject* Sender) {
  TSiteContainerForm::FormCreate(Sender);
  uMixFunc::SetRollFormConstraints(Constraints(), 2);
}

IPtr<IPmWaitWinBoard> TRollForm::NewWaitWinBoard() {
  return IPtr<IPmWaitWinBoard>(New<TPmDialogWaitWinBoard>(this));
}

void TRollForm::SetWaitWinBoard() { PostMessage(Handle(), PM_SET_WAITWIN_BOARD, 0, 0); }

void TRollForm::WndProc(TMessage& AMsg) {
  if (AMsg.Msg == PM_SET_WAITWIN_BOARD) {
    WMSetWaitWinBoard();
    return;
  }
  inherited::WndProc(AMsg);
}

void TRollForm::WMSetWaitWinBoard() {
  // The message is posted twice per showing, by ShowRollForm and by FormShow. Without the flag the
  // second one would remember this form's own board as the old one, and FormClose would put that
  // back.
  if (!fWaitWinBoardExchanged) {
    fOldWaitWinBoard = GetWaitWinManager()->fBoard;
    fWaitWinBoardExchanged = true;
  }
  ::SetWaitWinBoard(fWaitWinBoard);
  // The VCL raises an error when a window that cannot be seen is focused, and the posted message
  // may arrive at such a time.
  if (HandleAllocated() && Visible()) SetFocus();
}

void TRollForm::FormActivate(TObject*) {
  // Takes the board back when the user returns from another window; before the first exchange
  // there is nothing to reclaim.
  if (fWaitWinBoardExchanged) ::SetWaitWinBoard(fWaitWinBoard);
}

void TRollForm::FormClose(TObject*, TCloseAction&) {
  if (fWaitWinBoardExchanged) ::SetWaitWinBoard(fOldWaitWinBoard);
}

void TRollForm::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  CFxShowWindows::CreateModalFormParams(this, AParams);
}

void TRollForm::LoadStoredProperties() {
  // Resizes the loading causes are not read back.
  fLoading = true;
  // fLoading stays set after this call returns; FormShow clears it.
  inherited::LoadStoredProperties();
}

void TRollForm::LoadingProperties(TPmParameters* AParams) {
  fWidth = AParams->ParamAsInteger(u"LargeWidth", 600);
  fHeight = AParams->ParamAsInteger(u"LargeHeight", 400);
  // Width and height are read first because the centred defaults use them: on a 1920 x 1080
  // screen, 600 x 400 gives left (1920 - 600) / 2 = 660 and top (1080 - 400) / 2 = 340.
  fLeft = AParams->ParamAsInteger(u"LargeLeft", (Screen()->Width() - fWidth) / 2);
  fTop = AParams->ParamAsInteger(u"LargeTop", (Screen()->Height() - fHeight) / 2);
  fState = AParams->ParamAsInteger(u"LargeState", 1);
}

void TRollForm::SavingProperties(TPmParameters* AParams) {
  // Names here must match those in LoadingProperties, or the saved geometry is not found again.
  AParams->GetOrCreateParam(dtInteger, u"LargeWidth")->SetAsInteger(fWidth);
  AParams->GetOrCreateParam(dtInteger, u"LargeHeight")->SetAsInteger(fHeight);
  AParams->GetOrCreateParam(dtInteger, u"LargeLeft")->SetAsInteger(fLeft);
  AParams->GetOrCreateParam(dtInteger, u"LargeTop")->SetAsInteger(fTop);
  AParams->GetOrCreateParam(dtInteger, u"LargeState")->SetAsInteger(fState);
}

IPtr<IPmSiteContainer> TRollForm::NewContainer() {
  IPtr<IPmSiteContainer> container = inherited::NewContainer();
  // fRoll is set by TPmShowRoll only for a roll with site caching; otherwise the container is
  // given null.
  AsIntf<IPmRollInjection>(container)->SetRoll(fRoll);
  return container;
}

void TRollForm::LinkContainer(TPmFormSiteContainer* AContainer) {
  inherited::LinkContainer(AContainer);
  AContainer->SetRoll(fRoll);
}

void TRollForm::FormShow(TObject* Sender) {
  TSiteContainerForm::FormShow(Sender);
  // Cleared before the placement, so from here on FormResize reads the form's real geometry back
  // into the fields that get saved.
  fLoading = false;
  SetFormPlacement(this, fTop, fLeft, fWidth, fHeight, fState);
  SetWaitWinBoard();
}

void TRollForm::FormResize(TObject*) {
  if (!fLoading) GetFormPlacement(this, fTop, fLeft, fWidth, fHeight, fState);
}

void TRollForm::NormalizePosition(const TRect& ARect) {
  // Replaces only the stored left and top, working from the stored size; FormShow later applies
  // the result.
  const TPoint place = NCLRect::GetHappyPosition(ARect, fWidth, fHeight, true);
  fLeft = place.X;
  fTop = place.Y;
}

// --- TPmShowRoll ---

struct TPmShowRoll::TDisplay {
  // Execute fills the first five fields by position, so their order must match its initialiser.
  IPtr<IPmContext> Context;
  TCustomForm* ParentForm;
  IPtr<IPmRoll> Roll;
  TPmParameters* Params;
  String Command;
  IPtr<IPmSite> Site;
  // A wish still to be carried out: Execute clears it once the site has been switched to detailed.
  bool Detailed = false;
  TObject* AnswerObject = nullptr;
  TGUID SiteID{};
  IPtr<IPmValidateRequest> Request;
  bool Result = false;
};

bool TPmShowRoll::Execute(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const IPtr<IPmRoll>& ARoll,
                          TPmParameters* AParams, const String& ASiteCommand) {
  auto section = LogSection(u"PmShowRoll");
  TDisplay D{AContext, AParentForm, ARoll, AParams, ASiteCommand};
  PrepareSite(D);
  InitRequest(D);
  // Worked out before the loop, because the first pass may clear D.Detailed.
  const bool withoutDecision = D.Detailed && AParams->ParamAsBoolean(u"_WithoutDecision", false);
  for (;;) {
    D.Site->VerifyFormExists();
    IPtr<IPmRollSite> rollSite = AsIntf<IPmRollSite>(D.Site);
    bool isDetailed = rollSite->GetDetailed();
    // The caller's wish is applied once. On later passes the site's own setting decides, so a site
    // can switch between the popup and the large form.
    if (D.Detailed && !isDetailed) {
      rollSite->SetDetailed(true);
      isDetailed = true;
      D.Detailed = false;
    }
    TRollForm* form;
    if (isDetailed) {
      IPtr<IPmSiteContainerProvider> provider;
      if (IPtr<IInterface> service =
              AsIntf<IPmContextServiceProvider>(AContext)->GetService(PmSiteContainerProviderService))
        provider = AsIntf<IPmSiteContainerProvider>(service);
      // Docking needs a provider, an object to receive the answer and the ID of the active site.
      // If one is missing, the detailed site is shown in a modal form instead.
      if (provider && D.AnswerObject && !ZOZGuid::IsNull(D.SiteID)) {
        DockSite(D, withoutDecision, provider);
        // Leaves with the request still waiting and D.Result false; the answer comes through the
        // messenger.
        break;
      }
      form = NewFormDetailed(D);
    } else {
      form = NewFormNotDetailed(D);
    }
    // Kept for comparison, since ShowRollForm may replace D.Command. Shown with "A" and left with
    // "B", the site gets another pass; left with "A" again and the same detailed state, the
    // request is cancelled and the loop ends.
    const String shownWith = D.Command;
    ShowRollForm(D, form);
    if (D.Request->GetStatus() == srsWaiting) {
      // Only a site that asked for another look gets one; a form left without an answer
      // otherwise ends the display, so the user can always leave.
      const bool detailedChanged = rollSite->GetDetailed() != isDetailed;
      if (!detailedChanged && D.Command == shownWith) D.Request->Cancel();
    }
    if (LogActive())
      CFxLog::Log(RollOperationLog(), llSeriousText, u"Request.Status: " + String(kStatusNames[D.Request->GetStatus()]));
    if (D.Request->GetStatus() != srsWaiting) break;
  }
  return D.Result;
}

void TPmShowRoll::PrepareSite(TDisplay& D) {
  D.Site = D.Roll->GetRollSite();
  D.Detailed = D.Params->ParamAsBoolean(u"_Detailed", false);
  // The roll gives up its kept site for the time of this display, so a nested display of the same
  // roll does not pick up a site already in use.
  if (D.Site) D.Roll->SetRollSite(nullptr);
  // A site kept waiting for a docked answer is not taken for a detailed display.
  if (D.Site && D.Detailed && AsIntf<IPmRollSite>(D.Site)->GetAsyncMode()) D.Site = nullptr;
  if (!D.Site) {
    D.Site = AsIntf<IPmSite>(D.Context->CreateContextualObject(D.Roll->SiteClassID()));
    // A class the host cannot make is an error here, not a crash on the first pass.
    if (!D.Site) RaiseIntfCastError();
  }
  D.AnswerObject = D.Params->ParamAsObject(u"_AsyncRequestObject", nullptr);
  // Stays null when the context has no active site service, which rules out docking in Execute.
  D.SiteID = TGUID{};
  if (IPtr<IInterface> service = AsIntf<IPmContextServiceProvider>(D.Context)->GetService(PmActiveSiteService))
    if (IPtr<IPmActiveSite> active = AsIntf<IPmActiveSite>(service)) D.SiteID = active->GetSiteID();
  // Set before InitRequest, so the site finds the mask among the request's parameters.
  D.Params->GetOrCreateParam(dtInteger, u"_RollMask")->SetAsInteger(D.Roll->GetMask());
}

void TPmShowRoll::InitRequest(TDisplay& D) {
  D.Request = IPtr<IPmValidateRequest>(New<TPmValidateRequest>());
  D.Request->SetParams(D.Params);
  // Asked once, so the enter and leave lines stay paired even if logging is switched while the
  // site works.
  const bool logged = LogActive();
  if (logged) {
    Log(llEnter, u"PmShowRoll.InitRequest");
    CFxLog::LogFmt(RollOperationLog(), llSeriousText, u"Before: %s",
                   {u"\r\n\r\n" + D.Request->GetParams()->ShowValues()});
  }
  // The same request object under its other interface: the site answers through IPmSiteRequest,
  // while Execute reads the outcome through IPmValidateRequest.
  D.Site->InitRequest(IPtr<IPmSiteRequest>(static_cast<IPmSiteRequest*>(D.Request.get())));
  if (logged) {
    CFxLog::LogFmt(RollOperationLog(), llSeriousText, u"After: %s",
                   {u"\r\n\r\n" + D.Request->GetParams()->ShowValues()});
    Log(llLeave, u"PmShowRoll.InitRequest");
  }
}

TRollForm* TPmShowRoll::NewFormDetailed(TDisplay& D) {
  auto section = LogSection(u"PmShowRoll.NewFormDetailed");
  auto* form = New<TRollForm>(Application());
  IPtr<IPmRollSite> rollSite = AsIntf<IPmRollSite>(D.Site);
  rollSite->DisableCommand();
  // Only a caching roll is handed over, since a form that carries one gives the site back to it on
  // closing.
  if (D.Roll->HasSiteCaching()) form->SetRoll(D.Roll);
  rollSite->DetailedChanged();
  return form;
}

TRollForm* TPmShowRoll::NewFormNotDetailed(TDisplay& D) {
  auto section = LogSection(u"PmShowRoll.NewFormNotDetailed");
  TRollForm* form = New<TRollPopupForm>(Application());
  if (D.Roll->HasSiteCaching()) form->SetRoll(D.Roll);
  return form;
}

// Virtual, so a descendant can replace the modal showing and keep the rest of the display.
void TPmShowRoll::ShowFormModal(TCustomForm* AForm, TCustomForm* AParentForm) { ShowDialogModal(AForm, AParentForm); }

void TPmShowRoll::ShowRollForm(TDisplay& D, TRollForm* AForm) {
  // Release, unlike a plain delete, lets the form's pending messages finish first. The guard also
  // runs when a later step throws.
  TScopeExit atEnd([&] { AForm->Release(); });
  AForm->InitSite(D.Site, D.Command);
  TSizeConstraints* constraints = AForm->Constraints();
  TConstraintSize minWidth = constraints->MinWidth(), minHeight = constraints->MinHeight();
  TConstraintSize maxWidth = constraints->MaxWidth(), maxHeight = constraints->MaxHeight();
  // Starts from the form's own limits, so a limit the site leaves untouched keeps its value.
  D.Site->GetConstraints(minWidth, minHeight, maxWidth, maxHeight);
  constraints->SetMinWidth(minWidth);
  constraints->SetMinHeight(minHeight);
  constraints->SetMaxWidth(maxWidth);
  constraints->SetMaxHeight(maxHeight);
  // Anything but a rectangle's 16 bytes is no rectangle.
  TRect rect{};
  if (TPmParameter* param = D.Params->ParamByName(u"_Rect"); param && param->DataSize() == sizeof(TRect))
    param->GetData(&rect, sizeof(TRect));
  // With no usable "_Rect" this gets the zero rectangle.
  AForm->NormalizePosition(rect);
  AForm->SetCaption(D.Site->GetCaption());
  AForm->SetWaitWinBoard();
  ShowFormModal(AForm, D.ParentForm);
  D.Result = D.Request->GetResult();
  const String extend = D.Request->GetParams()->GetOrCreateParam(dtString, u"_ExtendSiteCommand")->GetAsString();
  // An empty value keeps the former command, which Execute takes as no wish for another look.
  if (!extend.empty()) D.Command = extend;
  // Hands the request's parameters, including any choice, back to the caller. This happens after
  // each pass, answered or not.
  D.Params->Assign(D.Request->GetParams());
}

void TPmShowRoll::DockSite(TDisplay& D, bool AWithoutDecision, const IPtr<IPmSiteContainerProvider>& AProvider) {
  auto section = LogSection(u"PmShowRoll.DockSite");
  IPtr<IPmRollSite> rollSite = AsIntf<IPmRollSite>(D.Site);
  if (AWithoutDecision)
    rollSite->SetRolled(false);
  else
    rollSite->StartAsyncMode();
  const IPtr<IPmSiteRequest> request(static_cast<IPmSiteRequest*>(D.Request.get()));
  // Registered before the site is docked, so an answer given during docking already has its
  // receiver.
  SiteRequestMessenger->Add(request, D.SiteID, PM_SITEREQUEST, D.AnswerObject);
  // Lets the caller tell a docked roll from a refusal, as Execute returns false for both.
  D.Params->GetOrCreateParam(dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
  const bool inOtherSlot = D.Params->ParamAsBoolean(u"_InOtherSlot", false);
  // Undoes the registration and closes the site if a step below throws; the last line dismisses it
  // once docking has succeeded.
  TScopeExit onFailure([&] {
    // No answer is to reach a display that was abandoned.
    SiteRequestMessenger->Withdraw(request, D.SiteID);
    D.Params->ParamByName(u"_AsyncRequest")->SetAsBoolean(false);
    // Empties D.Site but keeps a local reference, so the site stays alive through Close.
    IPtr<IPmSite> site = std::exchange(D.Site, nullptr);
    D.Result = false;
    site->Close();
  });
  AsIntf<IPmSiteDockNotify>(D.Site)->BeforeDock();
  if (inOtherSlot)
    AProvider->PinSite(D.Site);
  else
    AProvider->PushSite(D.Site);
  if (D.Roll->HasSiteCaching()) {
    // Asked only after pinning or pushing, as docking is what gives the site its container here.
    // The roll goes in before the command is applied.
    IPtr<IPmSiteContainer> container = D.Site->GetContainer();
    if (!container) RaiseIntfCastError();
    AsIntf<IPmRollInjection>(container)->SetRoll(D.Roll);
  }
  D.Site->ApplySiteCommand(D.Command);
  AsIntf<IPmSiteDockNotify>(D.Site)->AfterDock();
  rollSite->DetailedChanged();
  onFailure.Dismiss();
}

// --- The entry points ---

bool ShowRoll(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const IPtr<IPmRoll>& ARoll,
              TPmParameters* AParams, const String& ASiteCommand) {
  // The registered factory makes a new object for each call, so displays nested in one another
  // share no state.
  IPtr<IPmShowRoll> show = AsIntf<IPmShowRoll>(gShowRollIOC->New(u"ShowRoll"));
  return show->Execute(AContext, AParentForm, ARoll, AParams, ASiteCommand);
}

bool ShowRollByClassID(const IPtr<IPmContext>& AContext, TCustomForm* AParentForm, const TGUID& AClassID,
                       TPmParameters* AParams, Integer ASecurityMask, const String& ASiteCommand) {
  IPtr<IPmRoll> roll = AsIntf<IPmRollProvider>(AContext)->GetRoll(AClassID, ASecurityMask);
  return ShowRoll(AContext, AParentForm, roll, AParams, ASiteCommand);
}

namespace {

// The roll combo edit's calls up into this layer.
IPtr<IPmRoll> HookGetRoll(const IPtr<IInterface>& AContext, const TGUID& AClassID, Integer AMask) {
  IPtr<IPmRollProvider> provider;
  // A context that offers no rolls gives the combo edit null here instead of an error.
  if (!Supports(AContext, provider)) return nullptr;
  return provider->GetRoll(AClassID, AMask);
}

bool HookShowRollByClassID(const IPtr<IInterface>& AContext, TCustomForm* AParentForm, const TGUID& AClassID,
                           TPmParameters* AParams, Integer AMask, const String& ACommand) {
  return ShowRollByClassID(AsIntf<IPmContext>(AContext), AParentForm, AClassID, AParams, AMask, ACommand);
}

String HookGetToken(String& AText) {
  TOwned<TPmRegEx> regEx(New<TPmRegEx>());
  return ZUVToken::GetTokenFromMultiChoiceText(AText, regEx.get());
}

}  // namespace

void InitializeRollForm() {
  gShowRollIOC = New<TPmSimpleIOC>();
  // The global is a raw pointer, so it takes a reference of its own, which FinalizeRollForm
  // releases.
  gShowRollIOC->_AddRef();
  gShowRollIOC->RegisterType(u"ShowRoll",
                             [] { return IPtr<IInterface>(static_cast<IPmShowRoll*>(New<TPmShowRoll>())); });
  // Reads the current hooks, changes four and writes the set back, so hooks installed by others
  // survive.
  TPmRollComboEditHooks hooks = RollComboEditHooks();
  hooks.GetRoll = &HookGetRoll;
  hooks.ShowRollByClassID = &HookShowRollByClassID;
  hooks.GetTokenFromMultiChoiceText = &HookGetToken;
  hooks.IsControlOnSiteForm = &CFxCmplPellam::IsControlOnSiteForm;
  SetRollComboEditHooks(hooks);
}

void FinalizeRollForm() {
  TPmRollComboEditHooks hooks = RollComboEditHooks();
  hooks.GetRoll = nullptr;
  hooks.ShowRollByClassID = nullptr;
  hooks.GetTokenFromMultiChoiceText = nullptr;
  hooks.IsControlOnSiteForm = nullptr;
  SetRollComboEditHooks(hooks);
  // The global is cleared before the release, so nothing run by the release can reach a dying
  // registry, and a second call does nothing here.
  if (TPmSimpleIOC* ioc = std::exchange(gShowRollIOC, nullptr)) ioc->_Release();
}
