// Columns and their extenders: identifiers, the writers with effects, assignment, display
// values by display type, enumeration captions, evaluation errors and the result cache.
#include <gtest/gtest.h>

#include "DBGridsFixture.h"
#include "controls/iDatasetDataProtection.h"

namespace {

class ColumnsTest : public DBGridsFixture {
 public:
  void SetUp() override {
    DBGridsFixture::SetUp();
    MakeData();
    MakeGrid();
  }
};

// Follows the identifier through its sources. A column without a field takes it from the caption,
// with a leading ^ and each = turned into ^; a column with a field takes the field name; an active
// extender puts its own column ID first. The cooked name joins the extender's field and linked
// field with a dot.
TEST_F(ColumnsTest, IdentifierAndCookedFieldName) {
  TPmColumn* titled = AddColumn();
  titled->Title()->SetCaption(u"a=b");
  EXPECT_EQ(titled->GetIdentificator(), u"^a^b");
  TPmColumn* field = AddColumn(u"Name");
  EXPECT_EQ(field->GetIdentificator(), u"Name");
  EXPECT_EQ(field->CookFieldName(), u"Name");
  TPmColExtender* ext = field->ColExtender();
  ext->SetColumnID(u"COL1");
  ext->SetFieldName(u"Partner");
  ext->SetDisplayType(uddtRol);
  ext->SetDisplayLinkedField(u"Name");
  ext->SetActive(true);
  EXPECT_EQ(field->GetIdentificator(), u"COL1");
  EXPECT_EQ(field->CookFieldName(), u"Partner.Name");
  EXPECT_EQ(field->FieldName(), u"");  // switching on empties the column's own field
  EXPECT_FALSE(field->IsSystem());
  EXPECT_EQ(grid->PmColumns()->GetColumnByIdentificator(u"COL1"), field);
  EXPECT_EQ(grid->PmColumns()->GetColumnByIdentificator(u"^a^b"), titled);
  // The lookup is case-sensitive: COL1 was found above, col1 is not.
  EXPECT_EQ(grid->PmColumns()->GetColumnByIdentificator(u"col1"), nullptr);
  // Interface references do not count: the collection owns the column.
  IPtr<IPmGridColumn> ref(static_cast<IPmGridColumn*>(field));
  EXPECT_EQ(ref->GetActive(), true);
  EXPECT_EQ(ref->GetExtFieldName(), u"Partner");
}

TEST_F(ColumnsTest, ActiveAtDesignTimeGivesANewPackedID) {
  TPmColumn* c = AddColumn(u"Name");
  grid->SetDesigning(true);
  // Has to come before SetActive, which locks this setting.
  c->ColExtender()->SetActiveOnSystem(true);
  c->ColExtender()->SetActive(true);
  // Switching on at design time fills in a packed ID of 26 characters; the run-time column further
  // down keeps an empty one.
  EXPECT_EQ(c->ColExtender()->GetColumnID().size(), 26u);
  EXPECT_TRUE(c->ColExtender()->GetIsDesign());
  c->ColExtender()->SetActiveOnSystem(false);  // locked while active
  EXPECT_TRUE(c->ColExtender()->GetActiveOnSystem());
  grid->SetDesigning(false);
  TPmColumn* run = AddColumn(u"Id");
  run->ColExtender()->SetActive(true);
  EXPECT_EQ(run->ColExtender()->GetColumnID(), u"");
}

// The target starts with a field of its own and with ActiveOnSystem on, which the source lacks.
// That makes the order of writing visible: activation empties the field name and locks
// ActiveOnSystem before the source's value could reach it.
TEST_F(ColumnsTest, AssignCopiesThroughTheWritersActiveFirst) {
  TPmColumn* src = AddColumn();
  TPmColExtender* s = src->ColExtender();
  s->SetColumnID(u"X1");
  s->SetExpression(u"Amount * 2");
  s->SetColumnType(udtExpression);
  s->SetBackColor(0x123456);
  s->SetActive(true);
  s->SetIsDesign(false);
  // Set on the column and not on its extender, to show that the assignment leaves the target's
  // hint empty.
  src->SetHint(u"not copied");
  TPmColumn* dst = AddColumn(u"Name");
  dst->ColExtender()->SetActiveOnSystem(true);
  dst->Assign(src);
  TPmColExtender* d = dst->ColExtender();
  EXPECT_TRUE(d->GetActive());
  EXPECT_EQ(dst->FieldName(), u"");
  EXPECT_FALSE(d->GetIsDesign());
  EXPECT_EQ(d->GetColumnID(), u"X1");
  EXPECT_EQ(d->GetExpression(), u"Amount * 2");
  EXPECT_EQ(d->GetBackColor(), 0x123456);
  EXPECT_TRUE(d->GetActiveOnSystem());  // already on, and locked once active
  EXPECT_EQ(dst->Hint(), u"");
}

// Each case gives the text and the number that goes with it. Only the percent and quantity types
// fill the number: 0.5 shows as 50% and 1.2 as 120%, while the default type leaves it 0 even for
// an amount of 10. Text that can't be read as a percentage or a date shows question marks, but a
// check column takes it as Ne.
TEST_F(ColumnsTest, LinkedDisplayValuesByDisplayType) {
  struct Case {
    const Char* field;
    TPmUserDefColDisplayType type;
    const Char* mask;
    Integer row;
    const Char* text;
    double ext;
  } cases[] = {
      {u"Flag", uddtCheck, u"", 1, u"Ano", 0},
      {u"Flag", uddtCheck, u"", 2, u"Ne", 0},
      {u"Name", uddtCheck, u"", 1, u"Ne", 0},
      {u"Ratio", uddtPercent, u"", 1, u"50%", 0.5},
      {u"Ratio", uddtPercent, u"", 2, u"120%", 1.2},
      {u"Name", uddtPercent, u"", 1, u"?????", 0},
      {u"Amount", uddtDefault, u"0.00", 1, u"10,00", 0},  // the process's Czech separator
      {u"Name", uddtDefault, u"0.00", 2, u"second", 0},
      {u"Amount", uddtDifferenceInQuantity, u"", 2, u"20", 20},
      {u"Name", uddtDateTime, u"", 1, u"?????", 0},
  };
  // One column serves all the cases, so each case writes the field, the type and the mask, even an
  // empty mask, or the previous case's value would stay.
  TPmColExtender* ext = AddColumn()->ColExtender();
  for (const Case& c : cases) {
    ext->SetFieldName(c.field);
    ext->SetDisplayType(c.type);
    ext->SetDisplayMask(c.mask);
    ds->First();
    if (c.row == 2) ds->Next();
    TPmEvalDisplayResult r = ext->GetDisplayValue(nullptr);
    EXPECT_EQ(r.Data, c.text) << String(c.field).size() << " " << int(c.type);
    EXPECT_DOUBLE_EQ(r.DataExt, c.ext);
  }
}

// The start is the value of the first caption. With start 1 the value 2 gives b; with start -1 the
// value 1 is two steps on and gives c. Zero shows as empty under start 1 but is an ordinary item
// under start -1. A value past either end, or one that is no number, is named in a not-found text.
TEST_F(ColumnsTest, EnumerationCaptionsOfCountedColumns) {
  TPmColExtender* ext = AddColumn()->ColExtender();
  ext->SetColumnType(udtCounted);
  ext->SetHiddenCaptions(u"a\r\nb\r\nc", 1);
  struct Case {
    Integer start;
    const Char* value;
    const Char* caption;
  } cases[] = {
      {1, u"2", u"b"},
      {1, u"0", u""},
      {1, u"", u""},
      {1, u"4", u"Položka výčtu (4) nebyla nalezena"},
      {1, u"x", u"Položka výčtu (x) nebyla nalezena"},
      {-1, u"-1", u"a"},
      {-1, u"0", u"b"},
      {-1, u"1", u"c"},
      {-1, u"2", u"Položka výčtu (2) nebyla nalezena"},
      {-1, u"-2", u"Položka výčtu (-2) nebyla nalezena"},
  };
  for (const Case& c : cases) {
    ext->SetHiddenCaptions(u"a\r\nb\r\nc", c.start);
    EXPECT_EQ(ext->GetHiddenListText(c.value), c.caption) << c.start;
  }
  // A new expression forgets the captions; an empty definition gives none.
  ext->SetExpression(u"S_Kind");
  // State 0 means that no captions are set, and the value comes back as it is. Setting captions
  // gives state 1 even when the definition is empty.
  EXPECT_EQ(ext->HiddenState(), 0);
  EXPECT_EQ(ext->GetHiddenListText(u"2"), u"2");
  ext->SetHiddenCaptions(u"", 1);
  EXPECT_EQ(ext->HiddenState(), 1);
  // Not counted: the text passes.
  ext->SetColumnType(udtLinked);
  EXPECT_EQ(ext->GetHiddenListText(u"4"), u"4");
}

class TProtectedDataSet : public TImplements<TTestDataSet, IPmDatasetDataProtection> {
 public:
  TProtectedDataSet() : TImplements<TTestDataSet, IPmDatasetDataProtection>(nullptr) {}
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName != u"Amount"; }
  // Both questions go through one rule, so asking by name and asking by field can't disagree.
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), String()); }
};

TEST_F(ColumnsTest, ADeniedFieldShowsTheMask) {
  // SetUp has already built a grid over the ordinary data set. The three are freed from the user
  // down to the used, grid, source, data set, before the protected set takes their place.
  FreeAndNil(grid);
  FreeAndNil(source);
  FreeAndNil(ds);
  MakeData(New<TProtectedDataSet>());
  MakeGrid();
  TPmColExtender* ext = AddColumn()->ColExtender();
  ext->SetFieldName(u"Amount");
  EXPECT_EQ(ext->GetDisplayValueAsString(nullptr), u"*****");
  // The same column shows the next field in clear, so the mask depends on the field and not on the
  // data set as a whole.
  ext->SetFieldName(u"Name");
  EXPECT_EQ(ext->GetDisplayValueAsString(nullptr), u"first");
}

// Failures never leave the cell: they show as its text, and a failed colour paints white.
TEST_F(ColumnsTest, EvaluationErrorsBecomeTheCellText) {
  // No report channel is set here, unlike in the next test, so even an expression over an existing
  // field ends as the error text.
  TPmColExtender* ext = AddColumn()->ColExtender();
  ext->SetFieldName(u"NoSuchField");
  EXPECT_EQ(ext->GetDisplayValueAsString(nullptr), u"Chyba (Výraz nelze vyhodnotit)");
  ext->SetColumnType(udtCounted);
  ext->SetExpression(u"Amount");
  EXPECT_EQ(ext->GetDisplayValueAsString(nullptr), u"Chyba (Výraz nelze vyhodnotit)");
  ext->SetExpressionBackColor(u"Amount");
  EXPECT_EQ(ext->EvalExpressionBackColor(), 0xFFFFFF);
  ext->SetCondition(u"Amount > 1");
  // Amount is 10 in the first row, so the condition would hold if it were evaluated; a failed one
  // counts as false.
  EXPECT_FALSE(ext->EvalCondition());
  // An expression column whose object field names no field meets the field-not-found error.
  ext->SetColumnType(udtExpression);
  ext->SetBusinessObjectCLSID(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ext->SetFieldName(u"Missing");
  // Only the first six characters are compared, which leaves the wording of the field error open.
  EXPECT_EQ(ext->GetDisplayValueAsString(nullptr).substr(0, 6), u"Chyba ");
}

TEST_F(ColumnsTest, ExpressionColumnsEvaluateOverTheRowsFields) {
  TReportServicesScope services;
  // The evaluator needs the channel before the first expression is read.
  grid->GetEvaluator()->SetReportChannel(services.channel);
  TPmColExtender* ext = AddColumn()->ColExtender();
  ext->SetColumnType(udtExpression);
  ext->SetExpression(u"Amount * 2");
  // Amount is 20 in the last row, giving 40 and passing the limit of 15; back on the first row it
  // is 10 and fails. The results follow the data set's cursor with no reset in between.
  ds->Last();
  EXPECT_EQ(ext->GetDisplayValueAsString(nullptr), u"40");
  ext->SetCondition(u"Amount > 15");
  EXPECT_TRUE(ext->EvalCondition());
  ds->First();
  EXPECT_FALSE(ext->EvalCondition());
  // Rows without an object are never cached.
  EXPECT_EQ(ext->Cache(), nullptr);
  grid->DropChannel();
  EXPECT_EQ(grid->GetEvaluator()->ReportChannel(), u"");
}

}  // namespace
