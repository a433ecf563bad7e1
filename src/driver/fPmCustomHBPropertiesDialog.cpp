#include "driver/fPmCustomHBPropertiesDialog.h"

#include "controls/iNCLDialogs.h"
#include "controls/uNCLPanel.h"
#include "driver/uAppConsts.h"
#include "driver/uHBDEncoding.h"
#include "editors/uCtlFunc.h"
#include "editors/uPmComboBox.h"
#include "editors/uPmDirectoryEdit.h"
#include "editors/uPmEdit.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPageControl.h"
#include "editors/uPmPanel.h"
#include "persistence/uParams.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

PM_CLASS_IMPL(TPmCustomHBPropertiesDialog)

namespace {
constexpr Integer ID_YES = 6;
const char16_t* const MOVE_TO_FOLDER = u"Přesunout do vybrané složky";
const char16_t* const WARNING_CAPTION = u"Upozornění";

String ChosenItemText(TPmComboBox* ACombo) {
  Integer i = ACombo->ItemIndex();
  return i >= 0 && i < ACombo->Items()->Count() ? ACombo->Items()->Strings(i) : String();
}
}  // namespace

TPmLabel* TPmCustomHBPropertiesDialog::NewLabel(TWinControl* AParent, const String& AName, const String& ACaption,
                                                Integer ALeft, Integer ATop, const String& AHint) {
  auto* label = New<TPmLabel>(this);
  label->SetName(AName);
  label->SetParent(AParent);
  label->SetLeft(ALeft);
  label->SetTop(ATop);
  label->SetCaption(ACaption);
  label->SetHint(AHint);
  return label;
}

TPmEdit* TPmCustomHBPropertiesDialog::NewEdit(TWinControl* AParent, const String& AName, Integer ALeft, Integer ATop,
                                              Integer AWidth, Integer ATabOrder) {
  auto* edit = New<TPmEdit>(this);
  edit->SetName(AName);
  edit->SetParent(AParent);
  edit->SetBounds(ALeft, ATop, AWidth, 21);
  edit->SetText(String());
  edit->SetTabOrder(ATabOrder);
  return edit;
}

TPmDirectoryEdit* TPmCustomHBPropertiesDialog::NewDirectoryEdit(TWinControl* AParent, const String& AName,
                                                                Integer ALeft, Integer ATop, Integer AWidth,
                                                                Integer ATabOrder) {
  auto* edit = New<TPmDirectoryEdit>(this);
  edit->SetName(AName);
  edit->SetParent(AParent);
  edit->SetBounds(ALeft, ATop, AWidth, 21);
  edit->SetDialogOptions(0);
  edit->SetText(String());
  edit->SetTabOrder(ATabOrder);
  return edit;
}

TPmComboBox* TPmCustomHBPropertiesDialog::NewComboBox(TWinControl* AParent, const String& AName, Integer ATop,
                                                      Integer ATabOrder) {
  auto* combo = New<TPmComboBox>(this);
  combo->SetName(AName);
  combo->SetParent(AParent);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(160, ATop, 200, 21);
  combo->SetTabOrder(ATabOrder);
  return combo;
}

TPmTabSheet* TPmCustomHBPropertiesDialog::NewTab(TPmPageControl* APages, const String& AName,
                                                 const String& ACaption) {
  auto* tab = New<TPmTabSheet>(this);
  tab->SetName(AName);
  tab->SetPageControl(APages);
  tab->SetCaption(ACaption);
  return tab;
}

TNCLPanel* TPmCustomHBPropertiesDialog::NewPagePanel(TWinControl* AParent, const String& AName) {
  auto* panel = New<TNCLPanel>(this);
  panel->SetName(AName);
  panel->SetParent(AParent);
  panel->SetAlign(alClient);
  panel->SetCaption(u" ");
  return panel;
}

TPmCustomHBPropertiesDialog::TPmCustomHBPropertiesDialog(TComponent* AOwner) : inherited(AOwner) {
  // The controls are built as a form read from its resource: no layout while they come, and
  // Loaded once on each after the last derived constructor (AfterConstruction).
  BeginLoading();
  SetName(u"PmCustomHBPropertiesDialog");
  SetClientSize(385, 388);
  SetShowHint(true);
  SetCaption(String());

  pgcMain = New<TPmPageControl>(this);
  pgcMain->SetName(u"pgcMain");
  pgcMain->SetParent(pnClient);
  pgcMain->SetAlign(alClient);

  tabExport = NewTab(pgcMain, u"tabExport", u"&Platební příkazy");
  pnExport = NewPagePanel(tabExport, u"pnExport");
  lblExportEncoding = NewLabel(pnExport, u"lblExportEncoding", u"Kódování výst.souboru:", 8, 12,
                               u"Kódování výstupního souboru:");
  cbExportEncoding = NewComboBox(pnExport, u"cbExportEncoding", 8, 0);

  tabImport = NewTab(pgcMain, u"tabImport", u"&Bankovní výpisy");
  pnImport = NewPagePanel(tabImport, u"pnImport");
  lblImportEncoding = NewLabel(pnImport, u"lblImportEncoding", u"Kódování vst.souboru:", 8, 12,
                               u"Kódování vstupního souboru:");
  cbImportEncoding = NewComboBox(pnImport, u"cbImportEncoding", 8, 0);
  lblDefaultImportFileName =
      NewLabel(pnImport, u"lblDefaultImportFileName", u"Jméno defaultního souboru:", 8, 40,
               u"Jméno souboru včetně přípony, ze kterého se přednostně provede import bankovních výpisů.");
  edDefaultImportFileName = NewEdit(pnImport, u"edDefaultImportFileName", 160, 36, 200, 1);
  lblFileAfterProcess = NewLabel(pnImport, u"lblFileAfterProcess", u"Soubor výpisu po zpracování:", 8, 181,
                                 u"Akce po zpracování souboru výpisu");
  cbStatementFileAfterProcess = NewComboBox(pnImport, u"cbStatementFileAfterProcess", 177, 2);
  cbStatementFileAfterProcess->OnChange =
      TNotifyEvent(this, &TPmCustomHBPropertiesDialog::cbStatementFileAfterProcessChange);
  lblStatementFileMoveToDirectory =
      NewLabel(pnImport, u"lblStatementFileMoveToDirectory", u"Soubor výpisu přesunout do složky:", 8, 209,
               u"Do jaké složky soubor výpisu přesunout");
  edStatementFileMoveToDirectory = NewDirectoryEdit(pnImport, u"edStatementFileMoveToDirectory", 8, 225, 352, 3);

  tabSignature = NewTab(pgcMain, u"tabSignature", u"&Podpis");
  pgcSignature = New<TPmPageControl>(this);
  pgcSignature->SetName(u"pgcSignature");
  pgcSignature->SetParent(tabSignature);
  pgcSignature->SetAlign(alClient);
  tabExportSignature = NewTab(pgcSignature, u"tabExportSignature", u"Platební příkazy");
  pnExportSignature = NewPagePanel(tabExportSignature, u"pnExportSignature");
  pgcMain->SetActivePage(tabImport);

  pnButtonsLeft = New<TNCLPanel>(this);
  pnButtonsLeft->SetName(u"pnButtonsLeft");
  pnButtonsLeft->SetParent(pnBottom);
  pnButtonsLeft->SetAlign(alLeft);
  pnButtonsLeft->SetWidth(90);
  pnButtonsLeft->SetCaption(u" ");
  btnDefault = New<TPmButton>(this);
  btnDefault->SetName(u"btnDefault");
  btnDefault->SetParent(pnButtonsLeft);
  btnDefault->SetBounds(5, 5, 75, 23);
  btnDefault->SetCaption(u"&Výchozí");
  btnDefault->OnClick = TNotifyEvent(this, &TPmCustomHBPropertiesDialog::btnDefaultClick);

  OnCreate = TNotifyEvent(this, &TPmCustomHBPropertiesDialog::FormCreate);
  OnDestroy = TNotifyEvent(this, &TPmCustomHBPropertiesDialog::FormDestroy);
}

void TPmCustomHBPropertiesDialog::AfterConstruction() {
  EndLoading();
  inherited::AfterConstruction();
}

void TPmCustomHBPropertiesDialog::FormCreate(TObject*) {
  CFxHBDEncoding::FillList(cbImportEncoding->Items());
  CFxHBDEncoding::FillList(cbExportEncoding->Items());
  SetControlsVisible({lblExportEncoding, cbExportEncoding, lblImportEncoding, cbImportEncoding}, SupportEncoding());
  SetControlsVisible({lblDefaultImportFileName, edDefaultImportFileName}, SupportDefaultImportFileName());
  edDefaultImportFileName->SetHint(lblDefaultImportFileName->Hint());
  tabSignature->SetTabVisible(SupportExportSignature());
  tabExportSignature->SetTabVisible(SupportExportSignature());
  fCertSystemStores = SupportExportSignature() ? TPmCrypt::GetCertSystemStores(csslCurrentUser)
                                               : IPtr<IPmCryptCertStores>();
  FillStatementFileAfterProcessItems();
}

void TPmCustomHBPropertiesDialog::FormDestroy(TObject* Sender) {
  fCertSystemStores = nullptr;
  inherited::FormDestroy(Sender);
}

void TPmCustomHBPropertiesDialog::FillStatementFileAfterProcessItems() {
  cbStatementFileAfterProcess->Items()->Clear();
  cbStatementFileAfterProcess->Values()->Clear();
  Integer value = 0;
  for (const char16_t* caption : StatementFileAfterProcessCaptions()) {
    cbStatementFileAfterProcess->Items()->Add(caption);
    cbStatementFileAfterProcess->Values()->Add(IntToStr(value++));
  }
}

void TPmCustomHBPropertiesDialog::btnDefaultClick(TObject*) {
  auto* params = New<TPmParameters>();
  try {
    LoadingProperties(params);
  } catch (...) {
    FreeObj(params);
    throw;
  }
  FreeObj(params);
}

void TPmCustomHBPropertiesDialog::cbStatementFileAfterProcessChange(TObject*) { UpdateStatementFileMoveState(); }

void TPmCustomHBPropertiesDialog::UpdateStatementFileMoveState() {
  SetControlsReadOnly({edStatementFileMoveToDirectory}, ChosenItemText(cbStatementFileAfterProcess) != MOVE_TO_FOLDER);
}

void TPmCustomHBPropertiesDialog::AfterLoadingProperties() {
  inherited::AfterLoadingProperties();
  UpdateStatementFileMoveState();
}

void TPmCustomHBPropertiesDialog::LoadingProperties(TPmParameters* AParams) {
  inherited::LoadingProperties(AParams);
  cbImportEncoding->SetItemIndex(AParams->ParamAsInteger(u"ImportEncoding", 0));
  cbExportEncoding->SetItemIndex(AParams->ParamAsInteger(u"ExportEncoding", 0));
  edDefaultImportFileName->SetText(AParams->ParamAsString(u"DefaultImportFileName", String()));
  cbStatementFileAfterProcess->SetItemIndex(
      AParams->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->GetAsInteger());
  edStatementFileMoveToDirectory->SetText(
      Trim(AParams->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")->GetAsString()));
  UpdateStatementFileMoveState();
}

void TPmCustomHBPropertiesDialog::SavingProperties(TPmParameters* AParams) {
  inherited::SavingProperties(AParams);
  AParams->GetOrCreateParam(dtBoolean, u"SupportEncoding")->SetAsBoolean(SupportEncoding());
  AParams->GetOrCreateParam(dtInteger, u"ImportEncoding")->SetAsInteger(cbImportEncoding->ItemIndex());
  AParams->GetOrCreateParam(dtInteger, u"ExportEncoding")->SetAsInteger(cbExportEncoding->ItemIndex());
  AParams->GetOrCreateParam(dtBoolean, u"SupportDefaultImportFileName")->SetAsBoolean(SupportDefaultImportFileName());
  AParams->GetOrCreateParam(dtString, u"DefaultImportFileName")->SetAsString(Trim(edDefaultImportFileName->Text()));
  AParams->GetOrCreateParam(dtBoolean, u"SupportExportSignature")->SetAsBoolean(SupportExportSignature());
  AParams->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")
      ->SetAsInteger(cbStatementFileAfterProcess->ItemIndex());
  AParams->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")
      ->SetAsString(Trim(edStatementFileMoveToDirectory->Text()));
}

bool TPmCustomHBPropertiesDialog::Validate() {
  bool r = inherited::Validate();
  const String fileName = edDefaultImportFileName->Text();
  if (r && SupportDefaultImportFileName() && !Trim(fileName).empty() && fileName.find(u'.') == String::npos) {
    r = MessageBox(WARNING_CAPTION,
                   u"Jméno defaultního importního souboru neobsahuje příponu. Přejete si přesto parametry uložit?",
                   ZOZMessageBox::mdWarning, ZOZMessageBox::mdbYesNo, 0, 0, false) == ID_YES;
    if (!r) TWinControlHelper::RevealAndFocus(edDefaultImportFileName);
  }
  if (r && cbStatementFileAfterProcess->ItemIndex() >= 0 &&
      ChosenItemText(cbStatementFileAfterProcess) == MOVE_TO_FOLDER &&
      Trim(edStatementFileMoveToDirectory->Text()).empty()) {
    r = false;
    MessageBox(WARNING_CAPTION, u"Není vyplněna složka pro přesunutí souboru výpisu po zpracování. ", ZOZMessageBox::mdWarning,
               ZOZMessageBox::mdbOk, 0, 0, false);
    TWinControlHelper::RevealAndFocus(edStatementFileMoveToDirectory);
  }
  return r;
}
