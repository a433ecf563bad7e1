#include "sys/system/SyncObjs.h"

PM_CLASS_IMPL(TCriticalSection)
PM_CLASS_IMPL(TMultiReadExclusiveWriteSynchronizer)
