/*
 * Supplies the character set and collation names for SQL text by language kind and server kind.
 * Each localization function holds a row of three names from which Pick takes one, and
 * CollateClause selects the function and puts COLLATE before its result. InitializeDBTypes derives
 * the process-wide server kind and national character setting from the system; they are atomic, so
 * threads may read them while they are set.
 */
#include "runtime/iDBTypes.h"

#include <atomic>

#include "runtime/iOstrelSystem.h"
#include "sys/system/Exceptions.h"

namespace {

// These have their values before any code runs, so a call ahead of InitializeDBTypes sees setting
// 0, Firebird and no query.
constinit std::atomic<Byte> gNationalChar{0};
constinit std::atomic<Byte> gServerKind{iDBTypes::stFirebird};
constinit std::atomic<iDBTypes::TUseCzechCollateQuery> gUseCzechCollate{nullptr};

using TRow = const char16_t* const[3];  // lkCzech, lkSlovak, lkSwitzer

String Pick(const TRow& row, CFxLocalization::TKind kind) {
  // The client settings may force the Czech names; asked anew on every call.
  iDBTypes::TUseCzechCollateQuery q = gUseCzechCollate.load();
  if (q && q()) kind = CFxLocalization::lkCzech;
  // As unsigned, a negative kind becomes a large number, so one comparison catches it too; a kind
  // outside the row gives the empty text.
  unsigned i = static_cast<unsigned>(kind);
  return i < 3 ? String(row[i]) : String();
}

}  // namespace

// The names must stand in the order of the TKind values, because Pick uses the kind as the index.
#define PM_DBLOC(NAME, CZ, SK, CH)                                  \
  String CFxDatabaseLocalization::NAME(TKind AKind) {              \
    static constexpr TRow row = {CZ, SK, CH};                      \
    return Pick(row, AKind);                                       \
  }

PM_DBLOC(FB_Ansi_Charset, u"WIN1250", u"WIN1250", u"WIN1252")
PM_DBLOC(FB_Unicode_Charset, u"UTF8", u"UTF8", u"UTF8")
PM_DBLOC(FB_Ansi_Collation, u"PXW_CSY", u"PXW_CSY", u"PXW_INTL850")
PM_DBLOC(FB_Unicode_Collation_Case_Insensitive, u"UNICODE_LOCALE_CI", u"UNICODE_LOCALE_CI", u"UNICODE_LOCALE_CI")
PM_DBLOC(FB_Unicode_Collation_Case_Sensitive, u"UNICODE_LOCALE_CS", u"UNICODE_LOCALE_CS", u"UNICODE_LOCALE_CS")
PM_DBLOC(FB_Unicode_Collation_Locale, u"cs_CZ", u"sk_SK", u"de_CH")
PM_DBLOC(MSSQL_Ansi_Collation, u"Czech_CS_AS", u"Slovak_CS_AS", u"Latin1_General_CS_AS")
PM_DBLOC(MSSQL_Unicode_Collation_Case_Insensitive, u"Czech_CI_AS", u"Slovak_CI_AS", u"Latin1_General_CI_AS")
PM_DBLOC(MSSQL_Unicode_Collation_Case_Sensitive, u"Czech_CS_AS", u"Slovak_CS_AS", u"Latin1_General_CS_AS")
PM_DBLOC(ORA_Unicode_Collation_Case_Insensitive, u"XCZECH_CI", u"XSLOVAK_CI", u"XGERMAN_CI")
PM_DBLOC(ORA_Unicode_Collation_Case_Sensitive, u"XCZECH", u"XSLOVAK", u"XGERMAN")
PM_DBLOC(ORA_NLS_SORT_SessionParameter, u"CZECH", u"SLOVAK", u"SWISS")

#undef PM_DBLOC

namespace iDBTypes {

// Oracle with cmUnicodeCI and lkSlovak gives "COLLATE XSLOVAK_CI", or "COLLATE XCZECH_CI" while
// the query forces Czech. An empty result means that no clause is to be added.
String CollateClause(Byte ACaseMode, Byte AServerKind, CFxLocalization::TKind AKind) {
  using L = CFxDatabaseLocalization;
  const String collate = u"COLLATE ";
  switch (AServerKind) {
    case stFirebird:
      if (ACaseMode == cmUnicodeCI) return collate + L::FB_Unicode_Collation_Case_Insensitive(AKind);
      if (ACaseMode == cmUnicodeCS) return collate + L::FB_Unicode_Collation_Case_Sensitive(AKind);
      if (ACaseMode == cmAnsi) return collate + L::FB_Ansi_Collation(AKind);
      PM_ASSERT(false);
      break;
    case stOracle:
      if (ACaseMode == cmUnicodeCI) return collate + L::ORA_Unicode_Collation_Case_Insensitive(AKind);
      if (ACaseMode == cmUnicodeCS) return collate + L::ORA_Unicode_Collation_Case_Sensitive(AKind);
      if (ACaseMode == cmAnsi) return String();  // the ANSI columns take the database's collation
      PM_ASSERT(false);
      break;
    case stMSSQL:
      if (ACaseMode == cmUnicodeCI) return collate + L::MSSQL_Unicode_Collation_Case_Insensitive(AKind);
      if (ACaseMode == cmUnicodeCS) return collate + L::MSSQL_Unicode_Collation_Case_Sensitive(AKind);
      if (ACaseMode == cmAnsi) return collate + L::MSSQL_Ansi_Collation(AKind);
      PM_ASSERT(false);
      break;
    default:
      PM_ASSERT(false);
  }
  return String();
}

String NationalStringPrefix(Byte AFieldType) {
  // Types up to 10 take no prefix whatever the setting. Types 11 to 13 take N under setting 1 or
  // 2: type 12 gives "N" under 2 and nothing under 0.
  if (AFieldType <= 10) return String();
  PM_ASSERT(AFieldType <= 13);
  Byte setting = gNationalChar.load();
  if (setting == 0) return String();
  PM_ASSERT(setting == 1 || setting == 2);
  return u"N";
}

Byte NationalCharSetting() { return gNationalChar.load(); }
void SetNationalCharSetting(Byte AValue) { gNationalChar = AValue; }

Byte DatabaseServerKind() { return gServerKind.load(std::memory_order_relaxed); }

// Returns the query set before, so a caller can put it back later; null ends the forcing of Czech
// names.
TUseCzechCollateQuery SetUseCzechCollateQuery(TUseCzechCollateQuery AQuery) { return gUseCzechCollate.exchange(AQuery); }

}  // namespace iDBTypes

void InitializeDBTypes() {
  Byte id = ZOZOstrelSystem::SystemID();
  // System id 2 gives setting 1, id 4 gives 2 and any other 0, which turns the N prefix off.
  iDBTypes::SetNationalCharSetting(id == 2 ? 1 : id == 4 ? 2 : 0);
  // System 2 is asked first and so wins over 4; when neither applies, the kind is Firebird.
  gServerKind = ZOZOstrelSystem::IsActualSystem(2)   ? iDBTypes::stOracle
                : ZOZOstrelSystem::IsActualSystem(4) ? iDBTypes::stMSSQL
                                                     : iDBTypes::stFirebird;
}
