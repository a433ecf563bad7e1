/*
 * Delivers data set notifications: the list passes the data set to its handlers, and each calls
 * the method it was given until Dispose clears it.
 */
#include "datasets/uDataSetEventHandlers.h"

PM_CLASS_IMPL(TPmDataSetNotifyEventHandler)
PM_CLASS_IMPL(TPmDataSetNotifyEventHandlers)

void TPmDataSetNotifyEventHandler::Dispose() {
  inherited::Dispose();
  fEvent = nullptr;
}

void TPmDataSetNotifyEventHandler::Invoke(TDataSet* ADataSet) {
  if (fEvent) fEvent(ADataSet);
}

void TPmDataSetNotifyEventHandlers::Invoke(TPmDataSetNotifyEventType AType, TDataSet* ADataSet) {
  Fire(AType, [&](const IPtr<IPmEventHandler<TPmDataSetNotifyEventType>>& AHandler) {
    // Handlers lacking this interface are skipped silently.
    IPtr<IPmDataSetNotifyEventHandler> h;
    if (Supports(AHandler, h)) h->Invoke(ADataSet);
  });
}
