/*
 * Checks the variant as a value holder: the type code each constructor gives, conversions between
 * types, copying, arrays and equality. Conversions follow Czech number formatting and round halves
 * to the even neighbour. Copies behave as independent values, so changing one leaves the other as
 * it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Variant.h"

namespace {

TEST(Variant, ZeroBytesAreUnassigned) {
  alignas(Variant) unsigned char raw[sizeof(Variant)];
  std::memset(raw, 0, sizeof raw);
  Variant* v = reinterpret_cast<Variant*>(raw);
  // Zeroed memory must already be a valid unassigned variant, since no constructor runs here and
  // the assignment below first has to deal with the old content.
  EXPECT_TRUE(v->IsEmpty());
  EXPECT_EQ(v->AsString(), u"");
  *v = Variant(String(u"x"));
  EXPECT_EQ(v->AsString(), u"x");
  // The variant lives in a raw buffer, so its destructor has to be called by hand to release the
  // string.
  v->~Variant();
}

TEST(Variant, TypeCodesOfConstructors) {
  struct Case {
    Variant v;
    TVarType type;
  };
  const Case cases[] = {
      {Variant(true), varBoolean},          {Variant(5), varInteger},
      {Variant(5LL), varInt64},             {Variant(5ULL), varUInt64},
      {Variant(2.5), varDouble},            {Variant(2.5f), varSingle},
      {Variant(TDateTime(45000.5)), varDate}, {Variant(Currency::FromScaled(5)), varCurrency},
      {Variant(String(u"s")), varUString},  {Variant(static_cast<uint8_t>(1)), varByte},
      {Variant::Null(), varNull},           {Variant(), varEmpty},
      {Variant::FromAnsi("a"), varString},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.VarType(), c.type) << U8(VarTypeAsText(c.type));
}

TEST(Variant, Conversions) {
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(String(u"42")).AsInteger(), 42);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);   // half to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  // Currency is scaled by 10000, so 25000 is 2.5 and rounds to the even 2.
  EXPECT_EQ(Variant(Currency::FromScaled(25000)).AsInteger(), 2);
  EXPECT_EQ(Variant(12).AsString(), u"12");
  EXPECT_EQ(Variant(true).AsString(), u"True");
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_FALSE(Variant(String(u"False")).AsBoolean());
  EXPECT_DOUBLE_EQ(Variant(String(u"1,5")).AsDouble(), 1.5);  // Czech decimal separator
  EXPECT_EQ(Variant(1.5).AsString(), u"1,5");
  EXPECT_EQ(Variant(1.5).AsType(varCurrency).AsCurrency().Scaled, 15000);
  try {
    Variant::Null().AsInteger();
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    // The message names Int64 although AsInteger was called.
    EXPECT_EQ(e.Message(), u"Could not convert variant of type (Null) into type (Int64)");
  }
  EXPECT_THROW(Variant(String(u"abc")).AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant(1e30).AsInteger(), EVariantOverflowError);
  // VarToStr turns Null into empty text, whereas the integer conversion above raises.
  EXPECT_EQ(VarToStr(Variant::Null()), u"");
}

TEST(Variant, CopiesShareStringsAndArraysCopyOnWrite) {
  Variant a(String(u"shared"));
  Variant b = a;
  a = 5;
  EXPECT_EQ(b.AsString(), u"shared");

  // The pair gives the lowest and highest index, both included, so valid indexes are 1 to 3 and 4
  // raises.
  Variant arr = Variant::CreateArray({{1, 3}}, varInteger);
  arr.PutElement({1}, 10);
  Variant copy = arr;
  // Writing to the copy must give it its own elements, or arr would show 20 as well.
  copy.PutElement({1}, 20);
  EXPECT_EQ(arr.GetElement({1}).AsInteger(), 10);
  EXPECT_EQ(copy.GetElement({1}).AsInteger(), 20);
  EXPECT_EQ(arr.ArrayLowBound(1), 1);
  EXPECT_EQ(arr.ArrayHighBound(1), 3);
  EXPECT_THROW(arr.GetElement({4}), EVariantBadIndexError);

  TBytes bytes{1, 2, 3};
  Variant blob = Variant::FromBytes(bytes);
  EXPECT_EQ(blob.VarType(), varArray | varByte);
  EXPECT_EQ(blob.AsBytes(), bytes);
  blob.ArrayRedim(4);
  // ArrayRedim takes the new highest index, not a length: 0 to 4 makes five bytes.
  EXPECT_EQ(blob.AsBytes().size(), 5u);
}

TEST(Variant, SameValue) {
  EXPECT_TRUE(Variant(1) == Variant(1.0));
  EXPECT_TRUE(Variant(String(u"a")) == Variant::FromAnsi("a"));
  EXPECT_FALSE(Variant::Null() == Variant());
  EXPECT_TRUE(Variant::Null() == Variant::Null());
}

}  // namespace
