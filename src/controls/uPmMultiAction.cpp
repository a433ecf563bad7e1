/*
 * Lets the user pick an entry of a multi-action in a dialog and brackets its executions with
 * profiler calls. The dialog's answer is turned into an ordinary item click, so it takes the same
 * route as a menu choice. The profiler is looked up once per action and may be absent, in which
 * case execution goes straight to the base class.
 */
#include "controls/uPmMultiAction.h"

#include "controls/uChoiceDialogForm.h"
#include "sys/system/PropInfo.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Menus.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmMultiMenuControl)
PM_CLASS_IMPL(TPmMultiAction)

void TPmMultiMenuControl::Choice() {
  // The result is null for any other kind of action; the dialog then starts at entry 0 with an
  // empty hint.
  auto* action = dynamic_cast<TNCLCustMultiAction*>(Action());
  std::vector<String> choices;
  for (Integer i = 0; i < Items()->Count(); ++i) choices.push_back(Items()->Strings(i));
  Integer chosen = ShowChoiceDialog(GetParentForm(this), Caption(), choices, action ? action->ChoiceDefault() : 0, 0,
                                    action ? action->Hint() : String());
  if (chosen < 0 || chosen >= Items()->Count()) return;
  // The click of the chosen entry, as its menu item would give it.
  TOwned<TMenuItem> probe{New<TMenuItem>()};
  // The tag carries the index of the chosen entry into ItemClick; the item itself is temporary.
  probe->SetTag(chosen);
  ItemClick(probe.get());
}

TNCLMultiMenuControl* TPmMultiAction::CreateMultiMenuControl(TComponent* AOwner) {
  return New<TPmMultiMenuControl>(AOwner);
}

IPtr<IPmProfiler> TPmMultiAction::Profiler() {
  if (!fProfilerFetched) {
    // Set before the lookup, so a missing context or extension is not searched for again at each
    // execution.
    fProfilerFetched = true;
    IPtr<IPmApplicationContext> ctx = GetAppContext();
    IPtr<IPmProfilerACe> ace;
    if (ctx && ctx->SupportsExtension(IPmProfilerACe::IID, ace.out()) && ace) fProfiler = ace->GetALAProfiler();
  }
  return fProfiler;
}

bool TPmMultiAction::Execute() {
  IPtr<IPmProfiler> profiler = Profiler();
  if (profiler) profiler->EnterProc(Name(), u"Execute", nullptr);
  bool result;
  {
    // The exit is reported even when the execution raises, which keeps enter and exit calls
    // paired.
    TScopeExit atEnd([&] {
      if (profiler) profiler->ExitProc(Name(), u"Execute", nullptr);
    });
    result = inherited::Execute();
  }
  return result;
}

void TPmMultiAction::ExecuteItem(Integer AIndex, bool AWithoutActionListCheck) {
  IPtr<IPmProfiler> profiler = Profiler();
  if (profiler) profiler->EnterProc(Name(), u"ExecuteItem", nullptr);
  TScopeExit atEnd([&] {
    if (profiler) profiler->ExitProc(Name(), u"ExecuteItem", nullptr);
  });
  inherited::ExecuteItem(AIndex, AWithoutActionListCheck);
}

void InitializePmMultiAction() { RegisterPublishedProperties(TPmMultiAction::StaticClass(), {}); }

void FinalizePmMultiAction() { UnregisterPublishedProperties(TPmMultiAction::StaticClass()); }
