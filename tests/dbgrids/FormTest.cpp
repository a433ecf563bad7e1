// A form with the platform grid: a field column, two user-defined columns, the image column
// and the record info panel, moved with keys and compared with its golden picture.
#include <gtest/gtest.h>

#include "DBGridsFixture.h"
#include "common/GoldenPng.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "editors/uPmLabel.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/win/WinApi.h"

namespace {

class DBGridsFormTest : public DBGridsFixture {
 public:
  // Set in the constructor, so the flag is already there when the fixture's SetUp runs.
  DBGridsFormTest() { realGlyphs = true; }
};

TEST_F(DBGridsFormTest, KeysMoveTheRowAndThePanelFollows) {
  TReportServicesScope services;
  TStyleManager::SetSystemStyleEnabled(true);
  form->SetBounds(100, 100, 360, 220);  // room for the whole panel under the grid
  MakeData();
  MakeGrid();
  grid->SetBounds(0, 0, 360, 140);
  grid->GetEvaluator()->SetReportChannel(services.channel);
  AddColumn(u"Name")->SetWidth(90);
  TPmColumn* percent = AddColumn();
  percent->Title()->SetCaption(u"Podíl");
  // The column itself has no field; its extender reads Ratio and draws it as a bar.
  percent->ColExtender()->SetFieldName(u"Ratio");
  percent->ColExtender()->SetDisplayType(uddtPercent);
  percent->ColExtender()->SetActive(true);
  percent->SetWidth(70);
  TPmColumn* doubled = AddColumn();
  doubled->Title()->SetCaption(u"Dvojnásobek");
  doubled->ColExtender()->SetColumnType(udtExpression);
  doubled->ColExtender()->SetExpression(u"Amount * 2");
  doubled->ColExtender()->SetActive(true);
  doubled->SetWidth(100);
  TOwned<TImageList> images(TImageList::CreateSize(16, 16));
  // The image column appears only once both the field and the list are set.
  grid->SetImageFieldName(u"Flag");
  grid->SetImages(images.get());
  TPmInfoGridPanel* panel = New<TPmInfoGridPanel>(form);
  panel->SetParent(form);
  panel->SetTop(150);
  grid->SetInfoGridPanel(panel);
  // The key press below goes to the focused control, so the grid must have the focus first.
  grid->SetFocus();
  driver->PumpUntilIdle();
  driver->PressKey(VK_DOWN);
  driver->PumpUntilIdle();
  EXPECT_EQ(ds->RecNo(), 2);
  // After one step down both labels show 2, the current record and the number of records, each
  // with a trailing blank.
  EXPECT_EQ(panel->ActualLabel()->Caption(), u"2 ");
  EXPECT_EQ(panel->AllLabel()->Caption(), u"2 ");
  // The expression follows the current record: the second one's Amount is 20, doubled to 40.
  EXPECT_EQ(doubled->ColExtender()->GetDisplayValueAsString(nullptr), u"40");
  // The snapshot has to be taken before the comparison, which reads the picture from a file.
  driver->Snapshot(form, u"dbgrids-form");
  CheckGoldenPng(BinaryPath("test-artifacts/dbgrids-form.png"), TestsSourcePath("dbgrids/golden/form.png"));
  // The list is a local of this test while the grid belongs to the fixture, so the grid lets go of
  // it and is freed here, before the list and the services end.
  grid->SetImages(nullptr);
  FreeAndNil(grid);
}

}  // namespace
