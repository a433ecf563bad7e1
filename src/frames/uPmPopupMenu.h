// The component library's popup menu, merging the menus of hosted forms into itself.
#pragma once

#include <memory>

#include "controls/uNCLPopupMenu.h"

class TPmMenuMerger;

class TPmPopupMenu : public TNCLPopupMenu {
  PM_CLASS(TPmPopupMenu, TNCLPopupMenu)
 public:
  explicit TPmPopupMenu(TComponent* AOwner = nullptr);
  // With merges in force the inconsistency is logged, not raised.
  ~TPmPopupMenu() override;
  // The menu's owner owns what the merge creates.
  void Merge(TMenu* ASourceMenu);
  void UnMerge();
  void UnMergeAll();
  static TMenuItem* MenuItemByName(const String& AName, TMenuItem* AIn);

 private:
  TPmMenuMerger* Merger();
  std::unique_ptr<TPmMenuMerger> fMenuMerger;
};

void InitializePmPopupMenu();
void FinalizePmPopupMenu();
