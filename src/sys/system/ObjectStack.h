// A last-in first-out stack of objects that does not free its items by itself.
#pragma once

#include <vector>

#include "sys/system/Object.h"

class TObjectStack : public TObject {
  PM_CLASS(TObjectStack, TObject)
 public:
  void Push(TObject* AItem) { fItems.push_back(AItem); }
  // Nil on an empty stack.
  TObject* Pop();
  TObject* Peek() const { return fItems.empty() ? nullptr : fItems.back(); }
  Integer Count() const { return static_cast<Integer>(fItems.size()); }
  bool AtLeast(Integer ACount) const { return Count() >= ACount; }

 private:
  std::vector<TObject*> fItems;
};
