/*
 * Supplies four whole numbers and one switch for the handling of unused numbers. The numbers are
 * read with a lower and an upper limit and a compiled default, whereas the switch falls back on
 * its current field. Callers get each value through a getter that constructs a TLoaded first.
 */
#include "appservices/uPellamUnusedNumbersACe.h"

#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamUnusedNumbersACe)

namespace {
// The largest signed 32-bit value, so in practice only the lower limits restrict the settings.
constexpr Integer MaxSetting = 2147483647;
constexpr Integer DefaultCleanInterval = 20;
constexpr Integer DefaultCleanCorrectedTimeDelta = 30;
constexpr Integer DefaultNewOrdNumberTryInterval = 30;
constexpr Integer DefaultMaxProcessed = 20;
}  // namespace

Integer TPmPellamUnusedNumbersACe::CleanInterval() {
  TLoaded loaded(this);
  return fCleanInterval;
}

Integer TPmPellamUnusedNumbersACe::CleanCorrectedTimeDelta() {
  TLoaded loaded(this);
  return fCleanCorrectedTimeDelta;
}

Integer TPmPellamUnusedNumbersACe::NewOrdNumberTryInterval() {
  TLoaded loaded(this);
  return fNewOrdNumberTryInterval;
}

Integer TPmPellamUnusedNumbersACe::MaxProcessed() {
  TLoaded loaded(this);
  return fMaxProcessed;
}

bool TPmPellamUnusedNumbersACe::CleanerDeactivate() {
  TLoaded loaded(this);
  return fCleanerDeactivate;
}

// Uses the same constants that ReadSettings passes as fallbacks; changing a constant changes both
// places at once.
void TPmPellamUnusedNumbersACe::SetDefaults() {
  inherited::SetDefaults();
  fCleanInterval = DefaultCleanInterval;
  fCleanCorrectedTimeDelta = DefaultCleanCorrectedTimeDelta;
  fNewOrdNumberTryInterval = DefaultNewOrdNumberTryInterval;
  fMaxProcessed = DefaultMaxProcessed;
  fCleanerDeactivate = false;
}

void TPmPellamUnusedNumbersACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // The arguments after the key are the lower limit, the upper limit and the default. The first
  // two settings may not go below 10, the next two not below 1; a new default has to stay within
  // these limits.
  fCleanInterval = aReader->ReadInteger(u"CleanInterval", 10, MaxSetting, DefaultCleanInterval);
  fCleanCorrectedTimeDelta = aReader->ReadInteger(u"CleanCorrectedTimeDelta", 10, MaxSetting, DefaultCleanCorrectedTimeDelta);
  fNewOrdNumberTryInterval = aReader->ReadInteger(u"NewOrdNumberTryInterval", 1, MaxSetting, DefaultNewOrdNumberTryInterval);
  fMaxProcessed = aReader->ReadInteger(u"MaxProcessed", 1, MaxSetting, DefaultMaxProcessed);
  // The only value here that falls back on the field, so it depends on SetDefaults having set it
  // to false beforehand.
  fCleanerDeactivate = aReader->ReadBool(u"CleanerDeactivate", fCleanerDeactivate);
}

// NewOrdNumberTryInterval, MaxProcessed and CleanerDeactivate are served but not logged.
void TPmPellamUnusedNumbersACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  // Logged through the getters, so the log shows the values in effect rather than the raw text of
  // the section.
  aLog->LogInteger(u"CleanInterval", CleanInterval());
  aLog->LogInteger(u"CleanCorrectedTimeDelta", CleanCorrectedTimeDelta());
}

// This name must match the section heading in the configuration file.
void TPmPellamUnusedNumbersACe::AddSections(TStrings* aSections) { aSections->Add(u"UnusedNumbers"); }
