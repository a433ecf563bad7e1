// Arbitrary UTF-16 text typed into a roll combo edit of several values: the edit's walk over
// the frames' token splitter ends, and never yields more tokens than the text has characters.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "editors/uPmCustRollComboEdit.h"
#include "frames/iZUVStrings.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iRegex.h"
#include "runtime/uRegex.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Pcre16.h"
#include "sys/vcl/VclUnits.h"

namespace {
String Token(String& AText) {
  TOwned<TPmRegEx> regEx(New<TPmRegEx>());
  return ZUVToken::GetTokenFromMultiChoiceText(AText, regEx.get());
}
}  // namespace

PM_FUZZ_TARGET(fuzz_roll_edit_tokens) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits()});
  TPmRollComboEditHooks hooks;
  hooks.GetTokenFromMultiChoiceText = &Token;
  SetRollComboEditHooks(hooks);
  String text(size / 2, u' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<Char>(data[2 * i] | (data[2 * i + 1] << 8));
  try {
    const std::vector<String> tokens = MultiChoiceTokens(text);
    if (tokens.size() > text.size()) __builtin_trap();
    for (const String& token : tokens) QuoteMultiChoiceToken(token);
  } catch (EPCREError&) {
  } catch (EPmRegex&) {
  }
  return 0;
}
