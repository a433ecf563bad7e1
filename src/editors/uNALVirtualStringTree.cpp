/*
 * Fits the virtual string tree to the application's styles. While a non-system style is on,
 * TNALVTColors answers the tree's colour requests from that style or the style manager's named
 * colours, and the tree draws its own expand buttons. Otherwise the inherited colours apply. A
 * style refresh message repaints the tree, and the initialize and finalize functions register and
 * withdraw the classes, the message handler and the scroll bar hook.
 */
#include "editors/uNALVirtualStringTree.h"

#include "controls/iOstrelStylesACeManager.h"
#include "controls/uNCLPanel.h"
#include "editors/uNCLTreeView.h"
#include "sys/system/MessageMap.h"
#include "sys/vcl/ctl/Input.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

PM_CLASS_IMPL(TNALVTColors)
PM_CLASS_IMPL(TNALCustVirtualStringTree)
PM_CLASS_IMPL(TNALVirtualStringTree)

namespace {
// GetElementColor reports failure when the style has no such colour; c is then ignored and the
// fallback returned.
TColor ElementColor(TThemedElementDetails details, TElementColor which, TColor fallback) {
  TColor c;
  return StyleServices()->GetElementColor(details, which, c) ? c : fallback;
}
}  // namespace

TColor TNALVTColors::GetColor(TVTColorEnum index) {
  // Indexes from VTColorCount upwards also go to the inherited class, even under a custom style.
  if (!NonSystemStyleEnabled() || static_cast<Integer>(index) >= VTColorCount) return inherited::GetColor(index);
  TCustomStyleServices* s = StyleServices();
  IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager();
  // The style manager may be absent; the inherited colour then stands in for the named one.
  auto named = [&](const Char* AName) { return manager ? manager->GetOSTRELColor(AName) : inherited::GetColor(index); };
  switch (index) {
    case cDisabledColor: return ElementColor(s->GetElementDetails(ttItemDisabled), ecTextColor, inherited::GetColor(index));
    case cDropMarkColor:
    case cDropTargetColor:
    case cFocusedSelectionColor:
    case cFocusedSelectionBorderColor:
    case cSelectionRectangleBlendColor:
    case cSelectionRectangleBorderColor: return named(u"acl_ActiveRecordHavingFocusBack");
    case cGridLineColor:
    case cBorderColor:
    case cDropTargetBorderColor: return s->GetSystemColor(clBtnFace);
    case cTreeLineColor: return ElementColor(s->GetElementDetails(ttBranch), ecBorderColor, inherited::GetColor(index));
    case cUnfocusedSelectionColor:
    case cUnfocusedSelectionBorderColor: return named(u"acl_ActiveSelectedRecordWithoutFocusBack");
    case cHotColor: {
      const TColor tree = Owner() ? Owner()->Font()->Color() : inherited::GetColor(index);
      TColor hot;
      // The style's hot colour is taken only when it equals the style's window text colour. Any
      // other value, clNone or a failed lookup gives the tree's font colour instead.
      if (s->GetElementColor(s->GetElementDetails(ttItemHot), ecTextColor, hot) && hot != clNone &&
          hot == s->GetSystemColor(clWindowText))
        return hot;
      return tree;
    }
    case cHeaderHotColor:
      return ElementColor(s->GetElementDetails(thHeaderItemNormal), ecTextColor, inherited::GetColor(index));
    case cSelectionTextColor: return named(u"acl_ActiveRecordHavingFocusFont");
    case cUnfocusedColor: return named(u"acl_ActiveRecordWithoutFocusFont");
  }
  // Reached by indexes that have no case above.
  return inherited::GetColor(index);
}

bool TNALCustVirtualStringTree::DrawsOwnButtons() { return NonSystemStyleEnabled(); }

void TNALCustVirtualStringTree::PrepareBitmaps(bool needButtons, bool needLines) {
  // The inherited call comes first because the glyphs are drawn onto the bitmaps it prepares; in
  // the other order it could overwrite them.
  inherited::PrepareBitmaps(needButtons, needLines);
  if (!needButtons) return;
  // The hot buttons look like the normal ones.
  DrawTreeExpandGlyph(PlusBitmap(), false);
  DrawTreeExpandGlyph(HotPlusBitmap(), false);
  DrawTreeExpandGlyph(MinusBitmap(), true);
  DrawTreeExpandGlyph(HotMinusBitmap(), true);
}

void TNALCustVirtualStringTree::KeyDown(Word& key, TShiftState shift) {
  // The key is passed by reference and the inherited handler may change it, so the original is
  // kept for the test below.
  const Word pressed = key;
  inherited::KeyDown(key, shift);
  switch (pressed) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      // Paints at once instead of waiting for the message queue to run empty, so the selection
      // keeps up while a key is held down. The handle test avoids asking a tree without a window
      // to paint.
      if (HandleAllocated()) Update();
      break;
    default:
      break;
  }
}

void TNALCustVirtualStringTree::WMStyleRefresh(TMessage& Message) {
  Invalidate();
  // Passes the message on, so inherited handling still takes place.
  VCL_INHERITED(Message);
}

void TNALCustVirtualStringTree::RegisterMessages() {
  RegisterMessageHandlers(StaticClass(),
                          {PM_MESSAGE(WM_NCL_STYLEREFRESH, TNALCustVirtualStringTree::WMStyleRefresh)});
}

void TNALVirtualStringTree::SetColumnVisible(Integer Index, bool AVisible) {
  TVirtualTreeColumns* columns = Header()->Columns();
  PM_ASSERT(Index >= 0 && Index < columns->Count(), u"uNALVirtualStringTree: no such column");
  TVirtualTreeColumn* c = columns->Items(Index);
  // Changes the visibility bit alone and keeps the column's other options.
  c->SetOptions(AVisible ? c->Options() | coVisible : c->Options() & ~coVisible);
}

void InitializeNALVirtualStringTree() {
  TNALCustVirtualStringTree::RegisterMessages();
  RegisterComponentClass<TNALVirtualStringTree>();
  TCustomStyleEngine::RegisterStyleHook(TNALVirtualStringTree::StaticClass(), TVclStyleScrollBarsHook::StaticClass());
}

void FinalizeNALVirtualStringTree() {
  // Undoes the registrations in reverse order, the style hook first and the message handlers last.
  TCustomStyleEngine::UnRegisterStyleHook(TNALVirtualStringTree::StaticClass(),
                                          TVclStyleScrollBarsHook::StaticClass());
  UnregisterComponentFactory(TNALVirtualStringTree::StaticClass());
  UnRegisterClass(TNALVirtualStringTree::StaticClass());
  UnregisterMessageHandlers(TNALCustVirtualStringTree::StaticClass());
}
