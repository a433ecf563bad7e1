/*
 * Tests the image control, which takes its picture from a named list or from a resource, and the
 * conversions between PNG, bitmap and icon beneath it. The control's list name and image index
 * work in order: the name is only remembered, and a changed index fetches the picture and resizes
 * the control. The conversion tests build tiny pictures in memory and compare raw pixels, where
 * the top byte is alpha.
 */
#include "controls/ImageRegistryFixture.h"
#include "controls/uNCLImage.h"
#include "sys/vcl/gfx/Resources.h"

namespace {

// A 2 x 1 PNG: a red pixel and one of the given alpha.
TOwned<TPNGImage> TwoPixelPng(bool withAlpha) {
  TRawImage raw;
  raw.Width = 2;
  raw.Height = 1;
  // The second pixel is blue either way; with alpha it is fully clear, so its blue must not show
  // after the conversion.
  raw.Pixels = {0xFFFF0000u, withAlpha ? 0x000000FFu : 0xFF0000FFu};
  raw.HasAlpha = withAlpha;
  std::vector<uint8_t> bytes = EncodePng(raw);
  auto png = NewOwned<TPNGImage>();
  png->LoadFromBytes(bytes.data(), bytes.size());
  return png;
}

}  // namespace

struct ImageTest : ImageRegistryFixture {
  void SetUp() override {
    ImageRegistryFixture::SetUp();
    image = New<TNCLImage>(nullptr);
  }
  void TearDown() override {
    FreeObj(image);
    ImageRegistryFixture::TearDown();
  }
  // Reads column 3 of row 3, inside the glyph's frame. It needs a picture that holds a bitmap, as
  // one taken from a list does.
  uint32_t PictureInside() { return image->Picture()->Bitmap()->ToRaw().Pixels[3 * image->Picture()->Width() + 3] & 0xFFFFFF; }
  TNCLImage* image = nullptr;
};

TEST_F(ImageTest, ImageFromNamedList) {
  EXPECT_EQ(image->ImageIndex(), -1);
  EXPECT_TRUE(image->IsPictureStored());
  image->SetImageListName(u"ButtonImages");
  EXPECT_TRUE(image->Picture()->Graphic() == nullptr);  // the name alone loads nothing
  image->SetImageIndex(1);
  // A picture fetched by name and index can be fetched again, so it isn't stored with the form.
  EXPECT_FALSE(image->IsPictureStored());
  EXPECT_EQ(image->Picture()->Width(), 40);
  EXPECT_EQ(image->Width(), 40);
  EXPECT_EQ(image->Height(), 20);
  EXPECT_EQ(PictureInside(), 0x008000u);

  image->SetImageIndex(-1);  // ignored
  EXPECT_EQ(image->ImageIndex(), 1);
  image->SetImageListName(u"ComponentImages");
  image->SetImageIndex(1);  // unchanged: no refresh
  // Still 40 wide, the size of a ButtonImages picture, although the name already says
  // ComponentImages, whose pictures are 16 wide.
  EXPECT_EQ(image->Picture()->Width(), 40);
  image->SetImageIndex(0);
  EXPECT_EQ(image->Picture()->Width(), 16);
  EXPECT_EQ(image->Width(), 16);

  image->SetImageListName(u"NoSuchList");
  // The unknown name was accepted above and fails only here, when a new index makes the control
  // look the list up.
  EXPECT_THROW(image->SetImageIndex(2), EImageListACe);
}

TEST_F(ImageTest, LoadFromResourceName) {
  // A resource is loaded as the whole strip, not as one image, so the width is that of all images
  // side by side.
  image->LoadFromResourceName(0, u"ComponentImages", u"bmp");
  ASSERT_NE(dynamic_cast<TBitmap*>(image->Picture()->Graphic()), nullptr);
  EXPECT_EQ(image->Picture()->Width(), 16 * kComponentImagesCount);
  // The extension picks the graphic class, and its case doesn't matter.
  image->LoadFromResourceName(0, u"ButtonImages", u"Png");
  ASSERT_NE(dynamic_cast<TPNGImage*>(image->Picture()->Graphic()), nullptr);
  EXPECT_EQ(image->Picture()->Width(), 40 * 8);
  try {
    image->LoadFromResourceName(0, u"ButtonImages", u"gif");
    ADD_FAILURE();
  } catch (const ENCLImage& e) {
    EXPECT_EQ(e.Message(), String(u"Neznámá přípona souboru (ButtonImages gif)"));
  }
  // The failed load leaves the former picture in place: 40 * 8 = 320 wide.
  EXPECT_EQ(image->Picture()->Width(), 40 * 8);
}

TEST_F(ImageTest, PngToBitmap) {
  for (bool alpha : {true, false}) {
    SCOPED_TRACE(alpha);
    auto png = TwoPixelPng(alpha);
    EXPECT_EQ(png->TransparencyMode() == ptmPartial, alpha);
    auto b = NewOwned<TBitmap>();
    png->AssignTo(b.get());
    ASSERT_EQ(b->Width(), 2);
    ASSERT_EQ(b->Height(), 1);
    TRawImage raw = b->ToRaw();
    EXPECT_EQ(raw.Pixels[0] & 0xFFFFFF, 0xFF0000u);
    // Only a PNG with partial transparency becomes a 32-bit bitmap with defined alpha, blended
    // over white. The opaque one keeps its blue.
    if (alpha) {
      EXPECT_EQ(b->PixelFormat(), pf32bit);
      EXPECT_EQ(b->AlphaFormat(), afDefined);
      EXPECT_EQ(raw.Pixels[1] & 0xFFFFFF, 0xFFFFFFu);  // the clear pixel shows the white ground
    } else {
      EXPECT_EQ(raw.Pixels[1] & 0xFFFFFF, 0x0000FFu);
    }
  }
}

TEST_F(ImageTest, IconConversions) {
  auto b = NewOwned<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(3, 2);
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, 3, 2));
  b->Canvas()->Brush()->SetColor(clBlue);
  // The right and bottom edges are exclusive, so this paints pixels 1 and 2 of the top row. The
  // bottom-left pixel stays fuchsia and thus sets the mask colour.
  b->Canvas()->FillRect(Rect(1, 0, 3, 1));
  auto icon = NewOwned<TIcon>();
  TPmBitmap::ConvertBitmapToIcon(b.get(), icon.get());
  ASSERT_EQ(icon->Width(), 3);
  TRawImage ic = icon->Image()->ToRaw();
  // Clear where the mask is (the bottom-left colour), opaque elsewhere.
  EXPECT_EQ(ic.Pixels, (std::vector<uint32_t>{0, 0xFF0000FFu, 0xFF0000FFu, 0, 0, 0}));

  auto back = NewOwned<TBitmap>();
  TPmBitmap::ConvertIconToBitmap(icon.get(), back.get());
  EXPECT_EQ(back->PixelFormat(), pf32bit);
  EXPECT_EQ(back->AlphaFormat(), afDefined);
  TRawImage br = back->ToRaw();
  EXPECT_EQ(br.Pixels[1], 0xFF0000FFu);
  // Transparency survives the way back as zero alpha; the colour under it is not checked.
  EXPECT_EQ(br.Pixels[0] >> 24, 0u);

  auto empty = NewOwned<TPmBitmap>();
  // An empty bitmap leaves the icon as it was, 3 wide, while a null icon trips an assertion.
  empty->ConvertToIcon(icon.get());
  EXPECT_EQ(icon->Width(), 3);
  EXPECT_THROW(empty->ConvertFromIcon(nullptr), EAssertionFailed);
}

TEST(NCLImageFormatsTest, PngAndJpgAreReadByTheLibraryClasses) {
  EXPECT_EQ(TPicture::FileFormatClass(u"png"), TPNGImage::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u"JPG"), TPmGDIPPicture::StaticClass());
}
