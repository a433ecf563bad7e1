// Loads single-row, input, multi-row and batch buffers from arbitrary byte-wire bytes, with and without
// a structure of their own, then reads every field and writes the buffer out again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/FuzzTarget.h"
#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "backend/support/Wires.h"
#include "backend/uData.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/VclUnits.h"

namespace {
bool RowBufferInit() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                             AppServicesUnits(), PersistenceUnits(), BackendUnits()});
  return true;
}

void GiveStructure(TPmCustomRowBuffer& b) {
  auto* s = b.Structure();
  s->SetUpdateHack(true);
  s->BeginUpdate();
  s->AddNewField()->Init(u"I", dtInteger, -1);
  s->AddNewField()->Init(u"S", dtString, 3);
  s->AddNewField()->Init(u"M", dtMemo, -1);
  s->CalculateRecordSize();
  s->EndUpdate();
  s->SetUpdateHack(false);
  s->SetStructureCheckSum(u"K");  // what a forged message may name
}

template <class F>
void Try(F f) {
  try {
    f();
  } catch (const Exception&) {
  }
}

void ReadRow(TPmCustomRowBuffer& b) {
  for (Integer i = 0; i < b.Structure()->FieldCount(); ++i) {
    Try([&] { b.GetIntDataN(i); });
    Try([&] { b.GetInt64DataN(i); });
    Try([&] { b.GetFloatDataN(i); });
    Try([&] { b.GetStrDataN(i); });
    Try([&] { b.GetMemoDataN(i); });
    Try([&] { b.GetBlobBytesN(i); });
    Try([&] { b.GetDataAsStringN(i); });
    Try([&] { b.GetAllocatedSize(i); });
  }
  Try([&] { b.Text(true); });
  Try([&] { b.GetDataSize(); });
}

// Rows with values out of line, for a multi-row buffer to hold before the input comes.
const TBytes& HeldRows() {
  static const TBytes bytes = [] {
    TPmMultiRowsBuffer b;
    GiveStructure(b);
    for (Integer i = 0; i < 20; ++i) {
      b.NewRow();
      b.SetIntData(0, i);
      b.SetMemoData(2, u"held " + IntToStr(i));
    }
    IPtr<TByteWriter> w(::New<TByteWriter>());
    b.NetSaveS(w);
    return w->Bytes();
  }();
  return bytes;
}

void Exercise(TPmCustomRowBuffer& b, const TBytes& bytes, bool ownStructure, bool loadedBefore) {
  if (ownStructure) GiveStructure(b);
  if (loadedBefore) {
    Try([&] { b.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(HeldRows()))); });
    if (auto* m = dynamic_cast<TPmMultiRowsBuffer*>(&b)) {
      // One value in a block of its own among the loaded ones.
      Try([&] {
        m->FirstRow();
        m->SetMemoData(2, u"set");
      });
    }
  }
  Try([&] { b.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(bytes))); });
  if (auto* m = dynamic_cast<TPmMultiRowsBuffer*>(&b)) {
    Try([&] { m->Each([](TPmCustomRowBuffer* row) { ReadRow(*row); }); });
    // Some rows of the block past those read: nothing held before may show through.
    Try([&] {
      const Int64 size = std::max(1, m->Structure()->RecordSize());
      m->FirstRow();
      for (Integer i = 0; i < m->RowCount(); ++i) m->NextRow();
      for (Int64 i = m->RowCount(); i < m->RowCount() + 8 && (i + 1) * size <= m->GetAllocationSize(); ++i) {
        ReadRow(*m);
        Try([&] {
          if (m->Text(false).find(u"held") != String::npos) std::abort();
        });
        m->NextRow();
      }
    });
  } else {
    ReadRow(b);
  }
  Try([&] {
    IPtr<TByteWriter> w(::New<TByteWriter>());
    b.NetSaveS(w);
  });
}
}  // namespace

PM_FUZZ_TARGET(fuzz_backend_rowbuffer) {
  static bool ready = RowBufferInit();
  (void)ready;
  if (size < 1) return 0;
  TBytes bytes(data + 1, data + size);
  bool own = data[0] & 1;
  bool before = data[0] & 8;
  switch ((data[0] >> 1) % 4) {
    case 0: {
      TPmRowBuffer b;
      Exercise(b, bytes, own, before);
      break;
    }
    case 1: {
      TPmInputRowBuffer b;
      Exercise(b, bytes, own, before);
      break;
    }
    case 2: {
      TPmBatchRowsBuffer b;
      Exercise(b, bytes, own, before);
      break;
    }
    default: {
      TPmMultiRowsBuffer b;
      Exercise(b, bytes, own, before);
      break;
    }
  }
  return 0;
}
