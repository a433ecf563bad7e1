// Rows that another user deletes while the grid copies its marked rows are left out of the
// text and not marked again; the rest comes back as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include "DBGridsFixture.h"
#include "sys/vcl/ctl/Clipbrd.h"

namespace {

// Deletes one row, once, when the cursor first reaches the row named Trigger.
struct TVanishOnScroll {
  TTestDataSet* Set = nullptr;
  String Trigger;
  Integer Victim = -1;
  void Scrolled(TDataSet*) {
    if (Victim < 0 || Set->FieldByName(u"Name")->AsString() != Trigger) return;
    Set->RemoveRow(Victim);
    Victim = -1;
  }
};

class CopyVanishingRowsTest : public DBGridsFixture {
 public:
  void MakeList() {
    ds = New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Name", ftWideString, 20);
    for (const Char* name : {u"a", u"b", u"c", u"d"}) ids.push_back(ds->AddRow({Variant(String(name))}));
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
    MakeGrid();
    grid->SetMultiSelect(true);
    AddColumn(u"Name")->Title()->SetCaption(u"Jméno");
    driver->PumpUntilIdle();
  }
  void Go(const Char* AName) { ASSERT_TRUE(ds->Locate(u"Name", Variant(String(AName)))); }
  std::string Marks() {
    std::vector<std::string> names;
    const TBookmark here = ds->GetBookmark();
    for (const TBookmark& b : std::vector<TBookmark>(grid->SelectedRows()->ToArray())) {
      ds->GotoBookmark(b);
      names.push_back(StringToUTF8(ds->FieldByName(u"Name")->AsString()));
    }
    ds->GotoBookmark(here);
    std::sort(names.begin(), names.end());
    std::string r;
    for (const std::string& n : names) r += n;
    return r;
  }
  std::vector<Integer> ids;
};

TEST_F(CopyVanishingRowsTest, ARowDeletedDuringTheCopyIsLeftOutAndNotMarkedAgain) {
  MakeList();
  for (const Char* name : {u"a", u"c", u"d"}) {
    Go(name);
    grid->SelectedRows()->SetCurrentRowSelected(true);
  }
  Go(u"b");
  TVanishOnScroll vanish{ds, u"a", ids[2]};
  ds->AfterScroll = TDataSetNotifyEvent(&vanish, &TVanishOnScroll::Scrolled);
  grid->SaveDataToClipboard2(false, 0);
  ds->AfterScroll = TDataSetNotifyEvent();
  EXPECT_EQ(StringToUTF8(Clipboard()->AsText()), "Jméno\r\n\"a\"\r\n\"d\"\r\n");
  EXPECT_EQ(Marks(), "ad");
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"b");
  EXPECT_EQ(grid->DataSource(), source);
  EXPECT_EQ(grid->UpdateLock(), 0);
}

}  // namespace
