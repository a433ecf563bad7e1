// The result viewer of one page of the profiler window: the thread tree, the methods list
// with its filter, the callers and children of the selected method and, on the first page,
// the detail form that the method's area supplies. Its state is a TPmProfilingViewModel;
// the widgets mirror it.
#pragma once

#include <array>
#include <map>

#include "profiler/uProfilingViewModel.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/Forms.h"

class TNCLPanel;
class TNCLLabel;
class TNCLToolBar;
class TNCLTreeView;
class TNCLComboBox;
class TNCLSplitter;
class TNCLPopupMenu;
class TNCLSaveDialog;
class TMenuItem;
class TToolButton;
class TPmProfilerAreaForm;

// The hourglass cursor until the scope ends.
[[nodiscard]] inline auto ProfilingHourglassForScope() {
  const TCursor old = Screen()->Cursor();
  Screen()->SetCursor(crHourGlass);
  return TScopeExit([old] { Screen()->SetCursor(old); });
}

class TPmProfilingHandlerFrame : public TForm {
  PM_CLASS(TPmProfilingHandlerFrame, TForm)
 public:
  static constexpr Integer kMethodDetailMinHeight = 125;
  explicit TPmProfilingHandlerFrame(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  TWinControl* GetDockTo() const;
  // Moves pnFrame into AValue; the form's own window goes.
  void SetDockTo(TWinControl* AValue);
  void Initialize();
  void SetMethodsList(const IPtr<IPmMethodsList>& AValue);
  void HideMethodDetail();
  // Takes over another viewer's thread key, sort and column widths.
  void UpdateSettings(TPmProfilingHandlerFrame* AFrom);
  // Puts the focus into the methods list.
  void ActivateViewer();
  void DisposeData();
  void Dispose();

  TPmProfilingViewModel& Model() { return fModel; }
  TListView* ListView(TPmProfilingListKind AKind) const { return fViews[AKind]; }
  // The detail form shown; nil for none.
  TPmProfilerAreaForm* SelectedFrameForm() const { return fSelectedFrameForm; }
  // The view's table as the clipboard and the text export get it.
  String ViewTable(TListView* AView) const;

  TNCLPanel* pnFrame = nullptr;
  TNCLToolBar* tbViewer = nullptr;
  TToolButton* tbShowCallers = nullptr;
  TToolButton* tbShowChildrenCalls = nullptr;
  TActionList* aclViewer = nullptr;
  TAction* actShowCallers = nullptr;
  TAction* actShowChildrenCalls = nullptr;
  TNCLPanel* pnThreads = nullptr;
  TNCLTreeView* tvThreads = nullptr;
  TNCLPanel* pnCallers = nullptr;
  TNCLSplitter* splCallers = nullptr;
  TListView* lvCallers = nullptr;
  TNCLPanel* pnMethods = nullptr;
  TNCLComboBox* edMethodStatisticsFilter = nullptr;
  TListView* lvMethodStatistics = nullptr;
  TNCLPanel* pnChildren = nullptr;
  TNCLSplitter* splChildren = nullptr;
  TListView* lvChildrenCalls = nullptr;
  TNCLSplitter* splMethodDetail = nullptr;
  TNCLPanel* pnMethodDetail = nullptr;
  TNCLLabel* lblMethodDetail = nullptr;
  TNCLPopupMenu* mnuListView = nullptr;
  TMenuItem* miCopyToClipboard = nullptr;
  TMenuItem* miSaveToFile = nullptr;
  TNCLSaveDialog* NCLSaveDialog1 = nullptr;

 private:
  void CreateToolBar();
  void CreatePanels();
  void CreateListMenu();
  void CreateListViews();
  TPmProfilingListKind KindOf(TObject* AView) const;
  void BuildThreadTree();
  // The views' row counts, the methods selection and the detail from the model.
  void SyncViews();
  void UpdateDetail();
  void SelectMethodRow(Integer ARow, bool AFocus);
  void TakeWidthsFromViews();
  void ApplyWidthsToViews();
  TListView* MenuView();
  void CopyToClipboard(TListView* AView);
  void SaveToFile(TListView* AView);

  void actShowCallersExecute(TObject* Sender);
  void actShowChildrenCallsExecute(TObject* Sender);
  void tvThreadsChange(TObject* Sender, TTreeNode* Node);
  void edMethodStatisticsFilterChange(TObject* Sender);
  void lvData(TObject* Sender, TListItem* Item);
  void lvCustomDrawItem(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw);
  void lvCustomDrawSubItem(TCustomListView* Sender, TListItem* Item, Integer SubItem, TCustomDrawState State,
                           bool& DefaultDraw);
  void lvMethodStatisticsSelectItem(TObject* Sender, TListItem* Item, bool Selected);
  void lvColumnClick(TObject* Sender, TListColumn* Column);
  void lvRelatedDblClick(TObject* Sender);
  void lvKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void lvKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  void miCopyToClipboardClick(TObject* Sender);
  void miSaveToFileClick(TObject* Sender);

  TPmProfilingViewModel fModel;
  std::array<TListView*, kProfilingListCount> fViews{};
  bool fHiddenMethodDetail = false;
  std::map<String, TPmProfilerAreaForm*> fAreaFrameCache;
  TPmProfilerAreaForm* fSelectedFrameForm = nullptr;
  bool fStartCleaningThread = false;
  bool fSyncing = false;
  bool fCopyKeyDown = false;
  bool fDestroying = false;
};
