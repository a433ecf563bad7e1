/*
 * Implements a value whose type is known at run time: lifetime, conversions, arrays and operators.
 * Strings and arrays sit in reference-counted blocks that copies share, and PutElement copies a
 * shared array before writing. AsType builds on the As methods. The operators follow references
 * with VarDeref, deal with custom, Null and Empty operands, and then choose the result kind from
 * the operand classes of OpBase. Custom types register in one map under gTypesLock and are found
 * by their type code.
 */
#include "sys/system/Variant.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "sys/system/Exceptions.h"
#include "sys/system/FloatText.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"

namespace {

// Shared immutable payloads.
struct TVarStr {
  // Starts at 1 for the variant that creates the block, so constructors store the pointer without
  // AddRef.
  std::atomic<int> Refs{1};
  String Text;
};
struct TVarAnsi {
  std::atomic<int> Refs{1};
  AnsiString Bytes;
};
struct TVarArrayData {
  std::atomic<int> Refs{1};
  TVarType ElemType = varVariant;
  std::vector<TVarArrayBound> Bounds;
  std::vector<Variant> Items;  // all element types but bytes
  TBytes Bytes;                // varByte elements

  // The product of the element counts, so 3 by 4 gives 12. Without bounds the empty product would
  // be 1, hence the explicit 0.
  size_t Total() const {
    size_t n = 1;
    for (auto& b : Bounds) n *= static_cast<size_t>(b.ElementCount);
    return Bounds.empty() ? 0 : n;
  }
};

template <class T>
void AddRef(void* p) {
  // Relaxed order is enough, since the caller already holds a reference that keeps the block
  // alive.
  static_cast<T*>(p)->Refs.fetch_add(1, std::memory_order_relaxed);
}
template <class T>
void Release(void* p) {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
  // acquire-release order makes the other owners' earlier work visible before the delete. T must
  // be the type the block was created with.
  if (static_cast<T*>(p)->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<T*>(p);
}

std::mutex gTypesLock;
// Built on first use, so a custom type created during static initialisation finds it ready.
// Callers hold gTypesLock.
std::map<TVarType, TCustomVariantType*>& CustomTypes() {
  static std::map<TVarType, TCustomVariantType*> m;
  return m;
}

String FloatStr(double d) { return FloatToText(d, ffGeneral, 15, 0, FormatSettings()); }
String CurrStr(Currency c) { return CurrToText(c, ffGeneral, 0, FormatSettings()); }

// Accepts the locale's decimal separator as well as a point: with a comma set, "1,5" and "1.5"
// both give 1.5. Other letters are refused before strtod sees them, so "inf", "nan" and
// hexadecimal text fail. "1.2.3" fails because strtod stops before the end.
bool ParseFloat(const String& s, double& out) {
  String t = Trim(s);
  if (t.empty()) return false;
  std::string a;
  a.reserve(t.size());
  const Char dec = FormatSettings().DecimalSeparator;
  for (Char c : t) {
    if (c == dec || c == u'.') a.push_back('.');
    else if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'e' || c == u'E') a.push_back(static_cast<char>(c));
    else return false;
  }
  char* end = nullptr;
  out = std::strtod(a.c_str(), &end);
  return end && *end == 0;
}

// The stand-alone form of a date is its day number as text, used until another function is put
// into gVarDateToStr.
String DefaultDateToStr(TDateTime d) { return FloatStr(d.Value); }
bool DefaultStrToDate(const String& s, TDateTime& d) {
  double v;
  if (!ParseFloat(s, v)) return false;
  d = v;
  return true;
}

TVarArrayData* ArrData(const TVarData& d) { return static_cast<TVarArrayData*>(d.VPointer); }

}  // namespace

// Replaceable hooks for date text. The conversions call both without a null test, so they must
// always point at a function.
String (*gVarDateToStr)(TDateTime) = DefaultDateToStr;
bool (*gVarStrToDate)(const String&, TDateTime&) = DefaultStrToDate;

Currency Currency::FromDouble(double v) {
  double scaled = std::nearbyint(v * 10000.0);
  // Written as a negated range test so that NaN is refused too. The upper bound is 2^63 itself,
  // which no longer fits and is excluded. For example 2.34567 scales to 23456.7 and is stored as
  // 23457.
  if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18)) throw EVariantOverflowError();
  return FromScaled(static_cast<int64_t>(scaled));
}

// ---------------------------------------------------------------- custom types

PM_CLASS_IMPL(TCustomVariantType)

TCustomVariantType::TCustomVariantType() {
  std::lock_guard g(gTypesLock);
  // Takes the lowest free code, so a code given up by a destroyed type can be handed out again.
  TVarType vt = varFirstCustom;
  while (CustomTypes().count(vt)) ++vt;
  fVarType = vt;
  CustomTypes()[vt] = this;
}

TCustomVariantType::~TCustomVariantType() {
  std::lock_guard g(gTypesLock);
  // Variants still holding this code no longer find their type: copying one raises, and clearing
  // one skips the type's Clear.
  CustomTypes().erase(fVarType);
}

void TCustomVariantType::CastTo(TVarData&, const TVarData& src, TVarType target) const {
  RaiseVarCastError(src.VType, target);
}

bool TCustomVariantType::LeftPromotion(const TVarData&, TVarOp, TVarType&) const { return false; }
bool TCustomVariantType::RightPromotion(const TVarData&, TVarOp, TVarType&) const { return false; }
bool TCustomVariantType::CompareOp(const TVarData&, const TVarData&, TVarOp) const { RaiseVarInvalidOp(); }

// The lock covers the lookup alone. The returned object must stay alive while the caller uses it.
TCustomVariantType* FindCustomVariantType(TVarType vt) {
  std::lock_guard g(gTypesLock);
  auto it = CustomTypes().find(vt);
  return it == CustomTypes().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- errors and names

String VarTypeAsText(TVarType vt) {
  String prefix;
  // The flag bits become prefixes and the masked rest is named, so varArray with varInteger reads
  // "Array Integer". A code that is neither built in nor registered is shown in hexadecimal.
  if (vt & varArray) prefix = u"Array ";
  if (vt & varByRef) prefix += u"ByRef ";
  switch (vt & varTypeMask) {
    case varEmpty: return prefix + u"Empty";
    case varNull: return prefix + u"Null";
    case varSmallint: return prefix + u"Smallint";
    case varInteger: return prefix + u"Integer";
    case varSingle: return prefix + u"Single";
    case varDouble: return prefix + u"Double";
    case varCurrency: return prefix + u"Currency";
    case varDate: return prefix + u"Date";
    case varOleStr: return prefix + u"OleStr";
    case varDispatch: return prefix + u"Dispatch";
    case varError: return prefix + u"Error";
    case varBoolean: return prefix + u"Boolean";
    case varVariant: return prefix + u"Variant";
    case varUnknown: return prefix + u"Unknown";
    case varShortInt: return prefix + u"ShortInt";
    case varByte: return prefix + u"Byte";
    case varWord: return prefix + u"Word";
    case varLongWord: return prefix + u"Cardinal";
    case varInt64: return prefix + u"Int64";
    case varUInt64: return prefix + u"UInt64";
    case varString: return prefix + u"String";
    case varAny: return prefix + u"Any";
    case varUString: return prefix + u"UnicodeString";
    default:
      if (auto* t = FindCustomVariantType(vt & varTypeMask)) return prefix + t->ClassName();
      return prefix + u"$" + IntToHex(static_cast<Integer>(vt & varTypeMask), 4);
  }
}

void RaiseVarCastError(TVarType from, TVarType to) {
  throw EVariantTypeCastError(u"Could not convert variant of type (" + VarTypeAsText(from) + u") into type (" +
                              VarTypeAsText(to) + u")");
}

void RaiseVarInvalidOp() { throw EVariantInvalidOpError(); }

// ---------------------------------------------------------------- lifetime


bool Variant::IsCustom() const noexcept {
  // The array flag is tested apart because an array's code also carries its element type. The code
  // 0x0FFF itself is outside the custom range.
  TVarType t = fData.VType;
  return !(t & varArray) && t >= varFirstCustom && t < 0x0FFF;
}

// Fills fData without releasing what it held, so it is meant for a variant that owns nothing yet.
// Strings and arrays gain a reference, interfaces an _AddRef, and plain values are copied as bits.
// A by-reference variant copies just the address.
void Variant::CopyFrom(const TVarData& src) {
  TVarType t = src.VType;
  if (t & varArray) {
    fData = src;
    AddRef<TVarArrayData>(src.VPointer);
    return;
  }
  switch (t) {
    case varOleStr:
    case varUString:
      fData = src;
      AddRef<TVarStr>(src.VPointer);
      return;
    case varString:
      fData = src;
      AddRef<TVarAnsi>(src.VPointer);
      return;
    case varUnknown:
    case varDispatch:
      fData = src;
      if (src.VUnknown) src.VUnknown->_AddRef();
      return;
    default:
      if (t >= varFirstCustom && t < 0x0FFF) {
        TCustomVariantType* ct = FindCustomVariantType(t);
        if (!ct) RaiseVarInvalidOp();
        // Copy works on a zeroed temporary, so fData keeps its state if the custom type raises.
        TVarData tmp;
        std::memset(static_cast<void*>(&tmp), 0, sizeof tmp);
        ct->Copy(tmp, src, false);
        fData = tmp;
        return;
      }
      fData = src;
  }
}

void Variant::ClearSlow() {
  // The variant is emptied before the release, so code run by a destructor or _Release that comes
  // back to it finds Empty and cannot release the value twice.
  TVarData old = fData;
  Zero();
  TVarType t = old.VType;
  if (t & varArray) {
    Release<TVarArrayData>(old.VPointer);
    return;
  }
  switch (t) {
    case varOleStr:
    case varUString: Release<TVarStr>(old.VPointer); return;
    case varString: Release<TVarAnsi>(old.VPointer); return;
    case varUnknown:
    case varDispatch:
      if (old.VUnknown) old.VUnknown->_Release();
      return;
    default:
      if (t >= varFirstCustom && t < 0x0FFF) {
        if (TCustomVariantType* ct = FindCustomVariantType(t)) ct->Clear(old);
      }
  }
}

void Variant::DestroySlow() noexcept {
  // An exception leaving a noexcept function would end the process, so a failed release is
  // reported instead.
  try {
    ClearSlow();
  } catch (...) {
    ReportReleaseError();
  }
}

Variant& Variant::AssignSlow(const Variant& o) {
  if (this != &o) {
    // Copying comes before clearing for two reasons: if the copy raises, the old value survives,
    // and o may live inside a block that Clear frees. The record then moves over, and Zero makes
    // tmp forget it without releasing.
    Variant tmp(o);
    Clear();
    fData = tmp.fData;
    tmp.Zero();
  }
  return *this;
}

// ---------------------------------------------------------------- constructors

Variant::Variant(bool v) { Zero(); fData.VType = varBoolean; fData.VBoolean = v ? 0xFFFF : 0; }
Variant::Variant(int v) { Zero(); fData.VType = varInteger; fData.VInteger = v; }
Variant::Variant(unsigned v) { Zero(); fData.VType = varLongWord; fData.VLongWord = v; }
Variant::Variant(long v) { Zero(); fData.VType = varInt64; fData.VInt64 = v; }
Variant::Variant(unsigned long v) { Zero(); fData.VType = varUInt64; fData.VUInt64 = v; }
Variant::Variant(long long v) { Zero(); fData.VType = varInt64; fData.VInt64 = v; }
Variant::Variant(unsigned long long v) { Zero(); fData.VType = varUInt64; fData.VUInt64 = v; }
Variant::Variant(int16_t v) { Zero(); fData.VType = varSmallint; fData.VSmallInt = v; }
Variant::Variant(int8_t v) { Zero(); fData.VType = varShortInt; fData.VShortInt = v; }
Variant::Variant(uint8_t v) { Zero(); fData.VType = varByte; fData.VByte = v; }
Variant::Variant(uint16_t v) { Zero(); fData.VType = varWord; fData.VWord = v; }
Variant::Variant(double v) { Zero(); fData.VType = varDouble; fData.VDouble = v; }
Variant::Variant(float v) { Zero(); fData.VType = varSingle; fData.VSingle = v; }
Variant::Variant(TDateTime v) { Zero(); fData.VType = varDate; fData.VDate = v.Value; }
Variant::Variant(Currency v) { Zero(); fData.VType = varCurrency; fData.VCurrency = v.Scaled; }

Variant::Variant(const String& v) {
  Zero();
  auto* s = new TVarStr;
  s->Text = v;
  fData.VType = varUString;
  fData.VPointer = s;
}

// A null pointer becomes an empty string, not Null or Empty.
Variant::Variant(const Char* v) : Variant(v ? String(v) : String()) {}
Variant::Variant(Char v) : Variant(String(1, v)) {}

Variant::Variant(IInterface* v) {
  Zero();
  fData.VType = varUnknown;
  fData.VUnknown = v;
  // The variant takes a reference of its own, which ClearSlow gives back.
  if (v) v->_AddRef();
}

Variant Variant::Null() {
  Variant r;
  r.fData.VType = varNull;
  return r;
}

Variant Variant::FromAnsi(const AnsiString& bytes) {
  Variant r;
  auto* s = new TVarAnsi;
  s->Bytes = bytes;
  r.fData.VType = varString;
  r.fData.VPointer = s;
  return r;
}

Variant Variant::FromError(int32_t code) {
  Variant r;
  r.fData.VType = varError;
  r.fData.VError = code;
  return r;
}

// Keeps just the address, so storage must outlive the variant and its copies. vt must match what
// is stored there: VarDeref reads an int32_t for varInteger and a String object for varUString.
// Null storage and codes already flagged as array or reference are refused.
Variant Variant::ByRef(TVarType vt, void* storage) {
  if (!storage || (vt & (varArray | varByRef))) throw EVariantInvalidArgError();
  Variant r;
  r.fData.VType = static_cast<TVarType>(vt | varByRef);
  r.fData.VPointer = storage;
  return r;
}

Variant Variant::FromDispatch(IInterface* v) {
  Variant r(v);
  // Both interface kinds use the same pointer and counting, so changing the tag is enough.
  r.fData.VType = varDispatch;
  return r;
}

// ---------------------------------------------------------------- conversions

namespace {

bool IsIntegerType(TVarType t) {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64: case varBoolean: case varError:
      return true;
    default:
      return false;
  }
}

// Integer value of an integer-like variant (booleans are -1 and 0).
Int64 RawInt(const TVarData& d) {
  switch (d.VType) {
    case varSmallint: return d.VSmallInt;
    case varInteger: return d.VInteger;
    case varShortInt: return d.VShortInt;
    case varByte: return d.VByte;
    case varWord: return d.VWord;
    case varLongWord: return d.VLongWord;
    case varInt64: return d.VInt64;
    // Values above the Int64 maximum come out negative here. AsUInt64, AsDouble, AsString and
    // ToInt128 therefore read VUInt64 directly.
    case varUInt64: return static_cast<Int64>(d.VUInt64);
    // Any nonzero storage counts as true and yields -1, the value with all bits set, so that
    // bitwise operators work on it.
    case varBoolean: return d.VBoolean ? -1 : 0;
    case varError: return d.VError;
    default: return 0;
  }
}

Int64 DoubleToInt64(double v) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. NaN
  // fails the range test below and raises the overflow error.
  double r = std::nearbyint(v);
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) throw EVariantOverflowError();
  return static_cast<Int64>(r);
}

Int64 RoundCurrency(int64_t scaled) {
  // Half to even at the units position.
  Int64 q = scaled / 10000, r = scaled % 10000;
  // 25000 (2.5) has q = 2 and r = 5000; 2 is even, so it stays 2. 35000 gives 4. For -35000, q is
  // -3 and r is -5000, so the second branch moves it to -4.
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  else if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

}  // namespace

Int64 Variant::AsInt64() const {
  TVarType t = fData.VType;
  if (IsIntegerType(t)) return RawInt(fData);
  switch (t) {
    case varEmpty: return 0;
    case varSingle: return DoubleToInt64(fData.VSingle);
    case varDouble:
    case varDate: return DoubleToInt64(fData.VDouble);
    case varCurrency: return RoundCurrency(fData.VCurrency);
    case varOleStr:
    case varUString:
    case varString: {
      String s = AsString();
      Int64 v;
      // Integer text is tried first because a double holds just 53 bits: 9007199254740993 would
      // lose its last digit. Decimal text is rounded next, and Boolean words come last as -1 or 0.
      if (TryStrToInt64(s, v)) return v;
      double d;
      if (ParseFloat(s, d)) return DoubleToInt64(d);
      bool b;
      if (TryStrToBool(s, b)) return b ? -1 : 0;
      RaiseVarCastError(t, varInt64);
    }
    default:
      if (IsCustom()) {
        Variant tmp;
        // CastTo writes into an Empty temporary, which then owns the result and releases it on
        // return.
        FindCustomVariantType(t)->CastTo(tmp.fData, fData, varInt64);
        return tmp.AsInt64();
      }
      RaiseVarCastError(t, varInt64);
  }
}

Integer Variant::AsInteger() const {
  // The three unsigned and 64-bit kinds keep their low 32 bits: Cardinal 4294967295 gives -1 and
  // Int64 4294967297 gives 1. Other sources outside the range, such as a Double or a string, raise
  // the overflow error.
  if (fData.VType == varLongWord) return static_cast<Integer>(fData.VLongWord);
  Int64 v = AsInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    if (fData.VType == varInt64 || fData.VType == varUInt64) return static_cast<Integer>(v);
    throw EVariantOverflowError();
  }
  return static_cast<Integer>(v);
}

UInt64 Variant::AsUInt64() const {
  if (fData.VType == varUInt64) return fData.VUInt64;
  return static_cast<UInt64>(AsInt64());
}

bool Variant::AsBoolean() const {
  TVarType t = fData.VType;
  if (t == varBoolean) return fData.VBoolean != 0;
  if (IsIntegerType(t)) return RawInt(fData) != 0;
  switch (t) {
    case varEmpty: return false;
    case varSingle: return fData.VSingle != 0;
    case varDouble:
    case varDate: return fData.VDouble != 0;
    case varCurrency: return fData.VCurrency != 0;
    case varOleStr:
    case varUString:
    case varString: {
      bool b;
      // Boolean words are tried first, then numbers, where anything but zero is true. Text that is
      // neither raises a cast error.
      if (TryStrToBool(AsString(), b)) return b;
      double d;
      if (ParseFloat(AsString(), d)) return d != 0;
      RaiseVarCastError(t, varBoolean);
    }
    default:
      if (IsCustom()) return AsType(varBoolean).AsBoolean();
      RaiseVarCastError(t, varBoolean);
  }
}

double Variant::AsDouble() const {
  TVarType t = fData.VType;
  if (t == varUInt64) return static_cast<double>(fData.VUInt64);
  if (IsIntegerType(t)) return static_cast<double>(RawInt(fData));
  switch (t) {
    case varEmpty: return 0;
    case varSingle: return fData.VSingle;
    case varDouble:
    case varDate: return fData.VDouble;
    case varCurrency: return static_cast<double>(fData.VCurrency) / 10000.0;
    case varOleStr:
    case varUString:
    case varString: {
      double d;
      if (ParseFloat(AsString(), d)) return d;
      TDateTime dt;
      // Reached only when the text is not a number. A date then yields its day number, so with a
      // date parser installed date text can take part in arithmetic.
      if (gVarStrToDate(AsString(), dt)) return dt.Value;
      RaiseVarCastError(t, varDouble);
    }
    default:
      if (IsCustom()) return AsType(varDouble).AsDouble();
      RaiseVarCastError(t, varDouble);
  }
}

Currency Variant::AsCurrency() const {
  TVarType t = fData.VType;
  if (t == varCurrency) return Currency::FromScaled(fData.VCurrency);
  // Integers are scaled exactly instead of through a double. The limit is the Int64 maximum
  // divided by 10000, so the multiplication cannot overflow. UInt64 is left out because RawInt
  // would turn its upper half negative.
  if (IsIntegerType(t) && t != varUInt64) {
    Int64 v = RawInt(fData);
    if (v > 922337203685477 || v < -922337203685477) throw EVariantOverflowError();
    return Currency::FromScaled(v * 10000);
  }
  return Currency::FromDouble(AsDouble());
}

TDateTime Variant::AsDateTime() const {
  TVarType t = fData.VType;
  if (t == varDate) return TDateTime(fData.VDate);
  if (t == varOleStr || t == varUString || t == varString) {
    TDateTime d;
    // Text goes through the date hook alone, with no second try as a number. The default hook
    // itself reads a plain number.
    if (gVarStrToDate(AsString(), d)) return d;
    RaiseVarCastError(t, varDate);
  }
  return TDateTime(AsDouble());
}

String Variant::AsString() const {
  TVarType t = fData.VType;
  switch (t) {
    case varEmpty: return String();
    case varOleStr:
    case varUString: return static_cast<TVarStr*>(fData.VPointer)->Text;
    case varString: return AnsiToString(static_cast<TVarAnsi*>(fData.VPointer)->Bytes);
    case varBoolean: return fData.VBoolean ? u"True" : u"False";
    case varUInt64: return UIntToStr(fData.VUInt64);
    // Seven digits are what a Single carries; the 15 used for Double would show the noise of the
    // widening, such as in 0.1.
    case varSingle: return FloatToText(fData.VSingle, ffGeneral, 7, 0, FormatSettings());
    case varDouble: return FloatStr(fData.VDouble);
    case varCurrency: return CurrStr(Currency::FromScaled(fData.VCurrency));
    case varDate: return gVarDateToStr(TDateTime(fData.VDate));
    default:
      if (IsIntegerType(t)) return IntToStr(RawInt(fData));
      if (IsCustom()) {
        Variant tmp;
        FindCustomVariantType(t)->CastTo(tmp.fData, fData, varUString);
        return tmp.AsString();
      }
      // Null ends here too, and so do arrays and interfaces. VarToStr is the way to get an empty
      // string for Null.
      RaiseVarCastError(t, varUString);
  }
}

AnsiString Variant::AsAnsiString() const {
  if (fData.VType == varString) return static_cast<TVarAnsi*>(fData.VPointer)->Bytes;
  return StringToAnsi(AsString());
}

IPtr<IInterface> Variant::AsInterface() const {
  switch (fData.VType) {
    case varEmpty: return nullptr;
    case varUnknown:
    case varDispatch: return IPtr<IInterface>(fData.VUnknown);
    default:
      if (IsCustom()) return AsType(varUnknown).AsInterface();
      RaiseVarCastError(fData.VType, varUnknown);
  }
}

Variant Variant::AsType(TVarType vt) const {
  // Returning early also means that a same-type request cannot fail or lose precision; for strings
  // it just adds a reference.
  if (vt == fData.VType) return *this;
  if (IsCustom()) {
    Variant tmp;
    FindCustomVariantType(fData.VType)->CastTo(tmp.fData, fData, vt);
    return tmp;
  }
  // Null converts to Empty but not to a value type: asking for an Integer raises instead of giving
  // 0, whereas Empty gives 0.
  if (fData.VType == varNull) {
    if (vt == varNull || vt == varEmpty) return vt == varNull ? Null() : Variant();
    RaiseVarCastError(varNull, vt);
  }
  switch (vt) {
    case varEmpty: return Variant();
    case varNull: return Null();
    // The narrow integer kinds are cut to their low bits after AsInteger: 70000 as Smallint gives
    // 70000 - 65536 = 4464.
    case varSmallint: return Variant(static_cast<int16_t>(AsInteger()));
    case varInteger: return Variant(AsInteger());
    case varSingle: return Variant(static_cast<float>(AsDouble()));
    case varDouble: return Variant(AsDouble());
    case varCurrency: return Variant(AsCurrency());
    case varDate: return Variant(AsDateTime());
    case varOleStr: {
      Variant r(AsString());
      // varOleStr and varUString share the same TVarStr block, so only the tag changes.
      r.fData.VType = varOleStr;
      return r;
    }
    case varBoolean: return Variant(AsBoolean());
    case varShortInt: return Variant(static_cast<int8_t>(AsInteger()));
    case varByte: return Variant(static_cast<uint8_t>(AsInteger()));
    case varWord: return Variant(static_cast<uint16_t>(AsInteger()));
    case varLongWord: return Variant(static_cast<unsigned>(AsInt64()));
    case varInt64: return Variant(static_cast<long long>(AsInt64()));
    case varUInt64: return Variant(static_cast<unsigned long long>(AsUInt64()));
    case varString: return FromAnsi(AsAnsiString());
    case varUString: return Variant(AsString());
    case varUnknown: return Variant(AsInterface().get());
    case varVariant: return *this;
    default: RaiseVarCastError(fData.VType, vt);
  }
}

// ---------------------------------------------------------------- arrays

Variant Variant::CreateArray(const std::vector<TVarArrayBound>& bounds, TVarType elemType) {
  if (bounds.empty()) throw EVariantInvalidArgError();
  auto* a = new TVarArrayData;
  a->ElemType = elemType;
  a->Bounds = bounds;
  size_t total = a->Total();
  // Bytes get a compact buffer of zeros; other element types get a vector of variants that start
  // out Empty, whatever ElemType says.
  if (elemType == varByte)
    a->Bytes.assign(total, 0);
  else
    a->Items.resize(total);
  Variant r;
  r.fData.VType = static_cast<TVarType>(varArray | elemType);
  r.fData.VPointer = a;
  return r;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> items) {
  Variant r = CreateArray({{0, static_cast<Integer>(items.size())}}, varVariant);
  auto* a = ArrData(r.fData);
  size_t i = 0;
  for (auto& v : items) a->Items[i++] = v;
  return r;
}

Variant Variant::FromBytes(const TBytes& bytes) {
  Variant r = CreateArray({{0, static_cast<Integer>(bytes.size())}}, varByte);
  static_cast<TVarArrayData*>(r.fData.VPointer)->Bytes = bytes;
  return r;
}

TBytes Variant::AsBytes() const {
  // The type must match exactly, with no conversion from other arrays. The bytes come back flat,
  // without their bounds.
  if (fData.VType != (varArray | varByte)) RaiseVarCastError(fData.VType, varArray | varByte);
  return static_cast<TVarArrayData*>(fData.VPointer)->Bytes;
}

Integer Variant::ArrayDimCount() const {
  if (!IsArray()) return 0;
  return static_cast<Integer>(ArrData(fData)->Bounds.size());
}

Integer Variant::ArrayLowBound(Integer dim) const {
  if (!IsArray() || dim < 1 || dim > ArrayDimCount()) throw EVariantBadIndexError();
  // Dimensions count from 1 for the caller and from 0 in Bounds.
  return ArrData(fData)->Bounds[static_cast<size_t>(dim - 1)].LowBound;
}

Integer Variant::ArrayHighBound(Integer dim) const {
  if (!IsArray() || dim < 1 || dim > ArrayDimCount()) throw EVariantBadIndexError();
  const auto& b = ArrData(fData)->Bounds[static_cast<size_t>(dim - 1)];
  // An array from 1 with 3 elements ends at 3. One without elements reports a high bound one below
  // its low bound, so a loop over it does not run.
  return b.LowBound + b.ElementCount - 1;
}

namespace {
size_t FlatIndex(const TVarArrayData* a, std::initializer_list<Integer> indices) {
  if (indices.size() != a->Bounds.size()) throw EVariantBadIndexError();
  size_t flat = 0;
  size_t k = 0;
  for (Integer idx : indices) {
    const auto& b = a->Bounds[k++];
    if (idx < b.LowBound || idx >= b.LowBound + b.ElementCount) throw EVariantBadIndexError();
    // The last index runs fastest. With bounds 0..1 and 1..3, index (1, 2) gives 1 after the first
    // step, then 1 * 3 + (2 - 1) = 4.
    flat = flat * static_cast<size_t>(b.ElementCount) + static_cast<size_t>(idx - b.LowBound);
  }
  return flat;
}
}  // namespace

Variant Variant::GetElement(std::initializer_list<Integer> indices) const {
  if (!IsArray()) RaiseVarInvalidOp();
  const TVarArrayData* a = ArrData(fData);
  size_t i = FlatIndex(a, indices);
  if (a->ElemType == varByte) return Variant(a->Bytes[i]);
  return a->Items[i];
}

void Variant::PutElement(std::initializer_list<Integer> indices, const Variant& value) {
  if (!IsArray()) RaiseVarInvalidOp();
  TVarArrayData* a = ArrData(fData);
  size_t i = FlatIndex(a, indices);
  // Converted before the array is touched, so a failed conversion changes nothing. It also holds a
  // reference: a variant stored into its own array raises the count to 2, and the write goes to a
  // fresh copy instead of making the array contain itself.
  Variant converted = a->ElemType == varVariant ? value : value.AsType(a->ElemType);
  if (a->Refs.load() > 1) {  // copy on write
    auto* c = new TVarArrayData;
    c->ElemType = a->ElemType;
    c->Bounds = a->Bounds;
    c->Items = a->Items;
    c->Bytes = a->Bytes;
    // Drops this variant's share of the old block, which the other owners go on using unchanged.
    Release<TVarArrayData>(a);
    fData.VPointer = a = c;
  }
  if (a->ElemType == varByte)
    a->Bytes[i] = static_cast<uint8_t>(converted.AsInteger());
  else
    a->Items[i] = converted;
}

void Variant::ArrayRedim(Integer highBound) {
  if (!IsArray()) RaiseVarInvalidOp();
  TVarArrayData* a = ArrData(fData);
  auto* c = new TVarArrayData;
  c->ElemType = a->ElemType;
  c->Bounds = a->Bounds;
  // Only the last dimension changes. With low bound 0, a high bound of 4 gives 5 elements, and a
  // high bound below the low one gives none.
  c->Bounds.back().ElementCount = std::max<Integer>(0, highBound - c->Bounds.back().LowBound + 1);
  c->Items = a->Items;
  c->Bytes = a->Bytes;
  size_t total = c->Total();
  if (c->ElemType == varByte) c->Bytes.resize(total); else c->Items.resize(total);
  // The work was done on a new block, so variants that shared the old array keep their size and
  // contents.
  Release<TVarArrayData>(a);
  fData.VPointer = c;
}

// ---------------------------------------------------------------- operators

Variant VarDeref(const Variant& v) {
  const Variant* cur = &v;
  // A variant by reference to a variant may point at another one; a few steps at most.
  for (int depth = 0; depth < 8; ++depth) {
    TVarType t = cur->VarType();
    if (!(t & varByRef)) return *cur;
    const void* p = cur->Data().VPointer;
    switch (t & ~varByRef) {
      // The continue goes on with the for loop. A chain that returns to itself runs out of steps
      // and raises instead of looping forever.
      case varVariant: cur = static_cast<const Variant*>(p); continue;
      case varSmallint: return Variant(*static_cast<const int16_t*>(p));
      case varInteger: return Variant(static_cast<int>(*static_cast<const int32_t*>(p)));
      case varSingle: return Variant(*static_cast<const float*>(p));
      case varDouble: return Variant(*static_cast<const double*>(p));
      case varCurrency: return Variant(Currency::FromScaled(*static_cast<const int64_t*>(p)));
      case varDate: return Variant(TDateTime(*static_cast<const double*>(p)));
      case varOleStr:
      // The storage is a String object, not the counted block a string variant holds, so its text
      // is copied into a new block.
      case varUString: return Variant(*static_cast<const String*>(p));
      case varString: return Variant::FromAnsi(*static_cast<const AnsiString*>(p));
      case varBoolean: return Variant(*static_cast<const uint16_t*>(p) != 0);
      case varError: return Variant::FromError(*static_cast<const int32_t*>(p));
      case varShortInt: return Variant(*static_cast<const int8_t*>(p));
      case varByte: return Variant(*static_cast<const uint8_t*>(p));
      case varWord: return Variant(*static_cast<const uint16_t*>(p));
      case varLongWord: return Variant(static_cast<unsigned>(*static_cast<const uint32_t*>(p)));
      case varInt64: return Variant(static_cast<long long>(*static_cast<const int64_t*>(p)));
      case varUInt64: return Variant(static_cast<unsigned long long>(*static_cast<const uint64_t*>(p)));
      case varUnknown: return Variant(*static_cast<IInterface* const*>(p));
      case varDispatch: return Variant::FromDispatch(*static_cast<IInterface* const*>(p));
      default: RaiseVarInvalidOp();
    }
  }
  RaiseVarInvalidOp();
}

namespace {

// The operand classes of the operator rules.
enum TOpBase { obEmpty, obNull, obInt, obInt64, obUInt64, obFloat, obCurrency, obDate, obString, obBoolean, obOther };

// Sorts type codes into the classes that the operator rules work with. Cardinal counts as 64-bit
// because Integer cannot hold its upper half. Arrays, interfaces, error codes and custom types
// fall into obOther, which arithmetic refuses.
TOpBase OpBase(TVarType t) {
  switch (t) {
    case varEmpty: return obEmpty;
    case varNull: return obNull;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return obInt;
    case varLongWord: case varInt64: return obInt64;
    case varUInt64: return obUInt64;
    case varSingle: case varDouble: return obFloat;
    case varCurrency: return obCurrency;
    case varDate: return obDate;
    case varOleStr: case varUString: case varString: return obString;
    case varBoolean: return obBoolean;
    default: return obOther;
  }
}

using Int128 = __int128;

Int128 ToInt128(const Variant& v) {
  // Read as unsigned, so the upper half of UInt64 keeps its value, which RawInt would make
  // negative.
  if (v.VarType() == varUInt64) return static_cast<Int128>(v.Data().VUInt64);
  if (IsIntegerType(v.VarType())) return RawInt(v.Data());
  return v.AsInt64();
}

// An integer result of the given width: a 32-bit one that does not fit becomes Int64, a
// 64-bit one that does not fit is an overflow.
Variant IntResult(Int128 r, TOpBase width) {
  // For example 2147483647 + 1 no longer fits and falls through to the last line, which returns it
  // as Int64 2147483648.
  if (width == obInt && r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
    return Variant(static_cast<int>(r));
  if (width == obUInt64) {
    if (r < 0 || r > static_cast<Int128>(std::numeric_limits<uint64_t>::max())) throw EVariantOverflowError();
    return Variant(static_cast<unsigned long long>(r));
  }
  if (r < std::numeric_limits<int64_t>::min() || r > std::numeric_limits<int64_t>::max()) throw EVariantOverflowError();
  return Variant(static_cast<long long>(r));
}

// The integer width of two integer operands (Booleans count as 32-bit).
TOpBase IntWidth(TOpBase a, TOpBase b) {
  // UInt64 survives only beside another UInt64. Next to a signed operand the result is Int64, so a
  // sum above the Int64 maximum raises an overflow.
  auto w = [](TOpBase x) { return x == obInt || x == obBoolean || x == obEmpty ? obInt : x == obUInt64 ? obUInt64 : obInt64; };
  TOpBase wa = w(a), wb = w(b);
  if (wa == obUInt64 && wb == obUInt64) return obUInt64;
  if (wa == obInt && wb == obInt) return obInt;
  return obInt64;
}

double CheckedFloat(double r, double a, double b) {
  // The inputs are checked too, so an infinity or NaN that was already there passes on quietly.
  // Infinity minus infinity is NaN from operands that were not NaN, and raises EInvalidOp.
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b)) throw EOverflow();
  if (std::isnan(r) && !std::isnan(a) && !std::isnan(b)) throw EInvalidOp();
  return r;
}

int64_t CheckedScaled(Int128 r) {
  if (r < std::numeric_limits<int64_t>::min() || r > std::numeric_limits<int64_t>::max()) throw EVariantOverflowError();
  return static_cast<int64_t>(r);
}

// n / d rounded half to even.
Int128 DivRound(Int128 n, Int128 d) {
  Int128 q = n / d, r = n % d;
  Int128 twice = (r < 0 ? -r : r) * 2, ad = d < 0 ? -d : d;
  // The quotient is truncated, then moved one step away from zero when the remainder exceeds half,
  // or equals it and q is odd. 25000 / 10000 stays 2 and 35000 / 10000 gives 4. The direction
  // comes from the operands' signs, since q may be 0.
  if (twice > ad || (twice == ad && (q & 1))) q += ((n < 0) != (d < 0)) ? -1 : 1;
  return q;
}

int64_t ScaledOf(const Variant& v) {
  if (v.VarType() == varCurrency) return v.Data().VCurrency;
  return v.AsCurrency().Scaled;
}

Variant CurrencyOp(const Variant& a, const Variant& b, TVarOp op) {
  Int128 x = ScaledOf(a), y = ScaledOf(b);
  switch (op) {
    case opAdd: return Variant(Currency::FromScaled(CheckedScaled(x + y)));
    case opSubtract: return Variant(Currency::FromScaled(CheckedScaled(x - y)));
    // Both factors carry the scale, so one must be divided out: 1.5 * 2 is 15000 * 20000 =
    // 300000000, and 300000000 / 10000 = 30000, or 3.
    case opMultiply: return Variant(Currency::FromScaled(CheckedScaled(DivRound(x * y, 10000))));
    default:
      if (y == 0) throw EZeroDivide();
      // Dividing would cancel the scale, so it is put on first: 3 / 2 is 30000 * 10000 / 20000 =
      // 15000, or 1.5.
      return Variant(Currency::FromScaled(CheckedScaled(DivRound(x * 10000, y))));
  }
}

double FloatOp(double x, double y, TVarOp op) {
  switch (op) {
    case opAdd: return CheckedFloat(x + y, x, y);
    case opSubtract: return CheckedFloat(x - y, x, y);
    case opMultiply: return CheckedFloat(x * y, x, y);
    default:
      // Division by zero is split: 0 / 0 and NaN / 0 raise EInvalidOp, and 5 / 0 raises
      // EZeroDivide.
      if (y == 0) {
        if (x == 0 || std::isnan(x)) throw EInvalidOp();
        throw EZeroDivide();
      }
      return CheckedFloat(x / y, x, y);
  }
}

// The zero of the other operand's kind, for an Unassigned operand.
Variant ZeroLike(TOpBase other) {
  switch (other) {
    case obString: return Variant(String());
    case obBoolean: return Variant(false);
    default: return Variant(0);
  }
}

// "True" or "False": a string that takes part in logic as a Boolean.
bool IsBooleanText(const Variant& v) {
  if (OpBase(v.VarType()) != obString) return false;
  String s = Trim(v.AsString());
  return SameText(s, u"True") || SameText(s, u"False");
}

// +, -, *, / on two operands that are neither Null nor custom.
Variant Arithmetic(const Variant& a, const Variant& b, TVarOp op) {
  TOpBase ba = OpBase(a.VarType()), bb = OpBase(b.VarType());
  if (ba == obString && bb == obString) {
    // Two strings are joined only by +: "1" + "2" gives "12", while "3" - "1" gives the Double 2.
    if (op == opAdd) return Variant(a.AsString() + b.AsString());
    return Variant(FloatOp(a.AsDouble(), b.AsDouble(), op));
  }
  // A string takes the kind of the number beside it; a Boolean counts as an integer.
  auto kind = [](TOpBase self, TOpBase other) {
    if (self == obBoolean) return obInt;
    if (self != obString) return self;
    // Beside an integer the string counts as a float, so "2" + 1 is the Double 3; beside a
    // Currency it is calculated as Currency.
    return other == obCurrency || other == obDate ? other : obFloat;
  };
  TOpBase ka = kind(ba, bb), kb = kind(bb, ba);
  if (ka == obDate || kb == obDate) {
    double r = FloatOp(a.AsDouble(), b.AsDouble(), op);
    // Two dates subtracted give a plain number of days, while a date plus or minus a number stays
    // a date. Products and quotients are plain numbers.
    bool isDate = (op == opAdd) || (op == opSubtract && !(ka == obDate && kb == obDate));
    return isDate ? Variant(TDateTime(r)) : Variant(r);
  }
  // Tested before the float rule, so Currency times Double is still Currency.
  if (ka == obCurrency || kb == obCurrency) return CurrencyOp(a, b, op);
  // The / operator is calculated in floating point even for integers: 7 / 2 gives 3.5.
  if (ka == obFloat || kb == obFloat || op == opDivide) {
    double r = FloatOp(a.AsDouble(), b.AsDouble(), op);
    if (a.VarType() == varSingle && b.VarType() == varSingle && op != opDivide) return Variant(static_cast<float>(r));
    return Variant(r);
  }
  Int128 x = ToInt128(a), y = ToInt128(b);
  Int128 r = op == opAdd ? x + y : op == opSubtract ? x - y : x * y;
  return IntResult(r, IntWidth(ka, kb));
}

// div, mod, shl, shr and the bitwise forms of and, or, xor.
Variant IntegerOp(const Variant& a, const Variant& b, TVarOp op) {
  auto width = [](const Variant& v) {
    TOpBase k = OpBase(v.VarType());
    // Strings, floats, dates and Currency take part as 64-bit integers, rounded by AsInt64.
    return k == obInt || k == obInt64 || k == obUInt64 || k == obBoolean ? k : obInt64;
  };
  TOpBase w = IntWidth(width(a), width(b));
  Int128 x = ToInt128(a), y = ToInt128(b);
  switch (op) {
    case opIntDivide:
    case opModulus:
      if (y == 0) throw EDivByZero();
      // C++ division truncates toward zero, so -7 gives -3 for div 2 and -1 for mod 2.
      return IntResult(op == opIntDivide ? x / y : x % y, w);
    case opShiftLeft:
    case opShiftRight: {
      // Shifts are bit operations: the count wraps at the width, as the processor does.
      w = width(a) == obInt || width(a) == obBoolean ? obInt : width(a);
      unsigned bits = w == obInt ? 32 : 64;
      unsigned n = static_cast<unsigned>(static_cast<uint64_t>(y) & (bits - 1));
      uint64_t u = static_cast<uint64_t>(x);
      // Clears the sign extension, so a right shift brings in zeros: Integer -1 shifted right by 1
      // gives 2147483647.
      if (bits == 32) u &= 0xFFFFFFFFu;
      u = op == opShiftLeft ? u << n : u >> n;
      if (bits == 32) return Variant(static_cast<int>(static_cast<uint32_t>(u)));
      if (w == obUInt64) return Variant(static_cast<unsigned long long>(u));
      return Variant(static_cast<long long>(u));
    }
    default: {
      // Both operands are sign-extended to 64 bits, so dropping the upper half for the 32-bit
      // width loses nothing: -1 and 255 gives 255.
      uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
      uint64_t r = op == opAnd ? (ux & uy) : op == opOr ? (ux | uy) : (ux ^ uy);
      if (w == obInt) return Variant(static_cast<int>(static_cast<uint32_t>(r)));
      if (w == obUInt64) return Variant(static_cast<unsigned long long>(r));
      return Variant(static_cast<long long>(r));
    }
  }
}

// Whether a custom operand admits the other one for op; the other converted as required.
const TCustomVariantType* CustomPair(const Variant& a, const Variant& b, TVarOp op, Variant& ca, Variant& cb) {
  ca = a;
  cb = b;
  TVarType req = 0;
  if (a.IsCustom()) {
    const TCustomVariantType* t = FindCustomVariantType(a.VarType());
    // The custom operand on the left is asked about the one to its right, and stores the type it
    // wants in req. A refusal raises. If both are custom, the left one decides.
    if (!t || !t->RightPromotion(b.Data(), op, req)) RaiseVarInvalidOp();
    if (req != b.VarType()) cb = b.AsType(req);
    return t;
  }
  const TCustomVariantType* t = FindCustomVariantType(b.VarType());
  if (!t || !t->LeftPromotion(a.Data(), op, req)) RaiseVarInvalidOp();
  if (req != a.VarType()) ca = a.AsType(req);
  return t;
}

bool OpResult(int cmp, TVarOp op) {
  switch (op) {
    case opCmpEQ: return cmp == 0;
    case opCmpNE: return cmp != 0;
    case opCmpLT: return cmp < 0;
    case opCmpLE: return cmp <= 0;
    case opCmpGT: return cmp > 0;
    case opCmpGE: return cmp >= 0;
    default: RaiseVarInvalidOp();
  }
}

template <class T>
int Cmp3(T x, T y) {
  return x < y ? -1 : (y < x ? 1 : 0);
}

int CompareStrings(const String& x, const String& y) {
  if (x == y) return 0;
  // The language's comparison may rate different texts as equal, so a plain comparison breaks the
  // tie. Thus 0 is returned just for identical strings.
  Integer c = AnsiCompareStr(x, y);
  return c != 0 ? (c < 0 ? -1 : 1) : (CompareStr(x, y) < 0 ? -1 : 1);
}

// Ordering of two operands that are neither Null nor custom; NaN compares unordered (2).
int CompareValues(const Variant& a, const Variant& b) {
  TOpBase ba = OpBase(a.VarType()), bb = OpBase(b.VarType());
  if (ba == obEmpty && bb == obEmpty) return 0;
  // Empty takes the zero of the other side, so it equals 0, "" and False. ZeroLike does not return
  // Empty, so this recursion ends after one step.
  if (ba == obEmpty) return CompareValues(ZeroLike(bb), b);
  if (bb == obEmpty) return CompareValues(a, ZeroLike(ba));
  if (ba == obOther || bb == obOther) {
    bool intf = (a.VarType() == varUnknown || a.VarType() == varDispatch) &&
                (b.VarType() == varUnknown || b.VarType() == varDispatch);
    if (!intf) RaiseVarInvalidOp();
    // Interfaces have identity but no order: different pointers give 2, the unordered result, so
    // neither < nor > holds.
    return a.Data().VUnknown == b.Data().VUnknown ? 0 : 2;
  }
  if (ba == obString && bb == obString) return CompareStrings(a.AsString(), b.AsString());
  if (ba == obBoolean || bb == obBoolean) {
    // Boolean order applies only when the other side is a Boolean or its text. Otherwise the rules
    // below go on with -1 for True, so True equals -1 but not 1.
    if ((ba == obBoolean || IsBooleanText(a)) && (bb == obBoolean || IsBooleanText(b)))
      return Cmp3<int>(a.AsBoolean(), b.AsBoolean());  // False before True
  }
  if (ba == obDate || bb == obDate) return CompareValues(Variant(a.AsDateTime().Value), Variant(b.AsDateTime().Value));
  auto integral = [](TOpBase k) { return k == obInt || k == obInt64 || k == obUInt64 || k == obBoolean; };
  if (integral(ba) && integral(bb)) return Cmp3(ToInt128(a), ToInt128(b));
  // Currency beside an integer is compared in exact ten-thousandths. A float or string on either
  // side moves the comparison to doubles.
  if ((ba == obCurrency || bb == obCurrency) && ba != obFloat && bb != obFloat && ba != obString && bb != obString)
    return Cmp3(ScaledOf(a), ScaledOf(b));
  double x = a.AsDouble(), y = b.AsDouble();
  if (std::isnan(x) || std::isnan(y)) return 2;
  return Cmp3(x, y);
}

}  // namespace

Variant VarBinaryOp(const Variant& left, const Variant& right, TVarOp op) {
  // The range test depends on the order of the TVarOp values, so a new operator has to be placed
  // with care.
  if (op < opAdd || op > opXor || op == opCompare) RaiseVarInvalidOp();
  Variant a = VarDeref(left), b = VarDeref(right);
  if (a.IsCustom() || b.IsCustom()) {
    Variant ca, cb;
    CustomPair(a, b, op, ca, cb);
    RaiseVarInvalidOp();  // custom types take part in comparisons only
  }
  TOpBase ba = OpBase(a.VarType()), bb = OpBase(b.VarType());
  if (ba == obOther || bb == obOther) RaiseVarInvalidOp();
  // Null wins over the calculation, so even Null / 0 is Null. The obOther test comes first, so
  // Null beside an array still raises.
  if (ba == obNull || bb == obNull) return Variant::Null();
  if (ba == obEmpty && bb == obEmpty) return Variant();
  if (ba == obEmpty) a = ZeroLike(bb);
  if (bb == obEmpty) b = ZeroLike(ba);
  switch (op) {
    case opAdd:
    case opSubtract:
    case opMultiply:
    case opDivide: return Arithmetic(a, b, op);
    case opAnd:
    case opOr:
    case opXor: {
      // Logic needs a real Boolean on at least one side. True and "False" gives False, while True
      // and 1 is bitwise: -1 & 1 gives the Integer 1.
      if ((a.VarType() == varBoolean || b.VarType() == varBoolean) &&
          (a.VarType() == varBoolean || IsBooleanText(a)) && (b.VarType() == varBoolean || IsBooleanText(b))) {
        bool x = a.AsBoolean(), y = b.AsBoolean();
        return Variant(op == opAnd ? (x && y) : op == opOr ? (x || y) : (x != y));
      }
      return IntegerOp(a, b, op);
    }
    default: return IntegerOp(a, b, op);
  }
}

Variant VarUnaryOp(const Variant& value, TVarOp op) {
  Variant v = VarDeref(value);
  TOpBase k = OpBase(v.VarType());
  if (v.IsCustom() || k == obOther || (op != opNegate && op != opNot)) RaiseVarInvalidOp();
  // Null stays Null under both operators. Empty stays Empty only when negated; not Empty is
  // calculated as not 0 and gives -1.
  if (k == obNull || (k == obEmpty && op == opNegate)) return v;
  if (op == opNot) {
    if (k == obBoolean || IsBooleanText(v)) return Variant(!v.AsBoolean());
    TOpBase w = k == obInt || k == obEmpty ? obInt : k == obUInt64 ? obUInt64 : obInt64;
    // Works on the 64-bit pattern and is then cut to the operand's width: not 5 gives -6 for an
    // Integer.
    uint64_t r = ~static_cast<uint64_t>(ToInt128(v));
    if (w == obInt) return Variant(static_cast<int>(static_cast<uint32_t>(r)));
    if (w == obUInt64) return Variant(static_cast<unsigned long long>(r));
    return Variant(static_cast<long long>(r));
  }
  switch (k) {
    case obFloat:
      if (v.VarType() == varSingle) return Variant(-v.Data().VSingle);
      return Variant(-v.Data().VDouble);
    case obString: return Variant(-v.AsDouble());
    // Negated in 128 bits, because the lowest Int64 has no positive counterpart; CheckedScaled
    // then raises.
    case obCurrency: return Variant(Currency::FromScaled(CheckedScaled(-static_cast<Int128>(v.Data().VCurrency))));
    case obDate: return Variant(TDateTime(-v.Data().VDate));
    case obInt:
    // Negating the Integer -2147483648 does not fit and comes back as Int64. A Boolean counts as
    // -1, so negated True is 1.
    case obBoolean: return IntResult(-ToInt128(v), obInt);
    default: return IntResult(-ToInt128(v), obInt64);  // UInt64 too: its negation is signed
  }
}

bool VarCompareOp(const Variant& left, const Variant& right, TVarOp op) {
  if (op < opCmpEQ || op > opCmpGE) RaiseVarInvalidOp();
  Variant a = VarDeref(left), b = VarDeref(right);
  if (a.IsCustom() || b.IsCustom()) {
    Variant ca, cb;
    const TCustomVariantType* t = CustomPair(a, b, op, ca, cb);
    return t->CompareOp(ca.Data(), cb.Data(), op);
  }
  bool na = a.IsNull(), nb = b.IsNull();
  // Unlike in arithmetic, Null is an ordinary value here: it equals Null and comes before
  // everything else.
  if (na || nb) return OpResult(na && nb ? 0 : (na ? -1 : 1), op);
  int c = CompareValues(a, b);
  // Must come before OpResult, which would read 2 as "greater".
  if (c == 2) return op == opCmpNE;  // unordered: only "<>" holds
  return OpResult(c, op);
}

// Follows the comparison rules and ignores the type: Integer 1 and Double 1 are the same, and a
// NaN is not the same as itself.
bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpEQ); }

Variant operator+(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opAdd); }
Variant operator-(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opSubtract); }
Variant operator*(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opMultiply); }
Variant operator/(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, opDivide); }
Variant operator-(const Variant& a) { return VarUnaryOp(a, opNegate); }
bool operator!=(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpNE); }
bool operator<(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpLT); }
bool operator>(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpGT); }
bool operator<=(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpLE); }
bool operator>=(const Variant& a, const Variant& b) { return VarCompareOp(a, b, opCmpGE); }

// AsString would raise a cast error for Null, so it is caught first. Other values that have no
// text still raise.
String VarToStr(const Variant& v) { return v.IsNull() ? String() : v.AsString(); }
