// The month calendar, as far as the drop-down calendars use it: one month of days in six week
// rows (Monday first, ISO week numbers on demand), the chosen date, a fixed automatic size,
// MCM_HITTEST for the day cells and the title's previous and next month buttons, a press on a
// day or a button, the arrows (a day, a week) and the page keys (a month). The date picker
// drops one down under a date shown as text.
#pragma once

#include "sys/system/DateUtils.h"
#include "sys/vcl/ctl/Controls.h"

struct SYSTEMTIME {
  Word wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

struct MCHITTESTINFO {
  UINT cbSize = 0;
  TPoint pt;
  UINT uHit = 0;
  SYSTEMTIME st;
  TRect rc;
  Integer iOffset = 0, iRow = 0, iCol = 0;
};

constexpr UINT MCM_FIRST = 0x1000, MCM_HITTEST = MCM_FIRST + 14;
constexpr UINT MCHT_NOWHERE = 0, MCHT_TITLE = 0x10000, MCHT_CALENDAR = 0x20000, MCHT_TODAYLINK = 0x30000,
               MCHT_NEXT = 0x1000000, MCHT_PREV = 0x2000000, MCHT_CALENDARDATE = MCHT_CALENDAR | 1,
               MCHT_CALENDARDAY = MCHT_CALENDAR | 2, MCHT_CALENDARWEEKNUM = MCHT_CALENDAR | 3,
               MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT,
               MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV,
               MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 3, MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 3;

class TMonthCalendar : public TCustomControl {
  PM_CLASS(TMonthCalendar, TCustomControl)
 public:
  explicit TMonthCalendar(TComponent* owner = nullptr);

  // The chosen day (the time of day is dropped).
  TDateTime Date() const { return fDate; }
  void SetDate(TDateTime value);
  bool WeekNumbers() const { return fWeekNumbers; }
  void SetWeekNumbers(bool value);
  // The first day shown (the Monday on or before the month's first day).
  TDateTime FirstShownDay() const;
  // The cell of a shown day in client coordinates (row 0..5, column 0..6).
  TRect DayCellRect(Integer row, Integer col) const;
  // The title's month buttons in client coordinates.
  TRect PrevButtonRect() const;
  TRect NextButtonRect() const;
  // ISO 8601 week number.
  static Integer WeekNumber(TDateTime date);
  // Fills the record's hit code and date for its point (client coordinates).
  void HitTest(MCHITTESTINFO& info) const;
  TNotifyEvent OnChange;

  void WndProc(TMessage& msg) override;

 protected:
  // The calendar always has the size of its layout.
  bool CanAutoSize(Integer& width, Integer& height) override;
  void KeyDown(Word& key, TShiftState shift) override;
  // A day chooses it, a title button turns the month.
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Paint() override;

 private:
  static constexpr Integer kMargin = 4, kCellWidth = 24, kCellHeight = 16, kTitleHeight = 20;
  Integer GridLeft() const { return kMargin + (fWeekNumbers ? kCellWidth : 0); }
  Integer GridTop() const { return kMargin + kTitleHeight + kCellHeight; }
  TDateTime fDate;
  bool fWeekNumbers = false;
};

class TDateTimePickerPopup;

// A date shown as text with a button that drops a month calendar down (no time mode). The
// drop-down takes the arrows, page keys, Enter (choose) and Esc (cancel) while the focus stays
// on the picker; a click on a day chooses it. Alt+Down and F4 drop it; the arrows alone step a
// day. ReadOnly keeps the date from the keyboard and the calendar.
class TDateTimePicker : public TCustomControl {
  PM_CLASS(TDateTimePicker, TCustomControl)
 public:
  explicit TDateTimePicker(TComponent* owner = nullptr);
  void BeforeDestruction() override;
  static void RegisterMessages();
  TDateTime Date() const { return fDate; }
  // The time of day is dropped; OnChange follows a change.
  void SetDate(TDateTime value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value);
  bool DroppedDown() const;
  void DropDown();
  // Closes the drop-down; accept takes the calendar's date.
  void CloseUp(bool accept);
  // The drop-down's calendar (it lives with the picker).
  TMonthCalendar* Calendar() const;
  // The text shown (the short date format).
  String DateText() const;
  TRect ButtonRect();
  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Paint() override;
  void WMCancelMode(TMessage& msg);
  void CMCancelMode(TMessage& msg);
  void WMGetDlgCode(TMessage& msg);

 private:
  TDateTimePickerPopup* fPopup = nullptr;
  TDateTime fDate;
  bool fReadOnly = false;
};

void InitializeComCtrlsCalendar();
void FinalizeComCtrlsCalendar();
