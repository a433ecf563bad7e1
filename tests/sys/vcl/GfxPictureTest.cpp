// Bitmaps, icons and pictures: format round trips, header facts, bad bytes refused.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "common/TestSupport.h"
#include "sys/system/Streams.h"
#include "sys/vcl/gfx/ImageCodecs.h"
#include "sys/vcl/gfx/Pictures.h"

namespace {

std::vector<uint8_t> StreamBytes(TGraphic* g) {
  auto s = NewOwned<TBytesStream>();
  g->SaveToStream(s.get());
  return s->Bytes();
}
TOwned<TPicture> PictureFrom(const std::vector<uint8_t>& bytes) {
  auto p = NewOwned<TPicture>();
  auto s = NewOwned<TBytesStream>(bytes);
  p->LoadFromStream(s.get());
  return p;
}

// A PNG by hand: signature, IHDR, optional PLTE and tRNS, one IDAT, IEND.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  auto be = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back((v >> s) & 0xFF);
  };
  be(static_cast<uint32_t>(body.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  be(static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}
// An icon file by hand: a directory, then each image's bytes.
std::vector<uint8_t> IconFile(const std::vector<std::pair<TSize, std::vector<uint8_t>>>& images) {
  std::vector<uint8_t> v = {0, 0, 1, 0, static_cast<uint8_t>(images.size()), 0};
  auto le32 = [](std::vector<uint8_t>& out, uint32_t x) {
    for (int i = 0; i < 4; ++i) out.push_back((x >> (8 * i)) & 0xFF);
  };
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (const auto& [size, bytes] : images) {
    v.insert(v.end(), {static_cast<uint8_t>(size.cx), static_cast<uint8_t>(size.cy), 0, 0, 1, 0, 32, 0});
    le32(v, static_cast<uint32_t>(bytes.size()));
    le32(v, offset);
    offset += static_cast<uint32_t>(bytes.size());
  }
  for (const auto& image : images) v.insert(v.end(), image.second.begin(), image.second.end());
  return v;
}
// A DIB: its 40-byte header (the given leading bytes, the rest zero), then the given parts.
// Sized once and filled, not grown: g++ 12 at -O3 takes a grown vector's copy for one out of
// bounds.
std::vector<uint8_t> Dib(std::initializer_list<uint8_t> head, std::initializer_list<std::initializer_list<uint8_t>> parts) {
  size_t size = 40;
  for (const auto& part : parts) size += part.size();
  std::vector<uint8_t> d(size, 0);
  std::copy(head.begin(), head.end(), d.begin());
  auto at = d.begin() + 40;
  for (const auto& part : parts) at = std::copy(part.begin(), part.end(), at);
  return d;
}
// A 2x2 DIB of 1 bit a pixel (black, white) with a mask clearing the bottom-right pixel.
std::vector<uint8_t> MonoDib() {
  return Dib({40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0},  // height counts the mask
             {{0, 0, 0, 0, 255, 255, 255, 0},                // palette: black, white
              {0x40, 0, 0, 0, 0x80, 0, 0, 0},                // rows bottom-up: (b, w), then (w, b)
              {0x40, 0, 0, 0, 0x00, 0, 0, 0}});              // mask bottom-up: bottom-right clear
}

// A 1x1 DIB of 16 bits 5-6-5 (bit fields): one green pixel, mask clear of it.
std::vector<uint8_t> BitFieldsDib() {
  return Dib({40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 16, 0, 3, 0, 0, 0},
             {{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},  // red, green, blue masks
              {0xE0, 0x07, 0, 0},                              // the pixel, its row padded to 4 bytes
              {0, 0, 0, 0}});                                  // the mask row
}
std::vector<uint8_t> PalettePng() {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0});  // 2x1, 8 bits, palette
  Chunk(png, "PLTE", {255, 0, 0, 0, 0, 255});
  Chunk(png, "tRNS", {0x80});  // the first entry half clear, the second opaque
  std::vector<uint8_t> raw = {0, 0, 1};
  uLongf len = compressBound(3);
  std::vector<uint8_t> z(len);
  compress(z.data(), &len, raw.data(), 3);
  z.resize(len);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

TEST(GfxPicture, BmpRoundTrips24And32) {
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    SCOPED_TRACE(pf == pf24bit ? "24" : "32");
    auto b = NewOwned<TBitmap>();
    b->SetPixelFormat(pf);
    if (pf == pf32bit) b->SetAlphaFormat(afDefined);
    b->SetSize(3, 2);
    uint8_t* row = b->ScanLine(1);
    row[0] = 0x10, row[1] = 0x20, row[2] = 0x30;  // B, G, R of (0,1)
    if (pf == pf32bit) row[3] = 0x80;
    std::vector<uint8_t> bytes = StreamBytes(b.get());
    auto p = PictureFrom(bytes);
    EXPECT_EQ(p->Graphic()->ClassName(), u"TBitmap");
    auto* back = static_cast<TBitmap*>(p->Graphic());
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(back->Height(), 2);
    EXPECT_EQ(back->PixelFormat(), pf);
    TRawImage raw = back->ToRaw();
    EXPECT_EQ(raw.Pixels[3] & 0xFFFFFF, 0x302010u);
    EXPECT_EQ(raw.Pixels[3] >> 24, pf == pf32bit ? 0x80u : 0xFFu);
    EXPECT_EQ(back->AlphaFormat(), pf == pf32bit ? afDefined : afIgnored);
  }
}

TEST(GfxPicture, PngKeepsPaletteAndTransparencyFacts) {
  std::vector<uint8_t> bytes = PalettePng();
  auto p = PictureFrom(bytes);
  ASSERT_EQ(p->Graphic()->ClassName(), u"TPngImage");
  auto* png = static_cast<TPngImage*>(p->Graphic());
  EXPECT_EQ(png->Header().ColorType, pctPalette);
  EXPECT_EQ(png->Header().BitDepth, 8);
  EXPECT_EQ(png->Header().Palette, (std::vector<uint32_t>{0xFF0000, 0x0000FF}));
  EXPECT_EQ(png->TransparencyMode(), ptmPartial);
  TRawImage raw = png->Bitmap()->ToRaw();
  EXPECT_EQ(raw.Pixels[0] >> 24, 0x80u);
  EXPECT_EQ(raw.Pixels[1], 0xFF0000FFu);
  // Saved as read, so a second load sees the same chunks.
  EXPECT_EQ(StreamBytes(png), bytes);
  auto copy = NewOwned<TPicture>();
  copy->Assign(p.get());
  EXPECT_EQ(static_cast<TPngImage*>(copy->Graphic())->Header().Palette.size(), 2u);
  // Drawn through its alpha: half red over white.
  auto c = NewOwned<TMemoryCanvas>(2, 1);
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 2, 1));
  png->Draw(c.get(), Rect(0, 0, 2, 1));
  EXPECT_EQ(c->Pixel(1, 0), clBlue);
  TColor half = c->Pixel(0, 0);
  EXPECT_EQ(half & 0xFF, 0xFF);
  EXPECT_NEAR((half >> 8) & 0xFF, 0x7F, 2);
}

TEST(GfxPicture, JpegThroughLibjpeg) {
  auto b = NewOwned<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(16, 8);
  b->Canvas()->Brush()->SetColor(static_cast<TColor>(RGB(200, 100, 50)));
  b->Canvas()->FillRect(Rect(0, 0, 16, 8));
  auto j = NewOwned<TJPEGImage>();
  j->Assign(b.get());
  std::vector<uint8_t> bytes = StreamBytes(j.get());
  ASSERT_GT(bytes.size(), 100u);
  auto p = PictureFrom(bytes);
  ASSERT_EQ(p->Graphic()->ClassName(), u"TJPEGImage");
  EXPECT_EQ(p->Width(), 16);
  EXPECT_EQ(p->Height(), 8);
  uint32_t px = static_cast<TJPEGImage*>(p->Graphic())->Bitmap()->ToRaw().Pixels[20];
  EXPECT_NEAR((px >> 16) & 0xFF, 200, 6);
  EXPECT_NEAR((px >> 8) & 0xFF, 100, 6);
  EXPECT_NEAR(px & 0xFF, 50, 6);
}

TEST(GfxPicture, BadBytesRaiseTheGraphicError) {
  std::vector<uint8_t> png = PalettePng();
  std::vector<uint8_t> hugePng = png;
  hugePng[16] = 0, hugePng[17] = 1, hugePng[18] = 0, hugePng[19] = 0;  // 65536 wide
  std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                              0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0};
  bmp.resize(60);  // declares 10000 x 10000 pixels, holds six bytes of them
  std::vector<uint8_t> jpegJunk = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  auto b = NewOwned<TBitmap>();
  b->SetSize(8, 8);
  auto j = NewOwned<TJPEGImage>();
  j->Assign(b.get());
  std::vector<uint8_t> jpegCut = StreamBytes(j.get());
  jpegCut.resize(jpegCut.size() / 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"unknown", {'h', 'e', 'l', 'l', 'o'}},
      {"png signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8)},
      {"png cut in its data", std::vector<uint8_t>(png.begin(), png.end() - 20)},
      {"png over the size limit", hugePng},
      {"bmp header only", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 20)},
      {"bmp declaring more pixels than its bytes", bmp},
      {"jpeg garbage", jpegJunk},
      {"jpeg cut", jpegCut},
      {"gif header only", {'G', 'I', 'F', '8', '9', 'a'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = NewOwned<TPicture>();
    EXPECT_THROW(p->LoadFromBytes(c.bytes.data(), c.bytes.size()), EInvalidGraphic);
    EXPECT_EQ(p->Graphic(), nullptr);
  }
}

TEST(GfxPicture, TransparencyScanLinesAndKeptFormats) {
  auto b = NewOwned<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(4, 3);
  b->Canvas()->SetPixel(0, 2, clFuchsia);
  EXPECT_EQ(b->TransparentMode(), tmAuto);
  EXPECT_EQ(b->TransparentColor(), clFuchsia);  // bottom-left
  b->SetTransparentColor(clRed);
  EXPECT_EQ(b->TransparentMode(), tmFixed);
  EXPECT_EQ(b->TransparentColor(), clRed);
  b->SetTransparentMode(tmAuto);
  EXPECT_EQ(b->TransparentColor(), clFuchsia);
  // Drawn transparent: the fuchsia pixel leaves the destination.
  b->SetTransparent(true);
  auto c = NewOwned<TMemoryCanvas>(4, 3);
  c->Brush()->SetColor(clBlack);
  c->FillRect(Rect(0, 0, 4, 3));
  b->Draw(c.get(), Rect(0, 0, 4, 3));
  EXPECT_EQ(c->Pixel(0, 2), clBlack);
  EXPECT_EQ(c->Pixel(1, 2), clWhite);

  // Rows in the declared format; writes show on the next other call.
  struct Case {
    TPixelFormat pf;
    std::vector<uint8_t> first;  // the row's first pixel after drawing clRed at (0,0)
  } cases[] = {{pf24bit, {0, 0, 255}}, {pf32bit, {0, 0, 255, 255}}, {pf8bit, {76}}};
  for (const auto& k : cases) {
    auto s = NewOwned<TBitmap>();
    s->SetPixelFormat(k.pf);
    s->SetSize(2, 2);
    s->Canvas()->SetPixel(0, 0, clRed);
    uint8_t* row = s->ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + k.first.size()), k.first);
    row[k.first.size()] = 0;  // (1,0) blue channel or grey level to 0
    EXPECT_NE(s->Canvas()->Pixel(1, 0), clWhite);
  }
  auto s = NewOwned<TBitmap>();
  s->SetSize(1, 1);
  EXPECT_THROW(s->ScanLine(1), EInvalidGraphic);
  // Emptied and refilled under a live canvas: drawing goes on, nothing leaks.
  s->Canvas();
  s->SetSize(0, 0);
  s->Canvas()->SetPixel(0, 0, clRed);
  s->SetSize(0, 0);
  s->SetSize(2, 2);
  s->Canvas()->SetPixel(1, 1, clRed);
  EXPECT_EQ(s->Canvas()->Pixel(1, 1), clRed);
  s->SetSize(0, 0);

  // GIF and metafile bytes: recognised, sized, kept; class names as the picture reports them.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 7, 0, 0, 0, 0, 0x3B};
  auto p = PictureFrom(gif);
  EXPECT_EQ(p->Graphic()->ClassName(), u"TGIFImage");
  EXPECT_EQ(p->Width(), 5);
  EXPECT_EQ(p->Height(), 7);
  EXPECT_EQ(StreamBytes(p->Graphic()), gif);
  EXPECT_EQ(TPicture::FileFormatClass(u"JPG"), TJPEGImage::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u"emf"), TMetafile::StaticClass());
  EXPECT_THROW(p->LoadFromFile(u"picture.xyz"), EInvalidGraphic);
  // Bitmap() turns another graphic into a bitmap of its size.
  auto png = PictureFrom(PalettePng());
  EXPECT_EQ(png->Bitmap()->Width(), 2);
  EXPECT_EQ(png->Graphic()->ClassName(), u"TBitmap");
}

TEST(GfxPicture, IconsDecodeTheirBestImage) {
  auto png = NewOwned<TPngImage>();
  auto src = NewOwned<TBitmap>();
  src->SetSize(3, 3);
  src->Canvas()->SetPixel(1, 1, clRed);
  png->Assign(src.get());
  std::vector<uint8_t> pngBytes = StreamBytes(png.get());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Integer width;
    std::vector<std::pair<TPoint, uint32_t>> pixels;  // 0xAARRGGBB
  } cases[] = {
      {"1-bit DIB with its mask", IconFile({{{2, 2}, MonoDib()}}), 2,
       {{{0, 0}, 0xFFFFFFFF}, {{1, 0}, 0xFF000000}, {{0, 1}, 0xFF000000}, {{1, 1}, 0}}},
      {"the larger of two: PNG", IconFile({{{2, 2}, MonoDib()}, {{3, 3}, pngBytes}}), 3,
       {{{1, 1}, 0xFFFF0000}, {{0, 0}, 0xFFFFFFFF}}},
      {"16-bit bit fields", IconFile({{{1, 1}, BitFieldsDib()}}), 1, {{{0, 0}, 0xFF00FF00}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = PictureFrom(c.bytes);
    ASSERT_EQ(p->Graphic()->ClassName(), u"TIcon");
    auto* icon = static_cast<TIcon*>(p->Graphic());
    EXPECT_EQ(icon->Width(), c.width);
    TRawImage raw = icon->Image()->ToRaw();
    for (const auto& [pt, px] : c.pixels) EXPECT_EQ(raw.Pixels[pt.Y * raw.Width + pt.X], px) << pt.X << "," << pt.Y;
  }
  // Saved as an icon file that loads back alike.
  auto p = PictureFrom(IconFile({{{2, 2}, MonoDib()}}));
  std::vector<uint8_t> saved = StreamBytes(p->Graphic());
  EXPECT_EQ(DetectImageFormat(saved.data(), saved.size()), TImageFormat::Icon);
  auto again = PictureFrom(saved);
  EXPECT_EQ(static_cast<TIcon*>(again->Graphic())->Image()->ToRaw().Pixels,
            static_cast<TIcon*>(p->Graphic())->Image()->ToRaw().Pixels);

  // Broken directories and images raise the graphic error.
  std::vector<uint8_t> good = IconFile({{{2, 2}, MonoDib()}});
  std::vector<uint8_t> farOffset = good, hugeDib = good, noColours = good;
  farOffset[18] = 0xFF;
  hugeDib[22 + 7] = 0x7F;  // width
  noColours.resize(22 + 40 + 8 + 4);
  noColours[14] = 40 + 8 + 4;  // the entry's size matches, the rows are missing
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  } bad[] = {{"directory only", {0, 0, 1, 0, 1, 0}},
             {"no images", {0, 0, 1, 0, 0, 0, 1, 2, 3, 4}},
             {"image beyond the file", farOffset},
             {"image over the size limit", hugeDib},
             {"colour rows missing", noColours}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    auto i = NewOwned<TIcon>();
    EXPECT_THROW(i->LoadFromBytes(b.bytes.data(), b.bytes.size()), EInvalidGraphic);
  }
}

TEST(GfxPicture, ScanLinesInEveryDeclaredFormat) {
  // Row 0 after drawing red at (0,0) on white, then a write to (1,0) read back as colour.
  struct Case {
    TPixelFormat pf;
    std::vector<uint8_t> row;  // the row's bytes, padding included
    std::function<void(uint8_t*)> write;
    TColor written;
  } cases[] = {
      {pf1bit, {0x40, 0, 0, 0}, [](uint8_t* r) { r[0] = 0x00; }, clBlack},
      {pf4bit, {0x4F, 0x00, 0, 0}, [](uint8_t* r) { r[0] = 0x48; }, static_cast<TColor>(RGB(136, 136, 136))},
      {pf8bit, {76, 255, 0, 0}, [](uint8_t* r) { r[1] = 17; }, static_cast<TColor>(RGB(17, 17, 17))},
      {pf15bit, {0x00, 0x7C, 0xFF, 0x7F}, [](uint8_t* r) { r[2] = 0x1F, r[3] = 0x00; }, clBlue},
      {pf16bit, {0x00, 0xF8, 0xFF, 0xFF}, [](uint8_t* r) { r[2] = 0xE0, r[3] = 0x07; }, clLime},
      {pf24bit, {0, 0, 255, 255, 255, 255, 0, 0}, [](uint8_t* r) { r[3] = 0, r[4] = 0; }, clRed},
      {pf32bit, {0, 0, 255, 255, 255, 255, 255, 255}, [](uint8_t* r) { r[5] = 0; }, clFuchsia},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pf);
    auto s = NewOwned<TBitmap>();
    s->SetPixelFormat(k.pf);
    s->SetSize(2, 2);
    s->Canvas()->SetPixel(0, 0, clRed);
    uint8_t* row = s->ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + k.row.size()), k.row);
    EXPECT_EQ(s->ScanLine(1) - row, static_cast<ptrdiff_t>(k.row.size()));  // rows padded to 4 bytes
    k.write(row);
    EXPECT_EQ(s->Canvas()->Pixel(1, 0), k.written);
  }
  auto custom = NewOwned<TBitmap>();
  custom->SetPixelFormat(pfCustom);
  custom->SetSize(1, 1);
  EXPECT_THROW(custom->ScanLine(0), EInvalidGraphic);
}

}  // namespace
