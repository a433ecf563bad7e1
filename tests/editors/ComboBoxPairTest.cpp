// The combo box and characters beyond the first plane: searched, deleted and refused whole,
// with the case-correcting key handling and with the platform's own.
#include "EditorsFixture.h"
#include "editors/uPmComboBox.h"
#include "sys/vcl/ctl/Input.h"

namespace {

const String kGrin = u"\U0001F600", kSmiley = u"\U0001F603";

class ComboBoxPairTest : public EditorsFixture {
 public:
  TPmComboBox* NewBox(TComboBoxStyle style, bool correctCase, const String& field = String()) {
    auto* b = New<TPmComboBox>(form);
    b->SetParent(form);
    b->SetBounds(10, 10, 120, 21);
    b->SetStyle(style);
    b->HandleNeeded();
    for (const String& s : {String(u"Beta"), String(u"Bx"), kSmiley + u" big"}) b->Items()->Add(s);
    if (!field.empty()) {
      b->SetDataSource(source.get());
      b->SetDataField(field);
    }
    b->SetCorrectCaseByList(correctCase);
    b->SetFocus();
    return b;
  }
};

// Typing a pair searches by the whole pair: 😀 finds nothing where an item starts with 😃
// (the two share their high half), 😃 completes that item and selects what follows it.
TEST_F(ComboBoxPairTest, ATypedPairSearchesWhole) {
  struct Case {
    TComboBoxStyle style;
    String typed;
    Integer index;
    String text;
    Integer selStart, selLength;
  };
  const Case cases[] = {
      {csDropDown, u"x" + kGrin, -1, u"x" + kGrin, 3, 0},
      {csDropDown, kGrin, -1, kGrin, 2, 0},
      {csDropDown, kSmiley, 2, kSmiley + u" big", 2, 4},
      {csDropDownList, kGrin, -1, u"", 0, 0},
      {csDropDownList, kSmiley, 2, kSmiley + u" big", 0, 0},
  };
  for (bool correctCase : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE((correctCase ? "correcting case, " : "plain, ") + U8(c.typed) +
                   (c.style == csDropDown ? " in the edit part" : " in the list"));
      TPmComboBox* b = NewBox(c.style, correctCase);
      driver->TypeText(c.typed);
      EXPECT_EQ(b->ItemIndex(), c.index);
      EXPECT_EQ(U8(b->Text()), U8(c.text));
      if (c.style == csDropDown) {
        EXPECT_EQ(b->SelStart(), c.selStart);
        EXPECT_EQ(b->SelLength(), c.selLength);
      }
      FreeAndNil(b);
      driver->AdvanceTime(1000);  // the list's search starts afresh
    }
}

// Backspace takes the pair before the caret whole; a list forgets the whole pair it searched.
TEST_F(ComboBoxPairTest, BackspaceTakesAPairWhole) {
  for (bool correctCase : {true, false}) {
    SCOPED_TRACE(correctCase ? "correcting case" : "plain");
    TPmComboBox* b = NewBox(csDropDown, correctCase);
    driver->TypeText(u"x" + kGrin);
    driver->PressKey(VK_BACK);
    EXPECT_EQ(U8(b->Text()), "x");
    EXPECT_EQ(b->SelStart(), 1);
    driver->PressKey(VK_BACK);
    EXPECT_EQ(b->Text(), u"");
    FreeAndNil(b);
  }
  // The list's search text loses the whole pair: what is typed next searches alone.
  TPmComboBox* l = NewBox(csDropDownList, true);
  driver->TypeText(kSmiley);
  EXPECT_EQ(l->ItemIndex(), 2);
  driver->PressKey(VK_BACK);
  driver->TypeText(u"bx");
  EXPECT_EQ(l->ItemIndex(), 1);
}

// A bound field that refuses the character refuses the pair once: one beep, nothing typed.
TEST_F(ComboBoxPairTest, ARefusedPairBeepsOnce) {
  for (bool correctCase : {true, false}) {
    SCOPED_TRACE(correctCase ? "correcting case" : "plain");
    TPmComboBox* b = NewBox(csDropDown, correctCase, u"Id");
    const String before = b->Text();
    const Integer beeps = screen->Beeps;
    driver->TypeText(kGrin);
    EXPECT_EQ(screen->Beeps - beeps, 1);
    EXPECT_EQ(U8(b->Text()), U8(before));
    driver->TypeText(u"7");  // typing goes on
    EXPECT_EQ(screen->Beeps - beeps, 1);
    FreeAndNil(b);
  }
}

// A low half typed alone is judged as a character of its own: the field refuses it with a
// beep, and the record stays as it was.
TEST_F(ComboBoxPairTest, ALoneLowHalfIsJudgedAlone) {
  for (bool correctCase : {true, false}) {
    SCOPED_TRACE(correctCase ? "correcting case" : "plain");
    TPmComboBox* b = NewBox(csDropDown, correctCase, u"Id");
    const String before = b->Text();
    const Integer beeps = screen->Beeps;
    driver->TypeText(String(1, kGrin[1]));
    EXPECT_EQ(screen->Beeps - beeps, 1);
    EXPECT_EQ(U8(b->Text()), U8(before));
    EXPECT_EQ(ds->State(), dsBrowse);
    FreeAndNil(b);
  }
}

}  // namespace
