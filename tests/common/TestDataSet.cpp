/*
 * Keeps rows in a vector and presents them to the TDataSet base class through flat record buffers
 * whose layout is computed from the columns. GetRecord moves the cursor and copies a row into a
 * buffer, field access works on the buffer that the current state selects, and a post copies that
 * buffer back into a row. Rows are identified by a numeric id that doubles as the bookmark, so a
 * position survives inserts and removals around it. Blob values stay outside the record: edits
 * wait in a cache keyed by buffer address until a post stores them.
 */
#include "common/TestDataSet.h"

#include <algorithm>
#include <cstring>

#include "sys/data/DBConsts.h"

PM_CLASS_IMPL(TTestDataSet)

String GetModeName(TGetMode mode) {
  // Indexed by the enum value, as in the other name tables here, so the names must keep the order
  // in which the enumeration is declared.
  static const Char* const names[] = {u"gmCurrent", u"gmNext", u"gmPrior"};
  return names[mode];
}

String GetResultName(TGetResult result) {
  static const Char* const names[] = {u"grOK", u"grBOF", u"grEOF", u"grError"};
  return names[result];
}

String DataEventName(TDataEvent event) {
  static const Char* const names[] = {
      u"deFieldChange", u"deRecordChange", u"deDataSetChange", u"deDataSetScroll", u"deLayoutChange",
      u"deUpdateRecord", u"deUpdateState", u"deCheckBrowseMode", u"dePropertyChange", u"deFieldListChange",
      u"deFocusControl", u"deParentScroll", u"deConnectChange", u"deReconcileError", u"deDisabledStateChange"};
  return names[event];
}

TTestDataSet::TTestDataSet(TComponent* owner) : TDataSet(owner) {}

void TTestDataSet::BeforeDestruction() {
  inherited::BeforeDestruction();
}

String TTestDataSet::StateName() const {
  static const Char* const names[] = {u"dsInactive", u"dsBrowse", u"dsEdit", u"dsInsert", u"dsSetKey",
                                      u"dsCalcFields", u"dsFilter", u"dsNewValue", u"dsOldValue",
                                      u"dsCurValue", u"dsBlockRead", u"dsInternalCalc", u"dsOpening"};
  return names[State()];
}

// Accepts a type only if it has a fixed native size or is a blob. The trailing 0 is a placeholder
// offset that Layout fills in. Add all columns before the first row, since existing rows keep the
// bytes of the earlier layout.
void TTestDataSet::AddColumn(const String& name, TFieldType type, Integer size, bool required) {
  if (NativeDataSize(type, size) <= 0 && !IsBlobType(type)) DatabaseErrorFmt(DBConsts::SUnknownFieldType, {name}, this);
  if (Active()) DatabaseError(DBConsts::SDataSetOpen, this);
  fColumns.push_back(TColumn{name, type, size, required, 0});
  Layout();
}

// A record is the column values, one flag byte per column, the calculated fields, padding, then
// TRecInfo. With a 4-byte and an 8-byte column the offsets are 0 and 4, the flags sit at 12 and
// 13, and fDataSize is 14; without calculated fields TRecInfo starts at (14 + 7) / 8 * 8 = 16.
void TTestDataSet::Layout() {
  Int64 offset = 0;
  for (TColumn& c : fColumns) {
    // Buffers hold live Variant objects at this offset, so it is rounded up to a multiple of 16:
    // 20 becomes 32, and 32 stays.
    if (c.Type == ftVariant) offset = (offset + 15) / 16 * 16;
    c.Offset = static_cast<Integer>(offset);
    offset += NativeDataSize(c.Type, c.Size);
  }
  offset += static_cast<Int64>(fColumns.size());
  Int64 info = offset + CalcFieldsSize();
  info = (info + 7) / 8 * 8;
  // The sums are kept in Int64 so that this check sees the true total before the casts to Integer
  // below.
  if (info + static_cast<Int64>(sizeof(TRecInfo)) > INT32_MAX) DatabaseError(DBConsts::SRecordTooLarge, this);
  fDataSize = static_cast<Integer>(offset);
  fInfoOffset = static_cast<Integer>(info);
  fRecordSize = fInfoOffset + static_cast<Integer>(sizeof(TRecInfo));
}

// Missing trailing values leave their columns null, and surplus values are ignored. Returns the id
// of the new row, which is the handle for RemoveRow and SetRowBlob.
Integer TTestDataSet::AddRow(const std::vector<Variant>& values) {
  TRow row{fNextId++, TBytes(static_cast<size_t>(fDataSize), 0), std::vector<Variant>(fColumns.size()),
           std::vector<TBytes>(fColumns.size())};
  for (size_t i = 0; i < fColumns.size() && i < values.size(); ++i) {
    const TColumn& c = fColumns[i];
    const Variant& v = values[i];
    Byte* p = row.Data.data() + c.Offset;
    if (v.IsNull() || v.IsEmpty()) continue;
    // The flags fill the last bytes of the data part: with fDataSize 14 and two columns, column 1
    // has its flag at 14 - 2 + 1 = 13. A value of 1 means not null.
    row.Data[static_cast<size_t>(fDataSize) - fColumns.size() + i] = 1;
    switch (c.Type) {
      case ftString: case ftFixedChar: NativeFormat::PutAnsi(p, c.Size, v.AsString()); break;
      case ftGuid: NativeFormat::PutAnsi(p, 38, v.AsString()); break;
      case ftWideString: case ftFixedWideChar: NativeFormat::PutWide(p, c.Size, v.AsString()); break;
      // Numbers are copied with memcpy because columns are packed and may start at an unaligned
      // offset.
      case ftSmallint: { int16_t x = static_cast<int16_t>(v.AsInteger()); std::memcpy(p, &x, 2); break; }
      case ftWord: case ftBoolean: {
        uint16_t x = c.Type == ftBoolean ? (v.AsBoolean() ? 1 : 0) : static_cast<uint16_t>(v.AsInteger());
        std::memcpy(p, &x, 2);
        break;
      }
      case ftInteger: case ftAutoInc: { int32_t x = v.AsInteger(); std::memcpy(p, &x, 4); break; }
      case ftLargeint: { Int64 x = v.AsInt64(); std::memcpy(p, &x, 8); break; }
      case ftFloat: case ftCurrency: { double x = v.AsDouble(); std::memcpy(p, &x, 8); break; }
      case ftDate: case ftTime: case ftDateTime: NativeFormat::PutDateTime(p, c.Type, v.AsDateTime()); break;
      case ftVarBytes: NativeFormat::PutVarBytes(p, c.Size, v.AsBytes()); break;
      // The value goes to Vars and the row's own bytes stay zero, so copying Data into a buffer
      // never duplicates a live Variant.
      case ftVariant: row.Vars[i] = v; break;
      case ftMemo: {
        AnsiString a = StringToAnsi(v.AsString());
        row.Blobs[i].assign(a.begin(), a.end());
        break;
      }
      case ftWideMemo: {
        String w = v.AsString();
        row.Blobs[i].resize(w.size() * 2);
        if (!w.empty()) std::memcpy(row.Blobs[i].data(), w.data(), w.size() * 2);
        break;
      }
      // A value that is not an array gives an empty blob, which GetFieldData reports as null even
      // though the flag byte is set.
      case ftBlob: case ftGraphic: row.Blobs[i] = v.IsArray() ? v.AsBytes() : TBytes(); break;
      default: {
        TBytes b = v.AsBytes();
        // Bytes beyond the column's size are cut off; a shorter value leaves the rest zero.
        if (!b.empty()) std::memcpy(p, b.data(), std::min<size_t>(b.size(), static_cast<size_t>(NativeDataSize(c.Type, c.Size))));
      }
    }
  }
  fRows.push_back(std::move(row));
  return fRows.back().Id;
}

// An unknown id is ignored. With rows A, B, C and the cursor on B (1), removing A moves the cursor
// to 0. Removing B leaves it at 1 and sets fCrack, so the next forward read returns C. fCursorId
// still names B then, so a gmCurrent read gives grError.
void TTestDataSet::RemoveRow(Integer id) {
  Integer i = IndexOfId(id);
  if (i < 0) return;
  fRows.erase(fRows.begin() + i);
  // The cursor keeps its place: on the removed row it sits before the next one.
  if (i < fCursor) --fCursor;
  else if (i == fCursor) fCrack = true;
}

Integer TTestDataSet::IndexOfId(Integer id) const {
  for (size_t i = 0; i < fRows.size(); ++i)
    if (fRows[i].Id == id) return static_cast<Integer>(i);
  return -1;
}

// Returns 0 when the data set is closed or empty.
Integer TTestDataSet::ActiveRowId() {
  if (!Active() || IsEmpty()) return 0;
  return Info(ActiveBuffer())->Id;
}

// --- Buffers ---
TRecBuf TTestDataSet::AllocRecordBuffer() {
  if (LogBuffers) L(u"AllocRecordBuffer");
  // Zeroed because ReleaseVariants will treat the variant slots as live objects, and zero bytes
  // are an empty variant.
  auto* buf = new Byte[static_cast<size_t>(fRecordSize)];
  std::memset(buf, 0, static_cast<size_t>(fRecordSize));
  return buf;
}

// Must run before a buffer is overwritten or freed, because memset, memcpy and delete[] on bytes
// run no Variant destructor.
void TTestDataSet::ReleaseVariants(TRecBuf buffer) {
  for (size_t i = 0; i < fColumns.size(); ++i)
    if (fColumns[i].Type == ftVariant) NativeFormat::ClearVariant(VarAt(buffer, i));
}

void TTestDataSet::FreeRecordBuffer(TRecBuf& buffer) {
  if (LogBuffers) L(u"FreeRecordBuffer");
  ReleaseVariants(buffer);
  // The cache is keyed by address, and a later allocation may get this same address; a leftover
  // entry would then show another record's blobs.
  fBlobCache.erase(buffer);
  delete[] buffer;
  buffer = nullptr;
}

// Decides which record field access sees. In a state without a buffer, or when browsing an empty
// set, the result is null: reads then report null and SetFieldData raises SNotEditing.
TRecBuf TTestDataSet::ActiveRecBuf() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return fFilterBuffer;
    default: return nullptr;
  }
}

bool TTestDataSet::Accept(TRecBuf buffer) {
  if (!Filtered() || !OnFilterRecord) return true;
  // The filter reads the candidate record where it was fetched.
  fFilterBuffer = buffer;
  // In dsFilter state ActiveRecBuf returns fFilterBuffer, so fields read inside the handler come
  // from the candidate. The old state has to come back on an exception too, or later reads would
  // keep using that buffer.
  TDataSetState old = SetTempState(dsFilter);
  bool accept = true;
  try {
    OnFilterRecord(this, accept);
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
  return accept;
}

// The cursor runs from -1 (before the first row) to RowCount (after the last). With three rows,
// gmNext from -1 visits 0, 1 and 2, then sets 3 and returns grEOF. Rows that the filter rejects
// are skipped in both directions, though the buffer has been filled with them.
TGetResult TTestDataSet::GetRecord(TRecBuf buffer, TGetMode mode, bool doCheck) {
  Integer n = RowCount();
  TGetResult result = grOK;
  auto fill = [&](Integer index) {
    const TRow& row = fRows[static_cast<size_t>(index)];
    // Released first, so the zero bytes copied over them are empty variants again.
    ReleaseVariants(buffer);
    std::memcpy(buffer, row.Data.data(), row.Data.size());
    for (size_t i = 0; i < fColumns.size(); ++i)
      if (fColumns[i].Type == ftVariant) NativeFormat::PutVariant(VarAt(buffer, i), row.Vars[i]);
    std::memset(buffer + fDataSize, 0, static_cast<size_t>(fInfoOffset - fDataSize));
    Info(buffer)->Id = row.Id;
    Info(buffer)->Flag = bfCurrent;
    // Cached blob edits belonged to the record that was in this buffer before.
    fBlobCache.erase(buffer);
    // Calculated before Accept runs, so a filter can read calculated fields.
    GetCalcFields(buffer);
  };
  switch (mode) {
    case gmNext:
      // After a deletion the cursor index already names the following row. Stepping back once
      // makes the increment below land on it instead of skipping it; gmPrior needs no such step.
      if (fCrack) --fCursor;
      fCrack = false;
      for (;;) {
        if (fCursor >= n - 1) {
          fCursor = n;
          fCursorId = 0;
          result = grEOF;
          break;
        }
        ++fCursor;
        fCursorId = fRows[static_cast<size_t>(fCursor)].Id;
        fill(fCursor);
        if (Accept(buffer)) break;
      }
      break;
    case gmPrior:
      fCrack = false;
      for (;;) {
        if (fCursor <= 0) {
          fCursor = -1;
          fCursorId = 0;
          result = grBOF;
          break;
        }
        --fCursor;
        fCursorId = fRows[static_cast<size_t>(fCursor)].Id;
        fill(fCursor);
        if (Accept(buffer)) break;
      }
      break;
    case gmCurrent: {
      // Looked up by id, since rows may have been inserted or removed and the index may have
      // shifted. Id 0 means there is no current row.
      Integer i = fCursorId ? IndexOfId(fCursorId) : -1;
      if (i < 0) {
        result = grError;
      } else {
        fCursor = i;
        fill(i);
        // A current row that the filter rejects is an error; no neighbour is tried.
        if (!Accept(buffer)) result = grError;
      }
      break;
    }
  }
  L(u"GetRecord(" + GetModeName(mode) + u")=" + GetResultName(result));
  if (result == grError && doCheck) DatabaseError(DBConsts::SNoDataFound, this);
  return result;
}

// --- Opening ---
void TTestDataSet::InternalInitFieldDefs() {
  L(u"InternalInitFieldDefs");
  // Here the field definitions are the source and the columns follow them; otherwise the
  // definitions are rebuilt from the columns.
  if (ColumnsFromDefs) {
    std::vector<TColumn> columns;
    for (Integer i = 0; i < FieldDefs()->Count(); ++i) {
      TFieldDef* d = FieldDefs()->Items(i);
      if (NativeDataSize(d->DataType(), d->Size()) <= 0 && !IsBlobType(d->DataType()))
        DatabaseErrorFmt(DBConsts::SUnknownFieldType, {d->Name()}, this);
      columns.push_back(TColumn{d->Name(), d->DataType(), d->Size(), d->Required(), 0});
    }
    auto same = [](const TColumn& a, const TColumn& b) {
      return a.Name == b.Name && a.Type == b.Type && a.Size == b.Size;
    };
    // Rows survive reopening as long as names, types and sizes match. Otherwise they are dropped,
    // because their bytes were laid out for the old columns. A change of the required setting
    // alone does not count.
    if (!std::equal(columns.begin(), columns.end(), fColumns.begin(), fColumns.end(), same)) {
      fColumns = std::move(columns);
      fRows.clear();
      Layout();
    }
    return;
  }
  FieldDefs()->Clear();
  for (const TColumn& c : fColumns) FieldDefs()->Add(c.Name, c.Type, c.Size, c.Required);
}

void TTestDataSet::InternalOpen() {
  L(u"InternalOpen");
  InternalInitFieldDefs();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // Repeated after binding because the place of TRecInfo depends on the size of the calculated
  // fields.
  Layout();
  SetBookmarkSize(static_cast<Integer>(sizeof(Integer)));
  // Before the first row, so the first gmNext returns row 0.
  fCursor = -1;
  fCursorId = 0;
  fCursorOpen = true;
}

void TTestDataSet::InternalClose() {
  L(u"InternalClose");
  BindFields(false);
  fCursorOpen = false;
}

void TTestDataSet::InternalFirst() {
  fCrack = false;
  L(u"InternalFirst");
  fCursor = -1;
  fCursorId = 0;
}

void TTestDataSet::InternalLast() {
  fCrack = false;
  L(u"InternalLast");
  // One past the last row, so the next gmPrior returns the last one.
  fCursor = RowCount();
  fCursorId = 0;
}

void TTestDataSet::InternalGotoBookmark(void* bookmark) {
  Integer id;
  std::memcpy(&id, bookmark, sizeof(id));
  L(u"InternalGotoBookmark(" + IntToStr(id) + u")");
  // The id is kept even if no row has it. The cursor index then stays, and a following gmCurrent
  // read reports grError.
  fCursorId = id;
  fCrack = false;
  Integer i = IndexOfId(id);
  if (i >= 0) fCursor = i;
}

void TTestDataSet::InternalSetToRecord(TRecBuf buffer) {
  Integer id = Info(buffer)->Id;
  L(u"InternalSetToRecord(" + IntToStr(id) + u")");
  fCursorId = id;
  fCrack = false;
  Integer i = IndexOfId(id);
  if (i >= 0) fCursor = i;
}

void TTestDataSet::GetBookmarkData(TRecBuf buffer, void* data) {
  L(u"GetBookmarkData");
  std::memcpy(data, &Info(buffer)->Id, sizeof(Integer));
}

void TTestDataSet::SetBookmarkData(TRecBuf buffer, void* data) {
  L(u"SetBookmarkData");
  // For an inserted record this id is that of a neighbour, which InsertPosition uses as the row to
  // insert before.
  std::memcpy(&Info(buffer)->Id, data, sizeof(Integer));
}

TBookmarkFlag TTestDataSet::GetBookmarkFlag(TRecBuf buffer) {
  if (LogBuffers) L(u"GetBookmarkFlag");
  return Info(buffer)->Flag;
}

void TTestDataSet::SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag value) {
  L(u"SetBookmarkFlag");
  Info(buffer)->Flag = value;
}

void TTestDataSet::InternalHandleException() {
  L(u"InternalHandleException");
  inherited::InternalHandleException();
}

// --- Field data ---
bool TTestDataSet::GetFieldData(TField* field, void* buffer) {
  TRecBuf rec = ActiveRecBuf();
  if (!rec) return false;
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    // A calculated field takes one flag byte followed by its value.
    Byte* p = rec + fDataSize + field->Offset();
    if (!p[0]) return false;
    if (buffer) std::memcpy(buffer, p + 1, static_cast<size_t>(field->DataSize()));
    return true;
  }
  // FieldNo starts at 1. A field number of 0 wraps to the largest size_t, so the range check below
  // catches it as well.
  size_t col = static_cast<size_t>(field->FieldNo() - 1);
  if (col >= fColumns.size()) return false;
  // For blobs emptiness decides null and the flag byte is not consulted; the content itself is
  // read through CreateBlobStream.
  if (IsBlobType(fColumns[col].Type)) return !BlobOf(rec, col).empty();
  if (!rec[static_cast<size_t>(fDataSize) - fColumns.size() + col]) return false;
  // A null buffer asks only whether there is a value.
  if (!buffer) return true;
  // Assigned as a Variant, because a byte copy would leave two objects owning the same content.
  if (fColumns[col].Type == ftVariant) *static_cast<Variant*>(buffer) = *VarAt(rec, col);
  else std::memcpy(buffer, rec + fColumns[col].Offset, static_cast<size_t>(field->DataSize()));
  return true;
}

// False means the caller has to use the copying read; true with null data means the field is null.
// The pointer leads into the record buffer, so it holds only until that buffer is refilled or
// freed.
bool TTestDataSet::GetFieldDataInPlace(TField* field, const Byte*& data) {
  if (!InPlaceReads) return false;
  data = nullptr;
  TRecBuf rec = ActiveRecBuf();
  size_t col = static_cast<size_t>(field->FieldNo() - 1);
  bool calculated = field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup;
  // Blobs live outside the record: their reads copy.
  if (rec && !calculated && col < fColumns.size() && IsBlobType(fColumns[col].Type)) return false;
  ++InPlaceAnswers;
  if (!rec) return true;
  if (calculated) {
    const Byte* p = rec + fDataSize + field->Offset();
    if (p[0]) data = p + 1;
  } else if (col < fColumns.size() && rec[static_cast<size_t>(fDataSize) - fColumns.size() + col]) {
    data = rec + fColumns[col].Offset;
  }
  return true;
}

void TTestDataSet::SetFieldData(TField* field, const void* buffer) {
  TRecBuf rec = ActiveRecBuf();
  if (!rec) DatabaseError(DBConsts::SNotEditing, this);
  // Runs before any byte changes, so a validation that raises leaves the record as it was.
  field->Validate(buffer);
  size_t n = static_cast<size_t>(field->DataSize());
  if (field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) {
    Byte* p = rec + fDataSize + field->Offset();
    p[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(p + 1, buffer, n);
  } else {
    size_t col = static_cast<size_t>(field->FieldNo() - 1);
    size_t flag = static_cast<size_t>(fDataSize) - fColumns.size() + col;
    Byte* p = rec + fColumns[col].Offset;
    rec[flag] = buffer ? 1 : 0;
    // With write-through on, the stored row is changed at once, without a post. A record whose id
    // matches no row changes only its buffer.
    Integer i = fWriteThrough ? IndexOfId(Info(rec)->Id) : -1;
    if (fColumns[col].Type == ftVariant) {
      *VarAt(rec, col) = buffer ? *static_cast<const Variant*>(buffer) : Variant();
      if (i >= 0) fRows[static_cast<size_t>(i)].Vars[col] = *VarAt(rec, col);
      if (i >= 0) fRows[static_cast<size_t>(i)].Data[flag] = rec[flag];
    } else {
      if (buffer) std::memcpy(p, buffer, n);
      else std::memset(p, 0, n);
      // Through to the row, so a re-read shows the value (variant bytes stay zero there).
      if (i >= 0) {
        TBytes& data = fRows[static_cast<size_t>(i)].Data;
        std::memcpy(data.data() + fColumns[col].Offset, p, n);
        data[flag] = rec[flag];
      }
    }
  }
  // No change event while calculating or filtering, where writes are not user edits.
  if (State() != dsCalcFields && State() != dsFilter) DataEvent(deFieldChange, reinterpret_cast<NativeInt>(field));
}

// The 1-based position among all stored rows, including those a filter hides; RecordCount counts
// the same way.
Integer TTestDataSet::RecNo() {
  if (!Active() || IsEmpty()) return -1;
  Integer i = IndexOfId(Info(ActiveBuffer())->Id);
  return i < 0 ? -1 : i + 1;
}

Integer TTestDataSet::RecordCount() { return Active() ? RowCount() : -1; }

bool TTestDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() != sizeof(Integer)) return false;
  Integer id;
  std::memcpy(&id, bookmark.data(), sizeof(id));
  return IndexOfId(id) >= 0;
}

// Orders by present row position, not by id: a row with id 9 inserted before id 1 compares as
// smaller. An empty bookmark sorts before a filled one, and an id without a row has index -1 and
// sorts before existing rows.
Integer TTestDataSet::CompareBookmarks(const TBookmark& b1, const TBookmark& b2) {
  if (b1.empty() || b2.empty()) return b1.empty() == b2.empty() ? 0 : (b1.empty() ? -1 : 1);
  Integer id1, id2;
  CheckBookmarkSize(b1);
  CheckBookmarkSize(b2);
  std::memcpy(&id1, b1.data(), sizeof(id1));
  std::memcpy(&id2, b2.data(), sizeof(id2));
  Integer i1 = IndexOfId(id1), i2 = IndexOfId(id2);
  return i1 < i2 ? -1 : (i1 > i2 ? 1 : 0);
}

// --- Editing ---
void TTestDataSet::Step(const String& name) {
  L(name);
  auto it = fFailures.find(name);
  if (it == fFailures.end() || it->second <= 0) return;
  // Counts down before raising: a count of 2 makes the next two calls of this step fail and the
  // third succeed.
  --it->second;
  DatabaseError(name + u" failed", this);
}

void TTestDataSet::StoreRow(TRow& row, TRecBuf buffer) {
  row.Data.assign(buffer, buffer + fDataSize);
  row.Vars.assign(fColumns.size(), Variant());
  row.Blobs.resize(fColumns.size());
  for (size_t i = 0; i < fColumns.size(); ++i) {
    // An edited blob comes from the cache; an untouched one is read from the stored row, so
    // posting another field does not lose it.
    if (IsBlobType(fColumns[i].Type)) row.Blobs[i] = BlobOf(buffer, i);
    if (fColumns[i].Type != ftVariant) continue;
    row.Vars[i] = *VarAt(buffer, i);
    // The row keeps the value in Vars; its bytes stay those of an empty variant.
    std::memset(row.Data.data() + fColumns[i].Offset, 0, sizeof(Variant));
  }
}

void TTestDataSet::InternalInitRecord(TRecBuf buffer) {
  L(u"InternalInitRecord");
  ReleaseVariants(buffer);
  fBlobCache.erase(buffer);
  // Stops at TRecInfo, so the bookmark flag is kept; id 0 marks a record that has no row yet.
  std::memset(buffer, 0, static_cast<size_t>(fInfoOffset));
  Info(buffer)->Id = 0;
}

void TTestDataSet::ClearCalcFields(TRecBuf buffer) {
  std::memset(buffer + fDataSize, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TTestDataSet::InternalPost() {
  // Comes first, so a failure planned for this step leaves the rows and the cursor unchanged.
  Step(u"InternalPost");
  TRecBuf rec = ActiveBuffer();
  Integer at;
  if (State() == dsEdit) {
    at = IndexOfId(Info(rec)->Id);
    if (at < 0) DatabaseError(DBConsts::SRecordNotFound, this);
    StoreRow(fRows[static_cast<size_t>(at)], rec);
  } else {
    AddRowFrom(rec, InsertPosition(rec));
    return;
  }
  fCursor = at;
  fCursorId = fRows[static_cast<size_t>(at)].Id;
  fCrack = false;
}

// Inserting while on index 2 gives 2, and the old row moves to 3. If that row has been removed
// meanwhile, the new one goes to the end.
Integer TTestDataSet::InsertPosition(TRecBuf buffer) {
  // Before the record the insert stood on; appended otherwise.
  Integer at = Info(buffer)->Flag == bfInserted && Info(buffer)->Id != 0 ? IndexOfId(Info(buffer)->Id) : -1;
  return at < 0 ? RowCount() : at;
}

Integer TTestDataSet::AddRowFrom(TRecBuf buffer, Integer at) {
  // The new row gets a fresh id; the one in the buffer may belong to a neighbour.
  TRow row{fNextId++, {}, {}, {}};
  StoreRow(row, buffer);
  fRows.insert(fRows.begin() + at, std::move(row));
  fCursor = at;
  fCursorId = fRows[static_cast<size_t>(at)].Id;
  fCrack = false;
  return fCursorId;
}

void TTestDataSet::InternalAddRecord(TRecBuf buffer, bool append) {
  Step(append ? u"InternalAddRecord(append)" : u"InternalAddRecord(insert)");
  AddRowFrom(buffer, append ? RowCount() : InsertPosition(buffer));
}

// --- Blobs ---
namespace {
bool Matches(const Variant& value, const Variant& key, TLocateOptions options) {
  // Null matches only null, and this is settled before any text or value comparison.
  if (value.IsNull() || key.IsNull()) return value.IsNull() && key.IsNull();
  auto text = [](const Variant& v) {
    return v.VarType() == varUString || v.VarType() == varOleStr || v.VarType() == varString;
  };
  // The locate options apply only when both sides are text; other types are compared by value.
  if (text(value) && text(key)) return LocateTextMatches(value.AsString(), key.AsString(), options);
  return VarSameValue(value, key);
}
}  // namespace

// Returns the first match in storage order and sets index only when the result is true.
bool TTestDataSet::LocateIndex(const String& keyFields, const Variant& keyValues, Integer& index,
                               TLocateOptions options) {
  std::vector<TField*> keys;
  GetFieldList(keys, keyFields);
  CheckBrowseMode();
  // Reads each row through the calculation buffer, the active record untouched.
  TRecBuf buffer = CalcBuffer();
  // In this state ActiveRecBuf returns the calculation buffer, so reading a key field yields the
  // value of the row under test.
  TDataSetState saved = SetTempState(dsCalcFields);
  try {
    for (size_t r = 0; r < fRows.size(); ++r) {
      std::memcpy(buffer, fRows[r].Data.data(), fRows[r].Data.size());
      Info(buffer)->Id = fRows[r].Id;
      Info(buffer)->Flag = bfCurrent;
      bool all = true;
      for (size_t k = 0; k < keys.size() && all; ++k) {
        // A single key takes the value as it is; several keys expect an array, with element 0 for
        // the first field, element 1 for the second.
        Variant key = keys.size() == 1 ? keyValues : keyValues.GetElement({static_cast<Integer>(k)});
        all = Matches(keys[k]->Value(), key, options);
      }
      if (all) {
        index = static_cast<Integer>(r);
        RestoreState(saved);
        return true;
      }
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return false;
}

bool TTestDataSet::Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options) {
  L(u"Locate(" + keyFields + u")");
  Integer index;
  if (!LocateIndex(keyFields, keyValues, index, options)) return false;
  TBookmark mark(sizeof(Integer));
  std::memcpy(mark.data(), &fRows[static_cast<size_t>(index)].Id, sizeof(Integer));
  // Moving through the base class lets it reload its buffers and fire the scroll events.
  GotoBookmark(mark);
  return true;
}

// Leaves the cursor where it is and returns Null if no row matches.
Variant TTestDataSet::Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) {
  L(u"Lookup(" + keyFields + u")");
  Integer index;
  if (!LocateIndex(keyFields, keyValues, index)) return Variant::Null();
  TRecBuf buffer = CalcBuffer();
  TDataSetState saved = SetTempState(dsCalcFields);
  Variant result;
  try {
    std::memcpy(buffer, fRows[static_cast<size_t>(index)].Data.data(), fRows[static_cast<size_t>(index)].Data.size());
    Info(buffer)->Id = fRows[static_cast<size_t>(index)].Id;
    Info(buffer)->Flag = bfCurrent;
    result = FieldValues(resultFields);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return result;
}

TBytes TTestDataSet::BlobOf(TRecBuf buffer, size_t column) {
  auto cached = fBlobCache.find(buffer);
  if (cached != fBlobCache.end()) {
    auto it = cached->second.find(column);
    if (it != cached->second.end()) return it->second;
  }
  Integer i = IndexOfId(Info(buffer)->Id);
  // An inserted record may carry the id of the row it stood on. Without the flag test it would
  // show that neighbour's blob as its own.
  if (i < 0 || Info(buffer)->Flag != bfCurrent) return {};
  return fRows[static_cast<size_t>(i)].Blobs[column];
}

// Changes the stored row directly and sends no event. An unknown id is ignored, a column out of
// range throws, and an edit cached for a buffer still hides the new value.
void TTestDataSet::SetRowBlob(Integer id, Integer column, const TBytes& value) {
  Integer i = IndexOfId(id);
  if (i >= 0) fRows[static_cast<size_t>(i)].Blobs.at(static_cast<size_t>(column)) = value;
}

// A memory copy of the value; a writing stream hands its bytes back to the buffer when
// freed, and tells the data set of the change.
class TTestBlobStream : public TBytesStream {
 public:
  // Opening with bmWrite counts as a change even if nothing is written, so freeing the stream at
  // once stores an empty value.
  TTestBlobStream(TTestDataSet* dataSet, TBlobField* field, TRecBuf buffer, size_t column, TBlobStreamMode mode)
      : TBytesStream(mode == bmWrite ? TBytes() : dataSet->BlobOf(buffer, column)),
        fDataSet(dataSet), fField(field), fBuffer(buffer), fColumn(column), fMode(mode) {
    // Opening to write truncates.
    fModified = mode == bmWrite;
  }
  Int64 Write(const void* buffer, Int64 count) override {
    if (fMode == bmRead) return 0;
    fModified = true;
    return TBytesStream::Write(buffer, count);
  }
  void SetSize(Int64 newSize) override {
    if (fMode == bmRead) return;
    fModified = true;
    TBytesStream::SetSize(newSize);
  }
  // Hands the value over while the object is still complete. An exception from the change event is
  // caught here so that it cannot interrupt the destruction.
  void BeforeDestruction() override {
    if (fModified) {
      fDataSet->fBlobCache[fBuffer][fColumn] = Bytes();
      fField->SetModified(true);
      try {
        fDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(fField));
      } catch (...) {
        fDataSet->InternalHandleException();
      }
    }
    TBytesStream::BeforeDestruction();
  }

 private:
  TTestDataSet* fDataSet;
  TBlobField* fField;
  // The address taken when the stream was opened, so the stream must be freed while this buffer
  // still holds the same record.
  TRecBuf fBuffer;
  size_t fColumn;
  TBlobStreamMode fMode;
  bool fModified;
};

TStream* TTestDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  auto* blob = dynamic_cast<TBlobField*>(field);
  size_t col = static_cast<size_t>(field->FieldNo() - 1);
  if (!blob || col >= fColumns.size() || !IsBlobType(fColumns[col].Type))
    DatabaseErrorFmt(DBConsts::SFieldAccessError, {field->DisplayName(), String(u"Blob")}, this);
  TRecBuf rec = ActiveRecBuf();
  if (mode != bmRead) {
    if (State() != dsEdit && State() != dsInsert) DatabaseError(DBConsts::SNotEditing, this);
    if (field->ReadOnly()) DatabaseErrorFmt(DBConsts::SFieldReadOnly, {field->DisplayName()}, this);
  }
  // Without a record a read gets an empty stream. Writing modes do not come this far without edit
  // or insert state.
  if (!rec) return New<TBytesStream>();
  return New<TTestBlobStream>(this, blob, rec, col, mode);
}

void TTestDataSet::CloseBlob(TField* field) {
  L(u"CloseBlob(" + field->FieldName() + u")");
  auto cached = fBlobCache.find(ActiveBuffer());
  // Forgets the pending edit of this one column; later reads fall back to the stored row.
  if (cached != fBlobCache.end()) cached->second.erase(static_cast<size_t>(field->FieldNo() - 1));
}

void TTestDataSet::InternalDelete() {
  Step(u"InternalDelete");
  Integer i = IndexOfId(Info(ActiveBuffer())->Id);
  if (i < 0) DatabaseError(DBConsts::SRecordNotFound, this);
  fRows.erase(fRows.begin() + i);
  // The cursor sits in the gap: the next row follows, the deleted one is gone.
  fCursor = i;
  fCrack = true;
}

// The text is passed on before the inherited call, so it precedes whatever an event handler fired
// by the base class does.
#define PM_TEST_TRIGGER(Name, Text) \
  void TTestDataSet::Name() {       \
    L(Text);                        \
    inherited::Name();              \
  }
PM_TEST_TRIGGER(DoBeforeEdit, u"BeforeEdit")
PM_TEST_TRIGGER(DoAfterEdit, u"AfterEdit")
PM_TEST_TRIGGER(DoBeforeInsert, u"BeforeInsert")
PM_TEST_TRIGGER(DoAfterInsert, u"AfterInsert")
PM_TEST_TRIGGER(DoBeforePost, u"BeforePost")
PM_TEST_TRIGGER(DoAfterPost, u"AfterPost")
PM_TEST_TRIGGER(DoBeforeCancel, u"BeforeCancel")
PM_TEST_TRIGGER(DoAfterCancel, u"AfterCancel")
PM_TEST_TRIGGER(DoBeforeDelete, u"BeforeDelete")
PM_TEST_TRIGGER(DoAfterDelete, u"AfterDelete")
PM_TEST_TRIGGER(DoOnNewRecord, u"OnNewRecord")
PM_TEST_TRIGGER(DoOnCalcFields, u"OnCalcFields")
PM_TEST_TRIGGER(DoBeforeRefresh, u"BeforeRefresh")
PM_TEST_TRIGGER(DoAfterRefresh, u"AfterRefresh")
#undef PM_TEST_TRIGGER

// --- Events ---
void TTestDataSet::DataEvent(TDataEvent event, NativeInt info) {
  // The meaning of info depends on the event: a field pointer for deFieldChange, a pointer to a
  // field pointer for deFocusControl, and a plain number otherwise. Reading it as the wrong kind
  // would dereference a number.
  String arg = event == deFieldChange    ? reinterpret_cast<TField*>(info)->FieldName()
               : event == deFocusControl ? (*reinterpret_cast<TField**>(info))->FieldName()
                                                                  : IntToStr(static_cast<Int64>(info));
  L(u"DataEvent(" + DataEventName(event) + u"," + arg + u")");
  inherited::DataEvent(event, info);
}

void TTestDataSet::DoBeforeOpen() {
  L(u"BeforeOpen");
  inherited::DoBeforeOpen();
}
void TTestDataSet::DoAfterOpen() {
  L(u"AfterOpen");
  inherited::DoAfterOpen();
}
void TTestDataSet::DoBeforeClose() {
  L(u"BeforeClose");
  inherited::DoBeforeClose();
}
void TTestDataSet::DoAfterClose() {
  L(u"AfterClose");
  inherited::DoAfterClose();
}
void TTestDataSet::DoBeforeScroll() {
  L(u"BeforeScroll");
  inherited::DoBeforeScroll();
}
void TTestDataSet::DoAfterScroll() {
  L(u"AfterScroll");
  inherited::DoAfterScroll();
}
