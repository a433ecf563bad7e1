// The platform's memory data sets: moving rows, the sort hook, required fields switched off
// for a load, the Unicode question, the evaluator's reads and the row-size message.
#include <gtest/gtest.h>

#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "datasets/uDataset.h"
#include "datasets/uPmMemoryData.h"

namespace platformmem {

struct PmMem {
  TPmMemoryDataset* ds = New<TPmMemoryDataset>();
  ~PmMem() { FreeObj(ds); }
  TPmMemoryDataset* operator->() const { return ds; }
  operator TPmMemoryDataset*() const { return ds; }
};

void OpenNumbered(TPmMemoryDataset* ds, Integer rows) {
  ds->FieldDefs()->Add(u"Id", ftInteger);
  ds->FieldDefs()->Add(u"Name", ftWideString, 10);
  ds->Open();
  for (Integer i = 1; i <= rows; ++i) {
    ds->Append();
    ds->FieldByName(u"Id")->SetAsInteger(i);
    ds->FieldByName(u"Name")->SetAsString(u"R" + IntToStr(i));
    ds->Post();
  }
}

std::vector<Integer> Order(TDataSet* ds) {
  TBookmark mark = ds->GetBookmark();
  std::vector<Integer> ids;
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName(u"Id")->AsInteger());
  ds->GotoBookmark(mark);
  return ids;
}

}  // namespace platformmem
using namespace platformmem;

TEST(PlatformMemoryData, RowsMoveUpAndDownExceptAtTheEndsAndWhileEditing) {
  PmMem ds;
  OpenNumbered(ds, 3);
  IPtr<IPmMoveRecord> move;
  ASSERT_TRUE(Supports(static_cast<TObject*>(ds.ds), move));
  struct Case {
    Integer start;
    bool up;
    std::vector<Integer> order;
    Integer recNo;
  } cases[] = {
      {1, true, {1, 2, 3}, 1},
      {3, false, {1, 2, 3}, 3},
      {1, false, {2, 1, 3}, 2},
      {3, true, {2, 3, 1}, 2},
  };
  for (const Case& c : cases) {
    ds->SetRecNo(c.start);
    const Integer id = ds->FieldByName(u"Id")->AsInteger();
    if (c.up) move->MoveRecordUp();
    else move->MoveRecordDown();
    EXPECT_EQ(Order(ds), c.order);
    EXPECT_EQ(ds->RecNo(), c.recNo);
    EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), id);
  }
  ds->Edit();
  move->MoveRecordUp();
  ds->Cancel();
  EXPECT_EQ(Order(ds), (std::vector<Integer>{2, 3, 1}));
}

TEST(PlatformMemoryData, SortHookIndexFieldsUnicodeAndClassOfAField) {
  PmMem ds;
  OpenNumbered(ds, 3);
  struct Hooks {
    String replaceWith;
    void BeforeSort(TObject*, String& names, bool& caseInsensitive, bool& descending) {
      names = replaceWith;
      descending = true;
    }
    void Unicode(TObject*, const String& name, bool& isUnicode) { isUnicode = name != u"Id"; }
    void Clsid(TObject*, const String& name, String& clsid) { clsid = name == u"Id" ? u"{CLASS}" : u""; }
  } hooks;
  EXPECT_TRUE(ds->GetHasUnicodeData(u"Id"));
  EXPECT_EQ(ds->GetCLSIDForField(u"Id"), u"");
  ds->OnGetHasUnicodeData = TNALOnGetHasUnicodeDataEvent(&hooks, &Hooks::Unicode);
  ds->OnGetCLSIDForField = TPmOnGetCLSIDForFieldEvent(&hooks, &Hooks::Clsid);
  EXPECT_FALSE(ds->GetHasUnicodeData(u"Id"));
  EXPECT_TRUE(ds->GetHasUnicodeData(u"Name"));
  EXPECT_EQ(ds->GetCLSIDForField(u"Id"), u"{CLASS}");

  ds->SortOnFields(u"Name;Id", false, false);
  EXPECT_EQ(ds->IndexFields(), u"Name;Id;");
  EXPECT_EQ(ds->IndexFieldCount(), 2);
  EXPECT_EQ(ds->GetIndexField(1), u"Id");
  ds->OnBeforeSort = TNALOnBeforeSortEvent(&hooks, &Hooks::BeforeSort);
  ds->SortOnFields(u"Name", false, false);
  EXPECT_EQ(ds->IndexFields(), u"");
  EXPECT_TRUE(ds->DescendingSort());
  EXPECT_EQ(Order(ds), (std::vector<Integer>{3, 2, 1}));

  IPtr<IPmDataSetToEvaluator> evaluator;
  ASSERT_TRUE(Supports(static_cast<TObject*>(ds.ds), evaluator));
  ds->First();
  TFieldToEvaluatorData data = evaluator->GetFieldData(u"Id");
  EXPECT_EQ(data.DataType, ftInteger);
  EXPECT_EQ(data.DataInt, 3);
  EXPECT_EQ(evaluator->GetFieldData(u"Missing").DataType, ftUnknown);
  EXPECT_EQ(evaluator->GetFieldDisplayText(u"Name"), u"R3");
  EXPECT_EQ(evaluator->GetFieldDisplayText(u"Missing"), u"");
}

TEST(PlatformMemoryData, RequiredFieldsCanBeSwitchedOffForALoad) {
  TTestDataSet* src = New<TTestDataSet>();
  src->AddColumn(u"Id", ftInteger, 0, true);
  src->AddColumn(u"Name", ftString, 10, true);
  src->AddRow({Variant(1), Variant::Null()});
  src->AddRow({Variant(2), Variant(u"B")});
  for (bool disable : {false, true}) {
    PmMem ds;
    ds->SetDisableRequiredFields(disable);
    if (disable) {
      EXPECT_EQ(ds->LoadFromDataSet(src, 0, TZmMemoryData::lmCopy, false, false), 2);
    } else {
      EXPECT_THROW(ds->LoadFromDataSet(src, 0, TZmMemoryData::lmCopy, false, false), EDatabaseError);
    }
    EXPECT_FALSE(src->Active());
  }
  FreeObj(src);
}

TEST(PlatformMemoryData, TooLargeARowGivesThePlatformsMessage) {
  PmMem ds;
  ds->FieldDefs()->Add(u"S", ftString, 65534);
  try {
    ds->Open();
    FAIL() << "opened";
  } catch (const EPmDataSetException& e) {
    EXPECT_EQ(e.Message(), rsRowSizeExceeded);
  }
  EXPECT_FALSE(ds->Active());
  ds->FieldDefs()->Items(0)->SetSize(65533);
  ds->Open();
  EXPECT_TRUE(ds->Active());
}

TEST(PlatformMemoryData, TheSorterMapsNamesAndSortsAllFieldsOneWayIgnoringCase) {
  PmMem ds;
  OpenNumbered(ds, 3);
  IPtr<INRLDataSetSort> sort;
  ASSERT_TRUE(Supports(static_cast<TObject*>(ds.ds), sort));
  EXPECT_EQ(sort->GetSortingItemsCount(), 0);  // opened without sort fields
  ds->First();
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"r2");  // case is ignored: ties with R2 go by Id
  ds->Post();
  ds->Mappings()->Add(u"Shown=Name");
  struct Events {
    std::vector<TObject*> Senders;
    void Sorted(TObject* s) { Senders.push_back(s); }
    void After(TObject* s) { Senders.push_back(s); }
  } events;
  ds->OnDatasetSorted = TNotifyEvent(&events, &Events::Sorted);
  sort->SetOnAfterSort(TNotifyEvent(&events, &Events::After));
  EXPECT_TRUE(sort->CanSortField(u"Shown"));
  EXPECT_TRUE(sort->CanSortField(u"Id"));
  EXPECT_FALSE(sort->CanSortField(u"Nothing"));

  IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
  crate->Add(u"Shown", dssDescending, u"Jméno");
  crate->Add(u"Id", dssAscending, String());  // the first item's direction rules
  ASSERT_TRUE(sort->SortData(crate));
  EXPECT_EQ(ds->IndexFields(), u"Name;Id;");
  EXPECT_TRUE(ds->DescendingSort());
  EXPECT_EQ(Order(ds), (std::vector<Integer>{3, 2, 1}));
  ASSERT_EQ(events.Senders.size(), 2u);
  EXPECT_NE(events.Senders[0], static_cast<TObject*>(ds.ds));  // the sorter
  EXPECT_EQ(events.Senders[1], static_cast<TObject*>(ds.ds));
  ASSERT_EQ(sort->GetSortingItemsCount(), 2);
  EXPECT_EQ(sort->GetSortingItems(0)->GetName(), u"Shown");  // the crate's own names
  EXPECT_EQ(sort->GetSortingItems(0)->GetTitle(), u"Jméno");

  ds->SortOnFields(u"Id", false, false);  // a direct sort is reported too
  ASSERT_EQ(sort->GetSortingItemsCount(), 1);
  EXPECT_EQ(sort->GetSortingItems(0)->GetName(), u"Id");
  EXPECT_EQ(sort->GetSortingItems(0)->GetSortingType(), dssAscending);
}
