// A field disabled while the program works takes no keys a person types in the real window:
// at once, and after the person switches away and back (Alt+Tab under the installed window
// manager; without one, the server's focus moved as another program takes it); nor the
// character of the Enter whose handler disabled it. A window a modal dialog disabled,
// activated by the person, brings the dialog forward with the keyboard; the keyboard given to
// another program stays there until the person clicks into the program.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "X11Fixture.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

// The dialog runs modal while the person acts on a thread of their own, then presses Return
// (its default button); what went wrong instead (`failed`) is told and the dialog closed.
TModalResult RunModal(TXPeer& peer, TForm* dialog, const std::function<void(std::string& failed)>& act) {
  std::string failed;
  const HWND wnd = dialog->Handle();
  std::thread person([&] {
    act(failed);
    if (failed.empty())
      peer.Key("Return");
    else
      PostMessage(wnd, WM_CLOSE, 0, 0);
  });
  const TModalResult result = dialog->ShowModal();
  person.join();
  EXPECT_EQ(failed, "");
  return result;
}

// The person acts a moment after the program: the server tells the two apart only by the
// millisecond, and a focus the program asked for in the same one would still be granted.
void PersonsMoment() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// A dialog with a field and a default OK; its activations counted, for the person to wait on.
struct TTypedDialog {
  TForm* Form;
  TEdit* Typed;
  std::atomic<int> Got{0};
  TTypedDialog(TForm* form, const TRect& bounds) : Form(form), Typed(New<TEdit>(form)) {
    form->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    Typed->SetBounds(10, 10, 90, 24);
    Typed->SetParent(form);
    auto* ok = New<TButton>(form);
    ok->SetBounds(10, 100, 90, 24);
    ok->SetParent(form);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    form->OnActivate = {this, &TTypedDialog::Activate};
    form->HandleNeeded();
  }
  void Activate(TObject*) { ++Got; }
};

TEST_F(X11BackendTest, ADisabledEditTakesNoTypedKeysNeitherAtOnceNorAfterSwitchingAwayAndBack) {
  TWindowManager manager(xvfb->Name());
  if (manager.Running()) {
    ASSERT_TRUE(PumpUntil([&] { return peer->ManagerRunning(); }));
  }
  TForm* other = ShowMapped(u"Other");
  TForm* f = ShowMapped(u"Saving");
  auto* a = Add<TEdit>(f, u"A", 10, 10);
  auto* b = Add<TEdit>(f, u"B", 10, 44);
  f->HandleNeeded();
  const unsigned long xf = XWin(f), xOther = XWin(other);
  ASSERT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == xf && GetActiveWindow() == f->Handle(); }));
  const TPoint at = Centre(a);
  // Clicked, the field shows its caret before the person types (a key read before the click
  // is handled goes where the focus was).
  peer->Click(at.X, at.Y);
  ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == a->Handle(); }));
  peer->Type("ab");
  ASSERT_TRUE(PumpApplicationUntil([&] { return a->Text() == u"ab"; })) << StringToUTF8(a->Text());

  // Disabled while it has the keyboard: the keys reach no field; Tab then moves on.
  a->SetEnabled(false);
  peer->Type("typed");
  peer->Key("BackSpace");
  peer->Key("BackSpace");
  peer->Key("Tab");
  peer->Type("x");
  EXPECT_TRUE(PumpApplicationUntil([&] { return b->Text() == u"x"; })) << StringToUTF8(b->Text());
  EXPECT_EQ(a->Text(), u"ab");

  // Away in another window while it is disabled: back, the keyboard is not its.
  a->SetEnabled(true);
  peer->Click(at.X, at.Y);
  ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == a->Handle(); }));
  auto switchTo = [&](unsigned long to) {
    if (manager.Running())
      peer->Chord({"Alt_L", "Tab"});
    else
      peer->FocusWindow(to);
    return PumpApplicationUntil([&] { return peer->Focus() == to; });
  };
  ASSERT_TRUE(switchTo(xOther)) << "the other window did not get the keyboard";
  ASSERT_TRUE(PumpApplicationUntil([&] { return GetActiveWindow() == other->Handle(); }));
  a->SetEnabled(false);
  ASSERT_TRUE(switchTo(xf)) << "the form did not get the keyboard back";
  ASSERT_TRUE(PumpApplicationUntil([&] { return GetActiveWindow() == f->Handle(); }));
  // The form gives the keyboard to the first field that takes it (which selects its text).
  EXPECT_EQ(GetFocus(), b->Handle());
  peer->Type("typed");
  peer->Key("BackSpace");
  peer->Key("BackSpace");
  EXPECT_TRUE(PumpApplicationUntil([&] { return b->Text() == u"typ"; })) << StringToUTF8(b->Text());
  EXPECT_EQ(a->Text(), u"ab");
  EXPECT_NE(GetFocus(), a->Handle());
  FreeObj(f);
  FreeObj(other);
}

// A form that confirms a field: Enter disables it and moves on to a memo, and the person types
// on without waiting. The Enter's character stays the field's; the memo gets what came after.
TEST_F(X11BackendTest, AnEnterThatDisablesItsFieldGivesTheNextControlOnlyTheKeysTypedAfter) {
  // Under the installed window manager, where there is one.
  TWindowManager manager(xvfb->Name());
  if (manager.Running()) {
    ASSERT_TRUE(PumpUntil([&] { return peer->ManagerRunning(); }));
  }
  TForm* f = ShowMapped(u"Confirming");
  auto* a = Add<TEdit>(f, u"A", 10, 10);
  auto* memo = Add<TMemo>(f, u"M", 10, 44);
  struct TConfirm {
    TEdit* field;
    TMemo* next;
    void KeyDown(TObject*, Word& key, TShiftState) {
      if (key != VK_RETURN) return;
      field->SetEnabled(false);
      next->SetFocus();
    }
  } confirm{a, memo};
  a->OnKeyDown = TKeyEvent(&confirm, &TConfirm::KeyDown);
  f->HandleNeeded();
  const unsigned long xf = XWin(f);
  ASSERT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == xf && GetActiveWindow() == f->Handle(); }));
  const TPoint at = Centre(a);
  peer->Click(at.X, at.Y);
  ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == a->Handle(); }));
  peer->Type("ab");
  peer->Key("Return");
  peer->Type("xy");
  EXPECT_TRUE(PumpApplicationUntil([&] { return memo->Text() == u"xy"; })) << StringToUTF8(memo->Text());
  EXPECT_EQ(a->Text(), u"ab");
  FreeObj(f);
}

// The settings dialog under the profiler, the profiler's modal dialog over the profiler: however
// the person activates the settings dialog (a task bar, Alt+Tab, a switcher's focus and raise,
// a click), the modal dialog comes forward above it and the keys typed then reach it; also when
// the keyboard comes back to the dialog where it stands, under the settings dialog.
TEST_F(X11BackendTest, ActivatingAWindowAModalDialogDisabledBringsTheDialogForward) {
  PM_UNDER_WINDOW_MANAGER();
  TForm* settings = NewForm(u"Settings");
  settings->SetBounds(20, 20, 300, 240);
  settings->Show();
  TForm* profiler = NewForm(u"Profiler");
  profiler->SetBounds(360, 20, 300, 240);
  profiler->Show();
  // Both on the screen and the profiler with the keyboard, as the person sees them before the
  // dialog comes: windows the manager maps later would take the keyboard from the dialog.
  ASSERT_TRUE(PumpApplicationUntil([&] {
    return peer->Viewable(XWin(settings)) && peer->Focus() == XWin(profiler) &&
           GetActiveWindow() == profiler->Handle();
  }));
  TForm* dialog = NewForm(u"Threads");
  dialog->SetBounds(390, 60, 240, 160);
  auto* typed = Add<TEdit>(dialog, u"Typed", 10, 10);
  auto* ok = Add<TButton>(dialog, u"OK", 10, 100);
  ok->SetCaption(u"OK");
  ok->SetDefault(true);
  ok->SetModalResult(mrOk);
  // The dialog's own news, for the person to wait on: it lost the keyboard, it has it again.
  struct TActivations {
    std::atomic<int> Lost{0}, Got{0};
    void Activate(TObject*) { ++Got; }
    void Deactivate(TObject*) { ++Lost; }
  } activations;
  dialog->OnActivate = {&activations, &TActivations::Activate};
  dialog->OnDeactivate = {&activations, &TActivations::Deactivate};
  dialog->HandleNeeded();
  const unsigned long xSettings = XWin(settings), xDialog = XWin(dialog);
  const TPoint inSettings{settings->Left() + 150, settings->Top() + 150};
  const TModalResult result = RunModal(*peer, dialog, [&](std::string& failed) {
    auto above = [&] {
      const std::vector<unsigned long> order = peer->Clients();
      const auto s = std::find(order.begin(), order.end(), xSettings);
      const auto d = std::find(order.begin(), order.end(), xDialog);
      return s != order.end() && d != order.end() && d > s;
    };
    const struct {
      const char* how;
      std::function<void()> act;
    } ways[] = {{"a task bar's request", [&] { peer->Activate(xSettings); }},
                {"a task bar's request, the keyboard then given to the dialog below",
                 [&] {
                   peer->Activate(xSettings);
                   if (peer->WaitFocused(xSettings)) peer->FocusWindow(xDialog);
                 }},
                {"Alt+Tab", [&] { peer->Chord({"Alt_L", "Tab"}); }},
                {"a switcher's focus and raise", [&] { peer->FocusWindow(xSettings), peer->Raise(xSettings); }},
                {"a click", [&] { peer->Click(inSettings.X, inSettings.Y); }}};
    if (!peer->WaitViewable(xDialog) || !peer->WaitFocused(xDialog) ||
        !peer->Until([&] { return activations.Got > 0; }))
      failed = "the dialog did not come up";
    char key = '1';
    for (const auto& way : ways) {
      if (!failed.empty()) break;
      const int lost = activations.Lost, got = activations.Got;
      // As a person would, again when nothing happened: a busy manager may take the keyboard
      // for Alt+Tab only after the keys went up, and then does nothing.
      for (int attempt = 0; attempt < 5 && activations.Lost == lost; ++attempt) {
        way.act();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
        while (activations.Lost == lost && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (activations.Lost == lost)
        failed = std::string("the settings dialog was not activated by ") + way.how;
      else if (!peer->Until([&] { return activations.Got > got && peer->Focus() == xDialog && above(); }))
        failed = std::string("the modal dialog did not come forward after ") + way.how;
      else
        peer->Type(std::string(1, key++));
    }
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(typed->Text(), u"12345");
  FreeObj(dialog);
  FreeObj(profiler);
  FreeObj(settings);
}

// The person clicks the window a modal dialog disabled and types on at once: the key typed
// while that window still has the keyboard, the dialog not forward yet, is the dialog's. (No
// window manager: the server's focus is given to the disabled window as a click would.)
TEST_F(X11BackendTest, AKeyTypedAtOnceWhileTheDisabledWindowHasTheKeyboardIsTheModalDialogs) {
  TForm* owner = ShowMapped(u"Owner");
  TTypedDialog dialog(NewForm(u"Dialog"), Bounds(200, 120, 240, 160));
  const unsigned long xOwner = XWin(owner), xDialog = XWin(dialog.Form);
  const TModalResult result = RunModal(*peer, dialog.Form, [&](std::string& failed) {
    if (!peer->WaitViewable(xDialog) || !peer->WaitFocused(xDialog) || !peer->Until([&] { return dialog.Got > 0; })) {
      failed = "the dialog did not come up";
    } else {
      peer->FocusWindow(xOwner);
      peer->Type("1");
      if (!peer->Until([&] { return peer->Focus() == xDialog; })) failed = "the dialog did not take the keyboard back";
      peer->Type("2");
    }
  });
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialog.Typed->Text(), u"12");
  FreeObj(dialog.Form);
  FreeObj(owner);
}

// The keyboard goes to another program right after the modal dialog comes up, and again right
// after the dialog came forward: it stays there until the person turns to the program, whatever
// the layer still had pending then (its focus at the dialog's map, heard of only after the
// keyboard left; its look, 300 ms on, at a window the dialog disabled that the keyboard passed).
TEST_F(X11BackendTest, TheKeyboardGivenToAnotherProgramAsAModalDialogComesForwardStaysThere) {
  PM_UNDER_WINDOW_MANAGER();
  TForm* owner = NewForm(u"Settings");
  owner->Show();
  ASSERT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == XWin(owner) && GetActiveWindow() == owner->Handle(); }));
  TTypedDialog dialog(NewForm(u"Threads"), Bounds(390, 60, 240, 160));
  const unsigned long xOwner = XWin(owner), xDialog = XWin(dialog.Form);
  const TPoint inOwner{owner->Left() + 150, owner->Top() + 150};
  const unsigned long elsewhere = peer->Cover(700, 560, 20, 20);
  // As the dialog comes up with the keyboard and before the layer hears of its map, the person
  // clicks into another program. The person's thread waits for it.
  std::atomic<bool> cameUp{false};
  TModalDriverHook before = SetModalDriverHook([&](TCustomForm* f) {
    if (f == dialog.Form && peer->WaitViewable(xDialog) && peer->WaitFocused(xDialog)) {
      PersonsMoment();
      peer->FocusWindow(elsewhere);
      cameUp = true;
    }
    return false;
  });
  TScopeExit unhook([&] { SetModalDriverHook(std::move(before)); });
  const TModalResult result = RunModal(*peer, dialog.Form, [&](std::string& failed) {
    if (!TXPeer::Until([&] { return cameUp.load(); })) {
      failed = "the dialog did not come up with the keyboard";
      return;
    }
    const struct {
      const char* how;
      std::function<void()> away;
    } ways[] = {{"as the dialog came up", [] {}},
                // In one instant: a keyboard found resting on the disabled window (a person's
                // activation of it) rightly brings the dialog forward.
                {"through the window the dialog disabled", [&] { peer->FocusThrough({xOwner, elsewhere}); }}};
    char key = '1';
    for (const auto& way : ways) {
      way.away();
      // Long enough for whatever the layer had pending.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (const unsigned long focus = peer->Focus(); focus != elsewhere) {
        failed = std::string("the program took the keyboard back, given away ") + way.how +
                 (focus == xDialog ? " (to the dialog)" : focus == xOwner ? " (to the disabled window)" : "");
        return;
      }
      // The person turns to the program: a click in the disabled window brings the dialog.
      const int got = dialog.Got;
      peer->Click(inOwner.X, inOwner.Y);
      if (!peer->Until([&] { return dialog.Got > got && peer->Focus() == xDialog; })) {
        failed = std::string("a click did not bring the dialog forward after the keyboard went away ") + way.how;
        return;
      }
      peer->Type(std::string(1, key++));
    }
  });
  peer->DestroyWindow(elsewhere);
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialog.Typed->Text(), u"12");
  FreeObj(dialog.Form);
  FreeObj(owner);
}

// No window manager gives the keyboard on a click: once another program has it, a click into
// the program's own window takes it back, a form's field and a modal dialog alike, and the keys
// typed then are the program's.
TEST_F(X11BackendTest, WithNoWindowManagerAClickInTheProgramsWindowTakesTheKeyboardBack) {
  TForm* owner = ShowMapped(u"Settings");
  auto* field = Add<TEdit>(owner, u"Program", 10, 40);
  const unsigned long xOwner = XWin(owner), elsewhere = peer->Cover(700, 560, 20, 20);
  ASSERT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == xOwner && GetActiveWindow() == owner->Handle(); }));
  peer->FocusWindow(elsewhere);
  const TPoint inField = Centre(field);
  peer->Click(inField.X, inField.Y);
  EXPECT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == xOwner; })) << "the click left the keyboard elsewhere";
  peer->Type("abc");
  EXPECT_TRUE(PumpApplicationUntil([&] { return field->Text() == u"abc"; })) << StringToUTF8(field->Text());

  TTypedDialog dialog(NewForm(u"Folder"), Bounds(390, 60, 240, 160));
  const unsigned long xDialog = XWin(dialog.Form);
  const TPoint onDialog = Centre(dialog.Typed);
  const TModalResult result = RunModal(*peer, dialog.Form, [&](std::string& failed) {
    if (!peer->WaitViewable(xDialog) || !peer->WaitFocused(xDialog)) {
      failed = "the dialog did not come up with the keyboard";
      return;
    }
    PersonsMoment();
    peer->FocusWindow(elsewhere);
    peer->Click(onDialog.X, onDialog.Y);
    if (!peer->Until([&] { return peer->Focus() == xDialog; })) {
      failed = "a click on the dialog left the keyboard elsewhere";
      return;
    }
    peer->Type("abc");
  });
  peer->DestroyWindow(elsewhere);
  EXPECT_EQ(result, mrOk);
  EXPECT_EQ(dialog.Typed->Text(), u"abc");
  FreeObj(dialog.Form);
  FreeObj(owner);
}

// A busy manager answers the program's activation late. The keyboard went through both windows
// the dialog disabled (heard of once the dialog's loop runs): the layer asks the manager to
// bring the dialog forward once, not once a window, or the second answer would take the
// keyboard from the program the person went on to after the first.
TEST_F(X11BackendTest, ABringForwardTheManagerHasYetToAnswerIsNotAskedAgain) {
  TForm* settings = ShowMapped(u"Settings");
  TForm* profiler = ShowMapped(u"Profiler");
  TTypedDialog dialog(NewForm(u"Threads"), Bounds(390, 60, 240, 160));
  const unsigned long xDialog = XWin(dialog.Form), elsewhere = peer->Cover(700, 560, 20, 20);
  std::atomic<bool> passed{false};
  TModalDriverHook before = SetModalDriverHook([&](TCustomForm* f) {
    if (f == dialog.Form && peer->WaitViewable(xDialog)) {
      PersonsMoment();
      peer->ActAsManager(true, {"_NET_ACTIVE_WINDOW"});
      peer->FocusWindow(XWin(settings));
      peer->FocusWindow(XWin(profiler));
      passed = true;
    }
    return false;
  });
  TScopeExit unhook([&] { SetModalDriverHook(std::move(before)); });
  const TModalResult result = RunModal(*peer, dialog.Form, [&](std::string& failed) {
    TXPeer::TRequest asked;
    if (!TXPeer::Until([&] { return passed.load(); }) ||
        !TXPeer::Until([&] { return peer->TakeRequest("_NET_ACTIVE_WINDOW", asked); })) {
      failed = std::string("the dialog was not asked forward") +
               (peer->Focus() == xDialog ? " (it took the keyboard itself)" : "");
      return;
    }
    // The manager's late answer, then the person's click into another program.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    peer->FocusWindow(asked.Window);
    peer->FocusWindow(elsewhere);
    for (int i = 0; i < 50; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(20)))
      if (peer->TakeRequest("_NET_ACTIVE_WINDOW", asked)) {
        failed = "the dialog was asked forward again";
        return;
      }
    // The person turns back to the dialog.
    peer->FocusWindow(xDialog);
  });
  peer->DestroyWindow(elsewhere);
  EXPECT_EQ(result, mrOk);
  FreeObj(dialog.Form);
  FreeObj(profiler);
  FreeObj(settings);
}

}  // namespace
