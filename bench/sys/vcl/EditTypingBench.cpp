// One keystroke at the end of a long text (a character typed and taken back, then the edit's
// repaint) in a single-line edit of 10,000 and of 100,000 characters and in a memo of
// 100,000 (80-character lines). Only the characters near the caret are measured and drawn,
// so the long edit should cost about what the shorter one does (a ratio near 1.0x). Also
// word-wrapped memo lines of unusual characters and a memo's lines read one by one. And a key
// in a one-line field of "a" and 100,000 combining accents against 100,000 letters, at the
// end and at the start of the text, the measurer's widths forgotten before each (as a key
// the user types makes a text not measured before): a run of marks is measured and drawn
// with its first marks, so the two should cost about the same.
#include <benchmark/benchmark.h>

#include "BenchForm.h"
#include "common/PeerRatio.h"
#include "sys/vcl/ctl/StdCtrls.h"
#include "sys/vcl/gfx/PangoMeasurer.h"

namespace {

// `marks`: "a" and length - 1 combining accents in place of the letters; `at`: where the key
// goes (the end by default); `fresh`: no width the measurer kept serves again.
template <class TControlClass>
void Keystroke(benchmark::State& state, Integer length, Integer lineLength, bool marks = false, Integer at = -1,
               bool fresh = false) {
  TForm* form = HeadlessBenchForm();
  auto* edit = New<TControlClass>(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 300, lineLength ? 200 : 21);
  String text;
  for (Integer i = 0; i < length; ++i)
    text += lineLength && i % lineLength == lineLength - 1 ? u'\n'
            : marks && i > 0                              ? u'\u0301'
                                                          : static_cast<Char>(u'a' + i % 26);
  edit->SetText(text);
  edit->SetFocus();
  edit->SelectAll();
  edit->SetSelStart(at < 0 ? length : at);
  UpdateWindow(form->Handle());
  HWND h = edit->Handle();
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      TPangoTextMeasurer::Shared().ClearCache();
      state.ResumeTiming();
    }
    SendMessage(h, WM_CHAR, u'x', 1);
    SendMessage(h, WM_CHAR, VK_BACK, 1);
    UpdateWindow(h);
  }
  FreeObj(edit);
}

void BM_EditKeystroke10k(benchmark::State& state) { Keystroke<TEdit>(state, 10000, 0); }
void BM_EditKeystroke100k(benchmark::State& state) { Keystroke<TEdit>(state, 100000, 0); }
void BM_MemoKeystroke100k(benchmark::State& state) { Keystroke<TMemo>(state, 100000, 80); }
void BM_EditKeystrokeLetters100k(benchmark::State& state) { Keystroke<TEdit>(state, 100000, 0, false, -1, true); }
void BM_EditKeystrokeMarks100k(benchmark::State& state) { Keystroke<TEdit>(state, 100000, 0, true, -1, true); }
void BM_EditKeystrokeLettersAtStart100k(benchmark::State& state) { Keystroke<TEdit>(state, 100000, 0, false, 1, true); }
void BM_EditKeystrokeMarksAtStart100k(benchmark::State& state) { Keystroke<TEdit>(state, 100000, 0, true, 1, true); }

// A word-wrapped memo holding one line of 8,000 characters: letters, zero-width spaces, or "a"
// and 8,000 combining accents. Laying out costs about the line's length whatever the
// characters, so each should stay within a few times of the letters. `variant` changes the
// text so that no width the measurer kept from an earlier round serves again.
String WrapLine(int kind, Integer variant = 0) {
  if (kind == 0) {
    String text;
    for (Integer i = 0; i < 8000; ++i) text += static_cast<Char>(u'a' + (i + variant) % 26);
    return text;
  }
  return String(1, static_cast<Char>(u'a' + variant % 26)) + String(8000, kind == 1 ? u'\u200B' : u'\u0301');
}

TMemo* WrapMemo(int kind) {
  auto* memo = New<TMemo>(HeadlessBenchForm());
  memo->SetParent(HeadlessBenchForm());
  memo->SetBounds(10, 10, 300, 400);
  memo->SetText(WrapLine(kind));
  memo->SetFocus();
  return memo;
}

// The whole line laid out afresh (a new text and width each time) and painted.
void WrapLayout(benchmark::State& state, int kind) {
  TMemo* memo = WrapMemo(kind);
  Integer width = 300, variant = 0;
  for (auto _ : state) {
    width = width == 300 ? 301 : 300;
    memo->SetText(WrapLine(kind, ++variant));
    memo->SetWidth(width);
    benchmark::DoNotOptimize(memo->Lines()->Count());
    UpdateWindow(memo->Handle());
  }
  FreeObj(memo);
}

// A character typed into the middle of the line and taken back, each repainted.
void WrapTyping(benchmark::State& state, int kind) {
  TMemo* memo = WrapMemo(kind);
  memo->SetSelStart(4000);
  UpdateWindow(memo->Handle());
  TypeAndTakeBack(state, memo->Handle());
  FreeObj(memo);
}

void BM_WrapLayoutLetters(benchmark::State& state) { WrapLayout(state, 0); }
void BM_WrapLayoutZeroWidth(benchmark::State& state) { WrapLayout(state, 1); }
void BM_WrapLayoutCombining(benchmark::State& state) { WrapLayout(state, 2); }
void BM_WrapTypingLetters(benchmark::State& state) { WrapTyping(state, 0); }
void BM_WrapTypingZeroWidth(benchmark::State& state) { WrapTyping(state, 1); }
void BM_WrapTypingCombining(benchmark::State& state) { WrapTyping(state, 2); }

// Memo lines of 40 characters (argument 0: how many) read one by one through Lines, against
// the text read once and split at its breaks; in a memo with a window (argument 1: 1) or one
// that never gets a window (0), whose layout is kept by the control's own text stamp.
void LinesMemoSizes(benchmark::internal::Benchmark* b) {
  b->Args({5000, 1})->Args({1000, 0})->Args({8000, 0})->Args({100000, 0});
}

void BM_MemoLinesOneByOne(benchmark::State& state) {
  TMemo* memo = LinesMemo(state.range(0), state.range(1) != 0);
  ReadLinesOneByOne(state, memo);
  FreeObj(memo);
}

void BM_MemoTextOnce(benchmark::State& state) {
  TMemo* memo = LinesMemo(state.range(0), state.range(1) != 0);
  ReadTextOnce(state, memo);
  FreeObj(memo);
}

}  // namespace

BENCHMARK(BM_WrapLayoutLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapLayoutZeroWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapLayoutCombining)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapTypingLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapTypingZeroWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WrapTypingCombining)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_WrapLayoutZeroWidth, BM_WrapLayoutLetters);
PM_PEER_RATIO(BM_WrapLayoutCombining, BM_WrapLayoutLetters);
PM_PEER_RATIO(BM_WrapTypingZeroWidth, BM_WrapTypingLetters);
PM_PEER_RATIO(BM_WrapTypingCombining, BM_WrapTypingLetters);
BENCHMARK(BM_MemoLinesOneByOne)->Apply(LinesMemoSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoTextOnce)->Apply(LinesMemoSizes)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemoLinesOneByOne, BM_MemoTextOnce);
BENCHMARK(BM_EditKeystroke10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeystroke100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoKeystroke100k)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_EditKeystroke100k, BM_EditKeystroke10k);
BENCHMARK(BM_EditKeystrokeLetters100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeystrokeMarks100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeystrokeLettersAtStart100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeystrokeMarksAtStart100k)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_EditKeystrokeMarks100k, BM_EditKeystrokeLetters100k);
PM_PEER_RATIO(BM_EditKeystrokeMarksAtStart100k, BM_EditKeystrokeLettersAtStart100k);
