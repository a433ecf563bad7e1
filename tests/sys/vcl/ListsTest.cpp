// List boxes, combo boxes and non-activating popups, through the driver.
#include <cairo.h>

#include <map>
#include <set>

#include "FormsFixture.h"
#include "Golden.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

using Log = std::vector<String>;

String CodeName(Word code) {
  static const char16_t* const kNames[] = {u"?",        u"SELCHANGE", u"DBLCLK",   u"SETFOCUS",
                                           u"KILLFOCUS", u"EDITCHANGE", u"EDITUPDATE", u"DROPDOWN",
                                           u"CLOSEUP",  u"SELENDOK",  u"SELENDCANCEL"};
  return code < 11 ? String(kNames[code]) : IntToStr(code);
}

// Logs the combo box's notifications (focus and edit-update traffic left out).
class TLogCombo : public TComboBox {
  PM_CLASS(TLogCombo, TComboBox)
 public:
  explicit TLogCombo(TComponent* owner = nullptr) : TComboBox(owner) {}
  void WndProc(TMessage& msg) override {
    if (msg.Msg == CN_COMMAND) {
      Word code = msg.WParamHi();
      if (code != CBN_SETFOCUS && code != CBN_KILLFOCUS && code != CBN_EDITUPDATE)
        gLog.push_back(u"CBN_" + CodeName(code));
    }
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TLogCombo)

// Measures every item 10 + its index high and logs the draw calls.
class TDrawList : public TListBox {
  PM_CLASS(TDrawList, TListBox)
 public:
  explicit TDrawList(TComponent* owner = nullptr) : TListBox(owner) {}

 protected:
  void MeasureItem(Integer index, Integer& height) override {
    height = 10 + index;
    gLog.push_back(u"measure " + IntToStr(index));
  }
  void DrawItem(Integer index, const TRect& rect, TOwnerDrawStates state) override {
    gLog.push_back(u"draw " + IntToStr(index) + u" " + IntToStr(rect.Top) + u"-" + IntToStr(rect.Bottom) +
                   ((state & odSelected) ? u" selected" : u""));
  }
};
PM_CLASS_IMPL(TDrawList)

// An owner-draw combo box that paints its odd items red.
class TRedCombo : public TComboBox {
  PM_CLASS(TRedCombo, TComboBox)
 public:
  explicit TRedCombo(TComponent* owner = nullptr) : TComboBox(owner) {}

 protected:
  void DrawItem(Integer index, const TRect& rect, TOwnerDrawStates state) override {
    if (index % 2 == 0) return TComboBox::DrawItem(index, rect, state);
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(rect);
  }
};
PM_CLASS_IMPL(TRedCombo)

// A form that logs the WM_COMMAND codes its popup list sends.
class TPopupOwnerForm : public TForm {
  PM_CLASS(TPopupOwnerForm, TForm)
 public:
  explicit TPopupOwnerForm(TComponent* owner = nullptr) : TForm(owner) {}
  HWND Popup = 0;
  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_COMMAND && static_cast<HWND>(msg.LParam) == Popup)
      gLog.push_back(u"list:" + IntToStr(msg.WParamHi()));
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TPopupOwnerForm)

class ListsTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    gWatch.clear();
    form = NewForm(u"F");
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    FormsFixture::TearDown();
  }
  TLogCombo* NewCombo(TComboBoxStyle style, std::initializer_list<const char16_t*> items = {u"Alpha", u"Beta",
                                                                                               u"Berlin", u"Charlie"}) {
    auto* c = Add<TLogCombo>(form, u"Combo", 10, 10);
    c->SetStyle(style);
    for (const char16_t* s : items) c->Items()->Add(s);
    c->SetFocus();
    driver->PumpUntilIdle();
    gLog.clear();
    return c;
  }
  TListBox* NewList(bool multi = false) {
    auto* l = Add<TListBox>(form, u"List", 10, 40);
    l->SetMultiSelect(multi);
    for (const char16_t* s : {u"one", u"two", u"three", u"four", u"five"}) l->Items()->Add(s);
    return l;
  }
  // A click at a window's client point, the way the window system reports it.
  void ClickWindow(HWND wnd, TPoint client, TShiftState shift = 0) {
    TPoint pt = client;
    ClientToScreen(wnd, &pt);
    auto key = [&](Word k, bool down) { InputRouter().KeyEvent(0, down ? WM_KEYDOWN : WM_KEYUP, k, 0, String()); };
    if (shift & ssShift) key(VK_SHIFT, true);
    if (shift & ssCtrl) key(VK_CONTROL, true);
    HWND top = wnd;
    while (GetWindowLong(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
    InputRouter().MouseEvent(top, WM_LBUTTONDOWN, pt, MK_LBUTTON);
    driver->PumpUntilIdle();
    InputRouter().MouseEvent(top, WM_LBUTTONUP, pt, 0);
    driver->PumpUntilIdle();
    if (shift & ssCtrl) key(VK_CONTROL, false);
    if (shift & ssShift) key(VK_SHIFT, false);
    driver->PumpUntilIdle();
  }
  TLogForm* form = nullptr;
};

// --- Combo boxes ---

TEST_F(ListsTest, TypingFollowsTheComboBoxStyle) {
  struct Case {
    TComboBoxStyle style;
    const char16_t* typed;
    const char16_t* text;
    Integer index;
  };
  // The edit styles take any text (completing the item it starts); the list styles only choose.
  for (Case c : {Case{csDropDown, u"Zu", u"Zu", -1}, Case{csSimple, u"Ch", u"Charlie", 3},
                 Case{csDropDownList, u"Zu", u"", -1}, Case{csDropDownList, u"c", u"Charlie", 3}}) {
    TLogCombo* combo = NewCombo(c.style);
    driver->TypeText(c.typed);
    EXPECT_EQ(combo->Text(), c.text) << c.index;
    EXPECT_EQ(combo->ItemIndex(), c.index) << c.index;
    FreeObj(combo);
  }
}

TEST_F(ListsTest, AutoCompleteSelectsTheRestAndStartsAfreshAfterTheDelay) {
  TLogCombo* edit = NewCombo(csDropDown);
  edit->SetAutoCompleteDelay(500);
  driver->TypeText(u"be");
  EXPECT_EQ(edit->Text(), u"Beta");
  EXPECT_EQ(edit->ItemIndex(), 1);
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 2);
  EXPECT_EQ(edit->SelText(), u"ta");
  driver->TypeText(u"r");  // replaces the completion
  EXPECT_EQ(edit->Text(), u"Berlin");
  EXPECT_EQ(edit->SelText(), u"lin");
  FreeObj(edit);

  TLogCombo* list = NewCombo(csDropDownList);
  driver->TypeText(u"be");
  EXPECT_EQ(list->Text(), u"Beta");
  driver->AdvanceTime(100);
  driver->TypeText(u"r");
  EXPECT_EQ(list->Text(), u"Berlin");
  driver->AdvanceTime(500);
  driver->TypeText(u"c");  // a new search: not "berc"
  EXPECT_EQ(list->Text(), u"Charlie");
  EXPECT_EQ(list->ItemIndex(), 3);
}

// The edit part, as the layer's edits: 5 pixels a character with the text from the part's
// client x 2 on (the part starts at the box's x 1), 15 characters shown with the caret.
class ComboEditTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    previous = SetTextMeasurer(&fixed);
  }
  void TearDown() override {
    SetHeadlessCaret(false);
    SetTextMeasurer(previous);
    ListsTest::TearDown();
  }
  TLogCombo* Wide(const String& text) {
    TLogCombo* c = NewCombo(csDropDown, {u"~item", u"~long item 0123456789abcdefghijABCDEFGHIJ"});
    c->Font()->SetHeight(-10);
    c->SetWidth(100);
    driver->TypeText(text);
    return c;
  }
  static Integer First(TCustomComboBox* c) {
    TNativeState n;
    GetNativeState(c->EditHandle(), &n);
    return n.FirstVisible;
  }
  // The caret's x in the box's client.
  static Integer CaretX(TCustomComboBox* c) { return 1 + TEditLineView(c->EditHandle(), c->Font()->LogFont()).CaretRect().Left; }
  // The box's client x of the boundary before character k of the shown text.
  static Integer XOf(Integer k) { return 1 + 2 + k * 5; }
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = nullptr;
  const String forty = u"0123456789abcdefghij ABCDEFGHIJ012345678";
};

TEST_F(ComboEditTest, TheCaretStaysInViewWhileTypingMovingAndSelecting) {
  // Forty characters typed, the caret at their end.
  const TCaretCase cases[] = {
      {"typed", {}, 25, 40, 40, 0},
      {"Home", {{VK_HOME, 0}}, 0, 0, 0, 0},
      {"Home End", {{VK_HOME, 0}, {VK_END, 0}}, 25, 40, 40, 0},
      {"Right past the right edge", Repeated({{VK_HOME, 0}}, VK_RIGHT, 20), 5, 20, 20, 0},
      {"Left past the left edge", Repeated({}, VK_LEFT, 30), 10, 10, 10, 0},
      {"Shift+Home", {{VK_HOME, ssShift}}, 0, 0, 0, 40},
      {"Shift+End", {{VK_HOME, 0}, {VK_END, ssShift}}, 25, 40, 0, 40},
      {"Shift+Left", {{VK_LEFT, ssShift}, {VK_LEFT, ssShift}}, 25, 38, 38, 2},
      {"Ctrl+Left", {{VK_LEFT, ssCtrl}}, 21, 21, 21, 0},
      {"Ctrl+Shift+Left", {{VK_HOME, 0}, {VK_RIGHT, ssCtrl}, {VK_END, ssShift | ssCtrl}}, 25, 40, 21, 19},
      {"Ctrl+A", {{VK_HOME, 0}, {'A', ssCtrl}}, 25, 40, 0, 40},
      {"Backspace", {{VK_BACK, 0}}, 24, 39, 39, 0},
  };
  for (const TCaretCase& c : cases) {
    TLogCombo* combo = Wide(forty);
    for (auto [key, shift] : c.Keys) driver->PressKey(key, shift);
    EXPECT_EQ(First(combo), c.First) << c.Name;
    EXPECT_EQ(combo->SelStart(), c.SelStart) << c.Name;
    EXPECT_EQ(combo->SelLength(), c.SelLength) << c.Name;
    EXPECT_EQ(CaretX(combo), XOf(c.Caret - c.First)) << c.Name;
    EXPECT_EQ(driver->FocusedControl(), combo) << c.Name;
    FreeObj(combo);
  }
}

TEST_F(ComboEditTest, ClicksDragsAndNewTextPlaceTheCaretInTheShownText) {
  TLogCombo* combo = Wide(forty);
  ASSERT_EQ(First(combo), 25);
  // A press past the double-click time of the last one, unless it makes the double click.
  auto press = [&](UINT msg, Integer k, Cardinal keys, bool again = false) {
    if (msg == WM_LBUTTONDOWN && !again) driver->AdvanceTime(1000);
    TPoint pt{XOf(k) + 1, 8};
    ClientToScreen(combo->Handle(), &pt);
    InputRouter().MouseEvent(form->Handle(), msg, pt, keys);
    driver->PumpUntilIdle();
  };
  // A click lands on the character shown under it; the box keeps the focus.
  press(WM_LBUTTONDOWN, 4, MK_LBUTTON);
  press(WM_LBUTTONUP, 4, 0);
  EXPECT_EQ(combo->SelStart(), 29);
  EXPECT_EQ(combo->SelLength(), 0);
  EXPECT_EQ(driver->FocusedControl(), combo);
  EXPECT_EQ(GetFocus(), combo->Handle());
  // A drag to the left edge selects and scrolls back.
  press(WM_LBUTTONDOWN, 4, MK_LBUTTON);
  press(WM_MOUSEMOVE, 0, MK_LBUTTON);
  press(WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(combo->SelStart(), 25);
  EXPECT_EQ(combo->SelLength(), 4);
  // A double click selects the word under it.
  driver->PressKey(VK_HOME);
  press(WM_LBUTTONDOWN, 3, MK_LBUTTON);
  press(WM_LBUTTONUP, 3, 0);
  press(WM_LBUTTONDOWN, 3, MK_LBUTTON, true);
  press(WM_LBUTTONUP, 3, 0);
  EXPECT_EQ(combo->SelText(), u"0123456789abcdefghij");
  // Text set by code, or an item chosen, is shown from its start.
  driver->PressKey(VK_END);
  combo->SetText(u"short");
  EXPECT_EQ(First(combo), 0);
  driver->TypeText(forty);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(combo->Text(), u"~item");
  EXPECT_EQ(First(combo), 0);
  FreeObj(combo);
}

TEST_F(ComboEditTest, TheTextCaretAndSelectionShowAndTheButtonShowsItsState) {
  TLogCombo* combo = Wide(u"abcdef");  // the caret after "f"
  const COLORREF window = ColorToRGB(clWindow), highlight = ColorToRGB(clHighlight);
  const Integer middle = combo->ClientHeight() / 2,
                bottom = 1 + TEditLineView(combo->EditHandle(), combo->Font()->LogFont()).CaretRect().Bottom - 1;
  // The typed text shows (glyphs draw as boxes' outlines), the caret only when a test asks.
  Integer inked = 0;
  for (Integer x = XOf(0); x < XOf(6); ++x) inked += SnapshotPixel(combo, u"combo-text", TPoint{x, middle}) != window;
  EXPECT_EQ(inked, 12) << "two sides of six boxes";
  EXPECT_EQ(SnapshotPixel(combo, u"combo-text", TPoint{XOf(6), middle}), window);
  SetHeadlessCaret(true);
  driver->PressKey(VK_LEFT, ssShift);  // "f" selected, the caret before it
  EXPECT_TRUE(combo->CaretBlinkOn());
  EXPECT_EQ(SnapshotPixel(combo, u"combo-caret", TPoint{XOf(5), middle}), ColorToRGB(clWindowText));
  EXPECT_EQ(SnapshotPixel(combo, u"combo-caret", TPoint{XOf(5) + 2, bottom}), highlight);
  EXPECT_EQ(SnapshotPixel(combo, u"combo-caret", TPoint{XOf(3) + 2, bottom}), window);
  driver->AdvanceTime(CaretBlinkTime());
  EXPECT_FALSE(combo->CaretBlinkOn());
  EXPECT_EQ(SnapshotPixel(combo, u"combo-caret-off", TPoint{XOf(5), middle}), highlight);
  driver->AdvanceTime(CaretBlinkTime());
  EXPECT_TRUE(combo->CaretBlinkOn());

  // The button in each state: a different face each time, its arrow always drawn.
  auto button = [&](const String& name) {
    const std::string path = StringToUTF8(Snapshot(combo, name));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const Integer frame = (combo->Width() - combo->ClientWidth()) / 2;
    std::vector<COLORREF> pixels;
    std::set<COLORREF> colours;
    for (Integer y = 0; y < combo->ClientHeight(); ++y)
      for (Integer x = combo->ClientWidth() - 18; x < combo->ClientWidth(); ++x) {
        pixels.push_back(PixelOf(s, x + frame, y + frame));
        colours.insert(pixels.back());
      }
    cairo_surface_destroy(s);
    EXPECT_GE(colours.size(), 3u) << StringToUTF8(name) << ": a face, an edge and an arrow";
    return pixels;
  };
  auto* other = Add<TEdit>(form, u"Other", 10, 60);
  std::vector<std::vector<COLORREF>> looks;
  looks.push_back(button(u"combo-button-focused"));
  other->SetFocus();
  looks.push_back(button(u"combo-button-normal"));
  driver->MouseMove(combo, TPoint{combo->ClientWidth() - 9, middle});
  looks.push_back(button(u"combo-button-hot"));
  driver->MouseDown(combo, TPoint{combo->ClientWidth() - 9, middle});
  ASSERT_TRUE(combo->DroppedDown());
  looks.push_back(button(u"combo-button-dropped"));
  driver->PressKey(VK_ESCAPE);
  driver->MouseMove(other, TPoint{5, 5});
  combo->SetEnabled(false);
  looks.push_back(button(u"combo-button-disabled"));
  EXPECT_EQ(SnapshotPixel(combo, u"combo-button-disabled", TPoint{XOf(5) + 2, bottom}), window) << "no selection shown";
  EXPECT_EQ(looks[0], looks[1]) << "focus shows in the text, not on the button";
  for (size_t i = 1; i < looks.size(); ++i)
    for (size_t j = i + 1; j < looks.size(); ++j) EXPECT_NE(looks[i], looks[j]) << i << " " << j;
  FreeObj(combo);
}

TEST_F(ListsTest, KeysOpenMoveAcceptAndCancelTheDropDown) {
  struct Case {
    std::vector<std::pair<Word, TShiftState>> keys;
    Log log;
    Integer index;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {{{VK_DOWN, ssAlt}}, {u"CBN_DROPDOWN"}, 0, true},
      {{{VK_F4, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}},
       {u"CBN_DROPDOWN", u"CBN_SELCHANGE", u"CBN_SELENDOK", u"CBN_CLOSEUP"}, 1, false},
      {{{VK_DOWN, ssAlt}, {VK_ESCAPE, 0}}, {u"CBN_DROPDOWN", u"CBN_SELENDCANCEL", u"CBN_CLOSEUP"}, 0, false},
      // Closed, the arrows choose at once.
      {{{VK_DOWN, 0}, {VK_DOWN, 0}}, {u"CBN_SELCHANGE", u"CBN_SELCHANGE"}, 2, false},
  };
  for (const Case& c : cases) {
    TLogCombo* combo = NewCombo(csDropDownList);
    combo->SetItemIndex(0);
    for (auto [vk, shift] : c.keys) driver->PressKey(vk, shift);
    EXPECT_EQ(gLog, c.log);
    EXPECT_EQ(combo->ItemIndex(), c.index);
    EXPECT_EQ(combo->DroppedDown(), c.dropped);
    EXPECT_EQ(driver->FocusedControl(), combo);
    EXPECT_EQ(IsWindowVisible(combo->ListHandle()), c.dropped);
    FreeObj(combo);
  }
}

TEST_F(ListsTest, AMouseChoiceInTheListClosesItThenTellsTheChange) {
  TLogCombo* combo = NewCombo(csDropDownList);
  driver->Click(combo);
  ASSERT_TRUE(combo->DroppedDown());
  HWND list = combo->ListHandle();
  EXPECT_TRUE(GetWindowLong(list, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_EQ(GetWindowLong(list, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), 0x88);
  TRect item;
  SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  ClickWindow(list, TPoint{5, item.Top + 2});
  EXPECT_EQ(gLog, (Log{u"CBN_DROPDOWN", u"CBN_SELENDOK", u"CBN_CLOSEUP", u"CBN_SELCHANGE"}));
  EXPECT_EQ(combo->Text(), u"Berlin");
  EXPECT_FALSE(combo->DroppedDown());
  // The click never moved activation or focus.
  EXPECT_EQ(GetActiveWindow(), form->Handle());
  EXPECT_EQ(driver->FocusedControl(), combo);
  // A press elsewhere closes an open list without a choice.
  driver->Click(combo);
  gLog.clear();
  ClickWindow(form->Handle(), TPoint{150, 150});
  EXPECT_EQ(gLog, (Log{u"CBN_SELENDCANCEL", u"CBN_CLOSEUP"}));
}

TEST_F(ListsTest, TheWheelScrollsAnOpenListAndAListBoxThreeRowsANotch) {
  auto wheel = [&](HWND wnd, int notches) {
    TPoint pt{5, 5};
    ClientToScreen(wnd, &pt);
    HWND top = wnd;
    while (GetWindowLong(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
    InputRouter().MouseEvent(top, WM_MOUSEWHEEL, pt, static_cast<Cardinal>(static_cast<Word>(notches * 120)) << 16);
    driver->PumpUntilIdle();
  };
  TLogCombo* combo = NewCombo(csDropDownList, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k",
                                               u"l", u"m", u"n", u"o", u"p", u"q", u"r", u"s", u"t"});
  combo->SetDropDownCount(8);
  driver->Click(combo);
  ASSERT_TRUE(combo->DroppedDown());
  HWND list = combo->ListHandle();
  auto top = [](HWND w) { return SendMessage(w, LB_GETTOPINDEX, 0, 0); };
  EXPECT_EQ(top(list), 0);
  wheel(combo->Handle(), -1);  // towards the user: down the list
  EXPECT_EQ(top(list), 3);
  wheel(combo->Handle(), 1);
  EXPECT_EQ(top(list), 0);
  wheel(combo->Handle(), -10);  // the last page stays full
  LRESULT last = top(list);
  EXPECT_GT(last, 3);
  EXPECT_LE(last, 20 - 1);
  wheel(combo->Handle(), -1);
  EXPECT_EQ(top(list), last);
  // The wheel chose nothing and kept the list open.
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), -1);
  FreeObj(combo);

  TListBox* box = NewList();
  box->SetHeight(2 * 16);
  box->SetFocus();
  wheel(box->Handle(), -1);
  EXPECT_EQ(box->TopIndex(), 3);
  wheel(box->Handle(), 2);
  EXPECT_EQ(box->TopIndex(), 0);
}

// The window's vertical bar in screen points, and a press or release there through the router.
TRect VertBar(HWND wnd) {
  SCROLLBARINFO info;
  GetScrollBarInfo(wnd, OBJID_VSCROLL, &info);
  return info.rcScrollBar;
}
Integer ScrollPos(HWND wnd) { return GetScrollPos(wnd, SB_VERT); }

TEST_F(ListsTest, TheDropDownListScrollsByItsBarAndOnlyAnItemClickClosesIt) {
  TLogCombo* combo = NewCombo(csDropDownList, {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j", u"k",
                                               u"l", u"m", u"n", u"o", u"p", u"q", u"r", u"s", u"t"});
  combo->SetDropDownCount(8);
  driver->Click(combo);
  ASSERT_TRUE(combo->DroppedDown());
  gLog.clear();
  const HWND list = combo->ListHandle();
  auto top = [&] { return static_cast<Integer>(SendMessage(list, LB_GETTOPINDEX, 0, 0)); };
  ASSERT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
  // The items give way to the bar inside the frame.
  TRect wr, client;
  GetWindowRect(list, &wr);
  GetClientRect(list, &client);
  EXPECT_EQ(client.Width(), wr.Width() - 2 - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(client.Height(), 8 * combo->ItemHeight());
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(list, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 19);
  EXPECT_EQ(si.nPage, 8u);

  const TRect bar = VertBar(list);
  const Integer arrow = bar.Width(), x = bar.Left + bar.Width() / 2;
  auto click = [&](Integer y) {
    driver->MouseAt(TPoint{x, y}, WM_LBUTTONDOWN);
    driver->MouseAt(TPoint{x, y}, WM_LBUTTONUP);
  };
  struct Step {
    const char* what;
    Integer y;  // screen row clicked
    Integer top;
  } steps[] = {
      {"down arrow", bar.Bottom - arrow / 2, 1},
      {"down arrow again", bar.Bottom - arrow / 2, 2},
      {"up arrow", bar.Top + arrow / 2, 1},
      {"page below the thumb", bar.Bottom - arrow - 2, 9},
      {"page above the thumb", bar.Top + arrow + 1, 1},
      {"top of the frame", wr.Top, 1},
  };
  for (const Step& s : steps) {
    click(s.y);
    EXPECT_EQ(top(), s.top) << s.what;
    EXPECT_EQ(ScrollPos(list), s.top) << s.what;
  }
  // A held arrow repeats after a pause while the mouse stays on it; the release ends it.
  const TPoint downArrow{x, bar.Bottom - arrow / 2};
  driver->MouseAt(downArrow, WM_LBUTTONDOWN);
  for (auto [ms, want] : {std::pair{399, 2}, {1, 3}, {50, 4}, {50, 5}}) {
    driver->AdvanceTime(ms);
    EXPECT_EQ(top(), want) << ms;
  }
  driver->MouseAt(TPoint{x, bar.Top + arrow / 2}, WM_MOUSEMOVE);
  driver->AdvanceTime(50);
  driver->MouseAt(downArrow, WM_MOUSEMOVE);
  driver->AdvanceTime(500);
  EXPECT_EQ(top(), 5);
  driver->MouseAt(downArrow, WM_LBUTTONUP);
  driver->MouseAt(downArrow, WM_LBUTTONDOWN);
  driver->MouseAt(downArrow, WM_LBUTTONUP);
  driver->AdvanceTime(500);
  EXPECT_EQ(top(), 6);
  // Dragging the thumb to the end shows the last page.
  SCROLLBARINFO info;
  GetScrollBarInfo(list, OBJID_VSCROLL, &info);
  const Integer grab = bar.Top + (info.xyThumbTop + info.xyThumbBottom) / 2;
  driver->MouseAt(TPoint{x, grab}, WM_LBUTTONDOWN);
  driver->MouseAt(TPoint{x, grab + 20}, WM_MOUSEMOVE);
  const Integer midway = top();
  EXPECT_GT(midway, 1);
  EXPECT_LT(midway, 12);
  driver->MouseAt(TPoint{x, bar.Bottom + 50}, WM_MOUSEMOVE);
  driver->MouseAt(TPoint{x, bar.Bottom + 50}, WM_LBUTTONUP);
  EXPECT_EQ(top(), 12);
  EXPECT_EQ(ScrollPos(list), 12);
  // None of it chose, closed or told the combo box anything.
  EXPECT_TRUE(combo->DroppedDown());
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(gLog, Log{});

  // Keys and the wheel move the bar with the rows.
  driver->PressKey(VK_HOME);
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(ScrollPos(list), 0);
  driver->Wheel(combo, -120);
  EXPECT_EQ(ScrollPos(list), 3);
  driver->PressKey(VK_END);
  EXPECT_EQ(ScrollPos(list), 12);
  WriteArtifact(GetWindowSurface(list), "combo-list-scroll-bar");

  // An item click still chooses and closes.
  gLog.clear();
  TRect item;
  SendMessage(list, LB_GETITEMRECT, 14, reinterpret_cast<LPARAM>(&item));
  ClickWindow(list, TPoint{5, item.Top + 2});
  EXPECT_EQ(gLog, (Log{u"CBN_SELENDOK", u"CBN_CLOSEUP", u"CBN_SELCHANGE"}));
  EXPECT_EQ(combo->Text(), u"o");
}

TEST_F(ListsTest, ABarShowsOnlyWhileTheItemsOutrunTheRows) {
  // A short drop-down list has none.
  TLogCombo* combo = NewCombo(csDropDownList);
  driver->Click(combo);
  EXPECT_FALSE(GetWindowLong(combo->ListHandle(), GWL_STYLE) & WS_VSCROLL);
  combo->SetDroppedDown(false);

  TListBox* box = NewList();
  HWND h = box->Handle();
  auto bar = [&] { return (GetWindowLong(h, GWL_STYLE) & WS_VSCROLL) != 0; };
  struct Case {
    Integer rows;  // the client area's height in rows
    bool bar;
  } cases[] = {{5, false}, {2, true}, {6, false}};
  for (const Case& c : cases) {
    box->SetHeight(c.rows * box->ItemHeight() + 4);  // the sunken edge: two pixels a side
    driver->PumpUntilIdle();
    EXPECT_EQ(bar(), c.bar) << c.rows;
  }
  box->SetHeight(2 * box->ItemHeight() + 4);
  const Integer narrow = box->ClientWidth();
  box->SetTopIndex(3);
  EXPECT_EQ(ScrollPos(h), 3);
  Snapshot(box, u"list-box-scroll-bar");
  // A new window gets the bar back with the state.
  box->SetStyle(lbOwnerDrawFixed);
  ASSERT_NE(box->Handle(), h);
  EXPECT_TRUE(GetWindowLong(box->Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(ScrollPos(box->Handle()), 3);
  box->SetStyle(lbStandard);
  h = box->Handle();
  // Fewer items: the bar goes and the list shows from its first row again.
  box->Items()->Delete(4);
  box->Items()->Delete(3);
  EXPECT_TRUE(bar());
  EXPECT_EQ(box->TopIndex(), 1);  // the last page stays full
  EXPECT_EQ(ScrollPos(h), 1);
  box->Items()->Delete(2);
  EXPECT_FALSE(bar());
  EXPECT_EQ(box->TopIndex(), 0);
  EXPECT_EQ(box->ClientWidth(), narrow + GetSystemMetrics(SM_CXVSCROLL));
  // The bar's arrows scroll a list box the same way.
  for (const char16_t* s : {u"b", u"c", u"d"}) box->Items()->Add(s);
  const TRect vb = VertBar(h);
  driver->MouseAt(TPoint{vb.Left + 3, vb.Bottom - 3}, WM_LBUTTONDOWN);
  driver->MouseAt(TPoint{vb.Left + 3, vb.Bottom - 3}, WM_LBUTTONUP);
  EXPECT_EQ(box->TopIndex(), 1);
  EXPECT_EQ(box->ItemIndex(), -1);
}

// A scroll width beyond the client area brings the horizontal bar; the items are as wide as
// it and move left with the bar. It comes back with a new window and goes when it fits.
TEST_F(ListsTest, AScrollWidthBeyondTheClientScrollsTheItemsSideways) {
  TListBox* box = NewList();
  box->SetWidth(120);
  HWND h = box->Handle();
  auto bar = [&] { return (GetWindowLong(box->Handle(), GWL_STYLE) & WS_HSCROLL) != 0; };
  EXPECT_FALSE(bar());
  box->SetScrollWidth(300);
  driver->PumpUntilIdle();
  EXPECT_EQ(SendMessage(h, LB_GETHORIZONTALEXTENT, 0, 0), 300);
  EXPECT_TRUE(bar());
  EXPECT_EQ(box->ItemRect(0).Left, 0);
  EXPECT_EQ(box->ItemRect(0).Width(), 300);
  const struct {
    UINT code;
    Integer left;  // the items' left edge after it
  } steps[] = {{SB_LINERIGHT, -8}, {SB_PAGERIGHT, -8 - box->ClientWidth()}, {SB_RIGHT, box->ClientWidth() - 300},
               {SB_LINELEFT, box->ClientWidth() - 292}, {SB_LEFT, 0}};
  for (const auto& st : steps) {
    SendMessage(box->Handle(), WM_HSCROLL, st.code, 0);
    EXPECT_EQ(box->ItemRect(0).Left, st.left) << st.code;
  }
  box->SetStyle(lbOwnerDrawFixed);  // a new window
  EXPECT_TRUE(bar());
  EXPECT_EQ(box->ScrollWidth(), 300);
  box->SetScrollWidth(50);
  driver->PumpUntilIdle();
  EXPECT_FALSE(bar());
  EXPECT_EQ(box->ItemRect(0).Width(), box->ClientWidth());
}

TEST_F(ListsTest, TheDropDownListDrawsItsItemsWithTheChosenOneMarked) {
  struct Case {
    bool ownerDraw;
    COLORREF second;  // the second item's background
  };
  for (const Case& c : {Case{false, static_cast<COLORREF>(ColorToRGB(clWindow))}, Case{true, RGB(255, 0, 0)}}) {
    TComboBox* combo = c.ownerDraw ? static_cast<TComboBox*>(Add<TRedCombo>(form, u"Red", 10, 10)) : NewCombo(csDropDownList);
    if (c.ownerDraw) {
      combo->SetStyle(csOwnerDrawFixed);
      for (const char16_t* s : {u"Alpha", u"Beta", u"Berlin", u"Charlie"}) combo->Items()->Add(s);
    }
    combo->SetItemIndex(2);
    combo->SetDroppedDown(true);
    driver->PumpUntilIdle();
    HWND list = combo->ListHandle();
    ASSERT_TRUE(IsWindowVisible(list));
    cairo_surface_t* s = GetWindowSurface(list);
    ASSERT_NE(s, nullptr);
    WriteArtifact(s, c.ownerDraw ? "combo-list-ownerdraw" : "combo-list");
    // In the window's own coordinates, the frame around the client area included.
    auto item = [&](Integer i) {
      TRect r, wr;
      SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      TPoint org{0, 0};
      ClientToScreen(list, &org);
      GetWindowRect(list, &wr);
      r.Offset(org.X - wr.Left, org.Y - wr.Top);
      return r;
    };
    EXPECT_EQ(PixelOf(s, 0, 0), ColorToRGB(clWindowFrame));  // the frame
    EXPECT_EQ(item(0).Top, 1);
    EXPECT_EQ(PixelOf(s, item(2).Right - 2, item(2).Top + 1), ColorToRGB(clHighlight));
    EXPECT_EQ(PixelOf(s, item(1).Right - 2, item(1).Top + 1), c.second);
    // The first item's text leaves its marks on the background.
    Integer ink = 0;
    const TRect first = item(0);
    for (Integer y = first.Top; y < first.Bottom; ++y)
      for (Integer x = first.Left; x < first.Left + 30; ++x) ink += PixelOf(s, x, y) != static_cast<COLORREF>(ColorToRGB(clWindow));
    EXPECT_GT(ink, 10);
    combo->SetDroppedDown(false);
    FreeObj(combo);
  }
}

TEST_F(ListsTest, IndexesOutOfRangeChooseNoneAndChangeNothing) {
  TLogCombo* combo = NewCombo(csDropDownList);
  combo->SetItemIndex(1);
  for (Integer bad : {4, -2, 100}) {
    combo->SetItemIndex(bad);
    EXPECT_EQ(combo->ItemIndex(), -1) << bad;
    EXPECT_EQ(combo->Text(), u"") << bad;
  }
  HWND h = combo->Handle();
  EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_GETLBTEXTLEN, 4, 0), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_DELETESTRING, static_cast<WPARAM>(-1), 0), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_SETITEMDATA, 7, 1), CB_ERR);
  EXPECT_EQ(SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"ch")), 3);
  EXPECT_EQ(SendMessage(h, CB_FINDSTRING, 3, reinterpret_cast<LPARAM>(u"b")), 1);  // wraps
  EXPECT_EQ(SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"x")), CB_ERR);
  EXPECT_EQ(combo->Items()->Count(), 4);
  EXPECT_THROW(combo->Items()->Strings(4), EStringListError);
  TListBox* list = NewList();
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(SendMessage(list->Handle(), LB_GETTEXTLEN, 5, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list->Handle(), LB_SETTOPINDEX, 9, 0), LB_ERR);
  EXPECT_EQ(list->ItemAtPos(TPoint{5, 90}, true), -1);
  EXPECT_EQ(list->ItemAtPos(TPoint{5, 90}, false), 5);
  EXPECT_EQ(gLog, Log{});
}

TEST_F(ListsTest, ItemsSelectionAndDataSurviveRecreateWnd) {
  TObject tag;
  TLogCombo* combo = NewCombo(csDropDown);
  combo->Items()->AddObject(u"Delta", &tag);
  combo->SetItemIndex(4);
  combo->SetDropDownCount(3);
  TListBox* list = NewList(true);
  list->SetSelected(1, true);
  list->SetSelected(3, true);
  HWND oldCombo = combo->Handle(), oldEdit = combo->EditHandle();
  combo->SetSorted(true);  // both go through a new window
  list->SetStyle(lbOwnerDrawFixed);
  EXPECT_NE(combo->Handle(), oldCombo);
  EXPECT_FALSE(IsWindow(oldEdit));
  EXPECT_EQ(combo->Items()->Count(), 5);
  EXPECT_EQ(combo->Items()->Objects(combo->Items()->IndexOf(u"Delta")), &tag);
  EXPECT_EQ(combo->Text(), u"Delta");
  TNativeState edit;
  ASSERT_TRUE(GetNativeState(combo->EditHandle(), &edit));
  EXPECT_EQ(edit.Text, u"Delta");
  EXPECT_EQ(list->Items()->Strings(4), u"five");
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(1) && list->Selected(3));
  // Items given before any window exists go in with the first one.
  auto* late = New<TComboBox>(form);
  late->Items()->Add(u"x");
  late->Items()->Add(u"y");
  late->SetItemIndex(1);
  late->SetParent(form);
  EXPECT_EQ(SendMessage(late->Handle(), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(late->Text(), u"y");
}

// --- List boxes ---

TEST_F(ListsTest, ListBoxSelectionByKeyboardAndMouse) {
  TListBox* list = NewList();
  list->SetFocus();
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 0);
  driver->PressKey(VK_END);
  EXPECT_EQ(list->ItemIndex(), 4);
  driver->PressKey(VK_UP);
  EXPECT_EQ(list->ItemIndex(), 3);
  driver->TypeText(u"t");  // the next item starting so
  EXPECT_EQ(list->ItemIndex(), 1);
  TRect r = list->ItemRect(2);
  ClickWindow(list->Handle(), TPoint{4, r.Top + 1});
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->Items()->Strings(list->ItemIndex()), u"three");
}

TEST_F(ListsTest, MultiSelectWithShiftAndCtrl) {
  TListBox* list = NewList(true);
  list->SetFocus();
  auto rowTop = [&](Integer i) { return TPoint{4, list->ItemRect(i).Top + 1}; };
  ClickWindow(list->Handle(), rowTop(1));
  ClickWindow(list->Handle(), rowTop(3), ssShift);
  EXPECT_EQ(list->SelCount(), 3);
  ClickWindow(list->Handle(), rowTop(2), ssCtrl);  // toggles one
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_FALSE(list->Selected(2));
  driver->PressKey(VK_DOWN, ssShift);  // a range from the anchor
  EXPECT_TRUE(list->Selected(2) && list->Selected(3));
  EXPECT_FALSE(list->Selected(1));
  list->SelectAll();
  EXPECT_EQ(list->SelCount(), 5);
  list->ClearSelection();
  EXPECT_EQ(list->SelCount(), 0);
}

TEST_F(ListsTest, OwnerDrawMeasuresEachVariableItemAndDrawsTheShownOnes) {
  auto* list = Add<TDrawList>(form, u"Draw", 10, 10);
  list->SetStyle(lbOwnerDrawVariable);
  list->SetHeight(36);
  list->HandleNeeded();
  for (const char16_t* s : {u"a", u"b", u"c", u"d"}) list->Items()->Add(s);
  EXPECT_EQ(gLog, (Log{u"measure 0", u"measure 1", u"measure 2", u"measure 3"}));
  // Items added in one message are measured alike.
  const std::vector<String> more{u"e", u"f"};
  gLog.clear();
  SendMessage(list->Handle(), LBM_ADDSTRINGS, more.size(), reinterpret_cast<LPARAM>(more.data()));
  EXPECT_EQ(gLog, (Log{u"measure 4", u"measure 5"}));
  EXPECT_EQ(list->ItemRect(2).Top, 21);
  EXPECT_EQ(list->ItemRect(2).Bottom, 33);
  list->SetItemIndex(1);
  gLog.clear();
  list->Invalidate();
  PumpUntilIdle();
  // Only the items the client shows; 3 starts below it.
  EXPECT_EQ(gLog, (Log{u"draw 0 0-10", u"draw 1 10-21 selected", u"draw 2 21-33"}));
}

// --- Popups ---

TEST_F(ListsTest, APopupListUnderAnEditTakesArrowsAndEnterWhileTheEditKeepsTheFocus) {
  auto* owner = New<TPopupOwnerForm>(nullptr);
  owner->SetBounds(0, 0, 300, 200);
  auto* edit = Add<TEdit>(owner, u"Ed", 10, 10);
  owner->Show();
  edit->SetFocus();
  HWND popup = CreateWindowEx(kPopupExStyle, u"LISTBOX", u"", kPopupStyle | LBS_NOTIFY, 0, 0, 0, 0, owner->Handle(), 0,
                              nullptr);
  owner->Popup = popup;
  for (const char16_t* s : {u"red", u"green", u"blue"})
    SendMessage(popup, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  TPoint below{0, edit->Height()};
  ClientToScreen(edit->Handle(), &below);
  OpenPopup(popup, TRect{below.X, below.Y, below.X + 100, below.Y + 60}, edit->Handle(), true);
  EXPECT_TRUE(IsWindowVisible(popup));
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_DOWN);
  driver->TypeText(u"x");  // characters still go to the edit
  EXPECT_EQ(SendMessage(popup, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(edit->Text(), u"x");
  gLog.clear();
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(gLog, (Log{u"list:" + IntToStr(LBN_DBLCLK)}));
  EXPECT_EQ(driver->FocusedControl(), edit);
  EXPECT_EQ(GetActiveWindow(), owner->Handle());
  // A click in it chooses without activating it.
  gLog.clear();
  ClickWindow(popup, TPoint{5, 40});
  EXPECT_EQ(SendMessage(popup, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetActiveWindow(), owner->Handle());
  EXPECT_EQ(driver->FocusedControl(), edit);
  // A press outside it and its edit closes it.
  ClickWindow(owner->Handle(), TPoint{200, 150});
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_EQ(OpenPopupWindow(), 0);
  EXPECT_TRUE(AnimateWindow(popup, 200, AW_VER_POSITIVE | AW_SLIDE));
  EXPECT_TRUE(IsWindowVisible(popup));  // at once
  DestroyWindow(popup);
  FreeObj(owner);
}

}  // namespace

namespace {

TEST_F(ListsTest, TheDriverChoosesItemsAsAClickWould) {
  TLogCombo* combo = NewCombo(csDropDownList);
  driver->Choose(combo, u"Berlin");
  EXPECT_EQ(gLog, (Log{u"CBN_DROPDOWN", u"CBN_SELENDOK", u"CBN_CLOSEUP", u"CBN_SELCHANGE"}));
  EXPECT_EQ(combo->Text(), u"Berlin");
  driver->Choose(combo, u"0");  // an index when no item is called so
  EXPECT_EQ(combo->Text(), u"Alpha");
  EXPECT_THROW(driver->Choose(combo, u"Nowhere"), EGuiDriverError);
  FreeObj(combo);
  TLogCombo* edit = NewCombo(csDropDown);
  driver->Choose(edit, u"Nowhere");  // typed into the edit part
  EXPECT_EQ(edit->Text(), u"Nowhere");
  EXPECT_EQ(gLog, (Log{u"CBN_EDITCHANGE"}));
  TListBox* list = NewList();
  driver->Choose(list, u"four");
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_THROW(driver->Choose(list, u"nine"), EGuiDriverError);
}

}  // namespace
// Both paint on the form's surface in the paint cycle (a canvas of their own showed nothing).
TEST_F(ListsTest, ListBoxItemsAndTheComboBoxFaceShowOnTheForm) {
  TListBox* box = NewList();
  box->HandleNeeded();
  TLogCombo* combo = NewCombo(csDropDownList);
  combo->SetItemIndex(0);
  driver->PumpUntilIdle();
  cairo_surface_t* s = GetWindowSurface(form->Handle());
  TRect fr;
  GetWindowRect(form->Handle(), &fr);
  for (TWinControl* c : {static_cast<TWinControl*>(box), static_cast<TWinControl*>(combo)}) {
    TRect wr;
    GetWindowRect(c->Handle(), &wr);
    wr.Offset(-fr.Left, -fr.Top);
    // The first row's text: pixels off the row's most common colour.
    std::map<COLORREF, Integer> colours;
    for (Integer y = wr.Top + 3; y < wr.Top + 15; ++y)
      for (Integer x = wr.Left + 3; x < wr.Left + 40; ++x) ++colours[PixelOf(s, x, y)];
    Integer most = 0, all = 0;
    for (const auto& [colour, count] : colours) most = std::max(most, count), all += count;
    EXPECT_GT(all - most, 10) << (c == box ? "list box" : "combo box");
  }
}
