#include "sys/vcl/backend/GuiBackend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include <syslog.h>

#include "sys/os/Clock.h"
#include "sys/os/OsServices.h"
#include "sys/system/ForkChild.h"
#include "sys/system/Threads.h"
#include "sys/vcl/ctl/Input.h"

namespace {

std::atomic<UInt64> gVirtualNow{0};
std::atomic<bool> gVirtualActive{false};

class THeadlessBackend final : public IGuiBackend {
 public:
  String Name() const override { return u"headless"; }
  std::vector<TMonitorInfo> Monitors() override {
    return {TMonitorInfo{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}};
  }
  Integer ScreenPixelsPerInch() override { return 96; }
  TPoint CursorPos() override { return {}; }
  Cardinal DoubleClickTime() override { return 500; }

  void CreateNativeWindow(HWND wnd, TNativeWindowKind kind, const TRect& bounds, HWND owner, Cardinal) override {
    std::lock_guard g(fLock);
    fCounters.NativeWindows.push_back(wnd);
    THeadlessWindow& w = fCounters.Windows[wnd];
    w.Kind = kind, w.Bounds = bounds, w.Owner = owner;
  }
  void SetBounds(HWND wnd, const TRect& bounds) override {
    Update(wnd, [&](THeadlessWindow& w) { w.Bounds = bounds; });
  }
  void Show(HWND wnd, bool activate) override {
    std::lock_guard g(fLock);
    auto it = fCounters.Windows.find(wnd);
    if (it == fCounters.Windows.end()) return;
    it->second.Visible = true, it->second.Activated = activate;
    ToTop(wnd, activate);
  }
  void Hide(HWND wnd) override {
    std::lock_guard g(fLock);
    auto it = fCounters.Windows.find(wnd);
    if (it == fCounters.Windows.end()) return;
    it->second.Visible = false;
    Unstack(wnd);
  }
  void Activate(HWND wnd) override {
    std::lock_guard g(fLock);
    auto it = fCounters.Windows.find(wnd);
    if (it != fCounters.Windows.end() && it->second.Visible) ToTop(wnd, true);
  }
  void SetTitle(HWND wnd, const String& title) override {
    Update(wnd, [&](THeadlessWindow& w) { w.Title = title; });
  }
  void Destroy(HWND wnd) override {
    std::lock_guard g(fLock);
    std::erase(fCounters.NativeWindows, wnd);
    fCounters.Windows.erase(wnd);
    Unstack(wnd);
    if (fCounters.Grab == wnd) fCounters.Grab = 0;
  }
  void SetTransientFor(HWND wnd, HWND owner) override {
    Update(wnd, [&](THeadlessWindow& w) { w.Owner = owner; });
  }
  void SetAlpha(HWND wnd, Byte alpha) override {
    Update(wnd, [&](THeadlessWindow& w) { w.Alpha = alpha; });
  }
  void SetTopMost(HWND wnd, bool topMost) override {
    Update(wnd, [&](THeadlessWindow& w) { w.TopMost = topMost; });
  }
  void SetCursor(HWND wnd, Integer cursor) override {
    Update(wnd, [&](THeadlessWindow& w) { w.Cursor = cursor; });
  }
  void Present(HWND wnd, cairo_surface_t*, const TRect& area) override {
    Update(wnd, [&](THeadlessWindow& w) { ++w.Presents, w.LastPresent = area; });
  }
  void GrabInput(HWND wnd, bool grab) override {
    std::lock_guard g(fLock);
    if (grab && fCounters.Windows.count(wnd))
      fCounters.Grab = wnd;
    else if (!grab && fCounters.Grab == wnd)
      fCounters.Grab = 0;
  }
  void SetKeyComposition(bool on) override {
    std::lock_guard g(fLock);
    fCounters.KeyComposition = on;
  }
  bool BeginMoveDrag(HWND wnd, TPoint screen, Integer, Integer hit) override {
    std::lock_guard g(fLock);
    auto it = fCounters.Windows.find(wnd);
    if (it == fCounters.Windows.end()) return false;
    ++it->second.MoveDrags, it->second.MoveDragAt = screen, it->second.MoveDragHit = hit;
    return fCounters.WindowManagerMoves;
  }
  // Nothing here maximizes a window (the layer fills the work area); a minimized one is only
  // remembered.
  bool SetShowState(HWND wnd, TNativeShowState state) override {
    std::lock_guard g(fLock);
    auto it = fCounters.Windows.find(wnd);
    if (it == fCounters.Windows.end()) return false;
    it->second.State = state;
    if (state != TNativeShowState::Minimized) return false;
    ++it->second.Iconifies;
    return true;
  }
  void SetEventSink(IGuiEventSink* sink) override { fSink = sink; }

  void Wait(Cardinal timeoutMs) override {
    std::unique_lock lock(fLock);
    ++fCounters.Waits;
    if (fWoken) {
      fWoken = false;
      return;
    }
    if (gVirtualActive.load()) {
      // Virtual time: nothing will happen by itself, so the clock moves to the end of the wait;
      // with no end, a real wait for a wake-up from another thread.
      if (timeoutMs != ~0u) {
        gVirtualNow.fetch_add(timeoutMs);
        return;
      }
    }
    if (timeoutMs == ~0u)
      fCond.wait(lock, [&] { return fWoken; });
    else
      fCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return fWoken; });
    fWoken = false;
  }
  void Wake() override {
    std::lock_guard g(fLock);
    ++fCounters.Wakes;
    fWoken = true;
    fCond.notify_all();
  }
  bool DispatchPending() override { return false; }

  String ClipboardText() override {
    std::lock_guard g(fLock);
    return fClipboard;
  }
  void SetClipboardText(const String& text) override {
    std::lock_guard g(fLock);
    fClipboard = text;
  }
  void Beep() override {
    std::lock_guard g(fLock);
    ++fCounters.Beeps;
  }

  // In a fork's child: a thread it does not have may have held the lock or waited on the
  // condition (destroying that would wait for it); both start anew.
  void AfterForkInChild(const TForkChild& AChild) {
    AChild.MakeAnew(fLock);
    new (&fCond) std::condition_variable;
  }

  THeadlessCounters fCounters;

 private:
  void ToTop(HWND wnd, bool activate) {
    std::erase(fCounters.Stack, wnd);
    fCounters.Stack.push_back(wnd);
    if (activate) fCounters.Active = wnd;
  }
  void Unstack(HWND wnd) {
    std::erase(fCounters.Stack, wnd);
    if (fCounters.Active == wnd) fCounters.Active = 0;
  }
  // Operations on windows the backend never made are ignored, as a platform would.
  template <typename F>
  void Update(HWND wnd, F change) {
    std::lock_guard g(fLock);
    auto it = fCounters.Windows.find(wnd);
    if (it != fCounters.Windows.end()) change(it->second);
  }
  std::mutex fLock;
  std::condition_variable fCond;
  bool fWoken = false;
  String fClipboard;
  IGuiEventSink* fSink = nullptr;
};

std::mutex gBackendLock;
IGuiBackend* gBackend = nullptr;  // owned; plain pointer, made on first use
// gBackend as read without the lock: every paint cycle presents through it. Replacing the
// backend while another thread uses it is no safer with the lock, so the lock only orders
// the making and the swapping.
std::atomic<IGuiBackend*> gBackendSeen{nullptr};

std::atomic<TGuiBackendFactory> gX11Factory{nullptr};

std::unique_ptr<IGuiBackend> ChooseBackend() {
  String choice = os::GetEnvironmentVariable(u"PELLAM_GUI_BACKEND");
  bool wantX11 = choice == u"x11" || (choice.empty() && !os::GetEnvironmentVariable(u"DISPLAY").empty());
  if (wantX11) {
    TGuiBackendFactory factory = gX11Factory.load();
    if (factory)
      if (std::unique_ptr<IGuiBackend> b = factory()) return b;
    // A person may sit at no display at all; the dialogs then stay headless, never a crash.
    syslog(LOG_WARNING, "%s", factory ? "GUI: the X display cannot be opened; the headless backend is used"
                                      : "GUI: the X11 backend is not built in; the headless backend is used");
  }
  return CreateHeadlessBackend();
}

void WakeMainThreadHook() { GuiBackend().Wake(); }

// A fork's child shares the parent's display connection: whatever it sent or read there would
// mix with the parent's requests and replies. The child's windows go to a headless backend; the
// parent's backend is kept aside, never used nor freed there.
IGuiBackend* gLeftByFork = nullptr;

void AfterForkInChild(const TForkChild& AChild) {
  AChild.MakeAnew(gBackendLock);
  if (!gBackend) return;
  if (auto* headless = dynamic_cast<THeadlessBackend*>(gBackend)) return headless->AfterForkInChild(AChild);
  gLeftByFork = gBackend;
  gBackend = new THeadlessBackend;
  gBackend->SetEventSink(&InputRouter());
  gBackendSeen.store(gBackend, std::memory_order_release);
}

}  // namespace

std::unique_ptr<IGuiBackend> CreateHeadlessBackend() { return std::make_unique<THeadlessBackend>(); }

void SetX11BackendFactory(TGuiBackendFactory factory) { gX11Factory.store(factory); }

IGuiBackend& GuiBackend() {
  if (IGuiBackend* b = gBackendSeen.load(std::memory_order_acquire)) return *b;
  std::lock_guard g(gBackendLock);
  AddForkChildHandler(AfterForkInChild);
  if (!gBackend) {
    gBackend = ChooseBackend().release();
    gBackend->SetEventSink(&InputRouter());
    gBackendSeen.store(gBackend, std::memory_order_release);
  }
  return *gBackend;
}

void ReleaseLostGuiBackend() {
  std::lock_guard g(gBackendLock);
  if (gBackend && gBackend->Lost()) gBackend->ReleaseLost();
}

std::unique_ptr<IGuiBackend> SetGuiBackend(std::unique_ptr<IGuiBackend> backend) {
  std::lock_guard g(gBackendLock);
  AddForkChildHandler(AfterForkInChild);
  std::unique_ptr<IGuiBackend> old(gBackend);
  gBackend = backend.release();
  if (gBackend) gBackend->SetEventSink(&InputRouter());
  gBackendSeen.store(gBackend, std::memory_order_release);
  return old;
}

THeadlessCounters* HeadlessCounters() {
  auto* h = dynamic_cast<THeadlessBackend*>(&GuiBackend());
  return h ? &h->fCounters : nullptr;
}

TVirtualClock::TVirtualClock(UInt64 start) {
  gVirtualNow.store(start);
  gVirtualActive.store(true);
  os::SetTickSource([] { return gVirtualNow.load(); });
}

TVirtualClock::~TVirtualClock() {
  os::SetTickSource(nullptr);
  gVirtualActive.store(false);
}

void TVirtualClock::Advance(UInt64 ms) { gVirtualNow.fetch_add(ms); }
UInt64 TVirtualClock::Now() const { return gVirtualNow.load(); }

bool VirtualClockActive() { return gVirtualActive.load(); }
void AdvanceVirtualClock(UInt64 ms) { gVirtualNow.fetch_add(ms); }

void InitializeGuiBackend() { SetWakeMainThread(&WakeMainThreadHook); }

void FinalizeGuiBackend() {
  SetWakeMainThread(nullptr);
  SetGuiBackend(nullptr);
}
