/*
 * Checks how startup settings come out of PELLAM.CFG: which defaults apply, how values are limited
 * or derived, and how each section lands in its own group. The fixture creates a temporary folder,
 * Read writes the given text there and lets ReadStartupConfiguration fill a new settings object,
 * and the tests compare the fields. Most tests are tables whose rows name only the keys under
 * test, so the remaining fields show their defaults. The last tests leave the fixture and look at
 * the process-wide settings and at SupportsInterface.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "appservices/uObjects.h"
#include "common/TestSupport.h"
#include "runtime/iZOZSystem.h"
#include "runtime/iZUVCrypt.h"
#include "sys/system/FileSystem.h"

namespace {

// A fresh folder per test; each case reads a fresh set of compiled defaults.
class StartupConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place with the name it chose, so the template must be
    // a writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/pmstartXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    // The reader gets the folder in backslash form with a closing separator, and the default
    // library path expected below is this string with the file name appended.
    fDir = FromPosixPath(fPosix) + u"\\";
  }
  void TearDown() override { RunCommand("rm -rf '" + fPosix + "'"); }
  // A null text writes nothing, but it does not remove a file left by an earlier Read in the same
  // test.
  TPmStartupSettings Read(const std::string* text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the configuration is read. Truncation drops the text of the previous case.
    if (text) std::ofstream(fPosix + "/PELLAM.CFG", std::ios::binary | std::ios::trunc) << *text;
    TPmStartupSettings s;
    ReadStartupConfiguration(fDir, s);
    return s;
  }
  TPmStartupSettings Read(const std::string& text) { return Read(&text); }
  std::string fPosix;
  String fDir;
};

TEST_F(StartupConfig, WithoutUsableFileTheDefaultsStand) {
  // No file at all, a file without [Server] and one without [Client] read nothing.
  const std::string noServer = "[Client]\nLocal=1\nRecvBufferSize=1\nServerName=srv\n[Scheduler]\nMaxSlaveCount=3\n";
  // This text lacks [Client] and noServer lacks [Server]. Both hold values that differ from the
  // defaults, such as Port=1 against 8090, so a partial read would show.
  const std::string noClient = "[Server]\nPort=1\n";
  // The null entry has to stay first: once a later round has written the file, a null text would
  // read that file instead of finding none.
  for (const std::string* text : {static_cast<const std::string*>(nullptr), &noServer, &noClient}) {
    TPmStartupSettings s = Read(text);
    EXPECT_FALSE(s.Client.Local);
    EXPECT_EQ(s.Client.ServerName, u"");
    EXPECT_EQ(s.Client.RecvBufferSize, 32768);
    EXPECT_EQ(s.Client.RecvTimeout, -2);
    EXPECT_EQ(s.Client.POSMaxWaitTime, 5);
    EXPECT_EQ(s.Client.POSDebugDetails, u"1");
    EXPECT_TRUE(s.Client.AntiFlickerRedrawWindow);
    EXPECT_EQ(s.Server.StorageDLL, u"");
    EXPECT_EQ(s.Server.Locale, u"");
    EXPECT_EQ(s.Server.StorageFile, u"Storage");
    EXPECT_EQ(s.Server.Port, 8090);
    EXPECT_EQ(s.Server.RecvTimeout, 60000);
    EXPECT_EQ(s.Scheduler.MaxSlaveCount, -1);
    EXPECT_EQ(s.HttpProxy.ProxyPassword, u"");
  }
}

TEST_F(StartupConfig, EmptySectionsTakeTheFixedDefaultsAndRules) {
  // The two headers alone, in any letter case, are enough for the file to count. Local then
  // becomes true and the server name becomes the host name, whereas without a usable file Local
  // stays false.
  TPmStartupSettings s = Read("[client]\n[SERVER]\n");
  EXPECT_TRUE(s.Client.Local);
  EXPECT_EQ(s.Client.ServerName, ZOZSystem::GetHostComputerName());
  EXPECT_TRUE(s.Client.CheckIfDatabaseRunning);
  EXPECT_EQ(s.Server.StorageDLL, fDir + u"PmStg.dll");
  EXPECT_EQ(s.Server.StorageFile, u"Storage");
  EXPECT_EQ(s.Server.Locale, u"cs_CZ.cp1250");
  EXPECT_EQ(s.Server.ProviderType, 0);
  EXPECT_EQ(s.Client.RestoreTransactionRecordCount, 250);
  EXPECT_EQ(s.Client.RestoreTransactionByteCount, 100000000);
}

TEST_F(StartupConfig, ServerNameFollowsLocal) {
  const String host = ZOZSystem::GetHostComputerName();
  // The configured name counts only when Local is explicitly 0; in the other rows the host name
  // wins, even over ServerName=srv.
  const struct {
    const char* client;
    const String expected;
  } cases[] = {
      {"Local=1\nServerName=srv\n", host},
      {"Local=0\nServerName=srv\n", u"srv"},
      {"Local=0\n", host},
      {"ServerName=srv\n", host},  // Local is on unless the file says otherwise
  };
  for (const auto& c : cases) {
    TPmStartupSettings s = Read(std::string("[Client]\n") + c.client + "[Server]\n");
    EXPECT_EQ(s.Client.ServerName, c.expected) << c.client;
  }
}

TEST_F(StartupConfig, NumbersAreKeptInRange) {
  // A record count of 5 or 5000 falls back to 250, while 10, 32, 500 and 1000 are kept. A byte
  // count of 0 is valid, but -1 gives the default. The wait time loses its sign and is then cut to
  // a byte: -7 becomes 7, and 300 becomes 300 - 256 = 44. Text that is no number gives the default
  // 5, and both $0A and 0x20 are read as hexadecimal, 10 and 32.
  const struct {
    const char* client;
    Integer records;
    Integer bytes;
    Byte wait;
  } cases[] = {
      {"RestoreTransactionRecordCount=5\n", 250, 100000000, 5},
      {"RestoreTransactionRecordCount=5000\n", 250, 100000000, 5},
      {"RestoreTransactionRecordCount=500\nRestoreTransactionByteCount=0\n", 500, 0, 5},
      {"RestoreTransactionRecordCount=10\nRestoreTransactionByteCount=-1\n", 10, 100000000, 5},
      {"RestoreTransactionRecordCount=1000\nPOSMaxWaitTime=-7\n", 1000, 100000000, 7},
      {"POSMaxWaitTime=300\n", 250, 100000000, 44},   // the low byte
      {"POSMaxWaitTime=-2147483648\n", 250, 100000000, 0},
      {"POSMaxWaitTime=many\n", 250, 100000000, 5},
      {"POSMaxWaitTime=$0A\nRestoreTransactionRecordCount=0x20\n", 32, 100000000, 10},
  };
  for (const auto& c : cases) {
    TPmStartupSettings s = Read(std::string("[Client]\n") + c.client + "[Server]\n");
    EXPECT_EQ(s.Client.RestoreTransactionRecordCount, c.records) << c.client;
    EXPECT_EQ(s.Client.RestoreTransactionByteCount, c.bytes) << c.client;
    EXPECT_EQ(s.Client.POSMaxWaitTime, c.wait) << c.client;
  }
}

TEST_F(StartupConfig, StorageLibraryAndFile) {
  // A library path with a leading backslash is taken as it stands, while a relative one is
  // appended to the configuration folder. A storage file name made only of blanks counts as
  // missing and yields "Storage".
  const struct {
    const char* server;
    String dll;
    String file;
  } cases[] = {
      {"StorageDLL=\\opt\\stg\\libstg.so\nStorageFile=Main\n", u"\\opt\\stg\\libstg.so", u"Main"},
      {"StorageDLL=sub\\stg.dll\nStorageFile=  \n", fDir + u"sub\\stg.dll", u"Storage"},
      {"StorageDLL=\n", fDir + u"PmStg.dll", u"Storage"},
  };
  for (const auto& c : cases) {
    TPmStartupSettings s = Read(std::string("[Client]\n[Server]\n") + c.server);
    EXPECT_EQ(s.Server.StorageDLL, c.dll) << c.server;
    EXPECT_EQ(s.Server.StorageFile, c.file) << c.server;
  }
}

TEST_F(StartupConfig, EverySectionIsRead) {
  // RecvTimeout appears in two sections with the values 7 and 9, so a mix-up between the client
  // and server groups would show. The values differ from the defaults where those are known from
  // the tests above, for example Port 9000 against 8090.
  TPmStartupSettings s = Read(
      "[Client]\nRecvTimeout=7\nQueryCaching=0\nDefaultConnection=Firma\nPOSDebugDetails=\n"
      "AntiFlickerRedrawWindow=0\nThrottleLatency=0x10\nNoSetFontOnFiscalPrinter=1\nWebBrowserBlackList=a;b\n"
      "[Server]\nRecvTimeout=9\nPort=9000\nLocale=de_CH.utf8\nKeepAliveTime=10\nKeepAliveInterval=2\n"
      "PagingWithNLS=0\nProviderType=3\n"
      "[HttpProxy]\nProxyServer=proxy\nProxyPort=3128\nProxyUser=u\nProxyPassword=plain\nAllowUseIndividualProxy=0\n"
      "[Scripting]\nAllowDeveloperScripting=1\n[api]\nAllowDeveloperAPIEndpoints=1\n"
      "[Scheduler]\nAllowedClasses=TA;TB\nMaxSlaveCount=4\n");
  EXPECT_EQ(s.Client.RecvTimeout, 7);
  EXPECT_EQ(s.Server.RecvTimeout, 9);
  EXPECT_FALSE(s.Client.QueryCaching);
  EXPECT_EQ(s.Client.DefaultConnection, u"Firma");
  EXPECT_EQ(s.Client.POSDebugDetails, u"");
  EXPECT_FALSE(s.Client.AntiFlickerRedrawWindow);
  // The file says 0x10, which is hexadecimal for 16.
  EXPECT_EQ(s.Client.ThrottleLatency, 16);
  EXPECT_TRUE(s.Client.NoSetFontOnFiscalPrinter);
  EXPECT_EQ(s.Client.WebBrowserBlackList, u"a;b");
  EXPECT_EQ(s.Server.Port, 9000);
  EXPECT_EQ(s.Server.Locale, u"de_CH.utf8");
  EXPECT_EQ(s.Server.KeepAliveTime, 10);
  EXPECT_EQ(s.Server.KeepAliveInterval, 2);
  EXPECT_FALSE(s.Server.PagingWithNLS);
  EXPECT_EQ(s.Server.ProviderType, 3);
  EXPECT_EQ(s.HttpProxy.ProxyServer, u"proxy");
  EXPECT_EQ(s.HttpProxy.ProxyPort, 3128);
  EXPECT_EQ(s.HttpProxy.ProxyUser, u"u");
  // No ProxyPasswordType is given in this text, and the password is then taken as written.
  EXPECT_EQ(s.HttpProxy.ProxyPassword, u"plain");
  EXPECT_FALSE(s.HttpProxy.AllowUseIndividualProxy);
  EXPECT_TRUE(s.Scripting.AllowDeveloperScripting);
  EXPECT_TRUE(s.API.AllowDeveloperAPIEndpoints);
  EXPECT_EQ(s.Scheduler.AllowedClasses, u"TA;TB");
  EXPECT_EQ(s.Scheduler.MaxSlaveCount, 4);
}

TEST_F(StartupConfig, ScrambledProxyPassword) {
  // The stored form carries five characters after the password.
  const std::string scrambled = StringToUTF8(VUZAvuruvod::Scramble(u"Tajné1ABCDE"));
  // Type 1 unscrambles the stored text and drops the last five characters, so the eleven
  // characters scrambled above come back as the first six. Types 0 and 2 return the stored text
  // unchanged, even when it is in scrambled form. Under type 1, text that is not hexadecimal gives
  // an empty password and no exception.
  const struct {
    std::string type;
    std::string stored;
    String expected;
  } cases[] = {
      {"1", scrambled, u"Tajné1"},
      {"0", scrambled, UTF8ToString(scrambled)},
      {"1", "not hex", u""},
      {"1", "", u""},
      {"2", "plain", u"plain"},
  };
  for (const auto& c : cases) {
    TPmStartupSettings s = Read("[Client]\n[Server]\n[HttpProxy]\nProxyPasswordType=" + c.type +
                                "\nProxyPassword=" + c.stored + "\n");
    EXPECT_EQ(s.HttpProxy.ProxyPassword, c.expected) << c.type << " " << c.stored;
  }
}

// Runs without the fixture because it reads the settings object shared by the whole process, not a
// file written by a test.
TEST(StartupSettings, ProcessWideSettingsAndLocale) {
  ASSERT_NE(StartupSettings(), nullptr);
  EXPECT_EQ(StartupSettings()->Server.StorageFile, u"Storage");
  EXPECT_EQ(DefaultLocaleName(), u"cs_CZ.cp1250");
}

struct ITestA : IInterface {
  static constexpr TGUID IID = "{5B0E2C52-3F1D-4C55-9E0B-6E1B2A7D9C01}"_guid;
};
// No class here implements this interface; it exists only to provoke the negative answer.
struct ITestB : IInterface {
  static constexpr TGUID IID = "{5B0E2C52-3F1D-4C55-9E0B-6E1B2A7D9C02}"_guid;
};
class TTestA : public TImplements<TInterfacedObject, ITestA> {
  PM_CLASS(TTestA, TImplements<TInterfacedObject, ITestA>)
};
PM_CLASS_IMPL(TTestA)

TEST(SupportsInterface, AnswersAndReleases) {
  IPtr<ITestA> a(New<TTestA>());
  // The downcast is valid because the pointer was made from a TTestA just above; the class type is
  // needed to read the reference count.
  auto* obj = static_cast<TTestA*>(a.get());
  Integer refs = obj->RefCount();
  EXPECT_TRUE(SupportsInterface(a.get(), ITestA::IID));
  EXPECT_FALSE(SupportsInterface(a.get(), ITestB::IID));
  // The count equals the one taken before both queries, so a reference gained while asking must be
  // given back before SupportsInterface returns.
  EXPECT_EQ(obj->RefCount(), refs);
  EXPECT_THROW(SupportsInterface(nullptr, ITestA::IID), EAssertionFailed);
}

}  // namespace
