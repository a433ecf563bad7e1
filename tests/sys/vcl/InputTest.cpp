// Focus, tab order, the key path and mouse routing, driven through the real input path.
#include "FormsFixture.h"
#include "sys/vcl/ctl/StdCtrls.h"

// A control with the accelerator Alt+O: claims it as CM_DIALOGCHAR.
class TAccelControl : public TTestEdit {
  PM_CLASS(TAccelControl, TTestEdit)
 public:
  explicit TAccelControl(TComponent* owner = nullptr) : TTestEdit(owner) {}
  // Alt+O is answered before inherited::WndProc runs, so the log gets this control's own entry
  // instead of the base's CM_DIALOGCHAR one. The character may come in either case, so both are
  // matched. Any other character, such as z, goes on to the base and is logged there as
  // Acc:CM_DIALOGCHAR.
  void WndProc(TMessage& msg) override {
    if (msg.Msg == CM_DIALOGCHAR && (msg.WParam == u'o' || msg.WParam == u'O')) {
      gLog.push_back(Name() + u":accelerator");
      // A nonzero result marks the character as taken: after Alt+O the focused X gets no
      // WM_SYSCHAR and nothing beeps.
      msg.Result = 1;
      return;
    }
    inherited::WndProc(msg);
  }
};
PM_CLASS_IMPL(TAccelControl)

namespace {

using Log = std::vector<String>;

// BuildTabForm fills the pointers below. Tests that lay out their own form assign form, and in one
// case p, themselves, so a, b and c stay null there and must not be used.
class InputTest : public FormsFixture {
 protected:
  // Form F: A, B; panel P with C, D (disabled), E (hidden), G (no tab stop), H; then I.
  void BuildTabForm() {
    form = NewForm(u"F");
    a = Add<TTestEdit>(form, u"A", 0, 0);
    b = Add<TTestEdit>(form, u"B", 0, 30);
    p = Add<TTestPanel>(form, u"P", 0, 60);
    // Positions are relative to the parent, so C sits at the panel's top left corner, 60 pixels
    // down in the form.
    c = Add<TTestEdit>(p, u"C", 0, 0);
    auto* d = Add<TTestEdit>(p, u"D", 0, 20);
    // D, E and G each miss a different condition for a tab stop: enabled, visible, and the tab
    // stop flag itself. Tab has to pass over them one after another to get from C to H.
    d->SetEnabled(false);
    auto* e = Add<TTestEdit>(p, u"E", 0, 40);
    e->SetVisible(false);
    auto* g = Add<TTestEdit>(p, u"G", 0, 60);
    g->SetTabStop(false);
    Add<TTestEdit>(p, u"H", 100, 0);
    Add<TTestEdit>(form, u"I", 0, 200);
    // Shown last, when the controls are in place, because showing the form is what gives the first
    // one in tab order the focus.
    form->Show();
  }
  // Asks the driver, not the form, so a test compares where the keys really go. With no focus it
  // answers "-", which fails a comparison readably instead of dereferencing null.
  String Focused() {
    TWinControl* w = driver->FocusedControl();
    return w ? w->Name() : String(u"-");
  }
  TLogForm* form = nullptr;
  TTestEdit *a = nullptr, *b = nullptr, *c = nullptr;
  TTestPanel* p = nullptr;
};

TEST_F(InputTest, TheCaretGoesWithItsWindow) {
  BuildTabForm();
  auto* x = Add<TTestEdit>(form, u"X", 0, 230);
  // The handle is taken while X lives, because the caret calls need the window and X is freed
  // further down.
  HWND h = x->Handle();
  CreateCaret(h, nullptr, 1, 13);
  // A new caret starts hidden, so without this call the Visible check after the free would pass
  // for the wrong reason.
  ShowCaret(h);
  EXPECT_TRUE(GetCaretRecord().Visible);
  // Freeing the control destroys its window, and the caret record must let go of both the window
  // and the visible state.
  FreeObj(x);
  EXPECT_EQ(GetCaretRecord().Wnd, HWND(0));
  EXPECT_FALSE(GetCaretRecord().Visible);
}

TEST_F(InputTest, TabAndShiftTabFollowTheTabOrderOverNestedControls) {
  BuildTabForm();
  EXPECT_EQ(Focused(), u"A");  // the first in tab order takes the focus when the form shows
  struct Step {
    TShiftState shift;
    const char16_t* expected;
  };
  const Step steps[] = {{0, u"B"},       {0, u"C"},       {0, u"H"},       {0, u"I"},
                        {0, u"A"},       {ssShift, u"I"}, {ssShift, u"H"}, {ssShift, u"C"},
                        {ssShift, u"B"}, {ssShift, u"A"}};
  for (const Step& s : steps) {
    driver->PressKey(VK_TAB, s.shift);
    EXPECT_EQ(Focused(), s.expected) << (s.shift ? "Shift+" : "") << "Tab";
  }
  // A changed tab order is followed at once.
  b->SetTabOrder(0);
  // The focus is on A after the last step. With B now first and A second, Shift+Tab goes one back
  // to B; under the old order it would have wrapped round to I.
  driver->PressKey(VK_TAB, ssShift);
  EXPECT_EQ(Focused(), u"B");
}

// X and Y sit in different panels, so the move leaves one container and enters another. The exits
// run from X outward to P1, the enters from P2 inward to Y. The form holds both, so it gets
// neither message.
TEST_F(InputTest, FocusChangeSendsExitUpAndEnterDownAfterTheWindowMessages) {
  form = NewForm(u"F");
  auto* p1 = Add<TTestPanel>(form, u"P1", 0, 0);
  auto* x = Add<TTestEdit>(p1, u"X", 0, 0);
  auto* p2 = Add<TTestPanel>(form, u"P2", 0, 100);
  auto* y = Add<TTestEdit>(p2, u"Y", 0, 0);
  form->Show();
  x->SetFocus();
  // Drops what Show and the first SetFocus logged, so the exact comparison below covers one focus
  // change.
  gLog.clear();
  y->SetFocus();
  // CM_FOCUSCHANGED reaches every control, the form first, depth first.
  EXPECT_EQ(gLog, (Log{u"X:WM_KILLFOCUS", u"Y:WM_SETFOCUS", u"X:CM_EXIT", u"P1:CM_EXIT", u"P2:CM_ENTER",
                       u"Y:CM_ENTER", u"F:CM_FOCUSCHANGED", u"P1:CM_FOCUSCHANGED", u"X:CM_FOCUSCHANGED",
                       u"P2:CM_FOCUSCHANGED", u"Y:CM_FOCUSCHANGED"}));
  // The form's record, the screen's record and the window focus are kept separately and must agree
  // once the messages are through.
  EXPECT_EQ(form->ActiveControl(), y);
  EXPECT_EQ(Screen()->ActiveControl(), y);
  EXPECT_TRUE(y->Focused());
}

TEST_F(InputTest, FreeingAPanelLetsGoOfItsFocusedChild) {
  form = NewForm(u"F");
  auto* p = Add<TTestPanel>(form, u"P", 0, 0);
  // The focused control lies two levels below the freed panel, so letting go must work for any
  // depth of child, not just a direct one.
  auto* inner = Add<TTestPanel>(p, u"Q", 0, 0);
  auto* x = Add<TTestEdit>(inner, u"X", 0, 0);
  auto* y = Add<TTestEdit>(form, u"Y", 0, 100);
  form->Show();
  x->SetFocus();
  ASSERT_EQ(form->FocusedControl(), x);
  FreeAndNil(p);
  // The two answers differ on purpose: FocusedControl falls back to the form itself, while
  // ActiveControl is null because no child is active.
  EXPECT_EQ(form->FocusedControl(), form);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(Screen()->ActiveControl(), nullptr);
  y->SetFocus();  // the form's focus chain walks nothing freed
  EXPECT_EQ(form->ActiveControl(), y);
}

TEST_F(InputTest, AnExceptionInOnExitKeepsTheFocusWhereItWas) {
  BuildTabForm();
  struct Raiser {
    void Exit(TObject*) { throw EInvalidOperation(u"Value required"); }
  } raiser;
  // The event holds a pointer to raiser, a local of this test, so it is cleared again below before
  // raiser goes out of scope.
  a->OnExit = TNotifyEvent(&raiser, &Raiser::Exit);
  driver->PressKey(VK_TAB);
  // The throw happens while A is being left. The focus and both active control records must still
  // name A, with no half-finished move to B.
  EXPECT_EQ(Focused(), u"A");
  EXPECT_EQ(form->ActiveControl(), a);
  EXPECT_EQ(Screen()->ActiveControl(), a);
  // The exception ends in the application's log and does not escape from PressKey. The size is
  // asserted first because the next line indexes entry 0.
  ASSERT_EQ(Application()->ExceptionLog.size(), 1u);
  EXPECT_EQ(Application()->ExceptionLog[0], u"Value required");
  Application()->ExceptionLog.clear();
  a->OnExit = nullptr;
  // With the handler gone the same key moves on to B, which shows that the refused change left
  // nothing stuck.
  driver->PressKey(VK_TAB);
  EXPECT_EQ(Focused(), u"B");
}

TEST_F(InputTest, DialogKeysReachTheFormAndItsButtons) {
  form = NewForm(u"F");
  auto* edit = Add<TTestEdit>(form, u"Ed", 0, 0);
  auto* ok = Add<TTestButton>(form, u"OK", 0, 50);
  ok->Default = true;
  auto* cancel = Add<TTestButton>(form, u"Cancel", 100, 50);
  cancel->Cancel = true;
  form->Show();
  // With the focus on the edit neither button has it, so the clicks below can come only through
  // Default and Cancel.
  edit->SetFocus();
  gWatch = {CM_DIALOGKEY};
  gWatch.insert(CM_DIALOGKEY);
  struct Case {
    Word key;
    Log expected;
  };
  // The message goes to the form, then to its controls in order until one takes it. Enter stops at
  // OK, so Cancel does not see it; Escape passes OK by and is taken by Cancel.
  const Case cases[] = {
      {VK_RETURN, {u"F:CM_DIALOGKEY", u"Ed:CM_DIALOGKEY", u"OK:CM_DIALOGKEY", u"OK:Click"}},
      {VK_ESCAPE, {u"F:CM_DIALOGKEY", u"Ed:CM_DIALOGKEY", u"OK:CM_DIALOGKEY", u"Cancel:CM_DIALOGKEY", u"Cancel:Click"}},
  };
  for (const Case& c : cases) {
    gLog.clear();
    driver->PressKey(c.key);
    EXPECT_EQ(gLog, c.expected) << c.key;
  }
  // A control that wants all keys keeps Enter: no dialog key, the key reaches it.
  edit->DlgCode = DLGC_WANTALLKEYS;
  // WM_KEYDOWN is watched too, so the log proves that Enter arrived at the edit. The missing
  // CM_DIALOGKEY and OK:Click entries prove the default button was left alone.
  gWatch = {CM_DIALOGKEY, WM_KEYDOWN};
  gLog.clear();
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(gLog, (Log{u"Ed:WM_KEYDOWN"}));
}

TEST_F(InputTest, ArrowsMoveAmongSiblingsUnlessWmGetDlgCodeClaimsThem) {
  form = NewForm(u"F");
  auto* x = Add<TTestEdit>(form, u"X", 0, 0);
  Add<TTestEdit>(form, u"Y", 0, 30);
  form->Show();
  x->SetFocus();
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(driver->FocusedControl()->Name(), u"Y");
  driver->PressKey(VK_UP);
  EXPECT_EQ(driver->FocusedControl(), x);
  // From here on X asks for the arrows itself, so the Down that moved to Y above must now stay
  // with X.
  x->DlgCode = DLGC_WANTARROWS;
  std::vector<Word> keys;
  struct Sink {
    std::vector<Word>* keys;
    // Records the key through a pointer to the test's vector, as the handler cannot see the local
    // variables around it.
    void KeyDown(TObject*, Word& key, TShiftState) { keys->push_back(key); }
  } sink{&keys};
  x->OnKeyDown = TKeyEvent(&sink, &Sink::KeyDown);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(driver->FocusedControl(), x);
  // One entry means that the key came through once and unchanged, not just that the focus stayed.
  EXPECT_EQ(keys, (std::vector<Word>{VK_DOWN}));
}

TEST_F(InputTest, KeyPreviewLetsTheFormSeeKeysFirstAndSwallowThem) {
  form = NewForm(u"F");
  auto* x = Add<TTestEdit>(form, u"X", 0, 0);
  form->Show();
  x->SetFocus();
  struct Sink {
    Log* log;
    bool swallow = false;
    void FormKey(TObject*, Word& key, TShiftState) {
      log->push_back(u"form");
      // Setting the key to 0 is how a handler swallows it: the edit's handler then does not run.
      if (swallow) key = 0;
    }
    void EditKey(TObject*, Word&, TShiftState) { log->push_back(u"edit"); }
  } sink{&gLog};
  form->OnKeyDown = TKeyEvent(&sink, &Sink::FormKey);
  x->OnKeyDown = TKeyEvent(&sink, &Sink::EditKey);
  // With no messages watched, the log holds just what the two handlers write, and their order can
  // be compared directly.
  gWatch.clear();
  struct Case {
    bool preview, swallow;
    Log expected;
  };
  // Without preview the form's handler is skipped although it is assigned. With preview it runs
  // before the edit's, and the edit still gets the key unless it was swallowed.
  const Case cases[] = {{false, false, {u"edit"}}, {true, false, {u"form", u"edit"}}, {true, true, {u"form"}}};
  for (const Case& c : cases) {
    form->SetKeyPreview(c.preview);
    sink.swallow = c.swallow;
    gLog.clear();
    driver->PressKey('Q');
    EXPECT_EQ(gLog, c.expected) << c.preview << c.swallow;
  }
}

TEST_F(InputTest, ShortcutsComeBeforeDialogKeys) {
  form = NewForm(u"F");
  auto* x = Add<TTestEdit>(form, u"X", 0, 0);
  auto* ok = Add<TTestButton>(form, u"OK", 0, 50);
  // The default button would take Enter as a dialog key, so its missing click below shows that the
  // shortcut came first.
  ok->Default = true;
  form->Show();
  x->SetFocus();
  gWatch = {CM_DIALOGKEY};
  struct Sink {
    Log* log;
    Word claim;
    void FormShortCut(TMessage& msg, bool& handled) {
      // The comma keeps both actions under the one if. For other keys handled stays as it came in,
      // which lets F5 pass the form and reach the application's handler.
      if (msg.WParam == claim) log->push_back(u"form shortcut"), handled = true;
    }
    void AppShortCut(TMessage& msg, bool& handled) {
      if (msg.WParam == VK_F5) log->push_back(u"app shortcut"), handled = true;
    }
  } sink{&gLog, VK_RETURN};
  form->OnShortCut = TShortCutEvent(&sink, &Sink::FormShortCut);
  TApplicationEvents* events = New<TApplicationEvents>();
  events->OnShortCut = TShortCutEvent(&sink, &Sink::AppShortCut);
  gLog.clear();
  driver->PressKey(VK_RETURN);
  driver->PressKey(VK_F5);
  // Two entries for two keys: Enter stops at the form without any CM_DIALOGKEY, and F5, which the
  // form leaves alone, is taken by the application events.
  EXPECT_EQ(gLog, (Log{u"form shortcut", u"app shortcut"}));
  // Freed while sink still exists, since the event in it points there.
  FreeObj(events);
}

TEST_F(InputTest, CzechCharactersArriveAsUtf16Units) {
  form = NewForm(u"F");
  auto* x = Add<TTestEdit>(form, u"X", 0, 0);
  form->Show();
  x->SetFocus();
  // X asks for characters directly, so they skip the CM_DIALOGCHAR round that the second half of
  // the test looks at.
  x->DlgCode = DLGC_WANTCHARS;
  const String text = u"Příliš žluťoučký kůň úpěl ďábelské ódy";
  driver->TypeText(text);
  // The accented letters lie outside ASCII, so a key path that narrowed them to a byte would show
  // up here.
  EXPECT_EQ(x->Typed, text);
  // Without DLGC_WANTCHARS the form sees each character first as CM_DIALOGCHAR.
  x->DlgCode = 0;
  x->Typed.clear();
  gWatch = {CM_DIALOGCHAR, WM_CHAR};
  gLog.clear();
  driver->TypeText(u"č");
  // Nobody claims the character, so after the round through form and control it still arrives as
  // WM_CHAR and is typed.
  EXPECT_EQ(gLog, (Log{u"F:CM_DIALOGCHAR", u"X:CM_DIALOGCHAR", u"X:WM_CHAR"}));
  EXPECT_EQ(x->Typed, u"č");
}

TEST_F(InputTest, CaptureKeepsTheControlAndAReleaseOutsideIsNoClick) {
  form = NewForm(u"F");
  auto* g = Add<TTestGraphic>(form, u"G", 10, 10);
  auto* other = Add<TTestGraphic>(form, u"O", 200, 10);
  form->Show();
  gWatch = {WM_LBUTTONDOWN, WM_LBUTTONUP, CM_MOUSEENTER, CM_MOUSELEAVE};
  struct Case {
    TPoint up;  // in G's coordinates
    Log expected;
  };
  // G starts at 10,10 in the form, so 200,20 in its own coordinates is 210,30 in the form. That is
  // over O, which starts at 200,10.
  const Case cases[] = {
      {{25, 25}, {u"G:CM_MOUSEENTER", u"G:WM_LBUTTONDOWN", u"G:WM_LBUTTONUP", u"G:Click", u"G:CM_MOUSELEAVE"}},
      // Released over O: the captured G gets the release, outside its client area.
      {{200, 20}, {u"G:CM_MOUSEENTER", u"G:WM_LBUTTONDOWN", u"G:WM_LBUTTONUP", u"G:CM_MOUSELEAVE"}},
  };
  for (const Case& c : cases) {
    gLog.clear();
    driver->MouseMove(g, {25, 25});
    driver->MouseDown(g, {25, 25});
    // This move happens with the button held. In the second case the pointer is already off G, yet
    // the expected log has the leave after the release, because the capture holds it back.
    driver->MouseMove(g, c.up);
    driver->MouseUp(g, c.up);
    driver->MouseMove(form, {390, 250});
    // Puts more than the double-click time between the cases, so the next press counts as a first
    // one.
    driver->AdvanceTime(1000);
    // The leave arrives when the pointer is over the form itself.
    Log got;
    for (const String& s : gLog)
      if (s.starts_with(u"G:")) got.push_back(s);
    EXPECT_EQ(got, c.expected) << c.up.X;
  }
  // Checked for the control and for the window system, as either could keep the mouse after the
  // release.
  EXPECT_FALSE(g->MouseCapture());
  EXPECT_EQ(GetCapture(), 0u);
  (void)other;
}

TEST_F(InputTest, DoubleClicksNeedTheTimeAndDistanceLimits) {
  form = NewForm(u"F");
  auto* g = Add<TTestGraphic>(form, u"G", 10, 10);
  form->Show();
  gWatch.clear();
  struct Case {
    Cardinal gap;
    Integer dx;
    bool dbl;
  };
  // Both limits are inclusive: 500 ms and 4 pixels still make a double click, while 501 ms or 5
  // pixels do not. Each failing case breaks one limit only.
  const Case cases[] = {{100, 0, true}, {500, 4, true}, {501, 0, false}, {100, 5, false}};
  for (const Case& c : cases) {
    gLog.clear();
    driver->MouseDown(g, {20, 20});
    driver->MouseUp(g, {20, 20});
    driver->AdvanceTime(c.gap);
    driver->MouseDown(g, {20 + c.dx, 20});
    driver->MouseUp(g, {20 + c.dx, 20});
    bool got = std::find(gLog.begin(), gLog.end(), u"G:DblClick") != gLog.end();
    EXPECT_EQ(got, c.dbl) << c.gap << "ms " << c.dx << "px";
    // Without this pause the second press of one case could pair with the first press of the next.
    driver->AdvanceTime(2000);
  }
  // Without csDoubleClicks the second press is a plain one.
  g->SetControlStyle(g->ControlStyle() & ~csDoubleClicks);
  gLog.clear();
  driver->DoubleClick(g);
  // Both presses now count as clicks, and no G:DblClick stands between or after them.
  EXPECT_EQ(gLog, (Log{u"G:Click", u"G:Click"}));
}

TEST_F(InputTest, AButtonDownSendsCancelModeToTheActiveControl) {
  form = NewForm(u"F");
  auto* x = Add<TTestEdit>(form, u"X", 0, 0);
  auto* g = Add<TTestGraphic>(form, u"G", 100, 100);
  form->Show();
  x->SetFocus();
  gWatch = {CM_CANCELMODE};
  gLog.clear();
  driver->Click(g);
  // X hears of the press although it landed on G, and hears of it before G's click is reported.
  // That gives an active control the chance to end a state of its own first.
  EXPECT_EQ(gLog, (Log{u"X:CM_CANCELMODE", u"G:Click"}));
}

TEST_F(InputTest, APressActivatesItsFormAndRightReleasesAskForTheContextMenu) {
  TLogForm* one = NewForm(u"One");
  auto* x = Add<TTestEdit>(one, u"X", 0, 0);
  TLogForm* two = NewForm(u"Two");
  // A new form spans 100 to 500 across, so at 600 the second one leaves the first uncovered and
  // the click reaches X.
  two->SetLeft(600);
  Add<TTestEdit>(two, u"Y", 0, 0);
  one->Show();
  two->Show();
  EXPECT_EQ(Screen()->ActiveForm(), two);
  driver->Click(x);
  EXPECT_EQ(Screen()->ActiveForm(), one);
  EXPECT_EQ(driver->FocusedControl(), x);  // activation focuses the form's active control
  struct Sink {
    Log* log;
    bool handle;
    // Logs who was asked and where. Leaving handled false passes the question on to the parent;
    // setting it true ends it.
    void Popup(TObject* s, TPoint p, bool& handled) {
      log->push_back(static_cast<TComponent*>(s)->Name() + u" " + IntToStr(p.X) + u"," + IntToStr(p.Y));
      handled = handle;
    }
  } sink{&gLog, false};
  x->OnContextPopup = TContextPopupEvent(&sink, &Sink::Popup);
  one->OnContextPopup = TContextPopupEvent(&sink, &Sink::Popup);
  gWatch.clear();
  struct Case {
    bool handle;
    Log expected;
  };
  // X lies at 0,0 in its form, so the point 5,6 reads the same when the form is asked in its own
  // coordinates.
  const Case cases[] = {{false, {u"X 5,6", u"One 5,6"}}, {true, {u"X 5,6"}}};
  for (const Case& c : cases) {
    sink.handle = c.handle;
    gLog.clear();
    driver->MouseDown(x, {5, 6}, mbRight);
    driver->MouseUp(x, {5, 6}, mbRight);
    EXPECT_EQ(gLog, c.expected) << c.handle;
  }
}

TEST_F(InputTest, TheWheelTurnsTheFocusedControlThenItsParents) {
  form = NewForm(u"F");
  p = Add<TTestPanel>(form, u"P", 0, 0);
  auto* x = Add<TTestEdit>(p, u"X", 0, 0);
  form->Show();
  x->SetFocus();
  struct Sink {
    Log* log;
    TControl* claims = nullptr;
    void Wheel(TObject* s, TShiftState, Integer delta, TPoint, bool& handled) {
      log->push_back(static_cast<TComponent*>(s)->Name() + u" " + IntToStr(delta));
      // Only the chosen control claims the turn. A null claims matches no sender, so that case
      // runs the whole way from X through P to the form.
      handled = s == claims;
    }
  } sink{&gLog};
  // The casts give the list one element type; without them its three pointer types could not be
  // deduced.
  for (TControl* c : {static_cast<TControl*>(x), static_cast<TControl*>(p), static_cast<TControl*>(form)})
    c->OnMouseWheel = TMouseWheelEvent(&sink, &Sink::Wheel);
  gWatch.clear();
  struct Case {
    TControl* claims;
    Log expected;
  };
  const Case cases[] = {{x, {u"X -120"}}, {p, {u"X -120", u"P -120"}}, {nullptr, {u"X -120", u"P -120", u"F -120"}}};
  for (const Case& c : cases) {
    sink.claims = c.claims;
    gLog.clear();
    driver->Wheel(form, -WHEEL_DELTA);  // over the form: the focused control turns first
    EXPECT_EQ(gLog, c.expected);
  }
}

TEST_F(InputTest, WindowPlacementRoundTrips) {
  form = NewForm(u"F");
  form->Show();
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL);
  // Bounds takes left, top, width and height, so this is a 400 by 300 form placed at 100,100.
  EXPECT_EQ(wp.rcNormalPosition, Bounds(100, 100, 400, 300));
  wp.rcNormalPosition = Bounds(50, 60, 500, 350);
  ASSERT_TRUE(SetWindowPlacement(form->Handle(), &wp));
  // The form is asked, not the window, to show that a placement set from outside also reaches the
  // control's own bounds.
  EXPECT_EQ(form->BoundsRect(), Bounds(50, 60, 500, 350));
  EXPECT_FALSE(GetWindowPlacement(0, &wp));
}

TEST_F(InputTest, AltWithAKeyReachesTheFormsAcceleratorsThenTheWindow) {
  form = NewForm(u"F");
  auto* x = Add<TTestEdit>(form, u"X", 0, 0);
  Add<TAccelControl>(form, u"Acc", 0, 50);
  form->Show();
  x->SetFocus();
  // WM_CHAR is watched although no case expects it, so a stray one would fail the comparison.
  gWatch = {CM_DIALOGCHAR, WM_SYSCHAR, WM_CHAR};
  struct Case {
    const char* what;
    Word vk;
    Log expected;
    Integer beeps;
  } cases[] = {
      {"claimed by an accelerator", 'O', {u"F:CM_DIALOGCHAR", u"X:CM_DIALOGCHAR", u"Acc:accelerator"}, 0},
      {"nobody's: the window beeps", 'Z',
       {u"F:CM_DIALOGCHAR", u"X:CM_DIALOGCHAR", u"Acc:CM_DIALOGCHAR", u"X:WM_SYSCHAR"}, 1},
      {"Alt+Space is the window menu's", VK_SPACE, {u"X:WM_SYSCHAR"}, 0},
      {"a key without a character", VK_F7, {}, 0},
  };
  // The accelerator control comes last in the form, so X sees CM_DIALOGCHAR before Acc takes it.
  // Unclaimed, the character falls through to the focused window as WM_SYSCHAR. Alt+Space goes
  // there directly, and F7 yields no character to offer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gLog.clear();
    // The driver's count runs on over the cases, so each one compares the difference.
    Integer before = driver->Beeps();
    driver->PressKey(c.vk, ssAlt);
    EXPECT_EQ(gLog, c.expected);
    EXPECT_EQ(driver->Beeps() - before, c.beeps);
  }
  EXPECT_EQ(x->Typed, u"");  // no WM_CHAR for an Alt combination
  // Alt+F4 from a control closes its form.
  driver->PressKey(VK_F4, ssAlt);
  EXPECT_FALSE(form->Visible());
}

// A left press where nothing takes the capture (a label), released over the form's caption or
// over a memo's scroll bar, where the release is the frame's: the button is up again for the
// key state and the shift state, so a radio button the keyboard then reaches is chosen, as
// with any button up.
TEST_F(InputTest, TheLeftButtonIsUpAfterAReleaseOverTheFrameOrAScrollBar) {
  form = NewForm(u"F");
  auto* label = Add<TLabel>(form, u"L", 10, 10);
  label->SetCaption(u"Pressed here");
  auto* memo = Add<TMemo>(form, u"M", 10, 40);
  memo->SetBounds(10, 40, 200, 80);
  // The memo needs its vertical bar before GetScrollBarInfo can give the rectangle that the second
  // case aims at.
  memo->SetScrollBars(ssVertical);
  form->Show();
  TRect frame;
  // Read after Show, when the window has its final place. The points built from it and from the
  // bar are screen coordinates, as the hit test expects.
  ASSERT_TRUE(GetWindowRect(form->Handle(), &frame));
  SCROLLBARINFO bar;
  ASSERT_TRUE(GetScrollBarInfo(memo->Handle(), OBJID_VSCROLL, &bar));
  const struct {
    const char* over;
    TPoint at;
    LRESULT hit;
    const char16_t* radio;
  } cases[] = {{"the caption", {frame.Left + 200, frame.Top + 20}, HTCAPTION, u"R1"},
               {"a scroll bar", {(bar.rcScrollBar.Left + bar.rcScrollBar.Right) / 2, bar.rcScrollBar.Top + 30},
                HTVSCROLL, u"R2"}};
  Integer top = 130;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.over);
    // A new button each round, because the one from the round before is already checked. They land
    // at 155 and 180, below the memo, which ends at 120.
    auto* radio = Add<TRadioButton>(form, c.radio, 10, top += 25);
    driver->MouseDown(label, {5, 5});
    ASSERT_TRUE(GetKeyState(VK_LBUTTON) & 0x8000);
    const HWND over = c.hit == HTCAPTION ? form->Handle() : memo->Handle();
    // Makes sure that the point really lies on the caption or the bar. Over the client area the
    // release would take the ordinary path and the test would prove nothing.
    ASSERT_EQ(SendMessage(over, WM_NCHITTEST, 0, MakeLParam(c.at.X, c.at.Y)), c.hit);
    driver->MouseAt(c.at, WM_LBUTTONUP);
    // The high bit of GetKeyState means the key is down. It was asserted set after the press, so
    // its absence here is due to the release.
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
    EXPECT_FALSE(KeyboardStateToShiftState() & ssLeft);
    radio->SetFocus();
    // Focus chooses a radio button only while no mouse button is held, so a left button still
    // thought to be down would leave it unchecked.
    EXPECT_TRUE(radio->Checked());
  }
}

}  // namespace
