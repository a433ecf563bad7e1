// Arbitrary bytes as a language grammar, compiling a fixed small source that uses units:
// the compilation succeeds or fails with a message and a position, or the grammar is refused
// with the system's own error; never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {
void GrammarInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), ScriptingUnits()});
}

void ScriptGrammarCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

void GetUnit(void*, TscScript*, const String& UnitName, String& UnitText) {
  if (UnitName == u"A") UnitText = u"uses 'A', 'B'; x := 1 <a> end";
  if (UnitName == u"B") UnitText = u"#language F\r\nb";
}

const char16_t* const Sources[] = {
    u"uses 'A', 'B', '../C';\r\nbegin x := f(1, 'two') + [3]; end.",
    u"#language F\r\n(* c *) 1.5e3 $FF <x> \"q\" // end",
    u"",
};
}  // namespace

PM_FUZZ_TARGET(fuzz_script_grammar) {
  GrammarInitUnitsOnce();
  if (size < 1 || size > 1 << 16) return 0;
  const String grammar = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  LanguageRegistry()->Add(u"F=" + grammar);
  {
    TscScript script;
    script.OnGetUnit = TscGetUnitEvent(nullptr, &GetUnit);
    TscILParser parser(&script);
    try {
      parser.SelectLanguage(u"F");
      const bool ok = parser.MakeILScript(Sources[data[0] % 3]);
      ScriptGrammarCheck(ok == script.ErrorMsg().empty(), "a message exactly on failure");
      if (ok) ScriptGrammarCheck(parser.ILScript()->Root()->Name() == u"program", "the root of the document");
    } catch (const EConvertError&) {
      // A broken character reference in an attribute of the grammar.
    } catch (const Exception& e) {
      ScriptGrammarCheck(e.ClassType() == Exception::StaticClass() &&
                (e.Message() == u"Invalid file format" || e.Message() == u"Invalid language definition"),
            "error kind");
    }
  }
  LanguageRegistry()->Delete(LanguageRegistry()->IndexOfName(u"F"));
  return 0;
}
