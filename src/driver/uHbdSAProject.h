// The module's own project: the log "SA HBD Driver" and the module's project extensions.
#pragma once

#include "driver/uDLLProject.h"

class TPmHbdSAProject : public TPmDLLProject {
  PM_CLASS(TPmHbdSAProject, TPmDLLProject)
 protected:
  String GetName() override { return u"SA HBD Driver"; }
  void DoFinalizeApp() override;
  void RegisterExtensions(IPmProjectExtensionsInternals* aInternals) override;
  IPtr<IPmApplication> CreateApplication() override;
};

// Extensions that a test build of the module adds after the module's own; none otherwise.
using THbdSAExtraExtensions = void (*)(IPmProjectExtensionsInternals* aInternals);
void SetHbdSAExtraExtensions(THbdSAExtraExtensions aProc);
