// The bookmark list of a multi-select data-aware grid: change reporting and update nesting,
// the data set's questions, deleting and refreshing the selected rows, the enumerator lock.
#include "DBGridFixture.h"
#include "runtime/iGenericsCollectionsFactory.h"

namespace {

// Compares bookmarks by their first byte only, so two different byte arrays can be equal
// to the data set; counts its invalid-bookmark queries.
class TLooseDataSet : public TImplements<TTestDataSet, IPmOwnGetInvalidBookmaks> {
 public:
  TLooseDataSet() : TImplements<TTestDataSet, IPmOwnGetInvalidBookmaks>(nullptr) {}
  // An empty bookmark counts as -1, below any byte value, so it sorts first and its missing first
  // byte is not read.
  Integer CompareBookmarks(const TBookmark& b1, const TBookmark& b2) override {
    return (b1.empty() ? -1 : b1[0]) - (b2.empty() ? -1 : b2[0]);
  }
  // Tests the bookmarks of the list's snapshot one by one and returns those the data set no longer
  // knows. The counter lets a test tell whether the list took this way or checked validity itself.
  IPtr<IPmHashSet<TBookmark>> GetInvalidBookmarks(TBookmarkList* AList) override {
    ++Queries;
    auto r = CFxHashSetFactory<TBookmark>::New();
    for (const TBookmark& b : AList->ToArray())
      if (!BookmarkValid(b)) r->Add(b);
    return r;
  }
  Integer Queries = 0;
};

class BookmarkListTest : public DBGridFixture {
 public:
  void SetUp() override {
    DBGridFixture::SetUp();
    MakeData(10, MakeSet());
    MakeGrid(300, 200, DBGridOpt(dgMultiSelect));
    list = grid->SelectedRows();
    list->OnChange = TNotifyEvent(this, &BookmarkListTest::Changed);
  }
  // Called from SetUp, so a derived fixture can supply its own data set before the grid and the
  // list exist.
  virtual TTestDataSet* MakeSet() { return nullptr; }
  void Changed(TObject* Sender) {
    EXPECT_EQ(Sender, list);
    ++changes;
  }
  TBookmarkList* list = nullptr;
  Integer changes = 0;
};

class LooseBookmarkListTest : public BookmarkListTest {
 public:
  // Keeps a typed pointer to the set handed to the fixture, for reading its query counter.
  TTestDataSet* MakeSet() override { return loose = New<TLooseDataSet>(); }
  TLooseDataSet* loose = nullptr;
};

TEST_F(BookmarkListTest, ChangesReportOnceAtTheOuterEndOfAnUpdate) {
  // Clearing an empty list is no change and reports nothing.
  list->Clear();
  list->EndUpdate();  // without a begin: nothing
  EXPECT_EQ(changes, 0);

  list->InsertBookmark(Mark(1));
  // The duplicate is not stored, yet this insert reports a change too: count 1, changes 2.
  list->InsertBookmark(Mark(1));  // one copy kept
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(changes, 2);

  changes = 0;
  // Two begins need two ends. The insert and the clear in between come out as one report, sent by
  // the second EndUpdate.
  list->BeginUpdate();
  list->BeginUpdate();
  list->InsertBookmark(Mark(2));
  list->Clear();
  list->EndUpdate();
  EXPECT_EQ(changes, 0);
  list->EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list->ToArray().empty());

  // The snapshot stays until the next change, then shows it.
  list->InsertBookmark(Mark(3));
  // Compares addresses: a second call without a change must return the same vector and not build a
  // new one.
  const std::vector<TBookmark>* first = &list->ToArray();
  EXPECT_EQ(&list->ToArray(), first);
  list->InsertBookmark(Mark(4));
  EXPECT_EQ(list->ToArray().size(), 2u);
  EXPECT_TRUE(list->Contains(Mark(4)));
  EXPECT_FALSE(list->Find(Mark(5)));
}

TEST_F(BookmarkListTest, ProgrammingErrorsAndTheClosedLink) {
  // The list is empty, so there is no bookmark to give and SomeOne asserts. The handler checks
  // that the message names the unit, then rethrows so that EXPECT_THROW sees the exception.
  EXPECT_THROW(
      {
        try {
          list->SomeOne();
        } catch (const EAssertionFailed& e) {
          EXPECT_NE(e.Message().find(u"(uVclDBGrids"), String::npos);
          throw;
        }
      },
      EAssertionFailed);
  try {
    list->RemoveBookmark(Mark(1));
    ADD_FAILURE() << "removed an absent bookmark";
  } catch (const EListError& e) {
    // The placeholder stays in the expected text: the message is raised without an index filled
    // in.
    EXPECT_EQ(e.Message(), u"List index out of bounds (%d)");
  }

  ds->Close();
  // Reading and writing the current row's selection must fail alike once the data set is closed.
  for (int write = 0; write < 2; ++write) {
    try {
      if (write)
        list->SetCurrentRowSelected(true);
      else
        list->CurrentRowSelected();
      ADD_FAILURE() << "closed data set answered";
    } catch (const EInvalidGridOperation& e) {
      EXPECT_EQ(e.Message(), u"Cannot perform this operation on a closed dataset");
    }
  }
}

TEST_F(BookmarkListTest, CurrentRowSelectionAndLinkActivity) {
  ds->MoveBy(2);
  list->SetCurrentRowSelected(true);
  // Selecting a row that is already selected reports nothing, so changes stays at 1, unlike a
  // repeated InsertBookmark.
  list->SetCurrentRowSelected(true);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(list->CurrentRowSelected());
  EXPECT_TRUE(list->Find(ds->GetBookmark()));
  EXPECT_EQ(list->SomeOne(), ds->GetBookmark());
  list->SetCurrentRowSelected(false);
  EXPECT_EQ(list->Count(), 0);

  // Empty bookmarks are ignored; closing and reopening drops the selection.
  list->SetSelected(TBookmark(), true);
  EXPECT_EQ(list->Count(), 0);
  list->SetSelected(Mark(1), true);
  list->SetSelected(Mark(2), true);
  ds->Close();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_FALSE(list->LinkActive());
  ds->Open();
  EXPECT_TRUE(list->LinkActive());
  list->SetSelected(Mark(3), true);
  // Without the multi-select option the grid has no selected rows, so switching it off empties the
  // list.
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgMultiSelect));
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(BookmarkListTest, AnEnumeratorLocksTheSet) {
  list->InsertBookmark(Mark(1));
  list->InsertBookmark(Mark(2));
  {
    // The inner block limits the enumerator's life. While it exists, each change raises and the
    // count stays 2; once it is released, the insert below works again.
    auto e = list->GetEnumerator();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_THROW(list->InsertBookmark(Mark(3)), Exception);
    EXPECT_THROW(list->RemoveBookmark(Mark(1)), Exception);
    EXPECT_THROW(list->Clear(), Exception);
    EXPECT_THROW(e->Reset(), ENotImplemented);
    EXPECT_EQ(list->Count(), 2);
  }
  list->InsertBookmark(Mark(3));
  EXPECT_EQ(list->Count(), 3);
}

TEST_F(BookmarkListTest, DeleteRemovesTheSelectedRecords) {
  // Three of ten records are selected, so seven remain after the delete.
  for (Integer id : {2, 5, 9}) list->SetSelected(Mark(id), true);
  list->Delete();
  EXPECT_EQ(ds->RowCount(), 7);
  EXPECT_EQ(list->Count(), 0);
  for (Integer id : {2, 5, 9}) EXPECT_FALSE(ds->BookmarkValid(Mark(id)));

  // A failing delete stops the run; what was not deleted stays selected.
  for (Integer id : {3, 4}) list->SetSelected(Mark(id), true);
  // The first of the two deletes fails, so no row has gone and both bookmarks stay selected. The
  // second Delete can therefore finish the job and take the rows from 7 to 5.
  ds->FailNext(u"InternalDelete", 1);
  EXPECT_THROW(list->Delete(), EDatabaseError);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(ds->RowCount(), 7);
  list->Delete();
  EXPECT_EQ(ds->RowCount(), 5);
}

TEST_F(BookmarkListTest, RefreshDropsVanishedRows) {
  for (Integer id : {2, 5, 9}) list->SetSelected(Mark(id), true);
  // The answer says whether anything was dropped: false while all three rows exist, true once 5
  // and 9 are gone.
  EXPECT_FALSE(list->Refresh());
  ds->RemoveRow(5);
  ds->RemoveRow(9);
  EXPECT_TRUE(list->Refresh());
  EXPECT_EQ(list->ToArray(), std::vector<TBookmark>{Mark(2)});
}

TEST_F(LooseBookmarkListTest, DataSetComparisonAndOwnInvalidQuery) {
  // Same first byte: the data set calls them equal, the set keeps both.
  TBookmark a = Mark(1), b = Mark(1);
  // Makes b differ from a in its second byte, which the loose comparison does not look at.
  b[1] = 7;
  list->SetSelected(a, true);
  list->SetSelected(b, true);
  EXPECT_EQ(list->Count(), 2);
  Integer index = -1;
  // The search uses the data set's comparison, so b already matches the first entry, whichever of
  // the two that is.
  EXPECT_TRUE(list->FindInArray(b, index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list->IndexOfInArray(Mark(4)), -1);

  list->Clear();
  list->SetSelected(Mark(3), true);
  ds->RemoveRow(3);
  // One bookmark: always the data set's validity test.
  EXPECT_TRUE(list->Refresh());
  EXPECT_EQ(loose->Queries, 0);
  // The refresh before emptied the list, so it now holds two bookmarks. With more than one, the
  // data set's own query is asked, and once for the whole list.
  for (Integer id : {4, 6}) list->SetSelected(Mark(id), true);
  ds->RemoveRow(6);
  EXPECT_TRUE(list->Refresh());
  EXPECT_EQ(loose->Queries, 1);
  EXPECT_EQ(list->ToArray(), std::vector<TBookmark>{Mark(4)});
}

}  // namespace
