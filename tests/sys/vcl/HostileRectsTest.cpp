// Rectangles at the ends of Integer, as a host's hostile message carries them: the frame
// arithmetic and the update region stay within Integer and keep what the window holds.
#include <limits>

#include "GuiFixture.h"

namespace {

constexpr Integer kFarLow = std::numeric_limits<Integer>::min(), kFarHigh = std::numeric_limits<Integer>::max();

class HostileRects : public GuiFixture {};

TEST_F(HostileRects, NcCalcSizeOfAFarRectangleStaysInsideIt) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP | WS_VISIBLE);
  struct Case {
    Cardinal style;
    TRect window;
  };
  const Case cases[] = {
      {WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, TRect{kFarLow, kFarLow, kFarLow + 5, kFarLow + 5}},
      {WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, TRect{kFarHigh - 5, kFarHigh - 5, kFarHigh, kFarHigh}},
      {WS_CHILD | WS_BORDER, TRect{kFarLow, kFarLow, kFarHigh, kFarHigh}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, TRect{kFarHigh - 1, kFarHigh - 1, kFarHigh, kFarHigh}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, TRect{kFarLow, kFarLow, kFarLow + 1, kFarLow + 1}},
  };
  for (const Case& c : cases) {
    HWND wnd = MakeLogWindow(u"w", c.style & WS_CHILD ? top : 0, c.style);
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = c.window;
    SendMessage(wnd, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&p));
    const TRect r = p.rgrc[0];
    EXPECT_TRUE(r.Left >= c.window.Left && r.Left <= r.Right && r.Right <= c.window.Right) << c.style << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    EXPECT_TRUE(r.Top >= c.window.Top && r.Top <= r.Bottom && r.Bottom <= c.window.Bottom) << c.style << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    DestroyWindow(wnd);
  }
  DestroyWindow(top);
}

TEST_F(HostileRects, AnInvalidatedRectangleAcrossAllOfIntegerCoversTheClient) {
  HWND top = MakeLogWindow(u"top", 0, WS_POPUP | WS_VISIBLE);
  PumpUntilIdle();
  for (const TRect& huge : {TRect{kFarLow, kFarLow, kFarHigh, kFarHigh}, TRect{-10, -10, kFarHigh, kFarHigh}, TRect{kFarLow, 5, 20, kFarHigh}}) {
    ValidateRect(top, nullptr);
    EXPECT_TRUE(InvalidateRect(top, &huge, false));
    TRect update;
    TRect client;
    GetClientRect(top, &client);
    ASSERT_TRUE(GetUpdateRect(top, &update, false));
    EXPECT_EQ(update, IntersectRect(client, huge));
  }
  DestroyWindow(top);
}

}  // namespace
