// The data-aware grid's painting: indicator, title and data cells, the text writer and the
// title text rectangle with room for a sort marker.
#include <algorithm>
#include <mutex>

#include "grids/uVclDBGrids.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/gfx/DrawText.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/gfx/Resources.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// The order is the image index: LoadIndicatorImages adds the bitmaps in this order, and DoDrawCell
// and DrawIndicatorImage pick them by number. Moving a name changes which picture a row state
// gets.
const Char* const kIndicatorNames[] = {u"DBGARROW", u"DBEDIT", u"DBINSERT", u"DBMULTIDOT", u"DBMULTIARROW"};

// The off-screen bitmap that text on a dithered ground goes through, shared by the grids.
std::mutex gBitmapLock;
TBitmap* gDrawBitmap = nullptr;
// Guarded by gBitmapLock together with gDrawBitmap; the bitmap exists only while this count is
// above zero.
Integer gBitmapUsers = 0;

}  // namespace

// A list wider than 13 pixels takes the larger bitmaps, so the first name becomes DBGARROW_20X; a
// list of 13 or less takes the plain DBGARROW. Fuchsia pixels become transparent through the mask.
void LoadIndicatorImages(TCustomImageList* List) {
  const bool large = List->Width() > 13;
  for (const Char* name : kIndicatorNames) {
    auto b = NewOwned<TBitmap>();
    LoadBuiltInBitmap(large ? String(name) + u"_20X" : String(name), b.get());
    List->AddMasked(b.get(), clFuchsia);
  }
}

void FreeIndicatorImages() {}

// Creates the bitmap for the first user only. Each call needs one matching DBGridBitmapRelease,
// since the last release frees the bitmap for all grids.
void DBGridBitmapAcquire() {
  std::lock_guard<std::mutex> g(gBitmapLock);
  if (gBitmapUsers++ == 0) gDrawBitmap = New<TBitmap>();
}

void DBGridBitmapRelease() {
  std::lock_guard<std::mutex> g(gBitmapLock);
  // The test for a positive count comes first, so a surplus release neither drives the count below
  // zero nor frees twice.
  if (gBitmapUsers > 0 && --gBitmapUsers == 0) FreeAndNil(gDrawBitmap);
}

Integer DBGridBitmapUsers() {
  std::lock_guard<std::mutex> g(gBitmapLock);
  return gBitmapUsers;
}

void TNVclCustomDBGrid::WriteText(TCanvas* ACanvas, const TRect& ARect, Integer DX, Integer DY, const String& Text,
                                  TAlignment Alignment, bool ARightToLeft, Integer RightLimit) {
  // Every plain colour is solid on our surfaces; only a pattern brush takes the bitmap path.
  const TBrushStyle style = ACanvas->Brush()->Style();
  if (style == bsSolid || style == bsClear) {
    // The whole cell is filled first because the text below is clipped to a narrower rectangle;
    // the margins would otherwise keep old pixels.
    ACanvas->FillRect(ARect);
    const Integer w = ACanvas->TextWidth(Text);
    Integer left;
    switch (Alignment) {
      case taRightJustify:
        // For a cell from 100 to 200 with DX 5 and text 40 wide, left is 200 - 5 - 40 - 3 = 152.
        // The text ends at 192, three pixels short of the clip edge at 195.
        left = ARect.Right - DX - w - 3;
        break;
      case taCenter:
        // DX comes off the right side only, so the centre lies slightly left of the cell's middle:
        // for 100 to 200, DX 5 and width 40, left is 100 + 47 - 20 = 127.
        left = ARect.Left + (ARect.Right - DX - ARect.Left) / 2 - w / 2;
        break;
      default:
        left = ARect.Left + DX;
    }
    TRect clip = ARect;
    clip.Right = std::min(ARect.Right - DX, RightLimit);
    ACanvas->TextRect(clip, left, ARect.Top + DY, Text);
    return;
  }
  // A dithered ground: the text goes through the shared bitmap.
  std::lock_guard<std::mutex> g(gBitmapLock);
  // The lock taken above is held until the copy at the end, because another grid could otherwise
  // resize or overwrite the bitmap between drawing and copying.
  TBitmap* b = gDrawBitmap;
  const Integer cw = ARect.Width(), ch = ARect.Height();
  // Without an acquired bitmap, or with an empty cell, nothing is drawn at all.
  if (!b || cw <= 0 || ch <= 0) return;
  // The bitmap only grows, so it settles at the largest cell seen. It may be bigger than this
  // cell, which is why the filling and copying below are limited to the cell's own size.
  if (b->Width() < cw) b->SetWidth(cw);
  if (b->Height() < ch) b->SetHeight(ch);
  TCanvas* bc = b->Canvas();
  bc->Font()->Assign(ACanvas->Font());
  bc->Brush()->SetColor(ACanvas->Brush()->Color());
  bc->Brush()->SetStyle(bsSolid);
  const TRect cell{0, 0, cw, ch};
  // Wipes what the previous cell left in the shared bitmap.
  bc->FillRect(cell);
  // The base value is 2128; centred text adds 1 and right-justified text adds 2.
  UINT fmt = Alignment == taRightJustify ? 2130 : Alignment == taCenter ? 2129 : 2128;
  if (ARightToLeft) fmt |= DT_RTLREADING;
  TRect tr{DX, DY, cw - 1 - DX, ch - 1};
  // A clear brush lets the text go over the ground just filled without painting its own
  // background; the style is set back to solid before the copy.
  bc->Brush()->SetStyle(bsClear);
  DrawText(bc->Handle(), Text, tr, fmt);
  bc->Brush()->SetStyle(bsSolid);
  ACanvas->CopyRect(ARect, bc, cell);
}

// An Exception raised while reading the field becomes the text to show, so one bad value does not
// stop the painting of the remaining cells. A null field gives an empty string.
String TNVclCustomDBGrid::FieldText(TField* AField) {
  if (!AField) return String();
  try {
    return GetFieldDisplayText(AField);
  } catch (const Exception& e) {
    return e.Message();
  }
}

String TNVclCustomDBGrid::GetFieldDisplayText(TField* AField) { return AField->DisplayText(); }

TAlignment TNVclCustomDBGrid::ColumnAlignment(Integer DataCol) {
  TColumn* c = ColumnAt(DataCol);
  return c ? c->Alignment() : taLeftJustify;
}

void TNVclCustomDBGrid::DrawStyleCellText(TCanvas* ACanvas, TRect& ARect, const String& AText, bool,
                                          TTextFormat AFormat) {
  String t = AText;
  ACanvas->TextRect(ARect, t, AFormat);
}

// ARow counts from the top of the grid, titles included, while DataCol counts data columns. With
// one fixed row, row 0 gives the caption and row 1 onwards the field's text. That text belongs to
// whichever record is active in the data link, not to ARow, so the caller has to position the link
// first.
String TNVclCustomDBGrid::GetCellText(Integer ARow, Integer DataCol) {
  TColumn* c = ColumnAt(DataCol);
  if (!c) return String();
  if (ARow > FixedRows() - 1) return FieldText(c->Field());
  return c->Title()->Caption();
}

// A selected cell is highlighted only when the grid has the focus or always shows its selection.
// While FUpdateLock is above zero, row selection must be on as well.
bool TNVclCustomDBGrid::HighlightCell(Integer, Integer, const String&, TGridDrawState AState) {
  if (!(AState & GridDS(gdSelected))) return false;
  const bool shown = (FOptions & DBGridOpt(dgAlwaysShowSelection)) || Focused();
  return shown && (FUpdateLock == 0 || (FOptions & DBGridOpt(dgRowSelect)));
}

// ActiveRowSelected can only answer for the active record, so the link is moved to BufferRow for
// the question. The scope guard moves it back even if the call throws.
bool TNVclCustomDBGrid::RowSelected(Integer BufferRow) {
  if (!FDataLink->Active()) return false;
  const Integer saved = FDataLink->ActiveRecord();
  FDataLink->SetActiveRecord(BufferRow);
  bool r;
  TScopeExit atEnd([&] { FDataLink->SetActiveRecord(saved); });
  r = ActiveRowSelected();
  return r;
}

void TNVclCustomDBGrid::DrawIndicatorImage(const TRect& ARect, Integer AImageCode, TColor, Integer ALeft) {
  // Takes off the 33 that DoDrawCell adds to the image number; both places must use the same
  // offset.
  const Integer index = AImageCode - 33;
  FIndicators->Draw(Canvas(), ALeft, (ARect.Top + ARect.Bottom - FIndicators->Height()) / 2, index);
}

// Only Left and Right are worked out; Top and Bottom stay those of the cell, which DrawTitleCell
// relies on for its vertical offset.
TRect TNVclCustomDBGrid::GetTitleTextRect(TCanvas* ACanvas, const TRect& ACellRect, TGridDrawState AState,
                                          const String& ACaption, TAlignment AAlignment) {
  const Integer m = (AState & gdSortMarker) ? 13 : 0;
  Integer w = ACanvas->TextWidth(ACaption);
  TRect r = ACellRect;
  switch (AAlignment) {
    case taRightJustify:
      r.Right = ACellRect.Right - m - 3;
      // Text too wide for the cell is cut at a three pixel margin on the left. With m at 0 and a
      // cell from 0 to 100, a width of 40 gives 57 to 97, and a width of 200 gives 3 to 97.
      r.Left = std::max(r.Right - w, ACellRect.Left + 3);
      break;
    case taCenter:
      // The 6 leaves three pixels on each side. With m at 0 and a cell 100 wide, a text of 200 is
      // cut to 94 and lies from 3 to 97.
      w = std::min(w, ACellRect.Width() - m - 6);
      r.Left = ACellRect.Left + (ACellRect.Width() - w - m) / 2;
      r.Right = r.Left + w;
      break;
    default:
      r.Left = ACellRect.Left + 3;
      r.Right = std::min(r.Left + w, ACellRect.Right - m - 3);
  }
  return r;
}

TRect TNVclCustomDBGrid::GetColumnTitleTextRect(Integer DataCol, const TRect& ACellRect, TGridDrawState AState) {
  TColumn* c = ColumnAt(DataCol);
  if (!c) return ACellRect;
  // The caption must be measured in the title's font. The canvas keeps that font after the call.
  Canvas()->Font()->Assign(c->Title()->Font());
  return GetTitleTextRect(Canvas(), ACellRect, AState, c->Title()->Caption(), ColumnAlignment(DataCol));
}

// Climbs to the ancestor at the given depth. A column already at or above that depth is returned
// as it is, and null stays null.
TColumn* TNVclCustomDBGrid::ColumnAtDepth(TColumn* Col, Integer ADepth) {
  while (Col && Col->Depth() > ADepth) Col = Col->ParentColumn();
  return Col;
}

// Returns the title rectangle for Col at title row ARow and hands back in MasterCol the column
// whose caption belongs there. A null Col gives an empty rectangle and a null MasterCol, which
// callers test.
TRect TNVclCustomDBGrid::CalcTitleRect(TColumn* Col, Integer ARow, TColumn*& MasterCol) {
  // A structured column's caption spans the captions of its elements below it.
  MasterCol = ColumnAtDepth(Col, ARow);
  if (!MasterCol) return TRect{};
  Integer raw = DataToRawColumn(MasterCol->Index());
  Integer row = MasterCol->Depth();
  // When the master column is scrolled off to the left, its elements are measured in the row asked
  // for, but no deeper than Col's own row.
  if (raw < LeftCol() && raw >= FixedCols()) row = std::min(ARow, Col->Depth());
  // The union of the cells shown under the same master (a structured column itself has none).
  TRect r{};
  for (Integer i = MasterCol->Index(); i < FColumns->Count(); ++i) {
    TColumn* c = FColumns->Items(i);
    // The walk relies on a structured column's elements following it directly in the column list;
    // the first column with another master ends it.
    if (ColumnAtDepth(c, ARow) != MasterCol) break;
    if (!c->Showing()) continue;
    const TRect cr = CellRect(DataToRawColumn(i), row);
    if (cr.Right <= cr.Left) continue;
    if (r.Right <= r.Left) {
      r = cr;
    } else {
      r.Left = std::min(r.Left, cr.Left);
      r.Right = std::max(r.Right, cr.Right);
    }
  }
  // No shown cell had any width, so the master's own cell is used.
  if (r.Right <= r.Left) r = CellRect(raw, row);
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // A column without elements reaches down to the last title row.
  if (MasterCol == Col && ARow >= Col->Depth() && Col->Depth() < FixedRows() - 1)
    r.Bottom = CellRect(DataToRawColumn(Col->Index()), FixedRows() - 1).Bottom;
  // Leaves the horizontal grid line below the title out of the rectangle.
  r.Bottom -= info.Vert.EffectiveLineWidth;
  return r;
}

namespace {
// Numbers, dates and raw bytes keep their alignment in a right-to-left grid.
bool FieldMayMirror(TField* AField) {
  if (!AField) return true;
  switch (AField->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftDate:
    case ftTime: case ftDateTime: case ftAutoInc: case ftBytes: case ftVarBytes: case ftLargeint:
    case ftFMTBcd: case ftTimeStamp: case ftLongWord: case ftShortint: case ftByte: case ftExtended:
    case ftSingle:
      return false;
    default:
      return true;
  }
}
}  // namespace

void TNVclCustomDBGrid::DefaultDrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column,
                                              TGridDrawState) {
  const String text = Column ? FieldText(Column->Field()) : String();
  // Centres the text vertically: a cell 20 high with text 13 high gives 3.
  const Integer dy = (ARect.Height() - Canvas()->TextHeight(text)) / 2;
  WriteText(Canvas(), ARect, Canvas()->TextWidth(u" ") + 2, dy, text, Column ? Column->Alignment() : taLeftJustify,
            Column && BiDiMode() == bdRightToLeft && FieldMayMirror(Column->Field()),
            ClientWidth() - GetEdgeHorizontal());
}

// Reads the display text directly, so an exception passes to the caller, whereas
// DefaultDrawColumnCell draws its message as the text.
void TNVclCustomDBGrid::DefaultDrawDataCell(const TRect& ARect, TField* Field, TGridDrawState) {
  const String text = Field ? Field->DisplayText() : String();
  WriteText(Canvas(), ARect, Canvas()->TextWidth(u" ") + 2, 2, text, Field ? Field->Alignment() : taLeftJustify,
            BiDiMode() == bdRightToLeft && FieldMayMirror(Field), ClientWidth() - GetEdgeHorizontal());
}

void TNVclCustomDBGrid::DrawDataCell(const TRect& ARect, TField* AField, TGridDrawState AState) {
  if (OnDrawDataCell) OnDrawDataCell(this, ARect, AField, AState);
}

void TNVclCustomDBGrid::DrawColumnCell(const TRect& ARect, Integer DataCol, TColumn* Column, TGridDrawState AState) {
  // Runs before the event, and also when no handler is assigned.
  BeforeDrawColumnCell(ARect, DataCol, Column, AState);
  if (OnDrawColumnCell) OnDrawColumnCell(this, ARect, DataCol, Column, AState);
}

// ACol and ARow are data coordinates, negative for the indicator column and the title rows; the
// offsets turn them into grid coordinates for the inherited method. The rectangle passed on is a
// pixel wider on each side, and higher too except for the indicator column.
void TNVclCustomDBGrid::DrawCellBackground(const TRect& ARect, TColor AColor, TGridDrawState AState, Integer ACol,
                                           Integer ARow, TGridTitleState ATitleState) {
  Canvas()->FillRect(ARect);
  TRect r = ARect;
  r.Left -= 1;
  r.Right += 1;
  if (ACol >= 0) {
    r.Top -= 1;
    r.Bottom += 1;
  }
  inherited::DrawCellBackground(r, AColor, AState, ACol + FIndicatorOffset, ARow + FTitleOffset, ATitleState);
}

void TNVclCustomDBGrid::DrawCellHighlight(const TRect& ARect, TGridDrawState AState, Integer ACol, Integer ARow) {
  if ((FOptions & DBGridOpt(dgMultiSelect)) && FDataLink->Active() && DrawingStyle() != gdsClassic)
    AState |= GridDS(gdRowSelected);
  inherited::DrawCellHighlight(ARect, AState, ACol + FIndicatorOffset, ARow + FTitleOffset);
}

TColor TNVclCustomDBGrid::GetEmptyAreaColor() {
  if (GreyIfReadOnly() && FReadOnly) return ColorToRGB(cl3DLight);
  return inherited::GetEmptyAreaColor();
}

Integer TNVclCustomDBGrid::CalcColWidth(Integer ATextLength, const String& ACaption, TObject* AColumnObj) {
  Integer w = inherited::CalcColWidth(ATextLength, ACaption, AColumnObj);
  auto* col = dynamic_cast<TColumn*>(AColumnObj);
  if (col && (FOptions & DBGridOpt(dgTitles))) {
    Canvas()->Font()->Assign(col->Title()->Font());
    // The caption is measured in the title's font plus 4 pixels, and can only widen the inherited
    // result.
    w = std::max(w, Canvas()->TextWidth(ACaption) + 4);
  }
  return w;
}

TGridRect TNVclCustomDBGrid::GetHotTrackRect(const TGridCoord& Cell) {
  // Only grids with several title rows need the merged rectangle; data rows and single-row titles
  // use the inherited one.
  if (Cell.Y >= FTitleOffset || FTitleOffset <= 1) return inherited::GetHotTrackRect(Cell);
  if (Cell.X < FIndicatorOffset) return TGridRect{0, 0, FIndicatorOffset - 1, FTitleOffset - 1};
  // A structured column's caption is pressed as one.
  TColumn* master = nullptr;
  const TRect r = CalcTitleRect(ColumnAt(RawToDataColumn(Cell.X)), Cell.Y, master);
  if (!master) return inherited::GetHotTrackRect(Cell);
  // Right and Bottom lie just outside the rectangle, so one is taken off to hit the last cell
  // rather than its neighbour.
  const TGridCoord tl = MouseCoord(r.Left, r.Top), br = MouseCoord(r.Right - 1, r.Bottom - 1);
  if (tl.X < 0 || tl.Y < 0 || br.X < 0 || br.Y < 0) return inherited::GetHotTrackRect(Cell);
  return TGridRect{tl.X, tl.Y, br.X, br.Y};
}

// On losing the focus the selection is remembered; on gaining it, both the remembered and the
// current selection are repainted, since it may have moved meanwhile. Left is set to 0 so that the
// repainting starts at the first column.
void TNVclCustomDBGrid::InvalidateFocusSelection(bool AFocused) {
  if (!HandleAllocated()) return;
  TGridRect sel = Selection();
  if (!AFocused) {
    fSelectionOnKillFocus = sel;
    fSelectionOnKillFocus.Left = 0;
  }
  sel.Left = 0;
  InvalidateGridRect(sel);
  if (AFocused) InvalidateGridRect(fSelectionOnKillFocus);
  const Integer visible = VisibleRowCount();
  // The bound includes one row beyond the visible count, to reach a partly shown last row, and
  // stops at the records in the buffer. These are data rows, hence the title offset when
  // invalidating.
  for (Integer r = 0; r <= visible && r < FDataLink->RecordCount(); ++r)
    if (RowSelected(r)) InvalidateRow(r + FTitleOffset);
}

void TNVclCustomDBGrid::DrawRaisedEdge(const TRect& ARect, TGridDrawState AState) {
  if (DrawingStyle() != gdsClassic || (AState & GridDS(gdPressed)) || TStyleManager::IsCustomStyleActive()) return;
  // Grows the rectangle by a pixel on each side, which undoes the inset made by callers when both
  // column and row lines are on.
  TRect r{ARect.Left - 1, ARect.Top - 1, ARect.Right + 1, ARect.Bottom + 1};
  DrawEdge(Canvas()->Handle(), r, BDR_RAISEDINNER, BF_BOTTOM | BF_RIGHT);
  DrawEdge(Canvas()->Handle(), r, BDR_RAISEDINNER, BF_TOP | BF_LEFT);
}

void TNVclCustomDBGrid::DrawTitleCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState) {
  TCanvas* c = Canvas();
  const Integer dataCol = ACol - FIndicatorOffset;
  const bool bothLines = (FOptions & DBGridOpt(dgColLines)) && (FOptions & DBGridOpt(dgRowLines));
  TColumn* master = nullptr;
  TRect tr = CalcTitleRect(ColumnAt(dataCol), ARow, master);
  if (ARow > 0 || !master) {
    if (!master) c->Brush()->SetColor(FixedColor());
    c->FillRect(ARect);
  }
  if (!master) return;
  c->Font()->Assign(master->Title()->Font());
  c->Brush()->SetColor(master->Title()->Color());
  if (bothLines) tr = {tr.Left + 1, tr.Top + 1, tr.Right - 1, tr.Bottom - 1};
  const Integer buttonWidth = GetSystemMetrics(SM_CXHSCROLL);
  // The expand button appears only if the title is wider than the button. With a title from 0 to
  // 120 and a button 17 wide, the button takes 103 to 120 and the caption keeps 0 to 103.
  if (tr.Width() > buttonWidth && master->Expandable()) {
    TRect button = tr;
    button.Left = tr.Right - buttonWidth;
    tr.Right = button.Left;
    HDC dc = c->Handle();
    // The saved state is restored at the end of this block, so the button's clipping does not cut
    // off the caption drawn afterwards.
    const Integer saved = SaveDC(dc);
    TScopeExit atEnd([&] { RestoreDC(dc, saved); });
    c->FillRect(button);
    IntersectClipRect(dc, button.Left + 1, button.Top + 1, button.Right - 1, button.Bottom - 1);
    DrawFrameControl(dc, button, DFC_SCROLL, (master->Expanded() ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT) | DFCS_FLAT);
  }
  const Integer masterCol = master->Index();
  const Integer shift = (AState & GridDS(gdPressed)) ? 1 : 0;
  TRect text = GetColumnTitleTextRect(masterCol, tr, AState);
  c->Font()->Assign(master->Title()->Font());
  c->Brush()->SetColor(master->Title()->Color());
  TCustomStyleServices* style = StyleServices();
  if (style->Enabled() && !style->IsSystemStyle()) {
    // Under a loaded style the style's colours and the styled text writer draw the caption.
    TColor font = GetStyledTitleFontColor(master);
    // A system colour or none is no colour of the style's.
    if (static_cast<uint32_t>(font) > 0xFFFFFFu) font = clBlack;
    c->Font()->SetColor(font);
    c->Brush()->SetColor(GetStyledTitleBackColor(master));
    c->FillRect(TRect{tr.Left - 1, tr.Top, tr.Right + 1, tr.Bottom + 2});
    TTextFormat format = TextFormat({tfEndEllipsis, tfSingleLine, tfVerticalCenter});
    const TAlignment a = ColumnAlignment(masterCol);
    format |= TextFormat({a == taRightJustify ? tfRight : a == taCenter ? tfCenter : tfLeft});
    DrawStyleCellText(c, text, GetCellText(ARow, masterCol), true, format);
  } else {
    // The text rectangle keeps the top of tr, so the vertical offset comes to 2, or 3 while the
    // title is pressed.
    WriteText(c, tr, shift + c->TextWidth(u" "), shift + (text.Top - tr.Top) + 2, master->Title()->Caption(),
              master->Title()->Alignment(), false, ClientWidth() - GetEdgeHorizontal());
  }
  DrawRaisedEdge(tr, AState);
}

void TNVclCustomDBGrid::DoDrawCell(Integer ACol, Integer ARow, const TRect& ARect, TGridDrawState AState, bool) {
  TCanvas* c = Canvas();
  // While the grid is loading, only the background is painted and neither columns nor data are
  // touched.
  if (ComponentState() & csLoading) {
    c->Brush()->SetColor(Color());
    c->FillRect(ARect);
    return;
  }
  const Integer dataRow = ARow - FTitleOffset;
  const Integer dataCol = ACol - FIndicatorOffset;
  const bool bothLines = (FOptions & DBGridOpt(dgColLines)) && (FOptions & DBGridOpt(dgRowLines));
  TRect r = ARect;
  const bool fixed = AState & GridDS(gdFixed);
  // Leaves a pixel on each side for the raised edge, which DrawRaisedEdge draws around this
  // smaller rectangle.
  if (fixed && bothLines) r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};

  if (fixed && dataCol < 0) {
    // The indicator column.
    c->Brush()->SetColor(FixedColor());
    TRect bg = r;
    if (dataRow >= 0) bg.Bottom += 1;
    c->FillRect(bg);
    if (dataRow >= 0 && FDataLink->Active()) {
      // The mark starts from the active record. GetRowIndicator then has its say on the kind, and
      // a kind from kIndicatorSelected upwards is drawn on other rows too.
      bool marked = dataRow == FDataLink->ActiveRecord();
      Integer kind = marked ? kIndicatorCurrent : kIndicatorNone;
      GetRowIndicator(ARow, r, kind);
      if (kind >= kIndicatorSelected) marked = true;
      // A kind outside the known range falls back to the first image instead of indexing past the
      // list.
      const Integer image = kind >= 0 && kind <= kIndicatorSelectedCurrent ? kind : 0;
      if (marked) DrawIndicatorImage(r, image + 33, FixedColor(), r.Right - FIndicators->Width());
      AfterDrawIndicator(r);
      // Painting also records which grid row shows the active record.
      if (dataRow == FDataLink->ActiveRecord()) FSelRow = ARow;
    }
    if (bothLines) DrawRaisedEdge(r, AState);
    return;
  }
  if (dataRow < 0) {
    DrawTitleCell(ACol, ARow, r, AState);
    return;
  }
  TColumn* col = ColumnAt(dataCol);
  if (!col || !col->Showing()) return;
  // Fixed data cells keep the font and brush the canvas came with.
  if (!fixed) {
    c->Font()->Assign(col->Font());
    c->Brush()->SetColor(col->Color());
  }
  if (!FDataLink->Active()) {
    c->FillRect(r);
    return;
  }
  const Integer saved = FDataLink->ActiveRecord();
  {
    // Field values come from the active record, so the link moves to the painted row and stays
    // there through the events below. The guard restores it even when a handler throws.
    TScopeExit atEnd([&] { FDataLink->SetActiveRecord(saved); });
    FDataLink->SetActiveRecord(dataRow);
    const String value = FieldText(col->Field());
    // The highlight has to come before the text, because WriteText fills the whole cell again with
    // the brush current at that time.
    if (HighlightCell(dataCol, dataRow, value, AState) && FDefaultDrawing) DrawCellHighlight(r, AState, dataCol, dataRow);
    // Set after the highlight so that grey wins over the font colour of a selected cell.
    if (!Enabled()) c->Font()->SetColor(clGrayText);
    if (FDefaultDrawing)
      WriteText(c, r, c->TextWidth(u" ") + 2, 2, value, col->Alignment(),
                BiDiMode() == bdRightToLeft && FieldMayMirror(col->Field()), ClientWidth() - GetEdgeHorizontal());
    // This event is raised only for default columns, while DrawColumnCell runs for either state.
    // Both follow the default text, so handlers paint over it.
    if (FColumns->State() == csDefault) DrawDataCell(r, col->Field(), AState);
    DrawColumnCell(r, dataCol, col, AState);
  }
  // Handlers may have left another brush style on the canvas.
  c->Brush()->SetStyle(bsSolid);
  if (fixed && bothLines) DrawRaisedEdge(r, AState);
  // The focus rectangle goes on last because it inverts the pixels beneath it. Row selection shows
  // no focus on a single cell.
  if (FDefaultDrawing && (AState & GridDS(gdSelected)) &&
      ((FOptions & DBGridOpt(dgAlwaysShowSelection)) || Focused()) && !(FOptions & DBGridOpt(dgRowSelect)) &&
      FUpdateLock == 0 && IsActiveControl())
    c->DrawFocusRect(r);
}
