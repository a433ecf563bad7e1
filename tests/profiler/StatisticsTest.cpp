/*
 * Turns short event sequences into call statistics and checks the figures, the list around them
 * and their texts. Most tests replay events into the level-0 output through Run and read its list;
 * Regroup then builds a coarser level from that output, so it needs a Run first. Others make
 * statistics by hand or feed the output directly, to reach merging, limits and colliding hashes.
 * Figures are compared as text: calls, total, shortest, longest and own time, followed by the
 * children in brackets.
 */
#include "profiler/uMethodStatistics.h"

#include <gtest/gtest.h>

#include <thread>

#include "ProfilerFixture.h"
#include "profiler/uMethodsCollection.h"
#include "profiler/uProfilerFunc.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/system/FormatSettings.h"

namespace {

using namespace proftest;

struct StatisticsTest : ::testing::Test {
  IPtr<TFakeProfilerHost> host{New<TFakeProfilerHost>()};
  TOutputs outputs;

  IPtr<IPmMethodsList> Run(std::vector<TProfEvent> events) {
    // Events go to level 0, the finest grouping; the slot's former output is replaced.
    outputs.Levels[0] = Replay(host, std::move(events));
    return outputs.List(0);
  }
  // Regroups the level-0 output at a level into outputs.Levels[level].
  IPtr<IPmMethodsList> Regroup(TPmOutputGroupBy level) {
    // The grouping's value is also the index of its slot. The source is level 0 each time, so the
    // coarser levels do not depend on each other.
    outputs.Levels[level] = CFxProfilerOutputStatistic::New(IPtr<IPmProfilingHandler>(host.get()));
    AsIntf<IPmExportStatistics>(outputs.Levels[0])->ExportStatistics(outputs.Levels[level], level);
    return outputs.List(level);
  }
};

// Own time is the total less the children's time. In the nesting case A runs from 10 to 100 and B
// from 20 to 50, so A has 90 in all and 60 of its own. In recursion the inner 3 counts twice in
// the total, 15 + 3 = 18, and is taken off once as a child, which leaves 15.
TEST_F(StatisticsTest, EventSequencesGiveFigures) {
  struct Case {
    const char* name;
    // Exits are matched by thread and depth, not by name: in the crossed case the exit naming A at
    // 25 closes B after 5. Without an open call the first event's counter serves as the start, so
    // 130 - 100 gives 30. Calls still open end at the last exit of any thread: thread 3's A ends
    // at 20, where thread 7 left, and lasts 10. An enter at 600 after a last exit at 500 gives 0,
    // not -100.
    std::vector<TProfEvent> events;
    std::vector<std::string> figures;
  } cases[] = {
      {"nesting",
       {{'E', 1, "BO", "T", "A", 10}, {'E', 1, "BO", "T", "B", 20}, {'X', 1, "BO", "T", "B", 50}, {'X', 1, "BO", "T", "A", 100}},
       {"BO.T.A@1 n=1 t=90 min=90 max=90 own=60 [B@1 n=1 t=30]", "BO.T.B@1 n=1 t=30 min=30 max=30 own=30"}},
      {"recursion",
       {{'E', 1, "BO", "T", "A", 5}, {'E', 1, "BO", "T", "A", 6}, {'X', 1, "BO", "T", "A", 9}, {'X', 1, "BO", "T", "A", 20}},
       {"BO.T.A@1 n=2 t=18 min=3 max=15 own=15 [A@1 n=1 t=3]"}},
      {"an exit on an empty stack counts from the start and has no caller",
       {{'E', 2, "BO", "T", "A", 100}, {'X', 1, "BO", "T", "B", 130}},
       {"BO.T.A@2 n=1 t=30 min=30 max=30 own=30", "BO.T.B@1 n=1 t=30 min=30 max=30 own=30"}},
      {"calls open at the end close at the last exit",
       {{'E', 1, "BO", "T", "A", 10}, {'E', 1, "BO", "T", "B", 20}, {'X', 1, "BO", "T", "B", 50}},
       {"BO.T.A@1 n=1 t=40 min=40 max=40 own=10 [B@1 n=1 t=30]", "BO.T.B@1 n=1 t=30 min=30 max=30 own=30"}},
      {"an exit closes the innermost call whatever it names",
       {{'E', 1, "BO", "T", "A", 10}, {'E', 1, "BO", "T", "B", 20}, {'X', 1, "BO", "T", "A", 25}, {'X', 1, "BO", "T", "B", 40}},
       {"BO.T.A@1 n=1 t=30 min=30 max=30 own=25 [B@1 n=1 t=5]", "BO.T.B@1 n=1 t=5 min=5 max=5 own=5"}},
      {"threads apart, open calls closed thread by thread",
       {{'E', 3, "DT", "T", "A", 10}, {'E', 7, "DT", "T", "A", 11}, {'E', 3, "DT", "T", "B", 12}, {'X', 7, "DT", "T", "A", 20}},
       {"DT.T.A@3 n=1 t=10 min=10 max=10 own=2 [B@3 n=1 t=8]", "DT.T.A@7 n=1 t=9 min=9 max=9 own=9",
        "DT.T.B@3 n=1 t=8 min=8 max=8 own=8"}},
      {"an exit before any enter lasts nothing; an enter after the last exit never goes below 0",
       {{'X', 1, "BO", "T", "Z", 500}, {'E', 1, "BO", "T", "C", 600}},
       {"BO.T.Z@1 n=1 t=0 min=0 max=0 own=0", "BO.T.C@1 n=1 t=0 min=0 max=0 own=0"}},
      {"nothing recorded", {}, {}},
  };
  for (Case& c : cases) {
    // Clears the previous case's outputs before the slot is filled again.
    CFxProfilerOutputStatistic::DisposeOutputs(outputs.Levels);
    EXPECT_EQ(AllFigures(Run(c.events)), c.figures) << c.name;
  }
}

TEST_F(StatisticsTest, KeysAndSelection) {
  IPtr<IPmMethodsList> list = Run({{'E', 7, "BO", "T", "A", 1}, {'X', 7, "BO", "T", "A", 2},
                                   {'E', 12, "BO", "T", "A", 3}, {'X', 12, "BO", "T", "A", 5}});
  IPtr<IPmStrings<Integer>> keys = list->GetKeys();
  ASSERT_EQ(keys->GetCount(), 3);
  // Threads are ordered as text, so 12 comes before 7.
  const String names[] = {u"All thread", u"Thread_12", u"Thread_7"};
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(keys->GetString(i), names[i]);
    EXPECT_EQ(keys->GetDataValue(i), i);
  }
  EXPECT_EQ(list->GetSelectKeys(), 0);
  EXPECT_EQ(list->GetCount(), 2);
  IPtr<IPmMethodStatistics> first = list->GetItem(0);
  list->SetSelectKeys(1);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetItem(0)->GetMethodCallData()->GetThreadID(), 12u);
  EXPECT_THROW(list->GetItem(1), EListError);
  // The lookup ignores the selection: this entry belongs to thread 7, while only thread 12 is
  // selected.
  EXPECT_EQ(AsIntf<IPmMethodsListInternals>(list)->FindByHash(first->GetHash()), first);

  // Even an empty collection offers the key for all threads, so there is something to select from
  // the start.
  IPtr<IPmMethodsList> fresh(New<TPmMethodsCollection>(nullptr, false));
  EXPECT_EQ(fresh->GetCount(), 0);
  ASSERT_EQ(fresh->GetKeys()->GetCount(), 1);
  EXPECT_EQ(fresh->GetKeys()->GetString(0), u"All thread");
}

TEST_F(StatisticsTest, SortingTogglesAndPacks) {
  // A: 3 calls of 9,10,11 (avg 10); B: 1 call of 95 (avg 95); C: 2 calls of 5 and 14 (avg 9.5).
  std::vector<TProfEvent> events;
  Int64 t = 0;
  // The calls share one clock, with a gap of one tick before each, so they never nest and every
  // duration is exactly d.
  auto call = [&](Cardinal thread, const char* m, Int64 d) {
    events.push_back({'E', thread, "BO", "T", m, ++t});
    t += d;
    events.push_back({'X', thread, "BO", "T", m, t});
  };
  call(1, "A", 9), call(1, "A", 10), call(1, "A", 11), call(2, "B", 95), call(1, "C", 5), call(1, "C", 14);
  IPtr<IPmMethodsList> list = Run(events);
  auto order = [&] {
    std::string r;
    for (Integer i = 0; i < list->GetCount(); ++i) r += U8(list->GetItem(i)->GetMethodCallData()->GetMethod());
    return r;
  };
  EXPECT_EQ(order(), "ABC");  // no sort: the order added
  IPtr<IPmMethodStatistics> c = list->GetItem(2);
  // Choosing a field sorts figures largest first and methods from A; choosing it again reverses
  // that. The packed value holds the field in the low byte and 1 in the high byte when reversed,
  // so a second click on the call count gives 0x0104. On sfThread A and C are equal, and C stays
  // ahead as in the step before.
  struct Step {
    TPmSortField field;
    const char* order;
    Word packed;
  } steps[] = {
      {sfNumberOfCalls, "ACB", 0x0004}, {sfNumberOfCalls, "BCA", 0x0104}, {sfMethod, "ABC", 0x0001},
      {sfMethod, "CBA", 0x0101},        {sfWithChildren, "BAC", 0x0002},  {sfMinCall, "BAC", 0x0005},
      {sfMaxCall, "BCA", 0x0006},       {sfAvgCall, "BAC", 0x0007},      {sfAvgCall, "CAB", 0x0107},
      {sfThread, "BCA", 0x0008},        {sfWithoutChildren, "BAC", 0x0003},
  };
  for (const Step& s : steps) {
    list->SetSortField(s.field);
    EXPECT_EQ(order(), s.order) << int(s.field);
    EXPECT_EQ(list->GetSort(), s.packed) << int(s.field);
  }
  // Sets field and direction at once, with no toggling: the shortest calls are C 5, A 9 and B 95.
  list->SetSort(0x0105);  // shortest call, smallest first
  EXPECT_EQ(list->GetSort(), 0x0105);
  EXPECT_EQ(order(), "CAB");
  EXPECT_EQ(AsIntf<IPmMethodsListInternals>(list)->FindByHash(c->GetHash()), c);  // not moved by sorting
  list->SetSelectKeys(1);                                                          // Thread_1, sorted on selection
  EXPECT_EQ(order(), "CA");
}

TEST_F(StatisticsTest, RegroupingKeepsThreadsApart) {
  // By area and method, thread 1's two Load calls join: 10 + 4 = 14 in all and 7 + 4 = 11 of their
  // own. By area Save joins them too: 17 in all, and 14 after its 3 is taken off as a child.
  // Thread 2's Load stays separate at both levels.
  std::vector<TProfEvent> events = {
      {'E', 1, "BO", "T1", "Load", 0},  {'E', 1, "BO", "T2", "Save", 2},  {'X', 1, "BO", "T2", "Save", 5},
      {'X', 1, "BO", "T1", "Load", 10}, {'E', 1, "BO", "T2", "Load", 20}, {'X', 1, "BO", "T2", "Load", 24},
      {'E', 1, "DT", "X", "Open", 30},  {'X', 1, "DT", "X", "Open", 31},  {'E', 2, "BO", "T1", "Load", 40},
      {'X', 2, "BO", "T1", "Load", 47},
  };
  Run(events);
  EXPECT_EQ(AllFigures(Regroup(ogbAreaMethod)),
            (std::vector<std::string>{"BO.T1.Load@1 n=2 t=14 min=4 max=10 own=11 [Save@1 n=1 t=3]",
                                      "BO.T2.Save@1 n=1 t=3 min=3 max=3 own=3", "DT.X.Open@1 n=1 t=1 min=1 max=1 own=1",
                                      "BO.T1.Load@2 n=1 t=7 min=7 max=7 own=7"}));
  EXPECT_EQ(AllFigures(Regroup(ogbArea)),
            (std::vector<std::string>{"BO.T1.Load@1 n=3 t=17 min=3 max=10 own=14 [Save@1 n=1 t=3]",
                                      "DT.X.Open@1 n=1 t=1 min=1 max=1 own=1", "BO.T1.Load@2 n=1 t=7 min=7 max=7 own=7"}));
  // A joined entry keeps the call data of its first member, here BO.T1.Load, so its display name
  // must follow the grouping. By area the class gives way to BusinessObject and the method is left
  // out; the level below adds the method again.
  IPtr<IPmMethodStatistics> bo = outputs.List(2)->GetItem(0);
  EXPECT_EQ(bo->GetGroupBy(), ogbArea);
  EXPECT_EQ(bo->GetDisplayMethod(), u"BO.BusinessObject");
  EXPECT_EQ(outputs.List(1)->GetItem(1)->GetDisplayMethod(), u"BO.BusinessObject.Save");
  EXPECT_EQ(outputs.List(0)->GetItem(1)->GetDisplayMethod(), u"BO.T2.Save");
}

TEST_F(StatisticsTest, CallersAndDisplayNames) {
  IPtr<IPmMethodsList> list = Run({{'E', 1, "BO", "T", "A", 0}, {'E', 1, "BO", "T", "C", 1}, {'X', 1, "BO", "T", "C", 2},
                                   {'X', 1, "BO", "T", "A", 3}, {'E', 1, "BO", "T", "B", 4}, {'E', 1, "BO", "T", "C", 5},
                                   {'X', 1, "BO", "T", "C", 6}, {'X', 1, "BO", "T", "B", 7}, {'E', 1, "BAD", "T", "D", 8},
                                   {'X', 1, "BAD", "T", "D", 9}});
  IPtr<IPmMethodsList> callers = list->GetItem(1)->GetCallers();  // C
  ASSERT_EQ(callers->GetCount(), 2);
  // C stands second because entries follow the order of entering: A, C, B, D. Its callers are the
  // list's own entries, not copies.
  EXPECT_EQ(callers->GetItem(0), list->GetItem(0));
  EXPECT_EQ(callers->GetItem(1), list->GetItem(2));
  EXPECT_EQ(list->GetItem(0)->GetCallers()->GetCount(), 0);
  EXPECT_EQ(list->GetItem(3)->GetDisplayMethod(), u"cannot decode");  // the error stands in
  AsIntf<IPmDisposable>(callers)->Dispose();
}

TEST_F(StatisticsTest, AddCallMergeAndChildren) {
  IPtr<IPmProfilerOutput> owner = CFxProfilerOutputStatistic::New(IPtr<IPmProfilingHandler>(host.get()));
  outputs.Levels[0] = owner;
  // Each call makes a new object, even for the same method, which is what lets m1 and m2 be merged
  // below.
  auto make = [&](const char* method) {
    return AsIntf<IPmProfilerOutputExportStatistics>(owner)->NewMethodStatistics(
        IPtr<IPmProfilerMathodCallData>(New<TPmProfilerMathodCallData>(u"BO", u"T", S(method), 1)), ogbAreaClassMethod);
  };
  IPtr<IPmMethodStatistics> a = make("A");
  // -1 marks a shortest call not yet known. It cannot be 0, because a call may really last 0, as Z
  // shows below.
  EXPECT_EQ(Figures(a), "BO.T.A@1 n=0 t=0 min=-1 max=0 own=0");
  auto in = [](const IPtr<IPmMethodStatistics>& s) { return AsIntf<IPmMethodStatisticsInternals>(s); };
  for (Int64 t : {5, 3, 9}) in(a)->AddCall(t, nullptr, nullptr);
  EXPECT_EQ(Figures(a), "BO.T.A@1 n=3 t=17 min=3 max=9 own=17");
  IPtr<IPmMethodStatistics> z = make("Z");
  in(z)->AddCall(4, nullptr, nullptr);
  in(z)->AddCall(0, nullptr, nullptr);
  EXPECT_EQ(z->GetMinCall(), 0);

  IPtr<IPmMethodStatistics> m1 = make("M"), m2 = make("M");
  in(m1)->AddCall(7, nullptr, nullptr);
  in(m2)->AddCall(4, nullptr, nullptr);
  in(m2)->AddCall(6, nullptr, nullptr);
  in(m1)->AddChild(z, 2);
  in(m1)->Merge(m2);
  // Merging adds counts and totals and takes the outer limits: 7 with 4 and 6 gives 3 calls, 17 in
  // all, from 4 to 7. The child's 2 leaves 15 of its own.
  EXPECT_EQ(Figures(m1), "BO.T.M@1 n=3 t=17 min=4 max=7 own=15 [Z@1 n=1 t=2]");
  IPtr<IPmMethodStatistics> b = make("B");
  in(a)->AddChild(b, 2);
  in(a)->AddChild(b, 3);
  // The same child is added up, not listed twice: 2 + 3 = 5, and 17 - 5 = 12.
  EXPECT_EQ(Figures(a), "BO.T.A@1 n=3 t=17 min=3 max=9 own=12 [B@1 n=2 t=5]");
  EXPECT_THROW(in(a)->Merge(nullptr), EAssertionFailed);

  // Figures read from a file may be anything: sums stop at the limits.
  IPtr<IPmMethodStatistics> huge = make("H");
  const Int64 max = std::numeric_limits<Int64>::max();
  in(huge)->AddCall(max, nullptr, nullptr);
  in(huge)->AddCall(max, nullptr, nullptr);
  // Taking away the smallest value would pass the upper limit, so own time has to stop there as
  // well.
  in(huge)->AddChild(z, std::numeric_limits<Int64>::min());
  EXPECT_EQ(huge->GetSpendTime(), max);
  EXPECT_EQ(huge->GetSpendTimeWithoutChildren(), max);
  in(m1)->Merge(huge);
  EXPECT_EQ(m1->GetSpendTime(), max);
  AsIntf<IPmDisposable>(huge)->Dispose();
  // These were made by hand, so they are disposed by hand.
  for (auto s : {a, z, m1, m2, b}) AsIntf<IPmDisposable>(s)->Dispose();
  EXPECT_THROW(a->GetCallers(), EProfiler);  // disposed: no further service, no crash
  EXPECT_THROW(in(a)->AddChild(b, 1), EProfiler);
  // Plain figures stay readable after disposal; only work that needs the other objects is refused.
  EXPECT_EQ(a->GetNumberOfCalls(), 3);
}

// Number texts are made with the calling thread's settings, which come from the locale on
// the thread's first use: a thread of its own for each locale.
std::vector<std::string> TextsUnder(const char* locale, const IPtr<IPmMethodStatistics>& s) {
  std::vector<std::string> texts;
  const char* old = std::getenv("PM_LOCALE");
  // Copied at once, because the pointer from getenv may no longer hold after setenv.
  std::string saved = old ? old : "";
  setenv("PM_LOCALE", locale, 1);
  // The thread is joined before the variable is restored, so the locale stays set for as long as
  // the texts are being made.
  std::thread([&] {
    texts = {U8(s->GetNumberOfCallsText()), U8(s->GetSpendTimeText()), U8(s->GetSpendTimeWithoutChildrenText()),
             U8(s->GetMinCallText()), U8(s->GetMaxCallText()), U8(s->GetAvgCallText())};
    // Runs the per-thread clean-up on the thread that used the settings, before it ends.
    CallThreadFinalizeProcs();
  }).join();
  if (old)
    setenv("PM_LOCALE", saved.c_str(), 1);
  else
    unsetenv("PM_LOCALE");
  return texts;
}

TEST_F(StatisticsTest, NumberTextsFollowTheLocale) {
  host->Frequency = 1000;
  std::vector<TProfEvent> events;
  // With 1000 ticks a second, the first call lasts 2,500 s and the other 1,233 last 1 s each:
  // 3,733 s over 1,234 calls is 3.025122. Starts lie 3,000,000 ticks apart, more than the longest
  // call, so none overlap.
  for (Int64 i = 0; i < 1234; ++i) {
    events.push_back({'E', 1, "BO", "T", "A", 1 + i * 3000000});
    events.push_back({'X', 1, "BO", "T", "A", 1 + i * 3000000 + (i == 0 ? 2500000 : 1000)});
  }
  IPtr<IPmMethodsList> list = Run(events);
  IPtr<IPmMethodStatistics> s = list->GetItem(0);
  // 1,234 calls; 3,733 s in all; 1 s the shortest, 2,500 s the longest.
  EXPECT_EQ(TextsUnder("en-US", s), (std::vector<std::string>{"1,234", "3,733.000000", "3,733.000000", "1.000000",
                                                               "2,500.000000", "3.025122"}));
  std::vector<std::string> cs = TextsUnder("cs-CZ", s);
  ASSERT_EQ(cs.size(), 6u);
  // The separator is taken from the locale's settings, so the test does not depend on which kind
  // of space or sign it is.
  const std::string sep = U8(String(1, TFormatSettings::Create(u"cs-CZ").ThousandSeparator));
  EXPECT_EQ(cs[0], "1" + sep + "234");
  EXPECT_EQ(cs[1], "3" + sep + "733,000000");
  EXPECT_EQ(cs[5], "3,025122");

  // A statistic without calls, so the average must not divide by its count.
  IPtr<IPmMethodStatistics> empty = AsIntf<IPmProfilerOutputExportStatistics>(outputs.Levels[0])
                                        ->NewMethodStatistics(s->GetMethodCallData(), ogbAreaClassMethod);
  EXPECT_EQ(TextsUnder("cs-CZ", empty)[5], "0,000000");  // no calls: an average of 0
  EXPECT_EQ(TextsUnder("en-US", empty)[5], "0.000000");
  AsIntf<IPmDisposable>(empty)->Dispose();
}

TEST_F(StatisticsTest, CollidingHashesStayApart) {
  // The CRC is linear: four bytes after a prefix can steer it anywhere, so two methods of one
  // hash are made from "x" and "y" and two chosen characters each.
  auto tail = [](Cardinal v) {
    // Spreads the value over two characters so that their UTF-16 bytes, low byte first, give it
    // from the highest byte down: 0x61006200 gives 61 00 62 00, which is "ab".
    return String{static_cast<Char>(((v >> 24) & 0xFF) | (((v >> 16) & 0xFF) << 8)),
                  static_cast<Char>(((v >> 8) & 0xFF) | ((v & 0xFF) << 8))};
  };
  const Cardinal b1 = 0x61006200;  // "ab"
  const String m1 = u"x" + tail(b1);
  // A prefix's CRC is the register after four zero bytes. Putting four real bytes in their place
  // XORs them into that register, so two keys agree when prefix CRC XOR tail is the same for both.
  // Solving for the second tail gives this expression; the 1 in front is the thread number.
  const String m2 = u"y" + tail(CFxProfilerFunc::Crc(u"1BOTx") ^ CFxProfilerFunc::Crc(u"1BOTy") ^ b1);
  ASSERT_EQ(m1, u"xab");
  // The rest proves nothing unless the hashes really collide, so the test stops here if they do
  // not.
  ASSERT_EQ(CFxProfilerFunc::MethodID(1, u"BO", u"T", m1), CFxProfilerFunc::MethodID(1, u"BO", u"T", m2));

  outputs.Levels[0] = CFxProfilerOutputStatistic::New(IPtr<IPmProfilingHandler>(host.get()));
  IPtr<IPmProfilerOutputExport> out = AsIntf<IPmProfilerOutputExport>(outputs.Levels[0]);
  IPtr<IPmProfilerMathodCallData> a(New<TPmProfilerMathodCallData>(u"BO", u"T", m1, 1));
  IPtr<IPmProfilerMathodCallData> b(New<TPmProfilerMathodCallData>(u"BO", u"T", m2, 1));
  // The first call lasts 4 with b's 2 inside it, which leaves 2 of its own; b's second call lasts
  // 7, so b has 2 + 7 = 9 in all.
  out->EnterProc(a, 0, nullptr);
  out->EnterProc(b, 1, nullptr);
  out->ExitProc(b, 3, nullptr, 0);
  out->ExitProc(a, 4, nullptr, 0);
  out->EnterProc(b, 10, nullptr);
  out->ExitProc(b, 17, nullptr, 0);
  out->Finish();
  IPtr<IPmMethodsList> list = outputs.List(0);
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetItem(0)->GetHash(), list->GetItem(1)->GetHash());
  EXPECT_EQ(list->GetItem(0)->GetMethodCallData(), a);
  EXPECT_EQ(Figures(list->GetItem(0), false), "BO.T.xab@1 n=1 t=4 min=4 max=4 own=2");
  EXPECT_EQ(list->GetItem(1)->GetSpendTime(), 9);
  EXPECT_EQ(list->GetItem(0)->GetChildrenCalls()->GetItem(0)->GetMethodCallData(), b);
  // b is a child of the first entry and has the same hash. A search by hash alone would name the
  // first entry as its own caller; it must have none, and b exactly one.
  EXPECT_EQ(list->GetItem(0)->GetCallers()->GetCount(), 0);
  EXPECT_EQ(list->GetItem(1)->GetCallers()->GetCount(), 1);
}

}  // namespace
