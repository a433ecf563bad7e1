/*
 * Builds the common settings dialog in code and carries its values between a parameter set and the
 * controls. The constructor creates the controls inside a loading bracket that AfterConstruction
 * closes; FormCreate then fills the lists and hides what the driver does not support.
 * LoadingProperties puts parameters into the controls, Validate checks them and SavingProperties
 * writes them back. Path fields go through ShowStoredPath and StoredPath, which share
 * fStoredPaths, so an untouched path is saved as it was read. FitToTexts measures the finished
 * layout and widens it where texts need more room.
 */
#include "driver/fPmCustomHBPropertiesDialog.h"

#include <algorithm>
#include <vector>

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
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmCustomHBPropertiesDialog)

namespace {
constexpr Integer ID_YES = 6;
// Compared with the text of the chosen item, so it has to equal the caption in
// StatementFileAfterProcessCaptions() exactly. Otherwise the folder field stays read-only and
// Validate does not ask for a folder.
const char16_t* const MOVE_TO_FOLDER = u"Přesunout do vybrané složky";
const char16_t* const WARNING_CAPTION = u"Upozornění";

// With nothing chosen the index is out of range and the result is empty, which does not match
// MOVE_TO_FOLDER.
String ChosenItemText(TPmComboBox* ACombo) {
  Integer i = ACombo->ItemIndex();
  return i >= 0 && i < ACombo->Items()->Count() ? ACombo->Items()->Strings(i) : String();
}
}  // namespace

namespace {
constexpr Integer kTextGap = 6;    // between a label's text and the edit beside it
constexpr Integer kPageMargin = 8;  // the designed space right of a page's controls
// A check mark and the space after it, before the caption.
constexpr Integer kMarkWidth = 18;

// Measured on a bitmap of its own with the control's font, so the control need not be painted yet.
// The hotkey mark is stripped because it takes no room on the screen.
Integer CaptionWidth(TControl* AControl, const String& ACaption) {
  auto bitmap = NewOwned<TBitmap>();
  bitmap->Canvas()->Font()->Assign(AControl->Font());
  return bitmap->Canvas()->TextWidth(StripHotkey(ACaption));
}

// The shown edit on the label's row, right of it.
TControl* RowPartner(TControl* ALabel) {
  TWinControl* parent = ALabel->Parent();
  for (Integer i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    // Same row means that the vertical spans overlap: a label at 12 meets a combo box spanning 8
    // to 29. An edit under its label with the same Left fails the Left test. The first match in
    // child order wins.
    if (c != ALabel && c->Visible() && dynamic_cast<TWinControl*>(c) && c->Left() > ALabel->Left() &&
        c->Top() < ALabel->Top() + ALabel->Height() && ALabel->Top() < c->Top() + c->Height())
      return c;
  }
  return nullptr;
}

// How far the control's right edge must reach for its text, with what stands beside it.
Integer NeededRight(TControl* AControl) {
  // The partner counts with its full width, since it will be moved and not narrowed. A label at 8
  // with a text of 170 and a partner of 200 needs 8 + 170 + 6 + 200 = 384.
  if (auto* label = dynamic_cast<TCustomLabel*>(AControl)) {
    Integer right = label->Left() + CaptionWidth(label, label->Caption());
    if (TControl* partner = RowPartner(label)) right += kTextGap + partner->Width();
    return right;
  }
  if (auto* group = dynamic_cast<TCustomRadioGroup*>(AControl)) {
    // The button that lacks the most decides. Starting at 0 keeps a group with room to spare from
    // asking for less than it has.
    Integer shortfall = 0;
    for (Integer i = 0; i < group->ButtonCount(); ++i) {
      TControl* b = group->Buttons(i);
      shortfall = std::max(shortfall, kMarkWidth + CaptionWidth(b, b->Caption()) - b->Width());
    }
    return group->Left() + group->Width() + shortfall;
  }
  if (dynamic_cast<TCustomCheckBox*>(AControl))
    return AControl->Left() + std::max(AControl->Width(), kMarkWidth + CaptionWidth(AControl, AControl->Caption()));
  return AControl->Left() + AControl->Width();
}
}  // namespace

// Works in two passes: the first finds the one growth that satisfies every page, the second
// applies it. It needs panels that already have their size, so it belongs in the show event and
// not in a constructor.
void TPmCustomHBPropertiesDialog::FitToTexts() {
  std::vector<TWinControl*> panels;
  for (Integer i = 0; i < pgcMain->GetPageCount(); ++i)
    if (TWinControl* page = pgcMain->GetPage(i); page->ControlCount() > 0)
      if (auto* panel = dynamic_cast<TWinControl*>(page->Controls(0))) panels.push_back(panel);
  // The pages not shown yet have no size of their own: all take the shown one's.
  Integer width = 0, height = 0;
  for (TWinControl* panel : panels)
    width = std::max(width, panel->ClientWidth()), height = std::max(height, panel->ClientHeight());
  // The largest overrun sets the growth for all pages: a need of 384 in a panel 370 wide gives 384
  // + 8 - 370 = 22. Controls that start below the panel's height are not seen and do not count.
  Integer grow = 0;
  for (TWinControl* panel : panels)
    for (Integer i = 0; i < panel->ControlCount(); ++i)
      if (TControl* c = panel->Controls(i); c->Visible() && c->Top() < height)
        grow = std::max(grow, NeededRight(c) + kPageMargin - width);
  // Every text fits, so the layout stays as designed; the form is not narrowed.
  if (grow <= 0) return;
  SetClientSize(ClientWidth() + grow, ClientHeight());
  // Placed before it grew: a centred form stays centred.
  if (Position() >= poScreenCenter) SetLeft(Left() - grow / 2);
  // A page control aligned to the client area follows the form by itself. Only one placed by hand
  // has to be widened here.
  if (pgcMain->Align() == alNone) pgcMain->SetWidth(pgcMain->Width() + grow);
  // What reached the right margin keeps to it: an edit beside a label moves, the rest widens.
  for (TWinControl* panel : panels) {
    // Partners are collected before the loop below, so whether a control moves or widens does not
    // depend on the order of the children.
    std::vector<TControl*> partners;
    for (Integer i = 0; i < panel->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TCustomLabel*>(panel->Controls(i)))
        if (TControl* partner = RowPartner(label)) partners.push_back(partner);
    for (Integer i = 0; i < panel->ControlCount(); ++i) {
      TControl* c = panel->Controls(i);
      // width is still the one from before the growth. At 370, controls ending left of 370 - 16 =
      // 354 stay put. With a growth of 22 a partner at 160 and 200 wide moves to 182, while an
      // edit at 8 and 352 wide becomes 374 wide.
      if (dynamic_cast<TCustomLabel*>(c) || c->Left() + c->Width() < width - 2 * kPageMargin) continue;
      if (std::find(partners.begin(), partners.end(), c) != partners.end())
        c->SetLeft(c->Left() + grow);
      else
        c->SetWidth(c->Width() + grow);
    }
  }
}

// As in the other builders, the dialog is the owner and frees the control, while AParent is only
// where it is shown.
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
  // Cleared after the name is set, so that the field starts empty whatever setting the name did to
  // its text.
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
  // A folder picked in the dialog bypasses ShowStoredPath, so this event brings it into the shown
  // form.
  edit->OnAfterDialog = TNCLFileEditDialogEvent(this, &TPmCustomHBPropertiesDialog::DirectoryChosen);
  return edit;
}

void TPmCustomHBPropertiesDialog::DirectoryChosen(TObject*, String& AName, bool&) { AName = PathToEdit(AName); }

namespace {
// A command as its program (quoted or up to the first blank) in the edited form or the
// stored one; its arguments stay as they are ("/q" is a switch, no path).
String CommandWithProgram(const String& ACommand, String (*AForm)(const String&)) {
  // The text is cut into a prefix, the program and the rest, and only the program goes through
  // AForm. For "C:/Tools/run.exe" /q with its quotes, start is 1 and end is 17, so both quotes and
  // the switch are copied unchanged.
  size_t start = 0;
  while (start < ACommand.size() && ACommand[start] == u' ') ++start;
  size_t end;
  if (start < ACommand.size() && ACommand[start] == u'"') {
    // The opening quote stays in the prefix and AForm gets the bare path. Only a quoted program
    // may contain blanks.
    ++start;
    end = ACommand.find(u'"', start);
    // Without a closing quote all the remaining text is the program.
    if (end == String::npos) end = ACommand.size();
  } else {
    end = ACommand.find(u' ', start);
    if (end == String::npos) end = ACommand.size();
  }
  return ACommand.substr(0, start) + AForm(ACommand.substr(start, end - start)) + ACommand.substr(end);
}
}  // namespace

// Records the stored text together with what is shown for it. Each load replaces the record, so
// after the defaults are loaded they count as the untouched value.
void TPmCustomHBPropertiesDialog::ShowStoredPath(TCustomEdit* AEdit, const String& AStored, bool ACommand) {
  const String shown = ACommand ? CommandWithProgram(AStored, &PathToEdit) : PathToEdit(AStored);
  fStoredPaths[AEdit] = {AStored, shown, ACommand};
  AEdit->SetText(shown);
}

String TPmCustomHBPropertiesDialog::StoredPath(TCustomEdit* AEdit) const {
  const String text = AEdit->Text();
  auto it = fStoredPaths.find(AEdit);
  // A field that was not filled through ShowStoredPath has no record and is taken as a plain path,
  // not as a command.
  if (it == fStoredPaths.end()) return EditedPath(text);
  // Without this, opening and saving the dialog could rewrite a path that the user did not touch,
  // for example one that mixes both slashes.
  if (text == it->second.Shown) return it->second.Stored;  // untouched: byte for byte, "/" too
  return it->second.Command ? CommandWithProgram(text, &EditedPath) : EditedPath(text);
}

TPmComboBox* TPmCustomHBPropertiesDialog::NewComboBox(TWinControl* AParent, const String& AName, Integer ATop,
                                                      Integer ATabOrder) {
  auto* combo = New<TPmComboBox>(this);
  combo->SetName(AName);
  combo->SetParent(AParent);
  // Only listed items can be picked. The settings are saved as item indexes, so free text would
  // have nothing to be saved as.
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

// The panel should be the first child of its page, because FitToTexts looks at Controls(0) only.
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

  // pnClient and pnBottom are inherited, so the base constructor has to have made them by now.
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

  // A derived constructor that assigns its own handler replaces this one. Its handler then has to
  // call the inherited FormCreate, or the lists stay empty and the fields of unsupported features
  // stay visible.
  OnCreate = TNotifyEvent(this, &TPmCustomHBPropertiesDialog::FormCreate);
  OnDestroy = TNotifyEvent(this, &TPmCustomHBPropertiesDialog::FormDestroy);
}

void TPmCustomHBPropertiesDialog::AfterConstruction() {
  EndLoading();
  inherited::AfterConstruction();
}

// The Support switches are asked here and not in the constructor, where a virtual call would not
// yet reach the derived class. The lists have to be filled before LoadingProperties selects items
// by index.
void TPmCustomHBPropertiesDialog::FormCreate(TObject*) {
  CFxHBDEncoding::FillList(cbImportEncoding->Items());
  CFxHBDEncoding::FillList(cbExportEncoding->Items());
  SetControlsVisible({lblExportEncoding, cbExportEncoding, lblImportEncoding, cbImportEncoding}, SupportEncoding());
  SetControlsVisible({lblDefaultImportFileName, edDefaultImportFileName}, SupportDefaultImportFileName());
  edDefaultImportFileName->SetHint(lblDefaultImportFileName->Hint());
  tabSignature->SetTabVisible(SupportExportSignature());
  tabExportSignature->SetTabVisible(SupportExportSignature());
  // The stores are opened only for a driver that signs; otherwise the pointer is null and users of
  // it must expect that.
  fCertSystemStores = SupportExportSignature() ? TPmCrypt::GetCertSystemStores(csslCurrentUser)
                                               : IPtr<IPmCryptCertStores>();
  FillStatementFileAfterProcessItems();
}

void TPmCustomHBPropertiesDialog::FormDestroy(TObject* Sender) {
  fCertSystemStores = nullptr;
  inherited::FormDestroy(Sender);
}

// Items and Values are filled in step, so the value of an item equals its index. That index is
// what gets saved, so reordering the captions or inserting one changes the meaning of settings
// already stored.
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
  // An empty set makes each read fall back to its default. LoadingProperties is virtual, so the
  // fields of the derived dialog are reset too. Only the controls change; nothing is saved here.
  auto* params = New<TPmParameters>();
  // Frees the set even when loading throws.
  TScopeExit atEnd([&] { FreeObj(params); });
  LoadingProperties(params);
}

void TPmCustomHBPropertiesDialog::cbStatementFileAfterProcessChange(TObject*) { UpdateStatementFileMoveState(); }

// The folder can be edited only while moving is chosen. Its text is kept when the field turns
// read-only, and SavingProperties still writes it.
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
  // No default is passed here: a missing parameter is created in AParams and its initial value is
  // used.
  cbStatementFileAfterProcess->SetItemIndex(
      AParams->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")->GetAsInteger());
  // Trimmed before it is recorded, so the trimmed text is what StoredPath later returns for an
  // untouched field.
  ShowStoredPath(edStatementFileMoveToDirectory,
                 Trim(AParams->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")->GetAsString()));
  UpdateStatementFileMoveState();
}

void TPmCustomHBPropertiesDialog::SavingProperties(TPmParameters* AParams) {
  inherited::SavingProperties(AParams);
  // The three Support parameters come from the driver's switches and not from the user;
  // LoadingProperties does not read them back.
  AParams->GetOrCreateParam(dtBoolean, u"SupportEncoding")->SetAsBoolean(SupportEncoding());
  AParams->GetOrCreateParam(dtInteger, u"ImportEncoding")->SetAsInteger(cbImportEncoding->ItemIndex());
  AParams->GetOrCreateParam(dtInteger, u"ExportEncoding")->SetAsInteger(cbExportEncoding->ItemIndex());
  AParams->GetOrCreateParam(dtBoolean, u"SupportDefaultImportFileName")->SetAsBoolean(SupportDefaultImportFileName());
  AParams->GetOrCreateParam(dtString, u"DefaultImportFileName")->SetAsString(Trim(edDefaultImportFileName->Text()));
  AParams->GetOrCreateParam(dtBoolean, u"SupportExportSignature")->SetAsBoolean(SupportExportSignature());
  AParams->GetOrCreateParam(dtInteger, u"StatementFileAfterProcess")
      ->SetAsInteger(cbStatementFileAfterProcess->ItemIndex());
  // Read through StoredPath and not from the edit, whose text is only the shown form.
  AParams->GetOrCreateParam(dtString, u"StatementFileMoveToDirectory")
      ->SetAsString(Trim(StoredPath(edStatementFileMoveToDirectory)));
}

// A check runs only while the earlier ones have passed, so the user meets one problem at a time.
bool TPmCustomHBPropertiesDialog::Validate() {
  bool r = inherited::Validate();
  const String fileName = edDefaultImportFileName->Text();
  // A blank name is accepted. "vypis" brings up the question, "vypis.sta" does not, and a dot
  // anywhere in the text is enough.
  if (r && SupportDefaultImportFileName() && !Trim(fileName).empty() && fileName.find(u'.') == String::npos) {
    r = MessageBox(WARNING_CAPTION,
                   u"Jméno defaultního importního souboru neobsahuje příponu. Přejete si přesto parametry uložit?",
                   ZOZMessageBox::mdWarning, ZOZMessageBox::mdbYesNo, 0, 0, false) == ID_YES;
    if (!r) TWinControlHelper::RevealAndFocus(edDefaultImportFileName);
  }
  // A missing folder cannot be confirmed away like the missing extension: moving needs a target,
  // so the dialog stays open with the focus on the field.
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
