#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "appservices/uMonitor.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogFile.h"
#include "common/TestSupport.h"
#include "runtime/iOstrelSystem.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Threads.h"

namespace {

std::string ReadBytes(const String& path) {
  std::ifstream in(ToPosixPath(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A fresh logs folder with the file target set to it, and a log writing bare texts to
// the file; everything is put back afterwards.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSaved = LogFileSettings();
    ASSERT_TRUE(ZOZTempFunc::CreateTempDir(fDir));
    fDir = IncludeTrailingPathDelimiter(fDir);
    Apply([](TPmLogFileSettings&) {});
    fLog.reset(New<TPmCustomLog>(u"FileTest", false));
    fLog->InitInternalLog();
    fLog->SetLineFormat(u"%3:s");
  }
  void TearDown() override {
    fLog.reset();
    UpdateLogFileState(fSaved);
    for (const String& f : ListDirectory(fDir)) DeleteFile(fDir + f);
    RemoveDir(fDir);
  }
  template <class F>
  void Apply(F change) {
    TPmLogFileSettings s;
    s.LogsDirectory = fDir;
    change(s);
    UpdateLogFileState(s);
  }
  String Path() const { return fDir + LogFileName(); }

  // Every file of the folder by name, with its bytes.
  std::map<String, std::string> Files() const {
    std::map<String, std::string> files;
    for (const String& f : ListDirectory(fDir)) files[f] = ReadBytes(fDir + f);
    return files;
  }

  TPmLogFileSettings fSaved;
  String fDir;
  TOwned<TPmCustomLog> fLog;
};

// Forks; the child runs AChild and ends at once with its result (without the leak checker's end,
// which would count what the tests before left in this process). The child's pid and its exit
// code, or -1 when it did not end within the limit (it is killed then).
std::pair<pid_t, int> RunInAChild(const std::function<int()>& AChild) {
  const pid_t pid = fork();
  if (pid == 0) _exit(AChild());
  const int status = WaitForChildWithin(pid, std::chrono::seconds(30));
  return {pid, status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST_F(LogFileTest, NameAndUtf8Content) {
  const String expected =
      CFxDateTime::FormatDateTime(u"yy-mm-dd hh-nn-ss-zzz", LogStartTime()) + u" " +
      ChangeFileExt(ExtractFileName(os::GetExecutableFileName()), u"") + u" " +
      IntToStr(static_cast<Int64>(ZOZSystem::GetCurrentProcessId())) + u" " +
      LogFileNamePart(ZOZSystem::GetMachineName()) + u" " + ZOZOstrelSystem::SystemIdentification() + u".log";
  EXPECT_EQ(LogFileName(), expected);
  EXPECT_EQ(LogFilesDirectory(), fDir);
  EXPECT_TRUE(LogFileOutputOn());

  fLog->TextEvent(u"Žluťoučký kůň");
  fLog->TextEvent(u"two\r\nlines");
  fLog->SetCanFormatText(false);
  fLog->TextEvent(u"a");
  fLog->TextEvent(u"b");
  EXPECT_EQ(ReadBytes(Path()), "FileTest Žluťoučký kůň\r\nFileTest two\r\n  lines\r\nFileTest aFileTest b");
}

TEST_F(LogFileTest, MachineNameCannotSteerTheFile) {
  EXPECT_EQ(LogFileNamePart(u"..\\x/y:z*?\"<>|\t."), u".._x_y_z_______.");
  const String before = ZOZSystem::GetEnvironmentVariable(u"OSTREL_NET");
  ZOZSystem::SetEnvironmentVar(u"OSTREL_NET", u"..\\..\\etc/evil");
  String name;
  // The machine name is kept per thread: ask on a fresh one.
  std::thread t([&] {
    Apply([](TPmLogFileSettings&) {});
    name = LogFileName();
    CallThreadFinalizeProcs();
  });
  t.join();
  ZOZSystem::SetEnvironmentVar(u"OSTREL_NET", before);
  EXPECT_NE(name.find(u" .._.._etc_evil "), String::npos) << U8(name);
  EXPECT_EQ(name.find_first_of(u"\\/"), String::npos) << U8(name);
}

TEST_F(LogFileTest, Rollover) {
  Apply([](TPmLogFileSettings& s) {
    s.MaxLogSize = 10;
    s.MaxLogFileParts = 3;
  });
  // Lines of ten bytes: "FileTest " and the digit. A file of exactly the maximum is not
  // rolled; one above it takes the next line and is rolled afterwards.
  fLog->SetCanFormatText(false);
  fLog->TextEvent(u"0");
  fLog->TextEvent(u"1");
  EXPECT_EQ(ReadBytes(Path()), "FileTest 0FileTest 1");
  EXPECT_FALSE(FileExists(Path() + u".1"));
  fLog->TextEvent(u"2");
  EXPECT_FALSE(FileExists(Path()));
  EXPECT_EQ(ReadBytes(Path() + u".1"), "FileTest 0FileTest 1FileTest 2");
  for (const char16_t* t : {u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"A", u"B"}) fLog->TextEvent(t);
  // Every third line rolls (a fresh file passes the maximum with its second line); the
  // parts move up and the one beyond the third is deleted.
  EXPECT_EQ(ReadBytes(Path() + u".1"), "FileTest 9FileTest AFileTest B");
  EXPECT_EQ(ReadBytes(Path() + u".2"), "FileTest 6FileTest 7FileTest 8");
  EXPECT_EQ(ReadBytes(Path() + u".3"), "FileTest 3FileTest 4FileTest 5");
  EXPECT_FALSE(FileExists(Path() + u".4"));
  EXPECT_FALSE(FileExists(Path()));
}

TEST_F(LogFileTest, RolloverWithoutPartsMovesOnlyToAFreeName) {
  Apply([](TPmLogFileSettings& s) {
    s.MaxLogSize = 1;
    s.MaxLogFileParts = 0;
  });
  fLog->SetCanFormatText(false);
  fLog->TextEvent(u"a");
  fLog->TextEvent(u"b");  // over: rolled to .1
  EXPECT_EQ(ReadBytes(Path() + u".1"), "FileTest aFileTest b");
  fLog->TextEvent(u"c");
  fLog->TextEvent(u"d");  // over again, but .1 is taken: the file stays
  EXPECT_EQ(ReadBytes(Path() + u".1"), "FileTest aFileTest b");
  EXPECT_EQ(ReadBytes(Path()), "FileTest cFileTest d");
}

TEST_F(LogFileTest, FailedAppendsSwitchTheFileOff) {
  fLog->SetTargets(LogTarget(ltFile) | LogTarget(ltMemory));
  fLog->SetCanFormatText(false);
  MonitorList()->Remove();
  fLog->TextEvent(u"1");
  // A file deleted by the user is created again.
  ASSERT_TRUE(DeleteFile(Path()));
  fLog->TextEvent(u"2");
  EXPECT_EQ(ReadBytes(Path()), "FileTest 2");
  EXPECT_TRUE(LogFileOutputOn());

  // A folder that is gone fails the line twice: file output goes off, memory still gets it.
  ASSERT_TRUE(DeleteFile(Path()));
  ASSERT_TRUE(RemoveDir(fDir));
  fLog->TextEvent(u"3");
  EXPECT_FALSE(LogFileOutputOn());
  ASSERT_TRUE(CreateDir(fDir));
  fLog->TextEvent(u"4");
  EXPECT_FALSE(FileExists(Path()));
  EXPECT_EQ(MonitorList()->Summary(TThread::CurrentThreadId()),
            u"FileTest 1FileTest 2FileTest 3FileTest 4" + String(1, MonitorSummaryTerminator));
  MonitorList()->Remove();

  // The next configuration read finds the folder again.
  Apply([](TPmLogFileSettings&) {});
  EXPECT_TRUE(LogFileOutputOn());
  fLog->TextEvent(u"5");
  EXPECT_EQ(ReadBytes(Path()), "FileTest 5");

  // A missing folder switches the output off at once; a bad name format raises.
  Apply([this](TPmLogFileSettings& s) { s.LogsDirectory = fDir + u"missing"; });
  EXPECT_FALSE(LogFileOutputOn());
  EXPECT_THROW(Apply([](TPmLogFileSettings& s) { s.FileNameFormat = u"%d"; }), Exception);
}

TEST_F(LogFileTest, PlantedNamesAreRefusedAndANewFileIsPrivate) {
  fLog->SetCanFormatText(false);
  fLog->TextEvent(u"own");
  struct stat st{};
  ASSERT_EQ(::stat(ToPosixPath(Path()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(DeleteFile(Path()));

  // What another user of the folder may put under the predictable name before the first
  // line: a link to a file of ours, a link to a name not yet there, a pipe.
  const std::string path = ToPosixPath(Path()), victim = ToPosixPath(fDir + u"victim");
  const std::vector<std::pair<const char*, std::function<void()>>> planted = {
      {"link to a file", [&] { ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0); }},
      {"dangling link", [&] { ASSERT_EQ(::symlink((victim + ".new").c_str(), path.c_str()), 0); }},
      {"pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
  };
  for (const auto& [what, plant] : planted) {
    SCOPED_TRACE(what);
    std::ofstream(victim, std::ios::binary | std::ios::trunc) << "keep";
    plant();
    Apply([](TPmLogFileSettings&) {});  // a configuration read: output on, the next line may create
    ASSERT_TRUE(LogFileOutputOn());
    fLog->TextEvent(u"line");
    EXPECT_FALSE(LogFileOutputOn());
    EXPECT_EQ(ReadBytes(fDir + u"victim"), "keep");
    EXPECT_FALSE(FileExists(fDir + u"victim.new"));
    ASSERT_EQ(::unlink(path.c_str()), 0);
  }
}

TEST_F(LogFileTest, LinesOfManyThreadsStayWhole) {
  fLog->SetLineFormat(u"%2:s");
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kLines; ++i) fLog->TextEvent(u"line " + IntToStr(i));
      CallThreadFinalizeProcs();
    });
  for (auto& t : threads) t.join();
  std::istringstream in(ReadBytes(Path()));
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    EXPECT_EQ(line.size() > 14 && line.compare(8, 6, " line ") == 0 && line.back() == '\r', true) << line;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

// A fork's child is a process of its own: it writes a file named with its own id and rolls over
// only that file's parts; a name format that gives the parent's name again leaves it without a
// file. The parent's file and parts stay as they were either way.
TEST_F(LogFileTest, AForkedChildNeverWritesNorRollsOverTheParentsFile) {
  struct TCase {
    const char16_t* Format;
    bool ChildHasAFile;
  };
  for (const TCase& c : {TCase{u"%s %s %s %s %s.log", true}, TCase{u"%1:s.log", false}}) {
    SCOPED_TRACE(U8(c.Format));
    for (const String& f : ListDirectory(fDir)) DeleteFile(fDir + f);
    Apply([&](TPmLogFileSettings& s) {
      s.FileNameFormat = c.Format;
      s.MaxLogSize = 10;
      s.MaxLogFileParts = 3;
    });
    fLog->SetCanFormatText(false);
    // The parent's file and its three parts (a rollover every third line).
    for (int i = 0; i < 13; ++i) fLog->TextEvent(u"parent");
    const auto before = Files();
    ASSERT_EQ(before.size(), 4u);

    const auto [child, code] = RunInAChild([this] {
      for (int i = 0; i < 21; ++i) fLog->TextEvent(u"child");
      return 0;
    });
    ASSERT_EQ(code, 0);
    auto after = Files();
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(after[name], bytes) << U8(name);
      after.erase(name);
    }
    const String own = u" " + IntToStr(static_cast<Int64>(child)) + u" ";
    EXPECT_EQ(after.size(), c.ChildHasAFile ? 4u : 0u);
    for (const auto& [name, bytes] : after) {
      EXPECT_NE(name.find(own), String::npos) << U8(name);
      EXPECT_EQ(bytes.find("parent"), std::string::npos) << U8(name);
    }
  }
}

// A thread of the parent holds the log lock at the fork: the child never waits for it. Until its
// configuration is read again the child has no file; then it has one of its own.
TEST_F(LogFileTest, AForkedChildNeverWaitsForALockHeldAtTheFork) {
  fLog->SetCanFormatText(false);
  fLog->TextEvent(u"parent");
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    TLockGuard g(*LogLock());
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto [child, code] = RunInAChild([this] {
    fLog->TextEvent(u"unread");
    if (LogFileOutputOn()) return 1;
    Apply([](TPmLogFileSettings&) {});
    fLog->TextEvent(u"child");
    return 0;
  });
  release = true;
  holder.join();
  ASSERT_EQ(code, 0);
  auto files = Files();
  EXPECT_EQ(files[LogFileName()], "FileTest parent");
  files.erase(LogFileName());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NE(files.begin()->first.find(u" " + IntToStr(static_cast<Int64>(child)) + u" "), String::npos);
  EXPECT_EQ(files.begin()->second, "FileTest child");
}
