// The grid over a sortable memory data set (Id, Name, Amount), a columns manager with
// layouts that logs what it is asked, and the grid's sort state in short texts.
#pragma once

#include <string>
#include <vector>

#include "DBGridsFixture.h"
#include "datasets/uPmMemoryData.h"
#include "dbgrids/oDummyGridColumnsManager.h"
#include "dbgrids/uPmDBGridSort.h"
#include "sys/system/Format.h"

// A memory data set whose sorter can be told to refuse.
class TRefusingMemoryDataset : public TPmMemoryDataset {
 public:
  using TPmMemoryDataset::TPmMemoryDataset;
  // A refusal returns false before the inherited sorter runs, so the rows and the recorded sorting
  // stay as they were.
  bool SortData(const IPtr<INRLFieldsSortCrate>& ACrate) override {
    return Refuse ? false : TPmMemoryDataset::SortData(ACrate);
  }
  bool Refuse = false;
};

// A layout with fixed answers. Use only writes a line such as "Use Main global" to the shared log,
// which is not owned and must outlive the layout.
class TFakeLayout : public TPmDummyGridColumnsManager::TPmDummyGridLayout {
 public:
  TFakeLayout(std::vector<std::string>* ALog, const String& AName, bool AGlobal, bool ADefault = false,
              Integer ACount = 1)
      : fLog(ALog), fName(AName), fGlobal(AGlobal), fDefault(ADefault), fCount(ACount) {}
  String GetName() override { return fName; }
  bool GetGlobal() override { return fGlobal; }
  bool GetIsDefault() override { return fDefault; }
  Integer GetCount() override { return fCount; }
  void Use() override { fLog->push_back("Use " + StringToUTF8(fName) + (fGlobal ? " global" : "")); }

 private:
  std::vector<std::string>* fLog;
  String fName;
  bool fGlobal, fDefault;
  Integer fCount;
};

class TFakeLayouts : public TPmDummyGridColumnsManager::TPmDummyGridLayouts {
 public:
  Integer GetCount() override { return static_cast<Integer>(Items.size()); }
  IPtr<IPmGridLayout> GetItem(Integer AIndex) override { return Items[AIndex]; }
  // Name and global flag identify a layout together, since a global and a private one may share
  // the name "Main". Returns -1 when none fits.
  Integer IndexOf(const String& AName, bool AGlobal) override {
    for (size_t i = 0; i < Items.size(); ++i)
      if (Items[i]->GetName() == AName && Items[i]->GetGlobal() == AGlobal) return static_cast<Integer>(i);
    return -1;
  }
  std::vector<IPtr<IPmGridLayout>> Items;
};

// Hands out whatever layouts a test puts into its public fields and logs the edit dialog instead
// of showing it. Layout fields left unset are returned as null.
class TFakeColumnsManager : public TPmDummyGridColumnsManager {
 public:
  explicit TFakeColumnsManager(std::vector<std::string>* ALog) : fLog(ALog) {}
  bool GetSupportsEdit() override { return SupportsEdit; }
  bool IsDummy() override { return false; }
  void EditDialog() override { fLog->push_back("EditDialog"); }
  IPtr<IPmGridLayouts> GetLayouts() override { return Saved; }
  IPtr<IPmGridLayouts> GetVolatileLayouts() override { return Volatile; }
  IPtr<IPmGridLayout> GetFactoryLayout() override { return Factory; }
  IPtr<IPmGridLayout> GetCloseLayout() override { return Close; }
  IPtr<IPmGridLayout> GetUnsavedColumnsLayout() override { return Unsaved; }
  IPtr<IPmGridLayout> GetActiveLayout() override { return Active; }
  // Builds a layout that writes to this manager's log; the caller still has to place it in one of
  // the fields or lists.
  IPtr<IPmGridLayout> Layout(const String& AName, bool AGlobal, bool ADefault = false, Integer ACount = 1) {
    return IPtr<IPmGridLayout>(New<TFakeLayout>(fLog, AName, AGlobal, ADefault, ACount));
  }
  bool SupportsEdit = true;
  IPtr<TFakeLayouts> Saved{New<TFakeLayouts>()};
  IPtr<TFakeLayouts> Volatile{New<TFakeLayouts>()};
  IPtr<IPmGridLayout> Factory, Close, Unsaved, Active;

 private:
  std::vector<std::string>* fLog;
};

class TSortTestGrid : public TTestPmDBGrid {
 public:
  using TTestPmDBGrid::TTestPmDBGrid;
  // Falls back to the inherited manager until a test sets one. The explicit conversion gives both
  // branches of the conditional the same type.
  IPtr<IPmGridManager> GetColumnsMgr() override { return Manager ? IPtr<IPmGridManager>(Manager) : TTestPmDBGrid::GetColumnsMgr(); }
  using TPmDBGrid::DrawCell;
  using TPmDBGrid::MouseUp;
  using TPmDBGrid::GetRowIndicator;
  using TPmDBGrid::TitleClick;
  using TPmDBGrid::BeginColumnDrag;
  using TPmDBGrid::CheckColumnDrag;
  using TPmDBGrid::EndColumnDrag;
  IPtr<TFakeColumnsManager> Manager;
};

class SortFixture : public DBGridsFixture {
 public:
  // Fills the data set before the grid is attached and leaves the grid with three titled columns
  // ready for clicks. The grid is reachable both as grid and as sgrid, one object under two types.
  void SetUp() override {
    DBGridsFixture::SetUp();
    mem = New<TRefusingMemoryDataset>(nullptr);
    mem->FieldDefs()->Add(u"Id", ftInteger);
    mem->FieldDefs()->Add(u"Name", ftWideString, 20);
    mem->FieldDefs()->Add(u"Amount", ftFloat);
    mem->Open();
    // The values are chosen so that orders differ: by Id the rows read 123, by Name or Amount
    // ascending 231, and by either descending 132.
    const struct {
      Integer id;
      const Char* name;
      double amount;
    } rows[] = {{1, u"Cyril", 30}, {2, u"Adam", 10}, {3, u"Bara", 20}};
    for (const auto& r : rows) {
      mem->Append();
      mem->FieldByName(u"Id")->SetValue(Variant(r.id));
      mem->FieldByName(u"Name")->SetValue(Variant(String(r.name)));
      mem->FieldByName(u"Amount")->SetValue(Variant(r.amount));
      mem->Post();
    }
    // Appending leaves the cursor on the last row, so it is moved back to the start.
    mem->First();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(mem);
    sgrid = New<TSortTestGrid>(form);
    grid = sgrid;
    grid->SetBounds(0, 0, 400, 200);
    grid->SetParent(form);
    grid->SetDataSource(source);
    grid->SetTitleButtons(true);
    const Char* captions[] = {u"Číslo", u"Jméno", u"Částka"};
    const Char* fields[] = {u"Id", u"Name", u"Amount"};
    for (int i = 0; i < 3; ++i) {
      TPmColumn* c = AddColumn(fields[i]);
      c->Title()->SetCaption(captions[i]);
      c->SetWidth(90);
    }
    // Pending messages are handled here so that title positions are settled before a test asks for
    // them.
    driver->PumpUntilIdle();
  }
  void TearDown() override {
    // Freed from the user to the used: grid, data source, data set. The second pointer to the grid
    // is only cleared, as freeing it too would delete the object twice.
    FreeAndNil(grid);
    sgrid = nullptr;
    FreeAndNil(source);
    FreeAndNil(mem);
    DBGridsFixture::TearDown();
  }
  IPtr<INRLDataSetSort> Sorter() { return grid->SorterManager()->Sorter(); }
  // "Name+ Amount-": the sorter's current items.
  std::string Sorting() {
    // Items come in order of priority, and a direction other than descending is written as "+".
    std::string r;
    IPtr<INRLDataSetSort> s = Sorter();
    for (Integer i = 0; i < s->GetSortingItemsCount(); ++i) {
      IPtr<INRLFldSortProps> item = s->GetSortingItems(i);
      if (!r.empty()) r += " ";
      r += StringToUTF8(item->GetName()) + (item->GetSortingType() == dssDescending ? "-" : "+");
    }
    return r;
  }
  std::string Ids() {
    std::string r;
    // The walk moves the data set's cursor, so the record number is saved and set again
    // afterwards.
    const Integer rec = mem->RecNo();
    for (mem->First(); !mem->Eof(); mem->Next()) r += std::to_string(mem->FieldByName(u"Id")->AsInteger());
    mem->SetRecNo(rec);
    return r;
  }
  // Sorts directly through the grid's sorter, without a title click. The order of the pairs is the
  // order of priority, and the sorter's result is not checked.
  void SortBy(std::initializer_list<std::pair<const Char*, TNRLDatasetSorting>> AItems) {
    IPtr<INRLFieldsSortCrate> crate = NewFieldsSortCrate();
    for (const auto& [name, dir] : AItems) crate->Add(name, dir, String());
    Sorter()->SortData(crate);
  }
  TPoint TitlePoint(Integer ADataCol) {
    // Data columns count from 0 without the fixed ones, while CellRect wants raw grid columns; row
    // 0 is the title row. The point returned is the middle of the title.
    const TRect r = grid->CellRect(grid->DataToRawColumn(ADataCol), 0);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void ClickTitle(Integer ADataCol, TMouseButton AButton = mbLeft) {
    driver->MouseDown(grid, TitlePoint(ADataCol), AButton);
    driver->MouseUp(grid, TitlePoint(ADataCol), AButton);
    driver->PumpUntilIdle();
  }
  TRefusingMemoryDataset* mem = nullptr;
  TSortTestGrid* sgrid = nullptr;
};
