// The code editor: a custom control over TSynEditStringList with a caret and a selection in
// buffer and display coordinates, commands (the pack's numbers) bound to keys, an undo list,
// a gutter with line numbers, highlighting through a TSynCustomHighlighter, word wrap and
// scroll bars. Only lines whose highlighter range changes are scanned again after an edit,
// and only the visible rows are painted.
#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/packs/SynEditHighlighter.h"
#include "sys/vcl/packs/SynEditKeyCmds.h"
#include "sys/vcl/packs/SynEditTextBuffer.h"

class TCustomSynEdit;

// What changed for OnStatusChange.
using TSynStatusChanges = uint16_t;
constexpr TSynStatusChanges scAll = 1, scCaretX = 2, scCaretY = 4, scLeftChar = 8, scTopLine = 16,
                            scInsertMode = 32, scModified = 64, scSelection = 128, scReadOnly = 256;
using TStatusChangeEvent = TMethodPtr<void(TObject*, TSynStatusChanges)>;

enum TTransientType { ttBefore, ttAfter };
using TPaintTransient = TMethodPtr<void(TObject*, TCanvas*, TTransientType)>;
using TProcessCommandEvent = TMethodPtr<void(TObject*, TSynEditorCommand&, Char&, void*)>;
// A plug-in's view of every command, before (afterProcessing false; handled stops it) and after.
using THookedCommandEvent =
    TMethodPtr<void(TObject*, bool afterProcessing, bool& handled, TSynEditorCommand& command, Char& aChar,
                    void* data, void* handlerData)>;

using TSynEditorOptions = uint32_t;
constexpr TSynEditorOptions eoAutoIndent = 1u << 0, eoTabsToSpaces = 1u << 1, eoScrollPastEol = 1u << 2,
                            eoKeepCaretX = 1u << 3, eoGroupUndo = 1u << 4, eoTrimTrailingSpaces = 1u << 5,
                            eoShowScrollHint = 1u << 6;

// The most MaxScrollWidth takes: the widest line a caret past the end may pad to.
constexpr Integer kSynMaxScrollWidthLimit = 0xFFFF;

// The caret's shape, one for insert and one for overwrite mode.
enum TSynEditCaretType { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
// What the hint beside a dragged vertical thumb tells: the top line, or the top and bottom lines.
enum TScrollHintFormat { shfTopLineOnly, shfTopToBottom };

// Bookmark options as forms set them; the editor keeps no bookmarks, so they are only stored.
class TSynBookMarkOpt : public TPersistent {
  PM_CLASS(TSynBookMarkOpt, TPersistent)
 public:
  bool EnableKeys() const { return fEnableKeys; }
  void SetEnableKeys(bool v) { fEnableKeys = v; }
  bool GlyphsVisible() const { return fGlyphsVisible; }
  void SetGlyphsVisible(bool v) { fGlyphsVisible = v; }
  Integer LeftMargin() const { return fLeftMargin; }
  void SetLeftMargin(Integer v) { fLeftMargin = v; }
  Integer Xoffset() const { return fXoffset; }
  void SetXoffset(Integer v) { fXoffset = v; }
  void Assign(TPersistent* source) override;

 private:
  bool fEnableKeys = true, fGlyphsVisible = true;
  Integer fLeftMargin = 2, fXoffset = 12;
};

// The mark of a wrapped line's end: stored for forms that set it, not painted.
class TSynGlyph : public TPersistent {
  PM_CLASS(TSynGlyph, TPersistent)
 public:
  bool Visible() const { return fVisible; }
  void SetVisible(bool v) { fVisible = v; }
  TColor MaskColor() const { return fMaskColor; }
  void SetMaskColor(TColor v) { fMaskColor = v; }
  void Assign(TPersistent* source) override;

 private:
  bool fVisible = true;
  TColor fMaskColor = clNone;
};

// A search engine a form may hand the editor; the editor only keeps the reference.
class TSynEditSearchCustom : public TComponent {
  PM_CLASS(TSynEditSearchCustom, TComponent)
 public:
  using TComponent::TComponent;
};

class TSynGutter : public TPersistent {
  PM_CLASS(TSynGutter, TPersistent)
 public:
  TSynGutter();
  ~TSynGutter() override;
  bool Visible() const { return fVisible; }
  void SetVisible(bool v) { Set(fVisible, v); }
  bool ShowLineNumbers() const { return fShowLineNumbers; }
  void SetShowLineNumbers(bool v) { Set(fShowLineNumbers, v); }
  // Width without line numbers; with them it grows to the digits needed.
  Integer Width() const { return fWidth; }
  void SetWidth(Integer v) { Set(fWidth, v); }
  Integer DigitCount() const { return fDigitCount; }
  void SetDigitCount(Integer v) { Set(fDigitCount, v); }
  Integer LeftOffset() const { return fLeftOffset; }
  void SetLeftOffset(Integer v) { Set(fLeftOffset, v); }
  Integer RightOffset() const { return fRightOffset; }
  void SetRightOffset(Integer v) { Set(fRightOffset, v); }
  bool LeadingZeros() const { return fLeadingZeros; }
  void SetLeadingZeros(bool v) { Set(fLeadingZeros, v); }
  bool ZeroStart() const { return fZeroStart; }
  void SetZeroStart(bool v) { Set(fZeroStart, v); }
  Integer LineNumberStart() const { return fLineNumberStart; }
  void SetLineNumberStart(Integer v) { Set(fLineNumberStart, v); }
  TColor Color() const { return fColor; }
  void SetColor(TColor v) { Set(fColor, v); }
  TFont* Font() const { return fFont; }
  // The text for a line (1-based).
  String FormatLineNumber(Integer line) const;
  // The width for so many lines, with a character width.
  Integer RealGutterWidth(Integer lineCount, Integer charWidth) const;
  TNotifyEvent OnChange;

 private:
  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange(this);
  }
  TFont* fFont;
  bool fVisible = true, fShowLineNumbers = false, fLeadingZeros = false, fZeroStart = false;
  Integer fWidth = 30, fDigitCount = 4, fLeftOffset = 16, fRightOffset = 2, fLineNumberStart = 1;
  TColor fColor = clBtnFace;
};

class TSynSelectedColor : public TPersistent {
  PM_CLASS(TSynSelectedColor, TPersistent)
 public:
  TColor Background() const { return fBackground; }
  void SetBackground(TColor v) { fBackground = v; }
  TColor Foreground() const { return fForeground; }
  void SetForeground(TColor v) { fForeground = v; }

 private:
  TColor fBackground = clHighlight, fForeground = clHighlightText;
};

class TCustomSynEdit : public TCustomControl, private ISynEditLinesListener {
  PM_CLASS(TCustomSynEdit, TCustomControl)
 public:
  explicit TCustomSynEdit(TComponent* owner = nullptr);
  ~TCustomSynEdit() override;
  void BeforeDestruction() override;
  static void RegisterMessages();

  // --- Text ---
  TSynEditStringList* Lines() const { return fLines; }
  void SetLines(TStrings* value) { fLines->Assign(value); }
  String Text() const { return fLines->Text(); }
  void SetText(const String& value) { fLines->SetText(value); }
  bool Modified() const { return fModified; }
  void SetModified(bool value);
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool value);
  bool InsertMode() const { return fInsertMode; }
  void SetInsertMode(bool value);
  TSynEditorOptions Options() const { return fOptions; }
  void SetOptions(TSynEditorOptions value) { fOptions = value; }
  Integer TabWidth() const { return fTabWidth; }
  void SetTabWidth(Integer value);
  // The caret's line.
  String LineText() const;
  void SetLineText(const String& value);

  // --- Undo ---
  // The replacements kept for undo; the oldest steps go whole, the newest step is kept whole.
  Integer MaxUndo() const { return fMaxUndo; }
  void SetMaxUndo(Integer value);
  void ClearUndo();
  bool CanUndo() const { return !fUndo.empty(); }
  bool CanRedo() const { return !fRedo.empty(); }
  void Undo();
  void Redo();
  // Edits between these undo (and redo) as one.
  void BeginUndoBlock();
  void EndUndoBlock();

  // --- Caret and coordinates ---
  Integer CaretX() const { return fCaret.Char; }
  void SetCaretX(Integer value) { SetCaretXY(BufferCoord(value, fCaret.Line)); }
  Integer CaretY() const { return fCaret.Line; }
  void SetCaretY(Integer value) { SetCaretXY(BufferCoord(fCaret.Char, value)); }
  TBufferCoord CaretXY() const { return fCaret; }
  // Clamped to the lines (a character past the line's end only with eoScrollPastEol, and then no
  // further than MaxScrollWidth columns); drops the selection.
  void SetCaretXY(const TBufferCoord& value);
  void SetCaretAndSelection(const TBufferCoord& caret, const TBufferCoord& blockBegin, const TBufferCoord& blockEnd);
  TDisplayCoord DisplayXY() { return BufferToDisplayPos(fCaret); }
  TDisplayCoord BufferToDisplayPos(const TBufferCoord& p);
  TBufferCoord DisplayToBufferPos(const TDisplayCoord& p);
  // The client point of a display position's top left.
  TPoint RowColumnToPixels(const TDisplayCoord& rowCol);
  TDisplayCoord PixelsToRowColumn(Integer x, Integer y);
  TDisplayCoord PixelsToNearestRowColumn(Integer x, Integer y);
  Integer TopLine() const { return fTopLine; }
  void SetTopLine(Integer value);
  Integer LeftChar() const { return fLeftChar; }
  void SetLeftChar(Integer value);
  Integer LinesInWindow();
  Integer CharsInWindow();
  Integer LineHeight();
  Integer CharWidth();
  // Rows shown for the text (lines, or wrapped rows with WordWrap).
  Integer DisplayLineCount();
  void EnsureCursorPosVisible();

  // --- Words ---
  bool IsIdentChar(Char c) const;
  TBufferCoord WordStart() { return WordStartEx(fCaret); }
  TBufferCoord WordEnd() { return WordEndEx(fCaret); }
  TBufferCoord WordStartEx(const TBufferCoord& p);
  TBufferCoord WordEndEx(const TBufferCoord& p);
  String WordAtCursor() { return GetWordAtRowCol(fCaret); }
  String GetWordAtRowCol(const TBufferCoord& p);

  // --- Selection ---
  TBufferCoord BlockBegin() const { return fBlockBegin < fBlockEnd ? fBlockBegin : fBlockEnd; }
  TBufferCoord BlockEnd() const { return fBlockBegin < fBlockEnd ? fBlockEnd : fBlockBegin; }
  void SetBlockBegin(const TBufferCoord& value);
  void SetBlockEnd(const TBufferCoord& value);
  bool SelAvail() const { return !(fBlockBegin == fBlockEnd); }
  // Offsets in Text (CR LF counts two).
  Integer SelStart();
  void SetSelStart(Integer value);
  Integer SelEnd();
  void SetSelEnd(Integer value);
  Integer SelLength() { return SelEnd() - SelStart(); }
  String SelText();
  void SetSelText(const String& value);
  void SelectAll();
  void ClearSelection();
  TSynSelectionMode SelectionMode() const { return fSelectionMode; }
  void SetSelectionMode(TSynSelectionMode value);
  TBufferCoord CharIndexToRowCol(Integer index);
  Integer RowColToCharIndex(const TBufferCoord& p);

  // --- Commands ---
  virtual void ExecuteCommand(TSynEditorCommand command, Char aChar, void* data);
  // OnProcessCommand (or OnProcessUserCommand), ExecuteCommand, OnCommandProcessed.
  void CommandProcessor(TSynEditorCommand command, Char aChar, void* data);
  TSynEditKeyStrokes& Keystrokes() { return fKeystrokes; }
  TSynEditKeyStrokes* KeystrokesRef() const { return const_cast<TSynEditKeyStrokes*>(&fKeystrokes); }
  // Plug-ins (the completion proposal) see keys before the editor and commands around it.
  void AddKeyDownHandler(TKeyEvent handler) { fKeyDownHandlers.push_back(handler); }
  void RemoveKeyDownHandler(TKeyEvent handler);
  void AddKeyPressHandler(TKeyPressEvent handler) { fKeyPressHandlers.push_back(handler); }
  void RemoveKeyPressHandler(TKeyPressEvent handler);
  void RegisterCommandHandler(THookedCommandEvent handler, void* handlerData);
  void UnregisterCommandHandler(THookedCommandEvent handler);
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // The bracket matching the one at the position (skipping comments and strings when a
  // highlighter is set); (0, 0) when none or not a bracket.
  TBufferCoord GetMatchingBracket() { return GetMatchingBracketEx(fCaret); }
  TBufferCoord GetMatchingBracketEx(const TBufferCoord& p);
  // The token and its attribute at a position; false past the line's text or without a highlighter.
  bool GetHighlighterAttriAtRowCol(const TBufferCoord& p, String& token, TSynHighlighterAttributes*& attri);
  bool GetHighlighterAttriAtRowColEx(const TBufferCoord& p, String& token, Integer& tokenType, Integer& start,
                                     TSynHighlighterAttributes*& attri);

  // --- Look ---
  TSynCustomHighlighter* Highlighter() const { return fHighlighter; }
  void SetHighlighter(TSynCustomHighlighter* value);
  TSynGutter* Gutter() const { return fGutter; }
  // The gutter's width as painted now.
  Integer GutterWidth();
  TSynSelectedColor* SelectedColor() const { return fSelectedColor; }
  TColor ActiveLineColor() const { return fActiveLineColor; }
  void SetActiveLineColor(TColor value);
  Integer RightEdge() const { return fRightEdge; }
  void SetRightEdge(Integer value);
  TColor RightEdgeColor() const { return fRightEdgeColor; }
  void SetRightEdgeColor(TColor value);
  bool WordWrap() const { return fWordWrap; }
  void SetWordWrap(bool value);
  TScrollStyle ScrollBars() const { return fScrollBars; }
  void SetScrollBars(TScrollStyle value);
  TSynEditCaretType InsertCaret() const { return fInsertCaret; }
  void SetInsertCaret(TSynEditCaretType value);
  TSynEditCaretType OverwriteCaret() const { return fOverwriteCaret; }
  void SetOverwriteCaret(TSynEditCaretType value);
  // The caret's client rectangle in the present mode (drawn while focused).
  TRect CaretRect();
  // The horizontal scroll range (and the leftmost column) never passes this many columns, nor
  // does a caret or selection past a line's end (1 to kSynMaxScrollWidthLimit).
  Integer MaxScrollWidth() const { return fMaxScrollWidth; }
  void SetMaxScrollWidth(Integer value);
  TColor ScrollHintColor() const { return fScrollHintColor; }
  void SetScrollHintColor(TColor value) { fScrollHintColor = value; }
  TScrollHintFormat ScrollHintFormat() const { return fScrollHintFormat; }
  void SetScrollHintFormat(TScrollHintFormat value) { fScrollHintFormat = value; }
  // The hint's text for the present top line.
  String ScrollHintText();
  // The hint window while the thumb is dragged with eoShowScrollHint; null otherwise.
  THintWindow* ScrollHint() const { return fScrollHint && fScrollHint->Visible() ? fScrollHint : nullptr; }
  TSynBookMarkOpt* BookMarkOptions() const { return fBookMarkOptions; }
  void SetBookMarkOptions(TSynBookMarkOpt* value) { fBookMarkOptions->Assign(value); }
  TSynGlyph* WordWrapGlyph() const { return fWordWrapGlyph; }
  void SetWordWrapGlyph(TSynGlyph* value) { fWordWrapGlyph->Assign(value); }
  TSynEditSearchCustom* SearchEngine() const { return fSearchEngine; }
  void SetSearchEngine(TSynEditSearchCustom* value);
  // Without them Tab and Enter are left to the dialog (focus moves, the default button).
  bool WantTabs() const { return fWantTabs; }
  void SetWantTabs(bool value) { fWantTabs = value; }
  bool WantReturns() const { return fWantReturns; }
  void SetWantReturns(bool value) { fWantReturns = value; }
  void InvalidateLine(Integer line);
  void InvalidateLines(Integer first, Integer last);

  TNotifyEvent OnChange;
  TStatusChangeEvent OnStatusChange;
  TPaintTransient OnPaintTransient;
  TProcessCommandEvent OnProcessCommand;
  TProcessCommandEvent OnProcessUserCommand;
  TProcessCommandEvent OnCommandProcessed;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void VisibleChanging() override;
  void Resize() override;
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(Char& key) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheel(TShiftState shift, Integer delta, TPoint pos) override;
  void DoEnter() override;
  void DoExit() override;
  void DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) override;
  void DragDrop(TObject* source, Integer x, Integer y) override;
  virtual void DoChange();
  virtual void LinesChangedHook();
  virtual void StatusChanged(TSynStatusChanges changes);
  virtual void DoOnPaintTransient(TTransientType transientType);
  // Paints one display row's text (tokens, selection) into the canvas.
  virtual void PaintTextRow(TCanvas* canvas, Integer row, const TRect& rowRect);
  virtual void PaintGutter(TCanvas* canvas, const TRect& rect, Integer firstRow, Integer lastRow);
  void WMVScroll(TMessage& msg);
  void WMHScroll(TMessage& msg);
  void WMGetDlgCode(TMessage& msg);
  void ShowScrollHint();
  void CMFontChanged(TMessage& msg);
  void WMEndCharClaim(TMessage& msg);

 private:
  // A handled key claims its own character (posted by its translation) and no other.
  void ClaimKeysChar();
  // One replacement: Removed gave way to Inserted at Start.
  struct TUndoItem {
    TBufferCoord Start;
    String Removed, Inserted;
  };
  struct TUndoState {
    TBufferCoord Caret, BlockBegin, BlockEnd;
  };
  // What one undo step takes back: its replacements in the order they were made (undone last
  // to first, redone first to last), and the caret and selection before and after them.
  struct TUndoBlock {
    std::vector<TUndoItem> Items;
    TUndoState Before, After;
    Integer Number = 0;  // the undo block that recorded it, while that block is open
    bool Typed = false;  // characters typed in a row (eoGroupUndo joins them)
  };
  // Whatever the scope records undoes as one step, leaving the caret and selection it ends with.
  class TUndoScope {
   public:
    explicit TUndoScope(TCustomSynEdit* editor) : fEditor(editor) { fEditor->BeginUndoBlock(); }
    ~TUndoScope() { fEditor->EndUndoBlock(); }
    TUndoScope(const TUndoScope&) = delete;
    TUndoScope& operator=(const TUndoScope&) = delete;

   private:
    TCustomSynEdit* fEditor;
  };
  struct TWrapRow {
    Integer Line;   // 0-based
    Integer Start;  // 0-based char index where the row starts
  };

  // ISynEditLinesListener
  void LinesInserted(Integer index, Integer count) override;
  void LinesDeleted(Integer index, Integer count) override;
  void LinesPutted(Integer index, Integer count) override;
  void LinesCleared() override;
  void LinesChanged() override;

  // Replaces the text between two positions (a < b); records undo; returns the end of the new text.
  TBufferCoord ReplaceRange(TBufferCoord a, TBufferCoord b, const String& text, bool addUndo = true);
  // Typed text in place of the selection.
  void InsertText(const String& text);
  // Pasted text as the selection mode takes it.
  void InsertModeText(const String& text);
  std::pair<Integer, Integer> InsertLines(Integer line, const String& text);
  std::pair<TBufferCoord, TBufferCoord> InsertColumn(const TBufferCoord& at, const String& text);
  void DeleteSelection();
  void RemoveSelectedLines();
  // Onto the lines held, and back to the start of a character a position would split.
  TBufferCoord ClampCoord(TBufferCoord p, bool pastEol) const;
  // Onto the lines held only: undo puts back text exactly where it was, halves and all.
  TBufferCoord ClampToLines(TBufferCoord p, bool pastEol) const;
  Integer LineLength(Integer line) const;  // 1-based line
  void MoveCaret(const TBufferCoord& p, bool select);
  void MoveCaretVert(Integer rows, bool select);
  TBufferCoord NextWordPos(const TBufferCoord& p);
  TBufferCoord PrevWordPos(const TBufferCoord& p);
  TUndoState UndoState() const { return {fCaret, fBlockBegin, fBlockEnd}; }
  void ApplyUndo(bool redo);
  void PushUndo(TUndoItem item, bool typing);
  void TrimUndo();
  void ScanRanges(Integer first, Integer last);
  void ScanAll();
  TSynRange RangeBefore(Integer line0);  // the range at the start of a 0-based line
  void HighlighterChanged(TObject* sender);
  void GutterChanged(TObject* sender);
  void FontMetrics();
  void UpdateScrollBars();
  void CaretMoved(const TBufferCoord& old);
  const std::vector<TWrapRow>& WrapRows();
  void InvalidateWrap() { fWrapValid = false; }
  void RowSpan(Integer row, Integer& firstChar, Integer& lastChar);
  Integer ExpandedColumn(const String& line, Integer charIndex) const;
  Integer CharIndexOfColumn(const String& line, Integer column) const;
  // The units [from, to) that the column selection covers on each of its lines, from the first.
  std::vector<std::pair<Integer, Integer>> ColumnSpans();
  Integer ColumnLeft();
  // Whether a drop there lands in the text that dragging the selection would move.
  bool DropInSelection(const TBufferCoord& p);
  // Where a point after the selection is once the selection is removed.
  TBufferCoord PointAfterRemoval(TBufferCoord p);

  TSynEditStringList* fLines;
  TSynGutter* fGutter;
  TSynSelectedColor* fSelectedColor;
  TSynCustomHighlighter* fHighlighter = nullptr;
  TSynEditKeyStrokes fKeystrokes;
  TBufferCoord fCaret, fBlockBegin, fBlockEnd;
  Integer fCaretColumnKept = 0;  // display column kept over vertical moves
  Integer fTopLine = 1, fLeftChar = 1, fTabWidth = 8, fMaxUndo = 1024, fRightEdge = 80;
  Integer fCharWidth = 0, fLineHeight = 0;
  TColor fActiveLineColor = clNone, fRightEdgeColor = clSilver;
  TSynEditorOptions fOptions = eoAutoIndent | eoGroupUndo;
  TSynSelectionMode fSelectionMode = smNormal;
  TScrollStyle fScrollBars = ssBoth;
  TSynEditCaretType fInsertCaret = ctVerticalLine, fOverwriteCaret = ctBlock;
  Integer fMaxScrollWidth = 1024;
  TColor fScrollHintColor = clInfoBk;
  TScrollHintFormat fScrollHintFormat = shfTopLineOnly;
  THintWindow* fScrollHint = nullptr;  // owned by the editor
  TSynBookMarkOpt* fBookMarkOptions;
  TSynGlyph* fWordWrapGlyph;
  TSynEditSearchCustom* fSearchEngine = nullptr;
  bool fWantTabs = true, fWantReturns = true;
  bool fModified = false, fReadOnly = false, fInsertMode = true, fWordWrap = false, fMouseSelecting = false,
       fUndoing = false, fDestroying = false, fWrapValid = false, fIgnoreNextChar = false,
       fDragPending = false, fTyping = false;
  Char fTypedHalf = 0;  // a typed high surrogate waiting for its low half
  WPARAM fCharClaim = 0;  // numbers the claims on a handled key's character
  std::deque<TUndoBlock> fUndo, fRedo;  // the most recent at the back
  size_t fUndoItems = 0;                // replacements in fUndo, held to MaxUndo
  TUndoState fUndoBlockBefore;          // where the open undo block started
  std::vector<TKeyEvent> fKeyDownHandlers;
  std::vector<TKeyPressEvent> fKeyPressHandlers;
  std::vector<std::pair<THookedCommandEvent, void*>> fCommandHandlers;
  Integer fUndoBlockDepth = 0, fUndoBlockNumber = 0, fNextBlock = 1;
  std::vector<TWrapRow> fWrap;
  struct TPaintToken {
    Integer Pos, Len;
    TSynHighlighterAttributes* Attr;
  };
  std::vector<TPaintToken> fPaintTokens;  // the wrapped line being painted
  Integer fPaintTokensLine = -1;
  Integer fWrapWidth = 0;
  Integer fScanFirst = -1, fScanLast = -1;  // lines changed inside a Lines update (-1: none)
  TSynStatusChanges fPendingStatus = 0;
};

class TSynEdit : public TCustomSynEdit {
  PM_CLASS(TSynEdit, TCustomSynEdit)
 public:
  using TCustomSynEdit::TCustomSynEdit;
};

void InitializeSynEdit();
void FinalizeSynEdit();
