// Deleting the current or the marked rows of the platform grid with the user's consent, the
// columns looked up, dropped and hidden by field name, and the host's find dialog.
#include <gtest/gtest.h>

#include "SelectionFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uInteractiveACe.h"
#include "businessobjects/uObjectCreationService.h"
#include "backend/support/CallLog.h"
#include "businessobjects/support/FakeHost.h"
#include "dbgrids/iGridFindDialog.h"
#include "editors/fConfirm.h"
#include "editors/uPmLabel.h"
#include "editors/uPmMemo.h"

namespace {

// Runs deletions with the dialogs replaced: simple questions go to TFakeDialogs, which logs them
// and takes its replies from Answers, while the forms are met by handlers queued on the driver. A
// test therefore sets its answers and expected forms first, calls DoDelete, then Finish, and last
// compares the rows left.
class DeleteTest : public SelectionFixture {
 public:
  void SetUp() override {
    SelectionFixture::SetUp();
    interactive = New<TPmInteractiveACe>();
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->RegisterExtension(IPmInteractiveACe::IID, interactive.get());
    dialogs = std::make_unique<TFakeDialogs>(log);
  }
  // Undoes SetUp in reverse: the fake dialogs go first, then the extension, and the base fixture
  // last.
  void TearDown() override {
    dialogs.reset();
    AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext())
        ->UnregisterExtension(IPmInteractiveACe::IID, true);
    SelectionFixture::TearDown();
  }
  // The rows left, in order: "01 03".
  std::string Rows() {
    std::string out;
    for (Integer i = 0; i < items->Collection()->GetCount(); ++i)
      out += (out.empty() ? "" : " ") + Narrow(items->Collection()->GetItem(i)->GetID());
    return out;
  }
  std::vector<std::string> Questions() {
    // Keeps only the log lines that start with "box.Question" and cuts each after its first " | ",
    // so "box.Question | abc" gives "abc". The 3 is the length of that separator.
    std::vector<std::string> out;
    for (const std::string& line : log.Lines)
      if (line.rfind("box.Question", 0) == 0) out.push_back(line.substr(line.find(" | ") + 3));
    return out;
  }
  // The result of a mass delete: the plain message, or the form with the errors.
  void ExpectResult(const String& AText, const String& AErrors = String()) {
    // The expected form depends on the errors: without any, the result is a plain message box;
    // with some, a form that lists them in a memo.
    if (AErrors.empty()) {
      // Only queues the handler; it runs when DoDelete opens the form. The texts are captured by
      // value because this method has returned by then.
      driver->ExpectModal(u"TNCLMessageBoxForm", [AText](TGuiDriver&, TCustomForm* f) {
        auto* box = dynamic_cast<TNCLMessageBoxForm*>(f);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->MessageLabel()->Caption(), AText);
        f->SetModalResult(1);
      });
      return;
    }
    driver->ExpectModal(u"TPmConfirmationResultMessageForm", [AText, AErrors](TGuiDriver&, TCustomForm* f) {
      auto* form = dynamic_cast<TPmConfirmationResultMessageForm*>(f);
      ASSERT_TRUE(form);
      EXPECT_EQ(f->Caption(), u"Hromadné mazání - výsledek");
      EXPECT_EQ(form->ResultLabel()->Caption(), AText);
      EXPECT_EQ(form->WarningsMemo()->Text(), AErrors);
      f->SetModalResult(1);
    });
  }
  // Turns what the driver has noted as failed into a failure of the test, so it belongs after the
  // call that opens the dialogs.
  void Finish() {
    driver->Finish();
    EXPECT_TRUE(driver->Failures().empty());
  }
  IPtr<IPmInteractiveACe> interactive;
  TCallLog log;
  std::unique_ptr<TFakeDialogs> dialogs;
};

TEST_F(DeleteTest, TheCurrentRowAfterOneQuestion) {
  MakeItems(false, 3);
  GoTo(2);
  // One answer is queued, for the first call only; the second call finds none and gets the
  // default.
  dialogs->Answers = {7};
  sel->DoDelete();  // No
  EXPECT_EQ(Rows(), "01 02 03");
  sel->DoDelete();  // Yes (the default answer)
  EXPECT_EQ(Rows(), "01 03");
  EXPECT_EQ(Questions(), std::vector<std::string>(2, "Opravdu chcete vymazat aktuální záznam?"));
  // A read-only grid, or one without the delete option, asks nothing.
  sel->SetReadOnly(true);
  sel->DoDelete();
  sel->SetReadOnly(false);
  // Read-only is switched off again before this, so here only the missing option can hold the
  // deletion back.
  sel->SetPmOptions(0);
  sel->DoDelete();
  EXPECT_EQ(Rows(), "01 03");
  EXPECT_EQ(Questions().size(), 2u);
}

TEST_F(DeleteTest, QuestionAndResultTextsByCount) {
  // The counts cover the Czech forms of the noun: one for 1, another for 3, and a third shared by
  // 5 and 7.
  struct Case {
    Integer marked;
    const char* question;
  } cases[] = {
      {1, "Opravdu chcete vymazat 1 označený záznam?"},
      {3, "Opravdu chcete vymazat 3 označené záznamy?"},
      {5, "Opravdu chcete vymazat 5 označených záznamů?"},
      {7, "Opravdu chcete vymazat 7 označených záznamů?"},
  };
  MakeItems(false, 20);
  // Goes 20, 19, 16, 11, 4 as the rounds delete 1, 3, 5 and 7 rows, so "20" is still there for the
  // last part.
  Integer left = 20;
  for (const Case& c : cases) {
    // Without this, Questions() would also return those of the earlier rounds.
    log.Lines.clear();
    sel->UnselectAll();
    String ids;
    // Takes the rows now at the front, as the earlier ones are gone: the second round builds
    // "02;03;04;". The assertion on the count below also shows that the trailing semicolon adds no
    // mark.
    for (Integer i = 0; i < c.marked; ++i) ids += items->Collection()->GetItem(i)->GetID() + u";";
    sel->SelectRows(ids);
    ASSERT_EQ(sel->SelectedRows()->Count(), c.marked);
    ExpectResult(u"Počet smazaných záznamů: " + IntToStr(c.marked));
    sel->DoDelete();
    Finish();
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0], c.question);
    left -= c.marked;
    EXPECT_EQ(items->RecordCount(), left);
  }
  // Answering No deletes nothing and shows no result.
  sel->SelectRows(u"20");
  dialogs->Answers = {7};
  sel->DoDelete();
  EXPECT_EQ(items->RecordCount(), left);
  Finish();
}

TEST_F(DeleteTest, AFailingAndAVanishedRowAreReportedAndSkipped) {
  MakeItems(false, 6);
  items->FailID = u"02";
  // Deleting "01" takes "05" away, as if someone else deleted it meanwhile.
  items->AfterItemDelete = [this] { items->Collection()->Remove(items->Collection()->GetItemFromMemory(u"05")); };
  sel->SelectRows(u"01;02;05;06");
  // Of the four marked rows "01" and "06" are deleted, "02" fails and "05" has vanished. The count
  // is therefore 2, and the vanished row gets a summary line of its own instead of an error.
  ExpectResult(u"Počet smazaných záznamů: 2",
               u"- Nelze smazat\r\n- Záznamy smazané mezitím jinde: 1\r\n");
  sel->DoDelete();
  Finish();
  EXPECT_EQ(Rows(), "02 03 04");
  // The data set must not keep a validation handler once the mass delete is over.
  EXPECT_FALSE(items->OnValidateDelete);
}

TEST_F(DeleteTest, CancelInTheConsentQuestionStopsTheLoop) {
  MakeItems(false, 5);
  // The indexes start at zero, so these are "02" and "03".
  for (Integer i : {1, 2}) {
    TTestItem* item = items->Item(i);
    item->DeleteAllowed = false;
    item->DeleteMsg = u"Záznam má vazby.";
  }
  // "03" may not be deleted at all: the data set asks but reads no answer.
  items->Item(2)->CanDelete = false;
  sel->SelectRows(u"01;02;03;04");
  // Collects the caption of each consent form; the handlers below hold it by reference, so it has
  // to live until DoDelete has returned.
  std::vector<String> asked;
  // "02": Yes, "03": Cancel; "04" is not tried.
  for (Integer answer : {6, 2})
    driver->ExpectModal(u"TPmConfirmationMessageForm", [&asked, answer](TGuiDriver&, TCustomForm* f) {
      auto* form = dynamic_cast<TPmConfirmationMessageForm*>(f);
      ASSERT_TRUE(form);
      asked.push_back(form->Caption());
      f->SetModalResult(answer);
    });
  // "01" goes without a question and "02" after Yes, which makes 2. The cancel is listed as an
  // error, so the result comes in the form with the memo.
  ExpectResult(u"Počet smazaných záznamů: 2", u"- Operation aborted\r\n");
  sel->DoDelete();
  Finish();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Rows(), "03 04 05");
}

TEST_F(DeleteTest, ColumnsByFieldName) {
  MakeItems(false, 2);
  sel->SetName(u"Seznam");
  // The extender has a field name of its own, and a column can be found by either; the "Amount"
  // column below gets "Alpha" that way.
  auto add = [&](const Char* field, const Char* extField) {
    auto* c = static_cast<TPmColumn*>(sel->Columns()->Add());
    c->SetFieldName(field);
    c->ColExtender()->SetFieldName(extField);
    return c;
  };
  auto fields = [&] {
    std::string out;
    for (Integer i = 0; i < sel->Columns()->Count(); ++i)
      out += (i ? " " : "") + Narrow(sel->Columns()->Items(i)->FieldName());
    return out;
  };
  add(u"Alpha", u"");
  add(u"Name", u"");
  add(u"alpha", u"");
  add(u"Amount", u"Alpha");
  add(u"Note", u"");
  // This lookup ignores case, unlike the hiding below.
  EXPECT_EQ(sel->GetColumnByFieldName(u"NAME"), sel->Columns()->Items(1));
  try {
    sel->GetColumnByFieldName(u"Missing");
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    // Looks for the text within the message, so anything the assertion puts around it does not
    // matter.
    EXPECT_NE(e.Message().find(u"Column Missing not found in grid Seznam"), String::npos);
  }
  sel->HideColumnsByFieldNames({u"Alpha"});
  EXPECT_FALSE(sel->Columns()->Items(0)->Visible());
  EXPECT_TRUE(sel->Columns()->Items(2)->Visible());  // exact case
  EXPECT_FALSE(sel->Columns()->Items(3)->Visible());  // by its extender's field
  // Case is ignored here, yet only the first match goes: "alpha" and the column with the
  // extender's "Alpha" both stay.
  sel->DeleteColumnByFieldName(u"ALPHA");
  EXPECT_EQ(fields(), "Name alpha Amount Note");
  sel->DropColumn(u"note");
  // An unknown name is passed over here, where GetColumnByFieldName raises.
  sel->DropColumn(u"nothing");
  EXPECT_EQ(fields(), "Name alpha Amount");
  // "Amount" goes too, through its extender's field.
  sel->DeleteColumnsByFieldNames({u"alpha", u"Alpha"});
  EXPECT_EQ(fields(), "Name");
}

// Keeps what the grid passes to the find dialog. HadContext starts as true, so a false value at
// the end proves that the call came and brought no context.
class TFakeFindDialog : public TImplements<TInterfacedObject, IPmGridFindDialog> {
 public:
  void ExecuteDBGridFindDialog(const IPtr<IPmContext>& AContext, TObject* AGrid, const String& AAddFields) override {
    Grid = AGrid;
    Fields = AAddFields;
    HadContext = bool(AContext);
  }
  void ExecuteMultiGridFindDialog(TObject*) override {}
  TObject* Grid = nullptr;
  String Fields;
  bool HadContext = true;
};

struct TAddFields {
  void Handler(TObject*, String& AFields) { AFields = u"Note;Code"; }
};

TEST_F(DeleteTest, CtrlFOpensTheHostsFindDialog) {
  MakeItems(false, 3);
  IPtr<TFakeFindDialog> dialog(New<TFakeFindDialog>());
  // The creator hands out the test's own instance, so the test can read what was recorded. It
  // refers to a local, so it is unregistered before the test ends.
  CFxObjectCreation::RegisterClass(CFxGridFindDialog::CLSID,
                                   [&] { return IPtr<IInterface>(static_cast<IPmGridFindDialog*>(dialog.get())); });
  TAddFields extra;
  sel->OnGetAdditionalFieldsForFindDialog = TPmGetAdditionalFieldsEvent(&extra, &TAddFields::Handler);
  Key('F', ssCtrl);
  CFxObjectCreation::UnregisterClass(CFxGridFindDialog::CLSID);
  EXPECT_EQ(dialog->Grid, sel);
  EXPECT_EQ(dialog->Fields, u"Note;Code");
  EXPECT_FALSE(dialog->HadContext);  // no object space here
}

}  // namespace
