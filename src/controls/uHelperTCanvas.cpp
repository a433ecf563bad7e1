#include "controls/uHelperTCanvas.h"
#include "sys/system/ScopeExit.h"

namespace {
constexpr uint8_t PROOF_QUALITY = 2;
}

void TCanvasHelper::AngleTextOut(TCanvas* ACanvas, Integer Angle, Integer X, Integer Y, const String& Text) {
  HDC dc = ACanvas->Handle();
  TSavedDeviceContext saved(dc);
  // The canvas draws a clear brush's text without background: its transparent mode.
  const TBrushStyle brushStyle = ACanvas->Brush()->Style();
  ACanvas->Brush()->SetStyle(bsClear);
  TScopeExit brush([&] { ACanvas->Brush()->SetStyle(brushStyle); });
  ACanvas->Font()->SetOrientation(Angle);
  ACanvas->TextOut(X, Y, Text);
}

void TCanvasHelper::RotatedTextOut(TCanvas* ACanvas, Integer X, Integer Y, Integer Angle, const String& Text) {
  LOGFONTW lf = ACanvas->Font()->LogFont();
  lf.lfEscapement = lf.lfOrientation = Angle;
  lf.lfQuality = PROOF_QUALITY;
  HFONT font = CreateFontIndirect(lf);
  if (!font) return;
  HDC dc = ACanvas->Handle();
  if (!dc) {
    DeleteObject(font);
    return;
  }
  SelectObject(dc, font);
  TextMeasurer()->DrawLine(dc, lf, X, Y, Text, static_cast<COLORREF>(ColorToRGB(ACanvas->Font()->Color())));
  // The canvas font goes back in (what SelectObject answered may be gone by now: the DC keeps
  // copies), so the copy can go too.
  SelectObject(dc, ACanvas->Font()->Handle());
  DeleteObject(font);
}
