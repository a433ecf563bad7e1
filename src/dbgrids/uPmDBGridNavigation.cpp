// Keys and clicks of the platform grid: moving through the rows, and the Shift, Ctrl+Shift and
// Insert gestures that mark a range of rows from an anchor.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "datasets/uDataset.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridGuards.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/win/Messages.h"

using namespace pm_dbgrid;

namespace {

// Used negated as well, and -2147483647 still fits an Integer. The walk ends at the first or last
// row, so the number is a bound and not a distance.
constexpr Integer kFarthest = 2147483647;

}  // namespace

// KeyDown has already run OnKeyDown, so it is taken off while the inherited method runs; otherwise
// the handler would be called twice for one key. The guard puts it back also on an error.
void TPmDBGrid::InvokeBaseKeyDown(Word& AKey, TShiftState AShift) {
  TKeyEvent handler = OnKeyDown;
  OnKeyDown = nullptr;
  TScopeExit atEnd([&] { OnKeyDown = handler; });
  TImplements::KeyDown(AKey, AShift);
}

void TPmDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  TProfiled profiled(*this, u"KeyDown");
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (!DataLink()->Active()) return;
  if (!CanGridAcceptKey(Key, Shift)) return;
  const bool unhandled = IsDataSetSequenced() ? KeyDownSequenced(Key, Shift) : KeyDownNotSequenced(Key, Shift);
  if (!unhandled) return;
  // HandleKey reports both combinations as unused; they are stopped here so that the inherited
  // method does not act on them.
  if (Key == VK_INSERT && (Shift & ssShift) && (Shift & ssAlt)) return;
  if (Key == VK_DELETE && (Shift & ssShift) && (Shift & ssCtrl)) return;
  InvokeBaseKeyDown(Key, Shift);
}

bool TPmDBGrid::KeyDownSequenced(Word& AKey, TShiftState AShift) { return HandleKey(AKey, AShift, true); }

bool TPmDBGrid::KeyDownNotSequenced(Word& AKey, TShiftState AShift) { return HandleKey(AKey, AShift, false); }

// Left and right scroll the grid sideways, by a page or a column, when whole rows are
// selected; false when the key was used.
bool TPmDBGrid::ScrollSideways(Word AKey, bool APage) {
  if (!(DBOptions() & DBGridOpt(dgRowSelect)) && !fRowHighlight) return true;
  const bool left = AKey == VK_LEFT;
  Perform(WM_HSCROLL, APage ? (left ? SB_PAGELEFT : SB_PAGERIGHT) : (left ? SB_LINELEFT : SB_LINERIGHT), 0);
  return false;
}

// The Ctrl, Alt and Ctrl+Alt keys: appending, inserting and deleting records, marking and
// unmarking all, the jumps between marked rows and the search; false when the key was used.
bool TPmDBGrid::HandleCommandKey(Word& AKey, TShiftState AShift) {
  TDataSet* ds = GetDataSet();
  switch (AShift) {
    case ssCtrl | ssAlt:
      if (AKey != VK_INSERT) return true;
      if (!ReadOnly()) ds->Append();
      return false;
    case ssCtrl:
      switch (AKey) {
        case VK_LEFT:
        case VK_RIGHT:
          return ScrollSideways(AKey, true);
        case VK_INSERT:
        case 'A':
          // No parameters stand for every row: an empty ID list reaches SelectRows.
          if (MultiSelect()) SelectRowsFromParams(nullptr);
          return false;
        case VK_DELETE:
          if (MultiSelect()) UnSelectRows(nullptr);
          return false;
        case 'F':
          // Unlike the other commands this one is reported as unused, so the key goes on to the
          // inherited method after the search.
          if (ds->ActiveRecord() < ds->BufferedRecordCount()) FindValueInGrid();
          return true;
        default:
          return true;
      }
    case ssAlt:
      switch (AKey) {
        case VK_UP:
          GotoPrevBookmark();
          return false;
        case VK_DOWN:
          GotoNextBookmark();
          return false;
        case VK_INSERT:
          if (!ReadOnly()) ds->Insert();
          return false;
        case VK_DELETE:
          if (!ReadOnly()) DoDelete();
          return false;
        default:
          return true;
      }
    default:
      return true;
  }
}

// One table for both forms; the form decides how a step is carried out. False when handled.
bool TPmDBGrid::HandleKey(Word& AKey, TShiftState AShift, bool ASequenced) {
  TDataSet* ds = GetDataSet();
  const Integer pageRows = VisibleRowCount();
  auto rangeStep = [&](Integer ADelta, TSelectMode AMode, bool AFlag) {
    if (ASequenced)
      MoveAndSelectSequenced(true, ADelta, AMode, AFlag, AShift);
    else
      MoveAndSelectNotSequenced(ADelta, AMode, AFlag, AShift);
  };
  // A jump to an end: the record count in the sequenced form, the farthest step otherwise.
  auto endDelta = [&](Integer ASign) { return ASign * (ASequenced ? ds->RecordCount() : kFarthest); };
  auto move = [&](Integer ADelta, TJump AJump) {
    if (ASequenced) {
      const Integer delta = AJump == TJump::first ? -ds->RecordCount() : AJump == TJump::last ? ds->RecordCount() : ADelta;
      MoveAndSelectSequenced(false, delta, TSelectMode::none, false, AShift);
    } else {
      MoveNotSequenced(ADelta, AJump);
    }
  };
  switch (AShift) {
    case ssCtrl | ssAlt:
    case ssCtrl:
    case ssAlt:
      return HandleCommandKey(AKey, AShift);
    case ssShift:
    case ssShift | ssCtrl: {
      const TSelectMode mode = AShift == ssShift ? TSelectMode::range : TSelectMode::toggle;
      switch (AKey) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: {
          const Integer delta = AKey == VK_PRIOR  ? -pageRows
                                : AKey == VK_NEXT ? pageRows
                                : AKey == VK_HOME ? endDelta(-1)
                                                  : endDelta(1);
          rangeStep(delta, mode, true);
          Invalidate();
          return false;
        }
        case VK_UP:
        case VK_DOWN:
          // With Ctrl+Shift the flag is false: in a multi-select grid the step flips the mark of
          // the row it leaves and no other, while Shift alone extends or shrinks the range.
          rangeStep(AKey == VK_UP ? -1 : 1, mode, mode == TSelectMode::range);
          return false;
        case 'A':
          if (mode != TSelectMode::toggle) return true;
          if (MultiSelect()) UnSelectRows(nullptr);
          return false;
        default:
          return true;
      }
    }
    case 0:
      switch (AKey) {
        case VK_PRIOR:
          move(-pageRows, TJump::none);
          return false;
        case VK_NEXT:
          move(pageRows, TJump::none);
          return false;
        case VK_HOME:
          move(0, TJump::first);
          return false;
        case VK_END:
          move(0, TJump::last);
          return false;
        case VK_LEFT:
        case VK_RIGHT:
          return ScrollSideways(AKey, false);
        case VK_UP:
          MoveUpByKey(false, TSelectMode::none, false, AShift);
          return false;
        case VK_DOWN:
          MoveDownByKey(false, TSelectMode::none, false, AShift);
          return false;
        case VK_INSERT:
          // The false flag again limits marking to the row being left, so repeated presses flip
          // one row after another; on the last row the mark is flipped and the cursor stays.
          if (MultiSelect()) rangeStep(1, TSelectMode::toggle, false);
          return false;
        default:
          return true;
      }
    default:
      return true;
  }
}

// Toggle mode flips the row and ignores AMark; the other modes set the row to exactly the state
// AMark gives.
void TPmDBGrid::MarkRow(const TBookmark& ABookmark, TSelectMode AMode, bool AMark) {
  TBookmarkList* marks = SelectedRows();
  if (AMode == TSelectMode::toggle)
    marks->ToggleBookmark(ABookmark);
  else if (AMark)
    marks->SelectBookmark(ABookmark);
  else
    marks->UnselectBookmark(ABookmark);
}

// The end of a keyboard step: the shift it ran under is kept for the next one and the info
// panel follows.
void TPmDBGrid::EndKeyStep(TShiftState AShift) {
  fLastShift = AShift;
  RefreshInfoGridPanel();
}

// Moves by ADelta rows and, when extending, marks the rows passed. The row where a Shift gesture
// starts is the anchor: rows beyond it take the anchor's new mark, and rows the cursor comes back
// over take the opposite. A false AFlag limits the marking to the anchor row.
void TPmDBGrid::MoveAndSelectSequenced(bool AExtend, Integer ADelta, TSelectMode AMode, bool AFlag,
                                       TShiftState AShift) {
  InSelectionBracket(*this, [&] {
    TScopeExit repaint([this] {  // once the lock is free
      if (UpdateLock() == 0) Update();
    });
    // Declared after the repaint guard and so released before it; in the other order the guard
    // would still find the lock held and skip the repaint.
    TUpdateBracket lock(*this);
    TDataSet* ds = GetDataSet();
    TScopeExit stepEnd([&] { EndKeyStep(AShift); });
    const Integer recNo = ds->RecNo();
    const Integer count = ds->RecordCount();
    if (recNo < 0 || count < 1) return 0;
    // Cut to end on the first row: from row 20 a step of -50 becomes 1 - 20 = -19.
    if (recNo + ADelta < 1) ADelta = 1 - recNo;
    // From row 20 of 50 a step of 50 becomes 30. A plain move from the last row is left uncut: it
    // must run past the end, because MoveDownByKey appends a row when it sees Eof.
    if ((AExtend || recNo != count) && recNo + ADelta > count) ADelta = count - recNo;
    if (fAnchorRecNo == 0) fAnchorRecNo = 1;
    TBookmarkList* marks = SelectedRows();
    // Two Shift steps in a row belong to one gesture and share the anchor; any other step starts
    // anew. The flipped state of the anchor row is kept, as it decides whether the gesture marks
    // or unmarks.
    if (fLastShift != AShift || AShift != ssShift) {
      fAnchorRecNo = recNo;
      fAnchorBookmark = ds->GetBookmark();
      if (MultiSelect() && DataLink()->Active() && AExtend) marks->SetCurrentRowSelected(!marks->CurrentRowSelected());
      fLastSelection = marks->CurrentRowSelected();
    }
    if (ADelta == 0) return 0;
    const bool marking = MultiSelect() && AExtend && AFlag;
    TPmDataDataSet* data = DataDataSet();
    if ((data && !data->OnFilterRecord) || !marking) {
      const Integer start = data && data->CurrentItem() ? data->Collection()->IndexOf(data->CurrentItem()) : 0;
      if (DataLink()->BufferCount() < std::abs(ADelta)) {
        if (ds->RecNo() + ADelta > ds->RecordCount())
          ds->Last();
        else
          ds->SetRecNo(ds->RecNo() + ADelta);
      } else {
        ds->MoveBy(ADelta);
      }
      if (!marking || !data) return 0;
      const IPtr<IPmCustomDataCollection>& collection = data->Collection();
      const Integer anchor = collection->IndexOf(DataItem(fAnchorBookmark));
      const Integer current = data->CurrentItem() ? collection->IndexOf(data->CurrentItem()) : start;
      // Both ends of the step are visited. With anchor 5 just marked, going from 5 to 7 marks 6
      // and 7; going back from 7 to 6 unmarks 7 and leaves 6, the new current row, as it is.
      for (Integer i = std::min(start, current); i <= std::max(start, current); ++i) {
        // The anchor was flipped when the gesture began and must not change again.
        if (i == anchor) continue;
        const bool beyond = (ADelta > 0 && i > anchor) || (ADelta < 0 && i < anchor);
        if (beyond || i != current)
          MarkRow(collection->GetItem(i)->AsDataBookmark(), AMode, beyond ? fLastSelection : !fLastSelection);
      }
      return 0;
    }
    // A filtered or foreign data set: walk the rows one by one.
    TControlsDisabled off(ds);
    TDataSetNotifyEvent afterScroll = ds->AfterScroll;
    // Off during the walk, so that it does not run for each row passed; the guard puts it back
    // also when a step raises.
    ds->AfterScroll = nullptr;
    TScopeExit restore([&] { ds->AfterScroll = afterScroll; });
    // Fixed before the loop, since ADelta is counted towards 0 on the way.
    const bool forward = ADelta > 0;
    for (;;) {
      const Integer at = ds->RecNo();
      if (at != fAnchorRecNo) {
        const bool beyond = (forward && fAnchorRecNo < at) || (!forward && at < fAnchorRecNo);
        // ADelta is 0 on the last row visited, so a row that is neither beyond the anchor nor left
        // behind keeps its mark, as in the indexed form.
        if (beyond || ADelta != 0) MarkRow(ds->GetBookmark(), AMode, beyond ? fLastSelection : !fLastSelection);
      }
      if (ADelta == 0) break;
      if (ADelta < 1) {
        ds->Prior();
        ++ADelta;
      } else {
        ds->Next();
        --ADelta;
      }
    }
    return 0;
  });
}

// Through the cursor, for any data set, with the same result as the sequenced form: the rows
// are told apart from the anchor by their distance to it, which the gesture keeps.
void TPmDBGrid::MoveAndSelectNotSequenced(Integer ADelta, TSelectMode AMode, bool AFlag, TShiftState AShift) {
  InSelectionBracket(*this, [&] {
    TScopeExit repaint([this] {  // once the lock is free
      if (UpdateLock() == 0) Update();
    });
    TUpdateBracket lock(*this);
    TDataSet* ds = GetDataSet();
    TScopeExit stepEnd([&] { EndKeyStep(AShift); });
    if (ds->IsEmpty()) return 0;
    TBookmarkList* marks = SelectedRows();
    // The distances hold only while the cursor is where the last step left it.
    const bool moved = fGestureEndBookmark.empty() || ds->CompareBookmarks(ds->GetBookmark(), fGestureEndBookmark) != 0;
    if (AShift != fLastShift || AShift != ssShift || moved) {
      if (MultiSelect() && DataLink()->Active()) marks->SetCurrentRowSelected(!marks->CurrentRowSelected());
      fLastSelection = marks->CurrentRowSelected();
      fLastSelectionDirection = ADelta;
      fLastSelectionBookmark = ds->GetBookmark();
      fAnchorOffset = 0;
    }
    if (ds->CompareBookmarks(ds->GetBookmark(), fLastSelectionBookmark) == 0) fLastSelectionDirection = ADelta;
    fGestureEndBookmark = ds->GetBookmark();
    if (ADelta == 0) return 0;
    const bool marking = MultiSelect() && AFlag;
    std::vector<std::pair<TBookmark, Integer>> visited;
    {
      // The lock taken above counts 1 only when no outer bracket is open; a nested call leaves the
      // controls to whoever opened the outer one.
      const bool off = UpdateLock() == 1;
      if (off) ds->DisableControls();
      TScopeExit enable([ds, off] {
        if (off) ds->EnableControls();
      });
      Integer offset = fAnchorOffset;
      // The starting row is entered too: when the range shrinks, it is the one that loses its
      // mark.
      if (marking) visited.emplace_back(ds->GetBookmark(), offset);
      for (Integer left = ADelta; left != 0;) {
        if (left > 0) {
          ds->Next();
          // A step that hits the end changes neither the offset nor the visited rows, so a
          // farthest step stops here with the true distance.
          if (ds->Eof()) break;
          --left;
          ++offset;
        } else {
          ds->Prior();
          if (ds->Bof()) break;
          ++left;
          --offset;
        }
        if (marking) visited.emplace_back(ds->GetBookmark(), offset);
      }
      fAnchorOffset = offset;
      fGestureEndBookmark = ds->GetBookmark();
    }
    for (size_t k = 0; k < visited.size(); ++k) {
      const Integer i = visited[k].second;
      if (i == 0) continue;
      // The anchor sits at offset 0. From offset 3 by -5 the offsets are 3, 2, 1, 0, -1, -2: the
      // first three take the opposite mark, 0 is skipped and the last two take the anchor's.
      const bool beyond = (ADelta > 0 && i > 0) || (ADelta < 0 && i < 0);
      if (beyond || k + 1 != visited.size())
        MarkRow(visited[k].first, AMode, beyond ? fLastSelection : !fLastSelection);
    }
    return 0;
  });
}

void TPmDBGrid::MoveNotSequenced(Integer ADelta, TJump AJump) {
  TScopeExit repaint([this] {  // once the lock is free
    if (UpdateLock() == 0) Update();
  });
  TUpdateBracket lock(*this);
  // A shift state of 0 ends any Shift gesture, so the next Shift step sets a new anchor.
  TScopeExit stepEnd([&] { EndKeyStep(0); });
  if (ADelta == 0 && AJump == TJump::none) return;
  TDataSet* ds = GetDataSet();
  TPmDataDataSet* data = DataDataSet();
  if (data && data->OnFilterRecord) {
    if (AJump == TJump::first) {
      while (!ds->Bof()) ds->Prior();
    } else if (AJump == TJump::last) {
      while (!ds->Eof()) ds->Next();
    } else {
      for (; ADelta > 0 && !ds->Eof(); --ADelta) ds->Next();
      for (; ADelta < 0 && !ds->Bof(); ++ADelta) ds->Prior();
    }
    return;
  }
  if (AJump == TJump::first)
    ds->First();
  else if (AJump == TJump::last)
    ds->Last();
  else
    ds->MoveBy(ADelta);
}

void TPmDBGrid::MoveUpByKey(bool AExtend, TSelectMode AMode, bool AFlag, TShiftState AShift) {
  TDataSet* ds = GetDataSet();
  // An untouched new row at the end is dropped when the cursor goes up from it, and the key does
  // nothing more.
  if (ds->State() == dsInsert && !ds->Modified() && DataLink()->Eof() && !DataLink()->IsModified()) {
    ds->Cancel();
    return;
  }
  if (IsDataSetSequenced())
    MoveAndSelectSequenced(AExtend, -1, AMode, AFlag, AShift);
  else
    MoveNotSequenced(-1, TJump::none);
}

void TPmDBGrid::MoveDownByKey(bool AExtend, TSelectMode AMode, bool AFlag, TShiftState AShift) {
  TDataSet* ds = GetDataSet();
  // At the end an untouched new row stays and no second one is added; elsewhere it is cancelled.
  if (ds->State() == dsInsert && !ds->Modified() && !DataLink()->IsModified()) {
    if (!DataLink()->Eof()) ds->Cancel();
    return;
  }
  if (IsDataSetSequenced())
    MoveAndSelectSequenced(AExtend, 1, AMode, AFlag, AShift);
  else
    MoveNotSequenced(1, TJump::none);
  // Eof is set by a step past the last row, not by arriving on it, so reaching the last row adds
  // nothing and the next Down appends.
  if (DataLink()->Eof() && ds->CanModify() && !ReadOnly() && (DBOptions() & DBGridOpt(dgEditing))) ds->Append();
}

void TPmDBGrid::MouseDown(TMouseButton AButton, TShiftState AShift, Integer X, Integer Y) {
  fMouseCoordinates = TPoint{X, Y};
  if (DataDataSet() && DataLink()->Active()) {
    const TGridCoord cell = MouseCoord(X, Y);
    const Integer delta = cell.Y - Row();
    const bool sequenced = IsDataSetSequenced();
    // Plain ssShift is passed on without the button, so a Shift+Down after the click continues the
    // gesture from the same anchor.
    if (AShift == (ssShift | ssLeft)) {
      if (sequenced)
        MoveAndSelectSequenced(true, delta, TSelectMode::range, true, ssShift);
      else
        MoveAndSelectNotSequenced(delta, TSelectMode::range, true, ssShift);
      Invalidate();
    } else if (!(TitleButtons() && cell.Y >= 0 && cell.Y < TitleOffset() && cell.X > IndicatorOffset() - 1) &&
               cell.Y >= TitleOffset()) {
      if (sequenced)
        MoveAndSelectSequenced(false, delta, TSelectMode::none, false, AShift);
      else
        MoveNotSequenced(delta, TJump::none);
    }
  }
  TImplements::MouseDown(AButton, AShift, X, Y);
  if (MultiSelect() && DataLink()->Active() && (AShift & ssCtrl)) RefreshInfoGridPanel();
  fPressedColIndex = PressedCol() ? PressedCol()->Index() : -1;
}
