/*
 * Checks how switches are found on the process command line, how their values are cut out, what
 * the switch catalogue holds and what start-up writes to the system log. Each case installs its
 * own process-wide parameter list through a guard object, calls the function under test and lets
 * the guard empty the list again. The start-up test also redirects the system log into memory, so
 * both guards must be alive while the start lines are logged.
 */
#include <gtest/gtest.h>

#include <set>

#include "appservices/LogRedirect.h"
#include "appservices/uMonitor.h"
#include "appservices/uPellamCmdLine.h"
#include "appservices/uPmLog.h"
#include "common/TestSupport.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/CommandLine.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Threads.h"

namespace {

// The host's command line for one case; the host program itself is never examined.
struct TCmdLine {
  explicit TCmdLine(std::vector<String> args) {
    // The element in front stands for the program and is itself spelled like a switch. The case
    // with no arguments still expects false for ProfilingAutoStart, so a search that began at this
    // element would fail it.
    args.insert(args.begin(), u"-ProfilingAutoStart");
    os::SetCommandLineParams(std::move(args));
  }
  ~TCmdLine() { os::SetCommandLineParams({}); }
};

// A prefix is one or two dashes or a slash, and the rest must equal the whole name without regard
// to case. "---x" loses two dashes and leaves "-x", which is why that odd name is found.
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

// The value is what remains of the first argument that begins with the name, less one '=' or ':'.
// "/ConnectionPassphrase=x" begins with Connection, so it answers "Passphrase=x" before
// "-Connection=y" is reached. An empty result covers both a switch without a value ("-Run") and an
// absent one ("-Ru").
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

TEST(CommandLineSwitches, Catalogue) {
  const TPmCmdLineSwitchTables* t = CmdLineSwitchTables();
  ASSERT_NE(t, nullptr);
  // The set drops duplicates, so its size equals CmdLineSwitchCount only when no two entries share
  // a name.
  std::set<String> names;
  for (Integer i = 0; i < CmdLineSwitchCount; ++i) {
    EXPECT_FALSE(t->Syntaxes[i].empty() || t->Descriptions[i].empty() || t->Examples[i].empty()) << i;
    names.insert(t->Names[i]);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(CmdLineSwitchCount));
  // The tables are parallel arrays: one index must mean the same switch in all of them. These
  // fixed positions catch an entry inserted into or dropped from just one table.
  EXPECT_EQ(t->Names[0], u"Help");
  EXPECT_EQ(t->Syntaxes[0], u"-help nebo -? (bez parametru)");
  EXPECT_EQ(t->Names[5], u"Run");
  EXPECT_EQ(t->Syntaxes[5], u"-run=\"<název služby>\"");
  EXPECT_EQ(t->Descriptions[12], u"Provede update všech spojení, které mají nastaven příznak \"update\".");
  EXPECT_EQ(t->Names[14], u"ConnectionPassphrase");
  EXPECT_EQ(t->Descriptions[14], u"Heslo pro spojení");
  EXPECT_EQ(t->Names[15], u"nodebugger");
  EXPECT_EQ(t->Names[18], u"ExportDataToOffice");
  EXPECT_EQ(t->Syntaxes[18], u"-exportdatatooffice=<office> (office: 1=MS Excel, 2=LibreOffice/OpenOffice)");
}

// Masking starts after the first separator, so "a=b" disappears as a whole. It needs a prefix and
// a secret word in the switch name: "-run=password" and the bare "password=x" stay readable. The
// arguments are joined with single spaces and only the ends are trimmed, hence the two spaces
// after "Firma".
TEST(CommandLineSwitches, SecretValuesAreMaskedForTheLog) {
  const struct {
    std::vector<String> args;
    const char16_t* logged;
  } cases[] = {
      {{u"-password=abc"}, u"-password=***"},
      {{u"--ConnectionPassphrase:tajne heslo"}, u"--ConnectionPassphrase:***"},
      {{u"/PASSWORDabc"}, u"/PASSWORD***"},  // the value straight after the name
      {{u"-proxypasswordx=a=b"}, u"-proxypasswordx=***"},
      {{u"-password", u"-password="}, u"-password -password="},
      {{u" -connection=Firma ", u"-run=password", u"password=x"}, u"-connection=Firma  -run=password password=x"},
      {{u"-loginname=novak", u"-Password:x", u"-nosplash"}, u"-loginname=novak -Password:*** -nosplash"},
      {{}, u""},
  };
  for (const auto& c : cases) {
    TCmdLine line(c.args);
    EXPECT_EQ(CommandLineForLog(), c.logged);
  }
}

// The system log's lines in memory for the length of a test.
class SysLogLines : public TLogRedirect {
 public:
  // The line format is only the part before the text; here it prints the level number, which gives
  // the "[0]" in the expected lines.
  SysLogLines() : TLogRedirect(SysLog(), ltMemory, u"[%1:s]", true, logWarning) {}
  String Text() const { return MemoryLines(); }
};

TEST(CommandLineSwitches, StartUpLines) {
  // The folders in this machine's own form ("/tmp/x/"), never the kept "\tmp\x\".
  const String package = ShownPath(ZOZPellamEnv::ZOZPackagePath());
  ASSERT_EQ(package.substr(0, 1), u"/");
  ASSERT_EQ(package.find(u'\\'), String::npos);
  // The folders are one log entry whose text begins with a line break, so it carries its own "[0]"
  // and follows the parameter entry directly.
  const String folders = u"[0] \r\nZOZPackagePath: " + package + u"\r\nCurrent directory: " +
                         ShownPath(ZOZSystem::GetCurrentDir()) + u"\r\n";
  const String bel(1, MonitorSummaryTerminator);
  {
    TCmdLine line({u"-connection=Firma", u"-password=abc"});
    SysLogLines sys;
    LogCommandLineStart();
    EXPECT_EQ(sys.Text(), u"[0] Aplikace byla spuštěna z příkazové řádky s těmito parametry: "
                          u"-connection=Firma -password=***" + folders + bel);
  }
  {
    TCmdLine line({});
    SysLogLines sys;
    LogCommandLineStart();
    EXPECT_EQ(sys.Text(), folders + bel) << "no parameter line without parameters";
  }
}

}  // namespace
