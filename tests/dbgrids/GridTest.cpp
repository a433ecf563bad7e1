// The grid's life cycle and services: its own columns and link, the columns manager (null
// until an object space appears), the identification writers, the columns-definition check,
// the image column, paging data sets and the profiling brackets.
#include <gtest/gtest.h>

#include "DBGridsFixture.h"
#include "appservices/uAppContext.h"
#include "backend/support/FakeBusinessStubs.h"
#include "businessobjects/uObjectCreationService.h"
#include "common/FakeProfiler.h"
#include "datasets/uDatasetHooks.h"
#include "dbgrids/oDummyGridColumnsManager.h"
#include "editors/uNCLScrollingStyleHook.h"
#include "grids/uPmDBGridPainter.h"
#include "sys/vcl/gfx/ImgList.h"
#include "sys/vcl/style/Themes.h"
#include "sys/vcl/win/WinApi.h"

namespace {

// The host's columns manager: logs what the grid tells it.
class TLoggingManager : public TPmDummyGridColumnsManager {
 public:
  // The log is borrowed from the fixture and has to outlive the manager, which still writes to it
  // on Dispose.
  explicit TLoggingManager(std::vector<std::string>* ALog) : fLog(ALog) {}
  void Init(const IPtr<IPmGrid>& AGrid) override { fLog->push_back(AGrid ? "Init" : "Init nil"); }
  void Reset() override { fLog->push_back("Reset"); }
  void ColumnsChanged() override { fLog->push_back("ColumnsChanged"); }
  void Dispose() override { fLog->push_back("Dispose"); }
  // The base class is the null manager, so this answer is what tells the two apart.
  bool IsDummy() override { return false; }

 private:
  std::vector<std::string>* fLog;
};

// A stub is enough, because the tests only need an object space to exist and to be compared by
// pointer.
class TFakeSpace : public TImplements<TInterfacedObject, TStub<IPmObjectSpace>> {};

class GridTest : public DBGridsFixture {
 public:
  // Registers the logging manager before any grid exists. The grid itself is left to each test,
  // since some of them change the data or the settings first.
  void SetUp() override {
    DBGridsFixture::SetUp();
    MakeData();
    CFxObjectCreation::RegisterClass(CLSID_PmGridColumnsManager, [this] {
      return IPtr<IInterface>(static_cast<IPmGridManager*>(New<TLoggingManager>(&log)));
    });
  }
  // The registered factory captures this fixture, so it is removed before the fixture goes away.
  void TearDown() override {
    CFxObjectCreation::UnregisterClass(CLSID_PmGridColumnsManager);
    DBGridsFixture::TearDown();
  }
  // The grid's event handler. It returns whatever space holds at the time of the call, null until
  // a test fills it.
  IPtr<IPmObjectSpace> Space(TObject*) { return space; }
  std::vector<std::string> log;
  IPtr<IPmObjectSpace> space;
};

TEST_F(GridTest, ConstructionMakesThePlatformsColumnsAndLink) {
  MakeGrid();
  EXPECT_NE(dynamic_cast<TPmDBGridColumns*>(grid->Columns()), nullptr);
  EXPECT_NE(dynamic_cast<TPmDBGridDataLink*>(grid->DataLink()), nullptr);
  // The options are a set of bits, and a new grid has only the one for deleting.
  EXPECT_EQ(grid->PmOptions(), 1u << ngoAllowDelete);
  EXPECT_TRUE(grid->ShowMemorySortingMenu());
  EXPECT_FALSE(grid->NoAutoColumnRestore());
  EXPECT_EQ(grid->GetDataSet(), ds);
  EXPECT_TRUE(grid->IsDataSetDriven());
  TPmColumn* c = static_cast<TPmColumn*>(grid->Columns()->Add());
  // Both sides are compared as the same interface, because a pointer to a base may differ from the
  // pointer to the grid itself.
  EXPECT_EQ(c->GetGrid().get(), static_cast<IPmGridToColumnConnector*>(grid));
}

TEST_F(GridTest, TheNullManagerGivesWayToTheHostsOnceAnObjectSpaceAppears) {
  MakeGrid();
  grid->OnGetObjectSpace = TPmOnGetObjectSpaceEvent(static_cast<GridTest*>(this), &GridTest::Space);
  // The event answers null for now, so the grid hands out its null manager, and the same one on
  // the second call.
  IPtr<IPmGridManager> first = grid->GetColumnsMgr();
  EXPECT_TRUE(first->IsDummy());
  EXPECT_EQ(grid->GetColumnsMgr(), first);
  // From here the event has a space to give, and the next request replaces the null manager. The
  // single Init in the log shows that the request after it reuses the new one.
  space = IPtr<IPmObjectSpace>(New<TFakeSpace>());
  IPtr<IPmGridManager> real = grid->GetColumnsMgr();
  EXPECT_FALSE(real->IsDummy());
  EXPECT_EQ(grid->GetColumnsMgr(), real);
  EXPECT_EQ(log, (std::vector<std::string>{"Init"}));

  TPmGridIdentification id;
  id.GridID = "{11111111-2222-3333-4444-555555555555}"_guid;
  grid->SetGridIdentification(id);
  // Identifications are compared by GridID alone. This one has the same id, so it is ignored as a
  // whole: the name stays empty and no second Reset is logged.
  id.Name = u"same grid, other name";
  grid->SetGridIdentification(id);
  EXPECT_EQ(grid->GridIdentification().Name, u"");
  grid->SetColDefsAreSiteIndependent(true);
  // Repeating the value changes nothing. The two Resets below come from the first identification
  // and the first of these two calls.
  grid->SetColDefsAreSiteIndependent(true);
  EXPECT_EQ(log, (std::vector<std::string>{"Init", "Reset", "Reset"}));
  EXPECT_EQ(AsIntf<IPmGrid>(static_cast<IPmGrid*>(grid))->GetGridID(), id.GridID);

  Integer changes = 0;
  struct TCounter {
    Integer* n;
    void Changed(TObject*) { ++*n; }
  } counter{&changes};
  grid->OnChangeColumnsDefinition = TNotifyEvent(&counter, &TCounter::Changed);
  // While the check is disabled, a width change is neither reported nor kept for later: the count
  // is still 0 after enabling.
  grid->DisableCheckColumnsDefinition();
  grid->ColWidthsChanged();
  grid->EnableCheckColumnsDefinition();
  EXPECT_EQ(changes, 0);
  grid->ColWidthsChanged();
  EXPECT_EQ(changes, 1);
  // Disable and Enable must come in pairs; one Enable too many raises an assertion.
  EXPECT_THROW(grid->EnableCheckColumnsDefinition(), EAssertionFailed);
  // The test drops its own references first, so that nothing but the grid holds the managers when
  // it is freed.
  real = nullptr;
  first = nullptr;
  FreeAndNil(grid);
  EXPECT_EQ(log.back(), "Dispose");
}

// Without its own event the grid asks the layer that knows the forms, naming itself and its source.
TEST_F(GridTest, WithoutAnEventTheObjectSpaceComesThroughTheDataSetsHook) {
  MakeGrid();
  // The hook lambda captures nothing, so what it returns and records lives in statics. They
  // outlast the test and are therefore set at the start and released at the end.
  static IPtr<IPmObjectSpace> hookSpace;
  static std::vector<TComponent*> asked;
  hookSpace = IPtr<IPmObjectSpace>(New<TFakeSpace>());
  asked.clear();
  SetFindObjectSpaceHook([](const TPmOnGetObjectSpaceEvent&, std::span<TComponent* const> AComponents) {
    asked.assign(AComponents.begin(), AComponents.end());
    return hookSpace;
  });
  EXPECT_EQ(grid->ObjectSpace(), hookSpace);
  // The order counts: the grid names itself first, then its data source.
  EXPECT_EQ(asked, (std::vector<TComponent*>{grid, grid->DataSource()}));
  // The hook is global, so it is taken out again; without it and without an event the grid has no
  // object space.
  SetFindObjectSpaceHook(nullptr);
  hookSpace = nullptr;
  EXPECT_EQ(grid->ObjectSpace(), nullptr);
}

TEST_F(GridTest, AtDesignTimeTheManagerIsTheNullOne) {
  MakeGrid();
  // A space is on offer here, so only the design state can be the reason for the null manager. The
  // empty log shows that the host's manager was not even initialised.
  space = IPtr<IPmObjectSpace>(New<TFakeSpace>());
  grid->OnGetObjectSpace = TPmOnGetObjectSpaceEvent(static_cast<GridTest*>(this), &GridTest::Space);
  grid->SetDesigning(true);
  EXPECT_TRUE(grid->GetColumnsMgr()->IsDummy());
  EXPECT_TRUE(log.empty());
  // Caption and hint are trimmed when set, so a caption of blanks alone ends up empty.
  grid->SetMultiSelectButtonCaption(u"   ");
  EXPECT_EQ(grid->MultiSelectButtonCaption(), u"");
  grid->SetMultiSelectButtonHint(u" tip ");
  EXPECT_EQ(grid->MultiSelectButtonHint(), u"tip");
  grid->SetDesigning(false);
}

TEST_F(GridTest, TheGridIDReadsAsGuidTextAndPacked) {
  MakeGrid();
  const struct {
    TGUID id;
    const char16_t* text;
    const char16_t* packed;
  } cases[] = {
      {TGUID{}, u"{00000000-0000-0000-0000-000000000000}", u"00000000000000000000000000"},
      {"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"_guid, u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
       u"W022EJWDDZDL3AKG0G2YKF1N04"},
  };
  for (const auto& c : cases) {
    TPmGridIdentification id;
    id.GridID = c.id;
    grid->SetGridIdentification(id);
    // The text form keeps the braces and dashes, 38 characters in all; the packed form has 26 and
    // neither.
    EXPECT_EQ(grid->GridID(), c.text);
    EXPECT_EQ(grid->GridIDPacked(), c.packed);
  }
}

// The platform grid's own rule: 30 and 25 pixels, 25 and 20 in the lower mode 1.
TEST_F(GridTest, RowMinimaFollowTheRowHeightMode) {
  MakeGrid();
  struct Case {
    TGridRowHeightModeFunc mode;
    Integer title, row;
  };
  // Mode 7 stands for a value the grid does not know, which must behave like mode 0 and give 30
  // and 25.
  for (const Case& c : {Case{[]() -> Byte { return 0; }, 30, 25}, Case{[]() -> Byte { return 1; }, 25, 20},
                        Case{[]() -> Byte { return 7; }, 30, 25}}) {
    // The same grid is asked after each change, so the mode must be read at every call and not
    // kept from construction.
    SetGridRowHeightModeFunc(c.mode);
    EXPECT_EQ(grid->GetMinTitleRowHeight(), c.title);
    EXPECT_EQ(grid->GetMinRowHeight(), c.row);
  }
  // The mode function is shared by all grids, so it is reset for the tests that follow.
  SetGridRowHeightModeFunc(nullptr);
}

// The sort arrows are cut again in the new system colours when those change.
TEST_F(GridTest, ASystemColourChangeLoadsTheSortArrowsAgain) {
  MakeGrid();
  // The colour change is sent to the window handle below, so the window has to exist by then.
  grid->HandleNeeded();
  // Joins the pixels of all images in the shared list into one vector, so a change in a single
  // image makes the comparison fail. The list is fetched anew on each call, in case a reload
  // replaces it.
  auto arrows = [] {
    std::vector<uint32_t> pixels;
    TCustomImageList* list = CFxUtilityImages::Images();
    TOwned<TBitmap> image(New<TBitmap>());
    for (Integer i = 0; i < list->Count(); ++i) {
      list->GetBitmap(i, image.get());
      const TRawImage raw = image->ToRaw();
      pixels.insert(pixels.end(), raw.Pixels.begin(), raw.Pixels.end());
    }
    return pixels;
  };
  const std::vector<uint32_t> before = arrows();
  // Two empty vectors would compare equal and prove nothing, so the list must have pixels to begin
  // with.
  ASSERT_FALSE(before.empty());
  TSysColorTable changed = DefaultSysColorTable();
  changed[18] = 0x0000FF;  // button text
  changed[16] = 0x00FF00;  // button shadow
  // Setting a table returns the one before it, which is kept for the way back.
  const TSysColorTable saved = SetSysColorTable(changed);
  EXPECT_EQ(arrows(), before);  // nothing reloads by itself
  SendMessage(grid->Handle(), CM_SYSCOLORCHANGE, 0, 0);
  EXPECT_NE(arrows(), before);
  // The images are shared beyond this grid, so the old colours are restored and the message is
  // sent once more to cut the arrows back to their first state.
  SetSysColorTable(saved);
  grid->Perform(CM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(arrows(), before);
}

// The unit registers the scrolling style hook for the platform grid once, however often it starts.
TEST_F(GridTest, TheScrollingStyleHookIsRegisteredOnce) {
  auto count = [] {
    return TCustomStyleEngine::StyleHookCount(TPmDBGrid::StaticClass(), TNCLScrollingStyleHook::StaticClass());
  };
  EXPECT_EQ(count(), 1);
  // A second start must not register the hook again. The matching finalize takes back only that
  // extra start, so the hook stays registered for the tests that follow.
  InitializeuPmDBGrid();
  EXPECT_EQ(count(), 1);
  FinalizeuPmDBGrid();
  EXPECT_EQ(count(), 1);
}

TEST_F(GridTest, TheImageColumnNeedsBothTheListAndTheField) {
  MakeGrid();
  AddColumn(u"Id");
  AddColumn(u"Name");
  TImageList* images = TImageList::CreateSize(16, 16);
  // Counted after the two field columns are added, so the image column is the only difference
  // later.
  Integer fixed = grid->GetFixedColCount();
  Integer columns = grid->Columns()->Count();
  grid->SetImageFieldName(u"Flag");
  // The field without the list gives no column yet.
  EXPECT_EQ(grid->ImageColumn(), nullptr);
  grid->SetImages(images);
  ASSERT_NE(grid->ImageColumn(), nullptr);
  EXPECT_EQ(grid->ImageColumn()->Index(), 0);
  // The image's 16 pixels plus the grid's offset of 2 make the column 18 wide.
  EXPECT_EQ(grid->ImageColumn()->Width(), 16 + grid->GetOffs());
  EXPECT_EQ(grid->GetOffs(), 2);
  // The image column sits at index 0 and counts both as a fixed column and as one of the grid's
  // columns.
  EXPECT_EQ(grid->GetFixedColCount(), fixed + 1);
  EXPECT_EQ(grid->Columns()->Count(), columns + 1);
  // Emptying the field name takes the column away again although the list is still set.
  grid->SetImageFieldName(u"");
  EXPECT_EQ(grid->ImageColumn(), nullptr);
  EXPECT_EQ(grid->Columns()->Count(), columns);
  grid->SetImageFieldName(u"Flag");
  FreeObj(images);  // the free notification drops the list and the column
  EXPECT_EQ(grid->Images(), nullptr);
  EXPECT_EQ(grid->ImageColumn(), nullptr);
}

// Adds nothing but the paging interface, whose presence alone makes the grid treat the set as a
// paging one.
class TPagingDataSet : public TImplements<TTestDataSet, IPmPagingDataSet> {
 public:
  TPagingDataSet() : TImplements<TTestDataSet, IPmPagingDataSet>(nullptr) {}
};

TEST_F(GridTest, OperationsOverAllRowsRefuseAPagingDataSet) {
  for (bool paging : {false, true}) {
    // Each round starts without a grid or data; the first one drops the data set made in SetUp.
    FreeAndNil(grid);
    FreeAndNil(source);
    FreeAndNil(ds);
    // The grid is built before the data here, to show that without a data set it does not count as
    // paging.
    MakeGrid();
    EXPECT_FALSE(grid->IsPagingDataSet());
    // Given null, MakeData creates its ordinary data set.
    MakeData(paging ? New<TPagingDataSet>() : nullptr);
    grid->SetDataSource(source);
    EXPECT_EQ(grid->IsPagingDataSet(), paging);
    if (!paging) {
      // Must return without throwing; an exception would fail the test.
      grid->CheckNotPagingDataSet(u"SelectRows");
      continue;
    }
    try {
      grid->CheckNotPagingDataSet(u"SelectRows");
      // Reached only when the call above did not throw.
      ADD_FAILURE();
    } catch (const ENotSupportedException& e) {
      EXPECT_EQ(e.Message(), u"Method SelectRows is not supported on PagingDataSet");
    }
  }
}

class TGridProfilerACe
    : public TTestProfilerACeGetters<TACeImplements<TPmApplicationContextExtension, IPmProfilerACe>> {
 public:
  // Answers for the area CPNT only, so the entries in the log also prove that the grid asked for
  // that area.
  IPtr<IPmProfiler> AreaProfiler(const String& AArea) override { return AArea == u"CPNT" ? profiler : nullptr; }
  IPtr<IPmProfiler> profiler;
};

class TLogProfiler : public TTestProfilerBase {
 public:
  void Enter(const String& c, const String& m) override { Log.push_back(u"Enter " + c + u" " + m); }
  void Exit(const String& c, const String& m) override { Log.push_back(u"Exit " + c + u" " + m); }
  std::vector<String> Log;
};

TEST_F(GridTest, ProfilingBracketsGoToTheComponentsProfiler) {
  MakeGrid();
  IPtr<IPmApplicationContext> ctx(New<TPmApplicationContext>(nullptr));
  IPtr<TGridProfilerACe> ace(New<TGridProfilerACe>());
  IPtr<TLogProfiler> profiler(New<TLogProfiler>());
  ace->profiler = IPtr<IPmProfiler>(profiler.get());
  // The extension is registered before the grid connects, so the profiler can be found from the
  // first bracket on.
  AsIntf<IPmApplicationContextInternals>(ctx)->RegisterExtension(IPmProfilerACe::IID,
                                                                  static_cast<IPmProfilerACe*>(ace.get()));
  AsIntf<IPmAppContext2>(static_cast<IPmAppContext2*>(grid))->ConnectToAppContext(ctx);
  EXPECT_EQ(grid->GetAppContext(), ctx);
  grid->ProfilerEnter(u"SelectRows");
  grid->ProfilerExit(u"SelectRows");
  // The grid adds its class name itself; the caller passes only the method.
  EXPECT_EQ(profiler->Log, (std::vector<String>{u"Enter TPmDBGrid SelectRows", u"Exit TPmDBGrid SelectRows"}));
  // The grid still refers to the context, so it is freed before the context is disposed.
  FreeAndNil(grid);
  AsIntf<IPmDisposable>(ctx)->Dispose();
}

}  // namespace
