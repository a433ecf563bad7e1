// The thread-pool settings extension over the section [AsynchronousTaskProcessing].
#pragma once

#include "appservices/iThreadPoolConfigACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Serves twice: as the value SetDefaults assigns and as the fallback when the age is read.
inline constexpr Cardinal DefaultThreadMaxAge = 300;
inline constexpr Integer DefaultThreadMainCount = 1;
inline constexpr Integer DefaultThreadExecutingCount = 1;

// The getters are the way to the settings, for the class itself too: a direct read of a field
// skips the TLoaded step and may find the initial zero.
class TPmThreadPoolConfigACe : public TACeImplements<TPmPellamConfigSectionACe, IPmThreadPoolConfigACe> {
  PM_CLASS(TPmThreadPoolConfigACe, TACeImplements<TPmPellamConfigSectionACe, IPmThreadPoolConfigACe>)
 public:
  Cardinal GetThreadMaxAge() override;
  Integer GetThreadExecutingCount() override;
  Integer GetThreadMainCount() override;

 protected:
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  void AddSections(TStrings* aSections) override;

 private:
  // Unsigned, so a configured -1 becomes the largest age, not a negative one.
  Cardinal fThreadMaxAge{};
  Integer fThreadMainCount{};
  Integer fThreadExecutingCount{};
};
