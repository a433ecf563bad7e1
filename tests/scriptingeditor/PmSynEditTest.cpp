// The script editor's keys: the completion popup after a pause, on Ctrl+Space and steered from
// the editor, insertion of the chosen name, the qualifier before the word, parameter hints,
// find-as-you-type with its bar, the timer's life, and a snapshot with the popup open.
#include <filesystem>

#include "CodeEditorFixture.h"
#include "editors/uPmEdit.h"
#include "editors/uPmLabel.h"
#include "editors/uPmListBox.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Adds no behaviour; it only makes these inherited members public so that the tests can call them.
class TTestSynEdit : public TPmSynEdit {
 public:
  using TPmSynEdit::TPmSynEdit;
  using TPmCustomSynEdit::IncrementalSearching;
  using TPmCustomSynEdit::ISenceTimer;
  using TPmCustomSynEdit::KeyUp;
  using TPmCustomSynEdit::ParamProposal;
  using TPmCustomSynEdit::QualifierText;
  using TPmCustomSynEdit::SearchPanel;
  using TPmCustomSynEdit::SearchText;
};

// What the host offers for completion. Three names start with "Fo" and Bar does not, so filtering
// shows; Max serves the parameter hint.
const char16_t* const kSource =
    u"var Foo, FooBar, Fox, Bar: Integer;\r\n"
    u"function Max(a, b: Integer): Integer; begin end;\r\n";

class PmSynEditTest : public CodeEditorFixture {
 public:
  // Completion needs both switches and a host callback that fills the popup. The focus comes last,
  // when the editor is fully set up for the keys that follow.
  void SetUp() override {
    CodeEditorFixture::SetUp();
    ed = New<TTestSynEdit>(form);
    ed->SetName(u"Code");
    ed->SetParent(form);
    ed->SetBounds(10, 10, 400, 200);
    ed->SetCompletionEnabled(true);
    ed->SetCodeCompletion(true);
    ed->OnFilliSense = {this, &PmSynEditTest::Fill};
    ed->SetFocus();
  }
  // Plays the host. The call is counted before it may fail, so fills tells how often the editor
  // asked, not how often it got an answer. Fox gets a result text that differs from its name,
  // which shows which of the two is inserted.
  void Fill(TPmCodeComplForm* f) {
    ++fills;
    if (failFill) throw EInvalidOperation(u"host refused");
    TStringList ss;
    ss.SetText(kSource);
    f->ParseSS(&ss, false, u"", true, false);
    f->FindEntityByName(nullptr, u"Fox")->SetResultText(u"Fox.Tail");
  }
  bool PopupShown() { return ed->CodeCompletionForm()->Visible(); }
  // Reads the names from the entities attached to the items, in list order, rather than from the
  // displayed strings. The cast relies on each item carrying a TCcParEntity.
  std::vector<String> Listed() {
    std::vector<String> out;
    TStrings* items = ed->CodeCompletionForm()->ListBox()->Items();
    for (Integer i = 0; i < items->Count(); ++i) out.push_back(static_cast<TCcParEntity*>(items->Objects(i))->NameEnt());
    return out;
  }
  // Typed as a keyboard does: key down, its character, key up (letters and digits; the rest
  // as characters alone).
  void Type(const String& text) {
    for (Char c : text) {
      const bool upper = c >= u'A' && c <= u'Z';
      // Letters use the code of their capital: "f" is 102, less 32 gives 70, the key F. A
      // character without a key here, such as a space or a colon, gets 0 and is sent as a
      // character alone.
      const Word vk = upper || (c >= u'0' && c <= u'9') ? c
                      : c >= u'a' && c <= u'z'          ? Word(c - 32)
                      : c == u'.'                        ? Word(190)
                                                         : 0;
      if (upper) Key(VK_SHIFT, true);
      if (vk) Key(vk, true);
      driver->TypeText(String(1, c));
      if (vk) Key(vk, false);
      if (upper) Key(VK_SHIFT, false);
    }
  }
  // Sends one raw key change, so a modifier can be held across other keys, then pumps until
  // everything it set off is done.
  void Key(Word vk, bool down) {
    InputRouter().KeyEvent(0, down ? WM_KEYDOWN : WM_KEYUP, vk, 0, String());
    driver->PumpUntilIdle();
  }
  // Ctrl+Space with Ctrl still down when the space goes up.
  void CtrlSpace() {
    // The popup is opened by the key-up step, which must still see Ctrl. Releasing Ctrl first
    // would leave a plain space going up.
    Key(VK_CONTROL, true);
    Key(VK_SPACE, true);
    Key(VK_SPACE, false);
    Key(VK_CONTROL, false);
  }
  // With an empty text it types nothing and opens the popup on the word already at the caret.
  void OpenOn(const String& text) {
    Type(text);
    CtrlSpace();
  }
  TTestSynEdit* ed = nullptr;
  Integer fills = 0;
  bool failFill = false;
};

TEST_F(PmSynEditTest, APauseInTypingOpensThePopupAndTheEditorKeepsTheFocus) {
  Type(u"Fo");
  // The default delay is 500 ms on the virtual clock: at 499 nothing may show, and the next
  // millisecond opens the popup.
  driver->AdvanceTime(499);
  EXPECT_FALSE(PopupShown());
  driver->AdvanceTime(1);
  ASSERT_TRUE(PopupShown());
  EXPECT_EQ(Listed(), (std::vector<String>{u"Foo", u"FooBar", u"Fox"}));
  EXPECT_EQ(driver->FocusedControl(), ed);
  EXPECT_EQ(fills, 1);
  Type(u"o");  // the open popup follows at once
  // "Foo" rules out Fox. The list is narrowed from what the host gave before, so fills stays at 1.
  EXPECT_EQ(Listed(), (std::vector<String>{u"Foo", u"FooBar"}));
  EXPECT_EQ(fills, 1);
  // No name starts with "Foo1", so the popup closes instead of staying open and empty.
  Type(u"1");
  EXPECT_FALSE(PopupShown());
  EXPECT_EQ(ed->Text(), u"Foo1");
}

TEST_F(PmSynEditTest, CtrlSpaceOpensAtOnceWithoutTypingTheSpace) {
  OpenOn(u"Fo");
  EXPECT_TRUE(PopupShown());
  EXPECT_EQ(ed->Text(), u"Fo");
  driver->PressKey(VK_UP);  // on the first item
  EXPECT_FALSE(PopupShown());
  // The key that closed the popup must not move the caret as well; column 3 is just past "Fo".
  EXPECT_EQ(ed->CaretXY(), BufferCoord(3, 1));
  OpenOn(u"");
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(PopupShown());
  OpenOn(u"");
  driver->Click(ed);
  EXPECT_FALSE(PopupShown());
}

TEST_F(PmSynEditTest, EnterReplacesThePartialWordWithTheResultText) {
  struct TCase {
    const char16_t* Typed;
    std::vector<Word> Keys;
    const char16_t* Result;
  };
  // For "Fo" the list is Foo, FooBar, Fox with the first one selected. Down picks FooBar; a page
  // down picks Fox, whose result text "Fox.Tail" goes in instead of its name. Only "Fo" is
  // replaced, and "x := " stays.
  const TCase cases[] = {
      {u"x := Fo", {VK_DOWN}, u"x := FooBar"},
      {u"x := Fo", {VK_NEXT}, u"x := Fox.Tail"},  // a page down stops at the last item
      {u"x := Fo", {VK_NEXT, VK_PRIOR}, u"x := Foo"},
  };
  for (const TCase& c : cases) {
    ed->SetText(u"");
    OpenOn(c.Typed);
    ASSERT_TRUE(PopupShown());
    for (Word k : c.Keys) driver->PressKey(k);
    driver->PressKey(VK_RETURN);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(ed->Text(), c.Result);
  }
}

TEST_F(PmSynEditTest, TheQualifierSkipsCallAndIndexGroups) {
  OpenOn(u"Items[0].Sub(1).Na");
  EXPECT_EQ(ed->QualifierText(), u"Items.Sub");
  struct TCase {
    const char16_t* Line;
    Integer WordStart;
    const char16_t* Qualifier;
  };
  // WordStart is the 1-based column where the word begins. In "Form.Edit.Te" the T is at 11; in
  // "Items[0]." the word is still empty and starts at 10, past the end. In "a(b(c)).x" the scan
  // goes back from the outer ")" at 7 to its "(" at 2, leaving "a". Brackets that never close give
  // an empty qualifier.
  const TCase cases[] = {
      {u"Form.Edit.Te", 11, u"Form.Edit"}, {u"Items[0].", 10, u"Items"}, {u"Sub(1).", 8, u"Sub"},
      {u"a(b(c)).x", 9, u"a"},             {u"Te", 1, u""},              {u".x", 2, u""},
      {u"(((.x", 5, u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(SynEditQualifier(c.Line, c.WordStart), c.Qualifier) << c.WordStart;
}

TEST_F(PmSynEditTest, AParameterHintMarksTheArgumentBeingTyped) {
  ed->SetParamCompletion(true);
  // The comma puts the caret in the second argument, so the hint's 0-based index must be 1.
  Type(u"x := Max(a, b");
  driver->PressKey(VK_SPACE, ssCtrl | ssShift);
  TPmSynCompletionProposal* hint = ed->ParamProposal();
  ASSERT_EQ(hint->ItemList()->Count(), 1);
  // "a, b: Integer" in the source is spelled out with the type after each name.
  EXPECT_EQ(hint->ItemList()->Strings(0), u"(a:Integer; b:Integer):Integer");  // ": " closed up
  EXPECT_EQ(hint->Form()->CurrentIndex(), 1);
  EXPECT_EQ(fills, 1);
  // The same name on the same line asks the host only once for all editors.
  hint->CancelCompletion();
  driver->PressKey(VK_SPACE, ssCtrl | ssShift);
  EXPECT_EQ(fills, 1);
}

TEST_F(PmSynEditTest, FindAsYouTypeExtendsDropsAndStopsAtTheLastMatch) {
  // The two matches for "al" start at offsets 0 and 11, counted from 0.
  ed->SetText(u"alpha beta alpha gamma");
  ed->SetCaretXY(BufferCoord(1, 1));
  driver->PressKey('E', ssCtrl);
  ASSERT_TRUE(ed->IncrementalSearching());
  EXPECT_EQ(ed->SearchPanel()->Parent(), form);
  EXPECT_EQ(ed->SearchPanel()->Height(), 27);
  EXPECT_EQ(ed->SearchPanel()->lblFind->Caption(), u"Vyhledat:");

  // One action and the state expected after it. SelEnd is the offset just past the match.
  struct TStep {
    std::function<void()> Do;
    const char16_t* Search;
    Integer SelStart, SelEnd;
  };
  // Capital "AL" finds "al", so case is ignored. F3 moves on from 0 to 11, and a second F3 finds
  // nothing further and stays. Backspace shortens the match where it stands, 11 to 13, without
  // going back to the first one.
  const TStep steps[] = {
      {[&] { driver->TypeText(u"AL"); }, u"AL", 0, 2},
      {[&] { driver->TypeText(u"x"); }, u"AL", 0, 2},  // no match: the character is dropped
      {[&] { driver->TypeText(u"p"); }, u"ALp", 0, 3},
      {[&] { driver->PressKey(VK_F3); }, u"ALp", 11, 14},
      {[&] { driver->PressKey(VK_F3); }, u"ALp", 11, 14},  // no wrap
      {[&] { driver->PressKey(VK_BACK); }, u"AL", 11, 13},
  };
  // Each step builds on the one before, so their order matters.
  for (const TStep& s : steps) {
    s.Do();
    EXPECT_EQ(ed->SearchText(), s.Search);
    EXPECT_EQ(ed->SelStart(), s.SelStart);
    EXPECT_EQ(ed->SelEnd(), s.SelEnd);
    EXPECT_EQ(ed->SearchPanel()->edSearchEdit->Text(), s.Search);
  }
  // The typed characters went into the search only, not into the text.
  EXPECT_EQ(ed->Text(), u"alpha beta alpha gamma");
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(ed->IncrementalSearching());
  EXPECT_EQ(ed->SearchPanel()->Height(), 0);
  EXPECT_EQ(ed->SearchPanel()->Parent(), nullptr);
  EXPECT_EQ(ed->SelStart(), 11);
  // Ctrl+F3 resumes with the kept text.
  ed->SetCaretXY(BufferCoord(1, 1));
  driver->PressKey(VK_F3, ssCtrl);
  EXPECT_TRUE(ed->IncrementalSearching());
  // The caret was put at the very start, yet the search lands on the second match and not on the
  // one at 0.
  EXPECT_EQ(ed->SelStart(), 11);
}

TEST_F(PmSynEditTest, TheTimerLivesWhileCompletionIsOn) {
  // The timer is not created until the first key is typed.
  EXPECT_EQ(ed->ISenceTimer(), nullptr);
  Type(u"f");
  ASSERT_NE(ed->ISenceTimer(), nullptr);
  EXPECT_TRUE(ed->ISenceTimer()->Enabled());
  EXPECT_EQ(ed->ISenceTimer()->Interval(), 500u);
  ed->SetISenceDelay(200);  // stops it
  EXPECT_FALSE(ed->ISenceTimer()->Enabled());
  // Turning completion off removes the timer altogether, and typing afterwards must not bring it
  // back.
  ed->SetCodeCompletion(false);
  EXPECT_EQ(ed->ISenceTimer(), nullptr);
  Type(u"o");
  EXPECT_EQ(ed->ISenceTimer(), nullptr);
}

TEST_F(PmSynEditTest, AHostFailureReachesTheKeyStepAndLeavesThePopupHidden) {
  failFill = true;
  Word key = VK_SPACE;
  // KeyUp is called directly, because an exception on the normal path would be caught by the
  // message dispatch and never reach the test.
  EXPECT_THROW(ed->KeyUp(key, ssCtrl), EInvalidOperation);
  EXPECT_FALSE(PopupShown());
  failFill = false;
  // KeyUp takes the key by reference and may have changed it, so it is set again. The second call
  // shows that the failure did not block later attempts.
  key = VK_SPACE;
  ed->SetText(u"Fo");
  ed->SetCaretXY(BufferCoord(3, 1));
  ed->KeyUp(key, ssCtrl);
  EXPECT_TRUE(PopupShown());
}

TEST_F(PmSynEditTest, SnapshotOfTheEditorWithItsPopup) {
  ed->SetText(u"begin\r\n  x := Fo");
  ed->SetCaretXY(BufferCoord(10, 2));
  CtrlSpace();
  TPmCodeComplForm* popup = ed->CodeCompletionForm();
  ASSERT_TRUE(popup->Visible());
  driver->PumpUntilIdle();
  // One picture: the form, and the popup where it stands on the screen.
  const TRect fr = driver->ScreenBounds(form), pr = driver->ScreenBounds(popup);
  TOwned<TBitmap> bmp{New<TBitmap>()};
  // The bitmap starts at the form's top left corner and reaches to the farther right and bottom
  // edge of the two. With the form at 100 to 500 and a popup ending at 560, it is 460 wide. A
  // popup left of or above the form would be cut off.
  bmp->SetSize(std::max(fr.Right, pr.Right) - fr.Left, std::max(fr.Bottom, pr.Bottom) - fr.Top);
  form->PaintTo(bmp->Canvas()->Handle(), 0, 0);
  // Painted after the form, so that it lies on top as on the screen.
  popup->PaintTo(bmp->Canvas()->Handle(), pr.Left - fr.Left, pr.Top - fr.Top);
  TOwned<TPngImage> png{New<TPngImage>()};
  png->Assign(bmp.get());
  const std::string path = BinaryPath("test-artifacts/code-editor-popup.png");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  png->SaveToFile(UTF8ToString(path));
  // The picture is meant for viewing: the test checks only that a file with content was written
  // and compares it with nothing.
  EXPECT_GT(std::filesystem::file_size(path), 0u);
}

}  // namespace
