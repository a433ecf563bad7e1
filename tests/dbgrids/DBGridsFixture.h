// The platform grid's tests: a TPmDBGrid on the grids' headless form over the test data set
// (Id integer, Name string, Amount float, Ratio float, Flag integer).
#pragma once

#include "appservices/iAppContextGlobal.h"
#include "common/TestDataSet.h"
#include "expressions/uEvalObj.h"
#include "expressions/uReportChannelsACe.h"
#include "dbgrids/uPmDBGrid.h"
#include "grids/GridsFixture.h"
#include "sys/data/DataSource.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

// Our own report-channel service and function library on the global context for a test's
// duration, with one channel made for the expressions.
struct TReportServicesScope {
  TReportServicesScope() {
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    internals->RegisterExtension(IPmReportChannelService::IID,
                                 IPtr<IPmReportChannelService>(New<TPmReportChannelServiceACe>()).get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID,
                                 IPtr<IPmReportFunctionLibrary>(New<TPmReportFunctionLibraryACe>()).get());
    channel = GetExtension<IPmReportChannelService>(ctx.get())->CreateChannel(nullptr);
  }
  ~TReportServicesScope() {
    auto internals = AsIntf<IPmApplicationContextInternals>(ctx);
    internals->UnregisterExtension(IPmReportFunctionLibrary::IID, true);
    internals->UnregisterExtension(IPmReportChannelService::IID, true);
  }
  IPtr<IPmApplicationContext> ctx = GetGlobalApplicationContext();
  String channel;
};

// The grid with its design state and protected reactions reachable.
class TTestPmDBGrid : public TPmDBGrid {
 public:
  using TPmDBGrid::TPmDBGrid;
  void SetDesigning(bool AOn) { SetComponentState(csDesigning, AOn); }
  using TPmDBGrid::ColWidthsChanged;
  using TPmDBGrid::GetFixedColCount;
  using TPmDBGrid::LayoutChanged;
  using TPmDBGrid::GetMinRowHeight;
  using TPmDBGrid::GetMinTitleRowHeight;
};

class DBGridsFixture : public GridsFixture {
 public:
  void SetUp() override {
    GridsFixture::SetUp();
    // Golden pictures: real glyphs instead of boxes, chosen before any control is made, since
    // row heights and widths follow the font; the fixture's tear-down puts the previous one back.
    if (realGlyphs) SetTextMeasurer(&TPangoTextMeasurer::Shared());
  }
  void TearDown() override {
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(ds);
    GridsFixture::TearDown();
  }
  void MakeData(TTestDataSet* set = nullptr) {
    ds = set ? set : New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftWideString, 20);
    ds->AddColumn(u"Amount", ftFloat);
    ds->AddColumn(u"Ratio", ftFloat);
    ds->AddColumn(u"Flag", ftInteger);
    ds->AddRow({Variant(1), Variant(String(u"first")), Variant(10.0), Variant(0.5), Variant(5)});
    ds->AddRow({Variant(2), Variant(String(u"second")), Variant(20.0), Variant(1.2), Variant(0)});
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
  }
  TTestPmDBGrid* MakeGrid() {
    grid = New<TTestPmDBGrid>(form);
    grid->SetBounds(0, 0, 400, 200);
    grid->SetParent(form);
    grid->SetDataSource(source);
    return grid;
  }
  TPmColumn* AddColumn(const String& AFieldName = String()) {
    auto* c = static_cast<TPmColumn*>(grid->Columns()->Add());
    if (!AFieldName.empty()) c->SetFieldName(AFieldName);
    return c;
  }
  TTestDataSet* ds = nullptr;
  TDataSource* source = nullptr;
  TTestPmDBGrid* grid = nullptr;
  bool realGlyphs = false;  // set in a golden test's constructor
};
