// A drawing step that changes a canvas's pen, brush or font for a while puts them back when
// its scope ends, on every way out. Only the parts named are kept: what a step leaves on the
// canvas on purpose (a pen mode, say) stays. A failing restore follows TScopeExit's rule.
#pragma once

#include <cstdint>

#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/Canvas.h"

enum TCanvasPart : uint8_t {
  cpPenColor = 1 << 0,
  cpPenWidth = 1 << 1,
  cpBrushStyle = 1 << 2,
  cpFontColor = 1 << 3,
  cpFontStyle = 1 << 4,
};

// The named parts as the step found them, put back by the guard's scope exit.
struct TCanvasRestore {
  TCanvas* Canvas;
  unsigned Parts;
  TColor PenColor;
  Integer PenWidth;
  TBrushStyle BrushStyle;
  TColor FontColor;
  TFontStyles FontStyle;
  void operator()() const {
    if (Parts & cpPenColor) Canvas->Pen()->SetColor(PenColor);
    if (Parts & cpPenWidth) Canvas->Pen()->SetWidth(PenWidth);
    if (Parts & cpBrushStyle) Canvas->Brush()->SetStyle(BrushStyle);
    if (Parts & cpFontStyle) Canvas->Font()->SetStyle(FontStyle);
    if (Parts & cpFontColor) Canvas->Font()->SetColor(FontColor);
  }
};

class TCanvasGuard {
 public:
  TCanvasGuard(TCanvas* ACanvas, unsigned AParts)
      : fExit(TCanvasRestore{ACanvas, AParts, ACanvas->Pen()->Color(), ACanvas->Pen()->Width(),
                             ACanvas->Brush()->Style(), ACanvas->Font()->Color(), ACanvas->Font()->Style()}) {}

 private:
  TScopeExit<TCanvasRestore> fExit;
};
