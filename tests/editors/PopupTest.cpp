/*
 * Drives an edit with a drop-down calendar through the windows, keys and mouse clicks a user would
 * cause, and checks when the popup opens, where it lies and how it closes. The edit makes the
 * calendar as its popup and, on acceptance, reads the popup's value back and turns it into text,
 * logging the closing and the acceptance. The clock is held at a fixed day for the tests, so keys
 * that jump to today have a known result. Two tests at the end address the calendar's value,
 * messages and date arithmetic without going through the edit's keys.
 */
#include <cmath>
#include <functional>

#include "EditorsFixture.h"
#include "editors/uNCLPopupCalendar.h"
#include "editors/uPmEdit.h"
#include "sys/system/DateUtils.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {
// An edit with a calendar popup whose accepted value becomes the text "y-m-d".
class TDateEdit : public TNCLEdit {
 public:
  using TNCLEdit::TNCLEdit;
  using TNCLCustEdit::GetFontHeight;
  using TNCLCustEdit::ShowPopup;
  // ClosingUp depends on the order of entries: "closing" comes first and "accept", if the value is
  // taken, second.
  std::vector<String> Log;
  // The cast holds because CreatePopupWindow() below makes a calendar and nothing else.
  TNCLPopupCalendar* Calendar() { return static_cast<TNCLPopupCalendar*>(GetPopup()); }
  void Toggle() { TogglePopup(); }

 protected:
  TNCLPopupWindow* CreatePopupWindow() override { return CreatePopupCalendar(this); }
  bool CanAcceptPopupValue() override { return true; }
  void AcceptPopupValue() override {
    Word y, m, d;
    // The value comes through the popup's interface, not from the calendar control. Month and day
    // are not padded, so 4 March gives "2026-3-4".
    DecodeDate(AsIntf<IPmPopupValue<TDateTime>>(GetPopup()->GetValue())->GetValue(), y, m, d);
    SetText(IntToStr(y) + u"-" + IntToStr(m) + u"-" + IntToStr(d));
    Log.push_back(u"accept");
  }
  void BeforeCloseUp() override { Log.push_back(u"closing"); }
};

const TDateTime kJan31 = EncodeDateTime(2026, 1, 31, 10, 30, 0, 0);

class PopupTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    // The clock is replaced for the whole process, so the old source is kept and TearDown puts it
    // back; otherwise later tests would run on 31 January 2026.
    previousNow = SetNowSource([] { return kJan31; });
  }
  void TearDown() override {
    SetNowSource(previousNow);
    EditorsFixture::TearDown();
  }
  TDateEdit* NewEdit(bool focus = true, const String& name = u"D") {
    auto* e = New<TDateEdit>(form);
    e->SetName(name);
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    e->Button()->SetVisible(true);
    // Focus comes last, when the edit has its parent and bounds.
    if (focus) e->SetFocus();
    return e;
  }
  TNowSource previousNow;

};

// A click as the platform sees it: in the top-level window under the point (the popup is a
// window of its own, not a part of the edit's form).
void ClickAt(TGuiDriver& driver, TWinControl* control, TPoint client) {
  TPoint p = client;
  // Changes p in place from the control's client coordinates to the screen coordinates that the
  // router takes.
  ClientToScreen(control->Handle(), &p);
  InputRouter().MouseEvent(0, WM_LBUTTONDOWN, p, MK_LBUTTON);
  // The press is worked off before the release is sent, so whatever it sets in motion, such as a
  // change of focus, has happened by then.
  driver.PumpUntilIdle();
  InputRouter().MouseEvent(0, WM_LBUTTONUP, p, 0);
  driver.PumpUntilIdle();
}

String DateText(TDateTime d) {
  Word y, m, dd;
  DecodeDate(d, y, m, dd);
  return IntToStr(y) + u"-" + IntToStr(m) + u"-" + IntToStr(dd);
}
}  // namespace

TEST_F(PopupTest, ShowPopupNeedsAPopupAnEditableEnabledFocusedEdit) {
  struct Case {
    const char* name;
    std::function<void(PopupTest&, TDateEdit*)> setup;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"focused and editable", nullptr, true},
      {"not focused", [](PopupTest& t, TDateEdit*) { t.Other()->SetFocus(); }, false},
      {"read-only", [](PopupTest&, TDateEdit* e) { e->SetReadOnly(true); }, false},
      {"disabled", [](PopupTest&, TDateEdit* e) { e->SetEnabled(false); }, false},
  };
  for (const Case& c : cases) {
    TDateEdit* e = NewEdit();
    // The first case has no setup, and calling an empty std::function would throw.
    if (c.setup) c.setup(*this, e);
    e->DropDown(false);
    EXPECT_EQ(e->IsPopupVisible(), c.shown) << c.name;
    // Already visible: a second drop-down changes nothing.
    e->DropDown(false);
    EXPECT_EQ(e->IsPopupVisible(), c.shown) << c.name;
    // Freed within the loop because the next case makes another edit named "D" on the same form.
    FreeObj(e);
  }
  // A plain edit has no popup.
  auto* plain = New<TNCLEdit>(form);
  plain->SetParent(form);
  plain->SetFocus();
  plain->DropDown(true);
  EXPECT_FALSE(plain->IsPopupVisible());
  // An edit is read-only while its popup is open; with no popup to open, it must not be left in
  // that state.
  EXPECT_FALSE(plain->ReadOnly());
}

TEST_F(PopupTest, ThePopupIsPlacedWhereItFitsOnTheEditsMonitor) {
  struct Case {
    const char* name;
    TPoint formPos;
    bool below;  // below the edit at its left edge; else right of it, top-aligned
  };
  // Where there is no room below, the popup goes to the right of the edit with their tops level.
  // The third case puts the form on another monitor, where the room has to be judged by that
  // monitor and not by the primary one.
  const Case cases[] = {
      {"room below", TPoint{100, 100}, true},
      {"near the bottom of the primary monitor", TPoint{100, 847}, false},
      {"on the second monitor", TPoint{2000, 100}, true},
  };
  for (const Case& c : cases) {
    form->SetBounds(c.formPos.X, c.formPos.Y, 400, 60);
    TDateEdit* e = NewEdit();
    e->DropDown(false);
    ASSERT_TRUE(e->IsPopupVisible()) << c.name;
    // Both rectangles are in screen coordinates, since the popup is a window of its own and shares
    // no parent's origin with the edit.
    const TRect edit = driver->ScreenBounds(e);
    TRect popup;
    GetWindowRect(e->Calendar()->Handle(), &popup);
    if (c.below) {
      EXPECT_EQ((TPoint{popup.Left, popup.Top}), (TPoint{edit.Left, edit.Bottom})) << c.name;
    } else
      EXPECT_EQ((TPoint{popup.Left, popup.Top}), (TPoint{edit.Right, edit.Top})) << c.name;
    EXPECT_EQ(popup.Width(), e->Calendar()->Calendar()->Width() + 2) << c.name;
    FreeObj(e);
  }
}

TEST_F(PopupTest, AClickInsideMovesNeitherActivationNorFocus) {
  TDateEdit* e = NewEdit();
  e->DropDown(true);
  // Taken with the popup open and before the click, so the comparison shows what the click alone
  // changes.
  const HWND active = GetActiveWindow();
  TNCLMonthCalendar* cal = e->Calendar()->Calendar();
  // The title: no day, nothing chosen.
  ClickAt(*driver, cal, TPoint{60, 8});
  EXPECT_TRUE(e->IsPopupVisible());
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(driver->FocusedControl(), e);
  // This answer is what lets the popup take a click without becoming the active window, which
  // would take the focus from the edit and close it.
  EXPECT_EQ(SendMessage(e->Calendar()->Handle(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

TEST_F(PopupTest, ClosingUp) {
  struct Case {
    const char* name;
    std::function<void(PopupTest&, TDateEdit*)> close;
    // What is expected after the action: whether the popup is still open, whether its value was
    // taken, and whether the edit has the focus.
    bool open;
    bool accepted;
    bool focused;
  };
  const std::vector<Case> cases = {
      {"Enter accepts", [](PopupTest& t, TDateEdit*) { t.driver->PressKey(VK_RETURN); }, false, true, true},
      {"Ctrl+Enter accepts", [](PopupTest& t, TDateEdit*) { t.driver->PressKey(VK_RETURN, ssCtrl); }, false, true,
       true},
      {"Escape cancels", [](PopupTest& t, TDateEdit*) { t.driver->PressKey(VK_ESCAPE); }, false, false, true},
      {"a click on a day accepts",
       [](PopupTest& t, TDateEdit* e) {
         TNCLMonthCalendar* cal = e->Calendar()->Calendar();
         // A cell in the middle of the grid, third row and fourth column counted from zero, which
         // holds a day of the shown month. The click lands three pixels inside its corner.
         const TRect cell = cal->DayCellRect(2, 3);
         ClickAt(*t.driver, cal, TPoint{cell.Left + 3, cell.Top + 3});
       },
       false, true, true},
      {"losing the focus takes nothing and leaves the focus where it went",
       [](PopupTest& t, TDateEdit*) { t.Other()->SetFocus(); }, false, false, false},
      {"cancel mode from inside keeps it open",
       [](PopupTest&, TDateEdit* e) {
         // The message names the control that caused it. The calendar belongs to the popup, so it
         // stays open; the edit itself or a stranger closes it.
         e->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(e->Calendar()->Calendar()));
       },
       true, false, true},
      {"cancel mode from the edit itself closes it",
       [](PopupTest&, TDateEdit* e) { e->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(e)); }, false, false,
       true},
      {"cancel mode from outside closes it",
       [](PopupTest& t, TDateEdit* e) { e->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(t.Other())); },
       false, false, true},
      {"the button toggles it closed, accepting", [](PopupTest&, TDateEdit* e) { e->Toggle(); }, false, true, true},
  };
  // The form's default button must not hear the keys that close the popup.
  auto* ok = New<TButton>(form);
  ok->SetParent(form);
  // Default and cancel button at once, so an Enter or an Escape that got past the popup would be
  // counted as a click.
  ok->SetDefault(true);
  ok->SetCancel(true);
  Integer clicks = 0;
  struct TCount {
    Integer* n;
    void Click(TObject*) { ++*n; }
  } counter{&clicks};
  ok->OnClick = {&counter, &TCount::Click};
  for (const Case& c : cases) {
    TDateEdit* e = NewEdit();
    e->Toggle();
    ASSERT_TRUE(e->IsPopupVisible()) << c.name;
    // While the popup is open the edit takes no typing; closing gives back the state from before,
    // as checked below.
    EXPECT_TRUE(e->ReadOnly()) << c.name;
    c.close(*this, e);
    driver->PumpUntilIdle();
    EXPECT_EQ(e->IsPopupVisible(), c.open) << c.name;
    // Tests the position too: the closing is announced before the value is taken. Escape leaves
    // "closing" alone in the log, and a popup that stays open leaves it empty.
    EXPECT_EQ(e->Log.size() > 1 && e->Log[1] == u"accept", c.accepted) << c.name;
    EXPECT_EQ(driver->FocusedControl() == e, c.focused) << c.name;
    if (!c.open) {
      EXPECT_FALSE(e->ReadOnly()) << c.name;
    }
    if (c.accepted) {
      // After an acceptance the new text is selected as a whole, so that typing replaces it.
      EXPECT_EQ(e->SelLength(), static_cast<Integer>(e->Text().size())) << c.name;
    }
    EXPECT_EQ(clicks, 0) << c.name;
    FreeObj(e);
  }
}

TEST_F(PopupTest, TheCaretComesBackWithTheFontsHeight) {
  for (bool bold : {false, true}) {
    TDateEdit* e = NewEdit();
    // The style is a set held as bits, so the member's number has to be shifted into place.
    if (bold) e->Font()->SetStyle(static_cast<TFontStyles>(1u << fsBold));
    driver->PumpUntilIdle();
    e->Toggle();
    // With the popup open there may be a caret elsewhere, but no visible one in the edit.
    EXPECT_FALSE(GetCaretRecord().Visible && GetCaretRecord().Wnd == e->Handle());
    // The second toggle closes the popup and must bring the caret back.
    e->Toggle();
    const TCaretRecord caret = GetCaretRecord();
    EXPECT_TRUE(caret.Visible);
    EXPECT_EQ(caret.Wnd, e->Handle());
    // A bold font gets a caret two pixels wide, and its height is the font's in both cases.
    EXPECT_EQ(caret.Width, bold ? 2 : 1);
    EXPECT_EQ(caret.Height, e->GetFontHeight());
    EXPECT_GT(caret.Height, 0);
    FreeObj(e);
  }
}

TEST_F(PopupTest, CalendarKeys) {
  struct Case {
    Word key;
    TShiftState shift;
    const char16_t* date;
  };
  // Starting from 20 January 2026, plus and minus move by a day, with Shift by a month, with Shift
  // and Ctrl by a year. Minus with Shift crosses into 2025-12-20. F5 and Ctrl+T go to the fixed
  // today, 31 January.
  const Case cases[] = {
      {VK_F5, 0, u"2026-1-31"},
      {'T', ssCtrl, u"2026-1-31"},
      {VK_ADD, 0, u"2026-1-21"},
      {VK_ADD, ssShift, u"2026-2-20"},
      {VK_ADD, ssShift | ssCtrl, u"2027-1-20"},
      {VK_SUBTRACT, 0, u"2026-1-19"},
      {VK_SUBTRACT, ssShift, u"2025-12-20"},
      {VK_SUBTRACT, ssShift | ssCtrl, u"2025-1-20"},
      {VK_ADD, ssCtrl, u"2026-1-20"},  // not consumed: the calendar ignores it
      {VK_LEFT, 0, u"2026-1-19"},      // handed to the calendar
      {VK_NEXT, 0, u"2026-2-20"},
  };
  for (const Case& c : cases) {
    TDateEdit* e = NewEdit();
    e->Toggle();
    // Set after the popup is open, so each case starts from the same date whatever value the edit
    // gave the calendar.
    e->Calendar()->Calendar()->SetDate(EncodeDate(2026, 1, 20));
    driver->PressKey(c.key, c.shift);
    EXPECT_EQ(DateText(e->Calendar()->Calendar()->Date()), c.date) << c.key << "/" << int(c.shift);
    EXPECT_TRUE(e->IsPopupVisible()) << c.key;
    FreeObj(e);
  }
  // Plus with Shift on 31 January: the end of February.
  TDateEdit* e = NewEdit();
  e->Toggle();
  e->Calendar()->Calendar()->SetDate(kJan31);
  driver->PressKey(VK_ADD, ssShift);
  EXPECT_EQ(DateText(e->Calendar()->Calendar()->Date()), u"2026-2-28");
}

TEST_F(PopupTest, CalendarValueAndHitTest) {
  TDateEdit* e = NewEdit();
  TNCLPopupCalendar* popup = e->Calendar();
  // The temporary reference lasts until the end of this statement, so the popup has to take over
  // what it needs during the call; the next line reads the date back.
  popup->SetValue(IPtr<IPmPopupValue<TDateTime>>(New<TPmPopupValue<TDateTime>>(EncodeDate(2026, 3, 4))).get());
  EXPECT_EQ(AsIntf<IPmPopupValue<TDateTime>>(popup->GetValue())->GetValue().Value, EncodeDate(2026, 3, 4).Value);
  EXPECT_TRUE(popup->Calendar()->WeekNumbers());
  // March 2026 begins on a Sunday: the first row runs from 23 February.
  struct Case {
    // Cells count from zero and leave out the column of week numbers. Cell (5, 2) is 5 * 7 + 2 =
    // 37 days after 23 February, which is 1 April.
    Integer row, col;
    UINT hit;
    const char16_t* date;
  } cases[] = {{0, 0, MCHT_CALENDARDATEPREV, u"2026-2-23"},
               {0, 6, MCHT_CALENDARDATE, u"2026-3-1"},
               {5, 2, MCHT_CALENDARDATENEXT, u"2026-4-1"}};
  for (const Case& c : cases) {
    MCHITTESTINFO info;
    // The size must be filled in before the message is sent, as the control checks it; a wrong one
    // gives -1 further down.
    info.cbSize = sizeof info;
    const TRect cell = popup->Calendar()->DayCellRect(c.row, c.col);
    info.pt = TPoint{cell.Left + 1, cell.Top + 1};
    EXPECT_EQ(SendMessage(popup->Calendar()->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)),
              static_cast<LRESULT>(c.hit));
    EXPECT_EQ(DateText(EncodeDate(info.st.wYear, info.st.wMonth, info.st.wDay)), c.date);
  }
  MCHITTESTINFO wrongSize;
  wrongSize.cbSize = 44;
  EXPECT_EQ(SendMessage(popup->Calendar()->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&wrongSize)), -1);
  // Weeks count as in ISO 8601, where a week belongs to the year of its Thursday. 1 January 2026
  // is a Thursday and opens week 1; 1 January 2027 is a Friday and still lies in week 53 of 2026.
  EXPECT_EQ(TMonthCalendar::WeekNumber(EncodeDate(2026, 1, 1)), 1);
  EXPECT_EQ(TMonthCalendar::WeekNumber(EncodeDate(2027, 1, 1)), 53);
}

TEST_F(PopupTest, MonthCalendarArithmetic) {
  // 2024 is a leap year, so one month on from the 31st is cut to 29 February, and a year on from
  // 29 February to the 28th.
  const TDateTime jan31 = EncodeDate(2024, 1, 31);
  struct Case {
    const char* name;
    // A day counts as 1.0, so an hour is 1/24, a minute 1/1440 and a second 1/86400. Going back
    // from 0 wraps to the end of the day, 1 - 1/1440 for a minute, instead of turning negative.
    TDateTime result, expected;
  } cases[] = {
      {"IncMonth", CFxMonthCalendar::IncMonth(jan31), EncodeDate(2024, 2, 29)},
      {"DecMonth", CFxMonthCalendar::DecMonth(EncodeDate(2024, 3, 31)), EncodeDate(2024, 2, 29)},
      {"IncYear", CFxMonthCalendar::IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28)},
      {"DecYear", CFxMonthCalendar::DecYear(jan31), EncodeDate(2023, 1, 31)},
      {"IncHour", CFxMonthCalendar::IncHour(0.5), 0.5 + 1.0 / 24},
      {"IncMin past midnight", CFxMonthCalendar::IncMin(EncodeTime(23, 59, 30, 0)),
       EncodeTime(23, 59, 30, 0) + 1.0 / 1440},
      {"IncSec", CFxMonthCalendar::IncSec(0), 1.0 / 86400},
      {"DecHour", CFxMonthCalendar::DecHour(0.5), 0.5 - 1.0 / 24},
      {"DecMin wraps", CFxMonthCalendar::DecMin(0), 1 - 1.0 / 1440},
      {"DecSec wraps", CFxMonthCalendar::DecSec(0), 1 - 1.0 / 86400},
      {"NvlDate of 0", CFxMonthCalendar::NvlDate(0, kJan31), kJan31},
      {"NvlDate of a date", CFxMonthCalendar::NvlDate(jan31, kJan31), jan31},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.result.Value, c.expected.Value, 1e-12) << c.name;
  // Going forward does not wrap: 23:59:30 plus a minute is half a minute into the next day, about
  // 1.00035.
  EXPECT_GT(CFxMonthCalendar::IncMin(EncodeTime(23, 59, 30, 0)).Value, 1.0);
}
