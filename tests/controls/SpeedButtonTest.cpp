/*
 * Checks a speed button from its glyph strip to its painted face: cutting the strip into state
 * images, sharing them in cached lists, layout, groups, mouse handling, painting per style regime,
 * and links to actions and image lists. Strips of plain colours let a single pixel tell which cell
 * was used. Painting is read back as text, from a canvas recorder or the fixture's drawing log,
 * after an invalidate and a pump. The form owns the buttons, so freeing it must also empty the
 * glyph cache.
 */
#include "LookFixture.h"
#include "controls/uVCLSpeedButton.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/win/Messages.h"

namespace {
// Opens the mouse handling for the tests and counts clicks.
class TTestSpeedButton : public TVCLSpeedButton {
 public:
  using TVCLSpeedButton::TVCLSpeedButton;
  using TVCLCustomSpeedButton::MouseDown;
  using TVCLCustomSpeedButton::MouseMove;
  using TVCLCustomSpeedButton::MouseUp;
  void Click() override {
    ++Clicks;
    TVCLSpeedButton::Click();
  }
  int Clicks = 0;
};

// The position of a colour is the number of its cell, so a test finds the expected pixel by index.
// A glyph has at most four images, so within one strip no colour repeats.
constexpr TColor kCellColors[] = {clRed, clLime, clBlue, clYellow};

// A strip of `cells` squares of `size`, each a colour of its own, fuchsia standing for clear.
TOwned<TBitmap> Strip(Integer cells, Integer size = 16) {
  TOwned<TBitmap> b{New<TBitmap>()};
  b->SetSize(cells * size, size);
  for (Integer i = 0; i < cells; ++i) {
    b->Canvas()->Brush()->SetColor(kCellColors[i % 4]);
    b->Canvas()->FillRect(Bounds(i * size, 0, size, size));
  }
  // Fixed mode keeps to the colour set next. No cell contains fuchsia, so no part of a cell turns
  // clear.
  b->SetTransparentMode(tmFixed);
  b->SetTransparentColor(clFuchsia);
  return b;
}

TOwned<TBitmap> Blank(Integer width, Integer height) {
  TOwned<TBitmap> b{New<TBitmap>()};
  b->SetSize(width, height);
  return b;
}

class SpeedButtonTest : public LookFixture {
 public:
  void SetUp() override {
    LookFixture::SetUp();
    form = New<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
  }
  void TearDown() override {
    // Goes before the check, since the buttons hold the glyph objects that keep the cache alive.
    FreeObj(form);
    EXPECT_EQ(GlyphCache(), nullptr) << "the last glyph object frees the cache";
    LookFixture::TearDown();
  }
  // Group 0 means no group. The form frees the button, so tests call FreeObj only to see what an
  // early release does.
  TTestSpeedButton* NewButton(Integer group = 0) {
    auto* b = New<TTestSpeedButton>(form);
    b->SetParent(form);
    b->SetGroupIndex(group);
    return b;
  }
  TForm* form = nullptr;
};

TEST_F(SpeedButtonTest, GlyphCountFollowsTheStripShape) {
  struct Case {
    Integer width, height;
    TNumGlyphs before, after;
  };
  // A width that is a whole multiple of the height sets the count: 64 / 16 = 4. Five cells are
  // more than a button can use, so 80 by 16 gives 1. A width that doesn't divide, 20 by 15, or an
  // empty bitmap leaves the count as it was.
  for (const Case& k : std::vector<Case>{{64, 16, 1, 4},
                                         {32, 16, 1, 2},
                                         {16, 16, 3, 1},
                                         {80, 16, 2, 1},
                                         {20, 15, 2, 2},
                                         {0, 0, 3, 3}}) {
    SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
    TTestSpeedButton* b = NewButton();
    b->SetNumGlyphs(k.before);
    TOwned<TBitmap> g = Blank(k.width, k.height);
    b->SetGlyph(g.get());
    EXPECT_EQ(b->NumGlyphs(), k.after);
  }
  TTestSpeedButton* b = NewButton();
  // A count above the range is cut to 4.
  b->SetNumGlyphs(9);
  EXPECT_EQ(b->NumGlyphs(), 4);
}

TEST_F(SpeedButtonTest, EachStateTakesItsImageFromTheStrip) {
  // The cell each state shows, for strips of one to four images.
  const int expected[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 2, 0}, {0, 1, 2, 3}};
  for (Integer cells = 1; cells <= 4; ++cells) {
    TTestSpeedButton* b = NewButton();
    TOwned<TBitmap> strip = Strip(cells);
    b->SetGlyph(strip.get());
    ASSERT_EQ(b->NumGlyphs(), cells);
    TVCLButtonGlyph* g = b->ButtonGlyph();
    for (TButtonState s : {bsUp, bsDisabled, bsDown, bsExclusive}) {
      SCOPED_TRACE(testing::Message() << cells << " cells, state " << s);
      const Integer slot = g->CreateButtonGlyph(s);
      ASSERT_GE(slot, 0);
      // A second request returns the slot already built instead of adding another image to the
      // shared list.
      EXPECT_EQ(g->CreateButtonGlyph(s), slot) << "built once";
      TOwned<TBitmap> out = Blank(16, 16);
      g->GlyphList()->GetBitmap(slot, out.get());
      EXPECT_EQ(out->Canvas()->Pixel(8, 8), kCellColors[expected[cells - 1][s]]);
    }
  }
  TOwned<TBitmap> none = Blank(0, 0);
  TTestSpeedButton* empty = NewButton();
  empty->SetGlyph(none.get());
  // An empty glyph has no image for any list, which -1 reports.
  EXPECT_EQ(empty->ButtonGlyph()->CreateButtonGlyph(bsUp), -1);
}

TEST_F(SpeedButtonTest, ButtonsShareOneGlyphListPerSizeAndReuseSlots) {
  // Lists are shared by cell size, not by picture: the two buttons with the same bitmap still get
  // a slot each.
  TOwned<TBitmap> big = Strip(1, 16), small = Strip(1, 8);
  TTestSpeedButton *a = NewButton(), *b = NewButton(), *c = NewButton();
  a->SetGlyph(big.get());
  b->SetGlyph(big.get());
  c->SetGlyph(small.get());
  const Integer slotA = a->ButtonGlyph()->CreateButtonGlyph(bsUp);
  const Integer slotB = b->ButtonGlyph()->CreateButtonGlyph(bsUp);
  // Images are built on demand, so this call is what brings the list for 8 pixel cells into the
  // cache.
  c->ButtonGlyph()->CreateButtonGlyph(bsUp);
  TVCLGlyphList* shared = a->ButtonGlyph()->GlyphList();
  EXPECT_EQ(b->ButtonGlyph()->GlyphList(), shared);
  EXPECT_NE(c->ButtonGlyph()->GlyphList(), shared);
  EXPECT_EQ(GlyphCache()->Count(), 2);
  EXPECT_NE(slotA, slotB);
  // A freed slot is handed out again; the list keeps its size.
  FreeObj(a);
  // The slot of the second button is the one still in use.
  EXPECT_EQ(shared->UsedCount(), 1);
  TTestSpeedButton* d = NewButton();
  d->SetGlyph(big.get());
  EXPECT_EQ(d->ButtonGlyph()->CreateButtonGlyph(bsUp), slotA);
  EXPECT_EQ(shared->Count(), 2);
  // A list nobody uses leaves the cache.
  FreeObj(c);
  // The list for 16 pixel cells stays, as two buttons still use it.
  EXPECT_EQ(GlyphCache()->Count(), 1);
}

TEST_F(SpeedButtonTest, LayoutPlacesGlyphAndText) {
  TOwned<TBitmap> canvasHost = Blank(1, 1);
  TCanvas* canvas = canvasHost->Canvas();
  canvas->Font()->SetHeight(-11);
  TRect measured = Rect(0, 0, 100, 0);
  String text = u"abcd";
  // With tfCalcRect nothing is drawn; the text's size is written into the rectangle. Expected
  // positions are built from it, so they hold for whatever font is found.
  canvas->TextRect(measured, text, TextFormat({tfCalcRect}));
  const Integer tw = measured.Width(), th = measured.Height();
  ASSERT_GT(tw, 0);

  struct Case {
    const char* name;
    TButtonLayout layout;
    Integer margin, spacing;
    const Char* caption;
    UINT flags;
    TRect client;
    TPoint offset;
    TPoint glyph, text;  // expected top-left corners
  };
  const TRect c100 = Rect(0, 0, 100, 30), tall = Rect(0, 0, 100, 60);
  // Centring rounds half pixels up: for the 16 pixel glyph in 30 pixels, (30 - 16 + 1) / 2 = 7.
  const Integer gy = (30 - 16 + 1) / 2, ty = (30 - th + 1) / 2;
  // With margin and spacing both -1 the free width is split in three; with a fixed spacing of 4 it
  // is split in two. For a text 24 wide, thirds = 60 / 3 = 20, with the text at 56, and half = 57
  // / 2 = 28, with the text at 48.
  const Integer thirds = (100 - 16 - tw) / 3, half = (100 - 16 - tw - 4 + 1) / 2;
  // On the right the glyph starts at 100 - 2 - 16 = 82, and DT_RIGHT swaps the two sides. With a
  // spacing of -1 and a fixed margin the text is centred in what is left beside the glyph. Without
  // a caption the spacing is dropped, so the glyph is centred alone at (100 - 16 + 1) / 2 = 42.
  // The last case adds the client's corner and the offset: x = 2 + 3 + 1 = 6.
  std::vector<Case> cases{
      {"left, thirds", blGlyphLeft, -1, -1, u"abcd", 0, c100, {}, {thirds, gy}, {thirds + 16 + thirds, ty}},
      {"left, centred", blGlyphLeft, -1, 4, u"abcd", 0, c100, {}, {half, gy}, {half + 20, ty}},
      {"left, spacing shares", blGlyphLeft, 2, -1, u"abcd", 0, c100, {}, {2, gy},
       {2 + 16 + (100 - 2 - 16 - tw) / 2, ty}},
      {"right", blGlyphRight, 2, 4, u"abcd", 0, c100, {}, {82, gy}, {82 - 4 - tw, ty}},
      {"left with DT_RIGHT", blGlyphLeft, 2, 4, u"abcd", DT_RIGHT, c100, {}, {82, gy}, {82 - 4 - tw, ty}},
      {"right with DT_RIGHT", blGlyphRight, 2, 4, u"abcd", DT_RIGHT, c100, {}, {2, gy}, {22, ty}},
      {"top", blGlyphTop, 2, 4, u"abcd", 0, tall, {}, {42, 2}, {(100 - tw + 1) / 2, 22}},
      {"bottom", blGlyphBottom, 2, 4, u"abcd", 0, tall, {}, {42, 42}, {(100 - tw + 1) / 2, 42 - 4 - th}},
      {"no caption: no spacing, centred", blGlyphLeft, -1, 4, u"", 0, c100, {}, {42, gy}, {58, 15}},
      {"moved by client and offset", blGlyphLeft, 2, 4, u"abcd", 0, Rect(3, 2, 103, 32), {1, 1}, {6, gy + 3},
       {26, ty + 3}},
  };
  TTestSpeedButton* b = NewButton();
  TOwned<TBitmap> glyph = Strip(1);
  b->SetGlyph(glyph.get());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TVCLButtonLayoutResult r =
        b->ButtonGlyph()->CalcButtonLayout(canvas, k.client, k.offset, k.caption, k.layout, k.margin, k.spacing, k.flags);
    EXPECT_EQ(r.GlyphPos, k.glyph);
    EXPECT_EQ((TPoint{r.TextBounds.Left, r.TextBounds.Top}), k.text);
  }
}

TEST_F(SpeedButtonTest, GroupsKeepOneButtonDown) {
  TTestSpeedButton* alone = NewButton(0);
  // A button outside a group can't stay down.
  alone->SetDown(true);
  EXPECT_FALSE(alone->Down());

  TTestSpeedButton *a = NewButton(1), *b = NewButton(1), *other = NewButton(2);
  TOwned<TAction> action{New<TAction>()};
  action->SetGroupIndex(1);
  a->SetAction(action.get());
  a->SetDown(true);
  // Checked by hand, so that the release further down can be seen to uncheck the action too.
  action->SetChecked(true);
  other->SetDown(true);
  EXPECT_EQ(a->State(), bsExclusive);
  // Down stays down without AllowAllUp.
  a->SetDown(false);
  EXPECT_TRUE(a->Down());
  // Pressing one button lifts the other in its group even without AllowAllUp, since the group
  // still has one down.
  b->SetDown(true);
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->State(), bsUp);
  EXPECT_FALSE(action->Checked());
  EXPECT_TRUE(other->Down()) << "another group";
  // AllowAllUp spreads through the group and lets the down button go.
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  b->SetDown(false);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->State(), bsUp);
  // The action is freed at the end of the test but the button only in TearDown, so the link is cut
  // first.
  a->SetAction(nullptr);
}

TEST_F(SpeedButtonTest, MouseStateMachine) {
  TTestSpeedButton* b = NewButton();
  b->SetBounds(0, 0, 23, 22);
  // Coordinates count from the button's own corner. It is 23 by 22, so (22, 21) is the last pixel
  // inside.
  b->MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(b->State(), bsDown);
  // Leaving with the button held only lifts the face; the press goes on, and coming back pushes it
  // down again.
  b->MouseMove(ssLeft, 40, 5);
  EXPECT_EQ(b->State(), bsUp);
  b->MouseMove(ssLeft, 22, 21);
  EXPECT_EQ(b->State(), bsDown);
  b->MouseUp(mbLeft, ssLeft, 22, 21);
  EXPECT_EQ(b->State(), bsUp);
  EXPECT_EQ(b->Clicks, 1);
  // The row just below the button is outside.
  b->MouseDown(mbLeft, ssLeft, 5, 5);
  // The press ends here without a click, because the release is outside.
  b->MouseUp(mbLeft, ssLeft, 5, 22);
  EXPECT_EQ(b->Clicks, 1);
  // Without a press nothing happens; a disabled button does not press.
  b->MouseUp(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(b->Clicks, 1);
  b->SetEnabled(false);
  b->MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_NE(b->State(), bsDown);
  b->SetEnabled(true);

  // In a group a click toggles Down with AllowAllUp, and only sets it without.
  TTestSpeedButton* g = NewButton(3);
  g->SetBounds(30, 0, 23, 22);
  g->MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(g->State(), bsDown);
  // The first release sets Down. The second finds it set and, without AllowAllUp, leaves it so.
  // Each round ends with a new press, which the release after the loop completes.
  for (int round = 0; round < 2; ++round) {
    g->MouseUp(mbLeft, ssLeft, 5, 5);
    EXPECT_TRUE(g->Down());
    EXPECT_EQ(g->State(), bsExclusive);
    g->MouseDown(mbLeft, ssLeft, 5, 5);
  }
  g->MouseUp(mbLeft, ssLeft, 5, 5);
  g->SetAllowAllUp(true);
  g->MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_EQ(g->State(), bsExclusive) << "a down button keeps its look while pressed";
  g->MouseUp(mbLeft, ssLeft, 5, 5);
  EXPECT_FALSE(g->Down());
  // Two clicks from the loop, one after it and the one that lets the button up: a click counts
  // even when Down doesn't change.
  EXPECT_EQ(g->Clicks, 4);
}

TEST_F(SpeedButtonTest, MarginFloorAndThePaintedCaption) {
  TTestSpeedButton* b = NewButton();
  // Anything below -1 becomes -1, the value that asks for centring.
  b->SetMargin(-5);
  EXPECT_EQ(b->Margin(), -1);
  b->SetMargin(3);
  EXPECT_EQ(b->Margin(), 3);

  b->SetBounds(0, 0, 60, 22);
  b->SetCaption(u"Go");
  SetRegime(srOff);
  form->Show();
  TCanvasRecorder rec;
  b->Canvas()->SetRecorder(&rec);
  auto paint = [&] {
    rec.Clear();
    // Invalidating only asks for a repaint; the pump is what carries it out and fills the
    // recorder.
    b->Invalidate();
    driver->PumpUntilIdle();
    std::vector<String> texts;
    // The drawn texts, not the measured ones.
    for (const String& s : rec.Log) {
      if (s.rfind(u"TextRect(", 0) != 0) continue;
      const String call = s.substr(0, s.find(u')') + 1);
      // The flags stand in hexadecimal after the last "$" of the call, and the conversion stops at
      // the closing bracket.
      const unsigned long format = std::stoul(U8(call.substr(call.rfind(u'$') + 1)), nullptr, 16);
      if (!(format & TextFormat({tfCalcRect}))) texts.push_back(call);
    }
    return texts;
  };
  const std::vector<String> up = paint();
  ASSERT_EQ(up.size(), 1u);
  // Disabled: embossed, the highlight one pixel right and down first.
  b->SetEnabled(false);
  const std::vector<String> disabled = paint();
  ASSERT_EQ(disabled.size(), 2u);
  EXPECT_NE(disabled[0], disabled[1]);
  // The second, upper text sits exactly where the enabled caption was.
  EXPECT_EQ(disabled[1], up[0]);
  // Held down in a group: the face and its contents move by one pixel.
  b->SetEnabled(true);
  b->SetGroupIndex(1);
  b->SetDown(true);
  const std::vector<String> down = paint();
  ASSERT_EQ(down.size(), 1u);
  // A pushed caption lands on the place of the disabled highlight, which is one pixel right and
  // down.
  EXPECT_EQ(down[0], disabled[0]);
  // The recorder is a local, while the button's canvas lives on until TearDown.
  b->Canvas()->SetRecorder(nullptr);
}

TEST_F(SpeedButtonTest, StyledFacesPerRegime) {
  TTestSpeedButton* b = NewButton();
  b->SetBounds(0, 0, 60, 22);
  b->SetCaption(u"Go");
  form->Show();
  auto paint = [&] {
    // Throws away what earlier steps drew, so the result holds this repaint alone.
    TakeDrawn();
    b->Invalidate();
    driver->PumpUntilIdle();
    String all;
    for (const String& s : TakeDrawn()) all += s + u"\n";
    return U8(all);
  };
  // The system style: the push button over the whole face, the caption through the style.
  SetRegime(srSystem);
  std::string drawn = paint();
  EXPECT_NE(drawn.find("Element 1.1 0,0,60,22"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("Text Go"), std::string::npos) << drawn;
  b->SetGroupIndex(1);
  b->SetDown(true);
  drawn = paint();
  // The last number of the element goes from 1 to 3 when the button is held down.
  EXPECT_NE(drawn.find("Element 1.3 0,0,60,22"), std::string::npos) << drawn;
  // Flat and neither pressed nor hot: no face at all.
  b->SetAllowAllUp(true);
  b->SetDown(false);
  b->SetFlat(true);
  drawn = paint();
  EXPECT_EQ(drawn.find("Element"), std::string::npos) << drawn;
  // A custom style: the tool button inside the transparent border; a link draws no face.
  b->SetFlat(false);
  SetRegime(srCustom);
  drawn = paint();
  // The border takes one pixel on each side of the 60 by 22 face; without it, below, the element
  // fills the whole face.
  EXPECT_NE(drawn.find("Element 1.1 1,1,59,21"), std::string::npos) << drawn;
  b->SetDrawTransparentBorder(false);
  drawn = paint();
  EXPECT_NE(drawn.find("Element 1.1 0,0,60,22"), std::string::npos) << drawn;
  b->SetDrawAsLink(true);
  EXPECT_EQ(b->Cursor(), crHandPoint);
  drawn = paint();
  EXPECT_EQ(drawn.find("Element"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("Text Go"), std::string::npos) << drawn;
}
TEST_F(SpeedButtonTest, LinkedActionDrivesDownGroupAndGlyph) {
  TOwned<TImageList> images{New<TImageList>()};
  TOwned<TBitmap> cells = Strip(2);
  // The 32 by 16 strip becomes two images of 16 by 16, red at index 0 and lime at 1.
  images->AddMasked(cells.get(), clFuchsia);
  TOwned<TActionList> list{New<TActionList>()};
  list->SetImages(images.get());
  TOwned<TAction> action{New<TAction>()};
  action->SetActionList(list.get());
  action->SetGroupIndex(4);
  action->SetImageIndex(1);

  TTestSpeedButton* b = NewButton();
  // Without this, unchecking the action later could not let the button up, because the link puts
  // it in a group.
  b->SetAllowAllUp(true);
  // Linking copies the group index and the image at once, before any further change to the action.
  b->SetAction(action.get());
  EXPECT_EQ(b->GroupIndex(), 4);
  ASSERT_EQ(b->Glyph()->Width(), 16);
  EXPECT_EQ(b->Glyph()->Canvas()->Pixel(8, 8), kCellColors[1]);
  action->SetChecked(true);
  EXPECT_TRUE(b->Down());
  action->SetChecked(false);
  EXPECT_FALSE(b->Down());
  action->SetGroupIndex(6);
  EXPECT_EQ(b->GroupIndex(), 6);
  // The image follows the action; an index outside the list clears the glyph.
  action->SetImageIndex(0);
  EXPECT_EQ(b->Glyph()->Canvas()->Pixel(8, 8), kCellColors[0]);
  action->SetImageIndex(7);
  EXPECT_EQ(b->Glyph()->Width(), 0);
  // Cut before the action, its list and the images go at the end of the test, ahead of the button.
  b->SetAction(nullptr);
}
TEST_F(SpeedButtonTest, ImageNamesFollowTheirIndexesAndTheList) {
  TOwned<TImageList> images{New<TImageList>()};
  TOwned<TBitmap> cells = Strip(3);
  images->AddMasked(cells.get(), clFuchsia);
  // Names the images "a", "b" and "c" in order.
  for (Integer i = 0; i < 3; ++i) images->SetNames(i, String(1, static_cast<Char>(u'a' + i)));
  TTestSpeedButton* b = NewButton();
  b->SetImages(images.get());
  b->SetImageIndex(1);
  EXPECT_EQ(b->ImageName(), u"b");
  b->SetHotImageName(u"c");
  EXPECT_EQ(b->HotImageIndex(), 2);
  // A name the list doesn't have gives index -1.
  b->SetPressedImageName(u"nope");
  EXPECT_EQ(b->PressedImageIndex(), -1);
  // A new first image: the names keep their images.
  TOwned<TBitmap> one = Strip(1);
  images->Insert(0, one.get(), nullptr);
  images->SetNames(0, u"z");
  // Inserting at 0 moves "b" from 1 to 2 and "c" from 2 to 3, and the button's indexes go along.
  EXPECT_EQ(b->ImageIndex(), 2);
  EXPECT_EQ(b->HotImageIndex(), 3);
  // A freed list leaves the button.
  images.reset();
  EXPECT_EQ(b->Images(), nullptr);
}
TEST_F(SpeedButtonTest, HoverTrackingPerLook) {
  TTestSpeedButton* b = NewButton();
  struct Case {
    TStyleRegime regime;
    bool flat, tracked;
  };
  // Without styles the hover matters only for a flat button; under both style regimes it is
  // tracked even when the button is not flat.
  for (const Case& k : {Case{srOff, false, false}, Case{srOff, true, true}, Case{srSystem, false, true},
                        Case{srCustom, false, true}}) {
    SCOPED_TRACE(testing::Message() << k.regime << (k.flat ? " flat" : ""));
    SetRegime(k.regime);
    b->SetFlat(k.flat);
    b->Perform(CM_MOUSEENTER);
    EXPECT_EQ(b->MouseInControl(), k.tracked);
    // Also resets the button, which the next case uses again.
    b->Perform(CM_MOUSELEAVE);
    EXPECT_FALSE(b->MouseInControl());
  }
}
}  // namespace
