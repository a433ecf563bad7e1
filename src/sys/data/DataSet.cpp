/*
 * Keeps a sliding window of record buffers over a cursor that the descendant drives through
 * GetRecord and the Internal methods, and tells the attached data sources about every move and
 * state change that is not held back by DisableControls. Opening allocates one buffer per visible
 * row plus a spare; each fetch reads into the spare and then rotates the buffer pointers, so
 * records are not copied. fActiveRecord is the row the user sees as current, while fCurrentRecord
 * is the row the cursor really stands on, and UpdateCursorPos brings the two together before an
 * operation. Edits run from browse through edit or insert back to browse, ending in a Resync that
 * refills the window.
 */
#include "sys/data/DataSet.h"

#include <atomic>
#include <cstring>

#include "sys/data/DBConsts.h"
#include "sys/data/DataSource.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"

using namespace DBConsts;

namespace {
// Shared by all data sets and swapped atomically; while it is null, InternalHandleException writes
// to the debug output.
std::atomic<TDataSetExceptionHandler> gExceptionHandler{nullptr};
}

// Returns the previous handler, so a caller can put it back afterwards.
TDataSetExceptionHandler SetDataSetExceptionHandler(TDataSetExceptionHandler handler) {
  return gExceptionHandler.exchange(handler);
}

// For a partial key the field text is first cut to the length of the key: "Smithson" against
// "Smith" compares "Smith" with "Smith" and matches. An empty partial key therefore matches any
// text.
bool LocateTextMatches(const String& fieldText, const String& keyText, TLocateOptions options) {
  const String text = (options & loPartialKey) ? fieldText.substr(0, keyText.size()) : fieldText;
  return ((options & loCaseInsensitive) ? AnsiCompareText(text, keyText) : AnsiCompareStr(text, keyText)) == 0;
}

PM_CLASS_IMPL(TDataSet)

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {
  fFieldDefs = New<TFieldDefs>(this);
  fFieldDefList = New<TFieldDefList>();
  fFields = New<TFields>(this);
}

TDataSet::~TDataSet() {
  FreeObj(fFields);
  FreeObj(fFieldDefList);
  FreeObj(fFieldDefs);
}

// The closing is done here because calls made from ~TDataSet would no longer reach the
// descendant's overrides.
void TDataSet::BeforeDestruction() {
  // Set before SetActive(false), which tests this flag to keep the close events from firing.
  SetComponentState(csDestroying, true);
  try {
    SetActive(false);
  } catch (...) {
    // A failing close is reported and swallowed, so that the rest of the teardown still runs.
    InternalHandleException();
  }
  // Needed when the close above failed before it reached CloseCursor; after a normal close the
  // list is already empty and this changes nothing.
  FreeBuffers();
  // The sources that still show us go inactive.
  while (!fDataSources.empty()) fDataSources.back()->SetDataSet(nullptr);
  DestroyFields();
  // Persistent fields owned elsewhere forget us.
  while (fFields->Count() > 0) fFields->Fields(fFields->Count() - 1)->SetDataSet(nullptr);
  inherited::BeforeDestruction();
}

// --- State ---
void TDataSet::SetActive(bool value) {
  // While the component is being streamed in, the wish is just stored; Loaded carries it out once
  // the other properties have been read.
  if (ComponentState() & (csLoading | csReading)) {
    fStreamedActive = value;
    return;
  }
  if (Active() == value) return;
  if (value) {
    DoBeforeOpen();
    {
      // A failed open leaves the data set closed, its cursor released.
      TScopeExit undo([&] {
        // A state of dsOpening means the open is to be finished later through OpenCursorComplete,
        // so the cursor is then left alone.
        if (fState != dsOpening) {
          fInternalOpenComplete = false;
          CloseCursor();
        }
      });
      OpenCursor(false);
      undo.Dismiss();
    }
    if (fState != dsOpening) OpenCursorComplete();
  } else {
    bool destroying = (ComponentState() & csDestroying) != 0;
    if (!destroying) DoBeforeClose();
    if (fState == dsEdit || fState == dsInsert) {
      // While destroying no event fires: the descendant only drops its pending edit.
      if (destroying) {
        InternalCancel();
        FreeFieldBuffers();
      }
      else CancelPendingEdit();
    }
    // The sources hear of the closing while buffers and fields still exist; CloseCursor takes
    // these away afterwards.
    SetState(dsInactive);
    CloseCursor();
    if (!destroying) DoAfterClose();
  }
}

void TDataSet::Loaded() {
  // The inherited call comes first, since SetActive would merely store the value again while the
  // loading flag is set.
  inherited::Loaded();
  if (fStreamedActive) {
    // Cleared before the open, so a failed open is not tried again by a later Loaded.
    fStreamedActive = false;
    SetActive(true);
  }
}

// With infoQuery the descendant just describes its fields. Otherwise the cursor is opened, except
// in dsOpening, where OpenCursorComplete makes that call.
void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) InternalInitFieldDefs();
  else if (fState != dsOpening) DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Taken before InternalOpen, which may create fields. When true, the fields exist only for this
  // opening and CloseCursor destroys them again.
  fDefaultFields = FieldCount() == 0;
  InternalOpen();
  // Must precede UpdateBufferCount, which returns at once while this flag is false.
  fInternalOpenComplete = true;
  UpdateBufferCount();
  // Set after the first rows were fetched, because ActivateBuffers clears it on the first one.
  fBOF = true;
}

void TDataSet::OpenCursorComplete() {
  {
    TScopeExit undo([&] {
      fInternalOpenComplete = false;
      SetState(dsInactive);
      CloseCursor();
    });
    // SetActive has already opened the cursor unless the state is dsOpening; then the actual open
    // happens here.
    if (fState == dsOpening) DoInternalOpen();
    undo.Dismiss();
  }
  if (fInternalOpenComplete) {
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    SetState(dsInactive);
    CloseCursor();
  }
}

void TDataSet::CloseCursor() {
  // Remembered before the flag is cleared, since it helps decide whether InternalClose is due.
  bool wasOpen = fInternalOpenComplete;
  fInternalOpenComplete = false;
  FreeBuffers();
  // IsCursorOpen catches an InternalOpen that got as far as opening the cursor and then failed,
  // when the flag was never set.
  if (wasOpen || IsCursorOpen()) InternalClose();
  if (fDefaultFields) {
    DestroyFields();
    fDefaultFields = false;
  }
}

void TDataSet::FreeBuffers() {
  // The counters are reset first, so no row index refers to a buffer that is about to be freed.
  ClearBuffers();
  SetBufListSize(0);
  fBufferCount = 0;
}

// Every real change of state also clears fModified, so an edit starts unmodified. Setting the same
// state again neither clears it nor sends an event.
void TDataSet::SetState(TDataSetState value) {
  if (fState == value) return;
  fState = value;
  fModified = false;
  DataEvent(deUpdateState, 0);
}

// Changes the state without an event and without touching fModified, for short internal switches
// such as the one in CalculateFields. The caller must hand the returned state to RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState old = fState;
  fState = value;
  return old;
}

void TDataSet::RestoreState(TDataSetState value) { fState = value; }

void TDataSet::CheckActive() {
  if (!Active()) DatabaseError(SDataSetClosed, this);
}

void TDataSet::CheckInactive() {
  if (Active()) DatabaseError(SDataSetOpen, this);
}

void TDataSet::CheckBiDirectional() {
  if (fUniDirectional) DatabaseError(SDataSetUnidirectional, this);
}

void TDataSet::DataEvent(TDataEvent event, NativeInt info) {
  // Every move sends deCheckBrowseMode and deDataSetScroll: they are tested first, the
  // others go through the switch.
  if (event == deDataSetScroll || event == deDataSetChange) {
    // While disabled, a single event is remembered for EnableControls. A pending deLayoutChange is
    // the stronger one and is not overwritten by a mere data change.
    if (fDisableCount && !(fEnableEventPending && fEnableEvent == deLayoutChange)) {
      fEnableEvent = deDataSetChange;
      fEnableEventPending = true;
    }
  } else if (event != deCheckBrowseMode) {
    switch (event) {
      case deFieldChange:
        // A missing field ends the event here, before it reaches a source.
        if (!info) return;
        FieldChanged(reinterpret_cast<TField*>(info));
        break;
      case deUpdateState:
        // Closed while disabled: the links see a layout change once enabled again, and let go
        // of their fields now (deDisabledStateChange 0), since the fields go with the cursor.
        if (fDisableCount && fState == dsInactive) {
          fEnableEvent = deLayoutChange;
          fEnableEventPending = true;
          NotifyLinksDisabled(0);
        }
        break;
      case deLayoutChange:
        if (fDisableCount) {
          fEnableEvent = deLayoutChange;
          fEnableEventPending = true;
        }
        break;
      default:
        break;
    }
  }
  if (fDisableCount || fDataSources.empty()) return;
  if (fDataSources.size() == 1) fDataSources[0]->DataEvent(event, info);
  else NotifySources(event, info);
}

void TDataSet::FieldChanged(TField* field) {
  // Calculated and lookup values are derived, so changing them does not make the record count as
  // modified.
  if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) fModified = true;
  // The dependent values are recalculated before Change runs, so that whatever reacts to the
  // change reads fresh results.
  if (fState != dsSetKey && field->FieldKind() == fkData && fCalcFieldsSize != 0 && fAutoCalcFields)
    CalculateFields(ActiveBuffer());
  field->Change();
}

void TDataSet::NotifySources(TDataEvent event, NativeInt info) {
  // A handler may detach sources: each one is looked up again before its turn.
  std::vector<TDataSource*> sources = fDataSources;
  for (TDataSource* source : sources)
    if (std::find(fDataSources.begin(), fDataSources.end(), source) != fDataSources.end()) source->DataEvent(event, info);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  auto it = std::find(fDataSources.begin(), fDataSources.end(), source);
  if (it != fDataSources.end()) fDataSources.erase(it);
}

// Follows the chain from a source to its data set and on to that data set's own master source. If
// the source shows B and B's master source shows this data set, the second step answers true. The
// list of visited sources ends the walk when the chain loops without passing through this data
// set.
bool TDataSet::IsLinkedTo(TDataSource* source) {
  std::vector<TDataSource*> seen;
  while (source && std::find(seen.begin(), seen.end(), source) == seen.end()) {
    seen.push_back(source);
    TDataSet* dataSet = source->DataSet();
    if (!dataSet) break;
    if (dataSet == this) return true;
    source = dataSet->DataSource();
  }
  return false;
}

// Goes to the links directly, because DataEvent forwards nothing while the controls are disabled.
// An info of 0 makes them let go of their fields, 1 lets them bind again.
void TDataSet::NotifyLinksDisabled(NativeInt info) {
  std::vector<TDataSource*> sources = fDataSources;
  for (TDataSource* source : sources)
    if (std::find(fDataSources.begin(), fDataSources.end(), source) != fDataSources.end())
      source->NotifyDataLinks(deDisabledStateChange, info);
}

void TDataSet::DisableControls() {
  if (fDisableCount == 0) {
    // Kept from the outermost call, so that EnableControls can tell whether the state changed in
    // between.
    fDisableState = fState;
    fEnableEventPending = false;
  }
  // Nested calls just count: after two disables and one enable the controls are still disabled.
  if (++fDisableCount > 1) return;
  {
    // A failing link leaves the controls enabled.
    TScopeExit undo([&] { fDisableCount = 0; });
    NotifyLinksDisabled(0);
    undo.Dismiss();
  }
}

void TDataSet::EnableControls() {
  // Never below zero: an unmatched Enable is ignored.
  if (fDisableCount == 0) return;
  if (fDisableCount == 1) {
    // The links rebind while still disabled, so that rebinding shows nothing yet.
    {
      TScopeExit undo([&] {
        fDisableCount = 0;
        fEnableEventPending = false;
      });
      NotifyLinksDisabled(1);
      undo.Dismiss();
    }
  }
  if (--fDisableCount > 0) return;
  bool pending = fEnableEventPending;
  fEnableEventPending = false;
  // State changes made while disabled were not forwarded, so one event makes up for them.
  if (fState != fDisableState) DataEvent(deUpdateState, 0);
  // If the data set was closed and reopened in between, both states are equal and no state event
  // goes out; the pending deLayoutChange then tells the links. When either state is inactive, the
  // state event above is enough.
  if (pending && fDisableState != dsInactive && fState != dsInactive) DataEvent(fEnableEvent, 0);
}

// The window is as large as the most demanding link asks for: links wanting 1, 10 and 4 rows give
// 10, and with no links it is 1. The active links adjust their range afterwards, when the new size
// is in force.
void TDataSet::UpdateBufferCount() {
  if (!fInternalOpenComplete) return;
  Integer count = 1;
  for (TDataSource* source : fDataSources)
    for (TDataLink* link : source->fDataLinks) count = std::max(count, link->fBufferCount);
  SetBufferCount(count);
  for (TDataSource* source : fDataSources)
    for (TDataLink* link : source->fDataLinks)
      if (link->fActive) link->UpdateRange();
}

void TDataSet::SelectBuffer(Integer index) {
  // Only rows that hold a record (the first always may, to restore an empty window).
  if (index == 0 || (index > 0 && index < fRecordCount)) fActiveRecord = index;
}

// Has to be called from within a catch block, as the fallback reads the message of the exception
// being handled.
void TDataSet::InternalHandleException() {
  // Read once into a local, so that another thread replacing the handler cannot turn it null
  // between the test and the call.
  if (TDataSetExceptionHandler handler = gExceptionHandler.load()) {
    handler(this);
    return;
  }
  OutputDebugString(CurrentExceptionMessage());
}

// --- Fields ---
void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    fFieldDefs->SetUpdated(true);
    fFieldDefList->Build(fFieldDefs);
    return;
  }
  // Definitions only: the descendant reads them without opening.
  SetState(dsOpening);
  {
    // The temporary dsOpening is taken back even when the descendant fails to read its
    // definitions.
    TScopeExit atEnd([&] { SetState(dsInactive); });
    OpenCursor(true);
  }
  fFieldDefs->SetUpdated(true);
  fFieldDefList->Build(fFieldDefs);
}

void TDataSet::InitFieldDefsFromFields() {
  {
    TUpdateBracket updating(fFieldDefs);
    fFieldDefs->Clear();
    for (TField* f : fFields->List()) {
      // Calculated, lookup and other derived fields have no counterpart in the stored record and
      // get no definition.
      if (f->FieldKind() != fkData) continue;
      TFieldDef* def = fFieldDefs->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
      if (auto* fl = dynamic_cast<TFloatField*>(f)) def->SetPrecision(fl->Precision());
      if (auto* bcd = dynamic_cast<TBCDField*>(f)) def->SetPrecision(bcd->Precision());
    }
  }
  fFieldDefList->Build(fFieldDefs);
}

// Splits at semicolons and appends to the list without clearing it. "A; B" yields "A" from
// position 0 and, after trimming, "B" from position 2; the position then becomes 5, past the
// length of 4, and the loop ends. Empty parts are skipped.
void TDataSet::GetFieldList(std::vector<TField*>& list, const String& fieldNames) const {
  size_t pos = 0;
  while (pos <= fieldNames.size()) {
    size_t end = fieldNames.find(u';', pos);
    if (end == String::npos) end = fieldNames.size();
    String name = Trim(fieldNames.substr(pos, end - pos));
    if (!name.empty()) list.push_back(FieldByName(name));
    pos = end + 1;
  }
}

namespace {
// One field gives its plain value, several give a zero-based array in list order. The list must
// not be empty; both callers check that first.
Variant ValuesOf(const std::vector<TField*>& fields) {
  if (fields.size() == 1) return fields[0]->Value();
  Variant result = Variant::CreateArray({TVarArrayBound{0, static_cast<Integer>(fields.size())}}, varVariant);
  for (size_t i = 0; i < fields.size(); ++i) result.PutElement({static_cast<Integer>(i)}, fields[i]->Value());
  return result;
}
}  // namespace

Variant TDataSet::FieldValues(const String& fieldNames) const {
  std::vector<TField*> fields;
  GetFieldList(fields, fieldNames);
  if (fields.empty()) return Variant::Null();
  return ValuesOf(fields);
}

void TDataSet::CreateFields() {
  fFieldDefList->Build(fFieldDefs);
  for (Integer i = 0; i < fFieldDefList->Count(); ++i) {
    TFieldDef* def = fFieldDefList->FieldDefs(i);
    // A definition with children is skipped here.
    if (def->DataType() == ftUnknown || def->HasChildDefs()) continue;
    TField* field = def->CreateField(this);
    field->SetFieldName(fFieldDefList->Names(i));
    // Attaches the field only if CreateField has not done so already.
    if (field->DataSet() != this) field->SetDataSet(this);
  }
}

void TDataSet::DestroyFields() {
  // The fields this data set made are its own components.
  std::vector<TField*> own;
  // Collected first and freed in a second pass, so that freeing a field cannot disturb the list
  // being walked.
  for (TField* f : fFields->List())
    if (f->Owner() == this) own.push_back(f);
  for (TField* f : own) FreeObj(f);
}

// Ties each field to its place in the record, or unties it. Calculated and lookup fields are laid
// out one after another in a separate area, blobs are numbered, and the others take the number of
// their definition.
void TDataSet::BindFields(bool binding) {
  // Summed in 64 bits, so the total can pass the 32-bit limit and be caught by the check rather
  // than wrap around.
  Int64 calcSize = 0;
  Integer blobs = 0;
  if (binding) fFieldDefList->Build(fFieldDefs);
  for (TField* field : fFields->List()) {
    if (!binding) {
      field->fFieldNo = 0;
      field->fOffset = 0;
      field->SetInPlaceOffset(-1);
      field->Bind(false);
      continue;
    }
    if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
      field->fFieldNo = -1;
      // Fields of 4 and 8 bytes get the offsets 0 and 5, and the area ends up 14 bytes long.
      field->fOffset = static_cast<Integer>(calcSize);
      // A presence byte, then the value.
      calcSize += static_cast<Int64>(field->DataSize()) + 1;
      // Offsets stay 32-bit: refuse a layout that would not fit.
      if (field->DataSize() < 0 || calcSize > INT32_MAX) DatabaseError(SRecordTooLarge, this);
    } else if (dynamic_cast<TObjectField*>(field)) {
      // A structured field holds no value: its elements are bound on their own.
      const TFieldDef* def = fFieldDefList->Find(field->FullName());
      field->fFieldNo = def ? def->FieldNo() : 0;
    } else {
      TFieldDef* def = fFieldDefList->FieldByName(field->FullName(), this);
      // The types must agree, apart from a few pairs where a general field type may stand over a
      // more specific definition. It works in that direction only: a string field accepts a
      // fixed-length definition, not the reverse.
      if (field->DataType() != def->DataType() &&
          !(field->DataType() == ftString && def->DataType() == ftFixedChar) &&
          !(field->DataType() == ftWideString && def->DataType() == ftFixedWideChar) &&
          !(field->DataType() == ftMemo && (def->DataType() == ftFmtMemo || def->DataType() == ftOraClob)) &&
          !(field->DataType() == ftBlob && (def->DataType() == ftTypedBinary || def->DataType() == ftOraBlob)))
        DatabaseErrorFmt(SFieldTypeMismatch,
                         {field->DisplayName(), FieldTypeName(field->DataType()), FieldTypeName(def->DataType())}, this);
      field->fFieldNo = def->FieldNo();
      if (field->IsBlob()) {
        field->fSize = def->Size();
        // For a blob the offset is its running number among the blobs (0, 1, 2), not a byte
        // position.
        field->fOffset = blobs++;
      }
    }
    field->Bind(true);
  }
  // Zero after unbinding, which also switches the calculation off: GetCalcFields tests this size.
  fCalcFieldsSize = binding ? static_cast<Integer>(calcSize) : 0;
  fBlobFieldCount = binding ? blobs : 0;
}

// The base class holds no data and reports that there is no value; a descendant supplies the real
// reading.
bool TDataSet::GetFieldData(TField* field, void* buffer) { return false; }

bool TDataSet::GetFieldData(TField* field, TBytes& buffer) {
  // Sized and zeroed beforehand, so the pointer form has DataSize bytes to write to.
  buffer.assign(static_cast<size_t>(field->DataSize()), 0);
  return GetFieldData(field, buffer.data());
}

void TDataSet::SetFieldData(TField* field, const void* buffer) {}

void TDataSet::SetFieldData(TField* field, const TBytes& buffer) {
  // A short buffer never reaches the pointer form.
  if (static_cast<Integer>(buffer.size()) < field->DataSize()) DatabaseErrorFmt(SFieldValueTooLarge, {field->DisplayName()}, this);
  SetFieldData(field, buffer.data());
}

// --- The buffer list ---
void TDataSet::SetBufListSize(Integer value) {
  Integer old = static_cast<Integer>(fBuffers.size());
  if (old == value) return;
  if (value < old) {
    for (Integer i = value; i < old; ++i) FreeRecordBuffer(fBuffers[static_cast<size_t>(i)]);
    fBuffers.resize(static_cast<size_t>(value));
  } else {
    // With the room reserved, push_back cannot fail after a record buffer was allocated, which
    // would leak that buffer.
    fBuffers.reserve(static_cast<size_t>(value));
    while (static_cast<Integer>(fBuffers.size()) < value) fBuffers.push_back(AllocRecordBuffer());
  }
  // The calculation buffer lives exactly as long as the list has entries.
  if (value > 0 && !fCalcBuffer) fCalcBuffer = AllocRecordBuffer();
  if (value == 0 && fCalcBuffer) FreeRecordBuffer(fCalcBuffer);
  if (value == 0) fCalcBuffer = nullptr;
}

// Shrinking keeps the rows that end with the active one. From 10 rows to 4 with row 7 active,
// delta is 7 - 3 = 4: rows 4 to 7 move to 0 to 3 and the active row becomes 3. Growing keeps the
// rows and fetches more.
void TDataSet::SetBufferCount(Integer value) {
  if (value < 1) value = 1;
  if (fBufferCount == value) return;
  if (fBufferCount > value && fRecordCount > 0) {
    // Keep the active record inside the smaller window.
    Integer delta = std::max(0, fActiveRecord - (value - 1));
    for (Integer i = 0; i < value; ++i) MoveBuffer(i + delta, i);
    fActiveRecord -= delta;
    // The value -1 stands for no known cursor row and must not be shifted.
    if (fCurrentRecord != -1) fCurrentRecord -= delta;
    if (fRecordCount > value) fRecordCount = value;
    if (fCurrentRecord >= value) fCurrentRecord = -1;
  }
  // The extra buffer is the spare at index fRecordCount that receives the next fetch, even when
  // the window is full.
  SetBufListSize(value + 1);
  fBufferCount = value;
  // Rows after the window are tried first, and those before it only if places remain.
  GetNextRecords();
  if (fRecordCount < fBufferCount) {
    // Each record fetched before the window moves the active one down itself.
    GetPriorRecords();
    CursorPosChanged();
  }
}

// Empties the window but keeps its buffers. Both BOF and EOF being true is the mark of an empty
// data set.
void TDataSet::ClearBuffers() {
  fRecordCount = 0;
  fActiveRecord = 0;
  fCurrentRecord = -1;
  fBOF = true;
  fEOF = true;
}

void TDataSet::ActivateBuffers() {
  fRecordCount = 1;
  fActiveRecord = 0;
  fBOF = false;
  fEOF = false;
}

// Takes one pointer out and closes the gap, keeping the order of the others: moving index 3 to 0
// turns a b c d into d a b c. No pointer may be lost or doubled, since each buffer is freed
// through this list.
void TDataSet::MoveBuffer(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  // Every scroll of a full window rotates it by one: the pointers move as one block.
  TRecBuf* buffers = fBuffers.data();
  if (curIndex - newIndex == 1 || newIndex - curIndex == 1) {
    std::swap(buffers[curIndex], buffers[newIndex]);
    return;
  }
  TRecBuf buffer = buffers[curIndex];
  if (curIndex < newIndex)
    std::memmove(buffers + curIndex, buffers + curIndex + 1, static_cast<size_t>(newIndex - curIndex) * sizeof(TRecBuf));
  else
    std::memmove(buffers + newIndex + 1, buffers + newIndex, static_cast<size_t>(curIndex - newIndex) * sizeof(TRecBuf));
  buffers[newIndex] = buffer;
}

namespace {
// A scroll of a full window, once per row of a walk: the first buffer goes behind the
// others, moved in blocks without a call (MoveBuffer(0, last)).
inline void RotateWindowLeft(TRecBuf* buffers, Integer last) {
  // A window of one record (a walk without controls) swaps it with the spare.
  if (last == 1) {
    std::swap(buffers[0], buffers[1]);
    return;
  }
  TRecBuf first = buffers[0];
  Integer i = 0;
  for (; i + 4 <= last; i += 4) {
    // Source and target overlap by three pointers, which memcpy does not allow, hence the detour
    // through a local block. With last = 5 one block moves 1 to 4 onto 0 to 3, the tail loop moves
    // 5 to 4, and the first pointer lands in 5.
    TRecBuf block[4];
    std::memcpy(block, buffers + i + 1, sizeof block);
    std::memcpy(buffers + i, block, sizeof block);
  }
  for (; i < last; ++i) buffers[i] = buffers[i + 1];
  buffers[last] = first;
}
}  // namespace

// Places the descendant's cursor on the record held in the given row, unless it is already there.
// The bookmark flag of the row says how: by its record, or at one of the ends. A unidirectional
// cursor cannot seek, so just the index is noted.
void TDataSet::SetCurrentRecord(Integer index) {
  if (fCurrentRecord == index) return;
  if (!fUniDirectional) {
    TRecBuf buffer = fBuffers[static_cast<size_t>(index)];
    switch (GetBookmarkFlag(buffer)) {
      case bfCurrent:
      case bfInserted:
        InternalSetToRecord(buffer);
        break;
      case bfBOF:
        InternalFirst();
        break;
      case bfEOF:
        InternalLast();
        break;
    }
  }
  // Noted last, so a failed seek does not claim a position that was not reached.
  fCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (fRecordCount > 0) SetCurrentRecord(fActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (fRecordCount > 0) {
    // Reading on means continuing from the last row of the window, wherever the cursor was left.
    if (fCurrentRecord != fRecordCount - 1) SetCurrentRecord(fRecordCount - 1);
    if (fState == dsInsert && fCurrentRecord == fActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  // Reads into the spare behind the rows, so a failed fetch leaves the window intact.
  bool ok = GetRecord(fBuffers[static_cast<size_t>(fRecordCount)], mode, true) == grOK;
  if (ok) {
    if (fRecordCount == 0) ActivateBuffers();
    else if (fRecordCount < fBufferCount) ++fRecordCount;
    else RotateWindowLeft(fBuffers.data(), fRecordCount);
    fCurrentRecord = fRecordCount - 1;
  } else {
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  CheckBiDirectional();
  if (fRecordCount > 0) SetCurrentRecord(0);
  bool ok = GetRecord(fBuffers[static_cast<size_t>(fRecordCount)], gmPrior, true) == grOK;
  if (ok) {
    if (fRecordCount == 0) {
      ActivateBuffers();
    } else {
      MoveBuffer(fRecordCount, 0);
      if (fRecordCount < fBufferCount) {
        ++fRecordCount;
        // The new row at the front pushes the active one down. In a full window the index stays,
        // so MoveBy sets it itself; the row that falls out becomes the spare.
        ++fActiveRecord;
      }
    }
    fCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

Integer TDataSet::GetNextRecords() {
  Integer n = 0;
  while (fRecordCount < fBufferCount && GetNextRecord()) ++n;
  return n;
}

Integer TDataSet::GetPriorRecords() {
  Integer n = 0;
  while (fRecordCount < fBufferCount && GetPriorRecord()) ++n;
  return n;
}

// --- Navigation ---
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (fState == dsEdit || fState == dsInsert) {
    // Lets the links write their pending input into the fields, which may set fModified. Testing
    // the flag before this would cancel changes that were already typed.
    UpdateRecord();
    if (fModified) Post();
    else Cancel();
  } else if (fState == dsSetKey) {
    Post();
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  bool reopened = false;
  // A unidirectional cursor cannot go back, so unless it is still at the start it is closed and
  // opened again, which also fetches the first rows.
  if (!fUniDirectional) {
    ClearBuffers();
  } else if (!fBOF) {
    SetActive(false);
    SetActive(true);
    reopened = true;
  }
  {
    TScopeExit atEnd([&] {
      // Fetching clears fBOF, so it is set when the rows are in; this and the event also happen if
      // a fetch fails.
      fBOF = true;
      DataEvent(deDataSetChange, 0);
    });
    if (!reopened) {
      InternalFirst();
      GetNextRecords();
    }
  }
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBiDirectional();
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  {
    TScopeExit atEnd([&] {
      fEOF = true;
      DataEvent(deDataSetChange, 0);
    });
    InternalLast();
    // Each earlier row pushes the active one down, so the last record stays active: with three
    // rows and records 1 to 9 the window ends as 7, 8, 9 with row 2 active.
    GetPriorRecords();
  }
  DoAfterScroll();
}

// Returns the steps really made, negative for backward moves, and fewer than asked when an end is
// reached.
Integer TDataSet::MoveBy(Integer distance) {
  // While browsing CheckBrowseMode has only the links to ask.
  if (fState == dsBrowse) DataEvent(deCheckBrowseMode, 0);
  else CheckBrowseMode();
  Integer result = 0;
  DoBeforeScroll();
  if ((distance > 0 && !fEOF) || (distance < 0 && !fBOF)) {
    fBOF = false;
    fEOF = false;
    Integer oldRecordCount = fRecordCount;
    Integer scrollCount = 0;
    auto notify = [&] {
      // A window that gained rows needs a full redraw; otherwise the links learn by how many rows
      // the contents shifted. With 5 full rows, row 3 active and a move of 3, one step stays
      // inside the window and two fetch, so the shift is -2 and the result 3.
      if (fRecordCount != oldRecordCount) DataEvent(deDataSetChange, 0);
      else DataEvent(deDataSetScroll, scrollCount);
    };
    {
      TScopeExit atEnd([&] { notify(); });
      while (distance > 0) {
        if (fActiveRecord < fRecordCount - 1) {
          ++fActiveRecord;
        } else {
          // Decided before the fetch, which may itself fill the window: a row added to a free
          // place shifts nothing.
          Integer shift = fRecordCount < fBufferCount ? 0 : 1;
          if (!GetNextRecord()) {
            fEOF = true;
            break;
          }
          scrollCount -= shift;
          fActiveRecord = fRecordCount - 1;
        }
        --distance;
        ++result;
      }
      while (distance < 0) {
        if (fActiveRecord > 0) {
          --fActiveRecord;
        } else {
          Integer shift = fRecordCount < fBufferCount ? 0 : 1;
          if (!GetPriorRecord()) {
            fBOF = true;
            break;
          }
          scrollCount += shift;
          // The fetched record went to the front of the window.
          fActiveRecord = 0;
        }
        ++distance;
        --result;
      }
    }
    DoAfterScroll();
  }
  return result;
}

// Rebuilds the window around the cursor's record. Without rmExact a vanished record is replaced by
// the next one, or by the previous one if it was the last, which is what makes it work after a
// delete.
void TDataSet::Resync(TResyncMode mode) {
  if (fUniDirectional) return;
  TRecBuf temp = fBuffers[static_cast<size_t>(fRecordCount)];
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(temp, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, this);
  } else if (GetRecord(temp, gmCurrent, false) != grOK && GetRecord(temp, gmNext, false) != grOK &&
             GetRecord(temp, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of rows wanted above the record: half the window when centering (4 of 9), else as
  // many as before, so that the active row keeps its place on the screen.
  Integer count = (mode & rmCenter) ? (fBufferCount - 1) / 2 : fActiveRecord;
  MoveBuffer(fRecordCount, 0);
  ActivateBuffers();
  TScopeExit atEnd([&] { DataEvent(deDataSetChange, 0); });
  while (count > 0 && GetPriorRecord()) --count;
  GetNextRecords();
  // Near the end of the data too few rows follow, so the free places are filled from above.
  GetPriorRecords();
}

// --- Editing ---
void TDataSet::CheckCanModify() {
  if (!CanModify()) DatabaseError(SDataSetReadOnly, this);
}

// Runs one descendant operation and repeats it for as long as the error event asks for a retry.
// Without an event the action stays daFail and the exception goes on to the caller.
void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      // Repeated on each attempt, because the failed one or the event may have moved the cursor.
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      // The error handler decides: fail with it, abort, or retry.
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort();
    }
  }
}

void TDataSet::InitRecord(TRecBuf buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::CancelPendingEdit() { Cancel(); }

void TDataSet::GetCalcFields(TRecBuf buffer) {
  if (fCalcFieldsSize > 0) CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecBuf buffer) {
  if (fState == dsInternalCalc) return;
  // The fields read and write `buffer` through CalcBuffer while calculating.
  TRecBuf savedBuffer = fCalcBuffer;
  TDataSetState savedState = SetTempState(dsCalcFields);
  fCalcBuffer = buffer;
  TScopeExit atEnd([&] {
    fCalcBuffer = savedBuffer;
    RestoreState(savedState);
  });
  ClearCalcFields(buffer);
  for (TField* field : fFields->List()) {
    // Lookup values come before OnCalcFields, so the handler can build on them. A lookup whose
    // data set is missing or closed keeps the cleared value.
    if (field->FieldKind() != fkLookup) continue;
    TDataSet* source = field->LookupDataSet();
    if (!source || !source->Active() || field->KeyFields().empty()) continue;
    std::vector<TField*> keys;
    GetFieldList(keys, field->KeyFields());
    if (keys.empty()) continue;
    field->SetValue(source->Lookup(field->LookupKeyFields(), ValuesOf(keys), field->LookupResultField()));
  }
  DoOnCalcFields();
}

void TDataSet::Edit() {
  if (fState == dsEdit || fState == dsInsert) return;
  // There is no record to edit in an empty data set, so a new one is started.
  if (fRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  // Done after InternalEdit, so that the derived values match the record as it now stands in the
  // buffer.
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  // The state must be dsInsert before OnNewRecord runs, so that its handler can assign field
  // values.
  SetState(dsInsert);
  {
    // A failing OnNewRecord leaves no half-made record behind.
    TScopeExit undo([&] {
      UpdateCursorPos();
      SetState(dsBrowse);
      Resync(0);
    });
    DoOnNewRecord();
    undo.Dismiss();
  }
  // Defaults given by OnNewRecord do not count as input: CheckBrowseMode cancels an untouched new
  // record instead of posting it.
  fModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::PrepareInsertSlot(bool append) {
  if (append) {
    ClearBuffers();
    TRecBuf buffer = fBuffers[0];
    InitRecord(buffer);
    // Replaces the bfInserted set by InitRecord, so that SetCurrentRecord sends the cursor to the
    // end for this row.
    SetBookmarkFlag(buffer, bfEOF);
    fRecordCount = 1;
    fBOF = false;
    // The window shows the last records above the new one.
    GetPriorRecords();
    return;
  }
  // Read before the spare takes over the active slot, as it belongs to the record now standing
  // there. With rows A B C and B active, the result is A, new, B, C, and the new row carries B's
  // bookmark.
  TBookmark oldCurrent = GetBookmark();
  // The new record takes the active slot; the rows from there on move down one.
  MoveBuffer(fRecordCount, fActiveRecord);
  TRecBuf buffer = ActiveBuffer();
  InitRecord(buffer);
  // It remembers the record it stands before, for the cursor and the post.
  if (fRecordCount == 0) SetBookmarkFlag(buffer, bfBOF);
  else if (!oldCurrent.empty()) SetBookmarkData(buffer, oldCurrent);
  if (fRecordCount < fBufferCount) ++fRecordCount;
}

void TDataSet::Insert() {
  BeginInsertAppend();
  PrepareInsertSlot(false);
  CheckOperation(&TDataSet::InternalInsert, OnEditError);
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  PrepareInsertSlot(true);
  CheckOperation(&TDataSet::InternalInsert, OnEditError);
  EndInsertAppend();
}

void TDataSet::InternalAddRecord(void* buffer, bool append) { InternalAddRecord(static_cast<TRecBuf>(buffer), append); }

// Takes no arguments so that CheckOperation can call it; the append flag travels through
// fAddAppend instead.
void TDataSet::InternalAddActive() { InternalAddRecord(static_cast<void*>(ActiveBuffer()), fAddAppend); }

void TDataSet::FreeFieldBuffers() {
  for (TField* field : fFields->List()) {
    auto* blob = dynamic_cast<TBlobField*>(field);
    if (!blob || !blob->Modified()) continue;
    blob->SetModified(false);
    CloseBlob(blob);
  }
}

void TDataSet::SetFields(const std::vector<Variant>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // An empty Variant leaves its field as InitRecord set it, so a caller can skip a column.
    // Values are matched to the fields by position.
    if (values[i].IsEmpty()) continue;
    fFields->Fields(static_cast<Integer>(i))->SetValue(values[i]);
  }
}

// Adds a complete record in one go. Unlike Insert and Append it does not go through
// EndInsertAppend, so neither OnNewRecord nor AfterInsert fires.
void TDataSet::AddRecord(const std::vector<Variant>& values, bool append) {
  BeginInsertAppend();
  PrepareInsertSlot(append);
  {
    // The caller still has the values; the half-made record goes.
    TScopeExit undo([&] {
      // If InternalInsert failed, the state is not yet dsInsert and no field has been assigned, so
      // there are no blobs to release.
      if (fState == dsInsert) FreeFieldBuffers();
      SetState(dsBrowse);
      Resync(0);
    });
    CheckOperation(&TDataSet::InternalInsert, OnEditError);
    SetState(dsInsert);
    SetFields(values);
    DoBeforePost();
    fAddAppend = append;
    CheckOperation(&TDataSet::InternalAddActive, OnPostError);
    undo.Dismiss();
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
  DoAfterScroll();
}

void TDataSet::AppendRecord(const std::vector<Variant>& values) { AddRecord(values, true); }
void TDataSet::InsertRecord(const std::vector<Variant>& values) { AddRecord(values, false); }

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoBeforeRefresh();
  // The refresh starts from the active record, so the Resync that follows can find it again.
  UpdateCursorPos();
  {
    TScopeExit atEnd([&] { Resync(0); });
    InternalRefresh();
  }
  DoAfterRefresh();
}

void TDataSet::UpdateRecord() {
  if (fState != dsEdit && fState != dsInsert && fState != dsSetKey) DatabaseError(SNotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Post() {
  UpdateRecord();
  if (fState != dsEdit && fState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  // If this fails, the exception leaves the state and the field buffers as they are, so the user
  // can correct the record and post again.
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  FreeFieldBuffers();
  // Back to browse before Resync, because GetNextRecord chooses its reading mode differently while
  // inserting.
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (fState != dsEdit && fState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // No error event is passed, so a failing cancel is raised at once and never retried.
  CheckOperation(&TDataSet::InternalCancel, TDataSetErrorEvent());
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // A record still being inserted is not stored yet, so deleting it means cancelling it.
  if (fState == dsInsert || fState == dsSetKey) {
    Cancel();
    return;
  }
  if (fRecordCount == 0) DatabaseError(SDataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  DoAfterDelete();
  DoAfterScroll();
}

// --- Bookmarks ---
void TDataSet::CheckBookmarkSize(const TBookmark& bookmark) {
  // The length is checked before the raw pointer forms are used, since those receive no length.
  if (static_cast<Integer>(bookmark.size()) != fBookmarkSize || fBookmarkSize <= 0) DatabaseError(SInvalidBookmark, this);
}

void TDataSet::GetBookmarkData(TRecBuf buffer, TBookmark& data) {
  data.assign(static_cast<size_t>(fBookmarkSize), 0);
  if (fBookmarkSize > 0) GetBookmarkData(buffer, data.data());
}

void TDataSet::SetBookmarkData(TRecBuf buffer, const TBookmark& data) {
  CheckBookmarkSize(data);
  SetBookmarkData(buffer, const_cast<Byte*>(data.data()));
}

void TDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  CheckBookmarkSize(bookmark);
  InternalGotoBookmark(const_cast<Byte*>(bookmark.data()));
}

// Only a row with the flag bfCurrent stands for a stored record; a new row has no bookmark of its
// own.
bool TDataSet::BookmarkAvailable() {
  return (fState == dsBrowse || fState == dsEdit || fState == dsInsert) && !IsEmpty() &&
         GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
}

// The result is empty when there is nothing to mark. GotoBookmark ignores an empty bookmark, so
// the two can be paired without a test.
TBookmark TDataSet::GetBookmark() {
  TBookmark result;
  if (BookmarkAvailable()) GetBookmarkData(ActiveBuffer(), result);
  return result;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(bookmark);
  // Raises an error if the marked record is gone, rather than settling on a neighbour, and puts
  // the record in the middle of the window.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// --- Events ---
void TDataSet::DoBeforeOpen() {
  if (BeforeOpen) BeforeOpen(this);
}
void TDataSet::DoAfterOpen() {
  if (AfterOpen) AfterOpen(this);
}
void TDataSet::DoBeforeClose() {
  if (BeforeClose) BeforeClose(this);
}
void TDataSet::DoAfterClose() {
  if (AfterClose) AfterClose(this);
}
void TDataSet::DoBeforeScroll() {
  if (BeforeScroll) BeforeScroll(this);
}
void TDataSet::DoAfterScroll() {
  if (AfterScroll) AfterScroll(this);
}

#define PM_DATASET_TRIGGER(Name, Event) \
  void TDataSet::Name() {               \
    if (Event) Event(this);             \
  }
// In Post the Before handler runs outside CheckOperation, so an exception from it stops the post,
// keeps the record in edit and does not reach OnPostError.
PM_DATASET_TRIGGER(DoBeforeEdit, BeforeEdit)
PM_DATASET_TRIGGER(DoAfterEdit, AfterEdit)
PM_DATASET_TRIGGER(DoBeforeInsert, BeforeInsert)
PM_DATASET_TRIGGER(DoAfterInsert, AfterInsert)
PM_DATASET_TRIGGER(DoBeforePost, BeforePost)
PM_DATASET_TRIGGER(DoAfterPost, AfterPost)
PM_DATASET_TRIGGER(DoBeforeCancel, BeforeCancel)
PM_DATASET_TRIGGER(DoAfterCancel, AfterCancel)
PM_DATASET_TRIGGER(DoBeforeDelete, BeforeDelete)
PM_DATASET_TRIGGER(DoAfterDelete, AfterDelete)
PM_DATASET_TRIGGER(DoOnNewRecord, OnNewRecord)
PM_DATASET_TRIGGER(DoOnCalcFields, OnCalcFields)
PM_DATASET_TRIGGER(DoBeforeRefresh, BeforeRefresh)
PM_DATASET_TRIGGER(DoAfterRefresh, AfterRefresh)
#undef PM_DATASET_TRIGGER
