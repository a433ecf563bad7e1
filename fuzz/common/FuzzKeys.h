// A key and its shift state as the input picks them, for the targets that press keys on a
// shown form.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "sys/vcl/ctl/Controls.h"
#include "sys/vcl/win/Messages.h"

struct TFuzzKey {
  Word Vk = 0;
  TShiftState Shift = 0;
};

inline TFuzzKey PickFuzzKey(FuzzedDataProvider& in, std::span<const Word> keys) {
  TFuzzKey k;
  k.Vk = keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)];
  const auto bits = in.ConsumeIntegral<uint8_t>();
  if (bits & 1) k.Shift |= ssShift;
  if (bits & 2) k.Shift |= ssCtrl;
  // Alt+F4 would close the form: the rest of the run would find nothing shown.
  if ((bits & 4) && k.Vk != VK_F4) k.Shift |= ssAlt;
  return k;
}
