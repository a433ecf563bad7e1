// References through a data-set field into the business object whose OID it holds: the
// class from the report channel's field-class lines, the value by the field's data type,
// and the rows that give an empty text instead of a value.
#include "expressions/ExprFixture.h"
#include "expressions/LinkedObjects.h"
#include "sys/system/DateUtils.h"

namespace {

// Evaluates expressions such as Doc.Firm.Name over a small document data set whose FIRM column
// holds OIDs from a TLinkWorld. The fixture opens a report channel over the world's object space;
// Lines() sets that channel's field-class lines, Evaluator() joins the channel with the data set,
// and Eval() turns one result into a kind and a text. Tests that need several rows or states
// prepare an expression once, change the data set or channel and ask for Value() again.
// World.Loads then tells which objects were really loaded, and in which order.
constexpr TGUID OwnIDClass = "{E2C77501-1802-11D3-A0FC-006008ABDC8E}"_guid;

struct MultiPointTest : ExprFixture {
  TLinkWorld world;
  TOwned<TTestDataSet> doc{New<TTestDataSet>()};
  IPtr<IPmReportChannelService> service;
  String linked;  // a channel over the world's object space
  TPmReportChannel* Linked() { return service->FindChannel(linked); }

  void SetUp() override {
    ExprFixture::SetUp();
    ctx->GetExtension(IPmReportChannelService::IID, service.out());
    linked = service->CreateChannel(world.Space());
    doc->SetName(u"Doc");
    doc->AddColumn(u"ID", ftString, 10);
    doc->AddColumn(u"FIRM", ftString, 10);
    doc->AddColumn(u"OWN", ftString, 10);
    // The order matters, since Row() and the cases address these rows by position: 0 and 1 load
    // normally, 4 is set up below to fail its load and 5 to load as an invalid object.
    for (const char16_t* firm : {u"F000000001", u"F000000002", u"", u"0000000000", u"F000000009", u"F000000003"})
      doc->AddRow({Variant(String(u"D000000001")), Variant(String(firm)), Variant(String())});
    doc->Open();
    world.Put(u"F000000001", dtString, u"Name")->SetAsString(u"Alfa");
    world.Put(u"F000000001", dtInteger, u"Count")->SetAsInteger(-4);
    world.Put(u"F000000001", dtFloat, u"Rate")->SetAsFloat(1.5);
    world.Put(u"F000000001", dtBoolean, u"Active")->SetAsBoolean(true);
    world.Put(u"F000000001", dtInt64, u"Big")->SetAsInt64(INT64_C(1) << 40);
    // Founded and Raw are added without a value; the cases rely on that.
    world.Put(u"F000000001", dtDateTime, u"Founded");
    world.Put(u"F000000001", dtDateTime, u"Closed")->SetAsDateTime(EncodeDate(2020, 5, 6));
    world.Put(u"F000000001", dtBytes, u"Raw");
    world.Put(u"F000000001", dtString, u"Secret")->SetAsString(u"x");
    world.Put(u"F000000002", dtString, u"Name")->SetAsString(u"Beta");
    // The dot belongs to the stored name: the object is asked for OWN.Title as one field, not for
    // a Title inside OWN.
    world.Put(u"D000000001", dtString, u"OWN.Title")->SetAsString(u"Doklad");
    world.Put(u"F000000003", dtString, u"Name")->SetAsString(u"Gama");
    world.Denied.insert(u"Secret");
    world.Invalid.insert(u"F000000003");
    world.FailLoad.insert(u"F000000009");
  }
  void TearDown() override {
    // The data set and the service are released before the base fixture takes down what it set up.
    doc.reset();
    service = nullptr;
    ExprFixture::TearDown();
  }
  TOwned<TXpEvaluator> Evaluator() {
    TOwned<TXpEvaluator> e = NewEvaluator(doc.get());
    e->SetReportChannel(linked);
    return e;
  }
  std::string Eval(const String& AText) { return Show(Evaluator()->Calculate(AText)); }
  // Replaces the channel's lines instead of adding to them, so one test can try several sets in
  // turn.
  void Lines(std::initializer_list<String> ALines) {
    Linked()->FieldClasses()->Clear();
    for (const String& l : ALines) Linked()->FieldClasses()->Add(l);
  }
  // At the row of that position (0-based).
  void Row(Integer AIndex) {
    // MoveBy is relative to the current row, so going to the first one makes the index absolute.
    doc->First();
    doc->MoveBy(AIndex);
  }
};

const String FirmPacked = ZOZGuid::Pack(TLinkWorld::Firm);

TEST_F(MultiPointTest, ValuesByDataType) {
  // Both lines begin with DOC.FIRM, the first only as a prefix and the second as the whole name in
  // another case.
  Lines({u"DOC.FIRMID=" + ZOZGuid::Pack(TLinkWorld::Person), u"doc.firm=" + FirmPacked});
  // Big is 1 shifted left by 40, or 1099511627776, which does not fit 32 bits, so a narrowed value
  // would show. Rate is 1.5, so doubling it gives 3. The Closed case builds its expected text with
  // the formatter itself and so does not fix a date format.
  struct Case {
    const char16_t* text;
    std::string result;
  } cases[] = {
      {u"Doc.Firm.Name", "str:Alfa"},
      {u"doc.firm.count", "int:-4"},
      {u"Doc.Firm.Rate * 2", "dbl:3"},
      {u"Doc.Firm.Active", "bool:1"},
      {u"Doc.Firm.Big", "int:1099511627776"},
      {u"Doc.Firm.Founded", "str:"},  // a date of 0
      {u"Doc.Firm.Closed", "str:" + U8(CFxDateTime::FormatDateTime(u"", EncodeDate(2020, 5, 6)))},
      {u"Doc.Firm.Raw", "err:"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.result) << U8(c.text);

  auto e = Evaluator();
  // EvalDisplay reports the refusal as its own exception type, which lets a caller tell a
  // protected field from a broken expression.
  EXPECT_EQ(e->EvalDisplay(u"Doc.Firm.Secret", u"").ExceptionType, PmEvETDataProtection);
  e->Prepare(u"Doc.Firm.Name");
  auto* element = As<TXpEvElementMultiPointField>(e->GetFifo()->Items(0));
  // The element keeps the expression as it was written, but gives the data set and field names in
  // upper case.
  EXPECT_EQ(element->Expression(), u"Doc.Firm.Name");
  EXPECT_EQ(element->DataSetName(), u"DOC");
  EXPECT_EQ(element->FieldName(), u"FIRM");
}

TEST_F(MultiPointTest, ClassLinesExactNameFirstThenPrefix) {
  Lines({u"DOC.FIRMID=" + FirmPacked, u"DOC.FIRMA=" + ZOZGuid::Pack(TLinkWorld::Person)});
  EXPECT_EQ(Eval(u"Doc.Firm.Name"), "str:Alfa");  // the first line that begins with the name
  TPmReportChannel* ch = Linked();
  EXPECT_EQ(TXpEvElementMultiPointField::FindChannelFieldClass(ch, u"doc.firma", false),
            ZOZGuid::Pack(TLinkWorld::Person));
  // The last argument allows a prefix match. With false DOC.FIRM finds nothing, as no line has
  // exactly that name; with true it takes the FIRMID line, which stands before FIRMA.
  EXPECT_EQ(TXpEvElementMultiPointField::FindChannelFieldClass(ch, u"DOC.FIRM", false), u"");
  EXPECT_EQ(TXpEvElementMultiPointField::FindChannelFieldClass(ch, u"DOC.FIRM", true), FirmPacked);
  EXPECT_EQ(TXpEvElementMultiPointField::FindChannelFieldClass(ch, u"DOC.X", true), u"");

  // Lines that name no class give the empty text without a load.
  world.Loads.clear();
  // The lines fail in different ways: another data set, no equals sign, a value that is no GUID,
  // the null GUID and nothing after the equals sign.
  for (const String& line : {String(u"OTHER.FIRM=") + FirmPacked, String(u"DOC.FIRM"), String(u"DOC.FIRM=garbage"),
                             String(u"DOC.FIRM=") + ZOZGuid::NullPacked(), String(u"DOC.FIRM=")}) {
    Lines({line});
    EXPECT_EQ(Eval(u"Doc.Firm.Name"), "str:") << U8(line);
  }
  EXPECT_TRUE(world.Loads.empty());
}

TEST_F(MultiPointTest, EachRowLoadsItsOwnObject) {
  Lines({u"DOC.FIRM=" + FirmPacked});
  auto e = Evaluator();
  e->Prepare(u"Doc.Firm.Name");
  struct Case {
    Integer row;
    std::string result;
  } cases[] = {
      {0, "str:Alfa"}, {1, "str:Beta"}, {0, "str:Alfa"},
      {2, "str:"},                         // an empty ID
      {3, "str:"},                         // the null ID
      {4, "err:cannot load F000000009"},   // the load's own message
      {5, "str:"},                         // an invalid object
  };
  // One prepared evaluator serves all rows, so a result kept from the previous row would show as a
  // wrong name here.
  for (const auto& c : cases) {
    Row(c.row);
    EXPECT_EQ(Show(e->Value()), c.result) << c.row;
  }
  // Rows 2 and 3 are missing because their IDs are answered without a load. F000000001 appears
  // twice, since coming back to row 0 loads it again, and the failed and the invalid object are
  // listed because the OID is recorded first.
  EXPECT_EQ(world.Loads,
            (std::vector<String>{u"F000000001", u"F000000002", u"F000000001", u"F000000009", u"F000000003"}));
}

TEST_F(MultiPointTest, TheOwnIDClassReadsThroughTheDataSetsID) {
  // A field of the own-ID class does not supply the OID itself: the reference is turned to the ID
  // column, whose line gives the class, and the field name moves into the path read from the
  // object.
  Lines({u"DOC.OWN=" + ZOZGuid::Pack(OwnIDClass), u"DOC.ID=" + FirmPacked});
  auto e = Evaluator();
  e->Prepare(u"Doc.Own.Title");
  auto* element = As<TXpEvElementMultiPointField>(e->GetFifo()->Items(0));
  // The second pass checks that the rewritten expression is not rewritten again; the two loads
  // below show that each evaluation loads the object anew, even on the same row.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Show(e->Value()), "str:Doklad");
  EXPECT_EQ(element->Expression(), u"DOC.ID.OWN.Title");
  EXPECT_EQ(element->FieldName(), u"ID");
  EXPECT_EQ(world.Loads, (std::vector<String>{u"D000000001", u"D000000001"}));
}

TEST_F(MultiPointTest, WithoutTheDataSetFieldOrChannel) {
  Lines({u"DOC.FIRM=" + FirmPacked});
  auto e = Evaluator();
  e->Prepare(u"Doc.Firm.Name");
  // The expression was prepared while the data set was open, so the error comes from evaluating
  // it, and it names the data set and field that are needed.
  doc->Close();
  EXPECT_EQ(Show(e->Value()),
            "err:Pro vyhodnocení výrazu musí být na tiskové sestavě použit výraz \"DOC.FIRM\".");
  // Opened again first, so that the dropped channel is the one thing missing in the next
  // evaluation.
  doc->Open();
  service->DropChannel(linked);
  EXPECT_EQ(Show(e->Value()), "err:");
  // A channel without an object space cannot load.
  auto plain = NewEvaluator(doc.get());
  // The class line is present on the fixture's own channel, so this evaluation gets past the class
  // and stops at the load.
  service->FindChannel(channel)->FieldClasses()->Add(u"DOC.FIRM=" + FirmPacked);
  EXPECT_EQ(Show(plain->Calculate(u"Doc.Firm.Name")), "err:");
  // A name whose data set or field is unknown is no reference.
  EXPECT_EQ(Show(plain->Calculate(u"Doc.Nope.Name")), "err:" + U8(rsXpMissingOperand));
}

}  // namespace
