// Business-object field extensions through a fake object's life cycle: the audit stamps, the
// data hash, the user links with and without a company cache, field infos and assign functions.
#include <gtest/gtest.h>

#include "appservices/LogRedirect.h"
#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uBusObjExt.h"
#include "frames/FakeBackend.h"
#include "persistence/uParams.h"

namespace {

// A moniker reduced to its OID and the object space it was connected to. It never loads an object:
// BindObject does nothing.
class TIdMoniker : public TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>, IPmMonikerIdentity> {
  PM_CLASS_INLINE(TIdMoniker, u"TIdMoniker", TImplements<TInterfacedObject, TStub<IPmBusinessMoniker>, IPmMonikerIdentity>)
 public:
  String OID;
  IPtr<IInterface> Space;
  String GetOID() override { return OID; }
  void ConnectToObjectSpace(const IPtr<IInterface>& AObjectSpace) override { Space = AObjectSpace; }
  void BindObject(const IPtr<IPmBusinessObject>&, Integer) override {}
  void SetOID(const String& AOID) override { OID = AOID; }
  // Takes the identifier only; the space stays as it was.
  void TakeOver(const IPtr<IPmBusinessMoniker>& AMoniker) override { OID = AMoniker->GetOID(); }
};

// The object space that knows a current user. The tests that expect a user in the audit fields
// pass this one; the one that expects a warning passes the plain host's space.
class TCompanySpace : public TFakeCompanyCacheBase {
 public:
  String GetUserID() override { return u"USER000007"; }
};

// A host object that keeps its extensions and calls them as the host does.
class TAuditObject
    : public TImplements<TInterfacedObject, TStub<IPmBusinessObject>, IPmBusinessObjectExtensionInternals,
                         IPmBOExtensionQuery, IPmBOExtensionHost, IPmBODateTimeSource, IPmBOHashData,
                         IPmObtainObjectSpace, IPmBOLinkFieldCheck> {
  using TBase = TImplements<TInterfacedObject, TStub<IPmBusinessObject>, IPmBusinessObjectExtensionInternals,
                            IPmBOExtensionQuery, IPmBOExtensionHost, IPmBODateTimeSource, IPmBOHashData,
                            IPmObtainObjectSpace, IPmBOLinkFieldCheck>;
  PM_CLASS_INLINE(TAuditObject, u"TAuditObject", TBase)

 public:
  // No bits set means an existing, saved object; NewIdentity sets the bit for a new one.
  TPmBusinessObjectStates State = 0;
  bool Updated = false;
  // A day count whose fraction is the time of day, so .25 is 06:00. Being fixed, it makes the
  // stamps predictable.
  TDateTime Clock{46000.25};
  String Data = u"first";
  IPtr<IPmObjectSpace> Space;
  std::vector<IPtr<IInterface>> Exts;
  TOwned<TBytesStream> HashStream;

  // The object's own interfaces come first, then those of its extensions in the order they were
  // added. This is how a query on the object reaches an extension such as the assign functions.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (TBase::GetInterface(iid, obj)) return true;
    for (auto& e : Exts)
      if (e->QueryInterface(iid, obj) == S_OK) return true;
    return false;
  }
  template <class F>
  void Each(F&& AFunc) {
    // Extensions without the structure interface are passed over.
    for (auto& e : Exts) {
      IPtr<IPmBOStructureExtension> s;
      if (Supports(e, s)) AFunc(s);
    }
  }
  // The state is set before the calls so that the extensions already see a new object.
  void NewIdentity() {
    State = ObjectStateBit(osNew);
    Each([](auto& s) { s->InitNewIdentity(); });
  }
  // The extensions run while the new-object bit is still set, which lets them tell a first save
  // from a later one. Clearing the state before the loop would make a first save look like a
  // correction.
  void Save() override {
    Each([](auto& s) { s->BeforeSaveBlock(); });
    State = 0;
    Updated = false;
  }
  // Asks the extensions in turn and stops asking once one has answered, so a later one cannot
  // overwrite the value. A code nobody knows fails the test and names the code.
  String Field(Integer ACode) {
    TOwned<TPmStringParameter> p(::New<TPmStringParameter>());
    bool found = false;
    Each([&](auto& s) { found = found || s->GetFieldValue(ACode, p.get()); });
    EXPECT_TRUE(found) << ACode;
    return p->GetAsString();
  }

  void Reserved1() override {}
  TPmBusinessObjectStates GetState() override { return State; }
  String GetDisplayTypeName() override { return u"Zkouška"; }
  IPtr<IPmBusinessMoniker> CreateOwnedCachedMoniker(Integer, const TGUID&, const String&) override {
    return IPtr<IPmBusinessMoniker>(::New<TIdMoniker>());
  }
  void SetUpdated() override { Updated = true; }
  // Hands back the extension as it is stored, not as the interface asked for; the caller still has
  // to query it.
  bool FindExtension(const TGUID& AIID, IPtr<IInterface>& AExt) override {
    for (auto& e : Exts)
      if (Supports(e.get(), AIID)) {
        AExt = e;
        return true;
      }
    return false;
  }
  void AddExtension(const IPtr<IInterface>& AExt) override { Exts.push_back(AExt); }
  void DateTimeSourceReserved1() override {}
  void DateTimeSourceReserved2() override {}
  void DateTimeSourceReserved3() override {}
  void DateTimeSourceReserved4() override {}
  void DateTimeSourceReserved5() override {}
  void DateTimeSourceReserved6() override {}
  TDateTime GetStampDateTime() override { return Clock; }
  // The object owns the stream and replaces it on each call, so the returned pointer is good only
  // until the next call and must not be freed by the caller.
  TStream* GetHashData() override {
    std::string bytes = StringToUTF8(Data);
    HashStream.reset(::New<TBytesStream>(TBytes(bytes.begin(), bytes.end())));
    return HashStream.get();
  }
  IPtr<IPmObjectSpace> GetObjectSpace() override { return Space; }
  bool CheckLinkField(Integer, bool) override { return LinkValid; }
  bool LinkValid = true;
};

// Codes run on from 101, so cCreatedBy is 103, the number expected in the warning text further
// down.
enum : Integer { cCreatedAt = 101, cCorrectedAt, cCreatedBy, cCorrectedBy, cHash };

// The order matters: the space is set first, so an extension can reach it from the moment it is
// attached, and AfterConnect runs only when all five are in place.
IPtr<TAuditObject> NewAuditObject(const IPtr<IPmObjectSpace>& ASpace) {
  IPtr<TAuditObject> o(New<TAuditObject>());
  o->Space = ASpace;
  for (auto f : {CFxBOExt::CreatedAt(cCreatedAt), CFxBOExt::CorrectedAt(cCorrectedAt), CFxBOExt::CreatedBy(cCreatedBy),
                 CFxBOExt::CorrectedBy(cCorrectedBy), CFxBOExt::HashSHA1(cHash)})
    f->InitObject(static_cast<IPmBusinessObject*>(o.get()));
  o->Each([](auto& s) { s->AfterConnect(); });
  return o;
}

TEST(BusObjExt, AuditStampsAndHashThroughTheLifeCycle) {
  IPtr<IPmObjectSpace> space(static_cast<IPmObjectSpace*>(New<TCompanySpace>()));
  IPtr<TAuditObject> o = NewAuditObject(space);
  o->NewIdentity();
  EXPECT_EQ(o->Field(cCreatedBy), u"USER000007");
  // A new object has a creator but no corrector yet; the zero identifier stands for none.
  EXPECT_EQ(o->Field(cCorrectedBy), u"0000000000");
  o->Save();
  const String created = o->Field(cCreatedAt);
  EXPECT_FALSE(created.empty());
  TOwned<TPmStringParameter> p(New<TPmStringParameter>());
  // Read without Field because the value is needed as a date, not as text.
  o->Each([&](auto& s) { s->GetFieldValue(cCorrectedAt, p.get()); });
  // The first save leaves the correction date at zero.
  EXPECT_EQ(p->GetAsDateTime().Value, 0.0);
  const String hash = o->Field(cHash);
  // The Base64 length of a 20-byte SHA-1 digest: seven groups of four characters.
  EXPECT_EQ(hash.size(), 28u);
  EXPECT_FALSE(o->Updated);  // stamps do not mark the object

  // Clock and data both change, so the second save must show a new correction stamp and another
  // hash, while the creation stamp keeps its first value.
  o->Clock = TDateTime{46001.5};
  o->Data = u"second";
  o->Save();
  EXPECT_EQ(o->Field(cCreatedAt), created);
  // Clears the shared parameter so that the next check sees what the extension writes.
  p->SetAsString(String());
  o->Each([&](auto& s) { s->GetFieldValue(cCorrectedAt, p.get()); });
  EXPECT_EQ(p->GetAsDateTime().Value, 46001.5);
  EXPECT_EQ(o->Field(cCorrectedBy), u"USER000007");
  EXPECT_NE(o->Field(cHash), hash);
  EXPECT_EQ(o->Field(cHash).size(), 28u);

  // Writing a date with its current value marks nothing; another value marks the object.
  p->SetAsDateTime(TDateTime{46001.5});
  // Offered to all extensions; only the one that holds the field is meant to act on it.
  o->Each([&](auto& s) { s->SetFieldValue(cCorrectedAt, p.get()); });
  EXPECT_FALSE(o->Updated);
  p->SetAsDateTime(TDateTime{1.0});
  o->Each([&](auto& s) { s->SetFieldValue(cCorrectedAt, p.get()); });
  EXPECT_TRUE(o->Updated);

  bool allow = true;
  TGUID roll{};
  // The starting values of allow and mask differ from the expected results, so the checks after
  // the loop prove that the calls wrote them.
  Integer mask = 5;
  o->Each([&](auto& s) {
    if (s->HasField(cCreatedAt)) {
      EXPECT_TRUE(s->AllowDateValidate(cCreatedAt, allow));
    }
    if (s->HasField(cCreatedBy)) {
      EXPECT_TRUE(s->GetFieldRollInfo(cCreatedBy, roll, mask));
      // The reference leads to a moniker that carries the user's OID.
      EXPECT_EQ(s->ResolveReference(cCreatedBy)->GetOID(), u"USER000007");
    }
    // Refused by every extension. As these calls also follow the successful one, the checks below
    // show that a refusal leaves roll and mask alone.
    EXPECT_FALSE(s->GetFieldRollInfo(999, roll, mask));
  });
  EXPECT_FALSE(allow);
  EXPECT_EQ(roll, PmUserRollClassID);
  EXPECT_EQ(mask, 0);
}

// Uses the plain host's space, where no user can be found. Saving must still succeed and leave
// only a trace in the log.
TEST(BusObjExt, WithoutACompanyCacheTheUserFieldsStayEmptyWithAWarning) {
  TFakeHost host;
  // Set up before the object exists, so that a warning from any step of its life is caught in
  // memory.
  TLogRedirect capture(SysLog(), ltMemory, u"%1:s", true, logDebug);
  IPtr<TAuditObject> o = NewAuditObject(host.Space());
  o->NewIdentity();
  o->Save();
  // The second save is a correction, so the corrector's field goes through its own path too.
  o->Save();
  EXPECT_EQ(o->Field(cCreatedBy), u"");
  EXPECT_EQ(o->Field(cCorrectedBy), u"");
  EXPECT_NE(TLogRedirect::MemoryLines().find(u"audit field 103 of Zkouška is left without a user"), String::npos);
}

TEST(BusObjExt, FactoriesRegisterTheirFields) {
  // One row holds a factory and the field description it must produce.
  struct TCase {
    IPtr<IPmBOFactoryExtension> Factory;
    const char16_t* Name;
    TPmDataType DataType;
    const char16_t* Label;
    Integer Size;
    TPmBusinessFieldKinds Kind;
  };
  const TPmBusinessFieldKinds dateKinds = FieldKindBit(fkPersistent) | FieldKindBit(fkDataProtectionUnable);
  // User fields are date fields' kinds plus the link and the bar on editing by the user.
  const TPmBusinessFieldKinds userKinds = dateKinds | FieldKindBit(fkObjectLink) | FieldKindBit(fkNotUserEdit);
  const TCase cases[] = {
      {CFxBOExt::CreatedAt(7), u"CreatedAt$DATE", dtDateTime, u"Vytvořeno", -1, dateKinds},
      {CFxBOExt::CorrectedAt(7), u"CorrectedAt$DATE", dtDateTime, u"Opraveno", -1, dateKinds},
      {CFxBOExt::CreatedBy(7), u"CreatedBy_ID", dtUnknown, u"Vytvořil", -1, userKinds},
      {CFxBOExt::CorrectedBy(7), u"CorrectedBy_ID", dtUnknown, u"Opravil", -1, userKinds},
      {CFxBOExt::HashSHA1(7), u"Hash", dtString, u"Hash", 28,
       FieldKindBit(fkPersistent) | FieldKindBit(fkNotUserEdit) | FieldKindBit(fkAnsiCaseSensitive)},
  };
  for (const auto& c : cases) {
    // The cast relies on the factories sharing this base class, which gives access to the
    // description itself.
    const auto& f = static_cast<TPmFieldFactoryExtension*>(c.Factory.get())->Field();
    EXPECT_EQ(f.Name, c.Name);
    EXPECT_EQ(f.Code, 7);
    EXPECT_EQ(f.DataType, c.DataType);
    EXPECT_EQ(f.GetDisplayLabel(), c.Label);
    EXPECT_EQ(f.Size, c.Size);
    EXPECT_EQ(f.Kind, c.Kind);
    // Only the two date fields show a time.
    EXPECT_EQ(f.ShowTime, c.DataType == dtDateTime);
  }

  TFakeHost host;
  constexpr TGUID kClass = "{7A0C7E11-2B3C-4D5E-8F90-A1B2C3D4E5F6}"_guid;
  TFakeClassDef cls;
  cls.Clsid = kClass;
  // The class must be known to the host before a field is registered for it; the structure is then
  // looked up by the same identifier.
  host.AddClass(cls);
  CFxBOExt::HashSHA1(42)->RegisterStructure(kClass);
  IPtr<IPmFieldsStructure> fields;
  // The structure is fetched inside the callback, and the smart pointer keeps it for the checks
  // that follow.
  StructureManager::Read([&](const IPtr<IPmStructureManager>& m) {
    m->GetStructure(kClass, IPmFieldsStructure::IID, fields.out());
  });
  Integer code = 0;
  EXPECT_TRUE(fields->FindCode(u"Hash", code));
  EXPECT_EQ(code, 42);
}

// A field description with a fixed validation result, so a test can decide which field fails.
class TFieldInfo : public TImplements<TInterfacedObject, IPmFieldInfo> {
  PM_CLASS_INLINE(TFieldInfo, u"TFieldInfo", TImplements<TInterfacedObject, IPmFieldInfo>)
 public:
  TFieldInfo(Integer ACode, const String& AName, bool AValid) : Code(ACode), Name(AName), Valid(AValid) {}
  Integer GetCode() override { return Code; }
  String GetName() override { return Name; }
  String GetDisplayLabel() override { return Name; }
  Integer GetSize() override { return 0; }
  Integer GetPrecision() override { return 2; }
  Integer GetDisplayPrecision() override { return 2; }
  String GetDisplayFormat() override { return {}; }
  bool Validate() override { return Valid; }
  Integer Code;
  String Name;
  bool Valid;
};

// Records its calls in a shared log, which makes their order visible. It keeps only a reference,
// so the log must outlive the calls.
class TAssignFunc : public TImplements<TInterfacedObject, IPmBOAssignFunc> {
  PM_CLASS_INLINE(TAssignFunc, u"TAssignFunc", TImplements<TInterfacedObject, IPmBOAssignFunc>)
 public:
  TAssignFunc(TCallLog& ALog, const TGUID& AID, const char* AName, bool AEnabled)
      : Log(ALog), ID(AID), Name(AName), Enabled(AEnabled) {}
  TGUID GetID() override { return ID; }
  void AssignFuncReserved2() override {}
  void AssignFuncReserved3() override {}
  bool GetEnabled() override { return Enabled; }
  void AssignFuncReserved5() override {}
  void AssignFrom(const IPtr<IPmBusinessObject>&) override { Log.Add(Name + ".assign"); }
  void TakeOverState(const IPtr<IPmBOAssignFunc>& S) override {
    // The cast holds because every assign function in this test is of this class.
    Log.Add(Name + ".takeover " + static_cast<TAssignFunc*>(S.get())->Name);
  }
  void SaveRelatedObjects() override { Log.Add(Name + ".save"); }
  TCallLog& Log;
  TGUID ID;
  std::string Name;
  bool Enabled;
};

TEST(BusObjExt, FieldInfosAndAssignFunctions) {
  IPtr<TAuditObject> o(New<TAuditObject>()), src(New<TAuditObject>());
  IPtr<IPmBusinessObject> obj(static_cast<IPmBusinessObject*>(o.get()));
  // Looking for a missing field gives null with Find and an assertion with Get.
  EXPECT_FALSE(CFxBOExt::FindFieldInfo(obj, u"Total"));
  EXPECT_THROW(CFxBOExt::GetFieldInfo(obj, u"Total"), EAssertionFailed);
  CFxBOExt::AddFieldInfo(obj, IPtr<IPmFieldInfo>(New<TFieldInfo>(1, u"Total", true)));
  CFxBOExt::AddFieldInfo(obj, IPtr<IPmFieldInfo>(New<TFieldInfo>(1, u"Net", false)));
  // Two descriptions, but one extension: the first call adds it and the second reuses it.
  EXPECT_EQ(o->Exts.size(), 1u);
  EXPECT_EQ(CFxBOExt::GetFieldInfo(obj, u"total")->GetName(), u"Total");
  // Names are compared without regard to case, so "TOTAL" collides with "Total" although its code
  // differs.
  EXPECT_THROW(CFxBOExt::AddFieldInfo(obj, IPtr<IPmFieldInfo>(New<TFieldInfo>(2, u"TOTAL", true))),
               EAssertionFailed);
  auto validation = AsIntf<IPmBOValidationExtension>(o->Exts[0]);
  // Code 1 has two descriptions, of which "Net" is invalid; one failure is enough.
  EXPECT_FALSE(validation->FieldValidate(1));
  // Nothing is stored for code 2, since its only description was refused above, and a field
  // without one counts as valid.
  EXPECT_TRUE(validation->FieldValidate(2));

  TCallLog log;
  constexpr TGUID a = "{00000001-0000-0000-0000-000000000000}"_guid, b = "{00000002-0000-0000-0000-000000000000}"_guid;
  // No assign function has been added yet, so neither the object nor its extensions offer the
  // interface.
  EXPECT_THROW(AsIntf<IPmBOAssignExtension>(IPtr<IInterface>(static_cast<IPmBusinessObject*>(o.get()))), Exception);
  CFxBOExt::AddAssignFunc(obj, IPtr<IPmBOAssignFunc>(New<TAssignFunc>(log, a, "a1", true)));
  CFxBOExt::AddAssignFunc(obj, IPtr<IPmBOAssignFunc>(New<TAssignFunc>(log, a, "a2", false)));
  CFxBOExt::AddAssignFunc(obj, IPtr<IPmBOAssignFunc>(New<TAssignFunc>(log, b, "b1", true)));
  IPtr<IPmBusinessObject> source(static_cast<IPmBusinessObject*>(src.get()));
  CFxBOExt::AddAssignFunc(source, IPtr<IPmBOAssignFunc>(New<TAssignFunc>(log, b, "sb", true)));
  auto assign = AsIntf<IPmBOAssignExtension>(IPtr<IInterface>(static_cast<IPmBusinessObject*>(o.get())));
  // "a1" and "a2" share an identifier; the one added first is found.
  EXPECT_EQ(static_cast<TAssignFunc*>(assign->FindAssignFunc(a).get())->Name, "a1");
  // The disabled function is counted as well.
  EXPECT_EQ(assign->GetCount(), 3);
  assign->Assign(source);
  assign->SaveRelatedObjectsFromAssign();
  // "a1" has no counterpart in the source, so it assigns without taking over a state. "a2" is
  // disabled and stays silent. "b1" first takes over from "sb" and then assigns. Saving is a
  // separate pass in the same order.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"a1.assign", "b1.takeover sb", "b1.assign", "a1.save", "b1.save"}));
  IPtr<TAuditObject> bare(New<TAuditObject>());
  // A source without any assign functions is refused.
  EXPECT_THROW(assign->Assign(IPtr<IPmBusinessObject>(static_cast<IPmBusinessObject*>(bare.get()))), Exception);
}

}  // namespace
