/*
 * Expands the class macro for the two connection exception types.
 */
#include "backend/iTCPComm.h"

PM_CLASS_IMPL(ETCPError)
PM_CLASS_IMPL(ETCPDisconnected)
