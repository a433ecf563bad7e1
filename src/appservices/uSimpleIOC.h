// The IoC registry: each owner of replaceable parts keeps its own. Names compare
// without regard to letter case.
#pragma once

#include <utility>
#include <vector>

#include "appservices/iSimpleIOC.h"

class TPmDeprecatedIOC : public TImplements<TInterfacedObject, IPmSimpleIOC> {
  PM_CLASS(TPmDeprecatedIOC, TImplements<TInterfacedObject, IPmSimpleIOC>)
 public:
  // One registration: the registered factory and the one Exchange put in its place.
  class TItem : public TObject {
    PM_CLASS(TItem, TObject)
   public:
    explicit TItem(const TIOCFunc& proc) : Proc(proc) {}
    TIOCFunc Proc;
    TIOCFunc OverrideProc;
  };

  TPmDeprecatedIOC() = default;
  ~TPmDeprecatedIOC() override;

  void RegisterType(const String& name, const TIOCFunc& proc) override;
  IPtr<IInterface> New(const String& name) override;
  IPtr<IInterface> Resolve(const String& name) override { return New(name); }
  void Exchange(const String& name, const TIOCFunc& proc) override;
  void RestoreAll() override;

 private:
  // Binary search; true when found, pos the place either way.
  bool Find(const String& name, size_t& pos) const;

  std::vector<std::pair<String, TItem*>> fList;  // sorted by name, case-insensitive
};

class TPmSimpleIOC : public TPmDeprecatedIOC {
  PM_CLASS(TPmSimpleIOC, TPmDeprecatedIOC)
 public:
  void RegisterType(const String& name, const TIOCFunc& proc) override;
  IPtr<IInterface> New(const String& name) override;
  void Exchange(const String& name, const TIOCFunc& proc) override;
  void RestoreAll() override;
};
