// A field disabled while the program works takes no keys a person types in the real window:
// at once, and after the person switches away and back (Alt+Tab under the installed window
// manager; without one, the server's focus moved as another program takes it); nor the
// character of the Enter whose handler disabled it.
#include "X11Fixture.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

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

}  // namespace
