/*
 * Adds the Quarnel driver's own fields to the inherited export and import pages and a general page
 * for the kind of driver. The constructor runs after the base one, so it can place controls on the
 * inherited panels and renumber the tab order. FormCreate and FormShow finish the caption and the
 * size once the controls exist. LoadingProperties and SavingProperties do the inherited part first
 * and then carry the driver's own parameters; paths and commands go through ShowStoredPath and
 * StoredPath.
 */
#include "driver/fPmQuarnelPropertiesDialog.h"

#include "controls/uNCLPanel.h"
#include "editors/uPmCheckBox.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uPmEdit.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmRadioGroup.h"
#include "persistence/uParams.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(TPmQuarnelPropertiesDialog)

TPmQuarnelPropertiesDialog::TPmQuarnelPropertiesDialog(TComponent* AOwner) : inherited(AOwner) {
  SetName(u"PmQuarnelPropertiesDialog");
  // Replaces the larger size set by the base constructor. The width holds the page control with a
  // margin of 5 on both sides: 5 + 314 + 5 = 324.
  SetClientSize(324, 232);

  lblExportPath = NewLabel(pnExport, u"lblExportPath", u"Cesta pro ukládání vygenerovaného platebního příkazu:", 8, 4);
  edExportPath = NewDirectoryEdit(pnExport, u"edExportPath", 8, 20, 290, 0);
  lblRunAfterExport = NewLabel(pnExport, u"lblRunAfterExport", u"Po exportu spustit:", 8, 46);
  edRunAfterExport = NewEdit(pnExport, u"edRunAfterExport", 8, 62, 290, 1);
  lblFileNaming = NewLabel(pnExport, u"lblFileNaming", u"Přípona souboru tuzemského příkazu :", 8, 92);
  edOutFileExtension = NewEdit(pnExport, u"edOutFileExtension", 218, 88, 80, 2);
  Label3 = NewLabel(pnExport, u"Label3", u"Přípona souboru zahraničního příkazu :", 8, 116);
  edOutFileExtensionF = NewEdit(pnExport, u"edOutFileExtensionF", 218, 112, 80, 4);
  Label1 = NewLabel(pnExport, u"Label1", u"Krátké označení účtu:", 8, 140);
  edShortAccountName = NewEdit(pnExport, u"edShortAccountName", 150, 136, 148, 3);
  edShortAccountName->SetMaxLength(20);
  // The inherited encoding box was given tab order 0; it now follows the driver's own fields.
  cbExportEncoding->SetTabOrder(5);

  lblImportPath = NewLabel(pnImport, u"lblImportPath", u"Cesta k datům bankovního výpisu:", 8, 4);
  edImportPath = NewDirectoryEdit(pnImport, u"edImportPath", 8, 20, 290, 0);
  lblRunBeforeImport = NewLabel(pnImport, u"lblRunBeforeImport", u"Před importem spustit:", 8, 46);
  edRunBeforeImport = NewEdit(pnImport, u"edRunBeforeImport", 8, 62, 290, 1);
  chkTrimZeros = New<TPmCheckBox>(this);
  chkTrimZeros->SetName(u"chkTrimZeros");
  chkTrimZeros->SetParent(pnImport);
  chkTrimZeros->SetBounds(8, 90, 290, 17);
  chkTrimZeros->SetCaption(u"Ořezávat nuly zleva u variabilního symbolu");
  chkTrimZeros->SetTabOrder(2);
  Label2 = NewLabel(pnImport, u"Label2", u"Přípona souboru:", 8, 120);
  edInFileExtension = NewEdit(pnImport, u"edInFileExtension", 218, 116, 80, 3);
  // The inherited import controls follow the driver's own in the tab order.
  cbImportEncoding->SetTabOrder(4);
  edDefaultImportFileName->SetTabOrder(5);
  cbStatementFileAfterProcess->SetTabOrder(6);
  edStatementFileMoveToDirectory->SetTabOrder(7);

  TabGeneral = NewTab(pgcMain, u"TabGeneral", u"Ob&ecné");
  pnGeneral = NewPagePanel(TabGeneral, u"pnGeneral");
  rgDriverKind = New<TPmRadioGroup>(this);
  rgDriverKind->SetName(u"rgDriverKind");
  rgDriverKind->SetParent(pnGeneral);
  rgDriverKind->SetBounds(8, 8, 290, 89);
  rgDriverKind->SetCaption(u"Druh ovladače");
  // The position of an item is what is saved as DriverKind, so a new kind belongs at the end of
  // the list.
  for (const char16_t* item : {u"Ovladač pro ČS&OB", u"Ovladač pro &ING Barings", u"Ovladač pro &UniCredit Bank"})
    rgDriverKind->Items()->Add(item);
  rgDriverKind->SetTabOrder(0);
  // The smaller form: pages 161 pixels high (FormShow fits the height to the tabs), and under a
  // custom style a tab band of 22 pixels with the caption and its marker inside it, narrow
  // enough for the three tabs side by side.
  pgcMain->SetAlign(alNone);
  // The height is only a first estimate, 189 in all, which FormShow corrects. With no alignment
  // the page control does not follow the form, so FitToTexts widens it itself.
  pgcMain->SetBounds(5, 5, 314, 161 + 28);
  pgcMain->SetStyledTabHeight(22);
  pgcMain->SetStyledTabTextTopOffset(0);
  pgcMain->SetStyledTabHighlightTopOffset(1);
  pgcMain->SetStyledTabUnderlineToClientOffset(2);
  pgcMain->SetStyledTabUnderlineThickness(2);
  pgcMain->SetStyledTabFontSize(8);
  pgcMain->SetStyledTabPadding(8);

  // Takes the place of the handler set by the base constructor, so FormCreate below has to call
  // the inherited one.
  OnCreate = TNotifyEvent(this, &TPmQuarnelPropertiesDialog::FormCreate);
  OnShow = TNotifyEvent(this, &TPmQuarnelPropertiesDialog::FormShow);
}

// The height is corrected by what the active page lacks: with kPageHeight at 161, a page of 155 in
// a control of 189 gives 189 + 161 - 155 = 195. Showing the form again then adds nothing.
void TPmQuarnelPropertiesDialog::FormShow(TObject* Sender) {
  // The tabs' windows exist now: what they take above and below a page is known.
  if (TPmTabSheet* page = pgcMain->ActivePage()) pgcMain->SetHeight(pgcMain->Height() + kPageHeight - page->ClientHeight());
  // Comes after the height is set, because FitToTexts leaves out controls that start below the
  // panel's height.
  FitToTexts();
  inherited::FormShow(Sender);
}

void TPmQuarnelPropertiesDialog::FormCreate(TObject* Sender) {
  // Fills the encoding lists and hides unsupported fields, which has to be done before any
  // parameters are loaded.
  inherited::FormCreate(Sender);
  SetCaption(Format(u"%s - nastavení parametrů", {String(u"Quarnel")}));
}

void TPmQuarnelPropertiesDialog::LoadingProperties(TPmParameters* AParams) {
  inherited::LoadingProperties(AParams);
  ShowStoredPath(edExportPath, AParams->ParamAsString(u"ExportPath", String()));
  // The last argument marks a command: only its program is converted for display, and the mark is
  // remembered for reading it back.
  ShowStoredPath(edRunAfterExport, AParams->ParamAsString(u"RunAfterExport", String()), true);
  ShowStoredPath(edImportPath, AParams->ParamAsString(u"ImportPath", String()));
  ShowStoredPath(edRunBeforeImport, AParams->ParamAsString(u"RunBeforeImport", String()), true);
  edShortAccountName->SetText(AParams->ParamAsString(u"ShortAccountName", String()));
  // The defaults apply when the parameter is absent, so they are also what the inherited default
  // button brings back through its empty set.
  edOutFileExtension->SetText(AParams->ParamAsString(u"OutFileExtension", u"CFD"));
  edOutFileExtensionF->SetText(AParams->ParamAsString(u"OutFileExtensionF", u"CFA"));
  edInFileExtension->SetText(AParams->ParamAsString(u"InFileExtension", u"STA"));
  chkTrimZeros->SetChecked(AParams->ParamAsBoolean(u"TrimZeros", true));
  // Without a stored value the first kind in the list is selected.
  rgDriverKind->SetItemIndex(AParams->ParamAsInteger(u"DriverKind", 0));
}

void TPmQuarnelPropertiesDialog::SavingProperties(TPmParameters* AParams) {
  inherited::SavingProperties(AParams);
  AParams->GetOrCreateParam(dtString, u"ExportPath")->SetAsString(StoredPath(edExportPath));
  // StoredPath learns from the record of ShowStoredPath that this is a command. LoadingProperties
  // therefore has to run before saving, or an edited command would be converted as one path, its
  // arguments included.
  AParams->GetOrCreateParam(dtString, u"RunAfterExport")->SetAsString(StoredPath(edRunAfterExport));
  AParams->GetOrCreateParam(dtString, u"ImportPath")->SetAsString(StoredPath(edImportPath));
  AParams->GetOrCreateParam(dtString, u"RunBeforeImport")->SetAsString(StoredPath(edRunBeforeImport));
  AParams->GetOrCreateParam(dtBoolean, u"TrimZeros")->SetAsBoolean(chkTrimZeros->Checked());
  AParams->GetOrCreateParam(dtString, u"ShortAccountName")->SetAsString(edShortAccountName->Text());
  AParams->GetOrCreateParam(dtString, u"OutFileExtension")->SetAsString(edOutFileExtension->Text());
  AParams->GetOrCreateParam(dtString, u"OutFileExtensionF")->SetAsString(edOutFileExtensionF->Text());
  AParams->GetOrCreateParam(dtString, u"InFileExtension")->SetAsString(edInFileExtension->Text());
  // Saved as the position in the list, matching the index that LoadingProperties sets.
  AParams->GetOrCreateParam(dtInteger, u"DriverKind")->SetAsInteger(rgDriverKind->ItemIndex());
}
