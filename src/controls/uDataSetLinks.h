// The switchable links: a field link and a whole-data-set link whose events can be held back
// and resumed, the current record replayed on resuming.
#pragma once

#include "controls/iDataSet.h"
#include "sys/vcl/ctl/DBCtrls.h"

// While off, the control hears of no data, editing or active change and is not asked for its data
// either. FocusControl does not look at the switch.
class TPmFieldDataLink : public TFieldDataLink, public IPmDataSetDataLink {
  PM_CLASS(TPmFieldDataLink, TFieldDataLink)
 public:
  TPmFieldDataLink() = default;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  // There is no reference counting: an interface pointer does not keep the link alive, so whoever
  // holds one must drop it before the link is destroyed.
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;
  bool GetEnabled() override { return fEnabled; }
  void SetEnabled(bool Value) override;

 protected:
  // Brings the control into view (its tab sheets become active) before focusing it.
  void FocusControl(TField** field) override;
  void DoDataChange() override;
  void DoEditingChange() override;
  void DoUpdateData() override;
  void DoActiveChange() override;

 private:
  bool fEnabled = true;
};

using TPmDataSetScrollEvent = TMethodPtr<void(Integer Distance)>;
using TPmDataSetFocusControlEvent = TMethodPtr<void(TField** Field)>;

// The switch affects only the On... events below. Each override calls TDataLink first, so the
// link's own state keeps up with the data set even while the events are held back.
class TPmDataLink : public TDataLink, public IPmDataSetDataLink {
  PM_CLASS(TPmDataLink, TDataLink)
 public:
  TPmDataLink() = default;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override;
  bool GetEnabled() override { return fEnabled; }
  void SetEnabled(bool Value) override;

  TNotifyEvent OnDataSetChanged;
  TNotifyEvent OnActiveChanged;
  TFieldNotifyEvent OnRecordChanged;
  TNotifyEvent OnEditingChanged;
  TPmDataSetScrollEvent OnDataSetScrolled;
  // The handler gets the address of the caller's field pointer, so a change made through it is
  // seen after the event.
  TPmDataSetFocusControlEvent OnFocusControl;
  TNotifyEvent OnUpdateData;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(Integer distance) override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  bool fEnabled = true;
};
