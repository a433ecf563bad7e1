/*
 * Draws tree items and corrects the hit test for a tree view. While a non-system style is on,
 * IsCustomDrawn asks for custom drawing, so CustomDrawItem runs for the items: it puts the
 * selection colours on the canvas and, once an item is painted, has DrawExpandButton lay a glyph
 * from DrawTreeExpandGlyph over its row. The hit test works the same under either kind of style.
 * InitializeNCLTreeView has to run first, as it registers the message handler and the style hooks.
 */
#include "editors/uNCLTreeView.h"

#include "controls/iOstrelStylesACeManager.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/style/StyleHooks.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/Messages.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNCLCustTreeView)
PM_CLASS_IMPL(TNCLTreeView)

namespace {
// Odd on purpose of symmetry: 9 / 2 = 4 gives a middle row with four rows on either side of it.
constexpr Integer kGlyphBox = 9;

// Without a style manager the caller's fallback is used; the callers here pass system colours.
TColor TreeStyleColor(const Char* AName, TColor AFallback) {
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  return manager ? manager->GetOSTRELColor(AName) : AFallback;
}

// The bar's screen rectangle when the window shows it.
bool BarRect(HWND wnd, Integer AObject, TRect& ARect) {
  SCROLLBARINFO info;
  if (!GetScrollBarInfo(wnd, AObject, &info) || (info.rgstate[0] & STATE_SYSTEM_INVISIBLE)) return false;
  ARect = info.rcScrollBar;
  return !ARect.IsEmpty();
}
}  // namespace

bool NonSystemStyleEnabled() { return StyleServices()->Enabled() && !StyleServices()->IsSystemStyle(); }

void DrawTreeExpandGlyph(TBitmap* ABitmap, bool AExpanded) {
  TCanvas* c = ABitmap->Canvas();
  const TColor blank = TreeStyleColor(u"acl_BlankColor", clWindow);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(blank);
  c->FillRect(Rect(0, 0, ABitmap->Width(), ABitmap->Height()));
  ABitmap->SetTransparentColor(blank);
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  c->Pen()->SetColor(TreeStyleColor(u"acl_GlyphFaceEnabled", clWindowText));
  // In a 19 x 16 bitmap bx = 5 and by = 3, so the box spans x 5 to 13 and y 3 to 11, with right =
  // 13 and middle = 7.
  const Integer bx = (ABitmap->Width() - kGlyphBox) / 2, by = (ABitmap->Height() - kGlyphBox) / 2;
  const Integer right = bx + kGlyphBox - 1, middle = by + kGlyphBox / 2;
  if (!AExpanded) {
    // Columns of 9, 7, 5, 3 and 1 pixels, the tip in the box's right column.
    for (Integer i = 0; i < 5; ++i) {
      // LineTo leaves out its end pixel, hence + 5 against - 4: i = 0 covers middle - 4 to middle
      // + 4, nine pixels, and i = 4 just the middle one.
      c->MoveTo(right - 4 + i, middle - 4 + i);
      c->LineTo(right - 4 + i, middle + 5 - i);
    }
  } else {
    // Rows of 1 to 6 pixels ending at the right column, the shortest on top.
    for (Integer j = 0; j < 6; ++j) {
      c->MoveTo(right - j, by + 2 + j);
      c->LineTo(right + 1, by + 2 + j);
    }
  }
}

TDragImageList* TNCLCustTreeView::GetDragImages() { return fUseDragImages ? inherited::GetDragImages() : nullptr; }

void TNCLCustTreeView::CreateParams(TCreateParams& params) {
  inherited::CreateParams(params);
  // Read when the window is created, so an existing window keeps its lines setting until it is
  // re-created.
  if (NonSystemStyleEnabled()) params.Style &= ~TVS_HASLINES;
}

// Forces custom drawing under a custom style even when the inherited check declines it; otherwise
// CustomDrawItem would not get to paint the glyphs and colours.
bool TNCLCustTreeView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  return inherited::IsCustomDrawn(target, stage) || NonSystemStyleEnabled();
}

void TNCLCustTreeView::DrawExpandButton(TTreeNode* node) {
  if (!node || !node->HasChildren()) return;
  const Integer level = node->Level();
  // Without ShowRoot the top level has no button column.
  if (level == 0 && !ShowRoot()) return;
  const TRect bounds = node->DisplayRect(false);
  if (bounds.IsEmpty()) return;
  // One indent per level: with ShowRoot and an indent of 19, a level 2 button starts 38 pixels in;
  // without it the levels count from one, giving 19.
  const Integer left = bounds.Left + (ShowRoot() ? level : level - 1) * Indent();
  auto glyph = NewOwned<TBitmap>();
  glyph->SetPixelFormat(pf24bit);
  glyph->SetSize(Indent(), bounds.Height());
  glyph->Canvas()->Brush()->SetColor(StyleServices()->Enabled() ? StyleServices()->GetStyleColor(scTreeView) : Color());
  glyph->Canvas()->FillRect(Rect(0, 0, glyph->Width(), glyph->Height()));
  DrawTreeExpandGlyph(glyph.get(), node->Expanded());
  const Integer x = left - HorzScrollPos();
  glyph->Draw(Canvas(), Rect(x, bounds.Top, x + glyph->Width(), bounds.Top + glyph->Height()));
}

bool TNCLCustTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                                      bool& paintImages) {
  const bool styled = NonSystemStyleEnabled();
  // Waits for the post-paint stage, since the item's own painting would otherwise cover the glyph.
  if (styled && stage == cdPostPaint) DrawExpandButton(node);
  if (styled && (state & cdsSelected)) {
    const bool focused = Focused();
    Canvas()->Brush()->SetColor(TreeStyleColor(
        focused ? u"acl_ActiveRecordHavingFocusBack" : u"acl_ActiveSelectedRecordWithoutFocusBack", clHighlight));
    Canvas()->Font()->SetColor(TreeStyleColor(
        focused ? u"acl_ActiveRecordHavingFocusFont" : u"acl_InactiveSelectedRecordHavingFocusFont", clHighlightText));
  }
  // Called last, so the inherited drawing finds the colours already set and can still replace
  // them.
  return inherited::CustomDrawItem(node, state, stage, paintImages);
}

void TNCLCustTreeView::WMNCHitTest(TMessage& Message) {
  VCL_INHERITED(Message);
  if (Message.Result != HTCLIENT) return;
  // The coordinates are signed 16-bit screen values: 0xFFF6 is -10, a point on a monitor left of
  // the primary one. Without the casts it would read as 65526 and miss the bar.
  const TPoint p{static_cast<int16_t>(Message.LParam & 0xFFFF), static_cast<int16_t>((Message.LParam >> 16) & 0xFFFF)};
  TRect bar;
  if (BarRect(Handle(), OBJID_VSCROLL, bar) && bar.Contains(p))
    Message.Result = HTVSCROLL;
  else if (BarRect(Handle(), OBJID_HSCROLL, bar) && bar.Contains(p))
    Message.Result = HTHSCROLL;
}

void TNCLCustTreeView::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(), {PM_MESSAGE(WM_NCHITTEST, TNCLCustTreeView::WMNCHitTest)});
}

void InitializeNCLTreeView() {
  TNCLCustTreeView::RegisterMessages();
  RegisterComponentClass<TNCLTreeView>();
  for (TClass c : {TNCLCustTreeView::StaticClass(), TNCLTreeView::StaticClass()})
    TCustomStyleEngine::RegisterStyleHook(c, TTreeViewStyleHook::StaticClass());
}

// Mirrors InitializeNCLTreeView: the same two classes lose the same hook.
void FinalizeNCLTreeView() {
  for (TClass c : {TNCLCustTreeView::StaticClass(), TNCLTreeView::StaticClass()})
    TCustomStyleEngine::UnRegisterStyleHook(c, TTreeViewStyleHook::StaticClass());
  UnregisterComponentFactory(TNCLTreeView::StaticClass());
  UnRegisterClass(TNCLTreeView::StaticClass());
  UnregisterMessageHandlers(TNCLCustTreeView::StaticClass());
}
