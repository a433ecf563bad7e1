// Sorting by title clicks, the sort markers of the titles and the title menu.
#include <gtest/gtest.h>

#include "SortFixture.h"
#include "backend/support/CallLog.h"
#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uObjectCreationService.h"
#include "dbgrids/iOrderByDialog.h"
#include "dynsqldata/DynamicSQLStub.h"
#include "dynsqldata/uDynamicSQLDataSetCompact.h"
#include "sys/system/StringList.h"
#include "sys/vcl/ctl/Menus.h"

namespace {

// Drives the grid's title row: clicks that sort, the markers that show the sorting, and the menu
// opened by a right click. Sorting is read back from the sorter and from the order of the Ids,
// while layout calls and dialogs are caught by fakes that log them. The menu tests add a columns
// manager with prepared layouts and compare whole menus as one text. The last tests cover the link
// from a data set to its dynamic SQL, where a process-wide hook has to be reset after use.
class SortTest : public SortFixture {};

TEST_F(SortTest, TitleClicksSortByTheClickedColumnAloneAlternatingFromAscending) {
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    ClickTitle(1);
    seen.push_back(Sorting() + " " + Ids());
  }
  // Clicking another column drops Name from the sorting and starts ascending again. Amount 10, 20,
  // 30 belongs to Ids 2, 3, 1, hence 231.
  ClickTitle(2);
  seen.push_back(Sorting() + " " + Ids());
  EXPECT_EQ(seen, (std::vector<std::string>{"Name+ 231", "Name- 132", "Name+ 231", "Amount+ 231"}));
}

TEST_F(SortTest, TitleClicksThatDoNotSort) {
  // In each case the sorting stays empty and the rows stay 123; the cases differ in whether the
  // click event still fires and whether a message appears.
  struct Case {
    const char* name;
    bool disableSorting, refuse, unsortableColumn;
    const char* sorting;
    int titleClicks;  // the grid's OnTitleClick event
    std::vector<std::string> messages;
  } cases[] = {
      {"sorting disabled", true, false, false, "", 1, {}},
      {"refused by the data set", false, true, false, "", 1,
       {"box.Message Informační sdělení | Za \"Jméno\" nelze momentálně třídit."}},
      {"a field the sorter cannot sort", false, false, true, "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCallLog log;
    TFakeDialogs dialogs(log);
    int clicks = 0;
    struct TCounter {
      int* n;
      void Click(TColumn*) { ++*n; }
    } counter{&clicks};
    grid->OnTitleClick = TDBGridClickEvent(&counter, &TCounter::Click);
    // Both outcomes are written out because the cases share one grid, and an option left from the
    // case before would change the result.
    grid->SetDBOptions(c.disableSorting ? grid->DBOptions() | DBGridOpt(dgDisableSorting)
                                        : grid->DBOptions() & ~DBGridOpt(dgDisableSorting));
    mem->Refuse = c.refuse;
    // No field is named "Missing", so the column has nothing to sort by, and the click event is
    // not expected either.
    grid->Columns()->Items(1)->SetFieldName(c.unsortableColumn ? u"Missing" : u"Name");
    grid->SetLeftCol(grid->FixedCols());
    ClickTitle(1);
    EXPECT_EQ(Sorting(), c.sorting);
    EXPECT_EQ(Ids(), "123");
    EXPECT_EQ(clicks, c.titleClicks);
    EXPECT_EQ(log.Lines, c.messages);
    EXPECT_EQ(grid->LeftCol(), grid->FixedCols());
    // The handler points to a local counter and must be removed before that goes out of scope.
    grid->OnTitleClick = {};
  }
}

TEST_F(SortTest, MarkersFollowTheFirstMatchingItemOfTheSorting) {
  // A fourth column computed from an expression has no field the sorter could use, so it gets no
  // marker and its title button is disabled.
  TPmColumn* computed = AddColumn();
  computed->ColExtender()->SetColumnType(udtExpression);
  computed->ColExtender()->SetExpression(u"Amount * 2");
  computed->ColExtender()->SetActive(true);
  // Amount is listed twice and the first entry counts, so its marker points down. The lower-case
  // "name" still matches the field Name.
  SortBy({{u"Amount", dssDescending}, {u"name", dssAscending}, {u"Amount", dssAscending}});
  auto marker = [&](Integer col) {
    TColor back = clNone;
    TSortMarker m = smNA;
    grid->GetBtnParams(grid->Columns()->Items(col), nullptr, back, m, false);
    return m;
  };
  EXPECT_EQ(marker(0), smNone);
  EXPECT_EQ(marker(1), smUp);
  EXPECT_EQ(marker(2), smDown);
  EXPECT_EQ(marker(3), smNA);
  bool enabled = false;
  grid->CheckTitleButton(0, 0, enabled);
  EXPECT_TRUE(enabled);
  grid->CheckTitleButton(3, 0, enabled);
  EXPECT_FALSE(enabled);
}

TEST_F(SortTest, TheCellShowsAMarkerOnlyOnSortableTitles) {
  SortBy({{u"Amount", dssDescending}});
  auto* cell = static_cast<TPmDBGrid::TPmCell*>(grid->Cell());
  // Columns here are raw grid columns: 0 is the indicator, 1 is Id and 3 is Amount, the one
  // sorted. An unsorted but sortable title still shows a marker area, with smNone in it.
  struct Case {
    const char* name;
    Integer col, row;
    TGridDrawState state;
    bool disableSorting;
    bool show;
    TSortMarker marker;
    TPmSortState sortState;
  } cases[] = {
      {"sorted title", 3, 0, GridDS(gdFixed), false, true, smDown, 1u << sstPmDown},
      {"unsorted title", 1, 0, GridDS(gdFixed), false, true, smNone, 1u << sstPmNone},
      {"indicator", 0, 0, GridDS(gdFixed), false, false, smNA, 1u << sstPmNone},
      {"data row", 3, 1, 0, false, false, smNA, 1u << sstPmNone},
      {"sorting disabled", 3, 0, GridDS(gdFixed), true, false, smNA, 1u << sstPmNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetDBOptions(c.disableSorting ? grid->DBOptions() | DBGridOpt(dgDisableSorting)
                                        : grid->DBOptions() & ~DBGridOpt(dgDisableSorting));
    TColumn* column = grid->ColumnByGridCol(c.col);
    // The outputs start with values the case does not expect, so a call that leaves them untouched
    // fails the test.
    bool show = !c.show;
    TPmSortState sortState = 0;
    TSortMarker marker = smUp;
    TGridDrawState state = c.state;
    cell->GetSortProperties(column, false, show, sortState, marker, column ? column->Field() : nullptr, state, c.col,
                            c.row);
    EXPECT_EQ(show, c.show);
    EXPECT_EQ(marker, c.marker);
    EXPECT_EQ(sortState, c.sortState);
    // The same decision is also handed on in the draw state, as the gdSortMarker bit.
    EXPECT_EQ(bool(state & gdSortMarker), c.show);
  }
}

// The captions of a menu level, sub-menus as "caption[...]", checked items with "*".
std::string Captions(TMenuItem* AItem) {
  // Calls itself for sub-menus, so a whole menu becomes one line. The marks follow the caption in
  // a fixed order: check, disabled, then the nested items.
  std::string r;
  for (Integer i = 0; i < AItem->Count(); ++i) {
    TMenuItem* item = AItem->Items(i);
    if (!r.empty()) r += "|";
    r += StringToUTF8(item->Caption());
    if (item->Checked()) r += "*";
    if (!item->Enabled()) r += "(off)";
    if (item->Count() > 0) r += "[" + Captions(item) + "]";
  }
  return r;
}

class TitleMenuTest : public SortFixture {
 public:
  // Fills each source the menu draws on: saved, close, unsaved, factory and volatile layouts. The
  // objects share one log, which the fixture owns.
  void SetUp() override {
    SortFixture::SetUp();
    manager = IPtr<TFakeColumnsManager>(New<TFakeColumnsManager>(&log));
    manager->Saved->Items = {manager->Layout(u"Main", true, true), manager->Layout(u"Main", false)};
    manager->Close = manager->Layout(u"Zavřít", false);
    // Zero columns make this layout appear disabled in the menu, as the "(off)" in the expected
    // text shows.
    manager->Unsaved = manager->Layout(u"Neuložené", false, false, 0);
    manager->Factory = manager->Layout(u"Výrobní", false);
    manager->Volatile->Items = {manager->Layout(u"Dočasný", false)};
    // A separate object with the same name and global flag as the first saved layout. The check
    // mark must therefore come from comparing these two values, not the pointers.
    manager->Active = manager->Layout(u"Main", true);
    sgrid->Manager = manager;
  }
  // The menu a right click at the title builds, not shown.
  std::string MenuAt(Integer ADataCol, TShiftState AShift = 0) {
    // Stays "(none)" if the menu is never rebuilt, which is what a right click with Shift expects.
    std::string r = "(none)";
    struct TCatch {
      std::string* r;
      void After(TPopupMenu* AMenu, TColumn*) {
        *r = Captions(AMenu->Items());
        AMenu->Items()->Clear();
      }
    } grab{&r};
    grid->AfterRebuildTitleMenu = TPmDBGrid::TPmAfterRebuildTitleMenuEvent(&grab, &TCatch::After);
    // A negative column means the indicator, which has no data column, so a fixed point near the
    // grid's corner is used.
    const TPoint p = ADataCol < 0 ? TPoint{3, 5} : TitlePoint(ADataCol);
    driver->MouseDown(grid, p, mbRight);
    // The release is passed straight to the grid, so the shift state can be given by the test.
    sgrid->MouseUp(mbRight, AShift, p.X, p.Y);
    driver->PumpUntilIdle();
    // The handler refers to the local grab object and must not stay behind.
    grid->AfterRebuildTitleMenu = {};
    return r;
  }
  std::vector<std::string> log;
  IPtr<TFakeColumnsManager> manager;
};

// The column views part shared by the expected menus: saved layouts first, then close, unsaved and
// factory, the editor, and the volatile ones. Of the two named "Main" only the global default
// carries the check.
const char* const kLayouts =
    "Zobrazení sloupců[Main (globální) (výchozí) ..*|Main ..|Zavřít ..|Neuložené ..(off)|Výrobní ..|-|Editor "
    "sloupců|-|Dočasný ..]";

TEST_F(TitleMenuTest, ARightClickOnATitleBuildsTheMenuOfThatColumn) {
  EXPECT_EQ(MenuAt(1), std::string("Skrýt tento sloupec|") + kLayouts +
                           "|-|Třídit vzestupně|Třídit sestupně|-|Nastavit třídění");
  EXPECT_EQ(grid->TitleMenu()->CurrentCol(), grid->Columns()->Items(1));
}

TEST_F(TitleMenuTest, MenuVariants) {
  // Each case changes one setting, opens the menu and compares all of it, so missing groups and
  // stray separators show up too.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Integer col;
    TShiftState shift;
    std::string menu;
  } cases[] = {
      {"column editing disabled",
       [&] { grid->SetDBOptions(grid->DBOptions() | DBGridOpt(dgDisableColumnEditing)); }, 1, 0,
       "Zavřít ..|Výrobní ..|-|Třídit vzestupně|Třídit sestupně|-|Nastavit třídění"},
      {"manager without editing", [&] { manager->SupportsEdit = false; }, 1, 0,
       "Zavřít ..|Výrobní ..|-|Třídit vzestupně|Třídit sestupně|-|Nastavit třídění"},
      {"sorting disabled", [&] { grid->SetDBOptions(grid->DBOptions() | DBGridOpt(dgDisableSorting)); }, 1, 0,
       std::string("Skrýt tento sloupec|") + kLayouts + "|-"},
      {"indicator column", [] {}, -1, 0, std::string(kLayouts) + "|-"},
      {"the last visible column",
       [&] {
         // One column is hidden and another has zero width. Both count as not visible, so the
         // remaining column does not offer to hide itself.
         grid->Columns()->Items(0)->SetVisible(false);
         grid->Columns()->Items(2)->SetWidth(0);
       },
       1, 0, std::string(kLayouts) + "|-|Třídit vzestupně|Třídit sestupně|-|Nastavit třídění"},
      {"no memory sorting menu", [&] { grid->SetShowMemorySortingMenu(false); }, 1, 0,
       std::string("Skrýt tento sloupec|") + kLayouts + "|-|Třídit vzestupně|Třídit sestupně"},
      {"shift held", [] {}, 1, ssShift, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    EXPECT_EQ(MenuAt(c.col, c.shift), c.menu);
    // Undoes what any of the cases may have changed, since they run on the same grid.
    grid->SetDBOptions(grid->DBOptions() & ~(DBGridOpt(dgDisableColumnEditing) | DBGridOpt(dgDisableSorting)));
    manager->SupportsEdit = true;
    grid->SetShowMemorySortingMenu(true);
    for (Integer i = 0; i < 3; ++i) {
      grid->Columns()->Items(i)->SetVisible(true);
      grid->Columns()->Items(i)->SetWidth(90);
    }
  }
}

// The shown menu drops the " .." of layout captions.
TEST_F(TitleMenuTest, ItemsActOnTheLayoutTheyWereMadeFor) {
  const struct {
    const char* path;
    const char* call;
  } cases[] = {
      {"Zobrazení sloupců|Main (globální) (výchozí)", "Use Main global"},
      {"Zobrazení sloupců|Main", "Use Main"},
      {"Zobrazení sloupců|Výrobní", "Use Výrobní"},
      {"Zobrazení sloupců|Dočasný", "Use Dočasný"},
      {"Zobrazení sloupců|Editor sloupců", "EditDialog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    log.clear();
    ClickTitle(1, mbRight);
    driver->ChooseMenu(UTF8ToString(c.path));
    driver->PumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{c.call}));
  }
  // A layout the manager no longer lists is ignored.
  log.clear();
  ClickTitle(1, mbRight);
  // The menu is already built when the private "Main" leaves the list, so its item outlives the
  // layout. Choosing it must log nothing, and must not reach the global layout of the same name.
  manager->Saved->Items.pop_back();
  driver->ChooseMenu(u"Zobrazení sloupců|Main");
  driver->PumpUntilIdle();
  EXPECT_TRUE(log.empty());
}

// The column views of the title menu copied into another menu: the old items go, each copy
// keeps caption, check, enabled state and click, also after the title menu was shown again.
TEST_F(TitleMenuTest, ColumnViewItemsAreCopiedIntoAnotherMenu) {
  auto* parent = New<TMenuItem>(form);
  auto* old = New<TMenuItem>(form);
  old->SetCaption(u"old");
  parent->Add(old);
  grid->AddTitleMenuColumnItems(parent);
  EXPECT_EQ(Captions(parent),
            "Main (globální) (výchozí) ..*|Main ..|Zavřít ..|Neuložené ..(off)|Výrobní ..|-|Editor sloupců|-|Dočasný ..");
  EXPECT_EQ(parent->Items(0)->Owner(), form);
  // Rebuilds the title menu and empties it. The copies must still work afterwards, so they cannot
  // rely on the items they were made from.
  MenuAt(1);
  const struct {
    Integer index;
    const char* call;
  } clicks[] = {{0, "Use Main global"}, {1, "Use Main"}, {4, "Use Výrobní"}, {6, "EditDialog"}, {8, "Use Dočasný"}};
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.call);
    log.clear();
    parent->Items(c.index)->Click();
    EXPECT_EQ(log, (std::vector<std::string>{c.call}));
  }
  // A copy freed elsewhere is let go; copying again replaces the remaining ones.
  parent->Delete(1);
  grid->AddTitleMenuColumnItems(parent);
  EXPECT_EQ(Captions(parent),
            "Main (globální) (výchozí) ..*|Main ..|Zavřít ..|Neuložené ..(off)|Výrobní ..|-|Editor sloupců|-|Dočasný ..");
  FreeObj(parent);
}

// Nothing to copy: no parent, or a title menu without column views (the parent is only emptied).
TEST_F(TitleMenuTest, WithoutColumnViewsNothingIsCopied) {
  // A null parent is accepted and does nothing.
  grid->AddTitleMenuColumnItems(nullptr);
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"manager without editing", [&] { manager->SupportsEdit = false; }},
      {"column editing disabled", [&] { grid->SetDBOptions(grid->DBOptions() | DBGridOpt(dgDisableColumnEditing)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto* parent = New<TMenuItem>(form);
    // A placeholder item, so that a count of zero proves the parent was emptied and not just left
    // alone.
    parent->Add(New<TMenuItem>(form));
    grid->AddTitleMenuColumnItems(parent);
    EXPECT_EQ(parent->Count(), 0);
    FreeObj(parent);
    manager->SupportsEdit = true;
    grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgDisableColumnEditing));
  }
}

TEST_F(TitleMenuTest, SortAndHideItems) {
  ClickTitle(2, mbRight);
  // Amount descending runs 30, 20, 10, which belongs to Ids 1, 3, 2. The click acts on the column
  // the menu was opened for.
  driver->ChooseMenu(u"Třídit sestupně");
  driver->PumpUntilIdle();
  EXPECT_EQ(Sorting(), "Amount-");
  EXPECT_EQ(Ids(), "132");
  ClickTitle(2, mbRight);
  driver->ChooseMenu(u"Skrýt tento sloupec");
  driver->PumpUntilIdle();
  EXPECT_FALSE(grid->Columns()->Items(2)->Visible());
}

// Stands in for the ordering dialog. The in-memory variant records what it was offered and then
// answers with Reply; the two query variants report a cancel.
class TMemoryOrderBy : public TImplements<TInterfacedObject, IPmOrderByDialog> {
 public:
  bool Execute(const IPtr<IPmDynamicSQL>&, TCustomForm*, TWinControl*, TStrings*, const String&) override {
    return false;
  }
  bool Execute(IPmDatasetProvider*, const IPtr<IPmObjectSpace>&, TCustomForm*, TWinControl*, TStrings*,
               const String&) override {
    return false;
  }
  bool ExecuteMemoryDialog(const IPtr<IPmContext>&, String& sorted, bool& desc, TStringList* all,
                           TWinControl*) override {
    // Recorded before the parameters are overwritten, since they carry both the offer and the
    // answer.
    Calls.push_back(StringToUTF8(sorted + (desc ? u" desc " : u" asc ") + all->CommaText()));
    sorted = Reply;
    desc = true;
    return Answer;
  }
  bool Answer = true;
  // The empty part between the two separators must be skipped: the resulting sorting is "Amount-
  // Id-".
  String Reply = u"Amount;;Id";
  std::vector<std::string> Calls;
};

TEST_F(TitleMenuTest, TheMemoryOrderByDialogGetsTheSortingAndSetsANewOne) {
  IPtr<TMemoryOrderBy> dialog(New<TMemoryOrderBy>());
  // The factory captures the local dialog by reference, so it is unregistered again before the
  // test ends.
  CFxObjectCreation::RegisterClass(CFxOrderByDialog::CLSID,
                                   [&] { return IPtr<IInterface>(static_cast<IPmOrderByDialog*>(dialog.get())); });
  SortBy({{u"Name", dssDescending}, {u"Amount", dssAscending}});
  // The cancelled round comes first. The second round is then offered the same sorting, which
  // shows that the dialog's changed parameters were ignored on cancel.
  for (bool answer : {false, true}) {
    dialog->Answer = answer;
    ClickTitle(1, mbRight);
    driver->ChooseMenu(u"Nastavit třídění");
    driver->PumpUntilIdle();
  }
  CFxObjectCreation::UnregisterClass(CFxOrderByDialog::CLSID);
  // One direction is passed for the whole list, and it is ascending here although Name is sorted
  // descending. The columns follow as pairs of field and title.
  const std::string offered = "Name;Amount asc Id=Číslo,Name=Jméno,Amount=Částka";
  EXPECT_EQ(dialog->Calls, (std::vector<std::string>{offered, offered}));
  EXPECT_EQ(Sorting(), "Amount- Id-");
}

TEST(TitleMenuSuffixTest, StripLayoutSuffixCutsOnlyATrailingMark) {
  // Cut is a space followed by two dots at the very end: " .." becomes empty, while ".." without
  // the space and a mark inside the text stay.
  const struct {
    const Char* in;
    const Char* out;
  } cases[] = {{u"Main ..", u"Main"}, {u"Main", u"Main"}, {u"A .. B", u"A .. B"}, {u" ..", u""}, {u"..", u".."}};
  for (const auto& c : cases) EXPECT_EQ(TPmDBGrid::TPmTitleMenu::StripLayoutSuffix(c.in), c.out);
}

TEST_F(SortTest, TheTitleMenuNeedsTheGridAsItsOwner) {
  // The owner is cast to the grid on construction, so a form as owner raises at once.
  EXPECT_THROW(New<TPmDBGrid::TPmTitleMenu>(form), EInvalidCast);
}

class TOrderedDynSQL : public TImplements<TInterfacedObject, TStub<IPmDynamicSQL>> {};

// Supplies the dynamic SQL through an event, as the factory expects; the object must live as long
// as the factory may ask.
struct TDynSQLSource {
  IPtr<IPmDynamicSQL> DynSQL;
  IPtr<IPmDynamicSQL> Get(TObject*) { return DynSQL; }
};

// Global because the hook is a plain function and has no object to keep its answer in.
IPtr<IPmDynamicSQL> gHookDynSQL;
IPtr<IPmDynamicSQL> HookDynSQL(TDataSet*) { return gHookDynSQL; }

// The title menu orders a query's compact data set through the query's own dynamic SQL; a
// hook answers for other data sets and, once set, for all.
TEST(GridDynSQLTest, TheQuerysCompactDataSetAnswersItsDynamicSQL) {
  TDynSQLSource source{IPtr<IPmDynamicSQL>(New<TOrderedDynSQL>())};
  TOwned<TPmDynamicSQLDataSetFactory> factory(
      New<TPmDynamicSQLDataSetFactory>(TPmOnGetDynamicSQLEvent(&source, &TDynSQLSource::Get)));
  TOwned<TPmDynSQLCompactDataSet> query(New<TPmDynSQLCompactDataSet>(nullptr, factory.get()));
  // A compact data set of the right type but without a factory, so there is no dynamic SQL to
  // return and the answer is null, as for the plain one.
  TOwned<TPmDynSQLCompactDataSet> orphan(New<TPmDynSQLCompactDataSet>());
  TOwned<TPmCompactDataSet> plain(New<TPmCompactDataSet>());
  EXPECT_EQ(GridDynSQL(query.get()), source.DynSQL);
  EXPECT_EQ(GridDynSQL(orphan.get()), nullptr);
  EXPECT_EQ(GridDynSQL(plain.get()), nullptr);
  EXPECT_EQ(GridDynSQL(nullptr), nullptr);

  gHookDynSQL = IPtr<IPmDynamicSQL>(New<TOrderedDynSQL>());
  SetGridDynSQLFunc(&HookDynSQL);
  EXPECT_EQ(GridDynSQL(plain.get()), gHookDynSQL);
  // The hook takes precedence even over a query that has dynamic SQL of its own.
  EXPECT_EQ(GridDynSQL(query.get()), gHookDynSQL);
  // The hook is shared by the whole process, so it is removed before its answer is released; later
  // tests would otherwise still get it.
  SetGridDynSQLFunc(nullptr);
  gHookDynSQL = nullptr;
}

}  // namespace
