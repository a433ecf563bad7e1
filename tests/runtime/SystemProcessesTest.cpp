/*
 * Runs the process, library, version, account and browser helpers of ZOZSystem on the real Linux
 * machine, starting small programs such as sh, true and printf. Where the real thing would be slow
 * or reach too far, a substitute is installed first: a tick source for the timeout, a spawn hook
 * for the watchdog, a registry file for the browser. Installing a source or hook returns the
 * previous one, which must go back before the captured locals go out of scope. The Windows version
 * rules work on a record of facts, so they are checked from a table without any Windows.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "common/TestSupport.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "sys/os/Clock.h"
#include "sys/os/Processes.h"
#include "sys/os/Registry.h"
#include "sys/system/Streams.h"

namespace {

using Z = ZOZSystem;

TEST(ZOZSystemProcesses, ConsoleProgramOutput) {
  TOwned<TBytesStream> out(New<TBytesStream>());
  // The program writes to both its output and its error output; both land in the one stream in the
  // order written, and the exit code 4 becomes the result.
  EXPECT_EQ(Z::RunConsoleApp(u"/bin/sh -c \"printf 'a b'; printf c >&2; exit 4\"", out.get(), false), 4);
  EXPECT_EQ(out->Bytes(), (TBytes{'a', ' ', 'b', 'c'}));

  // A program that writes nothing leaves the stream untouched; none is needed either.
  TOwned<TBytesStream> empty(New<TBytesStream>());
  EXPECT_EQ(Z::RunConsoleApp(u"true", empty.get(), false), 0);
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_EQ(empty->GetPosition(), 0);
  EXPECT_EQ(Z::RunConsoleApp(u"/bin/sh -c \"echo ignored\"", nullptr, false), 0);

  String text;
  // This overload returns the output as decoded text, so the accented word has to survive the way
  // into the program's arguments and the way back.
  EXPECT_EQ(Z::RunConsoleApp(u"printf Žluťoučký", text, true), 0);
  EXPECT_EQ(text, u"Žluťoučký");
}

TEST(ZOZSystemProcesses, ConsoleProgramFailures) {
  try {
    Z::RunConsoleApp(u"\"/no such/program\" -x", nullptr, false);
    FAIL() << "no error";
  } catch (const PmError& e) {
    // The message puts its own quotes around the whole command line, hence the doubled quote in
    // front of the already quoted program.
    EXPECT_EQ(e.Message(), u"Create process \"\"/no such/program\" -x\" failed.");
  }
  UInt64 now = 0;
  // Every look at the clock moves it on by 100000, so two looks are already further apart than the
  // limit of 1000 and the test need not wait for the sleep to end.
  os::TTickSource old = os::SetTickSource([&] { return now += 100000; });
  EXPECT_THROW(Z::RunConsoleApp(u"sleep 60", nullptr, false, 1000), PmError);
  os::SetTickSource(old);
}

TEST(ZOZSystemProcesses, ExecFile) {
  EXPECT_TRUE(Z::ExecFile(u"true", true, true));
  EXPECT_FALSE(Z::ExecFile(u"no-such-program-anywhere", false, false));
  Z::TProcessInformation info;
  // The record hands the open process handle to the caller, who has to give it back through
  // CloseProcessInformation; that also sets the handle to 0.
  ASSERT_TRUE(Z::ExecFile(u"/bin/sh -c \"exit 0\"", false, true, info, false));
  EXPECT_NE(info.hProcess, 0u);
  // On Linux the first thread of a process has the process's own id.
  EXPECT_EQ(info.dwProcessId, info.dwThreadId);
  Z::CloseProcessInformation(info);
  EXPECT_EQ(info.hProcess, 0u);
}

TEST(ZOZSystemProcesses, WatchdogStartsOnceByFullPath) {
  std::vector<std::vector<String>> starts;
  os::TSpawnHook old = os::SetSpawnHook([&](const std::vector<String>& args) {
    starts.push_back(args);
    // A made-up process id makes the start count as successful although no program runs.
    return 99999;
  });
  String line = Z::OstrelGuardCommandLine(4242, 5000, 1);
  String program = ZOZPellamEnv::ZOZPackagePath() + u"OstrelGuard.exe";
  // The text form has two blanks after -KillProcess; the argument list checked below must not gain
  // an empty item from them.
  EXPECT_NE(line.find(u"OstrelGuard.exe -KillProcess  4242 -ExitCode 1 -Timeout 5000"), String::npos) << U8(line);
  EXPECT_TRUE(Z::TerminateAppByOstrelGuard(4242, 5000, 1));
  // Refused because the call before has already started the watchdog; the hook must have seen one
  // start only.
  EXPECT_FALSE(Z::TerminateAppByOstrelGuard(5000, 1));
  os::SetSpawnHook(old);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (std::vector<String>{program, u"-KillProcess", u"4242", u"-ExitCode", u"1", u"-Timeout", u"5000"}));
}

TEST(ZOZSystemProcesses, RegisterAxLib) {
  // The compression library has neither entry point.
  EXPECT_EQ(Z::RegisterAxLib(u"libz.so.1", Z::raReg, true), u"Vyvolání DllRegisterServer bylo úspěšné!");
  try {
    Z::RegisterAxLib(u"libz.so.1", Z::raUnreg, false);
    FAIL() << "no error";
  } catch (const PmError& e) {
    EXPECT_EQ(e.Message(), u"DllUnregisterServer procedura nenalezena v \"libz.so.1\"");
  }
  // With the last argument true a library that cannot be loaded gives an empty text; with false
  // the same failure is raised.
  EXPECT_EQ(Z::RegisterAxLib(u"/no/such/lib.so", Z::raReg, true), u"");
  try {
    Z::RegisterAxLib(u"/no/such/lib.so", Z::raReg, false);
    FAIL() << "no error";
  } catch (const PmError& e) {
    // rfind with position 0 is a test for the beginning; the reason after the dash is left open.
    EXPECT_EQ(e.Message().rfind(u"Nelze načíst \"/no/such/lib.so\" - ", 0), 0u) << U8(e.Message());
  }
}

TEST(ZOZSystemProcesses, WindowsVersions) {
  // From version 6.0 on, the product decides between names: 6.1 is Windows 7 with product 1 and
  // Server 2008 R2 with 2. A pair without a server name, such as 6.3 or 10.0 with 3, is unknown.
  auto nt = [](Cardinal major, Cardinal minor, Byte product = 1) {
    Z::TOSVersionFacts f;
    f.PlatformId = 2;
    f.Major = major;
    f.Minor = minor;
    f.ProductType = product;
    return f;
  };
  // The service pack letter separates editions, with blanks around it ignored: " C " turns 4.0
  // into OSR2 and "A" turns 4.10 into SE, while "C" leaves 4.10 plain Windows 98.
  auto w9x = [](Cardinal minor, const char16_t* sp) {
    Z::TOSVersionFacts f;
    f.PlatformId = 1;
    f.Major = 4;
    f.Minor = minor;
    f.CSDVersion = sp;
    return f;
  };
  // Version 5.2 is shared by three systems, so the number alone cannot decide: ServerR2 selects
  // 2003 R2, a processor that is not x86 selects XP x64, and with neither it is Server 2003.
  Z::TOSVersionFacts r2 = nt(5, 2, 3), x64 = nt(5, 2);
  r2.ServerR2 = true;
  x64.ProcessorX86 = false;
  const struct {
    Z::TOSVersionFacts facts;
    Z::TWindowsVersion version;
    const char16_t* text;
  } cases[] = {
      {w9x(0, u" C "), Z::wvWin95OSR2, u"Windows 95 OSR2"}, {w9x(0, u""), Z::wvWin95, u"Windows 95"},
      {w9x(10, u"A"), Z::wvWin98SE, u"Windows 98 SE"},     {w9x(10, u"C"), Z::wvWin98, u"Windows 98"},
      {w9x(90, u""), Z::wvWinME, u"Windows ME"},           {nt(3, 51), Z::wvWinNT351, u"Windows NT 3.51"},
      {nt(3, 5), Z::wvWinNT35, u"Windows NT 3.5"},         {nt(4, 0), Z::wvWinNT4, u"Windows NT 4.0"},
      {nt(5, 0), Z::wvWin2000, u"Windows 2000"},           {nt(5, 1), Z::wvWinXP, u"Windows XP"},
      {r2, Z::wvWin2003R2, u"Windows Server 2003 R2"},      {x64, Z::wvWinXP64, u"Windows XP x64"},
      {nt(5, 2), Z::wvWin2003, u"Windows Server 2003"},     {nt(6, 0, 3), Z::wvWinServer2008, u"Windows Server 2008"},
      {nt(6, 1), Z::wvWin7, u"Windows 7"},                  {nt(6, 1, 2), Z::wvWinServer2008R2, u"Windows Server 2008 R2"},
      {nt(6, 3), Z::wvWin81, u"Windows 8.1"},               {nt(6, 3, 3), Z::wvUnknown, u""},
      {nt(10, 0), Z::wvWin10, u"Windows 10"},               {nt(10, 0, 3), Z::wvUnknown, u""},
      {Z::TOSVersionFacts(), Z::wvUnknown, u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Z::GetWindowsVersion(c.facts), c.version) << U8(c.text);
    EXPECT_EQ(Z::GetWindowsVersionStr(c.facts), c.text);
  }
  EXPECT_TRUE(Z::WindowsVersionHigherThanVista(Z::wvWinServer2008R2));
  EXPECT_FALSE(Z::WindowsVersionHigherThanVista(Z::wvWin10));
  // This machine is none of them.
  EXPECT_EQ(Z::GetWindowsVersion(), Z::wvUnknown);
  EXPECT_FALSE(Z::RunningOnNT());
  EXPECT_EQ(Z::PlatformName(), u"Linux");
  EXPECT_NE(Z::OperationSystemVersion().find(u" Build: "), String::npos);
}

TEST(ZOZSystemProcesses, Accounts) {
  // A domain account reads S-1-5-21, three domain numbers, then the account's own number; the
  // three come back joined by dashes. Too few parts, one number too many, a part that is not a
  // number or another leading revision give an empty text.
  const struct {
    const char16_t* sid;
    const char16_t* id;
  } sids[] = {
      {u"S-1-5-21-1111-2222-3333-1001", u"1111-2222-3333"},
      {u"S-1-5-18", u""},
      {u"S-1-5-21-1111-2222-3333-4444-1001", u""},
      {u"S-1-5-21-11x1-2222-3333-1001", u""},
      {u"S-2-5-21-1111-2222-3333-1001", u""},
  };
  for (const auto& c : sids) EXPECT_EQ(Z::DomainIDFromSid(c.sid), c.id) << U8(c.sid);

  // The buffer protocol: a size query first.
  Cardinal size = 0;
  // Without a buffer the call fails with error 234 and stores the needed length, closing zero
  // included, in size. After the successful call size no longer counts that zero, hence the
  // difference of one below.
  EXPECT_FALSE(Z::GetUserNameEx(Z::NameDisplay, nullptr, size));
  EXPECT_EQ(Z::GetLastError(), 234);
  std::vector<Char> buf(size);
  ASSERT_TRUE(Z::GetUserNameEx(Z::NameDisplay, buf.data(), size));
  EXPECT_EQ(size, buf.size() - 1);
  EXPECT_FALSE(Z::IsLoggedInDomain());  // no directory service here

  EXPECT_EQ(Z::GetUserOstrelAppDataPath(), Z::GetUserAppDataPath() + u"\\OSTREL Software");
}

TEST(ZOZSystemProcesses, DefaultBrowserFromTheUsersChoiceOrTheMachine) {
  char tmpl[] = "/tmp/pm_browser_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/registry";
  // Set before the first registry access of the test, so that the choice written below goes to a
  // file in a fresh directory and not to the user's own settings.
  setenv("PM_REGISTRY_FILE", file.c_str(), 1);
  String machine;
  // The expected value is read from the same registry instead of being written here, so the
  // comparison holds whatever command the machine has, even none.
  os::RegReadString(os::TRegRoot::ClassesRoot, u"https\\shell\\open\\command", u"", machine);
  EXPECT_EQ(Z::GetDefaultBrowser(), machine);
  // A choice without a command of its own falls back to the machine's.
  os::RegWriteString(os::TRegRoot::CurrentUser,
                     u"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice",
                     u"Progid", u"NoSuchProgId");
  EXPECT_EQ(Z::GetDefaultBrowser(), machine);
  unsetenv("PM_REGISTRY_FILE");
  RunCommand("rm -rf '" + std::string(tmpl) + "'");
}

TEST(ZOZSystemProcesses, ProcessFigures) {
  TPmWMIHelper* wmi = TPmWMIHelper::ThreadInstance();
  EXPECT_EQ(wmi, TPmWMIHelper::ThreadInstance());
  const String query = Format(
      u"SELECT WorkingSet, ThreadCount, IDProcess FROM Win32_PerfRawData_PerfProc_Process WHERE (idprocess=%d)",
      {static_cast<Integer>(getpid())});
  // The values come back in the order of the requested names, not by name, so v[1] is the thread
  // count.
  std::vector<Int64> v = wmi->WMISelectProperties(query, {u"WorkingSet", u"ThreadCount", u"IDProcess"});
  EXPECT_GT(v[0], 0);
  EXPECT_GE(v[1], 1);
  EXPECT_EQ(v[2], getpid());
  // No such process: no row, zeros.
  v = wmi->WMISelectProperties(
      u"SELECT WorkingSet FROM Win32_PerfRawData_PerfProc_Process WHERE (idprocess=2147483647)", {u"WorkingSet"});
  EXPECT_EQ(v, (std::vector<Int64>{0}));
  // An unknown class or property is an error, unlike a process that is not there, which gives
  // zeros.
  EXPECT_THROW(wmi->WMISelectProperties(u"SELECT x FROM Win32_Bios", {u"x"}), EOleException);
  EXPECT_THROW(wmi->WMISelectProperties(query, {u"NoSuchProperty"}), EOleException);

  Z::TProcInfo info = Z::GetProcInfo(static_cast<Cardinal>(getpid()));
  EXPECT_GT(info.WorkingSet, 0);
  EXPECT_GE(info.WorkingSetPeak, info.WorkingSet);
  EXPECT_GE(info.ThreadCount, 1);
  // A process that has used hardly any time may show 0, so only negative values are ruled out.
  EXPECT_GE(info.CPU, 0);
  EXPECT_GE(info.CPUTotal, 0);
  info.Clear();
  EXPECT_EQ(info.WorkingSet, 0);
}

}  // namespace
