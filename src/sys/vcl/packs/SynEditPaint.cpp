// The code editor's painting (gutter, rows of highlighted text, selection, active line,
// right edge, caret), its scroll bars and its unit.
#include <algorithm>

#include "sys/system/MessageMap.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/style/StyleHooks.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

// The editor's scroll bars under a custom style.
class TSynEditStyleHook : public TScrollingStyleHook {
  // Adds no behaviour; it gives the editor a hook class of its own to register in
  // InitializeSynEdit.
  PM_CLASS(TSynEditStyleHook, TScrollingStyleHook)
 public:
  using TScrollingStyleHook::TScrollingStyleHook;
};
PM_CLASS_IMPL(TSynEditStyleHook)

void TCustomSynEdit::InvalidateLine(Integer line) { InvalidateLines(line, line); }

void TCustomSynEdit::InvalidateLines(Integer first, Integer last) {
  if (!HandleAllocated() || first > last) return;
  // Lines are turned into display rows first, since a wrapped line covers several. With fTopLine
  // 10 and a line height of 16, rows 12 to 13 give a strip from y 32 to y 64.
  const Integer top = BufferToDisplayPos({1, first}).Row;
  Integer bottom = BufferToDisplayPos({1, last}).Row;
  // Column 1 of a wrapped line lies on its first row, so the position just past its last character
  // is used to reach its last row.
  if (fWordWrap) bottom = BufferToDisplayPos({LineLength(last) + 1, last}).Row;
  const Integer lh = LineHeight();
  TRect r = Rect(0, (top - fTopLine) * lh, ClientWidth(), (bottom - fTopLine + 1) * lh);
  if (r.Bottom <= 0 || r.Top >= ClientHeight()) return;
  // Passing false skips erasing the background; Paint fills the area itself, so erasing would just
  // add flicker.
  InvalidateRect(Handle(), &r, false);
}

void TCustomSynEdit::SetActiveLineColor(TColor value) {
  if (value == fActiveLineColor) return;
  fActiveLineColor = value;
  Invalidate();
}

void TCustomSynEdit::SetRightEdge(Integer value) {
  if (value == fRightEdge) return;
  fRightEdge = value;
  Invalidate();
}

void TCustomSynEdit::SetRightEdgeColor(TColor value) {
  if (value == fRightEdgeColor) return;
  fRightEdgeColor = value;
  Invalidate();
}

void TCustomSynEdit::SetWordWrap(bool value) {
  if (value == fWordWrap) return;
  fWordWrap = value;
  // Comes before DisplayLineCount, so the top row below is clamped against the rows of the new
  // mode.
  InvalidateWrap();
  fLeftChar = 1;
  // The inner max keeps the upper bound at 1 or more; std::clamp is undefined when its upper bound
  // is below its lower one.
  fTopLine = std::clamp(fTopLine, 1, std::max(1, DisplayLineCount()));
  UpdateScrollBars();
  EnsureCursorPosVisible();
  Invalidate();
}

void TCustomSynEdit::SetScrollBars(TScrollStyle value) {
  if (value == fScrollBars) return;
  fScrollBars = value;
  UpdateScrollBars();
  Invalidate();
}

void TCustomSynEdit::UpdateScrollBars() {
  if (!HandleAllocated() || fDestroying) return;
  const bool vert = fScrollBars == ssVertical || fScrollBars == ssBoth;
  // Wrapped rows never need the horizontal bar.
  const bool horz = (fScrollBars == ssHorizontal || fScrollBars == ssBoth) && !fWordWrap;
  ShowScrollBar(Handle(), SB_VERT, vert);
  ShowScrollBar(Handle(), SB_HORZ, horz);
  SCROLLINFO info;
  // SIF_DISABLENOSCROLL greys a bar that has nothing to scroll instead of hiding it, so the client
  // width does not jump as the text grows.
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  if (vert) {
    info.nMin = 1;
    // The system stops the thumb one page short of the maximum: with 100 rows and a page of 20,
    // the last position it reaches is 81.
    info.nMax = std::max(1, DisplayLineCount());
    info.nPage = static_cast<UINT>(LinesInWindow());
    info.nPos = fTopLine;
    SetScrollInfo(Handle(), SB_VERT, &info, true);
  }
  if (horz) {
    info.nMin = 1;
    // The extra column leaves room for a caret after the longest line. With a limit of 1024 and an
    // 80-column window, a longest line of 300 gives 301, and one of 20 gives 80, the window's own
    // width.
    info.nMax = std::max(std::min(fLines->LengthOfLongestLine() + 1, fMaxScrollWidth), CharsInWindow());
    info.nPage = static_cast<UINT>(CharsInWindow());
    info.nPos = fLeftChar;
    SetScrollInfo(Handle(), SB_HORZ, &info, true);
  }
}

void TCustomSynEdit::WMVScroll(TMessage& msg) {
  // The cases below only work out a target row; the scrolling itself is left to SetTopLine.
  Integer top = fTopLine;
  switch (msg.WParamLo()) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= LinesInWindow(); break;
    case SB_PAGEDOWN: top += LinesInWindow(); break;
    case SB_TOP: top = 1; break;
    case SB_BOTTOM: top = DisplayLineCount(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      // The message carries just 16 bits of the thumb's position, which would wrap past row 65535.
      // The 32-bit track position is asked for instead, and the message's value is used if that
      // call fails.
      SCROLLINFO info;
      info.fMask = SIF_TRACKPOS;
      top = GetScrollInfo(Handle(), SB_VERT, &info) ? info.nTrackPos : msg.WParamHi();
      break;
    }
    case SB_ENDSCROLL:
      // The drag is over: the hint goes away and the row reached by the last tracking message
      // stays.
      if (fScrollHint) fScrollHint->ReleaseHint();
      return;
    default: return;
  }
  SetTopLine(top);
  // Follows SetTopLine, so the hint is built after the view has moved.
  if (msg.WParamLo() == SB_THUMBTRACK && (fOptions & eoShowScrollHint)) ShowScrollHint();
}

void TCustomSynEdit::ShowScrollHint() {
  // Made on first use, owned by the editor and reused for later drags.
  if (!fScrollHint) {
    fScrollHint = New<THintWindow>(this);
    fScrollHint->FreeNotification(this);
  }
  fScrollHint->SetColor(fScrollHintColor);
  const String text = ScrollHintText();
  TRect r = fScrollHint->CalcHintRect(200, text);
  // Beside the scroll bar, level with the pointer.
  TPoint cursor;
  if (!GetCursorPos(&cursor)) cursor = ClientToScreen(TPoint{0, 0});
  // The pointer supplies just the height. For a client width of 600 and a hint 80 wide, the hint
  // spans 516 to 596, four pixels short of the client's right edge.
  const TPoint at = ClientToScreen(TPoint{ClientWidth() - r.Width() - 4, ScreenToClient(cursor).Y});
  r = Rect(at.X, at.Y, at.X + r.Width(), at.Y + r.Height());
  fScrollHint->ActivateHint(r, text);
}

void TCustomSynEdit::WMHScroll(TMessage& msg) {
  Integer left = fLeftChar;
  switch (msg.WParamLo()) {
    case SB_LINELEFT: --left; break;
    case SB_LINERIGHT: ++left; break;
    case SB_PAGELEFT: left -= CharsInWindow(); break;
    case SB_PAGERIGHT: left += CharsInWindow(); break;
    case SB_LEFT: left = 1; break;
    case SB_RIGHT: left = fLines->LengthOfLongestLine(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      SCROLLINFO info;
      info.fMask = SIF_TRACKPOS;
      left = GetScrollInfo(Handle(), SB_HORZ, &info) ? info.nTrackPos : msg.WParamHi();
      break;
    }
    default: return;
  }
  SetLeftChar(left);
}

void TCustomSynEdit::DoOnPaintTransient(TTransientType transientType) {
  if (OnPaintTransient) OnPaintTransient(this, Canvas(), transientType);
}

// A display row's characters: [firstChar, lastChar) of its line, 0-based.
void TCustomSynEdit::RowSpan(Integer row, Integer& firstChar, Integer& lastChar) {
  // A row outside the text keeps this empty span, so callers need no separate failure result.
  firstChar = lastChar = 0;
  // An end of -1 stands for the end of the line, whose length is read once the line is known to
  // exist.
  Integer line0 = row - 1, start = 0, end = -1;
  if (fWordWrap) {
    const auto& rows = WrapRows();
    if (row < 1 || row > static_cast<Integer>(rows.size())) return;
    line0 = rows[static_cast<size_t>(row - 1)].Line;
    start = rows[static_cast<size_t>(row - 1)].Start;
    // A row ends where the next row of the same line starts. A line of 25 characters with row
    // starts 0, 10 and 20 gives [0, 10), [10, 20) and [20, 25).
    if (row < static_cast<Integer>(rows.size()) && rows[static_cast<size_t>(row)].Line == line0)
      end = rows[static_cast<size_t>(row)].Start;
  }
  if (line0 < 0 || line0 >= fLines->Count()) return;
  firstChar = start;
  lastChar = end < 0 ? static_cast<Integer>(fLines->LineRef(line0).size()) : end;
}

void TCustomSynEdit::PaintGutter(TCanvas* canvas, const TRect& rect, Integer firstRow, Integer lastRow) {
  canvas->Brush()->SetColor(fGutter->Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  if (!fGutter->ShowLineNumbers()) return;
  canvas->Font()->Assign(Font());
  // Face and size come from the editor's font, which keeps numbers level with the text; the
  // gutter's own font supplies the colour.
  canvas->Font()->SetColor(fGutter->Font()->Color());
  canvas->Brush()->SetStyle(bsClear);
  const Integer lh = LineHeight();
  for (Integer row = firstRow; row <= lastRow; ++row) {
    Integer line = row;
    if (fWordWrap) {
      const auto& rows = WrapRows();
      if (row > static_cast<Integer>(rows.size())) break;
      // Continuation rows of a wrapped line have no number.
      if (rows[static_cast<size_t>(row - 1)].Start > 0) continue;
      line = rows[static_cast<size_t>(row - 1)].Line + 1;
    }
    // The lower limit of 1 lets an empty text still show the number of its first line.
    if (line > std::max(1, fLines->Count())) break;
    const String text = fGutter->FormatLineNumber(line);
    const Integer x = rect.Right - fGutter->RightOffset() - 2 - canvas->TextWidth(text);
    canvas->TextOut(x, (row - fTopLine) * lh, text);
  }
  canvas->Brush()->SetStyle(bsSolid);
}

void TCustomSynEdit::PaintTextRow(TCanvas* canvas, Integer row, const TRect& rowRect) {
  Integer firstChar = 0, lastChar = 0;
  RowSpan(row, firstChar, lastChar);
  const TBufferCoord rowStart = DisplayToBufferPos({1, row});
  const Integer line0 = rowStart.Line - 1;
  const bool hasLine = line0 >= 0 && line0 < fLines->Count();
  const String empty;
  // Binds by reference to avoid copying a long line. The local empty string exists so that the
  // reference has something to outlive it when there is no line.
  const String& s = hasLine ? fLines->LineRef(line0) : empty;
  const Integer cw = CharWidth();
  const Integer textLeft = GutterWidth() + kTextMargin;
  const Integer colOffset = ExpandedColumn(s, firstChar);  // expanded column where the row starts
  TColor lineBack = ColorToRGB(Color());
  if (fActiveLineColor != clNone && rowStart.Line == fCaret.Line) lineBack = ColorToRGB(fActiveLineColor);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(lineBack);
  canvas->FillRect(rowRect);
  // Leaves after the fill, so a row without a line is still cleared.
  if (!hasLine) return;
  // The visible columns of this row, in the row's own expanded columns (0-based).
  const Integer visFirst = fLeftChar - 1, visLast = visFirst + CharsInWindow() + 1;
  // Selection in this row, as 0-based character indexes of the line.
  Integer selFrom = -1, selTo = -1;
  if (SelAvail()) {
    const TBufferCoord b = BlockBegin(), e = BlockEnd();
    const Integer l = line0 + 1;
    if (l >= b.Line && l <= e.Line) {
      switch (fSelectionMode) {
        case smNormal:
          selFrom = l == b.Line ? b.Char - 1 : 0;
          // An index one past the end marks the line break as selected. For "abc" selected from
          // its second character into the next line, the range is 1 to 4, and the last step of
          // this method paints the part beyond 3.
          selTo = l == e.Line ? e.Char - 1 : static_cast<Integer>(s.size()) + 1;  // the line break shows too
          break;
        case smLine:
          selFrom = 0;
          selTo = static_cast<Integer>(s.size()) + 1;
          break;
        case smColumn: {
          // A column block is bounded by display columns, because tabs put the same column at
          // different character indexes in different lines. Taking min and max allows the block to
          // have been dragged in either direction.
          const Integer c1 = std::min(BufferToDisplayPos(b).Column, BufferToDisplayPos(e).Column) - 1;
          const Integer c2 = std::max(BufferToDisplayPos(b).Column, BufferToDisplayPos(e).Column) - 1;
          selFrom = CharIndexOfColumn(s, c1);
          selTo = CharIndexOfColumn(s, c2);
          break;
        }
      }
    }
  }
  // Subtracts the row's own start and the horizontal scroll. On a wrapped row starting at column
  // 80 with fLeftChar 1, column 82 lands two cells right of textLeft.
  auto xOfColumn = [&](Integer col) { return textLeft + (col - colOffset - visFirst) * cw; };
  // Absolute expanded columns of the visible window.
  const Integer winFirst = colOffset + visFirst, winLast = colOffset + visLast;
  // The running column: spans come in order, so no span measures the line from its start
  // again (a line of a megabyte in many tokens stays linear).
  Integer runChar = firstChar, runCol = colOffset;
  // Moves forward only, so spans must be drawn in ascending order. A tab runs to the next stop: at
  // column 3 with a tab width of 8 it adds 5.
  auto advanceTo = [&](Integer index) {
    for (; runChar < index; ++runChar)
      runCol += s[static_cast<size_t>(runChar)] == u'\t' ? fTabWidth - runCol % fTabWidth : 1;
  };
  // Draws chars [from, to) of the line with an attribute's look; false once past the window.
  auto drawSpan = [&](Integer from, Integer to, TSynHighlighterAttributes* attr) {
    from = std::max(from, firstChar);
    to = std::min(to, lastChar);
    // A span outside this row returns true, since later spans may still fall inside it.
    if (from >= to) return true;
    advanceTo(from);
    if (runCol > winLast) return false;
    // Split at the selection's edges.
    const Integer cuts[4] = {from, std::clamp(selFrom, from, to), std::clamp(selTo, from, to), to};
    for (int part = 0; part < 3; ++part) {
      const Integer a = cuts[part], b = cuts[part + 1];
      if (a >= b) continue;
      advanceTo(a);
      const bool selected = part == 1 && selFrom >= 0;
      // Only the visible characters: tabs as blanks, lone surrogates as U+FFFD.
      String text;
      Integer startCol = -1, col = runCol;
      for (Integer i = a; i < b && col <= winLast; ++i) {
        const Char ch = s[static_cast<size_t>(i)];
        const Integer w = ch == u'\t' ? fTabWidth - col % fTabWidth : 1;
        for (Integer k = 0; k < w; ++k, ++col) {
          // Hidden cells are skipped but still counted, so a tab half scrolled out of view draws
          // just its visible blanks and startCol is the first cell shown.
          if (col < winFirst || col > winLast) continue;
          if (startCol < 0) startCol = col;
          if (ch == u'\t') {
            text += u' ';
            continue;
          }
          // Each surrogate half takes one column. A low half counts as paired only if its high
          // half is in the same part and was not scrolled off to the left; otherwise the output
          // would start with half a character.
          const bool paired = (IsHighHalf(ch) && i + 1 < b && IsLowHalf(s[static_cast<size_t>(i) + 1])) ||
                              (IsLowHalf(ch) && i > a && col - 1 >= winFirst &&
                               IsHighHalf(s[static_cast<size_t>(i) - 1]));
          text += (IsHighHalf(ch) || IsLowHalf(ch)) && !paired ? Char(0xFFFD) : ch;
        }
      }
      if (text.empty()) continue;
      // A pair cut by the window's last column leaves its high half alone.
      if (IsHighHalf(text.back())) text.back() = 0xFFFD;
      TColor fore = ColorToRGB(Font()->Color()), back = lineBack;
      TFontStyles style = Font()->Style();
      if (attr) {
        if (attr->Foreground() != clNone) fore = ColorToRGB(attr->Foreground());
        if (attr->Background() != clNone) back = ColorToRGB(attr->Background());
        // The style is replaced outright, unlike the colours, where clNone falls back to the
        // editor's. An attribute with style 0 therefore draws plain even when the editor's font is
        // bold.
        style = attr->Style();
      }
      if (selected) {
        // Selection colours go on last to win over the token's; clNone lets the token's colour
        // show through.
        if (fSelectedColor->Foreground() != clNone) fore = ColorToRGB(fSelectedColor->Foreground());
        if (fSelectedColor->Background() != clNone) back = ColorToRGB(fSelectedColor->Background());
      }
      canvas->Font()->SetColor(fore);
      canvas->Font()->SetStyle(style);
      canvas->Brush()->SetColor(back);
      canvas->Brush()->SetStyle(bsSolid);
      const Integer x = xOfColumn(startCol);
      // The width is counted in cells rather than measured, which keeps the background on the
      // column grid.
      const TRect r = Rect(x, rowRect.Top, x + static_cast<Integer>(text.size()) * cw, rowRect.Bottom);
      canvas->TextRect(r, x, rowRect.Top, text);
    }
    return true;
  };
  canvas->Font()->Assign(Font());
  if (fHighlighter && fWordWrap) {
    // The rows of one wrapped line share its tokens, scanned once a paint.
    if (fPaintTokensLine != line0) {
      fPaintTokens.clear();
      fPaintTokensLine = line0;
      // The range must be in place before SetLine, because SetLine scans the first token at once.
      // The first line has no predecessor, so its range is reset after being set.
      fHighlighter->SetRange(RangeBefore(line0));
      if (line0 == 0) fHighlighter->ResetRange();
      fHighlighter->SetLine(s, line0);
      for (; !fHighlighter->GetEol(); fHighlighter->Next())
        fPaintTokens.push_back({fHighlighter->GetTokenPos(), fHighlighter->GetTokenLen(), fHighlighter->GetTokenAttribute()});
    }
    // Finds the first token that starts after the row's start, then steps back to the one covering
    // it. With tokens at 0, 4 and 12 and a row starting at 10, the search gives 12 and the step
    // gives 4; drawSpan trims what belongs to the row above.
    auto it = std::upper_bound(fPaintTokens.begin(), fPaintTokens.end(), firstChar,
                               [](Integer pos, const TPaintToken& t) { return pos < t.Pos; });
    if (it != fPaintTokens.begin()) --it;
    for (; it != fPaintTokens.end() && it->Pos < lastChar; ++it)
      if (!drawSpan(it->Pos, it->Pos + it->Len, it->Attr)) break;
  } else if (fHighlighter) {
    fHighlighter->SetRange(RangeBefore(line0));
    if (line0 == 0) fHighlighter->ResetRange();
    fHighlighter->SetLine(s, line0);
    while (!fHighlighter->GetEol()) {
      const Integer b = fHighlighter->GetTokenPos(), e = b + fHighlighter->GetTokenLen();
      if (b >= lastChar) break;
      // Stopping before Next once the window's right edge is passed leaves the rest of a long line
      // unscanned.
      if (e > firstChar && !drawSpan(b, e, fHighlighter->GetTokenAttribute())) break;
      fHighlighter->Next();
    }
  } else {
    drawSpan(firstChar, lastChar, nullptr);
  }
  // The selected line break (or the blanks of a column block past the end).
  if (selFrom >= 0 && selTo > static_cast<Integer>(s.size()) && lastChar == static_cast<Integer>(s.size())) {
    const Integer col = ExpandedColumn(s, std::max<Integer>(static_cast<Integer>(s.size()), selFrom));
    const Integer x = xOfColumn(col);
    const Integer endCol = ExpandedColumn(s, selTo);
    canvas->Brush()->SetColor(ColorToRGB(fSelectedColor->Background()));
    canvas->FillRect(Rect(std::max(x, textLeft), rowRect.Top, std::max(x, xOfColumn(endCol)), rowRect.Bottom));
  }
}

void TCustomSynEdit::Paint() {
  TCanvas* canvas = Canvas();
  const TRect client = GetClientRect();
  const Integer lh = LineHeight(), gw = GutterWidth();
  // Only the rows the clip reaches: an editor sized far taller than its text or the screen
  // paints what shows, not every row of its height.
  TRect clip;
  // With nothing to repaint the empty rectangle puts bottom no lower than top, which skips the
  // text rows.
  if (GetClipBox(canvas->Handle(), &clip) == NULLREGION) clip = TRect();
  const Integer top = std::max(client.Top, clip.Top), bottom = std::min(client.Bottom, clip.Bottom);
  const Integer firstRow = SatAdd(fTopLine, top / lh);
  // Rounds up to include a partly covered row. With a line height of 16, a bottom of 100 gives
  // fTopLine + 6, and one of 96 gives fTopLine + 5.
  const Integer lastRow = SatAdd(fTopLine, (Int64{bottom} + lh - 1) / lh - 1);
  const Integer rowCount = DisplayLineCount();
  // Multiplies in 64 bits and then saturates, so a row far from the top cannot overflow into a
  // false position on screen.
  auto rowTop = [&](Integer row) { return SatInteger((Int64{row} - fTopLine) * lh); };
  // Tokens kept for a line hold for one paint, as text or highlighter may change between paints.
  fPaintTokensLine = -1;
  DoOnPaintTransient(ttBefore);
  if (gw > 0) PaintGutter(canvas, Rect(0, 0, gw, client.Bottom), firstRow, std::min(lastRow, rowCount));
  // The margin between gutter and text takes the editor's colour.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(ColorToRGB(Color()));
  canvas->FillRect(Rect(gw, 0, gw + kTextMargin, client.Bottom));
  if (bottom > top) {
    const Integer lastText = std::min(lastRow, rowCount);
    for (Integer row = firstRow; row <= lastText; ++row)
      PaintTextRow(canvas, row, Rect(gw + kTextMargin, rowTop(row), client.Right, rowTop(row + 1)));
    // Below the text: one fill however many rows it spans.
    if (lastRow > rowCount) {
      canvas->Brush()->SetColor(ColorToRGB(Color()));
      canvas->FillRect(Rect(gw + kTextMargin, rowTop(std::max(firstRow, rowCount + 1)), client.Right, rowTop(SatAdd(lastRow, 1))));
    }
  }
  if (fRightEdge > 0 && !fWordWrap) {
    // Any edge a form sets: far ones fall outside the window instead of wrapping around.
    const Integer x = SatAdd(gw + kTextMargin, (Int64{fRightEdge} - fLeftChar + 1) * CharWidth());
    if (x > gw && x < client.Right) {
      canvas->Pen()->SetColor(fRightEdgeColor);
      canvas->Pen()->SetWidth(1);
      canvas->MoveTo(x, 0);
      canvas->LineTo(x, client.Bottom);
    }
  }
  // The caret: a bar in insert mode, a block in overwrite mode, while focused.
  if (Focused()) {
    const TRect caret = CaretRect();
    // A caret scrolled under the gutter or out of view is not drawn. It comes after the text,
    // which would otherwise cover it.
    if (caret.Left >= gw && caret.Top >= -lh && caret.Top < client.Bottom) {
      canvas->Brush()->SetColor(ColorToRGB(Font()->Color()));
      canvas->FillRect(caret);
    }
  }
  DoOnPaintTransient(ttAfter);
  // The entries point at attributes the highlighter owns, so they are dropped before it can be
  // freed or replaced. Shrinking asks for the memory of a very long line to be given back.
  fPaintTokens.clear();
  fPaintTokens.shrink_to_fit();
  fPaintTokensLine = -1;
}

void InitializeSynEdit() {
  TCustomSynEdit::RegisterMessages();
  RegisterClass(TSynEdit::StaticClass());
  // The hook is registered for the base class and for TSynEdit alike; FinalizeSynEdit has to
  // mirror both.
  TCustomStyleEngine::RegisterStyleHook(TCustomSynEdit::StaticClass(), TSynEditStyleHook::StaticClass());
  TCustomStyleEngine::RegisterStyleHook(TSynEdit::StaticClass(), TSynEditStyleHook::StaticClass());
}

void FinalizeSynEdit() {
  // Undoes the steps of InitializeSynEdit in reverse order, so a registration added there needs
  // its counterpart at the matching place here.
  TCustomStyleEngine::UnRegisterStyleHook(TSynEdit::StaticClass(), TSynEditStyleHook::StaticClass());
  TCustomStyleEngine::UnRegisterStyleHook(TCustomSynEdit::StaticClass(), TSynEditStyleHook::StaticClass());
  UnRegisterClass(TSynEdit::StaticClass());
  UnregisterMessageHandlers(TCustomSynEdit::StaticClass());
}
