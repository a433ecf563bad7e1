/*
 * Exercises the pins that lend a control or a menu of one form to a host form and take it back,
 * and the list that switches several pins together. Recording controls and pins write what happens
 * to them into one shared log, and the tests compare that log with an exact sequence. Take both
 * reads and empties the log, so each expectation covers just the steps since the previous Take.
 * Pins stand after the forms they connect, which makes them go first when a test ends.
 */
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "frames/uPmContainers.h"
#include "sys/vcl/ctl/ExtCtrls.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace pins {

std::vector<std::string> gLog;

// Writes the recreate notice it receives into the log under its name.
template <class Base>
class TRecording : public Base {
 public:
  using Base::Base;
  // Logged before the base class handles the message, so the log shows the order of arrival even
  // if handling it sends further notices.
  void WndProc(TMessage& msg) override {
    if (msg.Msg == PM_CONTAINER_RECREATE) gLog.push_back(U8(this->Name()));
    Base::WndProc(msg);
  }
};

class TRecordingPin : public TPmCustomContainerPin {
 public:
  explicit TRecordingPin(std::string AName) : fName(std::move(AName)) {}
  ~TRecordingPin() override { gLog.push_back("free " + fName); }
  // The entry follows the base call, so "off" comes before "reset" for an active pin, and a Reset
  // that throws leaves no entry.
  void Reset() override {
    TPmCustomContainerPin::Reset();
    gLog.push_back("reset " + fName);
  }
  bool ContainsObject(TObject* AObject) override { return AObject == this; }
  bool Fail = false;

 protected:
  void DoSetActive(bool AActive) override {
    // Thrown before the log entry, so a failed switch leaves no trace in the log.
    if (Fail) throw Exception(u"move failed");
    gLog.push_back(fName + (AActive ? " on" : " off"));
  }

 private:
  std::string fName;
};

std::vector<std::string> Take() { return std::exchange(gLog, {}); }
using V = std::vector<std::string>;

class ContainersTest : public FramesGuiFixture {
 protected:
  void SetUp() override {
    FramesGuiFixture::SetUp();
    // The log is global and outlives a test; entries from the end of an earlier one would spoil
    // the first comparison.
    gLog.clear();
  }
  template <class T>
  T* Make(TComponent* AOwner, TWinControl* AParent, const String& AName) {
    auto* c = New<T>(AOwner);
    c->SetName(AName);
    c->SetParent(AParent);
    return c;
  }
};

TEST_F(ContainersTest, AControlMovesToTheHostAndBackWithRecreateNoticesInPostOrder) {
  TOwned<TForm> host(New<TForm>(nullptr));
  auto* hostPanel = Make<TPanel>(host.get(), host.get(), u"hostPanel");
  TOwned<TForm> site(New<TRecording<TForm>>(nullptr));
  site->SetName(u"site");
  auto* panel = Make<TRecording<TPanel>>(site.get(), site.get(), u"panel");
  auto* inner = Make<TRecording<TPanel>>(site.get(), panel, u"inner");
  auto* label = Make<TRecording<TLabel>>(site.get(), inner, u"label");
  // A sibling created after the panel. Once the panel has gone and come back, this one stands
  // before it, which the order of the notices reveals.
  Make<TRecording<TPanel>>(site.get(), site.get(), u"status");

  TPmControlContainerPin pin(hostPanel);
  pin.SetControl(panel);
  EXPECT_FALSE(pin.Active());
  pin.SetActive(true);
  EXPECT_EQ(panel->Parent(), hostPanel);
  // Forces a window into being, so that its absence after the way back means it was really
  // dropped.
  inner->Handle();
  EXPECT_TRUE(pin.ContainsControl(label));
  EXPECT_TRUE(pin.ContainsObject(inner));
  EXPECT_FALSE(pin.ContainsObject(hostPanel));
  // Moving into the host sends no recreate notice; the notices belong to the way back.
  EXPECT_TRUE(Take().empty());

  pin.SetActive(false);
  EXPECT_EQ(panel->Parent(), site.get());
  // The panel came back as the site's last child.
  EXPECT_EQ(Take(), (V{"status", "label", "inner", "panel", "site"}));
  EXPECT_FALSE(inner->HandleAllocated());
  // Asking for the handle builds the window again on demand.
  EXPECT_NE(inner->Handle(), HWND(0));

  // Reset puts the part back and forgets it; a control without a parent goes back to none.
  pin.SetActive(true);
  pin.Reset();
  EXPECT_EQ(panel->Parent(), site.get());
  EXPECT_EQ(pin.Control(), nullptr);
  EXPECT_FALSE(pin.ContainsObject(panel));
  // Drops the notices that Reset caused, so the last check of the test sees only later ones.
  Take();
  TOwned<TPanel> loose(New<TPanel>(nullptr));
  pin.SetControl(loose.get());
  pin.SetActive(true);
  EXPECT_EQ(loose->Parent(), hostPanel);
  // Setting another control first takes the current one back.
  pin.SetControl(panel);
  EXPECT_EQ(loose->Parent(), nullptr);
  EXPECT_FALSE(pin.Active());
  EXPECT_TRUE(Take().empty());
}

TEST_F(ContainersTest, PinListsSwitchInOrderAndFreeLastToFirst) {
  {
    TPmContainerPinList list(false);
    auto* a = New<TRecordingPin>("a");
    auto* b = New<TRecordingPin>("b");
    auto* c = New<TRecordingPin>("c");
    EXPECT_EQ(list.Add(a), 0);
    list.Add(b);
    list.Add(c);
    // Switched on ahead of the list, so the list finds nothing to do for it and the log below
    // shows only a and c.
    b->SetActive(true);
    Take();
    list.SetActive(true);
    list.SetActive(true);  // no change, no switch
    EXPECT_EQ(Take(), (V{"a on", "c on"}));
    EXPECT_TRUE(list.ContainsObject(c));
    EXPECT_FALSE(list.ContainsControl(nullptr));
    // Reset of a list that does not delete resets every pin.
    list.Reset();
    // The list switches all its pins off first and only then resets them, both in list order. The
    // pins stay in the list, so the valid indexes are still 0 to 2.
    EXPECT_EQ(Take(), (V{"a off", "b off", "c off", "reset a", "reset b", "reset c"}));
    EXPECT_THROW(list.GetPin(3), EArgumentOutOfRangeException);
    EXPECT_THROW(list.Delete(-1), EArgumentOutOfRangeException);
    // Release takes a pin out without freeing it; a stranger changes nothing.
    TRecordingPin stranger("s");
    list.Release(&stranger);
    list.Release(b);
    EXPECT_EQ(list.Count(), 2);
    FreeObj(b);
    list.DeleteAll();
    EXPECT_EQ(Take(), (V{"reset b", "free b", "reset c", "free c", "reset a", "free a"}));
  }
  // The stranger lived on the stack and logged its own "free s" at the end of the block; that
  // entry is discarded here.
  Take();
  {
    // An auto-deleting list frees its pins on Reset; a list being freed frees none.
    auto* list = New<TPmContainerPinList>(true);
    list->Add(New<TRecordingPin>("a"));
    list->Add(New<TRecordingPin>("b"));
    list->SetActive(true);
    list->Reset();
    // Switching off runs forwards, but freeing runs from the last pin to the first, each one reset
    // before it is freed.
    EXPECT_EQ(Take(), (V{"a on", "b on", "a off", "b off", "reset b", "free b", "reset a", "free a"}));
    list->Add(New<TRecordingPin>("k"));
    list->SetActive(true);
    FreeObj(list);
    EXPECT_EQ(Take(), (V{"k on", "k off", "reset k", "free k"}));
  }
}

TEST_F(ContainersTest, AFailingMoveLeavesActiveAsItWas) {
  TPmContainerPinList list(false);
  auto* a = New<TRecordingPin>("a");
  auto* b = New<TRecordingPin>("b");
  list.Add(a);
  list.Add(b);
  b->Fail = true;
  // The pins switch in order, so a is already on when b throws. Nothing is rolled back: a stays
  // on, while b and the list stay off.
  EXPECT_THROW(list.SetActive(true), Exception);
  EXPECT_FALSE(list.Active());
  EXPECT_FALSE(b->Active());
  EXPECT_TRUE(a->Active());
  // Reset still reaches every member and then passes the error on.
  b->Fail = false;
  a->Fail = true;
  Take();
  EXPECT_THROW(list.Reset(), Exception);
  // a fails while switching off, so it logs neither "a off" nor "reset a". b was never on and
  // therefore logs only its reset.
  EXPECT_EQ(Take(), (V{"reset b"}));
  // Cleared so that DeleteAll can switch a off and free both pins.
  a->Fail = false;
  list.DeleteAll();
}

TEST_F(ContainersTest, AMenuPinMergesIntoTheHostMenuAndBack) {
  TOwned<TForm> host(New<TForm>(nullptr));
  TOwned<TForm> site(New<TForm>(nullptr));
  auto* hostMenu = New<TPmMainMenu>(host.get());
  auto* file = New<TMenuItem>(host.get());
  file->SetName(u"File");
  hostMenu->Items()->Add(file);
  auto* siteMenu = New<TMainMenu>(site.get());
  auto* edit = New<TMenuItem>(site.get());
  edit->SetName(u"Edit");
  siteMenu->Items()->Add(edit);
  auto* copy = New<TMenuItem>(site.get());
  copy->SetName(u"Copy");
  edit->Add(copy);

  TPmMenuContainerPin pin(hostMenu);
  pin.SetActive(true);  // no menu: nothing
  pin.SetActive(false);
  pin.SetMenu(siteMenu);
  // The search covers the root item of the menu as well as items nested below it, such as Copy
  // under Edit.
  EXPECT_TRUE(pin.ContainsObject(siteMenu->Items()));
  EXPECT_TRUE(pin.ContainsObject(copy));
  EXPECT_FALSE(pin.ContainsObject(file));
  EXPECT_FALSE(pin.ContainsControl(nullptr));
  pin.SetActive(true);
  // File and the merged Edit make two, and Edit brings its submenu along.
  ASSERT_EQ(hostMenu->Items()->Count(), 2);
  EXPECT_EQ(hostMenu->Items()->Items(1)->Name(), u"Edit");
  EXPECT_EQ(hostMenu->Items()->Items(1)->Count(), 1);
  pin.Reset();
  EXPECT_EQ(hostMenu->Items()->Count(), 1);
  EXPECT_EQ(pin.Menu(), nullptr);
  // After Reset nothing is merged any more, and undoing the merges once again must still be
  // harmless.
  EXPECT_NO_THROW(hostMenu->UnMergeAll());
}

}  // namespace pins
