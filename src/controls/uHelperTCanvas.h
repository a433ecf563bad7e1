// Rotated text on a canvas, two ways.
#pragma once

#include "sys/vcl/gfx/Canvas.h"

class TCanvasHelper {
 public:
  TCanvasHelper() = delete;
  // Transparent text turned by Angle (tenths of a degree) through the canvas font, which keeps
  // the orientation afterwards.
  static void AngleTextOut(TCanvas* ACanvas, Integer Angle, Integer X, Integer Y, const String& Text);
  // Through a copy of the canvas font's logical font turned by Angle; the canvas font stays as
  // it was. Nothing is drawn when the copy cannot be made.
  static void RotatedTextOut(TCanvas* ACanvas, Integer X, Integer Y, Integer Angle, const String& Text);
};
