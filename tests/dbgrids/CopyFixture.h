// The platform grid over a small list of the data data set, for the copy and export tests:
// Czech number settings, rows named by object IDs ("R000000001" ...), and a session whose
// security a test can put behind the grid.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "SelectionFixture.h"
#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/support/FakeSecurityStubs.h"
#include "dbgrids/uPmDBGridCopy.h"
#include "sys/system/FormatSettings.h"

// A session with the host's security behind it: the copy right on its point is granted or
// refused, the point may be missing, and the session may give no context at all.
class TSecuredSession : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>, TStub<IPmCompanyCache>> {
 public:
  enum TMode { Granted, Refused, NoPoint, NoContext };
  TMode Mode = Granted;
  std::vector<std::string> Asked;  // "point operation mask" of every access check

  class TPoint : public TImplements<TInterfacedObject, TStub<IPmSecurityPoint>> {
   public:
    String Get_Name() override { return u"Seznam"; }
    String Get_GroupName() override { return u"Obecné"; }
    Integer GetOperationID(const TGUID& AOperation) override { return AOperation == kCopyListOperation ? 2 : -1; }
  };
  class TCentral : public TImplements<TInterfacedObject, TStub<IPmCentralCache>, TStub<IPmSecurityDefinitionManager>,
                                      TStub<IPmSecurityManager>> {
   public:
    explicit TCentral(TSecuredSession* ASession) : fSession(ASession) {}
    IPtr<IPmSecurityDefinitionManager> GetSecurityDefinitionManager() override {
      return IPtr<IPmSecurityDefinitionManager>(this);
    }
    IPtr<IPmSecurityManager> GetSecurityManager() override { return IPtr<IPmSecurityManager>(this); }
    IPtr<IPmSecurityPoint> GetPoint(const String& AID) override {
      if (fSession->Mode == NoPoint || AID != ZOZGuid::Pack(kCopyListSecurityPoint)) return nullptr;
      return IPtr<IPmSecurityPoint>(New<TPoint>());
    }
    bool PointAccessCheck(const String& ALogin, const String& APoint, Integer AMask) override {
      fSession->Asked.push_back(StringToUTF8(ALogin + u" " + APoint) + " " + std::to_string(AMask));
      return fSession->Mode == Granted;
    }

   private:
    TSecuredSession* fSession;
  };
  class TContext : public TImplements<TInterfacedObject, TStub<IPmContext>> {
   public:
    explicit TContext(TSecuredSession* ASession) : fSession(ASession) {}
    IPtr<IPmCentralCache> GetCentralCache() override { return IPtr<IPmCentralCache>(New<TCentral>(fSession)); }
    IPtr<IPmCompanyCache> GetCompanyCache() override { return IPtr<IPmCompanyCache>(fSession); }

   private:
    TSecuredSession* fSession;
  };

  IPtr<IPmContext> CreateContext() override {
    return Mode == NoContext ? nullptr : IPtr<IPmContext>(New<TContext>(this));
  }
  String GetLoginID() override { return u"JAN"; }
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
    session = IPtr<TSecuredSession>(New<TSecuredSession>());
    grid->OnGetObjectSpace = TPmOnGetObjectSpaceEvent(this, &CopyFixture::Session);
  }
  IPtr<IPmObjectSpace> Session(TObject*) { return IPtr<IPmObjectSpace>(session.get()); }
  IPtr<TSecuredSession> session;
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
