/*
 * Holds the implementation half of PM_CLASS; the methods are inline in the header.
 */
#include "appservices/uProjectShutdownACe.h"

PM_CLASS_IMPL(TPmProjectShutdownACe)
