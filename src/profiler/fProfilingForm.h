// The profiler window: start and stop recording, the threads to record, the results grouped
// three ways (one page each), and profile files ("*.op") saved and opened.
#pragma once

#include "appservices/iPmProfiler.h"
#include "controls/iControls.h"
#include "profiler/uProfilerOutput.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Forms.h"

class TNCLToolBar;
class TToolButton;
class TNCLPageControl;
class TNCLTabSheet;
class TNCLPanel;
class TPmProfilingHandlerFrame;
class TfrmThreadsEditor;

struct IPmProfilingFile : IInterface {
  static constexpr TGUID IID = "{8CF866B5-EAE5-4261-A464-11EF785B57B7}"_guid;
  // Shows the results a profile file holds; a file that fails to read leaves the results
  // shown before.
  virtual void OpenProfilingFile(const String& AFileName) = 0;
};

class TPmProfilingForm : public TImplements<TForm, IPmProfilingFile, IPmToolForm> {
  PM_CLASS(TPmProfilingForm, TImplements<TForm, IPmProfilingFile, IPmToolForm>)
 public:
  static constexpr const char16_t* kFileFilter = u"Soubory profileru (*.op)|*.op|Všechny soubory (*.*)|*.*";
  static constexpr const char16_t* kFileExt = u"op";
  explicit TPmProfilingForm(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  void ConnectToAppContext(const IPtr<IPmApplicationContext>& AAppContext) { fAppContext = AAppContext; }
  void Initialize();
  void BeforeShow();
  void OpenProfilingFile(const String& AFileName) override;

  TPmProfilingHandlerFrame* Frame(Integer APage) const;
  const String& FileName() const { return fFileName; }
  TfrmThreadsEditor* ThreadsEditor() const { return fThreadsEdit; }

  TNCLToolBar* tbFuntions = nullptr;
  TToolButton *tbStart = nullptr, *tbStop = nullptr, *tbPause = nullptr, *tbProfileThreads = nullptr,
              *tbLoad = nullptr, *tbSave = nullptr, *tbProcessRAW = nullptr;
  TNCLPageControl* pgcGroupBy = nullptr;
  TNCLTabSheet *tabAreaClassMethod = nullptr, *tabAreaMethod = nullptr, *tabArea = nullptr, *tabCalls = nullptr;
  TNCLPanel *pnAreaClassMethod = nullptr, *pnAreaMethod = nullptr, *pnArea = nullptr;
  TActionList* aclProfiler = nullptr;
  TAction *actStart = nullptr, *actStop = nullptr, *actPause = nullptr, *actLoad = nullptr, *actSave = nullptr,
          *actShowStatistics = nullptr, *actProfileThreads = nullptr;

 protected:
  void CreateParams(TCreateParams& AParams) override;

 private:
  void CreateActions();
  void CreateToolBar();
  void CreatePages();
  void UpdateCaption();
  // Drops the results shown, then shows the outputs (taking them over).
  void ShowOutputs(TPmProfileOutputs& AOutputs, const String& AFileName);
  void DropResults();
  // Runs an action's work; an error goes to the user as a message box.
  void Guarded(void (TPmProfilingForm::*AWork)());

  void aclProfilerUpdate(TBasicAction* Action, bool& Handled);
  void actStartExecute(TObject* Sender);
  void actStopExecute(TObject* Sender);
  void actPauseExecute(TObject* Sender);
  void actLoadExecute(TObject* Sender);
  void actSaveExecute(TObject* Sender);
  void actShowStatisticsExecute(TObject* Sender);
  void actProfileThreadsExecute(TObject* Sender);
  void pgcGroupByChanging(TObject* Sender, bool& AllowChange);
  void pgcGroupByChange(TObject* Sender);
  void FormActivate(TObject* Sender);
  void DoStart();
  void DoPause();
  void DoShowStatistics();
  void DoLoad();
  void DoSave();
  void DoProfileThreads();

  IPtr<IPmApplicationContext> fAppContext;
  IPtr<IPmProfilingHandler> fProfilerHandler;
  TPmProfileOutputs fOutputs;  // ogbAreaClassMethod, ogbAreaMethod, ogbArea
  TPmProfilingHandlerFrame *fFrameAreaClassMethod = nullptr, *fFrameAreaMethod = nullptr, *fFrameArea = nullptr;
  bool fFirstStop = false;
  String fFileName;
  TPmProfilingHandlerFrame* fLastActivateFrame = nullptr;
  TfrmThreadsEditor* fThreadsEdit = nullptr;
};

// Installs the window's maker for the profiler extension's ShowForm.
void InitializeProfilingForm();
void FinalizeProfilingForm();
