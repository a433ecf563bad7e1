#include "appservices/uPmLogsManager.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "appservices/uMonitor.h"
#include "appservices/uPmLogFile.h"
#include "appservices/uPmLogKinds.h"
#include "appservices/uPmTimer.h"
#include "runtime/iZOZSystem.h"
#include "sys/os/OsServices.h"
#include "sys/system/FileSystem.h"
#include "sys/system/IniFiles.h"
#include "sys/system/LocaleText.h"
#include "sys/system/ScopeExit.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

PM_CLASS_IMPL(TPmLogsManager)

namespace {

constexpr const Char* ConfigFileName = u"PELLAM.CFG";
constexpr const Char* LogsSection = u"Logs";
constexpr Cardinal MinRefreshIntervalMs = 10000;
// Larger values would make every line or every rollover a long walk: kept out.
constexpr Integer MaxTextIndent = 1000;
constexpr Integer MaxLogFilePartsLimit = 1000;

TPmLogsManager* gManager = nullptr;
constinit std::atomic<Integer> gRefreshInterval{60};
constinit std::atomic<bool> gRefreshAllowed{true};

// The keys every log reads, in the order of TLogSectionKeys::Values.
constexpr const Char* CommonKeys[] = {u"Enabled",       u"Level",  u"StampFormat",      u"LineFormat",
                                      u"AllowedApps", u"CanFormatText", u"Target", u"MemoryMaxLogCount"};
enum : size_t { kEnabled, kLevel, kStampFormat, kLineFormat, kAllowedApps, kCanFormatText, kTarget, kMemoryMaxLogCount };

// The common keys of one section, read once: a value that is missing stays unset.
struct TLogSectionKeys {
  std::optional<String> Values[std::size(CommonKeys)];
};

// The log sections of one file, looked up by upper-cased name and read on first demand,
// so that a log's five layers cost five lookups instead of forty reads of the file.
class TLogSections {
 public:
  explicit TLogSections(TMemIniFile* aFile) : fFile(aFile) {
    TOwned<TStringList> names(New<TStringList>());
    aFile->ReadSections(names.get());
    for (Integer i = 0; i < names->Count(); ++i) fKeys.emplace(AnsiUpperCase(names->Strings(i)), nullptr);
  }
  // Nil when the file has no section of that name.
  const TLogSectionKeys* Find(const String& aUpperName) {
    std::lock_guard g(fLock);
    auto it = fKeys.find(aUpperName);
    if (it == fKeys.end()) return nullptr;
    if (!it->second) {
      auto keys = std::make_unique<TLogSectionKeys>();
      for (size_t k = 0; k < std::size(CommonKeys); ++k)
        if (fFile->ValueExists(aUpperName, CommonKeys[k]))
          keys->Values[k] = fFile->ReadString(aUpperName, CommonKeys[k], String());
      it->second = std::move(keys);
    }
    return it->second.get();
  }
  // The machine name upper-cased, kept while it stays the same.
  String UpperMachine(const String& aMachine) {
    std::lock_guard g(fLock);
    if (aMachine != fMachine || fUpperMachine.empty()) {
      fMachine = aMachine;
      fUpperMachine = AnsiUpperCase(aMachine);
    }
    return fUpperMachine;
  }

 private:
  TMemIniFile* fFile;
  std::mutex fLock;
  // Every section of the file; its keys once a log asked for them.
  std::unordered_map<String, std::unique_ptr<TLogSectionKeys>> fKeys;
  String fMachine, fUpperMachine;
};

// One parse of the configuration file, shared by the reads until the file changes.
struct TParsedConfiguration {
  UInt64 Generation = 0;
  TOwned<TMemIniFile> File;
  std::unique_ptr<TLogSections> Sections;
  bool Applies = false;  // both [Client] and [Server]
  // The [Logs] globals depend on the machine name and the temporary folder as well.
  std::mutex GlobalsLock;
  String GlobalsKey;
  TPmLogFileSettings Globals;
  Integer RefreshInterval = 60;
};

// A change of the file within this time before its parse could keep the same stamp.
constexpr Int64 RacyChangeNs = 2'000'000'000;

struct TConfigurationCache {
  std::mutex Lock;
  String Path;
  TFileStamp Stamp;
  bool Racy = true;
  UInt64 Parses = 0;
  std::shared_ptr<TParsedConfiguration> Parsed;
  // The parse whose settings every log got at the last full walk.
  std::atomic<UInt64> Applied{0};
};
TConfigurationCache* gCache = nullptr;
// The parse whose file the calling thread's walk hands to the logs.
thread_local TParsedConfiguration* tWalking = nullptr;

std::mutex& FolderLock() {
  static std::mutex m;
  return m;
}
String& ConfigFolder() {
  static String folder;
  return folder;
}

String MachineName() { return ZOZSystem::GetMachineName(); }

// A number outside [lo, hi] keeps the value so far.
Integer ReadBoundedInteger(TMemIniFile* f, const String& section, const String& key, Integer def, Integer lo,
                           Integer hi) {
  const Integer v = f->ReadInteger(section, key, def);
  return v >= lo && v <= hi ? v : def;
}

TPmLogFileSettings ReadGlobals(TMemIniFile* f, Integer& refreshInterval) {
  TPmLogFileSettings s;
  const String machine = MachineName() + u":" + LogsSection;
  for (const String& section : {String(LogsSection), machine}) {
    const bool first = section == LogsSection;
    refreshInterval = f->ReadInteger(section, u"RefreshConfigurationInterval", first ? 60 : refreshInterval);
    s.LogsDirectory = f->ReadString(section, u"LogsDirectory", first ? os::GetTempPath() : s.LogsDirectory);
    s.FileNameFormat = f->ReadString(section, u"FileNameFormat", first ? TPmLogFileSettings{}.FileNameFormat
                                                                      : s.FileNameFormat);
    s.FileNameStamp = f->ReadString(section, u"FileNameStamp", first ? TPmLogFileSettings{}.FileNameStamp
                                                                    : s.FileNameStamp);
    s.MaxLogSize = f->ReadInteger(section, u"MaxLogSize",
                                  first ? static_cast<Integer>(TPmLogFileSettings{}.MaxLogSize)
                                        : static_cast<Integer>(s.MaxLogSize));
    s.MaxLogFileParts = ReadBoundedInteger(f, section, u"MaxLogFileParts",
                                           first ? TPmLogFileSettings{}.MaxLogFileParts : s.MaxLogFileParts,
                                           INT32_MIN, MaxLogFilePartsLimit);
    s.TextIndent = ReadBoundedInteger(f, section, u"TextIndent", first ? TPmLogFileSettings{}.TextIndent : s.TextIndent,
                                      INT32_MIN, MaxTextIndent);
  }
  return s;
}

// The target set of a Target value; false when the value is blank (targets unchanged).
bool ParseTargets(const String& value, TPmLogTargets& targets) {
  if (Trim(value).empty()) return false;
  targets = 0;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find_first_of(u",;", start);
    if (end == String::npos) end = value.size();
    const String item = value.substr(start, end - start);
    if (SameText(item, u"file"))
      targets |= LogTarget(ltFile);
    else if (SameText(item, u"memory"))
      targets |= LogTarget(ltMemory);
    else if (SameText(item, u"debugstring"))
      targets |= LogTarget(ltDebugString);
    start = end + 1;
  }
  return true;
}

bool HostAllowed(const String& allowedApps) {
  if (allowedApps == u"*") return true;
  const String host = AnsiUpperCase(LogHostName());
  size_t start = 0;
  while (start <= allowedApps.size()) {
    size_t end = allowedApps.find(u';', start);
    if (end == String::npos) end = allowedApps.size();
    if (AnsiUpperCase(allowedApps.substr(start, end - start)) == host) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

// --- TPmCustomLog's keys ---

void TPmCustomLog::ReadConfiguration(TMemIniFile* aFile) {
  struct {
    bool Enabled;
    Integer Level;
    String StampFormat, LineFormat, AllowedApps;
    bool CanFormatText;
    TPmLogTargets Targets;
    Integer MemoryMaxLogCount;
  } v{SupperiorLog() != nullptr,
      GetDefaultLevel(),
      LogDefaultStampFormat,
      LogDefaultLineFormat,
      u"*",
      true,
      GetDefaultTargets(),
      GetDefaultMemoryMaxLogCount()};
  // The walk's parse keeps its sections for every log; any other file gets its own.
  std::unique_ptr<TLogSections> own;
  TLogSections* sections = tWalking && tWalking->File.get() == aFile ? tWalking->Sections.get() : nullptr;
  if (!sections) sections = (own = std::make_unique<TLogSections>(aFile)).get();
  // Upper-cased part by part, as the file's index holds the names.
  const String name = AnsiUpperCase(Name());
  const String machine = sections->UpperMachine(MachineName());
  const String layers[] = {u"LOGS", u"LOG." + name, machine + u":LOGS", machine + u":" + name,
                           machine + u":LOG." + name};
  auto integer = [](const std::optional<String>& value, Integer def) {
    Integer n;
    return value && !value->empty() && TryStrToInt(*value, n) ? n : def;
  };
  for (const String& layer : layers) {
    // Most logs have no sections of their own: a missing one gives every default anyway.
    const TLogSectionKeys* keys = sections->Find(layer);
    if (!keys) continue;
    const auto& k = keys->Values;
    v.Enabled = integer(k[kEnabled], v.Enabled ? 1 : 0) != 0;
    v.Level = integer(k[kLevel], v.Level);
    v.StampFormat = k[kStampFormat].value_or(v.StampFormat);
    v.LineFormat = k[kLineFormat].value_or(v.LineFormat);
    v.AllowedApps = k[kAllowedApps].value_or(v.AllowedApps);
    v.CanFormatText = integer(k[kCanFormatText], v.CanFormatText ? 1 : 0) != 0;
    if (k[kTarget]) ParseTargets(*k[kTarget], v.Targets);
    v.MemoryMaxLogCount = integer(k[kMemoryMaxLogCount], v.MemoryMaxLogCount);
  }
  SetStampFormat(v.StampFormat);
  SetLineFormat(v.LineFormat);
  SetCanFormatText(v.CanFormatText);
  SetTargets(v.Targets);
  SetMemoryMaxLogCount(v.MemoryMaxLogCount);
  // A level above logDebug is logDebug; a negative one keeps its low byte (-1 admits all).
  SetLevel(static_cast<Byte>(static_cast<Cardinal>(v.Level > logDebug ? Integer(logDebug) : v.Level) & 0xFF));
  SetEnabled(v.Enabled && HostAllowed(v.AllowedApps));
  // The log configured last sets the length of every thread's memory list.
  if (TPmMonitorList* monitors = MonitorList()) monitors->SetMaxLogCount(v.MemoryMaxLogCount);
}

// --- the reader ---

std::vector<String> LogConfigurationSections(const String& aLogName) {
  const String machine = MachineName();
  return {u"Log." + aLogName, machine + u":" + LogsSection, machine + u":" + aLogName, machine + u":Log." + aLogName};
}

String ReadLogSectionsString(TMemIniFile* aFile, const String& aLogName, const String& aKey, const String& aDefault) {
  String v = aDefault;
  for (const String& s : LogConfigurationSections(aLogName))
    if (aFile->SectionExists(s)) v = aFile->ReadString(s, aKey, v);
  return v;
}

Integer ReadLogSectionsInteger(TMemIniFile* aFile, const String& aLogName, const String& aKey, Integer aDefault) {
  Integer v = aDefault;
  for (const String& s : LogConfigurationSections(aLogName))
    if (aFile->SectionExists(s)) v = aFile->ReadInteger(s, aKey, v);
  return v;
}

String SetLogConfigurationFolder(const String& aFolder) {
  std::lock_guard g(FolderLock());
  String old = ConfigFolder();
  ConfigFolder() = aFolder;
  return old;
}

String LogConfigurationFileName() {
  String folder;
  {
    std::lock_guard g(FolderLock());
    folder = ConfigFolder();
  }
  // The module's own folder, not the host program's.
  if (folder.empty()) return ExtractFilePath(os::GetModuleFileName(nullptr)) + ConfigFileName;
  return IncludeTrailingPathDelimiter(folder) + ConfigFileName;
}

namespace {

Int64 NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The parse of the file as it is now; nil when the file is missing.
std::shared_ptr<TParsedConfiguration> ParsedConfiguration(TConfigurationCache& cache, const String& path) {
  std::lock_guard g(cache.Lock);
  const Int64 now = NowNs();
  TFileStamp stamp;
  if (!GetFileStamp(path, stamp)) return nullptr;
  if (cache.Parsed && !cache.Racy && stamp == cache.Stamp && path == cache.Path) return cache.Parsed;
  auto parsed = std::make_shared<TParsedConfiguration>();
  parsed->File.reset(New<TMemIniFile>(path, TMemIniFile::TBoundedRead{}));
  parsed->Sections = std::make_unique<TLogSections>(parsed->File.get());
  parsed->Applies = parsed->File->SectionExists(u"Client") && parsed->File->SectionExists(u"Server");
  parsed->Generation = ++cache.Parses;
  cache.Path = path;
  cache.Stamp = stamp;
  cache.Racy = stamp.ModifiedNs > now - RacyChangeNs;
  cache.Parsed = parsed;
  return parsed;
}

TPmLogFileSettings ParsedGlobals(TParsedConfiguration& parsed, Integer& refreshInterval) {
  const String key = MachineName() + u"\n" + os::GetTempPath();
  std::lock_guard g(parsed.GlobalsLock);
  if (parsed.GlobalsKey != key || parsed.GlobalsKey.empty()) {
    parsed.Globals = ReadGlobals(parsed.File.get(), parsed.RefreshInterval);
    parsed.GlobalsKey = key;
  }
  refreshInterval = parsed.RefreshInterval;
  return parsed.Globals;
}

}  // namespace

void ReadLogConfiguration(TPmCustomLog* aCreated) {
  TConfigurationCache* cache = gCache;
  if (!cache) return;
  try {
    const std::shared_ptr<TParsedConfiguration> parsed = ParsedConfiguration(*cache, LogConfigurationFileName());
    if (!parsed || !parsed->Applies) return;
    Integer refresh = 60;
    const TPmLogFileSettings settings = ParsedGlobals(*parsed, refresh);
    gRefreshInterval.store(refresh);
    try {
      UpdateLogFileState(settings);
    } catch (const Exception&) {
      // A name format the formatter rejects keeps the file as it was.
    }
    const UInt64 generation = parsed->Generation;
    const bool all = !aCreated || cache->Applied.load() != generation;
    {
      TValueRollback walking(tWalking, parsed.get());
      ForEachLog([&](TPmCustomLog* log) {
        if (!log->CanReadConfiguration() || (!all && log->ConfiguredWith() == generation)) return;
        try {
          log->ReadConfiguration(parsed->File.get());
          log->SetConfiguredWith(generation);
        } catch (const Exception&) {
          // One log that cannot take its settings leaves the others configured.
        }
      });
    }
    if (all) cache->Applied.store(generation);
  } catch (const Exception&) {
    // An unreadable file leaves every setting as it was.
  }
}

UInt64 LogConfigurationParses() {
  TConfigurationCache* cache = gCache;
  if (!cache) return 0;
  std::lock_guard g(cache->Lock);
  return cache->Parses;
}

Cardinal LogRefreshIntervalMs(Integer aSeconds) {
  // Compared without sign, as the timer takes it.
  const Cardinal ms = static_cast<Cardinal>(aSeconds) * 1000u;
  return ms < MinRefreshIntervalMs ? MinRefreshIntervalMs : ms;
}

Integer LogRefreshConfigurationInterval() { return gRefreshInterval.load(); }

bool LogsRefreshAllowed(const String& aModuleFileName) {
  const String ext = ExtractFileExt(aModuleFileName);
  return ext.empty() || SameText(ext, u".exe") || SameText(ext, u".bpl");
}

// --- TPmLogsManager ---

TPmLogsManager::~TPmLogsManager() { StopRefreshThread(); }

void TPmLogsManager::BeforeDestruction() {
  StopRefreshThread();
  inherited::BeforeDestruction();
}

void TPmLogsManager::StartRefreshThread() {
  if (fTimer) return;
  TOwned<TPmTimer> timer(New<TPmTimer>(u"Logs"));
  timer->SetInterval(MinRefreshIntervalMs);
  timer->StartTimer(TPmTimerEvent(this, &TPmLogsManager::Refresh));
  fTimer = timer.release();
}

void TPmLogsManager::StopRefreshThread() {
  TPmTimer* timer = fTimer;
  fTimer = nullptr;
  FreeObj(timer);
}

void TPmLogsManager::Refresh(TPmTimerAllPlatforms* aSender) {
  try {
    TPmLogsManagerLog* log = LogsManagerLog();
    if (log && log->GetActive()) log->WriteEvent(logInfo, u"Reading configuration...");
    const bool wasOn = LogFileOutputOn();
    ReadLogConfiguration();
    if (aSender) {
      const Cardinal interval = LogRefreshIntervalMs(gRefreshInterval.load());
      if (aSender->Interval() != interval) aSender->SetInterval(interval);
    }
    log = LogsManagerLog();
    if (log && log->GetActive()) {
      log->WriteEvent(logInfo, u"Configuration was read.");
      if (!wasOn && LogFileOutputOn())
        log->WriteEventFmt(logWarning, u"LogsPath %0:s was not accessible up till now, part of log could be missing",
                           {ShownPath(LogFilesDirectory())});
    }
  } catch (...) {
    // The timer keeps running.
  }
}

TPmLogsManager* LogsManager() { return gManager; }

void InitializeLogsManager() {
  gRefreshInterval.store(60);
  gCache = new TConfigurationCache;
  gManager = New<TPmLogsManager>();
  SetLogConfigurationReader(ReadLogConfiguration);
}

void StopLogsRefresh() {
  if (gManager) gManager->StopRefreshThread();
}

void StartLogsRefresh() {
  // Only once the catalogue stands: the timer's thread reads it.
  if (gManager && gRefreshAllowed.load() && LogsRefreshAllowed(os::GetModuleFileName(nullptr)))
    gManager->StartRefreshThread();
}

void SetLogsRefreshAllowed(bool allowed) { gRefreshAllowed.store(allowed); }

void FinalizeLogsManager() {
  SetLogConfigurationReader(nullptr);
  TPmLogsManager* manager = gManager;
  gManager = nullptr;
  FreeObj(manager);
  TConfigurationCache* cache = gCache;
  gCache = nullptr;
  delete cache;
}
