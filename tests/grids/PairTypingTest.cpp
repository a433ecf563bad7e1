// The grids' in-place editors and pick lists and characters beyond the first plane: a typed
// pair is judged, typed and searched whole.
#include "DBGridFixture.h"
#include "sys/vcl/win/WinApi.h"

namespace {
namespace grid_pairs {

const String kGrin = u"\U0001F600", kSmiley = u"\U0001F603";

class DBGridPairTest : public DBGridFixture {
 public:
  void SetUp() override {
    DBGridFixture::SetUp();
    MakeData(3);
    MakeGrid(600, 300);
  }
  Integer ColOf(const String& name) {
    for (Integer i = 0; i < grid->Columns()->Count(); ++i)
      if (grid->Columns()->Items(i)->FieldName() == name) return grid->DataToRawColumn(i);
    return -1;
  }
};

// A column's field judges a typed pair at its high half: a refused one beeps once and types
// nothing, an accepted one goes in whole and Backspace takes it whole.
TEST_F(DBGridPairTest, TheEditorJudgesATypedPairWhole) {
  struct Case {
    const char* name;
    String field;
    bool open;  // the editor shown before the typing (else the typing shows it)
    String typed;
    bool backspace;
    String text;
    Integer beeps;
  };
  const Case cases[] = {
      {"an accepted pair", u"Name", true, u"a" + kGrin, false, u"name 1a" + kGrin, 0},
      {"Backspace after a pair", u"Name", true, u"a" + kGrin, true, u"name 1a", 0},
      {"a refused pair", u"Id", true, kGrin + u"7", false, u"17", 1},
      {"two refused pairs", u"Id", true, kGrin + kSmiley, false, u"1", 2},
      {"a lone low half refused", u"Id", true, String(1, kGrin[1]) + u"7", false, u"17", 1},
      {"a pair typed into the grid", u"Name", false, kGrin, false, kGrin, 0},
      {"a refused pair typed into the grid", u"Id", false, kGrin, false, u"1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds->First();
    grid->SetCol(ColOf(c.field));
    if (c.open) {
      driver->PressKey(VK_F2);
      driver->PressKey(VK_END);
    }
    const Integer beeps = driver->Beeps();
    driver->TypeText(c.typed);
    if (c.backspace) driver->PressKey(VK_BACK);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(U8(grid->InplaceEditor()->Text()), U8(c.text));
    EXPECT_EQ(driver->Beeps() - beeps, c.beeps);
    driver->PressKey(VK_ESCAPE);
    driver->PressKey(VK_ESCAPE);
    grid->SetEditorMode(false);
    ds->Cancel();
  }
}

class PickListPairTest : public GridsFixture {};

// The pick list searches by whole pairs: 😀 finds no item where one starts with 😃 (the two
// share their high half), and its search text never ends on half a pair.
TEST_F(PickListPairTest, TypingSearchesByWholePairs) {
  auto* g = New<TPickGrid>(form);
  g->SetBounds(0, 0, 420, 200);
  g->SetOptions(g->Options() | GridOpt(goEditing));
  g->SetParent(form);
  g->SetFocus();
  g->SetCol(1);
  driver->PressKey(VK_F2);
  g->Items = {u"Aa", kSmiley + u" big", u"B"};
  driver->PressKey(VK_DOWN, ssAlt);
  TCustomListBox* list = g->Editor()->PickList();
  const Integer before = list->ItemIndex();
  driver->TypeText(kGrin);
  EXPECT_EQ(list->ItemIndex(), before);
  driver->AdvanceTime(2001);
  driver->TypeText(kSmiley);
  EXPECT_EQ(list->ItemIndex(), 1);
  driver->AdvanceTime(2001);
  String many = u"x";
  for (Integer i = 0; i < 40; ++i) many += kGrin;
  driver->TypeText(many);
  const String searched = static_cast<TPopupListbox*>(list)->SearchText();
  EXPECT_EQ(searched.size(), 31u);
  EXPECT_FALSE(IsHighHalf(searched.back()));
  driver->PressKey(VK_ESCAPE);
}

}  // namespace grid_pairs
}  // namespace
