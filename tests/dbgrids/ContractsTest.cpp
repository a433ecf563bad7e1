// The null columns manager and the launchers of the host's find and order-by dialogs.
#include <gtest/gtest.h>

#include "businessobjects/uObjectCreationService.h"
#include "dbgrids/iGridFindDialog.h"
#include "dbgrids/iOrderByDialog.h"
#include "dbgrids/oDummyGridColumnsManager.h"
#include "sys/system/Exceptions.h"
#include "sys/system/StringList.h"
#include "backend/iObjectSpaces.h"
#include "backend/iPellam.h"
#include "dynsql/iDynamicSQL.h"

namespace {

// The null object lets callers skip checks for a missing manager: counts are 0, searches give -1,
// GUIDs are zero and layouts are null.
TEST(DummyColumnsManagerTest, AnswersAsTheNullObject) {
  IPtr<IPmGridManager> m(New<TPmDummyGridColumnsManager>());
  EXPECT_TRUE(m->IsDummy());
  EXPECT_FALSE(m->GetSupportsEdit());
  EXPECT_FALSE(m->GetDisableActiveLayoutChange());
  EXPECT_EQ(m->GetColumnCount(), 0);
  EXPECT_EQ(m->IndexOfColumn(u"ABC"), -1);
  EXPECT_EQ(m->GetGridID(), TGUID{});
  EXPECT_EQ(m->GetSiteCLSID(), TGUID{});
  EXPECT_FALSE(m->GetLayoutStorage());
  EXPECT_FALSE(m->GetActiveLayout());
  EXPECT_FALSE(m->GetProcessingLayout());
  // There are no columns, yet index 0 gives null instead of a range error.
  EXPECT_FALSE(m->GetColumn(0));
  // The calls without a result are made only to show that they raise nothing, even with a null
  // argument.
  m->Init(nullptr);
  m->ColumnsChanged();
  m->Reset();
  AsIntf<IPmDisposable>(m)->Dispose();
}

// Comparing the interfaces tells kept objects from new ones. Each getter returns the same object
// on every call, and the close layout is distinct from the factory and unsaved ones, while New on
// the list makes another layout each time.
TEST(DummyColumnsManagerTest, ListsAndLayoutsAreMadeOnceAndStayEmpty) {
  IPtr<IPmGridManager> m(New<TPmDummyGridColumnsManager>());
  IPtr<IPmGridLayouts> layouts = m->GetLayouts();
  EXPECT_EQ(layouts, m->GetLayouts());
  EXPECT_EQ(m->GetVolatileLayouts(), m->GetVolatileLayouts());
  EXPECT_NE(layouts, m->GetVolatileLayouts());
  IPtr<IPmGridLayout> close = m->GetCloseLayout();
  EXPECT_EQ(close, m->GetCloseLayout());
  EXPECT_EQ(m->GetFactoryLayout(), m->GetFactoryLayout());
  EXPECT_NE(close, m->GetFactoryLayout());
  EXPECT_NE(close, m->GetUnsavedColumnsLayout());
  EXPECT_NE(layouts->New(), layouts->New());
  // Add drops the layout it is given and answers -1, so the count below stays 0.
  EXPECT_EQ(layouts->Add(layouts->New()), -1);
  EXPECT_EQ(layouts->GetCount(), 0);
  EXPECT_EQ(layouts->IndexOf(u"x", true), -1);
  EXPECT_FALSE(layouts->GetDefaultLayout());
  // The writers are accepted and ignored: the name reads back empty.
  close->SetName(u"kept?");
  close->Use();
  EXPECT_EQ(close->GetName(), u"");
  EXPECT_EQ(close->SaveToPackedColumns(), u"");
  EXPECT_EQ(close->Add(nullptr), -1);
  EXPECT_FALSE(close->New());
}

// One object plays both dialogs and writes a line for each call, so a test can check which entry
// was reached and with what. Answer is the user's reply.
class TFakeOrderBy : public TImplements<TInterfacedObject, IPmOrderByDialog, IPmGridFindDialog> {
 public:
  bool Execute(const IPtr<IPmDynamicSQL>&, TCustomForm*, TWinControl*, TStrings* params,
               const String& keys) override {
    Calls.push_back(u"sql " + keys + (params ? u" params" : u""));
    return Answer;
  }
  bool Execute(IPmDatasetProvider*, const IPtr<IPmObjectSpace>&, TCustomForm*, TWinControl*, TStrings*,
               const String& keys) override {
    Calls.push_back(u"provider " + keys);
    return Answer;
  }
  bool ExecuteMemoryDialog(const IPtr<IPmContext>&, String& sorted, bool& desc, TStringList* all,
                           TWinControl*) override {
    // Reads the first entry, so the caller has to pass a list that isn't empty.
    Calls.push_back(u"memory " + sorted + u" " + all->Strings(0));
    // The sort is written only on acceptance; a refusal leaves both arguments as they came.
    if (Answer) {
      sorted = u"B";
      desc = true;
    }
    return Answer;
  }
  void ExecuteDBGridFindDialog(const IPtr<IPmContext>&, TObject* grid, const String& fields) override {
    Calls.push_back(u"find " + fields + (grid ? u" grid" : u""));
  }
  void ExecuteMultiGridFindDialog(TObject*) override { Calls.push_back(u"multifind"); }
  bool Answer = false;
  std::vector<String> Calls;
};

// Registers host classes for a test's duration.
struct THostClasses {
  // Undoes the registrations even when a test stops early. The registered factories hold a pointer
  // to this object, so they must not outlive it.
  ~THostClasses() {
    for (const TGUID& id : ids) CFxObjectCreation::UnregisterClass(id);
  }
  void Add(const TGUID& id, CFxObjectCreation::TFactory make) {
    ids.push_back(id);
    CFxObjectCreation::RegisterClass(id, [this, make] {
      // Counts the objects asked for, not the registrations.
      ++made;
      return make();
    });
  }
  std::vector<TGUID> ids;
  int made = 0;
};

TEST(DialogLaunchersTest, FetchTheHostsDialogForEachCall) {
  THostClasses host;
  IPtr<TFakeOrderBy> dialog(New<TFakeOrderBy>());
  // Hands out the same dialog each time under its order-by interface, so the find launcher has to
  // ask that object for the other interface.
  auto make = [&] { return IPtr<IInterface>(static_cast<IPmOrderByDialog*>(dialog.get())); };
  host.Add(CFxOrderByDialog::CLSID, make);
  host.Add(CFxGridFindDialog::CLSID, make);
  TStringList all;
  all.Add(u"A=Alfa");
  String sorted = u"A";
  bool desc = false;
  EXPECT_FALSE(CFxOrderByDialog::ExecuteMemoryDialog(nullptr, sorted, desc, &all, nullptr));
  EXPECT_EQ(sorted, u"A");  // a refusal leaves the caller's sort
  EXPECT_FALSE(desc);
  dialog->Answer = true;
  EXPECT_TRUE(CFxOrderByDialog::ExecuteMemoryDialog(nullptr, sorted, desc, &all, nullptr));
  EXPECT_EQ(sorted, u"B");
  EXPECT_TRUE(desc);
  // The number of arguments picks the overload: five reach the dynamic SQL form and six the
  // provider form, as the recorded lines confirm.
  EXPECT_TRUE(CFxOrderByDialog::Execute(IPtr<IPmDynamicSQL>(), nullptr, nullptr, nullptr, u"MAIN"));
  EXPECT_TRUE(CFxOrderByDialog::Execute(nullptr, nullptr, nullptr, nullptr, nullptr, u"X"));
  TObject grid;
  CFxGridFindDialog::ExecuteDBGridFindDialog(nullptr, &grid, u"F1;F2");
  CFxGridFindDialog::ExecuteMultiGridFindDialog(&grid);
  EXPECT_EQ(dialog->Calls, (std::vector<String>{u"memory A A=Alfa", u"memory A A=Alfa", u"sql MAIN", u"provider X",
                                                u"find F1;F2 grid", u"multifind"}));
  // Two memory calls, two Execute calls and two find calls make six, one creation for each launch.
  EXPECT_EQ(host.made, 6);
  EXPECT_EQ(dialog->RefCount(), 1);  // nothing kept between calls
}

TEST(DialogLaunchersTest, AnUnknownClassOrAnObjectWithoutTheDialogFails) {
  TObject grid;
  // Nothing is registered at this point, so the class lookup itself fails. This relies on the
  // other test having removed its registrations.
  EXPECT_THROW(CFxGridFindDialog::ExecuteMultiGridFindDialog(&grid), EClassNotFound);
  THostClasses host;
  // Now the class is found, but its object is a columns manager without the find interface, so the
  // failure moves on to the cast.
  host.Add(CFxGridFindDialog::CLSID,
           [] { return IPtr<IInterface>(static_cast<IPmGridManager*>(New<TPmDummyGridColumnsManager>())); });
  EXPECT_THROW(CFxGridFindDialog::ExecuteMultiGridFindDialog(&grid), EIntfCastError);
}

}  // namespace
