/*
 * Turns events of named logs into prefixed text lines and hands them to memory, file and debugger
 * output. Fine-level events are first mapped to a plain level and routed, either to the log itself
 * or, when it is inactive and the event is severe, to the system log; the plain write operations
 * then test the level, format the text and pass the line on. Logs register themselves in a shared,
 * locked list on creation and leave it on destruction. That list must therefore exist before the
 * first log is created and outlast the system log.
 */
#include "appservices/uPmLog.h"

#include <algorithm>
#include <vector>

#include "appservices/uMonitor.h"
#include "appservices/uPmLogFile.h"
#include "appservices/uPmLogKinds.h"
#include "appservices/uPmLogsManager.h"
#include "runtime/iZOZDateTime.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmMonitorLog)
PM_CLASS_IMPL(TPmCustomLog)
PM_CLASS_IMPL(TPmSysLog)
PM_CLASS_IMPL(TPmErrorLog)

namespace {

// Indexed by the fine level, so the order must follow TPmFineLogLevel: llException becomes
// logError, while llEnter, llLeave and llSeriousText all become logNotice.
constexpr TPmLogLevel FineLevelMap[9] = {logSystem, logCritical, logError,  logWarning, logNotice,
                                         logNotice, logNotice,   logInfo,   logDebug};

constexpr const Char* CrLf = u"\r\n";

// The process-wide list of logs: not owning, in order of creation, duplicates ignored.
struct TLogList {
  // Recursive, so a procedure run by ForEachLog can call ForEachLog again on the same thread. It
  // must not create or destroy a log there, since that changes the vector being iterated.
  std::recursive_mutex Lock;
  std::vector<TPmCustomLog*> Items;
};

TLogList* gLogs = nullptr;
TPmCustomLog* gSysLog = nullptr;
std::atomic<TLogConfigurationReader> gConfigurationReader{nullptr};
std::atomic<TLogThreadIdSource> gThreadIdSource{nullptr};

void RemoveFromList(TPmCustomLog* log) noexcept {
  TLogList* list = gLogs;
  // After finalization the list is gone, and a log destroyed later has nothing to leave.
  if (!list) return;
  std::lock_guard g(list->Lock);
  auto it = std::find(list->Items.begin(), list->Items.end(), log);
  if (it != list->Items.end()) list->Items.erase(it);
}

Cardinal CurrentThreadIdForLog() {
  TLogThreadIdSource source = gThreadIdSource.load(std::memory_order_relaxed);
  return source ? source() : ZOZSystem::GetCurrentThreadId();
}

// Continuation lines indented by two blanks.
String IndentLines(const String& s) { return StringReplace(s, CrLf, String(CrLf) + u"  ", rfReplaceAll); }

String FormatOrMark(const String& text, TOpenArray params) {
  try {
    return ZOZSystem::Format(text, params);
  } catch (const Exception&) {
    return text + u" (FmtError!)";
  }
}

// Holds the log lock, when it exists, for the lines that must stay together.
[[nodiscard]] auto OptionalLogLockForScope() {
  // The guard has to be kept in a variable: a discarded result would release the lock at once. The
  // pointer is captured by value, so the lock that was entered is the one that is left.
  TCriticalSection* lock = LogLock();
  if (lock) lock->Enter();
  return TScopeExit([lock] {
    if (lock) lock->Leave();
  });
}

// The log that takes a fine-level event: the log itself when active, else the system log
// for the severe levels.
TPmCustomLog* FineTarget(TPmCustomLog* log, TPmCustomLog* sysLog, TPmLogLevel level) {
  if (log->GetActive()) return log;
  // Lower values are more severe, so this admits logSystem, logCritical and logError. A warning of
  // an inactive log is dropped.
  if (sysLog && sysLog->GetActive() && level <= logError) return sysLog;
  return nullptr;
}

void WriteFine(TPmCustomLog* log, TPmCustomLog* sysLog, TPmFineLogLevel fine, const String& text) {
  const TPmLogLevel level = FineToLogLevel(fine);
  TPmCustomLog* target = FineTarget(log, sysLog, level);
  if (!target) return;
  switch (fine) {
    case llEnter:
      target->WriteEvent(level, LogEmptyText);
      // "Run" is written as "Run()", and "Run()" stays as it is. The text goes through WriteEvent
      // and not the formatting form, so percent signs in it are kept literally.
      target->WriteEvent(level, EndsStr(LogCallMark, text) ? text : text + LogCallMark);
      target->WriteEvent(level, LogEnterMark);
      break;
    case llLeave:
      if (text.empty())
        target->WriteEvent(level, LogLeaveMark);
      else
        target->WriteEventFmt(level, LogLeaveNamedMark, {text});
      target->WriteEvent(level, LogEmptyText);
      break;
    default:
      target->WriteEvent(level, text);
  }
}

void WriteFineFmt(TPmCustomLog* log, TPmCustomLog* sysLog, TPmFineLogLevel fine, const String& text,
                  TOpenArray params) {
  const TPmLogLevel level = FineToLogLevel(fine);
  TPmCustomLog* target = FineTarget(log, sysLog, level);
  if (!target) return;
  switch (fine) {
    case llEnter:
      target->WriteEvent(level, LogEmptyText);
      target->WriteEventFmt(level, text, params);
      target->WriteEvent(level, LogEnterMark);
      break;
    case llLeave:
      // Unlike WriteFine, the leave event writes the bare mark and ignores both the text and its
      // parameters.
      target->WriteEvent(level, LogLeaveMark);
      target->WriteEvent(level, LogEmptyText);
      break;
    default:
      target->WriteEventFmt(level, text, params);
  }
}

// Items of a list separated by any of the given characters, blanks around them removed.
bool ListHasItem(const String& list, const String& item, std::u16string_view separators) {
  size_t start = 0;
  // With "1511, 1107" and the separators ",;" the first pass compares "1511", the second starts at
  // 5 and compares " 1107" trimmed to "1107". Whole items are compared, so "110" does not match.
  // The bound includes the size, so an empty list still yields one empty item.
  while (start <= list.size()) {
    size_t end = list.find_first_of(separators, start);
    if (end == String::npos) end = list.size();
    if (Trim(list.substr(start, end - start)) == item) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

TPmLogLevel FineToLogLevel(TPmFineLogLevel level) {
  // A value beyond llDebug would index past the table, so it counts as logDebug.
  return level <= llDebug ? FineLevelMap[level] : logDebug;
}

// --- TPmCustomLog ---

TPmCustomLog::TPmCustomLog(const String& aName, bool aCanReadConfiguration)
    : fStampFormat(LogDefaultStampFormat),
      fLineFormat(LogDefaultLineFormat),
      fName(aName),
      fCanReadConfiguration(aCanReadConfiguration) {
  PM_ASSERT(!aName.empty() && aName.find_first_of(u".:") == String::npos, u"Invalid log name");
  PM_ASSERT(gLogs != nullptr, u"The list of logs does not exist");
}

// Covers a destruction in which BeforeDestruction did not run; otherwise the log is no longer
// found and nothing happens.
TPmCustomLog::~TPmCustomLog() { RemoveFromList(this); }

void TPmCustomLog::AfterConstruction() {
  inherited::AfterConstruction();
  // These defaults come from virtual methods, which reach a derived kind's overrides only once its
  // constructor has finished. Level and Enabled are not set here and stay at 0 and false unless
  // the reader changes them.
  fTargets.store(GetDefaultTargets());
  fMemoryMaxLogCount.store(GetDefaultMemoryMaxLogCount());
  {
    std::lock_guard g(gLogs->Lock);
    if (std::find(gLogs->Items.begin(), gLogs->Items.end(), this) == gLogs->Items.end()) gLogs->Items.push_back(this);
  }
  // Runs after the list lock is released, so other threads can already find the log in the list
  // while it is being configured.
  if (TLogConfigurationReader reader = gConfigurationReader.load()) reader(this);
}

void TPmCustomLog::BeforeDestruction() {
  // Leave the list before the kind's parts go, so that no reader reaches them.
  RemoveFromList(this);
  inherited::BeforeDestruction();
}

bool TPmCustomLog::GetActive() const {
  TPmCustomLog* sup = SupperiorLog();
  // Every log up the chain must be enabled. The chain must not contain a cycle, as the recursion
  // would not end.
  return (!sup || sup->GetActive()) && GetEnabled();
}

Byte TPmCustomLog::GetLevel() const {
  TPmCustomLog* sup = SupperiorLog();
  // The level of an active superior replaces the log's own one entirely, whether it is higher or
  // lower.
  if (sup && sup->GetActive()) return sup->GetLevel();
  return fLevel.load(std::memory_order_relaxed);
}

String TPmCustomLog::StampFormat() const {
  std::lock_guard g(fFormatsLock);
  return fStampFormat;
}

void TPmCustomLog::SetStampFormat(const String& value) {
  {
    std::lock_guard g(fFormatsLock);
    fStampFormat = value;
  }
  SettingsChanged();
}

String TPmCustomLog::LineFormat() const {
  std::lock_guard g(fFormatsLock);
  return fLineFormat;
}

void TPmCustomLog::SetLineFormat(const String& value) {
  {
    std::lock_guard g(fFormatsLock);
    fLineFormat = value;
  }
  SettingsChanged();
}

String TPmCustomLog::FormatLinePrefix(TDateTime aTime, TPmLogLevel aLevel, const String& aText) {
  String stampFormat, lineFormat;
  {
    // Both formats are copied under one lock, so that the formatting itself runs without holding
    // it.
    std::lock_guard g(fFormatsLock);
    stampFormat = fStampFormat;
    lineFormat = fLineFormat;
  }
  // The working set costs a query of the system; the default format does not show it.
  const String workingSet = lineFormat == LogDefaultLineFormat ? String() : ZOZSystem::WorkingSetSizeHuman();
  const String prefix = ZOZSystem::Format(
      lineFormat, {CFxDateTime::FormatDateTime(stampFormat, aTime), IntToStr(static_cast<Int64>(aLevel)),
                   ZOZSystem::ThreadIDToHex(CurrentThreadIdForLog(), 4), fName, workingSet});
  // A negative indent turns the alignment off and leaves a single blank before the text.
  const Integer indent = LogTextIndent();
  if (indent < 0) return prefix + u" " + aText;
  // With an indent of 40 and a prefix of 30 characters this gives 9 dots, and the text follows 30
  // + 1 + 9 + 1 = 41 characters. A prefix that is too long gets no dots, only the two blanks.
  const Integer dots = indent - static_cast<Integer>(prefix.size()) - 1;
  return prefix + u" " + String(dots > 0 ? static_cast<size_t>(dots) : 0, u'.') + u" " + aText;
}

void TPmCustomLog::HandleWriteError(const Exception&) {}

TPmCustomLog* TPmCustomLog::GetSystemLog() const { return gSysLog; }

void TPmCustomLog::InitInternalLog() {
  SetEnabled(true);
  SetLevel(logDebug);
}

void TPmCustomLog::WriteLine(const String& aLine) {
  // Read once, so a concurrent change of the targets cannot affect half of a line's delivery. An
  // exception from one target skips those after it.
  const TPmLogTargets targets = Targets();
  if (targets & LogTarget(ltMemory)) {
    if (TPmMonitorList* monitors = MonitorList()) monitors->Get()->LogIt(aLine);
  }
  if (targets & LogTarget(ltFile)) LogFileWriteLine(aLine);
  if (targets & LogTarget(ltDebugString)) ZOZSystem::ODS(aLine);
}

void TPmCustomLog::WriteLineOf(TPmLogLevel aLevel, const String& aText) {
  String line = FormatLinePrefix(Now(), aLevel, aText);
  // The final line break is added after indenting, so that no blanks follow it. With formatting
  // off, the line is handed over without a break of its own.
  if (CanFormatText()) line = IndentLines(line) + CrLf;
  WriteLine(line);
}

void TPmCustomLog::WriteEvent(TPmLogLevel aLevel, const String& aText) {
  // Only the level is tested here, not whether the log is active; the fine-level path checks that
  // beforehand in FineTarget. Events at logSystem always pass, as no level is below 0.
  if (GetLevel() < aLevel) return;
  try {
    WriteLineOf(aLevel, aText);
  } catch (const Exception& e) {
    HandleWriteError(e);
  }
}

void TPmCustomLog::WriteEventFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams) {
  // Tested before formatting to spare its cost for an event that would be dropped; WriteEvent
  // tests again.
  if (GetLevel() < aLevel) return;
  WriteEvent(aLevel, FormatOrMark(aText, aParams));
}

void TPmCustomLog::WriteEventAndData(TPmLogLevel aLevel, const String& aText, const void* aData, Integer aDataSize) {
  if (GetLevel() < aLevel) return;
  // Held over both writes, so that another thread using the same lock cannot put a line between
  // the text and its data.
  auto lock = OptionalLogLockForScope();
  try {
    WriteLineOf(aLevel, aText);
    if (aDataSize > 0 && aData) {
      // The byte count is divided by the character size, so 7 bytes give 3 characters and the odd
      // byte is dropped.
      String data(static_cast<const Char*>(aData), static_cast<size_t>(aDataSize) / sizeof(Char));
      if (!EndsStr(CrLf, data)) data += CrLf;
      WriteLine(data);
    }
  } catch (const Exception& e) {
    HandleWriteError(e);
  }
}

void TPmCustomLog::WriteEventAndData(TPmLogLevel aLevel, const String& aText, const String& aData) {
  // With formatting on, "a\r\nb" becomes "  a\r\n  b\r\n", which lines the data up with the
  // continuation lines of the event.
  const String data = CanFormatText() ? u"  " + IndentLines(aData) + CrLf : aData;
  // The cap is the largest even number an Integer holds: the cast cannot turn negative and no
  // character is cut in half.
  const size_t bytes = std::min<size_t>(data.size() * sizeof(Char), 0x7FFFFFFE);
  WriteEventAndData(aLevel, aText, data.data(), static_cast<Integer>(bytes));
}

void TPmCustomLog::WriteEventAndDataFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams, const void* aData,
                                        Integer aDataSize) {
  if (GetLevel() < aLevel) return;
  WriteEventAndData(aLevel, FormatOrMark(aText, aParams), aData, aDataSize);
}

void TPmCustomLog::WriteEventAndDataFmt(TPmLogLevel aLevel, const String& aText, TOpenArray aParams,
                                        const String& aData) {
  if (GetLevel() < aLevel) return;
  WriteEventAndData(aLevel, FormatOrMark(aText, aParams), aData);
}

void TPmCustomLog::WriteException(const String& aText, const Exception* e, TPmLogLevel aLevel) {
  String text;
  try {
    // Raised only to reach the handler below, so that a missing exception still leaves a line in
    // the log.
    if (!e) throw EArgumentNilException(u"No exception");
    text = ZOZSystem::Format(u"Error in %s (%s):\r\n%s", {aText, e->ClassName(), e->Message()});
  } catch (const Exception&) {
    text = u"WriteException Internal Error.";
  }
  WriteEvent(aLevel, text);
}

void TPmCustomLog::WriteExceptionFmt(const String& aText, TOpenArray aParams, const Exception* e, TPmLogLevel aLevel) {
  WriteException(FormatOrMark(aText, aParams), e, aLevel);
}

void TPmCustomLog::WriteWndMessage(const String& aText, const TMessage& m, TPmLogLevel aLevel) {
  String text;
  try {
    text = ZOZSystem::Format(u"%s M-$%x(%d) LP-%d WP-%d Res-%d",
                             {aText, static_cast<Int64>(m.Msg), static_cast<Int64>(m.Msg), static_cast<Int64>(m.LParam),
                              static_cast<Int64>(m.WParam), static_cast<Int64>(m.Result)});
  } catch (const Exception&) {
    text = u"WriteException Internal Error.";
  }
  WriteEvent(aLevel, text);
}

void TPmCustomLog::WriteWndMessageFmt(const String& aText, TOpenArray aParams, const TMessage& m, TPmLogLevel aLevel) {
  WriteWndMessage(FormatOrMark(aText, aParams), m, aLevel);
}

void TPmCustomLog::EnterSection(const String& aText, TPmLogLevel aLevel) {
  // The text is passed as a parameter and not as the format, so percent signs in it are not
  // interpreted.
  WriteEventFmt(aLevel, u"%s", {aText});
  WriteEvent(aLevel, LogEnterMark);
}

void TPmCustomLog::EnterSection(const String& aText, TOpenArray aParams, TPmLogLevel aLevel) {
  EnterSection(FormatOrMark(aText, aParams), aLevel);
}

void TPmCustomLog::LeaveSection(const String& aText, TPmLogLevel aLevel) {
  if (aText.empty())
    WriteEvent(aLevel, LogLeaveMark);
  else
    WriteEventFmt(aLevel, u"%s (%s)", {String(LogLeaveMark), aText});
}

void TPmCustomLog::LeaveSection(const String& aText, TOpenArray aParams, TPmLogLevel aLevel) {
  LeaveSection(FormatOrMark(aText, aParams), aLevel);
}

void TPmCustomLog::WriteFineEvent(TPmFineLogLevel aLevel, const String& aText) {
  WriteFine(this, GetSystemLog(), aLevel, aText);
}

void TPmCustomLog::WriteFineEventFmt(TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) {
  WriteFineFmt(this, GetSystemLog(), aLevel, aText, aParams);
}

// --- TPmErrorLog ---

TPmErrorLog::TPmErrorLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration),
      fExcludedExceptionClasses(UpperCase(ErrorLogDefaultExcludedClasses)),
      fExcludedPmErrorCodes(ErrorLogDefaultExcludedCodes) {}

String TPmErrorLog::ExcludedExceptionClasses() const {
  std::lock_guard g(fExcludedLock);
  return fExcludedExceptionClasses;
}

void TPmErrorLog::SetExcludedExceptionClasses(const String& value) {
  {
    std::lock_guard g(fExcludedLock);
    // Upper-casing on storing lets IsLogged ignore case by converting only the class name it looks
    // up.
    fExcludedExceptionClasses = UpperCase(value);
  }
  SettingsChanged();
}

String TPmErrorLog::ExcludedPmErrorCodes() const {
  std::lock_guard g(fExcludedLock);
  return fExcludedPmErrorCodes;
}

void TPmErrorLog::SetExcludedPmErrorCodes(const String& value) {
  {
    std::lock_guard g(fExcludedLock);
    fExcludedPmErrorCodes = value;
  }
  SettingsChanged();
}

bool TPmErrorLog::IsLogged(const TObject* e) const {
  if (!e) return false;
  const String className = e->ClassName();
  String classes, codes;
  {
    std::lock_guard g(fExcludedLock);
    classes = fExcludedExceptionClasses;
    codes = fExcludedPmErrorCodes;
  }
  if (ListHasItem(classes, UpperCase(className), u";")) return false;
  // Compares the exact class name, so the code list does not apply to classes derived from
  // PmError. With the default codes, a PmError with code 1107 is not logged.
  if (className == u"PmError") {
    if (const auto* pe = dynamic_cast<const PmError*>(e)) {
      if (ListHasItem(codes, IntToStr(static_cast<Int64>(pe->ErrorCode())), u",;")) return false;
    }
  }
  return true;
}

void TPmErrorLog::LogException(const TObject* e) {
  if (!e || !IsLogged(e)) return;
  const String className = e->ClassName();
  const auto* ex = dynamic_cast<const Exception*>(e);
  WriteEventFmt(logError, u"%s exception", {className});
  WriteEvent(logError, LogSeparator);
  // An object that is not an Exception has no message, so its class name stands in for one.
  WriteEventFmt(logError, u"Message:\r\n%s", {ex ? ex->Message() : u"Exception " + className});
  if (className == u"PmError") {
    if (const auto* pe = dynamic_cast<const PmError*>(e))
      WriteEventFmt(logError, u"Code: %d", {static_cast<Int64>(pe->ErrorCode())});
  }
  WriteExceptionDetails(e);
  WriteEvent(logError, LogSeparator);
  WriteEvent(logError, LogEmptyText);
}

void TPmErrorLog::WriteExceptionDetails(const TObject*) {}

// --- CFxLog ---

void CFxLog::Log(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const String& aText) {
  if (aLog) WriteFine(aLog, SysLog(), aLevel, aText);
}

void CFxLog::Log(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const TGetText& aGetText) {
  // An inactive log drops the event here even at a severe level; this form does not fall back to
  // the system log.
  if (aLog && aLog->GetActive() && aLog->GetLevel() >= FineToLogLevel(aLevel) && aGetText)
    Log(aLog, aLevel, aGetText());
}

void CFxLog::LogFmt(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) {
  PM_ASSERT(aLog != nullptr, u"No log");
  WriteFineFmt(aLog, SysLog(), aLevel, aText, aParams);
}

void CFxLog::Log(TPmCustomLog* aLog, TPmFineLogLevel aLevel, const String& aText, TOpenArray aParams) {
  // The activity test keeps severe events of an inactive log from reaching the system log, which a
  // direct call of LogFmt would allow.
  if (aLog && aLog->GetActive()) LogFmt(aLog, aLevel, aText, aParams);
}

void CFxLog::WithLogProc(TPmCustomLog* aLog, const String& aMethodName, const TProc& aProc) {
  if (!aLog || !aLog->GetActive()) {
    aProc();
    return;
  }
  Log(aLog, llEnter, aMethodName);
  // Set up only after the enter event was written, so a failure there leaves no unmatched leave
  // mark, and aProc does not run either.
  TScopeExit atEnd([&] { Log(aLog, llLeave, aMethodName); });
  aProc();
}

void CFxLog::ThreadProc(TPmCustomLog* aLog, const String& aThreadName, const TProc& aProc) noexcept {
  // Evaluated anew at each step, because the log may be switched on or off while aProc runs.
  auto active = [aLog] { return aLog && aLog->GetActive(); };
  try {
    if (active()) Log(aLog, llEnter, aThreadName);
  } catch (...) {
  }
  // Each logging step has its own try block, so that a failing log neither prevents aProc from
  // running nor lets an exception out of this noexcept function, which would end the process.
  try {
    aProc();
  } catch (...) {
    try {
      if (active()) LogFmt(aLog, llCritical, u"Thread %s has ended!", {aThreadName});
    } catch (...) {
    }
  }
  try {
    if (active()) Log(aLog, llLeave, aThreadName);
  } catch (...) {
  }
}

// --- the unit ---

TPmCustomLog* SysLog() { return gSysLog; }

void ForEachLog(const std::function<void(TPmCustomLog*)>& proc) {
  TLogList* list = gLogs;
  if (!list) return;
  std::lock_guard g(list->Lock);
  for (TPmCustomLog* log : list->Items) proc(log);
}

TLogConfigurationReader SetLogConfigurationReader(TLogConfigurationReader reader) {
  // Returns the previous reader so that a caller can put it back. Logs that already exist are not
  // read again.
  return gConfigurationReader.exchange(reader);
}

TLogThreadIdSource SetLogThreadIdSource(TLogThreadIdSource source) { return gThreadIdSource.exchange(source); }

void InitializeuPmLog() {
  // Must come first, since the constructor of every log asserts that the list exists.
  gLogs = new TLogList;
  InitializeLogsManager();
  // The pointer is assigned only after creation has finished, so SysLog() still answers nil while
  // the configuration reader runs for this log.
  gSysLog = New<TPmSysLog>(u"SysLog", true);
  CreateLogCatalogue();
  StartLogsRefresh();
}

void FinalizeuPmLog() {
  StopLogsRefresh();
  FreeLogCatalogue();
  TPmCustomLog* sysLog = gSysLog;
  // Cleared before the object is freed, so that later severe events find no system log instead of
  // a destroyed one.
  gSysLog = nullptr;
  FreeObj(sysLog);
  FinalizeLogsManager();
  TLogList* list = gLogs;
  // Done last, because freeing the system log still removes it from the list under the list's
  // lock.
  gLogs = nullptr;
  delete list;
}
