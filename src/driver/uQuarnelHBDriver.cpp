/*
 * Supplies the driver object behind the module's exports, with its bank number, settings dialog
 * and table of settings keys. The initialise and finalise functions create and free the global
 * HBDriver that the exports test for null before each call.
 */
#include "driver/uQuarnelHBDriver.h"

#include "driver/fPmQuarnelPropertiesDialog.h"

PM_CLASS_IMPL(TPmQuarnelHBDriver)

Integer TPmQuarnelHBDriver::GetBankInfo() {
  TOwned<TPmParameters> params(New<TPmParameters>());
  PropertiesToParams(params.get());
  // An absent key reads as 0 and so gives 9, in step with the "0" default in the key table below;
  // a stored 3 gives -1.
  switch (params->ParamAsInteger(u"DriverKind", 0)) {
    case 0:
      return 9;   // "ČSOB (CZ)"
    case 1:
      return 13;  // "ING Bank (CZ)"
    case 2:
      return 2;   // "UniCredit Bank (CZ)"
    default:
      return -1;
  }
}

TModalDialog* TPmQuarnelHBDriver::CreatePropertiesDialog() { return New<TPmQuarnelPropertiesDialog>(); }

std::span<const TPmQuarnelSettingKey> QuarnelSettingKeys() {
  // Static because the returned span only points at the array; a local one would be gone on
  // return.
  static const TPmQuarnelSettingKey keys[] = {
      {u"SupportEncoding", dtBoolean, nullptr},
      {u"ImportEncoding", dtInteger, u"0"},
      {u"ExportEncoding", dtInteger, u"0"},
      {u"SupportDefaultImportFileName", dtBoolean, nullptr},
      {u"DefaultImportFileName", dtString, u""},
      {u"SupportExportSignature", dtBoolean, nullptr},
      {u"StatementFileAfterProcess", dtInteger, u"0"},
      {u"StatementFileMoveToDirectory", dtString, u""},
      {u"ExportPath", dtString, u""},
      {u"RunAfterExport", dtString, u""},
      {u"ImportPath", dtString, u""},
      {u"RunBeforeImport", dtString, u""},
      {u"TrimZeros", dtBoolean, u"True"},
      {u"ShortAccountName", dtString, u""},
      {u"OutFileExtension", dtString, u"CFD"},
      {u"OutFileExtensionF", dtString, u"CFA"},
      {u"InFileExtension", dtString, u"STA"},
      {u"DriverKind", dtInteger, u"0"},
  };
  return keys;
}

void InitializeQuarnelHBDriver() { HBDriver = New<TPmQuarnelHBDriver>(); }

void FinalizeQuarnelHBDriver() { FreeAndNil(HBDriver); }
