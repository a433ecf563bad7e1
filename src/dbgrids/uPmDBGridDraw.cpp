// The data-aware grid's drawing and pointer side: title separators and sort markers, the
// image and two-field columns, masked cells, the row indicator, title clicks through the
// message, the title menu on a right click, hot tracking, hints and the paint guard.
#include <cmath>

#include "backend/iTCPComm.h"
#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "dbgrids/uPmDBGridSort.h"
#include "dbgrids/uPmDBGridTwoFields.h"
#include "editors/uVisualEffects.h"
#include "grids/uPmDBGridPainter.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/Saturate.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Hints.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// Draws the grid's cells around the base class's own painting and follows the pointer over them.
// DrawCell adds separators and sort markers to titles, while DrawExtendedColumnCell sends data
// cells to the image, extender or two-field drawing. WndProc passes title clicks, mouse moves and
// the pointer's leaving to their handlers, and fMouseCell, fHintColumn and fPressedCol carry the
// state between messages. Paint does nothing while fPaintCounter is above zero or once the
// connection was lost. The strip width below serves both drawing a marker and invalidating it, so
// the two change together.
constexpr Integer kMarkerStrip = 10;

}  // namespace

// --- Title cells ---

void TPmDBGrid::DrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  // Indicator columns come first in the grid: with an offset of 1, grid column 3 is data column 2.
  // For the indicator itself the result is negative, and column and field stay null.
  const Integer dataCol = ACol - IndicatorOffset();
  TColumn* column = nullptr;
  TField* field = nullptr;
  bool down = false;
  if (dataCol >= 0 && dataCol < Columns()->Count()) {
    column = Columns()->Items(dataCol);
    field = column->Field();
    down = fPressed && fTitleButtons && fPressedCol == column;
  }
  bool showMarker = false;
  TPmSortState sortState = 0;
  TSortMarker marker = smNA;
  // Asked before the base class draws. For a cell that is not a TPmCell showMarker stays false, so
  // no marker follows.
  if (auto* cell = dynamic_cast<TPmCell*>(fCell))
    cell->GetSortProperties(column, down, showMarker, sortState, marker, field, AState, ACol, ARow);
  if (down) AState |= GridDS(gdPressed);
  TImplements::DrawCell(ACol, ARow, ARect, AState);
  TCanvas* c = Canvas();
  bool separator = false;
  TRect line{};
  // Title cells only, and not next to an up or down marker.
  if (ARow == 0 && column && marker != smDown && marker != smUp && !fSuppressTitleColumnsSeparators) {
    const Integer x = ARect.Right + (GetDrawHorizontalGridLines() ? 1 : 0);
    // Inset by three pixels at both ends: a title from 0 to 25 gets a line from 3 to 22.
    line = TRect{x, ARect.Top + 3, x, ARect.Bottom - 3};
    const TColor saved = c->Brush()->Color();
    c->Brush()->SetColor(GridStyleColor(u"acl_GridLineColor", GetLineColor()));
    c->FrameRect(line);
    // The canvas is shared with later drawing, so the brush gets its colour back.
    c->Brush()->SetColor(saved);
    separator = true;
  }
  if (!showMarker) return;
  const TRect text = GetColumnTitleTextRect(dataCol, ARect, AState);
  // The strip starts three pixels after the title text: text ending at 80 gives 83 to 93.
  TRect r{text.Right + 3, ARect.Top, text.Right + 3 + kMarkerStrip, ARect.Bottom + 1};
  // Beside a separator the marker takes over the line's height instead of the full cell's.
  if (separator) {
    r.Top = line.Top;
    r.Bottom = line.Bottom;
  }
  auto shrink = [&r] { r = TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}; };
  // With text ending at 80 and a cell from 0 to 25, the box 83, 0, 93, 26 becomes 84, 1, 92, 25,
  // and 85, 2, 91, 24 when both kinds of grid lines are on. The line width then comes off the
  // bottom.
  shrink();
  if ((DBOptions() & DBGridOpt(dgColLines)) && (DBOptions() & DBGridOpt(dgRowLines))) shrink();
  r.Bottom = SatSub(r.Bottom, GetGridLineWidth());
  fPainter->DrawSortMarker(marker, r, c);
}

// --- Data cells ---

void TPmDBGrid::DrawExtendedColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) {
  if (Column && Column == fImageColumn) {
    TDataSet* ds = GetDataSet();
    TField* f = ds ? ds->FindField(fImageFieldName) : nullptr;
    // A missing field or a null value counts as 0, for which DrawImage fills the background and
    // draws no picture.
    DrawImage(Canvas(), ARect, f && !f->IsNull() ? f->AsInteger() : 0, true);
    return;
  }
  auto* column = dynamic_cast<TPmColumn*>(Column);
  const bool extended =
      column && (column->ColExtender()->GetActive() || column->ColExtender()->GetActiveOnSystem());
  const TBrushStyle brush = Canvas()->Brush()->Style();
  // An extended cell without a field has no text of its own: its default drawing only fills
  // the cell and shapes an empty text. Where no handler draws in between, the fill does.
  if (extended && !(AState & GridDS(gdFixed)) && !Column->Field() && !OnDrawColumnCell && DBDefaultDrawing() &&
      (brush == bsSolid || brush == bsClear)) {
    // The base method still runs, but with default drawing off; the FillRect below then does the
    // filling. Default drawing was tested to be on, so setting it to true afterwards restores what
    // was there, also after an exception.
    SetDBDefaultDrawing(false);
    {
      TScopeExit atEnd([&] { SetDBDefaultDrawing(true); });
      TImplements::DrawColumnCell(ARect, DataCol, Column, AState);
    }
    Canvas()->FillRect(ARect);
  } else {
    TImplements::DrawColumnCell(ARect, DataCol, Column, AState);
  }
  if (!column) return;
  // An active extender takes precedence over a two-field name.
  if (extended) {
    if (AState & GridDS(gdFixed)) return;
    TRect r = ARect;
    column->ColExtender()->Draw(r, AState);
  } else if (IsTwoFieldName(column->FieldName())) {
    DrawTwoFieldCell(ARect, column);
  }
}

// A's text right-aligned before B's box, B's left-aligned in it; the box is as wide as B's
// display width in "Wy" halves.
void TPmDBGrid::DrawTwoFieldCell(const TRect& ARect, TColumn* Column) {
  String a, b;
  SplitTwoFieldName(Column->FieldName(), a, b);
  TDataSet* ds = GetDataSet();
  TField* fa = ds ? ds->FindField(a) : nullptr;
  TField* fb = ds ? ds->FindField(b) : nullptr;
  // Both fields are needed; otherwise the cell stays as the base class drew it.
  if (!fa || !fb) return;
  TCanvas* c = Canvas();
  const Integer wy = c->TextWidth(u"Wy");
  // Dividing by 2.0 keeps the half until rounding: a Wy width of 15 and a display width of 3 give
  // 22.5, so the box is 23 pixels wide.
  const Integer boxWidth = static_cast<Integer>(std::lround(wy * fb->DisplayWidth() / 2.0));
  // Held inside the client area, so the second value stays in view when the column runs past the
  // right edge.
  const Integer boxRight = std::min(ARect.Right - 2, ClientWidth() - EdgeHorizontal());
  const TRect box{boxRight - boxWidth, ARect.Top, boxRight, ARect.Bottom};
  // Centres the text vertically: a cell 25 high with text 13 high starts 6 pixels down.
  const Integer dy = (ARect.Height() - c->TextHeight(u"Wy")) / 2;
  const String ta = GetFieldDisplayText(fa);
  const String tb = GetFieldDisplayText(fb);
  const TRect left{ARect.Left, ARect.Top, box.Left - 6, ARect.Bottom};
  // Six pixels separate the two texts. A first text wider than its room starts left of the cell
  // and is clipped at its front, keeping its end visible.
  c->TextRect(left, left.Right - c->TextWidth(ta), ARect.Top + dy, ta);
  c->TextRect(box, box.Left, ARect.Top + dy, tb);
}

TAlignment TPmDBGrid::ColumnAlignment(Integer ACol) {
  TColumn* c = ACol >= 0 && ACol < Columns()->Count() ? Columns()->Items(ACol) : nullptr;
  if (c && IsTwoFieldName(c->FieldName())) return taRightJustify;
  return TImplements::ColumnAlignment(ACol);
}

void TPmDBGrid::DrawImage(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AIsFixed) {
  if (!fImages || fImages->Count() == 0) return;
  if (AIsFixed) {
    const TColor saved = ACanvas->Brush()->Color();
    TRect r = ARect;
    if (!TStyleManager::Enabled()) {
      ACanvas->Brush()->SetColor(FixedColor());
    } else if (TStyleManager::IsCustomStyleActive()) {
      // Takes the colour already on the canvas at the cell's corner, so the cell must have been
      // painted before.
      ACanvas->Brush()->SetColor(ACanvas->Pixel(ARect.Left, ARect.Top));
    } else {
      ACanvas->Brush()->SetColor(TStyleManager::ActiveStyle()->GetStyleColor(scGrid));
      // With a picture to draw, the fill reaches one pixel beyond the cell on each side.
      if (AIndex > 0) r = TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1};
    }
    ACanvas->FillRect(r);
    ACanvas->Brush()->SetColor(saved);
  }
  if (AIndex <= 0) return;
  // Values are one-based, and those beyond the list use its last picture: with four images, 1
  // gives index 0 and 9 gives index 3.
  const Integer index = std::min(AIndex - 1, fImages->Count() - 1);
  const Integer x = ARect.Left + (ARect.Width() - fImages->Width()) / 2;
  const Integer y = ARect.Top + (ARect.Height() - fImages->Height()) / 2;
  fImages->Draw(ACanvas, x, y, index, true);
}

void TPmDBGrid::DrawStyleCellText(TCanvas* ACanvas, TRect& ARect, const String& AText, bool ATitleText,
                                  TTextFormat AFormat) {
  if (ATitleText)
    CFxCanvas::TextRectCondens(ACanvas, ARect, AText, AFormat);
  else
    TImplements::DrawStyleCellText(ACanvas, ARect, AText, ATitleText, AFormat);
}

String TPmDBGrid::GetFieldDisplayText(TField* AField) {
  if (!AField) return String();
  // Comes before any value is read, so a protected field shows the mask even when it is empty.
  if (!TComponentHelper::IsFieldAccessibleByField(this, AField->DataSet(), AField)) return u"*****";
  // A stored date that stands for no date shows as blank; a real null goes on to the base class.
  if (AField->DataType() == ftDateTime && !AField->IsNull() && CFxDate::IsNullDate(AField->AsDateTime()))
    return String();
  if (AField->IsBlob()) return AField->AsString();
  return TImplements::GetFieldDisplayText(AField);
}

bool TPmDBGrid::IsActiveRowMarked() {
  return (DBOptions() & DBGridOpt(dgMultiSelect)) && DataLink()->Active() && ActiveRowSelected();
}

void TPmDBGrid::GetRowIndicator(Integer ARow, const TRect&, Integer& AIndicator) {
  TGridDataLink* link = DataLink();
  bool marked = false;
  if (link->DataSet() && link->Active()) {
    const Integer saved = link->ActiveRecord();
    // IsActiveRowMarked asks about the link's active record, so the link is moved to the row being
    // drawn. It must be back before current is worked out below, or each row drawn would look like
    // the current one.
    link->SetActiveRecord(ARow - TitleOffset());
    TScopeExit atEnd([&] { link->SetActiveRecord(saved); });
    marked = IsActiveRowMarked();
  }
  const bool current = link->Active() && ARow - TitleOffset() == link->ActiveRecord();
  AIndicator = kIndicatorNone;
  if (current) {
    switch (link->DataSet()->State()) {
      case dsEdit: AIndicator = kIndicatorEdit; break;
      case dsInsert: AIndicator = kIndicatorInsert; break;
      default: AIndicator = kIndicatorCurrent;
    }
  }
  // A mark replaces only an indicator of zero or below, so a positive sign for the row's state
  // wins.
  if (AIndicator <= 0 && marked) AIndicator = current ? kIndicatorSelectedCurrent : kIndicatorSelected;
}

// A protected field gets no in-place editor.
bool TPmDBGrid::CanEditShow() {
  // While the layout is locked the field is not looked at, and the base class decides alone.
  if (LayoutLock() == 0) {
    TField* f = SelectedField();
    if (f && !TComponentHelper::IsFieldAccessibleByField(this, f->DataSet(), f)) return false;
  }
  return TImplements::CanEditShow();
}

// --- Pointer ---

void TPmDBGrid::TitleMenuMouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TGridCoord cell = MouseCoord(X, Y);
  // Only a plain right click on a title row opens the menu; a Y of -1 means the pointer is on no
  // cell.
  if (Button == mbRight && !(Shift & (ssShift | ssCtrl | ssAlt)) && cell.Y != -1 && cell.Y < TitleOffset() &&
      (DBOptions() & DBGridOpt(dgTitles)) && fTitleButtons) {
    const TPoint p = ClientToScreen(TPoint{X, Y});
    TitleMenu()->Show(p.X, p.Y, cell.X < IndicatorOffset());
  }
  // Runs for each button, not just for the menu; over the indicator the remembered column becomes
  // null.
  fCurrentGridCol = cell.X >= IndicatorOffset() ? ColumnByGridCol(cell.X) : nullptr;
}

void TPmDBGrid::InvalidateSortMarker(const TGridCoord& ACoord) {
  // Negative coordinates are normal here: MouseLeft leaves -1, -1 behind, and the next move passes
  // that on as the old cell.
  if (!HandleAllocated() || ACoord.X < 0 || ACoord.Y < 0) return;
  const TRect cell = CellRect(ACoord.X, ACoord.Y);
  // Just the right edge is repainted: for a cell from 100 to 180, pixels 170 to 180.
  const TRect strip{cell.Right - kMarkerStrip, cell.Top, cell.Right, cell.Bottom};
  InvalidateRect(Handle(), &strip, false);
}

// Title cells of data columns show as hot while the styles are on.
void TPmDBGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (TStyleManager::Enabled()) {
    const TGridCoord cell = MouseCoord(X, Y);
    // Moves within the same cell cause no repainting.
    if (!(cell == fMouseCell)) {
      const TGridCoord old = fMouseCell;
      if (cell.Y >= 0 && cell.Y < TitleOffset() && cell.X >= IndicatorOffset()) {
        fMouseCell = cell;
        fMouseCellPainted = true;
        InvalidateSortMarker(old);
        InvalidateSortMarker(cell);
      } else if (fMouseCellPainted) {
        // Leaving the titles repaints the old strip once. With the flag down, further moves over
        // data cells change nothing until a title is entered again.
        fMouseCellPainted = false;
        fMouseCell = cell;
        InvalidateSortMarker(old);
        InvalidateSortMarker(cell);
      }
    }
  }
  TImplements::MouseMove(Shift, X, Y);
}

void TPmDBGrid::MouseLeft() {
  const TGridCoord old = fMouseCell;
  // Reset before the early return, so that coming back to the same title counts as a change of
  // cell.
  fMouseCell = TGridCoord{-1, -1};
  if (!fMouseCellPainted) return;
  fMouseCellPainted = false;
  if (HandleAllocated() && old.X >= 0 && old.Y >= 0) InvalidateCell(old.X, old.Y);
}

void TPmDBGrid::HintMouseMove(TMessage& Message) {
  if (!(DBOptions() & DBGridOpt(dgTitles)) || (ComponentState() & csDesigning)) {
    SetShowHint(false);
    CancelHint();
    fHintColumn = nullptr;
    return;
  }
  // The halves are read as signed 16-bit numbers: 0xFFFF is -1, a point just outside the left or
  // top edge, not 65535.
  const auto x = static_cast<int16_t>(Message.LParam & 0xFFFF), y = static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF);
  const TGridCoord cell = MouseCoord(x, y);
  const Integer dataCol = cell.X - FixedCols();
  auto hintOf = [](TColumn* c) {
    auto* column = dynamic_cast<TPmColumn*>(c);
    String hint = column ? column->Hint() : String();
    // A blank hint falls back to the title's caption.
    return Trim(hint).empty() ? c->Title()->Caption() : hint;
  };
  if (cell.Y != 0) {
    SetShowHint(false);
    CancelHint();
    if (!fShowCellHint) {
      fHintColumn = nullptr;
      return;
    }
    TColumn* c = ColumnByGridCol(cell.X);
    // The old hint is already cancelled here, so fixed columns show none.
    if (dataCol < 0 || !c) return;
    String text = hintOf(c);
    if (OnShowCellHint) OnShowCellHint(text, cell.X, cell.Y);
    SetHint(text);
    SetShowHint(true);
    HintMouseControlChanged(this);
    return;
  }
  TColumn* c = ColumnByGridCol(cell.X);
  // Staying on one title leaves its hint alone instead of restarting it with each move.
  if (!c || c == fHintColumn) return;
  fHintColumn = c;
  SetHint(hintOf(c));
  CancelHint();
  SetShowHint(true);
  HintMouseControlChanged(this);
}

void TPmDBGrid::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PMTITLECOLUMNCLICK: {
      const Integer index = static_cast<Integer>(Message.WParam & 0xFFFF);
      const Integer saved = fMessageTitleColIndex;
      // Holds the clicked index only while the click is handled. The former value comes back even
      // after an exception, which also keeps nested clicks apart.
      fMessageTitleColIndex = index;
      {
        TScopeExit atEnd([&] { fMessageTitleColIndex = saved; });
        // Masking to 16 bits rules out a negative index, so the upper bound is enough. An index
        // past the last column is ignored.
        TColumn* c = index < Columns()->Count() ? Columns()->Items(index) : nullptr;
        if (c) {
          TitleClick(c);
          SetSelectedIndex(index);
          fCurrentGridCol = c;
          fPressedCol = c;
        }
      }
      return;
    }
    case WM_GETDLGCODE:
      TImplements::WndProc(Message);
      // Added after the base class has answered, so its own wishes are kept.
      Message.Result |= DLGC_WANTCHARS;
      return;
    case WM_MOUSEMOVE:
      HintMouseMove(Message);
      // Leaves the switch instead of returning, so the base class still gets the move.
      break;
    case CM_MOUSELEAVE:
      TImplements::WndProc(Message);
      MouseLeft();
      return;
    default:
      break;
  }
  TImplements::WndProc(Message);
}

// --- Row heights ---

Integer TPmDBGrid::GetMinTitleRowHeight() {
  // Titles are five pixels higher than the rows in both fixed modes: 30 against 25, and 25 against
  // 20.
  switch (GridRowHeightMode()) {
    case 0: return 30;
    case 1: return 25;
    default: return TImplements::GetMinTitleRowHeight();
  }
}

Integer TPmDBGrid::GetMinRowHeight() {
  switch (GridRowHeightMode()) {
    case 0: return 25;
    case 1: return 20;
    default: return TImplements::GetMinRowHeight();
  }
}

// --- Painting ---

// A lost connection stops this grid's painting for good.
void TPmDBGrid::Paint() {
  if (fPaintCounter > 0 || fDisconnectedFromAppServer) return;
  TPmDBGridPaintScope scope;
  WithErrorNote<ETCPDisconnected>([&] { TImplements::Paint(); }, [&](const ETCPDisconnected&) {
    fDisconnectedFromAppServer = true;
  });
}

void TPmDBGrid::EnablePaint() {
  // The test keeps an unpaired call from taking the counter below zero. Invalidate is called even
  // if the counter is still positive; Paint then returns at once, and the call that reaches zero
  // brings the picture back.
  if (fPaintCounter > 0) --fPaintCounter;
  Invalidate();
}
