// The product line of this build and the texts and settings that differ between lines.
#pragma once

#include "runtime/iZOZEncoding.h"
#include "sys/system/Types.h"

class ZOZOstrelSystem {
 public:
  ZOZOstrelSystem() = delete;
  // The product-line id of this build.
  static Byte SystemID() { return 0; }
  static bool IsActualSystem(Byte systemID) { return systemID == SystemID(); }
  static bool IsSystemID3() { return IsActualSystem(3); }
  static bool IsSystemID2Or4() { return SystemID() == 2 || SystemID() == 4; }
  static bool IsSystemID10Or11() { return SystemID() == 10 || SystemID() == 11; }
  // The product line's name word (a file-name part without blanks); an unknown id
  // fails an assertion "Unknown system %d".
  static String SystemIdentification(Byte systemID);
  static String SystemIdentification() { return SystemIdentification(SystemID()); }
  // The short code of file names; the same assertion for an unknown id.
  static String FileNameCode(Byte systemID);
  static String FileNameCode() { return FileNameCode(SystemID()); }
  // Two-character edition codes; empty for an unknown id.
  static String RawSystemCode(Byte systemID);
  static String RawSystemCode() { return RawSystemCode(SystemID()); }
  static String InternalSystemCode(Byte systemID);
  static String InternalSystemCode() { return InternalSystemCode(SystemID()); }
  static String SystemOutCode(Byte systemID);
  static String SystemOutCode() { return SystemOutCode(SystemID()); }
  // The colour of hyperlinks as a colour value (blue in the high byte).
  static Integer SystemLinkColor(Byte systemID);
  static Integer SystemLinkColor() { return SystemLinkColor(SystemID()); }
  // The maker's contact texts by localization: one set for Czech and Slovak (their web
  // addresses differ), another for Switzerland; an unknown localization fails an assertion.
  static String OstrelEmail(CFxLocalization::TKind kind);
  static String OstrelEmail() { return OstrelEmail(CFxLocalization::Kind()); }
  static String OstrelWWWAddress(CFxLocalization::TKind kind);
  static String OstrelWWWAddress() { return OstrelWWWAddress(CFxLocalization::Kind()); }
  static String SystemEmailAddress(CFxLocalization::TKind kind);
  static String SystemEmailAddress() { return SystemEmailAddress(CFxLocalization::Kind()); }
  static String SystemWWWAddress(CFxLocalization::TKind kind);
  static String SystemWWWAddress() { return SystemWWWAddress(CFxLocalization::Kind()); }
};
