// The contracts over the fake host: keys definitions, the business-object caches, the list
// of monikers, object versions, and the fake host answering as the data layer relies on.
#include <gtest/gtest.h>

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uBusinessObjectCache.h"
#include "businessobjects/uDynammicSqlClass.h"
#include "businessobjects/uKeysDefinition.h"
#include "businessobjects/uListOfMonikers.h"
#include "businessobjects/uObjectCreationService.h"
#include "common/TestSupport.h"
#include "controls/uNCLDlgFunc.h"
#include "controls/uPmWaitWin.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// Identifier under which SetUp registers the fake class; the fixture tests pass it wherever a
// class is asked for.
constexpr TGUID kFirm = "{7A1E0C22-3B44-4D55-8E66-F77788990011}"_guid;

// Members not set here keep the record's defaults, and the type is text unless the caller gives
// one, as SetUp does for Limit.
TPmBusinessFieldDescRecord FirmField(const String& name, Integer code, TPmDataType type = dtString) {
  TPmBusinessFieldDescRecord f;
  f.Name = name;
  f.Code = code;
  f.DataType = type;
  return f;
}

// The SQL is the name behind the alias A, so Code gives "A.Code". DataType is not set and stays at
// the record's default.
TPmBusinessKeyDescRecord FirmKey(const String& name) {
  TPmBusinessKeyDescRecord k;
  k.SetName(name);
  k.SetSQL(u"A." + name);
  k.Map = 1;
  return k;
}

// Google Test builds a new fixture object for each test, so stored objects and the log start
// afresh and call counts need no reset. SetUp registers the class but stores no object; a test
// that needs one calls Store or saves its own.
class BusinessContracts : public ::testing::Test {
 protected:
  void SetUp() override {
    TFakeClassDef firm;
    firm.Clsid = kFirm;
    // Differs from kFirm, so a GetPersistCLSID that merely returned its argument would fail its
    // test.
    firm.PersistClsid = ZOZGuid::Unpack(u"000000000000000000000FIRM0");
    firm.DisplayTypeName = u"Firma";
    firm.Table = u"Firms";
    firm.Fields = {FirmField(u"Code", 1), FirmField(u"Name", 2), FirmField(u"Limit", 3, dtInteger)};
    // KeysDefinitions relies on there being exactly three keys here.
    firm.Keys = {FirmKey(u"Code"), FirmKey(u"Name"), FirmKey(u"Limit")};
    host.AddClass(firm);
  }
  // Counts the log lines that start with the text.
  int Calls(const std::string& prefix) {
    int n = 0;
    // rfind with position 0 matches only at the start of the line, and each match adds 1. A
    // shorter prefix counts more: "sql.GetStatement" takes in every such call, "sql.GetStatement
    // 13 1" only those logged with these arguments.
    for (const auto& l : host.Log.Lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // Locals of a test body are released before the fixture's members, so the host outlives the
  // caches and objects a test holds.
  TFakeHost host;
};

// The count is checked before the call with a null space, which has to stop at the assertion.
TEST_F(BusinessContracts, GetPersistCLSIDAsksTheDummyObject) {
  EXPECT_EQ(GetPersistCLSID(host.Space(), kFirm), host.Class(kFirm).PersistClsid);
  EXPECT_EQ(Calls("space.GetDummyObject"), 1);
  EXPECT_THROW(GetPersistCLSID(nullptr, kFirm), EAssertionFailed);
}

// The empty part between the two semicolons of "Code;;Name" is skipped, so two keys are asked for,
// in the order written.
TEST_F(BusinessContracts, KeysDefinitions) {
  auto def = CfxKeysDefinitionFactory::New(kFirm, u"Code;;Name", host.Space());
  TStringList names;
  // FillKeyNames must replace what the list holds; if it appended, the result would be
  // "stale,Code,Name".
  names.Add(u"stale");
  def->FillKeyNames(&names);
  EXPECT_EQ(names.CommaText(), u"Code,Name");
  EXPECT_EQ(host.Log.Lines.back(), "object.GetKeysStructure Code,Name");

  // A nil list asks with an empty one, which this class answers with all keys.
  auto all = CfxKeysDefinitionFactory::New(kFirm, static_cast<TStrings*>(nullptr), host.Space());
  // Three are the Code, Name and Limit keys registered in SetUp.
  EXPECT_EQ(all->GetKeyDescriptions()->Count(), 3);

  // Copies: the definition keeps its keys when the class's structure changes.
  auto copy = CfxKeysDefinitionFactory::New();
  copy->Assign(def);
  // The lookup ignores case, and index 1 follows the order of the request, Code before Name.
  EXPECT_EQ(copy->GetKeyDescriptions()->IndexOfName(u"name"), 1);
  // Assigning an empty definition must clear the two keys already held, not merge with them.
  copy->Assign(CfxKeysDefinitionFactory::New());
  EXPECT_EQ(copy->GetKeyDescriptions()->Count(), 0);
}

TEST_F(BusinessContracts, ObjectCacheLoadsOnceAndReloadsOnAnotherID) {
  String a = host.Store(kFirm, {{u"Code", u"A"}});
  TPmBusinessObjectCache cache;
  cache.ConnectToObjectSpace(host.Space());
  // The last argument decides what a missing object does: with true the result is empty, with
  // false PmError is raised, as the end of this test shows.
  auto first = cache.LoadBusinessObject(kFirm, a, true);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.LoadBusinessObject(kFirm, a, true), first);
  EXPECT_EQ(Calls("space.Load"), 1);

  // The cached copy now reports another ID: the entry is dropped and loaded anew.
  static_cast<TFakeBusinessObject*>(first.get())->LoadFrom(u"F000000099", TPmParameters(), 1);
  auto again = cache.LoadBusinessObject(kFirm, a, true);
  // The variable first still holds the old object, so its address cannot be reused and the
  // inequality proves a new instance.
  EXPECT_NE(again, first);
  EXPECT_EQ(again->GetOID(), a);
  EXPECT_EQ(Calls("space.Load"), 2);

  // Nothing loaded, nothing cached.
  EXPECT_FALSE(cache.LoadBusinessObject(kFirm, u"F000000777", true));
  // The one entry is the object loaded again above; a failed load neither adds an entry nor
  // removes one, whether it returns empty or throws.
  EXPECT_EQ(cache.Count(), 1);
  EXPECT_THROW(cache.LoadBusinessObject(kFirm, u"F000000777", false), PmError);
  EXPECT_EQ(cache.Count(), 1);
}

TEST_F(BusinessContracts, ObjectCacheHoldsTenThousand) {
  // One object more than the cache admits, so the last load of the filling pass has to push an
  // entry out.
  for (int i = 0; i < TPmBusinessObjectCache::MaxObjects + 1; ++i) host.Store(kFirm, {});
  TPmBusinessObjectCache cache;
  cache.ConnectToObjectSpace(host.Space());
  // Objects are loaded in the container's own order, so begin() is the first one loaded and
  // rbegin() the last. The two checks at the end depend on this.
  for (auto& [key, stored] : host.Objects) cache.LoadBusinessObject(kFirm, key.second, true);
  EXPECT_EQ(cache.Count(), TPmBusinessObjectCache::MaxObjects);
  // Taken after the filling pass, so the checks below measure only their own loads. The hit is
  // tried first because the miss loads again and changes the cache.
  int loads = Calls("space.Load");
  cache.LoadBusinessObject(kFirm, host.Objects.rbegin()->first.second, true);  // the newest stays
  EXPECT_EQ(Calls("space.Load"), loads);
  cache.LoadBusinessObject(kFirm, host.Objects.begin()->first.second, true);  // the oldest went
  EXPECT_EQ(Calls("space.Load"), loads + 1);
}

// All services are reached by casting the one load cache to its interfaces, so what is set through
// one must be visible through the others.
TEST_F(BusinessContracts, LoadCacheInterfaces) {
  String a = host.Store(kFirm, {{u"Code", u"A"}});
  IPtr<IPmBusinessObjectLoadCache> load(::New<TPmBusinessObjectLoadCache>());
  // Before a space is injected the getter answers with an empty pointer and does not throw.
  EXPECT_FALSE(AsIntf<IPmObtainObjectSpace>(load)->GetObjectSpace());
  AsIntf<IPmObjectSpaceInjection>(load)->SetObjectSpace(host.Space());
  EXPECT_EQ(AsIntf<IPmObtainObjectSpace>(load)->GetObjectSpace(), host.Space());

  auto object = load->LoadBusinessObject(kFirm, a, true);
  EXPECT_EQ(load->LoadBusinessObject(kFirm, a, true), object);
  auto internals = AsIntf<IPmBusinessObjectLoadCacheInternalServices>(load);
  EXPECT_EQ(internals->GetBusinessObjectCache()->Count(), 1);
  // Assigning null leaves the contents alone, so the count stays at 1.
  internals->AssignBusinessObjectLoadCache(nullptr);
  EXPECT_EQ(internals->GetBusinessObjectCache()->Count(), 1);

  // This cache lives on the stack and is destroyed before load, so the assignment must not take
  // ownership of it.
  TPmBusinessObjectCache other;
  internals->AssignBusinessObjectLoadCache(&other);
  // An empty source, unlike null, does replace the contents: the count goes from 1 to 0.
  EXPECT_EQ(internals->GetBusinessObjectCache()->Count(), 0);

  load->LoadBusinessObject(kFirm, a, true);
  load->ClearLoadedBusinessObjects();
  // The count is taken after clearing, so the one extra load shows that the object was no longer
  // cached.
  int loads = Calls("space.Load");
  load->LoadBusinessObject(kFirm, a, true);
  EXPECT_EQ(Calls("space.Load"), loads + 1);
}

TEST_F(BusinessContracts, ListOfMonikersIsAPlainList) {
  auto list = TPmListOfMonikers::New();
  EXPECT_EQ(list->GetCount(), 0);
  auto m = host.Space()->GetBusinessMoniker(kFirm, u"F000000001", false);
  list->Add(m);
  // The same moniker is added twice on purpose: the list does not filter duplicates, so the count
  // is 2.
  list->Add(m);
  EXPECT_EQ(list->GetCount(), 2);
}

// GetObjectVersion returns whether the row was found and hands the version back through its last
// argument.
TEST_F(BusinessContracts, ObjectVersionRunsTheStatement) {
  IPtr<IPmBusinessObject> object = host.Space()->CreateObject(kFirm);
  object->New();
  object->Save();
  object->Save();
  // A value no saved object here has, so a version that was never written would show.
  Integer version = -1;
  EXPECT_TRUE(CFxDynammicSqlClass::GetObjectVersion(host.Space(), u"Firms", object->GetOID(), version));
  // The object was saved twice after New, which gives version 2.
  EXPECT_EQ(version, 2);
  EXPECT_EQ(Calls("sql.GetStatement 13 1"), 1);

  version = -1;
  EXPECT_FALSE(CFxDynammicSqlClass::GetObjectVersion(host.Space(), u"Firms", u"F000000999", version));
  // When no row is found the caller's variable keeps its value.
  EXPECT_EQ(version, -1);

  // The name goes into the statement's text: anything but a plain identifier is refused first.
  for (const char16_t* bad : {u"Firms x", u"Firms'", u"Firms;DROP TABLE Firms", u"", u"1Firms", u"Firms\nx"}) {
    // The six names cover an inner space, a quote, a second statement, an empty name, a leading
    // digit and a line break.
    EXPECT_THROW(CFxDynammicSqlClass::GetObjectVersion(host.Space(), bad, object->GetOID(), version),
                 EArgumentException)
        << StringToUTF8(bad);
  }
  // Two statements are the lookup that found its row and the one that did not. The refused names
  // added none, so the check runs before a statement is requested.
  EXPECT_EQ(Calls("sql.GetStatement"), 2);
  EXPECT_TRUE(host.Space()->TableExists(u"Firms"));
}

TEST_F(BusinessContracts, FakeHostAnswersAsTheDataLayerRelies) {
  // Limit is stored as text but declared dtInteger, and is read back as the number 5 below.
  String a = host.Store(kFirm, {{u"Code", u"A"}, {u"Name", u"Alfa"}, {u"Limit", u"5"}});
  IPtr<IPmObjectSpace> space = host.Space();

  // Monikers load their object on demand and carry key values.
  auto moniker = space->GetBusinessMoniker(kFirm, a, false);
  // Must come before GetDisplayName, which needs the object's Name and so may load it.
  EXPECT_FALSE(moniker->IsLoaded());
  EXPECT_EQ(moniker->GetDisplayName(), u"Alfa");
  EXPECT_TRUE(moniker->GetBinded());
  EXPECT_EQ(moniker->GetCLSID(), kFirm);
  EXPECT_TRUE(space->GetBusinessMoniker(kFirm, u"0000000000", false)->GetIsNull());
  auto keys = AsIntf<IPmBusinessMonikerKeys>(moniker);
  TStringList values;
  values.Add(u"A");
  keys->SetKeys(&values);
  EXPECT_EQ(keys->GetKey(0), u"A");

  // Business data with data protection.
  IPtr<IPmBusinessObject> object = moniker->GetBusinessObject();
  auto* fake = static_cast<TFakeBusinessObject*>(object.get());
  // The set holds upper-case names, while the field is asked for as Limit below and still counts
  // as protected.
  fake->Protected.insert(u"LIMIT");
  auto data = AsIntf<IPmBusinessData>(object);
  TPmParameters row;
  TStringList fields;
  fields.SetCommaText(u"Code,Limit");
  data->GetFields(&fields, &row);
  IPtr<IRc<TPmParameters>> enabled;
  // True reports that something was excluded. Of the two fields in the row Limit is protected, so
  // enabled comes back with Code alone.
  ASSERT_TRUE(data->ExcludeDisabledFields(&row, enabled, false, false));
  EXPECT_EQ(enabled->Get()->Count(), 1);
  // With dpfmClear the fields missing from the enabled list are cleared in the row, so Limit reads
  // 0 although the object holds 5.
  data->FillValuesFromEnabledFields(&row, enabled->Get(), dpfmClear);
  EXPECT_EQ(row.ParamByName(u"Limit")->GetAsInteger(), 0);
  // The second argument lets protected fields through. With false the row is refused because it
  // contains Limit; with true the real value 5 returns.
  EXPECT_THROW(data->GetFieldValues(&row, false), EDataProtection);
  data->GetFieldValues(&row, true);
  EXPECT_EQ(row.ParamByName(u"Limit")->GetAsInteger(), 5);

  // Writing, state, validation in a transaction, saving.
  row.ParamByName(u"Code")->SetAsString(u"B");
  // Writes the whole row back, so Limit must hold its real value again by now; the 0 left by the
  // clearing would otherwise be written too.
  data->SetFieldValues(&row);
  EXPECT_TRUE(object->IsFieldChange(u"code"));
  // The same question by field code: 1 is the code SetUp gives to Code.
  EXPECT_TRUE(object->IsFieldChange(std::vector<Integer>{1}));
  EXPECT_FALSE(space->GetInTransaction());
  space->StartTransaction(taReadCommited);
  EXPECT_TRUE(space->GetInTransaction());
  EXPECT_TRUE(object->Validate());
  // Rolling back ends the transaction but keeps the object's pending change, which the Save that
  // follows still writes.
  space->RollBack();
  object->Save();
  EXPECT_EQ(object->GetVersion(), 2);
  EXPECT_EQ(space->Load(kFirm, a, false, sbocEnable)->GetFieldValueAsString(u"Code"), u"B");

  // New objects, the class, the context's services, a collection.
  IPtr<IPmBusinessObject> fresh = space->CreateObject(ZOZGuid::Pack(kFirm));
  fresh->New();
  EXPECT_TRUE(fresh->GetState() & ObjectStateBit(osNew));
  // Only the stored object counts; fresh is new and has not been saved.
  EXPECT_EQ(space->GetBusinessClass(kFirm)->ObjectCount(), 1);
  auto made = AsIntf<IPmObjectCreationService>(space->GetAppContext())->CreateObject(kFirm);
  EXPECT_TRUE(Supports(made.get(), IPmBusinessData::IID));
  IPtr<IPmMonikerFactory> factory;
  space->GetAppContext()->GetExtension(IPmMonikerFactory::IID, factory.out());
  EXPECT_EQ(factory->NewMoniker(nullptr, 1, kFirm, false, nullptr)->GetCLSID(), kFirm);
  EXPECT_TRUE(Supports(object.get(), IEntity::IID));

  IPtr<IPmBusinessMonikerCollection> collection(::New<TFakeMonikerCollection>(&host, kFirm));
  collection->ConnectToObjectSpace(IPtr<IInterface>(static_cast<IInterface*>(space.get())));
  collection->AddOID(a);
  // One member is added by ID and the other as an object not yet saved; the enumerator must give a
  // value for both, hence 2.
  collection->AddObject(fresh);
  EXPECT_EQ(collection->IndexOfOID(a), 0);
  // The enumerator starts before the first member, so MoveNext has to be called before GetCurrent.
  auto e = collection->GetEnumerator(nullptr);
  int n = 0;
  while (e->MoveNext()) n += e->GetCurrent() != nullptr;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(collection->GetObjectSpace(), space);
}

}  // namespace

namespace {

TEST(ObjectCreationService, CreatesTheClassRegisteredUnderTheGUID) {
  constexpr TGUID kRegistered = "{11D0C3A4-5B6E-4F70-8A91-B2C3D4E5F607}"_guid;
  constexpr TGUID kUnknown = "{11D0C3A4-5B6E-4F70-8A91-B2C3D4E5F608}"_guid;
  int made = 0;
  // The registration is shared by the whole process, and the lambda holds made by reference. It
  // must be removed before the test ends, or a later call would use a dead variable.
  CFxObjectCreation::RegisterClass(kRegistered, [&] {
    // The inner cast names one interface to go through, as a class with several interfaces can
    // have more than one IInterface base and a direct cast would then be ambiguous.
    ++made;
    return IPtr<IInterface>(static_cast<IInterface*>(static_cast<IPmBusinessObjectLoadCache*>(
        ::New<TPmBusinessObjectLoadCache>())));
  });
  IPtr<IPmApplicationContext> context(::New<TPmApplicationContext>(nullptr));
  IPtr<IPmObjectCreationService> service(::New<TPmObjectCreationService>());
  AsIntf<IPmApplicationContextInternals>(context)->RegisterExtension(IPmObjectCreationService::IID, service.get());

  // Asked as the data layer asks: by casting the context to the service's identifier.
  auto creation = AsIntf<IPmObjectCreationService>(context);
  auto a = creation->CreateObject(kRegistered);
  auto b = creation->CreateObject(kRegistered);
  // Each request runs the registered function again, so two calls give two objects and made
  // reaches 2.
  EXPECT_NE(a, b);
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(Supports(a.get(), IPmBusinessObjectLoadCache::IID));
  // An unregistered identifier raises an exception and does not return an empty pointer. The two
  // identifiers differ only in the last digit.
  EXPECT_THROW(creation->CreateObject(kUnknown), EClassNotFound);
  CFxObjectCreation::UnregisterClass(kRegistered);
  EXPECT_THROW(creation->CreateObject(kRegistered), EClassNotFound);
  AsIntf<IPmDisposable>(context)->Dispose();
}

// Plays the part of a factory the host brings itself. Only its identity is compared, so creating
// nothing is enough.
class THostClassFactory : public TACeImplements<TPmApplicationContextExtension, IPmClassFactory> {
  PM_CLASS_INLINE(THostClassFactory, u"THostClassFactory",
                  TACeImplements<TPmApplicationContextExtension, IPmClassFactory>)
 public:
  IPtr<IInterface> CreateObject(const TGUID&) override { return nullptr; }
};

// Tells by concrete type whether the context's creation service is the library's own; a host's
// factory gives null in the dynamic_cast and so false.
bool IsOurs(IPmApplicationContext* AContext) {
  return dynamic_cast<TPmObjectCreationService*>(AsIntf<IPmObjectCreationService>(AContext).get()) != nullptr;
}

TEST(ObjectCreationService, StandsOnTheGlobalContextOnlyWhereTheHostSuppliesNoClassFactory) {
  // Registered at start-up: the global context creates the process's classes.
  IPmApplicationContext* global = GetGlobalApplicationContext().get();
  ASSERT_TRUE(IsOurs(global));
  // False means that nothing was added, because the context already has a service.
  EXPECT_FALSE(RegisterObjectCreationService(global));

  // A host's own factory is kept, both against a second registration and an unregistration.
  IPtr<IPmApplicationContext> hosted(::New<TPmApplicationContext>(nullptr));
  IPtr<IPmClassFactory> host(::New<THostClassFactory>());
  AsIntf<IPmApplicationContextInternals>(hosted)->RegisterExtension(IPmClassFactory::IID, host.get());
  EXPECT_FALSE(RegisterObjectCreationService(hosted.get()));
  UnregisterObjectCreationService(hosted.get());
  // The factory was registered under IPmClassFactory but is found by asking for
  // IPmObjectCreationService, so both registration and unregistration have to recognise it as a
  // supplied service.
  EXPECT_EQ(AsIntf<IPmObjectCreationService>(hosted), host);

  // A bare context gets ours, and its child is served from the parent without a second one.
  IPtr<IPmApplicationContext> bare(::New<TPmApplicationContext>(nullptr));
  EXPECT_TRUE(RegisterObjectCreationService(bare.get()));
  EXPECT_TRUE(IsOurs(bare.get()));
  IPtr<IPmApplicationContext> child = AsIntf<IPmApplicationContextInternals>(bare)->CreateChildContext();
  EXPECT_FALSE(RegisterObjectCreationService(child.get()));
  UnregisterObjectCreationService(bare.get());
  IPtr<IPmObjectCreationService> none;
  // QueryExtension answers with false where the service is absent, so the check needs no
  // exception.
  EXPECT_FALSE(QueryExtension(bare.get(), none));
  // The child is disposed before its parent. The global context is not in the list because it goes
  // on serving the process.
  for (auto& c : {child, bare, hosted}) AsIntf<IPmDisposable>(c)->Dispose();
}

TEST(FakeDialogs, RecordTheBoxesAndWaitWindowsOfTheDataCode) {
  // Declared outside the block because the lines are compared after the fake dialogs have gone.
  TCallLog log;
  {
    // The fake stands in as the dialog service for the length of this block; afterwards
    // GetDialogService returns null again.
    TFakeDialogs dialogs(log);
    // One prepared answer: the first question takes the 7, and the second finds none left and gets
    // the fake's default 6.
    dialogs.Answers = {7};
    EXPECT_EQ(ShowMessageBox(u"Dotaz", u"Smazat?", ZOZMessageBox::mdConfirm, ZOZMessageBox::mdbYesNo, 0, 0,
                             nullptr, false, 0),
              7);
    EXPECT_EQ(ShowMessageBox(u"Dotaz", u"Znovu?", ZOZMessageBox::mdConfirm, ZOZMessageBox::mdbYesNo, 0, 0,
                             nullptr, false, 0),
              6);
    ShowMessageDialog(u"Chyba", u"Nelze", ZOZMessageBox::mdError, nullptr, false, 0);
    StartWaitWin(u"Kolekce", u"Řazení", 0);
    SetWaitWinText(u"Hotovo");
    StopWaitWin(100);
    // The wait-window object of packages goes the same way, even without a manager.
    IPtr<IPmWaitWinObject> wait = CFxWaitWinObjectFactory::New(nullptr);
    wait->Start(u"Balíček", u"Načítání", -1, 0);
    // The first wait window was already stopped, so the counter shows only the one just opened.
    EXPECT_EQ(dialogs.OpenWaitWins, 1);
    wait->Stop(100);
    EXPECT_EQ(dialogs.OpenWaitWins, 0);
  }
  EXPECT_EQ(GetDialogService(), nullptr);
  // The log keeps the order of calls and the texts, but not the numeric arguments such as the 100
  // given to the stop calls.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"box.Question Dotaz | Smazat?", "box.Question Dotaz | Znovu?",
                                                 "box.Message Chyba | Nelze", "wait.Start Kolekce | Řazení",
                                                 "wait.Text Hotovo", "wait.Stop", "wait.Start Balíček | Načítání",
                                                 "wait.Stop"}));
}

}  // namespace
