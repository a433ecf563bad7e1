// The built-in strips: geometry, fuchsia masks, the one colour variant; the stock icons.
#include <gtest/gtest.h>

#include <set>

#include "common/TestSupport.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/gfx/Resources.h"

namespace {

TEST(GfxResources, FiftyEightStripsWithTheirGeometry) {
  ASSERT_EQ(BuiltInStrips().size(), 58u);
  for (const TBuiltInStrip& s : BuiltInStrips()) {
    SCOPED_TRACE(U8(s.Name));
    auto b = NewOwned<TBitmap>();
    b->LoadFromResourceName(0, s.Name);
    EXPECT_EQ(b->Height(), s.Height);
    EXPECT_EQ(b->Width() % s.Width, 0);
    auto list = TOwned<TImageList>(TImageList::CreateSize(s.Width, s.Height));
    list->AddMasked(b.get(), clFuchsia);
    EXPECT_EQ(list->Count(), s.Images);
    EXPECT_EQ(b->Canvas()->Pixel(0, 0), clFuchsia);  // the mask colour frames every glyph
  }
  auto b = NewOwned<TBitmap>();
  b->LoadFromResourceName(0, u"MultigridInPlaceEditorStyleImages");  // the other spelling
  EXPECT_EQ(b->Width(), 13 * kBuiltInStripImages);
  // The row indicators are single pictures, 13 pixels and 26 in their double size.
  for (const char16_t* name : {u"DBGARROW", u"DBEDIT", u"DBINSERT", u"DBMULTIDOT", u"DBMULTIARROW"}) {
    b->LoadFromResourceName(0, name);
    EXPECT_EQ(b->Width(), 13) << U8(name);
    EXPECT_EQ(b->Height(), 13) << U8(name);
    b->LoadFromResourceName(0, String(name) + u"_20X");
    EXPECT_EQ(b->Width(), 26) << U8(name);
    EXPECT_EQ(b->Height(), 26) << U8(name);
  }
  b->LoadFromResourceName(0, u"GridIndicators_1");
  EXPECT_EQ(b->Height(), 7);
  EXPECT_TRUE(BuiltInBitmapExists(u"gridindicators_1"));
  EXPECT_FALSE(BuiltInBitmapExists(u"ButtonImages_1"));
  EXPECT_THROW(b->LoadFromResourceName(0, u"NoSuchImages"), EResNotFound);
}

// The edits' buttons draw these: each state of each glyph shows, in its own line colour; the
// places nobody asks for stay clear.
TEST(GfxResources, ComponentImagesHoldTheButtonGlyphs) {
  auto b = NewOwned<TBitmap>();
  b->LoadFromResourceName(0, u"ComponentImages");
  auto list = TOwned<TImageList>(TImageList::CreateSize(16, 16));
  list->AddMasked(b.get(), clFuchsia);
  ASSERT_EQ(list->Count(), kComponentImagesCount);
  auto shown = [&](Integer index) {
    auto icon = NewOwned<TIcon>();
    list->GetIcon(index, icon.get());
    TRawImage raw = icon->Image()->ToRaw();
    std::set<uint32_t> colours;
    for (uint32_t p : raw.Pixels)
      if (p >> 24) colours.insert(p & 0xFFFFFF);
    return colours;
  };
  for (Integer first : {kDropDownGlyphs, kCalendarGlyphs, kFolderGlyphs}) {
    std::set<uint32_t> lines;
    for (Integer state = 0; state < 6; ++state) {
      std::set<uint32_t> colours = shown(first + state);
      EXPECT_FALSE(colours.empty()) << first + state;
      EXPECT_EQ(colours.count(0xFF0000u), 0u) << first + state;
      if (!colours.empty()) lines.insert(*colours.begin());
    }
    EXPECT_EQ(lines.size(), 6u) << "glyph from " << first;
  }
  for (Integer unused = 6; unused < kCalendarGlyphs; ++unused) EXPECT_TRUE(shown(unused).empty()) << unused;
}

// The four stock signs on a clear ground, each told by its face and its white or black mark.
TEST(GfxResources, StockIcons) {
  struct {
    Integer id;
    TPoint face, mark;
    uint32_t faceRgb, markRgb;
  } const cases[] = {
      {IDI_EXCLAMATION, {9, 26}, {16, 15}, 0xFFC800, 0x000000},  // amber triangle, "!"
      {IDI_HAND, {5, 16}, {16, 16}, 0xD02828, 0xFFFFFF},        // red disc, cross
      {IDI_ASTERISK, {5, 16}, {16, 8}, 0x0064C8, 0xFFFFFF},     // blue disc, "i"
      {IDI_QUESTION, {5, 16}, {16, 18}, 0x0064C8, 0xFFFFFF},    // blue disc, "?"
  };
  for (const auto& c : cases) {
    auto icon = NewOwned<TIcon>();
    LoadStockIcon(c.id, icon.get());
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);
    TRawImage raw = icon->Image()->ToRaw();
    auto at = [&](TPoint p) { return raw.Pixels[p.Y * 32 + p.X]; };
    EXPECT_EQ(at({0, 0}) >> 24, 0u) << c.id;  // clear corner
    EXPECT_EQ(at(c.face), 0xFF000000u | c.faceRgb) << c.id;
    EXPECT_EQ(at(c.mark), 0xFF000000u | c.markRgb) << c.id;
  }
  auto icon = NewOwned<TIcon>();
  EXPECT_THROW(LoadStockIcon(1, icon.get()), EResNotFound);
}

}  // namespace
