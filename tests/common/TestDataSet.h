// An in-memory data set for tests: rows in a vector, every virtual call and event logged.
#pragma once

#include <map>
#include <vector>

#include "sys/data/DataSet.h"

class TTestDataSet : public TDataSet {
  PM_CLASS(TTestDataSet, TDataSet)
 public:
  explicit TTestDataSet(TComponent* owner = nullptr);
  void BeforeDestruction() override;

  // The columns, set before opening; the rows hold native values (null when Null/Unassigned).
  void AddColumn(const String& name, TFieldType type, Integer size = 0, bool required = false);
  Integer AddRow(const std::vector<Variant>& values);  // returns the row's id
  void RemoveRow(Integer id);                          // as if another user deleted it
  Integer RowCount() const { return static_cast<Integer>(fRows.size()); }

  std::vector<String>& Log() { return fLog; }
  // The log from `mark` on; `ClearLog` starts afresh.
  std::vector<String> LogFrom(size_t mark) const { return {fLog.begin() + static_cast<long>(mark), fLog.end()}; }
  void ClearLog() { fLog.clear(); }
  bool LogBuffers = false;  // buffer allocation and bookmark-flag reads, off by default

  // Test levers on the protected protocol.
  void SetWindow(Integer count) { SetBufferCount(count); }
  // Writes go to the active buffer and through to the row (in edit and insert they stay
  // in the buffer until the post).
  void BeginWrite() {
    fSavedState = SetTempState(dsEdit);
    fWriteThrough = true;
  }
  void EndWrite() {
    fWriteThrough = false;
    RestoreState(fSavedState);
  }
  // The next `times` runs of an editing step ("InternalPost", "InternalEdit", ...) raise
  // an EDatabaseError "<step> failed".
  void FailNext(const String& step, Integer times = 1) { fFailures[step] = times; }
  bool ReadOnly = false;
  // On: opening takes the columns from the field definitions as they stand, as a memory
  // table does; rows of another layout are dropped.
  bool ColumnsFromDefs = false;
  void DoResync(TResyncMode mode) { Resync(mode); }
  void HandleException() { InternalHandleException(); }
  using TDataSet::GetBookmarkData;
  using TDataSet::InternalGotoBookmark;
  using TDataSet::SetBookmarkData;
  Integer ActiveRowId();
  String StateName() const;

  // On: reads also find the values in place in the record buffers (counted), as a memory
  // table's fast path does; off (the default): every read copies.
  bool InPlaceReads = false;
  Integer InPlaceAnswers = 0;

  bool GetFieldData(TField* field, void* buffer) override;
  bool GetFieldDataInPlace(TField* field, const Byte*& data) override;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  Integer RecNo() override;
  Integer RecordCount() override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  // Several key fields take an array of values; the result of several fields is an array.
  bool Locate(const String& keyFields, const Variant& keyValues, TLocateOptions options = 0) override;
  Variant Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) override;
  // Blob columns: the row's bytes; a writing stream's bytes stay with the record buffer
  // until the post.
  TStream* CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  // Replaces a stored row's blob, as another user would.
  void SetRowBlob(Integer id, Integer column, const TBytes& value);
  Integer CompareBookmarks(const TBookmark& b1, const TBookmark& b2) override;
  Integer GetRecordSize() override { return fRecordSize; }

 protected:
  TRecBuf AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecBuf& buffer) override;
  TGetResult GetRecord(TRecBuf buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return fCursorOpen; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(void* bookmark) override;
  void InternalSetToRecord(TRecBuf buffer) override;
  void GetBookmarkData(TRecBuf buffer, void* data) override;
  void SetBookmarkData(TRecBuf buffer, void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecBuf buffer) override;
  void SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag value) override;
  void InternalHandleException() override;
  void InternalEdit() override { Step(u"InternalEdit"); }
  void InternalInsert() override { Step(u"InternalInsert"); }
  void InternalCancel() override { Step(u"InternalCancel"); }
  void InternalPost() override;
  void InternalDelete() override;
  void InternalInitRecord(TRecBuf buffer) override;
  using TDataSet::InternalAddRecord;
  void InternalAddRecord(TRecBuf buffer, bool append) override;
  void InternalRefresh() override { L(u"InternalRefresh"); }
  void CloseBlob(TField* field) override;
  bool GetCanModify() override { return !ReadOnly; }
  void ClearCalcFields(TRecBuf buffer) override;
  void DoOnCalcFields() override;
  void DoBeforeEdit() override;
  void DoAfterEdit() override;
  void DoBeforeInsert() override;
  void DoAfterInsert() override;
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoBeforeCancel() override;
  void DoAfterCancel() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;
  void DoOnNewRecord() override;
  void DoBeforeRefresh() override;
  void DoAfterRefresh() override;
  void DataEvent(TDataEvent event, NativeInt info) override;
  void DoBeforeOpen() override;
  void DoAfterOpen() override;
  void DoBeforeClose() override;
  void DoAfterClose() override;
  void DoBeforeScroll() override;
  void DoAfterScroll() override;

 private:
  struct TColumn {
    String Name;
    TFieldType Type;
    Integer Size;
    bool Required;
    Integer Offset;  // in the row data
  };
  struct TRow {
    Integer Id;
    TBytes Data;  // values, then one null flag per column
    std::vector<Variant> Vars;  // the ftVariant columns' values (their bytes in Data stay zero)
    std::vector<TBytes> Blobs;  // the blob columns' values, by column
  };
  struct TRecInfo {
    Integer Id;
    TBookmarkFlag Flag;
  };
  void L(const String& line) { fLog.push_back(line); }
  void Step(const String& name);
  // The buffer's values and null flags into a row.
  void StoreRow(TRow& row, TRecBuf buffer);
  Integer AddRowFrom(TRecBuf buffer, Integer at);
  Integer InsertPosition(TRecBuf buffer);
  friend class TTestBlobStream;
  // The blob of a column in a buffer: its pending value, else the stored row's.
  TBytes BlobOf(TRecBuf buffer, size_t column);
  bool LocateIndex(const String& keyFields, const Variant& keyValues, Integer& index, TLocateOptions options = 0);
  TRecBuf ActiveRecBuf();
  TRecInfo* Info(TRecBuf buffer) { return reinterpret_cast<TRecInfo*>(buffer + fInfoOffset); }
  Integer IndexOfId(Integer id) const;
  bool Accept(TRecBuf buffer);
  void Layout();
  // Variants in record buffers are live: released and assigned through Variant.
  void ReleaseVariants(TRecBuf buffer);
  Variant* VarAt(TRecBuf buffer, size_t column) { return reinterpret_cast<Variant*>(buffer + fColumns[column].Offset); }

  std::vector<TColumn> fColumns;
  std::vector<TRow> fRows;
  std::vector<String> fLog;
  Integer fNextId = 1;
  Integer fCursor = -1;  // -1 before the first row, RowCount() after the last
  Integer fCursorId = 0;
  bool fCrack = false;  // the cursor's row was removed
  TRecBuf fFilterBuffer = nullptr;
  bool fCursorOpen = false;
  Integer fDataSize = 0;   // values and null flags
  Integer fInfoOffset = 0;
  Integer fRecordSize = 0;
  TDataSetState fSavedState = dsInactive;
  bool fWriteThrough = false;
  std::map<String, Integer> fFailures;
  std::map<TRecBuf, std::map<size_t, TBytes>> fBlobCache;  // pending blob writes by buffer
};

// Names of the protocol's values, for logs.
String GetModeName(TGetMode mode);
String GetResultName(TGetResult result);
String DataEventName(TDataEvent event);
