/*
 * Builds one page of profiler results: a thread tree, three lists for methods, callers and
 * children calls, and a detail panel for the selected method. The lists hold no rows themselves;
 * handlers change fModel first and then refresh the controls from it, mostly through SyncViews,
 * which ends by updating the detail. The flags fSyncing and fStartCleaningThread drop the
 * selection events that such refreshes raise, so the controls don't write back into the model.
 * Initialize creates the list columns, so it has to run before column widths can be taken over or
 * applied. The controls sit on pnFrame, which can be moved to another window while this form still
 * handles their events.
 */
#include "profiler/fProfilingHandlerFrame.h"

#include "controls/iZOZMessageBox.h"
#include "controls/uNCLLabel.h"
#include "controls/uNCLPanel.h"
#include "controls/uNCLPopupMenu.h"
#include "editors/uNCLComboBox.h"
#include "editors/uNCLFileDialogs.h"
#include "editors/uNCLSplitter.h"
#include "editors/uNCLToolBar.h"
#include "editors/uNCLTreeView.h"
#include "profiler/rProfilerArea.h"
#include "runtime/uError.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Menus.h"

PM_CLASS_IMPL(TPmProfilingHandlerFrame)

namespace {

// Regular expressions offered in the filter box. In "[.]Load$" the brackets make the dot literal,
// so it fits text ending in ".Load" but not in ".LoadEntityValues". An entry can hold 31
// characters and the closing null; the longest here has 29, and one that is too long fails to
// compile.
constexpr Char kFilterPresets[][32] = {u"",        u"[.]Load$",         u"[.]LoadEntityValues$", u"[.]Load$|[.]LoadEntityValues$",
                                       u"[.]Save$", u"[.]Validate$",     u"TCP.*(Send|Recv)",     u"^PA|^SRV.PA"};

// The caption is cleared after the name is set, because a VCL control with an untouched caption
// shows its name. AOwner frees the panel, while AParent only displays it.
TNCLPanel* NewPanel(TComponent* AOwner, TWinControl* AParent, const String& AName, TAlign AAlign) {
  auto* panel = New<TNCLPanel>(AOwner);
  panel->SetName(AName);
  panel->SetCaption(String());
  panel->SetBevelOuter(bvNone);
  panel->SetParent(AParent);
  panel->SetAlign(AAlign);
  return panel;
}

TNCLLabel* NewHeader(TComponent* AOwner, TWinControl* AParent, const String& AName, const String& ACaption) {
  auto* label = New<TNCLLabel>(AOwner);
  label->SetName(AName);
  label->SetParent(AParent);
  label->SetCaption(ACaption);
  label->SetAlign(alTop);
  return label;
}

// APos is the left edge for alLeft and the top edge for the other alignments, which are treated as
// horizontal bars. The VCL orders controls aligned to one side by position, so APos decides on
// which side of its panel the splitter lands: 161 puts it right of a panel 160 wide, and 0 with
// alBottom puts it above the bottom panel.
TNCLSplitter* NewSplitter(TComponent* AOwner, TWinControl* AParent, const String& AName, TAlign AAlign, Integer APos) {
  auto* splitter = New<TNCLSplitter>(AOwner);
  splitter->SetName(AName);
  splitter->SetParent(AParent);
  splitter->SetAlign(AAlign);
  if (AAlign == alLeft) {
    splitter->SetWidth(4);
    splitter->SetLeft(APos);
  } else {
    splitter->SetHeight(4);
    splitter->SetTop(APos);
  }
  return splitter;
}

// Whether a key event is Ctrl alone with C.
bool IsCopyKey(Word AKey, TShiftState AShift) {
  // The mask drops mouse button bits and other state, so only the three modifier keys count:
  // Ctrl+C passes, Ctrl+Shift+C does not.
  return AKey == u'C' && (AShift & (ssShift | ssAlt | ssCtrl)) == ssCtrl;
}

}  // namespace

// The order matters: pnFrame is the parent of what follows, and the lists come last because they
// need the panels as parents and mnuListView as their popup menu.
TPmProfilingHandlerFrame::TPmProfilingHandlerFrame(TComponent* AOwner) : TForm(AOwner) {
  SetCaption(u"Profiling");
  SetClientSize(900, 600);
  pnFrame = NewPanel(this, this, u"pnFrame", alClient);

  CreateToolBar();
  CreatePanels();
  CreateListMenu();
  CreateListViews();
}

// The check buttons that show or hide the callers and the children calls.
void TPmProfilingHandlerFrame::CreateToolBar() {
  aclViewer = New<TActionList>(this);
  aclViewer->SetName(u"aclViewer");
  actShowCallers = New<TAction>(this);
  actShowChildrenCalls = New<TAction>(this);
  tbViewer = New<TNCLToolBar>(this);
  tbViewer->SetName(u"tbViewer");
  tbViewer->SetParent(pnFrame);
  tbViewer->SetAlign(alTop);
  tbViewer->SetShowCaptions(true);
  tbViewer->SetList(true);
  tbViewer->SetAllowTextButtons(true);
  // Action is copied into the table, so both actions must exist before it is built. Button is a
  // reference to the member, which lets the loop fill in a pointer that is still null.
  struct TCheck {
    TAction* Action;
    TToolButton*& Button;
    const char16_t *ActionName, *ButtonName, *Caption;
    void (TPmProfilingHandlerFrame::*Execute)(TObject*);
  } checks[] = {
      {actShowCallers, tbShowCallers, u"actShowCallers", u"tbShowCallers", u"Show callers",
       &TPmProfilingHandlerFrame::actShowCallersExecute},
      {actShowChildrenCalls, tbShowChildrenCalls, u"actShowChildrenCalls", u"tbShowChildrenCalls",
       u"Show children calls", &TPmProfilingHandlerFrame::actShowChildrenCallsExecute},
  };
  Integer left = 0;
  for (TCheck& c : checks) {
    c.Action->SetName(c.ActionName);
    c.Action->SetActionList(aclViewer);
    c.Action->SetCaption(c.Caption);
    // AutoCheck flips Checked before OnExecute runs, so the handlers read the new state and don't
    // toggle it themselves.
    c.Action->SetAutoCheck(true);
    c.Action->OnExecute = TNotifyEvent(this, c.Execute);
    c.Button = New<TToolButton>(this);
    c.Button->SetName(c.ButtonName);
    c.Button->SetStyle(tbsCheck);
    // A toolbar orders its buttons by position, so each one starts just past the one before: after
    // a first button 80 wide, the second is given 81.
    c.Button->SetLeft(left);
    c.Button->SetParent(tbViewer);
    c.Button->SetAction(c.Action);
    left += c.Button->Width() + 1;
  }
}

// The threads on the left, the method detail below, and between them the callers, the methods
// with their filter and the children calls.
void TPmProfilingHandlerFrame::CreatePanels() {
  pnThreads = NewPanel(this, pnFrame, u"pnThreads", alLeft);
  pnThreads->SetWidth(160);
  NewHeader(this, pnThreads, u"lblThreads", u"Threads:");
  tvThreads = New<TNCLTreeView>(this);
  tvThreads->SetName(u"tvThreads");
  tvThreads->SetParent(pnThreads);
  tvThreads->SetAlign(alClient);
  tvThreads->SetReadOnly(true);
  // Keeps the chosen thread marked while the focus is in one of the lists.
  tvThreads->SetHideSelection(false);
  tvThreads->OnChange = TTVChangedEvent(this, &TPmProfilingHandlerFrame::tvThreadsChange);
  NewSplitter(this, pnFrame, u"splThreads", alLeft, 161);

  pnMethodDetail = NewPanel(this, pnFrame, u"pnMethodDetail", alBottom);
  pnMethodDetail->SetHeight(160);
  // Puts a floor under the panel's height, however far the splitter is dragged.
  pnMethodDetail->Constraints()->SetMinHeight(kMethodDetailMinHeight);
  lblMethodDetail = NewHeader(this, pnMethodDetail, u"lblMethodDetail", u"Method &detail:");
  splMethodDetail = NewSplitter(this, pnFrame, u"splMethodDetail", alBottom, 0);

  // The callers, methods and children calls share this inner panel, so showing or resizing the
  // outer two takes height from the methods and leaves the threads and the detail alone.
  TNCLPanel* center = NewPanel(this, pnFrame, u"pnCenter", alClient);
  pnCallers = NewPanel(this, center, u"pnCallers", alTop);
  pnCallers->SetHeight(140);
  NewHeader(this, pnCallers, u"lblCallers", u"Show &callers:");
  splCallers = NewSplitter(this, center, u"splCallers", alTop, 141);
  pnChildren = NewPanel(this, center, u"pnChildren", alBottom);
  pnChildren->SetHeight(140);
  NewHeader(this, pnChildren, u"lblChildrenCalls", u"C&hildren calls:");
  splChildren = NewSplitter(this, center, u"splChildren", alBottom, 0);
  pnMethods = NewPanel(this, center, u"pnMethods", alClient);
  TNCLPanel* filterBar = NewPanel(this, pnMethods, u"pnMethodsHeader", alTop);
  filterBar->SetHeight(24);
  auto* methodsLabel = New<TNCLLabel>(this);
  methodsLabel->SetName(u"lblMethods");
  methodsLabel->SetParent(filterBar);
  methodsLabel->SetBounds(4, 4, 60, 15);
  methodsLabel->SetCaption(u"&Methods:");
  auto* filterLabel = New<TNCLLabel>(this);
  filterLabel->SetName(u"lblFilter");
  filterLabel->SetParent(filterBar);
  filterLabel->SetBounds(80, 4, 40, 15);
  filterLabel->SetCaption(u"&Filter:");
  edMethodStatisticsFilter = New<TNCLComboBox>(this);
  edMethodStatisticsFilter->SetName(u"edMethodStatisticsFilter");
  edMethodStatisticsFilter->SetParent(filterBar);
  edMethodStatisticsFilter->SetBounds(124, 1, 320, 21);
  for (const Char* preset : kFilterPresets) edMethodStatisticsFilter->Items()->Add(preset);
  edMethodStatisticsFilter->SetText(String());
  // Attached only after the text is set, because the handler calls SyncViews, and that needs the
  // lists CreateListViews makes later.
  edMethodStatisticsFilter->OnChange = TNotifyEvent(this, &TPmProfilingHandlerFrame::edMethodStatisticsFilterChange);
  // Lets the label's accelerator, Alt+F, move the focus to the filter box.
  filterLabel->SetFocusControl(edMethodStatisticsFilter);
}

// The lists' menu and its save dialog.
void TPmProfilingHandlerFrame::CreateListMenu() {
  mnuListView = New<TNCLPopupMenu>(this);
  mnuListView->SetName(u"mnuListView");
  miCopyToClipboard = New<TMenuItem>(this);
  miCopyToClipboard->SetName(u"miCopyToClipboard");
  miCopyToClipboard->SetCaption(u"Copy to clipboard");
  miCopyToClipboard->SetShortCut(ShortCut(u'C', ssCtrl));
  miCopyToClipboard->OnClick = TNotifyEvent(this, &TPmProfilingHandlerFrame::miCopyToClipboardClick);
  mnuListView->Items()->Add(miCopyToClipboard);
  miSaveToFile = New<TMenuItem>(this);
  miSaveToFile->SetName(u"miSaveToFile");
  miSaveToFile->SetCaption(u"Save to file");
  miSaveToFile->OnClick = TNotifyEvent(this, &TPmProfilingHandlerFrame::miSaveToFileClick);
  mnuListView->Items()->Add(miSaveToFile);
  NCLSaveDialog1 = New<TNCLSaveDialog>(this);
  NCLSaveDialog1->SetName(u"NCLSaveDialog1");
  NCLSaveDialog1->SetFilter(u"Text as comma-separated values(csv)|*.csv");
  // Added by the dialog, before it asks about replacing the file.
  NCLSaveDialog1->SetDefaultExt(u"csv");
  // Adds to the options the dialog already has instead of replacing them.
  NCLSaveDialog1->SetOptions(NCLSaveDialog1->Options() | OpenOptionBit(ofOverwritePrompt) |
                             OpenOptionBit(ofPathMustExist));
}

// The three lists, each drawing its rows from the model on demand.
void TPmProfilingHandlerFrame::CreateListViews() {
  // View refers to the member to be filled. The parent panels are copied as they are now, so
  // CreatePanels must have run.
  struct TView {
    TListView*& View;
    TWinControl* Parent;
    const char16_t* Name;
    TPmProfilingListKind Kind;
  } views[] = {{lvCallers, pnCallers, u"lvCallers", plkCallers},
               {lvMethodStatistics, pnMethods, u"lvMethodStatistics", plkMethods},
               {lvChildrenCalls, pnChildren, u"lvChildrenCalls", plkChildren}};
  for (TView& v : views) {
    v.View = New<TListView>(this);
    v.View->SetName(v.Name);
    v.View->SetParent(v.Parent);
    v.View->SetAlign(alClient);
    v.View->SetViewStyle(vsReport);
    v.View->SetReadOnly(true);
    v.View->SetRowSelect(true);
    v.View->SetHideSelection(false);
    // With owner data the list stores only a row count and asks lvData for the text of a row when
    // it needs it. A change in the model therefore shows only after SetCount and Invalidate.
    v.View->SetOwnerData(true);
    v.View->SetPopupMenu(mnuListView);
    v.View->OnData = TLVOwnerDataEvent(this, &TPmProfilingHandlerFrame::lvData);
    v.View->OnCustomDrawItem = TLVCustomDrawItemEvent(this, &TPmProfilingHandlerFrame::lvCustomDrawItem);
    v.View->OnCustomDrawSubItem = TLVCustomDrawSubItemEvent(this, &TPmProfilingHandlerFrame::lvCustomDrawSubItem);
    v.View->OnColumnClick = TLVColumnClickEvent(this, &TPmProfilingHandlerFrame::lvColumnClick);
    v.View->OnKeyDown = TKeyEvent(this, &TPmProfilingHandlerFrame::lvKeyDown);
    v.View->OnKeyUp = TKeyEvent(this, &TPmProfilingHandlerFrame::lvKeyUp);
    // Stored by kind, so loops over fViews can use the same index as the model's list kind. Every
    // kind needs an entry here, or those loops would meet a null view.
    fViews[v.Kind] = v.View;
  }
  // Only the methods list reports its selection, since the callers, the children calls and the
  // detail follow from it.
  lvMethodStatistics->OnSelectItem = TLVSelectItemEvent(this, &TPmProfilingHandlerFrame::lvMethodStatisticsSelectItem);
  lvCallers->OnDblClick = TNotifyEvent(this, &TPmProfilingHandlerFrame::lvRelatedDblClick);
  lvChildrenCalls->OnDblClick = TNotifyEvent(this, &TPmProfilingHandlerFrame::lvRelatedDblClick);
}

// The flag is raised before anything is released, so tree events and DisposeData no longer refresh
// controls that are about to go.
void TPmProfilingHandlerFrame::BeforeDestruction() {
  fDestroying = true;
  Dispose();
  inherited::BeforeDestruction();
}

TWinControl* TPmProfilingHandlerFrame::GetDockTo() const { return pnFrame->Parent(); }

void TPmProfilingHandlerFrame::SetDockTo(TWinControl* AValue) {
  // The panel is moved before the form's handle is destroyed, because destroying a window also
  // destroys its child windows. The form object must stay alive, since it owns the controls and
  // receives their events.
  pnFrame->SetParent(AValue);
  DestroyHandle();
}

// Sets the starting state: both optional lists hidden with their buttons up, and the same columns
// in all three lists. The columns are cleared first, so a second call doesn't double them.
void TPmProfilingHandlerFrame::Initialize() {
  actShowCallers->SetChecked(false);
  actShowChildrenCalls->SetChecked(false);
  pnCallers->SetVisible(false);
  splCallers->SetVisible(false);
  pnChildren->SetVisible(false);
  splChildren->SetVisible(false);
  for (TListView* view : fViews) {
    view->Columns()->Clear();
    for (const TPmProfilingColumn& c : ProfilingColumns()) {
      TListColumn* column = view->Columns()->Add();
      column->SetCaption(c.Caption);
      column->SetWidth(c.Width);
      column->SetAlignment(c.Alignment);
      // The tag carries the sort field, which lvColumnClick casts back to TPmSortField.
      column->SetTag(c.Tag);
    }
  }
  BuildThreadTree();
  SyncViews();
}

// The tree and the lists are rebuilt from the model, so it gets the new list first. Scrolling
// comes last, because the selected row can be reached only once SyncViews has set the row count; a
// negative row means no selection.
void TPmProfilingHandlerFrame::SetMethodsList(const IPtr<IPmMethodsList>& AValue) {
  fModel.SetMethodsList(AValue);
  BuildThreadTree();
  SyncViews();
  if (fModel.SelectedRow() >= 0) lvMethodStatistics->Items()->Item(fModel.SelectedRow())->MakeVisible(false);
}

void TPmProfilingHandlerFrame::HideMethodDetail() {
  pnMethodDetail->SetVisible(false);
  splMethodDetail->SetVisible(false);
  // Makes UpdateDetail take its branch for no selection, so no area form is created for a panel
  // nobody sees.
  fHiddenMethodDetail = true;
}

// Dragging a column changes only the view, so AFrom's widths are read into its model before
// TakeOver. They are then applied to this frame's columns, and the tree and lists are rebuilt. A
// null frame or this frame itself changes nothing.
void TPmProfilingHandlerFrame::UpdateSettings(TPmProfilingHandlerFrame* AFrom) {
  if (!AFrom || AFrom == this) return;
  AFrom->TakeWidthsFromViews();
  fModel.TakeOver(AFrom->fModel);
  ApplyWidthsToViews();
  BuildThreadTree();
  SyncViews();
}

void TPmProfilingHandlerFrame::ActivateViewer() {
  // SetFocus on a hidden or disabled control raises an exception in the VCL, hence the test.
  if (lvMethodStatistics->CanFocus()) lvMethodStatistics->SetFocus();
}

// Drops the data but keeps the cached area forms, unlike Dispose. The controls are refreshed so
// they don't keep showing rows that are gone.
void TPmProfilingHandlerFrame::DisposeData() {
  fModel.DisposeData();
  if (!fDestroying) {
    BuildThreadTree();
    SyncViews();
  }
}

// The active area form is deactivated before its pointer is cleared. With the cache empty, a later
// selection would ask its area for a new form.
void TPmProfilingHandlerFrame::Dispose() {
  fModel.DisposeData();
  if (fSelectedFrameForm) fSelectedFrameForm->DeactivateFrameForm();
  fSelectedFrameForm = nullptr;
  fAreaFrameCache.clear();
}

// Finds the list by comparing pointers. An object that is none of the three counts as the methods
// list.
TPmProfilingListKind TPmProfilingHandlerFrame::KindOf(TObject* AView) const {
  for (size_t k = 0; k < kProfilingListCount; ++k)
    if (fViews[k] == AView) return static_cast<TPmProfilingListKind>(k);
  return plkMethods;
}

void TPmProfilingHandlerFrame::BuildThreadTree() {
  // Clearing the tree and setting its selection both raise OnChange, which would select another
  // key in the model. The scope exit lowers the flag even if an exception leaves the method.
  fStartCleaningThread = true;
  TScopeExit atEnd([&] { fStartCleaningThread = false; });
  tvThreads->Items()->Clear();
  TTreeNode* selected = nullptr;
  for (const auto& [text, index] : fModel.Keys()) {
    // The key index is stored in the node's data pointer itself, so there is nothing to free.
    // Going through intptr_t keeps the sign: -1 comes back as -1 in tvThreadsChange.
    TTreeNode* node = tvThreads->Items()->AddObject(nullptr, text, reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    if (index == fModel.SelectedKey()) selected = node;
  }
  if (selected) tvThreads->SetSelected(selected);
}

void TPmProfilingHandlerFrame::SyncViews() {
  fSyncing = true;
  {
    TScopeExit atEnd([&] { fSyncing = false; });
    for (size_t k = 0; k < kProfilingListCount; ++k) {
      // The count is set before the selected row below, which must lie within it. Invalidate is
      // needed as well: going from a thread with 20 methods to another with 20 leaves the count
      // the same while the rows differ.
      fViews[k]->Items()->SetCount(fModel.RowCount(static_cast<TPmProfilingListKind>(k)));
      fViews[k]->Invalidate();
    }
    lvMethodStatistics->SetItemIndex(fModel.SelectedRow());
  }
  // Runs after the flag is lowered, once the lists already match the model.
  UpdateDetail();
}

void TPmProfilingHandlerFrame::UpdateDetail() {
  const IPtr<IPmMethodStatistics> selected = fModel.Selected();
  if (selected && !fHiddenMethodDetail) {
    IPtr<IPmProfilerArea> area = selected->GetProfilerArea();
    const String code = area->GetArea();
    TPmProfilerAreaForm* form;
    // Area forms are kept by area code, so each is created and docked on first use and then reused
    // for every method of that area.
    auto found = fAreaFrameCache.find(code);
    if (found != fAreaFrameCache.end()) {
      form = found->second;
    } else {
      IPtr<IPmProfilerAreaFrame> maker;
      // An area that appears in the results must also implement IPmProfilerAreaFrame; the
      // assertion reports its code if it does not.
      PM_ASSERT(Supports(area, maker), code);
      form = maker->CreateForm(this);
      form->SetDockTo(pnMethodDetail);
      form->pnFrame->SetAlign(alClient);
      fAreaFrameCache.emplace(code, form);
    }
    // The old form is deactivated before the new one is activated. When the next method belongs to
    // the same area, this step is skipped and only UpdateData runs.
    if (form != fSelectedFrameForm) {
      if (fSelectedFrameForm) fSelectedFrameForm->DeactivateFrameForm();
      fSelectedFrameForm = form;
      form->ActivateFrameForm();
    }
    form->UpdateData(selected);
    lblMethodDetail->SetFocusControl(form->GetFocusControl());
    return;
  }
  lblMethodDetail->SetFocusControl(nullptr);
  // With nothing to show, everything docked in the panel is hidden except the header label.
  for (Integer i = 0; i < pnMethodDetail->ControlCount(); ++i) {
    TControl* control = pnMethodDetail->Controls(i);
    if (control != lblMethodDetail) control->SetVisible(false);
  }
  // Cleared so that the next selection, even one in the same area, differs from it and activates
  // its form again.
  fSelectedFrameForm = nullptr;
}

// The row is read back from the model after SelectRow, so what is scrolled into view is the row
// the model settled on, not necessarily ARow.
void TPmProfilingHandlerFrame::SelectMethodRow(Integer ARow, bool AFocus) {
  fModel.SelectRow(ARow);
  SyncViews();
  if (fModel.SelectedRow() >= 0) lvMethodStatistics->Items()->Item(fModel.SelectedRow())->MakeVisible(false);
  if (AFocus) ActivateViewer();
}

void TPmProfilingHandlerFrame::TakeWidthsFromViews() {
  // The loop stops at the smaller of the view's columns and the model's width slots. Before
  // Initialize there are no columns, so the model's widths stay as they are.
  for (size_t k = 0; k < kProfilingListCount; ++k)
    for (Integer c = 0; c < fViews[k]->Columns()->Count() && c < static_cast<Integer>(kProfilingColumnCount); ++c)
      fModel.Widths[k][static_cast<size_t>(c)] = fViews[k]->Columns()->Items(c)->Width();
}

void TPmProfilingHandlerFrame::ApplyWidthsToViews() {
  for (size_t k = 0; k < kProfilingListCount; ++k)
    for (Integer c = 0; c < fViews[k]->Columns()->Count() && c < static_cast<Integer>(kProfilingColumnCount); ++c)
      fViews[k]->Columns()->Items(c)->SetWidth(fModel.Widths[k][static_cast<size_t>(c)]);
}

// The text comes from the model because the view holds no rows of its own.
String TPmProfilingHandlerFrame::ViewTable(TListView* AView) const { return fModel.TableText(KindOf(AView)); }

void TPmProfilingHandlerFrame::CopyToClipboard(TListView* AView) { Clipboard()->SetAsText(ViewTable(AView)); }

void TPmProfilingHandlerFrame::SaveToFile(TListView* AView) {
  // Clears the name left from the last save, so the dialog doesn't offer it again.
  NCLSaveDialog1->SetFileName(String());
  // The parent form is looked up from pnFrame, so the dialog belongs to the window the panel is
  // docked in. Cancelling writes nothing.
  if (!NCLSaveDialog1->Execute(GetParentForm(pnFrame))) return;
  const String name = NCLSaveDialog1->FileName();
  // Held in a named variable so that it lasts until the file is written.
  auto hourglass = ProfilingHourglassForScope();
  ProfilingSaveTable(name, ViewTable(AView));
}

void TPmProfilingHandlerFrame::actShowCallersExecute(TObject*) {
  const bool show = actShowCallers->Checked();
  pnCallers->SetVisible(show);
  splCallers->SetVisible(show);
  // Puts the splitter back under its panel, since a position kept while hidden could order it
  // above: a panel at 0 with height 140 gives 140.
  if (show) splCallers->SetTop(pnCallers->Top() + pnCallers->Height());
  fModel.SetShowCallers(show);
  SyncViews();
}

void TPmProfilingHandlerFrame::actShowChildrenCallsExecute(TObject*) {
  const bool show = actShowChildrenCalls->Checked();
  pnChildren->SetVisible(show);
  splChildren->SetVisible(show);
  // Bottom-aligned controls are stacked by their lower edges. With the panel at 300 and 140 high,
  // the splitter goes to 299 and ends at 303, well above 440, so it is placed over the panel.
  if (show) splChildren->SetTop(pnChildren->Top() - 1);
  fModel.SetShowChildren(show);
  SyncViews();
}

void TPmProfilingHandlerFrame::tvThreadsChange(TObject*, TTreeNode* Node) {
  // Skips events raised while the tree is being rebuilt or the frame destroyed, and those that
  // carry no node.
  if (fStartCleaningThread || fDestroying || !Node) return;
  fModel.SelectKey(static_cast<Integer>(reinterpret_cast<intptr_t>(Node->Data())));
  SyncViews();
}

void TPmProfilingHandlerFrame::edMethodStatisticsFilterChange(TObject*) {
  const String error = fModel.SetFilterText(edMethodStatisticsFilter->Text());
  // The lists are refreshed before any error is shown, so they already match the model while the
  // message box is open. An empty result from SetFilterText means there is no error to show.
  SyncViews();
  if (!error.empty()) ZOZMessageBox::ShowMessage(u"Chyba", error, ZOZMessageBox::mdError, false, GetParentForm(pnFrame));
}

// Fills one row when the list asks for it. A row the model doesn't have is left as it is. Column 0
// is the item's caption and the others are sub-items, cleared first so that cells aren't appended
// to earlier ones.
void TPmProfilingHandlerFrame::lvData(TObject* Sender, TListItem* Item) {
  const IPtr<IPmMethodStatistics> row = fModel.Row(KindOf(Sender), Item->Index());
  if (!row) return;
  Item->SetCaption(ProfilingCellText(row, 0));
  Item->SubItems()->Clear();
  for (size_t c = 1; c < kProfilingColumnCount; ++c) Item->SubItems()->Add(ProfilingCellText(row, c));
}

void TPmProfilingHandlerFrame::lvCustomDrawItem(TCustomListView* Sender, TListItem* Item, TCustomDrawState State,
                                                bool& DefaultDraw) {
  // Default drawing stays on; the handler only sets the colours it will use, taken from the row's
  // area.
  DefaultDraw = true;
  // The selection keeps its own colours.
  if (State & cdsSelected) return;
  const IPtr<IPmMethodStatistics> row = fModel.Row(KindOf(Sender), Item->Index());
  if (!row) return;
  IPtr<IPmProfilerArea> area = row->GetProfilerArea();
  Sender->Canvas()->Font()->SetColor(static_cast<TColor>(area->GetFontColor()));
  Sender->Canvas()->Brush()->SetColor(static_cast<TColor>(area->GetBackgroundColor()));
}

void TPmProfilingHandlerFrame::lvCustomDrawSubItem(TCustomListView* Sender, TListItem* Item, Integer,
                                                   TCustomDrawState State, bool& DefaultDraw) {
  // Sets the row's colours again for each further cell, so the whole row looks alike.
  lvCustomDrawItem(Sender, Item, State, DefaultDraw);
}

void TPmProfilingHandlerFrame::lvMethodStatisticsSelectItem(TObject*, TListItem* Item, bool Selected) {
  // Deselection is ignored: moving to another row raises one event for the row left and one for
  // the row entered, and only the second matters.
  if (fSyncing || !Selected || !Item) return;
  fModel.SelectRow(Item->Index());
  fSyncing = true;
  {
    TScopeExit atEnd([&] { fSyncing = false; });
    // Only the dependent lists are refreshed. A full SyncViews would set the selection of the very
    // list that is reporting it.
    lvCallers->Items()->SetCount(fModel.RowCount(plkCallers));
    lvChildrenCalls->Items()->SetCount(fModel.RowCount(plkChildren));
    lvCallers->Invalidate();
    lvChildrenCalls->Invalidate();
  }
  UpdateDetail();
}

void TPmProfilingHandlerFrame::lvColumnClick(TObject* Sender, TListColumn* Column) {
  auto* view = static_cast<TListView*>(Sender);
  const TPmProfilingListKind kind = KindOf(Sender);
  // SortBy gets the selected row and returns the row to select afterwards. In the methods list
  // that goes through SelectMethodRow, because the other lists and the detail depend on it; the
  // other two lists only refresh themselves.
  const Integer row = fModel.SortBy(kind, static_cast<TPmSortField>(Column->Tag()), view->ItemIndex());
  if (kind == plkMethods) {
    SelectMethodRow(row, true);
    return;
  }
  view->Items()->SetCount(fModel.RowCount(kind));
  view->Invalidate();
  view->SetItemIndex(row);
  if (view->CanFocus()) view->SetFocus();
}

// Jumps from a caller or child call to the same method in the methods list, matched by hash. If
// nothing is selected, or the method isn't in that list, the double click does nothing.
void TPmProfilingHandlerFrame::lvRelatedDblClick(TObject* Sender) {
  auto* view = static_cast<TListView*>(Sender);
  const IPtr<IPmMethodStatistics> method = fModel.Row(KindOf(Sender), view->ItemIndex());
  if (!method) return;
  const Integer row = fModel.RowOfHash(plkMethods, method->GetHash());
  if (row >= 0) SelectMethodRow(row, true);
}

void TPmProfilingHandlerFrame::lvKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
  if (Key != u'C') return;
  // Ctrl may be released before C, leaving Shift empty here, so the state remembered at key down
  // also counts. The flag is then cleared, so one press can't cause a second copy.
  const bool copy = fCopyKeyDown || IsCopyKey(Key, Shift);
  fCopyKeyDown = false;
  if (copy) CopyToClipboard(static_cast<TListView*>(Sender));
}

void TPmProfilingHandlerFrame::lvKeyDown(TObject*, Word& Key, TShiftState Shift) {
  // Ctrl alone with C when pressed; the copy follows on release.
  if (Key == u'C') fCopyKeyDown = IsCopyKey(Key, Shift);
}

TListView* TPmProfilingHandlerFrame::MenuView() {
  // The view the menu popped up over; through its shortcut, the focused view.
  TComponent* target = std::exchange(mnuListView->PopupComponent, nullptr);
  // Reading PopupComponent also cleared it, so a later shortcut doesn't act on the list the menu
  // last opened over. If no list has the focus either, the result is null and the menu handlers do
  // nothing.
  if (!target)
    for (TListView* view : fViews)
      if (view->Focused()) target = view;
  return dynamic_cast<TListView*>(target);
}

void TPmProfilingHandlerFrame::miCopyToClipboardClick(TObject*) {
  if (TListView* view = MenuView()) CopyToClipboard(view);
}

void TPmProfilingHandlerFrame::miSaveToFileClick(TObject*) {
  if (TListView* view = MenuView()) SaveToFile(view);
}
