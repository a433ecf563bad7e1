// The adapter over the string tree of the component pack: under a custom style the tree takes
// its colours by name from the style manager and draws the library's expand glyphs.
#pragma once

#include "sys/vcl/packs/VirtualTrees.h"

// Under a custom style the pack's colours by index: named colours of the style manager or
// colours of the style's tree and header elements; otherwise the pack's own.
class TNALVTColors : public TVTColors {
  PM_CLASS(TNALVTColors, TVTColors)
 public:
  TColor GetColor(TVTColorEnum index) override;
};

class TNALCustVirtualStringTree : public TCustomVirtualStringTree {
  PM_CLASS(TNALCustVirtualStringTree, TCustomVirtualStringTree)
 public:
  explicit TNALCustVirtualStringTree(TComponent* owner = nullptr) : TCustomVirtualStringTree(owner) {}
  static void RegisterMessages();

 protected:
  bool DrawsOwnButtons() override;
  void PrepareBitmaps(bool needButtons, bool needLines) override;
  TVTColorsClass GetColorsClass() override { return TNALVTColors::StaticClass(); }
  void KeyDown(Word& key, TShiftState shift) override;
  void WMStyleRefresh(TMessage& Message);
};

class TNALVirtualStringTree : public TNALCustVirtualStringTree {
  PM_CLASS(TNALVirtualStringTree, TNALCustVirtualStringTree)
 public:
  explicit TNALVirtualStringTree(TComponent* owner = nullptr) : TNALCustVirtualStringTree(owner) {}
  TStringTreeOptions* TreeOptions() const { return static_cast<TStringTreeOptions*>(TBaseVirtualTree::TreeOptions()); }
  void SetTreeOptions(TStringTreeOptions* value) { TBaseVirtualTree::SetTreeOptions(value); }
  // Shows or hides header column Index (which must exist).
  void SetColumnVisible(Integer Index, bool AVisible);
};

void InitializeNALVirtualStringTree();
void FinalizeNALVirtualStringTree();
