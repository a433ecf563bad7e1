// The server settings extension over the section [Server].
#pragma once

#include "appservices/iPellamServerACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Serves three text settings from the section, with the file chosen by the base class. SetDefaults
// and ReadSettings write the private fields; callers and LogSettings reach them through the
// getters.
class TPmPellamServerACe : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamServerACe> {
  PM_CLASS(TPmPellamServerACe, TACeImplements<TPmPellamConfigSectionACe, IPmPellamServerACe>)
 public:
  String GetOCIDLL() override;
  String GetFBClientDLL() override;
  String GetSQLNCLIGUID() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  String fFBClientDLL{};
  String fOCIDLL{};
  String fSQLNCLIGUID{};
};
