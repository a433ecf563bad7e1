/*
 * Lets a frame be named, configured and refreshed before its form exists, by routing operations
 * through a state object. TPmFrame holds three behaviours that share one activate event; the
 * current one receives each call together with fFrame, which is the null frame at first and the
 * real form later. Activate has TNewAndDock make and dock the form, switches to the visible
 * behaviour and replays what the event recorded. After Dispose, calls that need the set-up throw
 * EFrame. InitializeFrame must run before the first frame is constructed, as the constructors take
 * their parts from its registries.
 */
#include "frames/uFrame.h"

#include "appservices/uSimpleIOC.h"
#include "backend/iClassFactory.h"
#include "editors/uPmPageControl.h"
#include "frames/uFrameActivateEvent.h"
#include "frames/uFrameBehavior.h"
#include "frames/uFrameContextContainer.h"
#include "persistence/uParams.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EFrame)
PM_CLASS_IMPL(ENewAndDock)
PM_CLASS_IMPL(TPmFrameAfterScrollHandler)
PM_CLASS_IMPL(TPmFrame)
PM_CLASS_IMPL(TPmFrame::TNewAndDock)
PM_CLASS_IMPL(TPmNullFrame)

namespace {
TPmSimpleIOC* gFrameIOC = nullptr;
TPmSimpleIOC* gNewAndDockIOC = nullptr;

constexpr TGUID kNullGUID{};

// The host's object of that class, from the application context's class factory.
IPtr<IInterface> CreateHostObject(const IPtr<IPmApplicationContext>& AAppContext, const TGUID& AClassID) {
  if (!AAppContext) throw EFrame(u"The frame has no application context.");
  return GetExtension<IPmClassFactory>(AAppContext.get())->CreateObject(AClassID);
}

template <class I>
IPtr<I> NewFromFrameIOC(const Char* AName) {
  return AsIntf<I>(gFrameIOC->New(AName));
}
}  // namespace

// --- TPmFrame ---

TPmFrame::TPmFrame() {
  // One event is shared by the three behaviours and by TNewAndDock, so what is recorded in one
  // state can be replayed in another.
  fActivateEvent = NewFromFrameIOC<IPmFrameActivateEvent>(u"ActivateEvent");
  fBehaviorNotCreated = NewFromFrameIOC<IPmFrameBehavior>(u"BehaviorNotCreated");
  fBehaviorNotCreated->SetActivateEvent(fActivateEvent.get());
  fBehaviorNotVisible = NewFromFrameIOC<IPmFrameBehavior>(u"BehaviorNotVisible");
  fBehaviorNotVisible->SetActivateEvent(fActivateEvent.get());
  fBehaviorVisible = NewFromFrameIOC<IPmFrameBehavior>(u"BehaviorVisible");
  fBehaviorVisible->SetActivateEvent(fActivateEvent.get());
  fBehavior = fBehaviorNotCreated;
  fFrame = NewFromFrameIOC<IPmFrame>(u"NullFrame");
  fNewAndDock = NewFromFrameIOC<INewAndDock>(u"NewAndDock");
  fNewAndDock->SetActivateEvent(fActivateEvent.get());
  // The handler reaches this object only until Dispose, which runs before it goes.
  fHandlerOnAfterScroll = New<TPmFrameAfterScrollHandler>([this] {
    if (fFrame) fBehavior->Refresh(fFrame.get());
  });
}

void TPmFrame::BeforeDestruction() {
  // The scope guard runs the inherited part last, even when Dispose throws.
  TScopeExit base([this] { inherited::BeforeDestruction(); });
  Dispose();
}

TPmFrame::INewAndDock* TPmFrame::NewAndDock() {
  // A frame someone still holds after its controller disposed it gives a clear error.
  if (!fNewAndDock) throw EFrame(u"The frame was disposed.");
  return fNewAndDock.get();
}

IPtr<IPmFrameSetup> TPmFrame::Setup() { return AsIntf<IPmFrameSetup>(IPtr<INewAndDock>(NewAndDock())); }

void TPmFrame::Activate() {
  // Makes the form on the first call and puts it into fFrame; later calls find the form and return
  // at once. If it throws, fFrame and fBehavior are unchanged, so Activate can be tried again.
  NewAndDock()->Execute(fFrame);
  fBehavior = fBehaviorVisible;
  // The replay has to wait until fFrame is the form. Properties are loaded before the refresh and
  // resync, and a refresh is pending after creation because Execute records one.
  fActivateEvent->SetName(fFrame.get());
  AsIntf<IPmFrameForm>(fFrame)->ActivateDataSource();
  fActivateEvent->LoadProperties(fFrame.get());
  fActivateEvent->SetReadOnly(fFrame.get());
  fActivateEvent->Refresh(fFrame.get());
  fActivateEvent->Resync(fFrame.get());
  fActivateEvent->SetFirstFocus(fFrame.get());
  fBehaviorVisible->Activate(fFrame.get());
}

void TPmFrame::Deactivate() {
  // Called only for its check: a disposed frame throws EFrame here instead of passing a null
  // fFrame on. The forwarding methods below begin the same way.
  NewAndDock();
  if (fBehavior->Deactivate(fFrame.get())) fBehavior = fBehaviorNotVisible;
}

bool TPmFrame::GetActivated() { return fBehavior == fBehaviorVisible; }

void TPmFrame::Refresh() {
  NewAndDock();
  fBehavior->Refresh(fFrame.get());
}

String TPmFrame::GetName() {
  NewAndDock();
  return fBehavior->GetName(fFrame.get());
}

void TPmFrame::SetName(const String& AValue) {
  NewAndDock();
  fBehavior->SetName(fFrame.get(), AValue);
}

String TPmFrame::SettingsKey() {
  IPtr<IPmWinControl> dock = Setup()->GetDock();
  if (!dock) throw EFrame(ZOZSystem::Format(u"Frame \"%s\" has no dock.", {GetName()}));
  // A dock path of Orders.Detail and the name Rows give the key Orders.Detail.Rows. Loading and
  // saving both build it here, so a renamed or re-docked frame looks under a different node.
  return dock->TabbedParentPath() + u"." + GetName();
}

void TPmFrame::LoadProperties(TPmParameters* ACrate) {
  // A null crate is passed on without building a key, so this case works for a frame that has no
  // dock.
  if (!ACrate) {
    NewAndDock();
    fBehavior->LoadProperties(fFrame.get(), nullptr);
    return;
  }
  const String key = SettingsKey();
  TPmParameters* frames = ACrate->GetOrCreateParam(dtList, u"Frames")->AsList();
  TPmParameter* found = frames->ParamByName(key);
  TPmParameters* node = found ? found->AsList() : nullptr;
  // The node is created even if there is no converter. Since it then exists in the crate, the next
  // load finds it and the conversion is not run a second time.
  if (!node) {
    node = frames->NewFromDataType(dtList, key)->AsList();
    const TGUID conversion = Setup()->GetDataConversionCLSID();
    if (conversion != kNullGUID) {
      IPtr<IPmFrameDataConversion> converter =
          AsIntf<IPmFrameDataConversion>(CreateHostObject(GetAppContext(), conversion));
      if (!converter) RaiseIntfCastError();  // the factory knows no such class
      converter->Convert(ACrate, node);
    }
  }
  fBehavior->LoadProperties(fFrame.get(), node);
}

void TPmFrame::SaveProperties(TPmParameters* ACrate) {
  // Nothing to save into.
  if (!ACrate) return;
  const String key = SettingsKey();
  TPmParameters* frames = ACrate->GetOrCreateParam(dtList, u"Frames")->AsList();
  fBehavior->SaveProperties(fFrame.get(), frames->GetOrCreateParam(dtList, key)->AsList());
}

void TPmFrame::ResetToDefault() {
  NewAndDock();
  fBehavior->ResetToDefault(fFrame.get());
}

bool TPmFrame::GetReadOnly() {
  NewAndDock();
  return fBehavior->GetReadOnly(fFrame.get());
}

void TPmFrame::SetReadOnly(bool AReadOnly) {
  NewAndDock();
  fBehavior->SetReadOnly(fFrame.get(), AReadOnly);
}

void TPmFrame::FocusControl(TDataSource* ADataSource, const String& AFieldName, bool& AFocused) {
  NewAndDock();
  IPtr<IPmFrame> frame = fFrame;  // activation replaces fFrame
  fBehavior->FocusControl(static_cast<IPmFrame*>(this), frame.get(), ADataSource, AFieldName, AFocused);
}

bool TPmFrame::CanLeave() {
  NewAndDock();
  return fBehavior->CanLeave(fFrame.get());
}

void TPmFrame::Resync() {
  NewAndDock();
  fBehavior->Resync(fFrame.get());
}

void TPmFrame::SetFirstFocus() {
  NewAndDock();
  fBehavior->SetFirstFocus(fFrame.get());
}

void TPmFrame::DatasetChangedOn(TDataSource* ADataSource, IPmDatasetEvents* ADataset) {
  // A disposed frame ignores the event instead of throwing, since fNewAndDock is tested before
  // Setup is called. Changes of other data sources are ignored too.
  if (!fNewAndDock || !fHandlerOnAfterScroll || !ADataset || ADataSource != Setup()->GetDataSource()) return;
  if (ADataSource && ADataSource->DataSet())
    ADataset->AddEvent(fHandlerOnAfterScroll.get());
  else
    ADataset->RemoveEvent(fHandlerOnAfterScroll.get());
}

IPtr<IPmWinControl> TPmFrame::GetDock() { return Setup()->GetDock(); }
void TPmFrame::SetDock(IPmWinControl* AValue) { Setup()->SetDock(AValue); }
TDataSource* TPmFrame::GetDataSource() { return Setup()->GetDataSource(); }
void TPmFrame::SetDataSource(TDataSource* AValue) { Setup()->SetDataSource(AValue); }
TGUID TPmFrame::GetCLSID() { return Setup()->GetCLSID(); }

void TPmFrame::SetCLSID(const TGUID& AValue) {
  IPtr<IPmFrameSetup> setup = Setup();
  if (AValue == setup->GetCLSID()) return;
  // The frame object lets go of the old form before the set-up disposes it, and the next Activate
  // makes a form of the new class. The shared event keeps whatever it has recorded.
  fBehavior = fBehaviorNotCreated;
  fFrame = NewFromFrameIOC<IPmFrame>(u"NullFrame");
  setup->SetCLSID(AValue);
}

IPtr<IPmFrameContextContainer> TPmFrame::GetFrameContext() { return Setup()->GetFrameContext(); }
TGUID TPmFrame::GetDataConversionCLSID() { return Setup()->GetDataConversionCLSID(); }
void TPmFrame::SetDataConversionCLSID(const TGUID& AValue) { Setup()->SetDataConversionCLSID(AValue); }
IPtr<IPmFrameDataStamp> TPmFrame::GetDataStamp() { return Setup()->GetDataStamp(); }
void TPmFrame::SetDataStamp(IPmFrameDataStamp* AValue) { Setup()->SetDataStamp(AValue); }

IPtr<IPmFrameController> TPmFrame::GetFrameController() {
  // The controller and context getters return null after Dispose, whereas their setters go through
  // NewAndDock and throw.
  return fNewAndDock ? AsIntf<IPmFrameControllerKeeper>(fNewAndDock)->GetFrameController() : nullptr;
}
void TPmFrame::SetFrameController(IPmFrameController* AValue) {
  AsIntf<IPmFrameControllerInjection>(IPtr<INewAndDock>(NewAndDock()))->SetFrameController(AValue);
}
IPtr<IPmContext> TPmFrame::GetContext() {
  return fNewAndDock ? AsIntf<IPmContextualObject>(fNewAndDock)->GetContext() : nullptr;
}
void TPmFrame::InitContext(const IPtr<IPmContext>& AContext) {
  // TNewAndDock keeps the context for a form made later by Execute, while the current frame gets
  // it right away.
  AsIntf<IPmContextualObject2>(IPtr<INewAndDock>(NewAndDock()))->InitContext(AContext);
  AsIntf<IPmContextualObject2>(fFrame)->InitContext(AContext);
}
IPtr<IPmApplicationContext> TPmFrame::GetAppContext() {
  return fNewAndDock ? AsIntf<IPmAppContext>(fNewAndDock)->GetAppContext() : nullptr;
}
void TPmFrame::ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) {
  AsIntf<IPmAppContext2>(IPtr<INewAndDock>(NewAndDock()))->ConnectToAppContext(AAppContext);
  AsIntf<IPmAppContext2>(fFrame)->ConnectToAppContext(AAppContext);
}

void TPmFrame::Dispose() {
  // A null fNewAndDock is what marks the object as disposed. Dropping fFrame first leaves the form
  // to TNewAndDock, which disposes it.
  fActivateEvent = nullptr;
  fFrame = nullptr;
  ::Dispose<IPmDataSetNotifyEventHandler>::Now(fHandlerOnAfterScroll);
  ::Dispose<INewAndDock>::Now(fNewAndDock);
}

// --- TPmFrame::TNewAndDock ---

TPmFrame::TNewAndDock::TNewAndDock() {
  fFrameContext = AsIntf<IPmFrameContextContainer>(gNewAndDockIOC->New(u"FrameContext"));
}

void TPmFrame::TNewAndDock::BeforeDestruction() {
  TScopeExit base([this] { inherited::BeforeDestruction(); });
  Dispose();
}


void TPmFrame::TNewAndDock::Execute(IPtr<IPmFrame>& AFrame) {
  if (fFrame) return;
  if (fCLSID == kNullGUID) throw ENewAndDock();
  IPtr<IPmFrameForm> form = AsIntf<IPmFrameForm>(CreateHostObject(fAppContext, fCLSID));
  if (!form) RaiseIntfCastError();  // the factory knows no such class
  // Set before docking, so a nested Execute during the set-up returns at once instead of making a
  // second form.
  fFrame = form;
  TScopeExit onFailure([&] {
    // A form that failed its set-up is dropped, so that the next activation makes a new one
    // instead of working on a half-docked form.
    fFrame = nullptr;
    IPtr<IPmDisposable> disposable;
    if (Supports(form, disposable)) disposable->Dispose();
  });
  // The form gets its controller and contexts before Dock, and its data source before AfterDocked,
  // so both steps can rely on them.
  AsIntf<IPmFrameControllerInjection>(form)->SetFrameController(fFrameController.get());
  form->SetFrameContext(fFrameContext.get());
  IPtr<IPmAppContext2> appContext2;
  if (Supports(form, appContext2)) appContext2->ConnectToAppContext(fAppContext);
  IPtr<IPmContextualObject2> contextual2;
  if (Supports(form, contextual2)) contextual2->InitContext(fContext);
  form->Dock(fDock.get());
  form->SetDataSource(fDataSource);
  form->AfterDocked();
  fActivateEvent->SwitchRefreshOn();
  // Handed out last, so the caller does not receive a form whose set-up failed.
  AFrame = AsIntf<IPmFrame>(form);
  onFailure.Dismiss();
}

void TPmFrame::TNewAndDock::DisposeForm() {
  if (!fFrame) return;
  // The field is emptied before the form is disposed, so a call back into DisposeForm finds
  // nothing to do.
  IPtr<IPmFrameForm> form = std::exchange(fFrame, nullptr);
  AsIntf<IPmDisposable>(form)->Dispose();
}

void TPmFrame::TNewAndDock::SetCLSID(const TGUID& AValue) {
  // Without this, Execute would find the old form and keep using it under the new class.
  DisposeForm();
  fCLSID = AValue;
}

void TPmFrame::TNewAndDock::Dispose() {
  DisposeForm();
  fDataStamp = nullptr;
  fFrameContext = nullptr;
  fFrameController = nullptr;
  fDataSource = nullptr;
  fActivateEvent = nullptr;
  fDock = nullptr;
  fContext = nullptr;
  fAppContext = nullptr;
}

// --- The registries ---

void InitializeFrame() {
  // Each registered function makes a fresh object, so frames do not share events or behaviours.
  // The casts pick one interface as the way to IInterface for objects that implement several.
  gFrameIOC = New<TPmSimpleIOC>();
  gFrameIOC->_AddRef();
  gFrameIOC->RegisterType(u"NewAndDock", [] {
    return IPtr<IInterface>(static_cast<TPmFrame::INewAndDock*>(New<TPmFrame::TNewAndDock>()));
  });
  gFrameIOC->RegisterType(u"NullFrame", [] { return IPtr<IInterface>(static_cast<IPmFrame*>(New<TPmNullFrame>())); });
  gFrameIOC->RegisterType(u"ActivateEvent", [] {
    return IPtr<IInterface>(static_cast<IPmFrameActivateEvent*>(New<TPmFrameActivateEvent>()));
  });
  gFrameIOC->RegisterType(u"BehaviorNotCreated", [] {
    return IPtr<IInterface>(static_cast<IPmFrameBehavior*>(New<TPmFrameBehaviorNotCreated>()));
  });
  gFrameIOC->RegisterType(u"BehaviorVisible", [] {
    return IPtr<IInterface>(static_cast<IPmFrameBehavior*>(New<TPmFrameBehaviorVisible>()));
  });
  gFrameIOC->RegisterType(u"BehaviorNotVisible", [] {
    return IPtr<IInterface>(static_cast<IPmFrameBehavior*>(New<TPmFrameBehaviorNotVisible>()));
  });
  gNewAndDockIOC = New<TPmSimpleIOC>();
  gNewAndDockIOC->_AddRef();
  gNewAndDockIOC->RegisterType(u"FrameContext", [] {
    return IPtr<IInterface>(static_cast<IPmFrameContextContainer*>(New<TPmFrameContextContainer>()));
  });
}

void FinalizeFrame() {
  // The pointer is cleared before the release and a null one is skipped, so a second call does
  // nothing.
  if (TPmSimpleIOC* ioc = std::exchange(gNewAndDockIOC, nullptr)) ioc->_Release();
  if (TPmSimpleIOC* ioc = std::exchange(gFrameIOC, nullptr)) ioc->_Release();
}
