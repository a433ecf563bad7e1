// Marking rows of the grid and reading the marks, the clipboard copy of the marked rows and
// deleting the marked or the current record.
#include <algorithm>

#include "datasets/uDataset.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "multigrid/uPmMultiGrid.h"
#include "runtime/uError.h"
#include "sys/data/DataSet.h"

namespace {
const Char* const kMultiGridSelUnit = u"source/base/lib/cmpl/uPmMultiGrid";
}  // namespace

// --- Brackets and questions ---

void TPmMultiGrid::EndSelectedRowsChange() {
  PM_ASSERT(fBeginEndSelectedRowsChangeCounter > 0, kMultiGridSelUnit);
  if (--fBeginEndSelectedRowsChangeCounter > 0) return;
  fSelectedRowsChangeCounter = 0;
  if (HandleAllocated()) Update();
}

bool TPmMultiGrid::IsDataDataSet() { return dynamic_cast<TPmDataDataSet*>(FGridLink->DataSet()) != nullptr; }

bool TPmMultiGrid::CurrentRecordSelected() {
  if (!MultiSelect() || !FGridLink || !FGridLink->Active()) return false;
  TDataSet* ds = FGridLink->DataSet();
  if (!ds || FBookmarks->Count() == 0) return false;
  Integer index = 0;
  return FBookmarks->Find(ds->GetBookmark(), index);
}

bool TPmMultiGrid::IsRowSelected(Integer ARow) {
  if (!FGridLink->Active()) return false;
  const Integer saved = FGridLink->ActiveRecord();
  FGridLink->SetActiveRecord(ARow);
  bool result = false;
  try {
    result = CurrentRecordSelected();
  } catch (...) {
    FGridLink->SetActiveRecord(saved);
    throw;
  }
  FGridLink->SetActiveRecord(saved);
  return result;
}

bool TPmMultiGrid::CanModifyData() {
  TDataSet* ds = FGridLink->DataSet();
  return FGridLink->Active() && !FReadOnly && ds && ds->CanModify() && !IsDesigning();
}

void TPmMultiGrid::UpdateInfoPanel() {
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
