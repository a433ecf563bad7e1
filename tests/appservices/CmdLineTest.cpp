#include <gtest/gtest.h>

#include "appservices/uPellamCmdLine.h"
#include "common/TestSupport.h"
#include "sys/os/CommandLine.h"

namespace {

// The host's command line for one case; the host program itself is never examined.
struct TCmdLine {
  explicit TCmdLine(std::vector<String> args) {
    args.insert(args.begin(), u"-ProfilingAutoStart");
    os::SetCommandLineParams(std::move(args));
  }
  ~TCmdLine() { os::SetCommandLineParams({}); }
};

TEST(CommandLineSwitches, HasSwitch) {
  const struct {
    std::vector<String> args;
    const char16_t* name;
    bool has;
  } cases[] = {
      {{u"--profilingautostart"}, u"ProfilingAutoStart", true},
      {{u"/PROFILINGAUTOSTART"}, u"ProfilingAutoStart", true},
      {{u"x", u"-ProfilingAutoStart"}, u"ProfilingAutoStart", true},
      {{u"-ProfilingAutoStartX"}, u"ProfilingAutoStart", false},
      {{u"-ExportDataToOffice=2"}, u"ExportDataToOffice", false},  // the text carries the value
      {{u"ProfilingAutoStart"}, u"ProfilingAutoStart", false},      // no prefix
      {{u"---x"}, u"-x", true},
      {{u"-"}, u"", false},  // too short to be a switch
      {{}, u"ProfilingAutoStart", false},
  };
  for (const auto& c : cases) {
    TCmdLine line(c.args);
    EXPECT_EQ(HasCommandLineSwitch(c.name), c.has) << U8(c.name) << " " << c.args.size();
  }
}

TEST(CommandLineSwitches, SwitchValue) {
  const struct {
    std::vector<String> args;
    const char16_t* name;
    const char16_t* value;
  } cases[] = {
      {{u"-ExportDataToOffice=2"}, u"exportdatatooffice", u"2"},
      {{u"--connection:Main db"}, u"Connection", u"Main db"},
      {{u"/ConnectionPassphrase=x", u"-Connection=y"}, u"Connection", u"Passphrase=x"},  // first one wins
      {{u"-run::a"}, u"Run", u":a"},  // one separator only
      {{u"-Run"}, u"Run", u""},
      {{u"-LoginNameAdam"}, u"LoginName", u"Adam"},
      {{u"-Ru"}, u"Run", u""},
      {{u"other", u"Run=1"}, u"Run", u""},
  };
  for (const auto& c : cases) {
    TCmdLine line(c.args);
    EXPECT_EQ(GetCommandLineSwitchValue(c.name), c.value) << U8(c.name);
  }
}

}  // namespace
