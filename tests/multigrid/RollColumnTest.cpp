// Roll columns over a fake roll of two firms: the request tree, synchronous and asynchronous
// validation, completion, the texts shown and the data-protection refusal; the object roll
// column over business objects that describe their link field.
#include <algorithm>
#include <set>

#include "MultiGridFixture.h"
#include "multigrid/uPmMultiGridEditor.h"
#include "businessobjects/support/FakeHost.h"
#include "businessobjects/support/FakeSecurityStubs.h"
#include "controls/iNCLFunc.h"
#include "datasets/support/ObjectWorld.h"
#include "editors/uPmCustRollComboEdit.h"
#include "frames/SiteStubs.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace {

// Tests grid columns that store an ID in their field and show the matching code obtained from a
// roll. The fixture swaps the roll hooks for static fakes, so typed texts, completion and the roll
// form all end in one in-memory roll, while answers of a docked roll are sent to the column as
// window messages. The second fixture puts a column over an object data set, where the class,
// mask, forced flag and filter come from the field description in the world. The fake's logs and
// the stored field value are the evidence the tests compare.
const TGUID kRcFirmClass = "{2A3B4C5D-6E7F-4A1B-9C2D-3E4F5A6B7C8D}"_guid;

// Stands in for the roll behind the column. Each validating, searching or look-up call goes
// through Note first, so it is logged and can be refused by name before any data is touched.
class TRcRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  struct TFirm {
    String ID, Code;
  };
  // The two codes start with different letters, so a one-letter prefix such as "b" picks exactly
  // one firm.
  std::vector<TFirm> Firms = {{u"AAAAAAAAA1", u"AB"}, {u"BBBBBBBBB2", u"BR"}};
  std::vector<std::string> Log;
  // Holds the bare operation names passed to Note, for example "LookUp", or "Validate" followed by
  // the number of the validation kind.
  std::set<std::string> Deny;
  std::vector<String> Inits;

  void Note(const std::string& AOp, TPmParameters* P) {
    // The entry is written before the refusal is thrown, so a denied call still shows in the log.
    // Finding by part with text "b" and no ID gives "FindPart(,b)".
    Log.push_back(AOp + "(" + StringToUTF8(P->ParamAsString(u"_ID", u"")) + "," +
                  StringToUTF8(P->ParamAsString(u"_Text", u"")) + ")");
    if (Deny.count(AOp)) throw EDataProtection(u"denied");
  }
  // A miss returns before any parameter is written, so the request keeps the ID and text it came
  // with.
  bool Answer(TPmParameters* P, const TFirm* f) {
    if (!f) return false;
    P->GetOrCreateParam(dtString, u"_ID")->SetAsString(f->ID);
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(f->Code);
    return true;
  }
  const TFirm* ByText(const String& AText, bool APrefix) {
    // The empty text is ruled out first: as a prefix it would equal the empty start of the first
    // code and so find AB. For "b" with APrefix the codes are cut to "A" and "B", and the second
    // matches regardless of case.
    for (const TFirm& f : Firms)
      if (!AText.empty() && CompareText(APrefix ? f.Code.substr(0, AText.size()) : f.Code, AText) == 0) return &f;
    return nullptr;
  }
  const TFirm* ByID(const String& AID) {
    for (const TFirm& f : Firms)
      if (f.ID == AID) return &f;
    return nullptr;
  }
  String GetNullID() override { return u"0000000000"; }
  void InitParams(TPmParameters* P) override { Inits.push_back(P->ParamAsString(u"_Text", u"")); }
  // Just the exact kind can succeed here; other kinds are logged and answered with false.
  bool DeprecatedValidate(TPmValidate AType, TPmParameters* P, TPmPrefillingMethod) override {
    Note("Validate" + std::to_string(AType), P);
    return AType == vkFindExact && Answer(P, ByText(P->ParamAsString(u"_Text", u""), false));
  }
  bool LookUp(TPmParameters* P) override {
    Note("LookUp", P);
    const TFirm* f = ByID(P->ParamAsString(u"_ID", u""));
    // Unlike Answer, a miss overwrites the text with an empty one, so an unknown ID cannot leave
    // an earlier code in the request.
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(f ? f->Code : String());
    return f != nullptr;
  }
  bool FindExact(TPmParameters* P) override {
    Note("FindExact", P);
    return Answer(P, ByText(P->ParamAsString(u"_Text", u""), false));
  }
  bool FindPart(TPmParameters* P) override {
    Note("FindPart", P);
    return Answer(P, ByText(P->ParamAsString(u"_Text", u""), true));
  }
};

// Not docked: the look-ups run under the null wait-window board.
class TRcContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {
 public:
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID&) override { return nullptr; }
};

// Carries the outcome of a docked roll back to the column. It owns its parameters and lends out a
// bare pointer, which is good only while the request lives.
class TRcRequest : public TImplements<TInterfacedObject, IPmValidateRequest> {
 public:
  TOwned<TPmParameters> Params{New<TPmParameters>()};
  bool Result = false;
  TPmSiteRequestStatus GetStatus() override { return {}; }
  void Answer() override {}
  void Cancel() override {}
  TPmParameters* GetParams() override { return Params.get(); }
  void SetParams(TPmParameters*) override {}
  bool GetResult() override { return Result; }
  void SetResult(bool AValue) override { Result = AValue; }
};

// The frames' side of the roll calls.
struct TRcHooks {
  // A bare pointer without ownership; the fixture's roll member keeps the object alive during the
  // test. These statics outlast a test, which is why SetUp sets them again.
  static inline IPmRoll* Roll = nullptr;
  static inline bool OnSite = false;
  static inline bool Async = false;
  static inline bool Picked = true;
  static inline String ChosenID;
  static inline std::vector<String> Shown;
  // Knows one class only: any other class ID, the null one included, gets no roll.
  static IPtr<IPmRoll> GetRoll(const IPtr<IInterface>&, const TGUID& AClassID, Integer) {
    return AClassID == kRcFirmClass ? IPtr<IPmRoll>(Roll) : nullptr;
  }
  // Both a cancelled and a postponed pick return false. The "_AsyncRequest" parameter is what
  // tells them apart: with it the column waits for a message, without it the pick counts as
  // cancelled.
  static bool Show(const IPtr<IInterface>&, TCustomForm*, const TGUID&, TPmParameters* P, Integer, const String&) {
    Shown.push_back(P->ParamAsString(u"_Text", u""));
    if (Async) {
      P->GetOrCreateParam(dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
      return false;
    }
    if (Picked) P->GetOrCreateParam(dtString, u"_ID")->SetAsString(ChosenID);
    return Picked;
  }
  static bool IsOnSite(TControl*) { return OnSite; }
};

// Builds a grid with one roll column on the Name field, whose current row holds the ID of firm AB.
// Tests that open the roll form must set ChosenID themselves.
class RollColumnTest : public MultiGridFixture {
 public:
  void SetUp() override {
    MultiGridFixture::SetUp();
    // The interface pointer takes the reference that keeps the roll alive; fake is a second view
    // of the same object for reading its logs.
    roll = IPtr<IPmRoll>(fake = New<TRcRoll>());
    context = IPtr<IPmContext>(New<TRcContext>());
    TRcHooks::Roll = roll.get();
    TRcHooks::OnSite = TRcHooks::Async = false;
    TRcHooks::Picked = true;
    TRcHooks::Shown.clear();
    // The current hooks are copied before three of them are replaced, so the others keep working
    // and TearDown can put the whole set back.
    saved = RollComboEditHooks();
    TPmRollComboEditHooks hooks = saved;
    hooks.GetRoll = &TRcHooks::GetRoll;
    hooks.ShowRollByClassID = &TRcHooks::Show;
    hooks.IsControlOnSiteForm = &TRcHooks::IsOnSite;
    SetRollComboEditHooks(hooks);
    MakeData(2);
    ds->Edit();
    ds->FieldByName(u"Name")->SetAsString(u"AAAAAAAAA1");
    ds->Post();
    MakeGrid();
    col = New<TPmMultiGridRollColumn>(form);
    col->SetName(u"Firm");
    col->SetClassID(ZOZGuid::Pack(kRcFirmClass));
    col->OnGetContext = {this, &RollColumnTest::GetContext};
    col->SetFieldName(u"Name");
    grid->AddColumn(col);
  }
  void TearDown() override {
    // The hooks are shared by the whole process, so leaving the fakes in place would let later
    // tests reach a roll that is gone.
    SetRollComboEditHooks(saved);
    MultiGridFixture::TearDown();
  }
  IPtr<IPmContext> GetContext(TObject*) { return context; }
  String NameField() { return ds->FieldByName(u"Name")->AsString(); }
  // Delivers a docked roll's answer the way the column receives it, by message. It also serves
  // answers that the column should drop, and these too must count as handled.
  void Answer(bool AResult, const String& AID) {
    TRcRequest* request = New<TRcRequest>();
    // Holds a reference through the dispatch, because the message itself carries only an address.
    IPtr<IPmValidateRequest> keep(request);
    request->Result = AResult;
    request->Params->GetOrCreateParam(dtString, u"_ID")->SetAsString(AID);
    TMessage m;
    m.Msg = WM_ROLLVALIDATEANSWER;
    // The cast to the interface comes first, since the interface part may lie at another address
    // than the object and the receiver reads the number back as an interface pointer.
    m.WParam = reinterpret_cast<NativeUInt>(static_cast<IPmValidateRequest*>(request));
    // Starts at a value other than zero, so the zero checked below must have been set by the
    // column.
    m.Result = 7;
    col->Dispatch(&m);
    EXPECT_EQ(m.Result, 0);
  }
  TRcRoll* fake = nullptr;
  IPtr<IPmRoll> roll;
  IPtr<IPmContext> context;
  TPmRollComboEditHooks saved;
  TPmMultiGridRollColumn* col = nullptr;
};

TEST_F(RollColumnTest, RequestTreeMembersAndRectBytes) {
  // Left, top, right and bottom follow each other as four-byte integers, lowest byte first: 110
  // becomes 6E 00 00 00. A left of -1 therefore starts with FF.
  EXPECT_EQ(RollRectBytes(TRect{10, 20, 110, 40}),
            (TBytes{0x0A, 0, 0, 0, 0x14, 0, 0, 0, 0x6E, 0, 0, 0, 0x28, 0, 0, 0}));
  EXPECT_EQ(RollRectBytes(TRect{-1, 0, 0, 0})[0], 0xFF);
  // A is given twice and its first value, 1, is the one kept. The line without a name does not
  // stop B from being read.
  col->Parameters()->SetText(u"A=1\r\n=x\r\nA=2\r\nB=3\r\n");
  col->SetForcedField(false);
  TOwned<TPmParameters> p(New<TPmParameters>());
  col->FillRollParams(p.get(), vkLookUp);
  EXPECT_EQ(p->ParamAsString(u"_ID", u"?"), col->DataText());
  EXPECT_EQ(p->ParamAsString(u"_Text", u"?"), u"AB");
  ASSERT_NE(p->ParamByName(u"_ForcedField"), nullptr);
  EXPECT_FALSE(p->ParamAsBoolean(u"_ForcedField", true));
  ASSERT_NE(p->ParamByName(u"_Rect"), nullptr);
  // The in-place editor's screen rectangle, zeros without one.
  TPmInplaceEdit* editor = grid->InplaceEdit();
  EXPECT_EQ(p->ParamByName(u"_Rect")->GetAsBytes(),
            editor ? RollRectBytes(NCLRect::AbsoluteBoundsRect(editor)) : TBytes(16, 0));
  EXPECT_EQ(p->ParamAsString(u"_TextField", u"?"), u"Code");
  EXPECT_EQ(p->ParamAsString(u"A", u"?"), u"1");
  EXPECT_EQ(p->ParamAsString(u"B", u"?"), u"3");
  EXPECT_EQ(p->ParamByName(u"_AsyncRequestObject"), nullptr);
  // Forced: no member; on a site form the column is the answer's target.
  col->SetForcedField(true);
  TRcHooks::OnSite = true;
  // The same tree is filled again, so the missing "_ForcedField" below also shows that a refill
  // removes what the earlier fill left.
  col->FillRollParams(p.get(), vkLookUp);
  EXPECT_EQ(p->ParamByName(u"_ForcedField"), nullptr);
  ASSERT_NE(p->ParamByName(u"_AsyncRequestObject"), nullptr);
  EXPECT_EQ(p->ParamByName(u"_AsyncRequestObject")->GetAsObject(), col);
  // A class ID text of another length is the null GUID: no roll.
  col->SetClassID(u"short");
  EXPECT_EQ(col->ClassID(), ZOZGuid::Pack(TGUID{}));
  EXPECT_EQ(col->Roll(), nullptr);
  EXPECT_FALSE(col->Validate(vkFindExact));
  String text = u"b";
  EXPECT_FALSE(col->CompleteText(text));
}

// Follows a typed code to the stored ID and back to the shown text, which takes the roll's own
// spelling: "br" stores BBBBBBBBB2 and shows "BR".
TEST_F(RollColumnTest, TypedTextsAreValidatedAndShown) {
  EXPECT_EQ(col->Text(), u"AB");
  EXPECT_EQ(col->DataText(), u"AAAAAAAAA1");
  ds->Edit();
  col->SetText(u"br");
  EXPECT_EQ(NameField(), u"BBBBBBBBB2");
  EXPECT_EQ(col->Text(), u"BR");
  // A text the roll does not know gives the null ID.
  col->SetText(u"zz");
  EXPECT_EQ(NameField(), u"0000000000");
  fake->Log.clear();
  EXPECT_EQ(col->DisplayText(), u"");
  // The null ID is shown as empty without asking the roll at all.
  EXPECT_TRUE(fake->Log.empty());
  // Writing the field directly skips validation, so the column has to look the code up from the
  // new ID.
  ds->FieldByName(u"Name")->SetAsString(u"BBBBBBBBB2");
  EXPECT_EQ(col->DisplayText(), u"BR");
  // The roll's own parameters join the request only while validating.
  fake->Inits.clear();
  col->SetText(u"ab");
  EXPECT_EQ(fake->Inits, std::vector<String>{u"ab"});
  // Completion.
  String text = u"b";
  // The text is passed by reference and extended in place. The row held firm AB just before, so
  // the new ID checked below comes from the completion itself.
  EXPECT_TRUE(col->CompleteText(text));
  EXPECT_EQ(text, u"BR");
  EXPECT_EQ(col->DataText(), u"BBBBBBBBB2");
}

// A refusal does not escape as an exception: the column shows asterisks and the stored ID stays.
TEST_F(RollColumnTest, ProtectionRefusalKeepsTheValue) {
  ds->Edit();
  fake->Deny = {"Validate1", "Validate0"};
  col->SetText(u"br");
  EXPECT_EQ(NameField(), u"AAAAAAAAA1");
  EXPECT_EQ(col->Text(), u"*****");
  // The set is replaced, not extended, so from here only the look-up is refused, and that alone is
  // enough to mask the text.
  fake->Deny = {"LookUp"};
  EXPECT_EQ(col->DisplayText(), u"*****");
}

TEST_F(RollColumnTest, TheRollFormPicksAtOnceOrAnswersLater) {
  ds->Edit();
  TRcHooks::ChosenID = u"BBBBBBBBB2";
  col->UserAction();
  EXPECT_EQ(NameField(), u"BBBBBBBBB2");
  EXPECT_EQ(col->Text(), u"BR");
  // Cancelled: a silent abort, nothing written.
  TRcHooks::Picked = false;
  EXPECT_THROW(col->UserAction(), EAbort);
  EXPECT_EQ(NameField(), u"BBBBBBBBB2");

  // Docked on a site form: the answer comes by message.
  TRcHooks::OnSite = TRcHooks::Async = true;
  // The fake returns false here too, yet with the async mark set there is no abort and the column
  // goes into its waiting state.
  col->UserAction();
  EXPECT_TRUE(col->InAsyncRequest());
  try {
    // While an answer is pending, a second validation is rejected with an error instead of being
    // run.
    col->Validate(vkFindExact);
    FAIL();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 2501);
    EXPECT_EQ(e.Message(), u"Validate is in async request");
  }
  Answer(true, u"AAAAAAAAA1");
  EXPECT_FALSE(col->InAsyncRequest());
  EXPECT_EQ(NameField(), u"AAAAAAAAA1");
  EXPECT_EQ(col->Text(), u"AB");
  // An answer nobody waits for is dropped.
  Answer(true, u"BBBBBBBBB2");
  EXPECT_EQ(NameField(), u"AAAAAAAAA1");
  // A refused pick in the docked roll writes nothing.
  col->UserAction();
  // The request names a valid ID, so only its false result can keep the field unchanged; the
  // waiting state ends all the same.
  Answer(false, u"BBBBBBBBB2");
  EXPECT_FALSE(col->InAsyncRequest());
  EXPECT_EQ(NameField(), u"AAAAAAAAA1");

  // The column leaves the grid while waiting: the late answer is dropped.
  col->UserAction();
  ASSERT_TRUE(col->InAsyncRequest());
  // Removal ends the wait but does not destroy the column, which is still used below to receive
  // the late answer.
  grid->RemoveColumn(col);
  EXPECT_FALSE(col->InAsyncRequest());
  Answer(true, u"BBBBBBBBB2");
  EXPECT_EQ(NameField(), u"AAAAAAAAA1");
}

// An object roll column over the object data set of a world whose objects describe "Firm_ID".
class ObjectRollColumnTest : public RollColumnTest {
 public:
  void SetUp() override {
    RollColumnTest::SetUp();
    // The key is the field name in upper case. The values are the number 17 seen in the world's
    // log, the roll class, security mask 5, the forced flag, and a filter parameter Kind with the
    // value "buyer".
    world.RollFields[u"FIRM_ID"] = {17, kRcFirmClass, 5, true, u"Kind", u"buyer"};
    objects = New<TPmObjectDataSet>();
    objects->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    objects->SetOnGetObjectSpace({this, &ObjectRollColumnTest::Space});
    objects->Open();
    objects->AddMoniker(world.MonikerFor(world.Load(world.Store({{u"Name", u"Alfa"}, {u"Firm_ID", u"AAAAAAAAA1"}}))));
    objects->Resync(0);
    objects->First();
    objectSource = New<TDataSource>();
    objectSource->SetDataSet(objects);
    // From here the grid reads the object data set, so the Name column of the base fixture also
    // moves off the plain one.
    grid->SetDataSource(objectSource);
    ocol = New<TPmMultiGridObjectRollColumn>(form);
    ocol->SetName(u"ObjFirm");
    ocol->OnGetContext = {static_cast<RollColumnTest*>(this), &RollColumnTest::GetContext};
    ocol->SetOrder(1);
    ocol->SetFieldName(u"Firm_ID");
    grid->AddColumn(ocol);
    driver->PumpUntilIdle();
  }
  void TearDown() override {
    // The grid lets go of the source first, then the source is freed before the data set it points
    // to, so neither is left holding a freed object.
    grid->SetDataSource(nullptr);
    FreeAndNil(objectSource);
    FreeAndNil(objects);
    RollColumnTest::TearDown();
  }
  IPtr<IPmObjectSpace> Space(TObject*) { return world.Space(); }
  String FirmField() { return objects->FieldByName(u"Firm_ID")->AsString(); }
  TObjectWorld world;
  TPmObjectDataSet* objects = nullptr;
  TDataSource* objectSource = nullptr;
  TPmMultiGridObjectRollColumn* ocol = nullptr;
};

TEST_F(ObjectRollColumnTest, ClassMaskForcedFlagAndFilterComeFromTheField) {
  EXPECT_EQ(ocol->ClassID(), ZOZGuid::Pack(kRcFirmClass));
  EXPECT_EQ(ocol->SecurityMask(), 5);
  ASSERT_EQ(ocol->Roll(), roll);
  EXPECT_EQ(ocol->DisplayText(), u"AB");
  // Forced by the object: no "_ForcedField"; the object's filter joins every request, the
  // roll initialises it, and the object hears of the request.
  world.Log.clear();
  fake->Inits.clear();
  TOwned<TPmParameters> p(New<TPmParameters>());
  ocol->FillRollParams(p.get(), vkFindPart);
  EXPECT_EQ(p->ParamByName(u"_ForcedField"), nullptr);
  EXPECT_EQ(p->ParamAsString(u"Kind", u"?"), u"buyer");
  EXPECT_EQ(fake->Inits.size(), 1u);
  EXPECT_EQ(world.Log, std::vector<String>{u"RollRequest 17 3 " + ocol->Text()});
  // The flag is changed in the world only, and the column reports it at once, so it is read from
  // the object and not kept from the first look-up.
  world.RollFields[u"FIRM_ID"].Forced = false;
  EXPECT_FALSE(ocol->ForcedField());
  ocol->FillRollParams(p.get(), vkFindPart);
  EXPECT_FALSE(p->ParamAsBoolean(u"_ForcedField", true));

  // A typed code is validated and written; the object hears of the result.
  objects->Edit();
  world.Log.clear();
  ocol->SetText(u"br");
  EXPECT_EQ(FirmField(), u"BBBBBBBBB2");
  // Other entries may surround this one in the log, so it is searched for rather than compared
  // with the whole list.
  EXPECT_NE(std::find(world.Log.begin(), world.Log.end(), u"RollValidated 17 True 0 BBBBBBBBB2"), world.Log.end());
  objects->Cancel();
}

// The resolved case runs first, so the later ones also prove that a class and mask already found
// are cleared when the field or data set changes.
TEST_F(ObjectRollColumnTest, AFieldWithoutRollClassLeavesTheColumnWithoutRoll) {
  const struct {
    const char* name;
    const char16_t* field;
    bool objectData;
    bool resolved;
  } cases[] = {
      {"the link field", u"Firm_ID", true, true},
      {"a field without roll", u"Note", true, false},
      {"an empty field name", u"", true, false},
      {"another data set", u"Name", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetDataSource(c.objectData ? objectSource : source);
    ocol->SetFieldName(c.field);
    EXPECT_EQ(ocol->ClassID(), ZOZGuid::Pack(c.resolved ? kRcFirmClass : TGUID{}));
    EXPECT_EQ(ocol->SecurityMask(), c.resolved ? 5 : 0);
    EXPECT_EQ(ocol->Roll() != nullptr, c.resolved);
    if (!c.resolved) {
      // Without a roll, validation answers false and does not throw.
      EXPECT_FALSE(ocol->Validate(vkFindExact));
    }
  }
  // A class set by hand is kept until the field changes; a null one is looked up again.
  grid->SetDataSource(objectSource);
  ocol->SetFieldName(u"Note");
  // The description is added after the field name was set, so mask 3 can only come from a look-up
  // made later, with no change of field to prompt it.
  world.RollFields[u"NOTE"] = {18, kRcFirmClass, 3};
  EXPECT_TRUE(ocol->CheckClassID() == false);
  EXPECT_EQ(ocol->SecurityMask(), 3);
}

}  // namespace
