// The factory that puts the queries of a dynamic SQL behind data sets: it reaches the
// dynamic SQL through an event, names the SQL action of a data set and turns field values
// into input parameters of backend commands. The host's modules derive the data sets.
#pragma once

#include "backend/uData.h"
#include "dynsql/iDynamicSQL.h"
#include "sys/system/FormatSettings.h"

class TField;
class TPmCustomDataSet;

using TPmOnGetDynamicSQLEvent = TMethodPtr<IPtr<IPmDynamicSQL>(TObject* Sender)>;

class TPmDynamicSQLDataSetFactory : public TObject {
  PM_CLASS(TPmDynamicSQLDataSetFactory, TObject)
 public:
  // Without an event DynSQL is nil.
  TPmDynamicSQLDataSetFactory() = default;
  // Keeps a copy of the calling thread's format settings.
  explicit TPmDynamicSQLDataSetFactory(const TPmOnGetDynamicSQLEvent& AOnGetDynamicSQL);

  // A new data set over the dynamic SQL, made by descendants; here EAbstractError.
  virtual TPmCustomDataSet* CreateDataset();
  // What the event answers (called with a nil sender at every read).
  IPtr<IPmDynamicSQL> DynSQL();
  // The SQL action that serves the data set. The dynamic SQL is asked for twice, so the
  // event must give the same object each time.
  IPtr<IPmPersistAction> GetAction(TPmCustomDataSet* ADataSet);
  // Appends the field's value to the row buffer under mFldName: texts, 32- and 64-bit
  // integers, and floats, dates and times as floats of type dtFloat; any other field type
  // raises EAssertionFailed.
  void FieldDataToPsaInputParams(TField* mField, const String& mFldName, TPmInputRowBuffer* AInputParams);
  const TFormatSettings& FS() const { return fFS; }

 private:
  TPmOnGetDynamicSQLEvent fOnGetDynamicSQL;
  TFormatSettings fFS;
};
