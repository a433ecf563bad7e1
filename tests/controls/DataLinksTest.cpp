/*
 * Drives a small data set through a data source and checks what the links attached to it report,
 * and when. The fixture's handlers turn each event into a line of text in a shared log, so a test
 * performs its steps and then compares the log, order included. Links can be switched off and on,
 * and several tests look at what is held back and what is replayed. The later tests call the
 * static helpers for components, controls and actions, and compare their answers with tables.
 * Tests change the shared link and data set freely, so code that runs several cases in one test
 * has to restore them between cases.
 */
#include <functional>

#include "ControlsFixture.h"
#include "ProtectedDataSet.h"
#include "common/TestDataSet.h"
#include "controls/iDataLinkControl.h"
#include "controls/iDataSet.h"
#include "controls/iDatasetDataProtection.h"
#include "controls/uDataSetLinks.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/data/DB.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/ActnList.h"

using Log = std::vector<String>;

// An action that publishes Enabled, as the actions of the action lists do.
class TPublishedAction : public TAction {
  // A class of its own lets the action test register Enabled for this type alone. A plain TAction
  // in the same test stays without the property and is expected to leave the control as it was.
  PM_CLASS(TPublishedAction, TAction)
 public:
  using TAction::TAction;
};
PM_CLASS_IMPL(TPublishedAction)

namespace {
// A data set of three rows (Id, Name, Secret) behind a source, and a switchable field link
// bound to Name that logs its four events.
class DataLinksTest : public ControlsFixture {
 public:
  // The handlers are attached before the source and the field name, so binding and opening may
  // already write to the log. The clear at the end drops those entries, and each test starts with
  // an open data set on row n1 and an empty log.
  void SetUp() override {
    ControlsFixture::SetUp();
    ds->SetName(u"Data1");
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftString, 20);
    ds->AddColumn(u"SecretPin", ftString, 20);
    // Name is "n" plus the Id, so an entry such as "data n2" also tells which row was current.
    for (int i = 1; i <= 3; ++i) ds->AddRow({Variant(i), Variant(String(u"n") + IntToStr(i)), Variant(String(u"x"))});
    source->SetDataSet(ds.get());
    link->OnDataChange = {this, &DataLinksTest::Note<'d'>};
    link->OnEditingChange = {this, &DataLinksTest::Note<'e'>};
    link->OnUpdateData = {this, &DataLinksTest::Note<'u'>};
    link->OnActiveChange = {this, &DataLinksTest::Note<'a'>};
    link->SetDataSource(source.get());
    link->SetFieldName(u"Name");
    ds->Open();
    events.clear();
  }
  // The link goes first, while the log and the GUI still exist. Left to the member destructors,
  // the log would be destroyed before the link, and an event raised during the link's destruction
  // would write into a dead vector.
  void TearDown() override {
    link.reset();
    ControlsFixture::TearDown();
  }
  // The four events share one signature, so the template argument tells the handler which one it
  // serves. A link without a field logs "data -" instead of reading a value.
  template <char C>
  void Note(TObject* sender) {
    // The cast is unchecked and relies on the handler being attached only to field links.
    auto* l = static_cast<TFieldDataLink*>(sender);
    switch (C) {
      case 'd': events.push_back(u"data " + (l->Field() ? l->Field()->AsString() : String(u"-"))); break;
      case 'e': events.push_back(u"editing " + String(l->Editing() ? u"1" : u"0")); break;
      case 'u': events.push_back(u"update"); break;
      default: events.push_back(u"active " + String(l->Active() ? u"1" : u"0")); break;
    }
  }
  // Members are destroyed in reverse order, so the source goes before the data set it points to.
  TOwned<TProtectedDataSet> ds{New<TProtectedDataSet>()};
  TOwned<TDataSource> source{New<TDataSource>()};
  TOwned<TPmFieldDataLink> link{New<TPmFieldDataLink>()};
  Log events;
};

// Each case compares the whole log, so an extra or misplaced event fails just as a missing one
// does.
TEST_F(DataLinksTest, FieldLinkEventsFollowTheDataSetAndTheSwitch) {
  struct Case {
    const char* name;
    std::function<void(DataLinksTest&)> action;
    Log expected;
  };
  const std::vector<Case> cases = {
      {"scrolling shows each record", [](auto& t) { t.ds->Next(); t.ds->Next(); }, {u"data n2", u"data n3"}},
      {"a disabled link is silent while scrolling, enabling replays once",
       [](auto& t) {
         // The two scrolls move from row 1 to row 3 unseen. Enabling then reports only where the
         // data set ended, "data n3", with no entry for n2.
         t.link->SetEnabled(false);
         t.ds->Next();
         t.ds->Next();
         t.link->SetEnabled(true);
       },
       {u"data n3"}},
      {"editing stored while disabled is not reported again on enabling",
       [](auto& t) {
         t.link->SetEnabled(false);
         t.link->Edit();
         t.link->SetEnabled(true);
       },
       {u"data n1"}},
      {"Edit puts the data set into edit once", [](auto& t) { t.link->Edit(); t.link->Edit(); }, {u"editing 1", u"data n1"}},
      {"a read-only link does not edit",
       [](auto& t) {
         t.link->SetReadOnly(true);
         // Checked inside the action, because the empty log alone would not show that the data set
         // stayed in browse.
         EXPECT_FALSE(t.link->Edit());
         EXPECT_EQ(t.ds->State(), dsBrowse);
       },
       {}},
      {"the same field name does not rebind", [](auto& t) { t.link->SetFieldName(u"Name"); }, {}},
      {"another field name rebinds", [](auto& t) { t.link->SetFieldName(u"Id"); }, {u"data 1"}},
      {"no events while the data set's controls are disabled",
       [](auto& t) {
         // The binding itself still changes to Id, which is why the field is checked directly:
         // only the reports are suppressed. The controls stay disabled when the case ends.
         t.ds->DisableControls();
         t.link->SetFieldName(u"Id");
         t.ds->Next();
         EXPECT_EQ(t.link->Field(), t.ds->FieldByName(u"Id"));
       },
       {}},
      {"update only after Modified, once",
       [](auto& t) {
         // The first call has nothing to store. Modified then arms the link, the next UpdateRecord
         // fires the event and disarms it, and the last one is silent again.
         t.link->UpdateRecord();
         t.link->Modified();
         t.link->UpdateRecord();
         t.link->UpdateRecord();
       },
       {u"update"}},
      {"Modified without a bound field is forgotten silently",
       [](auto& t) {
         // The name is cleared while the link is off, so the unbinding shows up only as the single
         // "data -" on enabling. Modified then finds no field, and UpdateRecord has nothing to
         // report.
         t.link->SetEnabled(false);
         t.link->SetFieldName(u"");
         t.link->SetEnabled(true);
         t.link->Modified();
         t.link->UpdateRecord();
       },
       {u"data -"}},
      {"Reset reloads the value and forgets the edit",
       [](auto& t) {
         // The one entry comes from Reset. Because it also drops the modified mark, the
         // UpdateRecord after it logs no "update".
         t.link->Modified();
         t.link->Reset();
         t.link->UpdateRecord();
       },
       {u"data n1"}},
      {"closing and opening", [](auto& t) { t.ds->Close(); t.ds->Open(); },
       {u"data -", u"active 0", u"data n1", u"active 1"}},
  };
  // The cases share one link and one data set, so each starts by restoring the state that SetUp
  // left. The log is cleared last, because the restoring calls raise events themselves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ds->First();
    // Cases that call Edit leave the data set in edit.
    if (ds->State() != dsBrowse) ds->Cancel();
    // One case disables the controls once and never enables them, so a single call balances it.
    if (ds->ControlsDisabled()) ds->EnableControls();
    link->SetReadOnly(false);
    link->SetEnabled(true);
    link->SetFieldName(u"Name");
    events.clear();
    c.action(*this);
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(DataLinksTest, MissingFieldLeavesTheLinkUnbound) {
  TOwned<TComponent> control{New<TComponent>()};
  control->SetName(u"Edit1");
  // The name of this control becomes the "Edit1: " prefix of the error message.
  link->SetControl(control.get());
  try {
    link->SetFieldName(u"Nope");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Edit1: Field 'Nope' not found");
  }
  // SetUp had bound the link to Name. The failed change does not fall back to that field but
  // leaves the link with none, and so unable to modify.
  EXPECT_EQ(link->Field(), nullptr);
  EXPECT_FALSE(link->CanModify());
}

TEST_F(DataLinksTest, FocusingAFieldOnAHiddenSheetActivatesTheSheet) {
  TPagesForm f;
  // Owned by the form, which frees it, but placed on the sheet that is not active.
  auto* edit = new TWinControl(f.Form);
  edit->SetParent(f.Sheet2);
  link->SetControl(edit);
  ds->FieldByName(u"Id")->FocusControl();  // not the bound field: nothing moves
  EXPECT_EQ(f.Pages->Active, f.Sheet1);
  // The request goes from the field to the link bound to it, and from there to the link's control.
  // The control sits on sheet 2, so that sheet has to become active for the control to hold the
  // focus.
  ds->FieldByName(u"Name")->FocusControl();
  EXPECT_EQ(f.Pages->Active, f.Sheet2);
  EXPECT_TRUE(edit->Focused());
}

TEST_F(DataLinksTest, DataSetLinkHoldsItsEventsBackWhileDisabled) {
  TOwned<TPmDataLink> dl{New<TPmDataLink>()};
  Log seen;
  // Collects the four events in one log so that their order relative to each other can be
  // compared. A record event without a field is logged as "nil".
  struct Sink {
    Log* log;
    void Changed(TObject*) { log->push_back(u"changed"); }
    void Editing(TObject*) { log->push_back(u"editing"); }
    void Record(TField* f) { log->push_back(u"record " + (f ? f->FieldName() : String(u"nil"))); }
    void Scrolled(Integer d) { log->push_back(u"scrolled " + IntToStr(d)); }
  } sink{&seen};
  dl->OnDataSetChanged = {&sink, &Sink::Changed};
  dl->OnEditingChanged = {&sink, &Sink::Editing};
  dl->OnRecordChanged = {&sink, &Sink::Record};
  dl->OnDataSetScrolled = {&sink, &Sink::Scrolled};
  dl->SetDataSource(source.get());
  // The switch is reached through an interface of the link, not through its class.
  IPtr<IPmDataSetDataLink> sw;
  ASSERT_TRUE(ObjSupports(dl.get(), sw));
  sw->SetEnabled(false);
  ds->Next();
  ds->Edit();
  EXPECT_EQ(seen, Log{});
  // Disabling is not counted: after two calls with false, a single true switches the link on
  // again.
  sw->SetEnabled(false);
  sw->SetEnabled(true);
  // The held events are replayed once each. The scroll made in the meantime is not among them, so
  // no "scrolled 1" appears.
  EXPECT_EQ(seen, (Log{u"record nil", u"changed", u"editing"}));
  seen.clear();
  ds->Cancel();
  ds->Next();
  // With the link enabled the events come through directly. Only Next adds a scroll entry, with
  // the distance 1.
  EXPECT_EQ(seen, (Log{u"editing", u"record nil", u"changed", u"record nil", u"changed", u"scrolled 1"}));
}

TEST_F(DataLinksTest, ComponentHelperRules) {
  TOwned<TComponent> c{New<TComponent>()};
  c->SetName(u"Label1");
  // A source without a data set. The links below each lack something different: unnamed has no
  // field name, noDataSet has a name but only this source, and plain is not a field link at all.
  TOwned<TDataSource> empty{New<TDataSource>()};
  TOwned<TDataLink> plain{New<TDataLink>()};
  TOwned<TPmFieldDataLink> unnamed{New<TPmFieldDataLink>()};
  unnamed->SetDataSource(source.get());
  TOwned<TPmFieldDataLink> noDataSet{New<TPmFieldDataLink>()};
  noDataSet->SetDataSource(empty.get());
  noDataSet->SetFieldName(u"Name");

  struct Case {
    const char* name;
    TDataLink* link;
    bool bound;
  };
  plain->SetDataSource(empty.get());
  // A field link counts as bound only with both a data set and a field name. For a plain link a
  // source is enough, even one without a data set.
  for (const Case& k : std::vector<Case>{{"none", nullptr, false},
                                         {"field link bound", link.get(), true},
                                         {"field link without field name", unnamed.get(), false},
                                         {"field link without data set", noDataSet.get(), false},
                                         {"plain link with a source only", plain.get(), true}}) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(TComponentHelper::IsDataLinkBound(c.get(), k.link), k.bound);
    // The plain link is bound and still reads as not enabled, since only the bound field link is
    // expected to answer true.
    EXPECT_EQ(TComponentHelper::GetDataLinkEnabled(c.get(), k.link), k.bound && k.link == link.get());
  }

  struct Caption {
    TDataLink* link;
    String caption;
    bool stored;
  };
  // A caption is stored only if it says something of its own. "LABEL1" equals the name Label1
  // apart from case, an empty one says nothing, and with a bound link the caption comes from the
  // data. The unnamed link is not bound, so "Hello" is stored as if there were no link.
  for (const Caption& k : std::vector<Caption>{{nullptr, u"Hello", true},
                                               {nullptr, u"LABEL1", false},
                                               {nullptr, u"", false},
                                               {unnamed.get(), u"Hello", true},
                                               {link.get(), u"Hello", false}}) {
    SCOPED_TRACE(std::string(k.caption.begin(), k.caption.end()));
    EXPECT_EQ(TComponentHelper::IsDataCaptionStored(c.get(), k.link, k.caption), k.stored);
  }
  // The caption follows the name only at design time and only while empty.
  auto* child = New<TComponent>(c.get());
  // The caption is empty here, yet the answer is false because the component is not at design
  // time.
  EXPECT_FALSE(TComponentHelper::CaptionFollowsName(c.get(), nullptr, u""));
  // The third argument keeps the change from reaching owned components; by default, as in the
  // second call, it reaches the child too.
  TComponentHelper::SetDesigning(c.get(), true, false);
  EXPECT_FALSE(child->ComponentState() & csDesigning);
  TComponentHelper::SetDesigning(c.get(), true);
  EXPECT_TRUE(child->ComponentState() & csDesigning);
  EXPECT_TRUE(TComponentHelper::CaptionFollowsName(c.get(), nullptr, u""));
  EXPECT_FALSE(TComponentHelper::CaptionFollowsName(c.get(), nullptr, u"Label1"));
  TComponentHelper::SetDesigning(c.get(), false);

  // Protection: only the protecting data set's refused field, only when bound to it.
  EXPECT_TRUE(TComponentHelper::IsDataLinkFieldAccessible(c.get(), link.get()));
  // The link stays on SecretPin, the field this data set refuses, for the rest of the test.
  link->SetFieldName(u"SecretPin");
  EXPECT_FALSE(TComponentHelper::IsDataLinkFieldAccessible(c.get(), link.get()));
  EXPECT_FALSE(TComponentHelper::IsFieldAccessible(c.get(), ds.get(), u"SecretPin", u""));
  TOwned<TTestDataSet> open{New<TTestDataSet>()};
  // The same field name is accessible here, so the refusal comes from the data set and not from
  // the name.
  EXPECT_TRUE(TComponentHelper::IsFieldAccessible(c.get(), open.get(), u"SecretPin", u""));
  EXPECT_TRUE(TComponentHelper::IsDataLinkFieldAccessible(c.get(), unnamed.get()));

  // Switching through the helper; read-only only of field links.
  TComponentHelper::SetDataLinkEnabled(c.get(), link.get(), false);
  EXPECT_FALSE(link->GetEnabled());
  // The link has no field name and so is not bound; the helper leaves it enabled.
  TComponentHelper::SetDataLinkEnabled(c.get(), unnamed.get(), false);
  EXPECT_TRUE(unnamed->GetEnabled());
  TComponentHelper::SetDataLinkReadOnly(c.get(), link.get(), true);
  EXPECT_TRUE(TComponentHelper::GetDataLinkReadOnly(c.get(), link.get(), false));
  TOwned<TPmFieldDataLink> sourceless{New<TPmFieldDataLink>()};
  // Without a source the third argument serves as the answer. The bound link above returned its
  // own true although false was passed.
  EXPECT_TRUE(TComponentHelper::GetDataLinkReadOnly(c.get(), sourceless.get(), true));
  EXPECT_THROW(TComponentHelper::GetDataLinkReadOnly(c.get(), plain.get(), false), EInvalidCast);
  EXPECT_THROW(TComponentHelper::SetDataLinkReadOnly(c.get(), plain.get(), true), EInvalidCast);
  // The link was made read-only above, and the attempt to clear that during loading must have no
  // effect.
  c->BeginLoading();
  TComponentHelper::SetDataLinkReadOnlyUnlessLoading(c.get(), link.get(), false);
  c->EndLoading();
  EXPECT_TRUE(link->ReadOnly());
}

TEST(DataSetDeclarations, EvaluatorDataByFieldType) {
  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  ds->AddColumn(u"S", ftString, 10);
  ds->AddColumn(u"I", ftInteger);
  ds->AddColumn(u"B", ftBoolean);
  ds->AddColumn(u"F", ftFloat);
  ds->AddColumn(u"D", ftDate);
  ds->AddColumn(u"L", ftBlob);
  ds->AddColumn(u"G", ftLargeint);
  ds->AddRow({Variant(String(u"abc")), Variant(42), Variant(true), Variant(2.5), Variant(TDateTime(45000.0)),
              Variant(), Variant(Int64(7))});
  ds->Open();
  struct Case {
    const char16_t* field;
    TFieldType type;
    Int64 i;
    double d;
    bool b;
    bool hasText;
  };
  // Each row checks every value member, so those that do not belong to the type must stay zero or
  // empty. The date arrives both as the number 45000.0 and as text. Blob and Largeint are reported
  // as ftUnknown, and the 7 in G does not reach DataInt.
  for (const Case& k : std::vector<Case>{{u"S", ftString, 0, 0, false, true},
                                         {u"I", ftInteger, 42, 0, false, false},
                                         {u"B", ftBoolean, 0, 0, true, false},
                                         {u"F", ftFloat, 0, 2.5, false, false},
                                         {u"D", ftDate, 0, 45000.0, false, true},
                                         {u"L", ftUnknown, 0, 0, false, false},
                                         {u"G", ftUnknown, 0, 0, false, false}}) {
    SCOPED_TRACE(std::string(k.field, k.field + 1));
    TField* f = ds->FieldByName(k.field);
    TFieldToEvaluatorData e = TFieldToEvaluatorData::Create(f);
    EXPECT_EQ(e.DataType, k.type);
    EXPECT_EQ(e.DataInt, k.i);
    EXPECT_EQ(e.DataDouble, k.d);
    EXPECT_EQ(e.DataBoolean, k.b);
    // Compared with the field's own text, so the test does not depend on how a date is formatted.
    EXPECT_EQ(e.DataString, k.hasText ? f->AsString() : String());
  }
  EXPECT_EQ(TFieldToEvaluatorData::Create(nullptr).DataType, ftUnknown);
}

TEST(DataSetDeclarations, BookmarksHoldLiveRowsOnly) {
  TOwned<TObject> row{New<TObject>()};
  // A bookmark can be turned back into its object only while that object is registered.
  CFxBookmark::RegisterObject(row.get());
  TBookmark b = CFxBookmark::ObjectToBookmark(row.get());
  EXPECT_EQ(CFxBookmark::BookmarkToObject(b), row.get());
  // Eight bytes that were not made from a registered object. The same error is expected for it as
  // for the lengths 0, 4 and 9.
  TBookmark forged(8, 0xAB);
  for (const TBookmark& bad : {TBookmark{}, TBookmark(4, 1), TBookmark(9, 1), forged}) {
    SCOPED_TRACE(bad.size());
    try {
      CFxBookmark::BookmarkToObject(bad);
      ADD_FAILURE() << "no exception";
    } catch (const EPmDataSetException& e) {
      EXPECT_EQ(e.Message(), u"Data bookmarku nemají odpovídající velikost.");
    }
  }
  // The row itself is still alive. Its bookmark is refused because the registration is gone.
  CFxBookmark::UnregisterObject(row.get());
  EXPECT_THROW(CFxBookmark::BookmarkToObject(b), EPmDataSetException);

  TPmBookmarks list{{3}, {1, 9}, {2}, {1}};
  // Only the first byte is compared, so {1, 9} and {1} are equal. The expected result keeps them
  // in their original order, so the sort has to be stable.
  list.Sort([](const TBookmark& a, const TBookmark& b) { return a[0] - b[0]; });
  EXPECT_EQ(list, (TPmBookmarks{{1, 9}, {1}, {2}, {3}}));
}

TEST_F(DataLinksTest, ControlHelperFindsInterfacesOnOwnerThenParent) {
  TPagesForm f;
  // Owned by the form, which does not answer the interface, so the search has to go on to the
  // parent, sheet 2.
  auto* inner = new TWinControl(f.Form);
  inner->SetParent(f.Sheet2);
  auto* owned = new TWinControl(f.Sheet1);  // owned by a sheet, parented elsewhere
  owned->SetParent(f.Form);
  IPtr<INCLTabSheet> sheet;
  ASSERT_TRUE(TControlHelper::Supports(inner, sheet));
  EXPECT_EQ(sheet->GetControl(), f.Sheet2);
  // The owner is asked before the parent, which gives sheet 1 although the control sits directly
  // on the form.
  ASSERT_TRUE(TControlHelper::Supports(owned, sheet));
  EXPECT_EQ(sheet->GetControl(), f.Sheet1);
  EXPECT_FALSE(TControlHelper::Supports(static_cast<TControl*>(f.Form), sheet));
  // Loading: the owner form being created, or the owner control loading.
  TOwned<TForm> form{New<TForm>()};
  auto* onForm = New<TWinControl>(form.get());
  EXPECT_FALSE(TControlHelper::InProcessLoading(onForm));
  auto* onControl = New<TWinControl>(onForm);
  // Loading is set on the owner, and the question is asked of the control it owns.
  onForm->BeginLoading();
  EXPECT_TRUE(TControlHelper::InProcessLoading(onControl));
  onForm->EndLoading();
  EXPECT_FALSE(TControlHelper::InProcessLoading(onControl));
}
TEST_F(DataLinksTest, ActionEnabledAndCaptionRules) {
  TOwned<TWinControl> control{New<TWinControl>()};
  TOwned<TAction> plain{New<TAction>()};
  TOwned<TPublishedAction> published{New<TPublishedAction>()};
  // Makes Enabled readable by name on this class. The registration belongs to the class and not to
  // an object, so it is removed after the loop.
  RegisterPublishedProperties(TPublishedAction::StaticClass(),
                              {PublishedProperty<TCustomAction>(u"Enabled", &TCustomAction::Enabled,
                                                                &TCustomAction::SetEnabled)});
  struct Case {
    TObject* sender;
    bool checkDefaults, controlEnabled, actionEnabled, expected;
  };
  TOwned<TComponent> other{New<TComponent>()};
  // Without checkDefaults the published value is copied both ways. With it, the value is copied
  // only onto a control still at its default, enabled: true becomes false in the third row, but
  // false stays false in the fourth. A sender without the published property, or one that is no
  // action, changes nothing.
  for (const Case& k : std::vector<Case>{{published.get(), false, true, false, false},
                                         {published.get(), false, false, true, true},
                                         {published.get(), true, true, false, false},
                                         {published.get(), true, false, true, false},
                                         {plain.get(), false, true, false, true},
                                         {other.get(), false, true, false, true}}) {
    SCOPED_TRACE(testing::Message() << (k.sender == published.get()) << k.checkDefaults << k.controlEnabled);
    // The control has no action yet, so only the direct call below can change it.
    control->SetEnabled(k.controlEnabled);
    plain->SetEnabled(k.actionEnabled);
    published->SetEnabled(k.actionEnabled);
    TControlHelper::PmActionChange(control.get(), k.sender, k.checkDefaults);
    EXPECT_EQ(control->Enabled(), k.expected);
  }
  UnregisterPublishedProperties(TPublishedAction::StaticClass());

  EXPECT_TRUE(TControlHelper::IsCaptionStored(control.get()));
  plain->SetCaption(u"Save");
  // Linking copies "Save" to the control. While the two captions agree the action supplies the
  // text and nothing is stored; a caption of its own, set below, has to be stored again.
  control->SetAction(plain.get());
  EXPECT_TRUE(TControlActionLinkHelper::IsCaptionLinked(control->ActionLink()));
  EXPECT_FALSE(TControlHelper::IsCaptionStored(control.get()));
  control->SetCaption(u"Other");
  EXPECT_TRUE(TControlHelper::IsCaptionStored(control.get()));
  // The action is destroyed before the control, being declared later, so the control lets go of it
  // first.
  control->SetAction(nullptr);
}
}  // namespace
