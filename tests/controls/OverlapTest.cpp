// The overlap protocol: a tab strip offered through nested containers, declines, repaints
// and re-overlap requests, on the containers' window pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "ControlsFixture.h"
#include "controls/uNCLOverlap.h"

namespace {

constexpr TColor kTabColor = clRed, kOtherTabColor = clBlue, kBackground = clGreen;

// A container with a 4-pixel border that forwards its side of the protocol to an executor,
// as the panel does.
class TTestContainer : public TCustomControl, public INCLOverlappedControlInfo, public INCLOverlappedControl {
 public:
  explicit TTestContainer(TComponent* owner) : TCustomControl(owner) { fControlStyle |= csAcceptsControls; }
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TCustomControl::QueryInterface(iid, obj); }
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == INCLOverlappedControlInfo::IID) {
      *obj = static_cast<INCLOverlappedControlInfo*>(this);
      return true;
    }
    if (iid == INCLOverlappedControl::IID) {
      *obj = static_cast<INCLOverlappedControl*>(this);
      return true;
    }
    return TCustomControl::GetInterface(iid, obj);
  }
  TPoint GetScreenPosition() override {
    TRect r;
    GetWindowRect(Handle(), &r);
    return {r.Left, r.Top};
  }
  TRect GetOverlappingRect(const TRect& ARect, TNCLOverlappingDirection ADirection) override {
    return TNCLOverlappedExecutor::OverlappingRect(ARect, ADirection, {Width(), Height()});
  }
  HWND GetHandle() override { return Handle(); }
  TRect GetClientRectInWindow() override {
    TRect window;
    GetWindowRect(Handle(), &window);
    TPoint origin;
    ::ClientToScreen(Handle(), &origin);
    TRect client = GetClientRect();
    client.Offset(origin.X - window.Left, origin.Y - window.Top);
    return client;
  }
  TColor GetBackgroundColor() override { return kBackground; }
  bool PaintOverlap(HWND AHWND, TRect& AScreenRect, TNCLOverlappingDirection ADirection, TColor AColor) override {
    return Executor()->PaintOverlap(AHWND, AScreenRect, ADirection, AColor);
  }
  void RemoveOverlap(HWND AHWND, TNCLOverlappingDirection ADirection) override {
    Executor()->RemoveOverlap(AHWND, ADirection);
  }
  void RequestOverlaps() override { Executor()->RequestOverlaps(); }

  TNCLOverlappedExecutor* Executor() {
    if (!fExecutor) fExecutor = New<TNCLOverlappedExecutor>(static_cast<INCLOverlappedControlInfo*>(this));
    return fExecutor.get();
  }
  // The colour of a pixel of the whole window.
  TColor WindowPixel(Integer x, Integer y) {
    HDC dc = GetWindowDC(Handle());
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(Handle(), dc);
    return static_cast<TColor>(c);
  }
  void FillWindow(const TRect& r, TColor color) {
    HDC dc = GetWindowDC(Handle());
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(color));
    FillRect(dc, r, brush);
    DeleteObject(brush);
    ReleaseDC(Handle(), dc);
  }
  Integer Remembered(TNCLOverlappingDirection d) { return Executor()->RectCache(d)->GetCount(); }

 private:
  IPtr<TNCLOverlappedExecutor> fExecutor;
};

// The overlapper's window: hears the re-overlap requests.
class TFakeTabs : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_NCLREQUESTOVERLAP) gLog.push_back(Name() + u" " + IntToStr(static_cast<Integer>(msg.LParam)));
    TCustomControl::WndProc(msg);
  }
};

class Overlap : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    form = new TForm(nullptr);
    form->SetBounds(100, 100, 400, 300);
    outer = Container(form, Bounds(10, 10, 300, 200));
    inner = Container(outer, Bounds(0, 0, 292, 150));  // flush in the outer client area
    tabs = new TFakeTabs(form);
    tabs->SetName(u"tabs");
    tabs->SetParent(inner);
    tabs->SetBounds(0, 0, 284, 100);
    form->Show();
    driver->PumpUntilIdle();
  }
  void TearDown() override {
    FreeObj(form);
    ControlsFixture::TearDown();
  }
  TTestContainer* Container(TWinControl* parent, const TRect& bounds) {
    auto* c = new TTestContainer(form);
    c->SetParent(parent);
    c->SetBoundsRect(bounds);
    SetWindowFrame(c->Handle(), Rect(4, 4, 4, 4));
    return c;
  }
  // A band of the tab control in screen coordinates: the top rows, or the left columns.
  TRect TopBand(Integer height) {
    TPoint o = tabs->ClientToScreen({0, 0});
    return Bounds(o.X, o.Y, tabs->Width(), height);
  }
  TRect LeftBand(Integer width) {
    TPoint o = tabs->ClientToScreen({0, 0});
    return Bounds(o.X, o.Y, width, tabs->Height());
  }
  void Offer(const TRect& band, TNCLOverlappingDirection d, TColor color = kTabColor) {
    IPtr<INCLOverlapper> overlapper(New<TNCLOverlapper>(tabs->Handle(), band));
    overlapper->Overlap(tabs, d, color);
  }
  TForm* form;
  TTestContainer* outer;
  TTestContainer* inner;
  TFakeTabs* tabs;
};

TEST_F(Overlap, PiecesPaintedThroughNestedContainersAndReturnedOnScreen) {
  Offer(TopBand(20), odLeft);
  // The strip beside the band in each left border, the outer one 4 pixels lower (the inner
  // container's border).
  EXPECT_EQ(inner->WindowPixel(1, 4), kTabColor);
  EXPECT_EQ(inner->WindowPixel(1, 23), kTabColor);
  EXPECT_EQ(inner->WindowPixel(1, 24), inner->WindowPixel(1, 60));
  EXPECT_EQ(outer->WindowPixel(2, 8), kTabColor);
  EXPECT_EQ(outer->WindowPixel(2, 27), kTabColor);
  EXPECT_NE(outer->WindowPixel(2, 7), kTabColor);

  // What a container hands on: its own strip in screen coordinates.
  TRect r = TopBand(20);
  ASSERT_TRUE(inner->PaintOverlap(tabs->Handle(), r, odRight, kTabColor));
  TRect window;
  GetWindowRect(inner->Handle(), &window);
  EXPECT_EQ(r, Rect(window.Left + 288, window.Top + 4, window.Left + 292, window.Top + 24));
  EXPECT_EQ(inner->WindowPixel(290, 10), kTabColor);
}

TEST_F(Overlap, DeclineRemovesTheStripsAbove) {
  // Left tabs offer their band upwards: through the top borders.
  Offer(LeftBand(20), odTop);
  EXPECT_EQ(inner->WindowPixel(10, 1), kTabColor);
  EXPECT_EQ(outer->WindowPixel(14, 1), kTabColor);
  ASSERT_EQ(outer->Remembered(odTop), 1);

  // A few pixels lower the strip would cross the inner client area: the inner container
  // declines and both forget their pieces, restored in their background.
  tabs->SetTop(5);
  Offer(LeftBand(20), odTop);
  EXPECT_EQ(inner->Remembered(odTop), 0);
  EXPECT_EQ(outer->Remembered(odTop), 0);
  EXPECT_EQ(inner->WindowPixel(10, 1), kBackground);
  EXPECT_EQ(outer->WindowPixel(14, 1), kBackground);

  // A hidden container declines as well.
  tabs->SetTop(0);
  inner->SetVisible(false);
  TRect r = LeftBand(20);
  EXPECT_FALSE(inner->PaintOverlap(tabs->Handle(), r, odTop, kTabColor));
  EXPECT_EQ(r, LeftBand(20));
}

TEST_F(Overlap, SameStripOnceChangedStripRestoredSparingOthers) {
  const HWND a = tabs->Handle(), b = a + 1000;
  TRect window;
  GetWindowRect(inner->Handle(), &window);
  auto offer = [&](HWND h, Integer top, Integer bottom, TColor color) {
    TRect r = Rect(window.Left + 4, window.Top + top, window.Left + 200, window.Top + bottom);
    return inner->PaintOverlap(h, r, odLeft, color);
  };
  ASSERT_TRUE(offer(a, 4, 24, kTabColor));
  ASSERT_TRUE(offer(b, 14, 40, kOtherTabColor));
  EXPECT_EQ(inner->WindowPixel(1, 10), kTabColor);
  EXPECT_EQ(inner->WindowPixel(1, 20), kOtherTabColor);

  // The same strip again is not painted again.
  inner->FillWindow(Rect(0, 4, 4, 14), clWhite);
  ASSERT_TRUE(offer(a, 4, 24, kTabColor));
  EXPECT_EQ(inner->WindowPixel(1, 10), clWhite);

  // A new strip: the old one goes back to the background, less the other overlapper's.
  ASSERT_TRUE(offer(a, 50, 60, kTabColor));
  EXPECT_EQ(inner->WindowPixel(1, 10), kBackground);
  EXPECT_EQ(inner->WindowPixel(1, 20), kOtherTabColor);
  EXPECT_EQ(inner->WindowPixel(1, 55), kTabColor);

  // Removing restores the whole strip, sparing nothing.
  inner->RemoveOverlap(b, odLeft);
  EXPECT_EQ(inner->WindowPixel(1, 20), kBackground);
  EXPECT_EQ(inner->Remembered(odLeft), 1);
}

TEST_F(Overlap, RequestsPostedOncePerOverlapperAndSideThenForgotten) {
  auto* other = new TFakeTabs(form);
  other->SetName(u"other");
  other->SetParent(inner);
  other->SetBounds(0, 110, 284, 20);
  Offer(TopBand(20), odLeft);
  Offer(TopBand(20), odRight);
  IPtr<INCLOverlapper>(New<TNCLOverlapper>(other->Handle(), TopBand(20)))->Overlap(other, odLeft, kTabColor);
  gLog.clear();
  inner->RequestOverlaps();
  EXPECT_EQ(inner->Remembered(odLeft) + inner->Remembered(odRight), 0);
  EXPECT_TRUE(gLog.empty());  // posted, not sent
  driver->PumpUntilIdle();
  std::sort(gLog.begin(), gLog.end());
  EXPECT_EQ(gLog, (std::vector<String>{u"other 0", u"tabs 0", u"tabs 1"}));

  gLog.clear();
  inner->RequestOverlaps();
  driver->PumpUntilIdle();
  EXPECT_TRUE(gLog.empty());
  // The outer container still remembers its own strips until it asks.
  EXPECT_EQ(outer->Remembered(odLeft), 2);
}

TEST_F(Overlap, ReleaseForgetsUpToTheFirstPlainParent) {
  Offer(TopBand(20), odLeft);
  Offer(TopBand(20), odRight);
  IPtr<INCLOverlapper>(New<TNCLOverlapper>(tabs->Handle(), TopBand(20)))->ReleaseOverlap(tabs, odLeft);
  EXPECT_EQ(inner->Remembered(odLeft), 0);
  EXPECT_EQ(outer->Remembered(odLeft), 0);
  EXPECT_EQ(inner->Remembered(odRight), 1);
  EXPECT_EQ(inner->WindowPixel(1, 10), kBackground);
}

TEST(OverlapGeometry, StripsAndDifferences) {
  const TRect r = Rect(10, 20, 30, 40);
  const TSize size{100, 80};
  EXPECT_EQ(TNCLOverlappedExecutor::OverlappingRect(r, odLeft, size), Rect(0, 20, 10, 40));
  EXPECT_EQ(TNCLOverlappedExecutor::OverlappingRect(r, odRight, size), Rect(30, 20, 100, 40));
  EXPECT_EQ(TNCLOverlappedExecutor::OverlappingRect(r, odTop, size), Rect(10, 0, 30, 20));
  EXPECT_EQ(TNCLOverlappedExecutor::OverlappingRect(r, odBottom, size), Rect(10, 40, 30, 80));

  struct {
    TRect o, q, expected;
  } cases[] = {
      {Rect(0, 0, 10, 10), Rect(0, 5, 10, 20), Rect(0, 0, 10, 5)},    // the part above
      {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), Rect(0, 0, 10, 10)},  // apart: O itself
      {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(0, 0, 10, 10)},   // touching only
      {Rect(0, 0, 10, 10), Rect(0, -5, 10, 4), Rect(0, 4, 10, 10)},    // the part below
      {Rect(0, 0, 10, 10), Rect(-5, 0, 6, 10), Rect(6, 0, 10, 10)},    // the part on the right
      {Rect(0, 0, 10, 10), Rect(3, 3, 6, 6), Rect(0, 0, 3, 3)},        // inside: each test on the changed values
      {Rect(0, 0, 10, 10), Rect(-1, -1, 11, 11), Rect(0, 0, 10, 10)},  // covered: unchanged
  };
  for (auto& c : cases) EXPECT_EQ(TNCLOverlappedExecutor::RectDifference(c.o, c.q), c.expected);
}

}  // namespace
