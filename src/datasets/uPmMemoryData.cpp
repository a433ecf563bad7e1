/*
 * Wraps lookups and the opening of the inherited memory data set: an event handler supplies class
 * identifiers, an unknown field name yields an empty display text, and opening swaps one low-level
 * exception for the platform's.
 */
#include "datasets/uPmMemoryData.h"

#include "controls/uPmComponentHelpers.h"
#include "datasets/uDataset.h"

PM_CLASS_IMPL(TPmMemoryDataset)

String TPmMemoryDataset::GetCLSIDForField(const String& AFieldName) {
  String clsid;
  if (OnGetCLSIDForField) OnGetCLSIDForField(this, AFieldName, clsid);
  return clsid;
}

String TPmMemoryDataset::IndexFields() const {
  String names;
  for (TField* field : IndexList()) names += field->FieldName() + u";";
  return names;
}

TFieldToEvaluatorData TPmMemoryDataset::GetFieldData(const String& FieldName) {
  return TFieldToEvaluatorData::Create(FindField(FieldName));
}

String TPmMemoryDataset::GetFieldDisplayText(const String& FieldName) {
  TField* field = FindField(FieldName);
  return field ? ProtectedDisplayText(field) : String();
}

void TPmMemoryDataset::OpenCursor(bool InfoQuery) {
  try {
    inherited::OpenCursor(InfoQuery);
  } catch (const EZmMemDSRecordSizeOverflow&) {
    throw EPmDataSetException(rsRowSizeExceeded);
  }
}
