// The log configuration: where "PELLAM.CFG" is looked for, the [Logs] globals with the
// machine's override, the layers of sections every log reads its keys from, and the
// logs manager whose timer re-reads the file.
#pragma once

#include <vector>

#include "appservices/uPmLog.h"

class TPmTimer;
class TPmTimerAllPlatforms;

class TPmLogsManager : public TObject {
  PM_CLASS(TPmLogsManager, TObject)
 public:
  TPmLogsManager() = default;
  ~TPmLogsManager() override;
  void BeforeDestruction() override;

  // Starts the timer "Logs" (first interval 10000 ms) with the refresh handler.
  void StartRefreshThread();
  // Stops and frees the timer, if any.
  void StopRefreshThread();
  // The refresh handler, on the timer's thread: reads the configuration and updates
  // the interval; never raises.
  void Refresh(TPmTimerAllPlatforms* aSender);
  // Nil until started and after a stop.
  TPmTimer* Timer() const { return fTimer; }

 private:
  TPmTimer* fTimer = nullptr;
};

// The process-wide manager; nil outside the log unit's life.
TPmLogsManager* LogsManager();

// Reads the configuration file and applies it to the [Logs] globals, the file state
// and every log that reads the configuration, in the order of creation. Nothing is read
// when the file is missing or lacks a [Client] or a [Server] section. Never raises: a
// part that cannot be applied keeps its former value.
// The file is parsed again only when its time stamp, size or identity changed (or when
// it changed so shortly before the last parse that a change could hide in the same clock
// tick). Given the log just created and a file as last applied, only the logs whose
// settings were changed since (the new one among them) are configured: the others would
// get again what they have.
void ReadLogConfiguration(TPmCustomLog* aCreated = nullptr);
// Counts the parses of the configuration file.
UInt64 LogConfigurationParses();

// The timer interval for a RefreshConfigurationInterval in seconds: at least 10000 ms.
Cardinal LogRefreshIntervalMs(Integer aSeconds);
// RefreshConfigurationInterval as last read (60 until then).
Integer LogRefreshConfigurationInterval();

// Whether a module of this file runs the refresh timer: ".exe", ".bpl" or no extension.
bool LogsRefreshAllowed(const String& aModuleFileName);

// The folder whose "PELLAM.CFG" the logs read; empty means the folder of the module's
// own file. Returns the previous one.
String SetLogConfigurationFolder(const String& aFolder);
// The full name of the configuration file the logs read.
String LogConfigurationFileName();

// The sections after [Logs] that a log's keys are read from, in order: "Log." and the
// name, the machine's "Logs", the machine and the name, the machine's "Log." and the name.
std::vector<String> LogConfigurationSections(const String& aLogName);
// A key read through those sections in order, each with the value so far as default.
String ReadLogSectionsString(TMemIniFile* aFile, const String& aLogName, const String& aKey, const String& aDefault);
Integer ReadLogSectionsInteger(TMemIniFile* aFile, const String& aLogName, const String& aKey, Integer aDefault);

// Called by the log unit.
void InitializeLogsManager();
// Starts the configuration refresh timer where the module's kind allows it.
void StartLogsRefresh();
// Fuzz targets forbid the timer before the units start: its thread's work would land in
// whatever input runs meanwhile, and two runs of one seed would keep different inputs.
void SetLogsRefreshAllowed(bool allowed);
// Stops it, before the catalogue goes.
void StopLogsRefresh();
void FinalizeLogsManager();
