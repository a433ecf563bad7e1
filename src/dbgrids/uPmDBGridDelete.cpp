// Deleting the current or the marked rows of the platform grid with the user's consent, the
// columns found, dropped and hidden by field name, and the host's find dialog.
#include "backend/iPellam.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmWaitWin.h"
#include "datasets/uDataset.h"
#include "datasets/uDatasetObject.h"
#include "dbgrids/iGridFindDialog.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridGuards.h"
#include "editors/fConfirm.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uMixFunc.h"
#include "sys/system/Exceptions.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"
#include "sys/system/Format.h"
#include "sys/system/LocaleText.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Forms.h"

using namespace pm_dbgrid;

namespace {

// Deletes grid rows after a question and finds, removes or hides columns by name. DoDelete checks
// the grid's settings and picks the current row or the marked ones. DeleteSelected walks the
// marked rows and hooks ValidateDeleteForSelected into the data set, so doubtful rows can be put
// to the user during the walk. The two share fActualConfirmationObjectName, the name shown for the
// row, and fCancelDeleteSelected, which ends the walk. Errors are gathered in
// fDeleteAutoConfirmation and shown with the count at the end.
constexpr Integer kYes = 6, kNo = 7, kCancel = 2;
const Char* const kDeleteCaption = u"Mazání";
const Char* const kDeleteWait = u"Okamžik, prosím";

// ASCII letters only, as the look-up of a column compares.
String LowerAscii(String AText) {
  // Letters outside A to Z stay as they are: ČÍSLO becomes ČÍslo, so accented capitals and small
  // letters do not match.
  for (Char& c : AText)
    if (c >= u'A' && c <= u'Z') c = Char(c - u'A' + u'a');
  return AText;
}

// Compares exactly, case included, unlike the look-ups by a single name below. A TPmColumn also
// matches by its extender's field name; the test of column keeps a plain column from matching
// through the empty extName.
bool NamedIn(std::initializer_list<String> ANames, TColumn* AColumn) {
  auto* column = dynamic_cast<TPmColumn*>(AColumn);
  const String extName = column ? column->ColExtender()->GetFieldName() : String();
  for (const String& name : ANames)
    if (name == AColumn->FieldName() || (column && name == extName)) return true;
  return false;
}

}  // namespace

// --- Deleting ---

void TPmDBGrid::DoDelete() {
  if (ReadOnly() || !(fPmOptions & (1u << ngoAllowDelete))) return;
  if (!IsDataSetDriven()) return;
  // Marks count only while multi-selection is on; otherwise the current row goes.
  if (MultiSelect() && SelectedRows()->Count() > 0)
    DeleteSelected();
  else
    DeleteCurrent();
}

void TPmDBGrid::DeleteCurrent() {
  TDataSet* ds = GetDataSet();
  const bool empty = ds->Bof() && ds->Eof();
  // Bof and Eof together mean no rows, but a record being edited or inserted may still be there to
  // discard, so those states go on to the question.
  if (empty && ds->State() != dsEdit && ds->State() != dsInsert && ds->State() != dsSetKey) return;
  if (ShowMessageBox(Application()->Title(), u"Opravdu chcete vymazat aktuální záznam?", ZOZMessageBox::mdWarning,
                     ZOZMessageBox::mdbYesNo, 2, 0, GetParentForm(this), false, 0) != kYes)
    return;
  auto wait = WaitWinForScope(kDeleteCaption, kDeleteWait);
  try {
    // EAbort is the quiet way to cancel and ends here; other exceptions reach the caller.
    ds->Delete();
  } catch (const EAbort&) {
  }
}

void TPmDBGrid::DeleteSelected() {
  TDataSet* ds = GetDataSet();
  TCustomForm* parent = GetParentForm(this);
  if (ShowMessageBox(Application()->Title(), uMixFunc::FormatDeleteRecordsQuestion(SelectedRows()->Count()),
                     ZOZMessageBox::mdWarning, ZOZMessageBox::mdbYesNo, 2, 0, parent, false, 0) != kYes)
    return;
  // In row order, so that a Cancel leaves exactly the rows after it.
  IPtr<IPmBookmarkList> rows = CFxSpecializedCollectionsFactory::NewBookmarkList();
  // Taken in full before the first deletion, because the loop below moves the data set and removes
  // rows from it.
  FillSortedListFromSelectedRows(rows);
  auto* data = dynamic_cast<TPmDataDataSet*>(ds);
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(ds);
  // Set for this batch only and removed by the scope exit; DeleteCurrent runs without it.
  if (data) data->OnValidateDelete = TPmDataDataSetValidateEvent(this, &TPmDBGrid::ValidateDeleteForSelected);
  // Built before Start, so the handler is removed and Stop is called even if Start throws.
  TScopeExit release([&] {
    if (data) data->OnValidateDelete = nullptr;
    fDeleteAutoConfirmation->Stop();
  });
  fDeleteAutoConfirmation->Start(kDeleteCaption, kDeleteWait);
  // A Cancel left over from an earlier batch would otherwise end the loop before its first row.
  fCancelDeleteSelected = false;
  Integer deleted = 0, vanished = 0;
  for (Integer i = 0; i < rows->GetCount() && !fCancelDeleteSelected; ++i) {
    fDeleteAutoConfirmation->Update();
    const TBookmark row = rows->GetItem(i);
    // Someone else may have deleted it meanwhile: never go to a stale bookmark.
    if (!ds->BookmarkValid(row)) {
      ++vanished;
      continue;
    }
    ds->GotoBookmark(row);
    // Cleared for each row, so one without a business object does not show its predecessor's name.
    fActualConfirmationObjectName.clear();
    try {
      if (objects) {
        if (IPtr<IPmBusinessObject> object = objects->CurrentObject()) fActualConfirmationObjectName = object->GetDisplayName();
      }
      ds->Delete();
      ++deleted;
    } catch (const Exception& e) {
      // A failing row is noted and the loop goes on, so the rows after it still get their turn.
      fDeleteAutoConfirmation->AddConvertedError(e, fActualConfirmationObjectName);
    }
  }
  if (vanished > 0)
    fDeleteAutoConfirmation->AddErrorMsg(Format(u"Záznamy smazané mezitím jinde: %d", {vanished}));
  // Counts just the rows whose Delete returned: of five marked rows with one vanished and one
  // failing, it reports three.
  fDeleteAutoConfirmation->ShowResultDialog(parent, u"Hromadné mazání - výsledek",
                                            Format(u"Počet smazaných záznamů: %0:s", {IntToStr(deleted)}));
}

void TPmDBGrid::ValidateDeleteForSelected(TPmDataDataSet*, String& AMsg, bool& APerform) {
  const String caption = Application()->Title() + u" " + fActualConfirmationObjectName;
  const String text = AMsg + u"\r\n" + u"Chcete záznam přesto smazat?";
  // No skips this row; Cancel does too and sets the flag the loop tests before the next one. Any
  // other answer leaves APerform as the data set passed it.
  switch (fDeleteAutoConfirmation->ShowDialogUntyped(GetParentForm(this), caption, text, 2)) {
    case kCancel:
      APerform = false;
      fCancelDeleteSelected = true;
      break;
    case kYes:
      APerform = true;
      break;
    case kNo:
      APerform = false;
      break;
    default:
      break;
  }
  // A row the data set may not delete at all reads no answer: a refusal must stop it here.
  if (!APerform) throw EAbort();
}

// --- Columns by field name ---

TColumn* TPmDBGrid::GetColumnByFieldName(const String& AFieldName) {
  // Both sides are lowered before comparing. A miss trips the assertion below, while DropColumn
  // and DeleteColumnByFieldName accept one silently.
  const String wanted = LowerAscii(AFieldName);
  TDBGridColumns* columns = Columns();
  for (Integer i = 0; i < columns->Count(); ++i)
    if (LowerAscii(columns->Items(i)->FieldName()) == wanted) return columns->Items(i);
  PM_ASSERT(false, u"Column " + AFieldName + u" not found in grid " + Name());
  return nullptr;
}

void TPmDBGrid::DropColumn(const String& AColumnFieldName) {
  TDBGridColumns* columns = Columns();
  for (Integer i = 0; i < columns->Count(); ++i)
    if (CFxString::AnsiSame(columns->Items(i)->FieldName(), AColumnFieldName)) {
      // Only the first match goes. Returning at once also avoids walking on with shifted indexes.
      columns->Delete(i);
      return;
    }
}

void TPmDBGrid::DeleteColumnByFieldName(const String& AFieldName) {
  TDBGridColumns* columns = Columns();
  for (Integer i = 0; i < columns->Count(); ++i)
    if (AnsiCompareText(columns->Items(i)->FieldName(), AFieldName) == 0) {
      columns->Delete(i);
      return;
    }
}

void TPmDBGrid::DeleteColumnsByFieldNames(std::initializer_list<String> AFieldNames) {
  TDBGridColumns* columns = Columns();
  // Runs backwards because a deletion shifts the later columns down: after deleting 2, the old 3
  // stands at 2, and a forward loop would step over it.
  for (Integer i = columns->Count() - 1; i >= 0; --i)
    if (NamedIn(AFieldNames, columns->Items(i))) columns->Delete(i);
}

void TPmDBGrid::HideColumnsByFieldNames(std::initializer_list<String> AFieldNames) {
  TDBGridColumns* columns = Columns();
  for (Integer i = 0; i < columns->Count(); ++i)
    if (NamedIn(AFieldNames, columns->Items(i))) columns->Items(i)->SetVisible(false);
}

// --- Find ---

void TPmDBGrid::FindValueInGrid() {
  String fields;
  if (OnGetAdditionalFieldsForFindDialog) OnGetAdditionalFieldsForFindDialog(this, fields);
  IPtr<IPmObjectSpace> space = ObjectSpace();
  // Without an object space the dialog receives a null context.
  IPtr<IPmContext> context = space ? CreateContextFromCache(IPtr<IInterface>(space)) : nullptr;
  CFxGridFindDialog::ExecuteDBGridFindDialog(context, this, fields);
}
