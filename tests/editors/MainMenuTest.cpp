/*
 * Checks three things around the main menu: merging through an installable merger, finding an item
 * by name, and the named highlight colours. Merge, UnMerge and UnMergeAll on the menu end up in
 * TRecordingMerger, which writes each call to gMerges and counts open merges in fOpen. A merger
 * comes from the factory given to SetMenuMergerFactory, so the factory has to be installed before
 * the first successful merge.
 */
#include "EditorsFixture.h"
#include "appservices/LogRedirect.h"
#include "controls/StyleManagerFake.h"
#include "editors/uHighlightColors.h"
#include "editors/uNCLMainMenu.h"

namespace {

// Global because the menu gets its merger from a factory, so the test holds no pointer to the
// merger itself.
std::vector<std::string> gMerges;

// Records what the menu hands over; refuses to un-merge all while merges are recorded.
class TRecordingMerger : public TPmCustomMenuMerger {
 public:
  void Merge(TComponent* AOwner, TMenu* ATarget, TMenu* ASource) override {
    gMerges.push_back("merge " + StringToUTF8(AOwner->Name()) + " " + StringToUTF8(ATarget->Name()) + " " +
                      StringToUTF8(ASource->Name()));
    ++fOpen;
  }
  void UnMerge(TMenuItem*) override {
    gMerges.push_back("unmerge");
    --fOpen;
  }
  void UnMergeAll(TMenuItem*) override {
    gMerges.push_back("unmergeall");
    // The call is recorded before the throw, so a refused un-merge still shows up in gMerges.
    if (fOpen) throw Exception(u"Merged menus are not consistent");
  }

 private:
  Integer fOpen = 0;
};

std::unique_ptr<TPmCustomMenuMerger> NewRecordingMerger() { return std::make_unique<TRecordingMerger>(); }

class MainMenuTest : public EditorsFixture {};

TEST_F(MainMenuTest, MergesGoThroughTheInstalledMerger) {
  auto* menu = New<TPmMainMenu>(form);
  menu->SetName(u"Main");
  auto* source = New<TPopupMenu>(form);
  source->SetName(u"Agenda");
  // No merger installed: a clear error, and nothing to undo.
  EXPECT_THROW(menu->Merge(source), EPmMenuMerger);
  EXPECT_NO_THROW(menu->UnMergeAll());
  // The old factory is kept and put back at the end, so later tests do not meet the recording one.
  TPmMenuMergerFactory previous = SetMenuMergerFactory(&NewRecordingMerger);
  gMerges.clear();
  menu->Merge(source);
  menu->Merge(source);
  menu->UnMerge();
  // Two merges less one un-merge leave fOpen at 1, so the merger throws, and the menu passes the
  // error on to the caller.
  EXPECT_THROW(menu->UnMergeAll(), Exception);  // one still recorded
  EXPECT_EQ(gMerges, (std::vector<std::string>{"merge F Main Agenda", "merge F Main Agenda", "unmerge", "unmergeall"}));
  // Freed with a merge recorded: the error is logged and the menu goes all the same.
  {
    TLogRedirect capture(SysLog(), ltMemory, u"%1:s", true, logDebug);
    FreeAndNil(menu);
    EXPECT_NE(TLogRedirect::MemoryLines().find(u"Merged menus are not consistent"), String::npos);
  }
  SetMenuMergerFactory(previous);
}

TEST_F(MainMenuTest, MenuItemByNameSearchesDepthFirst) {
  auto* menu = New<TPmMainMenu>(form);
  auto item = [&](TMenuItem* parent, const String& name) {
    auto* i = New<TMenuItem>(menu);
    i->SetName(name);
    parent->Add(i);
    return i;
  };
  TMenuItem* file = item(menu->Items(), u"File");
  TMenuItem* deep = item(file, u"Export");
  item(menu->Items(), u"export2");
  // Case does not matter, and the match lies one level down, under File; export2 merely begins
  // with the same letters.
  EXPECT_EQ(TPmMainMenu::MenuItemByName(u"EXPORT", menu->Items()), deep);
  EXPECT_EQ(TPmMainMenu::MenuItemByName(u"Missing", menu->Items()), nullptr);
}

TEST_F(MainMenuTest, HighlightColoursComeByName) {
  TStyleManagerScope manager;
  manager->Colors[u"acl_signalcolor_green"] = 1;
  manager->Colors[u"acl_signalcolor_yellow"] = 2;
  manager->Colors[u"acl_signalcolor_red"] = 3;
  manager->Colors[u"acl_activerecordhavingfocusback"] = 4;
  manager->Colors[u"acl_gridgroupingcolor"] = 5;
  // Types 0 to 2 map to green, yellow and red; 3 and -1 lie outside and get white.
  const std::pair<Integer, TColor> signals[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0xFFFFFF}, {-1, 0xFFFFFF}};
  for (const auto& [type, colour] : signals) EXPECT_EQ(CFxHighlightColors::SCMSuppliersColors(type), colour) << type;
  EXPECT_EQ(CFxHighlightColors::GroupingColor(), 5);
  // Validation: the style's highlight while styles are on, else the named colour.
  EXPECT_EQ(CFxHighlightColors::Validation(), TStyleManager::ActiveStyle()->GetSystemColor(clHighlight));
  // The switch is static and would carry over to later tests, so it is turned on again below.
  TStyleManager::SetSystemStyleEnabled(false);
  EXPECT_EQ(CFxHighlightColors::Validation(), 4);
  TStyleManager::SetSystemStyleEnabled(true);
}
}  // namespace
