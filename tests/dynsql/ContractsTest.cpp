// The search mask, the legacy sort-field match, the event dispatcher and the whisperer lists.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/TestSupport.h"
#include "dynsql/Roll.Interfaces.h"
#include "dynsql/iDynamicSQL.h"
#include "dynsql/iDynamicSQLAggregate.h"
#include "dynsql/iZOZDataSetSorter.h"
#include "dynsql/uDynamicSQLEventDispatcher.h"
#include "runtime/iZOZGuids.h"

namespace {

// The masks show how quotes are judged. A pair around the whole mask is kept and what stands
// between is converted, so 'it's*' becomes 'it''s%'. A single quote character cannot both open and
// close, so it counts as text and is doubled. Blanks and the empty mask pass through unchanged.
TEST(SearchMask, ConvertsWildcardsEscapesAndQuotes) {
  const struct {
    const char16_t* Mask;
    const char16_t* Like;
  } cases[] = {
      // The user's "%" and "_" escaped, the new ones from "*" and "?" not, the "~" dropped.
      {u"a*b?c%d_e~f", u"a%b_c~%d~_ef"},
      {u"'it's*'", u"'it''s%'"},  // quotes kept, the inner one doubled
      {u"it's", u"it''s"},
      {u"'", u"''"},
      {u"   ", u"   "},
      {u"", u""},
      {u"' '", u"' '"},
  };
  for (const auto& c : cases) EXPECT_EQ(SearchMaskToLike(c.Mask), c.Like) << U8(c.Mask);
}

// The match is not symmetric: DisplayName finds DocumentNumber, but DocumentNumber does not find
// DisplayName, so swapping the arguments changes the result. Equal texts are no guarantee either,
// since two blank or tab texts do not match. Letter case is ignored for the whole name (firm and
// FIRM) but counts where a suffix has to be cut off first: Firm_ID.Name finds Firm, while
// firm_id.name does not find firm. Doc.Firm.Name finds both Firm_Name and XFIRM_NAME, so the end
// of the order field is enough there.
TEST(CompareField, LegacyRulesInOrder) {
  const struct {
    const char16_t* Field;
    const char16_t* Order;
    bool Same;
  } cases[] = {
      {u"Firm", u"Firm", true},
      {u"firm", u"FIRM", true},
      {u"", u"Firm", false},
      {u"Firm", u"", false},
      {u"   ", u"   ", false},
      {u"\t", u"\t", false},
      {u"Firm_ID", u"FIRM", true},
      {u"DocDate$DATE", u"DocDate", true},
      {u"$PERIOD$DATE", u"$PERIOD", true},
      {u"$A$B", u"A", true},
      {u"DisplayName", u"DocumentNumber", true},
      {u"DisplayName", u"DocNumber", true},
      {u"DocumentNumber", u"DisplayName", false},
      {u"Firm_ID.Name", u"Firm", true},
      {u"Firm_ID.Name", u"Firm_ID", true},
      {u"firm_id.name", u"firm", false},
      {u"Firm_ID.Code", u"FirmCode", true},
      {u"FirmID.Code", u"FirmCode", true},
      {u"CreatedDATETIME", u"Created", true},
      {u"Firm.Address", u"Firm_Address", true},
      {u"Firm.Name", u"FIRM_NAME", true},
      {u"Doc.Firm.Name", u"Firm_Name", true},
      {u"Doc.Firm.Name", u"XFIRM_NAME", true},
      {u"Doc.Firm.Name", u"DocFirmName", false},
      {u"Doc..", u"Anything", false},  // nothing left after the first part
      {u"Firm", u"Bank", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CNRLSorterLegacy::CompareField(c.Field, c.Order), c.Same) << U8(c.Field) << " / " << U8(c.Order);
}

// Records each message it sees and writes its mark into the result.
class TListener : public TObject {
 public:
  // The log is held by reference and shared by several listeners, so it shows their order across
  // objects. It must be declared before them and outlive them.
  TListener(std::vector<String>& log, String name) : fLog(log), fName(std::move(name)) {}
  // The entry holds the result as it was on arrival. Then the result is shifted by one decimal
  // digit and the name length is added: "a" turns 0 into 1, and "bb" then logs 1 and leaves 12.
  // The hook runs last, so a listener that removes itself has already been logged.
  void DefaultHandler(void* message) override {
    auto* msg = static_cast<TMessage*>(message);
    fLog.push_back(fName + u":" + IntToStr(msg->Result));
    msg->Result = msg->Result * 10 + Length(fName);
    if (OnMessage) OnMessage();
  }
  // Empty unless a test sets it. It lets a test change the dispatcher from inside a running
  // dispatch.
  std::function<void()> OnMessage;

 private:
  std::vector<String>& fLog;
  String fName;
};

struct ITestListener : IInterface {
  static constexpr TGUID IID = "{7C1D52A0-3B4E-4F61-9A27-5E8D0C6B1F93}"_guid;
};
// A listener that can be reached through an interface pointer as well as an object pointer, to
// test that both lead to one registration.
class TListenerIntf : public TImplements<TInterfacedObject, ITestListener> {};

TEST(EventDispatcher, OneCopyInOrderWithoutDuplicates) {
  std::vector<String> log;
  TListener a(log, u"a"), bb(log, u"bb");
  TPmEventDispatcher dispatcher;
  dispatcher.AddListener(&a);
  dispatcher.AddListener(&bb);
  dispatcher.AddListener(&a);
  dispatcher.RemoveListener(nullptr);
  TListener stranger(log, u"x");
  // Removing null or an object that was not added must leave the list as it is, and the dispatch
  // below still reaches both listeners.
  dispatcher.RemoveListener(&stranger);

  TMessage msg = MakeMessage(0x8000);
  dispatcher.DispatchEvent(msg);
  // The first listener writes 0 * 10 + 1 = 1 into the dispatcher's copy and the second one logs
  // that 1. It leaves 12 there, which does not come back to the caller.
  EXPECT_EQ(log, (std::vector<String>{u"a:0", u"bb:1"})) << "the later listener sees the earlier result";
  EXPECT_EQ(msg.Result, 0) << "the caller's record is not changed";

  IPtr<ITestListener> intf(New<TListenerIntf>());
  // The same object is added by interface and then by object pointer. The count goes from 2 to 3,
  // not to 4, so duplicates are judged by the object behind the pointer.
  dispatcher.AddListener(intf.get());
  dispatcher.AddListener(dynamic_cast<TObject*>(intf.get()));
  EXPECT_EQ(dispatcher.ListenerCount(), 3);
}

TEST(EventDispatcher, ListenersRemovedDuringDispatch) {
  std::vector<String> log;
  TListener a(log, u"a"), b(log, u"b"), c(log, u"c");
  TPmEventDispatcher dispatcher;
  for (TListener* l : {&a, &b, &c}) dispatcher.AddListener(l);
  // Removing the running listener must not make the loop skip its neighbour: b is still called and
  // sees the 1 that a left.
  a.OnMessage = [&] { dispatcher.RemoveListener(&a); };  // itself
  b.OnMessage = [&] { dispatcher.RemoveListener(&c); };  // a later one

  TMessage msg = MakeMessage(0x8001);
  dispatcher.DispatchEvent(msg);
  // There is no entry for c, because b took it off the list before its turn came.
  EXPECT_EQ(log, (std::vector<String>{u"a:0", u"b:1"}));
  log.clear();
  // Only b is left and logs 0 again, since the first dispatch left the caller's message alone. Its
  // hook asks once more to remove c, which is already gone and does no harm.
  dispatcher.DispatchEvent(msg);
  EXPECT_EQ(log, (std::vector<String>{u"b:0"}));
}

// Two items made with the same id still differ in their identification, which the lookup test
// depends on.
IPtr<IPmWhispererItem> Item(const String& id, const String& caption) {
  return New<TPmWhispererItemAutoComplete>(id, caption, u"");
}

// Eof is a state set by moving the cursor, not a test of the count. An empty list therefore
// reports false until First has been called, and a walk has to begin with First.
TEST(Whisperer, CursorWalk) {
  IPtr<IPmWhispererItems> empty(New<TPmWhispererItems>());
  EXPECT_FALSE(empty->Eof()) << "not at the end before First";
  EXPECT_EQ(empty->GetItem(), nullptr);
  empty->First();
  EXPECT_TRUE(empty->Eof());

  IPtr<IPmWhispererItems> list(New<TPmWhispererItems>());
  IPtr<IPmWhispererItem> one = Item(u"A1", u"One"), two = Item(u"A1", u"Two");
  list->Add(one);
  list->Add(two);
  EXPECT_EQ(list->GetItem(), one) << "a filled list stands on its first item";
  list->First();
  EXPECT_EQ(list->GetItem(), one);
  EXPECT_TRUE(list->Next());
  EXPECT_FALSE(list->Eof());
  EXPECT_EQ(list->GetItem(), two);
  // A failed Next sets Eof but leaves the cursor on the last item, so GetItem still returns it. A
  // loop has to stop on Next or Eof and cannot wait for a null item.
  EXPECT_FALSE(list->Next());
  EXPECT_TRUE(list->Eof());
  EXPECT_EQ(list->GetItem(), two);

  IPtr<IPmWhispererItems> single(New<TPmWhispererItems>());
  single->Add(one);
  single->First();
  EXPECT_FALSE(single->Next());
  EXPECT_TRUE(single->Eof());
}

TEST(Whisperer, FindItemByIdentification) {
  IPtr<IPmWhispererItems> list(New<TPmWhispererItems>());
  IPtr<IPmWhispererItem> one = Item(u"A1", u"One"), two = Item(u"A1", u"Two");
  list->Add(one);
  list->Add(two);
  EXPECT_NE(one->GetIdentification(), two->GetIdentification()) << "same ID, different identifications";
  EXPECT_TRUE(ZOZGuid::IsValidPackedGUID(one->GetIdentification()));
  // Both items share the ID A1, so a lookup by ID could not tell them apart. The packed GUID given
  // to each item does.
  EXPECT_EQ(list->FindItem(two->GetIdentification()), two);
  EXPECT_EQ(list->FindItem(u"A1"), nullptr) << "an ID is no identification";
  // Letter case counts in an identification, so callers must pass back the string exactly as they
  // got it.
  EXPECT_EQ(list->FindItem(LowerCase(two->GetIdentification())), nullptr);
  EXPECT_EQ(list->GetItem(), one) << "the cursor stays";

  IPtr<IPmWhispererActuallySearched> searched = AsIntf<IPmWhispererActuallySearched>(list);
  EXPECT_FALSE(searched->GetUseActuallySearched());
  // The text is set while the flag is still off and is there after the flag goes on, so the two
  // can be set in either order without losing the text.
  searched->SetActuallySearched(u"abc");
  searched->SetUseActuallySearched(true);
  EXPECT_EQ(searched->GetActuallySearched(), u"abc");
}

TEST(Whisperer, ErrorItemKeepsItsCaption) {
  // The TError tag selects a constructor that takes the caption and then the header caption, with
  // no ID. The item gets ten zeros as its ID instead.
  IPtr<IPmWhispererItem> error(
      New<TPmWhispererItemAutoComplete>(TPmWhispererItem::TError{}, u"Nenalezeno", u"Chyba"));
  EXPECT_EQ(error->GetID(), u"0000000000");
  EXPECT_TRUE(error->GetIsError());
  EXPECT_EQ(error->GetHaderCaption(), u"Chyba");
  EXPECT_EQ(error->GetCaption(), u"Nenalezeno");
  EXPECT_EQ(error->GetSecondaryRow(), u"");
  EXPECT_FALSE(error->GetHasSecondaryRow());
  EXPECT_EQ(error->GetClassIdentification(), u"TPmWhispererItemAutoComplete");
  EXPECT_FALSE(Item(u"X", u"Y")->GetIsError());
}

TEST(Whisperer, HeldListOutlivesItsReferences) {
  auto* list = New<TPmWhispererItems>();
  IPtr<IPmWhispererItems> ref(list);
  // From here the hold keeps the list alive without a counted reference. Without it, clearing ref
  // would destroy the list and leave the raw pointer dangling.
  AsIntf<IPmHeldObject>(ref)->Hold();
  IPtr<IPmWhispererItem> item = Item(u"A", u"B");
  ref->Add(item);
  ref = nullptr;
  EXPECT_EQ(static_cast<IPmWhispererItems*>(list)->GetItem(), item) << "held: still alive";
  // The new reference is taken before the hold ends, so the list has an owner again when
  // ReleaseHold gives up its share.
  IPtr<IPmWhispererItems> again(list);
  static_cast<IPmHeldObject*>(list)->ReleaseHold();
  EXPECT_EQ(again->GetItem(), item);
}

// The entries are read by position, and the aggregate names by their enum value. An entry inserted
// or moved in the middle would shift the texts against their codes, which the checks at the start
// and end of the tables catch.
TEST(Tables, DateChoicesAndAggregates) {
  EXPECT_EQ(std::size(DateFromToFilterDescriptions), 15u);
  EXPECT_EQ(DateFromToFilterDescriptions[1].Code, dftftActualFiscalYear);
  EXPECT_EQ(String(DateFromToFilterDescriptions[14].Text), u"Vlastní nastavení");
  EXPECT_EQ(DateFilterDescriptions[1].Code, dftToday);
  EXPECT_EQ(String(AggregateFunctionSQLNames[afRowNumber]), u"ROWNUMBER");
  EXPECT_EQ(String(AggregateFunctionIdentifiers[afRowNumber]), u"afRowNumber");
}

}  // namespace
