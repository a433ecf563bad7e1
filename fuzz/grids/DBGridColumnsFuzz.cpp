// Arbitrary bytes as a data-aware grid's column stream: either the stream's read error and
// the columns unchanged, or a load whose own save reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/FuzzTarget.h"
#include "grids/GridsUnits.h"
#include "grids/uVclDBGrids.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Streams.h"
#include "sys/vcl/VclUnits.h"

namespace {

// Loads the input into a grid's columns and judges the outcome by comparing saved streams, a save
// standing for the columns' state. Saved takes such a snapshot before the load and again after it,
// whether it failed or not, and SameBytes compares two of them.
TOwned<TMemoryStream> Saved(TDBGridColumns* columns) {
  auto s = NewOwned<TMemoryStream>();
  columns->SaveToStream(s.get());
  s->SetPosition(0);
  return s;
}

bool SameBytes(TMemoryStream* a, TMemoryStream* b) {
  // Sizes are compared first, so memcmp never runs past the end of the shorter stream.
  return a->GetSize() == b->GetSize() &&
         std::memcmp(a->Memory(), b->Memory(), static_cast<size_t>(a->GetSize())) == 0;
}

}  // namespace

PM_FUZZ_TARGET(fuzz_dbgrid_columns) {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(), GridsUnits()});
  auto columns = NewOwned<TDBGridColumns>(nullptr);
  // One named column gives a failed load something to lose, which an empty collection would not.
  columns->Add()->SetFieldName(u"Before");
  auto before = Saved(columns.get());
  auto in = NewOwned<TMemoryStream>();
  if (size) in->WriteBuffer(data, static_cast<Int64>(size));
  in->SetPosition(0);
  try {
    columns->LoadFromStream(in.get());
  } catch (const EReadError&) {
    auto after = Saved(columns.get());
    if (!SameBytes(before.get(), after.get())) __builtin_trap();
    return 0;
  }
  auto once = Saved(columns.get());
  auto copy = NewOwned<TDBGridColumns>(nullptr);
  // This load is outside the try: a read error on the columns' own output is not caught here.
  copy->LoadFromStream(once.get());
  auto twice = Saved(copy.get());
  once->SetPosition(0);
  if (!SameBytes(once.get(), twice.get())) __builtin_trap();
  return 0;
}
