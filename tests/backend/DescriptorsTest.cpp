// Repository descriptors over the storage fake: open, read, write, the two brackets, the
// conversion of open errors, refused writes, non-native clients and ExportProperties.
#include <gtest/gtest.h>

#include <functional>

#include "backend/support/FakeStorage.h"
#include "backend/uDescriptors.h"
#include "backend/uNonNativeClient.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/system/PropInfo.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {

using Lines = std::vector<std::string>;

// A versioned descriptor whose open can be made to raise, with published properties of
// every kind ExportProperties knows and of kinds it refuses.
enum TProbeKind : uint8_t { pkOne, pkTwo };

// Saves the inherited part followed by Text, so two probes with different texts give different
// bytes. The public fields let a test steer the open and supply the values of the published
// properties.
class TProbeDescriptor : public TPmVersionStreamedDescriptor {
  PM_CLASS_INLINE(TProbeDescriptor, u"TProbeDescriptor", TPmVersionStreamedDescriptor)
 public:
  explicit TProbeDescriptor(const IPtr<IPmApplicationContext>& c) : TPmVersionStreamedDescriptor(c) {
    fList = New<TStringList>();
    fTree = New<TPmParameters>();
  }
  // Only the list and the tree belong to the probe. Object is borrowed and must not be freed here:
  // one test points it at the probe itself.
  ~TProbeDescriptor() override {
    FreeObj(fList);
    FreeObj(fTree);
  }
  // Open appends a backslash and the ID to this key, so P1 is kept under \PROBES\P1.
  String GetDescriptorKey() override { return u"\\PROBES"; }
  // Leaves a visible mark, so a test can tell a cleared descriptor from one whose open never got
  // this far, where Text is still empty.
  void ClearData() override { Text = u"cleared"; }
  // Must read in the order WriteData writes, the inherited part first and Text second; otherwise
  // the stream no longer matches.
  void ReadData(TPmReader* r) override {
    inherited::ReadData(r);
    Text = r->ReadString();
  }
  void WriteData(TPmWriter* w) override {
    inherited::WriteData(w);
    w->WriteString(Text);
  }
  // Raises before the inherited open has done anything, but still inside Open, so the exception
  // takes the same path as a real open error.
  bool DoOpen(TPmTypeOpen t) override {
    if (Raise) Raise();
    return inherited::DoOpen(t);
  }
  bool SupportsNonNativeClient() override { return NonNative; }

  String Text;
  // Empty means a normal open; otherwise it is called at the start of DoOpen and is expected to
  // throw.
  std::function<void()> Raise;
  bool NonNative = false;
  Integer Number = 7;
  TObject* Object = nullptr;
  TStringList* fList;
  TPmParameters* fTree;
};

// Every test gets a new context, storage and log, so stored values and logged calls don't carry
// over. The class registration does, and so do the published properties and the client language,
// which tests must undo themselves.
class BackendDescriptors : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;  // the stream's registry lives as long as the units
    if (!registered) RegisterPersistentClass(60001, TProbeDescriptor::StaticClass());
    registered = true;
    fContext = ::New<TFakeStorageContext>();
    fStorage = ::New<TFakeStorage>(&fLog);
    fContext->Local = fStorage;
  }
  IPtr<IPmApplicationContext> Ctx() { return IPtr<IPmApplicationContext>(fContext.get()); }
  // Takes the log and leaves it empty, so each look sees only the calls made since the one before.
  Lines Calls() { return std::exchange(fLog.Lines, {}); }
  // The calls since the last look that begin with prefix.
  int Count(const std::string& prefix) {
    // Goes through Calls and therefore empties the whole log, not just the lines it counts. A line
    // matches if it equals the prefix or continues with a blank, so "Open" doesn't count a longer
    // name that starts the same way.
    int n = 0;
    for (const std::string& l : Calls()) n += l == prefix || l.rfind(prefix + " ", 0) == 0;
    return n;
  }
  // The same bytes a flush stores under "Data", which lets tests prepare stored descriptors
  // without a write open.
  Variant DataOf(TPmPersistent* d) { return d->SaveToVariant(); }

  // Declared before the storage, which holds a pointer to it: members are destroyed in reverse
  // order, so the log outlives the fixture's own references.
  TCallLog fLog;
  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
};

// Runs the call and hands back the PmError it raised. Another exception type isn't caught and
// fails the test by itself. If nothing is raised, a failure is recorded and an empty error
// returned, so the caller's checks still run. The result of the call is ignored.
PmError OpenError(TPmCustomDescriptor* d, const std::function<bool()>& open) {
  try {
    open();
  } catch (const PmError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return PmError();
}

}  // namespace

// Follows one descriptor from a write open through nested updates to the stored bytes, then reads
// them back with a second descriptor.
TEST_F(BackendDescriptors, WritesOnceAtTheOutermostEndUpdateAndReadsBack) {
  TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
  ASSERT_TRUE(d->Open(u"P1", toWriteOnly));
  EXPECT_EQ(d->DefaultKey(), u"\\PROBES\\P1");
  EXPECT_EQ(Count("Set_RootKey"), 0) << "a write open reads nothing";
  d->Text = u"hello";
  // Two begins raise the count to 2. The first end lowers it to 1 and writes nothing; the second
  // reaches 0 and flushes.
  d->BeginUpdate();
  d->BeginUpdate();
  d->EndUpdate();
  EXPECT_EQ(Count("WriteValuesEx"), 0);
  d->EndUpdate();
  // The full log is compared, so an additional read, write or second Open would show up here. The
  // count of WriteValuesEx above has already emptied everything earlier.
  EXPECT_EQ(Calls(), (Lines{"Open", "Set_RootKey 0", "Set_RootKey 0", "WriteValuesEx \\PROBES\\P1 1 0 Data", "Close"}))
      << "one facade for the flush, freed after it";
  // An end without a begin on a descriptor open for writing is ignored: it raises nothing and
  // doesn't write again.
  d->EndUpdate();
  EXPECT_EQ(Calls(), Lines{});
  EXPECT_FALSE(d->HasRepository());
  // What was stored has to match, byte for byte, what the descriptor saves of itself now.
  EXPECT_EQ(fStorage->Get(ROOT, u"\\PROBES\\P1", u"Data")->Data.AsBytes(), DataOf(d.get()).AsBytes());

  TOwned<TProbeDescriptor> r(::New<TProbeDescriptor>(Ctx()));
  ASSERT_TRUE(r->Open(u"P1", toReadOnly));
  EXPECT_TRUE(r->IsOpen());
  EXPECT_EQ(r->Text, u"hello");
  EXPECT_EQ(r->ReadVersion(), 1);
  EXPECT_EQ(r->ID(), u"P1");
  // Read-only refuses both brackets and keeps its count.
  struct Case {
    std::function<void()> call;
    Integer code;
    String text;
  };
  // The two brackets fail with different codes and texts, both fatal. The refusal comes before any
  // counting, so the count stays at 0 and a failed begin needs no matching end.
  for (const Case& c : {Case{[&] { r->BeginUpdate(); }, 1801, u"TypeOpenInBeginUpdate"},
                        Case{[&] { r->EndUpdate(); }, 1802, u"TypeOpenInEndUpdate"}}) {
    try {
      c.call();
      ADD_FAILURE();
    } catch (const PmError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), c.text);
      EXPECT_EQ(e.Severity(), esFatal);
    }
    EXPECT_EQ(r->UpdateCount(), 0);
  }
}

// A missing key and a key without usable data are different results. With no key, Open returns
// false and leaves Text and ID untouched. If the key exists but "Data" is absent or holds no
// bytes, Open succeeds, ClearData runs and the ID is set.
TEST_F(BackendDescriptors, OpeningForReadingWhatIsNotThere) {
  fStorage->Put(ROOT, u"\\PROBES\\NoData", u"Other", Variant(1));
  fStorage->Put(ROOT, u"\\PROBES\\NotBytes", u"Data", Variant(u"text"));
  struct Case {
    const char* id;
    bool result;
    const char* text;
    const char* idAfter;
  };
  const Case cases[] = {
      {"Missing", false, "", ""},
      {"NoData", true, "cleared", "NoData"},
      {"NotBytes", true, "cleared", "NotBytes"},
  };
  for (const Case& c : cases) {
    TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
    EXPECT_EQ(d->Open(UTF8ToString(c.id), toReadOnly), c.result) << c.id;
    EXPECT_EQ(d->IsOpen(), c.result) << c.id;
    EXPECT_EQ(d->Text, UTF8ToString(c.text)) << c.id;
    EXPECT_EQ(d->ID(), UTF8ToString(c.idAfter)) << c.id;
  }
  // Throws away the log of the loop above, so the next check sees only what OpenParams does.
  Calls();
  TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
  EXPECT_FALSE(d->OpenParams(toReadOnly, ROOT, u""));
  EXPECT_EQ(Calls(), Lines{}) << "an empty key touches no repository";
}

// Error 1711 has to reach the caller unchanged. Other errors are wrapped as 1805 with the key in
// front of the original message. The source class name is filled only for an exception that wasn't
// a PmError.
TEST_F(BackendDescriptors, OpenErrorsBecome1805ExceptThe1711) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    Integer code;
    String message;
    String source;
  };
  // Ends in a line break, so the original message stands on a line of its own, as in the key line
  // followed by "bad".
  const String prefix = u"Nejde otevřít klíč \\PROBES\\X.\r\n";
  const Case cases[] = {
      {"1711 passes", [] { throw PmError(1711, u"relogin", esSerious); }, 1711, u"relogin", u""},
      {"other PmError", [] { throw PmError(5, u"inner", esSerious); }, 1805, prefix + u"inner", u""},
      {"plain exception", [] { throw EConvertError(u"bad"); }, 1805, prefix + u"bad", u"EConvertError"},
  };
  for (const Case& c : cases) {
    TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
    d->Raise = c.raise;
    PmError e = OpenError(d.get(), [&] { return d->Open(u"X", toReadOnly); });
    EXPECT_EQ(e.ErrorCode(), c.code) << c.name;
    EXPECT_EQ(e.Message(), c.message) << c.name;
    EXPECT_EQ(e.SourceClassName(), c.source) << c.name;
  }
  // Bytes of another class or broken bytes in "Data" are stream errors, reported the same way.
  TOwned<TPmParameters> other(::New<TPmParameters>());
  // Valid stream bytes, but of a TPmParameters, so reading them into a TProbeDescriptor has to
  // fail on the class.
  fStorage->Put(ROOT, u"\\PROBES\\Other", u"Data", other->SaveToVariant());
  fStorage->Put(ROOT, u"\\PROBES\\Broken", u"Data", Variant::FromBytes({0x02, 0x4D, 0x02}));
  for (const char16_t* id : {u"Other", u"Broken"}) {
    TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
    PmError e = OpenError(d.get(), [&] { return d->Open(id, toReadOnly); });
    EXPECT_EQ(e.ErrorCode(), 1805) << Narrow(id);
    // Searching backwards from position 0 can only match at the start. Just the prefix is
    // compared, because the stream's own message follows it.
    EXPECT_EQ(e.Message().rfind(u"Nejde otevřít klíč \\PROBES\\" + String(id) + u".\r\n", 0), 0u) << Narrow(id);
  }
}

// The storage accepts the open and refuses only the write, so the error appears at Flush. It is
// still reported as 1805 with the key, for a descriptor that writes its data as bytes and for one
// that writes parameters.
TEST_F(BackendDescriptors, RefusedWritesAreReported) {
  fStorage->RefuseWrites = true;
  TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
  ASSERT_TRUE(d->Open(u"R", toWriteOnly));
  // The callable must return a bool, hence the fixed true after Flush; OpenError doesn't look at
  // it.
  PmError e = OpenError(d.get(), [&] {
    d->Flush();
    return true;
  });
  EXPECT_EQ(e.ErrorCode(), 1805);
  EXPECT_EQ(e.Message(), u"Nejde otevřít klíč \\PROBES\\R.\r\nÚložiště zápis odmítlo.");
  EXPECT_FALSE(d->IsOpen()) << "the refused write closes the descriptor";
  // The facade bracket must be closed on the error path too, or the count would stay above 0 and
  // keep the facade.
  EXPECT_EQ(d->RepositoryCount(), 0);

  TOwned<TPmCustomDescriptor> p(::New<TPmCustomDescriptor>(Ctx()));
  ASSERT_TRUE(p->OpenParams(toWriteOnly, CURRENT_USER, u"\\Params"));
  p->Params()->NewFromDataType(dtString, u"A")->SetAsString(u"a");
  e = OpenError(p.get(), [&] {
    p->Flush();
    return true;
  });
  EXPECT_EQ(e.ErrorCode(), 1805);
  EXPECT_EQ(e.Message(), u"Nejde otevřít klíč \\Params.\r\nÚložiště zápis odmítlo.");
}

// Each member is stored as a value under its own name, all in one write. The names are joined with
// a semicolon after each, so "A;B;C;D;" has an empty fifth part, and the data array has a fifth
// element to go with it.
TEST_F(BackendDescriptors, ParameterStyleFlushWritesNamesAndOneElementMore) {
  TOwned<TPmCustomDescriptor> p(::New<TPmCustomDescriptor>(Ctx()));
  // Flushing with no members is allowed even before an open, and it doesn't touch the storage.
  p->Flush();
  EXPECT_EQ(Calls(), Lines{}) << "no members, no write";
  ASSERT_TRUE(p->OpenParams(toWriteOnly, CURRENT_USER, u"\\Params"));
  p->Params()->NewFromDataType(dtString, u"A")->SetAsString(u"a");
  p->Params()->NewFromDataType(dtInteger, u"B")->SetAsInteger(2);
  p->Params()->NewFromDataType(dtBoolean, u"C")->SetAsBoolean(true);
  p->Params()->NewFromDataType(dtCurrency, u"D")->SetAsCurrency(Currency::FromScaled(15000));
  p->BeginUpdate();
  p->EndUpdate();
  EXPECT_EQ(Calls(), (Lines{"Open", "Set_RootKey 1", "Set_RootKey 1", "WriteValuesEx \\Params 1 1 A;B;C;D;", "Close"}));
  const Variant& v = fStorage->LastWritten;
  // Four members use the indexes 0 to 3; the high bound of 4 is the additional element, which
  // stays varEmpty.
  ASSERT_EQ(v.ArrayHighBound(1), 4);
  const TVarType types[] = {varOleStr, varInteger, varBoolean, varCurrency, varEmpty};
  for (Integer i = 0; i <= 4; ++i) EXPECT_EQ(v.GetElement({i}).VarType(), types[i]) << i;
  EXPECT_EQ(fStorage->Get(CURRENT_USER, u"\\Params", u"B")->Data.AsInteger(), 2);
  // Closing also empties the parameters and forgets the key, so the descriptor keeps nothing from
  // this open.
  p->Close();
  EXPECT_EQ(p->Params()->Count(), 0);
  EXPECT_EQ(p->DefaultKey(), u"");
}

// The count goes 1, 2, 1, 0. The second begin reuses the facade of the first, which is freed only
// when the count gets back to 0. One more end leaves it at 0 instead of going negative, and the
// storage was opened once in all.
TEST_F(BackendDescriptors, RepositoryBracketsShareOneFacade) {
  TOwned<TPmCustomDescriptor> d(::New<TPmCustomDescriptor>(Ctx()));
  EXPECT_TRUE(d->BeginRepository());
  TPmRepository* first = d->Repository();
  EXPECT_TRUE(d->BeginRepository());
  EXPECT_EQ(d->Repository(), first);
  d->EndRepository();
  EXPECT_TRUE(d->HasRepository());
  d->EndRepository();
  EXPECT_FALSE(d->HasRepository());
  d->EndRepository();
  EXPECT_EQ(d->RepositoryCount(), 0);
  EXPECT_EQ(Count("Open"), 1);
}

// With a client language set, a descriptor that supports it reads the copy whose key is \LANG\cs
// followed by its normal key. Writing is refused for such a descriptor, but not for one without
// that support.
TEST_F(BackendDescriptors, NonNativeClientsReadTheLanguageCopyAndMayNotWrite) {
  fStorage->Put(ROOT, u"\\PROBES\\L", u"Data", Variant());
  fStorage->Put(ROOT, u"\\PROBES\\Own", u"Data", Variant());
  // Never opened; it only produces the stored bytes. Text is changed between the saves, so the
  // native data and the copy can be told apart.
  TOwned<TProbeDescriptor> w(::New<TProbeDescriptor>(Ctx()));
  w->Text = u"native";
  fStorage->Put(ROOT, u"\\PROBES\\L", u"Data", DataOf(w.get()));
  fStorage->Put(ROOT, u"\\PROBES\\Own", u"Data", DataOf(w.get()));
  w->Text = u"czech copy";
  fStorage->Put(ROOT, u"\\LANG\\cs\\PROBES\\L", u"Data", DataOf(w.get()));

  // This setting is static, not part of the context, so it would last into later tests.
  // DeleteClient at the end takes it back.
  CFxNonNativeClient::SetClientLanguage(u"en");
  struct Case {
    const char16_t* id;
    bool supports;
    const char16_t* text;
    const char16_t* key;
  };
  // L has a copy and reads it. Own has none and falls back to its normal key. The last row ignores
  // the existing copy because the descriptor doesn't support it. DefaultKey names the key that was
  // really read.
  const Case cases[] = {
      {u"L", true, u"czech copy", u"\\LANG\\cs\\PROBES\\L"},
      {u"Own", true, u"native", u"\\PROBES\\Own"},
      {u"L", false, u"native", u"\\PROBES\\L"},
  };
  for (const Case& c : cases) {
    TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
    d->NonNative = c.supports;
    ASSERT_TRUE(d->Open(c.id, toReadOnly));
    EXPECT_EQ(d->Text, c.text);
    EXPECT_EQ(d->DefaultKey(), c.key);
  }
  TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
  d->NonNative = true;
  PmError e = OpenError(d.get(), [&] { return d->Open(u"L", toWriteOnly); });
  EXPECT_EQ(e.ErrorCode(), 1805);
  // The reason comes after the usual 1805 prefix, so it is searched for rather than compared as a
  // whole.
  EXPECT_NE(e.Message().find(u"Descriptor TProbeDescriptor nepodporuje zápis v režimu cizojazyčného klienta"),
            String::npos);
  // The same object can be opened again after the refused open.
  d->NonNative = false;
  EXPECT_TRUE(d->Open(u"L", toWriteOnly)) << "a descriptor without language copies writes";
  CFxNonNativeClient::DeleteClient();
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());
}

namespace {
// Registers the seven basic properties with the extra ones behind them. A new call replaces the
// earlier set: the test depends on Obj being gone once Big is registered.
void RegisterProbeProperties(std::vector<TPropInfo> extra) {
  // Static because the registration outlives this call and the Kind property is given its address.
  static TTypeInfo kind = MakeEnumTypeInfo(u"TProbeKind", {u"pkOne", u"pkTwo"});
  std::vector<TPropInfo> props = {
      PublishedProperty<TProbeDescriptor>(u"Number", [](const TProbeDescriptor* d) { return d->Number; }),
      PublishedProperty<TProbeDescriptor>(u"Text", [](const TProbeDescriptor* d) { return d->Text; }),
      PublishedProperty<TProbeDescriptor>(u"Flag", [](const TProbeDescriptor*) { return true; }),
      PublishedProperty<TProbeDescriptor>(u"Kind", &kind, [](const TProbeDescriptor*) { return pkTwo; }),
      PublishedProperty<TProbeDescriptor>(u"Ratio", [](const TProbeDescriptor*) { return 0.5; }),
      PublishedProperty<TProbeDescriptor>(u"List", [](const TProbeDescriptor* d) { return d->fList; }),
      PublishedProperty<TProbeDescriptor>(u"Tree", [](const TProbeDescriptor* d) { return d->fTree; }),
  };
  // The extra ones go last, so the basic properties have already been exported when an extra one
  // raises.
  for (TPropInfo& p : extra) props.push_back(std::move(p));
  RegisterPublishedProperties(TProbeDescriptor::StaticClass(), std::move(props));
}
}  // namespace

// The crate gets one parameter per property in registration order, with ID from the base class in
// front. An enum arrives as its name, a string list as text with CRLF after each line, and a
// parameter tree as its saved bytes.
TEST_F(BackendDescriptors, ExportPropertiesCopiesPublishedPropertiesInOrder) {
  TOwned<TProbeDescriptor> d(::New<TProbeDescriptor>(Ctx()));
  d->SetID(u"ID1");
  d->Text = u"t";
  d->fList->Add(u"a");
  d->fTree->NewFromDataType(dtInteger, u"m")->SetAsInteger(3);
  RegisterProbeProperties({});
  TOwned<TPmParameters> crate(::New<TPmParameters>());
  d->ExportProperties(crate.get());
  const std::pair<const char16_t*, TPmDataType> expected[] = {
      {u"ID", dtString},  {u"Number", dtInteger}, {u"Text", dtString}, {u"Flag", dtBoolean},
      {u"Kind", dtString}, {u"Ratio", dtFloat},   {u"List", dtString}, {u"Tree", dtVarBytes}};
  // ID plus the seven registered properties.
  ASSERT_EQ(crate->Count(), 8);
  for (Integer i = 0; i < 8; ++i) {
    auto* m = static_cast<TPmParameter*>(crate->Member(i));
    EXPECT_EQ(m->Name(), expected[i].first);
    EXPECT_EQ(m->DataType(), expected[i].second) << Narrow(m->Name());
  }
  EXPECT_EQ(crate->ParamAsString(u"ID", u""), u"ID1");
  EXPECT_EQ(crate->ParamAsString(u"Kind", u""), u"pkTwo");
  EXPECT_EQ(crate->ParamAsString(u"List", u""), u"a\r\n");
  EXPECT_EQ(crate->ParamByName(u"Tree")->GetAsBytes(), d->fTree->SaveToBytes());

  struct Case {
    const char* name;
    std::function<void()> call;
    TClass error;
    String message;
  };
  // The order of the cases matters: "other object" relies on the Obj property registered by the
  // case before it, and "64-bit integer" replaces that set again.
  const Case cases[] = {
      {"nil crate", [&] { d->ExportProperties(nullptr); }, EDescriptorParamIsNil::StaticClass(), u"Přepravka je nil!"},
      {"nil object",
       [&] {
         RegisterProbeProperties(
             {PublishedProperty<TProbeDescriptor>(u"Obj", [](const TProbeDescriptor* p) { return p->Object; })});
         d->Object = nullptr;
         d->ExportProperties(crate.get());
       },
       EDescriptorObjectDataTypeIsNil::StaticClass(), u"Objektová vlastnost Obj je nil!"},
      {"other object",
       [&] {
         // The probe itself serves as an object that is neither a string list nor a parameter
         // tree.
         d->Object = d.get();
         d->ExportProperties(crate.get());
       },
       EDescriptorUnsupportedObjectDataType::StaticClass(), u"Typ TProbeDescriptor objektové vlastnosti Obj není podporován!"},
      {"64-bit integer",
       [&] {
         RegisterProbeProperties({PublishedProperty<TProbeDescriptor>(u"Big", [](const TProbeDescriptor*) { return Int64(1); })});
         d->ExportProperties(crate.get());
       },
       EDescriptorUnsuportedDataType::StaticClass(), u"Properta Big je nepodporovaného typu!"},
  };
  for (const Case& c : cases) {
    crate->ClearMembers();
    try {
      c.call();
      ADD_FAILURE() << c.name;
    } catch (const EDescriptor& e) {
      // The handler catches the common base class, so the exact class has to be compared
      // separately.
      EXPECT_EQ(e.ClassType(), c.error) << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
  // The crate was emptied before the last case, so these eight are ID and the seven basic
  // properties exported before Big raised.
  EXPECT_EQ(crate->Count(), 8) << "members made before the error stay";
  // The registration belongs to the class and not to the fixture, so it has to be removed by hand.
  UnregisterPublishedProperties(TProbeDescriptor::StaticClass());
}
