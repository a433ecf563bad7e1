/*
 * Implements the actions behind buttons and menu items. A click enters StandardClickEvent, which
 * puts the work off until the click's message is over and then calls Execute; TNCLAction counts
 * that call in a per-thread depth, so code can tell an outer execution from a nested one.
 * Disabling can park the shortcut in fShortCut until the action is enabled again.
 * InitializeNCLAction publishes the properties and FinalizeNCLAction withdraws them.
 */
#include "controls/uNCLAction.h"

#include "controls/iNCLFunc.h"
#include "controls/uPmComponentHelpers.h"
#include "sys/system/Format.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TNCLCustAction)
PM_CLASS_IMPL(TNCLAction)
PM_CLASS_IMPL(TNCLCustCheckAction)
PM_CLASS_IMPL(TNCLCustSeparatorAction)
PM_CLASS_IMPL(TNCLActionLink)

namespace {
// Depth 0 means that nothing runs. An action that executes another raises it to 2 for the inner
// call, and it is back at 1 when that returns.
thread_local Integer tExecuteDeep = 0;
}

TNCLCustAction::TNCLCustAction(TComponent* AOwner) : TCustomAction(AOwner) {}

void TNCLCustAction::BeforeDestruction() {
  StopDelayedEvent(this);  // a click still pending must not come back to a freed action
  inherited::BeforeDestruction();
}

void TNCLCustAction::SetEnabled(bool Value) {
  const bool old = Enabled();
  inherited::SetEnabled(Value);
  // An unchanged state normally ends here; otherwise a second disabling would overwrite the saved
  // shortcut with scNone. The exception is a shortcut assigned while the action was already
  // disabled: disabling again must take that one away too.
  if (old == Enabled() && !(!Value && fClearShortCutWhenDisable && ShortCut() != scNone)) return;
  if (fClearShortCutWhenDisable) {
    if (Value) {
      // A shortcut assigned during the disabled time wins over the saved one, which is then
      // forgotten.
      if (fShortCut != scNone && ShortCut() == scNone) SetShortCut(fShortCut);
      fShortCut = scNone;
    } else {
      fShortCut = ShortCut();
      SetShortCut(scNone);
    }
  }
  EnabledChanged();
}

void TNCLCustAction::SetClearShortCutWhenDisable(bool Value) {
  if (fClearShortCutWhenDisable == Value) return;
  fClearShortCutWhenDisable = Value;
  if (!Value && fShortCut != scNone) {
    // With the option off nothing would bring the saved shortcut back later, so it returns now,
    // even if the action is still disabled.
    if (ShortCut() == scNone) SetShortCut(fShortCut);
    fShortCut = scNone;
  }
}

void TNCLCustAction::SetName(const String& NewName) {
  inherited::SetName(NewName);
  // An action that already has clients keeps its caption, since they may be showing it.
  if (TComponentHelper::CaptionFollowsName(this, nullptr, Caption()) && Clients().empty()) SetCaption(NewName);
}

bool TNCLCustAction::IsCaptionStored() { return TComponentHelper::IsDataCaptionStored(this, nullptr, Caption()); }

void TNCLCustAction::SetToolControl(TControl* Value) {
  if (fToolControl == Value) return;
  // The action does not own the control. The free notification lets Notification clear the pointer
  // when the control is destroyed first, so it must move along with the pointer.
  if (fToolControl) fToolControl->RemoveFreeNotification(this);
  fToolControl = Value;
  if (fToolControl) fToolControl->FreeNotification(this);
}

void TNCLCustAction::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == fToolControl) fToolControl = nullptr;
}

TMenuItem* TNCLCustAction::CreateMenuItem() { throw EAbstractError(); }

void TNCLCustAction::StandardClickEvent(TObject* Sender) {
  // The method is entered twice for one click. The first call hands itself over for later and
  // returns; the delayed call gets false here and goes on to Execute.
  if (DelayEventFor(TNotifyEvent(this, &TNCLCustAction::StandardClickEvent), Sender, this)) return;
  // Runs also when Execute raises, so a failed execution does not block later clicks.
  TScopeExit atEnd([&] { StopDelayedEvent(this); });
  Execute();
}

IPtr<IPmApplicationContext> TNCLCustAction::GetAppContext() { return TComponentHelper::GetAppContext(this); }

bool TNCLCustAction::GetInterface(const TGUID& iid, void** obj) {
  // The cast selects the IPmAppContext base of the object; storing plain this would give the
  // caller the wrong address.
  if (iid == IPmAppContext::IID) {
    *obj = static_cast<IPmAppContext*>(this);
    return true;
  }
  return TCustomAction::GetInterface(iid, obj);
}

TMenuItem* TNCLAction::CreateMenuItem() {
  TMenuItem* item = New<TMenuItem>(this);
  item->SetAction(this);
  // Set after SetAction, so that it replaces any click handler the binding may have put there.
  item->OnClick = TNotifyEvent(static_cast<TNCLCustAction*>(this), &TNCLCustAction::StandardClickEvent);
  return item;
}

bool TNCLAction::Execute() {
  TActionExecuteDeep::BeginExecute();
  // EndExecute must match each BeginExecute, or IsRootExecute would be wrong for the rest of the
  // thread's life.
  return WithCleanup([this] { return inherited::Execute(); }, [] { TActionExecuteDeep::EndExecute(); });
}

TMenuItem* TNCLCustSeparatorAction::CreateMenuItem() {
  TMenuItem* item = New<TMenuItem>(this);
  item->SetCaption(u"-");
  return item;
}

void TActionExecuteDeep::BeginExecute() { ++tExecuteDeep; }
void TActionExecuteDeep::EndExecute() { --tExecuteDeep; }
bool TActionExecuteDeep::IsRootExecute() { return tExecuteDeep == 1; }
Integer TActionExecuteDeep::Depth() { return tExecuteDeep; }

bool TNCLActionLink::DoShowHint(String& HintStr) {
  auto* action = dynamic_cast<TNCLAction*>(Action());
  if (!action) return true;
  TShortCut shortCut = action->ShortCut();
  if (shortCut == scNone && action->Default()) shortCut = TextToShortCut(u"Enter");
  // DoHint may change the text or refuse it, so it comes before the test for an empty hint. A hint
  // "Save" with Ctrl+S becomes "Save (Ctrl+S)"; with HintShortCuts off it stays "Save".
  if (action->DoHint(HintStr) && Application()->HintShortCuts && shortCut != scNone && !HintStr.empty())
    HintStr = Format(u"%s (%s)", {HintStr, ShortCutToText(shortCut)});
  return true;
}

void InitializeNCLAction() {
  using A = TNCLCustAction;
  RegisterPublishedProperties(
      A::StaticClass(),
      {PublishedProperty<A>(u"AutoCheck", &A::AutoCheck, &A::SetAutoCheck),
       PublishedProperty<A>(u"Caption", &A::Caption, &A::SetCaption),
       PublishedProperty<A>(u"Checked", &A::Checked, &A::SetChecked),
       PublishedProperty<A>(u"Enabled", &A::Enabled, &A::SetEnabled),
       PublishedProperty<A>(u"GroupIndex", &A::GroupIndex, &A::SetGroupIndex),
       PublishedProperty<A>(u"HelpContext", &A::HelpContext, &A::SetHelpContext),
       PublishedProperty<A>(u"Hint", &A::Hint, &A::SetHint),
       PublishedProperty<A>(u"ImageIndex", &A::ImageIndex, &A::SetImageIndex),
       PublishedProperty<A>(u"ShortCut", &A::ShortCut, &A::SetShortCut),
       PublishedProperty<A>(u"Visible", &A::Visible, &A::SetVisible),
       PublishedProperty<A>(u"ShowMenuItem", &A::ShowMenuItem, &A::SetShowMenuItem),
       PublishedProperty<A>(u"ShowControl", &A::ShowControl, &A::SetShowControl),
       PublishedProperty<A>(u"ToolControl", &A::ToolControl, &A::SetToolControl),
       PublishedProperty<A>(u"KeepApart", &A::KeepApart, &A::SetKeepApart),
       PublishedProperty<A>(u"ShortCaption", &A::ShortCaption, &A::SetShortCaption),
       PublishedProperty<A>(u"OnExecute", &A::OnExecute, [](A* a, TNotifyEvent e) { a->OnExecute = e; }),
       PublishedProperty<A>(u"OnUpdate", &A::OnUpdate, [](A* a, TNotifyEvent e) { a->OnUpdate = e; }),
       PublishedProperty<A>(u"OnPrepare", &A::OnPrepare, [](A* a, TNCLPrepareActionEvent e) { a->OnPrepare = e; })});
  using N = TNCLAction;
  RegisterPublishedProperties(N::StaticClass(), {PublishedProperty<N>(u"Default", &N::Default, &N::SetDefault),
                                                 PublishedProperty<N>(u"Cancel", &N::Cancel, &N::SetCancel),
                                                 PublishedProperty<N>(u"TextTag", &N::TextTag, &N::SetTextTag)});
  // Neither class publishes anything beyond what its base class does.
  RegisterPublishedProperties(TNCLCustCheckAction::StaticClass(), {});
  RegisterPublishedProperties(TNCLCustSeparatorAction::StaticClass(), {});
}

void FinalizeNCLAction() {
  // Derived classes go before their bases, the reverse of the registration.
  for (TClass c : {TNCLCustSeparatorAction::StaticClass(), TNCLCustCheckAction::StaticClass(),
                   TNCLAction::StaticClass(), TNCLCustAction::StaticClass()})
    UnregisterPublishedProperties(c);
}
