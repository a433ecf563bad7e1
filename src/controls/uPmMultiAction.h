// The platform's multi-action: its choice entry opens the choice dialog, and its executions are
// reported to the profiler of its application context when there is one.
#pragma once

#include "appservices/iPmProfiler.h"
#include "controls/uNCLMultiAction.h"

class TPmMultiMenuControl : public TNCLMultiMenuControl {
  PM_CLASS(TPmMultiMenuControl, TNCLMultiMenuControl)
 public:
  explicit TPmMultiMenuControl(TComponent* AOwner = nullptr) : TNCLMultiMenuControl(AOwner) {}
  // The choice dialog over the parent form with every item; a chosen entry runs its click.
  void Choice() override;
};

class TPmMultiAction : public TNCLMultiAction {
  PM_CLASS(TPmMultiAction, TNCLMultiAction)
 public:
  explicit TPmMultiAction(TComponent* AOwner = nullptr) : TNCLMultiAction(AOwner) {}
  TNCLMultiMenuControl* CreateMultiMenuControl(TComponent* AOwner) override;
  bool Execute() override;
  void ExecuteItem(Integer AIndex, bool AWithoutActionListCheck) override;

 private:
  // The ALA area profiler, fetched on first use; null without the extension.
  IPtr<IPmProfiler> Profiler();
  IPtr<IPmProfiler> fProfiler;
  bool fProfilerFetched = false;
};

void InitializePmMultiAction();
void FinalizePmMultiAction();
