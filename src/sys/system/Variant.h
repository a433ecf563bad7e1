// Variants with the classic type codes, variant arrays and registered custom types.
//
// A Variant is 24 bytes: the type code, three reserved words and 16 bytes of payload.
// All-zero bytes are Unassigned (varEmpty), so zero-filled buffers hold empty variants;
// a variant is never copied with memcpy. Strings and arrays are shared and immutable
// (arrays copy on write), interfaces are counted, custom types copy and clear through
// their TCustomVariantType.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "sys/system/Interfaces.h"
#include "sys/system/Types.h"

using TVarType = uint16_t;
constexpr TVarType varEmpty = 0x0000, varNull = 0x0001, varSmallint = 0x0002, varInteger = 0x0003,
                   varSingle = 0x0004, varDouble = 0x0005, varCurrency = 0x0006, varDate = 0x0007,
                   varOleStr = 0x0008, varDispatch = 0x0009, varError = 0x000A, varBoolean = 0x000B,
                   varVariant = 0x000C, varUnknown = 0x000D, varShortInt = 0x0010, varByte = 0x0011,
                   varWord = 0x0012, varLongWord = 0x0013, varInt64 = 0x0014, varUInt64 = 0x0015,
                   varString = 0x0100, varAny = 0x0101, varUString = 0x0102, varTypeMask = 0x0FFF,
                   varArray = 0x2000, varByRef = 0x4000;
constexpr TVarType varFirstCustom = 0x010F;

// Operator codes of variant operations (custom types receive them).
enum TVarOp : int {
  opAdd = 0, opSubtract = 1, opMultiply = 2, opDivide = 3, opIntDivide = 4, opModulus = 5,
  opShiftLeft = 6, opShiftRight = 7, opAnd = 8, opOr = 9, opXor = 10, opCompare = 11,
  opNegate = 12, opNot = 13, opCmpEQ = 14, opCmpNE = 15, opCmpLT = 16, opCmpLE = 17,
  opCmpGT = 18, opCmpGE = 19
};

struct TVarData {
  TVarType VType;
  uint16_t Reserved1, Reserved2, Reserved3;
  union {
    int16_t VSmallInt;
    int32_t VInteger;
    float VSingle;
    double VDouble;
    int64_t VCurrency;  // scaled by 10000
    double VDate;
    int32_t VError;
    uint16_t VBoolean;  // 0 or 0xFFFF
    IInterface* VUnknown;
    int8_t VShortInt;
    uint8_t VByte;
    uint16_t VWord;
    uint32_t VLongWord;
    int64_t VInt64;
    uint64_t VUInt64;
    void* VPointer;
    struct {
      void* VPtr1;
      void* VPtr2;
    } VAny;
    uint8_t VBytes[16];
  };
};
static_assert(sizeof(TVarData) == 24);

class Variant;

// A custom variant type; constructing one registers it under the next free code.
class TCustomVariantType : public TObject {
  PM_CLASS(TCustomVariantType, TObject)
 public:
  TCustomVariantType();
  ~TCustomVariantType() override;
  TVarType VarType() const { return fVarType; }

  virtual void Clear(TVarData& v) const = 0;
  virtual void Copy(TVarData& dest, const TVarData& src, bool indirect) const = 0;
  // Converts src (of this type) into dest of type `target`; raises the cast error by default.
  virtual void CastTo(TVarData& dest, const TVarData& src, TVarType target) const;
  // Binary operations with a value of another type: asked before CompareOp.
  virtual bool LeftPromotion(const TVarData& v, TVarOp op, TVarType& required) const;
  virtual bool RightPromotion(const TVarData& v, TVarOp op, TVarType& required) const;
  // Comparison for opCmpEQ..opCmpGE; raises the invalid-operation error by default.
  virtual bool CompareOp(const TVarData& left, const TVarData& right, TVarOp op) const;

 private:
  TVarType fVarType;
};
TCustomVariantType* FindCustomVariantType(TVarType vt);

struct TVarArrayBound {
  Integer LowBound = 0;
  Integer ElementCount = 0;
};

class Variant {
 public:
  Variant() noexcept { Zero(); }
  // Plain values (numbers, dates, booleans, Null) copy and clear inline; only counted
  // payloads and custom types take the out-of-line path.
  Variant(const Variant& o) {
    if (IsPlain(o.fData.VType)) fData = o.fData;
    else { Zero(); CopyFrom(o.fData); }
  }
  Variant(Variant&& o) noexcept : fData(o.fData) { o.Zero(); }
  ~Variant() {
    if (!IsPlain(fData.VType)) DestroySlow();
  }
  Variant& operator=(const Variant& o) {
    if (IsPlain(fData.VType) && IsPlain(o.fData.VType)) {
      fData = o.fData;
      return *this;
    }
    return AssignSlow(o);
  }
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      if (!IsPlain(fData.VType)) DestroySlow();
      fData = o.fData;
      o.Zero();
    }
    return *this;
  }

  Variant(bool v);
  Variant(int v);
  Variant(unsigned v);
  Variant(long v);
  Variant(unsigned long v);
  Variant(long long v);
  Variant(unsigned long long v);
  Variant(int16_t v);
  Variant(int8_t v);
  Variant(uint8_t v);
  Variant(uint16_t v);
  Variant(double v);
  Variant(float v);
  Variant(TDateTime v);
  Variant(Currency v);
  Variant(const String& v);
  Variant(const Char* v);
  Variant(Char v);
  Variant(IInterface* v);
  template <class I>
  Variant(const IPtr<I>& v) : Variant(static_cast<IInterface*>(v.get())) {}

  static Variant Null();
  static Variant FromAnsi(const AnsiString& bytes);  // varString
  static Variant FromError(int32_t code);            // varError
  static Variant FromDispatch(IInterface* v);        // varDispatch
  // A by-reference variant: `vt` | varByRef pointing at storage of that type (int32_t for
  // varInteger, double for varDouble and varDate, String for varUString, Variant for
  // varVariant, ...). The storage must outlive the variant; operators read through it.
  static Variant ByRef(TVarType vt, void* storage);

  TVarType VarType() const noexcept { return fData.VType; }
  bool IsEmpty() const noexcept { return fData.VType == varEmpty; }
  bool IsNull() const noexcept { return fData.VType == varNull; }
  bool IsArray() const noexcept { return (fData.VType & varArray) != 0; }
  bool IsCustom() const noexcept;
  void Clear() {
    if (IsPlain(fData.VType)) Zero();
    else ClearSlow();
  }

  // Conversions by the classic rules; Null and impossible conversions raise
  // EVariantTypeCastError "Could not convert variant of type (%s) into type (%s)".
  bool AsBoolean() const;
  Integer AsInteger() const;
  Int64 AsInt64() const;
  UInt64 AsUInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  String AsString() const;
  AnsiString AsAnsiString() const;
  IPtr<IInterface> AsInterface() const;
  // Converts to another type code (the classic VarAsType).
  Variant AsType(TVarType vt) const;

  // Raw record, for custom types and stored formats.
  const TVarData& Data() const noexcept { return fData; }
  TVarData& Data() noexcept { return fData; }

  // --- Variant arrays ---
  static Variant CreateArray(const std::vector<TVarArrayBound>& bounds, TVarType elemType);
  static Variant ArrayOf(std::initializer_list<Variant> items);  // of varVariant, low bound 0
  static Variant FromBytes(const TBytes& bytes);                  // varArray | varByte
  TBytes AsBytes() const;  // a byte array's content; raises for other variants
  Integer ArrayDimCount() const;
  Integer ArrayLowBound(Integer dim) const;   // dims are 1-based
  Integer ArrayHighBound(Integer dim) const;
  Variant GetElement(std::initializer_list<Integer> indices) const;
  void PutElement(std::initializer_list<Integer> indices, const Variant& value);
  void ArrayRedim(Integer highBound);  // last dimension

 private:
  static constexpr uint64_t kCountedTypes = (uint64_t{1} << varOleStr) | (uint64_t{1} << varDispatch) |
                                            (uint64_t{1} << varUnknown);
  static constexpr bool IsPlain(TVarType t) noexcept { return t < 64 && ((kCountedTypes >> t) & 1) == 0; }
  void Zero() noexcept { std::memset(static_cast<void*>(&fData), 0, sizeof fData); }
  void ClearSlow();
  Variant& AssignSlow(const Variant& o);
  void DestroySlow() noexcept;
  void CopyFrom(const TVarData& src);
  TVarData fData;

  // Operators by the classic rules (VarBinaryOp, VarUnaryOp, VarCompareOp); found only
  // when an operand is a Variant, so that other mixed expressions keep their meaning.
  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a);
  friend bool operator!=(const Variant& a, const Variant& b);
  friend bool operator<(const Variant& a, const Variant& b);
  friend bool operator>(const Variant& a, const Variant& b);
  friend bool operator<=(const Variant& a, const Variant& b);
  friend bool operator>=(const Variant& a, const Variant& b);
};
static_assert(sizeof(Variant) == 24);

// --- Operators ---
// Numbers add, strings concatenate ('1' + 2 is the number 3); "/" is always real; opIntDivide,
// opModulus, opShiftLeft, opShiftRight work on integers; opAnd, opOr, opXor and opNot are
// logical on Booleans and bitwise on integers. Null makes Null; Unassigned counts as the
// other operand's zero (0 or ''). A 32-bit result that does not fit becomes Int64; a 64-bit
// one raises EVariantOverflowError. Division by zero raises EDivByZero (div, mod) or
// EZeroDivide ("/"); impossible operations raise EVariantInvalidOpError or the cast error.
Variant VarBinaryOp(const Variant& left, const Variant& right, TVarOp op);
// opNegate or opNot.
Variant VarUnaryOp(const Variant& v, TVarOp op);
// opCmpEQ..opCmpGE. Null equals only Null and orders before every other value; custom
// types compare through their promotion and CompareOp.
bool VarCompareOp(const Variant& left, const Variant& right, TVarOp op);
// The value a by-reference variant points at; any other variant itself.
Variant VarDeref(const Variant& v);

// The "=" of variants (VarCompareOp with opCmpEQ).
bool VarSameValue(const Variant& a, const Variant& b);
inline bool operator==(const Variant& a, const Variant& b) { return VarSameValue(a, b); }

String VarTypeAsText(TVarType vt);
String VarToStr(const Variant& v);  // Null gives ""
inline bool VarIsNull(const Variant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const Variant& v) { return v.IsEmpty(); }
inline bool VarIsClear(const Variant& v) { return v.IsEmpty(); }
[[noreturn]] void RaiseVarCastError(TVarType from, TVarType to);
[[noreturn]] void RaiseVarInvalidOp();

// Date texts in variant conversions; the date unit installs the full formatting.
extern String (*gVarDateToStr)(TDateTime);
extern bool (*gVarStrToDate)(const String&, TDateTime&);
