// The canvas: pen, brush and font over a DC, the drawing primitives and their recorder.
#pragma once

#include <mutex>
#include <vector>

#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/gfx/TextMeasure.h"

class TCanvas;
class TControl;

// Logs every drawing call of the canvases it is attached to, with the state it drew with:
// "Rectangle(0,0,10,10) pen=clBlack/1/psSolid/pmCopy brush=clWhite/bsSolid".
class TCanvasRecorder {
 public:
  std::vector<String> Log;
  void Clear() { Log.clear(); }
};

// TTextFormat: a set of these flags.
using TTextFormat = uint32_t;
enum TTextFormats {
  tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis, tfPathEllipsis, tfExpandTabs, tfExternalLeading,
  tfLeft, tfModifyString, tfNoClip, tfNoPrefix, tfRight, tfRtlReading, tfSingleLine, tfTop, tfVerticalCenter,
  tfWordBreak, tfHidePrefix, tfNoFullWidthCharBreak, tfPrefixOnly, tfTabStop, tfWordEllipsis, tfComposited
};
constexpr TTextFormat TextFormat(std::initializer_list<TTextFormats> flags) {
  TTextFormat f = 0;
  for (auto x : flags) f |= 1u << x;
  return f;
}

struct TEXTMETRIC {
  Integer tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0,
          tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
};

enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };

class TCanvas : public TPersistent {
  PM_CLASS(TCanvas, TPersistent)
 public:
  TCanvas();
  ~TCanvas() override;

  // The DC drawn on, with the canvas's font, pen and brush selected; the canvas does not own
  // one set from outside.
  HDC Handle();
  void SetHandle(HDC value);
  bool HandleAllocated() const { return fHandle != nullptr; }
  TFont* Font() const { return fFont; }
  void SetFont(TFont* value) { fFont->Assign(value); }
  TPen* Pen() const { return fPen; }
  void SetPen(TPen* value) { fPen->Assign(value); }
  TBrush* Brush() const { return fBrush; }
  void SetBrush(TBrush* value) { fBrush->Assign(value); }
  TPoint PenPos() const { return fPenPos; }
  void SetPenPos(const TPoint& value) { MoveTo(value.X, value.Y); }
  Cardinal CopyMode() const { return fCopyMode; }
  void SetCopyMode(Cardinal value) { fCopyMode = value; }
  TCanvasRecorder* Recorder() const { return fRecorder; }
  void SetRecorder(TCanvasRecorder* value) { fRecorder = value; }

  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3);
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void Polygon(const std::vector<TPoint>& points);
  void Polyline(const std::vector<TPoint>& points);
  void PolyPolyline(const std::vector<TPoint>& points, const std::vector<Cardinal>& counts);
  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  void DrawFocusRect(const TRect& rect);
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

  void TextOut(Integer x, Integer y, const String& text);
  void TextRect(const TRect& rect, Integer x, Integer y, const String& text);
  // DrawText's rules; with tfCalcRect it only measures, into rect.
  void TextRect(TRect& rect, String& text, TTextFormat format);
  Integer TextWidth(const String& text);
  Integer TextHeight(const String& text);
  TSize TextExtent(const String& text);
  bool GetTextMetrics(TEXTMETRIC& tm);

  TColor Pixel(Integer x, Integer y);
  void SetPixel(Integer x, Integer y, TColor color);

  // Serialises drawing from several threads on one canvas.
  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const { return fLockCount; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes a DC when drawing needs one and none is set; the plain canvas has none to make.
  virtual void CreateHandle() {}
  virtual void FreeHandle() { SetHandle(nullptr); }
  // Selects the canvas objects into the DC (making one if needed); raises without a DC.
  void RequiredState(bool handle);
  void Changing();
  void Changed();
  // Callers build the arguments only while a recorder listens.
  void Record(const char* call, const String& args, bool shapeState, bool textState);

 private:
  void ObjectChanged(TObject* sender);
  HDC fHandle = nullptr;
  // Which objects are in fHandle as they are now.
  enum : uint8_t { kFontSelected = 1, kPenSelected = 2, kBrushSelected = 4 };
  uint8_t fSelected = 0;
  TFont* fFont;
  TPen* fPen;
  TBrush* fBrush;
  TPoint fPenPos;
  Cardinal fCopyMode = SRCCOPY;
  TCanvasRecorder* fRecorder = nullptr;
  std::recursive_mutex fLock;
  Integer fLockCount = 0;
};

// A canvas that draws on a memory surface of its own size; for tests and off-screen work.
class TMemoryCanvas : public TCanvas {
  PM_CLASS(TMemoryCanvas, TCanvas)
 public:
  TMemoryCanvas(Integer width, Integer height);
  ~TMemoryCanvas() override;
  HBITMAP Bitmap() const { return fBitmap; }

 private:
  HDC fDC;
  HBITMAP fBitmap;
};

// A control's canvas. Measuring needs no DC; drawing gets a memory surface of the control's
// client size until the paint pipeline brings window DCs.
class TControlCanvas : public TCanvas {
  PM_CLASS(TControlCanvas, TCanvas)
 public:
  ~TControlCanvas() override;
  TControl* Control() const { return fControl; }
  void SetControl(TControl* value);

 protected:
  void CreateHandle() override;
  void FreeHandle() override;

 private:
  TControl* fControl = nullptr;
  HDC fDC = nullptr;
  HBITMAP fBitmap = nullptr;
};

// Frame3D: a frame of Width rings, top and left in TopColor, the rest in BottomColor; the
// rectangle shrinks by each ring.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width);
// A push-button face: border, raised or sunken bevel, face fill; returns the inner rectangle.
TRect DrawButtonFace(TCanvas* canvas, const TRect& client, Integer bevelWidth, bool isDown, bool isFocused,
                     TColor faceColor = clBtnFace);
String PenToString(TPen* pen);
String BrushToString(TBrush* brush);
String FontToString(TFont* font);
