// The Quarnel driver's settings: the folders, programs and file extensions by which the host
// writes the order files and reads the statement files, and the kind of the bank software.
#pragma once

#include "driver/fPmCustomHBPropertiesDialog.h"

class TPmCheckBox;
class TPmRadioGroup;

class TPmQuarnelPropertiesDialog : public TPmCustomHBPropertiesDialog {
  PM_CLASS(TPmQuarnelPropertiesDialog, TPmCustomHBPropertiesDialog)
 public:
  explicit TPmQuarnelPropertiesDialog(TComponent* AOwner = nullptr);

  void LoadingProperties(TPmParameters* AParams) override;
  void SavingProperties(TPmParameters* AParams) override;
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);

  // The height of the pages; the inherited import controls from 177 pixels down lie below it.
  static constexpr Integer kPageHeight = 161;

  TPmLabel* lblExportPath;
  TPmDirectoryEdit* edExportPath;
  TPmLabel* lblRunAfterExport;
  TPmEdit* edRunAfterExport;
  TPmLabel* lblFileNaming;
  TPmEdit* edOutFileExtension;
  TPmLabel* Label3;
  TPmEdit* edOutFileExtensionF;
  TPmLabel* Label1;
  TPmEdit* edShortAccountName;
  TPmLabel* lblImportPath;
  TPmDirectoryEdit* edImportPath;
  TPmLabel* lblRunBeforeImport;
  TPmEdit* edRunBeforeImport;
  TPmCheckBox* chkTrimZeros;
  TPmLabel* Label2;
  TPmEdit* edInFileExtension;
  TPmTabSheet* TabGeneral;
  TNCLPanel* pnGeneral;
  TPmRadioGroup* rgDriverKind;
};
