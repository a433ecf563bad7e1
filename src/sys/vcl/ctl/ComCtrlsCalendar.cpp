#include "sys/vcl/ctl/ComCtrlsCalendar.h"

#include <cmath>

#include "sys/system/FormatSettings.h"
#include "sys/vcl/ctl/Input.h"

PM_CLASS_IMPL(TMonthCalendar)

namespace {
TDateTime DayOf(TDateTime value) { return TDateTime(std::floor(value.Value)); }

SYSTEMTIME ToSystemTime(TDateTime date) {
  SYSTEMTIME st;
  DecodeDate(date, st.wYear, st.wMonth, st.wDay);
  st.wDayOfWeek = static_cast<Word>(DayOfWeek(date) - 1);
  return st;
}
}  // namespace

TMonthCalendar::TMonthCalendar(TComponent* owner) : TCustomControl(owner), fDate(DayOf(Date())) {
  fTabStop = true;
  SetBounds(0, 0, 7 * kCellWidth + 2 * kMargin, kTitleHeight + 7 * kCellHeight + 2 * kMargin);
}

void TMonthCalendar::SetDate(TDateTime value) {
  value = DayOf(value);
  if (value.Value == fDate.Value) return;
  fDate = value;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TMonthCalendar::SetWeekNumbers(bool value) {
  if (fWeekNumbers == value) return;
  fWeekNumbers = value;
  if (AutoSize()) AdjustSize();
  Invalidate();
}

bool TMonthCalendar::CanAutoSize(Integer& width, Integer& height) {
  width = GridLeft() + 7 * kCellWidth + kMargin;
  height = GridTop() + 6 * kCellHeight + kMargin;
  return true;
}

TDateTime TMonthCalendar::FirstShownDay() const {
  Word y, m, d;
  DecodeDate(fDate, y, m, d);
  const TDateTime first = EncodeDate(y, m, 1);
  return TDateTime(first.Value - (DayOfTheWeek(first) - 1));
}

TRect TMonthCalendar::DayCellRect(Integer row, Integer col) const {
  const Integer left = GridLeft() + col * kCellWidth, top = GridTop() + row * kCellHeight;
  return Rect(left, top, left + kCellWidth, top + kCellHeight);
}

Integer TMonthCalendar::WeekNumber(TDateTime date) {
  // The week's Thursday decides the year the week belongs to.
  const TDateTime thursday(DayOf(date).Value - (DayOfTheWeek(date) - 1) + 3);
  Word y, m, d;
  DecodeDate(thursday, y, m, d);
  const double dayOfYear = thursday.Value - EncodeDate(y, 1, 1).Value;
  return static_cast<Integer>(dayOfYear) / 7 + 1;
}

void TMonthCalendar::HitTest(MCHITTESTINFO& info) const {
  info.uHit = MCHT_NOWHERE;
  const TPoint p = info.pt;
  const Integer right = GridLeft() + 7 * kCellWidth;
  if (p.X < kMargin || p.X >= right || p.Y < kMargin || p.Y >= GridTop() + 6 * kCellHeight) return;
  if (p.Y < kMargin + kTitleHeight) {
    info.uHit = MCHT_TITLE;
    return;
  }
  if (p.Y < GridTop()) {
    info.uHit = MCHT_CALENDARDAY;
    return;
  }
  const Integer row = (p.Y - GridTop()) / kCellHeight;
  if (p.X < GridLeft()) {
    info.uHit = MCHT_CALENDARWEEKNUM;
    info.st = ToSystemTime(TDateTime(FirstShownDay().Value + row * 7));
    return;
  }
  const Integer col = (p.X - GridLeft()) / kCellWidth;
  const TDateTime day(FirstShownDay().Value + row * 7 + col);
  Word y, m, d, shownY, shownM;
  DecodeDate(day, y, m, d);
  DecodeDate(fDate, shownY, shownM, d);
  const Integer diff = (y - shownY) * 12 + (m - shownM);
  info.uHit = diff < 0 ? MCHT_CALENDARDATEPREV : diff > 0 ? MCHT_CALENDARDATENEXT : MCHT_CALENDARDATE;
  info.st = ToSystemTime(day);
  info.rc = DayCellRect(row, col);
  info.iRow = row;
  info.iCol = col;
}

void TMonthCalendar::WndProc(TMessage& msg) {
  if (msg.Msg == MCM_HITTEST) {
    auto* info = reinterpret_cast<MCHITTESTINFO*>(msg.LParam);
    // A record of another size than the one we fill is refused.
    if (!info || info->cbSize != sizeof(MCHITTESTINFO)) {
      msg.Result = -1;
      return;
    }
    HitTest(*info);
    msg.Result = static_cast<LRESULT>(info->uHit);
    return;
  }
  inherited::WndProc(msg);
}

void TMonthCalendar::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  switch (key) {
    case VK_LEFT: SetDate(TDateTime(fDate.Value - 1)); break;
    case VK_RIGHT: SetDate(TDateTime(fDate.Value + 1)); break;
    case VK_UP: SetDate(TDateTime(fDate.Value - 7)); break;
    case VK_DOWN: SetDate(TDateTime(fDate.Value + 7)); break;
    case VK_PRIOR: SetDate(IncMonth(fDate, -1)); break;
    case VK_NEXT: SetDate(IncMonth(fDate, 1)); break;
    default: return;
  }
  key = 0;
}

void TMonthCalendar::Paint() {
  TCanvas* c = Canvas();
  const TRect client = GetClientRect();
  c->Brush()->SetColor(clWindow);
  c->FillRect(client);
  c->Font()->Assign(Font());
  Word y, m, d;
  DecodeDate(fDate, y, m, d);
  const TFormatSettings& fs = FormatSettings();
  const String title = fs.LongMonthNames[m - 1] + u" " + IntToStr(y);
  c->TextOut((client.Width() - c->TextWidth(title)) / 2, kMargin + 2, title);
  for (Integer col = 0; col < 7; ++col) c->TextOut(GridLeft() + col * kCellWidth + 2, kMargin + kTitleHeight, fs.ShortDayNames[(col + 1) % 7]);
  const TDateTime first = FirstShownDay();
  for (Integer row = 0; row < 6; ++row) {
    if (fWeekNumbers)
      c->TextOut(kMargin + 2, GridTop() + row * kCellHeight,
                 IntToStr(WeekNumber(TDateTime(first.Value + row * 7))));
    for (Integer col = 0; col < 7; ++col) {
      const TDateTime day(first.Value + row * 7 + col);
      Word dy, dm, dd;
      DecodeDate(day, dy, dm, dd);
      const TRect cell = DayCellRect(row, col);
      const bool chosen = day.Value == fDate.Value;
      if (chosen) {
        c->Brush()->SetColor(clHighlight);
        c->FillRect(cell);
      }
      c->Font()->SetColor(chosen ? clHighlightText : dm == m ? clWindowText : clGrayText);
      c->Brush()->SetStyle(bsClear);
      c->TextOut(cell.Left + 2, cell.Top, IntToStr(dd));
      c->Brush()->SetStyle(bsSolid);
    }
  }
}
