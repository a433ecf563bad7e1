// Marking rows of the platform grid and reading the marks back. Two forms of most operations:
// the sequenced one walks the data collection of a data data set by index, the other works on
// any data set through its bookmarks and cursor.
#include <exception>

#include "controls/uPmWaitWin.h"
#include "datasets/uDataset.h"
#include "datasets/uDatasetObject.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridGuards.h"
#include "businessobjects/uBusinessKeyTyped.h"
#include "persistence/uParams.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uError.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Format.h"
#include "sys/system/Strings.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

using namespace pm_dbgrid;

namespace {

const Char* const kMarkCaption = u"Označování záznamů";
const Char* const kMarkText = u"Označování záznamů v gridu";
const Char* const kMarkProgress = u"Označování záznamů v gridu: %s";
const Char* const kUnmarkCaption = u"Odznačování záznamů";
const Char* const kUnmarkText = u"Odznačování záznamů v gridu";
const Char* const kUnmarkProgress = u"Odznačování záznamů v gridu: %s";

void Progress(const Char* AFormat, Integer ACount) { SetWaitWinText(Format(AFormat, {IntToStr(ACount)})); }

IPtr<IPmList<String>> NewStringList() { return IPtr<IPmList<String>>(New<TPmList<String>>()); }

}  // namespace

// --- The rule and the data set ---

bool TPmDBGrid::IsDataSetSequenced() {
  TDataSet* ds = GetDataSet();
  // Several methods below call this only for the error raised here when no data set is assigned,
  // and drop the result.
  if (!ds)
    throw PmError(u"Checking if dataset is sequenced requires DataSource and DataSource.DataSet to be assigned.");
  // A data set that does not call itself sequenced still counts as such when it neither pages nor
  // filters. A sequenced one counts even with a filter handler, which is why SelectRowsSequenced
  // tests for the handler again.
  if (ds->IsSequenced()) return true;
  return !IsPagingDataSet() && !ds->OnFilterRecord;
}

TPmDataDataSet* TPmDBGrid::DataDataSet() { return dynamic_cast<TPmDataDataSet*>(GetDataSet()); }

bool TPmDBGrid::IsDataDataSetDriven() { return DataDataSet() != nullptr; }

// Raises on a paging data set. GetID reaches the IDs of an object data set by the bookmark alone
// and so avoids this call.
TPmDataItem* TPmDBGrid::DataItem(const TBookmark& ABookmark) {
  if (IsPagingDataSet()) throw PmError(u"GetSelectedDataItem not implemented on PagingDataSet");
  return BookmarkToDataItem(ABookmark);
}

// An object data set turns the bookmark into an ID itself and other data data sets go through the
// item; for any other data set the ID is empty.
String TPmDBGrid::GetID(const TBookmark& ABookmark) {
  TDataSet* ds = GetDataSet();
  if (auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(ds)) return objects->BookmarkToID(ABookmark);
  if (dynamic_cast<TPmDataDataSet*>(ds)) return DataItem(ABookmark)->GetID();
  return String();
}

// --- Selection-change brackets ---

void TPmDBGrid::EndSelectedRowsChange() {
  PM_ASSERT(fBeginEndSelectedRowsChangeCounter > 0, kPmDBGridUnit);
  // Only the outermost bracket reports, and only when a mark changed: with two brackets open and
  // three changes, the inner end returns at 1 and the outer one calls DoSelectedRowsChange once.
  if (--fBeginEndSelectedRowsChangeCounter > 0 || fSelectedRowsChangeCounter == 0) return;
  // Reset also when the handler raises, so that the next change reports again.
  fSelectedRowsChangeCounter = 0;
  DoSelectedRowsChange();
}

// The current row is not taken in place of missing marks, so the handler gets an empty list when
// nothing is marked.
void TPmDBGrid::DoSelectedRowsChange() {
  if (!AfterSelectionChanged) return;
  TOwned<TStringList> ids(New<TStringList>());
  FillListFromSelectedRows(ids.get(), false);
  AfterSelectionChanged(this, ids.get());
}

// Counts the change instead of reporting it. Its own bracket reports at once when none is open
// around it; inside another, the outer end reports for all changes together. The held sorted order
// is dropped, as it no longer matches the marks.
void TPmDBGrid::SelectedRowsChanged(TObject* Sender) {
  InSelectionBracket(*this, [&] {
    if (fOldOnSelectedRowsChange) fOldOnSelectedRowsChange(Sender);
    ++fSelectedRowsChangeCounter;
    fSortedSelectedRows = nullptr;
    return 0;
  });
}

// --- Marking ---

Integer TPmDBGrid::SelectRows(const String& ARows) {
  TOwned<TStringList> rows(New<TStringList>());
  // The same separator as FillStringFromSelectedRows writes, so its string can be given back here
  // to mark those rows.
  ZOZString::Split(ARows, u";", rows.get());
  return SelectRows(rows.get());
}

// The result is the number of all marks afterwards, not just of those added; a null or empty list
// marks every row.
Integer TPmDBGrid::SelectRows(TStrings* ARows) {
  TProfiled profiled(*this, u"SelectRows");
  if (!IsDataSetDriven()) return 0;
  return IsDataSetSequenced() ? SelectRowsSequenced(ARows) : SelectRowsNotSequenced(ARows);
}

Integer TPmDBGrid::SelectRowsFromParams(TPmParameters* AParams) {
  TOwned<TStringList> ids(New<TStringList>());
  if (AParams) {
    // An empty parameter list must stop here: passed on as an empty list it would mark every row,
    // which is what a null AParams asks for.
    if (AParams->Count() == 0) return 0;
    // Only the first parameter's type is tested; the others are taken as IDs too.
    if (CfxBusinessKeyTyped::KeyDataTypeFromDataType(AParams->GetParam(0)->DataType()) != ktString)
      throw PmError(u"Selecting rows based on params works only for IDs");
    ParamValuesToStrings(AParams, ids.get());
  }
  return SelectRows(ids.get());
}

Integer TPmDBGrid::SelectRowsSequenced(TStrings* ARows) {
  TPmDataDataSet* data = DataDataSet();
  // The cursor shows only the rows a filter handler accepts, while the collection is walked by
  // index without asking it, so a filtered set goes by cursor.
  if (!data || data->OnFilterRecord) return SelectRowsInCommonDataSet(hsAll, ARows);
  return InSelectionBracket(*this, [&] {
    auto wait = WaitWinForScope(kMarkCaption, kMarkText);
    auto repaint = InvalidateAtEnd(*this);
    TBookmarkList* marks = SelectedRows();
    const bool byID = ARows && ARows->Count() > 0;
    // IDs are matched through a sorted list of all items, so each requested ID costs a lookup and
    // not a walk over the collection. An ID without a row is passed over.
    TOwned<TPmTypedStringList> items(New<TPmTypedStringList>());
    const IPtr<IPmCustomDataCollection>& collection = data->Collection();
    const Integer n = collection->GetCount();
    if (byID) items->SetCapacity(n);
    for (Integer i = 0; i < n; ++i) {
      TPmDataItem* item = collection->GetItem(i);
      if (byID)
        items->AddObject(item->GetID(), item);
      else
        marks->SelectBookmark(item->AsDataBookmark());
      if (i % 100 == 0) Progress(kMarkProgress, marks->Count());
    }
    if (byID) {
      items->Sort();
      const Integer lines = ARows->Count();
      for (Integer i = 0; i < lines; ++i) {
        Integer index;
        if (items->FindText(ARows->Strings(i), index))
          marks->SelectBookmark(static_cast<TPmDataItem*>(items->Objects(index))->AsDataBookmark());
        if (i % 100 == 0) Progress(kMarkProgress, marks->Count());
      }
    }
    return marks->Count();
  });
}

Integer TPmDBGrid::SelectRowsNotSequenced(TStrings* ARows) {
  return InSelectionBracket(*this, [&] { return SelectRowsInCommonNotSequencedDataSet(ARows); });
}

Integer TPmDBGrid::SelectRowsInCommonNotSequencedDataSet(TStrings* AList) {
  TDataSet* ds = GetDataSet();
  // A data set that offers IPmRowSelectionDataSet marks the rows itself; the rest are walked by
  // cursor.
  IPtr<IPmRowSelectionDataSet> service;
  if (!Supports(static_cast<TObject*>(ds), service)) return SelectRowsInCommonDataSet(hsAll, AList);
  auto wait = WaitWinForScope(kMarkCaption, kMarkText);
  // Enabled again only after the guard below has put the cursor back, since scopes close in
  // reverse order.
  TControlsDisabled off(ds);
  auto keep = CursorKeptForScope(ds);
  service->SelectRows(SelectedRows(), AList);
  return SelectedRows()->Count();
}

Integer TPmDBGrid::InvertSelectedRowsInCommonNotSequencedDataSet() {
  IPtr<IPmRowSelectionDataSet> service;
  if (!Supports(static_cast<TObject*>(GetDataSet()), service)) return SelectRowsInCommonDataSet(hsInverse, nullptr);
  auto wait = WaitWinForScope(kMarkCaption, kMarkText);
  service->InvertRows(SelectedRows());
  return SelectedRows()->Count();
}

Integer TPmDBGrid::SelectRowsInCommonDataSet(TPmHowToSelectCommonDataSet AHow, TStrings* AList) {
  TProfiled profiled(*this, u"SelectRowsInCommonDataSet");
  // One report for the whole walk, not one per row.
  return InSelectionBracket(*this, [&] {
    TDataSet* ds = GetDataSet();
    auto wait = WaitWinForScope(kMarkCaption, kMarkText);
    TControlsDisabled off(ds);
    auto keep = CursorKeptForScope(ds, true);
    TBookmarkList* marks = SelectedRows();
    TPmDataDataSet* data = DataDataSet();
    const bool filter = data && AList && AList->Count() > 0;
    Integer rows = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
      // Inverting flips every row and takes no notice of AList. Marking skips rows already marked,
      // so that they count as no change.
      if (AHow == hsInverse) {
        marks->SetCurrentRowSelected(!marks->CurrentRowSelected());
      } else if (!marks->CurrentRowSelected()) {
        TPmDataItem* item = filter ? data->CurrentItem() : nullptr;
        if (!filter || (item && AList->IndexOf(item->GetID()) >= 0)) marks->SetCurrentRowSelected(true);
      }
      if (++rows % 100 == 0) Progress(kMarkProgress, marks->Count());
    }
    return marks->Count();
  });
}

// --- Unmarking ---

Integer TPmDBGrid::UnSelectRows(TPmParameters* AParams) {
  // Null AParams removes all marks, an empty list none. The result differs too: with null it is
  // the number removed, with IDs the number of marks left. With 5 marks, null answers 5 and a list
  // of two marked IDs answers 3.
  if (!IsDataSetDriven() || (AParams && AParams->Count() == 0)) return 0;
  return IsDataSetSequenced() ? UnSelectRowsSequenced(AParams) : UnSelectRowsNotSequenced(AParams);
}

Integer TPmDBGrid::UnSelectRowsSequenced(TPmParameters* AParams) {
  TPmDataDataSet* data = DataDataSet();
  // Without a data collection to search, the IDs are looked up through the bookmarks.
  if (AParams && !data) return UnSelectRowsNotSequenced(AParams);
  if (!AParams) {
    // Every data set answers the number of marks removed.
    return InSelectionBracket(*this, [&] {
      auto repaint = InvalidateAtEnd(*this);
      const Integer before = SelectedRows()->Count();
      SelectedRows()->Clear();
      return before;
    });
  }
  return InSelectionBracket(*this, [&] {
    auto wait = WaitWinForScope(kUnmarkCaption, kUnmarkText);
    auto repaint = InvalidateAtEnd(*this);
    TBookmarkList* marks = SelectedRows();
    TOwned<TPmTypedStringList> items(New<TPmTypedStringList>());
    // The data set cannot be null here: a call with parameters and no data data set has left
    // above.
    const IPtr<IPmCustomDataCollection>& collection = data->Collection();
    const Integer n = collection->GetCount();
    items->SetCapacity(n);
    for (Integer i = 0; i < n; ++i) {
      TPmDataItem* item = collection->GetItem(i);
      items->AddObject(item->GetID(), item);
    }
    items->Sort();
    const Integer members = AParams->Count();
    for (Integer i = 0; i < members; ++i) {
      Integer index;
      if (items->FindText(AParams->GetParam(i)->GetAsString(), index))
        marks->UnselectBookmark(static_cast<TPmDataItem*>(items->Objects(index))->AsDataBookmark());
      if (i % 100 == 0) Progress(kUnmarkProgress, marks->Count());
    }
    return marks->Count();
  });
}

Integer TPmDBGrid::UnSelectRowsNotSequenced(TPmParameters* AParams) {
  TDataSet* ds = GetDataSet();
  if (!AParams) {
    return InSelectionBracket(*this, [&] {
      const Integer before = SelectedRows()->Count();
      SelectedRows()->Clear();
      return before;
    });
  }
  return InSelectionBracket(*this, [&] {
    TOwned<TStringList> ids(New<TStringList>());
    // Set before the first Add, so that Find can search a sorted list and only IDs equal in case
    // match.
    ids->SetSorted(true);
    ids->SetCaseSensitive(true);
    const Integer members = AParams->Count();
    for (Integer i = 0; i < members; ++i) ids->Add(AParams->GetParam(i)->GetAsString());
    auto wait = WaitWinForScope(kUnmarkCaption, kUnmarkText);
    TControlsDisabled off(ds);
    auto keep = CursorKeptForScope(ds);
    TBookmarkList* marks = SelectedRows();
    // UnselectBookmark changes the list of marks, so the walk goes over a copy.
    const std::vector<TBookmark> snapshot = marks->ToArray();
    for (size_t p = 0; p < snapshot.size(); ++p) {
      Integer index;
      if (ids->Find(GetID(snapshot[p]), index)) marks->UnselectBookmark(snapshot[p]);
      if (p % 100 == 0) Progress(kUnmarkProgress, marks->Count());
    }
    return marks->Count();
  });
}

// --- Inverting ---

void TPmDBGrid::InvertSelectedRows() {
  TProfiled profiled(*this, u"InvertSelectedRows");
  if (IsDataSetSequenced())
    InvertSelectedRowsSequenced();
  else
    InvertSelectedRowsNotSequenced();
}

void TPmDBGrid::InvertSelectedRowsSequenced() {
  if (!IsDataSetDriven()) return;
  if (!DataDataSet()) {
    SelectRowsInCommonDataSet(hsInverse, nullptr);
    return;
  }
  // The old marks are kept as IDs, then every row is marked and the old ones unmarked. With rows
  // A, B, C and B marked, this leaves A and C. The IDs must be read before SelectAll, which
  // changes the marks.
  TOwned<TPmParameters> ids(New<TPmParameters>());
  for (const TBookmark& b : SelectedRows()->ToArray())
    ids->NewFromDataType(dtString, String())->SetAsString(DataItem(b)->GetID());
  // One bracket round both steps, so that a handler sees only the final marks.
  InSelectionBracket(*this, [&] {
    SelectAll();
    if (ids->Count() > 0) UnSelectRows(ids.get());
    return 0;
  });
}

// --- Going to the next or previous marked row ---

bool TPmDBGrid::GotoNextBookmark() {
  // True means that the cursor went to a marked row; false leaves it where it was.
  return IsDataSetSequenced() ? GotoNextBookmarkSequenced() : GotoNextBookmarkNotSequenced();
}

bool TPmDBGrid::GotoPrevBookmark() {
  return IsDataSetSequenced() ? GotoPrevBookmarkSequenced() : GotoPrevBookmarkNotSequenced();
}

// ADirection is the index step and must not be 0, or the loop would not advance. The search starts
// next to the current row and does not wrap round: from index 4 of 10 rows, a step of 1 looks at 5
// to 9.
bool TPmDBGrid::GotoMarkedSequenced(Integer ADirection) {
  TPmDataDataSet* data = DataDataSet();
  if (!data) return false;
  const IPtr<IPmCustomDataCollection>& collection = data->Collection();
  TPmDataItem* current = data->CurrentItem();
  const Integer i = current ? collection->IndexOf(current) : -1;
  if (i < 0) return false;
  const Integer n = collection->GetCount();
  for (Integer j = i + ADirection; j >= 0 && j < n; j += ADirection) {
    TPmDataItem* item = collection->GetItem(j);
    if (SelectedRows()->Contains(item->AsDataBookmark())) {
      data->SetDataBookmark(item);
      return true;
    }
  }
  return false;
}

// Through the data set's bookmarks, for any data set: the sorted marks with the current row
// among them give its neighbours.
bool TPmDBGrid::GotoMarkedNotSequenced(Integer ADirection) {
  TDataSet* ds = GetDataSet();
  if (!ds || SelectedRows()->Count() == 0) return false;
  TControlsDisabled off(ds);
  const TBookmark current = ds->GetBookmark();
  const bool extra = !SelectedRows()->Contains(current);
  // The current row needs a place in the order even when it is unmarked. Any order held so far
  // lacks it, so that one is dropped before the new one is built.
  if (extra) {
    fAddActualBookmartToSortedSelectedRows = true;
    fSortedSelectedRows = nullptr;
  }
  // The held order had the current row added: it goes again.
  TScopeExit dropExtra([&] {
    if (!extra) return;
    fSortedSelectedRows = nullptr;
    fAddActualBookmartToSortedSelectedRows = false;
  });
  IPtr<IPmList<TBookmark>> sorted = GetSortedSelectedRows();
  const Integer index = sorted->IndexOf(current);
  // With marks on rows 2, 5 and 9 and the cursor on 6 the order is 2, 5, 6, 9: index 2 leads on to
  // 9 or back to 5. Beyond either end, or with the current row not found, the cursor stays.
  const Integer target = index + ADirection;
  if (index < 0 || target < 0 || target >= sorted->GetCount()) return false;
  ds->GotoBookmark(sorted->GetItem(target));
  return true;
}

// Built on first need and held until SelectedRowsChanged drops it. The result refers to the held
// field itself, so a caller that causes a drop must copy it first, as GotoMarkedNotSequenced does.
const IPtr<IPmList<TBookmark>>& TPmDBGrid::GetSortedSelectedRows() {
  if (fSortedSelectedRows) return fSortedSelectedRows;
  IPtr<IPmHashSet<TBookmark>> marks = CFxHashSetFactory<TBookmark>::New(0);
  for (const TBookmark& b : SelectedRows()->ToArray()) marks->Add(b);
  if (fAddActualBookmartToSortedSelectedRows) {
    const TBookmark current = GetDataSet()->GetBookmark();
    if (!current.empty()) marks->Add(current);
  }
  fSortedSelectedRows = SortByDataSet(marks);
  return fSortedSelectedRows;
}

// Data data sets sort by themselves; for the rest the whole set is walked once and the wanted
// bookmarks are taken in row order. Bookmarks whose row is not met on the way are left out.
IPtr<IPmList<TBookmark>> TPmDBGrid::SortByDataSet(const IPtr<IPmHashSet<TBookmark>>& ABookmarks) {
  TDataSet* ds = GetDataSet();
  if (auto* data = dynamic_cast<TPmDataDataSet*>(ds)) return data->SortBookmarkList(ABookmarks);
  IPtr<IPmList<TBookmark>> result(New<TPmList<TBookmark>>());
  TControlsDisabled off(ds);
  auto keep = CursorKeptForScope(ds);
  for (ds->First(); !ds->Eof(); ds->Next()) {
    TBookmark b = ds->GetBookmark();
    if (ABookmarks->Contains(b)) result->Add(b);
  }
  return result;
}

// --- Lists from the marked rows ---

// The IDs of the marked rows in the set's order; with AUseRowSelect and no mark, the current
// row's.
void TPmDBGrid::CollectSelectedIDs(const std::function<void(const String&)>& AAdd, bool AUseRowSelect) {
  TDataSet* ds = GetDataSet();
  TBookmarkList* marks = SelectedRows();
  if (marks->Count() > 0) {
    // Walks a copy, so that a change of the marks during the callbacks cannot upset the loop.
    for (const TBookmark& b : std::vector<TBookmark>(marks->ToArray())) AAdd(GetID(b));
  } else if (AUseRowSelect && ds && ds->Active() && !ds->IsEmpty()) {
    const TBookmark current = ds->GetBookmark();
    if (!current.empty() && ds->BookmarkValid(current)) AAdd(GetID(current));
  }
}

// Without a data data set AList is left as it was, whereas the TStrings form empties it in that
// case too.
void TPmDBGrid::FillListFromSelectedRows(const IPtr<IPmDataItemList>& AList, bool AUseRowSelect) {
  CheckNotPagingDataSet(u"FillListFromSelectedRows");
  TPmDataDataSet* data = DataDataSet();
  if (!data || !AList) return;
  AList->Clear();
  if (SelectedRows()->Count() > 0) {
    for (const TBookmark& b : std::vector<TBookmark>(SelectedRows()->ToArray())) AList->Add(DataItem(b));
  } else if (AUseRowSelect) {
    if (TPmDataItem* item = data->CurrentItem()) AList->Add(item);
  }
}

void TPmDBGrid::FillListFromSelectedRows(const IPtr<IPmList<String>>& AList, bool AUseRowSelect) {
  TProfiled profiled(*this, u"FillListFromSelectedRows.IPmList");
  // Called for its error when no data set is assigned; the answer is not needed, since
  // CollectSelectedIDs works through bookmarks in both forms.
  IsDataSetSequenced();
  if (!DataDataSet() || !AList) return;
  AList->Clear();
  CollectSelectedIDs([&](const String& id) { AList->Add(id); }, AUseRowSelect);
}

void TPmDBGrid::FillListFromSelectedRows(const IPtr<IPmHashSet<String>>& AList, bool AUseRowSelect) {
  TProfiled profiled(*this, u"FillListFromSelectedRows.IPmList");
  IsDataSetSequenced();
  if (!DataDataSet() || !AList) return;
  AList->Clear();
  CollectSelectedIDs([&](const String& id) { AList->Add(id); }, AUseRowSelect);
}

void TPmDBGrid::FillListFromSelectedRows(TStrings* AList, bool AUseRowSelect) {
  TProfiled profiled(*this, u"FillListFromSelectedRows.TStrings");
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  IsDataSetSequenced();
  // Emptied before the kind of data set is looked at, so that no IDs of an earlier call remain.
  AList->Clear();
  if (!DataDataSet()) return;
  CollectSelectedIDs([&](const String& id) { AList->Add(id); }, AUseRowSelect);
}

// Monikers come only from an object data set; for any other the list comes back empty.
void TPmDBGrid::FillListFromSelectedRows(const IPtr<IPmListOfMonikers>& AList, bool AUseRowSelect) {
  TProfiled profiled(*this, u"FillListFromSelectedRows.IPmListOfMonikers");
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  AList->Clear();
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(GetDataSet());
  if (!objects) return;
  CollectSelectedIDs([&](const String& id) { AList->Add(objects->GetMonikerById(id)); }, AUseRowSelect);
}

// AList is emptied only once the items are collected, so an error on the way leaves its content.
// The pointers stored are plain and do not keep the items alive.
void TPmDBGrid::FillListFromSelectedRows(TList* AList, bool AUseRowSelect) {
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillListFromSelectedRows(items, AUseRowSelect);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i));
}

// Works on any data set, since it copies the bookmarks and needs no items or IDs.
void TPmDBGrid::FillListFromSelectedRows(const IPtr<IPmBookmarkList>& AList, bool AUseRowSelect) {
  TDataSet* ds = GetDataSet();
  if (!ds) return;
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  AList->Clear();
  if (SelectedRows()->Count() == 0) {
    if (AUseRowSelect && ds->Active() && !ds->IsEmpty()) AList->Add(ds->GetBookmark());
    return;
  }
  for (const TBookmark& b : std::vector<TBookmark>(SelectedRows()->ToArray())) AList->Add(b);
}

// The marked items of a data data set in collection order, the current one when none is.
void TPmDBGrid::CollectSortedItems(const std::function<void(TPmDataItem*)>& AAdd) {
  // Callers make sure of a data data set first, as it is needed here even when nothing is marked.
  TPmDataDataSet* data = DataDataSet();
  TBookmarkList* marks = SelectedRows();
  const Integer wanted = marks->Count();
  if (wanted == 0) {
    if (TPmDataItem* item = data->CurrentItem()) AAdd(item);
    return;
  }
  const IPtr<IPmCustomDataCollection>& collection = data->Collection();
  const Integer n = collection->GetCount();
  Integer found = 0;
  // Stops as soon as all marks are met: with 3 marks, the last at index 40, only 41 items are
  // looked at. A mark whose item is not in the collection makes the loop run to the end.
  for (Integer i = 0; i < n && found < wanted; ++i) {
    TPmDataItem* item = collection->GetItem(i);
    if (marks->Contains(item->AsDataBookmark())) {
      AAdd(item);
      ++found;
    }
  }
}

void TPmDBGrid::FillSortedListFromSelectedRows(const IPtr<IPmDataItemList>& AList) {
  CheckNotPagingDataSet(u"FillSortedListFromSelectedRows");
  if (!DataDataSet() || !AList) return;
  AList->Clear();
  CollectSortedItems([&](TPmDataItem* item) { AList->Add(item); });
}

void TPmDBGrid::FillSortedListFromSelectedRows(TList* AList) {
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillSortedListFromSelectedRows(items);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i));
}

void TPmDBGrid::FillSortedListFromSelectedRows(TStrings* AList) {
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  FillSortedListFromSelectedRows(items);
  AList->Clear();
  for (Integer i = 0; i < items->GetCount(); ++i) AList->Add(items->GetItem(i)->GetID());
}

void TPmDBGrid::FillSortedListFromSelectedRows(const IPtr<IPmList<String>>& AList) {
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  AList->Clear();
  TOwned<TStringList> ids(New<TStringList>());
  // Taken through the strings form, which unlike the item lists also has a way through bookmarks
  // for a data set that is not sequenced.
  FillSortedStringsFromSelectedRows(ids.get());
  for (Integer i = 0; i < ids->Count(); ++i) AList->Add(ids->Strings(i));
}

void TPmDBGrid::FillSortedListFromSelectedRows(const IPtr<IPmListOfMonikers>& AList) {
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  AList->Clear();
  auto* objects = dynamic_cast<TPmCustomObjectDataSet*>(GetDataSet());
  if (!objects) return;
  // The monikers are made from the sorted IDs one by one, so they keep the order of the rows.
  IPtr<IPmList<String>> ids = NewStringList();
  FillSortedListFromSelectedRows(ids);
  for (Integer i = 0; i < ids->GetCount(); ++i) AList->Add(objects->GetMonikerById(ids->GetItem(i)));
}

void TPmDBGrid::FillSortedListFromSelectedRows(const IPtr<IPmBookmarkList>& AList) {
  TProfiled profiled(*this, u"FillSortedListFromSelectedRows");
  const bool sequenced = IsDataSetSequenced();
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  AList->Clear();
  TDataSet* ds = GetDataSet();
  TBookmarkList* marks = SelectedRows();
  // There is no flag to ask for it here: with no mark the current row is taken, if there is one.
  if (marks->Count() == 0) {
    if (ds->Active() && ds->RecordCount() > 0) AList->Add(ds->GetBookmark());
    return;
  }
  if (sequenced && DataDataSet()) {
    CollectSortedItems([&](TPmDataItem* item) { AList->Add(item->AsDataBookmark()); });
    return;
  }
  // The remaining data sets get their order from SortByDataSet; the hash set gives it quick
  // lookups and holds each bookmark once.
  IPtr<IPmHashSet<TBookmark>> set = CFxHashSetFactory<TBookmark>::New(0);
  for (const TBookmark& b : marks->ToArray()) set->Add(b);
  IPtr<IPmList<TBookmark>> sorted = SortByDataSet(set);
  for (Integer i = 0; i < sorted->GetCount(); ++i) AList->Add(sorted->GetItem(i));
}

void TPmDBGrid::FillSortedStringsFromSelectedRows(TStrings* AList) {
  if (!DataDataSet() || !AList) return;
  AList->Clear();
  if (IsDataSetSequenced()) {
    CollectSortedItems([&](TPmDataItem* item) { AList->Add(item->GetID()); });
    return;
  }
  if (SelectedRows()->Count() == 0) {
    if (TPmDataItem* item = DataDataSet()->CurrentItem()) AList->Add(item->GetID());
    return;
  }
  IPtr<IPmHashSet<TBookmark>> set = CFxHashSetFactory<TBookmark>::New(0);
  for (const TBookmark& b : SelectedRows()->ToArray()) set->Add(b);
  IPtr<IPmList<TBookmark>> sorted = SortByDataSet(set);
  for (Integer i = 0; i < sorted->GetCount(); ++i) AList->Add(GetID(sorted->GetItem(i)));
}

void TPmDBGrid::FillListFromCurrentRow(const IPtr<IPmDataItemList>& AList) {
  CheckNotPagingDataSet(u"FillListFromCurrentRow");
  TPmDataDataSet* data = DataDataSet();
  if (!data || !AList) return;
  AList->Clear();
  if (TPmDataItem* item = data->CurrentItem()) AList->Add(item);
}

void TPmDBGrid::FillListFromCurrentRow(TStrings* AList) {
  PM_ASSERT(AList != nullptr, kPmDBGridUnit);
  AList->Clear();
  TPmDataDataSet* data = DataDataSet();
  if (!data) return;
  if (TPmDataItem* item = data->CurrentItem()) AList->Add(item->GetID());
}

void TPmDBGrid::FillListFromCurrentRow(const IPtr<IPmList<String>>& AList) {
  TPmDataDataSet* data = DataDataSet();
  if (!data || !AList) return;
  AList->Clear();
  if (TPmDataItem* item = data->CurrentItem()) AList->Add(item->GetID());
}

void TPmDBGrid::FillStringFromSelectedRows(String& AString, bool AUseRowSelect) {
  TProfiled profiled(*this, u"FillStringFromSelectedRows");
  IPtr<IPmList<String>> ids = NewStringList();
  FillListFromSelectedRows(ids, AUseRowSelect);
  AString.clear();
  for (Integer i = 0; i < ids->GetCount(); ++i) {
    // The separator goes before each ID but the first: A and B give "A;B" with none at the end,
    // and no IDs give an empty string.
    if (i > 0) AString += u';';
    AString += ids->GetItem(i);
  }
}

IPtr<IPmValueList> TPmDBGrid::GetSelectedIDs() {
  IPtr<IPmValueList> result = NewValueList();
  IPtr<IPmDataItemList> items = CFxDataItemListFactory::New();
  // With no mark the current row stands in, so the list stays empty only when there is no current
  // row either.
  FillListFromSelectedRows(items, true);
  for (Integer i = 0; i < items->GetCount(); ++i) result->Add(NewStringValue(items->GetItem(i)->GetID()));
  return result;
}

IPtr<IPmDataItemList> TPmDBGrid::GetSelectedOrCurrentRows(bool AActiveDetail) {
  IPtr<IPmDataItemList> result = CFxDataItemListFactory::New();
  // AActiveDetail wins over the marks: the current row alone is returned even when other rows are
  // marked.
  if (AActiveDetail || SelectedRows()->Count() == 0)
    FillListFromCurrentRow(result);
  else
    FillSortedListFromSelectedRows(result);
  return result;
}

void TPmDBGrid::SelectedToParam(TPmParameter* AParam) {
  PM_ASSERT(AParam != nullptr, kPmDBGridUnit);
  // The IDs are added to what the list already holds, and without a mark nothing is added.
  TPmParameters* list = AParam->AsList();
  for (const TBookmark& b : std::vector<TBookmark>(SelectedRows()->ToArray()))
    list->NewFromDataType(dtString, String())->SetAsString(GetID(b));
}

// --- The current row's mark, counts and the scroll bar ---

// An in-memory table copies bookmarks with extra bytes: only the record reference counts.
bool TPmDBGrid::ActiveRowSelected() {
  TDataSet* ds = GetDataSet();
  if (!MultiSelect() || !DataLink()->Active() || !ds || !Supports(static_cast<TObject*>(ds), IPmRecordReferenceBookmarks::IID))
    return TNCLDBGrid::ActiveRowSelected();
  const TBookmark current = ds->GetBookmark();
  if (current.empty()) return false;
  // At most the first 8 bytes are compared, fewer when the current bookmark is shorter: bookmarks
  // of 20 and 24 bytes match when those 8 agree. A mark with fewer bytes than that is no match.
  const size_t n = std::min<size_t>(8, current.size());
  for (const TBookmark& b : SelectedRows()->ToArray())
    if (b.size() >= n && std::equal(current.begin(), current.begin() + n, b.begin())) return true;
  return false;
}

Integer TPmDBGrid::InfoPanelRecordCount() {
  TDataSet* ds = GetDataSet();
  if (!ds) return 0;
  IPtr<IPmPagingPosition> position;
  // A paging data set that can tell its total is asked for it; otherwise the record count is used,
  // or 0 while the data set is closed.
  if (IsPagingDataSet() && Supports(static_cast<TObject*>(ds), position)) return position->GetRecordCount();
  return ds->Active() ? ds->RecordCount() : 0;
}

Integer TPmDBGrid::InfoPanelRecordPosition() {
  TDataSet* ds = GetDataSet();
  if (!ds) return 0;
  IPtr<IPmPagingPosition> position;
  // Taken from the same source as the count, so that the two numbers belong together.
  if (IsPagingDataSet() && Supports(static_cast<TObject*>(ds), position)) return position->GetRecordPosition();
  return ds->Active() ? ds->RecNo() : 0;
}

// A sequenced data set knows its row count: the vertical bar shows exactly when the rows do
// not fit, also where the scroll bars are set to none or horizontal.
void TPmDBGrid::WMNCCalcSizeGrid(TMessage& Message) {
  TDataSet* ds = GetDataSet();
  // HandleAllocated comes first, because asking for Handle() would create the window.
  if (HandleAllocated() && ds && ds->Active() && ds->IsSequenced() &&
      (ScrollBars() == ssNone || ScrollBars() == ssHorizontal)) {
    const NativeInt style = GetWindowLong(Handle(), GWL_STYLE);
    const bool want = VisibleRowCount() < ds->RecordCount();
    // Written only on a change, and before the inherited call, which reckons the client area from
    // the style and so leaves room for the bar.
    if (want != bool(style & WS_VSCROLL))
      SetWindowLong(Handle(), GWL_STYLE, want ? (style | WS_VSCROLL) : (style & ~NativeInt(WS_VSCROLL)));
  }
  VCL_INHERITED(Message);
}

void RegisterPmDBGridSelectionMessages() {
  RegisterMessageHandlers(TPmDBGrid::StaticClass(), {PM_MESSAGE(WM_NCCALCSIZE, TPmDBGrid::WMNCCalcSizeGrid)});
}

bool TPmDBGrid::ScrollBarVerticalIsVisible() {
  if (!HandleAllocated()) return false;
  SCROLLBARINFO info{};
  // GetScrollBarInfo fails unless the structure's size is filled in.
  info.cbSize = sizeof(info);
  if (!GetScrollBarInfo(Handle(), OBJID_VSCROLL, &info)) return false;
  if (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) return false;
  // A bar with an empty rectangle counts as hidden too, even when its state does not say so.
  return info.rcScrollBar.Right > info.rcScrollBar.Left && info.rcScrollBar.Bottom > info.rcScrollBar.Top;
}
