// The component-library data grid: its options and marking, row heights, colours by row
// state, cell colour events, the wheel, the context menu over title buttons, the message
// traces, Locate and the bookmark list's marking helpers.
#include <limits>

#include "DBGridFixture.h"
#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "controls/StyleManagerFake.h"
#include "controls/iNCLDialogs.h"
#include "controls/uNCLPanel.h"
#include "common/GoldenPng.h"
#include "grids/uNCLDBGrid.h"
#include "grids/uPmDBGridPainter.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Drives a real data grid on a form by direct calls, window messages and simulated keys, then
// checks its state, its colours and finally its picture. The probe subclass opens protected
// members of the grid and lets a test choose the sort marker. The fixture builds the grid over
// numbered records, keeps it in one pointer that its click and marking helpers use, and frees it
// at teardown. Input and focus changes are followed by pumping the message queue where the result
// depends on messages still waiting. Process-wide settings, such as the row height mode function,
// have to be put back by the test that changes them.
class TProbeNCLGrid : public TNCLDBGrid {
 public:
  using TNCLDBGrid::TNCLDBGrid;
  using TNCLDBGrid::DrawRowEdge;
  using TNCLDBGrid::GetMinRowHeight;
  using TNCLDBGrid::GetMinTitleRowHeight;
  using TNCLDBGrid::GetStyledTitleBackColor;
  using TNCLDBGrid::GetStyledTitleFontColor;
  using TNCLDBGrid::MouseDown;
  using TNCLDBGrid::MouseUp;
  // What GetBtnParams reports for whichever column is asked about, so a test can switch a title
  // between sorted and unsorted without sorting data.
  TSortMarker Marker = smNone;

 protected:
  // Leaves the column, font and colour untouched, which is why the title colour getters can be
  // called with a null column.
  void GetBtnParams(TColumn*, TFont*, TColor&, TSortMarker& ASortMarker, bool) override { ASortMarker = Marker; }
};

class NCLDBGridTest : public DBGridFixture {
 public:
  // The grid goes first, while the form and data source it is attached to have not yet been torn
  // down by the base fixture.
  void TearDown() override {
    FreeAndNil(ncl);
    DBGridFixture::TearDown();
  }
  // The parent is set before the handle is forced, since a child window needs one. The data source
  // comes after that, and the pump lets the focus and data messages settle. The grid then stands
  // on record 1.
  TProbeNCLGrid* MakeNCL(Integer rows) {
    MakeData(rows);
    ncl = New<TProbeNCLGrid>(form);
    ncl->SetBounds(0, 0, 400, 300);
    ncl->SetParent(form);
    ncl->HandleNeeded();
    ncl->SetDataSource(source);
    ncl->SetFocus();
    driver->PumpUntilIdle();
    return ncl;
  }
  // Calls the mouse handlers directly at the cell's centre, so the shift state is exactly what the
  // caller passes. Row 0 is the title and column 0 the indicator; while the grid is unscrolled,
  // row n shows the record with Id n.
  void Click(Integer col, Integer row, TShiftState shift, TMouseButton button = mbLeft) {
    const TRect r = ncl->CellRect(col, row);
    const Integer x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    ncl->MouseDown(button, shift, x, y);
    ncl->MouseUp(button, shift, x, y);
    driver->PumpUntilIdle();
  }
  std::vector<Integer> Marked() { return SelectedIds(ncl->SelectedRows()); }
  // Set by MakeNCL, or by a test that builds its own subclass; Click and Marked need it to be set.
  TProbeNCLGrid* ncl = nullptr;
};

TEST_F(NCLDBGridTest, MultiSelectStandsForItsOptionAndCtrlClickMarks) {
  MakeNCL(10);
  EXPECT_EQ(ncl->BorderStyle(), bsNone);
  const TDBGridOptions o = ncl->DBOptions();
  EXPECT_TRUE(o & DBGridOpt(dgRowSelect));
  EXPECT_TRUE(o & DBGridOpt(dgAlwaysShowSelection));
  EXPECT_FALSE(o & DBGridOpt(dgEditing));

  // The option is kept as the MultiSelect property: this class's DBOptions adds it back when read,
  // while the base class's own options stay without it.
  ncl->SetDBOptions(o | DBGridOpt(dgMultiSelect));
  EXPECT_TRUE(ncl->MultiSelect());
  EXPECT_TRUE(ncl->DBOptions() & DBGridOpt(dgMultiSelect));
  EXPECT_FALSE(ncl->TNVclCustomDBGrid::DBOptions() & DBGridOpt(dgMultiSelect));

  Click(1, 3, ssCtrl);
  Click(1, 5, ssCtrl);
  EXPECT_EQ(Marked(), (std::vector<Integer>{3, 5}));
  EXPECT_EQ(ncl->SelCount(), 2);
  // Ctrl on a marked row takes the mark off, a plain click on row 4 neither marks nor clears, and
  // Ctrl with the right button does not mark. From 3 and 5 just 5 remains.
  Click(1, 3, ssCtrl);
  Click(1, 4, 0);
  Click(1, 6, ssCtrl, mbRight);
  EXPECT_EQ(Marked(), std::vector<Integer>{5});
  // Titles with column sizing are no rows to mark.
  Click(1, 0, ssCtrl);
  EXPECT_EQ(Marked(), std::vector<Integer>{5});
  // The title click still counts as a press: grid column 1 is the first data column, item 0,
  // because the indicator takes column 0.
  EXPECT_EQ(ncl->PressedCol(), ncl->Columns()->Items(0));

  // Marks present but no counting without MultiSelect or an active link; off empties.
  ds->Close();
  EXPECT_EQ(ncl->SelCount(), 0);
  ds->Open();
  ncl->SelectedRows()->SelectBookmark(Mark(2));
  ncl->SetMultiSelect(false);
  EXPECT_EQ(ncl->SelCount(), 0);
  EXPECT_EQ(ncl->SelectedRows()->Count(), 0);
}

TEST_F(NCLDBGridTest, RowsHeightAndTheSameMinimaInEveryRowHeightMode) {
  MakeNCL(3);
  ncl->SetRowsHeight(20);
  EXPECT_EQ(ncl->RowsHeight(), 20);
  EXPECT_EQ(ncl->DefaultRowHeight(), 20);
  // The title row gets the row height plus two pixels, 20 + 2 = 22.
  EXPECT_EQ(ncl->RowHeights(0), 22);
  // A title height set by hand shows whether the next call does any work: if the equal value were
  // applied again, 40 would fall back to 22.
  ncl->SetRowHeights(0, 40);
  ncl->SetRowsHeight(20);  // unchanged: nothing happens
  EXPECT_EQ(ncl->RowHeights(0), 40);
  // The title row's two pixels more stop at Integer's end.
  ncl->SetRowsHeight(std::numeric_limits<Integer>::max());
  EXPECT_EQ(ncl->RowHeights(0), std::numeric_limits<Integer>::max());
  ncl->SetRowsHeight(20);

  struct Case {
    TGridRowHeightModeFunc mode;
    Integer title, row;
  };
  // The component-library grid keeps 30 and 25 in every mode (the platform grid has the mode rule).
  for (const Case& c : {Case{[]() -> Byte { return 0; }, 30, 25}, Case{[]() -> Byte { return 1; }, 30, 25},
                        Case{[]() -> Byte { return 7; }, 30, 25}}) {
    // The minima are read straight after the switch on the same grid, so a value that followed the
    // mode would show at once.
    SetGridRowHeightModeFunc(c.mode);
    EXPECT_EQ(ncl->GetMinTitleRowHeight(), c.title);
    EXPECT_EQ(ncl->GetMinRowHeight(), c.row);
  }
  // The mode function is global and would carry over into later tests. With none installed the
  // mode reads as 0.
  SetGridRowHeightModeFunc(nullptr);
  EXPECT_EQ(GridRowHeightMode(), 0);
}

TEST_F(NCLDBGridTest, RowColoursByFocusMarkAndCurrentRow) {
  TStyleManagerScope styles;
  const char16_t* names[] = {u"ActiveSelectedRecordHavingFocus",   u"InactiveSelectedRecordHavingFocus",
                             u"ActiveRecordHavingFocus",          u"InactiveSelectedRecordWithoutFocus",
                             u"InactiveRecordHavingFocus",        u"ActiveSelectedRecordWithoutFocus",
                             u"ActiveRecordWithoutFocus"};
  // Each name its own colour: font n, background 100 + n.
  for (Integer i = 0; i < 7; ++i) {
    // The style table is filled under lower-case keys, so the mixed-case names are lowered first.
    // For index 3 the font becomes 4 and the background 104.
    styles->Colors[LowerCase(String(u"acl_") + names[i] + u"Font")] = static_cast<TColor>(i + 1);
    styles->Colors[LowerCase(String(u"acl_") + names[i] + u"Back")] = static_cast<TColor>(101 + i);
  }
  MakeNCL(3);
  // A second control to take the focus away, so that the same grid can be checked in both focus
  // states.
  auto* other = New<TEdit>(form);
  other->SetParent(form);
  struct Case {
    bool focused, marked, current;
    Integer font, back;  // indexes into names
  };
  // Under the system style a marked other row of a focused grid takes the unfocused background.
  for (const Case& c : {Case{true, true, true, 0, 0}, Case{true, true, false, 1, 3}, Case{true, false, true, 2, 2},
                        Case{true, false, false, 4, 4}, Case{false, true, true, 5, 5}, Case{false, true, false, 3, 3},
                        Case{false, false, true, 6, 6}, Case{false, false, false, 4, 4}}) {
    if (c.focused)
      ncl->SetFocus();
    else
      other->SetFocus();
    driver->PumpUntilIdle();
    TNCLDBGrid::TNCLCell* cell = ncl->Cell();
    // Colours are loaded into the cell before they are asked for. For a focused grid with a marked
    // row that is not current, font index 1 gives 2 and background index 3 gives 104.
    cell->InitColors();
    SCOPED_TRACE(testing::Message() << c.focused << c.marked << c.current);
    EXPECT_EQ(cell->GetHighlightFontColor(c.current, c.marked), static_cast<TColor>(c.font + 1));
    EXPECT_EQ(cell->GetHighlightBackgroundColor(c.current, c.marked), static_cast<TColor>(101 + c.back));
  }
  // Grey read-only rows use the unfocused marked colour.
  ncl->SetReadOnly(true);
  ncl->SetGreyIfReadOnly(true);
  // Neither marked nor current, this row would have font 5; grey read-only turns it into 4, index
  // 3 plus one.
  EXPECT_EQ(ncl->Cell()->GetHighlightFontColor(false, false), static_cast<TColor>(4));

  // A style change reads the colours again.
  styles->Colors[u"acl_activerecordwithoutfocusfont"] = static_cast<TColor>(77);
  // The changed table alone has no effect: the cell still answers 7 from what it loaded earlier.
  // The new 77 appears after the refresh message and another InitColors.
  EXPECT_EQ(ncl->Cell()->GetHighlightFontColor(true, false), static_cast<TColor>(7));
  ncl->Perform(WM_NCL_STYLEREFRESH, 0, 0);
  ncl->Cell()->InitColors();
  EXPECT_EQ(ncl->Cell()->GetHighlightFontColor(true, false), static_cast<TColor>(77));
  FreeObj(other);
}

TEST_F(NCLDBGridTest, CellEventsCannotRecolourAHighlightedCell) {
  MakeNCL(3);
  struct TCalls {
    Integer params = 0, props = 0;
  } calls;
  ncl->OnGetCellParams = TGetCellParamsEvent(&calls, +[](void* p, TObject*, TField*, TFont* f, TColor& b, bool) {
    ++static_cast<TCalls*>(p)->params;
    b = clRed;
    f->SetColor(clYellow);
  });
  // Both events are assigned to show which one wins: with OnGetCellParams present, this one is not
  // called.
  ncl->OnGetCellProps = TGetCellPropsEvent(&calls, +[](void* p, TObject*, TField*, TFont*, TColor&) {
    ++static_cast<TCalls*>(p)->props;
  });
  TFont* font = ncl->Canvas()->Font();
  struct Case {
    bool highlight, ignoreRestore;
    TColor back, text;
  };
  // The handler paints red and yellow in all three cases. A highlighted cell gets its blue and
  // black back afterwards, unless restoring is switched off; a plain cell keeps the handler's
  // colours.
  for (const Case& c : {Case{true, false, clBlue, clBlack}, Case{true, true, clRed, clYellow},
                        Case{false, false, clRed, clYellow}}) {
    ncl->SetIgnoreRestoreHighlightColor(c.ignoreRestore);
    // Colour and font are passed by reference and changed by the handler, so each case has to
    // start from fresh values.
    TColor back = clBlue;
    font->SetColor(clBlack);
    ncl->DoGetCellParams(nullptr, font, back, c.highlight);
    EXPECT_EQ(back, c.back);
    EXPECT_EQ(font->Color(), c.text);
  }
  // One call per case, including the one whose colours were put back: the handler runs and its
  // result is discarded.
  EXPECT_EQ(calls.params, 3);
  EXPECT_EQ(calls.props, 0);
}

TEST_F(NCLDBGridTest, IndicatorGlyphsAndTitleColoursBySortMarker) {
  // The unfocused image lies two places after the focused one, 0 to 2 and 1 to 3. Other characters
  // give -1, no image.
  for (auto [ch, focused, image] : {std::tuple{u'%', true, 0}, std::tuple{u'%', false, 2}, std::tuple{u'$', true, 1},
                                    std::tuple{u'$', false, 3}, std::tuple{u'!', true, -1},
                                    std::tuple{u'#', false, -1}})
    EXPECT_EQ(NCLIndicatorImage(ch, focused), image) << char(ch) << focused;

  TStyleManagerScope styles;
  styles->Colors[u"acl_sortingcolumntitleback"] = static_cast<TColor>(11);
  styles->Colors[u"acl_sortingcolumntitlefont"] = static_cast<TColor>(12);
  styles->Colors[u"acl_blankcolor"] = static_cast<TColor>(13);
  styles->Colors[u"acl_stylefontcolor"] = static_cast<TColor>(14);
  MakeNCL(3);
  // Both sort directions share the sorted colours, while smNA is treated like no marker at all.
  for (auto [marker, back, font] : {std::tuple{smNone, 13, 14}, std::tuple{smDown, 11, 12},
                                    std::tuple{smUp, 11, 12}, std::tuple{smNA, 13, 14}}) {
    ncl->Marker = marker;
    EXPECT_EQ(ncl->GetStyledTitleBackColor(nullptr), static_cast<TColor>(back));
    EXPECT_EQ(ncl->GetStyledTitleFontColor(nullptr), static_cast<TColor>(font));
  }
}

TEST_F(NCLDBGridTest, WheelTurnsAreArrowKeysAndCtrlScrollsColumns) {
  MakeNCL(20);
  auto wheel = [&](Integer delta, WPARAM keys = 0) {
    // The turn travels in the high word of wParam and the keys in the low word. Going through
    // uint16_t makes -120 into 0xFF88 and keeps its sign from spreading into higher bits.
    SendMessage(ncl->Handle(), WM_MOUSEWHEEL, keys | (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16), 0);
    driver->PumpUntilIdle();
  };
  wheel(-120);
  wheel(-120);
  EXPECT_EQ(CurrentId(), 3);
  wheel(120);
  EXPECT_EQ(CurrentId(), 2);
  // A zero turn is not upward, so it counts as a step down: record 2 becomes 3.
  wheel(0);
  EXPECT_EQ(CurrentId(), 3);
  // Ctrl at the first scrollable column: consumed, nothing moves.
  const Integer left = ncl->LeftCol();
  wheel(120, MK_CONTROL);
  EXPECT_EQ(ncl->LeftCol(), left);
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(NCLDBGridTest, WheelOverAnInactiveWindowDoesNothing) {
  MakeNCL(20);
  TForm* other = New<TForm>(nullptr);
  other->SetBounds(50, 50, 200, 100);
  other->Show();
  driver->PumpUntilIdle();
  // The checks below would prove nothing if the second form had not taken activation, so the test
  // stops here in that case.
  ASSERT_FALSE(TWinControlHelper::IsInActiveWindow(ncl));
  // Both the system message and the library's own wheel message have to be ignored, with and
  // without Ctrl.
  for (UINT msg : {UINT(WM_MOUSEWHEEL), UINT(CM_MOUSEWHEEL)}) {
    for (WPARAM keys : {WPARAM(0), WPARAM(MK_CONTROL)}) {
      SendMessage(ncl->Handle(), msg, keys | (static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16), 0);
      driver->PumpUntilIdle();
      EXPECT_EQ(CurrentId(), 1) << msg << " " << keys;
      EXPECT_EQ(ncl->LeftCol(), ncl->FixedCols());
    }
  }
  // Created without an owner, so nothing else frees this form.
  FreeObj(other);
}

TEST_F(NCLDBGridTest, NoContextMenuOverTitleButtons) {
  MakeNCL(3);
  Integer popups = 0;
  ncl->OnContextPopup = TContextPopupEvent(&popups, +[](void* n, TObject*, TPoint, bool& handled) {
    ++*static_cast<Integer*>(n);
    // Marking the request as handled ends it here, so the count is the only effect.
    handled = true;
  });
  auto menuAt = [&](Integer col, Integer row) {
    const TRect r = ncl->CellRect(col, row);
    // The message carries screen coordinates, so the point three pixels inside the cell is
    // converted first.
    const TPoint p = ncl->ClientToScreen(TPoint{r.Left + 3, r.Top + 3});
    SendMessage(ncl->Handle(), WM_CONTEXTMENU, 0, MakeLParam(p.X, p.Y));
  };
  ncl->SetTitleButtons(true);
  menuAt(1, 0);
  EXPECT_EQ(popups, 0);
  menuAt(1, 1);
  EXPECT_EQ(popups, 1);
  // The position -1, -1 is how Windows reports a menu asked for by keyboard. It lies over no
  // title, so the event comes even with title buttons on.
  SendMessage(ncl->Handle(), WM_CONTEXTMENU, 0, MakeLParam(-1, -1));
  EXPECT_EQ(popups, 2);
  ncl->SetTitleButtons(false);
  menuAt(1, 0);
  EXPECT_EQ(popups, 3);
}

TEST_F(NCLDBGridTest, MessagesAreTracedOnlyWhileTheLogIsActive) {
  MakeNCL(3);
  ncl->SetName(u"Grid7");
  {
    // The inner scope ends this inactive capture before the active one is set up on the same log.
    TLogRedirect capture(GridPaintMsgLog(), ltMemory, u"%1:s", false, logDebug);
    ncl->Perform(WM_NULL, 0, 0);
    EXPECT_EQ(TLogRedirect::MemoryLines().find(u"TNCLDBGrid"), String::npos);
  }
  TLogRedirect capture(GridPaintMsgLog(), ltMemory, u"%1:s", true, logDebug);
  // The number after the grid's name counts traced messages from 0: these two are 0 and 1, the
  // paint message is 2. The message sent while the log was inactive used up no number.
  ncl->Perform(WM_NULL, 0, 0);
  ncl->Perform(WM_NULL, 0, 0);
  ncl->Perform(WM_NCPAINT, 1, 0);
  const String lines = TLogRedirect::MemoryLines();
  for (const char16_t* want : {u"TNCLDBGrid.WndProc_Before:Grid7_0", u"TNCLDBGrid.WndProc_After :Grid7_0",
                               u"TNCLDBGrid.WndProc_Before:Grid7_1", u"TNCLDBGrid.WndProc_Before:Grid7_2",
                               u"TNCLDBGrid.WMNCPaint_Before:", u"TNCLDBGrid.WMNCPaint_After :",
                               u"TNCLDBGrid.DoHandleStyleMessage.MessageBefore_Grid7_100003",
                               u"TNCLDBGrid.DoHandleStyleMessage.MessageAfter _Grid7_100003"})
    EXPECT_NE(lines.find(want), String::npos) << StringToUTF8(want) << "\n" << StringToUTF8(lines);
}

TEST_F(NCLDBGridTest, LocateShowsTheRecordAtThePosition) {
  MakeNCL(100);
  EXPECT_TRUE(ncl->Locate(u"Id", Variant(50), 3));
  driver->PumpUntilIdle();
  EXPECT_EQ(CurrentId(), 50);
  // The position counts from 1 among the data rows, so 3 means index 2 below the title.
  EXPECT_EQ(ncl->Row() - ncl->TitleOffset(), 2);
  EXPECT_TRUE(ncl->Locate(u"Id", Variant(99), 3));
  EXPECT_EQ(CurrentId(), 99);
  // A failed search leaves the current record where it was, and without a data source the answer
  // is simply false.
  EXPECT_FALSE(ncl->Locate(u"Id", Variant(1000), 3));
  EXPECT_EQ(CurrentId(), 99);
  ncl->SetDataSource(nullptr);
  EXPECT_FALSE(ncl->Locate(u"Id", Variant(5), 1));
}

TEST_F(NCLDBGridTest, MarkingHelpersOfTheBookmarkList) {
  MakeNCL(5);
  TBookmarkList* list = ncl->SelectedRows();
  Integer changes = 0;
  list->OnChange = TNotifyEvent(&changes, +[](void* n, TObject*) { ++*static_cast<Integer*>(n); });
  // An empty bookmark, a mark already present and the removal of one that is absent all leave the
  // list as it was and send no notification; of these four calls only the first Mark(1) counts.
  list->SelectBookmark(TBookmark());
  list->SelectBookmark(Mark(1));
  list->SelectBookmark(Mark(1));
  list->UnselectBookmark(Mark(2));
  EXPECT_EQ(changes, 1);
  // Toggling adds 2 and removes 1, two more changes, which leaves 2 alone in the list.
  list->ToggleBookmark(Mark(2));
  list->ToggleBookmark(Mark(1));
  EXPECT_EQ(changes, 3);
  auto other = NewOwned<TBookmarkList>(nullptr);
  list->SelectBookmarks(other.get());
  EXPECT_EQ(changes, 3);
  other->SelectBookmark(Mark(4));
  other->SelectBookmark(Mark(2));
  // Merging 4 and 2 into a list that holds 2 adds just 4, and the whole merge notifies once. An
  // empty list merged before that notified nobody.
  list->SelectBookmarks(other.get());
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(list->Count(), 2);
}

}  // namespace

namespace {

// Draws a sort marker in the second column's title, as the platform grid does right of the
// caption.
class TMarkedTitleGrid : public TProbeNCLGrid {
 public:
  // The painter is created without an owner, so the destructor has to free it.
  explicit TMarkedTitleGrid(TComponent* owner) : TProbeNCLGrid(owner), Painter(New<TPmDBGridPainter>()) {}
  ~TMarkedTitleGrid() override { FreeObj(Painter); }
  TPmDBGridPainter* Painter;

 protected:
  // The inherited drawing comes first, since it would otherwise paint the title over the marker.
  // The marker gets the last 12 pixels of the cell's width.
  void DoDrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState, bool Flag) override {
    TProbeNCLGrid::DoDrawCell(ACol, ARow, ARect, AState, Flag);
    if (ARow == 0 && ACol == 2) Painter->DrawSortMarker(smUp, TRect{ARect.Right - 12, ARect.Top, ARect.Right, ARect.Bottom}, Canvas());
  }
};

TEST_F(NCLDBGridTest, HeadlessMarkingEditingAndGoldenSnapshot) {
  SetTextMeasurer(&TPangoTextMeasurer::Shared());
  MakeData(30);
  auto* g = New<TMarkedTitleGrid>(form);
  // Click, Marked and TearDown work through this pointer, so the subclass is handed to them here.
  ncl = g;
  g->SetBounds(0, 0, 360, 240);
  g->SetParent(form);
  g->HandleNeeded();
  g->SetDataSource(source);
  // Row selection has to go, because a grid that selects whole rows does not open a cell editor.
  g->SetDBOptions((g->DBOptions() | DBGridOpt(dgMultiSelect) | DBGridOpt(dgEditing)) & ~DBGridOpt(dgRowSelect));
  g->SetFocus();
  driver->PumpUntilIdle();

  Click(1, 2, ssCtrl);
  Click(1, 4, ssCtrl);
  Click(1, 5, ssCtrl);
  // The second Ctrl click unmarks row 5 but leaves it current, so Down moves to 6 while marks 2
  // and 4 stay.
  Click(1, 5, ssCtrl);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(Marked(), (std::vector<Integer>{2, 4}));
  EXPECT_EQ(CurrentId(), 6);

  // A cell edited through a pick list of the column.
  g->Columns()->Items(1)->PickList()->Add(u"edited");
  // Column item 1 is grid column 2, again because of the indicator.
  g->SetCol(2);
  driver->PressKey(VK_F2);
  auto* ed = dynamic_cast<TDBGridInplaceEdit*>(g->InplaceEditor());
  ASSERT_NE(ed, nullptr);
  ed->DropDown();
  ASSERT_TRUE(ed->ListVisible());
  ed->PickList()->SetItemIndex(0);
  // True accepts the chosen entry into the editor. Moving up then leaves record 6, which posts the
  // edit, so the lookup finds the new text in the dataset.
  ed->CloseUp(true);
  driver->PressKey(VK_UP);
  EXPECT_EQ(ds->Lookup(u"Id", Variant(6), u"Name").AsString(), u"edited");
  driver->PressKey(VK_ESCAPE);
  driver->PumpUntilIdle();
  // The snapshot's name has to match the artifact file compared next, and the pump before it lets
  // pending repaints finish.
  driver->Snapshot(form, u"grids-ncl-db-grid");
  CheckGoldenPng(BinaryPath("test-artifacts/grids-ncl-db-grid.png"), TestsSourcePath("grids/golden/ncl-db-grid.png"));
}

}  // namespace
