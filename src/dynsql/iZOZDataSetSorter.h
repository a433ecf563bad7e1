// The legacy rule by which a sorting field name and an order ID are taken for the same
// column; the sorting contracts themselves belong to the data sets.
#pragma once

#include "datasets/iNRLDataSetSort.h"

class CNRLSorterLegacy {
 public:
  CNRLSorterLegacy() = delete;
  // Whether a sorting field (a data-set field name such as "Firm_ID.Name") names the same
  // column as an order ID (a business key or order link name). Never raises.
  static bool CompareField(const String& ASortingField, const String& AOrderID);
};

// The data sets' sorters map fields to keys by these rules from start-up on.
void InitializeiZOZDataSetSorter();
void FinalizeiZOZDataSetSorter();
