// The custom data set: the record layout of the platform's data sets over data collections
// and business objects (data, calculated values, blob slots, record information, bookmark),
// field access in the current state's buffer, row copies to and from parameter trees, blobs
// held per record buffer, filtering, the master link and the diagnostics brackets. It keeps
// no rows: descendants supply them.
#pragma once

#include <typeinfo>
#include <vector>

#include "appservices/iPmProfiler.h"
#include "appservices/uPmLog.h"
#include "backend/iBusinessStructure.h"
#include "backend/iObjectSpaces.h"
#include "businessobjects/uDataCol.h"
#include "businessobjects/uDbUtil.h"
#include "controls/iDataSet.h"
#include "controls/iPmValidationCharObject.h"
#include "datasets/uContain.h"
#include "datasets/uDataCollectionNavigators.h"
#include "datasets/uDatasetUtilities.h"
#include "datasets/uNRLDataSetSorter.h"
#include "persistence/uParams.h"
#include "sys/data/DataSource.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/TimeStamp.h"

class TCustomForm;
class TPmCustomDataSet;
class TPmCustomLog;

class EPmDatabaseError : public EDatabaseError {
  PM_EXCEPTION(EPmDatabaseError, EDatabaseError)
  EPmDatabaseError(const String& msg, Integer errorCode) : EDatabaseError(msg), fErrorCode(errorCode) {}
  Integer ErrorCode() const { return fErrorCode; }

 private:
  Integer fErrorCode = 0;
};

using TPmCustomDataSetEvent = TMethodPtr<void(TPmCustomDataSet* DataSet)>;
using TPmOffsetArray = std::vector<int32_t>;

// The four lines of the row-size limit, joined by CR LF.
extern const String rsRowSizeExceeded;

class TPmMasterDataLink : public TDataLink {
  PM_CLASS(TPmMasterDataLink, TDataLink)
 public:
  explicit TPmMasterDataLink(TPmCustomDataSet* ADataSet = nullptr);
  void BeforeDestruction() override;
  // The master's values of the detail's MasterFields, in the order of the names.
  void BuildMasterParameters(TPmParameters* Params);
  TPmParameters* MasterFields() const { return fMasterFields; }

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  // The detail refreshes only when the master values it depends on changed.
  void RecordChanged(TField* Field) override;

 private:
  TPmCustomDataSet* fDataSet;
  TPmParameters* fMasterFields;
};

class TPmBlobStream : public TStream {
  PM_CLASS(TPmBlobStream, TStream)
 public:
  TPmBlobStream(TBlobField* Field, TBlobStreamMode Mode);
  void BeforeDestruction() override;
  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void Truncate();
  Int64 BlobSize();
  // The edited value into the business object behind the data set, when there is one.
  void WriteBackToObject();

 private:
  TStream* CacheStream();
  TBlobField* FField;
  TPmCustomDataSet* FDataSet;
  TRecBuf FBuffer = nullptr;
  TBlobStreamMode FMode;
  Integer FFieldNo;
  bool FOpened = false;
  bool FModified = false;
  Int64 FPosition = 0;
};

// How a row member's value reaches its field's bytes, shared by the row copies of the custom
// and the data data set: members of exactly the common parameter classes are converted without
// a virtual call; any other, descendants included, goes through ParameterToFieldData.
enum : Byte { kConvertAny, kConvertInteger, kConvertFloat, kConvertDate, kConvertWide };
// How many members of a row a copy loads ahead.
constexpr Integer kPrefetchedMembers = 32;
Byte MemberConversion(const std::type_info& Member, TFieldType Type);
// Exact equality of short names, without a library call (once per field and row): four
// units at a time, the last four overlapping, reading nothing past either name.
inline bool SameMemberName(const String& A, const String& B) {
  const size_t n = A.size();
  if (n != B.size()) return false;
  const Char *a = A.data(), *b = B.data();
  auto same = [](const Char* x, const Char* y, auto word) {
    decltype(word) u, v;
    std::memcpy(&u, x, sizeof u);
    std::memcpy(&v, y, sizeof v);
    return u == v;
  };
  if (n >= 4) {
    for (size_t i = 0; i + 4 < n; i += 4)
      if (!same(a + i, b + i, uint64_t{})) return false;
    return same(a + n - 4, b + n - 4, uint64_t{});
  }
  if (n >= 2) return same(a, b, uint32_t{}) && same(a + n - 2, b + n - 2, uint32_t{});
  return n == 0 || a[0] == b[0];
}

class TPmCustomDataSet : public TImplements<TPmCommonDataSet, IPmProfilerProperty> {
  PM_CLASS(TPmCustomDataSet, TImplements<TPmCommonDataSet, IPmProfilerProperty>)
 public:
  explicit TPmCustomDataSet(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  TObject* DataPointer() const { return fDataPointer; }
  void SetDataPointer(TObject* Value) { fDataPointer = Value; }
  TPmParameters* Row() { return GetRowParameters(); }
  TPmParameters* DataParams() const { return fDataParams; }
  virtual void SetDataParams(TPmParameters* Value);
  TDataSource* MasterSource() const;
  virtual void SetMasterSource(TDataSource* Value);
  const String& MasterFields() const { return fMasterFields; }
  void SetMasterFields(const String& Value);
  TPmMasterDataLink* MasterLink() const { return fMasterLink; }
  bool DirectFieldReading() const { return fDirectFieldReading; }
  // Plain reads skip PrepareFieldData, which direct reading needs: an open layout asks again.
  void SetDirectFieldReading(bool Value) {
    if (Value == fDirectFieldReading) return;
    fDirectFieldReading = Value;
    if (!fOffsets.empty()) UpdateRecordLayout(true);
  }

  // IPmProfilerProperty: the data-set profiler of the application context, asked once.
  IPtr<IPmProfiler> GetProfiler() override;
  void SetProfiler(const IPtr<IPmProfiler>& Value) override { fProfiler = Value, fProfilerFetched = true; }

  // The layout (positions are 32-bit, so none can wrap).
  void UpdateRecordLayout(bool Build);
  // Size + Add, or the row-size error when that passes 65 535 (Size unchanged).
  static void AddRecordSize(Word& Size, Integer Add);
  Word RecordSize() const { return FRecordSize; }
  uint32_t BlobCacheOfs() const { return FBlobCacheOfs; }
  uint32_t RecInfoOfs() const { return FRecInfoOfs; }
  uint32_t BookmarkOfs() const { return FBookmarkOfs; }
  uint32_t RecBufSize() const { return FRecBufSize; }
  const TPmOffsetArray& Offsets() const { return fOffsets; }
  Integer GetRecordSize() override { return FRecordSize; }

  // The buffer that field access uses in the current state; false when there is none.
  virtual bool GetActiveRecordBuffer(TRecBuf& Buffer);
  bool GetFieldData(TField* Field, void* Buffer) override;
  // The field lookups of TDataSet and the evaluator's by name.
  using TPmCommonDataSet::GetFieldData;
  // The value where the buffer holds it (dates, which are normalised, are copied).
  bool GetFieldDataInPlace(TField* Field, const Byte*& Data) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  using TDataSet::SetFieldData;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;

  // A blob field's stream in Buffer, made empty on first use; the buffer owns it.
  TStream* GetBlobCacheStream(TField* Field, TRecBuf Buffer);
  void FreeBlobCache(TRecBuf Buffer);

  // Row copies between a record buffer and a parameter tree (members matched by name).
  void BufferToParameters(TPmParameters* Params, TRecBuf Buffer, bool WithBlobs);
  // Inline: the walks copy every row through it.
  void ParametersToBuffer(TPmParameters* Params, TRecBuf Buffer, bool WithBlobs, bool WithChangeFields) {
    if (fRecursionCnt == 0) fWithChangeFields = WithChangeFields;
    ++fRecursionCnt;
    // Every row passes here: WithCleanup, no guard's check on the normal path.
    WithCleanup([&] { ParametersToBufferFields(Params, Buffer, WithBlobs); },
                [&] {
                  if (--fRecursionCnt == 0) fWithChangeFields = false;
                });
  }

  // A descendant's GetRecord in one call: Buffer cleared, the row copied in, the first
  // BookmarkBytes of the bookmark from Bookmark (the rest zero), the current flag, the
  // calculated fields when there are any; false when Filter is set and the row is turned
  // away. The per-row steps a walk pays, with nothing done for absent blobs, calculated
  // fields or filters.
  bool FetchRecord(TPmParameters* Row, TRecBuf Buffer, const void* Bookmark, Integer BookmarkBytes, bool Filter);

  // OnFilterRecord over a buffer under dsFilter; a failing handler rejects the record.
  virtual bool FilterRecordBuffer(TRecBuf Buffer);
  bool FilterCurrentRecord();

  // The form over which the data set shows its messages, through frames and providers.
  virtual TCustomForm* FindParentForm();

  void ProfilerEnter(const String& MethodName);
  void ProfilerExit(const String& MethodName);
  void LogOperation(TPmFineLogLevel Level, const String& MethodName, const String& Text);
  [[noreturn]] static void RaiseDatabaseError(const String& Msg, TComponent* Component, Integer ErrorCode);

  // Whether this data set re-reads its current item on every record change (an object data
  // set in that mode): its details then refresh even when the master values stay.
  virtual bool RefreshesCurrentItem() { return false; }
  // The business object that blob edits are written back into; none here.
  virtual IPtr<IPmBusinessData> BlobWriteBackTarget() { return nullptr; }

  TFilterRecordEvent& OnFilterRecordEvent() { return OnFilterRecord; }

 protected:
  friend class TPmBlobStream;
  friend class TPmMasterDataLink;
  virtual TPmParameters* GetRowParameters() = 0;
  virtual void FieldDataChanged(TField* Field, TRecBuf Buffer) {}
  // Before a data field is read from its slot.
  virtual void PrepareFieldData(TField* Field, const void* Data);
  // True when field reads need no PrepareFieldData and browse reads no buffer but the
  // layer's active one: the layer then reads the data fields (no presence byte here, dates
  // that need no normalising) and the calculated fields in place without asking the data
  // set. Asked when the layout is built.
  virtual bool PlainFieldReads() const { return false; }
  virtual void InitBookmarkLayout();

  void ClearCalcFields(TRecBuf Buffer) override;
  void CloseBlob(TField* Field) override {}
  TDataSource* GetDataSource() override;
  void InitRecord(TRecBuf Buffer) override;
  void InternalRefresh() override;
  TRecBuf AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecBuf& Buffer) override;
  void GetBookmarkData(TRecBuf Buffer, void* Data) override;
  using TDataSet::GetBookmarkData;
  TBookmarkFlag GetBookmarkFlag(TRecBuf Buffer) override;
  void InternalInitRecord(TRecBuf Buffer) override;
  void InternalSetToRecord(TRecBuf Buffer) override;
  void SetBookmarkData(TRecBuf Buffer, void* Data) override;
  using TDataSet::SetBookmarkData;
  void SetBookmarkFlag(TRecBuf Buffer, TBookmarkFlag Value) override;
  // A blob write-back that failed is raised by the next Post.
  void DoBeforePost() override;
  void DoAfterCancel() override;
  void InternalClose() override;

 private:
  void CheckLayoutSize(uint64_t Size) const;
  bool CalcFieldChanged(TField* Field, const void* Value) const;
  void ParametersToBufferFields(TPmParameters* Params, TRecBuf Buffer, bool WithBlobs);
  // The row copy planned once per layout: a step per data field, with the type of the member
  // last met at the field's position and the conversion chosen for that type.
  struct TRowCopyStep {
    TField* Field;
    const String* Name;  // the field's own name
    Integer Index;
    int32_t Offset;
    Integer Size;
    TFieldType Type;
    bool Blob;
    Integer Member;  // where the field's member stood in the last row that had it
    const std::type_info* MemberType;
    Byte Conversion;
  };
  // A data field's slot by its number, without the field's search for its own index.
  // The member of Params for Step when it isn't where the last row had it (nil: none),
  // remembering where it was found and its class.
  TPmParameter* FindRowMember(TPmParameters* Params, TRowCopyStep& Step, IPtr<TPmParameters::IPmFastFind>& Names);
  // The row copy of a plan without blobs while no change events are asked for: true when
  // every member stood where the last row had it, of a class written directly; false at
  // the first that didn't, leaving the whole row to the general copy.
  bool QuickRowCopy(TPmParameters* Params, TRecBuf Buffer) const;
  struct TDataSlot {
    TField* Field;
    int32_t Offset;
  };
  int32_t DataOffset(TField* Field) const {
    const auto no = static_cast<size_t>(Field->FieldNo()) - 1;
    if (no < fDataSlots.size() && fDataSlots[no].Field == Field) return fDataSlots[no].Offset;
    return fOffsets[static_cast<size_t>(Field->Index())];
  }
  // The plan stands while the layout and the field list are the ones it was made over.
  bool RowPlanFits(const TFields* Fields) const {
    return fRowPlanMade && fRowPlanFields == Fields && fRowPlanGeneration == Fields->Generation();
  }
  void PlanRowCopy(const TFields* Fields);
  TStream** BlobSlot(TField* Field, TRecBuf Buffer) const;

  TPmMasterDataLink* fMasterLink = nullptr;
  String fMasterFields;
  TObject* fDataPointer = nullptr;
  Word FRecordSize = 0;
  uint32_t FBookmarkOfs = 0;
  uint32_t FRecInfoOfs = 0;
  uint32_t FBlobCacheOfs = 0;
  uint32_t FRecBufSize = 0;
  TPmOffsetArray fOffsets;
  std::vector<TDataSlot> fDataSlots;
  std::vector<TRowCopyStep> fRowPlan;
  const TFields* fRowPlanFields = nullptr;
  uint32_t fRowPlanGeneration = 0;
  bool fRowPlanMade = false;
  bool fRowPlanQuick = false;  // no blob steps
  // The plan's mark on the rows found shaped as it wants them; new with every change of a
  // step, unique in the process.
  uint32_t fRowPlanMark = 0;
  void NewRowPlanMark();
  bool fPlainReads = false;
  TRecBuf fFilterBuffer = nullptr;
  TPmParameters* fDataParams = nullptr;
  bool fDirectFieldReading = false;
  std::vector<Byte> fOldCalcFieldsBuffer;
  Integer fRecursionCnt = 0;
  bool fWithChangeFields = false;
  IPtr<IPmProfiler> fProfiler;
  bool fProfilerFetched = false;
  String fBlobWriteBackError;
};

// The data set's profiler, told of a section only while one listens; the name becomes a String
// only then: sections run for every row.
class TPmDataSetProfiling {
 public:
  explicit TPmDataSetProfiling(TPmCustomDataSet* ADataSet) : fDataSet(ADataSet) {}
  void ProfilerEnter(const Char* AName) {
    if (fDataSet->GetProfiler()) fDataSet->ProfilerEnter(AName);
  }
  void ProfilerExit(const Char* AName) {
    if (fDataSet->GetProfiler()) fDataSet->ProfilerExit(AName);
  }

 private:
  TPmCustomDataSet* fDataSet;
};

// A profiler section of the data set for the length of a scope; a failing exit is reported and
// dropped (the profiler's rule).
class TPmDataSetSectionDroppingExitErrors {
 public:
  TPmDataSetSectionDroppingExitErrors(TPmCustomDataSet* ADataSet, const Char* AName)
      : fProfiling(ADataSet), fScope(fProfiling, AName) {}

 private:
  TPmDataSetProfiling fProfiling;
  TProfiledScopeDroppingExitErrors<TPmDataSetProfiling, const Char*> fScope;
};

// The process-wide "DataSet" log; nil outside the unit's life.
TPmCustomLog* DataSetLog();
void InitializeuDataset();
void FinalizeuDataset();

// Conversions between raw field data (native formats) and typed parameters.
TPmDataType FieldTypeToDataType(TFieldType DataType);
TPmParameter* NewParameterForField(TFieldType DataType, const String& Name);
// A field without a value gives a parameter without one (cleared).
TPmParameter* FieldToParameter(TField* Field);
void FieldDataToParameter(TPmParameter* Param, TField* Field, const void* Data);
void ParameterToFieldData(TPmParameter* Param, TField* Field, void* Data);
// The stored date, time or date-time with empty and negative parts made the earliest valid.
TTimeStamp NormalizedTimeStamp(TFieldType DataType, const void* Data);
// Whether NormalizedTimeStamp keeps the stored value as it is (then it may be read in place).
bool IsNormalTimeStamp(TFieldType DataType, const void* Data);

// What the business-key sorter needs of the data set it serves.
struct IPmKeysSortedDataSet : IInterface {
  static constexpr TGUID IID = "{9BC63FA1-EA13-4DEA-9AC0-3057A98B8E9F}"_guid;
  virtual IPtr<IPmCustomDataCollection> GetSortCollection() = 0;
  virtual IPtr<IPmKeysDefinition> GetKeysDefinition() = 0;
  virtual void SetKeyTitle(const String& Value) = 0;
  // The dummy object of the shown business class, as its keys; nil when there is none.
  virtual IPtr<IPmBusinessObjectKeys> GetDummyObjectKeys() = 0;
  // FieldName=KeyName pairs; nil when the data set has none.
  virtual TStrings* GetSortMappings() = 0;
  // The collection re-ordered itself: the buffers are read again around the current row.
  virtual void ResyncAfterOrderChange() = 0;
  virtual void DoChangeOrder() = 0;
};

// Sorts by business keys: a field is mapped to a key of the class's catalogue and the data
// collection is ordered by it, one key at a time.
class TPmCustomDatasetKeysSorter : public TNRLCustomFieldListDataSetSorter {
  PM_CLASS(TPmCustomDatasetKeysSorter, TNRLCustomFieldListDataSetSorter)
 public:
  // EInvalidCast when the data set does not answer IPmKeysSortedDataSet.
  explicit TPmCustomDatasetKeysSorter(TDataSet* ADataSet);

  IPtr<IPmBusinessObjectKeys> GetBusinessObjectKeys();
  // The catalogue index of the key a field sorts by, or -1.
  Integer FindKeyIndex(const String& AFieldName);
  bool HasKeyForField(const String& AFieldName) { return FindKeyIndex(AFieldName) != -1; }
  String GetKeyNameForField(const String& AFieldName);
  String KeyNameOfIndex(Integer KeyIndex);
  String MapThroughFieldList(const String& AFieldName);
  void AfterKeyOrderChanged();
  // The collection's present order as a crate that names the field, not the key.
  virtual IPtr<INRLFieldsSortCrate> GetCurrentSortingCrate();

 protected:
  bool DoSortData(const IPtr<INRLFieldsSortCrate>& ADataCrate) override;
  bool DoCanSortField(const String& AFieldName) override;
  void DoActualizeSortingInfo() override { UpdateSortingItems(GetCurrentSortingCrate()); }
  TStrings* GetFieldList() override;
  virtual bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) = 0;
  virtual bool TryAddKey(const String& KeyName, bool Descending, Integer& Index) { return false; }
  IPtr<IPmKeysSortedDataSet> Served();

 private:
  struct TKeyEntry {
    String Text;
    Integer KeyIndex;
  };
  // Built once from the class catalogue: the n-th entries of both lists describe one key.
  void BuildKeyLists();
  static Integer IndexOfText(const std::vector<TKeyEntry>& AList, const String& AText);

  std::vector<TKeyEntry> fKeyNames;
  std::vector<TKeyEntry> fKeyExpressions;
  bool fKeyListsBuilt = false;
};

// --- The data data set ---

class TPmDataDataSet;

enum TPmDataDataSetOption : uint8_t {
  doNoDelete, doNoSave, doNoRefresh, doNoUpdate, doAutoSelectOnPost, doNoValidate, doNoValidateDelete,
  doNoSoftValidate, doNoSoftDelete
};
using TPmDataDataSetOptions = uint16_t;
constexpr TPmDataDataSetOptions DataSetOptionBit(TPmDataDataSetOption o) { return TPmDataDataSetOptions(1u << o); }

enum TPmDataUpdateOperation : uint8_t { uoNew, uoUpdate, uoDelete };
using TPmDataUpdateOperations = uint8_t;
constexpr TPmDataUpdateOperations UpdateOperationBit(TPmDataUpdateOperation o) { return TPmDataUpdateOperations(1u << o); }

using TPmDataDataSetValidateEvent = TMethodPtr<void(TPmDataDataSet* ADataSet, String& AMsg, bool& APerform)>;
using TPmDataDataSetFakeFieldsEvent = TMethodPtr<void(TPmDataDataSet* ADataSet, TPmParameters* AFakeFields)>;
using TPmDataDatasetFocusControlEvent = TMethodPtr<void(TObject* ASender, const String& AFieldName, bool& AFocused)>;
using TPmDataDatasetBeforeFocusControlEvent = TMethodPtr<void(TObject* ASender, const String& AFieldName, bool& AFocused)>;
using TPmDataDataSetCorrectFieldEvent = TMethodPtr<void(TObject* ASender, TField* AField)>;
using TPmDataDataParentFormEvent = TMethodPtr<TCustomForm*()>;

// The flash of a focused control belongs to the editors above; they install it at start-up.
// Without it nothing flashes.
struct TPmFocusFlashHooks {
  bool (*GetFlashFocusedControl)() = nullptr;
  void (*FlashActiveControl)() = nullptr;
};
void SetFocusFlashHooks(const TPmFocusFlashHooks& AHooks);

// The records posted or deleted under cached updates, one bucket per item.
class TPmDataUpdateCollection : public TPmBasicCollection {
  PM_CLASS(TPmDataUpdateCollection, TPmBasicCollection)
 public:
  explicit TPmDataUpdateCollection(TPmDataDataSet* ADataSet) : fDataSet(ADataSet) {}
  TPmDataDataSet* DataSet() const { return fDataSet; }

 private:
  TPmDataDataSet* fDataSet;  // not owned: the data set owns this collection
};

class TPmDataUpdateBucket : public TPmBucket {
  PM_CLASS(TPmDataUpdateBucket, TPmBucket)
 public:
  explicit TPmDataUpdateBucket(TPmDataItem* AItem) : TPmBucket(TVarRec(static_cast<TObject*>(AItem))) {}
  TPmDataUpdateOperations State() const { return fState; }
  void Include(TPmDataUpdateOperation AOperation) { fState |= UpdateOperationBit(AOperation); }
  TPmDataItem* DataItem() { return static_cast<TPmDataItem*>(AsObject()); }
  TPmDataDataSet* DataSet() const;
  // Carries the recorded operation out, then leaves the collection (freed).
  void Apply();
  // Undoes what the data set did to the item, then leaves the collection (freed).
  void Cancel();

 private:
  TPmDataUpdateOperations fState = 0;
};

// Shows a data collection as rows: one record per data item, read through a navigator that
// keeps the cursor. Descendants supply the collection, the field descriptions and the items.
class TPmDataDataSet : public TImplements<TPmCustomDataSet, IPmDatasetEvents, IPmValidationCharObject,
                                          IPmKeysSortedDataSet, IPmDataSetSoftValidation> {
  PM_CLASS(TPmDataDataSet, TImplements<TPmCustomDataSet, IPmDatasetEvents, IPmValidationCharObject, IPmKeysSortedDataSet,
                                       IPmDataSetSoftValidation>)
 public:
  explicit TPmDataDataSet(TComponent* AOwner = nullptr);
  // Collection and navigator come from the descendant, so they are made here.
  void AfterConstruction() override;
  // Pending cached updates are applied while the data set is still whole; a failure goes
  // to the data-set exception handler and the rest are dropped.
  void BeforeDestruction() override;

  const IPtr<IPmCustomDataCollection>& Collection() const { return fCollection; }
  const IPtr<IPmDataCollectionNavigator>& Navigator() const { return fNavigator; }
  TPmDataUpdateCollection* Updates() const { return fUpdates; }
  const IPtr<IPmCustomDataCollection>& Deleted() const { return fDeleted; }
  TPmDataItem* DataBookmark();
  void SetDataBookmark(TPmDataItem* Value);
  TPmDataItem* CurrentItem();
  TPmDataItem* ActiveItem();
  bool CachedUpdates() const { return fCachedUpdates; }
  void SetCachedUpdates(bool Value);
  TPmDataDataSetOptions Options() const { return fOptions; }
  void SetOptions(TPmDataDataSetOptions Value) { fOptions = Value; }
  bool HasOption(TPmDataDataSetOption O) const { return (fOptions & DataSetOptionBit(O)) != 0; }
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value);
  const String& GroupFieldName() const { return fGroupFieldName; }
  void SetGroupFieldName(const String& Value);
  const String& SelectFieldName() const { return fSelectFieldName; }
  void SetSelectFieldName(const String& Value);
  String GroupKeyName() { return fCollection->GetGroupKeyName(); }
  void SetGroupKeyName(const String& Value);
  bool Grouped() { return fCollection->GetGrouped(); }
  void SetGrouped(bool Value);
  bool CheckBeforeSort() { return fCollection->GetCheckBeforeSort(); }
  void SetCheckBeforeSort(bool Value) { fCollection->SetCheckBeforeSort(Value); }
  String KeyTitle() { return fCollection->GetKeyTitle(); }
  bool InteractiveErrorMessages() const { return fInteractiveErrorMessages; }
  void SetInteractiveErrorMessages(bool Value) { fInteractiveErrorMessages = Value; }
  TPmParameters* FakeFields() const { return fFakeFields; }

  // IPmKeysSortedDataSet (and the readers of the keys definition and key title)
  IPtr<IPmCustomDataCollection> GetSortCollection() override { return fCollection; }
  IPtr<IPmKeysDefinition> GetKeysDefinition() override { return fCollection->GetKeysDefinition(); }
  virtual void SetKeysDefinition(const IPtr<IPmKeysDefinition>& Value);
  void SetKeyTitle(const String& Value) override { fCollection->SetKeyTitle(Value); }
  IPtr<IPmBusinessObjectKeys> GetDummyObjectKeys() override { return nullptr; }
  TStrings* GetSortMappings() override { return nullptr; }
  void ResyncAfterOrderChange() override;
  void DoChangeOrder() override;

  // IPmValidationCharObject
  bool IsValidChar(const String& AFieldName, Char Key) override;
  // IPmDataSetSoftValidation: the doNoSoftValidate option.
  bool GetNoSoftValidate() override { return HasOption(doNoSoftValidate); }
  void SetNoSoftValidate(bool AValue) override;
  // IPmDatasetEvents
  void AddEvent(IPmDataSetNotifyEventHandler* AEvent) override;
  void RemoveEvent(IPmDataSetNotifyEventHandler* AEvent) override;

  void PerfectFields();
  void CreateDefaultFields();
  bool Seek(const String& AKey, TPmSeekFlags AFlags);
  virtual bool SeekID(const String& AID);
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options = 0) override;
  void OpenWithSeek(const String& AID, bool ADoResync);
  void FindInSort(const String& ASortValue);
  void SetChanged(const String& AId) { fNavigator->SetChanged(AId); }
  void SortedSoftly() { fCollection->SortedSoftly(); }
  virtual void BeginGroupUpdate() { fCollection->BeginGroupUpdate(); }
  virtual void EndGroupUpdate();
  void AssignLinks(TPmDataDataSet* ASource);
  bool FocusControl(const String& AFieldName);
  virtual void FillAllIDToParam(TPmParameter* AParam) { fCollection->FillAllIDToParam(AParam); }
  // The bookmarks of the set in record order (the grid's selection is such a set).
  IPtr<IPmList<TBookmark>> SortBookmarkList(const IPtr<IPmHashSet<TBookmark>>& ABookmarks);
  // The bookmarks of the set that no longer name an item of the collection.
  IPtr<IPmHashSet<TBookmark>> GetInvalidBookmarks(const IPtr<IPmHashSet<TBookmark>>& ABookmarks);
  IPtr<IPmListOfMonikers> GetAllMonikers() { return CollectAllMonikers(); }
  virtual void AppendWithCarry() { Append(); }
  void AppendRecordWithoutData();
  void InsertRecordWithoutData();
  // True when the record being edited passes the item's validation.
  virtual bool ValidateNow();
  void ApplyUpdates();
  void CancelUpdates();

  void AddLinkedDataset(TPmDataDataSet* ADataSet);
  void RemoveLinkedDataset(TPmDataDataSet* ADataSet);
  void NotifyLinkedDatasets(Integer ACode);
  void FireNotify(TPmDataSetNotifyEventType AType);

  Integer RecordCount() override { return fCollection->RecordCount(); }
  Integer RecNo() override;
  void SetRecNo(Integer Value) override;
  bool IsSequenced() override;
  bool BookmarkValid(const TBookmark& Bookmark) override { return fCollection->Exists(Bookmark); }
  Integer CompareBookmarks(const TBookmark& B1, const TBookmark& B2) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  using TPmCustomDataSet::GetFieldData;
  // Browsing reads of data fields go straight to the active buffer.
  bool GetFieldDataInPlace(TField* Field, const Byte*& Data) override;
  bool GetActiveRecordBuffer(TRecBuf& Buffer) override;
  TCustomForm* FindParentForm() override;

  TNotifyEvent OnChangeOrder;
  TPmDataDataSetValidateEvent OnValidate;
  TPmDataDataSetValidateEvent OnValidateDelete;
  TPmDataDataSetValidateEvent OnItemValidateCannotDeleteMessage;
  TPmDataDataSetFakeFieldsEvent OnGetFakeFields;
  TPmDataDataSetFakeFieldsEvent OnSetFakeFields;
  TPmDataDatasetFocusControlEvent OnFocusControl;
  TPmDataDatasetBeforeFocusControlEvent OnBeforeFocusControl;
  TPmDataDataSetCorrectFieldEvent OnCorrectField;
  TDataSetNotifyEvent OnSoftValidateAbort;
  TPmDataDataParentFormEvent OnParentForm;

 protected:
  virtual IPtr<IPmFieldsStructure> GetFieldDescriptions(TStrings* AFieldNames) = 0;
  virtual void FillRowFields(TStrings* AFieldNames, TPmParameters* ARow) = 0;
  virtual TPmDataItem* NewDataItem() = 0;
  virtual String GetSoftValidateQuestion();
  virtual void RefreshItem(TPmDataItem* AItem);
  virtual void ItemToRecord(TPmDataItem* AItem, TRecBuf ABuffer);
  virtual void RecordToItem(TPmDataItem* AItem, TRecBuf ABuffer);
  virtual void ValidateItem(TPmDataItem* AItem);
  virtual void ValidateItemDelete(TPmDataItem* AItem);
  virtual void SaveItem(TPmDataItem* AItem);
  virtual void DoDeleteItem(TPmDataItem* AItem);
  virtual void DeleteItem(TPmDataItem* AItem) { DoDeleteItem(AItem); }
  virtual void ReleaseItem(TPmDataItem* AItem) {}
  virtual void ApplyItemUpdate(TPmDataItem* AItem, TPmDataUpdateOperation AOperation);
  virtual void DoOpenCollection() {}
  virtual void DoCloseCollection() {}
  virtual String GetItemDisplayName(TPmDataItem* AItem);
  virtual void FillFakeFields(TRecBuf ABuffer);
  virtual void StoreFakeFields(TRecBuf ABuffer, TField* AField);
  virtual void SoftValidateAbort();
  virtual void LinkedDatasetNotification(TPmDataDataSet* ASender, Integer ACode) {}
  virtual IPtr<IPmCustomDataCollection> CreateCollection() = 0;
  virtual IPtr<IPmDataCollectionNavigator> CreateNavigator();
  virtual void AddItemToCollection(TPmDataItem* AItem, bool AAppend) = 0;
  virtual void UpdateRecNo(TGetResult AResult, bool ADoCheck, Integer& ARecNo);
  virtual void FillRecordBookmark(TRecBuf ABuffer);
  virtual void InitBookmarkSize() { SetBookmarkSize(8); }
  virtual TBookmark ItemToBookmark(TPmDataItem* AItem) { return AItem->AsDataBookmark(); }
  virtual IPtr<IPmListOfMonikers> CollectAllMonikers();

  TPmParameters* GetRowParameters() override { return fRow; }
  void PrepareFieldData(TField* Field, const void* Data) override;
  // Unless reads go to the items (direct reading) or fake fields fill their own buffer.
  bool PlainFieldReads() const override;
  TGetResult GetRecord(TRecBuf Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return fIsOpen; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(void* Bookmark) override;
  void InternalGotoBookmark(const TBookmark& Bookmark) override;
  void InternalAddRecord(TRecBuf Buffer, bool Append) override;
  using TPmCustomDataSet::InternalAddRecord;
  void InternalPost() override;
  void InternalDelete() override;
  bool GetCanModify() override { return inherited::GetCanModify() && !fReadOnly; }
  void DoOnCalcFields() override;
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;
  void DoBeforeInsert() override;
  void DoAfterInsert() override;
  void DoBeforeEdit() override;
  void DoAfterEdit() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeCancel() override;
  void DoAfterCancel() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;
  void DoBeforeScroll() override;
  void DoAfterScroll() override;

  const IPtr<IPmDataSetNotifyEventHandlers>& EventHandlers() const { return fEventHandlers; }
  Integer CurrentRecNo() const { return fRecNo; }
  // Set while the calculated fields of a just inserted record are computed.
  bool AfterInsertCalcFields() const { return fAfterInsertCalcFields; }
  void SetAfterInsertCalcFields(bool Value) { fAfterInsertCalcFields = Value; }

 private:
  friend class TPmDataUpdateBucket;
  void RecordUpdate(TPmDataItem* AItem, TPmDataUpdateOperation AOperation);
  // The new item of a post or ValidateNow, placed at the cursor or the end.
  TPmDataItem* AddNewItem(bool& AAtEnd);
  void DropNewItem(TPmDataItem* AItem, bool AAtEnd);
  void AttachCalcField(TField* AField, const String& AName);
  bool RecordMatches(const std::vector<TField*>& AFields, const Variant& AKeyValues, TLocateOptions AOptions);
  // An item's own values (FieldValuesView) into the record buffer, without the row copy.
  void ViewToRecord(const TPmParameters* AView, TRecBuf ABuffer);
  void DurationGetText(TField* Sender, String& Text, bool DisplayText);
  [[noreturn]] void RaisePostError(const Exception& E);

  bool fIsOpen = false;
  Integer fRecNo = -1;
  TPmParameters* fRow = nullptr;
  // Per field position, for ViewToRecord: the field, its member of fRow (null: the row does
  // not carry it), where the last view held that member, of which class it was (known to
  // be a parameter) and how its value reaches the slot.
  struct TViewSlot {
    TField* Field;
    TPmParameter* RowParam;
    Integer Hint;
    const std::type_info* Type;
    Byte Conversion;
  };
  std::vector<TViewSlot> fViewSlots;
  // Starts the loads of the next rows of a forward walk (their items and values lie apart
  // on the heap), so that they overlap the reading of this one.
  void PrefetchAhead();
  IPtr<IPmCustomDataCollection> fCollection;
  IPtr<IPmDataCollectionNavigator> fNavigator;
  bool fFetchMoved = false;  // GetRecord's step just moved the navigator onto the row
  bool fCachedUpdates = false;
  TPmDataUpdateCollection* fUpdates = nullptr;
  IPtr<IPmCustomDataCollection> fDeleted;
  bool fReadOnly = false;
  String fGroupFieldName;
  String fSelectFieldName;
  TPmDataDataSetOptions fOptions = 0;
  TPmParameters* fFakeFields = nullptr;
  TRecBuf fFakeFieldsBuffer = nullptr;
  std::vector<TPmDataDataSet*> fLinkedDatasetList;
  bool fAppendRecordWithoutData = false;
  bool fAfterInsertCalcFields = false;
  bool fInteractiveErrorMessages = true;
  String fIDForOpen;
  IPtr<IPmDataSetNotifyEventHandlers> fEventHandlers;
};
