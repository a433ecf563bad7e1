// The log kinds (each with its own defaults and operations), the group logs that govern
// other logs, and the catalogue of the system's logs, created by the log unit's
// initialisation in a fixed order and held in process-wide variables.
#pragma once

#include <functional>
#include <vector>

#include "appservices/uPmLog.h"
#include "sys/system/Guid.h"

class TStrings;
class TStringList;
class TPrinter;
class TThreadPrinter;

class TPmClientLog : public TPmCustomLog {
  PM_CLASS(TPmClientLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
};

class TPmRestoreDataLog : public TPmClientLog {
  PM_CLASS(TPmRestoreDataLog, TPmClientLog)
 public:
  using TPmClientLog::TPmClientLog;
  TPmLogLevel GetDefaultLevel() const override { return logInfo; }
};

class TPmUpdateDataLog : public TPmClientLog {
  PM_CLASS(TPmUpdateDataLog, TPmClientLog)
 public:
  using TPmClientLog::TPmClientLog;
  TPmLogLevel GetDefaultLevel() const override { return logInfo; }
};

class TPmServerLog : public TPmCustomLog {
  PM_CLASS(TPmServerLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
};

class TPmOracleLog : public TPmCustomLog {
  PM_CLASS(TPmOracleLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  TPmLogTargets GetDefaultTargets() const override { return LogTarget(ltMemory); }
};

// The log of the configuration refresh.
class TPmLogsManagerLog : public TPmCustomLog {
  PM_CLASS(TPmLogsManagerLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
};

// A group: its Enabled and Level govern its members; it never writes lines itself.
class TPmGroupLog : public TPmCustomLog {
  PM_CLASS(TPmGroupLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  // An assertion failure: a line written through a group is a programming error.
  void WriteLine(const String& aLine) override;
};

class TPmFailedQueriesLog : public TPmErrorLog {
  PM_CLASS(TPmFailedQueriesLog, TPmErrorLog)
 public:
  using TPmErrorLog::TPmErrorLog;
  TPmLogLevel GetDefaultLevel() const override { return logError; }
};

inline constexpr const char16_t* DebuggerLogDefaultLineFormat = u"%s {%s} %s";

class TPmDebuggerLog : public TPmCustomLog {
  PM_CLASS(TPmDebuggerLog, TPmCustomLog)
 public:
  TPmDebuggerLog(const String& aName, bool aCanReadConfiguration);
  ~TPmDebuggerLog() override;

  // Keys Sections ("*" for every id, else a ";" list; an empty value changes nothing)
  // and DebuggerLineFormat.
  void ReadConfiguration(TMemIniFile* aFile) override;

  // True for every id while all are enabled, else for an id of the list (any case).
  bool IsDebuggerEnabled(const String& aDebuggerID) const;
  // The debugger line format filled with the message type, the id and the text, at
  // logDebug; the caller asks IsDebuggerEnabled.
  void WriteDebuggerEvent(const String& aDebuggerID, const String& aMsgType, const String& aText, const void* aData,
                          Integer aDataSize);

  // A copy of the listed ids, sorted.
  std::vector<String> Sections() const;
  bool AllSectionsEnabled() const;
  // Applies a Sections value as the configuration does.
  void SetSections(const String& value);
  String DebuggerLineFormat() const;
  void SetDebuggerLineFormat(const String& value);

 private:
  mutable std::mutex fLock;  // guards the three below
  TStringList* fSections;     // sorted, without regard to case; owned
  bool fAllSectionsEnabled = false;
  String fDebuggerLineFormat = DebuggerLogDefaultLineFormat;
};

class TPmProfilingLog : public TPmCustomLog {
  PM_CLASS(TPmProfilingLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;

  // Keys Threshold and SQLOutputLength.
  void ReadConfiguration(TMemIniFile* aFile) override;

  // One line: the time in ten digits, the packed class GUID, the action ("O" or "C" and
  // the code, unless the code is -1) and the text, cut to SQLOutputLength characters
  // (when positive) with each line break made a blank.
  void WriteProfileEvent(TPmLogLevel aLevel, const String& aText, Int64 aTime, const TGUID& aClass,
                         Integer aActionCode, bool aIsObjectAction);

  // Milliseconds; the callers compare durations with it.
  Integer Threshold() const { return fThreshold.load(std::memory_order_relaxed); }
  void SetThreshold(Integer value) {
    fThreshold.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  Integer SQLOutputLength() const { return fSQLOutputLength.load(std::memory_order_relaxed); }
  void SetSQLOutputLength(Integer value) {
    fSQLOutputLength.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }

 private:
  std::atomic<Integer> fThreshold{60000};
  std::atomic<Integer> fSQLOutputLength{20};
};

class TPmWinMsgLog : public TPmCustomLog {
  PM_CLASS(TPmWinMsgLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;

  // Keys SourceContain, MinWinMsg, MaxWinMsg.
  void ReadConfiguration(TMemIniFile* aFile) override;
  // Drops a message outside the bounds that are set (non-zero) and, when SourceContain
  // is set, one whose text does not contain it (case-sensitive).
  void WriteWndMessage(const String& aText, const TMessage& m, TPmLogLevel aLevel) override;

  Integer MsgMin() const { return fMsgMin.load(std::memory_order_relaxed); }
  void SetMsgMin(Integer value) {
    fMsgMin.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  Integer MsgMax() const { return fMsgMax.load(std::memory_order_relaxed); }
  void SetMsgMax(Integer value) {
    fMsgMax.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  String SourceContain() const;
  void SetSourceContain(const String& value);

 private:
  std::atomic<Integer> fMsgMin{0};
  std::atomic<Integer> fMsgMax{0};
  mutable std::mutex fSourceLock;
  String fSourceContain;
};

class TPmObjectTrackingLog : public TPmCustomLog {
  PM_CLASS(TPmObjectTrackingLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  // "create " / "destroy ", the owner's class name and "." when there is an owner, the
  // object's class name, " @" and its address; nothing for a nil object.
  void WriteCreate(TPmLogLevel aLevel, const TObject* aObject, const TObject* aOwner);
  void WriteDestroy(TPmLogLevel aLevel, const TObject* aObject, const TObject* aOwner);
};

// Start-up and site stopwatches; each method does nothing unless the log's own Enabled
// flag is set, and writes at logDebug.
class TPmStopWatchLog : public TPmCustomLog {
  PM_CLASS(TPmStopWatchLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  void AfterUnitInitialization();
  void BeforeConnectonDialog();
  void BeforeLoginDialog();
  void AfterShellClick(const String& aCaption);
  void AfterShowSite(const String& aClassName);

 private:
  std::atomic<Cardinal> fStartKv{0};
  std::atomic<Cardinal> fStartSite{0};
};

// Two tick counts in milliseconds.
struct TPmLogWatchRec {
  Cardinal Start = 0;
  Cardinal LastStop = 0;
};

class TPmSCMLog : public TPmCustomLog {
  PM_CLASS(TPmSCMLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  void StartWatch(TPmLogWatchRec& aWatch);
  void MeanTime(TPmLogWatchRec& aWatch, const String& aText);
  void StopWatch(TPmLogWatchRec& aWatch);
  // "%4d:%s:%s.%s": hours in four places, minutes and seconds in two, milliseconds in three.
  static String FormatDuration(Cardinal aMilliseconds);
};

// Texts about printers; they use no state of the log.
class TPmPrintLog : public TPmCustomLog {
  PM_CLASS(TPmPrintLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  static String FormatPrinterIndexIn(Integer aIndex, const String& aRemark);
  static String FormatPrinterIndexOut(const TPrinter* aPrinter);
  static String FormatSetPrinterInfo(const String& aDevice, const String& aDriver, const String& aPort,
                                     NativeUInt aDeviceMode, const String& aRemark);
  // Never raises: on a failure, the text so far and the exception's message.
  static String GetPrinterInfo(TThreadPrinter* aPrinter);
};

// Members of a group: the kind joins its group before its configuration is first read.
class TPmWindowsInfoLog : public TPmCustomLog {
  PM_CLASS(TPmWindowsInfoLog, TPmCustomLog)
 public:
  TPmWindowsInfoLog(const String& aName, bool aCanReadConfiguration);
};

class TPmUnusedNumbersLog : public TPmCustomLog {
  PM_CLASS(TPmUnusedNumbersLog, TPmCustomLog)
 public:
  TPmUnusedNumbersLog(const String& aName, bool aCanReadConfiguration);
};

class TPmOstrelBILog : public TPmCustomLog {
  PM_CLASS(TPmOstrelBILog, TPmCustomLog)
 public:
  TPmOstrelBILog(const String& aName, bool aCanReadConfiguration);
};

class TPmNPSLog : public TPmCustomLog {
  PM_CLASS(TPmNPSLog, TPmCustomLog)
 public:
  TPmNPSLog(const String& aName, bool aCanReadConfiguration);
};

class TPmOstrelDataProtectionReportExportErrorLog : public TPmCustomLog {
  PM_CLASS(TPmOstrelDataProtectionReportExportErrorLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
};

class TPmBusinessRollLog : public TPmCustomLog {
  PM_CLASS(TPmBusinessRollLog, TPmCustomLog)
 public:
  TPmBusinessRollLog(const String& aName, bool aCanReadConfiguration);
};

class TPmDatasetLog : public TPmCustomLog {
  PM_CLASS(TPmDatasetLog, TPmCustomLog)
 public:
  TPmDatasetLog(const String& aName, bool aCanReadConfiguration);
};

class TPmWebAPIMonitoringLog : public TPmCustomLog {
  PM_CLASS(TPmWebAPIMonitoringLog, TPmCustomLog)
 public:
  TPmWebAPIMonitoringLog(const String& aName, bool aCanReadConfiguration);
};

class TPmWebAPIMonitoringProfilingLog : public TPmWebAPIMonitoringLog {
  PM_CLASS(TPmWebAPIMonitoringProfilingLog, TPmWebAPIMonitoringLog)
 public:
  using TPmWebAPIMonitoringLog::TPmWebAPIMonitoringLog;
  // Key Threshold.
  void ReadConfiguration(TMemIniFile* aFile) override;
  // Milliseconds; the callers compare durations with it.
  Integer Threshold() const { return fThreshold.load(std::memory_order_relaxed); }
  void SetThreshold(Integer value) {
    fThreshold.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }

 private:
  std::atomic<Integer> fThreshold{0};
};

class TPmWebAPISecurityLog : public TPmWebAPIMonitoringLog {
  PM_CLASS(TPmWebAPISecurityLog, TPmWebAPIMonitoringLog)
 public:
  using TPmWebAPIMonitoringLog::TPmWebAPIMonitoringLog;
  // When the Level admits aLevel: the field and the allowed ids joined by ",".
  void FilterSecurityObjects(TPmLogLevel aLevel, const String& aName, const String& aDescription,
                             const TStrings* aOIDs);
};

class TPmGDIHandlesLog : public TPmCustomLog {
  PM_CLASS(TPmGDIHandlesLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  // Runs aProc; while the log is active, a change of the process's GUI object count
  // across it (also when it raises) is written as a warning.
  void LogDifference(const std::function<void()>& aProc, const String& aInfo);
};

// The catalogue logs, in the order of creation; nil outside the log unit's life.
TPmClientLog* ProxyLog();
TPmDebuggerLog* DebuggerLog();
TPmServerLog* GenOIDLog();
TPmServerLog* PersistChannelLog();
TPmServerLog* ServerSocketLog();
TPmCustomLog* TCPLog();
TPmCustomLog* PersistActionChannelLog();
TPmCustomLog* DynSqlPstActLog();
TPmGroupLog* SQLLog();
TPmCustomLog* PersistLoadLog();
TPmCustomLog* PersistCountLog();
TPmCustomLog* PersistTestLog();
TPmCustomLog* PersistInsertLog();
TPmCustomLog* PersistUpdateLog();
TPmCustomLog* PersistDeleteLog();
TPmCustomLog* PersistActionReadLog();
TPmCustomLog* PersistActionWriteLog();
TPmProfilingLog* ProfilingSQLLog();
TPmCustomLog* NonNativeClientsLog();
TPmCustomLog* PVSCommunicationsLog();
TPmGroupLog* ASTaskGroupLog();
TPmLogsManagerLog* LogsManagerLog();
TPmRestoreDataLog* RestoreDataLog();
TPmOracleLog* OracleLog();
TPmCustomLog* ScriptingLog();
TPmCustomLog* ARCScriptingLog();
TPmUpdateDataLog* UpdateDataLog();
TPmWinMsgLog* WinMsgLog();
TPmObjectTrackingLog* ObjectTrackingLog();
TPmCustomLog* ModalWindowsLog();
TPmStopWatchLog* StopWatchLog();
TPmCustomLog* BOOperationLog();
TPmSCMLog* SCMLog();
TPmCustomLog* EmailLog();
TPmCustomLog* AccPresetLog();
TPmCustomLog* DigSecLog();
TPmCustomLog* FastSearchLog();
TPmCustomLog* AuthenticationLog();
TPmFailedQueriesLog* FailedQueriesLog();
TPmPrintLog* PrintLog();
TPmCustomLog* PhoneDriversLog();
TPmCustomLog* StylesLog();
TPmCustomLog* GridPaintMsgLog();
TPmCustomLog* SiteOperationLog();
TPmCustomLog* AfterSaveLog();
TPmCustomLog* PLMValuationLog();
TPmGroupLog* WindowsInfoTaskGroupLog();
TPmWindowsInfoLog* WindowsInfoLog();
TPmWindowsInfoLog* ZOrderInfoLog();
TPmGroupLog* AppServerLog();
TPmCustomLog* OstrelHelpLog();
TPmCustomLog* HTTPLog();
TPmCustomLog* HTTPProxyLog();
TPmGroupLog* OstrelBIGroupLog();
TPmOstrelBILog* OstrelBILog();
TPmGroupLog* UnusedNumbersLog();
TPmUnusedNumbersLog* UnusedNumbersCleanerLog();
TPmUnusedNumbersLog* UnusedNumbersCleanerThreadsLog();
TPmUnusedNumbersLog* UnusedNumbersServerLog();
TPmUnusedNumbersLog* UnusedNumbersClientLog();
TPmGroupLog* NPSGroupLog();
TPmNPSLog* NPSLog();
TPmGroupLog* DataProtectionGroupLog();
TPmOstrelDataProtectionReportExportErrorLog* DataProtectionReportExportLog();
TPmCustomLog* BlobBusinessObjectLog();
TPmCustomLog* CRPPlanLog();
TPmCustomLog* ProductionLog();
TPmGroupLog* RollsGroupLog();
TPmBusinessRollLog* RollOperationLog();
TPmGroupLog* DataSetsGroupLog();
TPmGroupLog* WAGroupLog();
TPmGroupLog* WAMonitoringLog();
TPmWebAPIMonitoringLog* WARESTApplicationMemoryLog();
TPmWebAPIMonitoringProfilingLog* WARESTApplicationProfilingRequestLog();
TPmWebAPIMonitoringLog* WARESTApplicationPoolLog();
TPmWebAPISecurityLog* WARESTApplicationSecurityLog();
TPmCustomLog* ExceptionHookedLog();
TPmCustomLog* ObjectSpaceLog();
TPmCustomLog* StoreDocLog();
TPmCustomLog* WageCalculatorLog();
TPmCustomLog* EDILog();
TPmGDIHandlesLog* GDIHandlesLog();
TPmCustomLog* HeaderAndRowsAmountsLog();

// Called by the log unit: creates the catalogue after "SysLog", and frees it.
void CreateLogCatalogue();
void FreeLogCatalogue();
