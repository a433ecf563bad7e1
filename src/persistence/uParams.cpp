/*
 * Builds trees of named, typed values that convert, copy, compare, hash and stream themselves. The
 * base class handles the name, the kind and the members, and leaves the value to hooks that the
 * value classes override: GetData and SetData for raw bytes, ReadDataOnly and WriteDataOnly for
 * streams, and the GetAs and SetAs conversions, which raise unless a class supplies them. Added
 * members belong to their parent, so Assign, Clone and the row loader build new members in owned
 * holders before handing them over. InitializeParams registers the class numbers that streams
 * carry and so has to run before loading.
 */
#include "persistence/uParams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include <cmath>
#include <limits>

#include "runtime/iZOZBuffers.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZFloats.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uError.h"
#include "runtime/uHelperTObject.h"
#include "runtime/uThreadFinalizers.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/system/Exceptions.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmParameter)
PM_CLASS_IMPL(TPmParameters)
PM_CLASS_IMPL(TPmStringParameter)
PM_CLASS_IMPL(TPmCustomMemoParameter)
PM_CLASS_IMPL(TPmMemoParameter)
PM_CLASS_IMPL(TPmFmtMemoParameter)
PM_CLASS_IMPL(TPmIntegerParameter)
PM_CLASS_IMPL(TPmWordParameter)
PM_CLASS_IMPL(TPmSmallIntParameter)
PM_CLASS_IMPL(TPmInt64Parameter)
PM_CLASS_IMPL(TPmFloatParameter)
PM_CLASS_IMPL(TPmDateTimeParameter)
PM_CLASS_IMPL(TPmDateParameter)
PM_CLASS_IMPL(TPmTimeParameter)
PM_CLASS_IMPL(TPmCurrencyParameter)
PM_CLASS_IMPL(TPmBooleanParameter)
PM_CLASS_IMPL(TPmGuidParameter)
PM_CLASS_IMPL(TPmRawParameter)
PM_CLASS_IMPL(TPmBytesParameter)
PM_CLASS_IMPL(TPmTypedBinaryParameter)
PM_CLASS_IMPL(TPmVarBytesParameter)
PM_CLASS_IMPL(TPmGraphicParameter)
PM_CLASS_IMPL(TPmCursorParameter)
PM_CLASS_IMPL(TPmObjectParameter)
PM_CLASS_IMPL(TPmInterfaceParameter)
PM_CLASS_IMPL(TPmParametersEnumerator)
PM_CLASS_IMPL(TPmParametersList)

const char16_t* const SPmFunctionNotSupported = u"Funkce není podporována";
const char16_t* const SPmUnsupportedParamType = u"Nepodporovaný typ dat parametru";
const char16_t* const SPmParamAssignError = u"Chyba v přiřazení parametru";
// RaiseOverflow12200 fills the placeholders of this text and the next by position: 0 is the
// method, 1 the parameter's name and 2 the 64-bit value. A reworded text has to keep these
// numbers.
const char16_t* const SPmInt64WriteOverflow =
    u"Metoda %0:s:\r\nDo parametru \"%1:s\" nelze zapsat hodnotu typu \"Int64\", která obsahuje větší hodnotu, "
    u"než se vejde do typu Integer (%2:d).";
const char16_t* const SPmInt64ReadOverflow =
    u"Metoda %0:s:\r\nData v parametru \"%1:s\" nelze číst jako typ \"Integer\", data jsou typu \"Int64\" a "
    u"obsahují větší hodnotu, než se vejde do typu Integer (%2:d).";
// Returned as the text of a float, date or currency value that cannot be formatted, in place of
// raising.
const char16_t* const SPmNotValidParameter = u"NotValidParameter";

// Runs in the same order as DataTypeCaptions, so one position describes one type in both tables:
// position 3 is dtInteger here and "Celé číslo" there. A new type needs an entry at the same place
// in each.
const char16_t* const DataTypeNames[PmDataTypeCount] = {
    u"dtUnknown", u"dtString",  u"dtSmallint", u"dtInteger",     u"dtWord",     u"dtBoolean", u"dtFloat",
    u"dtCurrency", u"dtBCD",    u"dtDate",     u"dtTime",        u"dtDateTime", u"dtBytes",   u"dtVarBytes",
    u"dtAutoInc", u"dtBlob",    u"dtMemo",     u"dtGraphic",     u"dtFmtMemo",  u"dtTypedBinary",
    u"dtCursor",  u"dtGuid",    u"dtList",     u"dtObject",      u"dtInterface", u"dtInt64"};
// Captions repeat and cannot be turned back into a type: positions 2, 3 and 4 share one text, and
// so do 9 and 11.
const char16_t* const DataTypeCaptions[PmDataTypeCount] = {
    u"Neznámý", u"Znaky",    u"Celé číslo", u"Celé číslo", u"Celé číslo", u"Ano/Ne",  u"Číslo",
    u"Peníze",  u"BCD",      u"Datum",      u"Čas",        u"Datum",      u"Bytes",   u"VarBytes",
    u"AutoInc", u"Data",     u"Poznámka",   u"Grafika",    u"Poznámka",   u"Data",    u"Cursor",
    u"GUID",    u"Seznam",   u"Objekt",     u"Interface",  u"Celé číslo 64 bitové"};
const char16_t* const ParamKindNames[PmParamKindCount] = {u"pkUnknown", u"pkInput", u"pkOutput", u"pkInputOutput",
                                                          u"pkResult"};
const char16_t* const ParamKindCaptions[PmParamKindCount] = {u"Unknown", u"Input", u"Output", u"Input/Output",
                                                             u"Result"};

// The base accessors that return a value consist of this call alone and have no return statement,
// so it must always leave by the exception.
void RaiseFunctionNotSupported() { throw PmError(9, SPmFunctionNotSupported, esFatal); }

namespace {
// The fixed-size values move at most the bytes the buffer holds; the rest stays zero.
void CopyOut(const void* value, Integer valueSize, void* data, Integer size) {
  // Bytes of the target past the value are left untouched: a 4-byte value copied into an 8-byte
  // buffer writes the first 4 and keeps the caller's other 4. A size of zero or less writes
  // nothing.
  if (size > 0) std::memcpy(data, value, static_cast<size_t>(std::min(size, valueSize)));
}
void CopyIn(void* value, Integer valueSize, const void* data, Integer size) {
  // Zeroing first gives a short source defined upper bytes. On a little-endian machine the two
  // bytes 34 12 read into a 4-byte integer give 0x1234, and a null source gives 0.
  std::memset(value, 0, static_cast<size_t>(valueSize));
  if (size > 0 && data) std::memcpy(value, data, static_cast<size_t>(std::min(size, valueSize)));
}

// Members of a parameter are parameters unless a stream nested another hierarchical class.
TPmParameter* AsParam(TPmHierarchicalPersistent* m) {
  return m && m->InheritsFrom(TPmParameter::StaticClass()) ? static_cast<TPmParameter*>(m) : nullptr;
}

// Null means that no class holds the type. Of the named types this is so for dtUnknown, dtBCD and
// dtAutoInc, which CreateFromDataType then turns into error 1300.
TPmParameterClass ClassOfDataType(TPmDataType dt) {
  switch (dt) {
    case dtString: return TPmStringParameter::StaticClass();
    case dtSmallint: return TPmSmallIntParameter::StaticClass();
    case dtInteger: return TPmIntegerParameter::StaticClass();
    case dtWord: return TPmWordParameter::StaticClass();
    case dtBoolean: return TPmBooleanParameter::StaticClass();
    case dtFloat: return TPmFloatParameter::StaticClass();
    case dtCurrency: return TPmCurrencyParameter::StaticClass();
    case dtDate: return TPmDateParameter::StaticClass();
    case dtTime: return TPmTimeParameter::StaticClass();
    case dtDateTime: return TPmDateTimeParameter::StaticClass();
    case dtBytes: return TPmBytesParameter::StaticClass();
    case dtVarBytes:
    case dtBlob: return TPmVarBytesParameter::StaticClass();
    case dtMemo: return TPmMemoParameter::StaticClass();
    case dtGraphic: return TPmGraphicParameter::StaticClass();
    case dtFmtMemo: return TPmFmtMemoParameter::StaticClass();
    case dtTypedBinary: return TPmTypedBinaryParameter::StaticClass();
    case dtCursor: return TPmCursorParameter::StaticClass();
    case dtGuid: return TPmGuidParameter::StaticClass();
    case dtList: return TPmParameters::StaticClass();
    case dtObject: return TPmObjectParameter::StaticClass();
    case dtInterface: return TPmInterfaceParameter::StaticClass();
    case dtInt64: return TPmInt64Parameter::StaticClass();
    default: return nullptr;
  }
}

bool FitsInteger(Int64 v) {
  return v >= std::numeric_limits<Integer>::min() && v <= std::numeric_limits<Integer>::max();
}

// The low 32 bits of a number truncated toward zero.
Integer Low32OfTrunc(double v) {
  // Infinity and NaN have no integer part, and casting them would be undefined, so they raise
  // before the arithmetic.
  if (!std::isfinite(v)) throw EInvalidOp();
  // The remainder by 2^32 brings a finite number of whatever size into the range of Int64, which
  // keeps the cast below defined. 4294967301.7 becomes 4294967301, then 5; -1.5 becomes -1 and
  // stays -1; 3000000000 wraps to -1294967296.
  const double t = std::fmod(std::trunc(v), 4294967296.0);
  return static_cast<Integer>(static_cast<uint32_t>(static_cast<Int64>(t)));
}

Int64 TruncToInt64(double v) {
  const double t = std::trunc(v);
  // The limits are -2^63 and 2^63. The lower one is a valid Int64 and is let in, the upper one is
  // one too large and is kept out. Written as a negated test, the condition also catches NaN, for
  // which both comparisons are false.
  if (!(t >= -9.2233720368547758e18 && t < 9.2233720368547758e18)) throw EInvalidOp();
  return static_cast<Int64>(t);
}

// The separator is fixed so that the text reads the same under any locale; the SQL text and the
// normalized strings are built on this.
String FloatToStrDot(double v) { return ZOZFloat::FloatToStr(v, u"."); }

// 0 for a blank text; "." first, then the platform's separator; 0 when neither reads.
double StrDotToFloat(const String& text) {
  if (Trim(text).empty()) return 0;
  // Whatever goes wrong in here ends as 0, so a caller cannot tell an unreadable text from a real
  // zero.
  try {
    double v;
    if (ZOZFloat::TryStrToFloat(text, v, u".")) return v;
    return ZOZFloat::StrToFloat(text, u"");
  } catch (...) {
    return 0;
  }
}

String DateTimeText(TDateTime d) { return CFxDateTime::DateTimeToStr(d); }
TDateTime TextDateTime(const String& text) { return CFxDateTime::StrToDateTime(text); }

[[noreturn]] void RaiseOverflow12200(const char16_t* fmt, const char16_t* method, const String& name, Int64 value) {
  throw PmError(12200, fmt, esFatal, {String(method), name, value});
}

// Two rows have the same structure when their columns match by position: names equal
// ignoring the case of a-z, and equal data types.
bool SameColumns(const TPmHierarchicalPersistent* a, const TPmHierarchicalPersistent* b) {
  // Only the columns' names, data types and order count here; their kinds and values do not.
  // SaveRowsToStream relies on this test to decide which rows can share one header.
  const Integer n = a->Count();
  if (n != b->Count()) return false;
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* x = AsParam(a->Member(i));
    TPmParameter* y = AsParam(b->Member(i));
    // A member that is not a parameter makes the rows differ; it does not raise as GetParam would.
    if (!x || !y || !SameText(x->Name(), y->Name()) || x->DataType() != y->DataType()) return false;
  }
  return true;
}
}  // namespace

// ---------------------------------------------------------------- TPmParameter

TPmParameter* TPmParameter::CreateParam(TPmParameterClass cls, const String& name) {
  PM_ASSERT(cls && cls->InheritsFrom(TPmParameter::StaticClass()));
  TPmParameter* p = As<TPmParameter>(cls->Create());
  p->FName = name;
  p->SetKind(pkUnknown);
  return p;
}

TPmParameter* TPmParameter::CreateFromDataType(TPmDataType dataType, const String& name) {
  TPmParameterClass cls = ClassOfDataType(dataType);
  // The check comes before anything is created, so an unsupported type leaves nothing to free.
  if (!cls) throw PmError(1300, SPmUnsupportedParamType, esFatal);
  return CreateParam(cls, name);
}

TPmParameters* TPmParameter::AsList() { return As<TPmParameters>(this); }

// The parameter returned is already a member and belongs to this one; the caller may fill it in
// but must not free it.
TPmParameter* TPmParameter::New(TPmParameterClass cls, const String& name) {
  TPmParameter* p = CreateParam(cls, name);
  Add(p);
  return p;
}

TPmParameter* TPmParameter::NewFromDataType(TPmDataType dataType, const String& name) {
  TPmParameter* p = CreateFromDataType(dataType, name);
  PM_ASSERT(p != nullptr, u"uParams");
  Add(p);
  return p;
}

// An empty parameter answers null for any index. With members present the result is not null: a
// member of another class raises an invalid cast, which lets loops bounded by Count use the result
// directly.
TPmParameter* TPmParameter::GetParam(Integer index) const {
  if (Count() == 0) return nullptr;
  TPmHierarchicalPersistent* m = Member(index);
  TPmParameter* p = AsParam(m);
  if (!p) RaiseInvalidCast();
  return p;
}

// Searches from the front, so among members of the same name the first one wins and later ones can
// be reached by index only. Members that are not parameters are skipped but still count in the
// index returned.
Integer TPmParameter::IndexOfName(const String& name) const {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* p = AsParam(Member(i));
    if (p && SameText(p->FName, name)) return i;
  }
  return -1;
}

TPmParameter* TPmParameter::ParamByName(const String& name) const {
  const Integer i = IndexOfName(name);
  // The plain cast is enough because IndexOfName returns a position only after AsParam has
  // accepted the member there.
  return i < 0 ? nullptr : static_cast<TPmParameter*>(Member(i));
}

// Compares only the part before the first "=". A member named "Id=Number" is found here under
// "id", while ParamByName finds it under the full "Id=Number".
TPmParameter* TPmParameter::ParamByNameCap(const String& name) const {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* p = AsParam(Member(i));
    if (p && SameText(p->ParamNameCap(), name)) return p;
  }
  return nullptr;
}

// Looks for this very object by its address; an equal parameter with the same name and value gives
// -1.
Integer TPmParameter::IndexOf(const TPmParameter* param) const {
  if (!param) return -1;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i)
    if (Member(i) == param) return i;
  return -1;
}

bool TPmParameter::ParamExist(const String& name) const { return ParamByName(name) != nullptr; }

// Both name and type must match for a member to be reused. If a string "A" exists and an integer
// "A" is asked for, a second "A" is appended, and ParamByName("A") goes on returning the string.
TPmParameter* TPmParameter::GetOrCreateParam(TPmDataType dataType, const String& name) {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* p = AsParam(Member(i));
    if (p && SameText(p->FName, name) && p->DataType() == dataType) return p;
  }
  return NewFromDataType(dataType, name);
}

// In this group of readers the default stands in for a missing name only. A member that exists but
// does not support the conversion raises, and one holding an empty or zero value returns that
// value.
bool TPmParameter::ParamAsBoolean(const String& name, bool def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsBoolean() : def;
}
double TPmParameter::ParamAsCurrency(const String& name, Currency def) const {
  TPmParameter* p = ParamByName(name);
  return (p ? p->GetAsCurrency() : def).ToDouble();
}
TDateTime TPmParameter::ParamAsDateTime(const String& name, TDateTime def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsDateTime() : def;
}
double TPmParameter::ParamAsFloat(const String& name, double def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsFloat() : def;
}
TGUID TPmParameter::ParamAsGUID(const String& name, const TGUID& def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsGuid() : def;
}
Integer TPmParameter::ParamAsInteger(const String& name, Integer def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsInteger() : def;
}
Int64 TPmParameter::ParamAsInt64(const String& name, Integer def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsInt64() : static_cast<Int64>(def);
}
String TPmParameter::ParamAsString(const String& name, const String& def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsString() : def;
}
Variant TPmParameter::ParamAsVariant(const String& name, const Variant& def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsVariant() : def;
}
TObject* TPmParameter::ParamAsObject(const String& name, TObject* def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsObject() : def;
}
IPtr<IInterface> TPmParameter::ParamAsInterface(const String& name, const IPtr<IInterface>& def) const {
  TPmParameter* p = ParamByName(name);
  return p ? p->GetAsInterface() : def;
}

// FName may hold a name and a caption joined by the first "=". "Id=Number" gives "Id" here and
// "Number" from Caption; without an "=" both return the whole text.
String TPmParameter::ParamNameCap() const {
  const size_t eq = FName.find(u'=');
  return eq == String::npos ? FName : FName.substr(0, eq);
}

void TPmParameter::SetParamNameCap(const String& value) {
  const size_t eq = FName.find(u'=');
  // The tail is kept from the "=" on, so setting "Key" on "Id=Number" gives "Key=Number". A value
  // that contains "=" itself would move the split, since the first one counts.
  FName = eq == String::npos ? value : value + FName.substr(eq);
  // Once a parameter exists, each direct write to FName in this code is followed by this call;
  // CreateParam can do without it because its parameter is not a member yet.
  MemberNameChanged();
}

String TPmParameter::Caption() const {
  const size_t eq = FName.find(u'=');
  return eq == String::npos ? FName : FName.substr(eq + 1);
}

void TPmParameter::SetCaption(const String& value) {
  const size_t eq = FName.find(u'=');
  // Without a caption one is appended, so "Id" becomes "Id=Number". Otherwise everything after the
  // first "=" is replaced, further "=" signs included.
  FName = eq == String::npos ? FName + u"=" + value : FName.substr(0, eq + 1) + value;
  MemberNameChanged();
}

// Writes one level after another on a single line: an integer A of 1 and a list B holding C of 2
// give "A=1;B=(C=2;)". Null gives "nil" and a parameter without members gives an empty text. Only
// members of type dtList are opened.
String TPmParameter::TextOf(const TPmParameter* param) {
  if (!param) return u"nil";
  String r;
  const Integer n = param->Count();
  for (Integer i = 0; i < n; ++i) {
    const TPmParameter* m = param->GetParam(i);
    if (m->DataType() == dtList)
      r += m->FName + u"=(" + TextOf(m) + u")";
    else
      r += m->FName + u"=" + m->GetAsString() + u";";
  }
  return r;
}

// Unlike TextOf this opens a member of any type that has members of its own, after printing its
// value. A of 1 with a member C of 2 gives "A=1;", a line break, then " (C=2;", a line break and
// ")".
String TPmParameter::TotalText() const {
  String r;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    const TPmParameter* m = GetParam(i);
    r += m->FName + u"=" + m->GetAsString() + u";\r\n";
    if (m->Count() > 0) r += u" (" + m->TotalText() + u")";
  }
  return r;
}

// Numbers go in without quotes. Floats, currencies and dates pass through a double and a fixed
// ".", so a locale with a decimal comma cannot split one number into two; a date therefore appears
// as its numeric value. A type not listed gives an empty text and no error.
String TPmParameter::GetAsSQLString() const {
  switch (DataType()) {
    case dtString:
    case dtBoolean:
    case dtGuid:
      // Apostrophes inside are doubled so that no value changes the statement.
      return QuotedStr(GetAsString());
    case dtSmallint:
    case dtInteger:
    case dtWord: return GetAsString();
    case dtFloat:
    case dtCurrency:
    case dtDate:
    case dtTime:
    case dtDateTime: return FloatToStrDot(GetAsFloat());
    default: return String();
  }
}

void TPmParameter::UpdateOwnHash(THashBobJenkins& hash) const {
  hash.Update(FName);
  const uint8_t kind = Kind();
  hash.Update(&kind, 1);
}

// The members go in by position, and the hash depends on the order of its input, so the same
// members in another order give another result.
void TPmParameter::UpdateMembersHash(THashBobJenkins& hash) const {
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) GetParam(i)->UpdateHash(hash);
}

// Covers the name and the kind. The value classes call this first and then add their own value;
// members are added by the override in TPmParameters. Changing the order or the width of an update
// changes the hashes.
void TPmParameter::UpdateHash(THashBobJenkins& hash) const { UpdateOwnHash(hash); }

TPmParameter* TPmParameter::Clone() const {
  // The holder frees the half-built copy if Assign raises. Assign clones the members in turn, so
  // the whole subtree is copied.
  TOwned<TPmParameter> p(CreateParam(ClassType(), FName));
  p->Assign(const_cast<TPmParameter*>(this));
  return p.release();
}

// Copies the value first, then the members, the kind and the name. A null source only clears the
// value; a source that is not a parameter raises.
void TPmParameter::Assign(TPmPersistent* source) {
  if (!source) {
    ClearData();
    return;
  }
  // Class checks by the metaclass chain: rows copy values this way for every field.
  if (!source->InheritsFrom(TPmParameter::StaticClass())) throw PmError(1301, SPmParamAssignError, esFatal);
  auto* src = static_cast<TPmParameter*>(source);
  if (src == this) return;  // already equal; clearing first would lose the members

  // The direct copy works between two parameters of exactly the same value class. In other cases
  // it returns false and the value travels as bytes.
  if (!AssignValueOf(src)) {
    const TClass intClass = TPmIntegerParameter::StaticClass();
    auto* srcInt = src->InheritsFrom(intClass) ? static_cast<TPmIntegerParameter*>(src) : nullptr;
    // The byte route moves only the 32-bit value of an integer parameter, so a full 64-bit value
    // is handed over separately. The target then has to be an integer parameter as well.
    if (srcInt && srcInt->IsFullInt64()) {
      As<TPmIntegerParameter>(this)->SetAsFullInt64(srcInt->GetAsFullInt64());
    } else {
      // Scalars fit the stack; only long texts and bytes take a heap buffer.
      const Integer size = src->DataSize();
      uint8_t small[64];
      std::vector<uint8_t> large;
      uint8_t* buf = small;
      if (size > static_cast<Integer>(sizeof small)) {
        large.resize(static_cast<size_t>(size));
        buf = large.data();
      }
      src->GetData(buf, size);
      // Bytes are moved, not converted, so between different classes the target reads the raw
      // layout of the source: the four bytes 41 00 42 00 of an integer become the text "AB" in a
      // string parameter.
      SetData(buf, size);
    }
  }

  const Integer n = src->Count();
  // Most of the work below concerns members, so two plain values finish here without building a
  // list of clones, and the name change is announced only if there is one.
  if (n == 0 && Count() == 0) {
    SetKind(src->Kind());
    if (FName != src->FName) {
      FName = src->FName;
      MemberNameChanged();
    }
    return;
  }
  // The clones are made before the members are freed: the source may be one of them.
  std::vector<TOwned<TPmParameter>> clones;
  clones.reserve(static_cast<size_t>(n));
  // If a clone raises, the old members are still in place, though the value has been replaced
  // already.
  for (Integer i = 0; i < n; ++i) clones.emplace_back(src->GetParam(i)->Clone());
  // Kind and name are saved before ClearMembers as well, because src may be freed by it and must
  // not be read afterwards.
  const TPmParamKind kind = src->Kind();
  String name = src->FName;
  ClearMembers();
  for (auto& c : clones) Add(c.release());
  SetKind(kind);
  FName = std::move(name);
  MemberNameChanged();
}

// Types must agree except under ckNormalized, where a float may be compared with a currency. Kinds
// are not compared, and null is never the same.
bool TPmParameter::IsSame(TPmParameter* param, TPmCompareKind compareKind) {
  if (!param) return false;
  if (compareKind != ckNormalized && DataType() != param->DataType()) return false;
  if (!IsSameValue(param, compareKind)) return false;
  return IsSameMembers(param, compareKind);
}

// A list has no value of its own, so its members alone decide. Under ckStructure the exact name
// takes the place of the value; otherwise the raw bytes are compared, and two values of size zero
// are equal.
bool TPmParameter::IsSameValue(TPmParameter* param, TPmCompareKind compareKind) {
  if (DataType() == dtList) return true;
  if (compareKind == ckStructure) return FName == param->FName;
  const Integer size = DataSize();
  if (size != param->DataSize()) return false;
  if (size <= 0) return true;
  // One buffer holds both values side by side: with a size of 8, this value takes bytes 0 to 7 and
  // the other one bytes 8 to 15.
  std::vector<uint8_t> buf(2 * static_cast<size_t>(size));
  GetData(buf.data(), size);
  param->GetData(buf.data() + size, size);
  return std::equal(buf.begin(), buf.begin() + size, buf.begin() + size);
}

bool TPmParameter::IsSameMembers(TPmParameter* param, TPmCompareKind compareKind) {
  const Integer n = Count();
  if (n != param->Count()) return false;
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* mine = GetParam(i);
    // Structure is compared by position. The other kinds look the partner up by name, so {A, B}
    // can equal {B, A}.
    TPmParameter* other = compareKind == ckStructure ? param->GetParam(i) : param->ParamByName(mine->FName);
    if (!other || !mine->IsSame(other, compareKind)) return false;
  }
  return true;
}

// Reads in the order WriteData writes: inherited part, name, one byte of kind, members, then the
// value. The stream has no marks between these fields, so a change in one method has to be made in
// the other.
void TPmParameter::ReadData(TPmReader* reader) {
  inherited::ReadData(reader);
  reader->ReadString(FName);
  MemberNameChanged();
  uint8_t kind;
  reader->Read(&kind, 1);
  SetKind(static_cast<TPmParamKind>(kind));
  ReadMembers(reader);
  ReadDataOnly(reader);
}

void TPmParameter::WriteData(TPmWriter* writer) {
  inherited::WriteData(writer);
  writer->WriteString(FName);
  const uint8_t kind = Kind();
  writer->Write(&kind, 1);
  WriteMembers(writer);
  WriteDataOnly(writer);
}

void TPmParameter::LoadFromFile(const String& fileName) {
  TOwned<TPmVariantStream> stream(::New<TPmVariantStream>());
  stream->LoadFromFile(fileName);
  // Reading has to start at the first byte, wherever loading the file has left the position.
  stream->SetPosition(0);
  LoadFromStream(stream.get());
}

void TPmParameter::SaveToFile(const String& fileName) {
  TOwned<TPmVariantStream> stream(::New<TPmVariantStream>());
  SaveToStream(stream.get());
  // The file is touched only after the whole tree has been streamed, so a parameter that cannot be
  // streamed raises while an existing file is still intact.
  stream->SaveToFile(fileName);
}

// The defaults raise for each conversion, so a value class that lacks an override reports it and
// does not return a made-up value.
bool TPmParameter::GetAsBoolean() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsBoolean(bool) { RaiseFunctionNotSupported(); }
Currency TPmParameter::GetAsCurrency() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsCurrency(Currency) { RaiseFunctionNotSupported(); }
TDateTime TPmParameter::GetAsDateTime() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsDateTime(TDateTime) { RaiseFunctionNotSupported(); }
double TPmParameter::GetAsFloat() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsFloat(double) { RaiseFunctionNotSupported(); }
TGUID TPmParameter::GetAsGuid() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsGuid(const TGUID&) { RaiseFunctionNotSupported(); }
Integer TPmParameter::GetAsInteger() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsInteger(Integer) { RaiseFunctionNotSupported(); }
Int64 TPmParameter::GetAsInt64() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsInt64(Int64) { RaiseFunctionNotSupported(); }
String TPmParameter::GetAsString() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsString(const String&) { RaiseFunctionNotSupported(); }
Variant TPmParameter::GetAsVariant() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsVariant(const Variant&) { RaiseFunctionNotSupported(); }
String TPmParameter::GetAsHex() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsHex(const String&) { RaiseFunctionNotSupported(); }
TObject* TPmParameter::GetAsObject() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsObject(TObject*) { RaiseFunctionNotSupported(); }
IPtr<IInterface> TPmParameter::GetAsInterface() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsInterface(const IPtr<IInterface>&) { RaiseFunctionNotSupported(); }
String TPmParameter::GetAsNormalizedString() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsNormalizedString(const String&) { RaiseFunctionNotSupported(); }
TBytes TPmParameter::GetAsBytes() const { RaiseFunctionNotSupported(); }
void TPmParameter::SetAsBytes(const TBytes&) { RaiseFunctionNotSupported(); }

// ---------------------------------------------------------------- TPmParameters

void TPmParameters::UpdateHash(THashBobJenkins& hash) const {
  UpdateOwnHash(hash);
  UpdateMembersHash(hash);
}

// An index of the members by upper-cased name, built once in the constructor. Members added or
// renamed later are not seen under the new name, and the entries are bare pointers, so the index
// must not be used after a member has been freed.
class TPmParameters::TPmFastFind : public TImplements<TInterfacedObject, TPmParameters::IPmFastFind> {
 public:
  explicit TPmFastFind(TPmParameters* params)
      : fSortedParams(CFxDictionaryFactory<String, TPmParameter*>::New()) {
    const Integer n = params->Count();
    for (Integer i = 0; i < n; ++i) {
      TPmParameter* p = params->GetParam(i);
      fSortedParams->Add(AnsiUpperCase(p->Name()), p);
    }
  }
  bool TryGetParam(const String& name, TPmParameter*& param) override {
    param = nullptr;
    // The locale's upper case folds accented letters too, where ParamByName folds only a-z. A miss
    // leaves param null.
    return fSortedParams->TryGetValue(AnsiUpperCase(name), param);
  }

 private:
  IPtr<IPmDictionary<String, TPmParameter*>> fSortedParams;
};

IPtr<TPmParameters::IPmFastFind> TPmParameters::FastFind() {
  return IPtr<IPmFastFind>(::New<TPmFastFind>(this));
}

namespace {
TPmParameter* FindRecursive(const TPmParameter* in, const String& name, Integer order) {
  const Integer n = in->Count();
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* m = AsParam(in->Member(i));
    if (!m) continue;
    // The comparison is exact, unlike in ParamByName: asking for "id" does not find "Id".
    if (m->Name() == name) {
      if (order == 0) return m;
      --order;
    } else if (TPmParameter* r = FindRecursive(m, name, order)) {
      return r;
    }
  }
  return nullptr;
}
}  // namespace

TPmParameter* TPmParameters::FindParamRecursive(const String& name, Integer order) {
  return FindRecursive(this, name, order);
}

// Compares one level only; members of members are not looked at. By name the order of the columns
// is free, without byName they must match position by position. A null list is never the same.
bool TPmParameters::IsSameStructure(TPmParameters* list, bool byName) {
  const Integer n = Count();
  if (!list || n != list->Count()) return false;
  if (!byName) return SameColumns(this, list);
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* mine = GetParam(i);
    TPmParameter* other = list->ParamByName(mine->Name());
    if (!other || other->DataType() != mine->DataType()) return false;
  }
  return true;
}

void TPmParameters::ChangeValues(TPmParameters* values) {
  const Integer n = values->Count();
  for (Integer i = 0; i < n; ++i) {
    TPmParameter* v = values->GetParam(i);
    TPmParameter* p = ParamByName(v->Name());
    // Values whose name is missing here or whose type differs are passed over silently. Assign
    // copies the name, kind and members along with the value, so the member also takes over the
    // spelling of the name in values.
    if (p && p->DataType() == v->DataType()) p->Assign(v);
  }
}

// Removes the first member of that name; later ones of the same name stay.
bool TPmParameters::DeleteByName(const String& name) {
  const Integer i = IndexOfName(name);
  if (i < 0) return false;
  Delete(i);
  return true;
}

namespace {
// Appends one line for p and then its members, each with a longer prefix. The second member of the
// root starts with "  1: " and that member's first child with "  1:   0: ". A null p, which a
// member of another class also becomes, prints as "[nil]".
void ShowValuesInto(const TPmParameter* p, const String& prefix, String& out) {
  if (!p) {
    out += prefix + u"[nil]   - value: nothing\r\n";
    return;
  }
  out += prefix + u"Name: " + p->Name() + u" ";
  // The empty separator stands for the platform's own, so these numbers follow the locale. Dates
  // and times are printed as plain numbers too.
  auto num = [](double v) { return ZOZFloat::FloatToStr(v, u""); };
  switch (p->DataType()) {
    case dtUnknown: out += u"[dtUnknown]"; break;
    case dtString: out += u"[dtString]   - value: " + p->GetAsString(); break;
    case dtSmallint: out += u"[dtSmallint] - value: " + IntToStr(p->GetAsInteger()); break;
    case dtInteger: out += u"[dtInteger]  - value: " + IntToStr(p->GetAsInteger()); break;
    case dtWord: out += u"[dtWord]     - value: " + p->GetAsString(); break;
    case dtBoolean: out += String(u"[dtBoolean]  - value: ") + (p->GetAsBoolean() ? u"True" : u"False"); break;
    case dtFloat: out += u"[dtFloat]    - value: " + num(p->GetAsFloat()); break;
    case dtCurrency: out += u"[dtCurrency] - value: " + num(p->GetAsFloat()); break;
    case dtDate: out += u"[dtDate]     - value: " + num(p->GetAsFloat()); break;
    case dtTime: out += u"[dtTime]     - value: " + num(p->GetAsFloat()); break;
    case dtDateTime: out += u"[dtDateTime] - value: " + num(p->GetAsFloat()); break;
    case dtBytes: out += u"[dtBytes]"; break;
    case dtVarBytes: out += u"[dtVarBytes]"; break;
    case dtBlob:
    case dtMemo:
    case dtFmtMemo: out += u"[blob/memo]  - value: " + p->GetAsString(); break;
    case dtGraphic: out += u"[dtGraphics]"; break;
    case dtGuid: out += u"[dtGuid]     - value: " + p->GetAsString(); break;
    case dtList: out += u"[dtLIST] "; break;
    default: out += u"[other type]"; break;
  }
  const Integer n = p->Count();
  if (n > 0) {
    out += u" count = " + IntToStr(n) + u"\r\n";
    for (Integer i = 0; i < n; ++i) ShowValuesInto(AsParam(p->Member(i)), prefix + u"  " + IntToStr(i) + u": ", out);
  } else {
    out += u"\r\n";
  }
}
}  // namespace

String TPmParameters::ShowValuesOf(const TPmParameter* param) {
  String r;
  ShowValuesInto(param, String(), r);
  return r;
}

TPmParametersEnumerator* TPmParameters::GetEnumerator() { return ::New<TPmParametersEnumerator>(this); }

bool TPmParametersEnumerator::MoveNext() {
  // Count is read again on each call, so a member appended during the walk is still reached. At
  // the end the index stays on the last member.
  if (fIndex < fList->Count() - 1) {
    ++fIndex;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- row streams

namespace {
TPmParameter* ColumnOf(const TPmParameter* row, Integer index) {
  TPmParameter* p = AsParam(row->Member(index));
  if (!p) RaiseInvalidCast();
  return p;
}

// Holds what a column's cells have in common: class number, name and one byte of kind.
// LoadRowsFromStream reads the fields in this same order.
void WriteColumnHeader(TPmWriter* writer, TPmParameter* column) {
  writer->WriteInteger(GetPersistentClassID(column->ClassType()));
  writer->WriteString(column->Name());
  const uint8_t kind = column->Kind();
  writer->Write(&kind, 1);
}
}  // namespace

// Writes neighbouring rows of equal structure as one run: the column count, the column headers
// once, then true and the cell values for each row, and false at the end. Three rows of two
// columns give 2, two headers, three times true with two values, false. The names and kinds of the
// rows themselves are not written.
void TPmParameters::SaveRowsToStream(TStream* stream) {
  TOwned<TPmWriter> writer(::New<TPmWriter>(stream, PmFilerBufferSize));
  writer->WriteListBegin();
  const Integer n = Count();
  Integer i = 0;
  while (i < n) {
    TPmParameter* first = GetParam(i);
    const Integer columns = first->Count();
    writer->WriteInteger(columns);
    for (Integer c = 0; c < columns; ++c) WriteColumnHeader(writer.get(), ColumnOf(first, c));
    // The first row belongs to its own run without a test, so i moves on by at least one each time
    // and the outer loop ends.
    do {
      TPmParameter* row = GetParam(i);
      writer->WriteBoolean(true);
      for (Integer c = 0; c < columns; ++c) ColumnOf(row, c)->WriteDataOnly(writer.get());
      ++i;
    } while (i < n && SameColumns(GetParam(i), first));
    writer->WriteBoolean(false);
  }
  writer->WriteListEnd();
  // Brings the part still held in the writer's buffer into the stream before the writer goes away.
  writer->FlushBuffer();
}

void TPmParameters::LoadRowsFromStream(TStream* stream) {
  // Loading replaces the rows held so far. Rows are added as they are read, so an error part way
  // leaves those already complete in the list.
  Clear();
  TOwned<TPmParameters> tmpl(::New<TPmParameters>());
  // Columns of the list classes carry no value, so a row of them costs one byte however
  // many columns it has; the cells made are bounded by the bytes there are.
  Int64 cellBudget = 65536 + 64 * std::max<Int64>(stream->GetSize() - stream->GetPosition(), 0);
  TOwned<TPmReader> reader(::New<TPmReader>(stream, PmFilerBufferSize));
  reader->ReadListBegin();
  while (!reader->EndOfList()) {
    tmpl->Clear();
    const Integer columns = reader->ReadInteger();
    // A negative count would skip the column loop and make each row raise the budget: -5 would add
    // 4 cells instead of using some up.
    if (columns < 0) RaiseInvalidPropertyValue();
    for (Integer c = 0; c < columns; ++c) {
      const Integer id = reader->ReadInteger();
      TPmPersistentClass cls = FindPersistentClass(id);
      // The class number comes from the stream and may belong to a registered class that is not a
      // parameter, which could not become a column.
      if (!cls->InheritsFrom(TPmParameter::StaticClass())) RaiseInvalidPropertyValue();
      const String name = reader->ReadString();
      uint8_t kind;
      reader->Read(&kind, 1);
      tmpl->New(cls, name)->SetKind(static_cast<TPmParamKind>(kind));
    }
    while (reader->ReadBoolean()) {
      // The extra 1 charges for the row itself, so even rows without columns use up the budget.
      cellBudget -= columns + 1;
      if (cellBudget < 0) RaiseInvalidPropertyValue();
      // Each row starts as a copy of the template, which supplies classes, names and kinds; the
      // stream adds only the values. The holder frees the row if a value cannot be read.
      TOwned<TPmParameters> row(tmpl->Clone());
      for (Integer c = 0; c < columns; ++c) row->GetParam(c)->ReadDataOnly(reader.get());
      Add(row.release());
    }
  }
  reader->ReadListEnd();
}

void TPmParameters::SaveToSuperStream(TStream* stream) {
  // One leading byte tells the loader which format follows. The row format needs at least two
  // members to share a header and a first member that has columns; otherwise the ordinary tree
  // format is used.
  const uint8_t flag = Count() >= 2 && GetParam(0)->Count() >= 1 ? 1 : 0;
  stream->WriteBuffer(&flag, 1);
  if (flag)
    SaveRowsToStream(stream);
  else
    SaveToStream(stream);
}

void TPmParameters::LoadFromSuperStream(TStream* stream) {
  uint8_t flag;
  stream->ReadBuffer(&flag, 1);
  // Any value but zero selects the row format. The byte has been consumed, so both loaders start
  // right behind it.
  if (flag)
    LoadRowsFromStream(stream);
  else
    LoadFromStream(stream);
}

// The pool hands out blocks in steps of 16n + 8 bytes: the scalar parameters fill one.
static_assert(sizeof(TPmIntegerParameter) == 72 && sizeof(TPmFloatParameter) == 72);

// ---------------------------------------------------------------- typed values

void TPmStringParameter::GetData(void* data, Integer size) const {
  CopyOut(FValue.data(), DataSize(), data, size);
}

// The value as GetData and SetData would move it, without the buffer; only between two
// parameters of exactly the class, so a descendant's own GetData or SetData still runs.
bool TPmStringParameter::AssignValueOf(const TPmParameter* source) {
  if (ClassType() != StaticClass() || source->ClassType() != StaticClass()) return false;
  FValue = static_cast<const TPmStringParameter*>(source)->FValue;
  return true;
}

bool TPmIntegerParameter::AssignValueOf(const TPmParameter* source) {
  if (ClassType() != StaticClass() || source->ClassType() != StaticClass()) return false;
  const auto* src = static_cast<const TPmIntegerParameter*>(source);
  // A full 64-bit value moves whole; else the 32-bit value with a clear high half.
  FValue64 = src->IsFullInt64() ? src->FValue64 : static_cast<Int64>(static_cast<uint32_t>(src->FValue64));
  SetFullInt64Flag(src->IsFullInt64());
  return true;
}

bool TPmFloatParameter::AssignValueOf(const TPmParameter* source) {
  if (ClassType() != StaticClass() || source->ClassType() != StaticClass()) return false;
  FValue = static_cast<const TPmFloatParameter*>(source)->FValue;
  return true;
}

bool TPmDateTimeParameter::AssignValueOf(const TPmParameter* source) {
  if (ClassType() != StaticClass() || source->ClassType() != StaticClass()) return false;
  FValue = static_cast<const TPmDateTimeParameter*>(source)->FValue;
  return true;
}

void TPmStringParameter::SetData(const void* data, Integer size) {
  // The size is in bytes and a character takes two, so 5 bytes give 2 characters and the odd byte
  // is dropped. A negative size gives an empty text.
  FValue.assign(static_cast<size_t>(std::max(size, 0) / 2), u'\0');
  if (!FValue.empty()) std::memcpy(FValue.data(), data, 2 * FValue.size());
}

// "A" and "a" are true; any other text is false, the empty one included. SetAsBoolean writes "A"
// or "N" to match.
bool TPmStringParameter::GetAsBoolean() const { return SameText(FValue, u"A"); }
void TPmStringParameter::SetAsBoolean(bool value) { FValue = value ? u"A" : u"N"; }

// A string parameter reads as zero when its text is empty or is not an amount. The date, float and
// integer getters below follow the same rule, so a zero from them does not prove that the text was
// a number.
Currency TPmStringParameter::GetAsCurrency() const {
  if (FValue.empty()) return Currency();
  try {
    return ZOZString::StrToCurr(FValue);
  } catch (const Exception&) {
    return Currency();
  }
}
void TPmStringParameter::SetAsCurrency(Currency value) { FValue = ZOZString::CurrToStr(value); }

TDateTime TPmStringParameter::GetAsDateTime() const {
  if (FValue.empty()) return TDateTime();
  TDateTime d;
  return CFxDateTime::TryStrToDateTime(FValue, d) ? d : TDateTime();
}
void TPmStringParameter::SetAsDateTime(TDateTime value) {
  // A zero date is stored as empty text, which GetAsDateTime reads back as a default date.
  FValue = value.Value == 0 ? String() : DateTimeText(value);
}

double TPmStringParameter::GetAsFloat() const {
  double v;
  return !FValue.empty() && ZOZFloat::TryStrToFloat(FValue, v, u"") ? v : 0;
}
void TPmStringParameter::SetAsFloat(double value) { FValue = ZOZFloat::FloatToStr(value, u""); }

TGUID TPmStringParameter::GetAsGuid() const { return ZOZGuid::Unpack(FValue); }
void TPmStringParameter::SetAsGuid(const TGUID& value) { FValue = ZOZGuid::Pack(value); }

Integer TPmStringParameter::GetAsInteger() const {
  Integer v;
  return !FValue.empty() && TryStrToInt(FValue, v) ? v : 0;
}
void TPmStringParameter::SetAsInteger(Integer value) { FValue = IntToStr(value); }

Int64 TPmStringParameter::GetAsInt64() const {
  Int64 v;
  return !FValue.empty() && TryStrToInt64(FValue, v) ? v : 0;
}

bool TPmStringParameter::IsSameValue(TPmParameter* param, TPmCompareKind compareKind) {
  // ckAnsi ignores case by the locale's rules. The other kinds go to the base comparison, which is
  // exact for the characters.
  if (compareKind == ckAnsi) return AnsiSameText(FValue, param->GetAsString());
  return inherited::IsSameValue(param, compareKind);
}

void TPmStringParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(FValue);
}

void TPmCustomMemoParameter::LoadDataFromStream(TStream* stream) {
  stream->SetPosition(0);
  // Takes the whole stream as raw 16-bit units, without looking for an encoding mark. 7 bytes give
  // 3 units, and the last byte is not read.
  const Int64 units = stream->GetSize() / 2;
  String text(static_cast<size_t>(units), u'\0');
  if (units > 0) stream->ReadBuffer(text.data(), 2 * units);
  // The text is read into a local first, so a failed read leaves the old value as it was.
  FValue = std::move(text);
}

void TPmCustomMemoParameter::SaveDataToStream(TStream* stream) {
  stream->SetPosition(0);
  if (!FValue.empty()) stream->WriteBuffer(FValue.data(), DataSize());
  // Cuts off what a longer earlier content would leave behind the new text; an empty text leaves
  // an empty stream.
  stream->SetSize(DataSize());
}

void TPmCustomMemoParameter::LoadDataFromFile(const String& fileName) {
  TOwned<TFileStream> stream(::New<TFileStream>(fileName, fmOpenRead));
  LoadDataFromStream(stream.get());
}

void TPmCustomMemoParameter::SaveDataToFile(const String& fileName) {
  TOwned<TFileStream> stream(::New<TFileStream>(fileName, fmCreate));
  SaveDataToStream(stream.get());
}

void TPmIntegerParameter::GetData(void* data, Integer size) const {
  const Integer v = GetAsInteger();
  CopyOut(&v, 4, data, size);
}

void TPmIntegerParameter::SetData(const void* data, Integer size) {
  // SetAsInteger keeps the high half of the stored number, so it has to be cleared here first.
  ClearData();
  Integer v;
  CopyIn(&v, 4, data, size);
  SetAsInteger(v);
}

void TPmIntegerParameter::ClearData() {
  FValue64 = 0;
  SetFullInt64Flag(false);
}

void TPmIntegerParameter::SetAsInteger(Integer value) {
  // Replaces the low 32 bits only. A stored 0x0000000100000005 set to 7 becomes
  // 0x0000000100000007, and the cleared flag says that the high half no longer counts.
  FValue64 = static_cast<Int64>((static_cast<UInt64>(FValue64) & 0xFFFFFFFF00000000ull) | static_cast<uint32_t>(value));
  SetFullInt64Flag(false);
}

void TPmIntegerParameter::SetAsInt64(Int64 value) {
  // A value outside 32 bits raises and is not cut: 2147483647 is stored, 2147483648 is refused.
  if (!FitsInteger(value))
    RaiseOverflow12200(SPmInt64WriteOverflow, u"TPmIntegerParameter.SetAsInt64", Name(), value);
  SetAsInteger(static_cast<Integer>(value));
}

// Widening to Int64 comes before the multiplication because the scaled number soon leaves 32 bits:
// 300000 becomes 3000000000.
Currency TPmIntegerParameter::GetAsCurrency() const { return Currency::FromScaled(Int64{GetAsInteger()} * 10000); }
void TPmIntegerParameter::SetAsCurrency(Currency value) {
  // Drops the four decimals toward zero, so 2.9999, held as 29999, gives 2. A larger amount wraps
  // to its low 32 bits, where SetAsInt64 would raise.
  SetAsInteger(static_cast<Integer>(static_cast<uint32_t>(static_cast<UInt64>(value.Scaled / 10000))));
}
// Keeps the whole days and drops the time of day: 1.75 is stored as 1.
void TPmIntegerParameter::SetAsDateTime(TDateTime value) { SetAsInteger(Low32OfTrunc(value.Value)); }
void TPmIntegerParameter::SetAsFloat(double value) { SetAsInteger(Low32OfTrunc(value)); }

String TPmIntegerParameter::GetAsString() const { return IntToStr(GetAsInteger()); }
void TPmIntegerParameter::SetAsString(const String& value) {
  // Empty text means zero; any other text goes to the parser, whose errors are not caught here,
  // unlike in the getters of a string parameter.
  SetAsInteger(value.empty() ? 0 : ZOZString::StrToInt(value));
}

void TPmIntegerParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  const Integer v = GetAsInteger();
  hash.Update(&v, 4);
}

void TPmInt64Parameter::GetData(void* data, Integer size) const { CopyOut(&FValue, 8, data, size); }
void TPmInt64Parameter::SetData(const void* data, Integer size) { CopyIn(&FValue, 8, data, size); }

Integer TPmInt64Parameter::GetAsInteger() const {
  // Raises when the value needs more than 32 bits, naming the parameter and the value, so a reader
  // never gets a shortened number.
  if (!FitsInteger(FValue)) RaiseOverflow12200(SPmInt64ReadOverflow, u"TPmInt64Parameter.GetAsInteger", Name(), FValue);
  return static_cast<Integer>(FValue);
}
// Cuts 2.9 to 2 and raises outside the 64-bit range, where the 32-bit class would wrap.
void TPmInt64Parameter::SetAsFloat(double value) { FValue = TruncToInt64(value); }
String TPmInt64Parameter::GetAsString() const { return IntToStr(FValue); }
void TPmInt64Parameter::SetAsString(const String& value) {
  FValue = value.empty() ? 0 : ZOZString::StrToInt64(value);
}

void TPmInt64Parameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(&FValue, 8);
}

void TPmFloatParameter::GetData(void* data, Integer size) const { CopyOut(&FValue, 8, data, size); }
void TPmFloatParameter::SetData(const void* data, Integer size) { CopyIn(&FValue, 8, data, size); }

Integer TPmFloatParameter::GetAsInteger() const { return Low32OfTrunc(FValue); }
Currency TPmFloatParameter::GetAsCurrency() const { return Currency::FromDouble(FValue); }
void TPmFloatParameter::SetAsCurrency(Currency value) { FValue = value.ToDouble(); }

String TPmFloatParameter::GetAsString() const {
  try {
    return ZOZFloat::FloatToStr(FValue, u"");
  } catch (const Exception&) {
    return SPmNotValidParameter;
  }
}
void TPmFloatParameter::SetAsString(const String& value) {
  FValue = value.empty() ? 0 : ZOZFloat::StrToFloat(value, u"");
}
String TPmFloatParameter::GetAsNormalizedString() const { return FloatToStrDot(FValue); }
// Unreadable text becomes 0 here, while SetAsString lets the parser's error out.
void TPmFloatParameter::SetAsNormalizedString(const String& value) { FValue = StrDotToFloat(value); }

bool TPmFloatParameter::IsSameValue(TPmParameter* param, TPmCompareKind compareKind) {
  // The partner may be of another type in this mode, so both sides are compared as text with a
  // ".". A partner class without a normalized string raises.
  if (compareKind == ckNormalized) return GetAsNormalizedString() == param->GetAsNormalizedString();
  return inherited::IsSameValue(param, compareKind);
}

void TPmFloatParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(&FValue, 8);
}

void TPmDateTimeParameter::GetData(void* data, Integer size) const { CopyOut(&FValue.Value, 8, data, size); }
void TPmDateTimeParameter::SetData(const void* data, Integer size) { CopyIn(&FValue.Value, 8, data, size); }
// Fixed-size values are streamed as bare bytes with no length in front, so the number of bytes
// read must equal the number written.
void TPmDateTimeParameter::ReadDataOnly(TPmReader* reader) { reader->Read(&FValue.Value, 8); }
void TPmDateTimeParameter::WriteDataOnly(TPmWriter* writer) { writer->Write(&FValue.Value, 8); }

Integer TPmDateTimeParameter::GetAsInteger() const { return Low32OfTrunc(FValue.Value); }

String TPmDateTimeParameter::GetAsString() const {
  // Zero stands for no date and prints as empty text, as it does in the string class.
  if (FValue.Value == 0) return String();
  try {
    return DateTimeText(FValue);
  } catch (const Exception&) {
    return SPmNotValidParameter;
  }
}
void TPmDateTimeParameter::SetAsString(const String& value) { FValue = TextDateTime(value); }
String TPmDateTimeParameter::GetAsNormalizedString() const { return FloatToStrDot(FValue.Value); }
void TPmDateTimeParameter::SetAsNormalizedString(const String& value) { FValue = TDateTime(StrDotToFloat(value)); }

void TPmDateTimeParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(&FValue.Value, 8);
}

// The scaled 64-bit integer is moved and streamed, not a double, so the four decimals stay exact:
// 1.23 travels as 12300.
void TPmCurrencyParameter::GetData(void* data, Integer size) const { CopyOut(&FValue.Scaled, 8, data, size); }
void TPmCurrencyParameter::SetData(const void* data, Integer size) { CopyIn(&FValue.Scaled, 8, data, size); }
void TPmCurrencyParameter::ReadDataOnly(TPmReader* reader) { reader->Read(&FValue.Scaled, 8); }
void TPmCurrencyParameter::WriteDataOnly(TPmWriter* writer) { writer->Write(&FValue.Scaled, 8); }

void TPmCurrencyParameter::SetAsFloat(double value) { FValue = Currency::FromDouble(value); }
Integer TPmCurrencyParameter::GetAsInteger() const {
  // Cuts toward zero and keeps the low 32 bits: -2.75 is held as -27500 and reads as -2.
  return static_cast<Integer>(static_cast<uint32_t>(static_cast<UInt64>(FValue.Scaled / 10000)));
}
String TPmCurrencyParameter::GetAsString() const {
  try {
    return ZOZString::CurrToStr(FValue);
  } catch (const Exception&) {
    return SPmNotValidParameter;
  }
}
void TPmCurrencyParameter::SetAsString(const String& value) {
  FValue = value.empty() ? Currency() : ZOZString::StrToCurr(value);
}
String TPmCurrencyParameter::GetAsNormalizedString() const { return FloatToStrDot(GetAsFloat()); }
void TPmCurrencyParameter::SetAsNormalizedString(const String& value) { SetAsFloat(StrDotToFloat(value)); }

void TPmCurrencyParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(&FValue.Scaled, 8);
}

void TPmBooleanParameter::GetData(void* data, Integer size) const {
  // The value leaves as one byte of 0 or 1, so its form does not depend on how the compiler stores
  // a bool. SetData accepts any byte but zero as true.
  const uint8_t b = FValue ? 1 : 0;
  CopyOut(&b, 1, data, size);
}
void TPmBooleanParameter::SetData(const void* data, Integer size) {
  uint8_t b;
  CopyIn(&b, 1, data, size);
  FValue = b != 0;
}
// Follows the rule of the string class: "A" or "a" is true and everything else is false, "1" and
// "True" included.
void TPmBooleanParameter::SetAsString(const String& value) { FValue = SameText(value, u"A"); }

void TPmBooleanParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  const uint8_t b = FValue ? 1 : 0;
  hash.Update(&b, 1);
}

void TPmGuidParameter::GetData(void* data, Integer size) const { CopyOut(&FValue, 16, data, size); }
void TPmGuidParameter::SetData(const void* data, Integer size) { CopyIn(&FValue, 16, data, size); }
void TPmGuidParameter::ReadDataOnly(TPmReader* reader) { reader->Read(&FValue, 16); }
void TPmGuidParameter::WriteDataOnly(TPmWriter* writer) { writer->Write(&FValue, 16); }
String TPmGuidParameter::GetAsString() const { return ZOZGuid::Pack(FValue); }
void TPmGuidParameter::SetAsString(const String& value) { FValue = ZOZGuid::Unpack(value); }

void TPmGuidParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(&FValue, 16);
}

void TPmRawParameter::GetData(void* data, Integer size) const {
  if (size > 0 && !fValue.empty()) CopyOut(fValue.data(), DataSize(), data, size);
}

// Growing keeps the bytes already held and shrinking drops the tail; a negative size empties the
// value.
void TPmRawParameter::SetDataSize(Integer size) { fValue.resize(static_cast<size_t>(std::max(size, 0))); }

void TPmRawParameter::ReadDataOnly(TPmReader* reader) {
  // A raw value varies in length, so its byte count is stored in front, as WriteDataOnly writes
  // it.
  const Integer n = reader->ReadInteger();
  fValue = reader->ReadBytes(n);
}

void TPmRawParameter::WriteDataOnly(TPmWriter* writer) {
  writer->WriteInteger(DataSize());
  if (!fValue.empty()) writer->Write(fValue.data(), static_cast<Int64>(fValue.size()));
}

String TPmRawParameter::GetAsString() const {
  // The bytes are taken as ANSI text, so characters outside that code page do not survive a round
  // trip through SetAsString. The hex pair below carries the bytes themselves.
  return AnsiToString(std::string_view(reinterpret_cast<const char*>(fValue.data()), fValue.size()));
}
void TPmRawParameter::SetAsString(const String& value) {
  const AnsiString a = StringToAnsi(value);
  SetAsBytes(TBytes(a.begin(), a.end()));
}
String TPmRawParameter::GetAsHex() const { return ZOZBuffer::BinToHex(fValue); }
void TPmRawParameter::SetAsHex(const String& value) {
  // Decoding goes into a local, so the old value survives if the decoder raises.
  TBytes bytes;
  ZOZBuffer::HexToBin(value, bytes);
  fValue = std::move(bytes);
}

// Takes an array of numbers as bytes; a variant that is not an array empties the value.
void TPmRawParameter::SetAsVariant(const Variant& value) {
  Integer count = 0;
  TBytes data;
  if (value.IsArray()) {
    // The size follows from the upper bound alone. An array with bounds 2 to 4 gives 5 bytes:
    // elements 2, 3 and 4 land at 0, 1 and 2, and the last two bytes stay zero.
    count = std::max(value.ArrayHighBound(1) + 1, 0);
    // Only the elements the array holds are taken; the rest of the count stays zero.
    data.assign(static_cast<size_t>(count), 0);
    if (value.VarType() == (varArray | varByte)) {
      const TBytes bytes = value.AsBytes();
      std::copy_n(bytes.begin(), std::min(bytes.size(), data.size()), data.begin());
    } else {
      const Integer low = value.ArrayLowBound(1);
      // Each element keeps its low 8 bits, so 300 is stored as 44. The second condition stops
      // before an index the array does not have.
      for (Integer i = 0; i < count && low + i <= value.ArrayHighBound(1); ++i)
        data[static_cast<size_t>(i)] = static_cast<uint8_t>(value.GetElement({low + i}).AsInteger());
    }
  }
  SetDataSize(count);
  SetData(data.data(), count);
}

void TPmRawParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  hash.Update(fValue);
}

void TPmRawParameter::LoadDataFromStream(TStream* stream) {
  stream->SetPosition(0);
  const Int64 size = stream->GetSize();
  // Sizes are held in 32 bits, so a larger stream has to raise before the cast below would cut its
  // length.
  if (size > std::numeric_limits<Integer>::max()) RaiseStreamReadError();
  SetDataSize(static_cast<Integer>(size));
  if (size > 0) stream->ReadBuffer(fValue.data(), size);
}

void TPmRawParameter::SaveDataToStream(TStream* stream) {
  stream->SetPosition(0);
  if (!fValue.empty()) stream->WriteBuffer(fValue.data(), static_cast<Int64>(fValue.size()));
  stream->SetSize(static_cast<Int64>(fValue.size()));
}

void TPmRawParameter::LoadDataFromFile(const String& fileName) {
  TOwned<TFileStream> stream(::New<TFileStream>(fileName, fmOpenRead));
  LoadDataFromStream(stream.get());
}

void TPmRawParameter::SaveDataToFile(const String& fileName) {
  TOwned<TFileStream> stream(::New<TFileStream>(fileName, fmCreate));
  SaveDataToStream(stream.get());
}

void TPmBytesParameter::SetData(const void* data, Integer size) {
  // The resize may move the buffer, so data must not point into fValue itself.
  SetDataSize(size);
  if (size > 0) std::memcpy(fValue.data(), data, static_cast<size_t>(size));
}

void TPmVarBytesParameter::SetData(const void* data, Integer size) {
  SetDataSize(size);
  if (size > 0) std::memcpy(fValue.data(), data, static_cast<size_t>(size));
}

// An object reference means nothing outside this process, so it has no byte or stream form. Saving
// a tree that contains such a parameter therefore raises, and Assign is overridden to avoid the
// byte route.
void TPmObjectParameter::GetData(void*, Integer) const { RaiseFunctionNotSupported(); }
void TPmObjectParameter::SetData(const void*, Integer) { RaiseFunctionNotSupported(); }
void TPmObjectParameter::ReadDataOnly(TPmReader*) { RaiseFunctionNotSupported(); }
void TPmObjectParameter::WriteDataOnly(TPmWriter*) { RaiseFunctionNotSupported(); }

void TPmObjectParameter::SetAsObject(TObject* value) {
  // A counted script variant that never frees the object, or the bare address.
  Variant v = ToARCScriptingInstance(value);
  ExpropriateARCOwnership(v);
  FValue = std::move(v);
}

TObject* TPmObjectParameter::GetAsObject() const {
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(FValue.AsInt64()));
}

String TPmObjectParameter::GetAsString() const {
  TObject* obj = GetAsObject();
  // The stored address is followed here, so the object must still be alive; the parameter does not
  // keep it so.
  return obj ? obj->ClassName() : String();
}

void TPmObjectParameter::ClearData() {
  SetAsObject(nullptr);
  // Setting null may still leave a wrapped variant behind; emptying it removes the wrapper too.
  if (FValue.IsCustom()) FValue.Clear();
}

void TPmObjectParameter::Assign(TPmPersistent* source) {
  if (!source) {
    ClearData();
    return;
  }
  if (!source->InheritsFrom(StaticClass())) throw PmError(1301, SPmParamAssignError, esFatal);
  auto* src = static_cast<TPmObjectParameter*>(source);
  // The variant is copied, so both parameters refer to the same object. Kind and name follow;
  // members are left as they are.
  FValue = src->GetAsVariant();
  SetKind(src->Kind());
  SetName(src->Name());
}

bool TPmObjectParameter::IsSameValue(TPmParameter* param, TPmCompareKind) {
  return VarSameValue(FValue, param->GetAsVariant());
}

void TPmObjectParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  const TObject* obj = GetAsObject();
  // The address itself is hashed, so the result holds within one run only. The 8 presumes 64-bit
  // pointers.
  hash.Update(&obj, 8);
}

void TPmInterfaceParameter::GetData(void*, Integer) const { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::SetData(const void*, Integer) { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::ReadDataOnly(TPmReader*) { RaiseFunctionNotSupported(); }
void TPmInterfaceParameter::WriteDataOnly(TPmWriter*) { RaiseFunctionNotSupported(); }

void TPmInterfaceParameter::Assign(TPmPersistent* source) {
  if (!source) {
    ClearData();
    return;
  }
  if (!source->InheritsFrom(StaticClass())) throw PmError(1301, SPmParamAssignError, esFatal);
  auto* src = static_cast<TPmInterfaceParameter*>(source);
  // Both parameters now hold a counted reference to the same interface, which lives until the last
  // of them lets go.
  FValue = src->FValue;
  SetKind(src->Kind());
  SetName(src->Name());
}

bool TPmInterfaceParameter::IsSameValue(TPmParameter* param, TPmCompareKind) {
  // Compares the pointers, not what the objects contain; the kind of comparison plays no part.
  return FValue.get() == param->GetAsInterface().get();
}

void TPmInterfaceParameter::UpdateHash(THashBobJenkins& hash) const {
  inherited::UpdateHash(hash);
  const IInterface* ref = FValue.get();
  hash.Update(&ref, 8);
}

// ---------------------------------------------------------------- CFxVariant

namespace {
constexpr TVarType varStrArg = 0x0048;  // a string argument of a dispatch call

// The variant type a data type asks for; varEmpty leaves the variant's own type.
TVarType VarTypeOfDataType(TPmDataType dt) {
  switch (dt) {
    case dtString:
    case dtMemo: return varString;
    case dtSmallint: return varSmallint;
    case dtInteger: return varInteger;
    case dtWord: return varWord;
    case dtBoolean: return varBoolean;
    case dtFloat: return varDouble;
    case dtCurrency: return varCurrency;
    case dtDate:
    case dtTime:
    case dtDateTime: return varDate;
    default: return varEmpty;
  }
}
}  // namespace

// The variant passed in is input as well as output: its type decides how data is parsed. An
// integer variant with "12" and dtFloat is first turned into a double and then receives 12.0. With
// dtUnknown the variant's own type is used.
bool CFxVariant::StrToVar(const String& data, Variant& value, TPmDataType dataType) {
  try {
    if (dataType != dtUnknown) {
      const TVarType vt = VarTypeOfDataType(dataType);
      // The old content has to convert to the wanted type as well; if it cannot, the call returns
      // false before data is looked at. If the parsing below fails, the variant keeps its
      // converted form.
      if (vt != varEmpty) value = value.AsType(vt);
    }
  } catch (const std::exception&) {
    return false;
  }
  try {
    switch (value.VarType()) {
      case varSmallint:
      case varInteger:
      case varShortInt:
      case varByte:
      case varWord:
      case varLongWord: value = Variant(ZOZString::StrToInt(data)); return true;
      case varSingle:
      case varDouble: value = Variant(ZOZFloat::StrToFloat(data, u"")); return true;
      case varCurrency: value = Variant(ZOZString::StrToCurr(data)); return true;
      case varDate: value = Variant(TextDateTime(data)); return true;
      case varBoolean: value = Variant(ZOZString::StrToBool(data)); return true;
      case varInt64: value = Variant(static_cast<long long>(ZOZString::StrToInt64(data))); return true;
      case varStrArg:
      case varString: value = Variant(data); return true;
      default: return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

String CFxVariant::VariantToString(const Variant& value) {
  // Only a one-dimensional array of variants is listed, for example as "[1,2,3]"; anything else is
  // formatted as a single value. Elements are not quoted, so a comma inside one looks like a
  // separator.
  if (value.VarType() != (varArray | varVariant)) return ZOZString::VarToStr(value);
  String r = u"[";
  const Integer low = value.ArrayLowBound(1), high = value.ArrayHighBound(1);
  for (Integer i = low; i <= high; ++i) {
    if (i > low) r += u",";
    r += ZOZString::VarToStr(value.GetElement({i}));
  }
  return r + u"]";
}

Variant CFxVariant::InsertIntoArray(const Variant& params, const Variant& value) {
  // Holds the number of old elements, not their last index. For [a, b] it is 2, so the result has
  // 3 places: value at 0, a at 1 and b at 2. A variant that is not an array counts as empty. The
  // indexes assume an array that starts at 0.
  const Integer high = params.IsArray() ? params.ArrayHighBound(1) + 1 : 0;
  Variant r = Variant::CreateArray({{0, std::max(high + 1, 1)}}, varVariant);
  r.PutElement({0}, value);
  for (Integer i = 0; params.IsArray() && i < high; ++i) r.PutElement({i + 1}, params.GetElement({i}));
  return r;
}

Variant CFxVariant::DeleteFirstFromArray(const Variant& params) {
  if (!params.IsArray()) return Variant::Null();
  const Integer high = params.ArrayHighBound(1);
  // For [a, b, c] the upper bound is 2, which is also the length of the result [b, c]. The maximum
  // guards an empty array, whose upper bound is -1.
  Variant r = Variant::CreateArray({{0, std::max(high, 0)}}, varVariant);
  for (Integer i = 1; i <= high; ++i) r.PutElement({i - 1}, params.GetElement({i}));
  return r;
}

// ---------------------------------------------------------------- unit functions

void ParamValuesToStrings(TPmParameters* params, TStrings* list) {
  PM_ASSERT(params && list, u"uParams");
  // The old lines go first, so line i belongs to member i afterwards.
  list->Clear();
  const Integer n = params->Count();
  for (Integer i = 0; i < n; ++i) list->Add(params->GetParam(i)->GetAsString());
}

void NameValueStringsToParams(TStrings* strings, TPmParameters* params) {
  PM_ASSERT(strings && params, u"uParams");
  const Integer n = strings->Count();
  for (Integer i = 0; i < n; ++i) {
    const String line = strings->Strings(i);
    const size_t eq = line.find(u'=');
    // Lines such as "abc" or "=5" have no usable name and are skipped. The others append a new
    // string parameter each, without looking for an existing one.
    if (eq == String::npos || eq == 0) continue;
    const String name = line.substr(0, eq);
    params->NewFromDataType(dtString, name)->SetAsString(strings->Values(name));
  }
}

bool SameParameters(TPmParameters* params1, TPmParameters* params2) {
  // Without a first list the answer is false, even when both are null; IsSame handles a missing
  // second one.
  return params1 && params1->IsSame(params2, ckBasic);
}

// ---------------------------------------------------------------- unit

namespace {
using TParamClassEntry = std::pair<Integer, TPmPersistentClass>;
// The one table that ties stream numbers to classes, used for registration and by ReadsInPlace.
// The numbers end up in saved data, so changing one makes older streams unreadable. Object and
// interface parameters are absent, as their values cannot be streamed.
const std::vector<TParamClassEntry>& StreamedParamClasses() {
  using namespace PmParamClassId;
  static const std::vector<TParamClassEntry> classes = {
      {Parameters, TPmParameters::StaticClass()},
      {StringParam, TPmStringParameter::StaticClass()},
      {BooleanParam, TPmBooleanParameter::StaticClass()},
      {IntegerParam, TPmIntegerParameter::StaticClass()},
      {FloatParam, TPmFloatParameter::StaticClass()},
      {CurrencyParam, TPmCurrencyParameter::StaticClass()},
      {DateTimeParam, TPmDateTimeParameter::StaticClass()},
      {GuidParam, TPmGuidParameter::StaticClass()},
      {RawParam, TPmRawParameter::StaticClass()},
      {BytesParam, TPmBytesParameter::StaticClass()},
      {VarBytesParam, TPmVarBytesParameter::StaticClass()},
      {MemoParam, TPmMemoParameter::StaticClass()},
      {FmtMemoParam, TPmFmtMemoParameter::StaticClass()},
      {GraphicParam, TPmGraphicParameter::StaticClass()},
      {TypedBinaryParam, TPmTypedBinaryParameter::StaticClass()},
      {CursorParam, TPmCursorParameter::StaticClass()},
      {WordParam, TPmWordParameter::StaticClass()},
      {SmallIntParam, TPmSmallIntParameter::StaticClass()},
      {DateParam, TPmDateParameter::StaticClass()},
      {TimeParam, TPmTimeParameter::StaticClass()},
      {Parameter, TPmParameter::StaticClass()},
      {Int64Param, TPmInt64Parameter::StaticClass()},
  };
  return classes;
}
}  // namespace

// Members read in numbers are cut from an arena's shared blocks, which give 8-byte alignment.
static_assert(alignof(TPmObjectParameter) <= 8 && alignof(TPmInterfaceParameter) <= 8 &&
              alignof(TPmGuidParameter) <= 8 && alignof(TPmCurrencyParameter) <= 8 &&
              alignof(TPmDateTimeParameter) <= 8 && alignof(TPmInt64Parameter) <= 8);

// The class must be in the table itself: a descendant of a listed class gives false, since it may
// be larger or need other alignment than the checks above cover.
bool TPmParameter::ReadsInPlace() const {
  const TClass cls = ClassType();
  for (const auto& entry : StreamedParamClasses())
    if (entry.second == cls) return true;
  return false;
}

void InitializeParams() {
  InitializeObjectPool();
  // Registered after the pool exists, so a thread that ends can give back its own part of it.
  AddThreadFinalizeProc(ReleaseThreadObjectPool);
  for (const auto& [id, cls] : StreamedParamClasses()) RegisterPersistentClass(id, cls);
}

void FinalizeParams() {
  // Undone in reverse order: the thread hook goes first, so a thread ending later does not reach
  // for a pool that is gone.
  RemoveThreadFinalizeProc(ReleaseThreadObjectPool);
  FinalizeObjectPool();
}
