// The image column's picture and background in the three painting modes, and hot tracking
// of title cells, which repaints only the marker strips of the cells concerned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DBGridsFixture.h"
#include "common/TestSupport.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {

class ImageAndHotTrackTest : public DBGridsFixture {
 public:
  void TearDown() override {
    if (custom) TStyleManager::SetStyle(nullptr);
    DBGridsFixture::TearDown();
    custom.reset();
  }
  void UseCustomStyle() {
    const std::string path = ProcessFilePath("style/dbgrids-image.vsf");
    std::ofstream(path, std::ios::binary) << "[style]\nname = DBGridsImage\n[end]\n";
    custom = NewOwned<TCustomStyle>();
    custom->LoadFromFile(UTF8ToString(path));
    TStyleManager::SetStyle(custom.get());
  }
  static std::string R(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
  }
  TOwned<TCustomStyle> custom;
};

// Images 1..3 are red, green and blue 8x8 squares; the picture goes into (5,5)-(25,25) of
// a white 30x30 bitmap whose pixel (5,5) is aqua, and the test reads the centre, a corner
// inside the rectangle and a pixel just outside it.
TEST_F(ImageAndHotTrackTest, TheImageIsCentredOnTheFixedBackgroundOfTheMode) {
  MakeData();
  MakeGrid();
  TOwned<TImageList> images(TImageList::CreateSize(8, 8));
  for (TColor color : {clRed, clLime, clBlue}) {
    TOwned<TBitmap> square(New<TBitmap>());
    square->SetSize(8, 8);
    square->Canvas()->Brush()->SetColor(color);
    square->Canvas()->FillRect(TRect{0, 0, 8, 8});
    images->Add(square.get(), nullptr);
  }
  grid->SetImages(images.get());
  grid->SetFixedColor(clYellow);
  enum TMode { classic, themed, customStyle };
  constexpr TColor gridColor = 0x7FFFFFFF;  // the style services' colour for grids
  const struct {
    const char* name;
    TMode mode;
    Integer index;
    bool fixed;
    TColor centre, corner, outside;
  } cases[] = {
      {"classic, no image", classic, 0, true, clYellow, clYellow, clWhite},
      {"classic, the second", classic, 2, true, clLime, clYellow, clWhite},
      {"classic, past the list: the last", classic, 9, true, clBlue, clYellow, clWhite},
      {"classic, not fixed", classic, 1, false, clRed, clWhite, clWhite},
      {"not fixed, below one", classic, -1, false, clWhite, clWhite, clWhite},
      {"themed, widened by a pixel", themed, 1, true, clRed, gridColor, gridColor},
      {"themed, no image: not widened", themed, 0, true, gridColor, gridColor, clWhite},
      {"custom style: the pixel at the top left", customStyle, 3, true, clBlue, clAqua, clWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TStyleManager::SetSystemStyleEnabled(c.mode != classic);
    if (c.mode == customStyle) UseCustomStyle();
    TOwned<TBitmap> target(New<TBitmap>());
    target->SetSize(30, 30);
    TCanvas* canvas = target->Canvas();
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 30, 30});
    canvas->SetPixel(5, 5, clAqua);
    canvas->Brush()->SetColor(clFuchsia);
    grid->DrawImage(canvas, TRect{5, 5, 25, 25}, c.index, c.fixed);
    const TColor styleGrid = TStyleManager::ActiveStyle()->GetStyleColor(scGrid);
    auto expected = [&](TColor AColor) { return AColor == gridColor ? styleGrid : AColor; };
    EXPECT_EQ(canvas->Pixel(15, 15), expected(c.centre));
    EXPECT_EQ(canvas->Pixel(6, 24), expected(c.corner));
    EXPECT_EQ(canvas->Pixel(4, 4), expected(c.outside));
    EXPECT_EQ(canvas->Brush()->Color(), clFuchsia) << "the brush is put back";
  }
  grid->SetImages(nullptr);
}

// The titles' own buttons repaint whole title cells too, so the test reads what hot tracking
// adds below the titles: the marker strip of a data cell the hot state moves to or from.
TEST_F(ImageAndHotTrackTest, HotTrackingRepaintsTheMarkerStripOfTheCellItLeavesOrEnters) {
  MakeData();
  MakeGrid();
  for (const Char* name : {u"Id", u"Name", u"Amount"}) AddColumn(name);
  driver->PumpUntilIdle();
  const HWND h = grid->Handle();
  const Integer c1 = grid->DataToRawColumn(0), c2 = grid->DataToRawColumn(1);
  const TRect title = grid->CellRect(c1, 0);
  auto strip = [&](Integer ACol, Integer ARow) {
    const TRect r = grid->CellRect(ACol, ARow);
    return R(TRect{r.Right - 10, r.Top, r.Right, r.Bottom});
  };
  // The part of the update region below the title row, as its bounding box.
  auto repaintedRows = [&](UINT AMsg, Integer ACol, Integer ARow) {
    driver->PumpUntilIdle();
    ValidateRect(h, nullptr);
    const TRect cell = grid->CellRect(ACol, ARow);
    SendMessage(h, AMsg, 0, MakeLParam(cell.Left + 3, cell.Top + 3));
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    HRGN rows = CreateRectRgn(0, title.Bottom + 1, grid->ClientWidth(), grid->ClientHeight());
    GetUpdateRgn(h, update, false);
    CombineRgn(update, update, rows, RGN_AND);
    TRect box;
    const std::string r = GetRgnBox(update, &box) == NULLREGION ? std::string("none") : R(box);
    DeleteObject(update);
    DeleteObject(rows);
    return r;
  };
  const struct {
    const char* name;
    bool styles;
    UINT msg;
    Integer col, row;
    std::string repainted;
  } steps[] = {
      {"styles off: onto a title", false, WM_MOUSEMOVE, c1, 0, "none"},
      {"styles off: onto a data cell", false, WM_MOUSEMOVE, c2, 1, "none"},
      {"onto a title", true, WM_MOUSEMOVE, c2, 0, "none"},
      {"from the hot title onto a data cell", true, WM_MOUSEMOVE, c2, 1, strip(c2, 1)},
      {"between data cells, nothing hot", true, WM_MOUSEMOVE, c1, 2, "none"},
      {"onto a title again: the cell last stored", true, WM_MOUSEMOVE, c1, 0, strip(c2, 1)},
      {"the indicator's title is not a data column", true, WM_MOUSEMOVE, 0, 0, "none"},
      {"leaving", true, CM_MOUSELEAVE, c1, 0, "none"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    TStyleManager::SetSystemStyleEnabled(s.styles);
    EXPECT_EQ(repaintedRows(s.msg, s.col, s.row), s.repainted);
  }
}

}  // namespace
