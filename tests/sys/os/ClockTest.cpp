/*
 * Checks that a later tick reading is not below an earlier one and that an installed source feeds
 * both tick functions until replaced.
 */
#include <gtest/gtest.h>

#include "sys/os/Clock.h"

TEST(Clock, TickSourceCanBeReplaced) {
  UInt64 a = os::GetTickCount64();
  UInt64 b = os::GetTickCount64();
  EXPECT_LE(a, b);
  auto old = os::SetTickSource([] { return UInt64{0x1'0000'0005}; });
  EXPECT_EQ(os::GetTickCount64(), 0x1'0000'0005u);
  EXPECT_EQ(os::GetTickCount(), 5u);  // the low 32 bits
  os::SetTickSource(std::move(old));
  EXPECT_GE(os::GetTickCount64(), b);
  EXPECT_GT(os::QueryPerformanceCounter(), 0);
}
