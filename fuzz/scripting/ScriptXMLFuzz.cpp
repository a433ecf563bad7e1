// The interpreter's XML documents (grammars and stored intermediate code) loaded from
// arbitrary bytes: "Invalid file format" or a document, never anything else; the stream is
// left inside its bounds, a loaded document saves, and what it saved loads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "runtime/RuntimeUnits.h"
#include "scripting/ScriptingUnits.h"
#include "scripting/uScXML.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Exceptions.h"
#include "sys/system/Streams.h"

namespace {
void ScriptXMLInitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), ScriptingUnits()});
}

void ScriptXMLCheck(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

// Every attribute value is read; a broken character reference is the conversion error.
void ReadProps(TscXMLItem* item, Integer depth) {
  for (const char16_t* name : {u"x", u"name", u"v"}) {
    try {
      (void)item->GetProp(name);
    } catch (const EConvertError&) {
    }
  }
  for (Integer i = 0; i < item->Count() && depth < 50; ++i) ReadProps(item->Items(i), depth + 1);
}
}  // namespace

PM_FUZZ_TARGET(fuzz_script_xml) {
  ScriptXMLInitUnitsOnce();
  if (size > 1 << 20) return 0;
  TMemoryStream in;
  in.WriteBuffer(data, static_cast<Int64>(size));
  in.SetPosition(0);
  TscXMLDocument doc;
  try {
    doc.LoadFromStream(&in);
  } catch (const Exception& e) {
    ScriptXMLCheck(e.ClassType() == Exception::StaticClass() && e.Message() == u"Invalid file format", "error kind");
    ScriptXMLCheck(in.GetPosition() >= 0 && in.GetPosition() <= static_cast<Int64>(size), "position after an error");
    return 0;
  }
  ScriptXMLCheck(in.GetPosition() <= static_cast<Int64>(size), "position");
  ReadProps(doc.Root(), 0);
  doc.SetAutoIndent((size & 1) != 0);
  TMemoryStream out;
  doc.SaveToStream(&out);
  out.SetPosition(0);
  TscXMLDocument again;
  again.LoadFromStream(&out);
  return 0;
}
