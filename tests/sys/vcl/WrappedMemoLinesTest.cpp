// A word-wrapped memo's line messages and Up/Down count the lines it shows, the lines its
// Lines read; unwrapped, they count hard lines, ended by CR LF, a lone CR or a lone LF.
#include "FormsFixture.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/TextMeasure.h"

namespace {

class WrappedMemoLinesTest : public FormsFixture {
 protected:
  void SetUp() override {
    FormsFixture::SetUp();
    previous = SetTextMeasurer(&fixed);  // 5 pixels a code point at height -10
    form = NewForm(u"F");
    form->Show();
  }
  void TearDown() override {
    SetTextMeasurer(previous);
    FormsFixture::TearDown();
  }
  // A memo with a window showing `points` code points a line.
  TMemo* NewMemo(Integer points, bool wrap = true, TScrollStyle bars = ssNone) {
    auto* m = New<TMemo>(form);
    m->SetName(u"M" + IntToStr(++memos));
    m->Font()->SetHeight(-10);
    m->SetWordWrap(wrap);
    m->SetScrollBars(bars);
    m->SetBounds(10, 10, 100, 200);
    m->SetParent(form);
    m->SetWidth(5 * points + 4 + m->Width() - m->ClientWidth());
    m->HandleNeeded();
    return m;
  }
  static Integer Ask(TMemo* m, UINT msg, WPARAM wParam) {
    return static_cast<Integer>(SendMessage(m->Handle(), msg, wParam, 0));
  }
  TFixedTextMeasurer fixed;
  ITextMeasurer* previous = nullptr;
  TLogForm* form = nullptr;
  Integer memos = 0;
};

constexpr WPARAM kCurrent = static_cast<WPARAM>(-1);

// For each memo: the count (with the empty line after a final break), each line's start and
// length against Lines, the line of every position and of the caret placed there.
TEST_F(WrappedMemoLinesTest, LineMessagesCountTheLinesLinesReads) {
  const String words = u"alpha beta gamma delta epsilon\r\nsecond";
  const String pairs = u"abcdefgh\U0001F600ijkl\r\n\r\nx e\u0301\u0301 long words  and   blanks here\r\n";
  // A lone CR, a lone LF, LF CR and a final lone CR: a, b, "", c, "", d.
  const String breaks = u"a\rb\n\nc\n\rd\r";
  // Blanks ending a hard line stay on its last line: "aaa ", "aaa  ", " ab", "😀aa", "b  ".
  const String blanks = u"aaa \r\naaa  \r\n ab\U0001F600aab  ";
  struct Row {
    const char* name;
    String text;
    Integer points;
    bool wrap;
    TScrollStyle bars;
    Integer lines;  // Lines' count
  };
  const Row rows[] = {
      {"words wrapped", words, 10, true, ssNone, 5},
      {"pairs, marks and blanks wrapped", pairs, 9, true, ssNone, 9},
      {"empty", u"", 9, true, ssNone, 0},
      {"not wrapped", words, 10, false, ssNone, 2},
      {"wrap turned off by the bar", words, 10, true, ssBoth, 2},
      {"breaks of every kind wrapped", breaks, 10, true, ssNone, 6},
      {"breaks of every kind not wrapped", breaks, 10, false, ssNone, 6},
      {"blanks past the width", blanks, 3, true, ssNone, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemo* m = NewMemo(row.points, row.wrap, row.bars);
    m->SetText(row.text);
    const TStrings* lines = m->Lines();
    ASSERT_EQ(lines->Count(), row.lines);
    const bool endsInBreak = row.text.empty() || row.text.back() == u'\n' || row.text.back() == u'\r';
    const Integer count = Ask(m, EM_GETLINECOUNT, 0);
    EXPECT_EQ(count, row.lines + (endsInBreak ? 1 : 0));
    for (Integer i = 0; i < row.lines; ++i) {
      const Integer start = Ask(m, EM_LINEINDEX, static_cast<WPARAM>(i));
      EXPECT_EQ(start, m->ShownLinePlace(i).Start) << "line " << i;
      const Integer length = Ask(m, EM_LINELENGTH, static_cast<WPARAM>(start));
      EXPECT_EQ(row.text.substr(static_cast<size_t>(start), static_cast<size_t>(length)), lines->Strings(i))
          << "line " << i;
    }
    EXPECT_EQ(Ask(m, EM_LINEINDEX, static_cast<WPARAM>(count)), -1);
    const auto size = static_cast<Integer>(row.text.size());
    for (Integer p = 0; p <= size; ++p) {
      const Integer line = Ask(m, EM_LINEFROMCHAR, static_cast<WPARAM>(p));
      ASSERT_TRUE(line >= 0 && line < count) << "position " << p;
      EXPECT_LE(Ask(m, EM_LINEINDEX, static_cast<WPARAM>(line)), p) << "position " << p;
      if (line + 1 < count) {
        EXPECT_LT(p, Ask(m, EM_LINEINDEX, static_cast<WPARAM>(line + 1))) << "position " << p;
      }
      // The caret's line and the column it is at on it (not between a CR and its LF).
      if (p > 0 && row.text[static_cast<size_t>(p) - 1] == u'\r') continue;
      m->SetSelStart(p);
      const Integer caret = m->SelStart(), caretLine = Ask(m, EM_LINEFROMCHAR, kCurrent);
      EXPECT_EQ(caretLine, Ask(m, EM_LINEFROMCHAR, static_cast<WPARAM>(caret))) << "position " << p;
      const Integer column = caret - Ask(m, EM_LINEINDEX, kCurrent);
      if (caretLine < row.lines && column <= Ask(m, EM_LINELENGTH, kCurrent)) {
        EXPECT_EQ(row.text.substr(static_cast<size_t>(caret - column), static_cast<size_t>(column)),
                  lines->Strings(caretLine).substr(0, static_cast<size_t>(column)))
            << "position " << p;
      }
    }
    // Far past the text: the last line; no read outside it.
    EXPECT_EQ(Ask(m, EM_LINEFROMCHAR, static_cast<WPARAM>(0x80000000u)), count - 1);
    EXPECT_EQ(Ask(m, EM_LINELENGTH, static_cast<WPARAM>(0x80000000u)),
              count > row.lines ? 0 : static_cast<Integer>(lines->Strings(count - 1).size()));
    FreeObj(m);
  }
}

// With a selection, EM_LINELENGTH(-1) counts what is left unselected on the shown lines the
// selection touches: [alpha beta][gamma][delta][epsilon][second] at 10 code points.
TEST_F(WrappedMemoLinesTest, LineLengthOfTheSelectionCountsTheShownLinesItTouches) {
  TMemo* m = NewMemo(10);
  m->SetText(u"alpha beta gamma delta epsilon\r\nsecond");
  m->SetSelStart(13);  // "ga|mma"
  m->SetSelLength(6);  // to "de|lta"
  EXPECT_EQ(Ask(m, EM_LINELENGTH, kCurrent), 2 + 3);
  EXPECT_EQ(Ask(m, EM_LINEFROMCHAR, kCurrent), 1);
  EXPECT_EQ(Ask(m, EM_LINEINDEX, kCurrent), 17);  // the caret's line: "delta"
}

// Up and Down go over the shown lines keeping the caret's x, through a shorter line and back,
// across a pair and a combining accent (a code point of their own) and a hard break.
TEST_F(WrappedMemoLinesTest, UpAndDownMoveOverShownLinesKeepingX) {
  // [abcdefgh][ab😀defgh][abe◌́defg][abc] then [xy] at 8 code points a line.
  const String text = u"abcdefghab\U0001F600defghabe\u0301defgabc\r\nxy";
  TMemo* m = NewMemo(8);
  m->SetText(text);
  ASSERT_EQ(m->Lines()->Count(), 5);
  ASSERT_EQ(m->Lines()->Strings(1), u"ab\U0001F600defgh");
  ASSERT_EQ(m->Lines()->Strings(2), u"abe\u0301defg");
  m->SetFocus();
  m->SetSelStart(4);  // x 20
  struct Step {
    Word key;
    Integer caret, line;
  };
  const Step steps[] = {{VK_DOWN, 13, 1}, {VK_DOWN, 21, 2}, {VK_DOWN, 28, 3}, {VK_DOWN, 32, 4}, {VK_DOWN, 32, 4},
                        {VK_UP, 28, 3},   {VK_UP, 21, 2},   {VK_UP, 13, 1},   {VK_UP, 4, 0},    {VK_UP, 4, 0}};
  for (const Step& s : steps) {
    driver->PressKey(s.key);
    EXPECT_EQ(m->SelStart(), s.caret) << (s.key == VK_UP ? "Up" : "Down") << " to line " << s.line;
    EXPECT_EQ(m->SelLength(), 0);
    EXPECT_EQ(Ask(m, EM_LINEFROMCHAR, kCurrent), s.line);
  }
  // Shift extends from the anchor; a pair's halves stay together.
  m->SetSelStart(11 - 1);  // before the pair
  driver->PressKey(VK_UP, ssShift);
  EXPECT_EQ(m->SelStart(), 2);
  EXPECT_EQ(m->SelLength(), 8);
  driver->PressKey(VK_DOWN, ssShift);
  driver->PressKey(VK_DOWN, ssShift);
  EXPECT_EQ(m->SelStart(), 10);
  EXPECT_EQ(m->SelLength(), 19 - 10);
  EXPECT_EQ(m->Text(), text);
}

// Unwrapped, Up and Down keep the column over hard lines as before.
TEST_F(WrappedMemoLinesTest, UnwrappedUpAndDownKeepTheColumnOverHardLines) {
  TMemo* m = NewMemo(8, false);
  m->SetText(u"abcdefghijkl\r\nab\r\nabcdefghij");
  m->SetFocus();
  m->SetSelStart(10);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(m->SelStart(), 16);
  driver->PressKey(VK_DOWN);
  EXPECT_EQ(m->SelStart(), 28);
  driver->PressKey(VK_UP);
  driver->PressKey(VK_UP);
  EXPECT_EQ(m->SelStart(), 10);
}

// Unwrapped, a lone CR ends a line as CR LF and a lone LF do: the keys step over it whole and
// land on the empty line after it.
TEST_F(WrappedMemoLinesTest, KeysTakeALoneReturnAsALineBreak) {
  TMemo* m = NewMemo(8, false);
  m->SetText(u"ab\r\rcd");  // ab, "", cd
  m->SetFocus();
  struct Step {
    Word key;
    TShiftState shift;
    Integer caret;
  };
  const Step steps[] = {{VK_RIGHT, 0, 2}, {VK_RIGHT, 0, 3}, {VK_RIGHT, 0, 4}, {VK_UP, 0, 3},  {VK_UP, 0, 0},
                        {VK_DOWN, 0, 3},  {VK_DOWN, 0, 4},  {VK_END, 0, 6},   {VK_HOME, 0, 4}, {VK_LEFT, ssCtrl, 3},
                        {VK_LEFT, ssCtrl, 2}, {VK_RIGHT, ssCtrl, 3}};
  m->SetSelStart(1);
  for (const Step& s : steps) {
    driver->PressKey(s.key, s.shift);
    EXPECT_EQ(m->SelStart(), s.caret) << "key " << s.key << " to " << s.caret;
  }
  m->SetSelStart(2);
  driver->PressKey(VK_DELETE);  // the lone CR alone
  EXPECT_EQ(m->Text(), u"ab\rcd");
  EXPECT_EQ(Ask(m, EM_GETLINECOUNT, 0), 2);
  EXPECT_EQ(Ask(m, EM_LINEINDEX, 1), 3);
  EXPECT_EQ(Ask(m, EM_LINEFROMCHAR, 3), 1);
}

}  // namespace
