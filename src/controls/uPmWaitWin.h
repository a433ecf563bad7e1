// Wait windows: per thread a stack of items (caption, text, progress) of which the top one
// is shown on a pluggable board, after a time-out, hidden after a delay, broken while a
// modal dialog is up; the task-bar progress and the hourglass follow them.
#pragma once

#include <functional>

#include "controls/iPmWinTaskBarACe.h"
#include "runtime/uZOZObjects.h"
#include "sys/system/ObjectStack.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"

class TPmWaitWinItem : public TObject {
  PM_CLASS(TPmWaitWinItem, TObject)
 public:
  String Caption;
  String Text;
  Integer BreakCount = 0;  // shown only while 0 or less
  Integer Max = -1;        // negative: no progress
  Integer Position = 0;
};

struct IPmWaitWinBoard : IInterface {
  static constexpr TGUID IID = "{BCB8132A-EA3C-488A-82CA-E459BA98F31D}"_guid;
  virtual void ShowItem(TPmWaitWinItem* AItem) = 0;
  virtual void HideItem() = 0;
};

// Forms that must keep processing their messages while a wait window refreshes.
struct IPmWaitWinProcessMessages : IInterface {
  static constexpr TGUID IID = "{6E1F3B2D-8C47-4A95-B0D2-3F7A9C1E5B84}"_guid;
  virtual void ProcessMessages() = 0;
};

class TPmWaitWinBoard : public TImplements<TNRLInterfacedObject2, IPmWaitWinBoard> {
  PM_CLASS(TPmWaitWinBoard, TImplements<TNRLInterfacedObject2, IPmWaitWinBoard>)
 public:
  void ShowItem(TPmWaitWinItem* AItem) override {}
  void HideItem() override {}
};

class TPmNullWaitWinBoard : public TPmWaitWinBoard {
  PM_CLASS(TPmNullWaitWinBoard, TPmWaitWinBoard)
};

// The text on a label and the progress on a bar of a form (either may be nil).
class TPmEmbeddedWaitWinBoard : public TPmWaitWinBoard {
  PM_CLASS(TPmEmbeddedWaitWinBoard, TPmWaitWinBoard)
 public:
  TPmEmbeddedWaitWinBoard(TCustomLabel* ALabel, TProgressBar* AProgress) : fLabel(ALabel), fProgress(AProgress) {}
  void ShowItem(TPmWaitWinItem* AItem) override;
  void HideItem() override;

 protected:
  void DoFinalize() override;

 private:
  TCustomLabel* fLabel;
  TProgressBar* fProgress;
};

// "<form caption> - <item caption> - <item text>" in a dialog's caption; no progress.
class TPmDialogWaitWinBoard : public TPmWaitWinBoard {
  PM_CLASS(TPmDialogWaitWinBoard, TPmWaitWinBoard)
 public:
  explicit TPmDialogWaitWinBoard(TForm* AForm) : fForm(AForm) {}
  void ShowItem(TPmWaitWinItem* AItem) override;
  void HideItem() override;

 protected:
  void DoFinalize() override;

 private:
  TForm* fForm;
  String fCaption;
  bool fCaptionStored = false;
};

enum TPmWaitWinState { wwShowing, wwShown, wwHiding, wwHidden };

class TPmWaitWinManager : public TObjectStack {
  PM_CLASS(TPmWaitWinManager, TObjectStack)
 public:
  using TPmWaitWinItem = ::TPmWaitWinItem;
  using IPmWaitWinBoard = ::IPmWaitWinBoard;
  using TPmWaitWinBoard = ::TPmWaitWinBoard;
  struct TPmProcessMessages {
    // Every visible form of the calling thread with a window that asks for it.
    static void ProcessMessages();
  };

  explicit TPmWaitWinManager(const IPtr<IPmWaitWinBoard>& ABoard = nullptr);
  void BeforeDestruction() override;
  static TPmWaitWinManager* CreateEmbedded(TCustomLabel* ALabel, TProgressBar* AProgress,
                                           const IPtr<IPmWaitWinBoard>& ABoard);
  // New managers that take over this one's message processing and task bar.
  TPmWaitWinManager* New(const IPtr<IPmWaitWinBoard>& ABoard);
  TPmWaitWinManager* NewEmbedded(TCustomLabel* ALabel, TProgressBar* AProgress, const IPtr<IPmWaitWinBoard>& ABoard);

  void Start(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut);
  void Stop(Integer ATimeOut);
  void StopAll();
  void Break();
  void UnBreak();
  void SetText(const String& AText);
  void SetMax(Integer AMax);
  bool StepIt();
  void Reset();
  void Update() { UpdateBoard(); }
  void SetBoard(const IPtr<IPmWaitWinBoard>& ABoard, bool ADontHide);
  void SetDefaultWaitWinBoard(const IPtr<IPmWaitWinBoard>& ABoard) { fDefaultWaitWinBoard = ABoard; }
  IPtr<IPmWaitWinBoard> ActiveBoard() const;

  TPmWaitWinState State() const { return fState; }
  bool TimerEnabled() const { return fTimerOn; }
  TPmWaitWinItem* Top() const { return static_cast<TPmWaitWinItem*>(Peek()); }

  IPtr<IPmWaitWinBoard> fBoard;
  bool fProcessFormsMessages = false;
  IPtr<IPmWinTaskBarACe> fWinTaskBarACe;

 private:
  void ShowActive();
  void HideActive();
  void UpdateBoard();
  void UpdateTaskBar();
  void ClearTaskBar();
  void SetTimer(Cardinal AInterval);
  void StopTimer();
  void TimerTick(TObject* Sender);
  void SetCursor(TCursor ACursor);

  TPmWaitWinState fState = wwHidden;
  TTimer* fTimer = nullptr;  // only where the thread pumps messages (the main thread)
  bool fTimerOn = false;
  bool fPumps;
  IPtr<IPmWaitWinBoard> fEmbeddedBoard;
  IPtr<IPmWaitWinBoard> fDefaultWaitWinBoard;
  Cardinal fTimeToShow = 0;
  std::function<void()> fDebouncedUpdateBoard;
};

// Clears the holder, then disposes the board.
void DisposeWaitWinBoard(IPtr<IPmWaitWinBoard>& ABoard);

// The calling thread's manager and null board, made on first use.
TPmWaitWinManager* GetWaitWinManager();
IPtr<IPmWaitWinBoard> GetNullWaitWinBoard();
void SetWaitWinBoard(const IPtr<IPmWaitWinBoard>& ABoard);
void StartWaitWin(const String& ACaption, const String& AText, Integer ATimeOut);
void StartWaitWinMax(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut);
void StopWaitWin(Integer ATimeOut);
void BreakWaitWin();
void UnBreakWaitWin();
void SetWaitWinText(const String& AText);
bool StepWaitWin();
void UpdateWaitWin();
// Frees the calling thread's manager and null board (a per-thread finalizer).
void FinalizeThreadWaitWin();

struct IPmWaitWinObject : IInterface {
  static constexpr TGUID IID = "{F85E099A-A9B0-4E7F-A4EF-3BF3B8F1B302}"_guid;
  virtual void Start(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) = 0;
  virtual void Stop(Integer ATimeOut) = 0;
  virtual void StopAll() = 0;
  virtual void Break() = 0;
  virtual void UnBreak() = 0;
  virtual void SetText(const String& AText) = 0;
  virtual void SetMax(Integer AMax) = 0;
  virtual void Reset() = 0;
  virtual bool StepIt() = 0;
};

class TPmWaitWinObject : public TImplements<TNRLInterfacedObject, IPmWaitWinObject> {
  PM_CLASS(TPmWaitWinObject, TImplements<TNRLInterfacedObject, IPmWaitWinObject>)
 public:
  explicit TPmWaitWinObject(TPmWaitWinManager* AWaitWinManager) : fWaitWinManager(AWaitWinManager) {}
  void Start(const String& ACaption, const String& AText, Integer AMax, Integer ATimeOut) override;
  void Stop(Integer ATimeOut) override;
  void StopAll() override;
  void Break() override;
  void UnBreak() override;
  void SetText(const String& AText) override;
  void SetMax(Integer AMax) override;
  void Reset() override;
  bool StepIt() override;

 private:
  TPmWaitWinManager* fWaitWinManager;  // not owned
};

class CFxWaitWinObjectFactory {
 public:
  CFxWaitWinObjectFactory() = delete;
  static IPtr<IPmWaitWinObject> New(TPmWaitWinManager* AWaitWinManager);
};

void InitializePmWaitWin();
void FinalizePmWaitWin();
