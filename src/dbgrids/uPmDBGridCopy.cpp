// Copying the grid's list as tab-separated text for a spreadsheet: the marked rows (or the
// current one) by their IDs or bookmarks, into the clipboard or a string list, and one
// cell's value. The grid is detached and locked while the rows are read; everything it
// changed is put back on every way out.
#include <algorithm>
#include <functional>

#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "businessobjects/uSysEventHook.h"
#include "controls/iNCLDialogs.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "controls/uPmWaitWin.h"
#include "datasets/uDataset.h"
#include "datasets/uDatasetObject.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridCopy.h"
#include "dbgrids/uPmDBGridDetached.h"
#include "dbgrids/uPmDBGridTwoFields.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"
#include "runtime/iZOZFloats.h"
#include "runtime/uCoreFunc.h"
#include "sys/data/DataSource.h"
#include "sys/system/Format.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Clipbrd.h"

// Turns grid rows into lines of tab-separated cells and hands them to the clipboard or to a
// caller's string list. The SaveDataTo methods check how the grid is driven and whether the user
// may copy; a Sequenced or NotSequenced step then asks for consent and passes its options to
// CopyByIDs or CopyByBookmarks. Both collect the rows while the grid is still attached, detach it,
// build the field list once and read one line per row. Restore runs after success and failure
// alike, and a caught exception is raised again only after it. The copy of one cell takes a
// separate, shorter way without detaching.
const Char* const rsPmDBGridCopyCaption = u"Kopírování";
const Char* const rsPmDBGridCopyQuestion =
    u"Je označeno %d záznamů. Operace kopírování může trvat i delší dobu.\r\nOpravdu si přejete pokračovat?";
const Char* const rsPmDBGridCopyWait = u"Doplňuji data do clipboardu";
const Char* const rsPmDBGridAccessDenied = u"Neoprávněný přístup";
const Char* const rsPmDBGridNoPermission = u"Nemáte oprávnění %s";

namespace {

// Either character alone is enough, so a lone line feed counts as well as the pair.
bool HasLineBreak(const String& AText) { return AText.find_first_of(u"\r\n") != String::npos; }

// Empty cells at the end vanish together with the last separator: a, tab, tab, tab becomes a.
// Leading and inner tabs stay, as they hold the columns in place, and a row of empty cells becomes
// an empty line.
String TrimTabsRight(String AText) {
  while (!AText.empty() && AText.back() == u'\t') AText.pop_back();
  return AText;
}

// Takes the grouping out of a number mask: #,##0.00 becomes ###0.00.
String WithoutCommas(String AText) {
  AText.erase(std::remove(AText.begin(), AText.end(), u','), AText.end());
  return AText;
}

// Inner quotes are doubled, so 5" pipe becomes "5"" pipe". A tab or line break inside the quotes
// then stays part of one cell for a reader that honours them.
String Quoted(const String& AText) {
  String r = u"\"";
  for (Char c : AText) {
    if (c == u'"') r += u'"';
    r += c;
  }
  return r + u"\"";
}

// The wait window over the rows, when asked for; closed on every way out, and a failing close
// reaches the caller.
class TCopyWait {
 public:
  // fShown is declared before fStop, so the window is started first and fStop learns the outcome.
  // With AShow false the && skips Start, and nothing is closed at the end either. If Start throws,
  // fStop is not built yet and no stop follows.
  TCopyWait(bool AShow, Integer AMax) : fShown(AShow && Start(AMax)), fStop(TStop{fShown}) {}
  void Step() {
    if (fShown) StepWaitWin();
  }

 private:
  // Returns true just so that the call can stand in the initialiser's condition.
  static bool Start(Integer AMax) {
    StartWaitWinMax(String(), rsPmDBGridCopyWait, AMax, 0);
    return true;
  }
  struct TStop {
    bool Shown;
    void operator()() const {
      if (Shown) StopWaitWin(100);
    }
  };
  bool fShown;
  TScopeExit<TStop> fStop;
};

}  // namespace

// Shows the refusal itself, naming the path of the missing operation, so a caller only has to stop
// on false.
bool TPmDBGrid::CanCopyList() {
  IPtr<IPmObjectSpace> space = ObjectSpace();
  // Without a session, or a context to ask in, there is no user to ask about.
  IPtr<IPmContext> context = space ? CreateContextFromCache(IPtr<IInterface>(space.get())) : IPtr<IPmContext>();
  if (!context || CanPerformOperation(context, kCopyListSecurityPoint, kCopyListOperation)) return true;
  const String path = GetSecurityOperationPath(context, ZOZGuid::Pack(kCopyListSecurityPoint), kCopyListOperation);
  ShowMessageDialog(rsPmDBGridAccessDenied, Format(rsPmDBGridNoPermission, {path}), ZOZMessageBox::mdExclamation,
                    NCLDialog::GetParentForm(this), false, 0);
  return false;
}

// The defaults describe the clipboard copy by IDs. The string-list form fills the members by
// position, so their order must match the braces in SaveDataToStringsSequenced and its twin.
struct TPmDBGrid::TCopyOptions {
  bool ToClipboard = true;
  // 0 leaves the titles out, 2 delivers the field names alone without rows, and other values put
  // the title line first.
  Integer WithColumnHeading = 1;
  bool SelectRowsAgain = false;  // for the string-list form; the clipboard marks again what was marked
  bool ShowWaitWin = true;
  // Not owned. It must be set when ToClipboard is false or WithColumnHeading is 2, as CopyByIDs
  // uses it unchecked.
  TStrings* Target = nullptr;
};

// Asks only above the limit: with ALimit 100, 100 marked rows pass silently and 101 bring up the
// question. Just an explicit No stops the copy.
bool TPmDBGrid::ConfirmCopy(bool AWithQuestion, Integer ALimit) {
  const Integer marked = SelectedRows()->Count();
  if (!AWithQuestion || ALimit >= marked) return true;
  return ShowMessageBox(rsPmDBGridCopyCaption, Format(rsPmDBGridCopyQuestion, {marked}), ZOZMessageBox::mdConfirm,
                        ZOZMessageBox::mdbYesNo, 0, 0, NCLDialog::GetParentForm(this), false, 0) != IDNO;
}

// --- The text ---

void TPmDBGrid::BuildCopyFieldList(TDataSet* ADataSet, TStrings* AFields, String& ATitle) {
  // Titles and entries grow in step: a visible column adds as many entries to AFields as tabs to
  // ATitle. That is what keeps the values under their titles, so a new kind of column must do the
  // same.
  ATitle.clear();
  TDataSet* ds = ADataSet;
  // With an image field and an image list set, column 0 is taken for the picture and left out.
  const Integer first = !fImageFieldName.empty() && fImages ? 1 : 0;
  for (Integer i = first; i < Columns()->Count(); ++i) {
    auto* column = static_cast<TPmColumn*>(Columns()->Items(i));
    if (!column->Visible()) continue;
    const String name = column->FieldName();
    ATitle += column->Title()->Caption() + u"\t";
    // One column yields two cells here. With the caption Price and a second field labelled
    // Currency, the title gets both words and two tabs. If the second field is not found its title
    // stays empty, but the tab is still added.
    if (IsTwoFieldName(name)) {
      String a, b;
      SplitTwoFieldName(name, a, b);
      AFields->Add(a);
      AFields->Add(b);
      TField* fb = ds ? ds->FindField(b) : nullptr;
      if (fb) ATitle += fb->DisplayLabel();
      ATitle += u"\t";
    } else if (!name.empty()) {
      AFields->Add(name);
    } else if (column->ColExtender()->GetActive()) {
      // No field name exists for such a column; CopyCell later finds it again by this
      // identificator.
      AFields->Add(column->GetIdentificator());
    } else {
      // An empty cell keeps the later columns under their titles.
      AFields->Add(String());
    }
  }
  // Title and rows are trimmed separately, so a row can be longer than the title line when the
  // last titles are empty.
  ATitle = TrimTabsRight(ATitle);
}

// Each way out ends with a tab, because CopyRowLine simply joins the cells. The access test comes
// first, so a protected field yields the mask whatever its type or value.
String TPmDBGrid::CopyCellText(TField* AField) {
  if (!TComponentHelper::IsFieldAccessibleByField(this, AField->DataSet(), AField)) return u"\"*****\"\t";
  if (AField->DataType() == ftDateTime && (AField->IsNull() || CFxDate::IsNullDate(AField->AsDateTime())))
    return u"\t";
  if (AField->DataType() == ftString || AField->DataType() == ftWideString) return Quoted(AField->Text()) + u"\t";
  if (auto* numeric = dynamic_cast<TNumericField*>(AField)) {
    // No value stays an empty cell rather than a made-up zero.
    if (numeric->IsNull()) return u"\t";
    // Numbers stay unquoted, unlike text. The grouping comma leaves the mask first, so 1234.5 is
    // not split into thousands.
    return ZOZFloat::FormatFloat(WithoutCommas(numeric->DisplayFormat()), numeric->AsFloat(), String()) + u"\t";
  }
  return Quoted(AField->Text()) + u"\t";
}

String TPmDBGrid::ExtenderText(TPmColumn* AColumn, TDataSet* ADataSet) {
  TPmColExtender* ext = AColumn->ColExtender();
  // The value is read under the mask without its grouping commas; the mask is put back after.
  const String saved = ext->GetDisplayMask();
  const String plain = WithoutCommas(saved);
  // Without commas there is nothing to swap, and the extender's mask is not touched.
  if (plain == saved) return ext->GetDisplayValueAsString(ADataSet);
  ext->SetDisplayMask(plain);
  // Runs after the return value has been built, and also when reading it throws, so the grid does
  // not go on drawing with the plain mask.
  TScopeExit restore([&] { ext->SetDisplayMask(saved); });
  return ext->GetDisplayValueAsString(ADataSet);
}

// Tries the entry as a field first and as a column identificator second, so a field wins if both
// bear the name. APlain, when given, is written only if the cell contains a line break; otherwise
// it keeps what the caller put there.
String TPmDBGrid::CopyCell(TDataSet* ADataSet, const String& AEntry, String* APlain) {
  if (!AEntry.empty()) {
    if (TField* f = ADataSet->FindField(AEntry)) {
      String cell = CopyCellText(f);
      if (APlain && HasLineBreak(cell)) *APlain = f->Text();
      return cell;
    }
    if (TPmColumn* column = PmColumns()->GetColumnByIdentificator(AEntry)) {
      String value = ExtenderText(column, ADataSet);
      if (APlain && HasLineBreak(value)) *APlain = value;
      return value + u"\t";
    }
  }
  // An entry that names nothing keeps the later cells under their titles.
  return u"\t";
}

// Reads whatever row the data set stands on, so the caller must have moved it there first.
String TPmDBGrid::CopyRowLine(TDataSet* ADataSet, TStrings* AFields) {
  String line;
  for (Integer i = 0; i < AFields->Count(); ++i) line += CopyCell(ADataSet, AFields->Strings(i), nullptr);
  return TrimTabsRight(line);
}

// --- By IDs ---

void TPmDBGrid::SaveDataToClipboard(bool AWithQuestion, Integer ALimit) {
  ProfilerEnter(u"SaveDataToClipboard");
  TScopeExit atEnd([&] { ProfilerExit(u"SaveDataToClipboard"); });
  // The permission is asked second, so a grid without fitting data ends quietly instead of showing
  // a refusal.
  if (IsDataDataSetDriven() && CanCopyList()) {
    TOwned<TStringList> ids(New<TStringList>());
    // The two branches differ in how the position comes back later: by record number when
    // sequenced, otherwise by bookmark.
    if (IsDataSetSequenced())
      SaveDataToClipboardSequenced(ids.get(), AWithQuestion, ALimit);
    else
      SaveDataToClipboardNotSequenced(ids.get(), AWithQuestion, ALimit);
  }
}

void TPmDBGrid::SaveDataToClipboardSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  CopyByIDs(AList, true, TCopyOptions{});
}

void TPmDBGrid::SaveDataToClipboardNotSequenced(TStrings* AList, bool AWithQuestion, Integer ALimit) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  CopyByIDs(AList, false, TCopyOptions{});
}

void TPmDBGrid::CopyByIDs(TStrings* AList, bool ASequenced, const TCopyOptions& AOptions) {
  const bool wasMarked = SelectedRows()->Count() > 0;
  // Thrown before the grid is detached, so there is nothing to put back yet. Without marked rows
  // the class of the data set does not matter here.
  if (!ASequenced && wasMarked && !dynamic_cast<TPmCustomObjectDataSet*>(GetDataSet()))
    throw EInvalidCast(u"Invalid class typecast");
  // Has to happen while the grid still has its data source. AList serves twice: for reading the
  // rows and for marking them again.
  FillSortedStringsFromSelectedRows(AList);
  TDataSet* ds = GetDataSet();
  auto* data = dynamic_cast<TPmDataDataSet*>(ds);
  // Detaches and locks the grid at once. The class has no destructor that undoes this, which is
  // why failures below are caught and held until Restore has run.
  TPmDetachedGrid detached(this, ASequenced ? TPmDetachedGrid::TPlace::recNo : TPmDetachedGrid::TPlace::bookmark);
  TOwned<TStringList> fields(New<TStringList>());
  // The clipboard form marks again only if rows were marked before. The list form follows the
  // caller's flag, so a row that was merely current can end up marked.
  const bool markAgain = AOptions.ToClipboard ? wasMarked : AOptions.SelectRowsAgain;
  std::exception_ptr failure;
  try {
    String title;
    BuildCopyFieldList(ds, fields.get(), title);
    if (AOptions.WithColumnHeading == 2) {
      // Hands over the names that would be read, two for a two-field column, and touches no row.
      AOptions.Target->Assign(fields.get());
    } else {
      String text = AOptions.WithColumnHeading != 0 ? title + u"\r\n" : String();
      {
        // The inner block closes the window before the text is delivered, and a failing close
        // still lands in the catch below.
        TCopyWait wait(AOptions.ShowWaitWin, AList->Count());
        for (Integer i = 0; i < AList->Count(); ++i) {
          // An ID that can no longer be found adds no line, yet the window still steps, so its
          // progress reaches the announced count.
          if (data && data->SeekID(AList->Strings(i))) text += CopyRowLine(ds, fields.get()) + u"\r\n";
          wait.Step();
        }
      }
      // The list form receives the whole text in a single Add, line breaks included, not one
      // string per row.
      if (AOptions.ToClipboard)
        Clipboard()->SetAsText(text);
      else
        AOptions.Target->Add(text);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  fields.reset();
  // A null function tells Restore to skip the marking.
  detached.Restore(markAgain && AList->Count() > 0 ? std::function<void()>([&] { SelectRows(AList); }) : nullptr);
  // If Restore throws, its exception leaves the method instead of this one.
  if (failure) std::rethrow_exception(failure);
}

// --- By bookmarks ---

void TPmDBGrid::SaveDataToClipboard2(bool AWithQuestion, Integer ALimit) {
  ProfilerEnter(u"SaveDataToClipboard2");
  TScopeExit atEnd([&] { ProfilerExit(u"SaveDataToClipboard2"); });
  // Bookmarks need no IDs, so IsDataSetDriven is enough here, where the ID form asks for
  // IsDataDataSetDriven.
  if (IsDataSetDriven() && CanCopyList()) {
    if (IsDataSetSequenced())
      SaveDataToClipboard2Sequenced(AWithQuestion, ALimit);
    else
      SaveDataToClipboard2NotSequenced(AWithQuestion, ALimit);
  }
}

void TPmDBGrid::SaveDataToClipboard2Sequenced(bool AWithQuestion, Integer ALimit) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  CopyByBookmarks(true, TCopyOptions{});
}

void TPmDBGrid::SaveDataToClipboard2NotSequenced(bool AWithQuestion, Integer ALimit) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  CopyByBookmarks(false, TCopyOptions{});
}

// Follows the course of CopyByIDs, but for the clipboard alone: of AOptions just ShowWaitWin is
// read, and the title line goes in regardless.
void TPmDBGrid::CopyByBookmarks(bool ASequenced, const TCopyOptions& AOptions) {
  const bool wasMarked = SelectedRows()->Count() > 0;
  if (!ASequenced && wasMarked && !dynamic_cast<TPmCustomObjectDataSet*>(GetDataSet()))
    throw EInvalidCast(u"Invalid class typecast");
  TDataSet* ds = GetDataSet();
  IPtr<IPmBookmarkList> marks = CFxSpecializedCollectionsFactory::NewBookmarkList();
  FillSortedListFromSelectedRows(marks);
  TPmDetachedGrid detached(this, ASequenced ? TPmDetachedGrid::TPlace::recNo : TPmDetachedGrid::TPlace::bookmark);
  TOwned<TStringList> fields(New<TStringList>());
  std::exception_ptr failure;
  try {
    String title;
    BuildCopyFieldList(ds, fields.get(), title);
    String text = title + u"\r\n";
    {
      TCopyWait wait(AOptions.ShowWaitWin, marks->GetCount());
      Integer i = 0;
      // The index moves on only past a valid bookmark, since Delete pulls the next one into the
      // same place. With A, B, C and B stale, A is read at 0, B is dropped at 1, C is read at 1,
      // and the loop ends after three steps, as announced to the wait window.
      while (i < marks->GetCount()) {
        const TBookmark b = marks->GetItem(i);
        if (ds->BookmarkValid(b)) {
          ds->GotoBookmark(b);
          text += CopyRowLine(ds, fields.get()) + u"\r\n";
          ++i;
        } else {
          // Dropping it also keeps the stale bookmark out of the marking done in Restore.
          marks->Delete(i);
        }
        wait.Step();
      }
    }
    Clipboard()->SetAsText(text);
  } catch (...) {
    failure = std::current_exception();
  }
  fields.reset();
  detached.Restore(wasMarked ? std::function<void()>([&] {
    for (Integer i = 0; i < marks->GetCount(); ++i) SelectedRows()->SelectBookmark(marks->GetItem(i));
  })
                             : nullptr);
  if (failure) std::rethrow_exception(failure);
}

// --- Into a string list ---

void TPmDBGrid::SaveDataToStrings(bool AWithQuestion, Integer AWithColumnHeading, bool ASelectRowsAgain,
                                  bool AShowWaitWin, Integer ALimit, TStrings* AList) {
  ProfilerEnter(u"SaveDataToStrings");
  TScopeExit atEnd([&] { ProfilerExit(u"SaveDataToStrings"); });
  if (AList) {
    // Cleared before the checks, so a refusal or a No leaves the caller an empty list and not the
    // previous content.
    AList->Clear();
    if (IsDataDataSetDriven() && CanCopyList()) {
      TOwned<TStringList> ids(New<TStringList>());
      if (IsDataSetSequenced())
        SaveDataToStringsSequenced(ids.get(), AWithQuestion, AWithColumnHeading, ASelectRowsAgain, AShowWaitWin,
                                   ALimit, AList);
      else
        SaveDataToStringsNotSequenced(ids.get(), AWithQuestion, AWithColumnHeading, ASelectRowsAgain,
                                      AShowWaitWin, ALimit, AList);
    }
  }
}

void TPmDBGrid::SaveDataToStringsSequenced(TStrings* mList, bool AWithQuestion, Integer AWithColumnHeading,
                                           bool ASelectRowsAgain, bool AShowWaitWin, Integer ALimit,
                                           TStrings* AList) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  // The wait window is held back for heading 2, where no rows are read.
  CopyByIDs(mList, true,
            TCopyOptions{false, AWithColumnHeading, ASelectRowsAgain, AShowWaitWin && AWithColumnHeading != 2, AList});
}

void TPmDBGrid::SaveDataToStringsNotSequenced(TStrings* mList, bool AWithQuestion, Integer AWithColumnHeading,
                                              bool ASelectRowsAgain, bool AShowWaitWin, Integer ALimit,
                                              TStrings* AList) {
  if (!ConfirmCopy(AWithQuestion, ALimit)) return;
  // Same options as in the sequenced form; the false makes CopyByIDs return by bookmark and check
  // the data set's class when rows are marked.
  CopyByIDs(mList, false,
            TCopyOptions{false, AWithColumnHeading, ASelectRowsAgain, AShowWaitWin && AWithColumnHeading != 2, AList});
}

// --- One cell ---

// One cell is no list: the list's copy right does not guard it.
void TPmDBGrid::CopyCellContentToClipboard() {
  // A pressed title column wins over the selected one. The range test covers a selected index
  // outside the columns, and a column that is not a TPmColumn copies nothing.
  const Integer index = SelectedIndex();
  TColumn* column = fPressedCol ? fPressedCol
                    : index >= 0 && index < Columns()->Count() ? Columns()->Items(index)
                                                               : nullptr;
  auto* pm = dynamic_cast<TPmColumn*>(column);
  if (!pm) return;
  String id = pm->FieldName();
  if (IsTwoFieldName(id)) {
    String b;
    // Only the first of the two fields is copied. The name is read afresh because id receives the
    // first part.
    SplitTwoFieldName(pm->FieldName(), id, b);
  } else if (id.empty() && pm->ColExtender()->GetActive()) {
    id = pm->GetIdentificator();
  }
  // With nothing to look up, the clipboard keeps its content.
  if (id.empty()) return;
  TDataSet* ds = GetDataSet();
  TField* f = ds ? ds->FindField(id) : nullptr;
  String value;
  if (f) {
    auto* numeric = dynamic_cast<TNumericField*>(f);
    value = numeric ? ZOZFloat::FormatFloat(WithoutCommas(numeric->DisplayFormat()), numeric->AsFloat(), String())
                    : f->Text();
  } else {
    // Reached when the look-up gave no field, which is how an extender column gets its value.
    value = ExtenderText(pm, ds);
  }
  // The value goes in bare, without the quotes and the closing tab of a list cell.
  Clipboard()->SetAsText(value);
}
