/*
 * Sets up and takes down the headless GUI around each test, and records what the grids draw. SetUp
 * replaces the current backend and text measurer and keeps the previous ones, which TearDown puts
 * back. Tests get grids from NewGrid; Paint returns selected canvas calls, while TTestGrid logs
 * its own cell and row edge calls.
 */
#include "GridsFixture.h"

#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TTestGrid)
PM_CLASS_IMPL(TPickGrid)

void TTestGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  Cells.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + ":" + std::to_string(AState));
  inherited::DrawCell(ACol, ARow, ARect, AState);
}

// Only logs, for example "3L0-5" for the left strip of row 3 from 0 to 5; nothing is painted.
void TTestGrid::DrawRowEdge(const TRect& ARect, Integer ARow, bool ALeft, Integer ALineWidth) {
  RowEdges.push_back(std::to_string(ARow) + (ALeft ? "L" : "R") + std::to_string(ARect.Left) + "-" +
                     std::to_string(ARect.Right));
}

void TTestGrid::SizeChanged(Integer OldColCount, Integer OldRowCount) {
  // Stands for a failing allocation in the middle of a count change.
  if (FailSizeChange) {
    // Cleared before the throw, so only one change fails.
    FailSizeChange = false;
    throw EOutOfMemory();
  }
}

void GridsFixture::SetUp() {
  fPrevious = SetGuiBackend(CreateHeadlessBackend());
  clock = std::make_unique<TVirtualClock>();
  fPreviousMeasurer = SetTextMeasurer(&fMeasurer);
  TStyleManager::SetSystemStyleEnabled(false);
  driver = std::make_unique<TGuiDriver>();
  form = New<TForm>(nullptr);
  form->SetName(u"F");
  form->SetBounds(100, 100, 500, 400);
  form->Show();
}

void GridsFixture::TearDown() {
  // The form goes while driver and backend still exist, and the pump then handles what its removal
  // left queued.
  FreeAndNil(form);
  driver->PumpUntilIdle();
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
  driver.reset();
  TStyleManager::SetSystemStyleEnabled(true);
  clock.reset();
  SetTextMeasurer(fPreviousMeasurer);
  SetGuiBackend(std::move(fPrevious));
}

TTestGrid* GridsFixture::NewGrid(Integer width, Integer height) {
  auto* g = New<TTestGrid>(form);
  g->SetBorderStyle(bsNone);
  g->SetScrollBars(ssNone);
  g->SetBounds(0, 0, width, height);
  g->SetParent(form);
  g->HandleNeeded();
  driver->PumpUntilIdle();
  return g;
}

std::vector<std::string> GridsFixture::Paint(TNVclCustomGrid* grid, const std::vector<std::string>& calls) {
  driver->PumpUntilIdle();
  TCanvasRecorder rec;
  grid->Canvas()->SetRecorder(&rec);
  grid->Invalidate();
  UpdateWindow(grid->Handle());
  // The recorder is a local object, so the canvas must let go of it before the return.
  grid->Canvas()->SetRecorder(nullptr);
  std::vector<std::string> out;
  for (const String& line : rec.Log) {
    const std::string s = StringToUTF8(line);
    for (const std::string& c : calls)
      if (s.rfind(c + "(", 0) == 0) out.push_back(s);
  }
  return out;
}
