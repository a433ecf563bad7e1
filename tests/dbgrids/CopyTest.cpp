// Copying the grid's list as text: the byte-exact clipboard text, the cell rules, the
// question, the copy right, the string-list forms, one cell, and the grid put back as it was.
#include <gtest/gtest.h>

#include <functional>

#include "CopyFixture.h"
#include "backend/support/CallLog.h"
#include "businessobjects/support/FakeHost.h"
#include "controls/iDatasetDataProtection.h"
#include "dbgrids/uPmDBGridCopy.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Clipbrd.h"

namespace {

class CopyTest : public CopyFixture {
 public:
  // Kód (string), Cena (float "#,##0.00"), Datum (date-time): 1 A"B 1234.5 null date,
  // 2 Bara 0 2024-01-31, 3 Cyril 7 null date.
  void MakeList(bool AFiltered = false) {
    items = New<TSelItemsDataSet>();
    items->Describe(u"Kod", dtString, 10);
    items->Describe(u"Cena", dtFloat);
    items->Describe(u"Datum", dtDateTime);
    items->AddRow(Rid(1), {{u"Kod", Variant(String(u"A\"B"))}, {u"Cena", Variant(1234.5)}, {u"Datum", Variant(TDateTime(0.0))}});
    items->AddRow(Rid(2), {{u"Kod", Variant(String(u"Bara"))}, {u"Cena", Variant(0.0)}, {u"Datum", Variant(TDateTime(45322.0))}});
    items->AddRow(Rid(3), {{u"Kod", Variant(String(u"Cyril"))}, {u"Cena", Variant(7.0)}, {u"Datum", Variant(TDateTime(0.0))}});
    ShowList(AFiltered, {u"Kod", u"Cena", u"Datum"}, {u"Kód", u"Cena", u"Datum"});
    // The field has to exist before it can take a format, so this follows ShowList, which opens
    // the data set. The format groups thousands, but the copied text doesn't: 1234.5 is expected
    // as 1234,50.
    static_cast<TNumericField*>(items->FieldByName(u"Cena"))->SetDisplayFormat(u"#,##0.00");
  }
  std::string Clip() { return StringToUTF8(Clipboard()->AsText()); }
};

TEST_F(CopyTest, TheCurrentRowByteForByte) {
  MakeList();
  // Hides the date column; neither its title nor its cell may leave a trace in the text.
  grid->Columns()->Items(2)->SetVisible(false);
  Clipboard()->SetAsText(u"old");
  grid->SaveDataToClipboard(false, 0);
  // Cells are parted by TABs and each line ends in CR LF. Strings are quoted with inner quotes
  // doubled, so A"B becomes "A""B", while numbers stay bare.
  EXPECT_EQ(Clip(), "Kód\tCena\r\n\"A\"\"B\"\t1234,50\r\n");
  // With no row marked, the current row is copied, and it must not be left marked afterwards.
  EXPECT_EQ(Marks(), "");
  EXPECT_EQ(Current(), "R000000001");
}

TEST_F(CopyTest, MarkedRowsInDataSetOrderWithTheCellRules) {
  MakeList();
  // Marked in reverse to show that the text follows the data set and not the order of marking. Row
  // 2 is marked last, so the cursor stays there and is expected there after the copy.
  Mark({3, 2});
  grid->SetLeftCol(grid->FixedCols());
  // The null date empty, the last TABs cut; the marks and the place stay.
  grid->SaveDataToClipboard(false, 0);
  EXPECT_EQ(Clip(), "Kód\tCena\tDatum\r\n\"Bara\"\t0,00\t\"31. 1. 2024\"\r\n\"Cyril\"\t7,00\r\n");
  EXPECT_EQ(Marks(), "2 3");
  EXPECT_EQ(Current(), "R000000002");
  EXPECT_EQ(grid->DataSource(), source);
  EXPECT_EQ(grid->UpdateLock(), 0);
}

// Not sequenced, marked rows need an object data set to be ordered: any other refuses
// before anything changes.
TEST_F(CopyTest, ByBookmarks) {
  // Both rounds run in one test, so each has to take down the list it built before the next one
  // builds its own.
  for (bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "not sequenced" : "sequenced");
    MakeList(filtered);
    Mark({3, 1});
    // The cursor waits on a row that isn't marked, so a copy that failed to return to its place
    // would show.
    Go(2);
    Clipboard()->SetAsText(u"old");
    if (filtered) {
      EXPECT_THROW(grid->SaveDataToClipboard2(false, 0), EInvalidCast);
      EXPECT_EQ(Clip(), "old");
    } else {
      grid->SaveDataToClipboard2(false, 0);
      EXPECT_EQ(Clip(), "Kód\tCena\tDatum\r\n\"A\"\"B\"\t1234,50\r\n\"Cyril\"\t7,00\r\n");
    }
    EXPECT_EQ(Current(), "R000000002");
    EXPECT_EQ(Marks(), "1 3");
    EXPECT_EQ(grid->DataSource(), source);
    // The grid goes first, as it uses the source, and the source uses the items. The pointer sel
    // names the same grid, so it is cleared too and doesn't dangle.
    FreeAndNil(grid);
    sel = nullptr;
    FreeAndNil(source);
    FreeAndNil(items);
  }
}

// The question comes only when the marked rows exceed the limit: 3 rows ask under a limit of 2 but
// not under 3. The scripted answers are the platform's dialog codes, 6 for Yes and 7 for No. A
// declined copy opens no wait window, and the marks stay in every case.
TEST_F(CopyTest, TheQuestionCanStopTheCopy) {
  MakeList();
  Mark({1, 2, 3});
  struct Case {
    const char* name;
    Integer limit;
    std::vector<Integer> answers;
    bool copied;
    std::vector<std::string> log;
  } cases[] = {
      {"declined question", 2, {7}, false,
       {"box.Question Kopírování | Je označeno 3 záznamů. Operace kopírování může trvat i delší dobu.\r\nOpravdu si "
        "přejete pokračovat?"}},
      {"confirmed question", 2, {6}, true,
       {"box.Question Kopírování | Je označeno 3 záznamů. Operace kopírování může trvat i delší dobu.\r\nOpravdu si "
        "přejete pokračovat?",
        "wait.Start  | Doplňuji data do clipboardu"}},
      {"within the limit", 3, {}, true, {"wait.Start  | Doplňuji data do clipboardu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCallLog log;
    TFakeDialogs dialogs(log);
    dialogs.Answers = c.answers;
    Clipboard()->SetAsText(u"old");
    grid->SaveDataToClipboard(true, c.limit);
    EXPECT_EQ(Clip() != "old", c.copied);
    std::vector<std::string> lines;
    // Keeps the message boxes and the wait text about the clipboard; other logged lines don't
    // matter to the cases.
    for (const std::string& l : log.Lines)
      if (l.rfind("box.", 0) == 0 || l.find("clipboardu") != std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, c.log);
    EXPECT_EQ(Marks(), "1 2 3");
  }
}

// Every copy of the list asks the session's security for the copy right before anything is
// read: refused, nothing is copied and the refusal is shown; granted, the rows are copied with no
// message. A point the host does not define guards nothing, and a grid with no session, or a
// session that gives no context, copies without asking. One cell is no list: never asked.
TEST_F(CopyTest, TheCopyRightGuardsEveryListCopy) {
  MakeList();
  // Without row selection a single cell can be current, which the one-cell copy needs; the other
  // copies take the whole row anyway.
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgRowSelect));
  grid->SetSelectedIndex(0);
  TStringList out;
  // The four ways to copy, each with a reader for its result, the expected text, and what is left
  // when the copy is refused. The flag marks the list copies, which are subject to the right.
  const struct {
    const char* name;
    std::function<void()> copy;
    std::function<std::string()> result;
    const char* expected;
    const char* nothing;
    bool list;
  } copies[] = {
      {"by IDs", [&] { grid->SaveDataToClipboard(false, 0); }, [&] { return Clip(); },
       "Kód\tCena\tDatum\r\n\"A\"\"B\"\t1234,50\r\n", "old", true},
      {"by bookmarks", [&] { grid->SaveDataToClipboard2(false, 0); }, [&] { return Clip(); },
       "Kód\tCena\tDatum\r\n\"A\"\"B\"\t1234,50\r\n", "old", true},
      {"into a list", [&] { grid->SaveDataToStrings(false, 0, false, false, 0, &out); },
       [&] { return out.Count() == 1 ? StringToUTF8(out.Strings(0)) : std::to_string(out.Count()) + " lines"; },
       "\"A\"\"B\"\t1234,50\r\n", "0 lines", true},
      {"one cell", [&] { grid->CopyCellContentToClipboard(); }, [&] { return Clip(); }, "A\"B", "old", false},
  };
  const std::string refusal = "box.Message Neoprávněný přístup | Nemáte oprávnění Obecné->Seznam->Kopírovat seznam do "
                              "schránky / exportovat seznam";
  // The line has the login, the packed point and the mask. The fake point gives the copy operation
  // the number 2, and 1 shifted left by 2 is 4.
  const std::string asked = "JAN " + StringToUTF8(ZOZGuid::Pack(kCopyListSecurityPoint)) + " 4";
  // Without a point or a context the access check isn't reached, so nothing is recorded although
  // the copy goes ahead. Only the refused row expects a message box.
  const struct {
    const char* name;
    bool session;
    TSecuredSession::TMode mode;
    bool copied;  // the list
    std::string box;
    std::vector<std::string> asked;
  } rights[] = {
      {"granted", true, TSecuredSession::Granted, true, "", {asked}},
      {"refused", true, TSecuredSession::Refused, false, refusal, {asked}},
      {"no point", true, TSecuredSession::NoPoint, true, "", {}},
      {"no context", true, TSecuredSession::NoContext, true, "", {}},
      {"no session", false, TSecuredSession::Granted, true, "", {}},
  };
  for (const auto& r : rights) {
    // Unhooks the previous round's session before dropping it, so the round without a session
    // really has none.
    grid->OnGetObjectSpace = {};
    session = nullptr;
    if (r.session) BehindSession();
    if (session) session->Mode = r.mode;
    for (const auto& c : copies) {
      SCOPED_TRACE(std::string(r.name) + ", " + c.name);
      if (session) session->Asked.clear();
      // A fresh log for each copy, so that one copy's boxes aren't counted against the next.
      TCallLog log;
      TFakeDialogs dialogs(log);
      Clipboard()->SetAsText(u"old");
      out.Clear();
      // A leftover entry shows that the string list is emptied even on refusal: the expected
      // result is 0 lines, not 1.
      out.Add(u"stale");
      c.copy();
      // A single cell is copied whatever the right says; a list copy only when the round allows
      // it.
      if (r.copied || !c.list) {
        EXPECT_EQ(c.result(), c.expected);
      } else {
        EXPECT_EQ(Clip(), "old");
        EXPECT_EQ(c.result(), c.nothing);
      }
      std::vector<std::string> boxes;
      for (const std::string& line : log.Lines)
        if (line.rfind("box.", 0) == 0) boxes.push_back(line);
      EXPECT_EQ(boxes, r.box.empty() || !c.list ? std::vector<std::string>{} : std::vector<std::string>{r.box});
      if (r.session) {
        EXPECT_EQ(session->Asked, c.list ? r.asked : std::vector<std::string>{});
      }
    }
  }
}

// A wait window that fails to close: the error reaches the caller, after the grid is put back.
class TFailingCloseDialogs : public TFakeDialogs {
 public:
  using TFakeDialogs::TFakeDialogs;
  void StopWaitWin(Integer ATimeOut) override {
    // Closes the window in the fake first, so its count of open windows returns to 0 before the
    // error is thrown.
    TFakeDialogs::StopWaitWin(ATimeOut);
    throw Exception(u"wait window gone");
  }
};

TEST_F(CopyTest, AWaitWindowThatFailsToCloseReachesTheCaller) {
  MakeList();
  Mark({1, 2});
  TCallLog log;
  TFailingCloseDialogs dialogs(log);
  const struct {
    const char* name;
    std::function<void()> copy;
  } copies[] = {{"by IDs", [&] { grid->SaveDataToClipboard(false, 0); }},
                {"by bookmarks", [&] { grid->SaveDataToClipboard2(false, 0); }}};
  for (const auto& c : copies) {
    SCOPED_TRACE(c.name);
    Clipboard()->SetAsText(u"old");
    // Caught by hand to check the message, which shows that the window's own error arrived and not
    // another one from the clean-up.
    try {
      c.copy();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"wait window gone");
    }
    // The error comes before the new text reaches the clipboard, so the old one is still there.
    EXPECT_EQ(Clip(), "old");
    EXPECT_EQ(dialogs.OpenWaitWins, 0);
    EXPECT_EQ(Marks(), "1 2");
    EXPECT_EQ(grid->DataSource(), source);
    EXPECT_EQ(grid->UpdateLock(), 0);
  }
}

// The heading number picks the form: 0 gives the rows alone, 1 puts the titles above them, and 2
// gives the field names, one entry each, with no rows. Titles and rows together make a single
// entry with line ends inside. No row is marked, so row 2, the current one, is copied.
TEST_F(CopyTest, IntoAStringList) {
  MakeList();
  TStringList out;
  Go(2);
  struct Case {
    const char* name;
    Integer heading;
    bool selectAgain;
    std::vector<std::string> lines;
    const char* marked;
  } cases[] = {
      {"the field list", 2, false, {"Kod", "Cena", "Datum"}, ""},
      {"no title, marked again", 0, true, {"\"Bara\"\t0,00\t\"31. 1. 2024\"\r\n"}, "2"},
      {"with the title, not marked again", 1, false, {"Kód\tCena\tDatum\r\n\"Bara\"\t0,00\t\"31. 1. 2024\"\r\n"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list isn't cleared here between the cases; each call has to replace what the last one
    // left.
    grid->SaveDataToStrings(false, c.heading, c.selectAgain, false, 0, &out);
    std::vector<std::string> lines;
    for (Integer i = 0; i < out.Count(); ++i) lines.push_back(StringToUTF8(out.Strings(i)));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(Marks(), c.marked);
    // The second case leaves row 2 marked, which would otherwise spoil the empty marks expected in
    // the third.
    sel->SelectedRows()->Clear();
  }
}

TEST_F(CopyTest, ComputedCellsAndEmptyColumns) {
  MakeList();
  TReportServicesScope services;
  // Needed before the copy, which evaluates the expression column through this channel.
  grid->GetEvaluator()->SetReportChannel(services.channel);
  TPmColumn* computed = AddColumn();
  computed->Title()->SetCaption(u"Dvakrát");
  computed->ColExtender()->SetColumnType(udtExpression);
  computed->ColExtender()->SetExpression(u"Cena * 2");
  computed->ColExtender()->SetDisplayMask(u"#,##0.0");
  computed->ColExtender()->SetColumnID(u"C1");
  computed->ColExtender()->SetActive(true);
  // A column with neither field nor expression keeps its place as an empty cell, hence the two
  // TABs in a row; only TABs at the end of a line are cut.
  TPmColumn* blank = AddColumn();
  blank->Title()->SetCaption(u"Nic");
  TPmColumn* after = AddColumn(u"Kod");
  after->Title()->SetCaption(u"Znovu");
  grid->Columns()->Items(2)->SetVisible(false);
  grid->SaveDataToClipboard(false, 0);
  // Twice 1234.5 is 2469, shown as 2469,0: the mask's one decimal is kept, its grouping is not,
  // and being a number it has no quotes.
  EXPECT_EQ(Clip(), "Kód\tCena\tDvakrát\tNic\tZnovu\r\n\"A\"\"B\"\t1234,50\t2469,0\t\t\"A\"\"B\"\r\n");
  // The copy leaves out the grouping without changing the column's own mask.
  EXPECT_EQ(computed->ColExtender()->GetDisplayMask(), u"#,##0.0");
}

class TCopyMaskingDataSet : public TImplements<TTestDataSet, IPmDatasetDataProtection> {
 public:
  TCopyMaskingDataSet() : TImplements<TTestDataSet, IPmDatasetDataProtection>(nullptr) {}
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName != u"Amount"; }
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), String()); }
};

// Empty values stay empty, other types are quoted, a protected field is masked.
TEST_F(CopyTest, CellTextsOfEmptyAndProtectedValues) {
  // The list is there only to provide a grid; the fields tested below come from data sets that
  // aren't attached to it.
  MakeList();
  TOwned<TCopyMaskingDataSet> masked(New<TCopyMaskingDataSet>());
  masked->AddColumn(u"Amount", ftFloat);
  masked->AddRow({Variant(5.0)});
  masked->Open();
  // The value 5 is a number, but its mask is copied as text and so stands in quotes. The TAB that
  // ends the cell belongs to the cell's text.
  EXPECT_EQ(grid->CopyCellText(masked->FieldByName(u"Amount")), u"\"*****\"\t");
  TOwned<TTestDataSet> set(New<TTestDataSet>());
  set->AddColumn(u"Amount", ftFloat);
  set->AddColumn(u"When", ftDateTime);
  set->AddColumn(u"Flag", ftBoolean);
  set->AddRow({Variant(), Variant(), Variant(true)});
  set->Open();
  EXPECT_EQ(grid->CopyCellText(set->FieldByName(u"Amount")), u"\t");
  EXPECT_EQ(grid->CopyCellText(set->FieldByName(u"When")), u"\t");
  // The expected text is taken from the field itself, so the test checks the quoting and not the
  // words used for true.
  EXPECT_EQ(grid->CopyCellText(set->FieldByName(u"Flag")), u"\"" + set->FieldByName(u"Flag")->Text() + u"\"\t");
}

TEST_F(CopyTest, OneCellAsPlainText) {
  MakeList();
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgRowSelect));
  const struct {
    Integer col;
    const char* text;
  } cases[] = {{0, "A\"B"}, {1, "1234,50"}};
  for (const auto& c : cases) {
    // The same row is read at two columns: the string comes without quotes or doubling, the number
    // with its decimal format, and neither has a TAB or line end.
    grid->SetSelectedIndex(c.col);
    grid->CopyCellContentToClipboard();
    EXPECT_EQ(Clip(), c.text);
  }
}

}  // namespace
