// The client settings extension over the section [Client].
#pragma once

#include "appservices/iPellamClientACe.h"
#include "appservices/uPellamConfigSectionACe.h"

// Combines the section handling of the base class with the client interface. The public methods
// are the interface's read-only view; there are no setters, so values change only through the
// protected overrides, which the base class declares.
class TPmPellamClientACE : public TACeImplements<TPmPellamConfigSectionACe, IPmPellamClientACe> {
  // The base is spelled out here a second time and has to match the class head; change both
  // together.
  PM_CLASS(TPmPellamClientACE, TACeImplements<TPmPellamConfigSectionACe, IPmPellamClientACe>)
 public:
  bool GetLocal() override;
  String GetHelpUrl() override;
  Integer GetLimitForUseSeldat() override;
  bool GetUseCzechCollate() override;
  bool GetScaleUI() override;
  String GetNPSTestID() override;
  Integer GetNPSMinMinToDownload() override;
  Integer GetNPSMinMinToSend() override;
  Integer GetNPSMinMinToShowOtherQuestion() override;
  String GetServerName() override;
  Integer GetPagingCacheMaxAge() override;
  Integer GetPagingCacheMaxItems() override;
  Integer GetBusinessObjectCacheMaxAge() override;
  Integer GetBusinessObjectCacheMaxItems() override;
  Integer GetBusinessRollCacheMaxAge() override;
  Integer GetBusinessRollCacheMaxItems() override;
  Integer GetDelayToShowWhisperer() override;
  bool GetChromiumCacheInMemory() override;
  Integer GetSecurityRollAllowedIDsCacheMaxAge() override;
  bool GetModalDialogVeil() override;
  bool GetScriptingARCE() override;
  bool GetScriptingARCECheckUseAfterFree() override;
  bool GetScriptingARCELogCallstackWhenCreated() override;
  bool GetGlobalScriptingLock() override;
  Integer GetAPIScriptingARCE() override;
  bool GetQRFuncIfErrorAsFalse() override;
  // This getter and the two others without a "Get" prefix, BackupReadCommited and
  // ScriptingStackCount, work just like the rest.
  bool SafeDDL() override;
  bool BackupReadCommited() override;
  Integer ScriptingStackCount() override;
  Integer GetDBExportThreadCount() override;
  bool GetGlobalPrintingLock() override;
  Integer GetIdleMinutToTest() override;
  bool GetShowChromiumDevTool() override;
  Integer GetThrottleLatency() override;
  bool GetPreviewWithoutPrinter() override;

 protected:
  // Fills the fields from the reader and relies on SetDefaults having run, since the old field
  // values serve as fallbacks.
  void ReadSettings(IPmSectionReader* aReader) override;
  void SetDefaults() override;
  void LogSettings(IPmCfgSectionLog* aLog) override;
  // Adds the section name to the caller's list and keeps no reference to that list.
  void AddSections(TStrings* aSections) override;

 private:
  // The empty braces only give zero, false or an empty string, which is not the same as the
  // defaults: fLocal starts as false here and becomes true in SetDefaults. Reading a field without
  // the guard could therefore yield a value that was never configured.
  bool fLocal{};
  String fHelpUrl{};
  Integer fLimitForUseSeldat{};
  bool fUseCzechCollate{};
  bool fScaleUI{};
  String fNPSTestID{};
  Integer fNPSMinMinToDownload{};
  Integer fNPSMinMinToSend{};
  Integer fNPSMinMinToShowOtherQuestion{};
  String fServerName{};
  Integer fPagingCacheMaxAge{};
  Integer fPagingCacheMaxItems{};
  Integer fBusinessObjectCacheMaxAge{};
  Integer fBusinessObjectCacheMaxItems{};
  Integer fBusinessRollCacheMaxAge{};
  Integer fBusinessRollCacheMaxItems{};
  Integer fDelayToShowWhisperer{};
  bool fChromiumCacheInMemory{};
  Integer fSecurityRollAllowedIDsCacheMaxAge{};
  bool fModalDialogVeil{};
  bool fScriptingARCE{};
  bool fScriptingARCECheckUseAfterFree{};
  bool fScriptingARCELogCallstackWhenCreated{};
  bool fGlobalScriptingLock{};
  Integer fAPIScriptingARCE{};
  // Served by GetQRFuncIfErrorAsFalse, whose name does not match the field.
  bool fXpFuncIfErrorAsFalse{};
  bool fSafeDDL{};
  bool fBackupReadCommited{};
  Integer fScriptingStackCount{};
  // Holds the processor count until the section supplies a number.
  Integer fDBExportThreadCount{};
  bool fGlobalPrintingLock{};
  // Signed on purpose of its default, which is -1.
  Integer fIdleMinutToTest{};
  bool fShowChromiumDevTool{};
  Integer fThrottleLatency{};
  bool fPreviewWithoutPrinter{};
};

// Installs the runtime's question whether the client settings force the Czech collation
// names (asked of the global context on every call) and removes it again.
void InitializeuPellamClientACe();
void FinalizeuPellamClientACe();
