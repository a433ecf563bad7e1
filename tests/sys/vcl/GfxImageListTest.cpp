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

}  // namespace
