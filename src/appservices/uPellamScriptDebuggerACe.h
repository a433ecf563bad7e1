// The script debugger settings extension over the section [ScriptDebugger].
#pragma once

#include "appservices/iPellamScriptDebuggerACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Holds three settings in private fields that are written only by SetDefaults and ReadSettings.
// The public getters return copies of them, each after constructing a TLoaded.
class TPmPellamScriptDebuggerACe : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamScriptDebuggerACe> {
  PM_CLASS(TPmPellamScriptDebuggerACe, TACeImplements<TPmPellamConfigSectionACe, IPmPellamScriptDebuggerACe>)
 public:
  String GetIP() override;
  Integer GetPort() override;
  bool GetEnabled() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  // Until SetDefaults has run, the fields hold empty, zero and false, not the debugger's defaults.
  String fIP{};
  Integer fPort{};
  bool fEnabled{};
};
