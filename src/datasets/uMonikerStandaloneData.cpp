#include "datasets/uMonikerStandaloneData.h"

bool DefaultFields(TDataSet* ADataSet) {
  for (TField* field : ADataSet->Fields()->List())
    if (field->Owner() != ADataSet) return false;
  return true;
}
