// Marking rows of the grid and reading the marks, the clipboard copy of the marked rows and
// deleting the marked or the current record.
#include <algorithm>
#include <utility>

#include "businessobjects/uSysEventHook.h"
#include "controls/iNCLDialogs.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "controls/uPmWaitWin.h"
#include "datasets/uDataset.h"
#include "datasets/uDatasetObject.h"
#include "datasets/uDatasetRows.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "editors/Core.System.h"
#include "editors/fConfirm.h"
#include "multigrid/uPmMultiGrid.h"
#include "persistence/uParams.h"
#include "runtime/iGenericsCustomCollectionsFactory.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uCoreFunc.h"
#include "controls/iDataSet.h"
#include "runtime/uError.h"
#include "runtime/uMixFunc.h"
#include "sys/data/DataSet.h"
#include "sys/system/Format.h"
#include "sys/system/Guid.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Forms.h"

namespace {

// Changes which grid rows are marked, hands the marks out as lists of items, IDs or bookmarks,
// copies the marked rows as tab-separated text and deletes the records behind them. The marks live
// in FBookmarks, which the marking, reading, clipboard and deleting code share. A TPmDataDataSet
// is worked through its item collection, with items matched by ID; other data sets are walked
// record by record through bookmarks. BeginSelectedRowsChange and EndSelectedRowsChange nest, and
// only the outermost end updates the control. The bulk marking and the clipboard copy return the
// cursor to where it was; MoveAndMark and deletion leave it moved.
const Char* const kMultiGridSelUnit = u"source/base/lib/cmpl/uPmMultiGrid";
const Char* const kMgMarkCaption = u"Označování záznamů";
const Char* const kMgMarkText = u"Označování záznamů v gridu";
const Char* const kMgMarkProgress = u"Označování záznamů v gridu: %s";
const Char* const kMgUnmarkCaption = u"Odznačování záznamů";
const Char* const kMgUnmarkText = u"Odznačování záznamů v gridu";
const Char* const kMgUnmarkProgress = u"Odznačování záznamů v gridu: %s";
const Char* const kMgClipboardWait = u"Doplňuji data do clipboardu";
const Char* const kMgDeleteCaption = u"Mazání";
const Char* const kMgDeleteWait = u"Okamžik, prosím";
const Char* const kMgAccessDenied = u"Neoprávněný přístup";
const Char* const kMgNoPermission = u"Nemáte oprávnění %s";
const Char* const kMgVanished = u"Záznam mezitím smazaný jinde: %d";
constexpr TGUID kMgCopyListOperation = "{C514B726-C989-444B-92BF-7F56C291AE8F}"_guid;
constexpr TGUID kMgCopyListSecurityPoint = "{D0305A86-0353-4D63-ADC5-B7A639142C04}"_guid;
constexpr Integer kMgYes = 6, kMgNo = 7, kMgCancel = 2;
// Error code that DeleteMarked takes to mean that the record no longer exists: with it the run
// skips the record, with another code it stops.
constexpr Integer kMgRecordGone = 3401;

void MgProgress(const Char* AFormat, Integer ACount) { SetWaitWinText(Format(AFormat, {IntToStr(ACount)})); }

// Mode 1 flips the mark, else the row is marked or unmarked as AMark says.
void MgMarkItem(TPmMultiGrid::TPmBookmarkList& AMarks, const TBookmark& ABookmark, Byte AMode, bool AMark) {
  if (AMode == 1)
    AMarks.InvertItem(ABookmark);
  else if (AMark)
    AMarks.AddItem(ABookmark);
  else
    AMarks.DeleteItem(ABookmark);
}

// The marking bracket: a selection change under a wait window. On every way out the window
// closes, the grid repaints (the info panel follows when asked) and the change ends, each
// step by a guard of its own, so that a failing one skips none of the others.
class TMgMarkingBracket {
 public:
  // The initialisers run in the order the members are declared, so the selection change begins
  // before the wait window opens. If opening the window throws, the guards already built still
  // undo their part.
  TMgMarkingBracket(TPmMultiGrid& AGrid, const Char* ACaption, const Char* AText, bool AInfoPanel = false)
      : fEnd(TEnd{Begin(AGrid)}),
        fInfoPanel(TInfoPanel{AInfoPanel ? &AGrid : nullptr}),
        fRepaint(TRepaint{&AGrid}),
        fWait(StartWait(ACaption, AText)) {}

 private:
  struct TEnd {
    TPmMultiGrid* Grid;
    void operator()() const { Grid->EndSelectedRowsChange(); }
  };
  struct TInfoPanel {
    // Null when the caller did not ask for the info panel; the guard then does nothing.
    TPmMultiGrid* Grid;
    void operator()() const {
      if (Grid) Grid->UpdateInfoPanel();
    }
  };
  struct TRepaint {
    TPmMultiGrid* Grid;
    void operator()() const { Grid->RepaintGrid(); }
  };
  struct TStopWait {
    void operator()() const { StopWaitWin(100); }
  };
  // Begins the change and hands the grid on, so that fEnd exists only once the change has begun
  // and cannot end one that did not start.
  static TPmMultiGrid* Begin(TPmMultiGrid& AGrid) {
    AGrid.BeginSelectedRowsChange();
    return &AGrid;
  }
  static TStopWait StartWait(const Char* ACaption, const Char* AText) {
    StartWaitWin(ACaption, AText, 0);
    return {};
  }
  // Members are destroyed in reverse order: the wait window closes first, then the grid repaints,
  // then the info panel is refreshed, and the change ends last. Reordering these declarations
  // reorders the clean-up.
  TScopeExit<TEnd> fEnd;
  TScopeExit<TInfoPanel> fInfoPanel;
  TScopeExit<TRepaint> fRepaint;
  TScopeExit<TStopWait> fWait;
};

// The IDs of a collection's items, sorted as the string list sorts, with their items.
class TMgSortedIDs {
 public:
  // Sorts once so that each later look-up is a bisection: about 10 comparisons for 1000 items
  // instead of up to 1000. The item pointers are borrowed, so the collection must neither change
  // nor go away while this object is in use.
  explicit TMgSortedIDs(const IPtr<IPmCustomDataCollection>& ACollection) {
    const Integer n = ACollection->GetCount();
    fItems.reserve(static_cast<size_t>(std::max(0, n)));
    for (Integer i = 0; i < n; ++i) {
      TPmDataItem* item = ACollection->GetItem(i);
      fItems.emplace_back(item->GetID(), item);
    }
    // The order must come from the same comparison that Find uses; another rule here would make
    // the bisection miss IDs that are present.
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
      return CFxString::AnsiCompareTextWithStringSort(a.first, b.first, true) < 0;
    });
  }
  // Bisection with the list's own rule.
  TPmDataItem* Find(const String& AID) const {
    // The bounds are signed because an empty list starts with high at -1, and the loop must then
    // not run at all.
    Integer low = 0, high = static_cast<Integer>(fItems.size()) - 1;
    bool found = false;
    while (high >= low) {
      const Integer mid = (low + high) / 2;
      const Integer c = CFxString::AnsiCompareTextWithStringSort(AID, fItems[static_cast<size_t>(mid)].first, true);
      if (c > 0) {
        low = mid + 1;
      } else {
        // A hit moves high below mid and low onto mid, which ends the loop with low on the hit.
        // With four IDs and the wanted one at index 2: mid 1 is too small, low becomes 2, mid 2
        // matches, high becomes 1 and index 2 is returned. Among IDs that compare equal, the one
        // probed first is returned.
        high = mid - 1;
        if (c == 0) {
          found = true;
          low = mid;
        }
      }
    }
    return found ? fItems[static_cast<size_t>(low)].second : nullptr;
  }

 private:
  std::vector<std::pair<String, TPmDataItem*>> fItems;
};

// ADeniedPath is filled only when the answer is false; the caller puts it into its message.
bool MgDefaultCopyPermission(TPmMultiGrid* AGrid, String& ADeniedPath) {
  IPtr<IPmContext> context = AGrid->OnGetContext ? AGrid->OnGetContext(AGrid) : IPtr<IPmContext>();
  // Without a session there is no user to ask about.
  if (!context || CanPerformOperation(context, kMgCopyListSecurityPoint, kMgCopyListOperation)) return true;
  ADeniedPath = GetSecurityOperationPath(context, ZOZGuid::Pack(kMgCopyListSecurityPoint), kMgCopyListOperation);
  return false;
}

// Asked by SaveSelectedRowsToClipboard before it reads a row. It is never null, because
// SetMultiGridCopyPermissionFunc puts the default back when given null.
TPmMultiGridCopyPermissionFunc gMgCopyPermission = &MgDefaultCopyPermission;

// Removes every trailing tab, not just the last separator, so empty cells at the end of a line
// leave nothing behind while those in the middle keep their tabs.
String MgTrimTabs(String AText) {
  while (!AText.empty() && AText.back() == u'\t') AText.pop_back();
  return AText;
}

// A text such as 5" pipe becomes 5"" pipe; the enclosing quotes are added by MgRowText.
String MgDoubledQuotes(const String& AText) {
  String out;
  out.reserve(AText.size() + 2);
  for (Char c : AText) {
    out += c;
    if (c == u'"') out += u'"';
  }
  return out;
}

// The key under which a column is exported: a roll column adds its text field.
String MgClipboardKey(TPmMultiGridCustomColumn* AColumn) {
  // The property is looked up by name in the type information, so a column without TextField gets
  // null here and falls through to the bare field name. Two columns over the field ID with the
  // text fields Name and City get the keys ID.Name and ID.City, and so both are exported.
  if (const TPropInfo* prop = GetPropInfo(AColumn->ClassType(), u"TextField")) {
    const String textField = GetStrProp(AColumn, prop);
    if (!textField.empty()) return AColumn->FieldName() + u"." + textField;
  }
  return AColumn->FieldName();
}

}  // namespace

void SetMultiGridCopyPermissionFunc(TPmMultiGridCopyPermissionFunc AFunc) {
  gMgCopyPermission = AFunc ? AFunc : &MgDefaultCopyPermission;
}

// --- Brackets and questions ---

void TPmMultiGrid::EndSelectedRowsChange() {
  // An end without a matching begin is a programming error. With two nested changes the counter
  // goes from 2 to 1 to 0, and only the step to 0 resets the row counter and updates the control.
  PM_ASSERT(fBeginEndSelectedRowsChangeCounter > 0, kMultiGridSelUnit);
  if (--fBeginEndSelectedRowsChangeCounter > 0) return;
  fSelectedRowsChangeCounter = 0;
  if (HandleAllocated()) Update();
}

bool TPmMultiGrid::IsDataDataSet() { return dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet()) != nullptr; }

// Asks about the record the data set yields at the moment, which lets IsRowSelected reuse it after
// switching the active record. Without multi-select, an active link or a single mark the answer is
// false before a bookmark is even fetched.
bool TPmMultiGrid::CurrentRecordSelected() {
  if (!MultiSelect() || !FGridLink || !FGridLink->Active()) return false;
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || FBookmarks->Count() == 0) return false;
  Integer index = 0;
  return FBookmarks->Find(ds->GetBookmark(), index);
}

// ARow is used directly as the link's active record, so it counts rows in the link's buffer and
// not records of the data set.
bool TPmMultiGrid::IsRowSelected(Integer ARow) {
  if (!FGridLink->Active()) return false;
  const Integer saved = FGridLink->ActiveRecord();
  FGridLink->SetActiveRecord(ARow);
  // Puts the active record back however the check ends; otherwise the link would go on pointing at
  // the row that was only being asked about. The link may have been closed meanwhile, hence the
  // test.
  TScopeExit back([&] {
    if (FGridLink->Active()) FGridLink->SetActiveRecord(saved);
  });
  return CurrentRecordSelected();
}

bool TPmMultiGrid::CanModifyData() {
  TDataSet* ds = FGridLink->DataSet();
  return FGridLink->Active() && !FReadOnly && ds && ds->CanModify() && !IsDesigning();
}

void TPmMultiGrid::UpdateInfoPanel() {
  // Called from guards that run on every way out, so a grid being destroyed, a missing panel or a
  // closed data set is passed over quietly.
  if (IsDestroying() || !fInfoGridPanel || !DataSource()) return;
  TDataSet* ds = DataSource()->DataSet();
  if (!ds || !ds->Active()) return;
  fInfoGridPanel->SetAllCount(ds->RecordCount());
  fInfoGridPanel->SetActual(ds->RecNo());
  fInfoGridPanel->SetSelectedCount(FBookmarks->Count());
}

void TPmMultiGrid::DoAfterDelete() {
  if (OnAfterDelete) OnAfterDelete(this);
}

// --- Marking while moving ---


void TPmMultiGrid::MoveAndMark(bool AToggle, Integer ADelta, Byte AMode, bool AExtend, TShiftState AShift) {
  // Moves the cursor by ADelta and, when extending, marks the rows between start and target after
  // the pattern of the anchor row. The anchor is the row where the present run of Shift moves
  // began; it and fLastSelection outlast the call, so the next step can continue the same range.
  BeginSelectedRowsChange();
  // fLastShift is stored on every way out, early returns included, because the next call compares
  // with it to tell a continued Shift run from a new one.
  TScopeExit done([&] {
    fLastShift = AShift;
    UpdateInfoPanel();
    EndSelectedRowsChange();
  });
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || !FGridLink->Active()) return;
  auto* dds = dynamic_cast<TPmDataDataSet*>(ds);
  const Integer N = ds->RecNo(), C = ds->RecordCount();
  if (N < 0 || C <= 0) return;
  // Keeps the target within 1 to C: at record 3 of 10 a step of -5 becomes -2 and a step of 20
  // becomes 7. The record by record loop below counts ADelta down and relies on it matching the
  // moves that are possible.
  if (ADelta != 0) {
    if (N + ADelta <= 0) ADelta = 1 - N;
    if (N + ADelta > C) ADelta = C - N;
  }
  if (fAnchorRecNo == 0) fAnchorRecNo = 1;
  // A changed shift state, or any state but plain Shift, starts a new range: the current row
  // becomes the anchor, its mark is flipped if asked, and the state it ends up in is kept as the
  // pattern for rows reached later. While Shift stays held this block is skipped and the old
  // anchor stands.
  if ((fLastShift != AShift || AShift != ssShift) && C >= N) {
    fAnchorRecNo = ds->RecNo();
    fAnchorBookmark = ds->GetBookmark();
    if (MultiSelect() && FGridLink->Active() && AToggle)
      FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
    fLastSelection = FBookmarks->CurrentRowSelected();
  }
  // Either no move was asked for or the step was cut to 0 at the first or last record. Only the
  // current row can have changed, so only it is repainted.
  if (ADelta == 0) {
    RepaintCurrentRow();
    return;
  }
  const bool extend = C >= N && MultiSelect() && AToggle && AExtend;
  // A data set with a collection makes one single move and then marks by item index; without
  // extending, the move alone is enough for other data sets too.
  if (dds || !extend) {
    const IPtr<IPmCustomDataCollection>& items = dds ? dds->Collection() : IPtr<IPmCustomDataCollection>();
    // Taken before the move, because afterwards the current item is another one.
    const Integer S = dds && dds->CurrentItem() ? items->IndexOf(dds->CurrentItem()) : 0;
    ds->MoveBy(ADelta);
    if (!extend) return;
    const Integer E = dds->CurrentItem() ? items->IndexOf(dds->CurrentItem()) : S;
    // Without a usable anchor the target row stands in for it and is then skipped by the loop.
    Integer A = E;
    if (!fAnchorBookmark.empty())
      if (auto* anchor = dynamic_cast<TPmDataItem*>(CFxBookmark::BookmarkToObject(fAnchorBookmark)))
        A = items->IndexOf(anchor);
    for (Integer i = std::min(S, E); i <= std::max(S, E); ++i) {
      if (i == A) continue;
      // Rows past the anchor in the direction of travel join the range; rows passed on the way
      // back to it leave the range. With a marked anchor at 5 and a mode other than 1, going from
      // 5 to 8 marks 6, 7 and 8; going back from 8 to 6 unmarks 8 and 7, while 6, the row arrived
      // at, keeps its mark.
      const bool beyond = (ADelta > 0 && A < i) || (ADelta < 0 && i < A);
      if (beyond || i != E)
        MgMarkItem(*FBookmarks, items->GetItem(i)->AsDataBookmark(), AMode, beyond ? fLastSelection : !fLastSelection);
    }
  } else {
    // The direction is fixed here because ADelta runs down to 0 in the loop.
    const bool forward = ADelta > 0;
    // There is one round more than there are moves: each row is handled before it is left, and the
    // round with ADelta at 0 handles the row arrived at, which changes only if it lies beyond the
    // anchor. From anchor 5 with ADelta 2 the rounds see records 5, 6 and 7; 5 is skipped, 6 and 7
    // are marked after fLastSelection.
    while (true) {
      const Integer R = ds->RecNo();
      if (R != fAnchorRecNo) {
        const bool beyond = (forward && fAnchorRecNo < R) || (!forward && R < fAnchorRecNo);
        if (beyond || ADelta != 0)
          MgMarkItem(*FBookmarks, ds->GetBookmark(), AMode, beyond ? fLastSelection : !fLastSelection);
      }
      if (ADelta == 0) break;
      if (ADelta < 0) {
        ds->MoveBy(-1);
        ++ADelta;
      } else {
        ds->MoveBy(1);
        --ADelta;
      }
    }
  }
  // Rows other than the current one changed their marks.
  RepaintGrid();
}

// --- All, none, inverse ---

void TPmMultiGrid::SelectAll() {
  if (!MultiSelect()) return;
  if (IsDataDataSet()) {
    // The cast picks the overload that takes parameters; null means every row there.
    SelectRows(static_cast<TPmParameters*>(nullptr));
    return;
  }
  TMgMarkingBracket done(*this, kMgMarkCaption, kMgMarkText);
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  TControlsDisabled off(ds);
  // AfterScroll is silenced because the walk would otherwise fire it for record after record. The
  // guards unwind backwards, so the jump to the saved record happens while the event and the
  // controls are still off.
  TValueRollback quiet(ds->AfterScroll, nullptr);
  const TBookmark saved = ds->GetBookmark();
  TScopeExit back([&] {
    if (ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
  });
  for (ds->First(); !ds->Eof(); ds->Next()) FBookmarks->AddItem(ds->GetBookmark());
}

void TPmMultiGrid::UnselectAll() {
  if (!MultiSelect()) return;
  if (IsDataDataSet()) {
    UnSelectRows(nullptr);
    return;
  }
  TMgMarkingBracket done(*this, kMgMarkCaption, kMgMarkText);
  FBookmarks->Clear();
}

void TPmMultiGrid::InvertSelectedRows() {
  if (!MultiSelect()) return;
  if (IsDataDataSet()) {
    // The marked IDs are noted, everything is marked, then the noted ones are unmarked: with A, B
    // and C and only B marked, the result is A and C. The IDs must be gathered first, since
    // SelectAll changes the marks.
    std::vector<String> ids;
    for (Integer i = 0; i < FBookmarks->Count(); ++i) ids.push_back(GetSelectedDataItem(i)->GetID());
    // Encloses the changes made by SelectAll and MarkByIDs, so that the control is updated once,
    // at this outer end.
    BeginSelectedRowsChange();
    TScopeExit done([&] { EndSelectedRowsChange(); });
    SelectAll();
    if (!ids.empty()) MarkByIDs(&ids, true);
    return;
  }
  TMgMarkingBracket done(*this, kMgMarkCaption, kMgMarkText);
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  const TBookmark saved = ds->GetBookmark();
  // The same scheme with bookmarks, copied because SelectAll and the loop after it change
  // FBookmarks itself.
  std::vector<TBookmark> marks;
  for (Integer i = 0; i < FBookmarks->Count(); ++i) marks.push_back(FBookmarks->GetItem(i));
  SelectAll();
  for (const TBookmark& b : marks) FBookmarks->DeleteItem(b);
  if (ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
}

// --- Marking by IDs ---

// Marks (or unmarks) the items with the IDs given, every item for nil.
Integer TPmMultiGrid::MarkByIDs(const std::vector<String>* AIDs, bool AUnmark) {
  // The result is the number of marks afterwards, not the number changed: adding 2 new IDs to 5
  // marks returns 7. IDs without an item are ignored, and a data set of another kind gives 0.
  auto* dds = dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet());
  if (!dds) return 0;
  // Unmarking everything needs no walk over the items, so the list is cleared at once and no wait
  // window is opened.
  if (AUnmark && !AIDs) {
    BeginSelectedRowsChange();
    TScopeExit done([&] { EndSelectedRowsChange(); });
    FBookmarks->Clear();
    RepaintGrid();
    return FBookmarks->Count();
  }
  TMgMarkingBracket done(*this, AUnmark ? kMgUnmarkCaption : kMgMarkCaption,
                               AUnmark ? kMgUnmarkText : kMgMarkText, true);
  const IPtr<IPmCustomDataCollection>& items = dds->Collection();
  if (!AIDs) {
    const Integer n = items->GetCount();
    for (Integer i = 0; i < n; ++i) {
      FBookmarks->AddItem(items->GetItem(i)->AsDataBookmark());
      // The text changes at items 0, 100, 200 and so on; changing it for each item would add a
      // window update to every mark.
      if (i % 100 == 0) MgProgress(kMgMarkProgress, FBookmarks->Count());
    }
    return FBookmarks->Count();
  }
  const TMgSortedIDs sorted(items);
  for (size_t i = 0; i < AIDs->size(); ++i) {
    if (TPmDataItem* item = sorted.Find((*AIDs)[i])) {
      if (AUnmark)
        FBookmarks->DeleteItem(item->AsDataBookmark());
      else
        FBookmarks->AddItem(item->AsDataBookmark());
    }
    if (i % 100 == 0) MgProgress(AUnmark ? kMgUnmarkProgress : kMgMarkProgress, FBookmarks->Count());
  }
  return FBookmarks->Count();
}

Integer TPmMultiGrid::SelectRows(TPmParameters* AParams) {
  auto* dds = dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet());
  // A null list means every row and an empty one means none, so a caller must not pass null for
  // "nothing chosen".
  if (!dds || (AParams && AParams->Count() == 0)) return 0;
  // With a filter event the collection may hold items that the data set does not show, so the data
  // set itself is walked.
  if (dds->OnFilterRecord) return SelectRowsInCommonDataSet(hsAll, AParams);
  if (!AParams) return MarkByIDs(nullptr, false);
  std::vector<String> ids;
  for (Integer i = 0; i < AParams->Count(); ++i) ids.push_back(AParams->GetParam(i)->GetAsString());
  return MarkByIDs(&ids, false);
}

Integer TPmMultiGrid::SelectRows(const String& ARows) {
  if (!IsDataDataSet()) return 0;
  // Empty and blank items between the separators are both passed over.
  std::vector<String> ids;
  size_t start = 0;
  // With <= the loop also takes the piece after the last separator. "A1;;B2; " yields A1 and B2.
  // Pieces are not trimmed, so " B2" would be looked up with its blank.
  while (start <= ARows.size()) {
    size_t end = ARows.find(u';', start);
    if (end == String::npos) end = ARows.size();
    const String token = ARows.substr(start, end - start);
    if (!uCoreFunc::IsBlankStr(token)) ids.push_back(token);
    start = end + 1;
  }
  return MarkByIDs(&ids, false);
}

Integer TPmMultiGrid::SelectRowsInCommonDataSet(TPmHowToSelectCommonDataSet AHow, TPmParameters* AParams) {
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || !ds->Active()) return 0;
  // The guards unwind in reverse: the controls come back first, then the wait window closes, then
  // the grid repaints.
  TScopeExit repaint([&] { RepaintGrid(); });
  StartWaitWin(kMgMarkCaption, kMgMarkText, 0);
  TScopeExit stopWait([] { StopWaitWin(100); });
  TControlsDisabled off(ds);
  auto* dds = dynamic_cast<TPmDataDataSet*>(ds);
  // False for a null or an empty list, and hsAll then marks every row; SelectRows turns an empty
  // list away before it gets here.
  const bool byID = dds && AParams && AParams->Count() > 0;
  const TBookmark saved = ds->IsEmpty() ? TBookmark() : ds->GetBookmark();
  Integer n = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    // Inversion ignores AParams and flips each row the data set yields.
    if (AHow == hsInverse) {
      FBookmarks->InvertItem(ds->GetBookmark());
    } else if (byID) {
      TPmDataItem* item = dds->CurrentItem();
      const String id = item ? item->GetID() : String();
      // Each row is compared with the parameters one after another, so 1000 rows and 50 IDs take
      // up to 50000 comparisons.
      for (Integer i = 0; i < AParams->Count(); ++i)
        if (AParams->GetParam(i)->GetAsString() == id) {
          FBookmarks->AddItem(ds->GetBookmark());
          break;
        }
    } else {
      FBookmarks->AddItem(ds->GetBookmark());
    }
    if (++n % 100 == 0) MgProgress(kMgMarkProgress, FBookmarks->Count());
  }
  if (!saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
  return FBookmarks->Count();
}

Integer TPmMultiGrid::UnSelectRows(TPmParameters* AParams) {
  // Same convention as in SelectRows: null clears all the marks, an empty list changes nothing and
  // returns 0.
  if (!IsDataDataSet() || (AParams && AParams->Count() == 0)) return 0;
  if (!AParams) return MarkByIDs(nullptr, true);
  std::vector<String> ids;
  for (Integer i = 0; i < AParams->Count(); ++i) ids.push_back(AParams->GetParam(i)->GetAsString());
  return MarkByIDs(&ids, true);
}

// --- Reading the marks ---

TPmDataItem* TPmMultiGrid::GetSelectedDataItem(Integer Index) {
  // An index out of range gives null, but a mark that leads to no TPmDataItem raises an error.
  // Callers that loop from 0 to Count - 1 therefore use the result without a null test.
  if (Index < 0 || Index >= FBookmarks->Count()) return nullptr;
  TObject* object = CFxBookmark::BookmarkToObject(FBookmarks->GetItem(Index));
  auto* item = dynamic_cast<TPmDataItem*>(object);
  if (!item) throw EInvalidCast(u"Invalid class typecast");
  return item;
}

void TPmMultiGrid::FillListFromSelectedRows(const IPtr<IPmDataItemList>& AList, bool AUseRowSelect) {
  auto* dds = dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet());
  // The list is cleared only once the data set is known to have items, so with another kind of
  // data set its old content stays. The order is that of the marks list.
  if (!dds || !AList) return;
  AList->Clear();
  for (Integer i = 0; i < FBookmarks->Count(); ++i) AList->Add(GetSelectedDataItem(i));
  if (FBookmarks->Count() == 0 && AUseRowSelect)
    if (TPmDataItem* current = dds->CurrentItem()) AList->Add(current);
}

void TPmMultiGrid::FillListFromSelectedRows(TList* AList, bool AUseRowSelect) {
  PM_ASSERT(AList != nullptr, kMultiGridSelUnit);
  // Collected in an interface list first and then copied. AList is cleared in any case, so without
  // a TPmDataDataSet it comes back empty, unlike the list of the overload above.
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillListFromSelectedRows(items, AUseRowSelect);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i));
}

void TPmMultiGrid::FillListFromSelectedRows(TStrings* AList, bool AUseRowSelect) {
  PM_ASSERT(AList != nullptr, kMultiGridSelUnit);
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillListFromSelectedRows(items, AUseRowSelect);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i)->GetID());
}

void TPmMultiGrid::FillListFromSelectedRows(const IPtr<IPmBookmarkList>& AList, bool AUseRowSelect) {
  auto* dds = dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet());
  if (!dds || !AList) return;
  AList->Clear();
  for (Integer i = 0; i < FBookmarks->Count(); ++i) AList->Add(FBookmarks->GetItem(i));
  // Without a current item there is no record whose bookmark could stand in for the missing marks.
  if (FBookmarks->Count() == 0 && AUseRowSelect && dds->CurrentItem()) AList->Add(dds->GetBookmark());
}

void TPmMultiGrid::FillSortedListFromSelectedRows(const IPtr<IPmDataItemList>& AList) {
  auto* dds = dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet());
  if (!dds || !AList) return;
  AList->Clear();
  // Walking the collection gives its order instead of that of the marks. The count serves as a
  // stop: with 3 marks the walk ends at the third hit, however many items follow.
  const Integer marks = FBookmarks->Count();
  // The current item stands in without being asked for, unlike in the overloads with
  // AUseRowSelect.
  if (marks == 0) {
    if (TPmDataItem* current = dds->CurrentItem()) AList->Add(current);
    return;
  }
  const IPtr<IPmCustomDataCollection>& items = dds->Collection();
  const Integer n = items->GetCount();
  Integer index = 0;
  for (Integer i = 0; i < n && AList->GetCount() < marks; ++i) {
    TPmDataItem* item = items->GetItem(i);
    if (FBookmarks->Find(item->AsDataBookmark(), index)) AList->Add(item);
  }
}

void TPmMultiGrid::FillSortedListFromSelectedRows(TList* AList) {
  PM_ASSERT(AList != nullptr, kMultiGridSelUnit);
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillSortedListFromSelectedRows(items);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i));
}

void TPmMultiGrid::FillStringsFromSelectedRows(TStrings* AList) {
  auto* dds = dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet());
  if (!dds || !AList) return;
  AList->Clear();
  for (Integer i = 0; i < FBookmarks->Count(); ++i) AList->Add(GetSelectedDataItem(i)->GetID());
  if (FBookmarks->Count() == 0)
    if (TPmDataItem* current = dds->CurrentItem()) AList->Add(current->GetID());
}

void TPmMultiGrid::FillSortedStringsFromSelectedRows(TStrings* AList) {
  if (!IsDataDataSet() || !AList) return;
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillSortedListFromSelectedRows(items);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i)->GetID());
}

// --- Clipboard ---

String TPmMultiGrid::GetTitleForClipboard(IPmColumnList& AColumns) {
  // AColumns is filled in step with the captions, so the cells MgRowText writes in that order fall
  // under their titles. It is only appended to, so the caller passes an empty list.
  String title;
  std::vector<String> keys;
  for (TPmMultiGridCustomColumn* column : FColumns) {
    if (!column->Visible() || !column->Field() || uCoreFunc::IsBlankStr(column->FieldName())) continue;
    const String key = MgClipboardKey(column);
    // The first column with a key wins; keys that differ only in letter case count as the same.
    const bool seen = std::any_of(keys.begin(), keys.end(), [&](const String& k) { return SameText(k, key); });
    if (seen) continue;
    keys.push_back(key);
    AColumns.push_back(column);
    title += column->Caption() + u"\t";
  }
  return MgTrimTabs(title);
}

namespace {

String MgRowText(TPmMultiGrid& AGrid, const TPmMultiGrid::IPmColumnList& ACols, TDataSet* ADataSet) {
  // Reads the record the data set stands on, so callers position it first. A text column showing
  // 5" pipe and a numeric one showing 12 give "5"" pipe", a tab and 12.
  String line;
  for (TPmMultiGridCustomColumn* column : ACols) {
    TField* field = ADataSet->FindField(column->FieldName());
    const String text = column->DisplayText();
    // A null date becomes an empty cell, but only where the field may be read; without access the
    // column's display text goes out instead.
    if (field && field->DataType() == ftDateTime &&
        TComponentHelper::IsFieldAccessible(&AGrid, ADataSet, field->FieldName(), String()) &&
        !field->IsNull() && CFxDate::IsNullDate(field->AsDateTime())) {
      line += u"\t";
    } else if (field && field->DataType() == ftDateTime && field->IsNull() &&
               TComponentHelper::IsFieldAccessible(&AGrid, ADataSet, field->FieldName(), String())) {
      // No value at all is the null date too.
      line += u"\t";
    } else if (dynamic_cast<TNumericField*>(field)) {
      // Numeric texts stay unquoted. A column whose field is not found fails the cast above as
      // well and lands in the quoted branch.
      line += text + u"\t";
    } else {
      // Quotes doubled in every quoted cell, so a pasted table keeps its columns.
      line += u"\"" + MgDoubledQuotes(text) + u"\"\t";
    }
  }
  return MgTrimTabs(line);
}

String MgRowsTextByBookmarks(TPmMultiGrid& AGrid, const TPmMultiGrid::IPmColumnList& ACols) {
  TDataSet* ds = AGrid.DataLink()->DataSet();
  TPmMultiGrid::TPmBookmarkList* marked = AGrid.SelectedRows();
  String body;
  // Without marks the record under the cursor is exported, and no move is needed.
  if (marked->Count() == 0) return MgRowText(AGrid, ACols, ds) + u"\r\n";
  // Copied first: moving the cursor may run event handlers, and the loop must not depend on a list
  // they could change.
  std::vector<TBookmark> marks;
  for (Integer i = 0; i < marked->Count(); ++i) marks.push_back(marked->GetItem(i));
  for (const TBookmark& b : marks) {
    ds->GotoBookmark(b);
    body += MgRowText(AGrid, ACols, ds) + u"\r\n";
    StepWaitWin();
  }
  return body;
}

String MgRowsTextByIDs(TPmMultiGrid& AGrid, const TPmMultiGrid::IPmColumnList& ACols) {
  // The data set must be a TPmDataDataSet; SaveSelectedRowsToClipboard checks that before choosing
  // this way.
  auto* dds = dynamic_cast<TPmDataDataSet*>(AGrid.DataLink()->DataSet());
  TOwned<TStringList> ids(New<TStringList>());
  AGrid.FillSortedStringsFromSelectedRows(ids.get());
  String body;
  for (Integer i = 0; i < ids->Count(); ++i) {
    // An ID that can no longer be found is left out of the text, yet still counts as a step of the
    // wait window.
    if (dds->SeekID(ids->Strings(i))) body += MgRowText(AGrid, ACols, dds) + u"\r\n";
    StepWaitWin();
  }
  return body;
}

}  // namespace

void TPmMultiGrid::SaveSelectedRowsToClipboard() {
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || !ds->Active()) return;
  String path;
  // Permission is settled before a single row is read.
  if (!gMgCopyPermission(this, path)) {
    ShowMessageDialog(kMgAccessDenied, Format(kMgNoPermission, {path}), ZOZMessageBox::mdExclamation,
                      GetParentForm(this), false, 0);
    return;
  }
  IPmColumnList cols;
  const String title = GetTitleForClipboard(cols);
  StartWaitWinMax(String(), kMgClipboardWait, FBookmarks->Count(), 0);
  String body;
  {
    // The record is found again by its bookmark: not every data set moves by record number.
    const TBookmark saved = ds->IsEmpty() ? TBookmark() : ds->GetBookmark();
    TScopeExit wait([&] { StopWaitWin(100); });
    TScopeExit back([&] {
      if (ds->Active() && !saved.empty() && ds->BookmarkValid(saved)) ds->GotoBookmark(saved);
    });
    // Only the text is gathered inside this block. The cursor goes back first, as its guard was
    // made last, then the wait window closes, and the clipboard is written after both.
    body = IsDataDataSet() ? MgRowsTextByIDs(*this, cols) : MgRowsTextByBookmarks(*this, cols);
  }
  const String text = title + u"\r\n" + body;
  Utils::DoClipboard([&] { Clipboard()->SetAsText(text); });
}

// --- Deleting ---

void TPmMultiGrid::DoDelete() {
  if (!HasOption(TPmMultiGridOption::goAllowDelete) || !CanModifyData() || FReadOnly) return;
  // Marks take precedence: as soon as there is one, the current record is deleted only if it is
  // marked itself.
  if (MultiSelect() && FBookmarks->Count() > 0)
    DeleteMarked();
  else
    DeleteCurrent();
}

void TPmMultiGrid::DeleteCurrent() {
  TDataSet* ds = FGridLink->DataSet();
  const TDataSetState state = ds->State();
  const bool editing = state == dsEdit || state == dsInsert || state == dsSetKey;
  // Bof and Eof together mean an empty data set. A record being edited or inserted is let through
  // all the same.
  if (ds->Bof() && ds->Eof() && !editing) return;
  if (ShowMessageBox(Application()->Title(), u"Opravdu chcete vymazat aktuální záznam?", ZOZMessageBox::mdWarning,
                     ZOZMessageBox::mdbYesNo, 2, 0, GetParentForm(this), false, 0) != kMgYes)
    return;
  {
    StartWaitWin(kMgDeleteCaption, kMgDeleteWait, 0);
    TScopeExit wait([&] { StopWaitWin(100); });
    ds->Delete();
  }
  // Not reached when the question is declined or Delete throws, so the event follows only a delete
  // that went through.
  DoAfterDelete();
}

void TPmMultiGrid::DeleteMarked() {
  TDataSet* ds = FGridLink->DataSet();
  const TDataSetState state = ds->State();
  // EAbort ends the action without an error message, and before the question is asked: going to
  // the marked records would mean leaving the one being edited.
  if (state == dsEdit || state == dsInsert || state == dsSetKey) throw EAbort();
  TCustomForm* parent = GetParentForm(this);
  if (ShowMessageBox(Application()->Title(), uMixFunc::FormatDeleteRecordsQuestion(FBookmarks->Count()),
                     ZOZMessageBox::mdWarning, ZOZMessageBox::mdbYesNo, 2, 0, parent, false, 0) != kMgYes)
    return;
  // A copy, because deleted and vanished rows are taken out of FBookmarks during the loop.
  std::vector<TBookmark> marks;
  for (Integer i = 0; i < FBookmarks->Count(); ++i) marks.push_back(FBookmarks->GetItem(i));
  auto* dds = dynamic_cast<TPmDataDataSet*>(ds);
  auto* rows = dynamic_cast<TPmNotPositionedRowsObjectDataSet*>(ds);
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(ds);
  Integer deleted = 0, vanished = 0;
  {
    TControlsDisabled off(ds);
    // DeleteValidateHandler is attached for this run only; the guard detaches it even when the run
    // ends with an exception.
    if (dds) dds->OnValidateDelete = TPmDataDataSetValidateEvent(this, &TPmMultiGrid::DeleteValidateHandler);
    TScopeExit validation([&] {
      if (dds) dds->OnValidateDelete = nullptr;
    });
    if (rows) rows->SetUpdateHeaderDatasetFields(false);
    TScopeExit headers([&] {
      if (rows) rows->SetUpdateHeaderDatasetFields(true);
    });
    fDeleteAutoConfirmation->Start(kMgDeleteCaption, kMgDeleteWait);
    // A fresh identifier for each run goes to the confirmation dialogs, so the dialogs of one run
    // share it and those of another do not.
    fDeleteDlgIdent = ZOZGuid::CreateNew();
    // Must be reset here: a Cancel left over from an earlier run would stop this one at its first
    // failure.
    fCancelDeleteSelected = false;
    {
      TScopeExit stop([&] {
        fDeleteDlgIdent = TGUID{};
        fDeleteAutoConfirmation->Stop();
      });
      for (const TBookmark& b : marks) {
        fDeleteAutoConfirmation->Update();
        // Gone meanwhile: no longer marked, and not deleted by this run.
        bool gone = !ds->BookmarkValid(b);
        if (!gone) {
          try {
            ds->GotoBookmark(b);
          } catch (const Exception& e) {
            // A record deleted meanwhile is skipped; any other failure ends the run.
            const auto* db = dynamic_cast<const EPmDatabaseError*>(&e);
            const auto* pm = dynamic_cast<const PmError*>(&e);
            // The code comes from the database error if it is one, else from PmError, else it is
            // 0, which does not match and is thrown on. Such an exception leaves through the
            // guards and skips the result dialog and DoAfterDelete.
            if ((db ? db->ErrorCode() : pm ? pm->ErrorCode() : 0) != kMgRecordGone) throw;
            gone = true;
          }
        }
        if (gone) {
          FBookmarks->DeleteItem(b);
          ++vanished;
          continue;
        }
        // Cleared for each record, so that one without an object does not carry the previous
        // record's name into the dialog or the error list.
        fActualConfirmationObjectName.clear();
        if (objects)
          if (IPtr<IPmBusinessObject> object = objects->CurrentObject())
            fActualConfirmationObjectName = object->GetDisplayName();
        try {
          ds->Delete();
          // Unmarked only after a successful delete, so records that failed or were refused stay
          // marked. Of 5 marked with 1 vanished and 1 refused, 3 are reported as deleted and 1
          // mark remains.
          FBookmarks->DeleteItem(b);
          ++deleted;
        } catch (const Exception& e) {
          fDeleteAutoConfirmation->AddConvertedError(e, fActualConfirmationObjectName);
          // The refusal thrown by DeleteValidateHandler is an exception like any other here: it is
          // recorded and the run goes on, unless Cancel was chosen.
          if (fCancelDeleteSelected) break;
        }
      }
    }
    if (vanished > 0) fDeleteAutoConfirmation->AddErrorMsg(Format(kMgVanished, {vanished}));
    fDeleteAutoConfirmation->ShowResultDialog(parent, u"Upozornění",
                                              Format(u"Počet smazaných záznamů: %0:s", {IntToStr(deleted)}));
  }
  RepaintGrid();
  uMixFunc::ShowDeletedRecordsMessage(deleted, parent);
  DoAfterDelete();
}

void TPmMultiGrid::DeleteValidateHandler(TPmDataDataSet*, String& AMsg, bool& APerform) {
  const String caption = Application()->Title() + u" " + fActualConfirmationObjectName;
  const String text = AMsg + u"\r\n" + u"Chcete záznam přesto smazat?";
  // Yes lets this record go, Cancel also sets the flag on which DeleteMarked leaves its loop, and
  // any other answer refuses just this one record.
  switch (fDeleteAutoConfirmation->ShowDialog(GetParentForm(this), caption, text, 2, fDeleteDlgIdent)) {
    case kMgYes:
      APerform = true;
      break;
    case kMgCancel:
      APerform = false;
      fCancelDeleteSelected = true;
      break;
    default:
      APerform = false;
      break;
  }
  // A record the data set may not delete at all reads no answer: a refusal stops it here.
  if (!APerform) throw EAbort();
}
