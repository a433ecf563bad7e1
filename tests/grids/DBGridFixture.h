// A data-aware grid over the vector-backed test data set (Id, Name, Amount), on the
// headless GUI of the grids' tests.
#pragma once

#include "GridsFixture.h"
#include "common/TestDataSet.h"
#include "grids/uVclDBGrids.h"

// A data set whose records have no numbers (the vertical bar has five steps).
class TUnsequencedDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  bool IsSequenced() override { return false; }
};

// The grid with its protected input handlers reachable.
class TInputDBGrid : public TNVclDBGrid {
 public:
  using TNVclDBGrid::TNVclDBGrid;
  using TNVclCustomDBGrid::DoMouseWheelDown;
  using TNVclCustomDBGrid::DoMouseWheelUp;
  using TNVclCustomDBGrid::MouseDown;
  using TNVclCustomDBGrid::MouseUp;
};

class DBGridFixture : public GridsFixture {
 public:
  void TearDown() override {
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(ds);
    GridsFixture::TearDown();
  }
  // `rows` records with the ids 1..rows; `set` replaces the plain test data set.
  void MakeData(Integer rows, TTestDataSet* set = nullptr) {
    ds = set ? set : New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftString, 20);
    ds->AddColumn(u"Amount", ftFloat);
    for (Integer i = 1; i <= rows; ++i)
      ds->AddRow({Variant(i), Variant(String(u"name ") + IntToStr(i)), Variant(i * 1.5)});
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
  }
  TInputDBGrid* MakeGrid(Integer width, Integer height, TDBGridOptions extra = 0) {
    grid = New<TInputDBGrid>(form);
    grid->SetBounds(0, 0, width, height);
    grid->SetParent(form);
    grid->HandleNeeded();
    grid->SetDBOptions(grid->DBOptions() | extra);
    grid->SetDataSource(source);
    grid->SetFocus();
    driver->PumpUntilIdle();
    return grid;
  }
  // The ids of the selected rows (of the fixture's grid unless another list is given), ascending.
  std::vector<Integer> SelectedIds(TBookmarkList* list = nullptr) {
    std::vector<Integer> ids;
    for (const TBookmark& b : (list ? list : grid->SelectedRows())->ToArray()) {
      Integer id = 0;
      std::memcpy(&id, b.data(), sizeof id);
      ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  static TBookmark Mark(Integer id) {
    TBookmark b(sizeof id);
    std::memcpy(b.data(), &id, sizeof id);
    return b;
  }
  Integer CurrentId() { return ds->FieldByName(u"Id")->AsInteger(); }
  TTestDataSet* ds = nullptr;
  TDataSource* source = nullptr;
  TInputDBGrid* grid = nullptr;
};
