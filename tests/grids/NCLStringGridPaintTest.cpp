// The string grid's painting: titles in the title colours with their sort markers, the row
// cursor, and what a current-row change or a hover over the titles repaints.
#include <filesystem>
#include <fstream>

#include "GridsFixture.h"
#include "common/GoldenPng.h"
#include "controls/StyleManagerFake.h"
#include "grids/uPmStringGrid.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"

namespace {

constexpr TColor kTitleBack = 0xE0E0E0, kSortedBack = 0x80FFFF, kMarker = 0xFF0000, kCurrent = 0x804000,
                 kCurrentFont = 0xFFFFFF;

class NCLStringGridPaintTest : public GridsFixture {
 public:
  void SetUp() override {
    GridsFixture::SetUp();
    styles = std::make_unique<TStyleManagerScope>();
    auto& c = (*styles)->Colors;
    c[u"acl_blankcolor"] = kTitleBack;
    c[u"acl_stylefontcolor"] = clBlack;
    c[u"acl_sortingcolumntitleback"] = kSortedBack;
    c[u"acl_sortingcolumntitlefont"] = kMarker;
    c[u"acl_activerecordhavingfocusback"] = kCurrent;
    c[u"acl_activerecordwithoutfocusback"] = kCurrent;
    c[u"acl_activerecordhavingfocusfont"] = kCurrentFont;
    c[u"acl_activerecordwithoutfocusfont"] = kCurrentFont;
    c[u"acl_gridlinecolor"] = 0xC0C0C0;
    c[u"acl_gridfixedbordercolor"] = 0xA0A0A0;
  }
  void TearDown() override {
    if (custom) TStyleManager::SetStyle(nullptr);
    GridsFixture::TearDown();
    custom.reset();
    styles.reset();
  }
  void UseCustomStyle() {
    const std::string path = ProcessFilePath("style/grids.vsf");
    std::ofstream(path, std::ios::binary) << "[style]\nname = GridsTest\n[syscolors]\nclBtnFace = #D8D8D8\n[end]\n";
    custom = NewOwned<TCustomStyle>();
    custom->LoadFromFile(UTF8ToString(path));
    TStyleManager::SetStyle(custom.get());
  }
  // Three columns (a narrow first one), a title row and three data rows.
  TPmStringGrid* NewGrid() {
    auto* g = New<TPmStringGrid>(form);
    g->SetColCount(3);
    g->SetRowCount(4);
    g->SetScrollBars(ssNone);
    g->SetBounds(0, 0, 300, 150);
    g->SetParent(form);
    g->SetColWidths(0, 20), g->SetColWidths(1, 100), g->SetColWidths(2, 100);
    g->SetCells(1, 0, u"Name"), g->SetCells(2, 0, u"Sum");
    const Char* names[] = {u"Nováková", u"Adámek", u"Bříza"};
    for (Integer r = 1; r < 4; ++r) g->SetCells(1, r, names[r - 1]), g->SetCells(2, r, IntToStr(100 * r + 5));
    g->SetClickSort(true);
    g->ColumnsOptions()->GetColumnOptions(1)->SetEnableSort(true);
    driver->PumpUntilIdle();
    return g;
  }
  static TColor PixelAt(TWinControl* c, Integer x, Integer y) {
    c->Invalidate();
    UpdateWindow(c->Handle());
    HDC dc = GetDC(c->Handle());
    const TColor p = GetPixel(dc, x, y);
    ReleaseDC(c->Handle(), dc);
    return p;
  }
  // The box around the pixels of one colour inside the rectangle; empty when none.
  static TRect Around(TWinControl* c, const TRect& r, TColor colour) {
    HDC dc = GetDC(c->Handle());
    TRect box{r.Right, r.Bottom, r.Left - 1, r.Top - 1};
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x)
        if (GetPixel(dc, x, y) == static_cast<COLORREF>(colour))
          box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x), std::max(box.Bottom, y)};
    ReleaseDC(c->Handle(), dc);
    return box;
  }
  static TRect Pending(TWinControl* c) {
    TRect r{};
    GetUpdateRect(c->Handle(), &r, false);
    return r;
  }
  void Click(TControl* g, TPoint p) {
    driver->MouseDown(g, p);
    driver->MouseUp(g, p);
  }
  std::unique_ptr<TStyleManagerScope> styles;
  TOwned<TCustomStyle> custom;
};

TEST_F(NCLStringGridPaintTest, SortableTitleTakesTheSortedColoursAndItsMarker) {
  TPmStringGrid* g = NewGrid();
  g->SetFocus();
  const TRect title = g->CellRect(1, 0);
  EXPECT_EQ(PixelAt(g, title.Left + 2, 2), kTitleBack);
  EXPECT_TRUE(Around(g, title, kMarker).IsEmpty());  // the unsorted marker is a plain frame

  Click(g, {title.Left + 20, 10});
  EXPECT_EQ(g->Cells(1, 1), u"Adámek");
  EXPECT_EQ(PixelAt(g, title.Left + 2, 2), kSortedBack);
  // The marker stands 4 pixels right of the caption, centred in the title's height.
  g->Canvas()->Font()->Assign(g->Font());
  const Integer left = title.Left + 3 + g->Canvas()->TextWidth(u"Name") + 4;
  const Integer top = title.Top + 1 + (title.Height() - 2 - 7) / 2;
  // (The sorted caption is written in the marker's colour: look right of it.)
  EXPECT_EQ(Around(g, TRect{left - 1, title.Top, title.Right, title.Bottom}, kMarker),
            (TRect{left, top + 1, left + 6, top + 4}));
  EXPECT_NE(PixelAt(g, left, top + 1), kMarker);  // up: the tip on top
  Click(g, {title.Left + 20, 10});
  EXPECT_EQ(PixelAt(g, left, top + 1), kMarker);  // down: the wide line on top
  EXPECT_EQ(g->Cells(1, 1), u"Nováková");

  // A title text colour past white is drawn black; with DefaultDrawing off nothing of ours.
  (*styles)->Colors[u"acl_stylefontcolor"] = 0x1000000;
  const auto sum = Paint(g, {"TextRect"});
  // The last of the two strokes of the condensed text is the text itself.
  const auto it =
      std::find_if(sum.rbegin(), sum.rend(), [](const std::string& s) { return s.find("'Sum'") != std::string::npos; });
  ASSERT_NE(it, sum.rend());
  EXPECT_NE(it->find("/clBlack"), std::string::npos) << *it;
  g->SetDefaultDrawing(false);
  EXPECT_TRUE(Paint(g, {"TextRect", "MoveTo"}).empty());
}

TEST_F(NCLStringGridPaintTest, RowCursorIsAnArrowUnderACustomStyleAndColumnZeroShrinksLater) {
  UseCustomStyle();
  TPmStringGrid* g = NewGrid();
  g->SetRow(2);
  g->SetVisibleCursor(true);
  const TRect r = g->CellRect(0, 2);
  const Integer cx = r.Left + r.Width() / 2, cy = r.Top + r.Height() / 2 + 1;
  std::vector<std::string> want;
  for (Integer i = 0; i <= 4; ++i) {
    want.push_back("MoveTo(" + std::to_string(cx + i - 1) + "," + std::to_string(cy + i - 5) + ")");
    want.push_back("LineTo(" + std::to_string(cx + i - 1) + "," + std::to_string(cy - i + 4) + ")");
  }
  std::vector<std::string> got;
  for (const std::string& s : Paint(g, {"MoveTo", "LineTo"})) got.push_back(s.substr(0, s.find(')') + 1));
  EXPECT_EQ(got, want);
  EXPECT_EQ(PixelAt(g, cx - 1, cy), kCurrentFont);
  EXPECT_EQ(PixelAt(g, r.Left + 1, r.Top + 1), kCurrent);

  g->SetRowCount(5);
  EXPECT_EQ(g->ColWidths(0), 0);
  EXPECT_EQ(g->RowHeights(0), 30);
}

TEST_F(NCLStringGridPaintTest, RepaintsOnlyWhatChanged) {
  UseCustomStyle();
  TPmStringGrid* g = NewGrid();
  g->SetFocus();
  driver->PumpUntilIdle();
  // A new current row repaints both rows over the full width, edge strips included.
  const TRect row1 = g->CellRect(1, 1), row3 = g->CellRect(1, 3);
  ValidateRect(g->Handle(), nullptr);
  g->SetRow(3);
  const TRect pending = Pending(g);
  EXPECT_EQ(pending.Left, 0);
  EXPECT_EQ(pending.Right, g->ClientWidth());
  EXPECT_LE(pending.Top, row1.Top);
  EXPECT_GE(pending.Bottom, row3.Bottom);

  // Hover over titles: only the 10-pixel mark areas of the cells left and entered repaint.
  driver->PumpUntilIdle();
  const TRect t1 = g->CellRect(1, 0), t2 = g->CellRect(2, 0);
  driver->MouseMove(g, {t1.Left + 5, 5});
  // Sent, not pumped: what the move invalidated is still pending afterwards.
  auto hover = [&](TPoint p) {
    driver->PumpUntilIdle();
    ValidateRect(g->Handle(), nullptr);
    SendMessage(g->Handle(), WM_MOUSEMOVE, 0, MakeLParam(p.X, p.Y));
    return Pending(g);
  };
  EXPECT_EQ(hover({t2.Left + 5, 5}), (TRect{t1.Right - 10, t1.Top, t2.Right, t2.Bottom}));
  EXPECT_EQ(g->MouseCell(), (TGridCoord{2, 0}));
  // Into the data: the mark is cleared; further moves there repaint nothing.
  EXPECT_EQ(hover({t2.Left + 5, row1.Top + 5}), (TRect{t2.Right - 10, t2.Top, t2.Right, t2.Bottom}));
  EXPECT_TRUE(hover({t2.Left + 5, row3.Top + 5}).IsEmpty());
}

TEST_F(NCLStringGridPaintTest, GoldenSortedGridWithMarkerAndRowCursor) {
  SetTextMeasurer(&TPangoTextMeasurer::Shared());  // real glyphs; the fixture puts its own back
  UseCustomStyle();
  TPmStringGrid* g = NewGrid();
  g->SetBounds(10, 10, 280, 140);
  g->SetFocus();
  Click(g, {g->CellRect(1, 0).Left + 20, 10});
  g->SetRow(2);
  g->SetVisibleCursor(true);
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"grids-ncl-string-grid");
  CheckGoldenPng(BinaryPath("test-artifacts/grids-ncl-string-grid.png"),
                 TestsSourcePath("grids/golden/ncl-string-grid.png"));
}

}  // namespace
