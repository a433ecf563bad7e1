// The data-aware grid over structured fields (multi-row titles, expand buttons, columns that
// move with their elements), field reordering by grid-made columns, the designer's hit test,
// a column's own popup menu, input-method settings on focus and the classic raised edges.
#include <filesystem>
#include <fstream>

#include "DBGridFixture.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Makes the protected drag, sizing, mouse and layout members callable, so the tests can feed them
// exact coordinates and inspect what they hand back through reference parameters.
class TStructProbeGrid : public TNVclDBGrid {
 public:
  using TNVclDBGrid::TNVclDBGrid;
  using TNVclCustomDBGrid::BeginColumnDrag;
  using TNVclCustomDBGrid::CalcSizingState;
  using TNVclCustomDBGrid::CheckColumnDrag;
  using TNVclCustomDBGrid::EndColumnDrag;
  using TNVclCustomDBGrid::MouseDown;
  using TNVclCustomDBGrid::MouseUp;
  using TNVclCustomGrid::CalcDrawInfo;
  using TNVclCustomGrid::GetHotTrackRect;
  // Switches the design state on the grid alone, with no designer attached.
  void SetDesigning(bool AOn) { SetComponentState(csDesigning, AOn); }
};

// Records the styled writer's calls.
class TStyledTitleGrid : public TNVclDBGrid {
 public:
  using TNVclDBGrid::TNVclDBGrid;
  struct Call {
    String Text;
    bool Title;
    TTextFormat Format;
    TColor Font;
  };
  std::vector<Call> Calls;

 protected:
  // Records the font colour before the inherited drawing runs, so a Call holds what the grid had
  // set up for the text.
  void DrawStyleCellText(TCanvas* ACanvas, TRect& ARect, const String& AText, bool ATitle,
                         TTextFormat AFormat) override {
    Calls.push_back({AText, ATitle, AFormat, ACanvas->Font()->Color()});
    TNVclDBGrid::DrawStyleCellText(ACanvas, ARect, AText, ATitle, AFormat);
  }
  // Answers a system colour, the case in which the caption is expected to come out black.
  TColor GetStyledTitleFontColor(TColumn*) override { return clBtnText; }
};

// Id, Addr (Street, City), Name: the address is a structured field.
class DBGridStructuredTest : public DBGridFixture {
 public:
  // The structured grid is linked to the source and data set that the base fixture frees, so it
  // has to go first.
  void TearDown() override {
    FreeAndNil(sgrid);
    DBGridFixture::TearDown();
  }
  // Creates the fields by hand before opening, then a grid over them. It overwrites ds, source and
  // sgrid, so a test calling it twice must free the old ones first.
  void MakeStructured(bool objectView = true) {
    ds = New<TTestDataSet>(nullptr);
    ds->AddColumn(u"Id", ftInteger);
    // The dotted names are the full names of the element fields made below, which is how Street
    // and City under Addr find their values.
    ds->AddColumn(u"Addr.Street", ftString, 20);
    ds->AddColumn(u"Addr.City", ftString, 20);
    ds->AddColumn(u"Name", ftString, 20);
    for (Integer i = 1; i <= 5; ++i)
      ds->AddRow({Variant(i), Variant(String(u"street ") + IntToStr(i)), Variant(String(u"city ") + IntToStr(i)),
                  Variant(String(u"name ") + IntToStr(i))});
    auto field = [&](TField* f, const Char* name, TObjectField* parent = nullptr) {
      f->SetFieldName(name);
      f->SetParentField(parent);
      f->SetDataSet(ds);
      return f;
    };
    field(New<TIntegerField>(ds), u"Id");
    // The cast is sound because the helper returns the very pointer it was given.
    addr = static_cast<TADTField*>(field(New<TADTField>(ds), u"Addr"));
    for (const Char* n : {u"Street", u"City"}) {
      auto* s = New<TStringField>(ds);
      s->SetSize(20);
      field(s, n, addr);
    }
    auto* name = New<TStringField>(ds);
    name->SetSize(20);
    field(name, u"Name");
    ds->SetObjectView(objectView);
    ds->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(ds);
    sgrid = New<TStructProbeGrid>(form);
    sgrid->SetBounds(0, 0, 460, 200);
    sgrid->SetParent(form);
    sgrid->HandleNeeded();
    sgrid->SetDataSource(source);
    sgrid->SetFocus();
    driver->PumpUntilIdle();
  }
  // Lists every column in order, including those not showing, such as an expanded structured
  // column.
  std::vector<String> Names() {
    std::vector<String> out;
    for (Integer i = 0; i < sgrid->Columns()->Count(); ++i) out.push_back(sgrid->Columns()->Items(i)->FieldName());
    return out;
  }
  TColumn* Col(const String& name) {
    for (Integer i = 0; i < sgrid->Columns()->Count(); ++i)
      if (sgrid->Columns()->Items(i)->FieldName() == name) return sgrid->Columns()->Items(i);
    return nullptr;
  }
  // Gives the grid's column index, which also counts the indicator. The name must exist, since Col
  // answers null for an unknown one.
  Integer RawOf(const String& name) { return sgrid->DataToRawColumn(Col(name)->Index()); }
  TADTField* addr = nullptr;
  TStructProbeGrid* sgrid = nullptr;
};

TEST_F(DBGridStructuredTest, ElementsShowUnderTheirStructuredColumn) {
  MakeStructured();
  EXPECT_EQ(ds->FieldByName(u"Addr.City")->FullName(), u"Addr.City");
  EXPECT_EQ(Names(), (std::vector<String>{u"Id", u"Addr", u"Addr.Street", u"Addr.City", u"Name"}));
  struct Case {
    const Char* name;
    Integer depth;
    const Char* parent;
    bool showing;
  };
  auto check = [&](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      TColumn* col = Col(c.name);
      ASSERT_NE(col, nullptr) << StringToUTF8(c.name);
      EXPECT_EQ(col->Depth(), c.depth) << StringToUTF8(c.name);
      EXPECT_EQ(col->ParentColumn(), c.parent ? Col(c.parent) : nullptr) << StringToUTF8(c.name);
      EXPECT_EQ(col->Showing(), c.showing) << StringToUTF8(c.name);
    }
  };
  // An expanded structured column does not show itself; its elements stand one level deeper and
  // show in its place.
  check({{u"Id", 0, nullptr, true},
         {u"Addr", 0, nullptr, false},
         {u"Addr.Street", 1, u"Addr", true},
         {u"Addr.City", 1, u"Addr", true},
         {u"Name", 0, nullptr, true}});
  EXPECT_TRUE(Col(u"Addr")->Expandable());
  // Two levels of captions need two title rows, and both are fixed.
  EXPECT_EQ(sgrid->TitleOffset(), 2);
  EXPECT_EQ(sgrid->FixedRows(), 2);
  // Five columns and the indicator. Addr keeps its grid column even while it is not showing.
  EXPECT_EQ(sgrid->ColCount(), 6);

  // Collapsed, the structured column stands for its elements and the titles take one row.
  Col(u"Addr")->SetExpanded(false);
  driver->PumpUntilIdle();
  check({{u"Addr", 0, nullptr, true}, {u"Addr.Street", 1, u"Addr", false}, {u"Addr.City", 1, u"Addr", false}});
  EXPECT_EQ(sgrid->TitleOffset(), 1);
  // A hidden parent hides its elements too.
  Col(u"Addr")->SetExpanded(true);
  Col(u"Addr")->SetVisible(false);
  EXPECT_FALSE(Col(u"Addr.City")->Visible());
  // A column that is not visible reports width -1.
  EXPECT_EQ(Col(u"Addr.City")->Width(), -1);

  // Without the object view the titles keep one row.
  FreeAndNil(sgrid);
  // Same order as in TearDown: the grid, then the source, then the data set.
  FreeAndNil(source);
  FreeAndNil(ds);
  MakeStructured(false);
  EXPECT_EQ(sgrid->TitleOffset(), 1);
  // The current column gone with a collapse moves to the structured one; an expand moves it
  // on to the first element.
  sgrid->SetCol(RawOf(u"Addr.City"));
  Col(u"Addr")->SetExpanded(false);
  driver->PumpUntilIdle();
  EXPECT_EQ(sgrid->Col(), RawOf(u"Addr"));
  Col(u"Addr")->SetExpanded(true);
  driver->PumpUntilIdle();
  EXPECT_EQ(sgrid->Col(), RawOf(u"Addr.Street"));
  // Another layout keeps the current column.
  sgrid->TitleFont()->SetSize(sgrid->TitleFont()->Size() + 2);
  driver->PumpUntilIdle();
  EXPECT_EQ(sgrid->Col(), RawOf(u"Addr.Street"));
}

TEST_F(DBGridStructuredTest, StructuredCaptionSpansItsElementsAndExpands) {
  MakeStructured();
  TGridDrawInfo info;
  sgrid->CalcDrawInfo(info);
  // Captions end one grid line above the bottom of their cell, so the line is subtracted in the
  // comparisons below.
  const Integer line = info.Vert.EffectiveLineWidth;
  TColumn* master = nullptr;
  // The structured caption spans its elements' cells on the first title row.
  TRect r = sgrid->CalcTitleRect(Col(u"Addr.City"), 0, master);
  // The last argument returns the column whose caption covers the asked row. For City on row 0
  // that is Addr, on row 1 City itself.
  EXPECT_EQ(master, Col(u"Addr"));
  const TRect street = sgrid->CellRect(RawOf(u"Addr.Street"), 0), city = sgrid->CellRect(RawOf(u"Addr.City"), 0);
  EXPECT_EQ(r.Left, street.Left);
  EXPECT_EQ(r.Right, city.Right);
  EXPECT_EQ(r.Bottom, street.Bottom - line);
  // An element's caption is its own cell on the second row.
  r = sgrid->CalcTitleRect(Col(u"Addr.City"), 1, master);
  EXPECT_EQ(master, Col(u"Addr.City"));
  EXPECT_EQ(r.Top, sgrid->CellRect(RawOf(u"Addr.City"), 1).Top);
  // A plain column's caption reaches down to the last title row.
  r = sgrid->CalcTitleRect(Col(u"Id"), 1, master);
  EXPECT_EQ(master, Col(u"Id"));
  EXPECT_EQ(r.Top, sgrid->CellRect(RawOf(u"Id"), 0).Top);
  EXPECT_EQ(r.Bottom, sgrid->CellRect(RawOf(u"Id"), 1).Bottom - line);
  // The caption is hot-tracked and pressed as one block.
  const TGridRect hot = sgrid->GetHotTrackRect(TGridCoord{RawOf(u"Addr.City"), 0});
  // The hot rectangle is in grid coordinates: pointing at City alone covers Street to City.
  EXPECT_EQ(hot.Left, RawOf(u"Addr.Street"));
  EXPECT_EQ(hot.Right, RawOf(u"Addr.City"));

  // Its expand button at the right end of the caption collapses and expands it.
  r = sgrid->CalcTitleRect(Col(u"Addr.Street"), 0, master);
  // Three pixels in from the right end at mid-height lies on the button. The same distance from
  // the left end is plain caption.
  const TPoint button{r.Right - 3, (r.Top + r.Bottom) / 2};
  EXPECT_TRUE(sgrid->PtInExpandButton(button.X, button.Y, master));
  EXPECT_EQ(master, Col(u"Addr"));
  EXPECT_FALSE(sgrid->PtInExpandButton(r.Left + 3, button.Y, master));
  sgrid->MouseDown(mbLeft, 0, button.X, button.Y);
  sgrid->MouseUp(mbLeft, 0, button.X, button.Y);
  driver->PumpUntilIdle();
  EXPECT_FALSE(Col(u"Addr")->Expanded());
  EXPECT_TRUE(Col(u"Addr")->Showing());
  // The click is used up by the button and starts no edit.
  EXPECT_EQ(ds->State(), dsBrowse);
}

TEST_F(DBGridStructuredTest, ElementCaptionsAreNoSizingBordersAboveTheirLevel) {
  MakeStructured();
  // Without this option a border could not be sized and the cases would prove nothing.
  sgrid->SetDBOptions(sgrid->DBOptions() | DBGridOpt(dgColumnResize));
  const TRect street1 = sgrid->CellRect(RawOf(u"Addr.Street"), 1);
  const TRect id1 = sgrid->CellRect(RawOf(u"Id"), 1);
  struct Case {
    TPoint at;
    TGridState want;
  };
  // All three points lie one pixel inside a right edge. Street's edge sizes on row 1, but on row 0
  // it is the middle of Addr's caption and does not. Id has no parent, so its edge sizes on row 0
  // as well.
  for (const Case& c : {Case{{street1.Right - 1, street1.Top + 3}, gsColSizing},
                        Case{{street1.Right - 1, sgrid->CellRect(RawOf(u"Addr.Street"), 0).Top + 3}, gsNormal},
                        Case{{id1.Right - 1, sgrid->CellRect(RawOf(u"Id"), 0).Top + 3}, gsColSizing}}) {
    TGridDrawInfo info;
    sgrid->CalcDrawInfo(info);
    // Starts at gsNormal, so a point that is no border has to leave it unchanged.
    TGridState state = gsNormal;
    Integer index = 0, pos = 0, ofs = 0;
    sgrid->CalcSizingState(c.at.X, c.at.Y, state, index, pos, ofs, info);
    EXPECT_EQ(state, c.want) << c.at.X << "," << c.at.Y;
  }
}

TEST_F(DBGridStructuredTest, DraggedColumnsStayAmongTheirSiblings) {
  MakeStructured();
  // The height picks the level: y1 is on the elements' title row, y0 on the structured caption
  // above it.
  const Integer y1 = sgrid->CellRect(RawOf(u"Addr.City"), 1).Top + 2;
  const Integer y0 = sgrid->CellRect(RawOf(u"Addr.City"), 0).Top + 2;
  // Pressing the structured caption drags the structured column itself.
  Integer origin = RawOf(u"Addr.City"), dest = origin;
  // Both indexes are rewritten: the press was over City, but on row 0 it takes hold of Addr.
  ASSERT_TRUE(sgrid->BeginColumnDrag(origin, dest, TPoint{0, y0}));
  EXPECT_EQ(origin, RawOf(u"Addr"));
  EXPECT_EQ(dest, RawOf(u"Addr"));
  // Moving right over a column with elements goes past all of them.
  dest = RawOf(u"Name");
  sgrid->CheckColumnDrag(origin, dest, TPoint{0, y0});
  EXPECT_EQ(dest, RawOf(u"Name"));
  dest = RawOf(u"Id");
  sgrid->CheckColumnDrag(origin, dest, TPoint{0, y0});
  EXPECT_EQ(dest, RawOf(u"Id"));
  // Ends the recorded drag, so the next one starts fresh with another column.
  sgrid->EndColumnDrag(origin, dest, TPoint{0, y0});

  // An element snaps back into its parent's block.
  origin = RawOf(u"Addr.City");
  dest = origin;
  ASSERT_TRUE(sgrid->BeginColumnDrag(origin, dest, TPoint{0, y1}));
  EXPECT_EQ(origin, RawOf(u"Addr.City"));
  struct Case {
    const Char* over;
    const Char* lands;
  };
  // City may land only on the places of Street and City. Name lies to the right and gives City's
  // own place, Id lies to the left and gives Street's, and Street is allowed as it is.
  for (const Case& c : {Case{u"Name", u"Addr.City"}, Case{u"Id", u"Addr.Street"}, Case{u"Addr.Street", u"Addr.Street"}}) {
    dest = RawOf(c.over);
    sgrid->CheckColumnDrag(origin, dest, TPoint{0, y1});
    EXPECT_EQ(dest, RawOf(c.lands)) << StringToUTF8(c.over);
  }
  sgrid->EndColumnDrag(origin, dest, TPoint{0, y1});
  // No drag recorded: the base's answer stands.
  dest = RawOf(u"Name");
  sgrid->CheckColumnDrag(origin, dest, TPoint{0, y1});
  EXPECT_EQ(dest, RawOf(u"Name"));
}

TEST_F(DBGridStructuredTest, StoredColumnsMoveWithTheirElements) {
  MakeStructured();
  // Grid-made columns move their fields, a structured one with its elements.
  Col(u"Addr")->SetIndex(4);
  driver->PumpUntilIdle();
  // Index 4 was Name's place. The block of three ends there, so Addr itself lands at 2 with its
  // elements at 3 and 4.
  EXPECT_EQ(Names(), (std::vector<String>{u"Id", u"Name", u"Addr", u"Addr.Street", u"Addr.City"}));
  EXPECT_EQ(Col(u"Addr.City")->ParentColumn(), Col(u"Addr"));
  Col(u"Addr")->SetIndex(0);
  driver->PumpUntilIdle();
  EXPECT_EQ(Names(), (std::vector<String>{u"Addr", u"Addr.Street", u"Addr.City", u"Id", u"Name"}));

  // From here the columns are stored ones, and the same moves must give the same orders.
  sgrid->Columns()->SetState(csCustomized);
  driver->PumpUntilIdle();
  ASSERT_EQ(Names(), (std::vector<String>{u"Addr", u"Addr.Street", u"Addr.City", u"Id", u"Name"}));
  Col(u"Addr")->SetIndex(4);
  // Read without pumping, unlike above: stored columns are in their new order as soon as SetIndex
  // returns.
  EXPECT_EQ(Names(), (std::vector<String>{u"Id", u"Name", u"Addr", u"Addr.Street", u"Addr.City"}));
  Col(u"Addr")->SetIndex(0);
  EXPECT_EQ(Names(), (std::vector<String>{u"Addr", u"Addr.Street", u"Addr.City", u"Id", u"Name"}));
  // An element alone moves alone.
  Col(u"Addr.City")->SetIndex(1);
  EXPECT_EQ(Names(), (std::vector<String>{u"Addr", u"Addr.City", u"Addr.Street", u"Id", u"Name"}));
  EXPECT_EQ(sgrid->ColCount(), 6);
}

TEST_F(DBGridStructuredTest, GridMadeColumnsReorderTheFields) {
  MakeData(5);
  MakeGrid(400, 200);
  // Only meaningful for columns the grid made itself, hence the check before the move.
  ASSERT_EQ(grid->Columns()->State(), csDefault);
  grid->Columns()->Items(2)->SetIndex(0);
  driver->PumpUntilIdle();
  std::vector<String> fields, columns;
  for (TField* f : ds->Fields()->List()) fields.push_back(f->FieldName());
  for (Integer i = 0; i < grid->Columns()->Count(); ++i) columns.push_back(grid->Columns()->Items(i)->FieldName());
  EXPECT_EQ(fields, (std::vector<String>{u"Amount", u"Id", u"Name"}));
  // The columns follow the new field order, so both lists agree.
  EXPECT_EQ(columns, fields);
  // Moving a field must not mix up the values: the first record still has 1 * 1.5.
  EXPECT_EQ(ds->FieldByName(u"Amount")->AsFloat(), 1.5);
}

TEST_F(DBGridStructuredTest, DesignerGetsTheMouseUnlessColumnsAreCustomized) {
  MakeStructured();
  TColumn* master = nullptr;
  const TRect r = sgrid->CalcTitleRect(Col(u"Addr.Street"), 0, master);
  // Inside the button, away from the sizing border.
  const TPoint button{r.Right - GetSystemMetrics(SM_CXHSCROLL) / 2, (r.Top + r.Bottom) / 2};
  const TRect id = sgrid->CellRect(RawOf(u"Id"), 1);
  // Persistent fields of an open data set, default columns: the designer keeps the mouse.
  EXPECT_FALSE(sgrid->DesignHitTest(button.X, button.Y));
  sgrid->Columns()->SetState(csCustomized);
  driver->PumpUntilIdle();
  // With customized columns the expand button works at design time, while a spot inside Id's
  // caption still belongs to the designer.
  EXPECT_TRUE(sgrid->DesignHitTest(button.X, button.Y));
  EXPECT_FALSE(sgrid->DesignHitTest(id.Left + 5, id.Top + 3));
  ds->Close();
  // The same button point stops answering once the data set is closed.
  EXPECT_FALSE(sgrid->DesignHitTest(button.X, button.Y));
}

TEST_F(DBGridStructuredTest, DesignTimeCursorIsTheArrowOverDefaultColumns) {
  MakeData(5);
  // MakeGrid would give a TInputDBGrid, which cannot be switched to design state.
  sgrid = New<TStructProbeGrid>(form);
  sgrid->SetBounds(0, 0, 400, 200);
  sgrid->SetParent(form);
  sgrid->SetDataSource(source);
  driver->PumpUntilIdle();
  sgrid->SetDesigning(true);
  const TRect title = sgrid->CellRect(1, 0);
  // Moves the mouse over the grid and reads back the cursor that the headless GUI recorded for the
  // form's window.
  auto cursorAt = [&](TPoint p) {
    driver->MouseMove(sgrid, p);
    return HeadlessCounters()->Windows[form->Handle()].Cursor;
  };
  // Fields made by the data set and default columns: the designer's arrow, even on a border.
  EXPECT_EQ(cursorAt({title.Right, 5}), crArrow);
  EXPECT_FALSE(sgrid->DesignHitTest(title.Right, 5));
  sgrid->Columns()->SetState(csCustomized);
  driver->PumpUntilIdle();
  // The same border point now offers sizing, and the hit test agrees with the cursor.
  EXPECT_EQ(cursorAt({title.Right, 5}), crHSplit);
  EXPECT_TRUE(sgrid->DesignHitTest(title.Right, 5));
  sgrid->SetDesigning(false);
}

TEST_F(DBGridStructuredTest, ColumnPopupMenuOnRightButtonRelease) {
  MakeData(5);
  MakeGrid(400, 200);
  auto* menu = New<TPopupMenu>(form);
  Integer shown = 0;
  menu->OnPopup = TNotifyEvent(&shown, +[](void* n, TObject*) { ++*static_cast<Integer*>(n); });
  // Item 1 is grid column 2, since the indicator takes column 0.
  grid->Columns()->Items(1)->SetPopupMenu(menu);
  auto release = [&](Integer col, Integer row) {
    const TRect r = grid->CellRect(col, row);
    // Sends only the release, which must be enough to open the menu.
    return SendMessage(grid->Handle(), WM_RBUTTONUP, 0, MakeLParam(r.Left + 3, r.Top + 3));
  };
  struct Case {
    Integer col, row;
    bool autoPopup;
    Integer shown;
  };
  // The last number is a running total. A data cell and the title of column 2 each open the menu;
  // a column without a menu, the indicator and a menu with AutoPopup off leave the total at 2.
  for (const Case& c : {Case{2, 2, true, 1}, Case{2, 0, true, 2}, Case{1, 2, true, 2}, Case{0, 2, true, 2},
                        Case{2, 2, false, 2}}) {
    menu->AutoPopup = c.autoPopup;
    release(c.col, c.row);
    EXPECT_EQ(shown, c.shown) << c.col << "," << c.row;
    // Closes the menu so that the next case does not start with one still open.
    CloseActivePopupMenu();
  }
  EXPECT_EQ(menu->PopupComponent, grid);
  // The menu going drops it from the column.
  FreeObj(menu);
  EXPECT_EQ(grid->Columns()->Items(1)->PopupMenu(), nullptr);
}

TEST_F(DBGridStructuredTest, FocusFromOutsideHandsTheColumnImeToTheEditor) {
  MakeData(5);
  MakeGrid(400, 200, DBGridOpt(dgEditing));
  auto* other = New<TEdit>(form);
  other->SetParent(form);
  other->SetBounds(0, 250, 100, 20);
  grid->SetCol(2);
  // Opens the editor once, so that it exists before the focus leaves.
  driver->PressKey(VK_F2);
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  other->SetFocus();
  driver->PumpUntilIdle();
  // Set while the focus is elsewhere, so the values can reach the editor only when the grid gets
  // the focus back.
  grid->Columns()->Items(1)->SetImeName(u"Pinyin");
  grid->Columns()->Items(1)->SetImeMode(imChinese);
  grid->SetFocus();
  driver->PumpUntilIdle();
  EXPECT_EQ(editor->ImeName, u"Pinyin");
  EXPECT_EQ(editor->ImeMode, imChinese);
  EXPECT_TRUE(grid->NeedRestoreImeName());
  // The start of a composition opens the editor.
  grid->SetEditorMode(false);
  // The editor has to be closed here, or the check after the message would pass without it.
  ASSERT_FALSE(grid->EditorMode());
  SendMessage(grid->Handle(), 0x010D, 0, 0);
  EXPECT_TRUE(grid->EditorMode());
  FreeObj(other);
}

TEST_F(DBGridStructuredTest, LoadedStyleDrawsTitlesWithTheStyledWriter) {
  MakeData(3);
  auto* g = New<TStyledTitleGrid>(form);
  g->SetBounds(0, 0, 400, 150);
  g->SetParent(form);
  g->SetDataSource(source);
  g->Columns()->SetState(csCustomized);
  // Amount is aligned right so that the two captions checked below need different formats.
  g->Columns()->Items(2)->SetAlignment(taRightJustify);
  driver->PumpUntilIdle();
  // Clears the record and repaints at once, so Calls holds a single painting.
  auto paint = [&] {
    g->Calls.clear();
    g->Invalidate();
    UpdateWindow(g->Handle());
  };
  paint();
  // Without a loaded style the titles do not go through the styled writer.
  EXPECT_TRUE(g->Calls.empty());

  const std::string path = ProcessFilePath("style/dbgrid-titles.vsf");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(path, std::ios::binary) << "[style]\nname = DBGridTitles\n[end]\n";
  TOwned<TCustomStyle> style = NewOwned<TCustomStyle>();
  style->LoadFromFile(UTF8ToString(path));
  TStyleManager::SetStyle(style.get());
  paint();
  // Reset before the checks: a failed ASSERT leaves the function, and the style object dies with
  // it while the manager would still point to it.
  TStyleManager::SetStyle(nullptr);
  const TTextFormat common = TextFormat({tfEndEllipsis, tfSingleLine, tfVerticalCenter});
  struct Case {
    const Char* text;
    TTextFormat format;
  };
  for (const Case& c : {Case{u"Name", common | TextFormat({tfLeft})}, Case{u"Amount", common | TextFormat({tfRight})}}) {
    // Data cells may be recorded too, so the title is looked up by its text. "Name" differs from
    // the cells' "name 1".
    auto it = std::find_if(g->Calls.begin(), g->Calls.end(), [&](const auto& k) { return k.Text == c.text; });
    ASSERT_NE(it, g->Calls.end()) << StringToUTF8(c.text);
    EXPECT_TRUE(it->Title);
    EXPECT_EQ(it->Format, c.format) << StringToUTF8(c.text);
    // A system colour is no colour of its own: the caption is black.
    EXPECT_EQ(it->Font, clBlack);
  }
  // No fixture member holds this grid, so it is freed here, before TearDown frees the source it is
  // linked to.
  FreeObj(g);
}

TEST_F(DBGridStructuredTest, ClassicLookRaisesFixedCells) {
  MakeData(5);
  MakeGrid(400, 200);
  TColumn* master = nullptr;
  const TRect title = grid->CalcTitleRect(grid->Columns()->Items(0), 0, master);
  // Repaints before each reading, so a drawing style set just before is already on the window.
  auto pixel = [&](Integer x, Integer y) {
    grid->Invalidate();
    UpdateWindow(grid->Handle());
    HDC dc = GetDC(grid->Handle());
    const TColor p = GetPixel(dc, x, y);
    ReleaseDC(grid->Handle(), dc);
    return p;
  };
  // The middle of the caption keeps the reading away from the left and right edges.
  const Integer x = (title.Left + title.Right) / 2;
  // GetPixel returns real colour values, so the system colours must be resolved before comparing.
  const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
  // The counter-check: before the classic style is set, the bottom edge has no shadow, so the
  // match after it comes from the style.
  EXPECT_NE(pixel(x, title.Bottom - 1), shadow);
  grid->SetDrawingStyle(gdsClassic);
  EXPECT_EQ(pixel(x, title.Bottom - 1), shadow);
  // Light on top and shadow at the bottom make the cell look raised.
  EXPECT_EQ(pixel(x, title.Top), light);
}

}  // namespace
