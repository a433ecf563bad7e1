/*
 * Drops a month calendar down in a popup and hands the chosen day over as a boxed date. A plain
 * left click on a day runs from the calendar's MouseUp through OnSelectDay and SelectDay to
 * DoCloseUp(true). Key-downs reach KeyDown, which moves the date itself or passes the key on to
 * the calendar. The date goes in through SetValue and out through GetValue, and the static date
 * functions at the end supply the steps.
 */
#include "editors/uNCLPopupCalendar.h"

#include "sys/vcl/ctl/Input.h"

PM_CLASS_IMPL(TNCLMonthCalendar)
PM_CLASS_IMPL(TNCLPopupCalendar)

// --- The month calendar ---

TNCLMonthCalendar::TNCLMonthCalendar(TComponent* owner) : TMonthCalendar(owner) { SetStyleElements(0); }

void TNCLMonthCalendar::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button != mbLeft || (shift & (ssShift | ssCtrl | ssAlt))) return;
  MCHITTESTINFO info;
  // Has to be filled in before the message goes out, as the control reads it to tell which layout
  // of the record it got.
  info.cbSize = sizeof(MCHITTESTINFO);
  info.pt = TPoint{x, y};
  SendMessage(Handle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  // The title, the arrows and the week numbers give other codes, so clicks there browse without
  // closing the popup.
  if (info.uHit == MCHT_CALENDARDATE || info.uHit == MCHT_CALENDARDATENEXT || info.uHit == MCHT_CALENDARDATEPREV)
    if (OnSelectDay) OnSelectDay(this);
}

static_assert(sizeof(MCHITTESTINFO) == 60, "the hit-test record's size field says 60");

// --- The calendar popup ---

TNCLPopupCalendar::TNCLPopupCalendar(TComponent* AOwner) : TNCLPopupWindow(AOwner) {
  fCalendar = New<TNCLMonthCalendar>(this);
  fCalendar->SetWeekNumbers(true);
  fCalendar->SetParent(this);
  fCalendar->SetVisible(true);
  fCalendar->SetAutoSize(true);
  fCalendar->OnSelectDay = {this, &TNCLPopupCalendar::SelectDay};
  AdjustPanelSize();
}

TNCLPopupCalendar* CreatePopupCalendar(TComponent* AOwner) { return New<TNCLPopupCalendar>(AOwner); }

void TNCLPopupCalendar::AdjustPanelSize() {
  // The 2 pays for WS_BORDER, one pixel on each side: a 230 by 170 calendar gets a 232 by 172
  // window.
  SetBounds(Left(), Top(), fCalendar->Width() + 2, fCalendar->Height() + 2);
}

IPtr<IInterface> TNCLPopupCalendar::GetValue() {
  const TDateTime value = (ComponentState() & csDesigning) ? TDateTime(0) : fCalendar->Date();
  IPtr<IPmPopupValue<TDateTime>> boxed(New<TPmPopupValue<TDateTime>>(value));
  return IPtr<IInterface>(boxed.get());
}

void TNCLPopupCalendar::SetValue(IInterface* AValue) {
  if (ComponentState() & csDesigning) return;
  IPtr<IPmPopupValue<TDateTime>> value = AsIntf<IPmPopupValue<TDateTime>>(AValue);
  fCalendar->SetDate(value->GetValue());
}

void TNCLPopupCalendar::Show(TPoint Origin) {
  inherited::Show(Origin);
  AdjustPanelSize();
}

void TNCLPopupCalendar::KeyDown(Word& key, TShiftState shift) {
  inherited::KeyDown(key, shift);
  // A key zeroed by the inherited handler is used up and goes no further.
  if (!fCalendar || key == 0) return;
  const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
  const TDateTime now = Now();
  // An empty date (0) steps from now, so plus gives tomorrow and not a day in 1899.
  const TDateTime date = CFxMonthCalendar::NvlDate(fCalendar->Date(), now);
  bool consumed = true;
  if (key == 'T' || key == VK_F5) {
    fCalendar->SetDate(now);
  } else if (key == VK_ADD && mods == 0) {
    fCalendar->SetDate(TDateTime(date.Value + 1));
  } else if (key == VK_ADD && mods == ssShift) {
    fCalendar->SetDate(CFxMonthCalendar::IncMonth(date));
  } else if (key == VK_ADD && mods == (ssShift | ssCtrl)) {
    fCalendar->SetDate(CFxMonthCalendar::IncYear(date));
  } else if (key == VK_SUBTRACT && mods == 0) {
    fCalendar->SetDate(TDateTime(date.Value - 1));
  } else if (key == VK_SUBTRACT && mods == ssShift) {
    fCalendar->SetDate(CFxMonthCalendar::DecMonth(date));
  } else if (key == VK_SUBTRACT && mods == (ssShift | ssCtrl)) {
    fCalendar->SetDate(CFxMonthCalendar::DecYear(date));
  } else {
    consumed = false;
  }
  if (consumed) {
    key = 0;
    return;
  }
  // The popup never holds the focus, so the calendar gets the remaining keys by message.
  SendMessage(fCalendar->Handle(), WM_KEYDOWN, key, ((shift & ssShift) ? 4 : 0) + ((shift & ssCtrl) ? 8 : 0));
}

// --- Date arithmetic ---

TDateTime CFxMonthCalendar::IncMonth(TDateTime ADate) { return ::IncMonth(ADate, 1); }
TDateTime CFxMonthCalendar::DecMonth(TDateTime ADate) { return ::IncMonth(ADate, -1); }
// Twelve months, not 365 days, and the day is cut to the month's length: 29 February 2024 gives 28
// February 2025.
TDateTime CFxMonthCalendar::IncYear(TDateTime ADate) { return ::IncMonth(ADate, 12); }
TDateTime CFxMonthCalendar::DecYear(TDateTime ADate) { return ::IncMonth(ADate, -12); }

namespace {
constexpr double kHour = 1.0 / 24, kMin = 1.0 / 1440, kSec = 1.0 / 86400;
// Wraps below midnight: 00:30 is 0.0208, less 1/24 is -0.0208, plus 1 is 0.9792, which is 23:30.
TDateTime Dec(TDateTime t, double step) { return t.Value - step < 0 ? TDateTime(t.Value + 1 - step) : TDateTime(t.Value - step); }
}  // namespace

TDateTime CFxMonthCalendar::IncHour(TDateTime ATime) { return ATime.Value + kHour; }
TDateTime CFxMonthCalendar::IncMin(TDateTime ATime) { return ATime.Value + kMin; }
TDateTime CFxMonthCalendar::IncSec(TDateTime ATime) { return ATime.Value + kSec; }
TDateTime CFxMonthCalendar::DecHour(TDateTime ATime) { return Dec(ATime, kHour); }
TDateTime CFxMonthCalendar::DecMin(TDateTime ATime) { return Dec(ATime, kMin); }
TDateTime CFxMonthCalendar::DecSec(TDateTime ATime) { return Dec(ATime, kSec); }

// Midnight as a bare time is 0 too, so it is replaced as well.
TDateTime CFxMonthCalendar::NvlDate(TDateTime ADateValue, TDateTime ADefaultValue) {
  return ADateValue.Value == 0 ? ADefaultValue : ADateValue;
}
