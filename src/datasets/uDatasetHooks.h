// What the object data sets need of the layers above them: the object-space look-up of the
// frames and the page controls and read-only switch of the editors. Those layers install the
// hooks at start-up; this header names no business or editor type, so either may include it.
#pragma once

#include <span>
#include <vector>

#include "sys/system/Component.h"
#include "sys/system/Interfaces.h"
#include "sys/system/Method.h"

struct IPmObjectSpace;
class TControl;

using TPmOnGetObjectSpaceEvent = TMethodPtr<IPtr<IPmObjectSpace>(TObject* Sender)>;

// The event's object space, else the one of the first component with a context. Without the
// hook only the event answers.
using TPmFindObjectSpaceHook = IPtr<IPmObjectSpace> (*)(const TPmOnGetObjectSpaceEvent& AEvent,
                                                        std::span<TComponent* const> AComponents);
void SetFindObjectSpaceHook(TPmFindObjectSpaceHook AHook);
IPtr<IPmObjectSpace> FindObjectSpaceThroughHook(const TPmOnGetObjectSpaceEvent& AEvent,
                                                std::span<TComponent* const> AComponents);

struct TPmControlsReadOnlyHooks {
  // True for a page control; its pages then go to APages.
  bool (*PageControlPages)(TControl* AControl, std::vector<TControl*>& APages) = nullptr;
  void (*SetReadOnly)(TControl* AControl, bool AReadOnly) = nullptr;
};
// Without the hooks no control is a page control and the read-only state stays as it is.
void SetControlsReadOnlyHooks(const TPmControlsReadOnlyHooks& AHooks);
TPmControlsReadOnlyHooks ControlsReadOnlyHooks();
