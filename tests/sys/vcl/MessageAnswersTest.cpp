// Messages answered as the platform answers them: a parameter read at full width alike by the
// control and its window, the answer the platform gives, and the message's own parameters
// left as the sender gave them.
#include "FormsFixture.h"
#include "sys/vcl/ctl/Mask.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

class MessageAnswersTest : public ShownFormFixture {};

// Only 0, 1 and 2 are states; a value beyond (2^32 + 1 would be 1 cut to 32 bits) changes
// neither the control nor its window.
TEST_F(MessageAnswersTest, ACheckBoxAndItsWindowReadBmSetCheckAtFullWidthAlike) {
  auto* box = Add<TCheckBox>(form, u"C", 10, 10);
  box->SetAllowGrayed(true);
  const HWND h = box->Handle();
  const WPARAM k2p32 = WPARAM{1} << 32;
  for (WPARAM from : {WPARAM{0}, WPARAM{1}})
    for (WPARAM value : {WPARAM{0}, WPARAM{1}, WPARAM{2}, WPARAM{3}, k2p32, k2p32 + 1, k2p32 + 2, WPARAM{1} << 63}) {
      SCOPED_TRACE(testing::Message() << "from " << from << " by " << value);
      SendMessage(h, BM_SETCHECK, from, 0);
      SendMessage(h, BM_SETCHECK, value, 0);
      const WPARAM want = value <= 2 ? value : from;
      EXPECT_EQ(static_cast<WPARAM>(box->State()), want);
      EXPECT_EQ(static_cast<WPARAM>(SendMessage(h, BM_GETCHECK, 0, 0)), want);
    }
}

TEST_F(MessageAnswersTest, LbSetCurSelMinusOneClearsTheSelectionAndAnswersTheError) {
  auto* list = Add<TListBox>(form, u"L", 10, 40);
  for (const char16_t* s : {u"one", u"two"}) list->Items()->Add(s);
  list->SetItemIndex(1);
  EXPECT_EQ(SendMessage(list->Handle(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessage(list->Handle(), LB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(SendMessage(list->Handle(), LB_SETCURSEL, 0, 0), 0);
}

// The masked edit shapes the text it is given, and the message keeps its own text afterwards
// (a hook that reads it after the call reads the sender's, not a freed copy).
TEST_F(MessageAnswersTest, AMaskedEditsWmSetTextLeavesTheMessagesTextAsGiven) {
  auto* edit = Add<TMaskEdit>(form, u"M", 10, 80);
  edit->SetEditMask(u"00-00;1;_");
  const String given = u"12";
  TMessage m = MakeMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(given.c_str()));
  edit->WindowProc()(m);
  EXPECT_EQ(m.LParam, reinterpret_cast<LPARAM>(given.c_str()));
  EXPECT_EQ(edit->Text(), u"12-__");
}

}  // namespace
