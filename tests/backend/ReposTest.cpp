// The repository facade over the storage fake: obtaining the storage, the key cache,
// the typed conversions, binary buffers and the text dump of a key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "backend/support/FakeStorage.h"
#include "runtime/iZOZSystem.h"
#include "runtime/uError.h"
#include "sys/system/FileSystem.h"
#include "sys/system/StringList.h"
#include "sys/system/Strings.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture with the repository in local-storage mode over a context that lends a fake storage.
// Context and storage write to the same log, so a test can check exactly which facade calls reach
// the storage and in what order.
class BackendRepository : public ::testing::Test {
 protected:
  void SetUp() override {
    fContext = ::New<TFakeStorageContext>(&fLog);
    fStorage = ::New<TFakeStorage>(&fLog);
    fContext->Local = fStorage;
    // The constructor already fetches and opens the storage, so Local has to be set before this
    // line.
    fRepo.reset(::New<TPmRepository>(IPtr<IPmApplicationContext>(fContext.get()), true));
    // Drops the lines logged by construction, so that each test starts from an empty log.
    fLog.Lines.clear();
  }
  // The calls since the last look, emptied.
  Lines Calls() { return std::exchange(fLog.Lines, {}); }

  // Declared first so that it is destroyed last: freeing the repository still closes and releases
  // the storage, and both calls write here.
  TCallLog fLog;
  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
  TOwned<TPmRepository> fRepo;
};

}  // namespace

// Runs the constructor and destructor for each way of getting a storage. The provider is told
// about the release whenever there is one, even if the storage came from the class factory; in
// shared mode it is not consulted at all.
TEST(BackendRepositoryStorage, ComesFromTheLocalStorageOrTheClassFactoryAndGoesBack) {
  struct Case {
    const char* name;
    bool useLocal, hasProvider, localLends;
    Lines created;
    Lines destroyed;
  };
  const std::string localClsid = Narrow(GUIDToString(CLSID_PmComLocalStorage));
  const std::string sharedClsid = Narrow(GUIDToString(CLSID_PmComStorage));
  const Case cases[] = {
      {"local storage lends", true, true, true, {"Context.GetProvider", "Provider.GetStorage", "Open"},
       {"Close", "Context.GetProvider", "Provider.ReleaseStorage local"}},
      {"provider lends none", true, true, false,
       {"Context.GetProvider", "Provider.GetStorage", "Factory.CreateObject " + localClsid, "Open"},
       {"Close", "Context.GetProvider", "Provider.ReleaseStorage other"}},
      {"no provider", true, false, true, {"Context.GetProvider", "Factory.CreateObject " + localClsid, "Open"},
       {"Close", "Context.GetProvider"}},
      {"shared storage", false, true, true, {"Factory.CreateObject " + sharedClsid, "Open"}, {"Close"}},
  };
  for (const Case& c : cases) {
    TCallLog log;
    IPtr<TFakeStorageContext> ctx(::New<TFakeStorageContext>(&log));
    ctx->HasProvider = c.hasProvider;
    if (c.localLends) ctx->Local = ::New<TFakeStorage>(&log);
    ctx->Factory = ::New<TFakeStorage>(&log);
    TPmRepository* repo = ::New<TPmRepository>(IPtr<IPmApplicationContext>(ctx.get()), c.useLocal);
    EXPECT_EQ(log.Lines, c.created) << c.name;
    // Picks the storage the repository should have opened: the local one only when it is wanted, a
    // provider exists and it lends, otherwise the factory's. Open gets the machine and the user
    // name, joined here by a space.
    EXPECT_EQ((c.localLends && c.useLocal && c.hasProvider ? ctx->Local : ctx->Factory)->OpenedWith,
              Narrow(ZOZSystem::GetMachineName()) + " " + Narrow(ZOZSystem::GetUserName()))
        << c.name;
    // Leaves only the calls of the destructor for the second comparison.
    log.Lines.clear();
    FreeObj(repo);
    EXPECT_EQ(log.Lines, c.destroyed) << c.name;
  }
}

TEST(BackendRepositoryStorage, MissingPiecesFailClearly) {
  IPtr<TFakeStorageContext> ctx(::New<TFakeStorageContext>());
  // Differs from HasProvider = false above, which falls back to the class factory: here the
  // constructor itself fails with a cast error.
  ctx->HasLocalStorage = false;
  EXPECT_THROW(FreeObj(::New<TPmRepository>(IPtr<IPmApplicationContext>(ctx.get()), true)), EIntfCastError);
  EXPECT_THROW(::New<TPmRepository>(IPtr<IPmApplicationContext>(), true), EAssertionFailed);

  // No storage at all: the facade stands, and a call says there is nothing to call.
  ctx->FactoryGivesNone = true;
  TOwned<TPmRepository> repo(::New<TPmRepository>(IPtr<IPmApplicationContext>(ctx.get()), false));
  EXPECT_FALSE(repo->Storage());
  EXPECT_THROW(repo->OpenKey(u"A", false), EInvalidOperation);

  // A storage whose Close raises is still handed back.
  TCallLog log;
  IPtr<TFakeStorageContext> ctx2(::New<TFakeStorageContext>(&log));
  ctx2->Local = ::New<TFakeStorage>(&log);
  ctx2->Local->ThrowOnClose = 1;
  // The exception from Close must not leave the destructor, or this line would fail the test
  // before the release is checked.
  FreeObj(::New<TPmRepository>(IPtr<IPmApplicationContext>(ctx2.get()), true));
  EXPECT_EQ(log.Lines.back(), "Provider.ReleaseStorage local");
}

TEST_F(BackendRepository, CachesTheCurrentKeyAndSkipsOpeningItAgain) {
  // Put creates the parent keys too, which is why \A can be opened below although only \A\B was
  // stored.
  fStorage->Put(ROOT, u"\\A\\B", u"x", Variant(1));
  fStorage->Put(ROOT, u"\\C", u"x", Variant(1));
  fRepo->SetRootKey(ROOT);
  EXPECT_EQ(Calls(), Lines{"Set_RootKey 0"});
  EXPECT_EQ(fRepo->CurrentPath(), u"\\") << "the root's top, without asking";
  fRepo->CloseKey();
  EXPECT_TRUE(fRepo->CloseStorage());
  EXPECT_EQ(Calls(), Lines{}) << "nothing to close at the top";

  // One OpenKey call: its result, the path expected afterwards and whether the storage was called.
  // An empty cached path means the cache holds nothing, so CurrentPath is not asked in the loop.
  struct Step {
    String key;
    bool ok;
    String cached;
    bool called;
  };
  // From the top, "A" gives \A and then "B" gives \A\B, each with a call. The absolute \A\B names
  // the key already cached, so it succeeds without one.
  const Step steps[] = {
      {u"A", true, u"\\A", true},      {u"B", true, u"\\A\\B", true}, {u"\\A\\B", true, u"\\A\\B", false},
      {u"\\C", true, u"\\C", true},    {u"\\C", true, u"\\C", false}, {u"missing", false, u"", true},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(fRepo->OpenKey(s.key, false), s.ok) << Narrow(s.key);
    // Taken before CurrentPath is asked, because with an empty cache that question would add a
    // line of its own.
    Lines calls = Calls();
    EXPECT_EQ(!calls.empty(), s.called) << Narrow(s.key);
    if (!s.cached.empty()) {
      EXPECT_EQ(fRepo->CurrentPath(), s.cached) << Narrow(s.key);
    }
  }
  // After the failed open the cache is empty: the storage is asked, and a relative open
  // is then cached against what it answered.
  EXPECT_EQ(fRepo->CurrentPath(), u"\\C");
  EXPECT_EQ(Calls(), Lines{"Get_CurrentPath"});

  // The cache holds even when the storage moved meanwhile by other means.
  fStorage->OpenKey(u"\\A", false);
  // Drops the line of the direct call on the fake, so the next check sees only what the repository
  // does.
  Calls();
  EXPECT_TRUE(fRepo->OpenKey(u"\\C", false));
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(BackendRepository, CloseStorageTrimsTheCachedPath) {
  fStorage->Put(ROOT, u"\\A\\B\\C", u"x", Variant(1));
  struct Case {
    String open;
    String after;
  };
  const Case cases[] = {{u"\\A\\B", u"\\A\\"}, {u"\\A", u"\\"}, {u"\\A\\B\\", u"\\A\\"}, {u"\\A\\B\\C", u"\\A\\B\\"}};
  for (const Case& c : cases) {
    // Puts the repository back at the top, so that no round starts from the path the previous one
    // left.
    fRepo->SetRootKey(ROOT);
    ASSERT_TRUE(fRepo->OpenKey(c.open, false));
    Calls();
    fRepo->CloseStorage();
    EXPECT_EQ(Calls(), Lines{"CloseStorage"});
    EXPECT_EQ(fRepo->CurrentPath(), c.after) << Narrow(c.open);
  }
  // A relative key becomes the top, and so does an unknown one.
  fRepo->SetRootKey(ROOT);
  fRepo->OpenKey(u"A", false);
  fRepo->CloseStorage();
  EXPECT_EQ(fRepo->CurrentPath(), u"\\");
  fRepo->OpenKey(u"missing", false);
  fRepo->CloseStorage();
  EXPECT_EQ(fRepo->CurrentPath(), u"\\");

  // CloseKey calls the storage only away from the top.
  fRepo->OpenKey(u"\\A", false);
  Calls();
  fRepo->CloseKey();
  fRepo->CloseKey();
  // Two CloseKey calls make one line: the first leaves \A for the top, where the second has
  // nothing to close.
  EXPECT_EQ(Calls(), Lines{"CloseKey"});
}

TEST_F(BackendRepository, DeleteAndMoveForgetTheCachedKey) {
  fStorage->Put(ROOT, u"\\A\\B", u"x", Variant(1));
  // Round 0 deletes a key that does not exist, round 1 tries a move, round 2 deletes B. The
  // successful delete comes last because the key is gone afterwards.
  for (int i = 0; i < 3; ++i) {
    fRepo->SetRootKey(ROOT);
    fRepo->OpenKey(u"\\A", false);
    Calls();
    bool result = i == 0 ? fRepo->DeleteKey(u"missing") : i == 1 ? fRepo->MoveKey(u"B", u"C", true) : fRepo->DeleteKey(u"B");
    EXPECT_EQ(result, i == 2) << "the fake refuses every move";
    EXPECT_EQ(fRepo->CurrentPath(), u"\\A");
    // The last call being Get_CurrentPath proves that the path came from the storage and not from
    // the cache.
    EXPECT_EQ(Calls().back(), "Get_CurrentPath") << "asked again after a failure too";
  }
}

TEST_F(BackendRepository, ValuesExUpdateTheCacheOnlyWhenStayingIn) {
  fStorage->Put(ROOT, u"\\K", u"Data", Variant(7));
  fRepo->SetRootKey(ROOT);
  Variant values;
  // With both flags false the value is read and the current path remains at the top. The result is
  // an array even for a single name, hence element 0.
  EXPECT_TRUE(fRepo->ReadValuesEx(u"\\K", false, false, u"Data", values));
  EXPECT_EQ(values.GetElement({0}).AsInteger(), 7);
  EXPECT_EQ(fRepo->CurrentPath(), u"\\");
  EXPECT_FALSE(fRepo->ReadValuesEx(u"\\none", false, true, u"Data", values));
  EXPECT_EQ(fRepo->CurrentPath(), u"\\");
  // The names are split at the semicolons and matched to the array by position: A gets 1 and B
  // gets "b". With both flags true the key N is created and becomes the current one.
  EXPECT_TRUE(fRepo->WriteValuesEx(u"N", true, true, u"A;B;", Variant::ArrayOf({Variant(1), Variant(u"b")})));
  EXPECT_EQ(fRepo->CurrentPath(), u"\\N");
  EXPECT_EQ(fStorage->Get(ROOT, u"\\N", u"B")->Data.AsString(), u"b");
  Calls();
  EXPECT_TRUE(fRepo->OpenKey(u"\\N", false));
  // No call, because WriteValuesEx had already put \N in the cache.
  EXPECT_EQ(Calls(), Lines{});
}

TEST_F(BackendRepository, TypedValuesCrossAsOleVariants) {
  fRepo->SetRootKey(ROOT);
  fRepo->OpenKey(u"\\T", true);
  Calls();
  fRepo->WriteString(u"s", u"žluť");
  fRepo->WriteInteger(u"i", -5);
  fRepo->WriteBool(u"b", true);
  fRepo->WriteCurrency(u"c", Currency::FromScaled(12345));
  fRepo->WriteFloat(u"f", 2.5);
  fRepo->WriteDateTime(u"d", TDateTime(45000.25));
  fRepo->WriteTime(u"t", TDateTime(0.5));
  const uint8_t bytes[] = {0, 1, 0xFE};
  fRepo->WriteBinaryData(u"x", bytes, 3);
  // The number after each name is the variant type code. Dates and times share 7, and the bytes
  // travel as 8209, which is the array flag 8192 plus 17 for a byte.
  EXPECT_EQ(Calls(), (Lines{"WriteData s 8", "WriteData i 3", "WriteData b 11", "WriteData c 6", "WriteData f 5",
                            "WriteData d 7", "WriteData t 7", "WriteData x 8209"}));
  EXPECT_EQ(fRepo->ReadString(u"s"), u"žluť");
  EXPECT_EQ(fRepo->ReadInteger(u"i"), -5);
  EXPECT_TRUE(fRepo->ReadBool(u"b"));
  // Currency keeps four decimals in a scaled integer, so 12345 stands for 1.2345 and must return
  // without rounding.
  EXPECT_EQ(fRepo->ReadCurrency(u"c").Scaled, 12345);
  EXPECT_EQ(fRepo->ReadFloat(u"f"), 2.5);
  // ReadDate keeps the time of day: the fraction .25 comes back with the day.
  EXPECT_EQ(fRepo->ReadDate(u"d").Value, 45000.25);
  EXPECT_EQ(fRepo->ReadTime(u"t").Value, 0.5);
  // Reading converts between types where it can: the integer -5 is read as the text "-5".
  EXPECT_EQ(fRepo->ReadString(u"i"), u"-5");
  EXPECT_THROW(fRepo->ReadInteger(u"s"), EVariantTypeCastError) << "a value that does not convert";

  TPmDataInfo info;
  EXPECT_TRUE(fRepo->GetDataInfo(u"x", info));
  EXPECT_EQ(info.DataType, pmBinary);
  EXPECT_EQ(info.DataSize, 3);
  TPmKeyInfo keyInfo;
  EXPECT_TRUE(fRepo->GetKeyInfo(keyInfo));
  EXPECT_EQ(keyInfo.NumValues, 8);
  EXPECT_EQ(keyInfo.MaxDataLen, 30);
}

// ReadBinaryData allocates the buffer and returns its length; the caller passes in a null pointer
// and later releases the memory with free.
TEST_F(BackendRepository, BinaryDataGoesIntoACallerOwnedBuffer) {
  fRepo->SetRootKey(ROOT);
  fRepo->OpenKey(u"\\T", true);
  const uint8_t bytes[] = {9, 8, 7, 6};
  fRepo->WriteBinaryData(u"x", bytes, 4);
  fRepo->WriteInteger(u"i", 1);

  void* buffer = nullptr;
  ASSERT_EQ(fRepo->ReadBinaryData(u"x", buffer), 4);
  EXPECT_EQ(std::memcmp(buffer, bytes, 4), 0);
  Calls();
  // A buffer that is not nil is refused before anything is read.
  try {
    fRepo->ReadBinaryData(u"x", buffer);
    // Reached only if the call did not throw.
    ADD_FAILURE();
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 1800);
    EXPECT_EQ(e.Message(), u"PointerMustBeNil");
    EXPECT_EQ(e.Severity(), esFatal);
  }
  EXPECT_EQ(Calls(), Lines{});
  std::free(buffer);

  void* none = nullptr;
  // An integer value and an unknown name both give length 0 and leave the pointer null, so there
  // is nothing to free.
  EXPECT_EQ(fRepo->ReadBinaryData(u"i", none), 0);
  EXPECT_EQ(fRepo->ReadBinaryData(u"missing", none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(BackendRepository, SaveKeyToTextDumpsTheTreeInCodePage1250) {
  const String top = u"\\S";
  fStorage->Put(ROOT, top, u"C", Variant(Currency::FromScaled(123450)));
  fStorage->Put(ROOT, top, u"X", Variant::FromBytes({0x0A, 0xFF}));
  fStorage->Put(ROOT, top, u"B", Variant(true));
  fStorage->Put(ROOT, top, u"D", Variant(TDateTime(45000.75)));
  fStorage->Put(ROOT, top, u"F", Variant(1.5));
  fStorage->Put(ROOT, top, u"N", Variant(5));
  fStorage->Put(ROOT, top, u"A", Variant::FromAnsi("a\"b"));
  fStorage->Put(ROOT, top, u"S", Variant(u"Příliš"));
  fStorage->Put(ROOT, top, u"U", Variant());
  fStorage->Put(ROOT, top + u"\\Sub", u"I", Variant(-1));
  fStorage->Put(ROOT, top + u"\\Sub\\Deep", u"B", Variant(false));
  // Put needs a value to create the key; clearing the values on the next line leaves Empty as a
  // key with none.
  fStorage->Put(ROOT, top + u"\\Empty", u"", Variant());
  fStorage->Root(ROOT)->Find(u"S")->Find(u"Empty")->Values.clear();

  fRepo->SetRootKey(ROOT);
  ASSERT_TRUE(fRepo->OpenKey(top, false));
  std::string file = testing::TempDir() + "repos_dump.txt";
  ASSERT_TRUE(fRepo->SaveKeyToText(UTF8ToString(file)));
  EXPECT_EQ(fRepo->CurrentPath(), top);
  EXPECT_EQ(fStorage->Get_CurrentPath(), top) << "the storage is back at the key too";

  // Binary mode keeps the \r\n pairs as they are in the file.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Values come in the order they were stored and subkeys depth first, each key closed by two
  // blank lines. Numbers use a decimal comma, the date 45000.75 loses its time, the quote inside A
  // is not escaped, and ř, í and š are the single bytes F8, ED and 9A.
  std::string expected =
      "[\\S]\r\n"
      "C=currency:12,345\r\n"
      "X=binary:0AFF\r\n"
      "B=boolean:True\r\n"
      "D=datetime:15.3.2023\r\n"
      "F=float:1,5\r\n"
      "N=integer:5\r\n"
      "A=ansi:\"a\"b\"\r\n"
      "S=\"P\xF8\xED" "li\x9A\"\r\n"
      "U=unknown:\r\n"
      "\r\n\r\n"
      "[\\S\\Sub]\r\n"
      "I=integer:-1\r\n"
      "\r\n\r\n"
      "[\\S\\Sub\\Deep]\r\n"
      "B=boolean:False\r\n"
      "\r\n\r\n"
      "[\\S\\Empty]\r\n"
      "\r\n\r\n";
  EXPECT_EQ(bytes, expected);
  std::remove(file.c_str());
}

TEST_F(BackendRepository, SaveKeyToTextJoinsPathsWithOneBackslash) {
  fStorage->Put(ROOT, u"\\Top", u"N", Variant(1));
  fRepo->SetRootKey(ROOT);
  std::string file = testing::TempDir() + "repos_dump_top.txt";
  ASSERT_TRUE(fRepo->SaveKeyToText(UTF8ToString(file)));
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The top has no values and is written as [\]. Its child is [\Top], not [\\Top], although the
  // parent path already ends in a backslash.
  EXPECT_EQ(bytes, "[\\]\r\n\r\n\r\n[\\Top]\r\nN=integer:1\r\n\r\n\r\n");
  EXPECT_EQ(fRepo->CurrentPath(), u"\\");

  // A key that does not open is its header alone, never followed by another key's values.
  fStorage->Put(ROOT, u"\\Top\\Bad", u"X", Variant(9));
  fStorage->Put(ROOT, u"\\Top\\Good", u"M", Variant(2));
  // The key exists and is listed among the subkeys, but opening it fails.
  fStorage->RefuseOpen = u"\\Top\\Bad";
  ASSERT_TRUE(fRepo->OpenKey(u"\\Top", false));
  ASSERT_TRUE(fRepo->SaveKeyToText(UTF8ToString(file)));
  std::ifstream again(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>());
  // After [\Top\Bad] even the two blank lines are left out, and the dump goes on with the next
  // sibling. The second dump replaces the first in the same file.
  EXPECT_EQ(bytes, "[\\Top]\r\nN=integer:1\r\n\r\n\r\n[\\Top\\Bad]\r\n[\\Top\\Good]\r\nM=integer:2\r\n\r\n\r\n");
  EXPECT_EQ(fRepo->CurrentPath(), u"\\Top");
  std::remove(file.c_str());
}
