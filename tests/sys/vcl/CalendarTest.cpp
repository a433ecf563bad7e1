// The month calendar's mouse (title buttons, days) and the date picker's drop-down.
#include <cstring>

#include "FormsFixture.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Popups.h"

namespace {
using CalendarTest = FormsFixture;

// Writes the date without leading zeros, as in "2026-3-4", and drops the time of day, so two
// values on the same day compare equal.
String DayText(TDateTime d) {
  Word y, m, day;
  DecodeDate(d, y, m, day);
  return IntToStr(y) + u"-" + IntToStr(m) + u"-" + IntToStr(day);
}

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Made on a block that holds a pattern, as a reused heap block holds the last owner's bytes.
class TPatternCalendar : public TMonthCalendar {
  PM_CLASS(TPatternCalendar, TMonthCalendar)
 public:
  using TMonthCalendar::TMonthCalendar;
  // The byte that fills the next block. It is static because operator new runs before there is an
  // object to hold it.
  static inline int Pattern = 0;
  // The block is filled before the constructors run, so a field they leave unset keeps the
  // pattern: with 0x41 a 32-bit integer would read 0x41414141 and not a harmless 0.
  static void* operator new(size_t size) {
    void* block = ::operator new(size);
    std::memset(block, Pattern, size);
    return block;
  }
  // Pairs with the operator new above, which takes its block from the global one, so the block
  // goes back there.
  static void operator delete(void* block) { ::operator delete(block); }
};
PM_CLASS_IMPL(TPatternCalendar)

TEST_F(CalendarTest, ANewMonthCalendarStartsOnTodayWhateverItsBlockHeld) {
  // Zero alone would hide an unset field, since it often passes for a proper start value. The
  // second pattern brings such a field to light.
  for (int pattern : {0x00, 0x41}) {
    SCOPED_TRACE(pattern);
    TPatternCalendar::Pattern = pattern;
    TOwned<TPatternCalendar> cal = NewOwned<TPatternCalendar>();
    EXPECT_EQ(DayText(cal->Date()), DayText(Date()));
  }
}

TEST_F(CalendarTest, TitleButtonsTurnTheMonthAndADayIsChosenByAPress) {
  TLogForm* form = NewForm(u"F");
  auto* cal = Add<TMonthCalendar>(form, u"Cal", 8, 8);
  cal->SetAutoSize(true);
  form->Show();
  cal->SetDate(EncodeDate(2026, 3, 31));
  struct Case {
    const char* name;
    TPoint at;
    UINT hit;
    String date;  // after a press there
  };
  // The strip from the right edge of the previous button to the left edge of the next one, so its
  // centre lies on neither.
  const TRect title = Rect(cal->PrevButtonRect().Right, cal->PrevButtonRect().Top, cal->NextButtonRect().Left,
                           cal->NextButtonRect().Bottom);
  // DayCellRect takes row and column, both from 0. With 23 February in cell (0, 0), cell (2, 3)
  // lies 2 * 7 + 3 = 17 days later, on 12 March. The points are worked out once, while March is
  // shown, and used for each row.
  const Case cases[] = {
      {"previous month keeps the day where it can", Centre(cal->PrevButtonRect()), MCHT_TITLEBTNPREV, u"2026-2-28"},
      {"next month", Centre(cal->NextButtonRect()), MCHT_TITLEBTNNEXT, u"2026-3-28"},
      {"title between the buttons", Centre(title), MCHT_TITLE, u"2026-2-28"},
      // March 2026 begins on a Sunday: the first row starts on 23 February.
      {"a day of the month before", Centre(cal->DayCellRect(0, 0)), MCHT_CALENDARDATEPREV, u"2026-2-23"},
      {"a day of the shown month", Centre(cal->DayCellRect(2, 3)), MCHT_CALENDARDATE, u"2026-3-12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MCHITTESTINFO info;
    // MCM_HITTEST needs the size of the structure filled in before the message is sent.
    info.cbSize = sizeof info;
    info.pt = c.at;
    // This asks about the month the row before left behind. That works for the day cells because
    // February 2026 begins on a Sunday too: its cell (0, 0) belongs to January and its cell (2, 3)
    // to February.
    EXPECT_EQ(SendMessage(cal->Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), static_cast<LRESULT>(c.hit));
    cal->SetDate(EncodeDate(2026, 3, 31));
    // From 31 March a month back has to shorten the day to 28. The next button and the title start
    // from 28 February instead, which shows that the day is kept as 28 March and that a press on
    // the title changes nothing.
    if (c.hit == MCHT_TITLEBTNNEXT || c.hit == MCHT_TITLE) cal->SetDate(EncodeDate(2026, 2, 28));
    driver->MouseDown(cal, c.at);
    driver->MouseUp(cal, c.at);
    EXPECT_EQ(DayText(cal->Date()), c.date);
  }
}

// The picker must be set before the first change event. Change reads the date from the picker at
// that moment, so the log also proves that the new date is in place when OnChange runs.
struct TPickerLog {
  std::vector<String> log;
  TDateTimePicker* picker;
  void Change(TObject*) { log.push_back(u"Change " + DayText(picker->Date())); }
  void DropDown(TObject*) { log.push_back(u"DropDown"); }
  void CloseUp(TObject*) { log.push_back(u"CloseUp"); }
};

class DatePickerTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    form = NewForm(u"F");
    picker = Add<TDateTimePicker>(form, u"Picker", 8, 8);
    Add<TTestEdit>(form, u"Other", 8, 60);
    form->Show();
    picker->SetFocus();
    picker->SetDate(EncodeDate(2026, 3, 4));
    events.picker = picker;
    // The handlers are hooked up after the date is set, so nothing from the set-up gets into the
    // log.
    picker->OnChange = {&events, &TPickerLog::Change};
    picker->OnDropDown = {&events, &TPickerLog::DropDown};
    picker->OnCloseUp = {&events, &TPickerLog::CloseUp};
  }
  void PressButton() {
    const TPoint at = Centre(picker->ButtonRect());
    driver->MouseDown(picker, at);
    driver->MouseUp(picker, at);
  }
  TLogForm* form = nullptr;
  TDateTimePicker* picker = nullptr;
  TPickerLog events;
};

TEST_F(DatePickerTest, TheDropDownTakesKeysAndChoosesOrCancels) {
  struct Case {
    const char* name;
    std::vector<Word> keys;  // after dropping down with the button
    String date;
    std::vector<String> log;
  };
  // Down moves a week, from the 4th to the 11th, and Page Up a month. Change is logged only when
  // the date really differs, and it comes before CloseUp.
  const Case cases[] = {
      {"a week on and Enter", {VK_DOWN, VK_RETURN}, u"2026-3-11", {u"DropDown", u"Change 2026-3-11", u"CloseUp"}},
      {"a month back and Esc", {VK_PRIOR, VK_ESCAPE}, u"2026-3-4", {u"DropDown", u"CloseUp"}},
      {"Enter on the same day", {VK_RETURN}, u"2026-3-4", {u"DropDown", u"CloseUp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier row may have chosen another day. The log is cleared after this call, so that a
    // change event from the reset would not count.
    picker->SetDate(EncodeDate(2026, 3, 4));
    events.log.clear();
    PressButton();
    ASSERT_TRUE(picker->DroppedDown());
    EXPECT_EQ(DayText(picker->Calendar()->Date()), u"2026-3-4");
    // The keys go to the focused control, which stays the picker while the calendar is open, as
    // the last check of the loop confirms.
    for (Word k : c.keys) driver->PressKey(k);
    EXPECT_FALSE(picker->DroppedDown());
    EXPECT_EQ(DayText(picker->Date()), c.date);
    EXPECT_EQ(events.log, c.log);
    EXPECT_EQ(driver->FocusedControl(), picker);
  }
}

TEST_F(DatePickerTest, MouseOnTheCalendarAndOutsideIt) {
  driver->PressKey(VK_DOWN, ssAlt);
  ASSERT_TRUE(picker->DroppedDown());
  TMonthCalendar* cal = picker->Calendar();
  driver->MouseDown(cal, Centre(cal->NextButtonRect()));
  driver->MouseUp(cal, Centre(cal->NextButtonRect()));
  EXPECT_TRUE(picker->DroppedDown());  // a month button keeps it open
  // Only the calendar has moved on to April; the picker takes a date when a day is pressed, so the
  // log below has a single Change.
  EXPECT_EQ(DayText(cal->Date()), u"2026-4-4");
  driver->MouseDown(cal, Centre(cal->DayCellRect(1, 0)));  // April 2026: the second row starts on the 6th
  driver->MouseUp(cal, Centre(cal->DayCellRect(1, 0)));
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(DayText(picker->Date()), u"2026-4-6");
  PressButton();
  driver->Click(driver->Need(u"F.Other"));  // a press outside cancels
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(events.log, (std::vector<String>{u"DropDown", u"Change 2026-4-6", u"CloseUp", u"DropDown", u"CloseUp"}));
}

TEST_F(DatePickerTest, ArrowsStepADayAndReadOnlyLocksTheDate) {
  driver->PressKey(VK_UP);
  driver->PressKey(VK_UP);
  driver->PressKey(VK_DOWN);
  // Up adds a day and Down takes one off: 4, 5, 6 and back to 5.
  EXPECT_EQ(DayText(picker->Date()), u"2026-3-5");
  EXPECT_EQ(picker->DateText(), DateToStr(EncodeDate(2026, 3, 5), FormatSettings()));
  picker->SetReadOnly(true);
  // While read-only, the arrow, F4 and the button are all tried, and none may change the date or
  // open the calendar.
  driver->PressKey(VK_UP);
  driver->PressKey(VK_F4);
  PressButton();
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(DayText(picker->Date()), u"2026-3-5");
  picker->SetReadOnly(false);
  driver->PressKey(VK_F4);
  EXPECT_TRUE(picker->DroppedDown());
  picker->SetReadOnly(true);  // closes without taking the calendar's date
  EXPECT_FALSE(picker->DroppedDown());
  // Looks the property up by name as well, so that the published ReadOnly is known to report what
  // the setter stored.
  const TPropInfo* readOnly = GetPropInfo(picker->ClassType(), u"ReadOnly");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_EQ(GetOrdProp(picker, readOnly), 1);
}

TEST_F(DatePickerTest, FreeingThePickerWhileDroppedClosesThePopup) {
  PressButton();
  ASSERT_TRUE(picker->DroppedDown());
  // The handle is kept because the picker can no longer be asked once it is freed, and IsWindow
  // needs it then.
  const HWND popup = OpenPopupWindow();
  FreeObj(picker);
  EXPECT_EQ(OpenPopupWindow(), 0);
  EXPECT_FALSE(IsWindow(popup));
}
}  // namespace
