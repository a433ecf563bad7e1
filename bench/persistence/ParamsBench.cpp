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
// Times saving and loading trees of named, typed values, first through the library's own stream
// and then through cereal's binary archive. A benchmark's argument selects the tree, and BigTree
// and CerealBigTree fill theirs by the same pattern, so both sides carry equal names and values.
// The loads read bytes that were saved before the timed loop, and CheckLoaded saves the loaded
// tree again to compare it with them. The library's benchmarks call this initialization before
// they make their first tree; the cereal ones do not need it.
void InitUnitsOnce() {
  InitializeUnitsForProcess({SysSystemUnits(), SysOsUnits(), RuntimeUnits(), AppServicesUnits(), PersistenceUnits()});
}

// `members` members of mixed types; valueChars > 0 gives every fourth member a string of
// that length (about 10 MB with 380 and 100,000 members).
TOwned<TPmParameters> BigTree(int valueChars, int members) {
  TOwned<TPmParameters> root(New<TPmParameters>());
  const String text(static_cast<size_t>(valueChars), u'v');
  for (int i = 0; i < members; ++i) {
    const String name = u"Key" + IntToStr(i);
    // The kind follows the remainder by 4. With valueChars 0, Key4 holds the string "Key4", Key5
    // the integer 155, Key6 true (6 divides by 3) and Key7 the float 1.0.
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
  // Members made without a Set call keep the value they are created with; only four of the 19 are
  // given one. So small a tree shows the fixed cost of a save or load rather than the cost per
  // member.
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

// The peer: the same tree in cereal's binary archive, modelled as its users would model a
// flat list of named values: the variant's index is the member's type.
struct TCerealMember {
  std::u16string name;
  // The order of the alternatives is part of the stored form, because cereal writes the index
  // before the value: 0 string, 1 integer, 2 boolean, 3 double. It agrees with the i % 4 cases of
  // the builder.
  std::variant<std::u16string, int32_t, bool, double> value;
  template <class Archive>
  void serialize(Archive& ar) {
    // One function serves both directions, so the name and the value are read back in the order
    // they were written.
    ar(name, value);
  }
};
struct TCerealTree {
  std::vector<TCerealMember> members;
  template <class Archive>
  void serialize(Archive& ar) {
    ar(members);
  }
};

TCerealTree CerealBigTree(int valueChars, int members) {
  TCerealTree root;
  // Sized once up front, so the reference taken in the loop stays valid and no member is moved
  // while the tree is filled.
  root.members.resize(static_cast<size_t>(members));
  const std::u16string text(static_cast<size_t>(valueChars), u'v');
  for (int i = 0; i < members; ++i) {
    TCerealMember& p = root.members[static_cast<size_t>(i)];
    p.name = u"Key" + IntToStr(i);
    switch (i % 4) {
      case 0: p.value = valueChars ? text : p.name; break;
      // The expression's type selects the alternative: an int gives index 1, the comparison below
      // a bool at index 2, and the division by 7.0 a double at index 3.
      case 1: p.value = i * 31; break;
      case 2: p.value = i % 3 == 0; break;
      default: p.value = i / 7.0; break;
    }
  }
  return root;
}

// Reads from memory; writes to a string that keeps its capacity.
struct TMemoryReadBuf : std::streambuf {
  // The get area is the caller's memory itself, without a copy, so the bytes must outlive the
  // buffer. setg wants a non-const pointer, but the memory is only read. At the end the base class
  // reports end of file.
  TMemoryReadBuf(const char* data, size_t size) {
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
  }
};
struct TStringWriteBuf : std::streambuf {
  std::string data;
  // Reports all n characters as written; cereal's binary archive compares this count with what it
  // asked for and throws if they differ.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    data.append(s, static_cast<size_t>(n));
    return n;
  }
  // No put area is ever set, so single characters arrive here while blocks go through xsputn.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) data.push_back(static_cast<char>(c));
    return c;
  }
};

// 0: the default settings blob; 1: 100,000 members; 2: 100,000 members, about 10 MB;
// 3: 10,000 members.
int MembersFor(int which) { return which == 3 ? 10000 : 100000; }
// Only every fourth member is a string, so 380 characters in 25,000 of them give 9.5 million, most
// of the roughly 10 MB.
int CharsFor(int which) { return which == 2 ? 380 : 0; }
TOwned<TPmParameters> TreeFor(int which) {
  return which == 0 ? DefaultSettings() : BigTree(CharsFor(which), MembersFor(which));
}
// Has no case for the default settings: 0 would build the 100,000 members of 1, which is why the
// cereal benchmarks are registered from 1 on.
TCerealTree CerealTreeFor(int which) { return CerealBigTree(CharsFor(which), MembersFor(which)); }

std::string CerealBytes(const TCerealTree& tree) {
  TStringWriteBuf buf;
  std::ostream os(&buf);
  cereal::BinaryOutputArchive archive(os);
  archive(tree);
  // The binary archive passes its output straight to the stream buffer, so the string is complete
  // here and can be moved out before the archive and the stream are destroyed.
  return std::move(buf.data);
}

// Both sides' loads are checked once: the loaded tree writes the bytes it was read from.
void CheckLoaded(benchmark::State& state, TPmParameters& tree, const TBytes& source) {
  // Rests on equal trees saving to equal bytes. A difference marks the benchmark as failed and
  // lets the other benchmarks run.
  if (tree.SaveToBytes() != source) state.SkipWithError("the loaded tree differs");
}
void CheckLoaded(benchmark::State& state, const TCerealTree& tree, const std::string& source) {
  if (CerealBytes(tree) != source) state.SkipWithError("the loaded tree differs");
}

void BM_SaveTree(benchmark::State& state) {
  InitUnitsOnce();
  TOwned<TPmParameters> tree = TreeFor(static_cast<int>(state.range(0)));
  TOwned<TMemoryStream> stream(New<TMemoryStream>());
  tree->SaveToStream(stream.get());  // both sides write into room they already have
  for (auto _ : state) {
    // Emptied before every save, so the size read after the loop is that of one save and not a
    // sum.
    stream->SetSize(0);
    tree->SaveToStream(stream.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetSize());
  state.counters["bytes"] = static_cast<double>(stream->GetSize());
}

// Into the same tree each time: the members read before are reused.
void BM_LoadTree(benchmark::State& state) {
  InitUnitsOnce();
  const TBytes source = TreeFor(static_cast<int>(state.range(0)))->SaveToBytes();
  TOwned<TBytesStream> stream(New<TBytesStream>(source));
  TOwned<TPmParameters> tree(New<TPmParameters>());
  for (auto _ : state) {
    // The previous load left the position at the end, so each pass has to rewind.
    stream->SetPosition(0);
    tree->LoadFromStream(stream.get());
  }
  // Runs after the last pass, outside the timing, so it also shows that repeated loads into one
  // tree leave no surplus members.
  CheckLoaded(state, *tree, source);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetSize());
  state.counters["bytes"] = static_cast<double>(stream->GetSize());
}

// Into a new tree each time, freed in the iteration as cereal's is: every member is made.
void BM_LoadNewTree(benchmark::State& state) {
  InitUnitsOnce();
  const TBytes source = TreeFor(static_cast<int>(state.range(0)))->SaveToBytes();
  TOwned<TBytesStream> stream(New<TBytesStream>(source));
  bool checked = false;
  for (auto _ : state) {
    stream->SetPosition(0);
    // Made inside the loop, so both creating the members and freeing them at the end of the pass
    // are timed.
    TOwned<TPmParameters> tree(New<TPmParameters>());
    tree->LoadFromStream(stream.get());
    // The tree is gone when the pass ends, so the check has to happen inside the loop. It is done
    // in the first pass only, with the clock stopped.
    if (!checked) {
      state.PauseTiming();
      CheckLoaded(state, *tree, source);
      checked = true;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream->GetSize());
  state.counters["bytes"] = static_cast<double>(stream->GetSize());
}

void BM_CerealSaveTree(benchmark::State& state) {
  const TCerealTree tree = CerealTreeFor(static_cast<int>(state.range(0)));
  TStringWriteBuf buf;
  // A first save outside the timing gives the string its full size, so the timed passes need not
  // grow it.
  buf.data = CerealBytes(tree);
  for (auto _ : state) {
    buf.data.clear();
    std::ostream os(&buf);
    cereal::BinaryOutputArchive archive(os);
    archive(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buf.data.size()));
  state.counters["bytes"] = static_cast<double>(buf.data.size());
}

void CerealLoad(const std::string& bytes, TCerealTree& tree) {
  TMemoryReadBuf in(bytes.data(), bytes.size());
  std::istream is(&in);
  cereal::BinaryInputArchive archive(is);
  archive(tree);
}

// Into the same tree each time: cereal resizes the member vector and reads into the
// strings it holds.
void BM_CerealLoadTree(benchmark::State& state) {
  const std::string bytes = CerealBytes(CerealTreeFor(static_cast<int>(state.range(0))));
  // Declared outside the loop: the first pass fills an empty tree, and later ones read over the
  // members already there.
  TCerealTree tree;
  for (auto _ : state) {
    CerealLoad(bytes, tree);
    benchmark::DoNotOptimize(tree.members.data());
  }
  CheckLoaded(state, tree, bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_CerealLoadNewTree(benchmark::State& state) {
  const std::string bytes = CerealBytes(CerealTreeFor(static_cast<int>(state.range(0))));
  bool checked = false;
  for (auto _ : state) {
    // The counterpart of BM_LoadNewTree: the tree's construction and destruction belong to the
    // measured time.
    TCerealTree tree;
    CerealLoad(bytes, tree);
    benchmark::DoNotOptimize(tree.members.data());
    if (!checked) {
      state.PauseTiming();
      CheckLoaded(state, tree, bytes);
      checked = true;
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
}  // namespace

// The arguments: see TreeFor. Fresh trees are paired with fresh, reused with reused.
BENCHMARK(BM_SaveTree)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTree)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadNewTree)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealSaveTree)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealLoadTree)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CerealLoadNewTree)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
// Argument 0 of the save and the reused load has no cereal counterpart, so only arguments 1 to 3
// exist on both sides.
PM_PEER_RATIO(BM_SaveTree, BM_CerealSaveTree);
PM_PEER_RATIO(BM_LoadTree, BM_CerealLoadTree);
PM_PEER_RATIO(BM_LoadNewTree, BM_CerealLoadNewTree);
