// Painting of the control tree: the paint handler, erasing, graphic children painted by
// their parent, double buffering, PaintTo and WM_PRINTCLIENT.
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Controls.h"

namespace {

// Moves the DC's logical origin by (dx, dy) and keeps the clip inside (0, 0, w, h) there.
Integer EnterChild(HDC dc, Integer dx, Integer dy, Integer w, Integer h) {
  Integer saved = SaveDC(dc);
  TPoint org;
  GetWindowOrgEx(dc, &org);
  SetWindowOrgEx(dc, SatSub(org.X, dx), SatSub(org.Y, dy), nullptr);
  IntersectClipRect(dc, 0, 0, w, h);
  return saved;
}

// A memory DC over a fresh bitmap, freed with it.
struct TBackBuffer {
  struct TDeleteDC {
    HDC Dc;
    void operator()() const { DeleteDC(Dc); }
  };
  struct TDeleteBitmap {
    HBITMAP Bitmap;
    void operator()() const { DeleteObject(Bitmap); }
  };
  HDC Dc;
  HBITMAP Bitmap;
  // The bitmap outlives the DC it is selected into.
  TScopeExit<TDeleteBitmap> BitmapFree;
  TScopeExit<TDeleteDC> DcFree;
  TBackBuffer(Integer w, Integer h)
      : Dc(CreateCompatibleDC(nullptr)), Bitmap(CreateBitmap32(w, h)), BitmapFree(TDeleteBitmap{Bitmap}),
        DcFree(TDeleteDC{Dc}) {
    SelectObject(Dc, Bitmap);
  }
};

// The canvas draws on dc while paint runs, and never keeps it.
template <class F>
void PaintOnCanvas(TControl* control, TCanvas* canvas, HDC dc, F paint) {
  // Most paints find the canvas font unchanged since the last.
  if (!canvas->Font()->Equals(*control->Font())) canvas->Font()->Assign(control->Font());
  // Outside a paint cycle (no window yet) the canvas draws on a surface of its own.
  if (!dc) return paint();
  canvas->SetHandle(dc);
  TScopeExit atEnd([&] { canvas->SetHandle(nullptr); });
  paint();
}

}  // namespace

TRect TWinControl::GetClientRect() {
  if (!fHandle) return TControl::GetClientRect();
  TRect rc;
  ::GetClientRect(fHandle, &rc);
  return rc;
}

void TWinControl::SetDoubleBuffered(bool value) {
  if (fDoubleBuffered == value) return;
  fDoubleBuffered = value;
  Invalidate();
}

void TWinControl::WMPaint(TMessage& msg) {
  if (msg.WParam || !fDoubleBuffered || !fHandle) return PaintHandler(msg);
  // Everything is drawn off screen, then copied in one go.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(fHandle, &ps);
  TScopeExit atEnd([&] { EndPaint(fHandle, &ps); });
  TRect rc = GetClientRect();
  TBackBuffer buffer(rc.Width(), rc.Height());
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(buffer.Dc), reinterpret_cast<LPARAM>(buffer.Dc));
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(buffer.Dc), 0, 0};
  PaintHandler(m);
  BitBlt(dc, 0, 0, rc.Width(), rc.Height(), buffer.Dc, 0, 0, SRCCOPY);
}

void TWinControl::PaintHandler(TMessage& msg) {
  HDC dc = reinterpret_cast<HDC>(msg.WParam);
  PAINTSTRUCT ps;
  bool own = dc == nullptr;
  if (own) {
    if (!fHandle) return PaintWindow(nullptr);
    dc = BeginPaint(fHandle, &ps);
    // Only the frame waited (scroll bars, borders): the client stays as it is.
    if (ps.rcPaint.IsEmpty()) {
      EndPaint(fHandle, &ps);
      return;
    }
  }
  // BeginPaint has validated the area already: a failure below is not met again on the
  // next paint.
  TScopeExit endPaint([&] {
    if (own) EndPaint(fHandle, &ps);
  });
  {
    TSavedDeviceContext saved(dc);
    PaintWindow(dc);
  }
  PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC dc) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(&m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  size_t i = 0;
  if (first) {
    auto it = std::find(fControls.begin(), fControls.end(), first);
    i = it == fControls.end() ? 0 : static_cast<size_t>(it - fControls.begin());
  }
  TRect box;
  GetClipBox(dc, &box);
  for (; i < fControls.size(); ++i) {
    TControl* c = fControls[i];
    if (c->fWindowed || !c->fVisible) continue;
    if (IntersectRect(c->BoundsRect(), box).IsEmpty()) continue;
    Integer saved = EnterChild(dc, c->fLeft, c->fTop, c->fWidth, c->fHeight);
    // The update region may miss the control though its box meets it.
    TRect clip;
    if (GetClipBox(dc, &clip) == NULLREGION) {
      RestoreDC(dc, saved);
      continue;
    }
    TScopeExit atEnd([&] { RestoreDC(dc, saved); });
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
}

void TWinControl::WMEraseBkgnd(TMessage& msg) {
  msg.Result = 1;
  // A double-buffered control erases into its buffer (the message then carries the DC twice).
  if (fDoubleBuffered && msg.WParam != static_cast<WPARAM>(msg.LParam) && !(fControlState & csPrintClient)) return;
  HDC dc = reinterpret_cast<HDC>(msg.WParam);
  // An opaque control covers every pixel itself: erasing first would only paint twice.
  if (!dc || (fControlStyle & csOpaque)) return;
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(fColor)));
  FillRect(dc, GetClientRect(), brush);
  DeleteObject(brush);
}

void TWinControl::WMPrintClient(TMessage& msg) {
  if (!msg.WParam) return;
  fControlState |= csPrintClient;
  TScopeExit atEnd([&] { fControlState &= ~csPrintClient; });
  if (msg.LParam & PRF_ERASEBKGND) Perform(WM_ERASEBKGND, msg.WParam, static_cast<LPARAM>(msg.WParam));
  TMessage m{WM_PAINT, msg.WParam, 0, 0};
  PaintHandler(m);
  // The windowed children at their places, bottom first, each with its own children.
  if (msg.LParam & PRF_CHILDREN)
    for (TControl* c : fControls)
      if (auto* w = dynamic_cast<TWinControl*>(c); w && w->fVisible)
        w->PaintTo(reinterpret_cast<HDC>(msg.WParam), w->fLeft, w->fTop);
}

// A new frame (scroll bars shown or hidden) changes the client size without a new size.
void TWinControl::WMSize(TMessage& msg) {
  TRect rc = GetClientRect();
  if (rc.Width() != fAlignedClient.cx || rc.Height() != fAlignedClient.cy) Realign();
  VCL_INHERITED(msg);
}

void TWinControl::PaintTo(HDC dc, Integer x, Integer y) {
  fControlState |= csPaintCopy;
  TScopeExit copied([&] { fControlState &= ~csPaintCopy; });
  Integer saved = EnterChild(dc, x, y, fWidth, fHeight);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  // The client area sits inside the frame.
  TPoint client;
  if (fHandle) {
    TRect wr;
    GetWindowRect(fHandle, &wr);
    ::ClientToScreen(fHandle, &client);
    client = TPoint{SatSub(client.X, wr.Left), SatSub(client.Y, wr.Top)};
  }
  TRect rc = GetClientRect();
  Integer inner = EnterChild(dc, client.X, client.Y, rc.Width(), rc.Height());
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  for (TControl* c : fControls)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->fVisible) w->PaintTo(dc, w->fLeft, w->fTop);
  RestoreDC(dc, inner);
}

void TWinControl::RegisterPaintMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_PAINT, TWinControl::WMPaint),
                                          PM_MESSAGE(WM_ERASEBKGND, TWinControl::WMEraseBkgnd),
                                          PM_MESSAGE(WM_PRINTCLIENT, TWinControl::WMPrintClient),
                                          PM_MESSAGE(WM_SIZE, TWinControl::WMSize)});
}

// --- Graphic and custom controls ---

namespace {
TCanvas* MakeControlCanvas(TControl* control) {
  auto* canvas = New<TControlCanvas>();
  canvas->SetControl(control);
  return canvas;
}
}  // namespace

TGraphicControl::~TGraphicControl() { FreeObj(fCanvas); }
TCanvas* TGraphicControl::Canvas() {
  if (!fCanvas) fCanvas = MakeControlCanvas(this);
  return fCanvas;
}

void TGraphicControl::WMPaint(TMessage& msg) {
  PaintOnCanvas(this, Canvas(), reinterpret_cast<HDC>(msg.WParam), [this] { Paint(); });
}

void TGraphicControl::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_PAINT, TGraphicControl::WMPaint)});
}

TCustomControl::~TCustomControl() { FreeObj(fCanvas); }
TCanvas* TCustomControl::Canvas() {
  if (!fCanvas) fCanvas = MakeControlCanvas(this);
  return fCanvas;
}

void TCustomControl::PaintWindow(HDC dc) {
  PaintOnCanvas(this, Canvas(), dc, [this] { Paint(); });
}

void TCustomControl::RegisterMessages() {}
