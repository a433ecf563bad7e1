// The master link, the search for the parent form and the diagnostics of open and close.
#include <gtest/gtest.h>

#include "appservices/LogRedirect.h"
#include "appservices/uPmLogKinds.h"
#include "common/TestSupport.h"
#include "controls/iNCLDialogs.h"
#include "datasets/support/RowsDataSet.h"
#include "sys/vcl/ctl/Forms.h"
#include "sys/vcl/ctl/Frames.h"

namespace {

// A master with the given rows and a detail linked to it through source. The tests take Opens()
// after construction as their base, so openings made while linking do not count.
struct MasterDetail {
  TRowsDataSet* master = New<TRowsDataSet>();
  TRowsDataSet* detail = New<TRowsDataSet>();
  TDataSource* source = New<TDataSource>();
  MasterDetail(const String& masterFields, std::initializer_list<std::pair<Integer, const Char*>> rows) {
    master->AddColumn(u"ID", ftInteger);
    master->AddColumn(u"NAME", ftWideString, 10);
    master->AddColumn(u"CODE", ftInteger);
    for (auto& [id, name] : rows) {
      // CODE is left unset in the rows; the tests use it for its name.
      TPmParameters* r = master->AddRow();
      r->ParamByName(u"ID")->SetAsInteger(id);
      r->ParamByName(u"NAME")->SetAsString(name);
    }
    detail->AddColumn(u"X", ftInteger);
    source->SetDataSet(master);
    master->Open();
    detail->SetMasterFields(masterFields);
    detail->Open();
    // Linked last, when the master is open and the detail has its field names.
    detail->SetMasterSource(source);
  }
  ~MasterDetail() {
    // Freed from the dependent end: the detail refers to the source, and the source to the master.
    FreeObj(detail);
    FreeObj(source);
    FreeObj(master);
  }
  // A refresh of the detail shows as one more InternalOpen entry in its log, so the tests compare
  // counts of openings.
  Integer Opens() const { return static_cast<Integer>(std::count(detail->Log.begin(), detail->Log.end(), u"InternalOpen")); }
};

}  // namespace

TEST(MasterLink, TheDetailRefreshesOnlyWhenTheMasterValuesChange) {
  // Both names count for the comparison. The three moves go from (1, a) to (1, a), (2, a) and (2,
  // b), which gives 0, 1 and 2 further openings.
  MasterDetail md(u"ID;NAME", {{1, u"a"}, {1, u"a"}, {2, u"a"}, {2, u"b"}});
  Integer opens = md.Opens();
  EXPECT_EQ(md.detail->MasterLink()->MasterFields()->Count(), 2);
  md.master->Next();  // same values
  EXPECT_EQ(md.Opens(), opens);
  md.master->Next();  // ID changes
  EXPECT_EQ(md.Opens(), opens + 1);
  md.master->Next();  // NAME changes
  EXPECT_EQ(md.Opens(), opens + 2);
  // The link holds the values of the row the master has moved to, not those of the first opening.
  EXPECT_EQ(md.detail->MasterLink()->MasterFields()->ParamByName(u"NAME")->GetAsString(), u"b");
  // A master that re-reads its current item refreshes its details on every move.
  md.master->RefreshCurrentItem = true;
  md.master->Prior();
  md.master->Next();
  EXPECT_EQ(md.Opens(), opens + 4);
}

TEST(MasterLink, WithoutMasterFieldsNothingRefreshesOnMoves) {
  // The rows differ in both columns, so a link that compared them without being given names would
  // show here.
  MasterDetail md(u"", {{1, u"a"}, {2, u"b"}});
  Integer opens = md.Opens();
  md.master->Next();
  EXPECT_EQ(md.Opens(), opens);
}

TEST(MasterLink, NamesAreCutAtSemicolonsCommasBlanksAndLineBreaks) {
  // The semicolon with its blank, and the line break at the end, yield no empty names: exactly ID,
  // NAME and CODE come out.
  MasterDetail md(u"ID; NAME,CODE\r\n", {{7, u"seven"}});
  TOwned<TPmParameters> params(New<TPmParameters>());
  // Fills the caller's list in the order of the names, with values from the master's current row.
  md.detail->MasterLink()->BuildMasterParameters(params.get());
  ASSERT_EQ(params->Count(), 3);
  EXPECT_EQ(params->GetParam(0)->Name(), u"ID");
  EXPECT_EQ(params->GetParam(0)->GetAsInteger(), 7);
  EXPECT_EQ(params->GetParam(1)->GetAsString(), u"seven");
  EXPECT_EQ(params->GetParam(2)->Name(), u"CODE");
  md.detail->Close();
  md.detail->SetMasterFields(u"ID;NOPE");
  // A name the master has no column for raises an error instead of being passed over.
  EXPECT_THROW(md.detail->MasterLink()->BuildMasterParameters(params.get()), EDatabaseError);
}

TEST(MasterLink, CircularLinksAreRefused) {
  MasterDetail md(u"ID", {{1, u"a"}});
  TOwned<TDataSource> own(New<TDataSource>());
  own->SetDataSet(md.detail);
  // With the detail as data set of the source, the detail would be its own master, a circle of
  // one. The master would close a circle of two, since the detail already follows it.
  for (TRowsDataSet* ds : {md.detail, md.master}) {
    try {
      ds->SetMasterSource(own.get());
      // Reached when the link was accepted without an error.
      ADD_FAILURE();
    } catch (const EPmDatabaseError& e) {
      EXPECT_EQ(e.Message(), u"Circular datalinks are not allowed");
    }
  }
}

namespace {
class TRedirectingForm : public TImplements<TForm, IPmParentFormRedirect> {
  PM_CLASS_INLINE(TRedirectingForm, u"TRedirectingForm", TImplements<TForm, IPmParentFormRedirect>)
 public:
  using TImplements::TImplements;
  TCustomForm* Target = nullptr;
  // Gives Target when asked with true and null otherwise, so the form expected below can come only
  // from a call with true.
  TCustomForm* RedirectParentForm(bool AValue) override { return AValue ? Target : nullptr; }
};
}  // namespace

TEST(ParentForm, FoundThroughFramesProvidersAndTheMasterSource) {
  TOwned<TForm> form(New<TForm>(nullptr));
  auto* frame = New<TFrame>(form.get());
  // The frame owns this data set and the form owns the frame, so the search climbs two owners and
  // neither needs a TOwned here.
  auto* onFrame = New<TRowsDataSet>(frame);
  EXPECT_EQ(onFrame->FindParentForm(), form.get());
  // A frame without an owner leads to the form through its parent.
  TOwned<TFrame> loose(New<TFrame>(nullptr));
  loose->SetParent(form.get());
  // Declared after its owner, so it is destroyed before the frame that also owns it.
  TOwned<TRowsDataSet> onLoose(New<TRowsDataSet>(loose.get()));
  EXPECT_EQ(onLoose->FindParentForm(), form.get());
  TOwned<TRedirectingForm> redirecting(New<TRedirectingForm>(nullptr));
  redirecting->Target = form.get();
  TOwned<TRowsDataSet> onRedirecting(New<TRowsDataSet>(redirecting.get()));
  // The answer is the target, not the form that owns the data set.
  EXPECT_EQ(onRedirecting->FindParentForm(), form.get());
  // Without an owner: the owner of the master source.
  auto* source = New<TDataSource>(form.get());
  TOwned<TRowsDataSet> orphan(New<TRowsDataSet>());
  // With neither an owner nor a master source the search ends in null.
  EXPECT_EQ(orphan->FindParentForm(), nullptr);
  orphan->SetMasterSource(source);
  EXPECT_EQ(orphan->FindParentForm(), form.get());
  orphan->SetMasterSource(nullptr);
  loose->SetParent(nullptr);
}

TEST(DataSetLog, OpenAndCloseWriteEnterAndLeaveLines) {
  ASSERT_TRUE(DataSetLog());
  // The data-set logs follow their group log.
  TLogRedirect group(DataSetsGroupLog(), ltMemory, u"|%3:s", true, logDebug);
  TLogRedirect redirect(DataSetLog(), ltMemory, u"|%3:s", true, logDebug);
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  // The name appears in the log lines in parentheses after the class, and the last check looks for
  // it.
  ds->SetName(u"Orders");
  ds->AddColumn(u"N", ftInteger);
  ds->Open();
  ds->Close();
  String lines = TLogRedirect::MemoryLines();
  // Entering carries the (empty) text after a blank, leaving the bare name, which the log
  // shows as the end of a section.
  for (const Char* line : {u"|DataSet TRowsDataSet(Orders).InternalOpen  |", u"<-- (TRowsDataSet(Orders).InternalOpen)",
                           u"|DataSet TRowsDataSet(Orders).InternalClose  |", u"<-- (TRowsDataSet(Orders).InternalClose)"})
    EXPECT_NE(lines.find(line), String::npos) << U8(line) << "\n" << U8(lines);
  // An inactive log gets nothing.
  DataSetsGroupLog()->SetEnabled(false);
  // The first open and close left lines that contain Orders; the check below can hold only once
  // these are gone.
  MonitorList()->Remove();
  ds->Open();
  EXPECT_EQ(TLogRedirect::MemoryLines().find(u"Orders"), String::npos);
}

TEST(RaiseDatabaseError, NamesTheComponentAndKeepsTheCode) {
  TOwned<TRowsDataSet> named(New<TRowsDataSet>());
  named->SetName(u"Orders");
  TOwned<TRowsDataSet> unnamed(New<TRowsDataSet>());
  // The message gets a prefix when the component has a name; an unnamed component and a null one
  // both leave the text as it is.
  struct Case {
    TComponent* component;
    const Char* message;
  } cases[] = {{named.get(), u"Orders: broken"}, {unnamed.get(), u"broken"}, {nullptr, u"broken"}};
  for (const Case& c : cases) {
    try {
      TPmCustomDataSet::RaiseDatabaseError(u"broken", c.component, 17);
    } catch (const EPmDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.ErrorCode(), 17);
    }
  }
}

namespace {
class TRecordingProfiler : public TImplements<TInterfacedObject, IPmProfiler> {
  PM_CLASS_INLINE(TRecordingProfiler, u"TRecordingProfiler", TImplements<TInterfacedObject, IPmProfiler>)
 public:
  std::vector<String> Calls;
  bool FailExit = false;
  void EnterProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) override {
    // The suffix " data" marks a call that came with method data. NewMethodData returns null here,
    // and the expected calls carry no suffix.
    Calls.push_back(u"enter " + AClass + u"." + AMethod + (AMD ? u" data" : u""));
  }
  void EnterProc(const String&, Integer, const IPtr<IPmMethodData>&) override {}
  void ExitProc(const String& AClass, const String& AMethod, const IPtr<IPmMethodData>& AMD) override {
    Calls.push_back(u"exit " + AClass + u"." + AMethod + (AMD ? u" data" : u""));
    // Thrown after the call is recorded, so a failing exit still appears in Calls.
    if (FailExit) throw EConvertError(u"exit failed");
  }
  void ExitProc(const String&, Integer, const IPtr<IPmMethodData>&) override {}
  bool GetEnabled() override { return true; }
  String GetArea() override { return u"DT"; }
  IPtr<IPmMethodData> NewMethodData(const std::vector<String>&, const std::vector<TPmMethodDataValue>&) override {
    return nullptr;
  }
  IPtr<IPmProfilerOwner> GetOwner() override { return nullptr; }
};
}  // namespace

TEST(Profiler, BracketsGoToTheDataSetProfilerWhenThereIsOne) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  // No profiler extension in the test's context: the brackets do nothing.
  ds->ProfilerEnter(u"InternalOpen");
  EXPECT_EQ(ds->GetProfiler(), nullptr);
  IPtr<IPmProfiler> hold(New<TRecordingProfiler>());
  ds->SetProfiler(hold);
  ds->ProfilerEnter(u"InternalOpen");
  ds->ProfilerExit(u"InternalOpen");
  // The first ProfilerEnter came before the profiler was set and is not made up for later: one
  // enter and one exit are recorded.
  EXPECT_EQ(static_cast<TRecordingProfiler*>(hold.get())->Calls,
            (std::vector<String>{u"enter TRowsDataSet.InternalOpen", u"exit TRowsDataSet.InternalOpen"}));
}

// A section's failing profiler exit is reported and dropped on every way out: the work neither
// fails by it nor loses its own error. Without a profiler a section does nothing.
TEST(Profiler, ASectionDropsAFailingExitAndReportsIt) {
  TOwned<TRowsDataSet> ds(New<TRowsDataSet>());
  { TPmDataSetSectionDroppingExitErrors section(ds.get(), u"Sort"); }
  IPtr<IPmProfiler> hold(New<TRecordingProfiler>());
  auto* profiler = static_cast<TRecordingProfiler*>(hold.get());
  profiler->FailExit = true;
  ds->SetProfiler(hold);
  // Covers both ways out of a section, the normal end and an exception.
  for (bool workFails : {false, true}) {
    SCOPED_TRACE(workFails);
    DebugOutputCapture debug;
    auto run = [&] {
      // The exit runs in the section's destructor. When the work raises, that happens during
      // unwinding, where a second exception leaving the destructor would end the program.
      TPmDataSetSectionDroppingExitErrors section(ds.get(), u"Sort");
      if (workFails) throw EAbort();
    };
    if (workFails)
      EXPECT_THROW(run(), EAbort);
    else
      EXPECT_NO_THROW(run());
    // The capture is new in each pass, so this means one report per section, also when EAbort is
    // on its way out.
    EXPECT_EQ(debug.Lines(), std::vector<String>{u"Error in the profiler's exit, dropped: EConvertError: exit failed"});
  }
  // Two passes give two pairs. The section opened before the profiler was set has left nothing.
  EXPECT_EQ(profiler->Calls, (std::vector<String>{u"enter TRowsDataSet.Sort", u"exit TRowsDataSet.Sort",
                                                  u"enter TRowsDataSet.Sort", u"exit TRowsDataSet.Sort"}));
}
