/*
 * Turns a product-line id or a localization kind into the names, codes, link colour and contact
 * texts that go with it. The functions keep no changing state and can be called in any order.
 * Names, file codes and colours fail an assertion for an unknown id, while the edition codes come
 * back empty.
 */
#include "runtime/iOstrelSystem.h"

#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"

namespace {

// The switches for the edition codes do not ask this function, so a new id has to be added both
// here and there.
bool IsKnown(Byte id) { return id == 0 || id == 2 || id == 3 || id == 4 || id == 10; }

[[noreturn]] void UnknownSystem(Byte id) {
  PM_ASSERT(false, Format(u"Unknown system %d", {static_cast<int>(id)}));
  // A [[noreturn]] function must not return, so this throw covers the case that the assertion lets
  // control through.
  throw EAssertionFailed();  // not reached
}

// The edition codes.
constexpr const char16_t* kCodeMain = u"PL";
constexpr const char16_t* kCodeVelt = u"PV";
constexpr const char16_t* kCodeService = u"PS";
constexpr const char16_t* kCodeKit = u"PK";

}  // namespace

String ZOZOstrelSystem::SystemIdentification(Byte systemID) {
  // Only 10 has a name of its own: 2 gives "Pellam", 1 fails the assertion.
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
  // Differs from the raw code for 4 alone, which becomes "PV" instead of "PK"; an unknown id stays
  // empty.
  return systemID == 4 ? String(kCodeVelt) : RawSystemCode(systemID);
}

// Folds the four raw codes into two: 3 goes from "PS" to "PL" and 4 from "PK" to "PV".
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
  // Blue 255, green 0 and red 0 for every known id; the id is only checked.
  return 0xFF0000;
}

namespace {
struct TContacts {
  const char16_t* OstrelEmail;
  const char16_t* OstrelWWW;
  const char16_t* SystemEmail;
  const char16_t* SystemWWW;
};
const TContacts& Contacts(CFxLocalization::TKind kind) {
  // The sets are static, so the returned reference stays valid after the call.
  static const TContacts czech{u"info@ostrel.example", u"www.ostrel.example/cz", u"pellam@ostrel.example",
                               u"www.ostrel.example/cz/pellam"};
  static const TContacts slovak{u"info@ostrel.example", u"www.ostrel.example/sk", u"pellam@ostrel.example",
                                u"www.ostrel.example/sk/pellam"};
  static const TContacts swiss{u"info.ch@ostrel.example", u"www.ostrel.example/ch", u"pellam.ch@ostrel.example",
                               u"www.ostrel.example/ch/pellam"};
  switch (kind) {
    case CFxLocalization::lkCzech: return czech;
    case CFxLocalization::lkSlovak: return slovak;
    case CFxLocalization::lkSwitzer: return swiss;
  }
  // Reached only by a kind outside the three cases; a new kind needs a set and a case above.
  PM_ASSERT(false, CFxLocalization::UnknownLocalizationText());
  return czech;  // not reached
}
}  // namespace

String ZOZOstrelSystem::OstrelEmail(CFxLocalization::TKind kind) { return Contacts(kind).OstrelEmail; }
String ZOZOstrelSystem::OstrelWWWAddress(CFxLocalization::TKind kind) { return Contacts(kind).OstrelWWW; }
String ZOZOstrelSystem::SystemEmailAddress(CFxLocalization::TKind kind) { return Contacts(kind).SystemEmail; }
String ZOZOstrelSystem::SystemWWWAddress(CFxLocalization::TKind kind) { return Contacts(kind).SystemWWW; }
