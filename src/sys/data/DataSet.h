// The data-set core: states, the record-buffer list, opening and closing, navigation,
// Resync and bookmarks. Descendants supply the records through the protected virtuals,
// called in the classic order.
#pragma once

#include <cstring>

#include "sys/data/DB.h"
#include "sys/system/ScopeExit.h"

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue,
  dsBlockRead, dsInternalCalc, dsOpening
};
enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState,
  deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl, deParentScroll, deConnectChange,
  deReconcileError, deDisabledStateChange
};
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
using TResyncMode = uint8_t;  // a set of the flags below
constexpr TResyncMode rmExact = 1;
constexpr TResyncMode rmCenter = 2;
using TRecBuf = Byte*;
// Locate's options (a set of the flags below).
using TLocateOptions = uint8_t;
constexpr TLocateOptions loCaseInsensitive = 1;
constexpr TLocateOptions loPartialKey = 2;
class TDataSource;
using TBookmark = TBytes;

enum TDataAction { daFail, daAbort, daRetry };

using TDataSetNotifyEvent = TMethodPtr<void(TDataSet* dataSet)>;
using TDataSetErrorEvent = TMethodPtr<void(TDataSet* dataSet, EDatabaseError& e, TDataAction& action)>;
using TFilterRecordEvent = TMethodPtr<void(TDataSet* dataSet, bool& accept)>;

// Who reports an exception the data set swallows (the GUI layer installs the
// application's handler); without one the message goes to the debugger output.
// Called inside the handler of the exception.
using TDataSetExceptionHandler = void (*)(TObject* sender);
TDataSetExceptionHandler SetDataSetExceptionHandler(TDataSetExceptionHandler handler);

// Whether a field's text matches a locate key: cut to the key's length with loPartialKey,
// compared by the locale's order, ignoring case with loCaseInsensitive.
bool LocateTextMatches(const String& fieldText, const String& keyText, TLocateOptions options);

class TDataSet : public TComponent {
  PM_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* owner = nullptr);
  ~TDataSet() override;
  void BeforeDestruction() override;

  // --- State ---
  TDataSetState State() const { return fState; }
  bool Active() const { return fState != dsInactive && fState != dsOpening; }
  // Kept while loading and applied at Loaded.
  virtual void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Modified() const { return fModified; }
  bool DefaultFields() const { return fDefaultFields; }
  // Structured fields are shown as a tree of their elements (the grids' multi-row titles).
  bool ObjectView() const { return fObjectView; }
  void SetObjectView(bool value) { fObjectView = value; }
  bool Bof() const { return fBOF; }
  bool Eof() const { return fEOF; }
  bool IsEmpty() const { return Active() ? fRecordCount == 0 : true; }
  virtual bool IsSequenced() { return true; }
  bool IsUniDirectional() const { return fUniDirectional; }
  bool Filtered() const { return fFiltered; }
  virtual void SetFiltered(bool value) { fFiltered = value; }
  bool CanModify() { return GetCanModify(); }
  // Calculated fields follow every data-field write while on (the default).
  bool AutoCalcFields() const { return fAutoCalcFields; }
  void SetAutoCalcFields(bool value) { fAutoCalcFields = value; }

  // --- Fields ---
  TFieldDefs* FieldDefs() const { return fFieldDefs; }
  TFieldDefList* FieldDefList() const { return fFieldDefList; }
  TFields* Fields() const { return fFields; }
  Integer FieldCount() const { return fFields->Count(); }
  TField* FindField(const String& name) const { return fFields->FindField(name); }
  TField* FieldByName(const String& name) const { return fFields->FieldByName(name); }
  TField* FieldByNumber(Integer fieldNo) const { return fFields->FieldByNumber(fieldNo); }
  // The definitions as they stand, from the descendant when not yet read.
  void InitFieldDefs();
  // Definitions from the persistent fields (fkData ones).
  void InitFieldDefsFromFields();
  // The fields of a list of names separated by semicolons ("Field '%s' not found" for a
  // missing one).
  void GetFieldList(std::vector<TField*>& list, const String& fieldNames) const;
  // One field's value, or an array of the values of several.
  Variant FieldValues(const String& fieldNames) const;
  Integer CalcFieldsSize() const { return fCalcFieldsSize; }
  Integer BlobFieldCount() const { return fBlobFieldCount; }
  Integer BookmarkSize() const { return fBookmarkSize; }
  virtual Integer GetRecordSize() { return 0; }

  // The field value of the active record in its native format; false when null. For
  // ftVariant the buffer holds a live Variant both ways: assign through Variant, never
  // copy its bytes. A null buffer asks only whether there is a value.
  virtual bool GetFieldData(TField* field, void* buffer);
  bool GetFieldData(TField* field, TBytes& buffer);
  // The same value read in place, for the hot reads of grids and exports: a descendant
  // that keeps native values in its record buffers points `data` at the value (null when
  // there is none) and answers true; the base answers false and reads copy through
  // GetFieldData. Never asked for ftVariant.
  virtual bool GetFieldDataInPlace(TField* field, const Byte*& data) { return false; }
  virtual void SetFieldData(TField* field, const void* buffer);
  void SetFieldData(TField* field, const TBytes& buffer);

  // --- Blobs ---
  // A stream over the active record's value of a blob field, owned by the caller; what
  // a writing stream wrote reaches the record when it is freed. The base has no blobs:
  // null.
  virtual TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) { return nullptr; }

  // --- Navigation ---
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Returns the distance moved (shorter at either end).
  Integer MoveBy(Integer distance);
  virtual Integer RecNo() { return -1; }
  virtual void SetRecNo(Integer value) {}
  virtual Integer RecordCount() { return -1; }
  virtual void Resync(TResyncMode mode);
  void UpdateCursorPos();
  void CursorPosChanged() { fCurrentRecord = -1; }
  virtual bool GetCurrentRecord(TRecBuf buffer) { return false; }
  // In edit or insert: UpdateRecord, then Post when modified, else Cancel.
  void CheckBrowseMode();
  // Makes the first record whose key fields match current. Several key fields take an
  // array of values; the options apply to text keys.
  virtual bool Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options = 0) {
    return false;
  }
  virtual Variant Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) {
    return Variant::Null();
  }

  // --- Editing ---
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Asks the links to write their pending values (deUpdateRecord).
  void UpdateRecord();
  // A whole record added at once: the values go to Fields[0], Fields[1], ... (an Unassigned
  // value keeps the field's initial value, Null clears it), then InternalAddRecord adds it.
  // A failure leaves the data set browsing, the record not added.
  void AppendRecord(const std::vector<Variant>& values);
  void InsertRecord(const std::vector<Variant>& values);
  // Writes the values to the fields in order (edit or insert state).
  void SetFields(const std::vector<Variant>& values);
  // Re-reads the records from the descendant, keeping the active one where it can.
  void Refresh();

  // --- Bookmarks ---
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark) { return false; }
  virtual Integer CompareBookmarks(const TBookmark& b1, const TBookmark& b2) { return 0; }
  bool BookmarkAvailable();
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }

  // --- Controls ---
  // The first Disable remembers the state and tells the links (deDisabledStateChange 0, and
  // again on a close meanwhile: the fields go);
  // events are only remembered until the last Enable, which tells the links (1) while
  // still disabled, then sends deUpdateState when the state changed and the remembered
  // data event once. TControlsDisabled holds the pair for a scope.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return fDisableCount != 0; }

  // --- Sources ---
  // The master source of a detail data set; the base has none.
  TDataSource* DataSource() { return GetDataSource(); }
  // Whether `source`'s chain of data sets and their master sources reaches this one.
  bool IsLinkedTo(TDataSource* source);

  // --- The buffer list, as links and grids read it ---
  Integer BufferCount() const { return fBufferCount; }
  Integer ActiveRecord() const { return fActiveRecord; }
  Integer CurrentRecord() const { return fCurrentRecord; }
  Integer BufferedRecordCount() const { return fRecordCount; }
  TRecBuf ActiveBuffer() const { return fActiveRecord < static_cast<Integer>(fBuffers.size()) ? fBuffers[fActiveRecord] : nullptr; }
  TRecBuf Buffers(Integer index) const { return fBuffers.at(index); }
  TRecBuf TempBuffer() const { return fBufferCount < static_cast<Integer>(fBuffers.size()) ? fBuffers[fBufferCount] : nullptr; }
  TRecBuf CalcBuffer() const { return fCalcBuffer; }
  // The active record's buffer while browsing, null when there is none (an empty set).
  TRecBuf BrowseBuffer() const { return fRecordCount > 0 ? fBuffers[static_cast<size_t>(fActiveRecord)] : nullptr; }

  // --- Events ---
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, BeforePost, AfterPost, BeforeCancel,
      AfterCancel, BeforeDelete, AfterDelete, OnNewRecord;
  TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;
  TDataSetNotifyEvent OnCalcFields;
  TFilterRecordEvent OnFilterRecord;

 protected:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;
  virtual TDataSource* GetDataSource() { return nullptr; }
  // --- What descendants must supply ---
  virtual TRecBuf AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecBuf& buffer) = 0;
  virtual TGetResult GetRecord(TRecBuf buffer, TGetMode mode, bool doCheck) = 0;
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual bool IsCursorOpen() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(void* bookmark) = 0;
  // The byte-array form checks the length against BookmarkSize first.
  virtual void InternalGotoBookmark(const TBookmark& bookmark);
  virtual void InternalSetToRecord(TRecBuf buffer) = 0;
  virtual void GetBookmarkData(TRecBuf buffer, void* data) = 0;
  void GetBookmarkData(TRecBuf buffer, TBookmark& data);
  virtual void SetBookmarkData(TRecBuf buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecBuf buffer, const TBookmark& data);
  virtual TBookmarkFlag GetBookmarkFlag(TRecBuf buffer) = 0;
  virtual void SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag value) = 0;
  virtual void InternalHandleException();
  // Editing steps; the base does nothing.
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost() {}
  virtual void InternalCancel() {}
  virtual void InternalDelete() {}
  virtual void InternalInitRecord(TRecBuf buffer) {}
  // Adds the record in `buffer` (AppendRecord: at the end, InsertRecord: before the
  // current one). The base calls the pointer form, which forwards to the buffer form;
  // descendants override the buffer form.
  virtual void InternalAddRecord(void* buffer, bool append);
  virtual void InternalAddRecord(TRecBuf buffer, bool append) {}
  virtual void InternalRefresh() {}
  // Drops what the blob streams wrote to a field's value in the active record (after a
  // post or a cancel, for each blob field they modified).
  virtual void CloseBlob(TField* field) {}
  void FreeFieldBuffers();
  // InternalInitRecord, ClearCalcFields, then the bfInserted flag.
  virtual void InitRecord(TRecBuf buffer);
  virtual void ClearCalcFields(TRecBuf buffer) {}
  // CalculateFields when there are calculated or lookup fields; descendants call it for
  // every record they fetch.
  virtual void GetCalcFields(TRecBuf buffer);
  // In dsCalcFields with CalcBuffer on `buffer`: ClearCalcFields, the lookups, OnCalcFields.
  virtual void CalculateFields(TRecBuf buffer);
  virtual bool GetCanModify() { return true; }
  void CheckCanModify();
  // Runs a step; an EDatabaseError goes to the error event: daFail re-raises, daAbort
  // raises the silent EAbort, daRetry runs the step again.
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent);
  // Close drops a pending edit after BeforeClose; a descendant that keeps it open for
  // its own handling overrides this.
  virtual void CancelPendingEdit();

  // --- The base's steps ---
  void Loaded() override;
  virtual void OpenCursor(bool infoQuery);
  void OpenCursorComplete();
  virtual void CloseCursor();
  virtual void DoInternalOpen();
  virtual void CreateFields();
  virtual void BindFields(bool binding);
  void DestroyFields();
  void SetDefaultFields(bool value) { fDefaultFields = value; }
  void SetBookmarkSize(Integer value) { fBookmarkSize = value; }
  void SetUniDirectional(bool value) { fUniDirectional = value; }
  void SetState(TDataSetState value);
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState value);
  virtual void DataEvent(TDataEvent event, NativeInt info);
  void CheckActive();
  void CheckInactive();
  void CheckBiDirectional();
  void SetBufferCount(Integer value);
  // The largest of the links' windows, at least 1 (while open).
  void UpdateBufferCount();
  virtual void SetBufListSize(Integer value);
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  Integer GetNextRecords();
  Integer GetPriorRecords();
  void SetCurrentRecord(Integer index);
  void MoveBuffer(Integer curIndex, Integer newIndex);
  void SetBof(bool value) { fBOF = value; }
  void SetEof(bool value) { fEOF = value; }
  void SetModifiedFlag(bool value) { fModified = value; }
  void SetActiveRecord(Integer value) { fActiveRecord = value; }

  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoOnNewRecord();
  virtual void DoBeforeRefresh();
  virtual void DoAfterRefresh();
  virtual void DoOnCalcFields();

  // The bookmark size must match before a pointer form sees the bytes.
  void CheckBookmarkSize(const TBookmark& bookmark);

 private:
  void FreeBuffers();
  void AddDataSource(TDataSource* source) { fDataSources.push_back(source); }
  void RemoveDataSource(TDataSource* source);
  // deDisabledStateChange straight to the links.
  void NotifyLinksDisabled(NativeInt info);
  // DataEvent's rarer parts, out of its way.
  void FieldChanged(TField* field);
  void NotifySources(TDataEvent event, NativeInt info);
  // A link points the active buffer at a row of its window.
  void SelectBuffer(Integer index);
  void BeginInsertAppend();
  void EndInsertAppend();
  // The new record's slot: before the active one, or alone after the last (append).
  void PrepareInsertSlot(bool append);
  void AddRecord(const std::vector<Variant>& values, bool append);
  void InternalAddActive();
  bool fAddAppend = false;

  TDataSetState fState = dsInactive;
  TFieldDefs* fFieldDefs;
  TFieldDefList* fFieldDefList;
  TFields* fFields;
  std::vector<TRecBuf> fBuffers;
  std::vector<TDataSource*> fDataSources;
  TRecBuf fCalcBuffer = nullptr;
  Integer fBufferCount = 0;
  Integer fRecordCount = 0;
  Integer fActiveRecord = 0;
  Integer fCurrentRecord = -1;
  Integer fCalcFieldsSize = 0;
  Integer fBlobFieldCount = 0;
  Integer fBookmarkSize = 0;
  Integer fDisableCount = 0;
  TDataSetState fDisableState = dsInactive;
  TDataEvent fEnableEvent = deDataSetChange;
  bool fEnableEventPending = false;
  bool fBOF = true;
  bool fEOF = true;
  bool fModified = false;
  bool fDefaultFields = false;
  bool fObjectView = false;
  bool fStreamedActive = false;
  bool fInternalOpenComplete = false;
  bool fUniDirectional = false;
  bool fFiltered = false;
  bool fAutoCalcFields = true;
};

// A data set's controls disabled for a scope: EnableControls on every way out. An Enable that
// fails follows TScopeExit's rule; a Disable that fails leaves nothing to enable.
class TControlsDisabled {
 public:
  explicit TControlsDisabled(TDataSet* ADataSet) : fEnable(TEnable{Disable(ADataSet)}) {}

 private:
  struct TEnable {
    TDataSet* DataSet;
    void operator()() const { DataSet->EnableControls(); }
  };
  static TDataSet* Disable(TDataSet* ADataSet) {
    ADataSet->DisableControls();
    return ADataSet;
  }
  TScopeExit<TEnable> fEnable;
};

// --- The fields' hot reads: a walk over a browsed data set loads its values in place ---
// Only for the direct reads: a field has a direct read only while it has an in-place offset
// in a form that read can take (SetInPlaceOffset).
inline bool TField::BrowseValue(const Byte*& data) const {
  if (fValidating || !fDataSet || fDataSet->State() != dsBrowse) return false;
  const Byte* buffer = fDataSet->BrowseBuffer();
  if (!buffer) data = nullptr;
  else if (fInPlaceForm == ipPresenceByte) data = buffer[fInPlaceOffset] ? buffer + fInPlaceOffset + 1 : nullptr;
  else data = buffer + fInPlaceOffset;
  return true;
}

inline Integer TField::AsInteger() const {
  const Byte* data;
  if (fDirectRead == drInt32 && BrowseValue(data)) {
    int32_t value = 0;
    if (data) std::memcpy(&value, data, 4);
    return value;
  }
  return GetAsInteger();
}

inline double TField::AsFloat() const {
  const Byte* data;
  if (fDirectRead == drDouble && BrowseValue(data)) {
    double value = 0;
    if (data) std::memcpy(&value, data, 8);
    return value;
  }
  return GetAsFloat();
}

inline TDateTime TField::AsDateTime() const {
  // Any in-place form: a value that isn't plain, a null and an absent record take the
  // field's own read.
  if (fDirectRead == drDateTime && !fValidating && fDataSet && fDataSet->State() == dsBrowse) {
    if (const Byte* buffer = fDataSet->BrowseBuffer()) {
      const Byte* data = buffer + fInPlaceOffset;
      if (fInPlaceForm != ipPresenceByte || *data++) {
        double ms;
        std::memcpy(&ms, data, 8);
        TDateTime value;
        if (NativeFormat::PlainDateTimeValue(ms, value)) return value;
      }
    }
  }
  return GetAsDateTime();
}

inline String TField::AsString() const {
  const Byte* data;
  if (fDirectRead >= drAnsi && BrowseValue(data)) {
    if (!data) return String();
    return fDirectRead == drAnsi ? NativeFormat::GetAnsi(data, fSize) : NativeFormat::GetWide(data, fSize);
  }
  return GetAsString();
}
