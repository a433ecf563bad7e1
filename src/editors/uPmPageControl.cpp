/*
 * Switches pages under a veto and brings along what depends on the current page: the actions whose
 * Category names it, its navigators, its first focus and the read-only state of its frame.
 * ShowPage and the accelerator keys first ask MayChangeTab and then run ChangeTab, which refreshes
 * the actions with redrawing off before navigators, focus and captions follow. A page passes
 * activation, deactivation and the question whether it may be left on to its frame. Actions go by
 * the effective page, which can be one whose tab is hidden.
 */
#include "editors/uPmPageControl.h"

#include "controls/iNCLDialogs.h"
#include "controls/iNCLFunc.h"
#include "controls/iOstrelStylesACeManager.h"
#include "controls/uHelperTCanvas.h"
#include "controls/uNCLAntiFlicker.h"
#include "controls/uPmComponentHelpers.h"
#include "editors/uPmActionListController.h"
#include "runtime/uCoreFunc.h"
#include "sys/system/PropInfo.h"
#include "sys/system/ScopeExit.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"

PM_CLASS_IMPL(TPmCustomPageControl)
PM_CLASS_IMPL(TPmPageControl)
PM_CLASS_IMPL(TPmTabSheet)
PM_CLASS_IMPL(TPmCustomDBNavigator)

namespace {
// Does not return, so callers use the pointer they have just tested without a further check.
[[noreturn]] void PageControlAssert(int ALine) { AssertFailed(String(), "uPmPageControl", ALine); }

// A page's frames go with the page, after its children, as they always did: that is in the
// destructor, where no error may pass, so a frame whose form fails to go is reported and
// dropped there.
void DisposeFramesDroppingErrors(IPtr<IPmFrameController>& AController) noexcept {
  try {
    Dispose<IPmFrameController>::Now(AController);
  } catch (...) {  // dropped on purpose: see above
    pm_detail::ReportDroppedCleanupError(u"Error disposing a page's frames, dropped");
  }
}

// The active page; else the one visible page whose tab is hidden; else none.
TNvclTabSheet* EffectiveSheet(TNVclPageControl* AControl) {
  if (TNvclTabSheet* active = AControl->ActivePage()) return active;
  TNvclTabSheet* lone = nullptr;
  Integer count = 0;
  for (Integer i = 0; i < AControl->GetPageCount(); ++i) {
    TNvclTabSheet* page = AControl->GetPage(i);
    // Counting goes on after the first hit because two such pages make the choice ambiguous: one
    // gives that page, two give null.
    if (!page->TabVisible() && page->Visible()) {
      ++count;
      lone = page;
    }
  }
  return count == 1 ? lone : nullptr;
}

const String kCategorySeparators =
    u".,:;!?-+*/=%$\u00A7~|\\'\"<>(){}[] \t\r\n";
}  // namespace

bool ActionCategoryMatchesPage(const String& ACategory, const String& APageName) {
  // Works on a copy, because GetToken takes each name off the front of the string and the loop
  // ends when nothing is left. For "Orders,Items" and the page "items" the first token fails and
  // the second matches. An empty Category matches no page.
  String rest = ACategory;
  while (!rest.empty()) {
    // The star is itself among the separators, so it has to be recognised before the split; it
    // counts when it is all that is left of the list.
    if (rest == u"*") return true;
    if (CFxString::AnsiSame(uCoreFunc::GetToken(rest, kCategorySeparators), APageName)) return true;
  }
  return false;
}

// --- TPmCustomPageControl ---

TPmCustomPageControl::~TPmCustomPageControl() { DisposeFramesDroppingErrors(fFrameController); }

// Unhooks from the controller while this object is still whole, so that no later refresh calls
// PrepareAction on a destroyed control.
void TPmCustomPageControl::BeforeDestruction() {
  if (TPmActionListController* controller = fActionListController) {
    fActionListController = nullptr;
    controller->RemoveFreeNotification(this);
    // Another page control may have taken the controller over in the meantime by setting its own
    // OnPrepare; that handler must stay.
    if (controller->OnPrepare == TNCLPrepareActionEvent(this, &TPmCustomPageControl::PrepareAction))
      controller->OnPrepare = nullptr;
  }
  inherited::BeforeDestruction();
}

// The old controller is released completely before the new one is hooked up. It is refreshed after
// its handler is cleared, so its actions are no longer filtered by this control's page.
void TPmCustomPageControl::SetActionListController(TPmActionListController* AValue) {
  if (fActionListController == AValue) return;
  if (TPmActionListController* old = fActionListController) {
    fActionListController = nullptr;
    old->RemoveFreeNotification(this);
    old->OnPrepare = nullptr;
    old->RefreshActions();
  }
  fActionListController = AValue;
  if (AValue) {
    AValue->FreeNotification(this);
    // Set before the refresh, which is to ask this control about the actions.
    AValue->OnPrepare = TNCLPrepareActionEvent(this, &TPmCustomPageControl::PrepareAction);
    AValue->RefreshActions();
  }
}

void TPmCustomPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The controller is on its way out, so the pointer is dropped without calling into it.
  if (Operation == opRemove && AComponent == fActionListController) fActionListController = nullptr;
}

void TPmCustomPageControl::PrepareAction(TObject* Sender, TContainedAction* Action, bool& Active) {
  // Without an effective page the action stays hidden, even one whose Category is "*".
  Active = false;
  if (TNvclTabSheet* page = EffectiveSheet(this)) Active = ActionCategoryMatchesPage(Action->Category(), page->Name());
}

bool TPmCustomPageControl::PmSetActivePage(TNCLTabSheet* APage) { return ShowPage(dynamic_cast<TPmTabSheet*>(APage)); }

void TPmCustomPageControl::Frozen(const std::function<void()>& AProc) {
  // Redrawing is held back on the parent; a control without one just runs the procedure.
  if (Parent()) CFxAntiFlicker::Run(Parent(), AProc, true, false);
  else AProc();
}

// Goes from the page to its keeper, from there to the frame controller and on to the frame. If a
// link or the provider is missing, the frame's read-only state stays as it was. The state is set
// before the inherited call, so whatever that triggers already finds it.
void TPmCustomPageControl::PageChanged() {
  IPtr<IPmPageEditStateProvider> provider;
  if (TControlHelper::Supports(this, provider)) {
    IPtr<INCLTabSheet> page = GetActivePage();
    IPtr<IPmFrameControllerKeeper> keeper;
    IPtr<IPmFrame> frame;
    if (page && Supports(page.get(), keeper) && keeper->GetFrameController() &&
        Supports(keeper->GetFrameController().get(), frame))
      frame->SetReadOnly(!provider->GetEditState());
  }
  inherited::PageChanged();
}

void TPmCustomPageControl::ChangeActivePage(TNvclTabSheet* page) {
  // Freezes for a real switch to a page with a visible tab; null, the page already active and a
  // page with a hidden tab go straight to the inherited method.
  if (page && page != TNVclPageControl::ActivePage() && page->TabVisible())
    Frozen([&] { inherited::ChangeActivePage(page); });
  else
    inherited::ChangeActivePage(page);
}

void TPmCustomPageControl::ChangeTab() {
  Frozen([&] {
    inherited::ChangeTab();
    // Comes after the inherited change, so PrepareAction judges by the new page, and inside the
    // freeze, so both changes appear together.
    if (fActionListController) fActionListController->RefreshActions();
  });
}

// Matches the key against the tab captions and treats the first hit as a click on that tab.
// Without a window, or without a hit, the message takes the inherited way.
void TPmCustomPageControl::DialogChar(TMessage& msg) {
  TCustomForm* form = GetParentForm(this);
  // Leaves without the inherited handling as well, so msg.Result keeps the value it came with.
  if (form && form->ActiveControl() && ObjSupports(form->ActiveControl(), IPmKeepsAccelerators::IID)) return;
  if (HandleAllocated()) {
    TStrings* tabs = Tabs();
    for (Integer i = 0; i < tabs->Count(); ++i) {
      if (!IsAccel(static_cast<Word>(msg.WParam), tabs->Strings(i)) || !CanFocus()) continue;
      // The key counts as handled even when the change is refused below; otherwise it could go on
      // to trigger something else.
      msg.Result = 1;
      if (MayChangeTab()) {
        // Selecting a tab by code sends no change notice on Windows, so the question before it and
        // the ChangeTab after it are made here.
        SetTabIndex(i);
        ChangeTab();
      }
      return;
    }
  }
  // Calls the base's WndProc directly; this class's own would lead straight back here.
  inherited::WndProc(msg);
}

void TPmCustomPageControl::WndProc(TMessage& msg) {
  if (msg.Msg == CM_DIALOGCHAR) {
    DialogChar(msg);
    return;
  }
  inherited::WndProc(msg);
}

// --- TPmPageControl ---

TPmPageControl::TPmPageControl(TComponent* owner) : TPmCustomPageControl(owner) {}

TPmTabSheet* TPmPageControl::GetPage(Integer AIndex) const {
  // Null also for a page that is not a TPmTabSheet, so callers that must reach such pages use the
  // base class's GetPage.
  return dynamic_cast<TPmTabSheet*>(TNVclPageControl::GetPage(AIndex));
}

TPmTabSheet* TPmPageControl::ActivePage() const { return dynamic_cast<TPmTabSheet*>(TNVclPageControl::ActivePage()); }

void TPmPageControl::SetActivePage(TPmTabSheet* AValue) { TNVclPageControl::SetActivePage(AValue); }

TPmTabSheet* TPmPageControl::FindNextPage(TPmTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
  return dynamic_cast<TPmTabSheet*>(TNVclPageControl::FindNextPage(CurPage, GoForward, CheckTabVisible, false));
}

TNVclTabSheetClass TPmPageControl::GetTabSheetClass() { return TPmTabSheet::StaticClass(); }

TPmTabSheet* TPmPageControl::EffectivePage(TPmPageControl* AControl) {
  if (!AControl) PageControlAssert(547);
  return dynamic_cast<TPmTabSheet*>(EffectiveSheet(AControl));
}

bool TPmPageControl::IsLoneHiddenPage(TPmPageControl* AControl, TPmTabSheet* APage) {
  if (!AControl) PageControlAssert(531);
  if (!APage) PageControlAssert(532);
  // The active page is tested first because EffectivePage would return it as well, and then the
  // page would not be a lone hidden one.
  return !AControl->TNVclPageControl::ActivePage() && EffectivePage(AControl) == APage;
}

bool TPmPageControl::ShowPage(TPmTabSheet* APage) {
  // A lone hidden page already counts as shown, so neither the veto nor ChangeTab runs for it. The
  // null test must come first, since IsLoneHiddenPage asserts on a null page.
  if ((APage && IsLoneHiddenPage(this, APage)) || APage == TNVclPageControl::ActivePage()) return true;
  const bool allow = MayChangeTab();
  if (allow)
    Frozen([&] {
      // Setting the page and the follow-up work share one freeze; ChangeTab opens a further one
      // inside it.
      TNVclPageControl::SetActivePage(APage);
      ChangeTab();
    });
  return allow;
}

bool TPmPageControl::SetPageVisible(TPmTabSheet* APage, bool AVisible) {
  if (!APage || APage->TabVisible() == AVisible) return false;
  // The handler can only turn this to false; with no handler the change goes ahead.
  bool canVisible = true;
  if (OnSetPageVisible) OnSetPageVisible(this, APage, canVisible);
  if (!canVisible) return true;
  // The selection moves off the page while its tab still exists.
  if (APage == TNVclPageControl::ActivePage() && !AVisible) SelectNextPage(false, true);
  HandleNeeded();
  APage->SetTabVisible(AVisible);
  return true;
}

void TPmPageControl::UpdateFirstFocus() {
  // While the tab control itself has the focus it is left there, so moving along the tabs by
  // keyboard is not interrupted.
  if (Focused() || !OnGetFirstFocus) return;
  TPmTabSheet* page = ActivePage();
  TWinControl* control = nullptr;
  OnGetFirstFocus(this, page, control);
  if (!page || !TWinControlHelper::CanSetFocus(this) || !control ||
      !TWinControlHelper::ContainsControlDeep(page, control))
    return;
  TCustomForm* form = GetParentForm(this);
  if (!form) return;
  TWinControl* active = form->ActiveControl();
  // A focus outside the page is not taken away. The move happens when nothing is active, or when
  // the page itself or a control inside it is.
  if (active && active != page && !TWinControlHelper::ContainsControlDeep(page, active)) return;
  // Back from the named control, then forward: the focus lands on it or the next focusable one.
  page->SelectNext(control, false, true);
  page->SelectNext(form->ActiveControl(), true, true);
}

void TPmPageControl::UpdateNavigators() {
  // Held in a std::function so that the lambda can call itself for nested containers. The search
  // does not go into a navigator, and controls without a window are passed over.
  std::function<void(TWinControl*, bool)> walk = [&](TWinControl* AParent, bool AVisible) {
    for (Integer i = 0; i < AParent->ControlCount(); ++i) {
      auto* child = dynamic_cast<TWinControl*>(AParent->Controls(i));
      if (!child) continue;
      if (auto* navigator = dynamic_cast<TPmCustomDBNavigator*>(child)) navigator->SetVisible(AVisible);
      else walk(child, AVisible);
    }
  };
  for (Integer i = 0; i < GetPageCount(); ++i) {
    // The base class's GetPage also returns pages of other classes, whose navigators must be
    // switched too.
    TNvclTabSheet* page = TNVclPageControl::GetPage(i);
    walk(page, page == TNVclPageControl::ActivePage());
  }
}

void TPmPageControl::UpdateTabsCaption() {
  if (IPtr<IPmOstrelStyleManagerACe> manager = PmOstrelStyleManager()) CFxTheme::UpdateTabsCaption(manager.get(), this);
}

// The focus is set after the navigators are switched, so it is chosen among controls whose
// visibility is already settled.
void TPmPageControl::ChangeTab() {
  TPmCustomPageControl::ChangeTab();
  if (!(ComponentState() & csDesigning)) UpdateNavigators();
  UpdateFirstFocus();
  UpdateTabsCaption();
}

void TPmPageControl::Loaded() {
  inherited::Loaded();
  if (!(ComponentState() & csDesigning)) UpdateTabsCaption();
}

void TPmPageControl::UpdateActivePage() {
  inherited::UpdateActivePage();
  if (!(ComponentState() & csDesigning)) UpdateTabsCaption();
}

void TPmPageControl::DestroyWnd() {
  // Reset first, so a plain destroy cancels an index left from an earlier re-creation. CreateWnd
  // does not clear it: the value stays until the next DestroyWnd.
  fRestorePageIndex = -1;
  if ((ControlState() & csRecreating) && !(ComponentState() & (csLoading | csDesigning)))
    fRestorePageIndex = ActivePageIndex();
  inherited::DestroyWnd();
}

void TPmPageControl::CreateWnd() {
  inherited::CreateWnd();
  if (fRestorePageIndex >= 0) SetActivePageIndex(fRestorePageIndex);
}

void TPmPageControl::SetOwnerDrawTabs() {
  // The position is checked at this call alone; DrawOwnTab draws just the background for a
  // position it does not know.
  if (TabPosition() == tpTop) PageControlAssert(439);
  SetOwnerDraw(true);
  OnDrawTab = TNVclDrawTabEvent(this, &TPmPageControl::DrawOwnTab);
}

void TPmPageControl::DrawOwnTab(TNVclCustomTabControl*, Integer ATabIndex, const TRect& R, bool AActive) {
  TCanvas* canvas = Canvas();
  if (!canvas) return;
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(R);
  // Tab and page indices differ once a tab is hidden: with page 0 hidden, tab 0 belongs to page 1.
  // A tab without a page keeps the plain background.
  const Integer pageIndex = PageOfTab(ATabIndex);
  if (pageIndex < 0) return;
  const String caption = TNVclPageControl::GetPage(pageIndex)->Caption();
  const TSize extent = canvas->TextExtent(caption);
  const Integer w = R.Right - R.Left, h = R.Bottom - R.Top;
  switch (TabPosition()) {
    case tpBottom: {
      Integer dy = (h - extent.cy) / 2;
      // The active tab's caption sits lower: with a height of 24 and text 14 high, dy is 5, and 7
      // when active.
      if (AActive) dy += dy / 2;
      canvas->TextOut(R.Left + (w - extent.cx) / 2, R.Top + dy, caption);
      break;
    }
    case tpLeft:
    case tpRight: {
      // The text is turned, so its height is set against the tab's width and its length against
      // the tab's height. With a width of 30 and text 14 high, f is 8, and 4 when active, which
      // moves the caption towards the outer edge.
      Integer f = (w - extent.cy) / 2;
      if (AActive) f /= 2;
      if (TabPosition() == tpLeft)
        TCanvasHelper::RotatedTextOut(canvas, R.Left + f, R.Bottom - (h - extent.cx) / 2, 900, caption);
      else
        TCanvasHelper::RotatedTextOut(canvas, R.Right - f, R.Top + (h - extent.cx) / 2, 2700, caption);
      break;
    }
    default: break;
  }
}

// --- TPmTabSheet ---

TPmTabSheet::~TPmTabSheet() { DisposeFramesDroppingErrors(fFrameController); }

IPtr<IPmFrame> TPmTabSheet::Frame() {
  IPtr<IPmFrame> frame;
  // The controller itself is asked for the frame interface; without a controller the result is
  // null and the callers below skip the frame.
  if (fFrameController) frame = AsIntf<IPmFrame>(static_cast<IInterface*>(fFrameController.get()));
  return frame;
}

void TPmTabSheet::DoActivatePage() {
  inherited::DoActivatePage();
  // The frame is activated after the page and deactivated before it, so it is active only while
  // the page is.
  if (IPtr<IPmFrame> frame = Frame()) frame->Activate();
}

void TPmTabSheet::DoDeactivatePage() {
  if (IPtr<IPmFrame> frame = Frame()) frame->Deactivate();
  inherited::DoDeactivatePage();
}

bool TPmTabSheet::DoCanChange() {
  bool result = inherited::DoCanChange();
  // The frame is asked only once the inherited check agrees; it can refuse the change but not
  // overrule a refusal.
  if (result)
    if (IPtr<IPmFrame> frame = Frame()) result = frame->CanLeave();
  return result;
}

void InitializePmPageControl() {
  RegisterComponentClass<TPmPageControl>();
  RegisterComponentClass<TPmTabSheet>();
  RegisterComponentClass<TPmCustomDBNavigator>();
  using P = TPmPageControl;
  RegisterPublishedProperties(
      P::StaticClass(),
      {PublishedProperty<P>(u"ExpandTabsToTop", &P::ExpandTabsToTop, &P::SetExpandTabsToTop),
       PublishedProperty<P>(u"TabSpecialColor", &P::TabSpecialColor, &P::SetTabSpecialColor),
       PublishedProperty<P>(u"ForcedBorderLeft", &P::ForcedBorderLeft, &P::SetForcedBorderLeft),
       PublishedProperty<P>(u"ForcedBorderRight", &P::ForcedBorderRight, &P::SetForcedBorderRight),
       PublishedProperty<P>(u"ForcedBorderTop", &P::ForcedBorderTop, &P::SetForcedBorderTop),
       PublishedProperty<P>(u"ForcedBorderBottom", &P::ForcedBorderBottom, &P::SetForcedBorderBottom),
       PublishedProperty<P>(u"StyledTabUnderlineThickness", &P::StyledTabUnderlineThickness,
                            &P::SetStyledTabUnderlineThickness),
       PublishedProperty<P>(u"StyledTabUnderlineToClientOffset", &P::StyledTabUnderlineToClientOffset,
                            &P::SetStyledTabUnderlineToClientOffset),
       PublishedProperty<P>(u"StyledTabHighlightTopOffset", &P::StyledTabHighlightTopOffset,
                            &P::SetStyledTabHighlightTopOffset),
       PublishedProperty<P>(u"StyledTabTextTopOffset", &P::StyledTabTextTopOffset, &P::SetStyledTabTextTopOffset),
       PublishedProperty<P>(u"StyledTabFontSize", &P::StyledTabFontSize, &P::SetStyledTabFontSize),
       PublishedProperty<P>(u"StyledTabUnderlineOverLapPct", &P::StyledTabUnderlineOverLapPct,
                            &P::SetStyledTabUnderlineOverLapPct),
       PublishedProperty<P>(u"StyledTabHeight", &P::StyledTabHeight, &P::SetStyledTabHeight),
       PublishedProperty<P>(u"StyledTabPadding", &P::StyledTabPadding, &P::SetStyledTabPadding)});
  TCustomStyleEngine::RegisterStyleHook(TPmPageControl::StaticClass(), TNCLPageControlStyleHook::StaticClass());
}

// Undoes the registration from the end: style hook, published properties, then factory and class
// of all three types.
void FinalizePmPageControl() {
  TCustomStyleEngine::UnRegisterStyleHook(TPmPageControl::StaticClass(), TNCLPageControlStyleHook::StaticClass());
  UnregisterPublishedProperties(TPmPageControl::StaticClass());
  for (TClass c : {TPmPageControl::StaticClass(), TPmTabSheet::StaticClass(), TPmCustomDBNavigator::StaticClass()}) {
    UnregisterComponentFactory(c);
    UnRegisterClass(c);
  }
}
