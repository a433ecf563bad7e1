/*
 * Sets and clears one bit per event in FState, ignoring ordinals above 7, which one byte cannot
 * hold.
 */
#include "editors/uDataLinkEventStates.h"

PM_CLASS_IMPL(TPmDataLinkEventStates)

void TPmDataLinkEventStates::Add(TPmDataEvent AState) {
  if (AState <= 7) FState = static_cast<TPmStateSet>(FState | (1u << AState));
}

void TPmDataLinkEventStates::Remove(TPmDataEvent AState) {
  if (AState <= 7) FState = static_cast<TPmStateSet>(FState & ~(1u << AState));
}
