// Perform through an edit whose style hook is offered every message first (a custom style
// active) beside the same edit with styles off; and the idle update of a visible form's 1,000
// actions with OnUpdate handlers beside calling those handlers directly.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "BenchMeasurer.h"
#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/ActnList.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/style/StyleHooks.h"

namespace {

// Both comparisons share one headless form that is built at first use and kept for the rest of the
// process. The accessors build on one another: the edit and the action list each ask for the form
// first, so units, backend and application handle are ready before a control is made. Each
// benchmark makes these objects outside its timed loop. The two Perform runs go through the same
// loop and differ only in whether a TStyledScope is alive around it.
constexpr int kMessages = 1000;
constexpr int kActions = 1000;

TForm* BenchForm() {
  static TForm* form = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    Application()->Handle();
    auto* f = New<TForm>();
    f->SetBounds(0, 0, 400, 300);
    f->Show();
    return f;
  }();
  return form;
}

TEdit* BenchEdit() {
  static TEdit* edit = [] {
    // Parent and text are set before HandleNeeded, so the window exists with its final state and
    // no handle creation falls into a timed loop.
    auto* e = New<TEdit>(BenchForm());
    e->SetParent(BenchForm());
    e->SetText(u"Transfer 42");
    e->HandleNeeded();
    return e;
  }();
  return edit;
}

// A custom style with the edit hook registered, for the life of one benchmark.
class TStyledScope {
 public:
  TStyledScope() {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "pm-bench-hooks.vsf";
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before LoadFromFile opens it.
    std::ofstream(path, std::ios::binary) << "[style]\nname = Bench\n[syscolors]\nclBtnFace = #102030\n[end]\n";
    fStyle = New<TCustomStyle>();
    fStyle->LoadFromFile(UTF8ToString(path.string()));
    std::filesystem::remove(path);
    TStyleManager::SetStyle(fStyle);
    TCustomStyleEngine::RegisterStyleHook(TEdit::StaticClass(), TEditStyleHook::StaticClass());
  }
  // The manager is given nullptr before the style is freed, so it is not left with a pointer to a
  // dead object.
  ~TStyledScope() {
    TCustomStyleEngine::UnRegisterStyleHook(TEdit::StaticClass(), TEditStyleHook::StaticClass());
    TStyleManager::SetStyle(nullptr);
    FreeObj(fStyle);
  }

 private:
  TCustomStyle* fStyle;
};

void PerformLoop(benchmark::State& state) {
  TEdit* edit = BenchEdit();
  for (auto _ : state) {
    LRESULT sum = 0;
    for (int i = 0; i < kMessages; ++i) sum += edit->Perform(WM_GETTEXTLENGTH, 0, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_PerformHookedEdit(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  // Builds the edit before the scope starts, because the scope creates a style object and needs
  // the units initialised by then.
  BenchEdit();
  TStyledScope styled;
  PerformLoop(state);
}
BENCHMARK(BM_PerformHookedEdit)->Unit(benchmark::kMicrosecond);

void BM_PerformPlainEdit(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  PerformLoop(state);
}
BENCHMARK(BM_PerformPlainEdit)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_PerformHookedEdit, BM_PerformPlainEdit);

struct TUpdater {
  Int64 Count = 0;
  void Update(TObject* sender) {
    ++Count;
    // Nothing here disables an action, so after the first round this sets a value that is already
    // true.
    static_cast<TAction*>(sender)->SetEnabled(true);
  }
};
TUpdater gUpdater;

TActionList* BenchActions() {
  static TActionList* list = [] {
    auto* l = New<TActionList>(BenchForm());
    for (int i = 0; i < kActions; ++i) {
      auto* a = New<TAction>(BenchForm());
      a->SetCaption(u"Action " + IntToStr(i));
      // The event keeps the address of gUpdater, which therefore has to outlive the actions; being
      // a global, it does.
      a->OnUpdate = TNotifyEvent(&gUpdater, &TUpdater::Update);
      a->SetActionList(l);
    }
    return l;
  }();
  return list;
}

void BM_IdleUpdateActions(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  BenchActions();
  TForm* form = BenchForm();
  for (auto _ : state) form->UpdateActions();
  state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_IdleUpdateActions)->Unit(benchmark::kMicrosecond);

void BM_CallUpdateHandlers(benchmark::State& state) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  TActionList* list = BenchActions();
  // The pointers are collected up front, so the timed loop holds the handler calls alone and no
  // list lookups.
  std::vector<TAction*> actions;
  for (Integer i = 0; i < list->Count(); ++i) actions.push_back(static_cast<TAction*>(list->Actions(i)));
  for (auto _ : state)
    for (TAction* a : actions) a->OnUpdate(a);
  state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_CallUpdateHandlers)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_IdleUpdateActions, BM_CallUpdateHandlers);

}  // namespace
