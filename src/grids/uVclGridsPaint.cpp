// The grid base's painting: colours by drawing style, the grid lines, the four cell regions
// with their draw states, edges, focus rectangles, row edge strips, empty areas, the frame
// around the selected record, and what to invalidate when something changes.
#include <algorithm>

#include "grids/uVclGrids.h"
#include "sys/system/Saturate.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/GraphUtil.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Paints the whole grid and decides which parts are painted again after a change. Paint takes its
// colours from PaintColors and its geometry from CalcDrawInfo, then works in layers: outer
// margins, grid lines, cells, row edge strips, focus rectangle, empty areas and the record frame.
// FInternalColor carries the cell colour between these steps, so it is set before the first fill.
// Each cell gets its background or highlight first and its content from DrawCell on top. The
// invalidating methods turn cell ranges into screen rectangles and mostly end in
// InvalidateRectangle.
bool SameRGB(TColor a, TColor b) { return ColorToRGB(a) == ColorToRGB(b); }

// Both ends count, so a rectangle with Left = Right = 3 holds column 3, while one whose Right is
// less than its Left holds nothing.
bool InGridRect(Integer col, Integer row, const TGridRect& r) {
  return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}

// Takes Int64 so that the sums built in DrawAxisLines are narrowed to Integer only here.
Integer Painted(Int64 v) { return PaintedCoord(v); }

// The element's colour when the style gives one other than clNone.
bool ElementColor(const TThemedElementDetails& d, TElementColor which, TColor& out) {
  TColor c = clNone;
  // On failure out stays untouched. Callers load it with their fallback colour first and mostly
  // ignore the result.
  if (!StyleServices()->GetElementColor(d, which, c) || c == clNone) return false;
  out = c;
  return true;
}

// Pressed wins over hot when both are set. A style other than gradient gets the classic parts.
TThemedGrid FixedElement(TGridDrawingStyle style, TGridDrawState state) {
  const bool pressed = state & GridDS(gdPressed), hot = state & GridDS(gdHotTrack);
  if (style == gdsGradient) return pressed ? tgGradientFixedCellPressed : hot ? tgGradientFixedCellHot : tgGradientFixedCellNormal;
  return pressed ? tgClassicFixedCellPressed : hot ? tgClassicFixedCellHot : tgClassicFixedCellNormal;
}

}  // namespace

// Drawing and invalidating code passes its rectangles through here last, so the layout can be
// worked out with saturated coordinates far outside the window.
TRect BoundToWindow(const TRect& r) { return Rect(Painted(r.Left), Painted(r.Top), Painted(r.Right), Painted(r.Bottom)); }

// --- Colours ---

TColor TNVclCustomGrid::GetHighlightColor() {
  switch (FInternalDrawingStyle) {
    case gdsThemed:
      return TStyleManager::IsCustomStyleActive() ? StyleServices()->GetStyleColor(scGrid) : clHighlight;
    case gdsGradient:
      return StyleServices()->GetSystemColor(clHighlight);
    default:
      return clHighlight;
  }
}

// Unlike ElementColor, this and the next three getters return what the style leaves in c without
// testing for clNone. The value put in c beforehand is the fallback.
TColor TNVclCustomGrid::GetLineColor() {
  TColor c = clSilver;
  StyleServices()->GetElementColor(StyleServices()->GetElementDetails(tgCellNormal), ecBorderColor, c);
  return c;
}

TColor TNVclCustomGrid::GetCellColor() {
  TColor c = Color();
  StyleServices()->GetElementColor(StyleServices()->GetElementDetails(tgCellNormal), ecFillColor, c);
  return c;
}

TColor TNVclCustomGrid::GetFixedLineColor() {
  TColor c = clBlack;
  StyleServices()->GetElementColor(StyleServices()->GetElementDetails(tgFixedCellNormal), ecBorderColor, c);
  return c;
}

TColor TNVclCustomGrid::GetFixedCellColor() {
  TColor c = FFixedColor;
  StyleServices()->GetElementColor(StyleServices()->GetElementDetails(tgFixedCellNormal), ecFillColor, c);
  return c;
}

// --- Paint ---

TNVclCustomGrid::TPaintColors TNVclCustomGrid::PaintColors() {
  TCustomStyleServices* style = StyleServices();
  const bool styled = style->Enabled();
  // These values stand wherever the branches below set nothing, for example in the classic look
  // without an enabled style.
  TPaintColors c{clSilver, clBlack, FFixedColor, Color()};
  switch (FInternalDrawingStyle) {
    case gdsThemed:
      c.Line = GetLineColor();
      // The cell colour follows the style only when the control lets the style colour its client
      // area. The line and fixed colours do not depend on that.
      if (StyleElements() & seClient) c.Cell = GetCellColor();
      c.FixedLine = GetFixedLineColor();
      c.Fixed = GetFixedCellColor();
      break;
    case gdsGradient:
      c.Line = 0xF0F0F0;
      c.Fixed = Color();
      // Lines in the colour of the cells would vanish, so they get a shaded tone instead. SameRGB
      // resolves both colours first, so a system colour that happens to have the same RGB value is
      // caught too.
      if (SameRGB(0xF0F0F0, Color())) c.Line = GetShadowColor(0xF0F0F0, -45);
      c.FixedLine = GetShadowColor(0xF0F0F0, -45);
      if (styled) {
        // An enabled style has the last word, but an element without a colour of its own leaves
        // the value worked out above.
        ElementColor(style->GetElementDetails(tgGradientCellNormal), ecBorderColor, c.Line);
        ElementColor(style->GetElementDetails(tgGradientCellNormal), ecFillColor, c.Cell);
        ElementColor(style->GetElementDetails(tgGradientFixedCellNormal), ecBorderColor, c.FixedLine);
        ElementColor(style->GetElementDetails(tgGradientFixedCellNormal), ecFillColor, c.Fixed);
      }
      break;
    case gdsClassic:
      if (SameRGB(clSilver, Color())) c.Line = GetShadowColor(clSilver, -45);
      if (styled) {
        ElementColor(style->GetElementDetails(tgClassicCellNormal), ecBorderColor, c.Line);
        ElementColor(style->GetElementDetails(tgClassicCellNormal), ecFillColor, c.Cell);
        ElementColor(style->GetElementDetails(tgClassicFixedCellNormal), ecBorderColor, c.FixedLine);
        ElementColor(style->GetElementDetails(tgClassicFixedCellNormal), ecFillColor, c.Fixed);
      }
      break;
  }
  return c;
}

void TNVclCustomGrid::Paint() {
  TCanvas* canvas = Canvas();
  TPaintColors colors = PaintColors();
  // Must come before FillEdgeBackground, DrawLines and DrawCells, which are all painted with this
  // colour.
  FInternalColor = colors.Cell;

  TGridDrawInfo DrawInfo;
  CalcDrawInfo(DrawInfo);
  FillEdgeBackground(DrawInfo);
  const TGridAxisDrawInfo &H = DrawInfo.Horz, &V = DrawInfo.Vert;
  // The four regions: fixed or scrolling columns by fixed or scrolling rows. Lines go
  // top left, top right, bottom right, bottom left; cells top left, top right, bottom left,
  // bottom right.
  struct TQuadrant {
    bool ScrollCols, ScrollRows;
  };
  static constexpr TQuadrant kLineOrder[] = {{false, false}, {true, false}, {true, true}, {false, true}};
  static constexpr TQuadrant kCellOrder[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  auto firstCol = [&](const TQuadrant& q) { return q.ScrollCols ? LeftCol() : 0; };
  auto firstRow = [&](const TQuadrant& q) { return q.ScrollRows ? TopRow() : 0; };
  // Gives the pixel area of one region. With GridBegin 0, FixedBoundary 50 and GridBoundary 300,
  // the fixed columns take 0 to 50 and the scrolling ones 50 to 300.
  auto block = [&](const TQuadrant& q) {
    return Rect(q.ScrollCols ? H.FixedBoundary : H.GridBegin, q.ScrollRows ? V.FixedBoundary : V.GridBegin,
                q.ScrollCols ? H.GridBoundary : H.FixedBoundary, q.ScrollRows ? V.GridBoundary : V.FixedBoundary);
  };
  if (H.EffectiveLineWidth > 0 || V.EffectiveLineWidth > 0) {
    // Replaces the line colour from PaintColors, whatever it was, because silver cells need a
    // darker line to show.
    if (SameRGB(FInternalColor, clSilver)) colors.Line = clGray;
    for (const TQuadrant& q : kLineOrder) {
      const bool inner = q.ScrollCols && q.ScrollRows;
      // Only the bottom right region obeys goHorzLine and goVertLine. The other three go by the
      // options for fixed lines.
      const bool horz = inner ? HasOption(goHorzLine) : HasOption(goFixedHorzLine);
      const bool vert = inner ? HasOption(goVertLine) && VertLinesVisible() : HasOption(goFixedVertLine);
      // The top right block takes the scrolling part's colours although its rows are fixed.
      if (q.ScrollCols)
        DrawLines(DrawInfo, horz, vert, firstCol(q), firstRow(q), block(q), colors.Line, FInternalColor);
      else
        DrawLines(DrawInfo, horz, vert, firstCol(q), firstRow(q), block(q), colors.FixedLine, colors.Fixed);
    }
  }

  // Picks the cell sides that get a 3D edge in DrawCells. With both options set, the first pass
  // draws right and bottom and the second left and top. With only goFixedVertLine they are right
  // and left, and with neither no edge is drawn.
  UINT frameFlags1 = 0, frameFlags2 = 0;
  if (HasOption(goFixedVertLine)) frameFlags1 = BF_RIGHT, frameFlags2 = BF_LEFT;
  if (HasOption(goFixedHorzLine)) frameFlags1 |= BF_BOTTOM, frameFlags2 |= BF_TOP;
  for (const TQuadrant& q : kCellOrder) {
    const bool inner = q.ScrollCols && q.ScrollRows;
    const TRect r = block(q);
    // Scrolling columns start FColOffset pixels to the left of their block, so the first one can
    // be partly scrolled out: a block at 50 with an offset of 10 starts at 40.
    DrawCells(DrawInfo, firstCol(q), firstRow(q), q.ScrollCols ? SatSub(r.Left, FColOffset) : r.Left, r.Top, r.Right,
              r.Bottom, inner ? FInternalColor : colors.Fixed, inner ? 0 : GridDS(gdFixed), frameFlags1,
              frameFlags2);
  }

  DrawRowEdges(DrawInfo);

  const bool designing = ComponentState() & csDesigning;
  // With goRowSelect one focus rectangle goes around the whole selection. DrawCells leaves out its
  // rectangle for the single cell in that case.
  if (!designing && HasOption(goRowSelect) && FDefaultDrawing && Focused() && RowSelectFocusRectVisible()) {
    TRect r;
    GridRectToScreenRect(Selection(), r, false);
    if (FInternalDrawingStyle == gdsThemed && !TStyleManager::IsCustomStyleActive()) r = Rect(SatAdd(r.Left, 1), SatAdd(r.Top, 1), SatSub(r.Right, 1), SatSub(r.Bottom, 1));
    // Cell painting can leave the brush clear, so it is made solid again before the focus
    // rectangle.
    canvas->Brush()->SetStyle(bsSolid);
    DrawFocusRectangle(r);
  }

  // FInternalColor outlives the paint. If the style does not colour the client area, the member
  // goes back to the control's own colour once the lines and cells have used it.
  if (!(StyleElements() & seClient)) FInternalColor = Color();
  FillEmptyAreas(DrawInfo);
  if (FrameAroundRecord()) DrawFrameAroundRecord(DrawInfo);
}

// Windows draws its focus rectangle by XOR, so a second call with the same rectangle would wipe
// out the first. Draw it once per paint.
void TNVclCustomGrid::DrawFocusRectangle(TRect R) {
  if (TStyleManager::IsCustomStyleActive() && DoubleBuffered())
    DrawStyleFocusRect(Canvas()->Handle(), R);
  else
    Canvas()->DrawFocusRect(R);
}

void TNVclCustomGrid::FillEdgeBackground(const TGridDrawInfo& DrawInfo) {
  const TGridAxisDrawInfo &H = DrawInfo.Horz, &V = DrawInfo.Vert;
  // Nothing is left to fill when the grid starts at the client corner and its extent reaches both
  // far sides.
  if (H.GridBegin == 0 && V.GridBegin == 0 && H.GridExtent >= ClientWidth() && V.GridExtent >= ClientHeight()) return;
  TCanvas* c = Canvas();
  c->Brush()->SetColor(FInternalColor);
  c->Brush()->SetStyle(bsSolid);
  const Integer w = ClientWidth(), h = ClientHeight();
  // The side strips reach down only to the end of the fixed rows. Beside the scrolling rows,
  // DrawRowEdges paints the strips. The other two run over the full width, above and below the
  // grid.
  for (const TRect& r : {Rect(0, 0, H.GridBegin, V.FixedBoundary), Rect(H.GridExtent, 0, w, V.FixedBoundary),
                         Rect(0, 0, w, V.GridBegin), Rect(0, V.GridExtent, w, h)})
    if (!r.IsEmpty()) c->FillRect(BoundToWindow(r));
}

void TNVclCustomGrid::DrawAxisLines(const TGridDrawInfo& DrawInfo, const TGridAxisDrawInfo& Axis,
                                    const TGridAxisDrawInfo& Cross, bool Vertical, Integer Cell, Integer BlockStart,
                                    Integer BlockEnd, Integer CrossStart, Integer CrossEnd, TColor Color) {
  // Without a line width there is no gap between the cells, and a stroke would land on the cells
  // themselves.
  if (Axis.EffectiveLineWidth == 0) return;
  TCanvas* c = Canvas();
  const Integer width = GetGridLineWidth();
  c->Pen()->SetWidth(width);
  c->Pen()->SetColor(Color);
  c->Pen()->SetStyle(psSolid);
  if (width > 1) {
    // Flat ends: a wide line stops at the block's edge instead of half its width beyond.
    const LOGBRUSH brush{BS_SOLID, static_cast<COLORREF>(ColorToRGB(Color)), 0};
    c->Pen()->SetHandle(ExtCreatePen(PS_GEOMETRIC | static_cast<Cardinal>(PS_SOLID) | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                     static_cast<Cardinal>(width), brush, 0, nullptr));
  }
  // Upper limit for the strokes, taken from the axis that shows more cells. With TopRow 1, one
  // fixed row and last full row 10, the rows give 10 + 1 - 1 + 3 = 13. Usually the stop test at
  // the end of the loop comes first.
  const Integer maxStroke = std::max(DrawInfo.Vert.LastFullVisibleCell + FFixedRows - TopRow(),
                                     DrawInfo.Horz.LastFullVisibleCell + FFixedCols - LeftCol()) +
                            3;
  fStrokePoints.clear();
  Int64 line = Int64{BlockStart} + Axis.EffectiveLineWidth / 2 + Axis.GetExtent(Cell);
  const Int64 stopMajor = Int64{BlockEnd} + Axis.EffectiveLineWidth;
  for (Integer stroke = 0; stroke < maxStroke; ++stroke) {
    if (Vertical) {
      fStrokePoints.push_back({Painted(line), Painted(CrossStart)});
      fStrokePoints.push_back({Painted(line), Painted(CrossEnd)});
    } else {
      fStrokePoints.push_back({Painted(CrossStart), Painted(line)});
      fStrokePoints.push_back({Painted(CrossEnd), Painted(line)});
    }
    // Hidden cells have no stroke of their own.
    Int64 incr;
    // A hidden cell's negative extent cancels the line width: extent -1 with width 1 adds 0, so
    // the loop moves on to the next cell. A cell of extent 0 still adds 1 and gets its stroke. The
    // test against LastFullVisibleCell keeps a run of hidden cells from looping on.
    do {
      ++Cell;
      incr = Int64{Axis.GetExtent(Cell)} + Axis.EffectiveLineWidth;
    } while (incr <= 0 && Cell <= Axis.LastFullVisibleCell);
    line += incr;
    if (line > stopMajor) break;
  }
  // Each stroke is a polyline of its own with two points, so 26 points make 13 counts of 2. All
  // strokes then go out in one call.
  fStrokeCounts.assign(fStrokePoints.size() / 2, 2);
  c->PolyPolyline(fStrokePoints, fStrokeCounts);
}

void TNVclCustomGrid::DrawLines(const TGridDrawInfo& DrawInfo, bool DoHorz, bool DoVert, Integer StartCol,
                                Integer StartRow, const TRect& Block, TColor OnColor, TColor OffColor) {
  // A region without width or height, such as the fixed columns when there are none, has no lines.
  if (Block.Left == Block.Right || Block.Top == Block.Bottom) return;
  auto vertical = [&] {
    // When vertical lines are not visible at all, their gaps are not painted here, not even in
    // OffColor.
    if (VertLinesVisible())
      DrawAxisLines(DrawInfo, DrawInfo.Horz, DrawInfo.Vert, true, StartCol, Block.Left, Block.Right, Block.Top,
                    Block.Bottom, DoVert ? OnColor : OffColor);
  };
  auto horizontal = [&] {
    DrawAxisLines(DrawInfo, DrawInfo.Vert, DrawInfo.Horz, false, StartRow, Block.Top, Block.Bottom, Block.Left,
                  Block.Right, DoHorz ? OnColor : OffColor);
  };
  // Lines that are switched off are still drawn, in the background colour, so that the gaps
  // between cells get filled. The set drawn last wins at the crossings, so with horizontal lines
  // off they go first and cannot cut the vertical ones into pieces.
  if (DoHorz) {
    vertical();
    horizontal();
  } else {
    horizontal();
    vertical();
  }
}

void TNVclCustomGrid::DrawCells(const TGridDrawInfo& DrawInfo, Integer ACol, Integer ARow, Integer StartX,
                                Integer StartY, Integer StopX, Integer StopY, TColor AColor,
                                TGridDrawState IncludeDrawState, UINT FrameFlags1, UINT FrameFlags2) {
  TCanvas* canvas = Canvas();
  // The clip box limits the work to cells that need painting. Rows and columns outside it are
  // still walked, because each position follows from the one before.
  TRect clip;
  GetClipBox(canvas->Handle(), &clip);
  const TGridRect sel = Selection();
  const bool designing = ComponentState() & csDesigning;
  const bool activeControl = IsActiveControl();
  const bool customStyle = TStyleManager::IsCustomStyleActive();
  TRect where;
  where.Top = StartY;
  // A hidden row or column takes no room: with width -1 and lines of 1, Right is Left - 1 and the
  // next Left comes back to the same place. Saturated sums stop at the end of the Integer range
  // instead of wrapping round, which would put far cells back on screen.
  for (Integer row = ARow; where.Top < StopY && row < FRowCount; ++row) {
    where.Left = StartX;
    where.Bottom = SatAdd(where.Top, RowHeights(row));
    for (Integer col = ACol; where.Left < StopX && col < FColCount; ++col) {
      where.Right = SatAdd(where.Left, ColWidths(col));
      // Zero and negative widths are skipped here, though the column still moves the position
      // along below.
      if (where.Right > where.Left && !IntersectRect(where, clip).IsEmpty()) {
        const TRect cell = BoundToWindow(where);
        TGridDrawState state = IncludeDrawState;
        if (InGridRect(col, row, FHotTrackCell.Rect)) {
          // The hot state needs goFixedHotTrack, but the pressed state is set without it.
          if (HasOption(goFixedHotTrack)) state |= GridDS(gdHotTrack);
          if (FHotTrackCell.Pressed) state |= GridDS(gdPressed);
        }
        // Only the active control gives its current cell the focused state, and the system caret
        // is moved to that cell along with it.
        if (activeControl && row == FCurrent.Y && col == FCurrent.X) {
          SetCaretPos(cell.Left, cell.Top);
          state |= GridDS(gdFocused);
        }
        if (InGridRect(col, row, sel)) state |= GridDS(gdSelected);
        const bool focused = state & GridDS(gdFocused);
        // The editor covers a focused cell while it is shown.
        if (!focused || !HasOption(goEditing) || !FEditorMode || designing) {
          if (FDefaultDrawing || designing) {
            // Backgrounds and highlights may change the font colour, so each cell starts again
            // from the grid's own font. Otherwise a selected cell's text colour would carry over
            // to the next one.
            canvas->SetFont(Font());
            // The focused cell of a selection keeps the plain background unless
            // goDrawFocusSelected or goRowSelect is set, which makes it stand out from the other
            // selected cells.
            if ((state & GridDS(gdSelected)) &&
                (!focused || HasOption(goDrawFocusSelected) || HasOption(goRowSelect)))
              DrawCellHighlight(cell, state, col, row);
            else
              DrawCellBackground(cell, AColor, state, col, row, kTitleNormal);
          }
          TRect content = cell;
          // Only the content moves by one pixel. The background has already been painted in the
          // cell's true place.
          if (state & GridDS(gdPressed)) content.Offset(1, 1);
          DrawCell(col, row, content, state);
          // Raised edges belong to classic fixed cells with FCtl3D set. Pressed cells are left out
          // because DrawCellBackground gives them sunken edges.
          if (FDefaultDrawing && (state & GridDS(gdFixed)) && FCtl3D && (FrameFlags1 | FrameFlags2) &&
              FInternalDrawingStyle == gdsClassic && !(state & GridDS(gdPressed))) {
            TRect r = cell;
            // Where one kind of fixed line is off, the edge reaches across its gap. With only
            // goFixedHorzLine, FrameFlags1 lacks BF_RIGHT, so the rectangle grows to the right by
            // the line width.
            if (!(FrameFlags1 & BF_RIGHT))
              r.Right = SatAdd(r.Right, DrawInfo.Horz.EffectiveLineWidth);
            else if (!(FrameFlags1 & BF_BOTTOM))
              r.Bottom = SatAdd(r.Bottom, DrawInfo.Vert.EffectiveLineWidth);
            if (!customStyle) {
              r = BoundToWindow(r);
              TRect r2 = r;
              DrawEdge(canvas->Handle(), r, BDR_RAISEDINNER, FrameFlags1);
              DrawEdge(canvas->Handle(), r2, BDR_RAISEDINNER, FrameFlags2);
            }
          }
          // The single cell gets no rectangle when the whole row has one, when goEditing and
          // goAlwaysShowEditor are both set, or when a custom style already marks the focus
          // through goDrawFocusSelected.
          if (FDefaultDrawing && !designing && focused && !(customStyle && HasOption(goDrawFocusSelected)) &&
              !(HasOption(goEditing) && HasOption(goAlwaysShowEditor)) && !HasOption(goRowSelect)) {
            TRect r = cell;
            if (FInternalDrawingStyle == gdsThemed && !customStyle) r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
            canvas->Brush()->SetStyle(bsSolid);
            DrawFocusRectangle(r);
          }
        }
      }
      where.Left = SatAdd(where.Right, DrawInfo.Horz.EffectiveLineWidth);
    }
    where.Top = SatAdd(where.Bottom, DrawInfo.Vert.EffectiveLineWidth);
  }
}

void TNVclCustomGrid::DrawRowEdges(const TGridDrawInfo& DrawInfo) {
  const Integer edge = GetEdgeHorizontal();
  if (edge <= 0) return;
  TRect clip;
  GetClipBox(Canvas()->Handle(), &clip);
  // Starts below the fixed rows, which get no strips here. FillEdgeBackground and FillEmptyAreas
  // fill the margins beside them.
  Integer top = DrawInfo.Vert.FixedBoundary;
  for (Integer row = TopRow(); top < DrawInfo.Vert.GridBoundary && row < FRowCount; ++row) {
    const Integer h = RowHeights(row);
    // A row of negative height is hidden: it gets no strip and does not move top. A row of height
    // 0 still moves it by the line width.
    if (h >= 0) {
      const Integer bottom = SatAdd(top, h);
      const TRect left = BoundToWindow(Rect(0, top, edge, bottom));
      const TRect right =
          BoundToWindow(Rect(DrawInfo.Horz.GridBoundary, top, SatAdd(DrawInfo.Horz.GridBoundary, edge), bottom));
      if (!IntersectRect(left, clip).IsEmpty()) DrawRowEdge(left, row, true, DrawInfo.Horz.EffectiveLineWidth);
      if (!IntersectRect(right, clip).IsEmpty()) DrawRowEdge(right, row, false, DrawInfo.Horz.EffectiveLineWidth);
      top = SatAdd(bottom, DrawInfo.Vert.EffectiveLineWidth);
    }
  }
}

void TNVclCustomGrid::FillEmptyAreas(const TGridDrawInfo& DrawInfo) {
  const TGridAxisDrawInfo &H = DrawInfo.Horz, &V = DrawInfo.Vert;
  TCanvas* c = Canvas();
  c->Brush()->SetColor(FInternalDrawingStyle == gdsThemed ? GetCellColor() : GetEmptyAreaColor());
  c->Brush()->SetStyle(bsSolid);
  const Integer edge = GetEdgeHorizontal(), w = ClientWidth(), h = ClientHeight();
  auto fill = [c](const TRect& r) {
    if (!r.IsEmpty()) c->FillRect(BoundToWindow(r));
  };
  // There is room to the right of the last column. The first fill starts one edge width further
  // on, so the right-hand strips from DrawRowEdges survive. The other two cover the margins beside
  // the fixed rows.
  if (H.GridBoundary < H.GridExtent) {
    fill(Rect(SatAdd(edge, H.GridBoundary), 0, SatAdd(edge, H.GridExtent), h));
    fill(Rect(0, 0, H.GridBegin, V.FixedBoundary));
    fill(Rect(H.GridBoundary, 0, w, V.FixedBoundary));
  }
  if (V.GridBoundary < V.GridExtent) fill(Rect(0, V.GridBoundary, w, h));
}

void TNVclCustomGrid::DrawFrameAroundRecord(const TGridDrawInfo& DrawInfo) {
  TGridRect sel = Selection();
  // The frame goes around the whole record, so without goRowSelect the selection is widened to all
  // columns.
  if (!HasOption(goRowSelect)) sel.Left = 0, sel.Right = FColCount - 1;
  TRect r;
  GridRectToScreenRect(sel, r, false);
  // Nothing of the selection is on screen, so there is nothing to frame.
  if (r.IsEmpty()) return;
  r.Top = SatSub(r.Top, DrawInfo.Vert.EffectiveLineWidth);
  r.Bottom = SatAdd(r.Bottom, DrawInfo.Vert.EffectiveLineWidth);
  r.Left = 0;
  // Leaves as much room to the right of GridBoundary as GridBegin takes up on the left.
  r.Right = SatAdd(DrawInfo.Horz.GridBegin, DrawInfo.Horz.GridBoundary);
  TCanvas* c = Canvas();
  // A clear brush makes RoundRect draw only the outline; a solid one would paint over the cells.
  // It is set back to solid afterwards.
  c->Brush()->SetStyle(bsClear);
  c->Pen()->SetColor(GetFrameAroundRecordColor());
  c->Pen()->SetWidth(1);
  r = BoundToWindow(r);
  c->RoundRect(r.Left, r.Top, r.Right, r.Bottom, 2, 2);
  c->Brush()->SetStyle(bsSolid);
}

// --- Cell backgrounds and highlights ---

void TNVclCustomGrid::DrawCellBackground(const TRect& ARect, TColor AColor, TGridDrawState AState, Integer ACol,
                                         Integer ARow, TGridTitleState ATitleState) {
  TCanvas* canvas = Canvas();
  TCustomStyleServices* style = StyleServices();
  const bool customStyle = TStyleManager::IsCustomStyleActive();
  const bool fixed = AState & GridDS(gdFixed);
  const bool pressed = AState & GridDS(gdPressed), hot = AState & GridDS(gdHotTrack);
  TRect r = ARect;
  if (FInternalDrawingStyle == gdsThemed && fixed) {
    // The header item is drawn larger than the cell so that it covers the neighbouring lines. With
    // a custom style only the bottom grows, further below.
    if (!customStyle) {
      r.Top -= 1;
      r.Bottom += 1;
    }
    r.Left = std::max(r.Left, 0);
    r.Right += 1;
    if (ARow != 0) {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(AColor);
      // The fixed columns of a row below the title are one block.
      if (ACol == 0) {
        // Cell 0 fills the width of all fixed columns at once: widths of 30 and 20 from Left 0
        // give Right 50, replacing the extra pixel added above. Hidden columns count as 0, and the
        // sum stops growing once it reaches the largest window side.
        Integer w = 0;
        for (Integer i = 0; i < FFixedCols && w < kMaxWindowSide; ++i) w = SatAdd(w, std::max(ColWidths(i), 0));
        r.Right = std::min(SatAdd(r.Left, w), 2 * kMaxWindowSide);
      }
      canvas->FillRect(r);
    } else {
      if (customStyle) r.Bottom += 1;
      const TThemedHeader item = (ATitleState & (kTitlePressed | kTitleHotPressed)) || pressed ? thHeaderItemPressed
                                 : hot                                                      ? thHeaderItemHot
                                                                                            : thHeaderItemNormal;
      const TThemedElementDetails d = style->GetElementDetails(item);
      HDC dc = canvas->Handle();
      // DrawElement may change the device context, so its state is saved and put back around the
      // call. ARect goes along as the clip rectangle and cuts the enlarged item back to the cell.
      const Integer saved = SaveDC(dc);
      style->DrawElement(dc, d, r, &ARect);
      RestoreDC(dc, saved);
      TColor text;
      if (ElementColor(d, ecTextColor, text)) canvas->Font()->SetColor(text);
    }
    // A clear brush lets the text from DrawCell lie over this background without a box of its own.
    canvas->Brush()->SetStyle(bsClear);
    return;
  }
  if (FInternalDrawingStyle == gdsGradient && fixed) {
    // Without fixed lines the gradient grows by a pixel to cover the place where the line would
    // be.
    if (!HasOption(goFixedVertLine)) r.Right += 1;
    if (!HasOption(goFixedHorzLine)) r.Bottom += 1;
    TColor start = FGradientStartColor, end = FGradientEndColor;
    // A pressed cell swaps the two ends of the gradient, a hot one lightens both. Colours given by
    // the style for that state replace these.
    if (pressed)
      std::swap(start, end);
    else if (hot) {
      start = GetHighLightColor(start, 19);
      end = GetHighLightColor(end, 19);
    }
    if (style->Enabled()) {
      const TThemedElementDetails d = style->GetElementDetails(FixedElement(gdsGradient, AState));
      ElementColor(d, ecGradientColor1, start);
      ElementColor(d, ecGradientColor2, end);
      TColor text;
      if (ElementColor(d, ecTextColor, text)) canvas->Font()->SetColor(text);
    }
    GradientFillCanvas(canvas, start, end, r, gdVertical);
    canvas->Brush()->SetStyle(bsClear);
    return;
  }
  TColor color = AColor;
  TThemedElementDetails d;
  const bool styled = style->Enabled();
  if (styled) {
    // Only classic fixed cells get this far. Themed and gradient ones have returned above.
    if (fixed && FInternalDrawingStyle == gdsClassic) {
      d = style->GetElementDetails(FixedElement(gdsClassic, AState));
    } else {
      const bool selected = (AState & GridDS(gdSelected)) && HasOption(goDrawFocusSelected);
      // Both arrays are indexed by the drawing style, so their order must match the enum: classic,
      // themed, gradient.
      const TThemedGrid normal[3] = {tgClassicCellNormal, tgCellNormal, tgGradientCellNormal};
      const TThemedGrid sel[3] = {tgClassicCellSelected, tgCellSelected, tgGradientCellSelected};
      d = style->GetElementDetails((selected ? sel : normal)[FInternalDrawingStyle]);
    }
    if (StyleElements() & seClient) ElementColor(d, ecFillColor, color);
  }
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color);
  canvas->FillRect(r);
  if (pressed && !customStyle) {
    r.Right -= 1;
    r.Bottom -= 1;
    TRect r2 = r;
    DrawEdge(canvas->Handle(), r, BDR_SUNKENINNER, BF_LEFT | BF_TOP);
    DrawEdge(canvas->Handle(), r2, BDR_SUNKENINNER, BF_RIGHT | BF_BOTTOM);
    canvas->Brush()->SetStyle(bsClear);
  }
  TColor text;
  if (styled && (StyleElements() & seFont) && ElementColor(d, ecTextColor, text)) canvas->Font()->SetColor(text);
}

void TNVclCustomGrid::DrawCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow) {
  TCanvas* canvas = Canvas();
  TCustomStyleServices* style = StyleServices();
  const bool customStyle = TStyleManager::IsCustomStyleActive();
  // Index into the arrays below, which are all ordered by drawing style as in DrawCellBackground.
  const Integer s = FInternalDrawingStyle;
  const TThemedGrid plain[3] = {tgClassicCellSelected, tgCellSelected, tgGradientCellSelected};
  const TThemedGrid left[3] = {tgClassicCellRowSelectedLeft, tgCellRowSelectedLeft, tgGradientCellRowSelectedLeft};
  const TThemedGrid center[3] = {tgClassicCellRowSelectedCenter, tgCellRowSelectedCenter,
                                 tgGradientCellRowSelectedCenter};
  const TThemedGrid right[3] = {tgClassicCellRowSelectedRight, tgCellRowSelectedRight, tgGradientCellRowSelectedRight};
  TThemedGrid element = plain[s];
  TRect drawRect = ARect;
  const bool rowSelect = HasOption(goRowSelect) || (AState & GridDS(gdRowSelected));
  if (style->Enabled() && rowSelect) {
    // A selected row is pieced together from a left end, middles and a right end. With one fixed
    // column out of five, column 1 is the left end, 2 and 3 are middles and 4 is the right end. If
    // only one column scrolls, it takes the left end. The extra 4 pixels push the inner borders
    // outside ARect, where the clip rectangle passed to DrawElement cuts them off.
    if (ACol > FFixedCols && ACol < FColCount - 1) {
      element = center[s];
      drawRect.Left -= 4;
      drawRect.Right += 4;
    } else if (ACol == FFixedCols) {
      element = left[s];
      drawRect.Right += 4;
    } else if (ACol == FColCount - 1) {
      element = right[s];
      drawRect.Left -= 4;
    }
  }
  const TThemedElementDetails d = style->GetElementDetails(element);
  TColor text;
  switch (FInternalDrawingStyle) {
    case gdsThemed:
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(customStyle ? style->GetStyleColor(scGrid) : clHighlight);
      canvas->FillRect(ARect);
      // With a custom style the plain fill is the whole highlight. The font colour and the solid
      // brush stay as they are.
      if (customStyle) return;
      style->DrawElement(canvas->Handle(), d, drawRect, &ARect);
      canvas->Font()->SetColor(ElementColor(d, ecTextColor, text) ? text : clHighlightText);
      canvas->Brush()->SetStyle(bsClear);
      return;
    case gdsClassic: {
      TColor fill = clHighlight, font = clHighlightText;
      if (style->Enabled()) {
        ElementColor(d, ecFillColor, fill);
        ElementColor(d, ecTextColor, font);
      }
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(fill);
      canvas->Font()->SetColor(font);
      canvas->FillRect(ARect);
      return;
    }
    case gdsGradient: {
      canvas->Brush()->SetStyle(bsSolid);
      canvas->Brush()->SetColor(style->GetSystemColor(clHighlight));
      canvas->FrameRect(ARect);
      TRect inner = ARect;
      // The gradient then covers all of the frame except what inner leaves free. In a selected row
      // that is the top and bottom, plus the left side of the first scrolling column and the right
      // side of the last, so one frame runs around the row.
      if (rowSelect) {
        inner.Top += 1;
        inner.Bottom -= 1;
        if (ACol == FFixedCols) inner.Left += 1;
        if (ACol == FColCount - 1) inner.Right -= 1;
      } else {
        inner = Rect(inner.Left + 1, inner.Top + 1, inner.Right - 1, inner.Bottom - 1);
      }
      TColor start = GetShadowColor(clHighlight, 45), end = GetShadowColor(clHighlight, 10), font = clHighlightText;
      if (style->Enabled()) {
        ElementColor(d, ecGradientColor1, start);
        ElementColor(d, ecGradientColor2, end);
        ElementColor(d, ecTextColor, font);
      }
      GradientFillCanvas(canvas, start, end, inner, gdVertical);
      canvas->Font()->SetColor(font);
      canvas->Brush()->SetStyle(bsClear);
      return;
    }
  }
}

// --- Background erasing ---

void TNVclCustomGrid::WMEraseBkgnd(TMessage& Message) {
  // Fills the corner where the two scroll bars meet, measured from the outer window size: a width
  // of 300 and a bar of 17 start it at 283.
  const Integer cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc) {
    HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
    ::FillRect(dc, Bounds(Width() - cx, Height() - cy, cx, cy), brush);
    DeleteObject(brush);
  }
  EraseBackground(Message);
  // Tells Windows that the background is done. It is set last so that it replaces whatever result
  // EraseBackground left.
  Message.Result = 1;
}

// --- Invalidation ---

void TNVclCustomGrid::InvalidateRectangle(const TRect& R) {
  if (!HandleAllocated() || R.IsEmpty()) return;
  const TRect r = BoundToWindow(R);
  // No erasing is asked for, since Paint covers the area itself and a separate erase would
  // flicker.
  InvalidateRect(Handle(), &r, false);
}

void TNVclCustomGrid::InvalidateGridRect(const TGridRect& ARect) {
  if (!HandleAllocated()) return;
  TRect r;
  GridRectToScreenRect(ARect, r, true);
  InvalidateRectangle(r);
}

void TNVclCustomGrid::InvalidateCell(Integer ACol, Integer ARow) { InvalidateGridRect({ACol, ARow, ACol, ARow}); }

void TNVclCustomGrid::InvalidateCol(Integer ACol) {
  if (!HandleAllocated()) return;
  InvalidateGridRect({ACol, 0, ACol, VisibleRowCount() + 1});
}

void TNVclCustomGrid::InvalidateRow(Integer ARow) {
  if (!HandleAllocated()) return;
  const TGridRect r{0, ARow, VisibleColCount() + 1, ARow};
  InvalidateGridRect(r);
  // The strips beside the row lie outside its cells, so the cell range alone would leave them
  // stale.
  InvalidateRowEdges(r);
}

void TNVclCustomGrid::InvalidateRowEdges(const TGridRect& ARect) {
  if (!HandleAllocated()) return;
  TRect r;
  GridRectToScreenRect(ARect, r, true);
  const Integer edge = GetEdgeHorizontal();
  // Includes the line above the row.
  const Integer top = SatSub(r.Top, GetGridLineWidth());
  InvalidateRectangle(Rect(0, top, edge, r.Bottom));
  InvalidateRectangle(Rect(ClientWidth() - edge, top, ClientWidth(), r.Bottom));
}

// Covers the edge strips and the lines above and below as well, which is where
// DrawFrameAroundRecord puts its frame.
void TNVclCustomGrid::InvalidateRowFullWidth(const TGridRect& ARect, const TGridDrawInfo& DrawInfo) {
  if (!HandleAllocated()) return;
  TRect r;
  GridRectToScreenRect(ARect, r, true);
  InvalidateRectangle(Rect(0, SatSub(r.Top, DrawInfo.Vert.EffectiveLineWidth), ClientWidth(),
                           SatAdd(r.Bottom, DrawInfo.Vert.EffectiveLineWidth)));
}

namespace {

// The parts covered by exactly one of the two rectangles (at most four); rectangles that do
// not meet are both given whole.
std::vector<TRect> XorRects(const TRect& a, const TRect& b) {
  const TRect i = IntersectRect(a, b);
  if (i.IsEmpty()) return {a, b};
  std::vector<TRect> out;
  // With a = (0, 0, 10, 10) and b = (5, 5, 15, 15) the meeting is (5, 5, 10, 10), and four parts
  // come out: (0, 0, 10, 5), (5, 10, 15, 15), (0, 5, 5, 10) and (10, 5, 15, 10). Each band meets
  // only one source, because only one of them can reach beyond the meeting on a given side.
  const TRect u = UnionRect(a, b);
  // Bands above and below the meeting, then the parts beside it.
  auto add = [&](const TRect& r) {
    for (const TRect& src : {a, b}) {
      const TRect part = IntersectRect(r, src);
      if (!part.IsEmpty()) out.push_back(part);
    }
  };
  add(Rect(u.Left, u.Top, u.Right, i.Top));
  add(Rect(u.Left, i.Bottom, u.Right, u.Bottom));
  add(Rect(u.Left, i.Top, i.Left, i.Bottom));
  add(Rect(i.Right, i.Top, u.Right, i.Bottom));
  return out;
}

}  // namespace

// Call this after the selection has changed, because Selection() is read as the new one. Cells in
// both selections are not repainted: growing from rows 2 to 3 into rows 2 to 4 only touches the
// added part.
void TNVclCustomGrid::SelectionMoved(const TGridRect& OldSel) {
  if (!HandleAllocated()) return;
  TRect oldRect, newRect;
  GridRectToScreenRect(OldSel, oldRect, true);
  GridRectToScreenRect(Selection(), newRect, true);
  if (oldRect == newRect) return;
  for (const TRect& r : XorRects(oldRect, newRect)) InvalidateRectangle(r);
}

void TNVclCustomGrid::InvalidateFocusSelection(bool Focused) {
  // A custom style has the whole control repainted; otherwise the selected cells are enough.
  if (TStyleManager::IsCustomStyleActive())
    Invalidate();
  else
    InvalidateGridRect(Selection());
}
