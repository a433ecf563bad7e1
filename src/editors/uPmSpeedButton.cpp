/*
 * Registers the speed button's class and takes the registration back on shutdown.
 */
#include "editors/uPmSpeedButton.h"

PM_CLASS_IMPL(TPmSpeedButton)

void InitializePmSpeedButton() { RegisterComponentClass<TPmSpeedButton>(); }

void FinalizePmSpeedButton() {
  UnregisterComponentFactory(TPmSpeedButton::StaticClass());
  UnRegisterClass(TPmSpeedButton::StaticClass());
}
