#include <gtest/gtest.h>

#include <thread>

#include "appservices/uMonitor.h"
#include "common/TestSupport.h"
#include "sys/system/Threads.h"

namespace {

const String T1(1, MonitorSummaryTerminator);

TEST(Monitor, KeepsTheNewestLines) {
  const struct {
    Integer limit;
    std::vector<String> lines;
    String summary;
  } cases[] = {
      {3, {u"a", u"b", u"c", u"d"}, u"bcd" + T1},
      {3, {u"a"}, u"a" + T1},
      {0, {u"a", u"b"}, T1},
      {-5, {u"a", u"b"}, T1},  // a negative limit keeps nothing, and ends
  };
  for (const auto& c : cases) {
    TOwned<TPmMonitor> m(New<TPmMonitor>(c.limit));
    for (const auto& l : c.lines) m->LogIt(l);
    EXPECT_EQ(m->Summary(), c.summary) << c.limit;
  }

  TOwned<TPmMonitor> m(New<TPmMonitor>(3));
  for (auto l : {u"a", u"b", u"c"}) m->LogIt(l);
  m->SetMaxLogCount(-1);  // ignored
  m->SetMaxLogCount(1);   // trimmed only by the next line
  EXPECT_EQ(m->Summary(), u"abc" + T1);
  m->LogIt(u"d");
  EXPECT_EQ(m->Summary(), u"d" + T1);
  m->Clear();
  EXPECT_EQ(m->Summary(), T1);
}

TEST(MonitorList, OneMonitorPerThread) {
  TOwned<TPmMonitorList> list(New<TPmMonitorList>(50));
  TPmMonitor* mine = list->Get();
  EXPECT_EQ(list->Get(), mine);
  EXPECT_EQ(mine->ThreadID(), TThread::CurrentThreadId());
  mine->LogIt(u"main ");

  Cardinal otherId = 0;
  std::thread other([&] {
    otherId = TThread::CurrentThreadId();
    list->Get()->LogIt(u"other");
  });
  other.join();
  EXPECT_EQ(list->Summary(TThread::CurrentThreadId()), u"main " + T1);
  EXPECT_EQ(list->Summary(otherId), u"other" + T1);
  EXPECT_EQ(list->Summary(0), String(3, MonitorSummaryTerminator));

  // Lowering the limit trims each monitor on its next line; after Remove the thread
  // starts afresh with the list's current limit.
  list->SetMaxLogCount(2);
  EXPECT_EQ(list->GetMaxLogCount(), 2);
  mine->LogIt(u"x");
  mine->LogIt(u"y");
  EXPECT_EQ(list->Summary(TThread::CurrentThreadId()), u"xy" + T1);
  list->Remove();
  list->Remove();
  EXPECT_EQ(list->Summary(TThread::CurrentThreadId()), String(3, MonitorSummaryTerminator));
  for (auto l : {u"1", u"2", u"3"}) list->Get()->LogIt(l);
  EXPECT_EQ(list->Summary(TThread::CurrentThreadId()), u"23" + T1);

  // A negative limit from the configuration is taken as 0.
  list->SetMaxLogCount(-3);
  EXPECT_EQ(list->GetMaxLogCount(), 0);
  list->Get()->LogIt(u"dropped");
  EXPECT_EQ(list->Summary(TThread::CurrentThreadId()), T1);
  TOwned<TPmMonitorList> negative(New<TPmMonitorList>(-1));
  negative->Get()->LogIt(u"dropped");
  EXPECT_EQ(negative->Summary(TThread::CurrentThreadId()), T1);
}

TEST(MonitorList, SummaryWhileTheOwnerWrites) {
  TOwned<TPmMonitorList> list(New<TPmMonitorList>(5));
  Cardinal writerId = 0;
  std::atomic<bool> ready{false}, done{false};
  std::thread writer([&] {
    writerId = TThread::CurrentThreadId();
    TPmMonitor* m = list->Get();
    ready = true;
    for (int i = 0; i < 2000; ++i) m->LogIt(u"ab");
    done = true;
  });
  while (!ready) std::this_thread::yield();
  while (!done) {
    String s = list->Summary(writerId);
    ASSERT_LE(s.size(), 11u);
    ASSERT_EQ(s.back(), MonitorSummaryTerminator);
  }
  writer.join();
  EXPECT_EQ(list->Summary(writerId), u"ababababab" + T1);
}

TEST(MonitorList, ProcessWideList) {
  ASSERT_NE(MonitorList(), nullptr);
  EXPECT_EQ(MonitorList()->GetMaxLogCount(), 50);
}

}  // namespace
