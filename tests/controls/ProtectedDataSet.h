// A test data set with data protection: it refuses the fields whose names begin with "Secret".
#pragma once

#include "common/TestDataSet.h"
#include "controls/iDatasetDataProtection.h"
#include "sys/data/DB.h"

// Interface calls from either base end in the overrides below, which pass them on to the data set.
class TProtectedDataSet : public TTestDataSet, public IPmDatasetDataProtection {
 public:
  using TTestDataSet::TTestDataSet;
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return TTestDataSet::QueryInterface(iid, obj); }
  // References are not counted, so the object lives until its owner frees it, however many
  // interface pointers exist.
  Integer _AddRef() override { return -1; }
  Integer _Release() override { return -1; }
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IPmDatasetDataProtection::IID) {
      *obj = static_cast<IPmDatasetDataProtection*>(this);
      return true;
    }
    return TTestDataSet::GetInterface(iid, obj);
  }
  // Finding the prefix at position 0 means refused: "SecretPay" is, "MySecret" is not. Case
  // matters.
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName.rfind(u"Secret", 0) != 0; }
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), u""); }
};
