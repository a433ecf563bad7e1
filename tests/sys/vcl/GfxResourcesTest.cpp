// The built-in strips: geometry, fuchsia masks, the one colour variant; the stock icons.
#include <gtest/gtest.h>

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
    EXPECT_EQ(list->Count(), kBuiltInStripImages);
    EXPECT_EQ(b->Canvas()->Pixel(0, 0), clFuchsia);  // the mask colour frames every glyph
  }
  auto b = NewOwned<TBitmap>();
  b->LoadFromResourceName(0, u"MultigridInPlaceEditorStyleImages");  // the other spelling
  EXPECT_EQ(b->Width(), 13 * kBuiltInStripImages);
  b->LoadFromResourceName(0, u"GridIndicators_1");
  EXPECT_EQ(b->Height(), 7);
  EXPECT_TRUE(BuiltInBitmapExists(u"gridindicators_1"));
  EXPECT_FALSE(BuiltInBitmapExists(u"ButtonImages_1"));
  EXPECT_THROW(b->LoadFromResourceName(0, u"NoSuchImages"), EResNotFound);
}

TEST(GfxResources, StockIcons) {
  for (Integer id : {IDI_HAND, IDI_EXCLAMATION, IDI_QUESTION, IDI_ASTERISK}) {
    auto icon = NewOwned<TIcon>();
    LoadStockIcon(id, icon.get());
    EXPECT_EQ(icon->Width(), 32);
    EXPECT_EQ(icon->Height(), 32);
    TRawImage raw = icon->Image()->ToRaw();
    EXPECT_EQ(raw.Pixels[0] >> 24, 0u);         // clear corner
    EXPECT_EQ(raw.Pixels[16 * 32 + 3] >> 24, 255u);  // the sign
  }
  auto icon = NewOwned<TIcon>();
  EXPECT_THROW(LoadStockIcon(1, icon.get()), EResNotFound);
}

}  // namespace
