// Undo and redo of the editor through its keys: an edit made of several replacements (typing
// over a selection) comes back whole and in order, and any mix of undos and redos returns to
// the text, caret and selection an edit started from or left behind.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "PacksFixture.h"
#include "sys/system/Strings.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"
#include "sys/vcl/packs/SynEdit.h"

namespace {

struct EditorState {
  String Text;
  TBufferCoord Caret, BlockBegin, BlockEnd;
  friend bool operator==(const EditorState&, const EditorState&) = default;
};

void PrintTo(const TBufferCoord& p, std::ostream* os) { *os << "(" << p.Char << "," << p.Line << ")"; }

void PrintTo(const EditorState& s, std::ostream* os) {
  *os << "\"" << StringToUTF8(s.Text) << "\" caret ";
  PrintTo(s.Caret, os);
  *os << " selection ";
  PrintTo(s.BlockBegin, os);
  *os << "-";
  PrintTo(s.BlockEnd, os);
}

EditorState StateOf(TSynEdit* ed) { return {ed->Text(), ed->CaretXY(), ed->BlockBegin(), ed->BlockEnd()}; }

// A key with its modifiers, or (with a text) characters typed.
struct Input {
  Word Key = 0;
  TShiftState Shift = 0;
  const char16_t* Typed = nullptr;
};

Input Key(Word key, TShiftState shift = 0) { return {key, shift, nullptr}; }
Input Type(const char16_t* text) { return {0, 0, text}; }

struct RedoKey {
  const char* Name;
  Input Undo, Redo;
};

const RedoKey kRedoKeys[] = {
    {"CtrlZ", Key('Z', ssCtrl), Key('Z', ssCtrl | ssShift)},
    {"AltBackspace", Key(VK_BACK, ssAlt), Key(VK_BACK, ssAlt | ssShift)},
};

class SynEditUndoTest : public PacksFixture {
 public:
  void SetUp() override {
    PacksFixture::SetUp();
    ed = NewFocusedSynEdit();
  }
  void Send(const Input& in) {
    if (in.Typed)
      driver->TypeText(in.Typed);
    else
      driver->PressKey(in.Key, in.Shift);
  }
  TSynEdit* ed = nullptr;
};

// Typing over a selection removes it and inserts in one step; every step undone, then redone,
// then undone again, passes through the same states, both ways, whatever the redo key.
TEST_F(SynEditUndoTest, TypingOverASelectionUndoesAndRedoesInOrder) {
  struct Case {
    const char* name;
    const char16_t* text;
    Input select, edit;
    const char16_t* edited;
    size_t steps;  // undo steps, characters typed in a row grouped
  };
  const Case cases[] = {
      {"SelectAllThenType", u"abc", Key('A', ssCtrl), Type(u"x"), u"x", 1},
      {"SelectToEndThenType", u"abc\r\ndef", Key(VK_END, ssCtrl | ssShift), Type(u"x"), u"x", 1},
      {"SelectCharThenEnter", u"abc", Key(VK_RIGHT, ssShift), Key(VK_RETURN), u"\r\nbc", 1},
      {"SelectWordThenType", u"one two", Key(VK_RIGHT, ssCtrl | ssShift), Type(u"three "), u"three two", 2},
  };
  for (const RedoKey& keys : kRedoKeys) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + keys.Name);
      ed->SetText(c.text);
      Send(c.select);
      const EditorState before = StateOf(ed);
      Send(c.edit);
      const EditorState edited = StateOf(ed);
      EXPECT_EQ(edited.Text, c.edited);
      // Undone step by step down to the text before; each state is one the edit passed.
      std::vector<EditorState> undone;
      while (ed->CanUndo()) {
        Send(keys.Undo);
        undone.push_back(StateOf(ed));
      }
      ASSERT_EQ(undone.size(), c.steps);
      EXPECT_EQ(undone.back(), before);
      for (int round = 0; round < 2; ++round) {
        for (size_t i = undone.size(); i-- > 0;) {
          ASSERT_TRUE(ed->CanRedo());
          Send(keys.Redo);
          EXPECT_EQ(StateOf(ed), i == 0 ? edited : undone[i - 1]) << "redo, round " << round;
        }
        EXPECT_FALSE(ed->CanRedo());
        for (size_t i = 0; i < undone.size(); ++i) {
          Send(keys.Undo);
          EXPECT_EQ(StateOf(ed), undone[i]) << "undo after redo, round " << round;
        }
        EXPECT_FALSE(ed->CanUndo());
      }
    }
  }
}

// The undo key's claim on its character ends when the key is let go, with Alt still held or
// not: what is typed next goes in, a pair whole.
TEST_F(SynEditUndoTest, WhatIsTypedAfterTheUndoKeyGoesIn) {
  for (const RedoKey& keys : kRedoKeys)
    for (const char16_t* typed : {u"x", u"\U0001F600"}) {
      SCOPED_TRACE(std::string(keys.Name) + " then " + StringToUTF8(typed));
      ed->SetText(u"ab");
      ed->SetCaretXY({3, 1});
      Send(Type(u"c"));
      Send(keys.Undo);
      ASSERT_EQ(ed->Text(), u"ab");
      Send(Type(typed));
      EXPECT_EQ(ed->Text(), u"ab" + String(typed));
    }
}

// A key the editor's OnKeyDown handles claims its own character only: a character that comes
// without a key (composed from a dead key, an input method's text) goes in, whether it comes
// while the key is held, right behind the key's own character, or after the key's release
// went to another control and a click brought the focus back.
TEST_F(SynEditUndoTest, ACharacterWithoutAKeyIsNeverTakenForAHandledKeys) {
  auto* other = new TSynEdit(form);
  other->SetParent(form);
  other->SetBounds(0, 220, 100, 40);
  struct THandler {
    TSynEdit* other;
    bool moveFocus = false;
    void KeyDown(TObject*, Word& key, TShiftState) {
      if (key != VK_F2 && key != 'Q') return;
      key = 0;
      if (moveFocus) other->SetFocus();
    }
  } handler{other};
  ed->OnKeyDown = TKeyEvent(&handler, &THandler::KeyDown);
  auto key = [](UINT msg, Word vk, const char16_t* text) { InputRouter().KeyEvent(0, msg, vk, 0, text); };
  struct TCase {
    const char* Name;
    Word Key;
    const char16_t* KeysChar;
    bool MoveFocus, ReleaseFirst;
  };
  const TCase cases[] = {
      {"F2 held", VK_F2, u"", false, false},
      {"Q, its q carried", 'Q', u"q", false, false},
      {"F2 moving the focus, clicked back", VK_F2, u"", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    handler.moveFocus = c.MoveFocus;
    ed->SetText(u"ab");
    ed->SetCaretXY({3, 1});
    key(WM_KEYDOWN, c.Key, c.KeysChar);
    if (c.ReleaseFirst) {
      key(WM_KEYUP, c.Key, u"");
      driver->PumpUntilIdle();
      ASSERT_TRUE(other->Focused());
      driver->Click(ed);
      ed->SetCaretXY({3, 1});
    }
    driver->TypeText(u"é");
    if (!c.ReleaseFirst) key(WM_KEYUP, c.Key, u"");
    driver->PumpUntilIdle();
    EXPECT_EQ(StringToUTF8(ed->Text()), "abé");
  }
}

// An application numbers its own messages from WM_USER: one sent to the editor while a key's
// command runs is the application's, and the key's own character stays out all the same.
TEST_F(SynEditUndoTest, AnApplicationsOwnMessageLeavesTheClaimOnAKeysCharacter) {
  ed->Keystrokes().Add(ecLineStart, 'Q', 0);
  struct TApplication {
    TSynEdit* ed;
    void Processed(TObject*, TSynEditorCommand&, Char&, void*) {
      for (WPARAM w = 0; w < 16; ++w) SendMessage(ed->Handle(), WM_USER + 0x1E0, w, 0);
    }
  } app{ed};
  ed->OnCommandProcessed = TProcessCommandEvent(&app, &TApplication::Processed);
  ed->SetText(u"ab");
  ed->SetCaretXY({3, 1});
  InputRouter().KeyEvent(0, WM_KEYDOWN, 'Q', 0, u"q");
  InputRouter().KeyEvent(0, WM_KEYUP, 'Q', 0, u"");
  driver->PumpUntilIdle();
  EXPECT_EQ(StringToUTF8(ed->Text()), "ab");
  EXPECT_EQ(ed->CaretXY().Char, 1);
}

// MaxUndo counts replacements; the oldest steps go whole, and a step larger than the limit
// (a column removed from more lines than that) is kept whole rather than in part.
TEST_F(SynEditUndoTest, MaxUndoDropsTheOldestStepsWhole) {
  ed->SetText(u"abcd\r\nabcd\r\nabcd\r\nabcd\r\nabcd");
  ed->SetMaxUndo(3);
  driver->TypeText(u"x");
  ed->SetSelectionMode(smColumn);
  ed->SetCaretXY({2, 1});
  for (int i = 0; i < 4; ++i) driver->PressKey(VK_DOWN, ssShift);
  driver->PressKey(VK_RIGHT, ssShift);
  driver->PressKey(VK_RIGHT, ssShift);
  const EditorState selected = StateOf(ed);
  driver->PressKey(VK_DELETE);
  EXPECT_EQ(ed->Text(), u"xcd\r\nad\r\nad\r\nad\r\nad");
  driver->PressKey('Z', ssCtrl);
  EXPECT_EQ(StateOf(ed), selected);
  EXPECT_FALSE(ed->CanUndo());
  driver->PressKey('Z', ssCtrl | ssShift);
  EXPECT_EQ(ed->Text(), u"xcd\r\nad\r\nad\r\nad\r\nad");
}

// The storm: random keys against a model of the undo steps (the state each step started from
// and the one it left), with undos and redos mixed in; after every undo or redo the editor is
// where the model says, and can undo and redo exactly as far as the model.
struct StormCase {
  TSynSelectionMode Mode;
  bool GroupUndo;
};

std::string StormName(const StormCase& c) {
  const char* mode = c.Mode == smNormal ? "Normal" : c.Mode == smLine ? "Line" : "Column";
  return std::string(mode) + (c.GroupUndo ? "Grouped" : "Single");
}

void PrintTo(const StormCase& c, std::ostream* os) { *os << StormName(c); }

class SynEditUndoStormTest : public SynEditUndoTest, public ::testing::WithParamInterface<StormCase> {
 public:
  void Changed(TObject*) { ++changes; }
  Integer changes = 0;  // OnChange calls: an edit that changes nothing records no step
};

struct Step {
  EditorState Before, After;
  bool Typed;  // a character typed without a selection: the next one may join it
};

struct KeyChoice {
  const char* Name;
  Input In;
};

const KeyChoice kMoves[] = {
    {"Left", Key(VK_LEFT)},
    {"Right", Key(VK_RIGHT)},
    {"Up", Key(VK_UP)},
    {"Down", Key(VK_DOWN)},
    {"Home", Key(VK_HOME)},
    {"End", Key(VK_END)},
    {"CtrlRight", Key(VK_RIGHT, ssCtrl)},
    {"CtrlHome", Key(VK_HOME, ssCtrl)},
    {"ShiftLeft", Key(VK_LEFT, ssShift)},
    {"ShiftRight", Key(VK_RIGHT, ssShift)},
    {"ShiftUp", Key(VK_UP, ssShift)},
    {"ShiftDown", Key(VK_DOWN, ssShift)},
    {"ShiftEnd", Key(VK_END, ssShift)},
    {"CtrlShiftLeft", Key(VK_LEFT, ssCtrl | ssShift)},
    {"CtrlShiftEnd", Key(VK_END, ssCtrl | ssShift)},
    {"CtrlA", Key('A', ssCtrl)},
};

const KeyChoice kEdits[] = {
    {"Delete", Key(VK_DELETE)},
    {"Backspace", Key(VK_BACK)},
    {"CtrlBackspace", Key(VK_BACK, ssCtrl)},
    {"CtrlT", Key('T', ssCtrl)},
    {"CtrlY", Key('Y', ssCtrl)},
    {"CtrlShiftY", Key('Y', ssCtrl | ssShift)},
    {"Enter", Key(VK_RETURN)},
    {"CtrlN", Key('N', ssCtrl)},
    {"Tab", Key(VK_TAB)},
    {"ShiftTab", Key(VK_TAB, ssShift)},
    {"CtrlShiftI", Key('I', ssCtrl | ssShift)},
    {"CtrlShiftU", Key('U', ssCtrl | ssShift)},
    {"CtrlX", Key('X', ssCtrl)},
    {"CtrlC", Key('C', ssCtrl)},
    {"CtrlV", Key('V', ssCtrl)},
    {"Insert", Key(VK_INSERT)},
};

const char16_t* const kClips[] = {u"q", u"pq\r\nr", u"\r\n", u"s\r\n\r\nt u", u""};
const char16_t kTyped[] = u"ab x.(";

TEST_P(SynEditUndoStormTest, AnyMixOfUndoAndRedoReturnsToTheRecordedStates) {
  const StormCase& c = GetParam();
  ed->SetSelectionMode(c.Mode);
  ed->SetOptions(c.GroupUndo ? ed->Options() | eoGroupUndo : ed->Options() & ~eoGroupUndo);
  ed->OnChange = TNotifyEvent(static_cast<SynEditUndoStormTest*>(this), &SynEditUndoStormTest::Changed);
  std::mt19937 rng(20240611u + static_cast<unsigned>(c.Mode) * 2u + (c.GroupUndo ? 1u : 0u));
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 20 && !HasFailure(); ++round) {
    ed->SetText(round % 3 == 0 ? u"" : u"alpha beta\r\n\tgamma(1, 2)\r\n\r\n  delta epsilon");
    ed->SetCaretXY({1 + static_cast<Integer>(pick(6)), 1 + static_cast<Integer>(pick(4))});
    ed->SetInsertMode(true);
    std::vector<Step> steps;
    size_t at = 0;  // steps applied
    std::string trace;
    for (int burst = 0; burst < 6 && !HasFailure(); ++burst) {
      if (burst % 2 == 0) {
        // Edits and moves, each new edit a step (or joined to the typed step before it).
        for (int n = 0; n < 10; ++n) {
          changes = 0;
          const EditorState before = StateOf(ed);
          const bool noSelection = before.BlockBegin == before.BlockEnd;
          const bool pastLineEnd = before.Caret.Char > static_cast<Integer>(ed->LineText().size());
          bool typedChar = false;
          const size_t kind = pick(10);
          if (kind < 4) {
            const Char ch = kTyped[pick(std::size(kTyped) - 1)];
            trace += "'" + StringToUTF8(String(1, ch)) + "' ";
            driver->TypeText(String(1, ch));
            typedChar = noSelection && (ed->InsertMode() || pastLineEnd);
          } else if (kind < 7) {
            const KeyChoice& k = kMoves[pick(std::size(kMoves))];
            trace += std::string(k.Name) + " ";
            Send(k.In);
          } else {
            const KeyChoice& k = kEdits[pick(std::size(kEdits))];
            if (k.In.Key == 'V') Clipboard()->SetAsText(kClips[pick(std::size(kClips))]);
            trace += std::string(k.Name) + " ";
            Send(k.In);
          }
          if (changes == 0) {
            ASSERT_EQ(ed->Text(), before.Text) << trace;
            continue;
          }
          const bool joins = typedChar && c.GroupUndo && at > 0 && steps[at - 1].Typed &&
                             steps[at - 1].After.Caret == before.Caret;
          steps.resize(at);
          if (joins) {
            steps.back().After = StateOf(ed);
          } else {
            steps.push_back({before, StateOf(ed), typedChar});
            ++at;
          }
        }
      } else {
        // Undos and redos at random, now and then a caret move between them.
        for (int n = 0; n < 14; ++n) {
          const size_t kind = pick(9);
          if (kind == 0) {
            const KeyChoice& k = kMoves[pick(std::size(kMoves))];
            trace += std::string(k.Name) + " ";
            Send(k.In);
            continue;
          }
          const EditorState before = StateOf(ed);
          const RedoKey& keys = kRedoKeys[pick(std::size(kRedoKeys))];
          ASSERT_EQ(ed->CanUndo(), at > 0) << trace;
          ASSERT_EQ(ed->CanRedo(), at < steps.size()) << trace;
          if (kind < 5) {
            trace += "Undo ";
            Send(keys.Undo);
            const EditorState expected = at > 0 ? steps[at - 1].Before : before;
            if (at > 0) --at;
            ASSERT_EQ(StateOf(ed), expected) << "round " << round << ": " << trace;
          } else {
            trace += "Redo ";
            Send(keys.Redo);
            const EditorState expected = at < steps.size() ? steps[at].After : before;
            if (at < steps.size()) ++at;
            ASSERT_EQ(StateOf(ed), expected) << "round " << round << ": " << trace;
          }
        }
      }
    }
    // Everything undone is the text the round started with; everything redone, its last edit.
    if (steps.empty()) continue;
    while (ed->CanUndo()) Send(kRedoKeys[0].Undo);
    EXPECT_EQ(StateOf(ed), steps.front().Before) << trace;
    while (ed->CanRedo()) Send(kRedoKeys[0].Redo);
    EXPECT_EQ(StateOf(ed), steps.back().After) << trace;
  }
  ed->OnChange = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Modes, SynEditUndoStormTest,
                         ::testing::Values(StormCase{smNormal, true}, StormCase{smNormal, false},
                                           StormCase{smLine, true}, StormCase{smLine, false},
                                           StormCase{smColumn, true}, StormCase{smColumn, false}),
                         [](const ::testing::TestParamInfo<StormCase>& info) { return StormName(info.param); });

}  // namespace
