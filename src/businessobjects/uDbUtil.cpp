/*
 * Gives data sets a re-read that keeps away from records being edited, a load cache made on
 * demand, and field reads by name. The cache passes through GetExternalLoadCache, which makes it,
 * InternalClose, which may empty it, and BeforeDestruction, which drops the reference. The holder
 * has a separate life, run by AcquireHolder and ReleaseHolder.
 */
#include "businessobjects/uDbUtil.h"

#include "businessobjects/uBusinessObjectCache.h"
#include "controls/uPmComponentHelpers.h"
#include "runtime/uError.h"
#include "runtime/uPmObjects.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmCommonDataSet)

TPmCommonDataSet::TPmCommonDataSet(TComponent* AOwner) : TImplements(AOwner) {}

void TPmCommonDataSet::BeforeDestruction() {
  // The holder belongs to whoever acquired it; only the load cache goes with the data set.
  fExternalLoadCache = nullptr;
  inherited::BeforeDestruction();
}

IPtr<IPmBusinessObjectLoadCache> TPmCommonDataSet::GetExternalLoadCache() {
  if (!fExternalLoadCache) {
    fExternalLoadCache = IPtr<IPmBusinessObjectLoadCache>(::New<TPmBusinessObjectLoadCache>());
    // The field is already set, so an override that asks for the cache gets this one instead of
    // recursing.
    ExternalLoadCacheCreated();
  }
  return fExternalLoadCache;
}

void TPmCommonDataSet::Resync(TResyncMode Mode) {
  if (State() == dsEdit || State() == dsInsert) return;
  try {
    TDataSet::Resync(Mode);
  } catch (const EDatabaseError&) {
    // The business object's own reason for a value it refused, where there is one.
    if (Trim(fFieldValueFromBusinessObjectToDatasetLastErrorText).empty()) throw;
    throw PmError(fFieldValueFromBusinessObjectToDatasetLastErrorText);
  }
}

void TPmCommonDataSet::InternalClose() {
  // Tests the field, not the getter, so that closing doesn't create a cache just to empty it.
  if (fLoadCache && fExternalLoadCache) fExternalLoadCache->ClearLoadedBusinessObjects();
}

TFieldToEvaluatorData TPmCommonDataSet::GetFieldData(const String& FieldName) {
  return TFieldToEvaluatorData::Create(FindField(FieldName));
}

String TPmCommonDataSet::GetFieldDisplayText(const String& FieldName) {
  TField* field = FindField(FieldName);
  return field ? ProtectedDisplayText(field) : String();
}

void TPmCommonDataSet::AcquireHolder() {
  TPmInterfaceHolder* previous = fHolder;
  // If creation throws, fHolder still points at the previous holder, which is freed only once
  // replaced.
  fHolder = ::New<TPmInterfaceHolder>(static_cast<IPmHeldObject*>(this));
  FreeObj(previous);
}

void TPmCommonDataSet::ReleaseHolder() {
  if (!fHolder) return;
  TPmInterfaceHolder* holder = fHolder;
  // Cleared before the free, so a nested call returns at the check above.
  fHolder = nullptr;
  FreeObj(holder);
}
