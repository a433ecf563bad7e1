// The invalid-bookmark question of the grid's marked rows, answered by the platform's data
// data set in one pass over its collection.
#pragma once

#include "grids/uVclDBGrids.h"

class TPmDataDataSet;

class TPmDataDataSetInvalidBookmarks : public TImplements<TInterfacedObject, IPmOwnGetInvalidBookmaks> {
  PM_CLASS(TPmDataDataSetInvalidBookmarks, TImplements<TInterfacedObject, IPmOwnGetInvalidBookmaks>)
 public:
  explicit TPmDataDataSetInvalidBookmarks(TPmDataDataSet* ADataSet = nullptr) : fDataSet(ADataSet) {}
  IPtr<IPmHashSet<TBookmark>> GetInvalidBookmarks(TBookmarkList* AList) override;

 private:
  TPmDataDataSet* fDataSet;
};

// The answer for a data data set, nil for others (installed as the bookmark lists' hook).
IPtr<IPmOwnGetInvalidBookmaks> PmDataSetInvalidBookmarks(TDataSet* ADataSet);
