// Data sources and data links: how controls follow a data set. A data set sends its data
// events to its sources and they to their links; each link keeps a window of the data
// set's record buffers that holds the active record.
#pragma once

#include <algorithm>
#include <vector>

#include "sys/data/DataSet.h"

class TDataLink;

using TDataChangeEvent = TMethodPtr<void(TObject* sender, TField* field)>;

class TDataSource : public TComponent {
  PM_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* owner = nullptr);
  void BeforeDestruction() override;

  TDataSet* DataSet() const { return fDataSet; }
  // Refuses a data set whose master sources lead back here.
  void SetDataSet(TDataSet* value);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value);
  bool AutoEdit() const { return fAutoEdit; }
  void SetAutoEdit(bool value) { fAutoEdit = value; }
  // The data set's state; dsInactive while disabled or without a data set.
  TDataSetState State() const { return fState; }
  // Puts a browsing data set into edit when AutoEdit is on.
  void Edit();
  // Whether `dataSet`'s chain of master sources reaches this source.
  bool IsLinkedTo(TDataSet* dataSet) const;
  Integer DataLinkCount() const { return static_cast<Integer>(fDataLinks.size()); }
  TDataLink* DataLinks(Integer index) const { return fDataLinks.at(static_cast<size_t>(index)); }

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  // Every move passes here: a walk's two events are served inline when no link hears
  // them beyond its window (defined after TDataLink).
  void DataEvent(TDataEvent event, NativeInt info);
  void DispatchEvent(TDataEvent event, NativeInt info);
  // To every link still attached when its turn comes.
  void NotifyDataLinks(TDataEvent event, NativeInt info);
  // The same from the index-th link on, over a copy of the list: handlers may run.
  void NotifyDataLinksFrom(size_t index, TDataEvent event, NativeInt info);
  // The links of controls after the others, so that they see the others' work.
  void OrderDataLinks();
  void UpdateState();
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  // Learns from the links' hooks which events any of them hears.
  void UpdateLinkHooks();

  TDataSet* fDataSet = nullptr;
  std::vector<TDataLink*> fDataLinks;
  unsigned fLinksGeneration = 0;  // counts additions and removals
  // Whether a link may react to deCheckBrowseMode, which every move sends.
  bool fCheckBrowseModeHeard = false;
  // Whether a link may react to deDataSetScroll beyond moving its window.
  bool fScrollHeard = false;
  TDataSetState fState = dsInactive;
  bool fEnabled = true;
  bool fAutoEdit = true;
};

class TDataLink : public TPersistent {
  PM_CLASS(TDataLink, TPersistent)
 public:
  TDataLink() = default;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  TDataSource* DataSource() const { return fDataSource; }
  // Refused while DataSourceFixed ("Operation not allowed in a DBCtrlGrid").
  void SetDataSource(TDataSource* value);
  bool DataSourceFixed() const { return fDataSourceFixed; }
  void SetDataSourceFixed(bool value) { fDataSourceFixed = value; }
  TDataSet* DataSet() const { return fDataSource ? fDataSource->DataSet() : nullptr; }
  // The source is enabled and its data set open.
  bool Active() const { return fActive; }
  // The data set edits, inserts or sets a key, and the link is not read-only.
  bool Editing() const { return fEditing; }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value);
  bool VisualControl() const { return fVisualControl; }
  void SetVisualControl(bool value);

  // The active record's row in the link's window; setting it points the data set's active
  // buffer at that row (a grid reads its rows so, then restores it).
  Integer ActiveRecord() const;
  void SetActiveRecord(Integer value);
  // The window's size; the data set keeps as many buffers as its largest link asks for.
  Integer BufferCount() const { return fBufferCount; }
  void SetBufferCount(Integer value);
  // The records in the window.
  Integer RecordCount() const;
  Integer FirstRecord() const { return fFirstRecord; }
  bool Bof() const;
  bool Eof() const;
  // Puts the data set into edit through the source (AutoEdit); returns Editing.
  bool Edit();
  // Asks the link to write its pending value (UpdateData), never re-entered.
  void UpdateRecord();
  Integer MoveBy(Integer distance);
  // Data-aware actions: the base handles none.
  virtual bool ExecuteAction(TComponent* action) { return false; }
  virtual bool UpdateAction(TComponent* action) { return false; }

 protected:
  friend class TDataSource;
  friend class TDataSet;
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  // The mapping of the data set's events (see the layer notes); overrides call it.
  virtual void DataEvent(TDataEvent event, NativeInt info);
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(Integer distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  // `field` points at the field to focus; a link that focuses it sets it to null.
  virtual void FocusControl(TField** field) {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

 private:
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  // Keeps the window inside the data set's buffers and around the active record.
  void UpdateRange();
  // Moves the window for a data change or scroll to hold `active`, the data set's active
  // record (the window first follows the shifted buffers); returns the slide.
  Integer SlideWindow(TDataEvent event, NativeInt info, Integer active);
  // Handles an event that reaches none of the link's own virtuals (only its window moves,
  // to `active`, or not at all when negative): true when done so, false when the event
  // must go through DataEvent.
  bool DataEventQuietly(TDataEvent event, NativeInt info, Integer active);

  // Which virtuals the data set's events may skip because the link's class keeps the
  // base's (do-nothing) version; each bit covers what the base version calls in turn.
  enum : uint8_t {
    bhDataEvent = 1, bhCheckBrowseMode = 2, bhRecordChanged = 4, bhDataSetChanged = 8, bhDataSetScrolled = 16,
    bhLayoutChanged = 32
  };
  // Learnt once the object is whole (AfterConstruction); none until then.
  uint8_t fBaseHooks = 0;
  bool HearsCheckBrowseMode() const {
    return (fBaseHooks & (bhDataEvent | bhCheckBrowseMode)) != (bhDataEvent | bhCheckBrowseMode);
  }
  bool HearsScroll() const {
    return (fBaseHooks & (bhDataEvent | bhDataSetScrolled)) != (bhDataEvent | bhDataSetScrolled);
  }

  TDataSource* fDataSource = nullptr;
  Integer fFirstRecord = 0;
  Integer fBufferCount = 1;
  bool fActive = false;
  bool fEditing = false;
  bool fUpdating = false;
  bool fReadOnly = false;
  bool fDataSourceFixed = false;
  bool fVisualControl = false;
};

inline Integer TDataLink::SlideWindow(TDataEvent event, NativeInt info, Integer active) {
  // Follow the shifted buffers, then slide just enough to hold the active record.
  const Integer first = fFirstRecord + (event == deDataSetScroll ? static_cast<Integer>(info) : 0);
  const Integer last = first + fBufferCount - 1;
  Integer slide = 0;
  if (active > last) slide = active - last;
  else if (active < first) slide = active - first;
  fFirstRecord = std::max(0, first + slide);
  return slide;
}

inline void TDataSource::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deCheckBrowseMode) {
    if (!fCheckBrowseModeHeard) return;
  } else if (event == deDataSetScroll && !fScrollHeard && !OnDataChange && fDataSet && fState != dsInactive &&
             fState != dsSetKey) {
    const Integer active = fDataSet->ActiveRecord();
    for (TDataLink* link : fDataLinks)
      if (link->fActive) link->SlideWindow(event, info, active);
    return;
  }
  DispatchEvent(event, info);
}
