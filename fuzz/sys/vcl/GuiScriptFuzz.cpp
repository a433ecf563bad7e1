// GUI script files: any bytes parse to commands or fail with a script error naming a line,
// also when read from a file. An input that begins with "#!fifo" is offered as a FIFO with no
// writer and one that begins with "#!big" as a file of more than 1 MiB: both are refused at
// once, naming the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/FuzzTarget.h"
#include "../../common/WorkDir.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Strings.h"
#include "sys/vcl/testing/GuiScript.h"

namespace {
void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckScript(const TGuiScript& script) {
  for (const TGuiScriptCommand& c : script.Commands()) Require(c.Line >= 1 && !c.Verb.empty());
}

// Loads the file and requires the refusal that ends with why (empty: any outcome of a parse).
void LoadFile(const std::string& path, const char16_t* why) {
  String name = FromPosixPath(path);
  try {
    CheckScript(TGuiScript::LoadFromFile(name));
    Require(!why);
  } catch (const EGuiScriptError& e) {
    Require(e.Message().starts_with(name + u"("));
    if (why) Require(e.Message() == name + why);
  }
}
}  // namespace

PM_FUZZ_TARGET(fuzz_gui_script) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  String text = UTF8ToString(bytes);
  try {
    CheckScript(TGuiScript::Parse(text, u"fuzz.gui"));
  } catch (const EGuiScriptError& e) {
    Require(e.Message().starts_with(u"fuzz.gui("));
  }
  const std::string path = FuzzWorkDir("gui-script") + "input.gui";
  std::remove(path.c_str());
  if (bytes.starts_with("#!fifo")) {
    Require(mkfifo(path.c_str(), 0600) == 0);
    LoadFile(path, u"(0): not a regular file");
  } else if (bytes.starts_with("#!big")) {
    std::ofstream(path, std::ios::binary) << bytes;
    // Grown past 1 MiB with a hole: nothing is written, the size alone is refused.
    Require(truncate(path.c_str(), (1 << 20) + 1) == 0);
    LoadFile(path, u"(0): larger than 1 MiB");
  } else {
    std::ofstream(path, std::ios::binary) << bytes;
    LoadFile(path, nullptr);
  }
  std::remove(path.c_str());
  return 0;
}
