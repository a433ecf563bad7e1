// The frames' GUI tests: one 1920x1080 screen at 96 DPI, the test driver, fixed text
// measures and the global context's interactive service.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "appservices/iAppContextGlobal.h"
#include "appservices/uInteractiveACe.h"
#include "common/ScreenBackend.h"
#include "common/TestSupport.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"

struct FramesGuiFixture : ::testing::Test {
  void SetUp() override {
    previous = SetGuiBackend(std::make_unique<TScreenBackend>(
        std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, 96));
    previousMeasurer = SetTextMeasurer(&measurer);
    driver = std::make_unique<TGuiDriver>();
    global = GetGlobalApplicationContext();
    AsIntf<IPmApplicationContextInternals>(global)->RegisterExtension(
        IPmInteractiveACe::IID, IPtr<IPmInteractiveACe>(New<TPmInteractiveACe>()).get());
  }
  void TearDown() override {
    AsIntf<IPmApplicationContextInternals>(global)->UnregisterExtension(IPmInteractiveACe::IID, true);
    driver->PumpUntilIdle();
    driver->Finish();
    for (const String& f : driver->Failures()) ADD_FAILURE() << U8(f);
    driver.reset();
    SetTextMeasurer(previousMeasurer);
    SetGuiBackend(std::move(previous));
  }
  std::unique_ptr<IGuiBackend> previous;
  // Snapshots for people to look at: real glyphs instead of boxes until the end of the test,
  // chosen before the forms are made, since their sizes follow the text.
  void UseRealGlyphs() { SetTextMeasurer(&TPangoTextMeasurer::Shared()); }
  TFixedTextMeasurer measurer;
  ITextMeasurer* previousMeasurer = nullptr;
  std::unique_ptr<TGuiDriver> driver;
  IPtr<IPmApplicationContext> global;
};
