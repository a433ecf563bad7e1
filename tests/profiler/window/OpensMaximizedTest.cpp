// The profiler window opens maximized over the work area; its caption's restore button gives
// it its design size, and the maximize button fills the work area again.
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "profiler/RecordingFixture.h"
#include "profiler/fProfilingForm.h"

namespace {

using namespace profwin;

struct ProfilerOpens : GuiTest {
  std::unique_ptr<proftest::TProfilerHarness> harness;
  void BeforeGuiTearDown() override { harness.reset(); }
};

TEST_F(ProfilerOpens, MaximizedAndRestoresToItsDesignSize) {
  UseRealGlyphs();
  harness = std::make_unique<proftest::TProfilerHarness>();
  AsIntf<IPmProfilingHandler>(harness->Ace)->ShowForm();
  auto* form = dynamic_cast<TPmProfilingForm*>(driver->FindByClass(u"TPmProfilingForm"));
  ASSERT_NE(form, nullptr);
  driver->PumpUntilIdle();
  const TRect work = Rect(0, 0, 1920, 1040);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->BoundsRect(), work);
  EXPECT_TRUE(IsZoomed(form->Handle()));
  driver->Snapshot(form, u"profiler-opens-maximized");

  driver->ClickCaptionButton(form, HTMAXBUTTON);
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_EQ(form->ClientWidth(), 1000);
  EXPECT_EQ(form->ClientHeight(), 700);
  EXPECT_FALSE(IsZoomed(form->Handle()));
  driver->Snapshot(form, u"profiler-restored");

  driver->ClickCaptionButton(form, HTMAXBUTTON);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->BoundsRect(), work);
}

}  // namespace
