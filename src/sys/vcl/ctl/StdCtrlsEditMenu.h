// An edit's own context menu, as the platform's edit has one: Undo, Cut, Copy, Paste, Delete
// and Select All, each enabled only when it can act. A chosen item is sent to the edit as the
// message its key stands for, through the control, so it is one undo step, marks the edit
// modified and tells of the change as the key does.
#pragma once

#include "sys/vcl/ctl/Menus.h"

class TCustomEdit;

class TEditMenu : public TPopupMenu {
  PM_CLASS(TEditMenu, TPopupMenu)
 public:
  // The owner is the edit the menu acts on.
  explicit TEditMenu(TComponent* owner = nullptr);
  // The items take the edit's state now; then the menu opens at the screen point.
  void Popup(Integer x, Integer y) override;
  // Each item enabled as the edit's state allows.
  void UpdateItems();

 private:
  void ItemClick(TObject* sender);
  TCustomEdit* fEdit;
};

// Opens the edit's own menu (made on first use, owned by the edit) at the screen point, or
// under the caret for (-1, -1), the keyboard's request. The edit takes the focus first.
void PopupEditMenu(TCustomEdit* edit, TPoint screenPt);
