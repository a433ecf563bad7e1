#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>

#include "appservices/uPellamEnvACe.h"
#include "common/TestSupport.h"
#include "sys/os/OsServices.h"
#include "sys/os/Registry.h"
#include "sys/system/FileSystem.h"

namespace {

using os::TRegRoot;

// Sets or removes a variable for its lifetime and puts the old value back.
class TEnvVar {
 public:
  TEnvVar(const char* name, const char* value) : fName(name) {
    if (const char* old = getenv(name)) fOld = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~TEnvVar() { fOld ? setenv(fName, fOld->c_str(), 1) : unsetenv(fName); }

 private:
  const char* fName;
  std::optional<std::string> fOld;
};

// A private registry file, no switch variables and no local folder; the extension is
// reached through a context.
class PellamEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pmenvXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fPosix = tmpl;
    fRegistry.emplace("PM_REGISTRY_FILE", (fPosix + "/registry").c_str());
    fDev.emplace("PELLAM_IS_DEVELOPER", nullptr);
    fSys.emplace("PELLAM_IS_SYSTEM_USER", nullptr);
    fLocal.emplace("LOCALDIR", nullptr);
    fContext = IPtr<IPmApplicationContext>(New<TPmApplicationContext>(nullptr));
    IPtr<IPmPellamEnvACe> ext(New<TPmPellamEnvACe>());
    AsIntf<IPmApplicationContextInternals>(fContext)->RegisterExtension(IPmPellamEnvACe::IID, ext.get());
    fEnv = GetExtension<IPmPellamEnvACe>(fContext.get());
  }
  void TearDown() override {
    fEnv = nullptr;
    AsIntf<IPmDisposable>(fContext)->Dispose();
    fContext = nullptr;
    fRegistry.reset();
    RunCommand("rm -rf '" + fPosix + "'");
  }
  static void SetReg(const String& name, const char16_t* value) {
    if (value) {
      ASSERT_TRUE(os::RegWriteString(TRegRoot::CurrentUser, os::kRegPellamKey, name, value));
    } else
      os::RegDeleteValue(TRegRoot::CurrentUser, os::kRegPellamKey, name);
  }
  static bool HasReg(const String& name, String& value) {
    return os::RegReadString(TRegRoot::CurrentUser, os::kRegPellamKey, name, value);
  }
  std::string fPosix;
  std::optional<TEnvVar> fRegistry, fDev, fSys, fLocal;
  IPtr<IPmApplicationContext> fContext;
  IPtr<IPmPellamEnvACe> fEnv;
};

TEST_F(PellamEnv, DeveloperAndSystemUserSwitches) {
  // The variable decides alone when present (anything but "0"); the registry counts only "1".
  const struct {
    const char* devVar;
    const char16_t* devReg;
    const char* sysVar;
    const char16_t* sysReg;
    bool developer;
    bool systemUser;
  } cases[] = {
      {"0", u"1", nullptr, nullptr, false, false},
      {"no", nullptr, nullptr, nullptr, true, true},
      {"", nullptr, nullptr, nullptr, true, true},
      {nullptr, u"true", nullptr, nullptr, false, false},
      {nullptr, u"1", "0", nullptr, true, true},  // a developer is always a system user
      {nullptr, nullptr, "0", u"1", false, false},
      {nullptr, nullptr, "yes", nullptr, false, true},
      {nullptr, nullptr, nullptr, u"1", false, true},
      {nullptr, nullptr, nullptr, u"01", false, false},
      {nullptr, nullptr, nullptr, nullptr, false, false},
  };
  for (const auto& c : cases) {
    TEnvVar dev("PELLAM_IS_DEVELOPER", c.devVar);
    TEnvVar sys("PELLAM_IS_SYSTEM_USER", c.sysVar);
    SetReg(os::kRegDevelopment, c.devReg);
    SetReg(os::kRegSystemUser, c.sysReg);
    EXPECT_EQ(fEnv->GetIsDeveloper(), c.developer) << (c.devVar ? c.devVar : "-") << " " << (c.sysVar ? c.sysVar : "-");
    EXPECT_EQ(fEnv->GetIsSystemUser(), c.systemUser) << (c.devVar ? c.devVar : "-") << " " << (c.sysVar ? c.sysVar : "-");
  }
}

TEST_F(PellamEnv, RegistryOnlySwitches) {
  TEnvVar dev("PELLAM_IS_DEVELOPER", "1");
  EXPECT_FALSE(fEnv->GetIsWageDeveloper());
  EXPECT_FALSE(fEnv->GetIsSecretOle());
  SetReg(os::kRegWageDevelopment, u"1");
  SetReg(os::kRegSecretOLE, u"A");
  EXPECT_TRUE(fEnv->GetIsWageDeveloper());
  EXPECT_FALSE(fEnv->GetIsSecretOle());
}

TEST_F(PellamEnv, SettersWriteOneOrRemoveTheValue) {
  String v;
  fEnv->SetIsDeveloper(true);
  fEnv->SetIsSystemUser(true);
  fEnv->SetIsSecretOle(true);
  for (const char16_t* name : {os::kRegDevelopment, os::kRegSystemUser, os::kRegSecretOLE}) {
    ASSERT_TRUE(HasReg(name, v)) << U8(name);
    EXPECT_EQ(v, u"1");
  }
  EXPECT_TRUE(fEnv->GetIsDeveloper());
  EXPECT_TRUE(fEnv->GetIsSecretOle());

  fEnv->SetIsDeveloper(false);
  fEnv->SetIsSecretOle(false);
  fEnv->SetIsSecretOle(false);  // a missing value is no error
  EXPECT_FALSE(HasReg(os::kRegDevelopment, v));
  EXPECT_FALSE(HasReg(os::kRegSecretOLE, v));
  EXPECT_TRUE(HasReg(os::kRegSystemUser, v));
  EXPECT_FALSE(fEnv->GetIsDeveloper());
  EXPECT_TRUE(fEnv->GetIsSystemUser());
  EXPECT_EQ(getenv("PELLAM_IS_DEVELOPER"), nullptr) << "the variables are never written";
}

TEST_F(PellamEnv, SetterThatCannotWriteRaises) {
  TEnvVar store("PM_REGISTRY_FILE", "/dev/null/registry");
  try {
    fEnv->SetIsDeveloper(true);
    FAIL() << "no exception";
  } catch (const EPmPellamEnvACe& e) {
    EXPECT_EQ(e.Message(), u"Nepodařilo se uložit hodnotu do registrů windows "
                           u"(HKEY_CURRENT_USER/\\Software\\OSTREL Software\\Pellam/Development)");
  }
  EXPECT_NO_THROW(fEnv->SetIsSystemUser(false));
}

TEST_F(PellamEnv, FoldersBelowTheLocalFolder) {
  const String exe = IncludeTrailingPathDelimiter(ExtractFilePath(os::GetExecutableFileName()));
  EXPECT_EQ(fEnv->GetExePath(), exe) << "the module's own folder (here the test program)";
  EXPECT_EQ(fEnv->GetLocalDir(), u"");
  EXPECT_EQ(fEnv->GetDatabaseDir(), exe);
  EXPECT_EQ(fEnv->GetDevtoolsDir(), u"");
  EXPECT_EQ(fEnv->GetDefsDir_Export(), u"");
  EXPECT_EQ(fEnv->GetDefsDir_Report(), u"");
  EXPECT_EQ(fEnv->GetDefsDir_B2BExport(), u"");
  EXPECT_EQ(fEnv->GetDefsDir_UserForms(), u"");

  {
    TEnvVar local("LOCALDIR", "");
    EXPECT_EQ(fEnv->GetLocalDir(), u"") << "an empty variable is no folder";
  }
  TEnvVar local("LOCALDIR", "C:\\Loc");
  EXPECT_EQ(fEnv->GetLocalDir(), u"C:\\Loc\\") << "looked at again while not found";
  EXPECT_EQ(fEnv->GetDatabaseDir(), u"C:\\Loc\\db\\");
  EXPECT_EQ(fEnv->GetDevtoolsDir(), u"C:\\Loc\\devtools\\");
  EXPECT_EQ(fEnv->GetDefsDir_Export(), u"C:\\Loc\\defs\\exports\\");
  EXPECT_EQ(fEnv->GetDefsDir_Report(), u"C:\\Loc\\defs\\reports\\");
  EXPECT_EQ(fEnv->GetDefsDir_B2BExport(), u"C:\\Loc\\defs\\b2bexports\\");
  EXPECT_EQ(fEnv->GetDefsDir_UserForms(), u"C:\\Loc\\defs\\userforms\\");
  TEnvVar other("LOCALDIR", "/other");
  EXPECT_EQ(fEnv->GetLocalDir(), u"C:\\Loc\\") << "kept once found";
}

TEST_F(PellamEnv, MachinePathsAndLocalDirMembership) {
  TEnvVar local("LOCALDIR", "/opt/Loc/");
  EXPECT_EQ(fEnv->GetLocalDir(), u"\\opt\\Loc\\");
  const struct {
    const char16_t* path;
    bool inside;
  } cases[] = {
      {u"\\opt\\Loc\\db\\a.db", true},
      {u"\\OPT\\loc\\x", true},
      {u"\\opt\\Loc\\", true},
      {u"\\opt\\Lo", false},
      {u"\\opt\\Local\\x", false},
      {u"\\opt\\Loc\\..\\x", false},  // expanded first
  };
  for (const auto& c : cases) EXPECT_EQ(fEnv->IsFromLocalDir(c.path), c.inside) << U8(c.path);

  IPtr<IPmPellamEnvACe> fresh(New<TPmPellamEnvACe>());
  TEnvVar none("LOCALDIR", nullptr);
  EXPECT_TRUE(fresh->IsFromLocalDir(u"\\anything")) << "without a local folder";
}

TEST_F(PellamEnv, ExistsMeansAFile) {
  std::ofstream(fPosix + "/f.txt") << "x";
  RunCommand("ln -s '" + fPosix + "/f.txt' '" + fPosix + "/link' && ln -s '" + fPosix + "/none' '" + fPosix +
             "/dangling'");
  const String dir = FromPosixPath(fPosix) + u"\\";
  EXPECT_TRUE(fEnv->Exists(dir + u"f.txt"));
  EXPECT_TRUE(fEnv->Exists(dir + u"link"));
  EXPECT_FALSE(fEnv->Exists(dir + u"dangling"));
  EXPECT_FALSE(fEnv->Exists(dir + u"missing"));
  EXPECT_FALSE(fEnv->Exists(FromPosixPath(fPosix)));
}

}  // namespace
