// The built module, loaded by the host program in a process of its own.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "common/TestSupport.h"

namespace {

const char* const kExports[] = {"GetDriverName",        "GetDriverID",      "GetBankInfo",
                                "GetSupportedStructureID", "GetWhoIsWho",   "InitDriverProperties",
                                "EditProperties",       "GetPropertiesSize", "GetPropertiesData",
                                "SendPaymentOrder",     "ReceiveBankStatement", "GetReceivedData",
                                "SetExtraProperty"};

TEST(Module, ExportsTheThirteenFunctionsAndNothingElse) {
  int status = 0;
  std::string out = RunCommand("nm -D --defined-only " + BinaryPath("Qrnl.hbd"), &status);
  ASSERT_EQ(status, 0) << out;
  std::set<std::string> names;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    auto sp = line.rfind(' ');
    if (sp != std::string::npos) names.insert(line.substr(sp + 1));
  }
  std::set<std::string> expected(std::begin(kExports), std::end(kExports));
  EXPECT_EQ(names, expected);
}

TEST(Module, HostLoadsItAndGetsThirteenAnswers) {
  int status = 0;
  std::string out = RunCommand(BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* name : kExports) EXPECT_NE(out.find(std::string(name) + ": "), std::string::npos) << name;
}

TEST(Module, HostRunsTheDriversJobWithTheSamples) {
  int status = 0;
  std::string data = TestDataPath("");
  std::string samples = data.substr(0, data.rfind("tests/data")) + "tools/hbd-host/samples/";
  std::string out = RunCommand(BinaryPath("hbd-host") + " " + BinaryPath("Qrnl.hbd") + " " + samples +
                                   "settings-ing.bin " + samples + "payment-order.xml 2>&1",
                               &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* line : {"GetDriverName: 7 \"Quarnel\"\n", "InitDriverProperties: 1 (", "(same bytes)\n",
                           "GetBankInfo: 13\n", "SendPaymentOrder: 0 (", "ReceiveBankStatement: 0\n",
                           "GetReceivedData: 0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

TEST(Module, HostReportsAMissingModule) {
  int status = 0;
  std::string out = RunCommand(BinaryPath("hbd-host") + " /nonexistent/Qrnl.hbd 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("cannot load /nonexistent/Qrnl.hbd"), std::string::npos) << out;
}

}  // namespace
