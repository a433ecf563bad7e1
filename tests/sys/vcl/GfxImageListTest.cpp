// Image lists: strips cut by a mask colour, greyed drawing, change links, names; the bit set.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/vcl/gfx/ImgList.h"

namespace {

TEST(GfxImageList, AddMaskedCutsAStripAndDrawsGreyed) {
  auto list = TOwned<TImageList>(TImageList::CreateSize(4, 4));
  int changes = 0;
  struct Counter {
    int* n;
    void Hit(TObject*) { ++*n; }
  } counter{&changes};
  auto link = NewOwned<TChangeLink>();
  link->OnChange = TNotifyEvent(&counter, &Counter::Hit);
  list->RegisterChanges(link.get());

  // A strip of three cells: red, fuchsia (clear) with a blue dot, green.
  auto strip = NewOwned<TBitmap>();
  strip->SetPixelFormat(pf24bit);
  strip->SetSize(12, 4);
  TCanvas* c = strip->Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 4, 4));
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(Rect(4, 0, 8, 4));
  c->SetPixel(5, 1, clBlue);
  c->Brush()->SetColor(clLime);
  c->FillRect(Rect(8, 0, 12, 4));
  EXPECT_EQ(list->AddMasked(strip.get(), clFuchsia), 0);
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(changes, 1);

  auto canvas = NewOwned<TMemoryCanvas>(12, 4);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 12, 4));
  list->Draw(canvas.get(), 0, 0, 1);
  EXPECT_EQ(canvas->Pixel(0, 0), clWhite);  // clear where fuchsia was
  EXPECT_EQ(canvas->Pixel(1, 1), clBlue);
  list->Draw(canvas.get(), 4, 0, 0, false);
  TColor grey = canvas->Pixel(4, 0);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);  // greyed: equal channels, lighter than black
  EXPECT_GT(grey & 0xFF, 0x80);
  list->Draw(canvas.get(), 8, 0, 7);  // out of range draws nothing
  EXPECT_EQ(canvas->Pixel(8, 0), clWhite);

  list->SetNames(2, u"Green");
  EXPECT_EQ(list->IndexOfName(u"green"), 2);
  list->Delete(0);
  EXPECT_EQ(list->IndexOfName(u"Green"), 1);
  auto one = NewOwned<TBitmap>();
  one->SetSize(4, 4);
  list->Insert(0, one.get(), nullptr);
  list->Replace(2, one.get(), nullptr);
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Names(2), u"Green");
  auto back = NewOwned<TBitmap>();
  list->GetBitmap(1, back.get());
  EXPECT_EQ(back->Width(), 4);
  EXPECT_EQ(back->Canvas()->Pixel(1, 1), clBlue);
  EXPECT_THROW(list->Delete(3), EInvalidOperation);
  EXPECT_EQ(changes, 4);
  list->UnRegisterChanges(link.get());
  list->Clear();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(list->Count(), 0);
}

TEST(GfxImageList, BitsGrowAndFindTheOpenBit) {
  auto bits = NewOwned<TBits>();
  EXPECT_FALSE(bits->Bits(5));
  bits->SetBits(0, true);
  bits->SetBits(1, true);
  bits->SetBits(3, true);
  EXPECT_EQ(bits->Size(), 4);
  EXPECT_EQ(bits->OpenBit(), 2);
  bits->SetBits(2, true);
  EXPECT_EQ(bits->OpenBit(), 4);
  EXPECT_THROW(bits->SetSize(-1), ERangeError);
}

TEST(GfxImageList, IconsInAndOutKeepTheirAlpha) {
  auto list = TOwned<TImageList>(TImageList::CreateSize(2, 2));
  // A 4x4 icon: opaque red top half, clear bottom half; it is scaled into the 2x2 cell.
  TRawImage raw;
  raw.Width = raw.Height = 4;
  raw.HasAlpha = true;
  for (Integer y = 0; y < 4; ++y)
    for (Integer x = 0; x < 4; ++x) raw.Pixels.push_back(y < 2 ? 0xFFFF0000u : 0x000000FFu);
  auto icon = NewOwned<TIcon>();
  icon->SetPixels(raw);
  EXPECT_EQ(list->AddIcon(icon.get()), 0);
  EXPECT_EQ(list->AddIcon(NewOwned<TIcon>().get()), -1);  // an empty icon adds nothing
  EXPECT_EQ(list->Count(), 1);

  // Out again as an icon: the cell's pixels and a mask that follows them, not the old one.
  auto out = NewOwned<TIcon>();
  out->SetPixels(raw);
  out->MaskHandle();
  list->GetIcon(0, out.get());
  EXPECT_EQ(out->Width(), 2);
  TRawImage cell = out->Image()->ToRaw();
  EXPECT_EQ(cell.Pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFFFF0000u, 0, 0}));
  TBitmapBits mask = GetBitmapBits32(out->MaskHandle());
  EXPECT_EQ(mask.Width, 2);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(mask.Data)[0], 0xFFFFFFFFu);  // opaque shows
  EXPECT_EQ(reinterpret_cast<uint32_t*>(mask.Data + mask.Stride)[0], 0xFF000000u);  // clear is masked
  EXPECT_THROW(list->GetIcon(1, out.get()), EInvalidOperation);

  // Drawn through its alpha: the clear half leaves the canvas.
  auto canvas = NewOwned<TMemoryCanvas>(2, 2);
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(Rect(0, 0, 2, 2));
  list->Draw(canvas.get(), 0, 0, 0);
  EXPECT_EQ(canvas->Pixel(0, 0), clRed);
  EXPECT_EQ(canvas->Pixel(1, 1), clWhite);
}

}  // namespace
