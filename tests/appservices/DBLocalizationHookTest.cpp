#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "runtime/iDBTypes.h"

namespace {

TEST(DBLocalizationHook, WithoutClientSettingsTheGivenKindCounts) {
  // The application services installed the question at start-up; the global context has
  // no client settings here, so nothing forces the Czech names.
  iDBTypes::TUseCzechCollateQuery installed = iDBTypes::SetUseCzechCollateQuery(nullptr);
  iDBTypes::SetUseCzechCollateQuery(installed);
  ASSERT_NE(installed, nullptr);
  EXPECT_FALSE(installed());
  EXPECT_EQ(CFxDatabaseLocalization::FB_Ansi_Charset(CFxLocalization::lkSwitzer), u"WIN1252");
}

}  // namespace
