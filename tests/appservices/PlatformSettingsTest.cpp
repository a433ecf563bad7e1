#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "appservices/uPellamBIACe.h"
#include "appservices/uPellamClientACe.h"
#include "appservices/uPellamDataProtectionACe.h"
#include "appservices/uPellamScriptDebuggerACe.h"
#include "appservices/uPellamServerACe.h"
#include "appservices/uPellamTasksACe.h"
#include "appservices/uPellamTelemetryACe.h"
#include "appservices/uPellamUnusedNumbersACe.h"
#include "appservices/uThreadPoolConfigACe.h"
#include "common/TestSupport.h"
#include "sys/system/FileSystem.h"

namespace {

TPmCustomLog* TheLog = nullptr;

// Keeps the settings lines of a configuration dump: the texts after the level, without
// the log's own markers and the head (call, file name, sections, rule).
class TSettingsCaptureLog : public TPmCustomLog {
  PM_CLASS(TSettingsCaptureLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  std::vector<String> Lines;
  void WriteLine(const String& line) override {
    size_t p = line.find(u"] ");
    String text = p == String::npos ? line : line.substr(p + 2);
    if (text.empty() || text == u"-->" || text == u"<--") return;
    Lines.push_back(text);
  }
  // The lines between the two rules.
  std::vector<String> Settings() const {
    auto first = std::find(Lines.begin(), Lines.end(), u"-----");
    if (first == Lines.end()) return {};
    auto last = std::find(first + 1, Lines.end(), u"-----");
    return std::vector<String>(first + 1, last);
  }
};
PM_CLASS_IMPL(TSettingsCaptureLog)

#define PM_LOGGED_SECTION(Name, Base)                         \
  class Name : public Base {                                  \
    PM_CLASS(Name, Base)                                      \
   protected:                                                 \
    TPmCustomLog* GetLog() override { return TheLog; }        \
  };                                                          \
  PM_CLASS_IMPL(Name)

PM_LOGGED_SECTION(TTestServer, TPmPellamServerACe)
PM_LOGGED_SECTION(TTestBI, TPmPellamBIACE)
PM_LOGGED_SECTION(TSettingsClient, TPmPellamClientACE)
PM_LOGGED_SECTION(TTestUnusedNumbers, TPmPellamUnusedNumbersACe)
PM_LOGGED_SECTION(TTestDataProtection, TPmPellamDataProtectionACe)
PM_LOGGED_SECTION(TTestTasks, TPmPellamTasksACe)
PM_LOGGED_SECTION(TTestScriptDebugger, TPmPellamScriptDebuggerACe)
PM_LOGGED_SECTION(TTestThreadPool, TPmThreadPoolConfigACe)

// The defaults of a chosen build kind.
class TTestTelemetry : public TPmPellamTelemetryACe {
  PM_CLASS(TTestTelemetry, TPmPellamTelemetryACe)
 public:
  static inline TPmBuildKind Kind = bkDevelopment;

 protected:
  TPmCustomLog* GetLog() override { return TheLog; }
  TPmBuildKind BuildKind() override { return Kind; }
};
PM_CLASS_IMPL(TTestTelemetry)

// A fresh folder, log and context per test; each extension reads a file of the folder.
class PlatformSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pmsetXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    fDir = FromPosixPath(fPosix) + u"\\";
    fLog = TOwned<TSettingsCaptureLog>(New<TSettingsCaptureLog>(u"SettingsTest", false));
    fLog->InitInternalLog();
    fLog->SetLineFormat(u"[%1:s]");
    fLog->SetCanFormatText(false);
    TheLog = fLog.get();
    TTestTelemetry::Kind = bkDevelopment;
    fContext = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
  }
  void TearDown() override {
    AsIntf<IPmDisposable>(fContext)->Dispose();
    fContext = nullptr;
    TheLog = nullptr;
    RunCommand("rm -rf '" + fPosix + "'");
  }
  String Write(const std::string& text) {
    std::ofstream(fPosix + "/PELLAM.CFG", std::ios::binary | std::ios::trunc) << text;
    return fDir + u"PELLAM.CFG";
  }
  // Registered in the context and pointed at the folder's file (written or not).
  template <class I, class T>
  IPtr<I> Register(const std::string* text = nullptr) {
    IPtr<I> ext(New<T>());
    AsIntf<IPmApplicationContextInternals>(fContext)->RegisterExtension(I::IID, ext.get());
    if (text) Write(*text);
    AsIntf<IPmCfgSectionACe>(ext)->Reload(fDir + u"PELLAM.CFG");
    return GetExtension<I>(fContext.get());
  }
  template <class I, class T>
  IPtr<I> Register(const std::string& text) {
    return Register<I, T>(&text);
  }
  void Unregister(const TGUID& iid) { AsIntf<IPmApplicationContextInternals>(fContext)->UnregisterExtension(iid, true); }
  std::vector<String> Logged(IInterface* ext) {
    fLog->Lines.clear();
    IPtr<IPmCfgSectionACe> s;
    EXPECT_TRUE(Supports(ext, IPmCfgSectionACe::IID, s.out()));
    s->LogConfiguration();
    return fLog->Settings();
  }
  std::string fPosix;
  String fDir;
  TOwned<TSettingsCaptureLog> fLog;
  IPtr<IPmApplicationContext> fContext;
};

using Lines = std::vector<String>;

TEST_F(PlatformSettings, Server) {
  auto s = Register<IPmPellamServerACe, TTestServer>("[Client]\nOCIDLL=x\n");
  EXPECT_EQ(s->GetOCIDLL(), u"");
  EXPECT_EQ(s->GetFBClientDLL(), u"");
  EXPECT_EQ(s->GetSQLNCLIGUID(), u"");

  Write("[server]\nocidll=oci.so\nFBClientDLL=fb.so\nSQLNCLIGUID={1}\n");
  AsIntf<IPmCfgSectionACe>(s)->Reload();
  EXPECT_EQ(s->GetOCIDLL(), u"oci.so");
  EXPECT_EQ(s->GetFBClientDLL(), u"fb.so");
  EXPECT_EQ(s->GetSQLNCLIGUID(), u"{1}");
  EXPECT_EQ(Logged(s.get()), (Lines{u"FBClientDLL: fb.so", u"OCIDLL: oci.so", u"SQLNCLIGUID: {1}"}));
}

TEST_F(PlatformSettings, BIDefaultsAndAddress) {
  Register<IPmPellamClientACe, TSettingsClient>("");
  auto b = Register<IPmPellamBIACe, TTestBI>();
  EXPECT_EQ(b->GetJREPath(), u"jre.win\\");
  EXPECT_TRUE(b->GetEnabled());
  EXPECT_EQ(b->GetPort(), 8081);
  EXPECT_EQ(b->GetProtocol(), u"http");
  EXPECT_EQ(b->GetServerPath(), u"");
  EXPECT_EQ(b->GetAdditionalJavaParam(), u"");
  EXPECT_TRUE(b->GetAutoStart());
  EXPECT_TRUE(b->GetAutoClean());
  EXPECT_EQ(b->GetServerName(), u"localhost") << "the client's server name";
  EXPECT_EQ(b->GetServer(), u"http://localhost:8081/");

  Write("[OstrelBI]\nProtocol= HTTPS \nServerName=bi01\nPort=9000\nPath=/reports\nEnabled=0\nAutoClean=0\n");
  AsIntf<IPmCfgSectionACe>(b)->Reload();
  EXPECT_EQ(b->GetServer(), u"https://bi01:9000/reports/");
  EXPECT_EQ(Logged(b.get()), (Lines{u"JREPath: jre.win/", u"Enabled: Ne", u"Port: 9000", u"ServerName: bi01",
                                    u"Protocol: https", u"Path: reports/", u"AdditionalJavaParam: ",
                                    u"AutoStart: Ano", u"AutoClean: Ne"}));
}

TEST_F(PlatformSettings, BINormalisesProtocolAndPath) {
  struct Case {
    const char* protocol;
    const char* path;
    const char16_t* storedProtocol;
    const char16_t* storedPath;
  } cases[] = {
      {"  HTTPS  ", "/app", u"https", u"app/"},
      {"Http", "app/", u"http", u"app/"},
      {"ftp", "/", u"http", u""},
      {"", "//x", u"http", u"/x/"},
      {"https x", "  /a/b  ", u"http", u"a/b/"},
      {"https", "   ", u"https", u""},
  };
  auto b = Register<IPmPellamBIACe, TTestBI>();
  for (const Case& c : cases) {
    Write(std::string("[OstrelBI]\nProtocol=") + c.protocol + "\nPath=" + c.path + "\n");
    AsIntf<IPmCfgSectionACe>(b)->Reload();
    EXPECT_EQ(b->GetProtocol(), c.storedProtocol) << c.protocol;
    EXPECT_EQ(b->GetServerPath(), c.storedPath) << c.path;
  }
  // The normalisation on its own, including what an INI line cannot carry.
  EXPECT_EQ(TPmPellamBIACE::NormalizePath(u""), u"");
  EXPECT_EQ(TPmPellamBIACE::NormalizePath(u" / "), u"");
  EXPECT_EQ(TPmPellamBIACE::NormalizeProtocol(u" hTTps "), u"https");
  EXPECT_EQ(TPmPellamBIACE::NormalizeProtocol(u"\thttps"), u"http") << "only blanks are trimmed";
}

TEST_F(PlatformSettings, BIServerNameFromTheClientStaysUntilReload) {
  auto b = Register<IPmPellamBIACe, TTestBI>("[OstrelBI]\nPort=1\n");
  EXPECT_EQ(b->GetServerName(), u"") << "no client settings";
  EXPECT_EQ(b->GetServer(), u"http://:1/");

  auto c = Register<IPmPellamClientACe, TSettingsClient>("[Client]\nServerName=db01\n[OstrelBI]\nPort=1\n");
  AsIntf<IPmCfgSectionACe>(b)->Reload();
  EXPECT_EQ(b->GetServer(), u"http://db01:1/");
  Write("[Client]\nServerName=db02\n[OstrelBI]\nPort=1\n");
  AsIntf<IPmCfgSectionACe>(c)->Reload();
  EXPECT_EQ(c->GetServerName(), u"db02");
  EXPECT_EQ(b->GetServerName(), u"db01") << "kept until the next load";
  AsIntf<IPmCfgSectionACe>(b)->Reload();
  EXPECT_EQ(b->GetServerName(), u"db02");

  Write("[Client]\nServerName=db02\n[OstrelBI]\nServerName=own\n");
  AsIntf<IPmCfgSectionACe>(b)->Reload();
  EXPECT_EQ(b->GetServerName(), u"own");
}

TEST_F(PlatformSettings, UnusedNumbers) {
  struct Case {
    const char* lines;
    Integer clean, delta, tryInterval, maxProcessed;
    bool deactivate;
  } cases[] = {
      {"", 20, 30, 30, 20, false},
      {"CleanInterval=5\nMaxProcessed=0\n", 10, 30, 30, 1, false},
      {"CleanInterval=abc\nCleanCorrectedTimeDelta=-7\nNewOrdNumberTryInterval=0\n", 20, 10, 1, 20, false},
      {"CleanInterval=2147483647\nCleanCorrectedTimeDelta=11\nNewOrdNumberTryInterval=2\nMaxProcessed=500\n"
       "CleanerDeactivate=1\n",
       2147483647, 11, 2, 500, true},
  };
  auto u = Register<IPmPellamUnusedNumbersACe, TTestUnusedNumbers>();
  for (const Case& c : cases) {
    Write(std::string("[UnusedNumbers]\n") + c.lines);
    AsIntf<IPmCfgSectionACe>(u)->Reload();
    EXPECT_EQ(u->CleanInterval(), c.clean) << c.lines;
    EXPECT_EQ(u->CleanCorrectedTimeDelta(), c.delta) << c.lines;
    EXPECT_EQ(u->NewOrdNumberTryInterval(), c.tryInterval) << c.lines;
    EXPECT_EQ(u->MaxProcessed(), c.maxProcessed) << c.lines;
    EXPECT_EQ(u->CleanerDeactivate(), c.deactivate) << c.lines;
  }
  EXPECT_EQ(Logged(u.get()), (Lines{u"CleanInterval: 2147483647", u"CleanCorrectedTimeDelta: 11"}));
}

TEST_F(PlatformSettings, SmallSectionsWithoutAFile) {
  auto d = Register<IPmPellamDataProtectionACe, TTestDataProtection>();
  auto t = Register<IPmPellamTasksACe, TTestTasks>();
  auto s = Register<IPmPellamScriptDebuggerACe, TTestScriptDebugger>();
  EXPECT_EQ(d->GetCacheLifeSpan(), 36000);
  EXPECT_EQ(t->GetURL(), u"");
  EXPECT_EQ(s->GetIP(), u"localhost");
  EXPECT_EQ(s->GetPort(), 8438);
  EXPECT_TRUE(s->GetEnabled());
  EXPECT_EQ(Logged(d.get()), (Lines{u"CacheLifeSpan: 36000"}));
  EXPECT_EQ(Logged(t.get()), (Lines{u"URL: "}));
  EXPECT_EQ(Logged(s.get()), (Lines{u"IP: localhost", u"PORT: 8438", u"Enabled: Ano"}));
}

TEST_F(PlatformSettings, SmallSectionsFromTheFile) {
  std::string file =
      "[DataProtection]\nCacheLifeSpan=60\n[Tasks]\nURL=https://tasks/\n"
      "[scriptdebugger]\nip=10.0.0.2\nport=9001\nENABLED=0\n";
  auto d = Register<IPmPellamDataProtectionACe, TTestDataProtection>(file);
  auto t = Register<IPmPellamTasksACe, TTestTasks>(file);
  auto s = Register<IPmPellamScriptDebuggerACe, TTestScriptDebugger>(file);
  EXPECT_EQ(d->GetCacheLifeSpan(), 60);
  EXPECT_EQ(t->GetURL(), u"https://tasks/");
  EXPECT_EQ(s->GetIP(), u"10.0.0.2");
  EXPECT_EQ(s->GetPort(), 9001);
  EXPECT_FALSE(s->GetEnabled());
  EXPECT_EQ(Logged(s.get()), (Lines{u"IP: 10.0.0.2", u"PORT: 9001", u"Enabled: Ne"}));

  Write("[DataProtection]\nCacheLifeSpan=soon\n[ScriptDebugger]\nPort=x\n");
  AsIntf<IPmCfgSectionACe>(d)->Reload();
  AsIntf<IPmCfgSectionACe>(s)->Reload();
  EXPECT_EQ(d->GetCacheLifeSpan(), 36000);
  EXPECT_EQ(s->GetPort(), 8438);
}

TEST_F(PlatformSettings, ThreadPool) {
  auto p = Register<IPmThreadPoolConfigACe, TTestThreadPool>("[Other]\nThreadMaxAge=1\n");
  EXPECT_EQ(p->GetThreadMaxAge(), 300u);
  EXPECT_EQ(p->GetThreadMainCount(), 1);
  EXPECT_EQ(p->GetThreadExecutingCount(), 1);

  Write("[AsynchronousTaskProcessing]\nThreadMaxAge=-1\nThreadMainCount=4\nThreadExecutingCount=2\n");
  EXPECT_EQ(p->GetThreadMainCount(), 1) << "read once until a reload";
  AsIntf<IPmCfgSectionACe>(p)->Reload();
  EXPECT_EQ(p->GetThreadMaxAge(), 4294967295u);
  EXPECT_EQ(p->GetThreadMainCount(), 4);
  EXPECT_EQ(p->GetThreadExecutingCount(), 2);
  EXPECT_EQ(Logged(p.get()), (Lines{u"ThreadMaxAge: -1", u"ThreadMainCount: 4", u"ThreadExecutingCount: 2"}));
}

TEST_F(PlatformSettings, TelemetryDefaultsByBuildKind) {
  auto t = Register<IPmPellamTelemetryACe, TTestTelemetry>("[Other]\nTimer=1\n");
  EXPECT_TRUE(t->GetEnabled());
  EXPECT_EQ(t->GetTimer(), 60);
  for (int m = 0; m < TelemetryMeasurementCount; ++m) {
    auto kind = static_cast<TPmTelemetryMeasurements>(m);
    EXPECT_EQ(t->GetInterval(kind), kind == tmCrashInfo ? 60 : 600) << m;
    EXPECT_EQ(t->GetRaiseException(kind), u"");
  }
  EXPECT_EQ(t->GetMaximumRecordsForOneSend(), 50);
  EXPECT_EQ(t->GetTelemetryTrySendDays(), 14);
  EXPECT_EQ(t->GetTelemetryDataPreservationDays(), 37);
  EXPECT_EQ(t->GetAppServerConnectionsLogMaxTimeToSave(), 600);
  EXPECT_EQ(t->GetLabels(), u"");
  EXPECT_EQ(t->GetMainURL().rfind(u"https://", 0), 0u);
  EXPECT_EQ(t->GetRoleURL().rfind(u"https://", 0), 0u);
  EXPECT_TRUE(t->IsSetDefaultValues());
  String testingEndpoint = t->GetMainURL();

  TTestTelemetry::Kind = bkProduction;
  AsIntf<IPmCfgSectionACe>(t)->Reload();
  EXPECT_EQ(t->GetTimer(), 600);
  EXPECT_EQ(t->GetAppServerConnectionsLogMaxTimeToSave(), 86400);
  const Integer production[] = {86400, 86400, 3600, 86400, 86400, 86400, 86400, 86400, 604800, 2592000, 600, 604800};
  for (int m = 0; m < TelemetryMeasurementCount; ++m)
    EXPECT_EQ(t->GetInterval(static_cast<TPmTelemetryMeasurements>(m)), production[m]) << m;
  EXPECT_NE(t->GetMainURL(), testingEndpoint);
  EXPECT_TRUE(t->IsSetDefaultValues());

  EXPECT_THROW(t->GetInterval(static_cast<TPmTelemetryMeasurements>(TelemetryMeasurementCount)), EAssertionFailed);
  EXPECT_THROW(TelemetryIntervalSeconds(tmiNormal, static_cast<TPmBuildKind>(2)), EAssertionFailed);
  EXPECT_THROW(TelemetryIntervalSeconds(static_cast<TPmTelemetryMeasurementIntervals>(5), bkDevelopment),
               EAssertionFailed);
}

TEST_F(PlatformSettings, TelemetryKeysAndDefaultCheck) {
  struct Case {
    const char* lines;
    bool defaults;
  } cases[] = {
      {"osversion.Interval=120\n", false},
      {"Labels=a,b\ncrashinfo.RaiseException=boom\n", true},
      {"Enabled=0\n", false},
      {"usedsitesactions.Interval=1\n", true},
      {"usedsiteactions.Interval=1\n", false},
      {"AppServerConnectionsLogMaxTimeToSave=1\n", false},
      {"RoleURL=https://elsewhere/\n", false},
      {"DataPreservationDays=36\n", false},
  };
  auto t = Register<IPmPellamTelemetryACe, TTestTelemetry>();
  for (const Case& c : cases) {
    Write(std::string("[Telemetry]\n") + c.lines);
    AsIntf<IPmCfgSectionACe>(t)->Reload();
    EXPECT_EQ(t->IsSetDefaultValues(), c.defaults) << c.lines;
  }
  Write("[Telemetry]\nosversion.Interval=120\nusedsiteactions.Interval=7\nclientconnections.RaiseException=x\n"
        "Labels=L\nTrySendDays=3\nMaximumRecordsForOneSend=9\n");
  AsIntf<IPmCfgSectionACe>(t)->Reload();
  EXPECT_EQ(t->GetInterval(tmOSVersion), 120);
  EXPECT_EQ(t->GetInterval(tmUsedSitesActions), 7);
  EXPECT_EQ(t->GetRaiseException(tmClientConnections), u"x");
  EXPECT_EQ(t->GetLabels(), u"L");
  EXPECT_EQ(t->GetTelemetryTrySendDays(), 3);
  EXPECT_EQ(t->GetMaximumRecordsForOneSend(), 9);
}

TEST_F(PlatformSettings, TelemetryLogKeepsSecretsOut) {
  auto t = Register<IPmPellamTelemetryACe, TTestTelemetry>(
      "[Telemetry]\nMainURL=https://u:hunter2@t.example/in?site=7&api_key=K123&token=T9\n"
      "RoleURL=https://r.example/roles\nLabels=L\n");
  EXPECT_EQ(t->GetMainURL(), u"https://u:hunter2@t.example/in?site=7&api_key=K123&token=T9");
  Lines l = Logged(t.get());
  ASSERT_EQ(l.size(), 2u + 2u * TelemetryMeasurementCount + 6u);
  EXPECT_EQ(l[0], u"Enabled: Ano");
  EXPECT_EQ(l[1], u"Timer: 60");
  EXPECT_EQ(l[2], u"osversion.Interval: 600");
  EXPECT_EQ(l[3], u"osversion.RaiseException: ");
  EXPECT_EQ(l[20], u"usedsiteactions.Interval: 600");
  EXPECT_EQ(l[26], u"MaximumRecordsForOneSend: 50");
  EXPECT_EQ(l[27], u"MainURL: https://u:***@t.example/in?site=7&api_key=***&token=***");
  EXPECT_EQ(l[28], u"RoleURL: https://r.example/roles");
  EXPECT_EQ(l[29], u"TrySendDays: 14");
  EXPECT_EQ(l[30], u"DataPreservationDays: 37");
  EXPECT_EQ(l[31], u"Labels: L");

  struct Case {
    const char16_t* url;
    const char16_t* logged;
  } cases[] = {
      {u"", u""},
      {u"https://h/p", u"https://h/p"},
      {u"https://user@h/p?a=1", u"https://user@h/p?a=1"},
      {u"https://h/p?x=@:&Secret=s#sig=1", u"https://h/p?x=@:&Secret=***#sig=***"},
      {u"h:1?password", u"h:1?password"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskUrlSecrets(c.url), c.logged) << U8(c.url);
}

}  // namespace
