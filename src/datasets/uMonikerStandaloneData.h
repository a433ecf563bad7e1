// The test the data data set makes while it opens and closes: whether it owns its fields.
#pragma once

#include "sys/data/DataSet.h"

// True when no field is persistent: every field was made by the data set from its
// definitions (or there is none). Fields created by another owner are persistent.
bool DefaultFields(TDataSet* ADataSet);
