/*
 * Drives a scrolling style hook through a real windowed control and checks its message log, its
 * guard against oversized bars, its thumb dragging and its corner colour. The fixture registers a
 * probe hook for a grid-like control, gives both bars a range, then sends one message so that the
 * hook exists before a test uses it. Scroll messages that reach the control land in a file-wide
 * list, which the drag test compares with what it expects.
 */
#include "EditorsFixture.h"
#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "controls/StyleManagerFake.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Gdi.h"

namespace {
// Shared by all tests in the process, so SetUp empties it after its own messages have run.
std::vector<String> gScrolls;

// A grid stand-in: both window scroll bars, and a log of the scroll codes it hears.
class TGridLike : public TWinControl {
  PM_CLASS(TGridLike, TWinControl)
 public:
  explicit TGridLike(TComponent* owner = nullptr) : TWinControl(owner) {}
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_VSCROLL, TGridLike::Scroll)});
  }
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.Style |= WS_VSCROLL | WS_HSCROLL;
  }
  void Scroll(TMessage& msg) {
    // The low word holds the scroll code and the high word the thumb position. Only the two thumb
    // codes carry a position, so SB_THUMBPOSITION at 5 is logged as "4:5" and SB_ENDSCROLL as
    // plain "8".
    Integer code = static_cast<Integer>(msg.WParam & 0xFFFF);
    gScrolls.push_back(code == SB_THUMBTRACK || code == SB_THUMBPOSITION
                           ? IntToStr(code) + u":" + IntToStr(static_cast<Integer>(msg.WParam >> 16))
                           : IntToStr(code));
  }
};
PM_CLASS_IMPL(TGridLike)

// Opens the drawing steps to the test.
class TProbeScrollHook : public TNCLScrollingStyleHook {
  PM_CLASS(TProbeScrollHook, TNCLScrollingStyleHook)
 public:
  using TNCLScrollingStyleHook::DrawHorzScroll;
};
PM_CLASS_IMPL(TProbeScrollHook)

class ScrollingStyleHookTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    // Message handlers belong to the class, not the instance, so the static initialiser registers
    // them once per process, however many tests run.
    static bool once = (TGridLike::RegisterMessages(), true);
    (void)once;
    UseCustomStyle();
    // Must come before the grid gets its first messages: the hook is created from this
    // registration, and the cast below needs it to be the probe type.
    TCustomStyleEngine::RegisterStyleHook(TGridLike::StaticClass(), TProbeScrollHook::StaticClass());
    grid = New<TGridLike>(form);
    grid->SetName(u"Grid1");
    grid->SetParent(form);
    grid->SetBounds(10, 10, 200, 150);
    grid->HandleNeeded();
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    // With 100 values and a page of 10, the highest reachable position is 99 - 10 + 1 = 90.
    si.nMin = 0, si.nMax = 99, si.nPage = 10, si.nPos = 0;
    SetScrollInfo(grid->Handle(), SB_VERT, &si, true);
    SetScrollInfo(grid->Handle(), SB_HORZ, &si, true);
    grid->Perform(WM_NULL, 0, 0);  // the hook comes with the next message
    hook = dynamic_cast<TProbeScrollHook*>(StyleHookOf(grid));
    ASSERT_NE(hook, nullptr);
    hook->FNumberMessage = 0;
    gScrolls.clear();
  }
  void TearDown() override {
    // The grid goes first, while its hook class is still registered and the form that owns it
    // still exists.
    FreeAndNil(grid);
    TCustomStyleEngine::UnRegisterStyleHook(TGridLike::StaticClass(), TProbeScrollHook::StaticClass());
    EditorsFixture::TearDown();
  }
  // The colour at a window point of the grid after its frame repainted.
  TColor FramePixel(TPoint p) {
    // A WM_NCPAINT parameter of 1 asks for the whole frame. The window DC used next has its origin
    // at the window's corner, not the client area's, so frame points can be read directly.
    grid->Perform(WM_NCPAINT, 1, 0);
    HDC dc = GetWindowDC(grid->Handle());
    TColor c = GetPixel(dc, p.X, p.Y);
    ReleaseDC(grid->Handle(), dc);
    return c;
  }
  TGridLike* grid = nullptr;
  TProbeScrollHook* hook = nullptr;
};

// The inner block ends the inactive capture before the active one starts. The number after the
// grid's name is the message count: WM_NULL is traced as 0 and WM_NCPAINT enters as 1, while the
// paint steps inside it already show 2.
TEST_F(ScrollingStyleHookTest, TracesMessagesAndPaintStepsOnlyWhileTheLogIsActive) {
  {
    TLogRedirect capture(GridPaintMsgLog(), ltMemory, u"%1:s", false, logDebug);
    grid->Perform(WM_NULL, 0, 0);
    grid->Perform(WM_NCPAINT, 1, 0);
    EXPECT_EQ(hook->FNumberMessage, 0);
    EXPECT_EQ(TLogRedirect::MemoryLines().find(u"TNCLScrollingStyleHook"), String::npos);
  }
  TLogRedirect capture(GridPaintMsgLog(), ltMemory, u"%1:s", true, logDebug);
  grid->Perform(WM_NULL, 0, 0);
  grid->Perform(WM_NCPAINT, 1, 0);
  EXPECT_EQ(hook->FNumberMessage, 2);
  String lines = TLogRedirect::MemoryLines();
  for (const char16_t* want : {
           u"TNCLScrollingStyleHook.WndProc_Before:Grid1_0",
           u"TNCLScrollingStyleHook.WndProc_After :Grid1_0",
           u"TNCLScrollingStyleHook.WndProc_Before:Grid1_1",
           u"TNCLScrollingStyleHook.PaintNC       _Before:Grid1_2",
           u"TNCLScrollingStyleHook.DrawBorder    _Before:Grid1_2",
           u"TNCLScrollingStyleHook.PaintScroll   _After :Grid1_2",
           u"TNCLScrollingStyleHook.DrawVertScroll_Before:Grid1_2",
           u"TNCLScrollingStyleHook.DrawHorzScroll_After :Grid1_2",
           u"TNCLScrollingStyleHook.PaintNC       _After :Grid1_2",
       })
    EXPECT_NE(lines.find(want), String::npos) << StringToUTF8(want) << "\n" << StringToUTF8(lines);
}

TEST_F(ScrollingStyleHookTest, AnAbsurdScrollRectangleIsNeverDrawn) {
  // Two million pixels exceeds the limit of 1 << 20 (1048576), so the real bar rectangle becomes
  // invalid without faking any state.
  grid->SetBounds(0, 0, 2000000, 150);
  TLogRedirect capture(GridPaintMsgLog(), ltMemory, u"%1:s", true, logDebug);
  TRect r = hook->HorzScrollRect();
  ASSERT_GT(r.Width(), TNCLScrollingStyleHook::kMaxScrollExtent);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(8, 8);
  SelectObject(mem, bmp);
  hook->DrawHorzScroll(mem);
  // The DC goes first because a bitmap cannot be deleted while it is selected into one.
  DeleteDC(mem);
  DeleteObject(bmp);
  String lines = TLogRedirect::MemoryLines();
  String want = u"TNCLScrollingStyleHook.DrawHorzScroll_ExceptionA :Grid1_0_Width:" + IntToStr(r.Width()) +
                u"_Height:" + IntToStr(r.Height());
  EXPECT_NE(lines.find(want), String::npos) << StringToUTF8(lines);
  EXPECT_EQ(lines.find(u"DrawHorzScroll_After"), String::npos);
  // A sane one still draws.
  EXPECT_FALSE(TNCLScrollingStyleHook::IsInvalidScrollRect(Rect(0, 0, 1 << 20, 17)));
  // The limit itself is allowed and one pixel more is not. The next case has a top of 10 and a
  // bottom of 0, so its height of -10 is rejected too.
  EXPECT_TRUE(TNCLScrollingStyleHook::IsInvalidScrollRect(Rect(0, 0, (1 << 20) + 1, 17)));
  EXPECT_TRUE(TNCLScrollingStyleHook::IsInvalidScrollRect(Rect(0, 10, 5, 0)));
}

TEST_F(ScrollingStyleHookTest, AThumbDragScrollsOnceOnRelease) {
  TRect wr;
  GetWindowRect(grid->Handle(), &wr);
  TRect slider = hook->VertSliderRect(), up = hook->VertUpButtonRect(), down = hook->VertDownButtonRect();
  // The hook's rectangles are relative to the window, while the mouse takes screen points, hence
  // the added window origin.
  Integer x = wr.Left + (slider.Left + slider.Right) / 2;
  TPoint grab{x, wr.Top + slider.Top + 2};
  driver->MouseAt(grab, WM_LBUTTONDOWN);
  EXPECT_EQ(hook->FVertSliderState, tsThumbBtnVertPressed);
  // The thumb's free travel is the track between the buttons less the thumb's own height. Dragging
  // over half of it should give about 45 of 90, so the check for more than 30 leaves room for
  // rounding.
  Integer room = down.Top - up.Bottom - slider.Height();
  TPoint there{x, grab.Y + room / 2};
  InputRouter().MouseEvent(form->Handle(), WM_MOUSEMOVE, there, MK_LBUTTON);
  driver->PumpUntilIdle();
  EXPECT_GT(hook->FScrollPos, 30);
  EXPECT_EQ(gScrolls, std::vector<String>{});  // the grid stays while the thumb moves
  // Read before the release, so the final scroll is compared with the position the drag had
  // reached.
  const Integer pos = hook->FScrollPos;
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONUP, there, 0);
  driver->PumpUntilIdle();
  // The end of the scroll, then once to the final place.
  EXPECT_EQ(gScrolls, (std::vector<String>{u"8", u"4:" + IntToStr(pos)}));
  gScrolls.clear();
  // Not held, the thumb codes go through.
  grid->Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 5), 0);
  EXPECT_EQ(gScrolls, std::vector<String>{u"4:5"});
}

TEST_F(ScrollingStyleHookTest, TheCornerSquareTakesTheNamedColour) {
  TRect v = hook->VertScrollRect(), h = hook->HorzScrollRect();
  // Lies in the vertical bar's columns and the horizontal bar's rows, so it belongs to neither
  // bar.
  TPoint corner{v.Left + 1, h.Top + 1};
  EXPECT_EQ(FramePixel(corner), ColorToRGB(clBtnFace));
  TStyleManagerScope manager;
  manager->Colors[u"acl_scrollbarbetweencolor"] = 0x123456;
  EXPECT_EQ(FramePixel(corner), 0x123456);
}
}  // namespace
