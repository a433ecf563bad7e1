// Counted columns take their enumeration captions from the user-field definition of their
// field, found through the row's class or a linked class.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "DBGridsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "appservices/uAppContext.h"
#include "backend/support/FakeBusinessStubs.h"
#include "datasets/uDatasetObject.h"

namespace {

// The tests ask counted columns for the caption of a value and compare it with what a few fake
// classes define. The data set carries the order class's ID, the grid gets the object space
// through an event, and the space maps an ID to a fake class whose fields hold the enumeration
// definitions. An expression with a dot goes through the Partner link to the second class first.
// SetUp builds this chain before a test adds columns; the second test then adds fields, a common
// class and a context extension.
constexpr TGUID kOrder = "{3B1D6E2A-7C44-4E1B-9A55-0D6F2B8C1E01}"_guid;
constexpr TGUID kPartner = "{3B1D6E2A-7C44-4E1B-9A55-0D6F2B8C1E02}"_guid;

// The caption is the line at value minus start: with start 1, "2" gives the second line of
// nový/hotový, and with start 0, "1" gives velký. Kinds 1, 2 and 3 give captions in these tests,
// kind 4 does not.
class TDefinition : public TImplements<TInterfacedObject, IPmUserFieldDefinition> {
 public:
  TDefinition(Integer AKind, const String& AText, Integer AStart) : fKind(AKind), fText(AText), fStart(AStart) {}
  Integer GetKind() override { return fKind; }
  String GetEnumText() override { return fText; }
  Integer GetStartValue() override { return fStart; }

 private:
  Integer fKind;
  String fText;
  Integer fStart;
};

// One class's fields by name; "Partner" links to the partner class.
class TClassObject : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, TStub<IPmBusinessData>> {
 public:
  std::map<String, TPmBusinessFieldDescRecord> Fields;
  // ADesc points into the map itself, so it is good only as long as the entry exists. A missing
  // name sets it to null as well as returning false.
  bool FindFieldDesc(const String& AName, PPmBusinessFieldDescRecord& ADesc) override {
    auto it = Fields.find(AName);
    ADesc = it == Fields.end() ? nullptr : &it->second;
    return ADesc != nullptr;
  }
  bool FindFieldDesc(Integer, PPmBusinessFieldDescRecord&) override { return false; }
  // Any name but Partner throws. Nic.U_Stav must still end as the plain value, so this exception
  // may not escape from GetHiddenListText.
  TGUID GetFieldClassID(const String& AName) override {
    if (AName == u"Partner") return kPartner;
    throw Exception(u"no link " + AName);
  }
  // A null ADefinition is stored as it is, which makes a field with a description but no
  // definition. Adding a name again replaces its entry.
  void Add(const String& AName, IPtr<IInterface> ADefinition) {
    TPmBusinessFieldDescRecord desc;
    desc.Name = AName;
    desc.UserFieldDef2 = ADefinition;
    Fields[AName] = desc;
  }
};

class TSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>> {
 public:
  using TStub<IPmObjectSpace>::CreateObject;
  using TStub<IPmObjectSpace>::GetDummyObject;
  // The order counts: the second test reaches the order class as Classes[0] and the partner class
  // as Classes[1].
  std::vector<std::pair<TGUID, IPtr<TClassObject>>> Classes;
  IPtr<IPmBusinessObject> GetDummyObject(const TGUID& AClassID) override { return Find(AClassID); }
  IPtr<IPmBusinessObject> CreateObject(const TGUID& AClassID) override { return Find(AClassID); }

 private:
  // An unknown ID gives null. Both public methods end here, so a dummy and a created object are
  // the same shared instance.
  IPtr<IPmBusinessObject> Find(const TGUID& AClassID) {
    for (auto& [id, object] : Classes)
      if (id == AClassID) return IPtr<IPmBusinessObject>(static_cast<TStub<IPmBusinessObject>*>(object.get()));
    return nullptr;
  }
};

class HiddenListTest : public DBGridsFixture {
 public:
  void SetUp() override {
    DBGridsFixture::SetUp();
    auto order = IPtr<TClassObject>(New<TClassObject>());
    auto partner = IPtr<TClassObject>(New<TClassObject>());
    // U_Stav and Name share this definition, so when Name shows no caption the reason is its name,
    // not a different definition.
    auto states = IPtr<IInterface>(static_cast<IPmUserFieldDefinition*>(New<TDefinition>(1, u"nový\r\nhotový", 1)));
    order->Add(u"U_Stav", states);
    order->Add(u"U_Jiny", IPtr<IInterface>(static_cast<IPmUserFieldDefinition*>(New<TDefinition>(4, u"a", 1))));
    order->Add(u"U_Bez", nullptr);
    order->Add(u"Name", states);
    partner->Add(u"S_Typ", IPtr<IInterface>(static_cast<IPmUserFieldDefinition*>(New<TDefinition>(2, u"malý\r\nvelký", 0))));
    space->Classes = {{kOrder, order}, {kPartner, partner}};
    objects = New<TPmObjectDataSet>();
    objects->SetBusinessObjectCLSID(ZOZGuid::Pack(kOrder));
    source = New<TDataSource>(nullptr);
    source->SetDataSet(objects);
    MakeGrid();
    grid->OnGetObjectSpace = TPmOnGetObjectSpaceEvent(this, &HiddenListTest::SpaceOf);
  }
  void TearDown() override {
    // The grid goes before the source it reads from, and the source before its data set, so
    // nothing is left pointing at a freed object.
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(objects);
    DBGridsFixture::TearDown();
  }
  IPtr<IPmObjectSpace> SpaceOf(TObject*) { return IPtr<IPmObjectSpace>(space.get()); }
  // Each call adds another column to the same grid, so the cases of a test do not reuse an
  // extender or anything it may have kept.
  TPmColExtender* Counted(const String& AExpression) {
    TPmColExtender* ext = AddColumn()->ColExtender();
    ext->SetColumnType(udtCounted);
    ext->SetExpression(AExpression);
    return ext;
  }
  IPtr<TSpace> space{New<TSpace>()};
  TPmObjectDataSet* objects = nullptr;
};

TEST_F(HiddenListTest, CaptionsOfUserFieldsOnly) {
  struct Case {
    const char16_t* expression;
    const char16_t* value;
    const char16_t* shown;
  } cases[] = {
      {u"U_Stav", u"2", u"hotový"},
      {u"u_stav", u"1", u"1"},             // no such field in the class (names as the class has them)
      {u"Partner.S_Typ", u"1", u"velký"},  // through the linked class, starting at 0
      {u"Name", u"1", u"1"},               // not a user field
      {u"U_Stav + 1", u"1", u"1"},         // not a plain field path
      {u"U_Jiny", u"1", u"1"},             // a kind without an enumeration
      {u"Nic.U_Stav", u"1", u"1"},         // a link that does not resolve
  };
  for (const Case& c : cases) {
    TPmColExtender* ext = Counted(c.expression);
    // The failure message holds the first three characters of the expression, so every expression
    // needs at least three; U_Stav and U_Stav + 1 look the same in it.
    EXPECT_EQ(ext->GetHiddenListText(c.value), c.shown) << std::string(c.expression, c.expression + 3);
  }
  EXPECT_EQ(TPmColExtender::ResolveLinkedClassID(SpaceOf(nullptr), kOrder, u"Partner"), kPartner);
  // Partner resolves, but Nic then throws in the partner class; the result is the empty ID, not
  // the last class reached.
  EXPECT_EQ(TPmColExtender::ResolveLinkedClassID(SpaceOf(nullptr), kOrder, u"Partner.Nic"), TGUID{});
  // A user field whose description lacks its definition.
  EXPECT_THROW(Counted(u"U_Bez")->GetHiddenListText(u"1"), EAssertionFailed);
}

// Answers for the order class only: its extended user fields live in the common class.
class TUserFieldClasses : public TImplements<TPmApplicationContextExtension, IPmUserFieldClasses> {
 public:
  // Null for any other class leaves that class with its own definitions, which the Partner.X_Druh
  // case relies on.
  IPtr<IInterface> FindUserFieldClass(const TGUID& AClassID) override {
    return AClassID == kOrder ? IPtr<IInterface>(static_cast<IPmUserFieldClasses*>(this)) : nullptr;
  }
};

TEST_F(HiddenListTest, ExtendedUserFieldsOfTheCommonClass) {
  auto common = IPtr<TClassObject>(New<TClassObject>());
  // Start 1 and a single line of text mean that the value "1" shows the whole text, so the caption
  // tells which class it came from.
  auto def = [](const Char* AText) {
    return IPtr<IInterface>(static_cast<IPmUserFieldDefinition*>(New<TDefinition>(3, AText, 1)));
  };
  common->Add(u"X_Druh", def(u"společný"));
  common->Add(u"Y_Typ", def(u"ypsilon"));
  common->Add(u"U_Stav", def(u"nepoužitý"));
  space->Classes[0].second->Add(u"X_Druh", def(u"vlastní"));
  space->Classes[1].second->Add(u"X_Druh", def(u"partnerův"));
  // The common class is found through the same object space as the others, under its own fixed ID.
  space->Classes.push_back({kPmUserFieldsClassID, common});
  struct Case {
    const char16_t* expression;
    const char16_t* shown;
  } cases[] = {
      {u"X_Druh", u"společný"},
      {u"Y_Typ", u"ypsilon"},
      {u"U_Stav", u"nový"},              // only extended fields move
      {u"Partner.X_Druh", u"partnerův"},  // a class the context does not answer for
  };
  auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
  internals->RegisterExtension(IPmUserFieldClasses::IID, IPtr<IPmUserFieldClasses>(New<TUserFieldClasses>()).get());
  for (const Case& c : cases)
    EXPECT_EQ(Counted(c.expression)->GetHiddenListText(u"1"), c.shown) << std::string(c.expression, c.expression + 3);
  // The extension sits in the global context, not in the fixture, so it has to be taken out here
  // or it would go on answering after this test.
  internals->UnregisterExtension(IPmUserFieldClasses::IID, true);
  // Without the context's answer the class's own captions stay.
  EXPECT_EQ(Counted(u"X_Druh")->GetHiddenListText(u"1"), u"vlastní");
}

}  // namespace
