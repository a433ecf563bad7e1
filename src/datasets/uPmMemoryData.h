// The memory data set of the platform's forms: the business class of a field's values,
// the sort fields as one text, field reads for the evaluator and the platform's row-size
// message.
#pragma once

#include "datasets/uZUVMemoryData.h"

using TPmOnGetCLSIDForFieldEvent = TMethodPtr<void(TObject* ASender, const String& AFieldName, String& ACLSID)>;

class TPmMemoryDataset : public TImplements<TNALMemoryDataset, IPmDataSetToEvaluator> {
  PM_CLASS(TPmMemoryDataset, TImplements<TNALMemoryDataset, IPmDataSetToEvaluator>)
 public:
  using inherited::inherited;

  String GetCLSIDForField(const String& AFieldName);
  // Each sort field's name followed by ";".
  String IndexFields() const;

  // IPmDataSetToEvaluator
  TFieldToEvaluatorData GetFieldData(const String& FieldName) override;
  String GetFieldDisplayText(const String& FieldName) override;
  using TZmMemoryData::GetFieldData;

  TPmOnGetCLSIDForFieldEvent OnGetCLSIDForField;

 protected:
  // The row-size overflow is told with the platform's own message.
  void OpenCursor(bool InfoQuery) override;
};
