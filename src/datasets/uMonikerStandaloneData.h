// The moniker item that stands alone: it holds its own business moniker and takes its key and
// group key from the moniker's object ID and the additional key values the moniker carries.
#pragma once

#include "businessobjects/uDataCol.h"
#include "sys/data/DataSet.h"

class TPmMonikerStandaloneData : public TPmMonikerData {
  PM_CLASS(TPmMonikerStandaloneData, TPmMonikerData)
 public:
  TPmMonikerStandaloneData() = default;
  explicit TPmMonikerStandaloneData(const IPtr<IPmBusinessMoniker>& AMoniker);

  // Another moniker tells the collection that the key and the group key may have changed.
  void SetMoniker(const IPtr<IPmBusinessMoniker>& AValue);

  // Empty outside a collection; the object ID under Order 0 or less, else the moniker's key
  // value at Order - 1.
  String GetKey() override;
  // The value of the collection's group key when it groups, else empty.
  String GetGroupKey() override;
  // Index and name raise EIntfCastError for a moniker without additional keys, and with the
  // moniker ID EInvalidOperation for an item without a moniker.
  String GetAdditionalKey(Integer AIndex) override;
  String GetAdditionalKeyByName(const String& AName) override;
  // Empty for a moniker without additional keys or an expression no key has.
  String GetAdditionalKeyByExpression(const String& AExpression) override;
  IPtr<IPmBusinessMoniker> GetMoniker() override { return fMoniker; }
  String GetMonikerOID() override;
  bool HasMoniker() override { return fMoniker != nullptr; }
  // deChangeKey, then deChangeGroupKey.
  void DataChanged() override;

 private:
  IPtr<IPmBusinessMoniker> fMoniker;
};

// True when no field is persistent: every field was made by the data set from its
// definitions (or there is none). Fields created by another owner are persistent; the data
// data set creates and destroys its fields only when this holds.
bool DefaultFields(TDataSet* ADataSet);
