// The multi-grid's in-place editor and pick list and characters beyond the first plane: a
// typed pair is judged, typed and searched whole.
#include "MultiGridFixture.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

namespace {
namespace multigrid_pairs {

const String kGrin = u"\U0001F600", kSmiley = u"\U0001F603";

class MGPairTest : public MultiGridFixture {
 public:
  void SetUp() override {
    MultiGridFixture::SetUp();
    MakeData(3);
    MakeGrid();
    name = AddColumn(u"CName", 0, 0, 0, u"Name");
    amount = AddColumn(u"CAmount", 0, 0, 1, u"Amount");
    driver->PumpUntilIdle();
    grid->SetFocus();
    driver->PumpUntilIdle();
  }
  TPmMultiGridColumn *name = nullptr, *amount = nullptr;
};

// A column judges a typed pair at its high half: a refused one beeps once and types nothing,
// an accepted one goes in whole and Backspace takes it whole.
TEST_F(MGPairTest, TheEditorJudgesATypedPairWhole) {
  struct Case {
    const char* name;
    bool amountColumn;
    String typed;
    bool backspace;
    String added;  // to the cell's text
    Integer beeps;
  };
  const Case cases[] = {
      {"an accepted pair", false, u"a" + kGrin, false, u"a" + kGrin, 0},
      {"Backspace after a pair", false, u"a" + kGrin, true, u"a", 0},
      {"a refused pair", true, kGrin + u"7", false, u"7", 1},
      {"two refused pairs", true, kGrin + kSmiley, false, u"", 2},
      {"a lone low half refused", true, String(1, kGrin[1]) + u"7", false, u"7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds->First();
    TPmInplaceEdit* edit = EditOn(c.amountColumn ? amount : name);
    ASSERT_NE(edit, nullptr);
    const String start = edit->Text();
    edit->SetSelStart(static_cast<Integer>(start.size()));
    edit->SetSelLength(0);
    const Integer beeps = driver->Beeps();
    driver->TypeText(c.typed);
    if (c.backspace) driver->PressKey(VK_BACK);
    EXPECT_EQ(U8(edit->Text()), U8(start + c.added));
    EXPECT_EQ(driver->Beeps() - beeps, c.beeps);
    grid->SetEditMode(false);
    ds->Cancel();
  }
}

// A lookup column takes what its list starts with: a pair after "a" where an item is "a😃",
// judged whole (its high half alone, or its low half alone, starts no item).
TEST_F(MGPairTest, ALookupColumnTakesAPairItsListStartsWith) {
  name->SetKind(ckLookup);
  for (const String& s : {String(u"Aa"), u"a" + kSmiley}) name->PickList()->Add(s);
  ds->First();
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"a");
  ds->Post();
  TPmInplaceEdit* edit = EditOn(name);
  ASSERT_EQ(edit->Text(), u"a");
  edit->SetSelStart(1);
  edit->SetSelLength(0);
  const Integer beeps = driver->Beeps();
  driver->TypeText(kGrin);  // shares its high half with 😃, yet no item goes on so
  EXPECT_EQ(U8(edit->Text()), "a");
  EXPECT_EQ(driver->Beeps(), beeps + 1);
  driver->TypeText(kSmiley);
  EXPECT_EQ(U8(edit->Text()), U8(u"a" + kSmiley));
  EXPECT_EQ(driver->Beeps(), beeps + 1);
}

// The pick list searches by whole pairs: 😀 finds no item where one starts with 😃 (the two
// share their high half), and its search text never ends on half a pair.
TEST_F(MGPairTest, ThePickListSearchesByWholePairs) {
  name->SetKind(ckLookup);
  for (const String& s : {String(u"Aa"), kSmiley + u" big", String(u"B")}) name->PickList()->Add(s);
  TPmInplaceEdit* edit = EditOn(name);
  edit->DropDown(false);
  TPmPopupListbox* list = edit->PickList();
  const Integer before = list->ItemIndex();
  driver->TypeText(kGrin);
  EXPECT_EQ(list->ItemIndex(), before);
  driver->AdvanceTime(2100);
  driver->TypeText(kSmiley);
  EXPECT_EQ(list->ItemIndex(), 1);
  driver->AdvanceTime(2100);
  String many = u"x";
  for (Integer i = 0; i < 40; ++i) many += kGrin;
  driver->TypeText(many);
  EXPECT_EQ(list->SearchText().size(), 31u);
  EXPECT_FALSE(IsHighHalf(list->SearchText().back()));
}

}  // namespace multigrid_pairs
}  // namespace
