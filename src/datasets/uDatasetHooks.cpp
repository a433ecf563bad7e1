/*
 * Holds process-wide function pointers through which higher layers serve the data sets. The
 * object-space look-up goes to the installed hook, else to the event with a null sender, else
 * gives null.
 */
#include "datasets/uDatasetHooks.h"

#include <atomic>

#include "backend/iObjectSpaces.h"

namespace {
std::atomic<TPmFindObjectSpaceHook> gFindObjectSpace{nullptr};
std::atomic<bool (*)(TControl*, std::vector<TControl*>&)> gPageControlPages{nullptr};
std::atomic<void (*)(TControl*, bool)> gSetReadOnly{nullptr};
}  // namespace

void SetFindObjectSpaceHook(TPmFindObjectSpaceHook AHook) { gFindObjectSpace.store(AHook); }

IPtr<IPmObjectSpace> FindObjectSpaceThroughHook(const TPmOnGetObjectSpaceEvent& AEvent,
                                                std::span<TComponent* const> AComponents) {
  // Loaded once, so the pointer tested is the pointer called.
  if (TPmFindObjectSpaceHook hook = gFindObjectSpace.load()) return hook(AEvent, AComponents);
  return AEvent ? AEvent(nullptr) : nullptr;
}

void SetControlsReadOnlyHooks(const TPmControlsReadOnlyHooks& AHooks) {
  gPageControlPages.store(AHooks.PageControlPages);
  gSetReadOnly.store(AHooks.SetReadOnly);
}

TPmControlsReadOnlyHooks ControlsReadOnlyHooks() { return {gPageControlPages.load(), gSetReadOnly.load()}; }
