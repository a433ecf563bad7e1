/*
 * Checks editing: Edit, Insert, Append, Delete, Post, Cancel, Refresh and adding whole records,
 * along with calculated and lookup fields, Locate and bookmarks. As in the scrolling tests, the
 * log of TTestDataSet is compared with an exact sequence, then the stored rows and the active row
 * are checked. Failures are armed with FailNext, and the fixture's error handler answers them from
 * a queue of actions. Table-driven tests rebuild the fixture for each case, so no case sees the
 * rows, state or handlers of another.
 */
#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "sys/system/DateUtils.h"

using Log = std::vector<String>;

namespace {
// Starts each test open on row 10 of three rows, (10, r1), (20, r2) and (30, r3), with an empty
// log. No window is set, so only one row is buffered and a move to another row needs a fetch.
class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds = New<TTestDataSet>();
    ds->SetName(u"Data1");
    ds->AddColumn(u"Id", ftInteger);
    ds->AddColumn(u"Name", ftString, 10);
    for (int i = 1; i <= 3; ++i) ds->AddRow({Variant(i * 10), Variant(String(u"r") + IntToStr(i))});
    ds->Open();
    ds->ClearLog();
  }
  void TearDown() override {
    FreeObj(ds);
    // Tests call TearDown themselves and the framework calls it again at the end; the null pointer
    // keeps that second call from freeing the same object twice.
    ds = nullptr;
  }
  TField* Id() { return ds->FieldByName(u"Id"); }
  // The rows' Id values in storage order.
  std::vector<Integer> Rows() {
    std::vector<Integer> r;
    // First ends a pending edit by posting or cancelling it, and the walk finishes on the last row
    // at Eof. Check the state and the active row before calling this.
    ds->First();
    while (!ds->Eof()) {
      r.push_back(Id()->AsInteger());
      ds->Next();
    }
    return r;
  }
  void OnError(TDataSet*, EDatabaseError& e, TDataAction& action) {
    errors.push_back(e.Message());
    // One action is used up per error, and an empty queue answers daFail. A queue of just daRetry
    // therefore retries once and gives up if the step fails again.
    action = actions.empty() ? daFail : actions.front();
    if (!actions.empty()) actions.erase(actions.begin());
  }
  void SetDefault(TDataSet*) { ds->FieldByName(u"Name")->SetAsString(u"new"); }
  TDataSetNotifyEvent DefaultSetter() { return TDataSetNotifyEvent(this, &EditingTest::SetDefault); }
  TDataSetErrorEvent ErrorHandler() { return TDataSetErrorEvent(this, &EditingTest::OnError); }

  TTestDataSet* ds = nullptr;
  std::vector<TDataAction> actions;
  std::vector<String> errors;
};

const Char* const kEditCheck = u"DataEvent(deCheckBrowseMode,0)";
const Char* const kState = u"DataEvent(deUpdateState,0)";
const Char* const kChange = u"DataEvent(deDataSetChange,0)";
}  // namespace

// Each editing operation runs its steps in the classic order; the rows show the effect.
TEST_F(EditingTest, OperationsRunInTheClassicOrder) {
  struct Case {
    const char* Name;
    std::function<void()> Setup;   // not logged
    std::function<void()> Action;  // logged
    // Covers Action only, since the log is cleared after Setup. "Edit then Post" thus begins with
    // the field change and shows nothing of Edit.
    Log Expected;
    std::vector<Integer> RowsAfter;
    // After a delete the resync tries the current row, then the next, then the prior one. Deleting
    // 20 activates 30; deleting 30 finds no next row and falls back to 20.
    Integer ActiveAfter;
  };
  // Insert copies the active row's bookmark into the new record, which is how 15 ends up before
  // 20; Append flags the record instead and calls InternalLast. Where Next meets an edit, the
  // browse check first sends deUpdateRecord so that listeners can hand over their values, then
  // posts or cancels. Post sends deUpdateRecord again itself, hence the pair in the modified case.
  // Delete during an insert only cancels it, and no stored row is lost.
  const Case cases[] = {
      {"Edit",
       [&] { ds->Next(); },
       [&] { ds->Edit(); },
       {kEditCheck, u"BeforeEdit", u"InternalEdit", kState, u"DataEvent(deRecordChange,0)", u"AfterEdit"},
       {10, 20, 30},
       20},
      {"Edit then Post",
       [&] { ds->Next(); ds->Edit(); },
       [&] { Id()->SetAsInteger(25); ds->Post(); },
       {u"DataEvent(deFieldChange,Id)", u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforePost", u"InternalPost", kState,
        u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost"},
       {10, 25, 30},
       25},
      {"Insert then Cancel",
       [&] { ds->Next(); },
       [&] { ds->Insert(); Id()->SetAsInteger(15); ds->Cancel(); },
       {kEditCheck, u"BeforeInsert", u"BeforeScroll", u"GetBookmarkData", u"InternalInitRecord", u"SetBookmarkFlag",
        u"SetBookmarkData", u"InternalInsert", kState, u"OnNewRecord", kChange, u"AfterInsert", u"AfterScroll",
        u"DataEvent(deFieldChange,Id)", kEditCheck, u"BeforeCancel", u"InternalCancel", kState,
        u"GetRecord(gmCurrent)=grOK", kChange, u"AfterCancel"},
       {10, 20, 30},
       20},
      {"Insert then Post goes before the active row",
       [&] { ds->Next(); ds->Insert(); },
       [&] { Id()->SetAsInteger(15); ds->Post(); },
       {u"DataEvent(deFieldChange,Id)", u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforePost", u"InternalPost", kState,
        u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost"},
       {10, 15, 20, 30},
       15},
      {"Append then Post",
       [] {},
       [&] { ds->Append(); Id()->SetAsInteger(40); ds->Post(); },
       {kEditCheck, u"BeforeInsert", u"BeforeScroll", u"InternalInitRecord", u"SetBookmarkFlag", u"SetBookmarkFlag",
        u"InternalLast", u"InternalInsert", kState, u"OnNewRecord", kChange, u"AfterInsert", u"AfterScroll",
        u"DataEvent(deFieldChange,Id)", u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforePost", u"InternalPost", kState,
        u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost"},
       {10, 20, 30, 40},
       40},
      {"Delete the last row: the prior one becomes active",
       [&] { ds->Last(); },
       [&] { ds->Delete(); },
       {kEditCheck, u"BeforeDelete", u"BeforeScroll", u"InternalDelete", u"GetRecord(gmCurrent)=grError",
        u"GetRecord(gmNext)=grEOF", u"GetRecord(gmPrior)=grOK", kChange, u"AfterDelete", u"AfterScroll"},
       {10, 20},
       20},
      {"Delete in the middle: the next one becomes active",
       [&] { ds->Next(); },
       [&] { ds->Delete(); },
       {kEditCheck, u"BeforeDelete", u"BeforeScroll", u"InternalDelete", u"GetRecord(gmCurrent)=grError",
        u"GetRecord(gmNext)=grOK", kChange, u"AfterDelete", u"AfterScroll"},
       {10, 30},
       30},
      {"Delete while inserting cancels the insert",
       [&] { ds->Insert(); },
       [&] { ds->Delete(); },
       {kEditCheck, u"BeforeCancel", u"InternalCancel", kState, u"GetRecord(gmCurrent)=grOK", kChange, u"AfterCancel"},
       {10, 20, 30},
       10},
      {"CheckBrowseMode posts a modified record",
       [&] { ds->Edit(); Id()->SetAsInteger(11); },
       [&] { ds->Next(); },
       {kEditCheck, u"DataEvent(deUpdateRecord,0)", u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforePost",
        u"InternalPost", kState, u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost", u"BeforeScroll",
        u"GetRecord(gmNext)=grOK", u"DataEvent(deDataSetScroll,-1)", u"AfterScroll"},
       {11, 20, 30},
       20},
      {"CheckBrowseMode cancels an unmodified one",
       [&] { ds->Edit(); },
       [&] { ds->Next(); },
       {kEditCheck, u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforeCancel", u"InternalCancel", kState,
        u"GetRecord(gmCurrent)=grOK", kChange, u"AfterCancel", u"BeforeScroll", u"GetRecord(gmNext)=grOK",
        u"DataEvent(deDataSetScroll,-1)", u"AfterScroll"},
       {10, 20, 30},
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Pairs with the framework's own calls: the fixture it built is freed here, and the last one
    // built in the loop is freed by its final TearDown.
    TearDown();
    SetUp();
    c.Setup();
    ds->ClearLog();
    c.Action();
    EXPECT_EQ(ds->Log(), c.Expected);
    // The std::string makes this compare text, not pointers. Only the exact name "Edit" matches,
    // the one case that ends while still editing.
    EXPECT_EQ(ds->State(), c.Name == std::string("Edit") ? dsEdit : dsBrowse);
    EXPECT_EQ(Id()->AsInteger(), c.ActiveAfter);
    // Rows() navigates and would end the open edit, so the rows are compared only when browsing.
    if (ds->State() == dsBrowse) {
      EXPECT_EQ(Rows(), c.RowsAfter);
    }
  }
}

// A failing post under each error action: the record as typed stays in edit, nothing lost;
// a retry runs the step again.
TEST_F(EditingTest, PostFailureFollowsTheErrorAction) {
  struct Case {
    TDataAction Action;
    Integer Failures;
    bool Throws;
    bool Silent;  // EAbort
  };
  // daFail lets the original error through, daAbort replaces it with the silent EAbort, and
  // daRetry raises nothing because the second attempt succeeds.
  const Case cases[] = {{daFail, 1, true, false}, {daAbort, 1, true, true}, {daRetry, 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Action));
    TearDown();
    SetUp();
    errors.clear();
    actions = {c.Action};
    ds->OnPostError = ErrorHandler();
    ds->Edit();
    Id()->SetAsInteger(99);
    // Armed for one failure, so a second InternalPost goes through, whether it comes from daRetry
    // or from the later call to Post.
    ds->FailNext(u"InternalPost", c.Failures);
    ds->ClearLog();
    if (c.Throws) {
      try {
        ds->Post();
        ADD_FAILURE() << "no exception";
      } catch (const EAbort&) {
        EXPECT_TRUE(c.Silent);
      } catch (const EDatabaseError& e) {
        EXPECT_FALSE(c.Silent);
        EXPECT_EQ(e.Message(), u"Data1: InternalPost failed");
      }
      // The sequence stops at the failing step: no state event, no fetch and no AfterPost.
      EXPECT_EQ(ds->Log(), (Log{u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforePost", u"InternalPost"}));
      EXPECT_EQ(ds->State(), dsEdit);
      EXPECT_TRUE(ds->Modified());
      EXPECT_EQ(Id()->AsInteger(), 99);
      // The record can still be posted once the cause is gone.
      ds->Post();
    } else {
      ds->Post();
      EXPECT_EQ(ds->Log(), (Log{u"DataEvent(deUpdateRecord,0)", kEditCheck, u"BeforePost", u"InternalPost", u"InternalPost",
                                kState, u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost"}));
    }
    // One entry in all three cases, since the successful attempt does not reach the handler.
    EXPECT_EQ(errors, (std::vector<String>{u"Data1: InternalPost failed"}));
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Rows(), (std::vector<Integer>{99, 20, 30}));
  }
}

TEST_F(EditingTest, EditAndDeleteErrorsGoToTheirEvents) {
  ds->OnEditError = ErrorHandler();
  ds->OnDeleteError = ErrorHandler();
  // Taken in this order: Edit gets daAbort and raises EAbort, Delete gets daFail and raises the
  // database error itself.
  actions = {daAbort, daFail};
  ds->FailNext(u"InternalEdit");
  EXPECT_THROW(ds->Edit(), EAbort);
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->FailNext(u"InternalDelete");
  EXPECT_THROW(ds->Delete(), EDatabaseError);
  // The handler sees the original error under either action; the action decides only what the
  // caller gets.
  EXPECT_EQ(errors, (std::vector<String>{u"Data1: InternalEdit failed", u"Data1: InternalDelete failed"}));
  EXPECT_EQ(Rows(), (std::vector<Integer>{10, 20, 30}));
}

TEST_F(EditingTest, DeletingTheOnlyRowEmptiesTheDataSet) {
  // Swaps the fixture's dataset for one with a single row; the framework's TearDown later frees
  // the replacement.
  TearDown();
  ds = New<TTestDataSet>();
  ds->SetName(u"Data1");
  ds->AddColumn(u"Id", ftInteger);
  ds->AddRow({Variant(1)});
  ds->Open();
  ds->ClearLog();
  ds->Delete();
  // All three fetches fail, so no row is left to activate. Unlike opening an empty dataset, the
  // delete still ends with AfterScroll.
  EXPECT_EQ(ds->Log(), (Log{kEditCheck, u"BeforeDelete", u"BeforeScroll", u"InternalDelete", u"GetRecord(gmCurrent)=grError",
                            u"GetRecord(gmNext)=grEOF", u"GetRecord(gmPrior)=grBOF", kChange, u"AfterDelete",
                            u"AfterScroll"}));
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  try {
    ds->Delete();
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Cannot perform this operation on an empty dataset");
  }
  // Editing an empty data set inserts.
  ds->Edit();
  // There is no row to edit, so Edit turns into an insert, and posting it makes 7 the only row.
  EXPECT_EQ(ds->State(), dsInsert);
  Id()->SetAsInteger(7);
  ds->Post();
  EXPECT_EQ(ds->RowCount(), 1);
  EXPECT_EQ(Id()->AsInteger(), 7);
}

TEST_F(EditingTest, CloseCancelsAPendingEdit) {
  ds->Edit();
  Id()->SetAsInteger(99);
  ds->ClearLog();
  ds->Close();
  // BeforeClose fires while the edit is still open. The edit is then cancelled, not posted. The
  // state event comes twice: once for the return to browsing and once for closing.
  EXPECT_EQ(ds->Log(), (Log{u"BeforeClose", kEditCheck, u"BeforeCancel", u"InternalCancel", kState,
                            u"GetRecord(gmCurrent)=grOK", kChange, u"AfterCancel", kState, u"InternalClose",
                            u"AfterClose"}));
  ds->Open();
  // The typed 99 was dropped with the edit, so the stored 10 is read back.
  EXPECT_EQ(Id()->AsInteger(), 10);
  // Destroyed while editing: the descendant drops the edit, no event fires.
  ds->Edit();
  bool cancelled = false;
  // The plus sign turns the lambda into a plain function pointer, which can't capture; the flag
  // travels as the handler's context pointer. The flag must outlive the dataset, so TearDown runs
  // inside this scope.
  ds->BeforeCancel = TDataSetNotifyEvent(&cancelled, +[](void* flag, TDataSet*) { *static_cast<bool*>(flag) = true; });
  TearDown();
  EXPECT_FALSE(cancelled);
}

TEST_F(EditingTest, RefusalsUseTheStandardTexts) {
  // Fails when nothing is thrown; an exception of an unrelated type is not caught here and ends
  // the test.
  auto expectError = [&](const std::function<void()>& f, const String& text) {
    try {
      f();
      ADD_FAILURE() << U8(text);
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Message(), text);
    }
  };
  expectError([&] { Id()->SetAsInteger(1); }, u"Data1: Dataset not in edit or insert mode");
  expectError([&] { ds->Post(); }, u"Data1: Dataset not in edit or insert mode");
  // Refused before the state changes, so the dataset is still browsing after both attempts.
  ds->ReadOnly = true;
  expectError([&] { ds->Edit(); }, u"Data1: Cannot modify a read-only dataset");
  expectError([&] { ds->Append(); }, u"Data1: Cannot modify a read-only dataset");
  EXPECT_EQ(ds->State(), dsBrowse);
  ds->ReadOnly = false;
  // A read-only field doesn't stop Edit. Only the write to that field is refused, and the record
  // stays unmodified.
  Id()->SetReadOnly(true);
  ds->Edit();
  expectError([&] { Id()->SetAsInteger(1); }, u"Data1: Field 'Id' cannot be modified");
  EXPECT_FALSE(ds->Modified());
  ds->Close();
  expectError([&] { ds->Edit(); }, u"Data1: Cannot perform this operation on a closed dataset");
}

// OnNewRecord's defaults do not count as a change: leaving such a record drops it.
TEST_F(EditingTest, DefaultsFromOnNewRecordLeaveTheRecordUnmodified) {
  ds->OnNewRecord = DefaultSetter();
  ds->Append();
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"new");
  EXPECT_FALSE(ds->Modified());
  // Leaving an unmodified insert cancels it, so the count stays at 3 even though Name had been
  // filled in.
  ds->First();
  EXPECT_EQ(ds->RowCount(), 3);
  ds->Append();
  Id()->SetAsInteger(40);
  EXPECT_TRUE(ds->Modified());
  // Now Id was written after the default, so leaving posts the record as the fourth row.
  ds->First();
  EXPECT_EQ(ds->RowCount(), 4);
  ds->Last();
  // The default is stored along with the typed value.
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"new");
}

namespace {
// A lookup source answering every key with "L<key>".
class TLookupSource : public TTestDataSet {
 public:
  Variant Lookup(const String& keyFields, const Variant& keyValues, const String& resultFields) override {
    Log().push_back(u"Lookup(" + keyFields + u"," + keyValues.AsString() + u"," + resultFields + u")");
    // A null key gives a null result; key 5 gives "L5".
    return keyValues.IsNull() ? Variant::Null() : Variant(u"L" + keyValues.AsString());
  }
};

// Sets up three kinds of field on one dataset: Id holds data, Twice is calculated by the event
// handler, and Label is looked up in source with Id as its key. The fields are created by the
// fixture and attached before Open.
class CalcFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No rows are added: the overridden Lookup answers from the key alone.
    source->AddColumn(u"Code", ftInteger);
    source->Open();
    ds->SetName(u"Data1");
    ds->AddColumn(u"Id", ftInteger);
    ds->AddRow({Variant(1)});
    ds->AddRow({Variant(2)});
    id->SetFieldName(u"Id");
    id->SetDataSet(ds.get());
    twice->SetFieldName(u"Twice");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(ds.get());
    label->SetFieldName(u"Label");
    label->SetSize(20);
    label->SetFieldKind(fkLookup);
    label->SetLookupDataSet(source.get());
    label->SetKeyFields(u"Id");
    label->SetLookupKeyFields(u"Code");
    label->SetLookupResultField(u"Text");
    label->SetDataSet(ds.get());
    // The field is passed as the context pointer and cast back to the very type it was given as.
    // Id 1 gives 2 and Id 2 gives 4.
    ds->OnCalcFields = TDataSetNotifyEvent(twice.get(), +[](void* field, TDataSet* dataSet) {
      auto* f = static_cast<TIntegerField*>(field);
      // Calculated fields start cleared.
      EXPECT_TRUE(f->IsNull());
      f->SetAsInteger(dataSet->FieldByName(u"Id")->AsInteger() * 2);
    });
  }
  void TearDown() override {
    // The fields go before the data set that lists them.
    ds->Close();
  }

  // Members are destroyed in reverse order, so the fields go first, then ds, and last the source
  // that label refers to. Keep this order when adding members.
  TOwned<TLookupSource> source{New<TLookupSource>()};
  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  TOwned<TIntegerField> id{New<TIntegerField>()};
  TOwned<TIntegerField> twice{New<TIntegerField>()};
  TOwned<TStringField> label{New<TStringField>()};
};
}  // namespace

TEST_F(CalcFieldsTest, EveryFetchedRecordIsCalculated) {
  ds->Open();
  // OnCalcFields is logged ahead of the fetch's own entry: the record is calculated inside
  // GetRecord, before that call reports its result.
  EXPECT_EQ(ds->Log(), (Log{u"BeforeOpen", u"InternalOpen", u"InternalInitFieldDefs", u"OnCalcFields",
                            u"GetRecord(gmNext)=grOK", kState, u"AfterOpen", u"AfterScroll"}));
  EXPECT_EQ(source->Log().back(), u"Lookup(Code,1,Text)");
  EXPECT_EQ(twice->AsInteger(), 2);
  EXPECT_EQ(label->AsString(), u"L1");
  ds->Next();
  EXPECT_EQ(twice->AsInteger(), 4);
  EXPECT_EQ(label->AsString(), u"L2");
  // Calculating during the fetch leaves no trace in the state.
  EXPECT_EQ(ds->State(), dsBrowse);
}

// With AutoCalcFields a data-field write recalculates at once; without it the values catch
// up when the record is read again.
TEST_F(CalcFieldsTest, AutoCalcFieldsOnAndOff) {
  ds->Open();
  ds->Edit();
  ds->ClearLog();
  id->SetAsInteger(5);
  // The field change is announced before the recalculation, so a listener to that event runs while
  // Twice and Label are not yet recalculated.
  EXPECT_EQ(ds->Log(), (Log{u"DataEvent(deFieldChange,Id)", u"OnCalcFields"}));
  EXPECT_EQ(twice->AsInteger(), 10);
  EXPECT_EQ(label->AsString(), u"L5");
  EXPECT_TRUE(ds->Modified());
  ds->Cancel();
  // Cancel reads the record again, which calculates from the stored Id 1.
  EXPECT_EQ(twice->AsInteger(), 2);

  ds->SetAutoCalcFields(false);
  ds->Edit();
  ds->ClearLog();
  id->SetAsInteger(7);
  EXPECT_EQ(ds->Log(), (Log{u"DataEvent(deFieldChange,Id)"}));
  // Id is already 7, but Twice keeps its old value until Post re-reads the record and makes it 14.
  EXPECT_EQ(twice->AsInteger(), 2);
  ds->Post();
  EXPECT_EQ(twice->AsInteger(), 14);
  EXPECT_EQ(label->AsString(), u"L7");
}

TEST_F(CalcFieldsTest, AFailingOnCalcFieldsRestoresStateAndBuffer) {
  ds->Open();
  // Remembered so that the pointer can be compared after the exception; a calculation that fails
  // must not leave another buffer in place.
  TRecBuf calc = ds->CalcBuffer();
  ds->Edit();
  ds->OnCalcFields = TDataSetNotifyEvent(nullptr, +[](void*, TDataSet*) { throw EDatabaseError(u"calc failed"); });
  // The write triggers the recalculation, and the handler's exception comes out through the
  // field's setter.
  EXPECT_THROW(id->SetAsInteger(3), EDatabaseError);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->CalcBuffer(), calc);
  // Cancel re-reads the record and would calculate again, so the throwing handler is removed
  // first.
  ds->OnCalcFields = nullptr;
  ds->Cancel();
}

// A whole record added at once: the values in field order, then InternalAddRecord; the
// added record becomes the active one.
TEST_F(EditingTest, AppendRecordAndInsertRecordAddAWholeRecord) {
  struct Case {
    const char* Name;
    bool Append;
    std::vector<Variant> Values;
    Log Expected;
    std::vector<Integer> RowsAfter;
    String NameAfter;
  };
  // Compared with an insert followed by Post, there is no OnNewRecord and no AfterInsert,
  // InternalAddRecord stands in for InternalPost, and AfterScroll moves to the very end. In the
  // second case Name gets no value, so it has no field change and reads back empty.
  const Case cases[] = {
      {"AppendRecord",
       true,
       {Variant(40), Variant(u"r4")},
       {kEditCheck, u"BeforeInsert", u"BeforeScroll", u"InternalInitRecord", u"SetBookmarkFlag", u"SetBookmarkFlag",
        u"InternalLast", u"InternalInsert", kState, u"DataEvent(deFieldChange,Id)", u"DataEvent(deFieldChange,Name)",
        u"BeforePost", u"InternalAddRecord(append)", kState, u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost",
        u"AfterScroll"},
       {10, 20, 30, 40},
       u"r4"},
      {"InsertRecord goes before the active row; Unassigned keeps the initial value",
       false,
       {Variant(15)},
       {kEditCheck, u"BeforeInsert", u"BeforeScroll", u"GetBookmarkData", u"InternalInitRecord", u"SetBookmarkFlag",
        u"SetBookmarkData", u"InternalInsert", kState, u"DataEvent(deFieldChange,Id)",
        u"BeforePost", u"InternalAddRecord(insert)", kState, u"GetRecord(gmCurrent)=grOK", kChange, u"AfterPost",
        u"AfterScroll"},
       {10, 15, 20, 30},
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    // Row 20 is active, so the inserted 15 goes between 10 and 20; the append ignores this
    // position.
    ds->Next();
    ds->ClearLog();
    if (c.Append) ds->AppendRecord(c.Values);
    else ds->InsertRecord(c.Values);
    EXPECT_EQ(ds->Log(), c.Expected);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Id()->AsInteger(), c.Values[0].AsInteger());
    EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), c.NameAfter);
    EXPECT_EQ(Rows(), c.RowsAfter);
  }
  // Null clears a field; a pending edit is posted first.
  ds->First();
  // The rows are still those of the last case: 10, 15, 20, 30. The first becomes 11, and
  // AppendRecord has to store that before it adds 50.
  ds->Edit();
  Id()->SetAsInteger(11);
  ds->AppendRecord({Variant(50), Variant::Null()});
  EXPECT_TRUE(ds->FieldByName(u"Name")->IsNull());
  EXPECT_EQ(Rows(), (std::vector<Integer>{11, 15, 20, 30, 50}));
}

// A failed add leaves the data set browsing and the rows as they were; a retry adds once.
TEST_F(EditingTest, AFailedAddRecordAddsNothing) {
  ds->OnPostError = ErrorHandler();
  // The name must match the log entry in full, including "(append)". The action queue is empty
  // here, so the handler answers daFail.
  ds->FailNext(u"InternalAddRecord(append)");
  EXPECT_THROW(ds->AppendRecord({Variant(40)}), EDatabaseError);
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_FALSE(ds->Modified());
  EXPECT_EQ(Rows(), (std::vector<Integer>{10, 20, 30}));
  actions = {daRetry};
  ds->FailNext(u"InternalAddRecord(insert)");
  // Rows() left the cursor on 30; going back to 10 makes the inserted 5 the first row.
  ds->First();
  ds->InsertRecord({Variant(5)});
  // One error from the failed append and one from the insert that was retried.
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(Rows(), (std::vector<Integer>{5, 10, 20, 30}));
  // Too many values: refused before anything is added.
  EXPECT_THROW(ds->AppendRecord({Variant(1), Variant(u"x"), Variant(2)}), EDatabaseError);
  // Three values were offered for two fields, and the count shows that not even a partial row was
  // stored.
  EXPECT_EQ(ds->RowCount(), 4);
}

// Refresh re-reads the records: changes made behind the data set show, the active record
// stays when it still exists, else the next one takes its place.
TEST_F(EditingTest, RefreshShowsChangesMadeBehindTheDataSet) {
  ds->SetWindow(3);
  ds->Next();
  // Goes straight into storage, so the dataset learns nothing of it until Refresh.
  ds->AddRow({Variant(40)});
  ds->ClearLog();
  ds->Refresh();
  // The cursor is put on the active row, record 2, before InternalRefresh, so the resync
  // afterwards starts from it. Its neighbours are then read, each from record 2.
  EXPECT_EQ(ds->Log(), (Log{kEditCheck, u"BeforeRefresh", u"InternalSetToRecord(2)", u"InternalRefresh",
                            u"GetRecord(gmCurrent)=grOK", u"InternalSetToRecord(2)", u"GetRecord(gmPrior)=grOK",
                            u"InternalSetToRecord(2)", u"GetRecord(gmNext)=grOK", kChange, u"AfterRefresh"}));
  EXPECT_EQ(Id()->AsInteger(), 20);
  // Removes the row with Id 30. After the refresh, Next goes from 20 straight to 40, which shows
  // both the removal and the earlier addition.
  ds->RemoveRow(3);
  ds->Refresh();
  EXPECT_EQ(Id()->AsInteger(), 20);
  ds->Next();
  EXPECT_EQ(Id()->AsInteger(), 40);
  // Back to 20, the row that the pending edit below turns into 31.
  ds->Prior();
  // A pending edit is posted first.
  ds->Edit();
  Id()->SetAsInteger(31);
  ds->Refresh();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(Rows(), (std::vector<Integer>{10, 31, 40}));
}

// A lookup field on two keys; Locate and Lookup of the test data set on several fields.
TEST(LookupFields, SeveralKeysTakeAnArrayOfValues) {
  // Declared before the fields so that it is destroyed after them; rates comes before ds for the
  // same reason, as the Rate field in ds looks into it.
  TOwned<TTestDataSet> rates{New<TTestDataSet>()}, ds{New<TTestDataSet>()};
  rates->AddColumn(u"Cur", ftString, 3);
  rates->AddColumn(u"Year", ftInteger);
  rates->AddColumn(u"Rate", ftFloat);
  rates->AddRow({Variant(u"EUR"), Variant(2025), Variant(25.5)});
  rates->AddRow({Variant(u"EUR"), Variant(2026), Variant(24.5)});
  rates->AddRow({Variant(u"USD"), Variant(2026), Variant(21.0)});
  rates->Open();
  ds->AddColumn(u"Cur", ftString, 3);
  ds->AddColumn(u"Year", ftInteger);
  ds->AddRow({Variant(u"EUR"), Variant(2026)});
  ds->AddRow({Variant(u"USD"), Variant(2025)});
  TOwned<TStringField> cur{New<TStringField>()};
  TOwned<TIntegerField> year{New<TIntegerField>()};
  TOwned<TFloatField> rate{New<TFloatField>()};
  cur->SetFieldName(u"Cur");
  cur->SetSize(3);
  cur->SetDataSet(ds.get());
  year->SetFieldName(u"Year");
  year->SetDataSet(ds.get());
  rate->SetFieldName(u"Rate");
  rate->SetFieldKind(fkLookup);
  rate->SetLookupDataSet(rates.get());
  // Key names pair up by position with those of the lookup side: Cur with Cur, Year with Year. The
  // blank after the semicolon is accepted.
  rate->SetKeyFields(u"Cur; Year");
  rate->SetLookupKeyFields(u"Cur;Year");
  rate->SetLookupResultField(u"Rate");
  rate->SetDataSet(ds.get());
  ds->Open();
  EXPECT_EQ(rate->AsFloat(), 24.5);
  ds->Next();
  // USD has a rate for 2026 only; with no row matching both keys the field is null.
  EXPECT_TRUE(rate->IsNull());
  ds->Edit();
  year->SetAsInteger(2026);
  // Changing one of the two keys looks the rate up again at once, now for USD and 2026.
  EXPECT_EQ(rate->AsFloat(), 21.0);
  ds->Cancel();

  // Key values follow the order of the key names, and with several result fields the answer is an
  // array in their order: element 0 is Year, element 1 is Rate.
  Variant both = rates->Lookup(u"Cur;Year", Variant::ArrayOf({Variant(u"EUR"), Variant(2025)}), u"Year;Rate");
  EXPECT_EQ(both.GetElement({0}).AsInteger(), 2025);
  EXPECT_EQ(both.GetElement({1}).AsDouble(), 25.5);
  EXPECT_TRUE(rates->Locate(u"Cur;Year", Variant::ArrayOf({Variant(u"USD"), Variant(2026)})));
  EXPECT_EQ(rates->FieldByName(u"Rate")->AsFloat(), 21.0);
  EXPECT_FALSE(rates->Locate(u"Cur", Variant(u"CZK")));
  // The failed Locate did not move the cursor; the USD row found before is still active.
  EXPECT_EQ(rates->FieldByName(u"Rate")->AsFloat(), 21.0);
  ds->Close();
}

// The text match of Locate's options: a partial key compares the field's first characters
// only, case is ignored by the locale's rules.
TEST(LocateOptions, PartialAndCaseInsensitiveTextMatches) {
  // "Ab" matches "Abc" only with loPartialKey. "A" fails against "Ab" because the field is shorter
  // than the key, and "aBC" needs both options since the case differs as well. An empty key
  // matches an empty field.
  struct Case {
    const Char* field;
    const Char* key;
    TLocateOptions options;
    bool matches;
  } cases[] = {
      {u"Abc", u"Abc", 0, true},
      {u"Abc", u"abc", 0, false},
      {u"Abc", u"abc", loCaseInsensitive, true},
      {u"Abc", u"Ab", 0, false},
      {u"Abc", u"Ab", loPartialKey, true},
      {u"A", u"Ab", loPartialKey, false},
      {u"aBC", u"Ab", loPartialKey, false},
      {u"aBC", u"Ab", loPartialKey | loCaseInsensitive, true},
      {u"Šíp", u"ŠÍ", loPartialKey | loCaseInsensitive, true},
      {u"", u"", loPartialKey, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocateTextMatches(c.field, c.key, c.options), c.matches) << StringToUTF8(String(c.field) + u"/" + c.key);
}

// Definitions, rows appended one by one, then a walk back through bookmarks taken on the
// way: every row reads back as written, deleting down to no rows works.
TEST(DataSetRoundTrip, DefinitionsAppendedRowsAndABookmarkWalkBack) {
  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  ds->AddColumn(u"Id", ftInteger);
  ds->AddColumn(u"Name", ftString, 20);
  ds->AddColumn(u"Amount", ftCurrency);
  ds->AddColumn(u"Day", ftDate);
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  // Filled in row order, so the mark of row i is at index i - 1.
  std::vector<TBookmark> marks;
  for (int i = 1; i <= 5; ++i) {
    ds->Append();
    ds->FieldByName(u"Id")->SetAsInteger(i);
    ds->FieldByName(u"Name")->SetAsString(u"řádek " + IntToStr(i));
    // Multiples of 1.25 up to 6.25 are exact in binary floating point and need at most two
    // decimals, so the exact comparison below holds.
    ds->FieldByName(u"Amount")->SetAsFloat(i * 1.25);
    ds->FieldByName(u"Day")->SetAsDateTime(EncodeDate(2026, 12, i));
    ds->Post();
    // Taken after Post, when the record is a stored row and no longer a pending insert.
    marks.push_back(ds->GetBookmark());
  }
  EXPECT_EQ(ds->RecordCount(), 5);
  for (int i = 5; i >= 1; --i) {
    ds->GotoBookmark(marks[static_cast<size_t>(i - 1)]);
    EXPECT_EQ(ds->FieldByName(u"Id")->AsInteger(), i);
    EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"řádek " + IntToStr(i));
    EXPECT_EQ(ds->FieldByName(u"Amount")->AsFloat(), i * 1.25);
    EXPECT_EQ(ds->FieldByName(u"Day")->AsDateTime().Value, EncodeDate(2026, 12, i).Value);
  }
  // The walk back ended on row 1, so this edits the first row, as the check after First confirms.
  ds->Edit();
  ds->FieldByName(u"Name")->SetAsString(u"první");
  ds->Post();
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"Name")->AsString(), u"první");
  while (ds->RecordCount() > 0) ds->Delete();
  // Deleting started on the first row; each time the next one took its place, until the fifth
  // delete left none.
  EXPECT_TRUE(ds->IsEmpty());
}
