/*
 * Starts programs with posix_spawn and keeps a record of each child until it is reaped. Spawning
 * adds the record under one lock; waiting, releasing and finalising reap the child and drop it.
 * Killing alone leaves the record, so a wait or a release has to follow. Waits check the child
 * under the lock but block outside it. The captured run combines spawn, wait and kill, and reads
 * the child's pipe in between.
 */
#include "sys/os/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "sys/os/Clock.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"

extern char** environ;

namespace os {
namespace {

struct TChild {
  int PidFd = -1;  // -1 when the kernel has no process descriptors
  bool KillOnUnload = false;
  bool Released = false;
};

// Guards the child table and the spawn hook. It is not recursive, so code that holds it must not
// call a function that locks it.
std::mutex gProcessesLock;
std::map<Integer, TChild>& Children() {
  static std::map<Integer, TChild> c;
  return c;
}
TSpawnHook& Hook() {
  static TSpawnHook h;
  return h;
}

// The kernel makes this descriptor readable when the process ends, which lets poll wait for a
// child with a time-out.
int OpenPidFd(Integer pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

// exit(3) gives 3, and a death by SIGKILL gives 128 + 9 = 137.
Integer ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reaps without blocking; true when the process is gone (also when the host reaps its
// children itself and the status is lost).
bool TryReap(Integer pid, Integer* exitCode) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (exitCode) *exitCode = r > 0 ? ExitCodeOf(status) : -1;
  return true;
}

// Needs the lock and a child already reaped: without the record nothing here can wait for the id.
// The iterator is invalid afterwards.
void Forget(std::map<Integer, TChild>::iterator it) {
  if (it->second.PidFd >= 0) ::close(it->second.PidFd);
  Children().erase(it);
}

// Released children that ended since.
void SweepLocked() {
  auto& c = Children();
  for (auto it = c.begin(); it != c.end();) {
    auto next = std::next(it);
    if (it->second.Released && TryReap(it->first, nullptr)) Forget(it);
    it = next;
  }
}

// A copy of the process descriptor for waiting outside the lock (the record's own may be
// closed by another thread meanwhile); -1 when there is none. The caller closes it.
int PidFdOf(Integer pid) {
  std::lock_guard g(gProcessesLock);
  auto it = Children().find(pid);
  if (it == Children().end() || it->second.PidFd < 0) return -1;
  return ::fcntl(it->second.PidFd, F_DUPFD_CLOEXEC, 0);
}

// Blocks until fd is readable or the time is up; false on time-out.
bool PollReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r >= 0) return r > 0;
    if (errno != EINTR) return true;  // let the caller look again
  }
}

int RemainingMs(Cardinal timeoutMs, UInt64 start) {
  if (timeoutMs == kWaitInfinite) return -1;
  UInt64 spent = GetTickCount64() - start;
  // With a limit of 500 and 180 ms spent, 320 remain. The cap keeps a large rest from becoming a
  // negative int, which poll takes as endless.
  return spent >= timeoutMs ? 0 : static_cast<int>(std::min<UInt64>(timeoutMs - spent, 0x7FFFFFFF));
}

}  // namespace

// Each round of the outer loop skips blanks and builds one argument. The text a"b c"d gives the
// single argument ab cd, and an unclosed quote runs to the end.
std::vector<String> SplitCommandLine(const String& commandLine) {
  std::vector<String> args;
  size_t i = 0, n = commandLine.size();
  for (;;) {
    while (i < n && (commandLine[i] == u' ' || commandLine[i] == u'\t')) ++i;
    if (i >= n) break;
    String arg;
    bool quoted = false;
    for (; i < n; ++i) {
      Char c = commandLine[i];
      if (c == u'\\') {
        // The whole run is counted because its meaning depends on what follows. Three backslashes
        // and a quote give one backslash and a literal quote; two and a quote give one backslash,
        // and the quote then toggles quoting.
        size_t b = 0;
        while (i < n && commandLine[i] == u'\\') ++b, ++i;
        if (i < n && commandLine[i] == u'"') {
          arg.append(b / 2, u'\\');
          if (b % 2) {
            arg += u'"';
            continue;
          }
        } else {
          arg.append(b, u'\\');
        }
        // The count stopped on the character after the run; stepping back lets the loop's
        // increment land there, so a working quote is still handled below.
        --i;
        continue;
      }
      if (c == u'"') {
        if (quoted && i + 1 < n && commandLine[i + 1] == u'"') {
          arg += u'"';  // "" inside quotes is one quote
          ++i;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      if (!quoted && (c == u' ' || c == u'\t')) break;
      arg += c;
    }
    // Pushed even when empty, so a bare "" yields an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

Integer SpawnProcess(const std::vector<String>& args, bool killOnUnload, int* output, int* errorCode) {
  if (output) *output = -1;
  if (errorCode) *errorCode = 0;
  {
    // Copied under the lock but called after its release, so a hook may itself use functions that
    // lock.
    TSpawnHook hook;
    {
      std::lock_guard g(gProcessesLock);
      hook = Hook();
    }
    if (hook) return hook(args);
  }
  if (args.empty() || args[0].empty()) {
    if (errorCode) *errorCode = ENOENT;
    return 0;
  }
  std::vector<std::string> argv8;
  const bool hasFolder = args[0].find_first_of(u"\\/") != String::npos;
  argv8.push_back(hasFolder ? ToPosixPath(args[0]) : StringToUTF8(args[0]));
  for (size_t i = 1; i < args.size(); ++i) argv8.push_back(StringToUTF8(args[i]));
  // These pointers lead into argv8, so they are collected once it is complete: a later push_back
  // could move the strings.
  std::vector<char*> argv;
  for (auto& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (errorCode) *errorCode = errno;
    return 0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The host may block or ignore signals; the program starts with the defaults.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 makes a new group whose id is the child's own pid; KillProcess relies on that when it
  // signals the negative pid.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  pid_t pid = 0;
  int rc;
  {
    // One lock covers spawn and record, so no finalising thread can run between them and miss the
    // child.
    std::lock_guard g(gProcessesLock);
    SweepLocked();
    rc = hasFolder ? ::posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ)
                   : ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    if (rc == 0) Children()[pid] = TChild{OpenPidFd(pid), killOnUnload, false};
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must drop its write end, or reading would not reach end of file after the child
  // exits.
  if (output) ::close(pipeFds[1]);
  if (rc != 0) {
    if (output) ::close(pipeFds[0]);
    if (errorCode) *errorCode = rc;
    return 0;
  }
  if (output) *output = pipeFds[0];
  return pid;
}

// Each round tries to reap under the lock, then waits outside it for the remaining time and looks
// again. A time-out of 0 makes one check. If another thread reaps the child meanwhile, the next
// round finds no record and answers false.
bool WaitProcess(Integer pid, Cardinal timeoutMs, Integer* exitCode) {
  const UInt64 start = GetTickCount64();
  for (;;) {
    {
      std::lock_guard g(gProcessesLock);
      auto it = Children().find(pid);
      if (it == Children().end()) return false;  // not ours, or reaped already
      Integer code = -1;
      if (TryReap(pid, &code)) {
        if (exitCode) *exitCode = code;
        Forget(it);
        return true;
      }
    }
    int left = RemainingMs(timeoutMs, start);
    if (left == 0) return false;
    // Without a descriptor the wait becomes sleeps of at most 20 ms between looks.
    int fd = PidFdOf(pid);
    if (fd >= 0) {
      PollReadable(fd, left);  // readable when the process ends
      ::close(fd);
    } else
      ::usleep(static_cast<useconds_t>(std::min(left < 0 ? 20 : left, 20)) * 1000);
  }
}

// Only signals: the record stays until a wait or a release reaps the child. The negative id also
// reaches descendants that stayed in the group.
void KillProcess(Integer pid) {
  std::lock_guard g(gProcessesLock);
  // Only our own children, and only while unreaped: the id cannot have been reused.
  if (Children().count(pid)) {
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

void ReleaseProcess(Integer pid) {
  std::lock_guard g(gProcessesLock);
  auto it = Children().find(pid);
  if (it == Children().end()) return;
  // Marked first so that the sweep can reap a child that has already ended. The sweep may erase
  // this record, so the iterator is not used after it.
  it->second.Released = true;
  SweepLocked();
}

// The sink runs on the calling thread without the lock. Its buffer is reused by the next read, so
// it must copy what it keeps.
Integer RunCaptured(const std::vector<String>& args, const std::function<void(const Byte*, size_t)>& sink,
                    Cardinal timeoutMs, bool* timedOut, int* errorCode) {
  if (timedOut) *timedOut = false;
  int out = -1;
  Integer pid = SpawnProcess(args, false, &out, errorCode);
  if (pid == 0) return -1;
  const UInt64 start = GetTickCount64();
  std::vector<Byte> buffer(1024);
  const int pidFd = PidFdOf(pid);
  bool ended = false, eof = out < 0;
  auto readSome = [&]() {
    int waiting = 0;
    if (::ioctl(out, FIONREAD, &waiting) == 0 && static_cast<size_t>(waiting) > buffer.size())
      buffer.resize(static_cast<size_t>(waiting));
    ssize_t n = ::read(out, buffer.data(), buffer.size());
    if (n > 0 && sink) sink(buffer.data(), static_cast<size_t>(n));
    // Zero is end of file; EAGAIN only says that the pipe is empty for now, which ends the
    // draining loop below.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) eof = true;
    return n;
  };
  bool late = false;
  while (!eof) {
    int left = RemainingMs(timeoutMs, start);
    pollfd p[2] = {{out, POLLIN, 0}, {pidFd, POLLIN, 0}};
    int r = ::poll(p, pidFd >= 0 ? 2 : 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      late = true;
      break;
    }
    if (p[0].revents) readSome();
    if (pidFd >= 0 && p[1].revents) {
      // Ended: what is still in the pipe is drained; a descendant that keeps the pipe
      // open does not keep us waiting. (Without process descriptors only the pipe's end
      // or the time-out ends the wait.)
      ended = true;
      ::fcntl(out, F_SETFL, ::fcntl(out, F_GETFL) | O_NONBLOCK);
      while (!eof && readSome() > 0) {
      }
      break;
    }
  }
  if (out >= 0) ::close(out);
  if (pidFd >= 0) ::close(pidFd);
  Integer code = -1;
  // End of file does not prove that the program ended, as it may close its outputs and run on, so
  // the remaining time still limits this wait. Once the descriptor has reported the end, only the
  // reaping is left.
  if (!late) {
    int left = RemainingMs(timeoutMs, start);
    if (!WaitProcess(pid, ended ? kWaitInfinite : static_cast<Cardinal>(left < 0 ? kWaitInfinite : left), &code))
      late = true;
  }
  if (late) {
    if (timedOut) *timedOut = true;
    KillProcess(pid);
    // SIGKILL cannot be caught, so this wait has no limit; the code is then normally 137.
    WaitProcess(pid, kWaitInfinite, &code);
  }
  return code;
}

TSpawnHook SetSpawnHook(TSpawnHook hook) {
  std::lock_guard g(gProcessesLock);
  TSpawnHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

// Children that still run without KillOnUnload are left alone. A killed one is waited for, so that
// it does not stay a zombie.
void FinalizeProcesses() {
  std::lock_guard g(gProcessesLock);
  auto& c = Children();
  for (auto it = c.begin(); it != c.end();) {
    auto next = std::next(it);
    if (TryReap(it->first, nullptr)) {
      Forget(it);
    } else if (it->second.KillOnUnload) {
      ::kill(-static_cast<pid_t>(it->first), SIGKILL);
      ::kill(static_cast<pid_t>(it->first), SIGKILL);
      int status;
      while (::waitpid(static_cast<pid_t>(it->first), &status, 0) < 0 && errno == EINTR) {
      }
      Forget(it);
    }
    it = next;
  }
}

}  // namespace os
