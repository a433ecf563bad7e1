// The host's site context as the completion popup sees it: a company cache that answers the
// stored settings by name, and may call back or fail while it does.
#pragma once

#include <functional>
#include <map>

#include "businessobjects/support/FakeSecurityStubs.h"
#include "persistence/uParams.h"

class TSettingsCompanyCache : public TImplements<TInterfacedObject, TStub<IPmCompanyCache>> {
  PM_CLASS_INLINE(TSettingsCompanyCache, u"TSettingsCompanyCache", TImplements<TInterfacedObject, TStub<IPmCompanyCache>>)
 public:
  // Fills the parameters with the setting of that name.
  std::function<void(const String& ASubKey, TPmParameters* AParams)> Answer;
  void LoadProperties(const String& ASubKey, TPmParameters* AParams) override {
    if (Answer) Answer(ASubKey, AParams);
  }
};

class TSiteContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {
  PM_CLASS_INLINE(TSiteContext, u"TSiteContext", TImplements<TInterfacedObject, TStub<IPmContext>>)
 public:
  TSiteContext() : Cache(::New<TSettingsCompanyCache>()) {}
  IPtr<IPmCompanyCache> GetCompanyCache() override { return IPtr<IPmCompanyCache>(static_cast<IPmCompanyCache*>(Cache.get())); }
  IPtr<TSettingsCompanyCache> Cache;
};
