#include "sys/system/SizeConstraints.h"

PM_CLASS_IMPL(TSizeConstraints)
