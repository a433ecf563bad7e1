/*
 * Moves row values between typed parameters and the flat byte buffers that fields read, and keeps
 * what belongs to a row: blob streams, calculated values, flag and bookmark. UpdateRecordLayout
 * must fix the offsets before buffers are allocated or filled. FetchRecord then loads a buffer
 * from a row of parameters through a cached copy plan; fields read it in place or through
 * GetFieldData and change it through SetFieldData or a blob stream. The master link refreshes the
 * data set when the master's values change, and the keys sorter turns a sort request into the
 * order of a business object key.
 */
#include "datasets/uDataset.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uPmLogKinds.h"
#include "controls/iDataSet.h"
#include "controls/iNCLDialogs.h"
#include "businessobjects/uBusinessStructure.h"
#include "runtime/iZOZStreams.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uCoreFunc.h"
#include "sys/data/DBConsts.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/TimeStamp.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Frames.h"

PM_CLASS_IMPL(EPmDatabaseError)
PM_CLASS_IMPL(TPmMasterDataLink)
PM_CLASS_IMPL(TPmBlobStream)
PM_CLASS_IMPL(TPmCustomDataSet)

using namespace DBConsts;

// Thrown by AddRecordSize and CheckLayoutSize when a row passes kLimit; the text advises selecting
// fewer columns or casting text expressions to a fixed length.
const String rsRowSizeExceeded =
    u"Byla překročena max. velikost alokované paměti pro řádek datasetu.\r\n"
    u"K této situaci může dojít, pokud select dotaz vrací víc sloupců s text. výrazy.\r\n"
    u"Pokud byla použita konstrukce pro vrácení všech sloupců (select * from ...), je vhodné vrátit jen sloupce, "
    u"které jsou skutečně potřeba.\r\n"
    u"Pokud se vracejí jen sloupce, které jsou potřeba, přetypujte sloupce pomocí CAST funkce na text. typ s určenou "
    u"délkou.";

namespace {
constexpr Char kUnknownState[] = u"Neznámý stav datasetu při volání GetFieldData";
constexpr Char kStringUnsupported[] = u"Unsuported data type ftString.";
constexpr Char kFieldToParams[] = u"Chyba při převodu pole do parametrů";
// These bytes lie between the blob slots and the bookmark; the byte at kBookmarkFlagPos inside
// them holds the bookmark flag.
constexpr uint32_t kRecInfoSize = 16;
constexpr uint32_t kBookmarkFlagPos = 8;
// The highest value a Word row size can hold; a larger sum would wrap and lay fields over each
// other.
constexpr uint32_t kLimit = 0xFFFF;

// Null before InitializeuDataset and after FinalizeuDataset; LogOperation then writes nothing.
std::atomic<TPmCustomLog*> gDataSetLog{nullptr};

bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }
// Fields numbered 0 or below have no slot in the data area: their values sit behind it, each led
// by a presence byte.
bool IsCalcKind(TField* f) { return f->FieldNo() <= 0; }
}  // namespace

TPmCustomLog* DataSetLog() { return gDataSetLog.load(std::memory_order_acquire); }

// The release store pairs with the acquire load in DataSetLog, so a thread that sees the pointer
// also sees the finished log object.
void InitializeuDataset() {
  gDataSetLog.store(New<TPmDatasetLog>(u"DataSet", true), std::memory_order_release);
}

// The pointer is taken out before the log is freed, so later callers of DataSetLog get null.
// Callers already holding the pointer must be done with it by then.
void FinalizeuDataset() {
  TPmCustomLog* log = gDataSetLog.exchange(nullptr, std::memory_order_acq_rel);
  FreeObj(log);
}

// ---------------------------------------------------------------- conversions

TTimeStamp NormalizedTimeStamp(TFieldType DataType, const void* Data) {
  // Native dates come in three shapes: a 4-byte day number, a 4-byte millisecond of the day, or an
  // 8-byte double of milliseconds. Whichever comes in, the result has Date of at least 1 and Time
  // of at least 0.
  TTimeStamp ts;
  switch (DataType) {
    case ftDate: std::memcpy(&ts.Date, Data, 4); break;
    case ftTime:
      std::memcpy(&ts.Time, Data, 4);
      // A bare time gets day zero of TDateTime, so the converted value is just the fraction of a
      // day.
      ts.Date = DateDelta;
      break;
    default: {
      double ms;
      std::memcpy(&ms, Data, 8);
      // Zero stands for no date and skips the conversion; a value MSecsToTimeStamp refuses falls
      // back to a fresh stamp. The floors below then give either one a valid day.
      if (ms != 0) {
        try {
          ts = MSecsToTimeStamp(std::round(ms));
        } catch (const Exception&) {
          ts = TTimeStamp();
        }
      }
    }
  }
  if (ts.Time < 0) ts.Time = 0;
  if (ts.Date <= 0) ts.Date = 1;
  return ts;
}

// Tells whether NormalizedTimeStamp would leave the stored bytes as they are. GetFieldDataInPlace
// relies on it to hand out the row's own bytes, so the two functions must change together.
bool IsNormalTimeStamp(TFieldType DataType, const void* Data) {
  switch (DataType) {
    case ftDate: {
      int32_t date;
      std::memcpy(&date, Data, 4);
      return date > 0;
    }
    case ftTime: {
      int32_t time;
      std::memcpy(&time, Data, 4);
      return time >= 0;
    }
    default: {
      // 86400000 is midnight of day 1 and passes. 86400000.5 would be rounded and 0 would be
      // lifted to day 1, so both fail; NaN fails every comparison.
      double ms;
      std::memcpy(&ms, Data, 8);
      // Whole milliseconds from the first day to the last: what normalising keeps as it is.
      // In that range the value fits 64 bits, so the cast tells a whole number without rounding.
      return ms >= MSecsPerDay && ms < 3652060.0 * MSecsPerDay && ms == static_cast<double>(static_cast<Int64>(ms));
    }
  }
}

// Up to ftFmtMemo both enumerations must number their types alike, because the value is simply
// cast; reordering either one would break it. Later types are mapped by name, and dtUnknown means
// that no parameter can carry the type.
TPmDataType FieldTypeToDataType(TFieldType DataType) {
  if (DataType <= ftFmtMemo) return static_cast<TPmDataType>(DataType);
  switch (DataType) {
    case ftTypedBinary: return dtTypedBinary;
    case ftCursor: return dtCursor;
    case ftWideString: return dtString;
    case ftLargeint: return dtInt64;
    case ftWideMemo: return dtMemo;
    default: return dtUnknown;
  }
}

// Returns null for a type without a parameter class, so callers must check. The caller owns the
// result.
TPmParameter* NewParameterForField(TFieldType DataType, const String& Name) {
  TPmDataType type = FieldTypeToDataType(DataType);
  return type == dtUnknown ? nullptr : TPmParameter::CreateFromDataType(type, Name);
}

// The caller owns the returned parameter; null means the field's type has no parameter class. Blob
// fields pass no block, since FieldDataToParameter reads their contents from the field itself.
TPmParameter* FieldToParameter(TField* Field) {
  TOwned<TPmParameter> param(NewParameterForField(Field->DataType(), Field->FieldName()));
  if (!param) return nullptr;
  if (Field->IsBlob()) {
    FieldDataToParameter(param.get(), Field, nullptr);
  } else {
    // A negative size counts as 0, and the eight spare bytes keep the fixed-width reads of
    // FieldDataToParameter inside the block even then.
    std::vector<Byte> block(static_cast<size_t>(std::max(Field->DataSize(), 0)) + 8, 0);
    // Without a value the parameter stays cleared: zeroed bytes would read as 0 or 0001-01-01.
    if (Field->GetData(block.data())) FieldDataToParameter(param.get(), Field, block.data());
    else param->ClearData();
  }
  return param.release();
}

// For blob fields Data is ignored and may be null. For other fields a null Data leaves the
// parameter as it was, so a caller that wants it empty must clear it, as FieldToParameter does.
void FieldDataToParameter(TPmParameter* Param, TField* Field, const void* Data) {
  if (!Param) return;
  if (Field->IsBlob()) {
    auto* raw = dynamic_cast<TPmRawParameter*>(Param);
    auto* memo = dynamic_cast<TPmCustomMemoParameter*>(Param);
    // Only these two classes can load a stream; any other would drop the contents silently, so it
    // is refused.
    if (!raw && !memo) throw EPmDataSetException(kFieldToParams);
    TOwned<TNRLMemoryStream> stream(New<TNRLMemoryStream>());
    static_cast<TBlobField*>(Field)->SaveToStream(stream.get());
    // Saving leaves the stream at its end; without the rewind the parameter would load nothing.
    stream->SetPosition(0);
    if (raw) raw->LoadDataFromStream(stream.get());
    else memo->LoadDataFromStream(stream.get());
    return;
  }
  if (!Data) return;
  switch (Field->DataType()) {
    case ftString: PM_ASSERT(false, kStringUnsupported); break;
    case ftInteger: {
      int32_t v;
      std::memcpy(&v, Data, 4);
      Param->SetAsInteger(v);
      break;
    }
    case ftBoolean: {
      // The native boolean is two bytes; either may carry the value.
      uint16_t v;
      std::memcpy(&v, Data, 2);
      Param->SetAsBoolean(v != 0);
      break;
    }
    case ftFloat: {
      double v;
      std::memcpy(&v, Data, 8);
      Param->SetAsFloat(v);
      break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: Param->SetAsDateTime(TimeStampToDateTime(NormalizedTimeStamp(Field->DataType(), Data))); break;
    case ftWideString: {
      const auto* text = static_cast<const char16_t*>(Data);
      // The length is found by scanning, never past the slot. With DataSize 22 and the text "abc",
      // max is 11, n stops at 3 and 6 bytes are passed on, so leftovers after the terminator stay
      // out.
      size_t max = static_cast<size_t>(Field->DataSize()) / 2, n = 0;
      while (n < max && text[n]) ++n;
      Param->SetData(Data, static_cast<Integer>(n * 2));
      break;
    }
    case ftLargeint: {
      int64_t v;
      std::memcpy(&v, Data, 8);
      Param->SetAsInt64(v);
      break;
    }
    // Remaining types, such as ftSmallint or ftCurrency, pass as raw bytes of the slot, so the
    // parameter must use the same binary layout as the field.
    default: Param->SetData(Data, Field->DataSize());
  }
}

// The reverse of FieldDataToParameter for fields other than blobs. Data must have room for the
// field's whole DataSize; if either pointer is null nothing is written.
void ParameterToFieldData(TPmParameter* Param, TField* Field, void* Data) {
  if (!Param || !Data) return;
  switch (Field->DataType()) {
    case ftString: PM_ASSERT(false, kStringUnsupported); break;
    case ftSmallint:
    case ftWord: {
      // Both types keep the low 16 bits. A value of -1 is stored as 0xFFFF, which reads back as -1
      // from a smallint and as 65535 from a word.
      auto v = static_cast<uint16_t>(Param->GetAsInteger());
      std::memcpy(Data, &v, 2);
      break;
    }
    case ftInteger: {
      int32_t v = Param->GetAsInteger();
      std::memcpy(Data, &v, 4);
      break;
    }
    case ftBoolean: {
      // Both bytes: a stale high byte would keep reading true.
      uint16_t v = Param->GetAsBoolean() ? 1 : 0;
      std::memcpy(Data, &v, 2);
      break;
    }
    case ftFloat:
    case ftCurrency: {
      double v = Param->GetAsFloat();
      std::memcpy(Data, &v, 8);
      break;
    }
    case ftDate:
    case ftTime:
    // WriteMemberDirect uses the same writer, so the direct copy and this one leave identical
    // bytes.
    case ftDateTime: NativeFormat::PutDateTime(Data, Field->DataType(), Param->GetAsDateTime()); break;
    case ftWideString: {
      // The last character stays the terminator, so a long text is cut, never left open.
      std::memset(Data, 0, static_cast<size_t>(Field->DataSize()));
      // With DataSize 22 at most 20 bytes are copied: ten characters, with two zero bytes left
      // behind them.
      Param->GetData(Data, std::max(Field->DataSize() - 2, 0));
      break;
    }
    case ftLargeint: {
      int64_t v = Param->GetAsInt64();
      std::memcpy(Data, &v, 8);
      break;
    }
    default: Param->GetData(Data, Field->DataSize());
  }
}

// ---------------------------------------------------------------- master link

TPmMasterDataLink::TPmMasterDataLink(TPmCustomDataSet* ADataSet)
    : fDataSet(ADataSet), fMasterFields(New<TPmParameters>()) {}

void TPmMasterDataLink::BeforeDestruction() {
  FreeAndNil(fMasterFields);
  inherited::BeforeDestruction();
}

// Params is emptied first, so a missing or closed master gives an empty list. Otherwise it
// receives one parameter per name in MasterFields, holding the value of the master's current row.
void TPmMasterDataLink::BuildMasterParameters(TPmParameters* Params) {
  Params->Clear();
  TDataSet* master = DataSet();
  if (!master || !master->Active()) return;
  String names = fDataSet->MasterFields();
  while (!names.empty()) {
    // GetToken has to shorten names on each call, as the loop ends only when nothing is left.
    // Empty tokens are skipped instead of being looked up as field names.
    String name = uCoreFunc::GetToken(names, u";, \r\n");
    if (name.empty()) continue;
    Params->Add(FieldToParameter(master->FieldByName(name)));
  }
}

// The snapshot of master values is taken before the refresh, so that RecordChanged later compares
// against the values the detail rows were read for.
void TPmMasterDataLink::ActiveChanged() {
  if (!fDataSet->MasterFields().empty() && fDataSet->Active()) BuildMasterParameters(fMasterFields);
  if (fDataSet->Active() && Active()) fDataSet->Refresh();
}

// Before the master moves on, a pending edit in the detail is settled: posted if modified,
// otherwise cancelled.
void TPmMasterDataLink::CheckBrowseMode() {
  if (fDataSet->Active()) fDataSet->CheckBrowseMode();
}

// Compares the master's current values with the snapshot and refreshes only on a difference.
// Linked by one field, a move from a row with value 5 to another row with 5 reads nothing anew,
// while a move to 7 does.
void TPmMasterDataLink::RecordChanged(TField*) {
  if (fDataSet->MasterFields().empty() || !fDataSet->Active()) return;
  bool changed = false;
  {
    TOwned<TPmParameters> now(New<TPmParameters>());
    BuildMasterParameters(now.get());
    // An empty snapshot counts as a change, since there is nothing to compare with.
    if (fMasterFields->Count() == 0 || !SameParameters(fMasterFields, now.get())) {
      fMasterFields->Assign(now.get());
      changed = true;
    }
  }
  if (!changed) {
    // With equal values the detail is still refreshed if the master reports that it is re-reading
    // its current item, because the detail rows may then be outdated too.
    auto* master = dynamic_cast<TPmCustomDataSet*>(DataSet());
    changed = master && master->RefreshesCurrentItem();
  }
  if (changed && !Eof()) fDataSet->Refresh();
}

// ---------------------------------------------------------------- blob stream

TPmBlobStream::TPmBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(As<TPmCustomDataSet>(Field->DataSet())), FMode(Mode), FFieldNo(Field->FieldNo()) {
  if (!FDataSet) RaiseInvalidCast();
  // The stream is tied to the row buffer active at its creation. Without one it stays unopened:
  // reads and writes return 0 and nothing is stored on destruction.
  if (!FDataSet->GetActiveRecordBuffer(FBuffer)) {
    FBuffer = nullptr;
    return;
  }
  if (FDataSet->State() == dsFilter) DatabaseErrorFmt(SNotInFilter, {FField->DisplayName()}, FDataSet);
  FOpened = true;
  // Write mode starts from an empty value. Truncate also sets FModified, so a stream destroyed
  // without a single write still stores the empty value.
  if (Mode == bmWrite) Truncate();
}

// The stream belongs to the slot in the row buffer and must not be freed here. It is looked up on
// each use because the slot may have been emptied meanwhile.
TStream* TPmBlobStream::CacheStream() { return FDataSet->GetBlobCacheStream(FField, FBuffer); }

// Changes are published only when the stream is destroyed: the field is marked modified, the value
// goes to the business object, and then the change event is sent, so listeners find the object
// already updated.
void TPmBlobStream::BeforeDestruction() {
  if (FOpened && FModified) FField->SetModified(true);
  if (FModified) {
    // Exceptions must not leave the destruction, so they go to the data set's handler; one that
    // leaves the write-back also skips the event.
    try {
      WriteBackToObject();
      FDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
    } catch (...) {
      FDataSet->InternalHandleException();
    }
  }
  inherited::BeforeDestruction();
}

Int64 TPmBlobStream::Read(void* Buffer, Int64 Count) {
  if (FMode == bmWrite) DatabaseErrorFmt(SFieldCannotBeRead, {FField->DisplayName()}, FDataSet);
  if (!FOpened || Count <= 0) return 0;
  TStream* cache = CacheStream();
  // A position beyond the end reads nothing.
  if (FPosition >= cache->GetSize()) return 0;
  // Blob streams opened on the same field and row share one cache stream and its position. Each
  // access therefore sets its own position first and takes the new one back afterwards.
  cache->SetPosition(FPosition);
  Int64 n = cache->Read(Buffer, Count);
  FPosition = cache->GetPosition();
  return n;
}

Int64 TPmBlobStream::Write(const void* Buffer, Int64 Count) {
  if (FMode == bmRead) DatabaseErrorFmt(SFieldReadOnly, {FField->DisplayName()}, FDataSet);
  if (!FOpened) return 0;
  // Seek does not check its result, so a position before the start is refused here, before the
  // cache is touched.
  if (FPosition < 0) DatabaseErrorFmt(SFieldReadOnly, {FField->DisplayName()}, FDataSet);
  TStream* cache = CacheStream();
  // Writing past the end fills the gap with zeros.
  if (FPosition > cache->GetSize()) cache->SetSize(FPosition);
  cache->SetPosition(FPosition);
  Int64 n = cache->Write(Buffer, Count);
  FPosition = cache->GetPosition();
  FModified = true;
  TRecBuf active;
  // The active row is asked for again, as the data set may have changed state since the stream was
  // opened; without one no change is reported.
  if (FDataSet->GetActiveRecordBuffer(active)) FDataSet->FieldDataChanged(FField, active);
  return n;
}

// The position is not clamped: behind the end Read returns 0 and Write extends the value. Seeking
// -4 from the end of a 10-byte value gives 6; an unopened stream counts as empty.
Int64 TPmBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    case soEnd: FPosition = Offset + BlobSize(); break;
  }
  return FPosition;
}

// Drops everything from the current position on, so a call at position 0 empties the value. A
// stream opened for reading raises even when it has no row.
void TPmBlobStream::Truncate() {
  if (FMode == bmRead) DatabaseErrorFmt(SFieldReadOnly, {FField->DisplayName()}, FDataSet);
  if (!FOpened) return;
  TStream* cache = CacheStream();
  cache->SetSize(std::max<Int64>(FPosition, 0));
  FPosition = cache->GetPosition();
  FModified = true;
}

Int64 TPmBlobStream::BlobSize() { return FOpened ? CacheStream()->GetSize() : 0; }

// Copies the cached value of this one field into the business object behind the row. When the data
// set names no target, the value stays in the row's cache only.
void TPmBlobStream::WriteBackToObject() {
  IPtr<IPmBusinessData> target = FDataSet->BlobWriteBackTarget();
  if (!target) return;
  WithErrorNote(
      [&] {
        TOwned<TPmParameters> values(New<TPmParameters>());
        TOwned<TStringList> names(New<TStringList>());
        names->Add(FField->FieldName());
        // The object fills the list itself, so the member already has the class the object uses
        // for this value and only its contents need replacing.
        target->GetFields(names.get(), values.get());
        TPmParameter* member = values->ParamByName(FField->FieldName());
        TStream* cache = CacheStream();
        if (auto* raw = dynamic_cast<TPmRawParameter*>(member)) raw->LoadDataFromStream(cache);
        else if (auto* memo = dynamic_cast<TPmCustomMemoParameter*>(member)) memo->LoadDataFromStream(cache);
        target->SetFieldValues(values.get());
        // A successful write also cancels the error of an earlier failed one; otherwise the next
        // Post would be refused for a value that is stored by now.
        FDataSet->fBlobWriteBackError.clear();
      },
      // Kept for the next Post of the record, so the lost value cannot go unnoticed.
      [&](const Exception& e) { FDataSet->fBlobWriteBackError = e.Message(); });
}

// ---------------------------------------------------------------- custom data set

TPmCustomDataSet::TPmCustomDataSet(TComponent* AOwner) : TImplements(AOwner) {
  fMasterLink = New<TPmMasterDataLink>(this);
  fDataParams = New<TPmParameters>();
}

void TPmCustomDataSet::BeforeDestruction() {
  // The link and the parameters are freed after the inherited part, because MasterSource and
  // GetDataSource use the link without a null check.
  inherited::BeforeDestruction();
  FreeAndNil(fMasterLink);
  FreeAndNil(fDataParams);
}

// Value stays the caller's: its contents are assigned to the data set's own list, and null empties
// that list.
void TPmCustomDataSet::SetDataParams(TPmParameters* Value) {
  if (Value) fDataParams->Assign(Value);
  else fDataParams->Clear();
}

TDataSource* TPmCustomDataSet::MasterSource() const { return fMasterLink->DataSource(); }

TDataSource* TPmCustomDataSet::GetDataSource() { return fMasterLink->DataSource(); }

void TPmCustomDataSet::SetMasterSource(TDataSource* Value) {
  // A data set that is its own master, directly or through a chain of sources, would keep
  // triggering its own refresh.
  if (Value && IsLinkedTo(Value)) RaiseDatabaseError(SCircularDataLink, nullptr, 0);
  fMasterLink->SetDataSource(Value);
}

void TPmCustomDataSet::SetMasterFields(const String& Value) {
  // An open data set already holds rows and a snapshot made for the old names, so it has to be
  // closed before they change.
  CheckInactive();
  fMasterFields = Value;
}

IPtr<IPmProfiler> TPmCustomDataSet::GetProfiler() {
  if (!fProfilerFetched) {
    // Set before the lookup, so a missing context or profiler is remembered as well and not
    // searched for on every call. Callers have to expect null.
    fProfilerFetched = true;
    IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
    IPtr<IPmProfilerACe> profilers;
    if (context && QueryExtension(context.get(), profilers)) fProfiler = profilers->GetDataSetProfiler();
  }
  return fProfiler;
}

void TPmCustomDataSet::AddRecordSize(Word& Size, Integer Add) {
  // Added in 64 bits: 65000 + 600 gives 65600 and is refused, while a Word would have wrapped to
  // 64.
  Int64 total = static_cast<Int64>(Size) + Add;
  if (total > kLimit || total < 0) throw EPmDataSetException(rsRowSizeExceeded);
  Size = static_cast<Word>(total);
}

void TPmCustomDataSet::CheckLayoutSize(uint64_t Size) const {
  if (Size > kLimit) throw EPmDataSetException(rsRowSizeExceeded);
}

// Lays out a row as data, calculated values, 8-byte blob slots, record info and bookmark. With 30
// data bytes, 5 calculated bytes, 2 blobs and a 4-byte bookmark, the slots start at 35, the info
// at 51 and the bookmark at 67, for a buffer of 71 bytes. Buffers allocated under an earlier
// layout must not be used with a new one. With Build false the layout is only forgotten.
void TPmCustomDataSet::UpdateRecordLayout(bool Build) {
  // The plan and the slots hold field pointers and offsets of the old layout, so they go before
  // anything is computed.
  fRowPlanMade = false;
  fRowPlan.clear();
  fDataSlots.clear();
  // Forget only the places this layout gave.
  if (fPlainReads)
    for (Integer i = 0; i < FieldCount(); ++i) Fields()->Fields(i)->SetInPlaceOffset(-1);
  fPlainReads = false;
  if (!Build) {
    fOffsets.clear();
    return;
  }
  fOffsets.assign(static_cast<size_t>(FieldCount()), 0);
  FRecordSize = 0;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    fOffsets[static_cast<size_t>(i)] = FRecordSize;
    // Calculated and blob fields record an offset but add no width, which keeps fOffsets parallel
    // to the field list. An integer, a blob and a float get 0, 4 and 4, and the row size becomes
    // 12.
    if (field->FieldNo() > 0 && !field->IsBlob()) AddRecordSize(FRecordSize, field->DataSize());
  }
  // Field numbers are those of the definitions, so the table stays small; a number met
  // twice is left to the search.
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField* field = Fields()->Fields(i);
    const Integer no = field->FieldNo();
    if (no <= 0 || no > FieldCount() + 1024) continue;
    if (fDataSlots.size() < static_cast<size_t>(no)) fDataSlots.resize(static_cast<size_t>(no), {nullptr, 0});
    TDataSlot& slot = fDataSlots[static_cast<size_t>(no - 1)];
    // A null field with offset 0 marks a free entry, one with -1 a number met twice. The -1 stays
    // for good, so a third field with that number cannot claim the entry.
    slot = slot.Field || slot.Offset < 0 ? TDataSlot{nullptr, -1} : TDataSlot{field, fOffsets[static_cast<size_t>(i)]};
  }
  // The areas behind the data are checked on their own, in 32 bits, so no position wraps.
  CheckLayoutSize(static_cast<uint64_t>(CalcFieldsSize()) + 8ull * static_cast<uint64_t>(BlobFieldCount()) +
                  kRecInfoSize + static_cast<uint64_t>(std::max(BookmarkSize(), 0)));
  FBlobCacheOfs = FRecordSize + static_cast<uint32_t>(CalcFieldsSize());
  FRecInfoOfs = FBlobCacheOfs + 8u * static_cast<uint32_t>(BlobFieldCount());
  InitBookmarkLayout();
  // Decided once per layout: when true, fields may read the row bytes themselves and the in-place
  // read leaves out PrepareFieldData.
  fPlainReads = PlainFieldReads();
  if (fPlainReads) {
    // Dates the read would normalise are still asked of the data set.
    for (Integer i = 0; i < FieldCount(); ++i) {
      TField* field = Fields()->Fields(i);
      if (field->DataType() == ftVariant || field->IsBlob() || field->DataSize() <= 0) continue;
      // The offset given for a calculated field is that of its presence byte; the value starts one
      // byte later.
      if (IsCalcKind(field)) field->SetInPlaceOffset(FRecordSize + field->Offset(), ipPresenceByte);
      else
        field->SetInPlaceOffset(fOffsets[static_cast<size_t>(i)],
                                IsDateType(field->DataType()) ? ipPlainDateTime : ipValue);
    }
  }
}

// Needs FRecInfoOfs, so it runs after the other areas are placed. A negative bookmark size counts
// as none.
void TPmCustomDataSet::InitBookmarkLayout() {
  FBookmarkOfs = FRecInfoOfs + kRecInfoSize;
  FRecBufSize = FBookmarkOfs + static_cast<uint32_t>(std::max(BookmarkSize(), 0));
}

TRecBuf TPmCustomDataSet::AllocRecordBuffer() {
  // The buffer must start zeroed: FreeBlobCache takes any non-zero blob slot for a stream it owns.
  // A size of 0 still gives one byte, so the result is a real pointer.
  auto* buffer = new Byte[FRecBufSize ? FRecBufSize : 1];
  std::memset(buffer, 0, FRecBufSize ? FRecBufSize : 1);
  return buffer;
}

void TPmCustomDataSet::FreeRecordBuffer(TRecBuf& Buffer) {
  if (!Buffer) return;
  // The row owns its blob streams, and their pointers exist only inside the buffer, so they have
  // to be freed before it.
  FreeBlobCache(Buffer);
  delete[] Buffer;
  Buffer = nullptr;
}

void TPmCustomDataSet::InitRecord(TRecBuf Buffer) {
  // Initialising zeroes the buffer along with the blob slots; streams not freed before that would
  // be lost.
  FreeBlobCache(Buffer);
  TDataSet::InitRecord(Buffer);
}

// Wipes the blob slots too, so a caller must free the cached streams first, as InitRecord and
// FetchRecord do.
void TPmCustomDataSet::InternalInitRecord(TRecBuf Buffer) { std::memset(Buffer, 0, FRecBufSize); }

void TPmCustomDataSet::GetBookmarkData(TRecBuf Buffer, void* Data) {
  std::memcpy(Data, Buffer + FBookmarkOfs, static_cast<size_t>(BookmarkSize()));
}

void TPmCustomDataSet::SetBookmarkData(TRecBuf Buffer, void* Data) {
  std::memcpy(Buffer + FBookmarkOfs, Data, static_cast<size_t>(BookmarkSize()));
}

TBookmarkFlag TPmCustomDataSet::GetBookmarkFlag(TRecBuf Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FRecInfoOfs + kBookmarkFlagPos]);
}

void TPmCustomDataSet::SetBookmarkFlag(TRecBuf Buffer, TBookmarkFlag Value) {
  Buffer[FRecInfoOfs + kBookmarkFlagPos] = static_cast<Byte>(Value);
}

void TPmCustomDataSet::InternalSetToRecord(TRecBuf Buffer) {
  TBookmark bookmark(Buffer + FBookmarkOfs, Buffer + FBookmarkOfs + BookmarkSize());
  InternalGotoBookmark(bookmark);
}

// Reads everything anew. Closing also drops a blob write-back error kept for the next Post.
void TPmCustomDataSet::InternalRefresh() {
  Close();
  Open();
}

// A blob field's Offset is its index among the blobs, not a byte position. With the slots starting
// at 35, index 2 lies at 35 + 16 = 51.
TStream** TPmCustomDataSet::BlobSlot(TField* Field, TRecBuf Buffer) const {
  PM_ASSERT(Field->Offset() >= 0 && Field->Offset() < BlobFieldCount());
  return reinterpret_cast<TStream**>(Buffer + FBlobCacheOfs + 8u * static_cast<uint32_t>(Field->Offset()));
}

// Creates the stream on first use and stores it in the slot, so the buffer becomes its owner and
// FreeBlobCache has to release it.
TStream* TPmCustomDataSet::GetBlobCacheStream(TField* Field, TRecBuf Buffer) {
  TStream** slot = BlobSlot(Field, Buffer);
  TStream* stream;
  // The slots follow packed data and may start at an odd address, so the pointer is copied
  // bytewise instead of being read through slot.
  std::memcpy(&stream, slot, sizeof stream);
  if (!stream) {
    stream = New<TNRLMemoryStream>();
    std::memcpy(slot, &stream, sizeof stream);
  }
  return stream;
}

void TPmCustomDataSet::FreeBlobCache(TRecBuf Buffer) {
  // Without a layout the slot positions are unknown, so the buffer is left alone.
  if (!Buffer || fOffsets.empty()) return;
  for (Integer i = 0; i < BlobFieldCount(); ++i) {
    Byte* slot = Buffer + FBlobCacheOfs + 8u * static_cast<uint32_t>(i);
    TStream* stream;
    std::memcpy(&stream, slot, sizeof stream);
    // The slot is cleared before the stream is freed, so a second call finds nothing to free.
    std::memset(slot, 0, sizeof stream);
    FreeObj(stream);
  }
}

// Chooses the row that field access works on in the current state; false means there is none.
// During calculation and filtering that is the row being processed, not the current one, which
// lets handlers use ordinary field reads.
bool TPmCustomDataSet::GetActiveRecordBuffer(TRecBuf& Buffer) {
  switch (State()) {
    case dsBrowse: Buffer = IsEmpty() || ActiveRecord() >= BufferedRecordCount() ? nullptr : ActiveBuffer(); break;
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue: Buffer = ActiveBuffer(); break;
    case dsCalcFields: Buffer = CalcBuffer(); break;
    case dsFilter: Buffer = fFilterBuffer; break;
    default: Buffer = nullptr;
  }
  return Buffer != nullptr;
}

// Runs before GetFieldData copies a data slot, and before an in-place read unless reads are plain.
// This version only checks its arguments.
void TPmCustomDataSet::PrepareFieldData(TField* Field, const void* Data) { PM_ASSERT(Field && Data); }

// Copies a field's value into Buffer; false means null or no active row. With a null Buffer it
// only tells whether a value is there.
bool TPmCustomDataSet::GetFieldData(TField* Field, void* Buffer) {
  const bool calculated = IsCalcKind(Field);
  // Data fields have no presence byte: asked without a buffer they always hold a value.
  if (!Buffer && !calculated) return true;
  TRecBuf recBuf;
  if (!GetActiveRecordBuffer(recBuf)) return false;
  if (calculated) {
    switch (State()) {
      case dsBrowse:
      case dsEdit:
      case dsInsert:
      case dsCalcFields:
      case dsFilter: break;
      default: PM_ASSERT(false, kUnknownState);
    }
    const Byte* slot = recBuf + FRecordSize + Field->Offset();
    // A zero presence byte means null; otherwise the value follows it directly.
    if (!slot[0]) return false;
    if (Buffer) std::memcpy(Buffer, slot + 1, static_cast<size_t>(Field->DataSize()));
    return true;
  }
  const Byte* slot = recBuf + DataOffset(Field);
  PrepareFieldData(Field, slot);
  std::memcpy(Buffer, slot, static_cast<size_t>(Field->DataSize()));
  if (IsDateType(Field->DataType())) {
    // Normalises the caller's copy and leaves the row as it is. A zeroed ftDate slot thus reads as
    // day 1.
    TTimeStamp ts = NormalizedTimeStamp(Field->DataType(), Buffer);
    switch (Field->DataType()) {
      case ftDate: std::memcpy(Buffer, &ts.Date, 4); break;
      case ftTime: std::memcpy(Buffer, &ts.Time, 4); break;
      default: {
        double ms = TimeStampToMSecs(ts);
        std::memcpy(Buffer, &ms, 8);
      }
    }
  }
  return true;
}

// Points Data at the value inside the row buffer instead of copying it. True with a null Data
// means no value; false means the caller has to use the copying GetFieldData. The pointer is good
// only while the row buffer stays unchanged.
bool TPmCustomDataSet::GetFieldDataInPlace(TField* Field, const Byte*& Data) {
  const bool date = IsDateType(Field->DataType());
  Data = nullptr;
  TRecBuf recBuf;
  if (!GetActiveRecordBuffer(recBuf)) return true;
  if (IsCalcKind(Field)) {
    // The states without calculated values fail as the copying read does.
    if (State() != dsBrowse && State() != dsEdit && State() != dsInsert && State() != dsCalcFields &&
        State() != dsFilter)
      return false;
    const Byte* slot = recBuf + FRecordSize + Field->Offset();
    if (slot[0]) Data = slot + 1;
    return true;
  }
  const Byte* slot = recBuf + DataOffset(Field);
  if (!fPlainReads) PrepareFieldData(Field, slot);
  // A date that the read would change is copied through the normalising read.
  if (date && !IsNormalTimeStamp(Field->DataType(), slot)) return false;
  Data = slot;
  return true;
}

// Compares with the values saved by ClearCalcFields. Going to or from null is a change, null to
// null is not, and only two present values are compared byte by byte.
bool TPmCustomDataSet::CalcFieldChanged(TField* Field, const void* Value) const {
  const Byte* old = fOldCalcFieldsBuffer.data() + Field->Offset();
  const bool oldPresent = old[0] != 0, newPresent = Value != nullptr;
  if (oldPresent != newPresent) return true;
  return newPresent && std::memcmp(old + 1, Value, static_cast<size_t>(Field->DataSize())) != 0;
}

// Writes a value into the active row and reports the change. A null Buffer sets a calculated field
// to null but stores zero bytes for a data field, which has no presence byte.
void TPmCustomDataSet::SetFieldData(TField* Field, const void* Buffer) {
  switch (State()) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc: break;
    default: RaiseDatabaseError(SNotEditing, nullptr, 0);
  }
  TRecBuf recBuf;
  if (!GetActiveRecordBuffer(recBuf)) RaiseDatabaseError(SNotEditing, nullptr, 0);
  bool changed = true;
  if (IsCalcKind(Field)) {
    Byte* slot = recBuf + FRecordSize + Field->Offset();
    slot[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(slot + 1, Buffer, static_cast<size_t>(Field->DataSize()));
    // With a saved copy of the right size, recalculating to the same value sends no event. Without
    // one, changed stays true and the write counts as a change.
    if (static_cast<Integer>(fOldCalcFieldsBuffer.size()) == CalcFieldsSize()) changed = CalcFieldChanged(Field, Buffer);
  } else {
    if (State() == dsCalcFields) RaiseDatabaseError(SNotEditing, nullptr, 0);
    if (Field->ReadOnly() && State() != dsSetKey && State() != dsFilter)
      DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()});
    // Validation comes before the slot is written, so an exception from it leaves the row
    // untouched.
    Field->Validate(Buffer);
    if (Field->FieldKind() != fkInternalCalc) {
      Byte* slot = recBuf + DataOffset(Field);
      if (Buffer) std::memcpy(slot, Buffer, static_cast<size_t>(Field->DataSize()));
      else std::memset(slot, 0, static_cast<size_t>(Field->DataSize()));
    }
    if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) FieldDataChanged(Field, recBuf);
  }
  // Calculation and filtering work on rows that need not be the current one, so controls are not
  // told about writes made there.
  if (changed && State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

// Keeps the old values for CalcFieldChanged, then clears every presence byte, so a field the
// handler does not set again becomes null.
void TPmCustomDataSet::ClearCalcFields(TRecBuf Buffer) {
  const auto size = static_cast<size_t>(CalcFieldsSize());
  fOldCalcFieldsBuffer.assign(Buffer + FRecordSize, Buffer + FRecordSize + size);
  std::memset(Buffer + FRecordSize, 0, size);
}

TStream* TPmCustomDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return New<TPmBlobStream>(As<TBlobField>(Field), Mode);
}

// Matches by name: fields without a parameter and parameters without a field are left alone, as
// are calculated fields. Blob members change only when WithBlobs is set.
void TPmCustomDataSet::BufferToParameters(TPmParameters* Params, TRecBuf Buffer, bool WithBlobs) {
  for (TField* field : Fields()->List()) {
    if (field->FieldNo() <= 0) continue;
    TPmParameter* member = Params->ParamByName(field->FieldName());
    if (!member) continue;
    if (!field->IsBlob()) {
      FieldDataToParameter(member, field, Buffer + DataOffset(field));
    } else if (WithBlobs) {
      TStream* stream = GetBlobCacheStream(field, Buffer);
      if (auto* raw = dynamic_cast<TPmRawParameter*>(member)) raw->LoadDataFromStream(stream);
      else if (auto* memo = dynamic_cast<TPmCustomMemoParameter*>(member)) memo->LoadDataFromStream(stream);
    }
  }
}

// Picks a direct conversion only for the exact class, because WriteMemberDirect calls that class's
// method without virtual dispatch. A derived class might override it and gets kConvertAny. The
// three date classes share one conversion, which reads them all as TPmDateTimeParameter.
Byte MemberConversion(const std::type_info& Member, TFieldType Type) {
  switch (Type) {
    case ftInteger: return Member == typeid(TPmIntegerParameter) ? kConvertInteger : kConvertAny;
    case ftFloat: return Member == typeid(TPmFloatParameter) ? kConvertFloat : kConvertAny;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return Member == typeid(TPmDateTimeParameter) || Member == typeid(TPmDateParameter) ||
                     Member == typeid(TPmTimeParameter)
                 ? kConvertDate
                 : kConvertAny;
    case ftWideString: return Member == typeid(TPmStringParameter) ? kConvertWide : kConvertAny;
    default: return kConvertAny;
  }
}

// Builds one copy step per data field. A step first expects its member at the field's own position
// and has no member type yet, so the first row goes through FindRowMember, which fills in type and
// conversion.
void TPmCustomDataSet::PlanRowCopy(const TFields* List) {
  const std::vector<TField*>& Fields = List->List();
  PM_ASSERT(fOffsets.size() == Fields.size());
  fRowPlan.clear();
  for (size_t i = 0; i < Fields.size(); ++i) {
    TField* field = Fields[i];
    if (field->FieldNo() <= 0) continue;
    // The slot by the field's number: a field moved in the list keeps its slot.
    fRowPlan.push_back({field, &field->FieldName(), static_cast<Integer>(i), DataOffset(field), field->DataSize(),
                        field->DataType(), field->IsBlob(), static_cast<Integer>(i), nullptr, kConvertAny});
  }
  // A fresh mark keeps rows checked under the former plan from being taken as fitting this one.
  NewRowPlanMark();
  // A single blob field rules out the quick copy, since WriteMemberDirect cannot fill streams.
  fRowPlanQuick = std::none_of(fRowPlan.begin(), fRowPlan.end(), [](const TRowCopyStep& step) { return step.Blob; });
  fRowPlanFields = List;
  fRowPlanGeneration = List->Generation();
  fRowPlanMade = true;
}

namespace {
// A member of the exact class the conversion was chosen for, written into its slot with no
// virtual call; false for the conversions that go through ParameterToFieldData.
inline bool WriteMemberDirect(Byte Conversion, TFieldType Type, Integer Size, TPmHierarchicalPersistent* Member,
                              Byte* Slot) {
  // The casts are unchecked: the caller must know that the member is of the class this conversion
  // was chosen for.
  switch (Conversion) {
    case kConvertInteger: {
      const int32_t v = static_cast<TPmIntegerParameter*>(Member)->TPmIntegerParameter::GetAsInteger();
      std::memcpy(Slot, &v, 4);
      return true;
    }
    case kConvertFloat: {
      const double v = static_cast<TPmFloatParameter*>(Member)->TPmFloatParameter::GetAsFloat();
      std::memcpy(Slot, &v, 8);
      return true;
    }
    case kConvertDate:
      NativeFormat::PutDateTime(Slot, Type,
                                static_cast<TPmDateTimeParameter*>(Member)->TPmDateTimeParameter::GetAsDateTime());
      return true;
    case kConvertWide: {
      // As ParameterToFieldData: cut to leave the terminator, the rest zeroed.
      const String& text = static_cast<TPmStringParameter*>(Member)->Text();
      const size_t size = static_cast<size_t>(std::max(Size, 0));
      // With Size 22 and 15 characters, n is the smaller of 30 and 20, so ten characters are
      // copied and two bytes zeroed. Size 0 gives n = 0 and nothing is written.
      const size_t n = std::min(2 * text.size(), std::max<size_t>(size, 2) - 2);
      std::memcpy(Slot, text.data(), n);
      std::memset(Slot + n, 0, size - n);
      return true;
    }
    default: return false;
  }
}
}  // namespace

// The counter is shared by all data sets, so a row marked under one plan is not taken for a row of
// another. Only distinct numbers matter, hence the relaxed order; 0 is passed over when the
// counter wraps.
void TPmCustomDataSet::NewRowPlanMark() {
  static std::atomic<uint32_t> marks{0};
  do fRowPlanMark = marks.fetch_add(1, std::memory_order_relaxed) + 1;
  while (fRowPlanMark == 0);
}

// Copies a row without any name dictionary. False may come after some slots are already written,
// so the caller then has to copy the whole row the slower way, which writes them again.
bool TPmCustomDataSet::QuickRowCopy(TPmParameters* Params, TRecBuf Buffer) const {
  TPmHierarchicalPersistent* const* items = Params->Members();
  // A row this plan found shaped as it wants, unchanged since: its members are where they
  // were, of the classes and names they had.
  if (Params->ShapeMark() == fRowPlanMark) {
    // Neither position, class nor name is checked here; the mark alone vouches for them.
    for (const TRowCopyStep& step : fRowPlan)
      if (!WriteMemberDirect(step.Conversion, step.Type, step.Size, items[step.Member], Buffer + step.Offset))
        return false;
    return true;
  }
  const auto members = static_cast<uint32_t>(Params->Count());
  for (const TRowCopyStep& step : fRowPlan) {
    // The unsigned comparison also rejects a negative position.
    if (static_cast<uint32_t>(step.Member) >= members) return false;
    TPmHierarchicalPersistent* m = items[step.Member];
    if (&typeid(*m) != step.MemberType || !SameMemberName(static_cast<TPmParameter*>(m)->Name(), *step.Name) ||
        !WriteMemberDirect(step.Conversion, step.Type, step.Size, m, Buffer + step.Offset))
      return false;
  }
  // Set only after every step has fitted, so a partly matching row is checked again next time.
  Params->SetShapeMark(fRowPlanMark);
  return true;
}

TPmParameter* TPmCustomDataSet::FindRowMember(TPmParameters* Params, TRowCopyStep& Step,
                                              IPtr<TPmParameters::IPmFastFind>& Names) {
  // The step may change: rows marked under the plan as it was no longer fit it.
  NewRowPlanMark();
  // Finds the member for a step and stores position, class and conversion in it, so the next row
  // of the same shape hits at once. Null means the row has no member of that name.
  TField* field = Step.Field;
  const Integer members = Params->Count();
  // Where the field's member stood last time (rows of one source are shaped alike; at
  // first the field's own position), else at the field's position, else by the name
  // dictionary.
  for (Integer at : {Step.Member, Step.Index}) {
    if (at >= members) continue;
    TPmHierarchicalPersistent* m = Params->Member(at);
    // The type's identity is read from the object itself, without a call.
    const std::type_info* type = &typeid(*m);
    if (type != Step.MemberType) {
      // Checked only when the class differs from the remembered one, which has passed this test
      // already; the casts below depend on it.
      if (!m->InheritsFrom(TPmParameter::StaticClass())) RaiseInvalidCast();
      Step.MemberType = type;
      Step.Conversion = MemberConversion(*type, Step.Type);
    }
    if (SameMemberName(static_cast<TPmParameter*>(m)->Name(), field->FieldName())) {
      Step.Member = at;
      return static_cast<TPmParameter*>(m);
    }
    // Both candidates are the same position, so a second try would repeat the first.
    if (Step.Member == Step.Index) break;
  }
  TPmParameter* member = nullptr;
  // The dictionary is built at the first miss and kept by the caller, so the other fields of this
  // row reuse it.
  if (!Names) Names = Params->FastFind();
  if (!Names->TryGetParam(field->FieldName(), member) || !member) return nullptr;
  Step.Member = Params->IndexOf(member);
  Step.MemberType = &typeid(*member);
  Step.Conversion = MemberConversion(*Step.MemberType, Step.Type);
  return member;
}

// Fills the data slots from a row of parameters, by the quick copy if possible, otherwise step by
// step. A field without a matching member keeps what its slot held, so the buffer should be
// initialised before.
void TPmCustomDataSet::ParametersToBufferFields(TPmParameters* Params, TRecBuf Buffer, bool WithBlobs) {
  if (!RowPlanFits(Fields())) PlanRowCopy(Fields());
  // Without change events or blobs a row written twice is the same row.
  if (!fWithChangeFields && fRowPlanQuick && QuickRowCopy(Params, Buffer)) return;
  // Rows are mostly laid out like the fields: the member at the field's position is taken
  // when it bears the name, and the name dictionary is built only for the others.
  IPtr<TPmParameters::IPmFastFind> names;
  Integer members = Params->Count();
  TPmHierarchicalPersistent* const* items = Params->Members();
  // By position: a change handler may copy rows itself, or even close the data set, so
  // the plan is looked at again after one has run.
  TRowCopyStep* plan = fRowPlan.data();
  size_t steps = fRowPlan.size();
  for (size_t k = 0; k < steps; ++k) {
    TRowCopyStep& step = plan[k];
    TField* field = step.Field;
    // The member where it stood in the last row, of the class it had there; anything else
    // is looked for again.
    TPmParameter* member = nullptr;
    if (static_cast<uint32_t>(step.Member) < static_cast<uint32_t>(members)) {
      TPmHierarchicalPersistent* m = items[step.Member];
      if (&typeid(*m) == step.MemberType && SameMemberName(static_cast<TPmParameter*>(m)->Name(), field->FieldName()))
        member = static_cast<TPmParameter*>(m);
    }
    if (!member && !(member = FindRowMember(Params, step, names))) continue;
    const Byte conversion = step.Conversion;
    if (step.Blob) {
      if (!WithBlobs) continue;
      TStream* stream = GetBlobCacheStream(field, Buffer);
      if (auto* raw = dynamic_cast<TPmRawParameter*>(member)) raw->SaveDataToStream(stream);
      else if (auto* memo = dynamic_cast<TPmCustomMemoParameter*>(member)) memo->SaveDataToStream(stream);
      continue;
    }
    Byte* slot = Buffer + step.Offset;
    bool changed = false;
    if (fWithChangeFields) {
      // The clone has the member's class and is loaded with the old slot value, so like is
      // compared with like. This has to happen before the slot is overwritten.
      TOwned<TPmParameter> copy(member->Clone());
      FieldDataToParameter(copy.get(), field, slot);
      changed = !member->IsSame(copy.get(), ckBasic);
    }
    if (!WriteMemberDirect(conversion, step.Type, step.Size, member, slot)) ParameterToFieldData(member, field, slot);
    if (changed) {
      field->Change();
      // The handler may have changed the row itself.
      members = Params->Count();
      items = Params->Members();
      plan = fRowPlan.data();
      steps = fRowPlan.size();
    }
  }
}

// Builds a complete row: data first, then bookmark and flag, then calculated fields, which read
// the data, and the filter last, as it may read both. False means the filter rejected the row.
bool TPmCustomDataSet::FetchRecord(TPmParameters* Row, TRecBuf Buffer, const void* Bookmark, Integer BookmarkBytes,
                                   bool Filter) {
  // The initialisation below zeroes the blob slots, so streams left from the buffer's former row
  // are freed while their pointers still exist.
  if (BlobFieldCount() > 0) FreeBlobCache(Buffer);
  InternalInitRecord(Buffer);
  // Outside any other copy no change events are asked for: the quick copy goes first.
  if (fRecursionCnt != 0 || !fRowPlanQuick || !RowPlanFits(Fields()) || !QuickRowCopy(Row, Buffer))
    ParametersToBuffer(Row, Buffer, true, false);
  // A bookmark longer than its area is cut, so it cannot run past the buffer; after a shorter one
  // the rest stays zero.
  const auto bytes = static_cast<size_t>(std::clamp(BookmarkBytes, 0, std::max(BookmarkSize(), 0)));
  // A row number's four bytes without the library call.
  if (bytes == 4) std::memcpy(Buffer + FBookmarkOfs, Bookmark, 4);
  else std::memcpy(Buffer + FBookmarkOfs, Bookmark, bytes);
  SetBookmarkFlag(Buffer, bfCurrent);
  if (CalcFieldsSize() > 0) GetCalcFields(Buffer);
  return !Filter || !Filtered() || FilterRecordBuffer(Buffer);
}

// Runs the filter handler on a row that need not be current and returns its verdict. Without
// filtering or a handler each row is accepted.
bool TPmCustomDataSet::FilterRecordBuffer(TRecBuf Buffer) {
  if (!Filtered() || !OnFilterRecord) return true;
  const bool wasModified = Modified();
  // In this state GetActiveRecordBuffer returns fFilterBuffer, so the handler's field reads see
  // the row under test.
  TDataSetState saved = SetTempState(dsFilter);
  TRecBuf savedBuffer = fFilterBuffer;
  fFilterBuffer = Buffer;
  bool accept = true;
  {
    // State and buffer are restored however the block ends. Putting back the former buffer instead
    // of null lets a filter run inside another filter.
    TScopeExit restore([&] {
      fFilterBuffer = savedBuffer;
      RestoreState(saved);
    });
    try {
      OnFilterRecord(this, accept);
    } catch (...) {
      // A filter that failed never lets its row through.
      accept = false;
      InternalHandleException();
    }
  }
  // A set modified flag that was lost during the filter run is put back, so a pending edit still
  // counts as one.
  if (wasModified && !Modified()) SetModifiedFlag(true);
  return accept;
}

// Calls the handler in the present state, so it sees the active row. Unlike in FilterRecordBuffer,
// its exceptions reach the caller.
bool TPmCustomDataSet::FilterCurrentRecord() {
  bool accept = true;
  if (Filtered() && OnFilterRecord) OnFilterRecord(this, accept);
  return accept;
}

namespace {
// A form may redirect to another one, and that answer is returned as it is. Components that are
// neither form nor frame give null.
TCustomForm* SearchParentForm(TComponent* C) {
  if (auto* form = dynamic_cast<TCustomForm*>(C)) {
    IPtr<IPmParentFormRedirect> provider;
    if (Supports(static_cast<TObject*>(form), provider)) return provider->RedirectParentForm(true);
    return form;
  }
  if (auto* frame = dynamic_cast<TCustomFrame*>(C)) {
    // A frame is followed through its owner first; only if that leads to no form is its visual
    // parent tried, which covers frames owned by something else.
    TCustomForm* form = SearchParentForm(frame->Owner());
    return form ? form : SearchParentForm(frame->Parent());
  }
  return nullptr;
}
}  // namespace

// A data set without a form among its owners takes the form of its master source's owner; null if
// that fails too.
TCustomForm* TPmCustomDataSet::FindParentForm() {
  TCustomForm* form = Owner() ? SearchParentForm(Owner()) : nullptr;
  if (!form && MasterSource()) form = SearchParentForm(MasterSource()->Owner());
  return form;
}

// Each call needs a matching ProfilerExit with the same method name. Without a profiler both do
// nothing.
void TPmCustomDataSet::ProfilerEnter(const String& MethodName) {
  if (IPtr<IPmProfiler> profiler = GetProfiler()) profiler->EnterProc(ClassName(), MethodName, nullptr);
}

void TPmCustomDataSet::ProfilerExit(const String& MethodName) {
  if (IPtr<IPmProfiler> profiler = GetProfiler()) profiler->ExitProc(ClassName(), MethodName, nullptr);
}

// The log is checked before any text is formatted, so a switched-off log costs little. Entries of
// level llLeave leave out Text.
void TPmCustomDataSet::LogOperation(TPmFineLogLevel Level, const String& MethodName, const String& Text) {
  TPmCustomLog* log = DataSetLog();
  if (!log || !log->GetActive()) return;
  if (Level == llLeave)
    CFxLog::Log(log, Level, Format(u"%0:s(%1:s).%2:s", {ClassName(), Name(), MethodName}));
  else
    CFxLog::LogFmt(log, Level, u"%0:s(%1:s).%2:s %3:s ", {ClassName(), Name(), MethodName, Text});
}

// The message is prefixed only for a component that has a name, giving for instance "Orders:
// text".
void TPmCustomDataSet::RaiseDatabaseError(const String& Msg, TComponent* Component, Integer ErrorCode) {
  if (Component && !Component->Name().empty())
    throw EPmDatabaseError(Format(u"%s: %s", {Component->Name(), Msg}), ErrorCode);
  throw EPmDatabaseError(Msg, ErrorCode);
}

// Refuses the Post if a blob value could not be written to the business object, and raises the
// stored message instead.
void TPmCustomDataSet::DoBeforePost() {
  if (!fBlobWriteBackError.empty()) {
    String error = std::move(fBlobWriteBackError);
    // Cleared before raising, so the error is reported once and the next Post can go through; the
    // explicit clear is needed because a moved-from string has no guaranteed content.
    fBlobWriteBackError.clear();
    RaiseDatabaseError(error, this, 0);
  }
  inherited::DoBeforePost();
}

// The failed value belonged to the edit now given up, so it must not block a later Post.
void TPmCustomDataSet::DoAfterCancel() {
  fBlobWriteBackError.clear();
  inherited::DoAfterCancel();
}

// The row the error belonged to is gone with the close, so it must not surface after reopening.
void TPmCustomDataSet::InternalClose() {
  fBlobWriteBackError.clear();
  inherited::InternalClose();
}

// --- TPmCustomDatasetKeysSorter ---

PM_CLASS_IMPL(TPmCustomDatasetKeysSorter)

namespace {
const Char* const rsSortByOneKeyOnly = u"Nelze třídit přes více položek pomocí klíče na business objektu";
}  // namespace

// Called for its check alone: a data set without the needed interface is refused at creation, not
// at the first sort.
TPmCustomDatasetKeysSorter::TPmCustomDatasetKeysSorter(TDataSet* ADataSet) : TNRLCustomFieldListDataSetSorter(ADataSet) {
  Served();
}

IPtr<IPmKeysSortedDataSet> TPmCustomDatasetKeysSorter::Served() {
  IPtr<IPmKeysSortedDataSet> served;
  if (!ServicedDataSet() || !Supports(static_cast<TObject*>(ServicedDataSet()), served)) throw EInvalidCast(u"Invalid class typecast");
  return served;
}

IPtr<IPmBusinessObjectKeys> TPmCustomDatasetKeysSorter::GetBusinessObjectKeys() { return Served()->GetDummyObjectKeys(); }

// Ignores case and returns the position in the list, which may differ from the entry's KeyIndex;
// -1 if the text is not found.
Integer TPmCustomDatasetKeysSorter::IndexOfText(const std::vector<TKeyEntry>& AList, const String& AText) {
  for (size_t i = 0; i < AList.size(); ++i)
    if (AnsiSameText(AList[i].Text, AText)) return static_cast<Integer>(i);
  return -1;
}

// Fills two parallel lists: equal positions in names and expressions describe the same key, which
// FindKeyIndex depends on. Both are built aside and swapped in at the end, so an exception leaves
// the old state and the next call tries again.
void TPmCustomDatasetKeysSorter::BuildKeyLists() {
  if (fKeyListsBuilt) return;
  std::vector<TKeyEntry> names, expressions;
  if (IPtr<IPmBusinessObjectKeys> keys = GetBusinessObjectKeys()) {
    if (IPtr<IPmKeysStructure> catalogue = keys->GetKeysStructure(nullptr)) {
      for (Integer i = 0; i < catalogue->GetCount(); ++i) {
        const TPmBusinessKeyDescRecord* desc = catalogue->GetDesc(i);
        // Skipped keys make list position and catalogue index drift apart: if key 1 of 0 to 2 is
        // unusable, position 1 holds KeyIndex 2.
        if (!desc || !IsKeyUsable(*desc)) continue;
        expressions.push_back({desc->GetExpression(), i});
        names.push_back({desc->GetName(), i});
      }
    }
  }
  fKeyNames.swap(names);
  fKeyExpressions.swap(expressions);
  // Set even when no keys were found, so an empty result is kept as well.
  fKeyListsBuilt = true;
}

// Tries the key expressions, the key names, the name mapped through the field list and finally
// SortFieldMatchesKey; the first hit wins, so a looser match cannot displace an exact one. Returns
// the catalogue index or -1.
Integer TPmCustomDatasetKeysSorter::FindKeyIndex(const String& AFieldName) {
  BuildKeyLists();
  Integer position = IndexOfText(fKeyExpressions, AFieldName);
  if (position < 0) position = IndexOfText(fKeyNames, AFieldName);
  if (position < 0) {
    const String mapped = MapThroughFieldList(AFieldName);
    if (!mapped.empty()) position = IndexOfText(fKeyNames, mapped);
  }
  if (position < 0) {
    for (size_t i = 0; i < fKeyNames.size() && position < 0; ++i)
      if (SortFieldMatchesKey(AFieldName, fKeyNames[i].Text)) position = static_cast<Integer>(i);
  }
  return position < 0 ? -1 : fKeyExpressions[static_cast<size_t>(position)].KeyIndex;
}

String TPmCustomDatasetKeysSorter::GetKeyNameForField(const String& AFieldName) {
  const Integer index = FindKeyIndex(AFieldName);
  if (index == -1) return String();
  IPtr<IPmKeysStructure> catalogue = GetBusinessObjectKeys()->GetKeysStructure(nullptr);
  return catalogue->GetDesc(index)->GetName();
}

String TPmCustomDatasetKeysSorter::KeyNameOfIndex(Integer KeyIndex) {
  BuildKeyLists();
  for (const TKeyEntry& entry : fKeyNames)
    if (entry.KeyIndex == KeyIndex) return entry.Text;
  return String();
}

// The list holds name=value lines: with "Code=ByCode", the field Code is looked up as key ByCode.
// No list or no entry gives an empty string.
String TPmCustomDatasetKeysSorter::MapThroughFieldList(const String& AFieldName) {
  TStrings* list = GetFieldList();
  if (!list) return String();
  const Integer i = list->IndexOfName(AFieldName);
  return i < 0 ? String() : list->ValueFromIndex(i);
}

TStrings* TPmCustomDatasetKeysSorter::GetFieldList() { return Served()->GetSortMappings(); }

// Rows are resynchronised only if the data set is open and its collection is sorted; the order
// change is announced in either case.
void TPmCustomDatasetKeysSorter::AfterKeyOrderChanged() {
  IPtr<IPmKeysSortedDataSet> served = Served();
  IPtr<IPmCustomDataCollection> collection = served->GetSortCollection();
  if (ServicedDataSet()->Active() && collection && collection->GetSorted()) served->ResyncAfterOrderChange();
  served->DoChangeOrder();
}

// Finding the key in the catalogue is not enough: it must also be among the data set's key
// descriptions. No key is added for this question.
bool TPmCustomDatasetKeysSorter::DoCanSortField(const String& AFieldName) {
  const Integer index = FindKeyIndex(AFieldName);
  if (index == -1) return false;
  IPtr<IPmKeysDefinition> definition = Served()->GetKeysDefinition();
  return definition && definition->GetKeyDescriptions()->IndexOfName(KeyNameOfIndex(index)) != -1;
}

bool TPmCustomDatasetKeysSorter::DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) {
  // One key gives one order of the collection, so a request for several fields is refused rather
  // than cut to the first.
  if (ADataCrate->GetCount() > 1) throw ENRLDataSetSorterException(rsSortByOneKeyOnly);
  IPtr<INRLFldSortProps> item = ADataCrate->GetItems(0);
  const Integer index = FindKeyIndex(item->GetName());
  if (index == -1) return false;
  IPtr<IPmKeysSortedDataSet> served = Served();
  IPtr<IPmCustomDataCollection> collection = served->GetSortCollection();
  // Sorting is off while key, order and direction change, so the collection is not sorted by a
  // half-changed setting.
  collection->SetSorted(false);
  const String name = KeyNameOfIndex(index);
  IPtr<IPmKeysDefinition> definition = served->GetKeysDefinition();
  Integer position = definition ? definition->GetKeyDescriptions()->IndexOfName(name) : -1;
  if (position < 0 && !TryAddKey(name, item->GetSortingType() == dssDescending, position)) return false;
  // Sorting was switched off above, so finding it on means that adding the key has already applied
  // it; only the order is verified then.
  if (collection->GetSorted()) {
    PM_ASSERT(collection->GetOrder() == position + 1);
  } else {
    // The collection counts orders from 1, the key descriptions from 0: position 0 becomes order
    // 1.
    collection->SetOrder(position + 1);
    collection->SetDescendingOrder(item->GetSortingType() == dssDescending);
    served->SetKeyTitle(item->GetTitle());
    if (!collection->GetSorted()) {
      collection->SetSorted(true);
      AfterKeyOrderChanged();
    }
  }
  return true;
}

// The reverse of DoSortData: describes the active order as a sort request. An empty crate means
// that nothing is sorted or that the order matches no key description.
IPtr<INRLFieldsSortCrate> TPmCustomDatasetKeysSorter::GetCurrentSortingCrate() {
  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  IPtr<IPmKeysSortedDataSet> served = Served();
  IPtr<IPmCustomDataCollection> collection = served->GetSortCollection();
  IPtr<IPmKeysDefinition> definition = served->GetKeysDefinition();
  if (!collection || !collection->GetSorted() || collection->GetOrder() < 1 || !definition) return crate;
  TPmKeyDescriptions* keys = definition->GetKeyDescriptions();
  if (collection->GetOrder() > keys->Count()) return crate;
  String name = keys->GetItem(collection->GetOrder() - 1).GetName();
  // The list is searched by value to turn the key name back into the field name users sort by. The
  // first match wins; without one the key name itself is returned.
  if (TStrings* list = GetFieldList()) {
    for (Integer i = 0; i < list->Count(); ++i) {
      if (ZOZString::Same(list->ValueFromIndex(i), name)) {
        name = list->Names(i);
        break;
      }
    }
  }
  crate->Add(name, collection->GetDescendingOrder() ? dssDescending : dssAscending, String());
  return crate;
}
