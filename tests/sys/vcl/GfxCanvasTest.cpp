// Colours, drawing objects, the GDI pixel rules, the canvas recorder and the small goldens.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "Golden.h"
#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/CanvasGuard.h"
#include "sys/vcl/gfx/DrawText.h"

namespace {

// The canvas as text rows: one character per pixel from the legend, '?' for others.
std::string Ascii(TCanvas* c, Integer w, Integer h, const std::map<TColor, char>& legend = {}) {
  std::map<TColor, char> l = legend;
  // emplace leaves an existing entry alone, so a caller's legend can give white or black a letter
  // of its own and these two act as defaults.
  l.emplace(clWhite, '.');
  l.emplace(clBlack, '#');
  std::string out;
  for (Integer y = 0; y < h; ++y) {
    for (Integer x = 0; x < w; ++x) {
      // The lookup is by exact value and a painted pixel holds plain RGB. A key has to be the
      // resolved colour, and a shade that is off by one prints as '?' instead of passing for its
      // neighbour.
      auto it = l.find(c->Pixel(x, y));
      out += it == l.end() ? '?' : it->second;
    }
    out += '\n';
  }
  return out;
}
std::string Rows(std::initializer_list<const char*> rows) {
  std::string s;
  // The newline after the last row matters too: Ascii ends its last row the same way, and the two
  // strings are compared whole.
  for (const char* r : rows) s += std::string(r) + "\n";
  return s;
}

struct WhiteCanvas {
  TOwned<TMemoryCanvas> C;
  WhiteCanvas(Integer w, Integer h) : C(NewOwned<TMemoryCanvas>(w, h)) {
    // The brush is still solid white when a test gets the canvas, so a test that wants another
    // fill sets it first. The pen and font keep their defaults.
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, w, h));
  }
  TMemoryCanvas* operator->() const { return C.get(); }
};

TEST(GfxColors, ColorToRgbAndNames) {
  struct Case {
    TColor color;
    TColor rgb;
    const char16_t* name;
  } cases[] = {
      {clRed, 0x0000FF, u"clRed"},
      {clBtnFace, static_cast<TColor>(RGB(240, 240, 240)), u"clBtnFace"},
      {clWindowText, 0, u"clWindowText"},
      {clHighlight, static_cast<TColor>(RGB(0, 120, 215)), u"clHighlight"},
      {clMoneyGreen, 0xC0DCC0, u"clMoneyGreen"},
      {0x123456, 0x123456, u"$00123456"},
      {clNone, 0xFFFFFF, u"clNone"},
      {clDefault, 0, u"clDefault"},
  };
  // Three directions for one row: the colour resolved to RGB, the colour written as text, and that
  // text read back. The last must give the symbolic value again, so clBtnFace comes back as
  // clBtnFace and not as its grey.
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.name));
    EXPECT_EQ(ColorToRGB(c.color), c.rgb);
    EXPECT_EQ(ColorToString(c.color), c.name);
    EXPECT_EQ(StringToColor(c.name), c.color);
  }
  // Identifiers in any case, numbers in the RTL's forms; garbage raises.
  EXPECT_EQ(StringToColor(u"CLBTNFACE"), clBtnFace);
  EXPECT_EQ(StringToColor(u"$FF"), 0xFF);
  EXPECT_EQ(StringToColor(u"255"), 255);
  // Taken as 32 bits, -16777201 is 0xFF00000F: a high byte that marks a system colour and the
  // index 15 in the low byte. That is the same 15 used for the table entry below.
  EXPECT_EQ(StringToColor(u"-16777201"), clBtnFace);
  EXPECT_THROW(StringToColor(u"clNoSuchColour"), EConvertError);
  EXPECT_THROW(StringToColor(u""), EConvertError);

  // The look regime swaps the table ColorToRGB reads.
  TSysColorTable table = DefaultSysColorTable();
  table[15] = RGB(1, 2, 3);
  // The call hands back the table it replaces. The checks in between are EXPECTs, which carry on
  // after a failure, so the old table is put back either way and later tests don't see the altered
  // button face.
  TSysColorTable old = SetSysColorTable(table);
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(RGB(1, 2, 3)));
  SetSysColorTable(old);
  EXPECT_EQ(ColorToRGB(clBtnFace), static_cast<TColor>(RGB(240, 240, 240)));
}

TEST(GfxObjects, FontSizeHeightAndChangeEvents) {
  TFont f;
  EXPECT_EQ(f.Name(), u"Tahoma");
  // The height is the negative of size * DPI / 72, rounded: 8 * 96 / 72 = 10.67 gives -11, and
  // size 10 further down gives 13.33, so -13.
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  int changes = 0;
  struct Counter {
    int* n;
    void Hit(TObject*) { ++*n; }
  } counter{&changes};
  f.OnChange = TNotifyEvent(&counter, &Counter::Hit);
  f.SetSize(10);
  EXPECT_EQ(f.Height(), -13);
  f.SetSize(10);  // unchanged: no event
  // A new DPI keeps the point size and recomputes the height: 10 * 144 / 72 = 20. The size must be
  // unchanged while the height moves from -13 to -20.
  f.SetPixelsPerInch(144);
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Height(), -20);
  // The style is a set of bits numbered by the enumerators, so two styles are combined by shifting
  // and or-ing, not by or-ing the enumerators themselves.
  f.SetStyle(1 << fsBold | 1 << fsItalic);
  f.SetOrientation(900);
  // One event each for the first SetSize, the DPI, the style and the orientation. The repeated
  // SetSize(10) adds none, which is what keeps listeners from redoing work for nothing.
  EXPECT_EQ(changes, 4);
  LOGFONTW lf = f.LogFont();
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(String(lf.lfFaceName), u"Tahoma");
  HFONT h = f.Handle();
  EXPECT_EQ(f.Handle(), h);  // kept while unchanged
  LOGFONTW back;
  // Reading the description back through the handle shows that the realised font, and not just the
  // TFont's own fields, has the new height.
  ASSERT_NE(GetObjectLogFont(h, back), 0);
  EXPECT_EQ(back.lfHeight, -20);
  // A font from 96 DPI keeps its point size on a 144 DPI font.
  TFont small;
  small.SetSize(8);
  f.Assign(&small);
  // Assign takes over the 8 points but not the height of -11: at this font's 144 DPI they come to
  // 8 * 144 / 72 = 16.
  EXPECT_EQ(f.Height(), -16);

  TPen pen;
  TBrush brush;
  int penChanges = 0, brushChanges = 0;
  Counter pc{&penChanges}, bc{&brushChanges};
  pen.OnChange = TNotifyEvent(&pc, &Counter::Hit);
  brush.OnChange = TNotifyEvent(&bc, &Counter::Hit);
  pen.SetColor(clRed);
  pen.SetMode(pmXor);
  pen.SetWidth(1);  // unchanged
  brush.SetStyle(bsClear);
  brush.SetColor(clRed);  // a colour makes a clear brush solid
  EXPECT_EQ(brush.Style(), bsSolid);
  // The pen counts its colour and its mode, as width 1 was already set. The brush counts two as
  // well: the colour that also turns the clear style solid raises a single event for both changes.
  EXPECT_EQ(penChanges, 2);
  EXPECT_EQ(brushChanges, 2);
}

// The guard puts back only what it was told to keep, also when the step fails; a restore that
// fails itself raises on a normal way out and gives way to the step's own error otherwise.
TEST(GfxObjects, CanvasGuardRestoresTheNamedPartsOnEveryWayOut) {
  WhiteCanvas c(4, 4);
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(2);
  c->Pen()->SetMode(pmCopy);
  c->Brush()->SetStyle(bsSolid);
  c->Font()->SetColor(clBlue);
  c->Font()->SetStyle(0);
  auto scribble = [&] {
    c->Pen()->SetColor(clGreen);
    c->Pen()->SetWidth(5);
    c->Pen()->SetMode(pmXor);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clYellow);
    c->Font()->SetStyle(1u << fsBold);
  };
  for (bool fail : {false, true}) {
    // The guard is not told to keep the mode, so the first round leaves pmXor behind. Without this
    // reset the second round's check for pmXor would hold even if scribble had not touched the
    // mode.
    c->Pen()->SetMode(pmCopy);
    try {
      // The guard lives inside the try block, so its destructor runs before the checks on both
      // ways out: at the closing brace, or while the stack unwinds towards the catch.
      TCanvasGuard keep(c.C.get(), cpPenColor | cpPenWidth | cpBrushStyle | cpFontColor | cpFontStyle);
      scribble();
      if (fail) throw Exception(u"step");
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"step");
    }
    EXPECT_EQ(c->Pen()->Color(), clRed) << fail;
    EXPECT_EQ(c->Pen()->Width(), 2) << fail;
    EXPECT_EQ(c->Pen()->Mode(), pmXor) << fail;  // not named: left as the step set it
    EXPECT_EQ(c->Brush()->Style(), bsSolid) << fail;
    EXPECT_EQ(c->Font()->Color(), clBlue) << fail;
    EXPECT_EQ(c->Font()->Style(), 0u) << fail;
  }
  {
    TCanvasGuard keep(c.C.get(), cpPenColor);
    c->Pen()->SetWidth(7);
  }
  EXPECT_EQ(c->Pen()->Width(), 7);

  struct Thrower {
    void Hit(TObject*) { throw Exception(u"restore"); }
  } thrower;
  // The canvas has its own handler on the font's change event. It is saved here because the test
  // borrows that event to make a restore fail.
  const TNotifyEvent own = c->Font()->OnChange;
  auto failingRestore = [&](bool AStepFails) {
    TCanvasGuard keep(c.C.get(), cpFontColor);
    // The order counts. The colour is changed while the canvas's handler is still in place, so
    // this step succeeds. With the thrower installed afterwards, the next colour change is the
    // guard's own restore as the lambda ends, and that is where Hit throws.
    c->Font()->SetColor(clLime);
    c->Font()->OnChange = TNotifyEvent(&thrower, &Thrower::Hit);
    if (AStepFails) throw Exception(u"step");
  };
  for (bool stepFails : {false, true}) {
    // Starts empty, so an error that was swallowed altogether matches neither expected text and
    // the comparison fails.
    String caught;
    try {
      failingRestore(stepFails);
    } catch (const Exception& e) {
      caught = e.Message();
    }
    // Must happen before the next round, or its SetColor would already run into the thrower before
    // reaching the part under test.
    c->Font()->OnChange = own;
    EXPECT_EQ(caught, stepFails ? u"step" : u"restore");
  }
}

TEST(GfxPixels, EdgesLineEndsAndShapes) {
  struct Case {
    const char* what;
    std::function<void(TCanvas*)> draw;
    std::string expected;
  } cases[] = {
      {"fill excludes right and bottom",
       [](TCanvas* c) {
         c->Brush()->SetColor(clBlack);
         c->FillRect(Rect(1, 1, 4, 3));
       },
       Rows({"......", ".###..", ".###..", "......"})},
      {"line stops before its end",
       [](TCanvas* c) {
         c->MoveTo(0, 0);
         c->LineTo(4, 0);
         c->MoveTo(0, 2);
         // From (0,2) to (3,3) the line paints (0,2), (1,2) and (2,3), stepping down halfway
         // along. The end point (3,3) stays white.
         c->LineTo(3, 3);
       },
       Rows({"####..", "......", "##....", "..#..."})},
      {"lines drawn backwards and downwards stop before their end",
       [](TCanvas* c) {
         c->MoveTo(4, 0);
         c->LineTo(0, 0);
         c->MoveTo(5, 3);
         c->LineTo(5, 0);
         c->MoveTo(0, 1);
         c->LineTo(0, 3);
       },
       Rows({".####.", "#....#", "#....#", ".....#"})},
      {"rectangle outline and fill",
       [](TCanvas* c) {
         c->Brush()->SetColor(clRed);
         c->Rectangle(0, 0, 5, 4);
       },
       Rows({"#####.", "#rrr#.", "#rrr#.", "#####."})},
      {"rectangle without pen stops short",
       [](TCanvas* c) {
         c->Pen()->SetStyle(psClear);
         c->Brush()->SetColor(clRed);
         // With a pen this box would take columns 0 to 3 and rows 0 to 2. Without one the fill
         // covers columns 0 to 2 and rows 0 to 1, one pixel less at the right and bottom.
         c->Rectangle(0, 0, 4, 3);
       },
       Rows({"rrr...", "rrr...", "......", "......"})},
      {"frame rect",
       [](TCanvas* c) {
         c->Brush()->SetColor(clBlack);
         // FrameRect paints its one-pixel frame with the brush, not the pen, which is why the
         // brush is set to black first.
         c->FrameRect(Rect(1, 0, 5, 4));
       },
       Rows({".####.", ".#..#.", ".#..#.", ".####."})},
      {"polyline skips its last point; polygon closes",
       [](TCanvas* c) {
         // The polyline paints (0,0) to (2,0) and then (2,1), but not (2,2). The polygon adds the
         // side back to its first point, so all four of its corners are painted.
         c->Polyline({{0, 0}, {2, 0}, {2, 2}});
         c->Brush()->SetStyle(bsClear);
         c->Polygon({{3, 1}, {5, 1}, {5, 3}, {3, 3}});
       },
       Rows({"###...", "..####", "...#.#", "...###"})},
      {"clipped by SaveDC/IntersectClipRect, restored",
       [](TCanvas* c) {
         SaveDC(c->Handle());
         // The fill asks for columns 0 to 5 and gets 2 and 3. After RestoreDC with -1, which
         // undoes the most recent save, the pixel at (0,3) can be painted although it lies outside
         // this clip.
         IntersectClipRect(c->Handle(), 2, 0, 4, 4);
         c->Brush()->SetColor(clBlack);
         c->FillRect(Rect(0, 0, 6, 2));
         RestoreDC(c->Handle(), -1);
         c->FillRect(Rect(0, 3, 1, 4));
       },
       Rows({"..##..", "..##..", "......", "#....."})},
      {"window origin moves the drawing",
       [](TCanvas* c) {
         // The origin is the logical point that lands on device (0,0), so with (-2,-1) the logical
         // point (0,0) falls on pixel (2,1). The origin is set back afterwards so that the pixels
         // are read unshifted.
         SetWindowOrgEx(c->Handle(), -2, -1, nullptr);
         c->Brush()->SetColor(clBlack);
         c->FillRect(Rect(0, 0, 2, 2));
         SetWindowOrgEx(c->Handle(), 0, 0, nullptr);
       },
       Rows({"......", "..##..", "..##..", "......"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new canvas for each case, so a pen style, brush or origin set by one drawing can't leak
    // into the next.
    WhiteCanvas canvas(6, 4);
    c.draw(canvas.C.get());
    EXPECT_EQ(Ascii(canvas.C.get(), 6, 4, {{clRed, 'r'}}), c.expected);
  }
}

TEST(GfxPixels, XorAndFocusDrawnTwiceRestore) {
  WhiteCanvas c(12, 10);
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(2, 2, 9, 7));
  std::string before = Ascii(c.C.get(), 12, 10, {{clRed, 'r'}});
  c->Pen()->SetMode(pmXor);
  // XOR with white inverts all the bits of a pixel: white turns black, red turns into its
  // complement, and a second inversion gives the first value back.
  c->Pen()->SetColor(clWhite);
  c->Brush()->SetStyle(bsClear);
  for (int pass = 0; pass < 2; ++pass) {
    c->Rectangle(0, 0, 10, 8);
    c->Polyline({{0, 9}, {11, 0}, {11, 9}, {0, 0}});  // crossings drawn once
    c->DrawFocusRect(Rect(1, 1, 11, 9));
    // Without this check the test would also pass if the drawing calls did nothing at all, since
    // the canvas would equal itself.
    if (pass == 0) {
      EXPECT_NE(Ascii(c.C.get(), 12, 10, {{clRed, 'r'}}), before);
    }
  }
  EXPECT_EQ(Ascii(c.C.get(), 12, 10, {{clRed, 'r'}}), before);
}

TEST(GfxPixels, StyledPensRunAlongEllipsesAndRoundRects) {
  // The pattern runs round the outline clockwise from the top centre; the gaps take the
  // background colour (the brush's, as the canvas sets it) unless the mode is transparent.
  struct Case {
    const char* what;
    TPenStyle style;
    std::function<void(TCanvas*)> draw;
    std::string expected;
  } cases[] = {
      {"dotted ellipse", psDot, [](TCanvas* c) { c->Ellipse(0, 0, 14, 10); },
       Rows({"....y#####....",
             "..yyyyyyyyyy..",
             ".#yyyyyyyyyyy.",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "yyyyyyyyyyyyy#",
             "yyyyyyyyyyyyyy",
             ".yyyyyyyyyyyy.",
             "..##yyyyyy#y..",
             "....#yyy##...."})},
      {"dashed round rectangle", psDash, [](TCanvas* c) { c->RoundRect(0, 0, 14, 10, 6, 6); },
       Rows({".############.",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             "#yyyyyyyyyyyy#",
             ".##yyyyyy####."})},
      {"dotted round rectangle, clear brush and gaps", psDot,
       [](TCanvas* c) {
         // This has to come after the loop has set the yellow, because giving a clear brush a
         // colour makes it solid again. With the clear style the gaps and the inside stay white,
         // where the cases above show yellow.
         c->Brush()->SetStyle(bsClear);
         c->RoundRect(0, 0, 14, 10, 4, 4);
       },
       Rows({"...###.###....",
             ".............#",
             "#............#",
             "#............#",
             "#.............",
             "..............",
             "..............",
             ".............#",
             "#............#",
             ".##...###...#."})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WhiteCanvas canvas(14, 10);
    canvas->Pen()->SetStyle(c.style);
    canvas->Brush()->SetColor(clYellow);
    c.draw(canvas.C.get());
    EXPECT_EQ(Ascii(canvas.C.get(), 14, 10, {{clRed, 'r'}, {clYellow, 'y'}}), c.expected);
  }
  // Each outline pixel once: a dotted XOR ellipse drawn twice leaves nothing.
  WhiteCanvas x(14, 10);
  std::string before = Ascii(x.C.get(), 14, 10);
  x->Pen()->SetStyle(psDot);
  x->Pen()->SetColor(clWhite);
  x->Pen()->SetMode(pmXor);
  x->Brush()->SetStyle(bsClear);
  x->Ellipse(0, 0, 14, 10);
  // Shows that the first ellipse left marks, so that the match after the second one means it was
  // undone and not that nothing was ever drawn.
  EXPECT_NE(Ascii(x.C.get(), 14, 10), before);
  x->Ellipse(0, 0, 14, 10);
  EXPECT_EQ(Ascii(x.C.get(), 14, 10), before);
}

TEST(GfxPixels, CheckBoxAndRadioFrameControls) {
  // 13 pixels: a sunken two-pixel frame (or ring), the face white (button face when inactive
  // or pushed), the tick or dot in the text colour (grey when inactive).
  struct Case {
    const char* what;
    UINT state;
    std::string expected;
  } cases[] = {
      {"check box", DFCS_BUTTONCHECK,
       Rows({"ssssssssssss.",
             "sddddddddddl.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "sd.........l.",
             "slllllllllll.",
             "............."})},
      {"check box checked", DFCS_BUTTONCHECK | DFCS_CHECKED,
       Rows({"ssssssssssss.",
             "sddddddddddl.",
             "sd.........l.",
             "sd.......#.l.",
             "sd......##.l.",
             "sd.#...###.l.",
             "sd.##.###..l.",
             "sd.#####...l.",
             "sd..###....l.",
             "sd...#.....l.",
             "sd.........l.",
             "slllllllllll.",
             "............."})},
      {"check box checked inactive", DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE,
       Rows({"ssssssssssss.",
             "sddddddddddl.",
             "sdfffffffffl.",
             "sdfffffffgfl.",
             "sdffffffggfl.",
             "sdfgfffgggfl.",
             "sdfggfgggffl.",
             "sdfgggggfffl.",
             "sdffgggffffl.",
             "sdfffgfffffl.",
             "sdfffffffffl.",
             "slllllllllll.",
             "............."})},
      {"radio", DFCS_BUTTONRADIO,
       Rows({"....sssss....",
             "..ss.....ss..",
             ".ss.......ss.",
             ".s.........s.",
             "s...........s",
             "s...........s",
             "s...........s",
             "s...........s",
             "s...........s",
             ".s.........s.",
             ".ss.......ss.",
             "..ss.....ss..",
             "....sssss...."})},
      {"radio checked pushed", DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_PUSHED,
       Rows({"....sssss....",
             "..ssfffffss..",
             ".ssfffffffss.",
             ".sfffffffffs.",
             "sffff##fffffs",
             "sfff####ffffs",
             "sfff####ffffs",
             "sffff##fffffs",
             "sfffffffffffs",
             ".sfffffffffs.",
             ".ssfffffffss.",
             "..ssfffffss..",
             "....sssss...."})},
  };
  // The system colours are resolved first, since a key such as clBtnFace itself would never equal
  // a painted pixel. White keeps its default '.', so a white frame line, a white face and
  // untouched canvas look alike in these rows. If two entries resolved to the same RGB, one letter
  // would be lost.
  std::map<TColor, char> legend = {{ColorToRGB(clBtnFace), 'f'}, {ColorToRGB(clBtnShadow), 's'},
                                   {ColorToRGB(cl3DDkShadow), 'd'},
                                   {ColorToRGB(cl3DLight), 'l'}, {ColorToRGB(clGrayText), 'g'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WhiteCanvas canvas(13, 13);
    TRect r = Rect(0, 0, 13, 13);
    EXPECT_TRUE(DrawFrameControl(canvas->Handle(), r, DFC_BUTTON, c.state));
    EXPECT_EQ(Ascii(canvas.C.get(), 13, 13, legend), c.expected);
  }
}

TEST(GfxPixels, BlitsGradientsAndPatternBrush) {
  WhiteCanvas src(4, 2), dst(4, 2);
  src->SetPixel(0, 0, clBlack);
  src->SetPixel(3, 1, clRed);
  dst->CopyRect(Rect(0, 0, 4, 2), src.C.get(), Rect(0, 0, 4, 2));
  EXPECT_EQ(Ascii(dst.C.get(), 4, 2, {{clRed, 'r'}}), Rows({"#...", "...r"}));
  // XOR with itself is black, a second XOR brings it back; stretching doubles pixels.
  BitBlt(dst->Handle(), 0, 0, 4, 2, src->Handle(), 0, 0, SRCINVERT);
  EXPECT_EQ(Ascii(dst.C.get(), 4, 2), Rows({"####", "####"}));
  BitBlt(dst->Handle(), 0, 0, 4, 2, src->Handle(), 0, 0, SRCINVERT);
  EXPECT_EQ(Ascii(dst.C.get(), 4, 2, {{clRed, 'r'}}), Rows({"#...", "...r"}));
  WhiteCanvas big(4, 2);
  // The source is just the two pixels black and white of the top row. Each is widened to two
  // columns and the single row is repeated, so the red pixel in row 1 must not appear.
  StretchBlt(big->Handle(), 0, 0, 4, 2, src->Handle(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(Ascii(big.C.get(), 4, 2), Rows({"##..", "##.."}));

  // A plain copy at the same size: the clip's pieces only, black where the source ends, and a
  // copy within one surface reads the pixels as they were.
  WhiteCanvas stripe(5, 1), clipped(5, 2);
  stripe->SetPixel(0, 0, clRed);
  stripe->SetPixel(2, 0, clBlack);
  ExcludeClipRect(clipped->Handle(), 2, 0, 3, 2);
  // Starting at source column -1 shifts the stripe right by one. Column 0 has no source and turns
  // black, column 1 gets the red, column 2 is clipped and stays white, column 3 gets the black.
  // Row 1 lies below the one-row source, so it is black except in the clipped column.
  BitBlt(clipped->Handle(), 0, 0, 5, 2, stripe->Handle(), -1, 0, SRCCOPY);
  // The clip is dropped before the pixels are read back, because GDI won't read a pixel outside
  // the clip region.
  SelectClipRgn(clipped->Handle(), nullptr);
  EXPECT_EQ(Ascii(clipped.C.get(), 5, 2, {{clRed, 'r'}}), Rows({"#r.#.", "##.##"}));
  // The ranges overlap by three pixels. Copying from left to right straight in place would read
  // the red just written and smear it over the whole row; reading the old pixels gives the stripe
  // shifted by one.
  BitBlt(stripe->Handle(), 1, 0, 4, 1, stripe->Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(Ascii(stripe.C.get(), 5, 1, {{clRed, 'r'}}), Rows({"rr.#."}));

  WhiteCanvas g(2, 5);
  TRIVERTEX v[2];
  v[0].x = 0, v[0].y = 0, v[0].Red = v[0].Green = v[0].Blue = 0;
  // Vertex colours have 16 bits per channel with the visible value in the high byte, so 0xFF00 is
  // 255. Over four rows that is 63.75 a row: row 2 is 127.5, cut to 127, and row 3 is 191.25, cut
  // to 191.
  v[1].x = 2, v[1].y = 4, v[1].Red = v[1].Green = v[1].Blue = 0xFF00;
  GRADIENT_RECT gr{0, 1};
  ASSERT_TRUE(GradientFill(g->Handle(), v, 2, &gr, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(g->Pixel(1, 0), 0);
  EXPECT_EQ(g->Pixel(0, 2), static_cast<TColor>(RGB(127, 127, 127)));
  EXPECT_EQ(g->Pixel(0, 3), static_cast<TColor>(RGB(191, 191, 191)));
  EXPECT_EQ(g->Pixel(0, 4), clWhite);  // outside the gradient's rectangle

  WhiteCanvas p(4, 2);
  p->Brush()->SetPatternBitmap(AllocPatternBitmap(clBlack, clWhite));
  p->FillRect(Rect(0, 0, 4, 2));
  EXPECT_EQ(Ascii(p.C.get(), 4, 2), Rows({"#.#.", ".#.#"}));
  // Asking twice for the same pair of colours yields the same bitmap, so it is shared: a caller
  // that altered or freed it would affect the others.
  EXPECT_EQ(AllocPatternBitmap(clBlack, clWhite), AllocPatternBitmap(clBlack, clWhite));
}

// Solid fills go by whole vector stores with unaligned heads and tails: every width at every
// alignment must cover exactly its pixels, and outlines of boxes drawn as spans must be the
// pixels a thin pen's polyline around them gives.
TEST(GfxPixels, SolidRowsAndBoxOutlinesCoverExactlyTheirPixels) {
  constexpr Integer kW = 48;
  HBRUSH black = CreateSolidBrush(0);
  for (Integer left = 0; left < 5; ++left)
    for (Integer width = 1; left + width <= kW; ++width) {
      WhiteCanvas c(kW, 1);
      FillRect(c->Handle(), Rect(left, 0, left + width, 1), black);
      // Built by hand from the three runs: for left 2 and width 3 that is two dots, three marks
      // and 43 dots. A store that spills over or falls short by one pixel changes the string.
      std::string want(left, '.');
      want += std::string(width, '#') + std::string(kW - left - width, '.') + "\n";
      ASSERT_EQ(Ascii(c.C.get(), kW, 1), want) << "left " << left << " width " << width;
    }
  DeleteObject(black);

  // The second box is one pixel wide and the third one pixel high, where opposite sides fall on
  // the same pixels. The last one ends exactly at the canvas's right and bottom edges.
  const TRect boxes[] = {Rect(1, 1, 4, 7), Rect(5, 0, 6, 3), Rect(7, 2, 11, 3), Rect(9, 4, 14, 8)};
  WhiteCanvas spans(14, 8), pen(14, 8);
  ASSERT_TRUE(FrameBoxes(spans->Handle(), boxes, 4, 0));
  for (const TRect& b : boxes) {
    // Right and Bottom are exclusive, hence the -1. The first point is repeated at the end because
    // a polyline skips its last point: this closes the left side, and the skipped pixel has
    // already been painted as the start.
    const TPoint outline[] = {{b.Left, b.Top}, {b.Right - 1, b.Top}, {b.Right - 1, b.Bottom - 1}, {b.Left, b.Bottom - 1},
                              {b.Left, b.Top}};
    Polyline(pen->Handle(), outline, 5);
  }
  EXPECT_EQ(Ascii(spans.C.get(), 14, 8), Ascii(pen.C.get(), 14, 8));
  // Other mixes are the pen's: nothing drawn, the caller falls back.
  SetROP2(spans->Handle(), R2_XORPEN);
  EXPECT_FALSE(FrameBoxes(spans->Handle(), boxes, 4, 0));
  EXPECT_EQ(Ascii(spans.C.get(), 14, 8), Ascii(pen.C.get(), 14, 8));
}

// A brush remade with new values is taken up anew by a DC selecting it, while what a DC
// copied before stays; a stock brush is never changed.
TEST(GfxGdi, RemadeBrushesAreSelectedAnew) {
  WhiteCanvas c(2, 1);
  HDC dc = c->Handle();
  HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(dc, b);
  // From here on the result is used in place of the old handle, as a caller must: a remake may
  // return another handle, which the stock brush below shows.
  HBRUSH same = RemakeBrush(b, LOGBRUSH{BS_SOLID, RGB(0, 0, 255), 0});
  PatBlt(dc, 0, 0, 1, 1, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));  // the DC's copy
  SelectObject(dc, same);
  PatBlt(dc, 1, 0, 1, 1, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
  // The earlier brush goes back into the DC before the remade one is deleted, so the DC is not
  // left with a deleted object selected.
  SelectObject(dc, old);
  DeleteObject(same);

  HBRUSH stock = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // Stock objects are shared by whoever asks for them, so the new values must go into a separate
  // brush. The fill that follows shows the stock one is still white.
  HBRUSH made = RemakeBrush(stock, LOGBRUSH{BS_SOLID, 0, 0});
  EXPECT_NE(made, stock);
  FillRect(dc, Rect(0, 0, 2, 1), stock);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  DeleteObject(made);
}

TEST(GfxGdi, ObjectsSelectionAndStates) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(4, 4);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  ASSERT_NE(oldBmp, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  DeleteObject(pen);  // the DC keeps its copy
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 3, 0);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(SaveDC(dc), 1);
  SetROP2(dc, R2_XORPEN);
  SetBkMode(dc, TRANSPARENT);
  EXPECT_EQ(SaveDC(dc), 2);
  SetWindowOrgEx(dc, 5, 5, nullptr);
  // Going back to level 1 drops level 2 with it and undoes whatever came after the first save: the
  // XOR mode, the transparent background and the moved origin.
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_FALSE(RestoreDC(dc, 1));  // gone with the restore
  TRect box;
  // Taking the left two columns from the 4x4 surface leaves a single rectangle, hence SIMPLEREGION
  // and a clip box of (2,0,4,4).
  EXPECT_EQ(ExcludeClipRect(dc, 0, 0, 2, 4), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, Rect(2, 0, 4, 4));
  EXPECT_EQ(SetPixel(dc, 0, 0, 0), CLR_INVALID);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 9, 9), CLR_INVALID);
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  // Deleting a stock object reports success but must leave it usable, so the handle is asked for
  // again right after.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  DeleteDC(dc);
}

// Whoever draws on the canvas's DC finds the canvas's objects in it; state set on the DC after
// that stays until the canvas's own objects change.
TEST(GfxCanvasHandle, TheHandleCarriesTheCanvasObjects) {
  WhiteCanvas c(8, 8);
  c->Font()->SetColor(clRed);
  c->Pen()->SetColor(clBlue);
  c->Pen()->SetMode(pmXor);
  c->Brush()->SetColor(clYellow);
  c->Brush()->SetStyle(bsSolid);
  HDC dc = c->Handle();
  EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(ColorToRGB(clRed)));
  EXPECT_EQ(GetBkColor(dc), static_cast<COLORREF>(ColorToRGB(clYellow)));
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  // Plain GDI calls that name neither pen nor mode, so both must have come from the canvas. White
  // 0xFFFFFF XOR blue 0xFF0000 gives 0x00FFFF.
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 4, 0);
  EXPECT_EQ(c->Pixel(1, 0), static_cast<TColor>(ColorToRGB(clWhite) ^ ColorToRGB(clBlue)));
  ::FillRect(dc, Rect(0, 4, 8, 8), static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
  EXPECT_EQ(c->Pixel(2, 6), clYellow);
  // The caller's own settings survive a second look at the handle ...
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 255, 0));
  EXPECT_EQ(c->Handle(), dc);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 255, 0));
  // ... until the canvas's object changes.
  c->Font()->SetColor(clNavy);
  // The returned handle isn't needed; the call makes sure the DC is up to date before it is read.
  // The new text colour replaces the caller's green, while the transparent background mode, which
  // the font has no part in, survives.
  c->Handle();
  EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(ColorToRGB(clNavy)));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
}

// Widths worked out by hand: the fixed measurer for the canvas tests.
class GfxCanvas : public ::testing::Test {
 protected:
  // The measurer is shared beyond this test, and the fixed one is a member that dies with the
  // fixture. TearDown therefore has to put the previous one back before the pointer would dangle.
  void SetUp() override { fPrevious = SetTextMeasurer(&fFixed); }
  void TearDown() override { SetTextMeasurer(fPrevious); }
  TFixedTextMeasurer fFixed;
  ITextMeasurer* fPrevious = nullptr;
};

TEST_F(GfxCanvas, RecorderLogsEveryCallWithItsState) {
  WhiteCanvas c(40, 30);
  TCanvasRecorder rec;
  // Attached after the canvas has been painted white, so that first fill isn't in the log and the
  // expected list starts with the test's own calls.
  c->SetRecorder(&rec);
  c->Pen()->SetColor(clRed);
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, 2, 2));
  c->FrameRect(Rect(0, 0, 3, 3));
  c->Rectangle(1, 2, 3, 4);
  c->RoundRect(0, 0, 8, 8, 2, 2);
  c->Ellipse(0, 0, 5, 5);
  c->Polygon({{0, 0}, {4, 0}, {0, 4}});
  c->Polyline({{0, 0}, {4, 4}});
  // The second list splits the points: two for the first line and two for the second, so (1,1) and
  // (2,2) are not joined.
  c->PolyPolyline({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {2, 2});
  c->MoveTo(1, 1);
  c->LineTo(5, 1);
  c->DrawFocusRect(Rect(0, 0, 4, 4));
  c->SetPixel(1, 1, clBlue);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(2, 3, u"Hi");
  c->TextRect(Rect(0, 0, 10, 10), 1, 1, u"ab");
  TRect r = Rect(0, 0, 30, 20);
  String s = u"&OK";
  // The log writes the format as a set in hex: $00004004 has two bits set, 2 and 14, one for each
  // of the two flags given here.
  c->TextRect(r, s, TextFormat({tfCenter, tfSingleLine}));
  TRect f = Rect(0, 0, 6, 6);
  // The helper shows up as one entry of its own and not as the lines it is made of. It also
  // shrinks the rectangle it is given by the frame's width, so f goes from (0,0,6,6) to (1,1,5,5).
  Frame3D(c.C.get(), f, clBtnHighlight, clBtnShadow, 1);
  DrawButtonFace(c.C.get(), Rect(0, 0, 20, 10), 1, false, false);
  const std::vector<String> expected = {
      u"FillRect(0,0,2,2)",
      u"FrameRect(0,0,3,3)",
      u"Rectangle(1,2,3,4) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"RoundRect(0,0,8,8,2,2) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"Ellipse(0,0,5,5) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"Polygon([0,0 4,0 0,4]) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"Polyline([0,0 4,4]) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"PolyPolyline([0,0 1,1 2,2 3,3],2,2) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"MoveTo(1,1)",
      u"LineTo(5,1) pen=clRed/1/psDot/pmCopy brush=clBtnFace/bsSolid",
      u"DrawFocusRect(0,0,4,4)",
      u"SetPixel(1,1,clBlue)",
      u"TextOut(2,3,'Hi') brush=clBtnFace/bsClear font=Tahoma/-11/clWindowText",
      u"TextRect(0,0,10,10,1,1,'ab') brush=clBtnFace/bsClear font=Tahoma/-11/clWindowText",
      u"TextRect(0,0,30,20,'&OK',$00004004) brush=clBtnFace/bsClear font=Tahoma/-11/clWindowText",
      u"Frame3D(0,0,6,6,clBtnHighlight,clBtnShadow,1)",
      u"DrawButtonFace(0,0,20,10,1,up)",
  };
  EXPECT_EQ(rec.Log, expected);
  EXPECT_EQ(f, Rect(1, 1, 5, 5));
  // TextRect, Frame3D and DrawButtonFace all ran after that TextOut, so this also shows that they
  // leave the pen position where it was.
  EXPECT_EQ(c->PenPos(), (TPoint{2 + 12, 3}));  // after TextOut: 2 + two 6-pixel characters
  TEXTMETRIC tm;
  ASSERT_TRUE(c->GetTextMetrics(tm));
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAveCharWidth, 6);
  EXPECT_EQ(c->TextExtent(u"abc"), (TSize{18, 13}));
}

TEST_F(GfxCanvas, DrawingWithoutDcRaisesMeasuringWorks) {
  TOwned<TCanvas> c = NewOwned<TCanvas>();
  EXPECT_THROW(c->FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
  // Measuring goes to the text measurer and needs no DC: four characters of 6 pixels make 24.
  EXPECT_EQ(c->TextWidth(u"abcd"), 24);
  TRect r = Rect(0, 0, 100, 0);
  String s = u"a b";
  // With tfCalcRect the call resizes the rectangle instead of drawing, so it works without a DC as
  // well. Three characters narrow the width from 100 to 18, and the height grows from 0 to one
  // line of 13.
  c->TextRect(r, s, TextFormat({tfCalcRect}));
  EXPECT_EQ(r, Rect(0, 0, 18, 13));
  // Lock is re-entrant on one thread and counted.
  c->Lock();
  // A successful TryLock counts like Lock, so it needs an Unlock of its own; hence the two below.
  EXPECT_TRUE(c->TryLock());
  EXPECT_EQ(c->LockCount(), 2);
  c->Unlock();
  c->Unlock();
}

// --- Goldens: small patterns compared exactly; UPDATE_GOLDEN=1 rewrites them ---

TEST(GfxGolden, SmallPatternsAt96Dpi) {
  struct Case {
    const char* name;
    std::function<void(TMemoryCanvas*)> draw;
  } cases[] = {
      {"edges",
       [](TMemoryCanvas* c) {
         c->Brush()->SetColor(clNavy);
         c->FillRect(Rect(1, 1, 5, 5));
         c->Brush()->SetColor(clYellow);
         c->Rectangle(6, 1, 12, 7);
         c->MoveTo(1, 9);
         c->LineTo(11, 9);
         c->MoveTo(1, 10);
         c->LineTo(6, 15);
       }},
      {"roundrect_ellipse",
       [](TMemoryCanvas* c) {
         c->Brush()->SetColor(clLime);
         c->RoundRect(1, 1, 9, 7, 2, 2);
         c->RoundRect(1, 8, 15, 15, 6, 6);
         c->Ellipse(9, 1, 15, 7);
       }},
      {"dotted_pen",
       [](TMemoryCanvas* c) {
         c->Pen()->SetStyle(psDot);
         c->MoveTo(0, 1);
         // As the end is left out, 16 is needed to reach column 15, the last one of the canvas.
         c->LineTo(16, 1);
         c->Brush()->SetStyle(bsClear);
         c->Rectangle(2, 4, 14, 14);
       }},
      {"focus_rect",
       [](TMemoryCanvas* c) {
         c->DrawFocusRect(Rect(1, 1, 15, 15));
         c->DrawFocusRect(Rect(4, 4, 11, 10));
       }},
      {"frame3d",
       [](TMemoryCanvas* c) {
         TRect r = Rect(1, 1, 15, 15);
         // The first call shrinks r by 2 on each side to (3,3,13,13), so the second frame sits
         // directly inside it with no gap.
         Frame3D(c, r, clBtnHighlight, clBtnShadow, 2);
         Frame3D(c, r, clBlack, clRed, 1);
       }},
      {"check_box",
       [](TMemoryCanvas* c) {
         TRect a = Rect(1, 1, 14, 14);
         DrawFrameControl(c->Handle(), a, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
       }},
      {"drawedge",
       [](TMemoryCanvas* c) {
         // Four 8x8 tiles that together cover the 16x16 canvas without overlapping, so one golden
         // holds four kinds of edge.
         TRect a = Rect(0, 0, 8, 8), b = Rect(8, 0, 16, 8), d = Rect(0, 8, 8, 16), e = Rect(8, 8, 16, 16);
         DrawEdge(c->Handle(), a, EDGE_RAISED, BF_RECT | BF_MIDDLE);
         DrawEdge(c->Handle(), b, EDGE_SUNKEN, BF_RECT);
         DrawEdge(c->Handle(), d, EDGE_ETCHED, BF_RECT);
         DrawFrameControl(c->Handle(), e, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = NewOwned<TMemoryCanvas>(16, 16);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(Rect(0, 0, 16, 16));
    c.draw(canvas.get());
    // The case name identifies the golden to compare with, so renaming a case means its golden has
    // to follow.
    CheckGolden(canvas.get(), c.name);
  }
}

}  // namespace
