/*
 * Builds the configuration file's path; the package folder must already end in a delimiter.
 */
#include "appservices/uPellamConfigSectionACe.h"

#include "runtime/iZOZFiles.h"

PM_CLASS_IMPL(TPmPellamConfigSectionACe)

String TPmPellamConfigSectionACe::GetConfigFileName() { return ZOZPellamEnv::ZOZPackagePath() + PellamConfigFileName; }
