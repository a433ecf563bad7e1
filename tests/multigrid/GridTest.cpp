// The grid's structure: defaults, layouts, geometry, the visible-line filter, the data-link
// reactions, the scroll bar and the platform messages.
#include <string>

#include "MultiGridFixture.h"
#include "runtime/uError.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using O = TPmMultiGridOption;
using Columns = std::vector<TPmMultiGridCustomColumn*>;

std::vector<std::string> Names(const TPmMultiGrid::IPmColumnList* list) {
  std::vector<std::string> out;
  if (list)
    for (TPmMultiGridCustomColumn* c : *list) out.push_back(StringToUTF8(c->Name()));
  return out;
}

SCROLLINFO VertScroll(TPmMultiGrid* g) {
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(g->Handle(), SB_VERT, &si);
  return si;
}

// A data set whose rows have no sequence numbers.
class TUnsequencedDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  bool IsSequenced() override { return false; }
};

}  // namespace

TEST_F(MultiGridFixture, NewGridDefaults) {
  MakeGrid();
  EXPECT_EQ(grid->Options(), 1023);
  EXPECT_EQ(GetOrdProp(grid, GetPropInfo(TPmMultiGrid::StaticClass(), u"Options")), 1023);
  EXPECT_EQ(grid->GapSize(), 12);
  EXPECT_EQ(grid->RowHeight(), 22);
  EXPECT_EQ(grid->DefaultRowHeight(), 22);
  for (auto [mode, height] : {std::pair<Byte, Integer>{0, 22}, {1, 17}, {2, 22}})
    EXPECT_EQ(TPmMultiGrid::DefaultRowHeightForMode(mode), height);
  EXPECT_EQ(TPmMultiGrid::EdgeLeft(), 10);
  EXPECT_EQ(TPmMultiGrid::EdgeRight(), 10);
  EXPECT_EQ(grid->VisibleLine(), -1);
  EXPECT_EQ(grid->Color(), clWindow);
  EXPECT_EQ(grid->BorderStyle(), bsNone);
  // No layout until the first rebuild, then one empty layout 0.
  EXPECT_EQ(grid->LayoutCount(), 0);
  grid->BeginLayout();
  grid->EndLayout();
  ASSERT_EQ(grid->LayoutCount(), 1);
  EXPECT_TRUE(grid->GetLayouts(0)->empty());

  TOwned<TPmMultiGrid> loose(New<TPmMultiGrid>(nullptr));
  EXPECT_EQ(loose->Width(), 100);
  EXPECT_EQ(loose->Height(), 100);
  // Without the goGap option the gap reads 0.
  loose->SetOptions(loose->Options() & ~MGOpt(O::goGap));
  EXPECT_EQ(loose->GapSize(), 0);
}

TEST_F(MultiGridFixture, LayoutsAreBuiltFromTheColumnsKeys) {
  MakeGrid();
  AddColumn(u"B", 2, 0, 1);
  AddColumn(u"A", 2, 0, 0);
  AddColumn(u"C", 2, 1, 0);
  EXPECT_EQ(grid->LayoutCount(), 3);
  EXPECT_TRUE(grid->GetLayouts(0)->empty());
  EXPECT_TRUE(grid->GetLayouts(1)->empty());
  EXPECT_EQ(Names(grid->GetLayouts(2)), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(grid->GetLayouts(3), nullptr);
  EXPECT_EQ(grid->GetLayouts(-1), nullptr);

  // Equal keys keep the order the columns were attached in, rebuild after rebuild.
  AddColumn(u"Z", 0, 0, 0);
  AddColumn(u"Y", 0, 0, 0);
  AddColumn(u"X", 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    grid->UpdateLayouts();
    EXPECT_EQ(Names(grid->GetLayouts(0)), (std::vector<std::string>{"Z", "Y", "X"}));
  }

  // Sinks hear every rebuild, in registration order; removed ones no more.
  struct TSink : TPmGridEventCustomSink {
    std::vector<int>* log;
    int id;
    void ColumnLayoutChanged() override { log->push_back(id); }
  };
  std::vector<int> log;
  TSink one, two;
  one.log = two.log = &log;
  one.id = 1;
  two.id = 2;
  grid->AddSink(&one);
  grid->AddSink(&two);
  grid->UpdateLayouts();
  grid->RemoveSink(&one);
  grid->UpdateLayouts();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 2}));
  grid->RemoveSink(&two);
}

TEST_F(MultiGridFixture, GeometryOfLinesAndColumns) {
  MakeGrid();
  ASSERT_EQ(grid->RowWidth(), 400 - 20);
  // Lines 0 and 2, none on line 1, with row lines: h0 + h2 + 2; line 2 starts at h0 + 1.
  auto* top = AddColumn(u"Top", 0, 0, 0);
  top->SetHeight(30);
  auto* bottom = AddColumn(u"Bottom", 0, 2, 0);
  bottom->SetHeight(40);
  EXPECT_EQ(grid->RowHeight(), 30 + 40 + 2);
  EXPECT_EQ(top->Top(), 0);
  EXPECT_EQ(bottom->Top(), 31);
  // Without row lines the separators go.
  grid->SetOptions(grid->Options() & ~MGOpt(O::goRowLines));
  EXPECT_EQ(grid->RowHeight(), 70);
  EXPECT_EQ(bottom->Top(), 30);

  // Column lines: widths 50 and 60 stand at 0 and 51.
  auto* a = AddColumn(u"A", 1, 0, 0);
  a->SetWidth(50);
  auto* b = AddColumn(u"B", 1, 0, 1);
  b->SetWidth(60);
  EXPECT_EQ(a->Left(), 0);
  EXPECT_EQ(b->Left(), 51);
  grid->SetOptions(grid->Options() & ~MGOpt(O::goColLines));
  EXPECT_EQ(b->Left(), 50);
  // The invisible column is skipped and keeps its place.
  b->SetVisible(false);
  auto* c = AddColumn(u"C", 1, 0, 2);
  EXPECT_EQ(c->Left(), 50);
  EXPECT_EQ(b->Left(), 50);
}

TEST_F(MultiGridFixture, ElasticColumnTakesTheRestOfItsLine) {
  MakeGrid();
  auto* e1 = AddColumn(u"E1", 0, 0, 0);
  e1->SetElastic(true);
  auto* e2 = AddColumn(u"E2", 0, 0, 1);
  e2->SetWidth(100);
  e2->SetElastic(true);
  auto* fixed = AddColumn(u"F", 0, 0, 2);
  fixed->SetWidth(60);
  // Only the first stays elastic; the rest of 380 after 100 + 60, three column lines and the gap.
  EXPECT_TRUE(e1->Elastic());
  EXPECT_FALSE(e2->Elastic());
  EXPECT_EQ(e2->Width(), 100);
  EXPECT_EQ(e1->Width(), 380 - 160 - 3 - 12);
  // A line wider than the row leaves the elastic column 3 pixels.
  fixed->SetWidth(1000);
  EXPECT_EQ(e1->Width(), 3);
  // The width follows the grid's.
  fixed->SetWidth(60);
  grid->SetBounds(0, 0, 500, 200);
  EXPECT_EQ(e1->Width(), 480 - 160 - 3 - 12);
  // Elastic columns stay out of the widths text.
  EXPECT_EQ(GetColumnWidthsText(grid), u"E2=100;F=60;");
}

TEST_F(MultiGridFixture, RowHeightIsNeverBelowTheDefault) {
  MakeGrid();
  grid->SetRowHeight(5);
  EXPECT_EQ(grid->RowHeight(), 22);
  auto* c = AddColumn(u"A", 0, 0, 0);
  c->SetHeight(30);
  grid->SetRowHeight(40);
  EXPECT_EQ(grid->RowHeight(), 40);
  grid->UpdateLayouts();
  EXPECT_EQ(grid->RowHeight(), 30);
  // The default column height follows the grid's default row height.
  c->SetHeight(19);
  EXPECT_EQ(c->Height(), 22);
}

TEST_F(MultiGridFixture, ColumnsAttachOnlyToTheGrid) {
  MakeGrid();
  try {
    grid->AttachColumn(nullptr);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"uPmMultiGrid"), String::npos);
  }
  EXPECT_THROW(grid->DetachColumn(nullptr), EAssertionFailed);
  auto* c = New<TPmMultiGridColumn>(form);
  try {
    c->SetParentComponent(form);
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 5400);
    EXPECT_EQ(e.Message(), u"Grid is not TPmMultiGrid");
  }
  EXPECT_EQ(c->Grid(), nullptr);
  EXPECT_THROW(grid->GetColumnReadOnly(nullptr), EMultiGridNilColumn);

  // Removing detaches without freeing; freeing a column detaches it too.
  grid->AddColumn(c);
  EXPECT_EQ(c->GetParentComponent(), grid);
  grid->RemoveColumn(c);
  EXPECT_EQ(grid->ColumnCount(), 0);
  EXPECT_FALSE(c->HasParent());
  grid->AddColumn(c);
  FreeObj(c);
  EXPECT_EQ(grid->ColumnCount(), 0);
}

TEST_F(MultiGridFixture, InsertColumnMakesRoomOnItsLine) {
  MakeGrid();
  Columns line;
  for (int i = 0; i < 3; ++i) line.push_back(AddColumn(u"C" + IntToStr(i), 0, 0, i));
  auto* other = AddColumn(u"O", 0, 1, 1);
  auto* inserted = New<TPmMultiGridColumn>(form);
  inserted->SetName(u"N");
  inserted->SetOrder(1);
  grid->InsertColumn(inserted);
  EXPECT_EQ(line[0]->Order(), 0);
  EXPECT_EQ(line[1]->Order(), 2);
  EXPECT_EQ(line[2]->Order(), 3);
  EXPECT_EQ(other->Order(), 1);
  EXPECT_EQ(Names(grid->GetLayouts(0)), (std::vector<std::string>{"C0", "N", "C1", "C2", "O"}));

  // RelocateColumns sets the widths only above 3.
  TPmMultiGrid::RelocateColumns({line[0], line[1]}, 1, 5, 3, true, false);
  EXPECT_EQ(line[0]->Line(), 1);
  EXPECT_EQ(line[1]->Order(), 5);
  EXPECT_EQ(line[0]->Width(), 100);
  EXPECT_TRUE(line[0]->ReadOnly());
  TPmMultiGrid::RelocateColumns({line[0]}, 1, 5, 4, false, false);
  EXPECT_EQ(line[0]->Width(), 4);
}

TEST_F(MultiGridFixture, VisibleLineHidesTheOtherLines) {
  MakeGrid();
  auto* a = AddColumn(u"A", 0, 0, 0);
  AddColumn(u"B", 0, 1, 0);
  EXPECT_EQ(grid->MaxLine(), 1);
  EXPECT_TRUE(grid->HasSeveralLines());
  grid->SetVisibleLine(1);
  EXPECT_EQ(grid->ColumnCount(), 1);
  EXPECT_EQ(grid->ColumnByName(u"A"), nullptr);
  EXPECT_NE(grid->ColumnByName(u"B"), nullptr);
  EXPECT_EQ(grid->ColumnByName(u"b"), nullptr);
  EXPECT_EQ(Names(&grid->HiddenColumns()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(GetColumnWidthsText(grid), u"B=100;A=100;");
  EXPECT_EQ(grid->MaxLine(), 1);
  // A new column of another line waits among the hidden ones.
  auto* c = New<TPmMultiGridColumn>(form);
  c->SetName(u"C");
  grid->AddColumn(c);
  grid->AddColumn(c);
  EXPECT_EQ(grid->HiddenColumns().size(), 2u);
  // A hidden column freed elsewhere leaves the hidden list.
  FreeObj(c);
  EXPECT_EQ(grid->HiddenColumns().size(), 1u);
  grid->SetVisibleLine(-1);
  EXPECT_EQ(grid->ColumnCount(), 2);
  EXPECT_TRUE(grid->HiddenColumns().empty());
  EXPECT_EQ(a->Grid(), grid);
  // A line no column uses leaves the grid without attached columns.
  grid->SetVisibleLine(5);
  EXPECT_EQ(grid->ColumnCount(), 0);
  grid->SetVisibleLine(-1);
  EXPECT_EQ(grid->ColumnCount(), 2);
}

TEST_F(MultiGridFixture, RowsFollowTheGridsSizeAndTheData) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"Name", 0, 0, 0, u"Name");
  // 200 pixels of 22 + 1 less the header row.
  EXPECT_EQ(grid->RowHeight(), 22);
  EXPECT_EQ(grid->RowCount(), 200 / 23 - 1);
  EXPECT_EQ(grid->DataLink()->BufferCount(), 7);
  EXPECT_EQ(grid->DataRowCount(), 3);
  EXPECT_EQ(grid->ActiveRows()->Count(), 3);
  // The scroll bar takes its width off the client area.
  const Integer right = grid->ClientWidth() - 10;
  ASSERT_LT(grid->ClientWidth(), 400);
  EXPECT_EQ(grid->RowRect(0), (TRect{10, 0, right, 22}));
  EXPECT_EQ(grid->RowRect(grid->DisplayRow(1)), (TRect{10, 46, right, 68}));
  EXPECT_EQ(grid->RowCellsRect(1), (TRect{22, 23, right, 45}));
  EXPECT_EQ(grid->RowFullRect(1), (TRect{0, 22, grid->ClientWidth(), 46}));

  grid->SetBounds(0, 0, 400, 100);
  EXPECT_EQ(grid->RowCount(), 100 / 23 - 1);
  EXPECT_EQ(grid->DataLink()->BufferCount(), 3);
  grid->SetBounds(0, 0, 400, 30);
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(grid->DataLink()->BufferCount(), 1);

  // Moving in the data set moves the current row.
  grid->SetBounds(0, 0, 400, 200);
  ds->Next();
  EXPECT_EQ(grid->RowIndex(), 1);
  ds->Last();
  EXPECT_EQ(grid->RowIndex(), 2);
}

TEST_F(MultiGridFixture, ScrollBarOfSequencedAndUnsequencedData) {
  MakeData(3);
  MakeGrid();
  SCROLLINFO si = VertScroll(grid);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nPage, 7u);
  EXPECT_EQ(si.nMax, 3 + 7 - 1);
  EXPECT_EQ(si.nPos, 1);
  ds->Next();
  EXPECT_EQ(VertScroll(grid).nPos, 2);
  // A page larger than the data still scrolls past it by one.
  grid->SetBounds(0, 0, 400, 100);
  si = VertScroll(grid);
  EXPECT_EQ(si.nPage, 3u);
  EXPECT_EQ(si.nMax, 5);

  grid->SetDataSource(nullptr);
  auto* other = New<TUnsequencedDataSet>(nullptr);
  other->AddColumn(u"Id", ftInteger);
  for (Integer i = 1; i <= 5; ++i) other->AddRow({Variant(i)});
  other->Open();
  source->SetDataSet(other);
  grid->SetDataSource(source);
  si = VertScroll(grid);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 4);
  EXPECT_EQ(si.nPage, 0u);
  EXPECT_EQ(si.nPos, 0);
  other->Next();
  EXPECT_EQ(VertScroll(grid).nPos, 2);
  other->Last();
  EXPECT_EQ(VertScroll(grid).nPos, 4);
  source->SetDataSet(ds);
  FreeObj(other);
}

namespace {
// Logs the link's events as they reach the grid, with the grid's edit mode after each.
class TLinkSpy : public TObject {
 public:
  explicit TLinkSpy(TPmMultiGrid* g) : fGrid(g) {
    TPmGridLink* link = g->DataLink();
    fActive = link->OnActiveChanged;
    fChanged = link->OnDataSetChanged;
    fEditing = link->OnEditingChanged;
    fRecord = link->OnRecordChanged;
    link->OnActiveChanged = TNotifyEvent(this, &TLinkSpy::Active);
    link->OnDataSetChanged = TNotifyEvent(this, &TLinkSpy::Changed);
    link->OnEditingChanged = TNotifyEvent(this, &TLinkSpy::Editing);
    link->OnRecordChanged = TFieldNotifyEvent(this, &TLinkSpy::Record);
  }
  ~TLinkSpy() override {
    TPmGridLink* link = fGrid->DataLink();
    link->OnActiveChanged = fActive;
    link->OnDataSetChanged = fChanged;
    link->OnEditingChanged = fEditing;
    link->OnRecordChanged = fRecord;
  }
  std::vector<std::string> Log;

 private:
  void Note(const char* name) { Log.push_back(std::string(name) + (fGrid->EditMode() ? "+" : "-")); }
  void Active(TObject* s) {
    fActive(s);
    Note("LinkActive");
  }
  void Changed(TObject* s) {
    fChanged(s);
    Note("DataChanged");
  }
  void Editing(TObject* s) {
    fEditing(s);
    Note("EditingChanged");
  }
  void Record(TField* f) {
    fRecord(f);
    Note("RecordChanged");
  }
  TPmMultiGrid* fGrid;
  TNotifyEvent fActive, fChanged, fEditing;
  TFieldNotifyEvent fRecord;
};
}  // namespace

TEST_F(MultiGridFixture, DataLinkEventsReachTheGridInOrder) {
  MakeData(3);
  ds->Close();
  MakeGrid();
  AddColumn(u"Name", 0, 0, 0, u"Name");
  grid->SetOptions(grid->Options() | MGOpt(O::goAlwaysShowEditor));
  TLinkSpy spy(grid);
  ds->Open();
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"changed");
  ds->Post();
  ds->Close();
  // The post writes the record once more before editing ends.
  EXPECT_EQ(spy.Log, (std::vector<std::string>{"LinkActive+", "EditingChanged+", "RecordChanged+", "RecordChanged+",
                                               "EditingChanged+", "RecordChanged+", "DataChanged+", "LinkActive-"}));
  EXPECT_EQ(grid->DataRowCount(), 1);
  EXPECT_FALSE(grid->EditMode());

  // Without the editor option, the end of editing ends the edit mode (a writable column
  // turns it on again on the next data change).
  ds->Open();
  grid->SetOptions(grid->Options() & ~MGOpt(O::goAlwaysShowEditor));
  grid->ClearColums();
  grid->SetEditMode(true);
  ds->Edit();
  ds->Cancel();
  EXPECT_FALSE(grid->EditMode());
}

TEST_F(MultiGridFixture, DataSetClosingInAnEventLeavesAnEmptyGrid) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"Name", 0, 0, 0, u"Name");
  struct TCloser : TObject {
    void Close(TDataSet* d) { d->Close(); }
  } closer;
  ds->AfterScroll = TDataSetNotifyEvent(&closer, &TCloser::Close);
  ds->Next();
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(grid->DataRowCount(), 1);
  EXPECT_EQ(grid->RowIndex(), 0);
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  ds->AfterScroll = nullptr;
}

TEST_F(MultiGridFixture, RowCacheHoldsTheVisibleRowsOnly) {
  for (Integer rows : {100, 100000}) {
    MakeData(rows);
    MakeGrid();
    AddColumn(u"Name", 0, 0, 0, u"Name");
    for (Integer i = 0; i < grid->DataRowCount(); ++i) grid->ActiveRows()->GetRows(i);
    EXPECT_EQ(grid->ActiveRows()->RowsCount(), grid->RowCount());
    EXPECT_EQ(grid->DataLink()->RecordCount(), grid->RowCount());
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(ds);
  }
}

TEST_F(MultiGridFixture, PlatformMessagesAndWindowStyle) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"Name", 0, 0, 0, u"Name");
  EXPECT_EQ(SendMessage(grid->Handle(), MSG_SETREADONLY, 1, 0), 1);
  EXPECT_TRUE(grid->ReadOnly());
  EXPECT_FALSE(grid->EditMode());
  EXPECT_EQ(SendMessage(grid->Handle(), MSG_SETREADONLY, 0, 0), 1);
  EXPECT_FALSE(grid->ReadOnly());

  grid->ActiveRows()->GetRows(0)->Bitmap();
  grid->ActiveRows()->SetWorkBitmapIndex(0);
  SendMessage(grid->Handle(), MSG_RELEASECACHES, 0, 0);
  EXPECT_EQ(grid->ActiveRows()->RowsCount(), 0);
  EXPECT_EQ(grid->ActiveRows()->GetWorkDC(), nullptr);

  EXPECT_NE(GetWindowLong(grid->Handle(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
  const HWND before = grid->Handle();
  grid->SetBorderStyle(bsNone);
  EXPECT_EQ(grid->Handle(), before);
  grid->SetBorderStyle(bsSingle);
  driver->PumpUntilIdle();
  EXPECT_NE(GetWindowLong(grid->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  grid->SetCtl3D(false);
  driver->PumpUntilIdle();
  EXPECT_NE(GetWindowLong(grid->Handle(), GWL_STYLE) & WS_BORDER, 0);
  // The recreated window has its scroll bar again.
  EXPECT_EQ(VertScroll(grid).nMin, 1);
}

TEST_F(MultiGridFixture, OptionsWriter) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"Name", 0, 0, 0, u"Name");
  grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
  grid->SelectedRows()->SetCurrentRowSelected(true);
  ASSERT_EQ(grid->SelectedRows()->Count(), 1);
  // The allow options only store the value.
  grid->SetOptions(grid->Options() & ~MGOpt(O::goAllowDelete));
  EXPECT_EQ(grid->SelectedRows()->Count(), 1);
  grid->SetOptions(grid->Options() & ~MGOpt(O::goMultiSelect));
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  // Headers and row lines change the row count.
  grid->SetOptions(grid->Options() & ~MGOpt(O::goHeaders));
  EXPECT_EQ(grid->RowCount(), 200 / 23);
  EXPECT_EQ(grid->DisplayRow(0), 0);
  grid->SetOptions(grid->Options() & ~MGOpt(O::goRowLines));
  EXPECT_EQ(grid->RowCount(), 200 / 22);
  grid->SetOptions(grid->Options() | MGOpt(O::goAlwaysShowEditor));
  EXPECT_TRUE(grid->EditMode());
}
