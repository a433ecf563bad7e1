/*
 * Serves the client's settings from one configuration section and tells the database layer whether
 * the Czech collation is wanted. SetDefaults gives each field its starting value, ReadSettings
 * replaces it with the section's value, and the getters hand the fields out behind a TLoaded
 * guard. A setting therefore runs through a field, a default, a read and a getter, and in most
 * cases a log line, which have to be kept in step. The initialise and finalise functions at the
 * end install and remove the collation callback.
 */
#include "appservices/uPellamClientACe.h"

#include "appservices/iAppContextGlobal.h"
#include "runtime/iDBTypes.h"

#include "sys/os/OsServices.h"
#include "sys/system/StringList.h"

PM_CLASS_IMPL(TPmPellamClientACE)

bool TPmPellamClientACE::GetLocal() {
  // The guard has to be a named local placed before the read: it then lives until the return value
  // has been built, whereas an unnamed temporary would be gone at the semicolon. The other getters
  // follow the same pattern.
  TLoaded loaded(this);
  return fLocal;
}

// Returned by value, so the string is built while the guard still stands and the caller holds no
// reference into the field.
String TPmPellamClientACE::GetHelpUrl() {
  TLoaded loaded(this);
  return fHelpUrl;
}

Integer TPmPellamClientACE::GetLimitForUseSeldat() {
  TLoaded loaded(this);
  return fLimitForUseSeldat;
}

// Besides direct callers, the collation callback at the end of the file reads this through the
// interface.
bool TPmPellamClientACE::GetUseCzechCollate() {
  TLoaded loaded(this);
  return fUseCzechCollate;
}

bool TPmPellamClientACE::GetScaleUI() {
  TLoaded loaded(this);
  return fScaleUI;
}

String TPmPellamClientACE::GetNPSTestID() {
  TLoaded loaded(this);
  return fNPSTestID;
}

Integer TPmPellamClientACE::GetNPSMinMinToDownload() {
  TLoaded loaded(this);
  return fNPSMinMinToDownload;
}

Integer TPmPellamClientACE::GetNPSMinMinToSend() {
  TLoaded loaded(this);
  return fNPSMinMinToSend;
}

Integer TPmPellamClientACE::GetNPSMinMinToShowOtherQuestion() {
  TLoaded loaded(this);
  return fNPSMinMinToShowOtherQuestion;
}

// The BI settings call this while holding their own guard, when their section names no server.
// Code added here must not call back into the BI settings, or the order of the two locks would be
// reversed.
String TPmPellamClientACE::GetServerName() {
  TLoaded loaded(this);
  return fServerName;
}

// The cache limits, here and in the getters below, are returned as read, with no conversion or
// range check; a caller has to cope with zero and negative values.
Integer TPmPellamClientACE::GetPagingCacheMaxAge() {
  TLoaded loaded(this);
  return fPagingCacheMaxAge;
}

Integer TPmPellamClientACE::GetPagingCacheMaxItems() {
  TLoaded loaded(this);
  return fPagingCacheMaxItems;
}

Integer TPmPellamClientACE::GetBusinessObjectCacheMaxAge() {
  TLoaded loaded(this);
  return fBusinessObjectCacheMaxAge;
}

Integer TPmPellamClientACE::GetBusinessObjectCacheMaxItems() {
  TLoaded loaded(this);
  return fBusinessObjectCacheMaxItems;
}

Integer TPmPellamClientACE::GetBusinessRollCacheMaxAge() {
  TLoaded loaded(this);
  return fBusinessRollCacheMaxAge;
}

Integer TPmPellamClientACE::GetBusinessRollCacheMaxItems() {
  TLoaded loaded(this);
  return fBusinessRollCacheMaxItems;
}

Integer TPmPellamClientACE::GetDelayToShowWhisperer() {
  TLoaded loaded(this);
  return fDelayToShowWhisperer;
}

bool TPmPellamClientACE::GetChromiumCacheInMemory() {
  TLoaded loaded(this);
  return fChromiumCacheInMemory;
}

Integer TPmPellamClientACE::GetSecurityRollAllowedIDsCacheMaxAge() {
  TLoaded loaded(this);
  return fSecurityRollAllowedIDsCacheMaxAge;
}

bool TPmPellamClientACE::GetModalDialogVeil() {
  TLoaded loaded(this);
  return fModalDialogVeil;
}

bool TPmPellamClientACE::GetScriptingARCE() {
  TLoaded loaded(this);
  return fScriptingARCE;
}

// Not combined with fScriptingARCE: this can return true while that setting is false, so a caller
// that needs both has to ask for both.
bool TPmPellamClientACE::GetScriptingARCECheckUseAfterFree() {
  TLoaded loaded(this);
  return fScriptingARCECheckUseAfterFree;
}

bool TPmPellamClientACE::GetScriptingARCELogCallstackWhenCreated() {
  TLoaded loaded(this);
  return fScriptingARCELogCallstackWhenCreated;
}

bool TPmPellamClientACE::GetGlobalScriptingLock() {
  TLoaded loaded(this);
  return fGlobalScriptingLock;
}

// An Integer, unlike the boolean GetScriptingARCE; it is also read and logged as a number, so
// values other than 0 and 1 survive.
Integer TPmPellamClientACE::GetAPIScriptingARCE() {
  TLoaded loaded(this);
  return fAPIScriptingARCE;
}

// The getter's name differs from its field and its key, which both say XpFuncIfErrorAsFalse.
// Search for that spelling when tracing the setting.
bool TPmPellamClientACE::GetQRFuncIfErrorAsFalse() {
  TLoaded loaded(this);
  return fXpFuncIfErrorAsFalse;
}

bool TPmPellamClientACE::SafeDDL() {
  TLoaded loaded(this);
  return fSafeDDL;
}

// The spelling with one "t" is shared by the interface method, the field and the configuration
// key. Changing it in the key would leave existing configurations unread.
bool TPmPellamClientACE::BackupReadCommited() {
  TLoaded loaded(this);
  return fBackupReadCommited;
}

Integer TPmPellamClientACE::ScriptingStackCount() {
  TLoaded loaded(this);
  return fScriptingStackCount;
}

// Without a configured value this is the processor count found when SetDefaults ran, not a fresh
// count on each call.
Integer TPmPellamClientACE::GetDBExportThreadCount() {
  TLoaded loaded(this);
  return fDBExportThreadCount;
}

bool TPmPellamClientACE::GetGlobalPrintingLock() {
  TLoaded loaded(this);
  return fGlobalPrintingLock;
}

Integer TPmPellamClientACE::GetIdleMinutToTest() {
  TLoaded loaded(this);
  return fIdleMinutToTest;
}

bool TPmPellamClientACE::GetShowChromiumDevTool() {
  TLoaded loaded(this);
  return fShowChromiumDevTool;
}

Integer TPmPellamClientACE::GetThrottleLatency() {
  TLoaded loaded(this);
  return fThrottleLatency;
}

bool TPmPellamClientACE::GetPreviewWithoutPrinter() {
  TLoaded loaded(this);
  return fPreviewWithoutPrinter;
}

// Every field that ReadSettings reads gets a value here, because ReadSettings passes the current
// field as the fallback. A new setting left out of this method would fall back to whatever the
// field held before, for instance a value from an earlier load.
void TPmPellamClientACE::SetDefaults() {
  inherited::SetDefaults();
  fLocal = true;
  fHelpUrl = u"";
  fLimitForUseSeldat = 200;
  fUseCzechCollate = false;
  fScaleUI = true;
  fNPSTestID = u"";
  fNPSMinMinToDownload = 180;
  fNPSMinMinToSend = 180;
  fNPSMinMinToShowOtherQuestion = 259200;
  // Also the host the BI address ends up with when neither section names a server.
  fServerName = u"localhost";
  fPagingCacheMaxAge = 60;
  fPagingCacheMaxItems = 20;
  fBusinessObjectCacheMaxAge = 60;
  fBusinessObjectCacheMaxItems = 1000;
  fBusinessRollCacheMaxAge = 60;
  fBusinessRollCacheMaxItems = 1000;
  fDelayToShowWhisperer = 600;
  fChromiumCacheInMemory = false;
  fSecurityRollAllowedIDsCacheMaxAge = 0;
  fModalDialogVeil = true;
  fScriptingARCE = false;
  fScriptingARCECheckUseAfterFree = false;
  fScriptingARCELogCallstackWhenCreated = false;
  fGlobalScriptingLock = false;
  fAPIScriptingARCE = 0;
  fXpFuncIfErrorAsFalse = false;
  fSafeDDL = false;
  fBackupReadCommited = false;
  fScriptingStackCount = 1000;
  // The only default that depends on the machine, so the same configuration can give different
  // thread counts on two computers. The cast brings the count to the settings' Integer type.
  fDBExportThreadCount = static_cast<Integer>(os::ProcessorCount());
  fGlobalPrintingLock = false;
  // A negative default, so code that uses this value has to handle -1 before treating it as a
  // duration.
  fIdleMinutToTest = -1;
  fShowChromiumDevTool = false;
  fThrottleLatency = 0;
  fPreviewWithoutPrinter = false;
}

void TPmPellamClientACE::ReadSettings(IPmSectionReader* aReader) {
  // The base class reads its part first, in the same order as in SetDefaults and LogSettings.
  inherited::ReadSettings(aReader);
  fLocal = aReader->ReadBool(u"Local", fLocal);
  fHelpUrl = aReader->ReadString(u"HelpUrl", fHelpUrl);
  // With the key absent the 200 from SetDefaults stays; with 50 in the section the field becomes
  // 50. The key strings are the contract with existing configurations, so renaming a field must
  // not rename its key.
  fLimitForUseSeldat = aReader->ReadInteger(u"LimitForUseSeldat", fLimitForUseSeldat);
  fUseCzechCollate = aReader->ReadBool(u"UseCzechCollate", fUseCzechCollate);
  fScaleUI = aReader->ReadBool(u"ScaleUI", fScaleUI);
  fNPSTestID = aReader->ReadString(u"NPSTestID", fNPSTestID);
  fNPSMinMinToDownload = aReader->ReadInteger(u"NPSMinMinToDownload", fNPSMinMinToDownload);
  fNPSMinMinToSend = aReader->ReadInteger(u"NPSMinMinToSend", fNPSMinMinToSend);
  fNPSMinMinToShowOtherQuestion = aReader->ReadInteger(u"NPSMinMinToShowOtherQuestion", fNPSMinMinToShowOtherQuestion);
  fServerName = aReader->ReadString(u"ServerName", fServerName);
  fPagingCacheMaxAge = aReader->ReadInteger(u"PagingCacheMaxAge", fPagingCacheMaxAge);
  fPagingCacheMaxItems = aReader->ReadInteger(u"PagingCacheMaxItems", fPagingCacheMaxItems);
  fBusinessObjectCacheMaxAge = aReader->ReadInteger(u"BusinessObjectCacheMaxAge", fBusinessObjectCacheMaxAge);
  fBusinessObjectCacheMaxItems = aReader->ReadInteger(u"BusinessObjectCacheMaxItems", fBusinessObjectCacheMaxItems);
  fBusinessRollCacheMaxAge = aReader->ReadInteger(u"BusinessRollCacheMaxAge", fBusinessRollCacheMaxAge);
  fBusinessRollCacheMaxItems = aReader->ReadInteger(u"BusinessRollCacheMaxItems", fBusinessRollCacheMaxItems);
  fDelayToShowWhisperer = aReader->ReadInteger(u"DelayToShowWhisperer", fDelayToShowWhisperer);
  fChromiumCacheInMemory = aReader->ReadBool(u"ChromiumCacheInMemory", fChromiumCacheInMemory);
  fSecurityRollAllowedIDsCacheMaxAge = aReader->ReadInteger(u"SecurityRollAllowedIDsCacheMaxAge", fSecurityRollAllowedIDsCacheMaxAge);
  fModalDialogVeil = aReader->ReadBool(u"ModalDialogVeil", fModalDialogVeil);
  fScriptingARCE = aReader->ReadBool(u"ScriptingARCE", fScriptingARCE);
  fScriptingARCECheckUseAfterFree = aReader->ReadBool(u"ScriptingARCECheckUseAfterFree", fScriptingARCECheckUseAfterFree);
  fScriptingARCELogCallstackWhenCreated = aReader->ReadBool(u"ScriptingARCELogCallstackWhenCreated", fScriptingARCELogCallstackWhenCreated);
  fGlobalScriptingLock = aReader->ReadBool(u"GlobalScriptingLock", fGlobalScriptingLock);
  fAPIScriptingARCE = aReader->ReadInteger(u"APIScriptingARCE", fAPIScriptingARCE);
  fXpFuncIfErrorAsFalse = aReader->ReadBool(u"XpFuncIfErrorAsFalse", fXpFuncIfErrorAsFalse);
  fSafeDDL = aReader->ReadBool(u"SafeDDL", fSafeDDL);
  fBackupReadCommited = aReader->ReadBool(u"BackupReadCommited", fBackupReadCommited);
  fScriptingStackCount = aReader->ReadInteger(u"ScriptingStackCount", fScriptingStackCount);
  // A configured number replaces the processor count outright; it is neither capped by it nor
  // checked for being at least 1.
  fDBExportThreadCount = aReader->ReadInteger(u"DBExportThreadCount", fDBExportThreadCount);
  fGlobalPrintingLock = aReader->ReadBool(u"GlobalPrintingLock", fGlobalPrintingLock);
  fIdleMinutToTest = aReader->ReadInteger(u"IdleMinutToTest", fIdleMinutToTest);
  fShowChromiumDevTool = aReader->ReadBool(u"ShowChromiumDevTool", fShowChromiumDevTool);
  fThrottleLatency = aReader->ReadInteger(u"ThrottleLatency", fThrottleLatency);
  fPreviewWithoutPrinter = aReader->ReadBool(u"PreviewWithoutPrinter", fPreviewWithoutPrinter);
}

// Three keys are served but not logged: ScriptingARCELogCallstackWhenCreated,
// XpFuncIfErrorAsFalse and ScriptingStackCount.
void TPmPellamClientACE::LogSettings(IPmCfgSectionLog* aLog) {
  // Logging goes through the getters rather than the fields, so the log shows what callers
  // receive. Of the 35 settings, 32 are written here; a new one has to be added by hand.
  inherited::LogSettings(aLog);
  aLog->LogBoolean(u"Local", GetLocal());
  aLog->LogString(u"HelpUrl", GetHelpUrl());
  aLog->LogInteger(u"LimitForUseSeldat", GetLimitForUseSeldat());
  aLog->LogBoolean(u"UseCzechCollate", GetUseCzechCollate());
  aLog->LogBoolean(u"ScaleUI", GetScaleUI());
  aLog->LogString(u"NPSTestID", GetNPSTestID());
  aLog->LogInteger(u"NPSMinMinToDownload", GetNPSMinMinToDownload());
  aLog->LogInteger(u"NPSMinMinToSend", GetNPSMinMinToSend());
  aLog->LogInteger(u"NPSMinMinToShowOtherQuestion", GetNPSMinMinToShowOtherQuestion());
  aLog->LogString(u"ServerName", GetServerName());
  aLog->LogInteger(u"PagingCacheMaxAge", GetPagingCacheMaxAge());
  aLog->LogInteger(u"PagingCacheMaxItems", GetPagingCacheMaxItems());
  aLog->LogInteger(u"BusinessObjectCacheMaxAge", GetBusinessObjectCacheMaxAge());
  aLog->LogInteger(u"BusinessObjectCacheMaxItems", GetBusinessObjectCacheMaxItems());
  aLog->LogInteger(u"BusinessRollCacheMaxAge", GetBusinessRollCacheMaxAge());
  aLog->LogInteger(u"BusinessRollCacheMaxItems", GetBusinessRollCacheMaxItems());
  aLog->LogInteger(u"DelayToShowWhisperer", GetDelayToShowWhisperer());
  aLog->LogBoolean(u"ChromiumCacheInMemory", GetChromiumCacheInMemory());
  aLog->LogInteger(u"SecurityRollAllowedIDsCacheMaxAge", GetSecurityRollAllowedIDsCacheMaxAge());
  aLog->LogBoolean(u"ModalDialogVeil", GetModalDialogVeil());
  aLog->LogBoolean(u"ScriptingARCE", GetScriptingARCE());
  aLog->LogBoolean(u"ScriptingARCECheckUseAfterFree", GetScriptingARCECheckUseAfterFree());
  aLog->LogBoolean(u"GlobalScriptingLock", GetGlobalScriptingLock());
  aLog->LogInteger(u"APIScriptingARCE", GetAPIScriptingARCE());
  aLog->LogBoolean(u"SafeDDL", SafeDDL());
  aLog->LogBoolean(u"BackupReadCommited", BackupReadCommited());
  aLog->LogInteger(u"DBExportThreadCount", GetDBExportThreadCount());
  aLog->LogBoolean(u"GlobalPrintingLock", GetGlobalPrintingLock());
  aLog->LogInteger(u"IdleMinutToTest", GetIdleMinutToTest());
  aLog->LogBoolean(u"ShowChromiumDevTool", GetShowChromiumDevTool());
  aLog->LogInteger(u"ThrottleLatency", GetThrottleLatency());
  aLog->LogBoolean(u"PreviewWithoutPrinter", GetPreviewWithoutPrinter());
}

// The name under which the settings are looked up. Changing it would detach the class from
// sections already written in configurations.
void TPmPellamClientACE::AddSections(TStrings* aSections) { aSections->Add(u"Client"); }

namespace {
// A plain function without captured state, as the hook takes a function pointer. It holds no
// reference between calls, so a context created or replaced after installation is picked up at the
// next question.
bool UseCzechCollate() {
  IPtr<IPmApplicationContext> context = GetGlobalApplicationContext();
  IPtr<IPmPellamClientACe> client;
  // The order matters: the context is tested before it is used, and the client pointer is filled
  // only by the SupportsExtension call. Without a context or the extension the answer is false,
  // the same as the setting's default.
  if (!context || !context->SupportsExtension(IPmPellamClientACe::IID, client.out())) return false;
  return client->GetUseCzechCollate();
}
}  // namespace

// Only the function's address is stored; neither context nor settings are touched until the
// question is asked, so this may run before a global context exists.
void InitializeuPellamClientACe() { iDBTypes::SetUseCzechCollateQuery(UseCzechCollate); }
// Withdraws the pointer, so that the runtime no longer calls into this unit once it has been
// finalised.
void FinalizeuPellamClientACe() { iDBTypes::SetUseCzechCollateQuery(nullptr); }
