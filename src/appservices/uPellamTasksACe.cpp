/*
 * Supplies a single address, reset by SetDefaults and then taken from the section if the key is
 * there.
 */
#include "appservices/uPellamTasksACe.h"

#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamTasksACe)

String TPmPellamTasksACe::GetURL() {
  TLoaded loaded(this);
  return fURL;
}

void TPmPellamTasksACe::SetDefaults() {
  inherited::SetDefaults();
  fURL = u"";
}

void TPmPellamTasksACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // The current field is the fallback, so SetDefaults has to come first.
  fURL = aReader->ReadString(u"URL", fURL);
}

void TPmPellamTasksACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  aLog->LogString(u"URL", GetURL());
}

void TPmPellamTasksACe::AddSections(TStrings* aSections) { aSections->Add(u"Tasks"); }
