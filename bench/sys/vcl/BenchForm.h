// The shown 640x480 form the typing benchmarks put their controls on, over the headless
// backend, made with the units on first use.
#pragma once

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
