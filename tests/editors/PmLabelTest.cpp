// The platform's label: caption mode, the switch between field and expression links, and the
// expression evaluated over the business object of an object data set's current row.
#include "EditorsFixture.h"
#include "appservices/iAppContextGlobal.h"
#include "expressions/uReportChannelsACe.h"
#include "datasets/support/ObjectWorld.h"
#include "datasets/uDatasetObject.h"
#include "editors/uPmLabel.h"
#include "expressions/iReportChannels.h"
#include "runtime/iZOZGuids.h"

namespace {

// The report channels of the global context, recording what the label makes and drops.
class TChannels : public TImplements<TInterfacedObject, IPmApplicationContext, IPmReportChannelService> {
 public:
  // Entries name a channel by its index in Names, as in "create C0", so the expected logs do not
  // depend on the names the real service hands out.
  std::vector<String> Log;
  // What it lacks, the global context answers.
  void GetExtension(const TGUID& iid, void** obj) override {
    // Its own interfaces come first. With the order turned round, a label asking for the channel
    // service would get the globally registered one and nothing would reach the log.
    if (!GetInterface(iid, obj)) GetGlobalApplicationContext()->GetExtension(iid, obj);
  }
  bool SupportsExtension(const TGUID& iid, void** obj) override {
    return GetInterface(iid, obj) || GetGlobalApplicationContext()->SupportsExtension(iid, obj);
  }
  HRESULT QueryExtension(const TGUID& iid, void** obj) override {
    return GetInterface(iid, obj) ? S_OK : GetGlobalApplicationContext()->QueryExtension(iid, obj);
  }
  String CreateChannel(const IPtr<IPmObjectSpace>& ASpace) override {
    const String name = Global()->CreateChannel(ASpace);
    Names.push_back(name);
    // The name is pushed before the entry is written, so the index is the new size less one: the
    // first channel gives 1 - 1, "create C0".
    Log.push_back(u"create C" + IntToStr(static_cast<Int64>(Names.size()) - 1));
    return name;
  }
  void DropChannel(const String& AName) override {
    // Throws before the call is forwarded or logged, so the real channel still exists afterwards
    // and the test that set the flag has to drop it.
    if (FailDrop) throw EConvertError(u"clean-up");
    Global()->DropChannel(AName);
    // Names never shrinks, so a channel keeps its index after it is dropped and the log can show
    // the order in which several went.
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == AName) Log.push_back(u"drop C" + IntToStr(static_cast<Int64>(i)));
  }
  TPmReportChannel* FindChannel(const String& AName) override { return Global()->FindChannel(AName); }
  // Asks the global context and not this object, whose own answer would be itself and would make
  // the forwarding calls recurse without end.
  static IPtr<IPmReportChannelService> Global() {
    return ::GetExtension<IPmReportChannelService>(GetGlobalApplicationContext().get());
  }
  std::vector<String> Names;
  bool FailDrop = false;
};

// The label's object space: only its application context matters here.
class TLabelSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>> {
 public:
  IPtr<IPmApplicationContext> Context;
  IPtr<IPmApplicationContext> GetAppContext() override { return Context; }
};

class PmLabelTest : public EditorsFixture {
 public:
  void SetUp() override {
    EditorsFixture::SetUp();
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    // Registered before a label can make a channel, since Global() looks this service up again at
    // each call.
    internals->RegisterExtension(IPmReportChannelService::IID,
                                 IPtr<IPmReportChannelService>(New<TPmReportChannelServiceACe>()).get());
    internals->RegisterExtension(IPmReportFunctionLibrary::IID,
                                 IPtr<IPmReportFunctionLibrary>(New<TPmReportFunctionLibraryACe>()).get());
    channels = New<TChannels>();
    // The reference holds the object; the plain pointer beside it lets a test read Log and set
    // FailDrop.
    channelsRef = IPtr<IPmApplicationContext>(static_cast<IPmApplicationContext*>(channels));
    space = New<TLabelSpace>();
    spaceRef = IPtr<IPmObjectSpace>(space);
    space->Context = channelsRef;
    objects.reset(New<TPmObjectDataSet>());
    objects->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    objects->SetOnGetObjectSpace({this, &PmLabelTest::WorldSpace});
    objects->SetForcedFieldUpdates(true);  // a field edit reaches the object at once
    objectSource.reset(New<TDataSource>());
    objectSource->SetDataSet(objects.get());
    objects->Open();
    for (const char16_t* name : {u"Alfa", u"Beta"})
      objects->AddMoniker(world.MonikerFor(world.Load(world.Store({{u"Name", name}, {u"Qty", u"1"}}))));
    objects->Resync(0);
    // The tests count on starting at the Alfa row, with Beta one Next() away.
    objects->First();
  }
  void TearDown() override {
    EditorsFixture::TearDown();
    // The source goes before the data set it points at, and the services are unregistered last, in
    // the reverse of their registration.
    objectSource.reset();
    objects.reset();
    auto internals = AsIntf<IPmApplicationContextInternals>(GetGlobalApplicationContext());
    internals->UnregisterExtension(IPmReportFunctionLibrary::IID, true);
    internals->UnregisterExtension(IPmReportChannelService::IID, true);
  }
  IPtr<IPmObjectSpace> WorldSpace(TObject*) { return world.Space(); }
  IPtr<IPmObjectSpace> LabelSpace(TObject*) { return spaceRef; }
  TPmLabel* NewLabel(bool AOnRecordChange) {
    auto* label = New<TPmLabel>(form);
    label->SetParent(form);
    label->OnGetObjectSpace = {this, &PmLabelTest::LabelSpace};
    // The flag has to be in place before a test sets an expression, because it is taken up when
    // the link is made.
    label->SetEvaluateOnRecordChange(AOnRecordChange);
    label->SetDataSource(objectSource.get());
    return label;
  }
  TObjectWorld world;
  TChannels* channels = nullptr;
  IPtr<IPmApplicationContext> channelsRef;
  TLabelSpace* space = nullptr;
  IPtr<IPmObjectSpace> spaceRef;
  TOwned<TPmObjectDataSet> objects;
  TOwned<TDataSource> objectSource;
};

TEST_F(PmLabelTest, ACaptionOnlyLabelKeepsItsCaption) {
  auto* label = dynamic_cast<TPmLabel*>(CreateComponent(FindClass(u"TPmLabel"), form));
  ASSERT_NE(label, nullptr);
  label->SetParent(form);
  label->SetCaption(u"Kódování:");
  EXPECT_FALSE(label->EvaluateOnRecordChange());
  // With no expression there is nothing to put in the caption's place, so evaluating leaves it as
  // it was.
  label->Evaluate();
  EXPECT_EQ(label->Caption(), u"Kódování:");
  // Unbound, an expression has nothing to evaluate over.
  label->SetExpression(u"Name");
  EXPECT_EQ(label->Expression(), u"Name");
  EXPECT_EQ(label->Caption(), u"Kódování:");
}

TEST_F(PmLabelTest, TheExpressionFollowsTheRowAndOneChannelServesIt) {
  TPmLabel* label = NewLabel(false);
  label->SetExpression(u"Name");
  EXPECT_EQ(label->Caption(), u"Alfa");
  EXPECT_TRUE(dynamic_cast<TPmDBExpressionLink*>(label->DataLink()));
  objects->Next();
  EXPECT_EQ(label->Caption(), u"Beta");
  // An edit of the row is not evaluated unless asked for when the link was made.
  objects->Edit();
  objects->FieldByName(u"Name")->SetAsString(u"Gama");
  EXPECT_EQ(label->Caption(), u"Beta");
  objects->Cancel();
  // The flag belongs to the label, so this one follows the same edit that left the first at Beta.
  // It also takes a channel of its own, C1.
  TPmLabel* eager = NewLabel(true);
  eager->SetExpression(u"Name");
  objects->Edit();
  objects->FieldByName(u"Name")->SetAsString(u"Gama");
  EXPECT_EQ(eager->Caption(), u"Gama");
  objects->Cancel();
  // Hidden values and errors are shown, not raised.
  world.Protected.insert(u"NAME");
  // Moving from Beta to the first row makes the label evaluate again, now that the name is
  // protected, so the mask appears instead of "Alfa".
  objects->First();
  EXPECT_EQ(label->Caption(), u"*****");
  label->SetExpression(u"1 +");
  // The wording of the error is left open; it must just not be blank or the name from the row.
  EXPECT_NE(label->Caption(), u"");
  EXPECT_NE(label->Caption(), u"Alfa");
  // Freed in the reverse order of making, hence drop C1 before drop C0. One create per label shows
  // that row moves and a new expression keep the same channel.
  FreeObj(eager);
  FreeObj(label);
  EXPECT_EQ(channels->Log, (std::vector<String>{u"create C0", u"create C1", u"drop C1", u"drop C0"}));
}

TEST_F(PmLabelTest, FieldAndExpressionLinksReplaceEachOther) {
  TPmLabel* label = NewLabel(false);
  label->SetExpression(u"Name");
  // Choosing a field replaces the link and so clears the expression, yet the data source carries
  // over to the new link. The way back to an expression keeps it too.
  label->SetDataField(u"Name");
  EXPECT_EQ(label->Expression(), u"");
  EXPECT_TRUE(dynamic_cast<TPmFieldDataLink*>(label->DataLink()));
  EXPECT_EQ(label->DataSource(), objectSource.get());
  EXPECT_EQ(label->Caption(), u"Alfa");
  label->SetExpression(u"Name");
  EXPECT_TRUE(dynamic_cast<TPmDBExpressionLink*>(label->DataLink()));
  EXPECT_EQ(label->DataSource(), objectSource.get());
  // A blank expression leaves the caption; another data set's row has no object.
  label->SetCaption(u"kept");
  label->SetExpression(u"  ");
  EXPECT_EQ(label->Caption(), u"kept");
  label->SetExpression(u"Name");
  label->SetDataSource(source.get());
  EXPECT_EQ(label->Caption(), u"");
  // At most the one "create" entry: switching link kinds neither makes a second channel nor drops
  // the first, as either would add another entry.
  EXPECT_TRUE(channels->Log.size() <= 1);
}

// A channel that fails to go: the error reaches whoever frees the label, and the label goes all
// the same, out of its form.
TEST_F(PmLabelTest, AChannelFailingToGoReachesTheCallerAndTheLabelStillGoes) {
  TPmLabel* label = NewLabel(false);
  label->SetExpression(u"Name");
  // Stops here unless the label has made its channel, as Names[0] is read at the end.
  ASSERT_EQ(channels->Names.size(), 1u);
  const Integer controls = form->ControlCount();
  channels->FailDrop = true;
  try {
    FreeObj(label);
    ADD_FAILURE() << "the drop's error did not reach the caller";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"clean-up");
  }
  EXPECT_EQ(form->ControlCount(), controls - 1);
  channels->FailDrop = false;
  TChannels::Global()->DropChannel(channels->Names[0]);  // what the label could not
}

}  // namespace
