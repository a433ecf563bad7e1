// The data-aware grid over the vector-backed test data set: options, layout, columns and
// their stream, the vertical scroll bar, drawing and a keyboard walk on the headless GUI.
#include "DBGridFixture.h"
#include "common/GoldenPng.h"
#include "common/TestDataSet.h"
#include "grids/uVclDBGrids.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// The using-declaration makes the inherited SetUniDirectional callable from a test, so an ordinary
// test data set can be switched to forward-only.
class TForwardOnlyDataSet : public TTestDataSet {
 public:
  using TTestDataSet::TTestDataSet;
  using TTestDataSet::SetUniDirectional;
};

// Records the indicator images drawn and lets a test choose each row's indicator kind.
class TProbeGrid : public TNVclDBGrid {
 public:
  using TNVclDBGrid::TNVclDBGrid;
  // While this is kIndicatorNone the grid's own choice of indicator stands; another value is
  // forced on every row the override is asked about.
  Integer Kind = kIndicatorNone;
  std::vector<Integer> Images;
  using TNVclCustomDBGrid::DoDrawCell;

 protected:
  // AIndicator arrives with the caller's value and is overwritten only when a kind is forced, so
  // the plain grid's behaviour can be tested with the same class.
  void GetRowIndicator(Integer, const TRect&, Integer& AIndicator) override {
    if (Kind != kIndicatorNone) AIndicator = Kind;
  }
  void DrawIndicatorImage(const TRect& ARect, Integer AImageCode, TColor AColor, Integer ALeft) override {
    // Image codes start at 33, so the list holds zero-based numbers: code 33 is recorded as 0 and
    // code 37 as 4.
    Images.push_back(AImageCode - 33);
    TNVclDBGrid::DrawIndicatorImage(ARect, AImageCode, AColor, ALeft);
  }

 public:
  // The right-to-left flag of every text the cell writers wrote, in order.
  void WriteText(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                 TAlignment Alignment, bool ARightToLeft, Integer RightLimit) override {
    // The flag is recorded before the call is passed on, so the text is still written as usual and
    // a write that raises is counted too.
    RightToLeftWrites.push_back(ARightToLeft);
    TNVclDBGrid::WriteText(ACanvas, ARect, DX, DY, Text, Alignment, ARightToLeft, RightLimit);
  }
  std::vector<bool> RightToLeftWrites;
};

class DBGridTest : public DBGridFixture {
 public:
  // The grid goes before the fixture's own teardown, while the objects it is linked to are still
  // there. A test that has already freed it leaves a null pointer here, which FreeAndNil accepts.
  void TearDown() override {
    FreeAndNil(grid);
    DBGridFixture::TearDown();
  }
  // Builds the grid without a border and creates its window before linking it. A linked grid takes
  // the fixture's source, so MakeData has to run first; with linked false the caller can look at
  // the unlinked state or set the source later. Pumping at the end lets posted messages settle
  // before the first expectation.
  TProbeGrid* MakeGrid(Integer width, Integer height, bool linked = true) {
    grid = New<TProbeGrid>(form);
    grid->SetBorderStyle(bsNone);
    grid->SetBounds(0, 0, width, height);
    grid->SetParent(form);
    grid->HandleNeeded();
    if (linked) grid->SetDataSource(source);
    driver->PumpUntilIdle();
    return grid;
  }
  // Measures through the grid's own canvas, so the result is comparable with the row heights the
  // grid works out. The canvas keeps the given font afterwards.
  Integer WgHeight(TFont* font) {
    grid->Canvas()->Font()->Assign(font);
    return grid->Canvas()->TextHeight(u"Wg");
  }
  TProbeGrid* grid = nullptr;
};

// Checks two functions on one table: the normalizing of data grid options and their translation to
// base grid options.
TEST(DBGridOptions, MapToTheBaseGridOptions) {
  EXPECT_EQ(DBGridOptionsToGridOptions(kDefaultDBGridOptions), 200335u);
  struct Case {
    TDBGridOptions in;
    TDBGridOptions normal;
    TGridOptions grid;
  };
  // Kept apart because it serves both as part of an input and as the whole normalized result.
  const TDBGridOptions rowSelect = DBGridOpt(dgRowSelect);
  for (const Case& c : {
           Case{DBGridOpt(dgColLines), DBGridOpt(dgColLines), GridOpt(goFixedVertLine) | GridOpt(goVertLine)},
           Case{DBGridOpt(dgRowLines), DBGridOpt(dgRowLines), GridOpt(goFixedHorzLine) | GridOpt(goHorzLine)},
           Case{DBGridOpt(dgColumnResize), DBGridOpt(dgColumnResize), GridOpt(goColSizing) | GridOpt(goColMoving)},
           Case{DBGridOpt(dgTitleClick) | DBGridOpt(dgTitleHotTrack), DBGridOpt(dgTitleClick) | DBGridOpt(dgTitleHotTrack),
                GridOpt(goFixedRowClick) | GridOpt(goFixedHotTrack)},
           Case{DBGridOpt(dgEditing) | DBGridOpt(dgAlwaysShowEditor), DBGridOpt(dgEditing) | DBGridOpt(dgAlwaysShowEditor),
                GridOpt(goEditing) | GridOpt(goAlwaysShowEditor)},
           // Row select takes editing away.
           Case{rowSelect | DBGridOpt(dgEditing) | DBGridOpt(dgAlwaysShowEditor), rowSelect, GridOpt(goRowSelect)},
           Case{DBGridOpt(dgMultiSelect) | DBGridOpt(dgConfirmDelete), DBGridOpt(dgMultiSelect) | DBGridOpt(dgConfirmDelete), 0},
       }) {
    // Both functions get the raw input, so the translation must drop the editing options under row
    // select by itself and may not rely on a caller having normalized them. Multi-select and
    // delete confirmation survive normalizing but have no base grid option, hence 0.
    EXPECT_EQ(NormalizeDBGridOptions(c.in), c.normal) << c.in;
    EXPECT_EQ(DBGridOptionsToGridOptions(c.in), c.grid) << c.in;
  }
}

TEST_F(DBGridTest, ConstructionDefaultsAndOptionChanges) {
  MakeGrid(300, 200, false);
  EXPECT_EQ(grid->DBOptions(), 27901u);
  EXPECT_EQ(grid->Options(), 200335u);
  EXPECT_EQ(grid->DesignOptionsBoost, GridOpt(goColSizing));
  // The base grid is asked for a horizontal bar only; the range of the vertical one comes from the
  // data set, as the scroll bar tests below check.
  EXPECT_EQ(grid->ScrollBars(), ssHorizontal);
  EXPECT_EQ(grid->IndicatorWidth(), 17);
  EXPECT_GT(DBGridBitmapUsers(), 0);

  // Setting row select on top of the defaults must clear both editing options in the stored set as
  // well as in the base grid's options.
  grid->SetDBOptions(grid->DBOptions() | DBGridOpt(dgRowSelect));
  EXPECT_EQ(grid->DBOptions() & (DBGridOpt(dgEditing) | DBGridOpt(dgAlwaysShowEditor)), 0u);
  EXPECT_TRUE(grid->HasOption(goRowSelect));
  EXPECT_FALSE(grid->HasOption(goEditing));
  // Without the indicator the offset falls to 0 and only the one empty data column of an unlinked
  // grid is left.
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgIndicator));
  EXPECT_EQ(grid->IndicatorOffset(), 0);
  EXPECT_EQ(grid->ColCount(), 1);

  // Values below 3 are raised: 0 reads back as 3, while 9 is kept.
  grid->SetVerticalRowPadding(0);
  EXPECT_EQ(grid->VerticalRowPadding(), 3);
  grid->SetVerticalRowPadding(9);
  EXPECT_EQ(grid->VerticalRowPadding(), 9);
}

TEST_F(DBGridTest, UnidirectionalDataSetIsRefused) {
  MakeData(3);
  MakeGrid(300, 200);
  // Made without an owner, so this source and its data set have to be freed by hand at the end.
  auto* other = New<TDataSource>(nullptr);
  auto* uni = New<TForwardOnlyDataSet>(nullptr);
  uni->AddColumn(u"A", ftInteger);
  uni->SetUniDirectional(true);
  other->SetDataSet(uni);
  // A try block instead of EXPECT_THROW, because the message text is checked as well as the type.
  try {
    grid->SetDataSource(other);
    ADD_FAILURE() << "linked";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Operation not allowed on a unidirectional dataset");
  }
  // The refusal must come before the old link is given up, so the grid still shows the first
  // source.
  EXPECT_EQ(grid->DataSource(), source);
  // The source is freed before the data set it refers to.
  FreeObj(other);
  FreeObj(uni);
}

TEST_F(DBGridTest, LayoutFromTheDataSet) {
  MakeGrid(300, 200, false);
  // No data set: one empty column and one data row below the title.
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->Columns()->Count(), 1);

  MakeData(5);
  grid->SetDataSource(source);
  // Three fields and the indicator column make 4; below, five records and the title row make 6.
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->TitleOffset(), 1);
  EXPECT_EQ(grid->IndicatorOffset(), 1);
  EXPECT_EQ(grid->RowCount(), 6);
  // A row is as high as "Wg" in its font plus 8 pixels. Data rows use the grid's font and the
  // title row uses the title font, so the two heights can differ.
  EXPECT_EQ(grid->DefaultRowHeight(), WgHeight(grid->Font()) + 7 + 1);
  EXPECT_EQ(grid->RowHeights(0), WgHeight(grid->TitleFont()) + 7 + 1);
  EXPECT_EQ(grid->ColWidths(0), 17);
  EXPECT_EQ(grid->Columns()->State(), csDefault);
  EXPECT_EQ(grid->Columns()->Items(1)->Title()->Caption(), u"Name");
  // GetFields counts data columns from 0 without the indicator, so index 2 is the field shown in
  // grid column 3.
  EXPECT_EQ(grid->GetFields(2), ds->FieldByName(u"Amount"));

  // A hidden field leaves the map; closing the data set keeps one empty column.
  ds->FieldByName(u"Name")->SetVisible(false);
  grid->LayoutChanged();
  EXPECT_EQ(grid->ColCount(), 3);
  // No LayoutChanged call follows: closing the data set has to bring the grid back to its empty
  // layout by itself.
  ds->Close();
  EXPECT_EQ(grid->ColCount(), 2);
  EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(DBGridTest, DeferredLayoutRunsOnce) {
  MakeData(5);
  MakeGrid(300, 200);
  ds->DisableControls();
  // A field going while the controls are disabled defers the layout to the queue.
  TField* amount = ds->FieldByName(u"Amount");
  // DeferLayout takes the place of the closing half of BeginLayout: it must release both locks and
  // leave the layout itself to a posted message. Doing the pair twice shows that a second request
  // does not post a second message.
  grid->BeginLayout();
  grid->DeferLayout();
  grid->BeginLayout();
  grid->DeferLayout();
  EXPECT_EQ(grid->LayoutLock(), 0);
  EXPECT_EQ(grid->UpdateLock(), 0);
  MSG m;
  // The filter names the same message as its lower and upper bound, so the loop counts and removes
  // only deferred layouts and leaves other messages in the queue.
  Integer queued = 0;
  while (PeekMessage(&m, grid->Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_REMOVE)) ++queued;
  EXPECT_EQ(queued, 1);
  // Posted again, then a direct layout takes it off the queue.
  grid->BeginLayout();
  grid->DeferLayout();
  grid->LayoutChanged();
  // Looks without removing. If the message were left after a direct layout, the same layout would
  // run a second time when the queue is pumped.
  EXPECT_FALSE(PeekMessage(&m, grid->Handle(), CM_DEFERLAYOUT, CM_DEFERLAYOUT, PM_NOREMOVE));
  ds->EnableControls();
  EXPECT_EQ(grid->GetFields(2), amount);
}

TEST_F(DBGridTest, ColumnsFollowTheGridUntilAssigned) {
  MakeData(5);
  MakeGrid(400, 200);
  // Customizing keeps the three columns made from the fields but turns them into stored ones,
  // which hold their own values.
  grid->Columns()->SetState(csCustomized);
  ASSERT_EQ(grid->Columns()->Count(), 3);
  TColumn* c = grid->Columns()->Items(1);
  EXPECT_TRUE(c->Stored());

  // An unassigned font follows the grid's, and following it does not count as an assignment: no
  // flag is set and nothing would be stored.
  grid->Font()->SetSize(14);
  EXPECT_EQ(c->Font()->Size(), 14);
  EXPECT_FALSE(c->IsFontStored());
  EXPECT_EQ(c->AssignedValues(), 0);

  auto bold = NewOwned<TFont>();
  bold->Assign(grid->Font());
  bold->SetStyle(1);
  c->SetFont(bold.get());
  // The column's font was assigned at size 14, so the grid's change to 9 must no longer reach it.
  grid->Font()->SetSize(9);
  EXPECT_EQ(c->Font()->Size(), 14);
  EXPECT_TRUE(c->IsFontStored());

  // Stored only when assigned and different from the default.
  c->SetColor(c->DefaultColor());
  EXPECT_FALSE(c->IsColorStored());
  c->SetColor(clYellow);
  EXPECT_TRUE(c->IsColorStored());
  // A width of -1 does not count as an assigned width, so the cvWidth flag stays clear.
  c->SetWidth(-1);
  EXPECT_FALSE(c->AssignedValues() & CV(cvWidth));
  c->Title()->SetCaption(c->Title()->DefaultCaption());
  EXPECT_FALSE(c->Title()->IsCaptionStored());
  c->Title()->SetCaption(u"Full name");
  EXPECT_TRUE(c->Title()->IsCaptionStored());
  EXPECT_EQ(c->Title()->Caption(), u"Full name");

  // A copy keeps following its own grid in what the source had not assigned.
  auto copy = NewOwned<TDBGridColumns>(nullptr);
  copy->Add()->Assign(c);
  EXPECT_EQ(copy->Items(0)->Color(), clYellow);
  EXPECT_EQ(copy->Items(0)->AssignedValues(), c->AssignedValues());
  EXPECT_EQ(copy->Items(0)->FieldName(), u"Name");
}

TEST_F(DBGridTest, GridMadeColumnsWriteToTheirFields) {
  MakeData(5);
  MakeGrid(400, 200);
  TColumn* c = grid->Columns()->Items(1);
  ASSERT_FALSE(c->Stored());
  // A column that is not stored keeps no caption of its own: the text goes to the field's display
  // label and the assigned flag stays clear.
  c->Title()->SetCaption(u"Label");
  EXPECT_EQ(ds->FieldByName(u"Name")->DisplayLabel(), u"Label");
  EXPECT_FALSE(c->AssignedValues() & CV(cvTitleCaption));

  TCanvas* cv = grid->Canvas();
  // The width of a digit depends on the font, so the canvas needs the column's font before
  // measuring.
  cv->Font()->Assign(c->Font());
  const Integer zero = cv->TextWidth(u"0");
  // A width in pixels becomes a display width in characters by taking off 4 pixels and dividing by
  // the width of "0". With an 8-pixel digit the column is set to 100, and (100 - 4) / 8 gives 12.
  c->SetWidth(4 + zero * 12);
  EXPECT_EQ(ds->FieldByName(u"Name")->DisplayWidth(), 12);
}

TEST_F(DBGridTest, ColumnsBindByNameAfterTheFieldListChanges) {
  MakeData(5);
  MakeGrid(400, 200);
  grid->Columns()->SetState(csCustomized);
  // An unknown field name is no error: the column stays, its field is null and its mapped index is
  // -1.
  grid->Columns()->Add()->SetFieldName(u"Missing");
  EXPECT_EQ(grid->Columns()->Items(3)->Field(), nullptr);
  EXPECT_EQ(grid->DataLink()->GetMappedIndex(3), -1);
  ds->Close();
  ds->Open();  // new field objects
  // The columns must look their fields up again by name, since a pointer kept from before the
  // close would refer to a destroyed object.
  TField* after = grid->Columns()->Items(1)->Field();
  EXPECT_NE(after, nullptr);
  EXPECT_EQ(after, ds->FieldByName(u"Name"));
  // A user column after grid-made ones removes the grid-made ones.
  grid->Columns()->SetState(csDefault);
  EXPECT_EQ(grid->Columns()->Count(), 3);
  grid->Columns()->Add()->SetFieldName(u"Id");
  EXPECT_EQ(grid->Columns()->Count(), 1);
  EXPECT_EQ(grid->Columns()->State(), csCustomized);
}

TEST_F(DBGridTest, ColumnsStreamRoundTripAndBadStreams) {
  MakeData(5);
  MakeGrid(400, 200);
  grid->Columns()->SetState(csCustomized);
  TColumn* c = grid->Columns()->Items(2);
  c->SetColor(clAqua);
  c->SetWidth(77);
  c->SetAlignment(taCenter);
  c->Title()->SetCaption(u"Sum");
  c->PickList()->Add(u"one");
  c->SetButtonStyle(cbsEllipsis);
  auto out = NewOwned<TMemoryStream>();
  grid->Columns()->SaveToStream(out.get());

  // The customized columns are thrown away first, so the values checked below can only have come
  // from the stream.
  grid->Columns()->SetState(csDefault);
  // Writing left the position at the end; reading has to start at the beginning.
  out->SetPosition(0);
  grid->Columns()->LoadFromStream(out.get());
  ASSERT_EQ(grid->Columns()->Count(), 3);
  TColumn* r = grid->Columns()->Items(2);
  EXPECT_EQ(r->FieldName(), u"Amount");
  EXPECT_EQ(r->Color(), clAqua);
  EXPECT_EQ(r->Width(), 77);
  EXPECT_EQ(r->Alignment(), taCenter);
  EXPECT_EQ(r->Title()->Caption(), u"Sum");
  EXPECT_EQ(r->PickList()->Strings(0), u"one");
  EXPECT_EQ(r->ButtonStyle(), cbsEllipsis);
  // The pick list and the button style travel in the stream but have no flag among the assigned
  // values, so only four flags are expected.
  EXPECT_EQ(r->AssignedValues(), CV(cvColor) | CV(cvWidth) | CV(cvAlignment) | CV(cvTitleCaption));
  // The stream carries the field's name, and the loaded column has to be bound to the live field
  // again.
  EXPECT_EQ(r->Field(), ds->FieldByName(u"Amount"));

  // Every cut of the stream is refused and leaves the columns as they were.
  const Int64 size = out->GetSize();
  // Cuts are sampled every 7 bytes from 0, the empty stream, and stay below the full size, so each
  // part is truly short. Loading must be all or nothing: the old columns may be replaced only
  // after the whole stream has been read.
  for (Int64 cut = 0; cut < size; cut += 7) {
    auto part = NewOwned<TMemoryStream>();
    part->WriteBuffer(out->Memory(), cut);
    part->SetPosition(0);
    EXPECT_THROW(grid->Columns()->LoadFromStream(part.get()), EReadError) << cut;
    ASSERT_EQ(grid->Columns()->Count(), 3);
    EXPECT_EQ(grid->Columns()->Items(2)->Title()->Caption(), u"Sum");
  }

  // The grid's "Columns" property: customized columns travel, default ones write none.
  auto prop = NewOwned<TMemoryStream>();
  grid->WriteColumns(prop.get());
  // Reset first, so that the customized state seen after reading comes from the property's data.
  grid->Columns()->SetState(csDefault);
  prop->SetPosition(0);
  grid->ReadColumns(prop.get());
  EXPECT_EQ(grid->Columns()->State(), csCustomized);
  EXPECT_EQ(grid->Columns()->Items(2)->Title()->Caption(), u"Sum");
  grid->Columns()->SetState(csDefault);
  auto none = NewOwned<TMemoryStream>();
  grid->WriteColumns(none.get());
  none->SetPosition(0);
  // Reading what default columns wrote must not switch the grid to customized; it keeps its three
  // grid-made columns.
  grid->ReadColumns(none.get());
  EXPECT_EQ(grid->Columns()->State(), csDefault);
  EXPECT_EQ(grid->Columns()->Count(), 3);

  // An empty collection saves as a stream with no items.
  auto empty = NewOwned<TDBGridColumns>(nullptr);
  auto e = NewOwned<TMemoryStream>();
  empty->SaveToStream(e.get());
  // Even without items 12 bytes are written, so an empty collection differs from the empty stream
  // refused above.
  EXPECT_EQ(e->GetSize(), 12);
}

TEST_F(DBGridTest, VerticalScrollBarFollowsTheDataSet) {
  MakeData(100);
  MakeGrid(400, 100);
  // Room for exactly 20 data rows below the title (and the horizontal bar, when shown).
  for (Integer h = grid->RowHeights(0) + 20 * grid->DefaultRowHeight(); grid->VisibleRowCount() < 20; ++h) {
    grid->SetHeight(h);
    driver->PumpUntilIdle();
  }
  ASSERT_EQ(grid->VisibleRowCount(), 20);
  // The link buffers exactly as many records as there are visible data rows.
  EXPECT_EQ(grid->DataLink()->BufferCount(), 20);
  ds->MoveBy(30);
  SCROLLINFO si{};
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(grid->Handle(), SB_VERT, &si));
  EXPECT_EQ(si.nMin, 1);
  // The maximum is records + page - 1, here 100 + 20 - 1 = 119. The highest position a thumb can
  // reach is maximum - page + 1, which gives 100, the last record.
  EXPECT_EQ(si.nMax, 119);
  EXPECT_EQ(si.nPage, 20u);
  EXPECT_EQ(si.nPos, ds->RecNo());
  // The grid row without the title and the link's active record are the same position in the
  // window; the selection would sit on the wrong record if they drifted apart.
  EXPECT_EQ(grid->Row() - grid->TitleOffset(), grid->DataLink()->ActiveRecord());
}

TEST_F(DBGridTest, UnsequencedThumbAtThreePlaces) {
  // This data set gives no usable record numbers, so the thumb cannot show an exact place.
  MakeData(50, New<TUnsequencedDataSet>(nullptr));
  MakeGrid(400, 200);
  // Checks the fixed range of 0 to 4 with no page size at each call and returns the thumb: 0 at
  // the start, 2 anywhere between and 4 at the end.
  auto pos = [&] {
    SCROLLINFO si{};
    si.fMask = SIF_ALL;
    GetScrollInfo(grid->Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 4);
    EXPECT_EQ(si.nPage, 0u);
    return si.nPos;
  };
  ds->First();
  EXPECT_EQ(pos(), 0);
  ds->MoveBy(10);
  EXPECT_EQ(pos(), 2);
  ds->Last();
  EXPECT_EQ(pos(), 4);
}

TEST_F(DBGridTest, BufferCountIsTheVisibleRows) {
  // The second size is there to show that the buffer depends on the height of the grid and not on
  // the number of records.
  for (Integer rows : {100, 100000}) {
    SCOPED_TRACE(rows);
    MakeData(rows);
    MakeGrid(400, 300);
    EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleRowCount());
    ds->MoveBy(rows / 2);
    EXPECT_EQ(grid->DataLink()->BufferCount(), grid->VisibleRowCount());
    // The data set may hold one record more than the grid shows, but no more than that.
    EXPECT_LE(ds->BufferedRecordCount(), grid->VisibleRowCount() + 1);
    // Freed in the order of dependence, grid first, then source, then data set, so the next pass
    // can build all three anew.
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(ds);
  }
}

TEST_F(DBGridTest, TitleTextRectKeepsRoomForTheSortMarker) {
  MakeGrid(300, 200, false);
  TCanvas* c = grid->Canvas();
  const Integer w = c->TextWidth(u"Amount");
  const TRect cell{10, 0, 110, 20};
  struct Case {
    TAlignment a;
    TGridDrawState s;
    TRect want;
  };
  // The text keeps 3 pixels from the edge it is aligned to, and a sort marker takes another 13 on
  // the right: 110 - 3 = 107 without it, 94 with it. Centring uses what is left: for a text 40
  // wide, (100 - 40 - 13) / 2 = 23, so it runs from 33 to 73.
  for (const Case& k : {Case{taLeftJustify, 0, {13, 0, 13 + w, 20}},
                        Case{taRightJustify, 0, {107 - w, 0, 107, 20}},
                        Case{taRightJustify, gdSortMarker, {94 - w, 0, 94, 20}},
                        Case{taCenter, gdSortMarker, {10 + (100 - w - 13) / 2, 0, 10 + (100 - w - 13) / 2 + w, 20}}}) {
    EXPECT_EQ(grid->GetTitleTextRect(c, cell, k.s, u"Amount", k.a), k.want) << k.a << "/" << int(k.s);
  }
  // A long caption stops 13 + 3 pixels before the right edge.
  const TRect longRect = grid->GetTitleTextRect(c, cell, gdSortMarker, String(40, u'W'), taLeftJustify);
  // A caption too wide for the cell must be cut at 94, the limit right-aligned text also keeps, or
  // it would run under the marker.
  EXPECT_EQ(longRect.Right, 110 - 13 - 3);
}

TEST_F(DBGridTest, IndicatorImageByKindAndHighlight) {
  MakeData(10);
  MakeGrid(400, 200);
  struct Case {
    Integer kind;
    Integer image;
  };
  // The first case forces nothing, so image 0 is the grid's own choice for the active row; the
  // other kinds each map to their own image.
  for (const Case& k : {Case{kIndicatorNone, 0}, Case{kIndicatorEdit, 1}, Case{kIndicatorInsert, 2},
                        Case{kIndicatorSelected, 3}, Case{kIndicatorSelectedCurrent, 4}}) {
    grid->Kind = k.kind;
    grid->Images.clear();
    Paint(grid, {});
    ASSERT_FALSE(grid->Images.empty()) << k.kind;
    // A forced kind is the same for each row asked about, so the first image is enough.
    EXPECT_EQ(grid->Images.front(), k.image) << k.kind;
  }
  // Only the active row is marked by the plain grid.
  grid->Kind = kIndicatorNone;
  grid->Images.clear();
  Paint(grid, {});
  EXPECT_EQ(grid->Images.size(), 1u);
  EXPECT_EQ(grid->SelRow(), grid->Row());

  const TGridDrawState sel = GridDS(gdSelected);
  grid->SetDBOptions(grid->DBOptions() & ~DBGridOpt(dgAlwaysShowSelection));
  // Without the always-show option a selected cell is highlighted only while the grid has the
  // focus.
  EXPECT_EQ(grid->HighlightCell(0, 0, u"", sel), grid->Focused());
  grid->SetDBOptions(grid->DBOptions() | DBGridOpt(dgAlwaysShowSelection));
  EXPECT_TRUE(grid->HighlightCell(0, 0, u"", sel));
  EXPECT_FALSE(grid->HighlightCell(0, 0, u"", 0));
  // An update lock suppresses the highlight even for a selected cell with the always-show option
  // on.
  grid->BeginUpdate();
  EXPECT_FALSE(grid->HighlightCell(0, 0, u"", sel));
  grid->EndUpdate();
}

TEST_F(DBGridTest, CellDrawingRestoresTheActiveRecord) {
  MakeData(10);
  MakeGrid(400, 200);
  ds->MoveBy(2);
  // Drawing another row has to move the link's active record to that row for a moment; this value
  // shows whether it was put back.
  const Integer active = grid->DataLink()->ActiveRecord();
  const TRect cell = grid->CellRect(2, 5);
  // A field whose text raises shows the message; a drawing event that raises goes on, and
  // either way the link's active record is back.
  std::vector<String> seen;
  struct TSink {
    std::vector<String>* Seen;
    bool Raise = false;
    void Draw(TObject* sender, const TRect&, Integer, TColumn* column, TGridDrawState) {
      // The text is read through the column's field, so it shows which record was active at the
      // moment of the event.
      Seen->push_back(column->Field()->AsString());
      if (Raise) throw EAbort(u"stop");
    }
  } sink{&seen};
  grid->OnDrawColumnCell = TDrawColumnCellEvent(&sink, &TSink::Draw);
  grid->DoDrawCell(2, 5, cell, 0, true);
  EXPECT_EQ(seen, std::vector<String>{u"name 5"});  // grid row 5 is the window's fifth record
  EXPECT_EQ(grid->DataLink()->ActiveRecord(), active);
  sink.Raise = true;
  // The exception leaves DoDrawCell, so the active record has to be restored on that way out too.
  EXPECT_THROW(grid->DoDrawCell(2, 6, cell, 0, true), EAbort);
  EXPECT_EQ(grid->DataLink()->ActiveRecord(), active);
  // The handler points to a local object, so it is detached once this part is done.
  grid->OnDrawColumnCell = TDrawColumnCellEvent();

  struct TBadText {
    void Get(TField*, String&, bool) { throw EConvertError(u"no text"); }
  } bad;
  ds->FieldByName(u"Amount")->OnGetText = TFieldGetTextEvent(&bad, &TBadText::Get);
  // The arguments are a grid row and a data column counted from 0, unlike DoDrawCell above, which
  // takes a grid column first. Row 3 asks for a field text that raises and gets the message; row 0
  // gives the title.
  EXPECT_EQ(grid->GetCellText(3, 2), u"no text");
  EXPECT_EQ(grid->GetCellText(0, 2), u"Amount");
}

// The default writers of a data cell and of a column cell: a blank's width + 2 in from the
// side of the alignment, the field's text 2 pixels down, the column's centred in height.
TEST_F(DBGridTest, DefaultDrawingPlacesTheTextByTheAlignment) {
  MakeData(3);
  MakeGrid(400, 200);
  TCanvas* c = grid->Canvas();
  TField* name = ds->FieldByName(u"Name");
  TColumn* column = grid->Columns()->Items(1);
  const TRect cell{10, 20, 110, 40};
  const Integer dx = c->TextWidth(u" ") + 2, w = c->TextWidth(u"name 1");
  // Builds the line expected in the recorder's log. The clip rectangle ends dx before the cell's
  // right edge whatever the alignment.
  auto call = [&](Integer left, Integer top, const char* text) {
    return "TextRect(10,20," + std::to_string(110 - dx) + ",40," + std::to_string(left) + "," +
           std::to_string(top) + ",'" + text + "')";
  };
  struct Case {
    TAlignment alignment;
    bool withField;
    Integer left;
  };
  // With dx = 6 and a text 40 wide the left edges are 16 for left, 110 - 6 - 40 - 3 = 61 for right
  // and 10 + 47 - 20 = 37 for centred text.
  for (const Case& k : {Case{taLeftJustify, true, 10 + dx}, Case{taRightJustify, true, 110 - dx - w - 3},
                        Case{taCenter, true, 10 + (110 - dx - 10) / 2 - w / 2}, Case{taLeftJustify, false, 10 + dx}}) {
    SCOPED_TRACE(int(k.alignment) * 2 + k.withField);
    // Both are set because one writer is given only the field and the other is given the column.
    name->SetAlignment(k.alignment);
    column->SetAlignment(k.alignment);
    for (bool ofColumn : {false, true}) {
      TCanvasRecorder rec;
      c->SetRecorder(&rec);
      if (ofColumn)
        grid->DefaultDrawColumnCell(cell, 1, k.withField ? column : nullptr, 0);
      else
        grid->DefaultDrawDataCell(cell, k.withField ? name : nullptr, 0);
      // The recorder is a local of this pass, so the canvas must let go of it before it is
      // destroyed.
      c->SetRecorder(nullptr);
      std::vector<std::string> texts;
      // Other canvas calls are skipped, and the part from " brush" on is cut off, so the test
      // depends only on the rectangle, the position and the text.
      for (const String& line : rec.Log)
        if (line.rfind(u"TextRect(", 0) == 0) texts.push_back(StringToUTF8(line.substr(0, line.find(u" brush"))));
      const char* text = k.withField ? "name 1" : "";
      // For a cell 20 high and a text 14 high the column writer starts at 20 + 3 = 23, while the
      // data cell writer always starts at 22.
      const Integer top = ofColumn ? 20 + (cell.Height() - c->TextHeight(UTF8ToString(text))) / 2 : 22;
      EXPECT_EQ(texts, std::vector<std::string>{call(k.left, top, text)}) << ofColumn;
    }
  }
}

// The three cell writers ask for right-to-left reading only in a right-to-left grid and only
// for a field that may mirror (text, or none); numbers keep their reading order.
TEST_F(DBGridTest, CellWritersPassTheRightToLeftFlag) {
  MakeData(3);
  MakeGrid(400, 200);
  grid->Columns()->SetState(csCustomized);
  // Added after the three field columns, so its index is 3, and with no field name it has no
  // field.
  TColumn* blank = grid->Columns()->Add();
  const TRect cell{10, 20, 110, 40};
  struct Case {
    const char* name;
    TBiDiMode mode;
    Integer dataCol;  // 0 Id, 1 Name, 2 Amount, 3 a column without a field
    bool expected;
  } cases[] = {
      {"left to right, text", bdLeftToRight, 1, false},
      {"right to left, text", bdRightToLeft, 1, true},
      {"right to left, integer", bdRightToLeft, 0, false},
      {"right to left, float", bdRightToLeft, 2, false},
      {"right to left, no field", bdRightToLeft, 3, true},
      {"reading order only", bdRightToLeftReadingOnly, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    grid->SetBiDiMode(k.mode);
    TColumn* column = grid->Columns()->Items(k.dataCol);
    // Guards the table: only index 3 may be the column without a field.
    ASSERT_EQ(column == blank, k.dataCol == 3);
    grid->RightToLeftWrites.clear();
    grid->DefaultDrawDataCell(cell, column->Field(), 0);
    grid->DefaultDrawColumnCell(cell, k.dataCol, column, 0);
    // The grid column is the data column plus the indicator, and row 1 is the first record.
    grid->DoDrawCell(k.dataCol + 1, 1, cell, 0, true);
    // Each of the three calls must write exactly one text, so a missing or an extra write fails as
    // well as a wrong flag.
    EXPECT_EQ(grid->RightToLeftWrites, std::vector<bool>(3, k.expected));
  }
}

TEST_F(DBGridTest, DataSetThatLosesFieldsDrawsEmptyCells) {
  MakeData(10);
  MakeGrid(400, 200);
  // Customized columns stay when their field goes, which is what leaves a column without a field
  // to draw.
  grid->Columns()->SetState(csCustomized);
  ds->Close();
  ds->Open();
  FreeObj(ds->FieldByName(u"Amount"));
  // Painted once before the layout is renewed and once after, since a paint can come at either
  // moment and must cope with the lost field.
  Paint(grid, {});
  grid->LayoutChanged();
  Paint(grid, {});
  EXPECT_EQ(grid->Columns()->Items(2)->Field(), nullptr);
}

TEST_F(DBGridTest, KeyboardWalkAndGoldenSnapshot) {
  // Set before the grid is made, because row heights come from measured text.
  SetTextMeasurer(&TPangoTextMeasurer::Shared());
  MakeData(200);
  MakeGrid(360, 240);
  grid->SetFocus();
  driver->PumpUntilIdle();
  driver->PressKey(VK_DOWN);
  driver->PressKey(VK_DOWN);
  driver->PumpUntilIdle();
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(grid->Row(), 3);
  driver->PressKey(VK_NEXT);
  driver->PressKey(VK_NEXT);
  driver->PressKey(VK_UP);
  driver->PumpUntilIdle();
  // Each page key moves by the number of visible rows and the last key goes one back: with 10
  // visible rows the records are 3, 13, 23 and then 22, which is 2 + 2 * 10.
  EXPECT_EQ(ds->RecNo(), 2 + 2 * grid->VisibleRowCount());
  EXPECT_EQ(grid->Row() - grid->TitleOffset(), grid->DataLink()->ActiveRecord());
  // Moving the data set directly, without the keyboard, must carry the grid's row along in the
  // same way.
  ds->MoveBy(50);
  driver->PumpUntilIdle();
  EXPECT_EQ(ds->RecNo(), 52 + 2 * grid->VisibleRowCount());
  EXPECT_EQ(grid->Row() - grid->TitleOffset(), grid->DataLink()->ActiveRecord());
  // Back to record 3 near the top, so the picture does not depend on how far the page keys went.
  ds->First();
  ds->MoveBy(2);
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"grids-db-grid");
  CheckGoldenPng(BinaryPath("test-artifacts/grids-db-grid.png"), TestsSourcePath("grids/golden/db-grid.png"));
}

}  // namespace
