// Exporting the grid's list to a spreadsheet program: the conversions, the office suite's
// helpers, the window activation, and the data parameters a data set may offer so that the
// export reads only the marked rows in one pass.
#pragma once

#include "persistence/uParams.h"
#include "sys/system/Guid.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Types.h"
#include "sys/system/Variant.h"

// The parameters a data data set reads its rows by. The export puts a tree with the member
// "_AllowedStrings" (an object member holding the list of IDs) in, walks the rows and puts
// the former parameters back.
struct IPmDataParametersAccess : IInterface {
  static constexpr TGUID IID = "{FBA9C912-1B2A-4690-92F4-BC3E547241C5}"_guid;
  // The parameters the rows are read by now; the data set keeps them.
  virtual TPmParameters* GetDataParameters() = 0;
  // Takes a copy of AParams and reads the rows again by them.
  virtual void SetDataParameters(TPmParameters* AParams) = 0;
};

extern const Char* const rsPmDBGridExportWait;          // "Načítám data"
extern const Char* const rsPmDBGridExportPreparing;     // "Příprava dat pro tabulkový procesor"
extern const Char* const rsPmDBGridExportError;         // "Chyba"
extern const Char* const rsPmDBGridExportNoSpreadsheet; // "Nebyl nalezen žádný tabulkový procesor."
extern const Char* const rsPmDBGridExportExcelFailed;   // "Nepodařilo se spustit aplikaci MS-Excel."
extern const Char* const rsPmDBGridExportOfficeFailed;  // "Nepodařilo se spustit aplikaci OpenOffice."

// A display format as the spreadsheet's number format: "" gives "@" (text); otherwise the
// part before ";" gives "# ##0" with a "," in it, else "0", followed by "," and as many
// "0" as stand after its first "." (none without them). Never raises.
String iConvertDisplayFormatToExcelFormat(const String& ADisplayFormat);

// A property value structure of the office suite, made by its service manager.
Variant iCreateOOValue(const Variant& AOOApp, const String& AName, const Variant& AValue);

// The document's key of a number format, added when it has none; 4 when it cannot be added.
Variant iGetOONumberFormatId(const Variant& AOOApp, const Variant& AOODoc, const String& ANumberFormat);

// Brings the top-level window of that title to the front (restoring it when minimized);
// False when there is none.
bool WinActivate(const String& AWinTitle);

// The file URL the office suite loads a local file by.
String FileNameToOfficeURL(const String& AFileName);
