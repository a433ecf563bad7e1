/*
 * Holds frames and sub-controllers as a tree and passes operations down it: a controller's own
 * frames first, then its sub-controllers, which do the same with their members. Contexts spread
 * the same way and are kept, so that frames added later get them on joining. New members come from
 * a small container that InitializeFrameController must have filled. Dispose empties the tree, and
 * after it nothing is passed down any more.
 */
#include "frames/uFrameController.h"

#include <algorithm>

#include "appservices/uSimpleIOC.h"
#include "frames/uFrame.h"
#include "runtime/iZOZSystem.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(EFrameController)
PM_CLASS_IMPL(TPmFrameController)

namespace {
// Set by InitializeFrameController and cleared by FinalizeFrameController; New and the Add that
// builds a frame use it unchecked, so they may run only between the two.
TPmSimpleIOC* gControllerIOC = nullptr;

template <class T>
bool Holds(const std::vector<IPtr<T>>& AList, const IPtr<T>& AItem) {
  return std::find(AList.begin(), AList.end(), AItem) != AList.end();
}

template <class T>
void RemoveFirst(std::vector<IPtr<T>>& AList, T* AItem) {
  auto it = std::find(AList.begin(), AList.end(), IPtr<T>(AItem));
  // A missing item is no error: Dispose takes a sub-controller off the list before disposing it,
  // and a controller being disposed asks its parent to remove it.
  if (it != AList.end()) AList.erase(it);
}

// A frame whose dock is missing counts as not on a visible page: it is left alone.
bool OnVisiblePage(const IPtr<IPmFrame>& AFrame) {
  IPtr<IPmWinControl> dock = AsIntf<IPmFrameSetup>(AFrame)->GetDock();
  return dock && dock->IsOnVisiblePage();
}
}  // namespace

// A controller is let go after its Dispose as a rule; one that is not disposes here, where no
// error may pass, so a frame whose form fails to go is reported and dropped.
TPmFrameController::~TPmFrameController() {
  try {
    Dispose();
  } catch (...) {  // dropped on purpose: see above
    pm_detail::ReportDroppedCleanupError(u"Error disposing a frame controller let go undisposed, dropped");
  }
}

void TPmFrameController::CheckNotDisposed() const {
  if (fDisposed) throw EFrameController(u"Was disposed!");
}

// A callback that returns true ends the whole walk, so a frame that stops it also keeps the
// sub-controllers from being called.
template <class FrameCall, class ControllerCall>
void TPmFrameController::FanOut(FrameCall AOnFrame, ControllerCall AOnController) {
  // Walks a copy, as a callback may change the list, and checks each member against the live list.
  // With frames A, B and C, if A's callback removes B and adds D, then B is skipped, C is called
  // and D is not.
  const std::vector<IPtr<IPmFrame>> frames = fFrames;
  for (const IPtr<IPmFrame>& frame : frames)
    if (Holds(fFrames, frame) && AOnFrame(frame)) return;
  // Copied only once the frames are done, so a sub-controller created by a frame's callback is
  // still reached.
  const std::vector<IPtr<IPmFrameController>> controllers = fControllers;
  for (const IPtr<IPmFrameController>& controller : controllers)
    if (Holds(fControllers, controller) && AOnController(controller)) return;
}

IPtr<IPmFrameController> TPmFrameController::New() {
  CheckNotDisposed();
  IPtr<IPmFrameController> controller = AsIntf<IPmFrameController>(gControllerIOC->New(u"FrameController"));
  AsIntf<IPmAppContext2>(controller)->ConnectToAppContext(fAppContext);
  AsIntf<IPmFrameControllerInjection>(controller)->SetFrameController(this);
  // Joins the list last, so a controller whose wiring raised is never listed.
  fControllers.push_back(controller);
  return controller;
}

IPtr<IPmFrameController> TPmFrameController::New(const String& AName) {
  IPtr<IPmFrameController> controller = New();
  AsIntf<IPmFrame>(controller)->SetName(AName);
  return controller;
}

// Only takes the member off the list; disposing it stays with the caller.
void TPmFrameController::Remove(IPmFrameController* AController) { RemoveFirst(fControllers, AController); }

void TPmFrameController::Remove(IPmFrame* AFrame) { RemoveFirst(fFrames, AFrame); }

void TPmFrameController::Add(IPmFrame* AFrame) {
  CheckNotDisposed();
  if (!AFrame) throw EFrameController(u"Parameter AFrame is nil!");
  // The frame must carry its name before it is added. An empty name is compared like any other, so
  // two unnamed frames clash.
  if (FindFrame(AFrame->GetName()))
    throw EFrameController(ZOZSystem::Format(u"Parameter AFrame with name \"%s\" already exists in Frames collection",
                                             {AFrame->GetName()}));
  IPtr<IPmFrame> frame(AFrame);
  // Listed before the wiring below, so the frame can already be found by name while those calls
  // run.
  fFrames.push_back(frame);
  AsIntf<IPmAppContext2>(frame)->ConnectToAppContext(fAppContext);
  AsIntf<IPmContextualObject2>(frame)->InitContext(fContext);
  AsIntf<IPmFrameControllerInjection>(frame)->SetFrameController(this);
}

IPtr<IPmFrame> TPmFrameController::Add(const String& AFrameName, IPmWinControl* ADock, const TGUID& ACLSID,
                                       const std::vector<IPtr<IInterface>>& AContexts, TDataSource* ADataSource,
                                       const TGUID& ADataConversionCLSID, IPmFrameDataStamp* ADataStamp) {
  IPtr<IPmFrame> frame = AsIntf<IPmFrame>(gControllerIOC->New(u"Frame"));
  // Nothing here activates the frame, so no form exists yet and the name is recorded until one
  // does. The duplicate check in Add needs it.
  frame->SetName(AFrameName);
  IPtr<IPmFrameSetup> setup = AsIntf<IPmFrameSetup>(frame);
  setup->SetDock(ADock);
  setup->SetCLSID(ACLSID);
  setup->SetDataSource(ADataSource);
  setup->GetFrameContext()->Add(AContexts);
  setup->SetDataConversionCLSID(ADataConversionCLSID);
  setup->SetDataStamp(ADataStamp);
  // Comes after the setters, so that one that raises leaves no half-configured frame in the list.
  Add(frame.get());
  return frame;
}

void TPmFrameController::SetIsInteractive(bool AValue) {
  CheckNotDisposed();
  fIsInteractive = AValue;
  // Frames are not told: Activate reads the flag on their behalf.
  FanOut([](const IPtr<IPmFrame>&) { return false; },
         [&](const IPtr<IPmFrameController>& c) {
           c->SetIsInteractive(AValue);
           return false;
         });
}

void TPmFrameController::FormShow() {
  CheckNotDisposed();
  FanOut(
      [](const IPtr<IPmFrame>& f) {
        // Unlike Activate, this ignores fIsInteractive and passes over frames that are already
        // activated.
        if (OnVisiblePage(f) && !f->GetActivated()) f->Activate();
        return false;
      },
      [](const IPtr<IPmFrameController>& c) {
        c->FormShow();
        return false;
      });
}

// Searches this controller's own frames only, so the same name may be used again in a
// sub-controller. Returns null when nothing matches; FrameByName raises instead.
IPtr<IPmFrame> TPmFrameController::FindFrame(const String& AFrameName) {
  CheckNotDisposed();
  const std::vector<IPtr<IPmFrame>> frames = fFrames;
  for (const IPtr<IPmFrame>& frame : frames)
    if (frame->GetName() == AFrameName) return frame;
  return nullptr;
}

IPtr<IPmFrame> TPmFrameController::FrameByName(const String& AFrameName) {
  IPtr<IPmFrame> frame = FindFrame(AFrameName);
  if (!frame) throw EFrameController(ZOZSystem::Format(u"Frame with name \"%s\" not found", {AFrameName}));
  return frame;
}

// Runs op on each frame and, through IPmFrame, on each sub-controller.
#define PM_FRAME_FAN_OUT(op)                                                \
  FanOut(                                                                   \
      [&](const IPtr<IPmFrame>& f) {                                        \
        f->op;                                                              \
        return false;                                                       \
      },                                                                    \
      [&](const IPtr<IPmFrameController>& c) {                              \
        AsIntf<IPmFrame>(c)->op;                                            \
        return false;                                                       \
      })

void TPmFrameController::Activate() {
  CheckNotDisposed();
  FanOut(
      [this](const IPtr<IPmFrame>& f) {
        // A controller that is not interactive activates none of its own frames but still passes
        // the call on, and each sub-controller goes by its own flag.
        if (fIsInteractive && OnVisiblePage(f)) f->Activate();
        return false;
      },
      [](const IPtr<IPmFrameController>& c) {
        AsIntf<IPmFrame>(c)->Activate();
        return false;
      });
}

void TPmFrameController::Deactivate() {
  CheckNotDisposed();
  // Not limited to visible pages, so a frame whose page was hidden meanwhile is deactivated too.
  PM_FRAME_FAN_OUT(Deactivate());
}

// A controller stands for any number of frames and has no single answer, so asking raises;
// GetReadOnly does the same.
bool TPmFrameController::GetActivated() { throw EFrame(); }

void TPmFrameController::Refresh() {
  CheckNotDisposed();
  PM_FRAME_FAN_OUT(Refresh());
}

void TPmFrameController::LoadProperties(TPmParameters* ACrate) {
  CheckNotDisposed();
  // All members share one crate; a frame finds its settings under a node built from its dock path
  // and name.
  PM_FRAME_FAN_OUT(LoadProperties(ACrate));
}

void TPmFrameController::SaveProperties(TPmParameters* ACrate) {
  CheckNotDisposed();
  PM_FRAME_FAN_OUT(SaveProperties(ACrate));
}

void TPmFrameController::ResetToDefault() {
  CheckNotDisposed();
  PM_FRAME_FAN_OUT(ResetToDefault());
}

bool TPmFrameController::GetReadOnly() { throw EFrame(); }

void TPmFrameController::SetReadOnly(bool AReadOnly) {
  CheckNotDisposed();
  PM_FRAME_FAN_OUT(SetReadOnly(AReadOnly));
}

void TPmFrameController::FocusControl(TDataSource* ADataSource, const String& AFieldName, bool& AFocused) {
  // Tested before the disposed check, so a request that is already met does nothing even on a
  // disposed controller.
  if (AFocused) return;
  CheckNotDisposed();
  FanOut(
      [&](const IPtr<IPmFrame>& f) {
        f->FocusControl(ADataSource, AFieldName, AFocused);
        // Stops at the first frame that took the focus, so later ones are not activated just to
        // try.
        return AFocused;
      },
      [&](const IPtr<IPmFrameController>& c) {
        AsIntf<IPmFrame>(c)->FocusControl(ADataSource, AFieldName, AFocused);
        return AFocused;
      });
}

bool TPmFrameController::CanLeave() {
  CheckNotDisposed();
  bool result = true;
  // The assignment inside the negation is intended: it stores the answer and stops at the first
  // refusal. For answers true, false, true the third frame is not asked and the result is false.
  // With no members the result stays true.
  FanOut([&](const IPtr<IPmFrame>& f) { return !(result = f->CanLeave()); },
         [&](const IPtr<IPmFrameController>& c) { return !(result = AsIntf<IPmFrame>(c)->CanLeave()); });
  return result;
}

void TPmFrameController::Resync() {
  CheckNotDisposed();
  PM_FRAME_FAN_OUT(Resync());
}

void TPmFrameController::SetFirstFocus() {
  CheckNotDisposed();
  PM_FRAME_FAN_OUT(SetFirstFocus());
}

void TPmFrameController::DatasetChangedOn(TDataSource* ADataSource, IPmDatasetEvents* ADataset) {
  CheckNotDisposed();
  FanOut(
      [&](const IPtr<IPmFrame>& f) {
        AsIntf<IPmFrame2>(f)->DatasetChangedOn(ADataSource, ADataset);
        return false;
      },
      [&](const IPtr<IPmFrameController>& c) {
        AsIntf<IPmFrame2>(c)->DatasetChangedOn(ADataSource, ADataset);
        return false;
      });
}

void TPmFrameController::InitContext(const IPtr<IPmContext>& AContext) {
  CheckNotDisposed();
  // Stored before the walk, so a frame added by a callback gets the new context from Add although
  // the walk passes it by.
  fContext = AContext;
  FanOut(
      [&](const IPtr<IPmFrame>& f) {
        AsIntf<IPmContextualObject2>(f)->InitContext(AContext);
        return false;
      },
      [&](const IPtr<IPmFrameController>& c) {
        AsIntf<IPmContextualObject2>(c)->InitContext(AContext);
        return false;
      });
}

void TPmFrameController::ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) {
  CheckNotDisposed();
  fAppContext = AAppContext;
  FanOut(
      [&](const IPtr<IPmFrame>& f) {
        AsIntf<IPmAppContext2>(f)->ConnectToAppContext(AAppContext);
        return false;
      },
      [&](const IPtr<IPmFrameController>& c) {
        AsIntf<IPmAppContext2>(c)->ConnectToAppContext(AAppContext);
        return false;
      });
}

void TPmFrameController::Dispose() {
  // Leaving the parent may drop the last outside reference to this controller.
  IPtr<IPmDisposable> keep;
  // During destruction no reference may be taken, as releasing it would start the destruction
  // again.
  if (!Destroying()) keep = static_cast<IPmDisposable*>(this);
  // The parent is cleared before the call, so a nested or second Dispose does not leave it twice.
  if (IPtr<IPmFrameController> parent = std::exchange(fParentController, nullptr))
    parent->Remove(static_cast<IPmFrameController*>(this));
  if (fDisposed) return;
  // Every member goes whatever fails: the first failure passes on once all are done, the
  // others are reported.
  TFirstError failed;
  while (!fFrames.empty()) {
    // The local reference keeps the frame alive once it is off the list. Taking the front anew
    // each time allows for members that come or go during a dispose.
    IPtr<IPmFrame> frame = fFrames.front();
    fFrames.erase(fFrames.begin());
    failed.Attempt([&] { AsIntf<IPmDisposable>(frame)->Dispose(); });
  }
  // Set only now, so frames could still call this controller while they went. From here New and
  // Add raise, and the lists cannot grow again while the sub-controllers go.
  fDisposed = true;
  while (!fControllers.empty()) {
    IPtr<IPmFrameController> controller = fControllers.front();
    fControllers.erase(fControllers.begin());
    failed.Attempt([&] { AsIntf<IPmDisposable>(controller)->Dispose(); });
  }
  // Dropping a context may release its last reference and raise, so this counts as a step of its
  // own.
  failed.Attempt([this] { fAppContext = nullptr; });
  failed.Attempt([this] { fContext = nullptr; });
  failed.Rethrow();
}

void InitializeFrameController() {
  gControllerIOC = New<TPmSimpleIOC>();
  // This one reference keeps the container alive until FinalizeFrameController releases it.
  gControllerIOC->_AddRef();
  // The keys must match the strings passed to the container's New above.
  gControllerIOC->RegisterType(u"FrameController", [] {
    return IPtr<IInterface>(static_cast<IPmFrameController*>(New<TPmFrameController>()));
  });
  gControllerIOC->RegisterType(u"Frame", [] { return IPtr<IInterface>(static_cast<IPmFrame*>(New<TPmFrame>())); });
}

void FinalizeFrameController() {
  // Cleared before the release, so a second call does nothing.
  if (TPmSimpleIOC* ioc = std::exchange(gControllerIOC, nullptr)) ioc->_Release();
}
