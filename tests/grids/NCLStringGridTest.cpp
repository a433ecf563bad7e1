// The sortable string grid: type detection and sort order per column, several keys, the
// current row kept on its record, sorting by title click, row insertion and deletion, column
// fitting and the default heights.
#include "GridsFixture.h"
#include "grids/uPmStringGrid.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Numbers with " " between thousands and "," before decimals, dates as dd.MM.yyyy.
class TSortGrid : public TPmStringGrid {
  PM_CLASS(TSortGrid, TPmStringGrid)
 public:
  explicit TSortGrid(TComponent* owner = nullptr) : TPmStringGrid(owner) {}
  using TNCLCustStringGrid::Loaded;

 protected:
  TFormatSettings SortFormatSettings() override {
    TFormatSettings fs = inherited::SortFormatSettings();
    fs.ThousandSeparator = u' ';
    fs.DecimalSeparator = u',';
    fs.DateSeparator = u'.';
    fs.ShortDateFormat = u"dd.MM.yyyy";
    return fs;
  }
};
PM_CLASS_IMPL(TSortGrid)

class NCLStringGridTest : public GridsFixture {
 public:
  // One title row, no fixed column; the cells of column 0 from `first`, column 1 numbers the
  // rows by their original place ("r1", "r2" ...).
  TSortGrid* NewGrid(const std::vector<String>& first) {
    auto* g = New<TSortGrid>(form);
    g->SetFixedCols(0);
    g->SetColCount(2);
    g->SetRowCount(static_cast<Integer>(first.size()) + 1);
    g->SetBounds(0, 0, 300, 300);
    g->SetParent(form);
    g->SetCells(0, 0, u"Key");
    g->SetCells(1, 0, u"Row");
    for (size_t i = 0; i < first.size(); ++i) {
      g->SetCells(0, static_cast<Integer>(i) + 1, first[i]);
      g->SetCells(1, static_cast<Integer>(i) + 1, u"r" + IntToStr(static_cast<Integer>(i) + 1));
    }
    driver->PumpUntilIdle();
    return g;
  }
  static std::vector<String> Column(TNVclStringGrid* g, Integer col) {
    std::vector<String> out;
    for (Integer r = g->FixedRows(); r < g->RowCount(); ++r) out.push_back(g->Cells(col, r));
    return out;
  }
  static void SortBy(TNCLCustStringGrid* g, Integer col, TNCLSortDirection dir = sdAscending,
                     TNCLStringGridSortType type = gsAutomatic) {
    TNCLColumnOptions* o = g->ColumnsOptions()->GetColumnOptions(col);
    o->SetOrderSorted(0);
    o->SetSortDirection(dir);
    o->SetSortType(type);
    g->SortByOptions();
  }
};

TEST_F(NCLStringGridTest, DetectsTheColumnTypeAndSortsByIt) {
  struct Case {
    const char* name;
    std::vector<String> cells;
    TNCLStringGridSortType forced;
    TNCLStringGridSortType detected;
    std::vector<String> sorted;
  };
  const std::vector<Case> cases = {
      {"thousands", {u"1 200", u"3", u"25"}, gsAutomatic, gsNumeric, {u"3", u"25", u"1 200"}},
      {"decimals", {u"2,5", u"-1", u"2,25"}, gsAutomatic, gsNumeric, {u"-1", u"2,25", u"2,5"}},
      {"one empty cell", {u"5", u"", u"10"}, gsAutomatic, gsString, {u"", u"10", u"5"}},
      {"dates", {u"03.01.2020", u"01.02.2019", u"15.12.2019"}, gsAutomatic, gsDateTime,
       {u"01.02.2019", u"15.12.2019", u"03.01.2020"}},
      // Equal keys keep their order: A came before a.
      {"letters", {u"b", u"A", u"a"}, gsAutomatic, gsString, {u"A", u"a", u"b"}},
      {"code units", {u"č", u"Z", u"a"}, gsAutomatic, gsString, {u"a", u"Z", u"č"}},
      // Cells that do not convert follow the numbers, in text order.
      {"not numbers", {u"10", u"x", u"2", u"abc"}, gsNumeric, gsNumeric, {u"2", u"10", u"abc", u"x"}},
      {"not dates", {u"soon", u"02.01.2020", u"01.01.2020"}, gsDateTime, gsDateTime,
       {u"01.01.2020", u"02.01.2020", u"soon"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSortGrid* g = NewGrid(k.cells);
    SortBy(g, 0, sdAscending, k.forced);
    EXPECT_EQ(g->ColumnsOptions()->GetColumnOptions(0)->SortType(), k.detected);
    EXPECT_EQ(Column(g, 0), k.sorted);
    // Descending is the exact reverse when no keys are equal.
    if (std::string(k.name) != "letters") {
      SortBy(g, 0, sdDescending, k.detected);
      EXPECT_EQ(Column(g, 0), std::vector<String>(k.sorted.rbegin(), k.sorted.rend()));
    }
    FreeAndNil(g);
  }
}

TEST_F(NCLStringGridTest, RowsMoveWholeWithObjectsAndTheCurrentRowFollowsItsRecord) {
  TSortGrid* g = NewGrid({u"c\nline two", u"a", u"b"});
  g->SetObjects(1, 1, form);
  g->SetRow(1);  // "c"
  SortBy(g, 0);
  EXPECT_EQ(Column(g, 0), (std::vector<String>{u"a", u"b", u"c\nline two"}));
  // The line break stays inside its cell: the other cells keep to their row.
  EXPECT_EQ(Column(g, 1), (std::vector<String>{u"r2", u"r3", u"r1"}));
  EXPECT_EQ(g->Objects(1, 3), form);
  EXPECT_EQ(g->Row(), 3);
  EXPECT_EQ(g->Cells(0, 0), u"Key");  // the title row keeps its place

  // A key column beyond the grid's columns reads as empty and sorts nothing out of place.
  TNCLColumnOptions* far = g->ColumnsOptions()->GetColumnOptions(7);
  g->ColumnsOptions()->ClearOrderSort();
  far->SetOrderSorted(0);
  EXPECT_NO_THROW(g->SortByOptions());
  EXPECT_EQ(Column(g, 1), (std::vector<String>{u"r2", u"r3", u"r1"}));

  // One data row: no sort at all.
  TSortGrid* one = NewGrid({u"z"});
  SortBy(one, 0);
  EXPECT_EQ(one->ColumnsOptions()->GetColumnOptions(0)->SortType(), gsAutomatic);
}

TEST_F(NCLStringGridTest, SeveralKeysSetByCode) {
  TSortGrid* g = NewGrid({u"b", u"a", u"b", u"a"});
  g->SetColCount(3);
  const Char* second[] = {u"1", u"2", u"3", u"10"};
  for (Integer r = 1; r <= 4; ++r) g->SetCells(2, r, second[r - 1]);
  TNCLColumnOptions* k0 = g->ColumnsOptions()->GetColumnOptions(0);
  TNCLColumnOptions* k1 = g->ColumnsOptions()->GetColumnOptions(2);
  k0->SetOrderSorted(0);
  k1->SetOrderSorted(1);
  k1->SetSortDirection(sdDescending);
  g->SortByOptions();
  EXPECT_EQ(k1->SortType(), gsNumeric);
  EXPECT_EQ(Column(g, 1), (std::vector<String>{u"r4", u"r2", u"r3", u"r1"}));
}

TEST_F(NCLStringGridTest, TitleClickSortsTogglesAndRespectsItsConditions) {
  TSortGrid* g = NewGrid({u"b", u"c", u"a"});
  g->SetColCount(3);
  g->SetCells(2, 1, u"2"), g->SetCells(2, 2, u"1"), g->SetCells(2, 3, u"3");
  g->SetColWidths(0, 60), g->SetColWidths(1, 60), g->SetColWidths(2, 60);
  g->SetClickSort(true);
  g->ColumnsOptions()->GetColumnOptions(0)->SetEnableSort(true);
  g->ColumnsOptions()->GetColumnOptions(2)->SetEnableSort(true);
  std::vector<Integer> events;
  struct TSink {
    std::vector<Integer>* Log;
    void Clicked(TObject*, Integer ACol, Integer ARow) { Log->push_back(ACol * 10 + ARow); }
  } sink{&events};
  g->OnClickSort = TNCLClickSortEvent(&sink, &TSink::Clicked);
  g->SetFocus();
  driver->PumpUntilIdle();
  const TPoint title0{30, 10}, title1{90, 10}, title2{150, 10};

  auto click = [&](TPoint p, TMouseButton b = mbLeft) {
    driver->MouseDown(g, p, b);
    driver->MouseUp(g, p, b);
  };
  click(title0);
  EXPECT_EQ(Column(g, 0), (std::vector<String>{u"a", u"b", u"c"}));
  click(title0);
  EXPECT_EQ(Column(g, 0), (std::vector<String>{u"c", u"b", u"a"}));
  EXPECT_EQ(g->ColumnsOptions()->GetColumnOptions(0)->SortDirection(), sdDescending);
  // Another column sorts alone, in its own stored direction; the right button sorts too.
  click(title2, mbRight);
  EXPECT_EQ(Column(g, 2), (std::vector<String>{u"1", u"2", u"3"}));
  EXPECT_EQ(g->ColumnsOptions()->GetColumnOptions(0)->OrderSorted(), -1);
  EXPECT_EQ(events, (std::vector<Integer>{0, 0, 20}));

  // No sort: a column without EnableSort, a data cell, Shift held, ClickSort off.
  const std::vector<String> before = Column(g, 1);
  click(title1);
  click({30, 60});
  driver->MouseDown(g, title0);
  SendMessage(g->Handle(), WM_LBUTTONUP, MK_SHIFT, MakeLParam(title0.X, title0.Y));
  driver->PumpUntilIdle();
  g->SetClickSort(false);
  click(title0);
  EXPECT_EQ(Column(g, 1), before);
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
}

TEST_F(NCLStringGridTest, InsertAndDeleteRows) {
  auto rows = [](TNVclStringGrid* g) {
    std::vector<String> out;
    for (Integer r = 0; r < g->RowCount(); ++r) out.push_back(g->Cells(0, r) + u"|" + g->Cells(1, r));
    return out;
  };
  TSortGrid* g = NewGrid({u"a", u"b"});  // rows: Key|Row, a|r1, b|r2
  auto two = NewOwned<TStringList>();
  two->Add(u"x");
  g->InsertRow(1, two.get());  // fewer strings than columns: the rest stays empty
  EXPECT_EQ(rows(g), (std::vector<String>{u"Key|Row", u"x|", u"a|r1", u"b|r2"}));
  g->InsertRow(-1);
  g->InsertRow(99);
  EXPECT_EQ(rows(g), (std::vector<String>{u"Key|Row", u"x|", u"a|r1", u"b|r2", u"|", u"|"}));
  g->InsertRow(0);  // the title row moves down too
  EXPECT_EQ(rows(g).front(), u"|");
  EXPECT_EQ(rows(g)[1], u"Key|Row");

  g->DeleteRow(0);
  g->DeleteRow(2);
  EXPECT_EQ(rows(g), (std::vector<String>{u"Key|Row", u"x|", u"b|r2", u"|", u"|"}));
  // At or past the end nothing happens; a negative index is refused.
  for (Integer past : {5, 6}) {
    g->DeleteRow(past);
    EXPECT_EQ(rows(g), (std::vector<String>{u"Key|Row", u"x|", u"b|r2", u"|", u"|"})) << past;
  }
  try {
    g->DeleteRow(-1);
    ADD_FAILURE() << "a negative index deleted";
  } catch (const EInvalidGridOperation& e) {
    EXPECT_EQ(e.Message(), u"Grid index out of range");
  }
  EXPECT_EQ(g->RowCount(), 5);
  // The smallest grid, one row, keeps it.
  g->SetFixedRows(0);
  g->SetRowCount(1);
  g->DeleteRow(1);
  EXPECT_EQ(rows(g), std::vector<String>{u"Key|Row"});
}

TEST_F(NCLStringGridTest, FittingSharesTheRoomAmongResizableColumns) {
  TSortGrid* g = NewGrid({u"a"});
  g->SetScrollBars(ssNone);
  g->SetColCount(3);
  g->SetColWidths(0, 4), g->SetColWidths(1, 28), g->SetColWidths(2, 50);
  g->ColumnsOptions()->GetColumnOptions(0)->SetEnableResize(true);
  g->ColumnsOptions()->GetColumnOptions(1)->SetEnableResize(true);
  g->SetResizeCol(true);
  ASSERT_EQ(g->ResizeSpace(), 4);
  g->SetWidth(205);
  driver->PumpUntilIdle();
  ASSERT_EQ(g->ClientWidth(), 205);
  // (205 - 3 - 50 - 4) / 32 = 4.625: 18.5 and 129.5 go to the even neighbours.
  EXPECT_EQ(g->ColWidths(0), 18);
  EXPECT_EQ(g->ColWidths(1), 130);
  EXPECT_EQ(g->ColWidths(2), 50);

  // The minimum holds; columns without EnableResize never change.
  g->ColumnsOptions()->GetColumnOptions(0)->SetMinResize(40);
  g->SetWidth(100);
  driver->PumpUntilIdle();
  EXPECT_EQ(g->ColWidths(0), 40);
  EXPECT_EQ(g->ColWidths(2), 50);
  g->ColumnsOptions()->GetColumnOptions(0)->SetEnableResize(false);
  g->ColumnsOptions()->GetColumnOptions(1)->SetEnableResize(false);
  const Integer w1 = g->ColWidths(1);
  g->SetWidth(300);
  driver->PumpUntilIdle();
  EXPECT_EQ(g->ColWidths(1), w1);
}

TEST_F(NCLStringGridTest, DefaultHeightsByTheRowHeightMode) {
  struct Case {
    Byte mode;
    Integer row, header;
  };
  for (const Case& k : {Case{0, 25, 30}, Case{1, 20, 25}, Case{2, 25, 30}}) {
    static Byte mode;
    mode = k.mode;
    SetGridRowHeightModeFunc([] { return mode; });
    TSortGrid* g = NewGrid({u"a", u"b"});
    g->Loaded();
    EXPECT_EQ(g->DefaultRowHeight(), k.row) << int(k.mode);
    EXPECT_EQ(g->DefaultHeaderHeight(), k.header) << int(k.mode);
    // The title row takes the header height at the next size change.
    g->SetRowCount(4);
    EXPECT_EQ(g->RowHeights(0), k.header);
    FreeAndNil(g);
  }
  SetGridRowHeightModeFunc(nullptr);
}

}  // namespace
