// Any bytes as stored intermediate code: the script is built (SetILCode is True and the error
// text empty) or refused with the system's message; never a crash, hang or leak. The built
// program is not run: a loop may run for ever by design.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "ScriptFuzzHost.h"
#include "sys/system/Streams.h"

namespace {
using fuzzhost::Check;

void ScriptILInitOnce() {
  static const bool done = [] {
    fuzzhost::StartUnits();
    return true;
  }();
  (void)done;
}

// Units asked for by name come back as small IL documents, one of them using itself.
void GetILUnit(void*, TscScript*, const String& UnitName, String& UnitText) {
  if (UnitName == u"Self") UnitText = u"<program><uses unit=\"Self\"/><var pos=\"1:1\"><ident text=\"u\" pos=\"1:2\"/></var></program>";
  if (UnitName == u"Bad") UnitText = u"<program><var";
}
}  // namespace

PM_FUZZ_TARGET(fuzz_script_il) {
  ScriptILInitOnce();
  if (size > 1 << 16) return 0;
  TscScript script;
  fuzzhost::Register(script);
  script.SetUseClassLateBinding(size % 2 == 1);
  if (size % 3 == 0) script.OnGetILUnit = TscGetUnitEvent(nullptr, &GetILUnit);
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<Int64>(size));
  stream.SetPosition(0);
  const bool built = script.SetILCode(&stream);
  Check(built == script.ErrorMsg().empty(), "the result and the message agree");
  return 0;
}
