// The environment extension: the module's folder, the local installation folder (LOCALDIR)
// and the folders below it, and the per-user switches of the environment and the registry.
// The switches are conveniences of the user's own setup; nothing uses them to grant rights.
#pragma once

#include <mutex>

#include "appservices/iPellamEnvACe.h"
#include "appservices/uAppContext.h"

PM_DECLARE_EXCEPTION(EPmPellamEnvACe, Exception, u"")

extern const Char* const rsCannotWriteRegistry;  // 61682

class TPmPellamEnvACe : public TACeImplements<TPmApplicationContextExtension, IPmPellamEnvACe> {
  PM_CLASS(TPmPellamEnvACe, TACeImplements<TPmApplicationContextExtension, IPmPellamEnvACe>)
 public:
  String GetExePath() override;
  String GetLocalDir() override;
  String GetDevtoolsDir() override;
  String GetDefsDir_Export() override;
  String GetDefsDir_Report() override;
  String GetDefsDir_B2BExport() override;
  String GetDefsDir_UserForms() override;
  String GetDatabaseDir() override;
  bool Exists(const String& APath) override;
  bool IsFromLocalDir(const String& APath) override;
  bool GetIsSystemUser() override;
  void SetIsSystemUser(bool Value) override;
  bool GetIsDeveloper() override;
  void SetIsDeveloper(bool Value) override;
  bool GetIsWageDeveloper() override;
  bool GetIsSecretOle() override;
  void SetIsSecretOle(bool Value) override;

 private:
  // L + the subfolder, delimited; "" without a local folder.
  String LocalSubDir(const String& ASubDir);

  std::mutex fCacheLock;  // guards the two caches
  String fExePath;
  String fLocalDir;
};
