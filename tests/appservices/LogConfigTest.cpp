/*
 * Checks how PELLAM.CFG drives the settings of the logs that the whole process shares. The fixture
 * gives each test a folder of its own, writes a configuration text there, has it read and then
 * compares the getters of the global logs. Some tests trigger the read by creating a log or by a
 * refresh of the logs manager instead. Because the logs, the file state and the memory list
 * outlive a test, the tear-down reads a file without log settings first and only then puts the
 * saved folder and file state back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "appservices/uMonitor.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogFile.h"
#include "appservices/uPmLogKinds.h"
#include "appservices/uPmLogsManager.h"
#include "appservices/uPmTimer.h"
#include "common/TestSupport.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Threads.h"

namespace {

// The program name without folder and extension, which is the form AllowedApps and the log file
// name use.
String Host() { return ChangeFileExt(ExtractFileName(os::GetExecutableFileName()), u""); }
String Machine() { return ZOZSystem::GetMachineName(); }

// A configuration folder of its own for each test; the file is written and read at
// once. Afterwards every log is read back to its defaults and the file state restored.
class LogConfigTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The refresh timer of the test program would read the fixtures at its own time.
    if (LogsManager()) LogsManager()->StopRefreshThread();
  }
  void SetUp() override {
    // Taken before the first read, because every accepted configuration replaces the file state.
    fSavedFile = LogFileSettings();
    ASSERT_TRUE(ZOZTempFunc::CreateTempDir(fDir));
    // With the delimiter at the end, file names can simply be appended to fDir.
    fDir = IncludeTrailingPathDelimiter(fDir);
    fPrevFolder = SetLogConfigurationFolder(fDir);
    MonitorList()->Remove();
  }
  void TearDown() override {
    // This must run while the configuration folder is still fDir, since the text is written there.
    // The missing logs folder turns file output off, so no log file appears in a folder about to
    // be removed.
    Apply(u"[Client]\n[Server]\n[Logs]\nLogsDirectory=" + fDir + u"missing\n");
    SetLogConfigurationFolder(fPrevFolder);
    // Comes after the read above, which would otherwise overwrite the restored state.
    UpdateLogFileState(fSavedFile);
    // 50 is the default length of the memory list; tests that set MemoryMaxLogCount change it for
    // the whole process.
    MonitorList()->SetMaxLogCount(50);
    MonitorList()->Remove();
    // The folder is emptied first so that it can be removed.
    for (const String& f : ListDirectory(fDir)) DeleteFile(fDir + f);
    RemoveDir(fDir);
  }
  // Writes the text (UTF-8 with its mark) as the configuration file and reads it.
  void Apply(const String& text) {
    Write(text);
    ReadLogConfiguration();
  }
  void Write(const String& text) {
    // The stream closes when this method returns, so the text is complete on disk before Apply has
    // it read.
    std::ofstream out(ToPosixPath(fDir + u"PELLAM.CFG"), std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBF" << U8(text);
  }
  // Only the lines logged by the calling thread are returned.
  static String Lines() { return MonitorList()->Summary(TThread::CurrentThreadId()); }

  TPmLogFileSettings fSavedFile;
  String fDir;
  String fPrevFolder;
};

// A file lacking either section is ignored as a whole, so the fixtures start with both.
const String Head = u"[Client]\n[Server]\n";

}  // namespace

// TCP gets 3 from [Logs] and then 6 from the machine's [Logs]. Proxy gets 2 from its own section
// and then 4 from the machine's one. StampFormat is absent from the later sections, so "hh"
// survives: the override works key by key, not section by section.
TEST_F(LogConfigTest, LaterSectionsWinPerKeyAndTheMachineSectionsApplyOnlyOnTheirMachine) {
  const String m = Machine();
  Apply(Head + u"[Logs]\nEnabled=1\nLevel=3\n" +                     //
        u"[" + m + u":Logs]\nLevel=6\n" +                            //
        u"[Log.Proxy]\nLevel=2\nStampFormat=hh\n" +                  //
        u"[" + m + u":Proxy]\nLevel=4\n" +                           //
        u"[" + m + u":Log.Proxy]\nLineFormat=%s\n" +                 //
        u"[Log.SQL]\nEnabled=0\n");
  EXPECT_TRUE(TCPLog()->GetActive());
  EXPECT_EQ(TCPLog()->Level(), 6);
  EXPECT_EQ(ProxyLog()->Level(), 4);
  EXPECT_EQ(ProxyLog()->StampFormat(), u"hh");
  EXPECT_EQ(ProxyLog()->LineFormat(), u"%s");
  EXPECT_EQ(TCPLog()->LineFormat(), LogDefaultLineFormat);
  // A disabled group silences its members, whatever [Logs] says.
  EXPECT_FALSE(SQLLog()->GetActive());
  // GetEnabled is the log's own switch, while GetActive also asks the group. The log stays enabled
  // here and is silent only because its group SQL is off.
  EXPECT_TRUE(PersistLoadLog()->GetEnabled());
  EXPECT_FALSE(PersistLoadLog()->GetActive());

  // Another machine's section changes nothing here; an active group lends its level.
  Apply(Head + u"[Logs]\nEnabled=1\nLevel=3\n[" + m + u"X:Logs]\nLevel=6\n[Log.SQL]\nLevel=5\n");
  EXPECT_EQ(TCPLog()->Level(), 3);
  EXPECT_TRUE(PersistLoadLog()->GetActive());
  EXPECT_EQ(PersistLoadLog()->Level(), 5);

  // Without the [Logs] switch only the members of a group default to enabled.
  Apply(Head + u"[Log.UnusedNumbers]\nEnabled=1\nLevel=5\n");
  EXPECT_FALSE(TCPLog()->GetEnabled());
  for (TPmUnusedNumbersLog* log : {UnusedNumbersServerLog(), UnusedNumbersClientLog()}) {
    EXPECT_TRUE(log->GetActive()) << U8(log->Name());
    EXPECT_EQ(log->Level(), 5);
  }
  // A member's own Enabled=1 cannot bring it back while its group is off.
  Apply(Head + u"[Log.UnusedNumbers]\nEnabled=0\n[Log.UnusedNumbers/Server]\nEnabled=1\nLevel=6\n");
  EXPECT_FALSE(UnusedNumbersServerLog()->GetActive());
  EXPECT_FALSE(UnusedNumbersCleanerThreadsLog()->GetActive());
}

TEST_F(LogConfigTest, TargetsAndLevels) {
  const struct {
    const char16_t* value;
    TPmLogTargets tcp;
    TPmLogTargets oracle;  // a kind whose default is the memory list
  } targets[] = {
      {u"", LogTarget(ltFile), LogTarget(ltMemory)},
      {u"  ", LogTarget(ltFile), LogTarget(ltMemory)},
      {u"memory;debugstring", LogTarget(ltMemory) | LogTarget(ltDebugString),
       LogTarget(ltMemory) | LogTarget(ltDebugString)},
      {u"file, memory", LogTarget(ltFile), LogTarget(ltFile)},
      {u"FILE,Memory", LogTarget(ltFile) | LogTarget(ltMemory), LogTarget(ltFile) | LogTarget(ltMemory)},
      {u"paper", 0, 0},
  };
  // A blank value leaves each kind its default, but a value with no known name gives no target at
  // all. Names are split at ';' or ',' and are not trimmed: in "file, memory" the second piece
  // begins with a space and is not recognised, so only the file remains.
  for (const auto& c : targets) {
    Apply(Head + u"[Logs]\nTarget=" + c.value + u"\n");
    EXPECT_EQ(TCPLog()->Targets(), c.tcp) << U8(c.value);
    EXPECT_EQ(OracleLog()->Targets(), c.oracle) << U8(c.value);
  }
  // A per-log value replaces the [Logs] one.
  Apply(Head + u"[Logs]\nTarget=memory\n[Log.TCP]\nTarget=debugstring\n");
  EXPECT_EQ(TCPLog()->Targets(), LogTarget(ltDebugString));

  const struct {
    const char16_t* value;
    Byte level;
  } levels[] = {{u"9", 6}, {u"6", 6}, {u"-1", 255}, {u"0x4", 4}, {u"abc", 2}, {u"99999999999", 2}, {u"", 2}};
  // The 2 from [Logs] shows through whenever the log's own value is not a usable number, as with
  // "abc" or 99999999999. Values above 6 are cut to 6, "0x4" is read as hexadecimal, and -1 passes
  // the upper limit and becomes 255 in a Byte.
  for (const auto& c : levels) {
    Apply(Head + u"[Logs]\nLevel=2\n[Log.TCP]\nLevel=" + c.value + u"\n");
    EXPECT_EQ(TCPLog()->Level(), c.level) << U8(c.value);
  }
  // Without a Level key each kind keeps its own default.
  Apply(Head);
  EXPECT_EQ(TCPLog()->Level(), logSystem);
  EXPECT_EQ(RestoreDataLog()->Level(), logInfo);
  EXPECT_EQ(FailedQueriesLog()->Level(), logError);
  EXPECT_EQ(SysLog()->Level(), logWarning);
}

TEST_F(LogConfigTest, AllowedApplications) {
  const String host = Host();
  const struct {
    String value;
    bool enabled;
  } cases[] = {
      {u"*", true},
      {host + u";OTHER", true},
      {u"OTHER;" + LowerCase(host), true},
      {u"OTHER", false},
      {u"", false},
      {host + u"x", false},
      {host + u".exe", false},
  };
  // Entries are separated by ';' and compared as whole names without regard to case, so a longer
  // name or one with ".exe" does not match. A key that is present but empty allows no application,
  // unlike a missing key.
  for (const auto& c : cases) {
    Apply(Head + u"[Logs]\nEnabled=1\n[Log.TCP]\nAllowedApps=" + c.value + u"\n");
    EXPECT_EQ(TCPLog()->GetEnabled(), c.enabled) << U8(c.value);
    // Proxy has no AllowedApps of its own and must not be touched by the list given for TCP.
    EXPECT_TRUE(ProxyLog()->GetEnabled());
  }
}

TEST_F(LogConfigTest, FormatsAndTheMemoryListLength) {
  Apply(Head + u"[Log.TCP]\nCanFormatText=0\nMemoryMaxLogCount=7\nStampFormat=yyyy\n");
  EXPECT_FALSE(TCPLog()->CanFormatText());
  EXPECT_EQ(TCPLog()->MemoryMaxLogCount(), 7);
  EXPECT_EQ(TCPLog()->StampFormat(), u"yyyy");
  EXPECT_TRUE(ProxyLog()->CanFormatText());
  EXPECT_EQ(ProxyLog()->MemoryMaxLogCount(), 50);
  // The log configured last sets the length of every thread's memory list.
  Apply(Head + u"[Logs]\nMemoryMaxLogCount=9\n");
  EXPECT_EQ(MonitorList()->GetMaxLogCount(), 9);
}

TEST_F(LogConfigTest, TheFileIsReadOnlyWithClientAndServerSections) {
  Apply(Head + u"[Log.TCP]\nLevel=4\n");
  ASSERT_EQ(TCPLog()->Level(), 4);
  // Each text lacks one of the two sections. The level stays at 4 from the read before, which
  // shows that a refused file leaves the logs alone and does not reset them.
  for (const String& text : {String(u"[Server]\n[Log.TCP]\nLevel=6\n"), String(u"[client]\n[Log.TCP]\nLevel=6\n")}) {
    Apply(text);
    EXPECT_EQ(TCPLog()->Level(), 4) << U8(text);
  }
  // Section names match without regard to case.
  Apply(u"[CLIENT]\n[server]\n[log.tcp]\nlevel=5\n");
  EXPECT_EQ(TCPLog()->Level(), 5);
  // A missing file is treated the same way: the last settings stay in force.
  DeleteFile(fDir + u"PELLAM.CFG");
  ReadLogConfiguration();
  EXPECT_EQ(TCPLog()->Level(), 5);
}

TEST_F(LogConfigTest, GlobalsReachTheFileState) {
  const String m = Machine();
  // In the name format %1:s is the program name and %2:s the process id. MaxLogSize is given
  // twice, and the machine's 2000 must win over the general 1000.
  Apply(Head + u"[Logs]\nLogsDirectory=" + fDir + u"\nFileNameFormat=%1:s-%2:s.txt\nMaxLogSize=1000\n" +
        u"MaxLogFileParts=3\nTextIndent=40\nRefreshConfigurationInterval=120\n" +  //
        u"[" + m + u":Logs]\nMaxLogSize=2000\n");
  TPmLogFileSettings s = LogFileSettings();
  EXPECT_EQ(s.MaxLogSize, 2000);
  EXPECT_EQ(s.MaxLogFileParts, 3);
  EXPECT_EQ(s.TextIndent, 40);
  EXPECT_EQ(LogFilesDirectory(), fDir);
  EXPECT_EQ(LogFileName(), Host() + u"-" + IntToStr(static_cast<Int64>(ZOZSystem::GetCurrentProcessId())) + u".txt");
  EXPECT_TRUE(LogFileOutputOn());
  EXPECT_EQ(LogRefreshConfigurationInterval(), 120);

  // A name format the formatter rejects keeps the file as it was and still configures
  // the logs; numbers that would make every line or rollover a long walk are kept out.
  Apply(Head + u"[Logs]\nLogsDirectory=" + fDir + u"\nFileNameFormat=%d\nTextIndent=2000000000\n" +
        u"MaxLogFileParts=2000000000\n[Log.TCP]\nLevel=3\n");
  EXPECT_EQ(LogFileName(), Host() + u"-" + IntToStr(static_cast<Int64>(ZOZSystem::GetCurrentProcessId())) + u".txt");
  EXPECT_EQ(TCPLog()->Level(), 3);
  s = LogFileSettings();
  // The indent is still the 40 of the first file, not 2000000000 and not the default -1.
  EXPECT_EQ(s.TextIndent, 40);

  // The defaults: the temporary folder and the standard name.
  Apply(Head);
  s = LogFileSettings();
  EXPECT_EQ(s.FileNameFormat, u"%s %s %s %s %s.log");
  EXPECT_EQ(s.MaxLogSize, 1073741824);
  EXPECT_EQ(s.MaxLogFileParts, 5);
  EXPECT_EQ(s.TextIndent, -1);
  EXPECT_EQ(LogFilesDirectory(), IncludeTrailingPathDelimiter(os::GetTempPath()));
  EXPECT_EQ(LogRefreshConfigurationInterval(), 60);
}

TEST_F(LogConfigTest, BrokenFilesKeepTheDefaults) {
  Write(u"");
  {
    // Written as raw bytes because Write would add the UTF-8 mark and could not produce these
    // invalid sequences.
    std::ofstream out(ToPosixPath(fDir + u"PELLAM.CFG"), std::ios::binary | std::ios::trunc);
    out << "[Client]\n[Server]\n[Logs\nLevel\n=5\n\x01\xff\xfe\x80garbage=\x9a\n[Log.TCP]\nLevel=abc\n"
           "Level=4\nEnabled=maybe\nTarget=;;,\n[Log.Proxy]\nLevel=3\n";
  }
  EXPECT_NO_THROW(ReadLogConfiguration());
  EXPECT_EQ(TCPLog()->Level(), logSystem);
  // "maybe" is not a recognised switch value, and without a [Logs] switch or a group the log falls
  // back to disabled.
  EXPECT_FALSE(TCPLog()->GetEnabled());
  // The value holds only separators. It is not blank, so the default file target does not apply
  // and no target is left.
  EXPECT_EQ(TCPLog()->Targets(), 0);
  // The damage in earlier sections does not stop later ones from being read.
  EXPECT_EQ(ProxyLog()->Level(), 3);
  // A log created with such a file is still made.
  TOwned<TPmCustomLog> fresh;
  EXPECT_NO_THROW(fresh.reset(New<TPmCustomLog>(u"Fresh", true)));
}

TEST_F(LogConfigTest, EveryNewLogReadsTheFileForAllLogs) {
  // Only written, not read: creating the log below must trigger the read, and that read also
  // changes TCP.
  Write(Head + u"[Log.TCP]\nLevel=4\n[Log.Fresh]\nEnabled=1\nLevel=5\n");
  TOwned<TPmCustomLog> fresh(New<TPmCustomLog>(u"Fresh", true));
  EXPECT_EQ(TCPLog()->Level(), 4);
  EXPECT_TRUE(fresh->GetActive());
  EXPECT_EQ(fresh->Level(), 5);
  // A log that does not read the configuration is left alone.
  TOwned<TPmCustomLog> own(New<TPmCustomLog>(u"Own", false));
  EXPECT_FALSE(own->GetEnabled());
}

TEST_F(LogConfigTest, NewLogsShareOneParseOfAnUnchangedFile) {
  // A file written long ago, as a host finds it.
  auto age = [this] {
    // Both the access and the modification time are moved far back. A file changed shortly before
    // it was read may be parsed again even with an equal time stamp, which would spoil the count
    // of parses below.
    const std::string path = ToPosixPath(fDir + u"PELLAM.CFG");
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  };
  Write(Head + u"[Logs]\nLevel=2\n[Log.TCP]\nLevel=4\n[Log.Fresh1]\nEnabled=1\nLevel=5\n");
  age();
  ReadLogConfiguration();
  // The baseline is taken after the first read, so any later increase means the file was parsed
  // once more.
  const UInt64 parses = LogConfigurationParses();
  std::vector<TOwned<TPmCustomLog>> fresh;
  // The names run from Fresh0 to Fresh2 and only Fresh1 has a section. The other two show the
  // general settings: level 2 and disabled.
  for (int i = 0; i < 3; ++i) fresh.emplace_back(New<TPmCustomLog>(u"Fresh" + IntToStr(static_cast<Int64>(i)), true));
  EXPECT_EQ(LogConfigurationParses(), parses);
  EXPECT_FALSE(fresh[0]->GetEnabled());
  EXPECT_EQ(fresh[0]->Level(), 2);
  EXPECT_TRUE(fresh[1]->GetEnabled());
  EXPECT_EQ(fresh[1]->Level(), 5);

  // Each new log still gives every log the file again: what was changed since comes back,
  // and a log that joined a group takes the group's default of Enabled.
  TCPLog()->SetLevel(6);
  fresh[2]->SetSupperiorLog(SQLLog());
  TOwned<TPmCustomLog> another(New<TPmCustomLog>(u"Another", true));
  EXPECT_EQ(LogConfigurationParses(), parses);
  EXPECT_EQ(TCPLog()->Level(), 4);
  EXPECT_TRUE(fresh[2]->GetEnabled());
  // The link is cleared while both logs exist; SQLLog is shared by the process, and this log ends
  // with the test.
  fresh[2]->SetSupperiorLog(nullptr);

  // A rewrite of the same size is seen: by its new time stamp, and also when the time
  // stamp is the same, as long as the file changed shortly before it was read.
  Write(Head + u"[Logs]\nLevel=3\n[Log.TCP]\nLevel=4\n[Log.Fresh1]\nEnabled=1\nLevel=5\n");
  TOwned<TPmCustomLog> third(New<TPmCustomLog>(u"Third", true));
  EXPECT_EQ(LogConfigurationParses(), parses + 1);
  EXPECT_EQ(third->Level(), 3);
  EXPECT_EQ(fresh[0]->Level(), 3);
  // This rewrite follows so closely that its time stamp may equal the previous one. Therefore only
  // the resulting levels are checked.
  Write(Head + u"[Logs]\nLevel=1\n[Log.TCP]\nLevel=4\n[Log.Fresh1]\nEnabled=1\nLevel=5\n");
  TOwned<TPmCustomLog> fourth(New<TPmCustomLog>(u"Fourth", true));
  EXPECT_EQ(fourth->Level(), 1);
  EXPECT_EQ(fresh[0]->Level(), 1);
}

TEST_F(LogConfigTest, KindKeys) {
  const String m = Machine();
  // [Logs] comes after the kind's sections here, yet its Threshold=1 does not win: 200 from the
  // machine section does. Precedence follows the kind of section, not its place in the file.
  Apply(Head + u"[Log.ProfilingSQL]\nThreshold=100\nSQLOutputLength=5\n" +                 //
        u"[" + m + u":Log.ProfilingSQL]\nThreshold=200\n" +                                 //
        u"[Logs]\nThreshold=1\n" +                                                           //
        u"[Log.WinMsg]\nSourceContain=Grid\nMinWinMsg=0x10\nMaxWinMsg=32\n" +               //
        u"[Log.FailedQueries]\nExcludedExceptionClasses=eFoo;EBar\nExcludedPmErrorCodes=7\n" +  //
        u"[Log.WA/RESTApplication/ProfilingRequest]\nThreshold=9\n" +                        //
        u"[Log.Debugger]\nSections=Alpha;beta\nDebuggerLineFormat=%s|%s|%s\n");
  EXPECT_EQ(ProfilingSQLLog()->Threshold(), 200);
  EXPECT_EQ(ProfilingSQLLog()->SQLOutputLength(), 5);
  EXPECT_EQ(WinMsgLog()->SourceContain(), u"Grid");
  // 0x10 is hexadecimal for 16, while the upper bound 32 is given in decimal; both notations are
  // accepted.
  EXPECT_EQ(WinMsgLog()->MsgMin(), 16);
  EXPECT_EQ(WinMsgLog()->MsgMax(), 32);
  // The class names are kept in upper case, whatever case the file uses.
  EXPECT_EQ(FailedQueriesLog()->ExcludedExceptionClasses(), u"EFOO;EBAR");
  EXPECT_EQ(FailedQueriesLog()->ExcludedPmErrorCodes(), u"7");
  EXPECT_EQ(WARESTApplicationProfilingRequestLog()->Threshold(), 9);
  EXPECT_FALSE(DebuggerLog()->AllSectionsEnabled());
  EXPECT_TRUE(DebuggerLog()->IsDebuggerEnabled(u"ALPHA"));
  EXPECT_TRUE(DebuggerLog()->IsDebuggerEnabled(u"Beta"));
  EXPECT_FALSE(DebuggerLog()->IsDebuggerEnabled(u"Gamma"));
  EXPECT_EQ(DebuggerLog()->DebuggerLineFormat(), u"%s|%s|%s");

  // Keys gone: each kind is back at its defaults, except the debugger ids, which only
  // a non-empty value replaces.
  Apply(Head);
  EXPECT_EQ(ProfilingSQLLog()->Threshold(), 60000);
  EXPECT_EQ(ProfilingSQLLog()->SQLOutputLength(), 20);
  EXPECT_EQ(WinMsgLog()->SourceContain(), u"");
  EXPECT_EQ(WinMsgLog()->MsgMin(), 0);
  EXPECT_EQ(FailedQueriesLog()->ExcludedExceptionClasses(), UpperCase(ErrorLogDefaultExcludedClasses));
  EXPECT_EQ(FailedQueriesLog()->ExcludedPmErrorCodes(), u"1511, 1107");
  EXPECT_EQ(WARESTApplicationProfilingRequestLog()->Threshold(), 0);
  // The ids from the previous file are still there although the line format is back at its
  // default.
  EXPECT_TRUE(DebuggerLog()->IsDebuggerEnabled(u"alpha"));
  EXPECT_EQ(DebuggerLog()->DebuggerLineFormat(), u"%s {%s} %s");

  Apply(Head + u"[Log.Debugger]\nSections=*\n");
  EXPECT_TRUE(DebuggerLog()->AllSectionsEnabled());
  EXPECT_TRUE(DebuggerLog()->IsDebuggerEnabled(u"anything"));
  // "*" sets the flag for all sections and empties the list. Naming a section afterwards clears
  // the flag again, so "anything" is refused from then on.
  EXPECT_TRUE(DebuggerLog()->Sections().empty());
  Apply(Head + u"[Log.Debugger]\nSections=Gamma\n");
  EXPECT_FALSE(DebuggerLog()->IsDebuggerEnabled(u"anything"));
  EXPECT_EQ(DebuggerLog()->Sections(), std::vector<String>{u"Gamma"});
}

TEST_F(LogConfigTest, RefreshReadsTheFileUpdatesTheIntervalAndReportsTheLogsFolder) {
  const struct {
    Integer seconds;
    Cardinal ms;
  } intervals[] = {{5, 10000}, {10, 10000}, {120, 120000}, {0, 10000}, {-1, 4294966296u}};
  // Intervals below 10 seconds are raised to 10, so 5 and 0 both give 10000 ms. A negative value
  // escapes that: -1 times 1000 is -1000, which as an unsigned 32-bit number is 4294967296 - 1000
  // = 4294966296.
  for (const auto& c : intervals) EXPECT_EQ(LogRefreshIntervalMs(c.seconds), c.ms) << c.seconds;

  // The manager's own log goes to memory with the bare level number in front and no line breaks,
  // so its entries can be compared as one running text.
  const String manager = u"[Log.LogsManager]\nEnabled=1\nLevel=6\nTarget=memory\nLineFormat=[%1:s]\nCanFormatText=0\n";
  // The logs folder is missing at first, because the report tested below appears only when output
  // was off and becomes possible again.
  Apply(Head + u"[Logs]\nLogsDirectory=" + fDir + u"missing\n" + manager);
  ASSERT_FALSE(LogFileOutputOn());
  // Drops what the read above has logged, so that the comparison sees only the lines of the
  // refresh.
  MonitorList()->Remove();
  // Only written here, since Refresh has to read it by itself.
  Write(Head + u"[Logs]\nRefreshConfigurationInterval=120\nLogsDirectory=" + fDir + u"\n" + manager);
  TOwned<TPmTimer> timer(New<TPmTimer>(u"Logs"));
  timer->SetInterval(10000);
  LogsManager()->Refresh(timer.get());
  EXPECT_EQ(timer->Interval(), 120000u);
  EXPECT_TRUE(LogFileOutputOn());
  const String bel(1, MonitorSummaryTerminator);
  EXPECT_EQ(Lines(), u"[5] Reading configuration...[5] Configuration was read.[3] LogsPath " + ShownPath(fDir) +
                         u" was not accessible up till now, part of log could be missing" + bel);

  // A file that is no longer there still ends with the interval update.
  DeleteFile(fDir + u"PELLAM.CFG");
  // Set away from 120000 again; otherwise the check could not tell an update from the value left
  // by the first refresh. The 120 seconds come from the last file that was read.
  timer->SetInterval(10000);
  LogsManager()->Refresh(timer.get());
  EXPECT_EQ(timer->Interval(), 120000u);
}

// One thread rereads the file, one creates and destroys logs that read it too, and two keep
// writing lines. The test mainly has to finish without a crash or deadlock; the checks at the end
// confirm that the settings are still those of the file.
TEST_F(LogConfigTest, ReadsRunBesideWritersAndNewLogs) {
  Write(Head + u"[Logs]\nEnabled=1\nLevel=6\nTarget=memory\nLineFormat=%1:s %3:s\n[Log.TCP]\nLevel=3\n");
  std::atomic<bool> stop{false};
  // Called at the end of each thread body: it clears the memory lines and then runs the per-thread
  // finalizers, which are started by hand for these std::thread objects.
  auto done = [] {
    MonitorList()->Remove();
    CallThreadFinalizeProcs();
  };
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < 10; ++i) ReadLogConfiguration();
    done();
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 10; ++i) {
      TOwned<TPmCustomLog> log(New<TPmCustomLog>(u"T" + IntToStr(static_cast<Int64>(i)), true));
      log->TextEvent(u"new");
    }
    done();
  });
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&] {
      while (!stop.load()) {
        CFxLog::Log(TCPLog(), llWarning, u"w");
        CFxLog::Log(ProxyLog(), llText, u"t");
      }
      done();
    });
  // The first two threads have a fixed number of rounds and are joined first. The writers loop
  // until stop is set, so joining them earlier would wait for ever.
  threads[0].join();
  threads[1].join();
  stop = true;
  threads[2].join();
  threads[3].join();
  EXPECT_EQ(TCPLog()->Level(), 3);
  EXPECT_TRUE(ProxyLog()->GetActive());
}

// The decision rests on the file extension without regard to case: .exe, .bpl and a name with no
// extension run the timer, while .dll and .hbd do not.
TEST(LogsManager, OnlyProgramsAndPackagesRunTheRefreshTimer) {
  const struct {
    const char16_t* file;
    bool runs;
  } cases[] = {{u"C:\\a\\Host.exe", true}, {u"C:\\a\\HOST.EXE", true}, {u"p.Bpl", true},
               {u"C:\\a\\tool", true},     {u"C:\\a\\Qrnl.hbd", false}, {u"x.dll", false}};
  for (const auto& c : cases) EXPECT_EQ(LogsRefreshAllowed(c.file), c.runs) << U8(c.file);
}
