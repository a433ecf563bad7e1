// The editor's painting in recorded canvas calls: transient painting around the text,
// the gutter's numbers, highlighted tokens, word wrap and the scroll-bar settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "PacksFixture.h"
#include "common/GoldenPng.h"
#include "common/TestSupport.h"
#include "sys/vcl/gfx/PangoMeasurer.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/packs/SynHighlighterSQL.h"

namespace {

class SynEditPaintTest : public PacksFixture {
 public:
  void SetUp() override {
    PacksFixture::SetUp();
    ed = New<TSynEdit>(form);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 300, 120);
    driver->PumpUntilIdle();
  }
  // The calls of one full paint.
  std::vector<String> Paint() {
    TCanvasRecorder rec;
    ed->Canvas()->SetRecorder(&rec);
    ed->Invalidate();
    driver->PumpUntilIdle();
    ed->Canvas()->SetRecorder(nullptr);
    return rec.Log;
  }
  static Integer IndexOf(const std::vector<String>& log, const String& part) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].find(part) != String::npos) return static_cast<Integer>(i);
    return -1;
  }
  static std::vector<String> Texts(const std::vector<String>& log) {
    std::vector<String> texts;
    for (const String& l : log) {
      if (l.rfind(u"TextRect(", 0) != 0 && l.rfind(u"TextOut(", 0) != 0) continue;
      const size_t a = l.find(u'\''), b = l.rfind(u'\'');
      texts.push_back(l.substr(a + 1, b - a - 1));
    }
    return texts;
  }
  bool HasStyle(Cardinal bit) { return (GetWindowLong(ed->Handle(), GWL_STYLE) & bit) != 0; }
  TSynEdit* ed = nullptr;
};

struct TTransientSink : TObject {
  void Paint(TObject*, TCanvas* canvas, TTransientType t) {
    canvas->Pen()->SetColor(t == ttBefore ? clRed : clBlue);
    canvas->MoveTo(0, 0);
    canvas->LineTo(t == ttBefore ? 11 : 22, 0);
  }
};

TEST_F(SynEditPaintTest, TransientPaintingBeforeAndAfterTheText) {
  TTransientSink sink;
  ed->OnPaintTransient = TPaintTransient(&sink, &TTransientSink::Paint);
  ed->SetText(u"abc");
  const std::vector<String> log = Paint();
  const Integer before = IndexOf(log, u"LineTo(11,0)"), text = IndexOf(log, u"'abc'"),
                after = IndexOf(log, u"LineTo(22,0)");
  ASSERT_GE(before, 0);
  ASSERT_GE(text, 0);
  EXPECT_LT(before, text);
  EXPECT_LT(text, after);
  ed->OnPaintTransient = nullptr;
}

TEST_F(SynEditPaintTest, GutterNumbersTheShownLines) {
  ed->Gutter()->SetShowLineNumbers(true);
  ed->Gutter()->SetDigitCount(2);
  String text;
  for (int i = 1; i <= 120; ++i) text += u"line\r\n";
  ed->SetText(text);
  // Three digits for 121 lines: offsets 16 + 2, 3 x 7, 2.
  EXPECT_EQ(ed->GutterWidth(), 16 + 2 + 3 * 7 + 2);
  ed->SetTopLine(100);
  std::vector<String> texts = Texts(Paint());
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"100"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), u"105"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), u"99"), texts.end());
  // The text starts after the gutter.
  EXPECT_EQ(ed->RowColumnToPixels({1, 100}).X, ed->GutterWidth() + 2);
  ed->Gutter()->SetVisible(false);
  EXPECT_EQ(ed->GutterWidth(), 0);
  texts = Texts(Paint());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), u"100"), texts.end());
}

TEST_F(SynEditPaintTest, TokensTakeTheirAttributesAndFallBackToTheEditor) {
  TSynSQLSyn* sql = New<TSynSQLSyn>(form);
  ed->SetHighlighter(sql);
  ed->SetText(u"select x");
  sql->IdentifierAttri()->SetForeground(clNone);
  sql->KeyAttri()->SetForeground(clRed);
  sql->KeyAttri()->SetBackground(clYellow);
  ed->Font()->SetColor(clGreen);
  std::vector<String> log = Paint();
  const Integer key = IndexOf(log, u"'select'"), ident = IndexOf(log, u"'x'");
  ASSERT_GE(key, 0);
  ASSERT_GE(ident, 0);
  EXPECT_NE(log[static_cast<size_t>(key)].find(u"font=Courier New/-13/clRed/style1"), String::npos)
      << U8(log[static_cast<size_t>(key)]);
  EXPECT_NE(log[static_cast<size_t>(key)].find(u"brush=clYellow"), String::npos);
  // clNone: the editor's font colour and background.
  EXPECT_NE(log[static_cast<size_t>(ident)].find(u"clGreen"), String::npos) << U8(log[static_cast<size_t>(ident)]);
  EXPECT_NE(log[static_cast<size_t>(ident)].find(u"brush=clWhite"), String::npos) << U8(log[static_cast<size_t>(ident)]);
  // The selection paints in its colours; the active line in its own.
  ed->SetCaretAndSelection({3, 1}, {1, 1}, {3, 1});
  ed->SetActiveLineColor(clAqua);
  log = Paint();
  EXPECT_GE(IndexOf(log, u"'se') brush=" + ColorToString(ColorToRGB(clHighlight))), 0);
  EXPECT_GE(IndexOf(log, u"'lect') brush=clYellow"), 0);
  EXPECT_GE(IndexOf(log, u"'x') brush=clAqua"), 0);
  // The right edge in its colour.
  ed->SetRightEdge(10);
  ed->SetRightEdgeColor(clFuchsia);
  log = Paint();
  EXPECT_GE(IndexOf(log, u"LineTo(" + IntToStr(30 + 2 + 10 * 7) + u",120"), -1);
  EXPECT_GE(IndexOf(log, u"pen=clFuchsia"), 0);
  // An edge past what Integer pixels reach lies outside the window, wherever the view is.
  ed->SetRightEdge(std::numeric_limits<Integer>::max());
  for (Integer leftChar : {1, 50}) {
    ed->SetLeftChar(leftChar);
    EXPECT_EQ(IndexOf(Paint(), u"pen=clFuchsia"), -1) << leftChar;
  }
}

TEST_F(SynEditPaintTest, WordWrapBreaksAtBlanksAndNumbersOnlyFirstRows) {
  ed->Gutter()->SetShowLineNumbers(true);
  ed->SetWordWrap(true);
  const Integer chars = ed->CharsInWindow();
  String longLine;
  while (static_cast<Integer>(longLine.size()) < chars * 2 + 5) longLine += u"word ";
  ed->SetText(longLine + u"\r\nend");
  EXPECT_EQ(ed->DisplayLineCount(), 4);
  // Rows break after a blank; a position keeps its buffer line.
  const TDisplayCoord d = ed->BufferToDisplayPos({chars + 3, 1});
  EXPECT_EQ(d.Row, 2);
  EXPECT_EQ(ed->DisplayToBufferPos(d), (TBufferCoord{chars + 3, 1}));
  EXPECT_EQ(ed->BufferToDisplayPos({1, 2}), (TDisplayCoord{1, 4}));
  std::vector<String> texts = Texts(Paint());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"1"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), u"2"), 1);
  for (const String& t : texts) EXPECT_LE(static_cast<Integer>(t.size()), chars) << U8(t);
  // Down moves by rows.
  ed->SetCaretXY({1, 1});
  ed->ExecuteCommand(ecDown, 0, nullptr);
  EXPECT_EQ(ed->DisplayXY().Row, 2);
  EXPECT_EQ(ed->CaretY(), 1);
  EXPECT_FALSE(HasStyle(WS_HSCROLL));
}

TEST_F(SynEditPaintTest, ScrollBarSettings) {
  String text;
  for (int i = 0; i < 50; ++i) text += u"a rather long line that is wider than the editor's window\r\n";
  ed->SetText(text);
  struct Case {
    TScrollStyle style;
    bool vert, horz;
  };
  for (const Case& c : {Case{ssNone, false, false}, Case{ssVertical, true, false}, Case{ssBoth, true, true}}) {
    ed->SetScrollBars(c.style);
    driver->PumpUntilIdle();
    EXPECT_EQ(HasStyle(WS_VSCROLL), c.vert) << c.style;
    EXPECT_EQ(HasStyle(WS_HSCROLL), c.horz) << c.style;
  }
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(ed->Handle(), SB_VERT, &info));
  EXPECT_EQ(info.nMax, 50);
  EXPECT_EQ(static_cast<Integer>(info.nPage), ed->LinesInWindow());
  // The bar scrolls the text.
  ed->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(ed->TopLine(), 1 + ed->LinesInWindow());
  ed->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(ed->TopLine(), 50 - ed->LinesInWindow() + 1);
  ed->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(ed->LeftChar(), 2);
  // Only the visible rows are painted.
  const std::vector<String> texts = Texts(Paint());
  EXPECT_LE(static_cast<Integer>(texts.size()), ed->LinesInWindow() + 1);
}

TEST_F(SynEditPaintTest, SnapshotOfAnSQLEditor) {
  SetTextMeasurer(&TPangoTextMeasurer::Shared());  // the real font, for people to look at
  ed->Font()->SetName(u"Consolas");
  TSynSQLSyn* sql = New<TSynSQLSyn>(form);
  ed->SetHighlighter(sql);
  ed->Gutter()->SetShowLineNumbers(true);
  ed->SetActiveLineColor(static_cast<TColor>(0xF0FFFF));
  ed->SetBounds(0, 0, 460, 180);
  ed->SetText(u"-- open orders\r\nSELECT o.id, COUNT(*) AS n, 'it''s'\r\n  FROM orders o /* all of them\r\n"
              u"  still a comment */\r\n WHERE o.total >= 1.5e3 AND o.state = :State\r\n GROUP BY o.id;");
  ed->SetCaretXY({5, 2});
  driver->PumpUntilIdle();
  driver->Snapshot(form, u"synedit-sql");
  CheckGoldenPng(BinaryPath("test-artifacts/synedit-sql.png"), TestsSourcePath("sys/vcl_packs/golden/synedit-sql.png"));
}

}  // namespace

namespace {

// A line of a megabyte in half a million tokens and a text of 100,000 lines: loading,
// painting (wrapped and not), moving to the end and typing there finish (without work that
// grows with the square of the text) and paint only what shows.
TEST_F(SynEditPaintTest, LongLinesAndLongTextsPaintOnlyWhatShows) {
  TSynSQLSyn* sql = New<TSynSQLSyn>(form);
  ed->SetHighlighter(sql);
  String line;
  line.reserve(1 << 20);
  while (line.size() < (1u << 20)) line += u"a(";
  ed->SetText(line + u"\r\nend");
  ed->SetLeftChar(500000);
  std::vector<String> texts = Texts(Paint());
  size_t painted = 0;
  for (const String& t : texts) painted += t.size();
  EXPECT_LE(static_cast<Integer>(painted), 2 * ed->CharsInWindow() + 8);
  ed->SetWordWrap(true);
  EXPECT_GT(ed->DisplayLineCount(), (1 << 20) / ed->CharsInWindow());
  ed->ExecuteCommand(ecEditorBottom, 0, nullptr);
  ed->ExecuteCommand(ecUp, 0, nullptr);
  texts = Texts(Paint());
  EXPECT_FALSE(texts.empty());
  EXPECT_EQ(ed->GetMatchingBracketEx({2, 1}), (TBufferCoord{0, 0}));  // unmatched, searched to the end
  ed->SetWordWrap(false);
  String text;
  for (int i = 0; i < 100000; ++i) text += u"select a from t where b = 'x' -- (\r\n";
  ed->SetText(text);
  ed->ExecuteCommand(ecEditorBottom, 0, nullptr);
  ed->ExecuteCommand(ecChar, u'z', nullptr);
  texts = Texts(Paint());
  EXPECT_LE(static_cast<Integer>(texts.size()), (ed->LinesInWindow() + 1) * 20);  // tokens of the shown rows
  EXPECT_EQ(ed->Lines()->Count(), 100000);
}

// An editor sized far taller than its text and any screen (a form may set any height) paints
// its shown rows and one fill below the text, not a fill for every row of its height.
TEST_F(SynEditPaintTest, AnEditorTallerThanAnyScreenPaintsOnlyWhatShows) {
  ed->SetText(u"one\r\ntwo\r\nthree");
  for (const Integer height : {std::numeric_limits<Integer>::max() - 64, 1 << 20}) {
    ed->SetBounds(0, 0, 300, height);
    driver->PumpUntilIdle();
    const std::vector<String> log = Paint();
    EXPECT_FALSE(Texts(log).empty()) << height;
    EXPECT_LT(log.size(), 200u) << height;
  }
}

}  // namespace
