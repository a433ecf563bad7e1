/*
 * Checks how CFxAntiFlicker::Run holds a control's painting and alignment while a procedure runs,
 * and how it lets them go. The probe control logs WM_SETREDRAW and the alignment hooks to gLog,
 * the procedure adds its own record, and RunFrozen appends the redraws at the end, so one list
 * shows the whole order. The tests compare that list for visible, hidden, nested and refusing
 * controls and for a procedure that raises.
 */
#include "ControlsFixture.h"
#include "controls/iNCLControlOverrideDisableAlign.h"
#include "controls/uNCLAntiFlicker.h"

namespace {
// Logs WM_SETREDRAW (answering Refuse) and the alignment hook with the platform's level.
class TFreezeProbe : public TImplements<TCustomControl, INCLControlOverrideAlign> {
 public:
  explicit TFreezeProbe(TComponent* owner) : TImplements(owner) { SetBounds(0, 0, 100, 50); }
  void WndProc(TMessage& msg) override {
    // Answered here without the base class, so the sender gets exactly Refuse. Zero means
    // accepted, and Run takes 1 as a refusal.
    if (msg.Msg == WM_SETREDRAW) {
      gLog.push_back(u"SETREDRAW " + IntToStr(static_cast<Int64>(msg.WParam)));
      msg.Result = Refuse;
      return;
    }
    TCustomControl::WndProc(msg);
  }
  // Both hooks see level 0 while the procedure sees 1: this one is called before the level rises,
  // EnableAlign after it has dropped.
  void DisableAlign() override { gLog.push_back(u"DisableAlign at " + IntToStr(AlignLevel())); }
  void EnableAlign() override { gLog.push_back(u"EnableAlign at " + IntToStr(AlignLevel())); }
  LRESULT Refuse = 0;
};

struct AntiFlickerTest : ControlsFixture {
  void SetUp() override {
    ControlsFixture::SetUp();
    form = new TForm(nullptr);
    probe = new TFreezeProbe(form);
    probe->SetParent(form);
    form->Show();
  }
  void TearDown() override {
    FreeObj(form);
    // The switch is shared by the whole process and a test may leave it off.
    CFxAntiFlicker::SetRedrawWindow(true);
    ControlsFixture::TearDown();
  }
  // Runs a logging procedure frozen; the redraw records follow the log.
  void RunFrozen(bool redraw, bool align, const std::function<void()>& inner = {}) {
    CFxAntiFlicker::Run(
        probe,
        [&] {
          gLog.push_back(u"proc level " + IntToStr(probe->AlignLevel()) + (CFxAntiFlicker::Active() ? u" active" : u""));
          if (inner) inner();
        },
        redraw, align);
    for (const TRedrawRecord& r : TakeRedrawLog())
      if (r.Wnd == probe->Handle()) gLog.push_back(u"redraw " + IntToHex(static_cast<Integer>(r.Flags), 3) + (r.HasRect ? u" rect" : u""));
  }
  TForm* form = nullptr;
  TFreezeProbe* probe = nullptr;
};

TEST_F(AntiFlickerTest, FreezesThenReleasesInOrderAndRedrawsOnce) {
  struct Case {
    const char* name;
    bool redraw, align, hidden, switchOn;
    std::vector<String> log;
  };
  // Release mirrors the freeze: alignment comes back first, then painting, then one redraw. A
  // hidden control or the switch turned off drops the painting steps and the redraw but keeps the
  // alignment steps.
  const Case cases[] = {
      {"both", true, true, false, true,
       {u"SETREDRAW 0", u"DisableAlign at 0", u"proc level 1 active", u"EnableAlign at 0", u"SETREDRAW 1",
        u"redraw 495"}},
      {"redraw only", true, false, false, true, {u"SETREDRAW 0", u"proc level 0 active", u"SETREDRAW 1", u"redraw 495"}},
      {"hidden control", true, true, true, true,
       {u"DisableAlign at 0", u"proc level 1 active", u"EnableAlign at 0"}},
      {"switch off", true, true, false, false,
       {u"DisableAlign at 0", u"proc level 1 active", u"EnableAlign at 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLog.clear();
    probe->SetVisible(!c.hidden);
    CFxAntiFlicker::SetRedrawWindow(c.switchOn);
    RunFrozen(c.redraw, c.align);
    EXPECT_EQ(gLog, c.log);
    EXPECT_FALSE(CFxAntiFlicker::Active());
  }
}

TEST_F(AntiFlickerTest, NilControlAndInactivePageOnlyRunTheProcedure) {
  bool ran = false;
  CFxAntiFlicker::Run(nullptr, [&] { ran = CFxAntiFlicker::Active(); }, true, true);
  EXPECT_FALSE(ran);

  TPagesForm pages;
  probe->SetParent(pages.Sheet2);  // not the active page
  RunFrozen(true, false);
  // The run still counts as active, but the window gets no message and no redraw.
  EXPECT_EQ(gLog, (std::vector<String>{u"proc level 0 active"}));
}

TEST_F(AntiFlickerTest, NestedRunOnTheSameControlNeitherFreezesNorReleases) {
  RunFrozen(true, true, [&] {
    CFxAntiFlicker::Run(probe, [] { gLog.push_back(u"inner"); }, true, true);
    gLog.push_back(CFxAntiFlicker::Active() ? u"still active" : u"released");
  });
  // The inner run adds nothing but its own record. Had it released the control, "SETREDRAW 1"
  // would stand before "still active".
  EXPECT_EQ(gLog, (std::vector<String>{u"SETREDRAW 0", u"DisableAlign at 0", u"proc level 1 active", u"inner",
                                       u"still active", u"EnableAlign at 0", u"SETREDRAW 1", u"redraw 495"}));
}

TEST_F(AntiFlickerTest, RaisingProcedureIsReleasedBeforeTheErrorLeaves) {
  EXPECT_THROW(RunFrozen(true, true, [] { throw EAbort(); }), EAbort);
  EXPECT_EQ(probe->AlignLevel(), 0);
  EXPECT_FALSE(CFxAntiFlicker::Active());
  EXPECT_EQ(gLog.back(), u"SETREDRAW 1");
  // The exception left RunFrozen before it read the redraw log, so the one redraw is still waiting
  // here and gLog ends with the message.
  EXPECT_EQ(TakeRedrawLog().size(), 1u);
}

TEST_F(AntiFlickerTest, RefusingWindowRaisesAndLeavesNothingFrozen) {
  probe->Refuse = 1;
  bool ran = false;
  try {
    CFxAntiFlicker::Run(probe, [&] { ran = true; }, true, false);
    ADD_FAILURE() << "no error";
  } catch (const ENCLSetRedraw& e) {
    EXPECT_EQ(e.Message(), u"Windows zpráva WM_SETREDRAW není podporována.");
  }
  // The refusal comes while freezing, before the procedure gets its turn.
  EXPECT_FALSE(ran);
  EXPECT_FALSE(CFxAntiFlicker::Active());

  // Switching back on refused: the procedure ran, the error still comes, nothing stays frozen.
  probe->Refuse = 0;
  // The first message is answered with 0, then the procedure turns the answer to 1, so only the
  // release is refused. Alignment must be let go all the same.
  EXPECT_THROW(CFxAntiFlicker::Run(probe, [&] { probe->Refuse = 1; }, true, true), ENCLSetRedraw);
  EXPECT_FALSE(CFxAntiFlicker::Active());
  EXPECT_EQ(probe->AlignLevel(), 0);
}
}  // namespace
