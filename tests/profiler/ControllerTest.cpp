/*
 * Drives the profiler controller through a harness, using its raw controller interface for control
 * and the per-area profilers as its clients. Events are recorded between Start and Stop, then
 * replayed by Export into a log whose lines carry a kind letter, the method and its counter,
 * closed by "F". The tests compare these logs to see what was recorded and in which order. They
 * also cover the rules on nesting, the thread filter, area lookup, replay while running and the
 * one-time making of the window.
 */
#include <gtest/gtest.h>

#include <array>

#include "RecordingFixture.h"
#include "profiler/fProfilingForm.h"
#include "profiler/uProfiler.h"
#include "profiler/rProfilerArea.h"
#include "sys/vcl/ctl/Forms.h"

namespace {

using proftest::TProfilerHarness;

// The message of the assertion that F raises, without its "(unit, line)" tail.
template <class F>
std::string AssertText(F&& f) {
  try {
    f();
  } catch (const EAssertionFailed& e) {
    // The text is cut at the first " (", so an expected message must not hold that pair itself.
    // "Start() a Stop()" passes whole because no space stands before its brackets.
    std::string m = U8(e.Message());
    // The unit name in the message shows that the assertion came from the controller and not from
    // some other unit the call ran through.
    EXPECT_NE(m.find("uProfilerACe"), std::string::npos) << m;
    return m.substr(0, m.find(" ("));
  }
  // A returned text, not a failure here, so the caller's EXPECT_EQ shows it next to the message it
  // wanted. Other exception types pass through and end the test.
  return "no assertion";
}

TEST(ProfilerController, NestedStartAndStopWithTheThreadFilter) {
  TProfilerHarness h;
  IPtr<IPmProfiler> bo = h.Ace->GetBOProfiler();
  const Cardinal me = TPmProfilerACe::CurrentThreadID();
  EXPECT_FALSE(h.Raw->GetEnabled());
  // A Stop without a Start must raise and leave the nesting depth alone; otherwise the balanced
  // pairs below would count from a wrong depth.
  EXPECT_EQ(AssertText([&] { h.Raw->Stop(); }), "Profiler: chyba v zanoření Start() a Stop()");
  EXPECT_FALSE(h.Raw->GetEnabled());

  bo->EnterProc(u"T", u"Before", nullptr);  // stopped: not recorded
  // Two foreign ids make the filter list non-empty without naming this thread, which is what shuts
  // its events out.
  h.Raw->AddEnabledThread(me + 1);
  h.Raw->AddEnabledThread(me + 2);
  h.Raw->Start();
  EXPECT_EQ(AssertText([&] { h.Raw->AddEnabledThread(me); }),
            "Profiler: Povolená vlákna lze přidávat jenom při zastaveném profilování");
  // The bare text comes from an assertion without a message of its own: the store cannot be
  // exchanged while profiling runs.
  EXPECT_EQ(AssertText([&] { h.Raw->SetDataStore(nullptr); }), "Assertion failure");
  bo->EnterProc(u"T", u"Filtered", nullptr);  // this thread is not listed
  // The depth goes to 2 here, so the next Stop leaves profiling on and the one after it ends it.
  h.Raw->Start();
  h.Raw->Stop();
  EXPECT_TRUE(h.Raw->GetEnabled());
  EXPECT_TRUE(bo->GetEnabled());
  h.Raw->Stop();
  EXPECT_FALSE(h.Raw->GetEnabled());
  // Neither the call made while stopped nor the filtered one left an event, yet the replay still
  // closes with "F".
  EXPECT_EQ(h.Export()->Log, std::vector<std::string>{"F"});

  // The last Stop emptied the list: every thread records again.
  h.Raw->Start();
  // The raw calls take the counter as an argument (10, 11, 12), so their log lines can be compared
  // whole.
  h.Raw->EnterProc(u"BO", u"T", u"Outer", nullptr, 10);
  h.Raw->EnterProc(u"BO", u"T", u"Inner", nullptr, 11);
  h.Raw->ExitProc(u"BO", u"T", u"Inner", nullptr, 12);
  // This exit names its method by the number 42 and never closes Outer. The replay must give it as
  // recorded, "T.42", without pairing it with the open call.
  bo->ExitProc(u"T", 42, bo->NewMethodData({u"n"}, {7}));
  h.Raw->Stop();
  std::string t = std::to_string(me);
  auto log = h.Export()->Log;
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "EBOT.Outer@" + t + ":10");
  EXPECT_EQ(log[1], "EBOT.Inner@" + t + ":11");
  EXPECT_EQ(log[2], "XBOT.Inner@" + t + ":12");
  // The area's profiler takes its own counter value, which the test cannot know, so the text
  // between ':' and '[' is left out of the comparison.
  EXPECT_EQ(log[3].substr(0, log[3].find(':')), "XBOT.42@" + t);
  EXPECT_EQ(log[3].substr(log[3].find('[')), "[n=7\r\n]");
}

TEST(ProfilerController, GettersGiveOneRecordingProfilerPerArea) {
  using G = IPtr<IPmProfiler> (*)(IPmProfilerACe*);
  // Pairs an area code with the getter that must serve it. The lambdas capture nothing, so they
  // convert to the plain function pointer G. A new getter needs its row here to be covered.
  const std::pair<const char16_t*, G> getters[] = {
      {u"BO", [](IPmProfilerACe* a) { return a->GetBOProfiler(); }},
      {u"PA", [](IPmProfilerACe* a) { return a->GetPSAProfiler(); }},
      {u"SCR", [](IPmProfilerACe* a) { return a->GetSCRProfiler(); }},
      {u"TCP", [](IPmProfilerACe* a) { return a->GetTCPProfiler(); }},
      {u"ROL", [](IPmProfilerACe* a) { return a->GetRollProfiler(); }},
      {u"PCH", [](IPmProfilerACe* a) { return a->GetPCHProfiler(); }},
      {u"SRV", [](IPmProfilerACe* a) { return a->GetSRVProfiler(); }},
      {u"ALA", [](IPmProfilerACe* a) { return a->GetALAProfiler(); }},
      {u"SITE", [](IPmProfilerACe* a) { return a->GetSITEProfiler(); }},
      {u"SG", [](IPmProfilerACe* a) { return a->GetSGProfiler(); }},
      {u"E", [](IPmProfilerACe* a) { return a->GetEProfiler(); }},
      {u"UF", [](IPmProfilerACe* a) { return a->GetUFProfiler(); }},
      {u"STCL", [](IPmProfilerACe* a) { return a->GetStoreClosingProfiler(); }},
      {u"RC", [](IPmProfilerACe* a) { return a->GetRestoreConnectionProfiler(); }},
      {u"UC", [](IPmProfilerACe* a) { return a->GetUpdateConnectionProfiler(); }},
      {u"FR", [](IPmProfilerACe* a) { return a->GetFrameProfiler(); }},
      {u"SH", [](IPmProfilerACe* a) { return a->GetShellProfiler(); }},
      {u"CRP", [](IPmProfilerACe* a) { return a->GetCRPProfiler(); }},
      {u"SCM", [](IPmProfilerACe* a) { return a->GetSCMProfiler(); }},
      {u"UI", [](IPmProfilerACe* a) { return a->GetUserInteractionProfiler(); }},
      {u"AST", [](IPmProfilerACe* a) { return a->GetAutoServerTaskProfiler(); }},
      {u"SM", [](IPmProfilerACe* a) { return a->GetServiceManagerProfiler(); }},
      {u"CPNT", [](IPmProfilerACe* a) { return a->GetCPNTProfiler(); }},
      {u"DT", [](IPmProfilerACe* a) { return a->GetDataSetProfiler(); }},
      {u"DP", [](IPmProfilerACe* a) { return a->GetDataProtectionProfiler(); }},
      {u"DSQL", [](IPmProfilerACe* a) { return a->GetDynamicSQLProfiler(); }},
      {u"CH", [](IPmProfilerACe* a) { return a->GetCacheProfiler(); }},
      {u"WA", [](IPmProfilerACe* a) { return a->GetWebAPIProfiler(); }},
      {u"BND", [](IPmProfilerACe* a) { return a->GetBackendProfiler(); }}};
  // The harness starts without a data store, so the state before SetStore can be seen.
  TProfilerHarness h(false);
  // Asked before the store is set: the profiler still records once profiling runs.
  IPtr<IPmProfiler> early = h.Ace->GetDataSetProfiler();
  EXPECT_EQ(GlobalEProfiler(), nullptr);
  h.SetStore();
  for (const auto& [code, get] : getters) {
    SCOPED_TRACE(U8(code));
    IPtr<IPmProfiler> p = get(h.Ace.get());
    EXPECT_EQ(p->GetArea(), String(code));
    // Asking twice must give the same object, since callers may keep the pointer they got first.
    EXPECT_EQ(p.get(), get(h.Ace.get()).get());
    EXPECT_NE(dynamic_cast<TPmProfiler*>(static_cast<IInterface*>(p.get())), nullptr);
    EXPECT_TRUE(Supports(p->GetOwner(), IPmProfilingHandler::IID));
  }
  // Setting the store must not replace a profiler that was handed out earlier, or its holder would
  // go on with a dead one.
  EXPECT_EQ(early.get(), h.Ace->GetDataSetProfiler().get());
  EXPECT_EQ(GlobalEProfiler().get(), h.Ace->GetEProfiler().get());
  h.Raw->Start();
  early->EnterProc(u"TData", u"Open", nullptr);
  h.Raw->Stop();
  auto log = h.Export()->Log;
  ASSERT_EQ(log.size(), 2u);
  // Twelve characters are 'E', "DT", "TData", "." and "Ope"; the thread id and counter further on
  // vary from run to run.
  EXPECT_EQ(log[0].substr(0, 12), "EDTTData.Ope");
  h.Context->Dispose();
  // Disposing the context must also withdraw the global pointer, or later callers would reach a
  // profiler whose context is gone.
  EXPECT_EQ(GlobalEProfiler(), nullptr);
}

// Counts the calls of DoInitialize, so that a test can tell one initialization from several.
class TCountingArea : public TPmProfilerArea {
 public:
  TCountingArea() : TPmProfilerArea(u"BO", u"BusinessObject") {}
  int Initialized = 0;

 protected:
  void DoInitialize() override { ++Initialized; }
};

TEST(ProfilerController, AreasAreFoundByExactCode) {
  TProfilerHarness h;
  IPtr<TCountingArea> bo(New<TCountingArea>());
  h.Raw->RegisterArea(IPtr<IPmProfilerArea>(bo.get()));
  EXPECT_EQ(AssertText([&] { h.Raw->RegisterArea(nullptr); }), "Area helper instance was not specified.");
  // A second area with the code "BO" is refused, so the lookups below must still find the first
  // one.
  EXPECT_EQ(AssertText([&] { h.Raw->RegisterArea(IPtr<IPmProfilerArea>(New<TCountingArea>())); }),
            "Assertion failure");
  EXPECT_EQ(h.Raw->FindArea(u"BO").get(), static_cast<IPmProfilerArea*>(bo.get()));
  EXPECT_EQ(h.Raw->FindArea(u"BO").get(), static_cast<IPmProfilerArea*>(bo.get()));
  EXPECT_EQ(bo->Initialized, 1);
  // "STCL" was not registered and "bo" differs from "BO" in case. Both get a plain area named
  // after the code itself, and a second lookup returns that same area. Had case been ignored, "bo"
  // would have given the full name "BusinessObject".
  for (const char16_t* code : {u"STCL", u"bo"}) {
    IPtr<IPmProfilerArea> plain = h.Raw->FindArea(code);
    EXPECT_EQ(plain->GetArea(), String(code));
    EXPECT_EQ(plain->GetFullAreaName(), String(code));
    EXPECT_EQ(h.Raw->FindArea(code).get(), plain.get());
  }
  EXPECT_THROW(TPmNullProfilerArea(u"", u"x"), EAssertionFailed);
}

TEST(ProfilerController, ReplaysKeepTheRecordingConsistent) {
  TProfilerHarness h;
  EXPECT_EQ(AssertText([&] { h.Raw->ExportStatistics(nullptr, ogbArea); }), "ADestination instance is required.");
  h.Raw->Start();
  // Round 0 is the plain case, round 1 empties the store between enter and exit, and round 2 shows
  // that recording goes on normally afterwards.
  for (int round = 0; round < 3; ++round) {
    h.Raw->EnterProc(u"BO", u"T", u"M", nullptr, 1);
    // Emptied behind the extension's back: the thread registers its method again instead of
    // writing an id the registry no longer knows.
    if (round == 1) h.Store->Clear();
    h.Raw->ExitProc(u"BO", u"T", u"M", nullptr, 2);
    // A replay while running pauses recording and goes on after it.
    auto log = h.Export()->Log;
    // Three lines are the enter, the exit and "F". A replay that left events behind would make the
    // next round's log longer, and the round with the Clear must give three as well.
    EXPECT_EQ(log.size(), 3u) << round;
  }
  EXPECT_TRUE(h.Raw->GetEnabled());
  h.Raw->Stop();
}

// A thread finds its methods by their texts' edges first, and tries the method it found last
// before that: texts alike there (same lengths, same first and last characters, short texts
// differing in one character), each following the other, and enough of them to grow the
// thread's table, keep their own methods.
TEST(ProfilerController, MethodsAlikeAtTheirEdgesKeepTheirOwnIds) {
  TProfilerHarness h;
  std::vector<std::array<String, 3>> methods = {
      {u"BO", u"TClassAAAAxxxxZZZZ", u"Load"}, {u"BO", u"TClassAAAAyyyyZZZZ", u"Load"},
      {u"BO", u"TClassAAAAxxxxZZZZ", u"Save"}, {u"PA", u"TClassAAAAxxxxZZZZ", u"Load"},
      {u"SCR", u"AxB", u"M"},                  {u"SCR", u"AyB", u"M"},
      {u"SCR", u"AyB", u"N"},                  {u"SCR", u"AyyB", u"N"},
      {u"SCR", u"AyzB", u"N"},                 {u"SCR", u"", u"N"}};
  // These names run from "Method1000Done" to "Method1039Done": equal in length and at both ends,
  // different just in the middle. With the ten above they make 50 methods.
  for (int i = 0; i < 40; ++i) methods.push_back({u"BO", u"TMany", u"Method" + IntToStr(1000 + i) + u"Done"});
  h.Raw->Start();
  // The second round looks up methods the thread already knows, after its table has grown.
  for (int round = 0; round < 2; ++round)
    for (const auto& m : methods) {
      h.Raw->EnterProc(m[0], m[1], m[2], nullptr, 1);
      h.Raw->ExitProc(m[0], m[1], m[2], nullptr, 2);
    }
  h.Raw->Stop();
  IPtr<proftest::TLogOutput> out = h.Export();
  // 50 methods, two rounds and two events give 200 lines, plus the closing "F".
  ASSERT_EQ(out->Log.size(), methods.size() * 4 + 1);
  for (size_t i = 0; i < out->Log.size() - 1; ++i) {
    const auto& m = methods[(i / 2) % methods.size()];
    // Drops the kind letter and all from '@' on, which leaves area, class, ".", method. The entry
    // with the empty class gives "SCR.N".
    EXPECT_EQ(out->Log[i].substr(1, out->Log[i].find('@') - 1), U8(m[0] + m[1] + u"." + m[2])) << i;
  }
}

TEST(ProfilerController, ShowFormMakesTheWindowOnce) {
  TProfilerHarness h;
  SetProfilingFormFactory(nullptr);
  h.Raw->ShowForm();  // no window maker installed: nothing
  int made = 0;
  SetProfilingFormFactory([&](const IPtr<IPmApplicationContext>& ctx) {
    ++made;
    EXPECT_NE(ctx, nullptr);
    return New<TForm>(nullptr);
  });
  h.Raw->ShowForm();
  h.Raw->ShowForm();
  // The maker is kept outside this test and refers to the local variable made, so it must be
  // replaced before the test returns.
  InitializeProfilingForm();  // the window's own maker again
  EXPECT_EQ(made, 1);
}

}  // namespace
