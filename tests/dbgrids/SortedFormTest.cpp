// A form with the grid sorted by title clicks, a percent-bar and a check-box column,
// compared with its golden picture.
#include <gtest/gtest.h>

#include "SortFixture.h"
#include "common/GoldenPng.h"

namespace {

class SortedFormTest : public SortFixture {
 public:
  SortedFormTest() { realGlyphs = true; }
};

TEST_F(SortedFormTest, ASortedGridWithBarsAndBoxes) {
  TReportServicesScope services;
  TStyleManager::SetSystemStyleEnabled(true);
  form->SetBounds(100, 100, 420, 160);
  grid->SetBounds(0, 0, 420, 160);
  grid->GetEvaluator()->SetReportChannel(services.channel);
  grid->Columns()->Items(2)->SetWidth(70);
  TPmColumn* share = AddColumn();
  share->Title()->SetCaption(u"Podíl");
  share->ColExtender()->SetColumnType(udtExpression);
  // The share is a fraction: an Amount of 10 gives 0.5, which the percent display type turns into
  // a bar.
  share->ColExtender()->SetExpression(u"Amount / 20");
  share->ColExtender()->SetDisplayType(uddtPercent);
  share->ColExtender()->SetActive(true);
  share->SetWidth(80);
  TPmColumn* big = AddColumn();
  big->Title()->SetCaption(u"Velká");
  big->ColExtender()->SetColumnType(udtExpression);
  big->ColExtender()->SetExpression(u"Amount > 15");
  big->ColExtender()->SetDisplayType(uddtCheck);
  big->ColExtender()->SetActive(true);
  big->SetWidth(50);
  // Two clicks on the same title leave the sort descending, shown as "Amount-". Row 1 then has the
  // largest Amount and row 2 the smallest, hence "132".
  ClickTitle(2);
  ClickTitle(2);
  EXPECT_EQ(Sorting(), "Amount-");
  EXPECT_EQ(Ids(), "132");
  // Pending work has to finish first, or the picture could miss the new order. The snapshot's name
  // must match the file compared below.
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"dbgrids-sorted");
  CheckGoldenPng(BinaryPath("test-artifacts/dbgrids-sorted.png"), TestsSourcePath("dbgrids/golden/sorted.png"));
}

}  // namespace
