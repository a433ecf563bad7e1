// The data-set utilities: first row by Insert, posting while editing, the soft-validation
// switch, row-buffer structures to field definitions; the default-fields test.
#include <gtest/gtest.h>

#include "backend/uData.h"
#include "common/TestSupport.h"
#include "datasets/support/RowsDataSet.h"
#include "datasets/uDatasetUtilities.h"
#include "datasets/uMonikerStandaloneData.h"

namespace {

// Keeps the switch's value from the moment InternalPost runs, because a look after the post sees
// only the value it ended up with.
class TValidatedRows : public TImplements<TRowsDataSet, IPmDataSetSoftValidation> {
  PM_CLASS_INLINE(TValidatedRows, u"TValidatedRows", TImplements<TRowsDataSet, IPmDataSetSoftValidation>)
 public:
  using TImplements::TImplements;
  bool NoSoftValidate = false;
  bool SeenAtPost = false;
  bool FailPost = false;
  bool GetNoSoftValidate() override { return NoSoftValidate; }
  void SetNoSoftValidate(bool AValue) override { NoSoftValidate = AValue; }

 protected:
  void InternalPost() override {
    SeenAtPost = NoSoftValidate;
    // Raised after SeenAtPost is taken and before the inherited post, so a failing case still
    // reports the switch while the row stays unwritten.
    if (FailPost) DatabaseError(u"Post failed");
    TRowsDataSet::InternalPost();
  }
};

}  // namespace

TEST(CFxDataset, AppendInsertsTheFirstRowOfAnEmptyDataSet) {
  struct Case {
    Integer rows;
    bool appended;
  } cases[] = {{0, false}, {2, true}};
  for (const Case& c : cases) {
    TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
    ds->AddColumn(u"N", ftInteger);
    for (Integer i = 0; i < c.rows; ++i) ds->AddRow();
    ds->Open();
    CFxDataset::Append(ds.get());
    // Insert and append both end in dsInsert, so the state cannot tell the two cases apart; the
    // flag byte in the record buffer does.
    EXPECT_EQ(ds->State(), dsInsert);
    // Only an appended record carries the end flag.
    EXPECT_EQ(ds->ActiveBuffer()[ds->RecInfoOfs() + 8] == bfEOF, c.appended) << c.rows;
    ds->Cancel();
  }
  // A null data set is an assertion failure here, whereas CanChangeDataset below answers False for
  // it.
  EXPECT_THROW(CFxDataset::Append(nullptr), EAssertionFailed);
}

TEST(CFxDataset, PostsOnlyWhileEditing) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  ds->AddColumn(u"N", ftInteger);
  ds->AddRow();
  ds->Open();
  EXPECT_FALSE(CFxDataset::CanChangeDataset(nullptr));
  EXPECT_FALSE(CFxDataset::CanChangeDataset(ds.get()));
  // Drops whatever opening logged, so the empty log below shows that neither call did anything
  // while browsing.
  ds->Log.clear();
  CFxDataset::PostIfInEditModes(ds.get());
  PostDataSetIfInEditModes(ds.get(), nullptr, false, true);
  EXPECT_TRUE(ds->Log.empty());
  ds->Edit();
  EXPECT_TRUE(CFxDataset::CanChangeDataset(ds.get()));
  ds->FieldByName(u"N")->SetAsInteger(4);
  CFxDataset::PostIfInEditModes(ds.get());
  EXPECT_EQ(ds->State(), dsBrowse);
  // Read from the stored row, not through the field, so the 4 proves that the post reached the
  // data.
  EXPECT_EQ(ds->Rows(0)->ParamByName(u"N")->GetAsInteger(), 4);
}

// A post that asks for it runs with the switch on, and afterwards the earlier value returns, not
// simply False: the second case starts True and ends True. Without the request the switch is left
// alone, and the last case shows the value coming back even when the post raises.
TEST(CFxDataset, SoftValidationIsSwitchedOffForOnePostOnly) {
  struct Case {
    bool before, ask, fail;
    bool atPost, after;
  } cases[] = {
      {false, true, false, true, false},
      {true, true, false, true, true},
      {false, false, false, false, false},
      {false, true, true, true, false},
  };
  for (const Case& c : cases) {
    TOwned<TValidatedRows> ds(New<TValidatedRows>());
    ds->AddColumn(u"N", ftInteger);
    ds->AddRow();
    ds->Open();
    ds->NoSoftValidate = c.before;
    ds->FailPost = c.fail;
    ds->Edit();
    if (c.fail) {
      EXPECT_THROW(PostDataSetIfInEditModes(ds.get(), nullptr, true, c.ask), EDatabaseError);
    }
    else PostDataSetIfInEditModes(ds.get(), nullptr, true, c.ask);
    EXPECT_EQ(ds->SeenAtPost, c.atPost);
    EXPECT_EQ(ds->NoSoftValidate, c.after);
    // The failed post leaves the edit pending, so it is cancelled before the data set goes.
    if (c.fail) ds->Cancel();
  }
}

// The type decides the field, except that a "$date" inside the name wins: "Valid$Date" is a string
// of 10 and "x$date_to" an integer, yet both become ftDateTime with size 0. The two names also
// show that case and position do not matter.
TEST(CFxDataset, FillDatasetDefsMapsEveryRowBufferType) {
  TPmRowBufferStructure structure(nullptr);
  struct Case {
    const Char* name;
    TPmDataType type;
    Integer chars;
    TFieldType field;
    Integer size;
  } cases[] = {
      {u"Name", dtString, 30, ftWideString, 30},   {u"Count", dtInteger, 0, ftInteger, 0},
      {u"Amount", dtFloat, 0, ftFloat, 0},         {u"Day", dtDate, 0, ftDate, 0},
      {u"At", dtTime, 0, ftTime, 0},               {u"Stamp", dtDateTime, 0, ftDateTime, 0},
      {u"Big", dtInt64, 0, ftLargeint, 0},         {u"Raw", dtVarBytes, 0, ftBlob, 0},
      {u"Note", dtMemo, 0, ftWideMemo, 0},         {u"Valid$Date", dtString, 10, ftDateTime, 0},
      {u"x$date_to", dtInteger, 0, ftDateTime, 0},
  };
  for (const Case& c : cases) structure.AddNewField()->Init(c.name, c.type, c.chars);
  // A type the row buffer does not lay out gives an unknown definition, not a failure.
  structure.AddNewField()->Init(u"Odd", dtInteger, 0);
  // Set after Init, so Init itself sees only an ordinary integer field.
  structure.GetField(structure.FieldCount() - 1)->fDataType = dtGuid;
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  // A leftover definition that filling must remove: 11 cases plus "Odd" make 12, and a surviving
  // "Old" would make 13.
  ds->FieldDefs()->Add(u"Old", ftInteger);
  CFxDataset::FillDatasetDefs(&structure, ds.get());
  TFieldDefs* defs = ds->FieldDefs();
  ASSERT_EQ(defs->Count(), static_cast<Integer>(std::size(cases)) + 1);
  for (Integer i = 0; i < static_cast<Integer>(std::size(cases)); ++i) {
    TFieldDef* d = defs->Items(i);
    EXPECT_EQ(d->Name(), cases[i].name);
    EXPECT_EQ(d->DataType(), cases[i].field) << U8(cases[i].name);
    EXPECT_EQ(d->Size(), cases[i].size) << U8(cases[i].name);
    EXPECT_TRUE(d->Required());
  }
  EXPECT_EQ(defs->Items(defs->Count() - 1)->DataType(), ftUnknown);
}

// Fields the data set makes for itself keep the answer True, open or closed; one attached field of
// another owner turns it False, also before opening.
TEST(DefaultFields, TrueUnlessAFieldIsPersistent) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  ds->AddColumn(u"N", ftInteger);
  EXPECT_TRUE(DefaultFields(ds.get()));
  ds->Open();
  EXPECT_TRUE(DefaultFields(ds.get()));
  ds->Close();
  // Declared after the data set and so destroyed first: the form frees its field while the data
  // set the field points to still exists.
  TOwned<TComponent> form(New<TComponent>(nullptr));
  auto* field = New<TIntegerField>(form.get());
  field->SetFieldName(u"N");
  field->SetDataSet(ds.get());
  EXPECT_FALSE(DefaultFields(ds.get()));
  ds->Open();
  EXPECT_FALSE(DefaultFields(ds.get()));
  ds->Close();
}
