// The shown 640x480 form the typing benchmarks put their controls on, over the headless
// backend, made with the units on first use.
#pragma once

#include <benchmark/benchmark.h>

#include "sys/os/OsUnits.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"
#include "sys/vcl/ctl/Forms.h"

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
