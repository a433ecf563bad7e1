// The data-aware controls' side of the data-set layer: the field a control is bound to, and
// the data sets' swallowed exceptions shown by the application.
#pragma once

#include "sys/data/DataSource.h"

// The data set's field of that name, for `control`; a missing one raises
// "Field '%s' not found" under the control's name.
TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, const String& fieldName);

// The unit's initialisation: the data sets report the exceptions they swallow through the
// application's HandleException.
void InitializeDBCtrls();
void FinalizeDBCtrls();
