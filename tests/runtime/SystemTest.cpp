/*
 * Checks the smaller services of ZOZSystem, from thread ids, machine names and idle times to text
 * helpers, debugger output and thread starts, and the interval test of CFxPerformance.
 * Surroundings that would differ between machines are fixed first: environment variables through
 * Env, ticks and the last input through replaceable sources, which are put back at the end. The
 * machine name is remembered per thread, so tests of it ask on a new thread, whose memory is still
 * empty.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "common/TestSupport.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/Clock.h"
#include "sys/os/OsServices.h"

namespace {

// Sets or clears environment variables for one test and restores them.
class Env {
 public:
  // A null value removes the variable, while "" leaves it set but empty; the machine name table
  // below uses both.
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Env() {
    for (auto& [name, old] : fOld) {
      if (old.first) setenv(name.c_str(), old.second.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    // Only the value from before the first change counts. After Set("X", "1") and Set("X", "2")
    // the destructor must bring back what was there before "1".
    if (fOld.count(name)) return;
    const char* v = getenv(name);
    fOld[name] = {v != nullptr, v ? v : ""};
  }
  // The flag says whether the variable existed, since an empty old text alone could not tell
  // "empty" from "not set".
  std::map<std::string, std::pair<bool, std::string>> fOld;
};

// Runs f on a new thread (which has no cached names yet) and frees its thread data.
template <class F>
auto OnNewThread(F f) {
  // The thread writes here by reference, so join has to come before the return. The result type
  // needs a default value, and f must not throw: an exception leaving a std::thread ends the whole
  // process.
  decltype(f()) r{};
  std::thread t([&] {
    r = f();
    // Called on the thread itself, after f, because the data to free belongs to the thread that
    // calls.
    CallThreadFinalizeProcs();
  });
  t.join();
  return r;
}

TEST(ZOZSystem, ThreadIDToHex) {
  EXPECT_EQ(ZOZSystem::ThreadIDToHex(3000, 4), u"00000BB8");
  EXPECT_EQ(ZOZSystem::ThreadIDToHex(3000, 8), u"0000000000000BB8");
  // The size sets the least width, two digits per byte, and cuts nothing: this value keeps its ten
  // digits although 4 bytes ask for eight.
  EXPECT_EQ(ZOZSystem::ThreadIDToHex(0x1234567890ull, 4), u"1234567890");
  try {
    ZOZSystem::ThreadIDToHex(3000, 2);
    FAIL();
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.Message(), u"ASize must be 4 or 8");
  }
}

TEST(ZOZSystem, MachineNameRules) {
  const String host = ZOZSystem::GetHostComputerName();
  // A non-empty OSTREL_NET wins for both names. Otherwise a remote session with a client name
  // gives host.client, and a console session, a missing session name or an empty client leaves the
  // host alone.
  struct Case {
    const char* net;
    const char* session;
    const char* client;
    String expected;
    String clientName;
  } cases[] = {
      {"DESK7", "RDP-Tcp#5", "PC12", u"DESK7", u"DESK7"},
      {nullptr, "RDP-Tcp#5", "PC12", host + u".PC12", u"PC12"},
      {"", "RDP-Tcp#5", "PC12", host + u".PC12", u"PC12"},
      {nullptr, "console", "PC12", host, u""},
      {nullptr, "RDP-Tcp#5", "", host, u""},
      {nullptr, nullptr, "PC12", host, u""},
  };
  for (const Case& c : cases) {
    Env env;
    env.Set("OSTREL_NET", c.net);
    env.Set("SESSIONNAME", c.session);
    env.Set("CLIENTNAME", c.client);
    EXPECT_EQ(OnNewThread([] { return ZOZSystem::GetMachineName(); }), c.expected);
    // Asked on the test's own thread in each row and still following the changes, so this name is
    // not remembered as the machine name is.
    EXPECT_EQ(ZOZSystem::GetSessionClientName(), c.clientName);
  }
}

TEST(ZOZSystem, MachineNameIsCachedPerThread) {
  Env env;
  env.Set("OSTREL_NET", "FIRST");
  String seen = OnNewThread([] {
    String a = ZOZSystem::GetMachineName();
    // Changed behind the back of Env, which still restores the variable because Set has already
    // remembered its name.
    setenv("OSTREL_NET", "SECOND", 1);
    return a + u"|" + ZOZSystem::GetMachineName();
  });
  EXPECT_EQ(seen, u"FIRST|FIRST");
  EXPECT_EQ(OnNewThread([] { return ZOZSystem::GetMachineName(); }), u"SECOND");
}

TEST(ZOZSystem, EnvironmentExpandsReferences) {
  Env env;
  env.Set("PM_T_A", "alpha");
  // Holds a reference that resolves, one to a variable that does not exist and a lone percent
  // sign; the last two must come through unchanged.
  env.Set("PM_T_B", "%PM_T_A%\\x %PM_T_NONE% 100%");
  env.Set("PM_T_NONE", nullptr);
  EXPECT_EQ(ZOZSystem::GetEnvironmentVariable(u"PM_T_B"), u"alpha\\x %PM_T_NONE% 100%");
  EXPECT_EQ(ZOZSystem::GetEnvironmentVariable(u"PM_T_NONE"), u"");
  EXPECT_TRUE(ZOZSystem::SetEnvironmentVar(u"PM_T_A", u"beta"));
  // References are resolved at each read, so a new value of PM_T_A shows in PM_T_B without setting
  // that again.
  EXPECT_EQ(ZOZSystem::GetEnvironmentVariable(u"PM_T_B"), u"beta\\x %PM_T_NONE% 100%");
  EXPECT_FALSE(ZOZSystem::SetEnvironmentVar(u"PM=X", u"1"));
}

TEST(ZOZSystem, IdleTimesWithInjectedTicks) {
  UInt64 now = 5000000;
  os::TTickSource oldTicks = os::SetTickSource([&] { return now; });
  os::TLastInputSource oldInput = os::SetLastInputSource([] { return Cardinal(4000000 - 1500); });
  // Has to follow the replacement of the tick source, so that the starting point is taken from the
  // injected clock.
  ZOZSystem::ResetAppIdleTime();
  EXPECT_EQ(ZOZSystem::GetAppIdleTime(), 0u);
  now += 61999;
  // Whole seconds, rounded down: 61999 ticks are 61.
  EXPECT_EQ(ZOZSystem::GetAppIdleTime(), 61u);
  EXPECT_EQ(ZOZSystem::GetIdleTime(), (static_cast<Cardinal>(now) - (4000000 - 1500)) / 1000);
  // The 32-bit count wrapped since the last input.
  os::SetLastInputSource([] { return Cardinal(0xFFFFFF00u); });
  // The subtraction is done in 32 bits, so the wrap cancels out: from 0xFFFFFF00 to 0x2000 are
  // 0x100 + 0x2000 = 8448 ticks, that is 8 seconds.
  now = 0x100000000ull + 0x2000;
  EXPECT_EQ(ZOZSystem::GetIdleTime(), (0x2000u + 0x100u) / 1000);
  os::SetLastInputSource(oldInput);
  os::SetTickSource(oldTicks);
}

TEST(ZOZSystem, WorkingSetTexts) {
  TFormatSettings fs = TFormatSettings::Create(u"cs-CZ");
  // The unit changes exactly at 1024 of the one below, and plain bytes have no decimals: 1023
  // stays in bytes, 1536 is 1,50 KB.
  struct Case {
    UInt64 size;
    const char16_t* text;
  } cases[] = {{1023, u"1023 bytes"},   {1024, u"1,00 KB"},          {1536, u"1,50 KB"},
               {1048576, u"1,00 MB"},  {1073741824, u"1,00 GB"},    {6442450944ull, u"6,00 GB"}};
  for (const Case& c : cases) EXPECT_EQ(ZOZSystem::WorkingSetSizeHuman(c.size), c.text);
  EXPECT_GT(ZOZSystem::WorkingSetSize(), 0u);
}

TEST(ZOZSystem, TextToFloat) {
  TFormatSettings fs = TFormatSettings::Create(u"cs-CZ");
  // A lone decimal comma counts as zero, also after a minus, but an empty text fails. Outer blanks
  // are ignored, the point is refused because the Czech separator is the comma, and an unfinished
  // exponent or a value beyond double fails.
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {{u",", true, 0},        {u"-,", true, 0},       {u"", false, 0},        {u"x", false, 0},
               {u" 12,5 ", true, 12.5}, {u"-1,25E2", true, -125}, {u"1.5", false, 0},  {u"1e", false, 0},
               {u"1e999", false, 0},   {u",5", true, 0.5},      {u"+3", true, 3}};
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(ZOZSystem::TextToFloat(c.text, v, fs), c.ok) << U8(c.text);
    // The value is compared only after success; what a failed conversion leaves in v is not fixed
    // here.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << U8(c.text);
    }
  }
}

TEST(ZOZSystem, SmallTextHelpers) {
  // Positions count from 1: starting at 3 skips the b at 2 and finds the one at 4.
  EXPECT_EQ(ZOZSystem::PosEx(u"b", u"abcb", 3), 4);
  EXPECT_LT(ZOZSystem::StrIComp(u"abc", u"ABD"), 0);
  EXPECT_EQ(ZOZSystem::StrIComp(u"abc", u"ABC"), 0);
  EXPECT_EQ(ZOZSystem::StrLComp(u"abcX", u"abcY", 3), 0);
  EXPECT_GT(ZOZSystem::StrLComp(u"abd", u"abc", 3), 0);
  EXPECT_EQ(ZOZSystem::AnsiIndexText(u"B", {u"a", u"b"}), 1);
  EXPECT_EQ(ZOZSystem::AnsiIndexText(u"c", {u"a", u"b"}), -1);
  EXPECT_EQ(ZOZSystem::AnsiIndexText(S("ŽLUŤ"), {S("žluť")}), 0);
  String s = u"xy";
  EXPECT_EQ(ZOZSystem::AnsiLastChar(s), s.data() + 1);
  EXPECT_EQ(ZOZSystem::AnsiLastChar(u""), nullptr);
  String q = u"'it''s' rest";
  const Char* p = q.c_str();
  // The pointer is moved behind the closing quote, and the doubled quote inside becomes a single
  // one. It points into q, which has to stay alive and unchanged meanwhile.
  EXPECT_EQ(ZOZSystem::AnsiExtractQuotedStr(p, u'\''), u"it's");
  EXPECT_EQ(String(p), u" rest");
  String open = u"'never closed";
  p = open.c_str();
  // Without a closing quote the rest of the text is taken and the pointer stops on the final zero,
  // not beyond it.
  EXPECT_EQ(ZOZSystem::AnsiExtractQuotedStr(p, u'\''), u"never closed");
  EXPECT_EQ(*p, 0);
  try {
    ZOZSystem::NotImplemented();
  } catch (const ENotImplemented& e) {
    EXPECT_EQ(e.Message(), u"not implemented");
  }
}

TEST(ZOZSystem, DebuggerOutputAndCallstack) {
  DebugOutputCapture cap;
  EXPECT_TRUE(ZOZSystem::ODS(u"a"));
  EXPECT_TRUE(ZOZSystem::ODS(u"%s=%d", {String(u"n"), 5}));
  EXPECT_TRUE(ZOZSystem::ODS(42));
  // Answers true like the others but adds no line, as the comparison below shows.
  EXPECT_TRUE(ZOZSystem::ODSD(u"hidden"));
  EXPECT_EQ(cap.Lines(), (std::vector<String>{u"a", u"n=5", u"42"}));
  EXPECT_EQ(ZOZSystem::GetCallstack(7), u"");
  ZOZSystem::SetRetrieveCallstack([](NativeUInt h) { return u"stack of " + IntToStr(static_cast<Int64>(h)); });
  EXPECT_EQ(ZOZSystem::GetCallstack(7), u"stack of 7");
  // The callback holds for later calls too, so it is removed again; without one the answer is an
  // empty text.
  ZOZSystem::SetRetrieveCallstack(nullptr);
  EXPECT_EQ(ZOZSystem::GetCallstack(7), u"");
  Exception e(u"Boom");
  String text = ZOZSystem::ExceptionErrorMessage(&e, nullptr);
  // Only the beginning and the end are compared, as the module name between them depends on the
  // test program. A full stop is added to the message.
  EXPECT_EQ(text.rfind(u"Exception Exception in module ", 0), 0u) << U8(text);
  EXPECT_TRUE(EndsStr(u".\r\nBoom.", text)) << U8(text);
  EXPECT_EQ(ZOZSystem::ExceptionErrorMessage(nullptr, nullptr), u"");
}

String gMessage = u"x";

TEST(ZOZSystem, ThreadsAndIdentity) {
  EXPECT_TRUE(ZOZSystem::IsMainThread());
  EXPECT_FALSE(OnNewThread([] { return ZOZSystem::IsMainThread(); }));
  // Static, because a lambda passed as a plain function pointer cannot capture a local variable.
  static std::atomic<Cardinal> seen{0};
  Cardinal id = 0;
  NativeUInt h = ZOZSystem::BeginThread(
      nullptr, 0,
      [](void* p) -> Integer {
        seen = ZOZSystem::GetCurrentThreadId();
        throw Exception(*static_cast<String*>(p));  // reported, never ends the process
      },
      &gMessage, 0, id);
  ASSERT_NE(h, 0u);
  // The handle is a pthread handle. Joining first makes sure that seen is written and gMessage no
  // longer in use.
  pthread_join(static_cast<pthread_t>(h), nullptr);
  EXPECT_EQ(seen.load(), id);
  EXPECT_NE(id, ZOZSystem::GetCurrentThreadId());
}

TEST(CFxPerformance, IsLessAcrossTheWrap) {
  // The two-argument calls measure up to this fixed tick, while the three-argument ones are given
  // their end.
  UInt64 now = 5;
  os::TTickSource old = os::SetTickSource([&] { return now; });
  EXPECT_TRUE(CFxPerformance::isLess(Cardinal(4294967290u), Cardinal(11)));  // 10 elapsed
  EXPECT_FALSE(CFxPerformance::isLess(Cardinal(4294967290u), Cardinal(10)));
  EXPECT_TRUE(CFxPerformance::isLess(Cardinal(0), Cardinal(6)));
  // The limit itself is no longer less: 5 elapsed against 5 fails, as does 20 - 10 against 10
  // below.
  EXPECT_FALSE(CFxPerformance::isLess(UInt64(0), UInt64(5)));
  EXPECT_TRUE(CFxPerformance::isLess(UInt64(~0ull - 2), UInt64(3), UInt64(6)));  // 2 + 3 = 5
  EXPECT_FALSE(CFxPerformance::isLess(UInt64(10), UInt64(20), UInt64(10)));
  EXPECT_THROW(CFxPerformance::CheckInterval(), EAssertionFailed);
  os::SetTickSource(old);
}

}  // namespace
