// The platform grid copies all 100,000 marked rows x 8 columns (two each of strings,
// integers, floats with "#,##0.00" and date-times) of a data data set as tab-separated text
// into a string list (SaveDataToStrings). The peer formats the same values from a plain
// vector, with the same number and date functions, into the same text in one std::u16string.
// The two texts are compared once before timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "appservices/AppServicesUnits.h"
#include "backend/BackendUnits.h"
#include "businessobjects/BusinessObjectsUnits.h"
#include "common/PeerRatio.h"
#include "controls/ControlsUnits.h"
#include "datasets/DataSetsUnits.h"
#include "datasets/support/ItemsDataSet.h"
#include "dbgrids/DBGridsUnits.h"
#include "dbgrids/uPmDBGrid.h"
#include "editors/EditorsUnits.h"
#include "grids/GridsUnits.h"
#include "persistence/PersistenceUnits.h"
#include "runtime/RuntimeUnits.h"
#include "runtime/iZOZFloats.h"
#include "sys/data/DataSource.h"
#include "sys/data/DataUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/DateUtils.h"
#include "sys/system/Format.h"
#include "sys/system/FormatSettings.h"
#include "sys/system/StringList.h"
#include "sys/vcl/VclUnits.h"
#include "sys/vcl/backend/GuiBackend.h"

namespace dbgridcopybench {

// Times a grid turning all its marked rows into tab-separated text against a plain loop that
// builds the same text from a vector. One pass fills the data set and the vector with the same
// rows, and the grid gets its columns from a list of names that also gives the peer its header.
// Before either side is timed, both texts are built once and compared, and a difference ends the
// process. The timings thus stand for equal work, and a change to the fields or formats has to be
// made on both sides.
constexpr Integer kRows = 100000;

struct TCopyRow {
  String Id, Name, Code;
  Integer Qty, Stock;
  double Price, Rate;
  TDateTime Created, Due;
};

// Row 3 gives Id 0000000004, a name ending in "23757" with its quotes, Qty 93, Stock -22 and Price
// 3.75. The quotes in the name make both sides double them, and Stock runs from -25 to 24 so that
// negative numbers occur. Created is a whole day while Due adds half a day, so date-times with and
// without a time of day are formatted.
TCopyRow CopyRowAt(Integer i) {
  return {Format(u"%.10d", {i + 1}), u"Položka \"" + IntToStr(i * 7919 % kRows) + u"\"", u"K" + IntToStr(i % 977),
          i * 31 % 1000, i % 50 - 25, i * 1.25, (i % 100) / 7.0, TDateTime(45000.0 + i % 3000),
          TDateTime(46000.0 + i % 500 + 0.5)};
}

struct TCopyBench {
  std::vector<TCopyRow> Rows;
  TItemsDataSet* Data = nullptr;
  TDataSource* Source = nullptr;
  TPmDBGrid* Grid = nullptr;
};

// The order here sets the grid's columns and the peer's header, but PeerText writes the row values
// in hand-written order. A field moved here must be moved there too, or CheckSameText aborts.
const Char* const kCopyFields[] = {u"Name", u"Code", u"Qty", u"Stock", u"Price", u"Rate", u"Created", u"Due"};

// Built on the first call and kept for the whole process; CheckSameText makes that call before any
// timing.
TCopyBench& Bench() {
  static TCopyBench b = [] {
    InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), SysDataUnits(), SysVclUnits(), RuntimeUnits(),
                               AppServicesUnits(), PersistenceUnits(), BackendUnits(), ControlsUnits(),
                               BusinessObjectsUnits(), DataSetsUnits(), EditorsUnits(), GridsUnits(),
                               DBGridsUnits()});
    SetGuiBackend(CreateHeadlessBackend());
    TCopyBench r;
    r.Data = New<TItemsDataSet>();
    r.Data->Describe(u"Name", dtString, 40);
    r.Data->Describe(u"Code", dtString, 10);
    r.Data->Describe(u"Qty", dtInteger);
    r.Data->Describe(u"Stock", dtInteger);
    r.Data->Describe(u"Price", dtFloat);
    r.Data->Describe(u"Rate", dtFloat);
    r.Data->Describe(u"Created", dtDateTime);
    r.Data->Describe(u"Due", dtDateTime);
    r.Rows.reserve(kRows);
    r.Data->Rows.reserve(kRows);
    for (Integer i = 0; i < kRows; ++i) {
      const TCopyRow row = CopyRowAt(i);
      r.Rows.push_back(row);
      r.Data->AddRow(row.Id, {{u"Name", Variant(row.Name)},
                              {u"Code", Variant(row.Code)},
                              {u"Qty", Variant(row.Qty)},
                              {u"Stock", Variant(row.Stock)},
                              {u"Price", Variant(row.Price)},
                              {u"Rate", Variant(row.Rate)},
                              {u"Created", Variant(row.Created)},
                              {u"Due", Variant(row.Due)}});
    }
    r.Data->Open();
    // The fields are looked up once the data set is open. The cast is unchecked, so it holds only
    // while the column is described as a numeric type.
    static_cast<TNumericField*>(r.Data->FieldByName(u"Price"))->SetDisplayFormat(u"#,##0.00");
    static_cast<TNumericField*>(r.Data->FieldByName(u"Rate"))->SetDisplayFormat(u"#,##0.00");
    r.Source = New<TDataSource>(nullptr);
    r.Source->SetDataSet(r.Data);
    r.Grid = New<TPmDBGrid>();
    r.Grid->SetMultiSelect(true);
    r.Grid->SetDataSource(r.Source);
    // Clearing first leaves exactly the eight columns added below, in the order of kCopyFields.
    r.Grid->Columns()->Clear();
    for (const Char* name : kCopyFields) {
      auto* column = static_cast<TPmColumn*>(r.Grid->Columns()->Add());
      column->SetFieldName(name);
      column->Title()->SetCaption(name);
    }
    return r;
  }();
  return b;
}

// Wraps the value in quotes, doubles each quote inside it and adds the separating tab. A value of
// a"b becomes "a""b" and a tab; an empty value becomes two quotes and a tab.
void AppendQuoted(std::u16string& AText, const String& AValue) {
  AText += u'"';
  for (Char c : AValue) {
    if (c == u'"') AText += u'"';
    AText += c;
  }
  AText += u"\"\t";
}

// The peer: the same values, the same functions, one string.
std::u16string PeerText(const std::vector<TCopyRow>& ARows) {
  const TFormatSettings& fs = FormatSettings();
  std::u16string text;
  for (const Char* name : kCopyFields) text += String(name) + u"\t";
  // Drops the tab after the last caption, as the header has no closing separator.
  text.pop_back();
  text += u"\r\n";
  for (const TCopyRow& row : ARows) {
    AppendQuoted(text, row.Name);
    AppendQuoted(text, row.Code);
    text += ZOZFloat::FormatFloat(String(), row.Qty, String()) + u"\t";
    text += ZOZFloat::FormatFloat(String(), row.Stock, String()) + u"\t";
    // The pattern has no comma although the field's display format has one: row 1000's price of
    // 1250 is written with its four digits together. The comparison with the grid's text holds the
    // two to the same result.
    text += ZOZFloat::FormatFloat(u"##0.00", row.Price, String()) + u"\t";
    text += ZOZFloat::FormatFloat(u"##0.00", row.Rate, String()) + u"\t";
    AppendQuoted(text, FormatDateTime(u"c", row.Created, fs));
    // The last column also leaves a tab, which the loop below removes. This value ends in a quote,
    // so nothing but the separator goes.
    AppendQuoted(text, FormatDateTime(u"c", row.Due, fs));
    while (!text.empty() && text.back() == u'\t') text.pop_back();
    text += u"\r\n";
  }
  return text;
}

String GridText(TCopyBench& b) {
  TStringList out;
  b.Grid->SelectAll();
  b.Grid->SaveDataToStrings(false, 1, false, false, 0, &out);
  // The whole text is expected as a single list item. Any other count returns an empty string,
  // which cannot equal the peer's text with its header, so the check fails.
  return out.Count() == 1 ? out.Strings(0) : String();
}

// The static local makes the comparison run once, whichever benchmark comes first.
void CheckSameText() {
  static bool checked = [] {
    TCopyBench& b = Bench();
    const String ours = GridText(b), peer = PeerText(b.Rows);
    if (ours != peer) {
      size_t at = 0;
      while (at < ours.size() && at < peer.size() && ours[at] == peer[at]) ++at;
      // Prints 80 characters from 40 before the first difference: at 100 the excerpt starts at 60,
      // at 10 it starts at 0. The start never exceeds the shorter text's length, even if one text
      // is a prefix of the other, so both substr calls stay in range.
      const size_t from = at > 40 ? at - 40 : 0;
      std::fprintf(stderr, "DBGridCopyBench: the grid's text and the peer's differ at %zu:\n%s\n%s\n", at,
                   StringToUTF8(ours.substr(from, 80)).c_str(), StringToUTF8(peer.substr(from, 80)).c_str());
      std::abort();
    }
    return true;
  }();
  (void)checked;
}

void BM_GridSaveDataToStrings(benchmark::State& state) {
  CheckSameText();
  TCopyBench& b = Bench();
  TStringList out;
  size_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The marking is renewed for each pass with the clock stopped, so only the copying is
    // measured.
    b.Grid->SelectAll();
    state.ResumeTiming();
    b.Grid->SaveDataToStrings(false, 1, false, false, 0, &out);
    size = out.Strings(0).size();
  }
  state.counters["chars"] = static_cast<double>(size);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridSaveDataToStrings)->Unit(benchmark::kMillisecond);

void BM_VectorToTSVString(benchmark::State& state) {
  CheckSameText();
  TCopyBench& b = Bench();
  size_t size = 0;
  for (auto _ : state) {
    // A new string each time, so the allocations of its growth count as part of the peer's work.
    std::u16string text = PeerText(b.Rows);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // Counts UTF-16 units, like the grid's counter of the same name, so the two can be set side by
  // side.
  state.counters["chars"] = static_cast<double>(size);
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_VectorToTSVString)->Unit(benchmark::kMillisecond);
PM_PEER_RATIO(BM_GridSaveDataToStrings, BM_VectorToTSVString);

}  // namespace dbgridcopybench
