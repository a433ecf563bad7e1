/*
 * Checks how profile results are written to a file and read back. The expected bytes are built by
 * hand with small record helpers, independent of the writer under test, and nested as the file
 * nests them: call data in statistics, statistics in a list, a list in a block, three blocks
 * between a header and a trailer. Recordings are replayed through a fake host to get real outputs,
 * which are saved, loaded and compared in figures and bytes. The remaining tests feed older
 * versions and damaged files and check which error is raised.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "ProfilerFixture.h"
#include "profiler/uMethodStatistics.h"
#include "profiler/uMethodsCollection.h"
#include "runtime/iZOZFiles.h"
#include "runtime/iZOZStreams.h"
#include "sys/system/FileSystem.h"
#include "sys/system/Streams.h"

namespace {

using namespace proftest;

// Little-endian records written by hand.
struct TRec {
  std::vector<Byte> b;
  // The builders return the record itself, so that fields can be chained in file order.
  TRec& u8(Byte v) {
    b.push_back(v);
    return *this;
  }
  TRec& i32(int32_t v) {
    // The cast to unsigned comes before the shift, so negative values give their two's complement
    // bytes: -1 becomes four times 0xFF, low byte first.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<Byte>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  TRec& i64(int64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<Byte>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  TRec& text(const std::string& s) {
    // The length counts bytes, not characters: "BO" becomes 2, 0, 0, 0, 'B', 'O'.
    i32(static_cast<int32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  TRec& add(const TRec& r) {
    b.insert(b.end(), r.b.begin(), r.b.end());
    return *this;
  }
};

TRec CallData(Byte version, const std::string& method, uint32_t thread = 1) {
  TRec r;
  r.u8(version).text("BO").text("T").text(method);
  // Thread ids exist from version 2 on. Version 3 gets one too, so such a record differs from a
  // valid one in its version byte alone.
  if (version >= 2) r.i32(static_cast<int32_t>(thread));
  return r;
}
TRec List(std::vector<TRec> entries, Byte version = 1) {
  TRec r;
  // The count comes from the entries and is therefore right. Cases with a wrong count build their
  // list by hand.
  r.u8(version).i32(static_cast<int32_t>(entries.size()));
  for (const TRec& e : entries) r.add(e);
  return r;
}
TRec Stats(const TRec& callData, int32_t calls, int64_t total, const TRec& children, Byte version = 1, Byte groupBy = 0) {
  TRec r;
  // The total also stands for the shortest and longest call, which is true for a single call. The
  // figure after the children is the time spent in them and is left at 0 here, so the method's own
  // time equals its total.
  r.u8(version).add(callData).i32(calls).i64(total).i64(total).i64(total).add(children).i64(0).u8(groupBy);
  return r;
}
TRec Block(const TRec& list, int64_t frequency = 1000, Byte version = 2) {
  TRec r;
  r.u8(version);
  // The frequency is written for version 2 alone; with another version the argument has no effect.
  if (version == 2) r.i64(frequency);
  return r.add(list);
}
TRec File(const TRec& b1, const TRec& b2, const TRec& b3, const std::string& header = "Ostrel profiler",
          const std::string& trailer = "EOF") {
  // The three blocks are the grouping levels in order: area with class and method, area with
  // method, area.
  return TRec().text(header).add(b1).add(b2).add(b3).text(trailer);
}

struct ProfileFileTest : ::testing::Test {
  // The framework makes a new fixture for each test, so frequency and events set on the host do
  // not reach the next test.
  IPtr<TFakeProfilerHost> host{New<TFakeProfilerHost>()};
  IPtr<IPmProfilingHandler> Handler() { return IPtr<IPmProfilingHandler>(host.get()); }

  TPmProfileOutputs Load(const std::vector<Byte>& bytes) {
    TOwned<TBytesStream> s = NewOwned<TBytesStream>(TBytes(bytes.begin(), bytes.end()));
    // The name reaches the reader just for its error message, which is why the refusals below
    // mention x.op.
    return CFxProfilerOutputStatistic::LoadOutputs(Handler(), s.get(), u"x.op");
  }
  std::vector<Byte> Save(const TPmProfileOutputs& outputs) {
    TOwned<TMemoryStream> m = NewOwned<TMemoryStream>();
    CFxProfilerOutputStatistic::SaveOutputs(m.get(), outputs);
    return Bytes(m.get());
  }
};

// On thread 1, Save runs from 2 to 5 inside a Load from 0 to 10, and a Load of another class
// follows, so that grouping without the class has entries to merge. Thread 2 enters Open twice and
// leaves it once, which covers recursion and a call still open at the end.
const std::vector<TProfEvent> kRecording = {
    {'E', 1, "BO", "T1", "Load", 0},  {'E', 1, "BO", "T2", "Save", 2},  {'X', 1, "BO", "T2", "Save", 5},
    {'X', 1, "BO", "T1", "Load", 10}, {'E', 1, "BO", "T2", "Load", 20}, {'X', 1, "BO", "T2", "Load", 24},
    {'E', 2, "DT", "X", "Open", 30},  {'E', 2, "DT", "X", "Open", 31},  {'X', 2, "DT", "X", "Open", 33},
};

TEST_F(ProfileFileTest, WrittenAndReadBackEqualAtAllLevels) {
  // Differs from the host's default of 1000000, so the value checked after loading must be the one
  // written.
  host->Frequency = 3579545;
  // The same recording replayed and regrouped in memory, for comparison.
  TOutputs expected;
  expected.Levels[0] = Replay(host, kRecording);
  for (TPmOutputGroupBy level : {ogbAreaMethod, ogbArea}) {
    expected.Levels[level] = CFxProfilerOutputStatistic::New(Handler());
    // The upper levels are regrouped from level 0, not from the events, which the first replay has
    // used up.
    AsIntf<IPmExportStatistics>(expected.Levels[0])->ExportStatistics(expected.Levels[level], level);
  }

  // The process id in the name keeps test runs going on at the same time from sharing a file.
  const std::string path = (std::filesystem::temp_directory_path() / ("profile-" + std::to_string(getpid()) + ".op")).string();
  // Filled again, because the replay above emptied the list.
  host->Events = kRecording;
  CFxProfilerOutputStatistic::SaveToFile(Handler(), S(path.c_str()));
  EXPECT_TRUE(host->Events.empty());  // the recording was replayed

  host->Frequency = 1;  // a file of version 2 brings its own
  TOutputs read;
  read.Levels = CFxProfilerOutputStatistic::LoadFromFile(Handler(), S(path.c_str()));
  for (size_t level = 0; level < 3; ++level) {
    EXPECT_EQ(AllFigures(read.List(level)), AllFigures(expected.List(level))) << level;
    EXPECT_EQ(read.Levels[level]->GetPerformanceFrequency(), 3579545);
    // Relies on the grouping values being 0, 1 and 2, the same as the places of the blocks.
    for (Integer i = 0; i < read.List(level)->GetCount(); ++i)
      EXPECT_EQ(read.List(level)->GetItem(i)->GetGroupBy(), static_cast<TPmOutputGroupBy>(level));
  }
  // The class is missing at this level, and the area's full name, as the host's area gives it,
  // stands in its place.
  EXPECT_EQ(read.List(1)->GetItem(0)->GetDisplayMethod(), u"BO.BusinessObject.Load");
  TOwned<TNRLMemoryStream> file = NewOwned<TNRLMemoryStream>();
  file->LoadFromFile(S(path.c_str()));
  // Loading and saving again must lose nothing, down to the byte.
  EXPECT_EQ(Save(read.Levels), Bytes(file.get()));  // the window's writer gives the same bytes
  EXPECT_EQ(Save(expected.Levels), Bytes(file.get()));
  std::filesystem::remove(path);
}

TEST_F(ProfileFileTest, RecordLayoutByteForByte) {
  host->Frequency = 1000;
  TOutputs outputs;
  // A runs from 10 to 20 and B inside it from 11 to 13, so A has a total of 10 with 2 of it in
  // children, and B has 2.
  outputs.Levels[0] = Replay(host, {{'E', 7, "BO", "T", "A", 10}, {'E', 7, "BO", "T", "B", 11}, {'X', 7, "BO", "T", "B", 13},
                                    {'X', 7, "BO", "T", "A", 20}});
  TOwned<TMemoryStream> m = NewOwned<TMemoryStream>();
  AsIntf<IPmProfilerStream>(outputs.Levels[0])->SaveToStream(m.get());
  auto child = [](const std::string& method, int64_t t) {
    TRec r;
    return r.u8(1).add(CallData(2, method, 7)).i32(1).i64(t).i64(t).i64(t).add(List({})).i64(0).u8(0);
  };
  TRec a;
  a.u8(1).add(CallData(2, "A", 7)).i32(1).i64(10).i64(10).i64(10).add(List({child("B", 2)})).i64(2).u8(0);
  // B is written twice: as a child of A and as an entry of its own.
  EXPECT_EQ(Bytes(m.get()), Block(List({a, child("B", 2)})).b);
  // Pins the helper to literal bytes, so that a mistake shared by helper and writer cannot go
  // unseen.
  EXPECT_EQ(CallData(2, "A", 7).b, (std::vector<Byte>{2, 2, 0, 0, 0, 'B', 'O', 1, 0, 0, 0, 'T', 1, 0, 0, 0, 'A', 7, 0, 0, 0}));
  // The frame takes all three levels; two of them are empty outputs.
  outputs.Levels[1] = CFxProfilerOutputStatistic::New(Handler());
  outputs.Levels[2] = CFxProfilerOutputStatistic::New(Handler());
  std::vector<Byte> frame = Save(outputs.Levels);
  const std::vector<Byte> head = TRec().text("Ostrel profiler").b, tail = TRec().text("EOF").b;
  // Just the ends of the frame are compared, since the block's layout is checked above.
  EXPECT_TRUE(std::equal(head.begin(), head.end(), frame.begin()));
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), frame.rbegin()));
}

TEST_F(ProfileFileTest, CallDataVersions) {
  struct {
    TRec record;
    const char* method;
    Cardinal thread;
  } cases[] = {{CallData(2, "Load", 2300), "Load", 2300}, {CallData(1, "Load"), "Load", 42}};
  for (auto& c : cases) {
    // Created with thread 42: a version 2 record replaces it with 2300, while a version 1 record
    // has no thread and leaves 42.
    IPtr<TPmProfilerMathodCallData> cd(New<TPmProfilerMathodCallData>(u"", u"", u"", 42));
    TOwned<TBytesStream> s = NewOwned<TBytesStream>(TBytes(c.record.b.begin(), c.record.b.end()));
    cd->LoadFromStream(s.get());
    EXPECT_EQ(s->GetPosition(), s->GetSize());  // version 1 reads no thread id
    EXPECT_EQ(cd->GetMethod(), S(c.method));
    EXPECT_EQ(cd->GetThreadID(), c.thread);
  }
  // A version-1 block keeps the running profiler's frequency.
  host->Frequency = 777;
  TOutputs read;
  // The first block is of version 1 and the others of version 2, so frequencies must be kept per
  // level: 777 from the host for the first, 1000 from the file for the second.
  read.Levels = Load(File(Block(List({Stats(CallData(1, "A"), 1, 5, List({}))}), 0, 1), Block(List({})), Block(List({}))).b);
  EXPECT_EQ(read.Levels[0]->GetPerformanceFrequency(), 777);
  EXPECT_EQ(read.Levels[1]->GetPerformanceFrequency(), 1000);
  // Thread 0 is what a version 1 entry gets when the list reader creates its call data.
  EXPECT_EQ(Figures(read.List(0)->GetItem(0)), "BO.T.A@0 n=1 t=5 min=5 max=5 own=5");
}

TEST_F(ProfileFileTest, RefusesWhatIsNoProfile) {
  const TRec empty = Block(List({}));
  const TRec one = Block(List({Stats(CallData(2, "A"), 1, 5, List({Stats(CallData(2, "B"), 1, 2, List({}))}))}));
  // C sits two levels below A, one deeper than the nesting that is accepted in the case named one.
  const TRec grandchild = Block(List({Stats(
      CallData(2, "A"), 1, 5, List({Stats(CallData(2, "B"), 1, 2, List({Stats(CallData(2, "C"), 1, 1, List({}))}))}))}));
  // The last 20 bytes are the 7 of the trailer and 13 of the 14 in the empty third block, so the
  // cut file ends right after that block's version byte.
  const std::vector<Byte> good = File(one, empty, empty).b;
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    // True where a version byte is the thing that is wrong; such files raise EProfilerDataVersion
    // with its own message, the others the message that names the file.
    bool versionError;
  } cases[] = {
      {"wrong header", File(empty, empty, empty, "Ostrel profilex").b, false},
      {"wrong trailer", File(empty, empty, empty, "Ostrel profiler", "EOX").b, false},
      {"no trailer", TRec().text("Ostrel profiler").add(empty).add(empty).add(empty).b, false},
      {"header longer than the file", {0xFF, 0xFF, 0xFF, 0x0F, 'O'}, false},
      {"cut after the second block", TRec().text("Ostrel profiler").add(one).add(empty).b, false},
      {"cut inside a record", std::vector<Byte>(good.begin(), good.end() - 20), false},
      {"a zero frequency", File(Block(List({}), 0), empty, empty).b, false},
      {"a negative frequency", File(Block(List({}), -5), empty, empty).b, false},
      {"a negative count", File(Block(TRec().u8(1).i32(-1)), empty, empty).b, false},
      {"a count beyond the bytes left", File(Block(TRec().u8(1).i32(0x7FFFFFFF)), empty, empty).b, false},
      {"children below children", File(grandchild, empty, empty).b, false},
      {"a grouping byte out of range", File(Block(List({Stats(CallData(2, "A"), 1, 5, List({}), 1, 3)})), empty, empty).b,
       false},
      {"one method twice", File(Block(List({Stats(CallData(2, "A"), 1, 5, List({})), Stats(CallData(2, "A"), 1, 5, List({}))})),
                                empty, empty).b,
       false},
      {"block version 3", File(Block(List({}), 1000, 3), empty, empty).b, true},
      {"block version 0", File(Block(List({}), 1000, 0), empty, empty).b, true},
      {"list version 2", File(Block(List({}, 2)), empty, empty).b, true},
      {"statistics version 2", File(Block(List({Stats(CallData(2, "A"), 1, 5, List({}), 2)})), empty, empty).b, true},
      {"call data version 3", File(Block(List({Stats(CallData(3, "A"), 1, 5, List({}))})), empty, empty).b, true},
  };
  {
    TOutputs ok;
    // Proves the helpers build a readable file, so the refusals below come from the damage and not
    // from the frame.
    ok.Levels = Load(good);  // the untouched file reads
    EXPECT_EQ(ok.List(0)->GetCount(), 1);
  }
  for (const Case& c : cases) {
    try {
      TOutputs read;
      // The outputs belong to read, so they are disposed even if a damaged file should load.
      read.Levels = Load(c.bytes);
      ADD_FAILURE() << c.name;
    } catch (const EProfilerDataVersion& e) {
      // Handlers are tried in order, so the version error has to be listed ahead of the general
      // one.
      EXPECT_TRUE(c.versionError) << c.name;
      EXPECT_EQ(e.Message(), u"Data nejsou konzistentní.");
    } catch (const EProfiler& e) {
      EXPECT_FALSE(c.versionError) << c.name;
      EXPECT_EQ(e.Message(), u"Zdá se, že soubor x.op neobsahuje profilovací údaje.") << c.name;
    }
  }
}

// A profile file that is missing or holds no profile is named as this machine writes it,
// though the system keeps its path with "\\".
TEST_F(ProfileFileTest, FileErrorsNameThePathInThisMachinesForm) {
  const std::string posix =
      (std::filesystem::temp_directory_path() / ("noprofile-" + std::to_string(getpid()) + ".op")).string();
  const String kept = FromPosixPath(posix);
  ASSERT_EQ(kept.find(u'/'), String::npos);
  {
    // The inner scope closes the file before it is opened for reading.
    TOwned<TFileStream> f = NewOwned<TFileStream>(kept, fmCreate);
    // The first four bytes, "not ", read as a length give 0x20746F6E, far more than the 13 bytes
    // there are.
    f->WriteBuffer("not a profile", 13);
  }
  try {
    CFxProfilerOutputStatistic::LoadFromFile(Handler(), kept);
    ADD_FAILURE() << "read";
  } catch (const EProfiler& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "Zdá se, že soubor " + posix + " neobsahuje profilovací údaje.");
  }
  std::filesystem::remove(posix);
  try {
    // A missing file is reported by the stream, not as a file without a profile, and its path too
    // is shown with "/".
    CFxProfilerOutputStatistic::LoadFromFile(Handler(), u"\\nonexistent\\profile.op");
    ADD_FAILURE() << "read";
  } catch (const EStreamError& e) {
    EXPECT_EQ(StringToUTF8(e.Message()), "Cannot open file \"/nonexistent/profile.op\". No such file or directory");
  }
}

}  // namespace
