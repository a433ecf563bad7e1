// The data-aware edit and memo and characters beyond the first plane: a typed pair is judged
// whole by the field and the data set's own check, so a refused one beeps once and leaves
// nothing behind, and an accepted one goes in whole.
#include "EditorsFixture.h"
#include "editors/uPmEdit.h"
#include "editors/uPmMemo.h"
#include "sys/vcl/ctl/Input.h"

namespace {
namespace edit_pairs {

const String kGrin = u"\U0001F600", kSmiley = u"\U0001F603";
// The data set's check refusing 😀 alone: its low half, which 😃 does not share.
const String kGrinOnly(1, kGrin[1]);
// A low half typed with no high half before it.
const String kLoneLow = kGrinOnly;

struct PairCase {
  const char* name;
  String field, refused;  // the bound field; the characters the data set refuses
  String typed;
  bool backspace;  // pressed after the typing
  String text;     // the control's text after
  Integer beeps;
  TDataSetState state;
};

class EditPairTest : public EditorsFixture {
 public:
  template <class T>
  T* NewBound(const String& field) {
    auto* c = New<T>(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 200, 60);
    c->SetDataSource(source.get());
    c->SetDataField(field);
    c->SetFocus();
    return c;
  }
  template <class T>
  void Run(const std::vector<PairCase>& cases) {
    for (const PairCase& c : cases) {
      SCOPED_TRACE(c.name);
      ds->RefusedChars = c.refused;
      T* control = NewBound<T>(c.field);
      control->SetSelStart(static_cast<Integer>(control->Text().size()));
      const Integer beeps = screen->Beeps;
      driver->TypeText(c.typed);
      if (c.backspace) driver->PressKey(VK_BACK);
      EXPECT_EQ(U8(control->Text()), U8(c.text));
      EXPECT_EQ(screen->Beeps - beeps, c.beeps);
      EXPECT_EQ(ds->State(), c.state);
      ds->Cancel();
      FreeAndNil(control);
    }
  }
};

const std::vector<PairCase> kFieldCases = {
    {"an accepted pair goes in whole", u"Name", u"", u"a" + kGrin, false, u"n1a" + kGrin, 0, dsEdit},
    {"Backspace takes the pair whole", u"Name", u"", u"a" + kGrin, true, u"n1a", 0, dsEdit},
    {"a pair the field refuses: one beep", u"Id", u"", kGrin + u"7", false, u"17", 1, dsEdit},
    {"two refused pairs: a beep each", u"Id", u"", kGrin + kSmiley, false, u"1", 2, dsBrowse},
    // A low half alone is a character of its own: refused as any other, not typed if taken.
    {"a lone low half the field refuses: one beep", u"Id", u"", kLoneLow, false, u"1", 1, dsBrowse},
    {"a lone low half the field takes", u"Name", u"", kLoneLow + u"x", false, u"n1x", 0, dsEdit},
};

TEST_F(EditPairTest, TheEditJudgesATypedPairWhole) {
  std::vector<PairCase> cases = kFieldCases;
  cases.insert(cases.end(), {
      {"a pair the data set refuses: one beep", u"Name", kGrin, kGrin + u"x", false, u"n1x", 1, dsEdit},
      // Refused by its low half, the pair is refused before it edits the record.
      {"refused by its low half", u"Name", kGrinOnly, kGrin, false, u"n1", 1, dsBrowse},
      {"its neighbour sharing the high half passes", u"Name", kGrinOnly, kSmiley + kGrin, false, u"n1" + kSmiley, 1,
       dsEdit},
      {"a lone low half the data set refuses", u"Name", kGrinOnly, kLoneLow, false, u"n1", 1, dsBrowse},
  });
  Run<TPmEdit>(cases);
}

TEST_F(EditPairTest, TheMemoJudgesATypedPairWhole) { Run<TPmMemo>(kFieldCases); }

}  // namespace edit_pairs
}  // namespace
