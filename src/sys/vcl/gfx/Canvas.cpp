/*
 * Draws on a Windows device context for VCL-style code and can log each drawing call as a line of
 * text. A drawing method logs itself if a recorder is attached, has RequiredState create the DC if
 * needed and select pen, brush and font, and then makes the GDI call between Changing and Changed.
 * fSelected remembers which of the three objects the DC already has, so that Handle() reselects
 * only what changed. The derived canvases supply the DC: one makes it with a bitmap at
 * construction, the other on first use, sized to a control's client area. The helpers at the end
 * build bevels and button faces from these calls and log each as a single one.
 */
#include "sys/vcl/gfx/Canvas.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/gfx/DrawText.h"

PM_CLASS_IMPL(TCanvas)
PM_CLASS_IMPL(TMemoryCanvas)
PM_CLASS_IMPL(TControlCanvas)

namespace {
// Indexed by the enum values in PenToString and BrushToString, so the order of these names must
// follow the enums.
const char16_t* const kPenStyles[] = {u"psSolid", u"psDash", u"psDot", u"psDashDot", u"psDashDotDot", u"psClear",
                                      u"psInsideFrame"};
const char16_t* const kPenModes[] = {u"pmBlack", u"pmWhite", u"pmNop", u"pmNot", u"pmCopy", u"pmNotCopy",
                                     u"pmMergePenNot", u"pmMaskPenNot", u"pmMergeNotPen", u"pmMaskNotPen", u"pmMerge",
                                     u"pmNotMerge", u"pmMask", u"pmNotMask", u"pmXor", u"pmNotXor"};
const char16_t* const kBrushStyles[] = {u"bsSolid", u"bsClear", u"bsHorizontal", u"bsVertical",
                                        u"bsFDiagonal", u"bsBDiagonal", u"bsCross", u"bsDiagCross"};
// ROP2 of each pen mode, in TPenMode order.
constexpr Integer kPenModeRop2[] = {R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN,
                                    R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,
                                    R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN, R2_XORPEN, R2_NOTXORPEN};

String Num(Integer v) { return IntToStr(v); }
String Pt(Integer x, Integer y) { return Num(x) + u"," + Num(y); }
String RectArgs(const TRect& r) { return Pt(r.Left, r.Top) + u"," + Pt(r.Right, r.Bottom); }
// Points are separated by blanks, coordinates by commas: (1,2) and (3,4) give "[1,2 3,4]", no
// points give "[]".
String PointsArgs(const std::vector<TPoint>& pts) {
  String s = u"[";
  for (size_t i = 0; i < pts.size(); ++i) s += (i ? u" " : u"") + Pt(pts[i].X, pts[i].Y);
  return s + u"]";
}
String Quoted(const String& s) { return u"'" + s + u"'"; }
}  // namespace

String PenToString(TPen* p) {
  return ColorToString(p->Color()) + u"/" + Num(p->Width()) + u"/" + kPenStyles[p->Style()] + u"/" +
         kPenModes[p->Mode()];
}
// A pattern bitmap takes the place of the style name in the log.
String BrushToString(TBrush* b) {
  return ColorToString(b->Color()) + u"/" + (b->PatternBitmap() ? u"pattern" : kBrushStyles[b->Style()]);
}
String FontToString(TFont* f) {
  String s = f->Name() + u"/" + Num(f->Height()) + u"/" + ColorToString(f->Color());
  // Style and orientation are written only when set, so a plain font logs just name, height and
  // color.
  if (f->Style()) s += u"/style" + Num(f->Style());
  if (f->Orientation()) s += u"/turn" + Num(f->Orientation());
  return s;
}

// --- TCanvas ---

TCanvas::TCanvas() : fFont(New<TFont>()), fPen(New<TPen>()), fBrush(New<TBrush>()) {
  // A change made directly to one of the objects reaches ObjectChanged, which marks it for
  // selecting again.
  fFont->OnChange = TNotifyEvent(this, &TCanvas::ObjectChanged);
  fPen->OnChange = TNotifyEvent(this, &TCanvas::ObjectChanged);
  fBrush->OnChange = TNotifyEvent(this, &TCanvas::ObjectChanged);
}
// The DC is not deleted here; the derived class that created it does that.
TCanvas::~TCanvas() {
  FreeObj(fFont);
  FreeObj(fPen);
  FreeObj(fBrush);
}
// Clears only the changed object's bit. The DC itself is left alone until Handle() or
// RequiredState next runs.
void TCanvas::ObjectChanged(TObject* sender) {
  if (sender == fFont) fSelected &= ~kFontSelected;
  if (sender == fPen) fSelected &= ~kPenSelected;
  if (sender == fBrush) fSelected &= ~kBrushSelected;
}

// Whoever draws on the DC itself finds the canvas's font, pen and brush in it. Each object is
// selected once until it changes, so state the caller set on the DC after an earlier call
// stays.
HDC TCanvas::Handle() {
  if (!fHandle) CreateHandle();
  // CreateHandle may leave no DC, for example on a control canvas without a control; the caller
  // then gets null, not an exception.
  if (!fHandle) return fHandle;
  if (!(fSelected & kFontSelected)) {
    SelectObject(fHandle, fFont->Handle());
    SetTextColor(fHandle, static_cast<COLORREF>(ColorToRGB(fFont->Color())));
  }
  if (!(fSelected & kPenSelected)) {
    SelectObject(fHandle, fPen->Handle());
    SetROP2(fHandle, kPenModeRop2[fPen->Mode()]);
  }
  if (!(fSelected & kBrushSelected)) {
    SelectObject(fHandle, fBrush->Handle());
    SetBkColor(fHandle, static_cast<COLORREF>(ColorToRGB(fBrush->Color())));
    SetBkMode(fHandle, fBrush->Style() == bsClear ? TRANSPARENT : OPAQUE);
  }
  fSelected = kFontSelected | kPenSelected | kBrushSelected;
  return fHandle;
}
// A new DC has none of the canvas's objects in it, so all the bits are cleared. The former DC is
// not freed: whoever owns it must do so.
void TCanvas::SetHandle(HDC value) {
  fHandle = value;
  fSelected = 0;
}

// With handle true, a canvas that cannot get a DC raises; with false it returns and fHandle stays
// null, which the caller must check for.
void TCanvas::RequiredState(bool handle) {
  if (!fHandle) CreateHandle();
  if (!fHandle) {
    if (handle) throw EInvalidOperation(u"Canvas does not allow drawing");
    return;
  }
  // The objects are small value copies in the DC, so selecting each time is cheap and
  // always matches the current pen, brush and font.
  SelectObject(fHandle, fPen->Handle());
  SelectObject(fHandle, fBrush->Handle());
  SelectObject(fHandle, fFont->Handle());
  SetROP2(fHandle, kPenModeRop2[fPen->Mode()]);
  SetBkColor(fHandle, static_cast<COLORREF>(ColorToRGB(fBrush->Color())));
  SetBkMode(fHandle, fBrush->Style() == bsClear ? TRANSPARENT : OPAQUE);
  SetTextColor(fHandle, static_cast<COLORREF>(ColorToRGB(fFont->Color())));
  // Handle() called next finds nothing to select and only returns the DC.
  fSelected = kFontSelected | kPenSelected | kBrushSelected;
}
void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}
// shapeState adds pen and brush, textState brush and font; with both false only the call itself is
// logged, as in "MoveTo(3,4)".
void TCanvas::Record(const char* call, const String& args, bool shapeState, bool textState) {
  if (!fRecorder) return;
  String line = FromAscii(call) + u"(" + args + u")";
  if (shapeState) line += u" pen=" + PenToString(fPen);
  if (shapeState || textState) line += u" brush=" + BrushToString(fBrush);
  if (textState) line += u" font=" + FontToString(fFont);
  fRecorder->Log.push_back(line);
}

void TCanvas::FillRect(const TRect& rect) {
  // Logging comes before RequiredState, so a call is in the log even if it then raises for want of
  // a DC.
  if (fRecorder) Record("FillRect", RectArgs(rect), false, false);
  RequiredState(true);
  Changing();
  ::FillRect(fHandle, rect, fBrush->Handle());
  Changed();
}
// The frame is drawn with the brush; the pen plays no part.
void TCanvas::FrameRect(const TRect& rect) {
  if (fRecorder) Record("FrameRect", RectArgs(rect), false, false);
  RequiredState(true);
  Changing();
  ::FrameRect(fHandle, rect, fBrush->Handle());
  Changed();
}
void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2) {
  if (fRecorder) Record("Rectangle", RectArgs({x1, y1, x2, y2}), true, false);
  RequiredState(true);
  Changing();
  ::Rectangle(fHandle, x1, y1, x2, y2);
  Changed();
}
// x3 and y3 are the width and height of the ellipse that rounds the corners, not a third point.
void TCanvas::RoundRect(Integer x1, Integer y1, Integer x2, Integer y2, Integer x3, Integer y3) {
  if (fRecorder) Record("RoundRect", RectArgs({x1, y1, x2, y2}) + u"," + Pt(x3, y3), true, false);
  RequiredState(true);
  Changing();
  ::RoundRect(fHandle, x1, y1, x2, y2, x3, y3);
  Changed();
}
void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2) {
  if (fRecorder) Record("Ellipse", RectArgs({x1, y1, x2, y2}), true, false);
  RequiredState(true);
  Changing();
  ::Ellipse(fHandle, x1, y1, x2, y2);
  Changed();
}
// GDI joins the last point to the first and fills the inside with the brush; Polyline does
// neither.
void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (fRecorder) Record("Polygon", PointsArgs(points), true, false);
  RequiredState(true);
  Changing();
  ::Polygon(fHandle, points.data(), static_cast<Integer>(points.size()));
  Changed();
}
void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (fRecorder) Record("Polyline", PointsArgs(points), true, false);
  RequiredState(true);
  Changing();
  ::Polyline(fHandle, points.data(), static_cast<Integer>(points.size()));
  Changed();
}
// counts says how many of the points, taken in order, belong to each separate line.
void TCanvas::PolyPolyline(const std::vector<TPoint>& points, const std::vector<Cardinal>& counts) {
  String args = PointsArgs(points);
  for (Cardinal c : counts) args += u"," + Num(static_cast<Integer>(c));
  if (fRecorder) Record("PolyPolyline", args, true, false);
  size_t total = 0;
  for (Cardinal c : counts) total += c;
  // GDI is told only the number of lines, not of points, and would read past the array. Counts of
  // 2 and 3 need 5 points, so 4 points raise here before anything is drawn; surplus points are
  // ignored.
  if (total > points.size()) throw EArgumentOutOfRangeException();
  RequiredState(true);
  Changing();
  ::PolyPolyline(fHandle, points.data(), counts.data(), static_cast<Integer>(counts.size()));
  Changed();
}
// Needs no DC and creates none: the position is kept in fPenPos, and LineTo puts it on the DC
// before drawing.
void TCanvas::MoveTo(Integer x, Integer y) {
  if (fRecorder) Record("MoveTo", Pt(x, y), false, false);
  fPenPos = {x, y};
  if (fHandle) ::MoveToEx(fHandle, x, y, nullptr);
}
// Starts from fPenPos rather than the DC's own position, which may be out of step if MoveTo ran
// before the DC existed. GDI leaves out the end pixel, which the next LineTo then begins with.
void TCanvas::LineTo(Integer x, Integer y) {
  if (fRecorder) Record("LineTo", Pt(x, y), true, false);
  RequiredState(true);
  Changing();
  ::MoveToEx(fHandle, fPenPos.X, fPenPos.Y, nullptr);
  ::LineTo(fHandle, x, y);
  fPenPos = {x, y};
  Changed();
}
// GDI draws this by XOR, so a second call with the same rectangle removes it.
void TCanvas::DrawFocusRect(const TRect& rect) {
  if (fRecorder) Record("DrawFocusRect", RectArgs(rect), false, false);
  RequiredState(true);
  Changing();
  ::DrawFocusRect(fHandle, rect);
  Changed();
}
void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
  if (fRecorder) Record("CopyRect", RectArgs(dest) + u"," + RectArgs(sourceRect), false, false);
  RequiredState(true);
  // The source needs a DC of its own to be read from; if it has none, this raises before the
  // destination changes.
  source->RequiredState(true);
  Changing();
  ::StretchBlt(fHandle, dest.Left, dest.Top, dest.Width(), dest.Height(), source->fHandle, sourceRect.Left,
               sourceRect.Top, sourceRect.Width(), sourceRect.Height(), fCopyMode);
  Changed();
}

void TCanvas::TextOut(Integer x, Integer y, const String& text) {
  if (fRecorder) Record("TextOut", Pt(x, y) + u"," + Quoted(text), false, true);
  RequiredState(true);
  Changing();
  LOGFONTW lf = fFont->LogFont();
  ITextMeasurer* m = TextMeasurer();
  // The background is filled by hand, as wide as the measured text and as high as the font; a
  // clear brush leaves what is underneath.
  if (fBrush->Style() != bsClear) {
    TTextMetricInfo tm = m->Metrics(lf);
    ::FillRect(fHandle, Bounds(x, y, m->TextWidth(lf, text), tm.Height), fBrush->Handle());
  }
  m->DrawLine(fHandle, lf, x, y, text, static_cast<COLORREF>(ColorToRGB(fFont->Color())));
  // The pen moves to the right end of the text: x = 10 and a width of 35 leave it at 45, with y
  // unchanged.
  fPenPos = {x + m->TextWidth(lf, text), y};
  Changed();
}
void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const String& text) {
  if (fRecorder) Record("TextRect", RectArgs(rect) + u"," + Pt(x, y) + u"," + Quoted(text), false, true);
  RequiredState(true);
  Changing();
  // The clip must not outlast this call. RestoreDC(-1) returns to this save, made after
  // RequiredState, so the canvas's objects are still selected afterwards and fSelected stays true.
  SaveDC(fHandle);
  IntersectClipRect(fHandle, rect.Left, rect.Top, rect.Right, rect.Bottom);
  // The whole rectangle is filled, not just the box of the text as in TextOut.
  if (fBrush->Style() != bsClear) ::FillRect(fHandle, rect, fBrush->Handle());
  LOGFONTW lf = fFont->LogFont();
  TextMeasurer()->DrawLine(fHandle, lf, x, y, text, static_cast<COLORREF>(ColorToRGB(fFont->Color())));
  RestoreDC(fHandle, -1);
  Changed();
}
void TCanvas::TextRect(TRect& rect, String& text, TTextFormat format) {
  // format is a set with one bit per flag, and tfCalcRect is the number of its bit. With it the
  // call only measures, so it needs no DC and fires neither Changing nor Changed.
  bool calc = format & (1u << tfCalcRect);
  if (fRecorder) Record("TextRect", RectArgs(rect) + u"," + Quoted(text) + u",$" + IntToHex(static_cast<Integer>(format), 8), false,
         true);
  RequiredState(!calc);
  if (!calc) Changing();
  UINT flags = TextFormatToDrawTextFlags(format);
  // Reached only when measuring, since RequiredState has raised otherwise. The measured path works
  // from the font alone.
  if (!fHandle) {
    DrawTextMeasured(nullptr, fFont->LogFont(), 0, text, rect, flags);
    return;
  }
  ::DrawTextW(fHandle, text, rect, flags);
  if (!calc) Changed();
}
// Works without a DC. The height is that of the font and does not depend on the text.
TSize TCanvas::TextExtent(const String& text) {
  LOGFONTW lf = fFont->LogFont();
  ITextMeasurer* m = TextMeasurer();
  return {m->TextWidth(lf, text), m->Metrics(lf).Height};
}
// Each asks the measurer only for its own half of the extent.
Integer TCanvas::TextWidth(const String& text) { return TextMeasurer()->TextWidth(fFont->LogFont(), text); }
Integer TCanvas::TextHeight(const String&) { return TextMeasurer()->Metrics(fFont->LogFont()).Height; }
// Only the fields assigned here are filled; the others keep what the caller had in them.
bool TCanvas::GetTextMetrics(TEXTMETRIC& tm) {
  TTextMetricInfo m = TextMeasurer()->Metrics(fFont->LogFont());
  tm.tmHeight = m.Height;
  tm.tmAscent = m.Ascent;
  tm.tmDescent = m.Descent;
  tm.tmInternalLeading = m.InternalLeading;
  tm.tmExternalLeading = m.ExternalLeading;
  tm.tmAveCharWidth = m.AveCharWidth;
  tm.tmMaxCharWidth = m.MaxCharWidth;
  tm.tmWeight = m.Weight;
  tm.tmOverhang = m.Overhang;
  return true;
}

TColor TCanvas::Pixel(Integer x, Integer y) {
  RequiredState(true);
  COLORREF c = ::GetPixel(fHandle, x, y);
  // GDI reports CLR_INVALID for a point outside the clipping region, which becomes clNone.
  return c == CLR_INVALID ? clNone : static_cast<TColor>(c);
}
void TCanvas::SetPixel(Integer x, Integer y, TColor color) {
  if (fRecorder) Record("SetPixel", Pt(x, y) + u"," + ColorToString(color), false, false);
  RequiredState(true);
  Changing();
  ::SetPixel(fHandle, x, y, static_cast<COLORREF>(ColorToRGB(color)));
  Changed();
}

void TCanvas::Lock() {
  fLock.lock();
  // The count changes only while the lock is held: raised after taking it, lowered before
  // releasing it.
  ++fLockCount;
}
void TCanvas::Unlock() {
  --fLockCount;
  fLock.unlock();
}
bool TCanvas::TryLock() {
  if (!fLock.try_lock()) return false;
  ++fLockCount;
  return true;
}

// --- TMemoryCanvas ---

TMemoryCanvas::TMemoryCanvas(Integer width, Integer height)
    : fDC(CreateCompatibleDC(nullptr)), fBitmap(CreateBitmap32(width, height)) {
  if (!fBitmap) {
    // The destructor does not run when the constructor throws, so the DC has to be deleted here.
    DeleteDC(fDC);
    throw EOutOfMemory();
  }
  SelectObject(fDC, fBitmap);
  SetHandle(fDC);
}
TMemoryCanvas::~TMemoryCanvas() {
  // The base class must not keep a deleted DC. The DC goes before the bitmap, because GDI does not
  // delete a bitmap that is still selected into one.
  SetHandle(nullptr);
  DeleteDC(fDC);
  DeleteObject(fBitmap);
}

// --- TControlCanvas ---

TControlCanvas::~TControlCanvas() { FreeHandle(); }
void TControlCanvas::SetControl(TControl* value) {
  if (value == fControl) return;
  // The bitmap has the old control's size, so it is dropped; the next drawing call creates one for
  // the new control.
  FreeHandle();
  fControl = value;
}
// Runs on demand from Handle() and RequiredState. Without a control, or if the bitmap fails,
// fHandle stays null and a later call tries again.
void TControlCanvas::CreateHandle() {
  if (!fControl || fDC) return;
  TRect r = fControl->GetClientRect();
  // An empty client area still gets a bitmap of 1 by 1, so drawing on it does not raise.
  fBitmap = CreateBitmap32(std::max(1, r.Width()), std::max(1, r.Height()));
  if (!fBitmap) return;
  fDC = CreateCompatibleDC(nullptr);
  SelectObject(fDC, fBitmap);
  SetHandle(fDC);
}
void TControlCanvas::FreeHandle() {
  SetHandle(nullptr);
  // The exchange clears the fields, which lets CreateHandle start afresh and a repeated call find
  // nothing left to delete.
  DeleteDC(std::exchange(fDC, nullptr));
  DeleteObject(std::exchange(fBitmap, nullptr));
}

// --- Helpers ---

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width) {
  if (auto* rec = canvas->Recorder())
    rec->Log.push_back(u"Frame3D(" + RectArgs(rect) + u"," + ColorToString(topColor) + u"," +
                       ColorToString(bottomColor) + u"," + Num(width) + u")");
  TCanvasRecorder* saved = canvas->Recorder();
  canvas->SetRecorder(nullptr);  // its lines are one call in the log
  TPen* pen = canvas->Pen();
  TPen old;
  // The caller's pen is copied so that it can be put back whole after the rings are drawn.
  old.Assign(pen);
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  // Lines are drawn on the coordinates themselves, so right and bottom move onto the last pixels
  // inside. With width 1, (0,0,10,10) becomes (0,0,9,9), shrinks to (1,1,8,8) after the ring and
  // is handed back as (1,1,9,9).
  --rect.Bottom;
  --rect.Right;
  for (Integer i = 0; i < width; ++i) {
    pen->SetColor(topColor);
    canvas->Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
    pen->SetColor(bottomColor);
    // A polyline omits its end point, so it runs to Left - 1 to cover the corner pixel at Left.
    // Drawn second, it gives the bottom left and top right corners the bottom color.
    canvas->Polyline({{rect.Right, rect.Top}, {rect.Right, rect.Bottom}, {rect.Left - 1, rect.Bottom}});
    rect = {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
  }
  ++rect.Bottom;
  ++rect.Right;
  pen->Assign(&old);
  canvas->SetRecorder(saved);
}

// Returns the face inside the border and bevel, where the caller can put its content. An
// unfocused, raised button of (0,0,75,25) with a bevel of 2 gives (1,1,74,24) after the border and
// (3,3,72,22) after the bevel. Pen and brush are not restored, so the caller must set its own
// afterwards.
TRect DrawButtonFace(TCanvas* canvas, const TRect& client, Integer bevelWidth, bool isDown, bool isFocused,
                     TColor faceColor) {
  if (auto* rec = canvas->Recorder())
    rec->Log.push_back(u"DrawButtonFace(" + RectArgs(client) + u"," + Num(bevelWidth) + u"," +
                       (isDown ? u"down" : u"up") + (isFocused ? u",focused" : u"") + u")");
  TCanvasRecorder* saved = canvas->Recorder();
  canvas->SetRecorder(nullptr);
  TRect r = client;
  // The dark border, then the bevel rings, then the face.
  canvas->Pen()->SetColor(clWindowFrame);
  // With a clear brush Rectangle draws the outline only.
  canvas->Brush()->SetStyle(bsClear);
  canvas->Rectangle(r);
  r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  // Focus thickens the border by a second ring, which makes the face one pixel smaller on each
  // side.
  if (isFocused) {
    canvas->Rectangle(r);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
  // A pressed button gets a single shadow ring whatever bevelWidth is, so its face is larger than
  // a raised one's when the bevel is wider than 1.
  if (isDown)
    Frame3D(canvas, r, clBtnShadow, clBtnShadow, 1);
  else
    Frame3D(canvas, r, clBtnHighlight, clBtnShadow, bevelWidth);
  canvas->Brush()->SetColor(faceColor);
  canvas->FillRect(r);
  canvas->SetRecorder(saved);
  return r;
}
