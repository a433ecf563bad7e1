/*
 * Reaches a dynamic SQL through an event and serves data sets with it: it finds the SQL action of
 * a data set and copies field values into a row buffer. The dynamic SQL itself is not kept between
 * calls.
 */
#include "dynsqldata/uDynamicSQLDataSetFactory.h"

#include "datasets/uDataset.h"
#include "runtime/iZOZDateTime.h"
#include "sys/data/DB.h"
#include "sys/system/Format.h"

PM_CLASS_IMPL(TPmDynamicSQLDataSetFactory)

TPmDynamicSQLDataSetFactory::TPmDynamicSQLDataSetFactory(const TPmOnGetDynamicSQLEvent& AOnGetDynamicSQL)
    : fOnGetDynamicSQL(AOnGetDynamicSQL), fFS(ZOZFormatSettings::New()) {}

TPmCustomDataSet* TPmDynamicSQLDataSetFactory::CreateDataset() { throw EAbstractError(); }

IPtr<IPmDynamicSQL> TPmDynamicSQLDataSetFactory::DynSQL() {
  return fOnGetDynamicSQL ? fOnGetDynamicSQL(nullptr) : IPtr<IPmDynamicSQL>();
}

IPtr<IPmPersistAction> TPmDynamicSQLDataSetFactory::GetAction(TPmCustomDataSet* ADataSet) {
  // Both reads are used without a nil test, so GetAction needs an event that answers with a
  // dynamic SQL.
  const Integer index = DynSQL()->IndexOfDataSet(ADataSet);
  return DynSQL()->GetSQLAction(index);
}

void TPmDynamicSQLDataSetFactory::FieldDataToPsaInputParams(TField* mField, const String& mFldName,
                                                            TPmInputRowBuffer* AInputParams) {
  switch (mField->DataType()) {
    case ftString:
    case ftWideString: AInputParams->NewStrData(mFldName, mField->AsString()); break;
    case ftInteger: AInputParams->NewIntData(mFldName, mField->AsInteger()); break;
    case ftLargeint: AInputParams->NewInt64Data(mFldName, mField->AsLargeInt()); break;
    // Dates and times travel as the date-time number.
    case ftFloat:
    // These share the float branch: a date-time counts days with the time of day as the fraction,
    // so 18:00 adds 0.75.
    case ftDate:
    case ftTime:
    case ftDateTime: AInputParams->NewFloatData(mFldName, mField->AsFloat(), dtFloat); break;
    default:
      throw EAssertionFailed(Format(u"field %s of a type no input parameter carries (uDynamicSQLDataSetFactory)",
                                    {mField->FieldName()}));
  }
}
