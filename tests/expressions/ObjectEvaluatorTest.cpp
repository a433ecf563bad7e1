// The evaluators with variables: typed evaluations over a parameter tree, and the object
// evaluator's call frames, lookup order and exception sorting across the clones of IF.
#include <set>
#include <stdexcept>

#include "backend/iTCPComm.h"
#include "backend/support/FakeBusinessStubs.h"
#include "controls/uNCLDlgFunc.h"
#include "expressions/ExprFixture.h"
#include "expressions/uEvalObj.h"
#include "runtime/iZOZFloats.h"
#include "sys/system/DateUtils.h"

namespace {

// Evaluates expressions whose names are answered from a parameter tree, a business object or a
// data set's current record. The fixture binds one tree to a parameters evaluator for the whole
// test, while the object evaluator is handed its sources with each call and must have dropped them
// when the call ends, which ExpectNoRecord() checks. Protected and broken fields and the
// DISCONNECT and REENTER functions raise in the middle of an evaluation, so the tests can see
// which failures become a result and which reach the caller, also through the clones IF uses for
// its arguments.
TPmParameter* Put(TPmParameters* AParams, TPmDataType AType, const String& AName) {
  TPmParameter* p = TPmParameter::CreateFromDataType(AType, AName);
  AParams->Add(p);
  return p;
}

// A business object whose fields are a parameter tree; reading a field in Denied is refused
// and one in Broken raises something that is no exception class of ours.
class TFakeRecord : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>> {
 public:
  TOwned<TPmParameters> Fields{::New<TPmParameters>()};
  std::set<String> Denied, Broken;
  TPmParameter* CreateFieldParamRec(const String& AName) override {
    // Null for an unknown name is what makes the evaluator report an unknown variable instead of
    // reading a value.
    TPmParameter* f = Fields->ParamByName(AName);
    return f ? TPmParameter::CreateFromDataType(f->DataType(), AName) : nullptr;
  }
  void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes, bool AIgnoreDataProtection) override {
    // Expressions must read with protection on; a caller that asks to ignore it gets an exception
    // the evaluators do not turn into a result, so the test fails visibly.
    if (AIgnoreDataProtection) throw std::logic_error("protection ignored");
    if (Denied.count(AParam->Name())) throw EDataProtection(u"denied " + AParam->Name());
    if (Broken.count(AParam->Name())) throw std::runtime_error("broken");
    // Expects a name that CreateFieldParamRec has accepted, as the found field is assigned without
    // a null check.
    AParam->Assign(Fields->ParamByName(AParam->Name()));
  }
};

// A data set's current record by name; counts the reads.
class TFakeRecordSet : public TImplements<TInterfacedObject, IPmDataSetToEvaluator> {
 public:
  std::map<String, TFieldToEvaluatorData> Values;
  int Reads = 0;
  TFieldToEvaluatorData GetFieldData(const String& AName) override {
    // Counted before the lookup, so asking for an unknown name is a read too; the lookup-order
    // test relies on this to prove that the set was not asked.
    ++Reads;
    auto it = Values.find(AName);
    // A default record carries no type, which the evaluator takes as no such field.
    return it == Values.end() ? TFieldToEvaluatorData() : it->second;
  }
  String GetFieldDisplayText(const String&) override { return String(); }
};

// DISCONNECT(): the backend connection is lost.
class TDisconnectFunction : public TXpEvElementFunction {
  PM_CLASS_INLINE(TDisconnectFunction, u"TDisconnectFunction", TXpEvElementFunction)
 protected:
  // A lost connection must not end up as an error text in a result, so the tests expect this
  // exception to leave the evaluator.
  TXpEvResult Calculate() override { throw ETCPDisconnected(u"lost"); }
};

// REENTER(): a second call on the evaluator that is running.
TPmObjectEvaluator* gRunning = nullptr;
class TReenterFunction : public TXpEvElementFunction {
  PM_CLASS_INLINE(TReenterFunction, u"TReenterFunction", TXpEvElementFunction)
 protected:
  // The function is created without arguments, so it reaches the running evaluator through the
  // global, which must be set before an expression calls REENTER.
  TXpEvResult Calculate() override { return gRunning->EvalObject(nullptr, u"1"); }
};

struct VariablesTest : BuiltInFixture {
  TOwned<TPmParameters> params{New<TPmParameters>()};
  // A plain pointer for filling the fields and refusals; the reference in object keeps the record
  // alive.
  TFakeRecord* record = nullptr;
  IPtr<IPmBusinessObject> object;
  TOwned<TPmParametersEvaluator> pe;
  TOwned<TPmObjectEvaluator> oe;

  void SetUp() override {
    BuiltInFixture::SetUp();
    // The cast gives the lambda the base pointer as its return type.
    Register(u"DISCONNECT", [] { return static_cast<TXpEvElement*>(New<TDisconnectFunction>()); });
    Register(u"REENTER", [] { return static_cast<TXpEvElement*>(New<TReenterFunction>()); });
    Put(params.get(), dtInteger, u"I")->SetAsInteger(7);
    Put(params.get(), dtFloat, u"D")->SetAsFloat(2.5);
    Put(params.get(), dtString, u"S")->SetAsString(u"abc");
    Put(params.get(), dtBoolean, u"B")->SetAsBoolean(true);
    Put(params.get(), dtDateTime, u"DT")->SetAsDateTime(EncodeDate(2024, 2, 1));
    Put(params.get(), dtInt64, u"BIG")->SetAsInt64(INT64_C(1) << 40);
    Put(params.get(), dtBytes, u"RAW");
    // A list parameter is a tree itself, so its members are reached with dotted names: Doc.No
    // gives D-1 and Doc.Sub.Deep gives 3.
    TPmParameters* doc = As<TPmParameters>(Put(params.get(), dtList, u"Doc"));
    Put(doc, dtString, u"No")->SetAsString(u"D-1");
    Put(As<TPmParameters>(Put(doc, dtList, u"Sub")), dtInteger, u"Deep")->SetAsInteger(3);
    Put(params.get(), dtInteger, u"Ref")->SetAsInteger(5);
    // Puts 1 shifted left by 40 into a parameter declared as dtInteger, so that the object tests
    // also meet an integer wider than 32 bits.
    static_cast<TPmIntegerParameter*>(Put(params.get(), dtInteger, u"Ref64"))->SetAsFullInt64(INT64_C(1) << 40);
    record = New<TFakeRecord>();
    object = IPtr<IPmBusinessObject>(record);
    Put(record->Fields.get(), dtInteger, u"N")->SetAsInteger(2);
    Put(record->Fields.get(), dtInteger, u"I")->SetAsInteger(100);
    Put(record->Fields.get(), dtInteger, u"SECRET")->SetAsInteger(9);
    Put(record->Fields.get(), dtInteger, u"BROKEN")->SetAsInteger(9);
    Put(record->Fields.get(), dtDateTime, u"WHEN")->SetAsDateTime(EncodeDate(2024, 2, 1));
    record->Denied.insert(u"SECRET");
    record->Broken.insert(u"BROKEN");
    Put(params.get(), dtObject, u"Obj")->SetAsObject(record);
    // Left without an object on purpose; NoObj.Name must give an error and not a crash.
    Put(params.get(), dtObject, u"NoObj");
    pe.reset(New<TPmParametersEvaluator>());
    pe->SetReportChannel(channel);
    pe->SetVariables(params.get());
    // No variables are set here: the tree, object or data set comes with each call.
    oe.reset(New<TPmObjectEvaluator>());
    oe->SetReportChannel(channel);
  }
  void TearDown() override {
    // The evaluators go first because pe still points at the tree in params, and all of it goes
    // before the base fixture is taken down.
    oe.reset();
    pe.reset();
    object = nullptr;
    params.reset();
    BuiltInFixture::TearDown();
  }
  // Called after successful, failed and throwing calls alike: a source left installed would answer
  // names in the next, unrelated evaluation.
  void ExpectNoRecord() {
    EXPECT_EQ(oe->BusinessObject(), nullptr);
    EXPECT_EQ(oe->DataSet(), nullptr);
    EXPECT_EQ(oe->Variables(), nullptr);
    EXPECT_FALSE(oe->DateAsString());
  }
};

// Folds success, value and error into one text so that evaluations of different types fit one
// table. Numbers go through std::to_string, which prints a double with six decimals, so 7 reads
// 7.000000.
template <class T>
std::string Outcome(bool ok, const T& value, const String& error) {
  // The value is not read after a failure, since the lambdas below pass in a variable that may not
  // have been set.
  if (!ok) return "fail:" + U8(error);
  if constexpr (std::is_same_v<T, String>) return "ok:" + U8(value);
  else if constexpr (std::is_same_v<T, bool>) return value ? "ok:true" : "ok:false";
  else return "ok:" + std::to_string(value);
}

TEST_F(VariablesTest, TypedEvaluationsByKind) {
  auto asBool = [&](const String& x) { bool v; String e; bool ok = pe->TryEvalAsBoolean(x, v, e); return Outcome(ok, v, e); };
  auto asInt = [&](const String& x) { Int64 v; String e; bool ok = pe->TryEvalAsInteger(x, v, e); return Outcome(ok, v, e); };
  auto asFloat = [&](const String& x) { double v; String e; bool ok = pe->TryEvalAsFloat(x, v, e); return Outcome(ok, v, e); };
  auto asDate = [&](const String& x) { TDateTime v; String e; bool ok = pe->TryEvalAsDateTime(x, v, e); return Outcome(ok, v, e); };
  auto asText = [&](const String& x, const String& mask) { String v; String e; bool ok = pe->TryEvalAsString(x, v, e, mask); return Outcome(ok, v, e); };
  // The table fixes the conversions. An empty condition is true, while 0.0000001 is close enough
  // to zero to be false. Halves round to the even integer, so 2.5 gives 2 and 3.5 gives 4. Text
  // converts to a number when it reads as one: '12' gives 12 and 'abc' fails with a message. A
  // mask applies to integers as well as floats.
  struct Case {
    std::string got, expected;
  } cases[] = {
      {asBool(u""), "ok:true"},
      {asBool(u"0"), "ok:false"},
      {asBool(u"0.0000001"), "ok:false"},
      {asBool(u"' '"), "ok:false"},
      {asBool(u"S"), "ok:true"},
      {asBool(u"1/0"), "fail:Nelze dělit nulou"},
      {asInt(u"2.5"), "ok:2"},
      {asInt(u"3.5"), "ok:4"},
      {asInt(u"'abc'"), "fail:'abc' is not a valid integer value"},
      {asInt(u"'12'"), "ok:12"},
      {asInt(u"B"), "ok:1"},
      {asInt(u"BIG"), "ok:1099511627776"},
      {asFloat(u"I"), "ok:7.000000"},
      {asFloat(u"'x'"), "fail:'x' is not a valid floating point value"},
      {asFloat(u"RAW"), "fail:Neznámý datový typ: " + U8(String(DataTypeCaptions[dtBytes]))},
      {asDate(u"DT"), "ok:" + std::to_string(EncodeDate(2024, 2, 1))},
      {asDate(u"'abc'"), "fail:'abc' is not a valid date and time"},
      {asText(u"I", u""), "ok:7"},
      {asText(u"D", u""), "ok:" + U8(FloatToStr(2.5))},
      {asText(u"D", u"0.00"), "ok:" + U8(ZOZFloat::FormatFloat(u"0.00", 2.5, String()))},
      {asText(u"I", u"0.00"), "ok:" + U8(ZOZFloat::FormatFloat(u"0.00", 7, String()))},
      {asText(u"1=1", u""), "ok:Ano"},
      {asText(u"DT", u""), "ok:" + U8(params->ParamByName(u"DT")->GetAsString())},  // dates as text
      {asText(u"Unknown + 1", u""), "fail:Neznámá proměnná: Unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
  // Evaluating DT as a string reads dates as text; the option must not stay on after that call.
  EXPECT_FALSE(pe->DateAsString());
  EXPECT_TRUE(pe->EvalAsBoolean(u""));
  // X is unknown, so the default comes back; in the next line I * 2 succeeds with 14 and the
  // default of 0 is not used.
  EXPECT_EQ(pe->EvalAsFloatDef(u"X + 1", 4.5), 4.5);
  EXPECT_EQ(pe->EvalAsIntegerDef(u"I * 2", 0), 14);
  // Without a default or a Try form the failure is thrown, and the message carries both the reason
  // and the expression, so that a user can find the faulty text.
  try {
    pe->EvalAsFloat(u"X + 1");
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 15600);
    EXPECT_EQ(e.Severity(), esSerious);
    EXPECT_EQ(U8(e.Message()), "Při vyhodnocování výrazu došlo k chybě:\r\nNeznámá proměnná: X\r\n\r\nVýraz:\r\nX + 1");
  }
}

// Lets a test switch the evaluator's own queue walk on or off and ask whether it was used. The
// flag is set in the constructor, before anything is prepared.
class TWalkedParameters : public TPmParametersEvaluator {
 public:
  explicit TWalkedParameters(bool AWalk = true) { fWalkQueue = AWalk; }
  using TXpEvaluator::QueueWalked;
};

// A variable keeps the member it found while the tree keeps its members and their names: a
// new member of the same name before it, a rename, a removal and another tree are followed.
TEST_F(VariablesTest, KeptMembersFollowTheTree) {
  // D is 2.5, so the condition holds and the result is 5. The expression is prepared once for all
  // the steps up to the second evaluator, so each change below must be noticed by Value() itself.
  pe->Prepare(u"IF(D > 1, D * 2, I)");
  EXPECT_EQ(Show(pe->Value()), "dbl:5");
  EXPECT_NE(params->ShapeMark(), 0u);  // the members found are kept
  // A new value changes no member or name, so the kept member is read again: 3 * 2 is 6.
  params->ParamByName(u"D")->SetAsFloat(3);
  EXPECT_EQ(Show(pe->Value()), "dbl:6");
  TPmParameter* first = Put(params.get(), dtFloat, u"d");
  first->SetAsFloat(0.5);
  params->MoveMember(params->Count() - 1, 0);
  EXPECT_EQ(Show(pe->Value()), "int:7");
  // With d renamed the old D, still 3, is found again and the result returns to 6.
  first->SetName(u"X");
  EXPECT_EQ(Show(pe->Value()), "dbl:6");
  // The kept member no longer exists after this. Reading it anyway would use freed memory, so the
  // evaluator has to notice the removal and look the name up again.
  params->DeleteByName(u"D");
  EXPECT_EQ(Show(pe->Value()), "err:Neznámá proměnná: D");
  first->SetName(u"D");
  EXPECT_EQ(Show(pe->Value()), "int:7");
  TOwned<TPmParameters> other(New<TPmParameters>());
  // This tree has no I, yet the evaluation succeeds: 10 is over 1, so IF takes D * 2 and the other
  // branch is not needed.
  Put(other.get(), dtFloat, u"D")->SetAsFloat(10);
  pe->SetVariables(other.get());
  EXPECT_EQ(Show(pe->Value()), "dbl:20");
  pe->SetVariables(params.get());
  EXPECT_EQ(Show(pe->Value()), "int:7");
  // The evaluator's own walk takes variables as operands.
  TOwned<TWalkedParameters> w(New<TWalkedParameters>());
  w->SetReportChannel(channel);
  w->SetVariables(params.get());
  // D is the 0.5 member by now, so the sum is 1 + 7.
  w->Prepare(u"D * 2 + I");
  EXPECT_TRUE(w->QueueWalked());
  EXPECT_EQ(Show(w->Value()), "dbl:8");
}

// The record a conditional hands to its argument evaluators: the tree and the date option
// from its own class or a descendant, the date option alone from another evaluator of the
// family, a refusal from any other class; none clears the tree.
TEST_F(VariablesTest, RecordHandedOverByClass) {
  TOwned<TPmParametersEvaluator> target(New<TPmParametersEvaluator>());
  TOwned<TPmParameters> other(New<TPmParameters>());
  TOwned<TWalkedParameters> descendant(New<TWalkedParameters>());
  descendant->SetVariables(other.get());
  pe->SetVariables(params.get());
  // The two sources get opposite date options, so each assignment below shows whether the option
  // was taken over.
  pe->SetDateAsString(true);
  oe->SetDateAsString(false);
  target->AssignRecord(pe.get());
  EXPECT_EQ(target->Variables(), params.get());
  EXPECT_TRUE(target->DateAsString());
  target->AssignRecord(descendant.get());
  EXPECT_EQ(target->Variables(), other.get());
  EXPECT_FALSE(target->DateAsString());
  target->AssignRecord(pe.get());
  // The object evaluator hands over only its date option, false, which replaces the true from pe;
  // the tree from pe must stay.
  target->AssignRecord(oe.get());
  EXPECT_EQ(target->Variables(), params.get());
  EXPECT_FALSE(target->DateAsString());
  TOwned<TXpEvaluator> plain(New<TXpEvaluator>());
  EXPECT_THROW(target->AssignRecord(plain.get()), EInvalidCast);
  // Null is the way to clear the record; the variables go with it.
  target->AssignRecord(nullptr);
  EXPECT_EQ(target->Variables(), nullptr);
  // A descendant's clone takes the record the same way inside a conditional.
  descendant->SetReportChannel(channel);
  descendant->SetVariables(params.get());
  descendant->Prepare(u"IF(D > 1, D * 2, I)");
  EXPECT_EQ(Show(descendant->Value()), "dbl:5");
}

// The evaluator's own walk reads each kind of variable as the elements do.
TEST_F(VariablesTest, WalkedVariablesGiveWhatTheElementsGive) {
  // Each text runs with the date option off and on, because DT + 1 depends on whether DT is read
  // as a number or as text.
  for (bool dates : {false, true})
    for (const char16_t* text : {u"I * 2 + D", u"B and B", u"S + 'x'", u"BIG + 1", u"DT + 1", u"Doc.No + 'x'",
                                 u"RAW + 1", u"Nope + 1", u"Obj.N * D"}) {
      // Same class and settings on both sides; the flag that chooses the walk or the elements is
      // the one difference.
      TOwned<TWalkedParameters> walked(New<TWalkedParameters>(true)), elements(New<TWalkedParameters>(false));
      TXpEvResult r[2];
      int i = 0;
      for (TWalkedParameters* e : {walked.get(), elements.get()}) {
        e->SetReportChannel(channel);
        e->SetVariables(params.get());
        e->SetDateAsString(dates);
        e->Prepare(text);
        r[i++] = e->Value();
      }
      // Without this check both sides could run through the elements and the comparisons would
      // prove nothing.
      EXPECT_TRUE(walked->QueueWalked());
      EXPECT_EQ(Show(r[0]), Show(r[1])) << U8(text);
      // The raw members are compared besides the shown text, so that a difference the text does
      // not show is found too.
      EXPECT_EQ(r[0].intResult, r[1].intResult) << U8(text);
      EXPECT_EQ(r[0].dblResult, r[1].dblResult) << U8(text);
      EXPECT_EQ(r[0].booResult, r[1].booResult) << U8(text);
    }
}

TEST_F(VariablesTest, NamesThroughTreesAndObjects) {
  // Paths go through nested lists and into business objects, in any case and also in square
  // brackets. The error for a missing name gives the whole path as written, while a refusal
  // carries the object's own message.
  struct Case {
    const char16_t* text;
    std::string result;
  } cases[] = {
      {u"Doc.No", "str:D-1"},
      {u"doc.sub.deep + 1", "int:4"},
      {u"Doc.Missing", "err:Neznámá proměnná: Doc.Missing"},
      {u"[Doc.No]", "str:D-1"},
      {u"Obj.N * 10", "int:20"},
      {u"Obj.Missing", "err:Neznámá proměnná: Obj.Missing"},
      {u"Obj.SECRET", "err:denied SECRET"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(pe->Eval(c.text)), c.result) << U8(c.text);
  // Eval turned the same refusal into an error result in the table above; EvalExcept lets the
  // exception out.
  EXPECT_THROW(pe->EvalExcept(u"Obj.SECRET"), EDataProtection);
  // An integer is never an object's address, whatever it holds; an object parameter without
  // a business object is refused the same way.
  for (const char16_t* text : {u"Ref.Name", u"Ref64.Name", u"NoObj.Name"}) {
    const std::string r = Show(pe->Eval(text));
    EXPECT_NE(r.find("Try evaluate object as integer on 64b. platform"), std::string::npos) << r;
    EXPECT_NE(r.find(U8(text)), std::string::npos) << r;
  }
}

TEST_F(VariablesTest, AmountsExecutiveAndFieldFills) {
  // An amount has to be a number, so a text result is an error even though the expression itself
  // evaluated.
  const TPmEvalAmountResult text = pe->EvalAmount(u"'x'");
  EXPECT_EQ(text.ExceptionType, PmEvETException);
  EXPECT_EQ(U8(text.ExceptionError), "Výsledek výrazu \"'x'\" není číslo.");
  EXPECT_EQ(pe->EvalAmount(u"I * 2").Data, 14);

  TOwned<TPmParameter> out(TPmParameter::CreateFromDataType(dtInteger, u"OUT"));
  // A known value beforehand shows that a refused evaluation leaves the output parameter alone.
  out->SetAsInteger(1);
  TPmEvalQRAExecutiveResult r = oe->EvalQRAExecutive(object, nullptr, u"SECRET", out.get());
  EXPECT_EQ(r.ExceptionType, PmEvETDataProtection);
  EXPECT_EQ(r.Status(), PmECRDataProtection);
  EXPECT_EQ(out->GetAsInteger(), 1);
  // N is 2, so the output becomes 3; success with a written value reports PmECRTrue.
  EXPECT_EQ(oe->EvalQRAExecutive(object, nullptr, u"N + 1", out.get()).Status(), PmECRTrue);
  EXPECT_EQ(out->GetAsInteger(), 3);
  TOwned<TPmParameter> out64(TPmParameter::CreateFromDataType(dtInt64, u"OUT"));
  // BIG comes from the tree passed next to the object, and the doubled value, 1 shifted left by
  // 41, must reach the output uncut.
  oe->EvalQRAExecutive(object, params.get(), u"BIG * 2", out64.get());
  EXPECT_EQ(out64->GetAsInt64(), INT64_C(1) << 41);

  // The field's described type decides what is accepted: 5 is refused for dtInt64 and dtString,
  // while a date field takes the number 2.5 as it is. A date text with blank parts gives 0, and
  // 31.2.2024 is refused because there is no such day. 4294967296 + 1 is beyond 32 bits and would
  // become 1 if it were cut.
  struct Case {
    TPmDataType type;
    const char16_t* text;
    std::string value;  // the parameter afterwards; "line" when the error line is added
  } cases[] = {
      {dtDateTime, u"'1.2.2024'", std::to_string(EncodeDate(2024, 2, 1))},
      {dtDateTime, u"'  .  .    '", "0.000000"},
      {dtDateTime, u"'31.2.2024'", "line"},
      {dtDateTime, u"D", "2.500000"},
      {dtInt64, u"5", "line"},
      {dtInteger, u"N + 3", "5"},
      {dtInteger, u"4294967296 + 1", "line"},
      {dtString, u"5", "line"},
      {dtString, u"'t'", "t"},
      {dtFloat, u"N", "2.000000"},
      {dtBoolean, u"1 = 1", "1"},
      {dtBoolean, u"1/0", "line"},
      {dtInteger, u"SECRET", "protected"},
  };
  for (const auto& c : cases) {
    TPmBusinessFieldDescRecord def;
    def.Name = u"F";
    def.DataType = c.type;
    // For dtInt64 the target is made as dtInteger, while the description keeps dtInt64.
    TOwned<TPmParameter> p(TPmParameter::CreateFromDataType(c.type == dtInt64 ? dtInteger : c.type, u"F"));
    TOwned<TStringList> errors(New<TStringList>());
    oe->FieldsMultiChange(object, params.get(), c.text, &def, p.get(), errors.get());
    std::string got;
    // No error line means that the field was filled, so the parameter itself is read back;
    // otherwise the first line tells a bad expression from a protected one.
    if (errors->Count() == 0) {
      if (c.type == dtDateTime || c.type == dtFloat) got = std::to_string(p->GetAsFloat());
      else got = U8(p->GetAsString());
      // Replaces the text taken just above, so the expected value does not depend on how a boolean
      // is worded.
      if (c.type == dtBoolean) got = p->GetAsBoolean() ? "1" : "0";
    } else if (U8(errors->Strings(0)) == "Chyba ve výrazu položky \"F\"") {
      got = "line";
    } else if (U8(errors->Strings(0)) ==
               "Výraz pro naplnění položky \"F\" se nepovedlo vyhodnotit z důvodu ochrany dat \"denied SECRET\"") {
      got = "protected";
    } else {
      got = U8(errors->Strings(0));
    }
    EXPECT_EQ(got, c.value) << U8(c.text);
  }
  ExpectNoRecord();
}

TEST_F(VariablesTest, ObjectEvaluatorLookupOrder) {
  EXPECT_EQ(U8(oe->EvalDisplay(object, params.get(), u"I", u"").Data), "7");  // the parameter wins
  EXPECT_EQ(U8(oe->EvalDisplay(object, nullptr, u"I", u"").Data), "100");
  // The date option makes Data the date's text; the plain call below gives the same date as a
  // number in DataExt.
  EXPECT_EQ(U8(oe->EvalDisplayWithDateTimeOption(object, nullptr, u"WHEN", u"").Data),
            U8(record->Fields->ParamByName(u"WHEN")->GetAsString()));
  EXPECT_EQ(oe->EvalDisplay(object, nullptr, u"WHEN", u"").DataExt, EncodeDate(2024, 2, 1));
  // N exists only in the record, and this call passes just the tree. The calls before it had the
  // object, so a record left installed would wrongly answer here.
  EXPECT_EQ(U8(oe->EvalCondition(params.get(), u"N = 2").ExceptionError), "Neznámá proměnná: N");

  auto* rows = New<TFakeRecordSet>();
  IPtr<IPmDataSetToEvaluator> ds(rows);
  TFieldToEvaluatorData a;
  a.DataType = ftInteger;
  a.DataInt = 41;
  rows->Values[u"A"] = a;
  TFieldToEvaluatorData z;
  z.DataInt = 5;  // no type: not answered, whatever the value
  rows->Values[u"Z"] = z;
  // A is 41 in the current record and the sum arrives as the number 42 in DataExt.
  EXPECT_EQ(oe->EvalDisplay(ds, nullptr, u"A + 1", u"").DataExt, 42);
  EXPECT_EQ(U8(oe->EvalDisplay(ds, nullptr, u"Z", u"").ExceptionError), "Neznámá proměnná: Z");

  // Both installed: the data set is never asked.
  struct TBoth : TImplements<TInterfacedObject, TPmObjectEvaluator::IPmObjectAdapter> {
    IPtr<IPmBusinessObject> O;
    IPtr<IPmDataSetToEvaluator> D;
    bool GetDateAsString() override { return false; }
    IPtr<IPmBusinessObject> GetBusinessObject() override { return O; }
    IPtr<IPmDataSetToEvaluator> GetDataSet() override { return D; }
  };
  auto* both = New<TBoth>();
  both->O = object;
  both->D = ds;
  IPtr<TPmQREvaluator::IPmAdapter> adapter(both);
  IPtr<TPmQREvaluator::IPmCalculateVariable> variable(New<TPmObjectEvaluator::TPmObjectCalculateVariable>(adapter));
  // The evaluations above have already read the set, so the count is compared with this moment and
  // not with zero.
  const int reads = rows->Reads;
  TXpEvResult r;
  // A is in the data set but not in the object. The answer is still no, so an installed object
  // ends the search instead of passing the name on.
  EXPECT_FALSE(variable->CalculateVariable(u"A", r));
  EXPECT_TRUE(variable->CalculateVariable(u"N", r));
  EXPECT_EQ(rows->Reads, reads);
  ExpectNoRecord();
}

TEST_F(VariablesTest, ExceptionsSortedAcrossClones) {
  // Inside IF the names are read by a clone, which answers from the caller's record; the
  // caller still has it after the clone is freed.
  EXPECT_EQ(Show(oe->EvalObject(object, u"IF(N = 2, N * 10, 0) + N")), "int:22");
  // Both names come from the tree inside the clone: 7 + 3.
  EXPECT_EQ(U8(oe->EvalDisplay(object, params.get(), u"IF(1 = 1, I + Doc.Sub.Deep, 0)", u"").Data), "10");
  // A prepared IF keeps its texts prepared and answers every evaluation from the record of
  // that moment.
  TOwned<TPmParameters> second(New<TPmParameters>());
  Put(second.get(), dtInteger, u"a")->SetAsInteger(1);
  Put(params.get(), dtInteger, u"a")->SetAsInteger(3);
  // With a at 3 the outer branch gives 6. With a at 1 from the second tree the inner IF gives -1,
  // so nested clones must get the new tree as well.
  pe->Prepare(u"IF(a>1,a*2,IF(a=1,-a,0))");
  EXPECT_EQ(Show(pe->Value()), "int:6");
  pe->SetVariables(second.get());
  EXPECT_EQ(Show(pe->Value()), "int:-1");
  pe->SetVariables(params.get());
  EXPECT_EQ(Show(pe->Value()), "int:6");

  // The refusal is raised in a clone but must keep its type on the way to the caller, rather than
  // become a general error.
  const TPmEvalDisplayResult denied = oe->EvalDisplay(object, nullptr, u"IF(1 = 1, SECRET, 0)", u"");
  EXPECT_EQ(denied.ExceptionType, PmEvETDataProtection);
  EXPECT_EQ(U8(denied.ExceptionError), "denied SECRET");
  EXPECT_EQ(oe->EvalCondition(object, nullptr, u"IF(1 = 1, SECRET, 0)").ExceptionType, PmEvETDataProtection);
  EXPECT_EQ(Show(oe->EvalObject(object, u"IF(1 = 1, SECRET, 0)")), "err:denied SECRET");
  // Catching inside the expression replaces the refused value with -1, so the evaluation succeeds.
  EXPECT_EQ(Show(oe->EvalObject(object, u"IF(1 = 1, PmDataProtectionCatch(SECRET, -1), 0)")), "int:-1");
  EXPECT_THROW(oe->EvalObjectExcept(object, u"IF(1 = 1, SECRET, 0)"), EDataProtection);
  ExpectNoRecord();
  String error;
  String text;
  // The Try form reports the refusal through its return value and error text and does not throw.
  EXPECT_FALSE(oe->TryEvalObjectAsString(object, u"IF(1 = 1, SECRET, 0)", text, error, u""));
  EXPECT_EQ(U8(error), "denied SECRET");

  // EvalObject returns most failures as error results, but a lost connection has to reach the code
  // that can deal with it.
  EXPECT_THROW(oe->EvalObject(object, u"IF(1 = 1, DISCONNECT(), 0)"), ETCPDisconnected);
  ExpectNoRecord();
  try {
    // Code 10502 is let through with its number intact, while RAISE(5) below comes back as an
    // ordinary error result.
    oe->EvalObject(object, u"IF(1 = 1, RAISE(10502), 0)");
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 10502);
  }
  EXPECT_EQ(Show(oe->EvalObject(object, u"IF(1 = 1, RAISE(5), 0)")), "err:raised 5");
  // These codes leave EvalCondition as exceptions. They are raised inside a clone, and the record
  // must be gone even though the call did not return normally.
  for (Integer code : {15000, 15001}) {
    try {
      oe->EvalCondition(object, params.get(), u"IF(N = 2, RAISE(" + IntToStr(code) + u"), 0)");
      ADD_FAILURE();
    } catch (const PmError& e) {
      EXPECT_EQ(e.ErrorCode(), code);
    }
    ExpectNoRecord();
  }
  // Anything that is no exception of ours leaves every operation; the record goes with it and
  // the date option comes back.
  EXPECT_THROW(oe->EvalDisplayWithDateTimeOption(object, params.get(), u"IF(1 = 1, BROKEN, 0)", u""),
               std::runtime_error);
  ExpectNoRecord();
}

TEST_F(VariablesTest, CallsDoNotNestOnOneEvaluatorButClonesMayRun) {
  // Names the evaluator that REENTER calls back, here the same one that runs the expression.
  gRunning = oe.get();
  const TXpEvResult r = oe->EvalObject(object, u"REENTER()");
  // The inner call is refused and the refusal comes back as the outer call's error result, after
  // which the evaluator has no record left.
  EXPECT_EQ(r.Kind, resError);
  EXPECT_NE(U8(r.strResult).find("another one runs"), std::string::npos);
  ExpectNoRecord();
  // A clone made between calls has no record and answers through its own variables.
  TOwned<TXpEvaluator> clone(oe->Clone());
  auto* c = As<TPmObjectEvaluator>(clone.get());
  // The clone gets its own source with its own call, so N is 2 there without anything installed on
  // the original.
  EXPECT_EQ(c->BusinessObject(), nullptr);
  EXPECT_EQ(Show(c->EvalObject(object, u"N")), "int:2");
  // The evaluator is freed in TearDown, so the global must not keep pointing at it.
  gRunning = nullptr;
}

}  // namespace
