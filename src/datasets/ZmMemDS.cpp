/*
 * Keeps a table in memory behind the TDataSet interface. Rows live in FRecords as TMemoryRecord
 * objects, and FRecordPos is the cursor into that list, -1 before the first row. Opening lays out
 * the fields as slots of a presence byte and a value; GetRecord copies a row into a record buffer
 * and posting copies the buffer back into a row. A buffer also carries calculated fields, a
 * bookmark and pointers to blob arrays. Sorting reorders FRecords, so a row is identified by its
 * ID and not by its position. The layout must stand before rows or buffers are allocated.
 */
#include "datasets/ZmMemDS.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/uPmDialogService.h"
#include "controls/uPmWaitWin.h"
#include "datasets/uDatasetUtilities.h"
#include "runtime/iZOZStrings.h"
#include "runtime/iZOZSystem.h"
#include "sys/data/DBConsts.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Dialogs.h"

using namespace DBConsts;

const Char* const rsMemDSRecordSizeOverflow =
    u"Byla překročena velikost paměti pro řádek datasetu (max. možná velikost %0:d, aktuální velikost %1:d).";
const Char* const rsMemDSFieldNotSortable = u"Field '%s' is not sortable due to its FieldKind and DataType";
const Char* const rsMemDSUnsupportedField = u"Pole '%s' je typu, který paměťový dataset nepodporuje.";
const Char* const rsMemDSLoadCaption = u"Nahrávám";
const Char* const rsMemDSLoadText = u"Nahrávají se data";
const Char* const rsMemDSLoadedRows = u"Nahráno %d záznamů";
const Char* const rsMemDSConfirmCaption = u"Potvrzení";
const Char* const rsMemDSLoadTakesLong = u"Nahrávání probíhá déle než %d vteřin, chcete pokračovat?";
const Char* const rsMemDSLoadInterrupted = u"Z důvodu přerušení nebude zobrazený obsah úplný";

namespace {
// Doubles as the start value of FLastID. IDs are handed out by incrementing first, so after
// ClearRecords the first row gets -2147483647 and no row starts out with the marker itself.
constexpr Integer kNoID = INT32_MIN;
// The wait window's text and the question about a long load are looked at once per this many rows,
// which keeps both out of the cost of a single row.
constexpr Integer kLoadStep = 500;
constexpr Cardinal kLoadQuestionAfterMs = 10000;

// Blobs are supported but take no slot in the row bytes; they live in FBlobs of the row and in
// arrays owned by each record buffer.
bool IsStoredType(TFieldType type) { return ZmIsSupportedType(type) && !IsBlobType(type); }

// Gives the bytes of a value without its presence byte. For Size 10 a string takes 11 bytes, a
// wide string 22 and ftVarBytes 12. The result is 64-bit so that a huge Size cannot wrap before
// PrepareFieldDefs compares the sum with the limit.
Int64 SlotLen(TFieldType type, Int64 size) {
  if (!ZmIsSupportedType(type)) return 0;
  if (IsBlobType(type)) return 4;
  switch (type) {
    case ftString:
    case ftFixedChar: return size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean: return 2;
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc: return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint: return 8;
    case ftBCD: return 34;
    case ftVarBytes: return size + 2;
    case ftWideString: return (size + 1) * 2;
    case ftADT: return 0;
    case ftVariant: return static_cast<Int64>(sizeof(Variant));
    case ftGuid: return 39;
    default: return size;
  }
}

// Variant slots follow a presence byte, so they are not aligned: a value is worked on in
// aligned storage and its bytes moved back, never copied as bytes between two owners.
struct TAlignedVariant {
  alignas(Variant) Byte Bytes[sizeof(Variant)];
  // Takes over the bit pattern without a reference of its own. The struct has no destructor that
  // would release the value, so the slot stays the owner until StoreTo puts changed bytes back.
  explicit TAlignedVariant(const Byte* slot) { std::memcpy(Bytes, slot, sizeof(Variant)); }
  Variant& Value() { return *reinterpret_cast<Variant*>(Bytes); }
  void StoreTo(Byte* slot) const { std::memcpy(slot, Bytes, sizeof(Variant)); }
};

Variant ReadSlotVariant(const Byte* slot) {
  TAlignedVariant v(slot);
  // The return copies the Variant properly, so the caller owns its result and the slot keeps its
  // own value.
  return v.Value();
}

void WriteSlotVariant(Byte* slot, const Variant& value) {
  TAlignedVariant v(slot);
  // A real assignment, which first releases what the slot held. The slot must therefore hold a
  // valid Variant or zeros beforehand; arbitrary bytes here would be released as if they were a
  // value.
  v.Value() = value;
  v.StoreTo(slot);
}

void ClearSlotVariant(Byte* slot) {
  TAlignedVariant v(slot);
  v.Value().Clear();
  v.StoreTo(slot);
  // The zeros leave the slot in the same state as a freshly allocated one, so clearing it again or
  // assigning to it later works on an empty value.
  std::memset(slot, 0, sizeof(Variant));
}

template <class T>
T ReadAs(const void* p) {
  // Slots follow one another without padding, so a value can start at an odd address; copying the
  // bytes out avoids a misaligned read.
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

template <class T>
Integer Cmp(T a, T b) {
  // Needs nothing but the less-than operator. When neither value is less, the result is 0, which
  // is also what a NaN gives against any number.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// What the data code asks the user goes through the installed dialog service when there is one.
Integer AskUser(const String& caption, const String& text, ZOZMessageBox::TMsgDlgType type,
                ZOZMessageBox::TMsgDlgButtons buttons, Integer defaultButton) {
  // The service is asked for on each call, so one installed later takes effect at once; without
  // one the plain message box is shown.
  if (TPmDialogService* service = GetDialogService())
    return service->ShowMessageBox(caption, text, type, buttons, defaultButton, 0, nullptr, false, 0);
  return ZOZMessageBox::Show(caption, text, type, buttons, defaultButton, 0, false, nullptr);
}

// A text key's text; values that have none never match.
bool KeyText(const Variant& key, String& text) {
  try {
    text = key.AsString();
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool FieldMatches(TField* field, const Variant& key, TLocateOptions options) {
  // A null or empty key looks for a null field, whatever the field's type; the options play no
  // part in that case.
  if (key.IsNull() || key.IsEmpty()) return field->IsNull();
  switch (field->DataType()) {
    case ftString: {
      String text;
      return KeyText(key, text) && LocateTextMatches(field->AsString(), text, options);
    }
    case ftWideString: {
      String text;
      if (!KeyText(key, text)) return false;
      String value = field->AsString();
      // For a partial key the field's text is cut to the key's length and then compared as a
      // whole: key "Nov" against "Novak" compares "Nov" with "Nov".
      if (options & loPartialKey) value = value.substr(0, text.size());
      return ((options & loCaseInsensitive) ? ZOZString::CompareTextWithStringSort(value, text, true)
                                            : ZOZString::CompareStrWithStringSort(value, text, true)) == 0;
    }
    default: {
      Variant value = field->Value();
      if (value.IsNull()) return false;
      // Comparing values of unlike kinds may raise, for instance a text that is no number against
      // a numeric field. Such a pair counts as no match so that a search goes on to the next row.
      try {
        return VarSameValue(value, key);
      } catch (const Exception&) {
        return false;
      }
    }
  }
}

bool RecordMatches(const std::vector<TField*>& fields, const Variant& keyValues, TLocateOptions options) {
  // One field takes the key value as it is, while several fields need an array with one element
  // per field, in the order of the fields. Too short an array or a plain value gives no match
  // instead of an error.
  if (fields.size() == 1) return FieldMatches(fields[0], keyValues, options);
  if (fields.empty()) return true;
  if (!keyValues.IsArray()) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    Variant key;
    try {
      key = keyValues.GetElement({static_cast<Integer>(i)});
    } catch (const Exception&) {
      return false;
    }
    if (!FieldMatches(fields[i], key, options)) return false;
  }
  return true;
}
}  // namespace

bool ZmIsSupportedType(TFieldType type) {
  switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftBytes:
    case ftVarBytes:
    case ftAutoInc:
    case ftFixedChar:
    case ftWideString:
    case ftLargeint:
    case ftADT:
    case ftVariant:
    case ftGuid:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo: return true;
    default: return false;
  }
}

// Leaves out the presence byte, so a slot's full length is this result plus one. The cast assumes
// sizes that have passed the check in PrepareFieldDefs.
Integer CalcFieldLen(TFieldType type, Integer size) { return static_cast<Integer>(SlotLen(type, size)); }

// ---------------------------------------------------------------- TMemoryRecord

PM_CLASS_IMPL(EZmMemDS)
PM_CLASS_IMPL(EZmMemDSRecordSizeOverflow)
PM_CLASS_IMPL(TMemoryRecord)

TMemoryRecord::TMemoryRecord(TZmMemoryData* MemoryData, bool UpdateParent) { SetMemoryData(MemoryData, UpdateParent, -1); }

// Takes the row out of its table before the object goes, so FRecords keeps no dangling pointer. A
// row already detached has a null FMemoryData, and the call then returns at once.
void TMemoryRecord::BeforeDestruction() {
  SetMemoryData(nullptr, true, -1);
  inherited::BeforeDestruction();
}

// Searches the list from the start, so the cost grows with the table; code that already knows the
// position passes it along instead. The result is -1 for a row without a table.
Integer TMemoryRecord::Index() const {
  if (!FMemoryData) return -1;
  const auto& rows = FMemoryData->FRecords;
  auto it = std::find(rows.begin(), rows.end(), this);
  return it == rows.end() ? -1 : static_cast<Integer>(it - rows.begin());
}

void TMemoryRecord::SetIndex(Integer Value) {
  Integer current = Index();
  if (current < 0 || current == Value) return;
  auto& rows = FMemoryData->FRecords;
  if (Value < 0 || Value >= static_cast<Integer>(rows.size())) throw EListError(u"List index out of bounds");
  // Value is the place in the finished list. Moving row 0 of A B C D to 2 first leaves B C D and
  // then gives B C A D. The row keeps its ID, so bookmarks to it stay good.
  rows.erase(rows.begin() + current);
  rows.insert(rows.begin() + Value, this);
}

// The single place where a row joins or leaves a table. AIndex spares the search when the caller
// knows the row's position; it must be exact, since that entry is erased unchecked. With
// UpdateParent false the row gets its memory but no place in FRecords and no new ID.
void TMemoryRecord::SetMemoryData(TZmMemoryData* Value, bool UpdateParent, Integer AIndex) {
  if (Value == FMemoryData) return;
  if (FMemoryData) {
    auto& rows = FMemoryData->FRecords;
    if (AIndex == -1) {
      auto it = std::find(rows.begin(), rows.end(), this);
      if (it != rows.end()) rows.erase(it);
    } else {
      rows.erase(rows.begin() + AIndex);
    }
    FBlobs.clear();
    // The old table knows where the Variants lie in these bytes, so the data is freed while
    // FMemoryData still points to it.
    FMemoryData->FreeRowData(FData);
    FMemoryData = nullptr;
  }
  if (Value) {
    if (UpdateParent) {
      Value->FRecords.push_back(this);
      FID = ++Value->FLastID;
    }
    FMemoryData = Value;
    FBlobs.assign(static_cast<size_t>(Value->BlobFieldCount()), TBytes());
    // The size comes from the table's present layout, which is why rows are made after the table
    // has been opened.
    FData = Value->AllocRowData();
  }
}

// ---------------------------------------------------------------- TZmMemoryData

PM_CLASS_IMPL(TZmMemoryData)

TZmMemoryData::TZmMemoryData(TComponent* AOwner) : TDataSet(AOwner) {}

// Closing is left to the inherited part. Rows that remain afterwards are freed here, while the
// slot list needed to release their Variants still exists.
void TZmMemoryData::BeforeDestruction() {
  inherited::BeforeDestruction();
  FIndexList.clear();
  ClearRecords();
}

// Reserves space in the row list alone; no rows are made and the count stays as it is. Zero and
// negative values are ignored.
void TZmMemoryData::SetCapacity(Integer Value) {
  if (Value > 0) FRecords.reserve(static_cast<size_t>(Value));
}

// The bytes are zeroed, which makes each field null through its presence byte and each Variant
// slot empty. A layout without slots still gets one byte, so the pointer is not null.
Byte* TZmMemoryData::AllocRowData() { return new Byte[static_cast<size_t>(std::max(FRecordSize, 1))](); }

void TZmMemoryData::FreeRowData(Byte*& Data) {
  if (!Data) return;
  // The Variants may own strings or arrays that a plain delete of the bytes would not release.
  ClearRowVariants(Data);
  delete[] Data;
  Data = nullptr;
}

void TZmMemoryData::ClearRowVariants(Byte* Data) const {
  // FVariantSlots holds the position of the presence byte; the value begins one byte later.
  for (Integer slot : FVariantSlots) ClearSlotVariant(Data + slot + 1);
}

// Rows hold no calculated fields, so this applies to record buffers alone. Passing a row's data
// would write beyond its end.
void TZmMemoryData::ClearCalcVariants(TRecBuf Buffer) const {
  for (Integer slot : FCalcVariantSlots) ClearSlotVariant(Buffer + slot + 1);
}

// Copies plain stretches as bytes and each Variant by assignment, so source and target never own
// the same content. With one Variant slot at 5, bytes 0 to 5 go first including the presence byte,
// then the value, then the rest. The target must already hold valid or zeroed Variants.
void TZmMemoryData::CopyRowData(Byte* Dest, const Byte* Source) const {
  if (Dest == Source) return;
  Integer pos = 0;
  for (Integer slot : FVariantSlots) {
    std::memcpy(Dest + pos, Source + pos, static_cast<size_t>(slot + 1 - pos));
    TAlignedVariant from(Source + slot + 1);
    WriteSlotVariant(Dest + slot + 1, from.Value());
    pos = slot + 1 + static_cast<Integer>(sizeof(Variant));
  }
  std::memcpy(Dest + pos, Source + pos, static_cast<size_t>(FRecordSize - pos));
}

TMemoryRecord* TZmMemoryData::AddRecord() { return New<TMemoryRecord>(this); }

TMemoryRecord* TZmMemoryData::InsertRecord(Integer Index) {
  // Index may equal the row count, which appends. The test comes before the row is made, so a
  // refused call leaves nothing to undo.
  if (Index < 0 || Index > RecordCount()) throw EListError(u"List index out of bounds");
  TMemoryRecord* row = AddRecord();
  // The new row is the last one: it moves without a search.
  FRecords.pop_back();
  FRecords.insert(FRecords.begin() + Index, row);
  return row;
}

// Looks at the cursor's row and its two neighbours before searching the whole list. Position is
// written only on success, so a caller may keep its old value when the result is false.
bool TZmMemoryData::FindRowByID(Integer ID, Integer& Position) const {
  // The row asked for is mostly the current one or beside it.
  for (Integer i = FRecordPos - 1; i <= FRecordPos + 1; ++i)
    if (i >= 0 && i < static_cast<Integer>(FRecords.size()) && FRecords[static_cast<size_t>(i)]->FID == ID) {
      Position = i;
      return true;
    }
  for (size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i]->FID == ID) {
      Position = static_cast<Integer>(i);
      return true;
    }
  return false;
}

TMemoryRecord* TZmMemoryData::FindRecordID(Integer ID) const {
  Integer pos;
  return FindRowByID(ID, pos) ? FRecords[static_cast<size_t>(pos)] : nullptr;
}

// Frees from the back, so taking a row out of the list moves no others, and the index passed along
// saves the search. The reset of FLastID means that IDs are used again afterwards; bookmarks taken
// before must not be kept.
void TZmMemoryData::ClearRecords() {
  while (!FRecords.empty()) {
    const Integer last = static_cast<Integer>(FRecords.size()) - 1;
    TMemoryRecord* row = FRecords.back();
    row->DropMemoryData(last);
    FreeObj(row);
  }
  FLastID = kNoID;
  FRecordPos = -1;
}

Integer TZmMemoryData::RecNo() {
  CheckActive();
  UpdateCursorPos();
  // A cursor before the first row of a table that has rows is reported as record 1; an empty table
  // gives 0.
  if (FRecordPos == -1 && RecordCount() > 0) return 1;
  return FRecordPos + 1;
}

// Counts from 1 over the stored rows, and values outside the range are ignored without an error.
// Record 3 means FRecordPos 2.
void TZmMemoryData::SetRecNo(Integer Value) {
  if (Value < 1 || Value > RecordCount()) return;
  DoBeforeScroll();
  FRecordPos = Value - 1;
  // Set up before Resync so that the scroll event follows the refreshed buffers, and is also
  // raised when Resync fails.
  TScopeExit afterScroll([this] { DoAfterScroll(); });
  Resync(0);
}

// --- Opening and closing ---

void TZmMemoryData::OpenCursor(bool InfoQuery) {
  if (!InfoQuery) {
    // Existing fields are the authority: the definitions are thrown away here and built again from
    // them in PrepareFieldDefs. Without fields the definitions stay and describe the table.
    if (FieldCount() > 0) FieldDefs()->Clear();
    PrepareFieldDefs();
    FActive = true;
  }
  inherited::OpenCursor(InfoQuery);
}

// Computes the row layout in two passes: the first adds up the size and refuses what is too large,
// the second hands out the positions. An integer and a string of 10 take 5 and 12 bytes, so their
// slots start at 0 and 5 and the row has 17 bytes.
void TZmMemoryData::PrepareFieldDefs() {
  if (FieldDefs()->Count() == 0) {
    for (TField* field : Fields()->List())
      if (field->FieldKind() == fkData && !ZmIsSupportedType(field->DataType()))
        DatabaseErrorFmt(SUnknownFieldType, {field->DisplayName()}, this);
    InitFieldDefsFromFields();
  }
  TFieldDefList* list = FieldDefList();
  list->Build(FieldDefs());
  Int64 size = 0;
  for (Integer i = 0; i < list->Count(); ++i) {
    TFieldDef* def = list->FieldDefs(i);
    // Blobs add nothing to the row size, yet they keep their place in the definition list, because
    // the field numbers count through that list.
    if (!IsStoredType(def->DataType())) continue;
    const Int64 len = SlotLen(def->DataType(), def->Size());
    if (len < 0) DatabaseError(SRecordTooLarge, this);
    size += len + 1;
  }
  // Checked on the 64-bit sum before the second pass, which keeps its positions in a Word.
  if (size > ZmMaxRecordSize) throw EZmMemDSRecordSizeOverflow(Format(rsMemDSRecordSizeOverflow, {ZmMaxRecordSize, size}));
  FOffsets.assign(static_cast<size_t>(list->Count()), 0);
  // Indexed by field number minus one. The value -1 marks a definition without a slot, and
  // FindFieldData turns it into a null pointer.
  FSlotOfFieldNo.assign(static_cast<size_t>(list->Count()), -1);
  FVariantSlots.clear();
  Word pos = 0;
  for (Integer i = 0; i < list->Count(); ++i) {
    TFieldDef* def = list->FieldDefs(i);
    FOffsets[static_cast<size_t>(i)] = pos;
    if (!IsStoredType(def->DataType())) continue;
    FSlotOfFieldNo[static_cast<size_t>(i)] = pos;
    if (def->DataType() == ftVariant) FVariantSlots.push_back(pos);
    pos = static_cast<Word>(pos + SlotLen(def->DataType(), def->Size()) + 1);
  }
  FRecordSize = static_cast<Integer>(size);
}

// Fixes the order of a record buffer: row data, calculated fields, bookmark ID and flag, then one
// pointer per blob field. With GetProps false the row size is kept, as the re-sort needs, since
// the existing rows were allocated with it.
void TZmMemoryData::InitBufferPointers(bool GetProps) {
  if (GetProps) {
    Int64 size = 0;
    TFieldDefList* list = FieldDefList();
    for (Integer i = 0; i < list->Count(); ++i) {
      TFieldDef* def = list->FieldDefs(i);
      if (IsStoredType(def->DataType())) size += SlotLen(def->DataType(), def->Size()) + 1;
    }
    FRecordSize = static_cast<Integer>(size);
  }
  const Int64 bookmarkOfs = static_cast<Int64>(FRecordSize) + CalcFieldsSize();
  // Five bytes are the row ID and the flag, and each blob takes a pointer of 8. For 17 row bytes,
  // no calculated fields and two blobs the test sees 17 + 5 + 16 = 38.
  if (bookmarkOfs + 5 + 8 * static_cast<Int64>(BlobFieldCount()) > INT32_MAX) DatabaseError(SRecordTooLarge, this);
  FBookmarkOfs = static_cast<Integer>(bookmarkOfs);
  SetBlobOffset();
  FRecBufSize = FBlobOfs + 8 * BlobFieldCount();
  FCalcVariantSlots.clear();
  for (TField* field : Fields()->List())
    if ((field->FieldKind() == fkCalculated || field->FieldKind() == fkLookup) && field->DataType() == ftVariant)
      FCalcVariantSlots.push_back(FRecordSize + field->Offset());
}

void TZmMemoryData::InternalOpen() {
  InitBookmarkSize();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // Needs the bound fields, because the sizes of the calculated part and the number of blobs go
  // into the offsets. The filter buffer below is in turn allocated with the size set here.
  InitBufferPointers(true);
  // Browse reads go straight to the slots (presence byte, then the value).
  for (TField* field : Fields()->List()) {
    // These two kinds have no plain bytes behind a presence byte that could be read directly;
    // GetFieldDataInPlace declines them as well.
    if (field->IsBlob() || field->DataType() == ftVariant) continue;
    const Integer no = field->FieldNo();
    // A field number of zero or less marks a field that is not part of the row data; its slot lies
    // in the calculated part of the buffer.
    if (no <= 0) field->SetInPlaceOffset(FRecordSize + field->Offset());
    else if (no <= static_cast<Integer>(FSlotOfFieldNo.size()) && FSlotOfFieldNo[static_cast<size_t>(no - 1)] >= 0)
      field->SetInPlaceOffset(FSlotOfFieldNo[static_cast<size_t>(no - 1)]);
  }
  FFilterBuffer = AllocRecordBuffer();
  // The class is whole by now: when it keeps the layer's GetCalcFields, a row without
  // calculated fields needs no call. GCC tells which function a virtual call reaches.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using TAnyFn = void (*)();
  FKeepsBaseCalcFields =
      (TAnyFn)(this->*(&TZmMemoryData::GetCalcFields)) == (TAnyFn)(&TZmMemoryData::GetCalcFields);
#pragma GCC diagnostic pop
#else
  // Without the address comparison the safe assumption is that GetCalcFields was overridden, so
  // GetRecord calls it for each row.
  FKeepsBaseCalcFields = false;
#endif
  InternalFirst();
}

// Drops the rows together with the layout's users. The automatic number starts at 1 again with the
// next opening, so it does not continue over a close.
void TZmMemoryData::InternalClose() {
  ClearRecords();
  FAutoInc = 1;
  if (FFilterBuffer) FreeRecordBuffer(FFilterBuffer);
  BindFields(false);
  FIndexList.clear();
  FActive = false;
}

// Builds a numeric mask with thousands separators. Width 6 with two decimals, both mandatory,
// gives three optional places and so "###0,.00#########"; with zero decimals the mask ends after
// "0,".
String TZmMemoryData::FormatForDecimals(TField* Field, Byte Decimals, Byte Mandatory) const {
  PM_ASSERT(Decimals >= Mandatory);
  String format(static_cast<size_t>(std::max(0, Field->DisplayWidth() - Decimals - 1)), u'#');
  format += u"0,";
  if (Decimals > 0) {
    format += u'.';
    format.append(Mandatory, u'0');
    // Never fewer than nine optional places: the format users know from the field masks.
    format.append(static_cast<size_t>(std::max(Decimals - Mandatory, 9)), u'#');
  }
  return format;
}

void TZmMemoryData::InternalInitFieldDefs() {
  if (!OnGetFieldFormatDecimalPlaces) return;
  for (TField* field : Fields()->List()) {
    auto* floatField = dynamic_cast<TFloatField*>(field);
    // A format that a field already has wins, so the event is asked about float fields with an
    // empty format and nothing else.
    if (!floatField || !floatField->DisplayFormat().empty()) continue;
    Byte decimals = 0, mandatory = 0;
    if (OnGetFieldFormatDecimalPlaces(this, field, decimals, mandatory))
      floatField->SetDisplayFormat(FormatForDecimals(field, decimals, mandatory));
  }
}

// --- Buffers ---

TRecBuf TZmMemoryData::AllocRecordBuffer() {
  // The zeros matter beyond null fields: the blob pointers start as null, which BlobSlot takes as
  // not yet made, and the Variant slots start out empty.
  return new Byte[static_cast<size_t>(std::max(FRecBufSize, 1))]();
}

// Releases everything the buffer owns: blob arrays, Variants in the row part and in the calculated
// part, then the bytes. It relies on the present offsets and blob count, so buffers must go before
// the layout is changed.
void TZmMemoryData::FreeRecordBuffer(TRecBuf& Buffer) {
  if (!Buffer) return;
  for (Integer i = 0; i < BlobFieldCount(); ++i) {
    TBytes* blob;
    std::memcpy(&blob, Buffer + FBlobOfs + 8 * i, sizeof blob);
    delete blob;
  }
  ClearRowVariants(Buffer);
  ClearCalcVariants(Buffer);
  delete[] Buffer;
  Buffer = nullptr;
}

// Gives the array of one blob field in this buffer and makes it when the pointer is still null.
// The buffer owns the array until FreeRecordBuffer deletes it.
TBytes* TZmMemoryData::BlobSlot(TRecBuf Buffer, Integer BlobIndex) const {
  // Each slot holds the buffer's own array, made on first use; the slots are not aligned.
  static_assert(sizeof(TBytes*) == 8);
  Byte* at = Buffer + FBlobOfs + 8 * BlobIndex;
  TBytes* blob;
  std::memcpy(&blob, at, sizeof blob);
  if (!blob) {
    blob = new TBytes();
    std::memcpy(at, &blob, sizeof blob);
  }
  return blob;
}

// For a blob field Offset is its number among the blob fields, not a byte position. The same
// number selects the entry in a row's FBlobs.
TBytes& TZmMemoryData::GetBlobData(TField* Field, TRecBuf Buffer) const { return *BlobSlot(Buffer, Field->Offset()); }

void TZmMemoryData::SetBlobData(TField* Field, TRecBuf Buffer, const TBytes& Value) {
  // Writes to any other buffer are ignored without an error; only the active record can take a new
  // blob.
  if (Buffer != ActiveBuffer()) return;
  if (State() == dsFilter) DatabaseError(SNotEditing, this);
  GetBlobData(Field, Buffer) = Value;
}

void TZmMemoryData::InternalInitRecord(TRecBuf Buffer) {
  // The Variants are released before the memset, which would otherwise overwrite the last
  // reference to their contents.
  ClearRowVariants(Buffer);
  ClearCalcVariants(Buffer);
  // Stops short of the blob pointers. The arrays are kept and just emptied, because zeroing their
  // pointers would lose them.
  std::memset(Buffer, 0, static_cast<size_t>(FBlobOfs));
  for (Integer i = 0; i < BlobFieldCount(); ++i) BlobSlot(Buffer, i)->clear();
}

void TZmMemoryData::InitRecord(TRecBuf Buffer) {
  inherited::InitRecord(Buffer);
  ClearBookmarkInfo(Buffer);
}

void TZmMemoryData::ClearCalcFields(TRecBuf Buffer) {
  // Has to come before the zeroing for the same reason as in InternalInitRecord: the bytes may be
  // the only owner of a string or array.
  ClearCalcVariants(Buffer);
  std::memset(Buffer + FRecordSize, 0, static_cast<size_t>(CalcFieldsSize()));
}

// Marks the buffer as belonging to no stored row. InternalPost looks up the ID of such a buffer,
// finds nothing for this one and keeps the cursor's position.
void TZmMemoryData::ClearBookmarkInfo(TRecBuf Buffer) {
  Integer id = kNoID;
  std::memcpy(Buffer + FBookmarkOfs, &id, 4);
  Buffer[FBookmarkOfs + 4] = static_cast<Byte>(bfInserted);
}

// The bookmark is the row's ID, so it still leads to the same row after sorting or inserting has
// changed its position.
void TZmMemoryData::SetRecordBookmark(TMemoryRecord* Row, TRecBuf Buffer) {
  std::memcpy(Buffer + FBookmarkOfs, &Row->FID, 4);
  Buffer[FBookmarkOfs + 4] = static_cast<Byte>(bfCurrent);
}

void TZmMemoryData::GetBookmarkData(TRecBuf Buffer, void* Data) { std::memcpy(Data, Buffer + FBookmarkOfs, 4); }

void TZmMemoryData::SetBookmarkData(TRecBuf Buffer, void* Data) { std::memcpy(Buffer + FBookmarkOfs, Data, 4); }

TBookmarkFlag TZmMemoryData::GetBookmarkFlag(TRecBuf Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FBookmarkOfs + 4]);
}

void TZmMemoryData::SetBookmarkFlag(TRecBuf Buffer, TBookmarkFlag Value) {
  Buffer[FBookmarkOfs + 4] = static_cast<Byte>(Value);
}

// Decides by state which buffer the fields read and write. An empty table in browse state and the
// states without a case give false with a null buffer, which the readers treat as a null field and
// SetFieldData as an error.
bool TZmMemoryData::GetActiveRecordBuffer(TRecBuf& Buffer) {
  switch (State()) {
    case dsBrowse: Buffer = IsEmpty() ? nullptr : ActiveBuffer(); break;
    case dsEdit:
    case dsInsert: Buffer = ActiveBuffer(); break;
    case dsCalcFields: Buffer = CalcBuffer(); break;
    case dsFilter: Buffer = FFilterBuffer; break;
    default: Buffer = nullptr;
  }
  return Buffer != nullptr;
}

namespace {
// A row's bytes without a call: rows are small, so two overlapping block moves cover most.
inline void ZmCopyRowBytes(Byte* Dest, const Byte* Source, size_t Size) {
  // Both parts are read before either is written. For 20 bytes the blocks cover 0 to 15 and 4 to
  // 19; the twelve bytes in common are written twice with the same values, so no loop over a
  // remainder is needed.
  if (Size >= 16 && Size <= 32) {
    Byte a[16], b[16];
    std::memcpy(a, Source, 16);
    std::memcpy(b, Source + Size - 16, 16);
    std::memcpy(Dest, a, 16);
    std::memcpy(Dest + Size - 16, b, 16);
  } else if (Size > 32 && Size <= 64) {
    Byte a[32], b[32];
    std::memcpy(a, Source, 32);
    std::memcpy(b, Source + Size - 32, 32);
    std::memcpy(Dest, a, 32);
    std::memcpy(Dest + Size - 32, b, 32);
  } else {
    std::memcpy(Dest, Source, Size);
  }
}
}  // namespace

// Fills row data, bookmark and blobs, but not the calculated fields, which the caller has to
// compute afterwards. Variants rule out the plain byte copy, since two owners of the same content
// would both release it.
void TZmMemoryData::RowToBuffer(TMemoryRecord* Row, TRecBuf Buffer) {
  if (FVariantSlots.empty() && Buffer != Row->FData) ZmCopyRowBytes(Buffer, Row->FData, static_cast<size_t>(FRecordSize));
  else CopyRowData(Buffer, Row->FData);
  SetRecordBookmark(Row, Buffer);
  // Assigns the contents, so an edit of the buffer's blob leaves the row as it was until the
  // record is posted.
  for (Integer i = 0; i < BlobFieldCount(); ++i) *BlobSlot(Buffer, i) = Row->FBlobs[static_cast<size_t>(i)];
}

// The reverse of RowToBuffer, without bookmark and calculated fields: the row keeps its ID, and
// calculated values are made anew on each read.
void TZmMemoryData::StoreBufferInRecord(TRecBuf Buffer, TMemoryRecord* Row) {
  if (State() == dsFilter) DatabaseError(SNotEditing, this);
  CopyRowData(Row->FData, Buffer);
  for (Integer i = 0; i < BlobFieldCount(); ++i) Row->FBlobs[static_cast<size_t>(i)] = *BlobSlot(Buffer, i);
}

// When a record has several such fields they all get the same number, and the counter moves on
// once per record. Without such a field it stays where it is.
void TZmMemoryData::FillAutoIncFields(TRecBuf Buffer) {
  bool filled = false;
  for (TField* field : Fields()->List()) {
    if (field->FieldKind() != fkData || field->DataType() != ftAutoInc) continue;
    if (Byte* slot = FindFieldData(Buffer, field)) {
      slot[0] = 1;
      std::memcpy(slot + 1, &FAutoInc, 4);
      filled = true;
    }
  }
  if (filled) ++FAutoInc;
}

// Works on a record buffer and on a row's own data alike, as both begin with the same slots. The
// result points to the presence byte, the value follows it; calculated fields and blobs give null.
Byte* TZmMemoryData::FindFieldData(TRecBuf Buffer, TField* Field) const {
  if (!Buffer) return nullptr;
  const Integer no = Field->FieldNo();
  if (no <= 0 || no > static_cast<Integer>(FSlotOfFieldNo.size())) return nullptr;
  const Integer slot = FSlotOfFieldNo[static_cast<size_t>(no - 1)];
  return slot < 0 ? nullptr : Buffer + slot;
}

// --- Reading rows ---

bool TZmMemoryData::RecordFilter() {
  // Without a handler a filtered table shows all its rows, so acceptance is the starting answer.
  bool accept = true;
  if (!OnFilterRecord) return accept;
  if (FRecordPos < 0 || FRecordPos >= RecordCount()) return false;
  // In this state GetActiveRecordBuffer returns FFilterBuffer, so the handler's field reads see
  // the row under test and not the active record. The old state comes back on each way out.
  TDataSetState saved = SetTempState(dsFilter);
  TScopeExit restore([&] { RestoreState(saved); });
  try {
    RowToBuffer(FRecords[static_cast<size_t>(FRecordPos)], FFilterBuffer);
    GetCalcFields(FFilterBuffer);
    OnFilterRecord(this, accept);
  } catch (...) {
    // The error is passed to the exception handling and the scan can go on; the row's answer is
    // then whatever accept held when the handler failed, true if it had not been changed.
    InternalHandleException();
  }
  return accept;
}

TGetResult TZmMemoryData::GetRecord(TRecBuf Buffer, TGetMode GetMode, bool DoCheck) {
  // A forward walk over unfiltered rows, the step of every scan: the next rows' data is
  // fetched ahead while this one is copied.
  if (GetMode == gmNext && !Filtered()) {
    const Integer last = static_cast<Integer>(FRecords.size()) - 1;
    // With an empty table last is -1 and equals the cursor before the first row, so this test also
    // covers a table without rows.
    if (FRecordPos >= last) return grEOF;
    TMemoryRecord* const* rows = FRecords.data() + ++FRecordPos;
    // The row object must be in the cache before its FData pointer can be read cheaply, hence two
    // distances. At position 10 row object 14 is fetched, and the data of row 12, whose object was
    // requested at position 8.
    if (FRecordPos + 4 <= last) __builtin_prefetch(rows[4]);
    if (FRecordPos + 2 <= last) __builtin_prefetch(rows[2]->FData);
    TMemoryRecord* row = rows[0];
    // The common case in one step, with the bookmark written in place. Variants need assignment
    // and blobs need their arrays, so rows with either take RowToBuffer.
    if (FVariantSlots.empty() && BlobFieldCount() == 0) {
      ZmCopyRowBytes(Buffer, row->FData, static_cast<size_t>(FRecordSize));
      std::memcpy(Buffer + FBookmarkOfs, &row->FID, 4);
      Buffer[FBookmarkOfs + 4] = static_cast<Byte>(bfCurrent);
    } else {
      RowToBuffer(row, Buffer);
    }
    // Skipped only when the class keeps the base version and has no calculated fields. An override
    // may do other work and is called in any case.
    if (!FKeepsBaseCalcFields || CalcFieldsSize() > 0) GetCalcFields(Buffer);
    return grOK;
  }
  const Integer count = RecordCount();
  TGetResult result = grOK;
  if (count < 1) {
    result = grEOF;
  } else {
    switch (GetMode) {
      case gmCurrent:
        // The filter is asked last, because RecordFilter reads the row at FRecordPos. A current
        // row that the filter hides counts as an error, not as the end of the table.
        if (FRecordPos < 0 || FRecordPos >= count || (Filtered() && !RecordFilter())) result = grError;
        break;
      case gmNext: {
        if (FRecordPos < count - 1) {
          bool accept = true;
          // Moves first and tests afterwards, so the row the cursor stood on is not returned
          // again. The loop ends at an accepted row or at the last one.
          do {
            ++FRecordPos;
            if (Filtered()) accept = RecordFilter();
          } while (!accept && FRecordPos < count - 1);
          if (!accept) {
            result = grEOF;
            // The rest of the table was refused. The cursor rests on the last row, so another step
            // forward reports the end again without testing rows.
            FRecordPos = count - 1;
          }
        } else {
          result = grEOF;
        }
        break;
      }
      case gmPrior: {
        if (FRecordPos > 0) {
          bool accept = true;
          do {
            // Mirrors the forward search. If nothing before the cursor passes the filter, the
            // cursor ends at -1, from where gmNext starts with row 0.
            --FRecordPos;
            if (Filtered()) accept = RecordFilter();
          } while (!accept && FRecordPos > 0);
          if (!accept) {
            result = grBOF;
            FRecordPos = -1;
          }
        } else {
          result = grBOF;
          FRecordPos = -1;
        }
        break;
      }
    }
  }
  if (result == grOK) {
    RowToBuffer(FRecords[static_cast<size_t>(FRecordPos)], Buffer);
    GetCalcFields(Buffer);
  } else if (result == grError && DoCheck) {
    // Raises for a missing current row only when the caller asked for the check; the ends of the
    // table are returned as ordinary results.
    DatabaseError(SNoDataFound, this);
  }
  return result;
}

// Copies the stored row, not the edited state of the active buffer. Blobs, bookmark and calculated
// fields are left out, and a record not yet posted gives false.
bool TZmMemoryData::GetCurrentRecord(TRecBuf Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  // The cursor may have run ahead while further rows were read into buffers, so it is brought back
  // to the active record before FRecordPos is used.
  UpdateCursorPos();
  if (FRecordPos < 0 || FRecordPos >= RecordCount()) return false;
  CopyRowData(Buffer, FRecords[static_cast<size_t>(FRecordPos)]->FData);
  return true;
}

bool TZmMemoryData::GetFieldData(TField* Field, void* Buffer) {
  TRecBuf recBuf;
  if (!GetActiveRecordBuffer(recBuf)) return false;
  // Fields outside the row data are read from the calculated part, in the four states listed
  // below; in others they read as null.
  if (Field->FieldNo() <= 0) {
    const TDataSetState state = State();
    if (state != dsBrowse && state != dsEdit && state != dsInsert && state != dsCalcFields) return false;
    const Byte* slot = recBuf + FRecordSize + Field->Offset();
    if (!slot[0]) return false;
    // A null Buffer just asks whether there is a value, so the result is the same with and without
    // the copy.
    if (Buffer) {
      if (Field->DataType() == ftVariant) *static_cast<Variant*>(Buffer) = ReadSlotVariant(slot + 1);
      else std::memcpy(Buffer, slot + 1, static_cast<size_t>(Field->DataSize()));
    }
    return true;
  }
  // A blob has no presence byte: it holds a value when its array has bytes.
  if (Field->IsBlob()) return !GetBlobData(Field, recBuf).empty();
  const Byte* slot = FindFieldData(recBuf, Field);
  if (!slot || !slot[0]) return false;
  if (Buffer) {
    // A Variant is handed over by assignment, which gives the caller a value of its own. Other
    // types are copied in their stored length, terminator or length bytes included.
    if (Field->DataType() == ftVariant) *static_cast<Variant*>(Buffer) = ReadSlotVariant(slot + 1);
    else std::memcpy(Buffer, slot + 1, static_cast<size_t>(CalcFieldLen(Field->DataType(), Field->Size())));
  }
  return true;
}

// The return value tells whether the question is answered here, not whether there is a value: true
// with null Data means a null field, false sends the caller to GetFieldData. The pointer leads
// into the record buffer and is good only while that buffer keeps its contents.
bool TZmMemoryData::GetFieldDataInPlace(TField* Field, const Byte*& Data) {
  if (Field->IsBlob() || Field->DataType() == ftVariant) return false;
  Data = nullptr;
  TRecBuf recBuf;
  if (!GetActiveRecordBuffer(recBuf)) return true;
  if (Field->FieldNo() <= 0) {
    const TDataSetState state = State();
    if (state != dsBrowse && state != dsEdit && state != dsInsert && state != dsCalcFields) return true;
    const Byte* slot = recBuf + FRecordSize + Field->Offset();
    if (slot[0]) Data = slot + 1;
    return true;
  }
  const Byte* slot = FindFieldData(recBuf, Field);
  if (slot && slot[0]) Data = slot + 1;
  return true;
}

// Writes to the buffer chosen by the state, never to the stored row; posting does that. A null
// Buffer sets the field to null.
void TZmMemoryData::SetFieldData(TField* Field, const void* Buffer) {
  const TDataSetState state = State();
  switch (state) {
    case dsEdit:
    case dsInsert:
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc: break;
    default: DatabaseError(SNotEditing, this);
  }
  TRecBuf recBuf;
  if (!GetActiveRecordBuffer(recBuf)) DatabaseError(SNotEditing, this);
  if (Field->FieldNo() <= 0) {
    Byte* slot = recBuf + FRecordSize + Field->Offset();
    slot[0] = Buffer ? 1 : 0;
    if (Field->DataType() == ftVariant) {
      // Both branches keep the slot a valid Variant, so a later copy or clearing of the buffer can
      // release it.
      if (Buffer) WriteSlotVariant(slot + 1, *static_cast<const Variant*>(Buffer));
      else ClearSlotVariant(slot + 1);
    } else if (Buffer) {
      std::memcpy(slot + 1, Buffer, static_cast<size_t>(Field->DataSize()));
    }
  } else {
    // Calculated fields may be set while calculating or filtering, but row data may not, since
    // these states run on buffers that are refilled while reading.
    if (state == dsCalcFields || state == dsFilter) DatabaseError(SNotEditing, this);
    if (Field->ReadOnly() && state != dsSetKey) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, this);
    // Comes before the slot is touched, so a value refused by an exception leaves the old one in
    // place.
    Field->Validate(Buffer);
    if (Field->FieldKind() != fkInternalCalc) {
      if (Byte* slot = FindFieldData(recBuf, Field)) {
        if (Field->DataType() == ftVariant) {
          const auto* value = static_cast<const Variant*>(Buffer);
          // A Variant holding null or nothing is stored as an absent value, so the field reports
          // null in the same way as for other types.
          const bool present = value && !value->IsNull() && !value->IsEmpty();
          slot[0] = present ? 1 : 0;
          if (present) WriteSlotVariant(slot + 1, *value);
          else ClearSlotVariant(slot + 1);
        } else {
          const auto len = static_cast<size_t>(CalcFieldLen(Field->DataType(), Field->Size()));
          slot[0] = Buffer ? 1 : 0;
          if (Buffer) std::memcpy(slot + 1, Buffer, len);
          else std::memset(slot + 1, 0, len);
        }
      }
    }
  }
  // Controls are not told of changes made while calculating or filtering; these happen during
  // reads, and an event there could start the next read.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(Field));
}

// --- Navigation and editing ---

void TZmMemoryData::InternalGotoBookmark(void* Bookmark) {
  Integer id;
  std::memcpy(&id, Bookmark, 4);
  Integer pos;
  // An unknown ID leaves the cursor where it was and raises nothing; callers that need to know ask
  // BookmarkValid first.
  if (!FindRowByID(id, pos)) return;
  const Integer saved = FRecordPos;
  // RecordFilter tests the row at FRecordPos, so the cursor has to move before the question and go
  // back if the row is hidden.
  FRecordPos = pos;
  if (Filtered() && !RecordFilter()) FRecordPos = saved;
}

void TZmMemoryData::InternalSetToRecord(TRecBuf Buffer) { InternalGotoBookmark(Buffer + FBookmarkOfs); }

bool TZmMemoryData::BookmarkValid(const TBookmark& Bookmark) {
  // The size test protects the 4-byte read below. A bookmark of a row since deleted has the right
  // size but no longer finds its ID.
  if (Bookmark.size() != 4 || !FActive) return false;
  const Integer id = ReadAs<Integer>(Bookmark.data());
  return id != kNoID && id <= FLastID && FindRecordID(id) != nullptr;
}

// Orders by row ID, thus by creation and not by present position: after sorting, a bookmark
// further up in the table can compare as greater. An empty bookmark comes before the others.
Integer TZmMemoryData::CompareBookmarks(const TBookmark& B1, const TBookmark& B2) {
  if (B1.empty() && B2.empty()) return 0;
  if (B1.empty()) return -1;
  if (B2.empty()) return 1;
  CheckBookmarkSize(B1);
  CheckBookmarkSize(B2);
  return Cmp(ReadAs<Integer>(B1.data()), ReadAs<Integer>(B2.data()));
}

bool TZmMemoryData::GetIsIndexField(TField* Field) const {
  return std::find(FIndexList.begin(), FIndexList.end(), Field) != FIndexList.end();
}

void TZmMemoryData::InternalAddRecord(TRecBuf Buffer, bool Append) {
  TMemoryRecord* row;
  if (Append) {
    row = AddRecord();
    FRecordPos = RecordCount() - 1;
  } else {
    // A cursor before the first row inserts at the front, and the next line holds it to one past
    // the last row at most, the highest index InsertRecord accepts.
    if (FRecordPos == -1) FRecordPos = 0;
    FRecordPos = std::min(FRecordPos, RecordCount());
    row = InsertRecord(FRecordPos);
  }
  FillAutoIncFields(Buffer);
  StoreBufferInRecord(Buffer, row);
}

// Runs over the active record through IsNull and raises at the first missing value. Read-only
// fields are passed over, since the user could not fill them.
void TZmMemoryData::CheckRequiredFields() {
  for (TField* field : Fields()->List())
    if (field->Required() && field->FieldKind() == fkData && !field->ReadOnly() && field->IsNull())
      DatabaseErrorFmt(SFieldRequired, {field->DisplayName()}, this);
}

void TZmMemoryData::InternalPost() {
  TRecBuf buffer = ActiveBuffer();
  // An edited record keeps its row, ID and position; the buffer is written over the row under the
  // cursor.
  if (State() == dsEdit) {
    CheckRequiredFields();
    StoreBufferAt(buffer, FRecordPos);
    return;
  }
  // Done before the required fields are checked, so that an automatic number marked as required
  // does not count as missing.
  if (State() == dsInsert) FillAutoIncFields(buffer);
  CheckRequiredFields();
  // The new record stands before the one its buffer remembers, or after the last.
  if (GetBookmarkFlag(buffer) == bfEOF) {
    FRecordPos = RecordCount();
  } else if (GetBookmarkFlag(buffer) == bfInserted) {
    Integer pos;
    // The ID is that of the record the insertion started from. If that row cannot be found,
    // FRecordPos stays as it is and decides the place.
    if (FindRowByID(ReadAs<Integer>(buffer + FBookmarkOfs), pos)) FRecordPos = pos;
  }
  TMemoryRecord* row;
  if (FRecordPos < RecordCount()) {
    // The cursor can still be at -1, for instance with an empty table; the new row then goes to
    // index 0.
    FRecordPos = std::max(FRecordPos, 0);
    row = InsertRecord(FRecordPos);
  } else {
    row = AddRecord();
    FRecordPos = RecordCount() - 1;
  }
  StoreBufferInRecord(buffer, row);
}

void TZmMemoryData::InternalDelete() {
  if (FRecordPos < 0 || FRecordPos >= RecordCount()) return;
  TMemoryRecord* row = FRecords[static_cast<size_t>(FRecordPos)];
  row->DropMemoryData(FRecordPos);
  FreeObj(row);
  // After deleting from the middle the cursor's index already names the following row. Deleting
  // row 4 of five leaves four rows, so the cursor steps back to 3; the last remaining row leaves
  // it at -1.
  if (FRecordPos >= RecordCount()) --FRecordPos;
  while (Filtered() && FRecordPos >= 0 && !RecordFilter()) --FRecordPos;
  // With no rows left no ID can clash, so numbering starts over as it does in ClearRecords.
  if (RecordCount() == 0) FLastID = kNoID;
}

// Puts the buffer's blob back to its unedited state: the stored row's content while editing,
// otherwise empty, because a new record has no row to return to.
void TZmMemoryData::CloseBlob(TField* Field) {
  TRecBuf buffer = ActiveBuffer();
  if (!buffer || !Field->IsBlob()) return;
  if (FRecordPos >= 0 && FRecordPos < RecordCount() && State() == dsEdit)
    GetBlobData(Field, buffer) = FRecords[static_cast<size_t>(FRecordPos)]->FBlobs[static_cast<size_t>(Field->Offset())];
  else
    GetBlobData(Field, buffer).clear();
}

TStream* TZmMemoryData::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return New<TMemBlobStream>(As<TBlobField>(Field), Mode);
}

// --- Filtering ---

void TZmMemoryData::SetFiltered(bool Value) {
  // A pending edit is settled first, and an actual change goes to the first visible row, since the
  // current one may be hidden under the new setting.
  if (Active()) {
    CheckBrowseMode();
    if (Filtered() != Value) {
      inherited::SetFiltered(Value);
      First();
    }
  } else {
    inherited::SetFiltered(Value);
  }
}

void TZmMemoryData::SetOnFilterRecord(const TFilterRecordEvent& Value) {
  if (Active()) {
    CheckBrowseMode();
    OnFilterRecord = Value;
    // The new handler may refuse the current row, so the table is read again from the start.
    // Without active filtering the handler has no effect on the display and the cursor stays.
    if (Filtered()) First();
  } else {
    OnFilterRecord = Value;
  }
}

// --- Whole table ---

void TZmMemoryData::EmptyTable() {
  if (!Active()) return;
  // Ends a pending edit before its row disappears. The fields and the layout stay, so rows can be
  // added at once, and the automatic numbers continue from where they were.
  CheckBrowseMode();
  ClearRecords();
  ClearBuffers();
  DataEvent(deDataSetChange, 0);
}

void TZmMemoryData::CopyStructure(TDataSet* Source) {
  // Field objects are destroyed and made anew below, which is possible only on a closed table.
  CheckInactive();
  if (Source) {
    // The source's columns are tested before any field here is freed, so an unsupported type
    // leaves the present structure untouched. With a null Source the fields are removed and
    // nothing takes their place.
    Source->FieldDefs()->Update();
    // A column the table cannot hold is refused rather than dropped from the copy.
    TFieldDefList* list = Source->FieldDefList();
    list->Build(Source->FieldDefs());
    for (Integer i = 0; i < list->Count(); ++i)
      if (!ZmIsSupportedType(list->FieldDefs(i)->DataType()))
        throw EZmMemDS(Format(rsMemDSUnsupportedField, {list->Names(i)}));
  }
  while (FieldCount() > 0) FreeObj(Fields()->Fields(FieldCount() - 1));
  if (!Source) return;
  FieldDefs()->Assign(Source->FieldDefs());
  CreateFields();
}

// Appends this table's visible rows to Dest and returns how many. Zero or less copies from the
// first row; a positive RecordCount begins at the current record, so 3 means that one and the next
// two. Fields without a namesake in Dest are left out.
Integer TZmMemoryData::SaveToDataSet(TDataSet* Dest, Integer RecordCount) {
  if (Dest == this) return 0;
  CheckBrowseMode();
  UpdateCursorPos();
  TControlsDisabled destDisabled(Dest);
  TControlsDisabled disabled(this);
  // If assigning or posting raises, the half-filled record in Dest is discarded; rows posted
  // before it remain there.
  TScopeExit cancel([Dest] {
    if (Dest->State() == dsInsert || Dest->State() == dsEdit) Dest->Cancel();
  });
  if (!Dest->Active()) Dest->Open();
  else Dest->CheckBrowseMode();
  Integer limit = INT32_MAX;
  if (RecordCount <= 0) First();
  else limit = RecordCount;
  Integer count = 0;
  while (!Eof() && count < limit) {
    Dest->Append();
    AssignRecordValues(this, Dest, true);
    Dest->Post();
    ++count;
    Next();
  }
  Dest->First();
  cancel.Dismiss();
  return count;
}

// Appends rows of Source and returns their number. A RecordCount of zero or less takes the whole
// source from its first row, a positive one that many rows from its current record. With lmCopy
// the table is closed and takes over the source's structure first; otherwise the rows go into the
// present fields by name.
Integer TZmMemoryData::LoadFromDataSet(TDataSet* Source, Integer RecordCount, TLoadMode Mode, bool AShowWaitWin,
                                       bool AShowInteruptDlg) {
  if (Source == this || !Source) return 0;
  // Remembered before the source is opened, so a source that was open on entry stays open and one
  // opened here is closed again.
  const bool sourceWasActive = Source->Active();
  // Undone in this order on every way out: the failed row, the cursor to the first row, the
  // controls, the wait window, the source opened here, the source's controls.
  TControlsDisabled sourceDisabled(Source);
  TScopeExit closeSource([&] {
    if (!sourceWasActive) Source->Close();
  });
  bool waitWin = false;
  TScopeExit stopWaitWin([&] {
    if (waitWin) StopWaitWin(100);
  });
  TControlsDisabled disabled(this);
  TScopeExit toFirst([this] {
    if (Active()) First();
  });
  TScopeExit cancel([this] {
    if (State() == dsInsert || State() == dsEdit) Cancel();
  });
  Integer count = 0;
  SetFiltered(false);
  Source->Open();
  Source->CheckBrowseMode();
  Source->UpdateCursorPos();
  if (Mode == lmCopy) {
    // CopyStructure refuses an open table. Closing also discards the rows held so far, so this
    // mode replaces the contents.
    Close();
    CopyStructure(Source);
  }
  // New rows are appended at the end, so the earlier sort fields no longer describe the order.
  FIndexList.clear();
  if (!Active()) Open();
  CheckBrowseMode();
  Integer limit = INT32_MAX;
  if (RecordCount <= 0) Source->First();
  else limit = RecordCount;
  DoBeforeLoad();
  Cardinal start = 0;
  if (AShowWaitWin) {
    StartWaitWin(rsMemDSLoadCaption, rsMemDSLoadText, 0);
    waitWin = true;
    start = CFxPerformance::GetTickCount();
  }
  bool goOn = false;
  while (!Source->Eof()) {
    Append();
    AssignRecordValues(Source, this, true);
    Post();
    ++count;
    if (AShowWaitWin && count % kLoadStep == 0) {
      // Asked at most once per load, and only at a multiple of 500 rows when more than 10000 ms
      // have passed. The unsigned subtraction still gives the right span when the tick counter
      // wraps.
      if (AShowInteruptDlg && !goOn &&
          static_cast<Cardinal>(CFxPerformance::GetTickCount() - start) > kLoadQuestionAfterMs) {
        if (AskUser(rsMemDSConfirmCaption, Format(rsMemDSLoadTakesLong, {Integer(kLoadQuestionAfterMs / 1000)}),
                    ZOZMessageBox::mdConfirm, ZOZMessageBox::mdbYesNo, 2) != IDYES) {
          AskUser(rsMemDSConfirmCaption, rsMemDSLoadInterrupted, ZOZMessageBox::mdInformation, ZOZMessageBox::mdbOk,
                  1);
          // Leaves through the scope exits above, which close the wait window and go to the first
          // row. The rows posted until then stay in the table.
          throw EAbort();
        }
        goOn = true;
      }
      SetWaitWinText(Format(rsMemDSLoadedRows, {count}));
    }
    // Tested before the source moves on, so a limited load leaves the source on the last row that
    // was copied.
    if (count >= limit) break;
    Source->Next();
  }
  cancel.Dismiss();
  return count;
}

// Blobs and fields without a slot in the row are out. An unknown name is an error of FieldByName
// and does not return false.
bool TZmMemoryData::IsSortableField(const String& AFieldName) const {
  TField* field = FieldByName(AFieldName);
  return field->FieldKind() == fkData && IsStoredType(field->DataType());
}

// Sorts by the named fields, separated by semicolons, the first being the most significant. Blank
// parts are skipped: " CITY;;NAME" gives CITY and NAME. With no names at all FIndexList stays
// empty and the rows return to the order of their creation.
void TZmMemoryData::SortOnFields(const String& FieldNames, bool CaseInsensitive, bool Descending) {
  String names = FieldNames;
  DoBeforeSort(names, CaseInsensitive, Descending);
  FIndexList.clear();
  size_t pos = 0;
  while (pos <= names.size()) {
    size_t end = names.find(u';', pos);
    if (end == String::npos) end = names.size();
    const String name = Trim(names.substr(pos, end - pos));
    pos = end + 1;
    if (name.empty()) continue;
    TField* field = FieldByName(name);
    if (!IsSortableField(name)) DatabaseErrorFmt(rsMemDSFieldNotSortable, {field->DisplayName()}, this);
    FIndexList.push_back(field);
  }
  FCaseInsensitiveSort = CaseInsensitive;
  FDescendingSort = Descending;
  // If the sort raises, the field list is emptied, so GetIsIndexField does not report an order
  // that was not reached.
  TScopeExit dropIndex([this] { FIndexList.clear(); });
  Sort();
  dropIndex.Dismiss();
}

namespace {
// Puts entries into the order of their digit, in place; false when all share one digit.
// The counts live only here: the passes below it keep no tables on the stack.
template <class TEntry, class TDigit>
[[gnu::noinline]] bool PlaceByDigit(TEntry* A, size_t N, const TDigit& Digit) {
  // During counting next holds the number of entries per digit; afterwards it is the next free
  // place of each bucket, and end the place after its last one.
  size_t next[256] = {}, end[256];
  for (size_t i = 0; i < N; ++i) ++next[Digit(A[i])];
  // Nothing has been moved at this point, so the caller can simply go on to the following byte.
  // Reading A[0] needs at least one entry.
  if (next[Digit(A[0])] == N) return false;
  size_t at = 0;
  for (unsigned d = 0; d < 256; ++d) {
    const size_t count = next[d];
    // Turns counts into start places. Three entries with digit 0 and two with digit 1 give starts
    // 0 and 3 and ends 3 and 5.
    next[d] = at;
    at += count;
    end[d] = at;
  }
  // Each entry is swapped straight into its bucket: no second list of this size.
  for (unsigned d = 0; d < 256; ++d) {
    while (next[d] < end[d]) {
      TEntry e = A[next[d]];
      // Follows a chain: the entry in hand goes to its bucket's next place and the one found there
      // is taken up, until one belongs to bucket d. Each swap puts one entry into its final
      // bucket, so the total work is linear.
      for (unsigned b = Digit(e); b != d; b = Digit(e)) std::swap(e, A[next[b]++]);
      A[next[d]++] = e;
    }
  }
  return true;
}

// Orders entries by their (Head, Tail) bytes, most significant first, in place; parts too
// small for another pass, and entries whose sixteen bytes are all equal, go to `Before`,
// which holds the same order and breaks the ties.
template <class TEntry, class TBefore>
void RadixSortEntries(TEntry* A, size_t N, unsigned Level, bool Descending, const TBefore& Before) {
  constexpr size_t kSmall = 64;
  // Flipping the digit's bits reverses the order of the buckets: for descending order 0x00 becomes
  // 0xFF and goes last, and no second version of the pass is needed.
  const unsigned flip = Descending ? 0xFFu : 0u;
  for (;;) {
    // After level 15 the sixteen bytes are used up, and what is still together is equal in them.
    // This also bounds the depth of the recursion.
    if (N < kSmall || Level == 16) {
      std::sort(A, A + N, Before);
      return;
    }
    // Levels 0 to 7 read Head and 8 to 15 read Tail, from the highest byte down: level 0 shifts by
    // 56, level 9 by 48.
    const unsigned shift = 56 - 8 * (Level & 7);
    auto digit = [Level, shift, flip](const TEntry& e) {
      return static_cast<unsigned>(((Level < 8 ? e.Head : e.Tail) >> shift) & 0xFF) ^ flip;
    };
    // A byte all entries share takes no pass of its own.
    if (!PlaceByDigit(A, N, digit)) {
      ++Level;
      continue;
    }
    // The buckets now lie one after another, so a run of equal digits is one bucket. A single
    // entry is already in place and is not passed on.
    for (size_t i = 0; i < N;) {
      const unsigned d = digit(A[i]);
      size_t j = i + 1;
      while (j < N && digit(A[j]) == d) ++j;
      if (j - i > 1) RadixSortEntries(A + i, j - i, Level + 1, Descending, Before);
      i = j;
    }
    return;
  }
}
}  // namespace

void TZmMemoryData::Sort() {
  // An empty table leaves early because PrepareSortKeys takes the slot positions from the first
  // row.
  if (!Active() || FRecords.empty()) return;
  // A pending edit is posted first: the buffers are rebuilt below.
  CheckBrowseMode();
  UpdateCursorPos();
  TBookmark mark = GetBookmark();
  // Held as a pointer, since the index will mean another row once the list has been rewritten.
  TMemoryRecord* current =
      FRecordPos >= 0 && FRecordPos < static_cast<Integer>(FRecords.size()) ? FRecords[static_cast<size_t>(FRecordPos)] : nullptr;
  {
    // Keys are numbered by the row order at the start of this sort and offsets belong to the
    // present fields. With both gone, a later CompareMemoryRecords reads the slots directly
    // instead of using stale keys.
    TScopeExit dropKeys([this] {
      FSortKeyBytes = std::string();
      FSortKeyStarts = std::vector<size_t>();
      FSortOffsets.clear();
    });
    PrepareSortKeys();
    // The rows are ordered as a list of (head, row) pairs that lie side by side: the heads'
    // bytes place most rows, rows whose heads are equal ask CompareMemoryRecords. The row ID
    // decides every tie, so the order is the one and only order of that comparison.
    std::vector<TSortEntry> entries;
    PrepareSortEntries(entries);
    const bool descending = FDescendingSort;
    auto before = [this, descending](const TSortEntry& a, const TSortEntry& b) {
      // Must agree with the digits of the radix sort, including the reversed direction, because
      // small groups are finished with this comparison. Equal heads and tails prove nothing and go
      // to the full comparison.
      if (a.Head != b.Head) return descending ? a.Head > b.Head : a.Head < b.Head;
      if (a.Tail != b.Tail) return descending ? a.Tail > b.Tail : a.Tail < b.Tail;
      return CompareMemoryRecords(a.Row, b.Row) < 0;
    };
    // A float NaN compares equal to every value; with such a comparison the partitions of a
    // quicksort may run past the list's ends, a merge sort stays inside.
    if (SortFieldsHoldNaN()) {
      std::stable_sort(entries.begin(), entries.end(), before);
    } else {
      RadixSortEntries(entries.data(), entries.size(), 0, descending, before);
    }
    for (size_t r = 0; r < entries.size(); ++r) {
      FRecords[r] = entries[r].Row;
      // The cursor's row where it is now: finding it by its ID would read every row.
      if (entries[r].Row == current) FRecordPos = static_cast<Integer>(r);
    }
  }
  // The buffers are freed under the offsets they were made with; only then are the offsets
  // computed anew.
  SetBufListSize(0);
  InitBufferPointers(false);
  // Without its buffers the table cannot stay open, so a failure in rebuilding them closes it
  // before the exception goes on.
  TScopeExit closeOnFailure([this] {
    SetState(dsInactive);
    CloseCursor();
  });
  SetBufListSize(BufferCount() + 1);
  closeOnFailure.Dismiss();
  Resync(0);
  // The bookmark carries the row's ID, so the user remains on the same record although its
  // position has changed.
  if (!mark.empty() && BookmarkValid(mark)) GotoBookmark(mark);
}

void TZmMemoryData::ExchangeRecords(Integer A, Integer B) {
  std::swap(FRecords[static_cast<size_t>(A)], FRecords[static_cast<size_t>(B)]);
}

void TZmMemoryData::QuickSort(Integer L, Integer R) {
  // The smaller part recurses, the larger one loops: the depth stays logarithmic.
  while (L < R) {
    Integer I = L, J = R;
    TMemoryRecord* pivot = FRecords[static_cast<size_t>(L + (R - L) / 2)];
    do {
      while (CompareMemoryRecords(FRecords[static_cast<size_t>(I)], pivot) < 0) ++I;
      while (CompareMemoryRecords(FRecords[static_cast<size_t>(J)], pivot) > 0) --J;
      if (I <= J) {
        ExchangeRecords(I, J);
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSort(L, J);
      L = I;
    } else {
      if (I < R) QuickSort(I, R);
      R = J;
    }
  }
}

// Types whose values are compared through collation keys; for the rest the stored bytes are read
// as numbers.
bool TZmMemoryData::IsTextSortType(TFieldType Type) {
  return Type == ftString || Type == ftFixedChar || Type == ftWideString || Type == ftGuid;
}

// Prepares one sort: the slot position of each sort field, a key column for each text field, and
// the collation keys in one long buffer. FSortKeyStarts holds where each key begins; it stays
// empty when no text is involved, which tells the comparison to read the slots.
void TZmMemoryData::PrepareSortKeys() {
  FSortKeyBytes.clear();
  FSortKeyStarts.clear();
  // The slots of the sort fields, found once for the whole sort.
  FSortOffsets.clear();
  for (TField* field : FIndexList) {
    const Byte* slot = FindFieldData(FRecords.front()->FData, field);
    // The position is taken as a distance from the start of the first row's data and holds for the
    // other rows, since they share one layout. -1 means the field has no slot.
    FSortOffsets.push_back(slot ? static_cast<Integer>(slot - FRecords.front()->FData) : -1);
  }
  FSortKeyColumn.assign(FIndexList.size(), -1);
  size_t columns = 0;
  for (size_t k = 0; k < FIndexList.size(); ++k)
    if (IsTextSortType(FIndexList[k]->DataType()) && FSortOffsets[k] >= 0)
      FSortKeyColumn[k] = static_cast<Integer>(columns++);
  FSortKeyColumns = columns;
  if (columns == 0) return;
  // Each text is collated once into a key; the sort then compares bytes.
  const size_t keys = FRecords.size() * columns;
  // One entry more than there are keys, so key i is the range from entry i to entry i + 1 and the
  // last one needs no special case. With two columns, row 3 and column 1 have key 3 * 2 + 1 = 7.
  FSortKeyStarts.resize(keys + 1);
  FSortKeyStarts[0] = 0;
  for (size_t r = 0; r < FRecords.size(); ++r) {
    TMemoryRecord* row = FRecords[r];
    // Remembers the row's number in the key table, because the entries move during the sort while
    // the keys stay put.
    row->FSortSlot = static_cast<Integer>(r);
    for (size_t k = 0; k < FIndexList.size(); ++k) {
      if (FSortKeyColumn[k] < 0) continue;
      TField* field = FIndexList[k];
      const Byte* slot = row->FData + FSortOffsets[k];
      if (slot[0]) {
        const bool guid = field->DataType() == ftGuid;
        const String text = field->DataType() == ftWideString
                                ? NativeFormat::GetWide(slot + 1, field->Size())
                                : NativeFormat::GetAnsi(slot + 1, guid ? 38 : field->Size());
        const size_t before = FSortKeyBytes.size();
        // GUID texts ignore case whatever the caller asked, as CompareFieldValues does too, so
        // both ways of comparing agree.
        AppendStringSortKey(text, guid || FCaseInsensitiveSort, true, FSortKeyBytes);
        // Room for keys of this size for every row: no copying while the buffer grows.
        if (before == 0) FSortKeyBytes.reserve((FSortKeyBytes.size() + 8) * keys);
      }
      // Written for nulls as well: start and end are then the same and the key is empty.
      FSortKeyStarts[r * columns + static_cast<size_t>(FSortKeyColumn[k]) + 1] = FSortKeyBytes.size();
    }
  }
  // Keys of the first column often share a long start: the sixteen bytes after it decide
  // most comparisons of the sort without touching the keys.
  const auto* bytes = reinterpret_cast<const uint8_t*>(FSortKeyBytes.data());
  FSortKeyCommon = 0;
  // The heads come from the first sort field. If that is not a text, the shared start has no use.
  if (FSortKeyColumn[0] != 0) return;
  const uint8_t* first = nullptr;
  size_t common = 0;
  for (size_t r = 0; r < FRecords.size(); ++r) {
    const size_t i = r * columns;
    const size_t at = FSortKeyStarts[i], size = FSortKeyStarts[i + 1] - at;
    if (size == 0) continue;
    if (!first) {
      first = bytes + at;
      common = size;
      continue;
    }
    // Shrinks to the shortest start shared so far. If the first key begins 0E 02 0E and another 0E
    // 02 1A, 2 remains. Empty keys were skipped, or a single null would bring it to 0.
    common = static_cast<size_t>(std::mismatch(first, first + std::min(common, size), bytes + at).first - first);
  }
  FSortKeyCommon = common;
}

// Looks at the floating-point columns among the sort fields and ignores nulls, whose bytes mean
// nothing. Sort uses the answer to choose the algorithm.
bool TZmMemoryData::SortFieldsHoldNaN() const {
  for (size_t k = 0; k < FIndexList.size(); ++k) {
    const TFieldType type = FIndexList[k]->DataType();
    if (FSortOffsets[k] < 0 || (type != ftFloat && type != ftCurrency && type != ftDateTime)) continue;
    for (TMemoryRecord* row : FRecords) {
      const Byte* slot = row->FData + FSortOffsets[k];
      if (slot[0] && std::isnan(ReadAs<double>(slot + 1))) return true;
    }
  }
  return false;
}

// Compares the bytes as unsigned values, and a key that is the beginning of another comes first.
// Both arguments are numbers in the key table, not row positions.
Integer TZmMemoryData::CompareSortKeys(size_t Key1, size_t Key2) const {
  const std::string_view all(FSortKeyBytes);
  const int c = all.substr(FSortKeyStarts[Key1], FSortKeyStarts[Key1 + 1] - FSortKeyStarts[Key1])
                    .compare(all.substr(FSortKeyStarts[Key2], FSortKeyStarts[Key2 + 1] - FSortKeyStarts[Key2]));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
// Eight key bytes from `p` as a number in their order, zeros after the key's end.
uint64_t KeyWord(const uint8_t* p, size_t avail) {
  if (avail >= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // Puts the first key byte into the highest place, so comparing the numbers gives the order of
    // the bytes. The short form below does the same: bytes 01 02 become 0x0102000000000000.
    return __builtin_bswap64(w);
  }
  uint64_t w = 0;
  for (size_t b = 0; b < 8; ++b) w = (w << 8) | (b < avail ? p[b] : 0u);
  return w;
}

// Numbers as unsigned values in the same order; a null is 0, below every value or equal
// to the least one (equal heads are compared in full).
uint64_t SignedHead(int64_t v) { return static_cast<uint64_t>(v) ^ (uint64_t{1} << 63); }
// Maps doubles to unsigned numbers in the same order. Positive values get the top bit: 1.0 becomes
// 0xBFF0000000000000. Negative ones are inverted, so larger magnitudes come lower: -1.0 gives
// 0x400FFFFFFFFFFFFF and -2.0 gives 0x3FFFFFFFFFFFFFFF.
uint64_t FloatHead(double v) {
  if (v == 0) v = 0;  // -0 and 0 are equal
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}
}  // namespace

// Gives each row up to sixteen bytes that order it by the first sort field. The rule is that a
// smaller head must mean a smaller row; where that cannot be decided the bytes are left equal, and
// CompareMemoryRecords settles the pair.
void TZmMemoryData::PrepareSortEntries(std::vector<TSortEntry>& Entries) const {
  // One pass over the new list's memory, not a zeroing pass before it.
  Entries.clear();
  Entries.reserve(FRecords.size());
  for (TMemoryRecord* row : FRecords) Entries.push_back({0, 0, row});
  if (FIndexList.empty()) {
    // Creation order: the row IDs themselves.
    for (TSortEntry& e : Entries) e.Head = SignedHead(e.Row->FID);
    return;
  }
  const Integer offset = FSortOffsets.empty() ? -1 : FSortOffsets[0];
  // A field without a slot leaves the heads at zero, so the order comes entirely from the full
  // comparison.
  if (offset < 0) return;
  if (FSortKeyColumn[0] >= 0) {
    // A text: the sixteen key bytes after the start all keys share.
    const auto* bytes = reinterpret_cast<const uint8_t*>(FSortKeyBytes.data());
    for (size_t r = 0; r < FRecords.size(); ++r) {
      const size_t i = r * FSortKeyColumns;
      const size_t at = FSortKeyStarts[i] + FSortKeyCommon, end = FSortKeyStarts[i + 1];
      // A null's key is empty; a key of the common start alone gets zeros.
      const size_t avail = end > at ? end - at : 0;
      if (avail == 0) continue;
      Entries[r].Head = KeyWord(bytes + at, avail);
      // Up to eight bytes fit into the head; with eleven left, the remaining three go to the front
      // of the tail and zeros follow.
      Entries[r].Tail = avail > 8 ? KeyWord(bytes + at + 8, avail - 8) : 0;
    }
    return;
  }
  const TFieldType type = FIndexList[0]->DataType();
  for (TSortEntry& e : Entries) {
    const Byte* slot = e.Row->FData + offset;
    // A null keeps head 0, the lowest place, which matches the comparison that puts nulls before
    // values. The least value of a type may have the same head and is told apart there.
    if (!slot[0]) continue;
    const Byte* v = slot + 1;
    switch (type) {
      case ftSmallint: e.Head = SignedHead(ReadAs<int16_t>(v)); break;
      case ftInteger:
      case ftDate:
      case ftTime:
      case ftAutoInc: e.Head = SignedHead(ReadAs<int32_t>(v)); break;
      case ftWord: e.Head = ReadAs<uint16_t>(v); break;
      case ftLargeint: e.Head = SignedHead(ReadAs<int64_t>(v)); break;
      case ftFloat:
      case ftCurrency:
      case ftDateTime: {
        const double d = ReadAs<double>(v);
        // A NaN compares equal to everything: such a column is compared in full.
        if (d != d) {
          // Also wipes the heads already set for earlier rows. A mixture would order some rows by
          // number and others by the comparison, with contradictory results.
          for (TSortEntry& x : Entries) x.Head = 0;
          return;
        }
        e.Head = FloatHead(d);
        break;
      }
      // The type has no numeric head. It is the same for the whole column, so the first row with a
      // value ends the loop while the heads are still zero.
      default: return;
    }
  }
}

// The complete order: sort fields in turn, then the row ID, so two different rows do not compare
// equal. It works inside a sort with prepared keys and offsets, and outside one by finding the
// slots itself.
Integer TZmMemoryData::CompareMemoryRecords(TMemoryRecord* Row1, TMemoryRecord* Row2) {
  for (size_t k = 0; k < FIndexList.size(); ++k) {
    const Integer offset = FSortOffsets.empty() ? -1 : FSortOffsets[k];
    TField* field = FIndexList[k];
    const Byte* s1 = offset >= 0 ? Row1->FData + offset : FindFieldData(Row1->FData, field);
    const Byte* s2 = offset >= 0 ? Row2->FData + offset : FindFieldData(Row2->FData, field);
    Integer r = 0;
    // Two nulls leave r at 0 and the next field decides; a null against a value counts as less.
    if (s1 && s2) {
      if (s1[0] && s2[0]) {
        if (!FSortKeyStarts.empty() && FSortKeyColumn[k] >= 0) {
          const size_t column = static_cast<size_t>(FSortKeyColumn[k]);
          // FSortSlot is the row's number from PrepareSortKeys, so the right key is found wherever
          // the row has moved to in the meantime.
          r = CompareSortKeys(static_cast<size_t>(Row1->FSortSlot) * FSortKeyColumns + column,
                              static_cast<size_t>(Row2->FSortSlot) * FSortKeyColumns + column);
        } else if (field->DataType() == ftInteger) {
          r = Cmp(ReadAs<int32_t>(s1 + 1), ReadAs<int32_t>(s2 + 1));
        } else {
          r = CompareFieldValues(s1 + 1, s2 + 1, field->DataType(), FCaseInsensitiveSort, field->Size());
        }
      } else if (s1[0]) {
        r = 1;
      } else if (s2[0]) {
        r = -1;
      }
    }
    if (FDescendingSort) r = -r;
    if (r != 0) return r;
  }
  const Integer r = Cmp(Row1->FID, Row2->FID);
  // The tie is reversed too, so a descending sort is the exact mirror of the ascending one.
  return FDescendingSort ? -r : r;
}

namespace {
// Texts of these characters never collate equal unless they are the same: no control,
// format or combining character, no soft hyphen.
bool PlainAnsi(Byte b) {
  return (b >= 0x20 && b < 0x7F) || b >= 0xC0 || b == 0x8A || (b >= 0x8C && b <= 0x8F) || b == 0x9A ||
         (b >= 0x9C && b <= 0x9F);
}
bool PlainWide(Char c) { return (c >= 0x20 && c < 0x7F) || (c >= 0xC0 && c <= 0x17F); }
}  // namespace

// Searches the stored bytes without moving the cursor through the table. The result tells whether
// the search was carried out here, and Found whether a row matched; with false the caller must
// scan in the usual way. Fit for this are an exact text key, one string field and an unfiltered
// table.
bool TZmMemoryData::LocateTextByRows(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                                     bool& Found) {
  const TVarType type = KeyValues.VarType();
  if (Options != 0 || Filtered() || !Active() || KeyFields.find(u';') != String::npos ||
      (type != varUString && type != varOleStr && type != varString))
    return false;
  const String name = Trim(KeyFields);
  if (name.empty()) return false;
  TField* field = FieldByName(name);
  const TFieldType dataType = field->DataType();
  if (field->FieldKind() != fkData || (dataType != ftString && dataType != ftWideString)) return false;
  const String key = KeyValues.AsString();
  const size_t size = static_cast<size_t>(field->Size());
  // An empty key and one longer than the field are left to the scan, so the slot-sized key buffer
  // below is large enough for what remains.
  if (key.empty() || key.size() > size) return false;
  CheckBrowseMode();
  Found = false;
  if (Bof() && Eof()) return true;
  // The current record is tested first and through its fields, so a match there leaves cursor and
  // buffers alone.
  if (FieldMatches(field, KeyValues, Options)) {
    Found = true;
    return true;
  }
  // The key as the slots hold it; a key that is not plain takes the scan through the cursor.
  std::vector<Byte> ansiKey;
  if (dataType == ftString) {
    ansiKey.assign(size + 1, 0);
    NativeFormat::PutAnsi(ansiKey.data(), field->Size(), key);
    ansiKey.resize(std::strlen(reinterpret_cast<const char*>(ansiKey.data())));
    // The key is turned back into text to see whether the conversion kept it. A key with a
    // character that the narrow form cannot hold would otherwise be searched for in altered form.
    if (NativeFormat::GetAnsi(ansiKey.data(), static_cast<Integer>(ansiKey.size())) != key ||
        !std::all_of(ansiKey.begin(), ansiKey.end(), PlainAnsi))
      return false;
  } else if (!std::all_of(key.begin(), key.end(), PlainWide)) {
    return false;
  }
  // Applies the collating comparison to one row's text. It is needed for texts with characters
  // outside the plain set, which can be equal to the key without having the same bytes.
  auto slowMatch = [&](const Byte* data) {
    const String text = dataType == ftString ? NativeFormat::GetAnsi(data, field->Size())
                                             : NativeFormat::GetWide(data, field->Size());
    return dataType == ftString ? LocateTextMatches(text, key, 0)
                                : ZOZString::CompareStrWithStringSort(text, key, true) == 0;
  };
  for (size_t i = 0; i < FRecords.size() && !Found; ++i) {
    const Byte* slot = FindFieldData(FRecords[i]->FData, field);
    if (!slot || !slot[0]) continue;
    const Byte* data = slot + 1;
    if (dataType == ftString) {
      const auto* text = reinterpret_cast<const char*>(data);
      // A text that fills the slot is bounded by the field size, so the search for the terminator
      // does not run into the next slot.
      const size_t len = strnlen(text, size);
      // Equal bytes are a match at once. Different bytes settle the matter when both texts are
      // plain; only a row with other characters pays for the slow comparison.
      if (len == ansiKey.size() && std::memcmp(text, ansiKey.data(), len) == 0) Found = true;
      else if (!std::all_of(data, data + len, PlainAnsi)) Found = slowMatch(data);
    } else {
      size_t len = 0;
      bool plain = true;
      for (; len < size; ++len) {
        const Char c = ReadAs<Char>(data + 2 * len);
        if (!c) break;
        plain = plain && PlainWide(c);
      }
      // The lengths are counted in characters and the comparison in bytes, hence the factor 2.
      if (len == key.size() && std::memcmp(data, key.data(), 2 * len) == 0) Found = true;
      else if (!plain) Found = slowMatch(data);
    }
    if (Found) {
      FRecordPos = static_cast<Integer>(i);
      // Reads the buffers again around the row just found; until here the cursor and the active
      // record had not been touched.
      Resync(rmExact | rmCenter);
    }
  }
  return true;
}

// Tries the direct search and falls back to the scan when that declines. On success the controls
// are told and the after-scroll event is raised; a failed search raises the before-scroll event
// alone.
bool TZmMemoryData::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  DoBeforeScroll();
  bool found = false;
  // A text key of one field is sought in the rows themselves, without moving the cursor.
  if (!LocateTextByRows(KeyFields, KeyValues, Options, found))
    found = LocateRecordByScan(this, KeyFields, KeyValues, Options);
  if (found) {
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  }
  return found;
}

// ---------------------------------------------------------------- routines

Integer CompareFieldValues(const void* Data1, const void* Data2, TFieldType DataType, bool CaseInsensitive, Integer Size) {
  auto texts = [&](const String& a, const String& b) {
    return CaseInsensitive ? ZOZString::CompareTextWithStringSort(a, b, true)
                           : ZOZString::CompareStrWithStringSort(a, b, true);
  };
  switch (DataType) {
    case ftString:
    case ftFixedChar: return texts(NativeFormat::GetAnsi(Data1, Size), NativeFormat::GetAnsi(Data2, Size));
    case ftSmallint: return Cmp(ReadAs<int16_t>(Data1), ReadAs<int16_t>(Data2));
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc: return Cmp(ReadAs<int32_t>(Data1), ReadAs<int32_t>(Data2));
    case ftWord: return Cmp(ReadAs<uint16_t>(Data1), ReadAs<uint16_t>(Data2));
    // Any value other than zero counts as true, so 1 and 0xFFFF are equal and false comes before
    // true.
    case ftBoolean: return Cmp(ReadAs<uint16_t>(Data1) != 0, ReadAs<uint16_t>(Data2) != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime: return Cmp(ReadAs<double>(Data1), ReadAs<double>(Data2));
    case ftWideString: return texts(NativeFormat::GetWide(Data1, Size), NativeFormat::GetWide(Data2, Size));
    case ftLargeint: return Cmp(ReadAs<int64_t>(Data1), ReadAs<int64_t>(Data2));
    case ftGuid:
      return ZOZString::CompareTextWithStringSort(NativeFormat::GetAnsi(Data1, 38), NativeFormat::GetAnsi(Data2, 38),
                                                  true);
    default: return 0;
  }
}

bool LocateRecordByScan(TDataSet* DataSet, const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  DataSet->CheckBrowseMode();
  if (DataSet->Bof() && DataSet->Eof()) return false;
  std::vector<TField*> fields;
  DataSet->GetFieldList(fields, KeyFields);
  // The current record is tested before anything is moved, so a search that already stands on a
  // match returns without scrolling.
  if (RecordMatches(fields, KeyValues, Options)) return true;
  TControlsDisabled disabled(DataSet);
  TBookmark mark = DataSet->GetBookmark();
  bool found = false;
  auto goBack = [&] {
    // Returns to the starting record when nothing was found or a comparison raised; on success the
    // cursor stays at the match.
    if (!found && !mark.empty() && DataSet->BookmarkValid(mark)) DataSet->GotoBookmark(mark);
  };
  {
    // Lives in its own block so that the return to the old record takes place while the controls
    // are still disabled.
    TScopeExit back(goBack);
    DataSet->First();
    while (!DataSet->Eof()) {
      if (RecordMatches(fields, KeyValues, Options)) {
        found = true;
        break;
      }
      DataSet->Next();
    }
  }
  return found;
}

// Copies field values into a record of Dest that must already be in a state that allows changes.
// By name, source fields without a counterpart are skipped; by position, the definitions are
// paired up to the shorter list.
void AssignRecordValues(TDataSet* Source, TDataSet* Dest, bool ByName) {
  if (!CFxDataset::CanChangeDataset(Dest)) DatabaseError(SNotEditing, Dest);
  if (ByName) {
    for (TField* field : Source->Fields()->List())
      if (TField* target = Dest->FindField(field->FieldName())) target->SetValue(field->Value());
    return;
  }
  const Integer n = std::min(Source->FieldDefs()->Count(), Dest->FieldDefs()->Count());
  for (Integer i = 0; i < n; ++i) {
    TField* target = Dest->FindField(Dest->FieldDefs()->Items(i)->Name());
    TField* field = Source->FindField(Source->FieldDefs()->Items(i)->Name());
    if (target && field) target->SetValue(field->Value());
  }
}

// ---------------------------------------------------------------- TMemBlobStream

PM_CLASS_IMPL(TMemBlobStream)

TMemBlobStream::TMemBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(As<TZmMemoryData>(Field->DataSet())), FMode(Mode) {
  if (!FDataSet) RaiseInvalidCast();
  if (!FDataSet->GetActiveRecordBuffer(FBuffer)) {
    // Without an active buffer the stream stays unopened: its size is 0, and reads and writes
    // return 0 instead of raising.
    FBuffer = nullptr;
    return;
  }
  // The first write to an unmodified field has to pass the read-only and state checks. FCached
  // then means that the stream works on the record buffer's own array.
  if (!Field->Modified() && Mode != bmRead) {
    if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, FDataSet);
    if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert) DatabaseError(SNotEditing, FDataSet);
    FCached = true;
  } else {
    // A buffer other than the active one, such as the filter's, is not used for the blob; the
    // content then comes from the stored row, and writes are refused.
    FCached = FBuffer == FDataSet->ActiveBuffer();
  }
  FOpened = true;
  // Writing starts from nothing, so old content does not remain behind a shorter new value. This
  // also marks the stream as modified even if no byte follows.
  if (Mode == bmWrite) Truncate();
}

void TMemBlobStream::BeforeDestruction() {
  // The change is reported once when the stream ends, not for each write, so listeners see the
  // finished blob.
  if (FOpened && FModified) FField->SetModified(true);
  if (FModified) {
    try {
      FDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
    } catch (...) {
      // An error in a listener is handled here, since an exception leaving the destruction would
      // keep the inherited part from running.
      FDataSet->InternalHandleException();
    }
  }
  inherited::BeforeDestruction();
}

// The position is held within the rows: a cursor at -1 gives the first row and one past the end
// the last. An empty table gives a shared empty array, so the reference is valid in each case.
const TBytes& TMemBlobStream::GetBlobFromRecord(TField* Field) {
  static const TBytes none;
  const Integer count = FDataSet->RecordCount();
  if (count == 0) return none;
  Integer pos = FDataSet->FRecordPos;
  if (pos < 0) pos = 0;
  if (pos >= count) pos = count - 1;
  return FDataSet->FRecords[static_cast<size_t>(pos)]->Blobs()[static_cast<size_t>(Field->Offset())];
}

Int64 TMemBlobStream::GetBlobSize() {
  if (!FOpened) return 0;
  return static_cast<Int64>(FCached ? FDataSet->GetBlobData(FField, FBuffer).size() : GetBlobFromRecord(FField).size());
}

Int64 TMemBlobStream::Read(void* Buffer, Int64 Count) {
  if (!FOpened || FPosition < 0) return 0;
  const TBytes& blob = FCached ? FDataSet->GetBlobData(FField, FBuffer) : GetBlobFromRecord(FField);
  // Reads no further than the blob's end: with 10 bytes, position 8 and Count 5, two bytes are
  // returned. At or behind the end n is zero or negative and the result is 0.
  const Int64 n = std::min(Count, static_cast<Int64>(blob.size()) - FPosition);
  if (n <= 0) return 0;
  std::memcpy(Buffer, blob.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

Int64 TMemBlobStream::Write(const void* Buffer, Int64 Count) {
  if (!FOpened || !FCached || FMode == bmRead || FPosition < 0 || Count <= 0) return 0;
  TBytes& blob = FDataSet->GetBlobData(FField, FBuffer);
  // The array grows when the write goes past its end but does not shrink, so overwriting the
  // middle keeps the bytes behind it.
  if (static_cast<Int64>(blob.size()) < FPosition + Count) blob.resize(static_cast<size_t>(FPosition + Count));
  std::memcpy(blob.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  FModified = true;
  return Count;
}

Int64 TMemBlobStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: FPosition = Offset; break;
    case soCurrent: FPosition += Offset; break;
    // The offset is added to the size, so going back from the end takes a negative one: -4 with 10
    // bytes gives 6. The position is not limited here; Read and Write check for a negative one.
    case soEnd: FPosition = Offset + GetBlobSize(); break;
  }
  return FPosition;
}

// Empties the whole blob regardless of the position, which stays as it is. In read mode, or on a
// stored row, nothing happens.
void TMemBlobStream::Truncate() {
  if (!FOpened || !FCached || FMode == bmRead) return;
  FDataSet->GetBlobData(FField, FBuffer).clear();
  FModified = true;
}
