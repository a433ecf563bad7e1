/*
 * Builds and drives the profiler window: its actions, tool bar and result pages. The factory
 * registered at the end creates the form, connects the application context and then calls
 * Initialize, which needs that context, and BeforeShow. Recording goes through fProfilerHandler.
 * Results, whether replayed from a recording or loaded from a file, arrive in ShowOutputs, which
 * keeps them in fOutputs and gives each one to a frame. Outputs, frames and pages share one index
 * order: 0 for area, class and method, 1 for area and method, 2 for area.
 */
#include "profiler/fProfilingForm.h"

#include "controls/iNCLDialogs.h"
#include "controls/iZOZMessageBox.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uNCLPanel.h"
#include "editors/uNCLPageControl.h"
#include "editors/uNCLToolBar.h"
#include "editors/uPmMemo.h"
#include "profiler/fProfilingHandlerFrame.h"
#include "profiler/fThreadsEditor.h"
#include "profiler/uProfilerACe.h"
#include "profiler/uProfilingViewModel.h"
#include "sys/system/FileSystem.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/win/Messages.h"

PM_CLASS_IMPL(TPmProfilingForm)

TPmProfilingForm::TPmProfilingForm(TComponent* AOwner) : TImplements(AOwner) {
  SetName(u"PmProfilingForm");
  SetCaption(u"Profiler");
  SetClientSize(1000, 700);
  SetWindowState(wsMaximized);

  // The actions must exist before the tool bar is made, because its button table copies their
  // pointers; in the other order the buttons would get no action.
  CreateActions();
  CreateToolBar();
  CreatePages();
  OnActivate = TNotifyEvent(this, &TPmProfilingForm::FormActivate);
  // Created without an owner, so BeforeDestruction has to free it. The one instance is kept for
  // the life of the form, and its memo holds the thread IDs that DoStart reads.
  fThreadsEdit = New<TfrmThreadsEditor>(nullptr);
}

// The actions with their keys.
void TPmProfilingForm::CreateActions() {
  aclProfiler = New<TActionList>(this);
  aclProfiler->SetName(u"aclProfiler");
  aclProfiler->OnUpdate = TActionEvent(this, &TPmProfilingForm::aclProfilerUpdate);
  // Action is a reference to the form's own field, so the loop below sets actStart and the others
  // through the table. A Key of 0 means no shortcut.
  struct TActionDef {
    TAction*& Action;
    const char16_t *Name, *Caption, *Hint;
    TShortCut Key;
    void (TPmProfilingForm::*Execute)(TObject*);
  } actions[] = {
      {actStart, u"actStart", u"Start", u"Start", ShortCut(VK_F1, ssCtrl), &TPmProfilingForm::actStartExecute},
      {actStop, u"actStop", u"Stop", u"Stop", ShortCut(VK_F2, ssCtrl), &TPmProfilingForm::actStopExecute},
      {actPause, u"actPause", u"Pause", u"", ShortCut(VK_F3, ssShift), &TPmProfilingForm::actPauseExecute},
      {actLoad, u"actLoad", u"Open", u"Open file", ShortCut(u'O', ssCtrl), &TPmProfilingForm::actLoadExecute},
      {actSave, u"actSave", u"Save", u"Save to file", ShortCut(u'S', ssCtrl), &TPmProfilingForm::actSaveExecute},
      {actShowStatistics, u"actShowStatistics", u"Show statistics", u"Show", ShortCut(VK_F4, ssCtrl),
       &TPmProfilingForm::actShowStatisticsExecute},
      {actProfileThreads, u"actProfileThreads", u"Profiling threads", u"Edit  a threads by ID for profiling", 0,
       &TPmProfilingForm::actProfileThreadsExecute},
  };
  for (TActionDef& a : actions) {
    a.Action = New<TAction>(this);
    a.Action->SetName(a.Name);
    a.Action->SetActionList(aclProfiler);
    a.Action->SetCaption(a.Caption);
    a.Action->SetHint(a.Hint);
    a.Action->SetShortCut(a.Key);
    a.Action->OnExecute = TNotifyEvent(this, a.Execute);
  }
}

// The tool bar: a text button per action, separators between the groups.
void TPmProfilingForm::CreateToolBar() {
  tbFuntions = New<TNCLToolBar>(this);
  tbFuntions->SetName(u"tbFuntions");
  tbFuntions->SetParent(this);
  tbFuntions->SetAlign(alTop);
  tbFuntions->SetShowCaptions(true);
  tbFuntions->SetList(true);
  tbFuntions->SetAllowTextButtons(true);
  struct TButtonDef {
    TToolButton** Button;
    const char16_t* Name;
    TAction* Action;
  } buttons[] = {{&tbStart, u"tbStart", actStart},
                 {&tbStop, u"tbStop", actStop},
                 {&tbPause, u"tbPause", actPause},
                 {nullptr, u"tbSeparator1", nullptr},
                 {&tbProfileThreads, u"tbProfileThreads", actProfileThreads},
                 {nullptr, u"tbSeparator2", nullptr},
                 {&tbLoad, u"tbLoad", actLoad},
                 {&tbSave, u"tbSave", actSave},
                 {nullptr, u"tbSeparator3", nullptr},
                 {&tbProcessRAW, u"tbProcessRAW", nullptr}};
  Integer left = 0;
  for (TButtonDef& b : buttons) {
    auto* button = New<TToolButton>(this);
    button->SetName(b.Name);
    // A row without a button field becomes a separator. tbProcessRAW has a field but no action, so
    // it is still a text button.
    button->SetStyle(b.Button ? tbsTextButton : tbsSeparator);
    button->SetLeft(left);
    button->SetParent(tbFuntions);
    if (b.Action) button->SetAction(b.Action);
    if (b.Button) *b.Button = button;
    // Keeps the buttons in table order by moving the left edge on: a button 50 wide at 0 puts the
    // next one at 51.
    left += button->Width() + 1;
  }
  // Nothing of the raw recording is offered yet.
  tbProcessRAW->SetCaption(u"Process RAW");
  tbProcessRAW->SetVisible(false);
}

// A page per grouping, each with the panel its handler frame docks into.
void TPmProfilingForm::CreatePages() {
  pgcGroupBy = New<TNCLPageControl>(this);
  pgcGroupBy->SetName(u"pgcGroupBy");
  pgcGroupBy->SetParent(this);
  pgcGroupBy->SetAlign(alClient);
  struct TPageDef {
    TNCLTabSheet*& Page;
    TNCLPanel** Panel;
    const char16_t *Name, *Caption, *PanelName;
  } pages[] = {
      {tabAreaClassMethod, &pnAreaClassMethod, u"tabAreaClassMethod", u"Group By Area, Class, Method", u"pnAreaClassMethod"},
      {tabAreaMethod, &pnAreaMethod, u"tabAreaMethod", u"Group By Area, Method", u"pnAreaMethod"},
      {tabArea, &pnArea, u"tabArea", u"Group By Area", u"pnArea"},
      {tabCalls, nullptr, u"tabCalls", u"Calls", nullptr},
  };
  for (TPageDef& p : pages) {
    p.Page = New<TNCLTabSheet>(this);
    p.Page->SetName(p.Name);
    p.Page->SetCaption(p.Caption);
    p.Page->SetPageControl(pgcGroupBy);
    // The Calls page has no panel, and Frame returns null for its index 3.
    if (!p.Panel) continue;
    auto* panel = New<TNCLPanel>(this);
    panel->SetName(p.PanelName);
    panel->SetCaption(String());
    panel->SetBevelOuter(bvNone);
    panel->SetParent(p.Page);
    panel->SetAlign(alClient);
    *p.Panel = panel;
  }
  tabCalls->SetTabVisible(false);
  // Attached after the pages are built, so adding them cannot reach handlers that expect a
  // finished form.
  pgcGroupBy->OnChanging = TTabChangingEvent(this, &TPmProfilingForm::pgcGroupByChanging);
  pgcGroupBy->OnChange = TNotifyEvent(this, &TPmProfilingForm::pgcGroupByChange);
}

// The frames let go of their data before the outputs behind it are disposed, and are freed last.
// Each frame may still be null here if Initialize did not run to its end.
void TPmProfilingForm::BeforeDestruction() {
  for (TPmProfilingHandlerFrame* frame : {fFrameAreaClassMethod, fFrameAreaMethod, fFrameArea})
    if (frame) frame->Dispose();
  CFxProfilerOutputStatistic::DisposeOutputs(fOutputs);
  // Goes through the addresses of the fields, so that the fields themselves become null and not
  // just copies of them.
  for (TPmProfilingHandlerFrame** frame : {&fFrameAreaClassMethod, &fFrameAreaMethod, &fFrameArea}) FreeAndNil(*frame);
  FreeAndNil(fThreadsEdit);
  inherited::BeforeDestruction();
}

void TPmProfilingForm::CreateParams(TCreateParams& AParams) {
  inherited::CreateParams(AParams);
  CFxShowWindows::CreateRuntimePopupFormParams(this, AParams);
}

// Needs the application context to be connected already, as the recording handler is obtained
// through it. All three frames are created and docked before the first one is initialised.
void TPmProfilingForm::Initialize() {
  IPtr<IPmProfilerACe> ace = AsIntf<IPmProfilerACe>(fAppContext);
  fProfilerHandler = AsIntf<IPmProfilingHandler>(ace);
  struct TPlace {
    TPmProfilingHandlerFrame*& Frame;
    TNCLPanel* Panel;
    const char16_t* Name;
  } places[] = {{fFrameAreaClassMethod, pnAreaClassMethod, u"frmAreaClassMethod"},
                {fFrameAreaMethod, pnAreaMethod, u"frmAreaMethod"},
                {fFrameArea, pnArea, u"frmArea"}};
  for (TPlace& p : places) {
    p.Frame = New<TPmProfilingHandlerFrame>(this);
    p.Frame->SetName(p.Name);
    p.Frame->SetDockTo(p.Panel);
  }
  fFrameAreaMethod->HideMethodDetail();
  fFrameArea->HideMethodDetail();
  for (TPlace& p : places) p.Frame->Initialize();
  pgcGroupBy->PmSetActivePage(tabAreaClassMethod);
}

void TPmProfilingForm::BeforeShow() { UpdateCaption(); }

// Maps a page index to its frame. The result is null for the Calls page, for no active page (-1)
// and before Initialize has made the frames, so callers test it.
TPmProfilingHandlerFrame* TPmProfilingForm::Frame(Integer APage) const {
  switch (APage) {
    case 0: return fFrameAreaClassMethod;
    case 1: return fFrameAreaMethod;
    case 2: return fFrameArea;
    default: return nullptr;
  }
}

// With the title "App" and no file the caption is "App Profiler"; with a file, its shown path
// follows in square brackets.
void TPmProfilingForm::UpdateCaption() {
  String caption = Application()->Title() + u" Profiler";
  if (!fFileName.empty()) caption += u" [" + ShownPath(fFileName) + u"]";
  SetCaption(caption);
}

// The frames must drop their data first, since the method lists they were given belong to the
// outputs disposed after them.
void TPmProfilingForm::DropResults() {
  for (TPmProfilingHandlerFrame* frame : {fFrameAreaClassMethod, fFrameAreaMethod, fFrameArea})
    if (frame) frame->DisposeData();
  CFxProfilerOutputStatistic::DisposeOutputs(fOutputs);
}

// Takes over the caller's outputs. The old results are dropped first, because fOutputs is about to
// be overwritten and would lose its last reference to them.
void TPmProfilingForm::ShowOutputs(TPmProfileOutputs& AOutputs, const String& AFileName) {
  DropResults();
  fOutputs = AOutputs;
  // Leaves the caller with an empty set, so the outputs are not disposed from two places.
  AOutputs = {};
  TPmProfilingHandlerFrame* frames[] = {fFrameAreaClassMethod, fFrameAreaMethod, fFrameArea};
  for (size_t i = 0; i < fOutputs.size(); ++i) frames[i]->SetMethodsList(AsIntf<IPmMethodsList>(fOutputs[i]));
  fFileName = AFileName;
  UpdateCaption();
}

// Runs one piece of work and shows an Exception as a message box instead of letting it leave the
// action handler. Work done before the exception is not undone, so each method orders its own
// steps with that in mind.
void TPmProfilingForm::Guarded(void (TPmProfilingForm::*AWork)()) {
  try {
    (this->*AWork)();
  } catch (const Exception& e) {
    ZOZMessageBox::ShowMessage(u"Chyba", e.Message(), ZOZMessageBox::mdError, false, this);
  }
}

void TPmProfilingForm::aclProfilerUpdate(TBasicAction*, bool& Handled) {
  const bool recording = fProfilerHandler && fProfilerHandler->GetEnabled();
  // The first output stands for the whole set, since ShowOutputs replaces all of them together.
  // Without a handler, recording counts as false, and Start, Open and Profiling threads are
  // disabled below.
  const TPmProfilingActionsState state = ProfilingActionsState(recording, fFirstStop, fOutputs[0] != nullptr);
  actStart->SetEnabled(fProfilerHandler && state.Start);
  actStop->SetEnabled(state.Stop);
  actPause->SetEnabled(state.Pause);
  actShowStatistics->SetEnabled(state.ShowStatistics);
  actSave->SetEnabled(state.Save);
  actProfileThreads->SetEnabled(fProfilerHandler && state.ProfileThreads);
  actLoad->SetEnabled(fProfilerHandler != nullptr);
  Handled = true;
}

void TPmProfilingForm::actStartExecute(TObject*) { Guarded(&TPmProfilingForm::DoStart); }
void TPmProfilingForm::actPauseExecute(TObject*) { Guarded(&TPmProfilingForm::DoPause); }
void TPmProfilingForm::actStopExecute(TObject*) {
  // Pause, then Show statistics; a stop that comes when recording has ended only shows.
  if (fProfilerHandler->GetEnabled()) Guarded(&TPmProfilingForm::DoPause);
  // Runs even when the pause above failed, because Guarded has already shown that error and
  // returned.
  Guarded(&TPmProfilingForm::DoShowStatistics);
}
void TPmProfilingForm::actShowStatisticsExecute(TObject*) { Guarded(&TPmProfilingForm::DoShowStatistics); }
void TPmProfilingForm::actLoadExecute(TObject*) { Guarded(&TPmProfilingForm::DoLoad); }
void TPmProfilingForm::actSaveExecute(TObject*) { Guarded(&TPmProfilingForm::DoSave); }
void TPmProfilingForm::actProfileThreadsExecute(TObject*) { Guarded(&TPmProfilingForm::DoProfileThreads); }

// Reads the thread IDs from the editor's memo at every start and registers them before recording
// begins, so that they apply from its first moment.
void TPmProfilingForm::DoStart() {
  std::vector<String> lines;
  TStrings* memo = fThreadsEdit->memThreads->Lines();
  for (Integer i = 0; i < memo->Count(); ++i) lines.push_back(memo->Strings(i));
  for (Cardinal id : ProfilingThreadIds(lines)) fProfilerHandler->AddEnabledThread(id);
  fProfilerHandler->Start();
}

void TPmProfilingForm::DoPause() {
  fProfilerHandler->Stop();
  // Reached when Stop has returned without an exception; the flag then feeds the action states in
  // aclProfilerUpdate.
  fFirstStop = true;
}

void TPmProfilingForm::DoShowStatistics() {
  // The results shown stay until the replay has succeeded.
  TPmProfileOutputs outputs;
  // Disposes a partly built set if any step below raises; the form's own fOutputs is untouched
  // until then.
  TScopeExit onFailure([&] { CFxProfilerOutputStatistic::DisposeOutputs(outputs); });
  outputs[0] = CFxProfilerOutputStatistic::New(fProfilerHandler);
  AsIntf<IPmExportStatistics>(fProfilerHandler)->ExportStatistics(outputs[0], ogbAreaClassMethod);
  // The coarser groupings are computed from the finest output, not from the recording again. The
  // index is shifted by one: output 1 takes levels[0], area and method, and output 2 takes
  // levels[1], area.
  const TPmOutputGroupBy levels[] = {ogbAreaMethod, ogbArea};
  for (size_t i = 1; i < outputs.size(); ++i) {
    outputs[i] = CFxProfilerOutputStatistic::New(fProfilerHandler);
    AsIntf<IPmExportStatistics>(outputs[0])->ExportStatistics(outputs[i], levels[i - 1]);
  }
  // From here ShowOutputs takes charge of the outputs, so the guard must no longer dispose them.
  // The empty file name removes any earlier file from the caption.
  onFailure.Dismiss();
  ShowOutputs(outputs, String());
}

void TPmProfilingForm::DoLoad() {
  TOwned<TOpenDialog> dialog = NewOwned<TOpenDialog>(nullptr);
  dialog->SetFilter(kFileFilter);
  dialog->SetDefaultExt(kFileExt);  // added by the dialog, before it checks that the file exists
  dialog->SetOptions(dialog->Options() | OpenOptionBit(ofPathMustExist) | OpenOptionBit(ofFileMustExist));
  if (!dialog->Execute(Handle())) return;
  OpenProfilingFile(dialog->FileName());
}

// The file is loaded completely before ShowOutputs drops the old results, so a load that raises
// leaves the window as it was.
void TPmProfilingForm::OpenProfilingFile(const String& AFileName) {
  auto hourglass = ProfilingHourglassForScope();
  TPmProfileOutputs outputs = CFxProfilerOutputStatistic::LoadFromFile(fProfilerHandler, AFileName);
  ShowOutputs(outputs, AFileName);
}

void TPmProfilingForm::DoSave() {
  TOwned<TSaveDialog> dialog = NewOwned<TSaveDialog>(nullptr);
  dialog->SetFilter(kFileFilter);
  dialog->SetDefaultExt(kFileExt);  // added by the dialog, before it asks about replacing the file
  dialog->SetOptions(dialog->Options() | OpenOptionBit(ofOverwritePrompt) | OpenOptionBit(ofPathMustExist));
  if (!dialog->Execute(Handle())) return;
  const String name = dialog->FileName();
  ProfilingWriteFile(name, [this](TStream* AStream) { CFxProfilerOutputStatistic::SaveOutputs(AStream, fOutputs); });
  // Set after the write has returned, so a failed save keeps the previous name in the caption.
  fFileName = name;
  UpdateCaption();
}

// The user edits the memo directly, so its text is copied beforehand and put back on any result
// other than OK.
void TPmProfilingForm::DoProfileThreads() {
  const String kept = fThreadsEdit->memThreads->Text();
  if (ShowDialogModal(fThreadsEdit, this) != mrOk) fThreadsEdit->memThreads->SetText(kept);
}

// Runs while the old page is still active, which makes this the moment to remember the frame being
// left. pgcGroupByChange then passes it to the newly shown frame, so that one can update its
// settings from it; it is null if the page left has no frame.
void TPmProfilingForm::pgcGroupByChanging(TObject*, bool& AllowChange) {
  AllowChange = true;
  fLastActivateFrame = Frame(pgcGroupBy->ActivePageIndex());
}

void TPmProfilingForm::pgcGroupByChange(TObject*) {
  if (TPmProfilingHandlerFrame* frame = Frame(pgcGroupBy->ActivePageIndex())) frame->UpdateSettings(fLastActivateFrame);
}

// The constructor attaches this before the frames exist, so an early activation finds no frame and
// does nothing.
void TPmProfilingForm::FormActivate(TObject*) {
  if (TPmProfilingHandlerFrame* frame = Frame(pgcGroupBy->ActivePageIndex())) frame->ActivateViewer();
}

void InitializeProfilingForm() {
  SetProfilingFormFactory([](const IPtr<IPmApplicationContext>& AAppContext) -> TForm* {
    // The form stays owned here until it is fully set up, so an exception in any step frees it;
    // release then hands it to the caller.
    TOwned<TPmProfilingForm> form = NewOwned<TPmProfilingForm>(nullptr);
    form->ConnectToAppContext(AAppContext);
    form->Initialize();
    form->BeforeShow();
    return form.release();
  });
}

void FinalizeProfilingForm() { SetProfilingFormFactory(nullptr); }
