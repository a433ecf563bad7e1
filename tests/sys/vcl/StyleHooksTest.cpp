// Style-hook routing: which controls get a hook, the order messages take, and when hooks go.
#include <filesystem>
#include <fstream>

#include "FormsFixture.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/ComCtrls.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

namespace {

// The offsets from WM_USER are part of the expected logs: THookedEdit::Own writes msg.Msg -
// WM_USER, so kProbe reaching the control named Ed reads "Ed:7" and kPass reads "Ed:8". Changing a
// number here means changing those strings too.
constexpr UINT kProbe = WM_USER + 7;   // the hook takes it
constexpr UINT kPass = WM_USER + 8;    // the hook logs it and lets the control have it
constexpr UINT kWrap = WM_USER + 9;    // the hook runs the control's handling inside its own
constexpr UINT kRestyle = WM_USER + 10;  // the hook changes the style mid-message

// Path of the style file, shared by all tests in the process. Empty means that no SetUp has
// written it yet.
String gStyleFile;

// A hook that logs and counts itself, so tests can see both the route of a message and the
// lifetime of the hook behind it.
class TLogHook : public TStyleHook {
  PM_CLASS(TLogHook, TStyleHook)
 public:
  TLogHook() { ++Alive, ++Made; }
  ~TLogHook() override { --Alive; }
  // Alive goes up and down with the instances, while Made only grows. Read together they tell
  // replacement from reuse: after a window is recreated, Made is one higher and Alive is still 1.
  static inline int Alive = 0, Made = 0;
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(kProbe, TLogHook::Probe), PM_MESSAGE(kPass, TLogHook::Pass),
                                            PM_MESSAGE(kWrap, TLogHook::Wrap), PM_MESSAGE(kRestyle, TLogHook::Restyle)});
  }
  void Probe(TMessage& msg) {
    gLog.push_back(u"hook:probe");
    // 42 is the mark that StyleHooksTest::Send looks for and turns into " =42", which shows that
    // the hook's own result got back to the sender.
    msg.Result = 42;
    // Handled ends the routing here. Left false, as in Pass, the control would get the message as
    // well and "Ed:7" would follow in the log.
    Handled = true;
  }
  void Pass(TMessage&) { gLog.push_back(u"hook:pass"); }
  void Wrap(TMessage& msg) {
    gLog.push_back(u"hook:before");
    // The control's handling runs inside this call, so its entry falls between the two of the
    // hook. Handled is still needed afterwards, or the control would get the same message a second
    // time.
    CallDefaultProc(msg);
    gLog.push_back(u"hook:after");
    Handled = true;
  }
  void Restyle(TMessage&) {
    // This nested message asks for the hook to be dropped while its own method is still running.
    // The object has to last until the method returns, because Handled is written to it below.
    Control()->Perform(CM_STYLECHANGED, 0, 0);
    gLog.push_back(Alive == 1 ? u"hook:alive" : u"hook:gone");  // still here while it runs
    Handled = true;
  }
};
PM_CLASS_IMPL(TLogHook)

// The control that logs what reaches its own handling.
class THookedEdit : public TTestEdit {
  PM_CLASS(THookedEdit, TTestEdit)
 public:
  explicit THookedEdit(TComponent* owner = nullptr) : TTestEdit(owner) {}
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(kProbe, THookedEdit::Own), PM_MESSAGE(kPass, THookedEdit::Own),
                                            PM_MESSAGE(kWrap, THookedEdit::Own), PM_MESSAGE(kRestyle, THookedEdit::Own)});
  }
  // One handler serves all four messages. The control's name tells edit from derived in the log,
  // so the names given in SetUp matter to the expected strings.
  void Own(TMessage& msg) { gLog.push_back(Name() + u":" + IntToStr(msg.Msg - WM_USER)); }
};
PM_CLASS_IMPL(THookedEdit)

class TDerivedEdit : public THookedEdit {
  // The class adds no behaviour; what counts is that it is a different class from the registered
  // one. It inherits Own, so its entries look the same but for the name "Der".
  PM_CLASS(TDerivedEdit, THookedEdit)
 public:
  explicit TDerivedEdit(TComponent* owner = nullptr) : THookedEdit(owner) {}
};
PM_CLASS_IMPL(TDerivedEdit)

class StyleHooksTest : public FormsFixture {
 protected:
  // The order matters: the style is active and the hook registered before the controls exist and
  // the form is shown. The log is cleared last, so nothing logged during creation reaches a test.
  void SetUp() override {
    FormsFixture::SetUp();
    // The comma expression runs both registrations in the initializer of a static, hence once per
    // process however many tests call SetUp.
    static bool once = (TLogHook::RegisterMessages(), THookedEdit::RegisterMessages(), true);
    (void)once;
    if (gStyleFile.empty()) {
      std::string path = ProcessFilePath("style/hooks.vsf");
      // The stream is a temporary, so the file is closed at the end of this statement and complete
      // before LoadFromFile reads it. The colour #102030 is red 10, green 20, blue 30; a TColor
      // keeps red in the low byte, so the tests below expect 0x302010.
      std::ofstream(path, std::ios::binary) << "[style]\nname = HookTest\n[syscolors]\nclBtnFace = #102030\n[end]\n";
      gStyleFile = UTF8ToString(path);
    }
    style = NewOwned<TCustomStyle>();
    style->LoadFromFile(gStyleFile);
    // The manager gets a plain pointer while the fixture keeps ownership. TearDown therefore sets
    // the style back to nullptr while the object still exists.
    TStyleManager::SetStyle(style.get());
    TCustomStyleEngine::RegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
    form = NewForm(u"F");
    edit = Add<THookedEdit>(form, u"Ed", 0, 0);
    derived = Add<TDerivedEdit>(form, u"Der", 0, 40);
    form->Show();
    gLog.clear();
  }
  void TearDown() override {
    // Registrations are counted, so one call might not be enough. The loop brings the count to
    // zero whether a test left none, one or several, also when an ASSERT ended it early, and the
    // next test starts with a clean table.
    while (TCustomStyleEngine::StyleHookCount(THookedEdit::StaticClass(), TLogHook::StaticClass()) > 0)
      TCustomStyleEngine::UnRegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
    TStyleManager::SetStyle(nullptr);
    FormsFixture::TearDown();
    // Checked last, after the registrations, the style and the base fixture's own tear-down are
    // done. The count includes TSubclassHook, which derives from TLogHook.
    EXPECT_EQ(TLogHook::Alive, 0);
  }
  // Clears the log, performs the message and joins what was logged with spaces, adding " =42" if
  // that was the result. A kWrap sent to edit gives "hook:before Ed:9 hook:after". The clearing
  // lets calls follow one another without carrying entries over.
  String Send(TWinControl* c, UINT msg) {
    gLog.clear();
    LRESULT r = c->Perform(msg, 0, 0);
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    return r == 42 ? s + u" =42" : s;
  }
  // The fixture owns the style; the three pointers below are plain ones that each SetUp fills
  // again.
  TOwned<TCustomStyle> style;
  TLogForm* form = nullptr;
  THookedEdit* edit = nullptr;
  TDerivedEdit* derived = nullptr;
};

TEST_F(StyleHooksTest, TheExactClassGetsAHookThatSeesMessagesFirst) {
  struct Case {
    TWinControl* target;
    UINT msg;
    const char16_t* log;
  } cases[] = {
      {edit, kProbe, u"hook:probe =42"},                       // Handled: the control never sees it
      {edit, kPass, u"hook:pass Ed:8"},                        // not handled: the control's turn
      {edit, kWrap, u"hook:before Ed:9 hook:after"},      // CallDefaultProc inside the hook
      {derived, kProbe, u"Der:7"},                             // descendants inherit no registration
  };
  for (const Case& c : cases) EXPECT_EQ(Send(c.target, c.msg), c.log);
  EXPECT_NE(StyleHookOf(edit), nullptr);
  EXPECT_EQ(StyleHookOf(edit)->Control(), edit);
  EXPECT_EQ(StyleHookOf(derived), nullptr);
  // Empty StyleElements: no hook.
  edit->SetStyleElements(0);
  EXPECT_EQ(Send(edit, kProbe), u"Ed:7");
  // Giving the elements back is enough to bring a hook back. The window is not recreated, and the
  // very next message is already routed through the hook.
  edit->SetStyleElements(seAll);
  EXPECT_EQ(Send(edit, kProbe), u"hook:probe =42");
}

TEST_F(StyleHooksTest, HooksGoWithTheHandleTheStyleAndTheLastRegistration) {
  // The message comes before the count on purpose: a hook arrives with a message to its control,
  // so Alive is read once one has gone through.
  EXPECT_EQ(Send(edit, kProbe), u"hook:probe =42");
  EXPECT_EQ(TLogHook::Alive, 1);
  // A new window, a new hook (the old one went with its window).
  int made = TLogHook::Made;
  // Made must rise by one and Alive stay at 1. The first rules out that the old hook was kept for
  // the new window, the second that it was left behind.
  edit->RecreateWnd();
  EXPECT_EQ(Send(edit, kProbe), u"hook:probe =42");
  EXPECT_EQ(TLogHook::Made, made + 1);
  EXPECT_EQ(TLogHook::Alive, 1);
  // Registration is counted: the hook stays until the last count goes.
  TCustomStyleEngine::RegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
  // The count has gone from 1 to 2 and is now back at 1, so the message below still meets the
  // hook. The second call takes it to 0, and then the control answers with "Ed:7".
  TCustomStyleEngine::UnRegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
  EXPECT_EQ(Send(edit, kProbe), u"hook:probe =42");
  TCustomStyleEngine::UnRegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
  EXPECT_EQ(Send(edit, kProbe), u"Ed:7");
  EXPECT_EQ(TLogHook::Alive, 0);
  // Registered again because the restyle step needs a hook. This registration is still in place at
  // the end, and TearDown removes it.
  TCustomStyleEngine::RegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
  // A style change inside a hooked message drops the hook when its handler returns.
  EXPECT_EQ(Send(edit, kRestyle), u"hook:alive");
  // The handler logged "hook:alive" and the count is 0 right after the message, so the hook went
  // between its return and the end of Perform. A new one would come with a later message.
  EXPECT_EQ(TLogHook::Alive, 0);
  // The system style: no hooks.
  TStyleManager::SetStyle(nullptr);
  // The class is still registered here, so it is the style alone that keeps the hook away.
  EXPECT_EQ(Send(edit, kProbe), u"Ed:7");
  EXPECT_EQ(TLogHook::Alive, 0);
}


// Puts its own procedure in front of another window's (kSub, the child in wParam).
constexpr UINT kSub = WM_USER + 11;
// The procedure that SubclassedProc hands on to. There is a single slot, so these helpers serve
// one replaced window at a time.
WNDPROC gReplaced = nullptr;
// Logs kPass and forwards every message, that one included, to the replaced procedure. Without the
// forwarding the window would lose its own handling, and "Der:8" would not follow "sub:8".
LRESULT SubclassedProc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == kPass) gLog.push_back(u"sub:8");
  return CallWindowProc(gReplaced, wnd, msg, w, l);
}
class TSubclassHook : public TLogHook {
  PM_CLASS(TSubclassHook, TLogHook)
 public:
  static void RegisterMessages() { RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(kSub, TSubclassHook::Sub)}); }
  void Sub(TMessage& msg) {
    // SubclassChild returns the procedure it displaced, and SubclassedProc needs that value to
    // forward. Putting the old procedure back is left to the hook's own end, which the test checks
    // by recreating the edit's window.
    gReplaced = SubclassChild(reinterpret_cast<HWND>(msg.WParam), &SubclassedProc);
    Handled = true;
  }
};
PM_CLASS_IMPL(TSubclassHook)

TEST_F(StyleHooksTest, AHookReplacesAnotherWindowsProcedureUntilItGoes) {
  static bool once = (TSubclassHook::RegisterMessages(), true);
  (void)once;
  // The registration made in SetUp is swapped for TSubclassHook. TearDown then finds a count of
  // zero for the first pair, which its loop accepts, so the second pair has to be removed at the
  // end of this test.
  TCustomStyleEngine::UnRegisterStyleHook(THookedEdit::StaticClass(), TLogHook::StaticClass());
  TCustomStyleEngine::RegisterStyleHook(THookedEdit::StaticClass(), TSubclassHook::StaticClass());
  auto sent = [&] {
    gLog.clear();
    // SendMessage enters through the window procedure, which is the thing being replaced. The
    // fixture's Send uses Perform, which hands the message to the control directly, so it would
    // not show the replacement.
    SendMessage(derived->Handle(), kPass, 0, 0);
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    return s;
  };
  // The message goes to edit, so the hook belongs to edit, while the procedure it replaces is that
  // of derived's window. The two lifetimes can then be ended separately below.
  edit->Perform(kSub, reinterpret_cast<WPARAM>(derived->Handle()), 0);
  EXPECT_EQ(sent(), u"sub:8 Der:8");
  // The hook goes with the edit's window: the other window has its own procedure back.
  edit->RecreateWnd();
  EXPECT_EQ(sent(), u"Der:8");
  // A replaced window that goes first is passed over when the hook goes.
  edit->Perform(kSub, reinterpret_cast<WPARAM>(derived->Handle()), 0);
  // Now the replaced window is destroyed first, and derived gets a new one with its own procedure.
  // When the edit's hook goes later, the handle it replaced no longer stands for a window.
  derived->RecreateWnd();
  EXPECT_EQ(sent(), u"Der:8");
  TCustomStyleEngine::UnRegisterStyleHook(THookedEdit::StaticClass(), TSubclassHook::StaticClass());
}

// Logs which of its painting methods run, then paints as the base does.
class TPaintLogHook : public TStyleHook {
  PM_CLASS(TPaintLogHook, TStyleHook)
 protected:
  // In these overrides the entry is written before the base runs, so the log shows the order in
  // which the methods are entered. A buffered paint, for example, reads "PaintBackground Paint".
  void Paint(TCanvas* c) override { gLog.push_back(u"Paint"), TStyleHook::Paint(c); }
  void PaintBackground(TCanvas* c) override { gLog.push_back(u"PaintBackground"), TStyleHook::PaintBackground(c); }
  void PaintNC(TCanvas* c) override { gLog.push_back(u"PaintNC"), TStyleHook::PaintNC(c); }
};
PM_CLASS_IMPL(TPaintLogHook)

class TPaintedEdit : public TTestEdit {
  // A class of its own keeps the registrations of the painting, colour, edit and group box tests
  // apart from the THookedEdit one that SetUp makes. Each of those tests pairs it with a different
  // hook class and removes that pair at its end.
  PM_CLASS(TPaintedEdit, TTestEdit)
 public:
  explicit TPaintedEdit(TComponent* owner = nullptr) : TTestEdit(owner) {}
};
PM_CLASS_IMPL(TPaintedEdit)

enum : int { kP = 1, kNC = 2, kErase = 4, kDB = 8 };

TEST_F(StyleHooksTest, TheSwitchesAndStyleElementsDecideWhoPaints) {
  TCustomStyleEngine::RegisterStyleHook(TPaintedEdit::StaticClass(), TPaintLogHook::StaticClass());
  auto* ed = Add<TPaintedEdit>(form, u"Pe", 0, 80);
  ed->HandleNeeded();
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap32(200, 100);
  // A new memory DC has a surface of a single pixel; the selected bitmap gives the painting a real
  // area to draw on.
  SelectObject(mem, bmp);
  // Two conditions decide each row: the switch for the message and the matching style element.
  // Client painting and erasing need seClient, so {kP, seFont | seBorder} leaves WM_PAINT to the
  // control. Frame painting needs seBorder, so {kNC, seClient | seFont} leaves WM_NCPAINT to it.
  struct Case {
    int switches;
    TStyleElements elements;
    UINT msg;
    const char16_t* log;  // the hook's painting; empty: the control's own
    // A value of -1 leaves the result unchecked, for rows where the control's own handling gives
    // the answer.
    LRESULT result;
  } cases[] = {
      {kP, seAll, WM_PAINT, u"Paint", 0},
      {kP, seFont | seBorder, WM_PAINT, u"", 0},
      {0, seAll, WM_PAINT, u"", 0},
      {kP | kDB, seAll, WM_PAINT, u"PaintBackground Paint", 0},
      {kErase, seAll, WM_ERASEBKGND, u"PaintBackground", 1},
      {kErase, seBorder, WM_ERASEBKGND, u"", -1},
      {kErase | kP | kDB, seAll, WM_ERASEBKGND, u"", 1},  // the buffered paint draws it
      {kNC, seAll, WM_NCPAINT, u"PaintNC", 0},
      {kNC, seClient | seFont, WM_NCPAINT, u"", -1},
      {kP | kErase, seAll, WM_NCPAINT, u"", -1},
  };
  for (const Case& c : cases) {
    ed->SetStyleElements(c.elements);
    ed->Perform(WM_NULL, 0, 0);  // a hook for the new StyleElements
    // The hook is fetched anew for each row, because a change of StyleElements can replace it. The
    // switches are set after that: written before the WM_NULL they could land on a hook that is
    // about to go.
    TStyleHook* hook = StyleHookOf(ed);
    ASSERT_NE(hook, nullptr);
    hook->OverridePaint = c.switches & kP;
    hook->OverridePaintNC = c.switches & kNC;
    hook->OverrideEraseBkgnd = c.switches & kErase;
    hook->DoubleBuffered = c.switches & kDB;
    gLog.clear();
    // WM_NCPAINT takes an update region in wParam, where 1 means the whole frame. The two other
    // messages take the DC to draw on.
    WPARAM w = c.msg == WM_NCPAINT ? 1 : reinterpret_cast<WPARAM>(mem);
    LRESULT r = ed->Perform(c.msg, w, 0);
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    EXPECT_EQ(s, c.log) << c.switches << "/" << int(c.elements) << "/" << c.msg;
    if (c.result >= 0) {
      EXPECT_EQ(r, c.result) << c.switches << "/" << c.msg;
    }
  }
  // The DC goes first because a bitmap cannot be deleted while it is selected into one.
  DeleteDC(mem);
  DeleteObject(bmp);
  FreeObj(ed);
  // TearDown removes the THookedEdit and TLogHook pair and no other, so this pair has to go here
  // or it would still apply in later tests. The control is freed before its registration is taken
  // away.
  TCustomStyleEngine::UnRegisterStyleHook(TPaintedEdit::StaticClass(), TPaintLogHook::StaticClass());
}

TEST_F(StyleHooksTest, ColourMessagesAndTheDefaultBackgroundUseBrushAndFontColor) {
  TCustomStyleEngine::RegisterStyleHook(TPaintedEdit::StaticClass(), TPaintLogHook::StaticClass());
  auto* ed = Add<TPaintedEdit>(form, u"Pe", 0, 80);
  ed->HandleNeeded();
  ed->Perform(WM_NULL, 0, 0);
  TStyleHook* hook = StyleHookOf(ed);
  ASSERT_NE(hook, nullptr);
  // The style's face colour, from the style file.
  EXPECT_EQ(ColorToRGB(hook->Brush()->Color()), TColor(0x302010));
  hook->FontColor = TColor(0x0000FF);
  HDC mem = CreateCompatibleDC(nullptr);
  struct Case {
    UINT msg;
    TStyleElements elements;
    // True means that the message returns the hook's brush handle and sets the background colour;
    // false means that the hook's brush is not the answer and the DC keeps its text colour.
    bool answered;
    COLORREF text;
  } cases[] = {
      {CN_CTLCOLOREDIT, seAll, true, 0x0000FF},
      {WM_CTLCOLORSTATIC, seAll, true, 0x0000FF},
      {CN_CTLCOLORBTN, seClient, true, 0x00FF00},  // no seFont: the text colour stays
      {CN_CTLCOLOREDIT, seBorder, false, 0x00FF00},
  };
  for (const Case& c : cases) {
    ed->SetStyleElements(c.elements);
    ed->Perform(WM_NULL, 0, 0);
    hook = StyleHookOf(ed);
    // Set again in each row, since the hook may be a new one that starts with its own font colour.
    hook->FontColor = TColor(0x0000FF);
    // The DC starts with green text on black, neither of which the hook would set. A value that is
    // still 0x00FF00 afterwards proves that the text colour was left alone, as in the seClient
    // row.
    SetTextColor(mem, 0x00FF00);
    SetBkColor(mem, 0);
    LRESULT r = ed->Perform(c.msg, reinterpret_cast<WPARAM>(mem), 0);
    EXPECT_EQ(r == reinterpret_cast<LRESULT>(hook->Brush()->Handle()), c.answered) << c.msg;
    EXPECT_EQ(GetTextColor(mem), c.text) << c.msg;
    if (c.answered) {
      EXPECT_EQ(GetBkColor(mem), COLORREF(0x302010)) << c.msg;
    }
  }
  DeleteDC(mem);
  // The default background painted on screen in the Brush colour.
  ed->SetStyleElements(seAll);
  ed->Perform(WM_NULL, 0, 0);
  hook = StyleHookOf(ed);
  // With both switches on, the erasing and the painting are the hook's, so the pixel read below
  // shows its background. The messages have to be pumped first, because Invalidate only marks the
  // window for painting.
  hook->OverridePaint = hook->OverrideEraseBkgnd = true;
  ed->Invalidate();
  driver->PumpUntilIdle();
  HDC dc = GetDC(ed->Handle());
  EXPECT_EQ(GetPixel(dc, 1, 1), COLORREF(0x302010));
  ReleaseDC(ed->Handle(), dc);
  FreeObj(ed);
  TCustomStyleEngine::UnRegisterStyleHook(TPaintedEdit::StaticClass(), TPaintLogHook::StaticClass());
}

class TTrackLogHook : public TEditStyleHook {
  PM_CLASS(TTrackLogHook, TEditStyleHook)
 public:
  using TEditStyleHook::BorderDetails;
 protected:
  // Both overrides log and then still call the base, so the logging does not take the place of the
  // edit hook's own handling.
  void MouseEnter() override { gLog.push_back(u"enter"), TEditStyleHook::MouseEnter(); }
  void MouseLeave() override { gLog.push_back(u"leave"), TEditStyleHook::MouseLeave(); }
};
PM_CLASS_IMPL(TTrackLogHook)

TEST_F(StyleHooksTest, TheEditHookTracksTheMouseAndPicksItsBorderByState) {
  TCustomStyleEngine::RegisterStyleHook(TPaintedEdit::StaticClass(), TTrackLogHook::StaticClass());
  auto* ed = Add<TPaintedEdit>(form, u"Pe", 0, 80);
  ed->HandleNeeded();
  ed->Perform(WM_NULL, 0, 0);
  // The cast gives null both when there is no hook and when it is of another class, so the ASSERT
  // below covers the two cases.
  auto* hook = dynamic_cast<TTrackLogHook*>(StyleHookOf(ed));
  ASSERT_NE(hook, nullptr);
  EXPECT_TRUE(hook->OverridePaintNC);
  EXPECT_EQ(hook->Brush()->Color(), hook->StyleServices()->GetStyleColor(scEdit));
  EXPECT_EQ(hook->FontColor, hook->StyleServices()->GetStyleFontColor(sfEditBoxTextNormal));
  // CM_MOUSEENTER and CM_MOUSELEAVE carry the control concerned in lParam. The value self is the
  // hooked control, and other is a different one whose leaving must not count.
  const LPARAM self = reinterpret_cast<LPARAM>(ed), other = reinterpret_cast<LPARAM>(edit);
  struct Case {
    UINT msg;
    LPARAM lparam;
    const char16_t* log;
    bool in;
  } cases[] = {
      {CM_MOUSEENTER, self, u"enter", true},   {WM_MOUSEMOVE, 0, u"", true},
      {CM_MOUSELEAVE, other, u"", true},       // a child's leave told to its parent
      {CM_MOUSELEAVE, self, u"leave", false},  {WM_MOUSEMOVE, 0, u"enter", true},
      {WM_MOUSELEAVE, 0, u"leave", false},
  };
  // The rows depend on their order, since the hook remembers whether the mouse is in. The first
  // WM_MOUSEMOVE logs nothing because the enter came before it; the second, after a leave, counts
  // as an enter itself.
  for (const Case& c : cases) {
    gLog.clear();
    ed->Perform(c.msg, 0, c.lparam);
    String s;
    for (const String& e : gLog) s += e;
    EXPECT_EQ(s, c.log) << c.msg;
    EXPECT_EQ(hook->MouseInControl(), c.in) << c.msg;
  }
  TCustomStyleServices* st = hook->StyleServices();
  // Each step below adds a condition without undoing the last, which shows the precedence: hot
  // over normal, focused over hot while the mouse is still in, and disabled over them all.
  EXPECT_EQ(hook->BorderDetails(), st->GetElementDetails(teEditBorderNoScrollNormal));
  ed->Perform(CM_MOUSEENTER, 0, self);
  EXPECT_EQ(hook->BorderDetails(), st->GetElementDetails(teEditBorderNoScrollHot));
  ed->SetFocus();
  EXPECT_EQ(hook->BorderDetails(), st->GetElementDetails(teEditBorderNoScrollFocused));
  ed->SetEnabled(false);
  EXPECT_EQ(hook->BorderDetails(), st->GetElementDetails(teEditBorderNoScrollDisabled));
  // Disabling changes the brush as well as the border: it was scEdit at the start of the test.
  EXPECT_EQ(hook->Brush()->Color(), st->GetStyleColor(scEditDisabled));
  FreeObj(ed);
  TCustomStyleEngine::UnRegisterStyleHook(TPaintedEdit::StaticClass(), TTrackLogHook::StaticClass());
}

// Answers BM_GETCHECK with Check, as a button does.
class TCheckLike : public TTestEdit {
  PM_CLASS(TCheckLike, TTestEdit)
 public:
  explicit TCheckLike(TComponent* owner = nullptr) : TTestEdit(owner) {}
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(BM_GETCHECK, TCheckLike::GetCheck)});
  }
  void GetCheck(TMessage& msg) { msg.Result = Check; }
  // Static, so the value holds for every instance. The test can set it before the control's hook
  // looks, and uses one control at a time.
  static inline Integer Check = 0;
};
PM_CLASS_IMPL(TCheckLike)

TEST_F(StyleHooksTest, CheckAndRadioLooksFollowTheCheckAndTheMouse) {
  static bool once = (TCheckLike::RegisterMessages(), true);
  (void)once;
  enum { kNormal, kHot, kPressed, kDisabled };
  // The check value picks the family and the state picks the member: 0 is unchecked, 1 checked, 2
  // mixed. So {false, 2, kPressed} expects tbCheckBoxMixedPressed, while the same value on a radio
  // button expects the unchecked look.
  struct Case {
    bool radio;
    Integer check;
    int state;
    TThemedButton expected;
  } cases[] = {
      {false, 0, kNormal, tbCheckBoxUncheckedNormal},   {false, 1, kHot, tbCheckBoxCheckedHot},
      {false, 2, kPressed, tbCheckBoxMixedPressed},     {false, 2, kDisabled, tbCheckBoxMixedDisabled},
      {false, 1, kDisabled, tbCheckBoxCheckedDisabled}, {false, 0, kPressed, tbCheckBoxUncheckedPressed},
      {true, 1, kNormal, tbRadioButtonCheckedNormal},   {true, 0, kHot, tbRadioButtonUncheckedHot},
      {true, 2, kPressed, tbRadioButtonUncheckedPressed},  // a radio button is never mixed
      {true, 1, kDisabled, tbRadioButtonCheckedDisabled},
  };
  for (const Case& c : cases) {
    TClass hookClass = c.radio ? TRadioButtonStyleHook::StaticClass() : TCheckBoxStyleHook::StaticClass();
    TCustomStyleEngine::RegisterStyleHook(TCheckLike::StaticClass(), hookClass);
    auto* b = Add<TCheckLike>(form, u"Cb", 0, 80);
    b->HandleNeeded();
    TCheckLike::Check = c.check;
    b->Perform(WM_NULL, 0, 0);
    // The states are reached through messages, as in use. A pressed look needs the mouse to be in
    // first and the button to go down after it, so kPressed takes both steps.
    if (c.state == kHot || c.state == kPressed) b->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(b));
    if (c.state == kPressed) b->Perform(WM_LBUTTONDOWN, 0, 0);
    if (c.state == kDisabled) b->SetEnabled(false);
    // This cast serves both kinds of case: the radio button hook derives from the check box hook,
    // so CheckDetails can be called the same way on either.
    auto* hook = dynamic_cast<TCheckBoxStyleHook*>(StyleHookOf(b));
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->CheckDetails(), hook->StyleServices()->GetElementDetails(c.expected))
        << c.radio << "/" << c.check << "/" << c.state;
    // Painting through the style services does not fail.
    EXPECT_TRUE(hook->OverridePaint && hook->OverrideEraseBkgnd);
    b->Invalidate();
    driver->PumpUntilIdle();
    FreeObj(b);
    // The same hook class has to be removed before the next row registers its own, or two hooks
    // would stand registered for TCheckLike at once.
    TCustomStyleEngine::UnRegisterStyleHook(TCheckLike::StaticClass(), hookClass);
  }
}

TEST_F(StyleHooksTest, TheGroupBoxCaptionSitsInTheTopEdge) {
  TCustomStyleEngine::RegisterStyleHook(TPaintedEdit::StaticClass(), TGroupBoxStyleHook::StaticClass());
  auto* g = Add<TPaintedEdit>(form, u"Gb", 0, 80);
  g->SetBounds(0, 80, 200, 60);
  g->HandleNeeded();
  g->Perform(WM_NULL, 0, 0);
  auto* hook = dynamic_cast<TGroupBoxStyleHook*>(StyleHookOf(g));
  ASSERT_NE(hook, nullptr);
  struct Case {
    const char16_t* text;
    bool empty;
  } cases[] = {{u"", true}, {u"Options", false}};
  for (const Case& c : cases) {
    g->SetText(c.text);
    TCanvas* canvas = hook->Canvas();
    HDC mem = CreateCompatibleDC(nullptr);
    // Measuring text needs a DC, so the hook's canvas borrows a memory DC here. It is taken off
    // again below before the DC is deleted, so that the canvas does not keep a dead handle.
    canvas->SetHandle(mem);
    TRect r = hook->GetCaptionRect(canvas);
    // An empty caption takes no width, so it would open no gap in the frame.
    EXPECT_EQ(r.Width() == 0, c.empty);
    if (!c.empty) {
      EXPECT_EQ(r.Left, 8);
      EXPECT_EQ(r.Top, 0);
      EXPECT_EQ(r.Height(), canvas->TextHeight(c.text));
      // A lower bound rather than an exact width, which leaves room for a margin around the text.
      // The height is compared exactly.
      EXPECT_GE(r.Width(), canvas->TextWidth(c.text));
    }
    canvas->SetHandle(nullptr);
    DeleteDC(mem);
    g->Invalidate();
    driver->PumpUntilIdle();
  }
  FreeObj(g);
  TCustomStyleEngine::UnRegisterStyleHook(TPaintedEdit::StaticClass(), TGroupBoxStyleHook::StaticClass());
}

// A control with a vertical window scroll bar that logs the scroll codes it hears.
class TScrollLike : public TTestEdit {
  PM_CLASS(TScrollLike, TTestEdit)
 public:
  explicit TScrollLike(TComponent* owner = nullptr) : TTestEdit(owner) {}
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_VSCROLL, TScrollLike::VScroll)});
  }
  void CreateParams(TCreateParams& params) override {
    TTestEdit::CreateParams(params);
    // The base fills the parameters first, and the bit is then added with OR, so the base's own
    // style bits stay.
    params.Style |= WS_VSCROLL;
  }
  // The low word of wParam is the code and the high word the position, which has meaning for the
  // two thumb codes only. A drag to 45 therefore logs "5:45" and a line down just "1". Nothing
  // here moves the bar, so the position changes only through the hook.
  void VScroll(TMessage& msg) {
    Integer code = static_cast<Integer>(msg.WParam & 0xFFFF);
    gLog.push_back(code == SB_THUMBTRACK || code == SB_THUMBPOSITION
                       ? IntToStr(code) + u":" + IntToStr(static_cast<Integer>(msg.WParam >> 16))
                       : IntToStr(code));
  }
};
PM_CLASS_IMPL(TScrollLike)

TEST_F(StyleHooksTest, TheScrollingHookDrivesItsBarsWithScrollCodes) {
  static bool once = (TScrollLike::RegisterMessages(), true);
  (void)once;
  TCustomStyleEngine::RegisterStyleHook(TScrollLike::StaticClass(), TScrollingStyleHook::StaticClass());
  auto* c = Add<TScrollLike>(form, u"Sc", 0, 80);
  c->SetBounds(0, 80, 100, 200);
  c->HandleNeeded();
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  // With a range of 0 to 99 and a page of 10, the highest position is 99 - 10 + 1 = 90. The drag
  // further down is worked out from that.
  si.nMin = 0, si.nMax = 99, si.nPage = 10, si.nPos = 0;
  SetScrollInfo(c->Handle(), SB_VERT, &si, true);
  c->Perform(WM_NULL, 0, 0);
  auto* hook = dynamic_cast<TScrollingStyleHook*>(StyleHookOf(c));
  ASSERT_NE(hook, nullptr);
  // These rectangles count from the window's top left corner, not from the client area. The screen
  // helper adds the window's origin, because non-client mouse messages carry screen coordinates.
  TRect bar = hook->VertScrollRect(), up = hook->VertUpButtonRect(), down = hook->VertDownButtonRect();
  TRect slider = hook->VertSliderRect();
  ASSERT_GT(bar.Height(), 0);
  EXPECT_EQ(up.Top, bar.Top);
  EXPECT_EQ(down.Bottom, bar.Bottom);
  EXPECT_EQ(slider.Top, up.Bottom);  // at position 0
  EXPECT_TRUE(hook->HorzScrollRect().IsEmpty());
  TRect wr;
  GetWindowRect(c->Handle(), &wr);
  auto screen = [&](Integer x, Integer y) { return MakeLParam(wr.Left + x, wr.Top + y); };
  auto run = [&](UINT msg, LPARAM lp) {
    gLog.clear();
    c->Perform(msg, HTVSCROLL, lp);
    String s;
    for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
    return s;
  };
  Integer x = bar.Left + 2;
  // A release separates the arrow presses, so that each starts from an idle bar. The last point
  // lies two pixels above the down arrow, which is track and not slider because the slider still
  // stands at the top.
  struct Case {
    UINT msg;
    LPARAM lp;
    const char16_t* log;
  } cases[] = {
      {WM_NCLBUTTONDOWN, screen(x, up.Top + 1), u"0"},            // SB_LINEUP
      {WM_LBUTTONUP, 0, u""},
      {WM_NCLBUTTONDOWN, screen(x, down.Top + 1), u"1"},          // SB_LINEDOWN
      {WM_LBUTTONUP, 0, u""},
      {WM_NCLBUTTONDOWN, screen(x, down.Top - 2), u"3"},          // SB_PAGEDOWN below the slider
  };
  for (const Case& k : cases) EXPECT_EQ(run(k.msg, k.lp), k.log) << k.msg;
  // Dragging the slider: SB_THUMBTRACK while it moves, SB_THUMBPOSITION and SB_ENDSCROLL on release.
  EXPECT_EQ(run(WM_NCLBUTTONDOWN, screen(x, slider.Top + 2)), u"");
  // The press on the slider sent no scroll code, yet the hook has taken hold of it: the pressed
  // state is the visible sign.
  EXPECT_EQ(hook->FVertSliderState, tsThumbBtnVertPressed);
  TPoint org{0, 0};
  // WM_MOUSEMOVE carries client coordinates, unlike the press before it, so the client origin is
  // needed to convert the window-relative target.
  ClientToScreen(c->Handle(), &org);
  // The distance the slider can travel is the track between the arrows less the slider's own
  // height. Moving the grabbed point by half of it should give about half of 90, so some 45; the
  // limits of 30 and 60 allow for rounding.
  Integer room = down.Top - up.Bottom - slider.Height();
  Integer clientY = wr.Top + slider.Top + 2 + room / 2 - org.Y;
  String moved = run(WM_MOUSEMOVE, MakeLParam(0, clientY));
  EXPECT_EQ(moved, u"5:" + IntToStr(hook->FScrollPos));
  EXPECT_GT(hook->FScrollPos, 30);
  EXPECT_LT(hook->FScrollPos, 60);
  // Release reports the final position and then the end, for example "4:45 8".
  EXPECT_EQ(run(WM_LBUTTONUP, 0), u"4:" + IntToStr(hook->FScrollPos) + u" 8");
  EXPECT_EQ(hook->FVertSliderState, tsThumbBtnVertNormal);
  c->Perform(WM_NCPAINT, 1, 0);  // paints through the style services
  // The part under the mouse is drawn hot, and only that one; the client area makes none hot.
  slider = hook->VertSliderRect();
  // Each row names all three parts, so it also checks that the part made hot by the row before has
  // gone back to normal.
  struct Hot {
    UINT msg;
    LPARAM lp;
    TThemedScrollBar up, down, slider;
  } hots[] = {
      {WM_NCMOUSEMOVE, screen(x, up.Top + 1), tsArrowBtnUpHot, tsArrowBtnDownNormal, tsThumbBtnVertNormal},
      {WM_NCMOUSEMOVE, screen(x, down.Top + 1), tsArrowBtnUpNormal, tsArrowBtnDownHot, tsThumbBtnVertNormal},
      {WM_NCMOUSEMOVE, screen(x, slider.Top + 1), tsArrowBtnUpNormal, tsArrowBtnDownNormal, tsThumbBtnVertHot},
      {WM_MOUSEMOVE, MakeLParam(1, 1), tsArrowBtnUpNormal, tsArrowBtnDownNormal, tsThumbBtnVertNormal},
  };
  for (const Hot& k : hots) {
    run(k.msg, k.lp);
    EXPECT_EQ(hook->FVertUpState, k.up);
    EXPECT_EQ(hook->FVertDownState, k.down);
    EXPECT_EQ(hook->FVertSliderState, k.slider);
  }
  // A held arrow repeats its line after the first delay, then quickly, until released or left.
  auto ticks = [&](UInt64 ms) {
    // Counts the scroll codes heard while the driver's clock moves on by the given time. The test
    // sets the pace, so the repeat times can be checked to the millisecond.
    gLog.clear();
    driver->AdvanceTime(ms);
    return gLog.size();
  };
  TPoint onDown{wr.Left + x, wr.Top + down.Top + 1}, onSlider{wr.Left + x, wr.Top + slider.Top + 2};
  gLog.clear();
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONDOWN, onDown, MK_LBUTTON);
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, std::vector<String>{u"1"});
  // The press itself has already given one line. Nothing more comes for 399 ms, the next
  // millisecond completes the first delay of 400, and from then on there is one line every 50 ms.
  EXPECT_EQ(ticks(399), 0u);
  EXPECT_EQ(ticks(1), 1u);
  EXPECT_EQ(ticks(50), 1u);
  EXPECT_EQ(ticks(50), 1u);
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONUP, onDown, 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(hook->FVertDownState, tsArrowBtnDownNormal);
  EXPECT_EQ(ticks(500), 0u);
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONDOWN, onDown, MK_LBUTTON);
  // The button stays down but the mouse moves from the arrow to the slider, and that is enough to
  // stop the repeat: the 500 ms that follow log nothing.
  InputRouter().MouseEvent(form->Handle(), WM_MOUSEMOVE, onSlider, MK_LBUTTON);
  driver->PumpUntilIdle();
  EXPECT_EQ(ticks(500), 0u);
  InputRouter().MouseEvent(form->Handle(), WM_LBUTTONUP, onSlider, 0);
  driver->PumpUntilIdle();
  // The memo's hook: the same scroll bars in the edit's colours.
  TCustomStyleEngine::UnRegisterStyleHook(TScrollLike::StaticClass(), TScrollingStyleHook::StaticClass());
  TCustomStyleEngine::RegisterStyleHook(TScrollLike::StaticClass(), TMemoStyleHook::StaticClass());
  // This press also brings the new hook, since the control still has the same window. The
  // rectangle taken from the first hook still holds because the size has not changed.
  EXPECT_EQ(run(WM_NCLBUTTONDOWN, screen(x, down.Top + 1)), u"1");
  auto* memo = dynamic_cast<TMemoStyleHook*>(StyleHookOf(c));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Brush()->Color(), memo->StyleServices()->GetStyleColor(scEdit));
  FreeObj(c);
  TCustomStyleEngine::UnRegisterStyleHook(TScrollLike::StaticClass(), TMemoStyleHook::StaticClass());
}

TEST_F(StyleHooksTest, TheListBoxHookScrollsANativeListBoxThroughItsBar) {
  TCustomStyleEngine::RegisterStyleHook(TListBox::StaticClass(), TListBoxStyleHook::StaticClass());
  auto* box = Add<TListBox>(form, u"Lb", 0, 80);
  for (Integer i = 0; i < 20; ++i) box->Items()->Add(IntToStr(i));
  // Room for four rows and a little over. With 20 items the last page then starts at 20 - 4 = 16,
  // the index expected after the drag.
  box->SetHeight(4 * box->ItemHeight() + 4);
  box->HandleNeeded();
  box->Perform(WM_NULL, 0, 0);  // the hook comes with the next message
  auto* hook = dynamic_cast<TListBoxStyleHook*>(StyleHookOf(box));
  ASSERT_NE(hook, nullptr);
  ASSERT_GT(hook->VertScrollRect().Height(), 0);  // the list shows its bar; the hook has it
  TRect wr;
  GetWindowRect(box->Handle(), &wr);
  // Gives the screen position of the middle of a part, which stays inside it whatever the metrics
  // are.
  auto at = [&](const TRect& part, Integer dy = 0) {
    return TPoint{wr.Left + (part.Left + part.Right) / 2, wr.Top + (part.Top + part.Bottom) / 2 + dy};
  };
  const TPoint down = at(hook->VertDownButtonRect());
  driver->MouseAt(down, WM_LBUTTONDOWN);
  driver->MouseAt(down, WM_LBUTTONUP);
  EXPECT_EQ(box->TopIndex(), 1);
  // The list and the bar are checked separately, since scrolling one without the other would leave
  // the slider out of step with the rows.
  EXPECT_EQ(GetScrollPos(box->Handle(), SB_VERT), 1);
  // The slider dragged past the end shows the last page.
  const TPoint grab = at(hook->VertSliderRect());
  driver->MouseAt(grab, WM_LBUTTONDOWN);
  // Forty pixels below the window is well past the end of the track, so the position has to be
  // held at its maximum of 16.
  driver->MouseAt(TPoint{grab.X, wr.Bottom + 40}, WM_MOUSEMOVE);
  driver->MouseAt(TPoint{grab.X, wr.Bottom + 40}, WM_LBUTTONUP);
  EXPECT_EQ(box->TopIndex(), 16);
  EXPECT_EQ(GetScrollPos(box->Handle(), SB_VERT), 16);
  // None of the presses on the bar may count as a click on an item.
  EXPECT_EQ(box->ItemIndex(), -1);
  FreeObj(box);
  TCustomStyleEngine::UnRegisterStyleHook(TListBox::StaticClass(), TListBoxStyleHook::StaticClass());
}

// Logs the commands its caption buttons give, and keeps the form as it is.
class TFormProbeHook : public TFormStyleHook {
  PM_CLASS(TFormProbeHook, TFormStyleHook)
 public:
  // Stops WM_SYSCOMMAND, so the form is not closed, minimized or moved between the rows of the
  // test. Other messages go to the base. The mask drops the low four bits, which the system uses
  // itself: a move begun at the caption, 0xF012, is logged as 0xF010, or 61456.
  bool HandleMessage(TMessage& msg) override {
    if (msg.Msg != WM_SYSCOMMAND) return TFormStyleHook::HandleMessage(msg);
    gLog.push_back(IntToStr(static_cast<Integer>(msg.WParam & 0xFFF0)));
    return Handled = true;
  }
};
PM_CLASS_IMPL(TFormProbeHook)

TEST_F(StyleHooksTest, TheFormHookCaptionButtonsGiveSystemCommands) {
  TCustomStyleEngine::RegisterStyleHook(TLogForm::StaticClass(), TFormProbeHook::StaticClass());
  TLogForm* f = NewForm(u"G");
  f->SetBounds(10, 10, 300, 200);
  f->Show();
  f->Perform(WM_NULL, 0, 0);
  auto* hook = dynamic_cast<TFormProbeHook*>(StyleHookOf(f));
  ASSERT_NE(hook, nullptr);
  TRect border = hook->GetBorderSize();
  EXPECT_GT(hook->FCaptionRect.Height(), 0);
  // The top border holds the frame and the caption. With no menu yet the client area starts right
  // below them, so FYOffset equals border.Top here and grows once a menu is set.
  EXPECT_EQ(border.Top, hook->FWidth + hook->FCaptionRect.Height());
  EXPECT_EQ(hook->FXOffset, border.Left);
  EXPECT_EQ(hook->FYOffset, border.Top);
  EXPECT_EQ(hook->FMainMenuBarHook, nullptr);
  EXPECT_GT(hook->FSysMenuButtonRect.Width(), 0);
  TRect wr;
  GetWindowRect(f->Handle(), &wr);
  // The frame the hook gives the window is the one it paints.
  TRect calc = Rect(0, 0, 300, 200);
  // With wParam 0, lParam points to a single rectangle that holds the window on entry and the
  // client area on return, so calc is changed in place.
  f->Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&calc));
  EXPECT_EQ(calc, Rect(border.Left, border.Top, 300 - border.Right, 200 - border.Bottom));
  // One pixel inside the top left corner of a part, in screen coordinates. It reads no other
  // corner, which is why the caption entry can have zero width and height.
  auto at = [&](const TRect& r) { return MakeLParam(wr.Left + r.Left + 1, wr.Top + r.Top + 1); };
  // A button acts on release over the button it went down on; held, it is drawn pushed.
  TRect caption = Rect(hook->FCaptionRect.Left + 40, hook->FCaptionRect.Top, 0, 0);
  // A row has two expected logs, because the moment of the command matters: a button gives it on
  // release, the caption already on the press. The decimal values are the system command codes,
  // such as 61536 for SC_CLOSE, 0xF060.
  struct Case {
    TRect down, up;
    UINT pressed;
    const char16_t *onPress, *log;
  } cases[] = {
      {hook->CloseButtonRect(), hook->CloseButtonRect(), SC_CLOSE, u"", u"61536"},
      {hook->MaxButtonRect(), hook->MaxButtonRect(), SC_MAXIMIZE, u"", u"61488"},
      {hook->MinButtonRect(), hook->MinButtonRect(), SC_MINIMIZE, u"", u"61472"},
      {hook->CloseButtonRect(), hook->MaxButtonRect(), SC_CLOSE, u"", u""},  // moved off before release
      {caption, caption, 0, u"61456", u""},  // the caption itself: the move, as on the plain frame
  };
  for (const Case& c : cases) {
    gLog.clear();
    f->Perform(WM_NCLBUTTONDOWN, HTCAPTION, at(c.down));
    EXPECT_EQ(hook->PressedButton(), c.pressed);
    f->Perform(WM_NCPAINT, 1, 0);  // caption, frame and buttons in their states through the style
    String pressLog;
    for (const String& e : gLog) pressLog += e;
    EXPECT_EQ(pressLog, c.onPress);
    gLog.clear();
    f->Perform(WM_NCLBUTTONUP, HTCAPTION, at(c.up));
    // The pressed state ends with any release, also in the row where the mouse has moved to
    // another button and no command is given.
    EXPECT_EQ(hook->PressedButton(), 0u);
    String s;
    for (const String& e : gLog) s += e;
    EXPECT_EQ(s, c.log);
  }
  // The button under the mouse is hot until the mouse leaves it.
  f->Perform(WM_NCMOUSEMOVE, HTCAPTION, at(hook->MinButtonRect()));
  EXPECT_EQ(hook->HotButton(), static_cast<UINT>(SC_MINIMIZE));
  f->Perform(WM_NCMOUSEMOVE, HTCAPTION, at(caption));
  EXPECT_EQ(hook->HotButton(), 0u);
  // A main menu's bar keeps working under the hook: painted with the frame, pressed to drop.
  auto* main = New<TMainMenu>(f);
  auto* file = New<TMenuItem>(f);
  file->SetCaption(u"&File");
  main->Items()->Add(file);
  auto* open = New<TMenuItem>(f);
  open->SetCaption(u"&Open");
  file->Add(open);
  f->SetMenu(main);
  f->Perform(WM_NCPAINT, 1, 0);
  // The bar adds one menu row to the top offset, and the client area computed below must start at
  // that same offset, or the bar would be painted over the client area.
  EXPECT_EQ(hook->FYOffset, border.Top + GetSystemMetrics(SM_CYMENU));
  calc = Rect(0, 0, 300, 200);
  f->Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&calc));
  EXPECT_EQ(calc.Top, hook->FYOffset);
  driver->OpenMainMenu(f, u"File");
  EXPECT_EQ(MenuSessionWindows().size(), 1u);
  CloseActivePopupMenu();
  // Alt with the bar's accelerator opens its item; a character the bar does not know passes.
  constexpr LPARAM alt = 1 << 29;
  // Bit 29 of lParam says that Alt is down. An unknown letter with Alt and a known one without it
  // both return 0 and open nothing; the "f" of "&File" together with Alt returns 1.
  EXPECT_EQ(f->Perform(CM_DIALOGCHAR, u'x', alt), 0);
  EXPECT_EQ(f->Perform(CM_DIALOGCHAR, u'f', 0), 0);
  EXPECT_TRUE(MenuSessionWindows().empty());
  EXPECT_EQ(f->Perform(CM_DIALOGCHAR, u'f', alt), 1);
  driver->PumpUntilIdle();
  EXPECT_EQ(MenuSessionBarIndex(), 0);
  EXPECT_EQ(MenuSessionWindows().size(), 1u);
  CloseActivePopupMenu();
  // Help stands where maximize would, on a form without minimize and maximize.
  TLogForm* d = NewForm(u"H");
  // Leaving out the minimize and maximize icons empties MaxButtonRect, which frees the place for
  // help.
  d->SetBorderIcons(biSystemMenu | biHelp);
  d->SetBounds(10, 10, 200, 100);
  d->Show();
  auto* help = dynamic_cast<TFormProbeHook*>(StyleHookOf(d));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->MaxButtonRect(), TRect{});
  ASSERT_GT(help->HelpButtonRect().Width(), 0);
  TRect dr;
  GetWindowRect(d->Handle(), &dr);
  LPARAM hp = MakeLParam(dr.Left + help->HelpButtonRect().Left + 1, dr.Top + help->HelpButtonRect().Top + 1);
  gLog.clear();
  d->Perform(WM_NCLBUTTONDOWN, HTCAPTION, hp);
  d->Perform(WM_NCPAINT, 1, 0);
  d->Perform(WM_NCLBUTTONUP, HTCAPTION, hp);
  ASSERT_EQ(gLog.size(), 1u);
  EXPECT_EQ(gLog[0], u"61824");  // SC_CONTEXTHELP
  FreeObj(d);
  FreeObj(f);
  TCustomStyleEngine::UnRegisterStyleHook(TLogForm::StaticClass(), TFormProbeHook::StaticClass());
}

TEST_F(StyleHooksTest, AFormMovesByTheCaptionTheStylePaints) {
  TCustomStyleEngine::RegisterStyleHook(TLogForm::StaticClass(), TFormStyleHook::StaticClass());
  TLogForm* f = NewForm(u"G");
  f->SetBounds(10, 10, 300, 200);
  f->Show();
  f->Perform(WM_NULL, 0, 0);
  auto* hook = dynamic_cast<TFormStyleHook*>(StyleHookOf(f));
  ASSERT_NE(hook, nullptr);
  // The form's position of 10, 10 plus a point within the caption. It lies well to the right of
  // the caption's left edge and one pixel below its top.
  TPoint at{10 + hook->FCaptionRect.Left + 41, 10 + hook->FCaptionRect.Top + 1};
  driver->MouseAt(at, WM_LBUTTONDOWN);
  driver->MouseAt({at.X + 50, at.Y + 30}, WM_MOUSEMOVE);
  driver->MouseAt({at.X + 50, at.Y + 30}, WM_LBUTTONUP);
  // The drag went 50 to the right and 30 down from 10, 10, which makes 60 and 40. This test
  // registers TFormStyleHook itself, because TFormProbeHook would swallow the move command.
  EXPECT_EQ(f->Left(), 60);
  EXPECT_EQ(f->Top(), 40);
  FreeObj(f);
  TCustomStyleEngine::UnRegisterStyleHook(TLogForm::StaticClass(), TFormStyleHook::StaticClass());
}

// Logs the tabs it draws.
class TTabLogHook : public TTabControlStyleHook {
  PM_CLASS(TTabLogHook, TTabControlStyleHook)
 protected:
  void DrawTab(TCanvas* c, Integer index) override {
    // The entry joins the index and the text, such as "1:Bank", so the log shows which tabs are
    // drawn, in what order and with which caption.
    gLog.push_back(IntToStr(index) + u":" + TabText(index));
    TTabControlStyleHook::DrawTab(c, index);
  }
};
PM_CLASS_IMPL(TTabLogHook)

TEST_F(StyleHooksTest, TheTabHookTracksTheHotTabAndDrawsEachTab) {
  TCustomStyleEngine::RegisterStyleHook(TTabStrip::StaticClass(), TTabLogHook::StaticClass());
  auto* tabs = Add<TTabStrip>(form, u"Tabs", 0, 120);
  tabs->SetBounds(0, 120, 300, 60);
  for (const Char* t : {u"General", u"Bank", u"Log"}) tabs->AddTab(t);
  tabs->HandleNeeded();
  tabs->Perform(WM_NULL, 0, 0);
  auto* hook = dynamic_cast<TTabLogHook*>(StyleHookOf(tabs));
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->TabCount(), 3);
  EXPECT_EQ(hook->TabText(1), u"Bank");
  auto mid = [&](Integer i) {
    TRect r = hook->TabRect(i);
    // The middle of a tab in client coordinates. That suits WM_MOUSEMOVE, so no window origin is
    // added here.
    return MakeLParam((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // A hot index of -1 means no tab. Over the page the mouse is still in the control but on no tab,
  // so hot and in differ there; after the leave both are reset.
  struct Case {
    UINT msg;
    LPARAM lp;
    Integer hot;
    bool in;
  } cases[] = {
      {WM_MOUSEMOVE, mid(1), 1, true},
      {WM_MOUSEMOVE, mid(2), 2, true},
      {WM_MOUSEMOVE, MakeLParam(150, 55), -1, true},  // over the page, not a tab
      {WM_MOUSEMOVE, mid(0), 0, true},
      {CM_MOUSELEAVE, reinterpret_cast<LPARAM>(tabs), -1, false},
  };
  for (const Case& c : cases) {
    tabs->Perform(c.msg, 0, c.lp);
    EXPECT_EQ(hook->HotTabIndex(), c.hot) << c.msg;
    EXPECT_EQ(hook->MouseInControl(), c.in) << c.msg;
  }
  gLog.clear();
  tabs->Invalidate();
  driver->PumpUntilIdle();
  String s;
  for (const String& e : gLog) s += (s.empty() ? u"" : u" ") + e;
  // A single repaint draws each tab once, in index order.
  EXPECT_EQ(s, u"0:General 1:Bank 2:Log");
  // The chosen tab shows the dotted focus mark inside its edge while the control has the focus.
  TCanvasRecorder rec;
  // The recorder is a local object and the canvas holds a pointer to it, so it is taken off again
  // below before the test ends.
  hook->Canvas()->SetRecorder(&rec);
  auto marks = [&] {
    // Clears the recording, repaints and keeps the focus rectangles alone. Here rfind with
    // position 0 asks whether the entry starts with that name.
    rec.Clear();
    tabs->Invalidate();
    driver->PumpUntilIdle();
    std::vector<String> m;
    for (const String& e : rec.Log)
      if (e.rfind(u"DrawFocusRect", 0) == 0) m.push_back(e);
    return m;
  };
  EXPECT_TRUE(marks().empty());
  tabs->SetTabIndex(1);
  tabs->SetFocus();
  const std::vector<String> focused = marks();
  const TRect chosen = hook->TabRect(1);
  ASSERT_EQ(focused.size(), 1u);
  // The mark lies three pixels inside each edge of the chosen tab. The comparison covers the start
  // of the entry, up to the closing bracket, so anything recorded after it does not matter.
  EXPECT_EQ(focused[0].rfind(u"DrawFocusRect(" + IntToStr(chosen.Left + 3) + u"," + IntToStr(chosen.Top + 3) + u"," +
                                 IntToStr(chosen.Right - 3) + u"," + IntToStr(chosen.Bottom - 3) + u")",
                             0),
            0u)
      << U8(focused[0]);
  hook->Canvas()->SetRecorder(nullptr);
  FreeObj(tabs);
  TCustomStyleEngine::UnRegisterStyleHook(TTabStrip::StaticClass(), TTabLogHook::StaticClass());
}

}  // namespace
