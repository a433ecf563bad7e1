// The row cache, the marked-rows list and the wait-window board exchange.
#include "MultiGridFixture.h"
#include "businessobjects/support/FakeSecurityStubs.h"
#include "businessobjects/uDataCol.h"
#include "datasets/support/ItemsDataSet.h"
#include "runtime/uError.h"

TEST_F(MultiGridFixture, RowCacheBitmapsAndWorkBitmap) {
  MakeGrid();
  TPmActiveRows* rows = grid->ActiveRows();
  EXPECT_EQ(rows->WorkBitmapIndex(), -2);
  EXPECT_EQ(rows->GetWorkDC(), nullptr);
  rows->SetCount(2);
  rows->SetWorkBitmapIndex(-1);
  EXPECT_NE(rows->HeaderBitmap(), nullptr);
  EXPECT_NE(rows->GetWorkDC(), nullptr);
  try {
    rows->SetWorkBitmapIndex(2);
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 6);
    EXPECT_EQ(e.Message(), u"Nesprávná hodnota parametru");
  }
  EXPECT_EQ(rows->WorkBitmapIndex(), -1);
  rows->SetWorkBitmapIndex(1);
  EXPECT_EQ(rows->RowsCount(), 2);
  EXPECT_TRUE(rows->GetRows(1)->HasBitmap());
  rows->ReleaseWorkDC();
  EXPECT_EQ(rows->WorkBitmapIndex(), -2);

  // Painting clears the flag; a dirty row forgets its layout.
  TPmActiveRow* row = rows->GetRows(0);
  row->SetDirty(true);  // the grid's own paint may have drawn it already
  EXPECT_TRUE(row->Dirty());
  row->Bitmap();
  row->SetDirty(false);
  EXPECT_FALSE(row->Dirty());
  row->DropBitmap();
  EXPECT_TRUE(row->Dirty());

  // A size change frees every row and the header.
  rows->SetWidth(rows->Width() + 1);
  EXPECT_EQ(rows->RowsCount(), 0);
  EXPECT_EQ(rows->HeaderBitmap(), nullptr);
  rows->SetCount(-5);
  EXPECT_EQ(rows->Count(), 0);
  EXPECT_EQ(rows->RowsCount(), 0);
}

TEST_F(MultiGridFixture, RowCacheScrolls) {
  MakeGrid();
  TPmActiveRows* rows = grid->ActiveRows();
  rows->SetCount(4);
  std::vector<TPmActiveRow*> before;
  for (Integer i = 0; i < 4; ++i) {
    before.push_back(rows->GetRows(i));
    before.back()->Bitmap();
    before.back()->SetDirty(false);
  }
  // The rows scrolled out come in at the other end with their bitmaps, all to be drawn again.
  auto order = [&](std::vector<Integer> expected) {
    ASSERT_EQ(rows->RowsCount(), static_cast<Integer>(expected.size()));
    for (Integer i = 0; i < rows->RowsCount(); ++i) {
      EXPECT_EQ(rows->GetRows(i), before[static_cast<size_t>(expected[static_cast<size_t>(i)])]) << i;
      EXPECT_TRUE(rows->GetRows(i)->HasBitmap()) << i;
      EXPECT_TRUE(rows->GetRows(i)->Dirty()) << i;
    }
  };
  rows->Scroll(2);
  order({2, 3, 0, 1});
  rows->Scroll(-2);
  order({0, 1, 2, 3});
  rows->Scroll(-1);
  order({3, 0, 1, 2});
  rows->Scroll(9);  // farther than the rows: every one is drawn again
  order({3, 0, 1, 2});
  // Scrolled back with fewer rows than the count, new ones come in at the top.
  rows->SetCount(2);
  rows->SetCount(4);
  rows->Scroll(-1);
  ASSERT_EQ(rows->RowsCount(), 3);
  EXPECT_FALSE(rows->GetRows(0)->HasBitmap());
  EXPECT_EQ(rows->GetRows(1), before[3]);
  EXPECT_EQ(rows->GetRows(2), before[0]);
  // Lowering the count frees rows from the end.
  rows->SetCount(1);
  EXPECT_EQ(rows->RowsCount(), 1);
  EXPECT_EQ(rows->GetRows(0)->Layout(), -1);
}

TEST_F(MultiGridFixture, RowLayoutIsAskedOncePerRecord) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"A", 0, 0, 0, u"Id");
  AddColumn(u"B", 1, 0, 0, u"Id");
  struct THandler : TObject {
    TPmMultiGrid* grid = nullptr;
    std::vector<Integer> asked;
    bool fail = false;
    void Need(TObject*, Integer& layout) {
      const Integer id = grid->DataLink()->DataSet()->FieldByName(u"Id")->AsInteger();
      asked.push_back(id);
      if (fail) throw Exception(u"no layout");
      layout = id % 2 == 0 ? 1 : 0;
    }
  } handler;
  handler.grid = grid;
  TPmActiveRows* rows = grid->ActiveRows();
  // Without a handler, the default layout when it exists.
  EXPECT_EQ(rows->GetRows(1)->Layout(), 0);
  grid->SetDefaultLayout(5);
  rows->GetRows(1)->SetDirty(true);
  EXPECT_EQ(rows->GetRows(1)->Layout(), -1);
  grid->SetDefaultLayout(0);

  grid->OnLayoutIndexNeeded = TPmLayoutIndexNeededEvent(&handler, &THandler::Need);
  rows->Refresh();
  EXPECT_EQ(rows->GetRows(1)->Layout(), 1);
  EXPECT_EQ(rows->GetRows(1)->Layout(), 1);
  EXPECT_EQ(rows->GetRows(2)->Layout(), 0);
  EXPECT_EQ(handler.asked, (std::vector<Integer>{2, 3}));
  EXPECT_EQ(grid->DataLink()->ActiveRecord(), 0);

  handler.fail = true;
  rows->GetRows(2)->SetDirty(true);
  EXPECT_THROW(rows->GetRows(2)->Layout(), Exception);
  EXPECT_EQ(rows->GetRows(2)->Layout(), 0);
  EXPECT_EQ(grid->DataLink()->ActiveRecord(), 0);
  grid->OnLayoutIndexNeeded = nullptr;
}

TEST_F(MultiGridFixture, BookmarkListKeepsMarksSorted) {
  MakeData(5);
  MakeGrid();
  TPmMultiGrid::TPmBookmarkList* marks = grid->SelectedRows();
  std::vector<TBookmark> bm;
  for (ds->First(); !ds->Eof(); ds->Next()) bm.push_back(ds->GetBookmark());
  for (Integer i : {3, 0, 4, 0, 1}) marks->AddItem(bm[static_cast<size_t>(i)]);
  ASSERT_EQ(marks->Count(), 4);
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(marks->GetItem(i), bm[static_cast<size_t>(i == 3 ? 4 : i == 2 ? 3 : i)]);
  EXPECT_EQ(marks->IndexOf(bm[2]), -1);
  EXPECT_EQ(marks->IndexOf(bm[3]), 2);
  Integer at = -1;
  EXPECT_FALSE(marks->Find(bm[2], at));
  EXPECT_EQ(at, 2);
  marks->AddItem(TBookmark());
  EXPECT_EQ(marks->Count(), 4);
  // A bookmark of another size is the data set's error.
  EXPECT_THROW(marks->AddItem(TBookmark{1, 2, 3}), EDatabaseError);
  EXPECT_EQ(marks->Count(), 4);
  marks->InvertItem(bm[2]);
  marks->InvertItem(bm[2]);
  EXPECT_EQ(marks->Count(), 4);
  marks->DeleteItem(bm[0]);
  EXPECT_EQ(marks->IndexOf(bm[0]), -1);
  EXPECT_THROW(marks->GetItem(3), EListError);

  // The current row.
  ds->First();
  ds->Next();
  EXPECT_TRUE(marks->CurrentRowSelected());
  marks->SetCurrentRowSelected(false);
  EXPECT_FALSE(marks->CurrentRowSelected());

  // Rows deleted elsewhere leave the list on refresh.
  ds->RemoveRow(5);
  EXPECT_TRUE(marks->Refresh());
  EXPECT_EQ(marks->IndexOf(bm[4]), -1);
  EXPECT_FALSE(marks->Refresh());

  // Deleting the marked records.
  marks->AddItem(bm[0]);
  const Integer count = ds->RowCount();
  marks->Delete();
  EXPECT_EQ(marks->Count(), 0);
  EXPECT_EQ(ds->RowCount(), count - 2);

  ds->Close();
  try {
    marks->CurrentRowSelected();
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 5401);
    EXPECT_EQ(e.Message(), u"Dataset is closed");
  }
}

// Without a data set there is nothing to compare marks by: every search answers "not found",
// the current row is the closed data set's error, refreshing and deleting do nothing.
TEST_F(MultiGridFixture, BookmarkListWithoutADataSetFindsNothing) {
  for (bool withSource : {false, true}) {
    SCOPED_TRACE(withSource ? "a source without a data set" : "no source");
    if (withSource) source = New<TDataSource>(nullptr);
    MakeGrid();
    TPmMultiGrid::TPmBookmarkList* marks = grid->SelectedRows();
    const TBookmark a{1, 0, 0, 0, 0, 0, 0, 0}, b{2, 0, 0, 0, 0, 0, 0, 0};
    marks->AddItem(a);
    marks->AddItem(b);
    marks->InvertItem(a);
    marks->DeleteItem(b);
    const Integer count = marks->Count();
    Integer at = -1;
    EXPECT_FALSE(marks->Find(a, at));
    EXPECT_EQ(at, 0);
    EXPECT_EQ(marks->IndexOf(b), -1);
    EXPECT_FALSE(marks->Refresh());
    marks->Delete();
    EXPECT_EQ(marks->Count(), count);
    try {
      marks->CurrentRowSelected();
      ADD_FAILURE() << "a current row without a data set";
    } catch (const PmError& e) {
      EXPECT_EQ(e.ErrorCode(), 5401);
      EXPECT_EQ(e.Message(), u"Dataset is closed");
    }
    FreeAndNil(grid);
    FreeAndNil(source);
  }
}

// Over the data data set the list orders and finds marks by the data set's own comparison,
// whatever order they come in, and a bookmark of another size is still its error.
TEST_F(MultiGridFixture, BookmarkListOverDataDataSetKeepsItsOrder) {
  auto* items = New<TItemsDataSet>();
  items->Describe(u"Code", dtString, 10);
  for (Integer i = 1; i <= 40; ++i) items->AddRow(IntToStr(i), {{u"Code", Variant(IntToStr(i))}});
  items->Open();
  source = New<TDataSource>(nullptr);
  source->SetDataSet(items);
  MakeGrid();
  TPmMultiGrid::TPmBookmarkList* marks = grid->SelectedRows();
  std::vector<TBookmark> bm;
  for (items->First(); !items->Eof(); items->Next()) bm.push_back(items->GetBookmark());
  ASSERT_EQ(bm.size(), 40u);
  for (size_t i = 0; i < bm.size(); ++i) marks->AddItem(bm[i * 17 % bm.size()]);
  marks->AddItem(bm[5]);
  ASSERT_EQ(marks->Count(), 40);
  for (Integer i = 1; i < marks->Count(); ++i)
    EXPECT_LT(items->CompareBookmarks(marks->GetItem(i - 1), marks->GetItem(i)), 0) << i;
  for (const TBookmark& b : bm) {
    const Integer at = marks->IndexOf(b);
    ASSERT_GE(at, 0);
    EXPECT_EQ(marks->GetItem(at), b);
  }
  EXPECT_THROW(marks->AddItem(TBookmark{1, 2, 3}), EBookmark);
  marks->DeleteItem(bm[7]);
  EXPECT_EQ(marks->IndexOf(bm[7]), -1);
  EXPECT_EQ(marks->Count(), 39);
  FreeAndNil(grid);
  FreeAndNil(source);
  FreeAndNil(items);
}

namespace {
// A context that has the docked-roll site container, or not.
class TSiteContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {
 public:
  explicit TSiteContext(bool ADocked) : fDocked(ADocked) {}
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID& AClassId) override {
    if (!fDocked || AClassId != TPmExchangeWaitWinBoard::SiteContainerKey) return nullptr;
    return IPtr<IPmContextualObject>(New<TSiteObject>());
  }

 private:
  class TSiteObject : public TImplements<TInterfacedObject, IPmContextualObject> {
   public:
    IPtr<IPmContext> GetContext() override { return nullptr; }
  };
  bool fDocked;
};
}  // namespace

TEST_F(MultiGridFixture, BoardExchangeRestoresWhatItReplaced) {
  TPmWaitWinManager* manager = GetWaitWinManager();
  const IPtr<IPmWaitWinBoard> original = manager->ActiveBoard();
  IPtr<IPmWaitWinBoard> mine(New<TPmWaitWinBoard>());
  TOwned<TPmExchangeWaitWinBoard> exchange(New<TPmExchangeWaitWinBoard>());
  // No status: never.
  EXPECT_FALSE(exchange->OverrideBoard(mine));
  EXPECT_EQ(manager->ActiveBoard(), original);
  // A status without a context is a programming error.
  exchange->SetForModalStatus(TPmExchangeWaitWinBoard::fmsAny);
  EXPECT_THROW(exchange->OverrideBoard(mine), EAssertionFailed);

  struct Case {
    TPmExchangeWaitWinBoard::TPmForModalStatus status;
    bool docked, applies;
  };
  const Case cases[] = {
      {TPmExchangeWaitWinBoard::fmsAny, true, true},      {TPmExchangeWaitWinBoard::fmsModal, false, true},
      {TPmExchangeWaitWinBoard::fmsModal, true, false},   {TPmExchangeWaitWinBoard::fmsModeless, true, true},
      {TPmExchangeWaitWinBoard::fmsModeless, false, false},
  };
  for (const Case& k : cases) {
    exchange->Init(IPtr<IPmContext>(New<TSiteContext>(k.docked)), k.status);
    EXPECT_EQ(exchange->OverrideWithNullBoard(), k.applies);
    EXPECT_EQ(manager->ActiveBoard() == GetNullWaitWinBoard(), k.applies);
    exchange->RestoreBoard();
    EXPECT_EQ(manager->ActiveBoard(), original);
  }
  // Nested: an override that did not apply pops nothing of the outer one.
  exchange->Init(IPtr<IPmContext>(New<TSiteContext>(true)), TPmExchangeWaitWinBoard::fmsAny);
  exchange->OverrideBoard(mine);
  exchange->SetForModalStatus(TPmExchangeWaitWinBoard::fmsModal);
  EXPECT_FALSE(exchange->OverrideWithNullBoard());
  exchange->RestoreBoard();
  EXPECT_EQ(manager->ActiveBoard(), mine);
  exchange->RestoreBoard();
  EXPECT_EQ(manager->ActiveBoard(), original);
  exchange->RestoreBoard();
  EXPECT_EQ(manager->ActiveBoard(), original);
}
