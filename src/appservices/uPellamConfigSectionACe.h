// The settings sections of the platform's configuration file in the package folder.
#pragma once

#include "appservices/uCfgReaderACe.h"

inline constexpr const char16_t* PellamConfigFileName = u"PELLAM.CFG";

class TPmPellamConfigSectionACe : public TPmConfigSectionACe {
  PM_CLASS(TPmPellamConfigSectionACe, TPmConfigSectionACe)
 protected:
  String GetConfigFileName() override;
};
