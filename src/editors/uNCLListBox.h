// The library's list box: owner-drawn in the named style colours while a custom style is
// active, with optional hot tracking of the item under the mouse.
#pragma once

#include "sys/vcl/ctl/StdCtrls.h"

class TNCLCustListBox : public TListBox {
  PM_CLASS(TNCLCustListBox, TListBox)
 public:
  explicit TNCLCustListBox(TComponent* owner = nullptr) : TListBox(owner) {}
  static void RegisterMessages();
  bool HighLightRow() const { return fHighLightRow; }
  void SetHighLightRow(bool value) { fHighLightRow = value; }
  // The hot item, -1 for none.
  Integer HighLightIndex() const { return fHighLightIndex; }
  // The item's brush and font colours on the item canvas; an index outside the items gets
  // the list's colours.
  void SetItemColors(Integer Index, TOwnerDrawStates State, bool AAsFocused);
  // Written only for an owner-drawn list whose height is not the default.
  bool IsItemHeightStored() { return Style() != lbStandard && ItemHeight() != 16; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void DrawItem(Integer index, const TRect& rect, TOwnerDrawStates state) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void CMMouseLeave(TMessage& msg);

 private:
  bool fHighLightRow = false;
  Integer fHighLightIndex = -1;
};

class TNCLListBox : public TNCLCustListBox {
  PM_CLASS(TNCLListBox, TNCLCustListBox)
 public:
  explicit TNCLListBox(TComponent* owner = nullptr) : TNCLCustListBox(owner) {}
};

void InitializeNCLListBox();
void FinalizeNCLListBox();
