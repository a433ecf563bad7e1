// The library's main menu, and the platform's, which merges the menus of hosted forms into
// itself through the menu merger of the frames layer (installed there as a factory).
#pragma once

#include <memory>

#include "sys/vcl/ctl/Menus.h"

class TNCLCustMainMenu : public TMainMenu {
  PM_CLASS(TNCLCustMainMenu, TMainMenu)
 public:
  explicit TNCLCustMainMenu(TComponent* owner = nullptr) : TMainMenu(owner) {}
};

class TNCLMainMenu : public TNCLCustMainMenu {
  PM_CLASS(TNCLMainMenu, TNCLCustMainMenu)
 public:
  explicit TNCLMainMenu(TComponent* owner = nullptr) : TNCLCustMainMenu(owner) {}
};

// What the main menu needs of the menu merger.
class TPmCustomMenuMerger {
 public:
  virtual ~TPmCustomMenuMerger() = default;
  virtual void Merge(TComponent* AOwner, TMenu* ATarget, TMenu* ASource) = 0;
  // Undoes the most recent merge.
  virtual void UnMerge(TMenuItem* AItems) = 0;
  // Raises when merges are still recorded that cannot be undone in order.
  virtual void UnMergeAll(TMenuItem* AItems) = 0;
};
using TPmMenuMergerFactory = std::unique_ptr<TPmCustomMenuMerger> (*)();
// Installed by the frames layer at start-up; answers the previous one.
TPmMenuMergerFactory SetMenuMergerFactory(TPmMenuMergerFactory factory);
// A merging menu freed with merges in force: the error goes to the system log and to the
// debugger output, since nothing may leave a destructor.
void LogMenuMergerTeardown(const String& AWhere, const Exception& E) noexcept;

class TPmMainMenu : public TNCLMainMenu {
  PM_CLASS(TPmMainMenu, TNCLMainMenu)
 public:
  explicit TPmMainMenu(TComponent* owner = nullptr) : TNCLMainMenu(owner) {}
  // Undoes what is still merged; an inconsistency goes to the exception log, since nothing
  // may leave a teardown.
  ~TPmMainMenu() override;
  // Without an installed merger: EPmMenuMerger.
  virtual void Merge(TMenu* ASourceMenu);
  virtual void UnMerge();
  // Nothing without a merger; raises what the merger raises.
  void UnMergeAll();
  static TMenuItem* MenuItemByName(const String& AName, TMenuItem* AIn);

 private:
  TPmCustomMenuMerger* Merger();
  std::unique_ptr<TPmCustomMenuMerger> fMenuMerger;
};

class EPmMenuMerger : public Exception {
  PM_CLASS(EPmMenuMerger, Exception)
 public:
  using Exception::Exception;
};

void InitializeNCLMainMenu();
void FinalizeNCLMainMenu();
