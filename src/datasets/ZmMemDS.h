// The in-memory data set: rows kept as raw blocks of field data (a presence byte before
// each stored field's slot) with one byte array per blob field, sorting on fields with the
// row identifier as the last tie-break, locating by scan, and loading from and saving to
// other data sets.
#pragma once

#include <string>
#include <vector>

#include "sys/data/DataSet.h"
#include "sys/system/Exceptions.h"

class TZmMemoryData;

PM_DECLARE_EXCEPTION(EZmMemDS, Exception, u"")
PM_DECLARE_EXCEPTION(EZmMemDSRecordSizeOverflow, EZmMemDS, u"")

using TZmGetFieldFormatDecimalPlacesEvent =
    TMethodPtr<bool(TObject* Sender, TField* AActField, Byte& ADecimalPlaces, Byte& AMandatoryDecimalPlaces)>;
using TZmGetFieldPrecisionEvent = TMethodPtr<bool(TObject* Sender, TField* AActField, Byte& APrecision)>;
using TBlobDataArray = std::vector<TBytes>;

// The largest row of field data, in bytes.
constexpr Integer ZmMaxRecordSize = 65535;

// The types a row can hold (the blob types among them).
bool ZmIsSupportedType(TFieldType type);
// The slot length of a type without its presence byte.
Integer CalcFieldLen(TFieldType type, Integer size);

class TMemoryRecord : public TPersistent {
  PM_CLASS(TMemoryRecord, TPersistent)
 public:
  explicit TMemoryRecord(TZmMemoryData* MemoryData = nullptr) : TMemoryRecord(MemoryData, true) {}
  TMemoryRecord(TZmMemoryData* MemoryData, bool UpdateParent);
  void BeforeDestruction() override;

  TZmMemoryData* MemoryData() const { return FMemoryData; }
  Integer ID() const { return FID; }
  Byte* Data() const { return FData; }
  TBlobDataArray& Blobs() { return FBlobs; }
  Integer Index() const;
  void SetIndex(Integer Value);
  // Leaves the owner's list at a known position.
  void DropMemoryData(Integer AIndex) { SetMemoryData(nullptr, false, AIndex); }

 protected:
  void SetMemoryData(TZmMemoryData* Value, bool UpdateParent, Integer Index);

 private:
  friend class TZmMemoryData;
  TZmMemoryData* FMemoryData = nullptr;
  Integer FID = 0;
  Integer FSortSlot = 0;  // the row's keys while a sort runs
  Byte* FData = nullptr;
  TBlobDataArray FBlobs;
};

class TZmMemoryData : public TDataSet {
  PM_CLASS(TZmMemoryData, TDataSet)
 public:
  enum TLoadMode { lmCopy, lmAppend };

  explicit TZmMemoryData(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  // --- Rows ---
  TMemoryRecord* AddRecord();
  TMemoryRecord* InsertRecord(Integer Index);
  TMemoryRecord* FindRecordID(Integer ID) const;
  TMemoryRecord* GetMemoryRecord(Integer Index) const { return FRecords.at(static_cast<size_t>(Index)); }
  Integer RecordCount() override { return static_cast<Integer>(FRecords.size()); }
  Integer RecNo() override;
  void SetRecNo(Integer Value) override;
  bool IsSequenced() override { return !Filtered(); }
  Integer Capacity() const { return static_cast<Integer>(FRecords.capacity()); }
  void SetCapacity(Integer Value);
  Integer RecordSize() const { return FRecordSize; }
  Integer BookmarkOffset() const { return FBookmarkOfs; }
  Integer BlobOffset() const { return FBlobOfs; }
  Integer RecBufSize() const { return FRecBufSize; }
  // The slot of a field definition (by its position in the flat list) in the row data.
  Integer FieldDefOffset(Integer Index) const { return FOffsets.at(static_cast<size_t>(Index)); }

  // --- Fields and buffers ---
  using TDataSet::GetFieldData;
  using TDataSet::SetFieldData;
  bool GetFieldData(TField* Field, void* Buffer) override;
  bool GetFieldDataInPlace(TField* Field, const Byte*& Data) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  bool GetCurrentRecord(TRecBuf Buffer) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;
  Integer CompareBookmarks(const TBookmark& B1, const TBookmark& B2) override;
  bool GetIsIndexField(TField* Field) const;
  Integer GetRecordSize() override { return static_cast<Word>(FRecordSize); }
  bool GetActiveRecordBuffer(TRecBuf& Buffer);
  // The slot (its presence byte) of a stored field in a buffer's row data; null when none.
  Byte* FindFieldData(TRecBuf Buffer, TField* Field) const;
  TBytes& GetBlobData(TField* Field, TRecBuf Buffer) const;
  void SetBlobData(TField* Field, TRecBuf Buffer, const TBytes& Value);

  // --- Filtering ---
  void SetFiltered(bool Value) override;
  void SetOnFilterRecord(const TFilterRecordEvent& Value);

  // --- Whole table ---
  void EmptyTable();
  void CopyStructure(TDataSet* Source);
  Integer LoadFromDataSet(TDataSet* Source, Integer RecordCount, TLoadMode Mode, bool AShowWaitWin,
                          bool AShowInteruptDlg);
  Integer SaveToDataSet(TDataSet* Dest, Integer RecordCount);
  virtual void SortOnFields(const String& FieldNames, bool CaseInsensitive, bool Descending);
  bool IsSortableField(const String& AFieldName) const;
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options = 0) override;

  TZmGetFieldFormatDecimalPlacesEvent OnGetFieldFormatDecimalPlaces;
  // Published for the forms that set it; the data set never calls it.
  TZmGetFieldPrecisionEvent OnGetFieldPrecision;

 protected:
  friend class TMemoryRecord;
  friend class TMemBlobStream;
  // --- The layer's protocol ---
  TRecBuf AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecBuf& Buffer) override;
  TGetResult GetRecord(TRecBuf Buffer, TGetMode GetMode, bool DoCheck) override;
  void OpenCursor(bool InfoQuery) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return FActive; }
  void InternalFirst() override { FRecordPos = -1; }
  void InternalLast() override { FRecordPos = RecordCount(); }
  void InternalGotoBookmark(void* Bookmark) override;
  using TDataSet::InternalGotoBookmark;
  void InternalSetToRecord(TRecBuf Buffer) override;
  void GetBookmarkData(TRecBuf Buffer, void* Data) override;
  void SetBookmarkData(TRecBuf Buffer, void* Data) override;
  using TDataSet::GetBookmarkData;
  using TDataSet::SetBookmarkData;
  TBookmarkFlag GetBookmarkFlag(TRecBuf Buffer) override;
  void SetBookmarkFlag(TRecBuf Buffer, TBookmarkFlag Value) override;
  void InternalInitRecord(TRecBuf Buffer) override;
  void InitRecord(TRecBuf Buffer) override;
  void ClearCalcFields(TRecBuf Buffer) override;
  void InternalAddRecord(TRecBuf Buffer, bool Append) override;
  using TDataSet::InternalAddRecord;
  void InternalPost() override;
  void InternalDelete() override;
  void CloseBlob(TField* Field) override;

  // --- Own steps ---
  virtual void SetBlobOffset() { FBlobOfs = FBookmarkOfs + 5; }
  void ClearBookmarkInfo(TRecBuf Buffer);
  virtual void InitBookmarkSize() { SetBookmarkSize(4); }
  void SetRecordBookmark(TMemoryRecord* Row, TRecBuf Buffer);
  void StoreBufferAt(TRecBuf Buffer, Integer Position) { StoreBufferInRecord(Buffer, FRecords.at(static_cast<size_t>(Position))); }
  void StoreBufferInRecord(TRecBuf Buffer, TMemoryRecord* Row);
  void FillAutoIncFields(TRecBuf Buffer);
  // The standard post's check: every required data field has a value.
  void CheckRequiredFields();
  void PrepareFieldDefs();
  void InitBufferPointers(bool GetProps);
  void ClearRecords();
  bool RecordFilter();
  virtual Integer CompareMemoryRecords(TMemoryRecord* Row1, TMemoryRecord* Row2);
  virtual void DoBeforeSort(String& FieldNames, bool& CaseInsensitive, bool& Descending) {}
  virtual void DoBeforeLoad() {}
  void Sort();
  void QuickSort(Integer L, Integer R);
  void ClearIndexList() { FIndexList.clear(); }
  const std::vector<TField*>& IndexList() const { return FIndexList; }
  bool DescendingSortFlag() const { return FDescendingSort; }
  void ExchangeRecords(Integer A, Integer B);

 private:
  // The row data of a row or a buffer into another: bytes, and live values through Variant.
  void CopyRowData(Byte* Dest, const Byte* Source) const;
  void ClearRowVariants(Byte* Data) const;
  void ClearCalcVariants(TRecBuf Buffer) const;
  // A row into a buffer: data, bookmark, blobs.
  void RowToBuffer(TMemoryRecord* Row, TRecBuf Buffer);
  TBytes* BlobSlot(TRecBuf Buffer, Integer BlobIndex) const;
  Byte* AllocRowData();
  void FreeRowData(Byte*& Data);
  bool FindRowByID(Integer ID, Integer& Position) const;
  String FormatForDecimals(TField* Field, Byte Decimals, Byte Mandatory) const;
  static bool IsTextSortType(TFieldType Type);
  void PrepareSortKeys();
  // Locate of one text field by a text key with no options, over the rows: false when
  // it does not apply.
  bool LocateTextByRows(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options, bool& Found);

  Integer FRecordPos = -1;
  Integer FRecordSize = 0;
  Integer FBookmarkOfs = 0;
  Integer FBlobOfs = 0;
  Integer FRecBufSize = 0;
  std::vector<Word> FOffsets;
  // By the 1-based FieldNo of the flat definitions: the slot, or -1 for a type not stored.
  std::vector<Integer> FSlotOfFieldNo;
  std::vector<Integer> FVariantSlots;      // presence bytes of ftVariant slots in the row data
  std::vector<Integer> FCalcVariantSlots;  // of calculated ftVariant values in the buffer
  Integer FLastID = INT32_MIN;
  Integer FAutoInc = 1;
  bool FActive = false;
  bool FKeepsBaseCalcFields = false;  // learnt on open
  std::vector<TMemoryRecord*> FRecords;
  std::vector<TField*> FIndexList;
  bool FCaseInsensitiveSort = false;
  bool FDescendingSort = false;
  TRecBuf FFilterBuffer = nullptr;
  // Two rows of the sort by their keys when their heads are equal.
  Integer CompareSortKeys(size_t Key1, size_t Key2) const;
  // A row with the first sort field's value as numbers in its order (a null is 0; a text's
  // sixteen key bytes after the start all keys share): rows whose heads differ are ordered
  // without looking at them.
  struct TSortEntry {
    uint64_t Head, Tail;
    TMemoryRecord* Row;
  };
  void PrepareSortEntries(std::vector<TSortEntry>& Entries) const;
  bool SortFieldsHoldNaN() const;

  // The collation keys of the text sort fields while a sort runs, row by row in one buffer:
  // key i runs from FSortKeyStarts[i] to FSortKeyStarts[i + 1].
  std::string FSortKeyBytes;
  std::vector<size_t> FSortKeyStarts;
  std::vector<Integer> FSortKeyColumn;
  std::vector<Integer> FSortOffsets;
  size_t FSortKeyColumns = 0;
  size_t FSortKeyCommon = 0;  // the start all keys of the first text column share
};

class TMemBlobStream : public TStream {
  PM_CLASS(TMemBlobStream, TStream)
 public:
  TMemBlobStream(TBlobField* Field, TBlobStreamMode Mode);
  void BeforeDestruction() override;
  Int64 Read(void* Buffer, Int64 Count) override;
  Int64 Write(const void* Buffer, Int64 Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void Truncate();
  Int64 GetBlobSize();

 private:
  const TBytes& GetBlobFromRecord(TField* Field);
  TBlobField* FField;
  TZmMemoryData* FDataSet;
  TRecBuf FBuffer = nullptr;
  TBlobStreamMode FMode;
  bool FOpened = false;
  bool FModified = false;
  Int64 FPosition = 0;
  bool FCached = false;
};

// Moves to the first record whose key fields match, scanning from the first; the current
// record is tested first. With no match the cursor stays.
bool LocateRecordByScan(TDataSet* DataSet, const String& KeyFields, const Variant& KeyValues, TLocateOptions Options);
// The current record's values of Source into Dest's (by name, or by definition position).
void AssignRecordValues(TDataSet* Source, TDataSet* Dest, bool ByName);
// -1, 0 or 1 for two slot values of a type; texts are read no further than a slot of a field
// of that Size.
Integer CompareFieldValues(const void* Data1, const void* Data2, TFieldType DataType, bool CaseInsensitive,
                           Integer Size);

extern const Char* const rsMemDSRecordSizeOverflow;
extern const Char* const rsMemDSFieldNotSortable;
extern const Char* const rsMemDSUnsupportedField;
extern const Char* const rsMemDSLoadCaption;
extern const Char* const rsMemDSLoadText;
extern const Char* const rsMemDSLoadedRows;
extern const Char* const rsMemDSConfirmCaption;
extern const Char* const rsMemDSLoadTakesLong;
extern const Char* const rsMemDSLoadInterrupted;
