// Lines per second of a log: to the calling thread's memory list and to the shared file.
#include <benchmark/benchmark.h>

#include "appservices/AppServicesUnits.h"
#include "appservices/uPmLog.h"
#include "appservices/uPmLogFile.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iZOZFiles.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FileSystem.h"

namespace {

// Times TextEvent on one fixed line, once with the memory list as the log's target and once with
// the file. Both benchmarks bring the units up, create and start a log of their own and set its
// target before the timed loop, so the loop holds nothing but the write. The file benchmark also
// makes a temporary folder beforehand and clears it away afterwards.
void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits()});
}

const String Text = u"Persist load of 25 objects of class TPmAccount (12 ms)";

void BM_LogLineToMemory(benchmark::State& state) {
  InitUnitsOnce();
  TOwned<TPmCustomLog> log(New<TPmCustomLog>(u"BenchMemory", false));
  log->InitInternalLog();
  log->SetTargets(LogTarget(ltMemory));
  for (auto _ : state) log->TextEvent(Text);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLineToMemory);

void BM_LogLineToFile(benchmark::State& state) {
  InitUnitsOnce();
  String dir;
  if (!ZOZTempFunc::CreateTempDir(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  TPmLogFileSettings settings;
  settings.LogsDirectory = dir;
  // Applied before the log is created, so that its lines go to the temporary folder.
  UpdateLogFileState(settings);
  TOwned<TPmCustomLog> log(New<TPmCustomLog>(u"BenchFile", false));
  log->InitInternalLog();
  log->SetTargets(LogTarget(ltFile));
  for (auto _ : state) log->TextEvent(Text);
  state.SetItemsProcessed(state.iterations());
  // The log is released before its folder is emptied, and the folder must be empty for RemoveDir.
  log.reset();
  const String folder = IncludeTrailingPathDelimiter(dir);
  for (const String& f : ListDirectory(folder)) DeleteFile(folder + f);
  RemoveDir(folder);
}
BENCHMARK(BM_LogLineToFile);

}  // namespace
