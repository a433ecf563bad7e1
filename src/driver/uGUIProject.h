// The GUI project extension: the services the module's windows need. Today it hands out
// the thread pools and shuts them down; image lists, taskbar, GUI services and the visual
// style join it with the dialog layer.
#pragma once

#include "appservices/uProjectExtension.h"

class TPmCustomGUIProject : public TPmProjectExtension {
  PM_CLASS(TPmCustomGUIProject, TPmProjectExtension)
 protected:
  void DoRegisterAplicationContextExtensions(IPmProject* aProject, IPmApplicationContext* aTopAppContext) override;
  // Shuts down only a thread-pool service the context still supplies, so a second run is
  // harmless.
  void DoDispose() override;
};
