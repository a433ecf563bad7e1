/*
 * Checks a splitter by its default properties, by the pixels it paints and by the colours it
 * reports for each scheme. The painting test puts a splitter on the fixture's form, repaints, and
 * turns a strip of pixels across it into a string of x and dots. Named colours come from a style
 * manager that is there only while a TStyleManagerScope is alive, so the place where that scope is
 * declared decides which colours a splitter sees.
 */
#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "editors/uNCLSplitter.h"

namespace {

class SplitterTest : public EditorsFixture {
 public:
  TNCLSplitter* NewSplitter(TAlign align) {
    auto* s = New<TNCLSplitter>(form);
    s->SetAlign(align);
    s->SetParent(form);
    // Five pixels across is an odd number, so a one-pixel line has an exact centre at offset 2.
    if (align == alTop || align == alBottom) s->SetHeight(5);
    else s->SetWidth(5);
    return s;
  }
  // Which columns (vertical splitter) or rows (horizontal) across it show the colour.
  String Across(TNCLSplitter* s, COLORREF colour) {
    form->Invalidate();
    driver->PumpUntilIdle();
    HDC dc = GetDC(form->Handle());
    const bool vertical = s->Align() == alLeft || s->Align() == alRight;
    String r;
    const Integer n = vertical ? s->Width() : s->Height();
    for (Integer i = 0; i < n; ++i) {
      // The device context is the form's, so the splitter's Left and Top are added. The strip is
      // read 10 pixels along the splitter, which must therefore be longer than that.
      TColor c = vertical ? GetPixel(dc, s->Left() + i, s->Top() + 10) : GetPixel(dc, s->Left() + 10, s->Top() + i);
      r += c == static_cast<TColor>(colour) ? u"x" : u".";
    }
    ReleaseDC(form->Handle(), dc);
    return r;
  }
  void Hover(TNCLSplitter* s, bool on) {
    s->Perform(on ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(s));
  }
};

TEST_F(SplitterTest, ANewSplitterIsAFiveByFivePaperSplitterThatDoesNotSnap) {
  auto* s = New<TNCLSplitter>(form);
  EXPECT_EQ(s->Width(), 5);
  EXPECT_EQ(s->Height(), 5);
  EXPECT_FALSE(s->IsWidthStored());
  EXPECT_EQ(s->SplitterColor(), TNCLCustSplitter::scPaper);
  EXPECT_FALSE(s->AutoSnap());
  EXPECT_EQ(s->MinSize(), 30);
  EXPECT_FALSE(s->ParentColor());
  EXPECT_EQ(s->Color(), clBtnFace);
}

TEST_F(SplitterTest, TheLineIsCentredAndThickensOnHoverUnlessItCannotResize) {
  TStyleManagerScope manager;
  manager->Colors[u"acl_splitterbackcolor"] = 0x0000A0;
  manager->Colors[u"acl_splitterlinecolor"] = 0x00A000;
  manager->Colors[u"acl_splitterlinecolorover"] = 0xA00000;
  // A splitter that can resize grows from offset 2 to offsets 1 to 3 under the mouse. With rsNone
  // the width stays at one pixel, yet the line still changes to the hover colour, because
  // `hovered` is looked for in 0xA00000.
  struct Case {
    TAlign align;
    TResizeStyle resize;
    const char16_t* line;
    const char16_t* hovered;
  } cases[] = {
      {alLeft, rsPattern, u"..x..", u".xxx."},
      {alTop, rsUpdate, u"..x..", u".xxx."},
      {alRight, rsNone, u"..x..", u"..x.."},
  };
  for (const Case& c : cases) {
    TNCLSplitter* s = NewSplitter(c.align);
    s->SetSplitterColor(TNCLCustSplitter::scDivider);
    s->SetResizeStyle(c.resize);
    EXPECT_EQ(Across(s, 0x00A000), c.line) << c.align;
    EXPECT_EQ(Across(s, 0x0000A0), u"xx.xx") << c.align;
    Hover(s, true);
    EXPECT_EQ(Across(s, 0xA00000), c.hovered) << c.align;
    Hover(s, false);
    EXPECT_EQ(Across(s, 0x00A000), c.line) << c.align;
    FreeAndNil(s);
  }
}

TEST_F(SplitterTest, EachSchemeNamesItsColours) {
  TNCLSplitter* s = NewSplitter(alLeft);
  s->SetColor(0x333333);
  // Without a style manager every colour is the splitter's own.
  EXPECT_EQ(s->BackColor(), 0x333333);
  EXPECT_EQ(s->GetLineColorOver(), 0x333333);
  TStyleManagerScope manager;
  // Distinct small numbers show which name was looked up: a result of 4 can only come from
  // acl_splitterpaperbackcolor.
  const std::pair<const char16_t*, TColor> colours[] = {
      {u"acl_splitterbackcolor", 1}, {u"acl_splitterlinecolor", 2}, {u"acl_splitterlinecolorover", 3},
      {u"acl_splitterpaperbackcolor", 4}, {u"acl_splitterpaperlinecolor", 5}, {u"acl_splitterpaperlinecolorover", 6}};
  for (const auto& [name, value] : colours) manager->Colors[name] = value;
  // scPaper uses its hover colour 6 for the resting line too, while scInvisible keeps 5 there. A
  // value outside the named schemes, here 7, falls back to the scDivider colours.
  struct Case {
    TNCLCustSplitter::TNCLSplitterColor scheme;
    TColor back, line, over;
  } cases[] = {
      {TNCLCustSplitter::scDivider, 1, 2, 3},
      {TNCLCustSplitter::scPaper, 4, 6, 6},
      {TNCLCustSplitter::scColor, 0x333333, 0x333333, 0x333333},
      {TNCLCustSplitter::scInvisible, 4, 5, 6},
      {static_cast<TNCLCustSplitter::TNCLSplitterColor>(7), 1, 2, 3},
  };
  for (const Case& c : cases) {
    s->SetSplitterColor(c.scheme);
    EXPECT_EQ(s->BackColor(), c.back) << c.scheme;
    EXPECT_EQ(s->GetLineColor(), c.line) << c.scheme;
    EXPECT_EQ(s->GetLineColorOver(), c.over) << c.scheme;
  }
}
}  // namespace
