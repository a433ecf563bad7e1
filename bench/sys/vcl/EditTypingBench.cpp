// One keystroke at the end of a long text (a character typed and taken back, then the edit's
// repaint) in a single-line edit of 10,000 and of 100,000 characters and in a memo of
// 100,000 (80-character lines). Only the characters near the caret are measured and drawn,
// so the long edit should cost about what the shorter one does (a ratio near 1.0x).
#include <benchmark/benchmark.h>

#include "common/PeerRatio.h"
#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

TForm* EditBenchForm() {
  static TForm* form = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysVclUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    auto* f = New<TForm>();
    f->SetBounds(0, 0, 640, 480);
    f->Show();
    return f;
  }();
  return form;
}

template <class TControlClass>
void Keystroke(benchmark::State& state, Integer length, Integer lineLength) {
  TForm* form = EditBenchForm();
  auto* edit = New<TControlClass>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 300, lineLength ? 200 : 21);
  String text;
  for (Integer i = 0; i < length; ++i)
    text += lineLength && i % lineLength == lineLength - 1 ? u'\n' : static_cast<Char>(u'a' + i % 26);
  edit->SetText(text);
  edit->SetFocus();
  edit->SelectAll();
  edit->SetSelStart(length);
  UpdateWindow(form->Handle());
  HWND h = edit->Handle();
  for (auto _ : state) {
    SendMessage(h, WM_CHAR, u'x', 1);
    SendMessage(h, WM_CHAR, VK_BACK, 1);
    UpdateWindow(h);
  }
  FreeObj(edit);
}

void BM_EditKeystroke10k(benchmark::State& state) { Keystroke<TEdit>(state, 10000, 0); }
void BM_EditKeystroke100k(benchmark::State& state) { Keystroke<TEdit>(state, 100000, 0); }
void BM_MemoKeystroke100k(benchmark::State& state) { Keystroke<TMemo>(state, 100000, 80); }

}  // namespace

BENCHMARK(BM_EditKeystroke10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeystroke100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoKeystroke100k)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_EditKeystroke100k, BM_EditKeystroke10k);
