/*
 * Covers the small runtime helpers: letters for booleans, array lengths, lazy and optional values,
 * debounced calls, per-thread clean-up and reinterpreting casts. Most checks stand alone, but two
 * groups touch state that outlives a test. The debounce test swaps the tick source and puts the
 * old one back, and the finalizer tests register routines that they must remove again, because
 * those routines use globals set up by the test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "common/TestSupport.h"
#include "runtime/Core.Types.h"
#include "runtime/iZOZArrays.h"
#include "runtime/iZOZBools.h"
#include "runtime/uThreadFinalizers.h"
#include "sys/os/Clock.h"
#include "sys/system/Exceptions.h"

namespace {

TEST(ZOZBool, CzechLetters) {
  // Only the single letter A in either case means true; the whole word, like anything else here,
  // is false.
  const struct {
    const char16_t* text;
    bool value;
  } cases[] = {{u"A", true}, {u"a", true}, {u"Ano", false}, {u"Y", false}, {u"1", false}, {u"", false}, {u"N", false}};
  for (auto c : cases) EXPECT_EQ(ZOZBool::ToBool(c.text), c.value) << U8(c.text);
  EXPECT_EQ(ZOZBool::ToStr(true), u"A");
  EXPECT_EQ(ZOZBool::ToStr(false), u"N");
}

TEST(ZOZArray, Lengths) {
  EXPECT_EQ(ZOZArray::Length(std::initializer_list<int>{}), 0);
  EXPECT_EQ(ZOZArray::Length({1, 2, 3}), 3);
  // A null array pointer counts as length 0, so callers need no check of their own.
  EXPECT_EQ(ZOZArray::Length(static_cast<const TBytes*>(nullptr)), 0);
  TBytes b{1, 2};
  EXPECT_EQ(ZOZArray::Length(&b), 2);
}

TEST(CoreTypes, ValuesVectorsAndThunks) {
  // With no elements All is true and Any is false, the usual rule for empty sets.
  EXPECT_TRUE(Vec::All(TVec<bool>()));
  EXPECT_FALSE(Vec::Any(TVec<bool>()));
  EXPECT_FALSE(Vec::All(TVec<bool>::FromArray({true, false})));
  EXPECT_TRUE(Vec::Any(TVec<bool>::FromArray({false, true})));

  auto shared = std::make_shared<std::vector<int>>(std::vector<int>{1, 2});
  // view shares the storage while FromArray copies it, so the write below shows up in view alone.
  TVec<int> view(shared), own = TVec<int>::FromArray(*shared);
  (*shared)[0] = 9;
  EXPECT_EQ(view.GetItem(0), 9);
  EXPECT_EQ(own.GetItem(0), 1);

  int calls = 0;
  // A second evaluation would return 20, so getting 10 twice proves that the first result is kept.
  TThunk<int> t([&] { return ++calls * 10; });
  EXPECT_EQ(t.GetValue(), 10);
  EXPECT_EQ(t.GetValue(), 10);
  EXPECT_EQ(calls, 1);

  EXPECT_TRUE(Maybe::None<int>().GetIsNothing());
  EXPECT_EQ(Maybe::Some<String>(u"x").Value(), u"x");
  auto e = Either::Right<int, String>(u"r");
  EXPECT_TRUE(e.GetIsRight());
  EXPECT_TRUE(TVoid() == TVoid());
  EXPECT_FALSE(TVoid() < TVoid());
}

TEST(CoreTypes, DebounceDropsCallsWithinTheInterval) {
  UInt64 now = 1000;
  // The fake clock reads the local variable now by reference, so the old source has to be back
  // before this test returns.
  auto old = os::SetTickSource([&] { return now; });
  int runs = 0;
  // The interval counts from creation at 1000. At 1600 the difference is 600, over 500, and the
  // call runs; at 1700 it is only 100 and the call is dropped.
  TProcRef p = Func::Debounce([&] { ++runs; }, 500);
  p();  // right after creation: dropped
  EXPECT_EQ(runs, 0);
  now += 600;
  p();
  EXPECT_EQ(runs, 1);
  now += 100;
  p();  // 100 ms after the last run ended
  EXPECT_EQ(runs, 1);
  // Cut to 32 bits the clock reads 10 and the stamp is 1600. The unsigned difference is
  // 4294965706, well over 500, so the call runs and is not blocked until the count catches up.
  now = 0x1'0000'0000ull + 10;  // the 32-bit count wrapped below the stamp
  p();
  EXPECT_EQ(runs, 2);
  os::SetTickSource(std::move(old));
}

// Points to a vector local to the test. FinA and FinB use it unchecked, so both must be
// unregistered before it is cleared.
std::vector<char>* gOrder = nullptr;
void FinA() { gOrder->push_back('A'); }
void FinB() {
  gOrder->push_back('B');
  throw Exception(u"finalizer failed");
}
thread_local int* tCounter = nullptr;
// Atomic because several ending threads may add to it at once.
std::atomic<int> gHelperFreed{0};
void FreeThreadCounter() {
  // The check lets the routine run on a thread that has no counter, and run twice on one that has.
  if (tCounter) {
    delete tCounter;
    tCounter = nullptr;
    ++gHelperFreed;
  }
}

TEST(ThreadFinalizers, NewestFirstAndExceptionsSwallowed) {
  std::vector<char> order;
  gOrder = &order;
  AddThreadFinalizeProc(FinA);
  AddThreadFinalizeProc(FinB);
  CallThreadFinalizeProcs();
  // FinB runs first and throws, yet A still follows: one failing routine must not keep the others
  // from cleaning up.
  EXPECT_EQ(order, (std::vector<char>{'B', 'A'}));
  order.clear();
  // The call above left the registrations in place, so removal runs FinB once more for the calling
  // thread.
  EXPECT_THROW(RemoveThreadFinalizeProc(FinB), Exception);  // called once, passes its error on
  EXPECT_EQ(order, std::vector<char>{'B'});
  order.clear();
  RemoveThreadFinalizeProc(FinB);  // no longer registered: nothing is called
  EXPECT_TRUE(order.empty());
  RemoveThreadFinalizeProc(FinA);
  EXPECT_EQ(order, std::vector<char>{'A'});
  gOrder = nullptr;
}

TEST(ThreadFinalizers, ThreadsFreeTheirDataAsTheyEnd) {
  gHelperFreed = 0;
  AddThreadFinalizeProc(FreeThreadCounter);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      tCounter = new int(1);
      // The routines run on the thread that makes this call, which is how each one reaches its own
      // tCounter.
      CallThreadFinalizeProcs();  // the last thing a platform thread does
    });
  for (auto& t : threads) t.join();
  // Read after all joins, so the four increments are complete.
  EXPECT_EQ(gHelperFreed.load(), 4);
  tCounter = new int(2);
  RemoveThreadFinalizeProc(FreeThreadCounter);  // frees the calling thread's copy
  EXPECT_EQ(tCounter, nullptr);
  EXPECT_EQ(gHelperFreed.load(), 5);
}

}  // namespace

#include "runtime/iZOZTypeCasts.h"

namespace {
TEST(ZOZTypeCast, BitsUnderAnotherType) {
  // The first part fills the low 16 bits and the second the high ones: 1 gives 0001 and -1 gives
  // FFFF.
  EXPECT_EQ(ZOZTypeCast::SmallPointToInteger({1, -1}), static_cast<Integer>(0xFFFF0001u));
  TOwned<TObject> o(New<TObject>());
  EXPECT_EQ(ZOZTypeCast::NativeIntToTObject(ZOZTypeCast::TObjectToNativeInt(o.get())), o.get());
  // The character pointer only carries the address there and back; the object must not be read as
  // text.
  EXPECT_EQ(ZOZTypeCast::PWideCharToTObject(ZOZTypeCast::TObjectToPWideChar(o.get())), o.get());
  Variant v(7);
  TVarData d = ZOZTypeCast::VariantToTVarData(v);
  EXPECT_EQ(d.VType, varInteger);
  EXPECT_EQ(d.VInteger, 7);
  EXPECT_EQ(ZOZTypeCast::UTF8StringToString(ZOZTypeCast::StringToUTF8String(S("kůň"))), S("kůň"));
}
}  // namespace
