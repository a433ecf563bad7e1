// The data-protection settings extension over the section [DataProtection].
#pragma once

#include "appservices/iPellamDataProtectionACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Serves one setting from a private field that SetDefaults and ReadSettings fill; the getter
// constructs a TLoaded before it reads the field. The base class supplies the file, AddSections
// the section name.
class TPmPellamDataProtectionACe : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamDataProtectionACe> {
  PM_CLASS(TPmPellamDataProtectionACe, TACeImplements<TPmPellamConfigSectionACe, IPmPellamDataProtectionACe>)
 public:
  Integer GetCacheLifeSpan() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  Integer fCacheLifeSpan{};
};
