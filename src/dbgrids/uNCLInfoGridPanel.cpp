/*
 * Supplies the class implementation that the PM_CLASS declaration needs.
 */
#include "dbgrids/uNCLInfoGridPanel.h"

PM_CLASS_IMPL(TNCLInfoGridPanel)
