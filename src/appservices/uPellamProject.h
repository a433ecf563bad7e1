// The platform's project extension: registers the platform's services and settings
// sections in the application contexts when the project starts.
#pragma once

#include "appservices/uProjectExtension.h"

class TPmPellamProject : public TPmProjectExtension {
  PM_CLASS(TPmPellamProject, TPmProjectExtension)
 protected:
  void DoRegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
};
