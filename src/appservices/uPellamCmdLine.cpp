#include "appservices/uPellamCmdLine.h"

#include "runtime/iZOZStrings.h"
#include "sys/os/CommandLine.h"

namespace {

// The text after the switch prefix; false for a parameter that is no switch.
bool SwitchText(const String& param, String& text) {
  if (param.size() < 2) return false;
  if (param[0] == u'-' && param[1] == u'-')
    text = param.substr(2);
  else if (param[0] == u'-' || param[0] == u'/')
    text = param.substr(1);
  else
    return false;
  return true;
}

}  // namespace

bool HasCommandLineSwitch(const String& AName) {
  String text;
  for (Integer i = 1, n = os::ParamCount(); i <= n; ++i)
    if (SwitchText(os::ParamStr(i), text) && ZOZString::Same(text, AName)) return true;
  return false;
}

String GetCommandLineSwitchValue(const String& AName) {
  String text;
  for (Integer i = 1, n = os::ParamCount(); i <= n; ++i) {
    if (!SwitchText(os::ParamStr(i), text) || text.size() < AName.size()) continue;
    if (!ZOZString::Same(text.substr(0, AName.size()), AName)) continue;
    String value = text.substr(AName.size());
    if (!value.empty() && (value[0] == u':' || value[0] == u'=')) value.erase(0, 1);
    return value;
  }
  return String();
}
