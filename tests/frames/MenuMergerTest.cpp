#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "appservices/LogRedirect.h"
#include "appservices/uPmLog.h"
#include "editors/uCtlFunc.h"
#include "frames/uMenuMerger.h"
#include "frames/uPmPopupMenu.h"
#include "sys/system/DebugOutput.h"
#include "sys/vcl/ctl/Forms.h"

namespace menumerger {

// "name:caption[children]" over a whole item tree, with the marks of the properties that
// tests change: !disabled, #handler.
std::string Dump(TMenuItem* AItem) {
  std::string r;
  for (Integer i = 0; i < AItem->Count(); ++i) {
    TMenuItem* item = AItem->Items(i);
    if (i) r += " ";
    r += U8(item->Name()) + ":" + U8(item->Caption());
    if (!item->Enabled()) r += "!";
    if (item->OnClick) r += "#";
    if (item->Count()) r += "[" + Dump(item) + "]";
  }
  return r;
}

struct THandlers : TObject {
  std::vector<std::string> clicks;
  void Host(TObject*) { clicks.push_back("host"); }
  void Site(TObject*) { clicks.push_back("site"); }
};

class MenuMergerTest : public FramesGuiFixture {
 protected:
  void SetUp() override {
    FramesGuiFixture::SetUp();
    host = New<TForm>(nullptr);
    host->SetName(u"Host");
    site = New<TForm>(nullptr);
    site->SetName(u"Site");
    target = New<TPmMainMenu>(host);
    source = New<TMainMenu>(site);
  }
  void TearDown() override {
    FreeObj(site);
    FreeObj(host);
    FramesGuiFixture::TearDown();
  }
  // Items owned by the menu's form, as a designer makes them.
  static TMenuItem* Add(TMenuItem* AParent, const String& AName, const String& ACaption) {
    auto* item = New<TMenuItem>(AParent->GetParentMenu()->Owner());
    item->SetName(AName);
    item->SetCaption(ACaption);
    AParent->Add(item);
    return item;
  }
  Integer MenusOf(TComponent* AOwner) {
    Integer n = 0;
    for (Integer i = 0; i < AOwner->ComponentCount(); ++i) n += dynamic_cast<TMenu*>(AOwner->Components(i)) != nullptr;
    return n;
  }
  TForm* host = nullptr;
  TForm* site = nullptr;
  TPmMainMenu* target = nullptr;
  TMainMenu* source = nullptr;
  THandlers handlers;
};

TEST_F(MenuMergerTest, MergesByNameCopiesTheRestAndMovesRightmostItemsLast) {
  TMenuItem* file = Add(target->Items(), u"File", u"&File");
  Add(file, u"Open", u"Open");
  Add(target->Items(), u"Help", u"Help");
  TMenuItem* sFile = Add(source->Items(), u"File", u"Soubor");
  Add(sFile, u"Export", u">Export");
  Add(source->Items(), u"Window", u">Okna");
  TMenuItem* tools = Add(source->Items(), u"Tools", u"Tools");
  Add(tools, u"Options", u"Options");
  Add(tools, u"Sep", u"-");
  const std::string before = Dump(target->Items());

  target->Merge(source);
  EXPECT_EQ(Dump(target->Items()),
            "File:Soubor[Open:Open Export:Export] Help:Help Tools:Tools[Options:Options Sep:-] Window:Okna");
  // What the merge creates belongs to the host form; the source keeps its own items.
  TMenuItem* options = FindMenuItemByName(u"Options", target->Items());
  EXPECT_EQ(options->Owner(), host);
  EXPECT_EQ(tools->Count(), 2);

  target->UnMerge();
  EXPECT_EQ(Dump(target->Items()), before);
  EXPECT_EQ(host->FindComponent(u"Options"), nullptr);
}

TEST_F(MenuMergerTest, UnMergeWritesStateBackAndRestoresHostItems) {
  TMenuItem* file = Add(target->Items(), u"File", u"&File");
  file->OnClick = TNotifyEvent(&handlers, &THandlers::Host);
  file->SetBreak(mbBarBreak);
  TMenuItem* sFile = Add(source->Items(), u"File", u">Soubor");
  sFile->SetEnabled(false);
  TMenuItem* print = Add(source->Items(), u"Print", u"Print");
  print->OnClick = TNotifyEvent(&handlers, &THandlers::Site);
  Add(source->Items(), u"Window", u">Okna");

  target->Merge(source);
  // A matched item is not rightmost: it only loses the ">", and takes every copied property,
  // the empty click handler included.
  EXPECT_EQ(Dump(target->Items()), "File:Soubor! Print:Print# Window:Okna");
  EXPECT_EQ(file->Break(), mbNone);
  file->Click();
  EXPECT_TRUE(handlers.clicks.empty());

  // The created items' state goes back to their sources; a caption only for a rightmost one.
  TMenuItem* created = FindMenuItemByName(u"Print", target->Items());
  created->SetCaption(u"Tisk");
  created->SetEnabled(false);
  FindMenuItemByName(u"Window", target->Items())->SetCaption(u"Okno");
  target->UnMerge();
  EXPECT_EQ(Dump(source->Items()), "File:>Soubor! Print:Print!# Window:>Okno");
  // The host item is as before, its own click handler included.
  EXPECT_EQ(Dump(target->Items()), "File:&File#");
  EXPECT_EQ(file->Break(), mbBarBreak);
  file->Click();
  EXPECT_EQ(handlers.clicks, std::vector<std::string>{"host"});
}

TEST_F(MenuMergerTest, MergesNestAndUndoInReverseOrder) {
  Add(target->Items(), u"File", u"File");
  // Unowned items: the site form already has an "Edit".
  TOwned<TMainMenu> second(New<TMainMenu>(nullptr));
  Add(source->Items(), u"Edit", u"Edit");
  Add(second->Items(), u"Edit", u"Úpravy");
  Add(second->Items(), u"View", u"View");
  auto* popup = New<TPmPopupMenu>(host);
  Add(popup->Items(), u"Copy", u"Copy");

  const Integer menus = MenusOf(target);
  target->Merge(source);
  const std::string afterFirst = Dump(target->Items());
  target->Merge(second.get());
  // The second merge found the first one's item by name and merged into it.
  EXPECT_EQ(Dump(target->Items()), "File:File Edit:Úpravy View:View");
  target->UnMerge();
  EXPECT_EQ(Dump(target->Items()), afterFirst);
  EXPECT_THROW(target->UnMergeAll(), Exception);
  target->UnMerge();
  EXPECT_EQ(Dump(target->Items()), "File:File");
  EXPECT_NO_THROW(target->UnMergeAll());
  target->UnMerge();  // nothing recorded: nothing happens
  // No snapshot menu is left behind by the cycles.
  EXPECT_EQ(MenusOf(target), menus);

  // The merging popup menu does the same with its own owner.
  popup->Merge(source);
  EXPECT_EQ(Dump(popup->Items()), "Copy:Copy Edit:Edit");
  EXPECT_EQ(FindMenuItemByName(u"Edit", popup->Items())->Owner(), host);
  EXPECT_EQ(TPmPopupMenu::MenuItemByName(u"EDIT", popup->Items()), popup->Items()->Items(1));
  popup->UnMerge();
  EXPECT_EQ(Dump(popup->Items()), "Copy:Copy");
}

TEST_F(MenuMergerTest, AFailingMergeIsUndoneAndItsErrorPassesOn) {
  TMenuItem* file = Add(target->Items(), u"File", u"File");
  Add(file, u"Open", u"Open");
  Add(target->Items(), u"Help", u"Help");
  const std::string before = Dump(target->Items());
  const Integer menus = MenusOf(target);
  // "Open" has no counterpart on the top level, but the host form has a component of that
  // name; the matched "Help" had already taken the source's caption.
  Add(source->Items(), u"Help", u"Nápověda");
  Add(source->Items(), u"Open", u"Open");
  EXPECT_THROW(target->Merge(source), EComponentError);
  EXPECT_EQ(Dump(target->Items()), before);
  EXPECT_EQ(MenusOf(target), menus);
  EXPECT_NO_THROW(target->UnMergeAll());

  // Two unnamed host items give their snapshot copies one name.
  TPmMenuMerger merger;
  auto* unnamed = New<TMainMenu>(host);
  Add(unnamed->Items(), u"", u"-");
  Add(unnamed->Items(), u"", u"-");
  EXPECT_THROW(merger.Merge(host, unnamed, source), EComponentError);
  EXPECT_EQ(Dump(unnamed->Items()), ":- :-");
  EXPECT_EQ(merger.MergeCount(), 0);
}

TEST_F(MenuMergerTest, FreeingAMenuWithAMergeInForceLogsInsteadOfRaising) {
  Add(source->Items(), u"Edit", u"Edit");
  std::vector<String> debug;
  TDebugOutputSink previous = SetDebugOutputSink([&](const String& s) { debug.push_back(s); });
  TLogRedirect capture(SysLog(), ltMemory, u"%1:s", true, logDebug);
  TOwned<TMainMenu> second(New<TMainMenu>(nullptr));
  Add(second->Items(), u"Paste", u"Paste");
  target->Merge(source);
  auto* popup = New<TPmPopupMenu>(host);
  popup->Merge(second.get());
  try {
    popup->UnMergeAll();
    ADD_FAILURE() << "no error with a merge in force";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), rsMenuMergerInconsistency);
  }
  EXPECT_NO_THROW(FreeObj(popup));
  EXPECT_NO_THROW(FreeObj(target));
  EXPECT_EQ(host->FindComponent(u"Edit"), nullptr);
  SetDebugOutputSink(previous);
  EXPECT_NE(TLogRedirect::MemoryLines().find(u"neočekávané nekonzistenci"), String::npos);
  std::vector<String> reports;
  for (const String& s : debug)
    if (s.find(u"nekonzistenci") != String::npos) reports.push_back(s.substr(0, s.find(u':')));
  EXPECT_EQ(reports, (std::vector<String>{u"TPmPopupMenu.Destroy", u"TPmMainMenu.Destroy"}));
}

}  // namespace menumerger
