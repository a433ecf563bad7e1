// The GUI tests' fixture: the headless backend on a virtual clock, and a log of messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/TestSupport.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/win/WinApi.h"

class GuiFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Dispatches everything that is pending, paint and timers included; returns the count.
  int PumpUntilIdle();
  std::unique_ptr<TVirtualClock> clock;
  size_t windowsBefore = 0;

 private:
  std::unique_ptr<IGuiBackend> fPrevious;
};

// A window class whose procedure logs "<text>:<message name>" and calls DefWindowProc.
extern std::vector<String> gMsgLog;
HWND MakeLogWindow(const String& name, HWND parent = 0, Cardinal style = WS_CHILD | WS_VISIBLE);
