/*
 * Finds the data set behind a component, or null unless the component is a TDataSource.
 */
#include "sys/data/DataSource.h"

TObject* DataSetOfDataSource(TComponent* AComponent) {
  auto* source = dynamic_cast<TDataSource*>(AComponent);
  return source ? source->DataSet() : nullptr;
}
