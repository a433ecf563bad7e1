#include "sys/data/DataSource.h"

#include <algorithm>
#include <set>

#include "sys/data/DBConsts.h"

using namespace DBConsts;

// --- TDataSource ---
PM_CLASS_IMPL(TDataSource)

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

void TDataSource::BeforeDestruction() {
  SetDataSet(nullptr);
  // The links forget us, also the fixed ones.
  while (!fDataLinks.empty()) RemoveDataLink(fDataLinks.back());
  inherited::BeforeDestruction();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == fDataSet) SetDataSet(nullptr);
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  // A cycle that does not pass here must not loop forever either.
  std::set<const TDataSet*> seen;
  while (dataSet && seen.insert(dataSet).second) {
    TDataSource* master = dataSet->DataSource();
    if (!master) break;
    if (master == this) return true;
    dataSet = master->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* value) {
  if (value == fDataSet) return;
  if (value && IsLinkedTo(value)) DatabaseError(SCircularDataLink, this);
  if (fDataSet) {
    TDataSet* old = fDataSet;
    old->RemoveDataSource(this);
    fDataSet = nullptr;
    old->RemoveFreeNotification(this);
    old->UpdateBufferCount();
  }
  if (value) {
    value->AddDataSource(this);
    fDataSet = value;
    value->FreeNotification(this);
  }
  UpdateState();
  if (fDataSet) fDataSet->UpdateBufferCount();
}

void TDataSource::SetEnabled(bool value) {
  if (fEnabled == value) return;
  fEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  if (fAutoEdit && fState == dsBrowse) fDataSet->Edit();
}

void TDataSource::UpdateState() {
  TDataSetState state = fEnabled && fDataSet ? fDataSet->State() : dsInactive;
  if (state == fState) return;
  fState = state;
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (fState == dsInactive) return;
  NotifyDataLinks(event, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyDataLinks(TDataEvent event, NativeInt info) {
  size_t count = fDataLinks.size();
  if (count == 0) return;
  // Every move passes here: the list is copied to the stack when it fits. A handler may
  // detach links: once the list changed, each one is looked up again before its turn.
  TDataLink* small[8];
  std::vector<TDataLink*> large;
  TDataLink** links = small;
  if (count > std::size(small)) {
    large = fDataLinks;
    links = large.data();
  } else {
    std::copy(fDataLinks.begin(), fDataLinks.end(), small);
  }
  unsigned generation = fLinksGeneration;
  for (size_t i = 0; i < count; ++i) {
    TDataLink* link = links[i];
    if (generation != fLinksGeneration && std::find(fDataLinks.begin(), fDataLinks.end(), link) == fDataLinks.end())
      continue;
    // A focus request ends with the link that served it.
    if (event == deFocusControl && *reinterpret_cast<TField**>(info) == nullptr) return;
    link->DataEvent(event, info);
  }
}

void TDataSource::OrderDataLinks() {
  std::stable_partition(fDataLinks.begin(), fDataLinks.end(), [](TDataLink* link) { return !link->VisualControl(); });
  ++fLinksGeneration;
}

void TDataSource::AddDataLink(TDataLink* link) {
  fDataLinks.push_back(link);
  OrderDataLinks();
  link->fDataSource = this;
  if (fDataSet) fDataSet->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  auto it = std::find(fDataLinks.begin(), fDataLinks.end(), link);
  if (it == fDataLinks.end()) return;
  fDataLinks.erase(it);
  ++fLinksGeneration;
  link->fDataSource = nullptr;
  link->UpdateState();
  if (fDataSet) fDataSet->UpdateBufferCount();
}

// --- TDataLink ---
PM_CLASS_IMPL(TDataLink)

void TDataLink::BeforeDestruction() {
  if (fDataSource) fDataSource->RemoveDataLink(this);
  inherited::BeforeDestruction();
}

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == fDataSource) return;
  if (fDataSourceFixed) DatabaseError(SDataSourceFixed, value ? value : fDataSource);
  if (fDataSource) fDataSource->RemoveDataLink(this);
  if (value) value->AddDataLink(this);
}

void TDataLink::SetVisualControl(bool value) {
  if (fVisualControl == value) return;
  fVisualControl = value;
  if (fDataSource) fDataSource->OrderDataLinks();
}

void TDataLink::SetReadOnly(bool value) {
  if (fReadOnly == value) return;
  fReadOnly = value;
  UpdateState();
}

void TDataLink::UpdateState() {
  SetActive(fDataSource && fDataSource->State() != dsInactive);
  TDataSetState state = fDataSource ? fDataSource->State() : dsInactive;
  SetEditing((state == dsEdit || state == dsInsert || state == dsSetKey) && !fReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (fActive == value) return;
  fActive = value;
  if (value) UpdateRange();
  else fFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (fEditing == value) return;
  fEditing = value;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  Integer active = ds->ActiveRecord();
  Integer lo = std::max(0, active - fBufferCount + 1);
  Integer hi = std::min(std::max(0, ds->BufferCount() - fBufferCount), active);
  fFirstRecord = std::clamp(fFirstRecord, lo, std::max(lo, hi));
}

Integer TDataLink::ActiveRecord() const {
  if (!fActive || fDataSource->State() == dsSetKey) return 0;
  return DataSet()->ActiveRecord() - fFirstRecord;
}

void TDataLink::SetActiveRecord(Integer value) {
  if (!fActive || fDataSource->State() == dsSetKey) return;
  DataSet()->SelectBuffer(value + fFirstRecord);
}

void TDataLink::SetBufferCount(Integer value) {
  value = std::max(1, value);
  if (fBufferCount == value) return;
  fBufferCount = value;
  if (!fActive) return;
  UpdateRange();
  DataSet()->UpdateBufferCount();
  UpdateRange();
}

Integer TDataLink::RecordCount() const {
  if (!fActive) return 0;
  if (fDataSource->State() == dsSetKey) return 1;
  return std::clamp(DataSet()->BufferedRecordCount() - fFirstRecord, 0, fBufferCount);
}

bool TDataLink::Bof() const { return fActive && DataSet()->Bof() && ActiveRecord() == 0; }

bool TDataLink::Eof() const { return fActive && DataSet()->Eof() && ActiveRecord() == RecordCount() - 1; }

bool TDataLink::Edit() {
  if (!fReadOnly && fActive) fDataSource->Edit();
  return fEditing;
}

void TDataLink::UpdateRecord() {
  if (fUpdating) return;
  fUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    fUpdating = false;
    throw;
  }
  fUpdating = false;
}

Integer TDataLink::MoveBy(Integer distance) { return fActive ? DataSet()->MoveBy(distance) : 0; }

void TDataLink::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!fActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!fUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      Integer slide = 0;
      if (fDataSource->State() != dsSetKey) {
        // Follow the shifted buffers, then slide just enough to hold the active record.
        Integer active = DataSet()->ActiveRecord();
        Integer first = fFirstRecord + (event == deDataSetScroll ? static_cast<Integer>(info) : 0);
        Integer last = first + fBufferCount - 1;
        if (active > last) slide = active - last;
        else if (active < first) slide = active - first;
        fFirstRecord = std::max(0, first + slide);
      }
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(slide);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}
