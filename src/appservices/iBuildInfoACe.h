// Everything about the build: the compiled version and the installed hotfix.
#pragma once

#include "runtime/iAppContext.h"

struct IPmBuildInfoACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{82417FCA-43C4-41CC-A420-EE87E59B3648}"_guid;
  virtual bool HasHotfix() = 0;
  // The number from "ServicePack.ver" beside the module; 0 for none.
  virtual Integer GetHotfixVersion() = 0;
  virtual Integer GetMajorVersion() = 0;
  virtual Integer GetMinorVersion() = 0;
  virtual Integer GetBuildVersion() = 0;
  // The country code of the build's national localization.
  virtual String GetNationalLocalization() = 0;
  virtual Integer GetSystemID() = 0;
  virtual String GetRawSystemCode() = 0;
  virtual String VersionString() = 0;
  // With ".hotfix" after the build number when there is a hotfix.
  virtual String VersionStringWithHotFix() = 0;
  virtual String BuildConfiguration() = 0;
};
