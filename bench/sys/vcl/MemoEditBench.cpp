// A long memo as a person uses it: a caret move, a typed key and a Backspace of a selected
// line, each with its repaint, in a memo of 100,000 lines of 40 characters with both bars,
// against the same in a memo of 1,000 lines (each should cost what it changes and shows, so
// the ratio stays near 1.0x); Lines->Add 20,000 times against 2,000 times (linear: 0.1x); and
// 100,000 keys queued before a pump against 10,000 (linear: 0.1x).
#include <benchmark/benchmark.h>

#include "BenchForm.h"
#include "common/PeerRatio.h"
#include "sys/vcl/ctl/StdCtrls.h"

namespace {

String MemoLine(Integer i) {
  String line;
  for (Integer j = 0; j < 40; ++j) line += static_cast<Char>(u'a' + (i + j) % 26);
  return line;
}

// A memo of `lines` lines with both bars, focused, the caret in the middle of the middle line.
TMemo* LongMemo(Integer lines) {
  auto* memo = New<TMemo>(HeadlessBenchForm());
  memo->SetParent(HeadlessBenchForm());
  memo->SetBounds(10, 10, 400, 300);
  memo->SetScrollBars(ssBoth);
  String text;
  for (Integer i = 0; i < lines; ++i) {
    if (i) text += u"\r\n";
    text += MemoLine(i);
  }
  memo->SetText(text);
  memo->SetFocus();
  memo->SetSelStart(lines / 2 * 42 + 20);
  SendMessage(memo->Handle(), EM_SCROLLCARET, 0, 0);
  UpdateWindow(memo->Handle());
  return memo;
}

void Key(HWND h, Word vk) {
  SendMessage(h, WM_KEYDOWN, vk, 1);
  SendMessage(h, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

// Down and back Up, each repainted.
void CaretMove(benchmark::State& state, Integer lines) {
  TMemo* memo = LongMemo(lines);
  HWND h = memo->Handle();
  for (auto _ : state) {
    Key(h, VK_DOWN);
    UpdateWindow(h);
    Key(h, VK_UP);
    UpdateWindow(h);
  }
  FreeObj(memo);
}

// "x" typed and taken back with Backspace, each repainted.
void TypedKey(benchmark::State& state, Integer lines) {
  TMemo* memo = LongMemo(lines);
  TypeAndTakeBack(state, memo->Handle());
  FreeObj(memo);
}

// The caret's line selected with its break and deleted with Backspace, then put back as it
// was (the selection replaced by the line), each repainted.
void LineBackspace(benchmark::State& state, Integer lines) {
  TMemo* memo = LongMemo(lines);
  HWND h = memo->Handle();
  const Integer start = lines / 2 * 42;
  const String line = MemoLine(lines / 2) + u"\r\n";
  for (auto _ : state) {
    SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start + 42);
    SendMessage(h, WM_CHAR, VK_BACK, 1);
    UpdateWindow(h);
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
    UpdateWindow(h);
  }
  FreeObj(memo);
}

void BM_MemoCaretMove1k(benchmark::State& state) { CaretMove(state, 1000); }
void BM_MemoCaretMove100k(benchmark::State& state) { CaretMove(state, 100000); }
void BM_MemoTypedKey1k(benchmark::State& state) { TypedKey(state, 1000); }
void BM_MemoTypedKey100k(benchmark::State& state) { TypedKey(state, 100000); }
void BM_MemoLineBackspace1k(benchmark::State& state) { LineBackspace(state, 1000); }
void BM_MemoLineBackspace100k(benchmark::State& state) { LineBackspace(state, 100000); }

// Lines added one by one to an empty memo with both bars, then painted once.
void LinesAdd(benchmark::State& state, Integer count) {
  auto* memo = New<TMemo>(HeadlessBenchForm());
  memo->SetParent(HeadlessBenchForm());
  memo->SetBounds(10, 10, 400, 300);
  memo->SetScrollBars(ssBoth);
  UpdateWindow(memo->Handle());
  for (auto _ : state) {
    memo->Lines()->Clear();
    for (Integer i = 0; i < count; ++i) memo->Lines()->Add(MemoLine(i));
    UpdateWindow(memo->Handle());
  }
  FreeObj(memo);
}

void BM_MemoLinesAdd2000(benchmark::State& state) { LinesAdd(state, 2000); }
void BM_MemoLinesAdd20000(benchmark::State& state) { LinesAdd(state, 20000); }

// Keys queued as input before a pump, then drained: each taken from the front.
Int64 gKeys = 0;
LRESULT KeyCountProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_KEYDOWN) return DefWindowProc(wnd, msg, wParam, lParam);
  gKeys += static_cast<Int64>(wParam);
  return 0;
}

void QueuedKeys(benchmark::State& state, Integer count) {
  static HWND wnd = [] {
    HeadlessBenchForm();
    RegisterWindowClass(WNDCLASS{0, &KeyCountProc, u"BenchKeyCount"});
    return CreateWindowEx(0, u"BenchKeyCount", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  }();
  for (auto _ : state) {
    for (Integer i = 0; i < count; ++i) PostInputMessage(wnd, WM_KEYDOWN, 'A' + i % 26, 1);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  benchmark::DoNotOptimize(gKeys);
}

void BM_QueuedKeys10k(benchmark::State& state) { QueuedKeys(state, 10000); }
void BM_QueuedKeys100k(benchmark::State& state) { QueuedKeys(state, 100000); }

}  // namespace

BENCHMARK(BM_MemoCaretMove1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoCaretMove100k)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_MemoCaretMove100k, BM_MemoCaretMove1k);
BENCHMARK(BM_MemoTypedKey1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoTypedKey100k)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_MemoTypedKey100k, BM_MemoTypedKey1k);
BENCHMARK(BM_MemoLineBackspace1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemoLineBackspace100k)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_MemoLineBackspace100k, BM_MemoLineBackspace1k);
BENCHMARK(BM_MemoLinesAdd2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoLinesAdd20000)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_MemoLinesAdd20000, BM_MemoLinesAdd2000);
BENCHMARK(BM_QueuedKeys10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueuedKeys100k)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_QueuedKeys100k, BM_QueuedKeys10k);
