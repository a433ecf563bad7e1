/*
 * Supplies three text settings for database client libraries; each is reset by SetDefaults, then
 * read with its own current value as the fallback.
 */
#include "appservices/uPellamServerACe.h"

#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamServerACe)

String TPmPellamServerACe::GetOCIDLL() {
  // The TLoaded has to stand before the field is read, and it lives until the returned copy has
  // been made.
  TLoaded loaded(this);
  return fOCIDLL;
}

String TPmPellamServerACe::GetFBClientDLL() {
  TLoaded loaded(this);
  return fFBClientDLL;
}

String TPmPellamServerACe::GetSQLNCLIGUID() {
  TLoaded loaded(this);
  return fSQLNCLIGUID;
}

void TPmPellamServerACe::SetDefaults() {
  inherited::SetDefaults();
  fFBClientDLL = u"";
  fOCIDLL = u"";
  fSQLNCLIGUID = u"";
}

void TPmPellamServerACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // A missing key keeps what the field already holds, so SetDefaults must run first; otherwise a
  // repeated read could carry over an old value.
  fFBClientDLL = aReader->ReadString(u"FBClientDLL", fFBClientDLL);
  fOCIDLL = aReader->ReadString(u"OCIDLL", fOCIDLL);
  fSQLNCLIGUID = aReader->ReadString(u"SQLNCLIGUID", fSQLNCLIGUID);
}

void TPmPellamServerACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  aLog->LogString(u"FBClientDLL", GetFBClientDLL());
  aLog->LogString(u"OCIDLL", GetOCIDLL());
  aLog->LogString(u"SQLNCLIGUID", GetSQLNCLIGUID());
}

void TPmPellamServerACe::AddSections(TStrings* aSections) { aSections->Add(u"Server"); }
