// How an extended column paints its cell: texts with fixed, conditional and expression
// colours, the rounded background, the check box, the percent bar, the value with a
// separate sign and the two-field column; scripts may draw first through the paint hook.
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "businessobjects/uSysEventHook.h"
#include "dbgrids/uPmDBGrid.h"
#include "dbgrids/uPmDBGridPaintHandles.h"
#include "dbgrids/uPmDBGridTwoFields.h"
#include "grids/uNCLDBGrid.h"
#include "scripting/iScripting.h"
#include "sys/system/Strings.h"
#include "sys/vcl/gfx/Gdi.h"
#include "sys/vcl/style/Themes.h"
#include "sys/system/ScopeExit.h"

// Paints one cell of an extended column on the grid's canvas. TPmColExtender::Draw sends two-field
// columns straight to their own method; for the others it fetches the display value, lets the
// script hook run and then picks a TCellPainter method by display type. The painter lives for one
// cell and works through the canvas's current font, brush and pen, so the order in which colours
// are set and texts measured matters. The handle functions keep a locked table from numbers to
// objects, through which a script can reach the grid and the canvas while the hook is running.
const Char* const cCanvasForUserDefColumnHook = u"CanvasForUserDefColumn_Hook";

namespace {

// The side of the box in pixels without a style, and the starting value before a style is asked
// for its own size.
constexpr Integer kCheckBoxSize = 14;

// Guards both the table and the counter below.
std::mutex gHandlesLock;
std::map<NativeInt, TObject*> gHandles;
// Raised before use and not reset, so the first handle is 1 and a number kept from an earlier
// paint does not come to mean a newer object.
NativeInt gNextHandle = 0;

bool Styled() { return TStyleManager::Enabled() && !TStyleManager::ActiveStyle()->IsSystemStyle(); }

// Holds a reference to the extender and a plain pointer to the canvas, so it must not outlive the
// paint call that creates it.
class TCellPainter {
 public:
  TCellPainter(TPmColExtender& AExt, const IPtr<IPmGridToColumnConnector>& AGrid,
               const IPtr<IPmColumnToColExtenderConnector>& AColumn)
      : X(AExt), G(AGrid), C(AColumn), fCanvas(AGrid->GetCanvas()) {}

  // The active record is one lower than the grid row it is shown in: active record 2 is the
  // current row when GetRow() gives 3.
  bool IsCurrentRow() { return G->GetActiveRecord() + 1 == G->GetRow(); }
  bool SelectedOrFocused(TGridDrawState s) { return s & (GridDS(gdSelected) | GridDS(gdFocused)); }
  // Works as a pair with CanApplyColors. In a focused grid the selected cells and the current row
  // are drawn the grid's way, and the others take the column's colours. Without focus nothing is
  // drawn the default way, and the selected cells and the current row go without the column's
  // colours.
  bool IsDefaultDrawCell(TGridDrawState s) { return G->Focused() && (SelectedOrFocused(s) || IsCurrentRow()); }
  bool CanApplyColors(TGridDrawState s) { return G->Focused() || (!SelectedOrFocused(s) && !IsCurrentRow()); }
  bool HasExpressionBack() { return !Trim(X.GetExpressionBackColor()).empty(); }

  // Left-aligned text needs no measuring: a page of fresh texts would shape each one twice.
  Integer AlignedX(const TRect& r, const String& AText, Integer m) {
    switch (C->GetAlignment()) {
      case taRightJustify: return r.Right - fCanvas->TextWidth(AText) - m;
      // The margin plays no part when centring: a cell from 10 to 110 with a text 40 wide starts
      // it at 10 + 50 - 20 = 40.
      case taCenter: return r.Left + (r.Right - r.Left) / 2 - fCanvas->TextWidth(AText) / 2;
      default: return r.Left + m;
    }
  }

  // A line's height is the font's, whatever the text.
  Integer LineHeight() {
    TEXTMETRIC tm{};
    fCanvas->GetTextMetrics(tm);
    return tm.tmHeight;
  }

  // The branches at the top settle only background, font and colours; the text itself is painted
  // at the end in every case, also after the grid's default drawing.
  void DrawCellText(const TRect& r, TGridDrawState s, const String& AText) {
    const Integer m = fCanvas->TextWidth(u" ");
    const Integer v = (r.Height() - LineHeight()) / 2;
    std::optional<TColor> back;
    if (IsDefaultDrawCell(s)) {
      G->DefaultDrawColumnCell(r, C->GetIndex(), C->GetInstance(), s);
    } else if (!G->ActiveRowSelected()) {
      // When the condition holds, its settings replace the fixed ones as a whole. A column set to
      // bold is therefore not made bold here in a row whose condition asks for no bold.
      const bool cond = X.GetConditionalFormat() && X.EvalCondition();
      TFont* font = fCanvas->Font();
      TFontStyles style = font->Style();
      if (cond ? X.GetCondBold() : X.GetBold()) style |= 1u << fsBold;
      if (cond ? X.GetCondItalic() : X.GetItalic()) style |= 1u << fsItalic;
      if (style != font->Style()) font->SetStyle(style);
      if (CanApplyColors(s) && (cond ? X.GetIsCondForeColor() : X.GetIsForeColor()))
        font->SetColor(cond ? X.GetCondForeColor() : X.GetForeColor());
      if (cond ? X.GetIsCondBackColor() : X.GetIsBackColor()) back = cond ? X.GetCondBackColor() : X.GetBackColor();
      // The expression wins over the fixed and the conditional background, since it is evaluated
      // after them.
      if (HasExpressionBack()) back = X.EvalExpressionBackColor();
      if (back && !X.GetBackFillRectangle() && CanApplyColors(s)) fCanvas->Brush()->SetColor(*back);
    }
    // Repeated outside the branches, so the rounded rectangle shows the expression's colour on the
    // current or selected row too, where the block above was skipped.
    if (X.GetBackFillRectangle() && HasExpressionBack()) back = X.EvalExpressionBackColor();
    // Measured after the font style is set, because bold text is wider and would otherwise be
    // misaligned.
    const Integer x = AlignedX(r, AText, m);
    if (!X.GetBackFillRectangle()) {
      fCanvas->TextRect(r, x, r.Top + v, AText);
      return;
    }
    // Without a colour of its own the rectangle takes the cell's brush.
    const TColor brush = fCanvas->Brush()->Color(), pen = fCanvas->Pen()->Color();
    const TColor fill = back.value_or(brush);
    fCanvas->Brush()->SetColor(fill);
    // The outline is drawn with the pen, so it takes the fill colour to stay invisible. Both
    // colours are put back right after the rectangle.
    fCanvas->Pen()->SetColor(fill);
    fCanvas->RoundRect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3, 3, 3);
    fCanvas->Brush()->SetColor(brush);
    fCanvas->Pen()->SetColor(pen);
    const TBrushStyle style = fCanvas->Brush()->Style();
    // With a clear brush the text leaves the rectangle behind it visible instead of painting its
    // own background.
    fCanvas->Brush()->SetStyle(bsClear);
    if (X.GetIsForeColor()) fCanvas->Font()->SetColor(X.GetForeColor());
    fCanvas->TextOut(x, r.Top + v, AText);
    fCanvas->Brush()->SetStyle(style);
  }

  // Each direction is handled by itself: a cell 20 high gets a box of 14 from 3 to 17, while a
  // cell narrower than the box keeps its full width as the box's width.
  TRect GetCheckBoxRect(const TRect& r, Integer m, Integer ASize) {
    TRect box = r;
    if (r.Height() >= ASize) {
      box.Top = r.Top + (r.Height() - ASize) / 2;
      box.Bottom = box.Top + ASize;
    }
    if (r.Width() >= ASize) {
      switch (C->GetAlignment()) {
        case taRightJustify: box.Left = r.Right - m - ASize; break;
        case taCenter: box.Left = r.Left + (r.Width() - ASize) / 2; break;
        default: box.Left = r.Left + m;
      }
      box.Right = box.Left + ASize;
    }
    return box;
  }

  void FillCheckBoxBackground(TGridDrawState s, const TRect& r) {
    TColor color;
    if (IsDefaultDrawCell(s)) {
      if (Styled()) {
        const Char* name = G->ActiveRowSelected() ? u"acl_ActiveSelectedRecordHavingFocusBack"
                                                  : u"acl_ActiveRecordHavingFocusBack";
        color = TStyleManager::ActiveStyle()->GetSystemColor(GridStyleColor(name, clHighlight));
      } else {
        color = clHighlight;
      }
    } else if (CanApplyColors(s) && !G->ActiveRowSelected()) {
      color = G->GetColor();
      // If the condition holds but has no background of its own, the grid's colour stays; the
      // fixed background is not used in its place.
      const bool cond = X.GetConditionalFormat() && X.EvalCondition();
      if (cond && X.GetIsCondBackColor())
        color = X.GetCondBackColor();
      else if (!cond && X.GetIsBackColor())
        color = X.GetBackColor();
    } else {
      // Leaves the background as it already is, for the selected or current row of an unfocused
      // grid and for an active row that is selected but not drawn the default way.
      return;
    }
    fCanvas->Brush()->SetColor(color);
    fCanvas->FillRect(r);
  }

  void DrawCheckBox(const TRect& r, TGridDrawState s, bool AChecked, bool AKnown) {
    FillCheckBoxBackground(s, r);
    const Integer m = fCanvas->TextWidth(u" ");
    if (!Styled()) {
      TRect box = GetCheckBoxRect(r, m, kCheckBoxSize);
      UINT state = DFCS_BUTTONCHECK;
      // Here checked goes before unknown, and in the styled branch it is the other way round. The
      // two cannot clash, because Draw passes an unknown state only together with unchecked.
      if (AChecked)
        state |= DFCS_CHECKED;
      else if (!AKnown)
        state |= DFCS_INACTIVE;
      DrawFrameControl(fCanvas->Handle(), box, DFC_BUTTON, state);
      return;
    }
    TCustomStyleServices* style = TStyleManager::ActiveStyle();
    const TThemedElementDetails details = style->GetElementDetails(
        !AKnown ? tbCheckBoxMixedNormal : AChecked ? tbCheckBoxCheckedNormal : tbCheckBoxUncheckedNormal);
    TSize size{kCheckBoxSize, kCheckBoxSize};
    style->GetElementSize(fCanvas->Handle(), details, esActual, size);
    TRect box = GetCheckBoxRect(r, m, size.cx);
    box.Offset(-1, 0);
    TSavedDeviceContext saved(fCanvas->Handle());
    style->DrawElement(fCanvas->Handle(), details, box, &box);
  }

  // p is a fraction, with 1 for a full bar. In a cell 200 wide, 0.75 leaves 50 pixels free at the
  // right, and 1.2 gives -40, which puts the end past the cell and counts as over.
  void DrawPercentBar(const TRect& r, double p, const String& AText) {
    fCanvas->Brush()->SetColor(G->GetColor());
    fCanvas->FillRect(r);
    // Halves to even, as the system rounds.
    const Integer e = static_cast<Integer>(std::nearbyint(r.Width() * (1 - p)));
    Integer right = r.Right - e;
    // Decided in whole pixels: in a cell 100 wide, 1.004 rounds to no excess and is drawn as an
    // ordinary full bar.
    const bool over = right > r.Right;
    if (over) right = r.Right;
    TRect bar{r.Left + 1, r.Top + 1, right - 1, r.Bottom - 1};
    // For 0 or less the right edge would fall left of the bar's start, so the bar becomes empty
    // and the rest fills the cell.
    if (bar.Right < bar.Left) bar.Right = bar.Left;
    TColor color;
    if (over)
      color = X.GetIsOver100Color() ? X.GetOver100Color() : GridStyleColor(u"acl_SignalColor_Red", clRed);
    else if (X.GetConditionalFormat() && X.GetIsCondForeColor() && X.EvalCondition())
      color = X.GetCondForeColor();
    else
      color = X.GetIsForeColor() ? X.GetForeColor() : GridStyleColor(u"acl_SignalColor_Green", clGreen);
    fCanvas->Brush()->SetColor(color);
    fCanvas->FillRect(bar);
    TRect rest{bar.Right, bar.Top, r.Right <= 1 ? r.Right : r.Right - 1, bar.Bottom};
    rest.Left = std::max(rest.Left, r.Left);
    rest.Right = std::min(rest.Right, r.Right);
    fCanvas->Brush()->SetColor(X.GetIsBackColor() ? X.GetBackColor() : G->GetColor());
    if (rest.Right > rest.Left) fCanvas->FillRect(rest);
    // Two triangles in the background brush set above cut the corners at the right end, so the bar
    // runs out in a point that shows it goes on past the cell.
    if (over) {
      const Integer R = rest.Right, T = r.Top + 1, B = r.Bottom - 1;
      fCanvas->Pen()->SetColor(clWindow);
      fCanvas->Polygon({{R - 5, T}, {R - 1, T}, {R - 1, B - 1}, {R - 5, B - 1}, {R - 1, T + (B - T - 1) / 2}, {R - 5, T}});
    }
    if (!X.GetDisplayPercent()) return;
    const TBrushStyle style = fCanvas->Brush()->Style();
    fCanvas->Font()->SetColor(clWindowText);
    fCanvas->Brush()->SetStyle(bsClear);
    fCanvas->TextOut(r.Left + (r.Width() - fCanvas->TextWidth(AText)) / 2 + 1,
                     r.Top + (r.Height() - LineHeight()) / 2, AText);
    fCanvas->Brush()->SetStyle(style);
  }

  // "-12,5" is drawn as "12,5" with a "-" at the left edge, and "12,5" gets a "+". "0,00" has no
  // digit from 1 to 9 and gets no sign.
  void DrawDifferenceInQuantity(const TRect& r, TGridDrawState s, const String& AText) {
    String text = AText;
    const size_t minus = text.find(u'-');
    if (minus != String::npos) text.erase(minus, 1);
    // Comes before the sign, because it paints the whole cell and would cover it.
    DrawCellText(r, s, text);
    String sign;
    if (minus != String::npos)
      sign = u"-";
    else if (AText.find_first_of(u"123456789") != String::npos)
      sign = u"+";
    if (sign.empty()) return;
    const Integer m = fCanvas->TextWidth(u" ");
    fCanvas->TextRect(TRect{r.Left, r.Top, r.Left + m + fCanvas->TextWidth(sign), r.Bottom}, r.Left + m, r.Top + 2,
                      sign);
  }

  // A's text loses leading characters until it fits before B's box.
  void DrawTwoFields(const TRect& r, TGridDrawState s, TField* A, TField* B) {
    // Called with an empty text for the background, font and colours alone; both texts follow with
    // a clear brush.
    DrawCellText(r, s, String());
    // The box is as wide as B's display width in characters, at half of "Wy" each and rounded up:
    // with "Wy" at 17 pixels, 5 characters take 43.
    const Integer d = static_cast<Integer>(std::ceil(fCanvas->TextWidth(u"Wy") * B->DisplayWidth() / 2.0));
    String a = A->DisplayText();
    Integer x = r.Right - r.Left - d - fCanvas->TextWidth(a) - 6;
    // In a cell 100 wide with a box of 43, a text of 60 gives 100 - 43 - 60 - 6 = -9 and loses
    // characters until the result is 0 or more. The check for an empty text ends the loop in a
    // cell too narrow for any.
    while (x < 0 && !a.empty()) {
      a.erase(0, 1);
      x = r.Right - r.Left - d - fCanvas->TextWidth(a) - 6;
    }
    const TBrushStyle style = fCanvas->Brush()->Style();
    fCanvas->Brush()->SetStyle(bsClear);
    const Integer v = (r.Height() - fCanvas->TextHeight(u"Wy")) / 2;
    fCanvas->TextOut(r.Left + x, r.Top + v, a);
    fCanvas->TextOut(r.Right - d - 2, r.Top + v, B->DisplayText());
    fCanvas->Brush()->SetStyle(style);
  }

  TPmColExtender& X;
  IPtr<IPmGridToColumnConnector> G;
  IPtr<IPmColumnToColExtenderConnector> C;

 private:
  TCanvas* fCanvas;
};

// Scripts get handles valid while the hook runs, never addresses.
void FireCanvasHook(const IPtr<IPmGridToColumnConnector>& AGrid) {
  if (!CFxScripting::IsEnabled()) return;
  IPtr<IPmObjectSpace> space = AGrid->GetObjectSpace();
  IPtr<IPmContext> context = space ? CreateContextFromCache(IPtr<IInterface>(space.get())) : nullptr;
  if (!context) return;
  // Both handles are locals, so they stay valid through the hook call and are withdrawn on return,
  // also when the hook raises.
  TPmPaintHandle grid(AGrid->GetInstance()), canvas(AGrid->GetCanvas());
  Variant params = Variant::ArrayOf({Variant(grid.Handle()), Variant(canvas.Handle())});
  FireSysEventHook(context, cCanvasForUserDefColumnHook, params);
}

}  // namespace

// The table keeps a plain pointer and does not own the object, which has to live at least as long
// as the handle.
TPmPaintHandle::TPmPaintHandle(TObject* AObject) {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  fHandle = ++gNextHandle;
  gHandles[fHandle] = AObject;
}

TPmPaintHandle::~TPmPaintHandle() {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  gHandles.erase(fHandle);
}

// Gives null for a number that was not issued or whose handle is gone. The lock covers the lookup,
// not the later use of the object.
TObject* ResolvePaintHandle(NativeInt AHandle) {
  std::lock_guard<std::mutex> guard(gHandlesLock);
  auto it = gHandles.find(AHandle);
  return it == gHandles.end() ? nullptr : it->second;
}

void TPmColExtender::Draw(TRect& ARect, TGridDrawState AState) {
  fGridDrawState = AState;
  IPtr<IPmGridToColumnConnector> grid = Grid();
  if (!grid || !fColumn) return;
  TCellPainter painter(*this, grid, fColumn);
  const String name = fColumn->GetFieldName();
  // This route ends here whether or not both fields are found; if one is missing, nothing is
  // painted and the hook does not run.
  if (fActiveOnSystem && IsTwoFieldName(name)) {
    String nameA, nameB;
    SplitTwoFieldName(name, nameA, nameB);
    TDataSet* ds = grid->GetDataSet();
    TField* a = ds ? ds->FindField(nameA) : nullptr;
    TField* b = ds ? ds->FindField(nameB) : nullptr;
    if (a && b) painter.DrawTwoFields(ARect, AState, a, b);
    return;
  }
  const TPmEvalDisplayResult r = GetDisplayValue(grid->GetDataSet());
  FireCanvasHook(grid);
  // A denied Boolean reads as the mask: its box is undetermined, not unchecked.
  if (r.ExceptionType == PmEvETDataProtection || (fDisplayType == uddtCheck && r.Data == u"*****")) {
    if (fDisplayType == uddtCheck)
      painter.DrawCheckBox(ARect, AState, false, false);
    else
      painter.DrawCellText(ARect, AState, u"*****");
    return;
  }
  switch (fDisplayType) {
    case uddtCheck: painter.DrawCheckBox(ARect, AState, r.DataBool, true); break;
    case uddtPercent: painter.DrawPercentBar(ARect, r.DataExt, r.Data); break;
    case uddtDifferenceInQuantity: painter.DrawDifferenceInQuantity(ARect, AState, r.Data); break;
    default: painter.DrawCellText(ARect, AState, r.Data);
  }
}
