// Arbitrary bytes as the start-up configuration file, after the two sections without
// which nothing is read: the reader, its rules and the password unscramble must cope.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "../common/WorkDir.h"
#include "appservices/AppServicesUnits.h"
#include "appservices/uObjects.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FileSystem.h"

namespace {
String gDir;

void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits()});
  static const bool ready = [] {
    gDir = FromPosixPath(FuzzWorkDir("startup-config"));
    return true;
  }();
  (void)ready;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitUnitsOnce();
  {
    std::ofstream out(ToPosixPath(gDir + u"PELLAM.CFG"), std::ios::binary | std::ios::trunc);
    out << "[Client]\n[Server]\n";
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TPmStartupSettings settings;
  ReadStartupConfiguration(gDir, settings);
  if (settings.Client.RestoreTransactionRecordCount < 10 || settings.Client.RestoreTransactionByteCount < 0 ||
      settings.Server.StorageFile.empty())
    __builtin_trap();
  return 0;
}
