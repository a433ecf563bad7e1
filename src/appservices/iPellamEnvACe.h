// The environment the platform runs in: its folders and the per-user switches.
#pragma once

#include "runtime/iAppContext.h"

struct IPmPellamEnvACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{E13ABA32-1328-4AFA-B21D-438AD054C0A5}"_guid;
  // The folder of the module's own file, with a trailing delimiter.
  virtual String GetExePath() = 0;
  // The folder named by LOCALDIR with a trailing delimiter; "" without it.
  virtual String GetLocalDir() = 0;
  virtual String GetDevtoolsDir() = 0;
  virtual String GetDefsDir_Export() = 0;
  virtual String GetDefsDir_Report() = 0;
  virtual String GetDefsDir_B2BExport() = 0;
  virtual String GetDefsDir_UserForms() = 0;
  virtual String GetDatabaseDir() = 0;
  // True for an existing file (not a folder).
  virtual bool Exists(const String& APath) = 0;
  virtual bool IsFromLocalDir(const String& APath) = 0;
  virtual bool GetIsSystemUser() = 0;
  virtual void SetIsSystemUser(bool Value) = 0;
  virtual bool GetIsDeveloper() = 0;
  virtual void SetIsDeveloper(bool Value) = 0;
  virtual bool GetIsWageDeveloper() = 0;
  virtual bool GetIsSecretOle() = 0;
  virtual void SetIsSecretOle(bool Value) = 0;
};
