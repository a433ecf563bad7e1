// Walking a data set from First to Eof, reading an integer, a float and a text per row,
// beside the same reads over a plain vector of structs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/PeerRatio.h"
#include "sys/data/DataSource.h"
#include "sys/data/DataUnits.h"

namespace {
constexpr Integer kRows = 1000000;

// A lean in-memory data set: rows of native bytes in one block, the record number as
// the bookmark, values read in place; what the system's memory data sets do, without
// their extras.
class TBenchDataSet : public TDataSet {
  PM_CLASS_INLINE(TBenchDataSet, u"TBenchDataSet", TDataSet)
 public:
  // Off: every read copies (the path of a data set without reads in place).
  bool InPlace = true;
  TBenchDataSet() {
    // Id, Amount, Name[20]: values, then the null flags.
    fRecSize = 4 + 8 + 21 + 3;
    fRows.resize(static_cast<size_t>(kRows) * fRecSize);
    for (Integer i = 0; i < kRows; ++i) {
      Byte* p = fRows.data() + static_cast<size_t>(i) * fRecSize;
      double amount = i * 0.25;
      std::memcpy(p, &i, 4);
      std::memcpy(p + 4, &amount, 8);
      NativeFormat::PutAnsi(p + 12, 20, u"Položka " + IntToStr(i));
      p[33] = p[34] = p[35] = 1;
    }
  }
  // Values are read where the active buffer holds them, or copied out of there.
  bool GetFieldDataInPlace(TField* field, const Byte*& data) override {
    data = nullptr;
    if (!InPlace) return false;
    if (State() != dsBrowse || IsEmpty()) return true;
    const Byte* rec = ActiveBuffer();
    static const Integer offsets[] = {0, 4, 12};
    Integer col = field->FieldNo() - 1;
    if (rec[33 + col]) data = rec + offsets[col];
    return true;
  }
  bool GetFieldData(TField* field, void* buffer) override {
    const Byte* data;
    bool inPlace = InPlace;
    InPlace = true;
    GetFieldDataInPlace(field, data);
    InPlace = inPlace;
    if (!data) return false;
    if (buffer) std::memcpy(buffer, data, static_cast<size_t>(field->DataSize()));
    return true;
  }

 protected:
  TRecBuf AllocRecordBuffer() override { return new Byte[fRecSize + sizeof(Integer) + 1](); }
  void FreeRecordBuffer(TRecBuf& buffer) override {
    delete[] buffer;
    buffer = nullptr;
  }
  TGetResult GetRecord(TRecBuf buffer, TGetMode mode, bool) override {
    switch (mode) {
      case gmNext:
        if (fCursor >= kRows - 1) { fCursor = kRows; return grEOF; }
        ++fCursor;
        break;
      case gmPrior:
        if (fCursor <= 0) { fCursor = -1; return grBOF; }
        --fCursor;
        break;
      case gmCurrent:
        if (fCursor < 0 || fCursor >= kRows) return grError;
    }
    std::memcpy(buffer, fRows.data() + static_cast<size_t>(fCursor) * fRecSize, fRecSize);
    std::memcpy(buffer + fRecSize, &fCursor, sizeof(Integer));
    buffer[fRecSize + sizeof(Integer)] = bfCurrent;
    return grOK;
  }
  void InternalOpen() override {
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(sizeof(Integer));
    fCursor = -1;
    fOpen = true;
  }
  void InternalClose() override {
    BindFields(false);
    fOpen = false;
  }
  void InternalInitFieldDefs() override {
    FieldDefs()->Clear();
    FieldDefs()->Add(u"Id", ftInteger);
    FieldDefs()->Add(u"Amount", ftFloat);
    FieldDefs()->Add(u"Name", ftString, 20);
  }
  bool IsCursorOpen() override { return fOpen; }
  void InternalFirst() override { fCursor = -1; }
  void InternalLast() override { fCursor = kRows; }
  void InternalGotoBookmark(void* bookmark) override { std::memcpy(&fCursor, bookmark, sizeof(Integer)); }
  void InternalSetToRecord(TRecBuf buffer) override { std::memcpy(&fCursor, buffer + fRecSize, sizeof(Integer)); }
  void GetBookmarkData(TRecBuf buffer, void* data) override { std::memcpy(data, buffer + fRecSize, sizeof(Integer)); }
  void SetBookmarkData(TRecBuf buffer, void* data) override { std::memcpy(buffer + fRecSize, data, sizeof(Integer)); }
  TBookmarkFlag GetBookmarkFlag(TRecBuf buffer) override {
    return static_cast<TBookmarkFlag>(buffer[fRecSize + sizeof(Integer)]);
  }
  void SetBookmarkFlag(TRecBuf buffer, TBookmarkFlag value) override { buffer[fRecSize + sizeof(Integer)] = value; }

 private:
  std::vector<Byte> fRows;
  size_t fRecSize;
  Integer fCursor = -1;
  bool fOpen = false;
};

struct TRow {
  Integer Id;
  double Amount;
  String Name;
};

// First to Eof, reading the three fields of every row.
void ReadEveryRow(benchmark::State& state, TDataSet* ds) {
  TField* id = ds->FieldByName(u"Id");
  TField* amount = ds->FieldByName(u"Amount");
  TField* name = ds->FieldByName(u"Name");
  for (auto _ : state) {
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    ds->First();
    while (!ds->Eof()) {
      sum += id->AsInteger();
      total += amount->AsFloat();
      chars += name->AsString().size();
      ds->Next();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DataSetFirstToEof(benchmark::State& state) {
  InitializeUnitsForProcess({SysSystemUnits(), SysDataUnits()});
  TOwned<TBenchDataSet> ds(New<TBenchDataSet>());
  ds->Open();
  ReadEveryRow(state, ds.get());
}
BENCHMARK(BM_DataSetFirstToEof)->Unit(benchmark::kMillisecond);

// The same with reads that copy each value out first.
void BM_DataSetFirstToEofCopying(benchmark::State& state) {
  InitializeUnitsForProcess({SysSystemUnits(), SysDataUnits()});
  TOwned<TBenchDataSet> ds(New<TBenchDataSet>());
  ds->InPlace = false;
  ds->Open();
  ReadEveryRow(state, ds.get());
}
BENCHMARK(BM_DataSetFirstToEofCopying)->Unit(benchmark::kMillisecond);

// The same walk seen by a data source and two links, windows of 1 and 20 records: each
// move shifts the data set's 20 buffers and reaches both links.
void BM_DataSetFirstToEofWithLinks(benchmark::State& state) {
  InitializeUnitsForProcess({SysSystemUnits(), SysDataUnits()});
  TOwned<TBenchDataSet> ds(New<TBenchDataSet>());
  TOwned<TDataSource> source(New<TDataSource>());
  TOwned<TDataLink> single(New<TDataLink>()), grid(New<TDataLink>());
  source->SetDataSet(ds.get());
  single->SetDataSource(source.get());
  grid->SetBufferCount(20);
  grid->SetVisualControl(true);
  grid->SetDataSource(source.get());
  ds->Open();
  ReadEveryRow(state, ds.get());
  // The links go before the source and the data set.
  grid.reset();
  single.reset();
}
BENCHMARK(BM_DataSetFirstToEofWithLinks)->Unit(benchmark::kMillisecond);

// Only the walk, for the split between navigation and field reads.
void BM_DataSetWalkOnly(benchmark::State& state) {
  InitializeUnitsForProcess({SysSystemUnits(), SysDataUnits()});
  TOwned<TBenchDataSet> ds(New<TBenchDataSet>());
  ds->Open();
  for (auto _ : state) {
    ds->First();
    while (!ds->Eof()) ds->Next();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataSetWalkOnly)->Unit(benchmark::kMillisecond);

void BM_VectorFirstToEnd(benchmark::State& state) {
  std::vector<TRow> rows;
  rows.reserve(kRows);
  for (Integer i = 0; i < kRows; ++i) rows.push_back(TRow{i, i * 0.25, u"Položka " + IntToStr(i)});
  for (auto _ : state) {
    Int64 sum = 0;
    double total = 0;
    size_t chars = 0;
    for (const TRow& r : rows) {
      sum += r.Id;
      total += r.Amount;
      // The same copy of the text a field read hands out.
      String copy = r.Name;
      benchmark::DoNotOptimize(copy.data());
      chars += copy.size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorFirstToEnd)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_DataSetFirstToEof, BM_VectorFirstToEnd);
PM_PEER_RATIO(BM_DataSetFirstToEofCopying, BM_VectorFirstToEnd);
PM_PEER_RATIO(BM_DataSetFirstToEofWithLinks, BM_VectorFirstToEnd);
}  // namespace
