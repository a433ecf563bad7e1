/*
 * Pairs PM_CLASS_IMPL with TDataModule's PM_CLASS; the constructors are inherited from TComponent.
 */
#include "sys/system/DataModule.h"

PM_CLASS_IMPL(TDataModule)
