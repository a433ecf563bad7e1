// Save and load of parameter trees through the persistent object stream.
#include <benchmark/benchmark.h>

#include "appservices/AppServicesUnits.h"
#include "persistence/PersistenceUnits.h"
#include "persistence/uParams.h"
#include "runtime/RuntimeUnits.h"
#include "sys/os/OsUnits.h"
#include "sys/system/Strings.h"

namespace {
void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

// 100,000 members of mixed types; valueChars > 0 gives every fourth member a string of
// that length (about 10 MB with 380).
TOwned<TPmParameters> BigTree(int valueChars) {
  TOwned<TPmParameters> root(New<TPmParameters>());
  const String text(static_cast<size_t>(valueChars), u'v');
  for (int i = 0; i < 100000; ++i) {
    const String name = u"Key" + IntToStr(i);
    switch (i % 4) {
      case 0: root->NewFromDataType(dtString, name)->SetAsString(valueChars ? text : name); break;
      case 1: root->NewFromDataType(dtInteger, name)->SetAsInteger(i * 31); break;
      case 2: root->NewFromDataType(dtBoolean, name)->SetAsBoolean(i % 3 == 0); break;
      default: root->NewFromDataType(dtFloat, name)->SetAsFloat(i / 7.0); break;
    }
  }
  return root;
}

// The driver's settings as its dialog saves them with the defaults.
TOwned<TPmParameters> DefaultSettings() {
  TOwned<TPmParameters> root(New<TPmParameters>());
  root->NewFromDataType(dtList, u"RollComboEdits");
  root->NewFromDataType(dtBoolean, u"SupportEncoding");
  root->NewFromDataType(dtInteger, u"ImportEncoding");
  root->NewFromDataType(dtInteger, u"ExportEncoding");
  root->NewFromDataType(dtBoolean, u"SupportDefaultImportFileName");
  root->NewFromDataType(dtString, u"DefaultImportFileName");
  root->NewFromDataType(dtBoolean, u"SupportExportSignature");
  root->NewFromDataType(dtInteger, u"StatementFileAfterProcess");
  root->NewFromDataType(dtString, u"StatementFileMoveToDirectory");
  for (const char16_t* k : {u"ExportPath", u"RunAfterExport", u"ImportPath", u"RunBeforeImport"})
    root->NewFromDataType(dtString, k);
  root->NewFromDataType(dtBoolean, u"TrimZeros")->SetAsBoolean(true);
  root->NewFromDataType(dtString, u"ShortAccountName");
  root->NewFromDataType(dtString, u"OutFileExtension")->SetAsString(u"CFD");
  root->NewFromDataType(dtString, u"OutFileExtensionF")->SetAsString(u"CFA");
  root->NewFromDataType(dtString, u"InFileExtension")->SetAsString(u"STA");
  root->NewFromDataType(dtInteger, u"DriverKind");
  return root;
}

TOwned<TPmParameters> TreeFor(int which) {
  return which == 0 ? DefaultSettings() : BigTree(which == 1 ? 0 : 380);
}

void BM_SaveTree(benchmark::State& state) {
  InitUnitsOnce();
  TOwned<TPmParameters> tree = TreeFor(static_cast<int>(state.range(0)));
  TOwned<TMemoryStream> stream(New<TMemoryStream>());
  for (auto _ : state) {
    stream->SetSize(0);
    tree->SaveToStream(stream.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetSize());
  state.counters["bytes"] = static_cast<double>(stream->GetSize());
}

void BM_LoadTree(benchmark::State& state) {
  InitUnitsOnce();
  TOwned<TBytesStream> stream(New<TBytesStream>(TreeFor(static_cast<int>(state.range(0)))->SaveToBytes()));
  TOwned<TPmParameters> tree(New<TPmParameters>());
  for (auto _ : state) {
    stream->SetPosition(0);
    tree->LoadFromStream(stream.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetSize());
  state.counters["bytes"] = static_cast<double>(stream->GetSize());
}
}  // namespace

// 0: the default settings blob; 1: 100,000 members; 2: 100,000 members, about 10 MB.
BENCHMARK(BM_SaveTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
