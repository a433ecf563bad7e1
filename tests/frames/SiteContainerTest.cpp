#include <gtest/gtest.h>

#include "FakeBackend.h"
#include "GuiFixture.h"
#include "SiteStubs.h"
#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "controls/iApp.h"
#include "editors/uCtlFunc.h"
#include "frames/fSiteCnt.h"
#include "persistence/uParams.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/testing/GuiDriver.h"
#include "sys/vcl/win/Messages.h"

namespace sitecnt {

// The class ID that the test site reports. In packed form it ends the settings key that the Load
// and Save entries are compared with.
constexpr TGUID kSiteClass = "{5173C0DE-0000-4000-8000-00000000A11E}"_guid;
// Global because some recorders, such as the settings cache, are created during a call, and no
// test holds an instance it could ask.
std::vector<std::string> gCalls;

// Joins the entries with single spaces and empties the log, so {"Show", "Activate"} reads as "Show
// Activate" and an immediate second read gives "". An expectation therefore covers only what
// happened since the last read or clear.
std::string Calls() {
  std::string r;
  for (const std::string& c : gCalls) r += (r.empty() ? "" : " ") + c;
  gCalls.clear();
  return r;
}

// Records only the subkey. The parameters are ignored, so no setting is stored or restored and the
// tests see just when and under which key it would happen.
class TSettingsCache : public TFakeCompanyCacheBase {
 public:
  void LoadProperties(const String& ASubKey, TPmParameters*) override { gCalls.push_back("Load " + U8(ASubKey)); }
  void SaveProperties(const String& ASubKey, TPmParameters*) override { gCalls.push_back("Save " + U8(ASubKey)); }
};

class TSettingsContext : public TFakeContextBase {
 public:
  // A new cache for each call is enough, because the cache holds no state and its entries go to
  // the shared log.
  IPtr<IPmCompanyCache> GetCompanyCache() override { return IPtr<IPmCompanyCache>(New<TSettingsCache>()); }
};

// A host's site: a form of its own with a menu, a panel holding an edit and a status bar,
// recording what the container tells it.
class TTestSite : public TImplements<TInterfacedObject, TSiteStub<IPmSite>, IPmWindowEvents, IPmCOMObject,
                                     IPmContextualObject, IPmSiteFormClass, IPmRollSite> {
 public:
  // Every control starts out on the site's own form, so a test can tell by Parent() whether the
  // container has moved it away or put it back. The names matter too: menu items and the edit are
  // looked up by name.
  TTestSite() {
    form.reset(New<TForm>(nullptr));
    menu = New<TMainMenu>(form.get());
    auto* item = New<TMenuItem>(form.get());
    item->SetName(u"mnuSiteAction");
    item->SetCaption(u"Akce");
    menu->Items()->Add(item);
    auto* sub = New<TMenuItem>(form.get());
    sub->SetName(u"mnuSiteRun");
    sub->SetCaption(u"Spustit");
    item->Add(sub);
    panel = New<TPanel>(form.get());
    panel->SetName(u"pnSite");
    panel->SetParent(form.get());
    panel->SetCaption(u"");
    panel->SetAlign(alClient);
    edit = NewEdit();
    status = New<TPanel>(form.get());
    status->SetName(u"pnSiteStatus");
    status->SetParent(form.get());
    status->SetCaption(u"Stav");
    status->SetHeight(22);
    status->SetAlign(alBottom);
  }
  // Also called by a test after it has freed the first edit. The same name, class and parent make
  // the new control a match for a lookup by name.
  TEdit* NewEdit() {
    auto* e = New<TEdit>(form.get());
    e->SetName(u"edtSite");
    e->SetParent(panel);
    return e;
  }
  // IPmSite
  String GetCaption() override { return u"Agenda"; }
  Integer GetHelpContext() override { return 77; }
  void GetDefaultSize(Integer& AWidth, Integer& AHeight) override {
    AWidth = 300;
    AHeight = 200;
  }
  // AType is only recorded; the same four components are reported whatever is asked for.
  void EnumComponents(Integer AType, TPmEnumComponentsProc AProc) override {
    gCalls.push_back("EnumComponents(" + std::to_string(AType) + ")");
    AProc(0, menu);
    AProc(1, panel);
    AProc(2, status);
    AProc(7, form.get());
  }
  void SetContainer(const IPtr<IPmSiteContainer>& Value) override {
    if (Value) {
      // The container may answer SetSite by calling back here. A repeated call with the same
      // container ends at this check, unrecorded, and the two sides do not call each other
      // endlessly.
      if (Value.get() == container.get()) return;
      gCalls.push_back("SetContainer");
      // Must be stored before SetSite is called, or a nested call would not be recognised by the
      // check above.
      container = Value;
      Value->SetSite(IPtr<IPmSite>(static_cast<IPmSite*>(this)));
    } else if (IPtr<IPmSiteContainer> old = std::exchange(container, nullptr)) {
      gCalls.push_back("SetContainer(nil)");
      // The field was already emptied by the exchange, so a nested SetContainer(nullptr) finds no
      // old container and does nothing. That is why an unlink leaves a single "SetContainer(nil)"
      // in the log, whichever side starts it.
      old->SetSite(nullptr);
    }
  }
  void AfterContainerLink() override {
    gCalls.push_back("AfterContainerLink");
    // Thrown after the call is recorded, so a failed link still shows how far it got.
    if (FailLink) throw Exception(u"link failed");
  }
  void BeforeContainerUnlink() override { gCalls.push_back("BeforeContainerUnlink"); }
  void Close() override { gCalls.push_back("Close"); }
  // Only the request is recorded. The form itself lives as long as the site, which lets tests
  // inspect its controls after a failed link.
  void DestroyForm(bool AOnlyDestroy) override { gCalls.push_back(AOnlyDestroy ? "DestroyForm(1)" : "DestroyForm(0)"); }
  void ApplySiteCommand(const String& ASiteCommand) override { gCalls.push_back("Apply(" + U8(ASiteCommand) + ")"); }
  void OpenDone() override { gCalls.push_back("OpenDone"); }
  // IPmWindowEvents
  void CloseQuery(bool& CanClose) override {
    gCalls.push_back("CloseQuery");
    CanClose = CanCloseNow;
  }
  void Show() override { gCalls.push_back("Show"); }
  void Hide() override { gCalls.push_back("Hide"); }
  void Activate() override { gCalls.push_back("Activate"); }
  void Deactivate() override { gCalls.push_back("Deactivate"); }
  void KeyPress(Char& Key) override { gCalls.push_back("KeyPress(" + U8(String(1, Key)) + ")"); }
  void KeyDown(Word& Key, TShiftState) override { gCalls.push_back("KeyDown(" + std::to_string(Key) + ")"); }
  void KeyUp(Word& Key, TShiftState) override { gCalls.push_back("KeyUp(" + std::to_string(Key) + ")"); }
  bool IsShortCut(TMessage&) override { return false; }
  // IPmCOMObject, IPmContextualObject, the form class
  TGUID GetCOMCLSID() override { return kSiteClass; }
  IPtr<IPmContext> GetContext() override { return IPtr<IPmContext>(New<TSettingsContext>()); }
  void Reserved1() override {}
  String GetFormClassName() override { return u"TAgendaForm"; }
  // IPmRollSite
  bool GetDetailed() override { return false; }
  void SetDetailed(bool) override {}
  bool GetRolled() override { return false; }
  void SetRolled(bool) override {}
  void StartAsyncMode() override {}
  void DisableCommand() override {}
  bool GetAsyncMode() override { return false; }
  void StopDetailed() override { gCalls.push_back("StopDetailed"); }
  void GetDefaultSmallSize(Integer&, Integer&) override {}
  void DetailedChanged() override {}
  TGUID RollCLSID() override { return {}; }

  // Owns the menu and controls that the raw pointers below refer to. A test that frees one of them
  // has to replace its pointer itself.
  TOwned<TForm> form;
  TMainMenu* menu;
  TPanel* panel;
  TEdit* edit;
  TPanel* status;
  // A counted reference: the site keeps its container alive until SetContainer(nullptr) clears the
  // field.
  IPtr<IPmSiteContainer> container;
  bool FailLink = false;
  bool CanCloseNow = true;
};

// Whether this roll already has a site decides what closing does: an empty roll takes the site
// over, one with a site leaves it to be closed.
class TTestRoll : public TImplements<TInterfacedObject, TSiteStub<IPmRoll>> {
 public:
  IPtr<IPmSite> GetRollSite() override { return site; }
  void SetRollSite(const IPtr<IPmSite>& ASite) override {
    gCalls.push_back("SetRollSite");
    site = ASite;
  }
  IPtr<IPmSite> site;
};

// Finds controls of its form again by name, as the roll forms do.
class TFindingContainer : public TPmFormSiteContainer {
 public:
  using TPmFormSiteContainer::TPmFormSiteContainer;
  // The entry shows that the container really searched by name, instead of using a control it
  // still remembered.
  TControl* FindControl(const String& AName, TClass AClass) override {
    gCalls.push_back("FindControl(" + U8(AName) + ")");
    return FindControlByName(Form(), AName, AClass);
  }
};

class TTestContainerForm : public TSiteContainerForm {
 public:
  using TSiteContainerForm::TSiteContainerForm;
  // The form gets its container from this method, so the override is what puts the recording
  // container under test.
  IPtr<IPmSiteContainer> NewContainer() override {
    return IPtr<IPmSiteContainer>(static_cast<IPmSiteContainer*>(New<TFindingContainer>(this)));
  }
  // A help request that reached the form's own handling.
  void DefaultHandler(void* message) override {
    // A message handled before it gets this far leaves no entry, which is how the tests see that a
    // frozen container holds help back.
    if (static_cast<TMessage*>(message)->Msg == WM_HELP) gCalls.push_back("Help");
    TSiteContainerForm::DefaultHandler(message);
  }
};

class SiteContainerTest : public FramesGuiFixture {
 protected:
  void SetUp() override {
    FramesGuiFixture::SetUp();
    // The log outlives a test, and freeing the previous form may have added entries to it.
    gCalls.clear();
    form = New<TTestContainerForm>(nullptr);
    site = IPtr<TTestSite>(New<TTestSite>());
  }
  void TearDown() override {
    // The form goes first, while the fixture's reference still keeps the site and its controls
    // alive for any unlinking.
    FreeObj(form);
    site = nullptr;
    FramesGuiFixture::TearDown();
  }
  IPmSite* Site() { return static_cast<IPmSite*>(site.get()); }
  // Links with the command "cmd" and drops the calls this caused, so a test starts with an empty
  // log. It returns void because ASSERT_NE leaves the function with a plain return.
  void Link() {
    form->InitSite(IPtr<IPmSite>(Site()), u"cmd");
    container = form->Container();
    ASSERT_NE(container, nullptr);
    gCalls.clear();
  }
  const std::string key = "SiteContainers\\" + U8(ZOZGuid::Pack(kSiteClass));
  TTestContainerForm* form = nullptr;
  IPtr<TTestSite> site;
  // Not an owning pointer. A test that looks at the container after the form has let go of it
  // needs a counted reference of its own.
  TPmFormSiteContainer* container = nullptr;
};

TEST_F(SiteContainerTest, LinksShowsFocusesHidesAndUnlinksInOrder) {
  TLogRedirect capture(SiteOperationLog(), ltMemory, u"%1:s", true, logDebug);
  form->InitSite(IPtr<IPmSite>(Site()), u"cmd");
  container = form->Container();
  ASSERT_NE(container, nullptr);
  // The site is told of its container first, then asked for its components; settings are loaded
  // only after AfterContainerLink has succeeded.
  EXPECT_EQ(Calls(), "SetContainer EnumComponents(-1) AfterContainerLink Load " + key);
  const String lines = TLogRedirect::MemoryLines();
  for (const Char* text : {u"TPmFormSiteContainer.SetSite", u"TPmFormSiteContainer.SetSite.Link", u"FormClass: TAgendaForm"})
    EXPECT_NE(lines.find(text), String::npos) << U8(text);
  // Linking makes the container active but neither visible nor focused.
  EXPECT_EQ(container->GetStatus(), SiteContainerStatusOf({scActive}));
  EXPECT_EQ(container->Caption(), u"Agenda");
  Integer w = 0, h = 0;
  container->GetDefaultSize(w, h);
  EXPECT_EQ(w, 300);
  container->UpdateContainer();
  EXPECT_EQ(form->HelpContext(), 77);

  // Focusing a hidden container shows it first; the parts move into the form.
  container->SetFocused(true);
  EXPECT_EQ(Calls(), "Show Activate");
  EXPECT_EQ(container->GetStatus(), SiteContainerStatusOf({scActive, scVisible, scFocused}));
  EXPECT_EQ(site->panel->Parent(), form->pnPanel);
  EXPECT_EQ(site->status->Parent(), form->pnStatusbar);
  // The form's status bar takes the height of the site's status panel, 22, and falls back to 0
  // when the container is hidden.
  EXPECT_EQ(form->pnStatusbar->Height(), 22);
  EXPECT_NE(FindMenuItemByName(u"mnuSiteRun", form->mnuMenu->Items()), nullptr);
  // While visible only the form's menu is searched: the merged copy, not the site's item.
  TMenuItem* merged = container->MenuItemByName(u"mnuSiteAction");
  EXPECT_EQ(merged->GetParentMenu(), form->mnuMenu);

  // Hiding a focused container takes the focus first; everything goes back.
  container->SetVisible(false);
  // The reverse of showing: "Show Activate" on the way in, "Deactivate Hide" on the way out.
  EXPECT_EQ(Calls(), "Deactivate Hide");
  EXPECT_EQ(site->panel->Parent(), site->form.get());
  EXPECT_EQ(form->pnStatusbar->Height(), 0);
  EXPECT_EQ(form->mnuMenu->Items()->Count(), 0);
  EXPECT_EQ(container->MenuItemByName(u"mnuSiteAction")->GetParentMenu(), site->menu);

  // The same site again: only the enter and leave lines.
  const size_t before = TLogRedirect::MemoryLines().size();
  container->SetSite(IPtr<IPmSite>(Site()));
  EXPECT_EQ(Calls(), "");
  EXPECT_GT(TLogRedirect::MemoryLines().size(), before);

  // The form drops its container during the unlink, so this reference keeps the object alive for
  // the checks that follow.
  IPtr<IPmSiteContainer> hold(static_cast<IPmSiteContainer*>(container));
  container->SetSite(nullptr);
  // Settings are saved while the site is still linked. The container starts this unlink, so
  // SetContainer(nil) comes last; when the site is told first, as in the closing tests, it comes
  // before Save.
  EXPECT_EQ(Calls(), "Save " + key + " BeforeContainerUnlink SetContainer(nil)");
  EXPECT_EQ(form->Container(), nullptr);
  EXPECT_EQ(container->GetStatus(), 0);
  EXPECT_EQ(container->Caption(), u"Prázdný");
  EXPECT_EQ(container->MenuPin()->Menu(), nullptr);
}

TEST_F(SiteContainerTest, RemembersTheActiveControlAndFindsItAgainByName) {
  Link();
  form->Show();
  site->edit->SetFocus();
  // The focused edit is remembered and still reported after the form is hidden.
  EXPECT_EQ(container->GetActiveControl(), site->edit);
  form->Hide();
  EXPECT_EQ(container->GetActiveControl(), site->edit);
  // A control outside the pins is ignored while not focused, and nil changes nothing.
  TOwned<TEdit> stranger(New<TEdit>(nullptr));
  container->SetActiveControl(stranger.get());
  container->SetActiveControl(nullptr);
  EXPECT_EQ(container->GetActiveControl(), site->edit);
  // Freed meanwhile: a control of the same name and class is looked up instead.
  FreeObj(site->edit);
  // The container notices that the remembered control is gone and reports nil, not a stale
  // pointer.
  EXPECT_EQ(container->GetActiveControl(), nullptr);
  site->edit = site->NewEdit();
  gCalls.clear();
  form->Show();
  // Showing the form delivers the command given to InitSite and then OpenDone. The name lookup
  // comes after Activate, when the container needs a control to focus.
  EXPECT_EQ(Calls(), "Show Apply(cmd) OpenDone Activate FindControl(edtSite)");
  EXPECT_EQ(form->ActiveControl(), site->edit);
}

TEST_F(SiteContainerTest, FreezingDisablesTheHostsAndRefusesToClose) {
  Link();
  container->Freeze(u"", {});
  EXPECT_TRUE(container->GetFrozen());
  EXPECT_FALSE(form->pnPanel->Enabled());
  // Caught by hand because both the error code and the message are checked, which EXPECT_THROW
  // cannot do.
  try {
    container->Freeze(u"", {});
    ADD_FAILURE() << "a second freeze passed";
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 4700);
    EXPECT_EQ(e.Message(), u"SiteContainerAlreadyFrozen");
  }
  // The refused second freeze leaves the first one in force, and a frozen container also refuses
  // to close.
  EXPECT_TRUE(container->GetFrozen());
  EXPECT_FALSE(container->CanCloseSiteNow());
  container->UnFreeze();
  EXPECT_TRUE(form->pnPanel->Enabled());
  EXPECT_TRUE(form->pnStatusbar->Enabled());
  form->pnPanel->SetEnabled(false);
  container->UnFreeze();  // without a freeze: the saved states start enabled
  EXPECT_TRUE(form->pnPanel->Enabled());
}

// Help goes on to the form's handling unless the container is frozen (also without one); the
// platform's repaint request repaints the form with all its children.
TEST_F(SiteContainerTest, HelpWhileFrozenAndTheRepaintRequest) {
  form->Perform(WM_HELP, 0, 0);
  EXPECT_EQ(Calls(), "Help");
  Link();
  const struct {
    bool frozen;
    const char* calls;
  } cases[] = {{false, "Help"}, {true, ""}, {false, "Help"}};
  for (const auto& c : cases) {
    // The first row changes nothing, since a linked container starts unfrozen; the third undoes
    // the freeze of the second.
    if (c.frozen) container->Freeze(u"", {});
    else if (container->GetFrozen()) container->UnFreeze();
    form->Perform(WM_HELP, 0, 0);
    EXPECT_EQ(Calls(), c.calls) << c.frozen;
  }
  form->Show();
  // Finishes the painting caused by Show. Without it the update regions checked below could be
  // left over from that and prove nothing about the message.
  driver->PumpUntilIdle();
  gCalls.clear();
  EXPECT_FALSE(GetUpdateRect(form->pnStatusbar->Handle(), nullptr, false));
  form->Perform(0x4429, 0, 0);
  EXPECT_TRUE(GetUpdateRect(form->Handle(), nullptr, false));
  EXPECT_TRUE(GetUpdateRect(form->pnStatusbar->Handle(), nullptr, false));
  driver->PumpUntilIdle();
  EXPECT_FALSE(GetUpdateRect(form->pnStatusbar->Handle(), nullptr, false));
}

namespace {
// A site that is only a site: no window events, class ID or context.
class TBareSite : public TImplements<TInterfacedObject, TSiteStub<IPmSite>> {
 public:
  void SetContainer(const IPtr<IPmSiteContainer>& AContainer) override {
    if (AContainer) AContainer->SetSite(IPtr<IPmSite>(static_cast<IPmSite*>(this)));
  }
};
}  // namespace

// The steps that need more of a site than it offers raise the interface-cast error.
TEST_F(SiteContainerTest, ASiteWithoutTheInterfacesAStepNeedsRaisesTheCastError) {
  IPtr<TBareSite> bare(New<TBareSite>());
  EXPECT_THROW(form->InitSite(IPtr<IPmSite>(static_cast<IPmSite*>(bare.get())), u""), EIntfCastError);
  // The container must not stay behind at the form, or the next InitSite would start from a
  // half-made link.
  EXPECT_EQ(form->Container(), nullptr);  // the form keeps nothing of the failed link
  // A good site links afterwards.
  Link();
  EXPECT_EQ(container->Site().get(), Site());
}

TEST_F(SiteContainerTest, ClosingHandsTheSiteToItsRollOrClosesIt) {
  Link();
  // A site that refuses the close query stays linked, and no other step of closing is taken.
  site->CanCloseNow = false;
  container->CloseSite();
  EXPECT_EQ(Calls(), "CloseQuery");
  EXPECT_EQ(container->Site().get(), Site());

  // A roll without a cached site keeps this one.
  site->CanCloseNow = true;
  IPtr<TTestRoll> roll(New<TTestRoll>());
  AsIntf<IPmRollInjection>(static_cast<IPmSiteContainer*>(container))->SetRoll(IPtr<IPmRoll>(roll.get()));
  EXPECT_EQ(AsIntf<IPmRollKeeper>(static_cast<IPmSiteContainer*>(container))->GetRoll().get(), roll.get());
  // Handing the site to the roll unlinks the container, and the form then lets go of it.
  IPtr<IPmSiteContainer> hold(static_cast<IPmSiteContainer*>(container));
  container->CloseSite();
  // The roll receives the site before the container gives it up, so the site is held throughout.
  // It is not closed, only told StopDetailed.
  EXPECT_EQ(Calls(), "CloseQuery SetRollSite Save " + key + " BeforeContainerUnlink SetContainer(nil) StopDetailed");
  EXPECT_EQ(roll->site.get(), Site());
  hold = nullptr;

  // A roll that has a site already: this one is closed.
  Link();
  // The roll still holds the site from the first half, so nothing is handed over this time, even
  // though it is the same site.
  AsIntf<IPmRollInjection>(static_cast<IPmSiteContainer*>(container))->SetRoll(IPtr<IPmRoll>(roll.get()));
  container->CloseSite();
  // Here the site is told to leave its container first. Its SetContainer(nullptr) calls
  // SetSite(nullptr) on the container, and that saves and unlinks before Close follows.
  EXPECT_EQ(Calls(), "CloseQuery SetContainer(nil) Save " + key + " BeforeContainerUnlink Close");
  roll->site = nullptr;
}

TEST_F(SiteContainerTest, AFailedLinkDestroysTheSiteAndForgetsIt) {
  site->FailLink = true;
  EXPECT_THROW(form->InitSite(IPtr<IPmSite>(Site()), u""), Exception);
  // After the exception the link is undone and the site's form is destroyed. Load, Save and
  // BeforeContainerUnlink are missing, because the link never completed.
  EXPECT_EQ(Calls(), "SetContainer EnumComponents(-1) AfterContainerLink SetContainer(nil) DestroyForm(1)");
  EXPECT_EQ(form->Container(), nullptr);
  EXPECT_EQ(site->container, nullptr);
  // Nothing of the site was left at the form.
  EXPECT_EQ(site->panel->Parent(), site->form.get());
}

TEST_F(SiteContainerTest, TheFormShowsTheSiteAndPassesItsEventsOn) {
  UseRealGlyphs();
  TForm* f = form;
  Link();
  f->SetLeft(100);
  f->SetTop(100);
  f->Show();
  driver->PumpUntilIdle();
  // The form's Show makes the container visible, applies the command and only then gives the site
  // the focus.
  EXPECT_EQ(Calls(), "Show Apply(cmd) OpenDone Activate");
  EXPECT_EQ(site->panel->Parent(), form->pnPanel);
  // Fatal on failure, since the next line indexes the first item.
  ASSERT_EQ(form->mnuMenu->Items()->Count(), 1);
  EXPECT_EQ(form->mnuMenu->Items()->Items(0)->Caption(), u"Akce");
  site->edit->SetText(u"Hodnota");
  driver->Snapshot(form, u"frames-site-container-form");

  driver->PressKey(VK_F5);
  // VK_F5 is 116. The key produces no character, so there is no KeyPress between the two entries.
  EXPECT_EQ(Calls(), "KeyDown(116) KeyUp(116)");
  // Frozen: keys, help and hiding leave the site alone.
  container->Freeze(u"", {});
  driver->PressKey(VK_F5);
  f->Hide();
  EXPECT_EQ(Calls(), "");
  // Hiding the form while frozen does not reach the container, which still counts as visible and
  // focused.
  EXPECT_EQ(container->GetStatus(), SiteContainerStatusOf({scActive, scVisible, scFocused}));
  container->UnFreeze();
  f->Show();
  f->Hide();
  // Show and Activate are missing because the container never stopped being visible and focused;
  // the command is applied again with each Show of the form. Only the Hide after unfreezing
  // reaches the site.
  EXPECT_EQ(Calls(), "Apply(cmd) OpenDone Deactivate Hide");
  EXPECT_EQ(site->panel->Parent(), site->form.get());
  EXPECT_EQ(form->mnuMenu->Items()->Count(), 0);

  // The close query closes the site; the form lets go of the container.
  f->Show();
  gCalls.clear();
  // This notification leaves the form open and adds nothing to the log, as the expectation below
  // starts with CloseQuery.
  container->PostNotify(2);
  driver->PumpUntilIdle();
  EXPECT_TRUE(f->Visible());
  container->PostCloseSiteMessage();
  driver->PumpUntilIdle();
  EXPECT_FALSE(f->Visible());
  // The site is still visible and focused when it closes, so Deactivate and Hide fall between
  // saving the settings and BeforeContainerUnlink.
  EXPECT_EQ(Calls(), "CloseQuery SetContainer(nil) Save " + key +
                         " Deactivate Hide BeforeContainerUnlink Close");
  EXPECT_EQ(form->Container(), nullptr);
  EXPECT_EQ(site->panel->Parent(), site->form.get());
}

}  // namespace sitecnt
