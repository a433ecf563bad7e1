#include <cairo.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "FormsFixture.h"
#include "Golden.h"
#include "sys/system/MessageMap.h"
#include "sys/system/Strings.h"

namespace {

std::vector<String> gPaint;

String RectText(const TRect& r) {
  return u"(" + IntToStr(r.Left) + u"," + IntToStr(r.Top) + u"," + IntToStr(r.Right) + u"," + IntToStr(r.Bottom) + u")";
}

// A graphic control that logs its paint with the clip it got, and fills itself.
class TPaintBox : public TGraphicControl {
  PM_CLASS(TPaintBox, TGraphicControl)
 public:
  explicit TPaintBox(TComponent* owner = nullptr) : TGraphicControl(owner) {}
  bool Raise = false;
  TColor Fill = clRed;

 protected:
  void Paint() override {
    TRect clip;
    GetClipBox(Canvas()->Handle(), &clip);
    gPaint.push_back(Name() + u":Paint" + RectText(clip));
    if (Raise) throw EInvalidOperation(u"paint failed");
    Canvas()->Brush()->SetColor(Fill);
    Canvas()->FillRect(Rect(0, 0, Width(), Height()));
  }
};
PM_CLASS_IMPL(TPaintBox)

// A windowed control that logs erase, paint and scroll messages; paints a 10x10 square.
class TPaintPanel : public TCustomControl {
  PM_CLASS(TPaintPanel, TCustomControl)
 public:
  explicit TPaintPanel(TComponent* owner = nullptr) : TCustomControl(owner) {
    fControlStyle |= csAcceptsControls;
    SetColor(clWhite);
  }
  void SetOpaque(bool on) { fControlStyle = on ? (fControlStyle | csOpaque) : (fControlStyle & ~csOpaque); }
  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_ERASEBKGND) gPaint.push_back(Name() + u":Erase");
    if (msg.Msg == WM_VSCROLL || msg.Msg == WM_HSCROLL)
      gPaint.push_back(Name() + (msg.Msg == WM_VSCROLL ? u":V" : u":H") + IntToStr(msg.WParam & 0xFFFF) + u"/" +
                       IntToStr(static_cast<int16_t>(msg.WParam >> 16)));
    inherited::WndProc(msg);
  }

 protected:
  void Paint() override {
    gPaint.push_back(Name() + u":Paint");
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(Rect(0, 0, 10, 10));
  }
};
PM_CLASS_IMPL(TPaintPanel)

class PaintTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    gPaint.clear();
    form = NewForm(u"F");
    panel = Add<TPaintPanel>(form, u"panel", 10, 10);
    panel->SetBounds(10, 10, 200, 100);
    g1 = Add<TPaintBox>(panel, u"g1", 5, 5);
    g1->SetBounds(5, 5, 50, 20);
    g2 = Add<TPaintBox>(panel, u"g2", 30, 10);
    g2->SetBounds(30, 10, 50, 20);
    g2->Fill = clLime;
    hidden = Add<TPaintBox>(panel, u"hidden", 0, 0);
    hidden->SetVisible(false);
    form->Show();
    PumpUntilIdle();
    gPaint.clear();
  }
  TLogForm* form = nullptr;
  TPaintPanel* panel = nullptr;
  TPaintBox *g1 = nullptr, *g2 = nullptr, *hidden = nullptr;
};

}  // namespace

TEST_F(PaintTest, EraseUnlessOpaqueThenGraphicChildrenInZOrderWithTheirClip) {
  TRect part = Rect(0, 0, 40, 30);
  InvalidateRect(panel->Handle(), &part, true);
  PumpUntilIdle();
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Paint", u"g1:Paint(0,0,35,20)", u"g2:Paint(0,0,10,20)"}));
  // What the paint drew is on the form's surface, inside the frame.
  cairo_surface_t* s = GetWindowSurface(form->Handle());
  TPoint origin = panel->ClientToScreen(TPoint{});
  TRect fr;
  GetWindowRect(form->Handle(), &fr);
  EXPECT_EQ(PixelOf(s, origin.X - fr.Left + 31, origin.Y - fr.Top + 11), RGB(0, 255, 0));  // g2 over g1
  EXPECT_EQ(PixelOf(s, origin.X - fr.Left + 2, origin.Y - fr.Top + 2), RGB(0, 0, 255));    // the panel's square
  EXPECT_EQ(PixelOf(s, origin.X - fr.Left + 6, origin.Y - fr.Top + 12), RGB(255, 0, 0));   // g1
  // An opaque control is not erased; a graphic child invalidates its own area only.
  gPaint.clear();
  panel->SetOpaque(true);
  panel->Invalidate();
  PumpUntilIdle();
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Paint", u"g1:Paint(0,0,50,20)", u"g2:Paint(0,0,50,20)"}));
  gPaint.clear();
  panel->SetOpaque(false);
  g2->Invalidate();
  PumpUntilIdle();
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Paint", u"g1:Paint(25,5,50,20)", u"g2:Paint(0,0,50,20)"}));
}

TEST_F(PaintTest, NothingWhileRedrawIsOffThenOneFullRepaint) {
  auto* inner = Add<TPaintPanel>(panel, u"inner", 100, 50);
  inner->SetBounds(100, 50, 40, 30);
  inner->HandleNeeded();
  PumpUntilIdle();
  gPaint.clear();
  SendMessage(panel->Handle(), WM_SETREDRAW, 0, 0);
  panel->Invalidate();
  g1->Invalidate();
  inner->Invalidate();
  PumpUntilIdle();
  EXPECT_TRUE(gPaint.empty());
  SendMessage(panel->Handle(), WM_SETREDRAW, 1, 0);
  EXPECT_EQ(RDW_REPAINTALL, 0x495u);
  RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_REPAINTALL);
  PumpUntilIdle();
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Paint", u"g1:Paint(0,0,50,20)",
                                         u"g2:Paint(0,0,50,20)", u"inner:Erase", u"inner:Paint"}));
  TRect rc;
  EXPECT_FALSE(GetUpdateRect(panel->Handle(), &rc, false));
}

TEST_F(PaintTest, RedrawCallsAreLoggedOnlyWhileAsked) {
  TakeRedrawLog();
  SetRedrawLogging(false);
  RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE);
  SetRedrawLogging(true);
  EXPECT_TRUE(TakeRedrawLog().empty());
  RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_INVALIDATE);
  EXPECT_EQ(TakeRedrawLog().size(), 1u);
}

TEST_F(PaintTest, PrintClientAndPaintToDrawIntoAGivenDc) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(200, 100);
  SelectObject(dc, bmp);
  SendMessage(panel->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Paint", u"g1:Paint(0,0,50,20)", u"g2:Paint(0,0,50,20)"}));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 40, 15), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 150, 90), RGB(255, 255, 255));
  EXPECT_FALSE(GetUpdateRect(panel->Handle(), nullptr, false));
  // PaintTo places the control where asked, windowed children included.
  auto* inner = Add<TPaintPanel>(panel, u"inner", 100, 50);
  inner->SetBounds(100, 50, 40, 30);
  HDC big = CreateCompatibleDC(nullptr);
  HBITMAP bigBmp = CreateBitmap32(300, 200);
  SelectObject(big, bigBmp);
  gPaint.clear();
  panel->PaintTo(big, 50, 60);
  EXPECT_EQ(GetPixel(big, 52, 62), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(big, 50 + 100 + 2, 60 + 50 + 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(big, 50 + 199, 60 + 99), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(big, 50 + 201, 60 + 50), 0u);  // outside: untouched
  // WM_PRINTCLIENT draws the windowed children only when asked.
  for (LPARAM flags : {LPARAM(PRF_CLIENT | PRF_ERASEBKGND), LPARAM(PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN)}) {
    PatBlt(dc, 0, 0, 200, 100, BLACKNESS);
    SendMessage(panel->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    EXPECT_EQ(GetPixel(dc, 100 + 2, 50 + 2), (flags & PRF_CHILDREN) ? RGB(0, 0, 255) : RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 100 + 20, 50 + 20), RGB(255, 255, 255));  // the child's own background
  }
  DeleteDC(big);
  DeleteObject(bigBmp);
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST_F(PaintTest, UpdateRegionsKeepTheirShapeAndEraseNowErasesBeforeThePaint) {
  // An L along the panel's top and left edges: g1 crosses it, g2 lies in its corner's box only.
  HRGN l = CreateRectRgn(0, 0, 100, 10), left = CreateRectRgn(0, 0, 10, 100), got = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(l, l, left, RGN_OR);
  InvalidateRgn(panel->Handle(), l, true);
  EXPECT_EQ(GetUpdateRgn(panel->Handle(), got, false), COMPLEXREGION);
  TRect box;
  EXPECT_EQ(CombineRgn(got, got, l, RGN_XOR), NULLREGION);
  RedrawWindow(panel->Handle(), nullptr, nullptr, RDW_ERASENOW);
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase"}));  // the paint waits for the queue
  EXPECT_TRUE(GetUpdateRect(panel->Handle(), &box, false));
  PumpUntilIdle();
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Paint", u"g1:Paint(0,0,50,20)"}));
  // A region given to RedrawWindow is taken as it is too.
  gPaint.clear();
  RedrawWindow(panel->Handle(), nullptr, l, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Paint", u"g1:Paint(0,0,50,20)"}));
  for (HRGN r : {l, left, got}) DeleteObject(r);
}

// What shows of a window is kept between paints: a higher sibling moved over it or hidden,
// and a frame given to it, must each show in its next paint.
TEST_F(PaintTest, TheAreaAWindowPaintsFollowsSiblingsAndItsFrame) {
  auto* low = Add<TPaintPanel>(form, u"low", 220, 120);
  low->SetBounds(220, 120, 50, 50);
  low->SetColor(clRed);
  auto* high = Add<TPaintPanel>(form, u"high", 300, 120);
  high->SetBounds(300, 120, 50, 50);
  high->SetColor(clLime);
  SetWindowPos(high->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PumpUntilIdle();
  auto repaintLow = [&] {
    RedrawWindow(low->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  };
  auto pixel = [&](Integer x, Integer y) {
    TRect fr, lr;
    GetWindowRect(form->Handle(), &fr);
    GetWindowRect(low->Handle(), &lr);
    return PixelOf(GetWindowSurface(form->Handle()), lr.Left - fr.Left + x, lr.Top - fr.Top + y);
  };
  repaintLow();  // apart
  high->SetBounds(245, 120, 50, 50);  // now over the right half of the lower one
  PumpUntilIdle();
  repaintLow();
  EXPECT_EQ(pixel(15, 20), RGB(255, 0, 0));
  EXPECT_EQ(pixel(40, 20), RGB(0, 255, 0));
  ShowWindow(high->Handle(), SW_HIDE);
  repaintLow();
  EXPECT_EQ(pixel(40, 20), RGB(255, 0, 0));
  // A client edge moves the client area in by two pixels: the blue square follows it.
  SetWindowLong(low->Handle(), GWL_EXSTYLE, GetWindowLong(low->Handle(), GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  SetWindowPos(low->Handle(), 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  repaintLow();
  EXPECT_EQ(pixel(11, 11), RGB(0, 0, 255));
  EXPECT_EQ(pixel(12, 12), RGB(255, 0, 0));
}

TEST_F(PaintTest, DoubleBufferedPaintsTheSame) {
  panel->SetDoubleBuffered(true);
  PumpUntilIdle();
  cairo_surface_t* s = GetWindowSurface(form->Handle());
  TPoint origin = panel->ClientToScreen(TPoint{});
  TRect fr;
  GetWindowRect(form->Handle(), &fr);
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Erase", u"panel:Paint", u"g1:Paint(0,0,50,20)",
                                         u"g2:Paint(0,0,50,20)"}));
  EXPECT_EQ(PixelOf(s, origin.X - fr.Left + 31, origin.Y - fr.Top + 11), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(s, origin.X - fr.Left + 150, origin.Y - fr.Top + 90), RGB(255, 255, 255));
}

TEST_F(PaintTest, ARaisingPaintIsReportedOnceAndItsAreaValidated) {
  g1->Raise = true;
  g1->Invalidate();
  PumpUntilIdle();
  PumpUntilIdle();
  ASSERT_EQ(Application()->ExceptionLog.size(), 1u);
  EXPECT_NE(Application()->ExceptionLog[0].find(u"paint failed"), String::npos);
  EXPECT_FALSE(GetUpdateRect(panel->Handle(), nullptr, false));
  // The parent's own paint ran; the children after the failing one wait for the next one.
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:Erase", u"panel:Paint", u"g1:Paint(0,0,50,20)"}));
  Application()->ExceptionLog.clear();
}

// Painting into a given DC, a child that raises: the DC's state and the control's flag
// come back, and the paint's error reaches the caller.
TEST_F(PaintTest, ARaisingPaintIntoAGivenDcRestoresItAndPassesTheError) {
  g1->Raise = true;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(300, 200);
  SelectObject(dc, bmp);
  struct TCase {
    const char* how;
    std::function<void()> paint;
    TControlState flag;
  };
  const TCase cases[] = {
      {"PaintTo", [&] { panel->PaintTo(dc, 50, 60); }, csPaintCopy},
      {"WM_PRINTCLIENT",
       [&] { panel->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND); },
       csPrintClient},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_THROW(c.paint(), EInvalidOperation);
    TPoint org{-1, -1};
    GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.X, 0);
    EXPECT_EQ(org.Y, 0);
    TRect clip;
    GetClipBox(dc, &clip);
    EXPECT_EQ(RectText(clip), u"(0,0,300,200)");
    EXPECT_FALSE(RestoreDC(dc, -1));  // nothing left saved
    EXPECT_EQ(panel->ControlState() & c.flag, 0u);
  }
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST_F(PaintTest, ScrollInfosAndBarsClickedSendTheirCodes) {
  HWND h = panel->Handle();
  ShowScrollBar(h, SB_BOTH, true);
  EXPECT_EQ(panel->ClientWidth(), 200 - 17);
  EXPECT_EQ(panel->ClientHeight(), 100 - 17);
  struct Case {
    UINT mask;
    Integer min, max, page, pos;
    Integer gotPage, gotPos;
  };
  const Case cases[] = {
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 10, 0},
      {SIF_POS, 0, 0, 0, 200, 10, 90},   // the last place the page allows
      {SIF_PAGE, 0, 0, 500, 0, 100, 0},  // the page fits the range
      {SIF_POS, 0, 0, 0, -5, 100, 0},
      {SIF_ALL, 0, 99, 10, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCROLLINFO si;
    si.fMask = c.mask;
    si.nMin = c.min, si.nMax = c.max, si.nPage = static_cast<UINT>(c.page), si.nPos = c.pos;
    SetScrollInfo(h, SB_VERT, &si, true);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_EQ(got.nPage, static_cast<UINT>(c.gotPage)) << c.mask;
    EXPECT_EQ(got.nPos, c.gotPos) << c.mask;
    EXPECT_EQ(got.nTrackPos, c.gotPos) << c.mask;
  }
  SCROLLBARINFO bi;
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &bi));
  TPoint o = panel->ClientToScreen(TPoint{});
  EXPECT_EQ(bi.rcScrollBar, Bounds(o.X + 183, o.Y, 17, 83));
  EXPECT_EQ(bi.dxyLineButton, 17);
  EXPECT_EQ(bi.xyThumbTop, 17);
  EXPECT_EQ(bi.xyThumbBottom, 25);  // 49 pixels of track show a tenth: the 8-pixel least
  EXPECT_EQ(bi.rgstate[0], 0u);
  SetScrollRange(h, SB_HORZ, 0, 0, true);
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_HSCROLL, &bi));
  EXPECT_EQ(bi.rgstate[0], STATE_SYSTEM_UNAVAILABLE);  // no range: no thumb
  PumpUntilIdle();
  gPaint.clear();
  // Clicks through the input path: arrows, the page area, the thumb dragged.
  auto click = [&](TPoint p) {
    driver->MouseDown(panel, p);
    driver->MouseUp(panel, p);
  };
  click(TPoint{190, 5});
  click(TPoint{190, 80});
  click(TPoint{190, 60});
  driver->MouseDown(panel, TPoint{190, 20});
  driver->MouseMove(panel, TPoint{190, 44});
  driver->MouseUp(panel, TPoint{190, 44});
  click(TPoint{5, 90});
  EXPECT_EQ(gPaint, (std::vector<String>{u"panel:V0/0", u"panel:V8/0", u"panel:V1/0", u"panel:V8/0",
                                         u"panel:V3/0", u"panel:V8/0", u"panel:V5/53", u"panel:V4/53",
                                         u"panel:V8/0", u"panel:H0/0", u"panel:H8/0"}));
  // The frame was painted with the bars; a click in the client area is no scroll.
  gPaint.clear();
  click(TPoint{50, 50});
  EXPECT_TRUE(gPaint.empty());
  ShowScrollBar(h, SB_BOTH, false);
  EXPECT_EQ(panel->ClientWidth(), 200);
}

// A range over all of Integer holds 2^32 positions: a page and a position anywhere in it are
// kept as the platform keeps them, and the thumb lays out and tracks over the whole range.
TEST_F(PaintTest, ScrollBarsOverAllOfIntegerKeepLayOutAndTrackWithoutWrapping) {
  constexpr Integer kLow = std::numeric_limits<Integer>::min(), kHigh = std::numeric_limits<Integer>::max();
  HWND h = panel->Handle();
  ShowScrollBar(h, SB_VERT, true);
  struct Case {
    UINT page;
    Integer pos;
    Integer gotPage, gotPos, thumbTop;  // along the 100-pixel bar: 17-pixel arrows, 66 of track
  };
  const Case cases[] = {
      {10, kHigh, 10, kHigh - 9, 100 - 17 - 8},  // the last page: the least thumb at the track's end
      {10, kLow, 10, kLow, 17},
      {0x80000000u, 5, kHigh, 1, 17 + 33},  // a page past Integer: as much as one holds, half the track
      {0xFFFFFFFFu, kLow, kHigh, kLow, 17},
      {0, 0, 0, 0, 17 + 25},  // no page: a 17-pixel thumb halfway along its 49 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << ", pos " << c.pos);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = kLow, si.nMax = kHigh, si.nPage = c.page, si.nPos = c.pos;
    SetScrollInfo(h, SB_VERT, &si, true);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_EQ(got.nPage, static_cast<UINT>(c.gotPage));
    EXPECT_EQ(got.nPos, c.gotPos);
    SCROLLBARINFO bi;
    ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &bi));
    EXPECT_EQ(bi.xyThumbTop, c.thumbTop);
    PumpUntilIdle();
  }
  // The thumb dragged from one end of its track to the other goes over the whole range.
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = kLow, si.nMax = kHigh, si.nPage = 10, si.nPos = kLow;
  SetScrollInfo(h, SB_VERT, &si, true);
  auto trackPos = [&] {
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(h, SB_VERT, &si);
    return si.nTrackPos;
  };
  driver->MouseDown(panel, TPoint{190, 20});
  driver->MouseMove(panel, TPoint{190, 200});
  EXPECT_EQ(trackPos(), kHigh - 9);
  driver->MouseMove(panel, TPoint{190, -200});
  EXPECT_EQ(trackPos(), kLow);
  driver->MouseUp(panel, TPoint{190, -200});
}

TEST_F(PaintTest, ScrollWindowExMovesPixelsAndInvalidatesWhatItUncovers) {
  HWND h = panel->Handle();
  TRect uncovered;
  ScrollWindowEx(h, 0, 20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE);
  EXPECT_EQ(uncovered, Rect(0, 0, 200, 20));
  TRect rc;
  EXPECT_TRUE(GetUpdateRect(h, &rc, false));
  EXPECT_EQ(rc, Rect(0, 0, 200, 20));
  // The blue square moved down with the rest.
  HDC dc = GetDC(h);
  EXPECT_EQ(GetPixel(dc, 2, 22), RGB(0, 0, 255));
  // Across and up: each pixel lands where it should; what nothing moved onto keeps its own.
  // (The blue square's top left, with g1's red over its lower right from (5, 5), lies at (0, 20).)
  ScrollWindowEx(h, 7, -4, nullptr, nullptr, nullptr, nullptr, 0);
  const struct {
    Integer x, y;
    TColor want;
  } pixels[] = {{7, 16, RGB(0, 0, 255)}, {11, 25, RGB(0, 0, 255)}, {16, 20, RGB(0, 0, 255)},
                {16, 21, RGB(255, 0, 0)}, {6, 16, RGB(255, 0, 0)},  {17, 16, RGB(255, 255, 255)}};
  for (const auto& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.want) << p.x << "," << p.y;
  // As far as Integer reaches: nothing lands inside, and nothing moves.
  ScrollWindowEx(h, std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min(), nullptr, nullptr,
                 nullptr, nullptr, 0);
  for (const auto& p : pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.want) << p.x << "," << p.y;
  ReleaseDC(h, dc);
}

TEST_F(PaintTest, SnapshotWritesThePictureOfAControlTree) {
  String path = Snapshot(form, u"paint/../tree");
  EXPECT_EQ(std::filesystem::path(StringToUTF8(path)).filename(), "paint_.._tree.png");
  cairo_surface_t* png = cairo_image_surface_create_from_png(StringToUTF8(path).c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 400);
  EXPECT_EQ(cairo_image_surface_get_height(png), 300);
  TPoint origin = panel->ClientToScreen(TPoint{});
  TRect fr;
  GetWindowRect(form->Handle(), &fr);
  EXPECT_EQ(PixelOf(png, origin.X - fr.Left + 2, origin.Y - fr.Top + 2), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(png, origin.X - fr.Left + 40, origin.Y - fr.Top + 15), RGB(0, 255, 0));
  cairo_surface_destroy(png);
  // A graphic control alone paints through PaintTo's path.
  path = Snapshot(g1, u"g1");
  png = cairo_image_surface_create_from_png(StringToUTF8(path).c_str());
  EXPECT_EQ(PixelOf(png, 10, 10), RGB(255, 0, 0));
  cairo_surface_destroy(png);
}

TEST_F(PaintTest, ScrollBarsAndBordersMatchTheirGoldensAt96Dpi) {
  struct Case {
    const char* name;
    Cardinal style, exStyle;
    Integer pos;
  };
  const Case cases[] = {
      {"paint_vscroll_client_edge", WS_VSCROLL, WS_EX_CLIENTEDGE, 30},
      {"paint_both_bars_border", WS_VSCROLL | WS_HSCROLL | WS_BORDER, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* box = Add<TPaintPanel>(form, u"box", 250, 10);
    box->SetBounds(250, 10, 64, 48);
    HWND h = box->Handle();
    SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | static_cast<NativeInt>(c.style));
    SetWindowLong(h, GWL_EXSTYLE, GetWindowLong(h, GWL_EXSTYLE) | static_cast<NativeInt>(c.exStyle));
    SetWindowPos(h, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0, si.nMax = 99, si.nPage = 20, si.nPos = c.pos;
    SetScrollInfo(h, SB_VERT, &si, true);
    PumpUntilIdle();
    auto canvas = NewOwned<TMemoryCanvas>(64, 48);
    HDC wdc = GetWindowDC(h);
    BitBlt(canvas->Handle(), 0, 0, 64, 48, wdc, 0, 0, SRCCOPY);
    ReleaseDC(h, wdc);
    CheckGolden(canvas.get(), c.name);
    FreeObj(box);
  }
}
