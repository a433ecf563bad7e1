/*
 * Connects a data-aware grid with its surroundings: columns manager, expression evaluator with a
 * report channel, application context, profiler, info panel and image column. The manager,
 * evaluator, context and profiler are looked up or made on first use, and the manager's kind
 * depends on whether ObjectSpace() finds a space. Column width changes pass through
 * CheckColumnsDefinition to the manager and then to the event, unless a Disable/Enable pair holds
 * them back. Repaint requests and mouse releases refresh the info panel. The unit's Initialize and
 * Finalize calls are counted and must be paired.
 */
#include "dbgrids/uPmDBGrid.h"

#include "appservices/iAppContextGlobal.h"
#include "backend/iClassFactory.h"
#include "backend/iObjectSpaces.h"
#include "controls/uPmComponentHelpers.h"
#include "dbgrids/oDummyGridColumnsManager.h"
#include "dbgrids/uPmDBGridSort.h"
#include "dbgrids/uPmDataSetBookmarks.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "datasets/uDatasetHooks.h"
#include "datasets/uPmMemoryData.h"
#include "editors/fConfirm.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "expressions/iReportChannels.h"
#include "expressions/uEvalObj.h"
#include "grids/uPmDBGridPainter.h"
#include "runtime/iZOZGuids.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TPmDBGrid)

const Char* const rsPmDBGridNotOnPaging = u"Method %0:s is not supported on PagingDataSet";

TPmDBGrid::TPmDBGrid(TComponent* AOwner) : TImplements(AOwner) {
  // The base constructors made their own collection and link: their factories are ours.
  FreeObj(FColumns);
  // Virtual calls made in a constructor stop at the class being constructed. That is why the base
  // could not reach this factory, and a descendant's override of it is not reached from here
  // either.
  FColumns = CreateColumns();
  // The field already holds the new link when the old one is freed, so nothing run by that
  // destructor finds a freed link in it.
  TGridDataLink* link = FDataLink;
  FDataLink = CreateDataLink();
  FreeObj(link);
  FreeObj(fCell);
  fCell = CreateCell();
  fPainter = New<TPmDBGridPainter>();
  fImageChangeLink = New<TChangeLink>();
  fImageChangeLink->OnChange = TNotifyEvent(this, &TPmDBGrid::ImageListChange);
  // Kept so that BeforeDestruction can put the earlier handler back.
  fOldOnSelectedRowsChange = SelectedRows()->OnChange;
  SelectedRows()->OnChange = TNotifyEvent(this, &TPmDBGrid::SelectedRowsChanged);
  fBeginEndSelectedRowsChangeCounter = 0;
  fSelectedRowsChangeCounter = 0;
  // One bit per option, at the option's ordinal: ngoAllowDelete is 0, so the mask starts as 1.
  fPmOptions = 1u << ngoAllowDelete;
  fNoAutoColumnRestore = false;
  fDeleteAutoConfirmation = New<TPmAutoConfirmationMaster>(true);
  fDisconnectedFromAppServer = false;
  fSuppressSelectedCountRefresh = false;
  fShowMemorySortingMenu = true;
  // No cell is under the mouse yet; 0 would be a valid column or row.
  fMouseCell = TGridCoord{-1, -1};
}

// Torn down before the base grid's own teardown, while the columns still exist.
void TPmDBGrid::BeforeDestruction() {
  // With the field null, a ColumnGone call later in the teardown skips the menu.
  FreeAndNil(fTitleMenu);
  FreeAndNil(fSorterManager);
  FreeAndNil(fPainter);
  if (fColumnsMgr) {
    IPtr<IPmDisposable> disposable;
    // Others may still hold the manager, so dropping this reference need not end it; it is told to
    // let go first.
    if (Supports(fColumnsMgr, disposable)) disposable->Dispose();
    fColumnsMgr = nullptr;
  }
  // Must come before the evaluator is freed: the channel's name is kept there, and without an
  // evaluator DropChannel returns at once and the service keeps the channel.
  DropChannel();
  FreeAndNil(fEvaluator);
  FreeAndNil(fImageColumn);
  // The image list must forget the link before the link is freed, or its next change would call
  // into freed memory.
  if (fImages) fImages->UnRegisterChanges(fImageChangeLink);
  FreeAndNil(fImageChangeLink);
  if (SelectedRows()) SelectedRows()->OnChange = fOldOnSelectedRowsChange;
  fSortedSelectedRows = nullptr;
  FreeAndNil(fDeleteAutoConfirmation);
  TImplements::BeforeDestruction();
}

TPmDBGrid::~TPmDBGrid() = default;

void TPmDBGrid::Loaded() {
  TImplements::Loaded();
  if (ComponentState() & csDesigning) return;
  // The streamed properties are all set by now, in whatever order they came, so the panel gets the
  // final state and the image column can be built from both the list and the field name.
  if (fInfoGridPanel) fInfoGridPanel->SetMultiSelect(MultiSelect());
  UpdateGridImageColumn();
}

void TPmDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TImplements::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // The setters do more than clear the pointer: the panel's repaints the grid, and the images'
  // also unregisters the change link and removes the image column.
  if (AComponent == fInfoGridPanel) SetInfoGridPanel(nullptr);
  if (AComponent == fImages) SetImages(nullptr);
}

// --- Image column ---

void TPmDBGrid::ImageListChange(TObject*) { UpdateGridImageColumn(); }

void TPmDBGrid::SetImages(TCustomImageList* AValue) {
  // The one change link moves from the old list to the new one. The lists are only referenced,
  // which is why FreeNotification is needed.
  if (fImages) fImages->UnRegisterChanges(fImageChangeLink);
  fImages = AValue;
  if (fImages) {
    fImages->RegisterChanges(fImageChangeLink);
    fImages->FreeNotification(this);
  }
  UpdateGridImageColumn();
}

void TPmDBGrid::SetImageFieldName(const String& AValue) {
  if (AValue == fImageFieldName) return;
  fImageFieldName = AValue;
  UpdateGridImageColumn();
}

// Extra width for the grid lines, given only when both column and row lines are on. With 16 pixel
// wide images the image column is then 18 wide, otherwise 16.
Integer TPmDBGrid::GetOffs() {
  TDBGridOptions o = DBOptions();
  return (o & DBGridOpt(dgColLines)) && (o & DBGridOpt(dgRowLines)) ? 2 : 0;
}

void TPmDBGrid::UpdateGridImageColumn() {
  if (ComponentState() & csDesigning) return;
  // Adding and sizing the column can lead to ColWidthsChanged, which would report the grid's own
  // work as a change of the column definition. The scope exit keeps the counter balanced if a step
  // throws.
  DisableCheckColumnsDefinition();
  {
    TScopeExit atEnd([&] { EnableCheckColumnsDefinition(); });
    // The column is rebuilt from nothing each time, so a cleared field name or image list simply
    // leaves it out.
    FreeAndNil(fImageColumn);
    if (!fImageFieldName.empty() && fImages) {
      fImageColumn = Columns()->Add();
      fImageColumn->SetIndex(0);
      fImageColumn->SetWidth(fImages->Width() + GetOffs());
    }
  }
  // Posted rather than sent, so the grid handles the resize after the current call has ended.
  // Without a window handle there is nothing to post to.
  if (HandleAllocated()) PostMessage(Handle(), WM_SIZE, 0, 0);
}

// The image column is fixed only beside another column: alone it would leave the grid no
// scrollable column at all.
Integer TPmDBGrid::GetFixedColCount() {
  // Count includes the image column itself: with one data column beside it the count is 2 and one
  // more column is fixed.
  return TImplements::GetFixedColCount() + (fImageColumn && Columns()->Count() > 1 ? 1 : 0);
}

// --- Columns and layouts ---

void TPmDBGrid::ColumnGone(TColumn* AColumn) {
  TImplements::ColumnGone(AColumn);
  // These are plain pointers into the collection, so each one that names the departing column must
  // be cleared or it would dangle.
  for (TColumn** kept : {&fImageColumn, &fCurrentGridCol, &fHintColumn})
    if (*kept == AColumn) *kept = nullptr;
  if (fTitleMenu) fTitleMenu->ColumnGone(AColumn);
}

TDBGridColumns* TPmDBGrid::CreateColumns() { return New<TPmDBGridColumns>(this); }

TGridDataLink* TPmDBGrid::CreateDataLink() { return New<TPmDBGridDataLink>(this); }

void TPmDBGrid::DrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) {
  DrawExtendedColumnCell(ARect, DataCol, Column, AState);
}

void TPmDBGrid::LayoutChanged() {
  TImplements::LayoutChanged();
  // Values cached by the column extenders may not fit the new layout. The cast yields null for a
  // missing or different collection, and then nothing is cleared.
  if (auto* columns = dynamic_cast<TPmDBGridColumns*>(Columns())) columns->ClearCacheOnColumns();
}

void TPmDBGrid::ColWidthsChanged() {
  TImplements::ColWidthsChanged();
  CheckColumnsDefinition();
}

void TPmDBGrid::EnableCheckColumnsDefinition() {
  // The calls nest: after two Disable calls the first Enable leaves the counter at 1 and checks
  // stay off. Enable does not make up for checks skipped meanwhile.
  if (fDisableCheckColumnsDefinitionCounter <= 0)
    throw EAssertionFailed(u"Unbalanced EnableCheckColumnsDefinition (uPmDBGrid)");
  --fDisableCheckColumnsDefinitionCounter;
}

void TPmDBGrid::CheckColumnsDefinition() {
  if (fDisableCheckColumnsDefinitionCounter >= 1) return;
  GetColumnsMgr()->ColumnsChanged();
  // While the grid is loading the manager is still told of the change, but the event is held back.
  if (!TControlHelper::InProcessLoading(this) && OnChangeColumnsDefinition) OnChangeColumnsDefinition(this);
}

// In the designer this is the dummy, without Init. Elsewhere it is the real manager if there is an
// object space and the dummy if not, and a dummy is exchanged on the first call that finds a
// space. A real manager is kept even if the space later goes away, so ask here again rather than
// keep the result.
IPtr<IPmGridManager> TPmDBGrid::GetColumnsMgr() {
  auto makeReal = [this] {
    return AsIntf<IPmGridManager>(
        AsIntf<IPmClassFactory>(GetAppContext())->CreateObject(CLSID_PmGridColumnsManager));
  };
  auto asGrid = [this] { return IPtr<IPmGrid>(static_cast<IPmGrid*>(this)); };
  if (ComponentState() & csDesigning) {
    if (!fColumnsMgr) fColumnsMgr = IPtr<IPmGridManager>(New<TPmDummyGridColumnsManager>());
    return fColumnsMgr;
  }
  if (!fColumnsMgr) {
    fColumnsMgr = ObjectSpace() ? makeReal() : IPtr<IPmGridManager>(New<TPmDummyGridColumnsManager>());
    // The field is set before Init, so a call back to GetColumnsMgr from there finds this manager
    // instead of making another.
    fColumnsMgr->Init(asGrid());
  } else if (fColumnsMgr->IsDummy() && ObjectSpace()) {
    IPtr<IPmGridManager> real = makeReal();
    // The dummy is replaced only after Init has returned; if Init throws, the grid still has the
    // dummy.
    real->Init(asGrid());
    fColumnsMgr = real;
  }
  return fColumnsMgr;
}

void TPmDBGrid::SetGridIdentification(const TPmGridIdentification& AValue) {
  // The GridID alone decides: a value that differs just in its name or other members is not taken
  // over.
  if (AValue.GridID == fGridIdentification.GridID) return;
  fGridIdentification = AValue;
  // Comes after the assignment, so that a manager asking the grid for its ID during the reset gets
  // the new one.
  GetColumnsMgr()->Reset();
}

String TPmDBGrid::GridID() const { return GUIDToString(fGridIdentification.GridID); }

String TPmDBGrid::GridIDPacked() const { return ZOZGuid::Pack(fGridIdentification.GridID); }

void TPmDBGrid::SetColDefsAreSiteIndependent(bool AValue) {
  if (AValue == fColDefsAreSiteIndependent) return;
  fColDefsAreSiteIndependent = AValue;
  GetColumnsMgr()->Reset();
}

// --- Multi-select ---

void TPmDBGrid::SetMultiSelect(bool Value) {
  TImplements::SetMultiSelect(Value);
  if (fInfoGridPanel) fInfoGridPanel->SetMultiSelect(Value);
  // At run time the texts are kept, ready for multi-select to be switched on again.
  if (!Value && (ComponentState() & csDesigning)) {
    fMultiSelectButtonCaption.clear();
    fMultiSelectButtonHint.clear();
  }
}

void TPmDBGrid::SetMultiSelectButtonCaption(const String& AValue) {
  // Spaces at the ends are cut only in the designer; a text set at run time is taken as it is.
  fMultiSelectButtonCaption = (ComponentState() & csDesigning) ? Trim(AValue) : AValue;
}

void TPmDBGrid::SetMultiSelectButtonHint(const String& AValue) {
  fMultiSelectButtonHint = (ComponentState() & csDesigning) ? Trim(AValue) : AValue;
}

// --- Info panel ---

void TPmDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TImplements::MouseUp(Button, Shift, X, Y);
  TitleMenuMouseUp(Button, Shift, X, Y);
  RefreshInfoGridPanel();
}

void TPmDBGrid::SetInfoGridPanel(TPmInfoGridPanel* AValue) {
  fInfoGridPanel = AValue;
  if (AValue) {
    AValue->SetMultiSelect(MultiSelect());
    // The panel is only referenced, so the grid asks to hear of its removal, and Notification then
    // clears the field.
    AValue->FreeNotification(this);
    AValue->OnIsPagingDataSet = TPmOnIsPagingDataSetEvent(this, &TPmDBGrid::InfoPanelIsPaging);
    AValue->OnRecordCount = TPmOnRecordCountEvent(this, &TPmDBGrid::InfoPanelRecordCount);
    AValue->OnRecordPosition = TPmOnRecordCountEvent(this, &TPmDBGrid::InfoPanelRecordPosition);
  }
  Invalidate();
}

void TPmDBGrid::Invalidate() {
  TImplements::Invalidate();
  // Runs at each repaint request, which is why most of the panel's values are compared before they
  // are written.
  RefreshInfoGridPanel();
}

void TPmDBGrid::RefreshInfoGridPanel() {
  // Repaint requests can still come during destruction, when the selection and data set can no
  // longer be relied on.
  if ((ComponentState() & csDestroying) || !fInfoGridPanel) return;
  if (TDataSet* ds = GetDataSet()) {
    if (ds->IsSequenced()) {
      UpdateInfoGridPanelCounts();
    } else {
      // Without sequence numbers there is no cheap count or position to show, so the count is set
      // to 0 and the panel's record count button gets its initial caption.
      fInfoGridPanel->SetFiltered(bool(ds->OnFilterRecord));
      fInfoGridPanel->SetAllCount(0);
      fInfoGridPanel->InitRecordCountButtonCaption();
    }
  }
  // Also reached without a data set. While suppression is on, the panel keeps its old number, and
  // the next refresh after it ends catches up.
  if (!fSuppressSelectedCountRefresh && fInfoGridPanel->SelectedCount() != SelectedRows()->Count())
    fInfoGridPanel->SetSelectedCount(SelectedRows()->Count());
}

void TPmDBGrid::UpdateInfoGridPanelCounts() {
  TDataSet* ds = GetDataSet();
  if (!ds || !fInfoGridPanel) return;
  bool filtered = bool(ds->OnFilterRecord);
  fInfoGridPanel->SetFiltered(filtered);
  if (filtered) {
    // Also when it was 0 already: the panel shows the filtered texts on this write.
    fInfoGridPanel->SetAllCount(0);
  } else if (ds->Active()) {
    // Only changed numbers are written: going from record 5 to 6 of 100 sets the position and
    // leaves the count alone.
    if (fInfoGridPanel->AllCount() != ds->RecordCount()) fInfoGridPanel->SetAllCount(ds->RecordCount());
    if (fInfoGridPanel->Actual() != ds->RecNo()) fInfoGridPanel->SetActual(ds->RecNo());
  } else {
    if (fInfoGridPanel->AllCount() != 0) fInfoGridPanel->SetAllCount(0);
    if (fInfoGridPanel->Actual() != 0) fInfoGridPanel->SetActual(0);
  }
}

// --- Evaluation and context ---

// A memory data set is evaluated over its fields, any other over the row's object. A data set
// of the other kind put under the grid later gets a fitting evaluator on the same channel.
TPmQREvaluator* TPmDBGrid::GetEvaluator() {
  const bool onFields = dynamic_cast<TPmMemoryDataset*>(GetDataSet()) != nullptr;
  // The evaluator fits when both answers agree. For an object evaluator over a memory data set the
  // test is false == true, so it is replaced; a missing evaluator does not fit either.
  const bool fits = fEvaluator && (dynamic_cast<TPmFieldListEvaluator*>(fEvaluator) != nullptr) == onFields;
  if (fits) return fEvaluator;
  String channel = fEvaluator ? fEvaluator->ReportChannel() : String();
  // The grid owns the evaluator, so a pointer got from an earlier call is invalid once the kind of
  // data set has changed.
  FreeAndNil(fEvaluator);
  if (onFields)
    fEvaluator = New<TPmFieldListEvaluator>();
  else
    fEvaluator = New<TPmObjectEvaluator>();
  fEvaluator->SetReportChannel(channel);
  return fEvaluator;
}

void TPmDBGrid::CreateChannel() {
  // The evaluator holds one channel name. Writing a new one over it would lose the name needed to
  // drop the old channel.
  DropChannel();
  IPtr<IPmObjectSpace> space = ObjectSpace();
  // Without an object space the grid is left with no channel.
  if (!space) return;
  String name = AsIntf<IPmReportChannelService>(GetAppContext())->CreateChannel(space);
  GetEvaluator()->SetReportChannel(name);
}

void TPmDBGrid::DropChannel() {
  if (!fEvaluator || fEvaluator->ReportChannel().empty()) return;
  IPtr<IPmApplicationContext> context = GetAppContext();
  IPtr<IPmReportChannelService> service;
  if (!context || !Supports(context, service)) return;
  service->DropChannel(fEvaluator->ReportChannel());
  // The emptied name makes a second DropChannel return at its first test.
  fEvaluator->SetReportChannel(String());
}

IPtr<IPmApplicationContext> TPmDBGrid::GetAppContext() {
  // The object space's context comes first, then the global one. A context once found is kept, but
  // a null result is not, so the next call searches again. ConnectToAppContext sets the same field
  // and so takes precedence over this search.
  if (!fAppContext) {
    IPtr<IPmObjectSpace> space = ObjectSpace();
    IPtr<IPmAppContext> holder;
    if (space && Supports(space, holder)) fAppContext = holder->GetAppContext();
    if (!fAppContext) fAppContext = GetGlobalApplicationContext();
  }
  return fAppContext;
}

IPtr<IPmObjectSpace> TPmDBGrid::ObjectSpace() {
  // An assigned handler decides alone: if it returns null, the hook is not tried. The result is
  // not stored, which lets GetColumnsMgr notice a space that appears later.
  if (OnGetObjectSpace) return OnGetObjectSpace(this);
  TComponent* components[] = {this, DataSource()};
  // The length leaves out the second entry when there is no data source, so the hook is not handed
  // a null component.
  return FindObjectSpaceThroughHook({}, std::span<TComponent* const>(components, DataSource() ? 2 : 1));
}

bool TPmDBGrid::IsDataSetDriven() { return DataSource() && DataSource()->DataSet(); }

TDataSet* TPmDBGrid::GetDataSet() { return DataSource() ? DataSource()->DataSet() : nullptr; }

Integer TPmDBGrid::GetActiveRecord() { return DataLink()->ActiveRecord(); }

// --- Paging data sets ---

bool TPmDBGrid::IsPagingDataSet() {
  TDataSet* ds = GetDataSet();
  return ds && Supports(static_cast<TObject*>(ds), IPmPagingDataSet::IID);
}

void TPmDBGrid::CheckNotPagingDataSet(const String& AMethodName) {
  // For the method name SelectAll the text reads "Method SelectAll is not supported on
  // PagingDataSet".
  if (IsPagingDataSet()) throw ENotSupportedException(Format(rsPmDBGridNotOnPaging, {AMethodName}));
}

// --- Profiling ---

IPtr<IPmProfiler> TPmDBGrid::GetProfiler() {
  if (!fProfiler) {
    IPtr<IPmApplicationContext> context = GetAppContext();
    // A host without the profiler runs the operations unprofiled.
    IPtr<IPmProfilerACe> profilers;
    // Only a profiler that was found is kept; without one, each call looks again.
    if (context && QueryExtension(context.get(), profilers)) fProfiler = profilers->GetCPNTProfiler();
  }
  return fProfiler;
}

void TPmDBGrid::ProfilerEnter(const String& AName) {
  // ClassName() is that of the actual object, so a descendant grid is recorded under its own name.
  // ProfilerExit must be given the same AName.
  if (IPtr<IPmProfiler> profiler = GetProfiler()) profiler->EnterProc(ClassName(), AName, nullptr);
}

void TPmDBGrid::ProfilerExit(const String& AName) {
  if (IPtr<IPmProfiler> profiler = GetProfiler()) profiler->ExitProc(ClassName(), AName, nullptr);
}

// --- Keys and columns ---

bool TPmDBGrid::CanGridAcceptKey(Word AKey, TShiftState AShift) {
  bool result = TImplements::CanGridAcceptKey(AKey, AShift);
  // The handler gets the inherited answer by reference and can turn it either way.
  if (OnAcceptKey) OnAcceptKey(AKey, AShift, result);
  return result;
}

bool TPmDBGrid::CanVisibleColumn(TColumn* AColumn) { return OnCanVisibleColumn ? OnCanVisibleColumn(AColumn) : true; }

// The sort arrows are cut in the system colours: a change of those cuts them again.
void TPmDBGrid::CMSysColorChange(TMessage& Message) {
  VCL_INHERITED(Message);
  CFxUtilityImages::LoadSortArrowImages();
}

namespace {
Integer gUnitInitCount = 0;
}

void InitializeuPmDBGrid() {
  // Only the first call registers; later ones just raise the count.
  if (gUnitInitCount++ > 0) return;
  RegisterClass(TPmDBGrid::StaticClass());
  RegisterClass(TPmDBGridColumns::StaticClass());
  RegisterClass(TPmColExtender::StaticClass());
  SetOwnGetInvalidBookmarksHook(PmDataSetInvalidBookmarks);
  RegisterPmDBGridSelectionMessages();
  RegisterMessageHandlers(TPmDBGrid::StaticClass(),
                          {PM_MESSAGE(CM_SYSCOLORCHANGE, TPmDBGrid::CMSysColorChange)});
  TCustomStyleEngine::RegisterStyleHook(TPmDBGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
}

void FinalizeuPmDBGrid() {
  // After two Initialize calls the first Finalize lowers the count to 1 and returns, and the
  // second one undoes the hooks. A surplus call finds 0 and does not push the count below it.
  if (gUnitInitCount <= 0 || --gUnitInitCount > 0) return;
  TCustomStyleEngine::UnRegisterStyleHook(TPmDBGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  UnregisterMessageHandlers(TPmDBGrid::StaticClass());
  SetOwnGetInvalidBookmarksHook(nullptr);
}
