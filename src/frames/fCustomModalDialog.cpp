/*
 * Implements a modal form that hosts a frame controller, works in a company context and keeps its
 * settings in the company cache. InitializeCustomModalDialog must run before a dialog is
 * constructed, since the constructor takes its controller from the container gIOC. InitContext
 * supplies the context and creates fLoadPars; the first show then loads the settings into controls
 * and frames and keeps a copy in fLoadPars. The close query gathers the settings again and writes
 * them only if they differ from that copy.
 */
#include "frames/fCustomModalDialog.h"

#include "frames/uFrameController.h"

#include "backend/iObjectSpaces.h"
#include "controls/uNCLDlgFunc.h"
#include "editors/uPmRollComboEditsProperties.h"
#include "persistence/uParams.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "runtime/uZOZObjects.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TPmCustomModalDialog)

namespace {
// Holds one counted reference between InitializeCustomModalDialog and FinalizeCustomModalDialog;
// null before and after.
TPmSimpleIOC* gIOC = nullptr;
constexpr UINT WM_DIALOG_REDRAW = 0x4429;
constexpr const Char* cRollComboEdits = u"RollComboEdits";


}  // namespace

TPmCustomModalDialog::TPmCustomModalDialog(TComponent* AComponent) : inherited(AComponent) {
  SetCaption(u"Filtr");
  SetClientSize(331, 162);
  SetPosition(poScreenCenter);
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetHeight(-11);
  OnShow = TNotifyEvent(this, &TPmCustomModalDialog::FormShow);
  OnCloseQuery = TCloseQueryEvent(this, &TPmCustomModalDialog::FormCloseQuery);
  OnDestroy = TNotifyEvent(this, &TPmCustomModalDialog::FormDestroy);
  // A process that never started the dialog layer gets an error, not a dialog half made.
  if (!gIOC) throw Exception(u"The modal dialogs' unit is not initialised.");
  fFrameController = AsIntf<IPmFrameController>(gIOC->New(cFrameControllerTypeName));
  FrameControllerCreated();
}

// The frames go first, and a frame that fails to go still leaves the form to go on: out of
// the screen's list, its controls freed.
void TPmCustomModalDialog::BeforeDestruction() {
  TScopeExit formGoes([this] { inherited::BeforeDestruction(); });
  // The member is emptied before Dispose runs, so dialog methods reached during disposal see null
  // and skip the controller.
  if (IPtr<IPmFrameController> controller = std::exchange(fFrameController, nullptr))
    AsIntf<IPmDisposable>(controller)->Dispose();
}

// BeforeDestruction disposed the frames; the controller's own reference, if any is left, goes
// with the member (a controller let go undisposed reports a failing dispose itself).
TPmCustomModalDialog::~TPmCustomModalDialog() {
  FreeObj(std::exchange(fLoadPars, nullptr));  // a dialog destroyed before its window's destroy handler ran
}

// With the name Filter1 the key is CustModalDlg\Filter1\. Dialogs giving the same name share their
// settings, and a changed name no longer finds the old ones.
String TPmCustomModalDialog::GetPropertiesKey() { return u"CustModalDlg\\" + GetPropertiesName() + u"\\"; }

String TPmCustomModalDialog::GetPropertiesName() { return Name(); }

bool TPmCustomModalDialog::IsResizable() { return BorderStyle() == bsSizeable || BorderStyle() == bsSizeToolWin; }

bool TPmCustomModalDialog::AutoStoreProperties() { return true; }

// The dialog works on its own clone of the company context, while the controller gets the caller's
// context. A null context clears fContext but leaves the application context as it was.
void TPmCustomModalDialog::InitContext(const IPtr<IPmContext>& AContext) {
  fContext = AContext ? CloneCompanyContext(AContext) : nullptr;
  // Created once and kept on later calls, so settings already loaded remain available for the
  // comparison on saving.
  if (!fLoadPars) fLoadPars = New<TPmParameters>();
  if (fFrameController) AsIntf<IPmContextualObject2>(fFrameController)->InitContext(AContext);
  if (AContext) ConnectToAppContext(AContext->GetAppContext());
  ContextInitialized();
}

void TPmCustomModalDialog::ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) {
  fAppContext = AAppContext;
  if (fFrameController) AsIntf<IPmAppContext2>(fFrameController)->ConnectToAppContext(AAppContext);
}

IPtr<IPmApplicationContext> TPmCustomModalDialog::GetAppContext() {
  // Fetched on first need and then kept; the error below is raised only if neither source gives
  // one.
  if (!fAppContext && fContext) fAppContext = fContext->GetAppContext();
  if (!fAppContext) throw PmError(1553, u"Aplikační kontext není k dispozici!", esFatal);
  return fAppContext;
}

IPtr<IPmFrameController> TPmCustomModalDialog::FrameController() const { return fFrameController; }

Integer TPmCustomModalDialog::MessageBox(const String& ACaption, const String& AText, TMsgDlgType AType,
                                         TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams,
                                         bool AWithBeep) {
  return ShowMessageBox(ACaption, AText, AType, AButtons, ADefault, AParams, GetMessageParentForm(), AWithBeep, 0);
}

void TPmCustomModalDialog::ShowMessage(const String& ACaption, const String& AText, TMsgDlgType AType,
                                       bool AWithBeep) {
  ShowMessageDialog(ACaption, AText, AType, GetMessageParentForm(), AWithBeep, 0);
}

// Picks the owner window of a message: this dialog once visible, else fParentForm, else the form
// its owner redirects to, else null.
TCustomForm* TPmCustomModalDialog::GetMessageParentForm() {
  if (Visible()) return this;
  if (fParentForm) return fParentForm;
  IPtr<IPmParentFormSource> source;
  if (Owner() && Supports(static_cast<TObject*>(Owner()), source)) return source->RedirectParentForm(true);
  return nullptr;
}

void TPmCustomModalDialog::DialogLoadProperties() {
  if (!AutoStoreProperties() || fPropertyLoaded) return;
  // Set before the load, so neither a failed load nor a later show repeats it. The context
  // therefore has to be set before the first show.
  fPropertyLoaded = true;
  LoadStoredProperties();
}

namespace {
// Runs AWork on the stored settings; a failure shows AText instead of reaching the caller.
template <class F>
void ShowingSettingsFailure(TPmCustomModalDialog* ADialog, const Char* AText, F&& AWork) {
  try {
    AWork();
  } catch (const ETCPError&) {  // a lost connection ends the session, not just the settings
    throw;
  } catch (...) {
    ADialog->ShowMessage(u"Chyba", AText, ZOZMessageBox::mdError, false);
  }
}
}  // namespace

void TPmCustomModalDialog::LoadStoredProperties() {
  if (!GetContext()) return;
  TFreedAtScopeEnd tree(New<TPmParameters>());
  try {
    GetContext()->GetCompanyCache()->LoadProperties(GetPropertiesKey(), tree.get());
  } catch (...) {
    // Opens with the defaults; saving them would overwrite settings that may still be there.
    fStoreReadFailed = true;
    ZOZSystem::ODS(u"CustomModalDialog %s: the stored settings could not be read: %s",
                   {GetPropertiesName(), CurrentExceptionMessage()});
    // Drops whatever an interrupted read had already put in, so the steps below find no stored
    // members.
    tree.get()->Clear();
  }
  ShowingSettingsFailure(this, u"Nepodařilo se načíst parametry nastavení.", [&] {
    LoadingProperties(tree.get());
    AfterLoadingProperties();
    // Becomes the baseline for SaveStoredProperties; reached only if both steps above succeed.
    if (fLoadPars) fLoadPars->Assign(tree.get());
  });
}

void TPmCustomModalDialog::SaveStoredProperties() {
  if (!GetContext() || fStoreReadFailed) return;
  ShowingSettingsFailure(this, u"Nepodařilo se uložit parametry nastavení.", [&] {
    TFreedAtScopeEnd tree(New<TPmParameters>());
    SavingProperties(tree.get());
    // Settings equal to the loaded ones cause no write to the cache.
    if (!SameParameters(tree.get(), fLoadPars)) GetContext()->GetCompanyCache()->SaveProperties(GetPropertiesKey(), tree.get());
  });
}

void TPmCustomModalDialog::LoadingProperties(TPmParameters* AParams) {
  if (IsResizable()) {
    // Height and width are tested separately and must be smaller than the screen. On a screen 1080
    // high a stored 900 is applied, while 1080 or 1200 is ignored and the form keeps its present
    // height.
    if (TPmParameter* h = AParams->ParamByName(u"FH"); h && h->GetAsInteger() < Screen()->Height())
      SetHeight(h->GetAsInteger());
    if (TPmParameter* w = AParams->ParamByName(u"FW"); w && w->GetAsInteger() < Screen()->Width())
      SetWidth(w->GetAsInteger());
  }
  if (TPmParameter* edits = AParams->ParamByName(cRollComboEdits)) LoadRollComboEditsProperties(edits, this, String());
  if (fFrameController) AsIntf<IPmFrame>(fFrameController)->LoadProperties(AParams);
}

namespace {
// A crate saved into again keeps one member of each name: an earlier one is emptied in place
// (one of another type is replaced), so settings do not grow with every save.
TPmParameter* FreshMember(TPmParameters* AParams, TPmDataType AType, const String& AName) {
  const Integer i = AParams->IndexOfName(AName);
  if (i < 0) return AParams->NewFromDataType(AType, AName);
  TPmParameter* old = AParams->GetParam(i);
  // Emptying in place keeps the member's position in the list.
  if (old->DataType() == AType) {
    old->Clear();
    return old;
  }
  TPmParameter* fresh = AParams->NewFromDataType(AType, AName);
  // The move pushes the old member one place down, which is why i + 1 is deleted. With A, old, C
  // and the new member at the end, i is 1: the move gives A, new, old, C, and deleting index 2
  // removes the old one.
  AParams->MoveMember(AParams->IndexOf(fresh), i);
  AParams->Delete(i + 1);
  return fresh;
}
}  // namespace

void TPmCustomModalDialog::SavingProperties(TPmParameters* AParams) {
  if (IsResizable()) {
    WINDOWPLACEMENT placement{};
    TRect normal = BoundsRect();
    if (HandleAllocated() && GetWindowPlacement(Handle(), &placement)) normal = placement.rcNormalPosition;
    FreshMember(AParams, dtInteger, u"FH")->SetAsInteger(normal.Height());
    FreshMember(AParams, dtInteger, u"FW")->SetAsInteger(normal.Width());
  }
  // Goes through FreshMember so that entries from an earlier save into the same set do not remain
  // beside the new ones.
  SaveRollComboEditsProperties(FreshMember(AParams, dtList, cRollComboEdits), this, String());
  if (fFrameController) AsIntf<IPmFrame>(fFrameController)->SaveProperties(AParams);
}

void TPmCustomModalDialog::FormShow(TObject*) {
  // Comes before the controller's FormShow, so the frames already have their stored settings when
  // they are told of the show.
  DialogLoadProperties();
  if (fFrameController) {
    fFrameController->SetIsInteractive(true);
    fFrameController->FormShow();
  }
}

// Leaves the close flag untouched, so this handler does not refuse the close. Saving happens here
// because the controls and frames still exist to be read.
void TPmCustomModalDialog::FormCloseQuery(TObject*, bool&) {
  if (AutoStoreProperties()) SaveStoredProperties();
}

// The exchange leaves null behind, so the destructor does not free the same object again.
void TPmCustomModalDialog::FormDestroy(TObject*) { FreeObj(std::exchange(fLoadPars, nullptr)); }

void TPmCustomModalDialog::CreateParams(TCreateParams& params) {
  // The inherited call fills the structure first; the modal settings are then applied on top of
  // it.
  inherited::CreateParams(params);
  CFxShowWindows::CreateModalFormParams(this, params);
}

void TPmCustomModalDialog::WndProc(TMessage& msg) {
  if (msg.Msg == WM_DIALOG_REDRAW) {
    // Marks the whole window, its frame and all child windows for repainting. Without
    // RDW_UPDATENOW the painting itself waits for the later paint messages.
    RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_NOINTERNALPAINT | RDW_ALLCHILDREN | RDW_FRAME);
    return;
  }
  inherited::WndProc(msg);
}

// Lends the pointer without adding a reference; null while the unit is not initialised.
TPmSimpleIOC* CustomModalDialogIOC() { return gIOC; }

void InitializeCustomModalDialog() {
  gIOC = New<TPmSimpleIOC>();
  // The unit's own reference keeps the container alive when interface pointers to it come and go.
  gIOC->_AddRef();
  // The factory creates a new controller each time it runs.
  gIOC->RegisterType(cFrameControllerTypeName, [] {
    return IPtr<IInterface>(static_cast<IPmFrameController*>(New<TPmFrameController>()));
  });
}

void FinalizeCustomModalDialog() {
  // Gives back only the unit's reference, so anyone still holding one keeps the container alive. A
  // repeated call finds null and does nothing.
  if (gIOC) gIOC->_Release();
  gIOC = nullptr;
}

// --- The dialog's object space ---

IPtr<IPmObjectSpace> TPmCustomModalDialog::ObjectSpace() {
  // InitContext must have been given a context first; after a null one this assertion fails too.
  PM_ASSERT(fContext, u"fCustomModalDialog: no context");
  return fContext->GetObjectSpace();
}
