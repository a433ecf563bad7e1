/*
 * Checks a view model that turns recorded call statistics into table rows, and the helpers for
 * saving tables, enabling actions and reading thread ids. A fixed list of enter and exit events is
 * replayed through a fake host into an output, whose methods list is handed to the model before
 * each fixture test. From there the tests change one thing at a time (thread key, filter, sort,
 * selection, shown panels) and read the rows back as text. The selected row lives in the model and
 * carries over from step to step, so the order of statements within a test matters. The last three
 * tests need no model.
 */
#include "profiler/uProfilingViewModel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProfilerFixture.h"

namespace {

using namespace proftest;

// Thread 7: BO.Doc.Load (0-100) calling BO.Doc.Save (10-30), then PA."Q".LOAD (100-160);
// thread 9: BO.Doc.Load (0-50), BO.Doc.Validate (50-55).
std::vector<TProfEvent> Events() {
  // The five total times all differ, so sorting by them leaves no ties: Load@7 takes 100, LOAD@7
  // 160 - 100 = 60, Load@9 50, Save@7 30 - 10 = 20 and Validate@9 55 - 50 = 5. The expected rows
  // below rest on these numbers; a changed time can reorder them.
  return {{'E', 7, "BO", "Doc", "Load", 0},     {'E', 7, "BO", "Doc", "Save", 10},   {'X', 7, "BO", "Doc", "Save", 30},
          {'X', 7, "BO", "Doc", "Load", 100},   {'E', 7, "PA", "\"Q\"", "LOAD", 100}, {'X', 7, "PA", "\"Q\"", "LOAD", 160},
          {'E', 9, "BO", "Doc", "Load", 0},     {'X', 9, "BO", "Doc", "Load", 50},   {'E', 9, "BO", "Doc", "Validate", 50},
          {'X', 9, "BO", "Doc", "Validate", 55}};
}

// Members are destroyed in reverse order, so the model goes before the outputs that supplied its
// list, and those before the host.
struct ViewModelTest : ::testing::Test {
  IPtr<TFakeProfilerHost> host{New<TFakeProfilerHost>()};
  TOutputs outputs;
  TPmProfilingViewModel model;

  void SetUp() override {
    outputs.Levels[0] = Replay(host, Events());
    model.SetMethodsList(outputs.List(0));
  }
  // The thread is part of each entry because BO.Doc.Load is recorded in both threads and its name
  // alone would not tell the two rows apart.
  std::vector<std::string> Rows(TPmProfilingListKind kind = plkMethods) const {
    std::vector<std::string> r;
    for (Integer i = 0; i < model.RowCount(kind); ++i) {
      IPtr<IPmMethodStatistics> s = model.Row(kind, i);
      r.push_back(U8(s->GetDisplayMethod()) + "@" + std::to_string(s->GetMethodCallData()->GetThreadID()));
    }
    return r;
  }
  // A null selection becomes "none", so a test can compare the empty case like any other.
  std::string SelectedName() const {
    IPtr<IPmMethodStatistics> s = model.Selected();
    return s ? U8(s->GetDisplayMethod()) + "@" + std::to_string(s->GetMethodCallData()->GetThreadID()) : "none";
  }
  // A name that matches no key leaves the selected key as it was, with no failure here; the rows
  // checked afterwards have to show it.
  void SelectKeyNamed(const String& name) {
    for (const auto& [text, index] : model.Keys())
      if (text == name) model.SelectKey(index);
  }
};

TEST_F(ViewModelTest, ShowsAllThreadsLongestTotalFirstWithTheFirstRowSelected) {
  std::vector<std::string> keys;
  for (const auto& [text, index] : model.Keys()) keys.push_back(U8(text) + "=" + std::to_string(index));
  EXPECT_EQ(keys, (std::vector<std::string>{"All thread=0", "Thread_7=1", "Thread_9=2"}));
  EXPECT_EQ(model.SelectedKey(), 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"BO.Doc.Load@7", "PA.\"Q\".LOAD@7", "BO.Doc.Load@9", "BO.Doc.Save@7",
                                              "BO.Doc.Validate@9"}));
  EXPECT_EQ(SelectedName(), "BO.Doc.Load@7");

  SelectKeyNamed(u"Thread_9");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"BO.Doc.Load@9", "BO.Doc.Validate@9"}));

  // Taking the list away must empty the keys and drop the selection too, not just the rows.
  model.SetMethodsList(nullptr);
  EXPECT_EQ(model.RowCount(plkMethods), 0);
  EXPECT_TRUE(model.Keys().empty());
  EXPECT_EQ(SelectedName(), "none");
}

TEST_F(ViewModelTest, FilterIgnoresLetterCaseAndKeepsTheSelection) {
  model.SelectRow(2);  // BO.Doc.Load@9
  struct TCase {
    const char16_t* Text;
    std::vector<std::string> Rows;
    std::string Selected;
  } cases[] = {
      {u"load", {"BO.Doc.Load@7", "PA.\"Q\".LOAD@7", "BO.Doc.Load@9"}, "BO.Doc.Load@9"},
      {u"[.]Load$", {"BO.Doc.Load@7", "PA.\"Q\".LOAD@7", "BO.Doc.Load@9"}, "BO.Doc.Load@9"},
      {u"[.]Save$", {"BO.Doc.Save@7"}, "BO.Doc.Save@7"},  // the selection left: the first row
      {u"[.]Validate$", {"BO.Doc.Validate@9"}, "BO.Doc.Validate@9"},
      {u"^PA|^SRV.PA", {"PA.\"Q\".LOAD@7"}, "PA.\"Q\".LOAD@7"},
      {u"TCP.*(Send|Recv)", {}, "none"},
      {u"", {"BO.Doc.Load@7", "PA.\"Q\".LOAD@7", "BO.Doc.Load@9", "BO.Doc.Save@7", "BO.Doc.Validate@9"}, "BO.Doc.Load@7"},
  };
  // The cases run on one model in this order, each starting from the selection the one before
  // left. Load@9 survives the first two filters; after the pattern that matches nothing there is
  // no selection to keep, so the empty text ends on the first row, Load@7.
  for (const TCase& c : cases) {
    SCOPED_TRACE(U8(c.Text));
    EXPECT_EQ(model.SetFilterText(c.Text), u"");
    EXPECT_EQ(Rows(), c.Rows);
    EXPECT_EQ(SelectedName(), c.Selected);
  }
}

TEST_F(ViewModelTest, InvalidFilterShowsEveryRowAndItsErrorOnce) {
  model.SetFilterText(u"save");
  const String error = model.SetFilterText(u"(save");
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(model.FilterValid());
  // All five rows are back: an invalid text does not leave the earlier "save" filter, with its
  // single row, in force.
  EXPECT_EQ(Rows().size(), 5u);
  EXPECT_EQ(model.SetFilterText(u"(sav"), u"") << "told once until a text parses";
  EXPECT_EQ(model.SetFilterText(u"(save)"), u"");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"BO.Doc.Save@7"}));
  EXPECT_FALSE(model.SetFilterText(u"(").empty()) << "told again after a valid text";
}

TEST_F(ViewModelTest, SortingKeepsTheSelectedMethodAtItsNewRow) {
  model.SelectRow(3);  // BO.Doc.Save@7
  // SortBy takes a row and returns where that row's method stands afterwards. By name the order is
  // Load, Load, Save, Validate, PA, which moves Save@7 from row 3 to row 2.
  Integer row = model.SortBy(plkMethods, sfMethod, model.SelectedRow());
  EXPECT_EQ(Rows()[2], "BO.Doc.Save@7");
  EXPECT_EQ(Rows()[4], "PA.\"Q\".LOAD@7");
  EXPECT_EQ(row, 2);
  EXPECT_EQ(SelectedName(), "BO.Doc.Save@7");
  row = model.SortBy(plkMethods, sfMethod, model.SelectedRow());  // reversed
  // Row 2 is the middle of five, so reversing leaves Save@7 there; the check of the front row is
  // what shows that the order did turn round.
  EXPECT_EQ(row, 2);
  EXPECT_EQ(Rows().front(), "PA.\"Q\".LOAD@7");
  // Sorting under a filter keeps the filter.
  model.SetFilterText(u"load");
  model.SortBy(plkMethods, sfNumberOfCalls, model.SelectedRow());
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_EQ(model.SortBy(plkMethods, sfThread, -1), 0) << "no selection: the first entry after the sort";
}

TEST_F(ViewModelTest, CallersAndChildrenFollowTheSelectionWhileShown) {
  EXPECT_EQ(model.RowCount(plkChildren), 0) << "hidden panels get no rows";
  model.SetShowChildren(true);
  model.SetShowCallers(true);
  // Load@7 is still selected from SetUp, and showing the panels fills them for it at once. It was
  // entered at the top of its thread, hence no callers.
  EXPECT_EQ(Rows(plkChildren), (std::vector<std::string>{"BO.Doc.Save@7"}));
  EXPECT_EQ(model.RowCount(plkCallers), 0);
  // The hash leads from a row in the children panel to the same method's row in the main list,
  // whose index is a different one.
  model.SelectRow(model.RowOfHash(plkMethods, model.Row(plkChildren, 0)->GetHash()));
  EXPECT_EQ(SelectedName(), "BO.Doc.Save@7");
  EXPECT_EQ(Rows(plkCallers), (std::vector<std::string>{"BO.Doc.Load@7"}));
  EXPECT_EQ(model.RowCount(plkChildren), 0);
  model.SelectRow(-1);
  EXPECT_EQ(model.RowCount(plkCallers), 0);
}

TEST_F(ViewModelTest, TakesOverKeySortAndWidthsFromAnotherPage) {
  outputs.Levels[1] = CFxProfilerOutputStatistic::New(IPtr<IPmProfilingHandler>(host.get()));
  // The second level is built from the first one's statistics, grouped by ogbAreaMethod, so the
  // two models hold different lists.
  AsIntf<IPmExportStatistics>(outputs.Levels[0])->ExportStatistics(outputs.Levels[1], ogbAreaMethod);
  TPmProfilingViewModel second;
  second.SetMethodsList(outputs.List(1));
  SelectKeyNamed(u"Thread_7");
  model.SortBy(plkMethods, sfNumberOfCalls, 0);
  model.Widths[plkChildren][3] = 123;
  second.TakeOver(model);
  // Compared by the key's text, since an index is only meaningful within its own list.
  EXPECT_EQ(second.List(plkMethods)->GetKeys()->GetString(second.SelectedKey()), u"Thread_7");
  EXPECT_EQ(second.List(plkMethods)->GetSort(), model.List(plkMethods)->GetSort());
  EXPECT_EQ(second.Widths[plkChildren][3], 123);
  EXPECT_EQ(second.Widths[plkMethods][0], 300);
}

TEST_F(ViewModelTest, TableTextAndItsFileBytes) {
  model.SetFilterText(u"^PA");
  IPtr<IPmMethodStatistics> s = model.Row(plkMethods, 0);
  // Quotes inside a name are doubled, the numbers stand unquoted, and a tab follows every field,
  // the last one included. The filter leaves one row, so the text is the header and that row.
  const String expected = String(u"\"method\"\t\"w/children\"\t\"wo/children\"\t\"calls\"\t\"min\"\t\"max\"\t\"avg\"\t\"ThreadId\"\t\r\n") +
                          u"\"PA.\"\"Q\"\".LOAD\"\t" + s->GetSpendTimeText() + u"\t" + s->GetSpendTimeWithoutChildrenText() +
                          u"\t1\t" + s->GetMinCallText() + u"\t" + s->GetMaxCallText() + u"\t" + s->GetAvgCallText() +
                          u"\t7\t\r\n";
  EXPECT_EQ(model.TableText(plkMethods), expected);

  const std::string file = ::testing::TempDir() + "profiler-table.csv";
  // The temporary stream closes at the end of the statement, so the old content is on disk before
  // the save replaces it. Mode 0644 is set so that the 0600 expected below can't simply be what
  // the file had before.
  std::ofstream(file) << "previous";
  ::chmod(file.c_str(), 0644);
  ProfilingSaveTable(UTF8ToString(file), u"\"a\"\t\r\n");
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // UTF-16 little-endian with its byte order mark: 2 bytes, then 6 characters of 2 bytes each, 14
  // in all. The length is given because the literal contains zero bytes, at the first of which the
  // string would otherwise end.
  EXPECT_EQ(bytes, std::string("\xFF\xFE\"\0a\0\"\0\t\0\r\0\n\0", 14));
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::unlink(file.c_str());
}

TEST(ProfilingFiles, FailedWriteKeepsTheExistingFileAndLeavesNoTemporary) {
  const std::string dir = ::testing::TempDir() + "profiler-write";
  ::mkdir(dir.c_str(), 0700);
  const std::string file = dir + "/kept.op";
  std::ofstream(file) << "old";
  EXPECT_THROW(ProfilingWriteFile(UTF8ToString(file),
                                  [](TStream* s) {
                                    // Some bytes are written before the throw, so the failure
                                    // comes in the middle of the output and not before it.
                                    s->WriteBuffer("new", 3);
                                    throw EProfiler(u"disk full");
                                  }),
               EProfiler);
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "old");
  // The one entry is kept.op itself; the count works only while nothing else puts files into this
  // directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
}

// Start, Stop, Pause, Show statistics, Save, Profiling threads after each step.
TEST(ProfilingWindowRules, ActionsEnabling) {
  // In these rows Start and Profiling threads are on when not recording, Stop and Pause when
  // recording, Show statistics when not recording after a first stop, and Save whenever there are
  // results.
  struct TCase {
    const char* Step;
    bool Recording, FirstStop, Results;
    const char* Enabled;
  } cases[] = {
      {"a new window", false, false, false, "100001"},
      {"Start", true, false, false, "011000"},
      {"Pause", false, true, false, "100101"},  // what it recorded comes through Show statistics
      {"Stop", false, true, true, "100111"},
      {"Start with results shown", true, true, true, "011010"},
      {"Pause with results shown", false, true, true, "100111"},
      {"a file opened before any stop", false, false, true, "100011"},
  };
  for (const TCase& c : cases) {
    TPmProfilingActionsState s = ProfilingActionsState(c.Recording, c.FirstStop, c.Results);
    std::string got;
    // The order of this list must match the digits in Enabled.
    for (bool b : {s.Start, s.Stop, s.Pause, s.ShowStatistics, s.Save, s.ProfileThreads}) got += b ? '1' : '0';
    EXPECT_EQ(got, c.Enabled) << c.Step;
  }
}

TEST(ProfilingWindowRules, ThreadMemoLines) {
  // Values are cut to 32 bits: 4294967419 is 4294967296 + 123 and gives 123 again, and -1 gives
  // 0xFFFFFFFF. Zero, empty, non-numeric and far too long lines are dropped, while a repeated id
  // stays.
  EXPECT_EQ(ProfilingThreadIds({u"123", u"abc", u"0", u"", u"4294967419", u"-1", u"99999999999999999999999", u"12x"}),
            (std::vector<Cardinal>{123, 123, 0xFFFFFFFFu}));
}

}  // namespace
