/*
 * Collects a grid's marked rows into a set, so that a bookmark listed twice counts once, and hands
 * that set to the data set in a single call.
 */
#include "dbgrids/uPmDataSetBookmarks.h"

#include "datasets/uDataset.h"
#include "runtime/iGenericsCollectionsFactory.h"

PM_CLASS_IMPL(TPmDataDataSetInvalidBookmarks)

IPtr<IPmHashSet<TBookmark>> TPmDataDataSetInvalidBookmarks::GetInvalidBookmarks(TBookmarkList* AList) {
  IPtr<IPmHashSet<TBookmark>> marked = CFxHashSetFactory<TBookmark>::New(0);
  for (const TBookmark& b : AList->ToArray()) marked->Add(b);
  return fDataSet->GetInvalidBookmarks(marked);
}

// A null data set fails the cast too and gives nil.
IPtr<IPmOwnGetInvalidBookmaks> PmDataSetInvalidBookmarks(TDataSet* ADataSet) {
  auto* data = dynamic_cast<TPmDataDataSet*>(ADataSet);
  if (!data) return nullptr;
  return IPtr<IPmOwnGetInvalidBookmaks>(New<TPmDataDataSetInvalidBookmarks>(data));
}
