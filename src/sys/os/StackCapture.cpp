#include "sys/os/StackCapture.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <errno.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"

namespace os {
namespace {

// One request at a time: the caller fills Target and sets Asked; the handler on the target
// thread takes the request (Capturing), stores the frames and sets Done.
enum : int { csIdle, csAsked, csCapturing, csDone };

struct TCaptureSlot {
  std::atomic<int> State{csIdle};
  std::atomic<pid_t> Target{0};
  int Count = 0;
  void* Frames[MaxStackFrames + 16] = {};
  sem_t Answered{};
};

constinit TCaptureSlot gSlot;
constinit std::mutex gRequestLock;  // serialises requests, enabling and disabling
constinit std::atomic<bool> gEnabled{false};
constinit std::atomic<int> gSignal{0};  // taken at the first request for another thread
constinit std::atomic<Cardinal> gTimeoutMs{2000};
struct sigaction gPrevious {};

// The unwinder itself rather than backtrace(), which sanitizers wrap with code that is not
// safe in a signal handler. The first frame is the caller of Backtrace.
struct TUnwindState {
  void** Frames;
  int Max;
  int Count;
};

_Unwind_Reason_Code CollectFrame(struct _Unwind_Context* context, void* arg) {
  auto* state = static_cast<TUnwindState*>(arg);
  const uintptr_t ip = _Unwind_GetIP(context);
  if (state->Count >= state->Max || ip == 0) return _URC_END_OF_STACK;
  state->Frames[state->Count++] = reinterpret_cast<void*>(ip);
  return _URC_NO_REASON;
}

__attribute__((noinline)) int Backtrace(void** frames, int maxFrames) {
  TUnwindState state{frames, maxFrames, 0};
  _Unwind_Backtrace(CollectFrame, &state);
  // Leave out this function's own frame.
  if (state.Count > 0) {
    std::memmove(frames, frames + 1, static_cast<size_t>(state.Count - 1) * sizeof(void*));
    --state.Count;
  }
  return state.Count;
}

pid_t KernelThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

void* InterruptedInstruction(void* context) {
  if (!context) return nullptr;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
  return nullptr;
#endif
}

// Runs on the target thread. The unwinder walked once when the signal was taken, so it has
// everything it needs loaded.
void CaptureHandler(int, siginfo_t*, void* context) {
  const int savedErrno = errno;
  int asked = csAsked;
  if (gSlot.Target.load(std::memory_order_acquire) == KernelThreadId() &&
      gSlot.State.compare_exchange_strong(asked, csCapturing, std::memory_order_acq_rel)) {
    const int capacity = static_cast<int>(sizeof gSlot.Frames / sizeof gSlot.Frames[0]);
    int n = Backtrace(gSlot.Frames, capacity);
    // Leave out the handler's own frames (and whatever delivered the signal): the stack
    // starts at the interrupted instruction, or after this frame when it is not found.
    void* pc = InterruptedInstruction(context);
    int first = n > 0 ? 1 : 0;
    for (int i = 0; pc && i < n; ++i)
      if (gSlot.Frames[i] == pc) {
        first = i;
        break;
      }
    n -= first;
    std::memmove(gSlot.Frames, gSlot.Frames + first, static_cast<size_t>(n) * sizeof(void*));
    gSlot.Count = std::min(n, MaxStackFrames);
    gSlot.State.store(csDone, std::memory_order_release);
    sem_post(&gSlot.Answered);
  }
  errno = savedErrno;
}

// The highest real-time signal that nobody handles yet.
int FreeSignal() {
  for (int sig = SIGRTMAX; sig >= SIGRTMIN; --sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) return sig;
  }
  return 0;
}

// Waits for the handler's post until the deadline; false on time-out.
bool WaitAnswered(const timespec& deadline) {
  for (;;) {
    if (sem_clockwait(&gSlot.Answered, CLOCK_MONOTONIC, &deadline) == 0) return true;
    if (errno != EINTR) return false;
  }
}

String DemangledName(const char* name) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  String result = UTF8ToString(status == 0 && demangled ? demangled : name);
  std::free(demangled);
  return result;
}

// Takes the signal for the capture (with gRequestLock held); 0 when none is free.
int TakeSignal() {
  if (const int sig = gSignal.load()) return sig;
  void* warm[4];
  Backtrace(warm, 4);
  const int sig = FreeSignal();
  if (!sig) return 0;
  if (sem_init(&gSlot.Answered, 0, 0) != 0) return 0;
  struct sigaction action {};
  action.sa_sigaction = CaptureHandler;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(sig, &action, &gPrevious) != 0) {
    sem_destroy(&gSlot.Answered);
    return 0;
  }
  gSlot.State.store(csIdle);
  gSlot.Target.store(0);
  gSignal.store(sig);
  return sig;
}

bool IsOwnAction(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == CaptureHandler;
}

}  // namespace

__attribute__((noinline)) int CaptureCurrentStack(void** frames, int maxFrames, int skip) {
  if (!frames || maxFrames <= 0) return 0;
  void* buffer[MaxStackFrames + 64];
  const int capacity = static_cast<int>(sizeof buffer / sizeof buffer[0]);
  const int drop = std::max(skip, 0) + 1;  // this function's own frame
  int n = Backtrace(buffer, std::min(capacity, maxFrames + drop));
  n = std::max(n - drop, 0);
  std::memcpy(frames, buffer + drop, static_cast<size_t>(n) * sizeof(void*));
  return n;
}

int CaptureThreadStack(Cardinal threadId, void** frames, int maxFrames) {
  if (!frames || maxFrames <= 0) return -1;
  const auto target = static_cast<pid_t>(threadId);
  if (target == KernelThreadId()) return CaptureCurrentStack(frames, maxFrames, 1);
  std::lock_guard g(gRequestLock);
  if (!gEnabled.load() || target <= 0) return -1;
  const int sig = TakeSignal();
  if (!sig) return -1;
  gSlot.Count = 0;
  gSlot.Target.store(target, std::memory_order_release);
  gSlot.State.store(csAsked, std::memory_order_release);
  if (syscall(SYS_tgkill, getpid(), target, sig) != 0) {
    gSlot.State.store(csIdle);
    gSlot.Target.store(0);
    return -1;
  }
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const Cardinal ms = gTimeoutMs.load();
  deadline.tv_sec += ms / 1000;
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  if (!WaitAnswered(deadline)) {
    // Withdraw the request unless the handler has taken it; then its answer is near.
    int asked = csAsked;
    if (gSlot.State.compare_exchange_strong(asked, csIdle)) {
      gSlot.Target.store(0);
      return -1;
    }
    while (sem_wait(&gSlot.Answered) != 0 && errno == EINTR) {
    }
  }
  // The frames were stored before Done.
  while (gSlot.State.load(std::memory_order_acquire) != csDone) {
  }
  const int n = std::min(gSlot.Count, maxFrames);
  std::memcpy(frames, gSlot.Frames, static_cast<size_t>(n) * sizeof(void*));
  gSlot.Target.store(0);
  gSlot.State.store(csIdle, std::memory_order_release);
  return n;
}

void EnableThreadStackCapture() {
  std::lock_guard g(gRequestLock);
  gEnabled.store(true);
}

void DisableThreadStackCapture() {
  std::lock_guard g(gRequestLock);
  gEnabled.store(false);
  const int sig = gSignal.exchange(0);
  if (!sig) return;
  // A handler the host has installed since stays; only the module's own action goes.
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) == 0 && IsOwnAction(current)) {
    // Ignoring the signal discards the ones still pending, so none reaches the previous
    // action (by default the end of the process).
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(sig, &ignore, nullptr);
    sigaction(sig, &gPrevious, nullptr);
  }
  sem_destroy(&gSlot.Answered);
}

bool IsThreadStackCaptureEnabled() { return gEnabled.load(); }

int ThreadStackCaptureSignal() { return gSignal.load(); }

Cardinal SetThreadStackCaptureTimeout(Cardinal milliseconds) { return gTimeoutMs.exchange(milliseconds); }

String FormatStackFrame(void* address, bool isReturnAddress) {
  const auto value = reinterpret_cast<uintptr_t>(address);
  // Appended piece by piece: chains of + on short literals draw false overlap warnings from
  // the standard library's inlined copies.
  String line = u"[";
  line += IntToHex(static_cast<UInt64>(value), 16);
  line += u']';
  const void* lookup = isReturnAddress && value > 0 ? reinterpret_cast<const void*>(value - 1) : address;
  Dl_info info{};
  if (!address || !dladdr(lookup, &info)) return line;
  auto part = [&line, value](const String& name, const void* base) {
    line += u' ';
    line += name;
    line += u" + 0x";
    line += IntToHex(static_cast<UInt64>(value - reinterpret_cast<uintptr_t>(base)), 1);
  };
  if (info.dli_fname && *info.dli_fname) part(ExtractFileName(FromPosixPath(info.dli_fname)), info.dli_fbase);
  if (info.dli_sname && info.dli_saddr) part(DemangledName(info.dli_sname), info.dli_saddr);
  return line;
}

String FormatStackFrames(void* const* frames, int count, bool firstIsReturnAddress) {
  String text;
  for (int i = 0; i < count; ++i) text += FormatStackFrame(frames[i], i > 0 || firstIsReturnAddress) + u"\r\n";
  return text;
}

}  // namespace os
