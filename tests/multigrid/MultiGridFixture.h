// The multi-column grid's tests: a grid on the grids' headless form over the test data set
// (Id integer, Name string, Amount float, Born date, Paid boolean).
#pragma once

#include "common/TestDataSet.h"
#include "grids/GridsFixture.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "multigrid/uPmMultiGridTypedColumns.h"
#include "sys/data/DataSource.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

class MultiGridFixture : public GridsFixture {
 public:
  void TearDown() override {
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(ds);
    GridsFixture::TearDown();
  }
  // `rows` rows: Id i, Name "row i", Amount i * 1.5, Born 1.1.2000 + i, Paid for odd i.
  void MakeData(Integer rows = 3) {
    ds = New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftWideString, 20);
    ds->AddColumn(u"Amount", ftFloat);
    ds->AddColumn(u"Born", ftDateTime);
    ds->AddColumn(u"Paid", ftBoolean);
    for (Integer i = 1; i <= rows; ++i)
      ds->AddRow({Variant(i), Variant(u"row " + IntToStr(i)), Variant(i * 1.5), Variant(TDateTime{36526.0 + i}),
                  Variant(i % 2 == 1)});
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
  }
  // A grid of 400 x 200 on the form, over the data when there is some.
  TPmMultiGrid* MakeGrid(bool withHandle = true) {
    grid = New<TPmMultiGrid>(form);
    grid->SetName(u"G");
    grid->SetBounds(0, 0, 400, 200);
    grid->SetParent(form);
    if (withHandle) grid->HandleNeeded();
    if (source) grid->SetDataSource(source);
    driver->PumpUntilIdle();
    return grid;
  }
  // A column owned by the form, attached to the grid.
  TPmMultiGridColumn* AddColumn(const String& name, Integer layout, Integer line, Integer order,
                                const String& field = String()) {
    auto* c = New<TPmMultiGridColumn>(form);
    c->SetName(name);
    c->SetLayout(layout);
    c->SetLine(line);
    c->SetOrder(order);
    c->SetFieldName(field);
    grid->AddColumn(c);
    return c;
  }
  // The editor on the column, its contents read afresh.
  TPmInplaceEdit* EditOn(TPmMultiGridCustomColumn* c) {
    grid->SetEditMode(false);
    grid->SetSelectedColumn(c);
    grid->SetEditMode(true);
    driver->PumpUntilIdle();
    return grid->InplaceEdit();
  }
  TTestDataSet* ds = nullptr;
  TDataSource* source = nullptr;
  TPmMultiGrid* grid = nullptr;

  // Golden pictures: real glyphs instead of boxes. Called before the grid is laid out, since
  // the widths differ from the fixed measurer's; the fixture's tear-down puts that one back.
  void UseRealGlyphs() { SetTextMeasurer(&TPangoTextMeasurer::Shared()); }
};
