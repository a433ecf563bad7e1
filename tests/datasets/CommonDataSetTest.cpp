// The common base: close cancels a pending edit, no resync while editing, the transfer error
// text of a failed resync, the load cache, the evaluator's reads; the protected field texts.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "controls/iDatasetDataProtection.h"
#include "controls/uPmComponentHelpers.h"
#include "datasets/support/RowsDataSet.h"
#include "runtime/uError.h"
#include "runtime/uPmObjects.h"
#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uBusinessObjectCache.h"

namespace {

// Rows with an access rule: the field SECRET is closed, and so is a request that names an object
// link field.
class TProtectedRows : public TImplements<TRowsDataSet, IPmDatasetDataProtection> {
  PM_CLASS(TProtectedRows, TImplements<TRowsDataSet, IPmDatasetDataProtection>)
 public:
  using TImplements::TImplements;
  bool Accessible(const String& AFieldName, const String& AObjectLinkField) override {
    return AFieldName != u"SECRET" && AObjectLinkField.empty();
  }
  // Passes an empty link field, so the answer for a field depends on its name alone.
  bool AccessibleByField(TField* AField) override { return Accessible(AField->FieldName(), String()); }
};

// Counts the calls of the creation hook, which lets a test tell a newly made load cache from a
// reused one.
class TCountingRows : public TRowsDataSet {
  PM_CLASS(TCountingRows, TRowsDataSet)
 public:
  using TRowsDataSet::TRowsDataSet;
  Integer Created = 0;

 protected:
  void ExternalLoadCacheCreated() override { ++Created; }
};

// Columns has to run first, since the values are written by the parameter names N and SECRET.
TPmParameters* Row(TRowsDataSet* ds, Integer n, const String& s) {
  TPmParameters* r = ds->AddRow();
  r->ParamByName(u"N")->SetAsInteger(n);
  r->ParamByName(u"SECRET")->SetAsString(s);
  return r;
}

void Columns(TRowsDataSet* ds) {
  ds->AddColumn(u"N", ftInteger);
  ds->AddColumn(u"SECRET", ftWideString, 20);
}

}  // namespace

PM_CLASS_IMPL(TProtectedRows)
PM_CLASS_IMPL(TCountingRows)

TEST(CommonDataSet, ClosingWhileEditingCancelsTheEditVisibly) {
  // The cancel is nested inside the close: it starts after BeforeClose and is finished before
  // InternalClose, with its own before and after events.
  const std::vector<String> expected = {u"BeforeClose", u"BeforeCancel", u"InternalCancel",
                                        u"AfterCancel", u"InternalClose", u"AfterClose"};
  for (bool insert : {false, true}) {
    TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
    Columns(ds.get());
    Row(ds.get(), 1, u"a");
    ds->Open();
    if (insert) ds->Insert();
    else ds->Edit();
    ds->FieldByName(u"N")->SetAsInteger(99);
    // Drops the entries of opening and editing, so that the comparison sees the close alone.
    ds->Log.clear();
    ds->Close();
    EXPECT_EQ(ds->Log, expected);
    // Nothing was posted.
    EXPECT_EQ(ds->RowCount(), 1);
    // The 99 lived only in the edit buffer, and in the insert case the row count also stays at 1.
    EXPECT_EQ(ds->Rows(0)->ParamByName(u"N")->GetAsInteger(), 1);
  }
  // While destroying only the descendant's cancel runs.
  auto* ds = New<TRowsDataSet>();
  Columns(ds);
  Row(ds, 1, u"a");
  ds->Open();
  ds->Edit();
  std::vector<String> log;
  // The data set's own Log dies with it, so the entries of the destruction go to a vector that
  // outlives it.
  ds->LogTo = &log;
  FreeObj(ds);
  EXPECT_EQ(log, (std::vector<String>{u"InternalCancel", u"InternalClose"}));
}

TEST(CommonDataSet, ResyncWhileEditingKeepsTheEditedBuffer) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  Columns(ds.get());
  Row(ds.get(), 1, u"a");
  ds->Open();
  ds->Edit();
  ds->FieldByName(u"N")->SetAsInteger(5);
  ds->Rows(0)->ParamByName(u"N")->SetAsInteger(7);
  ds->Resync(0);
  // The buffer holds 5 and the row beneath it 7. The resync must not read over the edit, so 5
  // stays until Cancel drops the buffer and the row's 7 shows.
  EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), 5);
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName(u"N")->AsInteger(), 7);
}

TEST(CommonDataSet, AFailedResyncReportsTheLastTransferError) {
  struct Case {
    String lastError;
    String expected;
    bool platformError;
  } cases[] = {{u"", u"Record not found", false}, {u"  ", u"Record not found", false},
               {u"Value of Limit could not be read", u"Value of Limit could not be read", true}};
  for (const Case& c : cases) {
    TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
    Columns(ds.get());
    Row(ds.get(), 1, u"a");
    ds->Open();
    // Removes the row beneath the open data set, so that the exact resync cannot find its record.
    ds->RemoveRow(0);
    ds->SetFieldValueFromBusinessObjectToDatasetLastErrorText(c.lastError);
    try {
      // An empty or blank last error counts as none and gives the plain EDatabaseError; a real
      // text is raised as a PmError with that text. platformError tells which catch branch has to
      // be taken.
      ds->Resync(rmExact);
      ADD_FAILURE();
    } catch (const PmError& e) {
      EXPECT_TRUE(c.platformError);
      EXPECT_EQ(e.Message(), c.expected);
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(c.platformError);
      EXPECT_EQ(e.Message(), c.expected);
    }
  }
}

TEST(CommonDataSet, LoadCacheIsMadeOnceAndEmptiedOnCloseWhenAsked) {
  constexpr TGUID kClass = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"_guid;
  TFakeHost host;
  TFakeClassDef def;
  def.Clsid = kClass;
  host.AddClass(def);
  String oid = host.Store(kClass, {});
  for (bool loadCache : {false, true}) {
    TOwned<TCountingRows> ds(New<TCountingRows>());
    Columns(ds.get());
    ds->SetLoadCache(loadCache);
    ds->Open();
    IPtr<IPmBusinessObjectLoadCache> cache = ds->ExternalLoadCache();
    // A second request returns the same object, and Created stays at 1.
    EXPECT_EQ(cache.get(), ds->ExternalLoadCache().get());
    EXPECT_EQ(ds->Created, 1);
    IPtr<IPmObjectSpaceInjection> injection;
    ASSERT_TRUE(Supports(cache, injection));
    // The cache gets the object space from outside, and the test hands it over before the first
    // load.
    injection->SetObjectSpace(host.Space());
    ASSERT_TRUE(cache->LoadBusinessObject(kClass, oid, true));
    IPtr<IPmBusinessObjectLoadCacheInternalServices> internals;
    ASSERT_TRUE(Supports(cache, internals));
    ds->Close();
    // One object was loaded. Without the load cache setting it is still counted after the close,
    // giving 1; with it the close empties the cache, giving 0.
    EXPECT_EQ(internals->GetBusinessObjectCache()->Count(), loadCache ? 0 : 1);
    // The cache itself stays across closes.
    EXPECT_EQ(ds->ExternalLoadCache().get(), cache.get());
    EXPECT_EQ(ds->Created, 1);
  }
}

TEST(CommonDataSet, EvaluatorReadsFieldsAndNeverAProtectedValue) {
  TOwned<TProtectedRows> ds(New<TProtectedRows>());
  Columns(ds.get());
  Row(ds.get(), 12, u"pin");
  ds->Open();
  IPtr<IPmDataSetToEvaluator> evaluator;
  ASSERT_TRUE(Supports(static_cast<TObject*>(ds.get()), evaluator));
  EXPECT_EQ(evaluator->GetFieldDisplayText(u"N"), u"12");
  EXPECT_EQ(evaluator->GetFieldDisplayText(u"SECRET"), u"*****");
  // An unknown field name is not an error for the evaluator: the text is empty and the data type
  // ftUnknown.
  EXPECT_EQ(evaluator->GetFieldDisplayText(u"NONE"), u"");
  EXPECT_EQ(evaluator->GetFieldData(u"N").DataInt, 12);
  EXPECT_EQ(evaluator->GetFieldData(u"NONE").DataType, ftUnknown);
  IPtr<IPmInstance> instance;
  ASSERT_TRUE(Supports(static_cast<TObject*>(ds.get()), instance));
  EXPECT_EQ(instance->GetInstance(), ds.get());
}

TEST(CommonDataSet, HolderIsReplacedAndReleasedByItsUser) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  ds->AcquireHolder();
  TPmInterfaceHolder* first = ds->Holder();
  ASSERT_TRUE(first);
  ds->AcquireHolder();
  // Only tested for not being null: first may be gone after the second acquire, so its address
  // says nothing.
  EXPECT_NE(ds->Holder(), nullptr);
  ds->ReleaseHolder();
  EXPECT_EQ(ds->Holder(), nullptr);
  // Releasing with no holder left must pass without an error.
  ds->ReleaseHolder();
}

TEST(ProtectedFieldAccess, ProtectedFieldsReadAsStarsAndRefuseWrites) {
  TOwned<TProtectedRows> ds(New<TProtectedRows>());
  ds->SetName(u"Rows");
  Columns(ds.get());
  Row(ds.get(), 3, u"pin");
  ds->Open();
  TField* secret = ds->FieldByName(u"SECRET");
  TField* n = ds->FieldByName(u"N");
  EXPECT_EQ(ProtectedAsString(secret), u"*****");
  EXPECT_EQ(ProtectedDisplayText(secret), u"*****");
  EXPECT_EQ(ProtectedText(secret), u"*****");
  EXPECT_EQ(ProtectedAsString(n), u"3");
  struct Texts : TObject {
    // The display flag shows which way the text was asked for: ProtectedDisplayText passes true
    // and ProtectedText false.
    void Get(TField*, String& text, bool display) { text = display ? u"shown" : u"edited"; }
  } texts;
  n->OnGetText = TFieldGetTextEvent(&texts, &Texts::Get);
  EXPECT_EQ(ProtectedDisplayText(n), u"shown");
  EXPECT_EQ(ProtectedText(n), u"edited");
  ds->Edit();
  try {
    // The data set is in edit state here, so the refusal comes from the protection and not from
    // the state.
    ProtectedSetText(secret, u"guess");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Rows: Field 'SECRET' cannot be modified");
  }
  n->OnGetText = {};
  ProtectedSetText(n, u"8");
  ds->Post();
  // The post carries N from 3 to 8 and leaves the protected text as it was, not overwritten with
  // stars.
  EXPECT_EQ(ds->Rows(0)->ParamByName(u"SECRET")->GetAsString(), u"pin");
  EXPECT_EQ(ds->Rows(0)->ParamByName(u"N")->GetAsInteger(), 8);
}
