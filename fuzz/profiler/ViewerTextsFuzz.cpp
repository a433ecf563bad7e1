// Arbitrary recorded texts laid out by the detail viewers: a persistence action's parameters
// (cut at character 30) and a remote call's data as a hexadecimal dump. Every dump row has its
// offset, its byte cells and its characters; nothing raises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "profiler/uProfilerAreaViewers.h"

PM_FUZZ_TARGET(fuzz_profiler_viewers) {
  String text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<Char>(data[i] | (data[i + 1] << 8));
  const String laid = TPmProfilerPSAAreaForm::LayoutParams(text);
  if (laid.size() < text.size()) abort();
  const size_t perRow = size > 0 ? data[0] % 40 : 24;
  for (const auto& row : TPmProfilerTCPAreaForm::DumpRows(text, perRow))
    if (row.size() != perRow + 2 || row.front().size() != 9) abort();
  return 0;
}
