/*
 * Exercises the operating system layer against the real Linux process: environment, process facts,
 * replaceable sources and shared libraries. The environment and the installed sources are state of
 * the whole process, so a test that changes them puts them back before it ends.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <stdlib.h>
#include <unistd.h>

#include "common/TestSupport.h"
#include "sys/os/OsServices.h"
#include "sys/os/Random.h"
#include "sys/system/FileSystem.h"

namespace {

TEST(OsServices, EnvironmentReferences) {
  // An unknown name keeps its percent signs and the scan goes on behind them: the third text gives
  // %PM_OS_NONE% and then 1. A set but empty variable expands to nothing.
  setenv("PM_OS_A", "1", 1);
  unsetenv("PM_OS_NONE");
  setenv("PM_OS_EMPTY", "", 1);
  struct Case {
    const char16_t* text;
    const char16_t* expanded;
  } cases[] = {
      {u"x%PM_OS_A%y", u"x1y"},
      {u"%PM_OS_A%%PM_OS_A%", u"11"},
      {u"%PM_OS_NONE%%PM_OS_A%", u"%PM_OS_NONE%1"},
      {u"[%PM_OS_EMPTY%]", u"[]"},
      {u"100% and 5%", u"100% and 5%"},
      {u"%%", u"%%"},
      {u"%", u"%"},
      {u"a%PM_OS_A", u"a%PM_OS_A"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::ExpandEnvironmentStrings(c.text), c.expanded) << U8(c.text);
  // Starts as true so that the false below must come from the call. The returned text is empty for
  // an unset and for an empty variable; only this flag tells them apart.
  bool found = true;
  EXPECT_EQ(os::GetEnvironmentVariable(u"PM_OS_NONE", &found), u"");
  EXPECT_FALSE(found);
  EXPECT_EQ(os::GetEnvironmentVariable(u"PM_OS_EMPTY", &found), u"");
  EXPECT_TRUE(found);
  unsetenv("PM_OS_A");
  unsetenv("PM_OS_EMPTY");
}

TEST(OsServices, ProcessFacts) {
  EXPECT_EQ(os::GetCurrentProcessId(), static_cast<Cardinal>(getpid()));
  EXPECT_EQ(os::GetCurrentThreadId(), os::MainThreadId());
  EXPECT_FALSE(os::GetUserName().empty());
  EXPECT_FALSE(os::GetComputerName().empty());
  EXPECT_GT(os::WorkingSetSize(), 0u);
  EXPECT_GE(os::ProcessorCount(), 1u);
  String exe = os::GetExecutableFileName();
  EXPECT_EQ(ExtractFileName(exe), u"test_sys_os");
  EXPECT_EQ(os::GetModuleFileName(nullptr), exe);  // linked statically into the program
  EXPECT_EQ(os::GetTempPath().back(), u'\\');
}

// Fuzz runs replace these sources; the real ones must come back when the source is removed.
TEST(OsServices, ReplaceableSources) {
  os::TMemoryFiguresSource oldMemory = os::SetMemoryFiguresSource([] { return os::TMemoryFigures{4096, 8192}; });
  EXPECT_EQ(os::WorkingSetSize(), 4096u);
  EXPECT_EQ(os::PrivateBytes(), 8192u);
  os::SetMemoryFiguresSource(std::move(oldMemory));
  // A fake source left installed would still answer exactly 4096 and fail here.
  EXPECT_GT(os::WorkingSetSize(), 4096u);

  unsigned char a[37], b[37];
  os::TRandomSource oldRandom = os::SetRandomSource([](void* out, std::size_t n) { memset(out, 0x5A, n); });
  ASSERT_TRUE(os::RandomBytes(a, sizeof a));
  for (unsigned char c : a) EXPECT_EQ(c, 0x5A);
  os::SetRandomSource(std::move(oldRandom));
  ASSERT_TRUE(os::RandomBytes(a, sizeof a));
  ASSERT_TRUE(os::RandomBytes(b, sizeof b));
  // Two real fills of 37 bytes agree with a chance of 1 in 2^296, so equality means the source is
  // not random.
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
}

TEST(OsServices, Libraries) {
  String text;
  int code = 0;
  EXPECT_EQ(os::LoadLibrary(u"libpm_no_such_library.so", &text, &code), nullptr);
  EXPECT_EQ(code, 126);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(os::LoadLibrary(u"", &text, &code), nullptr);
  EXPECT_EQ(code, 126);
  // A file that is no library.
  EXPECT_EQ(os::LoadLibrary(FromPosixPath("/etc/hostname"), &text, &code), nullptr);
  // The file exists but cannot be loaded, which gives 193 instead of the 126 for a missing one.
  EXPECT_EQ(code, 193);
  void* z = os::LoadLibrary(u"libz.so.1");
  ASSERT_NE(z, nullptr);
  void* deflate = os::GetProcAddress(z, u"deflate");
  ASSERT_NE(deflate, nullptr);
  // Takes the address of a function, not a library handle. Only the start is compared, since the
  // file behind the link may have a longer version suffix.
  EXPECT_TRUE(StartsStr(u"libz.so.1", ExtractFileName(os::GetModuleFileName(deflate))));
  EXPECT_EQ(os::GetProcAddress(nullptr, u"deflate"), nullptr);
  EXPECT_TRUE(os::FreeLibrary(z));
}

}  // namespace
