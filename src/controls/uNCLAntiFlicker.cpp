/*
 * Freezes a control while a procedure changes it, then lets it align and repaint once. Run keeps
 * the frozen controls in a shared set, so a nested call for the same control skips the freezing
 * and leaves the thaw to the outermost one. Two scope guards undo everything when the procedure
 * raises.
 */
#include "controls/uNCLAntiFlicker.h"

#include <unordered_set>

#include "appservices/uObjects.h"
#include "controls/iNCLControlOverrideDisableAlign.h"
#include "controls/iNCLDialogs.h"
#include "sys/system/ScopeExit.h"

PM_CLASS_IMPL(ENCLSetRedraw)

namespace {
std::unordered_set<TWinControl*>* gFrozen = nullptr;
bool gRedrawWindow = true;

const char16_t kSetRedrawNotSupported[] = u"Windows zpráva WM_SETREDRAW není podporována.";

void SetRedraw(TWinControl* AControl, bool AOn) {
  if (!gRedrawWindow) return;
  // Any answer other than 0 is taken as a refusal of the message.
  if (SendMessage(AControl->Handle(), WM_SETREDRAW, AOn ? 1 : 0, 0) != 0) throw ENCLSetRedraw(kSetRedrawNotSupported);
  if (AOn)
    ::RedrawWindow(AControl->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_NOINTERNALPAINT | RDW_ALLCHILDREN | RDW_FRAME);
}

std::unordered_set<TWinControl*>& Frozen() {
  if (!gFrozen) gFrozen = new std::unordered_set<TWinControl*>;
  return *gFrozen;
}
}  // namespace

void CFxAntiFlicker::Run(TWinControl* AControl, const std::function<void()>& AProc, bool AWithDisableRedraw,
                         bool AWithDisableAlign) {
  if (!AControl) {
    AProc();
    return;
  }
  // Windows makes a hidden window visible when WM_SETREDRAW turns drawing on, so a control on a
  // hidden page is left out.
  const bool redraw = AWithDisableRedraw && TWinControlHelper::IsOnVisiblePage(AControl);
  auto& frozen = Frozen();
  if (!frozen.insert(AControl).second) {
    AProc();
    return;
  }
  // The entry goes in every case, also when switching repainting fails: a stale entry
  // would turn every later freeze of the control into a no-op.
  TScopeExit unregister([AControl] {
    // The set may have been deleted by FinalizeNCLAntiFlicker while the procedure ran.
    if (gFrozen) gFrozen->erase(AControl);
  });
  if (redraw) SetRedraw(AControl, false);
  IPtr<INCLControlOverrideAlign> overrideAlign;
  if (AWithDisableAlign) {
    if (ObjSupports(AControl, overrideAlign)) overrideAlign->DisableAlign();
    AControl->DisableAlign();
  }
  // Aligning resumes before drawing, so the one repaint shows the final layout. Being declared
  // later, this guard runs before the one that removes the entry.
  TScopeExit atEnd([&] {
    if (AWithDisableAlign) {
    AControl->EnableAlign();
    if (overrideAlign) overrideAlign->EnableAlign();
    }
    if (redraw) SetRedraw(AControl, true);
  });
  AProc();
}

bool CFxAntiFlicker::Active() { return gFrozen && !gFrozen->empty(); }
bool CFxAntiFlicker::RedrawWindow() { return gRedrawWindow; }
void CFxAntiFlicker::SetRedrawWindow(bool AValue) { gRedrawWindow = AValue; }

void InitializeNCLAntiFlicker() {
  Frozen();
  if (const TPmStartupSettings* s = StartupSettings()) gRedrawWindow = s->Client.AntiFlickerRedrawWindow;
}

void FinalizeNCLAntiFlicker() {
  delete gFrozen;
  gFrozen = nullptr;
}
