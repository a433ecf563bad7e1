// An edit's own context menu, as the platform's edit has one: Undo, Cut, Copy, Paste, Delete
// and Select All, each enabled only when it can act and chosen by its letter too. A chosen
// item is sent to the edit window as the message its key stands for, so it is one undo step,
// marks the edit modified and tells of the change as the key does. Edits and memos have it,
// and so has a combo box with an edit part, acting on that part.
#pragma once

#include "sys/vcl/ctl/Menus.h"

class TWinControl;

class TEditMenu : public TPopupMenu {
  PM_CLASS(TEditMenu, TPopupMenu)
 public:
  // The owner is the field the menu acts on: an edit, a memo or a combo box.
  explicit TEditMenu(TComponent* owner = nullptr);
  // The items take the edit's state now; then the menu opens at the screen point.
  void Popup(Integer x, Integer y) override;
  // Each item enabled as the edit's state allows.
  void UpdateItems();
  // The window holding the text: the edit's own, a combo box's edit part; 0 for none.
  HWND EditWindow() const;

 private:
  void ItemClick(TObject* sender);
  TWinControl* fField;
};

// A field's context menu request (WM_CONTEXTMENU): as any control, its OnContextPopup, then its
// PopupMenu; the edit's own menu in their place, and the parent is not asked. The edit's own
// menu opens at the screen point, or under the caret for (-1, -1), the keyboard's request; the
// field takes the focus first.
void FieldContextMenu(TWinControl* field, TMessage& msg);
