/*
 * Helpers that work on a data set passed in and keep no state of their own. One group looks at the
 * edit state to choose between Insert and Append or to decide whether to post. The other turns a
 * backend row structure into field definitions, where DefFieldType picks the type and
 * DefinedWithoutSize decides whether a size is worked out.
 */
#include "datasets/uDatasetUtilities.h"

#include "backend/uData.h"
#include "datasets/uDataset.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/Strings.h"

namespace {
bool InEditModes(TDataSet* ADataSet) {
  TDataSetState s = ADataSet->State();
  return s == dsEdit || s == dsInsert || s == dsSetKey;
}
}  // namespace

TFieldType DefFieldType(TPmDataType AType) {
  switch (AType) {
    case dtString: return ftWideString;
    case dtSmallint: return ftSmallint;
    case dtInteger: return ftInteger;
    case dtWord: return ftWord;
    case dtBoolean: return ftBoolean;
    case dtFloat: return ftFloat;
    case dtCurrency: return ftCurrency;
    case dtBCD: return ftBCD;
    case dtDate: return ftDate;
    case dtTime: return ftTime;
    case dtDateTime: return ftDateTime;
    case dtBytes:
    case dtVarBytes:
    case dtBlob: return ftBlob;
    case dtAutoInc: return ftAutoInc;
    case dtMemo: return ftWideMemo;
    case dtGraphic: return ftGraphic;
    case dtFmtMemo: return ftFmtMemo;
    case dtTypedBinary: return ftTypedBinary;
    case dtCursor: return ftCursor;
    case dtInt64: return ftLargeint;
    default: return ftUnknown;
  }
}

// FillDatasetDefs gives these types size 0. ftUnknown is among them, so a data type without a
// mapping gets no size either.
bool DefinedWithoutSize(TFieldType AType) {
  switch (AType) {
    case ftUnknown:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftAutoInc:
    case ftLargeint: return true;
    default: return false;
  }
}

void CFxDataset::Append(TDataSet* ADataset) {
  PM_ASSERT(ADataset);
  if (ADataset->RecordCount() == 0 && !InEditModes(ADataset)) ADataset->Insert();
  else ADataset->Append();
}

void CFxDataset::PostIfInEditModes(TDataSet* ADataSet) {
  PM_ASSERT(ADataSet);
  if (InEditModes(ADataSet)) ADataSet->Post();
}

bool CFxDataset::CanChangeDataset(TDataSet* ADataSet) { return ADataSet && InEditModes(ADataSet); }

void CFxDataset::FillDatasetDefs(TPmRowBufferStructure* AStructure, TPmCustomDataSet* ADataSet) {
  TFieldDefs* defs = ADataSet->FieldDefs();
  defs->Clear();
  for (Integer i = 0; i < AStructure->FieldCount(); ++i) {
    const TPmRowBufferField* field = AStructure->GetField(i);
    TFieldType type = DefFieldType(field->fDataType);
    // The name overrides the data type, in any letter case. This must precede the size step: a
    // string field "Created$Date" becomes ftDateTime with size 0, not its character length.
    if (UpperCase(field->fFieldName).find(u"$DATE") != String::npos) type = ftDateTime;
    Integer size = 0;
    // Strings are measured in characters, other sized types in bytes.
    if (!DefinedWithoutSize(type)) size = field->fDataType == dtString ? field->GetCharLength() : field->GetDataSize();
    defs->Add(field->fFieldName, type, size, true);
  }
}

void PostDataSetIfInEditModes(TDataSet* ADataSet, TCustomForm*, bool, bool ANoSoftValidate) {
  PM_ASSERT(ADataSet);
  if (!InEditModes(ADataSet)) return;
  IPtr<IPmDataSetSoftValidation> validation;
  // A switch that is already on is left to whoever set it; going on would turn it off after the
  // post.
  if (!ANoSoftValidate || !Supports(static_cast<TObject*>(ADataSet), validation) || validation->GetNoSoftValidate()) {
    ADataSet->Post();
    return;
  }
  validation->SetNoSoftValidate(true);
  // Restores soft validation even when Post throws.
  TScopeExit reset([&] { validation->SetNoSoftValidate(false); });
  ADataSet->Post();
}
