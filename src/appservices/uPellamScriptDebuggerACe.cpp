/*
 * Supplies the address, port and on/off switch of the script debugger from compiled defaults that
 * the configuration section can override.
 */
#include "appservices/uPellamScriptDebuggerACe.h"

#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamScriptDebuggerACe)

String TPmPellamScriptDebuggerACe::GetIP() {
  TLoaded loaded(this);
  return fIP;
}

Integer TPmPellamScriptDebuggerACe::GetPort() {
  TLoaded loaded(this);
  return fPort;
}

bool TPmPellamScriptDebuggerACe::GetEnabled() {
  TLoaded loaded(this);
  return fEnabled;
}

void TPmPellamScriptDebuggerACe::SetDefaults() {
  inherited::SetDefaults();
  // These values are also the fallbacks of ReadSettings: with only PORT=9000 in the section, the
  // address stays "localhost" and the switch stays on.
  fIP = u"localhost";
  fPort = 8438;
  fEnabled = true;
}

void TPmPellamScriptDebuggerACe::ReadSettings(IPmSectionReader* aReader) {
  inherited::ReadSettings(aReader);
  // Each field is its own fallback, so SetDefaults has to run before this method.
  fIP = aReader->ReadString(u"IP", fIP);
  fPort = aReader->ReadInteger(u"PORT", fPort);
  fEnabled = aReader->ReadBool(u"Enabled", fEnabled);
}

void TPmPellamScriptDebuggerACe::LogSettings(IPmCfgSectionLog* aLog) {
  inherited::LogSettings(aLog);
  // The log goes through the getters and so shows the same values that callers receive.
  aLog->LogString(u"IP", GetIP());
  aLog->LogInteger(u"PORT", GetPort());
  aLog->LogBoolean(u"Enabled", GetEnabled());
}

void TPmPellamScriptDebuggerACe::AddSections(TStrings* aSections) { aSections->Add(u"ScriptDebugger"); }
