#include "runtime/iOstrelSystem.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"

namespace {

bool IsKnown(Byte id) { return id == 0 || id == 2 || id == 3 || id == 4 || id == 10; }

[[noreturn]] void UnknownSystem(Byte id) {
  PM_ASSERT(false, Format(u"Unknown system %d", {static_cast<int>(id)}));
  throw EAssertionFailed();  // not reached
}

// The edition codes.
constexpr const char16_t* kCodeMain = u"PL";
constexpr const char16_t* kCodeVelt = u"PV";
constexpr const char16_t* kCodeService = u"PS";
constexpr const char16_t* kCodeKit = u"PK";

}  // namespace

String ZOZOstrelSystem::SystemIdentification(Byte systemID) {
  if (systemID == 10) return u"PellamVelt";
  if (!IsKnown(systemID)) UnknownSystem(systemID);
  return u"Pellam";
}

String ZOZOstrelSystem::FileNameCode(Byte systemID) {
  if (!IsKnown(systemID)) UnknownSystem(systemID);
  return u"PLM";
}

String ZOZOstrelSystem::RawSystemCode(Byte systemID) {
  switch (systemID) {
    case 0: return kCodeMain;
    case 2:
    case 10: return kCodeVelt;
    case 3: return kCodeService;
    case 4: return kCodeKit;
    default: return String();
  }
}

String ZOZOstrelSystem::InternalSystemCode(Byte systemID) {
  return systemID == 4 ? String(kCodeVelt) : RawSystemCode(systemID);
}

String ZOZOstrelSystem::SystemOutCode(Byte systemID) {
  switch (systemID) {
    case 0:
    case 3: return kCodeMain;
    case 2:
    case 4:
    case 10: return kCodeVelt;
    default: return String();
  }
}

Integer ZOZOstrelSystem::SystemLinkColor(Byte systemID) {
  if (!IsKnown(systemID)) UnknownSystem(systemID);
  return 0xFF0000;
}
