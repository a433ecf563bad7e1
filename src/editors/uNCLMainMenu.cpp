/*
 * Merges other menus into a main menu through a merger that is created on first use. The merger
 * comes from a process-wide factory, so this unit needs no knowledge of its class; the factory
 * must be set before the first merge. Each menu owns its merger, and destruction undoes what is
 * still merged.
 */
#include "editors/uNCLMainMenu.h"

#include <atomic>

#include "appservices/uPmLog.h"
#include "editors/uCtlFunc.h"
#include "sys/system/DebugOutput.h"

PM_CLASS_IMPL(TNCLCustMainMenu)
PM_CLASS_IMPL(TNCLMainMenu)
PM_CLASS_IMPL(TPmMainMenu)
PM_CLASS_IMPL(EPmMenuMerger)

namespace {
std::atomic<TPmMenuMergerFactory> gMergerFactory{nullptr};
}  // namespace

TPmMenuMergerFactory SetMenuMergerFactory(TPmMenuMergerFactory factory) { return gMergerFactory.exchange(factory); }

void LogMenuMergerTeardown(const String& AWhere, const Exception& E) noexcept {
  // A failure while logging is swallowed, since an exception leaving a noexcept function would end
  // the program.
  try {
    if (TPmCustomLog* log = SysLog()) log->WriteException(AWhere, &E, FineToLogLevel(llException));
  } catch (...) {
  }
  OutputDebugString(AWhere + u": " + E.Message());
}

TPmMainMenu::~TPmMainMenu() {
  try {
    UnMergeAll();
  } catch (const Exception& e) {
    LogMenuMergerTeardown(u"TPmMainMenu.Destroy", e);
  }
}

TPmCustomMenuMerger* TPmMainMenu::Merger() {
  if (!fMenuMerger) {
    TPmMenuMergerFactory factory = gMergerFactory.load();
    if (!factory) throw EPmMenuMerger(u"No menu merger is installed");
    // The merger is kept for the menu's lifetime, so replacing the factory later affects only
    // menus without one.
    fMenuMerger = factory();
  }
  return fMenuMerger.get();
}

void TPmMainMenu::Merge(TMenu* ASourceMenu) { Merger()->Merge(Owner(), this, ASourceMenu); }

// Unlike UnMergeAll, this creates the merger if there is none, and so can raise EPmMenuMerger.
void TPmMainMenu::UnMerge() { Merger()->UnMerge(Items()); }

void TPmMainMenu::UnMergeAll() {
  if (fMenuMerger) fMenuMerger->UnMergeAll(Items());
}

TMenuItem* TPmMainMenu::MenuItemByName(const String& AName, TMenuItem* AIn) { return FindMenuItemByName(AName, AIn); }

void InitializeNCLMainMenu() {
  RegisterClass(TNCLCustMainMenu::StaticClass());
  RegisterComponentClass<TNCLMainMenu>();
  RegisterComponentClass<TPmMainMenu>();
}

void FinalizeNCLMainMenu() {
  // Descendants are unregistered before their base class.
  for (TClass c : {TPmMainMenu::StaticClass(), TNCLMainMenu::StaticClass()}) {
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
  UnRegisterClass(TNCLCustMainMenu::StaticClass());
}
