/*
 * Implements a text editor control over a list of lines, with caret and selection held as 1-based
 * character and line positions. Keys become commands in KeyDown and KeyPress, CommandProcessor
 * lets handlers step in, and ExecuteCommand moves the caret or edits. Edits made here reach the
 * lines through ReplaceRange, which also records undo but leaves placing the caret to its caller.
 * The line list reports back through the Lines methods, which gather the touched lines until
 * LinesChanged rescans them for the highlighter, clamps the caret and repaints. Drawing, scrolling
 * and the mouse work in display rows and columns, converted from text positions with tabs and word
 * wrap taken into account.
 */
#include "sys/vcl/packs/SynEdit.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "sys/system/LocaleText.h"
#include "sys/system/MessageMap.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Clipbrd.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TSynGutter)
PM_CLASS_IMPL(TSynSelectedColor)
PM_CLASS_IMPL(TSynBookMarkOpt)
PM_CLASS_IMPL(TSynGlyph)
PM_CLASS_IMPL(TSynEditSearchCustom)
PM_CLASS_IMPL(TCustomSynEdit)
PM_CLASS_IMPL(TSynEdit)

namespace {
constexpr Integer kTextMargin = 2;  // between the gutter and the text
// Posted behind a handled key's character: the claim on it ends there. The layer's own number,
// so that no application's message is taken for it.
constexpr UINT kEndCharClaim = CM_ENDCHARCLAIM;

// Where text inserted at start ends.
TBufferCoord EndOfText(const TBufferCoord& start, const String& text) {
  // From {5,3}, "ab" ends at {7,3}, while "ab", a line break and "cd" ends at {3,4}: after a break
  // only the last part counts for the column. Undo relies on this to find again the stretch an
  // item covers from its start and its text alone.
  std::vector<String> parts = SynSplitLines(text);
  if (parts.size() == 1) return {start.Char + static_cast<Integer>(parts[0].size()), start.Line};
  return {static_cast<Integer>(parts.back().size()) + 1, start.Line + static_cast<Integer>(parts.size()) - 1};
}

bool IsBlank(Char c) { return c == u' ' || c == u'\t'; }

// Text going in as whole lines: a final line break ends its last line and starts no new one.
std::vector<String> WholeLines(const String& text) {
  std::vector<String> lines = SynSplitLines(text);
  // Text of "a" and "b", each with its line break, splits into "a", "b" and an empty part, and the
  // empty part goes. The size test keeps a lone empty part, so that empty text still counts as one
  // empty line and the result has at least one entry.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

String JoinLines(const std::vector<String>& lines) {
  String text;
  // The break goes in front of each line but the first, so the result never ends with one of its
  // own; InsertLines adds the break that parts the new lines from their neighbour.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? u"\r\n" : u"") + lines[i];
  return text;
}
}  // namespace

// --- Gutter ---

TSynGutter::TSynGutter() : fFont(New<TFont>()) {
  fFont->SetName(u"Courier New");
  fFont->SetSize(8);
}

TSynGutter::~TSynGutter() { FreeObj(fFont); }

String TSynGutter::FormatLineNumber(Integer line) const {
  // With fLineNumberStart at 10 the first line shows 10; with fZeroStart it shows 0 and the start
  // number is not used. Leading zeros fill up to fDigitCount, so 37 with four digits becomes 0037,
  // and a longer number is never cut.
  Integer n = line - 1 + (fZeroStart ? 0 : fLineNumberStart);
  String s = IntToStr(n);
  if (fLeadingZeros && static_cast<Integer>(s.size()) < fDigitCount)
    s.insert(0, static_cast<size_t>(fDigitCount) - s.size(), u'0');
  return s;
}

Integer TSynGutter::RealGutterWidth(Integer lineCount, Integer charWidth) const {
  if (!fVisible) return 0;
  if (!fShowLineNumbers) return fWidth;
  // The last line's number decides the digits, with fDigitCount as the least. For 1200 lines
  // numbered from 1, offsets of 16 and 2 and characters 8 wide: 16 + 2 + 4 * 8 + 2 = 52. The width
  // therefore grows as the text gains lines, and the room left for text shrinks with it.
  Integer digits = static_cast<Integer>(FormatLineNumber(std::max(1, lineCount)).size());
  digits = std::max(digits, fDigitCount);
  return fLeftOffset + fRightOffset + digits * charWidth + 2;
}

void TSynBookMarkOpt::Assign(TPersistent* source) {
  // A source of the same class is copied field by field; anything else is left to the inherited
  // method, which decides what to do with a class it does not know.
  if (auto* o = dynamic_cast<TSynBookMarkOpt*>(source)) {
    fEnableKeys = o->fEnableKeys;
    fGlyphsVisible = o->fGlyphsVisible;
    fLeftMargin = o->fLeftMargin;
    fXoffset = o->fXoffset;
    return;
  }
  inherited::Assign(source);
}

void TSynGlyph::Assign(TPersistent* source) {
  if (auto* o = dynamic_cast<TSynGlyph*>(source)) {
    fVisible = o->fVisible;
    fMaskColor = o->fMaskColor;
    return;
  }
  inherited::Assign(source);
}

// --- Editor ---

TCustomSynEdit::TCustomSynEdit(TComponent* owner)
    : TCustomControl(owner),
      fLines(New<TSynEditStringList>()),
      fGutter(New<TSynGutter>()),
      fSelectedColor(New<TSynSelectedColor>()),
      fBookMarkOptions(New<TSynBookMarkOpt>()),
      fWordWrapGlyph(New<TSynGlyph>()) {
  // From here on the list calls the Lines methods of this editor for its changes. That is why the
  // scan range, the wrap rows and the caret are kept up there and not at the places that edit.
  fLines->SetListener(this);
  fGutter->OnChange = TNotifyEvent(this, &TCustomSynEdit::GutterChanged);
  fTabStop = true;
  fColor = clWindow;
  fParentColor = false;
  SetParentFont(false);
  Font()->SetName(u"Courier New");
  Font()->SetSize(10);
  SetCursor(crIBeam);
  SetBounds(0, 0, 200, 150);
}

TCustomSynEdit::~TCustomSynEdit() {
  // The objects made in the constructor are freed here. The highlighter, the search engine and the
  // scroll hint belong to others: the editor merely refers to them, and Notification drops the
  // reference when one of them goes first.
  FreeObj(fLines);
  FreeObj(fGutter);
  FreeObj(fSelectedColor);
  FreeObj(fBookMarkOptions);
  FreeObj(fWordWrapGlyph);
}

void TCustomSynEdit::BeforeDestruction() {
  // The flag comes first, because SetHighlighter then unhooks and returns before it rescans or
  // repaints, and StatusChanged stays silent. Without the unhooking, a highlighter that outlives
  // the editor would go on calling HighlighterChanged on a destroyed object.
  fDestroying = true;
  fLines->SetListener(nullptr);
  SetHighlighter(nullptr);
  inherited::BeforeDestruction();
}

void TCustomSynEdit::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomSynEdit::CreateWnd() {
  inherited::CreateWnd();
  UpdateScrollBars();
}

void TCustomSynEdit::Loaded() {
  inherited::Loaded();
  // A width of zero makes FontMetrics measure again, now with the font that was loaded.
  fCharWidth = 0;
  UpdateScrollBars();
}

void TCustomSynEdit::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The highlighter goes through its setter because a change hook has to be taken off and the
  // stored line ranges dropped; for the other two, clearing the pointer is enough.
  if (operation == opRemove && component == fHighlighter) SetHighlighter(nullptr);
  if (operation == opRemove && component == fSearchEngine) fSearchEngine = nullptr;
  if (operation == opRemove && component == fScrollHint) fScrollHint = nullptr;
}

void TCustomSynEdit::VisibleChanging() {
  // A hidden editor must not keep selecting with a mouse it no longer sees.
  fMouseSelecting = false;
  inherited::VisibleChanging();
}

void TCustomSynEdit::Resize() {
  // The wrap width follows the client width, so the rows are worked out anew. SetTopLine is then
  // called with the present value for the sake of its clamping: in a taller window, or with fewer
  // rows, the old top row may lie beyond the last one allowed.
  InvalidateWrap();
  inherited::Resize();
  SetTopLine(fTopLine);
  UpdateScrollBars();
}

// --- Lines and ranges ---

void TCustomSynEdit::LinesInserted(Integer index, Integer count) {
  InvalidateWrap();
  // fScanFirst and fScanLast are the 0-based first and last line waiting for a rescan, -1 when
  // none is. Lines pushed down by an insertion stay in the range: with 5 to 8 waiting, two lines
  // inserted at 3 move the end to 10 and the start to 3.
  if (fScanFirst < 0) {
    fScanFirst = index;
    fScanLast = index + count - 1;
  } else {
    if (fScanLast >= index) fScanLast += count;
    fScanFirst = std::min(fScanFirst, index);
    fScanLast = std::max(fScanLast, index + count - 1);
  }
}

void TCustomSynEdit::LinesDeleted(Integer index, Integer count) {
  InvalidateWrap();
  if (fScanFirst < 0) {
    fScanFirst = fScanLast = index;
  } else {
    // With 3 to 10 waiting, deleting four lines at 2 moves the end up to 6 and the start to 2.
    // When the old end lies before or inside the deleted lines the result is index itself, so the
    // line that moved into the gap is rescanned: the line above it is now another one.
    fScanLast = fScanLast >= index + count ? fScanLast - count : std::max(index, std::min(fScanLast, index));
    fScanFirst = std::min(fScanFirst, index);
  }
}

void TCustomSynEdit::LinesPutted(Integer index, Integer count) {
  InvalidateWrap();
  if (fScanFirst < 0) {
    fScanFirst = index;
    fScanLast = index + count - 1;
  } else {
    fScanFirst = std::min(fScanFirst, index);
    fScanLast = std::max(fScanLast, index + count - 1);
  }
}

void TCustomSynEdit::LinesCleared() {
  InvalidateWrap();
  // Waiting ranges, undo steps, caret and selection all refer to positions in text that no longer
  // exists, so they go together. An undo step kept here would later be applied to unrelated lines.
  fScanFirst = fScanLast = -1;
  ClearUndo();
  fCaret = fBlockBegin = fBlockEnd = TBufferCoord{};
  fTopLine = fLeftChar = 1;
}

void TCustomSynEdit::LinesChanged() {
  // The waiting range is copied and reset before the scan, so that a change reported from then on
  // starts a range of its own. The caret is clamped after the scan, and OnChange is called last,
  // when ranges, caret and scroll bars already fit the new text.
  if (fScanFirst >= 0) {
    const Integer first = fScanFirst, last = fScanLast;
    fScanFirst = fScanLast = -1;
    ScanRanges(first, last);
  }
  if (fDestroying) return;
  // The caret stays on the text.
  TBufferCoord old = fCaret;
  fCaret = ClampCoord(fCaret, (fOptions & eoScrollPastEol) != 0);
  fBlockBegin = ClampCoord(fBlockBegin, true);
  fBlockEnd = ClampCoord(fBlockEnd, true);
  // During an undo the caret set here is a passing one: ApplyUndo puts back the stored state
  // afterwards and reports it once itself.
  if (!fUndoing && !(old == fCaret)) CaretMoved(old);
  LinesChangedHook();
  UpdateScrollBars();
  Invalidate();
  DoChange();
}

void TCustomSynEdit::LinesChangedHook() {}

void TCustomSynEdit::DoChange() {
  if (OnChange) OnChange(this);
}

TSynRange TCustomSynEdit::RangeBefore(Integer line0) {
  // A line starts in the range its predecessor ended with; the first line, or any line without a
  // highlighter, starts with 0. If the predecessor has no valid range yet, everything from the top
  // down to it is scanned first, so this call can move the highlighter's own state.
  if (line0 <= 0 || !fHighlighter) return 0;
  if (!fLines->RangeValid(line0 - 1)) ScanRanges(0, line0 - 1);
  return fLines->Ranges(line0 - 1);
}

// Highlights lines from first on: all up to last, then on while a line's end range changes.
void TCustomSynEdit::ScanRanges(Integer first, Integer last) {
  if (!fHighlighter) return;
  const Integer count = fLines->Count();
  if (first >= count) return;
  first = std::max(0, first);
  // A line before first whose range was never worked out: start from the first such.
  while (first > 0 && !fLines->RangeValid(first - 1)) --first;
  // The highlighter carries its state from line to line, so it has to be set once for the first
  // line and then simply runs on through the loop.
  if (first == 0)
    fHighlighter->ResetRange();
  else
    fHighlighter->SetRange(fLines->Ranges(first - 1));
  for (Integer i = first; i < count; ++i) {
    const bool wasValid = fLines->RangeValid(i);
    const TSynRange old = fLines->Ranges(i);
    fHighlighter->SetLine(fLines->LineRef(i), i);
    while (!fHighlighter->GetEol()) fHighlighter->Next();
    const TSynRange range = fHighlighter->GetRange();
    fLines->SetRange(i, range);
    if (i >= last && wasValid && range == old) break;
  }
}

void TCustomSynEdit::ScanAll() {
  // With the old ranges invalid, the early stop in ScanRanges cannot take effect, and the scan
  // runs to the last line. Without a highlighter only the invalidation remains.
  fLines->InvalidateRanges();
  ScanRanges(0, fLines->Count() - 1);
}

void TCustomSynEdit::SetHighlighter(TSynCustomHighlighter* value) {
  if (value == fHighlighter) return;
  // Hook and free notification are a pair, taken off the old highlighter while fHighlighter still
  // points to it and then put on the new one. The hook brings a rescan when attributes change, the
  // notification a call when the highlighter is destroyed.
  if (fHighlighter) {
    fHighlighter->UnhookAttrChangeEvent(TNotifyEvent(this, &TCustomSynEdit::HighlighterChanged));
    fHighlighter->RemoveFreeNotification(this);
  }
  fHighlighter = value;
  if (fHighlighter) {
    fHighlighter->HookAttrChangeEvent(TNotifyEvent(this, &TCustomSynEdit::HighlighterChanged));
    fHighlighter->FreeNotification(this);
  }
  if (fDestroying) return;
  ScanAll();
  Invalidate();
}

void TCustomSynEdit::HighlighterChanged(TObject*) {
  ScanAll();
  Invalidate();
}

void TCustomSynEdit::GutterChanged(TObject*) {
  // A wider gutter leaves fewer columns for the text, so a change to it also outdates the wrapped
  // rows.
  InvalidateWrap();
  UpdateScrollBars();
  Invalidate();
}

// --- Text helpers ---

Integer TCustomSynEdit::LineLength(Integer line) const {
  if (line < 1 || line > fLines->Count()) return 0;
  return static_cast<Integer>(fLines->LineRef(line - 1).size());
}

// Without lines the text reads as one empty line. Past a line's end the position goes no
// further than the last column the editor scrolls to: text put there pads the gap with blanks,
// and a line so padded is never wider than that.
TBufferCoord TCustomSynEdit::ClampToLines(TBufferCoord p, bool pastEol) const {
  p.Line = std::clamp(p.Line, 1, std::max(1, fLines->Count()));
  const Integer len = LineLength(p.Line);
  p.Char = std::max(1, p.Char);
  if (p.Char <= len + 1) return p;
  if (!pastEol) return {len + 1, p.Line};
  // With fMaxScrollWidth at 100, a position of 500 on "abc" becomes 4 + (100 - 1 - 3) = 100. Tabs
  // count at their full width: after a lone tab of 8 columns the limit is 2 + (100 - 1 - 8) = 93,
  // which is the same display column.
  const Integer width = ExpandedColumn(fLines->LineRef(p.Line - 1), len);
  p.Char = std::min(p.Char, len + 1 + std::max(0, fMaxScrollWidth - 1 - width));
  return p;
}

// A caret or a selection end never stands between the two halves of a pair.
TBufferCoord TCustomSynEdit::ClampCoord(TBufferCoord p, bool pastEol) const {
  p = ClampToLines(p, pastEol);
  if (p.Line <= fLines->Count()) p.Char = PointStart(fLines->LineRef(p.Line - 1), p.Char - 1) + 1;
  return p;
}

String TCustomSynEdit::LineText() const {
  return fCaret.Line <= fLines->Count() ? fLines->LineRef(fCaret.Line - 1) : String();
}

void TCustomSynEdit::SetLineText(const String& value) {
  TUndoScope undo(this);
  if (fLines->Count() == 0) {
    ReplaceRange({1, 1}, {1, 1}, value);
    return;
  }
  ReplaceRange({1, fCaret.Line}, {LineLength(fCaret.Line) + 1, fCaret.Line}, value);
}

TBufferCoord TCustomSynEdit::ReplaceRange(TBufferCoord a, TBufferCoord b, const String& textIn, bool addUndo) {
  // The ends may come in either order and may lie past the text. The return value is the position
  // after the inserted text, which callers use to place the caret. Whether the editor is read-only
  // is not looked at here; callers such as ExecuteCommand and SetSelText test that.
  if (b < a) std::swap(a, b);
  String text = textIn;
  a = ClampToLines(a, true);
  b = ClampToLines(b, true);
  // Past the line's end: the gap becomes blanks that are part of the insertion.
  const Integer lenA = LineLength(a.Line);
  // Inserting "x" at character 6 of "ab" inserts three blanks and the "x" at character 3, giving
  // "ab   x"; undo then removes blanks and text together. A removal inside the gap adds nothing,
  // but one that reaches into a later line does, because that line's rest has to land at the
  // chosen column.
  if (a.Char - 1 > lenA) {
    if (!text.empty() || b.Line > a.Line) text.insert(0, static_cast<size_t>(a.Char - 1 - lenA), u' ');
    a.Char = lenA + 1;
  }
  const Integer lenB = LineLength(b.Line);
  if (b.Char - 1 > lenB) b.Char = lenB + 1;
  if (b < a) b = a;
  // Nothing would change, so no undo item is made and the text does not become modified.
  if (text.empty() && a == b) return a;
  TUndoItem item;
  item.Start = a;
  item.Inserted = text;
  std::vector<String> parts = SynSplitLines(text);
  TUpdateBracket updating(fLines);
  if (fLines->Count() == 0) {
    fLines->InsertLines(0, parts);
  } else {
    const String& first = fLines->LineRef(a.Line - 1);
    const String& lastLine = fLines->LineRef(b.Line - 1);
    // What goes away, CR LF between lines.
    if (a.Line == b.Line) {
      item.Removed = first.substr(static_cast<size_t>(a.Char - 1), static_cast<size_t>(b.Char - a.Char));
    } else {
      item.Removed = first.substr(static_cast<size_t>(a.Char - 1));
      for (Integer l = a.Line + 1; l < b.Line; ++l) item.Removed += u"\r\n" + fLines->LineRef(l - 1);
      item.Removed += u"\r\n" + lastLine.substr(0, static_cast<size_t>(b.Char - 1));
    }
    // With "hello" and "world", replacing {3,1} to {3,2} by "X" gives one part, "heX" + "rld", and
    // "llo", a break and "wo" as removed text. Both lines are copied from here, before any line is
    // written, because first and lastLine are references into the list and would not outlast the
    // changes below.
    parts.front().insert(0, first, 0, static_cast<size_t>(a.Char - 1));
    parts.back().append(lastLine, static_cast<size_t>(b.Char - 1));
    const Integer oldCount = b.Line - a.Line + 1, newCount = static_cast<Integer>(parts.size());
    const Integer common = std::min(oldCount, newCount);
    // Lines present on both sides are overwritten in place, and one that stays the same is not
    // touched, so it is not reported for a rescan. Then the surplus is inserted or deleted: in the
    // example above, two old lines against one new one, the second is deleted.
    for (Integer i = 0; i < common; ++i)
      if (fLines->LineRef(a.Line - 1 + i) != parts[static_cast<size_t>(i)])
        fLines->SetStrings(a.Line - 1 + i, parts[static_cast<size_t>(i)]);
    if (newCount > common)
      fLines->InsertLines(a.Line - 1 + common,
                          std::vector<String>(parts.begin() + common, parts.end()));
    else if (oldCount > common)
      fLines->DeleteLines(a.Line - 1 + common, oldCount - common);
  }
  const TBufferCoord end = EndOfText(a, text);
  if (addUndo) PushUndo(std::move(item), fTyping);
  // The change is only noted here; the next StatusChanged sends it along with its own changes.
  // ExecuteCommand makes sure of that with a call at the end of an editing command.
  if (!fModified) {
    fModified = true;
    fPendingStatus |= scModified;
  }
  return end;
}

void TCustomSynEdit::InsertText(const String& text) {
  TUndoScope undo(this);
  if (SelAvail() && fSelectionMode == smLine) {
    // What is typed takes the place of the selected lines.
    const Integer first = BlockBegin().Line, last = BlockEnd().Line;
    // The range stops at the end of the last selected line, so its line break stays and the
    // following line does not move up into the new text.
    SetCaretXY(ReplaceRange({1, first}, {LineLength(last) + 1, last}, text));
    return;
  }
  // Where the selection was taken out: a column's left edge, past a short line's end.
  if (SelAvail()) DeleteSelection();
  const TBufferCoord at = fCaret;
  TBufferCoord end = ReplaceRange(at, at, text);
  SetCaretXY(end);
}

// Pasted text goes in as the selection mode has it: a column block as a column at the caret,
// lines as whole lines before the caret's line (or in place of the selected ones).
void TCustomSynEdit::InsertModeText(const String& text) {
  // Empty text also takes this way in each mode, and InsertText then has nothing to do but take
  // out the selection.
  if (fSelectionMode == smNormal || text.empty()) {
    InsertText(text);
    return;
  }
  TUndoScope undo(this);
  if (fSelectionMode == smColumn) {
    if (SelAvail()) DeleteSelection();
    SetCaretXY(InsertColumn(fCaret, text).second);
    return;
  }
  Integer last;
  if (SelAvail()) {
    const Integer first = BlockBegin().Line;
    last = BlockEnd().Line;
    const std::vector<String> lines = WholeLines(text);
    ReplaceRange({1, first}, {LineLength(last) + 1, last}, JoinLines(lines));
    last = first + static_cast<Integer>(lines.size()) - 1;
  } else {
    last = InsertLines(fCaret.Line, text).second;
  }
  // The caret goes to the start of the line after the pasted ones, so that a second paste lands
  // below the first. When they are the last lines, it goes to the end of the last.
  SetCaretXY(last < fLines->Count() ? TBufferCoord{1, last + 1} : TBufferCoord{LineLength(last) + 1, last});
}

// Whole lines before a line (past the last: after it); the first and last line they take.
std::pair<Integer, Integer> TCustomSynEdit::InsertLines(Integer line, const String& text) {
  const std::vector<String> lines = WholeLines(text);
  const Integer count = fLines->Count(), n = static_cast<Integer>(lines.size());
  if (count == 0) {
    ReplaceRange({1, 1}, {1, 1}, JoinLines(lines));
    return {1, n};
  }
  if (line <= count) {
    ReplaceRange({1, line}, {1, line}, JoinLines(lines) + u"\r\n");
    return {line, line + n - 1};
  }
  const TBufferCoord end{LineLength(count) + 1, count};
  ReplaceRange(end, end, u"\r\n" + JoinLines(lines));
  return {count + 1, count + n};
}

// Each line of a block into the next line at one column, a short line padded with blanks,
// lines added past the last; the block's top left and bottom right corners after.
std::pair<TBufferCoord, TBufferCoord> TCustomSynEdit::InsertColumn(const TBufferCoord& at, const String& text) {
  const std::vector<String> pieces = SynSplitLines(text);
  const String empty;
  // The column is a display column, not a character index, so the block stays straight over lines
  // whose tabs put the same index at different places.
  const Integer column = ExpandedColumn(at.Line <= fLines->Count() ? fLines->LineRef(at.Line - 1) : empty, at.Char - 1);
  Integer right = column, line = at.Line, first = 0;
  auto lineText = [&](Integer l) -> const String& { return l <= fLines->Count() ? fLines->LineRef(l - 1) : empty; };
  for (const String& piece : pieces) {
    // An empty editor reads as one empty line.
    const Integer last = std::max(1, fLines->Count());
    if (line > last) {
      const TBufferCoord end{LineLength(last) + 1, last};
      ReplaceRange(end, end, u"\r\n");
    }
    // On a short line the index lies past the end, and ReplaceRange fills the gap: for column 4
    // and the line "x" the index is 4, and "cd" makes it "x   cd", three blanks between.
    const Integer index = CharIndexOfColumn(lineText(line), column);
    const TBufferCoord end = ReplaceRange({index + 1, line}, {index + 1, line}, piece);
    // The start is worked back from the end ReplaceRange returned, because it may have brought the
    // position in. A piece holds no line break, so its start and end are on the same line.
    if (line == at.Line) first = end.Char - 1 - static_cast<Integer>(piece.size());
    // The pieces may differ in width, and the widest sets the block's right edge. On a shorter
    // last line the bottom right corner returned below can therefore lie past the text.
    right = std::max(right, ExpandedColumn(lineText(line), end.Char - 1));
    ++line;
  }
  --line;
  return {{first + 1, at.Line}, {CharIndexOfColumn(lineText(line), right) + 1, line}};
}

// The first display column (0-based) of the column selection.
Integer TCustomSynEdit::ColumnLeft() {
  // BlockBegin is the earlier end in the text, which need not be the left one: a selection from
  // {8,1} down to {3,4} has its left edge at the column of the second end.
  return std::min(BufferToDisplayPos(BlockBegin()).Column, BufferToDisplayPos(BlockEnd()).Column) - 1;
}

std::vector<std::pair<Integer, Integer>> TCustomSynEdit::ColumnSpans() {
  const TBufferCoord b = BlockBegin(), e = BlockEnd();
  const Integer c1 = ColumnLeft();
  const Integer c2 = std::max(BufferToDisplayPos(b).Column, BufferToDisplayPos(e).Column) - 1;
  std::vector<std::pair<Integer, Integer>> spans;
  // Each entry is a 0-based start and the index just behind the end, one entry per selected line.
  // Both are held to the line's length, so for columns 2 to 6 "abcd" gives 2 and 4, and "a" gives
  // 1 and 1, an empty stretch that removes and copies nothing.
  for (Integer l = b.Line; l <= e.Line && l <= fLines->Count(); ++l) {
    const String& s = fLines->LineRef(l - 1);
    const Integer size = static_cast<Integer>(s.size());
    spans.emplace_back(std::min(CharIndexOfColumn(s, c1), size), std::min(CharIndexOfColumn(s, c2), size));
  }
  return spans;
}

void TCustomSynEdit::DeleteSelection() {
  if (!SelAvail()) return;
  TBufferCoord b = BlockBegin(), e = BlockEnd();
  // The lines go with the break after them. At the end of the text there is no such break, and the
  // last line's content goes while an empty line stays behind; RemoveSelectedLines exists for the
  // case where that must not happen.
  if (fSelectionMode == smLine) {
    b.Char = 1;
    if (e.Line < fLines->Count())
      e = {1, e.Line + 1};
    else
      e.Char = LineLength(e.Line) + 1;
  }
  if (fSelectionMode == smColumn) {
    TUndoScope undo(this);
    // Edge and stretches are taken before the first removal, since both are worked out from text
    // that the removals change. No removal here crosses a line, so the line numbers stay right
    // throughout the loop.
    const Integer left = ColumnLeft();
    const auto spans = ColumnSpans();
    Integer l = b.Line;
    for (const auto& [i1, i2] : spans) {
      ReplaceRange({i1 + 1, l}, {i2 + 1, l}, u"");
      ++l;
    }
    // The block's left edge on its first line, whichever corner the selection started from,
    // past the end of a line shorter than that.
    fBlockBegin = fBlockEnd = fCaret =
        spans.empty() ? ClampCoord(b, true)
                      : TBufferCoord{CharIndexOfColumn(fLines->LineRef(b.Line - 1), left) + 1, b.Line};
    return;
  }
  ReplaceRange(b, e, u"");
  // The fields are set directly, with no scrolling and no status report. Callers follow with
  // SetCaretXY or SetCaretAndSelection, which do both.
  fBlockBegin = fBlockEnd = fCaret = b;
}

// --- Undo ---

void TCustomSynEdit::SetMaxUndo(Integer value) {
  fMaxUndo = std::max(0, value);
  TrimUndo();
}

void TCustomSynEdit::ClearUndo() {
  fUndo.clear();
  fRedo.clear();
  fUndoItems = 0;
}

void TCustomSynEdit::BeginUndoBlock() {
  // Blocks nest, and only the outermost has a number and notes the state before it. No step is
  // made yet: PushUndo makes it with the first replacement, so a block that changes nothing leaves
  // nothing to undo.
  if (fUndoBlockDepth++ > 0) return;
  fUndoBlockNumber = fNextBlock++;
  fUndoBlockBefore = UndoState();
}

void TCustomSynEdit::EndUndoBlock() {
  // An end without an open block does nothing. The newest step gets the final state only if it
  // carries this block's number; it may belong to earlier work when the block made no replacement.
  if (fUndoBlockDepth == 0 || --fUndoBlockDepth > 0) return;
  // A redo comes back to the caret and selection the block ended with.
  if (!fUndo.empty() && fUndo.back().Number == fUndoBlockNumber) fUndo.back().After = UndoState();
  fUndoBlockNumber = 0;
}

// The oldest steps go whole while more replacements are kept than MaxUndo allows.
void TCustomSynEdit::TrimUndo() {
  // fUndoItems counts the replacements over all steps in fUndo. With a limit of 3 and steps of 2,
  // 1 and 2 replacements, the first step goes and 3 remain. The newest step stays even when it
  // alone exceeds the limit, unless the limit is 0, which keeps none.
  while (!fUndo.empty() && fUndoItems > static_cast<size_t>(fMaxUndo) && (fUndo.size() > 1 || fMaxUndo == 0)) {
    fUndoItems -= fUndo.front().Items.size();
    fUndo.pop_front();
  }
}

void TCustomSynEdit::PushUndo(TUndoItem item, bool typing) {
  // While undoing, ApplyUndo moves the step between the lists itself. Any other edit empties the
  // redo list, because its positions fit only the text as it was before that edit.
  if (fUndoing) return;
  fRedo.clear();
  if (fMaxUndo == 0) return;
  const bool typed = typing && item.Removed.empty();
  // Outside a block the caret ends after the new text; an open block sets where when it ends.
  const TBufferCoord end = EndOfText(item.Start, item.Inserted);
  TUndoBlock* last = fUndo.empty() ? nullptr : &fUndo.back();
  if (last && fUndoBlockNumber != 0 && last->Number == fUndoBlockNumber) {
    // A further replacement of the open block.
    last->Items.push_back(std::move(item));
    // A step of several replacements is no longer plain typing, so characters typed later start a
    // step of their own and do not grow this one.
    last->Typed = false;
    ++fUndoItems;
    TrimUndo();
    return;
  }
  // Characters typed one after another undo together.
  if (typed && (fOptions & eoGroupUndo) && last && last->Typed &&
      EndOfText(last->Items.back().Start, last->Items.back().Inserted) == item.Start) {
    // "a" typed at {1,1} ends at {2,1}; a "b" starting right there makes the same item "ab".
    // Typing anywhere else fails that test and starts a new step. The step takes the number of the
    // current block, so that EndUndoBlock finds it and stores the final caret in it.
    last->Items.back().Inserted += item.Inserted;
    last->Number = fUndoBlockNumber;
    last->After = {end, end, end};
    return;
  }
  TUndoBlock block;
  // Inside a block the caret may already have moved since it began, so undo returns to the state
  // noted at its start and not to the present one.
  block.Before = fUndoBlockNumber != 0 ? fUndoBlockBefore : UndoState();
  block.After = {end, end, end};
  block.Number = fUndoBlockNumber;
  block.Typed = typed;
  block.Items.push_back(std::move(item));
  fUndo.push_back(std::move(block));
  ++fUndoItems;
  TrimUndo();
}

void TCustomSynEdit::ApplyUndo(bool redo) {
  std::deque<TUndoBlock>& from = redo ? fRedo : fUndo;
  std::deque<TUndoBlock>& to = redo ? fUndo : fRedo;
  if (from.empty() || fReadOnly) return;
  TUndoBlock block = std::move(from.back());
  from.pop_back();
  // Only steps in fUndo are counted, so the number falls here and rises again when a redo brings
  // the step back.
  if (!redo) fUndoItems -= block.Items.size();
  {
    // The flag keeps PushUndo from recording the replay and LinesChanged from reporting the caret
    // on the way. The scope guard clears it even when a replacement throws.
    fUndoing = true;
    TScopeExit undone([&] { fUndoing = false; });
    if (redo) {
      for (const TUndoItem& item : block.Items)
        ReplaceRange(item.Start, EndOfText(item.Start, item.Removed), item.Inserted, false);
    } else {
      // Each item fits the text as the items before it left it, so undo has to run backwards. It
      // swaps the two texts: an item at {3,1} that put "X" in place of "llo" is undone by
      // replacing {3,1} to {4,1} with "llo".
      for (auto it = block.Items.rbegin(); it != block.Items.rend(); ++it)
        ReplaceRange(it->Start, EndOfText(it->Start, it->Inserted), it->Removed, false);
    }
  }
  const TUndoState& state = redo ? block.After : block.Before;
  fCaret = ClampCoord(state.Caret, (fOptions & eoScrollPastEol) != 0);
  fBlockBegin = ClampCoord(state.BlockBegin, true);
  fBlockEnd = ClampCoord(state.BlockEnd, true);
  // Edits still to come in an open block start from here, and belong to a step of their own.
  block.Number = 0;
  fUndoBlockBefore = UndoState();
  to.push_back(std::move(block));
  if (redo) {
    fUndoItems += to.back().Items.size();
    TrimUndo();
  }
  EnsureCursorPosVisible();
  StatusChanged(scCaretX | scCaretY | scSelection);
}

void TCustomSynEdit::Undo() { ApplyUndo(false); }
void TCustomSynEdit::Redo() { ApplyUndo(true); }

// --- State ---

void TCustomSynEdit::SetModified(bool value) {
  if (value == fModified) return;
  fModified = value;
  StatusChanged(scModified);
}

void TCustomSynEdit::SetReadOnly(bool value) {
  if (value == fReadOnly) return;
  fReadOnly = value;
  StatusChanged(scReadOnly);
}

void TCustomSynEdit::SetInsertMode(bool value) {
  if (value == fInsertMode) return;
  fInsertMode = value;
  StatusChanged(scInsertMode);
}

void TCustomSynEdit::SetTabWidth(Integer value) {
  // At least 1, because the column arithmetic takes remainders by the tab width.
  value = std::clamp(value, 1, 256);
  if (value == fTabWidth) return;
  fTabWidth = value;
  InvalidateWrap();
  Invalidate();
}

void TCustomSynEdit::StatusChanged(TSynStatusChanges changes) {
  // Noted changes are taken and cleared before the handler runs, so that a handler which itself
  // causes a status change does not get them twice. A call with 0 serves to send off what is
  // waiting.
  changes |= fPendingStatus;
  fPendingStatus = 0;
  if (OnStatusChange && !fDestroying) OnStatusChange(this, changes);
}

// --- Caret ---

void TCustomSynEdit::CaretMoved(const TBufferCoord& old) {
  TSynStatusChanges changes = 0;
  if (old.Char != fCaret.Char) changes |= scCaretX;
  // With a coloured active line both rows need repainting, the one the caret left and the one it
  // came to.
  if (old.Line != fCaret.Line) {
    changes |= scCaretY;
    if (fActiveLineColor != clNone) {
      InvalidateLine(old.Line);
      InvalidateLine(fCaret.Line);
    }
  }
  if (changes || fPendingStatus) StatusChanged(changes);
}

void TCustomSynEdit::SetCaretXY(const TBufferCoord& value) {
  // Clamped here already, so that all three positions are the same. The selection ends may lie
  // past a line's end even when the caret may not, and the raw value would leave them beyond the
  // caret.
  const TBufferCoord p = ClampCoord(value, (fOptions & eoScrollPastEol) != 0);
  SetCaretAndSelection(p, p, p);
}

void TCustomSynEdit::SetCaretAndSelection(const TBufferCoord& caret, const TBufferCoord& blockBegin,
                                          const TBufferCoord& blockEnd) {
  const TBufferCoord old = fCaret;
  const bool hadSel = SelAvail();
  fCaret = ClampCoord(caret, (fOptions & eoScrollPastEol) != 0);
  fBlockBegin = ClampCoord(blockBegin, true);
  fBlockEnd = ClampCoord(blockEnd, true);
  // Any move forgets the column kept for vertical moves; MoveCaretVert stores it again after its
  // own call has passed through here.
  fCaretColumnKept = 0;
  EnsureCursorPosVisible();
  if (hadSel || SelAvail()) {
    fPendingStatus |= scSelection;
    Invalidate();
  }
  CaretMoved(old);
  if (Focused()) Invalidate();
}

void TCustomSynEdit::MoveCaret(const TBufferCoord& p, bool select) {
  // The fixed end is the one the caret is not on. With {2,1} to {6,1} selected and the caret at
  // {6,1}, extending to the left gives {2,1} to {5,1}. Without a selection the caret itself
  // becomes the fixed end.
  const TBufferCoord anchor = SelAvail() ? (fCaret == fBlockEnd ? fBlockBegin : fBlockEnd) : fCaret;
  const TBufferCoord to = ClampCoord(p, (fOptions & eoScrollPastEol) != 0);
  if (select)
    SetCaretAndSelection(to, anchor, to);
  else
    SetCaretAndSelection(to, to, to);
}

void TCustomSynEdit::MoveCaretVert(Integer rows, bool select) {
  TDisplayCoord d = DisplayXY();
  // The column of the first vertical move is kept over the following ones: from column 20 down
  // across a line of five characters, the caret stops at that line's end but returns to column 20
  // on the next long line.
  const Integer keep = fCaretColumnKept ? fCaretColumnKept : d.Column;
  d.Row = std::clamp(d.Row + rows, 1, std::max(1, DisplayLineCount()));
  d.Column = keep;
  TBufferCoord p = DisplayToBufferPos(d);
  if (!(fOptions & eoScrollPastEol)) p.Char = std::min(p.Char, LineLength(p.Line) + 1);
  MoveCaret(p, select);
  fCaretColumnKept = keep;
}

// --- Coordinates ---

Integer TCustomSynEdit::ExpandedColumn(const String& line, Integer charIndex) const {
  // With tabs of 4, index 2 in "a", tab, "b" is column 4: one for "a", three for the tab up to the
  // next stop. Positions past the end count one column each, so index 5 gives 5 + 2 = 7. The last
  // sum saturates, since an index may be as large as the type allows.
  Integer col = 0;
  const Integer n = std::min<Integer>(charIndex, static_cast<Integer>(line.size()));
  for (Integer i = 0; i < n; ++i) col += line[static_cast<size_t>(i)] == u'\t' ? fTabWidth - col % fTabWidth : 1;
  return SatAdd(col, std::max(0, charIndex - n));
}

// A tab or a pair is one character over several columns: a column inside it is its start.
Integer TCustomSynEdit::CharIndexOfColumn(const String& line, Integer column) const {
  // The reverse of ExpandedColumn. In "a", tab, "b" with tabs of 4, columns 1 to 3 all give index
  // 1, the tab, and column 4 gives index 2. Column 10 lies past the end and gives 3 + (10 - 5) =
  // 8, an index callers must expect to exceed the line.
  Integer col = 0;
  const Integer size = static_cast<Integer>(line.size());
  for (Integer i = 0; i < size;) {
    const Integer next = NextPoint(line, i);
    const Integer w = line[static_cast<size_t>(i)] == u'\t' ? fTabWidth - col % fTabWidth : next - i;
    if (col + w > column) return i;
    col += w;
    i = next;
  }
  return size + std::max(0, column - col);
}

const std::vector<TCustomSynEdit::TWrapRow>& TCustomSynEdit::WrapRows() {
  // The rows are kept until the width in characters changes or they are marked invalid. Each holds
  // a 0-based line and the index where the row starts, in text order, which BufferToDisplayPos
  // needs for its binary search.
  const Integer width = std::max(1, CharsInWindow());
  if (fWrapValid && width == fWrapWidth) return fWrap;
  fWrap.clear();
  fWrapWidth = width;
  for (Integer l = 0; l < fLines->Count(); ++l) {
    const String& s = fLines->LineRef(l);
    // Absolute expanded columns, so that a long line wraps in one pass.
    Integer start = 0, col = 0, rowCol = 0, lastBreak = -1, lastBreakCol = 0;
    fWrap.push_back({l, 0});
    // A pair is never cut between two rows.
    for (Integer i = 0, next = 0; i < static_cast<Integer>(s.size()); i = next) {
      next = NextPoint(s, i);
      const Char c = s[static_cast<size_t>(i)];
      const Integer w = c == u'\t' ? fTabWidth - col % fTabWidth : next - i;
      // At width 10, "hello brave world" overflows at the "e" of "brave" and breaks at 6, after
      // the last blank, then again at 12: rows start at 0, 6 and 12. A word with no blank before
      // it in the row is cut at the character. Asking for i > start keeps a tab wider than the row
      // from leaving an empty row behind.
      if (col + w - rowCol > width && i > start) {
        // Break after the last blank of the row when there is one.
        if (lastBreak > start) {
          start = lastBreak;
          rowCol = lastBreakCol;
        } else {
          start = i;
          rowCol = col;
        }
        fWrap.push_back({l, start});
        lastBreak = -1;
      }
      col += w;
      if (IsBlank(c)) {
        lastBreak = i + 1;
        lastBreakCol = col;
      }
    }
  }
  // An empty editor still has one row, so that clamping a row and searching for one always have
  // something to find.
  if (fWrap.empty()) fWrap.push_back({0, 0});
  fWrapValid = true;
  return fWrap;
}

Integer TCustomSynEdit::DisplayLineCount() {
  if (fWordWrap) return static_cast<Integer>(WrapRows().size());
  return std::max(1, fLines->Count());
}

TDisplayCoord TCustomSynEdit::BufferToDisplayPos(const TBufferCoord& p) {
  const String empty;
  const String& s = p.Line >= 1 && p.Line <= fLines->Count() ? fLines->LineRef(p.Line - 1) : empty;
  const Integer index = std::max(1, p.Char) - 1;
  if (!fWordWrap) return {SatAdd(ExpandedColumn(s, index), 1), p.Line};
  const auto& rows = WrapRows();
  // The last row of the line starting at or before the character.
  auto it = std::upper_bound(rows.begin(), rows.end(), p, [](const TBufferCoord& q, const TWrapRow& r) {
    return q.Line - 1 < r.Line || (q.Line - 1 == r.Line && q.Char - 1 < r.Start);
  });
  if (it == rows.begin()) return {1, 1};
  --it;
  const Integer row = static_cast<Integer>(it - rows.begin()) + 1;
  // A position on a line that has no rows finds the last row before it and gets that row's first
  // column.
  if (it->Line != p.Line - 1) return {1, row};
  // Tabs are measured from the start of the line and not of the row, hence the difference of two
  // columns. In "hello brave world" wrapped at 10, character 9 has index 8 in the row starting at
  // 6, which gives column 3 of row 2.
  return {SatAdd(ExpandedColumn(s, index) - ExpandedColumn(s, it->Start), 1), row};
}

TBufferCoord TCustomSynEdit::DisplayToBufferPos(const TDisplayCoord& d) {
  if (!fWordWrap) {
    // Without word wrap a row is a line, and one below the text is passed on as it is. Callers
    // clamp the position, or, as DragDrop does, use it to see that the point was below the last
    // line.
    const Integer line = std::max(1, d.Row);
    const String empty;
    const String& s = line <= fLines->Count() ? fLines->LineRef(line - 1) : empty;
    return {CharIndexOfColumn(s, std::max(1, d.Column) - 1) + 1, line};
  }
  const auto& rows = WrapRows();
  const Integer r = std::clamp(d.Row, 1, static_cast<Integer>(rows.size())) - 1;
  const TWrapRow& row = rows[static_cast<size_t>(r)];
  if (row.Line >= fLines->Count()) return {1, row.Line + 1};
  const String& s = fLines->LineRef(row.Line);
  // The row's own start column is added back before the search, the opposite of the subtraction in
  // BufferToDisplayPos.
  Integer index = CharIndexOfColumn(s, SatAdd(ExpandedColumn(s, row.Start), std::max(1, d.Column) - 1));
  // A row ends where the next one of its line starts.
  if (r + 1 < static_cast<Integer>(rows.size()) && rows[static_cast<size_t>(r) + 1].Line == row.Line)
    index = std::min(index, rows[static_cast<size_t>(r) + 1].Start);
  return {index + 1, row.Line + 1};
}

void TCustomSynEdit::FontMetrics() {
  // Measured once and kept until Loaded or CMFontChanged sets fCharWidth to 0. One width serves
  // for all characters, so the layout assumes a fixed-pitch font. Both sizes are at least 1
  // because other methods divide by them.
  if (fCharWidth > 0) return;
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  fCharWidth = std::max(1, c->TextWidth(u"W"));
  fLineHeight = std::max(1, c->TextHeight(u"Wg"));
}

Integer TCustomSynEdit::CharWidth() {
  FontMetrics();
  return fCharWidth;
}

Integer TCustomSynEdit::LineHeight() {
  FontMetrics();
  return fLineHeight;
}

Integer TCustomSynEdit::GutterWidth() { return fGutter->RealGutterWidth(fLines->Count(), CharWidth()); }

Integer TCustomSynEdit::LinesInWindow() { return std::max(1, ClientHeight() / LineHeight()); }

Integer TCustomSynEdit::CharsInWindow() {
  return std::max(1, (ClientWidth() - GutterWidth() - kTextMargin) / CharWidth());
}

TPoint TCustomSynEdit::RowColumnToPixels(const TDisplayCoord& rowCol) {
  // With a gutter of 30 and characters 8 wide, column 5 at left column 1 lies at 30 + 2 + 4 * 8 =
  // 64. Columns can come saturated from ExpandedColumn, so the product is made in 64 bits and then
  // brought back into range.
  return {SatInteger(Int64{GutterWidth()} + kTextMargin + (Int64{rowCol.Column} - fLeftChar) * CharWidth()),
          SatInteger((Int64{rowCol.Row} - fTopLine) * LineHeight())};
}

TDisplayCoord TCustomSynEdit::PixelsToRowColumn(Integer x, Integer y) {
  // Points left of the text or above it give the column or row just before the first one shown, so
  // that a selection dragged out of the window scrolls it. They need the case of their own, as
  // integer division would turn a small negative distance into 0.
  const Integer dx = SatSub(x, GutterWidth() + kTextMargin);
  return {std::max(1, fLeftChar + (dx < 0 ? -1 : dx / CharWidth())),
          std::max(1, fTopLine + (y < 0 ? -1 : y / LineHeight()))};
}

TDisplayCoord TCustomSynEdit::PixelsToNearestRowColumn(Integer x, Integer y) {
  // A click goes to the nearer gap between characters: in a cell 8 wide, 3 pixels in stays before
  // the character and 5 pixels in goes after it.
  return PixelsToRowColumn(SatAdd(x, CharWidth() / 2), y);
}

void TCustomSynEdit::SetTopLine(Integer value) {
  // The last page stays full: with 100 rows and 30 in the window the top row goes no further than
  // 71. Text shorter than the window keeps row 1 on top.
  value = std::clamp(value, 1, std::max(1, DisplayLineCount() - LinesInWindow() + 1));
  if (value == fTopLine) return;
  fTopLine = value;
  UpdateScrollBars();
  Invalidate();
  StatusChanged(scTopLine);
}

void TCustomSynEdit::SetLeftChar(Integer value) {
  // Wrapped text fits the window's width, so there is nothing to scroll to sideways.
  if (fWordWrap) value = 1;
  value = std::clamp(value, 1, std::max(1, std::min(fLines->LengthOfLongestLine() + 1, fMaxScrollWidth)));
  if (value == fLeftChar) return;
  fLeftChar = value;
  UpdateScrollBars();
  Invalidate();
  StatusChanged(scLeftChar);
}

void TCustomSynEdit::EnsureCursorPosVisible() {
  const TDisplayCoord d = DisplayXY();
  const Integer rows = LinesInWindow();
  // Scrolls no further than needed: with 30 rows from row 1, a caret on row 35 makes the top row
  // 6, which shows the caret on the last row.
  if (d.Row < fTopLine)
    SetTopLine(d.Row);
  else if (d.Row >= fTopLine + rows)
    SetTopLine(d.Row - rows + 1);
  if (fWordWrap) return;
  const Integer cols = CharsInWindow();
  if (d.Column < fLeftChar)
    SetLeftChar(d.Column);
  else if (d.Column >= fLeftChar + cols)
    SetLeftChar(d.Column - cols + 1);
}

// --- Words ---

bool TCustomSynEdit::IsIdentChar(Char c) const {
  // The highlighter's language decides when there is one. Otherwise digits, the underscore, ASCII
  // letters and everything from 0xC0 on count, except the multiplication and division signs at
  // 0xD7 and 0xF7 and the halves of surrogate pairs.
  if (fHighlighter) return fHighlighter->IsIdentChar(c);
  return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0xD800 && c <= 0xDFFF));
}

TBufferCoord TCustomSynEdit::WordStartEx(const TBufferCoord& p) {
  if (p.Line < 1 || p.Line > fLines->Count()) return p;
  const String& s = fLines->LineRef(p.Line - 1);
  Integer i = std::clamp<Integer>(p.Char, 1, static_cast<Integer>(s.size()) + 1) - 1;  // 0-based index of the caret
  while (i > 0 && IsIdentChar(s[static_cast<size_t>(i - 1)])) --i;
  return {i + 1, p.Line};
}

TBufferCoord TCustomSynEdit::WordEndEx(const TBufferCoord& p) {
  if (p.Line < 1 || p.Line > fLines->Count()) return p;
  const String& s = fLines->LineRef(p.Line - 1);
  // When no identifier character follows, the position comes back as it was; ecDeleteWord
  // recognises by this that the caret is not before a word's character.
  Integer i = std::clamp<Integer>(p.Char, 1, static_cast<Integer>(s.size()) + 1) - 1;
  while (i < static_cast<Integer>(s.size()) && IsIdentChar(s[static_cast<size_t>(i)])) ++i;
  return {i + 1, p.Line};
}

String TCustomSynEdit::GetWordAtRowCol(const TBufferCoord& p) {
  if (p.Line < 1 || p.Line > fLines->Count()) return u"";
  const String& s = fLines->LineRef(p.Line - 1);
  const Integer len = static_cast<Integer>(s.size());
  if (p.Char < 1 || p.Char > len + 1) return u"";
  // On the word or just after its end.
  Integer i = p.Char - 1;
  // In "foo bar", character 4 is the blank just after "foo" and still gives "foo", because the
  // index steps back by one. With no identifier character on either side the result is empty.
  if (i >= len || !IsIdentChar(s[static_cast<size_t>(i)])) {
    if (i == 0 || !IsIdentChar(s[static_cast<size_t>(i - 1)])) return u"";
    --i;
  }
  Integer b = i, e = i;
  while (b > 0 && IsIdentChar(s[static_cast<size_t>(b - 1)])) --b;
  while (e < len && IsIdentChar(s[static_cast<size_t>(e)])) ++e;
  return s.substr(static_cast<size_t>(b), static_cast<size_t>(e - b));
}

TBufferCoord TCustomSynEdit::NextWordPos(const TBufferCoord& p) {
  const Integer len = LineLength(p.Line);
  // In "foo += bar" the stops are 5, 6 and 8: a word or a single other character is passed, then
  // the blanks after it. At a line's end the next stop is the start of the following line, and at
  // the text's end the position stays.
  if (p.Char > len) return p.Line < fLines->Count() ? TBufferCoord{1, p.Line + 1} : TBufferCoord{len + 1, p.Line};
  const String& s = fLines->LineRef(p.Line - 1);
  Integer i = p.Char - 1;
  if (IsIdentChar(s[static_cast<size_t>(i)]))
    while (i < len && IsIdentChar(s[static_cast<size_t>(i)])) ++i;
  else if (!IsBlank(s[static_cast<size_t>(i)]))
    i = NextPoint(s, i);
  while (i < len && IsBlank(s[static_cast<size_t>(i)])) ++i;
  return {i + 1, p.Line};
}

TBufferCoord TCustomSynEdit::PrevWordPos(const TBufferCoord& p) {
  // Works from the other side: blanks before the position are passed first, then a word or one
  // other character. From 8 in "foo += bar" this gives 6. From a line's start it goes to the end
  // of the line above.
  if (p.Char <= 1) return p.Line > 1 ? TBufferCoord{LineLength(p.Line - 1) + 1, p.Line - 1} : p;
  const String empty;
  const String& s = p.Line <= fLines->Count() ? fLines->LineRef(p.Line - 1) : empty;
  Integer i = std::min<Integer>(p.Char - 1, static_cast<Integer>(s.size()));
  while (i > 0 && IsBlank(s[static_cast<size_t>(i - 1)])) --i;
  if (i > 0 && IsIdentChar(s[static_cast<size_t>(i - 1)]))
    while (i > 0 && IsIdentChar(s[static_cast<size_t>(i - 1)])) --i;
  else if (i > 0)
    i = PreviousPoint(s, i);
  return {i + 1, p.Line};
}

// --- Selection ---

void TCustomSynEdit::SetBlockBegin(const TBufferCoord& value) {
  // This collapses the selection at the new point, so to select a stretch the begin has to be set
  // before the end.
  fBlockBegin = fBlockEnd = ClampCoord(value, true);
  Invalidate();
  StatusChanged(scSelection);
}

void TCustomSynEdit::SetBlockEnd(const TBufferCoord& value) {
  fBlockEnd = ClampCoord(value, true);
  Invalidate();
  StatusChanged(scSelection);
}

Integer TCustomSynEdit::RowColToCharIndex(const TBufferCoord& p) {
  Integer index = 0;
  const Integer line = std::clamp(p.Line, 1, std::max(1, fLines->Count()));
  // Each line break counts as two characters, matching the CR LF that SelText puts between lines.
  // With lines "ab" and "cd", position {2,2} has offset 4 + 1 = 5.
  for (Integer l = 1; l < line; ++l) index += LineLength(l) + 2;
  return index + std::clamp(p.Char, 1, LineLength(line) + 1) - 1;
}

TBufferCoord TCustomSynEdit::CharIndexToRowCol(Integer index) {
  Integer line = 1;
  index = std::max(0, index);
  while (line < fLines->Count() && index > LineLength(line) + 1) {
    index -= LineLength(line) + 2;
    ++line;
  }
  // An offset inside a line break counts as the line's end.
  return {std::min(index, LineLength(line)) + 1, line};
}

Integer TCustomSynEdit::SelStart() { return RowColToCharIndex(BlockBegin()); }
Integer TCustomSynEdit::SelEnd() { return RowColToCharIndex(BlockEnd()); }

void TCustomSynEdit::SetSelStart(Integer value) {
  const TBufferCoord p = CharIndexToRowCol(value);
  SetCaretAndSelection(p, p, p);
}

void TCustomSynEdit::SetSelEnd(Integer value) {
  const TBufferCoord b = BlockBegin(), e = CharIndexToRowCol(value);
  SetCaretAndSelection(e, b, e);
}

String TCustomSynEdit::SelText() {
  if (!SelAvail()) return u"";
  TBufferCoord b = BlockBegin(), e = BlockEnd();
  String text;
  switch (fSelectionMode) {
    case smLine:
      // Whole lines, each with its line break, the last line's too.
      for (Integer l = b.Line; l <= e.Line && l <= fLines->Count(); ++l) text += fLines->LineRef(l - 1) + u"\r\n";
      return text;
    case smColumn: {
      Integer l = b.Line;
      for (const auto& [i1, i2] : ColumnSpans()) {
        if (l > b.Line) text += u"\r\n";
        text += fLines->LineRef(l - 1).substr(static_cast<size_t>(i1), static_cast<size_t>(i2 - i1));
        ++l;
      }
      return text;
    }
    case smNormal: break;
  }
  // The ends of a selection may lie past a line's end, where there is no text to copy, so they are
  // brought back to the text before the cutting.
  b = ClampCoord(b, false);
  e = ClampCoord(e, false);
  if (b.Line == e.Line)
    return fLines->LineRef(b.Line - 1).substr(static_cast<size_t>(b.Char - 1), static_cast<size_t>(e.Char - b.Char));
  text = fLines->LineRef(b.Line - 1).substr(static_cast<size_t>(b.Char - 1));
  for (Integer l = b.Line + 1; l < e.Line; ++l) text += u"\r\n" + fLines->LineRef(l - 1);
  text += u"\r\n" + fLines->LineRef(e.Line - 1).substr(0, static_cast<size_t>(e.Char - 1));
  return text;
}

void TCustomSynEdit::SetSelText(const String& value) {
  if (fReadOnly) return;
  InsertText(value);
}

void TCustomSynEdit::SelectAll() {
  const Integer last = std::max(1, fLines->Count());
  const TBufferCoord e{LineLength(last) + 1, last};
  SetCaretAndSelection(e, {1, 1}, e);
}

void TCustomSynEdit::ClearSelection() {
  if (SelAvail() && !fReadOnly) {
    TUndoScope undo(this);
    DeleteSelection();
    SetCaretXY(fCaret);
  }
}

void TCustomSynEdit::SetSelectionMode(TSynSelectionMode value) {
  if (value == fSelectionMode) return;
  fSelectionMode = value;
  if (SelAvail()) Invalidate();
  StatusChanged(scSelection);
}

// --- Clipboard ---

void TCustomSynEdit::CopyToClipboard() {
  if (SelAvail()) Clipboard()->SetAsText(SelText());
}

void TCustomSynEdit::CutToClipboard() {
  if (fReadOnly || !SelAvail()) return;
  CopyToClipboard();
  TUndoScope undo(this);
  DeleteSelection();
  SetCaretXY(fCaret);
}

void TCustomSynEdit::PasteFromClipboard() {
  if (fReadOnly) return;
  const String text = Clipboard()->AsText();
  if (!text.empty() || SelAvail()) InsertModeText(text);
}

// --- Commands ---

void TCustomSynEdit::CommandProcessor(TSynEditorCommand command, Char aChar, void* data) {
  // Events come first, then the hooked handlers, then the command itself, then the event and the
  // handlers again for what is done. The command is passed so that a handler may replace it:
  // ecNone ends the matter quietly, and a handler that sets handled also stops the second round.
  if (command >= ecUserFirst) {
    if (OnProcessUserCommand) OnProcessUserCommand(this, command, aChar, data);
  } else if (OnProcessCommand) {
    OnProcessCommand(this, command, aChar, data);
  }
  // A copy: a handler may unregister itself.
  const auto handlers = fCommandHandlers;
  bool handled = false;
  for (const auto& [h, d] : handlers) {
    h(this, false, handled, command, aChar, data, d);
    if (handled) return;
  }
  if (command == ecNone) return;
  ExecuteCommand(command, aChar, data);
  if (OnCommandProcessed) OnCommandProcessed(this, command, aChar, data);
  for (const auto& [h, d] : handlers) h(this, true, handled, command, aChar, data, d);
}

void TCustomSynEdit::RemoveKeyDownHandler(TKeyEvent handler) {
  std::erase(fKeyDownHandlers, handler);
}

void TCustomSynEdit::RemoveKeyPressHandler(TKeyPressEvent handler) {
  std::erase(fKeyPressHandlers, handler);
}

void TCustomSynEdit::RegisterCommandHandler(THookedCommandEvent handler, void* handlerData) {
  fCommandHandlers.emplace_back(handler, handlerData);
}

void TCustomSynEdit::UnregisterCommandHandler(THookedCommandEvent handler) {
  std::erase_if(fCommandHandlers, [&](const auto& h) { return h.first == handler; });
}

void TCustomSynEdit::ExecuteCommand(TSynEditorCommand command, Char aChar, void* data) {
  // The one test that keeps commands from changing read-only text; the editing cases below do not
  // ask again.
  if (IsEditingCommand(command) && fReadOnly) return;
  // One step for all the command changes; a redo ends where the command left caret and selection.
  TUndoScope undo(this);
  // Each caret move has a selecting twin, numbered ecSelection higher. Taking that off leaves one
  // switch for both, with select passed on to MoveCaret.
  const bool select = command > ecSelection && command <= ecSelection + ecGotoXY;
  const TSynEditorCommand move = select ? command - ecSelection : command;
  const TBufferCoord c = fCaret;
  const Integer len = LineLength(c.Line);
  const bool pastEol = (fOptions & eoScrollPastEol) != 0;
  // The character positions either side of the caret: a pair is one step (past the line's end, a column).
  auto nextChar = [&] {
    return c.Char <= len ? NextPoint(fLines->LineRef(c.Line - 1), c.Char - 1) + 1 : c.Char + 1;
  };
  auto prevChar = [&] {
    return c.Char - 1 <= len ? PreviousPoint(fLines->LineRef(c.Line - 1), c.Char - 1) + 1 : c.Char - 1;
  };
  // A high half typed waits for the character that follows it, and for nothing else.
  const Char heldHalf = std::exchange(fTypedHalf, Char(0));
  if (move >= ecLeft && move <= ecGotoXY && (select || command == move)) {
    switch (move) {
      case ecLeft:
        // At the very start of the text a plain move has nowhere to go but is still carried out,
        // so that a selection is dropped. A selecting move has nothing to extend there and does
        // nothing.
        if (c.Char > 1)
          MoveCaret({prevChar(), c.Line}, select);
        else if (c.Line > 1)
          MoveCaret({LineLength(c.Line - 1) + 1, c.Line - 1}, select);
        else if (!select)
          MoveCaret(c, false);
        break;
      case ecRight:
        if (c.Char <= len || pastEol)
          MoveCaret({nextChar(), c.Line}, select);
        else if (c.Line < fLines->Count())
          MoveCaret({1, c.Line + 1}, select);
        else if (!select)
          MoveCaret(c, false);
        break;
      case ecUp: MoveCaretVert(-1, select); break;
      case ecDown: MoveCaretVert(1, select); break;
      case ecWordLeft: MoveCaret(PrevWordPos(c), select); break;
      case ecWordRight: MoveCaret(NextWordPos(c), select); break;
      case ecLineStart: MoveCaret({1, c.Line}, select); break;
      case ecLineEnd: MoveCaret({len + 1, c.Line}, select); break;
      case ecPageUp:
      case ecPageDown: {
        const Integer rows = LinesInWindow() * (move == ecPageUp ? -1 : 1);
        // Noted before the caret moves, since that may itself scroll the window. Setting the top
        // row from the old value moves the view by exactly one page, as far as the text allows.
        const Integer top = fTopLine;
        MoveCaretVert(rows, select);
        SetTopLine(top + rows);
        break;
      }
      case ecPageTop:
      case ecPageBottom: {
        TDisplayCoord d = DisplayXY();
        d.Row = move == ecPageTop ? fTopLine : std::min(fTopLine + LinesInWindow() - 1, DisplayLineCount());
        MoveCaret(DisplayToBufferPos(d), select);
        break;
      }
      case ecEditorTop: MoveCaret({1, 1}, select); break;
      case ecEditorBottom: {
        const Integer last = std::max(1, fLines->Count());
        MoveCaret({LineLength(last) + 1, last}, select);
        break;
      }
      case ecGotoXY:
        if (data) MoveCaret(*static_cast<const TBufferCoord*>(data), select);
        break;
    }
    return;
  }
  switch (command) {
    case ecSelectAll: SelectAll(); break;
    case ecCopy: CopyToClipboard(); break;
    case ecScrollUp:
    case ecScrollDown: {
      SetTopLine(fTopLine + (command == ecScrollUp ? -1 : 1));
      const TDisplayCoord d = DisplayXY();
      // The caret is taken along when scrolling leaves it outside the window, just far enough to
      // stand on the first or the last row shown.
      if (d.Row < fTopLine || d.Row >= fTopLine + LinesInWindow())
        MoveCaretVert(d.Row < fTopLine ? fTopLine - d.Row : fTopLine + LinesInWindow() - 1 - d.Row, false);
      break;
    }
    case ecScrollLeft: SetLeftChar(fLeftChar - 1); break;
    case ecScrollRight: SetLeftChar(fLeftChar + 1); break;
    case ecInsertMode: SetInsertMode(true); break;
    case ecOverwriteMode: SetInsertMode(false); break;
    case ecToggleMode: SetInsertMode(!fInsertMode); break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecMatchBracket: {
      const TBufferCoord m = GetMatchingBracket();
      if (m.Line > 0) SetCaretXY(m);
      break;
    }
    case ecDeleteLastChar:
      if (SelAvail()) {
        ClearSelection();
      } else if (c.Char > 1) {
        // Past the line's end there is no character to remove, and the caret merely steps back one
        // column.
        if (c.Char - 1 > len) {
          SetCaretXY({c.Char - 1, c.Line});
          break;
        }
        const Integer from = prevChar();
        ReplaceRange({from, c.Line}, c, u"");
        SetCaretXY({from, c.Line});
      } else if (c.Line > 1) {
        // The end of the line above is noted before the lines are joined; afterwards that line is
        // longer and its end would be the wrong place for the caret.
        const TBufferCoord to{LineLength(c.Line - 1) + 1, c.Line - 1};
        ReplaceRange(to, c, u"");
        SetCaretXY(to);
      }
      break;
    case ecDeleteChar:
      if (SelAvail()) {
        ClearSelection();
      } else if (c.Char <= len) {
        ReplaceRange(c, {nextChar(), c.Line}, u"");
        SetCaretXY(c);
      } else if (c.Line < fLines->Count()) {
        // Joining the next line at a caret past the end fills the gap with blanks.
        ReplaceRange(c, {1, c.Line + 1}, u"");
        SetCaretXY(c);
      }
      break;
    case ecDeleteWord: {
      if (SelAvail()) {
        ClearSelection();
        break;
      }
      TBufferCoord e = WordEndEx(c);
      // In "foo bar" from character 1 the word and the blank after it go, leaving "bar". Before
      // any other character just that one goes, with blanks behind it, and at a line's end the
      // next line is joined, with its leading blanks kept.
      if (e == c) {
        if (c.Char > len) {
          if (c.Line < fLines->Count()) e = {1, c.Line + 1};
        } else {
          e.Char = nextChar();
        }
      }
      if (e.Line == c.Line) {
        const String& s = fLines->LineRef(c.Line - 1);
        while (e.Char <= len && IsBlank(s[static_cast<size_t>(e.Char - 1)])) ++e.Char;
      }
      if (!(e == c)) ReplaceRange(c, e, u"");
      SetCaretXY(c);
      break;
    }
    case ecDeleteLastWord: {
      if (SelAvail()) {
        ClearSelection();
        break;
      }
      const TBufferCoord b = PrevWordPos(c);
      if (!(b == c)) ReplaceRange(b, c, u"");
      SetCaretXY(b);
      break;
    }
    case ecDeleteBOL:
      ReplaceRange({1, c.Line}, c, u"");
      SetCaretXY({1, c.Line});
      break;
    case ecDeleteEOL:
      if (c.Char <= len) ReplaceRange(c, {len + 1, c.Line}, u"");
      SetCaretXY(c);
      break;
    case ecDeleteLine:
      if (fLines->Count() == 0) break;
      // A line goes with the break after it. The last line has none, so it takes the break before
      // it, and the only line is emptied instead. The caret's line is then held to the lines that
      // are left.
      if (c.Line < fLines->Count())
        ReplaceRange({1, c.Line}, {1, c.Line + 1}, u"");
      else if (c.Line > 1)
        ReplaceRange({LineLength(c.Line - 1) + 1, c.Line - 1}, {len + 1, c.Line}, u"");
      else
        ReplaceRange({1, 1}, {len + 1, 1}, u"");
      SetCaretXY({1, std::min(c.Line, std::max(1, fLines->Count()))});
      break;
    case ecClearAll:
      SelectAll();
      ClearSelection();
      break;
    case ecLineBreak:
    case ecInsertLine: {
      String text = u"\r\n";
      if (command == ecLineBreak && (fOptions & eoAutoIndent) && c.Line <= fLines->Count()) {
        // The new line takes over just the blanks left of the caret: on a line indented by four, a
        // break at character 3 carries over two, and the other two move down with the rest of the
        // line.
        const String& s = fLines->LineRef(c.Line - 1);
        size_t n = 0;
        while (n < s.size() && n + 1 < static_cast<size_t>(c.Char) && IsBlank(s[n])) ++n;
        text += s.substr(0, n);
      }
      InsertText(text);
      // ecInsertLine breaks the line but leaves the caret in front of the break.
      if (command == ecInsertLine) SetCaretXY(c);
      break;
    }
    case ecChar: {
      if (aChar < u' ' && aChar != u'\t') break;
      // A character beyond the first plane comes as two: the pair goes in whole, in one
      // replacement, and a half without its partner goes nowhere.
      if (IsHighHalf(aChar)) {
        fTypedHalf = aChar;
        break;
      }
      if (IsLowHalf(aChar) && !heldHalf) break;
      const String typed = IsLowHalf(aChar) ? String{heldHalf, aChar} : String(1, aChar);
      // Overwriting replaces the whole character at the caret, both halves of a pair included. At
      // or past the line's end there is nothing to overwrite, and the character is inserted.
      if (!fInsertMode && !SelAvail() && c.Char <= len) {
        ReplaceRange(c, {nextChar(), c.Line}, typed);
        SetCaretXY(EndOfText(c, typed));
      } else if (SelAvail()) {
        InsertText(typed);
      } else {
        // The flag tells PushUndo that this insertion may join the characters typed just before
        // it. It is not set when a selection is replaced, as that must remain a step of its own.
        fTyping = true;
        TScopeExit typing([&] { fTyping = false; });
        InsertText(typed);
      }
      break;
    }
    case ecString:
    case ecImeStr:
      // The data pointer has to lead to a zero-terminated text.
      if (data) InsertText(String(static_cast<const Char*>(data)));
      break;
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    case ecCut: CutToClipboard(); break;
    case ecPaste: PasteFromClipboard(); break;
    case ecTab:
      if (fOptions & eoTabsToSpaces) {
        // Blanks fill up to the next tab stop: with tabs of 4 and the caret in column 6, col is 5
        // and three blanks lead to the stop at 8.
        const Integer col = DisplayXY().Column - 1;
        InsertText(String(static_cast<size_t>(fTabWidth - col % fTabWidth), u' '));
      } else {
        InsertText(u"\t");
      }
      break;
    case ecShiftTab:
    case ecBlockUnindent:
    case ecBlockIndent: {
      const Integer first = SelAvail() ? BlockBegin().Line : c.Line;
      Integer last = SelAvail() ? BlockEnd().Line : c.Line;
      // A selection that ends at the start of a line shows nothing selected on it, so that line is
      // not indented.
      if (SelAvail() && BlockEnd().Char == 1 && last > first) --last;
      BeginUndoBlock();
      // Kept from before the edits, because each change to the lines may clamp the live values.
      const TBufferCoord bb = fBlockBegin, be = fBlockEnd;
      Integer caretShift = 0;
      for (Integer l = first; l <= last && l <= fLines->Count(); ++l) {
        if (command == ecBlockIndent) {
          ReplaceRange({1, l}, {1, l}, u"  ");
          if (l == c.Line) caretShift = 2;
        } else {
          const String& s = fLines->LineRef(l - 1);
          Integer n = 0;
          // One step back is a single tab or up to two blanks; a line starting with anything else
          // stays as it is.
          if (!s.empty() && s[0] == u'\t')
            n = 1;
          else
            while (n < static_cast<Integer>(s.size()) && n < 2 && s[static_cast<size_t>(n)] == u' ') ++n;
          if (n > 0) ReplaceRange({1, l}, {n + 1, l}, u"");
          if (l == c.Line) caretShift = -n;
        }
      }
      EndUndoBlock();
      auto shift = [&](TBufferCoord p) {
        if (p.Line >= first && p.Line <= last) p.Char = std::max(1, p.Char + (command == ecBlockIndent ? 2 : 0));
        return p;
      };
      SetCaretAndSelection({std::max(1, c.Char + caretShift), c.Line}, shift(bb), shift(be));
      break;
    }
    case ecUpperCaseBlock:
    case ecLowerCaseBlock:
    case ecToggleCaseBlock: {
      TBufferCoord b = BlockBegin(), e = BlockEnd();
      // Without a selection the word around the caret is taken, and if there is none either, both
      // ends meet and nothing is done.
      if (!SelAvail()) {
        b = WordStartEx(c);
        e = WordEndEx(c);
      }
      if (b == e) break;
      const TBufferCoord bb = fBlockBegin, be = fBlockEnd;
      auto cased = [&](String text) {
        if (command == ecUpperCaseBlock) return AnsiUpperCase(text);
        if (command == ecLowerCaseBlock) return AnsiLowerCase(text);
        const String upper = AnsiUpperCase(text), lower = AnsiLowerCase(text);
        // Per unit, where case mapping keeps the length; else the whole text goes upper.
        if (upper.size() != text.size() || lower.size() != text.size()) return upper;
        // The upper form is the test for each unit: "aBc" against "ABC" and "abc" gives "AbC".
        // Indexing all three alike is possible only because their lengths were compared first.
        for (size_t i = 0; i < text.size(); ++i) text[i] = text[i] == upper[i] ? lower[i] : upper[i];
        return text;
      };
      if (!SelAvail() || fSelectionMode == smNormal) {
        ReplaceRange(b, e, cased(SelAvail() ? SelText() : GetWordAtRowCol(c)));
      } else {
        // Each line's part of a column block or line selection, in its place.
        std::vector<std::pair<Integer, Integer>> spans;
        if (fSelectionMode == smColumn)
          spans = ColumnSpans();
        else
          for (Integer l = b.Line; l <= e.Line; ++l) spans.emplace_back(0, LineLength(l));
        Integer l = b.Line;
        for (const auto& [i1, i2] : spans) {
          ReplaceRange({i1 + 1, l}, {i2 + 1, l}, cased(fLines->LineRef(l - 1).substr(static_cast<size_t>(i1),
                                                                                     static_cast<size_t>(i2 - i1))));
          ++l;
        }
      }
      SetCaretAndSelection(c, bb, be);
      break;
    }
    default: break;
  }
  // Sends the changes ReplaceRange has noted, the modified flag among them, in case no caret move
  // has carried them along.
  if (IsEditingCommand(command)) {
    EnsureCursorPosVisible();
    StatusChanged(0);
  }
}

// --- Brackets and tokens ---

bool TCustomSynEdit::GetHighlighterAttriAtRowCol(const TBufferCoord& p, String& token,
                                                 TSynHighlighterAttributes*& attri) {
  Integer kind = 0, start = 0;
  return GetHighlighterAttriAtRowColEx(p, token, kind, start, attri);
}

bool TCustomSynEdit::GetHighlighterAttriAtRowColEx(const TBufferCoord& p, String& token, Integer& tokenType,
                                                   Integer& start, TSynHighlighterAttributes*& attri) {
  token.clear();
  attri = nullptr;
  tokenType = 0;
  start = 0;
  if (!fHighlighter || p.Line < 1 || p.Line > fLines->Count()) return false;
  const String& s = fLines->LineRef(p.Line - 1);
  if (p.Char < 1 || p.Char > static_cast<Integer>(s.size())) return false;
  // RangeBefore may run the highlighter over other lines to find the range, so it has to finish
  // before SetLine gives the highlighter this line. The tokens are then walked until one covers
  // the position; its start is handed out 1-based.
  fHighlighter->SetRange(RangeBefore(p.Line - 1));
  if (p.Line == 1) fHighlighter->ResetRange();
  fHighlighter->SetLine(s, p.Line - 1);
  const Integer pos = p.Char - 1;
  while (!fHighlighter->GetEol()) {
    const Integer b = fHighlighter->GetTokenPos();
    if (pos >= b && pos < b + fHighlighter->GetTokenLen()) {
      token = fHighlighter->GetToken();
      attri = fHighlighter->GetTokenAttribute();
      tokenType = fHighlighter->GetTokenKind();
      start = b + 1;
      return true;
    }
    fHighlighter->Next();
  }
  return false;
}

TBufferCoord TCustomSynEdit::GetMatchingBracketEx(const TBufferCoord& p) {
  static const Char kBrackets[] = u"()[]{}";
  if (p.Line < 1 || p.Line > fLines->Count()) return {0, 0};
  const String& line = fLines->LineRef(p.Line - 1);
  if (p.Char < 1 || p.Char > static_cast<Integer>(line.size())) return {0, 0};
  const Char c = line[static_cast<size_t>(p.Char - 1)];
  const Char* at = std::char_traits<Char>::find(kBrackets, 6, c);
  if (!at) return {0, 0};
  const Integer index = static_cast<Integer>(at - kBrackets);
  // Brackets stand in pairs, the opening one at an even index. For the closing square bracket at
  // index 3 the pair is 2 and 3, and the search goes backwards. The length of 6 given to find
  // leaves out the terminating zero.
  const bool forward = index % 2 == 0;
  const Char open = kBrackets[index & ~1], close = kBrackets[index | 1];
  // Only brackets that the highlighter shows as symbols count (none inside comments or strings).
  std::vector<Integer> symbols;  // 0-based positions on the current line
  auto symbolPositions = [&](Integer line0) {
    symbols.clear();
    const String& s = fLines->LineRef(line0);
    if (!fHighlighter) {
      for (Integer i = 0; i < static_cast<Integer>(s.size()); ++i)
        if (s[static_cast<size_t>(i)] == open || s[static_cast<size_t>(i)] == close) symbols.push_back(i);
      return;
    }
    if (line0 == 0)
      fHighlighter->ResetRange();
    else
      fHighlighter->SetRange(RangeBefore(line0));
    fHighlighter->SetLine(s, line0);
    while (!fHighlighter->GetEol()) {
      if (fHighlighter->GetTokenAttribute() == fHighlighter->SymbolAttribute())
        for (Integer i = fHighlighter->GetTokenPos(); i < fHighlighter->GetTokenPos() + fHighlighter->GetTokenLen(); ++i)
          if (s[static_cast<size_t>(i)] == open || s[static_cast<size_t>(i)] == close) symbols.push_back(i);
      fHighlighter->Next();
    }
  };
  symbolPositions(p.Line - 1);
  if (std::find(symbols.begin(), symbols.end(), p.Char - 1) == symbols.end()) return {0, 0};
  Integer depth = 0;
  const Integer count = fLines->Count();
  for (Integer l = p.Line - 1; l >= 0 && l < count; l += forward ? 1 : -1) {
    if (l != p.Line - 1) symbolPositions(l);
    const String& s = fLines->LineRef(l);
    const Integer n = static_cast<Integer>(symbols.size());
    for (Integer k = forward ? 0 : n - 1; k >= 0 && k < n; k += forward ? 1 : -1) {
      const Integer i = symbols[static_cast<size_t>(k)];
      if (l == p.Line - 1 && (forward ? i < p.Char - 1 : i > p.Char - 1)) continue;
      const Char ch = s[static_cast<size_t>(i)];
      // The starting bracket itself raises the depth to 1, its like raise it further and its
      // counterpart lowers it. From the first bracket of "(a(b))" the depth runs 1, 2, 1, 0, and
      // the last closing one, character 6, is the match.
      depth += (ch == c) ? 1 : -1;
      if (depth == 0) return {i + 1, l + 1};
    }
  }
  return {0, 0};
}

// --- Input ---

void TCustomSynEdit::KeyDown(Word& key, TShiftState shift) {
  fIgnoreNextChar = false;  // a key before this one, let go elsewhere, keeps no claim on characters
  inherited::KeyDown(key, shift);
  const auto handlers = fKeyDownHandlers;
  for (const TKeyEvent& h : handlers) {
    if (key == 0) break;
    h(this, key, shift);
  }
  // A handler that sets key to 0 has taken the key: no command of the editor runs for it, and the
  // character it would type is claimed as well.
  if (key == 0) {
    ClaimKeysChar();
    return;
  }
  // Left to the dialog: the focus moves on, the default button is pressed.
  if ((key == VK_TAB && !fWantTabs) || (key == VK_RETURN && !fWantReturns)) return;
  const Integer i = fKeystrokes.FindShortcut(ShortCut(key, shift & (ssShift | ssCtrl | ssAlt)));
  if (i < 0) return;
  ClaimKeysChar();
  const TSynEditorCommand command = fKeystrokes.Items(i).Command;
  key = 0;
  CommandProcessor(command, u'\0', nullptr);
}

// The key's translation posted its character before the key reached us; what the queue holds
// behind the marker (a composed character, an input method's text: keyboard input, read after
// everything posted) is not the key's. A key taken without its translation leaves the claim to
// the next character until the marker is read.
void TCustomSynEdit::ClaimKeysChar() {
  fIgnoreNextChar = true;
  ++fCharClaim;
  if (HandleAllocated()) PostMessage(Handle(), kEndCharClaim, fCharClaim, 0);
}

void TCustomSynEdit::WMEndCharClaim(TMessage& msg) {
  // Only the marker of the latest claim ends it. If two keys are claimed in quick succession, the
  // first marker comes with the older number and must not release the second key's character.
  if (msg.WParam == fCharClaim) fIgnoreNextChar = false;
}

void TCustomSynEdit::KeyPress(Char& key) {
  inherited::KeyPress(key);
  // The claim covers one character and is used up by it; the handlers do not see that character.
  if (fIgnoreNextChar) {
    fIgnoreNextChar = false;
    return;
  }
  const auto handlers = fKeyPressHandlers;
  for (const TKeyPressEvent& h : handlers) {
    if (key == 0) break;
    h(this, key);
  }
  // Control characters and 0x7F are not text; keys that produce them act through the keystroke
  // list in KeyDown.
  if (key == 0 || key < u' ' || key == 0x7F) return;
  CommandProcessor(ecChar, key, nullptr);
}

void TCustomSynEdit::KeyUp(Word& key, TShiftState shift) {
  inherited::KeyUp(key, shift);
  fIgnoreNextChar = false;
}

void TCustomSynEdit::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  inherited::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  if (CanFocus() && !Focused()) SetFocus();
  if (x < GutterWidth()) return;
  const TBufferCoord p = DisplayToBufferPos(PixelsToNearestRowColumn(x, y));
  // A double click selects the word at the point, and a caret between other characters gets an
  // empty selection. No selecting with the mouse is started, so moving on does not disturb the
  // word.
  if (shift & ssDouble) {
    const TBufferCoord b = WordStartEx(p), e = WordEndEx(p);
    SetCaretAndSelection(e, b, e);
    return;
  }
  // Lines and a column block are grabbed anywhere on what shows selected.
  const bool onSelection = fSelectionMode == smNormal ? BlockBegin() <= p && p < BlockEnd() : DropInSelection(p);
  if (!(shift & ssShift) && SelAvail() && onSelection && !fReadOnly) {
    // A press inside the selection may start dragging it; a release without a drag puts the caret there.
    fDragPending = true;
    BeginDrag(false);
    return;
  }
  MoveCaret(p, (shift & ssShift) != 0);
  fMouseSelecting = true;
  // With the mouse captured, moves still arrive when the pointer leaves the window, which lets the
  // selection go on and scroll.
  SetMouseCapture(true);
}

void TCustomSynEdit::MouseMove(TShiftState shift, Integer x, Integer y) {
  inherited::MouseMove(shift, x, y);
  if (!fMouseSelecting || !(shift & ssLeft)) return;
  MoveCaret(DisplayToBufferPos(PixelsToNearestRowColumn(x, y)), true);
}

void TCustomSynEdit::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  fMouseSelecting = false;
  if (fDragPending && !Dragging() && button == mbLeft)
    SetCaretXY(DisplayToBufferPos(PixelsToNearestRowColumn(x, y)));
  fDragPending = false;
  inherited::MouseUp(button, shift, x, y);
}

bool TCustomSynEdit::DoMouseWheel(TShiftState shift, Integer delta, TPoint pos) {
  if (inherited::DoMouseWheel(shift, delta, pos)) return true;
  // One notch of 120 moves three rows, and a positive delta goes up: -240 scrolls six rows down.
  SetTopLine(fTopLine - delta / 120 * 3);
  return true;
}

void TCustomSynEdit::DoEnter() {
  Invalidate();
  inherited::DoEnter();
}

void TCustomSynEdit::DoExit() {
  fMouseSelecting = false;
  fIgnoreNextChar = false;  // the key's release goes elsewhere now
  Invalidate();
  inherited::DoExit();
}

void TCustomSynEdit::DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
  inherited::DragOver(source, x, y, state, accept);
  // Text moves inside one editor only.
  accept = accept || (source == this && !fReadOnly && SelAvail());
  if (accept && state == dsDragMove) {
    const TBufferCoord p = DisplayToBufferPos(PixelsToNearestRowColumn(x, y));
    const TBufferCoord old = fCaret;
    // The caret alone follows the mouse, to show where the text would go. SetCaretXY would
    // collapse the selection, which is the very text being dragged.
    fCaret = ClampCoord(p, false);
    CaretMoved(old);
    Invalidate();
  }
}

void TCustomSynEdit::DragDrop(TObject* source, Integer x, Integer y) {
  fDragPending = false;
  // The source may be the control or a drag object that stands for it, so the control is taken out
  // before the comparison.
  auto* drag = dynamic_cast<TDragControlObject*>(source);
  TObject* from = drag ? static_cast<TObject*>(drag->Control()) : source;
  if (from != this || fReadOnly || !SelAvail()) {
    inherited::DragDrop(source, x, y);
    return;
  }
  const TBufferCoord drop = DisplayToBufferPos(PixelsToNearestRowColumn(x, y));
  const TBufferCoord p = ClampCoord(drop, false);
  const bool copy = (KeyboardStateToShiftState() & ssCtrl) != 0;
  // Moving text onto itself changes nothing, so the drop merely places the caret. Copying into the
  // selection is a real insertion and goes on.
  if (!copy && DropInSelection(p)) {
    SetCaretXY(p);
    inherited::DragDrop(source, x, y);
    return;
  }
  // A move is a cut and a paste at the drop point in one step: what the selection mode
  // selects goes, and that same text comes in once, as that mode puts it in.
  const String text = SelText();
  {
    TUndoScope undo(this);
    // Lines go before the line dropped on, whatever its column; below the text, after it.
    TBufferCoord at = p;
    if (fSelectionMode == smLine) at = {1, drop.Line > fLines->Count() ? fLines->Count() + 1 : p.Line};
    if (!copy) {
      // Worked out before the removal, because it reads the selection that the removal takes away.
      at = PointAfterRemoval(at);
      if (fSelectionMode == smLine)
        RemoveSelectedLines();
      else
        DeleteSelection();
    }
    TBufferCoord begin = at, end = at;
    switch (fSelectionMode) {
      case smLine: {
        const auto [first, last] = InsertLines(at.Line, text);
        begin = {1, first};
        end = {LineLength(last) + 1, last};
        break;
      }
      case smColumn: std::tie(begin, end) = InsertColumn(at, text); break;
      case smNormal: end = ReplaceRange(at, at, text); break;
    }
    SetCaretAndSelection(end, begin, end);
  }
  inherited::DragDrop(source, x, y);
}

// The selected lines go whole, line breaks and all, so that no other line joins another.
void TCustomSynEdit::RemoveSelectedLines() {
  const Integer first = BlockBegin().Line, last = BlockEnd().Line;
  // Three cases, as the break to remove sits in different places: after the lines, before them
  // when they end the text, and nowhere when they are the whole text, which leaves one empty line.
  if (last < fLines->Count())
    ReplaceRange({1, first}, {1, last + 1}, u"");
  else if (first > 1)
    ReplaceRange({LineLength(first - 1) + 1, first - 1}, {LineLength(last) + 1, last}, u"");
  else
    ReplaceRange({1, 1}, {LineLength(last) + 1, last}, u"");
}

bool TCustomSynEdit::DropInSelection(const TBufferCoord& p) {
  const TBufferCoord b = BlockBegin(), e = BlockEnd();
  switch (fSelectionMode) {
    case smLine: return b.Line <= p.Line && p.Line <= e.Line;
    case smColumn: {
      if (p.Line < b.Line || p.Line > e.Line) return false;
      const auto spans = ColumnSpans();
      const auto k = static_cast<size_t>(p.Line - b.Line);
      // Both edges count as inside: for a stretch of 2 and 4, characters 3 to 5. A normal
      // selection includes its end here too, since moving text to its own edge would change
      // nothing.
      return k < spans.size() && spans[k].first < p.Char && p.Char <= spans[k].second + 1;
    }
    case smNormal: break;
  }
  return b <= p && p <= e;
}

// The point is outside the selection (DropInSelection false).
TBufferCoord TCustomSynEdit::PointAfterRemoval(TBufferCoord p) {
  const TBufferCoord b = BlockBegin(), e = BlockEnd();
  switch (fSelectionMode) {
    case smLine:
      // Lines after the selection's come up.
      if (p.Line > e.Line) p.Line -= e.Line - b.Line + 1;
      return p;
    case smColumn: {
      if (p.Line < b.Line || p.Line > e.Line) return p;
      const auto spans = ColumnSpans();
      const auto k = static_cast<size_t>(p.Line - b.Line);
      // With a stretch of 2 and 4 removed, character 8 becomes 6. Only points right of the block
      // on its own lines move; the lines themselves stay where they are.
      if (k < spans.size() && p.Char > spans[k].second + 1) p.Char -= spans[k].second - spans[k].first;
      return p;
    }
    case smNormal: break;
  }
  if (p < e) return p;
  // On the selection's last line the point joins its first line: with {1,1} to {7,1} removed from
  // "hello world", character 12 becomes 1 + (12 - 7) = 6, the end of "world". Further down only
  // the line number falls.
  return p.Line == e.Line ? TBufferCoord{b.Char + (p.Char - e.Char), b.Line}
                          : TBufferCoord{p.Char, p.Line - (e.Line - b.Line)};
}

void TCustomSynEdit::WMGetDlgCode(TMessage& msg) {
  // Tells a dialog which keys to leave to the editor. There is no code for Return alone, so
  // wanting it means asking for all keys; KeyDown then leaves alone those the editor does not
  // want.
  msg.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (fWantTabs ? DLGC_WANTTAB : 0) | (fWantReturns ? DLGC_WANTALLKEYS : 0);
}

// --- Caret, scroll width and hint, the stored options ---

void TCustomSynEdit::SetInsertCaret(TSynEditCaretType value) {
  if (value == fInsertCaret) return;
  fInsertCaret = value;
  if (fInsertMode) Invalidate();
}

void TCustomSynEdit::SetOverwriteCaret(TSynEditCaretType value) {
  if (value == fOverwriteCaret) return;
  fOverwriteCaret = value;
  if (!fInsertMode) Invalidate();
}

TRect TCustomSynEdit::CaretRect() {
  const TPoint p = RowColumnToPixels(DisplayXY());
  // A pair takes two columns, and a block on it covers both.
  const bool onPair = fCaret.Line <= fLines->Count() && SplitsPair(fLines->LineRef(fCaret.Line - 1), fCaret.Char);
  // The caret's 1-based character, read as a 0-based index, is the place just behind the first
  // unit there. If that splits a pair, the caret stands on one and the shape is made two columns
  // wide.
  const Integer lh = LineHeight(), cw = CharWidth() * (onPair ? 2 : 1);
  switch (fInsertMode ? fInsertCaret : fOverwriteCaret) {
    case ctHorizontalLine: return Rect(p.X, p.Y + lh - 2, p.X + cw, p.Y + lh);
    case ctHalfBlock: return Rect(p.X, p.Y + lh / 2, p.X + cw, p.Y + lh);
    case ctBlock: return Rect(p.X, p.Y, p.X + cw, p.Y + lh);
    default: return Rect(p.X, p.Y, p.X + 2, p.Y + lh);
  }
}

void TCustomSynEdit::SetMaxScrollWidth(Integer value) {
  value = std::clamp(value, 1, kSynMaxScrollWidthLimit);
  if (value == fMaxScrollWidth) return;
  fMaxScrollWidth = value;
  // Called with the present value so that its clamping applies the new limit.
  SetLeftChar(fLeftChar);
  UpdateScrollBars();
}

String TCustomSynEdit::ScrollHintText() {
  if (fScrollHintFormat == shfTopLineOnly) return u"Top Line: " + IntToStr(fTopLine);
  const Integer bottom = fTopLine + std::max(0, std::min(LinesInWindow(), DisplayLineCount() - fTopLine));
  return IntToStr(fTopLine) + u" - " + IntToStr(bottom);
}

void TCustomSynEdit::SetSearchEngine(TSynEditSearchCustom* value) {
  if (value == fSearchEngine) return;
  // The notifications keep fSearchEngine from outliving the engine: Notification clears it when
  // the engine is destroyed.
  if (fSearchEngine) fSearchEngine->RemoveFreeNotification(this);
  fSearchEngine = value;
  if (fSearchEngine) fSearchEngine->FreeNotification(this);
}

void TCustomSynEdit::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_VSCROLL, TCustomSynEdit::WMVScroll),
                                          PM_MESSAGE(WM_HSCROLL, TCustomSynEdit::WMHScroll),
                                          PM_MESSAGE(WM_GETDLGCODE, TCustomSynEdit::WMGetDlgCode),
                                          PM_MESSAGE(CM_FONTCHANGED, TCustomSynEdit::CMFontChanged),
                                          PM_MESSAGE(kEndCharClaim, TCustomSynEdit::WMEndCharClaim)});
}

void TCustomSynEdit::CMFontChanged(TMessage& msg) {
  VCL_INHERITED(msg);
  // The new font gives other sizes, so the measures and the wrapped rows, whose width is counted
  // in characters, are dropped before the scroll bars are worked out from them.
  fCharWidth = 0;
  InvalidateWrap();
  UpdateScrollBars();
  Invalidate();
}
