// The data sets' notify-event handler and handler list. An owner keeps its handler, registers
// it with data sets through IPmDatasetEvents and disposes it when it goes; a data set that
// still lists a disposed handler never calls into the owner again.
#pragma once

#include "controls/iDataSet.h"
#include "datasets/uEventHandlers.h"

class TPmDataSetNotifyEventHandler
    : public TPmEventHandler<TPmDataSetNotifyEventType, IPmDataSetNotifyEventHandler> {
  PM_CLASS(TPmDataSetNotifyEventHandler, TPmEventHandler<TPmDataSetNotifyEventType, IPmDataSetNotifyEventHandler>)
 public:
  TPmDataSetNotifyEventHandler(TPmDataSetNotifyEventType AType, bool AActive, const TDataSetNotifyEvent& AEvent)
      : inherited(AType, AActive), fEvent(AEvent) {}

  // Inactive for good: the owner's method is forgotten.
  void Dispose() override;
  // Calls the owner's method when there is one; the list checks the active flag.
  void Invoke(TDataSet* ADataSet) override;

 private:
  TDataSetNotifyEvent fEvent;
};

class TPmDataSetNotifyEventHandlers
    : public TPmEventHandlers<TPmDataSetNotifyEventType, IPmDataSetNotifyEventHandlers> {
  PM_CLASS(TPmDataSetNotifyEventHandlers, TPmEventHandlers<TPmDataSetNotifyEventType, IPmDataSetNotifyEventHandlers>)
 public:
  // Fires the active handlers of AType in registration order. A handler's exception leaves
  // at once; later handlers are not called.
  void Invoke(TPmDataSetNotifyEventType AType, TDataSet* ADataSet) override;
};
