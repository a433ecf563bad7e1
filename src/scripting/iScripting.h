// The contract of the host's scripting engine, the kinds of scripts it keeps, and the
// process-wide switch that callers ask before they use the engine. The module supplies
// no engine: the host registers one in the application context.
#pragma once

#include <atomic>
#include <functional>

#include "runtime/iGenericsCollections.h"
#include "sys/system/Interfaces.h"
#include "sys/system/VarRec.h"
#include "sys/system/Variant.h"

enum TPmScriptKind { skLibrary, skBusinessObject, skSite, skRoll, skImportManager, skService, skShell };
// A set of kinds: bit (1 << kind).
using TPmScriptKinds = unsigned;
constexpr TPmScriptKinds ScriptKinds(std::initializer_list<TPmScriptKind> kinds) {
  TPmScriptKinds r = 0;
  for (TPmScriptKind k : kinds) r |= 1u << k;
  return r;
}
// The Czech caption of a kind, as the user sees it.
String ScriptKindCaption(TPmScriptKind AKind);

// A function of a script, named by its package, library and function name.
struct TScriptFunction {
  String Pkg;
  String Lib;
  String Fun;
  TScriptFunction() = default;
  TScriptFunction(const String& APkg, const String& ALib, const String& AFun) : Pkg(APkg), Lib(ALib), Fun(AFun) {}
  friend bool operator==(const TScriptFunction&, const TScriptFunction&) = default;
};

struct IPmScriptingEngine : IInterface {
  static constexpr TGUID IID = "{14609267-8219-4868-85C1-2F7A83C27656}"_guid;
  virtual bool IsAvailableScript(TPmScriptKind AScriptKind, const String& AScriptID) = 0;
  virtual Variant Run(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName,
                      const Variant& AParams) = 0;
  // As Run; the script may change AParams.
  virtual Variant Run1(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName,
                       Variant& AParams) = 0;
  virtual bool HasScript(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName) = 0;
  virtual Variant CreateScriptingArgs(TOpenArray AArgs) = 0;
  virtual void ClearCache(TPmScriptKind AScriptKind) = 0;
  virtual String ScriptSignature(TPmScriptKind AScriptKind, const String& AScriptID, const String& AHookName) = 0;
  virtual IPtr<IPmList<TScriptFunction>> GetScriptFuncs(TPmScriptKinds AKinds,
                                                        const std::function<bool(const TScriptFunction&)>& AFilter) = 0;
};

// The scripting settings of the application context: which marked script items the host
// leaves out when it registers them.
struct IPmPellamScriptingACe : IInterface {
  static constexpr TGUID IID = "{661979DB-C38D-4348-A617-59DD28D3327B}"_guid;
  virtual bool GetHideDeprecated() = 0;
  virtual bool GetHideMalfunction() = 0;
  virtual bool GetHideExperimental() = 0;
};

// The process-wide scripting switch: off when the module loads, not saved.
class CFxScripting {
 public:
  CFxScripting() = delete;
  static bool IsEnabled() { return fEnabled.load(std::memory_order_acquire); }
  static void SetOn() { fEnabled.store(true, std::memory_order_release); }
  static void Stop() { fEnabled.store(false, std::memory_order_release); }

 private:
  static inline std::atomic<bool> fEnabled{false};
};
