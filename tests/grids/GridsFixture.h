// The grids' tests: the headless GUI on a virtual clock, a fixed-metric measurer, a driver and
// a shown form; grids made here are children of that form.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "grids/uVclGrids.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/TextMeasure.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/testing/GuiDriver.h"

// A grid whose edge strips and vertical lines a test chooses, and which logs the cells it
// draws as "col,row:state" (state bits: selected 1, focused 2, fixed 4, ...).
class TTestGrid : public TNVclDrawGrid {
  PM_CLASS(TTestGrid, TNVclDrawGrid)
 public:
  explicit TTestGrid(TComponent* owner = nullptr) : TNVclDrawGrid(owner) {}
  Integer EdgeH = 0, EdgeV = 0;
  bool VertLines = true;
  bool FailSizeChange = false;
  std::vector<std::string> Cells;
  std::vector<std::string> RowEdges;
  Integer TopLeftChanges = 0;
  Integer ColOffset() const { return FColOffset; }
  TGridCoord Anchor() const { return FAnchor; }
  std::vector<std::string> FixedClicks;
  using TNVclCustomGrid::CalcSizingState;
  using TNVclCustomGrid::ChangeSize;

 protected:
  Integer GetEdgeHorizontal() const override { return EdgeH; }
  Integer GetEdgeVertical() const override { return EdgeV; }
  bool VertLinesVisible() override { return VertLines; }
  void DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) override;
  void DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) override;
  void SizeChanged(Integer OldColCount, Integer OldRowCount) override;
  void FixedCellClick(Integer ACol, Integer ARow) override {
    FixedClicks.push_back(std::to_string(ACol) + "," + std::to_string(ARow));
  }
  void TopLeftChanged() override {
    ++TopLeftChanges;
    inherited::TopLeftChanged();
  }
};

// Column 1 picks from a list, column 2 has an ellipsis, the rest are plain.
class TPickGrid : public TNVclStringGrid {
  PM_CLASS(TPickGrid, TNVclStringGrid)
 public:
  explicit TPickGrid(TComponent* owner = nullptr) : TNVclStringGrid(owner) {}
  std::vector<String> Items{u"Praha", u"Brno", u"Ostrava", u"Plzeň"};
  Integer EllipsisClicks = 0;
  TObject* EllipsisSender = nullptr;
  bool ReadOnlyCells = false;
  TNVclInplaceEditList* Editor() { return dynamic_cast<TNVclInplaceEditList*>(InplaceEditor()); }
  using TNVclCustomGrid::InvalidateEditor;

 protected:
  TNVclInplaceEdit* CreateEditor() override {
    auto* e = New<TNVclInplaceEditList>(this);
    e->OnGetPickListItems = TOnGetPickListItems(this, &TPickGrid::GetItems);
    e->OnEditButtonClick = TNotifyEvent(this, &TPickGrid::Ellipsis);
    return e;
  }
  TEditStyle GetEditStyle(Integer ACol, Integer) override {
    return ACol == 1 ? esPickList : ACol == 2 ? esEllipsis : esSimple;
  }
  bool CanEditModify() override { return !ReadOnlyCells && inherited::CanEditModify(); }

 private:
  void GetItems(Integer, Integer, TStrings* list) {
    for (const String& s : Items) list->Add(s);
  }
  void Ellipsis(TObject* sender) {
    ++EllipsisClicks;
    EllipsisSender = sender;
  }
};

// Runs the call, which must fail with the list's index error naming the index.
inline void ExpectListIndexError(const std::function<void()>& call, Integer index) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"List index out of bounds (" + IntToStr(index) + u")");
  }
}

class GridsFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  // A grid on the form without border and scroll bars, so that the client area is its size.
  TTestGrid* NewGrid(Integer width, Integer height);
  // Repaints the grid at once with the recorder attached; the calls named are kept.
  std::vector<std::string> Paint(TNVclCustomGrid* grid, const std::vector<std::string>& calls);
  std::unique_ptr<TVirtualClock> clock;
  std::unique_ptr<TGuiDriver> driver;
  TForm* form = nullptr;

 private:
  std::unique_ptr<IGuiBackend> fPrevious;
  TFixedTextMeasurer fMeasurer;
  ITextMeasurer* fPreviousMeasurer = nullptr;
};
