/*
 * Merges other menus into a popup menu through a merger created on first need. Destruction undoes
 * the remaining merges before the merger itself goes.
 */
#include "frames/uPmPopupMenu.h"

#include "editors/uCtlFunc.h"
#include "frames/uMenuMerger.h"

PM_CLASS_IMPL(TPmPopupMenu)

TPmPopupMenu::TPmPopupMenu(TComponent* AOwner) : TNCLPopupMenu(AOwner) {}

TPmPopupMenu::~TPmPopupMenu() {
  try {
    // An exception leaving a destructor would end the program, so it is caught and logged.
    UnMergeAll();
  } catch (const Exception& e) {
    LogMenuMergerTeardown(u"TPmPopupMenu.Destroy", e);
  }
  fMenuMerger.reset();
}

TPmMenuMerger* TPmPopupMenu::Merger() {
  if (!fMenuMerger) fMenuMerger = std::make_unique<TPmMenuMerger>();
  return fMenuMerger.get();
}

void TPmPopupMenu::Merge(TMenu* ASourceMenu) { Merger()->Merge(Owner(), this, ASourceMenu); }

void TPmPopupMenu::UnMerge() { Merger()->UnMerge(Items()); }

void TPmPopupMenu::UnMergeAll() {
  // Without a merger nothing was merged, so none is created here.
  if (fMenuMerger) fMenuMerger->UnMergeAll(Items());
}

TMenuItem* TPmPopupMenu::MenuItemByName(const String& AName, TMenuItem* AIn) { return FindMenuItemByName(AName, AIn); }

void InitializePmPopupMenu() { RegisterComponentClass<TPmPopupMenu>(); }

void FinalizePmPopupMenu() {
  UnregisterComponentFactory(TPmPopupMenu::StaticClass());
  UnRegisterClass(TPmPopupMenu::StaticClass());
}
