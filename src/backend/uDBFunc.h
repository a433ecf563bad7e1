// Multi-dialect SQL: texts kept in one form with server sections, Oracle trigger notation,
// collation macros and national character types, adapted to one database server.
#pragma once

#include "runtime/iZOZEncoding.h"
#include "sys/system/Types.h"

// The text adapted to the installation's server kind (iDBTypes::DatabaseServerKind).
// With ASetTerm an Oracle execute-procedure block is wrapped in terminator lines.
String AdaptSQLToDatabaseType(const String& AText, bool ASetTerm);
// The same for a given server kind (0, 1 or 2; any other fails an assertion).
String AdaptSQLToDatabaseType(const String& AText, bool ASetTerm, Byte AServerKind);

// The collation macros for the installation's server kind and the build's localization.
String ReplaceCollationMacros(const String& AText);
String ReplaceCollationMacros(const String& AText, Byte AServerKind, CFxLocalization::TKind ALocalization);
