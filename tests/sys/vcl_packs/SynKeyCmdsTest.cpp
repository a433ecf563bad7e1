/*
 * Checks which command numbers count as edits, and which command a key chord finds in a new key
 * list before and after a binding is added.
 */
#include <gtest/gtest.h>

#include "sys/vcl/packs/SynEditKeyCmds.h"

TEST(SynKeyCmds, EditingRangeIsFiveHundredOneToOneThousand) {
  struct Case {
    TSynEditorCommand command;
    bool editing;
  };
  for (const Case& c : {Case{ecNone, false}, Case{ecSelectAll, false}, Case{ecCopy, false}, Case{500, false},
                        Case{ecDeleteLastChar, true}, Case{ecChar, true}, Case{ecString, true}, Case{ecUndo, true},
                        Case{1000, true}, Case{ecUserFirst, false}})
    EXPECT_EQ(IsEditingCommand(c.command), c.editing) << c.command;
}

TEST(SynKeyCmds, DefaultBindingsAndReplacement) {
  TSynEditKeyStrokes keys;
  auto commandOf = [&](Word key, TShiftState shift) {
    // A negative index means the chord is unbound, reported here as ecNone.
    Integer i = keys.FindShortcut(ShortCut(key, shift));
    return i < 0 ? ecNone : keys.Items(i).Command;
  };
  EXPECT_EQ(commandOf('Z', ssCtrl), ecUndo);
  EXPECT_EQ(commandOf('Z', ssCtrl | ssShift), ecRedo);
  EXPECT_EQ(commandOf(VK_BACK, ssCtrl), ecDeleteLastWord);
  EXPECT_EQ(commandOf(VK_LEFT, ssShift), ecSelLeft);
  EXPECT_EQ(commandOf('Q', ssCtrl), ecNone);
  Integer before = keys.Count();
  // Ctrl+Z already holds ecUndo, so Add must replace that entry: the count stays the same and the
  // lookup changes.
  keys.Add(ecDeleteWord, 'Z', ssCtrl);
  EXPECT_EQ(keys.Count(), before);
  EXPECT_EQ(commandOf('Z', ssCtrl), ecDeleteWord);
}
