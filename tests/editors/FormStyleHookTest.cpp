/*
 * Drives the style hook of a form and checks which messages it handles, when it repaints the
 * frame, and what caption and border sizes it reports. The fixture registers a probe class,
 * derived from the real hook, before it creates the form, so the form's own hook is the probe and
 * its frame paints are counted in a global. Offer hands a message straight to the hook, while
 * Perform sends it through the form.
 */
#include "EditorsFixture.h"
#include "editors/uHelperTFormStyleHook.h"
#include "editors/uNCLForm.h"
#include "editors/uNCLFormStyleHook.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

Integer gNCPaints = 0;
bool gBarFreed = false;

class TProbeFormHook : public TNCLFormStyleHook {
  PM_CLASS(TProbeFormHook, TNCLFormStyleHook)
 protected:
  void PaintNC(TCanvas* canvas) override {
    ++gNCPaints;
    // The real painting still runs, so tests that read pixels see the true frame.
    TNCLFormStyleHook::PaintNC(canvas);
  }
};
PM_CLASS_IMPL(TProbeFormHook)

// Stands for the painter of a styled menu bar.
class TBarProbe : public TObject {
 public:
  // The only sign the tests get that the hook has freed the painter it was given.
  ~TBarProbe() override { gBarFreed = true; }
};

class FormStyleHookTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseCustomStyle();
    // Has to come before the form is shown, or the form would get a hook of another class and the
    // cast below would give null.
    TCustomStyleEngine::RegisterStyleHook(TNCLForm::StaticClass(), TProbeFormHook::StaticClass());
    styled = New<TNCLForm>(nullptr);
    styled->SetCaption(u"Payments overview");
    styled->SetBounds(50, 50, 300, 200);
    styled->Show();
    driver->PumpUntilIdle();
    hook = dynamic_cast<TProbeFormHook*>(StyleHookOf(styled));
    ASSERT_NE(hook, nullptr);
  }
  void TearDown() override {
    // The form goes first, while the hook class it uses is still registered.
    FreeAndNil(styled);
    TCustomStyleEngine::UnRegisterStyleHook(TNCLForm::StaticClass(), TProbeFormHook::StaticClass());
    EditorsFixture::TearDown();
  }
  bool Offer(UINT m, WPARAM wp, LPARAM lp) {
    TMessage msg{m, wp, lp, 0};
    return hook->HandleMessage(msg);
  }
  // Starts from zero each time, so paints made before the call do not count.
  Integer PaintsDuring(const std::function<void()>& what) {
    gNCPaints = 0;
    what();
    return gNCPaints;
  }
  TNCLForm* styled = nullptr;
  TProbeFormHook* hook = nullptr;
};

TEST_F(FormStyleHookTest, OnlyAnAltDialogCharReachesTheMenuBar) {
  auto* menu = New<TMainMenu>(styled);
  auto* file = New<TMenuItem>(menu);
  file->SetCaption(u"&File");
  menu->Items()->Add(file);
  styled->SetMenu(menu);
  EXPECT_FALSE(Offer(CM_DIALOGCHAR, u'f', 0));
  // Bit 29 of a key message's lParam, set while Alt is held down.
  EXPECT_TRUE(Offer(CM_DIALOGCHAR, u'f', 0x20000000));
}

TEST_F(FormStyleHookTest, TheMenuBarPainterGoesWithAnEmptyMenu) {
  auto* menu = New<TMainMenu>(styled);
  auto* file = New<TMenuItem>(menu);
  menu->Items()->Add(file);
  styled->SetMenu(menu);
  gBarFreed = false;
  // The hook takes over the probe; the test itself does not delete it.
  TFormStyleHookHelper::SetMainMenuBarHook(hook, new TBarProbe);
  TRect r = Rect(0, 0, 300, 200);
  Offer(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_FALSE(gBarFreed);
  // Removing only detaches the item, so it is freed separately.
  menu->Items()->Remove(file);
  FreeAndNil(file);
  // The message may write its result into the rectangle, so it is filled again before each use.
  r = Rect(0, 0, 300, 200);
  Offer(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(gBarFreed);
  EXPECT_EQ(TFormStyleHookHelper::MainMenuBarHook(hook), nullptr);
  // An MDI child never keeps one, menu or not.
  auto* more = New<TMenuItem>(menu);
  menu->Items()->Add(more);
  styled->SetFormStyle(fsMDIChild);
  gBarFreed = false;
  TFormStyleHookHelper::SetMainMenuBarHook(hook, new TBarProbe);
  r = Rect(0, 0, 300, 200);
  Offer(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_TRUE(gBarFreed);
  styled->SetFormStyle(fsNormal);
}

TEST_F(FormStyleHookTest, FrameRepaintsFollowSizeCaptionAndMouse) {
  ASSERT_EQ(Application()->MainForm(), nullptr);
  // Iconic in a module without a main form: the base never sees the size.
  styled->SetWindowState(wsMinimized);
  EXPECT_EQ(PaintsDuring([&] { EXPECT_FALSE(Offer(WM_SIZE, 0, 0)); }), 0);
  styled->SetWindowState(wsNormal);
  EXPECT_GT(PaintsDuring([&] { Offer(WM_SIZE, 0, 0); }), 0);
  // Over a normal window the frame repaints as the mouse moves; a maximized one on a click.
  EXPECT_GT(PaintsDuring([&] { Offer(WM_NCHITTEST, 0, 0); }), 0);
  styled->SetWindowState(wsMaximized);
  EXPECT_EQ(PaintsDuring([&] { Offer(WM_NCHITTEST, 0, 0); }), 0);
  styled->SetWindowState(wsNormal);
  // A caption set while the form is being shown waits for the show's own paint.
  auto* later = New<TNCLForm>(nullptr);
  later->SetBounds(60, 60, 200, 150);
  // A value no count can have, so the check for 0 also proves that the handler ran.
  Integer during = -1;
  struct TOnShow {
    TNCLForm* form;
    Integer* during;
    void Run(TObject*) {
      // Paints from earlier in the showing are dropped; only those caused by the new caption
      // count.
      gNCPaints = 0;
      form->SetCaption(u"Shown");
      *during = gNCPaints;
    }
  } onShow{later, &during};
  later->OnShow = {&onShow, &TOnShow::Run};
  later->Show();
  EXPECT_EQ(during, 0);
  EXPECT_GT(PaintsDuring([&] { later->SetCaption(u"Changed"); }), 0);
  FreeAndNil(later);
}

TEST_F(FormStyleHookTest, ASuppressedCaptionShowsNeitherIconNorTitle) {
  styled->SetWindowState(wsMaximized);
  // Counts the pixels in the caption rectangle that differ from one sample at (7,7), taken as
  // plain background. An icon or title gives a count above zero, an empty caption exactly zero.
  auto titlePixels = [&](bool suppress) {
    styled->SetSuppressIconAndTitle(suppress);
    styled->Perform(WM_NCPAINT, 1, 0);
    TRect text = TFormStyleHookHelper::CaptionRect(hook);
    // The window DC includes the frame, which a client DC would leave out.
    HDC dc = GetWindowDC(styled->Handle());
    const TColor sample = GetPixel(dc, 7, 7);
    Integer other = 0;
    for (Integer y = text.Top; y < text.Bottom; ++y)
      for (Integer x = text.Left; x < text.Right; ++x) other += GetPixel(dc, x, y) != static_cast<COLORREF>(sample);
    ReleaseDC(styled->Handle(), dc);
    return other;
  };
  EXPECT_GT(titlePixels(false), 0);  // the title's ink
  EXPECT_EQ(titlePixels(true), 0);
  // The caption bar keeps its height.
  const TRect border = hook->GetBorderSize();
  EXPECT_GE(border.Top, GetSystemMetrics(SM_CYCAPTION));
}
TEST_F(FormStyleHookTest, AFormMinimizedFromMaximizedKeepsTheMaximizedCaptionHeight) {
  const TRect normal = hook->GetBorderSize();
  styled->SetWindowState(wsMaximized);
  styled->Perform(WM_NULL, 0, 0);
  const TRect maximized = hook->GetBorderSize();
  ASSERT_GT(maximized.Top, normal.Top);
  EXPECT_GT(TFormStyleHookHelper::YOffset(hook), 0);
  styled->SetWindowState(wsMinimized);
  // The hook has to remember the state before the minimizing, as the window itself is now only
  // minimized.
  EXPECT_TRUE(hook->RestoresToMaximized());
  EXPECT_EQ(hook->GetBorderSize(), maximized);
  EXPECT_EQ(TFormStyleHookHelper::YOffset(hook), 0);  // the offsets are the maximized window's only
  // Minimized from the normal state: the plain frame.
  styled->SetWindowState(wsNormal);
  // Passes an empty message through the form before it is minimized from the normal state.
  styled->Perform(WM_NULL, 0, 0);
  styled->SetWindowState(wsMinimized);
  EXPECT_FALSE(hook->RestoresToMaximized());
  EXPECT_EQ(hook->GetBorderSize(), normal);
  styled->SetWindowState(wsNormal);
}
}  // namespace
