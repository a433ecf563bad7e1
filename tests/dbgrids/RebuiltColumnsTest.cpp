// What the grid keeps of a column (the pressed one, the current one, the title menu's, its
// image column, the one being dragged) goes with the column: after the host reopens the data set, which rebuilds
// the grid-made columns, a release, a copy or a menu item acts on no column or on the one
// now at that place, never on a freed one.
#include <gtest/gtest.h>

#include <functional>

#include "SortFixture.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/gfx/ImgList.h"

namespace {

// The sort fixture's memory data set under grid-made columns (Id, Name, Amount).
class RebuiltColumnsTest : public SortFixture {
 public:
  void SetUp() override {
    SortFixture::SetUp();
    grid->Columns()->Clear();
    driver->PumpUntilIdle();
  }
  // The host's refresh: every grid-made column is freed and made again; the memory data
  // set comes back empty and gets one row. A new column is told by its collection ID, not by
  // its address: the allocator may well give it the freed column's place.
  void Reopen() {
    const Integer before = grid->Columns()->Items(1)->ID();
    mem->Close();
    mem->Open();
    mem->AppendRecord({Variant(4), Variant(String(u"Dana")), Variant(40.0)});
    driver->PumpUntilIdle();
    ASSERT_EQ(grid->Columns()->Count(), 3);
    ASSERT_GT(grid->Columns()->Items(1)->ID(), before);
  }
  TPoint CellPoint(Integer ADataCol, Integer ARow) {
    const TRect r = grid->CellRect(grid->DataToRawColumn(ADataCol), ARow);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

// Pressed on a title, released on it after the reopen: no sort (the press was on a column
// that is gone), but the title click still reaches the host with the column now there.
TEST_F(RebuiltColumnsTest, ATitleReleasedAfterAReopenDoesNotSort) {
  std::vector<TColumn*> clicked;
  struct TSpy {
    std::vector<TColumn*>* seen;
    void Click(TColumn* AColumn) { seen->push_back(AColumn); }
  } spy{&clicked};
  grid->OnTitleClick = TDBGridClickEvent(&spy, &TSpy::Click);
  driver->MouseDown(grid, TitlePoint(1), mbLeft);
  ASSERT_NE(grid->PressedCol(), nullptr);
  Reopen();
  EXPECT_EQ(grid->PressedCol(), nullptr);
  driver->MouseUp(grid, TitlePoint(1), mbLeft);
  driver->PumpUntilIdle();
  EXPECT_EQ(Sorting(), "");
  EXPECT_EQ(clicked, std::vector<TColumn*>{grid->Columns()->Items(1)});
}

// A cell clicked, the reopen, the host's copy of one cell: the current cell's text, not the
// pressed column's.
TEST_F(RebuiltColumnsTest, ACellCopiedAfterAReopenIsTheCurrentCellsText) {
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgRowSelect));
  driver->MouseDown(grid, CellPoint(2, 2), mbLeft);
  driver->MouseUp(grid, CellPoint(2, 2), mbLeft);
  driver->PumpUntilIdle();
  ASSERT_EQ(grid->PressedCol(), grid->Columns()->Items(2));
  Reopen();
  Clipboard()->SetAsText(u"old");
  grid->SetSelectedIndex(1);
  grid->CopyCellContentToClipboard();
  EXPECT_EQ(StringToUTF8(Clipboard()->AsText()), "Dana");
}

// The other columns the grid keeps, each kept, rebuilt away and then used.
TEST_F(RebuiltColumnsTest, OtherKeptColumnsGoWithTheirColumns) {
  TOwned<TCustomImageList> images(New<TCustomImageList>());
  Integer dragDest = -1;
  struct Case {
    const char* name;
    std::function<void()> keep, rebuild, use, expect;
  } cases[] = {
      {"the title menu's column",
       [&] {
         sgrid->Manager = IPtr<TFakeColumnsManager>(New<TFakeColumnsManager>(nullptr));
         sgrid->Manager->SupportsEdit = false;
         ClickTitle(1, mbRight);
         ASSERT_EQ(grid->TitleMenu()->CurrentCol(), grid->Columns()->Items(1));
       },
       [&] { Reopen(); },
       [&] {
         driver->ChooseMenu(u"Třídit sestupně");
         driver->PumpUntilIdle();
       },
       [&] {
         EXPECT_EQ(grid->TitleMenu()->CurrentCol(), nullptr);
         EXPECT_EQ(Sorting(), "");
       }},
      {"the column of the last click",
       [&] {
         driver->MouseDown(grid, CellPoint(1, 1), mbLeft);
         driver->MouseUp(grid, CellPoint(1, 1), mbLeft);
         driver->PumpUntilIdle();
         ASSERT_EQ(grid->CurrentGridCol(), grid->Columns()->Items(1));
       },
       [&] { Reopen(); }, [] {}, [&] { EXPECT_EQ(grid->CurrentGridCol(), nullptr); }},
      {"the column being dragged (structured view)",
       [&] {
         mem->SetObjectView(true);
         Integer origin = grid->DataToRawColumn(1), dest = origin;
         ASSERT_TRUE(sgrid->BeginColumnDrag(origin, dest, TitlePoint(1)));
       },
       [&] { Reopen(); },
       [&] {
         Integer origin = grid->DataToRawColumn(1);
         dragDest = grid->DataToRawColumn(2);
         sgrid->CheckColumnDrag(origin, dragDest, TitlePoint(1));
         sgrid->EndColumnDrag(origin, dragDest, TitlePoint(1));
         mem->SetObjectView(false);
       },
       // No column recorded: the plain grid's answer stands.
       [&] { EXPECT_EQ(dragDest, grid->DataToRawColumn(2)); }},
      {"the image column",
       [&] {
         images->SetWidth(16);
         grid->SetImages(images.get());
         grid->SetImageFieldName(u"Id");
         ASSERT_EQ(grid->ImageColumn(), grid->Columns()->Items(0));
       },
       [&] { grid->Columns()->RebuildColumns(); },
       [&] { grid->UpdateGridImageColumn(); },
       [&] {
         EXPECT_EQ(grid->ImageColumn(), grid->Columns()->Items(0));
         EXPECT_EQ(grid->Columns()->Count(), 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.keep();
    c.rebuild();
    c.use();
    c.expect();
  }
  grid->SetImages(nullptr);
}

}  // namespace
