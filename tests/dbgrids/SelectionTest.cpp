// Marking rows of the platform grid by IDs, inverting, going between marks and reading the
// marks back, over the data data set plain (sequenced) and behind a filter handler.
#include <gtest/gtest.h>

#include "SelectionFixture.h"
#include "controls/uPmDialogService.h"
#include "persistence/uParams.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"
#include "runtime/uGenericsCollections.h"

namespace {

// Checks how the grid marks rows, reads the marks back and reports changes to them. Each
// parameterized test runs twice over the rows "01" to "10", once with sequenced rows and once
// behind a filter handler, and must give the same results both ways. Tests mark through the grid's
// own calls and compare with Marked(), which sorts the IDs, so the order of marking does not
// matter there. Listeners and a substitute dialog service observe the reports and the clean-up
// after errors. They are locals of a test, so they have to be unhooked before it ends, while the
// grid lives on until TearDown.
class SelectionTest : public SelectionFixture, public ::testing::WithParamInterface<bool> {
 public:
  // The inherited set-up runs first because MakeItems uses the form as the owner and parent of the
  // grid.
  void SetUp() override {
    SelectionFixture::SetUp();
    MakeItems(GetParam());
  }
};

// Bool() yields false and then true, and the lambda turns them into the readable endings Plain and
// Filtered of the test names.
INSTANTIATE_TEST_SUITE_P(PlainAndFiltered, SelectionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Filtered" : "Plain"; });

TEST_P(SelectionTest, TheFilterDecidesTheForm) {
  // The filtered data set is walked through its bookmarks; the plain one by its collection.
  GoTo(4);
  // The cursor stands on "04", which is not among the rows to mark, so a marking walk that failed
  // to restore it would show in Current().
  sel->SelectRows(u"02;06");
  EXPECT_EQ(Marked(), "02 06");
  EXPECT_EQ(Current(), "04");
  // A grid without a data source: jumping between marks raises, while marking simply reports zero
  // rows.
  TOwned<TSelGrid> bare(New<TSelGrid>(nullptr));
  EXPECT_THROW(bare->GotoNextBookmark(), PmError);
  EXPECT_EQ(bare->SelectRows(u"01"), 0);
}

TEST_P(SelectionTest, SelectRowsByTextListsAndParameters) {
  // The marked column lists IDs in ascending order, as Marked() returns them, and an empty text
  // stands for every row.
  struct Case {
    const char16_t* text;
    const char* marked;
  } cases[] = {
      {u"", "01 02 03 04 05 06 07 08 09 10"},
      {u"02;04", "02 04"},
      {u"03; ;03;XX;;10", "03 10"},  // blanks, duplicates and unknown IDs mark only the known rows
      {u"nothing", ""},
  };
  for (const Case& c : cases) {
    // Marks accumulate over calls, so they are cleared before each case; otherwise the result
    // would count rows from the case before.
    sel->UnselectAll();
    const Integer n = sel->SelectRows(String(c.text));
    EXPECT_EQ(Marked(), c.marked) << Narrow(c.text);
    EXPECT_EQ(n, sel->SelectedRows()->Count());
  }
  // The result counts the rows marked before too.
  sel->UnselectAll();
  sel->SelectRows(u"01");
  TOwned<TStringList> list(New<TStringList>());
  list->Add(u"05");
  // "01" is still marked from the call above, so adding "05" gives 2, not 1.
  EXPECT_EQ(sel->SelectRows(list.get()), 2);

  TOwned<TPmParameters> params(New<TPmParameters>());
  EXPECT_EQ(sel->SelectRowsFromParams(params.get()), 0);  // no members: nothing at all
  // The parameter's value names the row, not its name "a": "07" joins "01" and "05", which makes
  // 3.
  params->NewFromDataType(dtString, u"a")->SetAsString(u"07");
  EXPECT_EQ(sel->SelectRowsFromParams(params.get()), 3);
  EXPECT_EQ(Marked(), "01 05 07");
  TOwned<TPmParameters> numbers(New<TPmParameters>());
  // An integer parameter is rejected by its type, even though 8 could be read as a row number.
  numbers->NewFromDataType(dtInteger, u"a")->SetAsInteger(8);
  try {
    sel->SelectRowsFromParams(numbers.get());
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.Message(), u"Selecting rows based on params works only for IDs");
  }
  // The rejected call must leave the earlier marks as they were.
  EXPECT_EQ(Marked(), "01 05 07");
  sel->SelectAll();
  EXPECT_EQ(sel->SelectedRows()->Count(), 10);
}

TEST_P(SelectionTest, UnselectAndInvert) {
  sel->SelectRows(u"01;02;03");
  TOwned<TPmParameters> params(New<TPmParameters>());
  params->NewFromDataType(dtString, u"a")->SetAsString(u"02");
  params->NewFromDataType(dtString, u"b")->SetAsString(u"09");
  // "09" was never marked, so only "02" goes. The result is 2 although a single mark was removed,
  // unlike the call with nullptr further down.
  EXPECT_EQ(sel->UnSelectRows(params.get()), 2);
  EXPECT_EQ(Marked(), "01 03");
  sel->InvertSelectedRows();
  EXPECT_EQ(Marked(), "02 04 05 06 07 08 09 10");
  // Inverting twice restores the starting marks: two marked of ten become eight, then the same two
  // again.
  sel->InvertSelectedRows();
  EXPECT_EQ(Marked(), "01 03");
  // The number of marks removed, whatever the data set.
  EXPECT_EQ(sel->UnSelectRows(nullptr), 2);
  EXPECT_EQ(sel->UnSelectRows(nullptr), 0);
  // With nothing marked, inverting marks all ten rows.
  sel->InvertSelectedRows();
  EXPECT_EQ(sel->SelectedRows()->Count(), 10);
}

TEST_P(SelectionTest, GotoNextAndPreviousMark) {
  EXPECT_FALSE(sel->GotoNextBookmark());
  sel->SelectRows(u"03;07;08");
  // The cursor is put on "05", an unmarked row between the marks, so the jumps have to search by
  // position and not from one mark to its neighbour in the list.
  GoTo(5);
  EXPECT_TRUE(sel->GotoNextBookmark());
  EXPECT_EQ(Current(), "07");
  EXPECT_TRUE(sel->GotoNextBookmark());
  EXPECT_EQ(Current(), "08");
  // "08" is the last mark. The jump does not wrap round to "03"; it returns false and leaves the
  // cursor where it is.
  EXPECT_FALSE(sel->GotoNextBookmark());
  EXPECT_EQ(Current(), "08");
  GoTo(5);
  EXPECT_TRUE(sel->GotoPrevBookmark());
  EXPECT_EQ(Current(), "03");
  EXPECT_FALSE(sel->GotoPrevBookmark());
  EXPECT_EQ(Current(), "03");
  // The data-set order held for the jumps goes with the next change of the marks.
  sel->SelectRows(u"01");
  EXPECT_FALSE(sel->HasSortedSelectedRowsCache());
}

TEST_P(SelectionTest, ListsFromTheMarks) {
  GoTo(6);
  TOwned<TStringList> strings(New<TStringList>());
  // The second argument decides what happens without marks: false leaves the list empty, true
  // falls back to the current row.
  sel->FillListFromSelectedRows(strings.get(), false);
  EXPECT_EQ(strings->Count(), 0);
  sel->FillListFromSelectedRows(strings.get(), true);
  EXPECT_EQ(strings->Text(), u"06\r\n");

  sel->SelectRows(u"09;02;05");
  String joined;
  sel->FillStringFromSelectedRows(joined, false);
  // Three IDs of two characters and two separators make 8. The order of the IDs is not fixed here,
  // so only length and separators are checked.
  EXPECT_EQ(joined.size(), 8u);
  EXPECT_NE(joined.back(), u';');
  EXPECT_EQ(std::count(joined.begin(), joined.end(), u';'), 2);

  // Data-set order, from every sorted form.
  sel->FillSortedStringsFromSelectedRows(strings.get());
  EXPECT_EQ(strings->Text(), u"02\r\n05\r\n09\r\n");
  IPtr<IPmList<String>> ids(New<TPmList<String>>());
  // A leftover entry shows that filling replaces the content: with "stale" kept, the count would
  // be 4.
  ids->Add(u"stale");
  sel->FillSortedListFromSelectedRows(ids);
  ASSERT_EQ(ids->GetCount(), 3);
  EXPECT_EQ(ids->GetItem(0), u"02");
  EXPECT_EQ(ids->GetItem(2), u"09");
  IPtr<IPmDataItemList> itemsList = CFxDataItemListFactory::New();
  sel->FillSortedListFromSelectedRows(itemsList);
  ASSERT_EQ(itemsList->GetCount(), 3);
  EXPECT_EQ(itemsList->GetItem(1)->GetID(), u"05");
  IPtr<IPmBookmarkList> bookmarks = CFxSpecializedCollectionsFactory::NewBookmarkList();
  sel->FillSortedListFromSelectedRows(bookmarks);
  ASSERT_EQ(bookmarks->GetCount(), 3);
  EXPECT_EQ(sel->GetID(bookmarks->GetItem(2)), u"09");
  TOwned<TList> pointers(New<TList>());
  sel->FillSortedListFromSelectedRows(pointers.get());
  ASSERT_EQ(pointers->Count(), 3);
  EXPECT_EQ(static_cast<TPmDataItem*>(pointers->Get(0))->GetID(), u"02");

  // The set's order, from the other forms: the same rows.
  IPtr<IPmHashSet<String>> set = CFxHashSetFactory<String>::New(0);
  sel->FillListFromSelectedRows(set, false);
  EXPECT_EQ(set->GetCount(), 3);
  EXPECT_TRUE(set->Contains(u"05"));
  // The bookmark and item lists still hold three entries from the sorted fills, so a count of 3
  // again means they were refilled, not appended to.
  sel->FillListFromSelectedRows(bookmarks, false);
  EXPECT_EQ(bookmarks->GetCount(), 3);
  sel->FillListFromSelectedRows(itemsList, false);
  EXPECT_EQ(itemsList->GetCount(), 3);
  IPtr<IPmValueList> values = sel->GetSelectedIDs();
  EXPECT_EQ(values->GetCount(), 3);
  TOwned<TPmParameters> param(New<TPmParameters>());
  // Parameters are added to, not replaced: the one already there and three marked IDs make 4.
  param->NewFromDataType(dtString, u"kept")->SetAsString(u"x");
  sel->SelectedToParam(param.get());
  EXPECT_EQ(param->Count(), 4);

  // The walks put the cursor back.
  EXPECT_EQ(Current(), "06");
  // With true the current row wins even though three rows are marked; with false the marked rows
  // are returned.
  IPtr<IPmDataItemList> rows = sel->GetSelectedOrCurrentRows(true);
  ASSERT_EQ(rows->GetCount(), 1);
  EXPECT_EQ(rows->GetItem(0)->GetID(), u"06");
  rows = sel->GetSelectedOrCurrentRows(false);
  EXPECT_EQ(rows->GetCount(), 3);
  sel->FillListFromCurrentRow(strings.get());
  EXPECT_EQ(strings->Text(), u"06\r\n");
}

TEST_P(SelectionTest, NilListsAssertNamingTheUnit) {
  try {
    // The cast picks one overload, since a bare nullptr would fit several list types.
    sel->FillListFromSelectedRows(static_cast<TStrings*>(nullptr), false);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find(u"uPmDBGrid"), String::npos);
  }
  EXPECT_THROW(sel->SelectedToParam(nullptr), EAssertionFailed);
  EXPECT_THROW(sel->FillSortedListFromSelectedRows(static_cast<TStrings*>(nullptr)), EAssertionFailed);
}

// Keeps the text of each reported list. The report is stored before the optional throw, so a
// raising call is counted as well.
struct TSelectionListener {
  std::vector<String> Reports;
  bool Raise = false;
  void Changed(TObject*, TStrings* AList) {
    Reports.push_back(AList->Text());
    if (Raise) throw Exception(u"listener");
  }
};

TEST_P(SelectionTest, ChangesReportOncePerOuterBracket) {
  TSelectionListener listener;
  sel->AfterSelectionChanged = TPmDbGridAfterSelectionChangedEvent(&listener, &TSelectionListener::Changed);
  sel->SelectRows(u"01;02;03");
  EXPECT_EQ(listener.Reports.size(), 1u);
  // Two nested brackets: the inner end stays silent and the outer one sends a single report. It
  // lists only "05", because UnSelectRows(nullptr) cleared the marks made before it.
  sel->BeginSelectedRowsChange();
  sel->BeginSelectedRowsChange();
  sel->SelectRows(u"04");
  sel->UnSelectRows(nullptr);
  sel->SelectRows(u"05");
  sel->EndSelectedRowsChange();
  EXPECT_EQ(listener.Reports.size(), 1u);
  sel->EndSelectedRowsChange();
  ASSERT_EQ(listener.Reports.size(), 2u);
  EXPECT_EQ(listener.Reports.back(), u"05\r\n");
  // An end without a matching begin asserts, so the nesting count cannot drop below zero.
  EXPECT_THROW(sel->EndSelectedRowsChange(), EAssertionFailed);
  // A bracket left by an exception still reports, once.
  try {
    sel->BeginSelectedRowsChange();
    // The destructor closes the bracket while the exception unwinds, so the report has already
    // arrived when the catch block is reached.
    struct TEnd {
      TPmDBGrid* g;
      ~TEnd() { g->EndSelectedRowsChange(); }
    } end{sel};
    sel->SelectRows(u"06");
    throw Exception(u"work");
  } catch (const Exception&) {
  }
  EXPECT_EQ(listener.Reports.size(), 3u);
  // A raising listener leaves no bracket open.
  listener.Raise = true;
  // This report is the fourth, stored before the listener throws. The fifth, for "08", would not
  // come if the failed call had left its bracket open.
  EXPECT_THROW(sel->SelectRows(u"07"), Exception);
  listener.Raise = false;
  sel->SelectRows(u"08");
  EXPECT_EQ(listener.Reports.size(), 5u);
  sel->AfterSelectionChanged = nullptr;
}

// Wait windows that open and close, the close failing when asked.
class TFailingStopDialogs : public TPmDialogService {
 public:
  // Installs itself as the dialog service and keeps the one it replaced, which the destructor puts
  // back. Such objects must therefore end in the reverse order of their creation.
  TFailingStopDialogs() : fPrevious(SetDialogService(this)) {}
  ~TFailingStopDialogs() override { SetDialogService(fPrevious); }
  Integer ShowMessageBox(const String&, const String&, ZOZMessageBox::TMsgDlgType, ZOZMessageBox::TMsgDlgButtons,
                         Integer, ZOZMessageBox::TMsgDlgParams, TCustomForm*, bool, Integer) override {
    return 6;
  }
  void ShowMessageDialog(const String&, const String&, ZOZMessageBox::TMsgDlgType, TCustomForm*, bool,
                         Integer) override {}
  void StartWaitWin(const String&, const String&, Integer, Integer) override { ++Open; }
  void StopWaitWin(Integer) override {
    // Counted down before the throw, so Open returns to zero even when the close fails.
    --Open;
    if (FailStop) throw EConvertError(u"clean-up");
  }
  void SetWaitWinText(const String&) override {}
  Integer Open = 0;
  bool FailStop = true;

 private:
  TPmDialogService* fPrevious;
};

// A wait window whose close fails: the error reaches the caller (the host's process goes on),
// and no other clean-up is skipped: the controls come back, the cursor stays and the
// selection change ends with its report.
TEST_P(SelectionTest, AFailingWaitWindowCloseSkipsNoOtherCleanup) {
  TSelectionListener listener;
  sel->AfterSelectionChanged = TPmDbGridAfterSelectionChangedEvent(&listener, &TSelectionListener::Changed);
  GoTo(4);
  TFailingStopDialogs dialogs;
  try {
    sel->SelectRows(u"02;06");
    ADD_FAILURE() << "the close's error did not reach the caller";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"clean-up");
  }
  EXPECT_EQ(dialogs.Open, 0);
  EXPECT_FALSE(items->ControlsDisabled());
  EXPECT_EQ(Current(), "04");
  // The marks stay: the error comes from closing the window, after the marking was done.
  EXPECT_EQ(Marked(), "02 06");
  EXPECT_EQ(listener.Reports.size(), 1u);
  dialogs.FailStop = false;
  sel->SelectRows(u"07");
  EXPECT_EQ(listener.Reports.size(), 2u);
  sel->AfterSelectionChanged = nullptr;
}

TEST(SelectionTypedListTest, SortsAsKeysOfItsType) {
  TOwned<TPmTypedStringList> list(New<TPmTypedStringList>());
  EXPECT_EQ(list->DataType(), ktString);
  for (const Char* s : {u"10", u"9", u"100", u"b", u"A"}) list->Add(s);
  list->SetDataType(ktInteger);
  list->Sort();
  // As integers the numbers sort 9, 10, 100 at indexes 2 to 4, behind the two texts that are not
  // numbers. As strings "10" and "100" would come before "9".
  EXPECT_EQ(list->Strings(2), u"9");
  EXPECT_EQ(list->Strings(4), u"100");
  list->Clear();
  for (const Char* s : {u"c", u"B", u"a"}) list->Add(s);
  list->SetDataType(ktString);
  list->Sort();
  Integer index = -1;
  // Finding "b" at index 1 of a, B, c shows that string keys ignore case, both in sorting and in
  // searching.
  EXPECT_TRUE(list->FindText(u"b", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list->FindText(u"bb", index));
}

}  // namespace
