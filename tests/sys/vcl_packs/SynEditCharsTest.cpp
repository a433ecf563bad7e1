// The editor never splits a character: over text with pairs, combining marks and tabs, every
// key, click and typed character leaves the caret and the selection on character boundaries
// and no lone half in the text; a drag moves (or copies) exactly the text the selection mode
// selects, in one undo step, and puts it in as that mode has it.
#include <gtest/gtest.h>

#include <string>

#include "PacksFixture.h"
#include "common/Utf16Text.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/win/WinApi.h"

namespace {

const Char kGrinPair[] = u"\U0001F600";  // D83D DE00

std::string UnitsOf(const String& s) {
  std::string out;
  for (Char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

struct NamedKey {
  const char* Name;
  Word Key;
  TShiftState Shift;
};

class SynEditCharsTest : public PacksFixture {
 public:
  void SetUp() override {
    PacksFixture::SetUp();
    ed = NewFocusedSynEdit();
  }
  bool Splits(const TBufferCoord& p) const {
    return p.Line >= 1 && p.Line <= ed->Lines()->Count() && SplitsPair(ed->Lines()->LineRef(p.Line - 1), p.Char - 1);
  }
  // No lone half in the text, nor a caret or a selection end between the halves of a pair.
  void ExpectWhole(const std::string& what) {
    EXPECT_FALSE(HasLoneHalf(ed->Text())) << what << ": " << UnitsOf(ed->Text());
    EXPECT_FALSE(Splits(ed->CaretXY())) << what << ": caret " << ed->CaretX() << "," << ed->CaretY();
    EXPECT_FALSE(Splits(ed->BlockBegin())) << what << ": selection start";
    EXPECT_FALSE(Splits(ed->BlockEnd())) << what << ": selection end";
  }
  // A client point inside a character cell.
  TPoint At(Integer ch, Integer line) {
    const TPoint p = ed->RowColumnToPixels(ed->BufferToDisplayPos({ch, line}));
    return TPoint{p.X + 1, p.Y + 4};
  }
  TSynEdit* ed = nullptr;
};

// The issue's own cases: a pair is one step for the caret, a selection end, deletion,
// overwriting and a click anywhere on it.
TEST_F(SynEditCharsTest, APairIsOneStep) {
  const String grin = kGrinPair;
  struct Case {
    const char* name;
    String text;
    std::vector<NamedKey> keys;
    String expected;  // after the keys and "x" typed
  };
  const Case cases[] = {
      {"RightThenType", grin, {{"Right", VK_RIGHT, 0}}, grin + u"x"},
      {"RightBackspace", grin, {{"Right", VK_RIGHT, 0}, {"Backspace", VK_BACK, 0}}, u"x"},
      {"EndLeftDelete", grin, {{"End", VK_END, 0}, {"Left", VK_LEFT, 0}, {"Delete", VK_DELETE, 0}}, u"x"},
      {"ShiftRightType", grin, {{"ShiftRight", VK_RIGHT, ssShift}}, u"x"},
      {"ShiftEndShiftLeft", u"a" + grin, {{"ShiftEnd", VK_END, ssShift}, {"ShiftLeft", VK_LEFT, ssShift}}, u"x" + grin},
      {"OverwritePair", grin + u"b", {{"Insert", VK_INSERT, 0}}, u"xb"},
      {"CtrlRightOverPair", grin + grin + u" ab", {{"CtrlRight", VK_RIGHT, ssCtrl}}, grin + u"x" + grin + u" ab"},
      {"CtrlBackspaceAfterPair", u"a" + grin, {{"End", VK_END, 0}, {"CtrlBackspace", VK_BACK, ssCtrl}}, u"ax"},
      {"CtrlTBeforePair", grin + u"b", {{"CtrlT", 'T', ssCtrl}}, u"xb"},
      {"CtrlNAfterPair", grin + u"b", {{"Right", VK_RIGHT, 0}, {"CtrlN", 'N', ssCtrl}}, grin + u"x\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed->SetInsertMode(true);
    ed->SetText(c.text);
    ed->SetCaretXY({1, 1});
    for (const NamedKey& k : c.keys) {
      driver->PressKey(k.Key, k.Shift);
      ExpectWhole(k.Name);
    }
    driver->TypeText(u"x");
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(c.expected));
    ExpectWhole("typed");
  }
  // A click on the pair's first column puts the caret before it, on its second after it.
  ed->SetInsertMode(true);
  ed->SetText(u"a" + grin + u"b");
  const Integer x0 = ed->RowColumnToPixels({2, 1}).X, cw = ed->CharWidth();
  for (Integer x = x0; x < x0 + 2 * cw; ++x) {
    ed->SetText(u"a" + grin + u"b");
    driver->AdvanceTime(1000);  // a click, not a double click
    driver->MouseDown(ed, {x, 4});
    driver->MouseUp(ed, {x, 4});
    driver->TypeText(u"x");
    const String expected = (x - x0 + cw / 2) / cw < 2 ? u"ax" + grin + u"b" : u"a" + grin + u"xb";
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(expected)) << "pixel " << x;
  }
}

// Every key from every character boundary of lines of different widths, in every selection
// mode and with word wrap, then a character typed: no lone half, no split caret or selection.
TEST_F(SynEditCharsTest, NoKeyOrClickSplitsACharacter) {
  const String g = kGrinPair;
  const String text = u"a" + g + u"b\r\n\t" + g + u"e\u0301" + g + u"\r\n" + g + g + u"\tx\r\ncafe\u0301 " + g +
                      u" word(" + g + u")\r\n";
  const NamedKey keys[] = {
      {"Left", VK_LEFT, 0},
      {"Right", VK_RIGHT, 0},
      {"ShiftLeft", VK_LEFT, ssShift},
      {"ShiftRight", VK_RIGHT, ssShift},
      {"CtrlLeft", VK_LEFT, ssCtrl},
      {"CtrlRight", VK_RIGHT, ssCtrl},
      {"CtrlShiftLeft", VK_LEFT, ssCtrl | ssShift},
      {"CtrlShiftRight", VK_RIGHT, ssCtrl | ssShift},
      {"Home", VK_HOME, 0},
      {"End", VK_END, 0},
      {"ShiftEnd", VK_END, ssShift},
      {"Up", VK_UP, 0},
      {"Down", VK_DOWN, 0},
      {"ShiftUp", VK_UP, ssShift},
      {"ShiftDown", VK_DOWN, ssShift},
      {"Backspace", VK_BACK, 0},
      {"Delete", VK_DELETE, 0},
      {"CtrlBackspace", VK_BACK, ssCtrl},
      {"CtrlT", 'T', ssCtrl},
      {"CtrlN", 'N', ssCtrl},
      {"Enter", VK_RETURN, 0},
      {"Tab", VK_TAB, 0},
      {"CtrlX", 'X', ssCtrl},
      {"CtrlV", 'V', ssCtrl},
      {"Insert", VK_INSERT, 0},
  };
  struct Mode {
    const char* name;
    TSynSelectionMode mode;
    bool wrap;
  };
  const Mode modes[] = {
      {"Normal", smNormal, false}, {"Column", smColumn, false}, {"Line", smLine, false}, {"Wrapped", smNormal, true}};
  for (const Mode& m : modes) {
    ed->SetSelectionMode(m.mode);
    ed->SetWordWrap(m.wrap);
    if (m.wrap) {
      // Five columns a row: pairs fall on the rows' edges.
      ed->SetWidth(ed->Width() - (ed->CharsInWindow() - 5) * ed->CharWidth());
      ASSERT_EQ(ed->CharsInWindow(), 5);
    }
    for (const NamedKey& k : keys) {
      for (Integer line = 1; line <= 4; ++line) {
        ed->SetText(text);
        const String s = ed->Lines()->Strings(line - 1);
        const Integer size = static_cast<Integer>(s.size());
        for (Integer i = 0; i <= size; i = i < size ? NextPoint(s, i) : i + 1) {
          const std::string where = std::string(m.name) + " " + k.Name + " from " + std::to_string(i + 1) + "," +
                                    std::to_string(line);
          ed->SetText(text);
          ed->SetInsertMode(true);
          Clipboard()->SetAsText(kGrinPair + String(u"\u0301"));
          // From a caret, and from a selection of the next character.
          for (int selected = 0; selected < 2 && !HasFailure(); ++selected) {
            ed->SetCaretXY({i + 1, line});
            if (selected) driver->PressKey(VK_RIGHT, ssShift);
            driver->PressKey(k.Key, k.Shift);
            ExpectWhole(where);
            driver->TypeText(String(u"x") + kGrinPair);
            ExpectWhole(where + " typed");
          }
          if (HasFailure()) return;
        }
      }
    }
    // A click, a shift-click and a double click on every pixel column of every row, then typing.
    ed->SetText(text);
    for (Integer row = 1; row <= ed->DisplayLineCount() && row <= ed->LinesInWindow(); ++row) {
      const Integer y = (row - 1) * ed->LineHeight() + 4;
      for (Integer x = ed->GutterWidth(); x < ed->ClientWidth() && x < 200; ++x) {
        const std::string where = std::string(m.name) + " pixel " + std::to_string(x) + "," + std::to_string(row);
        driver->AdvanceTime(1000);
        driver->MouseDown(ed, {x, y});
        driver->MouseUp(ed, {x, y});
        ExpectWhole(where + " click");
        driver->MouseDown(ed, {x, y});
        driver->MouseUp(ed, {x, y});
        ExpectWhole(where + " double click");
        driver->AdvanceTime(1000);
        driver->MouseDown(ed, {x + 10, y + 16}, mbLeft);
        driver->MouseUp(ed, {x + 10, y + 16});
        ExpectWhole(where + " press elsewhere");
        driver->MouseMove(ed, {x, y});
        driver->MouseDown(ed, {x, y});
        driver->MouseMove(ed, {x + 11, y + 17});
        driver->MouseUp(ed, {x + 11, y + 17});
        ExpectWhole(where + " mouse selection");
        driver->TypeText(kGrinPair);
        ExpectWhole(where + " typed");
        driver->PressKey('Z', ssCtrl);
        ExpectWhole(where + " undone");
        if (HasFailure()) return;
      }
    }
    if (m.wrap) ed->SetWidth(400);
  }
}

// A typed pair (two character messages) is one replacement: one undo takes it whole,
// typed or overwriting, with grouped undo on or off.
TEST_F(SynEditCharsTest, UndoTakesATypedPairWhole) {
  const String grin = kGrinPair;
  struct Case {
    const char* name;
    bool insert, group;
    String text;
    Integer caret;
    const char16_t* typed;
    String edited, undone;
  };
  const Case cases[] = {
      {"OverwriteGrouped", false, true, u"ab", 1, u"\U0001F600", grin + u"b", u"ab"},
      {"OverwriteSingle", false, false, u"ab", 1, u"\U0001F600", grin + u"b", u"ab"},
      {"OverwritePairOverPair", false, true, grin + u"b", 1, u"\U0001F601", String(u"\U0001F601") + u"b", grin + u"b"},
      {"OverwriteAtEnd", false, false, u"ab", 3, u"\U0001F600", u"ab" + grin, u"ab"},
      {"InsertSingle", true, false, u"", 1, u"ab\U0001F600", u"ab" + grin, u"ab"},
      {"InsertGrouped", true, true, u"", 1, u"ab\U0001F600", u"ab" + grin, u""},
      {"InsertSingleBetween", true, false, u"ab", 2, u"\U0001F600", u"a" + grin + u"b", u"ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed->SetText(c.text);
    ed->SetOptions(c.group ? ed->Options() | eoGroupUndo : ed->Options() & ~eoGroupUndo);
    ed->SetInsertMode(c.insert);
    ed->SetCaretXY({c.caret, 1});
    driver->TypeText(c.typed);
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(c.edited));
    driver->PressKey('Z', ssCtrl);
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(c.undone));
    driver->PressKey('Z', ssCtrl | ssShift);
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(c.edited));
  }
  // A half without its partner goes nowhere; text given with a lone half keeps it.
  ed->SetInsertMode(true);
  ed->SetText(u"a\xDE00" u"b");
  ed->SetCaretXY({4, 1});
  driver->TypeText(u"\xD83D" u"c\xDE00" u"d");
  EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(u"a\xDE00" u"bcd"));
  driver->PressKey(VK_HOME);
  driver->PressKey(VK_RIGHT);
  driver->PressKey(VK_RIGHT);
  EXPECT_EQ(ed->CaretX(), 3);  // a lone half is a character of its own
  Clipboard()->SetAsText(u"\xD83D");
  driver->PressKey('V', ssCtrl);
  EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(u"a\xDE00\xD83D" u"bcd"));  // pasted as given
}

// Lines split at each '/'.
String Lines(const char16_t* text) {
  String s;
  for (const char16_t* c = text; *c; ++c) s += *c == u'/' ? String(u"\r\n") : String(1, *c);
  return s;
}

// A selection goes in as its mode has it, dragged (moved, or with Ctrl copied), pasted or
// typed over: whole lines before the line of the drop point or caret (below the text, after
// it), a column block as a column at the drop point, a short line padded with blanks; no other
// line is joined or split, no character is split, and one undo and redo take the step whole.
TEST_F(SynEditCharsTest, BlocksGoInAsTheirModeHasThem) {
  struct Case {
    const char* name;
    TSynSelectionMode mode;
    char how;  // 'm' a drag moves, 'c' a drag copies, 'p' clip pasted at the target, 't' X typed over
    const char16_t* text;
    TBufferCoord from, to;  // the selection
    TBufferCoord target;    // the drop point, or the caret pasted at ({0, 0}: over the selection)
    const char16_t* clip;
    const char16_t* expected;
    TBufferCoord grab{0, 0};  // where a drag presses, when not at the selection's start
  };
  const char16_t* t = u"abcdef/ghijkl/mnopqr/stuvwx";
  const Case cases[] = {
      {"NormalMoveDown", smNormal, 'm', u"abcd/efgh/ijkl", {2, 1}, {3, 2}, {5, 3}, nullptr, u"agh/ijklbcd/ef"},
      {"NormalCopyDown", smNormal, 'c', u"abcd/efgh/ijkl", {2, 1}, {3, 2}, {5, 3}, nullptr, u"abcd/efgh/ijklbcd/ef"},
      {"NormalMoveUp", smNormal, 'm', u"abcd/efgh/ijkl", {2, 2}, {3, 3}, {2, 1}, nullptr, u"afgh/ijbcd/ekl"},
      {"LineMoveLastLinesToLineStart", smLine, 'm', t, {1, 3}, {2, 4}, {1, 1}, nullptr, u"mnopqr/stuvwx/abcdef/ghijkl"},
      {"LineMoveToLineMiddle", smLine, 'm', t, {2, 1}, {3, 1}, {4, 3}, nullptr, u"ghijkl/abcdef/mnopqr/stuvwx"},
      {"LineMoveToLastLineEnd", smLine, 'm', t, {2, 2}, {4, 2}, {7, 4}, nullptr, u"abcdef/mnopqr/ghijkl/stuvwx"},
      {"LineMoveBeyondText", smLine, 'm', t, {3, 1}, {2, 2}, {1, 6}, nullptr, u"mnopqr/stuvwx/abcdef/ghijkl"},
      // Lines are grabbed anywhere on them, a column block anywhere inside it.
      {"LineGrabbedPastTheSelectionsEnd", smLine, 'm', t, {1, 2}, {2, 3}, {3, 1}, nullptr,
       u"ghijkl/mnopqr/abcdef/stuvwx", {5, 3}},
      {"ColumnGrabbedLeftOfItsStart", smColumn, 'm', t, {4, 1}, {2, 2}, {1, 4}, nullptr,
       u"adef/gjkl/mnopqr/bcstuvwx/hi", {2, 1}},
      {"LineCopyToLastLine", smLine, 'c', t, {1, 1}, {3, 1}, {2, 4}, nullptr, u"abcdef/ghijkl/mnopqr/abcdef/stuvwx"},
      {"LineCopyBeyondText", smLine, 'c', t, {2, 4}, {5, 4}, {1, 6}, nullptr, u"abcdef/ghijkl/mnopqr/stuvwx/stuvwx"},
      {"LineMovePairs", smLine, 'm', u"a\U0001F600b/c\U0001F600/d", {2, 1}, {4, 1}, {1, 5}, nullptr,
       u"c\U0001F600/d/a\U0001F600b"},
      {"LinePasteAtLineStart", smLine, 'p', t, {}, {}, {1, 2}, u"new/", u"abcdef/new/ghijkl/mnopqr/stuvwx"},
      {"LinePasteMidLineWithoutBreak", smLine, 'p', t, {}, {}, {3, 3}, u"n1/n2", u"abcdef/ghijkl/n1/n2/mnopqr/stuvwx"},
      {"LinePasteAtLastLineEnd", smLine, 'p', t, {}, {}, {7, 4}, u"new/", u"abcdef/ghijkl/mnopqr/new/stuvwx"},
      {"LinePasteOverLines", smLine, 'p', t, {2, 3}, {1, 4}, {0, 0}, u"n1/n2/", u"abcdef/ghijkl/n1/n2"},
      {"LineTypeOver", smLine, 't', t, {3, 2}, {2, 3}, {}, nullptr, u"abcdef/X/stuvwx"},
      {"LineTypeOverLastLines", smLine, 't', t, {1, 3}, {1, 4}, {}, nullptr, u"abcdef/ghijkl/X"},
      {"ColumnMoveToLineMiddle", smColumn, 'm', t, {2, 1}, {4, 2}, {5, 3}, nullptr, u"adef/gjkl/mnopbcqr/stuvhiwx"},
      {"ColumnMoveToLineStart", smColumn, 'm', t, {2, 1}, {4, 2}, {1, 3}, nullptr, u"adef/gjkl/bcmnopqr/histuvwx"},
      {"ColumnMoveToLineEnd", smColumn, 'm', t, {2, 1}, {4, 2}, {7, 3}, nullptr, u"adef/gjkl/mnopqrbc/stuvwxhi"},
      {"ColumnMoveToLastLine", smColumn, 'm', t, {2, 1}, {4, 2}, {3, 4}, nullptr, u"adef/gjkl/mnopqr/stbcuvwx/  hi"},
      {"ColumnMoveBesideItself", smColumn, 'm', u"abcd/efgh/ijkl", {2, 1}, {3, 2}, {4, 2}, nullptr, u"acd/egbh/ijfkl"},
      {"ColumnMoveLeftOfItself", smColumn, 'm', u"abcd/efgh/ijkl", {3, 1}, {4, 2}, {1, 2}, nullptr, u"abd/cefh/gijkl"},
      {"ColumnCopyBeyondText", smColumn, 'c', t, {2, 1}, {4, 2}, {3, 6}, nullptr,
       u"abcdef/ghijkl/mnopqr/stbcuvwx/  hi"},
      {"ColumnCopyOverShortLine", smColumn, 'c', u"abcdef/ghijkl/mn/st", {2, 1}, {4, 2}, {6, 2}, nullptr,
       u"abcdef/ghijkbcl/mn   hi/st"},
      {"ColumnMovePairs", smColumn, 'm', u"a\U0001F600bc/d\U0001F600ef/ghij", {2, 1}, {4, 2}, {2, 3}, nullptr,
       u"abc/def/g\U0001F600hij/ \U0001F600"},
      {"ColumnPastePastLineEnd", smColumn, 'p', t, {}, {}, {9, 3}, u"12/34", u"abcdef/ghijkl/mnopqr  12/stuvwx  34"},
      {"ColumnPastePastLastLine", smColumn, 'p', t, {}, {}, {2, 4}, u"1/2/3", u"abcdef/ghijkl/mnopqr/s1tuvwx/ 2/ 3"},
      {"ColumnPasteInsideAPairsColumns", smColumn, 'p', u"abcd/x\U0001F600yz", {}, {}, {3, 1}, u"12/34",
       u"ab12cd/x34\U0001F600yz"},
      {"ColumnPasteOverBlock", smColumn, 'p', t, {2, 2}, {4, 3}, {0, 0}, u"1/2/3", u"abcdef/g1jkl/m2pqr/s3tuvwx"},
      {"ColumnTypeOverShortFirstLine", smColumn, 't', u"ab/ghijkl/mnopqr", {4, 1}, {6, 3}, {}, nullptr,
       u"ab X/ghil/mnor"},
  };
  ed->SetOptions(ed->Options() | eoScrollPastEol);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ed->SetSelectionMode(c.mode);
    ed->SetText(Lines(c.text));
    const String text = ed->Text();
    ed->SetCaretAndSelection(c.to, c.from, c.to);
    switch (c.how) {
      case 'm':
      case 'c':
        driver->AdvanceTime(1000);  // the press is not a double click
        if (c.how == 'c') InputRouter().KeyEvent(0, WM_KEYDOWN, VK_CONTROL, 0, String());
        driver->Drag(ed, c.grab.Line ? At(c.grab.Char, c.grab.Line) : At(c.from.Char, c.from.Line), ed,
                     At(c.target.Char, c.target.Line));
        if (c.how == 'c') InputRouter().KeyEvent(0, WM_KEYUP, VK_CONTROL, 0, String());
        driver->PumpUntilIdle();
        break;
      case 'p':
        Clipboard()->SetAsText(Lines(c.clip));
        if (c.target.Line > 0) ed->SetCaretXY(c.target);
        driver->PressKey('V', ssCtrl);
        break;
      default: driver->TypeText(u"X"); break;
    }
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(Lines(c.expected)));
    ExpectWhole("done");
    driver->PressKey('Z', ssCtrl);
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(text));
    EXPECT_FALSE(ed->CanUndo());
    driver->PressKey('Z', ssCtrl | ssShift);
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(Lines(c.expected)));
    EXPECT_FALSE(ed->CanRedo());
    ExpectWhole("redone");
  }
  // Copied, a line selection is its lines, each with its line break.
  ed->SetSelectionMode(smLine);
  ed->SetText(Lines(t));
  ed->SetCaretAndSelection({2, 4}, {3, 3}, {2, 4});
  EXPECT_EQ(UnitsOf(ed->SelText()), UnitsOf(Lines(u"mnopqr/stuvwx/")));
  ed->SetOptions(ed->Options() & ~eoScrollPastEol);
  // A drop inside what would move only puts the caret there.
  ed->SetSelectionMode(smColumn);
  ed->SetText(Lines(t));
  ed->SetCaretAndSelection({3, 2}, {2, 1}, {3, 2});
  driver->AdvanceTime(1000);
  driver->Drag(ed, At(2, 1), ed, At(3, 2));
  EXPECT_EQ(ed->Text(), Lines(t));
  // A pair dragged moves whole.
  ed->SetSelectionMode(smNormal);
  ed->SetText(String(u"a") + kGrinPair + u"b cd");
  ed->SetCaretAndSelection({4, 1}, {2, 1}, {4, 1});
  driver->AdvanceTime(1000);
  driver->Drag(ed, At(2, 1), ed, At(7, 1));
  EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(String(u"ab c") + kGrinPair + u"d"));
  ExpectWhole("dragged pair");
}

// A case change acts on what the selection mode selects, each line's part in its place.
TEST_F(SynEditCharsTest, CaseChangesTakeWhatTheModeSelects) {
  const struct {
    TSynSelectionMode mode;
    TSynEditorCommand command;
    const char16_t* expected;
  } cases[] = {
      {smNormal, ecUpperCaseBlock, u"aBC/DEf/ghi"},
      {smColumn, ecUpperCaseBlock, u"aBc/dEf/ghi"},
      {smLine, ecUpperCaseBlock, u"ABC/DEF/ghi"},
      {smColumn, ecToggleCaseBlock, u"aBc/dEf/ghi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " command " << c.command);
    ed->SetSelectionMode(c.mode);
    ed->SetText(Lines(u"abc/def/ghi"));
    ed->SetCaretAndSelection({3, 2}, {2, 1}, {3, 2});
    ed->CommandProcessor(c.command, 0, nullptr);
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(Lines(c.expected)));
    ed->Undo();
    EXPECT_EQ(UnitsOf(ed->Text()), UnitsOf(Lines(u"abc/def/ghi")));
  }
}

}  // namespace
