// The grid's painting: rows rendered into their cached bitmaps and copied to the window, the
// header of the current record's layout, gap indicators, row images, lines and the focus frame,
// in the classic, themed and custom style looks.
#include <algorithm>

#include "controls/iNCLFunc.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/iPmImageListACe.h"
#include "controls/uPmImageListACe.h"
#include "multigrid/uPmMultiGrid.h"
#include "multigrid/uPmMultiGridImpl.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "sys/system/Saturate.h"
#include "sys/data/DataSet.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/Canvas.h"
#include "sys/vcl/gfx/CanvasGuard.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

using enum TPmMultiGridOption;

namespace {

const Char* const kMultiGridUnit = u"source/base/lib/cmpl/uPmMultiGrid";
// Shown in a cell whose text cannot be read.
const Char* const rsCellTextError = u"Chyba!";

// The three looks: Classic without style services, Custom with a custom style active, Themed for
// the rest. The choice is worked out at each call, so a change of style takes effect with the next
// drawing.
enum class TPaintMode { Classic, Themed, Custom };

TPaintMode PaintMode() {
  if (!StyleServices()->Enabled()) return TPaintMode::Classic;
  return TStyleManager::IsCustomStyleActive() ? TPaintMode::Custom : TPaintMode::Themed;
}

// A named colour of the style manager; without a manager (no GUI services) the fallback.
TColor PaintStyleColor(const Char* AName, TColor AFallback) {
  // The fallback also lets the painting run where no style manager exists.
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  return manager ? manager->GetOSTRELColor(AName) : AFallback;
}

TColor MappedSystemColor(TColor AColor) {
  return StyleServices()->Enabled() ? StyleServices()->GetSystemColor(AColor) : AColor;
}


// Binds a canvas to a DC for a scope.
[[nodiscard]] auto CanvasBoundForScope(TCanvas* ACanvas, HDC ADC) {
  ACanvas->SetHandle(ADC);
  // The returned guard must be kept in a variable: dropped at once, it would take the DC from the
  // canvas before anything is drawn.
  return TScopeExit([ACanvas] { ACanvas->SetHandle(nullptr); });
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet: one ending at
// 10 and one starting at 10 give false.
bool PaintRectsMeet(const TRect& A, const TRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

TCustomImageList* NamedImageList(const Char* AName) {
  IPtr<IPmImageListACe> registry;
  IPtr<IPmStyle> style = GetPmStyle();
  // Without a style, or with a style that has no image registry, the result is null and callers
  // draw no image.
  if (!style || style->QueryInterface(IPmImageListACe::IID, registry.out()) != S_OK || !registry) return nullptr;
  return registry->GetImageList(AName);
}

// Image AIndex of a named list centred in R.
void DrawListImage(TCanvas* K, const Char* AListName, Integer AIndex, const TRect& R) {
  TCustomImageList* list = NamedImageList(AListName);
  // An index outside the list draws nothing instead of failing, so a shorter image list is
  // tolerated.
  if (!list || AIndex < 0 || AIndex >= list->Count()) return;
  list->Draw(K, R.Left + (R.Width() - list->Width()) / 2, R.Top + (R.Height() - list->Height()) / 2, AIndex);
}

// Marks for the gap cells of the classic and themed looks; DrawGapCell chooses one from the
// dataset's state and the row's mark. The custom look uses list images instead.
enum TIndicatorGlyph { igNone = -1, igArrow, igEdit, igInsert, igDot, igArrowDot };

// An offset in pixels from the glyph's centre; one byte each is enough for these small shapes.
struct TGlyphPoint {
  int8_t X, Y;
};
// Each stroke: its point count, then its points.
void DrawIndicatorGlyph(TCanvas* K, const TRect& R, TIndicatorGlyph AKind) {
  if (AKind == igNone) return;
  TCanvasGuard keep(K, cpPenColor | cpBrushStyle);
  K->Pen()->SetMode(pmCopy);
  K->Pen()->SetStyle(psSolid);
  K->Pen()->SetColor(clBtnText);
  // The centre is moved by one pixel: a cell from 0 to 12 gives 7. All strokes are measured from
  // this point.
  const Integer x = R.Left + (R.Right - R.Left) / 2 + 1;
  const Integer y = R.Top + (R.Bottom - R.Top) / 2 + 1;
  // The first point moves the pen and the rest draw lines. LineTo leaves out its end point, so a
  // stroke from -4 to -2 colours two pixels, -4 and -3.
  auto stroke = [&](std::initializer_list<TGlyphPoint> pts) {
    bool first = true;
    for (const TGlyphPoint& p : pts) {
      if (first)
        K->MoveTo(x + p.X, y + p.Y);
      else
        K->LineTo(x + p.X, y + p.Y);
      first = false;
    }
  };
  switch (AKind) {
    case igArrow:
      // Five upright strokes, each a pixel shorter at both ends, fill a triangle pointing right:
      // the first runs from y-5 to y+4, the last from y-1 to y.
      for (int i = 0; i <= 4; ++i)
        stroke({{static_cast<int8_t>(i - 2), static_cast<int8_t>(i - 5)}, {static_cast<int8_t>(i - 2), static_cast<int8_t>(4 - i)}});
      break;
    case igEdit:
      // Two pairs of short bars joined by a stem make a text cursor.
      stroke({{-4, -5}, {-2, -5}});
      stroke({{-4, 3}, {-2, 3}});
      stroke({{-1, -5}, {1, -5}});
      stroke({{-1, 3}, {1, 3}});
      stroke({{-2, -4}, {-2, 3}});
      break;
    case igInsert:
      // A horizontal, an upright and two diagonal strokes cross in a star.
      stroke({{-5, -1}, {2, -1}});
      stroke({{-2, -4}, {-2, 3}});
      stroke({{-4, -3}, {1, 2}});
      stroke({{-4, 1}, {1, -4}});
      break;
    case igDot:
      stroke({{-3, -3}, {-1, -3}});
      stroke({{-4, -2}, {0, -2}});
      stroke({{-5, -1}, {1, -1}});
      stroke({{-5, 0}, {1, 0}});
      stroke({{-4, 1}, {0, 1}});
      stroke({{-3, 2}, {-1, 2}});
      break;
    case igArrowDot:
      stroke({{-3, -5}, {2, 0}, {-4, 6}});
      stroke({{-3, -2}, {-5, 0}, {-1, 0}, {-4, 3}});
      stroke({{-4, -1}, {-1, -1}});
      stroke({{-4, 1}, {-1, 1}});
      break;
    default:
      break;
  }
}

// The pixel at X2 is left out, so callers that want it coloured pass one more. VLine does the same
// with Y2.
void HLine(TCanvas* K, Integer Y, Integer X1, Integer X2) {
  K->MoveTo(X1, Y);
  K->LineTo(X2, Y);
}
void VLine(TCanvas* K, Integer X, Integer Y1, Integer Y2) {
  K->MoveTo(X, Y1);
  K->LineTo(X, Y2);
}

}  // namespace

// Gives the image index for the custom look, -1 for none. While a record is inserted just the
// current row is marked, with 5 or 7; otherwise just selected rows are: 0 or 2 for the current
// one, 1 or 3 for others, the lower number with the focus.
Integer TPmMultiGrid::IndicatorImage(bool AInserting, bool ACurrent, bool ASelected, bool AFocused) {
  if (AInserting) return ACurrent ? (AFocused ? 5 : 7) : -1;
  if (!ASelected) return -1;
  if (ACurrent) return AFocused ? 0 : 2;
  return AFocused ? 1 : 3;
}

// --- Colours ---

TColor TPmMultiGridColors::GetBackgroundColor() {
  return PaintStyleColor(u"acl_GridBackgroundColor", clWindow);
}

TColor TPmMultiGridColors::GetColorForHorizontalLineRow(bool ARowLine) {
  // The line colours of the style apply to the custom look alone; the other two looks share one
  // system colour, whatever ARowLine says.
  if (PaintMode() != TPaintMode::Custom) return clBtnShadow;
  return ARowLine ? PaintStyleColor(u"acl_MultiGridExtLineColor", clBtnShadow)
                  : PaintStyleColor(u"acl_GridLineColor", clBtnShadow);
}

TColor TPmMultiGridColors::GetFocusedRowFrameColor(bool AFocused) {
  return AFocused ? PaintStyleColor(u"acl_ActiveFrameAroundRecordHavingFocus", clHighlight)
                  : PaintStyleColor(u"acl_InactiveFrameAroundRecordHavingFocus", clBtnShadow);
}

TColor TPmMultiGridColors::GetHeaderFontColor(bool AFocused, bool AHot) {
  // The hot colour needs the focus as well, so the selected column's header goes back to the
  // standard font colour when the focus leaves.
  return AFocused && AHot ? PaintStyleColor(u"acl_MultigridHotHeaderFont", clHighlightText)
                          : PaintStyleColor(u"acl_MultigridStandardHeaderFont", clWindowText);
}

// Picks the three colours from the row's state. The custom look works by colour names, chosen in
// pairs so that font and background stay matched; the other looks use system colours. AForcedRO
// stands for a read-only cell in a grid that may be edited, AIsGap for the cell left of the row.
void TPmMultiGridColors::GetColorsForRow(bool AReadOnly, bool AFocused, bool AIsActive, bool AIsSelect,
                                                      bool AForcedRO, bool AIsGap, TColor& ABrushColor,
                                                      TColor& APenColor, TColor& AFontColor) {
  if (PaintMode() == TPaintMode::Custom) {
    const Char* font;
    const Char* back;
    if (AIsActive) {
      // In an editable grid the gap cell of a selected current row takes the unselected colours
      // while the grid has the focus.
      if (AFocused && (!AIsSelect || (!AReadOnly && AIsGap))) {
        font = u"acl_ActiveRecordHavingFocusFont", back = u"acl_ActiveRecordHavingFocusBack";
      } else if (AFocused) {
        font = u"acl_ActiveSelectedRecordHavingFocusFont", back = u"acl_ActiveSelectedRecordHavingFocusBack";
      } else if (!AIsSelect) {
        font = u"acl_ActiveRecordWithoutFocusFont", back = u"acl_ActiveRecordWithoutFocusBack";
      } else {
        font = u"acl_ActiveSelectedRecordWithoutFocusFont", back = u"acl_ActiveSelectedRecordWithoutFocusBack";
      }
    } else if (!AIsSelect) {
      font = u"acl_InactiveRecordWithoutFocusFont", back = u"acl_InactiveRecordWithoutFocusBack";
    } else if (AFocused) {
      font = u"acl_InactiveSelectedRecordHavingFocusFont", back = u"acl_InactiveSelectedRecordHavingFocusBack";
    } else {
      font = u"acl_InactiveSelectedRecordWithoutFocusFont", back = u"acl_InactiveSelectedRecordWithoutFocusBack";
    }
    // Overrides the pair chosen above: on the current row of an editable grid a read-only cell
    // looks the same whether the row is selected or not.
    if (!AReadOnly && AIsActive && AForcedRO) {
      if (AFocused)
        font = u"acl_ActiveRecordEditReadOnlyHavingFocusFont", back = u"acl_ActiveRecordEditReadOnlyHavingFocusBack";
      else
        font = u"acl_ActiveRecordEditReadOnlyWithoutFocusFont", back = u"acl_ActiveRecordEditReadOnlyWithoutFocusBack";
    }
    AFontColor = PaintStyleColor(font, clWindowText);
    ABrushColor = PaintStyleColor(back, clWindow);
    APenColor = AReadOnly ? PaintStyleColor(u"acl_ActiveRecordEditReadOnlyWithoutFocusBack", clBtnFace)
                          : PaintStyleColor(u"acl_ActiveSelectedRecordWithoutFocusBack", cl3DLight);
    return;
  }
  // A read-only grid highlights its whole current row while focused; an editable one keeps the
  // window colour there unless the cell is read-only or the row selected.
  if (AReadOnly) {
    if (AIsActive && AFocused) {
      ABrushColor = MappedSystemColor(clHighlight);
      AFontColor = MappedSystemColor(clHighlightText);
    } else if (AIsActive || !AIsSelect) {
      ABrushColor = cl3DLight, AFontColor = clWindowText;
    } else {
      ABrushColor = clInactiveCaption, AFontColor = clInactiveCaptionText;
    }
  } else if (AIsActive) {
    // Being read-only comes before being selected, so a read-only cell of a selected current row
    // stays light.
    ABrushColor = AForcedRO ? cl3DLight : AIsSelect ? clInactiveCaption : clWindow;
    AFontColor = clWindowText;
  } else if (AIsSelect) {
    ABrushColor = clInactiveCaption, AFontColor = clInactiveCaptionText;
  } else {
    ABrushColor = clWindow, AFontColor = clWindowText;
  }
  APenColor = AReadOnly ? clBtnFace : cl3DLight;
}

void TPmMultiGrid::GetRowColors(Integer ARow, bool AHeader, TColor& ABrush, TColor& APen, TColor& AFont,
                                bool AForcedRO, bool AIsGap) {
  TDataSet* ds = FGridLink->DataSet();
  // The selection is asked for just with multi-selection on and a dataset that has records;
  // otherwise the row counts as not selected.
  const bool select = MultiSelect() && ds && !ds->IsEmpty() && IsRowSelected(ARow);
  TPmMultiGridColors::GetColorsForRow(FReadOnly, IsGridFocused(), ARow == FRowIndex, select, AForcedRO, AIsGap, ABrush,
                                      APen, AFont);
  // The header takes over the row's pen and font colours, and just the background is replaced.
  if (AHeader) ABrush = TPmMultiGridColors::GetBackgroundColor();
}

TColor TPmMultiGrid::FocusFrameColor() { return TPmMultiGridColors::GetFocusedRowFrameColor(IsGridFocused()); }

TColor TPmMultiGrid::HeaderFontColor(bool AHot) {
  return TPmMultiGridColors::GetHeaderFontColor(IsGridFocused(), AHot);
}

// --- Marking rows for repainting ---

void TPmMultiGrid::RepaintGrid() {
  // Invalidating alone would copy the cached bitmaps to the window again, so the rows are
  // refreshed first.
  if (FActiveRows) FActiveRows->Refresh();
  Invalidate();
}

void TPmMultiGrid::RepaintRow(Integer ARow) {
  // A row without a cached entry is just invalidated. The window counts display rows, hence the
  // conversion for the header.
  if (FActiveRows && FActiveRows->GetExists(ARow)) FActiveRows->GetRows(ARow)->SetDirty(true);
  InvalidateRow(DisplayRow(ARow));
}

void TPmMultiGrid::RepaintCurrentRow() { RepaintRow(FRowIndex); }

void TPmMultiGrid::RepaintSelectedRows() {
  TDataSet* ds = FGridLink->DataSet();
  if (!MultiSelect() || !ds || ds->IsEmpty()) return;
  for (Integer i = 0; i < FDataRowCount; ++i)
    if (IsRowSelected(i)) RepaintRow(i);
}

// --- The paint pass ---

void TPmMultiGrid::PaintWindow(HDC DC) {
  // The pass works from back to front: data rows and header are copied from bitmaps, then gap
  // cells, row images, lines and the focus frame are drawn on the window, and the area below the
  // rows is filled. Changing the order would let one step wipe another.
  if (!DC) return;
  // The update rectangle as is: rows and cells outside it keep their pixels.
  TRect update;
  // A missing or empty update rectangle means the whole client area, so a pass not caused by an
  // invalid region still draws everything.
  if (!HandleAllocated() || !GetUpdateRect(Handle(), &update, false) || update.IsEmpty()) update = GetClientRect();
  FPaintRect = update;

  const TColor L = TPmMultiGridColors::GetColorForHorizontalLineRow(true);
  const bool headers = HasOption(goHeaders);
  // The smaller count keeps the loops within the cached rows when more data rows are reported than
  // are held.
  const Integer rows = std::min(FDataRowCount, FActiveRows->Count());
  {
    auto bound = CanvasBoundForScope(FCanvas, DC);
    {
      TDataLink* link = FGridLink->Active() ? FGridLink : nullptr;
      // Rendering moves the link through the records; the scope puts its active record back before
      // the header is drawn.
      TActiveRecordScope keep(link, link ? link->ActiveRecord() : 0);
      for (Integer i = 0; i < rows; ++i) {
        if (link) link->SetActiveRecord(i);
        if (PaintRectsMeet(RowRect(DisplayRow(i)), FPaintRect)) PaintDataRow(DC, i);
      }
    }
    if (headers) PaintHeaderRow(DC);
    // The copies are done by now; from here on drawing goes straight to the window.
    FActiveRows->ReleaseWorkDC();
    // Indicators and row images after the copies, which would wipe them.
    if (HasOption(goGap)) {
      if (headers) PaintGapCell(DC, 0);
      for (Integer i = 0; i < rows; ++i) PaintGapCell(DC, DisplayRow(i));
    }
    if (ImageStrip() > 0) {
      if (headers) PaintImageCell(DC, 0);
      for (Integer i = 0; i < rows; ++i) PaintImageCell(DC, DisplayRow(i));
    }
    FCanvas->SetHandle(DC);
    // The gap and image cells drawn just before may have left other pen settings, so the pen is
    // set up anew for the lines.
    FCanvas->Pen()->SetMode(pmCopy);
    FCanvas->Pen()->SetStyle(psSolid);
    if (headers && (HasOption(goRowLines) || HasOption(goFixRowLines))) {
      TRect H = RowCellsRect(0);
      FCanvas->Pen()->SetColor(L);
      FCanvas->Pen()->SetWidth(1);
      // With goFixRowLines alone, the header line is drawn one pixel higher, inside the header
      // row.
      if (!HasOption(goRowLines)) H.Bottom -= 1;
      H.Left = EdgeLeft();
      HLine(FCanvas, H.Bottom, H.Left, H.Right);
      DrawEdgeLineSegments(H, 0, true);
    }
    if (HasOption(goRowLines)) {
      for (Integer j = 0; j < rows; ++j) {
        TRect H = RowCellsRect(DisplayRow(j));
        FCanvas->Pen()->SetColor(L);
        FCanvas->Pen()->SetWidth(1);
        // With style services the line also runs under the gap and image strips; in the classic
        // look it starts at the cells, as the fixed cells there have lines of their own.
        if (StyleServices()->Enabled()) H.Left = EdgeLeft();
        HLine(FCanvas, H.Bottom, H.Left, H.Right);
        DrawEdgeLineSegments(H, j, false);
      }
    }
    if (headers && HasOption(goFixRowLines) && !FCtl3D) {
      const TRect H = RowRect(0);
      TColor c = L;
      // In the custom look this line takes a light or window colour by FReadOnly instead of the
      // line colour used above.
      if (PaintMode() == TPaintMode::Custom) c = FReadOnly ? cl3DLight : clWindow;
      FCanvas->Pen()->SetColor(c);
      FCanvas->Pen()->SetWidth(1);
      HLine(FCanvas, H.Bottom, H.Left, H.Right);
    }
    // Comes after the row lines, so that they do not cut through the frame.
    DrawFocusFrame();
    TRect below = GetClientRect();
    // The display row just past the last data row gives the top of the empty area, which no bitmap
    // covers.
    below.Top = RowRect(DisplayRow(FDataRowCount)).Top;
    if (HasOption(goRowLines)) below.Bottom += 1;
    if (PaintRectsMeet(below, FPaintRect)) {
      HBRUSH brush = CreateSolidBrush(
          static_cast<COLORREF>(ColorToRGB(PaintStyleColor(u"acl_InactiveRecordWithoutFocusBack", clWindow))));
      FillRect(DC, below, brush);
      DeleteObject(brush);
    }
  }
  // Left until the canvas is unbound and the drawing is over: new column widths rebuild the
  // layouts this pass was using.
  UpdateScrollBar();
  ApplyAutoSizeWidths();
}

void TPmMultiGrid::PaintDataRow(HDC DC, Integer I) {
  // The index chooses the bitmap that RenderRow draws into and BitBlt copies from, so it has to be
  // set before both.
  FActiveRows->SetWorkBitmapIndex(I);
  // The current row is rendered in every pass that reaches it; the others are copied from their
  // cached bitmap unless marked dirty.
  if (I == FRowIndex || FActiveRows->GetRows(I)->Dirty()) RenderRow(I, false, I == FRowIndex);
  const TRect r = RowRect(DisplayRow(I));
  BitBlt(DC, 0, r.Top, ClientWidth(), FRowHeight, FActiveRows->GetWorkDC(), 0, 0, SRCCOPY);
}

void TPmMultiGrid::PaintHeaderRow(HDC DC) {
  // Index -1 chooses the header's bitmap. It is rendered with the current row's index because the
  // header shows that row's layout.
  FActiveRows->SetWorkBitmapIndex(-1);
  RenderRow(FRowIndex, true, false);
  const TRect r = RowRect(0);
  BitBlt(DC, 0, r.Top, ClientWidth(), FRowHeight, FActiveRows->GetWorkDC(), 0, 0, SRCCOPY);
}

// --- Rows and cells ---

void TPmMultiGrid::RenderRow(Integer ARow, bool AHeader, bool AIsCurrent) {
  TCanvas* K = FActiveRows->Canvas();
  const TPaintMode mode = PaintMode();
  const Integer G = GapSize();
  // Coordinates within the row's bitmap, whose top is 0; O below is the same row's place on the
  // window.
  const TRect C{CellsLeft(), 0, RowRight(), FRowHeight};
  // Without a current row the header is rendered with -1: it then has no layout and gets just its
  // background.
  const bool known = ARow >= 0 && ARow < FActiveRows->Count();
  // A dirty row is drawn whole, as its bitmap is clean afterwards; so is the header, whose
  // bitmap is made anew for every pass and copied whole.
  const bool whole = AHeader || (known && FActiveRows->GetRows(ARow)->Dirty());
  K->Brush()->SetStyle(bsSolid);
  TColor brush, pen, font;
  GetRowColors(ARow, AHeader, brush, pen, font, false, false);
  K->Brush()->SetColor(brush);
  K->Pen()->SetColor(pen);
  K->Font()->SetColor(font);
  // Fills the cell area at once, so space that no column covers has the row's colour too.
  K->FillRect(C);
  const TRect O = AHeader ? RowCellsRect(0) : RowCellsRect(DisplayRow(ARow));
  const IPmColumnList* Lst = known ? GetLayouts(FActiveRows->GetRows(ARow)->Layout()) : nullptr;
  if (Lst) {
    bool marked = false;
    TDataSet* ds = FGridLink->DataSet();
    if (!AHeader && MultiSelect() && ds && !ds->IsEmpty()) {
      // The selection is asked for the link's current record, so the link stands on this row for
      // the question and goes back afterwards.
      TActiveRecordScope at(FGridLink, ARow);
      marked = CurrentRecordSelected();
    }
    // Every cell starts from the row's font: what a handler set for one does not leak.
    TOwned<TFont> rowFont(New<TFont>());
    rowFont->Assign(K->Font());
    bool first = true;
    for (TPmMultiGridCustomColumn* col : *Lst) {
      if (!col->Visible()) continue;
      // Cut at a window's side beyond the row: a column may be as wide as Integer, and what
      // the cell's painting adds to its edges must not wrap.
      const TRect Q{PaintedCoord(Int64{C.Left} + col->Left()), PaintedCoord(Int64{C.Top} + col->Top()),
                    PaintedCoord(Int64{C.Left} + col->Left() + col->Width()),
                    PaintedCoord(Int64{C.Top} + col->Top() + col->Height())};
      // The bitmap is copied to the window's left side, so just the vertical position has to be
      // moved for the comparison.
      const TRect onWindow{Q.Left, SatAdd(Q.Top, O.Top), Q.Right, SatAdd(Q.Bottom, O.Top)};
      // A current row that is not dirty gets just the cells in the update rectangle. The fill
      // above has blanked the rest in its bitmap, so a row that stops being current must be marked
      // dirty before it is copied from the cache.
      if (whole || PaintRectsMeet(onWindow, FPaintRect)) {
        if (AHeader) {
          RenderHeaderCell(K, col, first, C, Q);
        } else {
          K->Font()->Assign(rowFont.get());
          RenderCell(K, col, ARow, marked, Q, AIsCurrent);
        }
      }
      // Cleared after the first visible column, drawn or not; the classic header fills the whole
      // row area with that one.
      first = false;
    }
    K->Font()->Assign(rowFont.get());
  }
  K->Brush()->SetStyle(bsSolid);
  K->Brush()->SetColor(AHeader ? TPmMultiGridColors::GetBackgroundColor() : brush);
  // The three fills cover the strips for gap and images and the two edges outside the cells, so no
  // pixels of an earlier drawing stay in the bitmap.
  K->FillRect(TRect{EdgeLeft(), 0, CellsLeft(), FRowHeight});
  K->FillRect(TRect{0, 0, EdgeLeft(), FRowHeight});
  K->FillRect(TRect{C.Right, 0, C.Right + EdgeRight(), FRowHeight});
  // In the custom look the indicator becomes part of the bitmap, drawn over the strip filled just
  // above; PaintGapCell then draws nothing.
  if (mode == TPaintMode::Custom && !AHeader && G > 0) {
    TDataSet* ds = FGridLink->DataSet();
    const Integer image = IndicatorImage(ds && ds->State() == dsInsert, ARow == FRowIndex, IsRowSelected(ARow),
                                         IsGridFocused());
    if (image >= 0) DrawListImage(K, u"GridIndicators", image, TRect{EdgeLeft(), 0, SatAdd(EdgeLeft(), G), FRowHeight});
  }
  if (mode == TPaintMode::Custom && AHeader && HasOption(goHeaders) && HasSeveralLines() && !IsDesigning()) {
    // A square of 16 pixels centred left of the cells: with a row height of 24 it runs from 4 to
    // 20.
    const TRect button{SatInteger((Int64{CellsLeft()} - 16) / 2), (FRowHeight - 16) / 2, SatInteger((Int64{CellsLeft()} - 16) / 2 + 16),
                       (FRowHeight - 16) / 2 + 16};
    K->Brush()->SetColor(TPmMultiGridColors::GetBackgroundColor());
    K->FillRect(button);
    if (TCustomImageList* list = NamedImageList(u"GridsImages2020")) {
      // Image 0 stands for all lines shown, image 1 for a single one.
      const Integer index = fVisibleLine < 0 ? 0 : 1;
      if (index < list->Count()) list->Draw(K, button.Left, button.Top, index);
    }
  }
  // The header is rendered with the current row's index, so it must not mark that row clean.
  if (!AHeader && known) FActiveRows->GetRows(ARow)->SetDirty(false);
}

// Draws one cell, with the link already on the row's record. Row colours come first; then handlers
// may change the background, the font and the alignment, in this order, before the text is drawn
// and fills the cell.
void TPmMultiGrid::RenderCell(TCanvas* K, TPmMultiGridCustomColumn* AColumn, Integer ARow, bool AMarked,
                              const TRect& ARect, bool AIsCurrent) {
  PM_ASSERT(K != nullptr, kMultiGridUnit);
  PM_ASSERT(AColumn != nullptr, kMultiGridUnit);
  TColor brush, pen, font;
  GetRowColors(ARow, false, brush, pen, font, AColumn->ReadOnly(), false);
  K->Brush()->SetStyle(bsSolid);
  K->Brush()->SetColor(brush);
  K->Pen()->SetColor(pen);
  K->Font()->SetColor(font);
  if (OnGetBackgroundCellColor) {
    TColor c = K->Brush()->Color();
    // The handler starts from the row's colour, and the next one below from whatever this one
    // left.
    OnGetBackgroundCellColor(this, AColumn, ARow, AMarked, AIsCurrent, c);
    K->Brush()->SetColor(c);
  }
  if (OnGetBackgroundColor) {
    // With this handler set, the cell and the pixel column right of it are filled before it is
    // asked. Its colour then shows through the text's fill, which covers ARect alone.
    K->FillRect(TRect{ARect.Left, ARect.Top, ARect.Right + 1, ARect.Bottom});
    TColor c = K->Brush()->Color();
    OnGetBackgroundColor(this, AColumn, ARow, AMarked, AIsCurrent, c);
    K->Brush()->SetColor(c);
  } else {
    // The text's own fill covers the cell in the same colour: only the column right of it.
    K->FillRect(TRect{ARect.Right, ARect.Top, ARect.Right + 1, ARect.Bottom});
  }
  // A separate variable for the handlers: if it comes back null the cell's own column is used
  // again, and if it names another column, alignment and text come from that one.
  TPmMultiGridCustomColumn* column = AColumn;
  if (OnGetCellFontProps) {
    TFont* f = K->Font();
    OnGetCellFontProps(this, column, f);
  }
  TAlignment alignment = taLeftJustify;
  bool use = false;
  if (OnGetCellAlignment) OnGetCellAlignment(this, column, alignment, use);
  if (!column) column = AColumn;
  // A handler that sets use decides the alignment. Otherwise the column's own counts if it has a
  // field, and a cell with neither starts its text 2 pixels in.
  if (!use && column->Field()) {
    alignment = column->Alignment();
    use = true;
  }
  String text;
  // A field that fails to give its text spoils just its own cell and not the whole pass.
  try {
    text = column->DisplayText();
  } catch (const Exception&) {
    text = rsCellTextError;
  }
  Integer x = 2;
  if (use) {
    switch (alignment) {
      case taLeftJustify: x = K->TextWidth(u" "); break;
      // In a cell 100 wide, a text of 40 with a space of 4 starts at 56. A text wider than the
      // cell gets a negative start, and its beginning is cut.
      case taRightJustify: x = ARect.Width() - K->TextWidth(text) - K->TextWidth(u" "); break;
      case taCenter: x = (ARect.Width() - K->TextWidth(text)) / 2; break;
    }
  }
  // Measured on a fixed letter and not on the text, so all cells of the same height and font share
  // one line.
  const Integer y = (ARect.Height() - K->TextHeight(u"W")) / 2;
  K->TextRect(ARect, ARect.Left + x, ARect.Top + y, text);
  K->Font()->SetStyle(Font()->Style());
}

namespace {

void RenderThemedHeaderCell(TPmMultiGrid& G, TCanvas* K, const String& T, bool AHot, TAlignment AAlignment,
                            const TRect& ARect) {
  // One pixel wider and taller than the cell, to lie under the lines drawn at its right and
  // bottom.
  const TRect R{ARect.Left, ARect.Top, ARect.Right + 1, ARect.Bottom + 1};
  TCustomStyleServices* styles = StyleServices();
  const TThemedElementDetails details = styles->GetElementDetails(AHot ? thHeaderItemHot : thHeaderItemNormal);
  styles->DrawElement(K->Handle(), details, R);
  TColor fc = G.HeaderFontColor(AHot);
  TRect CR = R;
  // Without a content rectangle from the style, the whole header cell takes the text.
  if (!styles->GetElementContentRect(K->Handle(), details, R, CR)) CR = R;
  if (ZOZSystem::WindowsVersionHigherThanVista()) {
    CR.Left += 5;
    CR.Right -= 5;
  }
  const Integer space = K->TextWidth(u" ");
  TTextFormats element = tfLeft;
  switch (AAlignment) {
    case taLeftJustify: CR.Left += space; break;
    case taRightJustify: element = tfRight, CR.Right -= space; break;
    case taCenter:
      element = tfCenter;
      // An odd space is split without losing a pixel: 5 gives 2 on the left and 3 on the right.
      CR.Left += space / 2;
      CR.Right -= space - space / 2;
      break;
  }
  {
    TCanvasGuard keepStyle(K, cpFontStyle);
    K->Font()->SetStyle(static_cast<TFontStyles>(K->Font()->Style() & ~(1u << fsBold)));
    // A positive value above 0x00FFFFFF is no plain RGB colour and is replaced by the style's font
    // colour. System colour constants are negative here and pass unchanged.
    if (static_cast<int32_t>(fc) > 0x00FFFFFF) fc = PaintStyleColor(u"acl_StyleFontColor", clWindowText);
    K->Font()->SetColor(fc);
    // Text drawn with a clear brush leaves the themed background visible.
    K->Brush()->SetStyle(bsClear);
    CFxCanvas::TextRectCondens(K, CR, T, TextFormat({element, tfEndEllipsis, tfSingleLine, tfVerticalCenter}));
    K->Brush()->SetStyle(bsSolid);
  }
  TCanvasGuard keepPen(K, cpPenColor);
  K->Pen()->SetColor(TPmMultiGridColors::GetColorForHorizontalLineRow(false));
  K->Pen()->SetWidth(1);
  // The extra pixel is needed because the end point of a line is not drawn.
  HLine(K, ARect.Bottom, ARect.Left, ARect.Right + 1);
  VLine(K, ARect.Right, ARect.Top, ARect.Bottom + 1);
}

// Flat classic header (no 3-D look, or a custom style): single lines in the grid's line colour.
void DrawFlatHeaderLines(const TPmMultiGrid& G, TCanvas* K, TRect& R) {
  const TColor line = TPmMultiGridColors::GetColorForHorizontalLineRow(false);
  K->Pen()->SetWidth(1);
  if (G.HasOption(goFixRowLines)) {
    // Without row lines the header's own line moves up by one pixel to stay within the cell.
    if (!G.HasOption(goRowLines)) R.Bottom -= 1;
    K->Pen()->SetColor(line);
    HLine(K, R.Bottom, R.Left, R.Right);
    R.Bottom -= 1;
  }
  if (G.HasOption(goFixColLines)) {
    R.Right -= 1;
    K->Pen()->SetColor(line);
    VLine(K, R.Right, R.Top, R.Bottom + 1);
    R.Right -= 1;
  }
  K->Font()->SetStyle(0);
}

// Raised classic header: black lines with a raised inner edge inside them.
void DrawRaisedHeaderEdges(const TPmMultiGrid& G, TCanvas* K, TRect& R) {
  K->Font()->SetStyle(0);
  K->Pen()->SetWidth(1);
  if (G.HasOption(goFixRowLines)) {
    if (!G.HasOption(goRowLines)) R.Bottom -= 1;
    K->Pen()->SetColor(clBlack);
    HLine(K, R.Bottom, R.Left, R.Right);
  }
  if (G.HasOption(goFixColLines)) {
    R.Right -= 1;
    K->Pen()->SetColor(clBlack);
    VLine(K, R.Right, R.Top, R.Bottom + 1);
    // The raised edge goes inside the black line just drawn, and R is then drawn in by a pixel on
    // each side to keep the text off it.
    DrawEdge(K->Handle(), R, BDR_RAISEDINNER, BF_RIGHT | BF_LEFT);
    R.Left += 1, R.Right -= 1;
  }
  if (G.HasOption(goFixRowLines)) {
    DrawEdge(K->Handle(), R, BDR_RAISEDINNER, BF_BOTTOM | BF_TOP);
    R.Top += 1, R.Bottom -= 1;
  }
}

void RenderClassicHeaderCell(const TPmMultiGrid& G, TCanvas* K, const String& T, bool AHot, bool AFirst,
                             const TRect& ARowArea, const TRect& ARect) {
  // The first cell fills the whole row area, which also colours the part that no column covers. A
  // later cell doing so would wipe those before it.
  if (AFirst) {
    K->Brush()->SetStyle(bsSolid);
    K->Brush()->SetColor(clBtnFace);
    K->FillRect(ARowArea);
  }
  K->Brush()->SetStyle(bsSolid);
  K->Brush()->SetColor(clBtnFace);
  TRect R = ARect;
  if (G.HasOption(goFixColLines) && G.HasOption(goColLines)) R.Right += 1;
  if (!G.HasOption(goRowLines)) R.Bottom -= 1;
  if (AHot) {
    K->Brush()->SetColor(clHighlight);
    K->Font()->SetColor(clHighlightText);
  } else {
    K->Font()->SetColor(clWindowText);
  }
  K->FillRect(R);
  if (!G.Ctl3D() || TStyleManager::IsCustomStyleActive())
    DrawFlatHeaderLines(G, K, R);
  else
    DrawRaisedHeaderEdges(G, K, R);
  // The text starts one pixel higher when the header has a line of its own but the rows have none.
  const Integer v = G.HasOption(goRowLines) ? 2 : G.HasOption(goFixRowLines) ? 1 : 2;
  K->TextRect(R, R.Left + K->TextWidth(u" "), R.Top + v, T);
  K->Font()->SetStyle(0);
}

}  // namespace

void TPmMultiGrid::RenderHeaderCell(TCanvas* K, TPmMultiGridCustomColumn* AColumn, bool AFirst,
                                    const TRect& ARowArea, const TRect& ARect) {
  PM_ASSERT(K != nullptr, kMultiGridUnit);
  const String T = AColumn ? AColumn->Caption() : String();
  // A header is hot while its column is the selected one in edit mode.
  const bool hot = FEditMode && AColumn && AColumn == FSelectedColumn;
  const TAlignment alignment = AColumn ? AColumn->Alignment() : taLeftJustify;
  // The first-cell flag and the row area matter to the classic look alone.
  if (StyleServices()->Enabled())
    RenderThemedHeaderCell(*this, K, T, hot, alignment, ARect);
  else
    RenderClassicHeaderCell(*this, K, T, hot, AFirst, ARowArea, ARect);
}

// --- Lines and frame ---

void TPmMultiGrid::DrawEdgeLineSegments(const TRect& H, Integer ARow, bool ABottomOnly) {
  TColor brush, pen, font;
  GetRowColors(ARow, false, brush, pen, font, false, false);
  FCanvas->Pen()->SetColor(brush);
  const Integer right = RowRight();
  for (Integer y : {H.Top, H.Bottom}) {
    // The header asks for its bottom line alone; data rows have both ends covered at the top and
    // at the bottom.
    if (ABottomOnly && y == H.Top) continue;
    HLine(FCanvas, y, 0, EdgeLeft());
    HLine(FCanvas, y, right, ClientWidth());
  }
}

void TPmMultiGrid::DrawFocusFrame() {
  if (FRowIndex < 0) return;
  // RoundRect fills its inside with the brush; a clear one leaves the row's cells visible. The
  // solid brush is set again afterwards.
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->Pen()->SetColor(FocusFrameColor());
  FCanvas->Pen()->SetWidth(1);
  const TRect R = RowFullRect(DisplayRow(FRowIndex));
  FCanvas->RoundRect(R.Left, R.Top, R.Right, R.Bottom, 2, 2);
  FCanvas->Brush()->SetStyle(bsSolid);
}

// --- Gap cells and row images, drawn on the window ---

namespace {

// Up (all lines shown) or down chevrons on the line-switch button.
void DrawLineSwitchChevrons(TCanvas* K, const TRect& R, bool AAllLines) {
  TCanvasGuard keep(K, cpPenColor | cpPenWidth);
  K->Pen()->SetColor(PaintMode() == TPaintMode::Custom ? K->Font()->Color() : clBlack);
  K->Pen()->SetWidth(K->Pen()->Width() + 1);
  // The middle of the cell: a width of 20 gives 11 in the classic look and 9 otherwise.
  const Integer W = (R.Right - R.Left) / 2 + (PaintMode() == TPaintMode::Classic ? 2 : 0) - 1;
  auto chevron = [&](Integer y1, Integer y2) {
    K->MoveTo(W - 3, y1);
    K->LineTo(W, y2);
    K->LineTo(W + 3, y1);
  };
  if (AAllLines) {
    chevron(5, 2);
    chevron(9, 6);
  } else {
    chevron(2, 5);
    chevron(6, 9);
  }
}

}  // namespace

void TPmMultiGrid::PaintGapCell(HDC DC, Integer D) {
  bool marked = false;
  const bool headers = HasOption(goHeaders);
  // Display row 0 is the header when headers are on; it has no record and so cannot be marked.
  if (MultiSelect() && FGridLink->DataSet() && (D > 0 || !headers)) {
    // The link stands on the row's record just for this question; data rows start one display row
    // later when there is a header.
    TActiveRecordScope at(FGridLink, headers ? D - 1 : D);
    marked = CurrentRecordSelected();
  }
  FCanvas->SetHandle(DC);
  TRect R = RowRect(D);
  // Cut at a window's side beyond it: a gap may be as wide as Integer, and the cell's frame
  // and edges add to the rectangle.
  R.Right = PaintedCoord(Int64{R.Left} + GapSize());
  if (R.Left > 0) R.Left -= 1;
  // The custom look has its indicators in the copied bitmaps, so drawing here would cover them.
  if (PaintMode() == TPaintMode::Custom) return;
  DrawGapCell(R, D, marked);
  if (D == 0 && headers && HasSeveralLines() && !IsDesigning()) DrawLineSwitchChevrons(FCanvas, R, fVisibleLine < 0);
}

void TPmMultiGrid::DrawGapCell(TRect R, Integer D, bool AMarked) {
  if (PaintMode() == TPaintMode::Themed) {
    R.Bottom += 2;
    TCustomStyleServices* styles = StyleServices();
    const TThemedElementDetails details = styles->GetElementDetails(thHeaderItemNormal);
    // Starting values for a style that supplies no colour of its own.
    TColor fill = clBtnFace, text = clBtnText;
    styles->GetElementColor(details, ecFillColor, fill);
    styles->GetElementColor(details, ecTextColor, text);
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(fill);
    FCanvas->Pen()->SetColor(text);
    FCanvas->Font()->SetColor(text);
    // Filled first, as a themed element may have see-through parts.
    FCanvas->FillRect(R);
    styles->DrawElement(FCanvas->Handle(), details, R);
  } else {
    if (HasOption(goRowLines)) R.Bottom += 1;
    R.Top -= 1;
    DrawFixedCell(R, D);
  }
  TDataSet* ds = FGridLink->DataSet();
  if (!ds) return;
  TIndicatorGlyph kind = igNone;
  if (FRowIndex >= 0 && D == DisplayRow(FRowIndex)) {
    // The glyph follows the dataset's state on the current row; states not listed here show none.
    switch (ds->State()) {
      case dsBrowse: kind = igArrow; break;
      case dsEdit: kind = igEdit; break;
      case dsInsert: kind = igInsert; break;
      default: break;
    }
  }
  // A mark changes just an empty cell or the browsing arrow: a marked current row in dsBrowse gets
  // igArrowDot and any other marked row igDot, while the edit and insert glyphs stay.
  if (AMarked && (kind == igNone || kind == igArrow))
    kind = FRowIndex >= 0 && D == DisplayRow(FRowIndex) ? igArrowDot : igDot;
  FCanvas->Pen()->SetWidth(1);
  DrawIndicatorGlyph(FCanvas, R, kind);
}

// Background of a gap cell in the classic look and of an image cell in every look. R is a copy, so
// the shrinking here does not reach the caller.
void TPmMultiGrid::DrawFixedCell(TRect R, Integer D) {
  const TPaintMode mode = PaintMode();
  const bool headers = HasOption(goHeaders);
  const Integer B = headers ? D - 1 : D;
  const TColor L = TPmMultiGridColors::GetColorForHorizontalLineRow(true);
  FCanvas->Brush()->SetStyle(bsSolid);
  if (HasOption(goFixRowLines)) {
    if (!HasOption(goFixColLines)) R.Right += 1;
    // The classic look has a black frame with a button-coloured inside. The other looks colour a
    // data row's cell like the row itself and draw a themed element for the header.
    if (mode == TPaintMode::Classic) {
      FCanvas->Brush()->SetColor(clBlack);
      FCanvas->FrameRect(R);
      R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
      FCanvas->Brush()->SetColor(clBtnFace);
      FCanvas->FillRect(R);
    } else if (D > 0 || !headers) {
      TColor brush, pen, font;
      GetRowColors(B, false, brush, pen, font, false, true);
      FCanvas->Brush()->SetColor(brush);
      FCanvas->FrameRect(R);
      R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
      FCanvas->FillRect(R);
    } else {
      StyleServices()->DrawElement(FCanvas->Handle(), StyleServices()->GetElementDetails(thHeaderItemNormal), R);
    }
  } else {
    FCanvas->Brush()->SetColor(clBtnFace);
    FCanvas->FillRect(R);
  }
  // The edges and lines below belong to the classic look alone.
  if (mode != TPaintMode::Classic) return;
  if (FCtl3D) {
    if (HasOption(goFixColLines)) {
      // Without row lines just a strip of two pixels at the right side gets the raised edge.
      TRect E = HasOption(goFixRowLines) ? R : TRect{R.Right - 2, R.Top, R.Right, R.Bottom};
      DrawEdge(FCanvas->Handle(), E, BDR_RAISEDINNER, BF_RIGHT | BF_LEFT);
    }
    if (HasOption(goFixRowLines)) DrawEdge(FCanvas->Handle(), R, BDR_RAISEDINNER, BF_BOTTOM | BF_TOP);
    return;
  }
  FCanvas->Pen()->SetWidth(1);
  FCanvas->Pen()->SetColor(L);
  // The flat variant draws the line at the top and leaves it out for the top display row.
  if (HasOption(goFixRowLines) && D > 0) {
    HLine(FCanvas, R.Top, R.Left, R.Right);
    R.Bottom -= 1;
  }
  if (HasOption(goFixColLines)) {
    R.Right -= 1;
    VLine(FCanvas, R.Right, R.Top, R.Bottom + 1);
  }
}

void TPmMultiGrid::PaintImageCell(HDC DC, Integer D) {
  FCanvas->SetHandle(DC);
  TRect R = RowRect(D);
  // Cut at a window's side beyond it, as the gap cell is.
  R.Left = PaintedCoord(Int64{R.Left} + GapSize());
  R.Right = PaintedCoord(Int64{R.Left} + ImageStrip());
  R.Left -= 1;
  if (HasOption(goRowLines)) R.Bottom += 1;
  R.Top -= 1;
  // The background is drawn before the tests below, so the header and rows without an image get
  // their strip too.
  DrawFixedCell(R, D);
  const bool headers = HasOption(goHeaders);
  if (headers && D == 0) return;
  const Integer B = headers ? D - 1 : D;
  if (B < 0 || B >= FActiveRows->Count()) return;
  // Image numbers count from 1, and 0 or less means no image. With 5 images 3 gives index 2, and
  // 9, past the end, gives the last one, 4.
  const Integer N = FActiveRows->GetRows(B)->ImageIndex();
  if (!fImages || fImages->Count() == 0 || N <= 0) return;
  const Integer index = std::min(N - 1, fImages->Count() - 1);
  // Set against the strip's right side and centred in height; the sums are made in 64 bits before
  // they are cut to Integer.
  fImages->Draw(FCanvas, SatSub(R.Right, fImages->Width()), SatInteger((Int64{R.Top} + R.Bottom - fImages->Height()) / 2),
                index);
}

// --- Auto-size columns ---

void TPmMultiGrid::ApplyAutoSizeWidths() {
  if (IsDesigning()) return;
  // A column whose width already matches is left alone, so a repaint caused by the change does not
  // set it again. A width of 0 means no text has been measured and is not applied.
  for (TPmMultiGridCustomColumn* c : IPmColumnList(FColumns))
    if (c->AutoSize() && c->MaxTextWidth() > 0 && c->Width() != c->MaxTextWidth()) c->SetWidth(c->MaxTextWidth());
}
