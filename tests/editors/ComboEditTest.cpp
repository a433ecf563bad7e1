/*
 * Tests an edit that completes the token being typed and tells when the user has finished an
 * entry. TTownEdit supplies the candidates through FindFirst and counts TextEntered; the tests
 * type into it, move the focus away and back, and check the text, the selection and the count.
 * GetTokenAtPos, which finds the part between commas around a position, is also tested on its own.
 */
#include "EditorsFixture.h"
#include "editors/uNCLComboEdit.h"
#include "sys/vcl/ctl/Input.h"

namespace {
// Completes from a fixed list of towns by prefix, without regard to case; counts TextEntered.
class TTownEdit : public TPmCustComboEdit {
 public:
  using TPmCustComboEdit::TPmCustComboEdit;
  using TPmCustComboEdit::GetContext;
  std::vector<String> Towns;
  Integer Entered = 0;

 protected:
  // Takes the first town in list order whose beginning equals AText. A town shorter than AText
  // cannot match, while an empty AText matches the first town there is. The find is handed over
  // through fTextFirst and fIDFirst; without a match the base class decides.
  bool FindFirst(const String& AText) override {
    for (const String& t : Towns)
      if (CompareText(t.substr(0, AText.size()), AText) == 0) {
        fTextFirst = t;
        fIDFirst = t.substr(0, 2);
        return true;
      }
    return TPmCustComboEdit::FindFirst(AText);
  }
  void TextEntered() override { ++Entered; }
};

class ComboEditTest : public EditorsFixture {
 public:
  TTownEdit* NewEdit(std::vector<String> towns = {u"Prague", u"Brno"}) {
    auto* e = New<TTownEdit>(form);
    e->SetParent(form);
    e->SetBounds(10, 10, 120, 21);
    e->Towns = std::move(towns);
    e->SetFocus();
    driver->PumpUntilIdle();
    return e;
  }
  // A key with its character, down and up as the user types it.
  void TypeKey(Word vk, const String& ch) {
    InputRouter().KeyEvent(0, WM_KEYDOWN, vk, 0, String());
    InputRouter().KeyEvent(0, WM_CHAR, 0, 0, ch);
    driver->PumpUntilIdle();
    InputRouter().KeyEvent(0, WM_KEYUP, vk, 0, String());
    driver->PumpUntilIdle();
  }
};
}  // namespace

TEST_F(ComboEditTest, TheButtonAlwaysShowsOnAMultiLineEdit) {
  TTownEdit* e = NewEdit();
  EXPECT_TRUE(e->Button()->Visible());
  EXPECT_TRUE(e->Button()->Enabled());
  EXPECT_TRUE(GetWindowLong(e->Handle(), GWL_STYLE) & ES_MULTILINE);
  // Entering by the keyboard selects the whole text even so.
  e->SetText(u"Brno");
  // The focus has to leave first, otherwise the following SetFocus would be no entry at all.
  Other()->SetFocus();
  e->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(e->SelStart(), 0);
  EXPECT_EQ(e->SelLength(), 4);
}

// "Pr" becomes "Prague" with the four added letters selected from 2. In "ab,b" the token after the
// comma is completed alone, giving "ab,Brno" with "rno" selected from 4. Backspace after "Pr"
// deletes the selected "ague", and the remaining "Pr" must not be completed again. A minimum
// length of 3 holds back "Pr" but not "Pra".
TEST_F(ComboEditTest, TypingCompletesTheTokenAndSelectsTheRest) {
  struct Case {
    const char* name;
    std::vector<String> towns;
    Word minLength;
    String typed;
    bool backspace;
    String text;
    Integer selStart, selLength;
  };
  const Case cases[] = {
      {"completes", {u"Prague", u"Brno"}, 0, u"Pr", false, u"Prague", 2, 4},
      {"keeps completing", {u"Prague", u"Brno"}, 0, u"Pra", false, u"Prague", 3, 3},
      {"the case of the list wins", {u"Prague", u"Brno"}, 0, u"pr", false, u"Prague", 2, 4},
      {"the token after a comma", {u"Prague", u"Brno"}, 0, u"ab,b", false, u"ab,Brno", 4, 3},
      {"nothing found", {u"Prague", u"Brno"}, 0, u"Xy", false, u"Xy", 2, 0},
      {"the base finds nothing", {}, 0, u"Pr", false, u"Pr", 2, 0},
      {"too short", {u"Prague", u"Brno"}, 3, u"Pr", false, u"Pr", 2, 0},
      {"long enough", {u"Prague", u"Brno"}, 3, u"Pra", false, u"Prague", 3, 3},
      {"deleting never completes", {u"Prague", u"Brno"}, 0, u"Pr", true, u"Pr", 2, 0},
  };
  for (const Case& c : cases) {
    TTownEdit* e = NewEdit(c.towns);
    e->SetMinLengthComplete(c.minLength);
    driver->TypeText(c.typed);
    if (c.backspace) driver->PressKey(VK_BACK);
    EXPECT_EQ(e->Text(), c.text) << c.name;
    EXPECT_EQ(e->SelStart(), c.selStart) << c.name;
    EXPECT_EQ(e->SelLength(), c.selLength) << c.name;
    // Complete() stays true even where nothing was completed, so it says nothing about the
    // outcome.
    EXPECT_TRUE(e->Complete()) << c.name;
    FreeObj(e);
  }
}

// Positions count from 1. The returned token stops at pos, while start and length cover the whole
// of it: "ab,cde" at 4 returns "c" with start 4 and length 3. On the comma itself the result is
// empty with start 1 and length 0. Position 0 also returns an empty token but reports the first
// one's length, and a position past the end gives length 0.
TEST_F(ComboEditTest, TokenAtPosition) {
  struct Case {
    String text;
    Integer pos;
    String token;
    Integer start, length;
  } cases[] = {
      {u"ab,cde", 4, u"c", 4, 3},  {u"ab,cde", 6, u"cde", 4, 3}, {u"ab,cde", 2, u"ab", 1, 2},
      {u"ab,cde", 3, u"", 1, 0},   {u"ab,,c", 5, u"c", 5, 1},    {u"abc", 0, u"", 1, 3},
      {u"abc", 9, u"", 5, 0},     {u"", 1, u"", 1, 0},
  };
  for (const Case& c : cases) {
    // The -1 values show that both outputs are written, even when no token is found.
    Integer start = -1, length = -1;
    EXPECT_EQ(GetTokenAtPos(c.text, c.pos, start, length), c.token) << U8(c.text) << " " << c.pos;
    EXPECT_EQ(start, c.start) << U8(c.text) << " " << c.pos;
    EXPECT_EQ(length, c.length) << U8(c.text) << " " << c.pos;
  }
}

TEST_F(ComboEditTest, TextEnteredOnEnterAndOnLeavingAfterAUserChange) {
  TTownEdit* e = NewEdit({});
  // Enter counts as an entry at once, with nothing typed.
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(e->Entered, 1);
  // Typed and deleted again: the first key release marked the change.
  TypeKey('X', u"X");
  driver->PressKey(VK_BACK);
  // The text is the same as before typing, yet leaving the edit still counts, because what matters
  // is that the user changed it and not whether the result differs.
  EXPECT_EQ(e->Text(), u"");
  Other()->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(e->Entered, 2);
  // Left again without a change: nothing more.
  e->SetFocus();
  Other()->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(e->Entered, 2);
  // A change of the program's own is no entry of the user's.
  e->SetFocus();
  e->SetText(u"Brno");
  Other()->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(e->Entered, 2);
}

TEST_F(ComboEditTest, TabAndCharactersTheDataSetRefusesInsertNothing) {
  TTownEdit* e = NewEdit({});
  // The tab is dropped even on an unbound edit, while its neighbors go in.
  driver->TypeText(u"a\tb");
  EXPECT_EQ(e->Text(), u"ab");
  ds->RefusedChars = u"x";
  e->SetDataSource(source.get());
  e->SetDataField(u"Name");
  // Selects whatever the binding has put into the edit, so the accepted "y" replaces it and the
  // two refused "x" leave no trace.
  e->SelectAll();
  driver->TypeText(u"xyx");
  EXPECT_EQ(e->Text(), u"y");
}

// UpdatePreviousText exchanges the current text with the remembered one. Here the remembered text
// is empty, not "one" or what the user made of it, so the calls go from "two" to empty, back to
// "two" and to empty again.
TEST_F(ComboEditTest, UpdatePreviousTextSwapsTwice) {
  TTownEdit* e = NewEdit({});
  e->SetText(u"one");
  driver->TypeText(u"x");  // the user's change is not remembered as previous
  e->SetText(u"two");
  e->UpdatePreviousText();
  EXPECT_EQ(e->Text(), u"");
  e->UpdatePreviousText();
  EXPECT_EQ(e->Text(), u"two");
  e->UpdatePreviousText();
  EXPECT_EQ(e->Text(), u"");
}
