// The grid base's navigation: the current cell, anchor and top-left cell, the pixel scroll of
// the contents, the scroll bars, the keyboard, the wheel and the focus.
#include <algorithm>
#include <cstdlib>

#include "grids/uVclGrids.h"
#include "sys/system/Saturate.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// The bar position of a top-left index between the fixed count and its maximum, 0..127.
Integer BarPos(Integer current, Integer fixed, Integer max) {
  // With fixed 0, max 254 and current 100 the position is 50. When everything fits, max does not
  // exceed fixed and the result is 0, which also avoids a division by zero.
  return max > fixed ? MulDiv(current - fixed, 127, max - fixed) : 0;
}

bool HasHorzBar(TScrollStyle s) { return s == ssHorizontal || s == ssBoth; }
bool HasVertBar(TScrollStyle s) { return s == ssVertical || s == ssBoth; }

}  // namespace

// --- Options and editor mode ---

void TNVclCustomGrid::SetOptions(TGridOptions Value) {
  if (FOptions == Value) return;
  // Selecting whole rows rules out a permanently shown editor, so that option is dropped before
  // the value is stored.
  if (Value & GridOpt(goRowSelect)) Value &= ~GridOpt(goAlwaysShowEditor);
  FOptions = Value;
  if (!FEditorMode) {
    if (HasOption(goAlwaysShowEditor))
      ShowEditor();
    else
      HideEditor();
  }
  // Selects the current cell again so that MoveCurrent widens the selection to the whole row. Show
  // is false, so the view does not scroll for it.
  if (HasOption(goRowSelect)) MoveCurrent(Col(), Row(), true, false);
  UpdateScrollRange();
  Invalidate();
}

void TNVclCustomGrid::SetEditorMode(bool Value) {
  if (Value)
    ShowEditor();
  else
    HideEditor();
}

void TNVclCustomGrid::ShowEditor() {
  // A grid without editing has no editor to show; the mode stays off.
  FEditorMode = HasOption(goEditing);
  UpdateEdit();
}

void TNVclCustomGrid::HideEditor() {
  // Ends the mode as well as hiding the edit. WMKillFocus calls HideEdit alone, which leaves
  // FEditorMode set for UpdateEdit when the focus returns.
  FEditorMode = false;
  HideEdit();
}


// --- Current cell, anchor, selection ---

TGridRect TNVclCustomGrid::Selection() const { return GridRect(FCurrent, FAnchor); }

void TNVclCustomGrid::SetSelection(const TGridRect& Value) {
  const TGridRect oldSel = Selection();
  // The anchor takes the top-left corner and the current cell the bottom-right. Unlike
  // MoveCurrent, this neither asks SelectCell nor checks the range nor scrolls.
  FAnchor = Value.TopLeft();
  FCurrent = Value.BottomRight();
  SelectionMoved(oldSel);
}

void TNVclCustomGrid::SetCol(Integer Value) {
  // The anchor moves along, so setting the column collapses a selected range to the new cell.
  if (Value != Col()) FocusCell(Value, Row(), true);
}

void TNVclCustomGrid::SetRow(Integer Value) {
  if (Value != Row()) FocusCell(Col(), Value, true);
}

void TNVclCustomGrid::SetLeftCol(Integer Value) {
  if (Value != FTopLeft.X) MoveTopLeft(Value, FTopLeft.Y);
}

void TNVclCustomGrid::SetTopRow(Integer Value) {
  if (Value != FTopLeft.Y) MoveTopLeft(FTopLeft.X, Value);
}

// The step for moves that count as a user's choice: besides moving, it refreshes the editor and
// fires Click. The flag MoveAnchor hides the method of the same name in here.
void TNVclCustomGrid::FocusCell(Integer ACol, Integer ARow, bool MoveAnchor) {
  MoveCurrent(ACol, ARow, MoveAnchor, true);
  UpdateEdit();
  Click();
}

void TNVclCustomGrid::MoveCurrent(Integer ACol, Integer ARow, bool MoveAnchor, bool Show) {
  // Indexes outside the grid raise an exception before anything has changed; a refusal by
  // SelectCell returns just as early but silently.
  if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
    throw EInvalidGridOperation(SGridIndexOutOfRange);
  if (!SelectCell(ACol, ARow)) return;
  // Taken before the fields change, because SelectionMoved needs the old rect to compare with the
  // new one.
  const TGridRect oldSel = Selection();
  const TGridCoord oldCurrent = FCurrent;
  FCurrent = {ACol, ARow};
  if (!HasOption(goAlwaysShowEditor)) HideEditor();
  // Without range selection the anchor follows the current cell whatever the caller asked for, so
  // the selection stays one cell or one row.
  if (MoveAnchor || !HasOption(goRangeSelect)) {
    FAnchor = FCurrent;
    if (HasOption(goRowSelect)) FAnchor.X = FColCount - 1;
  }
  // With row selection the two corners span the row from the first scrolled column on. With 6
  // columns and LeftCol 2, a move to (4, 3) gives the anchor (5, 3) and the current cell (2, 3).
  // The anchor must be set first, as it copies the row from FCurrent.
  if (HasOption(goRowSelect)) FCurrent.X = FTopLeft.X;
  if (Show) ClampInView(FCurrent);
  SelectionMoved(oldSel);
  InvalidateCell(oldCurrent.X, oldCurrent.Y);
  InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TNVclCustomGrid::MoveAnchor(const TGridCoord& NewAnchor) {
  // A grid that cannot hold a range, or that edits its cells, moves the current cell instead, and
  // SelectCell may then refuse.
  if (!HasOption(goRangeSelect) || HasOption(goEditing)) {
    MoveCurrent(NewAnchor.X, NewAnchor.Y, true, true);
    return;
  }
  const TGridRect oldSel = Selection();
  FAnchor = NewAnchor;
  if (HasOption(goRowSelect)) FAnchor.X = FColCount - 1;
  // The requested cell is shown and not FAnchor, whose column was just set to the last one with
  // row selection and would drag the view to the far right.
  ClampInView(NewAnchor);
  SelectionMoved(oldSel);
}

// --- Top-left cell and the pixel scroll ---

void TNVclCustomGrid::ClampInView(const TGridCoord& Coord) {
  if (!HandleAllocated()) return;
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  if (Coord.X >= FTopLeft.X && Coord.X <= DrawInfo.Horz.LastFullVisibleCell && Coord.Y >= FTopLeft.Y &&
      Coord.Y <= DrawInfo.Vert.LastFullVisibleCell)
    return;
  // Pending paints are finished with the old top-left cell, before TopLeftMoved shifts the pixels.
  Update();
  const TGridCoord maxTopLeft = CalcMaxTopLeft(Coord, DrawInfo);
  const TGridCoord old = FTopLeft;
  // A cell before the view becomes the first one. For a cell beyond it, the top-left comes from
  // CalcMaxTopLeft for that cell. The axes are handled apart, so one can stay while the other
  // scrolls.
  if (Coord.X < FTopLeft.X)
    FTopLeft.X = Coord.X;
  else if (Coord.X > DrawInfo.Horz.LastFullVisibleCell)
    FTopLeft.X = maxTopLeft.X;
  if (Coord.Y < FTopLeft.Y)
    FTopLeft.Y = Coord.Y;
  else if (Coord.Y > DrawInfo.Vert.LastFullVisibleCell)
    FTopLeft.Y = maxTopLeft.Y;
  // A fixed cell brought into view leaves the scrolled part where it may start.
  FTopLeft.X = std::max(FTopLeft.X, FFixedCols);
  FTopLeft.Y = std::max(FTopLeft.Y, FFixedRows);
  if (FTopLeft != old) TopLeftMoved(old);
}

void TNVclCustomGrid::MoveTopLeft(Integer ALeft, Integer ATop) {
  // The top-left cell stays a scrolled cell of the grid whatever a caller asks.
  ALeft = std::clamp(ALeft, FFixedCols, std::max(FFixedCols, FColCount - 1));
  ATop = std::clamp(ATop, FFixedRows, std::max(FFixedRows, FRowCount - 1));
  // Tested after clamping, so a request beyond the ends that changes nothing causes no repaint and
  // no TopLeftChanged.
  if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
  if (HandleAllocated()) Update();
  const TGridCoord old = FTopLeft;
  FTopLeft = {ALeft, ATop};
  TopLeftMoved(old);
}

void TNVclCustomGrid::TopLeftMoved(const TGridCoord& OldTopLeft) {
  UpdateScrollPos();
  if (HandleAllocated()) {
    TGridDrawInfo DrawInfo;
    CalcDrawInfo(DrawInfo);
    bool whole = false;
    // Pixels between the old and the new first cell; a jump beyond the page (or beyond any
    // window) repaints all.
    auto amount = [&whole](const TGridAxisDrawInfo& a, Integer oldPos, Integer newPos) {
      // Width or height of the scrolled part. Once the distance exceeds it, no old pixel would
      // stay visible, so shifting is pointless.
      const Int64 limit = Int64{a.GridBoundary} - a.FixedBoundary;
      Int64 sum = 0;
      for (Integer i = std::min(oldPos, newPos); i < std::max(oldPos, newPos); ++i) {
        sum += Int64{a.GetExtent(i)} + a.EffectiveLineWidth;
        // Leaving early also keeps a jump over very many rows from visiting each of them.
        if (sum > limit || sum > kMaxWindowSide || sum < -kMaxWindowSide) {
          // The flag carries the answer, because the returned 0 alone would look like no movement.
          whole = true;
          return 0;
        }
      }
      // Going forward moves the contents back. From top row 3 to 5 with rows of 20 and lines of 1,
      // the result is -42.
      return static_cast<Integer>(oldPos < newPos ? -sum : sum);
    };
    const Integer dx = amount(DrawInfo.Horz, OldTopLeft.X, FTopLeft.X);
    const Integer dy = amount(DrawInfo.Vert, OldTopLeft.Y, FTopLeft.Y);
    if (whole)
      Invalidate();
    else
      ScrollData(dx, dy);
  }
  TopLeftChanged();
}


void TNVclCustomGrid::ScrollData(Integer DX, Integer DY) {
  if (!HandleAllocated()) return;
  TGridDrawInfo DI;
  CalcDrawInfo(DI);
  // Without default drawing, the uncovered part also has its background erased before it is
  // painted.
  const UINT flags = FDefaultDrawing ? SW_INVALIDATE : SW_INVALIDATE | SW_ERASE;
  auto scroll = [&](const TRect& area, Integer dx, Integer dy) {
    const TRect r = BoundToWindow(area);
    // The same rect serves as scroll area and as clip, so shifted pixels do not run into the
    // neighbouring areas.
    ScrollWindowEx(Handle(), dx, dy, &r, &r, nullptr, nullptr, flags);
  };
  const Integer right = SatAdd(GetEdgeHorizontal(), DI.Horz.GridExtent);
  // On a move in both directions, the fixed rows shift sideways, the fixed columns up or down, and
  // the data both ways. The corner where they cross stays still.
  if (DX != 0 && DY != 0) {
    scroll(Rect(DI.Horz.FixedBoundary, 0, right, DI.Vert.FixedBoundary), DX, 0);
    scroll(Rect(0, DI.Vert.FixedBoundary, DI.Horz.FixedBoundary, DI.Vert.GridExtent), 0, DY);
    scroll(Rect(DI.Horz.FixedBoundary, DI.Vert.FixedBoundary, right, DI.Vert.GridExtent), DX, DY);
  } else if (DY != 0) {
    scroll(Rect(0, DI.Vert.FixedBoundary, right, DI.Vert.GridExtent), 0, DY);
  } else if (DX != 0) {
    scroll(Rect(DI.Horz.FixedBoundary, 0, DI.Horz.GridExtent, DI.Vert.GridExtent), DX, 0);
    // The columns under the right edge strip move with the data but the strip does not.
    const Integer edge = GetEdgeHorizontal();
    Integer first = 0, sum = 0;
    // Walks back from the last column until the widths exceed the edge. With an edge of 30 and
    // last widths of 15 and 20, the sum reaches 35 at the one before last, which becomes first. If
    // it never gets there, the repaint starts at column 0.
    for (Integer c = FColCount - 1; c >= 0; --c) {
      sum = SatAdd(sum, ColWidths(c));
      if (sum > edge) {
        first = c;
        break;
      }
    }
    const TGridRect under{first, 0, FColCount - 1, FRowCount - 1};
    InvalidateGridRect(under);
    InvalidateRowEdges(under);
  }
  // A row selection starts at the first scrolled column, so its current cell must follow a
  // sideways scroll, and the selected row is repainted because its left end has changed.
  if (HasOption(goRowSelect)) {
    if (DX != 0) FCurrent.X = FTopLeft.X;
    if (FrameAroundRecord())
      InvalidateRowFullWidth(Selection(), DI);
    else
      InvalidateGridRect(Selection());
  }
}

// --- Scroll bars ---

void TNVclCustomGrid::UpdateScrollPos() {
  if (!HandleAllocated() || FScrollBars == ssNone) return;
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, DrawInfo);
  auto setPos = [this](Integer bar, Integer pos) {
    // Written only when it differs, which spares the bar a redraw on each call.
    if (GetScrollPos(Handle(), bar) != pos) SetScrollPos(Handle(), bar, pos, true);
  };
  if (HasHorzBar(FScrollBars)) {
    if (FColCount == 1) {
      const Integer page = SatSub(ClientWidth(), DrawInfo.Horz.FixedBoundary);
      const Integer width = ColWidths(0);
      // When the column shrinks or the window grows, the offset can leave a gap at the right.
      // Width 500, page 300 and offset 250 leave 250, so the offset goes to 200. ModifyScrollBar
      // calls back here, and then 300 is no longer below 300, which ends the round.
      if (FColOffset > 0 && SatSub(width, FColOffset) < page)
        ModifyScrollBar(SB_HORZ, SB_THUMBPOSITION, static_cast<UINT>(std::max(0, SatSub(width, page))), true);
      else
        setPos(SB_HORZ, FColOffset);
    } else {
      setPos(SB_HORZ, BarPos(FTopLeft.X, FFixedCols, maxTopLeft.X));
    }
  }
  if (HasVertBar(FScrollBars)) setPos(SB_VERT, BarPos(FTopLeft.Y, FFixedRows, maxTopLeft.Y));
}

void TNVclCustomGrid::ModifyScrollBar(UINT ScrollBar, UINT ScrollCode, UINT Pos, bool UseRightToLeft) {
  // No right-to-left alignment here: the factor is always 1.
  constexpr Integer RTLFactor = 1;
  if (!HandleAllocated()) return;
  // Using a bar takes the focus as a click would, unless the grid is being designed or is not a
  // tab stop.
  if (Visible() && CanFocus() && TabStop() && !(ComponentState() & csDesigning)) SetFocus();
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  const bool horz = ScrollBar == SB_HORZ;
  // Intermediate thumb positions count only with goThumbTracking; without it the contents move
  // when the thumb is released.
  const bool thumb = ScrollCode == SB_THUMBPOSITION || (ScrollCode == SB_THUMBTRACK && HasOption(goThumbTracking));
  // Pos is unsigned and is limited here so that the cast cannot turn it negative.
  const Integer pos = static_cast<Integer>(std::min<UINT>(Pos, 0x7FFFFFFF));

  if (horz && FColCount == 1) {
    // One column wider than the client scrolls in pixels.
    const Integer page = SatSub(ClientWidth(), DrawInfo.Horz.FixedBoundary);
    const Integer maxOffset = std::max(0, SatSub(ColWidths(0), page));
    Integer offset = FColOffset;
    switch (ScrollCode) {
      case SB_LINEUP: offset = SatSub(offset, Int64{Canvas()->TextWidth(u"0")} * RTLFactor); break;
      case SB_LINEDOWN: offset = SatAdd(offset, Int64{Canvas()->TextWidth(u"0")} * RTLFactor); break;
      case SB_PAGEUP: offset = SatSub(offset, Int64{page} * RTLFactor); break;
      case SB_PAGEDOWN: offset = SatAdd(offset, Int64{page} * RTLFactor); break;
      case SB_TOP: offset = 0; break;
      case SB_BOTTOM: offset = maxOffset; break;
      default:
        if (thumb) offset = pos;
        break;
    }
    offset = std::clamp(offset, 0, maxOffset);
    if (offset != FColOffset) {
      const Integer old = FColOffset;
      FColOffset = offset;
      // A larger offset shifts the contents to the left: going from 20 to 35 scrolls by -15.
      ScrollData(SatSub(old, offset), 0);
      InvalidateGridRect({0, 0, 0, FFixedRows});
      Update();
      UpdateScrollPos();
    }
    return;
  }

  const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, DrawInfo);
  const TGridAxisDrawInfo& axis = horz ? DrawInfo.Horz : DrawInfo.Vert;
  const Integer minV = horz ? FFixedCols : FFixedRows;
  const Integer maxV = horz ? maxTopLeft.X : maxTopLeft.Y;
  const Integer first = horz ? FTopLeft.X : FTopLeft.Y;
  // Gives the next candidate for the scroll code, not yet limited to the range. It is called
  // repeatedly below, so it must depend on the value passed in and not on the one stored.
  auto step = [&](Integer value) {
    switch (ScrollCode) {
      case SB_LINEUP: return value - RTLFactor;
      case SB_LINEDOWN: return value + RTLFactor;
      case SB_PAGEUP: {
        const TGridCoord back = CalcMaxTopLeft(FTopLeft, DrawInfo);
        // At least one cell, so paging still moves when a single cell fills the view. With first
        // at 20 and 12 as the way back, the step is 8.
        return value - RTLFactor * std::max(1, first - (horz ? back.X : back.Y));
      }
      // The last fully visible cell becomes the first: with 20 to 30 in view, the next page starts
      // at 30.
      case SB_PAGEDOWN: return value + RTLFactor * std::max(1, axis.LastFullVisibleCell - first);
      case SB_TOP: return minV;
      case SB_BOTTOM: return maxV;
      // The reverse of BarPos: with a range of 1 to 255, position 64 gives 1 + 128 = 129.
      default: return thumb ? minV + MulDiv(pos, maxV - minV, 127) : value;
    }
  };
  Integer value = first, before;
  // Hidden cells (extent below 1) are stepped over.
  do {
    // Codes with a fixed target, such as the thumb, yield the same value again. Comparing with the
    // previous one ends the loop on a hidden cell that would otherwise repeat forever.
    before = value;
    value = step(value);
  } while (value > minV && value < maxV && axis.GetExtent(value) < 1 && value != before);
  // The inner max keeps the bounds in order when maxV is below minV, as std::clamp requires.
  value = std::clamp(value, minV, std::max(minV, maxV));
  if (value != first) {
    if (horz)
      MoveTopLeft(value, FTopLeft.Y);
    else
      MoveTopLeft(FTopLeft.X, value);
  }
}

void TNVclCustomGrid::WMHScroll(TMessage& Message) {
  // Low word of WParam is the scroll code, high word the thumb position, so a position arrives
  // with 16 bits.
  ModifyScrollBar(SB_HORZ, static_cast<UINT>(Message.WParam & 0xFFFF), static_cast<UINT>((Message.WParam >> 16) & 0xFFFF),
                  true);
}

void TNVclCustomGrid::WMVScroll(TMessage& Message) {
  ModifyScrollBar(SB_VERT, static_cast<UINT>(Message.WParam & 0xFFFF), static_cast<UINT>((Message.WParam >> 16) & 0xFFFF),
                  true);
}

// --- Keyboard ---

void TNVclCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  // Runs first so that a handler can set Key to 0 and keep the grid from acting on it.
  inherited::KeyDown(Key, Shift);
  if (!CanGridAcceptKey(Key, Shift)) Key = 0;
  // Without a scrolled cell there is nothing to move to, and the clamps at the end need an upper
  // bound not below the lower one.
  if (Key == 0 || !HandleAllocated() || FColCount <= FFixedCols || FRowCount <= FFixedRows) return;
  constexpr Integer RTLFactor = 1;
  const bool rowSelect = HasOption(goRowSelect);
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  TGridCoord newTopLeft = FTopLeft, newCurrent = FCurrent;
  // At least 1, so a page key still moves when the view holds no more than one full cell.
  const Integer pageWidth = std::max(1, DrawInfo.Horz.LastFullVisibleCell - LeftCol());
  const Integer pageHeight = std::max(1, DrawInfo.Vert.LastFullVisibleCell - TopRow());
  bool moveAnchor = !(Shift & ssShift);
  if (Shift & ssCtrl) {
    switch (Key) {
      // Ctrl with up or down changes the top-left cell alone, so the view scrolls while the
      // current cell stays.
      case VK_UP: --newTopLeft.Y; break;
      case VK_DOWN: ++newTopLeft.Y; break;
      case VK_LEFT:
        if (!rowSelect) {
          newCurrent.X -= pageWidth * RTLFactor;
          newTopLeft.X -= pageWidth * RTLFactor;
        }
        break;
      case VK_RIGHT:
        if (!rowSelect) {
          newCurrent.X += pageWidth * RTLFactor;
          newTopLeft.X += pageWidth * RTLFactor;
        }
        break;
      case VK_PRIOR: newCurrent.Y = TopRow(); break;
      case VK_NEXT: newCurrent.Y = DrawInfo.Vert.LastFullVisibleCell; break;
      case VK_HOME: newCurrent = {FFixedCols, FFixedRows}; break;
      case VK_END: newCurrent = {FColCount - 1, FRowCount - 1}; break;
      default: break;
    }
  } else {
    switch (Key) {
      case VK_UP: --newCurrent.Y; break;
      case VK_DOWN: ++newCurrent.Y; break;
      case VK_LEFT:
        // With row selection a sideways move within the row would be invisible, so left and right
        // step through the rows.
        if (rowSelect)
          newCurrent.Y -= RTLFactor;
        else
          newCurrent.X -= RTLFactor;
        break;
      case VK_RIGHT:
        if (rowSelect)
          newCurrent.Y += RTLFactor;
        else
          newCurrent.X += RTLFactor;
        break;
      case VK_NEXT:
        // Current and top-left row shift by the same amount, which keeps the current cell at its
        // place on screen until an end is reached.
        newCurrent.Y += pageHeight;
        newTopLeft.Y += pageHeight;
        break;
      case VK_PRIOR:
        newCurrent.Y -= pageHeight;
        newTopLeft.Y -= pageHeight;
        break;
      case VK_HOME:
        if (rowSelect)
          newCurrent.Y = FFixedRows;
        else
          newCurrent.X = FFixedCols;
        break;
      case VK_END:
        if (rowSelect)
          newCurrent.Y = FRowCount - 1;
        else
          newCurrent.X = FColCount - 1;
        break;
      case VK_TAB:
        if (!(Shift & ssAlt)) {
          const bool back = Shift & ssShift;
          // Steps over columns that are no tab stops and wraps to the neighbouring row, and from
          // the last row to the first scrolled one. With 4 columns, 1 of them fixed, Tab from (3,
          // 2) leads to (1, 3). Coming round to the starting column ends the search when no column
          // is a stop.
          do {
            if (back) {
              if (--newCurrent.X < FFixedCols) {
                newCurrent.X = FColCount - 1;
                if (--newCurrent.Y < FFixedRows) newCurrent.Y = FRowCount - 1;
              }
            } else if (++newCurrent.X >= FColCount) {
              newCurrent.X = FFixedCols;
              if (++newCurrent.Y >= FRowCount) newCurrent.Y = FFixedRows;
            }
          } while (!TabStops(newCurrent.X) && newCurrent.X != FCurrent.X);
          // Shift means backwards here and must not be taken as a wish to extend the selection.
          moveAnchor = true;
        }
        break;
      case VK_F2: SetEditorMode(true); break;
      default: break;
    }
  }
  const TGridCoord maxTopLeft = CalcMaxTopLeft({FColCount - 1, FRowCount - 1}, DrawInfo);
  // The limit from CalcMaxTopLeft for the last cell stops a page key from scrolling past the final
  // page.
  newTopLeft.X = std::clamp(newTopLeft.X, FFixedCols, std::max(FFixedCols, maxTopLeft.X));
  newTopLeft.Y = std::clamp(newTopLeft.Y, FFixedRows, std::max(FFixedRows, maxTopLeft.Y));
  // The view moves before the cell, so a page key keeps its own scroll distance and FocusCell
  // usually has nothing more to bring into view.
  if (newTopLeft != FTopLeft) MoveTopLeft(newTopLeft.X, newTopLeft.Y);
  newCurrent.X = std::clamp(newCurrent.X, FFixedCols, FColCount - 1);
  newCurrent.Y = std::clamp(newCurrent.Y, FFixedRows, FRowCount - 1);
  if (newCurrent != FCurrent) FocusCell(newCurrent.X, newCurrent.Y, moveAnchor);
}

void TNVclCustomGrid::KeyPress(Char& Key) {
  inherited::KeyPress(Key);
  // Enter switches the editor on and off and is consumed. With a permanently shown editor it is
  // left untouched.
  if (!HasOption(goAlwaysShowEditor) && Key == u'\r') {
    if (FEditorMode)
      HideEditor();
    else
      ShowEditor();
    Key = 0;
  }
}

void TNVclCustomGrid::WMGetDlgCode(TMessage& Message) {
  Message.Result = DLGC_WANTARROWS;
  // With row selection, Tab and characters are not claimed, whatever the other options say.
  if (HasOption(goRowSelect)) return;
  if (HasOption(goTabs)) Message.Result |= DLGC_WANTTAB;
  if (HasOption(goEditing)) Message.Result |= DLGC_WANTCHARS;
}

void TNVclCustomGrid::CMWantSpecialKey(TMessage& Message) {
  VCL_INHERITED(Message);
  // Claims Enter for KeyPress; otherwise the form could take it for its default button.
  if (HasOption(goEditing) && (Message.WParam & 0xFFFF) == VK_RETURN) Message.Result = 1;
}

void TNVclCustomGrid::WMChar(TMessage& Message) {
  const auto ch = static_cast<Char>(Message.WParam & 0xFFFF);
  // Backspace and characters from the space on open the editor with that character. Other control
  // characters, Enter among them, take the inherited way and reach KeyPress.
  if (HasOption(goEditing) && (ch == u'\b' || ch >= u' '))
    ShowEditorChar(ch);
  else
    VCL_INHERITED(Message);
}

// --- Wheel ---

bool TNVclCustomGrid::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (WheelDelta == 0) return false;
  // A delta of 240 makes 2 steps. Small deltas of fine wheels, such as 60, divide to 0 and are
  // raised to 1.
  const Integer notches = std::max(1, std::abs(WheelDelta) / WHEEL_DELTA);
  bool handled = false;
  for (Integer i = 0; i < notches; ++i)
    handled = (WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos)) || handled;
  return handled;
}

bool TNVclCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // Without a current cell the wheel scrolls the view; otherwise it moves the current row, and the
  // view follows when that row leaves it.
  if (Row() == -1 || Col() == -1) {
    if (TopRow() < FRowCount - 1) SetTopRow(TopRow() + 1);
  } else if (Row() < FRowCount - 1) {
    SetRow(Row() + 1);
  }
  // True even at the last row, so the wheel message counts as handled and is not offered
  // elsewhere.
  return true;
}

bool TNVclCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (Row() == -1 || Col() == -1) {
    // Stops at the first scrolled row, as the fixed rows above it are not part of the scrolling.
    if (TopRow() > FFixedRows) SetTopRow(TopRow() - 1);
  } else if (Row() > FFixedRows) {
    SetRow(Row() - 1);
  }
  return true;
}

// --- Focus ---

void TNVclCustomGrid::WMSetFocus(TMessage& Message) {
  VCL_INHERITED(Message);
  // The caret of size 0 the original platform made here only served accessibility tools.
  const HWND from = static_cast<HWND>(Message.WParam);
  // Focus coming back from the grid's own editor is no real entry. The test for null comes first,
  // because with no editor both handles may be null and would look equal.
  if (!from || from != EditorHandle()) {
    InvalidateFocusSelection(true);
    UpdateEdit();
  }
}

void TNVclCustomGrid::WMKillFocus(TMessage& Message) {
  VCL_INHERITED(Message);
  InvalidateFocusSelection(false);
  const HWND to = static_cast<HWND>(Message.WParam);
  // Focus passing to the editor must not hide it, or it would vanish the moment it is entered.
  if (!to || to != EditorHandle()) HideEdit();
}

void TNVclCustomGrid::DoExit() {
  inherited::DoExit();
  // Leaving the control ends the editor mode itself, while the mere loss of the window focus above
  // keeps it.
  if (!HasOption(goAlwaysShowEditor)) HideEditor();
}
