/*
 * Answers questions about the running build from two kinds of source. The major, minor and build
 * numbers, the localization and the system codes come straight from global helpers and constants
 * and need no file. The hotfix number comes from the section file: its getters first create a
 * TLoaded, which takes the lock and makes the base class load the section, and then read fVersion.
 */
#include "appservices/uBuildInfoACe.h"

#include "appservices/uVers.h"
#include "runtime/iOstrelSystem.h"
#include "runtime/iZOZEncoding.h"
#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Format.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmBuildInfoACe)

bool TPmBuildInfoACe::HasHotfix() {
  TLoaded loaded(this);
  return fVersion != 0;
}

Integer TPmBuildInfoACe::GetHotfixVersion() {
  TLoaded loaded(this);
  return fVersion;
}

Integer TPmBuildInfoACe::GetMajorVersion() { return ::GetMajorVersion(); }
Integer TPmBuildInfoACe::GetMinorVersion() { return ::GetMinorVersion(); }
Integer TPmBuildInfoACe::GetBuildVersion() { return VersionBuild; }
String TPmBuildInfoACe::GetNationalLocalization() { return CFxLocalization::CountryCode(); }
Integer TPmBuildInfoACe::GetSystemID() { return ZOZOstrelSystem::SystemID(); }
String TPmBuildInfoACe::GetRawSystemCode() { return ZOZOstrelSystem::RawSystemCode(); }
String TPmBuildInfoACe::VersionString() { return GetVersionString(); }
String TPmBuildInfoACe::BuildConfiguration() { return VersionBuildConfiguration; }

String TPmBuildInfoACe::VersionStringWithHotFix() {
  if (!HasHotfix()) return VersionString();
  return Format(u"%d.%d.%d.%d%s", {GetMajorVersion(), GetMinorVersion(), GetBuildVersion(), GetHotfixVersion(),
                                   String(VersionSuffix)});
}

void TPmBuildInfoACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // The current value is the default, so a missing key keeps the 0 from SetDefaults.
  fVersion = aReader->ReadInteger(u"Version", fVersion);
}

void TPmBuildInfoACe::SetDefaults() {
  inherited::SetDefaults();
  fVersion = 0;
}

void TPmBuildInfoACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  // LogConfiguration already holds the lock here and the getter takes it again, so the lock must
  // stay reentrant.
  aLog->LogInteger(u"Version", GetHotfixVersion());
}

// Beside the module's own file, not beside the host program.
String TPmBuildInfoACe::GetConfigFileName() {
  return Trim(ExtractFileDir(os::GetModuleFileName(nullptr))) + u"\\" + ServicePackFileName;
}

void TPmBuildInfoACe::AddSections(TStrings* aSections) { aSections->Add(u"SERVICEPACK"); }
