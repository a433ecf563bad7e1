/*
 * Keeps one integer setting that starts from a compiled default, can be replaced by the section
 * reader, and is handed out and logged through the same getter.
 */
#include "appservices/uPellamDataProtectionACe.h"

#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamDataProtectionACe)

namespace {
constexpr Integer DefaultCacheLifeSpan = 36000;
}

Integer TPmPellamDataProtectionACe::GetCacheLifeSpan() {
  TLoaded loaded(this);
  return fCacheLifeSpan;
}

void TPmPellamDataProtectionACe::SetDefaults() {
  inherited::SetDefaults();
  fCacheLifeSpan = DefaultCacheLifeSpan;
}

void TPmPellamDataProtectionACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // The fallback is the constant, not the current field, so a missing key gives 36000 whatever the
  // field held before.
  fCacheLifeSpan = aReader->ReadInteger(u"CacheLifeSpan", DefaultCacheLifeSpan);
}

void TPmPellamDataProtectionACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  aLog->LogInteger(u"CacheLifeSpan", GetCacheLifeSpan());
}

void TPmPellamDataProtectionACe::AddSections(TStrings* aSections) { aSections->Add(u"DataProtection"); }
