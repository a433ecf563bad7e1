// The sort markers: exact 7 x 7 pixel patterns placed in the title rectangle, drawn
// transparent; and the sort-arrow image list cut from its strip.
#include <gtest/gtest.h>

#include "controls/StyleManagerFake.h"
#include "grids/uPmDBGridPainter.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/style/Themes.h"

namespace {

// The 7 x 7 square at (x, y): 'X' where the marker colour is, '.' where the ground shows.
std::vector<std::string> Grab(TCanvas* c, Integer x0, Integer y0, TColor ink) {
  std::vector<std::string> rows;
  for (Integer y = 0; y < 7; ++y) {
    std::string row;
    for (Integer x = 0; x < 7; ++x) {
      const TColor p = c->Pixel(x0 + x, y0 + y);
      row += p == ink ? 'X' : p == clWhite ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(SortMarkers, ExactPatternsCentredInTheTitleRectangle) {
  TStyleManagerScope styles;
  styles->Colors[u"acl_sortingcolumntitlefont"] = clBlue;
  TOwned<TPmDBGridPainter> painter{New<TPmDBGridPainter>()};
  TOwned<TBitmap> target{New<TBitmap>()};
  target->SetSize(40, 40);
  TCanvas* c = target->Canvas();
  const TColor plain = ColorToRGB(StyleServices()->GetStyleFontColor(sfHeaderSectionTextNormal));
  struct Case {
    TSortMarker marker;
    TColor ink;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {smNone, plain, {"XXXXXXX", "X.....X", "X.....X", "X.....X", "X.....X", "X.....X", "XXXXXXX"}},
      {smDown, clBlue, {".......", "XXXXXXX", ".XXXXX.", "..XXX..", "...X...", ".......", "......."}},
      {smUp, clBlue, {".......", "...X...", "..XXX..", ".XXXXX.", "XXXXXXX", ".......", "......."}},
      {smNA, plain, {".......", ".......", ".......", ".......", ".......", ".......", "......."}},
  };
  for (const Case& k : cases) {
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 40, 40});
    // A rectangle 20 pixels high: the marker's top is 6 below the rectangle's.
    painter->DrawSortMarker(k.marker, TRect{5, 10, 30, 30}, c);
    EXPECT_EQ(Grab(c, 5, 16, k.ink), k.rows) << k.marker;
    // Nothing outside the square.
    EXPECT_EQ(Grab(c, 5, 9, k.ink)[0], ".......");
    EXPECT_EQ(c->Pixel(12, 16), clWhite);
    EXPECT_EQ(painter->SortMarkerBitmap(k.marker)->TransparentColor(), clRed);
  }
  // Kept: a later colour change does not redraw a marker made before.
  styles->Colors[u"acl_sortingcolumntitlefont"] = clGreen;
  c->FillRect(TRect{0, 0, 40, 40});
  painter->DrawSortMarker(smDown, TRect{5, 10, 30, 30}, c);
  EXPECT_EQ(c->Pixel(5, 17), clBlue);
}

TEST(SortMarkers, SortArrowImagesAreNineMaskedSquares) {
  TCustomImageList* list = CFxUtilityImages::Images();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 9);
  EXPECT_EQ(list->Width(), 16);
  EXPECT_EQ(list->Height(), 16);
  // Reloading (as on a system colour change) gives the same list.
  CFxUtilityImages::LoadSortArrowImages();
  EXPECT_EQ(list->Count(), 9);
  // The corner takes the mask: the ground shows through.
  TOwned<TBitmap> target{New<TBitmap>()};
  target->SetSize(16, 16);
  target->Canvas()->Brush()->SetColor(clWhite);
  target->Canvas()->FillRect(TRect{0, 0, 16, 16});
  list->Draw(target->Canvas(), 0, 0, 0);
  EXPECT_EQ(target->Canvas()->Pixel(0, 0), clWhite);
  EXPECT_NE(target->Canvas()->Pixel(8, 8), clWhite);
}

}  // namespace
