// The settings dialog that every bank driver's own dialog derives from: the encodings of the
// order and statement files, the default statement file, what happens to a statement file
// after processing and a tab for signing orders. Three switches decide what a driver offers.
#pragma once

#include <map>

#include "frames/fModalDialog.h"
#include "driver/iZUVCryptObjects.h"

class TPmLabel;
class TPmEdit;
class TPmDirectoryEdit;
class TPmComboBox;
class TPmPageControl;
class TPmTabSheet;
class TPmButton;
class TPmParameters;
class TCustomEdit;

class TPmCustomHBPropertiesDialog : public TModalDialog {
  PM_CLASS(TPmCustomHBPropertiesDialog, TModalDialog)
 public:
  explicit TPmCustomHBPropertiesDialog(TComponent* AOwner = nullptr);
  // Closes the loading bracket the constructor opened, before the create event runs.
  void AfterConstruction() override;

  // The driver's blob keeps the settings; the dialog stores nothing of its own.
  bool AutoStoreProperties() override { return false; }
  void AfterLoadingProperties() override;
  void LoadingProperties(TPmParameters* AParams) override;
  void SavingProperties(TPmParameters* AParams) override;
  bool Validate() override;
  virtual bool SupportEncoding() { return false; }
  virtual bool SupportDefaultImportFileName() { return false; }
  virtual bool SupportExportSignature() { return false; }

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void btnDefaultClick(TObject* Sender);
  void cbStatementFileAfterProcessChange(TObject* Sender);
  void UpdateStatementFileMoveState();

  TPmPageControl* pgcMain;
  TPmTabSheet* tabExport;
  TPmTabSheet* tabImport;
  TNCLPanel* pnExport;
  TNCLPanel* pnImport;
  TPmLabel* lblExportEncoding;
  TPmLabel* lblImportEncoding;
  TPmComboBox* cbImportEncoding;
  TPmComboBox* cbExportEncoding;
  TPmLabel* lblDefaultImportFileName;
  TPmEdit* edDefaultImportFileName;
  TPmTabSheet* tabSignature;
  TPmPageControl* pgcSignature;
  TPmTabSheet* tabExportSignature;
  TNCLPanel* pnExportSignature;
  TNCLPanel* pnButtonsLeft;
  TPmButton* btnDefault;
  TPmLabel* lblFileAfterProcess;
  TPmComboBox* cbStatementFileAfterProcess;
  TPmDirectoryEdit* edStatementFileMoveToDirectory;
  TPmLabel* lblStatementFileMoveToDirectory;

 protected:
  // Fills the after-processing list with its three captions and the values "0", "1", "2".
  void FillStatementFileAfterProcessItems();
  // Builders for the derived forms, which lay out their own controls the same way.
  TPmLabel* NewLabel(TWinControl* AParent, const String& AName, const String& ACaption, Integer ALeft, Integer ATop,
                     const String& AHint = String());
  TPmEdit* NewEdit(TWinControl* AParent, const String& AName, Integer ALeft, Integer ATop, Integer AWidth,
                   Integer ATabOrder);
  TPmDirectoryEdit* NewDirectoryEdit(TWinControl* AParent, const String& AName, Integer ALeft, Integer ATop,
                                     Integer AWidth, Integer ATabOrder);
  TPmComboBox* NewComboBox(TWinControl* AParent, const String& AName, Integer ATop, Integer ATabOrder);
  TPmTabSheet* NewTab(TPmPageControl* APages, const String& AName, const String& ACaption);
  TNCLPanel* NewPagePanel(TWinControl* AParent, const String& AName);
  // Widens the form, its pages and the controls reaching a page's right margin until every
  // label, check box and radio item shows its whole text in the font it paints with, and the
  // edit beside a label starts after the label's text. Fonts differ from the designed ones.
  void FitToTexts();
  // Path fields: the stored path (or the program of a command) shown with "/", its drive
  // letter kept; read back unchanged while the field still shows it, else as typed with "\".
  void ShowStoredPath(TCustomEdit* AEdit, const String& AStored, bool ACommand = false);
  String StoredPath(TCustomEdit* AEdit) const;

  IPtr<IPmCryptCertStores> fCertSystemStores;

 private:
  struct TStoredPath {
    String Stored, Shown;
    bool Command = false;
  };
  std::map<const TCustomEdit*, TStoredPath> fStoredPaths;
  // A chosen folder is shown as the field shows paths.
  void DirectoryChosen(TObject* Sender, String& AName, bool& AAction);
};
