// The calendar popup: a month calendar in a popup window, closing with the chosen day; the boxed
// value through which a popup hands its value over, and the date arithmetic of the calendars.
#pragma once

#include "editors/uNCLPopupWindow.h"
#include "runtime/uZOZObjects.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"

// A popup's value as an interface object.
template <class T>
struct IPmPopupValue;

template <>
struct IPmPopupValue<TDateTime> : IInterface {
  static constexpr TGUID IID = "{B4E2D9A7-6C31-4F0B-8D5E-93A1C7F2E064}"_guid;
  virtual void SetValue(TDateTime AValue) = 0;
  virtual TDateTime GetValue() = 0;
};

template <class T>
class TPmPopupValue;

template <>
class TPmPopupValue<TDateTime> : public TImplements<TNRLInterfacedObject, IPmPopupValue<TDateTime>> {
  PM_CLASS_INLINE(TPmPopupValue, u"TPmPopupValue<System.TDate>", TNRLInterfacedObject)
 public:
  TPmPopupValue() = default;
  explicit TPmPopupValue(TDateTime AValue) : fValue(AValue) {}
  void SetValue(TDateTime AValue) override { fValue = AValue; }
  TDateTime GetValue() override { return fValue; }

 private:
  TDateTime fValue;
};

// The calendar of the popup: drawn by the system look, never by a custom style; a left click
// on a day (of this, the next or the previous month) selects it.
class TNCLMonthCalendar : public TMonthCalendar {
  PM_CLASS(TNCLMonthCalendar, TMonthCalendar)
 public:
  explicit TNCLMonthCalendar(TComponent* owner = nullptr);
  TNotifyEvent OnSelectDay;

 protected:
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
};

class TNCLPopupCalendar : public TNCLPopupWindow {
  PM_CLASS(TNCLPopupCalendar, TNCLPopupWindow)
 public:
  explicit TNCLPopupCalendar(TComponent* AOwner);
  TNCLMonthCalendar* Calendar() const { return fCalendar; }
  IPtr<IInterface> GetValue() override;
  void SetValue(IInterface* AValue) override;
  void Show(TPoint Origin) override;
  // One pixel of border around the calendar.
  void AdjustPanelSize();

 protected:
  void KeyDown(Word& key, TShiftState shift) override;

 private:
  void SelectDay(TObject* sender) { DoCloseUp(true); }
  TNCLMonthCalendar* fCalendar;
};

TNCLPopupCalendar* CreatePopupCalendar(TComponent* AOwner);

// Dates and times as day counts.
class CFxMonthCalendar {
 public:
  CFxMonthCalendar() = delete;
  static TDateTime IncMonth(TDateTime ADate);
  static TDateTime DecMonth(TDateTime ADate);
  static TDateTime IncYear(TDateTime ADate);
  static TDateTime DecYear(TDateTime ADate);
  // Not wrapped: the result may pass one day.
  static TDateTime IncHour(TDateTime ATime);
  static TDateTime IncMin(TDateTime ATime);
  static TDateTime IncSec(TDateTime ATime);
  // Wrapped into the day when the step goes below 0.
  static TDateTime DecHour(TDateTime ATime);
  static TDateTime DecMin(TDateTime ATime);
  static TDateTime DecSec(TDateTime ATime);
  // ADefaultValue when ADateValue is exactly 0.
  static TDateTime NvlDate(TDateTime ADateValue, TDateTime ADefaultValue);
};
