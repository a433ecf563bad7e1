/*
 * Runs small Unix programs to check how processes are split from a command line, started,
 * captured, timed out, waited for and killed. Process numbers, the tick source and the spawn hook
 * are shared by the whole program, so hooks are put back and started processes are reaped within
 * the test that uses them.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <string>

#include "common/TestSupport.h"
#include "sys/os/Clock.h"
#include "sys/os/Processes.h"

namespace {

// Appends the output to out without clearing it, so callers empty the string between runs. The
// time-out flag is collected locally first, which lets a caller leave timedOut out; the start
// error is dropped.
Integer RunCapturing(const std::vector<String>& args, std::string* out, bool* timedOut = nullptr, Cardinal timeout = 60000) {
  bool late = false;
  int error = 0;
  Integer code = os::RunCaptured(
      args, [&](const Byte* p, size_t n) { out->append(reinterpret_cast<const char*>(p), n); }, timeout, &late,
      &error);
  if (timedOut) *timedOut = late;
  return code;
}

TEST(Processes, SplitCommandLine) {
  const struct {
    const char16_t* line;
    std::vector<String> args;
  } cases[] = {
      {u"prog  a\tb ", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" -KillProcess  42", {u"C:\\Program Files\\x.exe", u"-KillProcess", u"42"}},
      {u"a\\\\b \\\"q\\\" \"in \"\"side\"", {u"a\\\\b", u"\"q\"", u"in \"side"}},
      {u"\"\" x", {u"", u"x"}},
      {u"end\\\\\"quoted tail\"", {u"end\\quoted tail"}},
      {u"   ", {}},
  };
  // Backslashes count as escapes only in front of a quote: two of them before a quote become one
  // and the quote then opens a quoted part, while a single one makes the quote literal. Inside
  // quotes a doubled quote stands for one. Text touching a quoted part joins it, so the fifth line
  // yields one argument.
  for (const auto& c : cases) EXPECT_EQ(os::SplitCommandLine(c.line), c.args) << U8(c.line);
}

TEST(Processes, CapturesOutputAndExitCode) {
  std::string out;
  // Both output streams arrive in one capture, in the order the shell wrote them.
  EXPECT_EQ(RunCapturing({u"/bin/sh", u"-c", u"printf out; printf err >&2; exit 3"}, &out), 3);
  EXPECT_EQ(out, "outerr");

  // More than the pipe holds: the reader keeps up and nothing is lost.
  out.clear();
  EXPECT_EQ(RunCapturing({u"head", u"-c", u"300000", u"/dev/zero"}, &out), 0);
  EXPECT_EQ(out.size(), 300000u);

  // Standard input is at end of file: a reader does not hang.
  out.clear();
  EXPECT_EQ(RunCapturing({u"cat"}, &out), 0);
  EXPECT_EQ(out, "");

  // A descendant that keeps the pipe open does not hold us after the program ended.
  out.clear();
  EXPECT_EQ(RunCapturing({u"/bin/sh", u"-c", u"sleep 3 & echo done"}, &out), 0);
  EXPECT_EQ(out, "done\n");

  // Ended by a signal.
  out.clear();
  // The shell kills itself with signal 9, reported as 128 + 9 = 137.
  EXPECT_EQ(RunCapturing({u"/bin/sh", u"-c", u"kill -9 $$"}, &out), 128 + SIGKILL);
}

TEST(Processes, StartFailures) {
  std::string out;
  int error = 0;
  EXPECT_EQ(os::RunCaptured({u"/nonexistent/prog"}, nullptr, 1000, nullptr, &error), -1);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(os::SpawnProcess({u"no-such-program-here"}, false, nullptr, &error), 0);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(os::SpawnProcess({}, false, nullptr, &error), 0);
}

TEST(Processes, TimeOutKillsTheProgram) {
  // The clock jumps past the time-out at once: nothing waits in real time.
  UInt64 now = 0;
  // The first reading is 0 and the second 1000000, already beyond the limit of 5000.
  os::TTickSource old = os::SetTickSource([&] {
    UInt64 t = now;
    now += 1000000;
    return t;
  });
  std::string out;
  bool timedOut = false;
  Integer code = RunCapturing({u"sleep", u"60"}, &out, &timedOut, 5000);
  // Put back before the checks, because the fake source refers to the local variable now.
  os::SetTickSource(old);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(code, 128 + SIGKILL);
}

TEST(Processes, WaitReleaseAndKillOnUnload) {
  int error = 0;
  Integer quick = os::SpawnProcess({u"true"}, false, nullptr, &error);
  ASSERT_GT(quick, 0);
  Integer code = -5;
  ASSERT_TRUE(os::WaitProcess(quick, os::kWaitInfinite, &code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(os::WaitProcess(quick, 0, &code));  // reaped: no longer ours

  // The second argument is the only difference between the two: true ties the process to this
  // program, so FinalizeProcesses kills it.
  Integer tied = os::SpawnProcess({u"sleep", u"60"}, true, nullptr, &error);
  Integer loose = os::SpawnProcess({u"sleep", u"60"}, false, nullptr, &error);
  ASSERT_GT(tied, 0);
  ASSERT_GT(loose, 0);
  EXPECT_FALSE(os::WaitProcess(tied, 0, &code));
  os::FinalizeProcesses();
  // Signal 0 only asks whether the process exists. A killed but unreaped one would still answer 0,
  // so -1 shows that it was also waited for.
  EXPECT_EQ(kill(tied, 0), -1);  // killed and reaped
  EXPECT_EQ(kill(loose, 0), 0);  // left running
  os::KillProcess(loose);
  // The test started this one untied, so it must reap it itself.
  ASSERT_TRUE(os::WaitProcess(loose, os::kWaitInfinite, &code));
  EXPECT_EQ(code, 128 + SIGKILL);
}

TEST(Processes, SpawnHookSeesTheStart) {
  std::vector<String> seen;
  os::TSpawnHook old = os::SetSpawnHook([&](const std::vector<String>& args) {
    seen = args;
    return 0;
  });
  int error = 0;
  EXPECT_EQ(os::SpawnProcess({u"prog", u"-x"}, false, nullptr, &error), 0);
  os::SetSpawnHook(old);
  EXPECT_EQ(seen, (std::vector<String>{u"prog", u"-x"}));
}

}  // namespace
