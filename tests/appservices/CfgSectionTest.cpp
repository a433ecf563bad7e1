/*
 * Tests configuration sections that load themselves from an INI-style file, using a small sample
 * section and two real ones, the client settings and the build information. A section starts from
 * its defaults, reads its named sections in order over them at the first getter, and keeps the
 * result until Reload. The fixture gives every test its own temporary folder, application context
 * and capturing log, and registers sections in the context so that they are used as services.
 * Other tests cover failed loads, concurrent reloads, the low-level section reader and files that
 * are not ordinary configuration.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "appservices/uBuildInfoACe.h"
#include "appservices/uCfgReaderACe.h"
#include "appservices/uPellamClientACe.h"
#include "appservices/uVers.h"
#include "common/TestSupport.h"
#include "runtime/iZOZFiles.h"
#include "sys/os/OsServices.h"
#include "sys/system/DebugOutput.h"
#include "sys/system/FileSystem.h"
#include "sys/system/IniFiles.h"
#include "sys/system/StringList.h"

namespace {

// Keeps the texts of its lines ("[level] text" lines, the text after the level).
class TCaptureLog : public TPmCustomLog {
  PM_CLASS(TCaptureLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  std::vector<String> Lines;
  // The section markers (blank, "-->", "<--") are the log's own and left out.
  void WriteLine(const String& line) override {
    // The line format puts the level in brackets before the text, so "[5] Count: 5" is kept as
    // "Count: 5". A line without "] " is taken whole.
    size_t p = line.find(u"] ");
    String text = p == String::npos ? line : line.substr(p + 2);
    if (text.empty() || text == u"-->" || text == u"<--") {
      // Markers are counted rather than stored, so tests can check that enter and leave lines were
      // written without listing them among the texts.
      ++Markers;
      return;
    }
    Lines.push_back(text);
  }
  int Markers = 0;
};
PM_CLASS_IMPL(TCaptureLog)

TOwned<TCaptureLog> NewCaptureLog() {
  TOwned<TCaptureLog> log(New<TCaptureLog>(u"CfgTest", false));
  // This set-up has to precede any logging, because WriteLine relies on the "[level]" prefix set
  // here to find where the text begins.
  log->InitInternalLog();
  log->SetLineFormat(u"[%1:s]");
  log->SetCanFormatText(false);
  return log;
}

struct ITestSectionACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{3F1B7C20-0000-4000-8000-0000000000C1}"_guid;
  virtual String Name() = 0;
  virtual Integer Count() = 0;
  virtual bool Flag() = 0;
};

// Two sections read in order; Count is clamped to 1..10.
class TTestSection : public TACeImplements<TPmConfigSectionACe, ITestSectionACe> {
  PM_CLASS(TTestSection, TACeImplements<TPmConfigSectionACe, ITestSectionACe>)
 public:
  String Name() override {
    // The guard stands before the field access so that the settings are loaded first. The result
    // is copied before the guard goes out of scope.
    TLoaded l(this);
    return fName;
  }
  Integer Count() override {
    TLoaded l(this);
    return fCount;
  }
  bool Flag() override {
    TLoaded l(this);
    return fFlag;
  }
  // Static because New creates the section without arguments, and its constructor already needs
  // FailDefaults. SetUp resets these switches so that one test's failures do not leak into the
  // next.
  static inline String FileName;
  static inline bool FailDefaults = false;
  static inline bool FailRead = false;
  static inline TPmCustomLog* TheLog = nullptr;

 protected:
  // Has to set every field: a reload runs it again, and a field left out would keep the value of
  // the previous file.
  void SetDefaults() override {
    if (FailDefaults) throw EConvertError(u"no defaults");
    fName = u"default";
    fCount = 5;
    fFlag = true;
  }
  void ReadSettings(IPmSectionReader* r) override {
    if (FailRead) throw EConvertError(u"broken");
    // The present field value is passed as the default. A key missing from the second section
    // therefore keeps what the first one gave, and a key missing from both keeps the value from
    // SetDefaults.
    fName = r->ReadString(u"Name", fName);
    fCount = r->ReadInteger(u"Count", 1, 10, fCount);
    fFlag = r->ReadBool(u"Flag", fFlag);
  }
  void LogSettings(IPmCfgSectionLog* log) override {
    log->LogString(u"Name", Name());
    log->LogInteger(u"Count", Count());
    log->LogBoolean(u"Flag", Flag());
  }
  String GetConfigFileName() override { return FileName; }
  // The order matters: Second is read after First and so overrides it key by key.
  void AddSections(TStrings* s) override { s->AddStrings({u"First", u"Second"}); }
  TPmCustomLog* GetLog() override { return TheLog; }

 private:
  String fName;
  Integer fCount = 0;
  bool fFlag = false;
};
PM_CLASS_IMPL(TTestSection)

class TTestClient : public TPmPellamClientACE {
  PM_CLASS(TTestClient, TPmPellamClientACE)
 protected:
  TPmCustomLog* GetLog() override { return TTestSection::TheLog; }
};
PM_CLASS_IMPL(TTestClient)

class TTestBuildInfo : public TPmBuildInfoACe {
  PM_CLASS(TTestBuildInfo, TPmBuildInfoACe)
 public:
  // Makes the protected file name readable for the test.
  String ConfigFileName() { return GetConfigFileName(); }
};
PM_CLASS_IMPL(TTestBuildInfo)

// A fresh folder and context per test; the extensions are reached through the context.
class CfgSection : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pmcfgXXXXXX";
    // mkdtemp writes the final name into its argument, which is why tmpl is a writable array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    // Ends with a backslash so that file names can simply be appended. fPosix holds the same
    // folder for the native calls.
    fDir = FromPosixPath(fPosix) + u"\\";
    TTestSection::FileName = fDir + u"PELLAM.CFG";
    TTestSection::FailDefaults = TTestSection::FailRead = false;
    fLog = NewCaptureLog();
    TTestSection::TheLog = fLog.get();
    fContext = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
  }
  void TearDown() override {
    AsIntf<IPmDisposable>(fContext)->Dispose();
    fContext = nullptr;
    // The log is owned by the fixture and goes with it, so the static pointer must not be left
    // pointing there.
    TTestSection::TheLog = nullptr;
    RunCommand("rm -rf '" + fPosix + "'");
  }
  String Write(const std::string& text, const char* name = "PELLAM.CFG") {
    // Replaces any earlier content. The temporary stream is closed at the end of the statement, so
    // the file is complete before its name is returned.
    std::ofstream(fPosix + "/" + name, std::ios::binary | std::ios::trunc) << text;
    return fDir + UTF8ToString(name);
  }
  template <class I, class T>
  IPtr<I> Register() {
    IPtr<I> ext(New<T>());
    AsIntf<IPmApplicationContextInternals>(fContext)->RegisterExtension(I::IID, ext.get());
    // Fetched back through the context instead of returning ext, so the section has been
    // initialised with its context before a test uses it.
    return GetExtension<I>(fContext.get());
  }
  // Catches ECfgReaderACe only; any other exception reaches the test framework and fails the test.
  static String MessageOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ECfgReaderACe& e) {
      return e.Message();
    }
    return u"<no ECfgReaderACe>";
  }
  std::string fPosix;
  String fDir;
  TOwned<TCaptureLog> fLog;
  IPtr<IPmApplicationContext> fContext;
};

TEST_F(CfgSection, LaterSectionsWinKeyByKey) {
  Write(
      "[first]\nNAME=one\ncount=7\nflag=0\n"
      "[SECOND]\nname=two\n"
      "[Other]\ncount=9\n");
  // First gives one, 7 and 0; Second replaces only the name, so the result is two, 7 and false.
  // [Other] is not among the section's names, so its 9 is ignored. Section and key names match
  // regardless of case.
  auto s = Register<ITestSectionACe, TTestSection>();
  EXPECT_EQ(s->Name(), u"two");
  EXPECT_EQ(s->Count(), 7);
  EXPECT_FALSE(s->Flag());
}

TEST_F(CfgSection, ValueSyntaxAndClamping) {
  struct Case {
    const char* lines;
    const char16_t* name;
    Integer count;
    bool flag;
  } cases[] = {
      {"Name=\nCount=\nFlag=\n", u"", 5, true},  // empty: "" for a text, the default otherwise
      {"Count=0x1F\nFlag=yes\n", u"default", 10, true},
      {"Count=$3\nFlag=2\n", u"default", 3, true},
      {"Count=-4\n", u"default", 1, true},
      {"Count=99999999999\n", u"default", 5, true},
  };
  // Count=0x1F is 31 and is clamped to 10, $3 is hexadecimal 3, and -4 is raised to 1. 99999999999
  // does not fit an Integer and counts as unreadable, so the default 5 is used instead of the
  // upper limit.
  for (const Case& c : cases) {
    Write(std::string("[Second]\n") + c.lines);
    auto s = Register<ITestSectionACe, TTestSection>();
    EXPECT_EQ(s->Name(), c.name) << c.lines;
    EXPECT_EQ(s->Count(), c.count) << c.lines;
    EXPECT_EQ(s->Flag(), c.flag) << c.lines;
    // The context refuses a second registration under the same GUID, so each case has to remove
    // its section before the next one registers.
    AsIntf<IPmApplicationContextInternals>(fContext)->UnregisterExtension(ITestSectionACe::IID, true);
  }
}

TEST_F(CfgSection, ReloadStartsFromTheDefaultsAndKeepsAGivenFile) {
  Write("[First]\nName=file\nCount=8\n");
  auto s = Register<ITestSectionACe, TTestSection>();
  EXPECT_EQ(s->Count(), 8);
  // Drops the Count key while 8 is already loaded, so the getter must first still say 8 and then,
  // after Reload, 5.
  Write("[First]\nName=file\n");
  EXPECT_EQ(s->Count(), 8) << "loaded once until a reload";
  AsIntf<IPmCfgSectionACe>(s)->Reload();
  EXPECT_EQ(s->Count(), 5) << "a removed key reverts to its default";

  String other = Write("[Second]\nCount=2\n", "other.cfg");
  AsIntf<IPmCfgSectionACe>(s)->Reload(other);
  // The new file has no Name, and "file" from the previous one must not survive the switch.
  EXPECT_EQ(s->Name(), u"default");
  EXPECT_EQ(s->Count(), 2);
  Write("[Second]\nCount=3\n", "other.cfg");
  AsIntf<IPmCfgSectionACe>(s)->Reload();
  EXPECT_EQ(s->Count(), 3) << "the given file stays for later reloads";
}

TEST_F(CfgSection, LogConfiguration) {
  auto s = Register<ITestSectionACe, TTestSection>();  // no file: the defaults
  AsIntf<IPmCfgSectionACe>(s)->LogConfiguration();
  EXPECT_EQ(fLog->Lines, (std::vector<String>{u"LogConfiguration()", u"FileName: " + ShownPath(fDir + u"PELLAM.CFG"),
                                              u"Section: First", u"Section: Second", u"-----", u"Name: default",
                                              u"Count: 5", u"Flag: Ano", u"-----"}));
  EXPECT_GT(fLog->Markers, 0) << "an enter and a leave line";
  fLog->Lines.clear();
  Write("[First]\nFlag=0\n");
  AsIntf<IPmCfgSectionACe>(s)->Reload();
  AsIntf<IPmCfgSectionACe>(s)->LogConfiguration();
  // Index 7 follows the call line, the file name, two section lines, the dashes, Name and Count.
  // The log prints booleans as the Czech Ano and Ne.
  EXPECT_EQ(fLog->Lines.at(7), u"Flag: Ne");
}

TEST_F(CfgSection, FailuresAreReportedAndRetried) {
  TTestSection::FailDefaults = true;
  try {
    // Called directly and not through Register, because the exception must come out of the
    // constructor itself.
    New<TTestSection>();
    ADD_FAILURE() << "the constructor sets the defaults";
  } catch (const ECfgReaderACe& e) {
    EXPECT_EQ(e.Message(), u"Nelze nastavit výchozí hodnoty.\r\nno defaults");
  }
  TTestSection::FailDefaults = false;

  Write("[First]\nCount=6\n");
  // Registration and initialisation do not load the file yet. The switch set on the next line
  // therefore takes effect in the first getter.
  auto s = Register<ITestSectionACe, TTestSection>();
  TTestSection::FailDefaults = true;
  // Each layer puts its own message in front, separated by CRLF: the load, then the defaults, then
  // the original cause.
  EXPECT_EQ(MessageOf([&] { s->Count(); }),
            u"Nelze načíst konfiguraci.\r\nNelze nastavit výchozí hodnoty.\r\nno defaults");
  TTestSection::FailDefaults = false;
  TTestSection::FailRead = true;
  EXPECT_EQ(MessageOf([&] { s->Count(); }), u"Nelze načíst konfiguraci.\r\nbroken");
  int markers = fLog->Markers;
  EXPECT_EQ(MessageOf([&] { AsIntf<IPmCfgSectionACe>(s)->LogConfiguration(); }),
            u"Nelze načíst konfiguraci.\r\nbroken");
  EXPECT_GT(fLog->Markers, markers) << "the leave line is written also on failure";
  TTestSection::FailRead = false;
  // A failed load is not remembered as done, so clearing the switch is enough and no Reload is
  // needed.
  EXPECT_EQ(s->Count(), 6) << "the next getter tries again";

  // A folder in the file's place is no file: the defaults.
  AsIntf<IPmCfgSectionACe>(s)->Reload(fDir);
  // The folder given to Reload replaced the file name, so the 6 from the earlier file is gone as
  // well.
  EXPECT_EQ(s->Count(), 5);
}

TEST_F(CfgSection, GettersWhileReloading) {
  Write("[First]\nName=file\nCount=8\n");
  auto s = Register<ITestSectionACe, TTestSection>();
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // Both fields under one hold of the lock: never half a load.
        s->Lock();
        String name = s->Name();
        Integer count = s->Count();
        s->Unlock();
        // A reload passes through the defaults first. Seeing "default" or 5 here would mean that a
        // reader got in between the defaults and the file's values.
        if (name != u"file" || count != 8) ++wrong;
      }
    });
  for (int i = 0; i < 50; ++i) AsIntf<IPmCfgSectionACe>(s)->Reload();
  // The readers use locals of this test by reference, so they must end before wrong is read and
  // the test returns.
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CfgSection, SectionReader) {
  String file = Write("[Client]\nA=1\nb=x\n[Other]\nC=2\n");
  // One reader object seen through two interfaces: r opens and closes the file, v reads from the
  // section that is open.
  IPtr<IPmSectionReaderInternals> r(New<TPmSettingsReader>());
  IPtr<IPmSectionReader> v = AsIntf<IPmSectionReader>(r);
  EXPECT_TRUE(r->Exists(file));
  EXPECT_FALSE(r->Exists(fDir));
  r->Open(file, u"CLIENT");
  // One open section at a time; Close has to come before the next Open, even for the same file.
  EXPECT_THROW(r->Open(file, u"Other"), EAssertionFailed);
  // The name comes back as it was passed to Open, not as the file spells it.
  EXPECT_EQ(v->GetSection(), u"CLIENT");
  TOwned<TStringList> keys = NewOwned<TStringList>();
  v->ReadSection(keys.get());
  EXPECT_EQ(keys->Count(), 2);
  EXPECT_EQ(v->ReadInteger(u"C", 7), 7) << "only the open section";
  EXPECT_EQ(v->ReadInteger(u"missing", 2, 4, 9), 4) << "the default is clamped too";
  EXPECT_EQ(v->ReadInteger(u"missing", 2, 4, -9), 2);
  // The file has A=1, which is below the range and is raised to 2; the default 3 plays no part
  // since the key exists.
  EXPECT_EQ(v->ReadInteger(u"a", 2, 4, 3), 2);
  r->Close();
  // Closing a reader that is already closed must do nothing, and the reader must still be
  // reusable.
  r->Close();
  r->Open(file, u"Other");
  EXPECT_EQ(v->ReadInteger(u"C", 7), 2);
  r->Close();
}

// The sections read PELLAM.CFG themselves: a FIFO, a link to /dev/zero or a file over the
// bound in its place neither stalls nor floods the read; the section keeps its defaults and
// the file is reported in the debugger output.
TEST_F(CfgSection, AFileThatIsNoOrdinaryConfigurationKeepsTheDefaults) {
  // Begins with a valid Count=8 and is padded to one byte over the limit. If the file were read
  // after all, even in part, Count could show 8 instead of the default 5.
  std::string oversized = "[First]\nCount=8\n";
  oversized.resize(TMemIniFile::MaxConfigurationSize + 1, ';');
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    const char16_t* why;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, u"not a regular file"},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
       u"not a regular file"},
      {"a file over 4 MiB", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << oversized; },
       u"larger than 4194304 bytes"},
  };
  std::vector<String> reported;
  const TDebugOutputSink saved = SetDebugOutputSink([&](const String& text) { reported.push_back(text); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reported.clear();
    const std::string path = fPosix + "/PELLAM.CFG";
    // mkfifo and symlink fail on an existing name, and writing the large file through the
    // remaining link would go to /dev/zero, so the previous case's entry is removed first.
    unlink(path.c_str());
    c.make(path);
    auto s = Register<ITestSectionACe, TTestSection>();
    EXPECT_EQ(s->Count(), 5);
    EXPECT_EQ(s->Name(), u"default");
    ASSERT_FALSE(reported.empty());
    EXPECT_NE(reported[0].find(c.why), String::npos) << U8(reported[0]);
    AsIntf<IPmApplicationContextInternals>(fContext)->UnregisterExtension(ITestSectionACe::IID, true);
  }
  SetDebugOutputSink(saved);
}

TEST_F(CfgSection, PlatformFileIsInThePackageFolder) {
  IPtr<IPmCfgSectionACe> c(New<TPmPellamClientACE>());
  EXPECT_EQ(static_cast<TPmConfigSectionACe*>(static_cast<TPmPellamClientACE*>(c.get()))->GetFileName(),
            ZOZPellamEnv::ZOZPackagePath() + u"PELLAM.CFG");
}

TEST_F(CfgSection, ClientDefaults) {
  auto c = Register<IPmPellamClientACe, TTestClient>();
  // The file has only a [Server] section, which the client settings do not read, so its ServerName
  // must not replace localhost.
  AsIntf<IPmCfgSectionACe>(c)->Reload(Write("[Server]\nServerName=x\n"));
  EXPECT_TRUE(c->GetLocal());
  EXPECT_EQ(c->GetHelpUrl(), u"");
  EXPECT_EQ(c->GetLimitForUseSeldat(), 200);
  EXPECT_FALSE(c->GetUseCzechCollate());
  EXPECT_TRUE(c->GetScaleUI());
  EXPECT_EQ(c->GetNPSMinMinToShowOtherQuestion(), 259200);
  EXPECT_EQ(c->GetServerName(), u"localhost");
  EXPECT_EQ(c->GetPagingCacheMaxItems(), 20);
  EXPECT_EQ(c->GetBusinessObjectCacheMaxItems(), 1000);
  EXPECT_EQ(c->GetDelayToShowWhisperer(), 600);
  EXPECT_TRUE(c->GetModalDialogVeil());
  EXPECT_EQ(c->ScriptingStackCount(), 1000);
  // This default depends on the machine, so it is compared with the processor count and not with a
  // fixed number.
  EXPECT_EQ(c->GetDBExportThreadCount(), static_cast<Integer>(os::ProcessorCount()));
  EXPECT_GT(c->GetDBExportThreadCount(), 0);
  EXPECT_EQ(c->GetIdleMinutToTest(), -1);
  EXPECT_FALSE(c->GetPreviewWithoutPrinter());
}

TEST_F(CfgSection, ClientValuesAndLog) {
  auto c = Register<IPmPellamClientACe, TTestClient>();
  AsIntf<IPmCfgSectionACe>(c)->Reload(Write(
      "[client]\nIdleMinutToTest=0\nModalDialogVeil=0\nScaleUI=2\nServerName=db01\n"
      "XpFuncIfErrorAsFalse=1\nSafeDDL=1\nScriptingStackCount=50\nDBExportThreadCount=3\nHelpUrl=http://h/\n"));
  EXPECT_EQ(c->GetIdleMinutToTest(), 0);
  EXPECT_FALSE(c->GetModalDialogVeil());
  EXPECT_TRUE(c->GetScaleUI());
  EXPECT_EQ(c->GetServerName(), u"db01");
  // The getter's name differs from the key in the file, which is XpFuncIfErrorAsFalse.
  EXPECT_TRUE(c->GetQRFuncIfErrorAsFalse());
  EXPECT_TRUE(c->SafeDDL());
  EXPECT_EQ(c->ScriptingStackCount(), 50);
  EXPECT_EQ(c->GetDBExportThreadCount(), 3);
  EXPECT_EQ(c->GetHelpUrl(), u"http://h/");

  AsIntf<IPmCfgSectionACe>(c)->LogConfiguration();
  const std::vector<String>& l = fLog->Lines;
  // Four heading lines (the call, the file name, one section, the dashes), 32 settings and the
  // closing dashes. A new logged setting changes the 32 and may shift the fixed indexes below.
  ASSERT_EQ(l.size(), 4u + 32u + 1u);
  std::vector<String> settings(l.begin() + 4, l.end() - 1);
  EXPECT_EQ(settings.front(), u"Local: Ano");
  EXPECT_EQ(settings[1], u"HelpUrl: http://h/");
  EXPECT_EQ(settings[9], u"ServerName: db01");
  EXPECT_EQ(settings.back(), u"PreviewWithoutPrinter: Ne");
  // These keys are left out of the log; ScriptingStackCount is missing although the file sets it
  // to 50. find returns 0 only when a line starts with the key, so that is what must not happen.
  for (const String& s : settings)
    for (const char16_t* hidden : {u"ScriptingARCELogCallstackWhenCreated", u"XpFuncIfErrorAsFalse", u"ScriptingStackCount"})
      EXPECT_NE(s.find(hidden), 0u) << U8(s);
  EXPECT_NE(std::find(settings.begin(), settings.end(), u"IdleMinutToTest: 0"), settings.end());
}

TEST_F(CfgSection, BuildInformation) {
  // These fixed values have to be changed together with the program's version numbers.
  EXPECT_EQ(GetVersionString(), u"24.0.11");
  EXPECT_EQ(GetBuildKind(), bkDevelopment);
  EXPECT_EQ(BuildKindName(bkProduction), u"production");

  auto b = Register<IPmBuildInfoACe, TTestBuildInfo>();
  EXPECT_EQ(static_cast<TTestBuildInfo*>(b.get())->ConfigFileName(),
            ExtractFilePath(os::GetModuleFileName(nullptr)) + u"ServicePack.ver");
  EXPECT_EQ(b->GetMajorVersion(), 24);
  EXPECT_EQ(b->GetMinorVersion(), 0);
  EXPECT_EQ(b->GetBuildVersion(), 11);
  EXPECT_EQ(b->BuildConfiguration(), u"release");
  EXPECT_EQ(b->GetNationalLocalization(), u"CZ");

  struct Case {
    const char* file;  // null: no file
    Integer hotfix;
    const char16_t* text;
  } cases[] = {
      {nullptr, 0, u"24.0.11"},
      {"[ServicePack]\nVersion=7\n", 7, u"24.0.11.7"},
      {"[SERVICEPACK]\nVersion=0\n", 0, u"24.0.11"},
      {"[SERVICEPACK]\nVersion=-1\n", -1, u"24.0.11.-1"},
      {"[SERVICEPACK]\nVersion=seven\n", 0, u"24.0.11"},
      {"[Other]\nVersion=3\n", 0, u"24.0.11"},
  };
  // Version=7 is appended as a fourth part, while 0, an unreadable text, a foreign section or no
  // file at all leave three parts. -1 counts as a hotfix because HasHotfix only asks for a value
  // other than zero.
  for (const Case& c : cases) {
    String name = fDir + u"ServicePack.ver";
    if (c.file) Write(c.file, "ServicePack.ver");
    else DeleteFile(name);
    // Naming the file explicitly keeps the test away from the default one beside the executable.
    AsIntf<IPmCfgSectionACe>(b)->Reload(name);
    EXPECT_EQ(b->GetHotfixVersion(), c.hotfix) << (c.file ? c.file : "none");
    EXPECT_EQ(b->HasHotfix(), c.hotfix != 0);
    EXPECT_EQ(b->VersionStringWithHotFix(), c.text);
    // The plain version text stays free of the hotfix in all cases.
    EXPECT_EQ(b->VersionString(), u"24.0.11");
  }
}

}  // namespace
