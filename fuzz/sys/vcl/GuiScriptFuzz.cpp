// GUI script files: any bytes parse to commands or fail with a script error naming a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sys/system/Strings.h"
#include "sys/vcl/testing/GuiScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    TGuiScript script = TGuiScript::Parse(text, u"fuzz.gui");
    for (const TGuiScriptCommand& c : script.Commands())
      if (c.Line < 1 || c.Verb.empty()) std::abort();
  } catch (const EGuiScriptError& e) {
    if (!e.Message().starts_with(u"fuzz.gui(")) std::abort();
  }
  return 0;
}
