// Painting: the colour tables of the three looks, the indicator table, rows rendered or copied
// from the cache, the header of the current layout, the cell events, gap glyphs, the area below
// the rows, auto-size columns and the strips left of the cells at Integer's ends.
#include <algorithm>
#include <climits>
#include <tuple>

#include "sys/vcl/gfx/ImgList.h"

#include "PaintFixture.h"

namespace {

using C = TPmMultiGrid::TPmMultiGridColors;
using O = TPmMultiGridOption;

// Matches a whole string, so "row 1" is not found in a list that holds only "row 10".
bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The handlers are bound by member pointer. A TEST_F body runs in a class derived from this one,
// so the tests cast `this` back to PaintTest* to fit the type of &PaintTest::X.
class PaintTest : public PaintFixture {
 public:
  // Layout 1 for records with an even Id.
  void LayoutByParity(TObject*, Integer& ALayout) { ALayout = ds->FieldByName(u"Id")->AsInteger() % 2 == 0 ? 1 : 0; }
  // Red and Blue share one signature and differ only in the colour, so a pixel read back from the
  // window tells which of the two background events painted it.
  void Red(TObject*, TPmMultiGridCustomColumn*, Integer, bool, bool, TColor& c) { c = clRed; }
  void Blue(TObject*, TPmMultiGridCustomColumn*, Integer, bool, bool, TColor& c) { c = clBlue; }
  // Changes the font it is handed and never puts it back for other fields, so the red stays off
  // the next cells only if the grid restores the font between cells.
  void RedFontForName(TObject*, TPmMultiGridCustomColumn*& col, TFont*& f) {
    if (col->FieldName() == u"Name") f->SetColor(clRed);
  }
  // Sets `use` only for a column without a field; for the others both arguments keep the values
  // the grid passed in.
  void RightForNoField(TObject*, TPmMultiGridCustomColumn*& col, TAlignment& a, bool& use) {
    if (col->FieldName().empty()) a = taRightJustify, use = true;
  }
  // Throws on every call, which makes the grid draw its error text "Chyba!" in place of the cell's
  // value.
  void Raise(TPmMultiGridCustomColumn*, String&) { throw Exception(u"broken"); }
  void Fixed(TPmMultiGridCustomColumn*, String& t) { t = u"free"; }
};

}  // namespace

TEST_F(PaintTest, ClassicColorTable) {
  struct Case {
    bool ro, focused, active, select, forced;
    TColor brush, font;
  };
  // Forced wins over selection and activity where it is set: the fifth row selects an active row
  // and still expects cl3DLight. For an active, focused, unselected row `ro` decides between
  // clHighlight and clWindow. A selected row without focus keeps clWindowText while active.
  const Case cases[] = {
      {true, true, true, false, false, clHighlight, clHighlightText},
      {true, false, true, true, false, cl3DLight, clWindowText},
      {true, true, false, true, false, clInactiveCaption, clInactiveCaptionText},
      {true, true, false, false, true, cl3DLight, clWindowText},
      {false, true, true, true, true, cl3DLight, clWindowText},
      {false, false, true, true, false, clInactiveCaption, clWindowText},
      {false, true, true, false, false, clWindow, clWindowText},
      {false, true, false, true, false, clInactiveCaption, clInactiveCaptionText},
      {false, false, false, false, false, clWindow, clWindowText},
  };
  for (const Case& c : cases) {
    TColor brush = 0, pen = 0, font = 0;
    C::GetColorsForRow(c.ro, c.focused, c.active, c.select, c.forced, false, brush, pen, font);
    EXPECT_EQ(brush, c.brush) << c.ro << c.focused << c.active << c.select << c.forced;
    EXPECT_EQ(font, c.font) << c.ro << c.focused << c.active << c.select << c.forced;
    // The pen follows `ro` alone, whatever the other flags are.
    EXPECT_EQ(pen, c.ro ? clBtnFace : cl3DLight);
  }
  // Both kinds of line share one colour in the classic look; the custom style below tells them
  // apart.
  EXPECT_EQ(C::GetColorForHorizontalLineRow(true), clBtnShadow);
  EXPECT_EQ(C::GetColorForHorizontalLineRow(false), clBtnShadow);
}

// Calls the same static colour functions as the classic test, now with the named colours and a
// custom style installed. Since NamedColor gives each name its own value, a mixed-up name shows as
// a wrong number.
TEST_F(PaintTest, CustomStyleColorTable) {
  UseStyleColors();
  UseCustomStyle();
  struct Case {
    bool ro, focused, active, select, forced, gap;
    const char* name;  // without the "Back"/"Font" ending
  };
  // The second and third rows differ in `ro` only: in the gap a selected row gets the unselected
  // colours, unless `ro` is set. Forced counts only for an active row with `ro` off, as the last
  // four rows show. An inactive, unselected row takes the WithoutFocus name even when the grid has
  // focus.
  const Case cases[] = {
      {false, true, true, false, false, false, "acl_ActiveRecordHavingFocus"},
      {false, true, true, true, false, true, "acl_ActiveRecordHavingFocus"},
      {true, true, true, true, false, true, "acl_ActiveSelectedRecordHavingFocus"},
      {false, true, true, true, false, false, "acl_ActiveSelectedRecordHavingFocus"},
      {false, false, true, false, false, false, "acl_ActiveRecordWithoutFocus"},
      {false, false, true, true, false, false, "acl_ActiveSelectedRecordWithoutFocus"},
      {false, true, false, false, false, false, "acl_InactiveRecordWithoutFocus"},
      {false, true, false, true, false, false, "acl_InactiveSelectedRecordHavingFocus"},
      {false, false, false, true, true, false, "acl_InactiveSelectedRecordWithoutFocus"},
      {false, true, true, false, true, false, "acl_ActiveRecordEditReadOnlyHavingFocus"},
      {false, false, true, true, true, false, "acl_ActiveRecordEditReadOnlyWithoutFocus"},
      {true, true, true, false, true, false, "acl_ActiveRecordHavingFocus"},
  };
  for (const Case& c : cases) {
    TColor brush = 0, pen = 0, font = 0;
    C::GetColorsForRow(c.ro, c.focused, c.active, c.select, c.forced, c.gap, brush, pen, font);
    // For example, "acl_ActiveRecordHavingFocus" + "Back" is the tenth name of the list, so n = 10
    // * 4 = 40 and the colour is 0xF0D000 + 40 = 0xF0D028. Its "Font" is the ninth name and gives
    // 0x400000 + 36 = 0x400024.
    EXPECT_EQ(brush, NamedColor(std::string(c.name) + "Back")) << c.name;
    EXPECT_EQ(font, NamedColor(std::string(c.name) + "Font")) << c.name;
    EXPECT_EQ(pen, NamedColor(c.ro ? "acl_ActiveRecordEditReadOnlyWithoutFocusBack"
                                   : "acl_ActiveSelectedRecordWithoutFocusBack"));
  }
  EXPECT_EQ(C::GetColorForHorizontalLineRow(true), NamedColor("acl_MultiGridExtLineColor"));
  EXPECT_EQ(C::GetColorForHorizontalLineRow(false), NamedColor("acl_GridLineColor"));
  EXPECT_EQ(C::GetFocusedRowFrameColor(false), NamedColor("acl_InactiveFrameAroundRecordHavingFocus"));
  // The first argument picks the hot or the standard font colour; the second is true in both
  // calls.
  EXPECT_EQ(C::GetHeaderFontColor(true, true), NamedColor("acl_MultigridHotHeaderFont"));
  EXPECT_EQ(C::GetHeaderFontColor(false, true), NamedColor("acl_MultigridStandardHeaderFont"));
}

// Inserting counts only on the current row: the first case inserts on another row and gives -1
// though that row is selected and focused. A current row that is neither selected nor inserting
// gives -1 too. For selected rows that are not inserting, focus lowers the image by 2: 3 becomes 1
// and 2 becomes 0.
TEST(MultiGridIndicator, ImageByRowState) {
  // inserting, current, selected, focused → image
  const std::tuple<bool, bool, bool, bool, Integer> cases[] = {
      {true, false, true, true, -1}, {true, true, false, false, 7}, {true, true, true, true, 5},
      {false, true, false, true, -1}, {false, false, true, false, 3}, {false, false, true, true, 1},
      {false, true, true, false, 2}, {false, true, true, true, 0}};
  for (auto [ins, cur, sel, foc, image] : cases)
    EXPECT_EQ(TPmMultiGrid::IndicatorImage(ins, cur, sel, foc), image) << ins << cur << sel << foc;
}

TEST_F(PaintTest, CurrentRowRenderedEachPassOthersCopiedUntilDirty) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"A", 0, 0, 0, u"Name")->SetCaption(u"Jméno");
  // This full pass fills the row cache. The later passes depend on it, because a row missing from
  // their logs must have been copied rather than never drawn.
  const auto first = Texts(PaintPass(true));
  EXPECT_TRUE(Has(first, "row 1") && Has(first, "row 2") && Has(first, "row 3") && Has(first, "Jméno"));
  // Nothing dirty: the current row and the header only.
  const auto second = Texts(PaintPass());
  EXPECT_TRUE(Has(second, "row 1"));
  EXPECT_TRUE(Has(second, "Jméno"));
  EXPECT_FALSE(Has(second, "row 2") || Has(second, "row 3"));
  // The row is marked inside the callback, after PaintPass has pumped the pending paints; marked
  // earlier, it could be painted before the recorder is on. Rows count from 0 here, so
  // RepaintRow(2) is the third record, "row 3".
  const auto third = Texts(PaintPass(false, [&] { grid->RepaintRow(2); }));
  EXPECT_TRUE(Has(third, "row 3"));
  EXPECT_FALSE(Has(third, "row 2"));
}

TEST_F(PaintTest, HeaderShowsTheCurrentRecordsLayout) {
  MakeData(3);
  MakeGrid();
  // The handler reads the Id from the data set itself, so its answer depends on the record the
  // data set stands on when the grid asks. Id 1 gives layout 0 and its caption "Jméno"; after
  // Next, Id 2 gives layout 1 and "Částka".
  grid->OnLayoutIndexNeeded = TPmLayoutIndexNeededEvent(static_cast<PaintTest*>(this), &PaintTest::LayoutByParity);
  AddColumn(u"A", 0, 0, 0, u"Name")->SetCaption(u"Jméno");
  AddColumn(u"B", 1, 0, 0, u"Amount")->SetCaption(u"Částka");
  auto texts = Texts(PaintPass(true));
  EXPECT_TRUE(Has(texts, "Jméno"));
  EXPECT_FALSE(Has(texts, "Částka"));
  ds->Next();
  // Nothing is marked dirty here: moving to a record of the other layout must be enough to change
  // the header.
  texts = Texts(PaintPass());
  EXPECT_TRUE(Has(texts, "Částka"));
  EXPECT_FALSE(Has(texts, "Jméno"));

  // Invalidating a data row takes the header along.
  ValidateRect(grid->Handle(), nullptr);
  // The window was validated just before, so an update rectangle that starts at 0 can come only
  // from this call; the data row itself lies below the header.
  grid->InvalidateRow(grid->DisplayRow(2));
  TRect update;
  ASSERT_TRUE(GetUpdateRect(grid->Handle(), &update, false));
  EXPECT_EQ(update.Top, 0);
}

TEST_F(PaintTest, CellEventsFontsAlignmentAndFailingTexts) {
  MakeData(2);
  MakeGrid();
  TPmMultiGridColumn* name = AddColumn(u"A", 0, 0, 0, u"Name");
  AddColumn(u"B", 0, 0, 1, u"Id");
  // No field is given, so the text of this column comes from its event alone. The alignment
  // handler recognises the column by its empty field name.
  TPmMultiGridColumn* free = AddColumn(u"C", 0, 0, 2);
  TPmMultiGridColumn* broken = AddColumn(u"D", 0, 0, 3, u"Id");
  free->OnGetTextEvent = TPmColumnTextEvent(static_cast<PaintTest*>(this), &PaintTest::Fixed);
  broken->OnGetTextEvent = TPmColumnTextEvent(static_cast<PaintTest*>(this), &PaintTest::Raise);
  grid->OnGetBackgroundCellColor = TPmGetBackgroundColorEvent(static_cast<PaintTest*>(this), &PaintTest::Red);
  grid->OnGetBackgroundColor = TPmGetBackgroundColorEvent(static_cast<PaintTest*>(this), &PaintTest::Blue);
  grid->OnGetCellFontProps = TPmGetCellFontPropsEvent(static_cast<PaintTest*>(this), &PaintTest::RedFontForName);
  const auto log = PaintPass(true);
  const auto texts = Texts(log);
  // One column raises, on each of two records, hence two error texts. The exception must also not
  // end the pass, or the checks on the other cells would find nothing.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Chyba!"), 2);
  for (const std::string& s : log) {
    if (s.rfind("TextRect(", 0) != 0) continue;
    // The name's red does not reach the next cells.
    const bool redFont = s.find("font=") != std::string::npos &&
                         s.find("/clRed", s.find("font=")) != std::string::npos;
    // Works in both directions: a name cell must be red and any other cell must not be. The
    // opening quote in "'row " ties the match to the start of the drawn text.
    EXPECT_EQ(redFont, s.find("'row ") != std::string::npos) << s;
    if (s.find("'row ") != std::string::npos || s.find("'1'") != std::string::npos) {
      EXPECT_NE(s.find("brush=clBlue/"), std::string::npos) << s;
    }
  }
  // Without an alignment handler a column without field starts 2 pixels in.
  const TRect cells = grid->RowCellsRect(grid->DisplayRow(0));
  const Integer freeLeft = cells.Left + free->Left();
  // The commas on both sides keep the number whole: with a left edge of 112 the search is for
  // ",114,", which ",1114," does not satisfy.
  const std::string freeText = "," + std::to_string(freeLeft + 2) + ",";
  bool found = false;
  for (const std::string& s : log)
    if (s.rfind("TextRect(", 0) == 0 && s.find("'free'") != std::string::npos)
      found = found || s.find(freeText) != std::string::npos;
  EXPECT_TRUE(found);
  grid->OnGetCellAlignment = TPmGetCellAlignmentEvent(static_cast<PaintTest*>(this), &PaintTest::RightForNoField);
  const auto right = PaintPass(true);
  for (const std::string& s : right)
    if (s.rfind("TextRect(", 0) == 0 && s.find("'free'") != std::string::npos) {
      // Right alignment is proved only by the absence of the left-aligned position, so the test
      // does not depend on the width of the text.
      EXPECT_EQ(s.find(freeText), std::string::npos) << s;
    }

  // On the window: the cell blue, its extra pixel column red (on the second record, where the
  // editor does not lie over it).
  const Integer y = grid->RowCellsRect(grid->DisplayRow(1)).Top + 1;
  EXPECT_EQ(PixelAt(cells.Left + name->Left() + 1, y), Rgb(clBlue));
  // The cell covers Left to Left + Width - 1, so this offset is the first pixel after it. Blue
  // from OnGetBackgroundColor fills the cell and red from OnGetBackgroundCellColor fills this
  // column.
  EXPECT_EQ(PixelAt(cells.Left + name->Left() + name->Width(), y), Rgb(clRed));
}

TEST_F(PaintTest, ClassicGapGlyphsForCurrentAndMarkedRows) {
  MakeData(4);
  MakeGrid();
  AddColumn(u"A", 0, 0, 0, u"Name");
  grid->SetOptions(grid->Options() | MGOpt(O::goMultiSelect));
  ds->First();
  ds->Next();
  // The mark goes to the record the data set stands on, so the cursor has to move before each
  // mark.
  grid->SelectedRows()->SetCurrentRowSelected(true);  // row 2
  ds->Next();
  grid->SelectedRows()->SetCurrentRowSelected(true);  // row 3, current
  PaintPass(true);
  // Finds the middle of the gap cell after widening it. Right is taken from Left before Left
  // moves, or the width would be one short. With a gap of 12 and a row at Left 0, Top 20, Bottom
  // 40 the rectangle becomes -1, 19, 12, 41, and the point is (-1 + 6 + 1, 19 + 11 + 1) = (6, 31).
  auto centre = [&](Integer bufferRow) {
    TRect r = grid->RowRect(grid->DisplayRow(bufferRow));
    r.Right = r.Left + grid->GapSize();
    r.Left -= 1;
    r.Bottom += 1;
    r.Top -= 1;
    return TPoint{r.Left + (r.Right - r.Left) / 2 + 1, r.Top + (r.Bottom - r.Top) / 2 + 1};
  };
  const COLORREF glyph = Rgb(clBtnText);
  // Row 1: nothing; row 2: the dot; row 3: arrow and dot.
  const TPoint p0 = centre(0), p1 = centre(1), p2 = centre(2);
  // The same offset is probed on an unmarked and a marked row, so the glyph colour found on the
  // second cannot be something every gap cell has there.
  EXPECT_NE(PixelAt(p0.X - 3, p0.Y), glyph);
  EXPECT_EQ(PixelAt(p1.X - 3, p1.Y), glyph);
  EXPECT_EQ(PixelAt(p2.X - 4, p2.Y + 1), glyph);
  EXPECT_EQ(PixelAt(p2.X - 3, p2.Y - 5), glyph);
  // The marks paint the rows in the marked colour.
  EXPECT_EQ(PixelAt(grid->RowCellsRect(grid->DisplayRow(1)).Left + 1, grid->RowRect(grid->DisplayRow(1)).Top + 1),
            Rgb(clInactiveCaption));
}

TEST_F(PaintTest, CustomStyleCellOfReadOnlyColumnInCurrentRow) {
  UseStyleColors();
  UseCustomStyle();
  MakeData(2);
  MakeGrid();
  AddColumn(u"A", 0, 0, 0, u"Name");
  // Read-only is set on this column alone, so within the current row the Id cell and the name cell
  // must get different backgrounds.
  AddColumn(u"B", 0, 0, 1, u"Id")->SetReadOnly(true);
  const auto log = PaintPass(true);
  const std::string ro = StringToUTF8(ColorToString(NamedColor("acl_ActiveRecordEditReadOnlyWithoutFocusBack")));
  const std::string plain = StringToUTF8(ColorToString(NamedColor("acl_ActiveRecordWithoutFocusBack")));
  const std::string other = StringToUTF8(ColorToString(NamedColor("acl_InactiveRecordWithoutFocusBack")));
  for (const std::string& s : log) {
    if (s.rfind("TextRect(", 0) != 0) continue;
    // With both quotes "'1'" matches the Id cell only; "'row 1'" has no quote right before its 1.
    if (s.find("'1'") != std::string::npos) {
      EXPECT_NE(s.find("brush=" + ro), std::string::npos) << s;
    }
    if (s.find("'row 1'") != std::string::npos) {
      EXPECT_NE(s.find("brush=" + plain), std::string::npos) << s;
    }
    if (s.find("'row 2'") != std::string::npos) {
      EXPECT_NE(s.find("brush=" + other), std::string::npos) << s;
    }
  }
}

TEST_F(PaintTest, AreaBelowRowsAndAutoSizeColumns) {
  UseStyleColors();
  MakeData(2);
  MakeGrid();
  TPmMultiGridColumn* a = AddColumn(u"A", 0, 0, 0, u"Name");
  a->SetAutoSize(true);
  // Set after auto-size is switched on and too narrow for the texts, so the width can reach
  // MaxTextWidth only through the painting that follows.
  a->SetWidth(5);
  PaintPass(true);
  driver->PumpUntilIdle();
  EXPECT_GT(a->Width(), 5);
  EXPECT_EQ(a->Width(), a->MaxTextWidth());
  // Data rows count from 0, so the index DataRowCount() is one past the last and its top is where
  // the rows end. The assertion below keeps the probed pixel inside the window.
  const Integer below = grid->RowRect(grid->DisplayRow(grid->DataRowCount())).Top + 2;
  ASSERT_LT(below, grid->ClientHeight());
  EXPECT_EQ(PixelAt(grid->ClientWidth() / 2, below), Rgb(NamedColor("acl_InactiveRecordWithoutFocusBack")));
}

// A step of a page or of a few rows keeps the row bitmaps and draws them whole again: the window
// shows what fresh bitmaps give, though the reused ones held rows of the other layout.
TEST_F(PaintTest, ScrolledRowsReuseTheirBitmapsWithTheSamePixels) {
  MakeData(40);
  MakeGrid();
  grid->OnLayoutIndexNeeded = TPmLayoutIndexNeededEvent(static_cast<PaintTest*>(this), &PaintTest::LayoutByParity);
  AddColumn(u"A", 0, 0, 0, u"Name")->SetWidth(150);
  AddColumn(u"B", 0, 0, 1, u"Amount")->SetWidth(60);
  AddColumn(u"C", 1, 0, 0, u"Amount")->SetWidth(90);
  AddColumn(u"D", 1, 0, 1, u"Id")->SetWidth(40);
  // Puts a second line in layout 1, while layout 0 has one line, so a reused bitmap may come from
  // a row with a different arrangement of cells.
  AddColumn(u"E", 1, 1, 0, u"Born")->SetWidth(120);
  PaintPass(true);
  auto pixels = [&] {
    std::vector<COLORREF> out;
    HDC dc = GetDC(grid->Handle());
    for (Integer y = 0; y < grid->ClientHeight(); ++y)
      for (Integer x = 0; x < grid->ClientWidth(); ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(grid->Handle(), dc);
    return out;
  };
  auto bitmaps = [&] {
    std::vector<HBITMAP> out;
    for (Integer i = 0; i < grid->ActiveRows()->RowsCount(); ++i) out.push_back(grid->ActiveRows()->GetRows(i)->Bitmap());
    // Sorted because scrolling may hand the bitmaps to other rows; only the set of handles has to
    // stay the same.
    std::sort(out.begin(), out.end());
    return out;
  };
  const Integer page = grid->DataRowCount();
  ASSERT_GT(page, 2);
  // The steps are relative and add up. With a page of 5 the records visited from 1 are 6, 11, 10,
  // 13, 8 and 14, which covers whole pages, small steps and both directions.
  for (Integer step : {page, page, -1, 3, -page, page + 1}) {
    const std::vector<HBITMAP> before = bitmaps();
    ds->MoveBy(step);
    PaintPass();
    // Compared before the caches are released below, since that gives the rows up to fresh
    // bitmaps. For the same reason `before` is read anew in each round.
    EXPECT_EQ(bitmaps(), before) << step;
    const std::vector<COLORREF> reused = pixels();
    SendMessage(grid->Handle(), MSG_RELEASECACHES, 0, 0);
    PaintPass(true);
    // Compared as one truth value, so a failure reports the step and the record instead of pixel
    // values.
    EXPECT_TRUE(reused == pixels()) << "step " << step << " at record " << ds->RecNo();
  }
}

// A gap or a row image strip as wide as Integer, or a gap at its lower end, in the classic
// look and in the custom style: the gap and image cells with their frames, and the
// visible-line button under the mouse, are placed without their sums and insets wrapping.
TEST_F(PaintTest, StripsLeftOfTheCellsAtIntegersEnds) {
  MakeData(3);
  MakeGrid();
  AddColumn(u"A", 0, 0, 0, u"Name")->SetCaption(u"Jméno");
  AddColumn(u"B", 0, 1, 0, u"Amount");
  auto* images = New<TImageList>(form);
  grid->SetImageFieldName(u"Id");
  const TPmMultiGridOptions plain = grid->Options();
  // A pass, then the mouse over and on the button's place and the header.
  auto paintAndPoint = [&] {
    // Paints first so that the mouse meets a grid laid out with the extreme widths. The moves, the
    // clock and the clicks then run the hot and pressed paths at the left corner and in the middle
    // of the header.
    PaintPass(true);
    for (const TPoint p : {TPoint{2, 3}, TPoint{grid->ClientWidth() / 2, 3}}) {
      SendMessage(grid->Handle(), WM_MOUSEMOVE, 0, MakeLParam(p.X, p.Y));
      driver->AdvanceTime(1000);
      driver->MouseDown(grid, p);
      driver->MouseUp(grid, p);
    }
  };
  // The classic look has to come first: the custom style, once installed, stays until TearDown.
  for (bool custom : {false, true}) {
    if (custom) {
      UseStyleColors();
      UseCustomStyle();
    }
    // The fixed lines' frames differ with the column lines off.
    for (TPmMultiGridOptions options : {plain, TPmMultiGridOptions(plain & ~MGOpt(O::goFixColLines))}) {
      grid->SetOptions(options);
      for (Integer extreme : {INT_MAX, INT_MIN}) {
        SCOPED_TRACE(testing::Message() << "custom " << custom << " options " << options << " at " << extreme);
        grid->SetGapSize(extreme);
        paintAndPoint();
        // The gap is still at its extreme here, so both strips add up: at INT_MAX the sum would be
        // 4294967294, far beyond Integer.
        images->SetWidth(extreme);
        grid->SetImages(images);
        paintAndPoint();
        grid->SetImages(nullptr);
        grid->SetGapSize(12);
        // The clicks may have changed the visible line, so it is reset along with the gap and the
        // images. The header text must then appear again, which shows that the extreme values left
        // nothing behind that stops it from being drawn.
        grid->SetVisibleLine(-1);
        EXPECT_TRUE(Has(Texts(PaintPass(true)), "Jméno"));
      }
    }
  }
}
