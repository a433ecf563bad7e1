// The debugger-output service (the operating system's debug-string channel).
// Texts go to a sink: by default stderr, when the environment variable
// PM_DEBUG_OUTPUT is set to a non-empty value other than "0"; tests install their own
// sink to capture them. It lives at the lowest layer because the object model's
// release path reports through it.
#pragma once

#include <functional>

#include "sys/system/Types.h"

using TDebugOutputSink = std::function<void(const String&)>;

void OutputDebugString(const String& text) noexcept;
// Installs a sink and returns the previous one; an empty sink restores the default.
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink);
