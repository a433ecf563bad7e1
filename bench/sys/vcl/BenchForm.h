// The shown 640x480 form the typing benchmarks put their controls on, over the headless
// backend, made with the units on first use; the memo the line-reading benchmarks read.
#pragma once

#include <benchmark/benchmark.h>

#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/StdCtrls.h"

inline TForm* HeadlessBenchForm() {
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

// "x" typed into the edit and taken back with Backspace, each repainted, once an iteration.
inline void TypeAndTakeBack(benchmark::State& state, HWND h) {
  for (auto _ : state) {
    SendMessage(h, WM_CHAR, u'x', 1);
    UpdateWindow(h);
    SendMessage(h, WM_CHAR, VK_BACK, 1);
    UpdateWindow(h);
  }
}

// A 600x400 memo of `lines` lines of 40 letters, in the form with its window or, without a
// parent, one that never gets a window.
inline TMemo* LinesMemo(Integer lines, bool window) {
  auto* memo = New<TMemo>(HeadlessBenchForm());
  if (window) memo->SetParent(HeadlessBenchForm());
  memo->SetBounds(10, 10, 600, 400);
  String text;
  for (Integer i = 0; i < lines; ++i) {
    if (i) text += u"\r\n";
    for (Integer j = 0; j < 40; ++j) text += static_cast<Char>(u'a' + (i + j) % 26);
  }
  memo->SetText(text);
  if (window) UpdateWindow(memo->Handle());
  return memo;
}

// Every line read through Lines, one by one, once an iteration.
inline void ReadLinesOneByOne(benchmark::State& state, TMemo* memo) {
  for (auto _ : state) {
    size_t total = 0;
    for (Integer i = 0, count = memo->Lines()->Count(); i < count; ++i) total += memo->Lines()->Strings(i).size();
    benchmark::DoNotOptimize(total);
  }
}

// The peer: the text read once and split at its line breaks, once an iteration.
inline void ReadTextOnce(benchmark::State& state, TMemo* memo) {
  for (auto _ : state) {
    const String text = memo->Text();
    size_t total = 0, start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
      if (i == text.size() || text[i] == u'\r') {
        total += String(text, start, i - start).size();
        start = i + 2;
        ++i;
      }
    benchmark::DoNotOptimize(total);
  }
}
