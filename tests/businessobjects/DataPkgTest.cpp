// Data packages: cookies and slots, values and keys, the key indexes with their wait-window
// texts, the package errors, the moniker release and clones.
#include <gtest/gtest.h>

#include "appservices/iInteractiveACe.h"
#include "appservices/iAppContextGlobal.h"
#include "backend/Backend.Db.Types.h"
#include "backend/uRepObj.h"
#include "backend/uData.h"
#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uDataPkg.h"
#include "persistence/uParams.h"
#include "common/TestSupport.h"
#include "runtime/uError.h"

namespace {

// Exercises a package of business object entries from the outside. Entries go in as value arrays,
// row buffers, parameters or monikers, and each accepted one gets a cookie by which the tests read
// it back. Indexes over the object ID and the described keys turn a key value into that cookie
// again, and they are built only on demand, so the order of adding, rebuilding and seeking
// matters. Fake dialogs write the wait-window texts into a shared log, which lets the tests
// compare whole sequences of events. Failures are compared by error code, and partly by message
// text.
TPmBusinessKeyDescRecord Key(const String& AName, const String& ADisplay, bool AUnique = false) {
  TPmBusinessKeyDescRecord k;
  k.SetName(AName);
  k.SetDisplayName(ADisplay);
  k.SetExpression(u"E_" + AName);
  k.DataType = ktString;
  if (AUnique) k.Flags = KeyFlagBit(kfUnique);
  return k;
}

// The error code a call raises, 0 for none.
template <class F>
Integer Code(F&& AFunc, String* AMessage = nullptr) {
  // Only PmError is turned into a code; another exception passes through and fails the test.
  // AMessage keeps its old text when nothing is raised.
  try {
    AFunc();
  } catch (const PmError& e) {
    if (AMessage) *AMessage = e.Message();
    return e.ErrorCode();
  }
  return 0;
}

// Walks the used cookies until a negative one ends the chain, so deleted slots do not show. Only
// key 0 is printed, and an entry without keys gets no colon part, as in "6=g ".
std::string Cookies(TPmMonikerPackage& P) {
  std::string r;
  for (Integer c = P.GetFirstCookie(); c >= 0; c = P.GetNextCookie(c))
    r += std::to_string(c) + "=" + Narrow(P.GetOID(c)) + (P.Item(c)->KeyCount() ? ":" + Narrow(P.GetKey(c, 0)) : "") +
         " ";
  return r;
}

// Accept is only ever narrowed here: an entry already refused stays refused, whatever its object
// ID.
struct TRejecter : TObject {
  String Reject;
  void Filter(TPmPackageItem* AItem, bool& Accept) { Accept = Accept && AItem->OID() != Reject; }
};

TEST(DataPkg, CookiesSlotsValuesAndClone) {
  TOwned<TPmMonikerPackage> p(New<TPmMonikerPackage>());
  for (const char16_t* id : {u"a", u"b", u"c", u"d", u"e", u"f"}) p->Add({String(u"k") + id, id}, 1);
  for (Integer c : {1, 3, 4}) p->Delete(c);
  // The cookies freed by deleting 1, 3 and 4 are not handed out again. Six adds used 0 to 5, so
  // this one gets 6; Count then covers all 7 slots, UsedItemCount only the 4 still filled.
  EXPECT_EQ(p->Add(u"g"), 6);
  EXPECT_EQ(p->Count(), 7);
  EXPECT_EQ(p->UsedItemCount(), 4);
  EXPECT_EQ(Cookies(*p), "0=a:ka 2=c:kc 5=f:kf 6=g ");
  for (Integer bad : {-1, 1, 7}) EXPECT_EQ(Code([&] { p->GetOID(bad); }), 3301) << bad;

  // The object ID in the third of four values; the others are keys 0, 1 and 2.
  Integer c = p->Add({u"x0", u"x1", u"ID", u"x3"}, 2);
  EXPECT_EQ(p->GetOID(c), u"ID");
  EXPECT_EQ(p->GetKey(c, 0) + p->GetKey(c, 1) + p->GetKey(c, 2), u"x0x1x3");
  // This entry carries keys 0 to 2, so reading position 3 raises 3307, while writing it raises a
  // different code, 3400.
  EXPECT_EQ(Code([&] { p->GetKey(c, 3); }), 3307);
  EXPECT_EQ(p->GetKey(6, 5), u"");  // keys never set read empty
  EXPECT_EQ(Code([&] { p->SetKey(c, 3, u"v"); }), 3400);
  p->Delete(c);

  // A clone closes the gaps: cookies 0, 2, 5 and 6 become 0 to 3, so a cookie of the source must
  // not be used on its copy. The keys definition is the same one in both.
  TOwned<TPmMonikerPackage> copy(p->Clone());
  EXPECT_EQ(Cookies(*copy), "0=a:ka 1=c:kc 2=f:kf 3=g ");
  EXPECT_EQ(copy->KeysDefinition(), p->KeysDefinition());

  TRejecter r;
  r.Reject = u"no";
  p->OnFilterItem = TPmFilterItemEvent(&r, &TRejecter::Filter);
  // A refused entry still uses up a cookie: the one equal to the old count stays invalid, and the
  // next accepted entry gets the one after it.
  const Integer before = p->Count();
  EXPECT_EQ(p->Add({u"k", u"no"}, 1), -1);
  EXPECT_FALSE(p->IsValidCookie(before));
  EXPECT_EQ(p->Add({u"k", u"yes"}, 1), before + 1);
}

// The row-buffer, entity-values and parameter forms all end in the array form, values as text.
TEST(DataPkg, AddFromRowsEntityValuesAndParameters) {
  TOwned<TPmMonikerPackage> p(New<TPmMonikerPackage>());
  auto* buffer = new TPmRowBuffer;
  // The reference-counted row keeps the buffer alive, so the test never deletes it and uses the
  // raw pointer only while row exists.
  IPtr<IRc<TPmRowBuffer>> row = NewRc(buffer);
  TPmRowBufferStructure* s = buffer->Structure();
  s->BeginUpdate();
  s->AddNewField()->Init(u"Code", dtString, 10);
  s->AddNewField()->Init(u"ID", dtString, 10);
  s->AddNewField()->Init(u"Qty", dtInteger, -1);
  s->CalculateRecordSize();
  s->EndUpdate();
  buffer->SetStrData(0, u"K1");
  buffer->SetStrData(1, u"F001");
  buffer->SetIntData(2, 42);
  // The second argument is the column holding the object ID. Column 1 gives F001, and the columns
  // left over close up into keys: K1 becomes key 0 and the integer 42 becomes key 1.
  Integer c = p->Add(buffer, 1);
  EXPECT_EQ(Cookies(*p), "0=F001:K1 ");
  EXPECT_EQ(p->GetKey(c, 1), u"42");

  buffer->SetStrData(1, u"F002");
  c = p->Add(TEntityValues::New(row, nullptr, TVec<TEntityValuesField>()));  // the "ID" column
  EXPECT_EQ(p->GetOID(c), u"F002");
  EXPECT_EQ(p->GetKey(c, 0) + p->GetKey(c, 1), u"K142");

  TPmParameters params;
  params.NewFromDataType(dtInteger, u"N")->SetAsInteger(7);
  params.NewFromDataType(dtString, u"ID")->SetAsString(u"F003");
  c = p->Add(&params, 1);
  EXPECT_EQ(p->GetOID(c), u"F003");
  EXPECT_EQ(p->GetKey(c, 0), u"7");
  // There are two parameters, so 1 is the last possible ID position. The refused call leaves no
  // entry behind: the three counted below are two from the buffer and one from the parameters.
  EXPECT_EQ(Code([&] { p->Add(&params, 2); }), 3400);
  EXPECT_EQ(p->UsedItemCount(), 3);
}

// The interactive extension as a test sets it.
class TFakeInteractive : public TImplements<TInterfacedObject, IPmInteractiveACe> {
 public:
  explicit TFakeInteractive(bool AInteractive) : fInteractive(AInteractive) {}
  void Lock() override {}
  void Unlock() override {}
  bool GetIsInteractive() override { return fInteractive; }
  void SetToNonInteractive() override { fInteractive = false; }
  bool GetSuppressMessages() override { return false; }
  void SetSuppressMessages(bool) override {}
  void CheckCanShowWindow(const String&, IPmCannotShowFormErrorMessage*) override {}

 private:
  // Can only go from true to false after construction, as SetToNonInteractive is its one writer.
  bool fInteractive;
};

TEST(DataPkg, AWaitWindowIsTakenOnlyInAnInteractiveProcess) {
  TCallLog log;
  TFakeDialogs dialogs{log};
  for (bool interactive : {true, false}) {
    TFakeHost host;
    host.Extensions.push_back(IPtr<IInterface>(static_cast<IPmInteractiveACe*>(New<TFakeInteractive>(interactive))));
    TOwned<TPmMonikerPackage> p(New<TPmMonikerPackage>()), other(New<TPmMonikerPackage>());
    const IPtr<IPmWaitWinObject> own = p->WaitWin();
    ASSERT_NE(own, other->WaitWin());
    p->ObjectSpace = host.Space();
    p->SetWaitWin(other->WaitWin());
    // Offering a foreign window to a non-interactive package raises nothing; the package just
    // keeps the window it had.
    EXPECT_EQ(p->WaitWin(), interactive ? other->WaitWin() : own) << interactive;
  }
}

// The profiler hooks bracket the sorting of each index, also when it fails.
struct TProfilerHooks : TObject {
  // Borrowed, and not set by a constructor, so a test has to assign it before the first hook can
  // fire.
  TCallLog* Log;
  void Enter(const String& AName) { Log->Add("enter " + Narrow(AName)); }
  void Exit(const String& AName) { Log->Add("exit " + Narrow(AName)); }
};

// Prepares a package with two described keys. The object ID has index 0, so key 0 (Code, unique)
// is index 1 and key 1 (Name, duplicates allowed) is index 2.
class DataPkgIndexes : public ::testing::Test {
 protected:
  void SetUp() override {
    p.reset(New<TPmMonikerPackage>());
    auto* keys = p->KeysDefinition()->GetKeyDescriptions();
    keys->Add(Key(u"Code", u"Kód", true));
    keys->Add(Key(u"Name", u"Název"));
  }
  // Declared before dialogs, which writes into it: members are built in this order and destroyed
  // in reverse, so the log outlives its writer.
  TCallLog log;
  TFakeDialogs dialogs{log};
  TOwned<TPmMonikerPackage> p;
};

TEST_F(DataPkgIndexes, BuiltOnFirstUseWithTheWaitWindowTexts) {
  // One more than 100000, so that loading reports twice: once at 100000 and once with the final
  // total.
  const Integer n = 100001;
  // The cookie, object ID and code all follow i, while i % 7 yields just seven names, n0 to n6, so
  // the Name index has to cope with many equal keys.
  for (Integer i = 0; i < n; ++i) p->Add({IntToStr(i), u"c" + IntToStr(i), u"n" + IntToStr(i % 7)}, 0);
  EXPECT_EQ(Code([&] { p->GetIndex(0); }), 3303);
  // All three indexes exist afterwards, but the log shows only the object ID index being loaded.
  // The sort opens its own window inside the loading one, hence two stops at the end.
  p->RebuildIndexes();
  EXPECT_EQ(p->IndexCount(), 3);
  const std::vector<std::string> idBuild = {
      "wait.Start Balíček -  | Načítání dat klíče - Primární klíč...",
      "wait.Text Načítání dat klíče - Primární klíč - 100000",
      "wait.Text Načítání dat klíče - Primární klíč - 100001",
      "wait.Start Balíček -  | Třídím klíč - Primární klíč",
      "wait.Stop",
      "wait.Stop"};
  EXPECT_EQ(log.Lines, idBuild);
  log.Lines.clear();
  // A described package shows the key's display name.
  p->Description = u"Sklad";
  p->RebuildIndexes();
  log.Lines.clear();
  // The first request by name, in which case is ignored, is what loads this index.
  TPmPackageIndex* name = p->IndexByName(u"NAME");
  EXPECT_EQ(log.Lines.front(), "wait.Start Balíček - Sklad | Načítání dat klíče - Název...");
  // 3304 means there is no such index, as 0 to 2 are the valid numbers; 3303 above meant the index
  // was not built yet.
  EXPECT_EQ(Code([&] { p->GetIndex(3); }), 3304);

  NativeInt ref = -1;
  EXPECT_TRUE(p->GetIndex(0)->SeekKey(u"90000", ref));
  EXPECT_EQ(ref, 90000);
  // Added, changed and deleted entries are kept in step with the active indexes.
  Integer c = p->Add({u"new", u"cNew", u"nX"}, 0);
  EXPECT_TRUE(name->SeekKey(u"nX", ref));
  EXPECT_EQ(ref, c);
  p->SetKey(c, 1, u"nY");
  EXPECT_FALSE(name->SeekKey(u"nX", ref));
  p->SetOID(c, u"renamed");
  EXPECT_TRUE(p->GetIndex(0)->SeekKey(u"renamed", ref));
  p->Delete(c);
  EXPECT_FALSE(name->SeekKey(u"nY", ref));
  EXPECT_FALSE(p->GetIndex(0)->SeekKey(u"renamed", ref));

  // A duplicate of the unique key, once its index is active: 3306, and no entry is left.
  p->IndexByName(u"Code");
  const Integer used = p->UsedItemCount();
  String msg;
  // c5 is already the code of entry 5. The object ID and the name of the refused entry are new, so
  // the seeks below would find them if any index had kept a part of it.
  EXPECT_EQ(Code([&] { p->Add({u"dup", u"c5", u"n"}, 0); }, &msg), 3306);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(msg.rfind(u"Do klíče Kód není možné přidat hodnotu.\r\n", 0), 0u);
  EXPECT_EQ(p->UsedItemCount(), used);
  EXPECT_FALSE(p->GetIndex(0)->SeekKey(u"dup", ref));
  EXPECT_FALSE(name->SeekKey(u"n", ref));
}

TEST_F(DataPkgIndexes, ProfilerHooksBracketTheSortEvenWhenItFails) {
  TProfilerHooks hooks;
  hooks.Log = &log;
  p->OnProfilerEnterProc = TPmOnProfilerProc(&hooks, &TProfilerHooks::Enter);
  p->OnProfilerExitProc = TPmOnProfilerProc(&hooks, &TProfilerHooks::Exit);
  // Equal object IDs are accepted while no index is built; the conflict comes out only when the
  // index is sorted.
  for (Integer i = 0; i < 2; ++i) p->Add(u"same");
  EXPECT_ANY_THROW(p->RebuildIndexes());  // object IDs are unique
  const std::vector<std::string> expected = {"wait.Start Balíček -  | Načítání dat klíče - Primární klíč...",
                                             "wait.Text Načítání dat klíče - Primární klíč - 2",
                                             "enter Index_DoEndBuild",
                                             "wait.Start Balíček -  | Třídím klíč - Primární klíč",
                                             "wait.Stop",
                                             "exit Index_DoEndBuild",
                                             "wait.Stop"};
  EXPECT_EQ(log.Lines, expected);
}

// 3305 names the class by the description its descriptor has in the repository.
TEST(DataPkg, AMissingKeyNamesTheClassDescription) {
  TGlobalRepository repository;
  constexpr TGUID kClass = "{7D2E6F43-9055-4C66-B177-C88899AA0022}"_guid;
  {
    // The inner block ends the descriptor's life after Flush, before the package needs the
    // description for its error text.
    TOwned<TPmClassDescriptor> d(New<TPmClassDescriptor>(GetGlobalApplicationContext()));
    ASSERT_TRUE(d->Open(kClass, toWriteOnly));
    d->SetDescription(u"Skladová karta");
    d->Flush();
  }
  TOwned<TPmMonikerPackage> p(New<TPmMonikerPackage>());
  p->BusinessObjectCLSID = kClass;
  const Integer c = p->Add(u"a");
  String msg;
  EXPECT_EQ(Code([&] { p->GetKeyByName(u"Missing", c); }, &msg), 3305);
  EXPECT_EQ(msg, u"V package není klíč Missing (Skladová karta)");
}

TEST_F(DataPkgIndexes, ClearDeactivateAndKeyLookups) {
  for (const char16_t* id : {u"a", u"b"}) p->Add({id, String(u"c") + id, String(u"n") + id}, 0);
  p->RebuildIndexes();
  // Kept to show later that Clear empties the index without replacing the object.
  TPmPackageIndex* id = p->GetIndex(0);
  p->Clear();
  EXPECT_EQ(Code([&] { p->GetIndex(0); }), 3303);
  p->Add({u"z", u"cz", u"nz"}, 0);
  p->RebuildIndexes();
  EXPECT_EQ(p->GetIndex(0), id);  // the index objects are reused
  // Expressions are compared without case. The result is an index number, so Name gives 2 although
  // it is key 1.
  EXPECT_EQ(p->GetIndexByExpression(u"e_name"), 2);
  EXPECT_EQ(p->GetKeyIndexByExpression(u"E_none"), -1);
  p->DeactivateIndexes();
  // Clear restarted the cookies, so 0 is the entry z. The index is inactive by now and goes on
  // answering with it, which is why a deactivated index must not be relied on after changes.
  p->Delete(0);
  NativeInt ref;
  EXPECT_TRUE(id->SeekKey(u"z", ref));  // not touched any more

  Integer c = p->Add({u"y", u"cy", u"ny"}, 0);
  EXPECT_EQ(p->GetKeyByName(u"name", c), u"ny");
  EXPECT_EQ(p->GetKeyByExpression(u"E_CODE", c), u"cy");
  String msg;
  EXPECT_EQ(Code([&] { p->GetKeyByName(u"Missing", c); }, &msg), 3305);
  EXPECT_EQ(msg, u"V package není klíč Missing ()");
  EXPECT_EQ(Code([&] { p->GetKeyByExpression(u"X", c); }, &msg), 3305);
  EXPECT_EQ(msg, u"V package není klíč Expression=X ()");
  // The extra first argument is only a label for the message: it opens the text, and the ordinary
  // 3305 message follows after a blank line.
  EXPECT_EQ(Code([&] { p->GetKeyByName(u"Cena", u"Missing", c); }, &msg), 3305);
  EXPECT_EQ(msg.rfind(u"Není možné filtrovat za \"Cena\".", 0), 0u);
  EXPECT_NE(msg.find(u"\r\n\r\nV package není klíč Missing ()"), String::npos);
  // Name is a valid key, so the code reported is the one for the bad cookie.
  EXPECT_EQ(Code([&] { p->GetKeyByName(u"Cena", u"Name", 99); }), 3301);
}

TEST(DataPkgMonikers, IdleMonikersAreReleasedOldestFirst) {
  TFakeHost host;
  TOwned<TPmMonikerPackage> p(New<TPmMonikerPackage>());
  p->ObjectSpace = host.Space();
  p->MaxMonikers = 3;
  p->MinMonikers = 1;
  for (const char16_t* id : {u"1", u"2", u"3", u"4", u"5"}) p->Add(String(id));
  for (Integer c = 0; c < 3; ++c) {
    // The returned moniker is dropped at once, which leaves the package as its only holder and
    // makes it releasable.
    EXPECT_EQ(p->GetMoniker(c)->GetOID(), p->GetOID(c));
    EXPECT_EQ(p->OpenedCount(), c + 1);
  }
  // A fourth moniker would exceed MaxMonikers, so idle ones are released down to MinMonikers, here
  // 1, and the one just asked for is kept.
  p->GetMoniker(3);
  EXPECT_EQ(p->OpenedCount(), 1);
  EXPECT_FALSE(p->Item(0)->Moniker());
  EXPECT_TRUE(p->Item(3)->Moniker());
  p->GetMoniker(4);
  EXPECT_EQ(p->OpenedCount(), 2);

  // A moniker that a caller still holds stays.
  IPtr<IPmBusinessMoniker> held = p->GetMoniker(0);
  // Monikers 3, 4 and 0 are open, so this one passes the limit again. 3 and 4 go, but 0 is held by
  // the test, which leaves two open, more than MinMonikers.
  p->GetMoniker(1);
  EXPECT_EQ(p->OpenedCount(), 2);
  p->GetMoniker(2);
  EXPECT_EQ(p->Item(0)->Moniker(), held);
  EXPECT_FALSE(p->Item(3)->Moniker());
}

TEST(DataPkgMonikers, AMonikerEntryReadsItsKeysFromItsObject) {
  TFakeHost host;
  constexpr TGUID kClass = "{0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0}"_guid;
  TFakeClassDef cls;
  cls.Clsid = kClass;
  TPmBusinessFieldDescRecord f;
  f.Name = u"Code";
  f.Code = 1;
  f.DataType = dtString;
  cls.Fields = {f};
  host.AddClass(cls);
  const String oid = host.Store(kClass, {{u"Code", u"K-7"}});
  TOwned<TPmMonikerPackage> p(New<TPmMonikerPackage>());
  p->ObjectSpace = host.Space();
  p->BusinessObjectCLSID = kClass;
  TPmBusinessKeyDescRecord k = Key(u"Code", u"Kód");
  // Replaces the E_Code that the helper sets: the key is read from the object by its expression,
  // and the class has a field Code.
  k.SetExpression(u"Code");
  p->KeysDefinition()->GetKeyDescriptions()->Add(k);
  // No key values are passed with the moniker, so the K-7 expected below can come only from the
  // stored object.
  Integer c = p->Add(host.Space()->GetBusinessMoniker(kClass, oid, false));
  EXPECT_EQ(p->GetOID(c), oid);
  EXPECT_EQ(p->GetKey(c, 0), u"K-7");
  IPtr<IPmBusinessMoniker> m = p->GetMonikerWithKeys(c);
  EXPECT_EQ(AsIntf<IPmBusinessMonikerKeys>(m)->GetKey(0), u"K-7");
}

}  // namespace
