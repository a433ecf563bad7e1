// A memo's scroll bars: range, page and position from its lines (and its widest line across),
// kept with every edit, caret move and resize, and the memo scrolled by WM_VSCROLL/WM_HSCROLL,
// by the edit messages and by the mouse on the bars, the first line shown agreeing throughout.
#include <fstream>
#include <functional>
#include <random>

#include "FormsFixture.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/style/StyleHooks.h"

namespace {

struct TBar {
  Integer Min = 0, Max = 0, Page = 0, Pos = 0;
};
TBar BarOf(HWND wnd, Integer bar) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(wnd, bar, &si);
  return TBar{si.nMin, si.nMax, static_cast<Integer>(si.nPage), si.nPos};
}
SCROLLBARINFO BarInfo(HWND wnd, Integer bar) {
  SCROLLBARINFO info;
  GetScrollBarInfo(wnd, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info);
  return info;
}

// 5 pixels a character and 12 a line (the fixed measurer at height -10); the client area shows
// `rows` whole lines of `columns` characters.
class MemoScrollBarsTest : public ShownFormFixture {
 protected:
  void SetUp() override {
    ShownFormFixture::SetUp();
    previous = SetTextMeasurer(&fixed);
    form->SetBounds(0, 0, 600, 500);
  }
  void TearDown() override {
    SetTextMeasurer(previous);
    ShownFormFixture::TearDown();
  }
  TMemo* NewMemo(TScrollStyle bars, const String& text, Integer rows = 5, Integer columns = 40, bool wrap = true,
                 const String& name = u"M") {
    auto* m = Add<TMemo>(form, name, 10, 10);
    m->SetWordWrap(wrap);
    m->Font()->SetHeight(-10);
    m->SetScrollBars(bars);
    m->HandleNeeded();
    m->SetBounds(10, 10, 200, 100);
    m->SetBounds(10, 10, 5 * columns + 4 + m->Width() - m->ClientWidth(), 12 * rows + 4 + m->Height() - m->ClientHeight());
    m->SetText(text);
    driver->PumpUntilIdle();
    return m;
  }
  static String Numbered(Integer count) {
    String text;
    for (Integer i = 0; i < count; ++i) text += (i ? u"\r\n" : u"") + (u"line " + IntToStr(i));
    return text;
  }
  static Integer First(TMemo* m) { return static_cast<Integer>(SendMessage(m->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)); }
  static void Scroll(TMemo* m, UINT msg, UINT code, Integer pos = 0) {
    SendMessage(m->Handle(), msg, MakeWParam(static_cast<Integer>(code), pos), 0);
  }
  // A press and release at a screen point, as a person clicks.
  void ClickAt(TPoint p) {
    driver->MouseAt(p, WM_LBUTTONDOWN);
    driver->MouseAt(p, WM_LBUTTONUP);
  }
  // The thumb grabbed at its middle and let go at `to` along the bar (screen).
  void DragThumb(HWND wnd, Integer bar, Integer to) {
    const SCROLLBARINFO info = BarInfo(wnd, bar);
    const TRect r = info.rcScrollBar;
    const bool vert = bar == SB_VERT;
    const Integer middle = (info.xyThumbTop + info.xyThumbBottom) / 2;
    const TPoint grab = vert ? TPoint{r.Left + r.Width() / 2, r.Top + middle} : TPoint{r.Left + middle, r.Top + r.Height() / 2};
    const TPoint drop = vert ? TPoint{grab.X, to} : TPoint{to, grab.Y};
    driver->MouseAt(grab, WM_LBUTTONDOWN);
    driver->MouseAt(drop, WM_MOUSEMOVE);
    driver->MouseAt(drop, WM_LBUTTONUP);
  }
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = nullptr;
};

struct TStep {
  const char* Name;
  std::function<void()> Act;
  Integer Want;  // the first line shown (vertical) or the pixels scrolled across (horizontal)
};

// 200 lines, 10 shown: the caret's keys, every WM_VSCROLL code, the edit messages, clicks on
// the bar and the wheel each leave the first line shown, EM_GETFIRSTVISIBLELINE and the bar's
// position alike, with the bar's range the lines and its page the lines shown.
TEST_F(MemoScrollBarsTest, TheVerticalBarFollowsAndMovesTheLines) {
  TMemo* m = NewMemo(ssVertical, Numbered(200), 10);
  const HWND wnd = m->Handle();
  m->SetFocus();
  const TRect bar = BarInfo(wnd, SB_VERT).rcScrollBar;
  const Integer arrow = bar.Width(), x = bar.Left + arrow / 2;
  auto key = [&](Word vk, TShiftState shift = 0) { return [=, this] { driver->PressKey(vk, shift); }; };
  auto vscroll = [&](UINT code, Integer pos = 0) { return [=] { Scroll(m, WM_VSCROLL, code, pos); }; };
  auto send = [&](UINT msg, WPARAM w, LPARAM l) { return [=] { SendMessage(wnd, msg, w, l); }; };
  auto click = [&](Integer y) { return [=, this] { ClickAt(TPoint{x, y}); }; };
  // Between the arrow and the thumb, wherever the thumb is then.
  auto aboveThumb = [&] { ClickAt(TPoint{x, bar.Top + (arrow + BarInfo(wnd, SB_VERT).xyThumbTop) / 2}); };
  const TStep steps[] = {
      {"Ctrl+End", key(VK_END, ssCtrl), 190},
      {"Home", key(VK_HOME), 190},
      {"Up inside the page", key(VK_UP), 190},
      {"Ctrl+Home", key(VK_HOME, ssCtrl), 0},
      {"PageDown", key(VK_NEXT), 10},
      {"Up out of the page", key(VK_UP), 9},
      {"PageUp near the top", key(VK_PRIOR), 0},
      {"SB_LINEDOWN", vscroll(SB_LINEDOWN), 1},
      {"SB_LINEUP", vscroll(SB_LINEUP), 0},
      {"SB_LINEUP at the top", vscroll(SB_LINEUP), 0},
      {"SB_PAGEDOWN", vscroll(SB_PAGEDOWN), 10},
      {"SB_PAGEUP", vscroll(SB_PAGEUP), 0},
      {"SB_THUMBTRACK", vscroll(SB_THUMBTRACK, 100), 100},
      {"SB_THUMBPOSITION", vscroll(SB_THUMBPOSITION, 150), 150},
      {"SB_THUMBPOSITION past the end", vscroll(SB_THUMBPOSITION, 1000), 190},
      {"SB_ENDSCROLL", vscroll(SB_ENDSCROLL), 190},
      {"SB_TOP", vscroll(SB_TOP), 0},
      {"SB_BOTTOM", vscroll(SB_BOTTOM), 190},
      {"SB_PAGEDOWN at the bottom", vscroll(SB_PAGEDOWN), 190},
      {"EM_SCROLLCARET", send(EM_SCROLLCARET, 0, 0), 0},
      {"EM_LINESCROLL down", send(EM_LINESCROLL, 0, 10), 10},
      {"EM_LINESCROLL far up", send(EM_LINESCROLL, 0, -100000), 0},
      {"EM_SCROLL SB_PAGEDOWN", send(EM_SCROLL, SB_PAGEDOWN, 0), 10},
      {"EM_SCROLL SB_LINEUP", send(EM_SCROLL, SB_LINEUP, 0), 9},
      {"typing scrolls back to the caret", [&] { driver->TypeText(u"x"); }, 0},
      {"the down arrow", click(bar.Bottom - arrow / 2), 1},
      {"the down arrow again", click(bar.Bottom - arrow / 2), 2},
      {"the up arrow", click(bar.Top + arrow / 2), 1},
      {"the track below the thumb", click(bar.Bottom - arrow - 2), 11},
      {"the track above the thumb", aboveThumb, 1},
      {"the thumb dragged to the end", [&] { DragThumb(wnd, SB_VERT, bar.Bottom + 40); }, 190},
      {"the thumb dragged to the top", [&] { DragThumb(wnd, SB_VERT, bar.Top - 40); }, 0},
      {"the wheel down a notch", [&] { driver->Wheel(m, -120); }, 3},
      {"the wheel up two notches", [&] { driver->Wheel(m, 240); }, 0},
  };
  for (const TStep& s : steps) {
    s.Act();
    const TBar b = BarOf(wnd, SB_VERT);
    EXPECT_EQ(First(m), s.Want) << s.Name;
    EXPECT_EQ(m->FirstVisible(), s.Want) << s.Name;
    EXPECT_EQ(b.Pos, s.Want) << s.Name;
    EXPECT_EQ(b.Min, 0) << s.Name;
    EXPECT_EQ(b.Max, 199) << s.Name;
    EXPECT_EQ(b.Page, 10) << s.Name;
  }
  // The thumb let go halfway down its track shows the middle of the text.
  DragThumb(wnd, SB_VERT, (bar.Top + bar.Bottom) / 2);
  EXPECT_GT(First(m), 80);
  EXPECT_LT(First(m), 110);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, First(m));
  // EM_SCROLL tells the lines it moved; a code it does not take is refused.
  Scroll(m, WM_VSCROLL, SB_TOP);
  EXPECT_EQ(SendMessage(wnd, EM_SCROLL, SB_PAGEDOWN, 0), MakeLParam(10, 1));
  EXPECT_EQ(SendMessage(wnd, EM_SCROLL, SB_LINEUP, 0), MakeLParam(-1, 1));
  EXPECT_EQ(SendMessage(wnd, EM_SCROLL, SB_THUMBPOSITION, 0), 0);
  // The thumb is where the lines are: at the end of its track at the last page.
  Scroll(m, WM_VSCROLL, SB_BOTTOM);
  const SCROLLBARINFO end = BarInfo(wnd, SB_VERT);
  EXPECT_EQ(end.xyThumbBottom, bar.Height() - arrow);
  Snapshot(m, u"memo-vertical-bar-at-the-end");
  Scroll(m, WM_VSCROLL, SB_THUMBPOSITION, 95);
  const SCROLLBARINFO middle = BarInfo(wnd, SB_VERT);
  EXPECT_GT(middle.xyThumbTop, arrow);
  EXPECT_LT(middle.xyThumbBottom, end.xyThumbTop);
  Snapshot(m, u"memo-vertical-bar-halfway");
}

// A held arrow repeats after a pause while the mouse stays on it; the release ends it.
TEST_F(MemoScrollBarsTest, AHeldArrowRepeatsUntilReleased) {
  TMemo* m = NewMemo(ssVertical, Numbered(200));
  const TRect bar = BarInfo(m->Handle(), SB_VERT).rcScrollBar;
  const TPoint down{bar.Left + bar.Width() / 2, bar.Bottom - bar.Width() / 2};
  driver->MouseAt(down, WM_LBUTTONDOWN);
  for (auto [ms, want] : {std::pair{399, 1}, {1, 2}, {50, 3}, {50, 4}}) {
    driver->AdvanceTime(ms);
    EXPECT_EQ(First(m), want) << ms;
  }
  // Off the arrow the repeat ends.
  driver->MouseAt(TPoint{down.X, bar.Top + bar.Width() / 2}, WM_MOUSEMOVE);
  driver->AdvanceTime(500);
  EXPECT_EQ(First(m), 4);
  driver->MouseAt(down, WM_LBUTTONUP);
  driver->AdvanceTime(500);
  EXPECT_EQ(First(m), 4);
  EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Pos, 4);
}

// Lines of 8 to 60 characters, one of 120: the bar's range is the widest line's pixels, its page
// the pixels shown; the caret's column, every WM_HSCROLL code, EM_LINESCROLL and clicks scroll
// across, and an edit that shortens the widest line brings range and place back in.
TEST_F(MemoScrollBarsTest, TheHorizontalBarFollowsAndMovesTheWidestLine) {
  String text;
  for (Integer i = 0; i < 200; ++i)
    text += (i ? u"\r\n" : u"") + (i == 57 ? String(120, u'W') : String(8 + i % 53, u'a'));
  TMemo* m = NewMemo(ssBoth, text);
  const HWND wnd = m->Handle();
  m->SetFocus();
  const Integer view = 200;  // 40 characters
  TRect format;
  SendMessage(wnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  ASSERT_EQ(format.Width(), view);
  const Integer widest = 600, last = widest - view + 1;
  const Integer line57 = static_cast<Integer>(SendMessage(wnd, EM_LINEINDEX, 57, 0));
  const TRect bar = BarInfo(wnd, SB_HORZ).rcScrollBar;
  const Integer arrow = bar.Height(), y = bar.Top + arrow / 2;
  auto hscroll = [&](UINT code, Integer pos = 0) { return [=] { Scroll(m, WM_HSCROLL, code, pos); }; };
  auto select = [&](Integer at) { return [=] { SendMessage(wnd, EM_SETSEL, static_cast<WPARAM>(at), at); }; };
  auto click = [&](Integer x) { return [=, this] { ClickAt(TPoint{x, y}); }; };
  const TStep steps[] = {
      {"the caret at the widest line's end", select(line57 + 120), last},
      {"Home", [&] { driver->PressKey(VK_HOME); }, 0},
      {"End", [&] { driver->PressKey(VK_END); }, last},
      {"SB_LEFT", hscroll(SB_LEFT), 0},
      {"SB_LINERIGHT", hscroll(SB_LINERIGHT), 5},
      {"SB_PAGERIGHT", hscroll(SB_PAGERIGHT), 205},
      {"SB_LINELEFT", hscroll(SB_LINELEFT), 200},
      {"SB_PAGELEFT past the start", hscroll(SB_PAGELEFT), 0},
      {"SB_RIGHT", hscroll(SB_RIGHT), last},
      {"SB_THUMBTRACK", hscroll(SB_THUMBTRACK, 300), 300},
      {"SB_THUMBPOSITION past the end", hscroll(SB_THUMBPOSITION, 5000), last},
      {"EM_LINESCROLL left by 10 characters", [&] { SendMessage(wnd, EM_LINESCROLL, static_cast<WPARAM>(-10), 0); }, last - 50},
      {"the right arrow", click(bar.Right - arrow / 2), last - 45},
      {"the left arrow", click(bar.Left + arrow / 2), last - 50},
      {"the track left of the thumb", click(bar.Left + arrow + 1), last - 50 - view},
      {"the thumb dragged to the start", [&] { DragThumb(wnd, SB_HORZ, bar.Left - 40); }, 0},
      {"the track right of the thumb", click(bar.Right - arrow - 2), view},
      {"the thumb dragged to the end", [&] { DragThumb(wnd, SB_HORZ, bar.Right + 40); }, last},
  };
  for (const TStep& s : steps) {
    s.Act();
    const TBar b = BarOf(wnd, SB_HORZ);
    EXPECT_EQ(m->HorzOffset(), s.Want) << s.Name;
    EXPECT_EQ(b.Pos, s.Want) << s.Name;
    EXPECT_EQ(b.Min, 0) << s.Name;
    EXPECT_EQ(b.Max, widest) << s.Name;
    EXPECT_EQ(b.Page, view) << s.Name;
  }
  Snapshot(m, u"memo-horizontal-bar-at-the-end");
  // The widest line cut to 70 characters: the next widest (60) and the cut line rule the range.
  SendMessage(wnd, EM_SETSEL, static_cast<WPARAM>(line57 + 70), line57 + 120);
  driver->PressKey(VK_DELETE);
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Max, 350);
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Pos, 350 - view + 1);
  EXPECT_EQ(m->HorzOffset(), 350 - view + 1);
  // A new widest line typed at the end of the text widens it.
  driver->PressKey(VK_END, ssCtrl);
  driver->TypeText(String(90, u'b'));
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Max, 5 * (8 + 199 % 53 + 90));
  // The vertical bar of the same memo still counts its lines.
  EXPECT_EQ(BarOf(wnd, SB_VERT).Max, 199);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, First(m));
}

// A taller memo shows more lines: the page grows and the first line comes back so the last page
// is full; a narrower one scrolls further across; text set anew starts at the top.
TEST_F(MemoScrollBarsTest, ResizesAndNewTextKeepTheBarsOnTheLines) {
  TMemo* m = NewMemo(ssBoth, Numbered(200) + u"\r\n" + String(80, u'x'));
  const HWND wnd = m->Handle();
  Scroll(m, WM_VSCROLL, SB_BOTTOM);
  Scroll(m, WM_HSCROLL, SB_RIGHT);
  EXPECT_EQ(First(m), 196);
  EXPECT_EQ(m->HorzOffset(), 400 - 200 + 1);
  m->SetHeight(m->Height() + 60);  // 10 lines
  EXPECT_EQ(BarOf(wnd, SB_VERT).Page, 10);
  EXPECT_EQ(First(m), 191);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, 191);
  m->SetWidth(m->Width() - 100);  // 20 characters
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Page, 100);
  EXPECT_EQ(m->HorzOffset(), 400 - 200 + 1);
  Scroll(m, WM_HSCROLL, SB_RIGHT);
  EXPECT_EQ(m->HorzOffset(), 400 - 100 + 1);
  m->SetWidth(m->Width() + 400);  // wider than the widest line: nothing to scroll
  EXPECT_EQ(m->HorzOffset(), 0);
  EXPECT_EQ(BarInfo(wnd, SB_HORZ).xyThumbTop, BarInfo(wnd, SB_HORZ).xyThumbBottom);
  // A narrower format rectangle is a narrower page.
  TRect narrow{2, 2, 102, 50};
  SendMessage(wnd, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&narrow));
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Page, 100);
  SendMessage(wnd, EM_SETRECT, 0, 0);
  m->SetText(Numbered(3));
  EXPECT_EQ(First(m), 0);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Max, 2);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, 0);
  // A window made again shows the same.
  m->SetText(Numbered(50));
  Scroll(m, WM_VSCROLL, SB_BOTTOM);
  m->RecreateWnd();
  m->HandleNeeded();
  EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Max, 49);
  EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Pos, First(m));
}

// A larger font shows fewer lines and wider ones: the bars follow at once.
TEST_F(MemoScrollBarsTest, AFontChangedKeepsTheBarsOnTheLines) {
  TMemo* m = NewMemo(ssBoth, Numbered(200) + u"\r\n" + String(80, u'x'), 10);
  const HWND wnd = m->Handle();
  Scroll(m, WM_VSCROLL, SB_BOTTOM);
  const TBar vert = BarOf(wnd, SB_VERT), horz = BarOf(wnd, SB_HORZ);
  m->Font()->SetHeight(-20);
  const TBar bigVert = BarOf(wnd, SB_VERT), bigHorz = BarOf(wnd, SB_HORZ);
  EXPECT_LT(bigVert.Page, vert.Page);
  EXPECT_EQ(bigVert.Max, vert.Max);
  EXPECT_EQ(bigVert.Pos, First(m));
  EXPECT_GT(bigHorz.Max, horz.Max);
  // What a resize would set.
  m->SetWidth(m->Width() + 1);
  m->SetWidth(m->Width() - 1);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Page, bigVert.Page);
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Max, bigHorz.Max);
}

// Word-wrapped, the bar counts the lines shown: a long line is several.
TEST_F(MemoScrollBarsTest, AWrappedMemoCountsItsShownLines) {
  TMemo* m = NewMemo(ssVertical, u"short\r\n" + String(30, u'a') + u" " + String(30, u'b') + u" " + String(30, u'c'));
  ASSERT_TRUE(m->WordWrap());
  EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Max, 3);
  Scroll(m, WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(First(m), 0);  // four lines fit the five shown
  m->Lines()->Add(u"more");
  m->Lines()->Add(u"and more");
  EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Max, 5);
  Scroll(m, WM_VSCROLL, SB_BOTTOM);
  EXPECT_EQ(First(m), 1);
  EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Pos, 1);
}

// Under a style the memo's hook draws and drives the bars: its clicks and drags scroll the memo
// through the same WM_VSCROLL, and the bar it draws reads the lines.
TEST_F(MemoScrollBarsTest, UnderAStyleTheHooksBarScrollsTheMemo) {
  const std::string path = ProcessFilePath("style/memo-bars.vsf");
  std::ofstream(path, std::ios::binary) << "[style]\nname = MemoBars\n[syscolors]\nclBtnFace = #102030\n[end]\n";
  auto style = NewOwned<TCustomStyle>();
  style->LoadFromFile(UTF8ToString(path));
  TStyleManager::SetStyle(style.get());
  TCustomStyleEngine::RegisterStyleHook(TMemo::StaticClass(), TMemoStyleHook::StaticClass());
  TScopeExit unstyled([] {
    TCustomStyleEngine::UnRegisterStyleHook(TMemo::StaticClass(), TMemoStyleHook::StaticClass());
    TStyleManager::SetStyle(nullptr);
  });
  TMemo* m = NewMemo(ssVertical, Numbered(200), 10);
  const HWND wnd = m->Handle();
  const TRect bar = BarInfo(wnd, SB_VERT).rcScrollBar;
  const Integer arrow = bar.Width(), x = bar.Left + arrow / 2;
  ClickAt(TPoint{x, bar.Bottom - arrow / 2});
  ClickAt(TPoint{x, bar.Bottom - arrow / 2});
  EXPECT_EQ(First(m), 2);
  ClickAt(TPoint{x, bar.Bottom - arrow - 2});
  EXPECT_EQ(First(m), 12);
  ClickAt(TPoint{x, bar.Top + arrow / 2});
  EXPECT_EQ(First(m), 11);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, 11);
  DragThumb(wnd, SB_VERT, bar.Bottom + 40);
  EXPECT_EQ(First(m), 190);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, 190);
  Snapshot(m, u"memo-styled-bar-at-the-end");
}

// The bare class counts hard lines at its font's height and 8 pixels a character.
TEST_F(MemoScrollBarsTest, TheBareClassScrollsByHardLines) {
  const Integer height = fixed.Metrics(NativeFont(TNativeState{})).Height;
  HWND wnd = CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 0, 0,
                            100 + GetSystemMetrics(SM_CXVSCROLL), 4 * height + 4 + GetSystemMetrics(SM_CYHSCROLL),
                            form->Handle(), 0, nullptr);
  ASSERT_TRUE(wnd);
  const String text = Numbered(20) + u"\r\n" + String(30, u'w');
  SendMessage(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  EXPECT_EQ(BarOf(wnd, SB_VERT).Max, 20);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Page, 4);
  EXPECT_EQ(BarOf(wnd, SB_HORZ).Max, 240);
  SendMessage(wnd, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
  EXPECT_EQ(SendMessage(wnd, EM_GETFIRSTVISIBLELINE, 0, 0), 17);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, 17);
  SendMessage(wnd, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(SendMessage(wnd, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(BarOf(wnd, SB_VERT).Pos, 0);
  // A single-line edit answers its first character and scrolls no lines.
  HWND line = CreateWindowEx(0, u"EDIT", u"abc", WS_CHILD, 0, 0, 40, 20, form->Handle(), 0, nullptr);
  EXPECT_EQ(SendMessage(line, EM_LINESCROLL, 0, 5), 0);
  EXPECT_EQ(SendMessage(line, EM_SCROLL, SB_LINEDOWN, 0), 0);
  EXPECT_EQ(SendMessage(line, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  DestroyWindow(line);
  DestroyWindow(wnd);
}

// The view keeps no offset past what the text needs: scrolled to the end of its widest line
// (120 characters, 600 pixels, 200 shown) and its last line (200 lines, 5 shown), a memo
// resized, given another font, a new window or wrapping brings the first line shown within the
// lines less the page and the sideways offset within the widest line less the width shown (0
// when it wraps), whatever bars it has.
TEST_F(MemoScrollBarsTest, TheViewKeepsNoOffsetPastTheText) {
  struct TCase {
    const char* Name;
    TScrollStyle Bars;
    bool Wrap;
    std::function<void(TMemo*)> Act;
    Integer First, Horz;
  };
  std::vector<TCase> cases;
  const char* kBars[] = {"no bars", "a horizontal bar", "a vertical bar", "both bars"};
  for (TScrollStyle bars : {ssNone, ssHorizontal, ssVertical, ssBoth}) {
    const bool across = bars == ssHorizontal || bars == ssBoth;
    const std::pair<const char*, std::function<void(TMemo*)>> kActs[] = {
        {"widened past the widest line", [](TMemo* m) { m->SetWidth(m->Width() + 500); }},
        {"widened by 20 characters", [](TMemo* m) { m->SetWidth(m->Width() + 100); }},
        {"five lines taller", [](TMemo* m) { m->SetHeight(m->Height() + 60); }},
        {"a smaller font", [](TMemo* m) { m->Font()->SetHeight(-6); }},  // 3 pixels a character, 7 a line
        {"a new window, widened without one",
         [](TMemo* m) {
           m->DestroyHandle();
           m->SetWidth(m->Width() + 500);
           m->HandleNeeded();
         }},
        {"word wrap turned on", [](TMemo* m) { m->SetWordWrap(true); }},
    };
    const std::pair<Integer, Integer> kWant[] = {{195, 0}, {195, 301}, {190, 401}, {192, 161}, {195, 0},
                                                 {195, across ? 401 : 0}};
    for (size_t i = 0; i < std::size(kActs); ++i)
      cases.push_back({kActs[i].first, bars, false, kActs[i].second, kWant[i].first, kWant[i].second});
  }
  // The horizontal bar taken away from a memo set to wrap: it wraps from then on.
  cases.push_back({"the horizontal bar taken away", ssBoth, true, [](TMemo* m) { m->SetScrollBars(ssVertical); }, 195, 0});
  cases.push_back({"the horizontal bar taken away", ssHorizontal, true, [](TMemo* m) { m->SetScrollBars(ssNone); }, 195, 0});
  String text = Numbered(199) + u"\r\n" + String(120, u'W');
  for (const TCase& c : cases) {
    const std::string name = std::string(c.Name) + " (" + kBars[c.Bars] + (c.Wrap ? ", set to wrap)" : ")");
    TMemo* m = NewMemo(c.Bars, text, 5, 40, c.Wrap);
    m->SetFocus();
    driver->PressKey(VK_END, ssCtrl);
    ASSERT_EQ(First(m), 195) << name;
    ASSERT_EQ(m->HorzOffset(), 401) << name;
    c.Act(m);
    driver->PumpUntilIdle();
    EXPECT_EQ(First(m), c.First) << name;
    EXPECT_EQ(m->HorzOffset(), c.Horz) << name;
    if (m->ScrollBars() == ssVertical || m->ScrollBars() == ssBoth) {
      EXPECT_EQ(BarOf(m->Handle(), SB_VERT).Pos, c.First) << name;
    }
    if (m->ScrollBars() == ssHorizontal || m->ScrollBars() == ssBoth) {
      EXPECT_EQ(BarOf(m->Handle(), SB_HORZ).Pos, c.Horz) << name;
    }
    FreeObj(m);
  }
}

// The lines, their widths and the bars a memo keeps through edits of every kind (keys, pastes
// of mixed line breaks, replaced selections, undo, Lines written, added, inserted and deleted)
// are those a fresh memo lays out from the same text, wrapped and unwrapped.
TEST_F(MemoScrollBarsTest, TheLinesKeptThroughEditsAreThoseOfAFreshLayout) {
  for (const bool wrap : {false, true}) {
    const TScrollStyle bars = wrap ? ssVertical : ssBoth;
    TMemo* m = NewMemo(bars, Numbered(40), 5, 12, wrap);
    m->SetFocus();
    std::mt19937 random(wrap ? 17 : 5);
    auto pick = [&](Integer n) { return static_cast<Integer>(random() % static_cast<unsigned>(std::max(1, n))); };
    const String kPieces[] = {u"a", u"bb ", u"WWWWWWWWWWWWWWWWWWWWWWWW", u" ", u"\r\n", u"\n", u"\r", u"x y z ", u""};
    auto piece = [&] {
      String s;
      for (Integer k = pick(4); k >= 0; --k) s += kPieces[pick(static_cast<Integer>(std::size(kPieces)))];
      return s;
    };
    const HWND wnd = m->Handle();
    for (Integer step = 0; step < 400; ++step) {
      const auto size = static_cast<Integer>(m->Text().size());
      const Integer count = m->Lines()->Count();
      switch (pick(10)) {
        case 0: SendMessage(wnd, WM_CHAR, u'a' + pick(26), 1); break;
        case 1: SendMessage(wnd, WM_CHAR, VK_BACK, 1); break;
        case 2: SendMessage(wnd, WM_KEYDOWN, VK_DELETE, 1); break;
        case 3: SendMessage(wnd, WM_CHAR, VK_RETURN, 1); break;
        case 4: {
          const String s = piece();
          SendMessage(wnd, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(s.c_str()));
          break;
        }
        case 5: SendMessage(wnd, EM_SETSEL, static_cast<WPARAM>(pick(size + 1)), pick(size + 1)); break;
        case 6: SendMessage(wnd, WM_UNDO, 0, 0); break;
        case 7: m->Lines()->Insert(pick(count + 1), piece()); break;
        case 8:
          if (count) m->Lines()->Delete(pick(count));
          break;
        default:
          if (count)
            m->Lines()->SetStrings(pick(count), piece());
          else
            m->Lines()->Add(piece());
          break;
      }
      TMemo* fresh = NewMemo(bars, m->Text(), 5, 12, wrap, u"Fresh");
      const Integer lines = m->ShownLineCount();
      ASSERT_EQ(lines, fresh->ShownLineCount()) << "step " << step << (wrap ? ", wrapped" : "");
      for (Integer i = 0; i < lines; ++i) {
        const auto kept = m->ShownLinePlace(i), laid = fresh->ShownLinePlace(i);
        ASSERT_EQ(kept.Start, laid.Start) << "step " << step << ", line " << i;
        ASSERT_EQ(kept.Length, laid.Length) << "step " << step << ", line " << i;
      }
      for (Integer bar : {SB_VERT, SB_HORZ}) {
        if (bar == SB_HORZ && wrap) continue;
        const TBar a = BarOf(wnd, bar), b = BarOf(fresh->Handle(), bar);
        ASSERT_EQ(a.Max, b.Max) << "step " << step << (bar == SB_VERT ? ", lines" : ", the widest line");
        ASSERT_EQ(a.Page, b.Page) << "step " << step;
        EXPECT_LE(a.Pos, std::max(0, a.Max - a.Page + 1)) << "step " << step;
      }
      FreeObj(fresh);
    }
    FreeObj(m);
  }
}

// A memo freed while a press on its bar is held leaves the mouse to the rest of the form: the
// next click reaches the button under it.
TEST_F(MemoScrollBarsTest, AMemoFreedWhileItsBarIsHeldLeavesTheMouseToTheForm) {
  TMemo* m = NewMemo(ssVertical, Numbered(200), 10);
  auto* b = Add<TButton>(form, u"B", 300, 10);
  struct TClicks {
    Integer Count = 0;
    void Click(TObject*) { ++Count; }
  } clicks;
  b->OnClick = TNotifyEvent(&clicks, &TClicks::Click);
  driver->PumpUntilIdle();
  const TRect bar = BarInfo(m->Handle(), SB_VERT).rcScrollBar;
  driver->MouseAt(TPoint{bar.Left + bar.Width() / 2, bar.Bottom - 30}, WM_LBUTTONDOWN);
  FreeObj(m);
  ClickAt(b->ClientToScreen(TPoint{b->Width() / 2, b->Height() / 2}));
  driver->PumpUntilIdle();
  EXPECT_EQ(clicks.Count, 1);
}

}  // namespace
