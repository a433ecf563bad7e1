// The rows data set under a header data set: the header link, posting and cancelling through the
// header, rows marked for delete, new rows in the header's collection, the header re-reading its
// totals, and the order of the calls between the two.
#include <gtest/gtest.h>

#include "businessobjects/support/FakeHost.h"
#include "common/TestSupport.h"
#include "datasets/support/ObjectWorld.h"
#include "runtime/iZOZGuids.h"
#include "runtime/uError.h"

namespace rowsdataset_test {

class RowsDataSet : public ::testing::Test {
 public:
  void SetUp() override {
    headerOID = world.Store({{u"Name", u"Faktura 1"}});
    header = TOwned<TPmObjectDataSet>(New<TPmObjectDataSet>());
    header->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    header->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::SpaceOf));
    header->Open();
    header->AddMoniker(world.MonikerFor(world.Load(headerOID)));
    header->Resync(0);
    header->First();
    headerObject = header->CurrentObject();
    rowsOf = AsIntf<IPmHeaderRows>(headerObject)->GetRowsCollection();
    for (const char16_t* name : {u"Šrouby", u"Matice"}) {
      IPtr<IPmBusinessObject> row = rowsOf->AddNewObject();
      row->SetFieldValueAsString(u"Name", name);
      row->SetFieldValueAsString(u"Qty", u"2");
      row->SetFieldValueAsString(u"Price", u"5");
      row->SetFieldValueAsString(u"Total", u"10");
    }
    header->UpdateFields(false, false);
    source = TOwned<TDataSource>(New<TDataSource>());
    source->SetDataSet(header.get());
    rows = TOwned<TPmNotPositionedRowsObjectDataSet>(New<TPmNotPositionedRowsObjectDataSet>());
    rows->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
    rows->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::SpaceOf));
    rows->SetHeaderSource(source.get());
    rows->SetOptions(DataSetOptionBit(doNoSave));  // rows are saved with their header
    rows->Open();
    world.Log.clear();
  }
  void TearDown() override {
    rows.reset();
    source.reset();
    header.reset();
  }
  IPtr<IPmObjectSpace> SpaceOf(TObject*) { return world.Space(); }
  String HeaderTotal() { return header->FieldByName(u"Total")->AsString(); }
  std::vector<String> RowNames() {
    std::vector<String> names;
    for (rows->First(); !rows->Eof(); rows->Next()) names.push_back(rows->FieldByName(u"Name")->AsString());
    return names;
  }
  // Events that write to the world's log.
  void Note(const char16_t* AText) { world.Note(AText); }
  void HeaderBeforePost(TDataSet*) { Note(u"header.BeforePost"); }
  void HeaderAfterPost(TDataSet*) { Note(u"header.AfterPost"); }
  void HeaderUpdated(TObject*) { Note(u"header.UpdateFields"); }
  void RowsBeforePost(TDataSet*) { Note(u"rows.BeforePost"); }
  void RowsAfterPost(TDataSet*) { Note(u"rows.AfterPost"); }

  TObjectWorld world;
  String headerOID;
  TCallLog boxes;
  TFakeDialogs dialogs{boxes};
  TOwned<TPmObjectDataSet> header;
  IPtr<IPmBusinessObject> headerObject;
  IPtr<IPmBusinessMonikerCollection> rowsOf;
  TOwned<TDataSource> source;
  TOwned<TPmNotPositionedRowsObjectDataSet> rows;
};

TEST_F(RowsDataSet, RowsComeFromTheHeadersCollection) {
  EXPECT_EQ(rows->HeaderDataSet(), header.get());
  EXPECT_EQ(RowNames(), (std::vector<String>{u"Šrouby", u"Matice"}));
  EXPECT_EQ(HeaderTotal(), u"20");
  // Without a header data set the rows cannot be found.
  TOwned<TPmNotPositionedRowsObjectDataSet> alone(New<TPmNotPositionedRowsObjectDataSet>());
  alone->SetBusinessObjectCLSID(ZOZGuid::Pack(TObjectWorld::Clsid));
  alone->SetOnGetObjectSpace(TPmOnGetObjectSpaceEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::SpaceOf));
  try {
    alone->Open();
    FAIL() << "opened";
  } catch (const PmError& e) {
    EXPECT_EQ(e.ErrorCode(), 7400);
    EXPECT_EQ(U8(e.Message()), "NotAssignedHeaderDataSet");
  }
}

TEST_F(RowsDataSet, HeaderPostPostsTheRowFirstInThisOrder) {
  header->BeforePost = TDataSetNotifyEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::HeaderBeforePost);
  header->AfterPost = TDataSetNotifyEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::HeaderAfterPost);
  header->OnAfterUpdateFields = TNotifyEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::HeaderUpdated);
  rows->BeforePost = TDataSetNotifyEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::RowsBeforePost);
  rows->AfterPost = TDataSetNotifyEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::RowsAfterPost);
  world.SoftWarn.insert(u"Šrouby");
  rows->First();
  rows->Edit();
  EXPECT_EQ(header->State(), dsEdit);  // the row's edit put the header into edit
  EXPECT_TRUE(header->Modified());
  rows->FieldByName(u"Qty")->SetAsFloat(6);
  world.Log.clear();
  header->Post();
  std::vector<String> calls;  // the values written are left out
  for (const String& line : world.Log)
    if (line.rfind(u"SetFieldValues", 0) != 0 || line == u"SetFieldValues Qty=6" || line == u"SetFieldValues Total=40")
      calls.push_back(line);
  EXPECT_EQ(calls, (std::vector<String>{u"rows.BeforePost", u"SetFieldValues Qty=6", u"rows.AfterPost",
                                        u"header.UpdateFields", u"header.BeforePost", u"SetFieldValues Total=40",
                                        u"Save " + headerOID, u"header.AfterPost"}))
      << U8(world.Joined());
  EXPECT_TRUE(boxes.Lines.empty());  // no soft question for the row
  EXPECT_EQ(rows->State(), dsBrowse);
  EXPECT_FALSE(rows->HasOption(doNoSoftValidate));  // the option added for the post is gone
  EXPECT_EQ(world.Stored[headerOID][u"Total"], u"40");

  // Posted on its own, the row asks its own question; an option set beforehand stays.
  rows->Edit();
  rows->Post();
  EXPECT_EQ(boxes.Lines, std::vector<std::string>{"box.Question Šrouby | Množství je neobvyklé.\r\nPokračovat?"});
  rows->SetOptions(rows->Options() | DataSetOptionBit(doNoSoftValidate));
  rows->Edit();
  header->Post();
  EXPECT_TRUE(rows->HasOption(doNoSoftValidate));
}

TEST_F(RowsDataSet, HeaderCancelCancelsTheRow) {
  rows->Edit();
  rows->FieldByName(u"Name")->SetAsString(u"Typed");
  header->Cancel();
  EXPECT_EQ(rows->State(), dsBrowse);
  EXPECT_EQ(rows->FieldByName(u"Name")->AsString(), u"Šrouby");
}

TEST_F(RowsDataSet, DeleteMarksTheRowAndTheHeaderReReadsItsTotal) {
  rows->First();
  IPtr<IPmBusinessObject> first = rows->CurrentObject();
  rows->SetRefreshBeforeDelete(false);
  rows->Delete();
  EXPECT_TRUE(first->GetState() & ObjectStateBit(osMarkForDelete));
  EXPECT_EQ(rowsOf->GetCount(), 2);  // still in the header's collection; its save removes it
  EXPECT_EQ(RowNames(), std::vector<String>{u"Matice"});
  EXPECT_EQ(HeaderTotal(), u"10");
  EXPECT_EQ(world.Stored.count(first->GetOID()), 0u);
}

TEST_F(RowsDataSet, NewRowsLiveInTheHeadersCollection) {
  rows->Append();
  IPtr<IPmBusinessObject> added = rows->CurrentObject();
  EXPECT_EQ(rowsOf->GetCount(), 3);
  EXPECT_EQ(rows->FieldByName(u"Note")->AsString(), u"prefilled");
  rows->Cancel();  // cancelling takes the new object out again
  EXPECT_EQ(rowsOf->GetCount(), 2);
  EXPECT_TRUE(added->GetState() & ObjectStateBit(osMarkForDelete));

  rows->Append();
  rows->FieldByName(u"Name")->SetAsString(u"Podložky");
  rows->FieldByName(u"Qty")->SetAsFloat(1);
  rows->FieldByName(u"Price")->SetAsFloat(7);
  rows->Post();
  EXPECT_EQ(rowsOf->GetCount(), 3);
  EXPECT_EQ(HeaderTotal(), u"27");
}

TEST_F(RowsDataSet, HeaderFieldsFollowOnlyWhenAsked) {
  header->OnAfterUpdateFields = TNotifyEvent(static_cast<RowsDataSet*>(this), &RowsDataSet::HeaderUpdated);
  rows->SetUpdateHeaderDatasetFields(false);
  rows->Edit();
  rows->FieldByName(u"Price")->SetAsFloat(0.5);
  rows->Post();
  EXPECT_EQ(HeaderTotal(), u"20");
  EXPECT_TRUE(world.Log.empty() || std::count(world.Log.begin(), world.Log.end(), u"header.UpdateFields") == 0);
  rows->SetUpdateHeaderDatasetFields(true);  // switched on: re-read once at once
  EXPECT_EQ(std::count(world.Log.begin(), world.Log.end(), u"header.UpdateFields"), 1);
  EXPECT_EQ(HeaderTotal(), u"11");
}

TEST_F(RowsDataSet, AHeaderThatIsNoObjectDataSetBindsNothing) {
  TOwned<TDataSource> other(New<TDataSource>());
  TOwned<TPmNotPositionedRowsObjectDataSet> loose(New<TPmNotPositionedRowsObjectDataSet>());
  loose->SetHeaderSource(other.get());
  EXPECT_EQ(loose->HeaderDataSet(), nullptr);
}

// Forms store these by name: each must be reachable through the class's published list.
TEST_F(RowsDataSet, RowsAndCompactDataSetsPublishTheirProperties) {
  for (const char16_t* name : {u"HeaderSource", u"OnGetRowsCollection", u"OnFilterRowEvent", u"HeaderDatasetBeforeSet",
                               u"HeaderDatasetAfterSet", u"OnLinkedDatasetNotificationEvent",
                               u"HideDeletedDependentRows", u"OnAfterSort"})
    EXPECT_NE(GetPropInfo(rows->ClassType(), name), nullptr) << U8(name);
  const TPropInfo* hide = GetPropInfo(rows->ClassType(), u"HideDeletedDependentRows");
  SetOrdProp(rows.get(), hide, 1);
  EXPECT_TRUE(rows->HideDeletedDependentRows());

  TOwned<TPmCompactDataSet> compact(New<TPmCompactDataSet>());
  for (const char16_t* name : {u"AutoFill", u"BusinessObjectCLSID", u"MaxMonikers", u"MinMonikers", u"KeyNames",
                               u"OnGetBusinessObject", u"Mappings", u"OnCanAddIndex", u"OnAddIndex", u"OnAfterSort"})
    EXPECT_NE(GetPropInfo(compact->ClassType(), name), nullptr) << U8(name);
  SetOrdProp(compact.get(), GetPropInfo(compact->ClassType(), u"MaxMonikers"), 40);
  SetOrdProp(compact.get(), GetPropInfo(compact->ClassType(), u"MinMonikers"), 5);
  EXPECT_EQ(compact->MaxMonikers(), 40);
  EXPECT_EQ(compact->MinMonikers(), 5);
}

// A row marked for delete elsewhere (by a rule of the header, say) stays visible until a delete
// here sweeps the marked rows, and only when the data set is asked to.
TEST_F(RowsDataSet, DeletingSweepsRowsMarkedElsewhereOnlyWhenAskedTo) {
  rowsOf->AddNewObject()->SetFieldValueAsString(u"Name", u"Podložky");
  rows->Close();
  rows->Open();
  rowsOf->GetBusinessObject(2)->MarkForDelete();
  rows->First();
  rows->Delete();
  EXPECT_EQ(RowNames(), (std::vector<String>{u"Matice", u"Podložky"}));
  rows->SetHideDeletedDependentRows(true);
  rows->First();
  rows->Delete();
  EXPECT_EQ(RowNames(), std::vector<String>{});
}

// The header's rule names a row by its place in the rows collection; the data set goes to that
// row and asks for the field's control there.
TEST_F(RowsDataSet, RowsFocusControlFocusesTheFieldOnTheCollectionsRow) {
  struct TFocusLog {
    RowsDataSet* test;
    std::vector<String> seen;
    void BeforeFocus(TObject*, const String& AFieldName, bool& AFocused) {
      seen.push_back(AFieldName + u"@" + test->rows->FieldByName(u"Name")->AsString());
      AFocused = true;
    }
  } log{this, {}};
  rows->OnBeforeFocusControl = TPmDataDatasetBeforeFocusControlEvent(&log, &TFocusLog::BeforeFocus);
  rows->Last();
  rows->RowsFocusControl(0, u"Qty");
  rows->RowsFocusControl(1, u"Price");
  EXPECT_EQ(log.seen, (std::vector<String>{u"Qty@Šrouby", u"Price@Matice"}));
}

}  // namespace rowsdataset_test
