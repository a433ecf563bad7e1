// Arbitrary bytes as the logs' configuration file: read into every log, then a line
// written with what was read. Nothing may raise out of the reader.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "common/FuzzTarget.h"
#include "../common/WorkDir.h"
#include "appservices/AppServicesUnits.h"
#include "appservices/uMonitor.h"
#include "appservices/uPmLogFile.h"
#include "appservices/uPmLogKinds.h"
#include "appservices/uPmLogsManager.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FileSystem.h"

namespace {
String gLogConfigDir;

void LogConfigInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits()});
  static const bool ready = [] {
    LogsManager()->StopRefreshThread();
    SetLogThreadIdSource([]() -> Cardinal { return 1; });
    gLogConfigDir = FromPosixPath(FuzzWorkDir("log-config"));
    SetLogConfigurationFolder(gLogConfigDir);
    return true;
  }();
  (void)ready;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_log_config) {
  LogConfigInitUnitsOnce();
  {
    std::ofstream out(ToPosixPath(gLogConfigDir + u"PELLAM.CFG"), std::ios::binary | std::ios::trunc);
    // The two sections without which nothing is read, then the input.
    out << "[Client]\n[Server]\n";
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ReadLogConfiguration();
  // No file output: the input must not choose where files are written.
  TPmLogFileSettings s = LogFileSettings();
  s.LogsDirectory = gLogConfigDir + u"none";
  // Without the process id: a run must not depend on it.
  s.FileNameFormat = u"fuzz.log";
  s.FileNameStamp = TPmLogFileSettings{}.FileNameStamp;
  UpdateLogFileState(s);
  TCPLog()->WriteEvent(logSystem, u"line");
  DebuggerLog()->WriteDebuggerEvent(u"id", u"m", u"t", nullptr, 0);
  // Lines kept in memory would carry one input's work into the next.
  if (TPmMonitorList* monitors = MonitorList()) monitors->Remove();
  return 0;
}
