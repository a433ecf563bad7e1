// Switching a date picker read-only: disabled, read-only, no tab stop, the read-only colour.
#include "EditorsFixture.h"
#include "editors/uCtlFunc.h"
#include "sys/vcl/ctl/ComCtrlsCalendar.h"

namespace {
using CtlFuncPickerTest = EditorsFixture;

TEST_F(CtlFuncPickerTest, TheDatePickerIsDisabledAndMadeReadOnly) {
  auto* picker = New<TDateTimePicker>(form);
  picker->SetParent(form);
  // The steps run in order on the same picker, so the second also proves that switching back
  // undoes the first, the tab stop and colour included.
  const struct {
    bool readOnly;
    bool enabled, tabStop;
    TColor color;
  } steps[] = {{true, false, false, cl3DLight}, {false, true, true, clWindow}};
  for (const auto& s : steps) {
    // The result is true in both directions: it tells that the picker was handled, not which state
    // it is in.
    EXPECT_TRUE(CFxCtrls::SetReadOnly(picker, s.readOnly)) << s.readOnly;
    EXPECT_EQ(picker->ReadOnly(), s.readOnly);
    EXPECT_EQ(picker->Enabled(), s.enabled);
    EXPECT_EQ(picker->TabStop(), s.tabStop);
    EXPECT_EQ(picker->Color(), s.color);
  }
}
}  // namespace
