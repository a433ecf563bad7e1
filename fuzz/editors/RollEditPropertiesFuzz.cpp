// Stored settings text as a roll combo edit's packed extra properties: never an exception,
// every number positive or its default, and the packed form read back unchanged.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "editors/uPmCustRollComboEdit.h"

PM_FUZZ_TARGET(fuzz_roll_edit_properties) {
  String text(size / 2, u' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<Char>(data[2 * i] | (data[2 * i + 1] << 8));
  const TPmRollComboEditExtraProperties p = UnpackRollComboEditExtraProperties(text);
  if (p.Width <= 0 || p.ConnectedControlLeft < 0 || p.ConnectedControlWidth < 0) __builtin_trap();
  // Field names holding ";" are not kept apart; all else survives a round trip.
  if (p.TextField.find(u';') != String::npos || p.ConnectedControlField.find(u';') != String::npos) __builtin_trap();
  if (UnpackRollComboEditExtraProperties(PackRollComboEditExtraProperties(p)) != p) __builtin_trap();
  return 0;
}
