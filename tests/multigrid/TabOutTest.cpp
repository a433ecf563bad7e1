// Tab and Shift+Tab leave the multi-column grid for the next or the previous control of the
// form's tab order, from its first and last cells, with its editor open and while a row is
// appended.
#include "MultiGridFixture.h"
#include "grids/TabOutFixture.h"

namespace {

using O = TPmMultiGridOption;

class MGTabOutTest : public TabOutFixture<MultiGridFixture> {
 public:
  void TearDown() override {
    grid = nullptr;  // the form's
    TabOutFixture<MultiGridFixture>::TearDown();
  }
  // Id, Name and Amount over two rows; appending allowed.
  void Build() {
    MakeData(2);
    BuildSheet([&](TWinControl* sheet) {
      grid = New<TPmMultiGrid>(form);
      grid->SetParent(sheet);
      grid->SetDataSource(source);
      grid->SetOptions(grid->Options() | MGOpt(O::goAllowAppend));
      Integer order = 0;
      for (const Char* field : {u"Id", u"Name", u"Amount"}) {
        auto* c = New<TPmMultiGridColumn>(form);
        c->SetName(String(u"C") + field);
        c->SetOrder(order++);
        c->SetFieldName(field);
        c->SetWidth(60);
        grid->AddColumn(c);
      }
      return grid;
    });
  }
};

TEST_F(MGTabOutTest, TabAndShiftTabLeaveTheGridForTheNextAndPreviousControl) {
  struct Case {
    TTabOutStart start;
    int tabs, shiftTabs;  // the presses that reach the next and the previous control
  };
  // Two records of three cells. The editor open on the first cell: five Tabs to the last cell,
  // one appends a record, two cross it, one leaves; Shift+Tab leaves at once. An appended
  // record: its last cell, then out; back through both records. Without the editor, Tab is
  // the form's from any cell.
  const Case cases[] = {{TTabOutStart::FirstCell, 1, 1},
                        {TTabOutStart::LastCell, 1, 1},
                        {TTabOutStart::EditorOpen, 9, 1},
                        {TTabOutStart::Appending, 3, 7}};
  for (const Case& c : cases)
    for (const bool back : {false, true}) {
      SCOPED_TRACE(TabOutStartName(c.start) + (back ? ", Shift+Tab" : ", Tab"));
      Build();
      grid->SetFocus();
      const bool last = c.start == TTabOutStart::LastCell || c.start == TTabOutStart::Appending;
      if (last)
        ds->Last();
      else
        ds->First();
      driver->PumpUntilIdle();
      driver->PressKey(last ? VK_END : VK_HOME, ssCtrl);
      // The editor shows on an editable cell of the focused grid; F2 closes it.
      if (c.start != TTabOutStart::EditorOpen) driver->PressKey(VK_F2);
      if (c.start == TTabOutStart::Appending) {
        driver->PressKey(VK_DOWN);
        ASSERT_EQ(ds->State(), dsInsert);
      }
      ASSERT_TRUE(InGrid(driver->FocusedControl()));
      ASSERT_EQ(driver->FocusedControl() != grid, c.start == TTabOutStart::EditorOpen || c.start == TTabOutStart::Appending);
      int presses = 0;
      EXPECT_EQ(Sweep(back ? ssShift : 0, &presses), back ? before : after);
      EXPECT_EQ(presses, back ? c.shiftTabs : c.tabs);
      NewForm();
      grid = nullptr;
      FreeAndNil(source);
      FreeAndNil(ds);
    }
}

}  // namespace
