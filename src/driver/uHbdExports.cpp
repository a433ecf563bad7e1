#include "driver/uHbdExports.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "controls/uPmWaitWin.h"
#include "driver/uHBDriver.h"
#include "sys/system/ForkChild.h"
#include "sys/system/Threads.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/SyncObjs.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/WinApi.h"

namespace HbdExports {
namespace {

// Constant-initialised with trivial destructors: both stay valid through the process's exit
// handlers until the module is unmapped.
constinit std::recursive_mutex gLock;
constinit std::atomic<bool> gClosed{false};
// Set in a fork's child when a thread of the parent was inside an export at the fork (the forking
// thread too, TForkChild::MakeAnew): what it was changing may be half done, so the child's exports
// answer their failure results at once.
constinit std::atomic<bool> gCaughtByFork{false};

// The child's side of a host's fork (nothing is done before it, so the fork waits for nothing):
// a lock held at the fork is made anew, never waited for.
void AfterForkInChild(const TForkChild& AChild) {
  if (AChild.MakeAnew(gLock)) gCaughtByFork.store(true, std::memory_order_relaxed);
}

// Added before the first export takes the lock.
void AddForkHandler() noexcept {
  static constinit std::atomic<bool> added{false};
  if (!added.load(std::memory_order_acquire))
    added.store(AddForkChildHandler(AfterForkInChild), std::memory_order_release);
}

thread_local int tDepth = 0;

// A host thread keeps no GUI state of ours between calls: nothing tells us when it ends, and
// a window whose thread has gone would leave every send to it waiting. So the outermost call
// destroys the windows the thread still owns (the application's window, made on first use, is
// made again when needed) and gives back its wait windows and queue; a display lost meanwhile
// is let go here, where the display library last held it.
// A window that fails to go is reported and dropped: the thread's other state still goes.
void DestroyThreadWindowsDroppingErrors() noexcept {
  try {
    EnumThreadWindows(TThread::CurrentThreadId(), [](HWND w, LPARAM) { return DestroyWindow(w), true; }, 0);
  } catch (...) {  // dropped on purpose: see above
    pm_detail::ReportDroppedCleanupError(u"Error in destroying a host thread's windows, dropped");
  }
}

// Each part goes also when one before it fails (the guards end in the reverse order).
void ReleaseHostThreadGui() {
  TScopeExit backend([] { ReleaseLostGuiBackend(); });
  TScopeExit queue([] { ReleaseThreadMessageQueue(); });
  TScopeExit waitWin([] { FinalizeThreadWaitWin(); });
  DestroyThreadWindowsDroppingErrors();
}

class THostThreadCall {
 private:
  struct TLeave {
    void operator()() const {
      if (--tDepth > 0 || TThread::CurrentThreadId() == MainThreadID()) return;
      ReleaseHostThreadGui();
    }
  };
  static TLeave Enter() {
    ++tDepth;
    return TLeave{};
  }
  TGuiThreadScope fGui;
  TScopeExit<TLeave> fLeave{Enter()};
};

// Runs body under the lock; 0 for any exception, with no driver (a failed start) and once
// the module is closing. The calling host thread owns the windows the call creates (the
// settings dialog runs its loop here, whichever thread loaded the module).
template <class F>
int32_t Guard(F body) noexcept {
  AddForkHandler();
  if (gCaughtByFork.load(std::memory_order_relaxed) && IsForkChild()) return 0;
  try {
    std::lock_guard g(gLock);
    THostThreadCall call;
    if (gClosed.load(std::memory_order_relaxed) || !HBDriver) return 0;
    return body(*HBDriver);
  } catch (...) {
    return 0;
  }
}

}  // namespace

int32_t GetDriverName(char16_t* buffer, int32_t size) noexcept {
  return Guard([=](TPmCustomHBDriver& d) { return d.GetDriverName(buffer, size); });
}

void GetDriverID(void* guid16) noexcept {
  if (!guid16) return;
  unsigned char bytes[16] = {};
  const int32_t ok = Guard([&](TPmCustomHBDriver& d) {
    TGUID g;
    d.GetDriverID(g);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(g.D1 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<unsigned char>(g.D2 >> (8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<unsigned char>(g.D3 >> (8 * i));
    std::memcpy(bytes + 8, g.D4, 8);
    return 1;
  });
  if (!ok) std::memset(bytes, 0, sizeof bytes);
  std::memcpy(guid16, bytes, sizeof bytes);
}

int32_t GetBankInfo() noexcept {
  return Guard([](TPmCustomHBDriver& d) { return d.GetBankInfo(); });
}

int32_t GetSupportedStructureID() noexcept {
  return Guard([](TPmCustomHBDriver& d) { return d.GetSupportedStructureID(); });
}

int32_t GetWhoIsWho() noexcept {
  return Guard([](TPmCustomHBDriver& d) { return d.GetWhoIsWho(); });
}

int32_t InitDriverProperties(const void* data, int32_t size) noexcept {
  return Guard([=](TPmCustomHBDriver& d) {
    d.SetProperties(data, size);
    return 1;
  });
}

int32_t EditProperties(int32_t) noexcept {
  return Guard([](TPmCustomHBDriver& d) { return d.EditProperties(); });
}

int32_t GetPropertiesSize() noexcept {
  return Guard([](TPmCustomHBDriver& d) { return d.GetPropertiesSize(); });
}

int32_t GetPropertiesData(void* buffer, int32_t size) noexcept {
  return Guard([=](TPmCustomHBDriver& d) { return d.GetPropertiesData(buffer, size); });
}

int32_t SendPaymentOrder(const void* data, int32_t size) noexcept {
  return Guard([=](TPmCustomHBDriver& d) { return d.SendPaymentOrder(data, size); });
}

int32_t ReceiveBankStatement() noexcept {
  return Guard([](TPmCustomHBDriver& d) { return d.ReceiveBankStatement(); });
}

int32_t GetReceivedData(void* buffer, int32_t size) noexcept {
  return Guard([=](TPmCustomHBDriver& d) { return d.GetReceivedData(buffer, size); });
}

int32_t SetExtraProperty(const char16_t* name, const char16_t* value) noexcept {
  return Guard([=](TPmCustomHBDriver& d) {
    d.SetExtraProperty(name, value);
    return 1;
  });
}

void Close() noexcept {
  AddForkHandler();
  std::lock_guard g(gLock);
  gClosed.store(true, std::memory_order_relaxed);
}

void Reopen() noexcept {
  std::lock_guard g(gLock);
  gClosed.store(false, std::memory_order_relaxed);
}

bool IsClosed() noexcept { return gClosed.load(std::memory_order_relaxed); }

TExportLock::TExportLock() noexcept {
  AddForkHandler();
  gLock.lock();
}
TExportLock::~TExportLock() { gLock.unlock(); }

}  // namespace HbdExports
