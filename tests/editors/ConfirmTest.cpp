// Asking the same question once per batch, the errors collected, and the two forms.
#include "EditorsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "appservices/uInteractiveACe.h"
#include "common/GoldenPng.h"
#include "editors/fConfirm.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmLabel.h"
#include "editors/uPmMemo.h"
#include "runtime/uError.h"

namespace {
// Typed questions in these tests share this identifier, so their texts can differ and still count
// as one question.
constexpr TGUID kDeleteQuestion = "{6A3C1E55-08D4-4C43-9E0F-2B7A0C1D9E11}"_guid;

// Answer queues a reply for the form that the next question opens. A question that should be
// answered from memory gets no Answer before it, and Asked must then stay unchanged.
class ConfirmTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    UseMessageBoxes();
  }
  // The next question is answered with AResult; AApplyToAll ticks its box first. Records what
  // the form offered.
  void Answer(Integer AResult, bool AApplyToAll) {
    // The handler runs later, inside the call that opens the form, so the two arguments are
    // captured by value.
    driver->ExpectModal(u"TPmConfirmationMessageForm", [this, AResult, AApplyToAll](TGuiDriver&, TCustomForm* f) {
      auto* form = dynamic_cast<TPmConfirmationMessageForm*>(f);
      // A failed ASSERT leaves only this handler, before a modal result is set.
      ASSERT_TRUE(form);
      ++Asked;
      // The state of the boxes is read before the tick below, so it is what the form itself
      // offered.
      BoxesEnabled = form->CheckBoxAllInOne()->Enabled() && form->CheckBoxWarnAtEnd()->Enabled();
      WarnBoxVisible = form->CheckBoxWarnAtEnd()->Visible();
      if (AApplyToAll) form->CheckBoxAllInOne()->SetChecked(true);
      // A modal result ends the form's modal loop and so lets the asking call return.
      form->SetModalResult(AResult);
    });
  }
  Integer Asked = 0;
  // The two flags start at the opposite of what the first test expects, so its checks cannot pass
  // unless the handler has run.
  bool BoxesEnabled = false;
  bool WarnBoxVisible = true;
};

TEST_F(ConfirmTest, QuestionsDifferingOnlyInsideQuotesAreAskedOnce) {
  TOwned<TPmAutoConfirmationMaster> master{New<TPmAutoConfirmationMaster>(false)};
  master->Start(String(), String());
  Answer(6, true);
  EXPECT_EQ(master->ShowDialogUntyped(form, u"Delete", u"Delete the record \"Alpha\"?", 1), 6);
  // The second text differs in the quoted name and also in the case of "DELETE", and still finds
  // the answer 6 without a form.
  EXPECT_EQ(master->ShowDialogUntyped(form, u"Delete", u"DELETE the record \"Beta\"?", 1), 6);
  EXPECT_EQ(Asked, 1);
  EXPECT_TRUE(BoxesEnabled);
  EXPECT_FALSE(WarnBoxVisible);
  // Unbalanced quotes key the question by its whole text: asked again.
  Answer(7, false);
  // The reply 7 differs from the remembered 6, which shows that it came from a new form.
  EXPECT_EQ(master->ShowDialogUntyped(form, u"Delete", u"Delete the record \"Gamma?", 1), 7);
  EXPECT_EQ(Asked, 2);
  // Typed questions are remembered by their type, whatever the text.
  Answer(7, true);
  EXPECT_EQ(master->ShowDialog(form, u"Delete", u"one", 1, kDeleteQuestion), 7);
  EXPECT_EQ(master->ShowDialog(form, u"Delete", u"other", 1, kDeleteQuestion), 7);
  EXPECT_EQ(Asked, 3);
  // Stop forgets the answers.
  master->Stop();
  master->Start(String(), String());
  Answer(6, false);
  // The type was answered 7 for the whole batch before Stop. That Asked rises to 4 proves the
  // answer is gone.
  master->ShowDialog(form, u"Delete", u"one", 1, kDeleteQuestion);
  EXPECT_EQ(Asked, 4);
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
}

TEST_F(ConfirmTest, CancelIsNotRememberedAndOutsideABatchNothingIs) {
  TOwned<TPmAutoConfirmationMaster> master{New<TPmAutoConfirmationMaster>(true)};
  // Cancel is given with the box ticked. The second question still opens a form and returns its
  // own answer, 6.
  Answer(2, true);
  EXPECT_EQ(master->ShowDialog(form, u"Delete", u"q", 1, kDeleteQuestion), 2);
  Answer(6, false);
  EXPECT_EQ(master->ShowDialog(form, u"Delete", u"q", 1, kDeleteQuestion), 6);
  EXPECT_EQ(Asked, 2);

  // After Stop the form offers both boxes disabled. The handler ticks one in code all the same,
  // yet the next question is asked again and Asked reaches 4.
  master->Stop();
  Answer(6, true);
  master->ShowDialog(form, u"Delete", u"q", 1, kDeleteQuestion);
  EXPECT_FALSE(BoxesEnabled);
  Answer(6, true);
  master->ShowDialog(form, u"Delete", u"q", 1, kDeleteQuestion);
  EXPECT_EQ(Asked, 4);

  // WarnAtEnd answers OK without a form.
  master->SetWarnAtEnd(true);
  // No Answer is queued here: the result 1 comes back while Asked stays at 4.
  EXPECT_EQ(master->ShowDialog(form, u"Delete", u"q", 1, kDeleteQuestion), 1);
  EXPECT_EQ(Asked, 4);
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
}

TEST_F(ConfirmTest, ShowConfirmationWritesTheRecordButNeverCancel) {
  // The record carries the answer from one call to the next; no master takes part in this test.
  TPmAutoConfirmationRec rec;
  bool shown = false;
  // The event needs an object and a method, so a local class supplies both. It points at shown,
  // which therefore has to outlive the call.
  struct THandler {
    bool* Shown;
    void OnShow(TObject*) { *Shown = true; }
  } handler{&shown};
  Answer(7, true);
  EXPECT_EQ(ShowConfirmation(form, u"c", u"t", 2, &rec, {&handler, &THandler::OnShow}, true), 7);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(WarnBoxVisible);
  EXPECT_EQ(rec.Result, 7);
  EXPECT_TRUE(rec.ApplyToAll);
  // The handler ticks only the other box, so this one is recorded as false.
  EXPECT_FALSE(rec.WarnAtEnd);
  // Remembered: no form.
  EXPECT_EQ(ShowConfirmation(form, u"c", u"t", 2, &rec, {}, true), 7);
  EXPECT_EQ(Asked, 1);
  // A new record holds no answer, so the form opens again.
  TPmAutoConfirmationRec fresh;
  Answer(2, true);
  EXPECT_EQ(ShowConfirmation(form, u"c", u"t", 2, &fresh, {}, false), 2);
  // Although the box was ticked, Cancel leaves the record at its initial values, 0 and false.
  EXPECT_EQ(fresh.Result, 0);
  EXPECT_FALSE(fresh.ApplyToAll);
}

TEST_F(ConfirmTest, ErrorsAreConvertedAndListedInTheResultForm) {
  TOwned<TPmAutoConfirmationMaster> master{New<TPmAutoConfirmationMaster>(false)};
  master->Start(String(), String());
  PmError known(u"short");
  // A known error is listed by its extended text instead of its message.
  known.SetKnown(true);
  known.SetExtendedText(u"the long story");
  PmError blank(u"blank message");
  blank.SetKnown(true);
  // Extended text made of spaces counts as none, and the message is used.
  blank.SetExtendedText(u"   ");
  PmError unknown(u"unknown message");
  // This error is not marked as known, so its extended text is passed over.
  unknown.SetExtendedText(u"ignored");
  master->AddConvertedError(known, u"Record 1");
  // A prefix of spaces is dropped together with its colon, just like an empty one.
  master->AddConvertedError(blank, u"  ");
  master->AddConvertedError(unknown, String());
  // An exception of another class is listed by its plain message, with the same prefix rule.
  master->AddConvertedError(EConvertError(u"plain"), u"Record 4");
  EXPECT_EQ(master->ErrorMessages(), (std::vector<String>{u"Record 1: the long story", u"blank message",
                                                          u"unknown message", u"Record 4: plain"}));
  master->Stop();  // the errors stay for the result
  String memo, caption;
  // Text and caption are copied out by reference, because they are compared after the dialog has
  // closed.
  driver->ExpectModal(u"TPmConfirmationResultMessageForm", [&](TGuiDriver&, TCustomForm* f) {
    auto* form = dynamic_cast<TPmConfirmationResultMessageForm*>(f);
    ASSERT_TRUE(form);
    memo = form->WarningsMemo()->Text();
    caption = form->Caption();
    EXPECT_EQ(form->Width(), 600);
    EXPECT_EQ(form->Height(), 500);
    EXPECT_EQ(form->WarningsLabel()->Caption(), u"Chyby nastalé během operace:");
    EXPECT_EQ(form->ResultLabel()->Caption(), u"Done with errors");
    f->SetModalResult(1);
  });
  master->ShowResultDialog(form, u"Mass delete", u"Done with errors");
  EXPECT_EQ(caption, u"Mass delete");
  // Each error becomes a line with "- " in front and a line break behind, the last one included.
  EXPECT_EQ(memo, u"- Record 1: the long story\r\n- blank message\r\n- unknown message\r\n- Record 4: plain\r\n");
  // Starting again forgets the errors: only the plain message.
  master->Start(String(), String());
  driver->ExpectModal(u"TNCLMessageBoxForm", [](TGuiDriver&, TCustomForm* f) { f->SetModalResult(1); });
  master->ShowResultDialog(form, u"Mass delete", u"All done");
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
}

TEST_F(ConfirmTest, GoldenQuestionWithItsBoxes) {
  UseRealGlyphs();
  UseCustomStyle();
  // The form is built directly, without a master, because only its looks are compared.
  TOwned<TPmConfirmationMessageForm> question{New<TPmConfirmationMessageForm>(u"Delete", u"Delete the record?", 1)};
  // The ampersand marks the next letter, here k, as the shortcut of the caption.
  question->CheckBoxWarnAtEnd()->SetCaption(u"Varování vypsat až na &konci operace");
  question->CheckBoxAllInOne()->SetChecked(true);
  // With another position the form could be moved when shown; poDesigned keeps the Left and Top
  // set below.
  question->SetPosition(poDesigned);
  question->SetLeft(40);
  question->SetTop(40);
  // Show returns at once, where a modal call would keep the test from reaching the snapshot.
  question->Show();
  driver->PumpUntilIdle();
  driver->Snapshot(question.get(), u"editors-confirmation");
  CheckGoldenPng(BinaryPath("test-artifacts/editors-confirmation.png"), TestsSourcePath("editors/golden/editors-confirmation.png"));
}
}  // namespace
