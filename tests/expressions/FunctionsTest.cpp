// The conditional built-ins, user functions with their environment, and the environment's
// component stream.
#include "expressions/ExprFixture.h"
#include "persistence/uPersistent.h"
#include "sys/system/Filer.h"

// The filer's tags are the persistent stream's.
static_assert(static_cast<uint8_t>(TFilerValue::Null) == vaNull && static_cast<uint8_t>(TFilerValue::List) == vaList &&
              static_cast<uint8_t>(TFilerValue::String) == vaString &&
              static_cast<uint8_t>(TFilerValue::LString) == vaLString &&
              static_cast<uint8_t>(TFilerValue::WString) == vaWString &&
              static_cast<uint8_t>(TFilerValue::UTF8String) == vaUTF8String);

namespace {

struct FunctionsTest : BuiltInFixture {
  std::string Eval(const String& text) {
    // A new evaluator for each text keeps prepared state from passing between cases. Exceptions
    // are not caught, so callers can expect them with EXPECT_THROW.
    TOwned<TXpEvaluator> e = NewEvaluator();
    return Show(e->Calculate(text));
  }
};

// A division by zero sits in the arguments that must stay untouched: evaluating one of them would
// turn the expected value into an error.
TEST_F(FunctionsTest, ConditionalBuiltInsEvaluateOnlyWhatTheOutcomeNeeds) {
  struct Case {
    const char16_t* text;
    std::string result;
  } cases[] = {
      {u"IF(1=1,'a',1/0)", "str:a"},
      {u"IF(1=2,1/0,'b')", "str:b"},
      {u"if(1<2,1,2)", "int:1"},
      {u"IF('x',1,2)", "int:2"},
      {u"IF(1,'a','b')", "str:b"},  // only a Boolean selects the then branch
      {u"IF(1/0,'a','b')", "err:Nelze dělit nulou"},
      {u"IF(1,2)", "err:Špatné parametry pro IF"},
      {u"IF()", "err:Špatné parametry pro IF"},
      {u"IfCase(2,1,'a',2,'b','c')", "str:b"},
      {u"IfCase(3,1,'a',2,'b','c')", "str:c"},
      {u"IfCase(3,1,'a',3)", "int:3"},
      {u"IfCase(1,1.0,'a','b')", "str:b"},   // no conversion between kinds
      {u"IfCase(1.0,1.0000001,'a','b')", "str:a"},  // doubles agree at 6 places
      {u"IfCase('A','a',1,2)", "int:2"},     // letter case counts
      {u"IfCase(1,1,'a',1/0,'b','c')", "str:a"},  // keys after a match are not evaluated
      {u"IfCase(2,1,1/0,2,'b','c')", "str:b"},    // nor the results of other pairs
      {u"IfCase(1,2,3)", "err:Špatné parametry pro IfCase"},
      {u"IfCase(1,2,3,4,5)", "err:Špatné parametry pro IfCase"},
      {u"IfCase(1/0,1,'a','b')", "err:Nelze dělit nulou"},
      {u"IfCase(1,1/0,'a','b')", "err:Nelze dělit nulou"},
      {u"IfCase(2,1,'a',2,IF(1=1,'n','m'),'c')", "str:n"},
      {u"IF(1=1,IfCase(1,1,'x','y'),'z')", "str:x"},
      {u"F(IF(2>1,3,4),1)", "int:4"},
      {u"PmDataProtectionCatch(DENY(),'*')", "str:*"},
      {u"PmDataProtectionCatch(5,'*')", "int:5"},
      {u"PmDataProtectionCatch(1/0,'*')", "err:Nelze dělit nulou"},
      {u"PmDataProtectionCatch(DENY())", "err:Špatné parametry pro PmDataProtectionCatch"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.result) << U8(c.text);
}

TEST_F(FunctionsTest, DeepNestingOfBuiltInsEndsWithAnError) {
  String text;
  // Each level opens in the then branch of the one before, so the innermost 1 is reached only
  // through 5000 nested calls.
  for (int i = 0; i < 5000; ++i) text += u"IF(1=1,";
  text += u"1";
  for (int i = 0; i < 5000; ++i) text += u",0)";
  // The length counts UTF-8 bytes: "ý" takes two, so 20 bytes cover exactly the expected start and
  // leave the rest of the message open.
  EXPECT_EQ(Eval(text).substr(0, 20), "err:Chyba ve výrazu");
  EXPECT_EQ(Eval(u"IF(1=1,IF(1=1,IF(1=1,7,0),0),0)"), "int:7");
}

TEST_F(FunctionsTest, PreparedTextsFollowTheCallersDataSets) {
  TOwned<TTestDataSet> one(New<TTestDataSet>()), two(New<TTestDataSet>());
  for (auto [ds, v] : {std::pair{one.get(), 1}, std::pair{two.get(), 2}}) {
    ds->AddColumn(u"A", ftInteger);
    ds->AddRow({Variant(v)});
    ds->Open();
  }
  TOwned<TXpEvaluator> e = NewEvaluator(one.get());
  // The texts are prepared once, here. Later values have to follow the data sets without another
  // Prepare.
  e->Prepare(u"IF(A > 0, A * 10, 0)");
  EXPECT_EQ(Show(e->Value()), "int:10");
  EXPECT_EQ(Show(e->Value()), "int:10");
  e->SetDataSetsList(nullptr);
  IPtr<TXpDataSetList> list = CFxCollectionsFactory<TDataSet*>::NewList();
  list->Add(two.get());
  e->SetDataSetsList(list);
  // The row of the second data set gives 2 * 10. A 10 would mean that the branch text still reads
  // the first one.
  EXPECT_EQ(Show(e->Value()), "int:20");
}

// The prepared texts are kept while the caller's channel is not set again, or set again to
// the same channel; another channel prepares them anew.
TEST_F(FunctionsTest, PreparedTextsFollowTheCallersChannel) {
  TOwned<TXpEvaluator> e = NewEvaluator();
  e->Prepare(u"IF(1 = 1, F(2, 3), 0)");
  EXPECT_EQ(Show(e->Value()), "int:5");
  const String same = channel;
  e->SetReportChannel(same);
  EXPECT_EQ(Show(e->Value()), "int:5");
  e->SetReportChannel(u"no such channel");
  // Just the prefix is compared, since the point is that the call fails and not how the message is
  // worded.
  EXPECT_EQ(Show(e->Value()).rfind("err:", 0), 0u);  // no function of that channel
  e->SetReportChannel(channel);
  EXPECT_EQ(Show(e->Value()), "int:5");
  TOwned<TXpEvaluator> other = NewEvaluator();
  other->SetReportChannel(u"no such channel");
  // Assign brings in the other evaluator's channel without a call to SetReportChannel here, and
  // the prepared texts have to notice that too.
  e->Assign(other.get());
  EXPECT_EQ(Show(e->Value()).rfind("err:", 0), 0u);
}

TEST_F(FunctionsTest, ConditionErrorFollowsTheClientSwitch) {
  gIfErrorAsFalse = true;
  // With the switch on, the failed condition counts as false and the else branch is taken.
  EXPECT_EQ(Eval(u"IF(1/0,'a','b')"), "str:b");
  // The switch covers the condition alone: an error in the chosen branch is still the result.
  EXPECT_EQ(Eval(u"IF(1/0,'a',1/0)"), "err:Nelze dělit nulou");
  gIfErrorAsFalse = false;
  EXPECT_EQ(Eval(u"IF(1/0,'a','b')"), "err:Nelze dělit nulou");
}

TEST_F(FunctionsTest, DenialsAndRaisedErrorsLeaveTheBuiltIns) {
  // The denial is placed in turn in a condition, a chosen branch, a key and the replacement value
  // of the catching function. In none of them may it become an ordinary error result.
  for (const char16_t* text : {u"IF(DENY(),1,2)", u"IF(1=1,DENY(),2)", u"IfCase(1,DENY(),2,3)",
                               u"PmDataProtectionCatch(DENY(),DENY())"})
    EXPECT_THROW(Eval(text), EDataProtection) << U8(text);
  // A raising argument of a library function: no Calculate, the collected ones released.
  EXPECT_THROW(Eval(u"F(1,IF(1=1,RAISE(7),0))"), PmError);
}

TEST_F(FunctionsTest, BuiltInsComeFromTheLibraryItself) {
  TOwned<TPmReportFunctionLibraryACe> library(New<TPmReportFunctionLibraryACe>());
  // This reference is the one given back at the end. There release() first detaches the pointer
  // from its owner, so that the object is not deleted a second time.
  library->_AddRef();
  // The names differ in letter case from the usual spelling, so the lookup has to ignore case.
  for (auto [name, cls] : {std::pair{u"if", TXpEvIfFunction::StaticClass()},
                           std::pair{u"IFCASE", TXpEvIfCaseFunction::StaticClass()},
                           std::pair{u"PmDataProtectionCatch", TXpEvPmDataProtectionCatchFunction::StaticClass()}}) {
    TOwned<TXpEvElement> e(library->CreateElement(name));
    EXPECT_EQ(e->ClassType(), cls) << U8(name);
  }
  library.release()->_Release();
}

// --- Environment ---

struct EnvironmentTest : ExprFixture {
  TOwned<TXpEvEnvironment> env;
  void SetUp() override {
    ExprFixture::SetUp();
    env.reset(New<TXpEvEnvironment>());
    env->SetReportChannel(channel);
  }
  void TearDown() override {
    // The environment goes first, while the channel service and the library it was set up with are
    // still registered.
    env.reset();
    ExprFixture::TearDown();
  }
};

TEST_F(EnvironmentTest, ElementsWrapFunctionsAndNameUnknownOnes) {
  env->AddFunction(u"Total", u"1 + 2");
  // Names are compared without letter case, so this adds no second entry. The entry takes the new
  // spelling but keeps the old body: 3 below, not 5.
  env->AddFunction(u"TOTAL", u"5");
  ASSERT_EQ(env->Count(), 1);
  EXPECT_EQ(U8(env->Strings(0)), "TOTAL");
  TOwned<TXpEvElement> w(env->Element(u"total"));
  ASSERT_TRUE(Is<TXpEvElementWrapper>(w.get()));
  // The wrapper was made before this call and still works after it, but its value may be asked for
  // only while the environment is prepared.
  env->Prepare();
  EXPECT_EQ(Show(w->Value(nullptr)), "int:3");  // the first body is kept
  // An unknown name still yields an element, owned by the caller, and the error appears only as
  // its value. Asking the environment directly gives an error without a text.
  TOwned<TXpEvElement> x(env->Element(u"x"));
  EXPECT_EQ(Show(x->Value(nullptr)), "err:Neznámá funkce: x");
  EXPECT_EQ(Show(env->Value(u"nope")), "err:");
  env->Unprepare();
}

TEST_F(EnvironmentTest, PrepareCountsAndBodiesSeeEachOther) {
  env->AddFunction(u"G", u"G + 1");
  // RATE is added later than the body that uses it, which works because names are resolved once
  // all the functions are there.
  env->AddFunction(u"H", u"RATE * 2");
  env->AddFunction(u"RATE", u"1.5");
  env->AddFunction(u"NAME", u"'abc'");
  TXpEvaluator* body = static_cast<TXpEvEmbeddedFunction*>(env->Objects(0))->Evaluator();
  // Had this call lowered the count to -1, the two Prepare calls and the one Unprepare below would
  // end at 0 and not at 1, and the environment would not be prepared.
  env->Unprepare();  // unmatched: nothing happens
  env->Prepare();
  env->Prepare();
  env->Unprepare();
  EXPECT_TRUE(env->Prepared());
  EXPECT_TRUE(body->Prepared());
  EXPECT_EQ(Show(env->Value(u"G")), "err:Rekurzivní volání není dovoleno");
  EXPECT_EQ(Show(env->Value(u"h")), "dbl:3");

  TXpEvResult v;
  v.Kind = resDouble;
  v.dblResult = 2.5;
  // H is not prepared again, yet it reads the new value: 2.5 * 2 gives 5.
  env->UpdateConstant(u"rate", v);
  EXPECT_EQ(Show(env->Value(u"H")), "dbl:5");
  TXpEvResult i;
  // The kind stays the default integer, so the update is ignored and the old text remains.
  i.intResult = 9;
  env->UpdateConstant(u"NAME", i);  // a text constant takes only a text
  EXPECT_EQ(Show(env->Value(u"NAME")), "str:abc");
  // The double set earlier is still in the record; the kind decides which field is read.
  v.Kind = resString;
  v.strResult = u"xyz";
  env->UpdateConstant(u"NAME", v);
  EXPECT_EQ(Show(env->Value(u"NAME")), "str:xyz");
  // An unknown name is neither added nor reported as an error.
  env->UpdateConstant(u"MISSING", v);
  EXPECT_EQ(env->GetConstant(u"MISSING"), nullptr);

  // A function added to a prepared environment is prepared at once.
  env->AddFunction(u"LATE", u"RATE + 1");
  // The late body also sees the updated constant: 2.5 + 1.
  EXPECT_EQ(Show(env->Value(u"LATE")), "dbl:3.5");
  env->DeleteFunction(u"late");
  EXPECT_EQ(env->IndexOf(u"LATE"), -1);

  // This matches the Prepare still open, so the count reaches zero and the bodies are unprepared
  // with the environment.
  env->Unprepare();
  EXPECT_FALSE(env->Prepared());
  EXPECT_FALSE(body->Prepared());
  TOwned<TXpEvElement> w(env->Element(u"G"));
  EXPECT_THROW(w->Value(nullptr), Exception);  // "Evaluátor není připraven"
}

TEST_F(EnvironmentTest, LongChainsOfFunctionsEndWithAnError) {
  // F0 calls F1 and so on up to F2999, which is 1. F2950 is 49 calls away from it and gets the
  // value, while F0 would need 2999 and ends with an error.
  for (int i = 0; i < 3000; ++i) env->AddFunction(u"F" + IntToStr(i), i == 2999 ? String(u"1") : u"F" + IntToStr(i + 1));
  env->Prepare();
  EXPECT_EQ(Show(env->Value(u"F2950")), "int:1");
  EXPECT_EQ(Show(env->Value(u"F0")).substr(0, 20), "err:Chyba ve výrazu");
  env->Unprepare();
}

TEST_F(EnvironmentTest, UnprepareOnAnotherThreadIsNotSkippedByTheGuard) {
  env->AddFunction(u"A", u"1");
  env->Prepare();
  XpEvUnprepareGuard = true;  // as while this thread unprepares another environment
  env->Unprepare();
  EXPECT_TRUE(env->Prepared());  // skipped on this thread
  // The new thread has its own guard, still unset, so its call goes through. The join makes sure
  // that it has finished before the state is read.
  std::thread([&] { env->Unprepare(); }).join();
  EXPECT_FALSE(env->Prepared());
  // Later tests may run on this same thread, and with the guard left set their Unprepare calls
  // would be skipped.
  XpEvUnprepareGuard = false;
}

TEST_F(EnvironmentTest, StreamKeepsNamesAndBodiesInOrder) {
  env->AddFunction(u"Second", u"'ä' + x");
  env->AddFunction(u"First", u"1.5");
  TMemoryStream stream;
  env->WriteComponent(&stream);
  // Writing leaves the position at the end, so the stream is rewound before reading.
  stream.SetPosition(0);
  TOwned<TXpEvEnvironment> back(New<TXpEvEnvironment>());
  // The count of 2 below shows that reading replaces the existing functions and does not add to
  // them.
  back->AddFunction(u"OLD", u"0");
  back->ReadComponent(&stream);
  ASSERT_EQ(back->Count(), 2);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_EQ(back->Strings(i), env->Strings(i));
    EXPECT_EQ(static_cast<TXpEvEmbeddedFunction*>(back->Objects(i))->Expression(),
              static_cast<TXpEvEmbeddedFunction*>(env->Objects(i))->Expression());
  }
}

TEST_F(EnvironmentTest, BrokenStreamsRaiseAReadErrorAndLeaveItEmpty) {
  env->AddFunction(u"A", u"1");
  env->AddFunction(u"B", u"2");
  TMemoryStream good;
  env->WriteComponent(&good);
  const auto* bytes = static_cast<const uint8_t*>(good.Memory());
  // A copy of the complete valid stream, from which the broken ones are cut or patched.
  const std::vector<uint8_t> all(bytes, bytes + good.GetSize());
  auto read = [&](const std::vector<uint8_t>& data) {
    TMemoryStream s;
    s.WriteBuffer(data.data(), static_cast<Int64>(data.size()));
    s.SetPosition(0);
    TOwned<TXpEvEnvironment> e(New<TXpEvEnvironment>());
    e->AddFunction(u"OLD", u"0");
    bool raised = false;
    try {
      // Another exception type is not caught and fails the test, so broken data has to surface as
      // a read error.
      e->ReadComponent(&s);
    } catch (const EReadError&) {
      raised = true;
    }
    // The count is taken after the failure: zero means that OLD is gone as well and no half-read
    // function stayed behind.
    return std::pair{raised, e->Count()};
  };
  // This tries each proper prefix, from the empty stream up to one byte short; the complete stream
  // is left out because it is valid.
  for (size_t n = 0; n < all.size(); ++n) EXPECT_EQ(read({all.begin(), all.begin() + n}), std::pair(true, 0)) << n;

  auto withBody = [&](const std::string& bodies) {  // the names A, B, then these bodies
    std::vector<uint8_t> d(all.begin(), all.end());
    // Building the string from a range keeps zero bytes, so the search does not stop at the first
    // of them.
    const size_t data = std::string(d.begin(), d.end()).find("DATA");
    d.resize(data + 4);
    d.insert(d.end(), bodies.begin(), bodies.end());
    d.push_back(0);  // end of the property list
    return d;
  };
  // The explicit length keeps the closing zero byte in the string. The literal is split because a
  // digit right after \x01 would be read as part of the escape.
  EXPECT_EQ(read(withBody(std::string("\x01\x06\x01" "1\x00", 5))), std::pair(true, 0));  // fewer bodies
  // Three bodies for two names: a surplus is refused just like a shortage.
  EXPECT_EQ(read(withBody(std::string("\x01\x06\x01" "1\x06\x01" "2\x06\x01" "3\x00", 11))), std::pair(true, 0));
  EXPECT_EQ(read(withBody(std::string("\x01\x02\x01\x00", 4))), std::pair(true, 0));  // an integer tag
  // Two bodies for two names, patched in the same way, are accepted, so the failures above come
  // from the bodies and not from the patching.
  EXPECT_EQ(read(withBody(std::string("\x01\x06\x01" "1\x06\x01" "2\x00", 8))), std::pair(false, 2));
}

TEST(FunctionGroups, CaptionsInOrder) {
  // The first, a middle and a late position are checked, so a caption inserted or removed in front
  // of one of them shows up as a shift.
  EXPECT_EQ(U8(XpEvFunctionGroupCaptions[0]), "Všechny - mimo konstant");
  EXPECT_EQ(U8(XpEvFunctionGroupCaptions[9]), "Řetězcové");
  EXPECT_EQ(U8(XpEvFunctionGroupCaptions[19]), "Konstanty");
}

}  // namespace
