// The process's command-line parameters as the run-time library hands them out:
// parameter 0 is the program, 1 to ParamCount() the arguments.
#pragma once

#include <vector>

#include "sys/system/Types.h"

namespace os {

Integer ParamCount();
// "" for an index outside 0..ParamCount().
String ParamStr(Integer index);

// Replaces the parameters (program first) and returns the previous ones; an empty list
// goes back to the process's own command line. Tests use it.
std::vector<String> SetCommandLineParams(std::vector<String> params);

}  // namespace os
