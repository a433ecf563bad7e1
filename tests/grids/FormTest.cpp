// A form with a string grid on the GUI test driver: filling, layout after a resize, and the
// picture compared with its golden file.
#include <cairo.h>

#include <filesystem>

#include "GridsFixture.h"
#include "common/GoldenPng.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"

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

// A thousand rows handled the way a user would: clicks, keys and typed text only.
TEST_F(FormTest, AThousandRowsEditedByKeysClicksAndTyping) {
  form->SetBounds(100, 100, 600, 400);
  auto* g = New<TPickGrid>(form);
  g->SetName(u"Grid");
  g->SetAlign(alClient);
  g->SetColCount(4);
  g->SetRowCount(1000);
  g->SetOptions(g->Options() | GridOpt(goEditing) | GridOpt(goColSizing));
  g->SetParent(form);
  driver->PumpUntilIdle();
  // A click on a cell, typed text, Enter.
  TRect cell = g->CellRect(1, 3);
  driver->MouseDown(g, {cell.Left + 4, cell.Top + 4});
  driver->MouseUp(g, {cell.Left + 4, cell.Top + 4});
  driver->TypeText(u"účet 7");
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(g->Cells(1, 3), u"účet 7");
  // Page down to the last row and edit there.
  for (int i = 0; i < 100 && g->Row() < 999; ++i) driver->PressKey(VK_NEXT);
  EXPECT_EQ(g->Row(), 999);
  EXPECT_EQ(g->TopRow() + g->VisibleRowCount() - 1, 999);
  driver->TypeText(u"z");
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(g->Cells(1, 999), u"z");
  // The pick list of that column: Alt+Down, two rows down, Enter.
  driver->PressKey(VK_F2);
  driver->PressKey(VK_DOWN, ssAlt);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(g->Cells(1, 999), u"Brno");
  driver->PressKey(VK_RETURN);
  EXPECT_FALSE(g->EditorMode());
  // A drag on the header's column border sizes the column.
  const Integer before = g->ColWidths(2);
  const Integer border = g->CellRect(2, 0).Right;
  driver->MouseDown(g, {border, 5});
  driver->MouseMove(g, {border + 30, 5});
  driver->MouseUp(g, {border + 30, 5});
  EXPECT_EQ(g->ColWidths(2), before + 30);
  EXPECT_EQ(g->Cells(1, 3), u"účet 7");
}

// The form's picture with the popup list over it, both windows where the screen has them.
void SnapshotWithPopup(TCustomForm* form, TWinControl* popup, const std::string& file) {
  RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RedrawWindow(popup->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  TRect fr, pr;
  GetWindowRect(form->Handle(), &fr);
  GetWindowRect(popup->Handle(), &pr);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, fr.Width(), fr.Height());
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, GetWindowSurface(form->Handle()), 0, 0);
  cairo_paint(cr);
  cairo_set_source_surface(cr, GetWindowSurface(popup->Handle()), pr.Left - fr.Left, pr.Top - fr.Top);
  cairo_paint(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(out, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(out);
}

TEST_F(FormTest, PickListGoldenSnapshot) {
  SetTextMeasurer(&TPangoTextMeasurer::Shared());
  TStyleManager::SetSystemStyleEnabled(true);
  form->SetBounds(100, 100, 360, 260);
  auto* g = New<TPickGrid>(form);
  g->SetName(u"Grid");
  g->SetColCount(4);
  g->SetRowCount(12);
  g->SetDefaultRowHeight(20);
  g->SetDefaultColWidth(80);
  g->SetAlign(alClient);
  g->SetOptions(g->Options() | GridOpt(goEditing));
  g->SetParent(form);
  for (Integer r = 1; r < 12; ++r) {
    g->SetCells(0, r, IntToStr(r));
    g->SetCells(1, r, r % 2 ? u"Praha" : u"Ostrava");
    g->SetCells(3, r, IntToStr(r * 125) + u",00");
  }
  g->SetFocus();
  g->SetRow(2);
  driver->PressKey(VK_F2);
  driver->PressKey(VK_DOWN, ssAlt);
  driver->PumpUntilIdle();
  TNVclInplaceEditList* e = g->Editor();
  ASSERT_TRUE(e && e->ListVisible());
  const std::string file = BinaryPath("test-artifacts/grids-pick-list.png");
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  SnapshotWithPopup(form, e->PickList(), file);
  CheckGoldenPng(file, TestsSourcePath("grids/golden/pick-list.png"));
}

}  // namespace
