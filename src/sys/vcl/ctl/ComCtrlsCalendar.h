// The month calendar, as far as the drop-down calendars use it: one month of days in six week
// rows (Monday first, ISO week numbers on demand), the chosen date, a fixed automatic size,
// MCM_HITTEST for the day cells, the arrows (a day, a week) and the page keys (a month).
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
               MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV;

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
  void Paint() override;

 private:
  static constexpr Integer kMargin = 4, kCellWidth = 24, kCellHeight = 16, kTitleHeight = 20;
  Integer GridLeft() const { return kMargin + (fWeekNumbers ? kCellWidth : 0); }
  Integer GridTop() const { return kMargin + kTitleHeight + kCellHeight; }
  TDateTime fDate;
  bool fWeekNumbers = false;
};
