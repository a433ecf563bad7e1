// The folder form opened on a folder of 10,000 sub-folders (built, listed, shown and cancelled),
// beside a bare scan of the same folder that reads the entries, keeps the folders' names (by
// the entries' types) and sorts them. The form should list such a folder well within 0.2 s.
// Then the form opened on a stored path of 100,000 components below an empty folder: it should
// open there well within a second.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMeasurer.h"
#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Dialogs.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/ctl/StdCtrlsLists.h"

namespace {

constexpr int kFolders = 10000;

// The folder, made once for the run and removed at its end.
const std::string& BenchFolder() {
  static struct TFolder {
    std::string path = (std::filesystem::temp_directory_path() / "pm-bench-folders").string();
    TFolder() {
      std::filesystem::remove_all(path);
      for (int i = 0; i < kFolders; ++i) std::filesystem::create_directories(path + "/Výpisy " + std::to_string(i));
    }
    ~TFolder() { std::filesystem::remove_all(path); }
  } folder;
  return folder.path;
}

void ReadyHeadless() {
  static const bool ready = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    Application()->Handle();
    return true;
  }();
  (void)ready;
}

void BM_FolderFormListsTenThousandFolders(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  ReadyHeadless();
  Integer listed = 0;
  SetModalDriverHook([&](TCustomForm* form) {
    listed = static_cast<TListBox*>(form->FindComponent(u"Folders"))->Items()->Count();
    form->SetModalResult(mrCancel);
    return true;
  });
  TFormDialogProvider provider;
  TSelectFolderRequest request;
  request.Directory = FromPosixPath(BenchFolder());
  for (auto _ : state) benchmark::DoNotOptimize(provider.SelectFolder(request));
  SetModalDriverHook(nullptr);
  if (listed != kFolders + 1) state.SkipWithError("the form did not list every folder");
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_FolderFormListsTenThousandFolders)->Unit(benchmark::kMillisecond);

void BM_BareFolderScan(benchmark::State& state) {
  const std::string& folder = BenchFolder();
  size_t listed = 0;
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      struct stat st;
      const bool dir = e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 &&
                                               S_ISDIR(st.st_mode));
      if (dir) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    listed = names.size();
    benchmark::DoNotOptimize(names.data());
  }
  if (listed != kFolders) state.SkipWithError("the scan missed folders");
  state.SetItemsProcessed(state.iterations() * kFolders);
}
BENCHMARK(BM_BareFolderScan)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_FolderFormListsTenThousandFolders, BM_BareFolderScan);

void BM_FolderFormOnALongStoredPath(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  ReadyHeadless();
  const std::string empty = (std::filesystem::temp_directory_path() / "pm-bench-long-path").string();
  std::filesystem::create_directories(empty);
  String shown;
  SetModalDriverHook([&](TCustomForm* form) {
    shown = static_cast<TEdit*>(form->FindComponent(u"Path"))->Text();
    form->SetModalResult(mrCancel);
    return true;
  });
  TFormDialogProvider provider;
  TSelectFolderRequest request;
  request.Directory = FromPosixPath(empty) + DupeString(u"\\a", 100000);
  for (auto _ : state) benchmark::DoNotOptimize(provider.SelectFolder(request));
  SetModalDriverHook(nullptr);
  std::filesystem::remove_all(empty);
  if (shown != UTF8ToString(empty)) state.SkipWithError("the form did not open at the folder above the path");
}
BENCHMARK(BM_FolderFormOnALongStoredPath)->Unit(benchmark::kMillisecond);

}  // namespace
