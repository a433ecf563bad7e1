// The bookmark list of a multi-select data-aware grid.
#include "grids/uVclDBGrids.h"
#include "runtime/iGenericsCollectionsFactory.h"
#include "sys/data/DBConsts.h"
#include "sys/system/ScopeExit.h"

// Keeps a grid's selected rows as a hash set of data set bookmarks and reports changes through
// OnChange and grid repaints. Selecting, unselecting and toggling end in InsertBookmark or
// RemoveBookmark, while Delete and Refresh walk a copy of the set because they remove from it as
// they go. Lookups by position use a cached array that ToArray rebuilds when FTempValid is false.
// While fUpdates is above zero, Clear and InsertBookmark hold back OnChange, and EndUpdate raises
// it when the count returns to zero.
PM_CLASS_IMPL(TBookmarkList)

namespace {
const Char* const SDataSetClosed = u"Cannot perform this operation on a closed dataset";
TOwnGetInvalidBookmarksHook gOwnGetInvalidBookmarksHook = nullptr;
}  // namespace

void SetOwnGetInvalidBookmarksHook(TOwnGetInvalidBookmarksHook AHook) { gOwnGetInvalidBookmarksHook = AHook; }

TBookmarkList::TBookmarkList(TNVclCustomDBGrid* AGrid)
    : FList(CFxHashSetFactory<TBookmark>::New(0)), FGrid(AGrid) {}

TBookmarkList::~TBookmarkList() {
  // The grid is half gone here: empty the set without repainting or reporting.
  if (FList) FList->Clear();
}

TDataSet* TBookmarkList::DataSet() const {
  return FGrid && FGrid->DataLink() ? FGrid->DataLink()->DataSet() : nullptr;
}

void TBookmarkList::Changed() {
  if (OnChange) OnChange(this);
}

// An already empty list returns early, so neither a repaint nor OnChange follows.
void TBookmarkList::Clear() {
  if (FList->GetCount() == 0) return;
  FList->Clear();
  Invalidated();
  if (fUpdates == 0) {
    if (FGrid) FGrid->Invalidate();
    Changed();
  }
}

// The result refers to the cache itself, so a caller that changes the set while walking it must
// take a copy first.
const std::vector<TBookmark>& TBookmarkList::ToArray() {
  if (!FTempValid) {
    FTempArray = FList->ToArray();
    FTempValid = true;
  }
  return FTempArray;
}

TBookmark TBookmarkList::SomeOne() {
  auto e = FList->GetEnumerator();
  // The unit named is the one the grid's callers know.
  if (!e->MoveNext()) ::AssertFailed(String(), "uVclDBGrids.pas", __LINE__);
  return e->GetCurrent();
}

// Linear search in which the data set decides equality through Compare. Index moves along with the
// search: a miss among three items leaves it at 2, so the return value alone tells a hit from a
// miss.
bool TBookmarkList::FindInArray(const TBookmark& Item, Integer& Index) {
  const std::vector<TBookmark>& items = ToArray();
  for (size_t i = 0; i < items.size(); ++i) {
    Index = static_cast<Integer>(i);
    if (Compare(items[i], Item) == 0) return true;
  }
  return false;
}

Integer TBookmarkList::IndexOfInArray(const TBookmark& Item) {
  Integer index = -1;
  return FindInArray(Item, index) ? index : -1;
}

TBookmark TBookmarkList::CurrentRow() {
  TDataSet* ds = DataSet();
  if (!FLinkActive || !ds) throw EInvalidGridOperation(SDataSetClosed);
  return ds->GetBookmark();
}

bool TBookmarkList::CurrentRowSelected() { return Find(CurrentRow()); }

void TBookmarkList::SetCurrentRowSelected(bool Value) {
  const TBookmark current = CurrentRow();
  if (current.empty() || Find(current) == Value) return;
  if (Value)
    InsertBookmark(current);
  else
    RemoveBookmark(current);
  if (FGrid) FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkList::SetSelected(const TBookmark& Item, bool Value) {
  if (Item.empty() || Find(Item) == Value) return;
  if (Value)
    InsertBookmark(Item);
  else
    RemoveBookmark(Item);
  if (fUpdates == 0 && FGrid) FGrid->InvalidateRow(FGrid->Row());
}

void TBookmarkList::InsertBookmark(const TBookmark& Item) {
  FList->Add(Item);
  if (fUpdates == 0) Changed();
  Invalidated();
}

void TBookmarkList::RemoveBookmark(const TBookmark& Item) {
  // The placeholder stays unfilled: that is how the message has always read.
  if (!FList->Contains(Item)) throw EListError(u"List index out of bounds (%d)");
  FList->Remove(Item);
  Changed();
  Invalidated();
}

Integer TBookmarkList::Compare(const TBookmark& Item1, const TBookmark& Item2) {
  TDataSet* ds = DataSet();
  if (!ds) throw EInvalidGridOperation(SDataSetClosed);
  return ds->CompareBookmarks(Item1, Item2);
}

// Each bookmark leaves the set after its row is deleted, so if a deletion throws, that row and the
// ones not yet reached stay selected. The scope exit enables the controls again in that case too.
void TBookmarkList::Delete() {
  TDataSet* ds = DataSet();
  if (!ds || FList->GetCount() == 0) return;
  const std::vector<TBookmark> items = ToArray();
  ds->DisableControls();
  TScopeExit atEnd([&] { ds->EnableControls(); });
  for (const TBookmark& b : items) {
    ds->GotoBookmark(b);
    ds->Delete();
    RemoveBookmark(b);
  }
}

bool TBookmarkList::Refresh() {
  TDataSet* ds = DataSet();
  if (!ds) return false;
  bool removed = false;
  // Runs on every way out, exceptions included, so rows already dropped from the selection still
  // get their repaint.
  TScopeExit finish([&] {
    ds->UpdateCursorPos();
    if (removed && FGrid) FGrid->Invalidate();
  });
  ds->CheckBrowseMode();
  IPtr<IPmOwnGetInvalidBookmaks> own;
  // The data set is asked first; the hook serves one that does not supply the interface itself.
  if (!Supports(static_cast<TObject*>(ds), own) && gOwnGetInvalidBookmarksHook) own = gOwnGetInvalidBookmarksHook(ds);
  if (FList->GetCount() != 1 && own) {
    if (IPtr<IPmHashSet<TBookmark>> invalid = own->GetInvalidBookmarks(this)) {
      // The answer may name bookmarks that are not selected, and RemoveBookmark throws on those,
      // hence the Contains test.
      for (const TBookmark& b : invalid->ToArray())
        if (FList->Contains(b)) {
          RemoveBookmark(b);
          removed = true;
        }
    }
  } else {
    const std::vector<TBookmark> items = ToArray();
    for (const TBookmark& b : items)
      if (!ds->BookmarkValid(b)) {
        RemoveBookmark(b);
        removed = true;
      }
  }
  return removed;
}

// Nested updates count down, for example from 2 to 1 without any report and from 1 to 0 with one.
// A surplus call at zero is ignored, so the count cannot go negative.
void TBookmarkList::EndUpdate() {
  if (fUpdates == 0) return;
  if (--fUpdates == 0) {
    Changed();
    if (FGrid) FGrid->Invalidate();
  }
}

// The selection is dropped on opening and closing alike, since bookmarks from one opening need not
// fit the next.
void TBookmarkList::SetLinkActive(bool Value) {
  Clear();
  FLinkActive = Value;
}

void TBookmarkList::SelectBookmark(const TBookmark& Item) {
  if (!Item.empty() && !Find(Item)) InsertBookmark(Item);
}

void TBookmarkList::UnselectBookmark(const TBookmark& Item) {
  if (!Item.empty() && Find(Item)) RemoveBookmark(Item);
}

void TBookmarkList::ToggleBookmark(const TBookmark& Item) {
  if (Item.empty()) return;
  if (Find(Item))
    RemoveBookmark(Item);
  else
    InsertBookmark(Item);
}

// Adds to the present selection without clearing it; bookmarks already selected are skipped by
// SelectBookmark.
void TBookmarkList::SelectBookmarks(TBookmarkList* ASource) {
  if (!ASource || ASource == this) return;
  // A snapshot: the source may be enumerated elsewhere, and this list may be changed below.
  for (const TBookmark& b : ASource->List()->ToArray()) SelectBookmark(b);
}
