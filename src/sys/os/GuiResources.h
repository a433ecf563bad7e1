// The count of the process's GUI objects (fonts, brushes, bitmaps ...) as the window
// system reports it. No window system is connected on this platform, so the count is
// 0 unless a source is installed (tests do).
#pragma once

#include "sys/system/Types.h"

namespace os {

Cardinal GetGuiObjectCount();

using TGuiObjectCountSource = Cardinal (*)();
// Installs a source and returns the previous one; nil restores the platform's answer.
TGuiObjectCountSource SetGuiObjectCountSource(TGuiObjectCountSource source);

}  // namespace os
