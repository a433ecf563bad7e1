/*
 * Implements the fields of a data set, converting between program values and the native bytes of
 * one column in the active record. Reads first ask for a pointer into the record and fall back to
 * a copy made by the data set; writes pack a native buffer and go through SetData, which checks
 * the data set's state. While a value is being validated, reads return that value instead of the
 * stored one. Blob fields leave this path and work through a stream opened by the data set. Field
 * definitions create the fields, and the field lists keep their order and find them by name or
 * number.
 */
#include "sys/data/DB.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sys/data/DBConsts.h"
#include "sys/data/DataSet.h"
#include "sys/system/DateUtils.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/PropInfo.h"
#include "sys/system/TimeStamp.h"
#include "sys/system/ScopeExit.h"

using namespace DBConsts;

namespace {
// Indexed by the type's number, so the order must stay that of TFieldType.
const Char* const kFieldTypeNames[FieldTypeCount] = {
    u"ftUnknown", u"ftString", u"ftSmallint", u"ftInteger", u"ftWord", u"ftBoolean", u"ftFloat",
    u"ftCurrency", u"ftBCD", u"ftDate", u"ftTime", u"ftDateTime", u"ftBytes", u"ftVarBytes", u"ftAutoInc",
    u"ftBlob", u"ftMemo", u"ftGraphic", u"ftFmtMemo", u"ftParadoxOle", u"ftDBaseOle", u"ftTypedBinary",
    u"ftCursor", u"ftFixedChar", u"ftWideString", u"ftLargeint", u"ftADT", u"ftArray", u"ftReference",
    u"ftDataSet", u"ftOraBlob", u"ftOraClob", u"ftVariant", u"ftInterface", u"ftIDispatch", u"ftGuid",
    u"ftTimeStamp", u"ftFMTBcd", u"ftFixedWideChar", u"ftWideMemo", u"ftOraTimeStamp", u"ftOraInterval",
    u"ftLongWord", u"ftShortint", u"ftByte", u"ftExtended", u"ftConnection", u"ftParams", u"ftStream",
    u"ftTimeStampOffset", u"ftObject", u"ftSingle"};

// Reads a native value of a fixed size from the active record.
template <class T>
bool ReadNative(const TField* field, T& value) {
  // The in-place read has three outcomes: false means that it cannot answer and the copying read
  // must, true with a null pointer means a null field, and true with a pointer gives the bytes.
  // They are copied out with memcpy because a value in a record need not be aligned.
  const Byte* data;
  if (field->GetDataInPlace(data)) {
    if (!data) return false;
    std::memcpy(&value, data, sizeof(T));
    return true;
  }
  // GetData fills the native size of the field's type, so T must have exactly that size.
  alignas(8) Byte buf[sizeof(T)];
  if (!field->GetData(buf)) return false;
  std::memcpy(&value, buf, sizeof(T));
  return true;
}
template <class T>
void WriteNative(TField* field, T value) {
  field->SetData(&value);
}
}  // namespace

String FieldTypeName(TFieldType type) {
  // A number beyond the table gives an empty text instead of a read past its end.
  return type < FieldTypeCount ? String(kFieldTypeNames[type]) : String();
}

bool IsBlobType(TFieldType type) {
  switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

// The size of a value in the native buffer, terminators and length prefix included. With size 20 a
// string takes 21 bytes and a wide string 42; variable bytes of size 16 take 18. Types without a
// fixed buffer, blobs among them, give 0.
Integer NativeDataSize(TFieldType type, Integer size) {
  switch (type) {
    case ftString: case ftFixedChar: return size + 1;
    case ftWideString: case ftFixedWideChar: return (size + 1) * 2;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftDateTime: return 8;
    case ftBCD: return 34;
    case ftGuid: return 39;
    case ftBytes: return size;
    case ftVarBytes: return size + 2;
    case ftVariant: return static_cast<Integer>(sizeof(Variant));
    default: return 0;
  }
}

void DatabaseError(const String& message, TComponent* component) {
  // Throws on both paths, so callers put no return after it. A named component goes in front, as
  // in "Orders: message".
  if (component && !component->Name().empty()) throw EDatabaseError(component->Name() + u": " + message);
  throw EDatabaseError(message);
}

void DatabaseErrorFmt(const String& message, TOpenArray args, TComponent* component) {
  DatabaseError(Format(message, args), component);
}

// --- Native formats ---
namespace NativeFormat {
// The buffer must hold size + 1 bytes. The length is cut after conversion, so size counts bytes
// and not characters. With size 5 and "ab", two bytes are copied and four zeros follow, so no old
// content stays behind.
void PutAnsi(void* buffer, Integer size, const String& value) {
  AnsiString bytes = StringToAnsi(value);
  size_t n = std::min(bytes.size(), static_cast<size_t>(size));
  std::memcpy(buffer, bytes.data(), n);
  std::memset(static_cast<Byte*>(buffer) + n, 0, static_cast<size_t>(size) + 1 - n);
}

namespace {
// The page's characters byte by byte, made once from the shared encoding; 0 where a byte
// does not stand for exactly one character (such texts take the encoding's own path).
struct TAnsiTable {
  Char Chars[256] = {};
  TAnsiTable() {
    // Byte 0 is left out because it ends the text and its entry must read as unmapped.
    for (int b = 1; b < 256; ++b) {
      char c = static_cast<char>(b);
      String s = AnsiToString(std::string_view(&c, 1));
      if (s.size() == 1) Chars[b] = s[0];
    }
  }
};
}  // namespace

String GetAnsi(const void* buffer, Integer size) {
  // Field reads are the hot path of every grid and export: sixteen bytes at a time, the
  // bytes above ASCII through a table made once.
  static const TAnsiTable table;
  const Byte* p = static_cast<const Byte*>(buffer);
  const char* text = reinterpret_cast<const char*>(p);
  const size_t limit = size > 0 ? static_cast<size_t>(size) : 0;
  Char chars[256];
  // Text slots beyond the local array are measured up to the first zero and converted in one call.
  if (limit > std::size(chars)) return AnsiToString(std::string_view(text, strnlen(text, limit)));
  size_t n = 0;
  // Gathers over the whole text whether some byte had no single character; the choice of result is
  // made once at the end.
  unsigned unmapped = 0;
#ifdef __SSE2__
  // A block is read only when all sixteen bytes lie inside the slot; the loop after this one takes
  // the rest.
  for (; limit - n >= 16; n += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
    const unsigned zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    // Marks the bytes before the first zero: with the zero at position 3 the mask is binary 111.
    // Without it, leftovers behind the terminator could set unmapped.
    const unsigned keep = zero ? (1u << __builtin_ctz(zero)) - 1 : 0xFFFFu;
    // ASCII stands for itself; only the bytes above it go through the table.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + n), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + n + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    // The sign bits mark the bytes above ASCII. Clearing the lowest set bit in each pass visits
    // just those, so plain ASCII text costs nothing here.
    for (unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v)) & keep; high; high &= high - 1) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(high));
      const Char c = table.Chars[p[n + k]];
      chars[n + k] = c;
      unmapped |= c == 0;
    }
    if (zero) {
      n += static_cast<size_t>(__builtin_ctz(zero));
      return unmapped ? AnsiToString(std::string_view(text, n)) : String(chars, n);
    }
  }
#endif
  for (; n < limit && p[n]; ++n) {
    Char c = table.Chars[p[n]];
    chars[n] = c;
    unmapped |= c == 0;
  }
  // A byte the page does not map to exactly one character takes the encoding's own path.
  return unmapped ? AnsiToString(std::string_view(text, n)) : String(chars, n);
}

// Like PutAnsi but counted in UTF-16 units: the buffer must hold size + 1 of them, longer text is
// cut and the remainder is zeroed.
void PutWide(void* buffer, Integer size, const String& value) {
  size_t n = std::min(value.size(), static_cast<size_t>(size));
  std::memcpy(buffer, value.data(), n * 2);
  std::memset(static_cast<Byte*>(buffer) + n * 2, 0, (static_cast<size_t>(size) + 1 - n) * 2);
}

namespace {
// The text of n units at bytes: copied once where the units are aligned, else through a
// zeroed string.
inline String WideOfLength(const Byte* bytes, size_t n) {
  // Reading units through a misaligned pointer is undefined, so that case is copied as bytes.
  if (reinterpret_cast<uintptr_t>(bytes) % alignof(Char) == 0) return String(reinterpret_cast<const Char*>(bytes), n);
  String s(n, u'\0');
  std::memcpy(s.data(), bytes, n * 2);
  return s;
}
}  // namespace

String GetWide(const void* buffer, Integer size) {
  // The length first, so the text is built once at its size; units are read unaligned.
  const Byte* bytes = static_cast<const Byte*>(buffer);
  size_t n = 0;
  const size_t limit = size > 0 ? static_cast<size_t>(size) : 0;
#ifdef __SSE2__
  // Eight units at a time while they lie inside the slot.
  for (; limit - n >= 8; n += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * n));
    const unsigned zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())));
    if (zero) {
      // The mask has two bits for each unit: if unit 3 is the first zero, the lowest set bit is 6,
      // and half of it is 3.
      n += static_cast<size_t>(__builtin_ctz(zero)) / 2;
      return WideOfLength(bytes, n);
    }
  }
#endif
  while (n < limit && (bytes[2 * n] | bytes[2 * n + 1]) != 0) ++n;
  return WideOfLength(bytes, n);
}

void PutDateTimeChecked(void* buffer, TFieldType type, TDateTime value) {
  // A date is stored as a 4-byte day number, a time as 4 bytes of milliseconds within the day, and
  // the rest as an 8-byte double counting milliseconds over days and time together.
  TTimeStamp ts = DateTimeToTimeStamp(value);
  switch (type) {
    case ftDate: std::memcpy(buffer, &ts.Date, 4); break;
    case ftTime: std::memcpy(buffer, &ts.Time, 4); break;
    default: {
      double ms = TimeStampToMSecs(ts);
      std::memcpy(buffer, &ms, 8);
    }
  }
}

// Tells whether the stored value can be converted without the checked path: a day from 1 to
// 3652059, a time below one full day, or whole milliseconds within those same days.
bool IsPlainDateTime(const void* buffer, TFieldType type) {
  switch (type) {
    case ftDate: {
      int32_t day;
      std::memcpy(&day, buffer, 4);
      return day > 0 && day <= 3652059;
    }
    case ftTime: {
      int32_t ms;
      std::memcpy(&ms, buffer, 4);
      return ms >= 0 && ms < 86400000;
    }
    case ftDateTime: {
      double ms;
      std::memcpy(&ms, buffer, 8);
      constexpr double kDay = 86400000.0, kEnd = 3652060.0 * kDay;
      // The range is tested before the cast, because converting a double too large for Int64 is
      // undefined. NaN fails the first comparison already.
      return ms >= kDay && ms < kEnd && static_cast<double>(static_cast<Int64>(ms)) == ms;
    }
    default: return false;
  }
}

TDateTime GetDateTime(const void* buffer, TFieldType type) {
  TTimeStamp ts;
  switch (type) {
    case ftDate:
      std::memcpy(&ts.Date, buffer, 4);
      return TimeStampToDateTime(ts);
    case ftTime:
      std::memcpy(&ts.Time, buffer, 4);
      // Only the time is stored; with DateDelta as the date, the day part of the result is 0.
      ts.Date = DateDelta;
      return TimeStampToDateTime(ts);
    default: {
      double ms;
      std::memcpy(&ms, buffer, 8);
      // Whole milliseconds of a valid day, as the writes store them, convert directly;
      // the rest takes the checked path with its rounding and errors.
      TDateTime value;
      if (PlainDateTimeValue(ms, value)) return value;
      return TimeStampToDateTime(MSecsToTimeStamp(ms));
    }
  }
}

void PutVarBytes(void* buffer, Integer size, const TBytes& value) {
  // The length is the smallest of the value's, the field's and what the 2-byte prefix can express.
  // Bytes behind the value are not touched, so the caller hands in a zeroed buffer.
  Word n = static_cast<Word>(std::min<size_t>({value.size(), static_cast<size_t>(size), 0xFFFF}));
  std::memcpy(buffer, &n, 2);
  if (n) std::memcpy(static_cast<Byte*>(buffer) + 2, value.data(), n);
}

TBytes GetVarBytes(const void* buffer, Integer size) {
  // The stored length is limited to the field's size before the bytes are taken, which keeps the
  // copy inside the slot.
  Word n;
  std::memcpy(&n, buffer, 2);
  // A length beyond the field's size is never trusted.
  if (n > size) n = static_cast<Word>(size);
  const Byte* p = static_cast<const Byte*>(buffer) + 2;
  return TBytes(p, p + n);
}

// The buffer must already hold a constructed Variant: the assignment first lets go of the value
// that is there.
void PutVariant(void* buffer, const Variant& value) { *static_cast<Variant*>(buffer) = value; }
Variant GetVariant(const void* buffer) { return *static_cast<const Variant*>(buffer); }
void ClearVariant(void* buffer) { static_cast<Variant*>(buffer)->Clear(); }
}  // namespace NativeFormat

// --- TField ---
PM_CLASS_IMPL(EDatabaseError)
PM_CLASS_IMPL(TField)

TField::TField(TComponent* owner) : TComponent(owner) {}

void TField::BeforeDestruction() {
  // Takes the field out of its parent and its data set first, so neither list keeps a pointer to a
  // destroyed field.
  SetParentField(nullptr);
  if (fDataSet) {
    fDataSet->Fields()->Remove(this);
    fDataSet = nullptr;
  }
  inherited::BeforeDestruction();
}

void TField::SetDataSet(TDataSet* value) {
  if (value == fDataSet) return;
  // Neither the old nor the new data set may be open, because an open one has its records laid out
  // for its present fields.
  CheckInactive();
  if (value && value->Active()) DatabaseError(SDataSetOpen, value);
  if (fDataSet) fDataSet->Fields()->Remove(this);
  fDataSet = nullptr;
  // The offset belonged to the old data set's record; -1 sends in-place reads to the data set
  // until a new one is set.
  SetInPlaceOffset(-1);
  if (value) {
    value->Fields()->Add(this);
    fDataSet = value;
  }
}

void TField::CheckInactive() const {
  if (fDataSet && fDataSet->Active()) DatabaseError(SDataSetOpen, fDataSet);
}

void TField::SetSize(Integer value) {
  CheckInactive();
  fSize = value;
}

Integer TField::Index() const {
  if (!fDataSet) return -1;
  const std::vector<TField*>& list = fDataSet->Fields()->List();
  // The remembered position is used only after a look at the list confirms it, so moves and
  // removals need not reset it. Otherwise a full search renews it.
  if (fIndexHint >= 0 && static_cast<size_t>(fIndexHint) < list.size() && list[static_cast<size_t>(fIndexHint)] == this)
    return fIndexHint;
  fIndexHint = fDataSet->Fields()->IndexOf(this);
  return fIndexHint;
}

namespace {
// Climbs the chain of parents, so elements nested several levels deep count too.
bool IsElementOf(const TField* field, const TField* root) {
  for (const TField* p = field->ParentField(); p; p = p->ParentField())
    if (p == root) return true;
  return false;
}
// One past the field at `index` and the elements that follow it.
Integer BlockEnd(const TFields* fields, Integer index) {
  // Relies on the elements standing directly behind their root: a root at 2 with elements at 3 and
  // 4 gives 5.
  TField* root = fields->Fields(index);
  Integer end = index + 1;
  while (end < fields->Count() && IsElementOf(fields->Fields(end), root)) ++end;
  return end;
}
}  // namespace

void TField::SetIndex(Integer value) {
  if (!fDataSet) return;
  TFields* fields = fDataSet->Fields();
  const Integer from = fields->IndexOf(this);
  if (from < 0 || fields->Count() == 0) return;
  value = std::clamp(value, 0, fields->Count() - 1);
  // A structured field moves with its elements, before or past the whole block it lands on.
  const Integer end = BlockEnd(fields, from);
  // A target inside the field's own block would mean moving it into itself, so nothing happens.
  if (value >= from && value < end) return;
  std::vector<TField*> block(fields->List().begin() + from, fields->List().begin() + end);
  if (value < from) {
    // Moving up, the block's parts take consecutive places from the target on: a block at 4 and 5
    // sent to 1 ends at 1 and 2.
    for (size_t k = 0; k < block.size(); ++k) fields->SetFieldIndex(block[k], value + static_cast<Integer>(k));
  } else {
    const Integer last = BlockEnd(fields, value) - 1;
    // Moving down, every part goes to the same last place, since each removal shifts the earlier
    // ones left. In A, a1, B, C with A sent to 2, the steps give a1, B, A, C and then B, A, a1, C.
    for (TField* f : block) fields->SetFieldIndex(f, last);
  }
  if (fDataSet->Active()) fDataSet->DataEvent(deLayoutChange, 0);
}

String TField::FullName() const {
  // An array's elements carry its name already ("Items[0]").
  if (!fParentField || fParentField->DataType() == ftArray) return fFieldName;
  return fParentField->FullName() + u"." + fFieldName;
}

void TField::SetParentField(TObjectField* value) {
  if (value == fParentField) return;
  // The old parent's list lets go before the new one takes the field, so it is not an element of
  // two parents at once.
  if (fParentField) fParentField->Fields()->Remove(this);
  fParentField = value;
  if (value) value->Fields()->Add(this);
}

bool TField::CanModify() const {
  // Lookup and calculated fields get their values from elsewhere, and a field without a data set
  // has no place to write to; for the rest the data set decides.
  if (fReadOnly || fFieldKind == fkLookup || fFieldKind == fkCalculated || !fDataSet) return false;
  return fDataSet->CanModify();
}

bool TField::GetData(void* buffer) const {
  // The copying read: false means null, and a null buffer just asks whether there is a value.
  if (!fDataSet) DatabaseErrorFmt(SFieldCannotBeRead, {DisplayName()});
  if (fValidating) {
    // Inside OnValidate the field shows the value being written.
    if (!buffer) return true;
    // A Variant may own memory, so it is assigned; copying its raw bytes would leave two owners of
    // one value.
    if (fDataType == ftVariant) *static_cast<Variant*>(buffer) = *static_cast<const Variant*>(fValidating);
    else std::memcpy(buffer, fValidating, static_cast<size_t>(DataSize()));
    return true;
  }
  return fDataSet->GetFieldData(const_cast<TField*>(this), buffer);
}

// True means the question is answered: data is then null for a null field, or points into the
// record. False means the caller must use GetData. The pointer is good only as long as the record
// buffer stays as it is, so callers copy the value at once.
bool TField::GetDataInPlace(const Byte*& data) const {
  // The hot read of grids and walks: no call into the data set.
  if (fInPlaceOffset >= 0 && fDataSet && !fValidating && fDataType != ftVariant && fDataSet->State() == dsBrowse) {
    const Byte* buffer = fDataSet->BrowseBuffer();
    // No record reads as null. With a presence byte at offset 10 the value starts at 11, and a
    // zero byte there means null. The plain-dates form is used directly only if the stored value
    // passes IsPlainDateTime; otherwise the data set answers.
    if (!buffer) data = nullptr;
    else if (fInPlaceForm == ipPresenceByte) data = buffer[fInPlaceOffset] ? buffer + fInPlaceOffset + 1 : nullptr;
    else if (fInPlaceForm == ipValue || NativeFormat::IsPlainDateTime(buffer + fInPlaceOffset, fDataType))
      data = buffer + fInPlaceOffset;
    else return fDataSet->GetFieldDataInPlace(const_cast<TField*>(this), data);
    return true;
  }
  return GetDataInPlaceFromDataSet(data);
}

void TField::SetFieldName(const String& value) {
  fFieldName = value;
  // Tells the list about the new name, since fields are looked up by it.
  if (fDataSet && fDataSet->Fields()) fDataSet->Fields()->FieldChanged();
}

TField::TDirectRead TField::DirectReadOfClass() const {
  // Compares the exact class and not the ancestry: a descendant may read its value in its own way,
  // and so gets drNone.
  const std::type_info& type = typeid(*this);
  // Stands before the test of the plain-dates form, so a date-time field keeps its direct read in
  // that form too.
  if (type == typeid(TDateTimeField) && fDataType == ftDateTime) return drDateTime;
  // The plain-dates form holds other values only for the data set to read.
  if (fInPlaceForm == ipPlainDateTime) return drNone;
  if (type == typeid(TIntegerField) || type == typeid(TAutoIncField)) return drInt32;
  if (type == typeid(TFloatField) || type == typeid(TCurrencyField)) return drDouble;
  if (type == typeid(TStringField) || type == typeid(TWideStringField))
    return fDataType == ftWideString || fDataType == ftFixedWideChar ? drWide : drAnsi;
  return drNone;
}

bool TField::GetDataInPlaceFromDataSet(const Byte*& data) const {
  // Inside OnValidate the value being written shows: only the copying read knows it.
  if (!fDataSet || fValidating || fDataType == ftVariant) return false;
  return fDataSet->GetFieldDataInPlace(const_cast<TField*>(this), data);
}

bool TField::GetData(TBytes& buffer) const {
  // The buffer gets the native size and zeros, so it holds defined bytes even when the field is
  // null and nothing is copied.
  buffer.assign(static_cast<size_t>(DataSize()), 0);
  return GetData(buffer.data());
}

void TField::SetData(const void* buffer) {
  if (!fDataSet) DatabaseErrorFmt(SFieldCannotBeRead, {DisplayName()});
  TDataSetState st = fDataSet->State();
  // Besides editing and inserting, the states for search keys, filters, calculated fields and new
  // values may write; in others, plain browsing included, this raises.
  if (st != dsEdit && st != dsInsert && st != dsSetKey && st != dsCalcFields && st != dsFilter &&
      st != dsNewValue && st != dsInternalCalc)
    DatabaseError(SNotEditing, fDataSet);
  // The read-only flag guards the user's data. Search keys, filter values and calculated results
  // are not that, so they pass.
  if (fReadOnly && st != dsSetKey && st != dsFilter && st != dsCalcFields && st != dsInternalCalc)
    DatabaseErrorFmt(SFieldReadOnly, {DisplayName()}, fDataSet);
  fDataSet->SetFieldData(this, buffer);
}

bool TField::IsNull() const {
  // A null buffer asks only whether there is a value.
  return !GetData(static_cast<void*>(nullptr));
}

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  // The earlier pointer is put back even if the handler raises, and a validation started within
  // another one returns to the outer value.
  const void* saved = fValidating;
  fValidating = buffer;
  TScopeExit atEnd([&] { fValidating = saved; });
  if (buffer) OnValidate(this);
  else {
    fValidating = nullptr;
    OnValidate(this);
  }
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::FocusControl() {
  // The links get the field's reference; the one that focuses its control clears it.
  TField* field = this;
  // The event carries the address of a local variable, so it must be handled before DataEvent
  // returns.
  if (fDataSet && fDataSet->Active()) fDataSet->DataEvent(deFocusControl, reinterpret_cast<NativeInt>(&field));
}

void TField::SetAsVariant(const Variant& v) {
  // Null and Empty both clear the field, so SetVarValue is reached only with a real value.
  if (v.IsNull() || v.IsEmpty()) Clear();
  else SetVarValue(v);
}

String TField::GetTextValue(bool displayText) const {
  // A handler replaces the field's own text completely; what it leaves unset stays empty.
  if (OnGetText) {
    String text;
    OnGetText(const_cast<TField*>(this), text, displayText);
    return text;
  }
  return GetText(displayText);
}

void TField::SetText(const String& value) {
  if (OnSetText) OnSetText(this, value);
  else SetTextValue(value);
}

void TField::AccessError(const Char* typeName) const {
  DatabaseErrorFmt(SFieldAccessError, {DisplayName(), String(typeName)});
}

void TField::ConvertError(const Char* fmt, const String& text) const {
  throw EConvertError(Format(fmt, {text, DisplayName()}));
}

// The base conversions raise, and as AccessError does not return, they need no return value. A
// field class overrides those that make sense for its type.
String TField::GetAsString() const { AccessError(u"String"); }
void TField::SetAsStringValue(const String&) { AccessError(u"String"); }
Integer TField::GetAsInteger() const { AccessError(u"Integer"); }
void TField::SetAsIntegerValue(Integer) { AccessError(u"Integer"); }
Int64 TField::GetAsLargeInt() const { AccessError(u"LargeInt"); }
void TField::SetAsLargeIntValue(Int64) { AccessError(u"LargeInt"); }
double TField::GetAsFloat() const { AccessError(u"Float"); }
void TField::SetAsFloatValue(double) { AccessError(u"Float"); }
// Currency goes through the float conversion, so a class that supports Float supports this as
// well.
Currency TField::GetAsCurrency() const { return Currency::FromDouble(GetAsFloat()); }
void TField::SetAsCurrencyValue(Currency v) { SetAsFloatValue(v.ToDouble()); }
bool TField::GetAsBoolean() const { AccessError(u"Boolean"); }
void TField::SetAsBooleanValue(bool) { AccessError(u"Boolean"); }
TDateTime TField::GetAsDateTime() const { AccessError(u"DateTime"); }
void TField::SetAsDateTimeValue(TDateTime) { AccessError(u"DateTime"); }
TBytes TField::GetAsBytes() const {
  TBytes b;
  // Types without a fixed native size and null fields both give an empty array.
  if (DataSize() == 0 || !GetData(b)) return {};
  return b;
}
void TField::SetAsBytesValue(const TBytes& v) {
  // SetData reads the full native size from the pointer, so a shorter array would be read past its
  // end.
  if (static_cast<Integer>(v.size()) < DataSize()) AccessError(u"Bytes");
  SetData(v.data());
}
Variant TField::GetAsVariant() const { AccessError(DBConsts::SVariant); }
void TField::SetVarValue(const Variant&) { AccessError(DBConsts::SVariant); }

// --- TStringField ---
PM_CLASS_IMPL(TStringField)

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  SetSize(20);
}

// The result tells null from an empty text, which the text alone cannot. The data type, not the
// class, decides between bytes and UTF-16 units.
bool TStringField::GetValue(String& value) const {
  const bool wide = DataType() == ftWideString || DataType() == ftFixedWideChar;
  const Byte* data;
  if (GetDataInPlace(data)) {
    if (!data) {
      value.clear();
      return false;
    }
    value = wide ? NativeFormat::GetWide(data, Size()) : NativeFormat::GetAnsi(data, Size());
    return true;
  }
  Integer n = DataSize();
  // Values of up to 256 bytes are read on the stack; longer ones need an allocation.
  Byte small[256];
  TBytes big;
  Byte* buf = small;
  if (n > static_cast<Integer>(sizeof(small))) {
    big.resize(static_cast<size_t>(n));
    buf = big.data();
  }
  if (!GetData(buf)) {
    value.clear();
    return false;
  }
  value = wide ? NativeFormat::GetWide(buf, Size()) : NativeFormat::GetAnsi(buf, Size());
  return true;
}

String TStringField::GetAsString() const {
  String s;
  GetValue(s);
  return s;
}

void TStringField::SetAsStringValue(const String& v) {
  Integer n = DataSize();
  // The native size is one byte more than Size, just what PutAnsi fills, terminator included.
  TBytes buf(static_cast<size_t>(n));
  NativeFormat::PutAnsi(buf.data(), Size(), v);
  SetData(buf.data());
}

Integer TStringField::GetAsInteger() const {
  Integer v;
  String s = GetAsString();
  // A null field reads as empty text, which is no number, so this raises where an integer field
  // gives 0.
  if (!TryStrToInt(Trim(s), v)) ConvertError(SNotIntegerValue, s);
  return v;
}

Int64 TStringField::GetAsLargeInt() const {
  Int64 v;
  String s = GetAsString();
  if (!TryStrToInt64(Trim(s), v)) ConvertError(SNotIntegerValue, s);
  return v;
}

double TStringField::GetAsFloat() const {
  double v;
  String s = GetAsString();
  if (!TryStrToFloat(s, v, FormatSettings())) ConvertError(SNotFloatValue, s);
  return v;
}

void TStringField::SetAsFloatValue(double v) { SetAsStringValue(FloatToStr(v, FormatSettings())); }

bool TStringField::GetAsBoolean() const {
  String s = GetAsString();
  // Empty and null text count as false. After that the first letter alone decides: "Yes" is true,
  // "no" is false, and "1" raises.
  if (s.empty()) return false;
  Char c = s[0];
  if (c == u'T' || c == u't' || c == u'Y' || c == u'y') return true;
  if (c == u'F' || c == u'f' || c == u'N' || c == u'n') return false;
  ConvertError(SNotBooleanValue, s);
}

void TStringField::SetAsBooleanValue(bool v) { SetAsStringValue(v ? u"T" : u"F"); }

TDateTime TStringField::GetAsDateTime() const { return StrToDateTime(GetAsString(), FormatSettings()); }
void TStringField::SetAsDateTimeValue(TDateTime v) { SetAsStringValue(DateTimeToStr(v, FormatSettings())); }

Variant TStringField::GetAsVariant() const {
  String s;
  // Keeps null apart from an empty string, which GetAsString returns alike.
  if (!GetValue(s)) return Variant::Null();
  return Variant(s);
}

// --- TWideStringField ---
PM_CLASS_IMPL(TWideStringField)

TWideStringField::TWideStringField(TComponent* owner) : TStringField(owner) { SetDataType(ftWideString); }

String TWideStringField::GetAsString() const {
  String s;
  GetValue(s);
  return s;
}

void TWideStringField::SetAsStringValue(const String& v) {
  // Sized as (Size + 1) * 2 bytes, the room that PutWide fills.
  TBytes buf(static_cast<size_t>(DataSize()));
  NativeFormat::PutWide(buf.data(), Size(), v);
  SetData(buf.data());
}

// --- Numbers ---
PM_CLASS_IMPL(TNumericField)

TNumericField::TNumericField(TComponent* owner) : TField(owner) { SetAlignment(taRightJustify); }

PM_CLASS_IMPL(TIntegerField)

TIntegerField::TIntegerField(TComponent* owner) : TNumericField(owner) { SetDataType(ftInteger); }

bool TIntegerField::IsValidChar(Char c) const { return c == u'+' || c == u'-' || IsDigit(c); }

// Widens the stored number to 64 bits. Conversions, range checks and texts work on that, so a
// narrower or wider integer class needs just its own GetValue and PutValue.
bool TIntegerField::GetValue(Int64& value) const {
  int32_t v;
  if (!ReadNative(this, v)) return false;
  value = v;
  return true;
}

void TIntegerField::CheckRange(Int64 value, Int64 lo, Int64 hi) const {
  // Both limits at 0 mean that none is set. With just a maximum of 10, the minimum of 0 counts
  // too. The limits can narrow the type's range but not widen it: a maximum of 100000 on a small
  // integer stays 32767.
  if (fMinValue != 0 || fMaxValue != 0) {
    lo = std::max(lo, fMinValue);
    hi = std::min(hi, fMaxValue);
  }
  if (value < lo || value > hi)
    DatabaseErrorFmt(SFieldRangeError,
                     {static_cast<double>(value), DisplayName(), static_cast<double>(lo), static_cast<double>(hi)});
}

void TIntegerField::PutValue(Int64 value) {
  // The check must come before the cast, which would otherwise cut off the high bits without
  // notice.
  CheckRange(value, INT32_MIN, INT32_MAX);
  WriteNative(this, static_cast<int32_t>(value));
}

String TIntegerField::GetAsString() const {
  Int64 v;
  return GetValue(v) ? IntToStr(v) : String();
}

void TIntegerField::SetAsStringValue(const String& v) {
  // An empty text means null, not 0.
  if (v.empty()) {
    Clear();
    return;
  }
  Int64 n;
  // Parsed as 64 bits first, so "3000000000" is reported as out of range and not as bad text.
  if (!TryStrToInt64(Trim(v), n)) ConvertError(SNotIntegerValue, v);
  PutValue(n);
}

Integer TIntegerField::GetAsInteger() const {
  Int64 v;
  if (!GetValue(v)) return 0;
  // Matters for the 64-bit descendant, which inherits this method.
  if (v < INT32_MIN || v > INT32_MAX) throw ERangeError();
  return static_cast<Integer>(v);
}

Int64 TIntegerField::GetAsLargeInt() const {
  Int64 v;
  return GetValue(v) ? v : 0;
}

void TIntegerField::SetAsFloatValue(double v) {
  // The bound lies just under the 64-bit limit, so the rounding cannot overflow. Written as a
  // negated range, the test also refuses NaN. Halves round away from zero: 2.5 becomes 3.
  if (!(v >= -9.2e18 && v <= 9.2e18))
    DatabaseErrorFmt(SFieldRangeError, {v, DisplayName(), -9.2e18, 9.2e18});
  PutValue(static_cast<Int64>(std::llround(v)));
}

Variant TIntegerField::GetAsVariant() const {
  Int64 v;
  if (!GetValue(v)) return Variant::Null();
  // Large integers keep 64 bits in the variant; the other types fit in 32.
  return DataType() == ftLargeint ? Variant(static_cast<long long>(v)) : Variant(static_cast<int>(v));
}

String TIntegerField::GetText(bool displayText) const {
  Int64 v;
  if (!GetValue(v)) return String();
  // The edit format is used only for edit text and only if set; otherwise the display format
  // serves both.
  const String& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  if (fmt.empty()) return IntToStr(v);
  return FormatFloat(fmt, static_cast<double>(v), FormatSettings());
}

PM_CLASS_IMPL(TSmallintField)

TSmallintField::TSmallintField(TComponent* owner) : TIntegerField(owner) { SetDataType(ftSmallint); }

bool TSmallintField::GetValue(Int64& value) const {
  int16_t v;
  if (!ReadNative(this, v)) return false;
  value = v;
  return true;
}

void TSmallintField::PutValue(Int64 value) {
  CheckRange(value, INT16_MIN, INT16_MAX);
  WriteNative(this, static_cast<int16_t>(value));
}

PM_CLASS_IMPL(TWordField)

TWordField::TWordField(TComponent* owner) : TIntegerField(owner) { SetDataType(ftWord); }

bool TWordField::GetValue(Int64& value) const {
  // Read as unsigned, so the stored bits of 65535 do not come out as -1.
  uint16_t v;
  if (!ReadNative(this, v)) return false;
  value = v;
  return true;
}

void TWordField::PutValue(Int64 value) {
  CheckRange(value, 0, UINT16_MAX);
  WriteNative(this, static_cast<uint16_t>(value));
}

PM_CLASS_IMPL(TAutoIncField)

TAutoIncField::TAutoIncField(TComponent* owner) : TIntegerField(owner) { SetDataType(ftAutoInc); }

PM_CLASS_IMPL(TLargeintField)

TLargeintField::TLargeintField(TComponent* owner) : TIntegerField(owner) { SetDataType(ftLargeint); }

bool TLargeintField::GetValue(Int64& value) const { return ReadNative(this, value); }

void TLargeintField::PutValue(Int64 value) {
  // The type's range takes in every Int64, so only the limits set on the field can refuse a value.
  CheckRange(value, INT64_MIN, INT64_MAX);
  WriteNative(this, value);
}

PM_CLASS_IMPL(TFloatField)

TFloatField::TFloatField(TComponent* owner) : TNumericField(owner) { SetDataType(ftFloat); }

bool TFloatField::IsValidChar(Char c) const {
  // The decimal separator follows the format settings, the same ones that parse the text later.
  return IsDigit(c) || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == FormatSettings().DecimalSeparator;
}

bool TFloatField::GetValue(double& value) const { return ReadNative(this, value); }

double TFloatField::GetAsFloat() const {
  double v;
  return GetValue(v) ? v : 0.0;
}

void TFloatField::SetAsFloatValue(double v) {
  // As with integers, two zeros mean no limits, and setting one of them makes the other count.
  if ((fMinValue != 0 || fMaxValue != 0) && (v < fMinValue || v > fMaxValue))
    DatabaseErrorFmt(SFieldRangeError, {v, DisplayName(), fMinValue, fMaxValue});
  WriteNative(this, v);
}

Integer TFloatField::GetAsInteger() const {
  // GetAsFloat turns null into 0.0, so a null field gives 0.
  double v = GetAsFloat();
  if (!(v >= INT32_MIN - 0.5 && v < INT32_MAX + 0.5)) throw ERangeError();
  return static_cast<Integer>(std::llround(v));
}

Int64 TFloatField::GetAsLargeInt() const {
  double v = GetAsFloat();
  if (!(v >= -9.2e18 && v <= 9.2e18)) throw ERangeError();
  return std::llround(v);
}

String TFloatField::GetAsString() const {
  double v;
  // The value itself, 15 significant digits: Precision and the formats shape the shown text only.
  return GetValue(v) ? FloatToStr(v, FormatSettings()) : String();
}

void TFloatField::SetAsStringValue(const String& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  double d;
  if (!TryStrToFloat(v, d, FormatSettings())) ConvertError(SNotFloatValue, v);
  SetAsFloatValue(d);
}

Variant TFloatField::GetAsVariant() const {
  double v;
  if (!GetValue(v)) return Variant::Null();
  // With the currency flag the variant has the fixed-point Currency type and not a double.
  return fCurrency ? Variant(Currency::FromDouble(v)) : Variant(v);
}

String TFloatField::GetText(bool displayText) const {
  double v;
  if (!GetValue(v)) return String();
  const String& fmt = displayText || EditFormat().empty() ? DisplayFormat() : EditFormat();
  const TFormatSettings& fs = FormatSettings();
  // A format wins over the currency flag. Without one, shown money carries its currency sign,
  // while edit text is a plain fixed number; other values use the general form and Precision.
  if (!fmt.empty()) return FormatFloat(fmt, v, fs);
  if (fCurrency)
    return FloatToStrF(v, displayText ? ffCurrency : ffFixed, fPrecision, fs.CurrencyDecimals, fs);
  return FloatToStrF(v, ffGeneral, fPrecision, 0, fs);
}

PM_CLASS_IMPL(TCurrencyField)

TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner) {
  // The stored value stays a double like the parent's; the type and the flag change only how it is
  // presented.
  SetDataType(ftCurrency);
  SetCurrency(true);
}

// --- TBooleanField ---
PM_CLASS_IMPL(TBooleanField)

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) { SetDataType(ftBoolean); }

void TBooleanField::SetDisplayValues(const String& value) {
  fDisplayValues = value;
  if (value.empty()) {
    fTextTrue = u"True";
    fTextFalse = u"False";
    return;
  }
  // "Yes;No" gives the two texts. Without a semicolon the whole value is the text for true and
  // false shows as empty.
  size_t semi = value.find(u';');
  fTextTrue = value.substr(0, semi);
  fTextFalse = semi == String::npos ? String() : value.substr(semi + 1);
}

Integer TBooleanField::DefaultDisplayWidth() const {
  return static_cast<Integer>(std::max(fTextTrue.size(), fTextFalse.size()));
}

bool TBooleanField::GetAsBoolean() const {
  uint16_t v;
  // Stored in 16 bits: a value other than 0 is true, and null reads as false.
  return ReadNative(this, v) && v != 0;
}

void TBooleanField::SetAsBooleanValue(bool v) { WriteNative(this, static_cast<uint16_t>(v ? 1 : 0)); }

String TBooleanField::GetAsString() const {
  uint16_t v;
  if (!ReadNative(this, v)) return String();
  return v ? fTextTrue : fTextFalse;
}

void TBooleanField::SetAsStringValue(const String& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  // A leading part of either text will do, as typed into an editor.
  auto matches = [&](const String& full) { return !full.empty() && v.size() <= full.size() && SameText(v, full.substr(0, v.size())); };
  // The text for true is tried first, so with "On;Off" a typed "O", which begins both, sets true.
  if (matches(fTextTrue)) SetAsBooleanValue(true);
  else if (matches(fTextFalse)) SetAsBooleanValue(false);
  else ConvertError(SNotBooleanValue, v);
}

Variant TBooleanField::GetAsVariant() const {
  uint16_t v;
  if (!ReadNative(this, v)) return Variant::Null();
  return Variant(v != 0);
}

// --- Dates and times ---
PM_CLASS_IMPL(TDateTimeField)

TDateTimeField::TDateTimeField(TComponent* owner) : TField(owner) { SetDataType(ftDateTime); }

bool TDateTimeField::GetValue(TDateTime& value) const {
  alignas(8) Byte buf[8];
  const Byte* data;
  // Uses the record's bytes where they can be reached and the local copy otherwise; a null pointer
  // after a successful call means null.
  if (!GetDataInPlace(data)) {
    if (!GetData(buf)) return false;
    data = buf;
  } else if (!data) {
    return false;
  }
  value = NativeFormat::GetDateTime(data, DataType());
  return true;
}

TDateTime TDateTimeField::GetAsDateTime() const {
  TDateTime v;
  // Null becomes 0.0, the same as a stored zero date, so callers that must tell them apart use
  // IsNull or the variant.
  return GetValue(v) ? v : TDateTime(0.0);
}

void TDateTimeField::SetAsDateTimeValue(TDateTime v) {
  // Eight bytes hold the largest of the three layouts; dates and times fill the first four.
  alignas(8) Byte buf[8];
  NativeFormat::PutDateTime(buf, DataType(), v);
  SetData(buf);
}

void TDateTimeField::SetAsStringValue(const String& v) {
  if (v.empty()) {
    Clear();
    return;
  }
  const TFormatSettings& fs = FormatSettings();
  TDateTime d;
  // The parser follows the data type, so a date field refuses text that the date parser cannot
  // read and does not go on to try it as a date-time.
  bool ok = DataType() == ftDate ? TryStrToDate(v, d, fs)
            : DataType() == ftTime ? TryStrToTime(v, d, fs)
                                   : TryStrToDateTime(v, d, fs);
  if (!ok) throw EConvertError(Format(u"'%s' is not a valid date and time", {v}));
  SetAsDateTimeValue(d);
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime v;
  if (!GetValue(v)) return Variant::Null();
  return Variant(v);
}

String TDateTimeField::GetText(bool displayText) const {
  TDateTime v;
  if (!GetValue(v)) return String();
  const TFormatSettings& fs = FormatSettings();
  // The display format shapes shown text only. Edit text keeps the standard forms below: the short
  // date, the long time, or both together.
  if (displayText && !fDisplayFormat.empty()) return FormatDateTime(fDisplayFormat, v, fs);
  switch (DataType()) {
    case ftDate: return FormatDateTime(u"ddddd", v, fs);
    case ftTime: return FormatDateTime(u"tt", v, fs);
    default: return FormatDateTime(u"c", v, fs);
  }
}

PM_CLASS_IMPL(TDateField)

TDateField::TDateField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftDate); }

PM_CLASS_IMPL(TTimeField)

TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner) { SetDataType(ftTime); }

// --- Bytes ---
PM_CLASS_IMPL(TBinaryField)

TBinaryField::TBinaryField(TComponent* owner) : TField(owner) { SetSize(16); }

String TBinaryField::GetAsString() const {
  TBytes b = GetAsBytes();
  // Converted with the array's full length, so zero bytes do not end the text.
  return AnsiToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TBinaryField::SetAsStringValue(const String& v) {
  AnsiString a = StringToAnsi(v);
  SetAsBytesValue(TBytes(a.begin(), a.end()));
}

Variant TBinaryField::GetAsVariant() const {
  if (IsNull()) return Variant::Null();
  return Variant::FromBytes(GetAsBytes());
}

void TBinaryField::SetVarValue(const Variant& v) { SetAsBytesValue(v.AsBytes()); }

PM_CLASS_IMPL(TBytesField)

TBytesField::TBytesField(TComponent* owner) : TBinaryField(owner) { SetDataType(ftBytes); }

TBytes TBytesField::GetAsBytes() const {
  TBytes b;
  if (!GetData(b)) return {};
  return b;
}

void TBytesField::SetAsBytesValue(const TBytes& v) {
  TBytes buf(static_cast<size_t>(DataSize()), 0);
  // Longer values are cut and shorter ones filled with zeros, whereas the base class refuses short
  // input.
  std::memcpy(buf.data(), v.data(), std::min(v.size(), buf.size()));
  SetData(buf.data());
}

PM_CLASS_IMPL(TVarBytesField)

TVarBytesField::TVarBytesField(TComponent* owner) : TBinaryField(owner) { SetDataType(ftVarBytes); }

TBytes TVarBytesField::GetAsBytes() const {
  TBytes b;
  if (!GetData(b)) return {};
  // Drops the length prefix and returns only the bytes in use.
  return NativeFormat::GetVarBytes(b.data(), Size());
}

void TVarBytesField::SetAsBytesValue(const TBytes& v) {
  TBytes buf(static_cast<size_t>(DataSize()), 0);
  NativeFormat::PutVarBytes(buf.data(), Size(), v);
  SetData(buf.data());
}

PM_CLASS_IMPL(TBCDField)

TBCDField::TBCDField(TComponent* owner) : TBytesField(owner) {
  SetDataType(ftBCD);
  // This is not the byte size: the native size of this type is fixed, whatever Size says.
  SetSize(4);
}

PM_CLASS_IMPL(TGuidField)

TGuidField::TGuidField(TComponent* owner) : TStringField(owner) {
  SetDataType(ftGuid);
  // Calls the parent's version because this class's own SetSize ignores its argument. With the
  // terminator, 38 characters make the 39 bytes of the native size.
  TStringField::SetSize(38);
}

// The length of the text is fixed, so a requested size is ignored.
void TGuidField::SetSize(Integer) { TStringField::SetSize(38); }

// --- Variants ---
PM_CLASS_IMPL(TVariantField)

TVariantField::TVariantField(TComponent* owner) : TField(owner) { SetDataType(ftVariant); }

Variant TVariantField::GetAsVariant() const {
  alignas(Variant) Byte buf[sizeof(Variant)] = {};
  // The buffer gets a copy made through Variant, never raw bytes.
  Variant* v = new (buf) Variant();
  Variant result;
  {
    // An object placed in raw bytes is not destroyed by itself; the guard does it, also when the
    // read raises.
    TScopeExit atEnd([&] { v->~Variant(); });
    if (GetData(buf)) result = *v;
    else result = Variant::Null();
  }
  return result;
}

void TVariantField::SetVarValue(const Variant& v) {
  Variant copy(v);
  SetData(&copy);
}

// --- Blobs ---
PM_CLASS_IMPL(TBlobField)

TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataType(ftBlob); }

namespace {
// The data set's stream over the field's value, freed on every path.
TOwned<TStream> OpenBlob(const TBlobField* field, TBlobStreamMode mode) {
  // The stream can be null. Readers take that as no data, and the writing side reports the field
  // as read-only.
  if (!field->DataSet()) DatabaseErrorFmt(SFieldCannotBeRead, {field->DisplayName()});
  return TOwned<TStream>(field->DataSet()->CreateBlobStream(const_cast<TBlobField*>(field), mode));
}
}  // namespace

Int64 TBlobField::BlobSize() const {
  TOwned<TStream> stream = OpenBlob(this, bmRead);
  return stream ? stream->GetSize() : 0;
}

TBytes TBlobField::GetAsBytes() const {
  TOwned<TStream> stream = OpenBlob(this, bmRead);
  TBytes result;
  if (!stream) return result;
  Int64 size = stream->GetSize();
  result.resize(static_cast<size_t>(size));
  // Asking for the size may have moved the position, so reading starts from the beginning
  // explicitly.
  stream->SetPosition(0);
  // A short read leaves only what the stream gave.
  result.resize(static_cast<size_t>(stream->Read(result.data(), size)));
  return result;
}

void TBlobField::SetAsBytesValue(const TBytes& v) {
  TOwned<TStream> stream = OpenBlob(this, bmWrite);
  if (!stream) DatabaseErrorFmt(SFieldReadOnly, {DisplayName()}, DataSet());
  stream->WriteBuffer(v.data(), static_cast<Int64>(v.size()));
}

void TBlobField::LoadFromStream(TStream* stream) {
  // Takes what lies between the stream's position and its end; a position past the end gives an
  // empty value, not a negative size.
  TBytes bytes(static_cast<size_t>(std::max<Int64>(0, stream->GetSize() - stream->GetPosition())));
  stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  SetAsBytesValue(bytes);
}

void TBlobField::SaveToStream(TStream* stream) const {
  TBytes bytes = GetAsBytes();
  stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

String TBlobField::GetAsString() const {
  TBytes b = GetAsBytes();
  return AnsiToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void TBlobField::SetAsStringValue(const String& v) {
  AnsiString a = StringToAnsi(v);
  SetAsBytesValue(TBytes(a.begin(), a.end()));
}

Variant TBlobField::GetAsVariant() const { return IsNull() ? Variant::Null() : Variant::FromBytes(GetAsBytes()); }

void TBlobField::SetVarValue(const Variant& v) {
  // A byte array is stored as it is; other values are first turned into text.
  if (v.IsArray()) SetAsBytesValue(v.AsBytes());
  else SetAsStringValue(v.AsString());
}

String TBlobField::GetText(bool displayText) const {
  if (!displayText) return GetAsString();
  String kind = KindText();
  // The letter case shows whether there is content: a kind of "Memo" reads "(Memo)" when null and
  // "(MEMO)" when filled.
  return u"(" + (IsNull() ? kind : UpperCase(kind)) + u")";
}

PM_CLASS_IMPL(TMemoField)

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetDataType(ftMemo); }

PM_CLASS_IMPL(TWideMemoField)

TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner) { SetDataType(ftWideMemo); }

String TWideMemoField::GetAsString() const {
  TBytes b = GetAsBytes();
  // Two bytes make one unit, so an odd last byte is dropped: five bytes give two characters.
  String result(b.size() / 2, u'\0');
  // An empty memo has no bytes to copy (and no buffer to copy them from).
  if (!result.empty()) std::memcpy(result.data(), b.data(), result.size() * 2);
  return result;
}

void TWideMemoField::SetAsStringValue(const String& v) {
  TBytes b(v.size() * 2);
  if (!b.empty()) std::memcpy(b.data(), v.data(), b.size());
  SetAsBytesValue(b);
}

PM_CLASS_IMPL(TGraphicField)

TGraphicField::TGraphicField(TComponent* owner) : TBlobField(owner) { SetDataType(ftGraphic); }

PM_CLASS_IMPL(TObjectField)
PM_CLASS_IMPL(TADTField)
PM_CLASS_IMPL(TArrayField)

TObjectField::TObjectField(TComponent* owner) : TField(owner), fFields(New<TFields>(nullptr)) {}

// Frees the list alone. BeforeDestruction has emptied it by then, and it does not own the
// elements.
TObjectField::~TObjectField() { FreeObj(fFields); }

void TObjectField::BeforeDestruction() {
  // The elements outlive it as top-level fields.
  while (fFields->Count() > 0) fFields->Fields(fFields->Count() - 1)->SetParentField(nullptr);
  inherited::BeforeDestruction();
}

Integer TObjectField::FieldCount() const { return fFields->Count(); }

String TObjectField::GetText(bool) const { return DataType() == ftArray ? u"(Array)" : u"(ADT)"; }

TADTField::TADTField(TComponent* owner) : TObjectField(owner) { SetDataType(ftADT); }

TArrayField::TArrayField(TComponent* owner) : TObjectField(owner) { SetDataType(ftArray); }

PM_CLASS_IMPL(TDataSetField)

TDataSetField::TDataSetField(TComponent* owner) : TField(owner) { SetDataType(ftDataSet); }

void TDataSetField::SetNestedDataSet(TDataSet* value) {
  if (value == fNestedDataSet) return;
  // The notification is moved from the old data set to the new one, so a data set destroyed
  // elsewhere resets the pointer in Notification below.
  if (fNestedDataSet) fNestedDataSet->RemoveFreeNotification(this);
  fNestedDataSet = value;
  if (value) value->FreeNotification(this);
}

void TDataSetField::Notification(TComponent* component, TOperation operation) {
  TField::Notification(component, operation);
  if (operation == opRemove && component == fNestedDataSet) fNestedDataSet = nullptr;
}

// Chooses the field class for a data type. Types without a case, ADT and array included, give
// null, which CreateField reports as an unknown type.
TFieldClass DefaultFieldClass(TFieldType type) {
  switch (type) {
    case ftString: case ftFixedChar: return TStringField::StaticClass();
    case ftWideString: case ftFixedWideChar: return TWideStringField::StaticClass();
    case ftSmallint: return TSmallintField::StaticClass();
    case ftInteger: return TIntegerField::StaticClass();
    case ftWord: return TWordField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    case ftLargeint: return TLargeintField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftBytes: return TBytesField::StaticClass();
    case ftVarBytes: return TVarBytesField::StaticClass();
    case ftGuid: return TGuidField::StaticClass();
    case ftVariant: return TVariantField::StaticClass();
    case ftBlob: case ftTypedBinary: case ftOraBlob: return TBlobField::StaticClass();
    case ftMemo: case ftFmtMemo: case ftOraClob: return TMemoField::StaticClass();
    case ftWideMemo: return TWideMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftDataSet: return TDataSetField::StaticClass();
    default: return nullptr;
  }
}

namespace {
TField* NewField(TFieldType type, TComponent* owner) {
  TFieldClass cls = DefaultFieldClass(type);
  if (!cls) return nullptr;
  auto* field = static_cast<TField*>(cls->Create());
  // The owner, if there is one, takes over the new field's lifetime; without one the caller keeps
  // it.
  if (owner) owner->InsertComponent(field);
  return field;
}
}  // namespace

// --- Field definitions ---
PM_CLASS_IMPL(TFieldDef)

TFieldDef::TFieldDef() = default;

void TFieldDef::BeforeDestruction() {
  FreeAndNil(fChildDefs);
  inherited::BeforeDestruction();
}

TFieldDefs* TFieldDef::ChildDefs() {
  // Created on first use. HasChildDefs tests without creating, so a plain definition stays without
  // a list.
  if (!fChildDefs) fChildDefs = New<TFieldDefs>(this);
  return fChildDefs;
}

bool TFieldDef::HasChildDefs() const { return fChildDefs && fChildDefs->Count() > 0; }

TFieldDef* TFieldDef::ParentDef() const {
  // A definition reaches its parent and its data set through the collection that holds it, so one
  // outside a collection has neither.
  auto* defs = dynamic_cast<TFieldDefs*>(Collection());
  return defs ? defs->ParentDef() : nullptr;
}

TDataSet* TFieldDef::DataSet() const {
  auto* defs = dynamic_cast<TFieldDefs*>(Collection());
  return defs ? defs->DataSet() : nullptr;
}

void TFieldDef::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TFieldDef*>(source);
  if (!src) {
    inherited::Assign(source);
    return;
  }
  fName = src->fName;
  fDataType = src->fDataType;
  fSize = src->fSize;
  fRequired = src->fRequired;
  fPrecision = src->fPrecision;
  // Nested definitions are copied into a list of this object's own, not shared. If the source has
  // none, an existing list is emptied but kept.
  if (src->HasChildDefs()) ChildDefs()->Assign(src->fChildDefs);
  else if (fChildDefs) fChildDefs->Clear();
}

TField* TFieldDef::CreateField(TComponent* owner) {
  TField* field = NewField(fDataType, owner);
  if (!field) DatabaseErrorFmt(SUnknownFieldType, {fName}, DataSet());
  {
    // Frees the half-built field if a later step raises; Dismiss turns this off once the field is
    // complete.
    TScopeExit undo([&] { FreeObj(field); });
    field->SetFieldName(fName);
    // Size is passed on where it describes the value's length. GUID and BCD fields keep the size
    // from their constructors.
    if (!dynamic_cast<TGuidField*>(field) && !dynamic_cast<TBCDField*>(field) &&
        (dynamic_cast<TStringField*>(field) || dynamic_cast<TBinaryField*>(field) || field->IsBlob()))
      field->SetSize(fSize);
    if (auto* bcd = dynamic_cast<TBCDField*>(field)) bcd->SetPrecision(fPrecision);
    if (auto* fl = dynamic_cast<TFloatField*>(field); fl && fPrecision > 0) fl->SetPrecision(fPrecision);
    field->SetRequired(fRequired);
    // Done last, so the list gets a field that is already set up. If the data set is open this
    // raises, and the guard frees the field.
    if (TDataSet* ds = DataSet()) field->SetDataSet(ds);
    undo.Dismiss();
  }
  return field;
}

PM_CLASS_IMPL(TFieldDefs)

TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()) {
  if (auto* parent = dynamic_cast<TFieldDef*>(owner)) {
    // A nested list takes its data set from the parent definition, so errors deep down still name
    // the right one.
    fParentDef = parent;
    fDataSet = parent->DataSet();
  } else {
    fDataSet = dynamic_cast<TDataSet*>(owner);
  }
}

TFieldDef* TFieldDefs::Add(const String& name, TFieldType type, Integer size, bool required) {
  // Both checks come before the definition is created, so a refused name leaves nothing behind.
  // Names that differ only in letter case count as duplicates within one list.
  if (name.empty()) DatabaseErrorFmt(SFieldNotFound, {name}, fDataSet);
  if (IndexOf(name) >= 0) DatabaseErrorFmt(SDuplicateFieldName, {name}, fDataSet);
  TFieldDef* def = AddFieldDef();
  def->SetName(name);
  def->SetDataType(type);
  def->SetSize(size);
  def->SetRequired(required);
  return def;
}

Integer TFieldDefs::IndexOf(const String& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(const String& name) const {
  Integer i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(SFieldNotFound, {name}, fDataSet);
  return Items(i);
}

void TFieldDefs::Update() {
  // A list already marked as updated is left alone, as is one without a data set to ask.
  if (!fUpdated && fDataSet) fDataSet->InitFieldDefs();
}

PM_CLASS_IMPL(TFieldDefList)

void TFieldDefList::Build(TFieldDefs* defs) {
  fDefs.clear();
  fNames.clear();
  if (defs) Add(defs, String());
  // Numbers follow the flattened order from 1: for A, B with children x and y, and C, they are A
  // 1, B 2, x 3, y 4 and C 5.
  for (size_t i = 0; i < fDefs.size(); ++i) fDefs[i]->SetFieldNo(static_cast<Integer>(i) + 1);
}

void TFieldDefList::Add(TFieldDefs* defs, const String& prefix) {
  for (Integer i = 0; i < defs->Count(); ++i) {
    TFieldDef* def = defs->Items(i);
    // Children follow their parent directly and carry its path, such as "B.x", which Find compares
    // regardless of letter case.
    String name = prefix.empty() ? def->Name() : prefix + u"." + def->Name();
    fDefs.push_back(def);
    fNames.push_back(name);
    if (def->HasChildDefs()) Add(def->ChildDefs(), name);
  }
}

TFieldDef* TFieldDefList::Find(const String& name) const {
  for (size_t i = 0; i < fDefs.size(); ++i)
    if (SameText(fNames[i], name)) return fDefs[i];
  return nullptr;
}

TFieldDef* TFieldDefList::FieldByName(const String& name, TComponent* owner) const {
  TFieldDef* def = Find(name);
  if (!def) DatabaseErrorFmt(SFieldNotFound, {name}, owner);
  return def;
}

// --- TFields ---
PM_CLASS_IMPL(TFields)

TField* TFields::Fields(Integer index) const {
  if (index < 0 || index >= Count()) DatabaseError(SFieldIndexError, fDataSet);
  return fFields[static_cast<size_t>(index)];
}

void TFields::Add(TField* field) {
  // A field already in the list is not added twice.
  if (IndexOf(field) >= 0) return;
  fFields.push_back(field);
  // The counter goes up with each change of the list, so a holder of a remembered look-up can
  // notice that it is out of date.
  ++fGeneration;
}

void TFields::Remove(TField* field) {
  Integer i = IndexOf(field);
  if (i < 0) return;
  // Only the pointer leaves the list; the field itself lives on.
  fFields.erase(fFields.begin() + i);
  ++fGeneration;
}

void TFields::SetFieldIndex(TField* field, Integer index) {
  const Integer from = IndexOf(field);
  if (from < 0) return;
  const Integer to = std::clamp(index, 0, Count() - 1);
  fFields.erase(fFields.begin() + from);
  // The index counts after the removal: in A, B, C, D moving A to 2 gives B, C, A, D.
  fFields.insert(fFields.begin() + to, field);
  ++fGeneration;
}

void TFields::Clear() {
  fFields.clear();
  ++fGeneration;
}

Integer TFields::IndexOf(const TField* field) const {
  for (size_t i = 0; i < fFields.size(); ++i)
    if (fFields[i] == field) return static_cast<Integer>(i);
  return -1;
}

TField* TFields::FindField(const String& name) const {
  // An element is found by its full name and not by its own alone: "City" does not find
  // "Address.City". The first match wins.
  for (TField* f : fFields)
    if (f->ParentField() ? SameText(f->FullName(), name) : SameText(f->FieldName(), name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(const String& name) const {
  TField* f = FindField(name);
  if (!f) DatabaseErrorFmt(SFieldNotFound, {name}, fDataSet);
  return f;
}

TField* TFields::FieldByNumber(Integer fieldNo) const {
  for (TField* f : fFields)
    if (f->FieldNo() == fieldNo) return f;
  return nullptr;
}

// --- The unit ---
namespace {
// Made on demand: the module's load runs before namespace-level initialisers.
const std::vector<TClass>& FieldClasses() {
  static const std::vector<TClass> classes = {
      TField::StaticClass(), TStringField::StaticClass(), TWideStringField::StaticClass(),
      TSmallintField::StaticClass(), TIntegerField::StaticClass(), TWordField::StaticClass(),
      TAutoIncField::StaticClass(), TLargeintField::StaticClass(), TBooleanField::StaticClass(),
      TFloatField::StaticClass(), TCurrencyField::StaticClass(), TBCDField::StaticClass(),
      TDateField::StaticClass(), TTimeField::StaticClass(), TDateTimeField::StaticClass(),
      TBytesField::StaticClass(), TVarBytesField::StaticClass(), TGuidField::StaticClass(),
      TVariantField::StaticClass(), TBlobField::StaticClass(), TMemoField::StaticClass(),
      TWideMemoField::StaticClass(), TGraphicField::StaticClass(), TDataSetField::StaticClass(),
      TADTField::StaticClass(), TArrayField::StaticClass()};
  return classes;
}
}  // namespace

void InitializeDB() {
  // Class registration makes the field classes known by name; the properties below are registered
  // on the class that introduces them.
  for (TClass cls : FieldClasses()) RegisterClass(cls);
  RegisterPublishedProperties(TField::StaticClass(), {
      PublishedProperty<TField>(u"FieldName", &TField::FieldName, &TField::SetFieldName),
      PublishedProperty<TField>(u"DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel),
      PublishedProperty<TField>(u"DisplayWidth", &TField::DisplayWidth, &TField::SetDisplayWidth),
      PublishedProperty<TField>(u"EditMask", &TField::EditMask, &TField::SetEditMask),
      PublishedProperty<TField>(u"ReadOnly", &TField::ReadOnly, &TField::SetReadOnly),
      PublishedProperty<TField>(u"Required", &TField::Required, &TField::SetRequired),
      PublishedProperty<TField>(u"Visible", &TField::Visible, &TField::SetVisible),
      PublishedProperty<TField>(u"Size", &TField::Size, &TField::SetSize),
      PublishedProperty<TField>(u"OnChange", &TField::OnChange, nullptr),
      PublishedProperty<TField>(u"OnValidate", &TField::OnValidate, nullptr)});
  RegisterPublishedProperties(TNumericField::StaticClass(), {
      PublishedProperty<TNumericField>(u"DisplayFormat", &TNumericField::DisplayFormat, &TNumericField::SetDisplayFormat),
      PublishedProperty<TNumericField>(u"EditFormat", &TNumericField::EditFormat, &TNumericField::SetEditFormat)});
  RegisterPublishedProperties(TFloatField::StaticClass(), {
      PublishedProperty<TFloatField>(u"Precision", &TFloatField::Precision, &TFloatField::SetPrecision),
      PublishedProperty<TFloatField>(u"Currency", &TFloatField::IsCurrency, &TFloatField::SetCurrency)});
  RegisterPublishedProperties(TDateTimeField::StaticClass(), {
      PublishedProperty<TDateTimeField>(u"DisplayFormat", &TDateTimeField::DisplayFormat, &TDateTimeField::SetDisplayFormat)});
  RegisterPublishedProperties(TBooleanField::StaticClass(), {
      PublishedProperty<TBooleanField>(u"DisplayValues", &TBooleanField::DisplayValues, &TBooleanField::SetDisplayValues)});
}

void FinalizeDB() {
  // Undoes the registration in reverse order, from the derived classes to TField, with the
  // properties gone before their classes.
  UnregisterPublishedProperties(TBooleanField::StaticClass());
  UnregisterPublishedProperties(TDateTimeField::StaticClass());
  UnregisterPublishedProperties(TFloatField::StaticClass());
  UnregisterPublishedProperties(TNumericField::StaticClass());
  UnregisterPublishedProperties(TField::StaticClass());
  for (TClass cls : FieldClasses()) UnRegisterClass(cls);
}
