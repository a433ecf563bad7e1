// The editor bound to a field: BLOB text as UTF-16LE, string and memo round trips, data
// protection, edit mode and record updates while typing, Esc and a failing BLOB read.
#include "CodeEditorFixture.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "scriptingeditor/uNALSynEdit.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/style/Themes.h"

namespace {

// Counts in Loads how often the editor loads its field. A reload that leaves the same text on
// screen can be proved only this way.
class TLoadCountingEdit : public TNALSynEdit {
 public:
  // The handler is attached once the base constructor has run, and so before Bind names a source
  // or a field.
  explicit TLoadCountingEdit(TComponent* owner) : TNALSynEdit(owner) { fLoadData = {this, &TLoadCountingEdit::Loaded1}; }
  Integer Loads = 0;

 private:
  void Loaded1(TObject*) { ++Loads; }
};

class NALSynEditTest : public CodeEditorFixture {
 public:
  // The row is stored with a byte-order mark, so a test can tell a BLOB that was left alone from
  // one the editor has saved.
  void SetUp() override {
    CodeEditorFixture::SetUp();
    AddNote(1, Utf16LE(u"begin\r\n  Run;\r\nend", true), u"Payment");
    ds->Open();
  }
  // The form owns the editor, so a test may leave it for the form to free. With the data set open,
  // the field's value is in the editor when this returns. The name comes from the field, so two
  // editors bound to the same field on one form would clash.
  template <class E = TNALSynEdit>
  E* Bind(const String& field) {
    auto* e = New<E>(form);
    e->SetName(u"Ed" + field);
    e->SetParent(form);
    e->SetBounds(10, 10, 300, 120);
    e->SetDataSource(source.get());
    e->SetDataField(field);
    return e;
  }
  // Takes the focus first, because typed text goes to the focused control. Tests place the caret
  // before calling this and rely on it staying put when the editor is entered.
  void Type(TNALSynEdit* e, const String& text) {
    e->SetFocus();
    driver->TypeText(text);
  }
};

TEST_F(NALSynEditTest, ABlobLoadsWithoutItsMarkAndSavesWithoutOne) {
  TNALSynEdit* e = Bind(u"Body");
  EXPECT_EQ(e->Text(), u"begin\r\n  Run;\r\nend");
  EXPECT_FALSE(e->Modified());
  EXPECT_FALSE(e->CanUndo());
  e->SetCaretXY(BufferCoord(4, 3));
  Type(e, u";");
  // No test step called Edit: the keystroke itself put the data set into edit state.
  EXPECT_EQ(ds->State(), dsEdit);
  ds->Post();
  EXPECT_EQ(StoredBody(), Utf16LE(u"begin\r\n  Run;\r\nend;", false));
}

TEST_F(NALSynEditTest, BrokenUtf16LoadsWithReplacementCharacters) {
  struct TCase {
    TBytes Bytes;
    String Shown;
  };
  // In the first row FF FE is the mark and is dropped, 61 00 gives "a", and the last byte has no
  // partner, so it becomes U+FFFD. The pair D83D DE00 gives 10000 + 3D * 400 + 200 = 1F600, all in
  // hex. The rows without a mark are read as little-endian too.
  const TCase cases[] = {
      {{0xFF, 0xFE, 'a', 0, 'b'}, u"a\uFFFD"},            // odd length
      {{'a', 0, 0x00, 0xD8, 'b', 0}, u"a\uFFFDb"},        // a high surrogate alone
      {{0x00, 0xDC}, u"\uFFFD"},                          // a low surrogate alone
      {{0x3D, 0xD8, 0x00, 0xDE}, String(u"\U0001F600")},  // a pair stays
      {{}, u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(Utf16LEBlobText(c.Bytes), c.Shown);
}

TEST_F(NALSynEditTest, StringAndMemoFieldsFollowEveryChange) {
  for (const char16_t* field : {u"Title", u"Body"}) {
    SCOPED_TRACE(field == String(u"Title") ? "Title" : "Body");
    TNALSynEdit* e = Bind(field);
    // The expected values build on this: for Title it is "Payment", so the field must read
    // "XPayment" and then "XYPayment".
    const String before = e->Text();
    e->SetCaretXY(BufferCoord(1, 1));
    Type(e, u"X");
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName(field)->AsString(), u"X" + before);  // before the post
    // Y has to land after X, so writing the first character to the field must not have moved the
    // caret back.
    Type(e, u"Y");
    EXPECT_EQ(ds->FieldByName(field)->AsString(), u"XY" + before);
    ds->Post();
    EXPECT_EQ(ds->FieldByName(field)->AsString(), u"XY" + before);
    EXPECT_EQ(e->Text(), u"XY" + before);
    // Freed so that each pass has a single editor bound to the record.
    FreeAndNil(e);
  }
}

TEST_F(NALSynEditTest, AProtectedFieldShowsTheMaskAndStaysReadOnly) {
  // The fixture's protection refuses names that begin with "Secret". The editor then shows a fixed
  // mask, which gives away nothing of the value, not even its length.
  TNALSynEdit* e = Bind(u"SecretBody");
  EXPECT_EQ(e->Text(), u"*****");
  // Clearing the flag by hand must not lift the protection.
  e->SetReadOnly(false);
  EXPECT_TRUE(e->ReadOnly());
  Type(e, u"abc");
  EXPECT_EQ(e->Text(), u"*****");
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(NALSynEditTest, EscReloadsTheFieldsValue) {
  TLoadCountingEdit* e = Bind<TLoadCountingEdit>(u"Title");
  e->SetFocus();  // entering reloads too
  // Taken after the focus change, so that the reload on entering is not mistaken for the one Esc
  // causes.
  const Integer loads = e->Loads;
  e->SetCaretXY(BufferCoord(3, 1));
  driver->TypeText(u"\x1b");
  // The text was never changed, so the count is the only sign of the reload; the caret must
  // survive it.
  EXPECT_EQ(e->Loads, loads + 1);
  EXPECT_EQ(e->Text(), u"Payment");
  EXPECT_EQ(e->CaretXY(), BufferCoord(3, 1));
}

// The field's check refuses the value: silently (EAbort) or with an error.
struct TRefusal {
  bool Silent = true;
  // Runs when a value is written to the field, before it is accepted. EAbort is the VCL's silent
  // exception, while EDatabaseError is one the user gets to see.
  void Validate(TField*) {
    if (Silent) throw EAbort();
    throw EDatabaseError(u"not valid");
  }
};

TEST_F(NALSynEditTest, LeavingUpdatesTheRecordAndKeepsTheFocusOnAnError) {
  TNALSynEdit* e = Bind(u"Title");
  auto* other = New<TNALSynEdit>(form);
  other->SetParent(form);
  other->SetBounds(10, 150, 100, 40);
  Type(e, u"Q");
  EXPECT_TRUE(e->Editing());
  TRefusal refusal;
  ds->FieldByName(u"Title")->OnValidate = {&refusal, &TRefusal::Validate};
  // Typing has already written Q to the field, so the link is marked as changed by hand; leaving
  // then has something to write and runs into the refusal.
  e->DataLink()->Modified();  // a change not yet written
  other->SetFocus();  // an EAbort is swallowed
  EXPECT_FALSE(e->Editing());
  EXPECT_EQ(driver->FocusedControl(), other);
  e->SetFocus();
  refusal.Silent = false;
  e->DataLink()->Modified();
  // The error goes on to the message dispatch, which hands it to the application.
  try {
    other->SetFocus();
  } catch (const EDatabaseError&) {
  }
  // The catch above accepts the error whether or not it gets that far. What counts is that the
  // focus is back on the editor whose value was refused.
  EXPECT_EQ(driver->FocusedControl(), e);
  // The refusal object lives on this function's stack and the data set outlives it, so the handler
  // must be detached before returning.
  ds->FieldByName(u"Title")->OnValidate = {};
}

TEST_F(NALSynEditTest, AFailingBlobReadShowsTheErrorAndNeverWritesIt) {
  // Set before Bind, so that the read made while binding is the one that fails.
  ds->FailBlobRead = u"no access";
  TNALSynEdit* e = Bind(u"Body");
  EXPECT_EQ(e->Text(), u"(no access)");
  EXPECT_TRUE(e->ReadOnly());
  Type(e, u"zz");
  EXPECT_EQ(e->Text(), u"(no access)");
  EXPECT_EQ(ds->State(), dsBrowse);
  // Posts a change to another field while the editor still shows the error text. Neither that text
  // nor a re-encoded value may reach Body; the mark still being there proves it, since the editor
  // saves without one.
  ds->Edit();
  ds->FieldByName(u"Title")->SetAsString(u"Other");
  ds->Post();
  EXPECT_EQ(StoredBody(), Utf16LE(u"begin\r\n  Run;\r\nend", true));
  // The next good read ends it.
  ds->Refresh();
  EXPECT_EQ(e->Text(), u"begin\r\n  Run;\r\nend");
  EXPECT_FALSE(e->ReadOnly());
}

TEST_F(NALSynEditTest, UnboundClosedAndDesignTimeStates) {
  auto* e = New<TNALSynEdit>(form);
  e->SetName(u"Loose");
  EXPECT_EQ(e->DataSource(), nullptr);  // no field name yet
  e->SetDataSource(source.get());
  // A source alone is not enough: the editor reports it only once a field name is set as well.
  EXPECT_EQ(e->DataSource(), nullptr);
  EXPECT_FALSE(e->IsDataLinkBound());
  e->SetDataField(u"Title");
  EXPECT_EQ(e->DataSource(), source.get());
  EXPECT_EQ(e->Field(), ds->FieldByName(u"Title"));
  // The message hands out the link as a pointer in its result, so code that knows only the control
  // can reach it.
  EXPECT_EQ(reinterpret_cast<TPmFieldDataLink*>(e->Perform(CM_GETDATALINK, 0, 0)), e->DataLink());
  ds->Close();
  EXPECT_EQ(e->Text(), u"");
  // A closed data set leaves the editor empty at run time, but at design time it shows the
  // component's name. Opening and closing once more makes the editor choose its text again under
  // the new state.
  TComponentHelper::SetDesigning(e, true);
  ds->Open();
  ds->Close();
  EXPECT_EQ(e->Text(), u"Loose");
  // A freed data source unbinds.
  source.reset();
  EXPECT_EQ(e->DataSource(), nullptr);
}

// Every property a form sets on the bound editor is there by name; the editor's caret shapes,
// scroll width and hint, search engine and the Tab and Enter wishes go through to the editor.
TEST_F(NALSynEditTest, ThePublishedPropertiesReachTheEditor) {
  const TClass cls = TNALSynEdit::StaticClass();
  for (const char16_t* name :
       {u"DataField", u"DataSource", u"Align", u"Color", u"ActiveLineColor", u"Enabled", u"Font", u"Height", u"Name",
        u"PopupMenu", u"ShowHint", u"TabOrder", u"TabStop", u"Visible", u"Width", u"OnClick", u"OnDblClick",
        u"BookMarkOptions", u"Gutter", u"Highlighter", u"InsertCaret", u"InsertMode", u"Keystrokes", u"Lines",
        u"MaxScrollWidth", u"MaxUndo", u"Options", u"OverwriteCaret", u"ReadOnly", u"RightEdge", u"RightEdgeColor",
        u"ScrollHintColor", u"ScrollHintFormat", u"ScrollBars", u"SearchEngine", u"SelectedColor", u"SelectionMode",
        u"TabWidth", u"WantReturns", u"WantTabs", u"WordWrap", u"WordWrapGlyph", u"OnChange"})
    EXPECT_NE(GetPropInfo(cls, name), nullptr) << U8(name);
  auto* e = Bind(u"Title");
  // Enumerations and sets are written as text, as a form would store them. Both sides are compared
  // through VarToStr because the values are of mixed types.
  const struct {
    const char16_t* name;
    Variant value;
  } writes[] = {{u"InsertCaret", u"ctHalfBlock"},   {u"OverwriteCaret", u"ctHorizontalLine"},
                {u"MaxScrollWidth", 40},            {u"ScrollHintColor", Integer(clYellow)},
                {u"ScrollHintFormat", u"shfTopToBottom"}, {u"WantTabs", false},
                {u"WantReturns", false},            {u"Options", u"eoAutoIndent,eoShowScrollHint"},
                {u"SelectionMode", u"smColumn"},    {u"ScrollBars", u"ssVertical"}};
  for (const auto& w : writes) {
    SetPropValue(e, GetPropInfo(cls, w.name), w.value);
    EXPECT_EQ(VarToStr(GetPropValue(e, GetPropInfo(cls, w.name))), VarToStr(w.value)) << U8(w.name);
  }
  // The typed getters show that the values arrived in the editor itself and were not merely echoed
  // by the property layer.
  EXPECT_EQ(e->InsertCaret(), ctHalfBlock);
  EXPECT_EQ(e->OverwriteCaret(), ctHorizontalLine);
  EXPECT_EQ(e->MaxScrollWidth(), 40);
  // Title holds a single line, so the top and bottom line of the hint are both 1.
  EXPECT_EQ(e->ScrollHintText(), u"1 - 1");
  EXPECT_FALSE(e->WantTabs());
  EXPECT_EQ(e->Options(), eoAutoIndent | eoShowScrollHint);
  auto* engine = New<TSynEditSearchCustom>(form);
  // An object property travels as an integer holding a TObject pointer. The cast to TObject comes
  // first because a derived pointer need not have the same address.
  SetOrdProp(e, GetPropInfo(cls, u"SearchEngine"), reinterpret_cast<NativeInt>(static_cast<TObject*>(engine)));
  EXPECT_EQ(e->SearchEngine(), engine);
  EXPECT_EQ(GetOrdProp(e, GetPropInfo(cls, u"BookMarkOptions")),
            reinterpret_cast<NativeInt>(static_cast<TObject*>(e->BookMarkOptions())));
}

TEST_F(NALSynEditTest, TheScrollingStyleHookIsRegistered) {
  // Exactly one: a missing registration fails, and so does a doubled one.
  EXPECT_EQ(TCustomStyleEngine::StyleHookCount(TNALSynEdit::StaticClass(), TNCLScrollingStyleHook::StaticClass()), 1);
}

}  // namespace
