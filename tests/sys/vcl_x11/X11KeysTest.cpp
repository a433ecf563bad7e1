// Keys a person presses in the real window reach the controls as they do on the platform: a
// key's character goes with its key to the window that took it, whatever its handler did with
// the focus; Alt with a key chooses by the form's accelerators and never types, and the key let
// go with Alt held reaches its control; AltGr types; dead keys compose and give way to a
// shortcut (the Czech layout set on the test's own server); a key with Ctrl types nothing but
// its control character, in a field and in the code editor. Under the installed window
// manager, where there is one.
#include "X11Fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/packs/SynEdit.h"

namespace {

class X11KeyInputTest : public X11BackendTest {
 protected:
  void SetUp() override {
    X11BackendTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    manager = std::make_unique<TWindowManager>(xvfb->Name());
    if (manager->Running()) {
      ASSERT_TRUE(PumpUntil([&] { return peer->ManagerRunning(); }));
    }
  }
  void TearDown() override {
    manager.reset();
    X11BackendTest::TearDown();
  }
  // The form has the keyboard and the control the focus, clicked as a person does.
  void ClickInto(TForm* f, TWinControl* c) {
    f->HandleNeeded();
    const unsigned long xf = XWin(f);
    ASSERT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == xf && GetActiveWindow() == f->Handle(); }));
    ClickOn(c);
    ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == c->Handle(); }));
  }
  // A click at the control's centre that has landed, as a person sees it land before typing:
  // openbox may take the keyboard away and back while it handles a click in a window it
  // manages, and a key pressed meanwhile is lost to it.
  void ClickOn(TControl* c) {
    struct TLanded {
      int ups = 0;
      void Up(TObject*, TMouseButton, TShiftState, Integer, Integer) { ++ups; }
    } landed;
    const TMouseEvent kept = c->OnMouseUp;
    c->OnMouseUp = TMouseEvent(&landed, &TLanded::Up);
    const TPoint at = Centre(c);
    peer->Click(at.X, at.Y);
    EXPECT_TRUE(PumpApplicationUntil([&] { return landed.ups > 0; })) << "the click did not land";
    c->OnMouseUp = kept;
  }
  // A key by its symbol (Shift and AltGr as its level needs), with "Ctrl+", "Shift+", "Alt+"
  // and "AltGr+" held for it; false when no key gives the symbol.
  bool Press(std::string key) {
    std::vector<const char*> held;
    for (bool more = true; more;) {
      more = false;
      for (auto [prefix, sym] : {std::pair{"Ctrl+", "Control_L"}, {"Shift+", "Shift_L"}, {"Alt+", "Alt_L"},
                                  {"AltGr+", "ISO_Level3_Shift"}})
        if (key.rfind(prefix, 0) == 0) {
          held.push_back(sym);
          key.erase(0, std::strlen(prefix));
          more = true;
        }
    }
    for (const char* sym : held) peer->Hold(sym, true);
    const bool typed = peer->TypeSymbol(key.c_str());
    for (auto it = held.rbegin(); it != held.rend(); ++it) peer->Hold(*it, false);
    return typed;
  }
  std::unique_ptr<TWindowManager> manager;
};

// An edit whose OnKeyDown for Q focuses the next one: Q's "q" stays in the first, and what is
// typed after it (already waiting while the handler runs) goes to the second.
TEST_F(X11KeyInputTest, AKeysCharacterStaysWithTheEditThatTookItAndLaterKeysGoToTheNewFocus) {
  TForm* f = ShowMapped(u"Handing on");
  auto* first = Add<TEdit>(f, u"First", 10, 10);
  auto* second = Add<TEdit>(f, u"Second", 10, 44);
  struct TMover {
    TEdit* to;
    void KeyDown(TObject*, Word& key, TShiftState) {
      if (key == 'Q') to->SetFocus();
    }
  } mover{second};
  first->OnKeyDown = TKeyEvent(&mover, &TMover::KeyDown);
  ClickInto(f, first);
  peer->Type("aqzy");
  EXPECT_TRUE(PumpApplicationUntil([&] { return second->Text() == u"zy"; })) << StringToUTF8(second->Text());
  EXPECT_EQ(first->Text(), u"aq");
  FreeObj(f);
}

// Alt with a letter: a label's accelerator focuses its field, a button's presses it, a letter
// no control has is nobody's; no field gets a character, and each key let go with Alt held
// reaches the focused control's OnKeyUp.
TEST_F(X11KeyInputTest, AltWithALetterChoosesByTheAcceleratorsAndTypesNothing) {
  TForm* f = ShowMapped(u"Accelerators");
  auto* run = Add<TEdit>(f, u"Run", 100, 10);
  auto* name = Add<TEdit>(f, u"NameField", 100, 44);
  name->SetText(u"second");
  auto* label = Add<TLabel>(f, u"NameLabel", 10, 48);
  label->SetCaption(u"&Name");
  label->SetFocusControl(name);
  auto* bold = Add<TButton>(f, u"Bold", 100, 78);
  bold->SetCaption(u"&Bold");
  struct TWatch {
    int clicks = 0;
    std::vector<std::pair<Word, TShiftState>> ups;
    void Click(TObject*) { ++clicks; }
    void KeyUp(TObject*, Word& key, TShiftState shift) { ups.emplace_back(key, shift); }
  } watch;
  bold->OnClick = TNotifyEvent(&watch, &TWatch::Click);
  run->OnKeyUp = TKeyEvent(&watch, &TWatch::KeyUp);
  ClickInto(f, run);
  peer->Type("run");
  peer->Chord({"Alt_L", "c"});  // no control's letter
  peer->Chord({"Alt_L", "b"});
  EXPECT_TRUE(PumpApplicationUntil([&] { return watch.clicks == 1; })) << watch.clicks;
  EXPECT_EQ(GetFocus(), run->Handle());
  peer->Chord({"Alt_L", "n"});
  EXPECT_TRUE(PumpApplicationUntil([&] { return GetFocus() == name->Handle(); }));
  peer->Key("End");
  peer->Type("z");  // after every key before it
  EXPECT_TRUE(PumpApplicationUntil([&] { return name->Text() == u"secondz"; })) << StringToUTF8(name->Text());
  EXPECT_EQ(run->Text(), u"run");
  EXPECT_EQ(watch.clicks, 1);
  const bool cUpWithAlt = std::find(watch.ups.begin(), watch.ups.end(), std::pair<Word, TShiftState>('C', ssAlt)) !=
                          watch.ups.end();
  EXPECT_TRUE(cUpWithAlt) << "C let go with Alt held did not reach OnKeyUp";
  FreeObj(f);
}

// The Czech layout (with the Compose key on Menu): dead keys compose (small and capital), a dead
// key before the space bar gives its own character and before a letter it does not combine with
// gives both, Backspace after one takes back the dead key alone; a shortcut or an accelerator
// pressed while a dead key waits drops the dead key and does its work, typing nothing; two dead
// keys that do not combine give both accents and nothing waits; the letters on their own keys
// and AltGr's characters type as they are. AltGr is no Alt: the button whose letter AltGr+b
// shares stays unpressed.
TEST_F(X11KeyInputTest, WithTheCzechLayoutDeadKeysComposeAndNeverEatAShortcutOrALetter) {
  TForm* f = ShowMapped(u"Czech");
  auto* edit = Add<TEdit>(f, u"Text", 100, 10);
  auto* name = Add<TEdit>(f, u"NameField", 100, 44);
  auto* label = Add<TLabel>(f, u"NameLabel", 10, 48);
  label->SetCaption(u"&Name");
  label->SetFocusControl(name);
  auto* bold = Add<TButton>(f, u"Bold", 100, 78);
  bold->SetCaption(u"&Bold");
  int clicks = 0;
  struct TCount {
    int* n;
    void Click(TObject*) { ++*n; }
  } count{&clicks};
  bold->OnClick = TNotifyEvent(&count, &TCount::Click);
  ASSERT_TRUE(peer->SetLayout("cz", "compose:menu")) << "setxkbmap (x11-xkb-utils) is missing or does not set the layout";
  ClickInto(f, edit);
  struct TRow {
    const char16_t* Start;
    std::vector<std::string> Keys;
    const char16_t* Text;
    TEdit* Focus;
    int Clicks;
  };
  const TRow rows[] = {
      {u"", {"dead_caron", "t", "dead_acute", "o", "dead_caron", "d", "dead_caron", "n", "dead_acute", "O"}, u"ťóďňÓ", edit, 0},
      {u"", {"dead_caron", "space"}, u"ˇ", edit, 0},
      {u"", {"dead_acute", "x"}, u"´x", edit, 0},
      {u"", {"dead_caron", "dead_acute", "e"}, u"ˇ´e", edit, 0},
      {u"a", {"dead_acute", "BackSpace"}, u"a", edit, 0},  // takes back the dead key alone
      {u"", {"ecaron", "scaron", "uring"}, u"ěšů", edit, 0},
      {u"", {"at", "braceleft", "braceright", "bracketleft", "bracketright"}, u"@{}[]", edit, 0},
      {u"copy", {"Ctrl+a", "dead_acute", "Ctrl+c", "End", "Ctrl+v"}, u"copycopy", edit, 0},
      {u"x", {"dead_caron", "Ctrl+v"}, u"xcopy", edit, 0},
      {u"all", {"dead_acute", "Ctrl+a", "b"}, u"b", edit, 0},
      {u"ab", {"c", "dead_acute", "Ctrl+z"}, u"ab", edit, 0},
      {u"run", {"dead_acute", "Alt+b"}, u"run", edit, 1},
      {u"run", {"dead_caron", "Alt+n"}, u"run", name, 0},
      {u"x", {"dead_acute", "dead_caron", "a"}, u"x´ˇa", edit, 0},
      {u"xy", {"dead_acute", "dead_caron", "BackSpace"}, u"xy´", edit, 0},
      {u"", {"Multi_key", "o", "c"}, u"©", edit, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(StringToUTF8(row.Start) + " then " + row.Keys.front() + "...");
    edit->SetFocus();
    edit->SetText(row.Start);
    edit->SetSelStart(static_cast<Integer>(edit->Text().size()));
    edit->ClearUndo();
    clicks = 0;
    ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == edit->Handle(); }));
    for (const std::string& key : row.Keys) ASSERT_TRUE(Press(key)) << key << " is on no key";
    EXPECT_TRUE(PumpApplicationUntil([&] { return GetFocus() == row.Focus->Handle() && edit->Text() == row.Text; }))
        << StringToUTF8(edit->Text());
    // Nothing that waits shows later: the Compose key's "©" right after it, not an accent first.
    const String after = row.Focus->Text() + u"©";
    for (const char* key : {"Multi_key", "o", "c"}) ASSERT_TRUE(Press(key));
    EXPECT_TRUE(PumpApplicationUntil([&] { return row.Focus->Text() == after; })) << StringToUTF8(row.Focus->Text());
    if (row.Focus != edit) {
      EXPECT_EQ(edit->Text(), row.Text);
    }
    EXPECT_EQ(clicks, row.Clicks);
  }
  FreeObj(f);
}

// The Czech layout: a key that types no character, pressed while a dead key waits, drops the
// dead key and acts as itself: the field's menu by Shift+F10 or the menu key, the caret keys,
// Delete, Tab to the next field, Enter to the default button, F1 to the field's handler. A menu
// that opens drops a waiting dead key, by the keyboard or the mouse, and one pressed in it: its
// letters are plain ones. Nothing waits after (the last "x" types alone).
TEST_F(X11KeyInputTest, AKeyThatTypesNothingDropsAWaitingDeadKeyAndActs) {
  TForm* f = ShowMapped(u"Dead keys");
  auto* edit = Add<TEdit>(f, u"Text", 100, 10);
  auto* next = Add<TEdit>(f, u"Next", 100, 44);
  auto* ok = Add<TButton>(f, u"Ok", 100, 78);
  ok->SetDefault(true);
  struct TWatch {
    int clicks = 0;
    std::vector<Word> keys;
    void Click(TObject*) { ++clicks; }
    void KeyDown(TObject*, Word& key, TShiftState) { keys.push_back(key); }
  } watch;
  ok->OnClick = TNotifyEvent(&watch, &TWatch::Click);
  edit->OnKeyDown = TKeyEvent(&watch, &TWatch::KeyDown);
  ASSERT_TRUE(peer->SetLayout("cz")) << "setxkbmap (x11-xkb-utils) is missing or does not set the layout";
  ClickInto(f, edit);
  struct TRow {
    std::vector<std::string> Keys;  // "menu": the field's menu is open; "right-click" on the field
    const char16_t* Text;
    const char16_t* NextText = u"";
    int Clicks = 0;
    Word Seen = 0;  // a key the field's OnKeyDown heard
  };
  const TRow rows[] = {
      {{"Ctrl+a", "dead_caron", "Shift+F10", "menu", "Escape", "End", "Z"}, u"abcZ"},
      {{"dead_acute", "Menu", "menu", "Escape", "x"}, u"abcx"},
      {{"dead_caron", "Home", "x"}, u"xabc"},
      {{"dead_acute", "Left", "x"}, u"abxc"},
      {{"Home", "dead_caron", "Delete", "x"}, u"xbc"},
      {{"dead_acute", "Tab", "x"}, u"abc", u"x"},
      {{"dead_caron", "Return", "x"}, u"abcx", u"", 1},
      {{"dead_acute", "F1", "x"}, u"abcx", u"", 0, VK_F1},
      // "k" chooses Kopírovat, as no "ḱ" would.
      {{"Ctrl+a", "dead_acute", "Menu", "menu", "k", "End", "Ctrl+v", "x"}, u"abcabcx"},
      {{"Ctrl+a", "dead_acute", "right-click", "menu", "k", "End", "Ctrl+v", "x"}, u"abcabcx"},
      // A dead key pressed in the open menu is dropped at once: Escape closes the menu, a
      // letter chooses by its own accelerator (no "ǩ"), and nothing waits for the field.
      {{"Menu", "menu", "dead_caron", "Escape", "x"}, u"abcx"},
      {{"Ctrl+a", "Menu", "menu", "dead_caron", "k", "End", "Ctrl+v", "x"}, u"abcabcx"},
      {{"right-click", "menu", "dead_acute", "Escape", "End", "dead_caron", "c"}, u"abcč"},
  };
  for (const TRow& row : rows) {
    std::string keys;
    for (const std::string& key : row.Keys) keys += key + " ";
    SCOPED_TRACE(keys);
    edit->SetFocus();
    edit->SetText(u"abc");
    edit->SetSelStart(3);
    next->SetText(u"");
    watch = TWatch{};
    ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == edit->Handle(); }));
    for (const std::string& key : row.Keys) {
      if (key == "menu") {
        ASSERT_TRUE(PumpApplicationUntil([&] { return ActivePopupMenu() != nullptr; }));
      } else if (key == "right-click") {
        const TPoint at = Centre(edit);
        peer->RightClick(at.X, at.Y);
      } else {
        ASSERT_TRUE(Press(key)) << key << " is on no key";
      }
    }
    EXPECT_TRUE(PumpApplicationUntil([&] { return edit->Text() == row.Text && next->Text() == row.NextText; }))
        << StringToUTF8(edit->Text()) << " / " << StringToUTF8(next->Text());
    EXPECT_EQ(ActivePopupMenu(), nullptr);
    EXPECT_EQ(watch.clicks, row.Clicks);
    if (row.Seen) {
      EXPECT_NE(std::find(watch.keys.begin(), watch.keys.end(), row.Seen), watch.keys.end());
    }
  }
  FreeObj(f);
}

// An open menu closes, choosing nothing, when a click lands on another program's window (one
// the manager keeps, one that stands by itself) or when the keyboard goes to another program;
// the pointer is free again.
TEST_F(X11KeyInputTest, AMenuClosesOnAClickInAnotherProgramOrWhenTheKeyboardGoesThere) {
  TForm* f = ShowMapped(u"Menus");
  auto* edit = Add<TEdit>(f, u"Text", 10, 10);
  edit->SetText(u"abc");
  ClickInto(f, edit);
  // Another program's windows beside the form: one the manager keeps (moved there once the
  // manager placed it), one that stands by itself.
  const unsigned long managed = peer->MakeWindow();
  peer->Map(managed);
  ASSERT_TRUE(peer->WaitViewable(managed));
  TXPeer::TPlace place;
  peer->MoveResize(managed, 500, 100, 200, 150);
  ASSERT_TRUE(TXPeer::Until([&] { return peer->Place(managed, place) && place.X >= 480 && place.Width == 200; }));
  const unsigned long cover = peer->Cover(500, 400, 120, 80);
  auto centre = [&](unsigned long window) {
    EXPECT_TRUE(peer->Place(window, place));
    return TPoint{place.X + place.Width / 2, place.Y + place.Height / 2};
  };
  struct TWay {
    const char* Name;
    std::function<void()> Go;
  };
  const TWay ways[] = {
      {"a click on a managed window", [&] { const TPoint at = centre(managed); peer->Click(at.X, at.Y); }},
      {"a click on a window of its own", [&] { const TPoint at = centre(cover); peer->Click(at.X, at.Y); }},
      {"the keyboard given to another program", [&] { peer->FocusWindow(managed); }},
  };
  const unsigned long xf = XWin(f);
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    CloseActivePopupMenu();  // one a failed way left open
    ClickOn(edit);
    ASSERT_TRUE(PumpApplicationUntil([&] { return peer->Focus() == xf && GetFocus() == edit->Handle(); }));
    ASSERT_TRUE(Press("Shift+F10"));
    ASSERT_TRUE(PumpApplicationUntil([&] {
      const std::vector<HWND> levels = MenuSessionWindows();
      return !levels.empty() && peer->Viewable(X11WindowOf(GuiBackend(), levels.front()));
    }));
    way.Go();
    EXPECT_TRUE(PumpApplicationUntil([&] { return ActivePopupMenu() == nullptr; }));
    EXPECT_TRUE(PumpApplicationUntil([&] { return peer->CanGrabPointer(); }));
    EXPECT_EQ(edit->Text(), u"abc");
  }
  peer->DestroyWindow(cover);
  peer->DestroyWindow(managed);
  FreeObj(f);
}

// A key pressed with Ctrl (Shift held or not) is a shortcut: it types no character, only the
// control characters of Ctrl with a letter, [, \, ], ^ and _ reach OnKeyPress; the shortcuts
// act, and AltGr's characters type. In a field and in the code editor, US then Czech.
TEST_F(X11KeyInputTest, AKeyWithCtrlTypesNothingButItsControlCharacterInEitherLayout) {
  TForm* f = ShowMapped(u"Ctrl");
  f->SetBounds(100, 80, 420, 200);
  auto* edit = Add<TEdit>(f, u"Field", 10, 10);
  auto* code = Add<TSynEdit>(f, u"Code", 10, 44);
  code->SetBounds(10, 44, 380, 100);
  struct TField {
    const char* Name;
    TWinControl* Control;
    std::function<String()> Text;
    std::function<void(const String&)> Start;
  };
  const TField fields[] = {
      {"field", edit, [&] { return edit->Text(); },
       [&](const String& s) {
         edit->SetText(s);
         edit->SetSelStart(static_cast<Integer>(s.size()));
         edit->ClearUndo();
       }},
      {"code editor", code, [&] { return code->Text(); },
       [&](const String& s) {
         code->SetText(s);
         code->SetCaretXY({static_cast<Integer>(s.size()) + 1, 1});
         code->ClearUndo();
       }},
  };
  struct TChars {
    String Got;
    void KeyPress(TObject*, Char& key) { Got += key; }
  } chars;
  edit->OnKeyPress = TKeyPressEvent(&chars, &TChars::KeyPress);
  code->OnKeyPress = TKeyPressEvent(&chars, &TChars::KeyPress);
  ClickInto(f, edit);
  struct TRow {
    const char* Layout;
    const char16_t* Start;
    std::vector<std::string> Keys;
    const char16_t* Text;
    const char16_t* Chars;  // what OnKeyPress saw
  };
  const TRow rows[] = {
      {"us", u"ab", {"Ctrl+1", "Ctrl+equal", "Ctrl+period", "Ctrl+minus", "Ctrl+3", "Ctrl+at", "Ctrl+space"}, u"ab", u""},
      {"us", u"ab", {"Ctrl+a", "Ctrl+bracketleft", "Ctrl+backslash", "Ctrl+bracketright", "Ctrl+asciicircum",
                     "Ctrl+underscore", "Ctrl+Shift+a"}, u"ab", u"\x01\x1b\x1c\x1d\x1e\x1f\x01"},
      {"us", u"copy", {"Ctrl+a", "Ctrl+c", "End", "Ctrl+v", "Ctrl+Home", "x"}, u"xcopycopy", u"\x01\x03\x16x"},
      {"us", u"one two", {"Ctrl+Shift+Left", "x", "Alt+BackSpace"}, u"one two", u"x"},
      {"cz", u"ab", {"Ctrl+ecaron", "Ctrl+plus", "Ctrl+uring", "Ctrl+1", "Ctrl+Shift+scaron"}, u"ab", u""},
      {"cz", u"ab", {"AltGr+e", "AltGr+q", "AltGr+v"}, u"ab€\\@", u"€\\@"},
      {"cz", u"copy", {"Ctrl+a", "Ctrl+c", "End", "Ctrl+v", "Ctrl+Home", "x"}, u"xcopycopy", u"\x01\x03\x16x"},
      {"cz", u"one two", {"Ctrl+Shift+Left", "zcaron", "Ctrl+z"}, u"one two", u"ž\x1a"},
      // Ctrl with AltGr is Ctrl+Alt: AltGr's character types, and no shortcut of Ctrl's acts
      // (paste, select all, undo; the code editor's delete and insert line).
      {"cz", u"copy", {"Ctrl+a", "Ctrl+c", "End", "Ctrl+AltGr+v", "Ctrl+AltGr+a", "Ctrl+AltGr+z", "Ctrl+AltGr+y",
                       "Ctrl+AltGr+n"}, u"copy@~←°}", u"\x01\x03@~←°}"},
  };
  const char* layout = "";
  for (const TRow& row : rows) {
    if (std::strcmp(layout, row.Layout) != 0) {
      layout = row.Layout;
      ASSERT_TRUE(peer->SetLayout(layout)) << "setxkbmap (x11-xkb-utils) is missing or does not set the layout";
    }
    for (const TField& field : fields) {
      SCOPED_TRACE(std::string(row.Layout) + " " + field.Name + ": " + StringToUTF8(row.Start) + " then " +
                   row.Keys.front() + "...");
      field.Control->SetFocus();
      field.Start(row.Start);
      ASSERT_TRUE(PumpApplicationUntil([&] { return GetFocus() == field.Control->Handle(); }));
      chars.Got.clear();
      for (const std::string& key : row.Keys) ASSERT_TRUE(Press(key)) << key << " is on no key";
      // A plain key after them all: what the chords typed has come by the time it shows.
      ASSERT_TRUE(Press("End") && Press("period"));
      const String text = String(row.Text) + u".";
      EXPECT_TRUE(PumpApplicationUntil([&] { return field.Text() == text; })) << StringToUTF8(field.Text());
      EXPECT_EQ(StringToUTF8(chars.Got), StringToUTF8(String(row.Chars) + u"."));
    }
  }
  FreeObj(f);
}

}  // namespace
