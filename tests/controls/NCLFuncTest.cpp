// The shared small services of the control library: rectangles and popup placement, styled
// text and the tab-sheet colour, colour arithmetic, doubled and rotated text, delayed events.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "StyleManagerFake.h"
#include "controls/iNCLFunc.h"
#include "controls/uHelperTCanvas.h"
#include "controls/uVclPageControl.h"
#include "sys/system/StringStream.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/gfx/DrawText.h"

namespace {

String Msg(const Exception& e) { return e.Message(); }

// Gives back the message of the EAssertionFailed that f raises. Other exceptions pass through to
// the test, and a call that raises nothing yields a text that no expected prefix matches. Callers
// compare 28 characters, which is the length of "Assertion failure (iNCLFunc,", so what follows
// the unit name may change freely.
template <class F>
String AssertionText(F&& f) {
  try {
    f();
  } catch (const EAssertionFailed& e) {
    return Msg(e);
  }
  return u"<no assertion>";
}

// --- NCLRect ---

TEST(NCLRect, EdgesTouchingRectanglesAndValidity) {
  const TRect r = Rect(10, 10, 20, 20);
  struct {
    TPoint p;
    bool inside;
  } points[] = {{{15, 15}, true}, {{10, 15}, false}, {{19, 19}, true}, {{20, 15}, false}, {{15, 20}, false}};
  // The left edge lies outside as well: x = 10 fails and x = 19 passes, so this is narrower than
  // the usual half-open test, which would take in x = 10.
  for (auto& c : points) EXPECT_EQ(NCLRect::Point(r, c.p), c.inside) << c.p.X << "," << c.p.Y;

  // The first argument is the inner rectangle and the second the outer one. Shared edges still
  // count as included, so a rectangle includes itself, while a left edge of 9 against 10 is enough
  // to fail.
  EXPECT_TRUE(NCLRect::Include(r, r));
  EXPECT_TRUE(NCLRect::Include(Rect(10, 12, 20, 18), r));
  EXPECT_FALSE(NCLRect::Include(Rect(9, 12, 20, 18), r));

  struct {
    TRect a, b, meet;
    bool meets;
  } pairs[] = {
      {r, Rect(20, 12, 30, 18), Rect(20, 12, 20, 18), true},   // touching along an edge
      {r, Rect(12, 20, 18, 30), Rect(12, 20, 18, 20), true},
      {r, Rect(21, 10, 30, 20), TRect{}, false},               // apart
      {r, Rect(15, 5, 25, 15), Rect(15, 10, 20, 15), true},
      {Rect(-5, -5, 0, 0), Rect(0, 0, 5, 5), TRect{}, false},  // a corner at the origin is the null rectangle
  };
  for (auto& c : pairs) {
    // The meeting area runs from the larger left and top to the smaller right and bottom: 10..20
    // with 15..25 gives 15..20, and 10..20 with 5..15 gives 10..15. Touching edges leave an area
    // of zero width or height that still counts as meeting, whereas separate rectangles give the
    // null rectangle.
    EXPECT_EQ(NCLRect::Intersection(c.a, c.b), c.meet);
    EXPECT_EQ(NCLRect::IsIntersection(c.a, c.b), c.meets);
  }

  // Zero size is valid; a right edge left of the left edge (4 < 5) is not.
  EXPECT_TRUE(NCLRect::IsValid(Rect(5, 5, 5, 5)));
  EXPECT_FALSE(NCLRect::IsValid(Rect(5, 5, 4, 9)));
  // An empty list is valid, and one bad member spoils the whole list: the second rectangle has its
  // bottom at 2, above its top at 3.
  EXPECT_TRUE(NCLRect::sAreValid({}));
  EXPECT_FALSE(NCLRect::sAreValid({r, Rect(0, 3, 1, 2)}));
  // IsNullSize looks at the size and IsNull at the coordinates, so an empty rectangle at (7, 7)
  // passes the first and fails the second.
  EXPECT_TRUE(NCLRect::IsNullSize(Rect(7, 7, 7, 7)));
  EXPECT_FALSE(NCLRect::IsNull(Rect(7, 7, 7, 7)));
  // Half the size, 7 div 2 = 3, added to the left edge -7 gives -4. The truncated mean of the two
  // edges would give -3, so the two formulas can't be swapped for negative coordinates.
  EXPECT_EQ(NCLRect::CentralPoint(Rect(-7, -7, 0, 0)), (TPoint{-4, -4}));  // -7 div 2 = -3
  EXPECT_EQ(NCLRect::Grow(r, 2), Rect(8, 8, 22, 22));
  EXPECT_EQ(NCLRect::MoveTo(r, -1, 3), Rect(-1, 3, 9, 13));
  // The result is the way from the first point to the second, 4 - 1 = 3 and 8 - 2 = 6, not their
  // sum. Exchanging the arguments turns the sign.
  EXPECT_EQ(NCLRect::Shift({1, 2}, {4, 8}), (TPoint{3, 6}));
}

class HappyPosition : public ControlsFixture {
 protected:
  // Replaces the fixture's screens for the test's own.
  void UseMonitors(std::vector<TMonitorInfo> monitors) {
    // The previous backend is kept here until TearDown. Call this at most once in a test: a second
    // call would overwrite fSaved with the test's own backend and destroy the fixture's.
    fSaved = SetGuiBackend(std::make_unique<TScreenBackend>(std::move(monitors), 96));
  }
  void TearDown() override {
    // The fixture's backend goes back before the base class tears down, so that the base works
    // with the screens it set up. An empty fSaved means that the test kept those screens.
    if (fSaved) SetGuiBackend(std::move(fSaved));
    ControlsFixture::TearDown();
  }

 private:
  std::unique_ptr<IGuiBackend> fSaved;
};

TEST_F(HappyPosition, CandidatesInOrderOnThePrimaryWorkArea) {
  // No active form: the primary monitor's work area (0, 0, 1920, 1040); the second monitor
  // lies on its right.
  struct {
    const char* what;
    TRect control;
    Integer w, h;
    TPoint expected;
  } cases[] = {
      {"below", Rect(100, 100, 200, 120), 150, 80, {100, 120}},
      {"bottom-left: right, top-aligned", Rect(0, 980, 100, 1000), 200, 50, {100, 980}},
      {"right edge of the second monitor: below, right-aligned", Rect(3100, 500, 3200, 520), 150, 80, {3050, 520}},
      {"bottom-right corner: left, top-aligned", Rect(1850, 1000, 1920, 1020), 150, 30, {1700, 1000}},
      {"bottom: above, left-aligned", Rect(100, 1000, 1900, 1020), 150, 80, {100, 920}},
      {"taller than the work area: to the right at mid", Rect(100, -50, 200, 1100), 150, 80, {200, 480}},
      {"oversize: centre", Rect(100, 100, 200, 120), 4000, 100, {-1040, 470}},
      {"null rectangle: centre", TRect{}, 200, 100, {860, 470}},
  };
  // In each row the earlier places fail before the expected one fits. For "bottom-left", a popup
  // 50 high below y = 1000 would end at 1050, past 1040, and right-aligned it would start at 100 -
  // 200 = -100; to the right it takes 100..300 by 980..1030. Centring does no clamping: (1920 -
  // 4000) / 2 = -1040, so an oversize popup sticks out on both sides.
  for (auto& c : cases)
    EXPECT_EQ(NCLRect::GetHappyPosition(c.control, c.w, c.h, false), c.expected) << c.what;
}

TEST_F(HappyPosition, MidPlacesStayOnTheActiveFormsMonitor) {
  TForm* form = new TForm(nullptr);
  form->SetBounds(2000, 100, 300, 200);
  form->Show();
  // The expectations below hold only while this form is the active one, as it is what moves the
  // search from the primary monitor to the second, so the test ends here if it isn't.
  ASSERT_EQ(Screen()->ActiveForm(), form);
  EXPECT_EQ(NCLRect::GetScreenBounds(), Rect(1920, 0, 3200, 1000));
  // Too wide beside the control on either monitor: below at mid of the second work area.
  EXPECT_EQ(NCLRect::GetHappyPosition(Rect(2500, 200, 2600, 220), 1200, 100, false), (TPoint{1960, 220}));
  // Null rectangle: the centre of the active form's work area.
  EXPECT_EQ(NCLRect::GetHappyPosition(TRect{}, 280, 100, false), (TPoint{2420, 450}));
  FreeObj(form);
}

TEST_F(HappyPosition, ShiftedByTheWorkAreasOffsetExceptTheCentre) {
  // A task bar at the top of the only monitor.
  UseMonitors({{Rect(0, 0, 1920, 1080), Rect(0, 40, 1920, 1080), true}});
  EXPECT_EQ(NCLRect::GetPrimaryMonitorZeroPoint(), (TPoint{0, 40}));
  // With true as last argument the work area's origin is taken off the place found: 120 - 40 = 80.
  // With false the screen coordinate stays.
  EXPECT_EQ(NCLRect::GetHappyPosition(Rect(100, 100, 200, 120), 150, 80, true), (TPoint{100, 80}));
  EXPECT_EQ(NCLRect::GetHappyPosition(Rect(100, 100, 200, 120), 150, 80, false), (TPoint{100, 120}));
  // The centre keeps its offset even with true: 40 + (1040 - 100) / 2 = 510.
  EXPECT_EQ(NCLRect::GetHappyPosition(TRect{}, 200, 100, true), (TPoint{860, 510}));
  EXPECT_TRUE(NCLRect::IsRectInAnyMonitor(Rect(0, 40, 1920, 1080)));
  // The work area decides, not the whole monitor: y = 39 is still on the screen but under the task
  // bar.
  EXPECT_FALSE(NCLRect::IsRectInAnyMonitor(Rect(0, 39, 10, 50)));
}

TEST_F(HappyPosition, AbsoluteBoundsThroughTheParent) {
  TForm* form = new TForm(nullptr);
  form->SetBounds(300, 200, 400, 300);
  TPanel* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(10, 20, 50, 30);
  form->Show();
  // The form's client origin is asked for rather than calculated, so the test doesn't depend on
  // the size of the border and the caption.
  const TPoint origin = form->ClientToScreen({0, 0});
  EXPECT_EQ(NCLRect::AbsoluteBoundsRect(panel), Rect(origin.X + 10, origin.Y + 20, origin.X + 60, origin.Y + 50));
  FreeObj(form);
}

// --- CFxColor ---

TEST(CFxColor, ChannelsInRedBlueGreenOrder) {
  Integer r, b, g;
  // The out parameters come as red, blue, green. All three are Integers, so a call written in the
  // usual red, green, blue order compiles and silently swaps two channels. In a TColor red is the
  // lowest byte, hence 0x11 for red and 0x33 for blue.
  CFxColor::DecodeColor(0x00332211, r, b, g);
  EXPECT_EQ((std::vector<Integer>{r, b, g}), (std::vector<Integer>{0x11, 0x33, 0x22}));
  EXPECT_EQ(CFxColor::EncodeColor(0x11, 0x33, 0x22), 0x00332211);
  // Channels are limited to 0..255 before packing: 300 becomes 255, -5 becomes 0 and 256 becomes
  // 255. Without the limit, 256 would spill into the next byte.
  EXPECT_EQ(CFxColor::EncodeColor(300, -5, 256), 0x0000FFFF);
}

TEST(CFxColor, BlendRoundsNegativeSharesDown) {
  struct {
    TColor a, b;
    Integer percent;
    TColor expected;
  } cases[] = {
      {clBlack, clWhite, 35, 0xA5A5A5},            // 255 + floor(-89.25) = 165
      {clWhite, clBlack, 35, 0x595959},            // floor(89.25) = 89
      {0x000001, 0x000000, 50, 0x000000},          // integer mean
      {0x0000FF, 0x000000, 50, 0x00007F},
      {0x000000, 0x000064, 35, 0x000041},          // 100 - 35 exactly
      {0x000000, 0x000065, 1, 0x000063},           // 101 + floor(-1.01) = 99
      {clRed, clBlue, 100, clRed},
      {clRed, clBlue, 0, clBlue},
      {clWhite, clBlack, 150, clWhite},            // limited to 255
      {clBtnFace, clBtnFace, 35, ColorToRGB(clBtnFace)},
  };
  // The percentage is the share of the first colour, applied to each channel as b + floor((a - b)
  // * percent / 100). Truncating instead of rounding down would turn -89.25 into -89 and the first
  // row into 166 (0xA6), and the expected shades of the condensed text would shift with it. System
  // colours are resolved to RGB first, as the last row shows.
  for (auto& c : cases)
    EXPECT_EQ(CFxColor::BlendColors(c.a, c.b, c.percent), c.expected)
        << std::hex << c.a << " " << c.b << " " << std::dec << c.percent;
}

TEST(CFxColor, HslBothWays) {
  struct {
    Integer r, g, b;
    // All three values run from 0 to 1, with the hue as a fraction of the full turn. For (51, 102,
    // 153) the extremes are 0.2 and 0.6, so l = 0.4, s = 0.4 / 0.8 = 0.5 and the hue is 210 of 360
    // degrees. Grey has no hue, and both h and s come out as 0.
    double h, s, l;
  } cases[] = {
      {255, 0, 0, 0, 1, 0.5},         {0, 255, 0, 1.0 / 3, 1, 0.5}, {0, 0, 255, 2.0 / 3, 1, 0.5},
      {128, 128, 128, 0, 0, 128 / 255.0}, {255, 0, 128, 330 / 360.0 + 0.00013, 1, 0.5},
      {51, 102, 153, 210 / 360.0, 0.5, 0.4},
  };
  for (auto& c : cases) {
    double h, s, l;
    CFxColor::ConvertRGB2HSL(c.r, c.g, c.b, h, s, l);
    EXPECT_NEAR(h, c.h, 0.001) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(s, c.s, 1e-9);
    EXPECT_NEAR(l, c.l, 1e-9);
    Integer r, g, b;
    // The way back starts from the unrounded values just computed and has to hit the same integers
    // exactly, though the hue above is compared with a tolerance.
    CFxColor::ConvertHSL2RGB(h, s, l, r, g, b);
    EXPECT_EQ((std::vector<Integer>{r, g, b}), (std::vector<Integer>{c.r, c.g, c.b}));
  }
}

TEST(CFxColor, ContrastThresholds) {
  struct {
    TColor back, font;
  } fontCases[] = {
      {clLime, clBlack}, {clBlue, clWhite}, {0x00AB00, clWhite},  // (1.5 x 171) / 3 = 85.5
      {0x00AC00, clBlack},                                          // 86
      {clBtnFace, clWhite},  // decoded as it is: a system colour's low byte alone
  };
  // A brightness of 85.5 still gets white text and 86 gets black. Unlike BlendColors, this
  // function doesn't resolve system colours, so clBtnFace counts as almost black here.
  for (auto& c : fontCases) EXPECT_EQ(CFxColor::FontColorForBackColor(c.back), c.font) << std::hex << c.back;

  struct {
    TColor back, text;
  } contrastCases[] = {
      {clDefault, clBlack}, {0x7F7F7F, clWhite}, {0x808080, clBlack}, {clWindow, clBlack}, {clBlack, clWhite}};
  // Here the limit for grey lies between 0x7F and 0x80, and clDefault and clWindow get black text.
  for (auto& c : contrastCases) EXPECT_EQ(CFxColor::GetVisibleContrastColor(c.back), c.text) << std::hex << c.back;
}

TEST(CFxColor, StyleColorNamesAndTheirDefault) {
  struct {
    const char16_t* name;
    TStyleColor color;
  } table[] = {
      {u"border", scBorder},
      {u"buttondisabled", scButtonDisabled},
      {u"buttonfocused", scButtonFocused},
      {u"buttonhot", scButtonHot},
      {u"buttonnormal", scButtonNormal},
      {u"buttonpressed", scButtonPressed},
      {u"categorybuttons", scCategoryButtons},
      {u"categorybuttonsgradientbase", scCategoryButtonsGradientBase},
      {u"categorybuttonsgradientend", scCategoryButtonsGradientEnd},
      {u"categorypanelgroup", scCategoryPanelGroup},
      {u"combobox", scComboBox},
      {u"comboboxdisabled", scComboBoxDisabled},
      {u"edit", scEdit},
      {u"editdisabled", scEditDisabled},
      {u"grid", scGrid},
      {u"genericgradientbase", scGenericGradientBase},
      {u"genericgradientend", scGenericGradientEnd},
      {u"hintgradientbase", scHintGradientBase},
      {u"hintgradientend", scHintGradientEnd},
      {u"listbox", scListBox},
      {u"listboxdisabled", scListBoxDisabled},
      {u"listview", scListView},
      {u"panel", scPanel},
      {u"paneldisabled", scPanelDisabled},
      {u"splitter", scSplitter},
      {u"toolbargradientbase", scToolBarGradientBase},
      {u"toolbargradientend", scToolBarGradientEnd},
      {u"treeview", scTreeView},
      {u"window", scWindow},
      {u"genericbackground", scGenericBackground},
      {u"Window", scWindow},
      {u"ToolBarGradientEnd", scToolBarGradientEnd},
      {u"", scEdit},
      {u"window ", scEdit},
      {u"scWindow", scEdit},
  };
  // Upper and lower case are alike, but the name has to match otherwise: a trailing space, the
  // "sc" prefix, or an empty name all fall back to scEdit without an error.
  for (auto& c : table) EXPECT_EQ(CFxColor::StringToStyleColor(c.name), c.color) << StringToUTF8(c.name);
}

// --- CFxCanvas and TCanvasHelper ---

class CondensedText : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    canvas = NewOwned<TMemoryCanvas>(100, 100);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 100, 100));
    canvas->Font()->SetColor(clBlack);
    // The recorder is attached last, so the white background fill doesn't appear in its log and
    // the tests can count the text calls from zero.
    canvas->SetRecorder(&recorder);
  }
  // "TextOut(11,5,...)" and the colour and brush style it drew with, one line per call.
  std::vector<String> Calls() {
    std::vector<String> out;
    for (const String& line : recorder.Log) {
      // The call is cut before the quoted text, which leaves its bracket open as in
      // "TextOut(11,5". The brush part has to stand before the font part in the line, and the font
      // part runs to the end of it; 5 is the length of "font=". The colour of the brush, up to the
      // slash, is dropped.
      String call = line.substr(0, line.find(u",'"));
      String font = line.substr(line.find(u"font="));
      String brush = line.substr(line.find(u"brush="), line.find(u" font=") - line.find(u"brush="));
      out.push_back(call + u" " + brush.substr(brush.find(u'/') + 1) + u" " + font.substr(5));
    }
    return out;
  }
  TOwned<TMemoryCanvas> canvas;
  TCanvasRecorder recorder;
};

TEST_F(CondensedText, ShadeOnePixelAsideThenTheText) {
  // The shade of black on white: 35 % from white towards black.
  CFxCanvas::TextOutCondens(canvas.get(), 10, 5, u"Ab");
  // The shade has to come first, or it would cover the text. Both calls use a clear brush, so the
  // second one doesn't wipe out the shade with its background.
  EXPECT_EQ(Calls(), (std::vector<String>{u"TextOut(11,5 bsClear Tahoma/-11/$00A5A5A5",
                                          u"TextOut(10,5 bsClear Tahoma/-11/clBlack"}));
  // The canvas is given back as it was.
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
  EXPECT_EQ(canvas->Font()->Color(), clBlack);

  recorder.Clear();
  // Text that is already bold gets no shade: one call is logged, in the original style.
  canvas->Font()->SetStyle(1 << fsBold);
  CFxCanvas::TextOutCondens(canvas.get(), 10, 5, u"Ab");
  EXPECT_EQ(Calls(), (std::vector<String>{u"TextOut(10,5 bsClear Tahoma/-11/clBlack/style1"}));
  EXPECT_EQ(canvas->Font()->Style(), 1 << fsBold);
}

// The canvas is given back by the clean-up rule: a restore whose change event fails reaches the
// caller, or is reported while the drawing's own error passes; the other parts go back as well.
TEST_F(CondensedText, AFailingRestoreFollowsTheCleanupRule) {
  // The two handlers pick their moment by the value being set. The font fails on the shade's
  // colour, in the middle of the drawing and when WorkFails is set; the brush fails on its return
  // to bsSolid, which is the restore. Going back to black raises nothing, so the two errors can't
  // be mixed up.
  struct TEvents {
    bool WorkFails = false;
    void FontChanged(TObject* ASender) {
      if (WorkFails && static_cast<TFont*>(ASender)->Color() != clBlack) throw EAbort();
    }
    void BrushChanged(TObject* ASender) {
      if (static_cast<TBrush*>(ASender)->Style() == bsSolid) throw EConvertError(u"clean-up");
    }
  } events;
  canvas->Font()->OnChange = {&events, &TEvents::FontChanged};
  canvas->Brush()->OnChange = {&events, &TEvents::BrushChanged};
  ExpectCleanupRule([&](bool AWorkFails) {
    events.WorkFails = AWorkFails;
    CFxCanvas::TextOutCondens(canvas.get(), 10, 5, u"Ab");
  });
  // Both properties are back although the brush's handler raised an exception on the way.
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
  EXPECT_EQ(canvas->Font()->Color(), clBlack);
}

TEST_F(CondensedText, RectangleMovedRightForTheShade) {
  const TTextFormat format = TextFormat({tfCenter, tfSingleLine});
  CFxCanvas::TextRectCondens(canvas.get(), Rect(20, 30, 80, 50), u"Ab", format);
  ASSERT_EQ(recorder.Log.size(), 2u);
  // The whole rectangle moves by one pixel, left and right edge alike. Moving one edge alone would
  // change the width, and centred text would then shift by half a pixel instead of one. The 25
  // characters compared reach up to the closing quote of the text.
  EXPECT_EQ(recorder.Log[0].substr(0, 25), u"TextRect(21,30,81,50,'Ab'");
  EXPECT_NE(recorder.Log[0].find(u"$00A5A5A5"), String::npos);
  EXPECT_EQ(recorder.Log[1].substr(0, 25), u"TextRect(20,30,80,50,'Ab'");
  EXPECT_NE(recorder.Log[1].find(u"clBlack"), String::npos);
}

TEST_F(CondensedText, AngleOffsetsAndNoBold) {
  struct {
    // Angles are in tenths of a degree, and the shade's offset changes in steps of 45 degrees.
    // Each step leaves out its lower limit and takes in its upper one: 225 still gives (1, 0) and
    // 226 gives (1, 1), while -225 already belongs to the next step with (1, -1) and -224 does
    // not. Beyond the steps, as at 1126, -1125 or 1800, the shade lies exactly under the text.
    Integer angle, dx, dy;
  } cases[] = {{0, 1, 0},      {225, 1, 0},     {226, 1, 1},     {675, 1, 1},    {676, 0, 1},
               {1125, 0, 1},   {1126, 0, 0},    {-225, 1, -1},   {-224, 1, 0},   {-675, 0, -1},
               {-1125, 0, 0},  {1800, 0, 0}};
  // Unlike TextOutCondens, the rotated variant shades bold text too. It draws both calls without
  // bold, so no "/style1" appears in the log, and puts the style back afterwards.
  canvas->Font()->SetStyle(1 << fsBold);
  for (auto& c : cases) {
    recorder.Clear();
    CFxCanvas::AngleTextOutCondens(canvas.get(), c.angle, 40, 40, u"Ab");
    const String turn = c.angle ? u"/turn" + IntToStr(c.angle) : String();
    EXPECT_EQ(Calls(), (std::vector<String>{
                           u"TextOut(" + IntToStr(40 + c.dx) + u"," + IntToStr(40 + c.dy) +
                               u" bsClear Tahoma/-11/$00A5A5A5" + turn,
                           u"TextOut(40,40 bsClear Tahoma/-11/clBlack" + turn}))
        << c.angle;
  }
  EXPECT_EQ(canvas->Font()->Style(), 1 << fsBold);
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
}

// The drawn pixels' box, or the null rectangle when nothing differs from white.
TRect InkBox(TCanvas* canvas) {
  // The start values lie outside the 100 by 100 canvas and are inverted, so the first drawn pixel
  // replaces all four. Right and bottom are exclusive: a single pixel at (20, 59) gives (20, 59,
  // 21, 60).
  TRect box{1000, 1000, -1, -1};
  bool any = false;
  for (Integer y = 0; y < 100; ++y)
    for (Integer x = 0; x < 100; ++x)
      if (canvas->Pixel(x, y) != clWhite) {
        any = true;
        box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
      }
  return any ? box : TRect{};
}

TEST_F(CondensedText, RotatedTextLeavesTheCanvasFontAsItWas) {
  canvas->SetRecorder(nullptr);
  TCanvasHelper::RotatedTextOut(canvas.get(), 20, 60, 900, u"WWW");
  EXPECT_EQ(canvas->Font()->Orientation(), 0);
  const TRect turned = InkBox(canvas.get());
  // Turned a quarter counter-clockwise around (20, 60): the line runs upwards from there.
  EXPECT_GE(turned.Left, 20);
  EXPECT_LE(turned.Bottom, 60);
  EXPECT_GT(turned.Height(), turned.Width());

  // The turned text has to be wiped first, or the second box would enclose both drawings.
  canvas->FillRect(Rect(0, 0, 100, 100));
  TCanvasHelper::AngleTextOut(canvas.get(), 0, 20, 60, u"WWW");
  const TRect flat = InkBox(canvas.get());
  EXPECT_GE(flat.Top, 60);
  EXPECT_GT(flat.Width(), flat.Height());
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
}

// --- CFxTheme ---

class Theme : public ControlsFixture {
 protected:
  // Style and cached tab colour outlive a single test. The colour is reset after the style is
  // taken away, so the next reader works it out anew under the default style.
  void TearDown() override {
    TStyleManager::SetSystemStyleEnabled(true);
    TStyleManager::SetStyle(nullptr);
    CFxTheme::ResetTabSheetColor();
    ControlsFixture::TearDown();
  }
};

TEST_F(Theme, MeasuringNeedsStyleServices) {
  TOwned<TMemoryCanvas> canvas = NewOwned<TMemoryCanvas>(10, 10);
  HDC dc = canvas->Handle();
  // The measuring functions work with the font selected in the device context, so the canvas's
  // font is selected by hand before the first call.
  SelectObject(dc, canvas->Font()->Handle());
  const TThemedElementDetails details = StyleServices()->GetElementDetails(tbPushButtonDefaulted);
  // The fixed measurer: a -11 font is 13 high and 6 wide a character.
  EXPECT_EQ(CFxTheme::TextHeight(dc, teButton, details), 13);
  TRect extent;
  EXPECT_EQ(CFxTheme::GetThemeTextExtent(teButton, dc, details.Part, details.State, u"Hello", DT_SINGLELINE, nullptr,
                                         extent),
            S_OK);
  EXPECT_EQ(extent.Width(), 30);
  // A null device context is answered with an error code here, while TextHeightEx below treats it
  // as a failed assertion.
  EXPECT_EQ(CFxTheme::GetThemeTextExtent(teButton, nullptr, 1, 1, u"Hello", DT_SINGLELINE, nullptr, extent), E_FAIL);
  EXPECT_EQ(AssertionText([&] { CFxTheme::TextHeightEx(nullptr, teButton, details, u"Wg", 0); }).substr(0, 28),
            u"Assertion failure (iNCLFunc,");

  // With the system style off, both functions assert even though the device context is valid.
  TStyleManager::SetSystemStyleEnabled(false);
  EXPECT_EQ(AssertionText([&] { CFxTheme::TextHeight(dc, teButton, details); }).substr(0, 28),
            u"Assertion failure (iNCLFunc,");
  EXPECT_EQ(AssertionText([&] {
              CFxTheme::GetThemeTextExtent(teButton, dc, 1, 1, u"x", DT_SINGLELINE, nullptr, extent);
            }).substr(0, 28),
            u"Assertion failure (iNCLFunc,");
}

TEST_F(Theme, TabSheetColourCachedUntilReset) {
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  TOwned<TStringStream> text = NewOwned<TStringStream>(
      String(u"[style]\nname = TabTest\n[elements]\nTab.10.0 = fill #123456\n[end]\n"));
  style->LoadFromStream(text.get());
  // This first read fills the cache, which is why the style set next has no effect until the
  // reset.
  const TColor system = CFxTheme::GetTabSheetColor();
  TStyleManager::SetStyle(style.get());
  EXPECT_EQ(CFxTheme::GetTabSheetColor(), system);
  CFxTheme::ResetTabSheetColor();
  // The style text writes red first and TColor keeps red in the lowest byte, so #123456 reads as
  // 0x563412.
  EXPECT_EQ(CFxTheme::GetTabSheetColor(), 0x563412);
  // The style is freed at the end of this test, before TearDown runs, so it has to be taken out of
  // use here.
  TStyleManager::SetStyle(nullptr);
}

TEST_F(Theme, TabSheetAmongTheParents) {
  TForm* form = new TForm(nullptr);
  TNVclPageControl* pages = new TNVclPageControl(form);
  pages->SetParent(form);
  TNvclTabSheet* sheet = new TNvclTabSheet(form);
  sheet->SetPageControl(pages);
  TPanel* panel = new TPanel(form);
  panel->SetParent(sheet);
  TPanel* inner = new TPanel(form);
  inner->SetParent(panel);
  EXPECT_TRUE(CFxTheme::CheckTabSheetParent(inner));
  EXPECT_FALSE(CFxTheme::CheckTabSheetParent(sheet));  // itself is no ancestor
  sheet->SetTabVisible(false);
  EXPECT_FALSE(CFxTheme::CheckTabSheetParent(inner));
  // A visible sheet further up still counts.
  TNvclTabSheet* outer = new TNvclTabSheet(form);
  outer->SetPageControl(pages);
  TNVclPageControl* nested = new TNVclPageControl(form);
  nested->SetParent(outer);
  // The way up is now inner, panel, the hidden sheet, nested, and the visible outer sheet. The
  // search has to go on past a hidden sheet instead of stopping at the first one it meets.
  sheet->SetPageControl(nested);
  EXPECT_TRUE(CFxTheme::CheckTabSheetParent(inner));
  EXPECT_EQ(AssertionText([] { CFxTheme::CheckTabSheetParent(nullptr); }).substr(0, 28),
            u"Assertion failure (iNCLFunc,");
  // The form owns the page controls, sheets and panels made above, so they go with it.
  FreeObj(form);
}

TEST_F(Theme, TabCaptionsGetRoomOnlyUnderTheSystemStyle) {
  TStyleManagerScope manager;
  TForm* form = new TForm(nullptr);
  TNVclPageControl* pages = new TNVclPageControl(form);
  pages->SetParent(form);
  TNvclTabSheet* a = new TNvclTabSheet(form);
  a->SetPageControl(pages);
  a->SetCaption(u"&Obecné");
  TNvclTabSheet* b = new TNvclTabSheet(form);
  b->SetPageControl(pages);
  const String room = u"\u00A0\u00A0";

  manager->Selected = ssSystem;
  CFxTheme::UpdateTabsCaption(manager.Manager(), pages);
  // The second call shows that the spaces are not added twice to a caption that already has them.
  CFxTheme::UpdateTabsCaption(manager.Manager(), pages);
  EXPECT_EQ(a->Caption(), u"&Obecné" + room);
  EXPECT_EQ(b->Caption(), room);

  manager->Selected = ssOstrel;
  CFxTheme::UpdateTabsCaption(manager.Manager(), pages);
  EXPECT_EQ(a->Caption(), u"&Obecné");
  EXPECT_EQ(b->Caption(), u"");

  manager->Selected = ssSystem;
  // Selecting the system style isn't enough; it has to be enabled as well, or the captions get no
  // room.
  TStyleManager::SetSystemStyleEnabled(false);
  CFxTheme::UpdateTabsCaption(manager.Manager(), pages);
  EXPECT_EQ(a->Caption(), u"&Obecné");
  EXPECT_EQ(AssertionText([&] { CFxTheme::UpdateTabsCaption(manager.Manager(), nullptr); }).substr(0, 28),
            u"Assertion failure (iNCLFunc,");
  FreeObj(form);
}

// --- Delayed events ---

class DelayedEvents : public ControlsFixture {
 protected:
  void TearDown() override {
    // An event still pending after a failed check would call Click on a fixture that is already
    // gone, so it is stopped while the fixture exists.
    StopDelayedEvent(&ident);
    ControlsFixture::TearDown();
  }
  // A click handler as actions write one: deferred first, the real work when it comes back.
  void Click(TObject* Sender) {
    // DelayEventFor returns true when it has queued the call or one is already pending, and false
    // when the queued call comes back. The same handler thus runs twice, and the identity tells
    // both passes apart.
    if (DelayEventFor(TNotifyEvent(this, &DelayedEvents::Click), Sender, &ident)) {
      gLog.push_back(u"deferred");
      return;
    }
    gLog.push_back(u"run " + static_cast<TComponent*>(Sender)->Name());
    // Stopping ends the pending state and lets the next click be deferred again. The handler goes
    // on after it, as the following log entry shows, because the delaying object is freed once the
    // handler has returned.
    StopDelayedEvent(&ident);
    gLog.push_back(u"stopped");
  }
  // Its address serves as the identity of the delayed event; the tests give the value no meaning.
  int ident = 0;
};

TEST_F(DelayedEvents, HandlerRunsOnceAfterTheClicksMessage) {
  TOwned<TComponent> button = NewOwned<TComponent>(nullptr);
  button->SetName(u"btn");
  Click(button.get());
  Click(button.get());  // pending: swallowed
  // Both clicks return early, yet a single run follows.
  EXPECT_EQ(gLog, (std::vector<String>{u"deferred", u"deferred"}));
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"deferred", u"deferred", u"run btn", u"stopped"}));

  // Stopped inside its own handler, the object went afterwards; the next click starts anew.
  gLog.clear();
  Click(button.get());
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"deferred", u"run btn", u"stopped"}));
}

TEST_F(DelayedEvents, StoppedBeforeItArrivesNeverRuns) {
  TOwned<TComponent> button = NewOwned<TComponent>(nullptr);
  Click(button.get());
  StopDelayedEvent(&ident);
  StopDelayedEvent(&ident);  // nothing left to stop
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (std::vector<String>{u"deferred"}));
}

TEST_F(DelayedEvents, RaisingHandlerStillFreesItsStoppedObject) {
  struct TFailing {
    void* Ident;
    void Run(TObject* Sender) {
      if (DelayEventFor(TNotifyEvent(this, &TFailing::Run), Sender, Ident)) return;
      StopDelayedEvent(Ident);
      throw Exception(u"failed after stop");
    }
  } failing{&ident};
  TOwned<TComponent> sender = NewOwned<TComponent>(nullptr);
  // The log belongs to the application, so the test counts from what is already in it.
  const size_t before = Application()->ExceptionLog.size();
  failing.Run(sender.get());
  driver->PumpUntilIdle();
  // Reported through the application; the object is gone (the leak check would say otherwise).
  ASSERT_EQ(Application()->ExceptionLog.size(), before + 1);
  EXPECT_EQ(Application()->ExceptionLog.back(), u"failed after stop");
  failing.Run(sender.get());  // a new object, deferred again
  // The queued call points to the local failing object, so it has to be stopped before that object
  // goes out of scope. The unchanged log count below confirms that it did not run.
  StopDelayedEvent(&ident);
  driver->PumpUntilIdle();
  EXPECT_EQ(Application()->ExceptionLog.size(), before + 1);
}

TEST_F(DelayedEvents, EachIdentityDefersOnItsOwn) {
  int other = 0;
  std::vector<String> runs;
  struct TRunner {
    std::vector<String>* Runs;
    void* Ident;
    String Name;
    void Run(TObject* Sender) {
      if (DelayEventFor(TNotifyEvent(this, &TRunner::Run), Sender, Ident)) return;
      Runs->push_back(Name);
      StopDelayedEvent(Ident);
    }
  };
  // The runners differ in their identity address, so the second call isn't swallowed as a repeat
  // of the first. They run in the order in which they were deferred.
  TRunner first{&runs, &ident, u"first"}, second{&runs, &other, u"second"};
  TOwned<TComponent> sender = NewOwned<TComponent>(nullptr);
  first.Run(sender.get());
  second.Run(sender.get());
  driver->PumpUntilIdle();
  EXPECT_EQ(runs, (std::vector<String>{u"first", u"second"}));
}

}  // namespace
