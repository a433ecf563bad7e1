/*
 * Registers the two frame classes; construction just forwards the owner.
 */
#include "sys/vcl/ctl/Frames.h"

PM_CLASS_IMPL(TCustomFrame)
PM_CLASS_IMPL(TFrame)

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {}
