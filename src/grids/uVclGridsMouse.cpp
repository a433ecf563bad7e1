// The grid base's mouse: selecting by dragging, sizing columns and rows at their borders,
// moving them by their fixed cells, the scroll timer, the xor markers and hot tracking.
#include <algorithm>

#include "grids/uVclGrids.h"
#include "sys/system/Saturate.h"
#include "sys/system/MessageMap.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/Graphics.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// WMTimer compares the message's WParam with this id and hands ticks of other timers to the
// inherited handler.
constexpr NativeUInt kScrollTimer = 1;
constexpr UINT kScrollTimerPeriod = 60;
// Separate bits, so WMTimer can join two directions when the pointer is past a corner: right and
// down give 2 + 8 = 10.
constexpr unsigned sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8;

// A Left of -1 stands for no hot block. MouseMove and CMMouseLeave write {-1, -1, -1, -1} to clear
// it, so code that sets the rect must keep to this.
bool HotBlockPresent(const THotTrackCellInfo& h) { return h.Rect.Left != -1; }

// Both ends count as inside, because the rect holds cell indexes and not pixels. The cleared rect
// of -1s therefore contains the cell (-1, -1).
bool InRect(const TGridCoord& c, const TGridRect& r) {
  return c.X >= r.Left && c.X <= r.Right && c.Y >= r.Top && c.Y <= r.Bottom;
}

// A canvas on the window itself for one marker: the markers are drawn between paints, so
// the control's paint canvas is no use. Dotted xor pen of the given width; the grid canvas'
// recorder sees the strokes.
class TMarkerCanvas {
 public:
  TMarkerCanvas(TCustomControl* control, TCanvas* controlCanvas, Integer penWidth)
      : fWnd(control->Handle()), fDC(GetDC(fWnd)), fRelease(TRelease{fWnd, fDC}) {
    fCanvas.SetHandle(fDC);
    fCanvas.SetRecorder(controlCanvas->Recorder());
    fCanvas.Pen()->SetStyle(psDot);
    // With xor, the same stroke drawn a second time restores the pixels. The markers rely on this:
    // they are erased by drawing them again with unchanged positions.
    fCanvas.Pen()->SetMode(pmXor);
    fCanvas.Pen()->SetWidth(penWidth);
  }
  TCanvas* operator->() { return &fCanvas; }

 private:
  struct TRelease {
    HWND Wnd;
    HDC Dc;
    void operator()() const { ReleaseDC(Wnd, Dc); }
  };
  struct TUnbind {
    TCanvas* Canvas;
    void operator()() const { Canvas->SetHandle(nullptr); }
  };
  // Member order matters. Destruction runs backwards, so fUnbind first takes the DC out of the
  // canvas, then the canvas goes, and fRelease gives the DC back last.
  HWND fWnd;
  HDC fDC;
  TScopeExit<TRelease> fRelease;
  TCanvas fCanvas;
  TScopeExit<TUnbind> fUnbind{TUnbind{&fCanvas}};
};

}  // namespace

// --- Borders ---

void TNVclCustomGrid::CalcSizingState(Integer X, Integer Y, TGridState& State, Integer& Index, Integer& SizingPos,
                                      Integer& SizingOfs, TGridDrawInfo& FixedInfo) {
  // State and Index are reset on every call, but SizingPos and SizingOfs are written only when a
  // border is hit, so a caller must look at State first.
  State = gsNormal;
  Index = -1;
  TGridOptions options = FOptions;
  if (ComponentState() & csDesigning) options |= DesignOptionsBoost;
  if (!(options & (GridOpt(goRowSizing) | GridOpt(goColSizing)))) return;
  // Callers pass a FixedInfo already filled by CalcDrawInfo; the beginnings and extents are
  // replaced here by values taken from the edges and the client size.
  FixedInfo.Horz.GridBegin = GetEdgeHorizontal();
  FixedInfo.Vert.GridBegin = GetEdgeVertical();
  FixedInfo.Horz.GridExtent = SatSub(ClientWidth(), GetEdgeHorizontal());
  FixedInfo.Vert.GridExtent = SatSub(ClientHeight(), GetEdgeVertical());
  auto axisState = [&](const TGridAxisDrawInfo& a, Integer pos, TGridState newState) {
    // The grab zone: the line itself when wide, else 7 pixels around it.
    Integer range = a.EffectiveLineWidth, back = 0;
    if (range <= 6) {
      range = 7;
      back = (range - a.EffectiveLineWidth) / 2;
    }
    // Summed in 64 bits, because large extents added up could overflow an Integer before the
    // boundary test stops the loop.
    Int64 line = a.FixedBoundary;
    for (Integer i = a.FirstGridCell; i < a.GridCellCount; ++i) {
      line += a.GetExtent(i);
      if (line > a.GridBoundary) break;
      // line is now where the contents of cell i end, so a hit sizes the cell before the line and
      // not the one after it.
      if (pos >= line - back && pos < line - back + range) {
        State = newState;
        Index = i;
        SizingPos = SatInteger(line);
        // The distance from pointer to line is kept for the drag. Pressing at 98 beside a line at
        // 100 gives 2, which MouseMove adds back so the line does not jump to the pointer.
        SizingOfs = SatSub(line, pos);
        return;
      }
      line += a.EffectiveLineWidth;
    }
    // When the cells reach the far edge, that edge works as a border too. It sizes the cell after
    // the last fully visible one, held to the last cell of the axis.
    if (a.GridBoundary == a.GridExtent && pos >= Int64{a.GridExtent} - back && pos <= a.GridExtent) {
      State = newState;
      Index = std::min(a.LastFullVisibleCell + 1, a.GridCellCount - 1);
      SizingPos = a.GridExtent;
      SizingOfs = SatSub(a.GridExtent, pos);
    }
  };
  // Columns are sized from the band of the fixed rows and rows from the band of the fixed columns,
  // so a press among the data cells does not start a sizing.
  if (X > FixedInfo.Horz.FixedBoundary && (options & GridOpt(goColSizing))) {
    if (Y < FixedInfo.Vert.FixedBoundary) axisState(FixedInfo.Horz, X, gsColSizing);
  } else if (Y > FixedInfo.Vert.FixedBoundary && (options & GridOpt(goRowSizing))) {
    if (X < FixedInfo.Horz.FixedBoundary) axisState(FixedInfo.Vert, Y, gsRowSizing);
  }
}

bool TNVclCustomGrid::Sizing(Integer X, Integer Y) {
  // During a drag the answer comes from the state, since the pointer may have left the grab zone
  // long ago.
  if (FGridState == gsRowSizing || FGridState == gsColSizing) return true;
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  TGridState state;
  Integer index, pos, ofs;
  CalcSizingState(X, Y, state, index, pos, ofs, DrawInfo);
  return state != gsNormal;
}

// --- Markers ---

void TNVclCustomGrid::DrawSizingLine(const TGridDrawInfo& DrawInfo) {
  // One call draws the line and the next erases it, provided FGridState and FSizingPos are the
  // same for both.
  if (!HandleAllocated()) return;
  // The pen width follows the font's resolution: 1 pixel at 96 per inch, 2 at 192.
  TMarkerCanvas c(this, Canvas(), MulDiv(1, Canvas()->Font()->PixelsPerInch(), 96));
  if (FGridState == gsRowSizing) {
    c->MoveTo(0, FSizingPos);
    c->LineTo(DrawInfo.Horz.GridBoundary, FSizingPos);
  } else {
    c->MoveTo(FSizingPos, 0);
    c->LineTo(FSizingPos, DrawInfo.Vert.GridBoundary);
  }
}

// Draws or erases the marker for the drop position, depending on whether it is already on screen.
// FMoveIndex, FMovePos and the scroll position must not change between the two calls of a pair.
void TNVclCustomGrid::DrawMove() {
  if (!HandleAllocated()) return;
  TMarkerCanvas c(this, Canvas(), 5);
  if (FGridState == gsRowMoving) {
    const TRect r = CellRect(0, FMovePos);
    // The marker lies on the side where the row would land. Dragging row 2 to 5 marks the bottom
    // of row 5, dragging it to 1 marks the top of row 1.
    const Integer y = FMoveIndex < FMovePos ? r.Bottom : r.Top;
    c->MoveTo(0, y);
    c->LineTo(ClientWidth(), y);
  } else {
    const TRect r = CellRect(FMovePos, 0);
    const Integer x = FMoveIndex < FMovePos ? r.Right : r.Left;
    c->MoveTo(x, 0);
    c->LineTo(x, ClientHeight());
  }
}

// Moves the drop position of a row or column drag, scrolling by one cell when the mouse is outside
// the scrolled cells. MouseMove calls it while the pointer is over cells, WMTimer on each tick of
// a moving drag.
void TNVclCustomGrid::MoveAndScroll(Integer Mouse, Integer CellHit, TGridDrawInfo& DrawInfo, TGridAxisDrawInfo& Axis,
                                    Integer ScrollBar, const TPoint& MousePoint) {
  if (CellHit == FMovePos) return;
  // At either end of the axis with the mouse beyond it there is nowhere left to go, so the marker
  // is left alone instead of being erased and redrawn.
  if (FMovePos == Axis.FirstGridCell && Mouse < Axis.FixedBoundary) return;
  if (FMovePos == Axis.GridCellCount - 1 && Mouse > Axis.GridBoundary) return;
  // The marker must be erased before any scrolling. Otherwise its pixels would travel with the
  // contents and the next xor would hit another place.
  DrawMove();
  if (Mouse < Axis.FixedBoundary) {
    if (FMovePos > Axis.FixedCellCount) {
      ModifyScrollBar(ScrollBar, SB_LINEUP, 0, false);
      // Painting now keeps a later paint from wiping the new marker, after which the erasing
      // stroke would draw a stray line.
      Update();
      // Callers pass Axis as a part of DrawInfo, so this refresh also renews Axis, and the cell
      // read from it below is the one after the scroll.
      CalcDrawInfo(DrawInfo);
    }
    CellHit = Axis.FirstGridCell;
  } else if (Mouse >= Axis.FullVisBoundary) {
    // Scrolling starts once the marker already sits on the last fully visible cell. Until then it
    // is merely brought there.
    if (FMovePos == Axis.LastFullVisibleCell && FMovePos < Axis.GridCellCount - 1) {
      ModifyScrollBar(ScrollBar, SB_LINEDOWN, 0, false);
      Update();
      CalcDrawInfo(DrawInfo);
    }
    CellHit = Axis.LastFullVisibleCell;
  } else if (CellHit < 0) {
    CellHit = FMovePos;
  }
  const bool ok = ScrollBar == SB_HORZ ? CheckColumnDrag(FMoveIndex, CellHit, MousePoint)
                                       : CheckRowDrag(FMoveIndex, CellHit, MousePoint);
  // A refused position leaves FMovePos as it was, and the marker is redrawn there.
  if (ok) FMovePos = CellHit;
  // Must run whatever the check said, as the counterpart of the erasing call above.
  DrawMove();
}

// --- Press, move, release ---

void TNVclCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  HideEdit();
  if (!(ComponentState() & csDesigning) && (CanFocus() || !GetParentForm(this))) {
    SetFocus();
    // If the grid did not become the active control, the press ends here: the capture is given up
    // and neither a drag nor the inherited handling follows.
    if (!IsActiveControl()) {
      SetMouseCapture(false);
      return;
    }
  }
  // (A double click reaches DblClick through the control's own message handling.)
  if (Button == mbLeft) {
    TGridDrawInfo DrawInfo;
    CalcDrawInfo(DrawInfo);
    // The fields are passed as the results, so a hit on a border starts the sizing drag right
    // here. Otherwise FGridState becomes gsNormal.
    CalcSizingState(X, Y, FGridState, FSizingIndex, FSizingPos, FSizingOfs, DrawInfo);
    if (FGridState != gsNormal) {
      // Puts the first line on screen; the first MouseMove begins by erasing it.
      DrawSizingLine(DrawInfo);
    } else {
      const TGridCoord cell = CalcCoordFromPoint(X, Y, DrawInfo);
      const TPoint pt{X, Y};
      if (cell.X >= FFixedCols && cell.Y >= FFixedRows) {
        // A grid with editing has no drag selection. A press on the current cell opens the editor,
        // a press elsewhere moves the current cell.
        if (HasOption(goEditing)) {
          if (cell == FCurrent) {
            ShowEditor();
          } else {
            MoveCurrent(cell.X, cell.Y, true, true);
            UpdateEdit();
          }
          Click();
        } else {
          FGridState = gsSelecting;
          SetTimer(Handle(), kScrollTimer, kScrollTimerPeriod, nullptr);
          // With Shift the current cell stays and the anchor goes to the pressed cell, so the
          // selection is stretched instead of started anew.
          if (Shift & ssShift)
            MoveAnchor(cell);
          else
            MoveCurrent(cell.X, cell.Y, true, true);
        }
      } else {
        // Saved before HideEditor clears the mode. It is put back below when no drag starts, else
        // by MouseUp at the end of the move.
        FEditorModeBeforeMoving = FEditorMode;
        if (FEditorMode) HideEditor();
        if (HotBlockPresent(FHotTrackCell)) {
          FHotTrackCell.Pressed = true;
          FHotTrackCell.Button = Button;
          InvalidateGridRect(FHotTrackCell.Rect);
        }
        if (HasOption(goRowMoving) && cell.X >= 0 && cell.X < FFixedCols && cell.Y >= FFixedRows) {
          FMoveIndex = FMovePos = cell.Y;
          // A refusal leaves the state at gsNormal, so no marker is drawn and no timer runs.
          if (BeginRowDrag(FMoveIndex, FMovePos, pt)) {
            FGridState = gsRowMoving;
            // Pending paints go first; the xor marker has to lie on finished pixels to be erased
            // cleanly later.
            Update();
            DrawMove();
            SetTimer(Handle(), kScrollTimer, kScrollTimerPeriod, nullptr);
          }
        } else if (HasOption(goColMoving) && cell.Y >= 0 && cell.Y < FFixedRows && cell.X >= FFixedCols) {
          FMoveIndex = FMovePos = cell.X;
          if (BeginColumnDrag(FMoveIndex, FMovePos, pt)) {
            FGridState = gsColMoving;
            Update();
            DrawMove();
            SetTimer(Handle(), kScrollTimer, kScrollTimerPeriod, nullptr);
          }
        }
        if (FGridState == gsNormal) {
          FEditorMode = FEditorModeBeforeMoving;
          UpdateEdit();
        }
      }
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

void TNVclCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  switch (FGridState) {
    case gsSelecting:
    case gsRowMoving:
    case gsColMoving: {
      const TGridCoord cell = CalcCoordFromPoint(X, Y, DrawInfo);
      // One cell past the last fully visible one is accepted, which lets a partly visible cell be
      // reached. For pointers further out, the timer does the scrolling.
      if (cell.X >= FFixedCols && cell.Y >= FFixedRows && cell.X <= DrawInfo.Horz.LastFullVisibleCell + 1 &&
          cell.Y <= DrawInfo.Vert.LastFullVisibleCell + 1) {
        if (FGridState == gsSelecting) {
          if (cell != FAnchor) MoveAnchor(cell);
        } else if (FGridState == gsRowMoving) {
          MoveAndScroll(Y, cell.Y, DrawInfo, DrawInfo.Vert, SB_VERT, {X, Y});
        } else {
          MoveAndScroll(X, cell.X, DrawInfo, DrawInfo.Horz, SB_HORZ, {X, Y});
        }
      }
      break;
    }
    case gsRowSizing:
    case gsColSizing:
      // Erase at the old position, change it, draw at the new one. Moving FSizingPos before the
      // first call would leave the old line behind.
      DrawSizingLine(DrawInfo);
      FSizingPos = SatAdd(FGridState == gsRowSizing ? Y : X, FSizingOfs);
      DrawSizingLine(DrawInfo);
      break;
    case gsNormal:
      if (!(ComponentState() & csDesigning)) {
        const TGridCoord cell = CalcCoordFromPoint(X, Y, DrawInfo);
        if ((HasOption(goFixedRowClick) && cell.Y < FFixedRows) || (HasOption(goFixedColClick) && cell.X < FFixedCols)) {
          // The old block is repainted before its rect is replaced, as afterwards nothing tells
          // where it was.
          if (HotBlockPresent(FHotTrackCell)) InvalidateGridRect(FHotTrackCell.Rect);
          if (!InRect(cell, FHotTrackCell.Rect)) {
            FHotTrackCell.Rect = GetHotTrackRect(cell);
            // Entering another block drops the press, so releasing the button there does not count
            // as a click.
            FHotTrackCell.Pressed = false;
            InvalidateGridRect(FHotTrackCell.Rect);
          }
        } else if (HotBlockPresent(FHotTrackCell)) {
          InvalidateGridRect(FHotTrackCell.Rect);
          FHotTrackCell.Rect = {-1, -1, -1, -1};
          FHotTrackCell.Pressed = false;
        }
      }
      break;
  }
  inherited::MouseMove(Shift, X, Y);
}

void TNVclCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Whatever a handler raises, the grid leaves the drag and the pressed block behind.
  TScopeExit finish([&] {
    // The switch below does not assign FGridState itself, so the kind of drag can still be read
    // here. A second KillTimer after a normal end does no harm.
    if (FGridState == gsSelecting || FGridState == gsRowMoving || FGridState == gsColMoving)
      if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
    FGridState = gsNormal;
    // Cleared here and not earlier, because the gsNormal case below still needs it to recognise a
    // click.
    FHotTrackCell.Pressed = false;
    if (HotBlockPresent(FHotTrackCell)) InvalidateGridRect(FHotTrackCell.Rect);
    inherited::MouseUp(Button, Shift, X, Y);
  });
  TGridDrawInfo DrawInfo;
  switch (FGridState) {
    case gsSelecting:
      // Takes the release point into the selection in case no move was reported for it.
      MouseMove(Shift, X, Y);
      KillTimer(Handle(), kScrollTimer);
      UpdateEdit();
      Click();
      break;
    case gsRowSizing:
    case gsColSizing: {
      CalcDrawInfo(DrawInfo);
      DrawSizingLine(DrawInfo);
      const bool rows = FGridState == gsRowSizing;
      const TGridAxisDrawInfo& a = rows ? DrawInfo.Vert : DrawInfo.Horz;
      // Adds up the cells from the first scrolled one to find where the sized cell begins. With a
      // boundary of 50, LeftCol 1 and columns of 60 plus a line of 1, column 3 starts at 172; a
      // line dropped at 250 makes it 78 wide.
      Int64 start = a.FixedBoundary;
      for (Integer i = rows ? TopRow() : LeftCol(); i < FSizingIndex; ++i) start += Int64{a.GetExtent(i)} + a.EffectiveLineWidth;
      const Integer size = SatSub(FSizingPos, start);
      // A result of 1 or less is dropped and the old size stays, so dragging a border back over
      // its own cell does not hide it.
      if (size > 1) {
        if (rows)
          SetRowHeights(FSizingIndex, size);
        else
          SetColWidths(FSizingIndex, size);
      }
      break;
    }
    case gsRowMoving:
    case gsColMoving: {
      DrawMove();
      KillTimer(Handle(), kScrollTimer);
      const TPoint pt{X, Y};
      const bool rows = FGridState == gsRowMoving;
      // The end-of-drag method is asked even when nothing has moved; the move itself needs both
      // its consent and a new position.
      if ((rows ? EndRowDrag(FMoveIndex, FMovePos, pt) : EndColumnDrag(FMoveIndex, FMovePos, pt)) &&
          FMoveIndex != FMovePos) {
        if (rows)
          MoveRow(FMoveIndex, FMovePos);
        else
          MoveColumn(FMoveIndex, FMovePos);
      }
      FEditorMode = FEditorModeBeforeMoving;
      UpdateEdit();
      break;
    }
    case gsNormal: {
      UpdateEdit();
      CalcDrawInfo(DrawInfo);
      const TGridCoord cell = CalcCoordFromPoint(X, Y, DrawInfo);
      // A click on a fixed cell needs a press that is still valid: MouseDown sets Pressed, and
      // MouseMove clears it when the pointer changes block.
      if (Button == mbLeft && cell.X >= 0 && cell.Y >= 0 && HotBlockPresent(FHotTrackCell) &&
          FHotTrackCell.Pressed &&
          ((HasOption(goFixedColClick) && cell.X < FFixedCols) || (HasOption(goFixedRowClick) && cell.Y < FFixedRows)))
        FixedCellClick(cell.X, cell.Y);
      break;
    }
  }
}

// --- Timer, cancel mode, leaving ---

void TNVclCustomGrid::WMTimer(TMessage& Message) {
  if (Message.WParam != kScrollTimer) {
    VCL_INHERITED(Message);
    return;
  }
  // A tick that was already queued when the drag ended finds another state and is ignored.
  if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving) return;
  TPoint pt;
  // The pointer is asked for on each tick, since a mouse held still outside the cells sends no
  // moves but must keep the scrolling going.
  GetCursorPos(&pt);
  ::ScreenToClient(Handle(), &pt);
  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  const TGridCoord cell = CalcCoordFromPoint(pt.X, pt.Y, DrawInfo);
  switch (FGridState) {
    case gsSelecting: {
      unsigned dir = 0;
      if (pt.X < DrawInfo.Horz.FixedBoundary)
        dir |= sdLeft;
      else if (pt.X > DrawInfo.Horz.FullVisBoundary)
        dir |= sdRight;
      if (pt.Y < DrawInfo.Vert.FixedBoundary)
        dir |= sdUp;
      else if (pt.Y > DrawInfo.Vert.FullVisBoundary)
        dir |= sdDown;
      if (dir) TimedScroll(dir);
      break;
    }
    case gsRowMoving: MoveAndScroll(pt.Y, cell.Y, DrawInfo, DrawInfo.Vert, SB_VERT, pt); break;
    case gsColMoving: MoveAndScroll(pt.X, cell.X, DrawInfo, DrawInfo.Horz, SB_HORZ, pt); break;
    default: break;
  }
}

// Shifts the anchor one cell per tick, and MoveAnchor scrolls it into view. From (4, 7) with right
// and down it goes to (5, 8); an axis already at its end stays put while the other goes on.
void TNVclCustomGrid::TimedScroll(unsigned Direction) {
  TGridCoord anchor = FAnchor;
  if ((Direction & sdLeft) && FAnchor.X > FFixedCols) --anchor.X;
  if ((Direction & sdRight) && FAnchor.X < FColCount - 1) ++anchor.X;
  if ((Direction & sdUp) && FAnchor.Y > FFixedRows) --anchor.Y;
  if ((Direction & sdDown) && FAnchor.Y < FRowCount - 1) ++anchor.Y;
  if (anchor != FAnchor) MoveAnchor(anchor);
}

// Ends a drag without applying it: the marker is erased by a second stroke, the timer stopped, and
// no size, position or event follows.
void TNVclCustomGrid::CancelMode() {
  switch (FGridState) {
    case gsSelecting:
      if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
      break;
    case gsRowSizing:
    case gsColSizing: {
      TGridDrawInfo DrawInfo;
      CalcDrawInfo(DrawInfo);
      DrawSizingLine(DrawInfo);
      break;
    }
    case gsRowMoving:
    case gsColMoving:
      DrawMove();
      if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
      break;
    case gsNormal: break;
  }
  FGridState = gsNormal;
}

void TNVclCustomGrid::WMCancelMode(TMessage& Message) {
  VCL_INHERITED(Message);
  CancelMode();
}

void TNVclCustomGrid::WMCaptureChanged(TMessage& Message) {
  VCL_INHERITED(Message);
  // A drag without the mouse would run its timer on with nobody to end it.
  if (!FReleasingButton && static_cast<HWND>(Message.LParam) != Handle()) CancelMode();
}

void TNVclCustomGrid::WMSetCursor(TMessage& Message) {
  TGridState state = FGridState;
  // While sizing, the test is skipped and the cursor keeps its shape even when the pointer leaves
  // the border. Otherwise the border is looked up into a local state, so that FGridState is not
  // disturbed.
  if (state != gsRowSizing && state != gsColSizing && static_cast<HWND>(Message.WParam) == Handle() &&
      static_cast<int16_t>(Message.LParamLo()) == HTCLIENT) {
    TPoint P;
    GetCursorPos(&P);
    P = ScreenToClient(P);
    TGridDrawInfo DrawInfo;
    CalcDrawInfo(DrawInfo);
    Integer index, pos, ofs;
    CalcSizingState(P.X, P.Y, state, index, pos, ofs, DrawInfo);
  }
  if (state != gsColSizing && state != gsRowSizing) return VCL_INHERITED(Message);
  if (TCustomForm* form = GetParentForm(this); form && form->HandleAllocated())
    GuiBackend().SetCursor(form->Handle(), state == gsColSizing ? crHSplit : crVSplit);
  // A result of 1 tells Windows that the cursor is set and stops further processing.
  Message.Result = 1;
}

void TNVclCustomGrid::WMLButtonUp(TMessage& Message) {
  // If the inherited handling gives up the capture, the resulting WM_CAPTURECHANGED must not
  // cancel the drag that MouseUp is about to finish. The scope exit resets the flag even on an
  // exception.
  FReleasingButton = true;
  TScopeExit atEnd([&] { FReleasingButton = false; });
  VCL_INHERITED(Message);
}

void TNVclCustomGrid::CMCancelMode(TMessage& Message) {
  VCL_INHERITED(Message);
  CancelMode();
}

void TNVclCustomGrid::CMMouseLeave(TMessage& Message) {
  VCL_INHERITED(Message);
  if (HotBlockPresent(FHotTrackCell)) {
    // The rect is needed for the repaint, so it is cleared afterwards.
    InvalidateGridRect(FHotTrackCell.Rect);
    FHotTrackCell.Rect = {-1, -1, -1, -1};
  }
}

void TNVclCustomGrid::FixedCellClick(Integer ACol, Integer ARow) {
  if (OnFixedCellClick) OnFixedCellClick(this, ACol, ARow);
}

