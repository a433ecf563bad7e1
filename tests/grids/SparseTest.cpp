// The sparse cell storage.
#include <gtest/gtest.h>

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

}  // namespace
