/*
 * Checks how a dataset opens, closes, scrolls, resynchronises and returns to bookmarks by
 * comparing the log kept by TTestDataSet, a running list of steps, fetches and events, with an
 * exact sequence. The fixture fills five rows but leaves the dataset closed, so a test opens it
 * itself, either plainly with one buffer or through OpenWindow3. The log grows across calls, so it
 * is cleared just before the step under observation. Position is checked beside it through the
 * active value, the index in the window and the Bof and Eof flags.
 */
#include "common/TestDataSet.h"
#include "common/TestSupport.h"

using Log = std::vector<String>;

namespace {
class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds = New<TTestDataSet>();
    ds->SetName(u"Data1");
    ds->AddColumn(u"Id", ftInteger);
    // The Id values are 10 to 50, and ids keeps what AddRow returned, so ids[1] names the row
    // holding 20 wherever the cursor stands.
    for (int i = 1; i <= 5; ++i) ids.push_back(ds->AddRow({Variant(i * 10)}));
  }
  // One test frees ds itself and sets it to null, so FreeObj can receive a null pointer here.
  void TearDown() override { FreeObj(ds); }
  // Open with a window of three buffers, the log cleared.
  void OpenWindow3() {
    // Open alone buffers only row 10; widening the window fetches 20 and 30 too, while 10 stays
    // active at index 0.
    ds->Open();
    ds->SetWindow(3);
    ds->ClearLog();
  }
  Integer Value() { return ds->FieldByName(u"Id")->AsInteger(); }

  TTestDataSet* ds = nullptr;
  std::vector<Integer> ids;
};

const Char* const kCheck = u"DataEvent(deCheckBrowseMode,0)";
}  // namespace

TEST_F(DataSetTest, OpenAndCloseInTheClassicOrder) {
  ds->Open();
  // The single fetch matches the one buffer. The state event waits until that row is in, and
  // AfterScroll follows because a row became active.
  EXPECT_EQ(ds->Log(), (Log{u"BeforeOpen", u"InternalOpen", u"InternalInitFieldDefs", u"GetRecord(gmNext)=grOK",
                            u"DataEvent(deUpdateState,0)", u"AfterOpen", u"AfterScroll"}));
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->BufferCount(), 1);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(Value(), 10);
  EXPECT_EQ(ds->RecNo(), 1);
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->ClearLog();
  ds->Close();
  // Listeners hear of the state change before InternalClose runs. With an edit pending, cancel
  // steps would stand between BeforeClose and that event.
  EXPECT_EQ(ds->Log(), (Log{u"BeforeClose", u"DataEvent(deUpdateState,0)", u"InternalClose", u"AfterClose"}));
  EXPECT_EQ(ds->State(), dsInactive);
  EXPECT_TRUE(ds->IsEmpty());
}

TEST_F(DataSetTest, AnEmptyDataSetOpensAtBothEnds) {
  TOwned<TTestDataSet> empty(New<TTestDataSet>());
  empty->AddColumn(u"Id", ftInteger);
  empty->Open();
  // When the forward fetch finds nothing, a backward one is tried before the dataset counts as
  // empty. AfterScroll is missing because no row became active.
  EXPECT_EQ(empty->Log(), (Log{u"BeforeOpen", u"InternalOpen", u"InternalInitFieldDefs", u"GetRecord(gmNext)=grEOF",
                               u"GetRecord(gmPrior)=grBOF", u"DataEvent(deUpdateState,0)", u"AfterOpen"}));
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Bof());
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->GetBookmark().empty());
  // Moving in an open but empty dataset answers 0 instead of raising.
  EXPECT_EQ(empty->MoveBy(3), 0);
  EXPECT_TRUE(empty->FieldByName(u"Id")->IsNull());
}

TEST_F(DataSetTest, NextAcrossAWindowOfThree) {
  OpenWindow3();
  struct Step {
    Integer Row;  // the active row's value after Next
    Integer ActiveRecord;
    Log Expected;
    bool Eof;
  };
  // The steps build on each other, starting from window 10, 20, 30. Two moves only shift the
  // index. The third must fetch 40, so the window slides by one (the -1 in the event) and the
  // index stays 2. The fifth fetch fails, which is what sets Eof.
  const Step steps[] = {
      {20, 1, {kCheck, u"BeforeScroll", u"DataEvent(deDataSetScroll,0)", u"AfterScroll"}, false},
      {30, 2, {kCheck, u"BeforeScroll", u"DataEvent(deDataSetScroll,0)", u"AfterScroll"}, false},
      {40, 2, {kCheck, u"BeforeScroll", u"GetRecord(gmNext)=grOK", u"DataEvent(deDataSetScroll,-1)", u"AfterScroll"}, false},
      {50, 2, {kCheck, u"BeforeScroll", u"GetRecord(gmNext)=grOK", u"DataEvent(deDataSetScroll,-1)", u"AfterScroll"}, false},
      {50, 2, {kCheck, u"BeforeScroll", u"GetRecord(gmNext)=grEOF", u"DataEvent(deDataSetScroll,0)", u"AfterScroll"}, true},
      // At the end nothing moves and nothing is fetched.
      {50, 2, {kCheck, u"BeforeScroll"}, true},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    ds->ClearLog();
    ds->Next();
    EXPECT_EQ(ds->Log(), steps[i].Expected);
    EXPECT_EQ(Value(), steps[i].Row);
    EXPECT_EQ(ds->ActiveRecord(), steps[i].ActiveRecord);
    EXPECT_EQ(ds->Eof(), steps[i].Eof);
    EXPECT_EQ(ds->BufferedRecordCount(), 3);
  }
}

TEST_F(DataSetTest, FirstAndLastRefillTheWindow) {
  OpenWindow3();
  ds->Last();
  // Last fills the window backwards from the end, giving 30, 40, 50 with the active row at index
  // 2. The whole refill is reported as one change, not as scrolling.
  EXPECT_EQ(ds->Log(), (Log{kCheck, u"BeforeScroll", u"InternalLast", u"GetRecord(gmPrior)=grOK",
                            u"GetRecord(gmPrior)=grOK", u"GetRecord(gmPrior)=grOK", u"DataEvent(deDataSetChange,0)",
                            u"AfterScroll"}));
  EXPECT_TRUE(ds->Eof());
  EXPECT_FALSE(ds->Bof());
  EXPECT_EQ(Value(), 50);
  EXPECT_EQ(ds->ActiveRecord(), 2);
  EXPECT_EQ(ds->RecNo(), 5);
  ds->ClearLog();
  ds->First();
  EXPECT_EQ(ds->Log(), (Log{kCheck, u"BeforeScroll", u"InternalFirst", u"GetRecord(gmNext)=grOK",
                            u"GetRecord(gmNext)=grOK", u"GetRecord(gmNext)=grOK", u"DataEvent(deDataSetChange,0)",
                            u"AfterScroll"}));
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(Value(), 10);
  EXPECT_EQ(ds->ActiveRecord(), 0);
}

TEST_F(DataSetTest, MoveByAnswersTheDistanceMoved) {
  OpenWindow3();
  struct Step {
    Integer Distance;
    Integer Moved;
    Integer Row;
    bool Bof, Eof;
  };
  // Run in order from row 10. From 30 a move of 10 covers only 2 and sets Eof; from 40 a move of
  // -10 covers -3 and sets Bof. The move of 4 lands exactly on 50 with Eof still false, since the
  // flag needs an attempt to pass the end.
  const Step steps[] = {
      {2, 2, 30, false, false},  {10, 2, 50, false, true}, {1, 0, 50, false, true},
      {-1, -1, 40, false, false}, {-10, -3, 10, true, false}, {-1, 0, 10, true, false},
      {4, 4, 50, false, false},  {0, 0, 50, false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Distance);
    EXPECT_EQ(ds->MoveBy(s.Distance), s.Moved);
    EXPECT_EQ(Value(), s.Row);
    EXPECT_EQ(ds->Bof(), s.Bof);
    EXPECT_EQ(ds->Eof(), s.Eof);
  }
  // Beyond the start with a full window: the window shifted, then the fetch failed.
  ds->Last();
  ds->ClearLog();
  // From 50 at index 2, two steps stay inside the window and two more fetch 20 and 10, so -4 is
  // answered. The event carries the window's shift of 2, not the distance.
  EXPECT_EQ(ds->MoveBy(-6), -4);
  EXPECT_EQ(ds->Log().back(), u"AfterScroll");
  EXPECT_EQ(ds->Log()[ds->Log().size() - 2], u"DataEvent(deDataSetScroll,2)");
}

TEST_F(DataSetTest, ResyncExactOnAVanishedRowRaises) {
  OpenWindow3();
  ds->Next();
  ASSERT_EQ(Value(), 20);
  // DoResync reads from the cursor, not from the active buffer, so the cursor must stand on row 20
  // before that row goes.
  ds->UpdateCursorPos();
  ds->RemoveRow(ids[1]);
  ds->ClearLog();
  try {
    ds->DoResync(rmExact);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: No data found");
  }
  // With rmExact a failed read of the current row is final; neither neighbour is tried.
  EXPECT_EQ(ds->Log(), (Log{u"GetRecord(gmCurrent)=grError"}));
  // Without rmExact the next row takes its place.
  ds->ClearLog();
  ds->DoResync(0);
  EXPECT_EQ(Value(), 30);
  EXPECT_EQ(ds->Log().back(), u"DataEvent(deDataSetChange,0)");
  EXPECT_EQ(ds->ActiveRecord(), 1);
}

TEST_F(DataSetTest, ResyncCentresTheRow) {
  OpenWindow3();
  ds->MoveBy(3);  // the fourth row, at the window's end
  ASSERT_EQ(ds->ActiveRecord(), 2);
  ds->ClearLog();
  ds->DoResync(rmExact | rmCenter);
  EXPECT_EQ(Value(), 40);
  EXPECT_EQ(ds->ActiveRecord(), 1);
  // The window goes from 20, 30, 40 to 30, 40, 50. Reading the prior row leaves the cursor on 30,
  // so it is set back to record 4 before the next row is read.
  EXPECT_EQ(ds->Log(), (Log{u"GetRecord(gmCurrent)=grOK", u"InternalSetToRecord(4)", u"GetRecord(gmPrior)=grOK",
                            u"InternalSetToRecord(4)", u"GetRecord(gmNext)=grOK", u"DataEvent(deDataSetChange,0)"}));
  // Keeping the place instead: the row stays where it was in the window (the cursor
  // is put back on the active row first, as every caller of Resync does).
  ds->UpdateCursorPos();
  ds->DoResync(rmExact);
  EXPECT_EQ(ds->ActiveRecord(), 1);
  EXPECT_EQ(Value(), 40);
}

TEST_F(DataSetTest, BookmarksRoundTrip) {
  OpenWindow3();
  ds->Next();
  TBookmark second = ds->GetBookmark();
  ASSERT_EQ(second.size(), 4u);
  EXPECT_EQ(ds->BookmarkSize(), 4);
  EXPECT_TRUE(ds->BookmarkValid(second));
  ds->Last();
  TBookmark last = ds->GetBookmark();
  // The sign follows row order: row 2 lies before row 5.
  EXPECT_EQ(ds->CompareBookmarks(second, last), -1);
  EXPECT_EQ(ds->CompareBookmarks(last, second), 1);
  EXPECT_EQ(ds->CompareBookmarks(last, last), 0);
  ds->ClearLog();
  ds->GotoBookmark(second);
  EXPECT_EQ(Value(), 20);
  EXPECT_EQ(ds->ActiveRecord(), 1);  // centred
  EXPECT_EQ(ds->Log().front(), kCheck);
  EXPECT_EQ(ds->Log()[1], u"BeforeScroll");
  EXPECT_EQ(ds->Log()[2], u"InternalGotoBookmark(2)");
  EXPECT_EQ(ds->Log().back(), u"AfterScroll");
  // A bookmark of a row that went away.
  ds->RemoveRow(ids[4]);
  // A bookmark of a removed row raises on use and does not slide to a neighbour, unlike a resync
  // without rmExact.
  EXPECT_FALSE(ds->BookmarkValid(last));
  EXPECT_THROW(ds->GotoBookmark(last), EDatabaseError);
}

TEST_F(DataSetTest, AShortBookmarkIsRefusedBeforeAnyPointerForm) {
  OpenWindow3();
  // Two bytes, where this dataset's bookmarks have four.
  TBookmark shortOne{2, 0};
  ds->ClearLog();
  try {
    ds->GotoBookmark(shortOne);
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Invalid bookmark");
  }
  // The refusal comes after BeforeScroll but ahead of InternalGotoBookmark, which would have left
  // its own entry.
  EXPECT_EQ(ds->Log(), (Log{kCheck, u"BeforeScroll"}));
  EXPECT_THROW(ds->InternalGotoBookmark(shortOne), EDatabaseError);
  EXPECT_THROW(ds->SetBookmarkData(ds->TempBuffer(), shortOne), EDatabaseError);
  EXPECT_THROW(ds->InternalGotoBookmark(TBookmark(9, 0)), EDatabaseError);
  EXPECT_EQ(ds->Log(), (Log{kCheck, u"BeforeScroll"}));
  // The descendant's own byte-array rule answers for itself.
  EXPECT_FALSE(ds->BookmarkValid(shortOne));
  // Nothing to go to: no movement at all.
  ds->GotoBookmark(TBookmark());
  EXPECT_EQ(Value(), 10);
}

TEST_F(DataSetTest, ActiveSetWhileLoadingOpensAtLoaded) {
  ds->BeginLoading();
  ds->SetActive(true);
  EXPECT_FALSE(ds->Active());
  EXPECT_TRUE(ds->Log().empty());
  // SetActive only remembered the request; the open, with its events, happens here.
  ds->EndLoading();
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->Log().front(), u"BeforeOpen");
  EXPECT_EQ(Value(), 10);
}

TEST_F(DataSetTest, DisableAndEnableCountAndReplayOneChange) {
  OpenWindow3();
  // An Enable without a Disable is ignored: the count never goes below zero.
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  // Disables nest, so the first of the two Enables below leaves the controls disabled.
  ds->DisableControls();
  ds->DisableControls();
  for (int i = 0; i < 10; ++i) ds->MoveBy(i % 2 ? -1 : 2);
  ds->EnableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  // Cleared after the ten moves, so the one entry expected below comes from the last Enable alone.
  ds->ClearLog();
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(ds->Log(), (Log{u"DataEvent(deDataSetChange,0)"}));
  // Nothing happened meanwhile: nothing to replay.
  ds->DisableControls();
  ds->ClearLog();
  ds->EnableControls();
  EXPECT_TRUE(ds->Log().empty());
}

TEST_F(DataSetTest, ScrollingNeedsAnOpenDataSet) {
  try {
    ds->Next();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Data1: Cannot perform this operation on a closed dataset");
  }
}

TEST_F(DataSetTest, FilteredRowsAreSkippedByTheDescendant) {
  struct Filter {
    void Accept(TDataSet* dataSet, bool& accept) {
      // 20 and 40 leave no remainder and are rejected; 10, 30 and 50 leave 10 and pass.
      // FieldByName reads the candidate row here, while the dataset is in dsFilter.
      accept = dataSet->FieldByName(u"Id")->AsInteger() % 20 != 0;
      State = dataSet->State();
    }
    TDataSetState State = dsInactive;
  } filter;
  ds->OnFilterRecord = TFilterRecordEvent(&filter, &Filter::Accept);
  ds->SetFiltered(true);
  ds->Open();
  std::vector<Integer> seen;
  while (!ds->Eof()) {
    seen.push_back(Value());
    ds->Next();
  }
  EXPECT_EQ(seen, (std::vector<Integer>{10, 30, 50}));
  EXPECT_EQ(filter.State, dsFilter);
}

TEST_F(DataSetTest, FreeingAnOpenDataSetClosesItWithoutCloseEvents) {
  struct Events {
    int Count = 0;
    void Closing(TDataSet*) { ++Count; }
  } events;
  ds->Open();
  ds->BeforeClose = TDataSetNotifyEvent(&events, &Events::Closing);
  ds->AfterClose = TDataSetNotifyEvent(&events, &Events::Closing);
  FreeObj(ds);
  // Without this TearDown would free the object a second time.
  ds = nullptr;
  EXPECT_EQ(events.Count, 0);
}

namespace {
TObject* gHandledBy = nullptr;
void RecordHandler(TObject* sender) { gHandledBy = sender; }
}  // namespace

TEST_F(DataSetTest, SwallowedExceptionsGoToTheInstalledHandlerElseToTheDebugger) {
  {
    DebugOutputCapture capture;
    try {
      throw EDatabaseError(u"broken");
    } catch (...) {
      // Takes no argument, so it must be called inside the catch block, where the current
      // exception can still be reached.
      ds->HandleException();
    }
    EXPECT_EQ(capture.Lines(), (std::vector<String>{u"broken"}));
  }
  TDataSetExceptionHandler old = SetDataSetExceptionHandler(&RecordHandler);
  try {
    throw EDatabaseError(u"broken");
  } catch (...) {
    ds->HandleException();
  }
  // The handler is not tied to ds and would outlive this test, so the previous one is put back.
  SetDataSetExceptionHandler(old);
  EXPECT_EQ(gHandledBy, ds);
}
