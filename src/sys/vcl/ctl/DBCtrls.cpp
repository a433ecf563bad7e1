#include "sys/vcl/ctl/DBCtrls.h"

#include "sys/data/DBConsts.h"
#include "sys/vcl/ctl/Forms.h"

TField* GetFieldProperty(TDataSet* dataSet, TComponent* control, const String& fieldName) {
  TField* field = dataSet->FindField(fieldName);
  if (!field) DatabaseErrorFmt(DBConsts::SFieldNotFound, {fieldName}, control);
  return field;
}

namespace {
void DataSetException(TObject* sender) {
  if (TApplication* app = Application()) app->HandleException(sender);
}
}  // namespace

void InitializeDBCtrls() { SetDataSetExceptionHandler(&DataSetException); }

void FinalizeDBCtrls() { SetDataSetExceptionHandler(nullptr); }
