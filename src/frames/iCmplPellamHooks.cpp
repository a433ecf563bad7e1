// The unit's hooks for the layers below, apart from the unit's own body: the editors' headers
// and the business objects' ones may not meet in one source.
#include "datasets/uDatasetHooks.h"
#include "editors/uNCLComboEdit.h"
#include "frames/iCmplPellam.h"

namespace {
IPtr<IPmContext> CallComboEvent(void* AEvent, TObject* Sender) {
  IPtr<IPmContext> context;
  if (IPtr<IInterface> found = (*static_cast<const TComboEditGetContextEvent*>(AEvent))(Sender))
    Supports(found.get(), context);
  return context;
}

IPtr<IInterface> ComboEditFindContext(const TComboEditGetContextEvent& AEvent,
                                      std::span<TComponent* const> AComponents) {
  TPmOnGetContextEvent event;
  if (AEvent) event = TPmOnGetContextEvent(const_cast<TComboEditGetContextEvent*>(&AEvent), &CallComboEvent);
  return IPtr<IInterface>(CFxCmplPellam::FindContext(event, AComponents).get());
}
}  // namespace

void InitializeCmplPellam() {
  SetComboEditFindContextHook(ComboEditFindContext);
  SetFindObjectSpaceHook(CFxCmplPellam::FindObjectSpace);
}
void FinalizeCmplPellam() {
  SetFindObjectSpaceHook(nullptr);
  SetComboEditFindContextHook(nullptr);
}
