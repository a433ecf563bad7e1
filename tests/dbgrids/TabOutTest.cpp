// Tab and Shift+Tab leave the data-aware grid and the string grid for the next or the previous
// control of the form's tab order, from their first and last cells, with the editor open and
// while a row is appended. Without their Tab option they leave Tab to the form from any cell;
// with it they keep Tab (it wraps inside them).
#include "DBGridsFixture.h"
#include "grids/TabOutFixture.h"
#include "grids/uVclGrids.h"
#include "sys/vcl/ctl/ComCtrls.h"

namespace {

class GridTabOutTest : public TabOutFixture<DBGridsFixture> {
 public:
  void TearDown() override {
    grid = nullptr;  // the form's
    TabOutFixture<DBGridsFixture>::TearDown();
  }
  void Next() {
    NewForm();
    grid = nullptr;
    FreeAndNil(source);
    FreeAndNil(ds);
  }
};

TEST_F(GridTabOutTest, TabAndShiftTabLeaveTheDataAwareGridForTheNextAndPreviousControl) {
  for (TTabOutStart start : {TTabOutStart::FirstCell, TTabOutStart::LastCell, TTabOutStart::EditorOpen,
                             TTabOutStart::Appending})
    for (const bool back : {false, true}) {
      SCOPED_TRACE(TabOutStartName(start) + (back ? ", Shift+Tab" : ", Tab"));
      MakeData();
      BuildSheet([&](TWinControl* sheet) {
        grid = New<TTestPmDBGrid>(form);
        grid->SetParent(sheet);
        grid->SetDataSource(source);
        // Cells edited instead of whole rows chosen; without its Tab option (as it starts) the
        // grid leaves Tab to the form.
        grid->SetDBOptions((grid->DBOptions() | DBGridOpt(dgEditing)) & ~(DBGridOpt(dgRowSelect) | DBGridOpt(dgTabs)));
        return grid;
      });
      grid->SetFocus();
      const bool last = start == TTabOutStart::LastCell || start == TTabOutStart::Appending;
      if (last)
        ds->Last();
      else
        ds->First();
      driver->PumpUntilIdle();
      driver->PressKey(last ? VK_END : VK_HOME);
      if (start == TTabOutStart::EditorOpen) driver->PressKey(VK_F2);
      if (start == TTabOutStart::Appending) {
        driver->PressKey(VK_DOWN);
        ASSERT_EQ(ds->State(), dsInsert);
      }
      if (start == TTabOutStart::EditorOpen) {
        ASSERT_NE(driver->FocusedControl(), grid);
      }
      ASSERT_TRUE(InGrid(driver->FocusedControl()));
      EXPECT_EQ(Sweep(back ? ssShift : 0), back ? before : after);
      Next();
    }
}

TEST_F(GridTabOutTest, TabAndShiftTabLeaveTheStringGridForTheNextAndPreviousControl) {
  for (TTabOutStart start : {TTabOutStart::FirstCell, TTabOutStart::LastCell, TTabOutStart::EditorOpen})
    for (const bool back : {false, true}) {
      SCOPED_TRACE(TabOutStartName(start) + (back ? ", Shift+Tab" : ", Tab"));
      TNVclStringGrid* strings = nullptr;
      BuildSheet([&](TWinControl* sheet) {
        strings = New<TNVclStringGrid>(form);
        strings->SetParent(sheet);
        strings->SetOptions(strings->Options() | GridOpt(goEditing));
        return strings;
      });
      strings->SetFocus();
      const bool last = start == TTabOutStart::LastCell;
      strings->SetCol(last ? strings->ColCount() - 1 : strings->FixedCols());
      strings->SetRow(last ? strings->RowCount() - 1 : strings->FixedRows());
      if (start == TTabOutStart::EditorOpen) {
        driver->PressKey(VK_F2);
        ASSERT_NE(driver->FocusedControl(), strings);
      }
      ASSERT_TRUE(InGrid(driver->FocusedControl()));
      EXPECT_EQ(Sweep(back ? ssShift : 0), back ? before : after);
      Next();
    }
}

// Beside the grids: a button that is no tab stop (focused by a click) between two edits, inside
// a tab strip and inside a page control's sheet, and a button the strip made itself (the strip
// holds controls, so its own button is no in-place editor standing for it). Tab and Shift+Tab
// go on from the button by the form's tab order, to the edit after it and the edit before it.
TEST_F(GridTabOutTest, TabAndShiftTabFromAControlThatIsNoTabStopFollowTheTabOrderFromIt) {
  enum class THolder { Strip, StripsOwnButton, Sheet };
  const struct {
    THolder holder;
    const char* name;
  } cases[] = {
      {THolder::Strip, "a tab strip"},
      {THolder::StripsOwnButton, "the tab strip's own button"},
      {THolder::Sheet, "a page control's sheet"},
  };
  for (const auto& row : cases)
    for (const bool back : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (back ? ", Shift+Tab" : ", Tab"));
      TEdit *first = nullptr, *second = nullptr;
      TButton* button = nullptr;
      BuildSheet([&](TWinControl* sheet) {
        TWinControl *outer, *holder;
        if (row.holder != THolder::Sheet) {
          auto* strip = New<TTabStrip>(form);
          strip->SetParent(sheet);
          strip->AddTab(u"One");
          outer = holder = strip;
        } else {
          auto* pages = New<TNVclPageControl>(form);
          pages->SetParent(sheet);
          auto* inner = New<TNvclTabSheet>(form);
          inner->SetPageControl(pages);
          outer = pages, holder = inner;
        }
        auto add = [&](auto* c, Integer top) {
          c->SetParent(holder);
          c->SetBounds(20, top, 100, 24);
          return c;
        };
        first = add(New<TEdit>(form), 40);
        button = add(row.holder == THolder::StripsOwnButton ? New<TButton>(holder) : New<TButton>(form), 80);
        button->SetTabStop(false);
        second = add(New<TEdit>(form), 120);
        return outer;
      });
      driver->Click(button);
      ASSERT_EQ(driver->FocusedControl(), button);
      driver->PressKey(VK_TAB, back ? ssShift : 0);
      EXPECT_EQ(driver->FocusedControl(), back ? static_cast<TWinControl*>(first) : second);
      NewForm();
    }
}

}  // namespace
