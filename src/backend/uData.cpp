/*
 * Keeps typed rows as raw byte records and moves them over the backend connection. A structure
 * gives each field an offset and a size; getters and setters find the bytes through it, check the
 * type and handle the null flag after the value. Fields of the owner's blob types hold a size and
 * a pointer, with the bytes in an arena or heap block, so references must be freed or scrubbed
 * before a record is overwritten. A buffer holds one row, or many in a growing block with a
 * current row; input and batch buffers build both from values and parameters.
 */
#include "backend/uData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "runtime/iZOZGuids.h"
#include "runtime/iZUVCrypt.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/system/FloatText.h"
#include "sys/system/Format.h"
#include "sys/system/Streams.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

namespace {

// SetFieldName cuts longer names to this; names read by LoadField are taken as they come.
constexpr Integer kMaxFieldNameLength = 30;
// Such a field holds a 4-byte size at its start and the pointer to the bytes right after it, at
// offset 4.
constexpr Integer kOutOfLineSize = kRowRefSize;
// The most a peer's announcement makes us allocate before the bytes have arrived.
constexpr Int64 kMaxAnnouncedBytes = 64 * 1024 * 1024;
// The largest record a structure from a peer may announce.
constexpr Int64 kMaxRecordSize = 16 * 1024 * 1024;
// Rows a multi-row block reserves before any of them is there: what this many bytes hold
// (one row at least); beyond it the block grows with the rows that arrive.
constexpr Int64 kReserveBytes = 1024 * 1024;

// With 1000-byte records 100000 wanted rows give 1048576 / 1000 = 1048; a record of 2 MB gives 0
// by division and so one row. Zero wanted stays zero.
Integer ReservableRows(Int64 wanted, Integer recordSize) {
  return static_cast<Integer>(std::min<Int64>(wanted, std::max<Int64>(1, kReserveBytes / std::max(1, recordSize))));
}
const char16_t* const kCheckStructure = u"Check structure!";

const char16_t* const SPmRowBufTypeMsg =
    u"Metoda %s:\r\nData sloupce \"%s\" nelze \u010D\u00EDst jako typ \"%s\", data na\u010Dten\u00E1 z datab\u00E1ze jsou "
    u"typu \"%s\".";
const char16_t* const SPmRowBufOverflowMsg =
    u"Metoda %s:\r\nData sloupce \"%s\" nelze \u010D\u00EDst jako typ \"%s\", data na\u010Dten\u00E1 z datab\u00E1ze jsou "
    u"typu \"%s\" a obsahuj\u00ED v\u011Bt\u0161\u00ED hodnotu, ne\u017E se vejde do typu Integer.";
const char16_t* const SPmUnknownName = u"<nezn\u00E1m\u00FD n\u00E1zev>";

// A type number outside the name table is shown as the number, so a message about a strange type
// can still be built.
String TypeName(TPmDataType t) {
  if (t < PmDataTypeCount) return DataTypeNames[t];
  return IntToStr(static_cast<Integer>(t));
}

// Dates and times share the 8-byte double layout with floats, so one branch reads them all.
bool IsFloatType(TPmDataType t) { return t == dtFloat || t == dtDate || t == dtTime || t == dtDateTime; }

// Copied byte by byte because fields are not aligned: with its null flag an integer takes 5 bytes,
// so the next field starts at offset 5.
template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

[[noreturn, gnu::noinline]] void ValueSizeFailed() { PM_ASSERT(false, kCheckStructure); }
inline void NeedValueSize(const TPmRowBufferField& f, Integer n) {
  if (f.GetValueSize() < n) ValueSizeFailed();
}

// A cleared block is made anew from zeroed memory (no pass over large blocks); otherwise
// the old bytes are kept.
uint8_t* ResizeBlock(uint8_t* old, Integer size, bool clear) {
  // At least one byte is asked for, so a null result means failure and nothing else, also for size
  // 0.
  size_t n = size > 0 ? static_cast<size_t>(size) : 1;
  void* p;
  if (clear) {
    p = std::calloc(n, 1);
    if (!p) throw std::bad_alloc();
    // The old block goes after the new one is there; when the allocation throws, the caller's
    // pointer is still good. The same holds for a failed realloc below.
    std::free(old);
  } else {
    p = std::realloc(old, n);
    if (!p) throw std::bad_alloc();
  }
  return static_cast<uint8_t*>(p);
}

// The size is in bytes: 6 bytes give 3 characters, and an odd last byte is dropped. It must not be
// negative.
String Utf16Text(const void* p, Integer bytes) {
  String s(static_cast<size_t>(bytes / 2), u'\0');
  if (!s.empty()) std::memcpy(s.data(), p, s.size() * 2);
  return s;
}

}  // namespace

// --- TPmRowBufferField ---

void TPmRowBufferField::Init(const String& name, TPmDataType dataType, Integer chars) {
  // Stays -1 when the type or size is refused below, so a half-set field cannot pass for a usable
  // one.
  fBufferSize = -1;
  // Must come before the switch, which asks the stored (already cut) name whether this is an id
  // field.
  SetFieldName(name);
  fDataType = dataType;
  Int64 area = -1;
  switch (dataType) {
    case dtString:
      area = 2 * static_cast<Int64>(chars);
      // An id field holds at least 10 characters: asked for 5, its area is 10, raised to 20, and
      // with the length prefix 24 bytes. The area is counted in 64 bits so that doubling a large
      // character count cannot overflow.
      if (uCoreFunc::IsIDFieldName(fFieldName) && area < 20) area = 20;
      area += 4;
      break;
    case dtInteger: area = 4; break;
    case dtFloat:
    case dtDate:
    case dtTime:
    case dtDateTime:
    case dtInt64: area = 8; break;
    case dtVarBytes:
    case dtMemo: area = kOutOfLineSize; break;
    default: PM_ASSERT(false);
  }
  PM_ASSERT(area + 1 > 0 && area + 1 <= std::numeric_limits<Integer>::max());
  // The added byte is the null flag after the value. A 10-character string takes 20 + 4 + 1 = 25
  // bytes, an integer 5.
  fBufferSize = static_cast<Integer>(area + 1);
}

void TPmRowBufferField::SetFieldName(const String& name) { fFieldName = name.substr(0, kMaxFieldNameLength); }

// For a string this is the text's capacity in bytes, without the length prefix; out-of-line types
// give 0 since their bytes are not in the record.
Integer TPmRowBufferField::GetDataSize() const {
  switch (fDataType) {
    case dtString: return GetValueSize() - 4;
    case dtInteger:
    case dtFloat:
    case dtInt64: return GetValueSize();
    case dtVarBytes:
    case dtMemo: return 0;
    default: PM_ASSERT(false);
  }
  return 0;
}

Integer TPmRowBufferField::GetCharLength() const {
  if (fDataType != dtString)
    throw PmError(12203, u"Cannot return character length for not string data.", esSerious);
  // The reverse of Init: a value area of 24 bytes gives (24 - 4) / 2 = 10 characters. A structure
  // read from a peer can announce less than the prefix needs, which is why a negative result is
  // tested.
  Integer n = (GetValueSize() - 4) / 2;
  if (n < 0) throw PmError(12204, u"Problem with data - minus length beeing returned.", esSerious);
  return n;
}

// The order of these five values is the wire format; LoadField takes them back in the same order.
void TPmRowBufferField::SaveField(const IPtr<IPmTCPWriter>& writer) const {
  writer->WriteString(fFieldName);
  writer->WriteInteger(static_cast<Integer>(fDataType));
  writer->WriteInteger(fBufferSize);
  writer->WriteInteger(fFieldOffset);
  writer->WriteInteger(MaxStrSize);
}

void TPmRowBufferField::LoadField(const IPtr<IPmTCPReader>& reader) {
  fFieldName = reader->ReadString();
  // The low byte of the number is kept, whatever the sender wrote in the rest.
  fDataType = static_cast<TPmDataType>(reader->ReadInteger() & 0xFF);
  fBufferSize = reader->ReadInteger();
  // Every field holds at least its null flag; sizes below that would overflow on use.
  PM_ASSERT(fBufferSize >= 1, kCheckStructure);
  // Not checked here, because the record size is not known yet: FieldPtrIn and OutOfLinePtr test
  // it against the bytes really held on each access.
  fFieldOffset = reader->ReadInteger();
  MaxStrSize = reader->ReadInteger();
}

// --- TPmRowBufferStructure ---

TPmRowBufferStructure::TPmRowBufferStructure(TPmCustomRowBuffer* owner) : fRowBufferOwner(owner) {}

PPmRowBufferField TPmRowBufferStructure::GetField(Integer index) {
  PM_ASSERT(index >= 0 && index < FieldCount(), kCheckStructure);
  return &fFields[static_cast<size_t>(index)];
}

void TPmRowBufferStructure::FieldIndexFailed() { ::AssertFailed(kCheckStructure, __FILE__, __LINE__); }

// Case is ignored and, among equal names, the first field wins; -1 means not found.
Integer TPmRowBufferStructure::FindField(const String& name) const {
  for (size_t i = 0; i < fFields.size(); ++i)
    if (SameText(fFields[i].fFieldName, name)) return static_cast<Integer>(i);
  return -1;
}

// The new field starts where the last one ends, so the last one must have been through Init before
// this call. The caller runs Init on the result and then brings the record size up to date. The
// pointer goes into the field list and may dangle once another field is added.
PPmRowBufferField TPmRowBufferStructure::AddNewField() {
  BeginUpdate();
  TPmRowBufferField f;
  if (!fFields.empty()) f.fFieldOffset = fFields.back().fFieldOffset + fFields.back().fBufferSize;
  fFields.push_back(f);
  EndUpdate();
  return &fFields.back();
}

// A structure without an owner can be changed freely; otherwise the owner decides, unless
// fUpdateHack lifts the check.
void TPmRowBufferStructure::CheckCanModify() const {
  if (fRowBufferOwner && !fUpdateHack) PM_ASSERT(fRowBufferOwner->CanModifyStructure(), u"Cannot change structure!");
}

void TPmRowBufferStructure::BeginUpdate() {
  CheckCanModify();
  // Just the outermost of nested updates tells the owner, and it does so before anything changes,
  // while the old layout still describes the owner's data.
  if (fUpdateCounter == 0 && fRowBufferOwner) fRowBufferOwner->StructureChanging();
  ++fUpdateCounter;
}

void TPmRowBufferStructure::EndUpdate() {
  CheckCanModify();
  PM_ASSERT(fUpdateCounter > 0);
  // Closing the outermost update makes the checksum stale; GetStructureCheckSum then makes a new
  // one when asked.
  if (--fUpdateCounter == 0) fStructureChanged = true;
}

void TPmRowBufferStructure::Clear() {
  BeginUpdate();
  fFields.clear();
  fRecordSize = 0;
  fHasBlobs = false;
  EndUpdate();
}

// Equal checksums are taken as equal structures, and then nothing is touched, not even the owner's
// row. Otherwise the fields are copied and the record size is worked out again, since the blob
// types of this owner may differ from the source's.
void TPmRowBufferStructure::AssignFrom(TPmRowBufferStructure* source) {
  PM_ASSERT(source != nullptr);
  String own = GetStructureCheckSum();
  String theirs = source->GetStructureCheckSum();
  if (own == theirs) return;
  BeginUpdate();
  Clear();
  fFields = source->fFields;
  CalculateRecordSize();
  EndUpdate();
  // Must follow EndUpdate, which marks the checksum as stale. Sharing the source's value makes a
  // repeated assignment cheap and lets a message without structure pass between the two.
  SetStructureCheckSum(theirs);
}

// Sums the sizes in 64 bits, so many large fields fail the assertion instead of wrapping round.
void TPmRowBufferStructure::CalculateRecordSize() {
  Int64 size = 0;
  for (const auto& f : fFields) size += f.fBufferSize;
  PM_ASSERT(size >= 0 && size <= std::numeric_limits<Integer>::max(), kCheckStructure);
  fRecordSize = static_cast<Integer>(size);
  UpdateHasBlobs();
}

// Which types live out of line is the owner's choice, so the same fields may have blobs in one
// buffer and none in another; without an owner there are none.
void TPmRowBufferStructure::UpdateHasBlobs() {
  fHasBlobs = false;
  if (!fRowBufferOwner) return;
  TPmDataTypeSet blobs = fRowBufferOwner->GetBlobDataTypes();
  for (const auto& f : fFields)
    if (blobs & DataTypeBit(f.fDataType)) fHasBlobs = true;
}

void TPmRowBufferStructure::IncRecordSize(Integer size) {
  Int64 n = static_cast<Int64>(fRecordSize) + size;
  PM_ASSERT(n >= 0 && n <= std::numeric_limits<Integer>::max());
  fRecordSize = static_cast<Integer>(n);
}

// Covers names and type numbers, not offsets or sizes. The CRC is written low byte first:
// 0x12345678 gives "78563412". Letter case of the names counts.
String TPmRowBufferStructure::Hash() const {
  String text;
  for (const auto& f : fFields) text += f.fFieldName + IntToStr(static_cast<Integer>(f.fDataType));
  Cardinal crc = NALCRC32::Calc(text);
  static const char16_t digits[] = u"0123456789ABCDEF";
  String out;
  for (int i = 0; i < 4; ++i) {
    uint8_t b = static_cast<uint8_t>(crc >> (8 * i));
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

bool TPmRowBufferStructure::HasReplacements() const {
  // Blanks before the mark do not hide it.
  for (const auto& f : fFields)
    if (Trim(f.fFieldName).starts_with(u"@{")) return true;
  return false;
}

void TPmRowBufferStructure::SaveStructure(const IPtr<IPmTCPWriter>& writer) const {
  writer->WriteInteger(FieldCount());
  for (const auto& f : fFields) f.SaveField(writer);
  writer->WriteInteger(fRecordSize);
}

// The counterpart of SaveStructure. The checksum is not part of it: the caller must set the one
// that came along, or the structure would keep the old one under new fields.
void TPmRowBufferStructure::LoadStructure(const IPtr<IPmTCPReader>& reader) {
  Integer count = reader->ReadInteger();
  PM_ASSERT(count >= 0, kCheckStructure);
  // Built aside and grown as fields arrive: a forged count allocates nothing, and a
  // broken message leaves the old structure in place.
  TPmRowBufferFields fields;
  for (Integer i = 0; i < count; ++i) {
    TPmRowBufferField f;
    f.LoadField(reader);
    fields.push_back(std::move(f));
  }
  // Taken as sent rather than summed from the fields, so a field may lie outside it; field access
  // checks for that.
  Integer recordSize = reader->ReadInteger();
  PM_ASSERT(recordSize >= 0 && recordSize <= kMaxRecordSize, kCheckStructure);
  fFields.swap(fields);
  fRecordSize = recordSize;
  UpdateHasBlobs();
}

// The value is a fresh GUID, not a digest: two structures built alike still differ until one takes
// the other's checksum by assignment or from a message. Use Hash to compare the content.
String TPmRowBufferStructure::GetStructureCheckSum() {
  if (fStructureChanged) {
    fStructureCheckSum = ZOZGuid::CreateNewPacked();
    fStructureChanged = false;
  }
  return fStructureCheckSum;
}

void TPmRowBufferStructure::SetStructureCheckSum(const String& checkSum) {
  fStructureCheckSum = checkSum;
  fStructureChanged = false;
}

String TPmRowBufferStructure::Text() const {
  String s;
  for (const auto& f : fFields) {
    if (f.fFieldName.empty()) continue;
    if (!s.empty()) s += u';';
    s += f.fFieldName;
  }
  return s;
}

// --- TPmCustomRowBuffer ---

TPmCustomRowBuffer::TPmCustomRowBuffer() : fStructure(new TPmRowBufferStructure(this)) {}

TPmCustomRowBuffer::~TPmCustomRowBuffer() {
  // Derived parts are gone here: free with the plain rules, which cover every layout.
  if (fRowBuffer && fStructure->HasBlobs()) FreeBlobsOf(fRowBuffer, fOldDataSize);
  std::free(fRowBuffer);
  // Goes last, because freeing the out-of-line values walks the fields.
  delete fStructure;
}

// For access that must succeed: a field not wholly inside the record fails. The sum is made in 64
// bits, as offset and size may come from a peer and overflow together.
uint8_t* TPmCustomRowBuffer::FieldPtrIn(const TPmRowBufferField& f, uint8_t* record, Int64 recordBytes) const {
  PM_ASSERT(record != nullptr && f.fFieldOffset >= 0 && f.fBufferSize >= 1 &&
                static_cast<Int64>(f.fFieldOffset) + f.fBufferSize <= recordBytes,
            kCheckStructure);
  return record + f.fFieldOffset;
}

// Allocating is not enough to trust the field's place, so it is still checked against the bytes
// the current row has.
uint8_t* TPmCustomRowBuffer::CheckedFieldPtr(Integer index) {
  const TPmRowBufferField& f = fStructure->Field(index);
  if (!fRowBuffer) {
    // The first access allocates: within what a row of a sane structure needs.
    Int64 n = GetAllocationSize();
    PM_ASSERT(n >= 0 && n <= kMaxAnnouncedBytes, kCheckStructure);
    ReallocRowBuffer(static_cast<Integer>(n), true);
  }
  return FieldPtrIn(f, fRowBuffer, RecordBytes());
}

// The flag is the byte right after the value area, at offset GetValueSize().
bool TPmCustomRowBuffer::IsFieldNull(Integer index) {
  uint8_t* p = FieldPtr(index);
  return p[fStructure->Field(index).GetValueSize()] == kNullFlag;
}

// Changes the flag alone: the old value, or an out-of-line block, stays in the record until it is
// set again or freed.
void TPmCustomRowBuffer::SetFieldNull(Integer index, bool isNull) {
  uint8_t* p = FieldPtr(index);
  p[fStructure->Field(index).GetValueSize()] = isNull ? kNullFlag : kValueFlag;
}

// With clear the row starts as zeros and its old values are freed first, while their references
// can still be read. Without it the bytes and references move along, and just the grown part is
// zeroed.
void TPmCustomRowBuffer::ReallocRowBuffer(Integer newSize, bool clear) {
  PM_ASSERT(fStructure->FieldCount() > 0, kCheckStructure);
  PM_ASSERT(newSize >= 0, kCheckStructure);
  if (clear && fRowBuffer && fStructure->HasBlobs()) FreeBlobs();
  // The block may move, so a remembered row address must not outlive it.
  fSettledRow = nullptr;
  uint8_t* p = ResizeBlock(fRowBuffer, newSize, clear);
  fRowBuffer = p;
  if (!clear && newSize > fOldDataSize)
    std::memset(fRowBuffer + fOldDataSize, 0, static_cast<size_t>(newSize - fOldDataSize));
  fOldDataSize = newSize;
}

// The values go before the record, since the record has the sole pointers to heap blocks.
void TPmCustomRowBuffer::FreeRowData() {
  if (fStructure->HasBlobs()) FreeBlobs();
  std::free(fRowBuffer);
  fRowBuffer = nullptr;
  fSettledRow = nullptr;
  fOldDataSize = 0;
}

// May be called just for structures with blobs. Heap blocks are freed one by one through their
// references; the arena is then rewound as a whole, its chunks kept for the next values.
void TPmCustomRowBuffer::FreeBlobs() {
  PM_ASSERT(fStructure->HasBlobs());
  if (fRowBuffer) FreeBlobsOf(fRowBuffer, RecordBytes());
  fArena.Release(true);
}

// The search begins after the current chunk, so room left in the chunks behind is not used again
// until Release goes back to the first.
void* TPmCustomRowBuffer::TBlobArena::AllocChunk(size_t size) {
  // A kept chunk with room first, then a new one.
  for (size_t i = fChunks.empty() ? 0 : fCurrent + 1; i < fChunks.size(); ++i)
    if (fChunks[i].fSize >= size) {
      fCurrent = i;
      fUsed = size;
      return fChunks[i].fData;
    }
  constexpr size_t kFirstChunk = 64 * 1024;
  // Each new chunk is at least twice the last: 64 KB, 128 KB, 256 KB. A value larger than that
  // gets a chunk of its own size.
  size_t n = std::max({size, kFirstChunk, fChunks.empty() ? size_t(0) : 2 * fChunks.back().fSize});
  // Done before the malloc, so that adding the chunk to the list cannot throw and lose the memory.
  fChunks.reserve(fChunks.size() + 1);
  auto* data = static_cast<uint8_t*>(std::malloc(n));
  if (!data) throw std::bad_alloc();
  fChunks.push_back({data, n});
  fCurrent = fChunks.size() - 1;
  fUsed = size;
  return data;
}

// Compared as integers because the pointer may belong to another allocation, where ordering raw
// pointers has no defined result.
bool TPmCustomRowBuffer::TBlobArena::Owns(const void* p) const {
  auto at = reinterpret_cast<uintptr_t>(p);
  for (const TChunk& c : fChunks)
    if (at >= reinterpret_cast<uintptr_t>(c.fData) && at < reinterpret_cast<uintptr_t>(c.fData) + c.fSize) return true;
  return false;
}

// Either way the values handed out so far are void, so no record may still refer to them. Keeping
// the chunks saves allocating them again.
void TPmCustomRowBuffer::TBlobArena::Release(bool aKeep) {
  if (!aKeep) {
    for (const TChunk& c : fChunks) std::free(c.fData);
    fChunks.clear();
  }
  fCurrent = 0;
  fUsed = 0;
  fDropped = 0;
}

// Does nothing for arena memory, which is not freed piece by piece. The counter goes down once per
// heap block; PutOutOfLine counted it up.
void TPmCustomRowBuffer::FreeBlock(void* block) {
  if (!block || fArena.Owns(block)) return;
  std::free(block);
  --fHeapBlobs;
}

// For walks that skip what does not apply: returns null when the type is kept in the record or the
// field does not fit, where FieldPtrIn would fail.
uint8_t* TPmCustomRowBuffer::OutOfLinePtr(const TPmRowBufferField& f, uint8_t* record, Int64 recordBytes,
                                          TPmDataTypeSet blobs) {
  if (!record || !(blobs & DataTypeBit(f.fDataType)) || f.GetValueSize() < kOutOfLineSize || f.fFieldOffset < 0 ||
      static_cast<Int64>(f.fFieldOffset) + f.fBufferSize > recordBytes)
    return nullptr;
  return record + f.fFieldOffset;
}

void TPmCustomRowBuffer::FreeBlobsOf(uint8_t* record, Int64 recordBytes) {
  const TPmDataTypeSet blobs = GetBlobDataTypes();
  // Without heap blocks every value left is in the arena: only the references go.
  const bool heap = fHeapBlobs > 0;
  for (const auto& f : fStructure->Fields()) {
    uint8_t* p = OutOfLinePtr(f, record, recordBytes, blobs);
    if (!p) continue;
    void* block = Load<void*>(p + 4);
    const Integer size = Load<Integer>(p);
    // The reference is emptied before its block is freed, so a second walk over the same record
    // finds nothing to free twice.
    Store<Integer>(p, 0);
    Store<void*>(p + 4, nullptr);
    if (!block) continue;
    // An arena value's room stays until the next full free: counted, so that values set
    // again and again into freed places cannot grow the arena without end.
    if (!heap || fArena.Owns(block)) fArena.Drop(static_cast<size_t>(std::max(0, size)));
    else FreeBlock(block);
  }
}

// Collects the places once so that loops over many rows need no checks per field. False means that
// some out-of-line field does not fit the record, and the caller must go field by field. True with
// an empty list means there are none.
bool TPmCustomRowBuffer::OutOfLineOffsets(std::vector<Integer>& offsets) const {
  offsets.clear();
  const Integer size = fStructure->RecordSize();
  const TPmDataTypeSet blobs = GetBlobDataTypes();
  for (const auto& f : fStructure->Fields()) {
    if (!(blobs & DataTypeBit(f.fDataType))) continue;
    if (f.GetValueSize() < kOutOfLineSize || f.fFieldOffset < 0 || static_cast<Int64>(f.fFieldOffset) + f.fBufferSize > size)
      return false;
    offsets.push_back(f.fFieldOffset);
  }
  return true;
}

// Empties references without freeing anything. It is meant for bytes copied from another buffer or
// read from the wire, whose pointers are not ours; on a row that owns heap values it would lose
// them.
void TPmCustomRowBuffer::ScrubBlobRefs(uint8_t* record, Int64 recordBytes) {
  if (!fStructure->HasBlobs()) return;
  const TPmDataTypeSet blobs = GetBlobDataTypes();
  for (const auto& f : fStructure->Fields()) {
    uint8_t* p = OutOfLinePtr(f, record, recordBytes, blobs);
    if (!p) continue;
    Store<Integer>(p, 0);
    Store<void*>(p + 4, nullptr);
  }
}

void TPmCustomRowBuffer::SetOutOfLine(uint8_t* p, const void* data, Integer size) {
  // From here on the row may hold a value, so the shortcut that takes its references for empty
  // must end.
  fFreshRefs = false;
  PutOutOfLine(p, data, size, Load<void*>(p + 4));
}

// The new bytes are copied before the old block is let go, so data may point into the old value,
// and a failed allocation leaves the field as it was. An empty value is stored as size 0 and a
// null pointer.
void TPmCustomRowBuffer::PutOutOfLine(uint8_t* p, const void* data, Integer size, void* old) {
  PM_ASSERT(size >= 0);
  void* block = nullptr;
  if (size > 0) {
    // A first value of its place goes where loaded values go (rows filled one by one make
    // no heap block per value); a value set again takes a heap block of its own.
    if (!old && fArena.TakesSetValues()) {
      block = fArena.Alloc(static_cast<size_t>(size));
    } else {
      block = std::malloc(static_cast<size_t>(size));
      if (!block) throw std::bad_alloc();
      ++fHeapBlobs;
    }
    std::memcpy(block, data, static_cast<size_t>(size));
  }
  // The size still stored is the old value's, which is why it is read before the new one replaces
  // it.
  if (old && fArena.Owns(old)) fArena.Drop(static_cast<size_t>(std::max(0, Load<Integer>(p))));
  else FreeBlock(old);
  Store<Integer>(p, size);
  Store<void*>(p + 4, block);
}

void TPmCustomRowBuffer::ReadOutOfLine(const uint8_t* p, Integer& size, const uint8_t*& data) {
  size = Load<Integer>(p);
  data = static_cast<const uint8_t*>(Load<void*>(p + 4));
  // A negative size or a null pointer reads as empty, so callers need to test size alone.
  if (size <= 0 || !data) {
    size = 0;
    data = nullptr;
  }
}

// Expects the record bytes to have been copied already and gives this row its own copies of the
// out-of-line values. The source record must still hold its references.
void TPmCustomRowBuffer::CopyBlobs(const TPmCustomRowBuffer& source, const uint8_t* sourceRecord,
                                   Integer sourceBytes) {
  if (!fStructure->HasBlobs() || !fRowBuffer) return;
  // After the byte copy the references are the source's; left in place they would be taken for old
  // values of this row and could be freed under the source.
  ScrubBlobRefs(fRowBuffer, RecordBytes());
  for (Integer i = 0; i < fStructure->FieldCount(); ++i) {
    const auto& f = fStructure->Field(i);
    uint8_t* p = OutOfLinePtr(f, fRowBuffer, RecordBytes());
    if (!p) continue;
    Integer size = 0;
    const uint8_t* data = nullptr;
    if (i < source.fStructure->FieldCount()) {
      const auto& s = source.fStructure->Field(i);
      const uint8_t* sp = source.OutOfLinePtr(s, const_cast<uint8_t*>(sourceRecord), sourceBytes);
      // A value is copied just between fields of the same type, offset and size; any other field
      // ends up empty.
      if (sp && s.fDataType == f.fDataType && s.fFieldOffset == f.fFieldOffset && s.fBufferSize == f.fBufferSize)
        ReadOutOfLine(sp, size, data);
    }
    SetOutOfLine(p, data, size);
  }
}

void TPmCustomRowBuffer::AssignFrom(TPmCustomRowBuffer* source) {
  PM_ASSERT(source != nullptr);
  fStructure->AssignFrom(source->fStructure);
  if (fStructure->FieldCount() == 0) {
    FreeRowData();
    return;
  }
  // The old values are freed here; the references copied in below are replaced by CopyBlobs.
  ReallocRowBuffer(source->fStructure->RecordSize(), true);
  // The copy is bounded by the announced record, the bytes the source holds and the bytes held
  // here; a source without a row gives 0 and leaves this one zeroed.
  Int64 n = std::min<Int64>({source->fStructure->RecordSize(), source->fRowBuffer ? source->RecordBytes() : 0,
                             RecordBytes()});
  fFreshRefs = false;  // foreign references until CopyBlobs
  if (n > 0) std::memcpy(fRowBuffer, source->fRowBuffer, static_cast<size_t>(n));
  CopyBlobs(*source, source->fRowBuffer, static_cast<Integer>(source->fRowBuffer ? source->RecordBytes() : 0));
}

// Record size plus the lengths of the out-of-line values; without a row, the record size alone.
Integer TPmCustomRowBuffer::GetDataSize() const {
  Int64 size = fStructure->RecordSize();
  if (fStructure->HasBlobs() && fRowBuffer) {
    for (Integer i = 0; i < fStructure->FieldCount(); ++i) {
      const uint8_t* p = OutOfLinePtr(fStructure->Field(i), fRowBuffer, RecordBytes());
      if (!p) continue;
      Integer l;
      const uint8_t* d;
      ReadOutOfLine(p, l, d);
      size += l;
    }
  }
  return static_cast<Integer>(size);
}

// Counts the value area without the null flag, and for a blob type its bytes too. Asking may
// allocate the row, as any access through FieldPtr can.
Int64 TPmCustomRowBuffer::GetAllocatedSize(Integer index) {
  const auto& f = fStructure->Field(index);
  Int64 size = f.GetValueSize();
  if (IsBlobType(f.fDataType)) {
    uint8_t* p = FieldPtr(index);
    NeedValueSize(f, kOutOfLineSize);
    Integer l;
    const uint8_t* d;
    ReadOutOfLine(p, l, d);
    size += l;
  }
  return size;
}

// --- getters ---

void TPmCustomRowBuffer::ConversionError(Integer index, const char16_t* getter, TPmDataType wanted) const {
  // Throws in every case, so the getters can end with this call. A blank field name is shown as a
  // placeholder text.
  const auto& f = fStructure->Field(index);
  String name = Trim(f.fFieldName).empty() ? String(SPmUnknownName) : f.fFieldName;
  throw PmError(12200, SPmRowBufTypeMsg, esFatal,
                {String(getter), name, TypeName(wanted), TypeName(f.fDataType)});
}

TMaybe<Integer> TPmCustomRowBuffer::GetIntDataN(Integer index) {
  static const char16_t* const kGetter = u"TPmCustomRowBuffer.GetIntData";
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  bool isNull = p[f.GetValueSize()] == kNullFlag;
  switch (f.fDataType) {
    case dtInteger: NeedValueSize(f, 4); return TMaybe<Integer>(isNull, Load<Integer>(p));
    case dtInt64: {
      NeedValueSize(f, 8);
      Int64 v = Load<Int64>(p);
      // Tested before the null flag is considered, so a large leftover value fails also in a null
      // field. 3000000000 throws, since an Integer ends at 2147483647.
      if (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Integer>::max())
        throw PmError(12200, SPmRowBufOverflowMsg, esFatal,
                      {String(kGetter), f.fFieldName, TypeName(dtInteger), TypeName(f.fDataType)});
      return TMaybe<Integer>(isNull, static_cast<Integer>(v));
    }
    default:
      if (IsFloatType(f.fDataType)) {
        NeedValueSize(f, 8);
        double d = Load<double>(p);
        // Only the low 32 bits of the truncated value are kept.
        uint32_t low = 0;
        // Infinity and NaN give 0. 4294967297.9 is cut to 4294967297 and leaves 1; -1.5 is cut to
        // -1, becomes 4294967295 and reads back as -1. Working modulo 2^32 avoids a direct
        // conversion, which is undefined out of range.
        if (std::isfinite(d)) {
          double m = std::fmod(std::trunc(d), 4294967296.0);
          if (m < 0) m += 4294967296.0;
          low = static_cast<uint32_t>(m);
        }
        return TMaybe<Integer>(isNull, static_cast<Integer>(low));
      }
      ConversionError(index, kGetter, dtInteger);
  }
}

TMaybe<Int64> TPmCustomRowBuffer::GetInt64DataN(Integer index) {
  static const char16_t* const kGetter = u"TPmCustomRowBuffer.GetInt64Data";
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  bool isNull = p[f.GetValueSize()] == kNullFlag;
  if (f.fDataType == dtInteger) {
    NeedValueSize(f, 4);
    return TMaybe<Int64>(isNull, Load<Integer>(p));
  }
  if (f.fDataType == dtInt64) {
    NeedValueSize(f, 8);
    return TMaybe<Int64>(isNull, Load<Int64>(p));
  }
  if (IsFloatType(f.fDataType)) {
    NeedValueSize(f, 8);
    double d = std::trunc(Load<double>(p));
    // Written as a negated range so that NaN, which fails any comparison, is refused too. The
    // upper bound is 2^63 itself, already one too large for Int64.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
      throw PmError(12200, SPmRowBufOverflowMsg, esFatal,
                    {String(kGetter), f.fFieldName, TypeName(dtInt64), TypeName(f.fDataType)});
    return TMaybe<Int64>(isNull, static_cast<Int64>(d));
  }
  ConversionError(index, kGetter, dtInt64);
}

TMaybe<double> TPmCustomRowBuffer::GetFloatDataN(Integer index) {
  static const char16_t* const kGetter = u"TPmCustomRowBuffer.GetFloatData";
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  bool isNull = p[f.GetValueSize()] == kNullFlag;
  if (f.fDataType == dtInteger) {
    NeedValueSize(f, 4);
    return TMaybe<double>(isNull, Load<Integer>(p));
  }
  if (f.fDataType == dtInt64) {
    NeedValueSize(f, 8);
    // Whole numbers beyond 2^53 are rounded to the nearest double.
    return TMaybe<double>(isNull, static_cast<double>(Load<Int64>(p)));
  }
  if (IsFloatType(f.fDataType)) {
    NeedValueSize(f, 8);
    return TMaybe<double>(isNull, Load<double>(p));
  }
  ConversionError(index, kGetter, dtFloat);
}

// Text kept in the record: a 4-byte length in bytes, then UTF-16, so "AB" has length 4. Memos go
// to GetMemoDataN, and a buffer that keeps strings out of line must override this.
TMaybe<String> TPmCustomRowBuffer::GetStrDataN(Integer index) {
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  if (f.fDataType == dtMemo) return GetMemoDataN(index);
  PM_ASSERT(f.fDataType == dtString && !IsBlobType(dtString), kCheckStructure);
  NeedValueSize(f, 4);
  bool isNull = p[f.GetValueSize()] == kNullFlag;
  Integer len = Load<Integer>(p);
  if (len <= 0) return TMaybe<String>(isNull, String());
  // A length beyond the capacity or odd can only come from a peer.
  PM_ASSERT(len <= f.GetValueSize() - 4 && len % 2 == 0, kCheckStructure);
  return TMaybe<String>(isNull, Utf16Text(p + 4, len));
}

// Booleans are stored as text: "A" in either case is true, any other text false.
TMaybe<bool> TPmCustomRowBuffer::GetBoolDataN(Integer index) {
  TMaybe<String> s = GetStrDataN(index);
  return TMaybe<bool>(!s.fIsJust, SameText(s.fValue, u"A"));
}

// The pointer leads into this buffer's own memory, not to a copy; it holds until the value is set
// again or the row's values are freed. For an empty value it is null with size 0.
TMaybe<const void*> TPmCustomRowBuffer::GetBlobDataN(Integer index, Integer& size) {
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  PM_ASSERT(IsBlobType(f.fDataType), kCheckStructure);
  NeedValueSize(f, kOutOfLineSize);
  const uint8_t* data;
  ReadOutOfLine(p, size, data);
  return TMaybe<const void*>(p[f.GetValueSize()] == kNullFlag, data);
}

TMaybe<TBytes> TPmCustomRowBuffer::GetBlobBytesN(Integer index) {
  Integer size;
  TMaybe<const void*> d = GetBlobDataN(index, size);
  const auto* b = static_cast<const uint8_t*>(d.fValue);
  // Copies, so the result outlives the row.
  return TMaybe<TBytes>(!d.fIsJust, b ? TBytes(b, b + size) : TBytes());
}

TMaybe<TStream*> TPmCustomRowBuffer::GetBlobDataN(Integer index, TStream* stream) {
  PM_ASSERT(stream != nullptr);
  Integer size;
  TMaybe<const void*> d = GetBlobDataN(index, size);
  // The stream is cut or grown to the value's size, so nothing of its earlier content remains; an
  // empty value leaves it with length 0. Afterwards it stands at its end.
  stream->SetSize(size);
  stream->SetPosition(0);
  if (size > 0) PM_ASSERT(stream->Write(d.fValue, size) == size);
  PM_ASSERT(stream->GetSize() == size);
  return TMaybe<TStream*>(!d.fIsJust, stream);
}

TMaybe<String> TPmCustomRowBuffer::GetMemoDataN(Integer index) {
  const auto& f = fStructure->Field(index);
  // GetStrDataN sends memos here and this sends strings there; each handles its own type, so the
  // two do not call each other in circles.
  if (f.fDataType == dtString) return GetStrDataN(index);
  Integer size;
  TMaybe<const void*> d = GetBlobDataN(index, size);
  return TMaybe<String>(!d.fIsJust, d.fValue ? Utf16Text(d.fValue, size) : String());
}

TMaybe<String> TPmCustomRowBuffer::GetDataAsStringN(Integer index) {
  const auto& f = fStructure->Field(index);
  switch (f.fDataType) {
    case dtString: return GetStrDataN(index);
    case dtInteger: {
      auto v = GetIntDataN(index);
      return TMaybe<String>(!v.fIsJust, IntToStr(v.fValue));
    }
    case dtFloat: {
      auto v = GetFloatDataN(index);
      return TMaybe<String>(!v.fIsJust, FloatToStr(v.fValue));
    }
    case dtMemo: return GetMemoDataN(index);
    case dtInt64: {
      auto v = GetInt64DataN(index);
      return TMaybe<String>(!v.fIsJust, IntToStr(v.fValue));
    }
    case dtVarBytes: throw PmError(12202, u"Data typu BLOB nelze vr\u00E1tit jako text", esSerious);
    default: PM_ASSERT(false, IntToStr(static_cast<Integer>(f.fDataType)));
  }
  return {};
}

// --- setters ---

void TPmCustomRowBuffer::StructureFailed() { PM_ASSERT(false, kCheckStructure); }

// Text that does not fit fails rather than being cut: a field made for 10 characters has 20 bytes,
// and an 11th character would need 22. The length is tested before it is stored, so a refused text
// leaves the old value.
void TPmCustomRowBuffer::PutStrData(Integer index, const char16_t* data, size_t length, bool isNull) {
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  PM_ASSERT(!IsBlobType(f.fDataType), kCheckStructure);
  // Checked before doubling, so that the byte count cannot overflow.
  PM_ASSERT(length <= static_cast<size_t>(std::numeric_limits<Integer>::max()), kCheckStructure);
  Int64 len = static_cast<Int64>(length) * 2;
  PM_ASSERT(f.GetValueSize() >= 4 && len <= f.GetValueSize() - 4, kCheckStructure);
  Store<Integer>(p, static_cast<Integer>(len));
  if (len > 0) std::memcpy(p + 4, data, static_cast<size_t>(len));
  p[f.GetValueSize()] = isNull ? kNullFlag : kValueFlag;
}

void TPmCustomRowBuffer::SetBoolDataN(Integer index, const TMaybe<bool>& value) {
  // "N" stands for false; GetBoolDataN compares with "A" alone.
  SetStrDataN(index, TMaybe<String>(!value.fIsJust, value.fValue ? u"A" : u"N"));
}

// The bytes are copied, so the caller keeps its own. A null value may still carry bytes; the flag
// is set apart from them.
void TPmCustomRowBuffer::SetBlobDataN(Integer index, const TMaybe<const void*>& value, Integer size) {
  const void* data = value.fValue;
  uint8_t* p = FieldPtr(index);
  const auto& f = fStructure->Field(index);
  PM_ASSERT(IsBlobType(f.fDataType), kCheckStructure);
  NeedValueSize(f, kOutOfLineSize);
  PM_ASSERT(size >= 0 && (size == 0 || data != nullptr));
  // In a row just made by NewRowChecked the references are known to be zero, so there is no old
  // value to look for. This holds for one set: the next may hit the same field, and must then find
  // the value to let go.
  if (RowSettled() && fFreshRefs) {
    // Reading the nil reference back right after the row's zeroing stalls on this machine.
    fFreshRefs = false;
    PutOutOfLine(p, data, size, nullptr);
  } else {
    SetOutOfLine(p, data, size);
  }
  p[f.GetValueSize()] = value.fIsJust ? kValueFlag : kNullFlag;
}

// Takes the whole stream from its start, wherever it stood, and leaves it at the end unless it is
// empty. The stream stays the caller's.
void TPmCustomRowBuffer::SetBlobDataN(Integer index, const TMaybe<TStream*>& value) {
  TStream* stream = value.fValue;
  PM_ASSERT(stream != nullptr);
  Int64 size = stream->GetSize();
  PM_ASSERT(size >= 0 && size <= std::numeric_limits<Integer>::max());
  TBytes bytes(static_cast<size_t>(size));
  if (size > 0) {
    stream->SetPosition(0);
    PM_ASSERT(stream->Read(bytes.data(), size) == size);
  }
  SetBlobDataN(index, TMaybe<const void*>(!value.fIsJust, bytes.data()), static_cast<Integer>(size));
}

void TPmCustomRowBuffer::MemoTooLong() { PM_ASSERT(false); }

// --- text dump ---

String TPmCustomRowBuffer::Text(bool withCRLF) {
  String s;
  for (Integer i = 0; i < fStructure->FieldCount(); ++i) {
    const auto& f = fStructure->Field(i);
    if (withCRLF && !s.empty()) s += u"\r\n";
    String v;
    switch (f.fDataType) {
      case dtString: v = GetStrData(i); break;
      case dtInteger: v = IntToStr(GetIntData(i)); break;
      case dtFloat: v = FloatToStr(GetFloatData(i)); break;
      case dtVarBytes: {
        static const char16_t digits[] = u"0123456789ABCDEF";
        for (uint8_t b : GetBlobBytes(i)) {
          // Bytes print as two hex digits each, high half first: 10 gives "0A".
          v += digits[b >> 4];
          v += digits[b & 15];
        }
        break;
      }
      case dtMemo: v = GetMemoData(i); break;
      case dtInt64: v = IntToStr(GetInt64Data(i)); break;
      default: PM_ASSERT(false);
    }
    s += f.fFieldName + u'=' + v + u';';
  }
  return s;
}

// --- net format ---

void TPmCustomRowBuffer::WriteHeader(const IPtr<IPmTCPWriter>& writer, bool withStructure) {
  // Order on the wire: version, structure flag, structure if flagged, checksum. The checksum goes
  // out in both cases; without the structure it is what lets the receiver tell whether both
  // layouts agree.
  writer->WriteInteger(fLoadSaveVersion);
  writer->WriteBoolean(withStructure);
  if (withStructure) fStructure->SaveStructure(writer);
  writer->WriteString(fStructure->GetStructureCheckSum());
}

void TPmCustomRowBuffer::ReadHeader(const IPtr<IPmTCPReader>& reader) {
  if (reader->ReadInteger() != fLoadSaveVersion)
    throw PmError(12200, u"Cannot load data because of data version.", esFatal);
  if (reader->ReadBoolean()) {
    // The old record means nothing under the new layout; drop it before the layout goes.
    FreeRowData();
    fStructure->LoadStructure(reader);
    // Makes this structure equal to the sender's also by checksum, so that later messages may come
    // without the structure.
    fStructure->SetStructureCheckSum(reader->ReadString());
  } else if (reader->ReadString() != fStructure->GetStructureCheckSum()) {
    throw PmError(12201, u"Cannot load data because structure is different.", esFatal);
  }
}

// For each out-of-line field in structure order: its size, then the bytes if there are any.
// ReadBlobs depends on this order, as nothing names the field.
void TPmCustomRowBuffer::WriteBlobs(const IPtr<IPmTCPWriter>& writer, const uint8_t* record, Int64 recordBytes) {
  TPmDataTypeSet blobs = GetBlobDataTypes();
  for (const auto& f : fStructure->Fields()) {
    if (!(blobs & DataTypeBit(f.fDataType))) continue;
    NeedValueSize(f, kOutOfLineSize);
    const uint8_t* p = FieldPtrIn(f, const_cast<uint8_t*>(record), recordBytes);
    Integer size;
    const uint8_t* data;
    ReadOutOfLine(p, size, data);
    writer->WriteInteger(size);
    if (size > 0) writer->WriteBinary(data, size);
  }
}

void TPmCustomRowBuffer::ReadBlobs(const IPtr<IPmTCPReader>& reader, uint8_t* record, Int64 recordBytes) {
  fFreshRefs = false;
  TPmDataTypeSet blobs = GetBlobDataTypes();
  for (const auto& f : fStructure->Fields()) {
    if (!(blobs & DataTypeBit(f.fDataType))) continue;
    NeedValueSize(f, kOutOfLineSize);
    uint8_t* p = FieldPtrIn(f, record, recordBytes);
    Integer size = reader->ReadInteger();
    PM_ASSERT(size >= 0 && size <= kMaxAnnouncedBytes, kCheckStructure);
    // The field is left untouched, so its reference must be zero before this call; ReadRecordBytes
    // sees to that.
    if (size == 0) continue;
    // A read that fails leaves its room in the arena until the next full free.
    void* block = fArena.Alloc(static_cast<size_t>(size));
    reader->ReadBinary(block, size);
    // Stored after the bytes have arrived: a failed read leaves the field empty instead of
    // pointing at unfilled memory.
    Store<Integer>(p, size);
    Store<void*>(p + 4, block);
  }
}

void TPmCustomRowBuffer::WriteRecordBytes(const IPtr<IPmTCPWriter>& writer) {
  Integer size = fStructure->RecordSize();
  const TPmDataTypeSet blobs = GetBlobDataTypes();
  // The types are looked at even when the structure's flag says there are no blobs, so that the
  // flag alone never lets references go out raw.
  bool refs = fStructure->HasBlobs();
  for (const auto& f : fStructure->Fields()) {
    if (refs) break;
    refs = (blobs & DataTypeBit(f.fDataType)) != 0;
  }
  const Int64 recordBytes = RecordBytes();
  if (!refs && recordBytes >= size) {
    writer->WriteBinary(fRowBuffer, size);
    return;
  }
  // Our block addresses never leave the process, also where a field reaches past the
  // record size that goes out (a structure read from a peer may say so): one pass zeroes
  // the reference of every out-of-line field that fits the record sent or the one held.
  fScratch.resize(static_cast<size_t>(size));
  // When the row holds fewer bytes than the record size announces, the rest goes out as zeros; the
  // receiver still gets the full size.
  Int64 n = std::max<Int64>(0, std::min<Int64>(size, recordBytes));
  if (n > 0) std::memcpy(fScratch.data(), fRowBuffer, static_cast<size_t>(n));
  if (n < size) std::memset(fScratch.data() + n, 0, static_cast<size_t>(size - n));
  const Int64 reach = std::max<Int64>(size, recordBytes);
  for (const auto& f : fStructure->Fields()) {
    if (!OutOfLinePtr(f, fScratch.data(), reach, blobs)) continue;
    // A reference that reaches past the record sent is cleared up to the record's end; one that
    // lies wholly behind it needs nothing.
    Int64 from = f.fFieldOffset, to = std::min<Int64>(from + kOutOfLineSize, size);
    if (from < to) std::memset(fScratch.data() + from, 0, static_cast<size_t>(to - from));
  }
  writer->WriteBinary(fScratch.data(), size);
}

void TPmCustomRowBuffer::ReadRecordBytes(const IPtr<IPmTCPReader>& reader, Integer size) {
  PM_ASSERT(fRowBuffer != nullptr && size >= 0 && size <= RecordBytes(), kCheckStructure);
  fFreshRefs = false;
  // Runs also when the read throws. The bytes received where references stand are not addresses of
  // this process and must be emptied before anything reads or frees them.
  TScopeExit atEnd([&] { ScrubBlobRefs(fRowBuffer, RecordBytes()); });
  reader->ReadBinary(fRowBuffer, size);
}

void TPmCustomRowBuffer::ReadRowBlobs(const IPtr<IPmTCPReader>& reader) {
  // The sender's flag must match this side's view: otherwise the following bytes would be taken
  // for something else.
  PM_ASSERT(reader->ReadBoolean() == fStructure->HasBlobs());
  if (fStructure->HasBlobs()) ReadBlobs(reader, fRowBuffer, RecordBytes());
}

void TPmCustomRowBuffer::WriteRecord(const IPtr<IPmTCPWriter>& writer) {
  // The single-row format sends the size before the bytes; TPmMultiRowsBuffer overrides this pair
  // without it.
  writer->WriteInteger(fStructure->RecordSize());
  WriteRecordBytes(writer);
}

void TPmCustomRowBuffer::ReadRecord(const IPtr<IPmTCPReader>& reader) {
  Integer size = reader->ReadInteger();
  PM_ASSERT(size >= 0 && size <= kMaxAnnouncedBytes, kCheckStructure);
  // NetLoad has allocated already, so this acts when the sent size differs from the structure's.
  // Field access is then checked against the bytes held.
  if (size != fStructure->RecordSize() || !fRowBuffer) ReallocRowBuffer(size, true);
  ReadRecordBytes(reader, size);
}

void TPmCustomRowBuffer::WriteRowBlock(const IPtr<IPmTCPWriter>& writer) {
  // Writes nothing at all, and NetLoad in turn reads nothing after the header of such a structure.
  if (fStructure->FieldCount() == 0) return;
  PM_ASSERT(fRowBuffer != nullptr);
  WriteRecord(writer);
  writer->WriteBoolean(fStructure->HasBlobs());
  if (fStructure->HasBlobs()) WriteBlobs(writer, fRowBuffer, RecordBytes());
}

// Without the structure: the receiver accepts this just when its own checksum is the same, so it
// must have had the structure before.
void TPmCustomRowBuffer::NetSave(const IPtr<IPmTCPWriter>& writer) {
  WriteHeader(writer, false);
  WriteRowBlock(writer);
}

void TPmCustomRowBuffer::NetSaveS(const IPtr<IPmTCPWriter>& writer) {
  WriteHeader(writer, true);
  WriteRowBlock(writer);
}

void TPmCustomRowBuffer::NetLoad(const IPtr<IPmTCPReader>& reader) {
  // The old values are found through the old structure, so they go before the header can replace
  // it.
  if (fStructure->HasBlobs()) FreeBlobs();
  ReadHeader(reader);
  if (fStructure->FieldCount() == 0) {
    // A structure without fields travels without a row block: an empty row.
    FreeRowData();
    return;
  }
  Int64 n = GetAllocationSize();
  PM_ASSERT(n >= 0 && n <= kMaxAnnouncedBytes, kCheckStructure);
  ReallocRowBuffer(static_cast<Integer>(n), true);
  ReadRecord(reader);
  ReadRowBlobs(reader);
}

// --- TPmMultiRowsBuffer ---

TPmMultiRowsBuffer::TPmMultiRowsBuffer() { fLoadSaveVersion = 1; }

// The call sets fRowBuffer to null as well. That matters for the base destructor, which frees
// fRowBuffer: here it would be a pointer into the block, not a block of its own.
TPmMultiRowsBuffer::~TPmMultiRowsBuffer() { TPmMultiRowsBuffer::FreeRowData(); }

// Bytes of the current row inside the block, at most one record. With a block of 100 bytes and
// records of 30, the row at offset 90 has 10; from offset 100 on it is 0, and field access fails
// there.
Int64 TPmMultiRowsBuffer::RecordBytes() const {
  if (!fMultiRowBuffer || !fRowBuffer) return 0;
  Int64 offset = fRowBuffer - fMultiRowBuffer;
  Int64 left = static_cast<Int64>(fOldDataSize) - offset;
  if (offset < 0 || left <= 0) return 0;
  return std::min<Int64>(left, fStructure->RecordSize());
}

// The product is made in 64 bits and must fit an Integer, which is what limits how many rows a
// block can hold.
Integer TPmMultiRowsBuffer::BlockSize(Int64 rows) const {
  Int64 n = rows * fStructure->RecordSize();
  PM_ASSERT(rows >= 0 && n <= std::numeric_limits<Integer>::max(), kCheckStructure);
  return static_cast<Integer>(n);
}

void TPmMultiRowsBuffer::FreeBlobs() {
  PM_ASSERT(fStructure->HasBlobs());
  Integer size = fStructure->RecordSize();
  if (!fMultiRowBuffer || size <= 0) return;
  // Every row ever made current: one past the count may have been written after NextRow.
  for (Int64 at = 0; at + size <= fOldDataSize && at < fUsedRows * size; at += size)
    FreeBlobsOf(fMultiRowBuffer + at, size);
  fArena.Release(true);
  fUsedRows = 0;
  // The current row stays usable after the count is reset, so it is counted again at once and the
  // next pass will cover it.
  MarkCurrentRow();
}

// Must follow each move of the current row: it zeroes room not reached before and records how far
// rows were used, which FreeBlobs relies on to find the values.
void TPmMultiRowsBuffer::MarkCurrentRow() {
  Integer size = fStructure->RecordSize();
  if (!fMultiRowBuffer || !fRowBuffer || size <= 0) return;
  Int64 offset = static_cast<Int64>(reinterpret_cast<uintptr_t>(fRowBuffer) - reinterpret_cast<uintptr_t>(fMultiRowBuffer));
  if (offset < 0 || offset >= fOldDataSize) return;
  // A row first reached reads as zeros, as the room of a grown block always did.
  const Int64 end = std::min<Int64>(offset + size, fOldDataSize);
  if (end > fInitBytes) {
    std::memset(fMultiRowBuffer + fInitBytes, 0, static_cast<size_t>(end - fInitBytes));
    fInitBytes = end;
  }
  // A last row that fits in part is zeroed but not counted, because the walks over used rows touch
  // whole ones.
  if (offset + size > fOldDataSize) return;
  // With 20-byte records offset 60 is the fourth row: 60 / 20 + 1 = 4.
  fUsedRows = std::max(fUsedRows, offset / size + 1);
}

void TPmMultiRowsBuffer::FirstRow() {
  fRowBuffer = fMultiRowBuffer;
  MarkCurrentRow();
}

void TPmMultiRowsBuffer::FreeRowData() {
  // The rows go with their block: only heap blocks need the walk.
  if (fStructure->HasBlobs() && fHeapBlobs > 0) FreeBlobs();
  fArena.Release(false);
  std::free(fMultiRowBuffer);
  fMultiRowBuffer = nullptr;
  fRowBuffer = nullptr;
  fSettledRow = nullptr;
  fOldDataSize = 0;
  fInitBytes = 0;
  fUsedRows = 0;
}

// With clear the rows, their values and the row count go. Without it the bytes are kept, but the
// current row becomes the first one, so a caller that grows the block must set its row again.
void TPmMultiRowsBuffer::ReallocRowBuffer(Integer newSize, bool clear) {
  PM_ASSERT(newSize >= 0, kCheckStructure);
  if (clear && fMultiRowBuffer) ClearRowsData();
  fSettledRow = nullptr;
  // Neither a new nor a grown block is zeroed here: its rows are, when first reached.
  uint8_t* p;
  if (clear) {
    p = static_cast<uint8_t*>(std::malloc(newSize > 0 ? static_cast<size_t>(newSize) : 1));
    if (!p) throw std::bad_alloc();
    std::free(fMultiRowBuffer);
    fInitBytes = 0;
  } else {
    p = ResizeBlock(fMultiRowBuffer, newSize, false);
    // Bytes cut off by shrinking no longer count as zeroed, should the block grow again.
    fInitBytes = std::min<Int64>(fInitBytes, newSize);
  }
  fMultiRowBuffer = p;
  fRowBuffer = p;
  fOldDataSize = newSize;
  if (clear) fUsedRows = 0;
  MarkCurrentRow();
}

void TPmMultiRowsBuffer::Clear() {
  TPmCustomRowBuffer::Clear();
  fRowCount = 0;
  fAvailableRows = 100;
}

// Empties the buffer but keeps its block and the room reserved, so refilling needs no new
// allocation.
void TPmMultiRowsBuffer::ClearRowsData() {
  if (fStructure->HasBlobs()) FreeBlobs();
  fRowBuffer = fMultiRowBuffer;
  MarkCurrentRow();
  fRowCount = 0;
}

void TPmMultiRowsBuffer::NewRowChecked() {
  // The first row makes the block, for 100 rows unless another number was guessed, and for fewer
  // when the records are large.
  if (!fRowBuffer) {
    if (fAvailableRows <= 0) fAvailableRows = 100;
    fAvailableRows = ReservableRows(fAvailableRows, fStructure->RecordSize());
    ReallocRowBuffer(BlockSize(fAvailableRows), true);
  }
  if (fRowCount >= fAvailableRows) {
    // Doubling keeps the copies of a growing block linear in the rows.
    Int64 rows = fAvailableRows <= 0 ? 100 : 2 * static_cast<Int64>(fAvailableRows);
    // Computed and checked first, and fAvailableRows changes after the block has grown; a failure
    // on the way leaves the old block and count in agreement. 100 rows become 200, then 400.
    Integer size = BlockSize(rows);
    ReallocRowBuffer(size, false);
    fAvailableRows = static_cast<Integer>(rows);
  }
  Integer size = fStructure->RecordSize();
  const Int64 at = static_cast<Int64>(fRowCount) * size;
  // Placed by the count, because growing has just moved the current row to the first.
  fRowBuffer = fMultiRowBuffer + at;
  // The place may have been written before, for instance through the row after the last where a
  // walk ends. Its values are freed before the zeroing below wipes their references.
  if (fStructure->HasBlobs() && fRowCount < fUsedRows) FreeBlobsOf(fRowBuffer, size);
  // The new row lies whole in the block (it grew above): it is used from now on, as
  // MarkCurrentRow would find without its division.
  if (size > 0) fUsedRows = std::max<Int64>(fUsedRows, fRowCount + 1);
  if (size > 0) {
    // Zeroed with any room before it that was never reached.
    const Int64 from = std::min(at, fInitBytes);
    const Int64 end = std::min<Int64>(at + size, fOldDataSize);
    if (end > from) std::memset(fMultiRowBuffer + from, 0, static_cast<size_t>(end - from));
    fInitBytes = std::max(fInitBytes, end);
    // Its place is checked here once for the setters that follow.
    if (at + size <= fOldDataSize) {
      fSettledRow = fRowBuffer;
      fSettledLeft = fOldDataSize - at;
      fSettledBlobs = GetBlobDataTypes();
      // Set after the zeroing and valid for this row's first out-of-line value; paths that copy or
      // read raw bytes into the row must turn it off.
      fFreshRefs = true;
    }
  }
  ++fRowCount;
}

void TPmMultiRowsBuffer::NextRow() {
  PM_ASSERT(fMultiRowBuffer != nullptr);
  // Past the block the row reads as not fitting (RecordBytes 0); the address is not used.
  fRowBuffer = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(fRowBuffer) + fStructure->RecordSize());
  MarkCurrentRow();
}

void TPmMultiRowsBuffer::Each(const std::function<void(TPmCustomRowBuffer*)>& proc) {
  Each([&](TPmCustomRowBuffer* b, Integer) { proc(b); });
}

// Makes each row current in turn, so proc works through the usual getters and setters. It must
// leave the current row in place, since the next step starts from it; afterwards the row past the
// last is current.
void TPmMultiRowsBuffer::Each(const std::function<void(TPmCustomRowBuffer*, Integer)>& proc) {
  FirstRow();
  for (Integer i = 0; i < fRowCount; ++i) {
    proc(this, i);
    NextRow();
  }
}

// Reserves the exact room for rows to come; allowed while there are none. Unlike the first NewRow
// it does not reduce the number for large records.
void TPmMultiRowsBuffer::GuessRowsCount(Integer count) {
  PM_ASSERT(count > 0 && fRowCount == 0);
  if (count == fAvailableRows && fMultiRowBuffer) return;
  ClearRowsData();
  Integer size = BlockSize(count);
  fAvailableRows = count;
  ReallocRowBuffer(size, true);
}

void TPmMultiRowsBuffer::ReadRecord(const IPtr<IPmTCPReader>& reader) {
  // No size precedes the bytes here: the rows all have the structure's record size.
  ReadRecordBytes(reader, fStructure->RecordSize());
}

void TPmMultiRowsBuffer::WriteRecord(const IPtr<IPmTCPWriter>& writer) { WriteRecordBytes(writer); }

// Two different jobs by source. From a multi-row buffer it takes structure and all rows, replacing
// what was here; from a single-row buffer it overwrites just the current row and leaves the
// structure alone.
void TPmMultiRowsBuffer::AssignFrom(TPmCustomRowBuffer* source) {
  PM_ASSERT(source != nullptr);
  Integer size = fStructure->RecordSize();
  if (auto* multi = dynamic_cast<TPmMultiRowsBuffer*>(source)) {
    Clear();
    // Clearing also makes the checksum stale, so the assignment that follows does copy the fields.
    fStructure->Clear();
    fStructure->AssignFrom(multi->fStructure);
    size = fStructure->RecordSize();
    // Walks the source by its own current row, which ends up past its last row.
    multi->FirstRow();
    for (Integer i = 0; i < multi->fRowCount; ++i) {
      NewRow();
      Int64 n = std::min<Int64>(size, multi->RecordBytes());
      fFreshRefs = false;  // foreign references until CopyBlobs
      if (n > 0) std::memcpy(fRowBuffer, multi->fRowBuffer, static_cast<size_t>(n));
      CopyBlobs(*multi, multi->fRowBuffer, static_cast<Integer>(multi->RecordBytes()));
      multi->NextRow();
    }
    return;
  }
  PM_ASSERT(dynamic_cast<TPmRowBuffer*>(source) != nullptr, u"This assignment is not implemented");
  // The structures are taken to be equal; the copy stays inside both records.
  PM_ASSERT(RecordBytes() >= size && size > 0, kCheckStructure);
  // The order matters: old values are freed while their references stand, then the row is zeroed,
  // filled with the source's bytes, and given its own copies of the out-of-line values.
  if (fStructure->HasBlobs()) FreeBlobsOf(fRowBuffer, size);
  Int64 sourceBytes = source->fRowBuffer ? source->RecordBytes() : 0;
  std::memset(fRowBuffer, 0, static_cast<size_t>(size));
  fFreshRefs = false;  // foreign references until CopyBlobs
  if (sourceBytes > 0) std::memcpy(fRowBuffer, source->fRowBuffer, static_cast<size_t>(std::min<Int64>(size, sourceBytes)));
  CopyBlobs(*source, source->fRowBuffer, static_cast<Integer>(sourceBytes));
}

void TPmMultiRowsBuffer::SaveRows(const IPtr<IPmTCPWriter>& writer) {
  writer->WriteInteger(fRowCount);
  FirstRow();
  const Integer size = fStructure->RecordSize();
  std::vector<Integer> refs;
  // The block must hold all counted rows and every out-of-line field must fit; otherwise the loop
  // at the end goes row by row with its checks.
  if (fRowCount > 0 && size > 0 && static_cast<Int64>(fRowCount) * size <= fOldDataSize && OutOfLineOffsets(refs)) {
    // Every row lies whole in the block: the fields' checks and the out-of-line types are
    // settled once for all rows, and each row goes out as the general path sends it.
    const bool blobs = fStructure->HasBlobs();
    fScratch.resize(static_cast<size_t>(size));
    uint8_t* scratch = fScratch.data();
    const uint8_t* row = fMultiRowBuffer;
    for (Integer i = 0; i < fRowCount; ++i, row += size) {
      if (refs.empty()) {
        writer->WriteBinary(row, size);
      } else {
        std::memcpy(scratch, row, static_cast<size_t>(size));
        // Works on a copy, because the row itself still needs its references to find the values
        // sent next.
        for (Integer at : refs) std::memset(scratch + at, 0, kOutOfLineSize);
        writer->WriteBinary(scratch, size);
      }
      // Goes out after each row, not once per message, since the general reader checks it row by
      // row.
      writer->WriteBoolean(blobs);
      if (!blobs) continue;
      for (Integer at : refs) {
        Integer n;
        const uint8_t* data;
        ReadOutOfLine(row + at, n, data);
        writer->WriteInteger(n);
        if (n > 0) writer->WriteBinary(data, n);
      }
    }
    // Leaves the current row where the general loop would: one past the last.
    fRowBuffer = fMultiRowBuffer + static_cast<Int64>(fRowCount) * size;
    MarkCurrentRow();
    return;
  }
  for (Integer i = 0; i < fRowCount; ++i) {
    WriteRecord(writer);
    writer->WriteBoolean(fStructure->HasBlobs());
    if (fStructure->HasBlobs()) WriteBlobs(writer, fRowBuffer, RecordBytes());
    NextRow();
  }
}

void TPmMultiRowsBuffer::NetSave(const IPtr<IPmTCPWriter>& writer) {
  WriteHeader(writer, false);
  SaveRows(writer);
}

void TPmMultiRowsBuffer::NetSaveS(const IPtr<IPmTCPWriter>& writer) {
  WriteHeader(writer, true);
  SaveRows(writer);
}

void TPmMultiRowsBuffer::NetLoad(const IPtr<IPmTCPReader>& reader) {
  // Values in heap blocks of their own go one by one; the arena's all at once, its room
  // kept for the values coming (a new structure in the header frees the buffer's memory,
  // so the arena waits aside until then).
  if (fStructure->HasBlobs() && fHeapBlobs > 0) FreeBlobs();
  fArena.Release(true);
  TBlobArena values;
  values.Swap(fArena);
  // The block is kept as bare room for the rows coming, so a buffer loaded again and
  // again touches no fresh memory; the buffer is empty until they are read, and the room
  // goes if the header fails.
  std::unique_ptr<uint8_t, decltype(&std::free)> room(fMultiRowBuffer, &std::free);
  const Int64 roomBytes = fOldDataSize;
  fMultiRowBuffer = nullptr;
  fRowBuffer = nullptr;
  fSettledRow = nullptr;
  fOldDataSize = 0;
  fInitBytes = 0;
  fUsedRows = 0;
  // From here until the rows arrive the buffer is empty and consistent, so an exception from the
  // header leaves nothing half loaded.
  fRowCount = 0;
  ReadHeader(reader);
  fArena.Swap(values);
  Integer count = reader->ReadInteger();
  PM_ASSERT(count >= 0, kCheckStructure);
  const Integer size = fStructure->RecordSize();
  // The out-of-line fields and their checks, settled once for all rows.
  std::vector<Integer> refs;
  const bool plain = size > 0 && OutOfLineOffsets(refs);
  const bool blobs = fStructure->HasBlobs();
  // A forged count or record size must not allocate what the message does not hold: the
  // block starts with the room held or a small reserve and doubles, up to the count, as
  // the rows arrive.
  Int64 first = ReservableRows(count, size);
  // For a million rows of 1000 bytes the reserve is 1048 rows; if the kept room holds 5000, that
  // is taken instead. Neither goes above the count.
  if (size > 0) first = std::max<Int64>(first, std::min<Int64>(count, roomBytes / size));
  const Integer firstBytes = BlockSize(first);
  if (room && firstBytes > 0) {
    // Its stale bytes are overwritten row by row; a failed load zeroes what it did not read.
    fMultiRowBuffer = ResizeBlock(room.get(), firstBytes, false);
    // Given up after the resize has succeeded: when that throws, room still owns the old block and
    // frees it.
    room.release();
    fOldDataSize = firstBytes;
  } else {
    room.reset();
    ReallocRowBuffer(firstBytes, true);
  }
  fAvailableRows = static_cast<Integer>(first);
  FirstRow();
  Int64 clean = 0;  // from here on the block holds no row read whole
  {
    // The row that failed and the room after it read as empty.
    TScopeExit undo([&] {
      if (fMultiRowBuffer && clean < fOldDataSize) {
        std::memset(fMultiRowBuffer + clean, 0, static_cast<size_t>(fOldDataSize - clean));
        fInitBytes = fOldDataSize;
      }
    });
    for (Integer i = 0; i < count; ++i) {
      // Rows before this offset are complete. It moves at the start of each turn, so a failure in
      // this row's values counts the whole row as unread.
      clean = static_cast<Int64>(fRowCount) * size;
      if (fRowCount >= fAvailableRows) {
        // Every row is read whole, so the room is not zeroed ahead of it.
        Int64 rows = std::min<Int64>(count, std::max<Int64>(1, static_cast<Int64>(fAvailableRows) * 2));
        Integer bytes = BlockSize(rows);
        fMultiRowBuffer = ResizeBlock(fMultiRowBuffer, bytes, false);
        fOldDataSize = bytes;
        fAvailableRows = static_cast<Integer>(rows);
      }
      fRowBuffer = fMultiRowBuffer + clean;
      // Read whole below, or zeroed with the rest if the read fails.
      fInitBytes = std::max<Int64>(fInitBytes, clean + size);
      // Counted before it is read, because the general path needs it as a used row. After a failed
      // load the last counted row is therefore the broken one, which reads as zeros.
      ++fRowCount;
      fUsedRows = std::max<Int64>(fUsedRows, fRowCount);
      if (!plain) {
        ReadRecord(reader);
        ReadRowBlobs(reader);
        continue;
      }
      // As the general path reads a row; a failure zeroes the row below.
      reader->ReadBinary(fRowBuffer, size);
      // The sender zeroes these places too, but what arrives is not relied on: an address from the
      // wire must never be followed or freed.
      if (blobs)
        for (Integer at : refs) std::memset(fRowBuffer + at, 0, kOutOfLineSize);
      PM_ASSERT(reader->ReadBoolean() == blobs);
      if (!blobs) continue;
      for (Integer at : refs) {
        Integer n = reader->ReadInteger();
        PM_ASSERT(n >= 0 && n <= kMaxAnnouncedBytes, kCheckStructure);
        if (n == 0) continue;
        // A read that fails leaves its room in the arena until the next full free.
        void* block = fArena.Alloc(static_cast<size_t>(n));
        reader->ReadBinary(block, n);
        Store<Integer>(fRowBuffer + at, n);
        Store<void*>(fRowBuffer + at + 4, block);
      }
    }
    // All rows were read whole, so the zeroing at scope end must not run: it would wipe the last
    // one, where clean still points.
    undo.Dismiss();
  }
  PM_ASSERT(fRowCount == count);
}

// --- parameters ---

namespace {
// The cast is unchecked: the list's members are taken to be TPmParameter.
TPmParameter* ParamAt(TPmParameters* params, Integer i) { return static_cast<TPmParameter*>(params->Member(i)); }
bool IsDateType(TPmDataType t) { return t == dtDate || t == dtTime || t == dtDateTime; }
}  // namespace

// For callers that need the field: a missing name or structure fails the assertion instead of
// giving -1.
Integer RowBufferFieldIndex(const TPmCustomRowBuffer& buffer, const String& name) {
  Integer index = buffer.Structure() ? buffer.Structure()->FindField(name) : -1;
  PM_ASSERT(index >= 0, u"Field " + name + u" not found");
  return index;
}

void CFxBufferFunc::GetParam(TPmCustomRowBuffer* buffer, Integer index, TPmParameter* param) {
  PM_ASSERT(buffer != nullptr && param != nullptr);
  // The parameter's type chooses the getter, which converts or throws by the field's type: an
  // Int64 field read for an Integer parameter works as long as the value fits.
  switch (param->DataType()) {
    case dtString: param->SetAsString(buffer->GetStrData(index)); break;
    case dtInteger: param->SetAsInteger(buffer->GetIntData(index)); break;
    case dtFloat: param->SetAsFloat(buffer->GetFloatData(index)); break;
    case dtDate:
    case dtTime:
    case dtDateTime: param->SetAsDateTime(TDateTime(buffer->GetFloatData(index))); break;
    case dtVarBytes: param->SetAsBytes(buffer->GetBlobBytes(index)); break;
    case dtMemo: param->SetAsString(buffer->GetMemoData(index)); break;
    case dtInt64: param->SetAsInt64(buffer->GetInt64Data(index)); break;
    default: PM_ASSERT(false);
  }
}

void CFxBufferFunc::CreateParametersFromRowBuffer(TPmCustomRowBuffer* buffer, TPmParameters* params) {
  PM_ASSERT(buffer != nullptr && params != nullptr);
  // Earlier members go first, so the list ends up with one parameter per field, in field order.
  params->ClearMembers();
  for (Integer i = 0; i < buffer->Structure()->FieldCount(); ++i) {
    const auto& f = buffer->Structure()->Field(i);
    GetParam(buffer, i, params->NewFromDataType(f.fDataType, f.fFieldName));
  }
}

void TPmParamRowBuffer::CreateParameters(TPmParameters* params) {
  PM_ASSERT(params != nullptr);
  CFxBufferFunc::CreateParametersFromRowBuffer(this, params);
}

void TPmParamMultiRowsBuffer::CreateParameters(TPmParameters* params) {
  PM_ASSERT(params != nullptr);
  // Takes the values of the current row, not of all rows.
  CFxBufferFunc::CreateParametersFromRowBuffer(this, params);
}

// --- TPmInputRowBuffer ---

void TPmInputRowBuffer::ReallocRowBuffer(Integer newSize, bool) {
  PM_ASSERT(newSize >= 0, kCheckStructure);
  if (!fRowBuffer) fDataSize = 0;
  if (fDataSize >= newSize && fRowBuffer) return;
  Int64 size = fDataSize == 0 ? std::max<Int64>(newSize, 1024) : 2 * static_cast<Int64>(newSize);
  PM_ASSERT(size <= std::numeric_limits<Integer>::max(), kCheckStructure);
  auto* p = static_cast<uint8_t*>(std::realloc(fRowBuffer, static_cast<size_t>(size)));
  if (!p) throw std::bad_alloc();
  // The whole new tail is zeroed, so a field added later starts with an empty reference and its
  // setter has no false old value to free.
  std::memset(p + fDataSize, 0, static_cast<size_t>(size - fDataSize));
  fRowBuffer = p;
  fDataSize = static_cast<Integer>(size);
  fOldDataSize = fDataSize;
}

void TPmInputRowBuffer::Clear() {
  TPmParamRowBuffer::Clear();
  fCanModifyStructure = true;
  // The structure is open for changes within this call; the guard closes it again also when an
  // exception leaves.
  TScopeExit atEnd([&] { fCanModifyStructure = false; });
  fStructure->Clear();
}

void TPmInputRowBuffer::AssignFrom(TPmCustomRowBuffer* source) {
  PM_ASSERT(source != nullptr);
  // The record goes with the old layout; the copy allocates anew.
  FreeRowData();
  fCanModifyStructure = true;
  TScopeExit atEnd([&] { fCanModifyStructure = false; });
  TPmParamRowBuffer::AssignFrom(source);
}

void TPmInputRowBuffer::NetSave(const IPtr<IPmTCPWriter>&) { PM_ASSERT(false, u"NotSupported"); }

// Each value brings its own field. Init comes first, as it sets the size that is added to the
// record; the blob flag and the room must be right before the caller stores the value. An integer
// followed by an Int64 gives offsets 0 and 5 and a record of 14 bytes.
Integer TPmInputRowBuffer::AppendField(const String& name, TPmDataType dataType, Integer chars) {
  fCanModifyStructure = true;
  TScopeExit atEnd([&] { fCanModifyStructure = false; });
  Integer index = fStructure->FieldCount();
  PPmRowBufferField f = fStructure->AddNewField();
  f->Init(name, dataType, chars);
  fStructure->IncRecordSize(f->fBufferSize);
  if (dataType == dtVarBytes || dataType == dtMemo) fStructure->SetHasBlobs();
  ReallocRowBuffer(fStructure->RecordSize(), false);
  return index;
}

Integer TPmInputRowBuffer::NewIntDataN(const String& name, const TMaybe<Integer>& value) {
  Integer i = AppendField(name, dtInteger, -1);
  SetIntDataN(i, value);
  return i;
}

Int64 TPmInputRowBuffer::NewInt64DataN(const String& name, const TMaybe<Int64>& value) {
  Integer i = AppendField(name, dtInt64, -1);
  SetIntDataN(i, value);
  return i;
}

Integer TPmInputRowBuffer::NewStrDataN(const String& name, const TMaybe<String>& value) {
  // The field is sized for this very text: 3 characters make 6 + 4 + 1 = 11 bytes, and setting a
  // longer text later fails. Id fields have room for at least 10.
  Integer i = AppendField(name, dtString, static_cast<Integer>(value.fValue.size()));
  SetStrDataN(i, value);
  return i;
}

Integer TPmInputRowBuffer::NewGuidDataN(const String& name, const TMaybe<TGUID>& value) {
  // The GUID is stored as a string field in its packed text form.
  return NewStrDataN(name, TMaybe<String>(!value.fIsJust, ZOZGuid::Pack(value.fValue)));
}

Integer TPmInputRowBuffer::NewBoolDataN(const String& name, const TMaybe<bool>& value) {
  return NewStrDataN(name, TMaybe<String>(!value.fIsJust, value.fValue ? u"A" : u"N"));
}

Integer TPmInputRowBuffer::NewFloatDataN(const String& name, const TMaybe<double>& value, TPmDataType dataType) {
  // Dates and times are accepted under their own type, since they are stored as doubles as well.
  PM_ASSERT(IsFloatType(dataType));
  Integer i = AppendField(name, dataType, -1);
  SetFloatDataN(i, value);
  return i;
}

Integer TPmInputRowBuffer::NewBlobDataN(const String& name, const TMaybe<TBytes>& value) {
  Integer i = AppendField(name, dtVarBytes, -1);
  // The setter copies the bytes, so the passed value need not outlive the call.
  SetBlobDataN(i, TMaybe<const void*>(!value.fIsJust, value.fValue.data()), static_cast<Integer>(value.fValue.size()));
  return i;
}

Integer TPmInputRowBuffer::NewBlobDataN(const String& name, const TMaybe<TStream*>& value) {
  PM_ASSERT(value.fValue != nullptr);  // before the field is added
  Integer i = AppendField(name, dtVarBytes, -1);
  SetBlobDataN(i, value);
  return i;
}

Integer TPmInputRowBuffer::NewMemoDataN(const String& name, const TMaybe<TStream*>& value) {
  PM_ASSERT(value.fValue != nullptr);  // before the field is added
  Integer i = AppendField(name, dtMemo, -1);
  SetMemoDataN(i, value);
  return i;
}

Integer TPmInputRowBuffer::NewMemoDataN(const String& name, const TMaybe<String>& value) {
  Integer i = AppendField(name, dtMemo, -1);
  SetMemoDataN(i, value);
  return i;
}

// Adds a field with the parameter's name and returns its index. Booleans go in as text, and dates
// as their floating-point value.
Integer TPmInputRowBuffer::NewFromParam(TPmParameter* param) {
  PM_ASSERT(param != nullptr);
  const String& name = param->Name();
  switch (param->DataType()) {
    case dtString:
    case dtBoolean: return NewStrData(name, param->GetAsString());
    case dtInteger: return NewIntData(name, param->GetAsInteger());
    case dtFloat:
    case dtDate:
    case dtTime:
    case dtDateTime: return NewFloatData(name, param->GetAsFloat());
    case dtVarBytes: return NewBlobData(name, param->GetAsBytes());
    case dtMemo: return NewMemoData(name, param->GetAsString());
    case dtInt64: return static_cast<Integer>(NewInt64Data(name, param->GetAsInt64()));
    default: PM_ASSERT(false);
  }
  return -1;
}

void TPmInputRowBuffer::NewFromParams(TPmParameters* params) {
  if (!params) return;
  for (Integer i = 0; i < params->Count(); ++i) NewFromParam(ParamAt(params, i));
}

// Rebuilds the row value by value instead of copying the record as AssignFrom does: strings are
// sized for their present text, and dates arrive as plain floats. Null flags are carried over. The
// buffer is cleared before the source is read, so the two must be different objects.
void TPmInputRowBuffer::Assign(TPmInputRowBuffer* source) {
  PM_ASSERT(source != nullptr);
  Clear();
  for (Integer i = 0; i < source->fStructure->FieldCount(); ++i) {
    const auto& f = source->fStructure->Field(i);
    switch (f.fDataType) {
      case dtString: NewStrDataN(f.fFieldName, source->GetStrDataN(i)); break;
      case dtInteger: NewIntDataN(f.fFieldName, source->GetIntDataN(i)); break;
      case dtBoolean: NewBoolDataN(f.fFieldName, source->GetBoolDataN(i)); break;
      case dtFloat:
      case dtDate:
      case dtTime:
      case dtDateTime: NewFloatDataN(f.fFieldName, source->GetFloatDataN(i), dtFloat); break;
      case dtVarBytes: NewBlobDataN(f.fFieldName, source->GetBlobBytesN(i)); break;
      case dtMemo: NewMemoDataN(f.fFieldName, source->GetMemoDataN(i)); break;
      case dtInt64: NewInt64DataN(f.fFieldName, source->GetInt64DataN(i)); break;
      default: PM_ASSERT(false);
    }
  }
}

// --- TPmBatchRowsBuffer ---

TMaybe<String> TPmBatchRowsBuffer::GetStrDataN(Integer index) {
  const auto& f = fStructure->Field(index);
  if (f.fDataType != dtString) return TPmMultiRowsBuffer::GetStrDataN(index);
  Integer size;
  TMaybe<const void*> d = GetBlobDataN(index, size);
  return TMaybe<String>(!d.fIsJust, d.fValue ? Utf16Text(d.fValue, size) : String());
}

void TPmBatchRowsBuffer::PutStrData(Integer index, const char16_t* data, size_t length, bool isNull) {
  if (fStructure->Field(index).fDataType != dtString) {
    TPmMultiRowsBuffer::PutStrData(index, data, length, isNull);
    return;
  }
  // Out of line, as a memo's text is.
  PutMemoData(index, data, length, isNull);
}

void TPmBatchRowsBuffer::AssignFrom(TPmCustomRowBuffer*) { PM_ASSERT(false, u"NotSupported"); }

void TPmBatchRowsBuffer::NetSave(const IPtr<IPmTCPWriter>&) { PM_ASSERT(false, u"NotSupported"); }

void TPmBatchRowsBuffer::CreateStructure(TPmParameters* params) {
  PM_ASSERT(params != nullptr);
  // Holds one update open over all fields, so the owner is told once and the record size is worked
  // out once at the end.
  fStructure->BeginUpdate();
  fStructure->Clear();
  for (Integer i = 0; i < params->Count(); ++i) {
    TPmParameter* p = ParamAt(params, i);
    TPmDataType t = p->DataType();
    Integer chars = -1;
    // Not a limit on the text: 4 characters give a value area of 2 * 4 + 4 = 12 bytes, which is
    // the size and an 8-byte pointer of an out-of-line reference.
    if (t == dtString) chars = 4;
    if (t == dtBoolean) t = dtString, chars = 12;
    if (IsDateType(t)) t = dtFloat;
    fStructure->AddNewField()->Init(p->Name(), t, chars);
  }
  fStructure->CalculateRecordSize();
  fStructure->EndUpdate();
}

// Parameters are matched to fields by position, and name and type must agree as well. The list may
// be shorter than the structure; the remaining fields keep what the row has, zeros after NewRow.
void TPmBatchRowsBuffer::FillFromParameters(TPmParameters* params) {
  PM_ASSERT(params != nullptr && params->Count() <= fStructure->FieldCount());
  for (Integer i = 0; i < params->Count(); ++i) {
    TPmParameter* p = ParamAt(params, i);
    const auto& f = fStructure->Field(i);
    PM_ASSERT(SameText(f.fFieldName, p->Name()));
    // The same mapping as in CreateStructure: booleans as strings, dates as floats. The two must
    // be changed together or valid lists fail here.
    TPmDataType want = p->DataType() == dtBoolean ? dtString : IsDateType(p->DataType()) ? dtFloat : p->DataType();
    PM_ASSERT(f.fDataType == want);
    switch (f.fDataType) {
      case dtString: SetStrData(i, p->GetAsString()); break;
      case dtInteger: SetIntData(i, p->GetAsInteger()); break;
      case dtFloat: SetFloatData(i, p->GetAsFloat()); break;
      case dtVarBytes: {
        TBytes b = p->GetAsBytes();
        SetBlobData(i, b.data(), static_cast<Integer>(b.size()));
        break;
      }
      case dtMemo: SetMemoData(i, p->GetAsString()); break;
      case dtInt64: SetIntData(i, p->GetAsInt64()); break;
      default: PM_ASSERT(false);
    }
  }
}

void TPmBatchRowsBuffer::NewRowFromParameters(TPmParameters* params) {
  // The first list decides the structure; later lists must have the same names and types in the
  // same order.
  if (fStructure->FieldCount() == 0 && fRowCount == 0) CreateStructure(params);
  // The row is counted before it is filled, so a failure in the filling leaves it in the buffer
  // with the values set so far.
  NewRow();
  FillFromParameters(params);
}

// Finds the longest text of each string field over all rows, in bytes, so 5 characters count as
// 10. Fields of other types stay at 0. The walk moves the current row past the last.
void TPmBatchRowsBuffer::UpdateMaxStrSize() {
  for (Integer i = 0; i < fStructure->FieldCount(); ++i) fStructure->GetField(i)->MaxStrSize = 0;
  // Strings are out of line in this buffer, so without blobs there is no string field to measure.
  if (!fStructure->HasBlobs()) return;
  Each([this](TPmCustomRowBuffer*) {
    for (Integer i = 0; i < fStructure->FieldCount(); ++i) {
      PPmRowBufferField f = fStructure->GetField(i);
      if (f->fDataType != dtString) continue;
      Integer size;
      GetBlobDataN(i, size);
      f->MaxStrSize = std::max(f->MaxStrSize, size);
    }
  });
}
