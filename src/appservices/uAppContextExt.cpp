/*
 * Owns the log shared by the extensions that do not override GetLog. InitializeuAppContextExt must
 * run before they write, since Log and LogFmt assert that a log exists.
 */
#include "appservices/uAppContextExt.h"

PM_CLASS_IMPL(TPmACeWithLogSupport)

namespace {
TPmCustomLog* gLog = nullptr;
}  // namespace

TPmCustomLog* TPmACeWithLogSupport::GetLog() { return gLog; }

void TPmACeWithLogSupport::Log(TPmFineLogLevel aLevel, const String& aText) {
  TPmCustomLog* log = GetLog();
  PM_ASSERT(log != nullptr, u"No log");
  CFxLog::Log(log, aLevel, aText);
}

void TPmACeWithLogSupport::LogFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) {
  TPmCustomLog* log = GetLog();
  PM_ASSERT(log != nullptr, u"No log");
  CFxLog::LogFmt(log, aLevel, aText, aParams);
}

TPmCustomLog* AppContextExtensionLog() { return gLog; }

void InitializeuAppContextExt() { gLog = New<TPmCustomLog>(u"AppContextExtension", true); }

void FinalizeuAppContextExt() {
  TPmCustomLog* log = gLog;
  // Cleared before the object is freed, so a GetLog call during its destruction returns nil.
  gLog = nullptr;
  FreeObj(log);
}
