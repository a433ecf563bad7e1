/*
 * Answers interface queries from its own interfaces and then from a growing list of added objects,
 * which it keeps alive by reference.
 */
#include "frames/uFrameContextContainer.h"

PM_CLASS_IMPL(TPmFrameContextContainer)

void TPmFrameContextContainer::Add(const std::vector<IPtr<IInterface>>& AArray) {
  fItems.insert(fItems.end(), AArray.begin(), AArray.end());
}

bool TPmFrameContextContainer::GetInterface(const TGUID& iid, void** obj) {
  if (inherited::GetInterface(iid, obj)) return true;
  for (const IPtr<IInterface>& item : fItems)
    if (Supports(item.get(), iid, obj)) return true;
  return false;
}
