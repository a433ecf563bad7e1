// Helpers shared by the test programs.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "sys/system/DebugOutput.h"
#include "sys/system/Strings.h"
#include "sys/system/UnitInit.h"

// Each test program lists the unit lists it initialises before its tests run.
std::vector<std::span<const TUnitInfo>> TestUnitLists();

// Captures the debugger output while it lives.
class DebugOutputCapture {
 public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  const std::vector<String>& Lines() const { return fLines; }

 private:
  std::vector<String> fLines;
  TDebugOutputSink fPrevious;
};

// Checks a clean-up guard's rule. AScope(AWorkFails) runs a scope holding the guard under test,
// whose clean-up throws EConvertError "clean-up"; with AWorkFails the scope's work throws EAbort
// first. On the normal path the clean-up's error reaches the caller; with the work's error in
// flight that one reaches the caller and the clean-up's is reported to the debugger output.
// Whether every clean-up ran is the test's own check.
void ExpectCleanupRule(const std::function<void(bool AWorkFails)>& AScope);

// Readable UTF-8 for assertion messages.
inline std::string U8(const String& s) { return StringToUTF8(s); }

// Runs a command and returns its standard output; the exit status goes to *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
// Waits for a forked child at most ALimit: its wait status, or -1 when there is none (pid below 0)
// or it did not end in time (it is killed then, so a hang fails the test instead of stalling it).
int WaitForChildWithin(pid_t pid, std::chrono::milliseconds ALimit);
// A file of the build tree (PM_BINARY_DIR, else the folder above the test program's own)
// or of the test data (PM_TEST_DATA).
std::string BinaryPath(const std::string& name);
std::string TestDataPath(const std::string& name);
// A file or folder in a folder of this process's own under <build>/test-artifacts, so that cases
// running side by side never share one; the folders above name are made. The folder goes with
// all it holds when the program ends; a case that wants a clean slate removes what it made.
std::string ProcessFilePath(const std::string& name);

// Polls done until it holds, for at most 20 seconds; false when it never did.
bool WaitUntil(const std::function<bool()>& done);

// Runs fn on a thread of its own with a stack of the given size (as a host's thread may have)
// and waits for it; a failed assertion inside is reported by the caller's test. fn must not
// throw, and calls the thread finalizers of the layers it used itself.
void RunOnThreadWithStack(size_t stackSize, const std::function<void()>& fn);
