// The sort markers of grid titles (7 x 7 bitmaps drawn transparent over the title), and the
// module's sort-arrow image list.
#pragma once

#include "grids/uNCLDBGrid.h"
#include "sys/vcl/gfx/ImgList.h"

class TPmDBGridPainter : public TObject {
  PM_CLASS(TPmDBGridPainter, TObject)
 public:
  TPmDBGridPainter() = default;
  ~TPmDBGridPainter() override;
  // The marker at the rectangle's left, centred vertically.
  void DrawSortMarker(TSortMarker ASortMarker, const TRect& ARect, TCanvas* Canvas);
  // Made on first use with the colours of that moment, kept until the painter goes.
  TBitmap* SortMarkerBitmap(TSortMarker ASortMarker);

 private:
  TBitmap* fSortMarkerBitmaps[4] = {};
};

// The sort arrows, nine 16 x 16 images cut from the "THEME_SORTARROWS" strip in the system
// colours; reloaded when those change.
class CFxUtilityImages {
 public:
  CFxUtilityImages() = delete;
  static void InitImages();
  static void DoneImages();
  static void LoadSortArrowImages();
  static TCustomImageList* Images();
};

void InitializePmDBGridPainter();
void FinalizePmDBGridPainter();
