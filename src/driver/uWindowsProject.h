// The project extension that hooks the raising of exceptions while the project runs and
// sends every raised exception to the exception log.
#pragma once

#include "appservices/uProjectExtension.h"

class TPmWindowsProject : public TPmProjectExtension {
  PM_CLASS(TPmWindowsProject, TPmProjectExtension)
 protected:
  // A second run finds the tracking stopped and does nothing.
  void DoDispose() override;
  void DoRunPreparation(IPmProject* aProject) override;
};
