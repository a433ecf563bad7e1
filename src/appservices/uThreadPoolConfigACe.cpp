/*
 * Supplies three thread-pool settings from a configuration section. SetDefaults gives the starting
 * values, ReadSettings replaces them with what the reader returns, and the getters construct a
 * TLoaded on the object before they touch a field. LogSettings reports through those getters, not
 * from the fields.
 */
#include "appservices/uThreadPoolConfigACe.h"

#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmThreadPoolConfigACe)

Cardinal TPmThreadPoolConfigACe::GetThreadMaxAge() {
  // Must stand before the field is read; it lives until the function ends, after the return value
  // has been taken.
  TLoaded loaded(this);
  return fThreadMaxAge;
}

Integer TPmThreadPoolConfigACe::GetThreadExecutingCount() {
  TLoaded loaded(this);
  return fThreadExecutingCount;
}

Integer TPmThreadPoolConfigACe::GetThreadMainCount() {
  TLoaded loaded(this);
  return fThreadMainCount;
}

void TPmThreadPoolConfigACe::SetDefaults() {
  inherited::SetDefaults();
  fThreadMaxAge = DefaultThreadMaxAge;
  fThreadMainCount = DefaultThreadMainCount;
  fThreadExecutingCount = DefaultThreadExecutingCount;
}

// The age is read as an integer and kept as its unsigned bit pattern (-1 is 4294967295).
void TPmThreadPoolConfigACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // The fallback here is the constant 300, whereas the two counts below pass their current field,
  // so for them a missing key keeps the value already held.
  fThreadMaxAge = static_cast<Cardinal>(aReader->ReadInteger(u"ThreadMaxAge", static_cast<Integer>(DefaultThreadMaxAge)));
  fThreadMainCount = aReader->ReadInteger(u"ThreadMainCount", fThreadMainCount);
  fThreadExecutingCount = aReader->ReadInteger(u"ThreadExecutingCount", fThreadExecutingCount);
}

// The age goes out as the integer it was read as.
void TPmThreadPoolConfigACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  aLog->LogInteger(u"ThreadMaxAge", static_cast<Integer>(GetThreadMaxAge()));
  aLog->LogInteger(u"ThreadMainCount", GetThreadMainCount());
  aLog->LogInteger(u"ThreadExecutingCount", GetThreadExecutingCount());
}

void TPmThreadPoolConfigACe::AddSections(TStrings* aSections) { aSections->Add(u"AsynchronousTaskProcessing"); }
