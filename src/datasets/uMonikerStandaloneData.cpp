/*
 * Answers key questions for one collection item from the moniker it holds. Nothing is cached: a
 * key is worked out at the moment of the call from the moniker and the collection's current order
 * and grouping, so both may change between calls. SetMoniker stores a new moniker and then reports
 * it through DataChanged.
 */
#include "datasets/uMonikerStandaloneData.h"

#include "businessobjects/uBusinessStructure.h"
#include "sys/system/LocaleText.h"

PM_CLASS_IMPL(TPmMonikerStandaloneData)

TPmMonikerStandaloneData::TPmMonikerStandaloneData(const IPtr<IPmBusinessMoniker>& AMoniker) { SetMoniker(AMoniker); }

void TPmMonikerStandaloneData::SetMoniker(const IPtr<IPmBusinessMoniker>& AValue) {
  if (AValue == fMoniker) return;
  fMoniker = AValue;
  // Comes after the assignment so that a collection reading the keys back during the notice meets
  // the new moniker.
  DataChanged();
}

void TPmMonikerStandaloneData::DataChanged() {
  NotifyCollection(deChangeKey);
  NotifyCollection(deChangeGroupKey);
}

namespace {
const IPtr<IPmBusinessMoniker>& Assigned(const IPtr<IPmBusinessMoniker>& AMoniker) {
  if (!AMoniker) throw EInvalidOperation(u"The item has no moniker");
  return AMoniker;
}
}  // namespace

String TPmMonikerStandaloneData::GetMonikerOID() { return Assigned(fMoniker)->GetOID(); }

String TPmMonikerStandaloneData::GetKey() {
  IPmCustomDataCollection* collection = GetCollection();
  if (!collection) return String();
  const Integer order = collection->GetOrder();
  // Order 1 reads additional key 0 and Order 3 reads key 2.
  return order <= 0 ? GetMonikerOID() : GetAdditionalKey(order - 1);
}

String TPmMonikerStandaloneData::GetGroupKey() {
  IPmCustomDataCollection* collection = GetCollection();
  if (!collection || !collection->GetGrouped()) return String();
  return GetAdditionalKeyByName(GetGroupKeyName());
}

String TPmMonikerStandaloneData::GetAdditionalKey(Integer AIndex) {
  return AsIntf<IPmBusinessMonikerKeys>(Assigned(fMoniker))->GetKey(AIndex);
}

String TPmMonikerStandaloneData::GetAdditionalKeyByName(const String& AName) {
  IPtr<IPmBusinessMonikerKeys> keys = AsIntf<IPmBusinessMonikerKeys>(Assigned(fMoniker));
  IPtr<IPmKeysDefinition> definition = keys->GetKeysDefinition();
  // Without a definition the index is -1, and it still goes to GetKey, so the moniker decides the
  // outcome.
  const Integer index = definition ? definition->GetKeyDescriptions()->IndexOfName(AName) : -1;
  return keys->GetKey(index);
}

String TPmMonikerStandaloneData::GetAdditionalKeyByExpression(const String& AExpression) {
  PM_ASSERT(fMoniker != nullptr);
  IPtr<IPmBusinessMonikerKeys> keys;
  if (!Supports(fMoniker, keys)) return String();
  IPtr<IPmKeysDefinition> definition = keys->GetKeysDefinition();
  if (!definition) return String();
  TPmKeyDescriptions* descriptions = definition->GetKeyDescriptions();
  // The position in the descriptions doubles as the key index. Case is ignored, and the first of
  // several equal expressions wins.
  for (Integer i = 0; i < descriptions->Count(); ++i)
    if (AnsiSameText(descriptions->GetItem(i).GetExpression(), AExpression)) return keys->GetKey(i);
  return String();
}

bool DefaultFields(TDataSet* ADataSet) {
  for (TField* field : ADataSet->Fields()->List())
    if (field->Owner() != ADataSet) return false;
  return true;
}
