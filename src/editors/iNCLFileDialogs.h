// The file-dialog filters by kind.
#pragma once

#include "sys/system/Types.h"

// Numbers the kinds of file-dialog filter and holds the caption and extension texts of the
// system's own file kinds. A caller passes one kind to GetFileDialogFilter and gets its filter
// text back. No enumerator has an explicit value, so the ordinal is the position, from
// fdfExecutable at 0 to fdfCSV at 32; inserting or moving one shifts the ordinals behind it.
enum TNCLFileDialogFilterKind : uint8_t {
  fdfExecutable, fdfReportData, fdfWindowDefinition, fdfRTFEditor, fdfXLS, fdfExportEditor, fdfDataImport,
  fdfReportEditor, fdfBackup, fdfExportFormat, fdfSaveReportToFile, fdfXML, fdfCFG, fdfCFGandTXT, fdfDBF,
  fdfOpenOffice, fdfBackupDefinition, fdfPatch, fdfInitData, fdfOtherBackup, fdfFDB, fdfDBO, fdfDEM, fdfDBE,
  fdfTST, fdfXLSg, fdfPDF, fdfPDFs, fdfRestriction, fdfAll, fdfXLSX, fdfXLS_XLSM, fdfCSV
};

// The system's own file kinds: one caption and one extension each.
namespace NCLFileKinds {
// Extensions are kept bare, without dot or wildcard, so code that builds a mask such as *.rdt has
// to add them.
inline constexpr const char16_t* ReportDataCaption = u"Data sestavy";
inline constexpr const char16_t* ReportDataExt = u"rdt";
inline constexpr const char16_t* WindowDefinitionCaption = u"Definice okna";
inline constexpr const char16_t* WindowDefinitionExt = u"wdf";
inline constexpr const char16_t* ExportFormatCaption = u"Exportní formát";
inline constexpr const char16_t* ExportFormatExt = u"exf";
// Like backup definitions, patches and init data, this kind has an extension here but no caption.
inline constexpr const char16_t* PackedDataExt = u"pak";
inline constexpr const char16_t* ReportCaption = u"Sestava";
inline constexpr const char16_t* ReportExt = u"rep";
inline constexpr const char16_t* BackupCaption = u"Soubory zálohy";
inline constexpr const char16_t* BackupExt = u"bkp";
inline constexpr const char16_t* BackupDefinitionExt = u"bdf";
inline constexpr const char16_t* PatchExt = u"ptc";
inline constexpr const char16_t* InitDataExt = u"idt";
inline constexpr const char16_t* OtherBackupCaption = u"Soubory zálohy jiného formátu";
inline constexpr const char16_t* OtherBackupExt = u"obk";
inline constexpr const char16_t* RestrictionCaption = u"Definice omezení";
inline constexpr const char16_t* RestrictionExt = u"rst";
}  // namespace NCLFileKinds

// The filter text of the kind; any other ordinal is an assertion failure.
String GetFileDialogFilter(TNCLFileDialogFilterKind AKind);
