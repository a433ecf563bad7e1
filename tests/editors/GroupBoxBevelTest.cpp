/*
 * Checks the caption, frame and colours of the group box and the lines and colours of the bevel.
 * The group box tests ask the style hook for its rectangles and compare pixels of the painted
 * control; the bevel tests record the canvas calls or read the line colour. Colours depend on two
 * separate things, an active custom style and a style manager with named colours, and the tests
 * switch each on only where it is needed.
 */
#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLGroupBox.h"
#include "editors/uPmBevel.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {

class GroupBoxTest : public EditorsFixture {
 public:
  TNCLGroupBox* NewBox(const String& caption) {
    auto* b = New<TNCLGroupBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 200, 100);
    b->SetCaption(caption);
    b->HandleNeeded();
    return b;
  }
  TNCLGroupBoxStyleHook* HookOf(TNCLGroupBox* b) {
    b->Perform(WM_NULL, 0, 0);  // the hook comes with the next message
    // Gives null when the box has no hook of this class, so callers test the pointer before using
    // it.
    return dynamic_cast<TNCLGroupBoxStyleHook*>(StyleHookOf(b));
  }
};

TEST_F(GroupBoxTest, CaptionFollowsTheNameAtDesignTimeAndIsStoredOnlyWhenItSaysMore) {
  auto* b = NewBox(u"");
  b->SetName(u"Run1");
  EXPECT_EQ(b->Caption(), u"");  // not at run time
  TComponentHelper::SetDesigning(b, true);
  b->SetName(u"Box1");
  EXPECT_EQ(b->Caption(), u"Box1");
  b->SetCaption(u"Kept");
  // A caption that was set by hand survives a later change of name.
  b->SetName(u"Box2");
  EXPECT_EQ(b->Caption(), u"Kept");
  struct Case {
    const char16_t* caption;
    bool stored;
  } cases[] = {{u"", false}, {u"box2", false}, {u"BOX2", false}, {u"Payments", true}};
  // The name is Box2 here, so a caption that equals it in any letter case, or is empty, need not
  // be stored.
  for (const Case& c : cases) {
    b->SetCaption(c.caption);
    EXPECT_EQ(b->IsCaptionStored(), c.stored) << StringToUTF8(c.caption);
  }
}

TEST_F(GroupBoxTest, CaptionSitsTenPixelsFromTheLeadingEdge) {
  UseCustomStyle();
  TOwned<TBitmap> bmp{New<TBitmap>()};
  // Only its canvas is used, to measure text; the size does not matter.
  bmp->SetSize(10, 10);
  TCanvas* canvas = bmp->Canvas();
  auto* b = NewBox(u"Payments");
  TNCLGroupBoxStyleHook* hook = HookOf(b);
  ASSERT_NE(hook, nullptr);
  // The rectangles are measured with the canvas's font, so it has to match the box's.
  canvas->Font()->Assign(b->Font());
  const TSize text = canvas->TextExtent(u"Payments");
  const Integer wy = canvas->TextHeight(u"Wy");
  EXPECT_EQ(hook->GetCaptionRect(canvas), Rect(10, 0, 10 + text.cx, text.cy));
  // The frame starts one pixel below half the text height: a text 13 high gives 13 / 2 + 1 = 7.
  EXPECT_EQ(hook->GetBoxRect(canvas), Rect(0, text.cy / 2 + 1, 200, 100));
  b->SetBiDiMode(bdRightToLeft);
  // Mirrored: a text 50 wide runs from 140 to 190 in the 200-pixel box.
  EXPECT_EQ(hook->GetCaptionRect(canvas), Rect(200 - text.cx - 10, 0, 190, text.cy));
  b->SetBiDiMode(bdLeftToRight);
  b->SetCaption(u"");
  // Without a caption the rectangle has no width but keeps the height of a line of text.
  EXPECT_EQ(hook->GetCaptionRect(canvas), Rect(10, 0, 10, wy));
}

TEST_F(GroupBoxTest, TheFrameBreaksAroundTheCaptionOnly) {
  UseCustomStyle();
  auto* b = NewBox(u"Payments");
  TNCLGroupBoxStyleHook* hook = HookOf(b);
  ASSERT_NE(hook, nullptr);
  TOwned<TBitmap> bmp{New<TBitmap>()};
  bmp->SetSize(10, 10);
  // Tells whether the pixel at x has the colour of the one at x = 3 in the same row. That one lies
  // left of the caption, so on the frame's row it shows the line.
  auto frameRow = [&](Integer y, Integer x) {
    b->Invalidate();
    driver->PumpUntilIdle();
    HDC dc = GetDC(b->Handle());
    TColor edge = GetPixel(dc, 3, y), at = GetPixel(dc, x, y);
    ReleaseDC(b->Handle(), dc);
    return edge == at;
  };
  TRect caption = hook->GetCaptionRect(bmp->Canvas()), box = hook->GetBoxRect(bmp->Canvas());
  const Integer behind = (caption.Left + caption.Right) / 2;
  EXPECT_FALSE(frameRow(box.Top, behind));             // the caption cuts the line
  EXPECT_TRUE(frameRow(box.Top, caption.Right + 20));  // past the 5-pixel gap it runs on
  // No caption: an unbroken line, half a "Wy" lower.
  b->SetCaption(u"");
  caption = hook->GetCaptionRect(bmp->Canvas()), box = hook->GetBoxRect(bmp->Canvas());
  EXPECT_TRUE(frameRow(box.Top + caption.Height() / 2, behind));
}

TEST_F(GroupBoxTest, CaptionTakesTheNamedColourByEnabledState) {
  UseCustomStyle();
  TStyleManagerScope manager;
  manager->Colors[u"acl_stylefontcolor"] = 0x0000C0;
  // Despite its name, this is the colour expected for the caption of a disabled box.
  manager->Colors[u"acl_glyphfaceenabled"] = 0x00C000;
  auto* b = NewBox(u"Payments");
  ASSERT_NE(HookOf(b), nullptr);
  EXPECT_GT(PaintedPixels(b, 0x0000C0), 0);
  // Each state is also checked for the absence of the other's colour.
  EXPECT_EQ(PaintedPixels(b, 0x00C000), 0);
  b->SetEnabled(false);
  EXPECT_EQ(PaintedPixels(b, 0x0000C0), 0);
  EXPECT_GT(PaintedPixels(b, 0x00C000), 0);
}

TEST_F(GroupBoxTest, WithoutAStyleManagerTheCaptionKeepsTheSystemTextColour) {
  UseCustomStyle();
  auto* b = NewBox(u"Payments");
  ASSERT_NE(HookOf(b), nullptr);
  EXPECT_GT(PaintedPixels(b, ColorToRGB(clWindowText)), 0);
}

class BevelTest : public EditorsFixture {
 public:
  TPmBevel* NewBevel(TBevelShape shape, TBevelStyle style, TPmBevelVisualStyle visual = bvsDefault) {
    auto* b = New<TPmBevel>(form);
    b->SetParent(form);
    // Small enough for the expected calls to be written out by hand.
    b->SetBounds(10, 150, 6, 4);
    b->SetShape(shape);
    b->SetStyle(style);
    b->SetVisualStyle(visual);
    return b;
  }
  // The drawing calls of one paint, without the pen and brush state.
  String Drawn(TPmBevel* b) {
    TCanvasRecorder rec;
    b->Canvas()->SetRecorder(&rec);
    b->Invalidate();
    driver->PumpUntilIdle();
    // The recorder is a local, so it must be detached before the function returns.
    b->Canvas()->SetRecorder(nullptr);
    String all;
    // Cuts each entry at " pen=", and an entry without that part is kept whole.
    for (const String& line : rec.Log) all += line.substr(0, line.find(u" pen=")) + u";";
    return all;
  }
};

TEST_F(BevelTest, EachShapeDrawsItsLinesInOneColour) {
  struct Case {
    TBevelShape shape;
    const char16_t* calls;
  } cases[] = {
      {bsBox, u"Polyline([0,3 0,0 5,0 5,3 0,3]);"},
      {bsFrame, u"Polyline([1,3 1,1 5,1 5,3 1,3]);Polyline([0,2 0,0 4,0 4,2 0,2]);"},
      {bsTopLine, u"MoveTo(0,0);LineTo(6,0);MoveTo(0,1);LineTo(6,1);"},
      {bsBottomLine, u"MoveTo(0,2);LineTo(6,2);MoveTo(0,3);LineTo(6,3);"},
      {bsLeftLine, u"MoveTo(0,0);LineTo(0,4);MoveTo(1,0);LineTo(1,4);"},
      {bsRightLine, u"MoveTo(4,0);LineTo(4,4);MoveTo(5,0);LineTo(5,4);"},
      {bsSpacer, u""},
  };
  // In a 6 x 4 bevel the outline's corners are its last pixels, 5 and 3, while the single lines
  // run to 6 or 4 because LineTo leaves out its end point.
  for (const Case& c : cases) {
    TPmBevel* b = NewBevel(c.shape, bsRaised);
    EXPECT_EQ(Drawn(b), c.calls) << c.shape;
    FreeAndNil(b);
  }
}

TEST_F(BevelTest, TheColourFollowsTheRegimeAndTheVisualStyle) {
  TPmBevel* b = NewBevel(bsBox, bsRaised);
  // No style: the raised bevel is all shadow, the lowered one all highlight.
  EXPECT_EQ(b->LineColor(), clBtnShadow);
  b->SetStyle(bsLowered);
  EXPECT_EQ(b->LineColor(), clBtnHighlight);
  // Asked of the named colours, but without a manager the system's stay.
  b->SetVisualStyle(bvsVisibleInAllStyles);
  EXPECT_EQ(b->LineColor(), clBtnHighlight);
  {
    // The named colours last only to the end of this block. The pixel count in it is the outline:
    // two rows of 6 and two columns of 2 between them, 16 in all.
    TStyleManagerScope manager;
    manager->Colors[u"acl_bevelposcolorlowered"] = 0x010203;
    manager->Colors[u"acl_bevelposcolorraised"] = 0x040506;
    EXPECT_EQ(b->LineColor(), 0x010203);
    b->SetStyle(bsRaised);
    EXPECT_EQ(b->LineColor(), 0x040506);
    // Set at run time, it shows at the next paint: the whole 6 x 4 outline in that colour.
    EXPECT_EQ(PaintedPixels(form, 0x040506), 16);
  }
  UseCustomStyle();
  TCustomStyleServices* s = TStyleManager::ActiveStyle();
  b->SetVisualStyle(bvsDefault);
  EXPECT_EQ(b->LineColor(), s->GetSystemColor(clBtnShadow));
  b->SetStyle(bsLowered);
  // Under a custom style the lowered bevel takes the style's button colour, not its highlight.
  EXPECT_EQ(b->LineColor(), s->GetStyleColor(scButtonNormal));
}
}  // namespace
