// The evaluator's operations, its data-field values and the result records.
#include <cmath>
#include <cstring>
#include <set>

#include "backend/iObjectSpaces.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "controls/uNCLDlgFunc.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/ZmMemDS.h"
#include "expressions/ExprFixture.h"
#include "runtime/iZOZDateTime.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/LocaleText.h"

namespace {

// Reading the column "SECRET" is refused by data protection.
class TProtectedDataSet : public TTestDataSet {
  PM_CLASS_INLINE(TProtectedDataSet, u"TProtectedDataSet", TTestDataSet)
 public:
  using TTestDataSet::GetFieldData;
  // The test for the name comes before the inherited read, so a refused column gives out no data,
  // not even whether it is null. The other columns read as in the base class.
  bool GetFieldData(TField* field, void* buffer) override {
    if (field->FieldName() == u"SECRET") throw EDataProtection(u"denied");
    return TTestDataSet::GetFieldData(field, buffer);
  }
};

// Gives the tests an open data set named DS with one row and a column for each field kind under
// test. Tests hand it to NewEvaluator or put it in a list themselves.
struct EvaluatorTest : ExprFixture {
  TOwned<TProtectedDataSet> ds;
  void SetUp() override {
    ExprFixture::SetUp();
    ds.reset(New<TProtectedDataSet>());
    ds->SetName(u"DS");
    ds->AddColumn(u"W", ftWideString, 20);
    ds->AddColumn(u"S", ftString, 20);
    ds->AddColumn(u"I", ftInteger);
    ds->AddColumn(u"SI", ftSmallint);
    ds->AddColumn(u"L", ftLargeint);
    ds->AddColumn(u"FL", ftFloat);
    ds->AddColumn(u"C", ftCurrency);
    ds->AddColumn(u"B", ftBoolean);
    ds->AddColumn(u"D0", ftDateTime);
    ds->AddColumn(u"D", ftDate);
    ds->AddColumn(u"M", ftMemo);
    ds->AddColumn(u"SECRET", ftInteger);
    // The values follow the order of the AddColumn calls, so a new column needs its value at the
    // same place here. L holds 1 shifted left by 40, which is 1099511627776.
    ds->AddRow({Variant(String(u"wide")), Variant(String(u"narrow")), Variant(7), Variant(-3),
                Variant(static_cast<long long>(1) << 40), Variant(2.5), Variant(1.25), Variant(true),
                Variant(TDateTime(0.0)), Variant(TDateTime(45000.0)), Variant(String(u"memo")), Variant(1)});
    ds->Open();
  }
  void TearDown() override {
    // The data set is released before the base fixture is torn down.
    ds.reset();
    ExprFixture::TearDown();
  }
};

TEST_F(EvaluatorTest, DataFieldValueByFieldClass) {
  // The expected result is the text from Show: the kind of the result, a colon and its value, so a
  // right number of the wrong kind fails too.
  struct Case {
    const char16_t* text;
    std::string result;
  } cases[] = {
      {u"w", "str:wide"}, {u"i", "int:7"}, {u"si", "int:-3"}, {u"l", "int:1099511627776"},
      {u"fl", "dbl:2.5"},  {u"c", "dbl:1.25"}, {u"b", "bool:1"}, {u"d0", "str:"},
      {u"m", "str:memo"}, {u"s", "err:Neznámý typ položky: S"}, {u"i*fl", "dbl:17.5"},
  };
  for (const auto& c : cases) {
    // A new evaluator for each text keeps one case from influencing the next. The names are in
    // lower case although the columns are in upper case.
    auto e = NewEvaluator(ds.get());
    EXPECT_EQ(Show(e->Calculate(c.text)), c.result) << U8(c.text);
  }
  auto e = NewEvaluator(ds.get());
  // A date comes out as text, so the expected value is made by the same formatting call and does
  // not depend on the machine's settings. The zero date in D0 gave an empty text above.
  EXPECT_EQ(Show(e->Calculate(u"d")), "str:" + U8(CFxDateTime::FormatDateTime(u"", TDateTime(45000.0))));
}

TEST_F(EvaluatorTest, FieldsComeFromTheFirstActiveDataSetThatHasThem) {
  TOwned<TTestDataSet> closed{New<TTestDataSet>()};
  // The closed set has the same name as the fixture's, so ds.i must pass over it even when the
  // name matches.
  closed->SetName(u"DS");
  closed->AddColumn(u"I", ftInteger);
  TOwned<TTestDataSet> other{New<TTestDataSet>()};
  other->SetName(u"OTHER");
  other->AddColumn(u"I", ftInteger);
  other->AddColumn(u"Z", ftInteger);
  other->AddRow({Variant(100), Variant(5)});
  other->Open();
  auto e = NewEvaluator();
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  // The order of the list decides. The plain i skips the closed set and finds 100 in OTHER before
  // it reaches the 7 in DS.
  list->AddRange({closed.get(), other.get(), ds.get()});
  e->SetDataSetsList(list);
  EXPECT_EQ(Show(e->Calculate(u"i")), "int:100");
  // The qualified name takes 7 from DS and z takes 5 from OTHER, which makes 12.
  EXPECT_EQ(Show(e->Calculate(u"ds.i+z")), "int:12");
  EXPECT_EQ(Show(e->Calculate(u"[other.i]")), "int:100");
}

TEST_F(EvaluatorTest, FreedDataSetGivesTheMissingOperand) {
  TOwned<TTestDataSet> gone{New<TTestDataSet>()};
  gone->AddColumn(u"G", ftInteger);
  gone->AddRow({Variant(4)});
  gone->Open();
  auto e = NewEvaluator(gone.get());
  e->Prepare(u"g+1");
  EXPECT_EQ(e->AsInteger(), 5);
  // The evaluator stays prepared while its data set is destroyed. The next evaluation must notice
  // that and give an error result instead of reading a freed field.
  gone.reset();
  EXPECT_EQ(Show(e->Value()), "err:" + U8(rsXpMissingOperand));
  // Unpreparing must also work once the data set is gone.
  e->UnPrepare();
}

TEST_F(EvaluatorTest, DefaultFieldsAreFetchedAgainAfterReopening) {
  auto e = NewEvaluator(ds.get());
  e->Prepare(u"i");
  // Closing and opening replaces the field objects that existed when the expression was prepared,
  // so the evaluator cannot rely on the old ones.
  ds->Close();
  ds->Open();
  EXPECT_EQ(e->AsInteger(), 7);
}

// Only a queue of constants and operators keeps its first result; fields are read anew.
TEST_F(EvaluatorTest, PreparedValuesFollowTheData) {
  auto e = NewEvaluator(ds.get());
  e->Prepare(u"i*2+(1-3)");
  // 7 * 2 + (1 - 3) = 12. After the write below the same prepared expression gives 10 * 2 - 2 =
  // 18.
  EXPECT_EQ(e->AsInteger(), 12);
  // The test changes the stored value between BeginWrite and EndWrite, without preparing the
  // expression again.
  ds->BeginWrite();
  ds->FindField(u"I")->SetAsLargeInt(10);
  ds->EndWrite();
  EXPECT_EQ(e->AsInteger(), 18);
  e->Prepare(u"(1-3)*2");
  EXPECT_EQ(e->AsInteger(), -4);
  // Asked twice on purpose: the second answer may come from the kept result and must be the same.
  EXPECT_EQ(e->AsInteger(), -4);
  // An error among constants is a result like another and must also read the same the second time.
  e->Prepare(u"2/0");
  EXPECT_EQ(Show(e->Value()), "err:Nelze dělit nulou");
  EXPECT_EQ(Show(e->Value()), "err:Nelze dělit nulou");
}

TEST_F(EvaluatorTest, Conversions) {
  auto e = NewEvaluator();
  struct Case {
    const char16_t* text;
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A value too
    // wide for an Integer keeps its low 32 bits: 4294967301 is 2^32 + 5 and gives 5.
    Integer asInteger;
  } rounding[] = {{u"2.5", 2}, {u"3.5", 4}, {u"-2.5", -2}, {u"2.6", 3}, {u"4294967301", 5}, {u"7", 7}};
  for (const auto& c : rounding) {
    e->Prepare(c.text);
    EXPECT_EQ(e->AsInteger(), c.asInteger) << U8(c.text);
  }
  // The texts true and false convert to Boolean in either case of letters, as the two spellings
  // here show.
  e->Prepare(u"'true'");
  EXPECT_TRUE(e->AsBoolean());
  e->Prepare(u"'False'");
  EXPECT_FALSE(e->AsBoolean());
  // Other text, numbers and even a failed division end in the same message, so the cause of an
  // error is not told by AsBoolean.
  for (const char16_t* text : {u"'yes'", u"1", u"1.5", u"1/0"}) {
    e->Prepare(text);
    try {
      e->AsBoolean();
      // Reached only if no exception came; without it a silent conversion would pass the test.
      ADD_FAILURE() << U8(text);
    } catch (const Exception& x) {
      EXPECT_EQ(x.Message(), u"Není boolovská hodnota");
    }
  }
  // Neither a text made of digits nor a Boolean counts as a number.
  for (const char16_t* text : {u"'1'", u"(1=1)"}) {
    e->Prepare(text);
    EXPECT_THROW(e->AsInteger(), Exception);
    EXPECT_THROW(e->AsFloat(), Exception);
  }
  e->Prepare(u"1/0");
  try {
    e->AsString();
    ADD_FAILURE();
  } catch (const Exception& x) {
    // AsString puts a prefix before the evaluation error, whereas the error result from Value
    // carries the bare message.
    EXPECT_EQ(x.Message(), u"Chyba ve výrazu: Nelze dělit nulou");
  }
  EXPECT_THROW(e->AsVariant(), Exception);
  e->Prepare(u"(1=1)");
  // A Boolean is shown in words, Ano for true, while AsVariant keeps it a Boolean.
  EXPECT_EQ(e->AsString(), u"Ano");
  EXPECT_TRUE(e->AsVariant().AsBoolean());
  e->Prepare(u"5");
  EXPECT_EQ(e->AsVariant().AsInt64(), 5);
  EXPECT_DOUBLE_EQ(e->AsFloat(), 5.0);
  // The product is beyond the range of a double and becomes infinity, which has no integer to
  // round to.
  e->Prepare(u"1e300*1e300");
  EXPECT_THROW(e->AsInteger(), EInvalidOp);
  e->UnPrepare();
  try {
    // An evaluation error comes back inside the result, but asking an unprepared evaluator raises
    // an exception.
    e->Value();
    ADD_FAILURE();
  } catch (const Exception& x) {
    EXPECT_EQ(x.Message(), u"Evaluátor není připraven");
  }
  EXPECT_THROW(e->AsInteger(), Exception);
}

TEST_F(EvaluatorTest, EvalConditionRecords) {
  // data is the verdict, and type and error tell why there is none. In the failing cases listed
  // data is false.
  struct Case {
    const char16_t* text;
    bool data;
    TPmEvalErrorType type;
    // Blank text and a lone comment count as true. With a semicolon the first part decides, so "0;
    // 1" is false and "1; 0" true. Numbers are true unless zero, 0.5 included. Text is true unless
    // empty, so even 'FALSE' is true here, unlike in AsBoolean.
    const char16_t* error;
  } cases[] = {
      {u"", true, PmEvETNone, u""},
      {u"   ", true, PmEvETNone, u""},
      {u"{only a comment}", true, PmEvETNone, u""},
      {u"0; 1", false, PmEvETNone, u""},
      {u"1; 0", true, PmEvETNone, u""},
      {u"'abc'", true, PmEvETNone, u""},
      {u"'FALSE'", true, PmEvETNone, u""},
      {u"''", false, PmEvETNone, u""},
      {u"0", false, PmEvETNone, u""},
      {u"0.5", true, PmEvETNone, u""},
      {u"(I = 7)\r\nAND\t(B)", true, PmEvETNone, u""},
      {u"(i > 7) or (i < 7)", false, PmEvETNone, u""},
      {u"1/0", false, PmEvETException, u"Nelze dělit nulou"},
      {u"secret = 1", false, PmEvETDataProtection, u"denied"},
      {u"raise(42)", false, PmEvETException, u"raised 42"},
  };
  for (const auto& c : cases) {
    auto e = NewEvaluator(ds.get());
    const TPmEvalConditionResult r = e->EvalCondition(c.text);
    EXPECT_EQ(r.Data, c.data) << U8(c.text);
    EXPECT_EQ(r.ExceptionType, c.type) << U8(c.text);
    EXPECT_EQ(r.ExceptionError, String(c.error)) << U8(c.text);
  }
  auto e = NewEvaluator();
  // The division by zero is reported although the other operand is not a number, so the error wins
  // over a NaN.
  EXPECT_TRUE(e->EvalCondition(u"0/0.0*0+(1e308*10-1e308*10)").ExceptionType == PmEvETException);
  // These two codes leave EvalCondition as exceptions, while the 42 in the table above was caught
  // and stored in the record.
  for (Integer code : {15000, 15001}) {
    try {
      e->EvalCondition(u"raise(" + IntToStr(code) + u")");
      ADD_FAILURE() << code;
    } catch (const PmError& x) {
      EXPECT_EQ(x.ErrorCode(), code);
    }
  }
}

TEST_F(EvaluatorTest, EvalConditionCountsNaNAsTrue) {
  auto e = NewEvaluator(ds.get());
  // 1e308*10 is infinity; infinity minus itself is not a number.
  const TPmEvalConditionResult r = e->EvalCondition(u"1e308*10-1e308*10");
  EXPECT_TRUE(r.Data);
  EXPECT_EQ(r.ExceptionType, PmEvETNone);
}

TEST_F(EvaluatorTest, EvalDisplayRecords) {
  auto e = NewEvaluator(ds.get());
  // Blank text gives an empty record that is not marked as a string, while a lone comment gives
  // one space that is.
  TPmEvalDisplayResult r = e->EvalDisplay(u"  ", u"");
  EXPECT_EQ(r.Data, u"");
  EXPECT_FALSE(r.DataIsString);

  r = e->EvalDisplay(u"{comment only}", u"");
  EXPECT_EQ(r.Data, u" ");
  EXPECT_TRUE(r.DataIsString);

  r = e->EvalDisplay(u"5", u"");
  EXPECT_EQ(r.Data, u"5");
  // A numeric result is kept in DataExt beside its text, so callers can go on calculating without
  // parsing Data.
  EXPECT_EQ(r.DataExt, 5);

  r = e->EvalDisplay(u"i = 7", u"");
  // A Boolean result sets DataBool and also gets a word in Data, Ano or Ne.
  EXPECT_TRUE(r.DataBool);
  EXPECT_EQ(r.Data, u"Ano");
  r = e->EvalDisplay(u"i <> 7", u"");
  EXPECT_EQ(r.Data, u"Ne");

  r = e->EvalDisplay(u"w + '!'; ignored", u"");
  EXPECT_EQ(r.Data, u"wide!");
  EXPECT_TRUE(r.DataIsString);

  r = e->EvalDisplay(u"secret", u"");
  EXPECT_EQ(r.ExceptionType, PmEvETDataProtection);
  EXPECT_EQ(r.ExceptionError, u"denied");
  String shown;
  // What is shown to the user is masked with asterisks, while ExceptionError still holds the real
  // reason.
  r.ResultString(shown);
  EXPECT_EQ(shown, u"*****");

  // Unlike EvalCondition, EvalDisplay keeps this code in the record and lets no exception out.
  r = e->EvalDisplay(u"raise(15000)", u"");
  EXPECT_EQ(r.ExceptionType, PmEvETException);
  EXPECT_EQ(r.ExceptionCode, 15000);
  EXPECT_EQ(r.ExceptionError, u"raised 15000");

  r = e->EvalDisplay(u"'a' - 1", u"");
  EXPECT_EQ(r.ExceptionType, PmEvETException);
  EXPECT_EQ(r.ExceptionError, u"Nelze odečíst znakový výraz");
  // An error without a code of its own leaves 0.
  EXPECT_EQ(r.ExceptionCode, 0);
}

// The mask is applied with the calling thread's settings: a comma separator shows.
TEST_F(EvaluatorTest, EvalDisplayMaskUsesThePlatformSeparator) {
  // A reference to the shared settings, so the assignment below changes them for other code too;
  // the copy in saved is what brings them back.
  TFormatSettings& fs = FormatSettings();
  const TFormatSettings saved = fs;
  fs.DecimalSeparator = u',';
  // Has to follow the change of the separator, and is called again after the restore at the end,
  // so that the settings derived from the shared ones are brought into line both times.
  ZOZFormatSettings::CorrectFormatSettings();
  // The expected separator is read from the settings in force, not written as a comma, so the
  // check follows what the platform really gives.
  const Char threadSep = ZOZFormatSettings::New().DecimalSeparator;
  auto e = NewEvaluator();
  TPmEvalDisplayResult r = e->EvalDisplay(u"5", u"0.00");
  EXPECT_EQ(r.Data, String(u"5") + threadSep + u"00");
  EXPECT_EQ(r.DataExt, 5);
  r = e->EvalDisplay(u"2.5", u"");  // written with "." in expressions whatever the settings
  EXPECT_EQ(r.DataExt, 2.5);
  fs = saved;
  ZOZFormatSettings::CorrectFormatSettings();
}

TEST_F(EvaluatorTest, CloneAndAssignCarryChannelAndDataSets) {
  auto e = NewEvaluator(ds.get());
  e->Prepare(u"i+1");
  TOwned<TXpEvaluator> c(e->Clone());
  // The clone takes over the channel and the data sets but not the prepared expression.
  EXPECT_FALSE(c->Prepared());
  EXPECT_EQ(c->ReportChannel(), channel);
  // Calculating on the clone, 7 * 2 = 14, must leave the original with its own expression, 7 + 1 =
  // 8.
  EXPECT_EQ(c->Calculate(u"i*2").intResult, 14);
  EXPECT_EQ(e->AsInteger(), 8);

  auto a = NewOwned<TXpEvaluator>();
  a->Assign(e.get());
  EXPECT_EQ(a->DataSets()->GetCount(), 1);

  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  list->Add(ds.get());
  a->SetDataSetsList(list);
  a->SetDataSetsList(list);
  // Setting a list adds to what is there and keeps duplicates: one from Assign and one from each
  // of the two calls make 3.
  EXPECT_EQ(a->DataSets()->GetCount(), 3);
  EXPECT_EQ(a->Calculate(u"i").intResult, 7);
  // Null is the way to drop the list altogether, whereas FillDataSetsList refuses null with an
  // assertion.
  a->SetDataSetsList(nullptr);
  EXPECT_FALSE(a->DataSets());
  EXPECT_THROW(a->FillDataSetsList(nullptr), EAssertionFailed);
}

TEST_F(EvaluatorTest, AggregateModeIsClearedAfterADenial) {
  auto e = NewEvaluator(ds.get());
  e->Prepare(u"secret");
  // A denial is swallowed by DoAggregate, but another error passes through. On both ways out the
  // aggregate mode has to be switched off, or later evaluations would still run in it.
  e->DoAggregate();
  EXPECT_FALSE(e->Aggregate());
  e->Prepare(u"raise(1)");
  EXPECT_THROW(e->DoAggregate(), PmError);
  EXPECT_FALSE(e->Aggregate());
  EXPECT_FALSE(e->IsAggreg());
}

// The evaluator walks queues of operators, constants, negations, fields, texts and errors
// itself; every field of every result must be what the elements give on their own.
class TElementsEvaluator : public TXpEvaluator {
 public:
  // The switch is set at construction, before any Prepare, so one class serves as both the walking
  // evaluator and the reference.
  explicit TElementsEvaluator(bool AWalk) { fWalkQueue = AWalk; }
  using TXpEvaluator::FloatWalked;
  using TXpEvaluator::QueueWalked;
};

TEST_F(EvaluatorTest, WalkedQueueGivesWhatTheElementsGive) {
  // The texts mix kinds and errors on purpose: overflow of large integers, division by a zero
  // constant and by a computed zero, operators that do not fit their operands, unknown names, an
  // unfinished expression and an empty one.
  const char16_t* texts[] = {
      u"(fl + 3 * i) / 3 - 4.25 * c", u"i + si * l", u"9223372036854775807 + l * l * l", u"i / 2", u"i / 0",
      u"fl / 0", u"fl / (i - 7)", u"i or si", u"i and 6", u"fl or 1", u"b and (i > 2)", u"b or b", u"b < b",
      u"b + 1", u"b - b", u"b * b", u"b / b", u"i = fl", u"i <> 7", u"fl >= 2.5", u"i < l",
      u"-i", u"not b", u"not fl", u"-(i * fl)", u"not w", u"w + i", u"i + w", u"w - 1", u"w = 'wide'",
      u"m + w", u"d0 + 1", u"s + 1", u"1 + s", u"(1/0) + s", u"s + (1/0)", u"i * 'x'", u"'a' < 'b'",
      u"1e5 * fl", u"2.5 + 1", u"(1 = 1) = b", u"(i > 1) + 'x'", u"nothing + 1", u"i +", u"F(i, 2) + 1", u"",
      // Floats under + - * / alone are walked over doubles.
      u"(fl + 3 * c) / 3 - 4.25 * fl", u"fl / 0 + c * 2", u"1 / (fl - fl) + c", u"2 - fl", u"fl",
      u"1e5 / fl / 0.5", u"fl * (2 + 3)", u"fl + 'x'",
  };
  // The texts that must take the walk over doubles. An integer constant may take part, as in "2 -
  // fl", but "fl * (2 + 3)" and the texts with integer fields stay with the general walk. A text
  // added to this group above belongs here too.
  const std::set<std::string> floats = {"fl / 0", "1e5 * fl", "2.5 + 1", "not fl", "(fl + 3 * c) / 3 - 4.25 * fl",
                                        "fl / 0 + c * 2", "1 / (fl - fl) + c", "2 - fl", "fl", "1e5 / fl / 0.5"};
  for (const char16_t* text : texts) {
    TOwned<TElementsEvaluator> walked(New<TElementsEvaluator>(true)), elements(New<TElementsEvaluator>(false));
    // The walked result goes to index 0 and the reference to index 1, in the order of the loop
    // below.
    TXpEvResult r[2];
    int i = 0;
    for (TElementsEvaluator* e : {walked.get(), elements.get()}) {
      e->SetReportChannel(channel);
      IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
      list->Add(ds.get());
      e->SetDataSetsList(list);
      e->Prepare(text);
      r[i++] = e->Value();
    }
    EXPECT_FALSE(elements->QueueWalked());
    // Field names are written in lower case in the table, so a capital F finds just the text with
    // the function call.
    const std::string t = U8(text);
    // A function reads its arguments from the queue itself.
    EXPECT_EQ(walked->QueueWalked(), t.find('F') == std::string::npos) << t;
    EXPECT_EQ(walked->FloatWalked(), floats.count(t) > 0) << t;
    EXPECT_EQ(Show(r[0]), Show(r[1])) << t;
    EXPECT_EQ(r[0].intResult, r[1].intResult) << t;
    // Compared as bytes, because a NaN is unequal to itself under == and because 0 and -0 would
    // pass as equal.
    EXPECT_EQ(std::memcmp(&r[0].dblResult, &r[1].dblResult, sizeof(double)), 0) << t;
    EXPECT_EQ(r[0].booResult, r[1].booResult) << t;
    EXPECT_EQ(r[0].strResult, r[1].strResult) << t;
    // The same again: the walk keeps nothing of the last evaluation but its place.
    EXPECT_EQ(Show(walked->Value()), Show(r[1])) << t;
  }
}

// A float field of its own kind: its reads give ten times the stored value.
class TTenfoldField : public TFloatField {
  PM_CLASS_INLINE(TTenfoldField, u"TTenfoldField", TFloatField)
 protected:
  // If the walk read the stored value directly, it would miss this factor; the expected sums show
  // whether the override was called.
  double GetAsFloat() const override { return 10 * TFloatField::GetAsFloat(); }
};

// Over a data set that answers in-place reads the walk reads a plain integer, float or Boolean
// field where it stands; a field of a descendant class keeps its own reads; a null reads 0.
TEST_F(EvaluatorTest, WalkedFieldsReadInPlaceOnlyForPlainClasses) {
  TOwned<TTestDataSet> data(New<TTestDataSet>());
  data->AddColumn(u"X", ftFloat);
  data->AddColumn(u"Y", ftFloat);
  data->AddColumn(u"N", ftInteger);
  data->AddColumn(u"B", ftBoolean);
  // The fields are made by hand and attached before opening, so the test decides their classes.
  // Declared after the data set, they are destroyed before it.
  TOwned<TTenfoldField> x(New<TTenfoldField>());
  TOwned<TFloatField> y(New<TFloatField>());
  TOwned<TIntegerField> n(New<TIntegerField>());
  TOwned<TBooleanField> b(New<TBooleanField>());
  TField* fields[] = {x.get(), y.get(), n.get(), b.get()};
  const char16_t* names[] = {u"X", u"Y", u"N", u"B"};
  for (int i = 0; i < 4; ++i) {
    fields[i]->SetFieldName(names[i]);
    fields[i]->SetDataSet(data.get());
  }
  // With the tenfold field the first row gives 25 * 2 + 0.5 = 50.5 and -4 * 2 - 0.5 = -8.5. In the
  // second row x gives 10 * 2 + 0 = 20, and the nulls count as 0 and false.
  data->AddRow({Variant(2.5), Variant(0.5), Variant(-4), Variant(true)});
  data->AddRow({Variant(1.0), Variant::Null(), Variant::Null(), Variant::Null()});
  data->InPlaceReads = true;
  data->Open();
  struct Case {
    const char16_t* text;
    std::string first, second;
  } cases[] = {
      {u"x * 2 + y", "dbl:50.5", "dbl:20"}, {u"n * 2 - y", "dbl:-8.5", "dbl:0"}, {u"b or b", "bool:1", "bool:0"},
  };
  for (const auto& c : cases) {
    TOwned<TElementsEvaluator> e(New<TElementsEvaluator>(true));
    e->SetReportChannel(channel);
    IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
    list->Add(data.get());
    e->SetDataSetsList(list);
    e->Prepare(c.text);
    ASSERT_TRUE(e->QueueWalked());
    // The previous case ended on the second row, so the cursor is taken back first.
    data->First();
    // The counter is noted before evaluating. Its rise proves that at least one field was read in
    // place, which the value alone could not tell.
    const Integer answered = data->InPlaceAnswers;
    EXPECT_EQ(Show(e->Value()), c.first) << U8(c.text);
    EXPECT_GT(data->InPlaceAnswers, answered) << U8(c.text);
    data->Next();
    EXPECT_EQ(Show(e->Value()), c.second) << U8(c.text);
  }
  data->Close();
}

// Over the memory data set the walk takes a float field's inline read at its offset: the same
// records as the elements give, for a value and for a null.
TEST_F(EvaluatorTest, WalkedFieldsAtTheirOffsetsGiveWhatTheElementsGive) {
  // The units of the business objects and data sets are initialised before the memory data set is
  // created.
  InitializeUnitsForProcess({BusinessObjectsUnits(), DataSetsUnits()});
  TOwned<TZmMemoryData> data(New<TZmMemoryData>());
  data->FieldDefs()->Add(u"X", ftFloat);
  data->FieldDefs()->Add(u"N", ftInteger);
  data->Open();
  data->AppendRecord({Variant(2.5), Variant(4)});
  data->AppendRecord({Variant::Null(), Variant::Null()});
  // Without an offset the walk would read the field another way, and the comparison would pass
  // without testing this path.
  ASSERT_GE(data->FieldByName(u"X")->InPlaceOffset(), 0);
  for (const char16_t* text : {u"x * 2 + n", u"x / 0", u"-x", u"x > n", u"x + 'a'"}) {
    TOwned<TElementsEvaluator> walked(New<TElementsEvaluator>(true)), elements(New<TElementsEvaluator>(false));
    // Both evaluators are prepared once and then used for every record, over the same data set and
    // so at the same cursor.
    for (TElementsEvaluator* e : {walked.get(), elements.get()}) {
      e->SetReportChannel(channel);
      IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
      list->Add(data.get());
      e->SetDataSetsList(list);
      e->Prepare(text);
    }
    ASSERT_TRUE(walked->QueueWalked());
    for (data->First(); !data->Eof(); data->Next()) {
      // The pair is taken before the cursor moves; the second record holds nulls in both fields.
      const TXpEvResult a = walked->Value(), b = elements->Value();
      EXPECT_EQ(Show(a), Show(b)) << U8(text);
      EXPECT_EQ(a.intResult, b.intResult) << U8(text);
      EXPECT_EQ(a.booResult, b.booResult) << U8(text);
      EXPECT_EQ(a.strResult, b.strResult) << U8(text);
    }
  }
}

// The default fields made anew at each opening are found again; a closed data set has none
// (in the walk over doubles too).
TEST_F(EvaluatorTest, WalkedQueueFollowsReopeningAndRaisesDenials) {
  TOwned<TElementsEvaluator> e(New<TElementsEvaluator>(true));
  e->SetReportChannel(channel);
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  list->Add(ds.get());
  e->SetDataSetsList(list);
  // The first text is mixed, 7 * 2 + 2.5 = 16.5, and the second is made for the walk over doubles,
  // 2.5 * 2 + 1.25 = 6.25. FloatWalked confirms which way was taken.
  for (auto [text, value, floats] : {std::tuple{u"i * 2 + fl", "dbl:16.5", false}, {u"fl * 2 + c", "dbl:6.25", true}}) {
    e->Prepare(text);
    ASSERT_TRUE(e->QueueWalked());
    EXPECT_EQ(e->FloatWalked(), floats);
    EXPECT_EQ(Show(e->Value()), value);
    ds->Close();
    // Closing does not unprepare the expression: it gives a missing operand while closed and the
    // old value again once reopened.
    EXPECT_EQ(Show(e->Value()), "err:" + U8(rsXpMissingOperand));
    ds->Open();
    EXPECT_EQ(Show(e->Value()), value);
  }
  e->Prepare(u"1 + secret * 2");
  ASSERT_TRUE(e->QueueWalked());
  // A denial leaves Value as its own exception and is not turned into an error result, so callers
  // can tell it from a failed calculation.
  EXPECT_THROW(e->Value(), EDataProtection);
}

TEST(EvalResultRecords, DisplayRecordReads) {
  TPmEvalDisplayResult ok;
  // As a percentage 0.256 is 25.6, rounded to 26%; the 1 below becomes 100%.
  ok.DataExt = 0.256;
  ok.Data = u"x";
  TPmEvalDisplayResult out;
  ok.ResultPercent(out);
  EXPECT_EQ(out.Data, u"26%");
  ok.DataExt = 1;
  ok.ResultPercent(out);
  EXPECT_EQ(out.Data, u"100%");
  Integer color = 0;
  ok.DataExt = 255.9;
  ok.ResultBackColor(color);
  // The fraction is cut off, not rounded: 255.9 gives 255.
  EXPECT_EQ(color, 255);
  TPmEvaluationConditionResult status;
  ok.EvaluateResult(status);
  // The status tells only whether the evaluation failed, so a record without an error counts as
  // true whatever its value.
  EXPECT_EQ(status, PmECRTrue);
  double ext = 0;
  String text, err;
  // The readers return the record, so they can be chained, each filling the variable passed to it.
  ok.ResultExtend(ext).ResultString(text).ErrorMessage(err);
  EXPECT_EQ(ext, 255.9);
  EXPECT_EQ(text, u"x");
  EXPECT_EQ(err, u"");
  EXPECT_FALSE(ok.IsError());
  EXPECT_NO_THROW(ok.RaiseError());

  // Copied with its value and text still set, to show that a denied record gives out neither: the
  // text becomes asterisks and the number 0.
  TPmEvalDisplayResult denied = ok;
  denied.ExceptionType = PmEvETDataProtection;
  denied.ExceptionError = u"no";
  denied.ResultPercent(out);
  EXPECT_EQ(out.Data, u"*****");
  EXPECT_EQ(out.DataExt, 0);
  denied.ResultDateTime(out, u"yyyy");
  EXPECT_EQ(out.Data, u"*****");
  denied.Result(out);
  EXPECT_EQ(out.Data, u"*****");
  denied.ResultBackColor(color);
  // 0xFFFFFF is the fallback colour for a denied record, a failed one and, at the end of the test,
  // a value that is not a number.
  EXPECT_EQ(color, 0xFFFFFF);
  denied.ResultExtend(ext);
  EXPECT_EQ(ext, 0);
  // This variant keeps quiet about a denial but still reports other errors, just as
  // RaiseErrorExceptDataProtection does not raise for it.
  denied.ErrorMessagePassDataProtection(err);
  EXPECT_EQ(err, u"");
  denied.ErrorMessage(err);
  EXPECT_EQ(err, u"no");
  denied.EvaluateResult(status);
  EXPECT_EQ(status, PmECRDataProtection);
  EXPECT_TRUE(denied.IsError());
  EXPECT_NO_THROW(denied.RaiseErrorExceptDataProtection());
  EXPECT_THROW(denied.RaiseError(), PmError);

  TPmEvalDisplayResult failed = ok;
  failed.ExceptionType = PmEvETException;
  failed.ExceptionError = u"bad";
  failed.ResultString(text);
  // For a failure the message takes the place of the text, although Data still holds x.
  EXPECT_EQ(text, u"bad");
  failed.ResultBackColor(color);
  EXPECT_EQ(color, 0xFFFFFF);
  failed.ErrorMessagePassDataProtection(err);
  EXPECT_EQ(err, u"bad");
  try {
    failed.RaiseErrorExceptDataProtection();
    ADD_FAILURE();
  } catch (const PmError& x) {
    EXPECT_EQ(x.Message(), u"bad");
  }

  TPmEvalDisplayResult dated;
  // Counted in days from 30 December 1899, 45000 falls in March 2023.
  dated.DataExt = 45000.0;
  dated.ResultDateTime(out, u"yyyy");
  EXPECT_EQ(out.Data, u"2023");
  dated.DataExt = std::nan("");
  dated.ResultBackColor(color);
  EXPECT_EQ(color, 0xFFFFFF);
}

TEST(EvalResultRecords, ConditionAmountAndExecutiveStatus) {
  struct Case {
    bool data;
    TPmEvalErrorType type;
    // condition carries the verdict, while status tells only of errors: the first row has a false
    // condition and yet a true status. An error type overrides data in both.
    TPmEvaluationConditionResult condition;
    TPmEvaluationConditionResult status;
    const char16_t* message;
    const char16_t* passed;
  } cases[] = {
      {false, PmEvETNone, PmECRFalse, PmECRTrue, u"", u""},
      {true, PmEvETNone, PmECRTrue, PmECRTrue, u"", u""},
      {true, PmEvETDataProtection, PmECRDataProtection, PmECRDataProtection, u"m", u""},
      {true, PmEvETException, PmECRError, PmECRError, u"m", u"m"},
  };
  for (const auto& c : cases) {
    // The message is set in every row, even without an error, so the empty texts expected there
    // come from the type and not from an empty field.
    TPmEvalConditionResult cond{c.data, c.type, u"m"};
    TPmEvaluationConditionResult got;
    String m, p;
    cond.Result(got).ErrorMessage(m).ErrorMessagePassDataProtection(p);
    EXPECT_EQ(got, c.condition);
    EXPECT_EQ(m, String(c.message));
    EXPECT_EQ(p, String(c.passed));

    TPmEvalAmountResult amount{12.5, c.type, u"m"};
    // Starts at -1 so that the 0 expected after an error is known to have been written.
    double value = -1;
    amount.Result(value).ErrorMessage(m).ErrorMessagePassDataProtection(p);
    EXPECT_EQ(amount.Status(), c.status);
    EXPECT_EQ(value, c.type == PmEvETNone ? 12.5 : 0);
    EXPECT_EQ(m, String(c.message));
    EXPECT_EQ(p, String(c.passed));

    TPmEvalQRAExecutiveResult exec{c.type, u"m"};
    exec.ErrorMessage(m).ErrorMessagePassDataProtection(p);
    EXPECT_EQ(exec.Status(), c.status);
    EXPECT_EQ(m, String(c.message));
    EXPECT_EQ(p, String(c.passed));
  }
}

TEST(ChannelService, ChannelsByNameAndUnknownFunctions) {
  IPtr<IPmReportChannelService> service(New<TPmReportChannelServiceACe>());
  const String a = service->CreateChannel(nullptr);
  const String b = service->CreateChannel(nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(service->FindChannel(a), nullptr);
  // Names are found without regard to case, and both spellings must lead to the same channel
  // object.
  EXPECT_EQ(service->FindChannel(AnsiLowerCase(a)), service->FindChannel(a));
  service->DropChannel(a);
  // A dropped name is looked up like an unknown one and gives null, and so does the empty name.
  EXPECT_EQ(service->FindChannel(a), nullptr);
  EXPECT_EQ(service->FindChannel(u""), nullptr);

  IPtr<IPmReportFunctionLibrary> library(New<TPmReportFunctionLibraryACe>());
  // An unknown function gives an element holding the error, not null, so the caller always has an
  // object to own and the message can surface at evaluation.
  TOwned<TXpEvElement> unknown(library->CreateElement(u"NOPE"));
  ASSERT_TRUE(Is<TXpEvElementError>(unknown.get()));
  EXPECT_EQ(static_cast<TXpEvElementError*>(unknown.get())->ErrorMessage(), u"Neznámá funkce: NOPE");
  auto registry = AsIntf<IPmReportFunctionRegistry>(library);
  // A factory is registered, not an object, so the library can make a new element per request. The
  // name is given as f and found as F.
  registry->RegisterFunction(u"f", [] { return static_cast<TXpEvElement*>(New<TTestSumFunction>()); });
  TOwned<TXpEvElement> known(library->CreateElement(u"F"));
  EXPECT_TRUE(Is<TTestSumFunction>(known.get()));
  registry->UnregisterFunction(u"F");
  // Unregistering affects later requests; the element made before it is still held by known.
  TOwned<TXpEvElement> gone(library->CreateElement(u"F"));
  EXPECT_TRUE(Is<TXpEvElementError>(gone.get()));
}

}  // namespace
