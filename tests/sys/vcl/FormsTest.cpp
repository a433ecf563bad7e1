// Forms, the modal loop, the main-thread hand-over, the screen and the frame.
#include <atomic>
#include <thread>

#include <cairo.h>

#include "FormsFixture.h"
#include "Golden.h"
#include "common/GoldenPng.h"
#include "common/ScreenBackend.h"
#include "sys/system/Threads.h"

namespace {

using Log = std::vector<String>;

class FormsTest : public FormsFixture {
 protected:
  // A dialog with an edit and OK (default) and Cancel buttons.
  TLogForm* NewDialog(const String& name) {
    TLogForm* f = NewForm(name);
    // The edit is added first, so it is the first tab stop and holds the focus once the form
    // shows; tests that type text or ask for the active control rely on this order.
    Add<TTestEdit>(f, u"Ed", 10, 10);
    auto* ok = Add<TTestButton>(f, u"OK", 10, 100);
    ok->Default = true;
    // TTestButton::Click copies Result into the form's ModalResult, so Enter ends a modal dialog
    // with mrOk and Esc ends it with mrCancel.
    ok->Result = mrOk;
    auto* cancel = Add<TTestButton>(f, u"Cancel", 100, 100);
    cancel->Cancel = true;
    cancel->Result = mrCancel;
    return f;
  }
};

// The outer size stays 400x300 and the client size is what the frame leaves. bsSingle at 120 DPI:
// the border 3 scales to 3.75 and rounds to 4, the caption 23 scales to 28.75 and rounds to 29, so
// the client is 400 - 8 = 392 by 300 - 29 - 8 = 263. Halves round up: at 144 DPI 4.5 becomes 5 and
// 34.5 becomes 35.
TEST_F(FormsTest, TheFrameFollowsBorderStyleAndDpi) {
  struct Case {
    TFormBorderStyle style;
    Integer dpi;
    Integer clientWidth, clientHeight;
  };
  // A 400x300 form: caption 23 (tool windows 17) and borders 3 (sizeable 8) at 96 DPI, scaled.
  const Case cases[] = {
      {bsNone, 96, 400, 300},        {bsSingle, 96, 394, 271},     {bsSizeable, 96, 384, 261},
      {bsDialog, 96, 394, 271},      {bsToolWindow, 96, 394, 277}, {bsSizeToolWin, 96, 384, 267},
      {bsSingle, 120, 392, 263},     {bsSizeable, 120, 380, 251},  {bsToolWindow, 120, 392, 271},
      {bsSingle, 144, 390, 255},     {bsSizeable, 144, 376, 241},  {bsSizeToolWin, 144, 376, 250},
  };
  // SetGuiBackend hands back the backend it replaces. This first call keeps the fixture's one
  // alive in previous, because the loop below discards what its own calls return.
  auto previous = SetGuiBackend(std::make_unique<TScreenBackend>(
      std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, 96));
  for (const Case& c : cases) {
    SetGuiBackend(std::make_unique<TScreenBackend>(
        std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true}}, c.dpi));
    TLogForm* f = NewForm(u"F");
    f->SetBorderStyle(c.style);
    EXPECT_EQ(f->ClientWidth(), c.clientWidth) << c.style << " at " << c.dpi;
    EXPECT_EQ(f->ClientHeight(), c.clientHeight) << c.style << " at " << c.dpi;
    // Setting the client size gives the outer size back.
    f->SetClientSize(c.clientWidth, c.clientHeight);
    // SetClientSize must add the same rounded frame that ClientWidth took off, for example 392 + 8
    // = 400 at 120 DPI.
    EXPECT_EQ(f->Width(), 400);
    EXPECT_EQ(f->Height(), 300);
    EXPECT_EQ(Screen()->PixelsPerInch(), c.dpi);
    // The window's own frame (its WM_NCCALCSIZE) agrees, as do the metrics.
    TRect wc;
    GetClientRect(f->Handle(), &wc);
    EXPECT_EQ(wc, Rect(0, 0, c.clientWidth, c.clientHeight)) << c.style << " at " << c.dpi;
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), MulDiv(23, c.dpi, 96));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), MulDiv(17, c.dpi, 96));
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    // The form goes before the next round replaces the backend its window was made under.
    FreeObj(f);
  }
  SetGuiBackend(std::move(previous));
}

TEST_F(FormsTest, ScreenCenterUsesTheMonitorOfTheActiveForm) {
  auto previous = SetGuiBackend(std::make_unique<TScreenBackend>(
      std::vector<TMonitorInfo>{{Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1040), true},
                                {Rect(1920, 0, 3200, 1024), Rect(1920, 0, 3200, 1000), false}},
      96));
  EXPECT_EQ(Screen()->MonitorCount(), 2);
  EXPECT_EQ(Screen()->WorkAreaRect(), Rect(0, 0, 1920, 1040));
  EXPECT_EQ(Screen()->MonitorFromPoint({2000, 10})->MonitorNum(), 1);
  // The rectangle covers 120 pixels of the first monitor (1800 to 1920) and 180 of the second, and
  // the larger share decides.
  EXPECT_EQ(Screen()->MonitorFromRect(Rect(1800, 0, 2100, 100))->MonitorNum(), 1);
  TLogForm* main = NewForm(u"Main");
  main->SetBounds(2000, 100, 400, 300);
  main->Show();
  TLogForm* dlg = NewForm(u"Dlg");
  dlg->SetPosition(poScreenCenter);
  dlg->Show();
  // Centred in the whole monitor, not in its work area: x is 1920 + 440 = 2360 and y is (1024 -
  // 300) / 2 = 362, where the work area's height of 1000 would give 350. Main is active on the
  // second monitor, which is why Dlg goes there.
  EXPECT_EQ(dlg->BoundsRect(), Bounds(1920 + (1280 - 400) / 2, (1024 - 300) / 2, 400, 300));
  EXPECT_EQ(dlg->Monitor()->MonitorNum(), 1);
  dlg->Hide();
  main->Hide();
  TLogForm* alone = NewForm(u"Alone");
  alone->SetPosition(poScreenCenter);
  alone->Show();  // nothing active: the primary monitor
  EXPECT_EQ(alone->BoundsRect(), Bounds((1920 - 400) / 2, (1080 - 300) / 2, 400, 300));
  // The forms are freed here, ahead of TearDown, so that none outlives the two-monitor backend it
  // was shown on. The list is copied because freeing a form changes it.
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen()->FormList())) FreeObj(f);
  SetGuiBackend(std::move(previous));
}

// Close asks OnCloseQuery first and OnClose after it. The sink opens one gate at a time: a refused
// query and then caNone both leave the form visible, caHide hides it and caFree releases it.
TEST_F(FormsTest, CloseQueryAndOnCloseDecideWhetherTheFormCloses) {
  TLogForm* f = NewForm(u"F");
  f->Show();
  struct Sink {
    bool allow = false;
    // caHide from the start, so the first Close would hide the form if the refused query did not
    // stop it.
    TCloseAction action = caHide;
    void Query(TObject*, bool& canClose) { canClose = allow; }
    void Close(TObject*, TCloseAction& a) { a = action; }
  } sink;
  f->OnCloseQuery = TCloseQueryEvent(&sink, &Sink::Query);
  f->OnClose = TCloseEvent(&sink, &Sink::Close);
  f->Close();
  EXPECT_TRUE(f->Visible());
  sink.allow = true;
  sink.action = caNone;
  f->Close();
  EXPECT_TRUE(f->Visible());
  sink.action = caHide;
  f->Close();
  EXPECT_FALSE(f->Visible());
  // caFree releases: the form goes only when the queue is served.
  f->Show();
  sink.action = caFree;
  Integer count = Screen()->FormCount();
  f->Close();
  EXPECT_EQ(Screen()->FormCount(), count);
  // After this pump f dangles, so just the form count is checked from here on.
  driver->PumpUntilIdle();
  EXPECT_EQ(Screen()->FormCount(), count - 1);
}

TEST_F(FormsTest, ModalResultRunsCloseModalAndCaNoneKeepsTheFormOpen) {
  TLogForm* main = NewForm(u"Main");
  main->Show();
  TLogForm* dlg = NewDialog(u"Dlg");
  Integer closes = 0;
  struct Sink {
    Integer* closes;
    void Close(TObject*, TCloseAction& a) {
      // The first close is refused and later ones keep the proposed action. closes thus ends at 2:
      // the click on OK is refused, the Enter after it closes.
      if ((*closes)++ == 0) a = caNone;
    }
  } sink{&closes};
  dlg->OnClose = TCloseEvent(&sink, &Sink::Close);
  Log seen;
  // The expectation has to be registered before ShowModal, which does not return until the dialog
  // ends; the script runs inside its modal loop.
  driver->ExpectModal(u"Dlg", [&](TGuiDriver& d, TCustomForm* form) {
    seen.push_back(IsWindowEnabled(main->Handle()) ? u"main enabled" : u"main disabled");
    d.TypeText(u"ab");
    d.Click(u"Dlg.OK");
    // By now the refused close has been handled: the mrOk from the click is back at 0 and the
    // dialog is still up.
    seen.push_back(u"result " + IntToStr(form->ModalResult()) + (form->Visible() ? u" shown" : u" hidden"));
    d.PressKey(VK_RETURN);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(seen, (Log{u"main disabled", u"result 0 shown"}));
  EXPECT_EQ(closes, 2);
  EXPECT_FALSE(dlg->Visible());
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  // The dialog was hidden, not freed, so its edit can still be read after ShowModal.
  EXPECT_EQ(static_cast<TTestEdit*>(driver->Need(u"Dlg.Ed"))->Typed, u"ab");
  EXPECT_EQ(driver->PendingExpectations(), 0);
}

TEST_F(FormsTest, APostedMessageRunsInsideTheModalLoop) {
  class TPostingForm : public TLogForm {
   public:
    using TLogForm::TLogForm;
    // Takes the message before the logging base sees it and ends the form from within its own
    // window procedure.
    void WndProc(TMessage& msg) override {
      if (msg.Msg == 0x442E) {
        gLog.push_back(u"0x442E");
        SetModalResult(mrYes);
        return;
      }
      TLogForm::WndProc(msg);
    }
  };
  auto* f = New<TPostingForm>();
  f->SetName(u"Poster");
  struct Sink {
    TCustomForm* f;
    // Posted, not sent: the message waits in the queue until the modal loop serves it. A sent one
    // would set the result during OnShow, before the loop had a part in it.
    void Show(TObject*) { PostMessage(f->Handle(), 0x442E, 0, 0); }
  } sink{f};
  f->OnShow = TNotifyEvent(&sink, &Sink::Show);
  // There is no script: the form is expected, but it has to end itself.
  driver->ExpectModal(u"Poster", nullptr);
  // With nothing watched, the base WndProc logs nothing and the one entry comes from the form's
  // own branch.
  gWatch.clear();
  gLog.clear();
  EXPECT_EQ(f->ShowModal(), mrYes);
  EXPECT_EQ(gLog, (Log{u"0x442E"}));
}

// Outer's script clicks More, whose OnClick runs Inner's ShowModal within that very click. Inner's
// script presses Enter, ShowModal returns mrOk (1) and Open logs it. Then the click returns and
// Esc ends Outer with mrCancel.
TEST_F(FormsTest, NestedModalsMeetTheExpectationsInTurn) {
  TLogForm* outer = NewDialog(u"Outer");
  TLogForm* inner = NewDialog(u"Inner");
  Log order;
  struct Sink {
    TLogForm* inner;
    Log* order;
    // The entry is pushed after ShowModal returns, so it lands behind the one from the inner
    // script.
    void Open(TObject*) { order->push_back(u"inner " + IntToStr(inner->ShowModal())); }
  } sink{inner, &order};
  auto* more = Add<TTestButton>(outer, u"More", 200, 100);
  more->OnClick = TNotifyEvent(&sink, &Sink::Open);
  driver->ExpectModal(u"Outer", [&](TGuiDriver& d, TCustomForm*) {
    order.push_back(u"outer script");
    d.Click(u"Outer.More");
    d.PressKey(VK_ESCAPE);
  });
  driver->ExpectModal(u"Inner", [&](TGuiDriver& d, TCustomForm*) {
    order.push_back(u"inner script");
    d.PressKey(VK_RETURN);
  });
  EXPECT_EQ(outer->ShowModal(), mrCancel);
  EXPECT_EQ(order, (Log{u"outer script", u"inner script", u"inner 1"}));
  EXPECT_EQ(Application()->ModalLevel(), 0);
}

TEST_F(FormsTest, AnUnmatchedModalOrAnUnmetExpectationFails) {
  TLogForm* dlg = NewDialog(u"Dlg");
  TGuiDriver own;  // the fixture's driver comes back afterwards
  Log failures;
  // Failures are collected as text here, since the handler of the fixture's driver would fail the
  // test with them.
  own.OnFailure = [&](const String& t) { failures.push_back(t); };
  own.ExpectModal(u"Other", nullptr);
  // A form the driver did not expect is ended with mrCancel, so the test does not hang in the
  // modal loop.
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  // The mismatch did not use up the expectation: Other stays pending until Finish reports it,
  // hence two failures from one dialog.
  own.Finish();
  EXPECT_EQ(failures, (Log{u"Unexpected modal form 'Dlg' (expected 'Other')",
                           u"Expected modal form 'Other' was never shown"}));
}

TEST_F(FormsTest, AnUndrivenModalRaisesAndRestoresTheOtherWindows) {
  TLogForm* main = NewForm(u"Main");
  main->Show();
  TLogForm* dlg = NewDialog(u"Dlg");
  // Without a driver nothing could end the dialog, so ShowModal throws where it would otherwise
  // wait forever.
  driver.reset();
  EXPECT_THROW(dlg->ShowModal(), EInvalidOperation);
  // The throw must undo as much as a normal end does: the dialog hidden, Main enabled and active,
  // fsModal cleared and the modal level back at 0.
  EXPECT_FALSE(dlg->Visible());
  EXPECT_TRUE(IsWindowEnabled(main->Handle()));
  EXPECT_EQ(GetActiveWindow(), main->Handle());
  EXPECT_EQ(dlg->FormState() & fsModal, 0);
  EXPECT_EQ(Application()->ModalLevel(), 0);
  // A visible form cannot be made modal.
  main->Show();
  EXPECT_THROW(main->ShowModal(), EInvalidOperation);
}

// A failing step of the modal end skips none after it: a failing OnHide reaches the caller
// after a normal end, and is reported and dropped under the script's own error.
TEST_F(FormsTest, AFailingStepOfTheModalEndSkipsNoOther) {
  TLogForm* main = NewForm(u"Main");
  main->Show();
  struct THide {
    // The checks at the end of the loop show that the level, the enabled state and fsModal are
    // restored in spite of this throw.
    void Hide(TObject*) { throw EConvertError(u"hide failed"); }
  } hide;
  struct TCase {
    bool scriptFails;
    String error;
    std::vector<String> reports;
  };
  const TCase cases[] = {
      {false, u"hide failed", {}},
      {true, u"script failed", {u"Error in clean-up while another error passes: EConvertError: hide failed"}},
  };
  for (const TCase& c : cases) {
    TLogForm* dlg = NewDialog(u"Dlg");
    dlg->OnHide = {&hide, &THide::Hide};
    driver->ExpectModal(u"Dlg", [&](TGuiDriver&, TCustomForm* f) {
      // In the second case this error is already on its way out when OnHide throws. The caller can
      // get just one of them, so the script's error wins and the other goes to the debug output.
      if (c.scriptFails) throw EInvalidOperation(u"script failed");
      f->SetModalResult(mrCancel);
    });
    // Made anew in each round, so that Lines holds the output of one case.
    DebugOutputCapture debug;
    String error;
    try {
      dlg->ShowModal();
    } catch (const Exception& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(debug.Lines(), c.reports);
    EXPECT_EQ(Application()->ModalLevel(), 0);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_EQ(dlg->FormState() & fsModal, 0);
    // The form stays alive until TearDown, when the local hide object is gone. Unhooked, the
    // handler cannot be called through a dangling pointer.
    dlg->OnHide = nullptr;
  }
}

TEST_F(FormsTest, AWorkersModalShowRunsOnTheMainThread) {
  TLogForm* dlg = NewDialog(u"Dlg");
  Cardinal shownOn = 0;
  driver->ExpectModal(u"Dlg", [&](TGuiDriver& d, TCustomForm*) {
    // Recorded inside the modal loop, to be compared with the main thread's id after the worker
    // has ended.
    shownOn = TThread::CurrentThreadId();
    d.PressKey(VK_RETURN);
  });
  std::atomic<bool> done{false};
  TModalResult result = mrNone;
  String error;
  auto run = [&] {
    try {
      result = dlg->ShowModal();
    } catch (const Exception& e) {
      error = e.Message();
    }
    // Set last on both paths, so that the main thread goes on pumping until result or error has
    // been written.
    done = true;
  };
  std::thread worker(run);
  // The worker's ShowModal is handed to the main thread and waits for it, so this thread must
  // serve its queue before it joins. The count limits the pumping to 20000 rounds of at least 1
  // ms, some 20 seconds or more.
  for (int i = 0; !done && i < 20000; ++i) {
    driver->PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(shownOn, MainThreadID());
  EXPECT_TRUE(error.empty());
  // Undriven: the exception reaches the worker.
  driver.reset();
  // Cleared before the second worker starts; left true, it would keep the loop below from pumping
  // at all.
  done = false;
  std::thread worker2(run);
  TGuiDriver pump;
  pump.OnFailure = [](const String& t) { ADD_FAILURE() << StringToUTF8(t); };
  // With the modal hook removed, pump merely serves the queue and the dialog counts as undriven.
  // This has to come before the first pump, because that is when the handed-over ShowModal runs.
  SetModalDriverHook(nullptr);
  for (int i = 0; !done && i < 20000; ++i) {
    pump.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker2.join();
  // Raised on the main thread, the exception ends up in the catch of run on the worker, which
  // stored this text.
  EXPECT_EQ(error, u"Modal form 'Dlg' waits for input that nothing will give");
}

TEST_F(FormsTest, ScreenTracksFormsActivationAndTheCursor) {
  TLogForm* a = NewDialog(u"A");
  TLogForm* b = NewDialog(u"B");
  a->Show();
  EXPECT_EQ(Screen()->ActiveForm(), a);
  EXPECT_EQ(Screen()->ActiveControl()->Name(), u"Ed");
  b->Show();
  EXPECT_EQ(Screen()->ActiveForm(), b);
  // The form activated last comes first: B, although A was created before it.
  EXPECT_EQ(Screen()->Forms(0), b);
  EXPECT_TRUE(b->Active());
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(GetParentForm(driver->Need(u"B.OK")), b);
  EXPECT_EQ(Application()->ActiveFormHandle(), b->Handle());
  // The hook's answer goes before the active form: B is still active, yet A's handle comes back.
  // It is removed right after the check, so the later steps see the real active form.
  Application()->OnGetActiveFormHandle = [a] { return a->Handle(); };
  EXPECT_EQ(Application()->ActiveFormHandle(), a->Handle());
  Application()->OnGetActiveFormHandle = nullptr;
  // Set from a worker, the cursor changes when the main thread pumps.
  std::thread([] { Screen()->SetCursor(crHourGlass); }).join();
  // The thread has been joined, so the request has surely been made; the unchanged cursor shows
  // that it waits for the pump.
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  driver->PumpUntilIdle();
  EXPECT_EQ(Screen()->Cursor(), crHourGlass);
  Screen()->SetCursor(crDefault);
  // A greyed system-menu close does nothing; with the icon it closes.
  b->SetBorderIcons(0);
  SendMessage(b->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(b->Visible());
  b->SetBorderIcons(biSystemMenu);
  SendMessage(b->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(b->Visible());
  // Hiding the active form passes the activation to the one still visible.
  EXPECT_EQ(Screen()->ActiveForm(), a);
  Application()->HelpCommand(1, 4711);
  // Help requests and beeps are recorded by the driver, which lets the test count them.
  ASSERT_EQ(driver->HelpRequests().size(), 1u);
  EXPECT_EQ(driver->HelpRequests()[0].Data, 4711);
  MessageBeep(MB_ICONASTERISK);
  EXPECT_EQ(driver->Beeps(), 1);
}

TEST_F(FormsTest, TheFrameIsInTheWindowRecords) {
  // A sizeable form at (100, 100), 400x300: borders 8, caption 23; an edit at (10, 10).
  TLogForm* f = NewDialog(u"F");
  f->Show();
  HWND h = f->Handle();
  // These are widths per side, not a rectangle: the top is the border 8 plus the caption 23, which
  // makes 31.
  EXPECT_EQ(GetWindowFrame(h), Rect(8, 31, 8, 8));
  TRect rc;
  ASSERT_TRUE(GetClientRect(h, &rc));
  EXPECT_EQ(rc, Rect(0, 0, f->ClientWidth(), f->ClientHeight()));
  TRect edit;
  GetWindowRect(static_cast<TWinControl*>(driver->Need(u"F.Ed"))->Handle(), &edit);
  // Screen coordinates: x is the form's 100 + frame 8 + 10 = 118, y is 100 + 31 + 10 = 141.
  EXPECT_EQ(edit, Bounds(118, 141, 80, 20));
  TPoint origin;
  ClientToScreen(h, &origin);
  // Client point (0, 0) lies at (108, 131) on the screen.
  EXPECT_EQ(origin, f->ClientOrigin());
  struct Hit {
    // Points are on screen. The top border takes rows 100 to 107 and the caption 108 to 130; the
    // bottom border takes 392 to 399, so 396 hits it, and (50, 50) is outside the window.
    TPoint pt;
    LRESULT hit;
  } hits[] = {{{300, 104}, HTTOP},    {{300, 120}, HTCAPTION}, {{103, 200}, HTLEFT},
              {{300, 200}, HTCLIENT}, {{300, 396}, HTBOTTOM},  {{50, 50}, HTNOWHERE}};
  for (const Hit& k : hits)
    EXPECT_EQ(SendMessage(h, WM_NCHITTEST, 0, MakeLParam(k.pt.X, k.pt.Y)), k.hit) << k.pt.X << "," << k.pt.Y;
  // A press on the caption is the frame's: no client message, no click.
  gWatch = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP};
  gLog.clear();
  InputRouter().MouseEvent(h, WM_LBUTTONDOWN, {300, 120}, MK_LBUTTON);
  InputRouter().MouseEvent(h, WM_LBUTTONUP, {300, 120}, 0);
  // The log is read after the pump, as messages from the router may still be queued.
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (Log{u"F:WM_NCLBUTTONDOWN", u"F:WM_NCLBUTTONUP"}));
  // Released over a control, the button still goes up on the frame it went down on.
  gLog.clear();
  InputRouter().MouseEvent(h, WM_LBUTTONDOWN, {300, 120}, MK_LBUTTON);
  // This point is inside the edit, 2 pixels right of its corner at (118, 141) and 4 below it.
  InputRouter().MouseEvent(h, WM_LBUTTONUP, {120, 145}, 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (Log{u"F:WM_NCLBUTTONDOWN", u"F:WM_NCLBUTTONUP"}));
  // Through the client area a press reaches the control under it.
  gLog.clear();
  InputRouter().MouseEvent(h, WM_LBUTTONDOWN, {120, 145}, MK_LBUTTON);
  InputRouter().MouseEvent(h, WM_LBUTTONUP, {120, 145}, 0);
  driver->PumpUntilIdle();
  EXPECT_EQ(gLog, (Log{u"Ed:WM_LBUTTONDOWN", u"Ed:WM_LBUTTONUP"}));
}

// Keeps its left edge on a 50-pixel grid while it is dragged, its right one while it is sized.
class TSnapForm : public TLogForm {
  PM_CLASS(TSnapForm, TLogForm)
 public:
  explicit TSnapForm(TComponent* owner = nullptr) : TLogForm(owner) {}
  void WndProc(TMessage& msg) override {
    if (msg.Msg == WM_MOVING) {
      auto* r = reinterpret_cast<TRect*>(msg.LParam);
      // Taken before Left changes, since the width depends on it.
      Integer width = r->Width();
      // Integer division drops the remainder: a left edge of 160 becomes 150, and the right edge
      // follows to keep the width. It truncates towards zero, so -60 would become -50, not -100.
      r->Left = r->Left / 50 * 50, r->Right = r->Left + width;
    }
    if (msg.Msg == WM_SIZING) {
      auto* r = reinterpret_cast<TRect*>(msg.LParam);
      // The left edge stays, so the width changes: a right edge of 560 becomes 550, which makes
      // 450 for a form at x 100.
      r->Right = r->Right / 50 * 50;
    }
    // The rectangle has been changed in place by now, so the base class gets the adjusted one.
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TSnapForm)

TEST_F(FormsTest, ACaptionDragMovesTheFormUnlessTheWindowManagerTakesIt) {
  struct Case {
    bool manager, snap, escape;
    // The start plus the whole drag: from (300, 120) to (360, 90) is +60 and -30, so (100, 100)
    // becomes (160, 70). The snap form's grid then pulls x back to 150.
    TPoint place;
    Log log;
  } cases[] = {
      {false, false, false, {160, 70}, {u"F:WM_ENTERSIZEMOVE", u"F:WM_MOVING", u"F:WM_MOVING", u"F:WM_EXITSIZEMOVE"}},
      {false, true, false, {150, 70}, {u"F:WM_ENTERSIZEMOVE", u"F:WM_MOVING", u"F:WM_MOVING", u"F:WM_EXITSIZEMOVE"}},
      // Esc after the first move puts the form back; the rest of the drag is nobody's.
      {false, false, true, {100, 100}, {u"F:WM_ENTERSIZEMOVE", u"F:WM_MOVING", u"F:WM_EXITSIZEMOVE"}},
      // The manager moves the window and tells through the configure events; the layer keeps out.
      {true, false, false, {100, 100}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manager " << c.manager << ", snap " << c.snap << ", escape " << c.escape);
    HeadlessCounters()->WindowManagerMoves = c.manager;
    TLogForm* f = c.snap ? New<TSnapForm>() : New<TLogForm>();
    f->SetName(u"F");
    f->SetBounds(100, 100, 400, 300);
    f->SetPosition(poDesigned);
    f->Show();
    // WM_LBUTTONUP is watched although no case expects it: a release that leaked through to the
    // client area would show in the log.
    gWatch = {WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE, WM_LBUTTONUP};
    gLog.clear();
    // Down on the caption, two moves (the second far off the window), up.
    driver->MouseAt({300, 120}, WM_LBUTTONDOWN);
    driver->MouseAt({330, 100}, WM_MOUSEMOVE);
    if (c.escape) driver->PressKey(VK_ESCAPE);
    driver->MouseAt({360, 90}, WM_MOUSEMOVE);
    driver->MouseAt({360, 90}, WM_LBUTTONUP);
    EXPECT_EQ(gLog, c.log);
    EXPECT_EQ(TPoint(f->Left(), f->Top()), c.place);
    const THeadlessWindow& w = HeadlessCounters()->Windows[f->Handle()];
    EXPECT_EQ(w.Bounds, Bounds(c.place.X, c.place.Y, 400, 300));
    // The backend is offered the drag in each case, with the point of the press; the layer moves
    // the form itself when the manager does not take it.
    EXPECT_EQ(w.MoveDrags, 1);
    EXPECT_EQ(w.MoveDragAt, TPoint(300, 120));
    // Afterwards the mouse is the controls' again.
    driver->MouseAt({c.place.X + 200, c.place.Y + 150}, WM_MOUSEMOVE);
    // The button is up, so a plain move must not drag the form further.
    EXPECT_EQ(TPoint(f->Left(), f->Top()), c.place);
    FreeObj(f);
  }
  // The last case left this on, and the drag of the form below has to be the layer's, not the
  // manager's.
  HeadlessCounters()->WindowManagerMoves = false;
  // A form freed during its move leaves the mouse to the others.
  TLogForm* gone = NewForm(u"Gone");
  gone->Show();
  driver->MouseAt({300, 120}, WM_LBUTTONDOWN);
  driver->MouseAt({320, 130}, WM_MOUSEMOVE);
  // Freed with the button still down and the move under way. The mouse must not stay bound to the
  // dead window, or the next form would miss its WM_MOUSEMOVE.
  FreeObj(gone);
  TLogForm* next = NewForm(u"Next");
  next->Show();
  gWatch = {WM_MOUSEMOVE};
  gLog.clear();
  driver->MouseAt({300, 250}, WM_MOUSEMOVE);
  EXPECT_EQ(gLog, Log{u"Next:WM_MOUSEMOVE"});
  FreeObj(next);
}

TEST_F(FormsTest, TheThickFrameAnswersItsEdgesAndCornersWithTheirCursors) {
  // At (100, 100), 400x300: a sizeable frame 8 wide with corners a caption (23) long; a
  // dialog's fixed frame (3) sizes nothing.
  constexpr Integer crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9;
  // A corner reaches further along an edge than the border is wide: (120, 103) is 3 pixels down in
  // the top border and 20 from the left, less than 23, so it answers HTTOPLEFT. (300, 103) is
  // clear of both corners and answers HTTOP. Opposite corners share a cursor.
  struct Hit {
    TFormBorderStyle border;
    TPoint pt;
    LRESULT hit;
    Integer cursor;
  } hits[] = {
      {bsSizeable, {103, 104}, HTTOPLEFT, crSizeNWSE},     {bsSizeable, {120, 103}, HTTOPLEFT, crSizeNWSE},
      {bsSizeable, {103, 120}, HTTOPLEFT, crSizeNWSE},     {bsSizeable, {300, 103}, HTTOP, crSizeNS},
      {bsSizeable, {497, 104}, HTTOPRIGHT, crSizeNESW},    {bsSizeable, {497, 200}, HTRIGHT, crSizeWE},
      {bsSizeable, {480, 397}, HTBOTTOMRIGHT, crSizeNWSE}, {bsSizeable, {497, 380}, HTBOTTOMRIGHT, crSizeNWSE},
      {bsSizeable, {300, 397}, HTBOTTOM, crSizeNS},        {bsSizeable, {103, 397}, HTBOTTOMLEFT, crSizeNESW},
      {bsSizeable, {103, 200}, HTLEFT, crSizeWE},          {bsSizeable, {300, 120}, HTCAPTION, crDefault},
      {bsSizeable, {300, 200}, HTCLIENT, crDefault},       {bsDialog, {101, 200}, HTBORDER, crDefault},
      {bsDialog, {300, 101}, HTBORDER, crDefault},         {bsDialog, {498, 398}, HTBORDER, crDefault},
  };
  for (const Hit& k : hits) {
    SCOPED_TRACE(testing::Message() << "border " << k.border << " at " << k.pt.X << "," << k.pt.Y);
    TLogForm* f = NewForm(u"F");
    f->SetBorderStyle(k.border);
    f->SetBounds(100, 100, 400, 300);
    f->Show();
    // Over the client area first, so the cursor is set anew.
    driver->MouseAt({300, 250}, WM_MOUSEMOVE);
    // 99 is a marker that no row expects: a row passes when the next move really writes the
    // cursor, even where crDefault was in force before.
    HeadlessCounters()->Windows[f->Handle()].Cursor = 99;
    EXPECT_EQ(SendMessage(f->Handle(), WM_NCHITTEST, 0, MakeLParam(k.pt.X, k.pt.Y)), k.hit);
    driver->MouseAt(k.pt, WM_MOUSEMOVE);
    EXPECT_EQ(HeadlessCounters()->Windows[f->Handle()].Cursor, k.cursor);
    FreeObj(f);
  }
}

// Dragging the left edge by 100 would leave a width of 300, so a minimum of 350 stops it at 500 -
// 350 = 150. Dragging the top by -90 would give a height of 390, so a maximum of 320 puts it at
// 400 - 320 = 80. An edge ignores movement along itself: {40, 9} on the left edge changes x and
// the width alone.
TEST_F(FormsTest, ADragOnTheFrameSizesTheFormWithinItsConstraintsUnlessTheWindowManagerTakesIt) {
  struct Case {
    // by is the whole drag, which the loop makes in two moves: half of it, then the rest.
    TPoint down, by;
    TRect bounds;
    // A value of 0 means no limit, so rows without constraints can leave them out.
    Integer minWidth = 0, maxHeight = 0;
    bool snap = false, escape = false, manager = false;
  } cases[] = {
      {{497, 200}, {50, 20}, Bounds(100, 100, 450, 300)},    {{497, 397}, {30, 30}, Bounds(100, 100, 430, 330)},
      {{103, 200}, {40, 9}, Bounds(140, 100, 360, 300)},     {{300, 103}, {5, -20}, Bounds(100, 80, 400, 320)},
      {{103, 103}, {10, 10}, Bounds(110, 110, 390, 290)},    {{497, 103}, {10, 10}, Bounds(100, 110, 410, 290)},
      {{103, 397}, {-10, 10}, Bounds(90, 100, 410, 310)},    {{300, 397}, {0, -50}, Bounds(100, 100, 400, 250)},
      // Constraints hold the moving edge; the opposite one stays.
      {{103, 200}, {100, 0}, Bounds(150, 100, 350, 300), 350}, {{497, 397}, {50, 50}, Bounds(100, 100, 450, 320), 0, 320},
      {{300, 103}, {0, -90}, Bounds(100, 80, 400, 320), 0, 320},
      // The form adjusts the rectangle (its right edge on a grid).
      {{497, 200}, {60, 0}, Bounds(100, 100, 450, 300), 0, 0, true},
      // Esc puts it back as it was.
      {{497, 397}, {50, 50}, Bounds(100, 100, 400, 300), 0, 0, false, true},
      // The manager sizes the window; the layer keeps out.
      {{497, 397}, {50, 50}, Bounds(100, 100, 400, 300), 0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "down " << c.down.X << "," << c.down.Y << " by " << c.by.X << "," << c.by.Y);
    HeadlessCounters()->WindowManagerMoves = c.manager;
    TLogForm* f = c.snap ? New<TSnapForm>() : New<TLogForm>();
    f->SetName(u"F");
    f->SetBounds(100, 100, 400, 300);
    f->SetPosition(poDesigned);
    f->Constraints()->SetMinWidth(c.minWidth);
    f->Constraints()->SetMaxHeight(c.maxHeight);
    f->Show();
    gWatch = {WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE, WM_LBUTTONUP};
    gLog.clear();
    // Asked before the press, while the frame is still where down points, and compared below with
    // the part the backend was told.
    LRESULT part = SendMessage(f->Handle(), WM_NCHITTEST, 0, MakeLParam(c.down.X, c.down.Y));
    driver->MouseAt(c.down, WM_LBUTTONDOWN);
    driver->MouseAt({c.down.X + c.by.X / 2, c.down.Y + c.by.Y / 2}, WM_MOUSEMOVE);
    if (c.escape) driver->PressKey(VK_ESCAPE);
    TPoint end{c.down.X + c.by.X, c.down.Y + c.by.Y};
    driver->MouseAt(end, WM_MOUSEMOVE);
    driver->MouseAt(end, WM_LBUTTONUP);
    // Esc ends the drag, so the second move brings no further WM_SIZING. With the manager in
    // charge the form sees none of these messages.
    Log expected = c.manager  ? Log{}
                   : c.escape ? Log{u"F:WM_ENTERSIZEMOVE", u"F:WM_SIZING", u"F:WM_EXITSIZEMOVE"}
                              : Log{u"F:WM_ENTERSIZEMOVE", u"F:WM_SIZING", u"F:WM_SIZING", u"F:WM_EXITSIZEMOVE"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(f->BoundsRect(), c.bounds);
    const THeadlessWindow& w = HeadlessCounters()->Windows[f->Handle()];
    EXPECT_EQ(w.Bounds, c.bounds);
    EXPECT_EQ(w.MoveDrags, 1);
    EXPECT_EQ(w.MoveDragHit, part);
    FreeObj(f);
  }
  // The last case left this on, and the flag sits in the shared counters, so it is switched off
  // for whatever runs next.
  HeadlessCounters()->WindowManagerMoves = false;
}

TEST_F(FormsTest, APressOnAnInactiveFormsFrameActivatesItAndItsReleaseComesBackOffEveryWindow) {
  struct Case {
    TFormBorderStyle border;
    TPoint down;
    bool manager;
  } cases[] = {
      {bsSizeable, {300, 120}, true},   // the caption, the manager moving it
      {bsSizeable, {300, 120}, false},  // the caption, the layer moving it
      {bsSizeable, {497, 200}, false},  // the right edge
      {bsDialog, {101, 200}, false},    // a fixed border: no drag at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "border " << c.border << " at " << c.down.X << "," << c.down.Y);
    HeadlessCounters()->WindowManagerMoves = c.manager;
    // Other stands clear of F (x 600 to 800 against 100 to 500) and is shown last, so it is active
    // and F is the inactive form that gets pressed.
    TLogForm* other = NewForm(u"Other");
    other->SetBounds(600, 100, 200, 200);
    TLogForm* f = NewForm(u"F");
    f->SetBorderStyle(c.border);
    f->SetBounds(100, 100, 400, 300);
    f->Show();
    other->Show();
    ASSERT_EQ(GetActiveWindow(), other->Handle());
    gWatch = {WM_MOUSEACTIVATE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_EXITSIZEMOVE};
    gLog.clear();
    driver->MouseAt(c.down, WM_LBUTTONDOWN);
    // Activation comes with the press itself and does not wait for the release.
    EXPECT_EQ(GetActiveWindow(), f->Handle());
    EXPECT_TRUE(f->Active());
    // Released far off every window: the frame still hears of it (or the drag ends).
    driver->MouseAt({2000, 2000}, WM_LBUTTONUP);
    // Where the layer runs a drag, the release ends it and shows as WM_EXITSIZEMOVE. A fixed
    // border starts no drag and the manager's drag is not the layer's, so there the release
    // arrives as WM_NCLBUTTONUP.
    bool dragged = !c.manager && c.border == bsSizeable;
    EXPECT_EQ(gLog, (Log{u"F:WM_MOUSEACTIVATE", u"F:WM_NCLBUTTONDOWN", dragged ? u"F:WM_EXITSIZEMOVE" : u"F:WM_NCLBUTTONUP"}));
    FreeObj(f);
    FreeObj(other);
  }
  HeadlessCounters()->WindowManagerMoves = false;
}

TEST_F(FormsTest, TheBackendHearsOfTheWindowOperations) {
  THeadlessCounters* c = HeadlessCounters();
  ASSERT_NE(c, nullptr);
  TLogForm* a = NewDialog(u"A");
  a->SetFormStyle(fsStayOnTop);
  a->SetCaption(u"First");
  a->Show();
  HWND ha = a->Handle();
  // Returns a copy of the window's record at the moment of the call, so the checks ask again after
  // each change. at throws for a window the backend does not know, where [] would add an empty
  // record.
  auto native = [&](HWND w) { return c->Windows.at(w); };
  EXPECT_TRUE(native(ha).TopMost);
  EXPECT_TRUE(native(ha).Visible);
  EXPECT_EQ(native(ha).Title, u"First");
  EXPECT_EQ(native(ha).Bounds, Bounds(100, 100, 400, 300));
  // Both the backend's record and the window's style bit have to follow the form style.
  a->SetFormStyle(fsNormal);
  EXPECT_FALSE(native(ha).TopMost);
  EXPECT_FALSE(GetWindowLong(ha, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Alpha: layered while AlphaBlend is on.
  a->SetAlphaBlendValue(180);
  // The value alone changes nothing: with AlphaBlend off the window stays at 255, fully opaque.
  EXPECT_EQ(native(ha).Alpha, 255);
  a->SetAlphaBlend(true);
  EXPECT_EQ(native(ha).Alpha, 180);
  // While the window is layered, a new value goes straight through to its attributes and to the
  // backend.
  a->SetAlphaBlendValue(90);
  Byte alpha = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(ha, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 90);
  EXPECT_EQ(native(ha).Alpha, 90);
  a->SetAlphaBlend(false);
  EXPECT_EQ(native(ha).Alpha, 255);
  EXPECT_FALSE(SetLayeredWindowAttributes(ha, 0, 10, LWA_ALPHA));  // not layered any more

  // Transient for the popup parent, and no longer once it goes.
  TLogForm* b = NewDialog(u"B");
  b->SetPopupParent(a);
  b->Show();
  EXPECT_EQ(native(b->Handle()).Owner, ha);
  b->SetPopupParent(nullptr);
  EXPECT_EQ(native(b->Handle()).Owner, 0u);
  b->Hide();
  EXPECT_FALSE(native(b->Handle()).Visible);

  // The cursor: the screen's when set, else the control's under the pointer.
  TControl* ed = driver->Need(u"A.Ed");
  ed->SetCursor(crIBeam);
  driver->MouseMove(ed, {5, 5});
  EXPECT_EQ(native(ha).Cursor, crIBeam);
  // No control lies at this point, so the form's own cursor applies.
  driver->MouseMove(a, {300, 200});
  EXPECT_EQ(native(ha).Cursor, crDefault);
  Screen()->SetCursor(crHourGlass);
  // Set on the main thread, the screen's cursor reaches the window at once, without a mouse move.
  EXPECT_EQ(native(ha).Cursor, crHourGlass);
  driver->MouseMove(ed, {5, 5});
  EXPECT_EQ(native(ha).Cursor, crHourGlass);
  Screen()->SetCursor(crDefault);

  // A capture grabs the pointer for its native window.
  SetCapture(static_cast<TWinControl*>(ed)->Handle());
  // The capture was set on the edit, but the grab belongs to the top-level window, the one the
  // backend has a record of.
  EXPECT_EQ(c->Grab, ha);
  ReleaseCapture();
  EXPECT_EQ(c->Grab, 0u);
  // Painting presents what it drew; so does a direct call.
  Integer presents = native(ha).Presents;
  EXPECT_GT(presents, 0);
  GuiBackend().Present(ha, nullptr, Rect(0, 0, 10, 10));
  EXPECT_EQ(native(ha).Presents, presents + 1);
  // Freeing B has to take its entry out of Windows and NativeWindows alike, or the sizes compared
  // below would differ.
  FreeObj(b);
  EXPECT_EQ(c->Windows.count(ha), 1u);
  EXPECT_EQ(c->Windows.size(), c->NativeWindows.size());
}

TEST_F(FormsTest, TaskWindowsAreTheThreadsVisibleEnabledTopLevelWindows) {
  TLogForm* a = NewDialog(u"A");
  TLogForm* b = NewDialog(u"B");
  TLogForm* hidden = NewDialog(u"H");
  a->Show();
  b->Show();
  // Creates the window without showing it: it exists, but must stay off the list and keep its
  // enabled state.
  hidden->HandleNeeded();
  TFocusState saved = SaveFocusState();
  EXPECT_EQ(saved.Active, b->Handle());
  // The argument is the one window to spare, as for a modal form. The result names the windows
  // this call disabled, so that the same ones can be enabled again.
  TTaskWindowList list = DisableTaskWindows(b->Handle());
  EXPECT_EQ(list, (TTaskWindowList{a->Handle()}));
  EXPECT_FALSE(IsWindowEnabled(a->Handle()));
  EXPECT_TRUE(IsWindowEnabled(b->Handle()));
  EXPECT_TRUE(IsWindowEnabled(hidden->Handle()));
  EnableTaskWindows(list);
  EXPECT_TRUE(IsWindowEnabled(a->Handle()));
  // All of them, topmost first; a window gone before the list comes back is passed over.
  list = DisableTaskWindows(0);
  EXPECT_EQ(list, (TTaskWindowList{b->Handle(), a->Handle()}));
  // B is destroyed while its handle is still in the list, so EnableTaskWindows meets a stale entry
  // first and must still get to A.
  FreeObj(b);
  EnableTaskWindows(list);
  EXPECT_TRUE(IsWindowEnabled(a->Handle()));
  // The enumeration stops when asked and sees only the given thread's windows.
  Integer seen = 0;
  struct Count {
    // The comma expression counts the window, then returns false to stop. So seen ends at 1
    // although A and H both have windows, and EnumThreadWindows returns false because it was
    // stopped.
    static bool First(HWND, LPARAM n) { return ++*reinterpret_cast<Integer*>(n), false; }
  };
  EXPECT_FALSE(EnumThreadWindows(TThread::CurrentThreadId(), &Count::First, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen, 1);
  seen = 0;
  // The id is meant to belong to no thread with windows: the callback is not called, and an
  // enumeration that ran to its end returns true.
  EXPECT_TRUE(EnumThreadWindows(TThread::CurrentThreadId() + 1000, &Count::First, reinterpret_cast<LPARAM>(&seen)));
  EXPECT_EQ(seen, 0);
  // The focus state comes back with a form that is still there.
  static_cast<TWinControl*>(driver->Need(u"A.OK"))->SetFocus();
  TFocusState focus = SaveFocusState();
  // Showing H takes the activation from A, so the restore below has something to undo.
  hidden->Show();
  EXPECT_EQ(GetActiveWindow(), hidden->Handle());
  RestoreFocusState(focus);
  EXPECT_EQ(GetActiveWindow(), a->Handle());
  // The focused control comes back as well, not just the active form.
  EXPECT_EQ(driver->FocusedControl()->Name(), u"OK");
}

// The caption of a top-level form, as the default frame draws and answers it.
class CaptionTest : public FormsTest {
 protected:
  // A pixel of the form's snapshot, window coordinates.
  COLORREF FramePixel(TCustomForm* f, const std::string& name, TPoint at) {
    // The name is widened character by character, which suits plain ASCII names.
    std::string path = StringToUTF8(Snapshot(f, String(name.begin(), name.end())));
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // The point is used as it is, without the frame offset that SnapshotPixel adds, because the
    // caption lies outside the client area.
    COLORREF c = PixelOf(s, at.X, at.Y);
    cairo_surface_destroy(s);
    return c;
  }
  static LRESULT HitAt(TCustomForm* f, TPoint screen) {
    return SendMessage(f->Handle(), WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y));
  }
};

TEST_F(CaptionTest, TheCaptionShowsTheTitleAndTheButtonsOfTheStyle) {
  TLogForm* f = NewForm(u"F");
  f->SetBounds(100, 100, 230, 70);
  f->SetCaption(u"Nastavení ovladače pro příkazy a výpisy");  // too long: it ends in an ellipsis
  f->Show();
  PumpUntilIdle();
  std::string picture = StringToUTF8(Snapshot(f, u"caption-sizeable"));
  CheckGoldenPng(picture, GoldenPath("caption-sizeable"));
  // Another form active: the title keeps its readable pair, the buttons' boxes go flat.
  const TPoint band{10, 9}, closeEdge{201, 10};
  // closeEdge is the top-left pixel of the close button: 230 - border 8 - gap 2 - button 19 = 201
  // across, and 8 + 2 = 10 down. It is sampled while F is active, as the reference for both later
  // checks.
  const COLORREF raised = FramePixel(f, "caption-active", closeEdge);
  TLogForm* other = NewForm(u"Other");
  other->SetBounds(400, 400, 100, 100);
  other->Show();
  PumpUntilIdle();
  EXPECT_EQ(FramePixel(f, "caption-inactive", band), static_cast<COLORREF>(ColorToRGB(clActiveCaption)));
  EXPECT_NE(FramePixel(f, "caption-inactive", closeEdge), raised);
  // Hiding Other makes F active again, and the button's edge must return to its first colour.
  other->Hide();
  PumpUntilIdle();
  EXPECT_EQ(FramePixel(f, "caption-active", band), static_cast<COLORREF>(ColorToRGB(clActiveCaption)));
  EXPECT_EQ(FramePixel(f, "caption-active", closeEdge), raised);
}

TEST_F(CaptionTest, TheHitTestFindsTheButtonsOfTheStyle) {
  // Forms of 300x200 at (100, 100). Sizeable: caption (8, 8)-(292, 31), buttons of 19 from
  // x 290 leftwards 2 apart. Dialog: caption (3, 3)-(297, 26). Tool window: caption 17 high.
  struct Case {
    // On the sizeable form the first button ends before 300 - 8 - 2 = 290 and covers x 271 to 289,
    // the second 250 to 268 and the third 229 to 247. So 280, 259 and 238 are their middles, and
    // 270 falls into a gap.
    TFormBorderStyle style;
    // On a sizeable form one size icon is enough to bring both size buttons, and they take the
    // slot from help. A dialog has no size buttons, so help shows there even with biMinimize set.
    TBorderIcons icons;
    TPoint at;  // window coordinates
    LRESULT hit;
  } cases[] = {
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, {280, 20}, HTCLOSE},
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, {259, 20}, HTMAXBUTTON},
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, {238, 20}, HTMINBUTTON},
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, {270, 20}, HTCAPTION},  // between two buttons
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, {100, 20}, HTCAPTION},
      {bsSingle, biSystemMenu | biMinimize | biMaximize, {1, 100}, HTBORDER},
      {bsSizeable, biSystemMenu | biMinimize | biMaximize, {100, 100}, HTCLIENT},
      {bsSizeable, biSystemMenu | biMinimize, {259, 20}, HTMAXBUTTON},  // shown greyed
      {bsSizeable, biSystemMenu | biHelp, {259, 20}, HTHELP},
      {bsSizeable, biSystemMenu | biHelp | biMaximize, {259, 20}, HTMAXBUTTON},
      {bsSizeable, biMinimize | biMaximize, {280, 20}, HTCAPTION},  // no system menu, no buttons
      {bsDialog, biSystemMenu, {285, 15}, HTCLOSE},
      {bsDialog, biSystemMenu, {264, 15}, HTCAPTION},
      {bsDialog, biSystemMenu | biHelp | biMinimize, {264, 15}, HTHELP},
      {bsToolWindow, biSystemMenu | biMaximize, {288, 11}, HTCLOSE},
      {bsToolWindow, biSystemMenu | biMaximize, {273, 11}, HTCAPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " icons " << static_cast<int>(c.icons) << " at "
                                    << c.at.X << "," << c.at.Y);
    TLogForm* f = NewForm(u"F");
    f->SetBorderStyle(c.style);
    f->SetBorderIcons(c.icons);
    f->SetBounds(100, 100, 300, 200);
    f->Show();
    // The table counts from the window's corner while HitAt takes screen coordinates, hence the
    // form's origin of 100 is added.
    EXPECT_EQ(HitAt(f, {100 + c.at.X, 100 + c.at.Y}), c.hit);
    FreeObj(f);
  }
}

TEST_F(CaptionTest, AButtonActsOnItsReleaseOverIt) {
  // A 300x200 sizeable form at (100, 100): close at x 371..390, maximize 350..369 on screen,
  // the rows 110..128.
  const TPoint close{380, 120}, maximize{359, 120}, caption{200, 120};
  struct Case {
    const char* name;
    std::vector<TPoint> path;  // down at the first, moves, up at the last
    Log log;
    bool visible;
  } cases[] = {
      {"close", {close, close}, {u"F:WM_SYSCOMMAND"}, false},
      {"off and back", {close, caption, close}, {u"F:WM_SYSCOMMAND"}, false},
      {"off the button", {close, caption}, {}, true},
      {"onto another button", {close, maximize}, {}, true},
      {"maximize", {maximize, maximize}, {u"F:WM_SYSCOMMAND"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLogForm* f = NewForm(u"F");
    f->SetBorderStyle(bsSizeable);
    f->SetBounds(100, 100, 300, 200);
    f->Show();
    // The buttons act through WM_SYSCOMMAND, so an empty log means that the release did nothing.
    gWatch = {WM_SYSCOMMAND};
    gLog.clear();
    driver->MouseAt(c.path.front(), WM_LBUTTONDOWN);
    // Starts at 1, as the press was made at the first point. For {close, close} this is one move
    // on the spot before the release.
    for (size_t i = 1; i < c.path.size(); ++i) driver->MouseAt(c.path[i], WM_MOUSEMOVE);
    // The release must land on the button that was pressed: leaving it and coming back still
    // counts, ending on another button does not.
    driver->MouseAt(c.path.back(), WM_LBUTTONUP);
    PumpUntilIdle();
    EXPECT_EQ(gLog, c.log);
    EXPECT_EQ(f->Visible(), c.visible);
    // Afterwards the mouse is the controls' again: a press on the caption moves the form.
    gWatch = {WM_ENTERSIZEMOVE};
    gLog.clear();
    if (f->Visible()) {
      // A maximized window stays put.
      const bool zoomed = GetWindowLong(f->Handle(), GWL_STYLE) & WS_MAXIMIZE;
      // Read from the form, since the maximize case has moved it; 20 rows down is inside the
      // caption in either state.
      const TPoint bar{f->Left() + 100, f->Top() + 20};
      driver->MouseAt(bar, WM_LBUTTONDOWN);
      // The press may have started a move, which has to end before the form is freed.
      driver->MouseAt(bar, WM_LBUTTONUP);
      EXPECT_EQ(gLog, zoomed ? Log{} : Log{u"F:WM_ENTERSIZEMOVE"});
    }
    FreeObj(f);
  }
}

TEST_F(CaptionTest, TheButtonLooksPushedWhileHeldOverIt) {
  TLogForm* f = NewForm(u"F");
  f->SetBorderStyle(bsSizeable);
  f->SetBounds(100, 100, 300, 200);
  f->Show();
  PumpUntilIdle();
  // The close button's top-left pixel: the raised edge's light, the sunken edge's shadow.
  const TPoint corner{271, 10};
  const COLORREF raised = FramePixel(f, "caption-raised", corner);
  // On screen this is the middle of the close button, (280, 20) in the window.
  driver->MouseAt({380, 120}, WM_LBUTTONDOWN);
  PumpUntilIdle();
  const COLORREF pushed = FramePixel(f, "caption-pushed", corner);
  EXPECT_NE(pushed, raised);
  driver->MouseAt({200, 250}, WM_MOUSEMOVE);  // off it, over the client area
  PumpUntilIdle();
  EXPECT_EQ(FramePixel(f, "caption-off", corner), raised);
  // The mouse button is still down, so coming back over the close button must push it in again.
  driver->MouseAt({380, 120}, WM_MOUSEMOVE);
  PumpUntilIdle();
  EXPECT_EQ(FramePixel(f, "caption-back", corner), pushed);
  // Released away from the button, so it is drawn raised again and the form stays open.
  driver->MouseAt({200, 250}, WM_LBUTTONUP);
  PumpUntilIdle();
  EXPECT_EQ(FramePixel(f, "caption-released", corner), raised);
  EXPECT_TRUE(f->Visible());
}

TEST_F(CaptionTest, TheSizeButtonsMaximizeRestoreAndMinimize) {
  TLogForm* f = NewForm(u"F");
  f->SetBorderStyle(bsSizeable);
  f->SetBounds(100, 100, 300, 200);
  f->Show();
  // The expected maximized bounds are read from the backend's primary monitor, so the test does
  // not depend on a particular screen size.
  TRect work{};
  for (const TMonitorInfo& m : GuiBackend().Monitors())
    if (m.Primary) work = m.WorkArea;
  auto click = [&](TPoint at) {
    driver->MouseAt(at, WM_LBUTTONDOWN);
    driver->MouseAt(at, WM_LBUTTONUP);
    PumpUntilIdle();
  };
  click({359, 120});
  EXPECT_EQ(f->BoundsRect(), work);
  EXPECT_TRUE(GetWindowLong(f->Handle(), GWL_STYLE) & WS_MAXIMIZE);
  // The same button, now at the maximized caption's right, restores.
  TPoint restore{work.Right - 8 - 2 - 21 - 10, work.Top + 8 + 12};
  EXPECT_EQ(HitAt(f, restore), HTMAXBUTTON);
  click(restore);
  // The bounds from before the maximizing must have been kept apart, because the form's current
  // ones were replaced by the work area.
  EXPECT_EQ(f->BoundsRect(), Bounds(100, 100, 300, 200));
  EXPECT_FALSE(GetWindowLong(f->Handle(), GWL_STYLE) & WS_MAXIMIZE);
  // Minimizing is the platform's: it is asked, the form keeps its place.
  EXPECT_EQ(HitAt(f, {338, 120}), HTMINBUTTON);
  click({338, 120});
  // The headless backend counts the request and leaves the window where it is.
  EXPECT_EQ(HeadlessCounters()->Windows[f->Handle()].Iconifies, 1);
  EXPECT_EQ(f->BoundsRect(), Bounds(100, 100, 300, 200));
}

TEST_F(CaptionTest, TheCloseButtonEndsAModalFormWithCancel) {
  TLogForm* main = NewForm(u"Main");
  main->Show();
  TLogForm* dlg = NewDialog(u"Dlg");
  dlg->SetBorderStyle(bsDialog);
  dlg->SetBounds(100, 100, 300, 200);
  driver->ExpectModal(u"Dlg", [&](TGuiDriver& d, TCustomForm*) {
    // The dialog's close: x 276..295, rows 5..24 of the window.
    d.MouseAt({385, 115}, WM_LBUTTONDOWN);
    d.MouseAt({385, 115}, WM_LBUTTONUP);
  });
  // The result does not come from the dialog's Cancel button, which is not clicked: closing a
  // modal form by its frame gives mrCancel by itself.
  EXPECT_EQ(dlg->ShowModal(), mrCancel);
  EXPECT_FALSE(dlg->Visible());
  EXPECT_EQ(driver->PendingExpectations(), 0);
}

}  // namespace

TEST_F(FormsTest, AFocusedControlMovedToAnotherFormLeavesItsFormsActiveControl) {
  TLogForm* a = NewDialog(u"A");
  TLogForm* b = NewDialog(u"B");
  a->Show();
  TControl* ed = driver->Need(u"A.Ed");
  ASSERT_EQ(a->ActiveControl(), ed);
  // The edit has the focus when it leaves. A must drop it as its active control at that moment,
  // and its FocusedControl falls back to the form itself.
  ed->SetParent(b);
  EXPECT_EQ(a->ActiveControl(), nullptr);
  EXPECT_EQ(a->FocusedControl(), a);
  // Freed in its new form, it leaves nothing behind in the old one.
  FreeObj(ed);
  // Showing B and then focusing A makes A turn to its active control again. A pointer kept from
  // before the move would now lead to the freed edit.
  b->Show();
  a->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(a->ActiveControl(), nullptr);
}
