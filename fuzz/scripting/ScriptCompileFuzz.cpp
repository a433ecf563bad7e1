// Arbitrary text as script source under the Pascal-like test grammar, with units that are
// missing, refused, failing or using themselves: the compilation succeeds, or fails with a
// message and a position, or names a language that is not registered; nothing else. What
// compiles is built into a program (not run: a loop may run for ever by design).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "common/FuzzTarget.h"
#include "ScriptFuzzHost.h"
#include "scripting/uScILParser.h"
#include "scripting/uScScript.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Strings.h"

namespace {
String ReadGrammar(const char* name) {
  std::ifstream in(std::string(PM_SCRIPT_GRAMMARS) + "/" + name, std::ios::binary);
  return UTF8ToString(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

void ScriptCompileInitOnce() {
  static const bool done = [] {
    fuzzhost::StartUnits();
    LanguageRegistry()->Add(u"PascalScript=" + ReadGrammar("PascalScript.xml"));
    LanguageRegistry()->Add(u"MiniScript=" + ReadGrammar("MiniScript.xml"));
    return true;
  }();
  (void)done;
}

using fuzzhost::Check;

void GetUnit(void*, TscScript*, const String& UnitName, String& UnitText) {
  if (UnitName == u"Self.pas") UnitText = u"uses 'Self.pas', 'Good.pas'; begin end.";
  if (UnitName == u"Good.pas") UnitText = u"const C = 1; procedure P; begin end; begin end.";
  if (UnitName == u"Bad.pas") UnitText = u"var ; begin";
  if (UnitName == u"Mini.pas") UnitText = u"#language MiniScript\r\nlet x = 1\r\nend";
}
}  // namespace

// Long enough for operator chains past the compiler's bound on one expression.
PM_FUZZ_TARGET_MAX_LEN(fuzz_script_compile, 1 << 17) {
  ScriptCompileInitOnce();
  if (size > 1 << 17) return 0;
  const String source = UTF8ToString(std::string_view(reinterpret_cast<const char*>(data), size));
  TscScript script;
  fuzzhost::Register(script);
  script.OnGetUnit = TscGetUnitEvent(nullptr, &GetUnit);
  TscILParser parser(&script);
  parser.SelectLanguage(u"PascalScript");
  try {
    if (parser.MakeILScript(source)) {
      Check(script.ErrorMsg().empty(), "success without a message");
      Check(parser.ILScript()->Root()->Name() == u"program", "the root of the document");
      parser.ParseILScript();
      Check(script.ErrorMsg().empty() || !script.ErrorPos().empty() || !script.ErrorUnit().empty(),
            "a build error has a position");
    } else {
      Check(!script.ErrorMsg().empty() && !script.ErrorPos().empty(), "a message and a position");
    }
  } catch (const Exception& e) {
    Check(e.ClassType() == Exception::StaticClass() && StartsStr(u"Language '", e.Message()), "error kind");
  }
  return 0;
}
