/*
 * Builds the fixed set of named logs and implements the behaviour that sets their classes apart.
 * One macro catalogue drives the index enum, the creation table and the accessors, so a row added
 * there reaches all three. CreateLogCatalogue fills gCatalogue in row order, the accessors read
 * their log from it, and FreeLogCatalogue empties it in reverse. Several constructors look up
 * their group through an accessor, so a group's row must stand above its members' rows. The kinds
 * mostly turn their arguments into text and pass it to the writing methods of the base log, after
 * filters or keys read by their ReadConfiguration.
 */
#include "appservices/uPmLogKinds.h"

#include "appservices/uPmLogsManager.h"
#include "runtime/iZOZGuids.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uThreadPrinter.h"
#include "sys/os/GuiResources.h"
#include "sys/system/Format.h"
#include "sys/system/IniFiles.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(TPmClientLog)
PM_CLASS_IMPL(TPmRestoreDataLog)
PM_CLASS_IMPL(TPmUpdateDataLog)
PM_CLASS_IMPL(TPmServerLog)
PM_CLASS_IMPL(TPmOracleLog)
PM_CLASS_IMPL(TPmLogsManagerLog)
PM_CLASS_IMPL(TPmGroupLog)
PM_CLASS_IMPL(TPmFailedQueriesLog)
PM_CLASS_IMPL(TPmDebuggerLog)
PM_CLASS_IMPL(TPmProfilingLog)
PM_CLASS_IMPL(TPmWinMsgLog)
PM_CLASS_IMPL(TPmObjectTrackingLog)
PM_CLASS_IMPL(TPmStopWatchLog)
PM_CLASS_IMPL(TPmSCMLog)
PM_CLASS_IMPL(TPmPrintLog)
PM_CLASS_IMPL(TPmWindowsInfoLog)
PM_CLASS_IMPL(TPmUnusedNumbersLog)
PM_CLASS_IMPL(TPmOstrelBILog)
PM_CLASS_IMPL(TPmNPSLog)
PM_CLASS_IMPL(TPmOstrelDataProtectionReportExportErrorLog)
PM_CLASS_IMPL(TPmBusinessRollLog)
PM_CLASS_IMPL(TPmDatasetLog)
PM_CLASS_IMPL(TPmWebAPIMonitoringLog)
PM_CLASS_IMPL(TPmWebAPIMonitoringProfilingLog)
PM_CLASS_IMPL(TPmWebAPISecurityLog)
PM_CLASS_IMPL(TPmGDIHandlesLog)

// The catalogue: accessor name, kind, log name, member of "SQL" (set by the catalogue).
#define PM_LOG_CATALOGUE(X)                                                                    \
  X(Proxy, TPmClientLog, u"Proxy", false)                                                      \
  X(Debugger, TPmDebuggerLog, u"Debugger", false)                                              \
  X(GenOID, TPmServerLog, u"GenOID", false)                                                    \
  X(PersistChannel, TPmServerLog, u"PersistChannel", false)                                    \
  X(ServerSocket, TPmServerLog, u"ServerSocket", false)                                        \
  X(TCP, TPmCustomLog, u"TCP", false)                                                          \
  X(PersistActionChannel, TPmCustomLog, u"PersistActionChannel", false)                        \
  X(DynSqlPstAct, TPmCustomLog, u"DynSqlPstAct", false)                                        \
  X(SQL, TPmGroupLog, u"SQL", false)                                                           \
  X(PersistLoad, TPmCustomLog, u"PersistLoad", true)                                           \
  X(PersistCount, TPmCustomLog, u"PersistCount", true)                                         \
  X(PersistTest, TPmCustomLog, u"PersistTest", true)                                           \
  X(PersistInsert, TPmCustomLog, u"PersistInsert", true)                                       \
  X(PersistUpdate, TPmCustomLog, u"PersistUpdate", true)                                       \
  X(PersistDelete, TPmCustomLog, u"PersistDelete", true)                                       \
  X(PersistActionRead, TPmCustomLog, u"PersistActionRead", true)                               \
  X(PersistActionWrite, TPmCustomLog, u"PersistActionWrite", true)                             \
  X(ProfilingSQL, TPmProfilingLog, u"ProfilingSQL", false)                                     \
  X(NonNativeClients, TPmCustomLog, u"NonNativeClients", false)                                \
  X(PVSCommunications, TPmCustomLog, u"PVSCommunications", false)                              \
  X(ASTaskGroup, TPmGroupLog, u"AS~TaskGroup", false)                                          \
  X(LogsManager, TPmLogsManagerLog, u"LogsManager", false)                                     \
  X(RestoreData, TPmRestoreDataLog, u"RestoreData", false)                                     \
  X(Oracle, TPmOracleLog, u"Oracle", false)                                                    \
  X(Scripting, TPmCustomLog, u"Scripting", false)                                              \
  X(ARCScripting, TPmCustomLog, u"ARCScripting", false)                                        \
  X(UpdateData, TPmUpdateDataLog, u"UpdateData", false)                                        \
  X(WinMsg, TPmWinMsgLog, u"WinMsg", false)                                                    \
  X(ObjectTracking, TPmObjectTrackingLog, u"ObjectTracking", false)                            \
  X(ModalWindows, TPmCustomLog, u"ModalWindows", false)                                        \
  X(StopWatch, TPmStopWatchLog, u"StopWatch", false)                                           \
  X(BOOperation, TPmCustomLog, u"BOOperation", false)                                          \
  X(SCM, TPmSCMLog, u"SCM", false)                                                             \
  X(Email, TPmCustomLog, u"Email", false)                                                      \
  X(AccPreset, TPmCustomLog, u"AccPreset", false)                                              \
  X(DigSec, TPmCustomLog, u"DigSec", false)                                                    \
  X(FastSearch, TPmCustomLog, u"FastSearch", false)                                            \
  X(Authentication, TPmCustomLog, u"Authentication", false)                                    \
  X(FailedQueries, TPmFailedQueriesLog, u"FailedQueries", false)                               \
  X(Print, TPmPrintLog, u"Print", false)                                                       \
  X(PhoneDrivers, TPmCustomLog, u"PhoneDrivers", false)                                        \
  X(Styles, TPmCustomLog, u"Styles", false)                                                    \
  X(GridPaintMsg, TPmCustomLog, u"GridPaintMsg", false)                                        \
  X(SiteOperation, TPmCustomLog, u"SiteOperation", false)                                      \
  X(AfterSave, TPmCustomLog, u"AfterSave", false)                                              \
  X(PLMValuation, TPmCustomLog, u"PLMValuation", false)                                        \
  X(WindowsInfoTaskGroup, TPmGroupLog, u"WindowsInfo~TaskGroup", false)                        \
  X(WindowsInfo, TPmWindowsInfoLog, u"WindowsInfo", false)                                     \
  X(ZOrderInfo, TPmWindowsInfoLog, u"ZOrderInfo", false)                                       \
  X(AppServer, TPmGroupLog, u"AppServer", false)                                               \
  X(OstrelHelp, TPmCustomLog, u"OstrelHelp", false)                                            \
  X(HTTP, TPmCustomLog, u"HTTP", false)                                                        \
  X(HTTPProxy, TPmCustomLog, u"HTTPProxy", false)                                              \
  X(OstrelBIGroup, TPmGroupLog, u"OstrelBI~Group", false)                                      \
  X(OstrelBI, TPmOstrelBILog, u"OstrelBI", false)                                              \
  X(UnusedNumbers, TPmGroupLog, u"UnusedNumbers", false)                                       \
  X(UnusedNumbersCleaner, TPmUnusedNumbersLog, u"UnusedNumbers/Cleaner", false)                \
  X(UnusedNumbersCleanerThreads, TPmUnusedNumbersLog, u"UnusedNumbers/Cleaner/Threads", false) \
  X(UnusedNumbersServer, TPmUnusedNumbersLog, u"UnusedNumbers/Server", false)                  \
  X(UnusedNumbersClient, TPmUnusedNumbersLog, u"UnusedNumbers/Client", false)                  \
  X(NPSGroup, TPmGroupLog, u"NPS~Group", false)                                                \
  X(NPS, TPmNPSLog, u"NPS", false)                                                             \
  X(DataProtectionGroup, TPmGroupLog, u"DataProtection~Group", false)                          \
  X(DataProtectionReportExport, TPmOstrelDataProtectionReportExportErrorLog,                   \
    u"DataProtectionReportExport", false)                                                      \
  X(BlobBusinessObject, TPmCustomLog, u"BlobBusinessObject", false)                            \
  X(CRPPlan, TPmCustomLog, u"CRPPlan", false)                                                  \
  X(Production, TPmCustomLog, u"Production", false)                                            \
  X(RollsGroup, TPmGroupLog, u"Rolls~Group", false)                                            \
  X(RollOperation, TPmBusinessRollLog, u"RollOperation", false)                                \
  X(DataSetsGroup, TPmGroupLog, u"DataSets~Group", false)                                      \
  X(WAGroup, TPmGroupLog, u"WA~Group", false)                                                  \
  X(WAMonitoring, TPmGroupLog, u"WA~Monitoring", false)                                        \
  X(WARESTApplicationMemory, TPmWebAPIMonitoringLog, u"WA/RESTApplication/Memory", false)      \
  X(WARESTApplicationProfilingRequest, TPmWebAPIMonitoringProfilingLog,                        \
    u"WA/RESTApplication/ProfilingRequest", false)                                             \
  X(WARESTApplicationPool, TPmWebAPIMonitoringLog, u"WA/RESTApplication/Pool", false)          \
  X(WARESTApplicationSecurity, TPmWebAPISecurityLog, u"WA/RESTApplication/Security", false)    \
  X(ExceptionHooked, TPmCustomLog, u"ExceptionHooked", false)                                  \
  X(ObjectSpace, TPmCustomLog, u"ObjectSpace", false)                                          \
  X(StoreDoc, TPmCustomLog, u"StoreDoc", false)                                                \
  X(WageCalculator, TPmCustomLog, u"WageCalculator", false)                                    \
  X(EDI, TPmCustomLog, u"EDI", false)                                                          \
  X(GDIHandles, TPmGDIHandlesLog, u"GDIHandles", false)                                        \
  X(HeaderAndRowsAmounts, TPmCustomLog, u"HeaderAndRowsAmounts", false)

namespace {

// The positions of the logs in gCatalogue and CatalogueEntries. They come from the same rows as
// the table, so ciSQL, for example, selects the SQL log in both; ciCount follows the last row and
// gives the arrays their size.
enum TCatalogueIndex : int {
#define PM_LOG_INDEX(id, kind, name, sql) ci##id,
  PM_LOG_CATALOGUE(PM_LOG_INDEX)
#undef PM_LOG_INDEX
      ciCount
};

// Set and cleared by the log unit's initialisation and finalisation only.
TPmCustomLog* gCatalogue[ciCount] = {};

// Gives each log class a creator of one common signature, so that the table can hold a plain
// function pointer whatever class a row names.
template <class K>
TPmCustomLog* MakeLog(const String& name) {
  // The second argument is aCanReadConfiguration: the catalogue's logs are created with leave to
  // read their configuration.
  return New<K>(name, true);
}

// What CreateLogCatalogue needs of a row once the macro is expanded. The log's class survives only
// inside the Make pointer; the accessors get it again from the macro.
struct TCatalogueEntry {
  TPmCustomLog* (*Make)(const String&);
  const char16_t* Name;
  // True for the rows that CreateLogCatalogue puts under the SQL log. The classes that choose a
  // group in their own constructor have false here.
  bool SqlMember;
};

// Expanded in the same row order as TCatalogueIndex, which is what lets one index serve both the
// table and gCatalogue.
const TCatalogueEntry CatalogueEntries[ciCount] = {
#define PM_LOG_ENTRY(id, kind, name, sql) {&MakeLog<kind>, name, sql},
    PM_LOG_CATALOGUE(PM_LOG_ENTRY)
#undef PM_LOG_ENTRY
};

// The line break that profile texts are rid of and that ends the lines of the printer description.
constexpr const Char* KindsCrLf = u"\r\n";

// The items of a ";" list (empty items dropped).
std::vector<String> SplitSemicolons(const String& s) {
  std::vector<String> items;
  size_t start = 0;
  // The "<=" lets a text that ends in ";" make one last pass, which finds an empty item and drops
  // it. For "a;;b" the passes take "a" (0 to 1), drop the empty item at 2, take "b" (3 to 4) and
  // stop with start at 5, past the size of 4.
  while (start <= s.size()) {
    size_t end = s.find(u';', start);
    if (end == String::npos) end = s.size();
    if (end > start) items.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

}  // namespace

// The cast down needs no check, because the index and the class come from the same row and MakeLog
// created the object as that class. The result is null until the log's slot is filled and again
// once FreeLogCatalogue has cleared it, so code that runs outside that span must expect null.
#define PM_LOG_ACCESSOR(id, kind, name, sql) \
  kind* id##Log() { return static_cast<kind*>(gCatalogue[ci##id]); }
PM_LOG_CATALOGUE(PM_LOG_ACCESSOR)
#undef PM_LOG_ACCESSOR

void CreateLogCatalogue() {
  // The order of creation is the order of the rows. SQL is created before the Persist rows that
  // are put under it, and WindowsInfo~TaskGroup before WindowsInfo, whose constructor already asks
  // for it.
  for (int i = 0; i < ciCount; ++i) {
    const TCatalogueEntry& e = CatalogueEntries[i];
    TPmCustomLog* log = e.Make(e.Name);
    // Stored at once and not after the loop: the constructors of later rows, SQLLog() and
    // StopWatchLog() below read their logs from this array.
    gCatalogue[i] = log;
    // Configured with its group at the next log's creation.
    if (e.SqlMember) log->SetSupperiorLog(SQLLog());
    // Takes the start time as soon as the stop watch log exists, so the creation of the rows after
    // it counts towards the connect and login times.
    if (i == ciStopWatch) StopWatchLog()->AfterUnitInitialization();
  }
}

// Goes backwards, so members are freed before the group they refer to.
void FreeLogCatalogue() {
  for (int i = ciCount - 1; i >= 0; --i) {
    TPmCustomLog* log = gCatalogue[i];
    // Cleared before the object is freed, so an accessor called during or after the destruction
    // gives null and not a pointer to a dying log.
    gCatalogue[i] = nullptr;
    FreeObj(log);
  }
}

// --- TPmErrorLog's keys ---

void TPmErrorLog::ReadConfiguration(TMemIniFile* aFile) {
  inherited::ReadConfiguration(aFile);
  // Both lists are set again at every read of the configuration, with the defaults handed in as
  // the fallback, so a list set earlier by other code does not outlast a reload.
  SetExcludedExceptionClasses(
      ReadLogSectionsString(aFile, Name(), u"ExcludedExceptionClasses", ErrorLogDefaultExcludedClasses));
  SetExcludedPmErrorCodes(ReadLogSectionsString(aFile, Name(), u"ExcludedPmErrorCodes", ErrorLogDefaultExcludedCodes));
}

// --- TPmGroupLog ---

void TPmGroupLog::WriteLine(const String&) { PM_ASSERT(false, u"A group log writes no lines"); }

// --- TPmDebuggerLog ---

TPmDebuggerLog::TPmDebuggerLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration), fSections(New<TStringList>(dupIgnore, true, false)) {}

// The list is owned by this log. The field is emptied before the list is freed, so it never points
// to a freed list.
TPmDebuggerLog::~TPmDebuggerLog() {
  TStringList* sections = fSections;
  fSections = nullptr;
  FreeObj(sections);
}

// The sections of the configuration are applied in the order LogConfigurationSections gives them,
// and a later value replaces an earlier one instead of adding to it: "A;B" followed by "C" leaves
// C alone enabled.
void TPmDebuggerLog::ReadConfiguration(TMemIniFile* aFile) {
  inherited::ReadConfiguration(aFile);
  // The default goes in first, so a usable format is in place even if reading the ids below
  // raises. The configured format replaces it at the end.
  SetDebuggerLineFormat(DebuggerLogDefaultLineFormat);
  // Each section's value replaces the ids; a section without one changes nothing.
  for (const String& s : LogConfigurationSections(Name())) SetSections(aFile->ReadString(s, u"Sections", String()));
  SetDebuggerLineFormat(ReadLogSectionsString(aFile, Name(), u"DebuggerLineFormat", DebuggerLogDefaultLineFormat));
}

// Replaces the enabled ids. An empty value means "not given" and keeps the current ones, so this
// method cannot switch off every id. The "*" counts only as the whole value: "*;A" is stored as
// two ordinary ids.
void TPmDebuggerLog::SetSections(const String& value) {
  if (value.empty()) return;
  // Called before fLock is taken, so whatever it locks is not nested inside this log's lock.
  SettingsChanged();
  std::lock_guard g(fLock);
  fAllSectionsEnabled = false;
  // Cleared for "*" as well, so ids from an earlier setting do not come back into force when the
  // flag is later dropped.
  fSections->Clear();
  if (value == u"*") {
    fAllSectionsEnabled = true;
    return;
  }
  for (const String& item : SplitSemicolons(value)) fSections->Add(item);
}

// The flag and the list are read under one lock, so a caller cannot see the moment in SetSections
// when the list is cleared but not yet filled.
bool TPmDebuggerLog::IsDebuggerEnabled(const String& aDebuggerID) const {
  std::lock_guard g(fLock);
  return fAllSectionsEnabled || fSections->IndexOf(aDebuggerID) >= 0;
}

// Returns a copy, which the caller can walk without the lock while another thread changes the ids.
// The copy is empty when "*" is set, so an empty result has to be read together with
// AllSectionsEnabled.
std::vector<String> TPmDebuggerLog::Sections() const {
  std::lock_guard g(fLock);
  std::vector<String> r;
  for (Integer i = 0; i < fSections->Count(); ++i) r.push_back(fSections->Strings(i));
  return r;
}

bool TPmDebuggerLog::AllSectionsEnabled() const {
  std::lock_guard g(fLock);
  return fAllSectionsEnabled;
}

// Returned by value: the string may be replaced by another thread as soon as the lock is released.
String TPmDebuggerLog::DebuggerLineFormat() const {
  std::lock_guard g(fLock);
  return fDebuggerLineFormat;
}

// The inner block ends the lock before SettingsChanged is called, so that call does not run under
// fLock.
void TPmDebuggerLog::SetDebuggerLineFormat(const String& value) {
  {
    std::lock_guard g(fLock);
    fDebuggerLineFormat = value;
  }
  SettingsChanged();
}

// The configured format receives its arguments in the order message type, debugger id, text, and a
// custom format has to count on that order. The id is not tested here; a caller that wants the
// filter asks IsDebuggerEnabled first.
void TPmDebuggerLog::WriteDebuggerEvent(const String& aDebuggerID, const String& aMsgType, const String& aText,
                                        const void* aData, Integer aDataSize) {
  WriteEventAndDataFmt(logDebug, DebuggerLineFormat(), {aMsgType, aDebuggerID, aText}, aData, aDataSize);
}

// --- TPmProfilingLog ---

void TPmProfilingLog::ReadConfiguration(TMemIniFile* aFile) {
  inherited::ReadConfiguration(aFile);
  // The threshold is only stored here. WriteProfileEvent does not compare its time with it, so the
  // comparison is up to the caller.
  SetThreshold(ReadLogSectionsInteger(aFile, Name(), u"Threshold", 60000));
  // A length of 0 or less turns the cutting off, and WriteProfileEvent then writes the whole text.
  SetSQLOutputLength(ReadLogSectionsInteger(aFile, Name(), u"SQLOutputLength", 20));
}

// Makes one line of fixed leading columns: time, packed class id, an optional action, then the
// text. The text comes last because its length varies.
void TPmProfilingLog::WriteProfileEvent(TPmLogLevel aLevel, const String& aText, Int64 aTime, const TGUID& aClass,
                                        Integer aActionCode, bool aIsObjectAction) {
  String text = aText;
  const Integer length = SQLOutputLength();
  // Copy counts from 1. The cut comes before the line breaks are replaced, so a break counts as
  // two characters: with a length of 3, "A", CR, LF, "B" is cut after the LF and becomes "A" and a
  // space.
  if (length > 0 && !text.empty()) text = Copy(text, 1, length);
  text = StringReplace(text, KindsCrLf, u" ", rfReplaceAll);
  // Pads the time to ten digits so that lines sort by duration as plain text. 1234 becomes
  // "00000000001234", 14 characters, and the last ten give "0000001234". This holds for times from
  // 0 to 9999999999.
  const String digits = u"0000000000" + IntToStr(aTime);
  const String time = digits.substr(digits.size() - 10);
  const String guid = ZOZGuid::Pack(aClass);
  String line;
  // -1 stands for "no action" and drops that column. Otherwise a letter and the code, padded to
  // two places, form it: code 7 gives "O 7" for an object action and "C 7" for the other kind, and
  // code 12 gives "O12".
  if (aActionCode == -1)
    line = Format(u"%s %s %s", {time, guid, text});
  else
    line = Format(u"%s %s %s%2d %s", {time, guid, String(aIsObjectAction ? u"O" : u"C"), aActionCode, text});
  WriteEvent(aLevel, line);
}

// --- TPmWinMsgLog ---

void TPmWinMsgLog::ReadConfiguration(TMemIniFile* aFile) {
  inherited::ReadConfiguration(aFile);
  SetSourceContain(ReadLogSectionsString(aFile, Name(), u"SourceContain", String()));
  // 0 means "no bound" for both limits, so the defaults, together with an empty SourceContain, let
  // every message through.
  SetMsgMin(ReadLogSectionsInteger(aFile, Name(), u"MinWinMsg", 0));
  SetMsgMax(ReadLogSectionsInteger(aFile, Name(), u"MaxWinMsg", 0));
}

// Hands out a copy made under fSourceLock, because a reload of the configuration may replace the
// string while messages are being written.
String TPmWinMsgLog::SourceContain() const {
  std::lock_guard g(fSourceLock);
  return fSourceContain;
}

void TPmWinMsgLog::SetSourceContain(const String& value) {
  {
    std::lock_guard g(fSourceLock);
    fSourceContain = value;
  }
  SettingsChanged();
}

void TPmWinMsgLog::WriteWndMessage(const String& aText, const TMessage& m, TPmLogLevel aLevel) {
  // Message numbers compare as the signed integers the bounds are.
  const Integer msg = static_cast<Integer>(m.Msg);
  const Integer lo = MsgMin();
  const Integer hi = MsgMax();
  // Both bounds are inclusive and work independently. With 256 and 264, messages 256 to 264 pass
  // while 255 and 265 are dropped; with 256 and 0, everything from 256 up passes.
  if (lo != 0 && msg < lo) return;
  if (hi != 0 && msg > hi) return;
  // Read once into a local, so the test for empty and the search use the same value even if the
  // setting changes in between. The search is an exact, case-sensitive substring match.
  const String source = SourceContain();
  if (!source.empty() && aText.find(source) == String::npos) return;
  inherited::WriteWndMessage(aText, m, aLevel);
}

// --- TPmObjectTrackingLog ---

namespace {
// Gives, for an owner of class TOwner and an object of class TItem, "create TOwner.TItem @" and
// the object's address; without an owner the part up to the dot is missing. The address lets a
// create line be matched with its destroy line. The object must not be null, which both callers
// check.
String TrackingText(const char16_t* verb, const TObject* object, const TObject* owner) {
  String text = verb;
  if (owner) text += owner->ClassName() + u".";
  return text + object->ClassName() + u" @" + Format(u"%p", {object});
}
}  // namespace

void TPmObjectTrackingLog::WriteCreate(TPmLogLevel aLevel, const TObject* aObject, const TObject* aOwner) {
  if (aObject) WriteEvent(aLevel, TrackingText(u"create ", aObject, aOwner));
}

// Reads the class names of the object and its owner, so it has to be called while both still
// exist.
void TPmObjectTrackingLog::WriteDestroy(TPmLogLevel aLevel, const TObject* aObject, const TObject* aOwner) {
  if (aObject) WriteEvent(aLevel, TrackingText(u"destroy ", aObject, aOwner));
}

// --- TPmStopWatchLog ---

void TPmStopWatchLog::AfterUnitInitialization() {
  if (!GetEnabled()) return;
  // The common start of both measurements below; the connect and login times are each counted from
  // here.
  fStartKv.store(CFxPerformance::GetTickCount());
  WriteEvent(logDebug, u"Start - Connect/Login");
}

void TPmStopWatchLog::BeforeConnectonDialog() {
  if (!GetEnabled()) return;
  // Unsigned subtraction keeps the result right when the 32-bit tick count wraps once: a start of
  // 4294967040 and a current count of 256 give 512 ms. It also means that spans of about 49.7 days
  // or more cannot be told from shorter ones.
  const Cardinal ms = CFxPerformance::GetTickCount() - fStartKv.load();
  WriteEventFmt(logDebug, u"Start - Connect: %d (mS)", {static_cast<Int64>(ms)});
}

// Counts from the start of the program's logs and not from the connect dialog, so the time spent
// connecting is included.
void TPmStopWatchLog::BeforeLoginDialog() {
  if (!GetEnabled()) return;
  const Cardinal ms = CFxPerformance::GetTickCount() - fStartKv.load();
  WriteEventFmt(logDebug, u"Start - Login: %d (mS)", {static_cast<Int64>(ms)});
}

void TPmStopWatchLog::AfterShellClick(const String& aCaption) {
  if (!GetEnabled()) return;
  // There is one start for all sites: a second click before the first site is shown replaces it,
  // and AfterShowSite then measures from the later click.
  fStartSite.store(CFxPerformance::GetTickCount());
  WriteEventFmt(logDebug, u"ShellClick - SiteUp: %s", {aCaption});
}

void TPmStopWatchLog::AfterShowSite(const String& aClassName) {
  if (!GetEnabled()) return;
  const Cardinal ms = CFxPerformance::GetTickCount() - fStartSite.load();
  WriteEventFmt(logDebug, u"ShellClick - SiteUp %s: %d (mS)", {aClassName, static_cast<Int64>(ms)});
}

// --- TPmSCMLog ---

String TPmSCMLog::FormatDuration(Cardinal aMilliseconds) {
  // 3723045 ms splits into 45 ms and 3723 s, which gives 1 hour, 2 minutes and 3 seconds: "
  // 1:02:03.045". Hours are not wrapped into days; the largest Cardinal gives 1193 of them, so the
  // four places are enough and the columns stay aligned.
  const Cardinal ms = aMilliseconds % 1000;
  const Cardinal seconds = aMilliseconds / 1000;
  return Format(u"%4d:%s:%s.%s",
                {static_cast<Int64>(seconds / 3600), Format(u"%.2d", {static_cast<Int64>(seconds / 60 % 60)}),
                 Format(u"%.2d", {static_cast<Int64>(seconds % 60)}), Format(u"%.3d", {static_cast<Int64>(ms)})});
}

// The times are kept in the caller's record and not in the log, so several watches can run at
// once. The record must be started here before it goes to MeanTime or StopWatch, which count from
// its Start.
void TPmSCMLog::StartWatch(TPmLogWatchRec& aWatch) {
  aWatch.Start = CFxPerformance::GetTickCount();
  aWatch.LastStop = aWatch.Start;
  TextEvent(u" >> " + FormatDuration(0) + u" || ");
}

// Reports the time since the start, not since the previous call: calls at 100 ms and 250 ms print
// 100 and 250, not 100 and 150. The difference between two stages is left to the reader.
void TPmSCMLog::MeanTime(TPmLogWatchRec& aWatch, const String& aText) {
  aWatch.LastStop = CFxPerformance::GetTickCount();
  TextEvent(u" || " + FormatDuration(aWatch.LastStop - aWatch.Start) + u" || " + aText);
}

// Start is left as it was, so the caller can still work out the total from LastStop and Start
// afterwards.
void TPmSCMLog::StopWatch(TPmLogWatchRec& aWatch) {
  aWatch.LastStop = CFxPerformance::GetTickCount();
  TextEvent(u" || " + FormatDuration(aWatch.LastStop - aWatch.Start) + u" << ");
}

// --- TPmPrintLog ---

namespace {
// An empty remark adds nothing, not even the brackets: "text" with "x" gives "text(x)", and with
// an empty remark just "text".
String WithRemark(const String& text, const String& remark) {
  return remark.empty() ? text : text + u"(" + remark + u")";
}
}  // namespace

String TPmPrintLog::FormatPrinterIndexIn(Integer aIndex, const String& aRemark) {
  return WithRemark(Format(u"nastavuji printer index %d", {aIndex}), aRemark);
}

// Reads the index back from the printer, so the line shows what is in force and not what was asked
// for. Without a printer it shows -1.
String TPmPrintLog::FormatPrinterIndexOut(const TPrinter* aPrinter) {
  return Format(u"nastaven printer index %d", {aPrinter ? aPrinter->PrinterIndex() : -1});
}

String TPmPrintLog::FormatSetPrinterInfo(const String& aDevice, const String& aDriver, const String& aPort,
                                         NativeUInt aDeviceMode, const String& aRemark) {
  return WithRemark(u"SetPrinter parameters: Device: \"" + aDevice + u"\" Driver: \"" + aDriver + u"\" Port: \"" +
                        aPort + u"\" DeviceMode: \"" + UIntToStr(aDeviceMode) + u"\"",
                    aRemark);
}

// Meant for logging, so a failure becomes part of the text: exceptions of the two types caught
// below do not reach the caller.
String TPmPrintLog::GetPrinterInfo(TThreadPrinter* aPrinter) {
  String text;
  try {
    // Thrown inside the try, so a missing printer is reported in the same form as a failure of the
    // print system.
    if (!aPrinter) throw EPrinter(u"No printer");
    const Integer index = aPrinter->PrinterIndex();
    text += Format(u"PrinterIndex = %d%s", {index, KindsCrLf});
    // The list is fetched once, so the range check and the access below work on the same names
    // even if the installed printers change meanwhile.
    const std::vector<String> printers = aPrinter->Printers();
    if (index >= 0 && index < static_cast<Integer>(printers.size())) {
      // The print system of this platform names its printers only: the name is the
      // device, and there is no driver, port or device mode to show.
      text += Format(u"DeviceMode = %d%s", {0, KindsCrLf});
      text += Format(u"Driver = %s%s", {String(), KindsCrLf});
      text += Format(u"Device = %s%s", {printers[static_cast<size_t>(index)], KindsCrLf});
      text += Format(u"Port   = %s%s", {String(), KindsCrLf});
    } else {
      // Reached for a negative index too, such as -1 with no printer chosen. The number of
      // printers is written so the reader can see how far off the index is.
      text += Format(u"PrinterIndex je mimo rozsah, Printers.Count = %d%s", {static_cast<Int64>(printers.size()), KindsCrLf});
    }
  } catch (const Exception& e) {
    // Both handlers append, so the lines gathered before the failure, such as the printer index,
    // stay in the result.
    text += u"Vyjímka během GetPrinterInfo: " + e.Message();
  } catch (const std::exception& e) {
    text += u"Vyjímka během GetPrinterInfo: " + FromAscii(e.what());
  }
  return text;
}

// --- group members ---

TPmWindowsInfoLog::TPmWindowsInfoLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration) {
  // The group comes from the catalogue, so its log must already be created; before that the
  // accessor gives null. The same holds for the constructors below.
  SetSupperiorLog(WindowsInfoTaskGroupLog());
}

TPmUnusedNumbersLog::TPmUnusedNumbersLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration) {
  // The grouping is flat whatever the slashes in the names suggest: UnusedNumbers/Cleaner/Threads
  // hangs directly under UnusedNumbers and not under UnusedNumbers/Cleaner.
  SetSupperiorLog(UnusedNumbersLog());
}

TPmOstrelBILog::TPmOstrelBILog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration) {
  SetSupperiorLog(OstrelBIGroupLog());
}

TPmNPSLog::TPmNPSLog(const String& aName, bool aCanReadConfiguration) : TPmCustomLog(aName, aCanReadConfiguration) {
  SetSupperiorLog(NPSGroupLog());
}

TPmBusinessRollLog::TPmBusinessRollLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration) {
  SetSupperiorLog(RollsGroupLog());
}

TPmDatasetLog::TPmDatasetLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration) {
  // The catalogue has a row for this group but none for this class, so such logs are created
  // elsewhere and need the catalogue to be in place by then.
  SetSupperiorLog(DataSetsGroupLog());
}

TPmWebAPIMonitoringLog::TPmWebAPIMonitoringLog(const String& aName, bool aCanReadConfiguration)
    : TPmCustomLog(aName, aCanReadConfiguration) {
  // The group is WA~Monitoring and not the more general WA~Group.
  SetSupperiorLog(WAMonitoringLog());
}

void TPmWebAPIMonitoringProfilingLog::ReadConfiguration(TMemIniFile* aFile) {
  inherited::ReadConfiguration(aFile);
  // The default here is 0, against 60000 for TPmProfilingLog, although both read a key of the same
  // name.
  SetThreshold(ReadLogSectionsInteger(aFile, Name(), u"Threshold", 0));
}

// Filters nothing itself: it writes down the condition on a field and the ids allowed by it. The
// list is only read.
void TPmWebAPISecurityLog::FilterSecurityObjects(TPmLogLevel aLevel, const String& aName, const String& aDescription,
                                                 const TStrings* aOIDs) {
  // Tested before the ids are joined, so a long list costs nothing when the line would not be
  // written.
  if (GetLevel() < aLevel) return;
  String ids;
  // A null list and an empty one are treated alike and give the notice below, so the line never
  // ends in an unexplained blank. Ids 1, 2 and 3 are joined as "1,2,3".
  if (aOIDs && aOIDs->Count() > 0) {
    for (Integer i = 0; i < aOIDs->Count(); ++i) {
      if (i > 0) ids += u",";
      ids += aOIDs->Strings(i);
    }
  } else {
    ids = u"!!! empty can cause to show no records !!!";
  }
  WriteEventFmt(aLevel, u"Security condition: Field %0:s(%1:s), Allowed IDs: %2:s", {aName, aDescription, ids});
}

// --- TPmGDIHandlesLog ---

void TPmGDIHandlesLog::LogDifference(const std::function<void()>& aProc, const String& aInfo) {
  // The procedure runs exactly once on either path; an inactive log only skips the counting.
  if (!GetActive()) {
    aProc();
    return;
  }
  const Int64 before = os::GetGuiObjectCount();
  auto report = [&] {
    const Int64 after = os::GetGuiObjectCount();
    // An unchanged count writes nothing, so only the calls that gain or lose handles show up.
    // Handles created and released within the procedure cancel out.
    if (after == before) return;
    const Int64 diff = after - before;
    // IntToStr supplies the minus sign but no plus, so the plus is added here: 100 to 103 gives
    // "+3" and 103 to 100 gives "-3".
    const String diffText = (diff > 0 ? u"+" : u"") + IntToStr(diff);
    if (!aInfo.empty())
      WriteFineEventFmt(llWarning, u"%3:s - number of gdi handles changed from %0:d to %1:d (%2:s)",
                        {before, after, diffText, aInfo});
    else
      WriteFineEventFmt(llWarning, u"Number of gdi handles changed from %0:d to %1:d (%2:s)",
                        {before, after, diffText, aInfo});
  };
  // Set up before the call so that the difference is reported even when the procedure throws; the
  // exception then goes on to the caller.
  TScopeExit atEnd([&] { report(); });
  aProc();
}
