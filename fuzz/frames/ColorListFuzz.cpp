// Arbitrary bytes as a colour-list file: read as the style manager reads one. Only the
// conversion error of a "systemcolor:" value may leave the reader.
#include <cstddef>
#include <cstdint>
#include <map>

#include "common/FuzzTarget.h"
#include "frames/uOstrelStylesACe.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/vcl/VclUnits.h"

PM_FUZZ_TARGET(fuzz_color_list) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits()});
  auto stream = NewOwned<TMemoryStream>();
  stream->WriteBuffer(data, static_cast<Integer>(size));
  stream->SetPosition(0);
  auto lines = NewOwned<TStringList>();
  lines->LoadFromStream(stream.get());
  for (Integer variant : {0, 1}) {
    std::map<String, TColor> colors;
    TPmColorListReading reading;
    reading.Variant = variant;
    reading.Source = u"fuzz.acl";
    reading.Lookup = [&](const String& name) {
      auto it = colors.find(name);
      return it == colors.end() ? TColor(0x00FFFFFF) : it->second;
    };
    reading.Store = [&](const String& name, TColor color) { colors[name] = color; };
    reading.Warn = [](const String&) {};
    try {
      ReadColorList(lines.get(), reading);
    } catch (EConvertError&) {
    }
  }
  return 0;
}
