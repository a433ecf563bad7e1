// The controls' fixture with a context of its own that serves the image-list registry, set as
// the process-wide style context for the duration of a test.
#pragma once

#include "appservices/uAppContext.h"
#include "controls/ControlsFixture.h"
#include "controls/uPmImageListACe.h"
#include "runtime/iZOZStyle.h"

class ImageRegistryFixture : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(
        IPmImageListACe::IID, IPtr<IPmImageListACe>(New<TPmImageListACe>()).get());
    previousStyle = GetPmStyle();
    SetPmStyle(AsIntf<IPmStyle>(ctx));
  }
  void TearDown() override {
    SetPmStyle(previousStyle);
    AsIntf<IPmDisposable>(ctx)->Dispose();
    ctx = nullptr;
    ControlsFixture::TearDown();
  }
  IPtr<IPmApplicationContext> ctx;
  IPtr<IPmStyle> previousStyle;
};
