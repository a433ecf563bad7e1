// The clean-up guards: each holds one acquisition and ends it on every way out; a failing
// clean-up's error reaches the caller, unless another error is in flight (then it is reported).
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "sys/system/Exceptions.h"
#include "sys/system/ScopeExit.h"

namespace {

void FailCleanup() { throw EConvertError(u"clean-up"); }

// Found by argument-dependent lookup, as a real device context's functions are.
namespace fakegdi {
struct TDC {
  std::vector<int> Saved;
  bool FailRestore = false;
};
int SaveDC(TDC* ADC) {
  ADC->Saved.push_back(static_cast<int>(ADC->Saved.size()) + 1);
  return ADC->Saved.back();
}
bool RestoreDC(TDC* ADC, int ASaved) {
  if (ADC->FailRestore) FailCleanup();
  while (!ADC->Saved.empty() && ADC->Saved.back() >= ASaved) ADC->Saved.pop_back();
  return true;
}
}  // namespace fakegdi

struct TUpdatable {
  int Lock = 0;
  bool FailEnd = false;
  void BeginUpdate() { ++Lock; }
  void EndUpdate() {
    --Lock;
    if (FailEnd) FailCleanup();
  }
};

// An object whose free fails (BeforeDestruction raises), as a free passes that error on.
class TFailingFree : public TObject {
  PM_CLASS(TFailingFree, TObject)
 public:
  explicit TFailingFree(int* AFreed = nullptr) : fFreed(AFreed) {}
  void BeforeDestruction() override {
    if (fFreed) ++*fFreed;
    FailCleanup();
  }

 private:
  int* fFreed;
};
PM_CLASS_IMPL(TFailingFree)

struct TProfiled {
  std::vector<String> Calls;
  bool FailExit = false;
  void ProfilerEnter(const String& AName) { Calls.push_back(u"enter " + AName); }
  void ProfilerExit(const String& AName) {
    Calls.push_back(u"exit " + AName);
    if (FailExit) FailCleanup();
  }
};

// Every guard, its clean-up failing: the error reaches the caller on the normal path and is
// reported while the work's error goes on; a guard made earlier still ends after it.
TEST(ScopeExit, EveryGuardFollowsTheRuleAndSkipsNoOtherCleanup) {
  int earlierRuns = 0;
  auto withEarlierGuard = [&](auto makeFailingGuard) {
    return [&earlierRuns, makeFailingGuard](bool AWorkFails) {
      TScopeExit earlier([&] { ++earlierRuns; });
      auto guard = makeFailingGuard();
      if (AWorkFails) throw EAbort();
    };
  };
  struct TCase {
    const char* Name;
    std::function<void(bool)> Scope;
  };
  int flag = 0;
  TUpdatable updatable{0, true};
  fakegdi::TDC dc{{}, true};
  std::vector<TCase> cases = {
      {"TScopeExit", withEarlierGuard([] { return TScopeExit(FailCleanup); })},
      {"TUpdateBracket", withEarlierGuard([&] { return TUpdateBracket(updatable); })},
      {"TSavedDeviceContext",
       withEarlierGuard([&] { return TSavedDeviceContext(&dc); })},
      {"TFreedAtScopeEnd", withEarlierGuard([] { return TFreedAtScopeEnd(New<TFailingFree>()); })},
      {"WithCleanup", [&](bool AWorkFails) {
         TScopeExit earlier([&] { ++earlierRuns; });
         WithCleanup(
             [&] {
               if (AWorkFails) throw EAbort();
             },
             FailCleanup);
       }},
      {"WithCleanup with a result", [&](bool AWorkFails) {
         TScopeExit earlier([&] { ++earlierRuns; });
         flag = WithCleanup(
             [&] {
               if (AWorkFails) throw EAbort();
               return 7;
             },
             FailCleanup);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    earlierRuns = 0;
    ExpectCleanupRule(c.Scope);
    EXPECT_EQ(earlierRuns, 2);
  }
  EXPECT_EQ(updatable.Lock, 0);
  EXPECT_EQ(flag, 0);  // the result is lost with the clean-up's error
}

TEST(ScopeExit, ValueRollbackPutsTheOldValueBackOnEveryWayOut) {
  int counter = 3;
  {
    TValueRollback keep(counter, 5);
    EXPECT_EQ(counter, 5);
    ++counter;
  }
  EXPECT_EQ(counter, 3);
  bool busy = false;
  EXPECT_THROW(
      {
        TValueRollback keep(busy, true);
        throw EAbort();
      },
      EAbort);
  EXPECT_FALSE(busy);
  String text = u"old";
  {
    TValueRollback keep(text);
    text = u"new";
  }
  EXPECT_EQ(text, u"old");
}

// A value whose assignment fails: the rollback follows the same rule as every guard.
TEST(ScopeExit, ValueRollbackFailingFollowsTheRule) {
  struct TTouchy {
    bool Fail = false;
    TTouchy() = default;
    TTouchy(const TTouchy&) = default;
    TTouchy& operator=(TTouchy&& AOther) {
      if (AOther.Fail) FailCleanup();
      Fail = AOther.Fail;
      return *this;
    }
    TTouchy& operator=(const TTouchy& AOther) = default;
  };
  ExpectCleanupRule([](bool AWorkFails) {
    TTouchy value;
    value.Fail = true;
    TValueRollback keep(value, TTouchy{});
    if (AWorkFails) throw EAbort();
  });
}

// Handed on, the object is no longer the scope's: whoever took it frees it.
TEST(ScopeExit, FreedAtScopeEndFreesNothingHandedOn) {
  int frees = 0;
  TFailingFree* kept;
  {
    TFreedAtScopeEnd scope(New<TFailingFree>(&frees));
    kept = scope.Release();
    EXPECT_EQ(scope.get(), nullptr);
  }
  EXPECT_EQ(frees, 0);
  EXPECT_THROW(FreeObj(kept), EConvertError);
  EXPECT_EQ(frees, 1);
}

TEST(ScopeExit, UpdateBracketAndSavedDeviceContextPair) {
  TUpdatable u;
  {
    TUpdateBracket outer(u);
    TUpdateBracket inner(&u);
    EXPECT_EQ(u.Lock, 2);
  }
  EXPECT_EQ(u.Lock, 0);
  fakegdi::TDC dc;
  {
    TSavedDeviceContext saved(&dc);
    fakegdi::SaveDC(&dc);  // a level left by the painting is dropped with the saved one
    EXPECT_EQ(dc.Saved.size(), 2u);
  }
  EXPECT_TRUE(dc.Saved.empty());
}

// The profiler's scope drops a failing exit on every way out, reported: the work it measures
// neither fails by it nor loses its own error.
TEST(ScopeExit, ProfiledScopeDropsAFailingExit) {
  TProfiled owner;
  owner.FailExit = true;
  for (bool workFails : {false, true}) {
    DebugOutputCapture debug;
    auto run = [&] {
      TProfiledScopeDroppingExitErrors<TProfiled> scope(owner, u"Paint");
      if (workFails) throw EAbort();
    };
    if (workFails) {
      EXPECT_THROW(run(), EAbort);
    } else {
      EXPECT_NO_THROW(run());
    }
    ASSERT_EQ(debug.Lines().size(), 1u);
    EXPECT_EQ(debug.Lines()[0], u"Error in the profiler's exit, dropped: EConvertError: clean-up");
  }
  EXPECT_EQ(owner.Calls, (std::vector<String>{u"enter Paint", u"exit Paint", u"enter Paint", u"exit Paint"}));
}

// An error's note sees the error on its way out and may add to its message; a note that fails
// is reported and dropped, and the work's own error reaches the caller. Other errors, and the
// normal path, pass the note by.
TEST(ScopeExit, ErrorNoteSeesTheErrorAndNeverReplacesIt) {
  std::vector<String> notes;
  auto noted = [&](auto work, bool ANoteFails) {
    return WithErrorNote<EConvertError>(work, [&](EConvertError& e) {
      notes.push_back(e.Message());
      e.SetMessage(e.Message() + u" (noted)");
      if (ANoteFails) throw EAbort();
    });
  };
  EXPECT_EQ(noted([] { return 7; }, true), 7);
  EXPECT_TRUE(notes.empty());
  for (bool noteFails : {false, true}) {
    SCOPED_TRACE(noteFails);
    DebugOutputCapture debug;
    try {
      noted([]() -> int { throw EConvertError(u"bad"); }, noteFails);
      ADD_FAILURE() << "the work's error was lost";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"bad (noted)");
    }
    EXPECT_EQ(debug.Lines().size(), noteFails ? 1u : 0u);
  }
  EXPECT_THROW(noted([] { throw EAbort(); }, false), EAbort);
  EXPECT_EQ(notes.size(), 2u);
}

}  // namespace
