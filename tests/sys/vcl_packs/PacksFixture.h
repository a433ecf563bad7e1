// The pack tests' fixture: the headless GUI on a virtual clock with the fixed-metric
// measurer (Courier New 10 is 7 pixels a character and 16 a line), a driver and a shown form.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "common/TestSupport.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/testing/GuiDriver.h"

class TSynEdit;

class PacksFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // A code editor on the form, 400 x 200 at its top left.
  TSynEdit* NewSynEdit();
  // The same, with the focus, ready for keys.
  TSynEdit* NewFocusedSynEdit();
  std::unique_ptr<TVirtualClock> clock;
  std::unique_ptr<TGuiDriver> driver;
  TForm* form = nullptr;

 private:
  std::unique_ptr<IGuiBackend> fPrevious;
  TFixedTextMeasurer fMeasurer;
  ITextMeasurer* fPreviousMeasurer = nullptr;
};
