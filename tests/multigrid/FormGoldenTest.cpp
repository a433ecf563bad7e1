// A form with a multi-column grid of two layouts over the test data set: rows marked and
// copied, and the grid's picture in the classic and in the custom style look.
#include "PaintFixture.h"
#include "common/GoldenPng.h"
#include "sys/vcl/ctl/Clipbrd.h"

namespace {

using O = TPmMultiGridOption;

// Builds a six-record grid whose records switch between two layouts, marks two rows, and compares
// its picture with a stored one in two looks. Build leaves the same state for both tests, and the
// classic one also reads the marked rows back from the clipboard. Glyphs and colours are chosen
// before the grid is made.
class FormGoldenTest : public PaintFixture {
 public:
  // Layout 1 for records with an even Id.
  void LayoutByParity(TObject*, Integer& ALayout) { ALayout = ds->FieldByName(u"Id")->AsInteger() % 2 == 0 ? 1 : 0; }
  void Build() {
    UseRealGlyphs();
    UseStyleColors();
    form->SetBounds(100, 100, 420, 280);
    MakeData(6);
    MakeGrid();
    grid->SetBounds(0, 0, 400, 240);
    grid->OnLayoutIndexNeeded = TPmLayoutIndexNeededEvent(this, &FormGoldenTest::LayoutByParity);
    grid->BeginLayout();
    AddColumn(u"Name0", 0, 0, 0, u"Name")->SetCaption(u"Jméno");
    AddColumn(u"Amount0", 0, 0, 1, u"Amount")->SetCaption(u"Částka");
    AddColumn(u"Born0", 0, 1, 0, u"Born")->SetCaption(u"Narozen");
    AddColumn(u"Id1", 1, 0, 0, u"Id")->SetCaption(u"Číslo");
    AddColumn(u"Name1", 1, 0, 1, u"Name")->SetCaption(u"Jméno");
    grid->EndLayout();
    for (TPmMultiGridCustomColumn* c : {grid->ColumnByName(u"Name0"), grid->ColumnByName(u"Name1")}) c->SetWidth(120);
    grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
    // Records 2 and 3 marked, record 4 current.
    ds->First();
    // From record 2, each MoveAndMark marks a row and steps on, so 2 and 3 get their marks and 4
    // becomes current. The mark of record 4 is then taken off, which leaves two.
    ds->Next();
    grid->MoveAndMark(true, 1, 2, true, ssShift);
    grid->MoveAndMark(true, 1, 2, true, ssShift);
    grid->UpdateSelectionAfterMove();
    grid->SelectedRows()->SetCurrentRowSelected(false);
    driver->PumpUntilIdle();
  }
};

}  // namespace

TEST_F(FormGoldenTest, MarkedRowsCopiedAndTheClassicPicture) {
  Build();
  EXPECT_EQ(grid->SelectedRows()->Count(), 2);
  grid->SaveSelectedRowsToClipboard();
  const std::string text = StringToUTF8(Clipboard()->AsText());
  // One header line serves both layouts: the caption they share stands in it once, and the second
  // layout adds only its own. Three line ends follow, the header's and one for each marked row.
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "Jméno\tČástka\tNarozen\tČíslo");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(ds->RecNo(), 4);
  driver->Snapshot(form, u"multigrid-classic");
  CheckGoldenPng(BinaryPath("test-artifacts/multigrid-classic.png"), TestsSourcePath("multigrid/golden/classic.png"));
}

TEST_F(FormGoldenTest, TheCustomStylePicture) {
  // Comes before Build, so the grid is created with the custom style already in force.
  UseCustomStyle();
  Build();
  grid->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_TRUE(grid->IsGridFocused());
  EXPECT_EQ(ds->RecNo(), 4);
  driver->Snapshot(form, u"multigrid-custom");
  CheckGoldenPng(BinaryPath("test-artifacts/multigrid-custom.png"), TestsSourcePath("multigrid/golden/custom.png"));
}
