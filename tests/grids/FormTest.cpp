// A form with a string grid on the GUI test driver: filling, layout after a resize, and the
// picture compared with its golden file.
#include "GridsFixture.h"
#include "common/GoldenPng.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"

// fontconfig keeps its font tables for the process once a text was measured with pango.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

using FormTest = GridsFixture;

TNVclStringGrid* FilledGrid(TForm* form) {
  auto* g = New<TNVclStringGrid>(form);
  g->SetName(u"Grid");
  g->SetColCount(5);
  g->SetRowCount(20);
  g->SetDefaultRowHeight(20);
  g->SetAlign(alClient);
  g->SetParent(form);
  auto header = NewOwned<TStringList>();
  for (const Char* s : {u"#", u"Účet", u"Banka", u"Částka", u"Stav"}) header->Add(s);
  g->SetRows(0, header.get());
  for (Integer r = 1; r < 20; ++r) {
    g->SetCells(0, r, IntToStr(r));
    g->SetCells(1, r, u"19-" + IntToStr(1000 + r * 37));
    g->SetCells(2, r, r % 2 ? u"ČSOB" : u"ING");
    g->SetCells(3, r, IntToStr(r * 125) + u",00");
    g->SetCells(4, r, r % 3 ? u"ok" : u"čeká");
  }
  g->SetColAlignments(3, taRightJustify);
  return g;
}

TEST_F(FormTest, FilledGridFollowsResize) {
  TNVclStringGrid* g = FilledGrid(form);
  driver->PumpUntilIdle();
  EXPECT_EQ(driver->Find(u"F.Grid"), g);
  EXPECT_EQ(g->Cells(1, 0), u"Účet");
  EXPECT_EQ(g->Cells(3, 4), u"500,00");
  const Integer rowsBefore = g->VisibleRowCount(), widthBefore = g->ClientWidth();
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 127);  // 20 rows of 21 pixels do not fit
  form->SetBounds(100, 100, 700, 600);
  driver->PumpUntilIdle();
  EXPECT_GT(g->ClientWidth(), widthBefore);
  EXPECT_GT(g->VisibleRowCount(), rowsBefore);
  EXPECT_EQ(g->VisibleRowCount(), 19);  // everything fits now
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 0);
  EXPECT_FALSE(GetWindowLong(g->Handle(), GWL_STYLE) & WS_VSCROLL);
  // The bottom row's cell lies where the row arithmetic puts it.
  EXPECT_EQ(g->CellRect(1, 19).Top, 21 * 19);
}

TEST_F(FormTest, GoldenSnapshot) {
  SetTextMeasurer(&TPangoTextMeasurer::Shared());
  TStyleManager::SetSystemStyleEnabled(true);
  form->SetBounds(100, 100, 360, 260);
  TNVclStringGrid* g = FilledGrid(form);
  g->SetDefaultColWidth(66);
  g->SetFocus();
  g->SetSelection({1, 2, 3, 4});
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"grids-string-grid");
  CheckGoldenPng(BinaryPath("test-artifacts/grids-string-grid.png"), TestsSourcePath("grids/golden/string-grid.png"));
}

}  // namespace
