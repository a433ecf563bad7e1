// Stateless operations that grids and forms apply to any data set: the first row by Insert,
// posting only while editing, the field definitions of a backend row buffer.
#pragma once

#include "persistence/uParams.h"
#include "runtime/uHelperTObject.h"
#include "sys/data/DataSet.h"

class TCustomForm;
class TPmCustomDataSet;
class TPmRowBufferStructure;

// A data set whose post runs a soft validation that can be switched off (the data data set).
struct IPmDataSetSoftValidation : IInterface {
  static constexpr TGUID IID = "{5B0E3F3C-6F0B-4C47-9C5A-2E8D6B1F7A41}"_guid;
  virtual bool GetNoSoftValidate() = 0;
  virtual void SetNoSoftValidate(bool AValue) = 0;
};

class CFxDataset {
 public:
  CFxDataset() = delete;
  // Insert on an empty data set that is not being edited (the row becomes the first),
  // Append otherwise.
  static void Append(TDataSet* ADataset);
  static void PostIfInEditModes(TDataSet* ADataSet);
  static bool CanChangeDataset(TDataSet* ADataSet);
  // Row-buffer fields to field definitions; a name holding "$DATE" makes a date-time.
  static void FillDatasetDefs(TPmRowBufferStructure* AStructure, TPmCustomDataSet* ADataSet);

  static TObject* ToScriptingInstance(TObject* AObject) { return ::ToScriptingInstance(AObject); }
  static NativeInt PmToNativeInt(TObject* AObject) { return ::PmToNativeInt(AObject); }
  static void* ToPointer(TObject* AObject) { return ::ToPointer(AObject); }
  static Variant ToARCScriptingInstance(TObject* AObject) { return ::ToARCScriptingInstance(AObject); }
  static Variant ToARCScriptingInstance(TObject* AObject, const TARCFreeProc& AARCFreeProc) {
    return ::ToARCScriptingInstance(AObject, AARCFreeProc);
  }
};

// The field type of a business data type (dtGuid, lists, objects and interfaces: ftUnknown).
TFieldType DefFieldType(TPmDataType AType);
// The field types whose definitions carry no size.
bool DefinedWithoutSize(TFieldType AType);

// Post while editing; ANoSoftValidate switches the soft validation off for this post only.
void PostDataSetIfInEditModes(TDataSet* ADataSet, TCustomForm* AParentForm, bool AFlag, bool ANoSoftValidate);
