// Arbitrary bytes (UTF-8) as the ID text a multi-column grid marks rows by: only rows whose ID
// is one of the text's items are marked, every row named exactly is marked, the same text
// again marks nothing more, and unmarking all leaves no mark. The same bytes, cut into
// bookmarks, go to the marks of a grid without a data set: nothing is ever found there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/support/ItemsDataSet.h"
#include "dbgrids/DBGridsUnits.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "multigrid/MultiGridUnits.h"
#include "multigrid/uPmMultiGrid.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/uCoreFunc.h"
#include "runtime/uError.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"

namespace {

class TSelectFuzzTop : public TCustomControl {
  PM_CLASS(TSelectFuzzTop, TCustomControl)
 public:
  explicit TSelectFuzzTop(TComponent* owner = nullptr) : TCustomControl(owner) { fControlStyle |= csAcceptsControls; }

 protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    p.Style = (p.Style & ~WS_CHILD) | WS_POPUP;
  }
};
PM_CLASS_IMPL(TSelectFuzzTop)

// IDs that differ in case, blanks, digits and accents.
const char16_t* const kSelectFuzzIDs[] = {u"X1", u"x2", u"X10", u"01", u"1", u"A B", u"Žluť", u"žluť2", u"-", u"9999999999"};

struct TSelectFuzzGrid {
  TItemsDataSet* Items = nullptr;
  TDataSource* Source = nullptr;
  TSelectFuzzTop* Top = nullptr;
  TPmMultiGrid* Grid = nullptr;
  TPmMultiGrid* Loose = nullptr;  // without a data set
};

TSelectFuzzGrid& Fixture() {
  static TSelectFuzzGrid f = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                               BusinessObjectsUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(), DBGridsUnits(),
                               MultiGridUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    TSelectFuzzGrid f;
    f.Items = New<TItemsDataSet>();
    f.Items->Describe(u"Code", dtString, 10);
    for (const char16_t* id : kSelectFuzzIDs) f.Items->AddRow(id, {{u"Code", Variant(String(id))}});
    f.Items->Open();
    f.Source = New<TDataSource>(nullptr);
    f.Source->SetDataSet(f.Items);
    f.Top = New<TSelectFuzzTop>();
    f.Top->SetBounds(0, 0, 400, 200);
    f.Grid = New<TPmMultiGrid>(f.Top);
    f.Grid->SetBounds(0, 0, 400, 200);
    f.Grid->SetParent(f.Top);
    f.Grid->SetOptions(f.Grid->Options() | MGOpt(TPmMultiGridOption::goMultiSelect));
    f.Grid->SetDataSource(f.Source);
    f.Loose = New<TPmMultiGrid>(f.Top);
    f.Loose->SetBounds(0, 0, 400, 200);
    f.Loose->SetParent(f.Top);
    f.Loose->SetOptions(f.Loose->Options() | MGOpt(TPmMultiGridOption::goMultiSelect));
    return f;
  }();
  return f;
}

}  // namespace

PM_FUZZ_TARGET(fuzz_multigrid_select_rows) {
  TSelectFuzzGrid& f = Fixture();
  const String text = UTF8ToString(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<String> tokens;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find(u';', start);
    if (end == String::npos) end = text.size();
    tokens.push_back(text.substr(start, end - start));
    start = end + 1;
  }

  TPmMultiGrid* grid = f.Grid;
  grid->UnSelectRows(nullptr);
  const Integer marked = grid->SelectRows(text);
  TPmMultiGrid::TPmBookmarkList* marks = grid->SelectedRows();
  if (marked != marks->Count() || marked > static_cast<Integer>(std::size(kSelectFuzzIDs))) __builtin_trap();
  for (Integer i = 0; i < marks->Count(); ++i) {
    const String id = grid->GetSelectedDataItem(i)->GetID();
    bool named = false;
    for (const String& t : tokens)
      named = named || CFxString::AnsiCompareTextWithStringSort(t, id, true) == 0;
    if (!named) __builtin_trap();
  }
  for (const String& t : tokens) {
    for (Integer i = 0; i < f.Items->Collection()->GetCount(); ++i) {
      TPmDataItem* item = f.Items->Collection()->GetItem(i);
      if (item->GetID() == t && marks->IndexOf(item->AsDataBookmark()) < 0) __builtin_trap();
    }
  }
  if (grid->SelectRows(text) != marked) __builtin_trap();
  grid->UnSelectRows(nullptr);
  if (marks->Count() != 0) __builtin_trap();

  // Each piece of up to nine bytes: the first picks add, invert or delete, the rest is the bookmark.
  TPmMultiGrid::TPmBookmarkList* loose = f.Loose->SelectedRows();
  loose->Clear();
  for (size_t at = 0; at < size; at += 9) {
    const size_t len = std::min<size_t>(8, size - at - 1);
    const TBookmark mark(data + at + 1, data + at + 1 + len);
    const Integer before = loose->Count();
    switch (data[at] % 3) {
      case 0: loose->AddItem(mark); break;
      case 1: loose->InvertItem(mark); break;
      default: loose->DeleteItem(mark); break;
    }
    Integer index = -1;
    if (loose->Find(mark, index) || loose->IndexOf(mark) != -1) __builtin_trap();
    if (loose->Count() < before || loose->Count() > before + 1) __builtin_trap();
  }
  // The current row of no data set is the closed data set's error.
  try {
    loose->CurrentRowSelected();
    __builtin_trap();
  } catch (const PmError&) {
  }
  return 0;
}
