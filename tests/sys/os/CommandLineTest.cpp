/*
 * Checks that replacement parameters hide the process's own until an empty list is set.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/os/CommandLine.h"

namespace {

TEST(CommandLine, OwnAndReplacedParameters) {
  // The process's own command line: the test program first.
  EXPECT_NE(os::ParamStr(0).find(u"test_sys_os"), String::npos);
  Integer own = os::ParamCount();

  std::vector<String> old = os::SetCommandLineParams({u"host.exe", u"-a", u"b c"});
  // Three entries give a count of 2, because the program name at index 0 is left out.
  EXPECT_EQ(os::ParamCount(), 2);
  EXPECT_EQ(os::ParamStr(2), u"b c");
  EXPECT_EQ(os::ParamStr(3), u"");
  EXPECT_EQ(os::ParamStr(-1), u"");
  os::SetCommandLineParams({});
  EXPECT_EQ(os::ParamCount(), own);
}

}  // namespace
