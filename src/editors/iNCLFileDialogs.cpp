/*
 * Builds the filter string of a file dialog for a given kind of file. Such a string alternates
 * captions and masks, separated by vertical bars. Most kinds list caption and extension pairs,
 * which one helper joins into that form, while entries with several masks are written out by hand.
 * The order of the pairs is the order in which the user sees them.
 */
#include "editors/iNCLFileDialogs.h"

#include <initializer_list>

#include "sys/system/Exceptions.h"

namespace {
// Each of these captions serves at least two kinds, so a change of wording shows in all of them.
const char16_t* const kAllFiles = u"Všechny soubory";
const char16_t* const kText = u"Textový soubor";
const char16_t* const kExcel5 = u"Excel 5";
const char16_t* const kXLSg = u"Excel 95 z grafické předlohy";
const char16_t* const kPDF = u"Portable Data Format";
const char16_t* const kPDFs = u"Portable Data Format s el. podpisem";
const char16_t* const kXLSX = u"Excel 2007";
const char16_t* const kCSV = u"Textový soubor s oddělovači";
const char16_t* const kRTF = u"Rich Text Format";
const char16_t* const kXMLFormat = u"XML formát";
const char16_t* const kCFG = u"Soubory CFG";

// A caption with its extension; no extension stands for all files.
struct TSub {
  // Only pointers are kept, so the strings must live until Join returns; literals do.
  const char16_t* caption;
  // Written without the dot, which Join adds in the mask.
  const char16_t* ext = nullptr;
};

// For the RTF editor the result is "Rich Text Format (rtf)|*.rtf|Textový soubor (txt)|*.txt".
String Join(std::initializer_list<TSub> subs) {
  String r;
  for (const TSub& s : subs) {
    // The first entry gets no bar in front; a stray one would shift captions and masks against
    // each other.
    if (!r.empty()) r += u'|';
    r += s.caption;
    if (s.ext)
      r += String(u" (") + s.ext + u")|*." + s.ext;
    else
      r += u" (*.*)|*.*";
  }
  return r;
}
}  // namespace

String GetFileDialogFilter(TNCLFileDialogFilterKind AKind) {
  using namespace NCLFileKinds;
  switch (AKind) {
    // Written out because Join gives an entry a single extension; here three masks share one
    // caption, separated by semicolons.
    case fdfExecutable: return u"Spustitelné soubory (exe, cmd, bat)|*.exe;*.cmd;*.bat";
    case fdfReportData: return Join({{ReportDataCaption, ReportDataExt}});
    case fdfWindowDefinition: return Join({{WindowDefinitionCaption, WindowDefinitionExt}});
    case fdfRTFEditor: return Join({{kRTF, u"rtf"}, {kText, u"txt"}});
    case fdfXLS: return Join({{kExcel5, u"xls"}});
    case fdfExportEditor: return Join({{ExportFormatCaption, ExportFormatExt}, {kText, u"txt"}});
    case fdfDataImport:
      return Join({{u"Pakovaný formát", PackedDataExt}, {u"Streamovaný formát", u"str"}, {kXMLFormat, u"xml"}});
    case fdfReportEditor: return Join({{ReportCaption, ReportExt}, {kText, u"txt"}});
    case fdfBackup: return Join({{BackupCaption, BackupExt}});
    case fdfExportFormat: return Join({{ExportFormatCaption, ExportFormatExt}});
    // Both PDF entries share one extension and so do both xls entries, so only the chosen filter's
    // index tells them apart. Counting from 1, as file dialogs do, plain PDF is 1, signed PDF 2,
    // Excel 5 is 4 and the template variant 5. Reordering the list changes these numbers.
    case fdfSaveReportToFile:
      return Join({{kPDF, u"pdf"}, {kPDFs, u"pdf"}, {kXLSX, u"xlsx"}, {kExcel5, u"xls"}, {kXLSg, u"xls"},
                   {kCSV, u"csv"}, {kText, u"txt"}, {kRTF, u"rtf"}, {u"Hypertext Markup Language", u"htm"}});
    case fdfXML: return Join({{kXMLFormat, u"xml"}});
    case fdfCFG: return Join({{kCFG, u"cfg"}});
    case fdfCFGandTXT: return Join({{kCFG, u"cfg"}, {kText, u"txt"}});
    case fdfDBF: return Join({{u"Soubory DBF", u"dbf"}});
    // The entry for all files comes last, so the specific formats are offered first.
    case fdfOpenOffice: return Join({{u"Soubory ODS", u"ods"}, {u"Soubory SXC", u"sxc"}, {kAllFiles}});
    case fdfBackupDefinition: return Join({{u"Definiční soubor zálohy", BackupDefinitionExt}});
    case fdfPatch: return Join({{u"Soubor záplaty", PatchExt}});
    case fdfInitData: return Join({{u"Soubory initdata", InitDataExt}});
    case fdfOtherBackup: return Join({{OtherBackupCaption, OtherBackupExt}});
    case fdfFDB: return Join({{u"Databáze FB", u"fdb"}});
    case fdfDBO: return Join({{u"DB Operace", u"dbo"}, {kAllFiles}});
    case fdfDEM: return Join({{u"Demodata", u"dem"}, {kAllFiles}});
    case fdfDBE: return Join({{u"DB Export", u"dbe"}, {kAllFiles}});
    case fdfTST: return Join({{u"Test", u"tst"}, {kAllFiles}});
    case fdfXLSg: return Join({{kXLSg, u"xls"}});
    case fdfPDF: return Join({{kPDF, u"pdf"}});
    case fdfPDFs: return Join({{kPDFs, u"pdf"}});
    case fdfRestriction: return Join({{RestrictionCaption, RestrictionExt}});
    case fdfAll: return Join({{kAllFiles}});
    case fdfXLSX: return Join({{kXLSX, u"xlsx"}});
    case fdfXLS_XLSM: return u"Excel 97-2003 a Excel 2007 s makry (xls, xlsm)|*.xls;*.xlsm";
    case fdfCSV: return Join({{kCSV, u"csv"}});
  }
  // Each case returns, so only a value without a case gets here. A new kind needs its own case
  // above; if the assertion lets execution continue, the filter is empty.
  PM_ASSERT(false, u"Unknown file dialog filter kind");
  return {};
}
