/*
 * Gives both progress bar classes their starting height through one constructor.
 */
#include "editors/uNCLProgressBar.h"

PM_CLASS_IMPL(TNCLCustProgressBar)
PM_CLASS_IMPL(TNCLProgressBar)

TNCLCustProgressBar::TNCLCustProgressBar(TComponent* owner) : TProgressBar(owner) { SetHeight(17); }
