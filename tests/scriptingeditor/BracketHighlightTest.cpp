// Matching brackets drawn in the bracket colours in SQL code, and never inside a string.
#include "CodeEditorFixture.h"
#include "scriptingeditor/uPmSynEdit.h"
#include "scriptingeditor/uPmSynSQLSyn.h"
#include "sys/vcl/gfx/Canvas.h"

namespace {

class BracketHighlightTest : public CodeEditorFixture {
 public:
  void SetUp() override {
    CodeEditorFixture::SetUp();
    sql = New<TPmSynSQLSyn>(form);
    ed = New<TPmSynEdit>(form);
    ed->SetParent(form);
    ed->SetBounds(10, 10, 400, 200);
    ed->SetHighlighter(sql);
    ed->SetText(u"SELECT (a + (b)) FROM t WHERE x = '(c)'");
    ed->OnPaintTransient = {this, &BracketHighlightTest::Attach};
  }
  void TearDown() override {
    ed->Canvas()->SetRecorder(nullptr);
    CodeEditorFixture::TearDown();
  }
  void Attach(TObject*, TCanvas* canvas, TTransientType) { canvas->SetRecorder(&rec); }
  // The bracket texts drawn in the highlight colours.
  std::vector<String> Highlighted(Integer caretChar) {
    ed->SetCaretXY(BufferCoord(caretChar, 1));
    rec.Clear();
    ed->Invalidate();
    driver->PumpUntilIdle();
    std::vector<String> out;
    for (const String& line : rec.Log)
      if (line.rfind(u"TextOut(", 0) == 0 && line.find(u"brush=clActiveCaption/bsSolid") != String::npos &&
          line.find(u"/clCaptionText") != String::npos)
        out.push_back(line.substr(line.find(u'\'') , 3));
    return out;
  }
  TPmSynSQLSyn* sql = nullptr;
  TPmSynEdit* ed = nullptr;
  TCanvasRecorder rec;
};

TEST_F(BracketHighlightTest, ThePairIsDrawnInCodeOnly) {
  struct TCase {
    Integer Caret;
    std::vector<String> Drawn;
  };
  const TCase cases[] = {
      {8, {u"'('", u"')'"}},   // before the outer opening
      {9, {u"'('", u"')'"}},   // after it
      {17, {u"')'", u"'('"}},  // after the outer closing
      {14, {u"'('", u"')'"}},  // the inner pair
      {5, {}},                 // no bracket near
      {37, {}},                // inside the string
  };
  for (const TCase& c : cases) EXPECT_EQ(Highlighted(c.Caret), c.Drawn) << c.Caret;
  ed->SetBracketHighlight(false);
  EXPECT_TRUE(Highlighted(8).empty());
}

}  // namespace
