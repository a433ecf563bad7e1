// Started programs: posix_spawn with an optional pipe for standard output and error,
// waits with a time-out, and the bookkeeping that reaps every child this module
// started. A process is known by its id; releasing it reaps it now or, while it still
// runs, at a later start or release.
#pragma once

#include <functional>
#include <vector>

#include "sys/system/Types.h"

namespace os {

constexpr Cardinal kWaitInfinite = 0xFFFFFFFF;

// Splits a command line as the system writes it: blanks separate arguments, "..." quotes,
// 2n backslashes before a quote are n backslashes and the quote works, 2n+1 give n and
// a literal quote, other backslashes stay.
std::vector<String> SplitCommandLine(const String& commandLine);

// Starts args[0] (searched in PATH when it has no folder) with the other arguments, in
// a process group of its own. With `output`, standard output and error go into a pipe
// whose read end (close-on-exec) is handed back and standard input is at end of file.
// `killOnUnload`: the process is killed when the module finalises, if it still runs.
// Answers the process id, or 0 with the system's error code in `errorCode`.
Integer SpawnProcess(const std::vector<String>& args, bool killOnUnload, int* output, int* errorCode);

// Waits up to `timeoutMs` for the end of a process started here; true when it ended,
// with its exit code (128 + signal number for a process ended by a signal).
bool WaitProcess(Integer pid, Cardinal timeoutMs, Integer* exitCode);
// Kills the process and its group (SIGKILL).
void KillProcess(Integer pid);
// The caller is done with the process: reaped now when it ended, else later.
void ReleaseProcess(Integer pid);

// Runs the program, handing everything it writes to `sink` as it arrives; reads block
// until data, the program's end or the time-out. On time-out the program's group is
// killed and `timedOut` set. Answers the exit code; raises nothing: a start failure
// answers -1 with the system's error in `errorCode`.
Integer RunCaptured(const std::vector<String>& args, const std::function<void(const Byte*, size_t)>& sink,
                    Cardinal timeoutMs, bool* timedOut, int* errorCode);

// Tests install a hook that sees each start instead of the system: it answers the id
// to report (0 for a failed start). Returns the previous hook.
using TSpawnHook = std::function<Integer(const std::vector<String>& args)>;
TSpawnHook SetSpawnHook(TSpawnHook hook);

// Kills what was started with killOnUnload and reaps what ended.
void FinalizeProcesses();

}  // namespace os
