/*
 * Holds the one macro line that the exception class declared in the header needs outside it.
 */
#include "runtime/iGenericsCollections.h"

PM_CLASS_IMPL(ENRLGenericsCollectionsException)
