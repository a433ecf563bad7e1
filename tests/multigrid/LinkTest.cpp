// The grid link and the unit's text helpers.
#include "MultiGridFixture.h"
#include "sys/vcl/win/WinApi.h"

TEST(MultiGridText, NormalizeNumberText) {
  TFormatSettings czech;
  czech.DecimalSeparator = u',';
  czech.ThousandSeparator = u'\u00A0';
  TFormatSettings english;
  english.DecimalSeparator = u'.';
  english.ThousandSeparator = u',';
  struct Case {
    const TFormatSettings* fs;
    String in, out;
  };
  const Case cases[] = {
      {&czech, u" 1\u00A0234.5 ", u"1234,5"},
      {&czech, u"1,5", u"1,5"},
      {&czech, u"", u"0"},
      {&czech, u" \t ", u"0"},
      {&czech, u"-", u"-0"},
      {&english, u"1,234.5", u"1234.5"},
      {&english, u"7", u"7"},
  };
  for (const Case& k : cases) EXPECT_EQ(NormalizeNumberText(k.in, *k.fs), k.out) << StringToUTF8(k.in);
}

TEST(MultiGridText, ReplaceAllAndRemoveChar) {
  struct Case {
    String text, from, to, out;
  };
  const Case cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},
      {u"abc", u"", u"x", u"abc"},
      {u"a.b.c", u".", u"..", u"a..b..c"},
      {u"Aa", u"a", u"", u"A"},
  };
  for (const Case& k : cases) EXPECT_EQ(ReplaceAll(k.text, k.from, k.to), k.out) << StringToUTF8(k.text);
  EXPECT_EQ(RemoveChar(u"1 2 3 ", u' '), u"123");
  EXPECT_EQ(RemoveChar(u"", u' '), u"");
}

TEST_F(MultiGridFixture, ColumnWidthsText) {
  MakeGrid();
  AddColumn(u"A", 0, 0, 0)->SetWidth(80);
  AddColumn(u"B", 0, 0, 1)->SetElastic(true);
  auto* c = AddColumn(u"C", 0, 0, 2);
  c->SetWidth(50);
  EXPECT_EQ(GetColumnWidthsText(grid), u"A=80;C=50;");
  c->SetVisible(false);
  EXPECT_EQ(GetColumnWidthsText(grid), u"A=80;C=50;");
  c->SetVisible(true);

  // Names match ignoring case; unknown names and broken entries are skipped one by one.
  SetColumnWidthsText(grid, u"a=90;X=5;");
  EXPECT_EQ(grid->ColumnByName(u"A")->Width(), 90);
  SetColumnWidthsText(grid, u";;C;=7;C=x;C=-4;A==3;C=55");
  EXPECT_EQ(c->Width(), 55);
  EXPECT_EQ(grid->ColumnByName(u"A")->Width(), 90);

  // The default setting is taken when loading ends and can be applied again.
  grid->BeginLoading();
  grid->EndLoading();
  EXPECT_EQ(grid->DefaultSetting(), u"A=90;C=55;");
  SetColumnWidthsText(grid, u"A=1;C=2;");
  grid->RestoreFromDefaultSetting();
  EXPECT_EQ(GetColumnWidthsText(grid), u"A=90;C=55;");

  // Only elastic columns: an empty text.
  grid->ClearColums();
  AddColumn(u"E", 0, 0, 0)->SetElastic(true);
  EXPECT_EQ(GetColumnWidthsText(grid), u"");
}

// Stored widths beyond any screen are taken at the widest sane width, so the row's geometry
// stays in order; negative and broken widths change nothing.
TEST_F(MultiGridFixture, ColumnWidthsTextBoundsHugeWidths) {
  MakeData(3);
  MakeGrid();
  const char16_t* names[] = {u"Alpha", u"beta", u"Gamma", u"Delta"};
  for (int i = 0; i < 4; ++i) AddColumn(names[i], 0, 0, i, u"Name")->SetWidth(40);
  grid->ColumnByName(u"Delta")->SetElastic(true);
  const struct {
    const char16_t* Text;
    Integer Alpha, Beta, Gamma;
  } cases[] = {
      {u"Alpha=2147483647;beta=2147483647;Gamma=2147483647;", MaxStoredColumnWidth, MaxStoredColumnWidth,
       MaxStoredColumnWidth},
      {u"alpha=99999999999;beta=8193;gamma=8192;", 40, MaxStoredColumnWidth, MaxStoredColumnWidth},
      {u"Alpha=-2147483648;beta=-1;Gamma= 77 ;", 40, 40, 77},
      {u"Alpha=1e9;beta=;Gamma=12px", 40, 40, 40},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 3; ++i) grid->ColumnByName(names[i])->SetWidth(40);
    SetColumnWidthsText(grid, c.Text);
    TPmMultiGridCustomColumn* alpha = grid->ColumnByName(u"Alpha");
    TPmMultiGridCustomColumn* beta = grid->ColumnByName(u"beta");
    TPmMultiGridCustomColumn* gamma = grid->ColumnByName(u"Gamma");
    TPmMultiGridCustomColumn* delta = grid->ColumnByName(u"Delta");
    EXPECT_EQ(alpha->Width(), c.Alpha) << U8(c.Text);
    EXPECT_EQ(beta->Width(), c.Beta) << U8(c.Text);
    EXPECT_EQ(gamma->Width(), c.Gamma) << U8(c.Text);
    // Laid out in order, left to right, the elastic column at least 3 wide.
    const Integer line = grid->HasOption(TPmMultiGridOption::goColLines) ? 1 : 0;
    EXPECT_EQ(alpha->Left(), 0);
    EXPECT_EQ(beta->Left(), alpha->Left() + alpha->Width() + line);
    EXPECT_EQ(gamma->Left(), beta->Left() + beta->Width() + line);
    EXPECT_EQ(delta->Left(), gamma->Left() + gamma->Width() + line);
    EXPECT_GE(delta->Width(), 3);
    grid->Repaint();
    driver->PumpUntilIdle();
  }
}

TEST_F(MultiGridFixture, CaptionTextWidthAddsAMargin) {
  MakeGrid();
  const Integer x = grid->MeasureWithFont([](TCanvas* c) { return c->TextWidth(u"X"); });
  const Integer text = grid->MeasureWithFont([](TCanvas* c) { return c->TextWidth(u"Název"); });
  EXPECT_EQ(CaptionTextWidth(grid, u"Název"), text + std::max(x, 10));
}

TEST_F(MultiGridFixture, LinkResetAndUpdateData) {
  MakeData(2);
  MakeGrid();
  auto* name = AddColumn(u"Name", 0, 0, 0, u"Name");
  TPmGridLink* link = grid->DataLink();
  // Not modified: the reset cancels the edit.
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"changed");
  link->Reset();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"row 1");
  // Modified: the record is read again and the edit stays.
  ds->Edit();
  link->Modified();
  link->Reset();
  EXPECT_EQ(ds->State(), dsEdit);
  // An update without a modified edit text writes nothing and still clears the flag.
  link->UpdateRecord();
  EXPECT_FALSE(link->IsModified());
  EXPECT_FALSE(link->InUpdateData());
  ds->Cancel();
  EXPECT_EQ(name->Text(), u"row 1");

  // The data-link control switch is the link's.
  IPtr<IPmDataLinkControl> control;
  ASSERT_TRUE(Supports(static_cast<TObject*>(grid), control));
  EXPECT_TRUE(control->IsDataLinkBound());
  control->SetDataLinkEnabled(false);
  EXPECT_FALSE(link->GetEnabled());
  EXPECT_FALSE(control->GetDataLinkEnabled());
  control->SetDataLinkEnabled(true);
}

TEST_F(MultiGridFixture, RemovePendingMessageKeepsAQuit) {
  MakeGrid();
  const HWND wnd = grid->Handle();
  RemovePendingMessage(wnd, WM_USER + 1);
  PostMessage(wnd, WM_USER + 1, 0, 0);
  PostMessage(wnd, WM_USER + 1, 0, 0);
  RemovePendingMessage(wnd, WM_USER + 1);
  MSG msg{};
  EXPECT_TRUE(PeekMessage(&msg, wnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, wnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(GetShiftState(), 0);
}
