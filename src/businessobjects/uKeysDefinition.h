// Keys definitions: the business keys by which collections and packages of one class are
// indexed and sorted, as copies of the class's key records.
#pragma once

#include "backend/iObjectSpaces.h"
#include "businessobjects/uBusinessStructure.h"

class TPmKeysDefinition : public TImplements<TInterfacedObject, IPmKeysDefinition> {
  PM_CLASS(TPmKeysDefinition, TImplements<TInterfacedObject, IPmKeysDefinition>)
 public:
  TPmKeyDescriptions* GetKeyDescriptions() override { return &fKeyDescriptions; }
  void FillKeyNames(TStrings* ANames) override;
  void Assign(const IPtr<IPmKeysDefinition>& AKeyDef) override;

 private:
  TPmKeyDescriptions fKeyDescriptions;
};

class CfxKeysDefinitionFunc {
 public:
  CfxKeysDefinitionFunc() = delete;
  // Fills the definition with the keys that the class's dummy object names for AKeyNames.
  static void SetKeys(const IPtr<IPmKeysDefinition>& AKeysDefinition, const TGUID& ACOMCLSID, TStrings* AKeyNames,
                      const IPtr<IPmObjectSpace>& AObjectSpace);
};

class CfxKeysDefinitionFactory {
 public:
  CfxKeysDefinitionFactory() = delete;
  static IPtr<IPmKeysDefinition> New();
  // A nil list asks with an empty one.
  static IPtr<IPmKeysDefinition> New(const TGUID& ACOMCLSID, TStrings* AKeyNames,
                                     const IPtr<IPmObjectSpace>& AObjectSpace);
  // Names separated by ";", blank items skipped.
  static IPtr<IPmKeysDefinition> New(const TGUID& ACOMCLSID, const String& AKeyNames,
                                     const IPtr<IPmObjectSpace>& AObjectSpace);
};
