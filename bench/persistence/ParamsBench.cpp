// Save and load of parameter trees through the persistent object stream.
#include <benchmark/benchmark.h>
#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/variant.hpp>
#include <cereal/types/vector.hpp>

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>
#include <variant>
#include <vector>

#include "common/PeerRatio.h"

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

// The peer: the same tree as plain structs in cereal's binary archive.
struct TCerealParam {
  int32_t classId = 0;
  std::u16string name;
  uint8_t kind = 0;
  std::vector<TCerealParam> members;
  std::variant<std::monostate, std::u16string, int32_t, bool, double> value;
  template <class Archive>
  void serialize(Archive& ar) {
    ar(classId, name, kind, members, value);
  }
};

TCerealParam CerealBigTree(int valueChars) {
  TCerealParam root;
  root.members.resize(100000);
  const std::u16string text(static_cast<size_t>(valueChars), u'v');
  for (int i = 0; i < 100000; ++i) {
    TCerealParam& p = root.members[static_cast<size_t>(i)];
    p.name = u"Key" + IntToStr(i);
    p.classId = i % 4;
    switch (i % 4) {
      case 0: p.value = valueChars ? text : p.name; break;
      case 1: p.value = i * 31; break;
      case 2: p.value = i % 3 == 0; break;
      default: p.value = i / 7.0; break;
    }
  }
  return root;
}

// Reads from memory; writes to a string that keeps its capacity.
struct TMemoryReadBuf : std::streambuf {
  TMemoryReadBuf(const char* data, size_t size) {
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
  }
};
struct TStringWriteBuf : std::streambuf {
  std::string data;
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    data.append(s, static_cast<size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) data.push_back(static_cast<char>(c));
    return c;
  }
};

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

// Into a new tree each time, freed in the iteration as cereal's is: every member is made.
void BM_LoadNewTree(benchmark::State& state) {
  InitUnitsOnce();
  TOwned<TBytesStream> stream(New<TBytesStream>(TreeFor(static_cast<int>(state.range(0)))->SaveToBytes()));
  for (auto _ : state) {
    stream->SetPosition(0);
    TOwned<TPmParameters> tree(New<TPmParameters>());
    tree->LoadFromStream(stream.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetSize());
  state.counters["bytes"] = static_cast<double>(stream->GetSize());
}

void BM_CerealSaveTree(benchmark::State& state) {
  const TCerealParam tree = CerealBigTree(state.range(0) == 1 ? 0 : 380);
  TStringWriteBuf buf;
  for (auto _ : state) {
    buf.data.clear();
    std::ostream os(&buf);
    cereal::BinaryOutputArchive archive(os);
    archive(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.data.size()));
  state.counters["bytes"] = static_cast<double>(buf.data.size());
}

void BM_CerealLoadTree(benchmark::State& state) {
  TStringWriteBuf buf;
  {
    std::ostream os(&buf);
    cereal::BinaryOutputArchive archive(os);
    archive(CerealBigTree(state.range(0) == 1 ? 0 : 380));
  }
  for (auto _ : state) {
    TMemoryReadBuf in(buf.data.data(), buf.data.size());
    std::istream is(&in);
    cereal::BinaryInputArchive archive(is);
    TCerealParam tree;
    archive(tree);
    benchmark::DoNotOptimize(tree.members.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.data.size()));
  state.counters["bytes"] = static_cast<double>(buf.data.size());
}
}  // namespace

// 0: the default settings blob; 1: 100,000 members; 2: 100,000 members, about 10 MB.
BENCHMARK(BM_SaveTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadNewTree)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealSaveTree)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealLoadTree)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
PM_PEER_RATIO(BM_SaveTree, BM_CerealSaveTree);
PM_PEER_RATIO(BM_LoadTree, BM_CerealLoadTree);
PM_PEER_RATIO(BM_LoadNewTree, BM_CerealLoadTree);
