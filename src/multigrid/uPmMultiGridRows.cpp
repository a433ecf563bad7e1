// The grid's companions: the row cache with its bitmaps, the marked-rows list and the
// wait-window board exchange.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "datasets/uDataset.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "runtime/uError.h"
#include "sys/data/DataSet.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/win/WinApi.h"

// Keeps one off-screen bitmap per visible grid row, the marked rows as a sorted bookmark list, and
// a stack of replaced wait-window boards. A row enters its owner's vector on construction and
// leaves it before destruction, so freeing a row is what shrinks the cache. Drawing goes through
// one shared memory DC: setting the work index selects a row's bitmap or the header's into it, and
// the DC has to let go before that bitmap is deleted. The bookmark search yields both the match
// and the insertion place, so its order must be kept by whoever inserts.
PM_CLASS_IMPL(TPmActiveRow)
PM_CLASS_IMPL(TPmActiveRows)
PM_CLASS_IMPL(TPmExchangeWaitWinBoard)

namespace {
// Made from the screen DC, because a fresh memory DC would give a monochrome bitmap. Sizes of zero
// or less become 1; the caller owns the handle and deletes it.
HBITMAP ScreenBitmap(Integer AWidth, Integer AHeight) {
  HDC screen = GetDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, AWidth), std::max(1, AHeight));
  ReleaseDC(0, screen);
  return bitmap;
}

}  // namespace

// --- Row ---

TPmActiveRow::TPmActiveRow(TPmActiveRows* AOwner, Integer Index) : FActiveRows(AOwner) {
  // Index 0 puts the row on top; -1, or a position at or past the end, appends it.
  auto& rows = AOwner->FRows;
  if (Index < 0 || Index >= static_cast<Integer>(rows.size()))
    rows.push_back(this);
  else
    rows.insert(rows.begin() + Index, this);
}

void TPmActiveRow::BeforeDestruction() {
  DropBitmap();
  auto& rows = FActiveRows->FRows;
  auto it = std::find(rows.begin(), rows.end(), this);
  if (it != rows.end()) rows.erase(it);
  TObject::BeforeDestruction();
}

// Height comes first here, while ScreenBitmap takes the width first. The new bitmap has no content
// yet, hence the dirty mark.
void TPmActiveRow::CreateBitmap(Integer AHeight, Integer AWidth) {
  DropBitmap();
  FBitmap = ScreenBitmap(AWidth, AHeight);
  FDirty = true;
}

void TPmActiveRow::DropBitmap() {
  if (FBitmap) DeleteObject(FBitmap);
  FBitmap = 0;
}

void TPmActiveRow::ResetLayout() {
  DropBitmap();
  FLayout = -1;
}

// Marking dirty also forgets the cached layout and image index, since the row may now stand for
// another record; the bitmap stays for reuse. Clearing the mark leaves both caches alone.
void TPmActiveRow::SetDirty(bool Value) {
  FDirty = Value;
  if (Value) {
    FLayout = -1;
    fImageIndex = -1;
  }
}

HBITMAP TPmActiveRow::Bitmap() {
  if (!FBitmap) CreateBitmap(FActiveRows->Height(), FActiveRows->Width());
  return FBitmap;
}

// The position is searched for at each call, because scrolling moves rows; it is also the record
// index given to the data link.
Integer TPmActiveRow::IndexInOwner() const {
  const auto& rows = FActiveRows->FRows;
  return static_cast<Integer>(std::find(rows.begin(), rows.end(), this) - rows.begin());
}

Integer TPmActiveRow::Layout() {
  if (FLayout >= 0) return FLayout;
  TPmMultiGrid* grid = FActiveRows->Grid();
  // The default is only a starting value that the event may change. When it is not below the
  // layout count, the handler receives -1.
  if (grid->DefaultLayout() < grid->LayoutCount()) FLayout = grid->DefaultLayout();
  TActiveRecordScope scope(grid->DataLink(), IndexInOwner());
  if (grid->OnLayoutIndexNeeded) {
    // If the handler throws, layout 0 is cached, so later calls return it instead of running the
    // failing handler again until the row is reset.
    TScopeExit onFailure([&] { FLayout = 0; });
    grid->OnLayoutIndexNeeded(grid, FLayout);
    onFailure.Dismiss();
  }
  return FLayout;
}

Integer TPmActiveRow::ImageIndex() {
  if (fImageIndex >= 0) return fImageIndex;
  TPmMultiGrid* grid = FActiveRows->Grid();
  TActiveRecordScope scope(grid->DataLink(), IndexInOwner());
  // Without a data set the result stays -1. A negative value counts as not cached, so it is read
  // again at the next call.
  fImageIndex = -1;
  if (TDataSet* ds = grid->DataLink()->DataSet()) fImageIndex = ds->FieldByName(grid->ImageFieldName())->AsInteger();
  return fImageIndex;
}

// --- Rows ---

TPmActiveRows::TPmActiveRows(TPmMultiGrid* AGrid) : FGrid(AGrid) {
  FCanvas = New<TCanvas>();
  FCanvas->Font()->SetName(u"MS Shell Dlg 2");
}

void TPmActiveRows::BeforeDestruction() {
  // The DC goes first, as releasing it detaches the canvas, which must still exist or be null by
  // then.
  ReleaseWorkDC();
  FreeAndNil(FCanvas);
  Clear();
  TObject::BeforeDestruction();
}

// Creates rows on demand up to Index, so the cache fills only as rows are asked for. Index must
// not be negative.
TPmActiveRow* TPmActiveRows::GetRows(Integer Index) {
  while (RowsCount() <= Index) New<TPmActiveRow>(this, -1);
  return FRows[static_cast<size_t>(Index)];
}

void TPmActiveRows::Clear() {
  // The work bitmap may be one of the rows.
  if (FWorkBitmapIndex != -2) ReleaseWorkDC();
  while (!FRows.empty()) FreeObj(FRows.back());
  // Possible only after the DC was released above: GDI does not delete a bitmap that is still
  // selected.
  if (FHeaderBitmap) DeleteObject(FHeaderBitmap);
  FHeaderBitmap = 0;
}

void TPmActiveRows::Refresh() {
  for (TPmActiveRow* row : FRows) row->SetDirty(true);
}

// The rows that scroll out come in at the other end with their bitmaps: every row is drawn
// whole again, so a bitmap is reused rather than freed and made (and cleared) anew.
void TPmActiveRows::Scroll(Integer ACount) {
  // The work index is a position, and turning the rows would put another bitmap under it. The
  // header, at -1, is not affected.
  if (FWorkBitmapIndex >= 0) ReleaseWorkDC();
  if (ACount > 0) {
    // Rows A B C D scrolled by 1 become B C D A. A distance of the row count or more leaves the
    // order as it is.
    const size_t n = std::min(static_cast<size_t>(ACount), FRows.size());
    std::rotate(FRows.begin(), FRows.begin() + static_cast<std::ptrdiff_t>(n), FRows.end());
  } else if (ACount < 0) {
    // New rows come in at the top until there are enough; the rest of the distance turns the
    // rows round (any distance, INT_MIN too, at the cost of one turn).
    Int64 left = -Int64{ACount};
    // With FCount 3, no rows and a distance of 5, three rows are made and 2 is left to turn. With
    // FCount 0 one row is still made, so that the modulo below has a divisor; the trimming loop
    // then frees it.
    for (; left > 0 && (RowsCount() < FCount || FRows.empty()); --left) New<TPmActiveRow>(this, 0);
    if (left > 0) {
      const auto n = static_cast<std::ptrdiff_t>(left % static_cast<Int64>(FRows.size()));
      std::rotate(FRows.begin(), FRows.end() - n, FRows.end());
    }
    while (RowsCount() > FCount) FreeObj(FRows.back());
  }
  Refresh();
}

void TPmActiveRows::SetWidth(Integer Value) {
  if (Value == FWidth) return;
  // Cached bitmaps have the old size; they are dropped here and made again when next asked for.
  Clear();
  FWidth = Value;
}

void TPmActiveRows::SetHeight(Integer Value) {
  if (Value == FHeight) return;
  Clear();
  FHeight = Value;
}

void TPmActiveRows::SetCount(Integer Value) {
  Value = std::max(0, Value);
  if (Value == FCount) return;
  FCount = Value;
  // Must precede the freeing loop, which may delete the bitmap the DC holds.
  if (FWorkBitmapIndex >= FCount) ReleaseWorkDC();
  while (RowsCount() > FCount) FreeObj(FRows.back());
}

void TPmActiveRows::SetWorkBitmapIndex(Integer Value) {
  if (Value == FWorkBitmapIndex) return;
  // Checked before the old DC is released, so a refused index leaves the current work bitmap in
  // place.
  if (Value >= FCount) throw PmError(6, rsWrongParameterValue, esSerious);
  ReleaseWorkDC();
  HBITMAP bitmap;
  if (Value < 0) {
    // The header is drawn whole at every pass; its bitmap lives until the size changes.
    if (!FHeaderBitmap) FHeaderBitmap = ScreenBitmap(FWidth, FHeight);
    bitmap = FHeaderBitmap;
  } else {
    bitmap = GetRows(Value)->Bitmap();
  }
  HDC screen = GetDC(0);
  FDC = CreateCompatibleDC(screen);
  ReleaseDC(0, screen);
  // The DC's original bitmap is kept, to be selected back before the DC is deleted.
  FSaveBitmap = SelectObject(FDC, bitmap);
  FWorkBitmapIndex = Value;
  FCanvas->SetHandle(FDC);
}

void TPmActiveRows::ReleaseWorkDC() {
  // -2 means that nothing is selected, as -1 is the header. Repeated calls do no harm, since the
  // rest is skipped without a DC.
  FWorkBitmapIndex = -2;
  if (!FDC) return;
  if (FCanvas) FCanvas->SetHandle(nullptr);
  // Frees the row or header bitmap from the DC, so that it can be deleted or selected again.
  SelectObject(FDC, FSaveBitmap);
  DeleteDC(FDC);
  FDC = 0;
  FSaveBitmap = 0;
}

// --- Marked rows ---

void TPmMultiGrid::TPmBookmarkList::BeforeDestruction() {
  Clear();
  TObject::BeforeDestruction();
}

namespace {
// B must hold at least eight bytes. They are copied because the buffer need not be aligned for a
// 64-bit read.
inline uint64_t PmBookmarkWord(const TBookmark& B) {
  uint64_t v;
  std::memcpy(&v, B.data(), 8);
  return v;
}
// The one-entry cache is checked on every search; most bookmarks are eight bytes.
inline bool PmSameBookmark(const TBookmark& A, const TBookmark& B) {
  if (A.size() != B.size()) return false;
  if (A.size() == 8) return PmBookmarkWord(A) == PmBookmarkWord(B);
  return A.empty() || std::memcmp(A.data(), B.data(), A.size()) == 0;
}
}  // namespace

// The data data set's bookmarks are its items, eight bytes ordered as one unsigned word (its
// CompareBookmarks, which none of its descendants changes); other data sets are asked per
// probe. Keyed by class, not by address, so a data set freed and another made in its place
// is asked again.
bool TPmMultiGrid::TPmBookmarkList::OrdersByWord(TDataSet* AData) {
  const void* const cls = &typeid(*AData);
  if (cls != FWordOrderClass) {
    FWordOrderClass = cls;
    FWordOrder = dynamic_cast<TPmDataDataSet*>(AData) != nullptr;
  }
  return FWordOrder;
}

// Index receives the match or, if there is none, the place where Item belongs. In 10, 20, 30 a
// search for 25 gives false and 2.
bool TPmMultiGrid::TPmBookmarkList::Find(const TBookmark& Item, Integer& Index) {
  // Misses are cached as well as hits. Inserting or removing shifts positions, so both must reset
  // the cache.
  if (FCacheValid && FCacheIndex >= 0 && PmSameBookmark(Item, FCache)) {
    Index = FCacheIndex;
    return FCacheFind;
  }
  bool found = false;
  Integer lo = 0, hi = Count() - 1;
  // Looked up once per search: the data set does not change within one. Without one there
  // is nothing to compare by: not found.
  TDataSet* const data = FGrid->DataLink()->DataSet();
  if (hi >= 0 && data) {
    const TBookmark* const items = FList.data();
    auto search = [&](auto compare) {
      while (lo <= hi) {
        const Integer mid = (lo + hi) / 2;
        const Integer c = compare(items[mid]);
        if (c < 0) {
          lo = mid + 1;
        } else {
          hi = mid - 1;
          if (c == 0) {
            found = true;
            // With hi already at mid - 1, this ends the loop and leaves lo on the match.
            lo = mid;
          }
        }
      }
    };
    if (Item.size() == 8 && OrdersByWord(data)) {
      const uint64_t key = PmBookmarkWord(Item);
      search([&](const TBookmark& B) -> Integer {
        if (B.size() != 8) return data->CompareBookmarks(B, Item);
        const uint64_t w = PmBookmarkWord(B);
        // Compared rather than subtracted: a 64-bit difference would not fit the Integer result.
        return w < key ? -1 : (w > key ? 1 : 0);
      });
    } else {
      search([&](const TBookmark& B) { return data->CompareBookmarks(B, Item); });
    }
  }
  Index = lo;
  FCache = Item;
  FCacheValid = true;
  FCacheIndex = Index;
  FCacheFind = found;
  return found;
}

Integer TPmMultiGrid::TPmBookmarkList::IndexOf(const TBookmark& Item) {
  Integer index = -1;
  return Find(Item, index) ? index : -1;
}

void TPmMultiGrid::TPmBookmarkList::AddItem(const TBookmark& Item) {
  Integer index = 0;
  // The index from a failed search is the sorted place; empty bookmarks and duplicates are not
  // added.
  if (!Item.empty() && !Find(Item, index)) InsertAt(index, Item);
}

void TPmMultiGrid::TPmBookmarkList::DeleteItem(const TBookmark& Item) {
  Integer index = 0;
  if (!Item.empty() && Find(Item, index)) RemoveAt(index);
}

void TPmMultiGrid::TPmBookmarkList::InvertItem(const TBookmark& Item) {
  if (Item.empty()) return;
  Integer index = 0;
  if (Find(Item, index))
    RemoveAt(index);
  else
    InsertAt(index, Item);
}

const TBookmark& TPmMultiGrid::TPmBookmarkList::GetItem(Integer Index) const {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  return FList[static_cast<size_t>(Index)];
}

void TPmMultiGrid::TPmBookmarkList::InsertAt(Integer Index, const TBookmark& Item) {
  // Index equal to Count appends. The order is not checked here, so the index has to come from
  // Find or later binary searches go astray.
  if (Index < 0 || Index > Count()) RaiseListIndexError(Index);
  FList.insert(FList.begin() + Index, Item);
  ResetCache();
}

void TPmMultiGrid::TPmBookmarkList::RemoveAt(Integer Index) {
  if (Index < 0 || Index >= Count()) RaiseListIndexError(Index);
  FList.erase(FList.begin() + Index);
  ResetCache();
}

TBookmark TPmMultiGrid::TPmBookmarkList::CurrentRow() {
  if (!FLinkActive || !FGrid->DataLink()->Active()) throw PmError(5401, rsDatasetIsClosed, esSerious);
  return FGrid->DataLink()->DataSet()->GetBookmark();
}

bool TPmMultiGrid::TPmBookmarkList::CurrentRowSelected() {
  Integer index = 0;
  return Find(CurrentRow(), index);
}

void TPmMultiGrid::TPmBookmarkList::SetCurrentRowSelected(bool Value) {
  const TBookmark current = CurrentRow();
  if (current.empty()) return;
  Integer index = 0;
  // Already in the wanted state: nothing to do. Otherwise index is the place to insert at or the
  // entry to remove, as needed.
  if (Find(current, index) == Value) return;
  if (Value)
    InsertAt(index, current);
  else
    RemoveAt(index);
  FGrid->InvalidateCurrentRow();
}

void TPmMultiGrid::TPmBookmarkList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  ResetCache();
  // Cached rows show the marks: they are drawn again.
  if (!FGrid->IsDestroying()) FGrid->RepaintGrid();
}

void TPmMultiGrid::TPmBookmarkList::SetLinkActive(bool Value) {
  if (Value == FLinkActive) return;
  // Marks are dropped both on opening and on closing, so no bookmark is carried from one active
  // period to the next.
  Clear();
  FLinkActive = Value;
}

void TPmMultiGrid::TPmBookmarkList::Delete() {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  if (!ds) return;
  TControlsDisabled off(ds);
  while (!FList.empty()) {
    ds->GotoBookmark(FList.back());
    ds->Delete();
    // Unmarked only after the data set has deleted the record; if that throws, this row and those
    // before it stay marked.
    RemoveAt(Count() - 1);
  }
}

bool TPmMultiGrid::TPmBookmarkList::Refresh() {
  TDataSet* ds = FGrid->DataLink()->DataSet();
  if (!ds) return false;
  bool removed = false;
  // Runs on every way out, so the cursor is brought back in line even when a check throws.
  TScopeExit atEnd([&] {
    ds->UpdateCursorPos();
    if (removed) FGrid->RepaintGrid();
  });
  ds->CheckBrowseMode();
  // Goes backwards, because a removal shifts only the entries already checked.
  for (Integer i = Count() - 1; i >= 0; --i)
    if (!ds->BookmarkValid(FList[static_cast<size_t>(i)])) {
      RemoveAt(i);
      removed = true;
    }
  return removed;
}

// --- Board exchange ---

void TPmExchangeWaitWinBoard::BeforeDestruction() {
  // Remembered boards are let go, not set back; overrides have to be restored before the object is
  // freed.
  fPreviousBoards.clear();
  fApplied.clear();
  TObject::BeforeDestruction();
}

// Needed before an override in any mode but fmsNone, which asserts that there is a context.
void TPmExchangeWaitWinBoard::Init(const IPtr<IPmContext>& AContext, TPmForModalStatus AForModalStatus) {
  fContext = AContext;
  fForModalStatus = AForModalStatus;
}

bool TPmExchangeWaitWinBoard::OverrideBoard(const IPtr<IPmWaitWinBoard>& ANewBoard) {
  if (fForModalStatus == fmsNone) return false;
  PM_ASSERT(fContext != nullptr);
  bool applies = fForModalStatus == fmsAny;
  if (!applies) {
    const bool docked = fContext->CreateContextualObject(SiteContainerKey) != nullptr;
    // fmsModal applies when the context yields no site container, the remaining mode when it does.
    applies = fForModalStatus == fmsModal ? !docked : docked;
  }
  // An override that does not apply is remembered too, so that its restore pops nothing of
  // an earlier one.
  TPmWaitWinManager* manager = GetWaitWinManager();
  // Both vectors grow and shrink together, one entry per override.
  fPreviousBoards.push_back(applies ? manager->ActiveBoard() : nullptr);
  fApplied.push_back(applies);
  if (applies) manager->SetBoard(ANewBoard, true);
  return applies;
}

bool TPmExchangeWaitWinBoard::OverrideWithNullBoard() { return OverrideBoard(GetNullWaitWinBoard()); }

void TPmExchangeWaitWinBoard::RestoreBoard() {
  if (fPreviousBoards.empty()) return;
  // Held in a local, as popping releases the stack's own reference.
  IPtr<IPmWaitWinBoard> board = fPreviousBoards.back();
  const bool applied = fApplied.back();
  fPreviousBoards.pop_back();
  fApplied.pop_back();
  // After one override that applied and one that did not, the first restore changes nothing and
  // the second brings the earlier board back.
  if (applied) GetWaitWinManager()->SetBoard(board, true);
}
