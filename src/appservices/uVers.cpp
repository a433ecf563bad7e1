/*
 * Answers version queries from constants compiled in from the header, so a new value needs a
 * rebuild.
 */
#include "appservices/uVers.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"

namespace {
// Indexed by the TPmBuildKind value, so the order must follow the enum: 0 is development, 1 is
// production.
constexpr const char16_t* kBuildKindNames[] = {u"development", u"production"};
}

String GetVersionString() {
  return Format(u"%d.%d.%d%s", {VersionMajor, VersionMinor, VersionBuild, String(VersionSuffix)});
}

Integer GetMajorVersion() { return VersionMajor; }
Integer GetMinorVersion() { return VersionMinor; }
TPmBuildKind GetBuildKind() { return VersionBuildKind; }

String BuildKindName(TPmBuildKind aKind) {
  // Keeps the index inside the two-entry table, since a cast can put any byte into the enum.
  PM_ASSERT(aKind <= bkProduction, u"Unknown build kind");
  return kBuildKindNames[aKind];
}
