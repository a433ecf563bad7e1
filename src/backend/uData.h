// Row buffers: rows of typed values in fixed-size records, laid out by a structure, with
// the net format in which they travel between client and backend.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "backend/iTCPComm.h"
#include "persistence/uParams.h"
#include "runtime/Core.Types.h"

class TPmCustomRowBuffer;
class TStream;

// A set of data types, one bit per ordinal.
using TPmDataTypeSet = uint32_t;
constexpr TPmDataTypeSet DataTypeBit(TPmDataType t) { return TPmDataTypeSet(1) << (static_cast<unsigned>(t) & 31); }

struct TPmRowBufferField {
  String fFieldName;
  Integer fBufferSize = 0;  // value area + 1 null-flag byte
  TPmDataType fDataType = dtUnknown;
  Integer fFieldOffset = 0;
  Integer MaxStrSize = 0;

  void Init(const String& name, TPmDataType dataType, Integer chars);
  Integer GetValueSize() const { return fBufferSize - 1; }
  Integer GetNullFlagOffset() const { return fFieldOffset + GetValueSize(); }
  void SetFieldName(const String& name);
  void SetFieldOffset(Integer offset) { fFieldOffset = offset; }
  Integer GetDataSize() const;
  Integer GetCharLength() const;
  void SaveField(const IPtr<IPmTCPWriter>& writer) const;
  void LoadField(const IPtr<IPmTCPReader>& reader);
};
using PPmRowBufferField = TPmRowBufferField*;
using TPmRowBufferFields = std::vector<TPmRowBufferField>;

class TPmRowBufferStructure {
 public:
  explicit TPmRowBufferStructure(TPmCustomRowBuffer* owner);
  TPmRowBufferStructure(const TPmRowBufferStructure&) = delete;
  TPmRowBufferStructure& operator=(const TPmRowBufferStructure&) = delete;

  Integer FieldCount() const { return static_cast<Integer>(fFields.size()); }
  // An index outside the list is the assertion "Check structure!".
  PPmRowBufferField GetField(Integer index);
  const TPmRowBufferField& Field(Integer index) const {
    if (index < 0 || index >= FieldCount()) FieldIndexFailed();
    return fFields[static_cast<size_t>(index)];
  }
  const TPmRowBufferFields& Fields() const { return fFields; }
  Integer FindField(const String& name) const;
  PPmRowBufferField AddNewField();
  void BeginUpdate();
  void EndUpdate();
  void Clear();
  void AssignFrom(TPmRowBufferStructure* source);
  void CalculateRecordSize();
  String Hash() const;
  bool HasReplacements() const;
  void SaveStructure(const IPtr<IPmTCPWriter>& writer) const;
  void LoadStructure(const IPtr<IPmTCPReader>& reader);
  String GetStructureCheckSum();
  void SetStructureCheckSum(const String& checkSum);
  void IncRecordSize(Integer size);
  void SetHasBlobs() { fHasBlobs = true; }
  void UpdateHasBlobs();

  Integer RecordSize() const { return fRecordSize; }
  bool HasBlobs() const { return fHasBlobs; }
  bool UpdateHack() const { return fUpdateHack; }
  void SetUpdateHack(bool value) { fUpdateHack = value; }
  String Text() const;
  TPmCustomRowBuffer* Owner() const { return fRowBufferOwner; }

 private:
  void CheckCanModify() const;
  [[noreturn]] static void FieldIndexFailed();
  TPmRowBufferFields fFields;
  TPmCustomRowBuffer* fRowBufferOwner;
  Integer fRecordSize = 0;
  bool fStructureChanged = false;
  String fStructureCheckSum;
  bool fHasBlobs = false;
  Integer fUpdateCounter = 0;
  bool fUpdateHack = false;
};

// An out-of-line field's in-line part: Int32 length + 8-byte reference.
constexpr Integer kRowRefSize = 12;

class TPmCustomRowBuffer {
 public:
  TPmCustomRowBuffer();
  virtual ~TPmCustomRowBuffer();
  TPmCustomRowBuffer(const TPmCustomRowBuffer&) = delete;
  TPmCustomRowBuffer& operator=(const TPmCustomRowBuffer&) = delete;

  TPmRowBufferStructure* Structure() const { return fStructure; }
  // Out-of-line values held in heap blocks of their own (the rest share the arena's chunks).
  Int64 HeapValueCount() const { return fHeapBlobs; }

  virtual void StructureChanging() { Clear(); }
  virtual void FreeRowData();
  virtual void ReadRecord(const IPtr<IPmTCPReader>& reader);
  virtual void WriteRecord(const IPtr<IPmTCPWriter>& writer);
  virtual void ReallocRowBuffer(Integer newSize, bool clear);
  virtual Int64 GetAllocationSize() const { return fStructure->RecordSize(); }
  virtual TPmDataTypeSet GetBlobDataTypes() const { return DataTypeBit(dtVarBytes) | DataTypeBit(dtMemo); }
  virtual bool CanModifyStructure() const { return true; }
  virtual void Clear() { FreeRowData(); }
  virtual void AssignFrom(TPmCustomRowBuffer* source);
  virtual void NetSave(const IPtr<IPmTCPWriter>& writer);
  virtual void NetSaveS(const IPtr<IPmTCPWriter>& writer);
  virtual void NetLoad(const IPtr<IPmTCPReader>& reader);
  virtual TMaybe<String> GetStrDataN(Integer index);
  void SetStrData(Integer index, const String& value) {
    if (!PutSettledStr(index, value.data(), value.size(), false)) PutStrData(index, value.data(), value.size(), false);
  }
  void SetStrDataN(Integer index, const TMaybe<String>& value) {
    if (!PutSettledStr(index, value.fValue.data(), value.fValue.size(), !value.fIsJust))
      PutStrData(index, value.fValue.data(), value.fValue.size(), !value.fIsJust);
  }

  TMaybe<Integer> GetIntDataN(Integer index);
  Integer GetIntData(Integer index) { return GetIntDataN(index).fValue; }
  TMaybe<Int64> GetInt64DataN(Integer index);
  Int64 GetInt64Data(Integer index) { return GetInt64DataN(index).fValue; }
  TMaybe<double> GetFloatDataN(Integer index);
  double GetFloatData(Integer index) { return GetFloatDataN(index).fValue; }
  String GetStrData(Integer index) { return GetStrDataN(index).fValue; }
  TMaybe<bool> GetBoolDataN(Integer index);
  bool GetBoolData(Integer index) { return GetBoolDataN(index).fValue; }
  // The buffer's own block (nil when empty), valid until the value changes.
  TMaybe<const void*> GetBlobDataN(Integer index, Integer& size);
  const void* GetBlobData(Integer index, Integer& size) { return GetBlobDataN(index, size).fValue; }
  TMaybe<TBytes> GetBlobBytesN(Integer index);
  TBytes GetBlobBytes(Integer index) { return GetBlobBytesN(index).fValue; }
  // Fills the caller's stream (size and bytes, position 0 first) and returns it.
  TMaybe<TStream*> GetBlobDataN(Integer index, TStream* stream);
  void GetBlobData(Integer index, TStream* stream) { GetBlobDataN(index, stream); }
  TMaybe<String> GetMemoDataN(Integer index);
  String GetMemoData(Integer index) { return GetMemoDataN(index).fValue; }
  // A memo's bytes as the var-bytes forms give them.
  TMaybe<const void*> GetMemoDataN(Integer index, Integer& size) { return GetBlobDataN(index, size); }
  const void* GetMemoData(Integer index, Integer& size) { return GetBlobDataN(index, size).fValue; }
  TMaybe<TStream*> GetMemoDataN(Integer index, TStream* stream) { return GetBlobDataN(index, stream); }
  void GetMemoData(Integer index, TStream* stream) { GetBlobDataN(index, stream); }
  TMaybe<String> GetDataAsStringN(Integer index);
  String GetDataAsString(Integer index) { return GetDataAsStringN(index).fValue; }

  void SetIntDataN(Integer index, const TMaybe<Integer>& value) { PutFixed(index, value.fValue, value.fIsJust); }
  void SetIntData(Integer index, Integer value) { SetIntDataN(index, TMaybe<Integer>(false, value)); }
  void SetIntDataN(Integer index, const TMaybe<Int64>& value) { PutFixed(index, value.fValue, value.fIsJust); }
  void SetIntData(Integer index, Int64 value) { SetIntDataN(index, TMaybe<Int64>(false, value)); }
  void SetFloatDataN(Integer index, const TMaybe<double>& value) { PutFixed(index, value.fValue, value.fIsJust); }
  void SetFloatData(Integer index, double value) { SetFloatDataN(index, TMaybe<double>(false, value)); }
  void SetBoolDataN(Integer index, const TMaybe<bool>& value);
  void SetBoolData(Integer index, bool value) { SetBoolDataN(index, TMaybe<bool>(false, value)); }
  void SetBlobDataN(Integer index, const TMaybe<const void*>& data, Integer size);
  void SetBlobData(Integer index, const void* data, Integer size) {
    SetBlobDataN(index, TMaybe<const void*>(false, data), size);
  }
  // The stream is given also for an empty value; its whole content from position 0.
  void SetBlobDataN(Integer index, const TMaybe<TStream*>& stream);
  void SetBlobData(Integer index, TStream* stream) { SetBlobDataN(index, TMaybe<TStream*>(false, stream)); }
  void SetMemoDataN(Integer index, const TMaybe<String>& value) {
    PutMemoData(index, value.fValue.data(), value.fValue.size(), !value.fIsJust);
  }
  void SetMemoData(Integer index, const String& value) { PutMemoData(index, value.data(), value.size(), false); }
  void SetMemoDataN(Integer index, const TMaybe<const void*>& data, Integer size) { SetBlobDataN(index, data, size); }
  void SetMemoData(Integer index, const void* data, Integer size) { SetBlobData(index, data, size); }
  void SetMemoDataN(Integer index, const TMaybe<TStream*>& stream) { SetBlobDataN(index, stream); }
  void SetMemoData(Integer index, TStream* stream) { SetBlobData(index, stream); }

  Integer GetDataSize() const;
  Int64 GetAllocatedSize(Integer index);
  bool IsRowBufferNil() const { return fRowBuffer == nullptr; }
  // The current row was checked whole when it was made: its fields' setters and getters
  // skip the row's own checks.
  bool RowSettled() const { return fRowBuffer != nullptr && fRowBuffer == fSettledRow; }
  // Values stored by the settled row's short ways (for tests).
  Int64 QuickValues() const { return fQuickValues; }
  String Text(bool withCRLF);
  Integer LoadSaveVersion() const { return fLoadSaveVersion; }

 protected:
  // A fixed-size value into an in-line field that holds it (inline: rows are filled
  // value by value).
  template <class T>
  void PutFixed(Integer index, T value, bool isJust) {
    uint8_t* p = FieldPtr(index);
    const TPmRowBufferField& f = fStructure->Field(index);
    if (IsBlobType(f.fDataType) || f.GetValueSize() < static_cast<Integer>(sizeof(T))) StructureFailed();
    std::memcpy(p, &value, sizeof(T));
    p[f.GetValueSize()] = isJust ? kValueFlag : kNullFlag;
  }
  [[noreturn]] static void StructureFailed();
  static constexpr uint8_t kNullFlag = 'A';
  static constexpr uint8_t kValueFlag = 'N';
  bool IsFieldNull(Integer index);
  void SetFieldNull(Integer index, bool isNull);
  // The string setters' one way in: the value as characters, taken without a copy.
  virtual void PutStrData(Integer index, const char16_t* data, size_t length, bool isNull);
  void PutMemoData(Integer index, const char16_t* data, size_t length, bool isNull) {
    if (length > static_cast<size_t>(std::numeric_limits<Integer>::max() / 2)) MemoTooLong();
    const Integer size = static_cast<Integer>(length * 2);
    if (!PutFreshValue(index, data, size, isNull)) SetBlobDataN(index, TMaybe<const void*>(isNull, data), size);
  }
  // The settled row's field at index when it lies whole in the row (the field's own checks
  // of the checked path); nil sends the caller the checked way.
  [[gnu::always_inline]] uint8_t* SettledFieldPtr(const TPmRowBufferField& f) const {
    if (RowSettled() && f.fFieldOffset >= 0 && f.fBufferSize >= 1 &&
        static_cast<Int64>(f.fFieldOffset) + f.fBufferSize <= std::min<Int64>(fSettledLeft, fStructure->RecordSize()))
      return fRowBuffer + f.fFieldOffset;
    return nullptr;
  }
  // A string into an in-line field of the settled row, as PutStrData stores it, without its
  // virtual call (a class that keeps strings otherwise has them among its out-of-line
  // types); false leaves the value to PutStrData.
  [[gnu::always_inline]] bool PutSettledStr(Integer index, const char16_t* data, size_t length, bool isNull) {
    const TPmRowBufferField& f = fStructure->Field(index);
    uint8_t* p = SettledFieldPtr(f);
    if (!p || (fSettledBlobs & DataTypeBit(f.fDataType)) != 0 ||
        length > static_cast<size_t>(std::numeric_limits<Integer>::max() / 2))
      return false;
    const Integer len = static_cast<Integer>(length * 2);
    if (f.GetValueSize() < 4 || len > f.GetValueSize() - 4) return false;
    std::memcpy(p, &len, sizeof len);
    CopyShort(p + 4, data, static_cast<size_t>(len));
    p[f.GetValueSize()] = isNull ? kNullFlag : kValueFlag;
    ++fQuickValues;
    return true;
  }
  // The first value of an out-of-line field of the settled row (its reference still nil
  // from the row's zeroing) into the arena, as SetBlobDataN puts it there; false leaves it
  // to SetBlobDataN.
  [[gnu::always_inline]] bool PutFreshValue(Integer index, const void* data, Integer size, bool isNull) {
    if (!fFreshRefs || size <= 0 || !data || !fArena.TakesSetValues()) return false;
    const TPmRowBufferField& f = fStructure->Field(index);
    uint8_t* p = SettledFieldPtr(f);
    if (!p || (fSettledBlobs & DataTypeBit(f.fDataType)) == 0 || f.GetValueSize() < kRowRefSize) return false;
    fFreshRefs = false;
    void* block = fArena.Alloc(static_cast<size_t>(size));
    CopyShort(static_cast<uint8_t*>(block), data, static_cast<size_t>(size));
    std::memcpy(p, &size, sizeof size);
    std::memcpy(p + 4, &block, sizeof block);
    p[f.GetValueSize()] = isNull ? kNullFlag : kValueFlag;
    ++fQuickValues;
    return true;
  }
  // Short values copied in place: a library call per value costs as much as the copy.
  [[gnu::always_inline]] static void CopyShort(uint8_t* d, const void* from, size_t n) {
    const auto* s = static_cast<const uint8_t*>(from);
    if (n > 64) std::memcpy(d, s, n);
    else if (n >= 32) CopyEnds<32>(d, s, n);
    else if (n >= 16) CopyEnds<16>(d, s, n);
    else if (n >= 8) CopyEnds<8>(d, s, n);
    else if (n >= 4) CopyEnds<4>(d, s, n);
    else for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
  // n bytes (K to 2K) as two K-byte copies that may overlap.
  template <size_t K>
  [[gnu::always_inline]] static void CopyEnds(uint8_t* d, const uint8_t* s, size_t n) {
    std::memcpy(d, s, K);
    std::memcpy(d + n - K, s + n - K, K);
  }
  [[noreturn]] static void MemoTooLong();
  virtual void FreeBlobs();
  // Gives every out-of-line field of the current record its own copy of the source
  // record's block; fields that do not match the source's layout become empty.
  void CopyBlobs(const TPmCustomRowBuffer& source, const uint8_t* sourceRecord, Integer sourceBytes);
  // Bytes of the current record that may be touched.
  virtual Int64 RecordBytes() const { return fOldDataSize; }
  // The field's bytes in the current record, allocating the record first; a field that
  // does not fit or an index outside the structure is refused.
  [[gnu::always_inline]] uint8_t* FieldPtr(Integer index) {
    // A settled row's bytes are those RecordBytes would give, without its checks of the
    // row's place; the field's own checks stay, and a field that fails them takes the
    // checked path to its refusal.
    if (uint8_t* p = SettledFieldPtr(fStructure->Field(index))) return p;
    return CheckedFieldPtr(index);
  }
  uint8_t* CheckedFieldPtr(Integer index);
  uint8_t* FieldPtrIn(const TPmRowBufferField& f, uint8_t* record, Int64 recordBytes) const;
  // The out-of-line part of a field in a record; nil when the field is not out of line
  // here or does not fit.
  uint8_t* OutOfLinePtr(const TPmRowBufferField& f, uint8_t* record, Int64 recordBytes) const {
    return OutOfLinePtr(f, record, recordBytes, GetBlobDataTypes());
  }
  // The same with the buffer's out-of-line types asked once for a whole record.
  static uint8_t* OutOfLinePtr(const TPmRowBufferField& f, uint8_t* record, Int64 recordBytes, TPmDataTypeSet blobs);
  // The out-of-line types are the class's own: a settled row has them at hand.
  bool IsBlobType(TPmDataType t) const {
    return ((RowSettled() ? fSettledBlobs : GetBlobDataTypes()) & DataTypeBit(t)) != 0;
  }
  // The offsets of the out-of-line fields in a whole record, found once for a run of rows;
  // false when one of them does not fit the record (such rows take the general path).
  bool OutOfLineOffsets(std::vector<Integer>& offsets) const;
  // Forgets (without freeing) every out-of-line reference of a record: after a record
  // was overwritten with foreign bytes.
  void ScrubBlobRefs(uint8_t* record, Int64 recordBytes);
  void FreeBlobsOf(uint8_t* record, Int64 recordBytes);
  void WriteBlobs(const IPtr<IPmTCPWriter>& writer, const uint8_t* record, Int64 recordBytes);
  void ReadBlobs(const IPtr<IPmTCPReader>& reader, uint8_t* record, Int64 recordBytes);
  void SetOutOfLine(uint8_t* p, const void* data, Integer size);
  void PutOutOfLine(uint8_t* p, const void* data, Integer size, void* old);
  static void ReadOutOfLine(const uint8_t* p, Integer& size, const uint8_t*& data);
  void WriteHeader(const IPtr<IPmTCPWriter>& writer, bool withStructure);
  void ReadHeader(const IPtr<IPmTCPReader>& reader);
  void WriteRowBlock(const IPtr<IPmTCPWriter>& writer);
  [[noreturn]] void ConversionError(Integer index, const char16_t* getter, TPmDataType wanted) const;

  // The record bytes of the current row; out-of-line references go out as zeros.
  void WriteRecordBytes(const IPtr<IPmTCPWriter>& writer);
  // Reads size bytes into the current record and forgets the foreign references in it.
  void ReadRecordBytes(const IPtr<IPmTCPReader>& reader, Integer size);
  // Has-blobs flag and out-of-line values of the current record.
  void ReadRowBlobs(const IPtr<IPmTCPReader>& reader);

  TPmRowBufferStructure* fStructure;
  uint8_t* fRowBuffer = nullptr;
  // A row found to lie whole in its block, with the block's bytes from it on: while it is
  // current, its bytes are those bytes up to the record size. Forgotten whenever the
  // block changes.
  uint8_t* fSettledRow = nullptr;
  Int64 fSettledLeft = 0;
  TPmDataTypeSet fSettledBlobs = 0;
  // The settled row's out-of-line references are all nil (it was zeroed and none was set
  // since): the first value set there has no old one to read back and give up.
  bool fFreshRefs = false;
  Int64 fQuickValues = 0;
  Integer fLoadSaveVersion = 0;
  Integer fOldDataSize = 0;

 private:
  friend class TPmMultiRowsBuffer;
  // The out-of-line values of loaded rows: blocks of growing size handed out in order, so
  // a load makes no heap block per value. Its blocks are not freed one by one; a full
  // free of the buffer's values gives them all back.
  class TBlobArena {
   public:
    TBlobArena() = default;
    TBlobArena(const TBlobArena&) = delete;
    TBlobArena& operator=(const TBlobArena&) = delete;
    ~TBlobArena() { Release(false); }
    void* Alloc(size_t size) {
      if (fCurrent >= fChunks.size() || fChunks[fCurrent].fSize - fUsed < size) return AllocChunk(size);
      void* p = fChunks[fCurrent].fData + fUsed;
      fUsed += size;
      return p;
    }
    bool Owns(const void* p) const;
    bool Empty() const { return fChunks.empty(); }
    // Room of values that were replaced while their chunks stay: values set one by one take
    // the arena only while this is small, so that setting a place again and again cannot
    // grow it without end.
    void Drop(size_t size) { fDropped += size; }
    bool TakesSetValues() const { return fDropped <= kMaxDropped; }
    // With aKeep the chunks stay, empty, for the next load's values: memory given back and
    // taken anew is what a load pays most for.
    void Release(bool aKeep);
    void Swap(TBlobArena& other) noexcept {
      fChunks.swap(other.fChunks);
      std::swap(fCurrent, other.fCurrent);
      std::swap(fUsed, other.fUsed);
      std::swap(fDropped, other.fDropped);
    }

   private:
    void* AllocChunk(size_t size);
    struct TChunk {
      uint8_t* fData;
      size_t fSize;
    };
    std::vector<TChunk> fChunks;  // in order of use, each twice the one before
    size_t fCurrent = 0;          // the one being filled
    size_t fUsed = 0;
    static constexpr size_t kMaxDropped = 1024 * 1024;
    size_t fDropped = 0;
  };
  // Frees a value's block unless the arena holds it.
  void FreeBlock(void* block);
  TBytes fScratch;
  TBlobArena fArena;
  // Out-of-line values in heap blocks of their own (set again into a place that held one,
  // or once the arena has dropped too much): none means a full free has nothing to give
  // back block by block.
  Int64 fHeapBlobs = 0;
};

class TPmRowBuffer : public TPmCustomRowBuffer {};

class TPmMultiRowsBuffer : public TPmCustomRowBuffer {
 public:
  TPmMultiRowsBuffer();
  ~TPmMultiRowsBuffer() override;

  void FreeRowData() override;
  void ReadRecord(const IPtr<IPmTCPReader>& reader) override;
  void WriteRecord(const IPtr<IPmTCPWriter>& writer) override;
  void ReallocRowBuffer(Integer newSize, bool clear) override;
  Int64 GetAllocationSize() const override {
    return static_cast<Int64>(fAvailableRows) * fStructure->RecordSize();
  }
  void Clear() override;
  void AssignFrom(TPmCustomRowBuffer* source) override;
  void NetSave(const IPtr<IPmTCPWriter>& writer) override;
  void NetSaveS(const IPtr<IPmTCPWriter>& writer) override;
  void NetLoad(const IPtr<IPmTCPReader>& reader) override;

  void NewRow() {
    // The row after the one made last, in room never reached: it needs only its zeroing,
    // and it is settled as that one was (the out-of-line types are the class's own).
    const Integer size = fStructure->RecordSize();
    const Int64 at = static_cast<Int64>(fRowCount) * size;
    if (size > 0 && RowSettled() && fRowCount < fAvailableRows && fInitBytes == at && fUsedRows <= fRowCount &&
        fMultiRowBuffer + at - size == fRowBuffer && at + size <= fOldDataSize) {
      fRowBuffer += size;
      ZeroShort(fRowBuffer, static_cast<size_t>(size));
      fInitBytes = at + size;
      fUsedRows = fRowCount + 1;
      fSettledRow = fRowBuffer;
      fSettledLeft = fOldDataSize - at;
      fFreshRefs = true;
      ++fRowCount;
      ++fQuickRows;
      return;
    }
    NewRowChecked();
  }
  // Rows NewRow made by its short way (for tests).
  Int64 QuickRows() const { return fQuickRows; }
  void FirstRow();
  void NextRow();
  void Each(const std::function<void(TPmCustomRowBuffer*)>& proc);
  void Each(const std::function<void(TPmCustomRowBuffer*, Integer)>& proc);
  void GuessRowsCount(Integer count);
  void ClearRowsData();
  Integer RowCount() const { return fRowCount; }
  Integer AvailableRows() const { return fAvailableRows; }
  Int64 InitializedBytes() const { return fInitBytes; }

 protected:
  void FreeBlobs() override;
  Int64 RecordBytes() const override;
  void SaveRows(const IPtr<IPmTCPWriter>& writer);
  // Allocates a block for capacity rows, refusing a size beyond what a record size allows.
  Integer BlockSize(Int64 rows) const;

  // Notes the current row as one that may hold out-of-line blocks.
  void MarkCurrentRow();
  void NewRowChecked();
  // A row's zeroing in place: rows are short, a library call per row costs as much.
  [[gnu::always_inline]] static void ZeroShort(uint8_t* p, size_t n) {
    if (n < 16) {
      std::memset(p, 0, n);
      return;
    }
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      std::memset(p + i, 0, 16);
      asm("" : "+r"(i));  // kept a loop of stores, not turned back into the call
    }
    if (i < n) std::memset(p + n - 16, 0, 16);
  }
  Int64 fQuickRows = 0;

  Integer fRowCount = 0;
  Integer fAvailableRows = 100;
  Int64 fUsedRows = 0;  // rows from the block start that may hold out-of-line blocks
  // Bytes from the block start whose content is set; the rest of a grown block is not
  // zeroed until a row there is first reached (NewRow and every row made current).
  Int64 fInitBytes = 0;
  uint8_t* fMultiRowBuffer = nullptr;
};

// Rows to parameter lists and back.
class CFxBufferFunc {
 public:
  CFxBufferFunc() = delete;
  static void GetParam(TPmCustomRowBuffer* buffer, Integer index, TPmParameter* param);
  static void CreateParametersFromRowBuffer(TPmCustomRowBuffer* buffer, TPmParameters* params);
};

// Index of a field by name for the by-name getters; a name that is not a field fails.
Integer RowBufferFieldIndex(const TPmCustomRowBuffer& buffer, const String& name);

class TPmParamRowBuffer : public TPmRowBuffer {
 public:
  using TPmCustomRowBuffer::GetDataAsString;
  using TPmCustomRowBuffer::GetDataAsStringN;
  using TPmCustomRowBuffer::GetFloatData;
  using TPmCustomRowBuffer::GetFloatDataN;
  using TPmCustomRowBuffer::GetInt64Data;
  using TPmCustomRowBuffer::GetInt64DataN;
  using TPmCustomRowBuffer::GetIntData;
  using TPmCustomRowBuffer::GetIntDataN;
  using TPmCustomRowBuffer::GetStrData;
  using TPmCustomRowBuffer::GetStrDataN;
  Integer GetIntData(const String& name) { return GetIntData(RowBufferFieldIndex(*this, name)); }
  TMaybe<Integer> GetIntDataN(const String& name) { return GetIntDataN(RowBufferFieldIndex(*this, name)); }
  Int64 GetInt64Data(const String& name) { return GetInt64Data(RowBufferFieldIndex(*this, name)); }
  TMaybe<Int64> GetInt64DataN(const String& name) { return GetInt64DataN(RowBufferFieldIndex(*this, name)); }
  double GetFloatData(const String& name) { return GetFloatData(RowBufferFieldIndex(*this, name)); }
  TMaybe<double> GetFloatDataN(const String& name) { return GetFloatDataN(RowBufferFieldIndex(*this, name)); }
  String GetStrData(const String& name) { return GetStrData(RowBufferFieldIndex(*this, name)); }
  TMaybe<String> GetStrDataN(const String& name) { return GetStrDataN(RowBufferFieldIndex(*this, name)); }
  String GetDataAsString(const String& name) { return GetDataAsString(RowBufferFieldIndex(*this, name)); }
  TMaybe<String> GetDataAsStringN(const String& name) { return GetDataAsStringN(RowBufferFieldIndex(*this, name)); }
  void CreateParameters(TPmParameters* params);
  void GetParamData(Integer index, TPmParameter* param) { CFxBufferFunc::GetParam(this, index, param); }
};

class TPmParamMultiRowsBuffer : public TPmMultiRowsBuffer {
 public:
  using TPmCustomRowBuffer::GetBoolData;
  using TPmCustomRowBuffer::GetBoolDataN;
  using TPmCustomRowBuffer::GetDataAsString;
  using TPmCustomRowBuffer::GetDataAsStringN;
  using TPmCustomRowBuffer::GetFloatData;
  using TPmCustomRowBuffer::GetFloatDataN;
  using TPmCustomRowBuffer::GetInt64Data;
  using TPmCustomRowBuffer::GetInt64DataN;
  using TPmCustomRowBuffer::GetIntData;
  using TPmCustomRowBuffer::GetIntDataN;
  using TPmCustomRowBuffer::GetStrData;
  using TPmCustomRowBuffer::GetStrDataN;
  Integer GetIntData(const String& name) { return GetIntData(RowBufferFieldIndex(*this, name)); }
  TMaybe<Integer> GetIntDataN(const String& name) { return GetIntDataN(RowBufferFieldIndex(*this, name)); }
  Int64 GetInt64Data(const String& name) { return GetInt64Data(RowBufferFieldIndex(*this, name)); }
  TMaybe<Int64> GetInt64DataN(const String& name) { return GetInt64DataN(RowBufferFieldIndex(*this, name)); }
  double GetFloatData(const String& name) { return GetFloatData(RowBufferFieldIndex(*this, name)); }
  TMaybe<double> GetFloatDataN(const String& name) { return GetFloatDataN(RowBufferFieldIndex(*this, name)); }
  String GetStrData(const String& name) { return GetStrData(RowBufferFieldIndex(*this, name)); }
  TMaybe<String> GetStrDataN(const String& name) { return GetStrDataN(RowBufferFieldIndex(*this, name)); }
  String GetDataAsString(const String& name) { return GetDataAsString(RowBufferFieldIndex(*this, name)); }
  TMaybe<String> GetDataAsStringN(const String& name) { return GetDataAsStringN(RowBufferFieldIndex(*this, name)); }
  bool GetBoolData(const String& name) { return GetBoolData(RowBufferFieldIndex(*this, name)); }
  TMaybe<bool> GetBoolDataN(const String& name) { return GetBoolDataN(RowBufferFieldIndex(*this, name)); }
  void CreateParameters(TPmParameters* params);
};

// Built field by field, each field sized to its value.
class TPmInputRowBuffer : public TPmParamRowBuffer {
 public:
  void StructureChanging() override {}
  void FreeRowData() override {
    TPmParamRowBuffer::FreeRowData();
    fDataSize = 0;
  }
  void ReallocRowBuffer(Integer newSize, bool clear) override;
  bool CanModifyStructure() const override { return fCanModifyStructure; }
  void Clear() override;
  void AssignFrom(TPmCustomRowBuffer* source) override;
  void NetSave(const IPtr<IPmTCPWriter>& writer) override;
  virtual Integer NewIntData(const String& name, Integer value) { return NewIntDataN(name, TMaybe<Integer>(false, value)); }
  virtual Int64 NewInt64Data(const String& name, Int64 value) { return NewInt64DataN(name, TMaybe<Int64>(false, value)); }
  virtual Integer NewIntDataN(const String& name, const TMaybe<Integer>& value);
  virtual Int64 NewInt64DataN(const String& name, const TMaybe<Int64>& value);

  Integer NewStrData(const String& name, const String& value) { return NewStrDataN(name, TMaybe<String>(false, value)); }
  Integer NewStrDataN(const String& name, const TMaybe<String>& value);
  Integer NewGuidData(const String& name, const TGUID& value) { return NewGuidDataN(name, TMaybe<TGUID>(false, value)); }
  Integer NewGuidDataN(const String& name, const TMaybe<TGUID>& value);
  Integer NewBoolData(const String& name, bool value) { return NewBoolDataN(name, TMaybe<bool>(false, value)); }
  Integer NewBoolDataN(const String& name, const TMaybe<bool>& value);
  Integer NewFloatData(const String& name, double value, TPmDataType dataType = dtFloat) {
    return NewFloatDataN(name, TMaybe<double>(false, value), dataType);
  }
  Integer NewFloatDataN(const String& name, const TMaybe<double>& value, TPmDataType dataType = dtFloat);
  Integer NewBlobData(const String& name, const TBytes& value) { return NewBlobDataN(name, TMaybe<TBytes>(false, value)); }
  Integer NewBlobDataN(const String& name, const TMaybe<TBytes>& value);
  Integer NewBlobData(const String& name, TStream* value) { return NewBlobDataN(name, TMaybe<TStream*>(false, value)); }
  Integer NewBlobDataN(const String& name, const TMaybe<TStream*>& value);
  Integer NewMemoData(const String& name, const String& value) { return NewMemoDataN(name, TMaybe<String>(false, value)); }
  Integer NewMemoDataN(const String& name, const TMaybe<String>& value);
  Integer NewMemoData(const String& name, TStream* value) { return NewMemoDataN(name, TMaybe<TStream*>(false, value)); }
  Integer NewMemoDataN(const String& name, const TMaybe<TStream*>& value);
  Integer NewFromParam(TPmParameter* param);
  void NewFromParams(TPmParameters* params);
  void Assign(TPmInputRowBuffer* source);
  Integer DataSize() const { return fDataSize; }

 protected:
  Int64 RecordBytes() const override { return fDataSize; }
  // Appends a field and returns its index, the structure unlocked for the duration.
  Integer AppendField(const String& name, TPmDataType dataType, Integer chars);

 private:
  Integer fDataSize = 0;
  bool fCanModifyStructure = false;
};

// Rows of one parameter shape for batch execution; strings are held out of line.
class TPmBatchRowsBuffer : public TPmMultiRowsBuffer {
 public:
  TPmBatchRowsBuffer() { fLoadSaveVersion = 2; }
  ~TPmBatchRowsBuffer() override { TPmMultiRowsBuffer::FreeRowData(); }
  TPmDataTypeSet GetBlobDataTypes() const override {
    return DataTypeBit(dtString) | DataTypeBit(dtVarBytes) | DataTypeBit(dtMemo);
  }
  TMaybe<String> GetStrDataN(Integer index) override;
  void AssignFrom(TPmCustomRowBuffer* source) override;
  void NetSave(const IPtr<IPmTCPWriter>& writer) override;
  void CreateStructure(TPmParameters* params);
  void FillFromParameters(TPmParameters* params);
  void NewRowFromParameters(TPmParameters* params);
  void UpdateMaxStrSize();

 protected:
  void PutStrData(Integer index, const char16_t* data, size_t length, bool isNull) override;
};
