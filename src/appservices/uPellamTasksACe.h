// The tasks settings extension over the section [Tasks].
#pragma once

#include "appservices/iPellamTasksACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Serves one address from a private field. A subclass that adds settings should extend
// SetDefaults, ReadSettings and LogSettings together and call the inherited versions first.
class TPmPellamTasksACe : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamTasksACe> {
  PM_CLASS(TPmPellamTasksACe, TACeImplements<TPmPellamConfigSectionACe, IPmPellamTasksACe>)
 public:
  String GetURL() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  String fURL{};
};
