// The progress bar and the check box at the edges of their values: sums that would pass the
// ends of Integer, values read at full width, and check states outside the three there are.
#include <limits>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/win/NativeClasses.h"

namespace {

constexpr Integer kMin = std::numeric_limits<Integer>::min(), kMax = std::numeric_limits<Integer>::max();

using NativeClassesTest = FormsFixture;

TEST_F(NativeClassesTest, AProgressBarStaysInItsRangeAndStepItStartsOverPastTheEnd) {
  struct Case {
    const char* name;
    Integer min, max, from, step;
    UINT msg;
    WPARAM w;
    Integer position;
  };
  const Case cases[] = {
      {"a delta past the end stops there", 0, 100, 50, 10, PBM_DELTAPOS, 0x7FFFFFFF, 100},
      {"a delta past the start stops there", 0, 100, 50, 10, PBM_DELTAPOS, static_cast<WPARAM>(kMin), 0},
      {"a delta at the end of Integer", kMin, kMax, kMax, 10, PBM_DELTAPOS, 1, kMax},
      {"a position read at full width", 0, 100, 50, 10, PBM_SETPOS, 0x100000005, 100},
      {"what steps past the end counts on from the start", 0, 100, 95, 10, PBM_STEPIT, 0, 4},
      {"a huge step goes round the range", 0, 100, 50, kMax, PBM_STEPIT, 0, 83},
      {"a step at the end of Integer", kMin, kMax, kMax, 1, PBM_STEPIT, 0, kMin},
  };
  TLogForm* form = NewForm(u"F");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* bar = Add<TProgressBar>(form, u"Bar", 0, 0);
    bar->SetParams(c.min, c.max);
    bar->SetStep(c.step);
    bar->SetPosition(c.from);
    bar->HandleNeeded();
    SendMessage(bar->Handle(), c.msg, c.w, 0);
    EXPECT_EQ(bar->Position(), c.position);
    FreeObj(bar);
  }
  // The object's own steps, with and without a window.
  auto* bar = Add<TProgressBar>(form, u"Bar", 0, 0);
  bar->SetPosition(50);
  bar->StepBy(kMax);
  EXPECT_EQ(bar->Position(), 100);
  bar->StepBy(kMin);
  EXPECT_EQ(bar->Position(), 0);
  TOwned<TProgressBar> windowless = NewOwned<TProgressBar>();
  windowless->SetPosition(50);
  windowless->SetStep(kMax);
  windowless->StepIt();
  EXPECT_EQ(windowless->Position(), 83);
  FreeObj(form);
}

TEST_F(NativeClassesTest, ACheckBoxKeepsOnlyTheThreeCheckStates) {
  HWND h = CreateWindowEx(0, u"BUTTON", u"", WS_POPUP | BS_AUTO3STATE, 0, 0, 80, 20, 0, 0, nullptr);
  struct Case {
    WPARAM value;
    LRESULT check;
  };
  // Any other value leaves the state as it is.
  const Case cases[] = {{BST_INDETERMINATE, 2}, {3, 2},          {static_cast<WPARAM>(-2), 2},
                        {0x100000001, 2},       {BST_CHECKED, 1}, {BST_UNCHECKED, 0}};
  for (const Case& c : cases) {
    SendMessage(h, BM_SETCHECK, c.value, 0);
    EXPECT_EQ(SendMessage(h, BM_GETCHECK, 0, 0), c.check) << c.value;
  }
  // A click goes round unchecked, checked, indeterminate.
  for (LRESULT next : {1, 2, 0, 1}) {
    SendMessage(h, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(h, BM_GETCHECK, 0, 0), next);
  }
  DestroyWindow(h);
}

}  // namespace
