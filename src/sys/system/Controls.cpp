/*
 * Pairs PM_CLASS_IMPL with the PM_CLASS declaration that TControl makes in its header.
 */
#include "sys/system/Controls.h"

PM_CLASS_IMPL(TControl)
