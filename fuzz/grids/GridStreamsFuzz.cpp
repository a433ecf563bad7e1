// Arbitrary bytes as the grid's streamed extents (first byte even) or as a string list's
// "List" property (odd): either the stream's read error and nothing changed, or a load whose
// own save reads back to the same state.
#include <cstddef>
#include <cstdint>

#include "common/FuzzTarget.h"
#include "grids/GridsUnits.h"
#include "grids/uVclGrids.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/vcl/VclUnits.h"

namespace {

// Feeds the input to one of two loaders, Extents or List, picked by the first byte, which is then
// dropped. Both load the rest through StreamOf, check the starting state after a read error, and
// otherwise save, load into a second object and compare the two.
TOwned<TMemoryStream> StreamOf(const uint8_t* data, size_t size) {
  auto s = NewOwned<TMemoryStream>();
  if (size) s->WriteBuffer(data, static_cast<Int64>(size));
  s->SetPosition(0);
  return s;
}

void Extents(const uint8_t* data, size_t size) {
  auto grid = NewOwned<TNVclDrawGrid>();
  grid->SetColCount(7);
  grid->SetRowCount(300);
  // Column 3 gets a width of its own and column 2 keeps the one it had, so the check after a
  // failed load covers both a set and an untouched column.
  grid->SetColWidths(3, 11);
  auto in = StreamOf(data, size);
  try {
    grid->LoadExtentsFromStream(in.get());
  } catch (const EReadError&) {
    if (grid->ColWidths(3) != 11 || grid->ColWidths(2) != 64) __builtin_trap();
    return;
  }
  auto out = NewOwned<TMemoryStream>();
  grid->SaveExtentsToStream(out.get());
  out->SetPosition(0);
  auto copy = NewOwned<TNVclDrawGrid>();
  copy->SetColCount(7);
  copy->SetRowCount(300);
  copy->LoadExtentsFromStream(out.get());
  for (Integer i = 0; i < 7; ++i)
    if (copy->ColWidths(i) != grid->ColWidths(i) || copy->ColAlignments(i) != grid->ColAlignments(i)) __builtin_trap();
  for (Integer i = 0; i < 300; ++i)
    if (copy->RowHeights(i) != grid->RowHeights(i)) __builtin_trap();
}

void List(const uint8_t* data, size_t size) {
  auto list = NewOwned<TStringSparseList>(SPASmall);
  auto in = StreamOf(data, size);
  try {
    list->ReadData(in.get());
  } catch (const EReadError&) {
    if (list->Count() != 0) __builtin_trap();
    return;
  }
  auto out = NewOwned<TMemoryStream>();
  list->WriteData(out.get());
  out->SetPosition(0);
  // The copy is built with SPALarge where the source used SPASmall, so the round trip must not
  // depend on that argument.
  auto copy = NewOwned<TStringSparseList>(SPALarge);
  copy->ReadData(out.get());
  if (copy->Count() != list->Count()) __builtin_trap();
  // Counts must match in full, but only strings 0 to 4095 are compared, which bounds the loop when
  // the count is huge.
  for (Integer i = 0; i < list->Count() && i < 4096; ++i)
    if (copy->Strings(i) != list->Strings(i)) __builtin_trap();
}

}  // namespace

PM_FUZZ_TARGET(fuzz_grid_streams) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), GridsUnits()});
  // An empty input has no byte to choose by, and size - 1 would wrap around.
  if (size == 0) return 0;
  if (data[0] % 2 == 0)
    Extents(data + 1, size - 1);
  else
    List(data + 1, size - 1);
  return 0;
}
