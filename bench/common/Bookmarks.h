// Every row's bookmark of a data set in row order, read once outside the timing.
#pragma once

#include <vector>

#include "sys/data/DataSet.h"

inline std::vector<TBookmark> ReadAllBookmarks(TDataSet* ADataSet, size_t AExpected) {
  std::vector<TBookmark> r;
  r.reserve(AExpected);
  ADataSet->DisableControls();
  for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) r.push_back(ADataSet->GetBookmark());
  ADataSet->EnableControls();
  return r;
}
