// The completion proposal: opened by its shortcut or by a trigger character after its timer,
// steered by the editor's keys, and the parameter hint with the current argument in bold;
// the editor keeps the focus throughout.
#include <gtest/gtest.h>

#include "PacksFixture.h"
#include "sys/vcl/ctl/Popups.h"
#include "sys/vcl/packs/SynCompletionProposal.h"

namespace {

class SynCompletionTest : public PacksFixture {
 public:
  void SetUp() override {
    PacksFixture::SetUp();
    ed = New<TSynEdit>(form);
    ed->SetName(u"Ed");
    ed->SetParent(form);
    ed->SetBounds(10, 10, 400, 200);
    proposal = New<TSynCompletionProposal>(form);
    proposal->SetEditor(ed);
    proposal->ItemList()->SetText(u"customer\r\ncurrency\r\ndate\r\nCUSTOM_ID");
    ed->SetFocus();
    driver->PumpUntilIdle();
  }
  TStrings* Shown() { return proposal->Form()->AssignedList(); }
  TSynEdit* ed = nullptr;
  TSynCompletionProposal* proposal = nullptr;
};

TEST_F(SynCompletionTest, ShortcutOpensTheListAndKeysChooseWithoutTakingTheFocus) {
  driver->TypeText(u"select cu");
  driver->PressKey(VK_SPACE, ssCtrl);
  ASSERT_TRUE(proposal->Active());
  EXPECT_EQ(Shown()->ToStringArray(), (std::vector<String>{u"customer", u"currency", u"CUSTOM_ID"}));
  EXPECT_EQ(proposal->Form()->CurrentIndex(), 0);
  EXPECT_EQ(driver->FocusedControl(), ed);
  EXPECT_EQ(OpenPopupWindow(), proposal->Form()->Handle());
  // Below the word being completed.
  const TPoint word = ed->ClientToScreen(ed->RowColumnToPixels({8, 1}));
  TRect r;
  GetWindowRect(proposal->Form()->Handle(), &r);
  EXPECT_EQ(r.Left, word.X);
  EXPECT_EQ(r.Top, word.Y + ed->LineHeight());
  // Typing narrows the list; the keys move in it; Enter puts the word in.
  driver->TypeText(u"s");
  EXPECT_EQ(Shown()->ToStringArray(), (std::vector<String>{u"customer", u"CUSTOM_ID"}));
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(proposal->Form()->CurrentIndex(), 1);
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{11, 1}));  // the caret did not move
  driver->PressKey(VK_RETURN);
  EXPECT_FALSE(proposal->Active());
  EXPECT_EQ(ed->Text(), u"select CUSTOM_ID");
  EXPECT_EQ(ed->CaretX(), 17);
  EXPECT_EQ(driver->FocusedControl(), ed);
  // Undone as one edit.
  ed->Undo();
  EXPECT_EQ(ed->Text(), u"select cus");
}

TEST_F(SynCompletionTest, EscapeEndCharactersAndNoMatch) {
  driver->TypeText(u"x = d");
  driver->PressKey(VK_SPACE, ssCtrl);
  ASSERT_TRUE(proposal->Active());
  driver->PressKey(VK_ESCAPE);
  EXPECT_FALSE(proposal->Active());
  EXPECT_EQ(ed->Text(), u"x = d");
  // An end-of-token character completes and is typed after the word.
  driver->PressKey(VK_SPACE, ssCtrl);
  driver->TypeText(u"(");
  EXPECT_EQ(ed->Text(), u"x = date(");
  EXPECT_FALSE(proposal->Active());
  // Nothing matches: nothing opens; without the limit every item shows, the match current.
  driver->TypeText(u"zz");
  driver->PressKey(VK_SPACE, ssCtrl);
  EXPECT_FALSE(proposal->Active());
  proposal->SetOptions(proposal->Options() & ~scoLimitToMatchedText);
  driver->PressKey(VK_BACK);
  driver->PressKey(VK_BACK);
  driver->TypeText(u"cur");
  driver->PressKey(VK_SPACE, ssCtrl);
  ASSERT_TRUE(proposal->Active());
  EXPECT_EQ(Shown()->Count(), 4);
  EXPECT_EQ(proposal->Form()->CurrentIndex(), 1);
  // Backspacing past the word's start closes it.
  for (int i = 0; i < 4; ++i) driver->PressKey(VK_BACK);
  EXPECT_FALSE(proposal->Active());
}

TEST_F(SynCompletionTest, TriggerCharacterOpensAfterTheTimerOnVirtualTime) {
  proposal->SetOptions(proposal->Options() | scoUseBuiltInTimer);
  proposal->SetTimerInterval(500);
  Integer executed = 0;
  struct Sink : TObject {
    Integer* n;
    void Execute(TSynCompletionType kind, TObject*, String& input, Integer&, Integer&, bool& can) {
      ++*n;
      can = kind == ctCode;
    }
  } sink;
  sink.n = &executed;
  proposal->OnExecute = TSynCompletionExecute(&sink, &Sink::Execute);
  driver->TypeText(u"t.");
  driver->AdvanceTime(400);
  EXPECT_FALSE(proposal->Active());
  // Another trigger starts the wait again.
  driver->TypeText(u".");
  driver->AdvanceTime(400);
  EXPECT_FALSE(proposal->Active());
  driver->AdvanceTime(150);
  ASSERT_TRUE(proposal->Active());
  EXPECT_EQ(executed, 1);
  EXPECT_EQ(Shown()->Count(), 4);  // nothing typed after the dot yet
  EXPECT_EQ(driver->FocusedControl(), ed);
  driver->PressKey(VK_ESCAPE);
  // A key before the timer fires cancels the wait; without the option nothing waits.
  driver->TypeText(u".");
  driver->PressKey(VK_LEFT);
  driver->AdvanceTime(1000);
  EXPECT_FALSE(proposal->Active());
  proposal->SetOptions(proposal->Options() & ~scoUseBuiltInTimer);
  driver->TypeText(u".");
  driver->AdvanceTime(1000);
  EXPECT_FALSE(proposal->Active());
  proposal->OnExecute = nullptr;
}

// The parameter hint: the handler counts the commas after the last "(" before the caret.
struct THintSink : TObject {
  TSynCompletionProposal* proposal = nullptr;
  TSynEdit* ed = nullptr;
  void Execute(TSynCompletionType, TObject*, String&, Integer&, Integer&, bool& can) {
    const String line = ed->LineText().substr(0, static_cast<size_t>(ed->CaretX() - 1));
    const size_t open = line.rfind(u'(');
    can = open != String::npos && line.find(u')', open) == String::npos;
    if (can) proposal->Form()->SetCurrentIndex(static_cast<Integer>(std::count(line.begin() + open, line.end(), u',')));
  }
};

TEST_F(SynCompletionTest, ParameterHintBelowTheCaretWithTheCurrentArgumentInBold) {
  proposal->SetDefaultType(ctParams);
  proposal->SetShortCut(ShortCut(VK_SPACE, ssCtrl | ssShift));
  proposal->ItemList()->SetText(u"\"AValue: Integer\", \"AText: string\", \"AFlag: Boolean\"");
  THintSink sink;
  sink.proposal = proposal;
  sink.ed = ed;
  proposal->OnExecute = TSynCompletionExecute(&sink, &THintSink::Execute);
  driver->TypeText(u"Check(1, ");
  driver->PressKey(VK_SPACE, ssCtrl);  // not its shortcut
  EXPECT_FALSE(proposal->Active());
  driver->PressKey(VK_SPACE, ssCtrl | ssShift);
  ASSERT_TRUE(proposal->Active());
  EXPECT_EQ(proposal->Form()->CurrentIndex(), 1);
  EXPECT_EQ(driver->FocusedControl(), ed);
  const TPoint caret = ed->ClientToScreen(ed->RowColumnToPixels(ed->DisplayXY()));
  TRect r;
  GetWindowRect(proposal->Form()->Handle(), &r);
  EXPECT_EQ(r.Top, caret.Y + ed->LineHeight());
  auto paint = [&] {
    TCanvasRecorder rec;
    proposal->Form()->Canvas()->SetRecorder(&rec);
    proposal->Form()->Invalidate();
    driver->PumpUntilIdle();
    proposal->Form()->Canvas()->SetRecorder(nullptr);
    return rec.Log;
  };
  auto boldOf = [](const std::vector<String>& log, const String& text) {
    for (const String& l : log)
      if (l.find(u"'" + text + u"'") != String::npos) return l.find(u"/style1") != String::npos;
    ADD_FAILURE() << "not painted: " << U8(text);
    return false;
  };
  std::vector<String> log = paint();
  EXPECT_FALSE(boldOf(log, u"AValue: Integer, "));
  EXPECT_TRUE(boldOf(log, u"AText: string, "));
  EXPECT_FALSE(boldOf(log, u"AFlag: Boolean"));
  // Typing on moves the bold argument; the hint keeps out of the keys' way.
  driver->TypeText(u"'x', ");
  EXPECT_EQ(ed->Text(), u"Check(1, 'x', ");
  EXPECT_EQ(proposal->Form()->CurrentIndex(), 2);
  log = paint();
  EXPECT_TRUE(boldOf(log, u"AFlag: Boolean"));
  EXPECT_FALSE(boldOf(log, u"AText: string, "));
  driver->TypeText(u"True)");
  EXPECT_FALSE(proposal->Active());
  EXPECT_EQ(driver->FocusedControl(), ed);
  proposal->OnExecute = nullptr;
}

TEST_F(SynCompletionTest, EditorGoingFirstLeavesTheProposalUsable) {
  driver->TypeText(u"c");
  driver->PressKey(VK_SPACE, ssCtrl);
  ASSERT_TRUE(proposal->Active());
  FreeObj(ed);
  ed = nullptr;
  EXPECT_EQ(proposal->Editor(), nullptr);
  EXPECT_FALSE(proposal->Active());
  proposal->ActivateCompletion();  // no editor: nothing
  EXPECT_FALSE(proposal->Active());
}

}  // namespace
