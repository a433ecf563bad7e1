// The grid's drawing and pointer side: title separators, the two-field column, masked and
// empty cells, the row indicator, title clicks by message, hints and the paint guard.
#include <gtest/gtest.h>

#include <cmath>

#include "SortFixture.h"
#include "backend/iTCPComm.h"
#include "controls/iDatasetDataProtection.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Compares recorded drawing calls as text, with the expected coordinates worked out from the
// grid's own cell rectangles and the canvas's text sizes, so no pixel position depends on a
// particular font.
class DrawTest : public SortFixture {
 public:
  // Writes a rectangle the way the recorded calls do: left, top, right, bottom.
  std::string R(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
  }
};

TEST_F(DrawTest, UnsortedTitlesGetASeparatorAtTheirRightEdge) {
  SortBy({{u"Amount", dssDescending}});
  std::vector<std::string> expected;
  for (Integer col : {0, 1}) {
    // Row 0 is the title row. The separator has no width and stops 3 pixels short at both ends: a
    // cell of 12,0,76,20 gives FrameRect(76,3,76,17).
    const TRect cell = grid->CellRect(grid->DataToRawColumn(col), 0);
    expected.push_back("FrameRect(" + std::to_string(cell.Right) + "," + std::to_string(cell.Top + 3) + "," +
                       std::to_string(cell.Right) + "," + std::to_string(cell.Bottom - 3) + ")");
  }
  // The whole list is compared, so a separator on the sorted third title would fail the test too.
  EXPECT_EQ(Paint(grid, {"FrameRect"}), expected);
  grid->SetSuppressTitleColumnsSeparators(true);
  EXPECT_TRUE(Paint(grid, {"FrameRect"}).empty());
}

TEST_F(DrawTest, ATwoFieldColumnDrawsBothTextsRightAligned) {
  TColumn* both = grid->Columns()->Items(2);
  both->SetFieldName(u"$Amount$Id");
  both->SetWidth(150);
  mem->FieldByName(u"Id")->SetDisplayWidth(4);
  EXPECT_EQ(grid->ColumnAlignment(2), taRightJustify);
  EXPECT_EQ(grid->ColumnAlignment(1), taLeftJustify);
  const TRect cell = grid->CellRect(grid->DataToRawColumn(2), 1);
  const Integer wy = grid->Canvas()->TextWidth(u"Wy");
  // The second field gets a box at the right edge, its width taken from the display width of 4.
  // With "Wy" 20 pixels wide and the cell ending at 162, the box is 40 wide and starts at 120; the
  // first text then ends 6 pixels before it, at 114.
  const Integer boxLeft = cell.Right - 2 - static_cast<Integer>(std::lround(wy * 4 / 2.0));
  std::vector<std::string> texts;
  // The first text is found by its value, the second by the corner of its box, because a bare '1'
  // may be drawn in other cells as well. The part from " brush" on is cut off, so colours play no
  // role.
  for (const std::string& call : Paint(grid, {"TextRect"}))
    if (call.find(",'30')") != std::string::npos ||
        call.rfind("TextRect(" + std::to_string(boxLeft) + "," + std::to_string(cell.Top) + ",", 0) == 0)
      texts.push_back(call.substr(0, call.find(" brush")));
  ASSERT_EQ(texts.size(), 2u);
  // Centres the text in the row by whole pixels: a height of 19 and a text of 16 give 1.
  const Integer dy = (cell.Height() - grid->Canvas()->TextHeight(u"Wy")) / 2;
  EXPECT_EQ(texts[0], "TextRect(" + R({cell.Left, cell.Top, boxLeft - 6, cell.Bottom}) + "," +
                          std::to_string(boxLeft - 6 - grid->Canvas()->TextWidth(u"30")) + "," +
                          std::to_string(cell.Top + dy) + ",'30')");
  EXPECT_EQ(texts[1], "TextRect(" + R({boxLeft, cell.Top, cell.Right - 2, cell.Bottom}) + "," +
                          std::to_string(boxLeft) + "," + std::to_string(cell.Top + dy) + ",'1')");
  // A missing field of the two draws nothing.
  both->SetFieldName(u"$Amount$Missing");
  texts.clear();
  for (const std::string& call : Paint(grid, {"TextRect"}))
    if (call.find(",'30')") != std::string::npos) texts.push_back(call);
  EXPECT_TRUE(texts.empty());
}

class TMaskingDataSet : public TImplements<TTestDataSet, IPmDatasetDataProtection> {
 public:
  TMaskingDataSet() : TImplements<TTestDataSet, IPmDatasetDataProtection>(nullptr) {}
  // Only the field named Secret is protected; the second argument plays no part.
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName != u"Secret"; }
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), String()); }
};

// The data set is never attached to the grid, so the texts must come from the field alone. The
// three-letter secret shows as five stars, and the date 0.0 as an empty text.
TEST_F(DrawTest, CellTextsMaskProtectedFieldsAndHideTheNullDate) {
  TOwned<TMaskingDataSet> set(New<TMaskingDataSet>());
  set->AddColumn(u"Secret", ftWideString, 10);
  set->AddColumn(u"When", ftDateTime);
  set->AddColumn(u"Note", ftWideString, 10);
  set->AddRow({Variant(String(u"pst")), Variant(TDateTime(0.0)), Variant(String(u"plain"))});
  set->Open();
  EXPECT_EQ(grid->GetFieldDisplayText(set->FieldByName(u"Secret")), u"*****");
  EXPECT_EQ(grid->GetFieldDisplayText(set->FieldByName(u"When")), u"");
  EXPECT_EQ(grid->GetFieldDisplayText(set->FieldByName(u"Note")), u"plain");
}

TEST_F(DrawTest, TheRowIndicatorTellsStateAndMarks) {
  grid->SetMultiSelect(true);
  grid->SelectedRows()->SetCurrentRowSelected(true);  // the first row
  auto indicator = [&](Integer ARow) {
    // Starts from 99 so that a call that sets nothing does not pass for a real indicator.
    Integer i = 99;
    sgrid->GetRowIndicator(ARow, TRect{}, i);
    return i;
  };
  EXPECT_EQ(indicator(1), kIndicatorSelectedCurrent);
  EXPECT_EQ(indicator(2), kIndicatorNone);
  // The mark stays on the first row while the current position moves to the second, which
  // separates the two states that row 1 showed together.
  mem->Next();
  EXPECT_EQ(indicator(1), kIndicatorSelected);
  EXPECT_EQ(indicator(2), kIndicatorCurrent);
  mem->Edit();
  EXPECT_EQ(indicator(2), kIndicatorEdit);
  // Leaves the edit state, so no open edit is carried into the teardown.
  mem->Cancel();
}

TEST_F(DrawTest, TheTitleClickMessageSortsAndSelectsTheColumn) {
  // Row selection is switched off so that a single column can become the selected one.
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgRowSelect));
  SendMessage(grid->Handle(), TPmDBGrid::WM_PMTITLECOLUMNCLICK, 2, 0);
  EXPECT_EQ(Sorting(), "Amount+");
  EXPECT_EQ(grid->SelectedIndex(), 2);
  EXPECT_EQ(grid->CurrentGridCol(), grid->Columns()->Items(2));
  // The mouse's pressed column counts again after the message.
  grid->Columns()->Items(1)->Title()->SetCaption(u"Jméno");
  // No mouse button was pressed on this title, so the direct call must leave the sorting alone. A
  // column remembered from the message would change it.
  sgrid->TitleClick(grid->Columns()->Items(1));
  EXPECT_EQ(Sorting(), "Amount+");
}

TEST_F(DrawTest, HintsNameTheTitleAndOnRequestTheCell) {
  grid->Columns()->Items(1)->SetWidth(90);
  static_cast<TPmColumn*>(grid->Columns()->Items(1))->SetHint(u"Celé jméno");
  // Without a hint of its own the column shows its title text; the next one has a hint, which wins
  // over the title.
  driver->MouseMove(grid, TitlePoint(0));
  EXPECT_EQ(grid->Hint(), u"Číslo");
  EXPECT_TRUE(grid->ShowHint());
  driver->MouseMove(grid, TitlePoint(1));
  EXPECT_EQ(grid->Hint(), u"Celé jméno");
  const TPoint row{TitlePoint(0).X, grid->CellRect(1, 1).Top + 3};
  driver->MouseMove(grid, row);
  EXPECT_FALSE(grid->ShowHint());
  grid->SetShowCellHint(true);
  struct TAsk {
    // Adds to the text instead of replacing it, so the check below also shows what the grid
    // proposed: the column's title.
    void Hint(String& AHint, Integer X, Integer Y) { AHint += u" @" + IntToStr(X) + u"," + IntToStr(Y); }
  } ask;
  grid->OnShowCellHint = TPmDBGrid::TPmShowCellHintEvent(&ask, &TAsk::Hint);
  // One pixel to the right is still the same cell, hence 1,1 in the hint.
  driver->MouseMove(grid, TPoint{row.X + 1, row.Y});
  EXPECT_EQ(grid->Hint(), u"Číslo @1,1");
  EXPECT_TRUE(grid->ShowHint());
}

TEST_F(DrawTest, PaintingStopsWhileDisabledAndForGoodAfterALostConnection) {
  // Disabling is counted: 1 here, then 0, and still 0 after the second enable.
  grid->DisablePaint();
  EXPECT_TRUE(Paint(grid, {"TextRect"}).empty());
  grid->EnablePaint();
  grid->EnablePaint();  // never below zero
  EXPECT_FALSE(Paint(grid, {"TextRect"}).empty());
  struct TDrop {
    void Draw(TObject*, const TRect&, Integer, TColumn*, TGridDrawState) { throw ETCPDisconnected(u"gone"); }
  } drop;
  grid->OnDrawColumnCell = TDrawColumnCellEvent(&drop, &TDrop::Draw);
  // The error goes on to the message loop's handling.
  Paint(grid, {"TextRect"});
  EXPECT_TRUE(grid->DisconnectedFromAppServer());
  // With the throwing handler gone nothing else would stop the drawing, so the empty result comes
  // from the remembered disconnection.
  grid->OnDrawColumnCell = {};
  EXPECT_TRUE(Paint(grid, {"TextRect"}).empty());
}

}  // namespace
