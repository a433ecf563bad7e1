// The sparse cell storage.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>

#include "GridsFixture.h"
#include "common/TestSupport.h"
#include "grids/uVclGrids.h"

namespace {

int gDummy[4];
void* P(int i) { return &gDummy[i]; }

TEST(SparseTest, PointerArrayGrowsBySections) {
  auto list = NewOwned<TSparseList>(SPASmall);
  list->Put(1000, P(0));
  EXPECT_EQ(list->Array()->SlotsInDir(), 63u);
  EXPECT_EQ(list->Array()->SectionCount(), 1);
  EXPECT_EQ(list->Count(), 1001);
  EXPECT_EQ(list->Get(1000), P(0));
  EXPECT_EQ(list->Get(999), nullptr);
  EXPECT_EQ(list->Get(5000), nullptr);
  // A nil where nothing was makes no section.
  list->Put(200, nullptr);
  EXPECT_EQ(list->Array()->SectionCount(), 1);
  // A nil at the last used index lowers the count to one past the next used index.
  list->Put(17, P(1));
  list->Put(1000, nullptr);
  EXPECT_EQ(list->Count(), 18);
  list->Put(17, nullptr);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Array()->HighBound(), -1);

  auto large = NewOwned<TSparseList>(SPALarge);
  large->Put(1000, P(0));
  EXPECT_EQ(large->Array()->SlotsInDir(), 4u);
}

TEST(SparseTest, ListInsertDeleteMove) {
  auto list = NewOwned<TSparseList>(SPASmall);
  list->Put(0, P(0));
  list->Put(1, P(1));
  list->Insert(1, P(2));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Get(1), P(2));
  EXPECT_EQ(list->Get(2), P(1));
  list->Insert(10, P(3));  // beyond the count: the count follows
  EXPECT_EQ(list->Count(), 11);
  list->Delete(10);
  EXPECT_EQ(list->Count(), 10);
  list->Delete(99);  // outside: nothing
  list->Move(0, 2);
  EXPECT_EQ(list->Get(2), P(0));
  list->Exchange(1, 2);
  EXPECT_EQ(list->Get(1), P(0));
  for (auto f : {std::function<void()>([&] { list->Get(-1); }), std::function<void()>([&] { list->Put(-2, P(0)); }),
                 std::function<void()>([&] { list->Insert(-3, P(0)); })}) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message().substr(0, 22), u"List index out of boun");
    }
  }
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST(SparseTest, StringListKeepsTextAndObject) {
  auto list = NewOwned<TStringSparseList>(SPASmall);
  int changes = 0;
  struct Counter {
    int* n;
    void Changed(TObject*) { ++*n; }
  } counter{&changes};
  list->OnChange = TNotifyEvent(&counter, &Counter::Changed);
  TObject* obj = reinterpret_cast<TObject*>(P(0));
  list->SetObjects(3, obj);
  list->SetStrings(3, u"x");
  EXPECT_EQ(list->Objects(3), obj);  // the object stays with the cell
  list->SetStrings(3, u"");
  EXPECT_EQ(list->Count(), 4);  // the object keeps the entry
  list->SetObjects(3, nullptr);
  list->SetStrings(3, u"");
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Strings(3), u"");
  EXPECT_EQ(changes, 5);
}

TEST(SparseTest, ListStreamRoundTrip) {
  auto list = NewOwned<TStringSparseList>(SPASmall);
  list->SetStrings(0, u"a");
  list->SetStrings(5, u"žluť");
  auto stream = NewOwned<TMemoryStream>();
  list->WriteData(stream.get());
  const std::vector<uint8_t> expected = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 5, 0, 0, 0, 4, 0, 0, 0,
                                         0x7E, 0x01, 0x6C, 0x00, 0x75, 0x00, 0x65, 0x01};
  std::vector<uint8_t> bytes(stream->GetSize());
  stream->SetPosition(0);
  stream->ReadBuffer(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, expected);

  auto back = NewOwned<TStringSparseList>(SPASmall);
  stream->SetPosition(0);
  back->ReadData(stream.get());
  EXPECT_EQ(back->Count(), 6);
  EXPECT_EQ(back->Strings(0), u"a");
  EXPECT_EQ(back->Strings(5), u"žluť");
  EXPECT_EQ(back->Strings(3), u"");

  // Truncated, a count beyond the bytes, indexes out of order or negative: the read error,
  // and the list stays as it was.
  auto load = [&](std::vector<uint8_t> b) {
    auto s = NewOwned<TMemoryStream>();
    s->WriteBuffer(b.data(), b.size());
    s->SetPosition(0);
    back->ReadData(s.get());
  };
  std::vector<uint8_t> truncated(expected.begin(), expected.end() - 1);
  std::vector<uint8_t> bigCount = expected;
  bigCount[3] = 0x40;
  std::vector<uint8_t> outOfOrder = expected;
  outOfOrder[14] = 0;
  std::vector<uint8_t> negative = expected;
  negative[7] = 0x80;
  std::vector<uint8_t> longText = expected;
  longText[10] = 0x10;
  for (auto* b : {&truncated, &bigCount, &outOfOrder, &negative, &longText}) {
    EXPECT_THROW(load(*b), EReadError);
    EXPECT_EQ(back->Count(), 6);
  }
}

// The list as the one-by-one walk of a delete and an insert leaves it: items by index and the
// count, which may run past the last item.
struct TListModel {
  std::map<Integer, void*> items;
  Integer count = 0;
  void Shift(Integer from, Integer to, Integer delta) {
    std::map<Integer, void*> next;
    for (auto [i, p] : items) next[i >= from && i <= to ? i + delta : i] = p;
    items.swap(next);
  }
  void Insert(Integer index, void* p) {
    Shift(index, count - 1, 1);
    if (index > count) count = index;
    if (p) items[index] = p;
    ++count;
  }
  void Delete(Integer index) {
    if (index < 0 || index >= count) return;
    items.erase(index);
    Shift(index + 1, count - 1, -1);
    --count;
  }
  void Move(Integer from, Integer to) {
    if (from == to) return;
    auto it = items.find(from);
    void* p = it == items.end() ? nullptr : it->second;
    Delete(from);
    Insert(to, p);
  }
};

TEST(SparseTest, MovesInsertsAndDeletesMatchTheOneByOneWalk) {
  for (TSPAQuantum q : {SPASmall, SPALarge}) {
    auto list = NewOwned<TSparseList>(q);
    TListModel model;
    // Items across several sections, and one far away that no step below reaches.
    for (Integer i = 0; i < 90; i += 3) {
      list->Put(i, P(i % 4));
      model.items[i] = P(i % 4);
    }
    list->Put(4000000, P(1));
    model.items[4000000] = P(1);
    model.count = 4000001;
    uint32_t seed = 12345;
    auto next = [&](Integer n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<Integer>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int step = 0; step < 400; ++step) {
      const Integer a = next(120), b = next(120);
      switch (next(3)) {
        case 0:
          list->Move(a, b);
          model.Move(a, b);
          break;
        case 1:
          list->Delete(a);
          model.Delete(a);
          break;
        default:
          list->Insert(a, next(4) ? P(b % 4) : nullptr);
          model.Insert(a, list->Get(a));
          break;
      }
      ASSERT_EQ(list->Count(), model.count) << step;
      for (Integer i = 0; i < 130; ++i) {
        auto it = model.items.find(i);
        ASSERT_EQ(list->Get(i), it == model.items.end() ? nullptr : it->second) << step << " at " << i;
      }
    }
    // The far item only followed the deletes and inserts below it.
    EXPECT_EQ(list->Array()->HighBound(), model.items.rbegin()->first);
  }
}

TEST(SparseTest, IndexesTheCountCannotPassAreRefusedAndChangeNothing) {
  // Large sections: the directory for the last index stays a few megabytes.
  auto list = NewOwned<TSparseList>(SPALarge);
  list->Put(2, P(0));
  list->Put(5, P(1));
  EXPECT_EQ(list->Get(INT_MAX), nullptr);
  struct Case {
    const char* what;
    std::function<void()> call;
    Integer index;  // the one the error names
  };
  const Case cases[] = {
      {"put at INT_MAX", [&] { list->Put(INT_MAX, P(2)); }, INT_MAX},
      {"insert at INT_MAX", [&] { list->Insert(INT_MAX, P(2)); }, INT_MAX},
      {"move to INT_MAX", [&] { list->Move(2, INT_MAX); }, INT_MAX},
      {"move to -1", [&] { list->Move(2, -1); }, -1},
      {"move from INT_MAX", [&] { list->Move(INT_MAX, 0); }, INT_MAX},
      {"exchange with INT_MAX", [&] { list->Exchange(2, INT_MAX); }, INT_MAX},
      {"exchange of INT_MAX", [&] { list->Exchange(INT_MAX, 5); }, INT_MAX},
      {"exchange with -1", [&] { list->Exchange(5, -1); }, -1},
      {"exchange of INT_MIN", [&] { list->Exchange(INT_MIN, 2); }, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectListIndexError(c.call, c.index);
    EXPECT_EQ(list->Count(), 6);
    EXPECT_EQ(list->Get(2), P(0));
    EXPECT_EQ(list->Get(5), P(1));
  }
  // An exchange with a far index the count can pass is done whole, there and back.
  list->Exchange(2, 1 << 24);
  EXPECT_EQ(list->Get(1 << 24), P(0));
  EXPECT_EQ(list->Get(2), nullptr);
  EXPECT_EQ(list->Count(), (1 << 24) + 1);
  list->Exchange(1 << 24, 2);
  EXPECT_EQ(list->Get(2), P(0));
  EXPECT_EQ(list->Count(), 6);
  list->Put(5, nullptr);
  // The last index the count can pass holds an item; nothing more goes in after it.
  list->Put(INT_MAX - 1, P(1));
  EXPECT_EQ(list->Count(), INT_MAX);
  EXPECT_THROW(list->Insert(0, P(2)), EListError);
  list->Delete(INT_MAX - 1);
  EXPECT_EQ(list->Count(), INT_MAX - 1);
  EXPECT_EQ(list->Array()->HighBound(), 2);
}

}  // namespace
