// The library's tree view: under a custom style its expand buttons are our own glyphs and its
// selected items take the record colours of the style; drag images only on request, and the
// scroll bars answer the hit test as scroll bars. Also the expand glyph both trees share.
#pragma once

#include "sys/vcl/ctl/ComCtrlsTreeView.h"
#include "sys/vcl/gfx/Pictures.h"

// Fills the bitmap with "acl_BlankColor" (its transparent colour) and draws the collapsed
// (a triangle pointing right) or expanded (a triangle in the bottom right corner) glyph in
// "acl_GlyphFaceEnabled" inside a 9 x 9 box at the bitmap's centre.
void DrawTreeExpandGlyph(TBitmap* ABitmap, bool AExpanded);
// A custom style is on: the style services are enabled and not the system style's.
bool NonSystemStyleEnabled();

class TNCLCustTreeView : public TTreeView {
  PM_CLASS(TNCLCustTreeView, TTreeView)
 public:
  explicit TNCLCustTreeView(TComponent* owner = nullptr) : TTreeView(owner) {}
  static void RegisterMessages();
  bool UseDragImages() const { return fUseDragImages; }
  void SetUseDragImages(bool Value) { fUseDragImages = Value; }
  TDragImageList* GetDragImages() override;

 protected:
  void CreateParams(TCreateParams& params) override;
  bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) override;
  bool CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage, bool& paintImages) override;
  void WMNCHitTest(TMessage& Message);

 private:
  void DrawExpandButton(TTreeNode* node);
  bool fUseDragImages = false;
};

class TNCLTreeView : public TNCLCustTreeView {
  PM_CLASS(TNCLTreeView, TNCLCustTreeView)
 public:
  explicit TNCLTreeView(TComponent* owner = nullptr) : TNCLCustTreeView(owner) {}
};

void InitializeNCLTreeView();
void FinalizeNCLTreeView();
