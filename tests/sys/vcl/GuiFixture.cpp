/*
 * Gives each GUI test a fresh headless backend and virtual clock, and puts the previous backend
 * back afterwards. Windows of the logging class append their messages to one global log, which
 * set-up empties. Tear-down dispatches what is pending before it compares the window count with
 * the one taken at set-up.
 */
#include "GuiFixture.h"

std::vector<String> gMsgLog;

namespace {
LRESULT LogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // GetWindowText can itself send the text messages here, so logging those would recurse.
  if (msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH && msg != WM_NCCREATE)
    gMsgLog.push_back(GetWindowText(wnd) + u":" + MessageName(msg));
  return DefWindowProc(wnd, msg, wParam, lParam);
}
}  // namespace

HWND MakeLogWindow(const String& name, HWND parent, Cardinal style) {
  // The static makes the registration run once, however many windows are made.
  static bool registered = RegisterWindowClass(WNDCLASS{0, &LogProc, u"LogWnd"});
  (void)registered;
  return CreateWindowEx(0, u"LogWnd", name, parent ? style : (style & ~WS_CHILD), 0, 0, 100, 50, parent, 0, nullptr);
}

void GuiFixture::SetUp() {
  fPrevious = SetGuiBackend(CreateHeadlessBackend());
  clock = std::make_unique<TVirtualClock>();
  windowsBefore = WindowCount();
  gMsgLog.clear();
  SetRedrawLogging(true);
  TakeRedrawLog();
}

void GuiFixture::TearDown() {
  PumpUntilIdle();
  EXPECT_EQ(WindowCount(), windowsBefore) << "windows left behind";
  clock.reset();
  SetRedrawLogging(false);
  SetGuiBackend(std::move(fPrevious));
}

int GuiFixture::PumpUntilIdle() {
  int n = 0;
  MSG msg;
  // The cap ends the loop when handlers keep posting new messages.
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && n < 10000) {
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}
