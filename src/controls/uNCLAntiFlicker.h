// Runs a batch of changes on a windowed control with its repainting (and, on request, its
// aligning) frozen, then repaints it once.
#pragma once

#include <functional>

#include "sys/system/Exceptions.h"
#include "sys/vcl/ctl/Controls.h"

PM_DECLARE_EXCEPTION(ENCLSetRedraw, Exception, u"")

class CFxAntiFlicker {
 public:
  CFxAntiFlicker() = delete;
  // Main thread only. Nested calls on a control already frozen just run the procedure.
  static void Run(TWinControl* AControl, const std::function<void()>& AProc, bool AWithDisableRedraw,
                  bool AWithDisableAlign);
  // True while some control is frozen.
  static bool Active();
  // The switch from the client settings: off, no WM_SETREDRAW and no final redraw.
  static bool RedrawWindow();
  static void SetRedrawWindow(bool AValue);
};

void InitializeNCLAntiFlicker();
void FinalizeNCLAntiFlicker();
