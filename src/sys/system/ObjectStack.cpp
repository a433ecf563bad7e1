/*
 * Pop hands back the last pushed pointer, which the stack then forgets.
 */
#include "sys/system/ObjectStack.h"

PM_CLASS_IMPL(TObjectStack)

TObject* TObjectStack::Pop() {
  if (fItems.empty()) return nullptr;
  TObject* item = fItems.back();
  fItems.pop_back();
  return item;
}
