/*
 * Tests the task bar service against a fake shell list that notes its calls as text in gTaskBar
 * and answers a chosen result. A subclass overrides the creation of the list, so a test can supply
 * the fake, no list at all, or an exception. The service is then called through its interface, and
 * the tests compare the flags and windows sent, the boolean results, and which windows the calls
 * for all windows reach. Make puts the service into a fresh context and empties the log.
 */
#include <gtest/gtest.h>

#include "appservices/uAppContext.h"
#include "common/ScreenBackend.h"
#include "frames/uWinTaskBarACe.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"

namespace {
std::vector<String> gTaskBar;

// Records every call; answers S_OK unless told otherwise.
class TRecordingTaskbar : public TImplements<TInterfacedObject, ITaskbarList3> {
 public:
  // Not logged, so the log can be checked for being empty even where the service did try to
  // initialise the list.
  HRESULT HrInit() override { return InitResult; }
  HRESULT AddTab(HWND h) override { return Log(u"AddTab " + IntToStr(Int64(h))); }
  HRESULT DeleteTab(HWND h) override { return Log(u"DeleteTab " + IntToStr(Int64(h))); }
  HRESULT SetProgressValue(HWND h, UInt64 c, UInt64 t) override {
    return Log(u"Value " + IntToStr(Int64(h)) + u" " + IntToStr(Int64(c)) + u"/" + IntToStr(Int64(t)));
  }
  HRESULT SetProgressState(HWND h, Integer flags) override {
    return Log(u"State " + IntToStr(Int64(h)) + u" " + IntToStr(flags));
  }
  // The log names the tab alone: RegisterTab(6, 7) reads "RegisterTab 6".
  HRESULT RegisterTab(HWND tab, HWND h) override { return Log(u"RegisterTab " + IntToStr(Int64(tab))); }
  HRESULT UnregisterTab(HWND tab) override { return Log(u"UnregisterTab " + IntToStr(Int64(tab))); }
  HRESULT InitResult = S_OK;
  HRESULT CallResult = S_OK;

 private:
  // Notes the call before answering, so a call with a failing result is in the log as well.
  HRESULT Log(const String& s) {
    gTaskBar.push_back(s);
    return CallResult;
  }
};

class TTestTaskBar : public TPmWinTaskBarACe {
 public:
  IPtr<TRecordingTaskbar> List;
  bool Raise = false;

 protected:
  IPtr<ITaskbarList3> CreateTaskBarList() override {
    if (Raise) throw Exception(u"no COM");
    return List;
  }
};

struct TaskBarTest : ::testing::Test {
  // Takes over the new object: the local reference holds it until the context has it registered. A
  // test's raw pointer to the bar is good for as long as that context or a returned interface
  // lives.
  IPtr<IPmWinTaskBarACe> Make(TPmWinTaskBarACe* bar) {
    IPtr<IPmWinTaskBarACe> intf(bar);
    ctx = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(IPmWinTaskBarACe::IID, intf.get());
    gTaskBar.clear();
    return GetExtension<IPmWinTaskBarACe>(ctx.get());
  }
  void TearDown() override {
    if (ctx) AsIntf<IPmDisposable>(ctx)->Dispose();
  }
  IPtr<IPmApplicationContext> ctx;
};
}  // namespace

// The flags are single bits, not the ordinals of the states: error sends 4 and paused 8. The value
// 9 is no state and falls back to 0, as for none.
TEST_F(TaskBarTest, StatesSendTheirFlagsAndResultsFollowTheCall) {
  auto* bar = New<TTestTaskBar>();
  bar->List = New<TRecordingTaskbar>();
  IPtr<IPmWinTaskBarACe> tb = Make(bar);
  const struct {
    TPmTaskBarProgressState State;
    Integer Flag;
  } cases[] = {{tbpsNone, 0}, {tbpsIndeterminate, 1}, {tbpsNormal, 2}, {tbpsError, 4}, {tbpsPaused, 8},
               {static_cast<TPmTaskBarProgressState>(9), 0}};
  for (const auto& c : cases) {
    gTaskBar.clear();
    EXPECT_TRUE(tb->SetProgressState(7, c.State));
    EXPECT_EQ(gTaskBar, (std::vector<String>{u"State 7 " + IntToStr(c.Flag)}));
  }
  gTaskBar.clear();
  EXPECT_TRUE(tb->SetProgressValue(7, 3, 10));
  EXPECT_TRUE(tb->AddTab(5));
  EXPECT_TRUE(tb->DeleteTab(5));
  EXPECT_TRUE(tb->RegisterTab(6, 7));
  EXPECT_TRUE(tb->UnregisterTab(6));
  EXPECT_EQ(gTaskBar, (std::vector<String>{u"Value 7 3/10", u"AddTab 5", u"DeleteTab 5", u"RegisterTab 6",
                                           u"UnregisterTab 6"}));
  // S_FALSE passes the usual SUCCEEDED test, yet the service must answer false, so its results
  // cannot be taken from SUCCEEDED.
  bar->List->CallResult = S_FALSE;
  EXPECT_FALSE(tb->AddTab(5));
}

TEST_F(TaskBarTest, WithoutATaskBarNothingIsCalled) {
  // Goes through three ways of having no usable list. In each one the service must answer false
  // without raising and without sending a call.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    auto* bar = New<TTestTaskBar>();
    IPtr<TRecordingTaskbar> list(New<TRecordingTaskbar>());
    if (way == 0) bar->List = nullptr;               // the port answers unavailable
    if (way == 1) bar->List = list, list->InitResult = E_FAIL;  // HrInit fails
    if (way == 2) bar->Raise = true;                 // the creation raises
    IPtr<IPmWinTaskBarACe> tb = Make(bar);
    EXPECT_FALSE(tb->SetProgressState(1, tbpsNormal));
    EXPECT_FALSE(tb->SetProgressValue(1, 1, 2));
    EXPECT_FALSE(tb->AddTab(1));
    EXPECT_FALSE(tb->DeleteTab(1));
    EXPECT_FALSE(tb->RegisterTab(1, 2));
    EXPECT_FALSE(tb->UnregisterTab(1));
    // These two return nothing, so the empty log is what shows that they did nothing.
    tb->SetProgressStateAll(tbpsNormal);
    tb->SetProgressValueAll(1, 2);
    EXPECT_TRUE(gTaskBar.empty());
    // Each pass disposes its own context, because the next Make overwrites ctx.
    AsIntf<IPmDisposable>(ctx)->Dispose();
    ctx = nullptr;
  }
  // The shell's own list is not there on this desktop.
  IPtr<IPmWinTaskBarACe> real = Make(New<TPmWinTaskBarACe>());
  EXPECT_FALSE(real->AddTab(1));
}

TEST_F(TaskBarTest, AllWalkSendsToTheApplicationWindowThenVisibleFormsWithWindows) {
  // One monitor of 1920 by 1080 in memory, so that forms can have windows without a real screen.
  auto previous = SetGuiBackend(std::make_unique<TScreenBackend>(
      std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, 96));
  auto* bar = New<TTestTaskBar>();
  bar->List = New<TRecordingTaskbar>();
  IPtr<IPmWinTaskBarACe> tb = Make(bar);
  auto shown = NewOwned<TForm>(nullptr);
  auto hidden = NewOwned<TForm>(nullptr);
  auto noWindow = NewOwned<TForm>(nullptr);
  // The three forms cover the conditions: shown is visible with a window, hidden has a window but
  // is not visible, noWindow has neither. Only the first may receive a call, after the
  // application's own window.
  shown->Show();
  hidden->HandleNeeded();
  ASSERT_FALSE(noWindow->HandleAllocated());
  std::vector<String> expected{u"State " + IntToStr(Int64(Application()->Handle())) + u" 2",
                               u"State " + IntToStr(Int64(shown->Handle())) + u" 2"};
  tb->SetProgressStateAll(tbpsNormal);
  EXPECT_EQ(gTaskBar, expected);
  gTaskBar.clear();
  tb->SetProgressValueAll(4, 8);
  ASSERT_EQ(gTaskBar.size(), expected.size());
  EXPECT_EQ(gTaskBar[1], u"Value " + IntToStr(Int64(shown->Handle())) + u" 4/8");
  // The forms go before the backend their windows were made under is replaced.
  shown.reset();
  hidden.reset();
  noWindow.reset();
  SetGuiBackend(std::move(previous));
}
