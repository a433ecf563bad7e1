/*
 * Shows what a thread is waiting for, with nested waits kept as a stack whose top item is the
 * visible one. Start pushes an item and Stop pops it; both can delay the visible change, through a
 * timer on the main thread. The state moves between hidden, showing, shown and hiding, and the
 * drawing itself is left to a board. The free functions work on the calling thread's own manager,
 * created on first use and released by a thread finalizer. An installed dialog service takes
 * start, stop and text calls instead of the manager.
 */
#include "controls/uPmWaitWin.h"

#include "controls/uPmDialogService.h"
#include "runtime/Core.Types.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/Clock.h"
#include "sys/system/Threads.h"

PM_CLASS_IMPL(TPmWaitWinItem)
PM_CLASS_IMPL(TPmWaitWinBoard)
PM_CLASS_IMPL(TPmNullWaitWinBoard)
PM_CLASS_IMPL(TPmEmbeddedWaitWinBoard)
PM_CLASS_IMPL(TPmDialogWaitWinBoard)
PM_CLASS_IMPL(TPmWaitWinManager)
PM_CLASS_IMPL(TPmWaitWinObject)

// --- Boards ---

void TPmEmbeddedWaitWinBoard::ShowItem(TPmWaitWinItem* AItem) {
  // Unchanged text is not painted again. Repaint draws at once, which matters while the working
  // code keeps the message loop from running.
  if (fLabel && fLabel->Caption() != AItem->Text) {
    fLabel->SetCaption(AItem->Text);
    fLabel->Repaint();
  }
  if (fProgress && AItem->Max >= 0) {
    // The maximum goes first because the bar limits its position to the range: moving from a
    // maximum of 10 to position 50 of 100 would otherwise be cut off.
    fProgress->SetMax(AItem->Max);
    fProgress->SetPosition(AItem->Position);
    fProgress->Repaint();
  }
}

void TPmEmbeddedWaitWinBoard::HideItem() {
  if (fLabel) {
    fLabel->SetCaption(String());
    fLabel->Repaint();
  }
  if (fProgress) {
    fProgress->SetPosition(0);
    fProgress->Repaint();
  }
}

// The label and bar are not owned, only forgotten; later calls then find null and do nothing.
void TPmEmbeddedWaitWinBoard::DoFinalize() {
  fLabel = nullptr;
  fProgress = nullptr;
}

void TPmDialogWaitWinBoard::ShowItem(TPmWaitWinItem* AItem) {
  if (!fForm) return;
  // Taken only once, otherwise a second show would treat the composed caption as the original.
  // Form caption Orders, item caption Export and text Row 1 give "Orders - Export - Row 1".
  if (!fCaptionStored) {
    fCaption = fForm->Caption();
    fCaptionStored = true;
  }
  String caption = fCaption;
  if (!AItem->Caption.empty()) caption += u" - " + AItem->Caption;
  if (!AItem->Text.empty()) caption += u" - " + AItem->Text;
  fForm->SetCaption(caption);
}

void TPmDialogWaitWinBoard::HideItem() {
  if (fForm && fCaptionStored) fForm->SetCaption(fCaption);
}

void TPmDialogWaitWinBoard::DoFinalize() { fForm = nullptr; }

// The caller's reference is cleared before Dispose runs, while the local one keeps the board alive
// until the end.
void DisposeWaitWinBoard(IPtr<IPmWaitWinBoard>& ABoard) {
  IPtr<IPmWaitWinBoard> board = std::move(ABoard);
  ABoard = nullptr;
  IPtr<IPmDisposable> disposable;
  if (Supports(board, disposable)) disposable->Dispose();
}

// --- Manager ---

void TPmWaitWinManager::TPmProcessMessages::ProcessMessages() {
  if (TThread::CurrentThreadId() != MainThreadID()) return;  // forms live on the main thread
  // Works on a copy of the form list, because handling messages can open or close forms and change
  // the original.
  for (TCustomForm* form : std::vector<TCustomForm*>(Screen()->FormList())) {
    IPtr<IPmWaitWinProcessMessages> pm;
    if (form->Visible() && form->HandleAllocated() && Supports(static_cast<TObject*>(form), pm)) pm->ProcessMessages();
  }
}

// The creating thread decides for good whether this manager has a timer. Without one, delayed
// showing depends on later calls and hiding is immediate.
TPmWaitWinManager::TPmWaitWinManager(const IPtr<IPmWaitWinBoard>& ABoard)
    : fPumps(TThread::CurrentThreadId() == MainThreadID()), fDefaultWaitWinBoard(ABoard) {
  if (fPumps) {
    fTimer = ::New<TTimer>(nullptr);
    fTimer->SetEnabled(false);
    fTimer->SetOnTimer(TNotifyEvent(this, &TPmWaitWinManager::TimerTick));
  }
  fDebouncedUpdateBoard = Func::Debounce([this] { UpdateBoard(); }, 1000);
}

// StopAll comes first because it still hides the active board. Only the embedded board is
// disposed, being the one the manager made itself; the others came from outside.
void TPmWaitWinManager::BeforeDestruction() {
  StopAll();
  FreeAndNil(fTimer);
  if (fEmbeddedBoard) DisposeWaitWinBoard(fEmbeddedBoard);
  TObjectStack::BeforeDestruction();
}

TPmWaitWinManager* TPmWaitWinManager::CreateEmbedded(TCustomLabel* ALabel, TProgressBar* AProgress,
                                                     const IPtr<IPmWaitWinBoard>& ABoard) {
  // The leading :: is required: inside this class plain New would name the member function.
  auto* m = ::New<TPmWaitWinManager>(ABoard);
  m->fEmbeddedBoard = ::New<TPmEmbeddedWaitWinBoard>(ALabel, AProgress);
  return m;
}

// The new manager shares the message and task bar settings, but starts with its own empty stack
// and without the embedded board.
TPmWaitWinManager* TPmWaitWinManager::New(const IPtr<IPmWaitWinBoard>& ABoard) {
  auto* m = ::New<TPmWaitWinManager>(ABoard);
  m->fProcessFormsMessages = fProcessFormsMessages;
  m->fWinTaskBarACe = fWinTaskBarACe;
  return m;
}

TPmWaitWinManager* TPmWaitWinManager::NewEmbedded(TCustomLabel* ALabel, TProgressBar* AProgress,
                                                  const IPtr<IPmWaitWinBoard>& ABoard) {
  auto* m = CreateEmbedded(ALabel, AProgress, ABoard);
  m->fProcessFormsMessages = fProcessFormsMessages;
  m->fWinTaskBarACe = fWinTaskBarACe;
  return m;
}

// A board set explicitly wins over the embedded one, and that over the default. The result may be
// null, so callers test it.
IPtr<IPmWaitWinBoard> TPmWaitWinManager::ActiveBoard() const {
  if (fBoard) return fBoard;
  if (fEmbeddedBoard) return fEmbeddedBoard;
  return fDefaultWaitWinBoard;
}

void TPmWaitWinManager::Start(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) {
  auto* item = ::New<TPmWaitWinItem>();
  item->Caption = ACaption;
  item->Text = AText;
  item->Max = AMax;
  Push(item);
  const Cardinal now = os::GetTickCount();
  // Start with 500 at tick 10000 sets the deadline to 10500. A nested Start at 10200 only adds its
  // item and keeps that deadline; one at 10600 shows at once if no timer has done so.
  if (ATimeOut == 0 || fState == wwShown || (fTimeToShow != 0 && now > fTimeToShow)) {
    ShowActive();
  } else if (fState == wwHiding || fState == wwHidden) {
    fState = wwShowing;
    SetTimer(static_cast<Cardinal>(ATimeOut));
    fTimeToShow = now + static_cast<Cardinal>(ATimeOut);
  }
}

void TPmWaitWinManager::Stop(Integer ATimeOut) {
  // A surplus Stop is harmless to the stack and just restores the cursor.
  if (Count() == 0) {
    SetCursor(crDefault);
    return;
  }
  FreeObj(Pop());
  // The enclosing wait becomes the top again and its text and progress return to the board.
  if (Count() > 0) {
    UpdateBoard();
  } else if (ATimeOut != 0 && fPumps) {
    if (fState == wwHidden) return;
    // The board stays up until the timer fires. A Start in the meantime changes the state, so the
    // pending hide no longer happens.
    fState = wwHiding;
    SetTimer(static_cast<Cardinal>(ATimeOut));
  } else {
    // Without a message loop the delayed hide would never come: hide now.
    HideActive();
  }
}

// Hides before emptying the stack; popped items belong to the caller of Pop and are freed here.
void TPmWaitWinManager::StopAll() {
  HideActive();
  while (Count() > 0) FreeObj(Pop());
}

// Breaks are counted on the top item, so nested ones need as many UnBreak calls. With an empty
// stack but a pending timer, the delayed hide is completed at once.
void TPmWaitWinManager::Break() {
  if (TPmWaitWinItem* top = Top()) {
    ++top->BreakCount;
    HideActive();
  } else if (fTimerOn) {
    StopAll();
  }
}

// ShowActive leaves the board hidden until the count is back to zero; then it shows without any
// further delay.
void TPmWaitWinManager::UnBreak() {
  if (TPmWaitWinItem* top = Top()) {
    --top->BreakCount;
    ShowActive();
  }
}

void TPmWaitWinManager::SetText(const String& AText) {
  if (TPmWaitWinItem* top = Top()) {
    top->Text = AText;
    UpdateBoard();
  }
}

void TPmWaitWinManager::SetMax(Integer AMax) {
  if (TPmWaitWinItem* top = Top()) {
    top->Max = AMax;
    // Keeps the position inside the range: at 80 of 100, a new maximum of 50 gives 50 of 50.
    if (top->Position > AMax) top->Position = AMax;
    UpdateBoard();
  }
}

void TPmWaitWinManager::Reset() {
  TPmWaitWinItem* top = Top();
  if (top && top->Max >= 0) {
    top->Position = 0;
    UpdateBoard();
  }
}

// With a maximum of 3, three calls return true and the fourth false. The board update is requested
// through the debounced function, not made directly at each step.
bool TPmWaitWinManager::StepIt() {
  TPmWaitWinItem* top = Top();
  if (!top || top->Max < 0) return false;
  bool stepped = top->Position < top->Max;
  if (stepped) ++top->Position;
  fDebouncedUpdateBoard();
  return stepped;
}

void TPmWaitWinManager::SetBoard(const IPtr<IPmWaitWinBoard>& ABoard, bool ADontHide) {
  if (ABoard != fBoard) {
    // The old board must be hidden before fBoard changes, since ActiveBoard() would then already
    // give the new one.
    if (!ADontHide)
      if (IPtr<IPmWaitWinBoard> active = ActiveBoard()) active->HideItem();
    fBoard = ABoard;
  }
  UpdateBoard();
}

void TPmWaitWinManager::ShowActive() {
  TPmWaitWinItem* top = Top();
  if (!top) return;
  // The timer stops even for an item under Break, so no pending show can bring it back before
  // UnBreak.
  StopTimer();
  if (top->BreakCount > 0) return;
  SetCursor(crHourGlass);
  UpdateTaskBar();
  if (IPtr<IPmWaitWinBoard> board = ActiveBoard()) board->ShowItem(top);
  fState = wwShown;
  fTimeToShow = 0;
}

// Changes only the display and the state. Items stay on the stack, which lets Break hide a wait
// that UnBreak shows again.
void TPmWaitWinManager::HideActive() {
  StopTimer();
  ClearTaskBar();
  SetCursor(crDefault);
  if (IPtr<IPmWaitWinBoard> board = ActiveBoard()) board->HideItem();
  fState = wwHidden;
  fTimeToShow = 0;
}

void TPmWaitWinManager::UpdateBoard() {
  TPmWaitWinItem* top = Top();
  if (!top) return;
  if (top->BreakCount > 0) {
    HideActive();
    return;
  }
  // Handling messages can run code that starts or stops waits, so the top read above is not used
  // after this; ShowActive reads it afresh.
  if (fProcessFormsMessages) TPmProcessMessages::ProcessMessages();
  // Before the deadline the update waits. After it, any update shows the board, which is how a
  // delayed wait appears on a thread without a timer.
  if (fState == wwShowing && (fTimeToShow == 0 || os::GetTickCount() <= fTimeToShow)) return;
  ShowActive();
}

void TPmWaitWinManager::UpdateTaskBar() {
  if (!fWinTaskBarACe) return;
  TPmWaitWinItem* top = Top();
  // A maximum of zero also counts as indeterminate, since no fraction can be formed from it. The
  // caller has made sure there is a top item.
  if (top->Max <= 0)
    fWinTaskBarACe->SetProgressStateAll(tbpsIndeterminate);
  else
    fWinTaskBarACe->SetProgressValueAll(static_cast<UInt64>(top->Position), static_cast<UInt64>(top->Max));
}

void TPmWaitWinManager::ClearTaskBar() {
  if (fWinTaskBarACe) fWinTaskBarACe->SetProgressStateAll(tbpsNone);
}

void TPmWaitWinManager::SetTimer(Cardinal AInterval) {
  // Set even without a timer object: the flag records a pending change, and Break relies on it.
  fTimerOn = true;
  if (!fTimer) return;
  fTimer->SetInterval(AInterval);
  fTimer->SetEnabled(true);
}

void TPmWaitWinManager::StopTimer() {
  fTimerOn = false;
  if (fTimer) fTimer->SetEnabled(false);
}

void TPmWaitWinManager::TimerTick(TObject*) {
  // The timer would repeat by itself, so it is stopped first and each setting fires once.
  StopTimer();
  if (fState == wwShowing)
    ShowActive();
  else if (fState == wwHiding)
    HideActive();
  // ShowActive returns early for an item under Break without clearing the deadline, so it is
  // cleared here.
  fTimeToShow = 0;
}

// The queued call holds a copy of the cursor and not the manager, which may be gone when it runs.
void TPmWaitWinManager::SetCursor(TCursor ACursor) {
  // The screen's cursor belongs to the main thread: a worker hands its changes over in order.
  if (fPumps)
    Screen()->SetCursor(ACursor);
  else
    TThread::Queue(nullptr, [ACursor] { Screen()->SetCursor(ACursor); });
}

// --- The calling thread's manager ---

namespace {
// Plain thread-local pointers free nothing by themselves; FinalizeThreadWaitWin releases both.
thread_local TPmWaitWinManager* tManager = nullptr;
thread_local IPmWaitWinBoard* tNullBoard = nullptr;  // holds one reference
}  // namespace

TPmWaitWinManager* GetWaitWinManager() {
  // The manager starts without a default board, so until one is set a wait changes only the
  // cursor.
  if (!tManager) tManager = New<TPmWaitWinManager>(nullptr);
  return tManager;
}

IPtr<IPmWaitWinBoard> GetNullWaitWinBoard() {
  // Detach passes the reference to the raw pointer, and the finalizer takes it back with Attach.
  if (!tNullBoard) tNullBoard = IPtr<IPmWaitWinBoard>(New<TPmNullWaitWinBoard>()).Detach();
  return tNullBoard;
}

void SetWaitWinBoard(const IPtr<IPmWaitWinBoard>& ABoard) { GetWaitWinManager()->SetBoard(ABoard, false); }
void StartWaitWin(const String& ACaption, const String& AText, Integer ATimeOut) {
  StartWaitWinMax(ACaption, AText, -1, ATimeOut);
}
void StartWaitWinMax(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) {
  if (TPmDialogService* service = GetDialogService()) return service->StartWaitWin(ACaption, AText, AMax, ATimeOut);
  GetWaitWinManager()->Start(ACaption, AText, AMax, ATimeOut);
}
void StopWaitWin(Integer ATimeOut) {
  if (TPmDialogService* service = GetDialogService()) return service->StopWaitWin(ATimeOut);
  GetWaitWinManager()->Stop(ATimeOut);
}
// Break, UnBreak, step and update act on the thread's manager even while a dialog service is
// installed.
void BreakWaitWin() { GetWaitWinManager()->Break(); }
void UnBreakWaitWin() { GetWaitWinManager()->UnBreak(); }
void SetWaitWinText(const String& AText) {
  if (TPmDialogService* service = GetDialogService()) return service->SetWaitWinText(AText);
  GetWaitWinManager()->SetText(AText);
}
bool StepWaitWin() { return GetWaitWinManager()->StepIt(); }
void UpdateWaitWin() { GetWaitWinManager()->Update(); }

void FinalizeThreadWaitWin() {
  TPmWaitWinManager* m = tManager;
  tManager = nullptr;
  IPtr<IPmWaitWinBoard> board = IPtr<IPmWaitWinBoard>::Attach(tNullBoard);
  tNullBoard = nullptr;
  // The manager goes before the null board, because its teardown may still hide an item on that
  // board.
  FreeObj(m);
  if (board) DisposeWaitWinBoard(board);
}

// --- The interface object ---

void TPmWaitWinObject::Start(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) {
  if (TPmDialogService* service = GetDialogService()) return service->StartWaitWin(ACaption, AText, AMax, ATimeOut);
  if (fWaitWinManager) fWaitWinManager->Start(ACaption, AText, AMax, ATimeOut);
}
void TPmWaitWinObject::Stop(Integer ATimeOut) {
  if (TPmDialogService* service = GetDialogService()) return service->StopWaitWin(ATimeOut);
  if (fWaitWinManager) fWaitWinManager->Stop(ATimeOut);
}
// The dialog service has no counterpart for this call, so it goes to the manager alone; without a
// manager it does nothing.
void TPmWaitWinObject::StopAll() {
  if (fWaitWinManager) fWaitWinManager->StopAll();
}
void TPmWaitWinObject::Break() {
  if (fWaitWinManager) fWaitWinManager->Break();
}
void TPmWaitWinObject::UnBreak() {
  if (fWaitWinManager) fWaitWinManager->UnBreak();
}
void TPmWaitWinObject::SetText(const String& AText) {
  if (TPmDialogService* service = GetDialogService()) return service->SetWaitWinText(AText);
  if (fWaitWinManager) fWaitWinManager->SetText(AText);
}
void TPmWaitWinObject::SetMax(Integer AMax) {
  if (fWaitWinManager) fWaitWinManager->SetMax(AMax);
}
void TPmWaitWinObject::Reset() {
  if (fWaitWinManager) fWaitWinManager->Reset();
}
bool TPmWaitWinObject::StepIt() { return fWaitWinManager && fWaitWinManager->StepIt(); }

IPtr<IPmWaitWinObject> CFxWaitWinObjectFactory::New(TPmWaitWinManager* AWaitWinManager) {
  return ::New<TPmWaitWinObject>(AWaitWinManager);
}

// Must run for the thread-local managers to be released; the finalize function withdraws the same
// procedure.
void InitializePmWaitWin() { AddThreadFinalizeProc(FinalizeThreadWaitWin); }
void FinalizePmWaitWin() { RemoveThreadFinalizeProc(FinalizeThreadWaitWin); }
