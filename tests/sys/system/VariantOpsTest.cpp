/*
 * Checks arithmetic, logic and comparison on variants, mostly through tables whose rows give the
 * operands, the operator and the expected outcome. VarBinaryOp and VarUnaryOp compute a result
 * whose type depends on both operand types and, for integers, on whether the value fits;
 * VarCompareOp answers the comparison operators. Null passes through arithmetic, whereas
 * comparisons give it a fixed place in the order. Later cases cover variants that refer to outside
 * storage and a custom type that takes part in comparisons through its own hooks.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Variant.h"

namespace {

// A long long argument selects varInt64, where a plain int literal would select varInteger.
Variant I64(long long v) { return Variant(v); }
Variant Str(const char16_t* s) { return Variant(String(s)); }

// The type is stated apart from the expected value because equal numbers of different types
// compare as equal, so a value check alone would miss a wrong result type.
struct OpCase {
  const char* name;
  Variant left, right;
  TVarOp op;
  Variant expected;
  TVarType type;
};

TEST(VariantOps, ResultsAndTypes) {
  // Both limits leave the 32-bit range in one step: maxInt + 1 and minInt div -1 are each
  // 2147483648, which is returned as varInt64 instead of wrapping.
  const int maxInt = std::numeric_limits<int>::max(), minInt = std::numeric_limits<int>::min();
  // True counts as -1 in arithmetic, so True + 1 is 0. Two strings are joined, but a string with a
  // number is added as a double, even when the text is a whole number. An unassigned operand
  // leaves the other side unchanged, while Null makes the result Null. The right shift fills with
  // zeros: -1 shifted by 28 keeps the top four bits, 15. Subtracting two dates gives a plain
  // double, whereas adding a number to a date keeps the date type.
  const OpCase cases[] = {
      {"int + int", Variant(1), Variant(2), opAdd, Variant(3), varInteger},
      {"string + string", Str(u"a"), Str(u"b"), opAdd, Str(u"ab"), varUString},
      {"string + number", Str(u"1"), Variant(2), opAdd, Variant(3.0), varDouble},
      {"number + decimal text", Variant(2), Str(u"1,5"), opAdd, Variant(3.5), varDouble},
      {"unassigned + int", Variant(), Variant(5), opAdd, Variant(5), varInteger},
      {"unassigned + string", Variant(), Str(u"s"), opAdd, Str(u"s"), varUString},
      {"boolean + int", Variant(true), Variant(1), opAdd, Variant(0), varInteger},
      {"byte + word", Variant(uint8_t{200}), Variant(uint16_t{100}), opAdd, Variant(300), varInteger},
      {"double + int", Variant(1.5), Variant(1), opAdd, Variant(2.5), varDouble},
      {"currency * int", Variant(Currency::FromScaled(15000)), Variant(3), opMultiply,
       Variant(Currency::FromScaled(45000)), varCurrency},
      {"date + int", Variant(TDateTime(100.5)), Variant(1), opAdd, Variant(TDateTime(101.5)), varDate},
      {"date - date", Variant(TDateTime(100.5)), Variant(TDateTime(90.0)), opSubtract, Variant(10.5), varDouble},
      {"int32 overflow widens", Variant(maxInt), Variant(1), opAdd, I64(2147483648LL), varInt64},
      {"int32 product widens", Variant(65536), Variant(65536), opMultiply, I64(4294967296LL), varInt64},
      {"int64 stays", I64(1), Variant(2), opSubtract, I64(-1), varInt64},
      {"uint64 + uint64", Variant(1ULL), Variant(2ULL), opAdd, Variant(3ULL), varUInt64},
      {"divide is real", Variant(7), Variant(2), opDivide, Variant(3.5), varDouble},
      {"div", Variant(7), Variant(2), opIntDivide, Variant(3), varInteger},
      {"mod keeps the dividend's sign", Variant(-7), Variant(3), opModulus, Variant(-1), varInteger},
      {"minint div -1 widens", Variant(minInt), Variant(-1), opIntDivide, I64(2147483648LL), varInt64},
      {"float div", Variant(7.0), Variant(2), opIntDivide, I64(3), varInt64},
      {"boolean and", Variant(true), Variant(false), opAnd, Variant(false), varBoolean},
      {"boolean or", Variant(true), Variant(false), opOr, Variant(true), varBoolean},
      {"boolean xor", Variant(true), Variant(true), opXor, Variant(false), varBoolean},
      {"text and boolean", Str(u"True"), Variant(true), opAnd, Variant(true), varBoolean},
      {"bitwise and", Variant(12), Variant(10), opAnd, Variant(8), varInteger},
      {"bitwise or", Variant(12), Variant(3), opOr, Variant(15), varInteger},
      {"bitwise xor", Variant(5), Variant(1), opXor, Variant(4), varInteger},
      {"shl", Variant(1), Variant(4), opShiftLeft, Variant(16), varInteger},
      {"shr is logical", Variant(-1), Variant(28), opShiftRight, Variant(15), varInteger},
      {"int64 shl", I64(1), Variant(40), opShiftLeft, I64(1LL << 40), varInt64},
      {"null + int", Variant::Null(), Variant(1), opAdd, Variant::Null(), varNull},
      {"string + null", Str(u"a"), Variant::Null(), opAdd, Variant::Null(), varNull},
      {"null and boolean", Variant::Null(), Variant(true), opAnd, Variant::Null(), varNull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Variant r = VarBinaryOp(c.left, c.right, c.op);
    EXPECT_EQ(r.VarType(), c.type);
    // For a Null result the type check above already says everything, so no value is compared.
    if (!c.expected.IsNull()) {
      EXPECT_TRUE(VarSameValue(r, c.expected)) << U8(VarToStr(r));
    }
  }
}

TEST(VariantOps, ErrorsOfImpossibleOperations) {
  const long long maxI64 = std::numeric_limits<long long>::max(), minI64 = std::numeric_limits<long long>::min();
  // At 64 bits there is no wider integer type to move to, so overflow raises here where 32-bit
  // operands would widen.
  EXPECT_THROW(VarBinaryOp(I64(maxI64), Variant(1), opAdd), EVariantOverflowError);
  EXPECT_THROW(VarBinaryOp(I64(minI64), Variant(-1), opIntDivide), EVariantOverflowError);
  EXPECT_THROW(VarBinaryOp(Variant(~0ULL), Variant(1ULL), opAdd), EVariantOverflowError);
  EXPECT_THROW(VarUnaryOp(I64(minI64), opNegate), EVariantOverflowError);
  // The scaled 64-bit integer behind the currency is already at its maximum, so doubling it
  // overflows.
  EXPECT_THROW(VarBinaryOp(Variant(Currency::FromScaled(maxI64)), Variant(2), opMultiply), EVariantOverflowError);
  EXPECT_THROW(VarBinaryOp(Variant(1), Variant(0), opIntDivide), EDivByZero);
  EXPECT_THROW(VarBinaryOp(Variant(1), Variant(0), opModulus), EDivByZero);
  // opDivide works on real numbers even for integer operands, so a zero divisor raises the
  // floating-point error EZeroDivide, unlike div and mod above. Zero by zero has no defined
  // quotient and raises EInvalidOp instead.
  EXPECT_THROW(VarBinaryOp(Variant(1), Variant(0), opDivide), EZeroDivide);
  EXPECT_THROW(VarBinaryOp(Variant(0.0), Variant(0), opDivide), EInvalidOp);
  // The product 1e309 lies beyond the largest double, about 1.8e308, and raises instead of
  // becoming infinity.
  EXPECT_THROW(VarBinaryOp(Variant(1e308), Variant(10), opMultiply), EOverflow);
  EXPECT_THROW(VarBinaryOp(Str(u"x"), Variant(1), opAdd), EVariantTypeCastError);
  EXPECT_THROW(VarBinaryOp(Variant::ArrayOf({1}), Variant(1), opAdd), EVariantInvalidOpError);
  // Comparison operators belong to VarCompareOp; VarBinaryOp rejects them even for operands that
  // could be compared.
  EXPECT_THROW(VarBinaryOp(Variant(1), Variant(2), opCmpEQ), EVariantInvalidOpError);
  // Against a number the text must be numeric. Text that is not raises an error rather than
  // counting as unequal.
  EXPECT_THROW(VarCompareOp(Str(u"abc"), Variant(5), opCmpEQ), EVariantTypeCastError);
  EXPECT_THROW(VarCompareOp(Variant::ArrayOf({1}), Variant(1), opCmpLT), EVariantInvalidOpError);
}

TEST(VariantOps, Unary) {
  Variant r = -Variant(std::numeric_limits<int>::min());
  // The negated lowest 32-bit value is 2147483648, one above the 32-bit maximum, so the result
  // widens.
  EXPECT_EQ(r.VarType(), varInt64);
  EXPECT_EQ(r.AsInt64(), 2147483648LL);
  EXPECT_EQ((-Variant(2.5)).AsDouble(), -2.5);
  EXPECT_EQ((-Str(u"2")).AsDouble(), -2.0);
  EXPECT_TRUE((-Variant::Null()).IsNull());
  EXPECT_FALSE(VarUnaryOp(Variant(true), opNot).AsBoolean());
  EXPECT_EQ(VarUnaryOp(Variant(true), opNot).VarType(), varBoolean);
  // On integers, not flips all the bits, so 0 becomes -1; on a boolean it is logical and the type
  // stays varBoolean. The width of the operand is kept.
  EXPECT_EQ(VarUnaryOp(Variant(0), opNot).AsInteger(), -1);
  EXPECT_EQ(VarUnaryOp(I64(0), opNot).VarType(), varInt64);
  EXPECT_TRUE(VarUnaryOp(Variant::Null(), opNot).IsNull());
  EXPECT_THROW(VarUnaryOp(Variant(1), opAdd), EVariantInvalidOpError);
}

TEST(VariantOps, Comparisons) {
  struct Cmp {
    const char* name;
    Variant a, b;
    int order;  // -1, 0, 1; 2: unordered
  };
  // An unassigned value takes the neutral value of the other side, 0 beside a number and empty
  // text beside a string. Null equals itself and comes before both numbers and texts, even before
  // -5 and the empty string. Signed and unsigned values are compared by value, not by bits: ~0ULL
  // and -1 share a 64-bit pattern, yet the first is greater.
  const Cmp cases[] = {
      {"ints", Variant(1), Variant(2), -1},
      {"numeric text against number", Str(u"10"), Variant(9), 1},
      {"texts", Str(u"b"), Str(u"a"), 1},
      {"texts exactly", Str(u"a"), Str(u"a"), 0},
      {"Czech order", Str(u"č"), Str(u"d"), -1},
      {"double and currency", Variant(1.5), Variant(Currency::FromScaled(15000)), 0},
      {"uint64 max above -1", Variant(~0ULL), Variant(-1), 1},
      {"false before true", Variant(false), Variant(true), -1},
      {"boolean text", Str(u"true"), Variant(true), 0},
      {"boolean as number", Variant(true), Variant(-1), 0},
      {"unassigned as zero", Variant(), Variant(0), 0},
      {"unassigned as empty text", Variant(), Str(u""), 0},
      {"unassigned below one", Variant(), Variant(1), -1},
      {"null equals null", Variant::Null(), Variant::Null(), 0},
      {"null before a number", Variant::Null(), Variant(-5), -1},
      {"text after null", Str(u""), Variant::Null(), 1},
      {"dates", Variant(TDateTime(2.0)), Variant(1), 1},
      {"nan unordered", Variant(std::numeric_limits<double>::quiet_NaN()), Variant(1.0), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One order value fixes the answers of all six operators. For order 2, the NaN row, only
    // opCmpNE is true, because the other five conditions match none of its cases.
    EXPECT_EQ(VarCompareOp(c.a, c.b, opCmpEQ), c.order == 0);
    EXPECT_EQ(VarCompareOp(c.a, c.b, opCmpNE), c.order != 0);
    EXPECT_EQ(VarCompareOp(c.a, c.b, opCmpLT), c.order == -1);
    EXPECT_EQ(VarCompareOp(c.a, c.b, opCmpLE), c.order == -1 || c.order == 0);
    EXPECT_EQ(VarCompareOp(c.a, c.b, opCmpGT), c.order == 1);
    EXPECT_EQ(VarCompareOp(c.a, c.b, opCmpGE), c.order == 1 || c.order == 0);
  }
  EXPECT_TRUE(Variant(1) < Variant(2));
  EXPECT_TRUE(Variant(1) != Variant(2));
  // Null and unassigned are different states and are not equal, although unassigned equals both 0
  // and empty text.
  EXPECT_TRUE(Variant::Null() != Variant());
}

TEST(VariantOps, ByReferenceIsReadThrough) {
  int32_t n = 5;
  // The variant keeps the address of n, not its value, so n must outlive it.
  Variant r = Variant::ByRef(varInteger, &n);
  EXPECT_EQ((r + Variant(1)).AsInteger(), 6);
  n = 7;
  // The change to n shows through the existing reference, with no new variant made.
  EXPECT_TRUE(r == Variant(7));
  String s = u"ab";
  EXPECT_EQ((Variant::ByRef(varUString, &s) + Str(u"c")).AsString(), u"abc");
  Variant inner(2.5);
  Variant outer = Variant::ByRef(varVariant, &inner);
  // The reference leads to another variant, whose own value 2.5 is used: 2.5 * 2 is 5.
  EXPECT_EQ((outer * Variant(2)).AsDouble(), 5.0);
  Variant self;
  self = Variant::ByRef(varVariant, &self);  // a loop is refused, not followed forever
  EXPECT_THROW(VarDeref(self), EVariantInvalidOpError);
  EXPECT_THROW(Variant::ByRef(varInteger, nullptr), EVariantInvalidArgError);
}

// A custom type that compares its integer payload with integers only.
class TTagType : public TCustomVariantType {
  PM_CLASS(TTagType, TCustomVariantType)
 public:
  // The payload is a plain integer, so there is nothing to release, and Copy can assign the whole
  // record.
  void Clear(TVarData&) const override {}
  void Copy(TVarData& d, const TVarData& s, bool) const override { d = s; }
  // Names the type the other operand must be converted to and tells whether this type accepts it.
  // Integers and doubles are accepted; for text it returns false, and the comparison ends in
  // EVariantInvalidOpError.
  bool LeftPromotion(const TVarData& v, TVarOp, TVarType& required) const override {
    required = varInteger;
    return v.VType == varInteger || v.VType == varDouble;
  }
  bool RightPromotion(const TVarData& v, TVarOp op, TVarType& required) const override {
    return LeftPromotion(v, op, required);
  }
  bool CompareOp(const TVarData& l, const TVarData& r, TVarOp op) const override {
    // The two sides keep their number in different fields: a tag in VInt64, an operand promoted to
    // varInteger in VInteger.
    auto val = [this](const TVarData& d) { return d.VType == VarType() ? d.VInt64 : d.VInteger; };
    int64_t a = val(l), b = val(r);
    return op == opCmpEQ ? a == b : op == opCmpNE ? a != b : op == opCmpLT ? a < b : a >= b;
  }
};
PM_CLASS_IMPL(TTagType)

TEST(VariantOps, CustomTypesCompareThroughTheirHooks) {
  TTagType type;
  Variant tag;
  // The tag is built by writing the raw record: the type code that leads to the hooks, then the
  // payload that CompareOp reads.
  tag.Data().VType = type.VarType();
  tag.Data().VInt64 = 4;
  EXPECT_TRUE(tag == Variant(4));
  // The double becomes the integer 4 before CompareOp sees it, so 4.2 equals a tag of 4.
  EXPECT_TRUE(Variant(4.2) == tag);  // promoted to an integer first
  EXPECT_TRUE(tag < Variant(5));
  EXPECT_THROW((void)(tag == Str(u"4")), EVariantInvalidOpError);
  // The type defines hooks for comparison but none for arithmetic, so addition is refused.
  EXPECT_THROW(tag + Variant(1), EVariantInvalidOpError);
  // Marks the variant as unassigned so that its destructor has no custom value to clear. The
  // payload owns nothing, so dropping it leaks nothing.
  tag.Data().VType = varEmpty;
}

}  // namespace
