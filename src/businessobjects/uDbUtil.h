// The common base of the platform's data sets over data collections and business objects:
// resynchronisation kept away from a record being edited, the transfer error text of a
// failed resync, the lazily made business-object load cache and the evaluator's field reads.
#pragma once

#include "backend/iObjectSpaces.h"
#include "controls/iDataSet.h"
#include "runtime/iPmObjects.h"
#include "sys/data/DataSet.h"

class TPmInterfaceHolder;

class TPmCommonDataSet : public TImplements<TDataSet, IPmDataSetToEvaluator, IPmHeldObject, IPmInstance> {
  PM_CLASS(TPmCommonDataSet, TImplements<TDataSet, IPmDataSetToEvaluator, IPmHeldObject, IPmInstance>)
 public:
  explicit TPmCommonDataSet(TComponent* AOwner = nullptr);
  void BeforeDestruction() override;

  void SetModifiedFlag(bool Value) { TDataSet::SetModifiedFlag(Value); }
  bool GetLoadCache() const { return fLoadCache; }
  void SetLoadCache(bool Value) { fLoadCache = Value; }
  bool LoadCache() const { return fLoadCache; }
  // Made on the first request and kept until the data set goes.
  IPtr<IPmBusinessObjectLoadCache> GetExternalLoadCache();
  IPtr<IPmBusinessObjectLoadCache> ExternalLoadCache() { return GetExternalLoadCache(); }
  virtual bool GetBOF() { return Bof(); }
  virtual bool GetEOF() { return Eof(); }

  // Nothing while a record is edited (its buffer stays); a database error of the re-read
  // is reported with the last transfer error text when one was recorded.
  void Resync(TResyncMode Mode) override;

  // Written by the data data set while it fills a record buffer.
  const String& FieldValueFromBusinessObjectToDatasetLastErrorText() const {
    return fFieldValueFromBusinessObjectToDatasetLastErrorText;
  }
  void SetFieldValueFromBusinessObjectToDatasetLastErrorText(const String& AValue) {
    fFieldValueFromBusinessObjectToDatasetLastErrorText = AValue;
  }

  // IPmDataSetToEvaluator
  TFieldToEvaluatorData GetFieldData(const String& FieldName) override;
  String GetFieldDisplayText(const String& FieldName) override;
  using TDataSet::GetFieldData;
  // IPmHeldObject: a holder of the data set's own interface; whoever acquires releases.
  void Hold() override { AcquireHolder(); }
  void ReleaseHold() override { ReleaseHolder(); }
  void AcquireHolder();
  void ReleaseHolder();
  TPmInterfaceHolder* Holder() const { return fHolder; }
  // IPmInstance
  TObject* GetInstance() override { return this; }

 protected:
  // With LoadCache on, each close empties the load cache (which itself stays).
  void InternalClose() override;
  virtual void ExternalLoadCacheCreated() {}

 private:
  TPmInterfaceHolder* fHolder = nullptr;
  bool fLoadCache = false;
  IPtr<IPmBusinessObjectLoadCache> fExternalLoadCache;
  String fFieldValueFromBusinessObjectToDatasetLastErrorText;
};
