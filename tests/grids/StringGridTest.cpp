// The string grid's cells, objects, row and column views, and its update batching.
#include "GridsFixture.h"
#include "sys/system/StringList.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using StringGridTest = GridsFixture;

// The final pump runs off the set-up's paint requests, so a test asking for pending painting sees
// only its own changes.
TNVclStringGrid* NewStringGrid(GridsFixture& f, Integer cols, Integer rows) {
  auto* g = New<TNVclStringGrid>(f.form);
  g->SetColCount(cols);
  g->SetRowCount(rows);
  g->SetBounds(0, 0, 400, 300);
  g->SetParent(f.form);
  f.driver->PumpUntilIdle();
  return g;
}

// With false, GetUpdateRect sends no erase and leaves the update region alone, so asking changes
// nothing.
bool Pending(TWinControl* c) {
  TRect r;
  return GetUpdateRect(c->Handle(), &r, false);
}

TEST_F(StringGridTest, CellsObjectsAndViews) {
  TNVclStringGrid* g = NewStringGrid(*this, 5, 20);
  g->SetCells(2, 3, u"abc");
  TObject* obj = form;
  g->SetObjects(2, 3, obj);
  EXPECT_EQ(g->Cells(2, 3), u"abc");
  EXPECT_EQ(g->Objects(2, 3), obj);
  EXPECT_EQ(g->Rows(3)->Strings(2), u"abc");
  EXPECT_EQ(g->Cols(2)->Strings(3), u"abc");
  EXPECT_EQ(g->Cols(2)->Objects(3), obj);
  EXPECT_EQ(g->Rows(3)->Count(), 5);
  EXPECT_EQ(g->Cols(2)->Count(), 20);
  EXPECT_EQ(g->Cells(4, 19), u"");
  EXPECT_EQ(g->Cells(400, 1900), u"");  // beyond the counts: nothing stored, nothing shown

  // An empty text without object removes the entry.
  g->SetObjects(2, 3, nullptr);
  g->SetCells(2, 3, u"");
  EXPECT_EQ(g->Rows(3)->Strings(2), u"");

  // Add fills the first empty cell of the row, a blank for an empty text; -1 when full.
  g->SetCells(0, 2, u"first");
  // Row 2 holds only cell 0, so the texts go to 1 through 4. The empty one is stored as a blank,
  // which makes cell 2 count as taken; with five columns filled the last finds no place.
  EXPECT_EQ(g->Rows(2)->Add(u"second"), 1);
  EXPECT_EQ(g->Rows(2)->Add(u""), 2);
  EXPECT_EQ(g->Cells(2, 2), u" ");
  g->Rows(2)->Add(u"d");
  g->Rows(2)->Add(u"e");
  EXPECT_EQ(g->Rows(2)->Add(u"f"), -1);

  // Assigning a list copies texts and objects up to the view's count.
  auto src = NewOwned<TStringList>();
  // Seven texts against five columns: row 5 takes a to e. Column 1 has 20 rows and takes all
  // seven, so its cell in row 5 changes from b to f and row 6 gets g.
  for (const Char* s : {u"a", u"b", u"c", u"d", u"e", u"f", u"g"}) src->Add(s);
  src->SetObjects(1, obj);
  g->SetRows(5, src.get());
  EXPECT_EQ(g->Cells(4, 5), u"e");
  EXPECT_EQ(g->Objects(1, 5), obj);
  g->SetCols(1, src.get());
  EXPECT_EQ(g->Cells(1, 6), u"g");

  // Clearing a column view empties the column; the counts stay.
  g->Cols(1)->Clear();
  EXPECT_EQ(g->Cells(1, 5), u"");
  EXPECT_EQ(g->Cells(1, 6), u"");
  EXPECT_EQ(g->Cells(0, 5), u"a");
  EXPECT_EQ(g->RowCount(), 20);
  g->Rows(5)->Clear();
  EXPECT_EQ(g->Cells(0, 5), u"");

  for (auto f : {std::function<void()>([&] { g->Rows(1)->Delete(0); }),
                 std::function<void()>([&] { g->Cols(1)->Insert(0, u"x"); })}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGridOperation& e) {
      EXPECT_EQ(e.Message(), u"Cannot insert or delete rows from grid");
    }
  }
  // Indexes past the counts read as empty above; a negative one raises an error, in reading and in
  // writing.
  EXPECT_THROW(g->Cells(0, -1), EListError);
  EXPECT_THROW(g->SetCells(-1, 0, u"x"), EListError);
}

TEST_F(StringGridTest, MovesFollowTheCells) {
  TNVclStringGrid* g = NewStringGrid(*this, 5, 6);
  for (Integer c = 0; c < 5; ++c) g->SetCells(c, 1, String(1, Char(u'A' + c)));
  // B leaves index 1 and goes back in at 3 once C and D have closed up.
  g->MoveColumn(1, 3);
  EXPECT_EQ(g->Rows(1)->CommaText(), u"A,C,D,B,E");
  g->SetCells(0, 4, u"r4");
  // The letters slide from row 1 to 2 to make room; deleting row 1 then takes r4 away and brings
  // them back up.
  g->MoveRow(4, 1);
  EXPECT_EQ(g->Cells(0, 1), u"r4");
  EXPECT_EQ(g->Cells(0, 2), u"A");
  g->DeleteRow(1);
  EXPECT_EQ(g->RowCount(), 5);
  EXPECT_EQ(g->Cells(0, 1), u"A");
}

TEST_F(StringGridTest, ViewUpdatesInvalidateOnce) {
  TNVclStringGrid* g = NewStringGrid(*this, 5, 20);
  driver->PumpUntilIdle();
  TStrings* row = g->Rows(2);
  row->BeginUpdate();
  row->SetStrings(1, u"x");
  row->SetStrings(2, u"y");
  EXPECT_FALSE(Pending(g));
  row->EndUpdate();
  EXPECT_TRUE(Pending(g));
  // Without this the rectangle measured below would still include what EndUpdate invalidated.
  driver->PumpUntilIdle();
  // A plain write invalidates its cell only.
  g->SetCells(1, 1, u"z");
  TRect r;
  ASSERT_TRUE(GetUpdateRect(g->Handle(), &r, false));
  EXPECT_EQ(r.Width(), 65);
  EXPECT_EQ(r.Height(), 25);
}

TEST_F(StringGridTest, EditTextRoundTrip) {
  TNVclStringGrid* g = NewStringGrid(*this, 5, 20);
  struct Handler {
    std::vector<std::string> log;
    void Get(TObject*, Integer c, Integer r, String& v) { v += u"!"; }
    void Set(TObject*, Integer c, Integer r, const String& v) { log.push_back(U8(v)); }
  } h;
  g->OnGetEditText = TGetEditEvent(&h, &Handler::Get);
  g->OnSetEditText = TSetEditEvent(&h, &Handler::Set);
  // A pointer to a protected member may be formed only through the derived type, yet its type
  // names the class that declares the member, so it works on a plain grid without a cast.
  struct Open : TNVclStringGrid {
    static String Get(TNVclStringGrid* g, Integer c, Integer r) { return (g->*(&Open::GetEditText))(c, r); }
    static void Set(TNVclStringGrid* g, Integer c, Integer r, const String& v) { (g->*(&Open::SetEditText))(c, r, v); }
  };
  g->SetCells(1, 1, u"v");
  EXPECT_EQ(Open::Get(g, 1, 1), u"v!");
  Open::Set(g, 1, 1, u"w");
  EXPECT_EQ(g->Cells(1, 1), u"w");
  EXPECT_EQ(h.log, std::vector<std::string>{"w"});
}

TEST_F(StringGridTest, StorageOnlyForSetCells) {
  TNVclStringGrid* g = NewStringGrid(*this, 8, 100000);
  // The rows are different multiples of 97 up to 999 * 97 = 96903, inside the grid, hence one
  // stored row for each write; 98 is no multiple and stays empty.
  for (Integer i = 0; i < 1000; ++i) g->SetCells(i % 8, i * 97, u"x");
  EXPECT_EQ(g->StoredRowCount(), 1000);
  EXPECT_EQ(g->Cells(0, 0), u"x");
  EXPECT_EQ(g->Cells(1, 97), u"x");
  EXPECT_EQ(g->Cells(1, 98), u"");
}

}  // namespace
