// The data data set over a collection of logged items: opening with field descriptions and
// fake fields, reading, positioning, locating, the notify points, editing with validation and
// the options, cached updates, sorting through a crate and the bookmarks of a selection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "businessobjects/support/FakeHost.h"
#include "businessobjects/uKeysDefinition.h"
#include "common/TestSupport.h"
#include "datasets/support/ItemsDataSet.h"
#include "datasets/uDataSetEventHandlers.h"
#include "runtime/uError.h"
#include "sys/system/StringList.h"

namespace {

// Takes the signature out of an event type, so that Bind can build a handler with exactly the
// arguments of that event. Only the specialization for TMethodPtr is defined, so another type
// fails to compile.
template <class E>
struct TSigOf;
template <class S>
struct TSigOf<TMethodPtr<S>> {
  using Type = S;
};
template <class S>
struct THandler;
// Gives a lambda the shape an event needs, an object with a member function. The specialization
// splits the signature into result and arguments.
template <class R, class... A>
struct THandler<R(A...)> {
  std::function<R(A...)> F;
  // The arguments keep their declared types, so a reference such as the bool& accept of a filter
  // event still writes to the caller's variable.
  R Call(A... a) { return F(a...); }
};

// Prepares a data set with three described fields and three rows but leaves it closed, so that a
// test can still add fields, descriptions and handlers before it opens. Helpers walk the rows,
// take the log and bind lambdas to events.
class DataDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    ds = TOwned<TItemsDataSet>(New<TItemsDataSet>());
    auto& code = ds->Describe(u"Code", dtString, 10);
    code.SetDisplayLabel(u"Kód");
    code.DisplayWidth = 12;
    auto& amount = ds->Describe(u"Amount", dtFloat, 10);
    amount.Precision = 2;
    amount.SetDisplayFormat(u"#0.00");
    ds->Describe(u"Qty", dtInteger);
    // "Ab", "Abc" and "aBC" differ in length and case, which lets the locate tests tell partial
    // and case-insensitive matches apart. Qty runs from 1 to 3 along with the IDs.
    ds->AddRow(u"0000000001", {{u"Code", Variant(u"Ab")}, {u"Amount", Variant(1.5)}, {u"Qty", Variant(1)}});
    ds->AddRow(u"0000000002", {{u"Code", Variant(u"Abc")}, {u"Amount", Variant(2.5)}, {u"Qty", Variant(2)}});
    ds->AddRow(u"0000000003", {{u"Code", Variant(u"aBC")}, {u"Amount", Variant(3.5)}, {u"Qty", Variant(3)}});
  }
  // Walks the rows with the cursor itself and leaves it at the end, so a test that needs a
  // position has to set it again. With a filter on, only the accepted rows are listed.
  std::vector<String> Codes() {
    std::vector<String> codes;
    for (ds->First(); !ds->Eof(); ds->Next()) codes.push_back(ds->FieldByName(u"Code")->AsString());
    return codes;
  }
  String Code() { return ds->FieldByName(u"Code")->AsString(); }
  // Hands over the log and leaves an empty one behind, so the next call returns only what happened
  // since.
  std::vector<String> TakeLog() {
    std::vector<String> log;
    log.swap(ds->Log);
    return log;
  }
  // An event of the data set that runs a lambda; kept for the test's life.
  template <class E, class L>
  E Bind(L ALambda) {
    using H = THandler<typename TSigOf<E>::Type>;
    auto handler = std::make_shared<H>();
    handler->F = ALambda;
    // The event holds a bare pointer to the handler, so the fixture has to keep the handler alive
    // for as long as the event can fire.
    fHandlers.push_back(handler);
    return E(handler.get(), &H::Call);
  }
  // Declared before ds and so destroyed after it: events raised while the data set is destroyed
  // still find their handlers.
  std::vector<std::shared_ptr<void>> fHandlers;
  TOwned<TItemsDataSet> ds;
};

TEST_F(DataDataSet, OpenBuildsFieldsFromDescriptionsAndReadsFakeFields) {
  // Persistent fields: the descriptions complete them; a fake field comes from itself.
  auto add = [&](TField* f, const String& name, Integer size = 0) {
    f->SetFieldName(name);
    // A size of 0 leaves the field's own default alone.
    if (size) f->SetSize(size);
    f->SetDataSet(ds.get());
    return f;
  };
  // Created with size 4 on purpose; the description says 10, and after the open the field has to
  // have 10.
  add(New<TWideStringField>(ds.get()), u"Code", 4);
  auto* amount = static_cast<TFloatField*>(add(New<TFloatField>(ds.get()), u"Amount"));
  add(New<TIntegerField>(ds.get()), u"Qty");
  add(New<TWideStringField>(ds.get()), u"fake_Note", 20);
  // The text is built from Qty of the row being read, so "note 1" and "note 2" show that the event
  // runs for the right row.
  ds->OnGetFakeFields = Bind<TPmDataDataSetFakeFieldsEvent>([&](TPmDataDataSet*, TPmParameters* fake) {
    fake->ParamByName(u"fake_Note")->SetAsString(u"note " + ds->FieldByName(u"Qty")->AsString());
  });
  ds->Open();
  // Three described fields and the fake one make four definitions, while the row behind them has
  // only three members.
  EXPECT_EQ(ds->FieldDefs()->Count(), 4);
  EXPECT_EQ(ds->FieldDefs()->Find(u"Code")->Size(), 10);
  EXPECT_EQ(ds->FieldByName(u"Code")->Size(), 10);
  EXPECT_EQ(ds->FieldByName(u"Code")->DisplayLabel(), u"Kód");
  // The 10 given in the description of Amount is not passed on as a size for a float field.
  EXPECT_EQ(ds->FieldDefs()->Find(u"Amount")->Size(), 0);
  EXPECT_EQ(amount->DisplayFormat(), u"#0.00,");  // thousand separators on
  EXPECT_EQ(ds->Row()->Count(), 3);               // the fake field never reaches the row
  EXPECT_EQ(ds->FieldByName(u"fake_Note")->AsString(), u"note 1");
  ds->Next();
  EXPECT_EQ(ds->FieldByName(u"fake_Note")->AsString(), u"note 2");
}

TEST_F(DataDataSet, DefaultFieldsWithGroupSelectAndPerfectedDescriptions) {
  ds->Descs[2].Kind = 0;  // not persistent: read-only
  auto& late = ds->Describe(u"Late", dtString, 5);
  late.Code = 800001;
  // Late is persistent and still has to come out read-only, because of fkAutoRO. Qty gets there
  // the other way, by losing its persistent bit.
  late.Kind = FieldKindBit(fkPersistent) | FieldKindBit(fkAutoRO);
  ds->SetGroupFieldName(u"Grp");
  ds->SetSelectFieldName(u"Sel");
  ds->Open();
  // The selection is set on the item, and the field Sel reads it from there: false on the first
  // row, true on the second.
  ds->Item(1)->SetSelected(true);
  TField* code = ds->FieldByName(u"Code");
  EXPECT_EQ(code->DisplayWidth(), 12);
  EXPECT_FALSE(code->ReadOnly());
  EXPECT_TRUE(ds->FieldByName(u"Qty")->ReadOnly());
  EXPECT_TRUE(ds->FieldByName(u"Late")->ReadOnly());
  ASSERT_TRUE(ds->FindField(u"Sel") && ds->FindField(u"Grp"));
  EXPECT_TRUE(ds->FindField(u"Grp")->Calculated());
  EXPECT_FALSE(ds->FieldByName(u"Sel")->AsBoolean());
  ds->Next();
  EXPECT_TRUE(ds->FieldByName(u"Sel")->AsBoolean());
  // Typed characters follow the description's ValidChars; calculated fields take anything.
  ds->Descs[0].ValidChars = u"[0-9]";
  // The pattern [0-9] belongs to Code and lets '5' through but not 'a'. Sel and FAKE_X have no
  // such pattern and accept the letter.
  EXPECT_TRUE(ds->IsValidChar(u"Code", u'5'));
  EXPECT_FALSE(ds->IsValidChar(u"Code", u'a'));
  EXPECT_TRUE(ds->IsValidChar(u"Sel", u'a'));
  EXPECT_TRUE(ds->IsValidChar(u"FAKE_X", u'a'));
  ds->Close();
  EXPECT_EQ(ds->FieldCount(), 0);  // default fields go with the close
}

TEST_F(DataDataSet, RecordsRecNoFilterAndBookmarks) {
  ds->Open();
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(Codes(), (std::vector<String>{u"Ab", u"Abc", u"aBC"}));
  ds->SetRecNo(2);
  EXPECT_EQ(Code(), u"Abc");
  ds->SetRecNo(0);
  ds->SetRecNo(4);
  // Record numbers run from 1 to 3; 0 and 4 lie outside and are ignored, so the cursor stays on 2.
  EXPECT_EQ(ds->RecNo(), 2);
  // RecNo counts from 1 and Item from 0, so record 2 is Item(1).
  EXPECT_EQ(ds->CurrentItemOf(), ds->Item(1));
  EXPECT_EQ(ds->ActiveItem(), ds->Item(1));

  ds->OnFilterRecord = Bind<TFilterRecordEvent>(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName(u"Qty")->AsInteger() != 2; });
  ds->SetFiltered(true);
  ds->First();
  EXPECT_EQ(Codes(), (std::vector<String>{u"Ab", u"aBC"}));
  ds->SetFiltered(false);

  const TBookmark b0 = ds->ItemToBookmark(ds->Item(0)), b1 = ds->ItemToBookmark(ds->Item(1));
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), TBookmark()), 0);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), b0), 1);  // an empty bookmark is greater
  EXPECT_EQ(ds->CompareBookmarks(b0, TBookmark()), -1);
  // Swapping the arguments has to flip the sign; which of the two comes first is not fixed here.
  EXPECT_EQ(ds->CompareBookmarks(b0, b1), -ds->CompareBookmarks(b1, b0));
  // Not empty, but not made by the data set either: such a bookmark raises an error instead of
  // being ordered.
  EXPECT_THROW(ds->CompareBookmarks(b0, TBookmark(4)), EBookmark);
  ds->GotoBookmark(b0);
  EXPECT_EQ(Code(), u"Ab");
  ds->SetDataBookmark(ds->Item(2));
  EXPECT_EQ(ds->DataBookmark(), ds->Item(2));
  TBookmark gone = ds->ItemToBookmark(ds->Item(1));
  // The item is deleted from the collection directly and not through the data set, so the bookmark
  // outlives its item and has to be recognised as stale.
  ds->Collection()->Delete(1);
  EXPECT_FALSE(ds->BookmarkValid(gone));
  EXPECT_THROW(ds->GotoBookmark(gone), EDatabaseError);
}

TEST_F(DataDataSet, AnUnreadableRowIsReported) {
  std::vector<String> handled;
  // The handler below captures nothing, so it reaches the local vector through this static
  // pointer, which is set again on each run.
  static std::vector<String>* sink;
  sink = &handled;
  TDataSetExceptionHandler previous = SetDataSetExceptionHandler([](TObject*) {
    try {
      // Rethrows the exception being handled in order to read its message, which works only
      // because the handler is called while an exception is being caught.
      throw;
    } catch (const Exception& e) {
      sink->push_back(e.Message());
    }
  });
  for (const bool view : {true, false}) {
    SCOPED_TRACE(view ? "in place" : "copies");
    ds->Open();
    // Set after each Open, since opening builds the items anew and a flag from the previous round
    // would be lost.
    ds->Item(1)->OffersView = view;
    ds->Item(1)->FailRead = true;
    EXPECT_THROW(ds->Next(), Exception);  // the checked read raises the item's error
    EXPECT_EQ(ds->FieldValueFromBusinessObjectToDatasetLastErrorText(), u"Row 0000000002 unreadable");
    ds->Close();
  }
  // The handler applies to more than this data set, so the previous one is put back before the
  // local vector goes.
  SetDataSetExceptionHandler(previous);
}

TEST_F(DataDataSet, ItemsHandTheirValuesOverInPlaceOrAsCopies) {
  // The same rows read through the items' own values and through their copies: a member
  // that moved or changed case is still found, one that is missing reads empty (never the
  // value of the row read before it into the same buffer), and a memo comes along.
  ds->Describe(u"Stamp", dtDateTime);
  ds->Describe(u"Note", dtMemo);
  ds->Rows[0].Values.emplace_back(u"Stamp", Variant(45000.5));
  ds->Rows[0].Values.emplace_back(u"Note", Variant(u"first note"));
  // The second row gets no Stamp and the third neither Stamp nor Note, so their fields have to
  // read 0 and empty although the first row has both.
  ds->Rows[1].Values.emplace_back(u"Note", Variant(u"second"));
  for (const bool view : {true, false}) {
    SCOPED_TRACE(view ? "in place" : "copies");
    ds->Open();
    for (Integer i = 0; i < 3; ++i) ds->Item(i)->OffersView = view;
    TPmParameters* second = ds->Item(1)->Values;
    // Without Amount the second row has to show 0, not the 1.5 or 3.5 of a neighbour.
    second->DeleteByName(u"Amount");
    second->DeleteByName(u"Code");
    // Code comes back under the name "code" and at the end of the list, so neither its old
    // position nor an exact comparison of names would find it.
    second->NewFromDataType(dtString, u"code")->SetAsString(u"Moved");
    TPmParameters* third = ds->Item(2)->Values;
    third->DeleteByName(u"Note");
    // A text longer than its field: cut, the terminator kept.
    third->ParamByName(u"Code")->SetAsString(u"aBCdefghijklmn");
    if (view) {
      // Read in place, a member of another class where the row before had a number is
      // converted as such (a copy would take its bytes instead).
      third->DeleteByName(u"Qty");
      third->NewFromDataType(dtString, u"Qty")->SetAsString(u"3");
      // Moves the text member to the index at which the second row keeps its integer Qty. A reader
      // that reuses the position found in the row before then meets a member of another class and
      // has to notice it.
      third->MoveMember(third->Count() - 1, second->IndexOfName(u"Qty"));
    }
    auto row = [&] {
      return ds->FieldByName(u"Code")->AsString() + u"|" + FloatToStr(ds->FieldByName(u"Amount")->AsFloat()) + u"|" +
             ds->FieldByName(u"Qty")->AsString() + u"|" + FloatToStr(ds->FieldByName(u"Stamp")->AsFloat()) + u"|" +
             ds->FieldByName(u"Note")->AsString();
    };
    std::vector<String> rows, back;
    for (ds->First(); !ds->Eof(); ds->Next()) rows.push_back(row());
    // Going backwards, each row is read after a different neighbour than before, so a value left
    // in a buffer would show in one of the two directions. Inserting at the front restores the
    // order for the comparison.
    for (ds->Last(); !ds->Bof(); ds->Prior()) back.insert(back.begin(), row());
    // FloatToStr builds the expected numbers too, so the test does not depend on the decimal
    // separator. The fourteen characters of the third Code are cut to the described ten,
    // "aBCdefghij".
    const std::vector<String> expected{u"Ab|" + FloatToStr(1.5) + u"|1|" + FloatToStr(45000.5) + u"|first note",
                                       u"Moved|0|2|0|second", u"aBCdefghij|" + FloatToStr(3.5) + u"|3|0|"};
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(back, expected);
    ds->Close();
  }
}

TEST_F(DataDataSet, DirectReadingShowsTheItemsCurrentValues) {
  // Browsing reads come from the record buffer, unless direct reading asks the item itself.
  ds->Open();
  // Changes the item without telling the data set, so the record buffer still holds "Ab" and 1.
  ds->Item(0)->Values->ParamByName(u"Code")->SetAsString(u"Changed");
  ds->Item(0)->Values->ParamByName(u"Qty")->SetAsInteger(7);
  EXPECT_EQ(Code(), u"Ab");
  ds->SetDirectFieldReading(true);
  EXPECT_EQ(Code(), u"Changed");
  EXPECT_EQ(ds->FieldByName(u"Qty")->AsInteger(), 7);
}

TEST_F(DataDataSet, LocateSeekIDAndOpenWithSeek) {
  ds->OpenWithSeek(u"0000000003", true);
  EXPECT_EQ(Code(), u"aBC");
  ds->Close();
  ds->OpenWithSeek(u"0000000009", true);
  // An unknown ID is no error when opening: the data set opens on its first row.
  EXPECT_EQ(Code(), u"Ab");

  // The cases run as one sequence: each starts on the row where the one before ended, so their
  // order matters.
  struct {
    const char16_t* Fields;
    Variant Key;
    TLocateOptions Options;
    bool Found;
    const char16_t* At;
  } cases[] = {
      {u"Code", Variant(u"Abc"), 0, true, u"Abc"},
      {u"Code", Variant(u"ab"), loPartialKey, false, u"Abc"},  // no match: back where it was
      {u"Code", Variant(u"ab"), loPartialKey | loCaseInsensitive, true, u"Abc"},  // the current row matches
      {u"Code", Variant(u"aBC"), 0, true, u"aBC"},
      {u"Qty", Variant(1), 0, true, u"Ab"},
      {u"ID", Variant(u"0000000002"), 0, true, u"Abc"},  // through SeekID
      {u"id", Variant(u"0000000003"), 0, true, u"aBC"},  // a plain field comparison
  };
  ds->Close();
  ds->Describe(u"ID", dtString, 10);
  ds->Open();
  for (const auto& c : cases) {
    // For "ab" as a partial key no row matches with case. Without case both "Ab" and "Abc" match,
    // and the current "Abc" is kept although "Ab" comes first.
    EXPECT_EQ(ds->Locate(c.Fields, c.Key, c.Options), c.Found) << U8(c.Fields);
    EXPECT_EQ(Code(), c.At) << U8(c.Fields);
  }
  EXPECT_TRUE(ds->SeekID(u"0000000001"));
  EXPECT_EQ(Code(), u"Ab");
  EXPECT_FALSE(ds->SeekID(u"0000000000"));
  // A blank ID is simply not found, whereas an unknown field name in Locate raises an error.
  EXPECT_FALSE(ds->SeekID(u"   "));
  EXPECT_THROW(ds->Locate(u"Nothing", Variant(1)), EDatabaseError);
}

TEST_F(DataDataSet, SixteenNotifyPointsAroundTheStandardEvents) {
  std::vector<String> log;
  std::vector<IPtr<IPmDataSetNotifyEventHandler>> handlers;
  const char16_t* names[] = {u"neBeforeOpen", u"neAfterOpen", u"neBeforeClose", u"neAfterClose", u"neBeforeInsert",
                             u"neAfterInsert", u"neBeforeEdit", u"neAfterEdit", u"neBeforePost", u"neAfterPost",
                             u"neBeforeCancel", u"neAfterCancel", u"neBeforeDelete", u"neAfterDelete",
                             u"neBeforeScroll", u"neAfterScroll"};
  for (Integer t = neBeforeOpen; t <= neAfterScroll; ++t) {
    // The enum value is the index into names, so the list has to follow the order of the enum. The
    // lambda takes its own copy, because it runs long after this round of the loop.
    const String name = names[t];
    handlers.emplace_back(New<TPmDataSetNotifyEventHandler>(static_cast<TPmDataSetNotifyEventType>(t), true,
                                                            Bind<TDataSetNotifyEvent>([&log, name](TDataSet*) { log.push_back(name); })));
    ds->AddEvent(handlers.back().get());
  }
  // The standard events are logged as well, to show the nesting: the notify points enclose them,
  // neBeforePost before BeforePost and neAfterPost after AfterPost.
  ds->BeforePost = Bind<TDataSetNotifyEvent>([&](TDataSet*) { log.push_back(u"BeforePost"); });
  ds->AfterPost = Bind<TDataSetNotifyEvent>([&](TDataSet*) { log.push_back(u"AfterPost"); });
  ds->Open();
  ds->Next();
  ds->Edit();
  ds->Post();
  ds->Insert();
  ds->Cancel();
  ds->Delete();
  ds->Close();
  // The layer scrolls after an open and around an insert or a delete.
  EXPECT_EQ(log, (std::vector<String>{u"neBeforeOpen", u"neAfterOpen", u"neAfterScroll", u"neBeforeScroll",
                                      u"neAfterScroll", u"neBeforeEdit", u"neAfterEdit", u"neBeforePost",
                                      u"BeforePost", u"AfterPost", u"neAfterPost", u"neBeforeInsert",
                                      u"neBeforeScroll", u"neAfterInsert", u"neAfterScroll", u"neBeforeCancel",
                                      u"neAfterCancel", u"neBeforeDelete", u"neBeforeScroll", u"neAfterDelete",
                                      u"neAfterScroll", u"neBeforeClose", u"neAfterClose"}));
}

}  // namespace

namespace {

// The same rows, but already open and with an empty log. The dialogs are replaced by a fake that
// writes its boxes into a list and takes its answers from the test.
class DataDataSetEditing : public DataDataSet {
 protected:
  void SetUp() override {
    DataDataSet::SetUp();
    ds->Open();
    TakeLog();
  }
  // Leaves the data set in edit state; the caller posts or cancels.
  void EditCode(const String& ACode) {
    ds->Edit();
    ds->FieldByName(u"Code")->SetAsString(ACode);
  }
  // Declared before dialogs, which is constructed with a reference to it.
  TCallLog boxes;
  TFakeDialogs dialogs{boxes};
};

TEST_F(DataDataSetEditing, PostAndDeleteUnderEachOption) {
  struct {
    TPmDataDataSetOptions Options;
    std::vector<String> Post, Delete;
  } cases[] = {
      {0, {u"SetFieldValues 0000000001", u"Validate 0000000001", u"Save 0000000001"}, {u"Delete 0000000001"}},
      {DataSetOptionBit(doNoSave), {u"SetFieldValues 0000000001", u"Validate 0000000001"}, {u"Delete 0000000001"}},
      {DataSetOptionBit(doNoValidate), {u"SetFieldValues 0000000001", u"Save 0000000001"}, {u"Delete 0000000001"}},
      {DataSetOptionBit(doNoUpdate), {u"Validate 0000000001", u"Save 0000000001"}, {u"Delete 0000000001"}},
      {DataSetOptionBit(doNoDelete), {u"SetFieldValues 0000000001", u"Validate 0000000001", u"Save 0000000001"}, {}},
  };
  for (const auto& c : cases) {
    ds->Close();
    // Reopening brings back the three rows, so the deletion of the previous case does not carry
    // over.
    ds->Open();
    TakeLog();
    ds->SetOptions(c.Options | DataSetOptionBit(doAutoSelectOnPost));
    EditCode(u"X");
    ds->Post();
    EXPECT_EQ(TakeLog(), c.Post) << c.Options;
    EXPECT_TRUE(ds->Item(0)->GetSelected());
    // With doNoUpdate the edited value is never written into the item, so it still holds "Ab"
    // after the post.
    EXPECT_EQ(ds->Item(0)->Values->ParamByName(u"Code")->GetAsString(), c.Options & DataSetOptionBit(doNoUpdate) ? u"Ab" : u"X");
    ds->Delete();  // the row leaves the data set even when the item's Delete is not called
    EXPECT_EQ(TakeLog(), c.Delete) << c.Options;
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(Code(), u"Abc");
  }
  EXPECT_TRUE(boxes.Lines.empty());
}

TEST_F(DataDataSetEditing, RefusalsWarningsAndTheirAnswers) {
  TTestItem* item = ds->Item(0);
  // A refusal without a message gets the default one, then the silent abort; the edit stays.
  item->CanSave = false;
  EditCode(u"X");
  EXPECT_THROW(ds->Post(), EAbort);
  // The refused post leaves the edit open, which is why the next Post below can repeat it without
  // a new Edit.
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(boxes.Lines, (std::vector<std::string>{"box.Message Item 0000000001 | Objekt nesplňuje podmínky pro "
                                                   "uložení. Konkrétní příčinu není možné v tuto chvíli specifikovat."}));
  boxes.Lines.clear();

  // A soft warning is a question: No aborts after OnSoftValidateAbort, Yes saves.
  item->CanSave = true;
  item->ValidateField = u"Code";
  item->ValidateMsg = u"Pozor";
  Integer aborts = 0;
  ds->OnSoftValidateAbort = Bind<TDataSetNotifyEvent>([&](TDataSet*) { ++aborts; });
  // The answers are used up in order: 7 is No and makes the first post abort, 6 is Yes and lets
  // the second one save.
  dialogs.Answers = {7, 6};
  EXPECT_THROW(ds->Post(), EAbort);
  EXPECT_EQ(aborts, 1);
  ds->Post();
  EXPECT_EQ(boxes.Lines, (std::vector<std::string>(2, "box.Question Item 0000000001 | Pozor\r\nChcete záznam přesto uložit?")));
  boxes.Lines.clear();

  // OnValidate answers instead of the box; doNoSoftValidate skips the warning.
  ds->OnValidate = Bind<TPmDataDataSetValidateEvent>([](TPmDataDataSet*, String& msg, bool& perform) { perform = false; });
  EditCode(u"Y");
  EXPECT_THROW(ds->Post(), EAbort);
  // Posts the edit that was just refused: with the warning skipped, it goes through without a box.
  ds->SetOptions(DataSetOptionBit(doNoSoftValidate));
  ds->Post();
  EXPECT_TRUE(boxes.Lines.empty());

  // A refused delete the user may overrule, then one refused outright.
  item->DeleteAllowed = false;
  item->DeleteMsg = u"Použito";
  // The item can still be deleted here, so the user is asked, and No keeps all three rows. Once
  // CanDelete is false there is only a message and no question.
  dialogs.Answers = {7};
  EXPECT_THROW(ds->Delete(), EAbort);
  EXPECT_EQ(ds->RecordCount(), 3);
  item->CanDelete = false;
  EXPECT_THROW(ds->Delete(), EAbort);
  EXPECT_EQ(boxes.Lines, (std::vector<std::string>{"box.Question Item 0000000001 | Použito\r\nChcete záznam přesto smazat?",
                                                   "box.Message Item 0000000001 | Použito\r\nZáznam nelze smazat."}));
  bool preset = false;
  // The handler leaves perform alone and only records it. It arrives as true, so the deletion goes
  // through although the item refuses it.
  ds->OnValidateDelete = Bind<TPmDataDataSetValidateEvent>([&](TPmDataDataSet*, String&, bool& perform) { preset = perform; });
  ds->Delete();  // the handler has the last word
  EXPECT_TRUE(preset);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(DataDataSetEditing, AFailedPostAtTheEndRollsTheInsertBack) {
  auto* fresh = New<TTestItem>(&ds->Log);
  fresh->ID = u"new";
  fresh->FailSave = true;
  // The item offered here becomes the one the data set uses for its next new record.
  ds->NextNew = fresh;
  ds->Append();
  ds->FieldByName(u"Code")->SetAsString(u"Z");
  try {
    ds->Post();
    ADD_FAILURE() << "the post went through";
  } catch (const EPmDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Save of new failed\r\nZáznam nelze uložit.");
  }
  // The failure leaves the user in the insert with the typed values, while the new item is already
  // out of the collection, so the count is 3 again.
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->RecordCount(), 3);
  // The new item joins the collection before it is filled, validated and saved. That is why a
  // failed save has to end with its release.
  EXPECT_EQ(TakeLog(), (std::vector<String>{u"NewDataItem new", u"AddItem append", u"SetFieldValues new",
                                            u"Validate new", u"Save new", u"ReleaseItem new"}));
  ds->Cancel();
  EXPECT_EQ(Codes(), (std::vector<String>{u"Ab", u"Abc", u"aBC"}));

  // Without interactive messages the text stays alone; an insert in the middle rolls back too.
  ds->SetInteractiveErrorMessages(false);
  ds->First();
  // Moves to the second row, so that the insert falls between existing rows and not at the end.
  ds->Next();
  auto* middle = New<TTestItem>(&ds->Log);
  middle->FailSave = true;
  middle->ID = u"mid";
  ds->NextNew = middle;
  ds->Insert();
  try {
    ds->Post();
  } catch (const EPmDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Save of mid failed");
  }
  ds->Cancel();
  EXPECT_EQ(Codes(), (std::vector<String>{u"Ab", u"Abc", u"aBC"}));
}

TEST_F(DataDataSetEditing, ValidateNowLeavesNoTrace) {
  ds->Insert();
  ds->NextNew = New<TTestItem>(&ds->Log);
  EXPECT_TRUE(ds->ValidateNow());
  auto* refusing = New<TTestItem>(&ds->Log);
  refusing->CanSave = false;
  // The trial item of the first check is used up, so the second check gets one of its own, this
  // time one that refuses to be saved.
  ds->NextNew = refusing;
  EXPECT_FALSE(ds->ValidateNow());
  // Neither the accepted nor the refused trial item may stay in the collection.
  EXPECT_EQ(ds->Collection()->GetCount(), 3);
  ds->Cancel();
  EXPECT_EQ(Codes(), (std::vector<String>{u"Ab", u"Abc", u"aBC"}));
  // After the cancel the data set is only browsing and there is nothing to validate, which is
  // treated as a programming error.
  EXPECT_THROW(ds->ValidateNow(), EAssertionFailed);
  ds->First();
  EditCode(u"V");
  EXPECT_TRUE(ds->ValidateNow());
  EXPECT_EQ(ds->Item(0)->Values->ParamByName(u"Code")->GetAsString(), u"V");  // written into the item
  ds->Cancel();
}

TEST_F(DataDataSetEditing, CachedUpdatesRecordApplyAndCancel) {
  ds->Close();
  ds->SetCachedUpdates(true);
  ds->SetOptions(DataSetOptionBit(doAutoSelectOnPost));
  ds->Open();
  // Gives the set of operations recorded for one item, as bits, so an edit followed by a deletion
  // shows as both.
  auto state = [&](Integer i) { return static_cast<TPmDataUpdateBucket*>(ds->Updates()->Bucket(i))->State(); };
  // Inserted then deleted: no bucket, the item is gone.
  ds->Append();
  ds->Post();
  EXPECT_EQ(ds->Updates()->Count(), 1);
  ds->Delete();
  EXPECT_EQ(ds->Updates()->Count(), 0);
  // Edited then deleted: one bucket with both, the item waits among the deleted.
  ds->First();
  EditCode(u"E");
  ds->Post();
  ds->Delete();
  ASSERT_EQ(ds->Updates()->Count(), 1);
  EXPECT_EQ(state(0), UpdateOperationBit(uoUpdate) | UpdateOperationBit(uoDelete));
  // The deletion is not final yet: the item is kept aside, which is what lets CancelUpdates bring
  // it back.
  EXPECT_EQ(ds->Deleted()->GetCount(), 1);
  EXPECT_EQ(ds->RecordCount(), 2);
  ds->CancelUpdates();
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->Deleted()->GetCount(), 0);
  // The restored item joins the end of the collection; cancelling unselects it.
  EXPECT_EQ(ds->Item(2)->ID, u"0000000001");
  EXPECT_FALSE(ds->Item(2)->GetSelected());
  TakeLog();

  // Five updates, the third fails: two applied, three stay recorded.
  for (Integer i = 0; i < 3; ++i) {
    // Records an edit for each of the three rows. The restored item is last by now, so 0000000001
    // is the third update, the one made to fail below.
    ds->SetRecNo(i + 1);
    EditCode(u"U" + IntToStr(i));
    ds->Post();
  }
  ds->Append();
  ds->Post();
  ds->Append();
  ds->Post();
  ds->Item(0)->FailSave = false;
  static_cast<TTestItem*>(static_cast<TPmDataUpdateBucket*>(ds->Updates()->Bucket(2))->DataItem())->FailSave = true;
  TakeLog();
  EXPECT_THROW(ds->ApplyUpdates(), Exception);
  // The two applied updates have left the list, so the failing one is now bucket 0, which is where
  // its flag is cleared below.
  EXPECT_EQ(ds->Updates()->Count(), 3);
  EXPECT_EQ(TakeLog().size(), 3u);  // two saves and the failing one
  static_cast<TTestItem*>(static_cast<TPmDataUpdateBucket*>(ds->Updates()->Bucket(0))->DataItem())->FailSave = false;

  // Close applies what is pending.
  ds->Close();
  EXPECT_EQ(ds->Updates()->Count(), 0);
  // The update that failed before comes first, then the two appended items, in the order in which
  // they were recorded.
  EXPECT_EQ(TakeLog(), (std::vector<String>{u"Save 0000000001", u"Save new", u"Save new"}));
}

TEST_F(DataDataSetEditing, DestructionWithAFailingApplyReportsAndDrops) {
  ds->Close();
  ds->SetCachedUpdates(true);
  ds->Open();
  EditCode(u"D");
  ds->Post();
  // With cached updates the post has saved nothing yet, so a failure set now hits the apply that
  // runs during the destruction.
  ds->Item(0)->FailSave = true;
  static Integer handled;
  handled = 0;
  TDataSetExceptionHandler previous = SetDataSetExceptionHandler([](TObject*) { ++handled; });
  // The error must not leave the destructor; it reaches the handler once and the pending update is
  // dropped.
  ds.reset();
  SetDataSetExceptionHandler(previous);
  EXPECT_EQ(handled, 1);
}

}  // namespace

namespace {

constexpr TGUID kItemsClass = "{2B7D3E4F-5061-4728-893A-4B5C6D7E8F90}"_guid;

// Sorts by the keys that are not marked as internal.
class TTestSorter : public TPmCustomDatasetKeysSorter {
 public:
  using TPmCustomDatasetKeysSorter::TPmCustomDatasetKeysSorter;

 protected:
  bool IsKeyUsable(const TPmBusinessKeyDescRecord& Desc) override { return !Desc.Has(kfInternal); }
};

TEST_F(DataDataSet, SortingByAKeyKeepsTheCurrentRowAndOrdersSelections) {
  TFakeHost host;
  TFakeClassDef cls;
  cls.Clsid = kItemsClass;
  for (auto [name, type] : {std::pair{u"Code", ktString}, {u"Qty", ktInteger}}) {
    TPmBusinessKeyDescRecord key;
    key.SetName(name);
    key.SetSQL(String(u"A.") + name);
    key.SetExpression(String(u"A.") + name);
    key.DataType = type;
    key.Map = 1;
    cls.Keys.push_back(key);
    TPmBusinessFieldDescRecord field;
    field.Name = name;
    // Numbered from the fields already added, so Code gets 1 and Qty gets 2.
    field.Code = static_cast<Integer>(cls.Fields.size()) + 1;
    field.DataType = type == ktString ? dtString : dtInteger;
    cls.Fields.push_back(field);
  }
  host.AddClass(cls);
  ds->DummyKeys = AsIntf<IPmBusinessObjectKeys>(host.Space()->GetDummyObject(kItemsClass));
  ds->SetKeysDefinition(CfxKeysDefinitionFactory::New(kItemsClass, u"Code;Qty", host.Space()));
  Integer changes = 0;
  ds->OnChangeOrder = Bind<TNotifyEvent>([&](TObject*) { ++changes; });
  ds->Open();
  IPtr<TTestSorter> sorter(New<TTestSorter>(ds.get()));

  ds->Next();
  // Descending by Qty the order becomes aBC, Abc, Ab. The middle row keeps its number, so the text
  // of Code is checked as well.
  ASSERT_TRUE(sorter->SortByField(u"Qty", dssDescending));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Code(), u"Abc");  // the resync kept the row
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(sorter->GetCurrentSortingCrate()->GetItems(0)->GetName(), u"Qty");
  // Seek works on the key now sorted by, so "3" is looked up in Qty and finds aBC.
  EXPECT_TRUE(ds->Seek(u"3", 0));
  EXPECT_EQ(Code(), u"aBC");

  IPtr<IPmHashSet<TBookmark>> selection(New<TPmHashSet<TBookmark>>());
  selection->Add(ds->ItemToBookmark(ds->Item(2)));  // Ab, last after the sort
  // Added against the row order, so the sorted list cannot be right merely by keeping the order of
  // insertion.
  selection->Add(ds->ItemToBookmark(ds->Item(0)));  // aBC, first
  // Steps to the middle row, which is not in the selection, so that a cursor left behind by the
  // sorting would be noticed.
  ds->Next();
  IPtr<IPmList<TBookmark>> ordered = ds->SortBookmarkList(selection);
  ASSERT_EQ(ordered->GetCount(), 2);
  EXPECT_EQ(ordered->GetItem(0), ds->ItemToBookmark(ds->Item(0)));
  EXPECT_EQ(ordered->GetItem(1), ds->ItemToBookmark(ds->Item(2)));
  EXPECT_EQ(Code(), u"Abc");  // back where it was

  // The bookmark of the current row, taken before the row is deleted. The other two rows stay, so
  // it is the only one of the three reported as invalid.
  const TBookmark stale = ds->ItemToBookmark(ds->Item(1));
  selection->Add(stale);
  ds->Delete();
  IPtr<IPmHashSet<TBookmark>> invalid = ds->GetInvalidBookmarks(selection);
  ASSERT_EQ(invalid->GetCount(), 1);
  EXPECT_TRUE(invalid->Contains(stale));
}

}  // namespace
