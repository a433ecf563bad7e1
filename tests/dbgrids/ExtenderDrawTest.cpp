// Extended cells drawn on the recorder: percent bars, signed values, colours and styles,
// check boxes and the two-field column of the system.
#include <gtest/gtest.h>

#include <cmath>

#include "DBGridsFixture.h"
#include "controls/iDatasetDataProtection.h"
#include "sys/vcl/gfx/Canvas.h"

namespace {

class ExtenderDrawTest : public DBGridsFixture {
 public:
  void SetUp() override {
    DBGridsFixture::SetUp();
    MakeData();
    MakeGrid();
    driver->PumpUntilIdle();
  }
  // Adds a column with no field name of its own and gives the field to the extender instead. Every
  // call adds another column, so a test that calls it in a loop keeps the earlier ones on the
  // grid.
  TPmColExtender* Extender(TPmUserDefColDisplayType AType, const String& AField = String()) {
    TPmColExtender* ext = AddColumn()->ColExtender();
    ext->SetFieldName(AField);
    ext->SetDisplayType(AType);
    ext->SetActive(true);
    return ext;
  }
  // The calls named of the extender's drawing of a row's cell (the current one's by default), state suffixes
  // cut unless asked; drawn inside a paint of the grid, as the grid draws it.
  std::vector<std::string> Draw(TPmColExtender* AExt, const TRect& ARect, const std::vector<std::string>& ACalls,
                                bool AWithState = false, Integer ARow = -1) {
    TCanvasRecorder rec;
    // The grid's event needs an object and a method, so the state of one forced paint travels in
    // this local struct.
    struct TInPaint {
      TPmColExtender* ext;
      TRect rect;
      TCanvasRecorder* rec;
      TNVclCustomDBGrid* grid;
      Integer row;
      bool done = false;
      void Cell(TObject*, const TRect&, Integer, TColumn*, TGridDrawState) {
        // The event comes for many cells. While the grid paints, ActiveRecord is the row being
        // painted, so the first cell of the wanted row draws the extender and done turns the rest
        // away.
        if (done || grid->DataLink()->ActiveRecord() != row) return;
        done = true;
        // The recorder is attached for the extender's call alone, which keeps the grid's own
        // drawing out of the log.
        grid->Canvas()->SetRecorder(rec);
        TRect r = rect;
        ext->Draw(r, 0);
        grid->Canvas()->SetRecorder(nullptr);
      }
    } paint{AExt, ARect, &rec, grid, ARow < 0 ? grid->DataLink()->ActiveRecord() : ARow};
    // The handler points at a local, so it has to be cleared again before this method returns.
    grid->OnDrawColumnCell = TDrawColumnCellEvent(&paint, &TInPaint::Cell);
    grid->Invalidate();
    // UpdateWindow paints before it returns, while paint and rec still exist; Invalidate alone
    // would leave the paint for later.
    UpdateWindow(grid->Handle());
    grid->OnDrawColumnCell = {};
    // Without this check, a row that was never painted would pass for an extender that drew
    // nothing.
    EXPECT_TRUE(paint.done);
    std::vector<std::string> out;
    for (const String& line : rec.Log) {
      std::string s = StringToUTF8(line);
      // The state follows the arguments, so the line is cut at the pen or, without one, at the
      // brush. What stays can be compared as a whole, as in FillRect(0,0,100,20).
      if (!AWithState && s.find(" pen=") != std::string::npos) s.resize(s.find(" pen="));
      if (!AWithState && s.find(" brush=") != std::string::npos) s.resize(s.find(" brush="));
      // The added parenthesis makes the whole call name match, and rfind at position 0 tests the
      // start of the line only.
      for (const std::string& c : ACalls)
        if (s.rfind(c + "(", 0) == 0) out.push_back(s);
    }
    return out;
  }
};

TEST_F(ExtenderDrawTest, PercentBarsSpanTheirShareAndMarkAnOverflow) {
  TPmColExtender* ext = Extender(uddtPercent, u"Ratio");
  const TRect cell{0, 0, 100, 20};
  // First the whole cell is filled, then the area one pixel inside it is split at x 49 into the
  // bar and the empty rest.
  EXPECT_EQ(Draw(ext, cell, {"FillRect", "Polygon"}),
            (std::vector<std::string>{"FillRect(0,0,100,20)", "FillRect(1,1,49,19)", "FillRect(49,1,99,19)"}));
  ds->Next();  // 1.2
  // Above 100 percent the bar stops at the inner edge, 1 to 99, and no rest is filled. The mark
  // covers the last pixels, 94 to 98, with its notch meeting the right edge at half height, y 9.
  EXPECT_EQ(Draw(ext, cell, {"FillRect", "Polygon"}),
            (std::vector<std::string>{"FillRect(0,0,100,20)", "FillRect(1,1,99,19)",
                                      "Polygon([94,1 98,1 98,18 94,18 98,9 94,1])"}));
  ext->SetDisplayPercent(true);
  const std::vector<std::string> texts = Draw(ext, cell, {"TextOut"});
  ASSERT_EQ(texts.size(), 1u);
  // Only the start of the text is checked: 1.2 must read as 120, whatever follows the number.
  EXPECT_NE(texts[0].find("'120"), std::string::npos) << texts[0];
}

TEST_F(ExtenderDrawTest, BarColoursFollowTheSettings) {
  TPmColExtender* ext = Extender(uddtPercent, u"Ratio");
  ext->SetIsForeColor(true);
  ext->SetForeColor(0x123456);
  ext->SetIsOver100Color(true);
  ext->SetOver100Color(0x654321);
  ext->SetIsBackColor(true);
  // Colour values hold blue, green and red from the high byte down, so 0x0000FF is the clRed
  // expected below. The other two colours differ from it, so a mix-up would show.
  ext->SetBackColor(0x0000FF);
  // The mark takes the colour of the empty rest.
  ds->Next();
  const std::vector<std::string> over = Draw(ext, TRect{0, 0, 100, 20}, {"Polygon"}, true);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_NE(over[0].find("brush=clRed"), std::string::npos) << over[0];
}

TEST_F(ExtenderDrawTest, SignedValuesDrawTheSignApart) {
  TReportServicesScope services;
  // Expressions are evaluated through this channel, so the services are set up before the first
  // draw.
  grid->GetEvaluator()->SetReportChannel(services.channel);
  const struct {
    const Char* expression;
    std::vector<std::string> texts;
  } cases[] = {
      {u"0 - 12", {"'12'", "'-'"}},
      {u"7", {"'7'", "'+'"}},
      {u"0", {"'0'"}},
  };
  for (const auto& c : cases) {
    TPmColExtender* ext = Extender(uddtDifferenceInQuantity);
    ext->SetColumnType(udtExpression);
    ext->SetExpression(c.expression);
    std::vector<std::string> texts;
    // The text is the last argument: the part after the last comma, less the closing parenthesis.
    // A text with a comma of its own would be cut short here.
    for (const std::string& call : Draw(ext, TRect{10, 0, 110, 20}, {"TextRect"}))
      texts.push_back(call.substr(call.rfind(',') + 1, call.size() - call.rfind(',') - 2));
    // The number comes first and without its sign, then the sign as a second call; zero gets no
    // sign at all.
    EXPECT_EQ(texts, c.texts) << StringToUTF8(c.expression);
  }
  // The sign stands in a box of a blank and its own width at the cell's left.
  const Integer m = grid->Canvas()->TextWidth(u" ");
  TPmColExtender* ext = Extender(uddtDifferenceInQuantity);
  ext->SetColumnType(udtExpression);
  ext->SetExpression(u"0 - 12");
  const std::vector<std::string> both = Draw(ext, TRect{10, 0, 110, 20}, {"TextRect"});
  ASSERT_EQ(both.size(), 2u);
  // With a blank 3 wide and a minus 4 wide this reads TextRect(10,0,17,20,13,2,'-'): the box runs
  // from 10 to 17 and the sign starts after the blank, at 13.
  EXPECT_EQ(both[1], "TextRect(10,0," + std::to_string(10 + m + grid->Canvas()->TextWidth(u"-")) + ",20," +
                         std::to_string(10 + m) + ",2,'-')");
}

TEST_F(ExtenderDrawTest, ConditionalStylesAddToTheFontAndColoursTheText) {
  TReportServicesScope services;
  grid->GetEvaluator()->SetReportChannel(services.channel);
  TPmColExtender* ext = Extender(uddtDefault);
  ext->SetColumnType(udtExpression);
  ext->SetExpression(u"Name");
  ext->SetConditionalFormat(true);
  // The first record fails this condition and the second meets it, which gives the two cases
  // below.
  ext->SetCondition(u"Amount > 15");
  ext->SetCondBold(true);
  ext->SetIsCondForeColor(true);
  ext->SetCondForeColor(0x0000FF);
  ext->SetItalic(true);
  // The style number is a set of bits, bold 1 and italic 2. The row that meets the condition
  // expects 1, so there the conditional bold stands in place of the fixed italic.
  struct {
    const char* name;
    bool second;
    const char* font;
  } cases[] = {
      {"condition false: the fixed italic", false, "font=Tahoma/-11/clWindowText/style2"},
      {"condition true, not the current row: bold and its colour", true, "/clRed/style1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The data set stays on its first record, so row 1 is painted as a row that is not current and
    // no selection colours interfere.
    const std::vector<std::string> calls = Draw(ext, TRect{0, 0, 80, 20}, {"TextRect"}, true, c.second ? 1 : 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(c.font), std::string::npos) << calls[0];
  }
}

TEST_F(ExtenderDrawTest, ABackRectangleIsRoundedAndTheTextTransparent) {
  TReportServicesScope services;
  grid->GetEvaluator()->SetReportChannel(services.channel);
  TPmColExtender* ext = Extender(uddtDefault);
  ext->SetColumnType(udtExpression);
  ext->SetExpression(u"Name");
  ext->SetBackFillRectangle(true);
  // The colour is itself an expression; 255 is 0x0000FF, the clRed looked for in the brush.
  ext->SetExpressionBackColor(u"255");
  const std::vector<std::string> calls = Draw(ext, TRect{0, 0, 80, 20}, {"RoundRect", "TextOut"}, true);
  ASSERT_EQ(calls.size(), 2u);
  // The rectangle lies 3 pixels inside the cell on each side: 80 by 20 becomes 3,3 to 77,17.
  EXPECT_EQ(calls[0].substr(0, calls[0].find(" pen=")), "RoundRect(3,3,77,17,3,3)");
  EXPECT_NE(calls[0].find("brush=clRed"), std::string::npos) << calls[0];
  // The text comes after the rectangle and needs a clear brush, or its background would paint over
  // the fill.
  EXPECT_NE(calls[1].find("bsClear"), std::string::npos) << calls[1];
}

// A test data set that also answers the field protection interface and refuses the field Flag,
// whether asked by name or by field object.
class TDeniedFlagDataSet : public TImplements<TTestDataSet, IPmDatasetDataProtection> {
 public:
  TDeniedFlagDataSet() : TImplements<TTestDataSet, IPmDatasetDataProtection>(nullptr) {}
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName != u"Flag"; }
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), String()); }
};

// The box's inside at its top-left: the window colour when it can be ticked, the face
// colour when undetermined.
TEST_F(ExtenderDrawTest, ACheckBoxOverADeniedFieldIsUndetermined) {
  // The set made in SetUp is replaced from the user down to the used: grid, then source, then data
  // set.
  FreeAndNil(grid);
  FreeAndNil(source);
  FreeAndNil(ds);
  MakeData(New<TDeniedFlagDataSet>());
  MakeGrid();
  driver->PumpUntilIdle();
  TPmColExtender* flag = Extender(uddtCheck, u"Flag");
  TPmColExtender* id = Extender(uddtCheck, u"Id");
  const Integer m = grid->Canvas()->TextWidth(u" ");
  auto inside = [&](TPmColExtender* AExt) {
    TRect r{0, 0, 40, 20};
    // This draws straight onto the grid's canvas, without a recorder, because the result is read
    // back as a pixel. Both boxes land on the same spot, so each is sampled right after its own
    // draw.
    AExt->Draw(r, 0);
    return ColorToRGB(grid->Canvas()->Pixel(m + 3, 3 + 3));
  };
  EXPECT_EQ(inside(id), ColorToRGB(clWindow));
  EXPECT_EQ(inside(flag), ColorToRGB(clBtnFace));
}

TEST_F(ExtenderDrawTest, TheSystemsTwoFieldColumnCutsTheFirstTextToFit) {
  TPmColumn* column = AddColumn(u"$Name$Amount");
  TPmColExtender* ext = column->ColExtender();
  ext->SetActiveOnSystem(true);
  ds->FieldByName(u"Amount")->SetDisplayWidth(4);
  // The second field gets its display width in average characters, half of Wy each, rounded up.
  // With Wy 15 wide, 4 characters take 30 pixels.
  const Integer d = static_cast<Integer>(std::ceil(grid->Canvas()->TextWidth(u"Wy") * 4 / 2.0));
  // Besides the second field and 6 pixels of margins, the cell has room for exactly these three
  // letters, so the first text must come out as rst.
  const Integer width = d + 6 + grid->Canvas()->TextWidth(u"rst");
  const std::vector<std::string> calls = Draw(ext, TRect{0, 0, width, 20}, {"TextOut"});
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NE(calls[0].find(",'rst')"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("(" + std::to_string(width - d - 2) + ","), std::string::npos) << calls[1];
  // Without the second field nothing is drawn.
  column->SetFieldName(u"$Name$Missing");
  EXPECT_TRUE(Draw(ext, TRect{0, 0, width, 20}, {"TextOut", "TextRect", "FillRect"}).empty());
}

}  // namespace
