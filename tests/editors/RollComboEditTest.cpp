// The roll combo edit against a fake roll of three firms: values and validation, the request
// tree, the roll form (also answering later), the suggestion list on the virtual clock, the
// context menu, the extra properties and the typing of several values.
#include <cairo.h>

#include "EditorsFixture.h"
#include "common/GoldenPng.h"
#include "controls/uNCLMessageBox.h"
#include "datasets/support/ObjectWorld.h"
#include "editors/uPmCustRollComboEdit.h"
#include "frames/SiteStubs.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZStrings.h"
#include "runtime/uError.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

// The one class ID for which the fake frames hook hands out a roll; an edit with another class
// gets none.
const TGUID kFirmClass = "{1D2C3B4A-5F6E-4D7C-8B9A-0A1B2C3D4E5F}"_guid;

// One record of the fake roll. Code is the field used as text when no other is asked for.
struct TFirm {
  String ID, Code, Name;
};

// The frames' side: the context is the roll itself; tokens split at commas, an apostrophe
// quoting up to the next one ("''" inside standing for one).
struct TFramesHooks {
  // Counts requests for a roll, refused ones included, so a test can show that an edit fetches its
  // roll once and keeps it.
  static inline Integer Loads = 0;
  static IPtr<IPmRoll> GetRoll(const IPtr<IInterface>& AContext, const TGUID& AClassID, Integer) {
    ++Loads;
    IPtr<IPmRoll> roll;
    return AClassID == kFirmClass && Supports(AContext, roll) ? roll : nullptr;
  }
  // Cuts the first token off AText and leaves the remainder after the comma: "'CO''X',BR" returns
  // CO'X and leaves "BR". With no comma left AText becomes empty, which ends the loops that call
  // this until nothing remains.
  static String Token(String& AText) {
    String token;
    size_t i = 0;
    const bool quoted = !AText.empty() && AText[0] == u'\'';
    for (i = quoted ? 1 : 0; i < AText.size(); ++i) {
      if (quoted && AText[i] == u'\'') {
        // A doubled apostrophe inside quotes adds one apostrophe; the extra increment keeps its
        // second half from being taken for the closing quote.
        if (i + 1 < AText.size() && AText[i + 1] == u'\'') {
          token += AText[++i];
          continue;
        }
        // Steps past the closing quote, so the comma search below starts behind the token and
        // commas inside the quotes do not split it.
        ++i;
        break;
      }
      if (!quoted && AText[i] == u',') break;
      token += AText[i];
    }
    const auto comma = AText.find(u',', i);
    AText = comma == String::npos ? String() : AText.substr(comma + 1);
    return token;
  }
};

// Looks records up by ID, text (exactly or by prefix, ignoring case) and field; every call goes
// to the log with the kind and the asked text.
class TFakeRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  // The apostrophe in the third code forces the quoted form of several values. The codes and names
  // also start differently enough for prefix searches to tell the records apart.
  std::vector<TFirm> Firms = {{u"AAAAAAAAA1", u"AB", u"Alfa, s.r.o."},
                              {u"BBBBBBBBB2", u"BR", u"Brno"},
                              {u"CCCCCCCCC3", u"CO'X", u"Comma, Inc."}};
  // Entries look like "FindExact(br)"; tests read the last one, or clear the log to show that
  // nothing was asked.
  std::vector<std::string> Log;
  // Raise EDataProtection from these operations ("Validate", "FindExact", "LookUp").
  std::set<std::string> Deny;
  // Validation kinds that find nothing.
  std::set<TPmValidate> Fail;
  bool Whisperer = true;
  bool Editable = true;
  String LastParams;

  // Any field other than Name and ID answers with the code, so a text field unknown to the roll
  // still yields a text.
  static String FieldOf(const TFirm& f, const String& AField) {
    if (SameText(AField, u"Name")) return f.Name;
    if (SameText(AField, u"ID")) return f.ID;
    return f.Code;
  }
  // The pointer refers into Firms and holds only while that vector is not resized; null means not
  // found.
  const TFirm* ByID(const String& AID) {
    for (const TFirm& f : Firms)
      if (f.ID == AID) return &f;
    return nullptr;
  }
  // Returns the first match in the order of Firms, or null. With APrefix only the leading
  // characters are compared, so "br" finds the code BR.
  const TFirm* ByText(TPmParameters* P, bool APrefix) {
    const String text = P->ParamAsString(u"_Text", u"");
    const String field = P->ParamAsString(u"_TextField", u"Code");
    for (const TFirm& f : Firms) {
      const String value = FieldOf(f, field);
      // An empty text would otherwise be a prefix of every record and find the first firm.
      if (text.empty()) continue;
      if (APrefix ? CompareText(value.substr(0, text.size()), text) == 0 : CompareText(value, text) == 0) return &f;
    }
    return nullptr;
  }
  // Writes the result back into the request itself. The text comes from the record, so a typed
  // "br" returns as "BR"; when nothing is found the parameters stay as they were.
  bool Answer(TPmParameters* P, const TFirm* f, const String& AField) {
    if (!f) return false;
    P->GetOrCreateParam(dtString, u"_ID")->SetAsString(f->ID);
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(FieldOf(*f, AField));
    return true;
  }
  // The call is logged before a denial is raised, so refused calls appear in the log too.
  void Note(const std::string& AOp, TPmParameters* P) {
    Log.push_back(AOp + "(" + StringToUTF8(P->ParamAsString(u"_Text", u"")) + ")");
    LastParams = P->Text();
    if (Deny.count(AOp)) throw EDataProtection(u"denied");
  }

  String GetNullID() override { return u"0000000000"; }
  bool HasWhisperer() override { return Whisperer; }
  void EditableFields(TStrings* ANames, TStrings*) override {
    if (Editable) ANames->Add(u"Code");
  }
  // The numeric kind is part of the logged name, so "Validate2" in Deny blocks that kind alone.
  // Denial comes before Fail: the first raises, the second just reports nothing found.
  bool DeprecatedValidate(TPmValidate AType, TPmParameters* P, TPmPrefillingMethod) override {
    Note("Validate" + std::to_string(AType), P);
    if (Fail.count(AType)) return false;
    const String field = P->ParamAsString(u"_TextField", u"Code");
    if (P->ParamAsBoolean(u"_MultiChoice", false)) return ValidateMany(AType, P, field);
    if (AType == vkLookUp) return Answer(P, ByID(P->ParamAsString(u"_ID", u"")), field);
    if (AType == vkFindExact) return Answer(P, ByText(P, false), field);
    return false;
  }
  // IDs joined by ";", texts by ",".
  bool ValidateMany(TPmValidate AType, TPmParameters* P, const String& AField) {
    // Unknown entries are dropped and the known ones keep their order: "AB,nope,'CO''X'" gives the
    // IDs "AAAAAAAAA1;CCCCCCCCC3" and the texts "AB,'CO''X'". If none is known the result is false
    // and the parameters stay unchanged.
    String ids, texts;
    if (AType == vkLookUp) {
      String rest = P->ParamAsString(u"_ID", u"");
      while (!rest.empty()) {
        const String id = ZOZString::TrapStr(rest, u";");
        if (const TFirm* f = ByID(id)) {
          ids += (ids.empty() ? u"" : u";") + id;
          texts += (texts.empty() ? u"" : u",") + QuoteMultiChoiceToken(FieldOf(*f, AField));
        }
      }
    } else {
      String rest = P->ParamAsString(u"_Text", u"");
      while (!rest.empty()) {
        const String token = TFramesHooks::Token(rest);
        // There is no break after a match, so a token that fits several firms adds them all.
        for (const TFirm& f : Firms)
          if (!token.empty() && CompareText(FieldOf(f, AField), token) == 0) {
            ids += (ids.empty() ? u"" : u";") + f.ID;
            texts += (texts.empty() ? u"" : u",") + QuoteMultiChoiceToken(FieldOf(f, AField));
          }
      }
    }
    if (ids.empty()) return false;
    P->GetOrCreateParam(dtString, u"_ID")->SetAsString(ids);
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(texts);
    return true;
  }
  // Unlike a failed Answer, a failed single look-up overwrites the text with an empty one before
  // returning false.
  bool LookUp(TPmParameters* P) override {
    Note("LookUp", P);
    if (P->ParamAsBoolean(u"_MultiChoice", false)) return ValidateMany(vkLookUp, P, P->ParamAsString(u"_TextField", u"Code"));
    const TFirm* f = ByID(P->ParamAsString(u"_ID", u""));
    P->GetOrCreateParam(dtString, u"_Text")->SetAsString(f ? FieldOf(*f, P->ParamAsString(u"_TextField", u"")) : u"");
    return f != nullptr;
  }
  // The log keeps the text as it was asked, because Note runs before the token is unquoted:
  // "'CO''X'" is logged and CO'X is searched.
  bool FindExact(TPmParameters* P) override {
    Note("FindExact", P);
    // A quoted token of several values.
    if (String text = P->ParamAsString(u"_Text", u""); !text.empty() && text[0] == u'\'')
      P->ParamByName(u"_Text")->SetAsString(TFramesHooks::Token(text));
    return Answer(P, ByText(P, false), P->ParamAsString(u"_TextField", u"Code"));
  }
  // Finds by prefix, which the typing of several values builds on: "c" is completed to CO'X and
  // "b" to BR.
  bool FindPart(TPmParameters* P) override {
    Note("FindPart", P);
    return Answer(P, ByText(P, true), P->ParamAsString(u"_TextField", u"Code"));
  }
  void ConfigWhisperer(const String& AField, TPmParameters*) override {
    Log.push_back("ConfigWhisperer(" + StringToUTF8(AField) + ")");
  }
  // Offers firms whose name or code starts with the value, in the order of Firms, with the name as
  // caption. AOnlyFirst is only noted in the log; the full set is returned either way.
  IPtr<IPmWhispererItems> GetWhispererItems(const String& AValue, bool AOnlyFirst,
                                            const IPtr<IPmBusinessObject>&) override {
    Log.push_back("Whisper(" + StringToUTF8(AValue) + (AOnlyFirst ? ",first)" : ")"));
    IPtr<IPmWhispererItems> items(New<TPmWhispererItems>());
    for (const TFirm& f : Firms)
      if (CompareText(f.Name.substr(0, AValue.size()), AValue) == 0 ||
          CompareText(f.Code.substr(0, AValue.size()), AValue) == 0)
        items->Add(IPtr<IPmWhispererItem>(New<TPmWhispererItemAutoComplete>(f.ID, f.Name, u"")));
    items->First();
    return items;
  }
};

// Opens up protected members of the edit for the tests and lets each test choose class, context
// and multiple choice directly.
class TFirmEdit : public TPmCustRollComboEdit {
 public:
  explicit TFirmEdit(TComponent* AOwner) : TPmCustRollComboEdit(AOwner) { fClassID = kFirmClass; }
  void SetClass(const TGUID& AClassID) { fClassID = AClassID; }
  void SetMulti(bool AValue) { fMultiChoice = AValue; }
  using TPmCustRollComboEdit::ButtonClick;
  using TPmCustRollComboEdit::FindFirst;
  using TPmCustRollComboEdit::fIDFirst;
  using TPmCustRollComboEdit::fTextFirst;
  using TPmCustRollComboEdit::TextEntered;
  IPtr<IInterface> Context;
  // Whatever a test puts here reaches the frames hook, which asks it for the roll interface.
  IPtr<IInterface> GetContext() override { return Context; }
};

// The roll form of the frames layer: records its calls and answers as told.
struct TShowRoll {
  // The state is static because the hook is a static function without an object; SetUp resets the
  // answers and records before each test.
  static inline std::vector<String> Commands;
  static inline std::vector<String> Params;
  static inline bool Result = true;
  static inline bool Async = false;
  static inline String ChosenID;
  static inline String RaiseText;
  static bool Show(const IPtr<IInterface>&, TCustomForm*, const TGUID&, TPmParameters* AParams, Integer,
                   const String& ACommand) {
    Commands.push_back(ACommand);
    Params.push_back(AParams->Text());
    // Raised after the call is recorded, so a failing form still shows which command it was given.
    if (!RaiseText.empty()) throw Exception(RaiseText);
    if (Async) AParams->GetOrCreateParam(dtBoolean, u"_AsyncRequest")->SetAsBoolean(true);
    // Only the ID is handed back, so the text shown afterwards must come from the edit's own
    // look-up.
    if (Result && !ChosenID.empty()) AParams->GetOrCreateParam(dtString, u"_ID")->SetAsString(ChosenID);
    return Result;
  }
};

// Carries a later answer of the roll form to the edit. Params is borrowed: the test owns the
// parameters and must keep them alive while the message is handled.
class TValidateRequest : public TImplements<TInterfacedObject, IPmValidateRequest> {
 public:
  TPmParameters* Params = nullptr;
  bool Result = false;
  TPmSiteRequestStatus GetStatus() override { return {}; }
  void Answer() override {}
  void Cancel() override {}
  TPmParameters* GetParams() override { return Params; }
  void SetParams(TPmParameters*) override {}
  bool GetResult() override { return Result; }
  void SetResult(bool AValue) override { Result = AValue; }
};

class RollComboEditTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    TShowRoll::Commands.clear();
    TShowRoll::Params.clear();
    TShowRoll::Result = true;
    TShowRoll::Async = false;
    TShowRoll::ChosenID.clear();
    TShowRoll::RaiseText.clear();
    // The hooks are shared by all edits, so they are installed before any edit exists and cleared
    // again in TearDown.
    SetRollComboEditHooks({&TFramesHooks::GetRoll, &TShowRoll::Show, nullptr, &TFramesHooks::Token, nullptr});
    TFramesHooks::Loads = 0;
    roll = New<TFakeRoll>();
    // This reference keeps the roll alive; the raw pointer beside it only gives tests access to
    // the fake's own fields.
    rollRef = IPtr<IPmRoll>(roll);
    UseMessageBoxes();
  }
  void TearDown() override {
    SetRollComboEditHooks({});
    EditorsFixture::TearDown();
  }
  TFirmEdit* NewEdit(const String& AName = u"edFirm") {
    auto* e = New<TFirmEdit>(form);
    e->SetName(AName);
    e->SetParent(form);
    e->SetBounds(10, 20, 120, 21);
    e->Context = IPtr<IInterface>(rollRef.get());
    // Connected from the start, so setup steps may add to the list too; tests that judge a later
    // action clear it first.
    e->OnAdmit = {this, &RollComboEditTest::Admitted};
    return e;
  }
  void Admitted(TObject*, bool AResult) {
    admits.push_back(AResult);
    events.push_back(AResult ? "Admit(1)" : "Admit(0)");
  }
  void Changed(TObject*) { events.push_back("Change"); }
  // The parameters are copied because the tests read them after the call has returned. The event
  // text joins kind and outcome, as in "Validated0(0)" for a failed check of kind 0.
  void Validated(TObject*, bool AResult, TPmParameters* P, TPmValidate AType) {
    lastParams->Assign(P);
    events.push_back("Validated" + std::to_string(AType) + (AResult ? "(1)" : "(0)"));
  }
  String GetDataText(TObject*, const String&) { return current; }
  IPtr<IPmObjectSpace> WorldSpace(TObject*) { return world->Space(); }
  std::unique_ptr<TObjectWorld> world;
  std::vector<std::string> events;
  TOwned<TPmParameters> lastParams{New<TPmParameters>()};
  String current;
  // Plays each character as key down, character and key up. Lower-case letters use the upper-case
  // key code: "b" is 98, and 98 - 32 = 66 is the key B. Pumping in between lets the edit react
  // before the next key.
  void Type(const String& AText) {
    for (Char c : AText) {
      InputRouter().KeyEvent(0, WM_KEYDOWN, c >= u'a' && c <= u'z' ? c - 32 : c, 0, String());
      InputRouter().KeyEvent(0, WM_CHAR, 0, 0, String(1, c));
      driver->PumpUntilIdle();
      InputRouter().KeyEvent(0, WM_KEYUP, c >= u'a' && c <= u'z' ? c - 32 : c, 0, String());
      driver->PumpUntilIdle();
    }
  }
  // The next message box: its caption and text.
  void ExpectBox(String& ACaption, String& AText) {
    // Must be called before the action that opens the box, since a modal box holds up the test's
    // code. The strings are captured by reference and must live until it has been shown; the modal
    // result closes it.
    driver->ExpectModal(u"TNCLMessageBoxForm", [&ACaption, &AText](TGuiDriver&, TCustomForm* f) {
      ACaption = f->Caption();
      if (auto* box = dynamic_cast<TNCLMessageBoxForm*>(f)) AText = box->MessageLabel()->Caption();
      f->SetModalResult(1);
    });
  }
  TFakeRoll* roll = nullptr;
  IPtr<IPmRoll> rollRef;
  std::vector<bool> admits;
};

// --- Packed extra properties ---

TEST(RollComboEditPacking, BadPartsFallBackToDefaults) {
  // Each part falls back by itself. An unreadable or zero width becomes 30, a negative or
  // unreadable figure for the label becomes 0, and a sixth part is ignored. In the last case both
  // bad numbers are replaced while the 7 behind them is kept.
  struct TCase {
    const char16_t* packed;
    TPmRollComboEditExtraProperties expected;
  } const cases[] = {
      {u"Code;Name;120;130;250", {u"Code", u"Name", 120, 130, 250}},
      {u"Code;Name;abc;-5;", {u"Code", u"Name", 30, 0, 0}},
      {u"Code", {u"Code", u"", 30, 0, 0}},
      {u"", {u"", u"", 30, 0, 0}},
      {u";;0;0;0;extra", {u"", u"", 30, 0, 0}},
      {u"Code;Name;99999999999999;1e3;7", {u"Code", u"Name", 30, 0, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.packed));
    EXPECT_EQ(UnpackRollComboEditExtraProperties(c.packed), c.expected);
  }
  EXPECT_EQ(PackRollComboEditExtraProperties({u"Code", u"Name", 120, 0, 0}), u"Code;Name;120;0;0");
}

TEST_F(RollComboEditTest, PackedPropertiesRoundTripAndScale) {
  TFirmEdit* e = NewEdit();
  auto* caption = New<TLabel>(form);
  caption->SetParent(form);
  // The width of 120 comes from NewEdit; the last two figures are 0 because there is no label to
  // measure.
  EXPECT_EQ(e->GetPackedExtraProperties(), u"Code;;120;0;0");
  e->SetPackedExtraProperties(u"Code;Name;120;130;250");
  EXPECT_EQ(e->GetPackedExtraProperties(), u"Code;Name;120;0;0");  // no connected control
  e->SetConnectedControl(caption);
  e->SetPackedExtraProperties(u"Code;Name;120;130;250");
  // With a label connected, the last two figures are applied to its left edge and width and can be
  // read back.
  EXPECT_EQ(e->GetPackedExtraProperties(), u"Code;Name;120;130;250");
  EXPECT_EQ(caption->Left(), 130);
  // At 144 DPI the stored figures are 96-DPI ones: pixels grow, the text stays.
  screen->SetPixelsPerInch(144);
  // 144 / 96 = 1.5, so the width of 100 becomes 150 pixels and the label's 40 becomes 60. Packing
  // divides again, which keeps stored settings independent of the screen.
  e->SetPackedExtraProperties(u"Name;Code;100;20;40");
  EXPECT_EQ(e->Width(), 150);
  EXPECT_EQ(caption->Width(), 60);
  EXPECT_EQ(e->GetPackedExtraProperties(), u"Name;Code;100;20;40");
  // A stored figure beyond any screen is capped before scaling.
  e->SetPackedExtraProperties(u"Name;Code;2147483647;1;1");
  // The figure is capped at 100000 and then scaled by 1.5; the raw value times 1.5 would not fit a
  // 32-bit integer.
  EXPECT_EQ(e->Width(), 150000);
  screen->SetPixelsPerInch(96);
}

TEST_F(RollComboEditTest, SettingsWalkNamesEditsByPanelPathAndSkipsDefaults) {
  auto* outer = New<TPanel>(form);
  outer->SetName(u"pnOuter");
  outer->SetParent(form);
  auto* inner = New<TPanel>(form);
  inner->SetName(u"pnInner");
  inner->SetParent(outer);
  TFirmEdit* changed = NewEdit(u"edChanged");
  changed->SetParent(inner);
  TFirmEdit* untouched = NewEdit(u"edSame");
  untouched->SetParent(outer);
  changed->SetPackedExtraProperties(u"Name;;80;0;0");
  TOwned<TPmParameters> settings{New<TPmParameters>()};
  TPmParameter* list = settings->NewFromDataType(dtList, u"RollComboEdits");
  SaveRollComboEditsProperties(list, form, u"");
  // The name is built from the form down through each panel, so edits with equal names on
  // different panels would stay apart.
  const String path = u"\\" + form->Name() + u"\\pnOuter\\pnInner\\edChanged";
  // Only the edit that differs from its defaults is stored; edSame adds no entry.
  ASSERT_EQ(list->Count(), 1) << StringToUTF8(TPmParameter::TextOf(list));
  EXPECT_EQ(settings->FindParamRecursive(path, 0)->GetAsString(), u"Name;;80;0;0");
  // Back to the defaults, then loaded from the settings again.
  changed->RevertToDefaultExtraProperties();
  EXPECT_EQ(changed->TextField(), u"Code");
  EXPECT_FALSE(changed->IsExtraPropertiesSet());
  // Loading finds the edit by the same path. The edit without an entry keeps its defaults.
  LoadRollComboEditsProperties(list, form, u"");
  EXPECT_EQ(changed->TextField(), u"Name");
  EXPECT_EQ(changed->Width(), 80);
  EXPECT_EQ(untouched->TextField(), u"Code");
}

// --- Value and validation ---

TEST_F(RollComboEditTest, ANullClassIsError2500) {
  TFirmEdit* e = NewEdit(u"edNoClass");
  e->SetClass(TGUID{});
  // Caught by hand, because the code, message and severity all matter and not just the type of the
  // error.
  try {
    e->SetDataText(u"AAAAAAAAA1");
    FAIL() << "no error";
  } catch (const PmError& err) {
    EXPECT_EQ(err.ErrorCode(), 2500);
    EXPECT_EQ(err.Message(), u"Nesprávná třída číselníku (Control=edNoClass)");
    EXPECT_EQ(err.Severity(), esFatal);
  }
}

TEST_F(RollComboEditTest, DataTextLooksUpTheTextWithoutAdmitting) {
  TFirmEdit* e = NewEdit();
  auto* caption = New<TLabel>(form);
  caption->SetParent(form);
  e->SetConnectedControl(caption);
  e->SetConnectedControlField(u"Name");
  e->SetDataText(u"BBBBBBBBB2");
  EXPECT_EQ(e->Text(), u"BR");
  EXPECT_EQ(caption->Caption(), u"Brno");
  EXPECT_FALSE(e->IsEmpty());
  // The same value again asks nothing.
  roll->Log.clear();
  // An unchanged value is recognised before the roll is asked, so repeated data events cost no
  // look-up.
  e->SetDataText(u"BBBBBBBBB2");
  EXPECT_TRUE(roll->Log.empty());
  // An unknown ID empties the text and falls back to the roll's null ID.
  e->SetDataText(u"ZZZZZZZZZ9");
  EXPECT_EQ(e->Text(), u"");
  EXPECT_EQ(e->DataText(), u"0000000000");
  EXPECT_EQ(caption->Caption(), u"");
  // Values set from code never raise OnAdmit, not even when the ID is unknown; it reports the
  // outcome of user actions.
  EXPECT_TRUE(admits.empty());
  // Several look-ups were made, yet the roll was fetched once and kept by the edit.
  EXPECT_EQ(TFramesHooks::Loads, 1);
}

TEST_F(RollComboEditTest, UserFieldsWithMultiChoiceASwitchSeveralValuesOn) {
  world = std::make_unique<TObjectWorld>();
  // Field codes from 800000 up count as user fields; Note sits one below that limit to pin the
  // boundary.
  world->FieldCodes = {{u"Name", 800000}, {u"Note", 799999}, {u"Qty", 800001}};
  world->EditMethods = {{800000, {u"_MultiChoice=A"}}, {799999, {u"_MultiChoice=A"}}, {800001, {u"_MultiChoice=N"}}};
  TOwned<TPmObjectDataSet> objects(New<TPmObjectDataSet>());
  objects->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  objects->SetOnGetObjectSpace({static_cast<RollComboEditTest*>(this), &RollComboEditTest::WorldSpace});
  TOwned<TDataSource> objectSource(New<TDataSource>());
  objectSource->SetDataSet(objects.get());
  // For a user field the edit method decides, A switching several values on and N off. An object
  // field below the limit keeps what was set before, while a data set of another kind switches
  // them off.
  struct TCase {
    const char* name;
    bool objectData;
    const char16_t* field;
    bool before, after;
  } const cases[] = {
      {"a user field with A", true, u"Name", false, true},
      {"below the user fields, A kept out", true, u"Note", false, false},
      {"below the user fields, the value kept", true, u"Note", true, true},
      {"a user field with N", true, u"Qty", true, false},
      {"another data set", false, u"Name", true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFirmEdit* e = NewEdit(String());
    e->SetMulti(c.before);
    e->SetDataSource(c.objectData ? objectSource.get() : source.get());
    e->SetDataField(c.field);
    EXPECT_EQ(e->MultiChoice(), c.after);
    FreeObj(e);
  }
}

TEST_F(RollComboEditTest, EnteredTextIsFoundExactlyAndAdmitted) {
  struct TCase {
    const char* name;
    String typed;
    String dataText, text;
    bool admitted;
  } const cases[] = {
      {"a known code", u"br", u"BBBBBBBBB2", u"BR", true},
      {"an unknown code", u"XY", u"0000000000", u"", false},
      {"an emptied text", u"", u"0000000000", u"", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    admits.clear();
    TFirmEdit* e = NewEdit(String());
    // Without the suggestion list, Enter goes by the exact search alone.
    e->SetWhisperer(false);
    // Starts from a valid value, so that a refused text visibly replaces it with the null ID.
    e->SetDataText(u"AAAAAAAAA1");
    e->SetFocus();
    driver->PumpUntilIdle();
    e->SelectAll();
    if (c.typed.empty())
      driver->PressKey(VK_DELETE);
    else
      Type(c.typed);
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(e->DataText(), c.dataText);
    EXPECT_EQ(e->Text(), c.text);
    EXPECT_EQ(admits, std::vector<bool>{c.admitted});
    FreeObj(e);
  }
}

TEST_F(RollComboEditTest, DataProtectionShowsStarsAndKeepsTheValue) {
  TFirmEdit* e = NewEdit();
  e->SetWhisperer(false);
  e->SetDataText(u"AAAAAAAAA1");
  // A denied look-up of the held value still answers: stars, the ID kept.
  roll->Deny = {"Validate2", "LookUp"};
  e->SetDataText(u"BBBBBBBBB2");
  EXPECT_EQ(e->DataText(), u"BBBBBBBBB2");
  EXPECT_EQ(e->Text(), u"*****");
  // A denied search after the user's change counts as not found, keeping the held ID.
  roll->Deny = {"FindExact"};
  // Validation now finds nothing and the direct search raises. "AB" is a real code, so the held ID
  // survives because of the denial and not because the text is unknown.
  roll->Fail = {vkFindExact};
  e->SetFocus();
  e->SelectAll();
  Type(u"AB");
  admits.clear();
  driver->PressKey(VK_RETURN);
  EXPECT_EQ(e->DataText(), u"BBBBBBBBB2");
  EXPECT_EQ(e->Text(), u"*****");
  EXPECT_EQ(admits, std::vector<bool>{false});
}

TEST_F(RollComboEditTest, ClearingByTheUserAndTheMissingValueAlert) {
  TFirmEdit* e = NewEdit();
  e->SetWhisperer(false);
  e->SetDataText(u"AAAAAAAAA1");
  e->SetFocus();
  // Ctrl+Delete clears the value at once, without Enter or a change of focus, and reports it as
  // not admitted.
  driver->PressKey(VK_DELETE, ssCtrl);
  EXPECT_EQ(e->DataText(), u"0000000000");
  EXPECT_EQ(e->Text(), u"");
  EXPECT_EQ(admits, std::vector<bool>{false});
  // Bound, the field takes the null ID and the edit follows it.
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"BBBBBBBBB2");
  TFirmEdit* bound = NewEdit(u"edBound");
  bound->SetDataSource(source.get());
  bound->SetDataField(u"Name");
  EXPECT_EQ(bound->Text(), u"BR");
  // The null ID goes through the field, which needs the dataset in edit state; the edit's text
  // then follows the field.
  bound->ClearByUser();
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"0000000000");
  EXPECT_EQ(bound->Text(), u"");
  // Nothing to find: the warning names the field, or says what it is given.
  struct TCase {
    // An empty whole text lets the edit build the message around the field name; a given one is
    // shown unchanged in its place.
    String whole, text;
  } const cases[] = {{u"", u"Je nutné vyplnit údaj Firma."}, {u"Vyberte firmu.", u"Vyberte firmu."}};
  for (const TCase& c : cases) {
    String caption, text;
    ExpectBox(caption, text);
    EXPECT_FALSE(e->ValidateWithAlert(u"Firma", c.whole));
    EXPECT_EQ(caption, u"Nevyplněný údaj");
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(RollComboEditTest, TheRequestTreeInOrderWithTheScreenRectangle) {
  TFirmEdit* e = NewEdit();
  TOwned<TStringList> extra{New<TStringList>()};
  extra->Add(u"Filter=active");
  e->SetParameters(extra.get());
  e->OnAfterValidate = {static_cast<RollComboEditTest*>(this), &RollComboEditTest::Validated};
  e->SetDataText(u"AAAAAAAAA1");
  // Stays valid across validations, because the handler assigns into the same object each time.
  TPmParameters* seen = lastParams.get();
  ASSERT_GT(seen->Count(), 0);
  std::vector<String> names;
  for (Integer i = 0; i < seen->Count(); ++i) names.push_back(seen->GetParam(i)->Name());
  // The order is part of the check: the edit's own entries come first and the parameters added by
  // the owner follow.
  EXPECT_EQ(names, (std::vector<String>{u"_ID", u"_Text", u"_ForcedField", u"_MultiChoice", u"_Rect", u"_TextField",
                                        u"Filter"}));
  // The window's bounds, border included.
  const TPoint origin = e->Parent()->ClientToScreen(TPoint{e->Left(), e->Top()});
  const TRect r = Rect(origin.X, origin.Y, origin.X + e->Width(), origin.Y + e->Height());
  TBytes expected;
  // The rectangle travels as 16 bytes, four 32-bit numbers with the lowest byte first; a value of
  // 10 is stored as 10, 0, 0, 0.
  for (Integer v : {r.Left, r.Top, r.Right, r.Bottom})
    for (int b = 0; b < 4; ++b) expected.push_back(static_cast<Byte>(static_cast<uint32_t>(v) >> (8 * b)));
  EXPECT_EQ(seen->ParamByName(u"_Rect")->GetAsBytes(), expected);
  EXPECT_EQ(seen->ParamAsString(u"Filter", u""), u"active");
  EXPECT_EQ(seen->ParamByName(u"_AsyncRequestObject"), nullptr);
}

TEST_F(RollComboEditTest, TheRollFormAnswersAtOnceOrLaterByMessage) {
  TFirmEdit* e = NewEdit();
  e->SetFocus();
  TShowRoll::ChosenID = u"CCCCCCCCC3";
  e->ButtonClick();
  EXPECT_EQ(e->DataText(), u"CCCCCCCCC3");
  EXPECT_EQ(e->Text(), u"CO'X");
  // Cancelled: nothing changes, nothing is shown.
  TShowRoll::Result = false;
  // EAbort is the silent exception: it stops the calling code without an error message.
  EXPECT_THROW(e->ButtonClick(), EAbort);
  // Answered later: a second click meanwhile gets error 2501 in the error box.
  TShowRoll::Result = true;
  TShowRoll::Async = true;
  // Returns with the request still pending; further validation is refused until the answer message
  // comes.
  e->ButtonClick();
  EXPECT_TRUE(e->InAsyncRequest());
  String caption, text;
  ExpectBox(caption, text);
  e->ButtonClick();
  EXPECT_EQ(caption, u"Chyba");
  EXPECT_EQ(text, u"Validate is in async request");
  // One command each for the chosen, the cancelled and the postponed call. The refused click did
  // not reach the form.
  EXPECT_EQ(TShowRoll::Commands.size(), 3u);
  try {
    // Called directly, the validation raises the error itself; the button click above turned it
    // into a message box.
    e->ValidateByRoll();
  } catch (const PmError& err) {
    EXPECT_EQ(err.ErrorCode(), 2501);
    EXPECT_EQ(err.Severity(), esSerious);
  }
  // The answer arrives.
  auto* request = New<TValidateRequest>();
  IPtr<IPmValidateRequest> requestRef(request);
  TOwned<TPmParameters> answer{New<TPmParameters>()};
  answer->NewFromDataType(dtString, u"_ID")->SetAsString(u"AAAAAAAAA1");
  request->Params = answer.get();
  request->Result = true;
  admits.clear();
  // The message carries a bare interface pointer. SendMessage returns only after the edit has
  // handled it, so requestRef keeps the object alive long enough.
  EXPECT_EQ(SendMessage(e->Handle(), WM_ROLLVALIDATEANSWER, reinterpret_cast<WPARAM>(requestRef.get()), 0), 0);
  EXPECT_FALSE(e->InAsyncRequest());
  EXPECT_EQ(e->DataText(), u"AAAAAAAAA1");
  EXPECT_EQ(e->Text(), u"AB");
  // A late second answer is dropped.
  answer->ParamByName(u"_ID")->SetAsString(u"BBBBBBBBB2");
  // No request is pending any more, so the same object with a new ID changes nothing.
  SendMessage(e->Handle(), WM_ROLLVALIDATEANSWER, reinterpret_cast<WPARAM>(requestRef.get()), 0);
  EXPECT_EQ(e->DataText(), u"AAAAAAAAA1");
  driver->Finish();
  EXPECT_TRUE(driver->Failures().empty());
}

TEST_F(RollComboEditTest, ManyValuesTooLongForTheFieldAreCutAtAWholeID) {
  ds->Edit();
  TFirmEdit* e = NewEdit();
  e->SetDataSource(source.get());
  e->SetDataField(u"Name");  // 30 characters
  // Several values are switched on after binding, because binding to a plain data set switches
  // them off.
  e->SetMulti(true);
  String caption, text;
  ExpectBox(caption, text);
  // Three IDs of 10 characters with two separators need 32, two over the field's 30. Cutting at a
  // separator leaves two IDs with 21 characters and no broken third one.
  e->SetDataText(u"AAAAAAAAA1;BBBBBBBBB2;CCCCCCCCC3");
  driver->Finish();
  EXPECT_EQ(caption, u"Příliš mnoho odkazů");
  EXPECT_EQ(text, u"Do dané položky není možné vybrat takové množství odkazů z číselníku.\r\n"
                  u"Přebytečné odkazy budou odstraněny.");
  EXPECT_EQ(e->DataText(), u"AAAAAAAAA1;BBBBBBBBB2");
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"AAAAAAAAA1;BBBBBBBBB2");
  EXPECT_EQ(driver->PendingExpectations(), 0);
  for (const String& f : driver->Failures()) ADD_FAILURE() << StringToUTF8(f);
}

// --- Suggestion list ---

TEST_F(RollComboEditTest, TheListDropsAfterTheDelayOfTheLastKey) {
  TFirmEdit* e = NewEdit();
  e->OnChange = {static_cast<RollComboEditTest*>(this), &RollComboEditTest::Changed};
  e->SetFocus();
  driver->PumpUntilIdle();
  // Each key restarts the delay of 600 ms. "b" at 0 and "r" at 400 bring the list at 1000, so it
  // is still closed at 999.
  Type(u"b");
  driver->AdvanceTime(400);
  Type(u"r");
  driver->AdvanceTime(599);
  EXPECT_FALSE(e->GetPopupVisible());
  driver->AdvanceTime(1);
  EXPECT_TRUE(e->GetPopupVisible());
  EXPECT_EQ(roll->Log.back(), "Whisper(br)");
  // Erasing the text closes the list at once.
  e->SelectAll();
  driver->PressKey(VK_BACK);
  driver->AdvanceTime(1000);
  EXPECT_FALSE(e->GetPopupVisible());
  // The last log entry is unchanged, so the erased text started no new search.
  EXPECT_EQ(roll->Log.back(), "Whisper(br)");
  // No suggestion: the list stays closed.
  Type(u"x");
  driver->AdvanceTime(600);
  EXPECT_FALSE(e->GetPopupVisible());
}

TEST_F(RollComboEditTest, LeavingTakesTheFirstSuggestionOrTheHighlightedOne) {
  struct TCase {
    const char* name;
    bool waitForList;
    Word key;  // pressed in the open list
    String dataText;
  } const cases[] = {
      {"leaving during the delay", false, 0, u"BBBBBBBBB2"},
      {"leaving the open list", true, 0, u"AAAAAAAAA1"},
      {"two entries down, then Enter", true, VK_DOWN, u"CCCCCCCCC3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Together with Brno, all three names now start with "Br", so the open list has an entry for
    // each firm in the order of Firms.
    roll->Firms[0].Name = u"Brick";
    roll->Firms[2].Name = u"Bridge";
    TFirmEdit* e = NewEdit(String());
    e->SetFocus();
    driver->PumpUntilIdle();
    admits.clear();
    if (!c.waitForList) {
      // With this name back, Brno is the first suggestion for "br". Leaving before the delay has
      // passed must search afresh, so the result is BBBBBBBBB2.
      roll->Firms[0].Name = u"Alfa";  // the list would have shown a stale first entry
      Type(u"br");
      Other()->SetFocus();
    } else {
      Type(u"b");
      driver->AdvanceTime(600);
      ASSERT_TRUE(e->GetPopupVisible());
      // The list opens with its first entry highlighted, so two steps down reach the third,
      // CCCCCCCCC3.
      if (c.key) {
        driver->PressKey(c.key);
        driver->PressKey(c.key);
        driver->PressKey(VK_RETURN);
      } else {
        Other()->SetFocus();
      }
    }
    driver->PumpUntilIdle();
    EXPECT_FALSE(e->GetPopupVisible());
    EXPECT_EQ(e->DataText(), c.dataText);
    EXPECT_FALSE(admits.empty());
    // Only the first report is checked, since leaving may add others after it.
    EXPECT_TRUE(admits.front());
    FreeObj(e);
  }
}

TEST_F(RollComboEditTest, TypingThenLeavingRunsChangeWhispererEnteredAndAdmit) {
  TFirmEdit* e = NewEdit();
  e->OnChange = {static_cast<RollComboEditTest*>(this), &RollComboEditTest::Changed};
  e->OnAfterValidate = {static_cast<RollComboEditTest*>(this), &RollComboEditTest::Validated};
  e->SetFocus();
  driver->PumpUntilIdle();
  roll->Log.clear();
  Type(u"x");
  driver->AdvanceTime(600);
  // Inserted at this moment, so the place of the search among the edit's own events can be
  // compared.
  events.push_back(roll->Log.back());
  Other()->SetFocus();
  driver->PumpUntilIdle();
  // The second change is the clearing of the unknown text.
  EXPECT_EQ(events, (std::vector<std::string>{"Change", "Whisper(x)", "Change", "Validated0(0)", "Admit(0)"}));
  EXPECT_EQ(e->DataText(), u"0000000000");
}

// --- Context menu and details ---

TEST_F(RollComboEditTest, TheContextMenuFollowsReadOnlyAndProtection) {
  TFirmEdit* e = NewEdit();
  // The roll is loaded first, before the menu and the button's hint are read.
  e->Roll();
  TPopupMenu* menu = e->PopupMenu();
  ASSERT_TRUE(menu);
  std::vector<String> captions;
  for (Integer i = 0; i < menu->Items()->Count(); ++i) captions.push_back(menu->Items()->Items(i)->Caption());
  EXPECT_EQ(captions, (std::vector<String>{u"Kopírovat do schránky", u"Vybrat vše", u"-", u"Nastavit zobrazení",
                                           u"Výchozí nastavení zobrazení", u"Otevřít agendu pro dohledání detailů",
                                           u"-", u"Vyčistit"}));
  TMenuItem* clear = menu->Items()->Items(7);
  EXPECT_EQ(e->Button()->Hint(), u"Pomocí pravého tlačítka myši můžete nastavit vlastnosti číselníkové položky.\r\n"
                                 u"Aktuální zadávaný údaj je Code.");
  // The handler is run directly, as opening the menu would do. It decides which entries are
  // visible, so it has to run again after each change of state.
  menu->OnPopup(menu);
  EXPECT_TRUE(clear->Visible());
  e->SetReadOnly(true);
  menu->OnPopup(menu);
  EXPECT_FALSE(clear->Visible());
  // A bound field whose text field is protected: read-only, stars, details disabled.
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"AAAAAAAAA1");
  ds->Post();
  TFirmEdit* hidden = NewEdit(u"edHidden");
  // The protected text field is chosen before binding, so the first text shown is already the
  // masked one.
  hidden->SetTextField(u"SecretCode");
  hidden->SetDataSource(source.get());
  hidden->SetDataField(u"Name");
  hidden->Roll();
  // Protection outweighs the property: asking for a writable edit leaves it read-only.
  hidden->SetReadOnly(false);
  EXPECT_TRUE(hidden->ReadOnly());
  EXPECT_EQ(hidden->Text(), u"*****");
  EXPECT_FALSE(hidden->PopupMenu()->Items()->Find(u"Otevřít agendu pro dohledání detailů")->Enabled());
  EXPECT_TRUE(hidden->Button()->Enabled());
  // Its button opens the roll for details.
  hidden->ButtonClick();
  ASSERT_EQ(TShowRoll::Params.size(), 1u);
  EXPECT_NE(TShowRoll::Params[0].find(u"_Detailed=A"), String::npos);
}

TEST_F(RollComboEditTest, DetailsCommandTakesAnObjectIDOnly) {
  // The command holds one ID at most. From "A...1;B...2" only the part before the separator is
  // used, and "x;DoDelete" is no object ID, so nothing of it gets into the command. With Shift
  // held the form opens without a command.
  struct TCase {
    const char* name;
    String dataText;
    bool shift;
    String command;
  } const cases[] = {
      {"one ID", u"AAAAAAAAA1", false, u"DoShow;AAAAAAAAA1"},
      {"the first of many", u"AAAAAAAAA1;BBBBBBBBB2", false, u"DoShow;AAAAAAAAA1"},
      {"no object ID", u"x;DoDelete", false, u"DoShow;"},
      {"Shift held", u"AAAAAAAAA1", true, u""},
  };
  TFirmEdit* e = NewEdit();
  e->OnGetDataText = {static_cast<RollComboEditTest*>(this), &RollComboEditTest::GetDataText};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    current = c.dataText;
    TShowRoll::Commands.clear();
    // Shift is pressed only around the call and released again, so the next row does not inherit
    // it.
    if (c.shift) InputRouter().KeyEvent(0, WM_KEYDOWN, VK_SHIFT, 0, String());
    e->OpenForDetails();
    if (c.shift) InputRouter().KeyEvent(0, WM_KEYUP, VK_SHIFT, 0, String());
    ASSERT_EQ(TShowRoll::Commands.size(), 1u);
    EXPECT_EQ(TShowRoll::Commands[0], c.command);
  }
  // A failing roll form ends in the error box.
  TShowRoll::RaiseText = u"no roll";
  String caption, text;
  ExpectBox(caption, text);
  e->OpenForDetails();
  EXPECT_EQ(caption, u"Chyba");
  EXPECT_EQ(text, u"no roll");
}

// --- Several values ---

TEST(MultiChoiceTokens, EndAtABlankTokenOrASplitterThatCutsNothing) {
  // These tests run without the fixture, so the shared hooks are set and cleared here by hand.
  SetRollComboEditHooks({});
  EXPECT_TRUE(MultiChoiceTokens(u"AB,BR").empty());  // no splitter, no tokens
  TPmRollComboEditHooks hooks;
  hooks.GetTokenFromMultiChoiceText = &TFramesHooks::Token;
  SetRollComboEditHooks(hooks);
  EXPECT_EQ(MultiChoiceTokens(u"AB,'CO''X',BR"), (std::vector<String>{u"AB", u"CO'X", u"BR"}));
  // The blank token between the two commas ends the list, so BR behind it is not read.
  EXPECT_EQ(MultiChoiceTokens(u"AB,,BR"), std::vector<String>{u"AB"});
  // A splitter that leaves the text as it was ends the list instead of looping.
  hooks.GetTokenFromMultiChoiceText = [](String&) -> String { return u"same"; };
  SetRollComboEditHooks(hooks);
  EXPECT_EQ(MultiChoiceTokens(u"'"), std::vector<String>{u"same"});
  SetRollComboEditHooks({});
  // Quotes are added only when the text needs them, and the apostrophe inside is doubled so that
  // the splitter gives back CO'X.
  EXPECT_EQ(QuoteMultiChoiceToken(u"CO'X"), u"'CO''X'");
  EXPECT_EQ(QuoteMultiChoiceToken(u"AB"), u"AB");
}

TEST_F(RollComboEditTest, FindFirstMultiSkipsUnknownTokens) {
  TFirmEdit* e = NewEdit();
  e->SetMulti(true);
  // "nope" drops out and the other two are kept, in IDs and in quoted texts alike. The call fails
  // only when no token is known, as the last line shows.
  EXPECT_TRUE(e->FindFirst(u"AB,nope,'CO''X'"));
  EXPECT_EQ(e->fIDFirst, u"AAAAAAAAA1;CCCCCCCCC3");
  EXPECT_EQ(e->fTextFirst, u"AB,'CO''X'");
  EXPECT_FALSE(e->FindFirst(u"nope"));
}

TEST_F(RollComboEditTest, TypingSeveralValuesTakesOverSuggestions) {
  TFirmEdit* e = NewEdit();
  e->SetMulti(true);
  e->SetFocus();
  driver->PumpUntilIdle();
  // "c" suggests CO'X with the rest selected; Right takes the characters over one by one.
  Type(u"c");
  EXPECT_EQ(e->Text(), u"CO'X");
  EXPECT_EQ(e->SelStart(), 1);
  driver->PressKey(VK_RIGHT);
  EXPECT_EQ(e->SelStart(), 2);
  EXPECT_EQ(e->SelLength(), 2);
  driver->PressKey(VK_RIGHT);
  driver->PressKey(VK_RIGHT);
  EXPECT_EQ(e->SelLength(), 0);
  // "," rewrites the token in the roll's quoted form and goes on after it.
  Type(u",");
  EXPECT_EQ(e->Text(), u"'CO''X',");
  EXPECT_EQ(e->SelStart(), static_cast<Integer>(e->Text().size()));
  // Only the token behind the last comma is completed; the finished one before it stays untouched.
  Type(u"b");
  EXPECT_EQ(e->Text(), u"'CO''X',BR");
  // Ctrl+Right takes the suggestion and starts the next value.
  driver->PressKey(VK_RIGHT, ssCtrl);
  EXPECT_EQ(e->Text(), u"'CO''X',BR,");
  // Leaving stores both IDs.
  Other()->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(e->DataText(), u"CCCCCCCCC3;BBBBBBBBB2");
}

// --- Picture ---

TEST_F(RollComboEditTest, AComposedFormWithTheListDroppedAndSeveralQuotedValues) {
  // Real glyphs are needed because the pictures are compared with stored ones that contain text.
  UseRealGlyphs();
  form->SetBounds(40, 40, 360, 150);
  TFirmEdit* single = NewEdit(u"edSingle");
  single->SetBounds(10, 10, 120, 21);
  auto* name = New<TLabel>(form);
  name->SetParent(form);
  name->SetBounds(140, 14, 180, 15);
  single->SetConnectedControl(name);
  single->SetConnectedControlField(u"Name");
  TFirmEdit* many = NewEdit(u"edMany");
  many->SetBounds(10, 80, 300, 21);
  many->SetMulti(true);
  many->SetDataText(u"AAAAAAAAA1;CCCCCCCCC3");
  single->SetDataText(u"BBBBBBBBB2");
  single->SetFocus();
  driver->PumpUntilIdle();
  single->SelectAll();
  Type(u"b");
  // The full delay has to pass, or the list would not be open for the pictures.
  driver->AdvanceTime(600);
  ASSERT_TRUE(single->GetPopupVisible());
  EXPECT_EQ(many->Text(), u"AB,'CO''X'");
  driver->Snapshot(form, u"editors-roll-edits");
  CheckGoldenPng(BinaryPath("test-artifacts/editors-roll-edits.png"),
                 TestsSourcePath("editors/golden/editors-roll-edits.png"));
  // The list is a window of its own, over the form.
  HWND list = single->GetPopup()->Handle();
  // Paints the list at once, so its surface holds the finished picture before it is read.
  RedrawWindow(list, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  cairo_surface_t* surface = GetWindowSurface(list);
  ASSERT_NE(surface, nullptr);
  // Drawing still pending in cairo has to reach the surface before it is written to the file.
  cairo_surface_flush(surface);
  const std::string file = BinaryPath("test-artifacts/editors-roll-edit-list.png");
  ASSERT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS);
  CheckGoldenPng(file, TestsSourcePath("editors/golden/editors-roll-edit-list.png"));
}

}  // namespace
