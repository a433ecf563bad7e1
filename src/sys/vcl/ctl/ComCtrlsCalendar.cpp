/*
 * Two date controls work on whole days. The calendar lays out six weeks around its chosen date,
 * and hit testing, keys and painting all derive the shown month from that date, so changing the
 * date is also how the month turns. The picker shows its own date as text and creates a popup with
 * a calendar on the first drop-down. Opening copies the picker's date into the calendar, and
 * closing with accept copies it back; until then the two may differ. The focus stays on the picker
 * meanwhile, so the popup refuses focus and activation.
 */
#include "sys/vcl/ctl/ComCtrlsCalendar.h"

#include <cmath>

#include "sys/system/FormatSettings.h"
#include "sys/system/MessageMap.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/gfx/Gdi.h"

PM_CLASS_IMPL(TMonthCalendar)
PM_CLASS_IMPL(TDateTimePicker)

namespace {
TDateTime DayOf(TDateTime value) { return TDateTime(std::floor(value.Value)); }

SYSTEMTIME ToSystemTime(TDateTime date) {
  SYSTEMTIME st;
  DecodeDate(date, st.wYear, st.wMonth, st.wDay);
  // DayOfWeek counts Sunday as 1, while this record counts it as 0.
  st.wDayOfWeek = static_cast<Word>(DayOfWeek(date) - 1);
  return st;
}
}  // namespace

TMonthCalendar::TMonthCalendar(TComponent* owner) : TCustomControl(owner), fDate(DayOf(::Date())) {
  fTabStop = true;
  // Seven rows are the day names and six weeks: 7 * 24 + 8 = 176 wide and 20 + 7 * 16 + 8 = 140
  // high, the same as CanAutoSize gives without week numbers.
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

// Monday is day 1 of the week, so a month starting on Thursday goes back 3 days and one starting
// on Monday goes back none. At most 6 leading days and 31 own days fit the 42 cells.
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

TRect TMonthCalendar::PrevButtonRect() const {
  return Rect(kMargin, kMargin, kMargin + kTitleHeight, kMargin + kTitleHeight);
}

TRect TMonthCalendar::NextButtonRect() const {
  const Integer right = GridLeft() + 7 * kCellWidth;
  return Rect(right - kTitleHeight, kMargin, right, kMargin + kTitleHeight);
}

Integer TMonthCalendar::WeekNumber(TDateTime date) {
  // The week's Thursday decides the year the week belongs to.
  const TDateTime thursday(DayOf(date).Value - (DayOfTheWeek(date) - 1) + 3);
  Word y, m, d;
  DecodeDate(thursday, y, m, d);
  // When 1 January is a Friday, its week's Thursday is 31 December, day 364 counted from zero in a
  // common year, and 364 / 7 + 1 gives week 53.
  const double dayOfYear = thursday.Value - EncodeDate(y, 1, 1).Value;
  return static_cast<Integer>(dayOfYear) / 7 + 1;
}

void TMonthCalendar::HitTest(MCHITTESTINFO& info) const {
  info.uHit = MCHT_NOWHERE;
  const TPoint p = info.pt;
  const Integer right = GridLeft() + 7 * kCellWidth;
  // The right and bottom edges are exclusive, so points in the margins stay MCHT_NOWHERE and the
  // divisions below cannot give a row above 5 or a column above 6.
  if (p.X < kMargin || p.X >= right || p.Y < kMargin || p.Y >= GridTop() + 6 * kCellHeight) return;
  if (p.Y < kMargin + kTitleHeight) {
    info.uHit = PrevButtonRect().Contains(p)   ? MCHT_TITLEBTNPREV
                : NextButtonRect().Contains(p) ? MCHT_TITLEBTNNEXT
                                               : MCHT_TITLE;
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
  // Without week numbers the point (60, 75) is column (60 - 4) / 24 = 2 and row (75 - 40) / 16 =
  // 2, which is 16 days after the first one shown.
  const TDateTime day(FirstShownDay().Value + row * 7 + col);
  Word y, m, d, shownY, shownM;
  DecodeDate(day, y, m, d);
  DecodeDate(fDate, shownY, shownM, d);
  // Counted in months across years: January seen from December is 12 + (1 - 12) = 1, thus a day of
  // the next month.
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
    // IncMonth keeps the day within the new month: from 31 January it goes to the last day of
    // February.
    case VK_PRIOR: SetDate(IncMonth(fDate, -1)); break;
    case VK_NEXT: SetDate(IncMonth(fDate, 1)); break;
    default: return;
  }
  key = 0;
}

void TMonthCalendar::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  MCHITTESTINFO info;
  info.pt = TPoint{x, y};
  HitTest(info);
  switch (info.uHit) {
    case MCHT_TITLEBTNPREV: SetDate(IncMonth(fDate, -1)); break;
    case MCHT_TITLEBTNNEXT: SetDate(IncMonth(fDate, 1)); break;
    case MCHT_CALENDARDATE:
    case MCHT_CALENDARDATEPREV:
    // A grey day of a neighbour month turns the calendar to that month, since the date decides
    // what is shown.
    case MCHT_CALENDARDATENEXT: SetDate(EncodeDate(info.st.wYear, info.st.wMonth, info.st.wDay)); break;
    default: break;
  }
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
  c->Brush()->SetColor(clWindowText);
  c->Pen()->SetColor(clWindowText);
  for (const bool next : {false, true}) {
    const TRect b = next ? NextButtonRect() : PrevButtonRect();
    const Integer cx = SatMid(b.Left, b.Right), cy = SatMid(b.Top, b.Bottom), d = next ? 3 : -3;
    c->Polygon({{cx - d, cy - 4}, {cx + d, cy}, {cx - d, cy + 4}});
  }
  c->Brush()->SetColor(clWindow);
  // ShortDayNames starts with Sunday, so column 0 takes entry 1 and column 6 wraps to entry 0.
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
      // A clear brush lets the digits stand on the cell's own colour; FillRect of a chosen cell
      // needs it solid again.
      c->Brush()->SetStyle(bsClear);
      c->TextOut(cell.Left + 2, cell.Top, IntToStr(dd));
      c->Brush()->SetStyle(bsSolid);
    }
  }
}

// --- The date picker ---

// The drop-down: a popup window holding the calendar; a click on a day closes it.
class TDateTimePickerPopup : public TCustomControl {
  PM_CLASS(TDateTimePickerPopup, TCustomControl)
 public:
  explicit TDateTimePickerPopup(TDateTimePicker* picker) : TCustomControl(picker), fPicker(picker) {
    // Hidden before it gets its parent, so it does not show inside the picker until DropDown opens
    // it.
    SetVisible(false);
    SetParent(picker);
    Calendar = New<TMonthCalendar>(this);
    Calendar->SetParent(this);
    Calendar->SetAutoSize(true);
    Calendar->OnMouseUp = {this, &TDateTimePickerPopup::CalendarMouseUp};
    SetBounds(0, 0, Calendar->Width() + 2, Calendar->Height() + 2);
  }
  TMonthCalendar* Calendar;

  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_SETFOCUS) return;  // the picker keeps the focus
    if (msg.Msg == WM_MOUSEACTIVATE) {
      // The window stays inactive but the click still arrives, so a day can be pressed.
      msg.Result = MA_NOACTIVATE;
      return;
    }
    // The routed keys are the calendar's, never the form's dialog navigation.
    if (msg.Msg == WM_GETDLGCODE) {
      msg.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS;
      return;
    }
    inherited::WndProc(msg);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    inherited::CreateParams(params);
    // Assigned rather than added to, so the child style goes and the popup can reach outside the
    // picker.
    params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER;
  }
  // The keys the popup layer routes here while it shows.
  void KeyDown(Word& key, TShiftState shift) override {
    if (key == VK_RETURN || key == VK_ESCAPE) {
      const bool accept = key == VK_RETURN;
      key = 0;
      fPicker->CloseUp(accept);
      return;
    }
    // Moves only the calendar's date; the picker takes it over in CloseUp(true). The key counts as
    // used even where the calendar ignores it.
    Calendar->Perform(WM_KEYDOWN, key, 0);
    key = 0;
  }

 private:
  void CalendarMouseUp(TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
    if (button != mbLeft) return;
    MCHITTESTINFO info;
    info.pt = TPoint{x, y};
    Calendar->HitTest(info);
    // Days of neighbour months carry extra bits, so the test masks them: 0x1020001 passes, while a
    // title button, 0x1010003, leaves the popup open. The press before has already set the date.
    if ((info.uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE) fPicker->CloseUp(true);
  }
  TDateTimePicker* fPicker;
};

PM_CLASS_IMPL(TDateTimePickerPopup)

TDateTimePicker::TDateTimePicker(TComponent* owner) : TCustomControl(owner), fDate(DayOf(::Date())) {
  fTabStop = true;
  fColor = clWindow;
  fControlStyle |= csCaptureMouse | csClickEvents;
  SetBounds(0, 0, 186, 21);
}

void TDateTimePicker::BeforeDestruction() {
  // Closed directly and not through CloseUp, so no OnCloseUp or date change comes from a dying
  // picker.
  if (DroppedDown()) ClosePopup(fPopup->Handle());
  inherited::BeforeDestruction();
}

void TDateTimePicker::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDateTimePicker::SetDate(TDateTime value) {
  value = DayOf(value);
  if (value.Value == fDate.Value) return;
  fDate = value;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TDateTimePicker::SetReadOnly(bool value) {
  if (fReadOnly == value) return;
  fReadOnly = value;
  if (fReadOnly) CloseUp(false);
}

bool TDateTimePicker::DroppedDown() const {
  // The popup layer is asked instead of keeping a flag, so a popup closed elsewhere is not taken
  // for open.
  return fPopup && fPopup->HandleAllocated() && OpenPopupWindow() == fPopup->Handle();
}

TMonthCalendar* TDateTimePicker::Calendar() const { return fPopup ? fPopup->Calendar : nullptr; }

String TDateTimePicker::DateText() const { return DateToStr(fDate, FormatSettings()); }

TRect TDateTimePicker::ButtonRect() {
  const TRect client = GetClientRect();
  return Rect(client.Right - GetSystemMetrics(SM_CXVSCROLL), client.Top, client.Right, client.Bottom);
}

void TDateTimePicker::DropDown() {
  if (fReadOnly || !Enabled() || DroppedDown()) return;
  if (!fPopup) fPopup = New<TDateTimePickerPopup>(this);
  // Replaces a date left from an earlier cancelled drop-down; OnDropDown then finds the calendar
  // ready and the popup not yet open.
  fPopup->Calendar->SetDate(fDate);
  if (OnDropDown) OnDropDown(this);
  // Client coordinates start 2 pixels inside the sunken edge, so Height() - 2 is the window's
  // bottom edge: 19 for a height of 21.
  const TPoint origin = ClientToScreen(TPoint{0, Height() - 2});
  OpenPopup(fPopup->Handle(), Bounds(origin.X, origin.Y, fPopup->Width(), fPopup->Height()), Handle(), true);
  fPopup->SetVisible(true);
}

void TDateTimePicker::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  // The popup goes first, so handlers run by SetDate and OnCloseUp see the picker closed. OnChange
  // comes before OnCloseUp, which also follows a cancel.
  ClosePopup(fPopup->Handle());
  fPopup->SetVisible(false);
  if (accept && !fReadOnly) SetDate(fPopup->Calendar->Date());
  if (OnCloseUp) OnCloseUp(this);
}

void TDateTimePicker::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  if (key == VK_F4 || (key == VK_DOWN && (shift & ssAlt))) {
    DroppedDown() ? CloseUp(true) : DropDown();
    key = 0;
    return;
  }
  if (fReadOnly) return;
  switch (key) {
    // Up is a day later here, while in the calendar it is a week earlier.
    case VK_UP: SetDate(TDateTime(fDate.Value + 1)); break;
    case VK_DOWN: SetDate(TDateTime(fDate.Value - 1)); break;
    default: return;
  }
  key = 0;
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && CanFocus()) SetFocus();
  inherited::MouseDown(button, shift, x, y);
  if (button == mbLeft && ButtonRect().Contains(TPoint{x, y})) DroppedDown() ? CloseUp(false) : DropDown();
}

void TDateTimePicker::WMCancelMode(TMessage& msg) {
  CloseUp(false);
  VCL_INHERITED(msg);
}

// The walk up the parents also ends at a press on the picker itself. Closing here would let
// MouseDown on the button find the popup gone and open it again.
void TDateTimePicker::CMCancelMode(TMessage& msg) {
  // A press on the drop-down's own calendar is no reason to close it.
  for (auto* c = reinterpret_cast<TControl*>(msg.LParam); c; c = c->Parent())
    if (c == this) return;
  CloseUp(false);
}

// Without this a form's dialog navigation would take the arrows; Enter, Esc and Tab stay with the
// form.
void TDateTimePicker::WMGetDlgCode(TMessage& msg) { msg.Result = DLGC_WANTARROWS; }

void TDateTimePicker::Paint() {
  TCanvas* c = Canvas();
  const TRect client = GetClientRect();
  c->Brush()->SetColor(Enabled() ? fColor : clBtnFace);
  c->FillRect(client);
  c->Font()->Assign(Font());
  c->Font()->SetColor(Enabled() ? clWindowText : clGrayText);
  c->TextOut(client.Left + 2, client.Top + 2, DateText());
  TRect button = ButtonRect();
  DrawFrameControl(c->Handle(), button, DFC_SCROLL,
                   DFCS_SCROLLCOMBOBOX | (DroppedDown() ? DFCS_PUSHED : 0) | (Enabled() ? 0 : DFCS_INACTIVE));
}

void TDateTimePicker::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_CANCELMODE, TDateTimePicker::WMCancelMode),
                                          PM_MESSAGE(CM_CANCELMODE, TDateTimePicker::CMCancelMode),
                                          PM_MESSAGE(WM_GETDLGCODE, TDateTimePicker::WMGetDlgCode)});
}

void InitializeComCtrlsCalendar() {
  TDateTimePicker::RegisterMessages();
  using P = TDateTimePicker;
  RegisterPublishedProperties(P::StaticClass(), {PublishedProperty<P>(u"ReadOnly", &P::ReadOnly, &P::SetReadOnly)});
  RegisterComponentClass<TMonthCalendar>();
  RegisterComponentClass<TDateTimePicker>();
}

void FinalizeComCtrlsCalendar() {
  for (TClass c : {TMonthCalendar::StaticClass(), TDateTimePicker::StaticClass()}) {
    UnregisterMessageHandlers(c);
    UnregisterPublishedProperties(c);
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
