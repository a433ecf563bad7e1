// The record info panel: its texts for counts, no rows, filtering and paging data sets, the
// marked part, the record-count button, and the grid that drives it.
#include <gtest/gtest.h>

#include "DBGridsFixture.h"
#include "dbgrids/uPmInfoGridPanel.h"
#include "editors/uPmLabel.h"
#include "editors/uPmPanel.h"

namespace {

// The tests set counts on a panel placed on the fixture's form and read back its captions,
// visibility and widths. Most call the panel's setters directly; the paging test connects Paging,
// Count and Position as event handlers, which answer from the fields below, so changing a field
// changes the panel's next answer. The last test lets a grid write the counts instead. The panel
// is made after the base SetUp, which has to provide the form, and freed before the base TearDown.
class InfoPanelTest : public DBGridsFixture {
 public:
  void SetUp() override {
    DBGridsFixture::SetUp();
    panel = New<TPmInfoGridPanel>(form);
    panel->SetParent(form);
  }
  void TearDown() override {
    FreeAndNil(panel);
    DBGridsFixture::TearDown();
  }
  // The captions come in the order they stand on the panel. Their spaces are part of the text, and
  // a part that is not shown has an empty caption.
  std::vector<String> Summary() {
    return {panel->LabelSummaryDesc()->Caption(), panel->ActualLabel()->Caption(),
            panel->LabelSummaryDividerDesc()->Caption(), panel->AllLabel()->Caption()};
  }
  bool Paging() { return paging; }
  Integer Count() { return count; }
  Integer Position() { return position; }
  TPmInfoGridPanel* panel = nullptr;
  bool paging = false;
  Integer count = 0, position = 0;
};

TEST_F(InfoPanelTest, CountsAndNoRows) {
  EXPECT_EQ(Summary(), (std::vector<String>{u" Žádné záznamy", u"", u"", u""}));
  panel->SetAllCount(120);
  panel->SetActual(5);
  EXPECT_EQ(Summary(), (std::vector<String>{u" Záznam: ", u"5 ", u"z ", u"120 "}));
  // The parts follow each other and the panel takes their width.
  TPmLabel* labels[] = {panel->LabelSummaryDesc(), panel->ActualLabel(), panel->LabelSummaryDividerDesc(),
                        panel->AllLabel()};
  // Each label starts 2 pixels after the end of the one before it, the first at 5, so a longer
  // number pushes the later labels to the right.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(labels[i]->Left(), labels[i - 1]->Left() + labels[i - 1]->Width() + 2);
  EXPECT_EQ(labels[0]->Left(), 5);
  EXPECT_EQ(panel->Width(), panel->SummaryPanel()->Width());
  panel->SetAllCount(0);
  panel->SetActual(7);
  // With no rows there is no position: the 7 just set is dropped to 0, not kept for a later count.
  EXPECT_EQ(panel->Actual(), 0);
  EXPECT_EQ(Summary(), (std::vector<String>{u" Žádné záznamy", u"", u"", u""}));
}

TEST_F(InfoPanelTest, FilteredShowsNoPosition) {
  panel->SetFiltered(true);
  // The same zero count gives "no records" without the filter; here it means an unknown count, so
  // question marks stand in for the position.
  panel->SetAllCount(0);
  EXPECT_EQ(Summary(), (std::vector<String>{u"", u"???", u"", u""}));
  EXPECT_EQ(panel->Hint(), u"Způsob filtrování seznamu neumožňuje zobrazit\r\npočet záznamů a aktuální pozici.");
  EXPECT_TRUE(panel->ShowHint());
}

TEST_F(InfoPanelTest, PagingShowsTheCountButton) {
  // Inside TEST_F, this is a class derived from the fixture; the cast gives the object the same
  // class as the handler's member pointer.
  panel->OnIsPagingDataSet = TPmOnIsPagingDataSetEvent(static_cast<InfoPanelTest*>(this), &InfoPanelTest::Paging);
  panel->OnRecordCount = TPmOnRecordCountEvent(static_cast<InfoPanelTest*>(this), &InfoPanelTest::Count);
  panel->OnRecordPosition = TPmOnRecordCountEvent(static_cast<InfoPanelTest*>(this), &InfoPanelTest::Position);
  paging = true;
  panel->SetAllCount(120);
  // A paging data set's count is not taken from the setter: the 120 is dropped and the button
  // replaces the summary.
  EXPECT_EQ(panel->AllCount(), 0);
  EXPECT_FALSE(panel->SummaryPanel()->Visible());
  TPmButton* button = panel->RecordCountButton();
  EXPECT_TRUE(button->Visible());
  EXPECT_EQ(button->Caption(), u"Počet záznamů");
  // The button's caption changes only now, when the handlers are asked; count is still 0, so it
  // reads as no records.
  panel->UpdateRecordCount();
  EXPECT_EQ(button->Caption(), u"Žádné záznamy");
  count = 120;
  position = 5;
  Integer narrow = button->Width();
  panel->UpdateRecordCount();
  EXPECT_EQ(button->Caption(), u"Záznam: 5 z 120");
  EXPECT_GT(button->Width(), narrow);
  EXPECT_EQ(panel->Width(), button->Width());
  button->SetVisible(false);
  count = 7;
  panel->UpdateRecordCount();  // only while visible
  EXPECT_EQ(button->Caption(), u"Záznam: 5 z 120");
}

TEST_F(InfoPanelTest, MarkedPartAndMultiSelect) {
  panel->SetMultiSelect(true);
  panel->SetAllCount(10);
  panel->SetActual(1);
  // Width without the marked part, the base for the sum checked below.
  Integer alone = panel->Width();
  panel->SetSelectedCount(3);
  EXPECT_TRUE(panel->SelectedPanel()->Visible());
  EXPECT_TRUE(panel->SpacePanel()->Visible());
  EXPECT_EQ(panel->LabelSelectedDesc()->Caption(), u" Označeno: ");
  EXPECT_EQ(panel->SelectedLabel()->Caption(), u"3 ");
  EXPECT_LT(panel->SummaryPanel()->Left(), panel->SpacePanel()->Left());
  EXPECT_LT(panel->SpacePanel()->Left(), panel->SelectedPanel()->Left());
  EXPECT_EQ(panel->Width(), alone + panel->SelectedPanel()->Width() + 5);
  panel->SetMultiSelect(false);
  EXPECT_FALSE(panel->SelectedPanel()->Visible());
  // Turning multi-select back on does not bring the marked part back, although the count of 3 was
  // never reset.
  panel->SetMultiSelect(true);
  EXPECT_FALSE(panel->SelectedPanel()->Visible());  // until the next change of the count
  panel->SetSelectedCount(0);
  EXPECT_FALSE(panel->SpacePanel()->Visible());
  // Without auto-size the width stays as it was for no marked rows, even when the count goes from
  // 0 to 4.
  panel->SetAutoSize(false);
  Integer kept = panel->Width();
  panel->SetSelectedCount(4);
  EXPECT_EQ(panel->Width(), kept);
}

TEST_F(InfoPanelTest, TheGridWritesItsCounts) {
  MakeData();
  MakeGrid();
  grid->SetInfoGridPanel(panel);
  ds->Last();
  // The captions are read straight after this call with no messages pumped, so the counts must be
  // written by the time it returns.
  grid->Invalidate();
  EXPECT_EQ(Summary(), (std::vector<String>{u" Záznam: ", u"2 ", u"z ", u"2 "}));
  EXPECT_EQ(panel->SelectedCount(), 0);
  // This also sets the fixture's pointer to null, so TearDown does not free the panel a second
  // time.
  FreeAndNil(panel);  // the free notification clears the grid's reference
  EXPECT_EQ(grid->InfoGridPanel(), nullptr);
  // Repeats the call that wrote the counts, now with no panel to write to.
  grid->Invalidate();
}

}  // namespace
