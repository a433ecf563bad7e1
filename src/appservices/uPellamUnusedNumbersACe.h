// The unused-numbers settings extension over the section [UnusedNumbers].
#pragma once

#include "appservices/iPellamUnusedNumbersACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Keeps the settings of one configuration section in private fields and exposes them through
// read-only getters. The fields start at zero or false, so a getter carries a meaningful setting
// only after the overridden protected steps for defaults and reading have filled them.
class TPmPellamUnusedNumbersACe : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamUnusedNumbersACe> {
  PM_CLASS(TPmPellamUnusedNumbersACe, TACeImplements<TPmPellamConfigSectionACe, IPmPellamUnusedNumbersACe>)
 public:
  Integer CleanInterval() override;
  Integer CleanCorrectedTimeDelta() override;
  Integer NewOrdNumberTryInterval() override;
  Integer MaxProcessed() override;
  bool CleanerDeactivate() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  Integer fCleanInterval{};
  Integer fCleanCorrectedTimeDelta{};
  Integer fNewOrdNumberTryInterval{};
  Integer fMaxProcessed{};
  bool fCleanerDeactivate{};
};
