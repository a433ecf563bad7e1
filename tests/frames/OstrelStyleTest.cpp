/*
 * Loads a visual style from a .vsf file and checks which theme elements it remaps, which it leaves
 * to its base class, and how it paints the header's sort arrows. SetUp gives each test a new style
 * and a 40 by 40 bitmap filled with white, so a pixel that is still white was not painted.
 */
#include <gtest/gtest.h>

#include "frames/uOstrelStylesACe.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {
struct OstrelStyleTest : ::testing::Test {
  void SetUp() override {
    style = NewOwned<TPmOstrelStyle>();
    style->LoadFromFile(u"Styles/OSTREL_Velt.vsf");
    bitmap = NewOwned<TBitmap>();
    bitmap->SetSize(40, 40);
    bitmap->Canvas()->Brush()->SetColor(clWhite);
    bitmap->Canvas()->FillRect(Rect(0, 0, 40, 40));
  }
  TOwned<TPmOstrelStyle> style;
  TOwned<TBitmap> bitmap;
};
}  // namespace

TEST_F(OstrelStyleTest, RemappedDetails) {
  EXPECT_EQ(style->GetElementDetails(tbPushButtonDefaulted), style->GetElementDetails(tbPushButtonNormal));
  EXPECT_EQ(style->GetElementDetails(tbCheckBoxCheckedHot), style->TCustomStyle::GetElementDetails(tbCheckBoxCheckedHot));
  EXPECT_EQ(style->GetElementDetails(tebHeaderBackgroundNormal), (TThemedElementDetails{teButton, 1, 0}));
  EXPECT_EQ(style->GetElementDetails(tspUserPane), (TThemedElementDetails{tePanel, 0, 0}));
}

TEST_F(OstrelStyleTest, SortArrowsAreFilledTrianglesInTheHeaderTextColour) {
  const TColor text = ColorToRGB(style->GetStyleFontColor(sfHeaderSectionTextNormal));
  // With a white text colour the checks for unpainted pixels below would prove nothing, so the
  // test stops here.
  ASSERT_NE(text, ColorToRGB(clWhite));
  TCanvas* c = bitmap->Canvas();
  ASSERT_TRUE(style->DrawElement(c->Handle(), style->GetElementDetails(thHeaderSortArrowSortedUp), Rect(0, 0, 16, 16)));
  EXPECT_EQ(ColorToRGB(c->Pixel(8, 9)), text);    // inside the upward triangle
  EXPECT_EQ(ColorToRGB(c->Pixel(8, 5)), ColorToRGB(clWhite));  // above its tip
  // Drawn in a square apart from the first arrow; (28, 28) lies 8 pixels in from its corner at
  // (20, 20).
  ASSERT_TRUE(
      style->DrawElement(c->Handle(), style->GetElementDetails(thHeaderSortArrowSortedDown), Rect(20, 20, 36, 36)));
  EXPECT_EQ(ColorToRGB(c->Pixel(28, 28)), text);  // inside the downward triangle
  EXPECT_EQ(ColorToRGB(c->Pixel(28, 33)), ColorToRGB(clWhite));
}
