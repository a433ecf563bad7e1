#include "common/TestDataSet.h"
#include "common/TestSupport.h"
#include "sys/data/DataSource.h"

using Log = std::vector<String>;

namespace {
// Logs every virtual the data set's events reach, and checks that its window holds the
// active record whenever it is told of a change.
class TLogLink : public TDataLink {
 public:
  Log Calls;
  bool WindowHeldActive = true;
  bool FocusHere = false;
  TDataEvent ThrowOn = deReconcileError;
  Log* Order = nullptr;  // the links' names in the order they are told
  String Name;

 protected:
  void ActiveChanged() override { Calls.push_back(u"ActiveChanged(" + String(Active() ? u"1" : u"0") + u")"); }
  void EditingChanged() override { Calls.push_back(u"EditingChanged(" + String(Editing() ? u"1" : u"0") + u")"); }
  void CheckBrowseMode() override { Calls.push_back(u"CheckBrowseMode"); }
  void DataSetChanged() override {
    Check();
    Calls.push_back(u"DataSetChanged");
  }
  void DataSetScrolled(Integer distance) override {
    Check();
    Calls.push_back(u"DataSetScrolled(" + IntToStr(distance) + u")");
  }
  void LayoutChanged() override { Calls.push_back(u"LayoutChanged"); }
  void RecordChanged(TField* field) override {
    Calls.push_back(u"RecordChanged(" + (field ? field->FieldName() : String(u"nil")) + u")");
  }
  void UpdateData() override { Calls.push_back(u"UpdateData"); }
  void FocusControl(TField** field) override {
    Calls.push_back(u"FocusControl(" + (*field)->FieldName() + u")");
    if (FocusHere) *field = nullptr;
  }
  void DataEvent(TDataEvent event, NativeInt info) override {
    if (event == deDisabledStateChange) Calls.push_back(u"Disabled(" + IntToStr(static_cast<Int64>(info)) + u")");
    if (event == ThrowOn) throw EDatabaseError(u"link failed");
    if (Order) Order->push_back(Name);
    TDataLink::DataEvent(event, info);
  }

 private:
  void Check() {
    if (ActiveRecord() < 0 || ActiveRecord() >= BufferCount() || ActiveRecord() >= RecordCount()) WindowHeldActive = false;
  }
};

class DataLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds->SetName(u"Data1");
    ds->AddColumn(u"Id", ftInteger);
    for (int i = 1; i <= 30; ++i) ds->AddRow({Variant(i)});
    source->SetDataSet(ds.get());
    a->SetDataSource(source.get());
    b->SetVisualControl(true);
    b->SetBufferCount(5);
    b->SetDataSource(source.get());
  }
  Integer Id() { return ds->FieldByName(u"Id")->AsInteger(); }
  // The Id of each row in a link's window, read through ActiveRecord and restored.
  std::vector<Integer> Window(TDataLink* link) {
    std::vector<Integer> ids;
    Integer saved = link->ActiveRecord();
    for (Integer i = 0; i < link->RecordCount(); ++i) {
      link->SetActiveRecord(i);
      ids.push_back(Id());
    }
    link->SetActiveRecord(saved);
    return ids;
  }
  void Clear() {
    a->Calls.clear();
    b->Calls.clear();
  }

  TOwned<TTestDataSet> ds{New<TTestDataSet>()};
  TOwned<TDataSource> source{New<TDataSource>()};
  TOwned<TLogLink> a{New<TLogLink>()};
  TOwned<TLogLink> b{New<TLogLink>()};
};
}  // namespace

// What each operation makes a link see; the links of controls come after the others.
TEST_F(DataLinksTest, EventsMapToTheLinksVirtuals) {
  struct Case {
    const char* Name;
    std::function<void()> Action;
    Log Expected;  // link a (window of 1)
  };
  TField* id = nullptr;
  const Case cases[] = {
      {"Open", [&] { ds->Open(); id = ds->FieldByName(u"Id"); }, {u"ActiveChanged(1)"}},
      {"Next", [&] { ds->Next(); }, {u"CheckBrowseMode", u"DataSetScrolled(1)"}},
      {"Edit", [&] { ds->Edit(); }, {u"CheckBrowseMode", u"EditingChanged(1)", u"RecordChanged(nil)"}},
      {"a field write", [&] { id->SetAsInteger(99); }, {u"RecordChanged(Id)"}},
      {"Post", [&] { ds->Post(); },
       {u"UpdateData", u"CheckBrowseMode", u"EditingChanged(0)", u"DataSetChanged"}},
      {"focus", [&] { id->FocusControl(); }, {u"FocusControl(Id)"}},
      {"read-only link", [&] { a->SetReadOnly(true); ds->Edit(); ds->Cancel(); },
       {u"CheckBrowseMode", u"RecordChanged(nil)", u"CheckBrowseMode", u"DataSetChanged"}},
      {"Close", [&] { ds->Close(); }, {u"ActiveChanged(0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Clear();
    c.Action();
    EXPECT_EQ(a->Calls, c.Expected);
  }
  EXPECT_TRUE(a->WindowHeldActive);
  EXPECT_TRUE(b->WindowHeldActive);
  // A served focus request goes no further.
  ds->Open();
  Clear();
  a->FocusHere = true;
  ds->FieldByName(u"Id")->FocusControl();
  EXPECT_EQ(a->Calls, (Log{u"FocusControl(Id)"}));
  EXPECT_EQ(b->Calls, Log{});
}

// The house rule: ten moves while disabled reach each link as one data change, with the
// disabled-state events around it; each window then holds the active record.
TEST_F(DataLinksTest, DisabledControlsSeeOneChange) {
  ds->Open();
  EXPECT_EQ(ds->BufferCount(), 5);
  Clear();
  ds->DisableControls();
  ds->DisableControls();
  for (int i = 0; i < 10; ++i) ds->Next();
  ds->EnableControls();
  EXPECT_EQ(a->Calls, (Log{u"Disabled(0)"}));
  ds->EnableControls();
  for (TLogLink* link : {a.get(), b.get()}) {
    EXPECT_EQ(link->Calls, (Log{u"Disabled(0)", u"Disabled(1)", u"DataSetChanged"}));
    EXPECT_TRUE(link->WindowHeldActive);
  }
  EXPECT_EQ(Id(), 11);
  EXPECT_EQ(Window(a.get()), (std::vector<Integer>{11}));
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{7, 8, 9, 10, 11}));
  EXPECT_EQ(b->ActiveRecord(), 4);
  EXPECT_EQ(Id(), 11);
  // Closed while disabled: the links hear of the close at once (their fields go with it),
  // then the state change, no data change.
  Clear();
  ds->DisableControls();
  ds->Close();
  ds->EnableControls();
  EXPECT_EQ(a->Calls, (Log{u"Disabled(0)", u"Disabled(0)", u"Disabled(1)", u"ActiveChanged(0)"}));
  // Closed and opened again while disabled: the layout change once.
  ds->Open();
  Clear();
  ds->DisableControls();
  ds->Close();
  ds->Open();
  ds->EnableControls();
  EXPECT_EQ(a->Calls, (Log{u"Disabled(0)", u"Disabled(0)", u"Disabled(1)", u"LayoutChanged"}));
}

// Windows slide just enough to hold the active record; a link reads other rows through
// ActiveRecord; the data set keeps as many buffers as its largest link.
TEST_F(DataLinksTest, WindowsFollowTheActiveRecord) {
  ds->Open();
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{1, 2, 3, 4, 5}));
  Clear();
  for (int i = 0; i < 5; ++i) ds->Next();
  Log scrolls;
  for (int i = 0; i < 5; ++i) scrolls.insert(scrolls.end(), {u"CheckBrowseMode", i < 4 ? u"DataSetScrolled(0)" : u"DataSetScrolled(1)"});
  EXPECT_EQ(b->Calls, scrolls);
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{2, 3, 4, 5, 6}));
  ds->MoveBy(-3);
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{2, 3, 4, 5, 6}));
  EXPECT_EQ(b->ActiveRecord(), 1);
  EXPECT_EQ(Window(a.get()), (std::vector<Integer>{3}));
  ds->Last();
  EXPECT_TRUE(b->Eof());
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{26, 27, 28, 29, 30}));
  // A larger window grows the data set's buffers; the largest link counts.
  b->SetBufferCount(8);
  EXPECT_EQ(ds->BufferCount(), 8);
  EXPECT_EQ(b->RecordCount(), 8);
  EXPECT_EQ(Id(), 30);
  b->SetDataSource(nullptr);
  EXPECT_EQ(ds->BufferCount(), 1);
  EXPECT_EQ(Id(), 30);
  EXPECT_FALSE(b->Active());
  EXPECT_EQ(b->RecordCount(), 0);
}

TEST_F(DataLinksTest, SourcesReportStateAndData) {
  Log events;
  source->OnStateChange = TNotifyEvent(&events, +[](void* log, TObject* sender) {
    static_cast<Log*>(log)->push_back(u"state " + IntToStr(static_cast<TDataSource*>(sender)->State()));
  });
  source->OnDataChange = TDataChangeEvent(&events, +[](void* log, TObject*, TField* field) {
    static_cast<Log*>(log)->push_back(u"data " + (field ? field->FieldName() : String(u"nil")));
  });
  ds->Open();
  ds->Next();
  source->Edit();
  ds->FieldByName(u"Id")->SetAsInteger(5);
  EXPECT_EQ(events, (Log{u"state 1", u"data nil", u"state 2", u"data nil", u"data Id"}));
  ds->Cancel();
  source->OnStateChange = {};
  source->OnDataChange = {};
  // A disabled source makes its links inactive; AutoEdit off keeps Edit from editing.
  source->SetEnabled(false);
  EXPECT_FALSE(a->Active());
  EXPECT_EQ(source->State(), dsInactive);
  source->SetEnabled(true);
  EXPECT_TRUE(a->Active());
  source->SetAutoEdit(false);
  EXPECT_FALSE(a->Edit());
  EXPECT_EQ(ds->State(), dsBrowse);
  source->SetAutoEdit(true);
  EXPECT_TRUE(a->Edit());
  ds->Cancel();
  // A fixed data source stays.
  a->SetDataSourceFixed(true);
  try {
    a->SetDataSource(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Operation not allowed in a DBCtrlGrid");
  }
  EXPECT_EQ(a->DataSource(), source.get());
}

// Links of controls hear of each event after the others, whatever the order they came in.
TEST_F(DataLinksTest, ControlLinksComeLast) {
  Log order;
  TOwned<TLogLink> c{New<TLogLink>()};
  c->SetDataSource(source.get());
  a->SetDataSource(nullptr);
  a->SetDataSource(source.get());
  for (auto [link, name] : {std::pair{a.get(), u"a"}, std::pair{b.get(), u"b"}, std::pair{c.get(), u"c"}}) {
    link->Order = &order;
    link->Name = name;
  }
  ds->Open();
  EXPECT_EQ(order, (Log{u"c", u"a", u"b"}));
  order.clear();
  c->SetVisualControl(true);
  a->SetVisualControl(true);
  ds->Next();
  EXPECT_EQ(order, (Log{u"a", u"c", u"b", u"a", u"c", u"b"}));
  order.clear();
  b->SetVisualControl(false);
  ds->Next();
  EXPECT_EQ(order, (Log{u"b", u"a", u"c", u"b", u"a", u"c"}));
}

namespace {
// A detail data set with a master source.
class TDetailDataSet : public TTestDataSet {
 public:
  TDataSource* Master = nullptr;

 protected:
  TDataSource* GetDataSource() override { return Master; }
};
}  // namespace

TEST_F(DataLinksTest, ACircularMasterLinkIsRefused) {
  TOwned<TDetailDataSet> first{New<TDetailDataSet>()}, second{New<TDetailDataSet>()};
  TOwned<TDataSource> toFirst{New<TDataSource>()}, toSecond{New<TDataSource>()};
  first->Master = toSecond.get();
  toSecond->SetDataSet(second.get());
  second->Master = toFirst.get();
  try {
    toFirst->SetDataSet(first.get());
    ADD_FAILURE() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Circular datalinks are not allowed");
  }
  EXPECT_EQ(toFirst->DataSet(), nullptr);
  EXPECT_TRUE(first->IsLinkedTo(toSecond.get()) == false);
  // A loop that does not pass through the source ends too.
  second->Master = toSecond.get();
  EXPECT_FALSE(toFirst->IsLinkedTo(first.get()));
  toFirst->SetDataSet(first.get());
  EXPECT_TRUE(first->IsLinkedTo(toFirst.get()));
}

// Data set, source and link freed in every order: nobody keeps a dangling pointer.
TEST(DataLinksLifetime, FreedInAnyOrder) {
  const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    SCOPED_TRACE(std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
    TTestDataSet* ds = New<TTestDataSet>();
    ds->AddColumn(u"Id", ftInteger);
    ds->AddRow({Variant(1)});
    TDataSource* source = New<TDataSource>();
    TLogLink* link = New<TLogLink>();
    source->SetDataSet(ds);
    link->SetBufferCount(3);
    link->SetDataSource(source);
    ds->Open();
    for (int which : order) {
      if (which == 0) {
        FreeAndNil(ds);
        if (source) {
          EXPECT_EQ(source->DataSet(), nullptr);
        }
        if (link) {
          EXPECT_FALSE(link->Active());
        }
      } else if (which == 1) {
        FreeAndNil(source);
        if (link) {
          EXPECT_EQ(link->DataSource(), nullptr);
        }
      } else {
        FreeAndNil(link);
        if (ds && ds->Active()) {
          EXPECT_EQ(ds->BufferCount(), 1);
        }
      }
    }
  }
}

// A link that raises while controls are disabled or enabled leaves no disable count.
TEST_F(DataLinksTest, AFailingLinkLeavesNoDisableCount) {
  ds->Open();
  b->ThrowOn = deDisabledStateChange;
  EXPECT_THROW(ds->DisableControls(), EDatabaseError);
  EXPECT_FALSE(ds->ControlsDisabled());
  b->ThrowOn = deReconcileError;
  ds->DisableControls();
  ds->Next();
  b->ThrowOn = deDisabledStateChange;
  EXPECT_THROW(ds->EnableControls(), EDatabaseError);
  EXPECT_FALSE(ds->ControlsDisabled());
  b->ThrowOn = deReconcileError;
  // The links catch up at the next event.
  ds->Next();
  EXPECT_TRUE(a->WindowHeldActive);
  EXPECT_TRUE(b->WindowHeldActive);
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Id(), 3);
}

// The scope guard of the pair: enabled again on every way out. An Enable that fails is the
// caller's error on a normal exit and gives way to the error already unwinding; a Disable
// that fails leaves nothing to enable.
TEST_F(DataLinksTest, TheControlsGuardEnablesOnEveryWayOut) {
  ds->Open();
  Clear();
  EXPECT_THROW(
      {
        TControlsDisabled disabled(ds.get());
        EXPECT_TRUE(ds->ControlsDisabled());
        ds->Next();
        throw EAbort();
      },
      EAbort);
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(a->Calls, (Log{u"Disabled(0)", u"Disabled(1)", u"DataSetChanged"}));
  EXPECT_THROW(
      {
        TControlsDisabled disabled(ds.get());
        b->ThrowOn = deDisabledStateChange;
      },
      EDatabaseError);
  EXPECT_FALSE(ds->ControlsDisabled());
  b->ThrowOn = deReconcileError;
  EXPECT_THROW(
      {
        TControlsDisabled disabled(ds.get());
        b->ThrowOn = deDisabledStateChange;
        throw EAbort();
      },
      EAbort);
  EXPECT_FALSE(ds->ControlsDisabled());
  Clear();
  EXPECT_THROW(TControlsDisabled disabled(ds.get()), EDatabaseError);
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(a->Calls, (Log{u"Disabled(0)"}));
}

// A walk from First to Eof as each link sees it: one check and one scroll per move, the
// window of five sliding only once the active record reaches its end.
TEST_F(DataLinksTest, AWalkReachesEveryLinkInStep) {
  ds->Open();
  Clear();
  Integer rows = 0;
  for (ds->First(); !ds->Eof(); ds->Next()) {
    ++rows;
    EXPECT_EQ(Window(a.get()), (std::vector<Integer>{Id()}));
  }
  EXPECT_EQ(rows, 30);
  Log small{u"CheckBrowseMode", u"DataSetChanged"}, large = small;
  for (Integer row = 2; row <= 30; ++row) {
    small.insert(small.end(), {u"CheckBrowseMode", u"DataSetScrolled(1)"});
    large.insert(large.end(), {u"CheckBrowseMode", row <= 5 ? u"DataSetScrolled(0)" : u"DataSetScrolled(1)"});
  }
  // The step past the last record only sets Eof.
  small.insert(small.end(), {u"CheckBrowseMode", u"DataSetScrolled(0)"});
  large.insert(large.end(), {u"CheckBrowseMode", u"DataSetScrolled(0)"});
  EXPECT_EQ(a->Calls, small);
  EXPECT_EQ(b->Calls, large);
  EXPECT_EQ(Window(b.get()), (std::vector<Integer>{26, 27, 28, 29, 30}));
  EXPECT_TRUE(a->WindowHeldActive);
  EXPECT_TRUE(b->WindowHeldActive);
}

// A source whose links only keep windows moves them on every scroll, and its own
// OnDataChange and a link attached later still hear the scrolls.
TEST_F(DataLinksTest, PlainLinksWindowsFollowAWalk) {
  TOwned<TDataSource> plain{New<TDataSource>()};
  TOwned<TDataLink> one{New<TDataLink>()}, grid{New<TDataLink>()};
  grid->SetBufferCount(4);
  plain->SetDataSet(ds.get());
  one->SetDataSource(plain.get());
  grid->SetDataSource(plain.get());
  ds->Open();
  Integer changes = 0;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      ASSERT_EQ(one->ActiveRecord(), 0);
      ASSERT_EQ(Window(grid.get()).at(static_cast<size_t>(grid->ActiveRecord())), Id());
      ASSERT_EQ(Window(b.get()).at(static_cast<size_t>(b->ActiveRecord())), Id());
    }
    EXPECT_EQ(Window(grid.get()), (std::vector<Integer>{27, 28, 29, 30}));
    ds->MoveBy(-5);
    EXPECT_EQ(Window(grid.get()), (std::vector<Integer>{25, 26, 27, 28}));
    EXPECT_EQ(Id(), 25);
    plain->OnDataChange = TDataChangeEvent(&changes, +[](void* count, TObject*, TField*) { ++*static_cast<Integer*>(count); });
  }
  // First's change, 29 scrolls, the Next that finds Eof, then MoveBy(-5).
  EXPECT_EQ(changes, 32);
  TOwned<TLogLink> late{New<TLogLink>()};
  late->SetDataSource(plain.get());
  ds->Next();
  EXPECT_EQ(late->Calls.back(), u"DataSetScrolled(1)");
}

namespace {
// Links that override one virtual each: the events reach it through the base's chain.
Log dlOverrides;
class TDlCheckLink : public TDataLink {
 protected:
  void CheckBrowseMode() override { dlOverrides.push_back(u"check"); }
};
class TDlRecordLink : public TDataLink {
 protected:
  void RecordChanged(TField* field) override {
    dlOverrides.push_back(u"record " + (field ? field->FieldName() : String(u"nil")));
  }
};
class TDlChangedLink : public TDataLink {
 protected:
  void DataSetChanged() override { dlOverrides.push_back(u"changed"); }
};
class TDlScrolledLink : public TDataLink {
 protected:
  void DataSetScrolled(Integer distance) override { dlOverrides.push_back(u"scrolled " + IntToStr(distance)); }
};
class TDlLayoutLink : public TDataLink {
 protected:
  void LayoutChanged() override { dlOverrides.push_back(u"layout"); }
};
class TDlEventLink : public TDataLink {
 protected:
  void DataEvent(TDataEvent event, NativeInt info) override {
    if (event == deCheckBrowseMode || event == deDataSetScroll) dlOverrides.push_back(u"event " + IntToStr(event));
    TDataLink::DataEvent(event, info);
  }
};
// One more level down: the override of the class in between still counts.
class TDlRecordLink2 : public TDlRecordLink {};
}  // namespace

// Each link hears what its own override asks for, beside plain links that hear nothing.
TEST_F(DataLinksTest, AnOverrideIsReachedThroughTheBaseChain) {
  struct Case {
    const char* Name;
    std::function<TDataLink*()> Make;
    Log OnNext, OnWrite;
  };
  const Case cases[] = {
      {"CheckBrowseMode", [] { return New<TDlCheckLink>(); }, {u"check"}, {}},
      {"RecordChanged", [] { return New<TDlRecordLink>(); }, {u"record nil"}, {u"record Id"}},
      {"RecordChanged a level down", [] { return New<TDlRecordLink2>(); }, {u"record nil"}, {u"record Id"}},
      {"DataSetChanged", [] { return New<TDlChangedLink>(); }, {u"changed"}, {}},
      {"DataSetScrolled", [] { return New<TDlScrolledLink>(); }, {u"scrolled 1"}, {}},
      {"LayoutChanged", [] { return New<TDlLayoutLink>(); }, {}, {}},
      {"DataEvent", [] { return New<TDlEventLink>(); }, {u"event 7", u"event 3"}, {}},
      {"nothing", [] { return New<TDataLink>(); }, {}, {}},
  };
  TOwned<TDataSource> quiet{New<TDataSource>()};
  quiet->SetDataSet(ds.get());
  ds->Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwned<TDataLink> plain{New<TDataLink>()}, link{c.Make()}, after{New<TDataLink>()};
    after->SetBufferCount(3);
    for (TDataLink* l : {plain.get(), link.get(), after.get()}) l->SetDataSource(quiet.get());
    ds->First();
    dlOverrides.clear();
    ds->Next();
    EXPECT_EQ(dlOverrides, c.OnNext);
    dlOverrides.clear();
    ds->BeginWrite();
    ds->FieldByName(u"Id")->SetAsInteger(2);
    ds->EndWrite();
    EXPECT_EQ(dlOverrides, c.OnWrite);
    // The plain links' windows still follow.
    EXPECT_EQ(plain->ActiveRecord(), 0);
    EXPECT_EQ(after->ActiveRecord(), 1);
  }
}

namespace {
// Detaches one link and attaches another when told of a scroll.
class TDlRewiringLink : public TDataLink {
 public:
  TDataLink* Detach = nullptr;
  TDataLink* Attach = nullptr;

 protected:
  void DataSetScrolled(Integer distance) override {
    dlOverrides.push_back(u"rewire");
    if (Detach) Detach->SetDataSource(nullptr);
    if (Attach) Attach->SetDataSource(DataSource());
    Detach = Attach = nullptr;
  }
};
}  // namespace

// Links after plain ones: a link detached during an event misses it, one attached then
// hears only the next.
TEST_F(DataLinksTest, LinksRewiredDuringAnEvent) {
  TOwned<TDataSource> own{New<TDataSource>()};
  TOwned<TDataLink> plain{New<TDataLink>()};
  TOwned<TDlRewiringLink> rewiring{New<TDlRewiringLink>()};
  TOwned<TDlScrolledLink> detached{New<TDlScrolledLink>()}, attached{New<TDlScrolledLink>()};
  own->SetDataSet(ds.get());
  for (TDataLink* l : {static_cast<TDataLink*>(plain.get()), static_cast<TDataLink*>(rewiring.get()),
                       static_cast<TDataLink*>(detached.get())})
    l->SetDataSource(own.get());
  ds->Open();
  rewiring->Detach = detached.get();
  rewiring->Attach = attached.get();
  dlOverrides.clear();
  ds->Next();
  EXPECT_EQ(dlOverrides, (Log{u"rewire"}));
  EXPECT_EQ(detached->DataSource(), nullptr);
  ds->Next();
  EXPECT_EQ(dlOverrides, (Log{u"rewire", u"rewire", u"scrolled 1"}));
}
