// A drawing step that changes a canvas's pen, brush or font for a while puts them back when
// its scope ends, on every way out. Only the parts named are kept: what a step leaves on the
// canvas on purpose (a pen mode, say) stays. A failing restore follows TScopeExit's rule.
#pragma once

#include <cstdint>
#include <exception>

#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/Canvas.h"

enum TCanvasPart : uint8_t {
  cpPenColor = 1 << 0,
  cpPenWidth = 1 << 1,
  cpBrushStyle = 1 << 2,
  cpFontColor = 1 << 3,
  cpFontStyle = 1 << 4,
};

class TCanvasGuard {
 public:
  TCanvasGuard(TCanvas* ACanvas, unsigned AParts)
      : fCanvas(ACanvas),
        fParts(AParts),
        fUncaught(std::uncaught_exceptions()),
        fPenColor(ACanvas->Pen()->Color()),
        fPenWidth(ACanvas->Pen()->Width()),
        fBrushStyle(ACanvas->Brush()->Style()),
        fFontColor(ACanvas->Font()->Color()),
        fFontStyle(ACanvas->Font()->Style()) {}
  ~TCanvasGuard() noexcept(false) {
    if (std::uncaught_exceptions() == fUncaught) {
      Restore();
      return;
    }
    try {
      Restore();
    } catch (...) {
      pm_detail::ReportDroppedCleanupError();
    }
  }
  TCanvasGuard(const TCanvasGuard&) = delete;
  TCanvasGuard& operator=(const TCanvasGuard&) = delete;

 private:
  void Restore() {
    if (fParts & cpPenColor) fCanvas->Pen()->SetColor(fPenColor);
    if (fParts & cpPenWidth) fCanvas->Pen()->SetWidth(fPenWidth);
    if (fParts & cpBrushStyle) fCanvas->Brush()->SetStyle(fBrushStyle);
    if (fParts & cpFontStyle) fCanvas->Font()->SetStyle(fFontStyle);
    if (fParts & cpFontColor) fCanvas->Font()->SetColor(fFontColor);
  }

  TCanvas* fCanvas;
  unsigned fParts;
  int fUncaught;
  TColor fPenColor;
  Integer fPenWidth;
  TBrushStyle fBrushStyle;
  TColor fFontColor;
  TFontStyles fFontStyle;
};
