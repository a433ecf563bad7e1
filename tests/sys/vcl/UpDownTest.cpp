// The up-down: its range, the arrows and the associated control.
#include <limits>

#include "FormsFixture.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/ExtCtrls.h"

namespace {

// Collects the arrows reported through OnClick, in order. A value other than btNext is logged as
// "prev". The tests keep a sink on the stack and free the form before it goes out of scope, so the
// handler's pointer stays good.
struct TClickSink {
  std::vector<String> log;
  void Click(TObject*, TUDBtnType button) { log.push_back(button == btNext ? u"next" : u"prev"); }
};

// Logs the scroll notices that come back to it.
class TLogUpDown : public TUpDown {
  PM_CLASS(TLogUpDown, TUpDown)
 public:
  explicit TLogUpDown(TComponent* owner = nullptr) : TUpDown(owner) {}
  std::vector<String> log;
  // Logs before the inherited handler sees the message. The low word of WParam is the scroll code
  // and the high word the position, so a step to 31 reads as the message name, the code and 31.
  void WndProc(TMessage& msg) override {
    if (msg.Msg == CN_VSCROLL || msg.Msg == CN_HSCROLL)
      log.push_back(String(msg.Msg == CN_VSCROLL ? u"CN_VSCROLL " : u"CN_HSCROLL ") + IntToStr(msg.WParamLo()) + u" " +
                    IntToStr(msg.WParamHi()));
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TLogUpDown)

class UpDownTest : public FormsFixture {};

TEST_F(UpDownTest, ArrowsStepWithinTheRangeAndShowThePositionInTheAssociate) {
  struct Case {
    bool wrap;
    Integer increment;
    std::vector<Word> keys;
    Integer position;
    // Holds one entry per press that moved the position. In the first case three presses go 9, 10,
    // 10, 10 and leave a single "next".
    std::vector<String> clicks;
  };
  // From 9 in 0..10.
  const std::vector<Case> cases = {
      {false, 1, {VK_UP, VK_UP, VK_UP}, 10, {u"next"}},         // stops at Max
      {true, 1, {VK_UP, VK_UP}, 0, {u"next", u"next"}},         // wraps to Min
      {false, 1, {VK_DOWN, VK_DOWN}, 7, {u"prev", u"prev"}},
      {false, 3, {VK_DOWN}, 6, {u"prev"}},
  };
  for (const Case& c : cases) {
    TLogForm* f = NewForm(u"F");
    auto* edit = Add<TEdit>(f, u"Ed", 10, 10);
    auto* ud = Add<TUpDown>(f, u"UD", 140, 10);
    ud->SetMin(0);
    ud->SetMax(10);
    ud->SetWrap(c.wrap);
    ud->SetIncrement(c.increment);
    ud->SetPosition(9);
    ud->SetAssociate(edit);
    TClickSink sink;
    ud->OnClick = TUDClickEvent(&sink, &TClickSink::Click);
    f->Show();
    // The keys are pressed without naming a control, so the up-down has to hold the focus first.
    ud->SetFocus();
    for (Word k : c.keys) driver->PressKey(k);
    EXPECT_EQ(ud->Position(), c.position);
    // The associate must show the final position as text, though the test never writes to the edit
    // itself.
    EXPECT_EQ(edit->Text(), IntToStr(c.position));
    EXPECT_EQ(sink.log, c.clicks);
    FreeObj(f);
  }
}

TEST_F(UpDownTest, ARangeAtTheEndsOfIntegerStopsOrWrapsThere) {
  constexpr Integer lo = std::numeric_limits<Integer>::min(), hi = std::numeric_limits<Integer>::max();
  struct Case {
    Integer min, max;
    bool wrap;
    Integer increment, from;
    Word key;
    Integer position;
  };
  // The steps of 10 start 3 short of a limit, so a plain addition would overflow: hi - 3 + 10 does
  // not fit in Integer and must end at hi.
  const Case cases[] = {
      {0, hi, false, 10, hi - 3, VK_UP, hi},
      {0, hi, false, 1, hi, VK_UP, hi},
      {lo, 0, false, 10, lo + 3, VK_DOWN, lo},
      {lo, hi, false, 1, hi, VK_UP, hi},
      {lo, hi, false, 1, lo, VK_DOWN, lo},
      {lo, hi, true, 1, hi, VK_UP, lo},
      {lo, hi, true, 1, lo, VK_DOWN, hi},
      {hi, lo, false, 10, lo + 3, VK_UP, lo},  // a reversed range counts down
  };
  // One form serves all the cases, so each turn sets every property the table varies.
  TLogForm* f = NewForm(u"F");
  auto* ud = Add<TUpDown>(f, u"UD", 10, 10);
  f->Show();
  ud->SetFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " from " << c.from);
    ud->SetWrap(c.wrap);
    ud->SetIncrement(c.increment);
    ud->SetMin(c.min);
    ud->SetMax(c.max);
    // The position comes after both limits, because the range left by the turn before could still
    // clamp it.
    ud->SetPosition(c.from);
    ud->SetFocus();
    driver->PressKey(c.key);
    EXPECT_EQ(ud->Position(), c.position);
  }
  // The window reads its values at full width: one past Integer takes the nearer end.
  ud->SetMin(0);
  ud->SetMax(100);
  // Cut to 32 bits this value would be 5, which lies inside 0..100, so reading 100 shows that the
  // whole value was compared with the range.
  SendMessage(ud->Handle(), UDM_SETPOS32, 0, static_cast<LPARAM>(0x100000005));
  EXPECT_EQ(ud->Position(), 100);
  FreeObj(f);
}

TEST_F(UpDownTest, TheRangeAndPositionSurviveRecreateAndClampOutsideValues) {
  TLogForm* f = NewForm(u"F");
  auto* ud = Add<TUpDown>(f, u"UD", 10, 10);
  ud->SetMin(-5);
  ud->SetMax(5);
  // 40 is clamped to 5 at once, before the form is shown.
  ud->SetPosition(40);
  EXPECT_EQ(ud->Position(), 5);
  f->Show();
  driver->MouseDown(ud, TPoint{8, ud->Height() - 3});  // the lower arrow
  driver->MouseUp(ud, TPoint{8, ud->Height() - 3});
  EXPECT_EQ(ud->Position(), 4);
  ud->SetOrientation(udHorizontal);  // a new window
  EXPECT_EQ(ud->Position(), 4);
  Integer lo = 0, hi = 0;
  // Asks the new window itself for its range, so limits kept just in the control's own fields
  // would not pass.
  SendMessage(ud->Handle(), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);
  // The press alone moves the position from 4 to 5, before any release.
  driver->MouseDown(ud, TPoint{ud->Width() - 3, 5});  // the right arrow counts up
  EXPECT_EQ(ud->Position(), 5);
  ud->SetPosition(-99);
  EXPECT_EQ(ud->Position(), -5);
  FreeObj(f);
}

TEST_F(UpDownTest, TheArrowsScrollMessageGoesBackToTheUpDownNotToTheParentsBars) {
  // A scrolled box: its own bars would take any WM_VSCROLL/WM_HSCROLL as theirs.
  for (TUDOrientation orientation : {udVertical, udHorizontal}) {
    TLogForm* f = NewForm(u"F");
    auto* box = Add<TScrollBox>(f, u"Box", 0, 0);
    box->SetBounds(0, 0, 200, 150);
    // The far panel stretches the box's content well past its 200 by 150, which gives both bars
    // room to stand at 100.
    Add<TPanel>(box, u"Far", 1500, 1500);
    auto* ud = Add<TLogUpDown>(box, u"UD", 110, 110);  // in view once the box scrolled by 100
    ud->SetOrientation(orientation);
    ud->SetMax(50);
    ud->SetPosition(30);
    TClickSink sink;
    ud->OnClick = TUDClickEvent(&sink, &TClickSink::Click);
    f->Show();
    box->VertScrollBar()->SetPosition(100);
    box->HorzScrollBar()->SetPosition(100);
    // Picks the arrow that counts up: the top one when vertical, the right one when horizontal.
    const TPoint up = orientation == udVertical ? TPoint{8, 3} : TPoint{ud->Width() - 3, 5};
    driver->MouseDown(ud, up);
    driver->MouseUp(ud, up);
    EXPECT_EQ(ud->Position(), 31);
    EXPECT_EQ(sink.log, (std::vector<String>{u"next"}));
    // Comparing the whole log also fails on a second notice, such as one sent on release.
    EXPECT_EQ(ud->log, (std::vector<String>{(orientation == udVertical ? u"CN_VSCROLL " : u"CN_HSCROLL ") +
                                            IntToStr(SB_THUMBPOSITION) + u" 31"}));
    EXPECT_EQ(box->VertScrollBar()->Position(), 100);
    EXPECT_EQ(box->HorzScrollBar()->Position(), 100);
    FreeObj(f);
  }
}

}  // namespace
