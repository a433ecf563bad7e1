// The marked rows of a grid over the platform's data data set drop their deleted rows in one
// question to the data set.
#include <gtest/gtest.h>

#include "DBGridsFixture.h"
#include "datasets/support/ItemsDataSet.h"
#include "dbgrids/uPmDataSetBookmarks.h"

namespace {

class InvalidBookmarksTest : public DBGridsFixture {};

TEST_F(InvalidBookmarksTest, TheDataDataSetNamesTheDeletedRows) {
  TItemsDataSet* items = New<TItemsDataSet>();
  items->Describe(u"Code", dtString, 10);
  for (const Char* id : {u"0000000001", u"0000000002", u"0000000003"})
    items->AddRow(id, {{u"Code", Variant(String(id).substr(9))}});
  items->Open();
  TOwned<TDataSource> src(New<TDataSource>(nullptr));
  src->SetDataSet(items);
  grid = New<TTestPmDBGrid>(form);
  grid->SetParent(form);
  grid->SetMultiSelect(true);
  grid->SetDataSource(src.get());
  ASSERT_NE(PmDataSetInvalidBookmarks(items), nullptr);
  TBookmarkList* marked = grid->SelectedRows();
  for (items->First(); !items->Eof(); items->Next()) marked->SetCurrentRowSelected(true);
  ASSERT_EQ(marked->Count(), 3);
  items->First();
  const TBookmark deleted = items->GetBookmark();
  items->Delete();
  // The grid's link refreshes the marks on the data change, through the data set's answer.
  EXPECT_EQ(marked->Count(), 2);
  EXPECT_FALSE(marked->Contains(deleted));
  EXPECT_EQ(PmDataSetInvalidBookmarks(items)->GetInvalidBookmarks(marked)->GetCount(), 0);
  FreeAndNil(grid);
  src.reset();
  FreeObj(items);
  // Other data sets have no such answer.
  TOwned<TTestDataSet> plain(New<TTestDataSet>(nullptr));
  EXPECT_EQ(PmDataSetInvalidBookmarks(plain.get()), nullptr);
}

}  // namespace
