// The platform's page control and page: frame controllers owned by the control and by each page,
// a veto before a page is shown, pages hidden and shown through an event, the first focus of a
// page, data navigators visible only on the active page, owner-drawn side and bottom tabs, and
// the active page kept over a re-created window. Main (GUI) thread only.
#pragma once

#include "controls/uNCLPanel.h"
#include "editors/iFrameController.h"
#include "editors/uNCLPageControl.h"

// Disposes what a reference holds: the variable is cleared first, so a dispose that reaches
// back finds it empty. An unassigned reference is left alone.
template <class T>
struct Dispose {
  static void Now(IPtr<T>& AReference) {
    if (!AReference) return;
    IPtr<T> held = AReference;
    AReference = nullptr;
    AsIntf<IPmDisposable>(static_cast<IInterface*>(held.get()))->Dispose();
  }
};

// Where the edit state of a page's frame comes from: a form or control up the chain answers
// whether editing is on; a page's frame is made read-only when it is not. Implemented outside
// the module.
struct IPmPageEditStateProvider : IInterface {
  static constexpr TGUID IID = "{3A764B2C-2BA6-4191-9759-F4570AFC77AA}"_guid;
  virtual bool GetEditState() = 0;
};

// A control that keeps the accelerator keys for itself: tab captions are not matched while it
// is the active control. Implemented outside the module.
struct IPmKeepsAccelerators : IInterface {
  static constexpr TGUID IID = "{ED0FB0E0-604C-4BF0-BB9A-31036357DFA0}"_guid;
};

class TPmTabSheet;
class TPmActionListController;
class TContainedAction;

class TPmCustomPageControl
    : public TImplements<TNCLPageControl, IPmFrameControllerInjection, IPmFrameControllerKeeper> {
  PM_CLASS(TPmCustomPageControl, TImplements<TNCLPageControl, IPmFrameControllerInjection, IPmFrameControllerKeeper>)
 public:
  using TImplements::TImplements;
  ~TPmCustomPageControl() override;
  void BeforeDestruction() override;

  // True when the page is shown afterwards; here it does nothing.
  virtual bool ShowPage(TPmTabSheet* APage) { return true; }
  bool PmSetActivePage(TNCLTabSheet* APage) override;
  using TNCLPageControl::PmSetActivePage;

  // IPmFrameControllerInjection, IPmFrameControllerKeeper: the controller is owned from here on.
  void SetFrameController(IPmFrameController* AValue) override { fFrameController = AValue; }
  IPtr<IPmFrameController> GetFrameController() override { return fFrameController; }

  // The controller shows the actions whose Category names the current page; it is rebuilt on
  // each page change. Either side going away is forgotten by the other.
  TPmActionListController* ActionListController() const { return fActionListController; }
  void SetActionListController(TPmActionListController* AValue);

  void WndProc(TMessage& msg) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void PageChanged() override;
  void ChangeActivePage(TNvclTabSheet* page) override;
  void ChangeTab() override;
  // Runs AProc with the parent's redrawing off.
  void Frozen(const std::function<void()>& AProc);

 private:
  void DialogChar(TMessage& msg);
  // The controller's OnPrepare: an action is shown when its Category names the effective page.
  void PrepareAction(TObject* Sender, TContainedAction* Action, bool& Active);
  TPmActionListController* fActionListController = nullptr;
  IPtr<IPmFrameController> fFrameController;
};

class TPmPageControl : public TPmCustomPageControl {
  PM_CLASS(TPmPageControl, TPmCustomPageControl)
 public:
  using TPmGetFirstFocusEvent = TMethodPtr<void(TObject* Sender, TPmTabSheet* ATabSheet, TWinControl*& AControl)>;
  using TPmSetPageVisibleEvent = TMethodPtr<void(TObject* Sender, TPmTabSheet* ATabSheet, bool& CanVisible)>;

  explicit TPmPageControl(TComponent* owner = nullptr);

  bool ShowPage(TPmTabSheet* APage) override;
  // False when the tab already shows so (or there is no page); true otherwise, also when
  // OnSetPageVisible vetoes.
  bool SetPageVisible(TPmTabSheet* APage, bool AVisible);
  // Moves the focus to the control OnGetFirstFocus names on the active page.
  void UpdateFirstFocus();
  TPmTabSheet* FindNextPage(TPmTabSheet* CurPage, bool GoForward, bool CheckTabVisible);
  // By page index, hidden tabs included.
  TPmTabSheet* GetPage(Integer AIndex) const;
  TPmTabSheet* ActivePage() const;
  void SetActivePage(TPmTabSheet* AValue);
  using TNCLPageControl::SetActivePage;
  // The active page, else the one visible page whose tab is hidden, else none.
  static TPmTabSheet* EffectivePage(TPmPageControl* AControl);
  // No active page and APage is the effective one.
  static bool IsLoneHiddenPage(TPmPageControl* AControl, TPmTabSheet* APage);
  // Draws bottom, left and right tabs itself; top tabs are refused.
  void SetOwnerDrawTabs();
  TNVclTabSheetClass GetTabSheetClass() override;

  TPmGetFirstFocusEvent OnGetFirstFocus;
  TPmSetPageVisibleEvent OnSetPageVisible;

 protected:
  void ChangeTab() override;
  void Loaded() override;
  void UpdateActivePage() override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  void UpdateNavigators();
  void UpdateTabsCaption();
  void DrawOwnTab(TNVclCustomTabControl* AControl, Integer ATabIndex, const TRect& ARect, bool AActive);
  Integer fRestorePageIndex = -1;
};

class TPmTabSheet : public TImplements<TNCLTabSheet, IPmFrameControllerInjection, IPmFrameControllerKeeper> {
  PM_CLASS(TPmTabSheet, TImplements<TNCLTabSheet, IPmFrameControllerInjection, IPmFrameControllerKeeper>)
 public:
  using TImplements::TImplements;
  ~TPmTabSheet() override;

  TPmPageControl* PageControl() const { return dynamic_cast<TPmPageControl*>(TNvclTabSheet::PageControl()); }
  void SetPageControl(TPmPageControl* AValue) { TNvclTabSheet::SetPageControl(AValue); }

  void SetFrameController(IPmFrameController* AValue) override { fFrameController = AValue; }
  IPtr<IPmFrameController> GetFrameController() override { return fFrameController; }

 protected:
  void DoActivatePage() override;
  void DoDeactivatePage() override;
  bool DoCanChange() override;

 private:
  IPtr<IPmFrame> Frame();
  IPtr<IPmFrameController> fFrameController;
};

// A data navigator's panel: shown only on the active page of a page control.
class TPmCustomDBNavigator : public TNCLCustPanel {
  PM_CLASS(TPmCustomDBNavigator, TNCLCustPanel)
 public:
  using TNCLCustPanel::TNCLCustPanel;
};

// Whether an action of that Category belongs on the page of that name: the Category lists page
// names between separators; "*" stands for every page, names match without regard to case.
bool ActionCategoryMatchesPage(const String& ACategory, const String& APageName);

void InitializePmPageControl();
void FinalizePmPageControl();
