// The platform grid over a small list of the data data set, for the copy and export tests:
// Czech number settings, rows named by object IDs ("R000000001" ...), and a session whose
// security a test can put behind the grid.
#pragma once

#include <initializer_list>
#include <string>

#include "SelectionFixture.h"
#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/support/FakeSecurityStubs.h"
#include "dbgrids/uPmDBGridCopy.h"
#include "sys/system/FormatSettings.h"

// A session whose every answer fails, security included; it counts the contexts made of it.
class TUnaskedSession : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>, TStub<IPmCompanyCache>> {
 public:
  class TContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {};
  IPtr<IPmContext> CreateContext() override {
    ++Contexts;
    return IPtr<IPmContext>(New<TContext>());
  }
  Integer Contexts = 0;
};

class CopyFixture : public SelectionFixture {
 public:
  void SetUp() override {
    SelectionFixture::SetUp();
    fs = FormatSettings();
    FormatSettings().DecimalSeparator = u',';
    FormatSettings().ThousandSeparator = u' ';
  }
  void TearDown() override {
    FormatSettings() = fs;
    SelectionFixture::TearDown();
  }
  // Puts the session behind the grid as its object space.
  void BehindSession() {
    session = IPtr<TUnaskedSession>(New<TUnaskedSession>());
    grid->OnGetObjectSpace = TPmOnGetObjectSpaceEvent(this, &CopyFixture::Session);
  }
  IPtr<IPmObjectSpace> Session(TObject*) { return IPtr<IPmObjectSpace>(session.get()); }
  IPtr<TUnaskedSession> session;
  // Opens the described rows of `items` (a filter handler makes them not sequenced) under a
  // grid with one column per field, captioned by the titles.
  void ShowList(bool AFiltered, std::initializer_list<const Char*> AFields, std::initializer_list<const Char*> ATitles) {
    if (AFiltered) {
      items->OnFilterRecord = TFilterRecordEvent(items, &TSelItemsDataSet::Accept);
      items->SetFiltered(true);
    }
    items->Open();
    source = New<TDataSource>(nullptr);
    source->SetDataSet(items);
    sel = New<TSelGrid>(form);
    grid = sel;
    sel->SetBounds(0, 0, 300, 200);
    sel->SetParent(form);
    sel->SetMultiSelect(true);
    sel->SetDataSource(source);
    auto title = ATitles.begin();
    for (const Char* field : AFields) AddColumn(field)->Title()->SetCaption(*title++);
    driver->PumpUntilIdle();
  }
  static String Rid(Integer ARow) { return u"R00000000" + IntToStr(ARow); }
  void Go(Integer ARow) {
    items->First();
    while (items->CurrentItemID() != Rid(ARow) && !items->Eof()) items->Next();
  }
  void Mark(std::initializer_list<Integer> ARows) {
    for (Integer r : ARows) {
      Go(r);
      sel->SelectedRows()->SetCurrentRowSelected(true);
    }
  }
  // "2 3": the marked rows' numbers.
  std::string Marks() {
    std::string r;
    for (char c : Marked())
      if (c == ' ' || (c >= '1' && c <= '9')) r += c;
    return r;
  }

 private:
  TFormatSettings fs;
};
