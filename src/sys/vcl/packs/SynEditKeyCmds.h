// The code editor's command numbers and the key bindings that map keys to them.
// The numbers are the editor pack's own: callers store them and test the editing range.
#pragma once

#include <vector>

#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Controls.h"

using TSynEditorCommand = Word;

constexpr TSynEditorCommand ecNone = 0, ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4, ecWordLeft = 5,
                            ecWordRight = 6, ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10,
                            ecPageLeft = 11, ecPageRight = 12, ecPageTop = 13, ecPageBottom = 14,
                            ecEditorTop = 15, ecEditorBottom = 16, ecGotoXY = 17;
constexpr TSynEditorCommand ecSelection = 100;  // added to a move command: move and extend the selection
constexpr TSynEditorCommand ecSelLeft = ecLeft + ecSelection, ecSelRight = ecRight + ecSelection,
                            ecSelUp = ecUp + ecSelection, ecSelDown = ecDown + ecSelection,
                            ecSelWordLeft = ecWordLeft + ecSelection, ecSelWordRight = ecWordRight + ecSelection,
                            ecSelLineStart = ecLineStart + ecSelection, ecSelLineEnd = ecLineEnd + ecSelection,
                            ecSelPageUp = ecPageUp + ecSelection, ecSelPageDown = ecPageDown + ecSelection,
                            ecSelPageTop = ecPageTop + ecSelection, ecSelPageBottom = ecPageBottom + ecSelection,
                            ecSelEditorTop = ecEditorTop + ecSelection,
                            ecSelEditorBottom = ecEditorBottom + ecSelection, ecSelGotoXY = ecGotoXY + ecSelection;
constexpr TSynEditorCommand ecSelectAll = 199;
constexpr TSynEditorCommand ecCopy = 201, ecScrollUp = 211, ecScrollDown = 212, ecScrollLeft = 213,
                            ecScrollRight = 214, ecInsertMode = 221, ecOverwriteMode = 222, ecToggleMode = 223,
                            ecNormalSelect = 231, ecColumnSelect = 232, ecLineSelect = 233,
                            ecMatchBracket = 250;
// Commands from 501 to 1000 change the text.
constexpr TSynEditorCommand ecEditingStart = 501, ecEditingEnd = 1000;
constexpr TSynEditorCommand ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503,
                            ecDeleteLastWord = 504, ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507,
                            ecClearAll = 508, ecLineBreak = 509, ecInsertLine = 510, ecChar = 511,
                            ecImeStr = 550, ecUndo = 601, ecRedo = 602, ecCut = 603, ecPaste = 604,
                            ecBlockIndent = 610, ecBlockUnindent = 611, ecTab = 612, ecShiftTab = 613,
                            ecUpperCaseBlock = 625, ecLowerCaseBlock = 626, ecToggleCaseBlock = 627,
                            ecString = 630;
constexpr TSynEditorCommand ecUserFirst = 1001;

inline bool IsEditingCommand(TSynEditorCommand command) {
  return command >= ecEditingStart && command <= ecEditingEnd;
}

// One binding: a key (or a two-key chord) and the command it runs.
struct TSynEditKeyStroke {
  TSynEditorCommand Command = ecNone;
  TShortCut ShortCut = scNone;
  TShortCut ShortCut2 = scNone;
};

class TSynEditKeyStrokes : public TPersistent {
  PM_CLASS(TSynEditKeyStrokes, TPersistent)
 public:
  TSynEditKeyStrokes() { ResetDefaults(); }
  void ResetDefaults();
  void Clear() { fItems.clear(); }
  // Replaces an existing binding of the same keys.
  void Add(TSynEditorCommand command, Word key, TShiftState shift);
  // The binding's index, -1 when none.
  Integer FindShortcut(TShortCut shortCut) const;
  Integer FindCommand(TSynEditorCommand command) const;
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  const TSynEditKeyStroke& Items(Integer index) const { return fItems.at(static_cast<size_t>(index)); }
  void Delete(Integer index);

 private:
  std::vector<TSynEditKeyStroke> fItems;
};
