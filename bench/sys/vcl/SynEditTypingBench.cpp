// One keystroke (a character typed and taken back, then the visible rows painted) in the
// middle of a 100,000-line SQL text beside the same in a 100-line text: only the lines
// whose highlighter range changes are scanned again and only the visible rows painted, so
// the long text should cost at most 3x the short one (the ratio at least 0.33x).
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchMeasurer.h"
#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/gfx/Pictures.h"
#include "sys/vcl/packs/PacksUnits.h"
#include "sys/vcl/packs/SynEdit.h"
#include "sys/vcl/packs/SynHighlighterSQL.h"

namespace {

struct TEditorSetup {
  TOwned<TForm> Form;
  TSynEdit* Editor = nullptr;
  TOwned<TBitmap> Target;
};

std::unique_ptr<TEditorSetup> MakeEditor(Integer lineCount) {
  static const bool ready = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits(), SysVclPacksUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    return true;
  }();
  (void)ready;
  auto s = std::make_unique<TEditorSetup>();
  s->Form = NewOwned<TForm>();
  s->Form->SetBounds(0, 0, 800, 600);
  s->Editor = New<TSynEdit>(s->Form.get());
  s->Editor->SetParent(s->Form.get());
  s->Editor->SetBounds(0, 0, 780, 560);
  s->Editor->Gutter()->SetShowLineNumbers(true);
  s->Editor->SetHighlighter(New<TSynSQLSyn>(s->Form.get()));
  String text;
  for (Integer i = 0; i < lineCount; ++i)
    text += u"SELECT o.id, COUNT(*) AS n FROM orders o /* c */ WHERE o.total >= 1.5 AND o.name = 'x'\r\n";
  s->Editor->SetText(text);
  s->Editor->SetCaretXY({20, lineCount / 2});
  s->Target.reset(New<TBitmap>());
  s->Target->SetSize(780, 560);
  return s;
}

void Keystroke(benchmark::State& state, Integer lineCount) {
  const auto measurer = FixedMeasurerWhileBenchmarking();
  std::unique_ptr<TEditorSetup> s = MakeEditor(lineCount);
  TSynEdit* ed = s->Editor;
  for (auto _ : state) {
    ed->CommandProcessor(ecChar, u'x', nullptr);
    ed->CommandProcessor(ecDeleteLastChar, u'\0', nullptr);
    ed->PaintTo(s->Target->Canvas()->Handle(), 0, 0);
  }
}

void BM_SynEditKeystroke100kLines(benchmark::State& state) { Keystroke(state, 100000); }
void BM_SynEditKeystroke100Lines(benchmark::State& state) { Keystroke(state, 100); }

}  // namespace

BENCHMARK(BM_SynEditKeystroke100kLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynEditKeystroke100Lines)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_SynEditKeystroke100kLines, BM_SynEditKeystroke100Lines);
