// The native tab control: items, choosing with the parent's consent, layout and the failure switch.
#include <cairo.h>

#include <cstring>
#include <limits>
#include <set>

#include "FormsFixture.h"
#include "Golden.h"
#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/NativeTabs.h"
#include "sys/vcl/win/NativeUpDown.h"

namespace {

// The window procedure is a plain function with no test object to reach, so it hands its results
// over through these two globals. SetUp clears both after creating the parent, so each test's log
// starts empty and the parent starts out consenting.
std::vector<String> gTabLog;
bool gVeto = false;

// Stands in for a parent form. It reads the selection back from the control while the notification
// is being sent, so "changing" carries the index being left and "change" the index arrived at: a
// move from 0 to 1 logs "changing 0", "change 1". Any notification code other than TCN_SELCHANGING
// is logged as "change".
LRESULT TabParentProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    const Integer sel = static_cast<Integer>(SendMessage(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
    gTabLog.push_back((hdr->code == TCN_SELCHANGING ? u"changing " : u"change ") + IntToStr(sel));
    // A nonzero answer to TCN_SELCHANGING keeps the old tab. The veto is tied to that code because
    // the change has already happened by the time the other notification arrives.
    return hdr->code == TCN_SELCHANGING && gVeto;
  }
  return DefWindowProc(wnd, msg, wParam, lParam);
}

class Tabs : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    // A class name can be registered once per process, while SetUp runs for every test; the static
    // initialiser makes the call happen on the first run only.
    static bool registered = RegisterWindowClass(WNDCLASS{0, &TabParentProc, u"TabParent"});
    (void)registered;
    top = CreateWindowEx(0, u"TabParent", u"", WS_POPUP, 0, 0, 400, 300, 0, 0, nullptr);
    gTabLog.clear();
    gVeto = false;
  }
  void TearDown() override {
    // Destroying the parent takes its child tab controls with it, so tests need not destroy their
    // own. The failure switch is reset as well, otherwise one that a test armed and did not use up
    // would fail an operation in the next test.
    DestroyWindow(top);
    SetTabControlFailNext(false);
    GuiFixture::TearDown();
  }
  // Builds a tab control under the parent and fills it in the order of texts. Index 99 lies past
  // the end and so appends. Each item's lParam is its text length, which lets a test check that an
  // item's data stays with it.
  HWND MakeTabs(Cardinal style, Integer width, const std::vector<String>& texts) {
    HWND h = CreateWindowEx(0, WC_TABCONTROL, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, 100, top, 0, nullptr);
    for (const String& t : texts) {
      TCITEM item;
      item.mask = TCIF_TEXT | TCIF_PARAM;
      // The item structure takes a pointer to writable characters, so the const text is copied.
      // The copy lives until SendMessage returns, which is as long as the message needs it.
      String copy = t;
      item.pszText = copy.data();
      item.lParam = static_cast<NativeInt>(t.size());
      SendMessage(h, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&item));
    }
    return h;
  }
  // Returns "-" when the control refuses the index, which keeps a refusal apart from a tab with an
  // empty caption. The buffer holds 8 characters with the terminator, so captions up to 7 come
  // back whole.
  static String Text(HWND h, Integer i) {
    Char buf[8] = {};
    TCITEM item;
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = 8;
    return SendMessage(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) ? String(buf) : u"-";
  }
  // Packs two numbers as low and high word, for mouse positions and for item sizes alike. Nothing
  // is masked, so x must be between 0 and 65535; a negative x would overwrite the y half.
  static LPARAM At(Integer x, Integer y) { return static_cast<LPARAM>(x | (y << 16)); }
  HWND top = 0;
};

TEST_F(Tabs, ItemsInsertDeleteAndOutOfRangeParametersChangeNothing) {
  HWND h = MakeTabs(0, 300, {u"One", u"Two", u"Three"});
  EXPECT_EQ(SendMessage(h, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted is chosen
  EXPECT_EQ(Text(h, 2), u"Three");
  // TCM_SETCURSEL answers with the tab chosen before, here 0, not with the new one.
  EXPECT_EQ(SendMessage(h, TCM_SETCURSEL, 2, 0), 0);
  TCITEM item;
  item.mask = TCIF_PARAM | TCIF_STATE;
  item.dwStateMask = TCIS_HIGHLIGHTED;
  EXPECT_EQ(SendMessage(h, TCM_HIGHLIGHTITEM, 1, 1), 1);
  ASSERT_EQ(SendMessage(h, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)), 1);
  // The length of "Two", stored as its lParam by MakeTabs.
  EXPECT_EQ(item.lParam, 3);
  EXPECT_EQ(item.dwState, TCIS_HIGHLIGHTED);
  // Deleting before the chosen tab keeps the same tab chosen; deleting it chooses none.
  EXPECT_EQ(SendMessage(h, TCM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Text(h, 0), u"Two");
  // Out of range: the native error answers, nothing changed (-1 chooses no tab, below).
  TRect rc;
  // Two tabs remain, so 2 is one past the end. The negative values become huge unsigned numbers in
  // a WPARAM and cover both ways a range check can go wrong.
  for (WPARAM bad : {WPARAM(2), WPARAM(-1), WPARAM(-2)}) {
    if (bad != WPARAM(-1)) {
      EXPECT_EQ(SendMessage(h, TCM_SETCURSEL, bad, 0), -1);
    }
    EXPECT_EQ(SendMessage(h, TCM_DELETEITEM, bad, 0), 0);
    EXPECT_EQ(SendMessage(h, TCM_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&rc)), 0);
    EXPECT_EQ(SendMessage(h, TCM_HIGHLIGHTITEM, bad, 1), 0);
    EXPECT_EQ(Text(h, static_cast<Integer>(bad)), u"-");
  }
  EXPECT_EQ(SendMessage(h, TCM_GETITEMCOUNT, 0, 0), 2);
  // Tab 1 is the chosen one at this point, so the selection falls to -1 and does not move to a
  // neighbour.
  EXPECT_EQ(SendMessage(h, TCM_DELETEITEM, 1, 0), 1);
  EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), -1);
  // The -1 here means that no tab was chosen before, not that the call failed: the next call
  // answers 0, which shows that tab 0 did become chosen.
  EXPECT_EQ(SendMessage(h, TCM_SETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessage(h, TCM_SETCURSEL, WPARAM(-1), 0), 0);
  EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessage(h, TCM_DELETEALLITEMS, 0, 0), 1);
  EXPECT_EQ(SendMessage(h, TCM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(Tabs, ClicksAndArrowsAskTheParentWhichMayRefuse) {
  HWND h = MakeTabs(TCS_FIXEDWIDTH, 300, {u"A", u"B", u"C"});
  // With tabs 50 wide, x = 60 falls in the second (50 to 99) and x = 5 in the first; y = 60 is
  // below the 20 high strip.
  SendMessage(h, TCM_SETITEMSIZE, 0, At(50, 20));
  SendMessage(h, WM_LBUTTONDOWN, 0, At(60, 5));  // the second tab
  SendMessage(h, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessage(h, WM_KEYDOWN, VK_RIGHT, 0);  // at the end: no change, no question
  gVeto = true;
  SendMessage(h, WM_LBUTTONDOWN, 0, At(5, 5));
  SendMessage(h, WM_LBUTTONDOWN, 0, At(5, 60));  // the page, not a tab
  // The last entry is the vetoed click: the question was asked with tab 2 still chosen, and no
  // "change" followed. The click on the page left no entry, and neither did inserting the tabs.
  EXPECT_EQ(gTabLog, (std::vector<String>{u"changing 0", u"change 1", u"changing 1", u"change 2", u"changing 2"}));
  EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), 2);
}

TEST_F(Tabs, RowsRectanglesHitTestsAndTheDisplayArea) {
  struct Case {
    Cardinal style;
    Integer width;
    // Three tabs of 100 need 300: they fit in one row at width 400, while at 250 two fit and the
    // third wraps into a second row.
    Integer rows;
    TRect first, third;  // item rectangles
    // The window rectangle less the tab rows and a frame of 2. Two rows on top give 2 * 20 + 2 =
    // 42 as the top edge; with the rows split over both sides it runs from 20 + 2 = 22 to 100 - 20
    // - 2 = 78.
    TRect display;       // from the window rectangle {0, 0, width, 100}
    Integer chosen = 0;
  };
  // Tabs of 100 x 20; the chosen one (the first) keeps its row next to the page.
  const std::vector<Case> cases = {
      {TCS_FIXEDWIDTH, 400, 1, {0, 0, 100, 20}, {200, 0, 300, 20}, {2, 22, 398, 98}},
      {TCS_FIXEDWIDTH | TCS_MULTILINE, 250, 2, {0, 20, 100, 40}, {0, 0, 100, 20}, {2, 42, 248, 98}},
      {TCS_FIXEDWIDTH | TCS_BOTTOM, 400, 1, {0, 80, 100, 100}, {200, 80, 300, 100}, {2, 2, 398, 78}},
      {TCS_FIXEDWIDTH | TCS_MULTILINE | TCS_BOTTOM, 250, 2, {0, 60, 100, 80}, {0, 80, 100, 100}, {2, 2, 248, 58}},
      // The rows before the chosen one's go to the page's other side.
      {TCS_FIXEDWIDTH | TCS_MULTILINE | TCS_SCROLLOPPOSITE, 250, 2, {0, 80, 100, 100}, {0, 0, 100, 20},
       {2, 22, 248, 78}, 2},
      {TCS_FIXEDWIDTH | TCS_MULTILINE | TCS_SCROLLOPPOSITE | TCS_BOTTOM, 250, 2, {0, 0, 100, 20}, {0, 80, 100, 100},
       {2, 22, 248, 78}, 2},
      {TCS_FIXEDWIDTH | TCS_MULTILINE, 250, 2, {0, 0, 100, 20}, {0, 20, 100, 40}, {2, 42, 248, 98}, 2},
      {TCS_FIXEDWIDTH | TCS_VERTICAL | TCS_RIGHT, 400, 1, {380, 0, 400, 100}, {380, 200, 400, 300}, {2, 2, 378, 98}},
      {TCS_FIXEDWIDTH | TCS_BUTTONS, 400, 1, {0, 0, 100, 20}, {200, 0, 300, 20}, {0, 20, 400, 100}},  // no frame
  };
  for (const Case& c : cases) {
    HWND h = MakeTabs(c.style, c.width, {u"A", u"B", u"C"});
    SendMessage(h, TCM_SETITEMSIZE, 0, At(100, 20));
    // The choice must come before the measuring, because the chosen tab's row decides where the
    // rows are placed.
    SendMessage(h, TCM_SETCURSEL, static_cast<WPARAM>(c.chosen), 0);
    EXPECT_EQ(SendMessage(h, TCM_GETROWCOUNT, 0, 0), c.rows);
    TRect r0, r2;
    SendMessage(h, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    SendMessage(h, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r2));
    EXPECT_EQ(r0, c.first) << c.style;
    EXPECT_EQ(r2, c.third) << c.style;
    // One pixel inside the third tab. In the vertical case this is (381, 201), below the 100 high
    // window, and the tab is still found.
    TCHITTESTINFO hit{TPoint{c.third.Left + 1, c.third.Top + 1}};
    EXPECT_EQ(SendMessage(h, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    EXPECT_EQ(hit.flags, TCHT_ONITEMLABEL);
    TRect rc{0, 0, c.width, 100};
    SendMessage(h, TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc, c.display) << c.style;
    // A wParam of 1 converts the other way, from display area to window rectangle. It starts from
    // the result just obtained, so the round trip has to restore the original exactly.
    SendMessage(h, TCM_ADJUSTRECT, 1, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc, (TRect{0, 0, c.width, 100}));
    DestroyWindow(h);
  }
}

TEST_F(Tabs, AdjustRectOnARectangleAtTheEndsOfIntegerSaturates) {
  constexpr Integer lo = std::numeric_limits<Integer>::min(), hi = std::numeric_limits<Integer>::max();
  // A frame of 2 and a strip of 20 above the page.
  struct Case {
    // 0 shrinks a window rectangle to its display area, 1 grows a display area to its window
    // rectangle.
    WPARAM larger;
    TRect in, out;
  };
  // Shrinking the widest rectangle stays in range. Growing it would pass both ends, so it stays as
  // it was; in the third case left would be lo + 1 - 2 and top lo + 21 - 22, both one below lo,
  // and both stop at lo. The last rectangle is inside out, so shrinking pushes left and top past
  // hi, and right and bottom past lo.
  const Case cases[] = {
      {0, {lo, lo, hi, hi}, {lo + 2, lo + 22, hi - 2, hi - 2}},
      {1, {lo, lo, hi, hi}, {lo, lo, hi, hi}},
      {1, {lo + 1, lo + 21, hi - 1, hi - 1}, {lo, lo, hi, hi}},
      {0, {hi - 1, hi - 1, lo + 1, lo + 1}, {hi, hi, lo, lo}},
  };
  HWND h = MakeTabs(TCS_FIXEDWIDTH, 400, {u"A", u"B"});
  SendMessage(h, TCM_SETITEMSIZE, 0, At(100, 20));
  for (const Case& c : cases) {
    TRect rc = c.in;
    SendMessage(h, TCM_ADJUSTRECT, c.larger, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc, c.out) << c.larger << " " << c.in.Left;
  }
  DestroyWindow(h);
}

TEST_F(Tabs, AnOverflowingRowScrollsWithAnUpDownThatGoesWhenTheTabsFit) {
  HWND h = MakeTabs(TCS_FIXEDWIDTH, 150, {u"A", u"B", u"C"});
  SendMessage(h, TCM_SETITEMSIZE, 0, At(100, 20));
  // The tabs need 300 and the window has 150, so the control has created an up-down as its own
  // child.
  HWND scroller = GetWindow(h, GW_CHILD);
  ASSERT_NE(scroller, 0u);
  EXPECT_EQ(GetClassName(scroller), UPDOWN_CLASS);
  TRect rc;
  GetClientRect(scroller, &rc);
  // The position is relative to the up-down. One click scrolls by one whole tab, which brings tab
  // 1 to x = 0; item rectangles are reported as scrolled.
  SendMessage(scroller, WM_LBUTTONDOWN, 0, At(rc.Width() - 2, 5));  // the right arrow
  SendMessage(h, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rc));
  EXPECT_EQ(rc, (TRect{0, 0, 100, 20}));
  SendMessage(h, WM_KEYDOWN, VK_END, 0);  // choosing the last tab brings it into view
  SendMessage(h, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc));
  EXPECT_LE(rc.Right, 150);
  // Now 3 * 40 = 120 fits in 150. The up-down must go and the scroll position must return to 0, or
  // the first tab would stay out of reach on the left.
  SendMessage(h, TCM_SETITEMSIZE, 0, At(40, 20));
  EXPECT_EQ(GetWindow(h, GW_CHILD), 0u);
  SendMessage(h, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
  EXPECT_EQ(rc.Left, 0);
}

TEST_F(Tabs, TabsAreMeasuredWithTheWindowsFontAndImages) {
  // Fixed character sizes make the expected rectangles independent of the installed fonts. The
  // measurer is a local object, so the previous one is put back before the test returns.
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = SetTextMeasurer(&fixed);
  HWND h = MakeTabs(0, 400, {u"Bank", u"Log"});
  auto images = TOwned<TImageList>(TImageList::CreateSize(16, 24));
  struct Case {
    Integer fontHeight;
    bool image;  // the first tab shows one
    // At height -10 a character is 11 / 2 = 5 wide and a row 50 / 4 = 12 high: "Bank" is 4 * 5 + 2
    // * 6 = 32 by 12 + 2 * 3 = 18, and "Log" adds 15 + 12 = 27, ending at 59. With the image the
    // first tab becomes 32 + 22 = 54 wide, and both tabs take the greater height, 30.
    TRect first, second;
  };
  // Characters (|height| + 1) / 2 wide, rows |height| * 5 / 4 high, padding 6 by 3.
  const std::vector<Case> cases = {
      {-10, false, {0, 0, 32, 18}, {32, 0, 59, 18}},
      {-20, false, {0, 0, 52, 31}, {52, 0, 94, 31}},
      {-10, true, {0, 0, 54, 30}, {54, 0, 81, 30}},  // the image is 16 + 6 wider, 24 + 6 high
  };
  for (const Case& c : cases) {
    LOGFONTW lf;
    lf.lfHeight = c.fontHeight;
    HFONT font = CreateFontIndirect(lf);
    SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    DeleteObject(font);  // the window keeps its own copy
    // Without a list the image index set below adds no room, so the first two cases measure text
    // alone.
    SendMessage(h, TCM_SETIMAGELIST, 0, c.image ? reinterpret_cast<LPARAM>(images.get()) : 0);
    TCITEM item;
    item.mask = TCIF_IMAGE;
    item.iImage = 0;
    SendMessage(h, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    TRect r0, r1;
    SendMessage(h, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    SendMessage(h, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    EXPECT_EQ(r0, c.first) << c.fontHeight << c.image;
    EXPECT_EQ(r1, c.second) << c.fontHeight << c.image;
  }
  SetTextMeasurer(previous);
}

TEST_F(Tabs, TheFailureSwitchFailsTheNextOperationOnly) {
  HWND h = MakeTabs(0, 300, {u"A", u"B"});
  TCITEM item;
  item.mask = TCIF_TEXT;
  String text = u"X";
  item.pszText = text.data();
  // Armed after MakeTabs, because an insertion would already use it up. The same message is then
  // sent twice: the first fails and leaves "A", the second succeeds.
  SetTabControlFailNext(true);
  EXPECT_EQ(SendMessage(h, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(Text(h, 0), u"A");
  EXPECT_EQ(SendMessage(h, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(Text(h, 0), u"X");
  SetTabControlFailNext(true);
  // A failed insertion answers -1, since 0 would be a valid index; a failed TCM_SETITEMW answers
  // 0.
  EXPECT_EQ(SendMessage(h, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), -1);
  EXPECT_EQ(SendMessage(h, TCM_GETITEMCOUNT, 0, 0), 2);
}

// Records the strip's events as TabParentProc records notifications: the index is read inside the
// handler, so Changing logs the old tab and Change the new one.
struct TTabSink {
  std::vector<String> log;
  bool allow = true;
  // Both handlers dereference this, so it must be set before the first event can fire.
  TTabStrip* strip = nullptr;
  void Changing(TObject*, bool& allowChange) {
    log.push_back(u"changing " + IntToStr(strip->TabIndex()));
    allowChange = allow;
  }
  void Change(TObject*) { log.push_back(u"change " + IntToStr(strip->TabIndex())); }
};

class TabStripTest : public FormsFixture {
 protected:
  void TearDown() override {
    SetTabControlFailNext(false);
    FormsFixture::TearDown();
  }
};

TEST_F(TabStripTest, TheDriverAndCtrlTabChooseTabsThroughTheEvents) {
  TLogForm* f = NewForm(u"F");
  auto* tabs = Add<TTabStrip>(f, u"Tabs", 10, 10);
  for (const Char* t : {u"General", u"Bank", u"Log"}) tabs->AddTab(t);
  TTabSink sink;
  sink.strip = tabs;
  tabs->OnChanging = TTabChangingEvent(&sink, &TTabSink::Changing);
  tabs->OnChange = TNotifyEvent(&sink, &TTabSink::Change);
  f->Show();
  // Chosen by caption, this moves from 0 to 2 and goes through both events, as a user's click
  // would.
  driver->Choose(tabs, u"Log");
  // The keys that follow go to the focused control. Ctrl+Tab goes from the last tab, 2, to 0, and
  // Ctrl+Shift+Tab wraps back from 0 to 2.
  tabs->SetFocus();
  driver->PressKey(VK_TAB, ssCtrl);  // wraps round to the first
  driver->PressKey(VK_TAB, ssCtrl | ssShift);
  sink.allow = false;
  // No caption reads "1", yet the driver finds a tab to ask for, whereas "Nowhere" raises an
  // error. The refusal leaves "changing 2" as the last entry and tab 2 chosen.
  driver->Choose(tabs, u"1");
  EXPECT_EQ(sink.log, (std::vector<String>{u"changing 0", u"change 2", u"changing 2", u"change 0", u"changing 0",
                                           u"change 2", u"changing 2"}));
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_THROW(driver->Choose(tabs, u"Nowhere"), EGuiDriverError);
  FreeObj(f);
}

TEST_F(TabStripTest, TabsSurviveRecreateAndRefusalsRaiseListErrors) {
  TLogForm* f = NewForm(u"F");
  auto* tabs = Add<TTabStrip>(f, u"Tabs", 10, 10);
  tabs->AddTab(u"One");  // before the window
  f->Show();
  tabs->AddTab(u"Two");
  tabs->SetTabIndex(1);
  tabs->SetTabIndex(7);  // outside: nothing changes
  // Captions and selection belong to the native window, so the strip has to carry them over to the
  // new one; the three checks that follow cover the tab added before the first window as well as
  // the one added after.
  tabs->SetMultiLine(true);  // a new window
  EXPECT_EQ(tabs->TabCount(), 2);
  EXPECT_EQ(tabs->Tab(1), u"Two");
  EXPECT_EQ(tabs->TabIndex(), 1);
  SetTabControlFailNext(true);
  try {
    // The index in the message is the place the tab would have taken, which is the count of 2
    // before the call.
    tabs->AddTab(u"Three");
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"Failed to set tab \"Three\" at index 2");
  }
  // Unlike SetTabIndex(7), which is ignored, deleting outside the range raises. The count of 2
  // afterwards also shows that the failed AddTab left no tab behind.
  EXPECT_THROW(tabs->DeleteTab(5), EListError);
  EXPECT_EQ(tabs->TabCount(), 2);
  FreeObj(f);
}

// Logs one entry per draw request and appends a remark if the rectangle differs from the control's
// own or the canvas is absent. A correct request thus leaves just the index, with "active" for the
// chosen tab.
struct TDrawSink {
  std::vector<String> log;
  void Draw(TTabStrip* strip, Integer index, const TRect& rect, bool active) {
    TRect expected;
    SendMessage(strip->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&expected));
    log.push_back(IntToStr(index) + (active ? u" active" : u"") + (rect == expected ? u"" : u" wrong rect") +
                  (strip->Canvas() ? u"" : u" no canvas"));
  }
};

TEST_F(TabStripTest, OwnerDrawAsksForEveryTabThroughTheParent) {
  TLogForm* f = NewForm(u"F");
  auto* tabs = Add<TTabStrip>(f, u"Tabs", 10, 10);
  tabs->AddTab(u"One");
  tabs->AddTab(u"Two");
  tabs->SetTabIndex(1);
  TDrawSink sink;
  tabs->OnDrawTab = TDrawTabEvent(&sink, &TDrawSink::Draw);
  tabs->SetOwnerDraw(true);
  f->Show();
  // Lets the pending paint run. The exact log then demands one request per tab, in index order,
  // with the chosen tab marked.
  PumpUntilIdle();
  EXPECT_EQ(sink.log, (std::vector<String>{u"0", u"1 active"}));
  EXPECT_EQ(tabs->TabIndex(), 1);
  FreeObj(f);
}

// "&" underlines the letter after it and takes no room: a tab "&Bank" is as wide as "Bank" and
// differs from it only by the underline, one row of pixels.
TEST_F(TabStripTest, AnAmpersandUnderlinesTheNextLetter) {
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = SetTextMeasurer(&fixed);
  TLogForm* f = NewForm(u"F");
  auto* tabs = Add<TTabStrip>(f, u"Tabs", 10, 10);
  tabs->SetBounds(10, 10, 240, 100);
  for (const char16_t* t : {u"&Bank", u"Bank", u"Log"}) tabs->AddTab(t);
  f->Show();
  // Choosing the third tab leaves the two being compared both unchosen, so they are drawn alike
  // apart from the underline.
  tabs->SetTabIndex(2);
  TRect r[2];
  for (WPARAM i : {0, 1}) SendMessage(tabs->Handle(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r[i]));
  EXPECT_EQ(r[0].Width(), r[1].Width());
  EXPECT_EQ(r[0].Height(), r[1].Height());
  cairo_surface_t* png = cairo_image_surface_create_from_png(StringToUTF8(Snapshot(tabs, u"tabs-prefix")).c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  // Holds the y of every row with a difference. An underline is several pixels long but lies in
  // one row, so the set ends up with one member. The loops compare equal offsets within both tabs
  // and leave out the outermost columns, where the tab edges are.
  std::set<Integer> rows;
  for (Integer y = r[0].Top; y < r[0].Bottom; ++y)
    for (Integer x = 1; x < r[0].Width() - 1; ++x)
      if (PixelOf(png, r[0].Left + x, y) != PixelOf(png, r[1].Left + x, y)) rows.insert(y);
  EXPECT_EQ(rows.size(), 1u);
  cairo_surface_destroy(png);
  FreeObj(f);
  SetTextMeasurer(previous);
}

TEST_F(TabStripTest, TheStylesImagesHighlightAndHotTabShowInThePicture) {
  struct Case {
    const char* name;
    Cardinal styles;
    // Also selects the checks below: the button corners are looked at only in the cases without a
    // frame.
    bool framed;         // a page frame around the display area
    bool chosenSunken;   // the chosen tab's top-left corner is dark
    bool plainFlat;      // an unchosen, cold button shows no edge
  };
  const std::vector<Case> cases = {
      {"tabs-top", TCS_HOTTRACK, true, false, false},
      {"tabs-bottom", TCS_BOTTOM, true, false, false},
      {"tabs-left", TCS_VERTICAL, true, false, false},
      {"tabs-right", TCS_VERTICAL | TCS_RIGHT, true, false, false},
      {"tabs-buttons", TCS_BUTTONS, false, true, false},
      {"tabs-flat", TCS_BUTTONS | TCS_FLATBUTTONS | TCS_HOTTRACK, false, true, true},
  };
  auto images = TOwned<TImageList>(TImageList::CreateSize(8, 8));
  auto red = NewOwned<TBitmap>();
  red->SetSize(8, 8);
  red->Canvas()->Brush()->SetColor(clRed);
  red->Canvas()->FillRect(Rect(0, 0, 8, 8));
  // Added without a mask, so all 8 * 8 = 64 pixels are drawn red and can be counted exactly.
  images->Add(red.get(), nullptr);
  TFixedTextMeasurer fixed;  // glyphs as boxes in exactly the text colour
  ITextMeasurer* previous = SetTextMeasurer(&fixed);
  for (const Case& c : cases) {
    TLogForm* f = NewForm(u"F");
    auto* tabs = Add<TTabStrip>(f, u"Tabs", 10, 10);
    tabs->SetBounds(10, 10, 240, 200);
    for (const char16_t* t : {u"General", u"Bank", u"Log", u"More"}) tabs->AddTab(t);
    tabs->SetTabStyles(c.styles);
    tabs->SetImages(images.get());
    tabs->SetTabImage(0, 0);
    f->Show();
    // Each tab carries one feature, so they can be checked apart: 0 has the image, 1 is chosen, 2
    // is highlighted and 3 is under the mouse.
    tabs->SetTabIndex(1);
    tabs->SetTabHighlighted(2, true);
    auto rect = [&](Integer i) {
      TRect r;
      SendMessage(tabs->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      return r;
    };
    const TRect hot = rect(3);
    SendMessage(tabs->Handle(), WM_MOUSEMOVE, 0, MakeLParam(hot.Left + 3, hot.Top + 3));
    const String path = Snapshot(tabs, String(c.name, c.name + std::strlen(c.name)));
    cairo_surface_t* png = cairo_image_surface_create_from_png(StringToUTF8(path).c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // Counts the pixels of exactly one colour in a rectangle, clipped to the 240 by 200 picture
    // because a tab's rectangle may reach beyond it.
    auto count = [&](const TRect& r, TColor color) {
      Integer n = 0;
      for (Integer y = std::max(0, r.Top); y < std::min(200, r.Bottom); ++y)
        for (Integer x = std::max(0, r.Left); x < std::min(240, r.Right); ++x) n += PixelOf(png, x, y) == static_cast<COLORREF>(ColorToRGB(color));
      return n;
    };
    EXPECT_EQ(count(rect(0), clRed), 64) << c.name;              // the image, whole
    EXPECT_GT(count(rect(2), clHighlight), 50) << c.name;        // the highlighted tab
    EXPECT_GT(count(rect(2), clHighlightText), 0) << c.name;     // with its text
    // Checked both ways: the hot colour must appear with TCS_HOTTRACK and must be absent without
    // it, though the mouse is over the tab in every case.
    EXPECT_EQ(count(rect(3), clHotLight) > 0, (c.styles & TCS_HOTTRACK) != 0) << c.name;
    TRect page = tabs->GetClientRect();
    SendMessage(tabs->Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&page));
    // The middle of the display area supplies the plain page colour. The frame is 2 wide, so in
    // the framed cases a pixel 2 to the left of the area lies on it and must differ.
    const COLORREF inside = PixelOf(png, (page.Left + page.Right) / 2, (page.Top + page.Bottom) / 2);
    EXPECT_EQ(PixelOf(png, page.Left - 2, page.Top + 5) != inside, c.framed) << c.name;
    const TRect chosen = rect(1), cold = rect(0);
    if (!c.framed) {
      EXPECT_EQ(PixelOf(png, chosen.Left, chosen.Top) == static_cast<COLORREF>(ColorToRGB(clBtnShadow)), c.chosenSunken) << c.name;
      // The bottom right corner of an ordinary raised button shows its edge; on a flat, cold one
      // it has the plain face colour.
      EXPECT_EQ(PixelOf(png, cold.Right - 1, cold.Bottom - 1) == static_cast<COLORREF>(ColorToRGB(clBtnFace)), c.plainFlat) << c.name;
    }
    cairo_surface_destroy(png);
    // The form goes before the next case builds its own, and before the image list and the
    // measurer its tabs use.
    FreeObj(f);
  }
  SetTextMeasurer(previous);
}

}  // namespace
