// Blob fields through the per-buffer streams, the write-back into a business object, and
// record filtering.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "backend/support/FakeBusinessStubs.h"
#include "common/TestSupport.h"
#include "datasets/DataSetHandling.h"
#include "datasets/support/RowsDataSet.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// The terminating zero is left out, so Bytes("hello") is five bytes long and compares equal with
// the stored blob.
TBytes Bytes(const char* s) { return TBytes(s, s + std::strlen(s)); }

// Opens a data set of two rows, where N holds the length of the text and B its bytes, with the
// cursor on "hello". The struct frees the data set in its destructor, so streams made from it have
// to be declared after it and go first.
struct BlobRows {
  TRowsDataSet* ds = New<TRowsDataSet>();
  BlobRows() {
    ds->SetName(u"Rows");
    ds->AddColumn(u"N", ftInteger);
    ds->AddColumn(u"B", ftBlob);
    for (const char* text : {"hello", "world"}) {
      TPmParameters* r = ds->AddRow();
      r->ParamByName(u"N")->SetAsInteger(static_cast<Integer>(std::strlen(text)));
      r->ParamByName(u"B")->SetAsBytes(Bytes(text));
    }
    ds->Open();
  }
  ~BlobRows() { FreeObj(ds); }
  TField* B() const { return ds->FieldByName(u"B"); }
};

// Stands in for the business object behind a blob field. GetFields answers with one blob parameter
// per requested name, and SetFieldValues either keeps the bytes of B or throws, depending on Fail.
class TBlobTarget : public TImplements<TInterfacedObject, TStub<IPmBusinessData>> {
  PM_CLASS_INLINE(TBlobTarget, u"TBlobTarget", TImplements<TInterfacedObject, TStub<IPmBusinessData>>)
 public:
  TBytes Value;
  bool Fail = false;
  void GetFields(TStrings* AList, TPmParameters* AData) override {
    for (Integer i = 0; i < AList->Count(); ++i) AData->Add(TPmParameter::CreateFromDataType(dtBlob, AList->Strings(i)));
  }
  void SetFieldValues(TPmParameters* AParams) override {
    // Thrown before Value is assigned, so after a failure Value still holds the last bytes that
    // were accepted.
    if (Fail) throw PmError(u"The object is locked");
    Value = AParams->ParamByName(u"B")->GetAsBytes();
  }
};

}  // namespace

TEST(BlobStream, ReadsWritesAndTruncatesTheBufferCopy) {
  BlobRows rows;
  EXPECT_EQ(rows.B()->AsString(), u"hello");
  rows.ds->Edit();
  {
    // The inner block ends the stream's life before Modified is asked, so the field is looked at
    // after the writer has closed.
    TOwned<TStream> s(rows.ds->CreateBlobStream(rows.B(), bmWrite));
    // A writing stream starts empty.
    EXPECT_EQ(s->Seek(0, soEnd), 0);
    s->WriteBuffer("abcdef", 6);
    EXPECT_EQ(s->Seek(0, soEnd), 6);
    EXPECT_THROW(s->Read(nullptr, 1), EDatabaseError);
  }
  EXPECT_TRUE(static_cast<TBlobField*>(rows.B())->Modified());
  {
    // Unlike bmWrite, bmReadWrite keeps the content: the six bytes "abcdef" are still there, and
    // truncating at position 3 leaves "abc".
    TOwned<TPmBlobStream> s(static_cast<TPmBlobStream*>(rows.ds->CreateBlobStream(rows.B(), bmReadWrite)));
    s->Seek(3, soBeginning);
    s->Truncate();
    EXPECT_EQ(s->BlobSize(), 3);
    // Beyond the end a read gives nothing and a write fills the gap with zeros.
    s->Seek(5, soBeginning);
    char c;
    EXPECT_EQ(s->Read(&c, 1), 0);
    // The size is 3 and the position 5, so offsets 3 and 4 become zero, "z" lands at offset 5 and
    // the size grows to 6.
    s->WriteBuffer("z", 1);
    EXPECT_EQ(s->BlobSize(), 6);
  }
  EXPECT_EQ(rows.B()->AsBytes(), (TBytes{'a', 'b', 'c', 0, 0, 'z'}));
  rows.ds->Post();
  EXPECT_EQ(rows.ds->Rows(0)->ParamByName(u"B")->GetAsBytes(), (TBytes{'a', 'b', 'c', 0, 0, 'z'}));
  // The other row kept its own stream; a reading stream refuses writes.
  rows.ds->Next();
  EXPECT_EQ(rows.B()->AsString(), u"world");
  TOwned<TStream> reader(rows.ds->CreateBlobStream(rows.B(), bmRead));
  try {
    reader->WriteBuffer("x", 1);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Rows: Field 'B' cannot be modified");
  }
  EXPECT_THROW(static_cast<TPmBlobStream*>(reader.get())->Truncate(), EDatabaseError);
}

TEST(BlobStream, CancelDropsWhatTheStreamWrote) {
  BlobRows rows;
  rows.ds->Edit();
  rows.B()->SetAsString(u"gone");
  rows.ds->Cancel();
  EXPECT_EQ(rows.B()->AsString(), u"hello");
  EXPECT_EQ(rows.ds->Rows(0)->ParamByName(u"B")->GetAsBytes(), Bytes("hello"));
}

TEST(BlobStream, WriteBackReachesTheObjectOrFailsThePost) {
  BlobRows rows;
  // hold is the reference that keeps the object alive; target is only a typed pointer to the same
  // object and must not outlive it.
  IPtr<IPmBusinessData> hold(New<TBlobTarget>());
  auto* target = static_cast<TBlobTarget*>(hold.get());
  rows.ds->WriteBackTarget = hold;
  rows.ds->Edit();
  rows.B()->SetAsString(u"kept");
  // The bytes arrive with the assignment itself, before any Post.
  EXPECT_EQ(target->Value, Bytes("kept"));

  target->Fail = true;
  HandledExceptions handled;
  rows.B()->SetAsString(u"lost");
  // The failing write-back does not throw out of SetAsString. Its message goes to the handler here
  // and comes back as an EPmDatabaseError from the next Post.
  EXPECT_EQ(handled.Messages, std::vector<String>{u"The object is locked"});
  try {
    rows.ds->Post();
    ADD_FAILURE();
  } catch (const EPmDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Rows: The object is locked");
  }
  EXPECT_EQ(rows.ds->State(), dsEdit);
  // Reported once: the user may post again (or cancel) knowingly.
  rows.ds->Post();
  EXPECT_EQ(rows.ds->State(), dsBrowse);
}

TEST(Filter, RejectedAndFailingRecordsAreSkipped) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  ds->AddColumn(u"N", ftInteger);
  ds->AddColumn(u"B", ftBlob);
  for (Integer i = 1; i <= 6; ++i) ds->AddRow()->ParamByName(u"N")->SetAsInteger(i);
  struct Rule : TObject {
    void Accept(TDataSet* d, bool& accept) {
      Integer n = d->FieldByName(u"N")->AsInteger();
      if (n == 4) throw PmError(u"filter failed");
      // A blob stream cannot be opened while filtering.
      if (n == 5) {
        TOwned<TStream> s(d->CreateBlobStream(d->FieldByName(u"B"), bmRead));
      }
      // 5 is let through on purpose: its absence from the result then shows that opening the
      // stream threw before this line was reached.
      accept = n % 2 == 0 || n == 5;
    }
  } rule;
  ds->OnFilterRecord = TFilterRecordEvent(&rule, &Rule::Accept);
  ds->SetFiltered(true);
  HandledExceptions handled;
  ds->Open();
  std::vector<Integer> seen;
  for (ds->First(); !ds->Eof(); ds->Next()) seen.push_back(ds->FieldByName(u"N")->AsInteger());
  // 1 and 3 are odd and rejected, 4 throws, and 5 fails on its blob stream, which leaves 2 and 6.
  EXPECT_EQ(seen, (std::vector<Integer>{2, 6}));
  // Every failure went to the handler (each time the row was read).
  std::set<String> kinds(handled.Messages.begin(), handled.Messages.end());
  EXPECT_EQ(kinds, (std::set<String>{u"filter failed", u"Cannot access field 'B' in a filter"}));
  // The current record is tested without the filter state.
  ds->First();
  EXPECT_TRUE(ds->FilterCurrentRecord());
  ds->SetFiltered(false);
  EXPECT_TRUE(ds->FilterCurrentRecord());
}
