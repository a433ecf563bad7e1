// The editor's text, caret and selection arithmetic, commands, undo and streams.
#include <gtest/gtest.h>

#include "PacksFixture.h"
#include "sys/system/Encoding.h"
#include "sys/system/Streams.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/packs/SynEdit.h"

namespace {

// Each test gets a fresh TSynEdit on the fixture's form, sets its text, acts on it and reads back
// the text, caret and selection. Actions arrive by three roads: direct setters, ExecuteCommand
// with an editor command, and the driver's simulated keys and mouse. The tests that type or press
// keys need Focus() first, while commands and setters run without it. Event handlers are bound to
// sink objects local to a test, so those tests detach the handler before the sink goes out of
// scope.
class SynEditTest : public PacksFixture {
 public:
  void SetUp() override {
    PacksFixture::SetUp();
    ed = New<TSynEdit>(form);
    ed->SetName(u"Ed");
    ed->SetParent(form);
    ed->SetBounds(0, 0, 400, 200);
  }
  // The pump lets the messages raised by the focus change finish, so that keys sent afterwards
  // find the editor ready.
  void Focus() {
    ed->SetFocus();
    driver->PumpUntilIdle();
  }
  TSynEdit* ed = nullptr;
};

TEST_F(SynEditTest, OffsetsCountCrLfAsTwo) {
  ed->SetText(u"ab\r\ncd\r\n\r\nef");
  EXPECT_EQ(ed->Lines()->Count(), 4);
  EXPECT_EQ(ed->Text(), u"ab\r\ncd\r\n\r\nef");
  // Offsets count from 0, columns and lines from 1. In this text the first break fills offsets 2
  // and 3, so "cd" starts at 4; the empty third line is offset 8 alone, and "ef" starts at 10.
  // Offset 12 is the end of the text, one past the last character.
  struct Case {
    Integer offset;
    TBufferCoord pos;
  };
  for (const Case& c : {Case{0, {1, 1}}, Case{2, {3, 1}}, Case{4, {1, 2}}, Case{6, {3, 2}}, Case{8, {1, 3}},
                        Case{10, {1, 4}}, Case{12, {3, 4}}}) {
    EXPECT_EQ(ed->CharIndexToRowCol(c.offset), c.pos) << c.offset;
    EXPECT_EQ(ed->RowColToCharIndex(c.pos), c.offset) << c.offset;
  }
  // An offset inside a line break stands for the line's end; past the text, for its end.
  EXPECT_EQ(ed->CharIndexToRowCol(3), (TBufferCoord{3, 1}));
  EXPECT_EQ(ed->CharIndexToRowCol(99), (TBufferCoord{3, 4}));
  ed->SetSelStart(1);
  ed->SetSelEnd(5);
  EXPECT_EQ(ed->SelText(), u"b\r\nc");
  EXPECT_EQ(ed->SelStart(), 1);
  EXPECT_EQ(ed->SelEnd(), 5);
  EXPECT_EQ(ed->SelLength(), 4);
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{2, 2}));
  // Replacing a selection that spans a break joins the lines: "a", then "X", then the "d" left of
  // the second line. The caret lands behind the inserted text.
  ed->SetSelText(u"X");
  EXPECT_EQ(ed->Text(), u"aXd\r\n\r\nef");
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{3, 1}));
}

TEST_F(SynEditTest, WordsFollowIdentifierCharacters) {
  ed->SetText(u"select  cust_id2, x.name\u00e9 from");
  // The end is exclusive, one past the word's last character: "select" fills columns 1 to 6 and
  // ends at 7. A column that touches no word gives itself as both start and end, with an empty
  // word, as 8 does between the two blanks.
  struct Case {
    Integer ch;
    Integer start, end;
    const char16_t* word;
  };
  // Inside, at the start, just past the end (also on a dot), on blanks.
  for (const Case& c : {Case{1, 1, 7, u"select"}, Case{4, 1, 7, u"select"}, Case{7, 1, 7, u"select"},
                        Case{8, 8, 8, u""}, Case{12, 9, 17, u"cust_id2"}, Case{18, 18, 18, u""}, Case{20, 19, 20, u"x"},
                        Case{21, 21, 26, u"name\u00e9"}, Case{19, 19, 20, u"x"}}) {
    EXPECT_EQ(ed->WordStartEx({c.ch, 1}).Char, c.start) << c.ch;
    EXPECT_EQ(ed->WordEndEx({c.ch, 1}).Char, c.end) << c.ch;
    EXPECT_EQ(ed->GetWordAtRowCol({c.ch, 1}), c.word) << c.ch;
  }
  EXPECT_TRUE(ed->IsIdentChar(u'_'));
  EXPECT_FALSE(ed->IsIdentChar(u'.'));
  // The caret variants take their position from CaretXY and agree with the case for column 12
  // above.
  ed->SetCaretXY({12, 1});
  EXPECT_EQ(ed->WordStart(), (TBufferCoord{9, 1}));
  EXPECT_EQ(ed->WordAtCursor(), u"cust_id2");
}

TEST_F(SynEditTest, DisplayAndBufferCoordinatesExpandTabs) {
  ed->SetTabWidth(4);
  ed->SetText(u"\tab\tc\r\nxy");
  struct Case {
    Integer ch, column;
  };
  // With a tab width of 4 the first tab fills columns 1 to 4, so "a" shows at 5 and "b" at 6. The
  // second tab starts at 7 and reaches only to the next stop, so "c" shows at 9. Past the line's
  // end each further character counts one column: character 8 is column 12.
  for (const Case& c : {Case{1, 1}, Case{2, 5}, Case{3, 6}, Case{4, 7}, Case{5, 9}, Case{6, 10}, Case{8, 12}})
    EXPECT_EQ(ed->BufferToDisplayPos({c.ch, 1}), (TDisplayCoord{c.column, 1})) << c.ch;
  // A column inside a tab belongs to the tab.
  for (const Case& c : {Case{1, 1}, Case{1, 3}, Case{2, 5}, Case{4, 7}, Case{4, 8}, Case{5, 9}, Case{7, 11}})
    EXPECT_EQ(ed->DisplayToBufferPos({c.column, 1}).Char, c.ch) << c.column;
  EXPECT_EQ(ed->CharWidth(), 7);
  EXPECT_EQ(ed->LineHeight(), 16);
  EXPECT_EQ(ed->GutterWidth(), 30);
  // A cell's left edge is the gutter, a margin of 2 and the columns before it: 30 + 2 + 4 * 7 =
  // 60. Row 2 starts at 16, one line height down.
  EXPECT_EQ(ed->RowColumnToPixels({5, 2}), (TPoint{30 + 2 + 4 * 7, 16}));
  // The point (63, 20) lies three pixels right of and four below the corner of cell (5, 2), and
  // still maps to that cell.
  EXPECT_EQ(ed->PixelsToRowColumn(30 + 2 + 4 * 7 + 3, 20), (TDisplayCoord{5, 2}));
  EXPECT_EQ(ed->LinesInWindow(), ed->ClientHeight() / 16);
  ed->SetCaretXY({2, 1});
  EXPECT_EQ(ed->DisplayXY(), (TDisplayCoord{5, 1}));
  // Down keeps the display column where the next line allows.
  ed->ExecuteCommand(ecDown, 0, nullptr);
  // The caret came from display column 5, behind the tab. "xy" has two characters, so it stops
  // just after them, at column 3.
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{3, 2}));
}

TEST_F(SynEditTest, TypingAndKeysGoThroughCommands) {
  Focus();
  // Records the commands in the order the editor finished them, which shows whether a key ran as a
  // command once or also came through as a character.
  std::vector<TSynEditorCommand> seen;
  struct Sink : TObject {
    std::vector<TSynEditorCommand>* seen;
    void Processed(TObject*, TSynEditorCommand& c, Char&, void*) { seen->push_back(c); }
  } sink;
  sink.seen = &seen;
  ed->OnCommandProcessed = TProcessCommandEvent(&sink, &Sink::Processed);
  driver->TypeText(u"select a");
  driver->PressKey(VK_RETURN);
  driver->TypeText(u"from t");
  EXPECT_EQ(ed->Text(), u"select a\r\nfrom t");
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{7, 2}));
  // Backspace and Enter are commands, not characters as well.
  driver->PressKey(VK_BACK);
  EXPECT_EQ(ed->Text(), u"select a\r\nfrom ");
  // At the end of "from " this takes the blank and the word together and leaves an empty second
  // line; the next plain Backspace then removes the break itself.
  driver->PressKey(VK_BACK, ssCtrl);
  EXPECT_EQ(ed->LineText(), u"");
  driver->PressKey(VK_BACK);
  EXPECT_EQ(ed->Text(), u"select a");
  EXPECT_EQ(seen.back(), ecDeleteLastChar);
  // One Enter must give one line break; a second entry would mean the key's character was handled
  // as well.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), ecLineBreak), 1);
  driver->PressKey(VK_HOME);
  // The word step runs to the start of the next word, so the blank after "select" is selected too,
  // and typing over it leaves "Xa".
  driver->PressKey(VK_RIGHT, ssShift | ssCtrl);
  EXPECT_EQ(ed->SelText(), u"select ");
  driver->TypeText(u"X");
  EXPECT_EQ(ed->Text(), u"Xa");
  // Overwrite mode replaces the character under the caret.
  driver->PressKey(VK_INSERT);
  EXPECT_FALSE(ed->InsertMode());
  driver->PressKey(VK_HOME);
  driver->TypeText(u"Y");
  EXPECT_EQ(ed->Text(), u"Ya");
  ed->OnCommandProcessed = nullptr;
}

TEST_F(SynEditTest, StringInsertionAndWordDeletion) {
  ed->SetText(u"alpha  beta.gamma");
  struct Case {
    Integer caret;
    TSynEditorCommand command;
    const char16_t* text;
    Integer caretAfter;
  };
  for (const Case& c : {
           Case{1, ecDeleteWord, u"beta.gamma", 1},           // the word and the blanks after it
           Case{3, ecDeleteWord, u"albeta.gamma", 3},         // from inside a word: its rest
           Case{12, ecDeleteWord, u"alpha  betagamma", 12},   // a symbol alone
           Case{8, ecDeleteLastWord, u"beta.gamma", 1},       // back over the blanks and the word
           Case{18, ecDeleteLastWord, u"alpha  beta.", 13},   // the word before the caret only
           Case{6, ecDeleteEOL, u"alpha", 6},
           Case{6, ecDeleteBOL, u"  beta.gamma", 1},
       }) {
    // The text is set anew for each case, because the command before it changed it. In this text
    // "alpha" fills columns 1 to 5, "beta" 8 to 11, the dot is 12, and 18 is just past the end.
    ed->SetText(u"alpha  beta.gamma");
    ed->SetCaretXY({c.caret, 1});
    ed->ExecuteCommand(c.command, 0, nullptr);
    EXPECT_EQ(ed->Text(), c.text) << c.command << " at " << c.caret;
    EXPECT_EQ(ed->CaretX(), c.caretAfter) << c.command << " at " << c.caret;
  }
  ed->SetText(u"ab");
  ed->SetCaretXY({2, 1});
  const String inserted = u"X\r\nY";
  // ecString takes its text through the data pointer and ignores the character argument here; the
  // cast is needed because that parameter isn't const. The break inside the text splits the line,
  // and the caret ends behind the "Y".
  ed->ExecuteCommand(ecString, 0, const_cast<Char*>(inserted.c_str()));
  EXPECT_EQ(ed->Text(), u"aX\r\nYb");
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{2, 2}));
  // Deleting the last word at a line's start joins the lines.
  ed->ExecuteCommand(ecLineStart, 0, nullptr);
  ed->ExecuteCommand(ecDeleteLastWord, 0, nullptr);
  EXPECT_EQ(ed->Text(), u"aXYb");
}

TEST_F(SynEditTest, UndoAndRedoRestoreTextCaretAndSelection) {
  ed->SetText(u"one\r\ntwo");
  // Setting the text as a whole leaves nothing to undo, so the steps counted below are the
  // commands alone.
  EXPECT_FALSE(ed->CanUndo());
  ed->SetCaretXY({4, 1});
  for (Char c : String(u"!?")) ed->ExecuteCommand(ecChar, c, nullptr);
  ed->ExecuteCommand(ecLineBreak, 0, nullptr);
  ed->SetCaretAndSelection({3, 3}, {1, 3}, {3, 3});
  ed->ExecuteCommand(ecDeleteChar, 0, nullptr);  // the selection "tw"
  EXPECT_EQ(ed->Text(), u"one!?\r\n\r\no");
  ed->Undo();
  EXPECT_EQ(ed->Text(), u"one!?\r\n\r\ntwo");
  EXPECT_EQ(ed->SelText(), u"tw");
  // The characters typed in a row undo together.
  ed->Undo();
  // Three steps were recorded: the two typed characters as one, the line break, and the deletion.
  // With the deletion already undone, these two calls reach the starting text, and three redos
  // bring it all back.
  ed->Undo();
  EXPECT_EQ(ed->Text(), u"one\r\ntwo");
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{4, 1}));
  EXPECT_FALSE(ed->CanUndo());
  ed->Redo();
  ed->Redo();
  ed->Redo();
  EXPECT_EQ(ed->Text(), u"one!?\r\n\r\no");
  EXPECT_FALSE(ed->CanRedo());
  // A new edit drops the redo list; MaxUndo caps the list.
  ed->Undo();
  // This edit follows the typed characters and the line break, which makes three steps. Under the
  // cap of 2 set next, two undos must leave nothing, although the text isn't back at its start.
  ed->ExecuteCommand(ecChar, u'x', nullptr);
  EXPECT_FALSE(ed->CanRedo());
  ed->SetMaxUndo(2);
  ed->Undo();
  ed->Undo();
  EXPECT_FALSE(ed->CanUndo());
  ed->ClearUndo();
  EXPECT_FALSE(ed->CanUndo());
  // Keys: Ctrl+Z, Ctrl+Shift+Z; without eoGroupUndo each character alone.
  ed->SetText(u"");
  Focus();
  driver->TypeText(u"ab");
  driver->PressKey('Z', ssCtrl);
  EXPECT_EQ(ed->Text(), u"");
  driver->PressKey('Z', ssCtrl | ssShift);
  EXPECT_EQ(ed->Text(), u"ab");
  // With grouping off, "c" and "d" are separate steps, so one undo takes only the "d". The earlier
  // "ab" stays.
  ed->SetOptions(ed->Options() & ~eoGroupUndo);
  driver->TypeText(u"cd");
  driver->PressKey('Z', ssCtrl);
  EXPECT_EQ(ed->Text(), u"abc");
}

TEST_F(SynEditTest, ClipboardCommands) {
  ed->SetText(u"abc\r\ndef");
  ed->SetCaretAndSelection({2, 2}, {2, 1}, {2, 2});
  ed->ExecuteCommand(ecCopy, 0, nullptr);
  EXPECT_EQ(Clipboard()->AsText(), u"bc\r\nd");
  ed->ExecuteCommand(ecCut, 0, nullptr);
  EXPECT_EQ(ed->Text(), u"aef");
  ed->ExecuteCommand(ecLineEnd, 0, nullptr);
  ed->ExecuteCommand(ecPaste, 0, nullptr);
  EXPECT_EQ(ed->Text(), u"aefbc\r\nd");
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{2, 2}));
  // The paste and the cut are one step each, so two undos return to the text before both.
  ed->Undo();
  ed->Undo();
  EXPECT_EQ(ed->Text(), u"abc\r\ndef");
  // Read-only: copying works, cutting and pasting do nothing.
  ed->SetReadOnly(true);
  ed->SelectAll();
  ed->ExecuteCommand(ecCut, 0, nullptr);
  // A refused cut must leave the clipboard alone as well: it still holds the text from the earlier
  // copy, not the whole text now selected.
  EXPECT_EQ(Clipboard()->AsText(), u"bc\r\nd");
  ed->ExecuteCommand(ecCopy, 0, nullptr);
  EXPECT_EQ(Clipboard()->AsText(), u"abc\r\ndef");
}

TEST_F(SynEditTest, ReadOnlyRefusesTheEditingRangeOnlyAndModifiedFollowsEdits) {
  Integer changes = 0;
  struct Sink : TObject {
    Integer* n;
    void Changed(TObject*) { ++*n; }
  } sink;
  sink.n = &changes;
  ed->OnChange = TNotifyEvent(&sink, &Sink::Changed);
  ed->SetText(u"abc def");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(ed->Modified());  // a text set from outside is not an edit
  ed->SetReadOnly(true);
  // Column 4 is the blank between the words, with text on both sides, so deletions in either
  // direction would show if one got through.
  ed->SetCaretXY({4, 1});
  const String s = u"zz";
  // One argument list serves all the commands: the character is there for ecChar, the string
  // pointer for ecString.
  for (TSynEditorCommand c : {ecDeleteLastChar, ecDeleteChar, ecDeleteWord, ecDeleteLastWord, ecDeleteBOL,
                              ecDeleteEOL, ecDeleteLine, ecClearAll, ecLineBreak, ecInsertLine, ecChar, ecString,
                              ecTab, ecBlockIndent, ecUpperCaseBlock, ecPaste})
    ed->ExecuteCommand(c, u'q', const_cast<Char*>(s.c_str()));
  EXPECT_EQ(ed->Text(), u"abc def");
  EXPECT_FALSE(ed->Modified());
  EXPECT_EQ(changes, 1);
  // Caret movement lies outside the refused range: from the blank, the next word starts at column
  // 5.
  ed->ExecuteCommand(ecWordRight, 0, nullptr);
  EXPECT_EQ(ed->CaretX(), 5);
  ed->SetReadOnly(false);
  ed->ExecuteCommand(ecChar, u'q', nullptr);
  EXPECT_TRUE(ed->Modified());
  EXPECT_EQ(ed->Text(), u"abc qdef");
  EXPECT_EQ(changes, 2);
  ed->SetModified(false);
  // The flag was cleared just before, so an undo counts as a change of its own and sets it again.
  ed->Undo();
  EXPECT_TRUE(ed->Modified());
  ed->OnChange = nullptr;
}

TEST_F(SynEditTest, StreamsWithAndWithoutByteOrderMark) {
  ed->SetText(u"a\u00e9\r\nz");
  struct Case {
    TEncoding* encoding;
    bool bom;
    std::vector<uint8_t> head;
  };
  for (const Case& c : {Case{TEncoding::UTF8(), true, {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}},
                        Case{TEncoding::UTF8(), false, {'a', 0xC3, 0xA9, '\r', '\n'}},
                        Case{TEncoding::Unicode(), true, {0xFF, 0xFE, 'a', 0}},
                        Case{TEncoding::BigEndianUnicode(), false, {0, 'a', 0, 0xE9}}}) {
    ed->Lines()->SetWriteBOM(c.bom);
    TOwned<TMemoryStream> stream(New<TMemoryStream>());
    ed->Lines()->SaveToStream(stream.get(), c.encoding);
    const auto* bytes = static_cast<const uint8_t*>(stream->Memory());
    // Stops the test before the comparison below could read past the end of the stream. Only the
    // leading bytes are compared, enough to show the mark, the byte order and how the accented
    // letter is encoded.
    ASSERT_GE(stream->GetSize(), static_cast<Int64>(c.head.size()));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + c.head.size()), c.head);
    // Read back: a mark names the encoding; without one the given encoding reads.
    TSynEdit* other = New<TSynEdit>(form);
    stream->SetPosition(0);
    // With a mark the encoding is passed as null, so the mark alone must decide; without one, the
    // caller's encoding is needed to read the bytes correctly.
    other->Lines()->LoadFromStream(stream.get(), c.bom ? nullptr : c.encoding);
    EXPECT_EQ(other->Text(), u"a\u00e9\r\nz");
    FreeObj(other);
  }
}

TEST_F(SynEditTest, StatusChangesReportCaretAndSelection) {
  std::vector<TSynStatusChanges> seen;
  struct Sink : TObject {
    std::vector<TSynStatusChanges>* seen;
    void Status(TObject*, TSynStatusChanges c) { seen->push_back(c); }
  } sink;
  sink.seen = &seen;
  ed->OnStatusChange = TStatusChangeEvent(&sink, &Sink::Status);
  ed->SetText(u"abc\r\ndef");
  // Setting the text may report changes too; clearing the list leaves just those of the caret
  // move. Both caret flags must then stand in the last report, not in two separate ones.
  seen.clear();
  ed->SetCaretXY({2, 2});
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.back() & scCaretX);
  EXPECT_TRUE(seen.back() & scCaretY);
  ed->ExecuteCommand(ecSelLeft, 0, nullptr);
  EXPECT_TRUE(seen.back() & scSelection);
  EXPECT_EQ(ed->SelText(), u"d");
  ed->ExecuteCommand(ecToggleMode, 0, nullptr);
  EXPECT_TRUE(seen.back() & scInsertMode);
  ed->OnStatusChange = nullptr;
}

}  // namespace

namespace {

TEST_F(SynEditTest, MouseSelectsAndDragsTheSelectionInsideTheEditor) {
  ed->SetText(u"alpha beta gamma\r\nsecond");
  // Turns a buffer position into a pixel inside its cell. The small offsets keep the point off the
  // cell's edges, where it could count for a neighbour.
  auto at = [&](Integer ch, Integer line) {
    TPoint p = ed->RowColumnToPixels(ed->BufferToDisplayPos({ch, line}));
    return TPoint{p.X + 1, p.Y + 4};
  };
  // Pressed, moved with the button down, released: a selection.
  driver->Drag(ed, at(7, 1), ed, at(11, 1));
  EXPECT_EQ(ed->SelText(), u"beta");
  EXPECT_EQ(driver->FocusedControl(), ed);
  // Dragged to the end of the line: moved there, and selected.
  driver->Drag(ed, at(8, 1), ed, at(17, 1));
  EXPECT_EQ(ed->Text(), u"alpha  gammabeta\r\nsecond");
  EXPECT_EQ(ed->SelText(), u"beta");
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{17, 1}));
  // Onto another line before it; one undo takes the move back.
  driver->Drag(ed, at(14, 1), ed, at(1, 2));
  EXPECT_EQ(ed->Text(), u"alpha  gamma\r\nbetasecond");
  // A move is a removal and an insertion, here on different lines; both must come back in one
  // step.
  ed->Undo();
  EXPECT_EQ(ed->Text(), u"alpha  gammabeta\r\nsecond");
  // A click inside the selection without a drag puts the caret there.
  ed->SetCaretAndSelection({17, 1}, {13, 1}, {17, 1});
  driver->MouseDown(ed, at(15, 1));
  driver->MouseUp(ed, at(15, 1));
  EXPECT_FALSE(ed->SelAvail());
  EXPECT_EQ(ed->CaretXY(), (TBufferCoord{15, 1}));
  // Read-only: nothing moves.
  ed->SetReadOnly(true);
  ed->SetCaretAndSelection({5, 2}, {1, 2}, {5, 2});
  driver->Drag(ed, at(2, 2), ed, at(1, 1));
  EXPECT_EQ(ed->Text(), u"alpha  gammabeta\r\nsecond");
}

}  // namespace

namespace {

// The caret's shape for each mode, in its character cell.
TEST_F(SynEditTest, CaretShapesByMode) {
  ed->SetText(u"abc");
  ed->SetCaretXY({2, 1});
  const Integer lh = ed->LineHeight(), cw = ed->CharWidth();
  const struct {
    bool insert;
    TSynEditCaretType insertCaret, overwriteCaret;
    // The vertical line is 2 pixels wide and the horizontal one 2 pixels high at the cell's
    // bottom; the half block covers the lower half. Only the caret type of the active mode affects
    // the result.
    TRect cell;  // relative to the cell's top left
  } cases[] = {
      {true, ctVerticalLine, ctBlock, Rect(0, 0, 2, lh)},
      {true, ctHalfBlock, ctBlock, Rect(0, lh / 2, cw, lh)},
      {false, ctVerticalLine, ctBlock, Rect(0, 0, cw, lh)},
      {false, ctVerticalLine, ctHorizontalLine, Rect(0, lh - 2, cw, lh)},
  };
  EXPECT_EQ(ed->InsertCaret(), ctVerticalLine);
  EXPECT_EQ(ed->OverwriteCaret(), ctBlock);
  for (const auto& c : cases) {
    ed->SetInsertMode(c.insert);
    ed->SetInsertCaret(c.insertCaret);
    ed->SetOverwriteCaret(c.overwriteCaret);
    // The caret rectangle is in the editor's pixels, so the cell's corner is subtracted to compare
    // shapes independently of gutter and position.
    const TPoint at = ed->RowColumnToPixels(ed->DisplayXY());
    const TRect r = ed->CaretRect();
    EXPECT_EQ(Rect(r.Left - at.X, r.Top - at.Y, r.Right - at.X, r.Bottom - at.Y), c.cell)
        << c.insert << " " << c.insertCaret << " " << c.overwriteCaret;
  }
  // On a pair (two columns) the block covers both.
  ed->SetText(u"a\U0001F600b");
  // The pair takes two characters of the string, columns 2 and 3 of the buffer, which puts "b" at
  // 4. The last case above left the editor in overwrite mode, so the overwrite caret is the one
  // measured.
  ed->SetCaretXY({2, 1});
  ed->SetOverwriteCaret(ctBlock);
  EXPECT_EQ(ed->CaretRect().Right - ed->CaretRect().Left, 2 * cw);
  ed->SetCaretXY({4, 1});
  EXPECT_EQ(ed->CaretRect().Right - ed->CaretRect().Left, cw);
}

// The leftmost column and the horizontal bar's range stop at the maximum scroll width.
TEST_F(SynEditTest, MaxScrollWidthCapsTheHorizontalScroll) {
  ed->SetText(String(200, u'x'));
  driver->PumpUntilIdle();
  EXPECT_EQ(ed->MaxScrollWidth(), 1024);
  auto range = [&] {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(ed->Handle(), SB_HORZ, &info);
    return info.nMax;
  };
  // One more than the 200 characters, which leaves room for the caret behind the last one.
  EXPECT_EQ(range(), 201);
  ed->SetLeftChar(150);
  EXPECT_EQ(ed->LeftChar(), 150);
  // Lowering the limit pulls the current position back at once, from 150 to 60; later attempts to
  // scroll further stop there too.
  ed->SetMaxScrollWidth(60);
  EXPECT_EQ(ed->LeftChar(), 60);
  // The range doesn't fall below what the window shows, so a wide window can exceed the limit of
  // 60.
  EXPECT_EQ(range(), std::max(60, ed->CharsInWindow()));
  ed->SetLeftChar(100);
  EXPECT_EQ(ed->LeftChar(), 60);
  // The limit has a floor of 1, since columns count from 1.
  ed->SetMaxScrollWidth(0);
  EXPECT_EQ(ed->MaxScrollWidth(), 1);
}

// Dragging the vertical thumb with the scroll hint on shows the top line (or the shown lines)
// in the hint's colour; the end of the scroll hides it.
TEST_F(SynEditTest, TheScrollHintFollowsTheThumb) {
  String text;
  for (int i = 1; i <= 100; ++i) text += u"line\r\n";
  ed->SetText(text);
  driver->PumpUntilIdle();
  ed->SetTopLine(5);
  // The "top to bottom" text names the top line plus the number of lines in the window, so the
  // expected string depends on the editor's height.
  const Integer bottom = 5 + ed->LinesInWindow();
  const struct {
    TScrollHintFormat format;
    String text;
  } cases[] = {{shfTopLineOnly, u"Top Line: 5"}, {shfTopToBottom, u"5 - " + IntToStr(bottom)}};
  for (const auto& c : cases) {
    ed->SetScrollHintFormat(c.format);
    EXPECT_EQ(ed->ScrollHintText(), c.text);
  }
  // The same message is sent twice, before and after the option is set, so the option alone
  // accounts for the hint appearing.
  ed->Perform(WM_VSCROLL, SB_THUMBTRACK, 0);
  EXPECT_EQ(ed->ScrollHint(), nullptr);  // not without the option
  ed->SetOptions(ed->Options() | eoShowScrollHint);
  ed->SetScrollHintColor(clYellow);
  ed->Perform(WM_VSCROLL, SB_THUMBTRACK, 0);
  ASSERT_NE(ed->ScrollHint(), nullptr);
  EXPECT_EQ(ed->ScrollHint()->Color(), clYellow);
  EXPECT_EQ(ed->ScrollHint()->Caption(), ed->ScrollHintText());
  ed->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(ed->ScrollHint(), nullptr);
}

// Without WantTabs and WantReturns the dialog gets Tab and Enter.
TEST_F(SynEditTest, TabsAndReturnsOnlyWhenWanted) {
  Focus();
  const struct {
    bool wantTabs, wantReturns;
    String text;
    bool dlgTab, dlgAll;
  } cases[] = {{true, true, u"a\tb\r\nc", true, true},
               {false, true, u"ab\r\nc", false, true},
               {true, false, u"a\tbc", true, false}};
  for (const auto& c : cases) {
    ed->SetText(u"");
    ed->SetWantTabs(c.wantTabs);
    ed->SetWantReturns(c.wantReturns);
    driver->TypeText(u"a");
    driver->PressKey(VK_TAB);
    // A Tab or Enter the editor doesn't want goes to the dialog and can move the focus, so it is
    // set again before the next character is typed.
    ed->SetFocus();
    driver->TypeText(u"b");
    driver->PressKey(VK_RETURN);
    ed->SetFocus();
    driver->TypeText(u"c");
    EXPECT_EQ(ed->Text(), c.text) << c.wantTabs << c.wantReturns;
    // The dialog asks the control which keys it wants: the Tab flag follows WantTabs, and the
    // all-keys flag, which covers Enter, follows WantReturns.
    const LRESULT code = ed->Perform(WM_GETDLGCODE, 0, 0);
    EXPECT_EQ((code & DLGC_WANTTAB) != 0, c.dlgTab);
    EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.dlgAll);
  }
}

// Options kept for the forms that set them: copied by value; a freed search engine is let go.
TEST_F(SynEditTest, StoredOptionsAndTheSearchEngine) {
  EXPECT_TRUE(ed->BookMarkOptions()->EnableKeys());
  EXPECT_EQ(ed->BookMarkOptions()->Xoffset(), 12);
  TOwned<TSynBookMarkOpt> marks{New<TSynBookMarkOpt>()};
  marks->SetGlyphsVisible(false);
  marks->SetLeftMargin(5);
  // The values are read back through the editor's own object, not through the one passed in, which
  // stays owned by the test.
  ed->SetBookMarkOptions(marks.get());
  EXPECT_FALSE(ed->BookMarkOptions()->GlyphsVisible());
  EXPECT_EQ(ed->BookMarkOptions()->LeftMargin(), 5);
  TOwned<TSynGlyph> glyph{New<TSynGlyph>()};
  glyph->SetVisible(false);
  glyph->SetMaskColor(clFuchsia);
  ed->SetWordWrapGlyph(glyph.get());
  EXPECT_FALSE(ed->WordWrapGlyph()->Visible());
  EXPECT_EQ(ed->WordWrapGlyph()->MaskColor(), clFuchsia);
  auto* engine = New<TSynEditSearchCustom>(form);
  ed->SetSearchEngine(engine);
  EXPECT_EQ(ed->SearchEngine(), engine);
  // The engine is freed while the editor still refers to it; the editor must drop its pointer, or
  // later use would reach a dead object.
  FreeObj(engine);
  EXPECT_EQ(ed->SearchEngine(), nullptr);
}

}  // namespace
