// Scopes that the grid's selection, navigation and delete code closes on every way out:
// selection-change brackets, wait windows, disabled controls, a kept cursor and profiling.
#pragma once

#include <exception>
#include <functional>

#include "controls/uPmWaitWin.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmProfiledScope.h"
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

class TWaitWinScope {
 public:
  TWaitWinScope(const String& ACaption, const String& AText) { StartWaitWin(ACaption, AText, 0); }
  ~TWaitWinScope() { StopWaitWin(100); }
};

class TControlsOff {
 public:
  explicit TControlsOff(TDataSet* ADataSet) : fDataSet(ADataSet), fUncaught(std::uncaught_exceptions()) {
    fDataSet->DisableControls();
  }
  ~TControlsOff() noexcept(false) {
    if (std::uncaught_exceptions() == fUncaught) {
      fDataSet->EnableControls();
      return;
    }
    try {
      fDataSet->EnableControls();
    } catch (...) {
    }
  }

 private:
  TDataSet* fDataSet;
  int fUncaught;
};

// Puts the cursor back on the row where it was when the scope ends normally; with
// AFirstWhenGone, on the first row when that row no longer exists.
class TCursorKeeper {
 public:
  explicit TCursorKeeper(TDataSet* ADataSet, bool AFirstWhenGone = false)
      : fDataSet(ADataSet), fFirstWhenGone(AFirstWhenGone), fUncaught(std::uncaught_exceptions()) {
    if (fDataSet->Active() && !fDataSet->IsEmpty()) fBookmark = fDataSet->GetBookmark();
  }
  ~TCursorKeeper() noexcept(false) {
    if (std::uncaught_exceptions() != fUncaught) {
      try {
        Restore();
      } catch (...) {
      }
      return;
    }
    Restore();
  }

 private:
  void Restore() {
    if (!fDataSet->Active()) return;
    if (fBookmark.empty()) return;
    if (fDataSet->BookmarkValid(fBookmark)) {
      if (fDataSet->CompareBookmarks(fBookmark, fDataSet->GetBookmark()) != 0) fDataSet->GotoBookmark(fBookmark);
    } else if (fFirstWhenGone) {
      fDataSet->First();
    }
  }
  TDataSet* fDataSet;
  bool fFirstWhenGone;
  int fUncaught;
  TBookmark fBookmark;
};

using TProfiled = TProfiledScope<TPmDBGrid>;

class TInvalidateAtEnd {
 public:
  explicit TInvalidateAtEnd(TPmDBGrid& AGrid) : fGrid(AGrid) {}
  ~TInvalidateAtEnd() {
    try {
      fGrid.Invalidate();
    } catch (...) {
    }
  }

 private:
  TPmDBGrid& fGrid;
};

}  // namespace pm_dbgrid
