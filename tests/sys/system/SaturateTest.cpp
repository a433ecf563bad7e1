/*
 * Checks that 64-bit sums, differences and midpoints are clamped to the range of Integer, even
 * where the exact result would overflow Int64. SatAdd and SatSub run over one table of pairs.
 */
#include "sys/system/Saturate.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Held as Int64 so that table entries such as kMin + 1 are computed in 64 bits before being
// narrowed.
constexpr Int64 kMin = std::numeric_limits<Integer>::min();
constexpr Int64 kMax = std::numeric_limits<Integer>::max();
constexpr Int64 kMin64 = std::numeric_limits<Int64>::min();
constexpr Int64 kMax64 = std::numeric_limits<Int64>::max();

TEST(SaturateTest, SumsStayOnTheirSide) {
  struct Case {
    Int64 a, b;
    Integer sum, difference;
  };
  const Case cases[] = {
      {2, 3, 5, -1},
      {kMax, 1, Integer(kMax), Integer(kMax - 1)},
      {kMin, -1, Integer(kMin), Integer(kMin + 1)},
      {kMin, kMin, Integer(kMin), 0},
      {kMax, kMin, -1, Integer(kMax)},
      {kMax64, kMax64, Integer(kMax), 0},  // past Int64 itself
      {kMin64, kMin64, Integer(kMin), 0},
      {kMax64, kMin64, -1, Integer(kMax)},
      {0, kMin64, Integer(kMin), Integer(kMax)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    EXPECT_EQ(SatAdd(c.a, c.b), c.sum);
    EXPECT_EQ(SatSub(c.a, c.b), c.difference);
  }
  EXPECT_EQ(SatInteger(kMax64), kMax);
  EXPECT_EQ(SatInteger(-5), -5);
  EXPECT_EQ(SatMid(Integer(kMax), Integer(kMax)), kMax);
  // The limits add up to -1, and half of that is 0 when rounded toward zero; rounding down would
  // give -1.
  EXPECT_EQ(SatMid(Integer(kMin), Integer(kMax)), 0);
}

}  // namespace
