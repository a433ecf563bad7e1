/*
 * Holds the key descriptions of a business class and builds them on request. Both filling forms of
 * New create an empty definition and pass it to SetKeys, which copies the keys the class itself
 * reports; a text of names is split into a list first.
 */
#include "businessobjects/uKeysDefinition.h"

#include "runtime/uCoreFunc.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmKeysDefinition)

void TPmKeysDefinition::FillKeyNames(TStrings* ANames) {
  ANames->Clear();
  for (Integer i = 0; i < fKeyDescriptions.Count(); ++i) ANames->Add(fKeyDescriptions.GetItem(i).GetName());
}

void TPmKeysDefinition::Assign(const IPtr<IPmKeysDefinition>& AKeyDef) {
  PM_ASSERT(AKeyDef);
  // An own reference keeps the source alive until its keys are copied, even if the caller's
  // pointer is reset meanwhile.
  IPtr<IPmKeysDefinition> hold = AKeyDef;
  fKeyDescriptions.Assign(hold->GetKeyDescriptions());
}

void CfxKeysDefinitionFunc::SetKeys(const IPtr<IPmKeysDefinition>& AKeysDefinition, const TGUID& ACOMCLSID,
                                    TStrings* AKeyNames, const IPtr<IPmObjectSpace>& AObjectSpace) {
  IPtr<IPmObjectSpace> hold = AObjectSpace;
  IPtr<IPmKeysStructure> keys = AsIntf<IPmBusinessObjectKeys>(hold->GetDummyObject(ACOMCLSID))->GetKeysStructure(AKeyNames);
  AKeysDefinition->GetKeyDescriptions()->Assign(keys);
}

IPtr<IPmKeysDefinition> CfxKeysDefinitionFactory::New() { return IPtr<IPmKeysDefinition>(::New<TPmKeysDefinition>()); }

IPtr<IPmKeysDefinition> CfxKeysDefinitionFactory::New(const TGUID& ACOMCLSID, TStrings* AKeyNames,
                                                      const IPtr<IPmObjectSpace>& AObjectSpace) {
  IPtr<IPmKeysDefinition> result = New();
  if (AKeyNames) {
    CfxKeysDefinitionFunc::SetKeys(result, ACOMCLSID, AKeyNames, AObjectSpace);
  } else {
    // GetKeysStructure is thus called with a list object whether or not the caller names keys.
    TStringList empty;
    CfxKeysDefinitionFunc::SetKeys(result, ACOMCLSID, &empty, AObjectSpace);
  }
  return result;
}

IPtr<IPmKeysDefinition> CfxKeysDefinitionFactory::New(const TGUID& ACOMCLSID, const String& AKeyNames,
                                                      const IPtr<IPmObjectSpace>& AObjectSpace) {
  TStringList names;
  uCoreFunc::TokenToStrings(AKeyNames, u';', &names, true);
  return New(ACOMCLSID, &names, AObjectSpace);
}
