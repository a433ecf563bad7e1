// The X11 backend's tests: an Xvfb server of their own (no window manager unless a test
// starts one), the backend on it, and a second connection acting as the person.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "XPeer.h"
#include "common/TestSupport.h"
#include "sys/vcl/backend/X11Backend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/win/WinApi.h"

// Starts the installed window manager for the rest of the test and waits until the backend
// sees it; skips the test where none is installed.
#define PM_UNDER_WINDOW_MANAGER()                                                  \
  TWindowManager windowManager(xvfb->Name());                                      \
  if (!windowManager.Running()) GTEST_SKIP() << "no window manager installed";     \
  ASSERT_TRUE(PumpUntil([&] { return peer->ManagerRunning(); }))

class X11BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application()->Handle();  // the hidden window stays the headless backend's
    xvfb = std::make_unique<TXvfb>();
    if (!xvfb->Running()) GTEST_SKIP() << "Xvfb is missing or does not start; the X11 tests are skipped";
    std::unique_ptr<IGuiBackend> x11 = CreateX11Backend(xvfb->Name());
    ASSERT_TRUE(x11);
    previous = SetGuiBackend(std::move(x11));
    peer = std::make_unique<TXPeer>(xvfb->Name());
    ASSERT_TRUE(peer->Open());
  }
  void TearDown() override {
    peer.reset();
    if (previous) SetGuiBackend(std::move(previous));
    xvfb.reset();
  }

  // Delivers the X events and our queue until `done`; false after twenty seconds (a loaded
  // machine may take seconds; a passing test never waits that long).
  static bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      GuiBackend().Wait(20);
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);  // a key's character rides with its key-down
        DispatchMessage(&msg);
      }
    }
    return true;
  }
  // The product's own pump: keys take the application's key path (dialog keys, translation).
  static bool PumpApplicationUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      GuiBackend().Wait(20);
      Application()->ProcessMessages();
    }
    return true;
  }
  static void PumpFor(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  }

  static TForm* NewForm(const String& caption) {
    TForm* f = New<TForm>();
    f->SetCaption(caption);
    f->SetBounds(100, 80, 320, 200);
    f->SetPosition(poDesigned);
    return f;
  }
  template <class T>
  static T* Add(TForm* f, const String& name, Integer left, Integer top) {
    T* c = New<T>(f);
    c->SetName(name);
    c->SetBounds(left, top, 90, 24);
    c->SetParent(f);
    return c;
  }
  // Shown, and mapped by the server.
  TForm* ShowMapped(const String& caption) {
    TForm* f = NewForm(caption);
    f->Show();
    EXPECT_TRUE(PumpUntil([&] { return peer->Viewable(XWin(f)); }));
    return f;
  }
  static TPoint OnCaption(TForm* f) { return {f->Left() + 150, f->Top() + 12}; }
  // Several hundred KB of Czech: more than one property change carries.
  static std::string LargeCzechText() {
    std::string big;
    while (big.size() < 600 * 1024) big += "Žluťoučký kůň úpěl ďábelské ódy " + std::to_string(big.size()) + "\n";
    return big;
  }
  static TPoint Centre(TControl* c) { return c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2}); }
  static unsigned long XWin(TWinControl* f) { return X11WindowOf(GuiBackend(), f->Handle()); }

  std::unique_ptr<TXvfb> xvfb;
  std::unique_ptr<IGuiBackend> previous;
  std::unique_ptr<TXPeer> peer;
};
