// The platform grid over the data data set of the tests with ten rows "01" .. "10", plain or
// behind a filter handler (which makes it not sequenced), for the selection, key and delete
// tests.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "DBGridsFixture.h"
#include "datasets/support/ItemsDataSet.h"
#include "runtime/uError.h"
#include "sys/vcl/win/Messages.h"

// Deleting an item can fail, or take another item away as if someone else deleted it.
class TSelItemsDataSet : public TItemsDataSet {
 public:
  using TItemsDataSet::TItemsDataSet;
  String FailID;
  std::function<void()> AfterItemDelete;
  // Hides the row "Hidden" while filtering.
  String Hidden;
  void Accept(TDataSet*, bool& AAccept) { AAccept = Hidden.empty() || CurrentItemID() != Hidden; }
  // The switch of the filter handler: with one the rows are not sequenced.
  bool IsSequenced() override { return !OnFilterRecord; }
  String CurrentItemID() {
    TPmDataItem* item = CurrentItemOf();
    return item ? item->GetID() : String();
  }

 protected:
  void DoDeleteItem(TPmDataItem* AItem) override {
    if (AItem->GetID() == FailID) throw PmError(u"Nelze smazat");
    TItemsDataSet::DoDeleteItem(AItem);
    if (AfterItemDelete) {
      auto once = std::move(AfterItemDelete);
      AfterItemDelete = nullptr;
      once();
    }
  }
};

class TSelGrid : public TTestPmDBGrid {
 public:
  using TTestPmDBGrid::TTestPmDBGrid;
  using TPmDBGrid::KeyDown;
  using TPmDBGrid::MouseDown;
};

class SelectionFixture : public DBGridsFixture {
 public:
  // AFiltered: a filter handler is set (all rows pass unless Hidden names one).
  void MakeItems(bool AFiltered, Integer ARows = 10) {
    items = New<TSelItemsDataSet>();
    items->Describe(u"Code", dtString, 10);
    for (Integer i = 1; i <= ARows; ++i) {
      const String id = Id(i);
      items->AddRow(id, {{u"Code", Variant(id)}});
    }
    if (AFiltered) {
      items->OnFilterRecord = TFilterRecordEvent(items, &TSelItemsDataSet::Accept);
      items->SetFiltered(true);
    }
    items->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(items);
    sel = New<TSelGrid>(form);
    grid = sel;
    sel->SetBounds(0, 0, 300, 400);
    sel->SetParent(form);
    sel->SetMultiSelect(true);
    sel->SetDataSource(source);
  }
  void TearDown() override {
    FreeAndNil(grid);
    sel = nullptr;
    FreeAndNil(source);
    FreeAndNil(items);
    DBGridsFixture::TearDown();
  }
  static String Id(Integer ARow) {
    String s = IntToStr(ARow);
    return s.size() < 2 ? u"0" + s : s;
  }
  // The marked rows by ID, sorted: "03 04 05".
  std::string Marked() {
    std::vector<std::string> ids;
    for (const TBookmark& b : std::vector<TBookmark>(sel->SelectedRows()->ToArray()))
      ids.push_back(Narrow(sel->GetID(b)));
    std::sort(ids.begin(), ids.end());
    std::string out;
    for (const std::string& id : ids) out += (out.empty() ? "" : " ") + id;
    return out;
  }
  static std::string Narrow(const String& s) { return std::string(s.begin(), s.end()); }
  void GoTo(Integer ARow) {
    items->First();
    while (items->CurrentItemID() != Id(ARow) && !items->Eof()) items->Next();
  }
  std::string Current() { return Narrow(items->CurrentItemID()); }
  void Key(Word AKey, TShiftState AShift = 0, Integer ATimes = 1) {
    for (Integer i = 0; i < ATimes; ++i) {
      Word k = AKey;
      sel->KeyDown(k, AShift);
    }
  }
  TSelItemsDataSet* items = nullptr;
  TSelGrid* sel = nullptr;
};
