// 100,000 and a million rows (an integer, a float, a 20-character string, a short memo)
// filled with NewRow and the setters, then NetSaveS and NetLoad through the byte wire;
// beside a plain vector of structs filled and serialised with memcpy (the peer), which
// reserves its memory as its users would; both messages take their room at once. Each
// pair runs fresh (new message and rows each time) and reusing (both kept across loads).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "backend/support/Wires.h"
#include "backend/uData.h"
#include "common/PeerRatio.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/FloatText.h"
#include "sys/system/Strings.h"
#include "sys/system/UnitInit.h"
#include "sys/vcl/VclUnits.h"

namespace {

const String kText = u"ABCDEFGHIJKLMNOPQRST";  // 20 characters
const String kMemo = u"memo";

void InitUnitsOnce() {
  static bool done = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits()});
    return true;
  }();
  (void)done;
}

void Fill(TPmMultiRowsBuffer& b, Integer rows) {
  auto* s = b.Structure();
  s->BeginUpdate();
  s->AddNewField()->Init(u"I", dtInteger, -1);
  s->AddNewField()->Init(u"F", dtFloat, -1);
  s->AddNewField()->Init(u"S", dtString, 20);
  s->AddNewField()->Init(u"M", dtMemo, -1);
  s->CalculateRecordSize();
  s->EndUpdate();
  for (Integer i = 0; i < rows; ++i) {
    b.NewRow();
    b.SetIntData(0, i);
    b.SetFloatData(1, i * 0.5);
    b.SetStrData(2, kText);
    b.SetMemoData(3, kMemo);
  }
}

struct TPlainRow {
  Integer I;
  double F;
  Integer SLen;
  char16_t S[20];
  std::u16string M;
};

// The peer as its users write it: the vector reserved once for all rows, each row built and
// pushed; its count and last row are checked against ours outside the timing.
void FillPlain(std::vector<TPlainRow>& rows, Integer count) {
  rows.reserve(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    TPlainRow r;
    r.I = i;
    r.F = i * 0.5;
    r.SLen = static_cast<Integer>(kText.size());
    std::memcpy(r.S, kText.data(), kText.size() * 2);
    r.M = kMemo;
    rows.push_back(std::move(r));
  }
}

Integer RowsOf(const benchmark::State& state) { return static_cast<Integer>(state.range(0)); }

// The last row as both sides read it back, to check they did the same work.
String LastRow(TPmMultiRowsBuffer& b) {
  if (b.RowCount() == 0) return {};
  b.FirstRow();
  for (Integer i = 1; i < b.RowCount(); ++i) b.NextRow();
  return IntToStr(b.GetIntData(0)) + u"|" + FloatToStr(b.GetFloatData(1)) + u"|" + b.GetStrData(2) + u"|" +
         b.GetMemoData(3);
}
String LastRow(const std::vector<TPlainRow>& rows) {
  if (rows.empty()) return {};
  const TPlainRow& r = rows.back();
  return IntToStr(r.I) + u"|" + FloatToStr(r.F) + u"|" + String(r.S, static_cast<size_t>(r.SLen)) + u"|" + String(r.M);
}
void CheckRows(benchmark::State& state, Integer count, const String& last, Integer rows) {
  TPlainRow expected{rows - 1, (rows - 1) * 0.5, static_cast<Integer>(kText.size()), {}, kMemo};
  std::memcpy(expected.S, kText.data(), kText.size() * 2);
  if (count != rows || last != LastRow(std::vector<TPlainRow>{expected})) state.SkipWithError("rows differ");
}

Integer CountOf(TPmMultiRowsBuffer& b) { return b.RowCount(); }
Integer CountOf(const std::vector<TPlainRow>& rows) { return static_cast<Integer>(rows.size()); }
// Outside the timing: the row count and the last row read back.
template <class Rows>
void CheckUntimed(benchmark::State& state, Rows& back, Integer rows) {
  state.PauseTiming();
  CheckRows(state, CountOf(back), LastRow(back), rows);
  state.ResumeTiming();
}

void BM_RowBufferFill(benchmark::State& state) {
  InitUnitsOnce();
  const Integer rows = RowsOf(state);
  for (auto _ : state) {
    TPmMultiRowsBuffer b;
    Fill(b, rows);
    benchmark::DoNotOptimize(b.RowCount());
    CheckUntimed(state, b, rows);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_PlainFill(benchmark::State& state) {
  const Integer count = RowsOf(state);
  for (auto _ : state) {
    std::vector<TPlainRow> rows;
    FillPlain(rows, count);
    benchmark::DoNotOptimize(rows.data());
    CheckUntimed(state, rows, count);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_RowBufferSaveLoad(benchmark::State& state) {
  InitUnitsOnce();
  const Integer rows = RowsOf(state);
  TPmMultiRowsBuffer b;
  Fill(b, rows);
  // The stand-in wire gathers the whole message in memory where a real one sends as it
  // writes: it takes its room at once, as the peer's byte vector does.
  size_t messageBytes;
  {
    IPtr<TByteWriter> w(::New<TByteWriter>());
    b.NetSaveS(w);
    messageBytes = static_cast<size_t>(w->GetBytesSent());
  }
  for (auto _ : state) {
    IPtr<TByteWriter> w(::New<TByteWriter>());
    w->Reserve(messageBytes);
    b.NetSaveS(w);
    TPmMultiRowsBuffer loaded;
    // The reader takes the message over, as the peer parses its bytes in place.
    loaded.NetLoad(IPtr<IPmTCPReader>(::New<TByteReader>(w->TakeBytes())));
    benchmark::DoNotOptimize(loaded.RowCount());
    CheckUntimed(state, loaded, rows);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// The same with one message and one loaded buffer kept across iterations: what a caller
// that loads again and again into the same buffer pays, without fresh memory each time.
void BM_RowBufferSaveLoadReuse(benchmark::State& state) {
  InitUnitsOnce();
  const Integer rows = RowsOf(state);
  TPmMultiRowsBuffer b;
  Fill(b, rows);
  IPtr<TByteWriter> w(::New<TByteWriter>());
  TPmMultiRowsBuffer loaded;
  auto saveLoad = [&] {
    b.NetSaveS(w);
    IPtr<TByteReader> r(::New<TByteReader>(w->TakeBytes()));
    loaded.NetLoad(IPtr<IPmTCPReader>(r));
    w->Reuse(r->TakeBytes());
  };
  // The memory both keep, settled before the timing: the first load grows its block, and on
  // this machine the pages a growth moved cost again at their next touch.
  saveLoad();
  saveLoad();
  for (auto _ : state) {
    saveLoad();
    benchmark::DoNotOptimize(loaded.RowCount());
    CheckUntimed(state, loaded, rows);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

constexpr size_t kPlainFixed = sizeof(Integer) + sizeof(double) + sizeof(Integer) + 40;

void PlainSave(const std::vector<TPlainRow>& rows, std::vector<uint8_t>& bytes) {
  bytes.clear();
  bytes.reserve(4 + rows.size() * (kPlainFixed + 4 + 2 * kMemo.size()));
  auto put = [&](const void* p, size_t n) {
    size_t at = bytes.size();
    bytes.resize(at + n);
    std::memcpy(bytes.data() + at, p, n);
  };
  Integer count = static_cast<Integer>(rows.size());
  put(&count, 4);
  for (const auto& r : rows) {
    put(&r.I, 4);
    put(&r.F, 8);
    put(&r.SLen, 4);
    put(r.S, 40);
    Integer m = static_cast<Integer>(r.M.size() * 2);
    put(&m, 4);
    put(r.M.data(), static_cast<size_t>(m));
  }
}

void PlainLoad(const std::vector<uint8_t>& bytes, std::vector<TPlainRow>& back) {
  back.clear();
  const uint8_t* p = bytes.data();
  Integer count;
  std::memcpy(&count, p, 4);
  p += 4;
  back.reserve(static_cast<size_t>(count));
  for (Integer i = 0; i < count; ++i) {
    TPlainRow r;
    std::memcpy(&r.I, p, 4);
    std::memcpy(&r.F, p + 4, 8);
    std::memcpy(&r.SLen, p + 12, 4);
    std::memcpy(r.S, p + 16, 40);
    p += kPlainFixed;
    Integer m;
    std::memcpy(&m, p, 4);
    r.M.assign(reinterpret_cast<const char16_t*>(p + 4), static_cast<size_t>(m / 2));
    p += 4 + m;
    back.push_back(std::move(r));
  }
}

void BM_PlainSaveLoad(benchmark::State& state) {
  const Integer count = RowsOf(state);
  std::vector<TPlainRow> rows;
  FillPlain(rows, count);
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    PlainSave(rows, bytes);
    std::vector<TPlainRow> back;
    PlainLoad(bytes, back);
    benchmark::DoNotOptimize(back.data());
    CheckUntimed(state, back, count);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The peer's reuse: its byte vector and its rows cleared, their room kept.
void BM_PlainSaveLoadReuse(benchmark::State& state) {
  const Integer count = RowsOf(state);
  std::vector<TPlainRow> rows;
  FillPlain(rows, count);
  std::vector<uint8_t> bytes;
  std::vector<TPlainRow> back;
  for (int i = 0; i < 2; ++i) {
    PlainSave(rows, bytes);
    PlainLoad(bytes, back);
  }
  for (auto _ : state) {
    PlainSave(rows, bytes);
    PlainLoad(bytes, back);
    benchmark::DoNotOptimize(back.data());
    CheckUntimed(state, back, count);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_RowBufferFill)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFill)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowBufferSaveLoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSaveLoad)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowBufferSaveLoadReuse)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSaveLoadReuse)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_RowBufferFill, BM_PlainFill);
PM_PEER_RATIO(BM_RowBufferSaveLoad, BM_PlainSaveLoad);
PM_PEER_RATIO(BM_RowBufferSaveLoadReuse, BM_PlainSaveLoadReuse);
