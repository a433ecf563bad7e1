// The in-place editor: typing opens it on the cell, Enter ends it, the text reaches the cell,
// and the keys it leaves to the grid.
#include "GridsFixture.h"

namespace {

using EditTest = GridsFixture;

// Makes a focused 6 by 20 grid that allows editing. The options in add are joined to the ones the
// grid already has, and only cell (2, 1) holds text, so a test can tell loaded text from typed
// text.
TNVclStringGrid* EditGrid(GridsFixture& f, TGridOptions add) {
  auto* g = New<TNVclStringGrid>(f.form);
  g->SetBounds(0, 0, 330, 130);
  g->SetColCount(6);
  g->SetRowCount(20);
  g->SetOptions(g->Options() | GridOpt(goEditing) | add);
  g->SetParent(f.form);
  g->SetCells(2, 1, u"ab");
  g->SetFocus();
  f.driver->PumpUntilIdle();
  return g;
}

TEST_F(EditTest, TypingEditsTheCellAndEnterEndsIt) {
  TNVclStringGrid* g = EditGrid(*this, 0);
  driver->TypeText(u"x");
  ASSERT_NE(g->InplaceEditor(), nullptr);
  EXPECT_TRUE(g->InplaceEditor()->EditorVisible());
  EXPECT_EQ(g->InplaceEditor()->BoundsRect(), g->CellRect(1, 1));
  EXPECT_EQ(g->Cells(1, 1), u"x");  // every change reaches the cell
  driver->TypeText(u"yz");
  EXPECT_EQ(g->Cells(1, 1), u"xyz");
  driver->PressKey(VK_RETURN);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_FALSE(g->InplaceEditor()->EditorVisible());
  // Enter has closed the editor, so this key reaches the grid itself and moves the row from 1 to
  // 2.
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(g->Cells(1, 1), u"xyz");
  // The editor loads the cell's text when it opens on it.
  g->SetCol(2);
  g->SetRow(1);
  // F2 opens the editor without typing a character, which would change the text compared next.
  driver->PressKey(VK_F2);
  EXPECT_EQ(g->InplaceEditor()->Text(), u"ab");
  driver->PressKey(VK_DOWN);  // forwarded: the grid moves and the editor leaves
  EXPECT_EQ(g->Row(), 2);
  EXPECT_FALSE(g->InplaceEditor()->EditorVisible());
}

TEST_F(EditTest, RowSelectNeverShowsTheEditor) {
  TNVclStringGrid* g = EditGrid(*this, GridOpt(goRowSelect));
  driver->TypeText(u"a");
  driver->PressKey(VK_F2);
  // Both outcomes pass: an editor that was never created, and one that exists but stays hidden.
  EXPECT_TRUE(g->InplaceEditor() == nullptr || !g->InplaceEditor()->EditorVisible());
  EXPECT_EQ(g->Cells(1, 1), u"");
}

TEST_F(EditTest, LeftAndRightAtTheTextEdges) {
  struct Case {
    const char* what;
    TGridOptions add;
    Word key;
    bool deselect;  // caret at the end instead of all selected
    Integer col;
  };
  // Each case starts in column 2. An expected column of 1 or 3 means the grid took the key and
  // moved; 2 means the key stayed in the text.
  for (const Case& c : {Case{"always shown, Left with all selected goes to the grid", GridOpt(goAlwaysShowEditor), VK_LEFT, false, 1},
                        Case{"always shown, Right at the end goes to the grid", GridOpt(goAlwaysShowEditor), VK_RIGHT, true, 3},
                        Case{"always shown, Left at the end stays in the text", GridOpt(goAlwaysShowEditor), VK_LEFT, true, 2},
                        Case{"not always shown, Left stays in the text", 0, VK_LEFT, false, 2}}) {
    SCOPED_TRACE(c.what);
    TNVclStringGrid* g = EditGrid(*this, c.add);
    g->SetCol(2);
    // With goAlwaysShowEditor the editor must appear without a key, so F2 is pressed just for the
    // other case.
    if (!(c.add & GridOpt(goAlwaysShowEditor))) driver->PressKey(VK_F2);
    driver->PumpUntilIdle();
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->EditorVisible());
    if (c.deselect) g->InplaceEditor()->Deselect();
    else g->InplaceEditor()->SelectAll();
    driver->PressKey(c.key);
    EXPECT_EQ(g->Col(), c.col);
    // The next case puts a new grid in the same place on the same form, so this one has to go
    // first.
    FreeAndNil(g);
  }
}

TEST_F(EditTest, FocusBetweenGridAndEditorIsNoEnterOrExit) {
  struct Counts {
    Integer gridEnter = 0, gridExit = 0, editorEnter = 0;
    void GridEnter(TObject*) { ++gridEnter; }
    void GridExit(TObject*) { ++gridExit; }
    void EditorEnter(TObject*) { ++editorEnter; }
  } n;
  auto* other = New<TEdit>(form);
  other->SetBounds(0, 300, 100, 24);
  other->SetParent(form);
  TNVclStringGrid* g = EditGrid(*this, 0);
  // EditGrid has already focused the grid. Focus moves away before the handlers are attached, so
  // the counts start at 0 and the next SetFocus is the one entry expected.
  other->SetFocus();
  g->OnEnter = TNotifyEvent(&n, &Counts::GridEnter);
  g->OnExit = TNotifyEvent(&n, &Counts::GridExit);
  g->SetFocus();
  EXPECT_EQ(n.gridEnter, 1);
  for (int i = 0; i < 2; ++i) {
    driver->PressKey(VK_F2);
    ASSERT_TRUE(g->InplaceEditor()->EditorVisible());
    // The handler is attached after F2 has moved the focus, so this opening is not counted; a
    // later F2 on the same editor would be.
    g->InplaceEditor()->OnEnter = TNotifyEvent(&n, &Counts::EditorEnter);
    EXPECT_EQ(GetFocus(), g->InplaceEditor()->Handle());
    EXPECT_EQ(form->ActiveControl(), g);  // the form counts the grid as focused
    driver->PressKey(VK_RETURN);
    EXPECT_EQ(GetFocus(), g->Handle());
  }
  // This time the focus leaves the form's grid from inside the editor. It must still count as one
  // exit of the grid, and the editor must hide.
  driver->PressKey(VK_F2);
  other->SetFocus();
  EXPECT_EQ(n.gridEnter, 1);
  EXPECT_EQ(n.gridExit, 1);
  EXPECT_EQ(n.editorEnter, 0);
  EXPECT_FALSE(g->InplaceEditor()->EditorVisible());
}

}  // namespace
