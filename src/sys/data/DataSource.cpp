/*
 * Passes a data set's events on to data links and keeps each link's window of record buffers
 * around the active record. A source first offers an event to its links quietly, so that only
 * windows slide; from the first link that must run a virtual on, it works through a copy of the
 * list. State changes go the same way: the source works out its state, sends deUpdateState, and
 * each link derives its active and editing flags from it. The choice of path rests on hook bits
 * that each link learns in AfterConstruction and the source sums up in UpdateLinkHooks.
 */
#include "sys/data/DataSource.h"

#include <algorithm>
#include <set>
#include <typeinfo>

#include "sys/data/DBConsts.h"
#include "sys/system/ScopeExit.h"

using namespace DBConsts;

// --- TDataSource ---
PM_CLASS_IMPL(TDataSource)

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

void TDataSource::BeforeDestruction() {
  // The links are still attached here, so they see the source turn inactive before they are
  // removed one by one.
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
  // insert reports false for a data set met before, which ends the walk: from A to B to C and back
  // to B it stops at the second B.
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
  // Tested before the old data set is detached, so a refusal leaves the source as it was.
  if (value && IsLinkedTo(value)) DatabaseError(SCircularDataLink, this);
  if (fDataSet) {
    TDataSet* old = fDataSet;
    old->RemoveDataSource(this);
    fDataSet = nullptr;
    old->RemoveFreeNotification(this);
    // Recounted only after this source is gone from the old data set, so that its links no longer
    // ask for buffers there.
    old->UpdateBufferCount();
  }
  if (value) {
    value->AddDataSource(this);
    fDataSet = value;
    value->FreeNotification(this);
  }
  // The new pointer must be in place by now: a link that turns active reads the data set through
  // this source in UpdateRange.
  UpdateState();
  if (fDataSet) fDataSet->UpdateBufferCount();
}

void TDataSource::SetEnabled(bool value) {
  if (fEnabled == value) return;
  fEnabled = value;
  UpdateState();
}

void TDataSource::Edit() {
  // UpdateState gives dsInactive without a data set, so dsBrowse implies that fDataSet is set.
  if (fAutoEdit && fState == dsBrowse) fDataSet->Edit();
}

void TDataSource::UpdateState() {
  TDataSetState state = fEnabled && fDataSet ? fDataSet->State() : dsInactive;
  if (state == fState) return;
  // Stored before anyone is told, because the links read State() back in their own UpdateState.
  fState = state;
  NotifyDataLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::DispatchEvent(TDataEvent event, NativeInt info) {
  // Comes before the inactive test below, since this event is what takes a source out of
  // dsInactive.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (fState == dsInactive) return;
  // Nothing else answers deCheckBrowseMode here.
  if (event == deCheckBrowseMode && !fCheckBrowseModeHeard) return;
  NotifyDataLinks(event, info);
  if (!OnDataChange && !OnUpdateData) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      // For a scroll, info is a distance and not a field, so the handler gets null.
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

// Offers the event to each link quietly. If links 0 and 1 accept and link 2 refuses,
// NotifyDataLinksFrom starts at 2, so the first two are not served twice.
void TDataSource::NotifyDataLinks(TDataEvent event, NativeInt info) {
  // Every move passes here. Links whose virtuals the event would not reach only move their
  // windows, straight from the list: no handler runs, so neither the list nor the active
  // record can change. Windows stay put while the data set sets a key.
  if (event == deDataSetScroll && !fScrollHeard) {
    // The scroll of a walk: every link only slides its window.
    const Integer active = fDataSet && fState != dsSetKey ? fDataSet->ActiveRecord() : -1;
    if (active < 0) return;
    for (TDataLink* link : fDataLinks)
      if (link->fActive) link->SlideWindow(event, info, active);
    return;
  }
  // Other events leave active at -1, which tells DataEventQuietly not to touch the window.
  const bool moves = event == deDataSetScroll || event == deDataSetChange || event == deLayoutChange;
  const Integer active = moves && fDataSet && fState != dsSetKey ? fDataSet->ActiveRecord() : -1;
  const size_t count = fDataLinks.size();
  for (size_t i = 0; i < count; ++i)
    if (!fDataLinks[i]->DataEventQuietly(event, info, active)) return NotifyDataLinksFrom(i, event, info);
}

void TDataSource::NotifyDataLinksFrom(size_t index, TDataEvent event, NativeInt info) {
  // A handler may detach links: the list is copied (to the stack when it fits), and once
  // it changed, each link is looked up again before its turn.
  const size_t count = fDataLinks.size() - index;
  TDataLink* small[8];
  std::vector<TDataLink*> large;
  TDataLink** links = small;
  if (count > std::size(small)) {
    large.assign(fDataLinks.begin() + static_cast<std::ptrdiff_t>(index), fDataLinks.end());
    links = large.data();
  } else {
    std::copy(fDataLinks.begin() + static_cast<std::ptrdiff_t>(index), fDataLinks.end(), small);
  }
  // Not refreshed in the loop: after one change, all the remaining links are looked up. The lookup
  // compares pointers only, so a link destroyed meanwhile is not touched. A link added by a
  // handler is not in the copy and gets no call in this round.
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
  // Stable, so the order within each group is kept: A, C (visual), B becomes A, B, C.
  std::stable_partition(fDataLinks.begin(), fDataLinks.end(), [](TDataLink* link) { return !link->VisualControl(); });
  ++fLinksGeneration;
}

// Must run again whenever the list or a link's fBaseHooks changes; with a flag wrongly left false,
// a link that overrides the virtual would miss its events.
void TDataSource::UpdateLinkHooks() {
  fCheckBrowseModeHeard =
      std::any_of(fDataLinks.begin(), fDataLinks.end(), [](TDataLink* link) { return link->HearsCheckBrowseMode(); });
  fScrollHeard = std::any_of(fDataLinks.begin(), fDataLinks.end(), [](TDataLink* link) { return link->HearsScroll(); });
}

void TDataSource::AddDataLink(TDataLink* link) {
  fDataLinks.push_back(link);
  OrderDataLinks();
  // A link attached before its AfterConstruction has no hook bits yet and counts as hearing
  // everything.
  UpdateLinkHooks();
  link->fDataSource = this;
  // Comes before the link turns active, because UpdateRange fits the window to the data set's
  // buffer count.
  if (fDataSet) fDataSet->UpdateBufferCount();
  link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  auto it = std::find(fDataLinks.begin(), fDataLinks.end(), link);
  if (it == fDataLinks.end()) return;
  fDataLinks.erase(it);
  ++fLinksGeneration;
  UpdateLinkHooks();
  // Cleared first, so that UpdateState finds no source and turns the link inactive.
  link->fDataSource = nullptr;
  link->UpdateState();
  if (fDataSet) fDataSet->UpdateBufferCount();
}

// --- TDataLink ---
PM_CLASS_IMPL(TDataLink)

void TDataLink::AfterConstruction() {
  inherited::AfterConstruction();
  // Only now is the class final: a virtual the class keeps from here does nothing but call
  // the next one down, so the events may skip it. GCC tells which function a virtual call
  // reaches; elsewhere only a plain link is known to keep them all.
  uint8_t hooks = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using TAnyFn = void (*)();
// Compares the function this object's virtual call would reach with TDataLink's own, using GCC's
// conversion of a bound member pointer to a plain function address.
#define PM_KEEPS_BASE(Member) ((TAnyFn)(this->*(&TDataLink::Member)) == (TAnyFn)(&TDataLink::Member))
  if (PM_KEEPS_BASE(DataEvent)) hooks |= bhDataEvent;
  if (PM_KEEPS_BASE(CheckBrowseMode)) hooks |= bhCheckBrowseMode;
  if (PM_KEEPS_BASE(RecordChanged)) hooks |= bhRecordChanged;
  // The base DataSetChanged calls RecordChanged, so its bit needs that one too, and the next two
  // build on DataSetChanged likewise. A class that overrides only RecordChanged ends with 1 | 2 =
  // 3.
  if ((hooks & bhRecordChanged) && PM_KEEPS_BASE(DataSetChanged)) hooks |= bhDataSetChanged;
  if ((hooks & bhDataSetChanged) && PM_KEEPS_BASE(DataSetScrolled)) hooks |= bhDataSetScrolled;
  if ((hooks & bhDataSetChanged) && PM_KEEPS_BASE(LayoutChanged)) hooks |= bhLayoutChanged;
#undef PM_KEEPS_BASE
#pragma GCC diagnostic pop
#else
  if (typeid(*this) == typeid(TDataLink))
    hooks = bhDataEvent | bhCheckBrowseMode | bhRecordChanged | bhDataSetChanged | bhDataSetScrolled | bhLayoutChanged;
#endif
  fBaseHooks = hooks;
  if (fDataSource) fDataSource->UpdateLinkHooks();
}

void TDataLink::BeforeDestruction() {
  // Detaching may call ActiveChanged and EditingChanged, which still reach a derived class's
  // overrides here but would not from the base destructor.
  if (fDataSource) fDataSource->RemoveDataLink(this);
  inherited::BeforeDestruction();
}

void TDataLink::SetDataSource(TDataSource* value) {
  if (value == fDataSource) return;
  // When value is null, fDataSource is not, since equal pointers have returned above.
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
  // Read again, because ActiveChanged may have changed the source or its state.
  TDataSetState state = fDataSource ? fDataSource->State() : dsInactive;
  SetEditing((state == dsEdit || state == dsInsert || state == dsSetKey) && !fReadOnly);
}

void TDataLink::SetActive(bool value) {
  if (fActive == value) return;
  fActive = value;
  // The window is settled before ActiveChanged, so an override can already use it.
  if (value) UpdateRange();
  else fFirstRecord = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (fEditing == value) return;
  fEditing = value;
  EditingChanged();
}

// With 10 buffers, a window of 4 and active record 7, lo is 4 and hi is min(6, 7) = 6, so a first
// record of 0 becomes 4.
void TDataLink::UpdateRange() {
  TDataSet* ds = DataSet();
  if (!ds) return;
  Integer active = ds->ActiveRecord();
  Integer lo = std::max(0, active - fBufferCount + 1);
  Integer hi = std::min(std::max(0, ds->BufferCount() - fBufferCount), active);
  // std::clamp is undefined when its bounds are reversed, hence the max: for an active record of
  // -1, lo would be 0 and hi -1.
  fFirstRecord = std::clamp(fFirstRecord, lo, std::max(lo, hi));
}

Integer TDataLink::ActiveRecord() const {
  if (!fActive || fDataSource->State() == dsSetKey) return 0;
  return DataSet()->ActiveRecord() - fFirstRecord;
}

void TDataLink::SetActiveRecord(Integer value) {
  if (!fActive || fDataSource->State() == dsSetKey) return;
  // The reverse of ActiveRecord: in a window that starts at buffer 4, row 2 selects buffer 6.
  DataSet()->SelectBuffer(value + fFirstRecord);
}

void TDataLink::SetBufferCount(Integer value) {
  value = std::max(1, value);
  if (fBufferCount == value) return;
  fBufferCount = value;
  if (!fActive) return;
  UpdateRange();
  DataSet()->UpdateBufferCount();
  // The data set may have changed its number of buffers, on which the upper bound depends.
  UpdateRange();
}

Integer TDataLink::RecordCount() const {
  if (!fActive) return 0;
  if (fDataSource->State() == dsSetKey) return 1;
  // With 10 records buffered, a window of 4 that starts at 8 holds 2; a start past the last record
  // gives 0.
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
  // While this is set, DataEvent holds back RecordChanged for field and record changes, so a link
  // is not told to reload the value it is writing. The scope exit clears it also when UpdateData
  // throws.
  fUpdating = true;
  TScopeExit atEnd([&] { fUpdating = false; });
  UpdateData();
}

Integer TDataLink::MoveBy(Integer distance) { return fActive ? DataSet()->MoveBy(distance) : 0; }

bool TDataLink::DataEventQuietly(TDataEvent event, NativeInt info, Integer active) {
  // The two events of every move first, tested without a jump table.
  uint8_t keeps;
  if (event == deCheckBrowseMode) keeps = bhCheckBrowseMode;
  else if (event == deDataSetScroll) keeps = bhDataSetScrolled;
  else if (event == deDataSetChange) keeps = bhDataSetChanged;
  else if (event == deFieldChange || event == deRecordChange) keeps = bhRecordChanged;
  else if (event == deLayoutChange) keeps = bhLayoutChanged;
  else return false;
  keeps |= bhDataEvent;
  // Both bits are needed: a field change asks for 4 | 1 = 5, so a link that overrides DataEvent is
  // refused for every event.
  if ((fBaseHooks & keeps) != keeps) return false;
  if (fActive && active >= 0) SlideWindow(event, info, active);
  return true;
}

void TDataLink::DataEvent(TDataEvent event, NativeInt info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!fActive) return;
  // A virtual the class keeps from the base would do nothing: it is skipped.
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!fUpdating && !(fBaseHooks & bhRecordChanged)) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // The window moves before the virtuals run. With a window of 4 from row 0, active record 4
      // and no shift, the last row is 3, so the slide is 1 and the window starts at 1.
      Integer slide = fDataSource->State() == dsSetKey ? 0 : SlideWindow(event, info, DataSet()->ActiveRecord());
      if (event == deDataSetChange) {
        if (!(fBaseHooks & bhDataSetChanged)) DataSetChanged();
      } else if (event == deDataSetScroll) {
        if (!(fBaseHooks & bhDataSetScrolled)) DataSetScrolled(slide);
      } else if (!(fBaseHooks & bhLayoutChanged)) {
        LayoutChanged();
      }
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      if (!(fBaseHooks & bhCheckBrowseMode)) CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField**>(info));
      break;
    default:
      break;
  }
}
