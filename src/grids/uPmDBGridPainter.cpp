/*
 * Draws the small sort marks of grid titles and keeps the module's list of sort-arrow images. A
 * marker bitmap is built pixel by pixel on first use and cached in the painter, so later draws
 * only copy it, with red as the see-through colour. The arrow list is shared by the whole module:
 * InitImages must run before Images gives a list, LoadSortArrowImages can refill it in place, and
 * DoneImages frees it together with its lock.
 */
#include "grids/uPmDBGridPainter.h"

#include "controls/iOstrelStylesACeManager.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/SyncObjs.h"
#include "sys/vcl/gfx/ImageCodecs.h"
#include "sys/vcl/gfx/Resources.h"
#include "sys/vcl/style/Themes.h"

PM_CLASS_IMPL(TPmDBGridPainter)

namespace {
constexpr Integer kMarkerSize = 7;

TColor MarkerColor(TSortMarker AMarker) {
  if (AMarker == smDown || AMarker == smUp) {
    IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
    if (manager) return manager->GetOSTRELColor(u"acl_SortingColumnTitleFont");
  }
  return StyleServices()->GetStyleFontColor(sfHeaderSectionTextNormal);
}

// Tells which pixels of the 7 x 7 square are painted. For smDown row 1 covers x 0 to 6, row 2 x 1
// to 5, row 3 x 2 to 4 and row 4 only x 3; smUp is the same triangle upside down.
bool MarkerPixel(TSortMarker AMarker, Integer x, Integer y) {
  switch (AMarker) {
    case smNone: return x == 0 || x == kMarkerSize - 1 || y == 0 || y == kMarkerSize - 1;
    case smDown: return y >= 1 && y <= 4 && x >= y - 1 && x <= kMarkerSize - y;
    case smUp: return y >= 1 && y <= 4 && x >= 4 - y && x <= 2 + y;
    default: return false;
  }
}

TCustomImageList* gSortArrows = nullptr;
TCriticalSection* gSortArrowsLock = nullptr;

// White, silver, grey and black become the window, face, shadow and text colours.
void MapSystemColours(TBitmap* ABitmap) {
  TRawImage raw = ABitmap->ToRaw();
  // A TColor holds red in its low byte, a raw pixel holds blue there, so the two bytes change
  // places: 0x0000FF becomes 0xFF0000.
  auto rgb = [](TColor c) {
    const uint32_t v = static_cast<uint32_t>(ColorToRGB(c));
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  };
  const uint32_t from[4] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000};
  const uint32_t to[4] = {rgb(clWindow), rgb(clBtnFace), rgb(clBtnShadow), rgb(clBtnText)};
  for (uint32_t& p : raw.Pixels)
    for (int i = 0; i < 4; ++i)
      if ((p & 0xFFFFFF) == from[i]) {
        // The alpha byte stays. Stopping at the first match keeps a colour just written from being
        // mapped again, as when the window colour is itself silver.
        p = (p & 0xFF000000) | to[i];
        break;
      }
  ABitmap->FromRaw(raw, raw.HasAlpha);
}
}  // namespace

TPmDBGridPainter::~TPmDBGridPainter() {
  for (TBitmap*& b : fSortMarkerBitmaps) FreeAndNil(b);
}

TBitmap* TPmDBGridPainter::SortMarkerBitmap(TSortMarker ASortMarker) {
  TBitmap*& b = fSortMarkerBitmaps[ASortMarker];
  if (b) return b;
  b = New<TBitmap>();
  b->SetSize(kMarkerSize, kMarkerSize);
  b->SetTransparent(true);
  b->SetTransparentColor(clRed);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(TRect{0, 0, kMarkerSize, kMarkerSize});
  const TColor color = MarkerColor(ASortMarker);
  for (Integer y = 0; y < kMarkerSize; ++y)
    for (Integer x = 0; x < kMarkerSize; ++x)
      if (MarkerPixel(ASortMarker, x, y)) c->SetPixel(x, y, color);
  return b;
}

void TPmDBGridPainter::DrawSortMarker(TSortMarker ASortMarker, const TRect& ARect, TCanvas* Canvas) {
  TBitmap* b = SortMarkerBitmap(ASortMarker);
  const Integer top = ARect.Top + (ARect.Height() - kMarkerSize) / 2;
  b->Draw(Canvas, TRect{ARect.Left, top, ARect.Left + kMarkerSize, top + kMarkerSize});
}

void CFxUtilityImages::InitImages() {
  if (gSortArrows) return;
  // The lock has to exist before LoadSortArrowImages enters it.
  gSortArrowsLock = New<TCriticalSection>();
  gSortArrows = New<TCustomImageList>(nullptr);
  gSortArrows->SetWidth(16);
  gSortArrows->SetHeight(16);
  LoadSortArrowImages();
}

void CFxUtilityImages::DoneImages() {
  FreeAndNil(gSortArrows);
  FreeAndNil(gSortArrowsLock);
}

TCustomImageList* CFxUtilityImages::Images() { return gSortArrows; }

void CFxUtilityImages::LoadSortArrowImages() {
  if (!gSortArrows) return;
  gSortArrowsLock->Enter();
  TScopeExit atEnd([&] { gSortArrowsLock->Leave(); });
  TOwned<TBitmap> strip{New<TBitmap>()};
  if (BuiltInBitmapExists(u"THEME_SORTARROWS")) LoadBuiltInBitmap(u"THEME_SORTARROWS", strip.get());
  if (strip->Height() < 1)
    ::AssertFailed(u"Internal image \"THEME_SORTARROWS\" is missing or corrupt.", "uPmDBGrid.pas", 8757);
  MapSystemColours(strip.get());
  const Integer size = strip->Height();
  gSortArrows->Clear();
  gSortArrows->SetWidth(size);
  gSortArrows->SetHeight(size);
  // Read after the mapping, because that may have changed the corner pixel's colour too.
  const TColor mask = strip->Canvas()->Pixel(0, 0);
  TOwned<TBitmap> image{New<TBitmap>()};
  image->SetSize(size, size);
  // Square tiles from left to right: a 144 x 16 strip gives nine, and a remainder narrower than a
  // tile is left out.
  for (Integer i = 0; i < strip->Width() / size; ++i) {
    image->Canvas()->CopyRect(TRect{0, 0, size, size}, strip->Canvas(), TRect{i * size, 0, (i + 1) * size, size});
    gSortArrows->AddMasked(image.get(), mask);
  }
}

void InitializePmDBGridPainter() { CFxUtilityImages::InitImages(); }

void FinalizePmDBGridPainter() { CFxUtilityImages::DoneImages(); }
