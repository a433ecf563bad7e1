#include "sys/vcl/style/StyleHooks.h"

#include "sys/system/MessageMap.h"

PM_CLASS_IMPL(TStyleHook)

void TStyleHook::Attach(TWinControl* control) { fControl = control; }

HWND TStyleHook::Handle() const { return fControl && fControl->HandleAllocated() ? fControl->Handle() : 0; }

bool TStyleHook::HandleMessage(TMessage& msg) {
  Handled = false;
  WndProc(msg);
  return Handled;
}

void TStyleHook::WndProc(TMessage& msg) { Dispatch(&msg); }

// What no handler of the hook took stays the control's.
void TStyleHook::DefaultHandler(void*) { Handled = false; }

void TStyleHook::CallDefaultProc(TMessage& msg) {
  if (!fControl) return;
  fControl->fStyleHookBypass = true;
  fControl->WindowProc()(msg);
  fControl->fStyleHookBypass = false;
}

void TStyleHook::Invalidate() {
  if (HWND h = Handle()) InvalidateRect(h, nullptr, false);
}

void TStyleHook::InvalidateNC() {
  if (HWND h = Handle()) SendMessage(h, WM_NCPAINT, 1, 0);
}

TStyleHook* StyleHookOf(TWinControl* control) { return control ? control->fStyleHook : nullptr; }

void TWinControl::DropStyleHook() {
  TStyleHook* hook = fStyleHook;
  fStyleHook = nullptr;
  fStyleHookGen = 0;
  if (hook) {
    hook->fControl = nullptr;
    if (hook->fRunning > 0) hook->fDropPending = true;
    else delete hook;
  }
}

bool TWinControl::OfferStyleHook(TMessage& msg) {
  if (fStyleHookBypass) {
    fStyleHookBypass = false;
    return false;
  }
  if (msg.Msg == CM_STYLECHANGED) {
    DropStyleHook();
    return false;
  }
  uint32_t gen = StyleHookGeneration();
  if (fStyleHookGen != gen) {
    // The registry changed (or was never asked): find the hook class again.
    fStyleHookGen = gen;
    std::vector<TStyleHookClass> classes = TCustomStyleEngine::StyleHooks(ClassType());
    TClass want = classes.empty() ? nullptr : classes.front();
    if (fStyleHook && fStyleHook->ClassType() != want) {
      DropStyleHook();
      fStyleHookGen = gen;
    }
  }
  if (!fStyleHook) {
    if (!fHandle || fStyleElements == 0 || !TStyleManager::IsCustomStyleActive()) return false;
    std::vector<TStyleHookClass> classes = TCustomStyleEngine::StyleHooks(ClassType());
    if (classes.empty()) return false;
    auto* hook = dynamic_cast<TStyleHook*>(classes.front()->Create());
    if (!hook) return false;
    hook->Attach(this);
    fStyleHook = hook;
  } else if (fStyleElements == 0 || !TStyleManager::IsCustomStyleActive()) {
    return false;
  }
  TStyleHook* hook = fStyleHook;
  ++hook->fRunning;
  bool handled = false;
  try {
    handled = hook->HandleMessage(msg);
  } catch (...) {
    if (--hook->fRunning == 0 && hook->fDropPending) delete hook;
    throw;
  }
  if (--hook->fRunning == 0 && hook->fDropPending) delete hook;
  return handled;
}

void TControl::SetStyleElements(TStyleElements value) {
  if (value == fStyleElements) return;
  fStyleElements = value;
  Perform(CM_STYLECHANGED, 0, 0);
}
