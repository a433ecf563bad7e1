/*
 * Tests the store that keeps profiling events as a byte stream next to a registry of methods. A
 * method is first registered under an id, enter and exit events are then appended with that id,
 * and ExportStatistics resolves the ids again while it replays the stream. A finished replay
 * empties both stream and registry, while a failed one leaves both as they were. The temporary
 * file behind the default store and the size limit of the memory store are tested too.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include <gtest/gtest.h>

#include "ProfilerFixture.h"
#include "RecordingFixture.h"
#include "profiler/uProfilerDataStore.h"
#include "profiler/uProfilerFunc.h"
#include "profiler/uWriteBufferedStream.h"
#include "sys/system/FileSystem.h"

namespace {

using proftest::TLogOutput;
using proftest::TMemoryStore;

template <class TStore = TPmProfilerDataStore>
IPtr<TStore> NewStore() {
  // Init and then PrepareStream must run before the first event is written. The default type
  // records to a temporary file; tests that need no file pass TMemoryStore.
  IPtr<TStore> s(New<TStore>());
  s->Init();
  s->PrepareStream();
  return s;
}

std::vector<Byte> Recorded(TPmProfilerDataStore* s) { return proftest::Bytes(s->ReadableStream()); }

Integer Registered(TPmProfilerDataStore* s) { return AsIntf<IPmHashListInternals>(s->GetMethodsList())->GetCount(); }

TEST(DataStore, RecordBytes) {
  auto store = NewStore<TMemoryStore>();
  Cardinal id = store->GetMethodID(u"BO", u"TFoo", u"Load", 2300);
  EXPECT_EQ(id, CFxProfilerFunc::MethodID(2300, u"BO", u"TFoo", u"Load"));
  // The counter has eight different bytes, so the expected 8, 7 down to 1 proves the low byte goes
  // first.
  store->EnterProc(id, 2300, 0x0102030405060708, nullptr);
  IPtr<IPmMethodData> md(New<TPmMethodData>(std::vector<String>{u"x"}, std::vector<TPmMethodDataValue>{1}));
  store->ExitProc(id, 2300, -1, md);
  std::vector<Byte> idb{Byte(id), Byte(id >> 8), Byte(id >> 16), Byte(id >> 24)};
  // An enter event is tag 2, the id in four bytes, the counter in eight, and 4 where no method
  // data follows: 14 bytes together. An exit starts with 3 and here has 5, because data follows.
  // Texts in that data have a four-byte length and two bytes per character, and the value 1 is
  // stored as the text "1".
  std::vector<Byte> want{2};
  want.insert(want.end(), idb.begin(), idb.end());
  want.insert(want.end(), {8, 7, 6, 5, 4, 3, 2, 1, 4, 3});
  want.insert(want.end(), idb.begin(), idb.end());
  want.insert(want.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 5, 1, 1, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 1, 0,
                           0, 0, '1', 0});
  EXPECT_EQ(Recorded(store.get()), want);
}

TEST(DataStore, RegistryKeepsOneEntryPerMethodAndThread) {
  auto store = NewStore<TMemoryStore>();
  Cardinal a = store->GetMethodID(u"BO", u"TFoo", u"Load", 1);
  EXPECT_EQ(store->GetMethodID(u"BO", u"TFoo", u"Load", 1), a);
  // The thread is part of the key, so the same method on thread 2 gets its own entry and its own
  // id.
  Cardinal b = store->GetMethodID(u"BO", u"TFoo", u"Load", 2);
  EXPECT_NE(a, b);
  EXPECT_EQ(Registered(store.get()), 2);
  EXPECT_EQ(store->GetMethodsList()->FindMethod(b)->GetThreadID(), 2u);
  // a ^ b ^ 1 can equal a or b only if the other one is 1, so it serves as an id nobody
  // registered.
  EXPECT_THROW(store->GetMethodsList()->FindMethod(a ^ b ^ 1), EProfiler);
}

TEST(DataStore, KeysSharingACrcGetTheirOwnIds) {
  // Two method names whose keys share a CRC, found by trying names of three pseudo-random
  // characters (a fixed search: the CRC cannot collide on names that differ in fewer bits).
  std::unordered_map<Cardinal, String> seen;
  String first, second;
  uint64_t lcg = 1;
  // Runs until two different names give one id; second stays empty until then, since a generated
  // name has three characters.
  while (second.empty()) {
    String name;
    for (int k = 0; k < 3; ++k) {
      // Unsigned arithmetic wraps by definition, so the fixed start value yields the same pair of
      // names on each run.
      lcg = lcg * 6364136223846793005u + 1442695040888963407u;
      // Characters lie between 0x100 and 0x80FF, below the surrogates, so a name converts to UTF-8
      // and cannot contain the log's '@' or ':'.
      name += static_cast<Char>(0x100 + ((lcg >> 40) & 0x7FFF));
    }
    // emplace keeps the name that came first for an id. The comparison of names skips the case
    // where the generator repeats a name.
    auto [it, fresh] = seen.emplace(CFxProfilerFunc::MethodID(1, u"BO", u"T", name), name);
    if (!fresh && it->second != name) first = it->second, second = name;
  }
  auto store = NewStore<TMemoryStore>();
  Cardinal a = store->GetMethodID(u"BO", u"T", first, 1);
  Cardinal b = store->GetMethodID(u"BO", u"T", second, 1);
  // Confirms the collision: the id held by first is the one second would get by calculation, so
  // second must receive another.
  EXPECT_EQ(a, CFxProfilerFunc::MethodID(1, u"BO", u"T", second));
  EXPECT_NE(a, b);
  // The moved id has to be found again on the next request, or one method would spread over
  // several ids.
  EXPECT_EQ(store->GetMethodID(u"BO", u"T", second, 1), b);
  store->EnterProc(a, 1, 1, nullptr);
  store->EnterProc(b, 1, 2, nullptr);
  store->ExitProc(b, 1, 3, nullptr);
  store->ExitProc(a, 1, 4, nullptr);
  IPtr<TLogOutput> out(New<TLogOutput>());
  store->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
  std::string f = U8(first), s = U8(second);
  EXPECT_EQ(out->Log, (std::vector<std::string>{"EBOT." + f + "@1:1", "EBOT." + s + "@1:2", "XBOT." + s + "@1:3",
                                                "XBOT." + f + "@1:4", "F"}));
}

TEST(DataStore, ReplayInRecordedOrderThenEmpty) {
  auto store = NewStore();
  {
    IPtr<TLogOutput> empty(New<TLogOutput>());
    store->ExportStatistics(IPtr<IPmProfilerOutput>(empty.get()), ogbAreaClassMethod);
    EXPECT_EQ(empty->Log, std::vector<std::string>{"F"});
  }
  // The second round expects the same log as the first, which holds only if the first replay left
  // nothing behind.
  for (int round = 0; round < 2; ++round) {
    Cardinal load = store->GetMethodID(u"BO", u"TFoo", u"Load", 7);
    Cardinal save = store->GetMethodID(u"SCR", u"TBar", u"Save", 8);
    store->EnterProc(load, 7, 10, nullptr);
    store->EnterProc(save, 8, 11, nullptr);
    store->ExitProc(load, 7, 20, IPtr<IPmMethodData>(New<TPmMethodData>(std::vector<String>{u"n"},
                                                                        std::vector<TPmMethodDataValue>{true})));
    store->ExitProc(save, 8, 30, nullptr);
    IPtr<TLogOutput> out(New<TLogOutput>());
    store->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
    EXPECT_EQ(out->Log, (std::vector<std::string>{"EBOTFoo.Load@7:10", "ESCRTBar.Save@8:11",
                                                  "XBOTFoo.Load@7:20[n=1\r\n]", "XSCRTBar.Save@8:30", "F"}));
    // Emptied: the next recording starts at the beginning of the file.
    EXPECT_TRUE(Recorded(store.get()).empty());
    EXPECT_EQ(Registered(store.get()), 0);
  }
}

TEST(DataStore, BrokenStreamRaisesAndKeepsTheRecording) {
  struct TCase {
    const char* Name;
    std::vector<Byte> Tail;  // bytes after one valid enter event
    // Null accepts whatever message the error has.
    const char16_t* Message;
  } cases[] = {
      {"unknown tag", {7}, u"Profiler stream: Unexpected TransmitTag 7 Position: 15 Data size: 16"},
      {"unknown method", {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, u"Cannot find method!"},
      {"bad data tag", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, u"Data nejsou konzistentní."},
      {"truncated", {3, 0}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto store = NewStore();
    Cardinal id = store->GetMethodID(u"BO", u"TFoo", u"Load", 1);
    store->EnterProc(id, 1, 5, nullptr);
    std::vector<Byte> tail = c.Tail;
    // The id is known only at run time. It is copied behind tag 3, so the method is found and the
    // wrong data tag 9 is what fails.
    if (std::string(c.Name) == "bad data tag") std::memcpy(&tail[1], &id, 4);
    // Writes raw bytes behind the valid 14-byte event. For the unknown tag, the position 15 in the
    // message is those 14 bytes plus the tag just read.
    store->AppendRecords(tail.data(), tail.size());
    std::vector<Byte> before = Recorded(store.get());
    IPtr<TLogOutput> out(New<TLogOutput>());
    try {
      store->ExportStatistics(IPtr<IPmProfilerOutput>(out.get()), ogbAreaClassMethod);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      if (c.Message) {
        EXPECT_EQ(e.Message(), String(c.Message));
      }
    }
    // No "F" means the output was not finished, so a consumer cannot take the partial replay for a
    // complete one.
    EXPECT_EQ(std::count(out->Log.begin(), out->Log.end(), "F"), 0);
    EXPECT_EQ(Recorded(store.get()), before);
    EXPECT_EQ(Registered(store.get()), 1);
  }
}

TEST(DataStore, TemporaryFileIsPrivateAndRemovedAtDispose) {
  auto store = NewStore();
  String file = store->GetTempFileName();
  ASSERT_FALSE(file.empty());
  struct stat st {};
  ASSERT_EQ(::stat(ToPosixPath(file).c_str(), &st), 0);
  // The file may be read and written by its owner alone, and its directory below is closed to
  // others as well.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  String dir = ExtractFileDir(file);
  ASSERT_EQ(::stat(ToPosixPath(dir).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Something is recorded first, so that Dispose has to remove a file that was in use.
  store->EnterProc(store->GetMethodID(u"BO", u"A", u"B", 1), 1, 1, nullptr);
  store->Dispose();
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(dir));
}

TEST(DataStore, MemoryStreamStopsAtItsLimit) {
  auto store = NewStore<TMemoryStore>();
  // Events take 14 bytes: two fit in 30 as 28, and the third would need 42. It is dropped whole,
  // since half a record would break the replay.
  store->SetMemoryLimit(30);
  Cardinal id = store->GetMethodID(u"BO", u"A", u"B", 1);
  for (int i = 0; i < 3; ++i) store->EnterProc(id, 1, i, nullptr);
  EXPECT_EQ(Recorded(store.get()).size(), 28u);
  store->Clear();
  // Clear gives the room back, so recording works again after the limit was reached.
  store->EnterProc(id, 1, 0, nullptr);
  EXPECT_EQ(Recorded(store.get()).size(), 14u);
}

}  // namespace
