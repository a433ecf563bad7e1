/*
 * Keeps an ordered list of key bindings, filled with defaults at construction. ResetDefaults
 * empties the list and feeds a table to Add, which asks FindShortcut whether the keys are taken
 * and then overwrites or appends. Searches run from the front and return the first match, so order
 * decides which key is reported for a command that has several.
 */
#include "sys/vcl/packs/SynEditKeyCmds.h"

#include <algorithm>

PM_CLASS_IMPL(TSynEditKeyStrokes)

void TSynEditKeyStrokes::ResetDefaults() {
  fItems.clear();
  struct Binding {
    TSynEditorCommand command;
    Word key;
    TShiftState shift;
  };
  // After a reset FindCommand(ecCopy) gives the Ctrl+Insert entry, because that row stands before
  // Ctrl+C. Reordering rows changes such answers.
  static const Binding kDefaults[] = {
      {ecUp, VK_UP, 0},
      {ecSelUp, VK_UP, ssShift},
      {ecScrollUp, VK_UP, ssCtrl},
      {ecDown, VK_DOWN, 0},
      {ecSelDown, VK_DOWN, ssShift},
      {ecScrollDown, VK_DOWN, ssCtrl},
      {ecLeft, VK_LEFT, 0},
      {ecSelLeft, VK_LEFT, ssShift},
      {ecWordLeft, VK_LEFT, ssCtrl},
      {ecSelWordLeft, VK_LEFT, ssShift | ssCtrl},
      {ecRight, VK_RIGHT, 0},
      {ecSelRight, VK_RIGHT, ssShift},
      {ecWordRight, VK_RIGHT, ssCtrl},
      {ecSelWordRight, VK_RIGHT, ssShift | ssCtrl},
      {ecPageDown, VK_NEXT, 0},
      {ecSelPageDown, VK_NEXT, ssShift},
      {ecPageBottom, VK_NEXT, ssCtrl},
      {ecSelPageBottom, VK_NEXT, ssShift | ssCtrl},
      {ecPageUp, VK_PRIOR, 0},
      {ecSelPageUp, VK_PRIOR, ssShift},
      {ecPageTop, VK_PRIOR, ssCtrl},
      {ecSelPageTop, VK_PRIOR, ssShift | ssCtrl},
      {ecLineStart, VK_HOME, 0},
      {ecSelLineStart, VK_HOME, ssShift},
      {ecEditorTop, VK_HOME, ssCtrl},
      {ecSelEditorTop, VK_HOME, ssShift | ssCtrl},
      {ecLineEnd, VK_END, 0},
      {ecSelLineEnd, VK_END, ssShift},
      {ecEditorBottom, VK_END, ssCtrl},
      {ecSelEditorBottom, VK_END, ssShift | ssCtrl},
      {ecToggleMode, VK_INSERT, 0},
      {ecCopy, VK_INSERT, ssCtrl},
      {ecCut, VK_DELETE, ssShift},
      {ecPaste, VK_INSERT, ssShift},
      {ecDeleteChar, VK_DELETE, 0},
      {ecDeleteLastChar, VK_BACK, 0},
      {ecDeleteLastChar, VK_BACK, ssShift},
      {ecDeleteLastWord, VK_BACK, ssCtrl},
      {ecUndo, VK_BACK, ssAlt},
      {ecRedo, VK_BACK, ssAlt | ssShift},
      {ecLineBreak, VK_RETURN, 0},
      {ecLineBreak, VK_RETURN, ssShift},
      {ecTab, VK_TAB, 0},
      {ecShiftTab, VK_TAB, ssShift},
      {ecSelectAll, 'A', ssCtrl},
      {ecCopy, 'C', ssCtrl},
      {ecPaste, 'V', ssCtrl},
      {ecCut, 'X', ssCtrl},
      {ecBlockIndent, 'I', ssCtrl | ssShift},
      {ecBlockUnindent, 'U', ssCtrl | ssShift},
      {ecInsertLine, 'N', ssCtrl},
      {ecDeleteWord, 'T', ssCtrl},
      {ecDeleteLine, 'Y', ssCtrl},
      {ecDeleteEOL, 'Y', ssCtrl | ssShift},
      {ecUndo, 'Z', ssCtrl},
      {ecRedo, 'Z', ssCtrl | ssShift},
      {ecMatchBracket, 'B', ssCtrl | ssShift},
  };
  for (const Binding& b : kDefaults) Add(b.command, b.key, b.shift);
}

void TSynEditKeyStrokes::Add(TSynEditorCommand command, Word key, TShiftState shift) {
  TShortCut sc = ::ShortCut(key, shift);
  Integer i = FindShortcut(sc);
  if (i >= 0) {
    // The entry keeps its index and changes its command. After a reset, Add(ecCut, 'Y', ssCtrl)
    // turns the ecDeleteLine entry into ecCut, and FindCommand(ecDeleteLine) then returns -1.
    fItems[static_cast<size_t>(i)].Command = command;
    return;
  }
  fItems.push_back({command, sc, scNone});
}

// A two-key chord does not match on its first key alone, so Add leaves chords untouched and
// appends a single-key binding beside them.
Integer TSynEditKeyStrokes::FindShortcut(TShortCut shortCut) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].ShortCut == shortCut && fItems[i].ShortCut2 == scNone) return static_cast<Integer>(i);
  return -1;
}

Integer TSynEditKeyStrokes::FindCommand(TSynEditorCommand command) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].Command == command) return static_cast<Integer>(i);
  return -1;
}

void TSynEditKeyStrokes::Delete(Integer index) {
  // Out-of-range indexes are ignored, so a -1 from either search can be passed straight in. After
  // a removal the later entries move down by one, which makes indexes held by a caller stale.
  if (index < 0 || index >= Count()) return;
  fItems.erase(fItems.begin() + index);
}
