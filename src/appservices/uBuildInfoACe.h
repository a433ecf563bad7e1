// The build-information extension: a settings section over "ServicePack.ver" beside
// the module's own file.
#pragma once

#include "appservices/iBuildInfoACe.h"
#include "appservices/uCfgReaderACe.h"

// GetConfigFileName appends this to a folder; a name given to Reload takes its place.
inline constexpr const char16_t* ServicePackFileName = u"ServicePack.ver";

class TPmBuildInfoACe : public TACeImplements<TPmConfigSectionACe, IPmBuildInfoACe> {
  PM_CLASS(TPmBuildInfoACe, TACeImplements<TPmConfigSectionACe, IPmBuildInfoACe>)
 public:
  bool HasHotfix() override;
  Integer GetHotfixVersion() override;
  Integer GetMajorVersion() override;
  Integer GetMinorVersion() override;
  Integer GetBuildVersion() override;
  String GetNationalLocalization() override;
  Integer GetSystemID() override;
  String GetRawSystemCode() override;
  String VersionString() override;
  String VersionStringWithHotFix() override;
  String BuildConfiguration() override;

 protected:
  // The base calls this while loading, after SetDefaults, once for each name that AddSections
  // gave.
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  String GetConfigFileName() override;
  void AddSections(TStrings* aSections) override;

 private:
  // Zero means no hotfix. Each load resets it before reading, so read it only while a TLoaded is
  // alive, or another thread's reload may show through.
  Integer fVersion = 0;
};
