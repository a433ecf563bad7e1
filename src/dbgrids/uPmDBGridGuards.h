// Scopes that the grid's selection, navigation and delete code closes on every way out:
// selection-change brackets, wait windows, a kept cursor and profiling (controls are disabled
// by the data set's own TControlsDisabled).
#pragma once

#include <functional>

#include "controls/uPmWaitWin.h"
#include "dbgrids/uPmDBGrid.h"
#include "sys/data/DataSet.h"
#include "sys/system/ScopeExit.h"

// Named by the assertions of the grid's selection code.
inline const Char* const kPmDBGridUnit = u"source/base/lib/cmpl/uPmDBGrid";

namespace pm_dbgrid {

// Runs AWork inside a selection-change bracket; the bracket closes (and reports) also when
// AWork raises, and then the work's own error wins over one of the report.
template <class F>
auto InSelectionBracket(TPmDBGrid& AGrid, F&& AWork) {
  AGrid.BeginSelectedRowsChange();
  TScopeExit end([&AGrid] { AGrid.EndSelectedRowsChange(); });
  return AWork();
}

// A wait window shown until the scope ends, with a progress bar up to AMax when AMax is not
// negative; a failing stop follows TScopeExit's rule.
[[nodiscard]] inline auto WaitWinForScope(const String& ACaption, const String& AText, Integer AMax = -1) {
  if (AMax >= 0)
    StartWaitWinMax(ACaption, AText, AMax, 0);
  else
    StartWaitWin(ACaption, AText, 0);
  return TScopeExit([] { StopWaitWin(100); });
}

// Puts the cursor back on the row where it was when the scope ends; with AFirstWhenGone, on
// the first row when that row no longer exists.
[[nodiscard]] inline auto CursorKeptForScope(TDataSet* ADataSet, bool AFirstWhenGone = false) {
  TBookmark mark;
  if (ADataSet->Active() && !ADataSet->IsEmpty()) mark = ADataSet->GetBookmark();
  return TScopeExit([ADataSet, AFirstWhenGone, mark = std::move(mark)] {
    if (!ADataSet->Active() || mark.empty()) return;
    if (ADataSet->BookmarkValid(mark)) {
      if (ADataSet->CompareBookmarks(mark, ADataSet->GetBookmark()) != 0) ADataSet->GotoBookmark(mark);
    } else if (AFirstWhenGone) {
      ADataSet->First();
    }
  });
}

using TProfiled = TProfiledScopeDroppingExitErrors<TPmDBGrid>;

// Repaints the grid when the scope ends; a failing repaint follows TScopeExit's rule.
[[nodiscard]] inline auto InvalidateAtEnd(TPmDBGrid& AGrid) {
  return TScopeExit([&AGrid] { AGrid.Invalidate(); });
}

}  // namespace pm_dbgrid
