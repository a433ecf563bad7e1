// The client settings: section [Client] of the platform's configuration file.
#pragma once

#include "runtime/iAppContext.h"

// Callers can only read these settings, as there are no setters. The order of the virtual methods
// fixes their table slots, so inserting one in the middle requires every user to be rebuilt.
struct IPmPellamClientACe : IPmApplicationContextExtension {
  static constexpr TGUID IID = "{23884961-80F8-4130-B60C-A5CF540A67C1}"_guid;
  virtual bool GetLocal() = 0;
  virtual String GetHelpUrl() = 0;
  virtual Integer GetLimitForUseSeldat() = 0;
  virtual bool GetUseCzechCollate() = 0;
  virtual bool GetScaleUI() = 0;
  virtual String GetNPSTestID() = 0;
  virtual Integer GetNPSMinMinToDownload() = 0;
  virtual Integer GetNPSMinMinToSend() = 0;
  virtual Integer GetNPSMinMinToShowOtherQuestion() = 0;
  // Also stands in for the BI server's name when that section leaves its own empty.
  virtual String GetServerName() = 0;
  // Three caches have an age and an item limit each; the security roll cache further down has an
  // age only.
  virtual Integer GetPagingCacheMaxAge() = 0;
  virtual Integer GetPagingCacheMaxItems() = 0;
  virtual Integer GetBusinessObjectCacheMaxAge() = 0;
  virtual Integer GetBusinessObjectCacheMaxItems() = 0;
  virtual Integer GetBusinessRollCacheMaxAge() = 0;
  virtual Integer GetBusinessRollCacheMaxItems() = 0;
  virtual Integer GetDelayToShowWhisperer() = 0;
  virtual bool GetChromiumCacheInMemory() = 0;
  virtual Integer GetSecurityRollAllowedIDsCacheMaxAge() = 0;
  virtual bool GetModalDialogVeil() = 0;
  virtual bool GetScriptingARCE() = 0;
  virtual bool GetScriptingARCECheckUseAfterFree() = 0;
  virtual bool GetScriptingARCELogCallstackWhenCreated() = 0;
  virtual bool GetGlobalScriptingLock() = 0;
  // An Integer, unlike the bool GetScriptingARCE, so callers should not reduce it to yes or no.
  virtual Integer GetAPIScriptingARCE() = 0;
  virtual bool GetQRFuncIfErrorAsFalse() = 0;
  // Read like the others despite lacking the Get prefix, as do BackupReadCommited and
  // ScriptingStackCount.
  virtual bool SafeDDL() = 0;
  virtual bool BackupReadCommited() = 0;
  virtual Integer ScriptingStackCount() = 0;
  virtual Integer GetDBExportThreadCount() = 0;
  virtual bool GetGlobalPrintingLock() = 0;
  virtual Integer GetIdleMinutToTest() = 0;
  virtual bool GetShowChromiumDevTool() = 0;
  virtual Integer GetThrottleLatency() = 0;
  virtual bool GetPreviewWithoutPrinter() = 0;
};
