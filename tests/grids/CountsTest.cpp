// Counts, fixed counts, per-index extents, moves, the scroll range and the streamed extents.
#include "GridsFixture.h"
#include "sys/system/Streams.h"
#include "sys/vcl/win/WinApi.h"

namespace {

using CountsTest = GridsFixture;

// Runs the callable and folds its outcome into one string, so a table row can state the whole
// expectation. An EInvalidGridOperation gives its bare message, another Exception gets its class
// name in front, and a normal return gives "no error". A failure of the wrong class therefore
// never matches, even with the right text.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return std::string(e.ClassName() == u"EInvalidGridOperation" ? "" : U8(e.ClassName()) + ": ") + U8(e.Message());
  }
  return "no error";
}

TEST_F(CountsTest, CountsAndFixedCounts) {
  TTestGrid* g = NewGrid(300, 100);
  // A count below one becomes one. The fixed column a new grid starts with goes too, because
  // FixedCols has to stay below ColCount.
  g->SetColCount(0);
  EXPECT_EQ(g->ColCount(), 1);
  EXPECT_EQ(g->FixedCols(), 0);
  g->SetColCount(-7);
  EXPECT_EQ(g->ColCount(), 1);
  // Growing again does not bring the fixed column back, so the table below expects FixedCols 0
  // throughout.
  g->SetColCount(6);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string error;
  };
  // With 6 columns and 5 rows, 6 and 5 are the first illegal values. The rows share one grid,
  // which works only because each is refused without effect.
  const std::vector<Case> cases = {
      {"FixedCols = ColCount", [&] { g->SetFixedCols(6); }, "Fixed column count must be less than column count"},
      {"FixedRows = RowCount", [&] { g->SetFixedRows(5); }, "Fixed row count must be less than row count"},
      {"negative FixedCols", [&] { g->SetFixedCols(-1); }, "Grid index out of range"},
      {"ColWidths[ColCount] written", [&] { g->SetColWidths(6, 10); }, "Grid index out of range"},
      {"RowHeights[-1] written", [&] { g->SetRowHeights(-1, 10); }, "Grid index out of range"},
      {"TabStops[ColCount] written", [&] { g->SetTabStops(6, false); }, "Grid index out of range"},
      {"a count beyond the limit", [&] { g->SetRowCount(200000000); }, "Grid too large for operation"},
      {"a move outside the grid", [&] { g->MoveColumn(1, 6); }, "Grid index out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.act), c.error) << c.what;
    // Each failure leaves the grid as it was.
    EXPECT_EQ(g->ColCount(), 6) << c.what;
    EXPECT_EQ(g->RowCount(), 5) << c.what;
    EXPECT_EQ(g->FixedCols(), 0) << c.what;
    EXPECT_EQ(g->FixedRows(), 1) << c.what;
  }
  // No extent array came into being on the way.
  auto stream = NewOwned<TMemoryStream>();
  // With no widths, heights or alignments stored, the stream is a single byte. An array created by
  // a refused setter would add its name and items.
  g->SaveExtentsToStream(stream.get());
  EXPECT_EQ(stream->GetSize(), 1);
  // Reading outside the grid answers the default width, while writing to the same index raises an
  // error.
  EXPECT_EQ(g->ColWidths(6), 64);  // past the count: the default
  EXPECT_EQ(g->ColWidths(-1), 64);
}

TEST_F(CountsTest, MoveColumnRemapsTheCurrentColumn) {
  TTestGrid* g = NewGrid(400, 100);
  g->SetColCount(6);
  g->SetColWidths(1, 11);
  // Moving column 1 to 3 shifts columns 2 and 3 one place left, so the current column goes 1 to 3,
  // 2 to 1 and 3 to 2, and 4 lies outside the move. The move back restores the order for the next
  // pair.
  for (auto [from, to] : {std::pair{1, 3}, {2, 1}, {3, 2}, {4, 4}}) {
    g->SetCol(from);
    g->MoveColumn(1, 3);
    EXPECT_EQ(g->Col(), to) << "current column " << from;
    g->MoveColumn(3, 1);
    EXPECT_EQ(g->Col(), from);
  }
  g->MoveColumn(1, 3);
  EXPECT_EQ(g->ColWidths(3), 11);  // the width follows its column
  EXPECT_EQ(g->ColWidths(1), 64);
  g->SetColAlignments(5, taRightJustify);
  g->MoveColumn(5, 0);
  EXPECT_EQ(g->ColAlignments(0), taRightJustify);
  // The right-aligned column now sits at 0, so deleting it must take its alignment along.
  g->DeleteColumn(0);
  EXPECT_EQ(g->ColCount(), 5);
  EXPECT_EQ(g->ColAlignments(0), taLeftJustify);
}

TEST_F(CountsTest, FailedSizeChangeRollsBack) {
  TTestGrid* g = NewGrid(400, 100);
  // Column 4 is one that a shrink to 3 would cut, so its width shows whether the rollback restores
  // the extents as well as the count.
  g->SetColWidths(4, 99);
  g->SetRowHeights(4, 30);
  g->FailSizeChange = true;
  EXPECT_THROW(g->SetColCount(3), EOutOfMemory);
  EXPECT_EQ(g->ColCount(), 5);
  EXPECT_EQ(g->ColWidths(4), 99);
  EXPECT_EQ(g->RowHeights(4), 30);
  EXPECT_EQ(g->FixedCols(), 1);
  // The flag is not reset here, yet this call succeeds: one setting of FailSizeChange fails one
  // size change.
  g->SetColCount(3);
  EXPECT_EQ(g->ColCount(), 3);
  g->SetColCount(5);
  EXPECT_EQ(g->ColWidths(4), 64);  // a shrink drops what it cut
}

TEST_F(CountsTest, AdjustSizeInsertsAndDeletesInPlace) {
  // Never instantiated. Deriving from the grid gives the right to name its protected AdjustSize,
  // and the member pointer belongs to the base class, so it can be applied to an ordinary
  // TTestGrid.
  struct Open : TTestGrid {
    static void Adjust(TTestGrid* g, Integer index, Integer amount, bool rows) {
      using TAdjust = void (TNVclCustomGrid::*)(Integer, Integer, bool);
      (g->*static_cast<TAdjust>(&Open::AdjustSize))(index, amount, rows);
    }
  };
  TTestGrid* g = NewGrid(400, 100);
  // Heights 10 to 14 label the rows, so the lists below show which row went where.
  for (Integer r = 0; r < 5; ++r) g->SetRowHeights(r, 10 + r);
  g->SetRow(3);
  // Two rows go in before row 2 with the default height 24, and the current row moves from 3 to 5.
  Open::Adjust(g, 2, 2, true);
  EXPECT_EQ(g->RowCount(), 7);
  EXPECT_EQ(g->Row(), 5);
  std::vector<Integer> heights;
  for (Integer r = 0; r < 7; ++r) heights.push_back(g->RowHeights(r));
  EXPECT_EQ(heights, (std::vector<Integer>{10, 11, 24, 24, 12, 13, 14}));
  // A negative amount deletes: rows 1 to 3 (heights 11, 24, 24) go and the current row moves from
  // 5 to 2.
  Open::Adjust(g, 1, -3, true);
  EXPECT_EQ(g->RowCount(), 4);
  heights.clear();
  for (Integer r = 0; r < 4; ++r) heights.push_back(g->RowHeights(r));
  EXPECT_EQ(heights, (std::vector<Integer>{10, 12, 13, 14}));
  EXPECT_EQ(g->Row(), 2);
  // Only row 3 is left from that index on, so deleting five is refused as a whole.
  EXPECT_THROW(Open::Adjust(g, 3, -5, true), EInvalidGridOperation);
  EXPECT_EQ(g->RowCount(), 4);
}

TEST_F(CountsTest, DefaultWidthDropsPerColumnWidths) {
  TTestGrid* g = NewGrid(400, 100);
  g->SetColWidths(2, 30);
  // 64 is already the default, yet assigning it still discards the width set for column 2.
  g->SetDefaultColWidth(64);
  EXPECT_EQ(g->ColWidths(2), 64);
  g->SetColWidths(2, 30);
  g->SetDefaultColWidth(40);
  EXPECT_EQ(g->ColWidths(2), 40);
}

TEST_F(CountsTest, UpdateCounterDefersTheRepaint) {
  TTestGrid* g = NewGrid(400, 100);
  // Paints what creating the grid left invalid; otherwise the check for an empty update region
  // would fail at once.
  driver->PumpUntilIdle();
  g->BeginUpdate();
  g->SetColCount(7);
  g->SetRowCount(9);
  EXPECT_TRUE(g->IsUpdating());
  TRect r;
  EXPECT_FALSE(GetUpdateRect(g->Handle(), &r, false));
  g->EndUpdate();
  EXPECT_FALSE(g->IsUpdating());
  EXPECT_TRUE(GetUpdateRect(g->Handle(), &r, false));
  g->EndUpdate();  // one too many: nothing
  EXPECT_FALSE(g->IsUpdating());
}

TEST_F(CountsTest, ScrollRangeIsCoarseForColumnsAndPixelsForOne) {
  auto* g = New<TNVclDrawGrid>(form);
  g->SetBorderStyle(bsNone);
  g->SetBounds(0, 0, 200, 100);
  g->SetColCount(10);
  g->SetRowCount(10);
  g->SetParent(form);
  driver->PumpUntilIdle();
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_HORZ, &si));
  EXPECT_EQ(si.nMin, 0);
  // With ten columns the range is 127 and no pixel width; a single column scrolls by pixels, as
  // checked below.
  EXPECT_EQ(si.nMax, 127);
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 127);
  g->SetColCount(1);
  g->SetColWidths(0, 500);
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 500 - g->ClientWidth());
  // Everything fits: no range, no bar.
  g->SetColWidths(0, 50);
  g->SetRowCount(2);
  ASSERT_TRUE(GetScrollInfo(g->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMax, 0);
  EXPECT_FALSE(GetWindowLong(g->Handle(), GWL_STYLE) & WS_VSCROLL);
  // Shrinking below the top row brings the top row back in range.
  g->SetRowCount(100);
  g->SetTopRow(90);
  EXPECT_EQ(g->TopRow(), 90);
  // Top row 90 no longer exists among 20 rows, so it must come back to 19 or less.
  g->SetRowCount(20);
  EXPECT_LE(g->TopRow(), 19);
  EXPECT_GE(g->TopRow(), 1);
}

TEST_F(CountsTest, ExtentsStreamRoundTrip) {
  TTestGrid* g = NewGrid(400, 100);
  g->SetColWidths(2, 30);
  g->SetRowHeights(3, 40);
  auto stream = NewOwned<TMemoryStream>();
  g->SaveExtentsToStream(stream.get());
  const Int64 withoutAlignments = stream->GetSize();
  g->SetColAlignments(1, taCenter);
  stream->SetSize(0);
  g->SaveExtentsToStream(stream.get());
  // The added block is a length byte, 12 name characters, a 4-byte count and five 4-byte items, 37
  // bytes in all. The 12 holds for the name exactly as spelled here.
  EXPECT_EQ(stream->GetSize(), withoutAlignments + 1 + 12 + 4 + 5 * 4);  // "ColAligments" added

  TTestGrid* h = NewGrid(400, 100);
  stream->SetPosition(0);
  h->LoadExtentsFromStream(stream.get());
  EXPECT_EQ(h->ColWidths(2), 30);
  EXPECT_EQ(h->RowHeights(3), 40);
  EXPECT_EQ(h->ColAlignments(1), taCenter);
  EXPECT_EQ(h->ColWidths(1), 64);

  g->SetSaveCellExtents(false);
  stream->SetSize(0);
  g->SaveExtentsToStream(stream.get());
  // Nothing at all is written, not even the single byte of a grid without extents.
  EXPECT_EQ(stream->GetSize(), 0);
}

TEST_F(CountsTest, BadExtentStreamLeavesTheGrid) {
  TTestGrid* g = NewGrid(400, 100);
  g->SetColWidths(2, 30);
  auto good = NewOwned<TMemoryStream>();
  g->SaveExtentsToStream(good.get());
  std::vector<uint8_t> bytes(good->GetSize());
  good->SetPosition(0);
  good->ReadBuffer(bytes.data(), bytes.size());

  TTestGrid* h = NewGrid(400, 100);
  h->SetColWidths(1, 7);
  auto load = [&](std::vector<uint8_t> b) {
    auto s = NewOwned<TMemoryStream>();
    if (!b.empty()) s->WriteBuffer(b.data(), b.size());
    s->SetPosition(0);
    h->LoadExtentsFromStream(s.get());
  };
  std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 3);
  std::vector<uint8_t> tooMany = bytes;
  // Skips the leading byte, the name's length byte and its 9 characters to reach the low byte of
  // the count, turning 5 into 200.
  tooMany[1 + 1 + 9] = 200;  // the item count, beyond ColCount
  std::vector<uint8_t> forgedName = bytes;
  forgedName[2] = 'X';
  std::vector<uint8_t> hugeWidth = bytes;
  // The last byte is the high byte of the last item, which makes it at least 0x7F000000.
  hugeWidth[bytes.size() - 1] = 0x7F;
  for (auto* b : {&truncated, &tooMany, &forgedName, &hugeWidth}) {
    EXPECT_THROW(load(*b), EReadError);
    // The bad item can come last, after a valid width 30 for column 2. Both widths staying put
    // shows that nothing is applied before the whole stream has been accepted.
    EXPECT_EQ(h->ColWidths(1), 7);
    EXPECT_EQ(h->ColWidths(2), 64);
  }
  EXPECT_THROW(load({}), EReadError);
}

}  // namespace
