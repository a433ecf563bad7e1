// Named logs: the two level scales, the abstract log, the configurable log with its
// write operations and section markers, the error log with its exception filter, the
// system log "SysLog" that takes the severe events of inactive logs, and the class-method
// front CFxLog through which components write.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "sys/system/DateUtils.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Messages.h"
#include "sys/system/VarRec.h"

class TMemIniFile;

// Stored in one byte; a log at level L writes an event of level E exactly when L >= E.
enum TPmLogLevel : Byte { logSystem, logCritical, logError, logWarning, logNotice, logInfo, logDebug };

enum TPmFineLogLevel : Byte { llSystem, llCritical, llException, llWarning, llEnter, llLeave, llSeriousText, llText, llDebug };

TPmLogLevel FineToLogLevel(TPmFineLogLevel level);

enum TPmLogTarget : Byte { ltFile, ltMemory, ltDebugString };
// A set of targets as a bit mask: bit 1 << target.
using TPmLogTargets = Byte;
constexpr TPmLogTargets LogTarget(TPmLogTarget t) { return static_cast<TPmLogTargets>(1u << t); }

// Marker texts.
inline constexpr const char16_t* LogEmptyText = u"";
inline constexpr const char16_t* LogEnterMark = u"-->";
inline constexpr const char16_t* LogLeaveMark = u"<--";
inline constexpr const char16_t* LogLeaveNamedMark = u"<-- (%s)";
inline constexpr const char16_t* LogCallMark = u"()";
inline constexpr const char16_t* LogSeparator = u"-----";

inline constexpr const char16_t* LogDefaultStampFormat = u"dd.mm.yyyy hh:nn:ss.zzz";
inline constexpr const char16_t* LogDefaultLineFormat = u"%s [%s] %s (%s)";

class TPmMonitorLog : public TObject {
  PM_CLASS(TPmMonitorLog, TObject)
 public:
  bool Active() const { return GetActive(); }
  // Level as a byte: values above logDebug admit every event.
  Byte Level() const { return GetLevel(); }

  virtual bool GetActive() const { return GetEnabled(); }
  virtual Byte GetLevel() const { return fLevel.load(std::memory_order_relaxed); }
  virtual void SetLevel(Byte value) {
    fLevel.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  virtual bool GetEnabled() const { return fEnabled.load(std::memory_order_relaxed); }
  virtual void SetEnabled(bool value) {
    fEnabled.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }

  virtual void WriteEvent(TPmLogLevel aLevel, const String& aText) = 0;
  virtual void WriteEventFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams) = 0;
  // The data are UTF-16 text; aDataSize counts bytes.
  virtual void WriteEventAndData(TPmLogLevel aLevel, const String& aText, const void* aData, Integer aDataSize) = 0;
  virtual void WriteEventAndData(TPmLogLevel aLevel, const String& aText, const String& aData) = 0;
  virtual void WriteEventAndDataFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams, const void* aData,
                                    Integer aDataSize) = 0;
  virtual void WriteEventAndDataFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams, const String& aData) = 0;
  virtual void WriteException(const String& aText, const Exception* e, TPmLogLevel aLevel) = 0;
  virtual void WriteExceptionFmt(const String& aText, TOpenArray aParams, const Exception* e, TPmLogLevel aLevel) = 0;
  virtual void WriteWndMessage(const String& aText, const TMessage& m, TPmLogLevel aLevel) = 0;
  virtual void WriteWndMessageFmt(const String& aText, TOpenArray aParams, const TMessage& m, TPmLogLevel aLevel) = 0;
  virtual void EnterSection(const String& aText, TPmLogLevel aLevel) = 0;
  virtual void EnterSection(const String& aText, TOpenArray aParams, TPmLogLevel aLevel) = 0;
  virtual void LeaveSection(const String& aText, TPmLogLevel aLevel) = 0;
  virtual void LeaveSection(const String& aText, TOpenArray aParams, TPmLogLevel aLevel) = 0;

  void InternalDisable() { SetEnabled(false); }

 protected:
  // Every setter of a configured value calls it.
  virtual void SettingsChanged() {}

  std::atomic<Byte> fLevel{0};
  std::atomic<bool> fEnabled{false};
};

class TPmCustomLog : public TPmMonitorLog {
  PM_CLASS(TPmCustomLog, TPmMonitorLog)
 public:
  // Asserts a name without "." and ":" and an existing list of logs. The log joins the
  // list, then the configuration reader runs (from AfterConstruction, so that the
  // kind's defaults are seen).
  TPmCustomLog(const String& aName, bool aCanReadConfiguration);
  ~TPmCustomLog() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // Active and Level follow an active superior log.
  bool GetActive() const override;
  Byte GetLevel() const override;

  void WriteEvent(TPmLogLevel aLevel, const String& aText) override;
  void WriteEventFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams) override;
  void WriteEventAndData(TPmLogLevel aLevel, const String& aText, const void* aData, Integer aDataSize) override;
  void WriteEventAndData(TPmLogLevel aLevel, const String& aText, const String& aData) override;
  void WriteEventAndDataFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams, const void* aData,
                            Integer aDataSize) override;
  void WriteEventAndDataFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams, const String& aData) override;
  void WriteException(const String& aText, const Exception* e, TPmLogLevel aLevel) override;
  void WriteExceptionFmt(const String& aText, TOpenArray aParams, const Exception* e, TPmLogLevel aLevel) override;
  void WriteWndMessage(const String& aText, const TMessage& m, TPmLogLevel aLevel) override;
  void WriteWndMessageFmt(const String& aText, TOpenArray aParams, const TMessage& m, TPmLogLevel aLevel) override;
  void EnterSection(const String& aText, TPmLogLevel aLevel) override;
  void EnterSection(const String& aText, TOpenArray aParams, TPmLogLevel aLevel) override;
  void LeaveSection(const String& aText, TPmLogLevel aLevel) override;
  void LeaveSection(const String& aText, TOpenArray aParams, TPmLogLevel aLevel) override;

  // The line of an event: the line format filled with the stamp, the level, the thread id,
  // the name and the working set, a blank (and the dots up to the text column) and the text.
  virtual String FormatLinePrefix(TDateTime aTime, TPmLogLevel aLevel, const String& aText);
  // Receives what writing an event raised; the base ignores it.
  virtual void HandleWriteError(const Exception& e);
  // Applies the log's keys of the configuration file: [Logs], then the log's own and
  // the machine's sections, a later section winning per key.
  virtual void ReadConfiguration(TMemIniFile* aFile);
  virtual TPmLogLevel GetDefaultLevel() const { return logSystem; }
  // Hands a finished line to the targets: memory, file, debugger output.
  virtual void WriteLine(const String& aLine);
  virtual TPmLogTargets GetDefaultTargets() const { return LogTarget(ltFile); }
  virtual Integer GetDefaultMemoryMaxLogCount() const { return 50; }
  // The process-wide system log; the system log itself answers nil.
  virtual TPmCustomLog* GetSystemLog() const;
  virtual void InitInternalLog();

  // Fine-level writes; a severe event of an inactive log goes to the system log.
  void WriteFineEvent(TPmFineLogLevel aLevel, const String& aText);
  void WriteFineEventFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams);

  void SystemEvent(const String& aText) { WriteFineEvent(llSystem, aText); }
  void SystemEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llSystem, aText, p); }
  void CriticalEvent(const String& aText) { WriteFineEvent(llCritical, aText); }
  void CriticalEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llCritical, aText, p); }
  void ExceptionEvent(const String& aText) { WriteFineEvent(llException, aText); }
  void ExceptionEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llException, aText, p); }
  void WarningEvent(const String& aText) { WriteFineEvent(llWarning, aText); }
  void WarningEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llWarning, aText, p); }
  void EnterSectionEvent(const String& aText) { WriteFineEvent(llEnter, aText); }
  void EnterSectionEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llEnter, aText, p); }
  void LeaveSectionEvent(const String& aText) { WriteFineEvent(llLeave, aText); }
  void LeaveSectionEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llLeave, aText, p); }
  void SeriousTextEvent(const String& aText) { WriteFineEvent(llSeriousText, aText); }
  void SeriousTextEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llSeriousText, aText, p); }
  void TextEvent(const String& aText) { WriteFineEvent(llText, aText); }
  void TextEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llText, aText, p); }
  void DebugEvent(const String& aText) { WriteFineEvent(llDebug, aText); }
  void DebugEvent(const String& aText, TOpenArray p) { WriteFineEventFmt(llDebug, aText, p); }

  // Settings; the configuration reader replaces them while other threads write.
  const String& Name() const { return fName; }
  bool CanReadConfiguration() const { return fCanReadConfiguration; }
  bool CanFormatText() const { return fCanFormatText.load(std::memory_order_relaxed); }
  void SetCanFormatText(bool value) {
    fCanFormatText.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  String StampFormat() const;
  void SetStampFormat(const String& value);
  String LineFormat() const;
  void SetLineFormat(const String& value);
  TPmLogTargets Targets() const { return fTargets.load(std::memory_order_relaxed); }
  void SetTargets(TPmLogTargets value) {
    fTargets.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  Integer MemoryMaxLogCount() const { return fMemoryMaxLogCount.load(std::memory_order_relaxed); }
  void SetMemoryMaxLogCount(Integer value) {
    fMemoryMaxLogCount.store(value, std::memory_order_relaxed);
    SettingsChanged();
  }
  // The group log that governs this one (not owned).
  TPmCustomLog* SupperiorLog() const { return fSupperiorLog.load(std::memory_order_acquire); }
  // The group decides the default of Enabled: the log is configured again.
  void SetSupperiorLog(TPmCustomLog* value) {
    fSupperiorLog.store(value, std::memory_order_release);
    SettingsChanged();
  }

  // The parse of the configuration file this log took its settings from; 0 when a setter
  // has changed them since, so that the next read gives them again.
  UInt64 ConfiguredWith() const { return fConfiguredWith.load(std::memory_order_acquire); }
  void SetConfiguredWith(UInt64 value) { fConfiguredWith.store(value, std::memory_order_release); }

 protected:
  void SettingsChanged() override { fConfiguredWith.store(0, std::memory_order_release); }

 private:
  // Builds and hands over one line; under the caller's lock when there is one.
  void WriteLineOf(TPmLogLevel aLevel, const String& aText);

  mutable std::mutex fFormatsLock;  // guards the two formats
  String fStampFormat;
  String fLineFormat;
  String fName;
  std::atomic<bool> fCanFormatText{true};
  bool fCanReadConfiguration;
  std::atomic<TPmCustomLog*> fSupperiorLog{nullptr};
  std::atomic<TPmLogTargets> fTargets{0};
  std::atomic<Integer> fMemoryMaxLogCount{0};
  std::atomic<UInt64> fConfiguredWith{0};
};

// The system log "SysLog": hands nothing over.
class TPmSysLog : public TPmCustomLog {
  PM_CLASS(TPmSysLog, TPmCustomLog)
 public:
  using TPmCustomLog::TPmCustomLog;
  TPmLogLevel GetDefaultLevel() const override { return logWarning; }
  TPmCustomLog* GetSystemLog() const override { return nullptr; }
};

inline constexpr const char16_t* ErrorLogDefaultExcludedClasses =
    u"EAbort;PmHiddenError;EIdSocketError;EIdConnectTimeout;EIdNotASocket;EIdReadTimeout;"
    u"EDataProtection_CannotRead;EDataProtection_CannotWrite;EPmLinkBusinessObject";
inline constexpr const char16_t* ErrorLogDefaultExcludedCodes = u"1511, 1107";

class TPmErrorLog : public TPmCustomLog {
  PM_CLASS(TPmErrorLog, TPmCustomLog)
 public:
  TPmErrorLog(const String& aName, bool aCanReadConfiguration);
  TPmLogLevel GetDefaultLevel() const override { return logDebug; }
  // Also the keys ExcludedExceptionClasses and ExcludedPmErrorCodes, from their defaults.
  void ReadConfiguration(TMemIniFile* aFile) override;

  // Class names separated by ";", kept upper-cased.
  String ExcludedExceptionClasses() const;
  void SetExcludedExceptionClasses(const String& value);
  // Error codes of "PmError" separated by "," or ";".
  String ExcludedPmErrorCodes() const;
  void SetExcludedPmErrorCodes(const String& value);

  // Both exclusion lists compare whole items: a class name or a code is excluded only
  // when it equals one of the items.
  bool IsLogged(const TObject* e) const;
  // The exception block at logError when the filter lets e through.
  void LogException(const TObject* e);

 protected:
  // The place for what a kind adds about the exception (a call stack); empty here.
  virtual void WriteExceptionDetails(const TObject* e);

 private:
  mutable std::mutex fExcludedLock;
  String fExcludedExceptionClasses;
  String fExcludedPmErrorCodes;
};

// Class methods through which components write.
class CFxLog {
 public:
  CFxLog() = delete;
  using TGetText = std::function<String()>;
  using TProc = std::function<void()>;

  // Nothing for a nil log; a severe event of an inactive log goes to the system log.
  static void Log(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const String& aText);
  // Asks for the text only when the log is active and its level admits the event.
  static void Log(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const TGetText& aGetText);
  // Asserts a log; the formatted form of Log.
  static void LogFmt(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams);
  // LogFmt only for an assigned, active log.
  static void Log(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams);
  // Enter and leave events around aProc (leave also when it raises) for an active log.
  static void WithLogProc(TPmCustomLog* aLog, const String& aMethodName, const TProc& aProc);
  // The body of a platform thread: aProc's exception is logged and swallowed.
  static void ThreadProc(TPmCustomLog* aLog, const String& aThreadName, const TProc& aProc) noexcept;
};

// The process-wide system log "SysLog"; nil outside the unit's life.
TPmCustomLog* SysLog();

// Runs over the list of logs, in order of creation, under its lock.
void ForEachLog(const std::function<void(TPmCustomLog*)>& proc);

// The configuration reader that every log's creation runs, given the new log; none by
// default. Returns the previous one.
using TLogConfigurationReader = void (*)(TPmCustomLog* aCreated);
TLogConfigurationReader SetLogConfigurationReader(TLogConfigurationReader reader);

// Where the line prefix takes the calling thread's id from; tests install their own.
// Nil restores the operating system's id. Returns the previous source.
using TLogThreadIdSource = Cardinal (*)();
TLogThreadIdSource SetLogThreadIdSource(TLogThreadIdSource source);

void InitializeuPmLog();
void FinalizeuPmLog();
