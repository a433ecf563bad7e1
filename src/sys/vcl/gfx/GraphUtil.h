// Colour shades, gradient fills and the styled focus rectangle that custom-drawn controls use.
#pragma once

#include "sys/vcl/gfx/Canvas.h"

// The colour with its lightness moved by luminance steps of a 0..240 scale (hue and saturation
// kept); negative steps darken. System colours are resolved first.
TColor ColorAdjustLuma(TColor color, Integer luminance);
TColor GetShadowColor(TColor color, Integer luminance = -50);
TColor GetHighLightColor(TColor color, Integer luminance = 19);

enum TGradientDirection { gdHorizontal, gdVertical };
// A two-colour gradient over rect (start at the top or left), through the DC's GradientFill.
void GradientFillCanvas(TCanvas* canvas, TColor startColor, TColor endColor, const TRect& rect,
                        TGradientDirection direction);
// The focus rectangle under a custom style (the dotted frame of the DC's focus rectangle).
void DrawStyleFocusRect(HDC dc, const TRect& rect);
