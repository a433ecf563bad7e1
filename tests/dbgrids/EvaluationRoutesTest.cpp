// Where column values come from: linked and counted columns read the business object of the
// row, expression columns over a memory data set read its fields (and the objects its ID
// fields link to); only values of objects are cached.
#include <gtest/gtest.h>

#include <algorithm>

#include "DBGridsFixture.h"
#include "businessobjects/uObjectCreationService.h"
#include "datasets/support/ObjectWorld.h"
#include "dbgrids/oDummyGridColumnsManager.h"
#include "common/TestSupport.h"
#include "datasets/uPmMemoryData.h"
#include "runtime/iZOZGuids.h"
#include "sys/vcl/gfx/Canvas.h"

namespace {

// A linked object: loading by ID reads the world's stored object.
class TLinkedObject : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>> {
 public:
  explicit TLinkedObject(TObjectWorld* AWorld) : fWorld(AWorld) {}
  void Load(const String& AOID, TPmParameters*) override { fLoaded = AsIntf<IPmBusinessData>(fWorld->Load(AOID)); }
  TPmParameter* CreateFieldParamRec(const String& AName) override { return fLoaded->CreateFieldParamRec(AName); }
  void GetFieldValueRec(TPmParameter* AParam, TPmDataTypes AForbidden, bool AIgnore) override {
    fLoaded->GetFieldValueRec(AParam, AForbidden, AIgnore);
  }

 private:
  TObjectWorld* fWorld;
  IPtr<IPmBusinessData> fLoaded;
};

// The world's objects for the report channel, with the function library of the global context.
class TChannelSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>> {
 public:
  explicit TChannelSpace(TObjectWorld* AWorld) : fWorld(AWorld) {}
  using TStub<IPmObjectSpace>::CreateObject;
  IPtr<IPmBusinessObject> CreateObject(const TGUID&) override {
    return IPtr<IPmBusinessObject>(static_cast<TStub<IPmBusinessObject>*>(New<TLinkedObject>(fWorld)));
  }
  IPtr<IPmApplicationContext> GetAppContext() override { return GetGlobalApplicationContext(); }

 private:
  TObjectWorld* fWorld;
};

class EvaluationRoutesTest : public DBGridsFixture {
 public:
  void SetUp() override {
    DBGridsFixture::SetUp();
    first = world.Store({{u"Name", u"Alfa"}, {u"Qty", u"2"}, {u"Price", u"10"}, {u"Total", u"20"}});
    second = world.Store({{u"Name", u"Beta"}, {u"Qty", u"1"}, {u"Price", u"5"}, {u"Total", u"5"}});
    channel = GetExtension<IPmReportChannelService>(services.ctx.get())->CreateChannel(
        IPtr<IPmObjectSpace>(New<TChannelSpace>(&world)));
    // The grid asks the host for its columns manager once it has an object space.
    CFxObjectCreation::RegisterClass(CLSID_PmGridColumnsManager, [] {
      return IPtr<IInterface>(static_cast<IPmGridManager*>(New<TPmDummyGridColumnsManager>()));
    });
  }
  void TearDown() override {
    CFxObjectCreation::UnregisterClass(CLSID_PmGridColumnsManager);
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(objects);
    FreeAndNil(memory);
    DBGridsFixture::TearDown();
  }
  IPtr<IPmObjectSpace> SpaceOf(TObject*) { return world.Space(); }
  void Show(TDataSet* ADataSet) {
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ADataSet);
    MakeGrid();
    grid->OnGetObjectSpace = TPmOnGetObjectSpaceEvent(this, &EvaluationRoutesTest::SpaceOf);
    grid->GetEvaluator()->SetReportChannel(channel);
  }
  void OpenObjects() {
    objects = New<TPmObjectDataSet>();
    objects->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    objects->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(this, &EvaluationRoutesTest::SpaceOf));
    objects->Open();
    for (const String& oid : {first, second}) objects->AddMoniker(world.MonikerFor(world.Load(oid)));
    objects->Resync(0);
    objects->First();
    Show(objects);
  }
  void ClassOfField(TObject*, const String& AFieldName, String& ACLSID) {
    if (AFieldName == u"Partner") ACLSID = ZOZGuid::Pack(TObjectWorld::Clsid);
  }
  void OpenMemory() {
    memory = New<TPmMemoryDataset>(nullptr);
    memory->FieldDefs()->Add(u"Id", ftInteger);
    memory->FieldDefs()->Add(u"Amount", ftFloat);
    memory->FieldDefs()->Add(u"Partner", ftWideString, 20);
    memory->FieldDefs()->Add(u"Other", ftWideString, 20);
    memory->OnGetCLSIDForField = TPmOnGetCLSIDForFieldEvent(this, &EvaluationRoutesTest::ClassOfField);
    memory->Open();
    const struct {
      Integer id;
      double amount;
      String partner, other;
    } rows[] = {{1, 10, first, second}, {2, 20, second, first}};
    for (const auto& r : rows) {
      memory->Append();
      memory->FieldByName(u"Id")->SetValue(Variant(r.id));
      memory->FieldByName(u"Amount")->SetValue(Variant(r.amount));
      memory->FieldByName(u"Partner")->SetValue(Variant(r.partner));
      memory->FieldByName(u"Other")->SetValue(Variant(r.other));
      memory->Post();
    }
    memory->First();
    Show(memory);
  }
  TPmColExtender* Column(TPmUserDefColType AType, const String& AText, TPmUserDefColDisplayType ADisplay = uddtDefault) {
    TPmColExtender* ext = AddColumn()->ColExtender();
    ext->SetColumnType(AType);
    ext->SetDisplayType(ADisplay);
    if (AType == udtLinked)
      ext->SetFieldName(AText);
    else
      ext->SetExpression(AText);
    return ext;
  }
  // The column's text on the first and on the second row.
  std::pair<String, String> Rows(TPmColExtender* AExt) {
    TDataSet* d = grid->GetDataSet();
    d->First();
    String a = AExt->GetDisplayValueAsString(nullptr);
    d->Next();
    String b = AExt->GetDisplayValueAsString(nullptr);
    d->First();
    return {a, b};
  }

  TObjectWorld world;
  TReportServicesScope services;
  String channel, first, second;
  TPmObjectDataSet* objects = nullptr;
  TPmMemoryDataset* memory = nullptr;
};

TEST_F(EvaluationRoutesTest, LinkedAndCountedColumnsReadTheRowsObject) {
  world.Protected.insert(u"PRICE");
  OpenObjects();
  TPmColExtender* counted = Column(udtCounted, u"Qty");
  counted->SetHiddenCaptions(u"kus\r\npár", 1);
  struct Case {
    TPmColExtender* ext;
    const Char* row1;
    const Char* row2;
  } cases[] = {
      {Column(udtLinked, u"Name"), u"Alfa", u"Beta"},             // a field of the data set
      {Column(udtLinked, u"Qty * 3"), u"6", u"3"},                // no such field: the object answers
      {Column(udtLinked, u"Qty > 1", uddtCheck), u"Ano", u"Ne"},
      {Column(udtLinked, u"Price + 1"), u"*****", u"*****"},      // a field the user may not read
      {counted, u"pár", u"kus"},
  };
  for (const Case& c : cases) {
    auto [row1, row2] = Rows(c.ext);
    EXPECT_EQ(row1, c.row1) << U8(c.ext->GetProperDBMeaning());
    EXPECT_EQ(row2, c.row2) << U8(c.ext->GetProperDBMeaning());
  }
  // Values of an object are kept until the cache is cleared.
  TPmColExtender* qty = cases[1].ext;
  ASSERT_NE(qty->Cache(), nullptr);
  objects->ActiveObject()->SetFieldValueAsString(u"Qty", u"7");
  EXPECT_EQ(qty->GetDisplayValueAsString(nullptr), u"6");
  grid->PmColumns()->ClearCacheOnColumns();
  EXPECT_EQ(qty->GetDisplayValueAsString(nullptr), u"21");
  // A condition reads the same object.
  qty->SetCondition(u"Qty > 5");
  EXPECT_TRUE(qty->EvalCondition());
  objects->Next();
  EXPECT_FALSE(qty->EvalCondition());
}

TEST_F(EvaluationRoutesTest, MemoryDataSetsEvaluateOverTheirFields) {
  OpenMemory();
  EXPECT_NE(dynamic_cast<TPmFieldListEvaluator*>(grid->GetEvaluator()), nullptr);
  TPmColExtender* other = Column(udtExpression, u"Other.Name");
  other->SetFieldName(u"other");  // the column's own link, named in any case
  other->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  struct Case {
    TPmColExtender* ext;
    const Char* row1;
    const Char* row2;
  } cases[] = {
      {Column(udtExpression, u"Amount * 2"), u"20", u"40"},
      {Column(udtExpression, u"Partner.Name"), u"Alfa", u"Beta"},  // the data set names the class
      {other, u"Beta", u"Alfa"},
      {Column(udtExpression, u"Amount / 40", uddtPercent), u"25%", u"50%"},
  };
  for (const Case& c : cases) {
    auto [row1, row2] = Rows(c.ext);
    EXPECT_EQ(row1, c.row1) << U8(c.ext->GetProperDBMeaning());
    EXPECT_EQ(row2, c.row2) << U8(c.ext->GetProperDBMeaning());
    EXPECT_EQ(c.ext->Cache(), nullptr);  // rows without an object are never cached
  }
  other->SetCondition(u"Amount > 15");
  EXPECT_FALSE(other->EvalCondition());
  memory->Last();
  EXPECT_TRUE(other->EvalCondition());
  // A linked column needs the row's object, which a memory data set has not.
  EXPECT_EQ(Column(udtLinked, u"Amount * 2")->GetDisplayValueAsString(nullptr), u"Chyba (Výraz nelze vyhodnotit)");
}

TEST_F(EvaluationRoutesTest, FieldListOfAMemoryRow) {
  OpenMemory();
  memory->Last();
  TPmColExtender* ext = Column(udtExpression, u"Id");
  ext->SetFieldName(u"OTHER");
  ext->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  TOwned<TPmFieldList> list(New<TPmFieldList>());
  ext->FillFieldList(memory, list.get());
  struct Case {
    const Char* name;
    bool link;
    TPmDataType type;
    String value;
  } cases[] = {
      {u"Id", false, dtInteger, u"2"},
      {u"Amount", false, dtFloat, u"20"},
      {u"Partner", true, dtString, second},
      {u"Other", true, dtString, first},
  };
  ASSERT_EQ(list->Count(), 4);
  for (const Case& c : cases) {
    TPmFieldListItem* item = list->GetItems(list->IndexOfName(c.name));
    EXPECT_EQ(item->ObjectLink(), c.link) << U8(c.name);
    EXPECT_EQ(item->ClassID(), c.link ? TObjectWorld::Clsid : TGUID{}) << U8(c.name);
    EXPECT_EQ(item->DataType(), c.type) << U8(c.name);
    EXPECT_EQ(item->Value()->GetAsString(), c.value) << U8(c.name);
  }
  // Without its class the column's field is a plain text.
  ext->SetBusinessObjectCLSID(String());
  list->Clear();
  ext->FillFieldList(memory, list.get());
  EXPECT_FALSE(list->GetItems(list->IndexOfName(u"Other"))->ObjectLink());
}

// The evaluator follows the kind of data set under the grid and keeps its channel.
TEST_F(EvaluationRoutesTest, TheEvaluatorFitsTheDataSet) {
  OpenMemory();
  grid->SetDataSource(nullptr);
  EXPECT_NE(dynamic_cast<TPmObjectEvaluator*>(grid->GetEvaluator()), nullptr);
  EXPECT_EQ(grid->GetEvaluator()->ReportChannel(), channel);
  grid->SetDataSource(source);
  EXPECT_NE(dynamic_cast<TPmFieldListEvaluator*>(grid->GetEvaluator()), nullptr);
  EXPECT_EQ(grid->GetEvaluator()->ReportChannel(), channel);
}

}  // namespace

// A paint shares a row's fields among its expression columns: each row still draws its own
// values, and a value changed before the next paint is read again.
TEST_F(EvaluationRoutesTest, ExpressionColumnsOfAPaintDrawTheirOwnRow) {
  OpenObjects();
  for (const Char* expression : {u"Qty * 3", u"Price + Qty"}) {
    TPmColExtender* ext = Column(udtExpression, expression);
    ext->SetActive(true);
  }
  driver->PumpUntilIdle();
  auto paintedTexts = [&] {
    TCanvasRecorder rec;
    grid->Canvas()->SetRecorder(&rec);
    grid->Invalidate();
    UpdateWindow(grid->Handle());
    grid->Canvas()->SetRecorder(nullptr);
    std::vector<std::string> texts;
    for (const String& line : rec.Log) {
      const std::string s = StringToUTF8(line);
      const size_t quote = s.find('\'');
      if (s.rfind("TextRect(", 0) == 0 && quote != std::string::npos)
        texts.push_back(s.substr(quote + 1, s.find('\'', quote + 1) - quote - 1));
    }
    return texts;
  };
  auto has = [](const std::vector<std::string>& texts, const char* text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  // The first row draws 6 and 12, the second 3 and 6: with the first row's fields it would not.
  std::vector<std::string> texts = paintedTexts();
  for (const char* text : {"6", "12", "3"}) EXPECT_TRUE(has(texts, text)) << ::testing::PrintToString(texts);
  objects->Last();
  objects->Edit();
  objects->FieldByName(u"Qty")->SetValue(Variant(4.0));
  texts = paintedTexts();
  for (const char* text : {"6", "12", "9"}) EXPECT_TRUE(has(texts, text)) << ::testing::PrintToString(texts);
  EXPECT_FALSE(has(texts, "3")) << ::testing::PrintToString(texts);
  objects->Cancel();
}
