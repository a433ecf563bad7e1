// Database localization: character sets, collations and the national-literal prefix per
// localization kind and server kind.
#pragma once

#include "runtime/iZOZEncoding.h"
#include "sys/system/Types.h"

class CFxDatabaseLocalization {
 public:
  CFxDatabaseLocalization() = delete;
  using TKind = CFxLocalization::TKind;
  static String FB_Ansi_Charset(TKind AKind);
  static String FB_Unicode_Charset(TKind AKind);
  static String FB_Ansi_Collation(TKind AKind);
  static String FB_Unicode_Collation_Case_Insensitive(TKind AKind);
  static String FB_Unicode_Collation_Case_Sensitive(TKind AKind);
  static String FB_Unicode_Collation_Locale(TKind AKind);
  static String MSSQL_Ansi_Collation(TKind AKind);
  static String MSSQL_Unicode_Collation_Case_Insensitive(TKind AKind);
  static String MSSQL_Unicode_Collation_Case_Sensitive(TKind AKind);
  static String ORA_Unicode_Collation_Case_Insensitive(TKind AKind);
  static String ORA_Unicode_Collation_Case_Sensitive(TKind AKind);
  static String ORA_NLS_SORT_SessionParameter(TKind AKind);
};

namespace iDBTypes {

// Server kinds and case modes as the callers pass them.
constexpr Byte stFirebird = 0, stOracle = 1, stMSSQL = 2;
constexpr Byte cmUnicodeCI = 0, cmUnicodeCS = 1, cmAnsi = 2;

// "COLLATE <name>" or ""; a case mode or server kind above 2 fails an assertion.
String CollateClause(Byte ACaseMode, Byte AServerKind, CFxLocalization::TKind AKind);
// "N" for the codes 11 to 13 when the national-character setting asks for it, else "".
// A code above 13 fails an assertion.
String NationalStringPrefix(Byte AFieldType);

// The national-character setting, set by the unit's initialisation from the build's
// system id (1 for id 2, 2 for id 4, else 0); tests change it.
Byte NationalCharSetting();
void SetNationalCharSetting(Byte AValue);

// The database server kind of the installation (stFirebird, stOracle or stMSSQL), set once
// by the unit's initialisation from the build's product line; read only afterwards.
Byte DatabaseServerKind();

// Upward hook: whether the client settings force the Czech names. The client settings
// unit installs it; without it the given kind is used. Returns the previous hook.
using TUseCzechCollateQuery = bool (*)();
TUseCzechCollateQuery SetUseCzechCollateQuery(TUseCzechCollateQuery AQuery);

}  // namespace iDBTypes

void InitializeDBTypes();
