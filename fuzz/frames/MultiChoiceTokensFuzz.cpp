// Arbitrary UTF-16 text as a multi-choice edit's text: cut into tokens one by one and
// compacted. Only the expression library's own errors may leave.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "frames/iZUVStrings.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iRegex.h"
#include "runtime/uRegex.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Pcre16.h"
#include "sys/vcl/VclUnits.h"

PM_FUZZ_TARGET(fuzz_multichoice_tokens) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits()});
  String text(size / 2, u' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<Char>(data[2 * i] | (data[2 * i + 1] << 8));
  try {
    TOwned<TPmRegEx> regEx(New<TPmRegEx>());
    String rest = text;
    // Every step that returns shortens the text or leaves it as it was.
    while (!rest.empty()) {
      const String before = rest;
      ZUVToken::GetTokenFromMultiChoiceText(rest, regEx.get());
      if (rest.size() > before.size()) __builtin_trap();
      if (rest == before) break;
    }
    ZUVToken::CompactTokenedMultiChoiceString(text);
  } catch (EPCREError&) {
  } catch (EPmRegex&) {
  }
  return 0;
}
