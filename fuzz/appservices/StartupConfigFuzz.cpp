// Arbitrary bytes as the start-up configuration file, after the two sections without
// which nothing is read: the reader, its rules and the password unscramble must cope.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "common/FuzzTarget.h"
#include "../common/WorkDir.h"
#include "appservices/AppServicesUnits.h"
#include "appservices/uObjects.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FileSystem.h"

namespace {
String gStartupDir;

void StartupInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits()});
  static const bool ready = [] {
    gStartupDir = FromPosixPath(FuzzWorkDir("startup-config"));
    return true;
  }();
  (void)ready;
}
}  // namespace

PM_FUZZ_TARGET(fuzz_startup_config) {
  StartupInitUnitsOnce();
  {
    std::ofstream out(ToPosixPath(gStartupDir + u"PELLAM.CFG"), std::ios::binary | std::ios::trunc);
    out << "[Client]\n[Server]\n";
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TPmStartupSettings settings;
  ReadStartupConfiguration(gStartupDir, settings);
  if (settings.Client.RestoreTransactionRecordCount < 10 || settings.Client.RestoreTransactionByteCount < 0 ||
      settings.Server.StorageFile.empty())
    __builtin_trap();
  return 0;
}
