// The field list and the evaluator over it: plain names, names through link fields into
// business objects, the per-evaluator object cache with and without load caching, and what
// Assign and the clones of IF share.
#include "expressions/ExprFixture.h"
#include "expressions/LinkedObjects.h"
#include "expressions/uEvalObj.h"
#include "runtime/uClasses.h"
#include "sys/system/DateUtils.h"

namespace {

struct FieldListTest : BuiltInFixture {
  TLinkWorld world;
  TOwned<TPmFieldList> fields{New<TPmFieldList>()};
  TOwned<TPmFieldListEvaluator> fe;

  void SetUp() override {
    BuiltInFixture::SetUp();
    IPtr<IPmReportChannelService> service;
    ctx->GetExtension(IPmReportChannelService::IID, service.out());
    fe.reset(New<TPmFieldListEvaluator>());
    fe->SetReportChannel(service->CreateChannel(world.Space()));
    world.Put(u"F000000001", dtString, u"Name")->SetAsString(u"Alfa");
    world.Put(u"F000000001", dtInteger, u"Secret")->SetAsInteger(1);
    world.Put(u"F000000002", dtString, u"Name")->SetAsString(u"Beta");
    world.Denied.insert(u"Secret");
    fields->Add(u"Qty", u"Množství", dtInteger)->SetAsInteger(3);
    fields->Add(u"When", u"Datum", dtDateTime)->SetAsDateTime(EncodeDate(2024, 2, 1));
    fields->Add(u".Odd", u"", dtString)->SetAsString(u"odd");
    fields->AddObjectLink(u"Firm", u"Firma", TLinkWorld::Firm)->SetAsString(u"F000000001");
  }
  void TearDown() override {
    fe.reset();
    BuiltInFixture::TearDown();
  }
  // The row's link to the firm.
  void Link(const String& AField, const String& AOID) {
    fields->GetItems(fields->IndexOfName(AField))->Value()->SetAsString(AOID);
  }
};

std::vector<String> Names(TPmFieldList* AList) {
  std::vector<String> r;
  for (Integer i = 0; i < AList->Count(); ++i) r.push_back(AList->GetItems(i)->Name());
  return r;
}

TEST_F(FieldListTest, SortedByNameWithoutDuplicates) {
  EXPECT_EQ(Names(fields.get()), (std::vector<String>{u".Odd", u"Firm", u"Qty", u"When"}));
  EXPECT_EQ(fields->IndexOfName(u"QTY"), 2);
  EXPECT_EQ(fields->IndexOfName(u"Missing"), -1);
  EXPECT_ANY_THROW(fields->Add(u"qty", u"", dtString));
  EXPECT_ANY_THROW(fields->AddObjectLink(u"FIRM", u"", TLinkWorld::Person));
  EXPECT_EQ(fields->Count(), 4);

  TPmFieldListItem* link = fields->GetItems(1);
  EXPECT_TRUE(link->ObjectLink());
  EXPECT_EQ(link->DataType(), dtString);
  EXPECT_EQ(link->ClassID(), TLinkWorld::Firm);
  EXPECT_EQ(link->Description(), u"Firma");
  EXPECT_EQ(link->Value()->Name(), u"Firm");
  TPmFieldListItem* qty = fields->GetItems(2);
  EXPECT_FALSE(qty->ObjectLink());
  EXPECT_EQ(qty->ClassID(), TGUID());

  TOwned<TPmFieldList> copy(New<TPmFieldList>());
  copy->Add(u"Gone", u"", dtInteger);
  copy->Assign(fields.get());
  ASSERT_EQ(Names(copy.get()), Names(fields.get()));
  for (Integer i = 0; i < copy->Count(); ++i) {
    TPmFieldListItem *a = copy->GetItems(i), *b = fields->GetItems(i);
    EXPECT_EQ(a->DataType(), b->DataType());
    EXPECT_EQ(a->ObjectLink(), b->ObjectLink());
    EXPECT_EQ(a->ClassID(), b->ClassID());
    EXPECT_EQ(a->Description(), b->Description());
    EXPECT_EQ(a->Value()->GetAsString(), b->Value()->GetAsString());
    EXPECT_NE(a->Value(), b->Value());
  }
  copy->Assign(nullptr);
  EXPECT_EQ(copy->Count(), 0);
}

TEST_F(FieldListTest, NamesThroughTheListAndItsLinks) {
  struct Case {
    const char16_t* text;
    std::string result;
  } cases[] = {
      {u"qty * 2", "int:6"},
      {u"Firm", "str:F000000001"},
      {u"firm.name", "str:Alfa"},
      {u"[.Odd]", "str:odd"},                                   // a dot in front: the field's own name
      {u"[Firm.]", "err:Neznámá proměnná: Firm."},              // nothing after the dot
      {u"Firm.Missing", "err:Neznámá proměnná: Firm.Missing"},  // the object has no such field
      {u"Nope.Name", "err:Neznámá proměnná: Nope.Name"},
      {u"Firm.Secret", "err:denied Secret"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(fe->EvalFields(fields.get(), c.text)), c.result) << U8(c.text);
  EXPECT_EQ(fe->Variables(), nullptr);
  fe->SetVariables(fields.get());
  EXPECT_EQ(Show(fe->GetVariableValue(u"Firm.  ")), "err:Neznámá proměnná: Firm.  ");  // blanks only
  fe->SetVariables(nullptr);

  // A plain field works as a link too: its null class and its value as the OID.
  fields->Add(u"Plain", u"", dtString)->SetAsString(u"F000000002");
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"Plain.Name")), "str:Beta");
  EXPECT_EQ(world.CreatesOf(TGUID()), 1);
}

TEST_F(FieldListTest, OneObjectPerClassLoadedAsCachingSays) {
  fields->AddObjectLink(u"Other", u"", TLinkWorld::Firm)->SetAsString(u"F000000002");
  // Without load caching every reference loads, twice within one expression too.
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"Firm.Name + Firm.Name")), "str:AlfaAlfa");
  EXPECT_EQ(world.Loads.size(), 2u);
  // Two links of one class share the object, loaded for each in turn.
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"Firm.Name + Other.Name + Firm.Name")), "str:AlfaBetaAlfa");
  EXPECT_EQ(world.Loads.size(), 5u);
  EXPECT_EQ(world.CreatesOf(TLinkWorld::Firm), 1);
  EXPECT_EQ(fe->Objects()->Count(), 1);

  fe->SetLoadCaching(true);
  world.Loads.clear();
  for (const char16_t* oid : {u"F000000002", u"F000000002", u"F000000001", u"F000000001"}) {
    Link(u"Firm", oid);
    fe->EvalDisplay(fields.get(), u"Firm.Name", u"");
  }
  EXPECT_EQ(world.Loads, (std::vector<String>{u"F000000002", u"F000000001"}));

  // A failed load leaves the object cached and the call with the load's message.
  world.FailLoad.insert(u"F000000009");
  Link(u"Firm", u"F000000009");
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"Firm.Name")), "err:cannot load F000000009");
  EXPECT_EQ(world.CreatesOf(TLinkWorld::Firm), 1);
}

TEST_F(FieldListTest, ResultRecordsAndCallFrames) {
  const TPmEvalDisplayResult denied = fe->EvalDisplay(fields.get(), u"Firm.Secret", u"");
  EXPECT_EQ(denied.ExceptionType, PmEvETDataProtection);
  EXPECT_EQ(fe->EvalCondition(fields.get(), u"Qty = 3").Data, true);
  EXPECT_EQ(fe->EvalCondition(fields.get(), u"Firm.Secret = 1").ExceptionType, PmEvETDataProtection);
  EXPECT_THROW(fe->EvalFieldsExcept(fields.get(), u"Firm.Secret"), EDataProtection);
  EXPECT_EQ(fe->Variables(), nullptr);
  EXPECT_FALSE(fe->DateAsString());

  // Dates reach the expression as numbers, or as text with the date option.
  const String dateText = fields->GetItems(fields->IndexOfName(u"When"))->Value()->GetAsString();
  EXPECT_EQ(fe->EvalDisplayWithDateTimeOption(fields.get(), u"When", u"").Data, dateText);
  EXPECT_FALSE(fe->DateAsString());
  EXPECT_EQ(double(fe->EvalFieldsAsDateTime(fields.get(), u"When")), double(EncodeDate(2024, 2, 1)));
  EXPECT_EQ(fe->EvalFieldsAsInteger(fields.get(), u"Qty + 1"), 4);
  EXPECT_EQ(fe->EvalFieldsAsIntegerDef(fields.get(), u"Nope", -1), -1);
  EXPECT_EQ(fe->EvalFieldsAsString(fields.get(), u"Firm.Name", u""), u"Alfa");
  EXPECT_THROW(fe->EvalFieldsAsFloat(fields.get(), u"Nope"), PmError);
  String text = u"stale", error = u"stale";
  EXPECT_FALSE(fe->TryEvalFieldsAsString(fields.get(), u"Nope", text, error, u""));
  EXPECT_EQ(text, u"");
  EXPECT_EQ(error, u"Neznámá proměnná: Nope");
  bool b = false;
  EXPECT_TRUE(fe->TryEvalFieldsAsBoolean(fields.get(), u"Qty > 2", b, error));
  EXPECT_TRUE(b);
  EXPECT_EQ(error, u"");

  // A borrowed list stays the caller's even when the evaluator owned the one it had.
  auto* owned = New<TPmFieldList>();
  fe->SetVariables(owned);
  fe->SetOwnsVariables(true);
  EXPECT_EQ(fe->EvalFieldsAsInteger(fields.get(), u"Qty"), 3);
  EXPECT_EQ(fe->Variables(), nullptr);
  EXPECT_FALSE(fe->OwnsVariables());
  EXPECT_EQ(fields->Count(), 4);
}

TEST_F(FieldListTest, ObjectsWithoutAChannel) {
  auto expectAssertion = [](const std::string& r) {
    EXPECT_EQ(r.rfind("err:", 0), 0u) << r;
    EXPECT_NE(r.find("uEvalObj"), std::string::npos) << r;
  };
  const String linked = fe->ReportChannel();
  fe->SetReportChannel(channel);  // the fixture's channel has no object space
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"Qty")), "int:3");
  expectAssertion(Show(fe->EvalFields(fields.get(), u"Firm.Name")));
  // A channel gone between the preparation and the evaluation.
  fe->SetReportChannel(linked);
  fe->SetVariables(fields.get());
  fe->Prepare(u"Firm.Name");
  IPtr<IPmReportChannelService> service;
  ctx->GetExtension(IPmReportChannelService::IID, service.out());
  service->DropChannel(linked);
  try {
    fe->Value();
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    expectAssertion("err:" + U8(e.Message()));
  }
  fe->SetVariables(nullptr);
  EXPECT_EQ(fe->Objects()->Count(), 0);
}

TEST_F(FieldListTest, AssignSharesTheCacheAndCopiesAnOwnedList) {
  fe->SetLoadCaching(true);
  fe->EvalFields(fields.get(), u"Firm.Name");
  fe->SetVariables(fields.get());
  TOwned<TPmFieldListEvaluator> shared(As<TPmFieldListEvaluator>(fe->Clone()));
  EXPECT_TRUE(shared->LoadCaching());
  EXPECT_EQ(shared->Variables(), fields.get());
  EXPECT_FALSE(shared->OwnsVariables());
  ASSERT_EQ(shared->Objects()->Count(), 1);
  EXPECT_EQ(shared->Objects()->GetObject(0), fe->Objects()->GetObject(0));
  EXPECT_EQ(shared->Objects()->GetItem(0), ZOZGuid::Pack(TLinkWorld::Firm));
  // A class both caches hold is refused.
  EXPECT_ANY_THROW(shared->Assign(fe.get()));

  auto* own = New<TPmFieldList>();
  own->Assign(fields.get());
  shared->SetVariables(nullptr);
  shared->SetVariables(own);
  shared->SetOwnsVariables(true);
  TOwned<TPmFieldListEvaluator> copied(New<TPmFieldListEvaluator>());
  copied->Assign(shared.get());
  EXPECT_TRUE(copied->OwnsVariables());
  ASSERT_NE(copied->Variables(), own);
  EXPECT_EQ(Names(copied->Variables()), Names(own));
  fe->SetVariables(nullptr);
}

TEST_F(FieldListTest, ConditionalFunctionsReadThroughTheClone) {
  fe->SetLoadCaching(true);
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"Firm.Name")), "str:Alfa");
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"IF(Qty = 3, Firm.Name, 'x')")), "str:Alfa");
  EXPECT_EQ(world.Loads.size(), 1u);  // the clone used the caller's cached object
  EXPECT_EQ(world.CreatesOf(TLinkWorld::Firm), 1);
  EXPECT_EQ(fe->Objects()->Count(), 1);
  // An object the clone creates for a new class stays out of the caller's cache.
  world.Put(u"P000000001", dtString, u"Name")->SetAsString(u"Karel");
  fields->AddObjectLink(u"Boss", u"", TLinkWorld::Person)->SetAsString(u"P000000001");
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"IF(1 = 1, Boss.Name, '')")), "str:Karel");
  EXPECT_EQ(fe->Objects()->Count(), 1);
  EXPECT_EQ(Show(fe->EvalFields(fields.get(), u"IF(1 = 1, Boss.Name, '')")), "str:Karel");
  EXPECT_EQ(world.CreatesOf(TLinkWorld::Person), 2);
}

}  // namespace
