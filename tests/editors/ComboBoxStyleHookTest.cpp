#include <cmath>

#include "EditorsFixture.h"
#include "controls/StyleManagerFake.h"
#include "editors/uNCLComboBoxStyleHook.h"
#include "editors/uPmComboBox.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/system/Strings.h"

namespace {

class ComboBoxStyleHookTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseCustomStyle();
    for (const auto& [name, colour] : colours) manager->Colors[name] = colour;
  }
  TPmComboBox* NewBox(TComboBoxStyle style) {
    auto* b = New<TPmComboBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 120, 21);
    b->SetStyle(style);
    for (const char16_t* s : {u"Alpha", u"Beta"}) b->Items()->Add(s);
    b->HandleNeeded();
    b->Perform(WM_NULL, 0, 0);  // the hook comes with the next message
    return b;
  }
  TNCLCustComboBoxStyleHook* HookOf(TWinControl* b) { return dynamic_cast<TNCLCustComboBoxStyleHook*>(StyleHookOf(b)); }
  // The colour a colour message of the edit part is answered with.
  TColor EditPartColour(TWinControl* b) {
    TMessage msg{WM_CTLCOLOREDIT, 0, 0, 0};
    EXPECT_TRUE(HookOf(b)->HandleMessage(msg));
    return HookOf(b)->Brush()->Color();
  }
  TStyleManagerScope manager;
  const std::pair<const char16_t*, TColor> colours[7] = {
      {u"acl_editbackfocused", 0x000011}, {u"acl_controlbasiccolorfull", 0x000022}, {u"acl_editbackenabled", 0x000033},
      {u"acl_editframeunfocused", 0x000044}, {u"acl_editbackdisabled", 0x000055}, {u"acl_editframedisabled", 0x000066},
      {u"acl_stylefontcolor", 0x000077}};
};

TEST_F(ComboBoxStyleHookTest, FrameAndEditPartColoursFollowFocusAndReadOnly) {
  TPmComboBox* b = NewBox(csDropDownList);
  ASSERT_NE(HookOf(b), nullptr);
  EXPECT_GT(PaintedPixels(b, 0x000044), 0);  // unfocused frame
  b->SetFocus();
  EXPECT_GT(PaintedPixels(b, 0x000022), 0);  // focused frame
  EXPECT_EQ(PaintedPixels(b, 0x000044), 0);
  EXPECT_EQ(EditPartColour(b), 0x000033);  // the edit part stays in the enabled colour
  b->SetColor(0x0A0B0C);
  EXPECT_EQ(EditPartColour(b), 0x0A0B0C);  // an explicit colour wins while enabled
  b->SetColor(clWindow);
  Other()->SetFocus();
  b->SetReadOnly(true);  // disabled with the read-only colour
  EXPECT_GT(PaintedPixels(b, 0x000066), 0);
  EXPECT_EQ(EditPartColour(b), 0x000055);
  EXPECT_EQ(HookOf(b)->ArrowImageIndex(), 0);
}

// The frame follows the focus with no repaint asked for: an editable box (the profiler's filter)
// loses its focused frame when the focus leaves it.
TEST_F(ComboBoxStyleHookTest, TheFocusedFrameFollowsTheFocusByItself) {
  TPmComboBox* b = NewBox(csDropDown);
  auto shown = [&](COLORREF colour) {
    driver->PumpUntilIdle();
    HDC dc = GetDC(b->Handle());
    Integer n = 0;
    for (Integer y = 0; y < b->Height(); ++y)
      for (Integer x = 0; x < b->Width(); ++x) n += GetPixel(dc, x, y) == colour ? 1 : 0;
    ReleaseDC(b->Handle(), dc);
    return n;
  };
  EXPECT_GT(PaintedPixels(b, 0x000044), 0);
  b->SetFocus();
  EXPECT_GT(shown(0x000022), 0);
  Other()->SetFocus();
  EXPECT_EQ(shown(0x000022), 0);
  EXPECT_GT(shown(0x000044), 0);
}

TEST_F(ComboBoxStyleHookTest, ArrowImageAndButtonAreaByStateAndReadingOrder) {
  TPmComboBox* b = NewBox(csDropDownList);
  TNCLCustComboBoxStyleHook* hook = HookOf(b);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->ArrowImageIndex(), 2);
  b->Perform(WM_MOUSEMOVE, 0, MakeLParam(5, 5));
  EXPECT_EQ(hook->ArrowImageIndex(), 4);
  EXPECT_FALSE(hook->MouseOnButton());
  b->Perform(WM_MOUSEMOVE, 0, MakeLParam(b->ClientWidth() - 5, 5));
  EXPECT_TRUE(hook->MouseOnButton());
  b->SetFocus();
  EXPECT_EQ(hook->ArrowImageIndex(), 5);
  b->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(hook->ArrowImageIndex(), 3);
  EXPECT_FALSE(hook->MouseOnButton());
  const TRect client = b->GetClientRect();
  EXPECT_EQ(hook->ButtonRect(), Rect(client.Right - 2 - 15, 2, client.Right - 2, client.Bottom - 2));
  b->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(hook->ButtonRect(), Rect(2, 2, 2 + 18, client.Bottom - 2));
}

TEST_F(ComboBoxStyleHookTest, AListOnlyBoxDrawsItsItemWithoutSelectionColours) {
  TPmComboBox* b = NewBox(csDropDownList);
  std::vector<std::pair<Integer, TOwnerDrawStates>> drawn;
  struct TRecorder {
    std::vector<std::pair<Integer, TOwnerDrawStates>>* out;
    void Draw(TWinControl*, Integer index, const TRect&, TOwnerDrawStates state) { out->push_back({index, state}); }
  } recorder{&drawn};
  b->OnDrawItem = {&recorder, &TRecorder::Draw};
  b->SetItemIndex(1);
  b->SetFocus();
  b->Invalidate();
  driver->PumpUntilIdle();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().first, 1);
  EXPECT_EQ(drawn.back().second & odSelected, 0u);
}
TEST_F(ComboBoxStyleHookTest, AnEditableBoxIsFramedAroundItsEditPart) {
  TPmComboBox* b = NewBox(csDropDown);
  ASSERT_NE(b->EditHandle(), HWND(0));
  b->SetFocus();
  EXPECT_GT(PaintedPixels(b, 0x000022), 0);  // the focused frame
  EXPECT_GT(PaintedPixels(b, 0x000011), 0);  // the focused back beside the edit part
  EXPECT_EQ(EditPartColour(b), 0x000033);    // the edit part in the enabled colour
  // The edit part lies inside the frame (one pixel in from the edge) and left of the button,
  // also after the box grows, so that the frame shows all round.
  for (Integer width : {120, 200}) {
    b->SetWidth(width);
    TRect edit, box;
    GetWindowRect(b->EditHandle(), &edit);
    GetWindowRect(b->Handle(), &box);
    EXPECT_EQ(edit.Left - box.Left, 2) << width;
    EXPECT_EQ(edit.Top - box.Top, 2) << width;
    EXPECT_EQ(box.Bottom - edit.Bottom, 2) << width;
    EXPECT_EQ(edit.Right - box.Left, HookOf(b)->ButtonRect().Left - 1) << width;
  }
}

// The drop-down list of a box with more items than it shows.
class ComboListBarTest : public ComboBoxStyleHookTest {
 public:
  void SetUp() override {
    ComboBoxStyleHookTest::SetUp();
    box = NewBox(csDropDownList);
    for (Integer i = 2; i < 20; ++i) box->Items()->Add(u"Item " + IntToStr(i));
    box->SetDropDownCount(8);
    box->SetDroppedDown(true);
    driver->PumpUntilIdle();
    hook = HookOf(box);
    ASSERT_NE(hook, nullptr);
    list = box->ListHandle();
    ASSERT_EQ(hook->ListHandle(), list);
    GetWindowRect(list, &wr);
  }
  Integer Top() { return static_cast<Integer>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); }
  // A mouse message at a point of the list window.
  void At(const TRect& part, UINT msg, Integer dy = 0) {
    driver->MouseAt(TPoint{wr.Left + (part.Left + part.Right) / 2, wr.Top + (part.Top + part.Bottom) / 2 + dy}, msg);
  }
  TPmComboBox* box = nullptr;
  TNCLCustComboBoxStyleHook* hook = nullptr;
  HWND list = 0;
  TRect wr;
};

TEST_F(ComboListBarTest, TheBarTakesTheRightEdgeAndItsThumbShowsWhatIsVisible) {
  const auto bar = hook->ListBar();
  const Integer w = wr.Width(), h = wr.Height(), item = static_cast<Integer>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  EXPECT_EQ(bar.Bar, Rect(w - 18, 1, w - 1, h - 1));
  EXPECT_EQ(bar.Up, Rect(w - 18, 1, w - 1, 18));
  EXPECT_EQ(bar.Down, Rect(w - 18, h - 18, w - 1, h - 1));
  EXPECT_EQ(bar.Thumb.Top, bar.Track.Top);
  const Integer track = bar.Track.Height();
  EXPECT_EQ(bar.Thumb.Height(), std::lround(8.0 * item / (1 + 20 * item) * track));
  TRect client;
  GetClientRect(list, &client);
  EXPECT_EQ(client.Width(), w - 1 - 18);
  EXPECT_EQ(client.Height(), h - 2);
  // The last item reached: the thumb ends at the track's bottom.
  SendMessage(list, LB_SETTOPINDEX, 12, 0);
  EXPECT_EQ(hook->ListBar().Thumb.Bottom, bar.Track.Bottom);
}

TEST_F(ComboListBarTest, AHeldArrowScrollsAtOnceThenAfter300MsThenEvery50Ms) {
  const auto bar = hook->ListBar();
  At(bar.Down, WM_MOUSEMOVE);
  At(bar.Down, WM_LBUTTONDOWN);
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(hook->DownState(), tsArrowBtnDownPressed);
  const std::pair<Cardinal, Integer> steps[] = {{299, 1}, {1, 2}, {49, 2}, {1, 3}, {50, 4}, {50, 5}};
  for (const auto& [ms, top] : steps) {
    driver->AdvanceTime(ms);
    EXPECT_EQ(Top(), top) << ms;
  }
  At(bar.Down, WM_LBUTTONUP);
  EXPECT_EQ(hook->ListBoxTimerCode(), 0);
  driver->AdvanceTime(500);
  EXPECT_EQ(Top(), 5);
  EXPECT_EQ(hook->DownState(), tsArrowBtnDownHot);
  // The up arrow the same way back.
  At(bar.Up, WM_LBUTTONDOWN);
  driver->AdvanceTime(300);
  EXPECT_EQ(Top(), 3);
  // Off the held arrow the repeat stops; back on it, it goes on at once at the fast pace.
  At(bar.Track, WM_MOUSEMOVE);
  driver->AdvanceTime(100);
  EXPECT_EQ(Top(), 3);
  At(bar.Up, WM_MOUSEMOVE);
  driver->AdvanceTime(50);
  EXPECT_EQ(Top(), 2);
  At(bar.Up, WM_LBUTTONUP);
}

TEST_F(ComboListBarTest, TrackPagesThumbDragsAndTheWheelStepsALine) {
  const Integer page = static_cast<Integer>(
      [&] { TRect c; GetClientRect(list, &c); return c.Height() / SendMessage(list, LB_GETITEMHEIGHT, 0, 0); }());
  auto bar = hook->ListBar();
  At(Rect(bar.Track.Left, bar.Thumb.Bottom, bar.Track.Right, bar.Track.Bottom), WM_LBUTTONDOWN);
  EXPECT_EQ(Top(), page - 1);
  At(bar.Track, WM_LBUTTONUP);
  bar = hook->ListBar();
  At(Rect(bar.Track.Left, bar.Track.Top, bar.Track.Right, bar.Thumb.Top), WM_LBUTTONDOWN);
  EXPECT_EQ(Top(), 0);
  At(bar.Track, WM_LBUTTONUP);
  // The thumb dragged down a quarter of the track: the top item follows a quarter of the items.
  bar = hook->ListBar();
  At(bar.Thumb, WM_LBUTTONDOWN);
  EXPECT_EQ(hook->SliderState(), tsThumbBtnVertPressed);
  At(bar.Thumb, WM_MOUSEMOVE, bar.Track.Height() / 4);
  EXPECT_EQ(Top(), 5);
  At(bar.Thumb, WM_LBUTTONUP, bar.Track.Height() / 4);
  EXPECT_NE(hook->SliderState(), tsThumbBtnVertPressed);
  SendMessage(list, WM_MOUSEWHEEL, static_cast<WPARAM>(-120) << 16, 0);
  EXPECT_EQ(Top(), 6);
  SendMessage(list, WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
  EXPECT_EQ(Top(), 5);
}

TEST_F(ComboBoxStyleHookTest, AShortListHasNoBarAndAOnePixelBorder) {
  TPmComboBox* b = NewBox(csDropDownList);
  b->SetDroppedDown(true);
  driver->PumpUntilIdle();
  HWND list = b->ListHandle();
  ASSERT_EQ(HookOf(b)->ListHandle(), list);
  EXPECT_EQ(HookOf(b)->ListBar().Bar, TRect{});
  TRect wr, client;
  GetWindowRect(list, &wr);
  GetClientRect(list, &client);
  EXPECT_EQ(client.Width(), wr.Width() - 2);
  EXPECT_EQ(client.Height(), wr.Height() - 2);
}

// Right to left the bar takes the left edge, and presses there work it.
TEST_F(ComboBoxStyleHookTest, ARightToLeftListHasItsBarAtTheLeft) {
  TPmComboBox* b = NewBox(csDropDownList);
  b->SetBiDiMode(bdRightToLeft);
  for (Integer i = 2; i < 20; ++i) b->Items()->Add(u"Item " + IntToStr(i));
  b->SetDropDownCount(8);
  b->SetDroppedDown(true);
  driver->PumpUntilIdle();
  TNCLCustComboBoxStyleHook* hook = HookOf(b);
  HWND list = b->ListHandle();
  ASSERT_EQ(hook->ListHandle(), list);
  TRect wr, client;
  GetWindowRect(list, &wr);
  GetClientRect(list, &client);
  const auto bar = hook->ListBar();
  EXPECT_EQ(bar.Bar.Left, 1);
  EXPECT_EQ(bar.Bar.Width(), 17);
  EXPECT_EQ(client.Width(), wr.Width() - 1 - 18);
  TPoint origin{0, 0};
  ClientToScreen(list, &origin);
  EXPECT_EQ(origin.X - wr.Left, 18);
  auto at = [&](const TRect& part, UINT msg) {
    driver->MouseAt(TPoint{wr.Left + (part.Left + part.Right) / 2, wr.Top + (part.Top + part.Bottom) / 2}, msg);
  };
  at(bar.Down, WM_LBUTTONDOWN);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(hook->DownState(), tsArrowBtnDownPressed);
  at(bar.Down, WM_LBUTTONUP);
  at(bar.Thumb, WM_LBUTTONDOWN);
  EXPECT_EQ(hook->SliderState(), tsThumbBtnVertPressed);
  at(bar.Thumb, WM_LBUTTONUP);
  // A press in the items is the list's own: the bar's states go back to normal.
  at(Rect(client.Left + 20, 20, client.Left + 30, 30), WM_LBUTTONDOWN);
  EXPECT_EQ(hook->SliderState(), tsThumbBtnVertNormal);
  EXPECT_EQ(hook->DownState(), tsArrowBtnDownNormal);
}

// Printing the list with its frame gives the frame and bar it shows; without, only the items.
TEST_F(ComboListBarTest, PrintingTheListIncludesItsFrameAndBarOnRequest) {
  RedrawWindow(list, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  const auto bar = hook->ListBar();
  HDC shown = GetWindowDC(list);
  auto print = [&](LPARAM flags) {
    TOwned<TBitmap> bmp{New<TBitmap>()};
    bmp->SetSize(wr.Width(), wr.Height());
    bmp->Canvas()->Brush()->SetColor(0xABCDEF);
    bmp->Canvas()->FillRect(Rect(0, 0, wr.Width(), wr.Height()));
    SendMessage(list, WM_PRINT, reinterpret_cast<WPARAM>(bmp->Canvas()->Handle()), flags);
    Integer same = 0, untouched = 0;
    for (Integer y = bar.Bar.Top; y < bar.Bar.Bottom; ++y)
      for (Integer x = bar.Bar.Left; x < bar.Bar.Right; ++x) {
        const TColor c = bmp->Canvas()->Pixel(x, y);
        same += c == static_cast<TColor>(GetPixel(shown, x, y)) ? 1 : 0;
        untouched += c == 0xABCDEF ? 1 : 0;
      }
    const TColor corner = bmp->Canvas()->Pixel(0, 0);
    return std::tuple{same, untouched, corner};
  };
  const Integer area = bar.Bar.Width() * bar.Bar.Height();
  const auto [same, untouched, corner] = print(PRF_NONCLIENT | PRF_CLIENT);
  EXPECT_EQ(same, area);
  EXPECT_EQ(corner, static_cast<TColor>(GetPixel(shown, 0, 0)));
  const auto [same2, untouched2, corner2] = print(PRF_CLIENT);
  EXPECT_EQ(untouched2, area);
  EXPECT_EQ(corner2, 0xABCDEF);
  ReleaseDC(list, shown);
}
}  // namespace
