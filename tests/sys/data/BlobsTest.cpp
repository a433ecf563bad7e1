#include "common/TestDataSet.h"
#include "common/TestSupport.h"

namespace {
class BlobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds->SetName(u"Data1");
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Notes", ftMemo);
    ds->AddColumn(u"Data", ftBlob);
    ds->AddRow({Variant(1), Variant(u"první"), Variant::FromBytes({1, 2, 3})});
    ds->AddRow({Variant(2)});
    ds->Open();
  }
  TBlobField* Notes() { return static_cast<TBlobField*>(ds->FieldByName(u"Notes")); }
  TBlobField* Data() { return static_cast<TBlobField*>(ds->FieldByName(u"Data")); }
  static TBytes Read(TStream* s) {
    TBytes b(static_cast<size_t>(s->GetSize()));
    s->SetPosition(0);
    s->ReadBuffer(b.data(), static_cast<Int64>(b.size()));
    return b;
  }

  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
};
}  // namespace

TEST_F(BlobsTest, FieldsReadTheStoredValue) {
  EXPECT_EQ(Notes()->AsString(), u"první");
  EXPECT_EQ(Data()->AsBytes(), (TBytes{1, 2, 3}));
  EXPECT_EQ(Data()->BlobSize(), 3);
  EXPECT_EQ(Notes()->DisplayText(), u"(MEMO)");
  EXPECT_EQ(Data()->Value().AsBytes(), (TBytes{1, 2, 3}));
  ds->Next();
  EXPECT_TRUE(Notes()->IsNull());
  EXPECT_TRUE(Data()->Value().IsNull());
  EXPECT_EQ(Notes()->DisplayText(), u"(Memo)");
  EXPECT_EQ(Data()->BlobSize(), 0);
}

// Each stream mode on the first record's blob: what the stream leaves is what a post stores.
TEST_F(BlobsTest, StreamsReadWriteAndTruncate) {
  struct Case {
    const char* Name;
    TBlobStreamMode Mode;
    std::function<void(TStream*)> Use;
    TBytes Seen;   // the stream's content when opened
    TBytes After;  // the record's value after the post
  };
  const Case cases[] = {
      {"read", bmRead, [](TStream* s) { EXPECT_EQ(s->Write("x", 1), 0); }, {1, 2, 3}, {1, 2, 3}},
      {"write truncates", bmWrite, [](TStream* s) { s->WriteBuffer("\x09", 1); }, {}, {9}},
      {"read-write appends", bmReadWrite,
       [](TStream* s) {
         s->Seek(0, soEnd);
         s->WriteBuffer("\x04", 1);
       },
       {1, 2, 3}, {1, 2, 3, 4}},
      {"read-write truncated", bmReadWrite, [](TStream* s) { s->SetSize(1); }, {1, 2, 3}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ds->First();
    ds->Edit();
    {
      TOwned<TStream> s(ds->CreateBlobStream(Data(), c.Mode));
      EXPECT_EQ(Read(s.get()), c.Seen);
      c.Use(s.get());
    }
    EXPECT_EQ(ds->Modified(), c.Mode != bmRead);
    EXPECT_EQ(Data()->Modified(), c.Mode != bmRead);
    ds->ClearLog();
    ds->Post();
    EXPECT_EQ(ds->Log().front(), u"DataEvent(deUpdateRecord,0)");
    EXPECT_EQ(Data()->AsBytes(), c.After);
    EXPECT_FALSE(Data()->Modified());
    // Put the value back for the next case.
    ds->Edit();
    Data()->SetAsBytes({1, 2, 3});
    ds->Post();
  }
}

// Cancel drops what a stream wrote (CloseBlob); writing outside edit is refused.
TEST_F(BlobsTest, CancelDropsWrittenBlobsAndBrowsingRefusesWrites) {
  ds->Edit();
  Notes()->SetAsString(u"změna");
  EXPECT_EQ(Notes()->AsString(), u"změna");
  ds->ClearLog();
  ds->Cancel();
  EXPECT_NE(std::find(ds->Log().begin(), ds->Log().end(), u"CloseBlob(Notes)"), ds->Log().end());
  EXPECT_EQ(Notes()->AsString(), u"první");
  try {
    Notes()->SetAsString(u"x");
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Dataset not in edit or insert mode");
  }
  ds->Edit();
  Notes()->SetReadOnly(true);
  EXPECT_THROW(TOwned<TStream>(ds->CreateBlobStream(Notes(), bmWrite)), EDatabaseError);
  EXPECT_THROW(TOwned<TStream>(ds->CreateBlobStream(ds->FieldByName(u"Id"), bmRead)), EDatabaseError);
}

// LoadFromStream takes the rest of a stream; SaveToStream writes the value; an appended
// record keeps its blob through the post.
TEST_F(BlobsTest, LoadAndSaveThroughStreams) {
  TBytesStream source(TBytes{0, 7, 8});
  source.SetPosition(1);
  ds->Append();
  ds->FieldByName(u"Id")->SetAsInteger(3);
  Data()->LoadFromStream(&source);
  ds->Post();
  EXPECT_EQ(ds->RowCount(), 3);
  TBytesStream target;
  Data()->SaveToStream(&target);
  EXPECT_EQ(target.Bytes(), (TBytes{7, 8}));
  // A record read again shows the stored value.
  ds->First();
  ds->Last();
  EXPECT_EQ(Data()->AsBytes(), (TBytes{7, 8}));
}
