/*
 * Exercises a speed button's drop-down menu, arrow mark and image-list glyph on a real form,
 * checking both its properties and the pixels it paints. The fixture's SetUp builds form, menu and
 * button before each test, and each test attaches the menu or image list it needs. Presses go
 * straight to MouseDown, while painted results are read from the form's device context after the
 * message queue has been pumped. TearDown closes an open popup first, then frees the form, which
 * owns the menu and the button.
 */
#include "controls/ImageRegistryFixture.h"
#include "controls/uNCLSpeedButton.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/win/WinApi.h"

namespace {
// Republishes inherited methods so that tests can call them directly, and counts clicks before
// passing them on, so the normal click handling still runs.
class TTestNCLSpeedButton : public TNCLSpeedButton {
 public:
  using TNCLSpeedButton::TNCLSpeedButton;
  using TNCLCustSpeedButton::GetContentRect;
  using TNCLCustSpeedButton::MouseDown;
  void Click() override {
    ++Clicks;
    TNCLSpeedButton::Click();
  }
  int Clicks = 0;
};

// A shown form with a 40 x 22 button at (10, 10) and a menu of one item.
class NCLSpeedButtonTest : public ImageRegistryFixture {
 public:
  void SetUp() override {
    ImageRegistryFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    menu = New<TPopupMenu>(form);
    auto* item = New<TMenuItem>(menu);
    item->SetCaption(u"One");
    menu->Items()->Add(item);
    button = New<TTestNCLSpeedButton>(form);
    button->SetParent(form);
    button->SetBounds(10, 10, 40, 22);
  }
  void TearDown() override {
    CloseActivePopupMenu();
    FreeObj(form);
    ImageRegistryFixture::TearDown();
  }
  // Coordinates are the form's client ones, so a pixel of the button needs its (10, 10) offset
  // added.
  TColor FormPixel(Integer x, Integer y) {
    HDC dc = GetDC(form->Handle());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(form->Handle(), dc);
    return static_cast<TColor>(c);
  }
  TForm* form = nullptr;
  TPopupMenu* menu = nullptr;
  TTestNCLSpeedButton* button = nullptr;
};

TEST_F(NCLSpeedButtonTest, DropDownPointAndOpening) {
  EXPECT_EQ(button->DropDownPoint(), (TPoint{0, 0}));
  button->SetDropDownMenu(menu);
  struct Case {
    TPopupAlignment alignment;
    TPoint point;
  };
  // The button is 40 x 22: left alignment starts one pixel outside at -1, right ends at 40 + 1 =
  // 41, centre is 40 / 2 = 20, and y is the height.
  for (const Case& k : {Case{paLeft, {-1, 22}}, Case{paRight, {41, 22}}, Case{paCenter, {20, 22}}}) {
    menu->Alignment = k.alignment;
    EXPECT_EQ(button->DropDownPoint(), k.point);
  }
  menu->Alignment = paLeft;
  form->Show();
  // A press opens the menu below the button and ends at once with a click.
  button->MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(ActivePopupMenu(), menu);
  EXPECT_EQ(menu->PopupComponent, button);
  EXPECT_EQ(menu->PopupPoint(), button->ClientToScreen(TPoint{-1, 22}));
  EXPECT_EQ(button->State(), bsUp);
  EXPECT_EQ(button->Clicks, 1);
  CloseActivePopupMenu();
  // Without AutoPopup only the explicit check opens it.
  menu->AutoPopup = false;
  button->MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(ActivePopupMenu(), nullptr);
  EXPECT_EQ(button->State(), bsDown);
  EXPECT_TRUE(button->CheckBtnMenuDropDown());
  EXPECT_EQ(ActivePopupMenu(), menu);
  CloseActivePopupMenu();
  // A freed menu leaves the button.
  FreeObj(menu);
  EXPECT_EQ(button->DropDownMenu(), nullptr);
  EXPECT_FALSE(button->CheckBtnMenuDropDown());
}

TEST_F(NCLSpeedButtonTest, ArrowMarkAndTheNarrowedContent) {
  const TRect face = Rect(1, 1, 39, 21);
  EXPECT_EQ(button->GetContentRect(face), face);
  button->SetDropDownMenu(menu);
  // The mark takes 11 pixels from the right edge, 39 - 28, and leaves the other three edges alone.
  EXPECT_EQ(button->GetContentRect(face), Rect(1, 1, 28, 21));
  button->SetMarkDropDown(false);
  EXPECT_EQ(button->GetContentRect(face), face);
  button->SetMarkDropDown(true);

  button->SetFlat(true);
  button->SetTransparent(false);
  form->Show();
  driver->PumpUntilIdle();
  // The triangle from (29, 10) in button coordinates, rows of 7, 5, 3 and 1 pixels.
  const TColor text = static_cast<TColor>(ColorToRGB(clBtnText));
  // y0 is the triangle's second row; the widest row is y0 - 1, which is y 10 within the button.
  const Integer x0 = 10 + 29, y0 = 10 + 11;
  for (Integer i = 0; i <= 6; ++i) EXPECT_EQ(FormPixel(x0 + i, y0 - 1), text) << i;
  for (Integer i = 1; i <= 5; ++i) EXPECT_EQ(FormPixel(x0 + i, y0), text) << i;
  for (Integer i = 2; i <= 4; ++i) EXPECT_EQ(FormPixel(x0 + i, y0 + 1), text) << i;
  EXPECT_EQ(FormPixel(x0 + 3, y0 + 2), text);
  for (TPoint outside : {TPoint{x0, y0}, TPoint{x0 + 6, y0}, TPoint{x0 + 2, y0 + 2}, TPoint{x0 + 7, y0 - 1}})
    EXPECT_NE(FormPixel(outside.X, outside.Y), text) << outside.X << "," << outside.Y;
  // Disabled: embossed, the highlight one pixel right and down below the shadow.
  button->SetEnabled(false);
  driver->PumpUntilIdle();
  EXPECT_EQ(FormPixel(x0, y0 - 1), static_cast<TColor>(ColorToRGB(clBtnShadow)));
  // The shadow's top row ends at x0 + 6 and its second at x0 + 5, so only the shifted highlight
  // can reach this pixel.
  EXPECT_EQ(FormPixel(x0 + 7, y0), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
}

TEST_F(NCLSpeedButtonTest, GlyphFromANamedList) {
  button->SetImageIndex(-1);
  EXPECT_EQ(button->ImageIndex(), -1);
  button->SetImageListName(u"ButtonImages");
  EXPECT_EQ(button->Glyph()->Width(), 0) << "no index yet";
  EXPECT_TRUE(button->IsGlyphStored());
  button->SetImageIndex(1);
  EXPECT_EQ(button->Glyph()->Width(), 40);
  EXPECT_EQ(button->Glyph()->Height(), 20);
  EXPECT_EQ(button->NumGlyphs(), 2);
  EXPECT_FALSE(button->IsGlyphStored());
  // Once a list image is in use, -1 is ignored and index 1 stays.
  button->SetImageIndex(-1);
  EXPECT_EQ(button->ImageIndex(), 1);
  // An unknown list: the error, and the glyph as it was.
  EXPECT_THROW(button->SetImageListName(u"NoSuchList"), EImageListACe);
  EXPECT_EQ(button->Glyph()->Width(), 40);
  EXPECT_EQ(button->NumGlyphs(), 2);
}
}  // namespace
