// A roll shown to the user: the site reused or made, the request around it, the popup and
// large roll forms and their stored geometry, the passes, the docked display whose answer
// reaches the asking control through the messenger, and the multi-choice tokens.
#include <gtest/gtest.h>

#include <map>

#include "FakeBackend.h"
#include "GuiFixture.h"
#include "SiteStubs.h"
#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "controls/iApp.h"
#include "controls/iNCLFunc.h"
#include "editors/uPmCustRollComboEdit.h"
#include "frames/fRolForm.h"
#include "frames/fRolPop.h"
#include "frames/iZUVStrings.h"
#include "frames/uSiteRequestMessanger.h"
#include "persistence/uParams.h"
#include "runtime/iPmObjects.h"
#include "runtime/iRegex.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "runtime/uRegex.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/testing/GuiDriver.h"

namespace rollform {

// Reported by both the fake roll and the fake site. Its packed form ends the keys under which the
// form geometry is stored.
constexpr TGUID kSiteClass = "{7A11F0A1-0000-4000-8000-0000000000A1}"_guid;
constexpr TGUID kAskingSite = "{7A11F0A1-0000-4000-8000-0000000000B2}"_guid;
// One log shared by all the fakes, in call order. It is global and outlives a test, so SetUp
// empties it.
std::vector<std::string> gCalls;

// Joins the log with blanks and empties it, so each check sees only the calls made since the last
// one. A test that needs the text twice, to compare it and to print it, must keep the result.
std::string Calls() {
  std::string r;
  for (const std::string& c : gCalls) r += (r.empty() ? "" : " ") + c;
  gCalls.clear();
  return r;
}

// The company cache keeping what is saved, by key.
class TStoreCache : public TFakeCompanyCacheBase {
 public:
  // Holds the map by reference. GetCompanyCache makes a new cache on each call, so what is saved
  // has to live in the context's map to be found by the next display.
  explicit TStoreCache(std::map<String, TOwned<TPmParameters>>& AStore) : fStore(AStore) {}
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override {
    // An unknown key leaves AParams as it came, which is how a first display ends up with its
    // default geometry.
    if (auto it = fStore.find(ASubKey); it != fStore.end()) AParams->Assign(it->second.get());
  }
  void SaveProperties(const String& ASubKey, TPmParameters* AParams) override {
    // The map owns a copy, since AParams belongs to the caller. Saving under a key again frees the
    // earlier copy, so a raw pointer taken from the map is good only until the next save.
    TOwned<TPmParameters> copy(New<TPmParameters>());
    copy->Assign(AParams);
    fStore[ASubKey] = std::move(copy);
  }

 private:
  std::map<String, TOwned<TPmParameters>>& fStore;
};

// Declared ahead because the script type below names it.
class TRollSite;
using TSiteScript = std::function<void(TRollSite& site, TCustomForm* form)>;

// The host's roll site: a form with a panel and a list; what the display asks is recorded.
class TRollSite : public TImplements<TInterfacedObject, TSiteStub<IPmSite>, IPmRollSite, IPmCOMObject,
                                     IPmContextualObject, IPmWindowEvents, IPmSiteDockNotify> {
 public:
  // The form owns the panel and goes with the site. The panel is what a roll form takes over:
  // while the popup is up, its parent is the popup's pnPanel.
  explicit TRollSite(IPmContext* AContext) : fContext(AContext) {
    form.reset(New<TForm>(nullptr));
    panel = New<TPanel>(form.get());
    panel->SetParent(form.get());
    panel->SetAlign(alClient);
    panel->SetCaption(u"Seznam firem");
  }
  IPmSite* AsSite() { return static_cast<IPmSite*>(this); }
  // IPmSite
  String GetCaption() override { return u"Firmy"; }
  // Only the minimum width is ever set, and zero leaves the caller's value alone. The other limits
  // a test sees, such as the popup's minimum height of 300, do not come from here.
  void GetConstraints(TConstraintSize& AMinWidth, TConstraintSize&, TConstraintSize&, TConstraintSize&) override {
    gCalls.push_back("GetConstraints");
    if (MinWidth) AMinWidth = MinWidth;
  }
  IPtr<IPmSiteContainer> GetContainer() override { return container; }
  void EnumComponents(Integer, TPmEnumComponentsProc AProc) override {
    AProc(1, panel);
    AProc(4, panel);
  }
  // Site and container point at each other, so either may call back. The member is changed before
  // the other side is told: a nested call with the same container returns at once, and a nested
  // call with null finds the member already empty. Without that order the two could call each
  // other without end.
  void SetContainer(const IPtr<IPmSiteContainer>& Value) override {
    if (Value) {
      if (Value.get() == container.get()) return;
      container = Value;
      Value->SetSite(IPtr<IPmSite>(AsSite()));
    } else if (IPtr<IPmSiteContainer> old = std::exchange(container, nullptr)) {
      old->SetSite(nullptr);
    }
  }
  void Close() override { gCalls.push_back("Close"); }
  void InitRequest(const IPtr<IPmSiteRequest>& ARequest) override {
    gCalls.push_back("InitRequest");
    // Kept so that a script can answer the request later, while the form is up.
    request = AsIntf<IPmValidateRequest>(ARequest);
    // A member the caller did not supply; finding it in the caller's parameters afterwards proves
    // that additions made by the site are copied back.
    request->GetParams()->GetOrCreateParam(dtString, u"SiteSaw")->SetAsString(u"yes");
  }
  void ApplySiteCommand(const String& ASiteCommand) override { gCalls.push_back("Apply(" + U8(ASiteCommand) + ")"); }
  void VerifyFormExists() override {}
  // IPmRollSite
  bool GetDetailed() override { return detailed; }
  // Logs calls made by the display. A script that plays the user sets the field directly and so
  // leaves no entry.
  void SetDetailed(bool AValue) override {
    gCalls.push_back(AValue ? "SetDetailed(1)" : "SetDetailed(0)");
    detailed = AValue;
  }
  bool GetRolled() override { return true; }
  void SetRolled(bool AValue) override { gCalls.push_back(AValue ? "SetRolled(1)" : "SetRolled(0)"); }
  // Only recorded; asyncMode stays as it was, and a test that needs a waiting site sets the field
  // itself.
  void StartAsyncMode() override { gCalls.push_back("StartAsyncMode"); }
  void DisableCommand() override { gCalls.push_back("DisableCommand"); }
  bool GetAsyncMode() override { return asyncMode; }
  void StopDetailed() override {}
  // The popup opens with this size while nothing is stored for it, hence the width of 420 expected
  // below.
  void GetDefaultSmallSize(Integer& AWidth, Integer& AHeight) override {
    AWidth = 420;
    AHeight = 320;
  }
  void DetailedChanged() override { gCalls.push_back("DetailedChanged"); }
  TGUID RollCLSID() override { return {}; }
  // IPmCOMObject, IPmContextualObject
  TGUID GetCOMCLSID() override { return kSiteClass; }
  IPtr<IPmContext> GetContext() override { return IPtr<IPmContext>(fContext); }
  // IPmWindowEvents
  void CloseQuery(bool& CanClose) override { CanClose = true; }
  void Show() override {}
  void Hide() override {}
  void Activate() override {}
  void Deactivate() override {}
  void KeyPress(Char&) override {}
  void KeyDown(Word&, TShiftState) override {}
  void KeyUp(Word&, TShiftState) override {}
  bool IsShortCut(TMessage&) override { return false; }
  // IPmSiteDockNotify
  void BeforeDock() override { gCalls.push_back("BeforeDock"); }
  void AfterDock() override { gCalls.push_back("AfterDock"); }

  // The user's choice: the answer written into the request, which then ends.
  void Choose(const String& AID) {
    // The answer and the result go in before Answer, which ends the request. Answering without
    // SetResult(true) makes the display return false. InitRequest must have run first, or there is
    // no request to write to.
    request->GetParams()->GetOrCreateParam(dtString, u"_ID")->SetAsString(AID);
    request->SetResult(true);
    request->Answer();
  }

  TOwned<TForm> form;
  TPanel* panel;
  IPtr<IPmSiteContainer> container;
  // Counted, and so cleared by hand at the end of a test, both in TearDown and for a site that
  // lastSite no longer names.
  IPtr<IPmValidateRequest> request;
  bool detailed = false;
  bool asyncMode = false;
  // Zero means no constraint. The context copies its own minWidth here when it makes a site.
  TConstraintSize MinWidth = 0;

 private:
  // Not counted on purpose: the context holds the site through lastSite, and a counted pointer
  // back would keep both alive for good. The context must therefore outlive any use of GetContext.
  IPmContext* fContext;
};

// With caching on, the display takes the site out of the roll by setting it to nil and puts it
// back when the form closes. With caching off, which is the default, a site is made for each
// display and closed after it.
class TRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  TGUID SiteClassID() override { return kSiteClass; }
  bool HasSiteCaching() override { return caching; }
  IPtr<IPmSite> GetRollSite() override { return site; }
  void SetRollSite(const IPtr<IPmSite>& ASite) override {
    gCalls.push_back(ASite ? "SetRollSite" : "SetRollSite(nil)");
    site = ASite;
  }
  // Arrives in the request as "_RollMask", where the tests look for 5.
  Integer GetMask() override { return 5; }
  IPtr<IPmSite> site;
  bool caching = false;
};

// The host's window, into which a site is docked.
class TProvider : public TImplements<TInterfacedObject, IPmSiteContainerProvider> {
 public:
  ~TProvider() override { FreeObj(fHost); }
  void PushSite(const IPtr<IPmSite>& ASite) override {
    // Recorded before the failure, so that a failed docking still shows the attempt in the log.
    gCalls.push_back("PushSite");
    if (fail) throw PmError(u"no room");
    Dock(ASite);
  }
  void PinSite(const IPtr<IPmSite>& ASite) override {
    gCalls.push_back("PinSite");
    Dock(ASite);
  }
  bool fail = false;

 private:
  // Holds one host window at a time: the previous one is freed before the next is made and given
  // the site.
  void Dock(const IPtr<IPmSite>& ASite) {
    FreeObj(fHost);
    fHost = New<TSiteContainerForm>(nullptr);
    fHost->InitSite(ASite, u"");
  }
  // Owned here and freed by Dock or the destructor, so clearing the context's provider can take
  // the docked window down.
  TSiteContainerForm* fHost = nullptr;
};

class TActiveSite : public TImplements<TInterfacedObject, IPmActiveSite> {
 public:
  TGUID GetSiteID() override { return id; }
  // Open to change, as one test sets the null ID to show that the display then falls back to a
  // modal form.
  TGUID id = kAskingSite;
};

// The host's context: the roll, the sites it makes, the services and the settings store.
class TRollContext : public TImplements<TFakeContextBase, IPmRollProvider, IPmContextServiceProvider> {
 public:
  // Each call replaces lastSite, so scripts reach the newest site. A site built by a test itself
  // does not pass through here: it gets no minWidth and has to be put into lastSite by hand.
  IPtr<IPmContextualObject> CreateContextualObject(const TGUID& AClassId) override {
    gCalls.push_back("CreateSite");
    // Null stands for a host that cannot make the class; the display answers it with
    // EIntfCastError.
    if (noSite) return nullptr;
    EXPECT_TRUE(ZOZGuid::Compare(AClassId, kSiteClass));
    lastSite = IPtr<TRollSite>(New<TRollSite>(static_cast<IPmContext*>(this)));
    lastSite->MinWidth = minWidth;
    return IPtr<IPmContextualObject>(static_cast<IPmContextualObject*>(lastSite.get()));
  }
  IPtr<IPmCompanyCache> GetCompanyCache() override { return IPtr<IPmCompanyCache>(New<TStoreCache>(store)); }
  // The class ID is ignored, as there is one roll; the mask is logged so a test can see it passed
  // through unchanged.
  IPtr<IPmRoll> GetRoll(const TGUID&, Integer ASecurityMask) override {
    gCalls.push_back("GetRoll(" + std::to_string(ASecurityMask) + ")");
    return IPtr<IPmRoll>(roll.get());
  }
  // A service is offered only once a test has set its pointer. By default there is neither a
  // provider nor an asking site, so even a detailed display is modal. Casting through the concrete
  // interface first settles which IInterface base is handed out.
  IPtr<IInterface> GetService(const TGUID& AClassID) override {
    if (AClassID == PmSiteContainerProviderService && provider) return IPtr<IInterface>(static_cast<IInterface*>(static_cast<IPmSiteContainerProvider*>(provider.get())));
    if (AClassID == PmActiveSiteService && active) return IPtr<IInterface>(static_cast<IInterface*>(static_cast<IPmActiveSite*>(active.get())));
    return nullptr;
  }
  IPtr<TRoll> roll{New<TRoll>()};
  IPtr<TProvider> provider;
  IPtr<TActiveSite> active;
  IPtr<TRollSite> lastSite;
  TConstraintSize minWidth = 0;
  bool noSite = false;
  // Lives as long as the context, so geometry saved by one display is there for the next within
  // the same test.
  std::map<String, TOwned<TPmParameters>> store;
};

// A context that is no roll provider and offers no services.
class TBareContext : public TFakeContextBase {};

// The asking control: receives the docked answer.
class TAskingEdit : public TComponent {
  PM_CLASS(TAskingEdit, TComponent)
 public:
  TAskingEdit() : TComponent(nullptr) {}
  // The handler is bound to the class and not to an object, so registering once for the suite
  // serves every edit made later.
  static void RegisterMessages() {
    RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(PM_SITEREQUEST, TAskingEdit::WMSiteRequest)});
  }
  IPtr<IPmValidateRequest> answer;

 protected:
  // Keeps the very request that was sent, so a test can compare it with the site's own.
  void WMSiteRequest(TPmSiteRequestMessage& m) { answer = AsIntf<IPmValidateRequest>(m.Request); }
};
PM_CLASS_IMPL(TAskingEdit)

class RollDisplay : public FramesGuiFixture {
 protected:
  static void SetUpTestSuite() { TAskingEdit::RegisterMessages(); }
  // The base goes first because it provides the driver. The log may still hold calls from a test
  // that did not read it to the end.
  void SetUp() override {
    FramesGuiFixture::SetUp();
    gCalls.clear();
    context = IPtr<TRollContext>(New<TRollContext>());
    context->minWidth = 0;
    params.reset(New<TPmParameters>());
  }
  void TearDown() override {
    context->provider = nullptr;  // the host's window goes first: it may give the site back
    driver->PumpUntilIdle();
    // The site has only a bare pointer to the context, so the references to it are dropped before
    // the context is. The base fixture, with the GUI, comes down last.
    if (context->lastSite) context->lastSite->request = nullptr;
    context->roll->site = nullptr;
    context->lastSite = nullptr;
    context = nullptr;
    FramesGuiFixture::TearDown();
  }
  // The same params serve every call in a test, so members such as "_Detailed" or the last "_ID"
  // stay set for the next display unless the test changes them.
  bool Show(const String& ACommand = u"cmd") {
    return ShowRoll(IPtr<IPmContext>(static_cast<IPmContext*>(context.get())), nullptr,
                    IPtr<IPmRoll>(context->roll.get()), params.get(), ACommand);
  }
  // The next roll form of that class runs the script, then closes.
  void Expect(const String& AClass, TSiteScript AScript) {
    // Must be called before Show, once for each form expected; with several, they are met in the
    // order given. The script is captured by value because it runs long after this call has
    // returned.
    driver->ExpectModal(AClass, [this, AScript](TGuiDriver& d, TCustomForm* f) {
      d.PumpUntilIdle();
      shown.push_back(f->ClassName());
      // Taken before the script runs, so it holds the geometry the form opened with and not what
      // the script makes of it.
      bounds.push_back(f->BoundsRect());
      if (AScript) AScript(*context->lastSite, f);
      // Comes after the script, so a null script plays the user who closes the form without
      // answering.
      f->Close();
    });
  }
  String Packed() { return ZOZGuid::Pack(kSiteClass); }
  IPtr<TRollContext> context;
  TOwned<TPmParameters> params;
  // One entry for each form shown, in step with bounds. The count also tells how many passes a
  // display made.
  std::vector<String> shown;
  std::vector<TRect> bounds;
};

TEST_F(RollDisplay, PopupAnswerCopiedBack) {
  UseRealGlyphs();
  // Set before Show, because the site takes its copy when it is made.
  context->minWidth = 333;
  params->GetOrCreateParam(dtString, u"_ID")->SetAsString(u"F1");
  // Kept to check both halves: another board while the form is open, and this one again once it
  // has closed.
  IPtr<IPmWaitWinBoard> before = GetWaitWinManager()->fBoard;
  Expect(u"TRollPopupForm", [&](TRollSite& site, TCustomForm* f) {
    EXPECT_EQ(site.request->GetParams()->ParamAsString(u"_ID", u""), u"F1") << "the caller's tree, copied";
    EXPECT_EQ(site.request->GetParams()->ParamAsInteger(u"_RollMask", 0), 5);
    EXPECT_EQ(f->Caption(), u"Firmy");
    EXPECT_EQ(f->Constraints()->MinWidth(), 333) << "the site's constraints";
    EXPECT_EQ(f->Constraints()->MinHeight(), 300);
    EXPECT_NE(GetWaitWinManager()->fBoard.get(), before.get()) << "the form's board took over";
    EXPECT_EQ(site.panel->Parent(), static_cast<TRollPopupForm*>(f)->pnPanel);
    driver->Snapshot(f, u"frames-roll-popup-form");
    site.Choose(u"F2");
  });
  EXPECT_TRUE(Show());
  EXPECT_EQ(Calls(), "CreateSite InitRequest GetConstraints Apply(cmd) Close") << "a roll without caching";
  EXPECT_EQ(shown, std::vector<String>{u"TRollPopupForm"});
  EXPECT_EQ(params->ParamAsString(u"_ID", u""), u"F2");
  EXPECT_EQ(params->ParamAsString(u"SiteSaw", u""), u"yes") << "members the site added come back";
  ASSERT_NE(params->ParamByName(u"_ExtendSiteCommand"), nullptr);
  // Reads as empty and not as the default "x", so the member is there and the command has been
  // used up.
  EXPECT_EQ(params->ParamAsString(u"_ExtendSiteCommand", u"x"), u"");
  EXPECT_EQ(GetWaitWinManager()->fBoard.get(), before.get()) << "the thread's board is back";
  // The popup keeps its size only: the site's default small size.
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds[0].Width(), 420);
  TPmParameters* stored = context->store[u"RollPopupContainers\\" + Packed()].get();
  ASSERT_NE(stored, nullptr);
  // Two members and no more, so no position or window state is stored for a popup.
  EXPECT_EQ(stored->Count(), 2);
  EXPECT_EQ(stored->ParamAsInteger(u"SmallWidth", 0), 420);
}

// Neither a plain close nor a refusal may lead to another pass. Each part expects just one form,
// and the count of shown forms confirms it.
TEST_F(RollDisplay, ClosedWithoutAnswerOrChangeEndsTheDisplay) {
  Expect(u"TRollPopupForm", nullptr);
  EXPECT_FALSE(Show());
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(context->lastSite->request->GetStatus(), srsCanceled);

  // The site answering no: false, one pass.
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.request->Answer(); });
  EXPECT_FALSE(Show());
  EXPECT_EQ(shown.size(), 2u);
}

TEST_F(RollDisplay, DetailedSwitchedOnceThenBackToThePopup) {
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm* f) {
    // Closing without an answer would end the display; it goes on because the site's detailed
    // state differs from the one the form was made for.
    site.detailed = false;  // the user switched the site back
    (void)f;
  });
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"P"); });
  EXPECT_TRUE(Show());
  EXPECT_EQ(shown, (std::vector<String>{u"TRollForm", u"TRollPopupForm"}));
  // One CreateSite and one InitRequest for two forms: the site and its request carry over between
  // passes, while the constraints and the command are applied again for each form.
  EXPECT_EQ(Calls(),
            "CreateSite InitRequest SetDetailed(1) DisableCommand DetailedChanged GetConstraints Apply(cmd) Close "
            "GetConstraints Apply(cmd) Close");
}

TEST_F(RollDisplay, NewCommandGetsAnotherPass) {
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) {
    // The command is left in the request with no answer given. The display takes it as a reason to
    // go round again and applies "Filter" in place of the first "cmd".
    site.request->GetParams()->GetOrCreateParam(dtString, u"_ExtendSiteCommand")->SetAsString(u"Filter");
  });
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"X"); });
  EXPECT_TRUE(Show());
  EXPECT_EQ(Calls(), "CreateSite InitRequest GetConstraints Apply(cmd) Close GetConstraints Apply(Filter) Close");
}

TEST_F(RollDisplay, LargeFormGeometryStoredAndRestored) {
  UseRealGlyphs();
  context->lastSite = nullptr;
  const String key = u"RollFormContainers\\" + Packed();
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  Expect(u"TRollForm", [&](TRollSite& site, TCustomForm* f) {
    driver->Snapshot(f, u"frames-roll-form");
    EXPECT_EQ(f->Constraints()->MinWidth(), 900);
    EXPECT_EQ(f->Constraints()->MinHeight(), 550);
    // The opening bounds are already recorded, which is why bounds[0] is still 600 by 400 while
    // the store receives 1000 by 700.
    f->SetBounds(f->Left(), f->Top(), 1000, 700);
    site.Choose(u"A");
  });
  EXPECT_TRUE(Show());
  ASSERT_EQ(bounds.size(), 1u);
  EXPECT_EQ(bounds[0].Width(), 600) << "the default";
  EXPECT_EQ(bounds[0].Height(), 400);
  TPmParameters* stored = context->store[key].get();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->ParamAsInteger(u"LargeWidth", 0), 1000);
  EXPECT_EQ(stored->ParamAsInteger(u"LargeHeight", 0), 700);
  // 1 is the normal state; 3, used further down, brings the form back maximised.
  EXPECT_EQ(stored->ParamAsInteger(u"LargeState", 0), 1);

  // Shown again near the caller's rectangle, with the stored size.
  const TRect near{100, 100, 200, 120};
  // The rectangle travels as the raw bytes of a TRect, so its length is what tells a valid one
  // from a broken one.
  params->GetOrCreateParam(dtBytes, u"_Rect")->SetData(&near, sizeof near);
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"B"); });
  EXPECT_TRUE(Show());
  ASSERT_EQ(bounds.size(), 2u);
  // Worked out with the same function from the stored 1000 by 700, so the test follows the
  // placement rule and does not depend on the screen size.
  const TPoint place = NCLRect::GetHappyPosition(near, 1000, 700, true);
  EXPECT_EQ(bounds[1].Width(), 1000);
  EXPECT_EQ(bounds[1].Left, place.X);
  EXPECT_EQ(bounds[1].Top, place.Y);

  // A "_Rect" of another length is the null rectangle.
  params->GetOrCreateParam(dtBytes, u"_Rect")->SetData(&near, 8);
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"C"); });
  EXPECT_TRUE(Show());
  const TPoint centre = NCLRect::GetHappyPosition(TRect{}, 1000, 700, true);
  EXPECT_EQ(bounds[2].Left, centre.X);

  // A maximised form shows maximised again.
  context->store[key]->GetOrCreateParam(dtInteger, u"LargeState")->SetAsInteger(3);
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm* f) {
    EXPECT_EQ(f->WindowState(), wsMaximized);
    site.Choose(u"D");
  });
  EXPECT_TRUE(Show());
}

TEST_F(RollDisplay, CachedSiteReusedOrDropped) {
  context->roll->caching = true;
  IPtr<TRollSite> cached(New<TRollSite>(static_cast<IPmContext*>(context.get())));
  context->roll->site = IPtr<IPmSite>(cached->AsSite());
  // No site is made in this pass, so the script would otherwise have none to work on.
  context->lastSite = cached;
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"A"); });
  EXPECT_TRUE(Show());
  // Neither CreateSite nor Close appears: the site is borrowed from the roll and survives the
  // display.
  EXPECT_EQ(Calls(), "SetRollSite(nil) InitRequest GetConstraints Apply(cmd) SetRollSite")
      << "the form carrying the roll gives the site back on close";
  EXPECT_EQ(context->roll->site.get(), cached->AsSite());

  // A site waiting in asynchronous mode is not taken for a detailed display.
  cached->asyncMode = true;
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"B"); });
  EXPECT_TRUE(Show());
  EXPECT_NE(context->lastSite.get(), cached.get());
  const std::string calls = Calls();
  // rfind from position 0 tests the beginning only: the waiting site is taken out of the roll
  // first, and then another is made.
  EXPECT_EQ(calls.rfind("SetRollSite(nil) CreateSite", 0), 0u) << calls;
  // TearDown clears the request of lastSite, which is now the other site.
  cached->request = nullptr;
}

// Docking needs all of these: a container provider, an asking site with an ID, "_Detailed", and an
// object to receive the answer. ModalWithoutAnAnswerObjectOrAskingSite takes some of them away in
// turn.
TEST_F(RollDisplay, DockedAnswerReachesTheAskerThroughTheMessenger) {
  TOwned<TAskingEdit> asker(New<TAskingEdit>());
  context->provider = New<TProvider>();
  context->active = New<TActiveSite>();
  context->roll->caching = true;
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  params->GetOrCreateParam(dtObject, u"_AsyncRequestObject")->SetAsObject(asker.get());
  // False here does not mean refused. The call returns at once, and "_AsyncRequest" tells the
  // caller that the answer will come later.
  EXPECT_FALSE(Show());
  EXPECT_TRUE(shown.empty()) << "no form";
  EXPECT_TRUE(params->ParamAsBoolean(u"_AsyncRequest", false));
  EXPECT_EQ(params->ParamAsInteger(u"_RollMask", 0), 5);
  // The command is applied between PushSite and AfterDock, so the site is already in its window by
  // then.
  EXPECT_EQ(Calls(), "CreateSite InitRequest SetDetailed(1) StartAsyncMode BeforeDock PushSite Apply(cmd) AfterDock "
                     "DetailedChanged");
  TRollSite& site = *context->lastSite;
  EXPECT_EQ(site.request->GetStatus(), srsWaiting);
  EXPECT_EQ(SiteRequestMessenger->ItemCount(kAskingSite), 1);

  site.Choose(u"D1");
  // The request waits under the asking site's ID, and Proceed for that ID hands it over and
  // empties the queue. The asker gets the site's own request object and not a copy.
  SiteRequestMessenger->Proceed(kAskingSite);
  ASSERT_NE(asker->answer, nullptr);
  EXPECT_EQ(asker->answer.get(), site.request.get());
  EXPECT_EQ(asker->answer->GetParams()->ParamAsString(u"_ID", u""), u"D1");
  EXPECT_EQ(SiteRequestMessenger->ItemCount(kAskingSite), 0);
  asker->answer = nullptr;
}

TEST_F(RollDisplay, DockOptions) {
  TOwned<TAskingEdit> asker(New<TAskingEdit>());
  context->provider = New<TProvider>();
  context->active = New<TActiveSite>();
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  params->GetOrCreateParam(dtBoolean, u"_WithoutDecision")->SetAsBoolean(true);
  params->GetOrCreateParam(dtBoolean, u"_InOtherSlot")->SetAsBoolean(true);
  params->GetOrCreateParam(dtObject, u"_AsyncRequestObject")->SetAsObject(asker.get());
  EXPECT_FALSE(Show());
  const std::string calls = Calls();
  // With both options set, the site is told SetRolled(false) before docking and goes in through
  // PinSite instead of PushSite.
  EXPECT_NE(calls.find("SetRolled(0) BeforeDock PinSite"), std::string::npos) << calls;
  // The messenger is shared between tests, and the queued request names an asker that is freed
  // when this test ends.
  SiteRequestMessenger->Cancel(kAskingSite);
}

TEST_F(RollDisplay, FailedDockLeavesNothingQueued) {
  TOwned<TAskingEdit> asker(New<TAskingEdit>());
  context->provider = New<TProvider>();
  context->provider->fail = true;
  context->active = New<TActiveSite>();
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  params->GetOrCreateParam(dtObject, u"_AsyncRequestObject")->SetAsObject(asker.get());
  EXPECT_THROW(Show(), PmError);
  // Read with a default of true, so the check also fails if the member is missing. The caller must
  // not be left waiting for an answer after the exception.
  EXPECT_FALSE(params->ParamAsBoolean(u"_AsyncRequest", true));
  EXPECT_EQ(SiteRequestMessenger->ItemCount(kAskingSite), 0);
  EXPECT_EQ(SiteRequestMessenger->SiteCount(), 0);
  const std::string calls = Calls();
  // The site made for the failed docking is closed again, as nobody else would take it over.
  EXPECT_NE(calls.find("PushSite Close"), std::string::npos) << calls;
}

// Each part lacks one thing that docking needs and gets a modal form with a direct answer. Nothing
// may be queued in the messenger on the way.
TEST_F(RollDisplay, ModalWithoutAnAnswerObjectOrAskingSite) {
  TOwned<TAskingEdit> asker(New<TAskingEdit>());
  context->provider = New<TProvider>();
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  // A provider but no asking site.
  params->GetOrCreateParam(dtObject, u"_AsyncRequestObject")->SetAsObject(asker.get());
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"A"); });
  EXPECT_TRUE(Show());
  // An asking site with the null ID.
  context->active = New<TActiveSite>();
  context->active->id = TGUID{};
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"B"); });
  EXPECT_TRUE(Show());
  // No answer object.
  context->active->id = kAskingSite;
  // The member stays and only its object is null, so being present is not enough for docking.
  params->ParamByName(u"_AsyncRequestObject")->SetAsObject(nullptr);
  Expect(u"TRollForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"C"); });
  EXPECT_TRUE(Show());
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(SiteRequestMessenger->SiteCount(), 0);
}

TEST_F(RollDisplay, ContextsWithoutTheHostsInterfaces) {
  IPtr<IPmContext> bare(New<TBareContext>());
  // Fails on the way to the roll, since this context is no roll provider. The next check passes
  // the roll itself, and the bare context is still refused.
  EXPECT_THROW(ShowRollByClassID(bare, nullptr, kSiteClass, params.get(), 1, u""), EIntfCastError);
  context->lastSite = IPtr<TRollSite>(New<TRollSite>(bare.get()));
  context->roll->site = IPtr<IPmSite>(context->lastSite->AsSite());
  EXPECT_THROW(ShowRoll(bare, nullptr, IPtr<IPmRoll>(context->roll.get()), params.get(), u""), EIntfCastError);
  // A site class the host cannot make.
  context->noSite = true;
  EXPECT_THROW(Show(), EIntfCastError);
  context->noSite = false;

  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"A"); });
  // The mask given by the caller, 9, is used to fetch the roll; compare ShowRoll, which is given
  // the roll directly.
  EXPECT_TRUE(ShowRollByClassID(IPtr<IPmContext>(static_cast<IPmContext*>(context.get())), nullptr, kSiteClass,
                                params.get(), 9, u""));
  EXPECT_NE(Calls().find("GetRoll(9)"), std::string::npos);
}

// The combo edits reach the display through this table of functions, so an entry left null would
// cut them off.
TEST_F(RollDisplay, RollComboEditsReachTheDisplay) {
  const TPmRollComboEditHooks hooks = RollComboEditHooks();
  ASSERT_NE(hooks.ShowRollByClassID, nullptr);
  ASSERT_NE(hooks.GetRoll, nullptr);
  ASSERT_NE(hooks.GetTokenFromMultiChoiceText, nullptr);
  const IPtr<IInterface> ctx(static_cast<IInterface*>(static_cast<IPmContext*>(context.get())));
  EXPECT_EQ(hooks.GetRoll(ctx, kSiteClass, 3).get(), static_cast<IPmRoll*>(context->roll.get()));
  // A context that is no roll provider gives null here, where ShowRollByClassID throws.
  EXPECT_EQ(hooks.GetRoll(IPtr<IInterface>(static_cast<IPmContext*>(New<TBareContext>())), kSiteClass, 3), nullptr);
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"H"); });
  EXPECT_TRUE(hooks.ShowRollByClassID(ctx, nullptr, kSiteClass, params.get(), 2, u"go"));
  EXPECT_EQ(params->ParamAsString(u"_ID", u""), u"H");
  String text = u"'a,b',c";
  // The text is both input and output: the token comes back without its quotes, and the text loses
  // the token together with the comma after it.
  EXPECT_EQ(hooks.GetTokenFromMultiChoiceText(text), u"a,b");
  EXPECT_EQ(text, u"c");
}

TEST_F(RollDisplay, RollOperationLines) {
  TLogRedirect group(RollsGroupLog(), ltMemory, u"%1:s", true, logDebug);
  TLogRedirect capture(RollOperationLog(), ltMemory, u"%1:s", true, logDebug);
  Expect(u"TRollPopupForm", [](TRollSite& site, TCustomForm*) { site.Choose(u"A"); });
  EXPECT_TRUE(Show());
  const String lines = TLogRedirect::MemoryLines();
  // Each text is searched for by itself, so the order of the log lines is not checked.
  for (const Char* text : {u"PmShowRoll", u"PmShowRoll.InitRequest", u"Before: \r\n\r\n", u"After: \r\n\r\n",
                           u"SiteSaw", u"PmShowRoll.NewFormNotDetailed", u"Request.Status: srsAnswered"})
    EXPECT_NE(lines.find(text), String::npos) << U8(text);
  EXPECT_EQ(lines.find(u"PmShowRoll.DockSite"), String::npos);

  // The large form left without an answer, then the docked display.
  params->GetOrCreateParam(dtBoolean, u"_Detailed")->SetAsBoolean(true);
  Expect(u"TRollForm", nullptr);
  EXPECT_FALSE(Show());
  TOwned<TAskingEdit> asker(New<TAskingEdit>());
  context->provider = New<TProvider>();
  context->active = New<TActiveSite>();
  params->GetOrCreateParam(dtObject, u"_AsyncRequestObject")->SetAsObject(asker.get());
  EXPECT_FALSE(Show());
  SiteRequestMessenger->Cancel(kAskingSite);
  const String more = TLogRedirect::MemoryLines();
  // These come from the large form, from its closing without an answer, and from the docked
  // display.
  for (const Char* text : {u"PmShowRoll.NewFormDetailed", u"Request.Status: srsCanceled", u"PmShowRoll.DockSite"})
    EXPECT_NE(more.find(text), String::npos) << U8(text);
}

// --- Multi-choice tokens ---

TEST(MultiChoiceTokens, CutOneByOne) {
  // The first case goes "A1,'B,2',C", then "'B,2',C", then "C", then empty. A comma within quotes
  // does not separate, and a doubled apostrophe stands for one. In "A,,B" the rest after the first
  // cut is ",B", which comes out whole as one token.
  struct TCase {
    const char16_t* text;
    std::vector<String> tokens;
  } cases[] = {
      {u"A1,'B,2',C", {u"A1", u"B,2", u"C"}},
      {u"'it''s',x", {u"it's", u"x"}},
      {u" a , b", {u" a ", u" b"}},  // blanks around a plain token stay
      {u"A,,B", {u"A", u",B"}},
      {u"", {}},
  };
  for (const TCase& c : cases) {
    TOwned<TPmRegEx> regEx(New<TPmRegEx>());
    String text = c.text;
    std::vector<String> tokens;
    // Two guards against a loop that would not end: at most ten tokens, and a stop as soon as a
    // call leaves the text unchanged.
    while (!text.empty() && tokens.size() < 10) {
      const String before = text;
      String token = ZUVToken::GetTokenFromMultiChoiceText(text, regEx.get());
      if (text == before) break;
      tokens.push_back(token);
    }
    EXPECT_EQ(tokens, c.tokens) << U8(c.text);
  }
  // A lone apostrophe is no token: the text stays.
  TOwned<TPmRegEx> regEx(New<TPmRegEx>());
  String lone = u"'";
  EXPECT_EQ(ZUVToken::GetTokenFromMultiChoiceText(lone, regEx.get()), u"");
  EXPECT_EQ(lone, u"'");
  // An unclosed quote before a long text runs into the expression library's match limit:
  // its error comes out, never a hang.
  String unclosed = u"'" + String(300, u'a');
  EXPECT_THROW(ZUVToken::GetTokenFromMultiChoiceText(unclosed, regEx.get()), EPmRegex);
}

TEST(MultiChoiceTokens, Compacted) {
  // Repeated tokens are merged with their count, and a single one gets no number: "B,A,B" becomes
  // "A; B(2)", with A first although B was met first. Quotes are dropped, so 'q,1' appears as q,1.
  // A lone apostrophe at the end is left out, and a text of blanks gives an empty result.
  struct TCase {
    const char16_t* text;
    const char16_t* compact;
  } cases[] = {
      {u"B,A,B", u"A; B(2)"},
      {u"X", u"X"},
      {u"'q,1',p,'q,1','q,1'", u"p; q,1(3)"},
      {u"A,'", u"A"},
      {u"'", u""},
      {u"   ", u""},
      {u"", u""},
  };
  for (const TCase& c : cases) EXPECT_EQ(ZUVToken::CompactTokenedMultiChoiceString(c.text), c.compact) << U8(c.text);
}

}  // namespace rollform
