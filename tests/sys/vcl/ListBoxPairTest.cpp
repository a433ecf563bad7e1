// The list box's type-to-select and characters beyond the first plane: a typed pair selects
// the item starting with that character, not one sharing its high half.
#include "FormsFixture.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {
namespace list_box_pairs {

const String kGrin = u"\U0001F600", kSmiley = u"\U0001F603";

class ListBoxPairTest : public FormsFixture {};

TEST_F(ListBoxPairTest, ATypedPairSelectsByTheWholeCharacter) {
  struct Case {
    String typed;
    Integer index;
  };
  const Case cases[] = {
      {kGrin, 2},
      {kSmiley, 1},
      {kGrin + u"t", 3},  // the pair leaves nothing behind for the next letter
  };
  TLogForm* form = NewForm(u"F");
  form->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    auto* list = Add<TListBox>(form, u"List", 10, 10);
    for (const String& s : {String(u"one"), kSmiley + u" big", kGrin + u" grin", String(u"two")}) list->Items()->Add(s);
    list->SetFocus();
    driver->TypeText(c.typed);
    EXPECT_EQ(list->ItemIndex(), c.index);
    FreeObj(list);
  }
  FreeObj(form);
}

}  // namespace list_box_pairs
}  // namespace
