// The compiled version of this build.
#pragma once

#include "sys/system/Types.h"

inline constexpr Integer VersionMajor = 24;
inline constexpr Integer VersionMinor = 0;
inline constexpr Integer VersionBuild = 11;
inline constexpr const char16_t* VersionSuffix = u"";
inline constexpr const char16_t* VersionBuildConfiguration = u"release";

enum TPmBuildKind : Byte { bkDevelopment, bkProduction };
inline constexpr TPmBuildKind VersionBuildKind = bkDevelopment;

// "24.0.11": major, minor, build and the suffix.
String GetVersionString();
Integer GetMajorVersion();
Integer GetMinorVersion();
TPmBuildKind GetBuildKind();
// "development", "production"; another value is a programming error (assertion).
String BuildKindName(TPmBuildKind aKind);
